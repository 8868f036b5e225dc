#include "ADSBVehicleManagerSettings.h"

ADSBVehicleManagerSettings::ADSBVehicleManagerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("ADSBVehicleManager"), QStringLiteral("ADSBVehicleManager"), parent)
{
}

SettingsFact *ADSBVehicleManagerSettings::adsbServerConnectEnabled()
{
    return _cachedSettingsFact(_adsbServerConnectEnabledFact, QStringLiteral("adsbServerConnectEnabled"));
}

SettingsFact *ADSBVehicleManagerSettings::adsbServerHostAddress()
{
    return _cachedSettingsFact(_adsbServerHostAddressFact, QStringLiteral("adsbServerHostAddress"));
}

SettingsFact *ADSBVehicleManagerSettings::adsbServerPort()
{
    return _cachedSettingsFact(_adsbServerPortFact, QStringLiteral("adsbServerPort"));
}
