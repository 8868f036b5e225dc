/*
 * Keeps the geometry of a landing pattern consistent and converts it to and from mission items.
 * The landing point, slope start and final approach point are tied to the heading, distance and
 * radius Facts, and a change on either side reaches a _recalcFrom method through the signals
 * joined in _wireSignals. _ignoreRecalcSignals stops these methods from setting each other off,
 * and _landingCoordSet holds them back until a landing point exists. appendMissionItems writes the
 * pattern as a run of commands, scanForItems folds a matching run into one pattern, and
 * lastSequenceNumber has to agree with the number written.
 */
#include "LandingComplexItem.h"

#include "PatternCommands.h"
#include "CameraSection.h"
#include "GeoJsonHelper.h"
#include "JsonParsing.h"
#include "MOXAppMessage.h"
#include "MissionCommandTree.h"
#include "MissionCommandUIInfo.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

#include <cmath>

MOX_LOGGING_CATEGORY(LandingComplexItemLog, "Plan.LandingComplexItem")

namespace LandingComplexItemDetail {

// std::asin returns radians, while QGeoCoordinate takes and returns azimuths in degrees.
constexpr double radiansToDegrees = 57.29577951308232;

// A null result means that the run under test does not fit, which lets scanForItems pass offsets
// such as p - 3 without checking them first.
SimpleMissionItem *simpleAt(QmlObjectListModel *visualItems, int index)
{
    // Indices before the list are a failed test, not a read outside it.
    if ((index < 0) || (index >= visualItems->count())) {
        return nullptr;
    }
    return visualItems->value<SimpleMissionItem *>(index);
}

} // namespace LandingComplexItemDetail

using namespace LandingComplexItemDetail;
using namespace PatternCommands;

// Connects nothing yet: the Facts are reached through virtual accessors of the derived class,
// which cannot be used while the base part is being built. _wireSignals has to be called once the
// derived object has its Facts.
LandingComplexItem::LandingComplexItem(PlanMasterController *masterController, bool flyView)
    : ComplexMissionItem(masterController, flyView)
{
}

// The _recalcFrom connections keep the geometry in step, and the later ones pass changes on as
// dirty state, sequence numbers, altitudes and flight path segments. Slots of one signal run in
// the order they were connected, so the geometry is updated before the views of it are told.
void LandingComplexItem::_wireSignals()
{
    // These resets come before the connections below, so they cannot mark a new item dirty through
    // them.
    if (const Vehicle *vehicle = controllerVehicle(); vehicle && vehicle->apmFirmware()) {
        stopTakingVideo()->setRawValue(false);
        stopTakingPhotos()->setRawValue(false);
    }
    (void) connect(landingDistance(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromHeadingAndDistanceChange);
    (void) connect(landingHeading(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromHeadingAndDistanceChange);
    (void) connect(loiterRadius(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromRadiusChange);
    (void) connect(loiterClockwise(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromRadiusChange);
    (void) connect(useLoiterToAlt(), &Fact::rawValueChanged, this, &LandingComplexItem::_recalcFromApproachModeChange);
    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this, &LandingComplexItem::_recalcFromCoordinateChange);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this, &LandingComplexItem::_recalcFromCoordinateChange);
    (void) connect(finalApproachAltitude(), &Fact::rawValueChanged, this, [this]() {
        // The altitude lives both in the Fact and in the coordinate, and the Fact leads. Emitting
        // the coordinate signal also runs _recalcFromCoordinateChange, which brings the glide
        // slope up to date with the new height.
        _finalApproachCoordinate.setAltitude(finalApproachAltitude()->rawValue().toDouble());
        emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    });
    (void) connect(landingAltitude(), &Fact::rawValueChanged, this, [this]() {
        _landingCoordinate.setAltitude(landingAltitude()->rawValue().toDouble());
        emit landingCoordinateChanged(_landingCoordinate);
    });

    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this, &LandingComplexItem::entryCoordinateChanged);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this, &LandingComplexItem::exitCoordinateChanged);
    (void) connect(this, &LandingComplexItem::exitCoordinateChanged, this, &LandingComplexItem::coordinateChanged);

    // Filling a pattern from code sets off these connections as well, which is why scanForItems
    // clears the dirty flag when it has finished.
    for (Fact *fact : {finalApproachAltitude(), useDoChangeSpeed(), finalApproachSpeed(), loiterRadius(), loiterClockwise(), landingAltitude(),
                       landingDistance(), landingHeading(), useLoiterToAlt(), stopTakingPhotos(), stopTakingVideo()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &LandingComplexItem::_setDirty);
    }
    (void) connect(this, &LandingComplexItem::finalApproachCoordinateChanged, this, &LandingComplexItem::_setDirty);
    (void) connect(this, &LandingComplexItem::landingCoordinateChanged, this, &LandingComplexItem::_setDirty);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this, &LandingComplexItem::_setDirty);

    // These are the Facts that lastSequenceNumber counts with. useLoiterToAlt is left out because
    // it swaps one approach command for another and leaves the number of items as it was.
    for (Fact *fact : {useDoChangeSpeed(), stopTakingPhotos(), stopTakingVideo()}) {
        (void) connect(fact, &Fact::valueChanged, this, [this]() { emit lastSequenceNumberChanged(lastSequenceNumber()); });
    }
    (void) connect(finalApproachAltitude(), &Fact::valueChanged, this, &LandingComplexItem::_amslEntryAltChanged);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this, &LandingComplexItem::_amslEntryAltChanged);
    (void) connect(landingAltitude(), &Fact::valueChanged, this, &LandingComplexItem::_amslExitAltChanged);
    (void) connect(this, &LandingComplexItem::altitudesAreRelativeChanged, this, &LandingComplexItem::_amslExitAltChanged);
    (void) connect(this, &LandingComplexItem::amslEntryAltChanged, this, &LandingComplexItem::maxAMSLAltitudeChanged);
    (void) connect(this, &LandingComplexItem::amslExitAltChanged, this, &LandingComplexItem::minAMSLAltitudeChanged);
    (void) connect(this, &LandingComplexItem::landingCoordSetChanged, this, &LandingComplexItem::readyForSaveStateChanged);
    (void) connect(this, &LandingComplexItem::wizardModeChanged, this, &LandingComplexItem::readyForSaveStateChanged);
    // complexDistance and the drawn segments are computed from these three points, so a move of
    // one of them makes both out of date.
    for (auto signal : {&LandingComplexItem::finalApproachCoordinateChanged, &LandingComplexItem::slopeStartCoordinateChanged,
                        &LandingComplexItem::landingCoordinateChanged}) {
        (void) connect(this, signal, this, &LandingComplexItem::complexDistanceChanged);
        (void) connect(this, signal, this, &LandingComplexItem::_scheduleFlightPathSegmentsRebuild);
    }
    for (auto signal : {&LandingComplexItem::amslEntryAltChanged, &LandingComplexItem::amslExitAltChanged}) {
        (void) connect(this, signal, this, &LandingComplexItem::_scheduleFlightPathSegmentsRebuild);
    }
    (void) connect(this, &LandingComplexItem::landingCoordSetChanged, this, &LandingComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(loiterRadius(), &Fact::rawValueChanged, this, &LandingComplexItem::_scheduleFlightPathSegmentsRebuild);
    (void) connect(useLoiterToAlt(), &Fact::rawValueChanged, this, &LandingComplexItem::_scheduleFlightPathSegmentsRebuild);
    // Asks for the first build, since no signal has yet been emitted through the new connections.
    _scheduleFlightPathSegmentsRebuild();
}

// Draws the approach as a level circle, if the loiter is used, followed by one descending segment
// to the landing point. The altitudes are above mean sea level and can be NaN when they are
// relative and no home position is known.
void LandingComplexItem::_rebuildFlightPathSegments()
{
    // Clearing comes before the validity test, so a pattern that has lost a usable point shows no
    // segments instead of old ones.
    _clearFlightPathSegments();
    if (!_landingCoordSet || !_landingCoordinate.isValid() || !_finalApproachCoordinate.isValid()) {
        return;
    }
    const double approachAltitude = amslEntryAlt();
    const bool loiter = useLoiterToAlt()->rawValue().toBool();
    if (loiter) {
        // The circle flown down to the approach altitude, as chords at that altitude.
        const double radius = std::abs(loiterRadius()->rawValue().toDouble());
        if (radius > 0) {
            QGeoCoordinate previous = _finalApproachCoordinate.atDistanceAndAzimuth(radius, 0);
            for (int i = 1; i <= loiterCircleLegs; i++) {
                // The last leg ends at azimuth 360, the same direction as the start at 0, which
                // closes the circle. With 4 legs, for example, the ends would lie at 90, 180, 270
                // and 360 degrees.
                const QGeoCoordinate next = _finalApproachCoordinate.atDistanceAndAzimuth(radius, 360.0 * i / loiterCircleLegs);
                _appendFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, previous, approachAltitude, next, approachAltitude);
                previous = next;
            }
        }
    }
    // With a loiter the final approach coordinate is the centre of the circle, which is not on the
    // path flown. The descent then begins at the slope start, where the circle touches the landing
    // track.
    const QGeoCoordinate descentStart = (loiter && _slopeStartCoordinate.isValid()) ? _slopeStartCoordinate : _finalApproachCoordinate;
    _appendFlightPathSegment(FlightPathSegment::SegmentTypeLand, descentStart, approachAltitude, _landingCoordinate, amslExitAlt());
}

void LandingComplexItem::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

void LandingComplexItem::setSequenceNumber(int sequenceNumber)
{
    if (_sequenceNumber != sequenceNumber) {
        _sequenceNumber = sequenceNumber;
        emit sequenceNumberChanged(_sequenceNumber);
        // The last number is computed from the first, so it moves with it.
        emit lastSequenceNumberChanged(lastSequenceNumber());
    }
}

// The 2 covers the land start, approach and land items, which are there in every pattern, counted
// from the first number. Starting at 10 with speed change and stop photos gives 10 + 2 + 1 + 2 =
// 15: land start 10, speed 11, photos 12 and 13, approach 14, land 15. A command added to
// appendMissionItems has to be counted here too.
int LandingComplexItem::lastSequenceNumber() const
{
    // The Fact accessors are not const, so const methods have to cast to read them; nothing is
    // written through the pointer.
    auto *self = const_cast<LandingComplexItem *>(this);
    return _sequenceNumber + 2 + (self->useDoChangeSpeed()->rawValue().toBool() ? 1 : 0) + (self->stopTakingPhotos()->rawValue().toBool() ? 2 : 0)
           + (self->stopTakingVideo()->rawValue().toBool() ? 1 : 0);
}

// Once a landing point exists, moving it leaves the final approach point where it is, and the
// signal makes _recalcFromCoordinateChange work out a new heading and distance. setCoordinate is
// the way to move the pattern as a whole.
void LandingComplexItem::setLandingCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _landingCoordinate) {
        return;
    }
    _landingCoordinate = coordinate;
    // An altitude in the argument is dropped, because the landing altitude Fact decides the
    // height.
    _landingCoordinate.setAltitude(landingAltitude()->rawValue().toDouble());
    if (_landingCoordSet) {
        emit landingCoordinateChanged(_landingCoordinate);
        return;
    }
    // The first landing point has no approach point to go with it, so heading and distance cannot
    // be derived from the coordinates. The signal goes out with recalculation held back, and the
    // approach is then laid out from the current heading and distance. _landingCoordSet must be
    // true before that call, or it returns at once.
    _ignoreRecalcSignals = true;
    emit landingCoordinateChanged(_landingCoordinate);
    _landingCoordSet = true;
    _ignoreRecalcSignals = false;
    _recalcFromHeadingAndDistanceChange();
    emit landingCoordSetChanged(true);
}

void LandingComplexItem::setFinalApproachCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate == _finalApproachCoordinate) {
        return;
    }
    _finalApproachCoordinate = coordinate;
    _finalApproachCoordinate.setAltitude(finalApproachAltitude()->rawValue().toDouble());
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
}

void LandingComplexItem::setAltitudesAreRelative(bool altitudesAreRelative)
{
    if (_altitudesAreRelative != altitudesAreRelative) {
        _altitudesAreRelative = altitudesAreRelative;
        emit altitudesAreRelativeChanged(_altitudesAreRelative);
    }
}

// Moves the whole pattern and keeps its heading and landing distance, so the approach point
// travels with the landing point. An invalid coordinate is ignored.
void LandingComplexItem::setCoordinate(const QGeoCoordinate &coordinate)
{
    if (!coordinate.isValid()) {
        return;
    }
    // The first placement is left to setLandingCoordinate, which already lays out the approach and
    // handles the ignore flag itself.
    if (!_landingCoordSet) {
        setLandingCoordinate(coordinate);
        return;
    }
    // Without the flag, the landing signal would run _recalcFromCoordinateChange against the old
    // approach point and overwrite the heading and distance that are to be kept.
    _ignoreRecalcSignals = true;
    setLandingCoordinate(coordinate);
    _ignoreRecalcSignals = false;
    _recalcFromHeadingAndDistanceChange();
}

// Takes the direction from the launch point to the takeoff position, so a takeoff position due
// east of launch gives a heading of 90. The first takeoff item that specifies a coordinate
// decides; if one of its points is invalid, the heading stays unchanged. Setting the Fact lays out
// the approach again through its signal.
void LandingComplexItem::setLandingHeadingToTakeoffHeading()
{
    MissionController *mission = missionController();
    if (!mission) {
        return;
    }
    for (int i = 0; i < mission->visualItems()->count(); i++) {
        auto *takeoff = mission->visualItems()->value<TakeoffMissionItem *>(i);
        if (takeoff && takeoff->specifiesCoordinate()) {
            const QGeoCoordinate launch = takeoff->launchCoordinate();
            const QGeoCoordinate position = takeoff->coordinate();
            if (launch.isValid() && position.isValid()) {
                landingHeading()->setRawValue(launch.azimuthTo(position));
            }
            return;
        }
    }
}

// Without a loiter the final approach point is the slope start itself. With one it is the centre
// of the circle, one radius to the side of the track: to the right for clockwise, to the left
// otherwise. For heading 0 and clockwise the azimuth is 0 - 180 - 90 = -270, which is 90, due
// east.
QGeoCoordinate LandingComplexItem::_finalApproachFromSlopeStart() const
{
    auto *self = const_cast<LandingComplexItem *>(this);
    QGeoCoordinate approach = _slopeStartCoordinate;
    if (self->useLoiterToAlt()->rawValue().toBool()) {
        const double heading = self->landingHeading()->rawValue().toDouble();
        const double side = self->loiterClockwise()->rawValue().toBool() ? -90.0 : 90.0;
        approach = _slopeStartCoordinate.atDistanceAndAzimuth(self->loiterRadius()->rawValue().toDouble(), (heading - 180.0) + side);
    }
    approach.setAltitude(self->finalApproachAltitude()->rawValue().toDouble());
    return approach;
}

// Holds the landing point, heading and distance and derives the other two points. With heading 90
// and distance 300, the slope start lies 300 m from the landing point at azimuth 270, due west of
// it.
void LandingComplexItem::_recalcFromHeadingAndDistanceChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    const double heading = landingHeading()->rawValue().toDouble();
    _slopeStartCoordinate = _landingCoordinate.atDistanceAndAzimuth(landingDistance()->rawValue().toDouble(), heading + 180.0);
    _finalApproachCoordinate = _finalApproachFromSlopeStart();
    // Slots run inside the emit, so the flag has to be up before it. Otherwise
    // _recalcFromCoordinateChange would derive heading and distance from the new points and write
    // them back over the values just used.
    _ignoreRecalcSignals = true;
    emit slopeStartCoordinateChanged(_slopeStartCoordinate);
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _recalcGlideSlope();
    _ignoreRecalcSignals = false;
}

// Serves changes of radius and of turn direction by moving the circle centre, with the landing
// point, heading and distance held.
void LandingComplexItem::_recalcFromRadiusChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    const double radius = loiterRadius()->rawValue().toDouble();
    const double landingDist = landingDistance()->rawValue().toDouble();
    const double approachDistance = _landingCoordinate.distanceTo(_finalApproachCoordinate);
    // The landing point lies inside the circle, so no tangent to it exists. The slope start falls
    // back to the centre and the heading points from there to the landing point.
    if (radius > approachDistance) {
        _slopeStartCoordinate = _finalApproachCoordinate;
        _ignoreRecalcSignals = true;
        landingHeading()->setRawValue(_slopeStartCoordinate.azimuthTo(_landingCoordinate));
        emit slopeStartCoordinateChanged(_slopeStartCoordinate);
        _ignoreRecalcSignals = false;
        return;
    }
    // Landing point, slope start and circle centre form a right triangle with the right angle at
    // the slope start. Distance 400 and radius 300 give a length of 500 and an angle of about
    // 36.87 degrees. For heading 0 and clockwise the centre is at azimuth 180 - 36.87 = 143.13,
    // which is 400 m south and 300 m east of the landing point.
    const double length = std::sqrt((landingDist * landingDist) + (radius * radius));
    double angle = std::asin(radius / length) * radiansToDegrees;
    if (loiterClockwise()->rawValue().toBool()) {
        angle = -angle;
    }
    _finalApproachCoordinate = _landingCoordinate.atDistanceAndAzimuth(length, landingHeading()->rawValue().toDouble() + 180.0 + angle);
    _finalApproachCoordinate.setAltitude(finalApproachAltitude()->rawValue().toDouble());
    _ignoreRecalcSignals = true;
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _ignoreRecalcSignals = false;
}

// The slope start, heading and distance stay as they are, and only the final approach point moves.
// With a radius of 75, switching the loiter on shifts it 75 m to the side of the track, and
// switching it off brings it back to the slope start.
void LandingComplexItem::_recalcFromApproachModeChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    _finalApproachCoordinate = _finalApproachFromSlopeStart();
    _ignoreRecalcSignals = true;
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    _recalcGlideSlope();
    _ignoreRecalcSignals = false;
}

// The reverse of _recalcFromHeadingAndDistanceChange: the landing and final approach points are
// given, and the slope start, heading and distance follow from them.
void LandingComplexItem::_recalcFromCoordinateChange()
{
    if (_ignoreRecalcSignals || !_landingCoordSet) {
        return;
    }
    double slopeDistance = 0;
    if (useLoiterToAlt()->rawValue().toBool()) {
        const double radius = loiterRadius()->rawValue().toDouble();
        const double distance = _landingCoordinate.distanceTo(_finalApproachCoordinate);
        const double bearing = _landingCoordinate.azimuthTo(_finalApproachCoordinate);
        // Beyond this limit std::asin would get a value above 1 and return NaN, which would spread
        // into the slope start, heading and distance.
        if (radius > distance) {
            _slopeStartCoordinate = _finalApproachCoordinate;
            slopeDistance = _landingCoordinate.distanceTo(_slopeStartCoordinate);
        } else {
            // The tangent from the landing point to the circle gives the slope start. A centre 500
            // m away at bearing 143.13 with radius 300 gives an angle of 36.87 and a slope
            // distance of 400. Clockwise, the slope start is then at azimuth 180 and the heading
            // becomes 0.
            const double angle = std::asin(radius / distance) * radiansToDegrees;
            slopeDistance = std::sqrt((distance * distance) - (radius * radius));
            _slopeStartCoordinate =
                _landingCoordinate.atDistanceAndAzimuth(slopeDistance, loiterClockwise()->rawValue().toBool() ? bearing + angle : bearing - angle);
        }
    } else {
        _slopeStartCoordinate = _finalApproachCoordinate;
        slopeDistance = _landingCoordinate.distanceTo(_slopeStartCoordinate);
    }
    // Two Facts are written one after the other. Without the flag, the heading change would lay
    // out the approach with the old distance before the new one is stored.
    _ignoreRecalcSignals = true;
    landingHeading()->setRawValue(_slopeStartCoordinate.azimuthTo(_landingCoordinate));
    landingDistance()->setRawValue(slopeDistance);
    emit slopeStartCoordinateChanged(_slopeStartCoordinate);
    _recalcGlideSlope();
    _ignoreRecalcSignals = false;
}

double LandingComplexItem::editableAltitude() const
{
    return const_cast<LandingComplexItem *>(this)->finalApproachAltitude()->rawValue().toDouble();
}

// A relative altitude is added to the height of the planned home: 40 over a home at 500 gives 540.
// With no valid home the result is NaN rather than a plausible but wrong height, so callers have
// to expect it.
double LandingComplexItem::amslEntryAlt() const
{
    const double altitude = const_cast<LandingComplexItem *>(this)->finalApproachAltitude()->rawValue().toDouble();
    if (!_altitudesAreRelative) {
        return altitude;
    }
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    return altitude + (home.isValid() ? home.altitude() : qQNaN());
}

double LandingComplexItem::amslExitAlt() const
{
    const double altitude = const_cast<LandingComplexItem *>(this)->landingAltitude()->rawValue().toDouble();
    if (!_altitudesAreRelative) {
        return altitude;
    }
    const QGeoCoordinate home = missionController() ? missionController()->plannedHomePosition() : QGeoCoordinate();
    return altitude + (home.isValid() ? home.altitude() : qQNaN());
}

// An item still in wizard mode counts as incomplete even when its landing point is set.
VisualMissionItem::ReadyForSaveState LandingComplexItem::readyForSaveState() const
{
    return (_landingCoordSet && !wizardMode()) ? ReadyForSave : NotReadyForSaveData;
}

// Sets the approach altitude and leaves the landing altitude alone. The Fact's signal carries the
// change on to the coordinate and the glide slope.
void LandingComplexItem::applyNewAltitude(double newAltitude)
{
    finalApproachAltitude()->setRawValue(newAltitude);
}

// One flag covers both altitudes of the pattern, so exactly one of these two frames matches, and a
// frame of another kind gives false.
bool LandingComplexItem::hasAltitudeFrame(int altitudeFrame) const
{
    return ((altitudeFrame == MOXAltitudeFrame::AltitudeFrameRelative) && _altitudesAreRelative)
           || ((altitudeFrame == MOXAltitudeFrame::AltitudeFrameAbsolute) && !_altitudesAreRelative);
}

// Adds two straight legs. With a loiter the first is the radius from the centre to the slope
// start, so radius 300 and landing distance 400 give 700; turns flown on the circle are not
// counted. Without a loiter the first leg has no length.
double LandingComplexItem::complexDistance() const
{
    if (!_landingCoordSet) {
        return 0;
    }
    return _finalApproachCoordinate.distanceTo(_slopeStartCoordinate) + _slopeStartCoordinate.distanceTo(_landingCoordinate);
}

double LandingComplexItem::greatestDistanceTo(const QGeoCoordinate &other) const
{
    return std::max(_landingCoordinate.distanceTo(other), _finalApproachCoordinate.distanceTo(other));
}

// Writes land start, speed change, stop photos, stop video, approach and land in this order,
// leaving out those that are switched off. scanForItems finds the items by their distance from the
// land item, so a change of order here has to be made there as well. The new items get
// missionItemParent as their parent.
void LandingComplexItem::appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent)
{
    int seq = _sequenceNumber;
    const int frame = _altitudesAreRelative ? frameRelative : frameGlobal;
    // Passing through float rounds the altitude to single precision, so 50.1 is written as about
    // 50.0999985.
    const double approachAltitude = double(float(finalApproachAltitude()->rawValue().toDouble()));

    bool landStartWithPosition = false;
    const MissionCommandUIInfo *info = MissionCommandTree::instance()->getUIInfo(controllerVehicle(), previousVTOLMode(), cmdDoLandStart);
    if (info && info->specifiesCoordinate()) {
        const Vehicle *manager = masterController() ? masterController()->managerVehicle() : nullptr;
        const bool arduPilot = manager && manager->apmFirmware();
        const bool exactly420 = manager && (manager->firmwareMajorVersion() == 4) && (manager->firmwareMinorVersion() == 2)
                                && (manager->firmwarePatchVersion() == 0);
        // The land start carries the approach position if the command info allows a coordinate and
        // the firmware is either not ArduPilot or is at exactly 4.2.0. With no manager vehicle it
        // counts as not ArduPilot; with no command info the position is left out.
        landStartWithPosition = !arduPilot || exactly420;
    }
    if (landStartWithPosition) {
        items.append(new MissionItem(seq++, cmdDoLandStart, frame, 0, 0, 0, 0, _finalApproachCoordinate.latitude(),
                                     _finalApproachCoordinate.longitude(), approachAltitude, true, false, missionItemParent));
    } else {
        items.append(new MissionItem(seq++, cmdDoLandStart, frameMission, 0, 0, 0, 0, 0, 0, 0, true, false, missionItemParent));
    }
    if (useDoChangeSpeed()->rawValue().toBool()) {
        items.append(new MissionItem(seq++, cmdDoChangeSpeed, frameMission, 0, finalApproachSpeed()->rawValue().toDouble(), -1, 0, 0, 0, 0, true,
                                     false, missionItemParent));
    }
    if (stopTakingPhotos()->rawValue().toBool()) {
        CameraSection::appendStopTakingPhotos(items, seq, missionItemParent);
    }
    if (stopTakingVideo()->rawValue().toBool()) {
        CameraSection::appendStopTakingVideo(items, seq, missionItemParent);
    }
    if (useLoiterToAlt()->rawValue().toBool()) {
        // The sign of the radius carries the turn direction: 80 flown counterclockwise is written
        // as -80. scanForItems undoes this by taking the absolute value as radius and a value
        // above zero as clockwise.
        const double radius = loiterRadius()->rawValue().toDouble() * (loiterClockwise()->rawValue().toBool() ? 1.0 : -1.0);
        items.append(new MissionItem(seq++, cmdLoiterToAlt, frame, 1, radius, 0, 1, _finalApproachCoordinate.latitude(),
                                     _finalApproachCoordinate.longitude(), approachAltitude, true, false, missionItemParent));
    } else {
        // The NaN in the fourth parameter matters to scanForItems, which requires it of a waypoint
        // approach unless the vehicle runs ArduPilot.
        items.append(new MissionItem(seq++, cmdWaypoint, frame, 0, 0, 0, qQNaN(), _finalApproachCoordinate.latitude(),
                                     _finalApproachCoordinate.longitude(), approachAltitude, true, false, missionItemParent));
    }
    // The land command is left to the derived class, just as scanForItems leaves its recognition
    // to a callback. Its number has to come out equal to lastSequenceNumber.
    items.append(_makeLandItem(seq++, _altitudesAreRelative, _landingCoordinate.latitude(), _landingCoordinate.longitude(),
                               landingAltitude()->rawValue().toDouble(), missionItemParent));
}

// Heading and landing distance are not written here, because _applyLoaded derives them again from
// the two saved coordinates.
QJsonObject LandingComplexItem::_saveCommon() const
{
    auto *self = const_cast<LandingComplexItem *>(this);
    QJsonObject object;
    QGeoCoordinate approach = _finalApproachCoordinate;
    // The altitudes are taken from the Facts, so the saved heights are those the operator set even
    // if a stored coordinate has none.
    approach.setAltitude(self->finalApproachAltitude()->rawValue().toDouble());
    QGeoCoordinate landing = _landingCoordinate;
    landing.setAltitude(self->landingAltitude()->rawValue().toDouble());
    QJsonValue approachValue;
    QJsonValue landingValue;
    GeoJsonHelper::saveGeoJsonCoordinate(approach, true, approachValue);
    GeoJsonHelper::saveGeoJsonCoordinate(landing, true, landingValue);
    object[QStringLiteral("landingApproachCoordinate")] = approachValue;
    object[QStringLiteral("useDoChangeSpeed")] = self->useDoChangeSpeed()->rawValue().toBool();
    object[QStringLiteral("finalApproachSpeed")] = self->finalApproachSpeed()->rawValue().toDouble();
    object[QStringLiteral("landCoordinate")] = landingValue;
    object[QStringLiteral("loiterRadius")] = self->loiterRadius()->rawValue().toDouble();
    object[QStringLiteral("stopTakingPhotos")] = self->stopTakingPhotos()->rawValue().toBool();
    // This key holds the stop video flag, although its name reads differently from the Fact;
    // renaming it would change the file format.
    object[QStringLiteral("stopVideoPhotos")] = self->stopTakingVideo()->rawValue().toBool();
    object[QStringLiteral("loiterClockwise")] = self->loiterClockwise()->rawValue().toBool();
    object[QStringLiteral("useLoiterToAlt")] = self->useLoiterToAlt()->rawValue().toBool();
    object[QStringLiteral("altitudesAreRelative")] = _altitudesAreRelative;
    return object;
}

// Copies the file data in with recalculation held back, then derives the slope start, heading and
// distance in one step. Recalculating earlier would mix loaded values with those the item had
// before.
void LandingComplexItem::_applyLoaded(const PatternFileReader::LandingData &data, int sequenceNumber)
{
    if (data.mixedRelativeKeys) {
        MOX::showAppMessage(tr("Fixed Wing Landing Pattern: Setting the loiter and landing altitudes with different settings for altitude relative is "
                               "no longer supported. Both have been set to relative altitude. Be sure to adjust/check your plan prior to flight."));
    }
    setSequenceNumber(sequenceNumber);
    _ignoreRecalcSignals = true;
    setAltitudesAreRelative(data.altitudesAreRelative);
    _finalApproachCoordinate = data.approach;
    finalApproachAltitude()->setRawValue(data.approach.altitude());
    useDoChangeSpeed()->setRawValue(data.useDoChangeSpeed);
    // A file without an approach speed gets the Fact's default, not whatever value the item held
    // before.
    finalApproachSpeed()->setRawValue(data.hasFinalApproachSpeed ? data.finalApproachSpeed : finalApproachSpeed()->rawDefaultValue().toDouble());
    _landingCoordinate = data.landing;
    landingAltitude()->setRawValue(data.landing.altitude());
    loiterRadius()->setRawValue(data.loiterRadius);
    loiterClockwise()->setRawValue(data.loiterClockwise);
    useLoiterToAlt()->setRawValue(data.useLoiterToAlt);
    stopTakingPhotos()->setRawValue(data.stopTakingPhotos);
    stopTakingVideo()->setRawValue(data.stopTakingVideo);
    _recalcGlideSlope();
    // Both flags have to be switched before the call below, since either one would make it return
    // without doing anything.
    _landingCoordSet = true;
    _ignoreRecalcSignals = false;
    _recalcFromCoordinateChange();
    // The points were assigned directly, so listeners are told here, once everything agrees. The
    // two coordinate signals run the recalculation again on the same points.
    emit finalApproachCoordinateChanged(_finalApproachCoordinate);
    emit landingCoordinateChanged(_landingCoordinate);
    emit landingCoordSetChanged(true);
}

// Searches the list from the end for a run that closes with a land item and replaces each one
// found with a single pattern built by createItem. Returns true if at least one was replaced.
bool LandingComplexItem::scanForItems(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController,
                                      IsValidLandItem isValidLandItem, CreateItem createItem)
{
    qCDebug(LandingComplexItemLog) << "VTOLLandingComplexItem::scanForItem count" << visualItems->count();
    // Land start, approach and land are the least a pattern needs, so fewer than three items
    // cannot hold one.
    if (visualItems->count() <= 2) {
        return false;
    }
    const Vehicle *manager = masterController ? masterController->managerVehicle() : nullptr;
    const bool arduPilot = manager && manager->apmFirmware();

    // One attempt: the land item at p - 1; the index of the new pattern, or -1.
    const auto tryAt = [&](int p) -> int {
        // The position p is one past the land item, and the run is read backwards from there. With
        // every option present and p at 8, land is at 7, approach 6, stop video 5, stop photos 3
        // and 4, speed change 2 and land start 1.
        SimpleMissionItem *land = simpleAt(visualItems, p - 1);
        if (!land || !isValidLandItem(*land->missionItem())) {
            return -1;
        }
        const MissionItem &landItem = *land->missionItem();
        const int frame = landItem.frame();
        SimpleMissionItem *approachSimple = simpleAt(visualItems, p - 2);
        if (!approachSimple) {
            return -1;
        }
        const MissionItem &approach = *approachSimple->missionItem();
        bool loiterApproach = false;
        // The approach has to share the land item's frame, because the pattern has one relative
        // setting for both altitudes. ArduPilot vehicles may also have 0 in the first parameter.
        if ((approach.command() == cmdLoiterToAlt) && (approach.frame() == frame)
            && ((approach.param1() == 1) || (arduPilot && (approach.param1() == 0))) && (approach.param3() == 0) && (approach.param4() == 1)) {
            loiterApproach = true;
        } else if ((approach.command() == cmdWaypoint) && (approach.frame() == frame) && (approach.param1() == 0) && (approach.param2() == 0)
                   && (approach.param3() == 0) && !std::isnan(approach.param5()) && !std::isnan(approach.param6())
                   && (arduPilot || std::isnan(approach.param4()))) {
            loiterApproach = false;
        } else {
            return -1;
        }

        // The scanned camera items have to stay in the list for now, as the offsets below and the
        // removal at the end count on them.
        const bool stopVideo = (p - 3 >= 0) && CameraSection::scanStopTakingVideo(visualItems, p - 3, false);
        // Stop photos takes two items and ends just before the stop video item, or before the
        // approach if there is none, so its first index is p - 5 or p - 4.
        const int photoIndex = stopVideo ? (p - 5) : (p - 4);
        const bool stopPhotos = (photoIndex >= 0) && CameraSection::scanStopTakingPhotos(visualItems, photoIndex, false);
        const int cameraItems = (stopVideo ? 1 : 0) + (stopPhotos ? 2 : 0);

        SimpleMissionItem *speedSimple = simpleAt(visualItems, p - 3 - cameraItems);
        bool speedFound = false;
        double speed = 0;
        if (speedSimple) {
            const MissionItem &item = *speedSimple->missionItem();
            if ((item.command() == cmdDoChangeSpeed) && (item.param1() == 0) && (item.param2() >= -2) && (item.param3() == -1)
                && (item.param4() == 0)) {
                speedFound = true;
                speed = item.param2();
            }
        }
        // Each optional item found moves the expected land start one place further back; a missing
        // speed change adds nothing.
        const int landStartIndex = p - 3 - cameraItems - (speedFound ? 1 : 0);
        SimpleMissionItem *landStart = simpleAt(visualItems, landStartIndex);
        if (!landStart) {
            return -1;
        }
        const MissionItem &start = *landStart->missionItem();
        if ((start.command() != cmdDoLandStart) || (start.param1() != 0) || (start.param2() != 0) || (start.param3() != 0)
            || (start.param4() != 0) || (start.param5() != 0) || (start.param6() != 0) || (start.param7() != 0)) {
            return -1;
        }

        // Nothing is created or removed until all tests have passed, so a failed attempt leaves
        // the list as it was.
        LandingComplexItem *pattern = createItem(masterController, flyView);
        pattern->_ignoreRecalcSignals = true;
        pattern->setAltitudesAreRelative(frame == frameRelative);
        pattern->_finalApproachCoordinate = QGeoCoordinate(approach.param5(), approach.param6(), approach.param7());
        pattern->finalApproachAltitude()->setRawValue(approach.param7());
        pattern->useDoChangeSpeed()->setRawValue(speedFound);
        pattern->useLoiterToAlt()->setRawValue(loiterApproach);
        if (speedFound) {
            pattern->finalApproachSpeed()->setRawValue(speed);
        }
        // For a waypoint approach the radius and direction keep the values the new pattern started
        // with, as the items hold none.
        if (loiterApproach) {
            pattern->loiterRadius()->setRawValue(std::fabs(approach.param2()));
            pattern->loiterClockwise()->setRawValue(approach.param2() > 0);
        }
        pattern->_landingCoordinate = QGeoCoordinate(landItem.param5(), landItem.param6(), landItem.param7());
        pattern->landingAltitude()->setRawValue(landItem.param7());
        pattern->stopTakingPhotos()->setRawValue(stopPhotos);
        pattern->stopTakingVideo()->setRawValue(stopVideo);
        // The run stores only positions, so heading, distance and slope start are computed now,
        // which needs the landing flag set and the ignore flag cleared.
        pattern->_landingCoordSet = true;
        pattern->_ignoreRecalcSignals = false;
        pattern->_recalcFromCoordinateChange();
        // Setting the Facts above has marked the pattern dirty, though it only restates what the
        // list already held.
        pattern->setDirty(false);

        const int count = p - landStartIndex;
        for (int i = 0; i < count; i++) {
            // The index stays the same because later items move down after each removal.
            // deleteLater puts off the deletion until control is back in the event loop, so a
            // removed item is not destroyed in the middle of this call.
            if (QObject *removed = visualItems->removeAt(landStartIndex)) {
                removed->deleteLater();
            }
        }
        visualItems->insert(landStartIndex, pattern);
        return landStartIndex;
    };

    bool found = false;
    int p = visualItems->count();
    while (p >= 0) {
        const int inserted = tryAt(p);
        if (inserted >= 0) {
            found = true;
            // The search goes on just before the new pattern. That index is at least three below
            // the old p, so the loop always moves towards the start, and several patterns in one
            // list can be found.
            p = inserted;
        } else {
            p--;
        }
    }
    return found;
}
