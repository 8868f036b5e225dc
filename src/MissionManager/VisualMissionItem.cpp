/*
 * Holds the state shared by mission items and reports its changes in a fixed order: the value is
 * stored, a subclass hook runs where there is one, the signal is emitted, and then the plan
 * watcher, if set, is told the effect. Setters do nothing when the value is unchanged. A
 * coordinate change also forgets the known terrain height and starts a delayed lookup, whose
 * answer returns through _terrainDataReceived(). NaN stands for a height, gimbal angle or yaw that
 * is not known.
 */
#include "VisualMissionItem.h"

#include "MOXMath.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "TerrainQuery.h"
#include "Vehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(VisualMissionItemLog, "Plan.VisualMissionItem")

VisualMissionItem::VisualMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView, AnnouncesCoordinate{})
{
    // Only this constructor makes the connection; a subclass using the other one has to call
    // _coordinateAboutToBeAnnounced() itself, or its terrain height goes stale.
    if (_looksUpTerrainHeights) {
        (void) connect(this, &VisualMissionItem::coordinateChanged, this, &VisualMissionItem::_updateTerrainAltitude);
    }
}

// The mission controller and the vehicle are read from the master controller once, here; a null
// master controller leaves both null.
VisualMissionItem::VisualMissionItem(PlanMasterController *masterController, bool flyView, AnnouncesCoordinate)
    : QObject(masterController)
    , _flyView(flyView)
    , _terrainAltitude(std::numeric_limits<double>::quiet_NaN())
    , _terrainPercent(std::numeric_limits<double>::quiet_NaN())
    , _missionGimbalYaw(std::numeric_limits<double>::quiet_NaN())
    , _missionVehicleYaw(std::numeric_limits<double>::quiet_NaN())
    , _masterController(masterController)
    , _missionController(masterController ? masterController->missionController() : nullptr)
    , _controllerVehicle(masterController ? masterController->controllerVehicle() : nullptr)
{
    // Decided once for the life of the item, so a later change of the vehicle type has no
    // influence.
    _looksUpTerrainHeights = _looksUpTerrain();
}

bool VisualMissionItem::_looksUpTerrain() const
{
    // Water surfaces and the sea floor have no terrain height worth asking for.
    const int vehicleType = _controllerVehicle ? _controllerVehicle->vehicleType() : MAV_TYPE_GENERIC;
    // Without a vehicle the type counts as generic, and terrain is looked up.
    return (vehicleType != MAV_TYPE_SURFACE_BOAT) && (vehicleType != MAV_TYPE_SUBMARINE);
}

// Has to run after the new coordinate is stored, since the update reads coordinate(), and before
// coordinateChanged is emitted.
void VisualMissionItem::_coordinateAboutToBeAnnounced()
{
    if (_looksUpTerrainHeights) {
        _updateTerrainAltitude();
    }
}

bool VisualMissionItem::changeSharedlyAnnounced(const QMetaMethod &signal) const
{
    // The signals told to the plan with an effect that it announces.
    static const QMetaMethod announced[] = {
        QMetaMethod::fromSignal(&VisualMissionItem::coordinateChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::specifiesCoordinateChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::sequenceNumberChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::lastSequenceNumberChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::abbreviationChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::isCurrentItemChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::hasCurrentChildItemChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::missionGimbalYawChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::missionVehicleYawChanged),
    };
    // A signal belongs in the table only if each place that emits it also tells the plan a
    // matching effect.
    return std::find(std::begin(announced), std::end(announced), signal) != std::end(announced);
}

QObject *VisualMissionItem::announcerOf(const QMetaMethod &signal) const
{
    // Told to the plan as altitude and terrain height effects.
    static const QMetaMethod heights[] = {
        QMetaMethod::fromSignal(&VisualMissionItem::amslEntryAltChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::amslExitAltChanged),
        QMetaMethod::fromSignal(&VisualMissionItem::terrainAltitudeChanged),
    };
    // Without a watcher the height signals take the general path below, like any other signal.
    if (_planWatcher && (std::find(std::begin(heights), std::end(heights), signal) != std::end(heights))) {
        return _planWatcher->heightChangeAnnouncer();
    }
    return SharedChangeAnnouncement::announcerOf(signal);
}

// Creation emits no signal, and later calls return the same cube.
MOXGeoBoundingCube *VisualMissionItem::boundingCube()
{
    if (!_boundingCube) {
        _boundingCube = new MOXGeoBoundingCube(this);
        _boundingCube->reset();
    }
    return _boundingCube;
}

// The property is declared CONSTANT, so the list must stay the same object once handed out. The
// const_cast lets a const getter make it a child of this item.
QmlObjectListModel *VisualMissionItem::childItems() const
{
    if (!_childItems) {
        _childItems = new QmlObjectListModel(const_cast<VisualMissionItem *>(this));
    }
    return _childItems;
}

// Counts without creating the list, so asking an item that has no children costs no allocation.
int VisualMissionItem::childItemCount() const
{
    return _childItems ? _childItems->count() : 0;
}

VisualMissionItem::~VisualMissionItem()
{
    // The QPointer is null once the query has deleted itself, so a finished query is not touched.
    if (_currentTerrainAtCoordinateQuery) {
        // The query deletes itself after answering; it just no longer reaches this item.
        (void) disconnect(_currentTerrainAtCoordinateQuery, nullptr, this, nullptr);
    }
}

double VisualMissionItem::specifiedVehicleYaw() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

void VisualMissionItem::setMissionFlightStatus(const MissionFlightStatus &status)
{
    if (!fuzzyCompare(_missionGimbalYaw, status.gimbalYaw)) {
        _missionGimbalYaw = status.gimbalYaw;
        emit missionGimbalYawChanged(_missionGimbalYaw);
        _tellPlan(ShownEffect);
    }
    // Runs even when the gimbal yaw is unchanged; the setter has its own check and does not tell
    // the plan.
    setPreviousVTOLMode(status.vtolMode);
}

// The flag is stored before the signal and the plan is told after it, so slots and the watcher
// both read the new value.
void VisualMissionItem::setIsCurrentItem(bool isCurrentItem)
{
    if (_isCurrentItem != isCurrentItem) {
        _isCurrentItem = isCurrentItem;
        emit isCurrentItemChanged(_isCurrentItem);
        _tellPlan(ShownEffect);
    }
}

QGeoCoordinate VisualMissionItem::markerCoordinate() const
{
    return specifiesCoordinate() ? coordinate() : QGeoCoordinate();
}

// A simple item that is neither current nor the parent of a current child gives false, unless it
// is a takeoff still without a valid marker place.
bool VisualMissionItem::markerShownAnywhere() const
{
    // A takeoff item without any place yet still shows where it will be once it has one.
    return !isSimpleItem() || isCurrentItem() || hasCurrentChildItem() || (isTakeoffItem() && !markerCoordinate().isValid());
}

void VisualMissionItem::setHasCurrentChildItem(bool hasCurrentChildItem)
{
    if (_hasCurrentChildItem != hasCurrentChildItem) {
        _hasCurrentChildItem = hasCurrentChildItem;
        emit hasCurrentChildItemChanged(_hasCurrentChildItem);
        _tellPlan(ShownEffect);
    }
}

void VisualMissionItem::setWizardMode(bool wizardMode)
{
    if (_wizardMode != wizardMode) {
        _wizardMode = wizardMode;
        // The hook runs before the signal, so receivers find the subclass already adjusted.
        // _setWizardModeSilently() skips both.
        _wizardModeAboutToBeAnnounced();
        emit wizardModeChanged(_wizardMode);
    }
}

void VisualMissionItem::setPreviousVTOLMode(int previousVTOLMode)
{
    if (_previousVTOLMode != previousVTOLMode) {
        _previousVTOLMode = previousVTOLMode;
        _previousVTOLModeAboutToBeAnnounced();
        emit previousVTOLModeChanged();
    }
}

// Stores the link only: the parent's child list is not changed here, and the parent is not owned.
void VisualMissionItem::setParentItem(VisualMissionItem *parentItem)
{
    if (_parentItem != parentItem) {
        _parentItem = parentItem;
        emit parentItemChanged(_parentItem);
    }
}

// This setter and those down to setDistanceFromStart() emit their signal but do not tell the plan,
// which is where these figures come from.
void VisualMissionItem::setAltDifference(double altDifference)
{
    if (!fuzzyCompare(_altDifference, altDifference)) {
        _altDifference = altDifference;
        emit altDifferenceChanged(_altDifference);
    }
}

void VisualMissionItem::setAltPercent(double altPercent)
{
    if (!fuzzyCompare(_altPercent, altPercent)) {
        _altPercent = altPercent;
        emit altPercentChanged(_altPercent);
    }
}

void VisualMissionItem::setTerrainPercent(double terrainPercent)
{
    if (!fuzzyCompare(_terrainPercent, terrainPercent)) {
        _terrainPercent = terrainPercent;
        emit terrainPercentChanged(_terrainPercent);
    }
}

void VisualMissionItem::setTerrainCollision(bool terrainCollision)
{
    if (_terrainCollision != terrainCollision) {
        _terrainCollision = terrainCollision;
        emit terrainCollisionChanged(_terrainCollision);
    }
}

void VisualMissionItem::setAzimuth(double azimuth)
{
    if (!fuzzyCompare(_azimuth, azimuth)) {
        _azimuth = azimuth;
        emit azimuthChanged(_azimuth);
    }
}

void VisualMissionItem::setDistance(double distance)
{
    if (!fuzzyCompare(_distance, distance)) {
        _distance = distance;
        emit distanceChanged(_distance);
    }
}

void VisualMissionItem::setDistanceFromStart(double distanceFromStart)
{
    if (!fuzzyCompare(_distanceFromStart, distanceFromStart)) {
        _distanceFromStart = distanceFromStart;
        emit distanceFromStartChanged(_distanceFromStart);
    }
}

void VisualMissionItem::setMissionVehicleYaw(double missionVehicleYaw)
{
    if (!fuzzyCompare(_missionVehicleYaw, missionVehicleYaw)) {
        _missionVehicleYaw = missionVehicleYaw;
        emit missionVehicleYawChanged(_missionVehicleYaw);
        // Unlike the distance figures above, the yaw is among the values the plan announces, so it
        // has to be told.
        _tellPlan(ShownEffect);
    }
}

void VisualMissionItem::setBoundingCube(const MOXGeoBoundingCube &boundingCube)
{
    // Creates the cube if there is none yet. The corners are copied into it, so pointers already
    // handed out stay valid, and one signal covers both corners.
    MOXGeoBoundingCube *cube = this->boundingCube();
    if ((cube->pointNW != boundingCube.pointNW) || (cube->pointSE != boundingCube.pointSE)) {
        cube->pointNW = boundingCube.pointNW;
        cube->pointSE = boundingCube.pointSE;
        emit boundingCubeChanged();
    }
}

// Where exit follows entry, a climb from 100 to 120 emits the exit signal, then the entry signal,
// and tells the plan once, so its work is not doubled.
void VisualMissionItem::_amslEntryAltChanged()
{
    if (_exitAltitudeIsEntryAltitude) {
        emit amslExitAltChanged(amslExitAlt());
    }
    emit amslEntryAltChanged(amslEntryAlt());
    _tellPlan(AltitudeEffect);
}

// For an exit altitude that changes on its own; the entry altitude is not announced.
void VisualMissionItem::_amslExitAltChanged()
{
    emit amslExitAltChanged(amslExitAlt());
    _tellPlan(AltitudeEffect);
}

// The old height belongs to the old place, so it is dropped at once rather than shown until the
// new answer arrives.
void VisualMissionItem::_updateTerrainAltitude()
{
    const QGeoCoordinate coord = coordinate();
    if ((coord.latitude() == 0.0) && (coord.longitude() == 0.0)) {
        // A new item not placed yet.
        return;
    }
    // Announced only when it was known: thousands of new items would otherwise each ask for
    // the mission's figures again to learn nothing.
    if (!std::isnan(_terrainAltitude)) {
        _terrainAltitude = std::numeric_limits<double>::quiet_NaN();
        _terrainAltitudeAboutToBeAnnounced();
        emit terrainAltitudeChanged(_terrainAltitude);
        _tellPlan(TerrainHeightEffect);
    }
    // A new place gets a fresh attempt, so an earlier failure no longer counts.
    if (_terrainQueryFailed) {
        _terrainQueryFailed = false;
        emit terrainQueryFailedChanged(_terrainQueryFailed);
    }
    // Changes at 0, 200 and 400 ms lead to one lookup at about 900 ms, because each start begins
    // the delay again. In the fly view only items that ask for terrain get this far.
    if ((!_flyView || terrainNeededInFlyView()) && specifiesCoordinate() && coord.isValid()) {
        _updateTerrainTimer.start();
    }
}

void VisualMissionItem::_reallyUpdateTerrainAltitude()
{
    const QGeoCoordinate coord = coordinate();
    // Checked again because the item may have changed during the delay.
    if (!specifiesCoordinate() || !coord.isValid()) {
        return;
    }
    // Applies when an answer for this same place arrived while the timer was running, as after
    // moving an item away and straight back. A height still unknown is asked for again even at the
    // same place.
    if (!std::isnan(_terrainAltitude) && fuzzyCompare(coord.latitude(), _lastLatTerrainQuery)
        && fuzzyCompare(coord.longitude(), _lastLonTerrainQuery)) {
        return;
    }

    _lastLatTerrainQuery = coord.latitude();
    _lastLonTerrainQuery = coord.longitude();
    // Cuts off the previous query, so that a late answer for the old place cannot overwrite the
    // height of the new one.
    if (_currentTerrainAtCoordinateQuery) {
        (void) disconnect(_currentTerrainAtCoordinateQuery, &TerrainAtCoordinateQuery::terrainDataReceived, this,
                          &VisualMissionItem::_terrainDataReceived);
        _currentTerrainAtCoordinateQuery = nullptr;
    }
    auto *query = new TerrainAtCoordinateQuery(true /* autoDelete */);
    _currentTerrainAtCoordinateQuery = query;
    (void) connect(query, &TerrainAtCoordinateQuery::terrainDataReceived, this, &VisualMissionItem::_terrainDataReceived);
    // Comes after the connection and the stored pointer, so an answer given during the call would
    // still be received. One coordinate is sent, hence one height is read back.
    query->requestData({coord});
}

void VisualMissionItem::_terrainDataReceived(bool success, const QList<double> &heights)
{
    // A failure or an empty answer becomes NaN. NaN differs even from itself, so the next
    // condition tests for it separately; otherwise each repeated failure would be announced as a
    // change.
    const double altitude = (success && !heights.isEmpty()) ? heights.first() : std::numeric_limits<double>::quiet_NaN();
    // A failed lookup of a height still unknown changes nothing.
    if ((altitude != _terrainAltitude) && !(std::isnan(altitude) && std::isnan(_terrainAltitude))) {
        _terrainAltitude = altitude;
        _terrainAltitudeAboutToBeAnnounced();
        emit terrainAltitudeChanged(_terrainAltitude);
        _tellPlan(TerrainHeightEffect);
    }
    // Forgets the answered query, so the next lookup has nothing to disconnect.
    _currentTerrainAtCoordinateQuery = nullptr;
    const bool failed = !success;
    // Reported after the height, so a receiver of the failure signal already reads the updated
    // height.
    if (_terrainQueryFailed != failed) {
        _terrainQueryFailed = failed;
        emit terrainQueryFailedChanged(_terrainQueryFailed);
    }
}
