/*
 * Provides the six firmware upgrade settings; each getter passes its own member and key to the
 * shared helper, and the constructor only names the group.
 */
#include "FirmwareUpgradeSettings.h"

FirmwareUpgradeSettings::FirmwareUpgradeSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FirmwareUpgrade"), QStringLiteral("FirmwareUpgrade"), parent)
{
}

SettingsFact *FirmwareUpgradeSettings::defaultFirmwareType()
{
    // Member and key have to belong together. A copied getter that keeps the old member would
    // share its pointer with another setting.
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

SettingsFact *FirmwareUpgradeSettings::px4FirmwareServer()
{
    // For px4 there are two server settings, this one and px4ReleasesServer, each with its own
    // key; apm has one.
    return _cachedSettingsFact(_px4FirmwareServerFact, QStringLiteral("px4FirmwareServer"));
}

SettingsFact *FirmwareUpgradeSettings::px4ReleasesServer()
{
    return _cachedSettingsFact(_px4ReleasesServerFact, QStringLiteral("px4ReleasesServer"));
}

SettingsFact *FirmwareUpgradeSettings::apmFirmwareServer()
{
    return _cachedSettingsFact(_apmFirmwareServerFact, QStringLiteral("apmFirmwareServer"));
}
