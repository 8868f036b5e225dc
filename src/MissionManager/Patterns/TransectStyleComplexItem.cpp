/*
 * Turns the transects that a subclass lays out into a flight path, drawn points, altitudes and
 * mission items. _rebuildTransects is the hub: changes to settings, camera values or area lead
 * there, the subclass fills _transects in phase 1, and the results are derived in a fixed order.
 * In the calculated-above-terrain mode the flight path waits for a delayed terrain query. A loaded
 * plan takes another way: its stored items sit in _loadedMissionItems and take precedence over
 * generated ones until they are cleared. Counting and building mission items must agree, because
 * sequence numbers depend on it.
 */
#include "TransectStyleComplexItem.h"

#include "PatternFileReader.h"

#include "PlanKmlDocument.h"

#include "PatternCommands.h"
#include "FirmwarePlugin.h"
#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "MOXMAVLink.h"
#include "MOXMath.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "MOXApplication.h"
#include "PlanMasterController.h"
#include "SettingsFact.h"
#include "Vehicle.h"

#include <QtCore/QMetaEnum>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(TransectStyleComplexItemLog, "Plan.TransectStyleComplexItem")

namespace TransectStyleComplexItemDetail {


// Built on the first call and not deleted, so that the reference stays valid for later items.
const FactMetaData::NameToMetaDataMap &transectMetaData()
{
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/TransectStyle.SettingsGroup.json"), nullptr));
    return *map;
}

// A value without an enum key gives an empty string, so this can be used in the warnings about
// unexpected modes.
QString frameName(int frame)
{
    return QString::fromLatin1(QMetaEnum::fromType<MOXAltitudeFrame::AltitudeFrame>().valueToKey(frame));
}

// False without a vehicle, so the constructor then uses the general turnaround setting.
bool isMultiRotor(const Vehicle *vehicle)
{
    return vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassMultiRotor);
}

} // namespace TransectStyleComplexItemDetail

using namespace TransectStyleComplexItemDetail;
using namespace PatternCommands;

// Wires the settings, the camera values and the polygon to the rebuild and dirty slots. A rebuild
// calls _rebuildTransectsPhase1, and a virtual call made during this constructor would not reach
// the subclass. Nothing here may therefore change a connected value once the connections are made.
TransectStyleComplexItem::TransectStyleComplexItem(PlanMasterController *masterController, bool flyView, const QString &settingsGroup)
    : ComplexMissionItem(masterController, flyView)
    , _settingsGroup(settingsGroup)
    , _cameraCalc(masterController, settingsGroup)
{
    const auto &map = transectMetaData();
    // Multirotors have a turnaround setting of their own, so the key is picked from the vehicle
    // present at construction.
    _turnAroundDistanceFact = CameraSpec::makeSettingsFact(
        map, settingsGroup, isMultiRotor(controllerVehicle()) ? QStringLiteral("TurnAroundDistanceMultiRotor") : QStringLiteral("TurnAroundDistance"), this);
    _cameraTriggerInTurnAroundFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("CameraTriggerInTurnAround"), this);
    _hoverAndCaptureFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("HoverAndCapture"), this);
    _refly90DegreesFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("Refly90Degrees"), this);
    _terrainAdjustToleranceFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("TerrainAdjustTolerance"), this);
    _terrainAdjustMaxClimbRateFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("TerrainAdjustMaxClimbRate"), this);
    _terrainAdjustMaxDescentRateFact = CameraSpec::makeSettingsFact(map, settingsGroup, QStringLiteral("TerrainAdjustMaxDescentRate"), this);

    // Starting a running timer begins the wait anew, so a burst of edits, such as dragging a
    // vertex, leads to one terrain query after the last change.
    _terrainQueryTimer.setSingleShot(true);
    _terrainQueryTimer.setInterval(terrainQueryDelayMs);
    (void) connect(&_terrainQueryTimer, &QTimer::timeout, this, &TransectStyleComplexItem::_queryTransectsPathHeightInfo);

    const QList<Fact *> facts = {_turnAroundDistanceFact, _hoverAndCaptureFact, _refly90DegreesFact, _terrainAdjustMaxClimbRateFact,
                                 _terrainAdjustMaxDescentRateFact, _terrainAdjustToleranceFact, _cameraTriggerInTurnAroundFact};
    for (Fact *fact : facts) {
        (void) connect(fact, &Fact::rawValueChanged, this, &TransectStyleComplexItem::_rebuildTransects);
        (void) connect(fact, &Fact::rawValueChanged, this, &TransectStyleComplexItem::_setDirty);
    }
    // There is no dirty connection for these three: the camera values report edits through their
    // own dirtyChanged, which is connected to _setIfDirty below.
    for (Fact *fact : {_cameraCalc.adjustedFootprintSide(), _cameraCalc.adjustedFootprintFrontal(), _cameraCalc.distanceToSurface()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &TransectStyleComplexItem::_rebuildTransects);
    }
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::pathChanged, this, &TransectStyleComplexItem::_rebuildTransects);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, &TransectStyleComplexItem::_distanceModeChanged);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, &TransectStyleComplexItem::_rebuildTransects);

    for (Fact *fact : {_turnAroundDistanceFact, _hoverAndCaptureFact, _refly90DegreesFact}) {
        (void) connect(fact, &Fact::valueChanged, this, &TransectStyleComplexItem::complexDistanceChanged);
        (void) connect(fact, &Fact::valueChanged, this, &TransectStyleComplexItem::greatestDistanceToChanged);
    }
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::pathChanged, this, &TransectStyleComplexItem::_setDirty);
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::dirtyChanged, this, &TransectStyleComplexItem::_setIfDirty);
    (void) connect(&_cameraCalc, &CameraSpec::dirtyChanged, this, &TransectStyleComplexItem::_setIfDirty);
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::pathChanged, this, &TransectStyleComplexItem::coveredAreaChanged);

    // The altitude getters read the distance and its mode when called, so a change of either has
    // to be announced for entry, exit, lowest and highest altitude.
    for (auto signal : {&TransectStyleComplexItem::_amslEntryAltChanged, &TransectStyleComplexItem::_amslExitAltChanged}) {
        (void) connect(_cameraCalc.distanceToSurface(), &Fact::rawValueChanged, this, signal);
        (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, signal);
    }
    for (auto signal : {&TransectStyleComplexItem::minAMSLAltitudeChanged, &TransectStyleComplexItem::maxAMSLAltitudeChanged}) {
        (void) connect(_cameraCalc.distanceToSurface(), &Fact::rawValueChanged, this, signal);
        (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, signal);
    }
    (void) connect(_hoverAndCaptureFact, &Fact::rawValueChanged, this, &TransectStyleComplexItem::_handleHoverAndCaptureEnabled);
    (void) connect(this, &TransectStyleComplexItem::entryCoordinateChanged, this, &TransectStyleComplexItem::coordinateChanged);
    (void) connect(this, &TransectStyleComplexItem::visualTransectPointsChanged, this, &TransectStyleComplexItem::complexDistanceChanged);
    (void) connect(this, &TransectStyleComplexItem::visualTransectPointsChanged, this, &TransectStyleComplexItem::greatestDistanceToChanged);
    (void) connect(this, &TransectStyleComplexItem::wizardModeChanged, this, &TransectStyleComplexItem::readyForSaveStateChanged);
    (void) connect(&_surveyAreaPolygon, &MOXMapPolygon::isValidChanged, this, &TransectStyleComplexItem::readyForSaveStateChanged);
    (void) connect(&_cameraCalc, &CameraCalc::validationErrorChanged, this, &TransectStyleComplexItem::readyForSaveStateChanged);

    (void) connect(this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal, this,
                   &TransectStyleComplexItem::_updateFlightPathSegmentsDontCallDirectly, Qt::QueuedConnection);
    // The segment update is queued, so it runs after the emitting code has finished and sees
    // complete data. A single rebuild emits several of the signals connected below; registering
    // the signal for compression is there to merge the resulting updates.
    if (MOXApplication *const app = moxApp()) {
        app->addCompressedSignal(QMetaMethod::fromSignal(&TransectStyleComplexItem::_updateFlightPathSegmentsSignal));
    }
    // The legs follow the drawn lines, the flown path (terrain following) and home (relative
    // altitudes).
    (void) connect(this, &TransectStyleComplexItem::visualTransectPointsChanged, this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(this, &TransectStyleComplexItem::minAMSLAltitudeChanged, this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(this, &TransectStyleComplexItem::amslEntryAltChanged, this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal);
    (void) connect(&_cameraCalc, &CameraCalc::distanceModeChanged, this, &TransectStyleComplexItem::_updateFlightPathSegmentsSignal);

    setDirty(false);
}

// Rebuilds the flight path segments from scratch. It is reached through the queued
// _updateFlightPathSegmentsSignal; a direct call could run in the middle of a rebuild. The
// altitude mode decides where the points come from: the drawn points at one height, the loaded
// mission items, or the flight path with a height for each point.
void TransectStyleComplexItem::_updateFlightPathSegmentsDontCallDirectly()
{
    _clearFlightPathSegments();
    _surveyAreaPolygon.setShowAltColor(false);

    const int mode = _cameraCalc.distanceMode();
    switch (mode) {
    case MOXAltitudeFrame::AltitudeFrameRelative:
    case MOXAltitudeFrame::AltitudeFrameAbsolute: {
        // In these two modes the whole pattern lies at one height, so the entry altitude serves
        // for each leg. In relative mode without a valid home it is NaN.
        const double altitude = amslEntryAlt();
        for (qsizetype i = 1; i < _visualTransectPoints.count(); ++i) {
            _appendFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, _visualTransectPoints.at(i - 1).value<QGeoCoordinate>(), altitude,
                                     _visualTransectPoints.at(i).value<QGeoCoordinate>(), altitude);
        }
        break;
    }
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        if (!_loadedMissionItems.isEmpty()) {
            // Loaded items carry their own heights above mean sea level.
            QGeoCoordinate previous;
            bool havePrevious = false;
            for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
                if ((item->command() != MAV_CMD_NAV_WAYPOINT) && (item->command() != MAV_CMD_CONDITION_GATE)) {
                    continue;
                }
                // A position that is not finite becomes an invalid coordinate and still replaces
                // previous, so it breaks the chain: A, invalid, B gives no leg at all, not even
                // from A to B.
                const bool valid = std::isfinite(item->param5()) && std::isfinite(item->param6());
                const QGeoCoordinate coordinate = valid ? QGeoCoordinate(item->param5(), item->param6(), item->param7()) : QGeoCoordinate();
                if (havePrevious && previous.isValid() && coordinate.isValid()) {
                    _appendFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, previous, previous.altitude(), coordinate,
                                             coordinate.altitude());
                }
                previous = coordinate;
                havePrevious = true;
            }
            break;
        }
        // Without loaded items the generated flight path is used, as in the terrain frame mode;
        // only the segment type differs.
        Q_FALLTHROUGH();
    case MOXAltitudeFrame::AltitudeFrameTerrain: {
        const FlightPathSegment::SegmentType type = (mode == MOXAltitudeFrame::AltitudeFrameTerrain) ? FlightPathSegment::SegmentTypeTerrainFrame
                                                                                                     : FlightPathSegment::SegmentTypeGeneric;
        // A path of n points makes n - 1 legs. With none, for instance while the path still waits
        // for terrain heights, the loop does not run.
        for (qsizetype i = 1; i < _rgFlightPathCoordInfo.count(); ++i) {
            const QGeoCoordinate &from = _rgFlightPathCoordInfo.at(i - 1).coord;
            const QGeoCoordinate &to = _rgFlightPathCoordInfo.at(i).coord;
            _appendFlightPathSegment(type, from, from.altitude(), to, to.altitude());
        }
        break;
    }
    default:
        qCWarning(TransectStyleComplexItemLog) << "Internal Error: _updateFlightPathSegmentsDontCallDirectly - invalid _cameraCalc.distanceMode()"
                                               << frameName(mode);
        return;
    }
    // The colour was reset at the top, so it is turned on again only if the count shows collisions
    // for the new segments.
    if (_terrainCollisionSegmentCount != 0) {
        emit patternTerrainCollisionChanged(true);
        _surveyAreaPolygon.setShowAltColor(true);
    }
}

// The base call comes first, because the colour is taken from the collision count after the
// change.
void TransectStyleComplexItem::_segmentTerrainCollisionChanged(bool terrainCollision)
{
    ComplexMissionItem::_segmentTerrainCollisionChanged(terrainCollision);
    _surveyAreaPolygon.setShowAltColor(_terrainCollisionSegmentCount != 0);
}

// Pending terrain queries are dropped so that a late answer is not delivered to a destroyed item.
TransectStyleComplexItem::~TransectStyleComplexItem()
{
    _forgetTerrainQueries();
}

// Taking photos while hovering needs a vehicle that can hold its position, so multirotors and
// VTOLs qualify. Without a vehicle the answer is no.
bool TransectStyleComplexItem::hoverAndCaptureAllowed() const
{
    const Vehicle *vehicle = controllerVehicle();
    if (!vehicle) {
        return false;
    }
    const int vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()));
    return (vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || (vehicleClass == MOXMAVLink::VehicleClassVTOL);
}

void TransectStyleComplexItem::_setDirty()
{
    setDirty(true);
}

// Passes on dirty only. A polygon or camera that turns clean says nothing about the other parts,
// so it must not clear the item's own flag.
void TransectStyleComplexItem::_setIfDirty(bool dirty)
{
    if (dirty) {
        setDirty(true);
    }
}

// Cleaning goes down to the polygon and the camera values, even if the item itself is already
// clean; marking dirty stays at this level. The signal is sent only when the item's flag really
// changes.
void TransectStyleComplexItem::setDirty(bool dirty)
{
    if (!dirty) {
        _surveyAreaPolygon.setDirty(false);
        _cameraCalc.setDirty(false);
    }
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

// The save state is announced together with the error, because readyForSaveState refuses to save
// while an error is set. Setting the same text again does nothing.
void TransectStyleComplexItem::_setPatternError(const QString &error)
{
    if (_patternError != error) {
        _patternError = error;
        if (!error.isEmpty()) {
            qCWarning(TransectStyleComplexItemLog) << patternName() << error;
        }
        emit patternErrorChanged();
        emit readyForSaveStateChanged();
    }
}

void TransectStyleComplexItem::_setCameraShots(int cameraShots)
{
    if (_cameraShots != cameraShots) {
        _cameraShots = cameraShots;
        emit cameraShotsChanged();
    }
}

double TransectStyleComplexItem::_turnAroundDistance() const
{
    return _turnAroundDistanceFact->rawValue().toDouble();
}

double TransectStyleComplexItem::_triggerDistance() const
{
    return _cameraCalc.adjustedFootprintFrontal()->rawValue().toDouble();
}

bool TransectStyleComplexItem::_hoverAndCaptureEnabled() const
{
    return _hoverAndCaptureFact->rawValue().toBool();
}

// Refly and hover and capture are not used with calculated terrain heights, so entering that mode
// turns both off. Leaving it does not turn them back on.
void TransectStyleComplexItem::_distanceModeChanged(int distanceMode)
{
    if (distanceMode == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) {
        _refly90DegreesFact->setRawValue(false);
        _hoverAndCaptureFact->setRawValue(false);
    }
}

// Photos while hovering and triggering by distance in turnarounds exclude each other; when hover
// is enabled, it wins.
void TransectStyleComplexItem::_handleHoverAndCaptureEnabled(const QVariant &enabled)
{
    if (enabled.toBool() && _cameraTriggerInTurnAroundFact->rawValue().toBool()) {
        _cameraTriggerInTurnAroundFact->setRawValue(false);
    }
}

// The items belong to the parent object, so deleting that frees them. The list is emptied first so
// that it holds no pointers to objects about to go. With deleteLater the objects live until
// control is back in the event loop, in case a caller further up still uses one.
void TransectStyleComplexItem::_clearLoadedMissionItems()
{
    _loadedMissionItems.clear();
    if (_loadedMissionItemsParent) {
        _loadedMissionItemsParent->deleteLater();
        _loadedMissionItemsParent = nullptr;
    }
}

// The common way from settings to results. Does nothing while _suspendRebuild is set, so a loader
// has to start it afterwards if it wants new transects. It clears what the old layout produced,
// lets the subclass fill _transects and then derives the rest. The order matters: the length is
// summed over the drawn points, and the shot count may use the length. The signals come last, when
// the values fit together.
void TransectStyleComplexItem::_rebuildTransects()
{
    if (_suspendRebuild) {
        return;
    }
    // An answer for the transects being replaced must never reach the new ones.
    _forgetTerrainQueries();
    _transects.clear();
    _rgPathHeightInfo.clear();
    _rgFlightPathCoordInfo.clear();

    _rebuildTransectsPhase1();

    // NaN marks the limits as unknown, so that those of the old layout are not shown for the new
    // one.
    _minAMSLAltitude = qQNaN();
    _maxAMSLAltitude = qQNaN();
    const int mode = _cameraCalc.distanceMode();
    switch (mode) {
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        // The save state changes at once, as the path heights were just cleared and terrain data
        // is missing again. The flight path cannot be built before the heights are there, so the
        // timer is started for the query. An empty layout stops the timer, so that a query still
        // waiting from an earlier edit is not sent.
        emit readyForSaveStateChanged();
        if (!_transects.isEmpty()) {
            _terrainQueryTimer.start();
        } else {
            _terrainQueryTimer.stop();
        }
        break;
    case MOXAltitudeFrame::AltitudeFrameRelative:
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        // These modes need no terrain data here, so the flight path can be filled right away.
        _buildFlightPathCoordInfoFromTransects();
        break;
    default:
        qCWarning(TransectStyleComplexItemLog) << "Internal Error: _rebuildTransects - invalid _cameraCalc.distanceMode()" << frameName(mode);
        return;
    }

    _rebuildVisualTransectPoints();
    _setIsIncomplete(false);
    _recalcComplexDistance();
    _recalcCameraShots();

    emit lastSequenceNumberChanged(lastSequenceNumber());
    emit timeBetweenShotsChanged();
    emit additionalTimeDelayChanged();
    emit minAMSLAltitudeChanged();
    emit maxAMSLAltitudeChanged();
    emit amslEntryAltChanged(amslEntryAlt());
    emit amslExitAltChanged(amslExitAlt());
    emit readyForSaveStateChanged();
}

// Gives each point the one configured distance as its altitude, whatever the mode measures it
// from. The loop variable is a copy, so _transects keeps its own altitudes. A transect with fewer
// than two points is no line to fly and is left out.
void TransectStyleComplexItem::_buildFlightPathCoordInfoFromTransects()
{
    const double altitude = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
        if (transect.count() < 2) {
            continue;
        }
        for (TransectCoordInfo info : transect) {
            info.coord.setAltitude(altitude);
            _rgFlightPathCoordInfo.append(info);
        }
    }
}

// Flattens the transects, turnarounds included, into the list of points that is drawn, saved,
// measured and compared on loading. Entry and exit are its first and last point. For an empty list
// they are invalid coordinates, which makes setCoordinate do nothing.
void TransectStyleComplexItem::_rebuildVisualTransectPoints()
{
    _visualTransectPoints.clear();
    // Each limit starts at the far end of its range, so that the first point takes its place.
    double north = -90;
    double south = 90;
    double east = -180;
    double west = 180;
    double bottom = 100000;
    double top = 0;
    for (const QList<TransectCoordInfo> &transect : std::as_const(_transects)) {
        for (const TransectCoordInfo &info : transect) {
            _visualTransectPoints.append(QVariant::fromValue(info.coord));
            north = std::max(north, info.coord.latitude());
            south = std::min(south, info.coord.latitude());
            east = std::max(east, info.coord.longitude());
            west = std::min(west, info.coord.longitude());
            // NaN is an altitude not yet decided; such a point counts for latitude and longitude
            // only.
            if (!std::isnan(info.coord.altitude())) {
                bottom = std::min(bottom, info.coord.altitude());
                top = std::max(top, info.coord.altitude());
            }
        }
    }
    setBoundingCube(MOXGeoBoundingCube(QGeoCoordinate(north, west, bottom), QGeoCoordinate(south, east, top)));
    emit visualTransectPointsChanged();

    _entryCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate() : _visualTransectPoints.first().value<QGeoCoordinate>();
    _exitCoordinate = _visualTransectPoints.isEmpty() ? QGeoCoordinate() : _visualTransectPoints.last().value<QGeoCoordinate>();
    emit entryCoordinateChanged(_entryCoordinate);
    emit exitCoordinateChanged(_exitCoordinate);
}

// Ground length along the drawn points, so it includes turnarounds and the moves from one transect
// to the next; distanceTo leaves altitude out of account. With fewer than two points it is 0.
void TransectStyleComplexItem::_recalcComplexDistance()
{
    double distance = 0;
    for (qsizetype i = 1; i < _visualTransectPoints.count(); i++) {
        distance += _visualTransectPoints.at(i - 1).value<QGeoCoordinate>().distanceTo(_visualTransectPoints.at(i).value<QGeoCoordinate>());
    }
    _complexDistance = distance;
    emit complexDistanceChanged();
}

// The last number is computed from the first, so both are announced.
void TransectStyleComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

double TransectStyleComplexItem::editableAltitude() const
{
    return _cameraCalc.distanceToSurface()->rawValue().toDouble();
}

// Position and altitude of the first or last loaded item that is a place to fly to. For the last
// one the index counts down: with 5 items, n = 0 reads item 4. A command without UI information is
// accepted only if it is one of the two that this class writes for positions. If nothing matches,
// the coordinate is invalid and its altitude NaN, which carries through to the callers.
QGeoCoordinate TransectStyleComplexItem::_loadedCoordinateItemAltitude(bool first) const
{
    const int count = int(_loadedMissionItems.count());
    for (int n = 0; n < count; n++) {
        const MissionItem *item = _loadedMissionItems.at(first ? n : (count - 1 - n));
        const MissionCommandUIInfo *info =
            MissionCommandTree::instance()->getUIInfo(controllerVehicle(), previousVTOLMode(), item->command());
        const bool coordinateItem = info ? (info->specifiesCoordinate() && !info->isStandaloneCoordinate())
                                         : ((item->command() == cmdWaypoint) || (item->command() == cmdConditionGate));
        if (coordinateItem) {
            return QGeoCoordinate(item->param5(), item->param6(), item->param7());
        }
    }
    return QGeoCoordinate();
}

double TransectStyleComplexItem::amslEntryAlt() const
{
    return _amslEndAlt(true);
}

double TransectStyleComplexItem::amslExitAlt() const
{
    return _amslEndAlt(false);
}

// Works out the altitude at either end of the pattern from the mode; NaN means that the needed
// reference is missing. In relative mode a distance of 50 over a home at 120 gives 170. In the two
// terrain modes loaded items come first, because loading fills the items and not the flight path.
double TransectStyleComplexItem::_amslEndAlt(bool entry) const
{
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    // Reads the end of the generated path. While that path is empty, the altitude is unknown.
    const auto flownEndAltitude = [this, entry]() {
        if (_rgFlightPathCoordInfo.isEmpty()) {
            return qQNaN();
        }
        return (entry ? _rgFlightPathCoordInfo.first() : _rgFlightPathCoordInfo.last()).coord.altitude();
    };
    switch (_cameraCalc.distanceMode()) {
    case MOXAltitudeFrame::AltitudeFrameRelative:
        return distance + (home.isValid() ? home.altitude() : qQNaN());
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
        return distance;
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        if (!_loadedMissionItems.isEmpty()) {
            return _loadedCoordinateItemAltitude(entry).altitude();
        }
        return flownEndAltitude();
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        if (!_loadedMissionItems.isEmpty()) {
            // The terrain height at the same end is added to the stored altitude: 50 over ground
            // at 300 gives 350. The entry uses the first height of the first piece, the exit the
            // last height of the last piece. Until heights are there, the sum is NaN.
            const TransectPathHeights *piece =
                _rgPathHeightInfo.isEmpty() ? nullptr : (entry ? &_rgPathHeightInfo.first() : &_rgPathHeightInfo.last());
            const double height = (!piece || piece->heights.isEmpty()) ? qQNaN() : (entry ? piece->heights.first() : piece->heights.last());
            return _loadedCoordinateItemAltitude(entry).altitude() + height;
        }
        return flownEndAltitude();
    default:
        qCWarning(TransectStyleComplexItemLog) << (entry ? "Internal Error: amslEntryAlt incorrect _cameraCalc.distanceMode"
                                                         : "Internal Error: amslExitAlt incorrect _cameraCalc.distanceMode")
                                               << frameName(_cameraCalc.distanceMode());
        return qQNaN();
    }
}

// The calculated mode has a height per point, so its lowest one is kept in _minAMSLAltitude and
// stays NaN until it is known. Relative mode needs a valid home to become an absolute altitude and
// gives NaN without one.
double TransectStyleComplexItem::minAMSLAltitude() const
{
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    switch (_cameraCalc.distanceMode()) {
    case MOXAltitudeFrame::AltitudeFrameRelative: {
        const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
        return distance + (home.isValid() ? home.altitude() : qQNaN());
    }
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        return _minAMSLAltitude;
    default:
        return distance;
    }
}

// Follows the same cases as minAMSLAltitude. Outside the calculated mode the two give the same
// number, as the pattern then has a single distance.
double TransectStyleComplexItem::maxAMSLAltitude() const
{
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    switch (_cameraCalc.distanceMode()) {
    case MOXAltitudeFrame::AltitudeFrameRelative: {
        const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
        return distance + (home.isValid() ? home.altitude() : qQNaN());
    }
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        return _maxAMSLAltitude;
    default:
        return distance;
    }
}

double TransectStyleComplexItem::specifiedFlightSpeed() const
{
    return qQNaN();
}

double TransectStyleComplexItem::specifiedGimbalYaw() const
{
    return qQNaN();
}

double TransectStyleComplexItem::specifiedGimbalPitch() const
{
    return qQNaN();
}

// A rebuild discards the current transects and pending terrain queries, so it is run only when the
// speed really differs from the one in use.
void TransectStyleComplexItem::setMissionFlightStatus(const MissionFlightStatus &status)
{
    ComplexMissionItem::setMissionFlightStatus(status);
    if (!fuzzyCompare(_vehicleSpeed, status.vehicleSpeed)) {
        _vehicleSpeed = status.vehicleSpeed;
        _rebuildTransects();
        emit timeBetweenShotsChanged();
    }
}

// The item's coordinate is its entry point, so moving it shifts the whole area by the same
// distance and bearing. Ignored without a valid target, a known entry point and at least three
// vertices. The rebuild follows from the polygon's path change.
void TransectStyleComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid() || !_entryCoordinate.isValid() || (_surveyAreaPolygon.count() <= 2)) {
        return;
    }
    const double distance = _entryCoordinate.distanceTo(coordinate);
    const double azimuth = _entryCoordinate.azimuthTo(coordinate);
    QList<QGeoCoordinate> moved;
    for (const QGeoCoordinate &vertex : _surveyAreaPolygon.coordinateList()) {
        moved.append(vertex.atDistanceAndAzimuth(distance, azimuth));
    }
    _surveyAreaPolygon.setPath(moved);
}

// An unfinished or faulty area is reported before missing terrain. In the calculated mode either
// loaded items, which carry their own heights, or fetched path heights are enough to save.
VisualMissionItem::ReadyForSaveState TransectStyleComplexItem::readyForSaveState() const
{
    if ((_surveyAreaPolygon.count() < 3) || wizardMode() || !_patternError.isEmpty()) {
        return NotReadyForSaveData;
    }
    if ((_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) && _loadedMissionItems.isEmpty()
        && _rgPathHeightInfo.isEmpty()) {
        return NotReadyForSaveTerrain;
    }
    return ReadyForSave;
}

// The flag is set first, so that distance already counts as the given value when the new altitude
// signals its change.
void TransectStyleComplexItem::applyNewAltitude(double newAltitude)
{
    _cameraCalc.valueSetIsDistance()->setRawValue(true);
    _cameraCalc.distanceToSurface()->setRawValue(newAltitude);
}

bool TransectStyleComplexItem::hasAltitudeFrame(int altitudeFrame) const
{
    return altitudeFrame == _cameraCalc.distanceMode();
}

// Measured to the drawn points; 0 when there are none.
double TransectStyleComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    double greatest = 0;
    for (const QVariant &point : _visualTransectPoints) {
        greatest = std::max(greatest, point.value<QGeoCoordinate>().distanceTo(other));
    }
    return greatest;
}

QList<QList<QGeoCoordinate>> TransectStyleComplexItem::kmlPolygons() const
{
    return {_surveyAreaPolygon.coordinateList()};
}

// Writes the area as one placemark, or nothing if there is no outline. Polygons after the first,
// of which the kmlPolygons above returns none, are passed separately from it.
void TransectStyleComplexItem::writeKMLVisuals(PlanKmlDocument &document) const
{
    const QList<QList<QGeoCoordinate>> polygons = kmlPolygons();
    if (polygons.isEmpty() || polygons.first().isEmpty()) {
        return;
    }
    QDomElement placemark = document.createPlacemarkElement(QStringLiteral("Survey Area"));
    // KML wants the style reference before the geometry.
    QDomElement styleUrl = document.createElement(QStringLiteral("styleUrl"));
    styleUrl.appendChild(document.createTextNode(QStringLiteral("#%1").arg(QString::fromLatin1(PlanKmlDocument::surveyPolygonStyleName))));
    placemark.appendChild(styleUrl);
    (void) document.addPolygon(placemark, polygons.first(), polygons.mid(1), QString::fromLatin1(KMLDomDocument::kmlAltitudeModeClampToGround));
}

// ---- mission items ----------------------------------------------------------------------------

namespace TransectStyleComplexItemDetail {

// Choices that hold for a complete run of _buildAndAppendMissionItems, worked out once from the
// settings. _missionItemCount derives the same conditions for itself, except useConditionGate,
// which swaps one item for another and so does not change the number.
struct BuildMissionItemsState
{
    bool imagesInTurnaround = false;
    bool hasTurnarounds = false;
    bool addTriggerAtFirstAndLast = false;
    bool useConditionGate = false;
};

} // namespace TransectStyleComplexItemDetail

using namespace TransectStyleComplexItemDetail;

// Counts what _buildAndAppendMissionItems would append, without creating items. The two must be
// changed together: lastSequenceNumber relies on this count, and a difference would make following
// numbers overlap or leave gaps. Example without hover and with a trigger distance: one transect
// with turnarounds gives 2 + 2 + 1 + 2 = 7 with images in turnarounds, and 1 + 2 + 2 + 1 = 6
// without.
int TransectStyleComplexItem::_missionItemCount() const
{
    const double trigger = _triggerDistance();
    const bool noTrigger = (trigger == 0);
    const bool hover = _hoverAndCaptureEnabled();
    const bool imagesInTurnaround = _cameraTriggerInTurnAroundFact->rawValue().toBool();
    const double turnaround = _turnAroundDistance();
    const bool hasTurnarounds = (turnaround != 0);
    const bool addTriggerAtFirstAndLast = !hover && imagesInTurnaround && !noTrigger;
    int count = 0;
    const int last = int(_rgFlightPathCoordInfo.count()) - 1;
    for (int i = 0; i <= last; i++) {
        switch (_rgFlightPathCoordInfo.at(i).role) {
        case TransectCoordRole::Interior:
        case TransectCoordRole::TerrainAdded:
            count += 1;
            break;
        case TransectCoordRole::HoverCapture:
            count += 2;
            break;
        case TransectCoordRole::TransectEntry:
            count += noTrigger ? 1 : 2;
            break;
        case TransectCoordRole::TransectExit:
            if (noTrigger) {
                count += 1;
            } else if (hover) {
                count += 2;
            } else if (addTriggerAtFirstAndLast && !hasTurnarounds && (i == last)) {
                count += 2;
            } else {
                count += imagesInTurnaround ? 1 : 2;
            }
            break;
        case TransectCoordRole::Turnaround:
            count += (addTriggerAtFirstAndLast && ((i == 0) || (i == last))) ? 2 : 1;
            break;
        }
    }
    return count;
}

// Loaded items are counted directly: a first number of 10 with 7 items ends at 16. Without
// transects the item still takes up one number. While the flight path is empty, as during a
// pending terrain query, the number of transect points stands in, so the result may change once
// the path is built.
int TransectStyleComplexItem::lastSequenceNumber() const
{
    if (!_loadedMissionItems.isEmpty()) {
        return _sequenceNumber + int(_loadedMissionItems.count()) - 1;
    }
    if (_transects.isEmpty()) {
        return _sequenceNumber;
    }
    if (!_rgFlightPathCoordInfo.isEmpty()) {
        return _sequenceNumber - 1 + _missionItemCount();
    }
    int points = 0;
    for (const QList<TransectCoordInfo> &transect : _transects) {
        points += int(transect.count());
    }
    return _sequenceNumber - 1 + points;
}

// Loaded items go out as stored until they are cleared, so opening and saving a plan does not have
// to generate its mission anew.
void TransectStyleComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    if (!_loadedMissionItems.isEmpty()) {
        _appendLoadedMissionItems(items, missionItemParent);
    } else {
        _buildAndAppendMissionItems(items, missionItemParent);
    }
}

// The caller gets copies owned by its own parent, so they outlive the originals if a rebuild drops
// those. Only the sequence numbers are renewed, to fit the item's present place in the plan.
void TransectStyleComplexItem::_appendLoadedMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) const
{
    int sequenceNumber = _sequenceNumber;
    for (const MissionItem *loaded : _loadedMissionItems) {
        auto *item = new MissionItem(*loaded, missionItemParent);
        item->setSequenceNumber(sequenceNumber++);
        items.append(item);
    }
}

// Turns the flight path into mission items, choosing them by the role of each point. The append
// lambdas share and advance seq, so they have to be called in flight order. The new items belong
// to missionItemParent.
void TransectStyleComplexItem::_buildAndAppendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) const
{
    int seq = _sequenceNumber;
    const double trigger = _triggerDistance();
    const bool hover = _hoverAndCaptureEnabled();

    BuildMissionItemsState state;
    state.imagesInTurnaround = _cameraTriggerInTurnAroundFact->rawValue().toBool();
    state.hasTurnarounds = (_turnAroundDistance() != 0);
    state.addTriggerAtFirstAndLast = !hover && state.imagesInTurnaround && (trigger != 0);
    // Condition gates replace the waypoints at trigger points if the firmware offers the command
    // and photos are triggered by distance. Without a vehicle or firmware plugin plain waypoints
    // are used.
    if (const Vehicle *vehicle = controllerVehicle(); vehicle && vehicle->firmwarePlugin()) {
        state.useConditionGate = vehicle->firmwarePlugin()->availableMissionCommands(MOXMAVLink::VehicleClassGeneric).contains(cmdConditionGate)
                                 && (trigger != 0) && !hover;
    }

    int frame = frameRelative;
    const int mode = _cameraCalc.distanceMode();
    // Calculated heights are already absolute, so that mode shares the global frame with the
    // absolute one. In the terrain mode the plain distance is sent with the terrain frame, and
    // following the ground is left to the vehicle.
    switch (mode) {
    case MOXAltitudeFrame::AltitudeFrameAbsolute:
    case MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain:
        frame = frameGlobal;
        break;
    case MOXAltitudeFrame::AltitudeFrameTerrain:
        frame = frameTerrain;
        break;
    case MOXAltitudeFrame::AltitudeFrameRelative:
        frame = frameRelative;
        break;
    default:
        qCWarning(TransectStyleComplexItemLog) << "Internal Error: _buildAndAppendMissionItems incorrect _cameraCalc.distanceMode" << frameName(mode);
        break;
    }
    const double distance = _cameraCalc.distanceToSurface()->rawValue().toDouble();
    // Only the calculated mode has an altitude for each point; the others use the single
    // configured distance.
    const auto altitudeOf = [&](const TransectCoordInfo &info) {
        return (mode == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) ? info.coord.altitude() : distance;
    };
    const auto appendWaypoint = [&](const TransectCoordInfo &info, double holdSeconds) {
        items.append(new MissionItem(seq++, cmdWaypoint, frame, holdSeconds, 0, 0, qQNaN(), info.coord.latitude(), info.coord.longitude(),
                                     altitudeOf(info), true, false, missionItemParent));
    };
    const auto appendPhoto = [&]() {
        items.append(new MissionItem(seq++, cmdImageStartCapture, frameMission, 0, 0, 1, 0, qQNaN(), qQNaN(), qQNaN(), true, false,
                                     missionItemParent));
    };
    // A position followed by a new camera trigger distance, where 0 stops the triggering; the
    // loaded-items branch of the survey's shot count relies on this order. The distance passes
    // through float, so 25.4 is stored as about 25.3999996, the nearest value in single precision.
    const auto appendTriggerPoint = [&](const TransectCoordInfo &info, double triggerDistance) {
        if (state.useConditionGate) {
            items.append(new MissionItem(seq++, cmdConditionGate, frame, 0, 1, 0, 0, info.coord.latitude(), info.coord.longitude(), altitudeOf(info),
                                         true, false, missionItemParent));
        } else {
            appendWaypoint(info, 0);
        }
        items.append(new MissionItem(seq++, cmdSetCamTriggDist, frameMission, double(float(triggerDistance)), 0, 1, 0, 0, 0, 0, true, false,
                                     missionItemParent));
    };

    const int last = int(_rgFlightPathCoordInfo.count()) - 1;
    for (int i = 0; i <= last; i++) {
        const TransectCoordInfo &info = _rgFlightPathCoordInfo.at(i);
        switch (info.role) {
        case TransectCoordRole::Interior:
        case TransectCoordRole::TerrainAdded:
            appendWaypoint(info, 0);
            break;
        case TransectCoordRole::HoverCapture:
            appendWaypoint(info, hoverHoldSeconds);
            appendPhoto();
            break;
        case TransectCoordRole::TransectEntry:
            // No trigger distance means no photos, so the entry is a plain waypoint even with
            // hover and capture on.
            if (trigger == 0) {
                appendWaypoint(info, 0);
            } else if (hover) {
                appendWaypoint(info, hoverHoldSeconds);
                appendPhoto();
            } else {
                appendTriggerPoint(info, trigger);
            }
            break;
        case TransectCoordRole::TransectExit:
            if (trigger == 0) {
                appendWaypoint(info, 0);
            } else if (hover) {
                appendWaypoint(info, hoverHoldSeconds);
                appendPhoto();
            } else if (state.addTriggerAtFirstAndLast && !state.hasTurnarounds && (i == last)) {
                // With images in turnarounds the camera is left running from one transect to the
                // next. If there are no turnaround points to end on, the last exit has to stop it,
                // or it would go on after the pattern.
                appendTriggerPoint(info, 0);
            } else if (!state.imagesInTurnaround) {
                appendTriggerPoint(info, 0);
            } else {
                appendWaypoint(info, 0);
            }
            break;
        case TransectCoordRole::Turnaround:
            // With images in turnarounds the first turnaround point starts the camera and the last
            // one stops it; those in between are only flown through. The entry points still send
            // the start command again with the same distance.
            if (state.addTriggerAtFirstAndLast && (i == 0)) {
                appendTriggerPoint(info, trigger);
            } else if (state.addTriggerAtFirstAndLast && (i == last)) {
                appendTriggerPoint(info, 0);
            } else {
                appendWaypoint(info, 0);
            }
            break;
        }
    }
}

// Tells whether the loaded items still fly the stored drawn points. Both lists are walked once:
// each drawn point looks for a flown position within 1 m, and next never goes back, so the right
// places in a wrong order fail. In the calculated mode extra positions are allowed, since terrain
// following adds points; in the others the counts must be equal. Two empty lists match.
bool TransectStyleComplexItem::_loadedMissionItemsMatchPattern() const
{
    QList<QGeoCoordinate> flown;
    for (const MissionItem *item : _loadedMissionItems) {
        if ((item->command() == cmdWaypoint) || (item->command() == cmdConditionGate)) {
            flown.append(QGeoCoordinate(item->param5(), item->param6()));
        }
    }
    const bool terrainAdded = (_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain);
    if (!terrainAdded && (flown.count() != _visualTransectPoints.count())) {
        return false;
    }
    qsizetype next = 0;
    for (const QVariant &point : _visualTransectPoints) {
        const QGeoCoordinate visual = point.value<QGeoCoordinate>();
        bool found = false;
        while (next < flown.count()) {
            const QGeoCoordinate &candidate = flown.at(next++);
            if (candidate.isValid() && (candidate.distanceTo(visual) <= 1.0)) {
                found = true;
                break;
            }
            // Flown A, X, B against drawn A, B passes only in the calculated mode, where X is
            // skipped as an added point. In the other modes the first position out of place
            // decides.
            if (!terrainAdded) {
                return false;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// ---- plan file --------------------------------------------------------------------------------

void TransectStyleComplexItem::_save(QJsonObject &complexObject)
{
    // The shared settings go into an object of their own with its own version number, apart from
    // the version that the subclass writes.
    QJsonObject object;
    object[QStringLiteral("version")] = 2;
    object[QStringLiteral("TurnAroundDistance")] = _turnAroundDistance();
    object[QStringLiteral("CameraTriggerInTurnAround")] = _cameraTriggerInTurnAroundFact->rawValue().toBool();
    object[QStringLiteral("HoverAndCapture")] = _hoverAndCaptureEnabled();
    object[QStringLiteral("Refly90Degrees")] = _refly90DegreesFact->rawValue().toBool();
    object[QStringLiteral("CameraShots")] = _cameraShots;
    // The terrain settings and the speed are written only in the mode that uses them. On loading,
    // _applyTransectStyle leaves the present values alone when terrainKeys is off.
    if (_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) {
        object[QStringLiteral("TerrainAdjustTolerance")] = _terrainAdjustToleranceFact->rawValue().toDouble();
        object[QStringLiteral("TerrainAdjustMaxClimbRate")] = _terrainAdjustMaxClimbRateFact->rawValue().toDouble();
        object[QStringLiteral("TerrainAdjustMaxDescentRate")] = _terrainAdjustMaxDescentRateFact->rawValue().toDouble();
        object[QStringLiteral("TerrainFlightSpeed")] = _vehicleSpeed;
    }
    QJsonObject cameraCalcObject;
    _cameraCalc.save(cameraCalcObject);
    object[QStringLiteral("CameraCalc")] = cameraCalcObject;

    // The drawn points are stored beside the items, so that loading can show them without a
    // rebuild and compare the two.
    QJsonValue points;
    GeoJsonHelper::saveGeoJsonCoordinateArray(_visualTransectPoints, points);
    object[QStringLiteral("VisualTransectPoints")] = points;

    // A temporary owner: the items made for saving are freed when it goes out of scope at the end.
    // They are copies or newly built, so the loaded items are not affected.
    QObject owner;
    QList<MissionItem *> items;
    appendMissionItems(items, &owner);
    QJsonArray itemArray;
    for (const MissionItem *item : std::as_const(items)) {
        QJsonObject itemObject;
        item->save(itemObject);
        itemArray.append(itemObject);
    }
    object[QStringLiteral("Items")] = itemArray;
    complexObject[QStringLiteral("TransectStyleComplexItem")] = object;
}

// Applies data that has already been read, so there is no error path. For a plan file the caller
// must have set _suspendRebuild: the setters below signal _rebuildTransects, which would lay out
// transects from half-applied settings and drop loaded items.
void TransectStyleComplexItem::_applyTransectStyle(const PatternFileReader::TransectStyleData &data, bool forPresets)
{
    // The stored mission items are built before anything changes.
    QObject *itemsParent = nullptr;
    QList<MissionItem *> loadedItems;
    if (!forPresets) {
        itemsParent = new QObject(this);
        for (const MissionItemData &itemData : data.items) {
            auto *item = new MissionItem(itemsParent);
            item->applyLoadedData(itemData);
            loadedItems.append(item);
        }
    }

    _cameraCalc.apply(data.cameraCalc, forPresets);
    _turnAroundDistanceFact->setRawValue(data.turnAroundDistance);
    _cameraTriggerInTurnAroundFact->setRawValue(data.cameraTriggerInTurnAround);
    _hoverAndCaptureFact->setRawValue(data.hoverAndCapture);
    _refly90DegreesFact->setRawValue(data.refly90Degrees);
    _cameraShots = data.cameraShots;

    if (data.terrainKeys) {
        _terrainAdjustToleranceFact->setRawValue(data.terrainAdjustTolerance);
        _terrainAdjustMaxClimbRateFact->setRawValue(data.terrainAdjustMaxClimbRate);
        _terrainAdjustMaxDescentRateFact->setRawValue(data.terrainAdjustMaxDescentRate);
        if (data.hasTerrainFlightSpeed) {
            _vehicleSpeed = data.terrainFlightSpeed;
        }
    }

    // A preset ends here, because stored mission items and drawn points belong to the area they
    // were made for.
    if (forPresets) {
        return;
    }

    // The old items are released before the members are replaced; the other way round, this call
    // would delete the new ones.
    _clearLoadedMissionItems();
    _loadedMissionItemsParent = itemsParent;
    _loadedMissionItems = loadedItems;
    _visualTransectPoints.clear();
    for (const QGeoCoordinate &point : data.visualTransectPoints) {
        _visualTransectPoints.append(QVariant::fromValue(point));
    }
    _entryCoordinate = data.visualTransectPoints.isEmpty() ? QGeoCoordinate() : data.visualTransectPoints.first();
    _exitCoordinate = data.visualTransectPoints.isEmpty() ? QGeoCoordinate() : data.visualTransectPoints.last();
    _isIncomplete = false;
    emit visualTransectPointsChanged();
    emit entryCoordinateChanged(_entryCoordinate);
    emit exitCoordinateChanged(_exitCoordinate);

    if (_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameCalcAboveTerrain) {
        // The limits come from the stored items, since loading builds no flight path. NaN means
        // that no altitude was seen yet, so the first one replaces it: 120, 135 and 128 give 120
        // and 135. Items with a NaN altitude are passed over.
        _minAMSLAltitude = qQNaN();
        _maxAMSLAltitude = qQNaN();
        for (const MissionItem *item : std::as_const(_loadedMissionItems)) {
            if (((item->command() == cmdWaypoint) || (item->command() == cmdConditionGate)) && !std::isnan(item->param7())) {
                _minAMSLAltitude = std::isnan(_minAMSLAltitude) ? item->param7() : std::min(_minAMSLAltitude, item->param7());
                _maxAMSLAltitude = std::isnan(_maxAMSLAltitude) ? item->param7() : std::max(_maxAMSLAltitude, item->param7());
            }
        }
    }
    // In this mode the altitude at either end also needs terrain heights, so they are queried
    // first. In the other modes the altitudes can be announced at once.
    if (_cameraCalc.distanceMode() == MOXAltitudeFrame::AltitudeFrameTerrain) {
        _queryMissionItemCoordHeights();
    } else {
        emit minAMSLAltitudeChanged();
        emit maxAMSLAltitudeChanged();
        emit amslEntryAltChanged(amslEntryAlt());
        emit amslExitAltChanged(amslExitAlt());
    }
    // Has to come after the list was replaced, as the last number is taken from the count of
    // loaded items.
    emit lastSequenceNumberChanged(lastSequenceNumber());
}
