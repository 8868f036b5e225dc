#include "JoystickManagerSettings.h"

JoystickManagerSettings::JoystickManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("JoystickManager"), QStringLiteral("JoystickManager"), parent)
{
}

SettingsFact *JoystickManagerSettings::activeJoystickName()
{
    return _cachedSettingsFact(_activeJoystickNameFact, QStringLiteral("activeJoystickName"));
}

SettingsFact *JoystickManagerSettings::joystickEnabledVehiclesIds()
{
    return _cachedSettingsFact(_joystickEnabledVehiclesIdsFact, QStringLiteral("joystickEnabledVehiclesIds"));
}
