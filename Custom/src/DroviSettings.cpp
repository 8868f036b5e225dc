/*
 * Exposes the vendor's settings as facts of one group named "Drovi". Each accessor hands its own
 * member and the setting's name to _cachedSettingsFact and returns the result, so the accessors
 * differ in nothing but that pair.
 */
#include "DroviSettings.h"

DroviSettings::DroviSettings()
    : SettingsGroup(QStringLiteral("Drovi"), QStringLiteral("Drovi"), nullptr)
{
}

// The pattern for all accessors below: the text equals the method's name, and the member is that
// name with a leading underscore and "Fact" at the end. The text is not checked by the compiler,
// so a misspelled name still builds. When copying an accessor for a new setting, change the member
// as well as the text, or two settings would share one pointer.
SettingsFact *DroviSettings::networkMode()
{
    return _cachedSettingsFact(_networkModeFact, QStringLiteral("networkMode"));
}

SettingsFact *DroviSettings::showFleetPanel()
{
    return _cachedSettingsFact(_showFleetPanelFact, QStringLiteral("showFleetPanel"));
}

SettingsFact *DroviSettings::advancedSettings()
{
    return _cachedSettingsFact(_advancedSettingsFact, QStringLiteral("advancedSettings"));
}

SettingsFact *DroviSettings::fleetHorizontalSeparation()
{
    return _cachedSettingsFact(_fleetHorizontalSeparationFact, QStringLiteral("fleetHorizontalSeparation"));
}

SettingsFact *DroviSettings::fleetVerticalSeparation()
{
    return _cachedSettingsFact(_fleetVerticalSeparationFact, QStringLiteral("fleetVerticalSeparation"));
}

SettingsFact *DroviSettings::meshEndpoint()
{
    return _cachedSettingsFact(_meshEndpointFact, QStringLiteral("meshEndpoint"));
}

SettingsFact *DroviSettings::meshShowTopology()
{
    return _cachedSettingsFact(_meshShowTopologyFact, QStringLiteral("meshShowTopology"));
}

SettingsFact *DroviSettings::meshMapLinks()
{
    return _cachedSettingsFact(_meshMapLinksFact, QStringLiteral("meshMapLinks"));
}

SettingsFact *DroviSettings::meshBindings()
{
    return _cachedSettingsFact(_meshBindingsFact, QStringLiteral("meshBindings"));
}

SettingsFact *DroviSettings::meshGroundNode()
{
    return _cachedSettingsFact(_meshGroundNodeFact, QStringLiteral("meshGroundNode"));
}

SettingsFact *DroviSettings::meshGroundPosition()
{
    return _cachedSettingsFact(_meshGroundPositionFact, QStringLiteral("meshGroundPosition"));
}

SettingsFact *DroviSettings::fleetJournalMaximumAge()
{
    return _cachedSettingsFact(_fleetJournalMaximumAgeFact, QStringLiteral("fleetJournalMaximumAge"));
}

SettingsFact *DroviSettings::fleetJournalMaximumSize()
{
    return _cachedSettingsFact(_fleetJournalMaximumSizeFact, QStringLiteral("fleetJournalMaximumSize"));
}
