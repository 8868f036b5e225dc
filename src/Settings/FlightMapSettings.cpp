/*
 * Provides the map and elevation settings of the FlightMap group, one fact per getter, through the
 * shared helper.
 */
#include "FlightMapSettings.h"

FlightMapSettings::FlightMapSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlightMap"), QStringLiteral("FlightMap"), parent)
{
}

SettingsFact *FlightMapSettings::mapProvider()
{
    // Provider and map type are separate facts, and this class does not check that they fit
    // together; setting one leaves the other as it was.
    return _cachedSettingsFact(_mapProviderFact, QStringLiteral("mapProvider"));
}

SettingsFact *FlightMapSettings::mapType()
{
    return _cachedSettingsFact(_mapTypeFact, QStringLiteral("mapType"));
}

SettingsFact *FlightMapSettings::elevationMapProvider()
{
    return _cachedSettingsFact(_elevationMapProviderFact, QStringLiteral("elevationMapProvider"));
}

SettingsFact *FlightMapSettings::elevationServiceUrl()
{
    return _cachedSettingsFact(_elevationServiceUrlFact, QStringLiteral("elevationServiceUrl"));
}
