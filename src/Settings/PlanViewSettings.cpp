/*
 * Binds the Plan View settings to the PlanView group and hands out one fact for each. There is no
 * migration and no extra validation here: every accessor does a single lookup, and they do not
 * depend on each other.
 */
#include "PlanViewSettings.h"

PlanViewSettings::PlanViewSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("PlanView"), QStringLiteral("PlanView"), parent)
{
}

SettingsFact *PlanViewSettings::displayPresetsTabFirst()
{
    // The field and the key belong together. A new accessor needs its own field, since one shared
    // by two settings would give both of them the same fact, and its key must match the stored
    // name of the setting.
    return _cachedSettingsFact(_displayPresetsTabFirstFact, QStringLiteral("displayPresetsTabFirst"));
}

SettingsFact *PlanViewSettings::showMissionItemStatus()
{
    return _cachedSettingsFact(_showMissionItemStatusFact, QStringLiteral("showMissionItemStatus"));
}

SettingsFact *PlanViewSettings::takeoffItemNotRequired()
{
    return _cachedSettingsFact(_takeoffItemNotRequiredFact, QStringLiteral("takeoffItemNotRequired"));
}

SettingsFact *PlanViewSettings::allowMultipleLandingPatterns()
{
    return _cachedSettingsFact(_allowMultipleLandingPatternsFact, QStringLiteral("allowMultipleLandingPatterns"));
}

SettingsFact *PlanViewSettings::useConditionGate()
{
    return _cachedSettingsFact(_useConditionGateFact, QStringLiteral("useConditionGate"));
}

SettingsFact *PlanViewSettings::showGimbalOnlyWhenSet()
{
    return _cachedSettingsFact(_showGimbalOnlyWhenSetFact, QStringLiteral("showGimbalOnlyWhenSet"));
}

SettingsFact *PlanViewSettings::vtolTransitionDistance()
{
    return _cachedSettingsFact(_vtolTransitionDistanceFact, QStringLiteral("vtolTransitionDistance"));
}

SettingsFact *PlanViewSettings::useNewPlanPanel()
{
    return _cachedSettingsFact(_useNewPlanPanelFact, QStringLiteral("useNewPlanPanel"));
}

SettingsFact *PlanViewSettings::useGeoMapEngine()
{
    return _cachedSettingsFact(_useGeoMapEngineFact, QStringLiteral("useGeoMapEngine"));
}
