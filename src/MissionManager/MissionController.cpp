/*
 * Holds the list of visual items together as it changes, and turns each change into as little
 * follow-up work as possible. An item that joins the list is first wired up by _initVisualItem():
 * simple items then report through visualItemChanged(), others through signals, and both ways end
 * in the same two recalculation requests. Changes to the list itself go through _recalcAll(),
 * which places a missing home, numbers the items, groups children under parents and asks for a new
 * flight path. While a plan is being taken in, requests are only noted in _recalcsHeld and passed
 * on later by _requestHeldRecalcs(). An item that leaves must go through _deinitVisualItem(),
 * which undoes the wiring.
 */
#include "MissionController.h"

#include "ComplexMissionItem.h"
#include "FlightPathSegment.h"
#include "MOXApplication.h"
#include "MOXMAVLink.h"
#include "MissionFlightStatusWalk.h"
#include "MissionPlanTree.h"
#include "PlanItemChanges.h"
#include "MissionSettingsItem.h"
#include "PacedCall.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"
#include "Vehicle.h"

#include <QtCore/QMetaMethod>

#include <utility>

MOX_LOGGING_CATEGORY(MissionControllerLog, "PlanManager.MissionController")

MissionController::MissionController(PlanMasterController *masterController)
    : QObject(masterController)
    , _masterController(masterController)
    , _visualItems(new QmlObjectListModel(this))
    , _simpleFlightPathSegments(new QmlObjectListModel(this))
    , _directionArrows(new QmlObjectListModel(this))
    , _itemChanges(new PlanItemChanges(this))
    , _segmentChanges(new PlanItemChanges(this))
    , _heightChanges(new PlanItemChanges(this))
{
    (void) connect(_visualItems, &QmlObjectListModel::dirtyChanged, this, &MissionController::dirtyChanged);
    (void) connect(_visualItems, &QmlObjectListModel::countChanged, this, &MissionController::containsItemsChanged);

    _resetMissionFlightStatus(_missionFlightStatus);
    _connectDefaultsAndPatternTypes();

    // The items' change signals ask for the recalculations directly: a request only starts a
    // timer, so thousands of changes in one pass cost no event each.
    _flightPathRecalc = new PacedCall([this]() { _recalcFlightPathSegments(); }, this);
    _flightStatusRecalc = new PacedCall([this]() { _recalcMissionFlightStatus(); }, this);
    // Single shot with a zero interval: the timer fires on the next pass of the event loop, so
    // pending input is handled between two parts of a walk. Each further part has to start the
    // timer again.
    _statusWalkTimer = new QTimer(this);
    _statusWalkTimer->setSingleShot(true);
    _statusWalkTimer->setInterval(0);
    (void) connect(_statusWalkTimer, &QTimer::timeout, this, &MissionController::_continueMissionFlightStatus);
    (void) connect(_visualItems, &QAbstractItemModel::modelReset, this, &MissionController::_visualItemsRearranged);
    (void) connect(_visualItems, &QAbstractItemModel::rowsInserted, this, &MissionController::_visualItemsRearranged);
    (void) connect(_visualItems, &QAbstractItemModel::rowsRemoved, this, &MissionController::_visualItemsRearranged);
    (void) connect(_visualItems, &QAbstractItemModel::rowsMoved, this, &MissionController::_visualItemsRearranged);
    (void) connect(_visualItems, &QAbstractItemModel::layoutChanged, this, &MissionController::_visualItemsRearranged);
    if (MOXApplication *const app = moxApp()) {
        app->addCompressedSignal(QMetaMethod::fromSignal(&MissionController::recalcTerrainProfile));
    }
    (void) connect(this, &MissionController::missionPlannedDistanceChanged, this, &MissionController::recalcTerrainProfile);
    (void) connect(this, &MissionController::multipleLandPatternsAllowedChanged, this, &MissionController::_recalcPlanViewState);
    (void) connect(this, &MissionController::homePositionSetChanged, this, &MissionController::_recalcPlanViewState);
    (void) connect(masterController, &PlanMasterController::shownChanged, this, &MissionController::_takePendingVehicleItems);
    (void) connect(masterController, &PlanMasterController::managerVehicleChanged, this,
                   &MissionController::multipleLandPatternsAllowedChanged);
    // The takeoff setting refreshes the plan view state directly. The landing setting does so
    // through multipleLandPatternsAllowedChanged, which is connected to _recalcPlanViewState()
    // above.
    if (PlanViewSettings *settings = SettingsManager::instance()->planViewSettings()) {
        (void) connect(settings->takeoffItemNotRequired(), &Fact::rawValueChanged, this, &MissionController::_recalcPlanViewState);
        (void) connect(settings->allowMultipleLandingPatterns(), &Fact::rawValueChanged, this,
                       &MissionController::multipleLandPatternsAllowedChanged);
    }
}

MissionController::~MissionController()
{
    // Segments hold pointers to the items at their ends, so they go while those items still exist.
    _clearFlightPathSegments();
    // The items are taken out of the model before they are deleted, so the model holds no rows
    // that point at deleted objects.
    const QList<QObject *> items = _visualItems->swapObjectList({});
    qDeleteAll(items);
}

void MissionController::setGlobalAltitudeFrame(int altitudeFrame)
{
    if (_globalAltitudeFrame != altitudeFrame) {
        _globalAltitudeFrame = altitudeFrame;
        // A mixed mission has no single frame whose items could be given the default altitude, so
        // the offer to do so is withdrawn before the new frame is announced.
        if (altitudeFrame == MOXAltitudeFrame::AltitudeFrameMixed) {
            _setApplyDefaultMissionAltitudeAvailable(false);
        }
        emit globalAltitudeFrameChanged();
    }
}

// New items need one concrete frame, so Mixed is answered with Relative; every other value is
// passed through unchanged.
int MissionController::globalAltitudeFrameDefault() const
{
    return (_globalAltitudeFrame == MOXAltitudeFrame::AltitudeFrameMixed) ? int(MOXAltitudeFrame::AltitudeFrameRelative) : _globalAltitudeFrame;
}

MissionSettingsItem *MissionController::settingsItem() const
{
    return _visualItems->value<MissionSettingsItem *>(0);
}

MissionSettingsItem *MissionController::addMissionSettingsItem()
{
    // Calling this again is harmless: the existing item is returned and nothing is inserted,
    // recalculated or announced.
    if (MissionSettingsItem *existing = settingsItem()) {
        return existing;
    }
    qCDebug(MissionControllerLog) << "_addMissionSettings";
    if (_visualItems->count() == 0) {
        // The fly view never edits its items: their dirty state is not followed, which spares
        // a connection an item of a large mission.
        _visualItems->setFollowsItems(!_masterController->flyView());
    }
    auto *item = new MissionSettingsItem(_masterController, _masterController->flyView());
    _visualItems->insert(0, item);
    // Wiring comes before _recalcAll(), because that call may set the home coordinate, and the
    // connections made here are what report it.
    _initVisualItem(item);
    _recalcAll();
    // The new item may already have had a coordinate before it was connected, and no change signal
    // told of that, so both signals are emitted here whatever the value.
    emit plannedHomePositionChanged(item->coordinate());
    emit homePositionSetChanged();
    if (!_masterController->flyView()) {
        setCurrentPlanViewSeqNum(0, true);
    }
    return item;
}

QGeoCoordinate MissionController::plannedHomePosition() const
{
    const MissionSettingsItem *item = settingsItem();
    return item ? item->coordinate() : QGeoCoordinate();
}

bool MissionController::homePositionSet() const
{
    // A coordinate is valid with a latitude and a longitude alone, so a home without an altitude
    // counts as set.
    return plannedHomePosition().isValid();
}

// The vehicle class comes from the controller vehicle, which the plan is made for, but the
// firmware from the manager vehicle. A fixed-wing plan with the setting on gives true without a
// manager vehicle and false when that vehicle runs PX4.
bool MissionController::multipleLandPatternsAllowed() const
{
    const int vehicleClass = _controllerVehicleClass();
    if ((vehicleClass != MOXMAVLink::VehicleClassFixedWing) && (vehicleClass != MOXMAVLink::VehicleClassVTOL)) {
        return false;
    }
    const PlanViewSettings *settings = SettingsManager::instance()->planViewSettings();
    if (settings && !const_cast<PlanViewSettings *>(settings)->allowMultipleLandingPatterns()->rawValue().toBool()) {
        return false;
    }
    const Vehicle *manager = _masterController->managerVehicle();
    return !manager || (manager->firmwareType() != MAV_AUTOPILOT_PX4);
}

// The first condition that holds decides the answer. An armed vehicle flying its mission is
// therefore reported as such even when its firmware differs from the plan's as well.
MissionController::SendToVehiclePreCheckState MissionController::sendToVehiclePreCheck() const
{
    const Vehicle *manager = _masterController->managerVehicle();
    if (!manager || manager->isOfflineEditingVehicle()) {
        return SendToVehiclePreCheckStateNoActiveVehicle;
    }
    const QString missionMode = manager->missionFlightMode();
    // The mode name is tested for being empty first; otherwise a vehicle with no mission mode and
    // an empty current mode would compare equal and count as flying a mission.
    if (manager->armed() && !missionMode.isEmpty() && manager->flightMode() == missionMode) {
        return SendToVehiclePreCheckStateActiveMission;
    }
    const Vehicle *controller = _masterController->controllerVehicle();
    // Types are compared by class, not by exact value: a plan for one type can go to another type
    // of the same class, while a fixed-wing plan meeting a multicopter is a mismatch even on the
    // same firmware.
    if (controller
        && ((controller->firmwareType() != manager->firmwareType())
            || (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(controller->vehicleType()))
                != MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(manager->vehicleType()))))) {
        return SendToVehiclePreCheckStateFirwmareVehicleMismatch;
    }
    return SendToVehiclePreCheckStateOk;
}

int MissionController::_controllerVehicleClass() const
{
    const Vehicle *vehicle = _masterController->controllerVehicle();
    // Without a controller vehicle the class is generic, which makes multipleLandPatternsAllowed()
    // answer false.
    return vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : int(MOXMAVLink::VehicleClassGeneric);
}

void MissionController::appendVisualItem(VisualMissionItem *item)
{
    _insertVisualItem(item, -1);
}

void MissionController::_insertVisualItem(VisualMissionItem *item, int visualItemIndex)
{
    // A negative index or one past the end means append. With 5 items, -1 and 6 both become 5, and
    // 5 itself is the append position already.
    const int index = ((visualItemIndex < 0) || (visualItemIndex > _visualItems->count())) ? _visualItems->count() : visualItemIndex;
    _visualItems->insert(index, item);
    _initVisualItem(item);
    _recalcAll();
}

// Numbers the items without gaps from 0. An item may cover several numbers: one that starts at 1
// and reports 4 as its last makes the next item start at 5.
void MissionController::_recalcSequenceNumbers()
{
    // Renumbering announces new last numbers, which ask for renumbering again.
    if (_recalcInProgress) {
        return;
    }
    _recalcInProgress = true;
    int sequenceNumber = 0;
    for (int i = 0; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        item->setSequenceNumber(sequenceNumber);
        // The last number is read only after the first one was set, so it reflects the new start.
        // This is also why the nested calls turned away above lose nothing for the item just
        // numbered.
        sequenceNumber = item->lastSequenceNumber() + 1;
    }
    _recalcInProgress = false;
}

// Checks the rule that _recalcSequenceNumbers() establishes without writing anything, so a caller
// can tell whether _recalcAll() may skip the renumbering. An empty list counts as in order.
bool MissionController::_numberedInOrder() const
{
    int sequenceNumber = 0;
    for (int i = 0; i < _visualItems->count(); i++) {
        const auto *item = _visualItems->value<VisualMissionItem *>(i);
        if (item->sequenceNumber() != sequenceNumber) {
            return false;
        }
        sequenceNumber = item->lastSequenceNumber() + 1;
    }
    return true;
}

void MissionController::_connectVisualItem(VisualMissionItem *item)
{
    _initVisualItem(item);
}

void MissionController::_initVisualItem(VisualMissionItem *item)
{
    // Both tests must pass. An item that claims to be simple but is of another class gets the
    // signal connections below instead, and ends at the warning further down.
    if (item->isSimpleItem() && qobject_cast<SimpleMissionItem *>(item)) {
        // Thousands of them: each tells this controller of its changes itself (its command, its
        // numbers, its path, its figures, its readiness), without a connection per signal.
        item->setPlanWatcher(this);
        return;
    }
    (void) connect(item, &VisualMissionItem::lastSequenceNumberChanged, this, &MissionController::_recalcSequenceNumbers, Qt::UniqueConnection);

    // Unique connections let an item be wired twice without its slots running twice. Qt can only
    // recognise repeats of member function slots, so the lambda for the settings item does not
    // have this protection.
    const auto unique = Qt::UniqueConnection;
    (void) connect(item, &VisualMissionItem::specifiesCoordinateChanged, this, &MissionController::_requestFlightPathRecalc, unique);
    (void) connect(item, &VisualMissionItem::coordinateChanged, this, &MissionController::_requestFlightPathRecalc, unique);
    (void) connect(item, &VisualMissionItem::specifiedFlightSpeedChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::specifiedGimbalYawChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::specifiedGimbalPitchChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::specifiedVehicleYawChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::terrainAltitudeChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::additionalTimeDelayChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::currentVTOLModeChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::amslEntryAltChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(item, &VisualMissionItem::amslExitAltChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    // One signal for all items: views that count incomplete items need no watcher per item.
    (void) connect(item, &VisualMissionItem::readyForSaveStateChanged, this, &MissionController::itemReadyForSaveStateChanged, Qt::UniqueConnection);

    if (auto *settings = qobject_cast<MissionSettingsItem *>(item)) {
        (void) connect(settings, &VisualMissionItem::coordinateChanged, this, &MissionController::plannedHomePositionChanged, Qt::UniqueConnection);
        (void) connect(settings, &VisualMissionItem::coordinateChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
        // Made once per settings item: it is initialised once and disconnected when it leaves.
        (void) connect(settings, &VisualMissionItem::coordinateChanged, this, [this]() {
            // Only a switch between set and unset is announced. Moving home from one valid place
            // to another changes plannedHomePosition but not this state.
            if (_lastHomePositionSet != homePositionSet()) {
                _lastHomePositionSet = homePositionSet();
                emit homePositionSetChanged();
            }
        });
        // The starting point for the comparison above: without it, a settings item that arrives
        // with a valid home could announce a change at its first move.
        _lastHomePositionSet = homePositionSet();
        return;
    }
    if (item->isSimpleItem()) {
        qCWarning(MissionControllerLog) << "isSimpleItem == true, yet not SimpleMissionItem";
        return;
    }
    auto *complex = qobject_cast<ComplexMissionItem *>(item);
    if (!complex) {
        qCWarning(MissionControllerLog) << "ComplexMissionItem not found";
        return;
    }
    (void) connect(complex, &ComplexMissionItem::complexDistanceChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(complex, &ComplexMissionItem::greatestDistanceToChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(complex, &ComplexMissionItem::minAMSLAltitudeChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(complex, &ComplexMissionItem::maxAMSLAltitudeChanged, this, &MissionController::_requestFlightStatusRecalc, unique);
    (void) connect(complex, &ComplexMissionItem::isIncompleteChanged, this, &MissionController::_requestFlightPathRecalc, unique);
    (void) connect(complex, &VisualMissionItem::boundingCubeChanged, this, &MissionController::_complexBoundingBoxChanged, Qt::UniqueConnection);
}

// The first switch does the work an effect calls for, the second tells the item change announcer.
// Altitude and terrain effects use the height announcer instead, so listeners to item changes are
// not woken by them.
void MissionController::visualItemChanged(VisualMissionItem *item, VisualMissionItem::PlanEffect effect)
{
    switch (effect) {
    case VisualMissionItem::SequenceNumbersEffect:
        _recalcSequenceNumbers();
        break;
    case VisualMissionItem::PathEffect:
        _requestFlightPathRecalc();
        break;
    case VisualMissionItem::CoordinateEffect:
        // The segments at the item take its new ends, as their connections to an item that
        // announces them do.
        for (auto it = _segmentsOfItem.constFind(item); (it != _segmentsOfItem.cend()) && (it.key() == item); ++it) {
            FlightPathSegment *segment = it.value();
            // For a path A to B to C, a move of B gives the segment A-B its second end from B's
            // entry and the segment B-C its first end from B's exit. The two differ for items that
            // cover an area.
            if (segment->fromItem() == item) {
                segment->setCoordinate1(item->exitCoordinate());
            }
            if (segment->toItem() == item) {
                segment->setCoordinate2(item->entryCoordinate());
            }
        }
        _requestFlightStatusRecalc();
        _requestFlightPathRecalc();
        break;
    case VisualMissionItem::AltitudeEffect:
        for (auto it = _segmentsOfItem.constFind(item); (it != _segmentsOfItem.cend()) && (it.key() == item); ++it) {
            FlightPathSegment *segment = it.value();
            if (segment->toItem() == item) {
                // Such a segment takes both its altitudes from the item it leads to. For the same
                // reason the check below keeps the item it starts from from overwriting the first
                // altitude.
                if (segment->altitude1FromTo()) {
                    segment->setCoord1AMSLAlt(item->amslEntryAlt());
                }
                segment->setCoord2AMSLAlt(item->amslEntryAlt());
            }
            if ((segment->fromItem() == item) && !segment->altitude1FromTo()) {
                segment->setCoord1AMSLAlt(item->amslExitAlt());
            }
        }
        // The legs still join the same items, so new figures are enough and the flight path is not
        // rebuilt.
        _requestFlightStatusRecalc();
        _heightChanges->announce();
        break;
    case VisualMissionItem::StatusEffect:
        _requestFlightStatusRecalc();
        break;
    case VisualMissionItem::TerrainHeightEffect:
        _requestFlightStatusRecalc();
        _heightChanges->announce();
        break;
    case VisualMissionItem::ReadyForSaveEffect:
        emit itemReadyForSaveStateChanged();
        break;
    case VisualMissionItem::CommandEffect:
        _itemCommandChanged();
        break;
    case VisualMissionItem::ShownEffect:
        break;
    }
    switch (effect) {
    case VisualMissionItem::SequenceNumbersEffect:
    case VisualMissionItem::PathEffect:
    case VisualMissionItem::CoordinateEffect:
    case VisualMissionItem::CommandEffect:
    case VisualMissionItem::ShownEffect:
        _itemChanges->announce();
        break;
    default:
        break;
    }
}

QObject *MissionController::itemChangeAnnouncer() const
{
    return _itemChanges;
}

QObject *MissionController::segmentChangeAnnouncer() const
{
    return _segmentChanges;
}

QObject *MissionController::heightChangeAnnouncer() const
{
    return _heightChanges;
}

void MissionController::flightPathSegmentChanged(FlightPathSegment *segment, FlightPathSegment::Change change)
{
    // Which segment changed does not matter: the figures, the profile and the announcements
    // concern the path as a whole.
    Q_UNUSED(segment);
    switch (change) {
    case FlightPathSegment::AltitudeChange:
        _requestFlightStatusRecalc();
        _heightChanges->announce();
        break;
    case FlightPathSegment::ProfileChange:
        emit recalcTerrainProfile();
        break;
    case FlightPathSegment::ShownChange:
        _segmentChanges->announce();
        break;
    }
}

void MissionController::_retireSegment(FlightPathSegment *segment)
{
    // The watcher goes first, so the segment can no longer call back into this controller while it
    // is being taken out of service.
    segment->setWatcher(nullptr);
    for (const VisualMissionItem *end : {segment->fromItem(), segment->toItem()}) {
        if (end) {
            (void) _segmentsOfItem.remove(end, segment);
        }
    }
}

void MissionController::_requestFlightPathRecalc()
{
    // An item moved: the flight status walk under way may have read it already (its legs may not
    // be connected to the walk's own requests yet, on a large plan built over several passes).
    _markFlightStatusWalkOvertaken();
    // While a plan is taken in, its stages would each ask again after a first run between them.
    if (takingInItems()) {
        // A flag, not a count: however many requests arrive while the plan is taken in, one
        // recalculation follows.
        _recalcsHeld.flightPath = true;
        return;
    }
    _flightPathRecalc->request();
}

void MissionController::_markFlightStatusWalkOvertaken()
{
    // The walk under way may have read the item that changed: its figures are not shown and a
    // walk follows it, even when the recalculation asked for runs only after it has ended.
    if (_statusWalk) {
        _statusWalk->again = true;
    }
}

void MissionController::_requestFlightStatusRecalc()
{
    _markFlightStatusWalkOvertaken();
    if (takingInItems()) {
        _recalcsHeld.flightStatus = true;
        return;
    }
    _flightStatusRecalc->request();
}

// Goes straight to the paced calls, past the takingInItems() check that held the requests back.
// Each flag is cleared as it is read, so a second call without new requests does nothing.
void MissionController::_requestHeldRecalcs()
{
    if (std::exchange(_recalcsHeld.flightPath, false)) {
        _flightPathRecalc->request();
    }
    if (std::exchange(_recalcsHeld.flightStatus, false)) {
        _flightStatusRecalc->request();
    }
}

void MissionController::_deinitVisualItem(VisualMissionItem *item)
{
    // Simple items are tied by the watcher pointer and not by connections, so disconnecting alone
    // would leave them calling this controller. A watcher set by someone else is left in place.
    if (item->planWatcher() == this) {
        item->setPlanWatcher(nullptr);
    }
    (void) item->disconnect(this);
    // The pointer does not follow the item's lifetime and must not outlive its place in the list.
    // Only the pointer is cleared: the current sequence number stays, and nothing is announced
    // here.
    if (item == _currentPlanViewItem) {
        _currentPlanViewItem = nullptr;
    }
}

void MissionController::_recalcAll(const QGeoCoordinate &clickCoordinate, bool renumber)
{
    // Only the plan view makes up a home; in the fly view an unset home stays unset.
    if (!_masterController->flyView()) {
        _placeHomeIfUnset(clickCoordinate);
    }
    if (renumber) {
        _recalcSequenceNumbers();
    }
    _regroupChildItems();
    _requestFlightPathRecalc();
    // Starting a running timer begins its wait anew, so the travel box is worked out once after a
    // run of edits rather than after each one.
    _updateTimer->start();
}

void MissionController::_placeHomeIfUnset(const QGeoCoordinate &clickCoordinate)
{
    MissionSettingsItem *settings = settingsItem();
    // A valid home is never replaced here, so one that was set or loaded survives later
    // insertions.
    if (!settings || settings->coordinate().isValid()) {
        return;
    }
    QList<VisualMissionItem *> items;
    items.reserve(_visualItems->count());
    for (int i = 0; i < _visualItems->count(); i++) {
        items.append(_visualItems->value<VisualMissionItem *>(i));
    }
    if (const QGeoCoordinate home = _homeNear(items, clickCoordinate); home.isValid()) {
        settings->setCoordinate(home);
    }
}

QGeoCoordinate MissionController::_homeNear(const QList<VisualMissionItem *> &items, const QGeoCoordinate &clickCoordinate)
{
    QGeoCoordinate candidate;
    // Index 0 is the settings item, whose own coordinate is the home being looked for. An item
    // with an invalid coordinate is passed over and the search goes on to the next.
    for (qsizetype i = 1; i < items.count(); i++) {
        const VisualMissionItem *item = items.at(i);
        if (item && item->specifiesCoordinate() && item->entryCoordinate().isValid()) {
            candidate = item->entryCoordinate();
            break;
        }
    }
    if (!candidate.isValid()) {
        candidate = clickCoordinate;
    }
    if (!candidate.isValid()) {
        return {};
    }
    // 30 m at azimuth 0 is due north: an item at latitude 47.00000 gives a home at about 47.00027
    // on the same longitude.
    QGeoCoordinate home = candidate.atDistanceAndAzimuth(30, 0);
    // The shifted coordinate carries the altitude of the one it came from, so without this line
    // home would sit at the height of the first waypoint, or have no altitude after a click on the
    // map.
    home.setAltitude(0);
    return home;
}

// Rebuilds the grouping from scratch in one pass. For settings, speed command, waypoint A, camera
// command, waypoint B, the speed command becomes a child of the settings item and the camera
// command a child of A, while B has none.
void MissionController::_regroupChildItems()
{
    MissionSettingsItem *settings = settingsItem();
    if (!settings) {
        return;
    }
    if (settings->childItemCount() > 0) {
        settings->childItems()->clear();
    }
    VisualMissionItem *currentParent = settings;
    for (int i = 1; i < _visualItems->count(); i++) {
        auto *item = _visualItems->value<VisualMissionItem *>(i);
        // Links from the previous grouping are dropped before the item is sorted in again, since
        // its command or its place in the list may have changed.
        item->setParentItem(nullptr);
        item->setHasCurrentChildItem(false);
        if (item->specifiesCoordinate()) {
            // Most items have no children: an empty list needs no reset (thousands of them
            // would each tell their views).
            if (item->childItemCount() > 0) {
                item->childItems()->clear();
            }
            // An item with a coordinate is a parent itself and collects the simple items after it.
            // A complex item without a coordinate matches neither branch: it gets no parent, and
            // the items after it still go to the earlier one.
            currentParent = item;
        } else if (item->isSimpleItem()) {
            item->setParentItem(currentParent);
            currentParent->childItems()->append(item);
            if (item->isCurrentItem()) {
                currentParent->setHasCurrentChildItem(true);
            }
        }
    }
}

void MissionController::_itemCommandChanged()
{
    // A new command can change whether the item has a coordinate, and with it who is a parent,
    // where the path runs and what may be inserted next, so all three are brought up to date.
    _regroupChildItems();
    _requestFlightPathRecalc();
    _recalcPlanViewState();
}

void MissionController::_recalcPlanViewState()
{
    if (!_masterController->flyView()) {
        // The number passed is the current one, so the call has to be forced; otherwise it would
        // see no difference and leave the old state standing.
        setCurrentPlanViewSeqNum(_currentPlanViewSeqNum, true);
    }
}
