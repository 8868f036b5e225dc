// The mission controller's takeoff item, the offer to apply a changed default altitude to the
// planned items, the pattern types offered for the plan's vehicle and the box the mission
// travels through.

#include "MissionController.h"

#include "AppSettings.h"
#include "ComplexMissionItem.h"
#include "MOXCorePlugin.h"
#include "MissionCommandIds.h"
#include "MissionItem.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"
#include "VehicleSupports.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps plan-wide facts in step with the visual items and the vehicle: the current takeoff item,
// whether a changed default altitude can be applied, the pattern types on offer and the box the
// mission travels through. _connectDefaultsAndPatternTypes does the wiring and creates the timer
// that the box depends on. A new default altitude only raises a flag, and items change when
// applyDefaultMissionAltitude is called. Box changes restart the timer, and _updateTimeout
// rebuilds the box from the items once 5000 ms pass without another change.
constexpr int kBoundingCubeQuietMs = 5000;

} // namespace

void MissionController::_connectDefaultsAndPatternTypes()
{
    _updateTimer = new QTimer(this);
    _updateTimer->setObjectName(QStringLiteral("missionBoundingCubeTimer"));
    // Single shot, so one burst of changes ends in one rebuild and the timer then stays idle until
    // it is started again.
    _updateTimer->setSingleShot(true);
    _updateTimer->setInterval(kBoundingCubeQuietMs);
    (void) connect(_updateTimer, &QTimer::timeout, this, &MissionController::_updateTimeout);

    if (AppSettings *appSettings = SettingsManager::instance()->appSettings()) {
        (void) connect(appSettings->defaultMissionItemAltitude(), &Fact::rawValueChanged, this,
                       &MissionController::_defaultMissionAltitudeChanged);
    }
    (void) connect(_masterController, &PlanMasterController::managerVehicleChanged, this, &MissionController::complexMissionItemsChanged);
    if (Vehicle *vehicle = _masterController->controllerVehicle()) {
        (void) connect(vehicle, &Vehicle::vehicleTypeChanged, this, &MissionController::complexMissionItemsChanged);
        // A firmware without the terrain frame cannot fly a plan in it: such a plan keeps its
        // altitudes above terrain, worked out by the station instead.
        (void) connect(vehicle, &Vehicle::firmwareTypeChanged, this, [this, vehicle] {
            // Only a plan set to the terrain frame is switched. A plan in another frame keeps its
            // setting when the firmware changes.
            if ((_globalAltitudeFrame == MOXAltitudeFrame::AltitudeFrameTerrain) && !vehicle->supports()->terrainFrame()) {
                setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain);
            }
        });
    }
}

// ---- the takeoff item ----

TakeoffMissionItem *MissionController::takeoffMissionItem() const
{
    return _takeoffMissionItem.data();
}

void MissionController::_setTakeoffMissionItem(TakeoffMissionItem *item)
{
    // Setting the same item again emits nothing, so listeners hear only real changes.
    if (_takeoffMissionItem != item) {
        _takeoffMissionItem = item;
        emit takeoffMissionItemChanged();
    }
}

// ---- the default mission altitude ----

void MissionController::_setApplyDefaultMissionAltitudeAvailable(bool available)
{
    if (_applyDefaultMissionAltitudeAvailable != available) {
        _applyDefaultMissionAltitudeAvailable = available;
        emit applyDefaultMissionAltitudeAvailableChanged();
    }
}

void MissionController::_defaultMissionAltitudeChanged()
{
    // A mission in mixed frames has no single frame the new altitude could belong to.
    if ((_visualItems->count() > 1) && (_globalAltitudeFrame != MOXAltitudeFrame::AltitudeFrameMixed)) {
        // A count of 1 means only the item at index 0 is present, which
        // applyDefaultMissionAltitude skips, so there would be nothing to apply.
        _setApplyDefaultMissionAltitudeAvailable(true);
    }
}

void MissionController::applyDefaultMissionAltitude()
{
    finishTakingIn();
    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    if (!appSettings) {
        // Returning here leaves the offer standing, since no altitude was applied.
        return;
    }
    const double altitude = appSettings->defaultMissionItemAltitude()->rawValue().toDouble();
    // Starts at 1 because the first entry is not one of the items that take the default altitude.
    for (int i = 1; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        // An item in a different frame keeps its altitude, because the same number would mean
        // another height there.
        if (item->hasAltitudeFrame(_globalAltitudeFrame)) {
            item->applyNewAltitude(altitude);
        }
    }
    // The offer is withdrawn even if no item matched the frame.
    _setApplyDefaultMissionAltitudeAvailable(false);
}

// ---- pattern types ----

QVariantList MissionController::complexMissionItems() const
{
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    Vehicle *vehicle = _masterController->controllerVehicle();
    // Without a plugin instance, the static list stands in, so callers still get a list.
    return plugin ? plugin->complexItemTypes(vehicle) : MOXCorePlugin::complexItemTypeList(false);
}

// ---- the travel box ----

void MissionController::_complexBoundingBoxChanged()
{
    if (_updateTimer) {
        // Starting a running timer begins its wait again: changes at 0 ms and 3000 ms lead to one
        // rebuild at about 8000 ms.
        _updateTimer->start(kBoundingCubeQuietMs);
    }
}

void MissionController::_updateTimeout()
{
    // Latitudes shifted by +90 and longitudes by +180 so that every bound is positive.
    QGeoCoordinate firstCoordinate;
    QGeoCoordinate takeoffCoordinate;
    // Each bound starts at the opposite extreme, so the first position replaces it. Latitude 47
    // becomes 137, and both max(0, 137) and min(180, 137) give 137.
    double north = 0.0;
    double south = 180.0;
    double east = 0.0;
    double west = 360.0;
    // The altitude bounds are seeded the same way, with the minimum at the highest value and the
    // maximum at the lowest.
    double minAlt = MOXGeoBoundingCube::kMaxAlt;
    double maxAlt = MOXGeoBoundingCube::kMinAlt;

    for (int i = 1; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        if (auto *simple = qobject_cast<SimpleMissionItem *>(item)) {
            const int command = simple->command();
            // Of the simple items, only waypoints, landings and takeoffs widen the box. Other
            // commands are passed over, even if they carry coordinates.
            if ((command != MissionCommandIds::navWaypoint) && (command != MissionCommandIds::navLand)
                && (command != MissionCommandIds::navTakeoff)) {
                continue;
            }
            const double lat = simple->missionItem()->param5();
            const double lon = simple->missionItem()->param6();
            const QGeoCoordinate coordinate(lat, lon);
            // Skipped before any bound is touched, so a missing or out-of-range position cannot
            // distort the box.
            if (std::isnan(lat) || std::isnan(lon) || !coordinate.isValid()) {
                continue;
            }
            double alt = simple->altitudeValue();
            // An unset altitude counts as 0, because a NaN would make the comparisons below depend
            // on argument order.
            if (std::isnan(alt)) {
                alt = 0.0;
            }
            if (command == MissionCommandIds::navTakeoff) {
                takeoffCoordinate = QGeoCoordinate(lat, lon, alt);
                minAlt = alt;
                maxAlt = alt;
            } else if (!firstCoordinate.isValid()) {
                firstCoordinate = coordinate;
            }
            north = std::max(north, lat + 90.0);
            south = std::min(south, lat + 90.0);
            east = std::max(east, lon + 180.0);
            west = std::min(west, lon + 180.0);
            minAlt = std::min(minAlt, alt);
            maxAlt = std::max(maxAlt, alt);
        } else if (auto *complex = qobject_cast<ComplexMissionItem *>(item)) {
            const MOXGeoBoundingCube *cube = complex->boundingCube();
            // A pattern without a valid cube adds nothing, and its entry point is not considered
            // as the first position either.
            if (!cube || !cube->isValid()) {
                continue;
            }
            if (!firstCoordinate.isValid() && complex->entryCoordinate().isValid()) {
                firstCoordinate = complex->entryCoordinate();
            }
            north = std::max(north, cube->pointNW.latitude() + 90.0);
            south = std::min(south, cube->pointSE.latitude() + 90.0);
            west = std::min(west, cube->pointNW.longitude() + 180.0);
            east = std::max(east, cube->pointSE.longitude() + 180.0);
            // In a cube, the north-west corner carries the lowest altitude and the south-east
            // corner the highest. The box built below follows the same convention.
            minAlt = std::min(minAlt, cube->pointNW.altitude());
            maxAlt = std::max(maxAlt, cube->pointSE.altitude());
        }
    }
    if (!takeoffCoordinate.isValid()) {
        // Without a takeoff position, the first item's position is used, and failing that the
        // planned home position.
        takeoffCoordinate = firstCoordinate.isValid() ? firstCoordinate : plannedHomePosition();
    }

    // Takes the shifts off again, so a north bound of 137 returns to latitude 47.
    const QGeoCoordinate pointNW(north - 90.0, west - 180.0, minAlt);
    const QGeoCoordinate pointSE(south - 90.0, east - 180.0, maxAlt);
    // The takeoff position is compared too, so moving it inside an unchanged box still notifies
    // listeners. All three values are stored before the signal, so a slot reading them sees the
    // new state.
    if ((pointNW != _travelBoundingCube.pointNW) || (pointSE != _travelBoundingCube.pointSE) || (takeoffCoordinate != _takeoffCoordinate)) {
        _travelBoundingCube.pointNW = pointNW;
        _travelBoundingCube.pointSE = pointSE;
        _takeoffCoordinate = takeoffCoordinate;
        emit missionBoundingCubeChanged();
        qCDebug(MissionControllerLog) << "Bounding cube:" << pointNW << pointSE;
    }
}
