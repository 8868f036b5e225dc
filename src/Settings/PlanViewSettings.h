/*
 * Makes the Plan View settings available to QML, covering what the view shows, which mission rules
 * it applies and which panel and map engine it uses. QML code can bind to the facts but cannot
 * create the group itself. Adding a setting takes a property, an accessor and a pointer field
 * here, plus the accessor body with the matching key.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class PlanViewSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *displayPresetsTabFirst READ displayPresetsTabFirst CONSTANT)
    Q_PROPERTY(Fact *showMissionItemStatus READ showMissionItemStatus CONSTANT)
    Q_PROPERTY(Fact *takeoffItemNotRequired READ takeoffItemNotRequired CONSTANT)
    Q_PROPERTY(Fact *allowMultipleLandingPatterns READ allowMultipleLandingPatterns CONSTANT)
    Q_PROPERTY(Fact *useConditionGate READ useConditionGate CONSTANT)
    Q_PROPERTY(Fact *showGimbalOnlyWhenSet READ showGimbalOnlyWhenSet CONSTANT)
    Q_PROPERTY(Fact *vtolTransitionDistance READ vtolTransitionDistance CONSTANT)
    Q_PROPERTY(Fact *useNewPlanPanel READ useNewPlanPanel CONSTANT)
    Q_PROPERTY(Fact *useGeoMapEngine READ useGeoMapEngine CONSTANT)

public:
    explicit PlanViewSettings(QObject *parent = nullptr);

    SettingsFact *displayPresetsTabFirst();
    SettingsFact *showMissionItemStatus();
    SettingsFact *takeoffItemNotRequired();
    SettingsFact *allowMultipleLandingPatterns();
    SettingsFact *useConditionGate();
    SettingsFact *showGimbalOnlyWhenSet();
    SettingsFact *vtolTransitionDistance();
    SettingsFact *useNewPlanPanel();
    SettingsFact *useGeoMapEngine();

private:
    /* These pointers start as null and are filled by their accessors. Use the accessors inside the
       class too, as a field read directly may still be null. */
    SettingsFact *_displayPresetsTabFirstFact = nullptr;
    SettingsFact *_showMissionItemStatusFact = nullptr;
    SettingsFact *_takeoffItemNotRequiredFact = nullptr;
    SettingsFact *_allowMultipleLandingPatternsFact = nullptr;
    SettingsFact *_useConditionGateFact = nullptr;
    SettingsFact *_showGimbalOnlyWhenSetFact = nullptr;
    SettingsFact *_vtolTransitionDistanceFact = nullptr;
    SettingsFact *_useNewPlanPanelFact = nullptr;
    SettingsFact *_useGeoMapEngineFact = nullptr;
};
