#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class FlyViewSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *useGeoMapEngine READ useGeoMapEngine CONSTANT)
    Q_PROPERTY(Fact *geoMapDebugUI READ geoMapDebugUI CONSTANT)
    Q_PROPERTY(Fact *guidedMinimumAltitude READ guidedMinimumAltitude CONSTANT)
    Q_PROPERTY(Fact *guidedMaximumAltitude READ guidedMaximumAltitude CONSTANT)
    Q_PROPERTY(Fact *showLogReplayStatusBar READ showLogReplayStatusBar CONSTANT)
    Q_PROPERTY(Fact *showAdditionalIndicatorsCompass READ showAdditionalIndicatorsCompass CONSTANT)
    Q_PROPERTY(Fact *lockNoseUpCompass READ lockNoseUpCompass CONSTANT)
    Q_PROPERTY(Fact *keepMapCenteredOnVehicle READ keepMapCenteredOnVehicle CONSTANT)
    Q_PROPERTY(Fact *showSimpleCameraControl READ showSimpleCameraControl CONSTANT)
    Q_PROPERTY(Fact *showObstacleDistanceOverlay READ showObstacleDistanceOverlay CONSTANT)
    Q_PROPERTY(Fact *maxGoToLocationDistance READ maxGoToLocationDistance CONSTANT)
    Q_PROPERTY(Fact *forwardFlightGoToLocationLoiterRad READ forwardFlightGoToLocationLoiterRad CONSTANT)
    Q_PROPERTY(Fact *goToLocationRequiresConfirmInGuided READ goToLocationRequiresConfirmInGuided CONSTANT)
    Q_PROPERTY(Fact *updateHomePosition READ updateHomePosition CONSTANT)
    Q_PROPERTY(Fact *instrumentQmlFile2 READ instrumentQmlFile2 CONSTANT)
    Q_PROPERTY(Fact *requestControlAllowTakeover READ requestControlAllowTakeover CONSTANT)
    Q_PROPERTY(Fact *requestControlTimeout READ requestControlTimeout CONSTANT)
    Q_PROPERTY(Fact *enableAutomaticMissionPopups READ enableAutomaticMissionPopups CONSTANT)
    Q_PROPERTY(Fact *allowForceArm READ allowForceArm CONSTANT)

public:
    explicit FlyViewSettings(QObject *parent = nullptr);

    SettingsFact *useGeoMapEngine();
    SettingsFact *geoMapDebugUI();
    SettingsFact *guidedMinimumAltitude();
    SettingsFact *guidedMaximumAltitude();
    SettingsFact *showLogReplayStatusBar();
    SettingsFact *showAdditionalIndicatorsCompass();
    SettingsFact *lockNoseUpCompass();
    SettingsFact *keepMapCenteredOnVehicle();
    SettingsFact *showSimpleCameraControl();
    SettingsFact *showObstacleDistanceOverlay();
    SettingsFact *maxGoToLocationDistance();
    SettingsFact *forwardFlightGoToLocationLoiterRad();
    SettingsFact *goToLocationRequiresConfirmInGuided();
    SettingsFact *updateHomePosition();
    SettingsFact *instrumentQmlFile2();
    SettingsFact *requestControlAllowTakeover();
    SettingsFact *requestControlTimeout();
    SettingsFact *enableAutomaticMissionPopups();
    SettingsFact *allowForceArm();

private:
    SettingsFact *_useGeoMapEngineFact = nullptr;
    SettingsFact *_geoMapDebugUIFact = nullptr;
    SettingsFact *_guidedMinimumAltitudeFact = nullptr;
    SettingsFact *_guidedMaximumAltitudeFact = nullptr;
    SettingsFact *_showLogReplayStatusBarFact = nullptr;
    SettingsFact *_showAdditionalIndicatorsCompassFact = nullptr;
    SettingsFact *_lockNoseUpCompassFact = nullptr;
    SettingsFact *_keepMapCenteredOnVehicleFact = nullptr;
    SettingsFact *_showSimpleCameraControlFact = nullptr;
    SettingsFact *_showObstacleDistanceOverlayFact = nullptr;
    SettingsFact *_maxGoToLocationDistanceFact = nullptr;
    SettingsFact *_forwardFlightGoToLocationLoiterRadFact = nullptr;
    SettingsFact *_goToLocationRequiresConfirmInGuidedFact = nullptr;
    SettingsFact *_updateHomePositionFact = nullptr;
    SettingsFact *_instrumentQmlFile2Fact = nullptr;
    SettingsFact *_requestControlAllowTakeoverFact = nullptr;
    SettingsFact *_requestControlTimeoutFact = nullptr;
    SettingsFact *_enableAutomaticMissionPopupsFact = nullptr;
    SettingsFact *_allowForceArmFact = nullptr;
};
