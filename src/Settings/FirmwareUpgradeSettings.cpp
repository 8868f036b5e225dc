#include "FirmwareUpgradeSettings.h"

FirmwareUpgradeSettings::FirmwareUpgradeSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FirmwareUpgrade"), QStringLiteral("FirmwareUpgrade"), parent)
{
}

SettingsFact *FirmwareUpgradeSettings::defaultFirmwareType()
{
    return _cachedSettingsFact(_defaultFirmwareTypeFact, QStringLiteral("defaultFirmwareType"));
}

SettingsFact *FirmwareUpgradeSettings::apmChibiOS()
{
    return _cachedSettingsFact(_apmChibiOSFact, QStringLiteral("apmChibiOS"));
}

SettingsFact *FirmwareUpgradeSettings::apmVehicleType()
{
    return _cachedSettingsFact(_apmVehicleTypeFact, QStringLiteral("apmVehicleType"));
}
