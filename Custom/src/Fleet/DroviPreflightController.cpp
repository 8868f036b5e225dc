/*
 * Runs the takeoff check of a selected fleet as a stage machine driven by events. Messages from
 * the watched vehicles are reduced to time stamps and a few values in _telemetry, and a successful
 * mission upload leaves a copy in _uploadRecords. prepare() turns those records into members; then
 * _readbackStep and _readbackResult alternate, one aircraft at a time, until the fleet-wide checks
 * lead to the ready state. A foreign mission transfer, a changed separation setting or a lost
 * member ends a running or ready operation through stop(). Ending raises _generation, which voids
 * steps queued earlier.
 */
#include "DroviPreflightController.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>

#include "DroviFleetAudit.h"
#include "DroviRoutePlan.h"
#include "DroviSettings.h"
#include "MAVLinkProtocol.h"
#include "MissionManager.h"
#include "MultiVehicleManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "SettingsManager.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(DroviPreflightControllerLog, "Drovi.Fleet.DroviPreflightController")

namespace {
constexpr int kTakeoffCommand = 22; // MAV_CMD_NAV_TAKEOFF
} // namespace

// The time limit of a stage in milliseconds. _readbackStep restarts the stage timer for each
// aircraft, so the 60 seconds of Readback apply per aircraft, not to the fleet. Stages not listed
// get 0; a ready fleet is aged from _readyMs instead.
qint64 DroviPreflightController::stageLimitMs(Stage stage)
{
    switch (stage) {
    case Readback:
        return 60000;
    case GuidedMode:
    case FirstItem:
    case Arming:
    case MissionStart:
        return 15000;
    case AwaitingAirborne:
        return 120000;
    default:
        return 0;
    }
}

// Without a given scheduler the controller creates one and owns it as a child. _tickTask is built
// from _scheduler, so _scheduler has to be declared before it in the class.
DroviPreflightController::DroviPreflightController(MultiVehicleManager *manager, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _manager(manager)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _tickTask(_scheduler, this)
{
    if (SettingsManager *const settings = SettingsManager::instance()) {
        // A failed lookup or cast leaves _settings null, and recheckFleet and
        // checkMissionsAndSeparation then refuse.
        _settings = qobject_cast<DroviSettings *>(settings->value(QStringLiteral("droviSettings")).value<QObject *>());
    }
    if (_settings) {
        (void) connect(_settings->fleetHorizontalSeparation(), &Fact::rawValueChanged, this, &DroviPreflightController::_separationChanged);
        (void) connect(_settings->fleetVerticalSeparation(), &Fact::rawValueChanged, this, &DroviPreflightController::_separationChanged);
    }
    if (manager) {
        (void) connect(manager, &MultiVehicleManager::vehicleAdded, this, &DroviPreflightController::_vehicleAdded);
        (void) connect(manager, &MultiVehicleManager::vehicleRemoved, this, &DroviPreflightController::_vehicleRemoved);
        // Aircraft that were connected before this object existed are not announced by the signal,
        // so they are added by hand.
        if (QmlObjectListModel *const vehicles = manager->vehicles()) {
            for (int i = 0; i < vehicles->count(); ++i) {
                _vehicleAdded(vehicles->value<Vehicle *>(i));
            }
        }
    }
}

DroviPreflightController::~DroviPreflightController() = default;

// The audit may be null; the checks then run the same and nothing is recorded.
void DroviPreflightController::setAudit(DroviFleetAudit *audit)
{
    _audit = audit;
}

// ---- vehicle watching ----

void DroviPreflightController::_vehicleAdded(Vehicle *vehicle)
{
    // Watching an aircraft twice would deliver its messages and command results twice.
    if (!vehicle || _telemetry.contains(vehicle)) {
        return;
    }
    _telemetry.insert(vehicle, Telemetry());
    // The ids _messageReceived reads.
    (void) vehicle->watchMessages(this,
                                  {MAVLINK_MSG_ID_GLOBAL_POSITION_INT, MAVLINK_MSG_ID_GPS_RAW_INT, MAVLINK_MSG_ID_SYS_STATUS,
                                   MAVLINK_MSG_ID_EXTENDED_SYS_STATE, MAVLINK_MSG_ID_MISSION_CURRENT},
                                  [this, vehicle](const mavlink_message_t &message) { _messageReceived(vehicle, message); });
    (void) connect(vehicle, &Vehicle::mavCommandResult, this,
                   [this, vehicle](uint, int targetComponent, int command, int ackResult, int failureCode) {
                       // Only answers from the vehicle's default component count; another
                       // component may answer the same command number.
                       if (targetComponent == vehicle->defaultComponentId()) {
                           _commandResult(vehicle, command, ackResult, failureCode);
                       }
                   });
    if (MissionManager *const missions = vehicle->missionManager()) {
        (void) connect(missions, &PlanManager::sendComplete, this, [this, vehicle](bool error) { _sendComplete(vehicle, error); });
        (void) connect(missions, &PlanManager::removeAllComplete, this, [this, vehicle](bool) { _removeAllComplete(vehicle); });
        (void) connect(missions, &PlanManager::inProgressChanged, this, [this, vehicle](bool inProgress) {
            if (inProgress) {
                _transferStarted(vehicle);
            }
        });
        (void) connect(missions, &PlanManager::newMissionItemsAvailable, this, [this, vehicle](bool) { _readbackResult(vehicle); });
    }
}

// Forgets the upload record with the connection, so an aircraft that comes back needs a new upload
// before prepare() accepts it. The message watch is removed too, as a late message would recreate
// the telemetry entry.
void DroviPreflightController::_vehicleRemoved(Vehicle *vehicle)
{
    if (!vehicle) {
        return;
    }
    _telemetry.remove(vehicle);
    _uploadRecords.remove(vehicle);
    vehicle->disconnect(this);
    vehicle->unwatchMessages(this);
    if (MissionManager *const missions = vehicle->missionManager()) {
        missions->disconnect(this);
    }
    for (const Member &member : std::as_const(_members)) {
        // Returns right after stop(), which emits changed(): a listener could rebuild _members
        // while this loop still walks them. prepare() refuses duplicates, so there is no second
        // match to look for.
        if (member.vehicle == vehicle) {
            (void) stop(tr("Aircraft %1 disconnected. Stopping further takeoffs; armed or airborne aircraft require manual takeover.")
                            .arg(member.vehicleId));
            return;
        }
    }
}

void DroviPreflightController::_messageReceived(Vehicle *vehicle, const mavlink_message_t &message)
{
    // Other components of the same system must not refresh the stamps of the flight controller.
    if (message.compid != vehicle->defaultComponentId()) {
        return;
    }
    // Of the positions and GNSS solutions only the latest one's time is kept: one a later one of
    // the same received block replaces is left to that one.
    if (((message.msgid == MAVLINK_MSG_ID_GLOBAL_POSITION_INT) || (message.msgid == MAVLINK_MSG_ID_GPS_RAW_INT))
        && MAVLinkProtocol::deliveringSupersededState()) {
        return;
    }
    Telemetry &telemetry = _telemetry[vehicle];
    switch (message.msgid) {
    case MAVLINK_MSG_ID_GLOBAL_POSITION_INT: {
        mavlink_global_position_int_t position;
        mavlink_msg_global_position_int_decode(&message, &position);
        // A position of exactly 0, 0 is taken as no position. The -1 makes _isFresh fail at once,
        // even when the previous position was recent.
        telemetry.positionMs = ((position.lat == 0) && (position.lon == 0)) ? -1 : _nowMs();
        break;
    }
    case MAVLINK_MSG_ID_GPS_RAW_INT:
        telemetry.gpsMs = _nowMs();
        break;
    case MAVLINK_MSG_ID_SYS_STATUS: {
        mavlink_sys_status_t status;
        mavlink_msg_sys_status_decode(&message, &status);
        telemetry.statusMs = _nowMs();
        telemetry.batteryRemaining = status.battery_remaining;
        break;
    }
    case MAVLINK_MSG_ID_EXTENDED_SYS_STATE: {
        mavlink_extended_sys_state_t state;
        mavlink_msg_extended_sys_state_decode(&message, &state);
        telemetry.landedMs = _nowMs();
        // Undefined, taking off, landing and in air all count as not on the ground.
        telemetry.onGround = (state.landed_state == MAV_LANDED_STATE_ON_GROUND);
        break;
    }
    case MAVLINK_MSG_ID_MISSION_CURRENT: {
        if ((_stage != FirstItem) || (_index < 0) || (_index >= _members.size()) || (_members.at(_index).vehicle != vehicle)) {
            break;
        }
        mavlink_mission_current_t current;
        mavlink_msg_mission_current_decode(&message, &current);
        // Item 0 is the home item, so the first item to fly is 1. A later message with another
        // number takes the confirmation back.
        _members[_index].firstItemConfirmed = (current.seq == 1);
        break;
    }
    default:
        break;
    }
}

// The old record goes first, so a failed upload leaves none and prepare() refuses the aircraft. On
// success the items are copied by value: the read-back later puts the aircraft's own items in the
// manager, and the record has to stay independent of them to be compared.
void DroviPreflightController::_sendComplete(Vehicle *vehicle, bool error)
{
    _uploadRecords.remove(vehicle);
    if (!error) {
        QList<MissionItem> record;
        if (const MissionManager *const missions = vehicle->missionManager()) {
            for (const MissionItem *item : missions->missionItems()) {
                if (item) {
                    record.append(MissionItem(*item));
                }
            }
        }
        _uploadRecords.insert(vehicle, record);
    }
    // A running operation was checked against the previous record, so even a successful upload
    // ends it.
    if (busy()) {
        (void) stop(tr("Mission upload records changed. Run the checks again."));
    } else {
        invalidate();
    }
}

// The signal's flag is not passed on: a clearing that failed also leaves the aircraft's mission
// uncertain, so the record cannot stand in either case.
void DroviPreflightController::_removeAllComplete(Vehicle *vehicle)
{
    _uploadRecords.remove(vehicle);
    (void) stop(tr("Missions were cleared or their clearing is unconfirmed. Upload and check again."));
}

void DroviPreflightController::_transferStarted(Vehicle *vehicle)
{
    // The read-back of the current aircraft is itself a transfer and must not end the operation. A
    // transfer on another aircraft, or on this one in a later stage, does.
    if ((_stage == Readback) && (_index >= 0) && (_index < _members.size()) && (_members.at(_index).vehicle == vehicle)) {
        return;
    }
    if (busy()) {
        (void) stop(tr("Another mission transfer was detected. Stopping further takeoffs."));
    } else {
        invalidate();
    }
}

// The route check used the old distances, so its result no longer holds.
void DroviPreflightController::_separationChanged()
{
    if (busy()) {
        (void) stop(tr("Separation settings changed. Stopping further takeoffs."));
    } else {
        invalidate();
    }
}

// ---- operator calls ----

void DroviPreflightController::cancel()
{
    (void) stop(tr("Further takeoffs stopped. Take over armed or airborne aircraft individually; this operation does not land, stop "
                   "motors, or revoke commands already sent."));
}

// When the controller is neither busy nor ready there is no result to withdraw, so nothing happens
// and the last message stays.
void DroviPreflightController::invalidate()
{
    if (busy()) {
        cancel();
    } else if (_ready) {
        (void) stop(tr("Check conditions changed. Check the entire fleet again."));
    }
}

QString DroviPreflightController::confirmation() const
{
    QStringList ids;
    for (const Member &member : _members) {
        ids.append(QString::number(member.vehicleId));
    }
    return tr("Aircraft: %1\nNormal arming is followed by takeoff and route execution using the checked mission.\nCommands are sent "
              "individually; simultaneous takeoff is not guaranteed. Failure stops further commands; airborne aircraft continue flying "
              "and require manual takeover.\nConfirm that the site, people, obstacles, and airspace permit takeoff.")
        .arg(ids.join(QStringLiteral(", ")));
}

QVariantList DroviPreflightController::rows() const
{
    QVariantList list;
    for (const Member &member : _members) {
        QVariantMap row;
        row.insert(QStringLiteral("vehicleId"), static_cast<uint>(member.vehicleId));
        row.insert(QStringLiteral("status"), member.status);
        // "verified" means that the read-back matched, and "started" that the start was sent;
        // neither says that the aircraft is flying.
        row.insert(QStringLiteral("verified"), member.verified);
        row.insert(QStringLiteral("started"), member.startSent);
        row.insert(QStringLiteral("airborne"), member.airborne);
        list.append(row);
    }
    return list;
}

// ---- prepare and read-back ----

bool DroviPreflightController::prepare(const QList<Vehicle *> &vehicles)
{
    if (busy() || _sending) {
        return false;
    }
    _members.clear();
    _ready = false;
    _modesPrepared = false;
    ++_generation;

    if (vehicles.isEmpty() || (vehicles.size() > kMaximumMembers) || planPageHasUnsentChanges()) {
        return _refuse(tr("Select 1–16 aircraft and upload or discard pending changes on the planning page first."));
    }

    // The aircraft are judged before the batch opens: a refused check leaves the receipts and
    // outcomes of the current batch on the status rows.
    QList<Member> members;
    QSet<int> ids;
    for (Vehicle *vehicle : vehicles) {
        const QString gate = vehicle ? checkAircraft(vehicle, false, true) : QString();
        if (!vehicle || !gate.isEmpty()) {
            const int id = vehicle ? static_cast<int>(vehicle->id()) : 0;
            if (vehicle) {
                _recordPreflight(id, QStringLiteral("failed"), gate, -1, vehicle->coordinate());
            }
            return _refuse(_aircraftText(id, gate));
        }
        const int id = static_cast<int>(vehicle->id());
        if (ids.contains(id)) {
            return _refuse(tr("Duplicate fleet members."));
        }
        ids.insert(id);
        const MissionManager *const missions = vehicle->missionManager();
        // The read-back needs something to compare with, so a missing and an empty record are both
        // refused.
        if (!_uploadRecords.contains(vehicle) || _uploadRecords.value(vehicle).isEmpty() || !missions || missions->inProgress()) {
            _recordPreflight(id, QStringLiteral("failed"), tr("Complete mission upload required"), -1, QGeoCoordinate());
            return _refuse(tr("Aircraft %1: no successful mission upload is recorded for this connection, or a transfer is still running. "
                              "Upload the complete mission first.")
                               .arg(id));
        }
        // Freezes what later checks compare with: the uploaded items, and the position and Home at
        // this moment, which recheckFleet tests as long as armed aircraft are not allowed.
        Member member;
        member.vehicle = vehicle;
        member.vehicleId = id;
        member.expectedItems = _uploadRecords.value(vehicle);
        member.expectedValues = DroviRoutePlan::itemValues(member.expectedItems);
        member.checkedPosition = vehicle->coordinate();
        member.checkedHome = vehicle->homePosition();
        member.status = tr("Waiting for flight controller readback");
        members.append(member);
    }

    if (_audit) {
        _audit->beginBatch(tr("Take off and run missions"), vehicles);
    }
    _members = members;
    for (const Member &member : std::as_const(_members)) {
        _recordPreflight(member.vehicleId, QStringLiteral("checking"), member.status, -1, QGeoCoordinate());
    }
    _setStage(Readback);
    _index = 0;
    _readbackStep();
    // _readbackStep may already have stopped the operation, so the result is taken from the state
    // it left.
    return busy() || _ready;
}

// Handles the aircraft at _index and returns; _readbackResult raises _index and queues this step
// again. With three aircraft it runs four times: indices 0, 1 and 2 each start a transfer, and 3
// goes on to the fleet checks.
void DroviPreflightController::_readbackStep()
{
    if (_stage != Readback) {
        return;
    }
    if (_index < _members.size()) {
        Member &member = _members[_index];
        Vehicle *const vehicle = member.vehicle;
        // Tested again because reading the earlier aircraft took time, and this one may have
        // changed since prepare().
        const QString gate = checkAircraft(vehicle, false, true);
        MissionManager *const missions = vehicle ? vehicle->missionManager() : nullptr;
        if (!gate.isEmpty() || !missions || missions->inProgress()) {
            (void) stop(_aircraftText(member.vehicleId, gate.isEmpty() ? tr("Mission transfer in progress") : gate));
            return;
        }
        member.status = _modesPrepared ? tr("Mode prepared; reading back the mission again") : tr("Reading the mission from the flight controller");
        _restartStageTimer();
        _succeeded = false;
        _message = tr("Checking actual mission contents on each flight controller. No takeoff commands will be sent until checks finish.");
        const int generation = _generation;
        emit changed();
        // A listener of changed() may stop or restart the operation. The generation is compared
        // first because member refers into _members, which prepare() clears; it may be used only
        // while the number is unchanged.
        if ((generation == _generation) && (_stage == Readback) && member.vehicle) {
            qCDebug(DroviPreflightControllerLog) << "Reading back the mission of aircraft" << member.vehicleId;
            missions->loadFromVehicle();
        }
        return;
    }

    // recheckFleet only returns a text, so the stop is made here. It confirms that aircraft and
    // missions are unchanged, on which the route check after it builds.
    const QString recheck = recheckFleet(false);
    if (!recheck.isEmpty()) {
        (void) stop(recheck);
        return;
    }
    if (!checkMissionsAndSeparation()) {
        return;
    }
    // The first round ends in Ready; a round with the modes already prepared goes straight on to
    // arming.
    if (_modesPrepared) {
        _armingStep();
    } else {
        _enterReady();
    }
}

void DroviPreflightController::_readbackResult(Vehicle *vehicle)
{
    // A mission load outside the check raises the same signal, so only the aircraft being read in
    // this stage is accepted.
    if ((_stage != Readback) || (_index < 0) || (_index >= _members.size()) || (_members.at(_index).vehicle != vehicle)) {
        return;
    }
    Member &member = _members[_index];
    int differing = -1;
    const QString difference = DroviRoutePlan::compareMissions(member.expectedValues, vehicle->missionManager()->missionItems(), &differing);
    if (difference.isEmpty()) {
        member.verified = true;
        member.status = tr("Complete readback; every item matches");
        ++_index;
        // Queued rather than called, so that the manager's signal handler returns before the next
        // transfer or the fleet checks start. It is queued before changed(), and a listener that
        // stops the operation thereby cancels the step as well.
        _queue(&DroviPreflightController::_readbackStep);
        emit changed();
        return;
    }
    member.status = difference;
    QGeoCoordinate issue;
    // Index 0 is the home item and -1 means that no item was named; neither gets a place.
    if ((differing > 0) && (differing < member.expectedItems.size())) {
        const MissionItem &item = member.expectedItems.at(differing);
        // A takeoff item often has no coordinates of its own, so the checked parking position is
        // marked. For another item 0, 0 means no place, and the coordinate stays invalid.
        if (item.command() == kTakeoffCommand) {
            issue = member.checkedPosition;
        } else if ((item.param5() != 0.0) || (item.param6() != 0.0)) {
            issue = QGeoCoordinate(item.param5(), item.param6());
        }
    }
    _recordPreflight(member.vehicleId, QStringLiteral("failed"), difference, differing, issue);
    (void) stop(tr("Aircraft %1: mission count or contents differ from the successful upload record. Upload and check again.")
                    .arg(member.vehicleId));
}

void DroviPreflightController::_enterReady()
{
    _setStage(Ready);
    _ready = true;
    // Marks the moment from which the age of the ready result is counted.
    _readyMs = _nowMs();
    for (const Member &member : std::as_const(_members)) {
        _recordPreflight(member.vehicleId, QStringLiteral("passed"), tr("Readback, aircraft health and route separation passed"), -1,
                         QGeoCoordinate());
    }
    _succeeded = false;
    _message = tr("All mission readbacks match and static route separation checks passed. Confirm takeoff within 30 seconds. Terrain, "
                  "obstacles, and real-time collision avoidance have not been checked.");
    emit changed();
}

// ---- stop ----

bool DroviPreflightController::stop(const QString &text)
{
    if (_audit) {
        _audit->invalidateChecks(text);
        _audit->setDispatchStopped(true);
        _audit->appendEvent(QStringLiteral("dispatch-stopped: ") + text, 0);
        emit _audit->changed();
    }
    _endOperation(text);
    return false;
}

// Used by prepare() before its batch opens: the event is logged, but unlike in stop() the checks
// and the dispatch flag of the earlier batch are left alone.
bool DroviPreflightController::_refuse(const QString &text)
{
    if (_audit) {
        _audit->appendEvent(QStringLiteral("dispatch-stopped: ") + text, 0);
        emit _audit->changed();
    }
    _endOperation(text);
    return false;
}

void DroviPreflightController::_endOperation(const QString &text)
{
    qCDebug(DroviPreflightControllerLog) << "Stopped:" << text;
    ++_generation;
    _ready = false;
    _setStage(Idle);
    _succeeded = false;
    _message = text;
    for (Member &member : _members) {
        // Tested from the furthest step back, since an aircraft may have both flags set. A
        // verified aircraft that was sent nothing keeps its text, for example that its read-back
        // matched.
        if (member.startSent) {
            member.status = tr("Mission start sent; verify aircraft state. Stopping this operation does not stop its flight");
        } else if (member.armSent) {
            member.status = tr("Arming sent but mission not started; verify and handle manually");
        } else if (member.status.isEmpty() || !member.verified) {
            member.status = tr("Checks failed or stopped; no takeoff sent");
        }
    }
    emit changed();
}

// ---- helpers ----

bool DroviPreflightController::planPageHasUnsentChanges()
{
    // Without a GUI application there are no windows to search, so nothing counts as pending.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return false;
    }
    const auto dirty = [](const QList<PlanMasterController *> &controllers) {
        for (const PlanMasterController *controller : controllers) {
            // Controllers of the fly view are passed over; only planning changes block a takeoff.
            if (!controller->flyView() && controller->dirtyForUpload()) {
                return true;
            }
        }
        return false;
    };
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (dirty(window->findChildren<PlanMasterController *>())) {
            return true;
        }
        if (const QQuickWindow *const quickWindow = qobject_cast<QQuickWindow *>(window)) {
            if (dirty(quickWindow->contentItem()->findChildren<PlanMasterController *>())) {
                return true;
            }
        }
    }
    return false;
}

void DroviPreflightController::_queue(void (DroviPreflightController::*step)())
{
    // The number is captured now and compared when the event loop runs the step, so a stop in
    // between drops it. With this object as the timer's context, destroying the controller cancels
    // the call too.
    const int generation = _generation;
    QTimer::singleShot(0, this, [this, generation, step]() {
        if (generation == _generation) {
            (this->*step)();
        }
    });
}

qint64 DroviPreflightController::_nowMs() const
{
    // Rounded down to whole milliseconds: 2500900 microseconds give 2500. Stamps and their
    // comparisons use this one clock.
    return _scheduler->nowUs() / 1000;
}

bool DroviPreflightController::_isFresh(qint64 stampMs) const
{
    // A negative stamp is refused before the subtraction, because near the start of the clock it
    // would look recent: at 100 ms, a stamp of -1 would seem 101 ms old.
    return (stampMs >= 0) && ((_nowMs() - stampMs) <= kFreshMs);
}

void DroviPreflightController::_setStage(Stage stage)
{
    _stage = stage;
    // The tick watches a running operation (its stages' time limits, a ready fleet's age); an
    // idle controller has nothing to watch and leaves the thread asleep.
    if (stage == Idle) {
        _tickTask.cancel();
    } else if (!_tickTask.isValid()) {
        (void) _tickTask.scheduleRepeating(std::chrono::milliseconds(kTickMs), [this]() { _tick(); });
    }
}

QString DroviPreflightController::_aircraftText(int vehicleId, const QString &text)
{
    // The text goes in last, so a percent sign followed by a digit in it, as a flight controller's
    // message may contain, is not filled by another arg().
    return tr("Aircraft %1: %2").arg(vehicleId).arg(text);
}

int DroviPreflightController::_memberOf(const Vehicle *vehicle) const
{
    for (int i = 0; i < _members.size(); ++i) {
        // A member whose aircraft is gone may hold a null pointer; without the first test a null
        // argument would match it.
        if (vehicle && (_members.at(i).vehicle == vehicle)) {
            return i;
        }
    }
    return -1;
}

void DroviPreflightController::_recordPreflight(int vehicleId, const QString &state, const QString &detail, int item,
                                                const QGeoCoordinate &coordinate)
{
    if (_audit) {
        _audit->recordPreflight(vehicleId, state, detail, item, coordinate);
    }
}
