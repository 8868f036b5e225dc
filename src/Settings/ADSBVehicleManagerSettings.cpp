/*
 * Hands out three settings facts through cached member pointers and attaches a host check to the
 * address fact.
 */
#include "ADSBVehicleManagerSettings.h"
#include "HostAddressValidation.h"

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
    // Must be read before the next call, which can fill the member; afterwards a first request
    // could not be told from a later one.
    const bool created = _adsbServerHostAddressFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_adsbServerHostAddressFact, QStringLiteral("adsbServerHostAddress"));
    if (created && fact) {
        fact->metaData()->setCustomCookedValidator(&HostAddressValidation::validateHost);
    }
    return fact;
}

SettingsFact *ADSBVehicleManagerSettings::adsbServerPort()
{
    return _cachedSettingsFact(_adsbServerPortFact, QStringLiteral("adsbServerPort"));
}
