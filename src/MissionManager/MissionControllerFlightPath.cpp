// The mission's flight path segments and its statistics: distances, times, telemetry range,
// gimbal and vehicle yaw along the way, AMSL altitude range and, per item, the distance,
// azimuth and altitude difference from the previous item and whether the item lies below the
// terrain.

#include "MissionController.h"

#include "AppSettings.h"
#include "ComplexMissionItem.h"
#include "FirmwarePlugin.h"
#include "FlightPathSegment.h"
#include "MOXMAVLink.h"
#include "MissionCommandIds.h"
#include "MissionFlightStatusWalk.h"
#include "MissionSettingsItem.h"
#include "PacedCall.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "StepwiseTask.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"
#include "VehicleSupports.h"

#include <QtCore/QtNumeric>

#include <algorithm>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace MissionFlightPathDetail {

bool fuzzyEqual(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return qFuzzyCompare(1.0 + a, 1.0 + b);
}

} // namespace MissionFlightPathDetail

using namespace MissionFlightPathDetail;
using namespace MissionCommandIds;

// The pair is ordered: the leg from A to B is not found by asking for B to A. Segments still
// waiting in _segmentsAhead are not looked up, so such a leg gives nullptr.
FlightPathSegment *MissionController::flightPathSegment(VisualMissionItem *from, VisualMissionItem *to) const
{
    return _flightPathSegmentHashTable.value(ItemPair(from, to), nullptr);
}

void MissionController::_clearFlightPathSegments()
{
    // Both models are emptied before a segment is handed over for deletion, so that no view is
    // left drawing a line whose object is going away.
    _simpleFlightPathSegments->beginResetModel();
    _directionArrows->beginResetModel();
    _simpleFlightPathSegments->clear();
    _directionArrows->clear();
    _simpleFlightPathSegments->endResetModel();
    _directionArrows->endResetModel();
    QList<QObject *> segments;
    segments.reserve(_flightPathSegmentHashTable.size());
    for (FlightPathSegment *segment : std::as_const(_flightPathSegmentHashTable)) {
        segments.append(segment);
    }
    // Segments built ahead are in neither model nor in the main table; without this loop they
    // would stay alive as children of the controller.
    for (FlightPathSegment *segment : std::as_const(_segmentsAhead)) {
        segments.append(segment);
    }
    // A build still going on would otherwise go on filling _segmentsAhead after it has been
    // cleared below.
    _cancelSegmentsAhead();
    for (QObject *segment : std::as_const(segments)) {
        // Deletion in steps can leave a segment alive after this method returns; without a watcher
        // it no longer reports to the controller.
        static_cast<FlightPathSegment *>(segment)->setWatcher(nullptr);
    }
    // This index holds plain pointers to the same segments, so it has to be emptied along with the
    // tables.
    _segmentsOfItem.clear();
    StepwiseTask::deleteInSteps(segments);
    _flightPathSegmentHashTable.clear();
    _segmentsAhead.clear();
    // The split segment is one of those being deleted. The pointer is cleared before the signal,
    // so a slot that reads it back gets nullptr.
    if (_splitSegment) {
        _splitSegment = nullptr;
        emit splitSegmentChanged();
    }
}

// Takes out the legs that start or end at the item and leaves the rest of the path shown. It does
// not join the neighbours: with A, B, C, dropping B removes A to B and B to C, and A to C appears
// with the next path calculation.
void MissionController::_dropFlightPathSegmentsOf(VisualMissionItem *item)
{
    // Segments built ahead for the item go too; the path asks again for what it still lacks.
    for (auto it = _segmentsAhead.begin(); it != _segmentsAhead.end();) {
        if ((it.key().first == item) || (it.key().second == item)) {
            // deleteLater() keeps the object alive until control is back in the event loop, so the
            // segment is retired first.
            _retireSegment(it.value());
            it.value()->deleteLater();
            it = _segmentsAhead.erase(it);
        } else {
            ++it;
        }
    }
    QList<FlightPathSegment *> dropped;
    for (auto it = _flightPathSegmentHashTable.begin(); it != _flightPathSegmentHashTable.end();) {
        if ((it.key().first == item) || (it.key().second == item)) {
            dropped.append(it.value());
            it = _flightPathSegmentHashTable.erase(it);
        } else {
            ++it;
        }
    }
    // Segments built ahead are not shown, so if just those were dropped, the models and the split
    // segment need no update.
    if (dropped.isEmpty()) {
        return;
    }
    // Filters a model's objects into a new list in their old order. The model then takes the
    // result in one assignment instead of one removal per dropped segment.
    const auto without = [&dropped](const QmlObjectListModel *list) {
        QList<QObject *> kept;
        kept.reserve(list->count());
        for (QObject *object : list->objectList()) {
            if (!dropped.contains(static_cast<FlightPathSegment *>(object))) {
                kept.append(object);
            }
        }
        return kept;
    };
    _simpleFlightPathSegments->assign(without(_simpleFlightPathSegments));
    _directionArrows->assign(without(_directionArrows));
    // A null split segment is never in the dropped list, so no signal goes out when there was
    // none.
    if (dropped.contains(_splitSegment)) {
        _splitSegment = nullptr;
        emit splitSegmentChanged();
    }
    // Retired and deleted last, when neither the models nor _splitSegment refer to these segments
    // any more.
    for (FlightPathSegment *segment : std::as_const(dropped)) {
        _retireSegment(segment);
        segment->deleteLater();
    }
}

// The type depends on the item the leg leads to, and the order of the tests decides: a takeoff
// item in the terrain frame still gives the takeoff type. Creating and reusing segments both go
// through here, so a kept segment is compared with the type a new one would get.
int MissionController::_segmentTypeFor(const ItemPair &pair, bool terrainFrame) const
{
    if (pair.second->isTakeoffItem()) {
        return FlightPathSegment::SegmentTypeTakeoff;
    }
    if (pair.second->isLandCommand()) {
        return FlightPathSegment::SegmentTypeLand;
    }
    return terrainFrame ? FlightPathSegment::SegmentTypeTerrainFrame : FlightPathSegment::SegmentTypeGeneric;
}

// Makes the segment as a child of the controller and sees to it that its ends follow the two
// items, either through _segmentsOfItem or through signal connections. The caller has to enter it
// in a table, as that is not done here.
FlightPathSegment *MissionController::_createFlightPathSegment(const ItemPair &pair, bool terrainFrame)
{
    VisualMissionItem *from = pair.first;
    VisualMissionItem *to = pair.second;
    const auto type = FlightPathSegment::SegmentType(_segmentTypeFor(pair, terrainFrame));
    // A multirotor climbs straight up from the ground: the leg to the takeoff point is flown at
    // the takeoff altitude.
    const bool takeoffStraightUp = to->isTakeoffItem() && (_controllerVehicleClass() != MOXMAVLink::VehicleClassFixedWing);
    const double alt2 = to->amslEntryAlt();
    // With home at 500 m and the takeoff item at 550 m, a multirotor's leg runs level from 550 to
    // 550, a fixed wing's climbs from 500 to 550.
    const double alt1 = takeoffStraightUp ? alt2 : from->amslExitAlt();
    auto *segment = new FlightPathSegment(type, from->exitCoordinate(), alt1, to->entryCoordinate(), alt2, !_masterController->flyView(), this);
    segment->setItems(from, to, takeoffStraightUp);
    // Its altitudes and distances ask for the mission's figures and the terrain profile.
    segment->setWatcher(this);

    // An item that tells this controller of its changes moves the segment's ends from here;
    // the others are connected to it.
    const bool fromTells = from->planWatcher() == this;
    const bool toTells = to->planWatcher() == this;
    if (fromTells) {
        // The index lists the segment under the item, so that a change the item reports can be
        // passed on to it without signal connections of its own.
        _segmentsOfItem.insert(from, segment);
    } else {
        // In a straight climb the start altitude is that of the takeoff item, so following the
        // altitude of the item before would pull the line's start back down to the ground.
        if (!takeoffStraightUp) {
            (void) connect(from, &VisualMissionItem::amslExitAltChanged, segment, &FlightPathSegment::setCoord1AMSLAlt);
        }
        (void) connect(from, &VisualMissionItem::exitCoordinateChanged, segment, &FlightPathSegment::setCoordinate1);
        // Direct: a request only starts a timer.
        (void) connect(from, &VisualMissionItem::exitCoordinateChanged, this, &MissionController::_requestFlightStatusRecalc);
    }
    if (toTells) {
        // If the same item is at both ends, the segment has already been entered under it above
        // and is not entered again.
        if (!fromTells || (from != to)) {
            _segmentsOfItem.insert(to, segment);
        }
    } else {
        // The takeoff item's altitude moves both ends here: the start through this connection, the
        // end through the one for the second coordinate below.
        if (takeoffStraightUp) {
            (void) connect(to, &VisualMissionItem::amslEntryAltChanged, segment, &FlightPathSegment::setCoord1AMSLAlt);
        }
        (void) connect(to, &VisualMissionItem::entryCoordinateChanged, segment, &FlightPathSegment::setCoordinate2);
        (void) connect(to, &VisualMissionItem::amslEntryAltChanged, segment, &FlightPathSegment::setCoord2AMSLAlt);
        (void) connect(to, &VisualMissionItem::entryCoordinateChanged, this, &MissionController::_requestFlightStatusRecalc);
    }
    return segment;
}

// Finds a segment for the leg among those shown before, then among those built ahead. What it
// returns has been taken out of its table, so whatever is left in the two tables after the last
// leg is unused and can be deleted. nullptr means the caller has to create one.
FlightPathSegment *MissionController::_reusableSegment(QHash<ItemPair, FlightPathSegment *> &previous, const PlannedLeg &leg)
{
    const int type = _segmentTypeFor(leg.pair, leg.terrainFrame);
    for (QHash<ItemPair, FlightPathSegment *> *source : {&previous, &_segmentsAhead}) {
        // take() gives nullptr for a pair the table lacks, and the search goes on with the next
        // table.
        if (FlightPathSegment *segment = source->take(leg.pair)) {
            if (segment->segmentType() == type) {
                return segment;
            }
            // The type no longer fits, for example after the item was switched to the terrain
            // frame. The segment is already out of its table, so it has to be disposed of here or
            // nobody would.
            _retireSegment(segment);
            segment->deleteLater();
        }
    }
    return nullptr;
}

// Returns true if the segments are being built in steps and the caller must leave the present path
// as it is. False means that few are missing and the caller can create them itself.
bool MissionController::_buildSegmentsAhead(const QHash<ItemPair, FlightPathSegment *> &previous, const QList<PlannedLeg> &legs)
{
    // The legs without a segment of their type; the items are watched, one removed meanwhile
    // is skipped (the path asks again anyway).
    struct Missing
    {
        QPointer<VisualMissionItem> from;
        QPointer<VisualMissionItem> to;
        bool terrainFrame;
    };
    // Shared, because the step function below still needs the list long after this method has
    // returned.
    auto missing = std::make_shared<QList<Missing>>();
    for (const PlannedLeg &leg : legs) {
        const FlightPathSegment *kept = previous.value(leg.pair, nullptr);
        if (!kept) {
            kept = _segmentsAhead.value(leg.pair, nullptr);
        }
        if (!kept || (kept->segmentType() != _segmentTypeFor(leg.pair, leg.terrainFrame))) {
            missing->append({leg.pair.first, leg.pair.second, leg.terrainFrame});
        }
    }
    // A count equal to the threshold is still built at once by the caller.
    if (missing->size() <= stagedSegmentThreshold) {
        return false;
    }
    // A build for an older walk stops; what it built stays ahead and is taken where it fits.
    _cancelSegmentsAhead();
    qCDebug(MissionControllerLog) << "building" << missing->size() << "flight path segments ahead";
    // The position is shared for the same reason as the list: it has to survive from one step to
    // the next.
    auto next = std::make_shared<qsizetype>(0);
    _segmentsAheadTask = new StepwiseTask(
        [this, missing, next]() {
            // The position moves on before the items are looked at, so a leg whose item is gone is
            // passed over and not tried again.
            const Missing &leg = missing->at((*next)++);
            if (leg.from && leg.to) {
                const ItemPair pair(leg.from.data(), leg.to.data());
                if (!_segmentsAhead.contains(pair)) {
                    _segmentsAhead.insert(pair, _createFlightPathSegment(pair, leg.terrainFrame));
                }
            }
            return *next < missing->size();
        },
        [this]() {
            // This function is called by the task itself, so the task may not be deleted on the
            // spot. Clearing the pointer keeps a later cancel from touching a finished task.
            _segmentsAheadTask->deleteLater();
            _segmentsAheadTask = nullptr;
            // The legs recorded when the build started may be out of date by now, so the path is
            // worked out anew instead of being put together from them.
            _flightPathRecalc->request();
        },
        this);
    _segmentsAheadTask->start();
    return true;
}

// Stops the build but leaves what it has made in _segmentsAhead. The callers decide about that: a
// new build keeps it, while clearing and recalculating the path delete what they do not use.
void MissionController::_cancelSegmentsAhead()
{
    if (_segmentsAheadTask) {
        _segmentsAheadTask->cancel();
        _segmentsAheadTask->deleteLater();
        _segmentsAheadTask = nullptr;
    }
}

// Works in two passes: the first walks the items and notes the legs, the second matches legs with
// segments. Nothing shown is touched until it is clear that the segments need not be built in
// steps.
void MissionController::_recalcFlightPathSegments()
{
    MissionSettingsItem *settings = settingsItem();
    if (!settings) {
        return;
    }
    VisualMissionItem *lastFlyThrough = settings;
    // A rover or boat starts from home without a takeoff command. Other vehicles get the line from
    // home when a takeoff command comes before the first coordinate.
    bool linkStartToHome = _controllerVehicleClass() == MOXMAVLink::VehicleClassRoverBoat;
    const bool homePositionValid = settings->coordinate().isValid();
    bool previousItemIsIncomplete = false;
    bool roiActive = false;
    bool firstCoordinateNotFound = true;
    int segmentCount = 0;
    ItemPair splitPair(nullptr, nullptr);
    qCDebug(MissionControllerLog) << "_recalcFlightPathSegments homePositionValid" << homePositionValid;

    // Worked out again by the walk below; _resetMissionFlightStatus reads it to choose the VTOL
    // mode in which the mission starts.
    _missionContainsVTOLTakeoff = false;
    // First the legs the items make, then their segments: kept ones stay, so that the views
    // keep their lines, and a large number of new ones is built before any is shown.
    QList<PlannedLeg> legs;
    legs.reserve(_visualItems->count());

    const Vehicle *vehicle = _masterController->controllerVehicle();
    // The list holds mission items only: no meta-object walk per item for the common simple one.
    const QList<QObject *> &objects = _visualItems->objectList();
    for (qsizetype i = 1; i < objects.count(); i++) {
        auto *item = static_cast<VisualMissionItem *>(objects.at(i));
        auto *simple = item->isSimpleItem() ? static_cast<SimpleMissionItem *>(item) : nullptr;
        auto *complex = simple ? nullptr : qobject_cast<ComplexMissionItem *>(item);

        if (simple) {
            // The item that ends the region of interest already counts as outside it, and the one
            // that begins it as inside. The flag goes into the leg as its special visual.
            if (roiActive) {
                if (endsRegionOfInterest(simple)) {
                    roiActive = false;
                }
            } else if (beginsRegionOfInterest(simple)) {
                roiActive = true;
            }
            const int command = simple->command();
            if (command == navReturnToLaunch) {
                // A leg home needs a known home position and at least one item flown to before.
                // The loop ends here in either case, so items after the return command get no
                // legs.
                if ((lastFlyThrough != settings) && homePositionValid) {
                    legs.append({ItemPair(lastFlyThrough, settings), false, roiActive, false});
                }
                break;
            }
            if (firstCoordinateNotFound && (command == navTakeoff)) {
                _missionContainsVTOLTakeoff = vehicle && vehicle->supports() && vehicle->supports()->vtolMulticopterTakeoff();
                linkStartToHome = true;
            } else if (firstCoordinateNotFound && (command == navVtolTakeoff)) {
                _missionContainsVTOLTakeoff = true;
                linkStartToHome = true;
            }
        }
        // Nothing is flown after a landing: lastFlyThrough stays at the land item and later items
        // add no leg. The return command is tested before this, so a landing followed by it still
        // gets its line home.
        if (lastFlyThrough->isLandCommand()) {
            continue;
        }
        // These items are not flown to. lastFlyThrough is not moved, so the leg spans them.
        if (!item->specifiesCoordinate() || item->isStandaloneCoordinate()) {
            continue;
        }
        // An unfinished pattern has no dependable entry or exit and leaves a gap. With A,
        // unfinished pattern, B, C there is no leg to B, neither from the pattern nor from A, and
        // the path goes on with B to C.
        if (complex && complex->isIncomplete()) {
            previousItemIsIncomplete = true;
            continue;
        }
        if (previousItemIsIncomplete) {
            previousItemIsIncomplete = false;
        } else if ((lastFlyThrough != settings) || (homePositionValid && linkStartToHome)) {
            bool addDirectionArrow = false;
            if (i != 1) {
                // The first coordinate and legs that touch a pattern get an arrow. Between simple
                // items the counter spaces them out: with a leg to item 1 and simple items
                // throughout, items 2 to 7 bring it to 6, item 8 gets an arrow and restarts it,
                // and the next one is at item 14.
                if (firstCoordinateNotFound || !lastFlyThrough->isSimpleItem() || !item->isSimpleItem()) {
                    addDirectionArrow = true;
                } else if (segmentCount > 5) {
                    segmentCount = 0;
                    addDirectionArrow = true;
                }
                segmentCount++;
            }
            const bool terrainFrame = simple && (simple->missionItem()->frame() == frameGlobalTerrainAlt);
            const ItemPair pair(lastFlyThrough, item);
            legs.append({pair, terrainFrame, roiActive, addDirectionArrow});
            // The split leg is the one that ends at the current item, in the plan view only. A
            // start at the settings item does not qualify. The pair is noted instead of the
            // segment, which may not exist yet.
            if (!_masterController->flyView() && item->isCurrentItem() && (lastFlyThrough != settings) && lastFlyThrough->specifiesCoordinate()
                && !lastFlyThrough->isStandaloneCoordinate()) {
                splitPair = pair;
            }
        }
        // Reached also if no leg was added, for instance without a home position: the item is
        // still the start of the next leg.
        firstCoordinateNotFound = false;
        lastFlyThrough = item;
    }

    if (_buildSegmentsAhead(_flightPathSegmentHashTable, legs)) {
        // The lines shown stay as they are until the new segments are ready.
        return;
    }
    _cancelSegmentsAhead();

    // From here on the table is filled anew; previous loses a segment with each leg that reuses
    // one.
    QHash<ItemPair, FlightPathSegment *> previous = _flightPathSegmentHashTable;
    _flightPathSegmentHashTable.clear();
    QList<QObject *> segments;
    QList<QObject *> arrows;
    segments.reserve(legs.size());
    for (const PlannedLeg &leg : std::as_const(legs)) {
        FlightPathSegment *segment = _reusableSegment(previous, leg);
        if (!segment) {
            segment = _createFlightPathSegment(leg.pair, leg.terrainFrame);
        }
        _flightPathSegmentHashTable[leg.pair] = segment;
        segments.append(segment);
        segment->setSpecialVisual(leg.specialVisual);
        if (leg.directionArrow) {
            arrows.append(segment);
        }
    }
    // The last leg always shows its direction.
    if (!legs.isEmpty()) {
        arrows.append(_flightPathSegmentHashTable.value(legs.constLast().pair));
    }
    _simpleFlightPathSegments->assign(segments);
    _directionArrows->assign(arrows);

    FlightPathSegment *splitCandidate = splitPair.first ? _flightPathSegmentHashTable.value(splitPair, nullptr) : nullptr;
    // Compared by pointer while the old segment still exists, so a reused split segment causes no
    // signal.
    const bool splitChanged = splitCandidate != _splitSegment;
    _splitSegment = splitCandidate;
    // What the legs did not take. The models have their new contents by now, so these segments are
    // no longer shown when they are retired and deleted.
    QList<QObject *> unused;
    unused.reserve(previous.size() + _segmentsAhead.size());
    for (FlightPathSegment *segment : std::as_const(previous)) {
        unused.append(segment);
    }
    // Built ahead for a path that changed meanwhile.
    for (FlightPathSegment *segment : std::as_const(_segmentsAhead)) {
        unused.append(segment);
    }
    _segmentsAhead.clear();
    for (QObject *segment : std::as_const(unused)) {
        _retireSegment(static_cast<FlightPathSegment *>(segment));
    }
    StepwiseTask::deleteInSteps(unused);

    _requestFlightStatusRecalc();
    emit recalcTerrainProfile();
    // Sent last, when tables, models and the split pointer all describe the new path.
    if (splitChanged) {
        qCDebug(MissionControllerLog) << "splitSegmentSet:" << (_splitSegment != nullptr);
        emit splitSegmentChanged();
    }
}

// Sets the figures a walk starts from. It relies on _missionContainsVTOLTakeoff, so the path has
// to be calculated before the status for a VTOL mission to begin in the right mode.
void MissionController::_resetMissionFlightStatus(MissionFlightStatus &status) const
{
    status = MissionFlightStatus();
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const Vehicle *manager = _masterController->managerVehicle();
    status.vtolMode = _missionContainsVTOLTakeoff ? int(MOXMAVLink::VehicleClassMultiRotor) : int(MOXMAVLink::VehicleClassFixedWing);
    status.cruiseSpeed = vehicle ? vehicle->defaultCruiseSpeed() : 0.0;
    status.hoverSpeed = vehicle ? vehicle->defaultHoverSpeed() : 0.0;
    const bool managerIsVTOL = manager && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(manager->vehicleType())) == MOXMAVLink::VehicleClassVTOL);
    status.vehicleSpeed = ((_controllerVehicleClass() == MOXMAVLink::VehicleClassMultiRotor) || managerIsVTOL) ? status.hoverSpeed : status.cruiseSpeed;
    // Battery use comes from the firmware; without it the battery fields stay unknown.
    status.mAhBattery = 0;
    if (vehicle && vehicle->firmwarePlugin()) {
        vehicle->firmwarePlugin()->batteryConsumption(const_cast<Vehicle *>(vehicle), status.mAhBattery, status.hoverAmps, status.cruiseAmps);
    }
    if (status.mAhBattery != 0) {
        // The part of the battery that may be used before the low-battery announcement.
        const double reservePercent = SettingsManager::instance()->appSettings()->batteryPercentRemainingAnnounce()->rawValue().toDouble();
        // In ampere-minutes: 5000 mAh with a reserve of 30 % gives 5 * 60 * 0.7 = 210. The battery
        // estimate divides by this figure.
        status.ampMinutesAvailable = static_cast<double>(status.mAhBattery) / 1000.0 * 60.0 * ((100.0 - reservePercent) / 100.0);
        // Written as a negated comparison so that NaN is caught as well as zero and negative
        // values.
        if (!(status.ampMinutesAvailable > 0.0)) {
            // Nothing usable (a reserve of 100 % or more): no estimate rather than a division by zero.
            status.mAhBattery = 0;
        }
    }
}

// Derives the totals from the times gathered so far instead of adding to them, so it can be called
// repeatedly without counting twice. A sequence number of -1 updates the figures but leaves the
// change point alone.
void MissionController::_updateBatteryInfo(MissionFlightStatus &status, int sequenceNumber) const
{
    if (status.mAhBattery == 0) {
        return;
    }
    status.cruiseAmpsTotal = (status.cruiseTime / 60.0) * status.cruiseAmps;
    status.hoverAmpsTotal = (status.hoverTime / 60.0) * status.hoverAmps;
    // With 210 ampere-minutes usable and 20 A in hover, 600 s use 200 and need one battery; 660 s
    // use 220, and 1.05 is rounded up to two.
    status.batteriesRequired = static_cast<int>(std::ceil((status.cruiseAmpsTotal + status.hoverAmpsTotal) / status.ampMinutesAvailable));
    // Noted once, as the item before the one the leg leads to: if the second battery is first
    // needed on the way to item 8, the change point is 7. Later legs find it set and leave it.
    if ((sequenceNumber != -1) && (status.batteriesRequired == 2) && (status.batteryChangePoint == -1)) {
        status.batteryChangePoint = sequenceNumber - 1;
    }
}

// Callers pass the time for both ways of flying, and the vehicle class and VTOL mode choose the
// one that counts. The total time grows by the chosen one alone.
void MissionController::_addTimeDistance(MissionFlightStatus &status, bool vtolInHover, double hoverTime, double cruiseTime,
                                         double extraTime, double distance, int sequenceNumber) const
{
    status.plannedDistance += distance;
    const int vehicleClass = _controllerVehicleClass();
    const bool hover = (vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || ((vehicleClass == MOXMAVLink::VehicleClassVTOL) && vtolInHover);
    if (hover) {
        status.hoverTime += hoverTime;
        status.hoverDistance += distance;
        status.totalTime += hoverTime;
        // The battery is checked before the extra time is added, so the change point is judged by
        // the leg itself. The call at the end, with -1, then brings waiting or descent into the
        // totals.
        _updateBatteryInfo(status, sequenceNumber);
        status.hoverTime += extraTime;
        status.totalTime += extraTime;
    } else {
        status.cruiseTime += cruiseTime;
        status.cruiseDistance += distance;
        status.totalTime += cruiseTime;
        _updateBatteryInfo(status, sequenceNumber);
        status.cruiseTime += extraTime;
        status.totalTime += extraTime;
    }
    _updateBatteryInfo(status, -1);
}

void MissionController::_recalcMissionFlightStatus()
{
    if (_statusWalk) {
        // The walk going on reads the items as they are now up to where it stands: another
        // one follows it.
        _statusWalk->again = true;
        return;
    }
    MissionSettingsItem *settings = settingsItem();
    if (!settings || (_visualItems->count() == 0)) {
        return;
    }
    qCDebug(MissionControllerLog) << "_recalcMissionFlightStatus";

    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    PlanViewSettings *planViewSettings = SettingsManager::instance()->planViewSettings();
    // The walk's state lives on the heap because the work is spread over several passes of the
    // event loop; _statusWalk being set is also the sign that a walk is going on.
    _statusWalk = std::make_unique<MissionFlightStatusWalk>();
    _statusWalkLaterMs = 0.0;
    MissionFlightStatusWalk &walk = *_statusWalk;
    walk.settings = settings;
    walk.vehicleClass = _controllerVehicleClass();
    walk.showGimbalOnlyWhenSet = planViewSettings && planViewSettings->showGimbalOnlyWhenSet()->rawValue().toBool();
    // Without the settings (a view shown before they exist) the defaults apply.
    walk.ascentSpeed = appSettings ? appSettings->offlineEditingAscentSpeed()->rawValue().toDouble() : 3.0;
    walk.descentSpeed = appSettings ? appSettings->offlineEditingDescentSpeed()->rawValue().toDouble() : 1.0;
    _resetMissionFlightStatus(walk.status);
    walk.lastFlyThrough = settings;
    walk.lastExit = settings->exitCoordinate();
    walk.lastExitAlt = settings->amslExitAlt();
    walk.lastIsLand = settings->isLandCommand();
    walk.homePositionValid = settings->coordinate().isValid();
    // One place per item, by list index. This holds just as long as the list is not rearranged,
    // which is why _visualItemsRearranged ends the walk.
    walk.profile.resize(size_t(_visualItems->count()));
    // The settings item has no item before it, so its figures are zero.
    settings->setAltDifference(0);
    settings->setAzimuth(0);
    settings->setDistance(0);
    settings->setDistanceFromStart(0);
    _stepMissionFlightStatus();
}

void MissionController::_continueMissionFlightStatus()
{
    if (!_statusWalk) {
        return;
    }
    // A turn that comes right after other long work of the GUI thread waits for a later pass.
    if (_statusWalk->giveWay.putOff(*_statusWalkTimer)) {
        return;
    }
    _statusWalk->giveWay.reset();
    const qint64 startNs = EventLoopShare::nowNs();
    _stepMissionFlightStatus();
    _statusWalkLaterMs += double(EventLoopShare::noteWork(startNs)) / 1e6;
    // The step deletes the walk when it finishes or gives up, so the pointer has to be tested
    // again here. The time gathered is handed over once and set back to zero.
    if (!_statusWalk) {
        // The walk's whole cost paces the next one, not only its first part.
        _flightStatusRecalc->addToLastRun(std::exchange(_statusWalkLaterMs, 0.0));
    }
}

void MissionController::_visualItemsRearranged()
{
    if (!_statusWalk) {
        return;
    }
    // The walk's places and the items it holds belong to the list as it was: it starts again
    // (at once, or when the step that changed the list returns).
    _statusWalk->listChanged = true;
    // During a step the walk's data is in use further up the call stack, so it may not be deleted
    // here; the flag makes the step give up when it gets back.
    if (!_statusWalkStepping) {
        _giveUpMissionFlightStatus();
    }
}

void MissionController::_giveUpMissionFlightStatus()
{
    _statusWalkTimer->stop();
    _statusWalk.reset();
    // Given-up walks count too, so that constant changes cannot keep the figures from being shown
    // for good.
    _unpublishedStatusWalks++;
    _requestFlightStatusRecalc();
}

// Does one portion of the walk. The first stage gathers figures over the items; the second places
// them in the altitude profile and needs the finished minimum and maximum, so it cannot begin
// before the first has reached the end.
void MissionController::_stepMissionFlightStatus()
{
    MissionFlightStatusWalk &walk = *_statusWalk;
    const qsizetype count = _visualItems->count();
    _statusWalkStepping = true;
    if (walk.stage == MissionFlightStatusWalk::Stage::Items) {
        _walkItemsForFlightStatus(std::min(count, walk.next + flightStatusItemsPerPass));
        if (!walk.listChanged && (walk.next >= count)) {
            _endFlightStatusItemsWalk();
            walk.stage = MissionFlightStatusWalk::Stage::Profile;
            // The same position counter serves both stages, so the profile starts from the first
            // item. It may start within this same pass.
            walk.next = 0;
        }
    }
    if (!walk.listChanged && (walk.stage == MissionFlightStatusWalk::Stage::Profile)) {
        // Placing an item in the profile costs less than walking it.
        _placeItemsInProfile(std::min(count, walk.next + (4 * flightStatusItemsPerPass)));
    }
    // Cleared before giving up or publishing, as the walk's item loops are no longer on the stack.
    _statusWalkStepping = false;
    if (walk.listChanged) {
        _giveUpMissionFlightStatus();
        return;
    }
    if ((walk.stage == MissionFlightStatusWalk::Stage::Items) || (walk.next < count)) {
        _statusWalkTimer->start();
        return;
    }

    // Figures read while items changed behind the walk are not shown: the walk that follows
    // has them all as they are now (unless walks keep being overtaken by changes).
    const bool again = walk.again;
    // An overtaken walk is published after all once enough walks in a row went unshown: slightly
    // old figures are better than none while somebody keeps dragging an item.
    const bool publish = !again || (_unpublishedStatusWalks >= maxUnpublishedStatusWalks);
    if (publish) {
        _unpublishedStatusWalks = 0;
        _publishMissionFlightStatus(walk.status, true);
    } else {
        _unpublishedStatusWalks++;
    }
    // Deleted after publishing, which reads the status inside it, and before a new calculation is
    // requested, which would otherwise find a walk going on.
    _statusWalk.reset();
    if (publish) {
        _updateTimer->start();
        emit recalcTerrainProfile();
    }
    if (again) {
        _requestFlightStatusRecalc();
    }
}

// Carries the flight state from item to item and stops at end or when the list has changed. The
// order within an item matters: the leg to it is counted with the speed and VTOL mode in force on
// arrival, and what the item itself changes applies from the next leg on.
void MissionController::_walkItemsForFlightStatus(qsizetype end)
{
    MissionFlightStatusWalk &walk = *_statusWalk;
    MissionFlightStatus &status = walk.status;
    MissionSettingsItem *settings = walk.settings;
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const int vehicleClass = walk.vehicleClass;
    // Read anew at each use, because the mode can change from one item to the next.
    const auto hoverMode = [&status]() { return status.vtolMode == MOXMAVLink::VehicleClassMultiRotor; };

    // The list holds mission items only: no cast per item.
    const QList<QObject *> &objects = _visualItems->objectList();
    qsizetype i = walk.next;
    for (; (i < end) && !walk.listChanged; i++) {
        auto *item = static_cast<VisualMissionItem *>(objects.at(i));
        // Thousands of items: no meta-object walk for the common simple item.
        const bool isSimple = item->isSimpleItem();
        auto *simple = isSimple ? static_cast<SimpleMissionItem *>(item) : nullptr;
        auto *complex = isSimple ? nullptr : qobject_cast<ComplexMissionItem *>(item);
        const int command = simple ? simple->command() : -1;

        if (command == navReturnToLaunch) {
            walk.foundRTL = true;
        }
        // Written once at the end of the item, so that an unchanged figure emits nothing.
        double itemAzimuth = 0.0;
        double itemDistance = 0.0;
        double itemDistanceFromStart = 0.0;
        // These commands turn the gimbal to an angle not known here, so the angles carried over
        // from earlier items no longer hold. One the item specifies itself is put in just below.
        if ((command == navRoi) || (command == doSetRoiLocation) || (command == doSetRoiWpnextOffset) || (command == doGimbalPitchYaw)) {
            status.gimbalYaw = qQNaN();
            status.gimbalPitch = qQNaN();
        }
        // Normally an angle carries on until another is specified. With showGimbalOnlyWhenSet the
        // NaN of an item without one is copied too, so nothing carries on.
        if (!std::isnan(item->specifiedGimbalYaw()) || walk.showGimbalOnlyWhenSet) {
            status.gimbalYaw = item->specifiedGimbalYaw();
        }
        if (!std::isnan(item->specifiedGimbalPitch()) || walk.showGimbalOnlyWhenSet) {
            status.gimbalPitch = item->specifiedGimbalPitch();
        }

        // The item gets the state before its own leg and its own speed change are added.
        if ((i != 0) && !walk.foundRTL) {
            item->setMissionFlightStatus(status);
        }
        // Kept for the second stage, which thus uses the very altitude that went into the minimum
        // and maximum.
        MissionFlightStatusWalk::ProfilePoint &point = walk.profile[size_t(i)];
        point.specifiesCoordinate = item->specifiesCoordinate();
        point.altitude = point.specifiesCoordinate ? item->amslEntryAlt() : qQNaN();

        if ((i != 0) && !walk.foundRTL) {

            // A takeoff before the first coordinate ties the start to home. Vehicles that climb
            // vertically spend time on it but cover no distance: from 500 to 550 m at 3 m/s adds
            // about 17 s of hover.
            if (walk.firstCoordinateItem && ((command == navTakeoff) || (command == navVtolTakeoff)) && walk.homePositionValid) {
                walk.linkStartToHome = true;
                if ((vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
                    const double climb = std::abs(settings->amslEntryAlt() - item->amslExitAlt()) / walk.ascentSpeed;
                    status.hoverTime += climb;
                    status.totalTime += climb;
                    _updateBatteryInfo(status, -1);
                }
            }
            if (!walk.foundLand) {
                // Waiting at the item costs time and battery but no distance, hence the zeros.
                _addTimeDistance(status, hoverMode(), 0, 0, item->additionalTimeDelay(), 0, -1);
            }

            if (point.specifiesCoordinate) {
                // A pattern can climb above or dip below its entry altitude, so its own range
                // counts, not one point.
                const double low = complex ? complex->minAMSLAltitude() : point.altitude;
                const double high = complex ? complex->maxAMSLAltitude() : point.altitude;
                // NaN stands for no altitude so far. After that fmin skips a NaN operand, so an
                // item with an unknown altitude does not wipe out the range.
                status.minAMSLAltitude = std::isnan(status.minAMSLAltitude) ? low : std::fmin(status.minAMSLAltitude, low);
                status.maxAMSLAltitude = std::isnan(status.maxAMSLAltitude) ? high : std::fmax(status.maxAMSLAltitude, high);

                if (!item->isStandaloneCoordinate()) {
                    walk.firstCoordinateItem = false;
                    // A simple item enters and leaves at its coordinate (invalid without one).
                    const QGeoCoordinate cur = item->entryCoordinate();
                    if (simple) {
                        const double specifiedYaw = item->specifiedVehicleYaw();
                        if (!std::isnan(specifiedYaw)) {
                            status.vehicleYaw = specifiedYaw;
                        } else if (item != walk.lastFlyThrough) {
                            status.vehicleYaw = walk.lastExit.azimuthTo(cur);
                        }
                        item->setMissionVehicleYaw(status.vehicleYaw);
                    }
                    // Without a takeoff linking the start to home, the way to the first coordinate
                    // is not counted, because nobody knows where the vehicle comes from.
                    if ((walk.lastFlyThrough != settings) || walk.linkStartToHome) {
                        const QGeoCoordinate &prev = walk.lastExit;
                        const double altDiff = point.altitude - walk.lastExitAlt;
                        const double dist = prev.distanceTo(cur);
                        const double azimuth = prev.azimuthTo(cur);
                        // After a landing the distance stays out of the sums, but altitude
                        // difference and azimuth are still given for display.
                        if (!walk.lastIsLand) {
                            itemDistance = dist;
                            walk.totalHorizontalDistance += dist;
                            if (!walk.foundLand) {
                                _addTimeDistance(status, hoverMode(), dist / status.hoverSpeed, dist / status.cruiseSpeed, 0, dist,
                                                 item->sequenceNumber());
                            }
                        }
                        item->setAltDifference(altDiff);
                        itemAzimuth = azimuth;
                        // Taken before the item's inner distance is added, so it is the distance
                        // at the entry to the item; the way through a pattern shows up at the next
                        // item.
                        itemDistanceFromStart = walk.totalHorizontalDistance;
                        status.maxTelemetryDistance = std::max(status.maxTelemetryDistance, settings->exitCoordinate().distanceTo(cur));
                    }
                    double innerDistance = qQNaN();
                    if (complex) {
                        innerDistance = complex->complexDistance();
                        status.maxTelemetryDistance = std::max(status.maxTelemetryDistance, complex->greatestDistanceTo(complex->exitCoordinate()));
                    } else if (command == navLoiterTurns) {
                        // Circumference times turns: a radius of 50 m and 3 turns give about 942
                        // m. A negative radius counts by its size.
                        innerDistance = std::abs(simple->loiterRadius()) * 2.0 * M_PI * std::abs(simple->missionItem()->param1());
                    }
                    if (!std::isnan(innerDistance)) {
                        if (!walk.foundLand) {
                            _addTimeDistance(status, hoverMode(), innerDistance / status.hoverSpeed, innerDistance / status.cruiseSpeed, 0,
                                             innerDistance, item->sequenceNumber());
                        }
                        walk.totalHorizontalDistance += innerDistance;
                    }
                    walk.lastFlyThrough = item;
                    // The next leg starts where this item is left: for a simple item at its
                    // coordinate, for a pattern at its exit, which may be far from its entry.
                    walk.lastExit = simple ? cur : item->exitCoordinate();
                    walk.lastExitAlt = simple ? point.altitude : item->amslExitAlt();
                    walk.lastIsLand = item->isLandCommand();
                }
            }
        }

        const double speed = item->specifiedFlightSpeed();
        if (!std::isnan(speed)) {
            // The speed belongs to the way of flying in force now. In a VTOL's hover mode it
            // leaves the cruise speed untouched, so that one still holds after a transition.
            if ((vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || ((vehicleClass == MOXMAVLink::VehicleClassVTOL) && hoverMode())) {
                status.hoverSpeed = speed;
            } else {
                status.cruiseSpeed = speed;
            }
            status.vehicleSpeed = speed;
        }
        // The mode changes after the item's own leg has been counted, so the flight to a VTOL
        // landing point is still reckoned as cruise if the vehicle was cruising.
        if (simple && (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
            if ((command == navLand) || (command == navVtolTakeoff)) {
                status.vtolMode = MOXMAVLink::VehicleClassFixedWing;
            } else if (command == navTakeoff) {
                status.vtolMode = (vehicle && vehicle->supports() && vehicle->supports()->vtolMulticopterTakeoff())
                                      ? int(MOXMAVLink::VehicleClassMultiRotor)
                                      : int(MOXMAVLink::VehicleClassFixedWing);
            } else if (command == navVtolLand) {
                status.vtolMode = MOXMAVLink::VehicleClassMultiRotor;
            } else if (command == doVtolTransition) {
                const int state = static_cast<int>(simple->missionItem()->param1());
                if (state == vtolStateMC) {
                    status.vtolMode = MOXMAVLink::VehicleClassMultiRotor;
                } else if (state == vtolStateFW) {
                    status.vtolMode = MOXMAVLink::VehicleClassFixedWing;
                }
            }
        }
        // Set at the end, so the leg to the land item is still part of times and distances while
        // everything after it is not.
        if (item->isLandCommand()) {
            walk.foundLand = true;
        }
        // Written for items without a leg as well: one that now comes after a return command goes
        // back to zero instead of keeping old figures.
        item->setAzimuth(itemAzimuth);
        item->setDistance(itemDistance);
        item->setDistanceFromStart(itemDistanceFromStart);
    }
    // The next pass resumes here.
    walk.next = i;
}

// Closes the sums after the last item: the way home, battery change and home altitude depend on
// the whole mission and cannot be settled item by item.
void MissionController::_endFlightStatusItemsWalk()
{
    MissionFlightStatusWalk &walk = *_statusWalk;
    MissionFlightStatus &status = walk.status;
    MissionSettingsItem *settings = walk.settings;
    walk.lastFlyThrough->setMissionVehicleYaw(status.vehicleYaw);

    if (walk.foundRTL && (walk.lastFlyThrough != settings) && walk.homePositionValid) {
        // The way home starts where the vehicle is when it leaves the last item: a pattern's
        // exit, not its entry (its inside is already counted above).
        const double dist = settings->exitCoordinate().distanceTo(walk.lastExit);
        const double descent = std::abs(walk.lastExitAlt - settings->amslExitAlt()) / walk.descentSpeed;
        if (!walk.foundLand) {
            // The descent goes in as extra time: from 50 m above home at 1 m/s it is 50 s. The way
            // home enters the planned distance but not the total distance set below, which covers
            // the way between the items.
            _addTimeDistance(status, status.vtolMode == MOXMAVLink::VehicleClassMultiRotor, dist / status.hoverSpeed, dist / status.cruiseSpeed,
                             descent, dist, -1);
        }
    }
    status.totalDistance = walk.totalHorizontalDistance;
    // Zero means a known battery without a noted change; -1 remains for an unknown battery.
    if ((status.mAhBattery != 0) && (status.batteryChangePoint == -1)) {
        status.batteryChangePoint = 0;
    }
    // A mission linked to home begins at home altitude, so that has to lie within the profile's
    // range.
    if (walk.linkStartToHome) {
        const double homeAlt = settings->plannedHomePositionAltitude()->rawValue().toDouble();
        status.minAMSLAltitude = std::isnan(status.minAMSLAltitude) ? homeAlt : std::fmin(status.minAMSLAltitude, homeAlt);
        status.maxAMSLAltitude = std::isnan(status.maxAMSLAltitude) ? homeAlt : std::fmax(status.maxAMSLAltitude, homeAlt);
    }
}

void MissionController::_placeItemsInProfile(qsizetype end)
{
    // Altitude and terrain figures for the profile. An item is in collision whenever it lies
    // below the terrain under it, also when every item flies at the same height.
    MissionFlightStatusWalk &walk = *_statusWalk;
    const double minAlt = walk.status.minAMSLAltitude;
    const double range = walk.status.maxAMSLAltitude - minAlt;
    // If all altitudes are equal, the division would be 0 / 0; items then lie at 0 and terrain has
    // no place. An unknown range is not flat and passes NaN on to the positions.
    const bool flatRange = !std::isnan(range) && (range == 0.0);
    const QList<QObject *> &objects = _visualItems->objectList();
    qsizetype i = walk.next;
    for (; (i < end) && !walk.listChanged; i++) {
        const MissionFlightStatusWalk::ProfilePoint &point = walk.profile[size_t(i)];
        if (!point.specifiesCoordinate) {
            continue;
        }
        auto *item = static_cast<VisualMissionItem *>(objects.at(i));
        const double altitude = point.altitude;
        const double terrain = item->terrainAltitude();
        // A fraction of the range, not a value up to 100: between 500 and 600 m, an item at 550 m
        // gives 0.5. Terrain is not part of the range, so it can fall outside 0 to 1; at 480 m it
        // gives -0.2.
        const double altPercent = flatRange ? 0.0 : (altitude - minAlt) / range;
        const double terrainPercent = (flatRange || std::isnan(terrain)) ? qQNaN() : (terrain - minAlt) / range;
        const bool collision = !std::isnan(terrain) && !std::isnan(altitude) && (altitude < terrain);
        // The setters are called for real changes only, so a walk over an unchanged mission does
        // not stir up the views.
        if (!fuzzyEqual(item->altPercent(), altPercent)) {
            item->setAltPercent(altPercent);
        }
        if (!fuzzyEqual(item->terrainPercent(), terrainPercent)) {
            item->setTerrainPercent(terrainPercent);
        }
        if (item->terrainCollision() != collision) {
            item->setTerrainCollision(collision);
        }
    }
    walk.next = i;
}

// Stores the whole status before the first signal, so a slot that reads another figure gets the
// new one too.
void MissionController::_publishMissionFlightStatus(const MissionFlightStatus &status, bool withTotalDistance)
{
    _missionFlightStatus = status;
    emit missionMaxTelemetryChanged(status.maxTelemetryDistance);
    if (withTotalDistance) {
        emit missionTotalDistanceChanged(status.totalDistance);
    }
    emit missionPlannedDistanceChanged(status.plannedDistance);
    emit missionHoverDistanceChanged(status.hoverDistance);
    emit missionCruiseDistanceChanged(status.cruiseDistance);
    emit missionTimeChanged();
    emit missionHoverTimeChanged();
    emit missionCruiseTimeChanged();
    emit batteryChangePointChanged(status.batteryChangePoint);
    emit batteriesRequiredChanged(status.batteriesRequired);
    // An unknown altitude range is shown as 0, while the stored status keeps its NaN.
    const double minAlt = std::isnan(status.minAMSLAltitude) ? 0.0 : status.minAMSLAltitude;
    const double maxAlt = std::isnan(status.maxAMSLAltitude) ? 0.0 : status.maxAMSLAltitude;
    if (!fuzzyEqual(minAlt, _minAMSLAltitude)) {
        _minAMSLAltitude = minAlt;
        emit minAMSLAltitudeChanged(minAlt);
    }
    if (!fuzzyEqual(maxAlt, _maxAMSLAltitude)) {
        _maxAMSLAltitude = maxAlt;
        emit maxAMSLAltitudeChanged(maxAlt);
    }
}
