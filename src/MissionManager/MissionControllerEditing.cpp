// The plan view's edits of the mission: insertions, removal and reordering, the planned home,
// and the current item with what may be inserted after it.

#include "MissionController.h"

#include "AppSettings.h"
#include "ComplexMissionItem.h"
#include "FlightPathSegment.h"
#include "MOXMAVLink.h"
#include "MissionCommandIds.h"
#include "MissionCommandTree.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"
#include "FirmwarePlugin.h"
#include "Vehicle.h"
#include "VehicleSupports.h"

#include <cmath>

using namespace MissionCommandIds;

// Decides whether the region-of-interest insertions keep their newer commands or fall back to
// doSetRoi. With no vehicle or no firmware plugin there is nothing to ask, so the command counts
// as supported. The list is requested for the generic vehicle class, whatever class the vehicle
// has.
bool MissionController::_firmwareSupportsCommand(int command) const
{
    // A firmware that lists no commands offers them all.
    const Vehicle *vehicle = _masterController->controllerVehicle();
    if (!vehicle || !vehicle->firmwarePlugin()) {
        return true;
    }
    const QList<int> commands = vehicle->firmwarePlugin()->availableMissionCommands(MOXMAVLink::VehicleClassGeneric);
    return commands.isEmpty() || commands.contains(command);
}

// Looks backwards from the insertion point for the altitude a new item should take over. With
// visualItemIndex 3 it tries items 2 and 1 and stops before 0, the settings item. An index equal
// to the count is valid and means appending. On false both output arguments are left as the caller
// set them.
bool MissionController::_previousAltitude(int visualItemIndex, double &altitude, int &altitudeFrame) const
{
    if ((visualItemIndex < 0) || (visualItemIndex > _visualItems->count())) {
        return false;
    }
    for (int i = visualItemIndex - 1; i > 0; i--) {
        const auto *item = _visualItems->value<VisualMissionItem *>(i);
        // Complex items and points off the flown path are passed over rather than ending the
        // search, so a waypoint before a survey can still supply the altitude.
        if (!item->specifiesCoordinate() || item->isStandaloneCoordinate() || !item->isSimpleItem()) {
            continue;
        }
        auto *simple = qobject_cast<SimpleMissionItem *>(const_cast<VisualMissionItem *>(item));
        if (simple && simple->specifiesAltitude()) {
            altitude = simple->altitudeValue();
            altitudeFrame = simple->altitudeFrame();
            return true;
        }
    }
    return false;
}

// Common tail of the insertions here; callers set the item up first. The order matters: a list
// still being taken in is completed before its count is read, and the item's sequence number is
// read after the recalculation that follows the insert.
void MissionController::_finishInsertion(VisualMissionItem *item, int visualItemIndex, bool makeCurrentItem, const QGeoCoordinate &clickCoordinate)
{
    finishTakingIn();
    // Out-of-range indexes append: with 4 items, -1 and 9 both become 4.
    const int index = ((visualItemIndex < 0) || (visualItemIndex > _visualItems->count())) ? _visualItems->count() : visualItemIndex;
    _initVisualItem(item);
    _visualItems->insert(index, item);
    _recalcAll(clickCoordinate);
    if (makeCurrentItem) {
        // Forced because the new item can carry the number that was current until now, as when it
        // is inserted at the current item's place. Without force the call would return early and
        // leave the state describing the old item.
        setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
    } else {
        _recalcPlanViewState();
    }
    // Once the plan holds an item it no longer follows changes of firmware and vehicle type.
    // removeVisualItem and removeAll turn the tracking on again when just the settings item is
    // left.
    if (Vehicle *vehicle = _masterController->controllerVehicle()) {
        vehicle->stopTrackingFirmwareVehicleTypeChanges();
    }
}

// Builds a simple item for a map click and passes it to _finishInsertion. The altitude is settled
// before the item joins the list, so the recalculation there already sees the final value.
VisualMissionItem *MissionController::_insertSimpleCommand(const QGeoCoordinate &coordinate, int command, int visualItemIndex, bool makeCurrentItem)
{
    auto *item = new SimpleMissionItem(_masterController, _masterController->flyView(), false /* forLoad */);
    item->setCoordinate(coordinate);
    if (item->command() != command) {
        item->setCommand(command);
    }
    double altitude = 0;
    int altitudeFrame = 0;
    // A land command keeps its own altitude: placed after a waypoint at 50, it must not take over
    // 50.
    if (item->specifiesAltitude() && !MissionCommandTree::instance()->isLandCommand(command)
        && _previousAltitude(visualItemIndex, altitude, altitudeFrame)) {
        item->setAltitudeValue(altitude);
        // The previous item's frame is copied just when the plan mixes frames; under a single
        // plan-wide frame the new item keeps the one it was created with.
        if (_globalAltitudeFrame == MOXAltitudeFrame::AltitudeFrameMixed) {
            item->setAltitudeFrame(altitudeFrame);
        }
    }
    _finishInsertion(item, visualItemIndex, makeCurrentItem, coordinate);
    return item;
}

VisualMissionItem *MissionController::insertSimpleMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    return _insertSimpleCommand(coordinate, navWaypoint, visualItemIndex, makeCurrentItem);
}

// Shared by both kinds of takeoff. The item is built on the settings item, and the controller's
// takeoff pointer is set before _finishInsertion, so the recalculation already finds it. Unlike
// _insertSimpleCommand, this copies the previous item's frame together with its altitude whatever
// the plan-wide frame is.
VisualMissionItem *MissionController::_insertTakeoffCommand(int command, int visualItemIndex, bool makeCurrentItem)
{
    auto *item = new TakeoffMissionItem(command, _masterController, _masterController->flyView(), addMissionSettingsItem());
    double altitude = 0;
    int altitudeFrame = 0;
    if (item->specifiesAltitude() && _previousAltitude(visualItemIndex, altitude, altitudeFrame)) {
        item->setAltitudeValue(altitude);
        item->setAltitudeFrame(altitudeFrame);
    }
    _setTakeoffMissionItem(item);
    _finishInsertion(item, visualItemIndex, makeCurrentItem, QGeoCoordinate());
    return item;
}

// The clicked coordinate is ignored, and no click position reaches the recalculation either. Only
// the vehicle class picks the command.
VisualMissionItem *MissionController::insertTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    Q_UNUSED(coordinate);
    const bool vtol = _controllerVehicleClass() == MOXMAVLink::VehicleClassVTOL;
    return _insertTakeoffCommand(vtol ? navVtolTakeoff : navTakeoff, visualItemIndex, makeCurrentItem);
}

// Inserts the plain takeoff command where insertTakeoffItem would choose the VTOL one. Returns
// nullptr, with the list unchanged, if there is no vehicle or it does not report support for this,
// so callers must check the result.
VisualMissionItem *MissionController::insertVTOLMulticopterTakeoffItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    Q_UNUSED(coordinate);
    const Vehicle *vehicle = _masterController->controllerVehicle();
    if (!vehicle || !vehicle->supports() || !vehicle->supports()->vtolMulticopterTakeoff()) {
        qCWarning(MissionControllerLog) << "Multicopter takeoff requested for an unsupported vehicle";
        return nullptr;
    }
    return _insertTakeoffCommand(navTakeoff, visualItemIndex, makeCurrentItem);
}

// Fixed-wing and VTOL vehicles get a complex landing pattern, looked up by name in
// insertComplexMissionItem, so these strings have to match the names known there. Every other
// class gets a return-to-launch command.
VisualMissionItem *MissionController::insertLandItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    const int vehicleClass = _controllerVehicleClass();
    if (vehicleClass == MOXMAVLink::VehicleClassFixedWing) {
        return insertComplexMissionItem(QStringLiteral("Fixed Wing Landing"), coordinate, visualItemIndex, makeCurrentItem);
    }
    if (vehicleClass == MOXMAVLink::VehicleClassVTOL) {
        return insertComplexMissionItem(QStringLiteral("VTOL Landing"), coordinate, visualItemIndex, makeCurrentItem);
    }
    return _insertSimpleCommand(coordinate, navReturnToLaunch, visualItemIndex, makeCurrentItem);
}

// Inserts the location command first and converts the item afterwards if the firmware does not
// list it. The fallback doSetRoi serves both for setting and for cancelling a region, so param1
// has to say which is meant.
VisualMissionItem *MissionController::insertROIMissionItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    auto *item = qobject_cast<SimpleMissionItem *>(_insertSimpleCommand(coordinate, doSetRoiLocation, visualItemIndex, makeCurrentItem));
    if (item && !_firmwareSupportsCommand(doSetRoiLocation)) {
        item->setCommand(doSetRoi);
        item->missionItem()->setParam1(roiModeLocation);
    }
    return item;
}

// Counterpart of insertROIMissionItem with the same fallback, but param1 then carries the "none"
// mode. An invalid coordinate is passed because cancelling refers to no place.
VisualMissionItem *MissionController::insertCancelROIMissionItem(int visualItemIndex, bool makeCurrentItem)
{
    auto *item = qobject_cast<SimpleMissionItem *>(_insertSimpleCommand(QGeoCoordinate(), doSetRoiNone, visualItemIndex, makeCurrentItem));
    if (item && !_firmwareSupportsCommand(doSetRoiNone)) {
        item->setCommand(doSetRoi);
        item->missionItem()->setParam1(roiModeNone);
    }
    return item;
}

// Takes in an item built elsewhere and makes this controller its parent, and so its owner. A null
// item or one already in the list is ignored; inserting the same pointer twice would list one
// object at two indexes.
void MissionController::insertVisualItem(VisualMissionItem *item, int visualItemIndex, bool makeCurrentItem)
{
    if (!item || _visualItems->contains(item)) {
        return;
    }
    item->setParent(this);
    _finishInsertion(item, visualItemIndex, makeCurrentItem, item->coordinate());
}

// Removes one item, but not the settings item at index 0. All references the controller holds,
// meaning the connections, the takeoff pointer and the flight path segments, are dropped before
// the deletion is scheduled, so the recalculation works on a list and segments that no longer
// mention the item.
void MissionController::removeVisualItem(int visualItemIndex)
{
    finishTakingIn();
    if ((visualItemIndex <= 0) || (visualItemIndex >= _visualItems->count())) {
        qCWarning(MissionControllerLog) << "MissionController::removeVisualItem called with bad index - count:index" << _visualItems->count()
                                        << visualItemIndex;
        return;
    }
    auto *item = qobject_cast<VisualMissionItem *>(_visualItems->removeAt(visualItemIndex));
    _deinitVisualItem(item);
    if (item == _takeoffMissionItem) {
        _setTakeoffMissionItem(nullptr);
    }
    // Segments that join the removed item go with it; the others stay for the recalculation.
    _dropFlightPathSegmentsOf(item);
    // Deletion waits for the event loop, so code further up the call stack that still uses the
    // item does not hit a destroyed object.
    item->deleteLater();
    _recalcAll();
    const int count = _visualItems->count();
    // The item that moved up into the gap becomes current, or the new last one if the end was
    // removed. With 5 items, removing index 2 selects index 2; removing index 4 leaves 4 items and
    // selects index 3.
    const int newCurrent = (visualItemIndex < count) ? visualItemIndex : count - 1;
    if (!_masterController->flyView()) {
        // Forced because the successor can have inherited the removed item's number, which would
        // look like no change.
        setCurrentPlanViewSeqNum(_visualItems->value<VisualMissionItem *>(newCurrent)->sequenceNumber(), true);
    }
    _visualItems->setDirty(true);
    // A count of 1 means that just the settings item remains, so the plan is empty.
    if (count == 1) {
        _setApplyDefaultMissionAltitudeAvailable(false);
        if (_masterController->controllerVehicle()) {
            _masterController->controllerVehicle()->trackFirmwareVehicleTypeChanges();
        }
    }
}

// Moves an item without disconnecting or recreating it. toIndex is the final position, counted
// after the removal: in [home, A, B, C], moving 1 to 3 first gives [home, B, C] and then [home, B,
// C, A]. Neither index may be 0, which keeps the settings item in front.
bool MissionController::moveVisualItem(int fromIndex, int toIndex)
{
    finishTakingIn();
    const int count = _visualItems->count();
    if ((fromIndex <= 0) || (toIndex <= 0) || (fromIndex >= count) || (toIndex >= count)) {
        qCWarning(MissionControllerLog) << "moveVisualItem: bad index - count:from:to" << count << fromIndex << toIndex;
        return false;
    }
    // A move onto itself succeeds without a recalculation and without marking the plan dirty.
    if (fromIndex == toIndex) {
        return true;
    }
    QObject *item = _visualItems->removeAt(fromIndex);
    _visualItems->insert(toIndex, item);
    _recalcAll();
    _visualItems->setDirty(true);
    if (!_masterController->flyView()) {
        setCurrentPlanViewSeqNum(qobject_cast<VisualMissionItem *>(item)->sequenceNumber(), true);
    }
    return true;
}

// Compares by identity in a linear search; null and objects outside the list give -1.
int MissionController::visualItemIndexForObject(QObject *object) const
{
    if (!object) {
        return -1;
    }
    for (int i = 0; i < _visualItems->count(); i++) {
        if (_visualItems->get(i) == object) {
            return i;
        }
    }
    return -1;
}

// Collects the coordinates in list order, including those of standalone points that the vehicle
// does not fly through. Items whose coordinate is not valid yet are left out.
QGeoPath MissionController::itemCoordinatePath() const
{
    QList<QGeoCoordinate> coordinates;
    coordinates.reserve(_visualItems->count());
    for (int i = 0; i < _visualItems->count(); i++) {
        const auto *item = _visualItems->value<VisualMissionItem *>(i);
        if (item->specifiesCoordinate() && item->coordinate().isValid()) {
            coordinates.append(item->coordinate());
        }
    }
    return QGeoPath(coordinates);
}

// The home lives in the settings item, so a list still being taken in is completed first;
// otherwise the coordinate could go to a list about to change. Without a settings item the call
// does nothing.
void MissionController::setHomePosition(const QGeoCoordinate &coordinate)
{
    finishTakingIn();
    if (MissionSettingsItem *settings = settingsItem()) {
        settings->setCoordinate(coordinate);
    }
}

// Selects an item and derives in one pass over the list what may be inserted after it. Everything
// is reset first, so if no item carries the number, the current item stays null and the number -1.
// Pass force when the list changed but the number did not; otherwise the equal number returns
// early with stale flags.
void MissionController::setCurrentPlanViewSeqNum(int sequenceNumber, bool force)
{
    if (!force && (sequenceNumber == _currentPlanViewSeqNum)) {
        return;
    }
    qCDebug(MissionControllerLog) << "setCurrentPlanViewSeqNum" << sequenceNumber;

    bool foundLand = false;
    int takeoffSeqNum = -1;
    int landSeqNum = -1;
    int lastFlyThroughSeqNum = -1;
    // Kept just to compare pointers at the end. The old segment may already have been dropped, so
    // it must not be dereferenced.
    FlightPathSegment *const oldSplitSegment = _splitSegment;
    _splitSegment = nullptr;
    _currentPlanViewItem = nullptr;
    _currentPlanViewSeqNum = -1;
    _currentPlanViewVIIndex = -1;
    _isInsertTakeoffValid = true;
    _isInsertLandValid = true;
    _isInsertROIValid = false;
    _isROIActive = false;
    _flyThroughCommandsAllowed = true;
    _isROIBeginCurrentItem = false;
    _previousCoordinate = QGeoCoordinate();

    const Vehicle *vehicle = _masterController->controllerVehicle();
    const PlanViewSettings *planViewSettings = SettingsManager::instance()->planViewSettings();
    const bool takeoffNotRequired = planViewSettings && const_cast<PlanViewSettings *>(planViewSettings)->takeoffItemNotRequired()->rawValue().toBool();
    // True while the list holds nothing but the settings item, the vehicle has a takeoff command
    // and the settings do not waive the takeoff.
    const bool onlyInsertTakeoffValid = vehicle && vehicle->supports() && vehicle->supports()->takeoffMissionCommand() && !takeoffNotRequired
                                        && (_visualItems->count() == 1);
    // S is the selected sequence number, N the number of the item in hand and V its list index. N
    // and V drift apart because a complex item can span several numbers: if the item at index 1
    // covers 1 to 8, the item at index 2 has number 9.
    const int S = sequenceNumber;

    for (int V = 0; V < _visualItems->count(); V++) {
        auto *item = _visualItems->value<VisualMissionItem *>(V);
        auto *simple = qobject_cast<SimpleMissionItem *>(item);
        const int N = item->sequenceNumber();
        const bool flyThroughCoordinate = item->specifiesCoordinate() && !item->isStandaloneCoordinate();

        // A takeoff cannot follow a point that is already flown through. With S at 0 the insertion
        // comes right after the settings item, so later points do not matter.
        if ((S != 0) && (N <= S) && flyThroughCoordinate) {
            _isInsertTakeoffValid = false;
        }
        if (qobject_cast<TakeoffMissionItem *>(item)) {
            takeoffSeqNum = N;
            _isInsertTakeoffValid = false;
        }
        // Only the first landing is recorded, since landSeqNum marks where the flown part ends.
        // Simple items are judged by their command, others by their own answer.
        if (!foundLand && ((simple && isLandingCommand(simple->command())) || (!simple && item->isLandCommand()))) {
            foundLand = true;
            landSeqNum = N;
        }
        if (simple) {
            // Each earlier flown item overwrites the last, so the nearest one before S remains. If
            // it has no usable position (NaN), the result is an invalid coordinate rather than an
            // older point.
            if ((N < S) && flyThroughCoordinate) {
                const double lat = simple->missionItem()->param5();
                const double lon = simple->missionItem()->param6();
                _previousCoordinate = (std::isnan(lat) || std::isnan(lon)) ? QGeoCoordinate() : QGeoCoordinate(lat, lon);
            }
            // Replays the region-of-interest commands up to and including the selected item. With
            // a begin at 2 and an end at 5, selecting 2, 3 or 4 gives active, and selecting 5
            // gives inactive. While a region is active, a further begin changes nothing.
            if (N <= S) {
                if (_isROIActive) {
                    if (endsRegionOfInterest(simple)) {
                        _isROIActive = false;
                    }
                } else if (beginsRegionOfInterest(simple)) {
                    _isROIActive = true;
                }
            }
            if ((N == S) && beginsRegionOfInterest(simple)) {
                _isROIBeginCurrentItem = true;
            }
        }
        // Complex items count as flown even without a matching coordinate; the settings item at
        // index 0 does not.
        if ((V != 0) && (!item->isSimpleItem() || flyThroughCoordinate)) {
            lastFlyThroughSeqNum = N;
        }
        if (N == S) {
            item->setIsCurrentItem(true);
            item->setHasCurrentChildItem(false);
            _currentPlanViewItem = item;
            _currentPlanViewSeqNum = S;
            _currentPlanViewVIIndex = V;
            // An item without a place of its own shows its selection through its parent. The
            // parent must come earlier in the list, because the else branch below clears this flag
            // on each non-current item the loop still reaches.
            if (!item->specifiesCoordinate()) {
                if (VisualMissionItem *parent = item->parentItem()) {
                    parent->setHasCurrentChildItem(true);
                }
            } else if (flyThroughCoordinate) {
                // The split segment is the one leading into the current item from the nearest
                // flown item before it. The search stops at index 1, so the leg from the settings
                // item is not offered for splitting.
                for (int p = V - 1; p >= 1; p--) {
                    auto *previous = _visualItems->value<VisualMissionItem *>(p);
                    if (previous->specifiesCoordinate() && !previous->isStandaloneCoordinate()) {
                        _splitSegment = flightPathSegment(previous, item);
                        break;
                    }
                }
            }
        } else {
            item->setIsCurrentItem(false);
            item->setHasCurrentChildItem(false);
        }
    }

    // Nothing flown may come before the takeoff: with the takeoff at 1 and S at 0, both flags go
    // off.
    if ((takeoffSeqNum != -1) && (S < takeoffSeqNum)) {
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    // A landing must follow the last flown item: if that is 6, S = 4 forbids it and S = 6 allows
    // it.
    if ((lastFlyThroughSeqNum != -1) && (S < lastFlyThroughSeqNum)) {
        _isInsertLandValid = false;
    }
    // Where one landing is the limit, an existing one rules out a second, and fly-through commands
    // are refused from the landing onwards but still allowed before it.
    if (foundLand && !multipleLandPatternsAllowed()) {
        _isInsertLandValid = false;
        if (S >= landSeqNum) {
            _flyThroughCommandsAllowed = false;
        }
    }
    // This flag has its own signal, sent on change alone; planViewStateChanged goes out on each
    // full pass.
    if (_hasLandItem != foundLand) {
        _hasLandItem = foundLand;
        emit hasLandItemChanged();
    }
    if (onlyInsertTakeoffValid) {
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    // Runs after the list-based rules, so a missing home overrides whatever they allowed.
    const bool homeValid = homePositionSet();
    if (!homeValid) {
        _isInsertTakeoffValid = false;
        _isInsertLandValid = false;
        _flyThroughCommandsAllowed = false;
    }
    _isInsertROIValid = homeValid && !onlyInsertTakeoffValid;

    emit planViewStateChanged();
    if (oldSplitSegment != _splitSegment) {
        emit splitSegmentChanged();
    }
}
