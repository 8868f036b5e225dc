#include "FlyViewSettings.h"

FlyViewSettings::FlyViewSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlyView"), QStringLiteral("FlyView"), parent)
{
}

SettingsFact *FlyViewSettings::useGeoMapEngine()
{
    return _cachedSettingsFact(_useGeoMapEngineFact, QStringLiteral("useGeoMapEngine"));
}

SettingsFact *FlyViewSettings::geoMapDebugUI()
{
    return _cachedSettingsFact(_geoMapDebugUIFact, QStringLiteral("geoMapDebugUI"));
}

SettingsFact *FlyViewSettings::guidedMinimumAltitude()
{
    return _cachedSettingsFact(_guidedMinimumAltitudeFact, QStringLiteral("guidedMinimumAltitude"));
}

SettingsFact *FlyViewSettings::guidedMaximumAltitude()
{
    return _cachedSettingsFact(_guidedMaximumAltitudeFact, QStringLiteral("guidedMaximumAltitude"));
}

SettingsFact *FlyViewSettings::showLogReplayStatusBar()
{
    return _cachedSettingsFact(_showLogReplayStatusBarFact, QStringLiteral("showLogReplayStatusBar"));
}

SettingsFact *FlyViewSettings::showAdditionalIndicatorsCompass()
{
    return _cachedSettingsFact(_showAdditionalIndicatorsCompassFact, QStringLiteral("showAdditionalIndicatorsCompass"));
}

SettingsFact *FlyViewSettings::lockNoseUpCompass()
{
    return _cachedSettingsFact(_lockNoseUpCompassFact, QStringLiteral("lockNoseUpCompass"));
}

SettingsFact *FlyViewSettings::keepMapCenteredOnVehicle()
{
    return _cachedSettingsFact(_keepMapCenteredOnVehicleFact, QStringLiteral("keepMapCenteredOnVehicle"));
}

SettingsFact *FlyViewSettings::showSimpleCameraControl()
{
    return _cachedSettingsFact(_showSimpleCameraControlFact, QStringLiteral("showSimpleCameraControl"));
}

SettingsFact *FlyViewSettings::showObstacleDistanceOverlay()
{
    return _cachedSettingsFact(_showObstacleDistanceOverlayFact, QStringLiteral("showObstacleDistanceOverlay"));
}

SettingsFact *FlyViewSettings::maxGoToLocationDistance()
{
    return _cachedSettingsFact(_maxGoToLocationDistanceFact, QStringLiteral("maxGoToLocationDistance"));
}

SettingsFact *FlyViewSettings::forwardFlightGoToLocationLoiterRad()
{
    return _cachedSettingsFact(_forwardFlightGoToLocationLoiterRadFact, QStringLiteral("forwardFlightGoToLocationLoiterRad"));
}

SettingsFact *FlyViewSettings::goToLocationRequiresConfirmInGuided()
{
    return _cachedSettingsFact(_goToLocationRequiresConfirmInGuidedFact, QStringLiteral("goToLocationRequiresConfirmInGuided"));
}

SettingsFact *FlyViewSettings::updateHomePosition()
{
    return _cachedSettingsFact(_updateHomePositionFact, QStringLiteral("updateHomePosition"));
}

SettingsFact *FlyViewSettings::instrumentQmlFile2()
{
    return _cachedSettingsFact(_instrumentQmlFile2Fact, QStringLiteral("instrumentQmlFile2"));
}

SettingsFact *FlyViewSettings::requestControlAllowTakeover()
{
    return _cachedSettingsFact(_requestControlAllowTakeoverFact, QStringLiteral("requestControlAllowTakeover"));
}

SettingsFact *FlyViewSettings::requestControlTimeout()
{
    return _cachedSettingsFact(_requestControlTimeoutFact, QStringLiteral("requestControlTimeout"));
}

SettingsFact *FlyViewSettings::enableAutomaticMissionPopups()
{
    return _cachedSettingsFact(_enableAutomaticMissionPopupsFact, QStringLiteral("enableAutomaticMissionPopups"));
}

SettingsFact *FlyViewSettings::allowForceArm()
{
    return _cachedSettingsFact(_allowForceArmFact, QStringLiteral("allowForceArm"));
}
