// The fleet audit with scripted aircraft heartbeating to loopback UDP links, on a manual clock:
// the telemetry it keeps per aircraft, mission upload and read-back through the vehicles' plan
// managers, command receipts from COMMAND_ACK, and target states confirmed only by heartbeats
// that arrive after the dispatch. The scripted aircraft send heartbeats only when a test says
// so, so that every heartbeat the audit counts is one the test knows of.

#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "AppSettings.h"
#include "Fleet/DroviFleetAudit.h"
#include "Fleet/DroviLinkEndpointWatch.h"
#include "FirmwarePlugin.h"
#include "ManualRuntimeScheduler.h"
#include <QtCore/QScopeGuard>
#include "Fleet/DroviFleetRowsModel.h"
#include "MavCommandQueue.h"
#include "MissionManager.h"
#include "PlanMasterController.h"
#include "ScriptedVehicleMission.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>

// registeredForQml() calls this by hand before it builds its engine, so that the import in its QML
// source resolves and the type itself decides the outcome.
void qml_register_types_MOX();

using Audit = DroviFleetAudit;

// Qt Test runs these slots in the order they are declared, and each _data slot feeds the slot of
// the same name. The cases share one audit, one clock and two aircraft, so records, upload
// counters and batches carry over: a case measures against a baseline it takes itself and puts
// back what it changed. The order matters too: tracksEveryAircraft() expects aircraft 3
// "unchecked", and rowKeysInBuildOrder() later records a failed check on it.
class DroviFleetAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void tracksEveryAircraft();
    void endpointEvidenceFromTheWatch();
    void rowKeysInBuildOrder();
    void rowTimeOuts_data();
    void rowTimeOuts();
    void landedStateAndRecovery_data();
    void landedStateAndRecovery();
    void rowsOfBatchTargets();
    void telemetryFromTheOwnComponent();
    void rowsModelFollowsTelemetryWhileMerged();
    void uploadGivesVersionAndReadBackVerifies_data();
    void uploadGivesVersionAndReadBackVerifies();
    void readBackFindsTheChangedItem_data();
    void readBackFindsTheChangedItem();
    void failedTransfersAndClearing();
    void missionFileOfThePlanView();
    void missionCountLeavesHomeOut_data();
    void missionCountLeavesHomeOut();
    void outcomeRules_data();
    void outcomeRules();
    void commandAcknowledgements_data();
    void commandAcknowledgements();
    void modeChangeWithoutReceipt();
    void dispatchNeedsABatchTarget();
    void reconnectedAircraftStartsOver();
    void registeredForQml();

private:
    /// A heartbeat from the scripted aircraft, waited for until the audit counted it.
    bool _heartbeat(VehicleTestSupport::LinkedVehicle &aircraft);
    // The reference points at the audit's own record, not at a copy, so a case that keeps it sees
    // later changes. uploadGivesVersionAndReadBackVerifies() relies on that when it polls for the
    // version.
    const Audit::AircraftState &_state(const VehicleTestSupport::LinkedVehicle &aircraft) const;
    /// Home, take-off and three waypoints around the scripted aircraft.
    QList<MissionItem *> _mission(double waypointAltitude = 30.0, int waypoints = 3) const;
    /// Uploads `items` through the vehicle's mission manager and waits for the end.
    bool _upload(Vehicle *vehicle, const QList<MissionItem *> &items);
    // True means that the transfer ended, not that it succeeded. A read-back that fails also ends
    // with the list signal, and failedTransfersAndClearing() counts on it.
    bool _readBack(Vehicle *vehicle);

    /// The row of an aircraft in the audit's rows; empty when it has none.
    QVariantMap _row(int vehicleId) const;
    /// One message of the scripted aircraft's own component, waited for until the vehicle took it.
    void _landedState(VehicleTestSupport::LinkedVehicle &aircraft, uint8_t landedState);

    QTemporaryDir _saveDir;
    // Time stands still unless a case advances it, which is why stamps can be compared for
    // equality with nowMs(). It is declared before the audit that holds its address, so it is
    // destroyed after it.
    ManualRuntimeScheduler _clock;
    std::unique_ptr<Audit> _audit;
    // System 7 with the support code's default autopilot settings, used for missions and for
    // acknowledged commands.
    VehicleTestSupport::LinkedVehicle _ardupilot;
    // System 3 with the PX4 autopilot, whose mode changes bring no command receipt; the telemetry
    // cases use it as well.
    VehicleTestSupport::LinkedVehicle _px4;
    // The mission store behind the first aircraft. Cases edit its items to fake a changed mission
    // and set its faults to make transfers fail; the faults have to be switched off again, because
    // later cases upload through the same store.
    ScriptedVehicleMission *_store = nullptr;
    /// Set: the case answers the first aircraft's commands by hand (or leaves them unanswered).
    bool _answersByHand = false;
};

void DroviFleetAuditTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetAudit");
    // Journals of the batches below go to a folder of the test's own.
    QVERIFY(_saveDir.isValid());
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    CommsTestSupport::appSettings()->savePath()->setRawValue(_saveDir.path());

    ScriptedVehicle::Options ardupilot;
    ardupilot.systemId = 7;
    // With an interval of 0 no periodic heartbeat goes out, so heartbeatCount moves when
    // _heartbeat() sends one.
    ardupilot.heartbeatIntervalMs = 0;
    QVERIFY(_ardupilot.start(ardupilot, QStringLiteral("Audit link A")));
    _store = ScriptedVehicleMission::install(*_ardupilot.scripted);
    // The handler stays installed for the whole run and reads the flag at the moment a command
    // arrives. With the flag set it takes the command, so that no answer goes out beside the one
    // commandAcknowledgements() sends itself; otherwise the scripted aircraft's usual handling
    // goes on.
    _ardupilot.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this](ScriptedVehicle &scripted, const mavlink_message_t &) {
        if (_answersByHand) {
            scripted.takeCommand();
        }
    });

    // The audit is made after the first aircraft and before the second: it takes the manager's
    // aircraft at construction and every later one as it arrives.
    _audit = std::make_unique<Audit>(MultiVehicleManager::instance(), nullptr, &_clock);

    ScriptedVehicle::Options px4;
    px4.systemId = 3;
    px4.autopilot = MAV_AUTOPILOT_PX4;
    px4.heartbeatIntervalMs = 0;
    QVERIFY(_px4.start(px4, QStringLiteral("Audit link B")));

    // Heartbeats come only when a test sends them: the links must not be judged lost meanwhile.
    for (Vehicle *vehicle : {_ardupilot.vehicle.data(), _px4.vehicle.data()}) {
        // The product is 86,400,000, which still fits a 32-bit int. One day of silence is far
        // longer than any run.
        vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        // Short timeouts matter for the read-back that is never answered: it has to use up its
        // retries within the 10000 ms that _readBack() waits.
        vehicle->missionManager()->setAckTimeouts(50, 200);
    }
}

void DroviFleetAuditTest::cleanupTestCase()
{
    // The audit was built on the vehicle manager and follows its aircraft, so it goes before the
    // station is reset. If initTestCase() stopped before making it, reset() on the empty pointer
    // does nothing.
    _audit.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

// The count is sampled before the send and has to grow past the sample, so a heartbeat handled
// earlier cannot satisfy the wait: with 4 counted, it waits for 5. The wait runs the real event
// loop while the manual clock stands still, so the new stamp equals nowMs(). False after 10 s
// without it.
bool DroviFleetAuditTest::_heartbeat(VehicleTestSupport::LinkedVehicle &aircraft)
{
    const int id = static_cast<int>(aircraft.scripted->options().systemId);
    // An aircraft the audit has no record of yet starts from 0, so its first counted heartbeat is
    // enough.
    const quint64 before = _audit->aircraft(id) ? _audit->aircraft(id)->heartbeatCount : 0;
    aircraft.scripted->sendHeartbeat();
    return QTest::qWaitFor([this, id, before]() { return _audit->aircraft(id) && (_audit->aircraft(id)->heartbeatCount > before); }, 10000);
}

const Audit::AircraftState &DroviFleetAuditTest::_state(const VehicleTestSupport::LinkedVehicle &aircraft) const
{
    // Static, so that the reference handed out for an unknown aircraft stays valid after the
    // return. A case then fails on a comparison with default values instead of reading through a
    // null pointer.
    static const Audit::AircraftState none;
    const Audit::AircraftState *const state = _audit->aircraft(static_cast<int>(aircraft.scripted->options().systemId));
    return state ? *state : none;
}

// Sequence numbers equal list positions: Home is 0, the take-off 1, the waypoints start at 2. The
// defaults give five items, the size that failedTransfersAndClearing() compares with.
QList<MissionItem *> DroviFleetAuditTest::_mission(double waypointAltitude, int waypoints) const
{
    const double latitude = 47.397742;
    const double longitude = 8.545594;
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, latitude, longitude, 488, true, false);
    // The take-off carries latitude and longitude 0, that is, no place of its own. This is why
    // readBackFindsTheChangedItem() expects its issue at the aircraft's position.
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    for (int i = 0; i < waypoints; ++i) {
        // For i = 0 this is item 2 at 47.398742, 8.545594; for i = 2 it is item 4 at 47.400742,
        // 8.546594. No two waypoints share a position, so the place of an issue tells which item
        // it belongs to.
        items << new MissionItem(2 + i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, latitude + 0.001 * (i + 1),
                                 longitude + 0.0005 * i, waypointAltitude, true, false);
    }
    return items;
}

bool DroviFleetAuditTest::_upload(Vehicle *vehicle, const QList<MissionItem *> &items)
{
    // sendComplete also ends an upload the vehicle rejected, so a true result says only that the
    // transfer is over; callers read uploadState for how it went. wait() looks for a signal that
    // arrives while it runs, which fits a transfer that needs the event loop.
    QSignalSpy done(vehicle->missionManager(), &PlanManager::sendComplete);
    vehicle->missionManager()->writeMissionItems(items);
    return done.wait(10000);
}

bool DroviFleetAuditTest::_readBack(Vehicle *vehicle)
{
    QSignalSpy read(vehicle->missionManager(), &PlanManager::newMissionItemsAvailable);
    vehicle->missionManager()->loadFromVehicle();
    return read.wait(10000);
}

// Builds the rows afresh on each call and returns a copy, so a row kept in a variable does not
// follow later changes and has to be fetched again. On an empty map toBool() gives false and
// toInt() gives 0, so a check for false alone does not prove that the row exists.
QVariantMap DroviFleetAuditTest::_row(int vehicleId) const
{
    for (const QVariant &row : _audit->rows()) {
        if (row.toMap().value(QStringLiteral("vehicleId")).toInt() == vehicleId) {
            return row.toMap();
        }
    }
    return QVariantMap();
}

void DroviFleetAuditTest::_landedState(VehicleTestSupport::LinkedVehicle &aircraft, uint8_t landedState)
{
    const int id = static_cast<int>(aircraft.scripted->options().systemId);
    // A stamp of its own tells this message from any earlier one.
    _clock.advanceMs(1);
    // Taken after the step of 1 ms and before the send. Without the step, an earlier message with
    // the same state and the same stamp would end the wait below at once.
    const qint64 now = _audit->nowMs();
    aircraft.scripted->send([landedState](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
        (void) mavlink_msg_extended_sys_state_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 0, landedState);
    });
    // The stamp and the value are checked together: the stamp shows that a new message arrived,
    // the value that it was this one.
    QTRY_VERIFY(_audit->aircraft(id)->landedStateMs == now && _audit->aircraft(id)->landedState == landedState);
}

void DroviFleetAuditTest::tracksEveryAircraft()
{
    // The ids come in ascending order, although aircraft 7 connected first. The two aircraft also
    // arrived by different ways: 7 was there when the audit was constructed, 3 was added
    // afterwards.
    QCOMPARE(_audit->aircraftIds(), QList<int>({3, 7}));
    QCOMPARE(_state(_ardupilot).vehicle.data(), _ardupilot.vehicle.data());
    QCOMPARE(_state(_px4).vehicle.data(), _px4.vehicle.data());
    QCOMPARE(_state(_px4).uploadState, QStringLiteral("missing"));
    QCOMPARE(_state(_px4).checkState, QStringLiteral("unchecked"));
    QVERIFY(!_audit->aircraft(99));

    // A heartbeat stamps the record on the audit's clock, with the mode and armed state the
    // vehicle took from it; the stamp is fresh for 3000 ms.
    _px4.scripted->setArmed(true);
    QVERIFY(_heartbeat(_px4));
    // Exact equality holds because the manual clock did not move between the arrival and this
    // line.
    QCOMPARE(_state(_px4).lastHeartbeatMs, _audit->nowMs());
    QVERIFY(_state(_px4).armed);
    QCOMPARE(_state(_px4).lastMode, _px4.vehicle->flightMode());
    QVERIFY(!_state(_px4).lastMode.isEmpty());
    // This stamp comes from the system's wall clock, not from the manual one, so it can only be
    // compared within a margin, here one minute.
    QVERIFY(qAbs(_state(_px4).lastUpdateUtcMs - QDateTime::currentMSecsSinceEpoch()) < 60000);
    QVERIFY(_audit->isFresh(_state(_px4).lastHeartbeatMs));
    // The limit is inclusive: an age of exactly 3000 ms is still fresh, and the extra millisecond
    // below makes it stale.
    _clock.advanceMs(Audit::kFreshMs);
    QVERIFY(_audit->isFresh(_state(_px4).lastHeartbeatMs));
    _clock.advanceMs(1);
    QVERIFY(!_audit->isFresh(_state(_px4).lastHeartbeatMs));
    // A stamp of -1 stands for something that never arrived. It must count as stale whatever the
    // clock reads, even within the first 3000 ms.
    QVERIFY(!_audit->isFresh(-1));
    _px4.scripted->setArmed(false);
    QVERIFY(_heartbeat(_px4));
    QVERIFY(!_state(_px4).armed);

    // The change signal every 500 ms refreshes the views; it ticks only while something
    // listens (the fleet pages closed, nothing does).
    const int pendingUnwatched = _clock.pendingTasks();
    {
        QSignalSpy changed(_audit.get(), &Audit::changed);
        // Connecting the spy is what starts the tick: one task more is waiting than before. Two
        // intervals, 1000 ms, then give two signals.
        QCOMPARE(_clock.pendingTasks(), pendingUnwatched + 1);
        _clock.advanceMs(Audit::kChangeIntervalMs * 2);
        QCOMPARE(changed.count(), 2);
    }
    // The spy is gone, but its tick is still scheduled. It takes one more interval to come due and
    // find no listener, after which the number of waiting tasks is back where it began.
    _clock.advanceMs(Audit::kChangeIntervalMs);
    QCOMPARE(_clock.pendingTasks(), pendingUnwatched);

    // The fleet controller owns an audit of its own on its clock.
    DroviFleetController fleet(MultiVehicleManager::instance(), nullptr, &_clock);
    // Read through the property, as QML does, and compared with the C++ accessor below, so that
    // both lead to one object. The controller is its parent and deletes it.
    DroviFleetAudit *const owned = fleet.property("audit").value<DroviFleetAudit *>();
    QVERIFY(owned);
    QCOMPARE(owned, fleet.audit());
    QCOMPARE(owned->parent(), &fleet);
    // This audit was made after both aircraft had connected, so it finds both at construction.
    QCOMPARE(owned->aircraftIds(), QList<int>({3, 7}));
}

void DroviFleetAuditTest::endpointEvidenceFromTheWatch()
{
    // The audit's watch follows the audit's aircraft on the audit's clock: a heartbeat credits
    // the aircraft's UDP sender, which the rows show with the radio text while it is fresh.
    const DroviLinkEndpointWatch *const watch = _audit->endpointWatch();
    QVERIFY(watch);
    QVERIFY(watch->isTracked(3));
    QVERIFY(watch->isTracked(7));
    QVERIFY(_heartbeat(_px4));
    // The watch names an endpoint by the sender's address and port. Over loopback that is the
    // scripted aircraft's own local port.
    const QString sender = QStringLiteral("127.0.0.1:%1").arg(_px4.scripted->localPort());
    // Polled, because _heartbeat() waits for the audit's count and not for the watch.
    QTRY_COMPARE(watch->endpoint(3), sender);
    // The default of -1 can never equal the clock's time, so a sender missing from the map fails
    // here instead of passing as 0.
    QCOMPARE(watch->endpointTimes(3).value(sender, -1), _audit->nowMs());
    QCOMPARE(_audit->identityDiagnostic(_px4.vehicle), QString());
    QCOMPARE(_audit->identityDiagnostic(nullptr), QString());

    QVariantMap row = _row(3);
    QCOMPARE(row.value(QStringLiteral("endpoint")).toString(), sender);
    QCOMPARE(row.value(QStringLiteral("identity")).toString(), QString());
    QCOMPARE(row.value(QStringLiteral("radio")).toString(), QStringLiteral("UDP endpoint traffic received"));
    // Beyond 3000 ms the radio text falls back and the row asks for attention, but the endpoint
    // last seen stays on display.
    _clock.advanceMs(Audit::kFreshMs + 1);
    row = _row(3);
    QCOMPARE(row.value(QStringLiteral("radio")).toString(), QStringLiteral("Radio reachability not independently probed"));
    QCOMPARE(row.value(QStringLiteral("endpoint")).toString(), sender);
    QVERIFY(row.value(QStringLiteral("attention")).toBool());
    // Leaves aircraft 3 with fresh telemetry again after the clock was moved past the limit.
    QVERIFY(_heartbeat(_px4));
}

void DroviFleetAuditTest::rowKeysInBuildOrder()
{
    const QStringList keys{
        "vehicleId",      "inBatch",         "connected",      "parametersReady", "battery",      "missionCount",    "transferring",
        "missionVersion", "uploadState",     "readbackDetail", "readbackItem",    "recovered",    "radio",           "endpoint",
        "identity",       "heartbeat",       "lastUpdate",     "fresh",           "parameters",   "checkState",      "checkDetail",
        "issueItem",      "issueCoordinate", "issueLatitude",  "issueLongitude",  "commands",     "armReceipt",      "startReceipt",
        "modeReceipt",    "outcome",         "mode",           "lastMode",        "armed",        "airborne",        "missionItem",
        "missionFile",    "missionSnapshot", "flightMessage",  "canRecover",      "airborneConfirmed", "recovery",   "attention",
        "waiting",        "unsentStopped"};
    // Guards the list above: a key lost from it while editing shows up as a wrong count before the
    // order is compared.
    QCOMPARE(keys.size(), 44);
    QCOMPARE(_audit->rowKeys(), keys);
    const QStringList commandKeys{"stage", "command", "sentUtc", "receipt", "ackResult", "failureCode", "targetConfirmedUtc", "expectedMode"};
    QCOMPARE(Audit::commandKeys(), commandKeys);

    // Every row has exactly these keys (a map lists them sorted), and so has every command entry.
    _audit->beginBatch(QStringLiteral("Return"), {_ardupilot.vehicle.data()});
    // This only records a dispatch; no command goes to the aircraft. Nothing can therefore
    // acknowledge it, and the receipt stays at "Awaiting receipt" for the checks below.
    _audit->recordCommandDispatched(_ardupilot.vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("RTL"));
    // QVariantMap returns its keys sorted, while rowKeys() keeps the build order, so the maps have
    // to be compared with a sorted copy.
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    QStringList sortedCommandKeys = commandKeys;
    sortedCommandKeys.sort();
    const QVariantList rows = _audit->rows();
    QCOMPARE(rows.size(), 2);
    QList<int> ids;
    for (const QVariant &row : rows) {
        QCOMPARE(row.toMap().keys(), sortedKeys);
        ids.append(row.toMap().value(QStringLiteral("vehicleId")).toInt());
    }
    QCOMPARE(ids, QList<int>({3, 7}));
    const QVariantList commands = _row(7).value(QStringLiteral("commands")).toList();
    QCOMPARE(commands.size(), 1);
    const QVariantMap mode = commands.first().toMap();
    QCOMPARE(mode.keys(), sortedCommandKeys);
    QCOMPARE(mode.value(QStringLiteral("stage")).toString(), QStringLiteral("mode"));
    QCOMPARE(mode.value(QStringLiteral("command")).toInt(), int(MAV_CMD_DO_SET_MODE));
    QCOMPARE(mode.value(QStringLiteral("receipt")).toString(), QStringLiteral("Awaiting receipt"));
    // -1 stands for "no result yet". A 0 would read as MAV_RESULT_ACCEPTED.
    QCOMPARE(mode.value(QStringLiteral("ackResult")).toInt(), -1);
    QCOMPARE(mode.value(QStringLiteral("failureCode")).toInt(), -1);
    QCOMPARE(mode.value(QStringLiteral("targetConfirmedUtc")).toString(), QString());
    QCOMPARE(mode.value(QStringLiteral("expectedMode")).toString(), QStringLiteral("RTL"));
    QCOMPARE(_row(7).value(QStringLiteral("modeReceipt")).toString(), QStringLiteral("Awaiting receipt"));
    QCOMPARE(_row(7).value(QStringLiteral("armReceipt")).toString(), QStringLiteral("Not sent"));

    // An aircraft that is present but not in the batch.
    QVERIFY(_heartbeat(_px4));
    const QVariantMap monitor = _row(3);
    QCOMPARE(monitor.value(QStringLiteral("inBatch")).toBool(), false);
    QCOMPARE(monitor.value(QStringLiteral("missionSnapshot")).toString(), QString());
    QCOMPARE(monitor.value(QStringLiteral("outcome")).toString(), QStringLiteral("Not sent"));
    QCOMPARE(monitor.value(QStringLiteral("waiting")).toBool(), false);
    QCOMPARE(monitor.value(QStringLiteral("heartbeat")).toString(), QStringLiteral("Fresh"));
    QCOMPARE(monitor.value(QStringLiteral("issueItem")).toInt(), -1);
    // An invalid coordinate gives NaN for both angles, and NaN never equals itself, so it takes
    // isnan() rather than a comparison.
    QVERIFY(std::isnan(monitor.value(QStringLiteral("issueLatitude")).toDouble()));
    QVERIFY(std::isnan(monitor.value(QStringLiteral("issueLongitude")).toDouble()));
    QVERIFY(!monitor.value(QStringLiteral("issueCoordinate")).value<QGeoCoordinate>().isValid());
    // This holds because the heartbeat above made the telemetry fresh. Stale telemetry alone would
    // set attention and hide what the failed check adds next.
    QVERIFY(!monitor.value(QStringLiteral("attention")).toBool());
    // A failed check needs attention, also outside the batch; the batch target waits for its mode.
    _audit->recordPreflight(3, QStringLiteral("failed"), QStringLiteral("Battery low"), 2, QGeoCoordinate(47.5, 8.5));
    QVERIFY(_row(3).value(QStringLiteral("attention")).toBool());
    QCOMPARE(_row(3).value(QStringLiteral("issueLatitude")).toDouble(), 47.5);
    QVERIFY(_row(7).value(QStringLiteral("waiting")).toBool());
}

void DroviFleetAuditTest::rowTimeOuts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");

    // Each reading goes stale on its own 3 s, whatever the heartbeat.
    QTest::newRow("battery") << QStringLiteral("battery") << 64;
    QTest::newRow("mission item") << QStringLiteral("missionItem") << 2;
}

// Ages one reading while heartbeats keep the aircraft itself fresh, so that the reading's own
// time-out is the only thing that can hide it.
void DroviFleetAuditTest::rowTimeOuts()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    ScriptedVehicle &scripted = *_px4.scripted;
    // The new millisecond gives this reading a stamp no earlier one has. The second data row sends
    // to the same aircraft, and the wait below must not end on an old message.
    _clock.advanceMs(1);
    const qint64 sent = _audit->nowMs();
    if (key == QLatin1String("battery")) {
        scripted.send([value](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_sys_status_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 0, 0, 0, 0, 16000, -1,
                                                    static_cast<int8_t>(value), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        });
        QTRY_VERIFY(_state(_px4).batteryMs == sent && _state(_px4).battery == value);
    } else {
        scripted.send([value](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_mission_current_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, static_cast<uint16_t>(value), 6,
                                                         0, 0, 0, 0, 0);
        });
        QTRY_VERIFY(_state(_px4).missionCurrentMs == sent && _state(_px4).missionCurrent == value);
    }
    QVERIFY(_heartbeat(_px4));
    QCOMPARE(_row(3).value(key).toInt(), value);
    // At an age of exactly 3000 ms the value still shows; one millisecond later the row gives -1.
    // The heartbeat after each step renews only the aircraft's stamp, not the reading's.
    _clock.advanceMs(Audit::kFreshMs);
    QVERIFY(_heartbeat(_px4));
    QCOMPARE(_row(3).value(key).toInt(), value);
    _clock.advanceMs(1);
    QVERIFY(_heartbeat(_px4));
    // Shows that the -1 on the next line comes from the reading's own age and not from a stale
    // aircraft.
    QCOMPARE(_row(3).value(QStringLiteral("fresh")).toBool(), true);
    QCOMPARE(_row(3).value(key).toInt(), -1);
}

void DroviFleetAuditTest::missionCountLeavesHomeOut_data()
{
    QTest::addColumn<int>("waypoints");
    QTest::addColumn<int>("count");

    QTest::newRow("home only") << 0 << 0;
    QTest::newRow("home and three items") << 3 << 3;
}

// The count in the row leaves Home out, so a mission of Home alone counts 0, and Home with three
// items counts 3.
void DroviFleetAuditTest::missionCountLeavesHomeOut()
{
    QFETCH(int, waypoints);
    QFETCH(int, count);
    QList<MissionItem *> items = _mission();
    // Home, then the last `waypoints` items.
    while (items.size() > waypoints + 1) {
        // Removing at index 1 keeps Home in front and drops items from the take-off onwards. For
        // three waypoints, one removal turns the five items into four; for none, four removals
        // leave Home alone. A removed item never reaches an upload, so it is deleted here.
        delete items.takeAt(1);
    }
    // The removal leaves gaps, for example 0, 2, 3, 4, and the items have to be numbered by
    // position again before they go to the vehicle.
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setSequenceNumber(i);
    }
    QVERIFY(_upload(_ardupilot.vehicle, items));
    QCOMPARE(_row(7).value(QStringLiteral("missionCount")).toInt(), count);
    QCOMPARE(_row(7).value(QStringLiteral("transferring")).toBool(), false);
    QCOMPARE(_row(7).value(QStringLiteral("uploadState")).toString(), QStringLiteral("uploaded"));
    QCOMPARE(_row(7).value(QStringLiteral("missionVersion")).toString(), _state(_ardupilot).missionVersion);
}

void DroviFleetAuditTest::landedStateAndRecovery_data()
{
    QTest::addColumn<int>("landedState"); // -1: none for more than 3 s
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("airborne");
    QTest::addColumn<bool>("canRecover");
    QTest::addColumn<bool>("airborneConfirmed");

    // Recovery needs both halves: on the ground and disarmed. The next row differs in the armed
    // state alone and loses it.
    QTest::newRow("on ground, disarmed") << int(MAV_LANDED_STATE_ON_GROUND) << false << QStringLiteral("On ground") << true << false;
    QTest::newRow("on ground, armed") << int(MAV_LANDED_STATE_ON_GROUND) << true << QStringLiteral("On ground") << false << false;
    // Disarmed on purpose: "Airborne" comes from the landed state, whatever the armed state says.
    QTest::newRow("in air") << int(MAV_LANDED_STATE_IN_AIR) << false << QStringLiteral("Airborne") << false << true;
    QTest::newRow("landing") << int(MAV_LANDED_STATE_LANDING) << false << QStringLiteral("Transition / unknown") << false << false;
    QTest::newRow("landed state stale") << -1 << false << QStringLiteral("Unknown") << false << false;
}

void DroviFleetAuditTest::landedStateAndRecovery()
{
    QFETCH(int, landedState);
    QFETCH(bool, armed);
    QFETCH(QString, airborne);
    QFETCH(bool, canRecover);
    QFETCH(bool, airborneConfirmed);

    // This sets what the next heartbeat will report. The audit learns of it with the _heartbeat()
    // below, which also comes after the clock step, so in the stale row only the landed state is
    // out of date.
    _px4.scripted->setArmed(armed);
    if (landedState >= 0) {
        _landedState(_px4, static_cast<uint8_t>(landedState));
    } else {
        // On the ground a moment ago: older than 3 s it says nothing.
        _landedState(_px4, MAV_LANDED_STATE_ON_GROUND);
        _clock.advanceMs(Audit::kFreshMs + 1);
    }
    QVERIFY(_heartbeat(_px4));
    QVariantMap row = _row(3);
    QCOMPARE(row.value(QStringLiteral("armed")).toString(), armed ? QStringLiteral("Armed") : QStringLiteral("Disarmed"));
    QCOMPARE(row.value(QStringLiteral("airborne")).toString(), airborne);
    QCOMPARE(row.value(QStringLiteral("canRecover")).toBool(), canRecover);
    QCOMPARE(row.value(QStringLiteral("airborneConfirmed")).toBool(), airborneConfirmed);
    QCOMPARE(row.value(QStringLiteral("recovery")).toString(), QStringLiteral("Awaiting site confirmation"));
    QVERIFY(!row.value(QStringLiteral("recovered")).toBool());

    // Only a recoverable aircraft takes the operator's confirmation; unknown ids change nothing.
    QSignalSpy changed(_audit.get(), &Audit::changed);
    // The two calls together must give at most one signal: aircraft 3 when it can be recovered,
    // and nothing for id 99. The clock does not move here, so the periodic tick cannot add to the
    // count.
    _audit->confirmRecovery(3);
    _audit->confirmRecovery(99);
    QCOMPARE(changed.count(), canRecover ? 1 : 0);
    QCOMPARE(_state(_px4).siteConfirmed, canRecover);
    row = _row(3);
    QCOMPARE(row.value(QStringLiteral("recovered")).toBool(), canRecover);
    QCOMPARE(row.value(QStringLiteral("recovery")).toString(),
             canRecover ? QStringLiteral("Site confirmed") : QStringLiteral("Awaiting site confirmation"));
    if (canRecover) {
        // An armed heartbeat takes the confirmation back.
        _px4.scripted->setArmed(true);
        QVERIFY(_heartbeat(_px4));
        QVERIFY(!_state(_px4).siteConfirmed);
        // The confirmation does not come back when the aircraft is disarmed again; the operator
        // has to give it anew.
        _px4.scripted->setArmed(false);
        QVERIFY(_heartbeat(_px4));
        QCOMPARE(_row(3).value(QStringLiteral("recovery")).toString(), QStringLiteral("Awaiting site confirmation"));
    }
    _px4.scripted->setArmed(false);
    QVERIFY(_heartbeat(_px4));
}

// Uses an aircraft of its own, system 14, because the case ends with its disconnection and the two
// shared aircraft have to stay connected.
void DroviFleetAuditTest::rowsOfBatchTargets()
{
    ScriptedVehicle::Options options;
    options.systemId = 14;
    options.heartbeatIntervalMs = 0;
    VehicleTestSupport::LinkedVehicle aircraft;
    QVERIFY(aircraft.start(options, QStringLiteral("Audit link E")));
    aircraft.vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
    QTRY_VERIFY(_audit->aircraft(14));
    aircraft.scripted->setArmed(true);
    QVERIFY(_heartbeat(aircraft));
    QVERIFY(_heartbeat(_px4));

    // A stopped staged start: every target whose start was never sent shows it, and an armed
    // target needs attention.
    _audit->beginBatch(QStringLiteral("Take off and run missions"), {aircraft.vehicle.data(), _px4.vehicle.data()});
    // Only aircraft 3 gets a start on record. The difference between rows 3 and 14 after the stop
    // rests on this one entry.
    _audit->recordCommandDispatched(_px4.vehicle, QStringLiteral("start"), MAV_CMD_MISSION_START, QString());
    QVERIFY(!_row(14).value(QStringLiteral("unsentStopped")).toBool());
    QVERIFY(!_row(14).value(QStringLiteral("attention")).toBool());
    _audit->setDispatchStopped(true);
    QVERIFY(_audit->dispatchStopped());
    QVERIFY(_row(14).value(QStringLiteral("unsentStopped")).toBool());
    QVERIFY(_row(14).value(QStringLiteral("attention")).toBool());
    // Three answers to one stop: 14 is a target without a start and shows it, 3 had its start
    // dispatched, and 7 is not in the batch at all.
    QVERIFY(!_row(3).value(QStringLiteral("unsentStopped")).toBool());
    QVERIFY(!_row(7).value(QStringLiteral("unsentStopped")).toBool());
    QVERIFY(_row(7).value(QStringLiteral("connected")).toBool());

    // The target disconnects during the batch: its row stays, with its last mode and update.
    const QString lastMode = _row(14).value(QStringLiteral("lastMode")).toString();
    const QString lastUpdate = _row(14).value(QStringLiteral("lastUpdate")).toString();
    QVERIFY(!lastMode.isEmpty());
    // The scripted side falls silent before the station closes its link. The wait that follows is
    // for the vehicle manager to drop the vehicle, which is when the row changes.
    aircraft.scripted->stop();
    LinkManager::instance()->disconnectLinkConfiguration(aircraft.config.get());
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->getVehicleById(14), 10000);
    // Live values turn to unknown, -1 or 0, because there is no vehicle left to read them from.
    // The last mode and the last update come from the audit's record and survive.
    const QVariantMap gone = _row(14);
    QCOMPARE(gone.value(QStringLiteral("connected")).toBool(), false);
    QCOMPARE(gone.value(QStringLiteral("fresh")).toBool(), false);
    QCOMPARE(gone.value(QStringLiteral("heartbeat")).toString(), QStringLiteral("Unknown / stale"));
    QCOMPARE(gone.value(QStringLiteral("mode")).toString(), QStringLiteral("Unknown"));
    QCOMPARE(gone.value(QStringLiteral("armed")).toString(), QStringLiteral("Unknown"));
    QCOMPARE(gone.value(QStringLiteral("battery")).toInt(), -1);
    QCOMPARE(gone.value(QStringLiteral("attention")).toBool(), true);
    QCOMPARE(gone.value(QStringLiteral("lastMode")).toString(), lastMode);
    QCOMPARE(gone.value(QStringLiteral("lastUpdate")).toString(), lastUpdate);
    QCOMPARE(gone.value(QStringLiteral("parameters")).toString(), QStringLiteral("Not ready"));
    QCOMPARE(gone.value(QStringLiteral("identity")).toString(), QString());
    QCOMPARE(gone.value(QStringLiteral("missionCount")).toInt(), 0);

    // The journal holds the batch's dispatch and the disconnection, each with the rows of its
    // moment.
    QFile journal(_audit->journalPath());
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QList<QPair<QString, int>> events;
    QJsonObject disconnected;
    // The journal holds one JSON object per line. The split can leave an empty last piece; it
    // parses to an empty object, whose batch is an empty string, and the filter below skips it
    // like the lines of other batches.
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("batch")).toString() != _audit->batch()) {
            continue;
        }
        // Events about the whole batch carry no aircraft of their own and read as id 0 here, which
        // is how "batch" and "mission-snapshot" are expected below.
        events.append({record.value(QStringLiteral("event")).toString(), record.value(QStringLiteral("vehicleId")).toInt()});
        if (record.value(QStringLiteral("event")).toString() == QLatin1String("disconnected")) {
            disconnected = record;
        }
    }
    // Only the first three events and the last one are fixed, so events in between do not fail the
    // case.
    QCOMPARE(events.mid(0, 3), (QList<QPair<QString, int>>{{QStringLiteral("batch"), 0}, {QStringLiteral("mission-snapshot"), 0},
                                                            {QStringLiteral("command-dispatched"), 3}}));
    QCOMPARE(events.last(), (QPair<QString, int>(QStringLiteral("disconnected"), 14)));
    const QJsonArray journalRows = disconnected.value(QStringLiteral("rows")).toArray();
    QCOMPARE(journalRows.last().toObject().value(QStringLiteral("vehicleId")).toInt(), 14);
    // The default of true makes a row without the key fail, instead of passing as disconnected.
    QCOMPARE(journalRows.last().toObject().value(QStringLiteral("connected")).toBool(true), false);

    // The next batch without it: gone from the rows, kept in the history.
    _audit->beginBatch(QStringLiteral("Pause"), {_px4.vehicle.data()});
    QVERIFY(_row(14).isEmpty());
    QVERIFY(!_audit->dispatchStopped());
    // The batch that has just ended stands first in the history. Its archive holds the two targets
    // in id order, 3 and then 14, without aircraft 7, which is why index 1 is the lost one.
    const QVariantList archived = _audit->history().first().toMap().value(QStringLiteral("rows")).toList();
    QCOMPARE(archived.size(), 2);
    QCOMPARE(archived.at(1).toMap().value(QStringLiteral("vehicleId")).toInt(), 14);
    // The archived row keeps the state of its time, although the new batch has already cleared
    // dispatchStopped().
    QCOMPARE(archived.at(1).toMap().value(QStringLiteral("unsentStopped")).toBool(), true);
}

void DroviFleetAuditTest::telemetryFromTheOwnComponent()
{
    ScriptedVehicle &scripted = *_px4.scripted;
    const uint8_t systemId = static_cast<uint8_t>(scripted.options().systemId);
    // The baseline for showing that the gimbal's heartbeat is not counted as the aircraft's.
    const quint64 heartbeats = _state(_px4).heartbeatCount;

    // A gimbal of the same system: its heartbeat and its text change nothing.
    constexpr uint8_t gimbal = MAV_COMP_ID_GIMBAL;
    mavlink_message_t message;
    (void) mavlink_msg_heartbeat_pack_chan(systemId, gimbal, scripted.channel(), &message, MAV_TYPE_GIMBAL, MAV_AUTOPILOT_INVALID, 0, 0, 0);
    scripted.sendMessage(message);
    // The text field is 50 bytes wide. The array has that full size and the initialiser fills the
    // rest with zeros, so the pack call has 50 defined bytes to copy.
    char gimbalText[50] = "gimbal says hello";
    (void) mavlink_msg_statustext_pack_chan(systemId, gimbal, scripted.channel(), &message, MAV_SEVERITY_INFO, gimbalText, 0, 0);
    scripted.sendMessage(message);

    // A text of exactly 50 bytes has no terminating zero and is taken whole.
    const QString fifty = QStringLiteral("PreArm: battery below minimum, check the voltages!");
    QCOMPARE(fifty.toUtf8().size(), 50);
    scripted.sendStatusText(fifty);
    QTRY_COMPARE(_state(_px4).flightMessage, fifty);
    // The gimbal's messages went out before the aircraft's own text on the same link. Once that
    // text shows, they have been handled too, so an unchanged count means ignored and not merely
    // late.
    QCOMPARE(_state(_px4).heartbeatCount, heartbeats);

    scripted.send([](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
        (void) mavlink_msg_mission_current_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 4, 6, 0, 0, 0, 0, 0);
    });
    scripted.send([](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
        (void) mavlink_msg_extended_sys_state_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 0, MAV_LANDED_STATE_ON_GROUND);
    });
    const auto sysStatus = [&scripted](int8_t battery) {
        scripted.send([battery](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_sys_status_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 0, 0, 0, 0, 16000, -1, battery, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0);
        });
    };
    // Sent last of the three messages. When the battery value is there, the mission item and the
    // landed state sent before it have arrived as well and can be compared without a wait of their
    // own.
    sysStatus(57);
    QTRY_COMPARE(_state(_px4).battery, 57);
    QCOMPARE(_state(_px4).missionCurrent, 4);
    QCOMPARE(_state(_px4).missionCurrentMs, _audit->nowMs());
    QCOMPARE(_state(_px4).landedState, quint32(MAV_LANDED_STATE_ON_GROUND));
    QCOMPARE(_state(_px4).landedStateMs, _audit->nowMs());
    QCOMPARE(_state(_px4).batteryMs, _audit->nowMs());

    // MAVLink 2 drops trailing zero bytes: a battery of 0 arrives as a payload that ends before
    // the field, and still reads 0.
    _clock.advanceMs(10);
    sysStatus(0);
    // Waits for the stamp, which is new after the 10 ms step, and only then reads the value.
    QTRY_COMPARE(_state(_px4).batteryMs, _audit->nowMs());
    QCOMPARE(_state(_px4).battery, 0);
}

void DroviFleetAuditTest::rowsModelFollowsTelemetryWhileMerged()
{
    // A view merges the rows at its own pace; while it does, a flight mode that changes reaches
    // the rows model with the next turn of the event loop, not at the view's next merge.
    ScriptedVehicle &scripted = *_ardupilot.scripted;
    const uint32_t modeBefore = scripted.flightState().customMode;
    // QVERIFY and QCOMPARE leave the function when they fail. The guard puts the flight mode back
    // on that way out too, for the cases that follow.
    const auto restore = qScopeGuard([&]() { scripted.flightState().customMode = modeBefore; });
    QVERIFY(_heartbeat(_ardupilot));
    // Stands in for a view's merge. It brings the model up to date and starts the time during
    // which the model follows changes by itself.
    _audit->updateRowsModel();
    DroviFleetRowsModel *const model = _audit->rowsModel();
    const QString before = model->rowOf(7).value(QStringLiteral("mode")).toString();
    QVERIFY(!before.isEmpty());

    for (const uint32_t mode : {2u, 5u}) {
        // Each step has to be a real change. If the aircraft began in mode 5, for example, the
        // steps are 2 and then 3 instead of 2 and 5.
        scripted.flightState().customMode = (mode == modeBefore) ? 3u : mode;
        QVERIFY(_heartbeat(_ardupilot));
        const QString changed = _row(7).value(QStringLiteral("mode")).toString();
        // The rows already show the new mode while the model still holds the old one; without this
        // check the next step could pass on a model that had never lagged.
        QVERIFY(changed != model->rowOf(7).value(QStringLiteral("mode")).toString());
        // Moves no time but runs what is due now, which is the update the heartbeat scheduled.
        _clock.advanceMs(0);
        QCOMPARE(model->rowOf(7).value(QStringLiteral("mode")).toString(), changed);
    }

    // No view merged for longer than the follow time: the model waits for the next merge.
    _clock.advanceMs(Audit::kRowsModelFollowMs + 1);
    scripted.flightState().customMode = modeBefore;
    QVERIFY(_heartbeat(_ardupilot));
    const QString shown = model->rowOf(7).value(QStringLiteral("mode")).toString();
    _clock.advanceMs(0);
    // Nothing was scheduled this time: the last merge is longer ago than the follow time. Only
    // updateRowsModel() below brings the model up to date.
    QCOMPARE(model->rowOf(7).value(QStringLiteral("mode")).toString(), shown);
    _audit->updateRowsModel();
    QCOMPARE(model->rowOf(7).value(QStringLiteral("mode")).toString(), _row(7).value(QStringLiteral("mode")).toString());
}

void DroviFleetAuditTest::uploadGivesVersionAndReadBackVerifies_data()
{
    QTest::addColumn<int>("waypoints");
    QTest::newRow("a few items") << 3;
    // Hashed over several turns of the event loop.
    QTest::newRow("hundreds of items") << 300;
}

void DroviFleetAuditTest::uploadGivesVersionAndReadBackVerifies()
{
    QFETCH(int, waypoints);
    Vehicle *const vehicle = _ardupilot.vehicle;
    // Other cases upload to this aircraft too, so the counter is compared with its value at the
    // start. From 0, the three uploads here would be named v1, v2 and v3.
    const quint32 uploadsBefore = _state(_ardupilot).uploadCounter;
    QVERIFY(_upload(vehicle, _mission(30.0, waypoints)));
    // A reference on purpose: the wait for the version below polls the live record, and a copy
    // would stay empty.
    const Audit::AircraftState &state = _state(_ardupilot);
    QCOMPARE(state.uploadState, QStringLiteral("uploaded"));
    // The upload state is set when the transfer ends, but the digest can need further turns of the
    // event loop, so the version is waited for separately.
    QTRY_VERIFY(!state.missionVersion.isEmpty());
    QCOMPARE(state.uploadCounter, uploadsBefore + 1);
    // A version is "v", the upload count, a middle dot and twelve lowercase hex digits. The
    // capture keeps the digits for comparison with the later uploads.
    const QRegularExpression version(QStringLiteral("^v%1 · ([0-9a-f]{12})$").arg(state.uploadCounter));
    const QRegularExpressionMatch first = version.match(state.missionVersion);
    QVERIFY2(first.hasMatch(), qPrintable(state.missionVersion));
    // ArduPilot keeps Home as item 0: all the items went to the vehicle.
    QCOMPARE(state.uploadedItems.size(), waypoints + 2);
    QCOMPARE(state.uploadedItems.at(1).command(), int(MAV_CMD_NAV_TAKEOFF));
    // The digest names the compact JSON text of the array of the items the vehicle holds.
    QJsonArray sent;
    for (const MissionItem &item : state.uploadedItems) {
        QJsonObject json;
        item.save(json);
        sent.append(json);
    }
    const QByteArray sentText = QJsonDocument(sent).toJson(QJsonDocument::Compact);
    // Twelve of the 64 hex digits of the SHA-256 are kept. The text is rebuilt from the items in
    // the record, so item order, every saved field and the compact JSON form all go into the
    // digest; a change to any of them changes the version of the same mission.
    QCOMPARE(first.captured(1), QString::fromLatin1(QCryptographicHash::hash(sentText, QCryptographicHash::Sha256).toHex().left(12)));
    QCOMPARE(state.readbackItem, -1);
    QVERIFY(state.missionFile.isEmpty());

    QVERIFY(_readBack(vehicle));
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("verified"));
    QCOMPARE(_state(_ardupilot).readbackDetail, QString());
    QCOMPARE(_state(_ardupilot).readbackItem, -1);

    // The version counts uploads and names the content: the same mission again keeps the digest,
    // another one changes it.
    QVERIFY(_upload(vehicle, _mission(30.0, waypoints)));
    // Waits for the complete string, since the version may still be on its way when the upload
    // ends. The count went up by one while the digest stayed.
    QTRY_COMPARE(_state(_ardupilot).missionVersion, QStringLiteral("v%1 · %2").arg(uploadsBefore + 2).arg(first.captured(1)));
    // One metre of altitude is the only difference from the two missions before, and it is enough
    // for another digest.
    QVERIFY(_upload(vehicle, _mission(31.0, waypoints)));
    QTRY_VERIFY(_state(_ardupilot).missionVersion.startsWith(QStringLiteral("v%1 · ").arg(uploadsBefore + 3)));
    QVERIFY(!_state(_ardupilot).missionVersion.endsWith(first.captured(1)));
}

void DroviFleetAuditTest::readBackFindsTheChangedItem_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("atAircraft");

    // A waypoint's issue is where the waypoint is; a take-off's is where the aircraft stands.
    QTest::newRow("waypoint altitude") << 3 << false;
    QTest::newRow("take-off altitude") << 1 << true;
}

void DroviFleetAuditTest::readBackFindsTheChangedItem()
{
    QFETCH(int, item);
    QFETCH(bool, atAircraft);
    Vehicle *const vehicle = _ardupilot.vehicle;
    // The issue of a take-off needs a known aircraft position, so telemetry is sent and its
    // arrival waited for before the mission goes up.
    if (atAircraft) {
        _ardupilot.scripted->sendTelemetry();
        QTRY_VERIFY(vehicle->coordinate().isValid());
    }

    QVERIFY(_upload(vehicle, _mission()));
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("uploaded"));
    // Changes what the vehicle holds behind the station's back: item 3 goes from 30 to 35 m, item
    // 1 from 20 to 25 m. The read-back then differs from the uploaded items in just this one.
    _store->items(MAV_MISSION_TYPE_MISSION)[item].z += 5.0f;

    QVERIFY(_readBack(vehicle));
    const Audit::AircraftState &state = _state(_ardupilot);
    QCOMPARE(state.uploadState, QStringLiteral("mismatch"));
    QCOMPARE(state.readbackItem, item);
    QVERIFY(state.readbackDetail.contains(QString::number(item)));
    QCOMPARE(state.issueItem, item);
    const MissionItem &uploaded = state.uploadedItems.at(item);
    // param5 and param6 hold latitude and longitude. For item 3 that is 47.399742, 8.546094, the
    // second waypoint.
    const QGeoCoordinate expected = atAircraft ? vehicle->coordinate() : QGeoCoordinate(uploaded.param5(), uploaded.param6());
    // Two invalid coordinates compare equal, so without this check a missing position would pass
    // the comparison below.
    QVERIFY(expected.isValid());
    QCOMPARE(state.issueCoordinate, expected);
}

// The steps build on each other: each failure starts from a known good upload, and each fault is
// switched off right after its transfer, before a failing check could leave the function with it
// still set.
void DroviFleetAuditTest::failedTransfersAndClearing()
{
    Vehicle *const vehicle = _ardupilot.vehicle;
    QVERIFY(_upload(vehicle, _mission()));
    QVERIFY(_readBack(vehicle));
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("verified"));

    // A read-back the vehicle never answers fails; the empty list it ends with is not compared.
    _store->faults.dropListRequests = 100;
    QSignalSpy errors(vehicle->missionManager(), &PlanManager::error);
    QVERIFY(_readBack(vehicle));
    _store->faults.dropListRequests = 0;
    QCOMPARE(errors.count(), 1);
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("failed"));
    // The second argument of the error signal is its text, and the record has to show that text
    // unchanged.
    QCOMPARE(_state(_ardupilot).readbackDetail, errors.at(0).at(1).toString());
    // A failed read-back does not take away what is known to have been uploaded: the five items
    // remain for a later comparison.
    QCOMPARE(_state(_ardupilot).uploadedItems.size(), 5);

    // An upload the vehicle rejects: the error's text stays the detail after the upload ended.
    errors.clear();
    // Item 2 is the first waypoint, so the vehicle rejects the mission in the middle of the
    // transfer.
    _store->faults.rejectSeq = 2;
    QVERIFY(_upload(vehicle, _mission()));
    _store->faults.rejectSeq = -1;
    QCOMPARE(errors.count(), 1);
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("failed"));
    QCOMPARE(_state(_ardupilot).readbackDetail, errors.at(0).at(1).toString());
    // After a rejected upload it is unknown what the vehicle holds, so neither the items nor the
    // version of the earlier mission may stand in the record.
    QVERIFY(_state(_ardupilot).uploadedItems.isEmpty());
    QVERIFY(_state(_ardupilot).missionVersion.isEmpty());

    // A clear the vehicle refuses leaves the mission in doubt; one it does leaves nothing.
    QVERIFY(_upload(vehicle, _mission()));
    QSignalSpy cleared(vehicle->missionManager(), &PlanManager::removeAllComplete);
    _store->faults.rejectClearAll = MAV_MISSION_ERROR;
    vehicle->missionManager()->removeAll();
    // The signal also comes for a clear that was refused, so the wait shows only that the request
    // ended; the state tells the two apart.
    QVERIFY(cleared.wait(10000));
    _store->faults.rejectClearAll = -1;
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("failed"));
    QCOMPARE(_state(_ardupilot).uploadedItems.size(), 5);
    vehicle->missionManager()->removeAll();
    QVERIFY(cleared.wait(10000));
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("missing"));
    QVERIFY(_state(_ardupilot).uploadedItems.isEmpty());

    // A read-back with nothing uploaded stays missing.
    QVERIFY(_readBack(vehicle));
    QCOMPARE(_state(_ardupilot).uploadState, QStringLiteral("missing"));
}

void DroviFleetAuditTest::missionFileOfThePlanView()
{
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    Vehicle *const vehicle = _ardupilot.vehicle;
    // A started plan controller works on the active vehicle, so this has to be in effect before
    // the controllers are made.
    manager->setActiveVehicle(vehicle);
    QTRY_COMPARE(manager->activeVehicle(), vehicle);

    // Plan controllers below a window: the fly view's and one still offline do not count; of
    // the two plan-view controllers for this aircraft the last one found names the file.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto window = std::make_unique<QWindow>();
    const auto plan = [&window, &folder](const QString &name, bool started, bool flyView) {
        // The window is the parent and owns the controllers. Resetting it at the end deletes all
        // four, and the pointers below are not used after that.
        auto *const controller = new PlanMasterController(window.get());
        if (started) {
            controller->start();
        }
        controller->setFlyView(flyView);
        (void) controller->saveToFile(folder.filePath(name));
        return controller;
    };
    const PlanMasterController *const first = plan(QStringLiteral("first.plan"), true, false);
    const PlanMasterController *const second = plan(QStringLiteral("second.plan"), true, false);
    const PlanMasterController *const fly = plan(QStringLiteral("fly.plan"), true, true);
    const PlanMasterController *const offline = plan(QStringLiteral("offline.plan"), false, false);
    // The fly view's controller has the same vehicle and a saved file like the two plan views, so
    // its fly-view flag is the one thing that can rule it out.
    for (const PlanMasterController *controller : {first, second, fly}) {
        QCOMPARE(controller->managerVehicle(), vehicle);
        QVERIFY(!controller->currentPlanFile().isEmpty());
    }
    // Never started, so it has not taken the active vehicle; its saved file must not name this
    // aircraft's mission.
    QVERIFY(offline->managerVehicle() != vehicle);

    QVERIFY(_upload(vehicle, _mission()));
    QCOMPARE(_state(_ardupilot).missionFile, second->currentPlanFile());

    // Without the window no plan names the next upload.
    window.reset();
    QVERIFY(_upload(vehicle, _mission()));
    QCOMPARE(_state(_ardupilot).missionFile, QString());
}

// The rows fix an order of precedence: a stage not sent comes first, then stale telemetry, then a
// rejection, then a confirmed state, and the time-out last. Accepted and confirmed but stale gives
// Unknown; rejected and confirmed while fresh gives Refused.
void DroviFleetAuditTest::outcomeRules_data()
{
    QTest::addColumn<int>("receipt");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("fresh");
    QTest::addColumn<int>("outcome");

    QTest::newRow("not sent, even when stale") << int(Audit::NotSent) << false << false << false << int(Audit::Unsent);
    QTest::newRow("stale telemetry hides a confirmation") << int(Audit::Accepted) << true << false << false << int(Audit::Unknown);
    QTest::newRow("stale telemetry hides a rejection") << int(Audit::Rejected) << false << false << false << int(Audit::Unknown);
    QTest::newRow("rejected although in the target state") << int(Audit::Rejected) << true << false << true << int(Audit::Refused);
    QTest::newRow("confirmed, receipt awaited") << int(Audit::Waiting) << true << false << true << int(Audit::ConfirmedAwaitingAck);
    // The time-out turns a missing receipt from awaited into absent, but it does not take the
    // confirmation away.
    QTest::newRow("confirmed, receipt never came") << int(Audit::Waiting) << true << true << true << int(Audit::ConfirmedWithoutAck);
    QTest::newRow("confirmed and accepted") << int(Audit::Accepted) << true << false << true << int(Audit::StateConfirmed);
    QTest::newRow("confirmed, no receipt needed") << int(Audit::NotRequired) << true << true << true << int(Audit::StateConfirmed);
    QTest::newRow("confirmed, no response") << int(Audit::Missing) << true << false << true << int(Audit::ConfirmedWithoutAck);
    QTest::newRow("no response") << int(Audit::Missing) << false << false << true << int(Audit::Unconfirmed);
    QTest::newRow("accepted, timed out") << int(Audit::Accepted) << false << true << true << int(Audit::Unconfirmed);
    QTest::newRow("no receipt needed, timed out") << int(Audit::NotRequired) << false << true << true << int(Audit::Unconfirmed);
    QTest::newRow("accepted, waiting") << int(Audit::Accepted) << false << false << true << int(Audit::AcceptedWaiting);
    QTest::newRow("awaiting receipt") << int(Audit::Waiting) << false << false << true << int(Audit::AwaitingState);
    QTest::newRow("no receipt needed, waiting") << int(Audit::NotRequired) << false << false << true << int(Audit::AwaitingState);
}

void DroviFleetAuditTest::outcomeRules()
{
    QFETCH(int, receipt);
    QFETCH(bool, confirmed);
    QFETCH(bool, timedOut);
    QFETCH(bool, fresh);
    QFETCH(int, outcome);
    // A static function of four values: it needs no aircraft, no batch and no clock, so these rows
    // do not depend on what earlier cases left behind.
    QCOMPARE(int(Audit::outcomeFor(static_cast<Audit::Receipt>(receipt), confirmed, timedOut, fresh)), outcome);
    QVERIFY(!Audit::outcomeText(outcome).isEmpty());
}

void DroviFleetAuditTest::commandAcknowledgements_data()
{
    QTest::addColumn<int>("recorded");      // the stage's command
    QTest::addColumn<QString>("expectedMode");
    QTest::addColumn<int>("acknowledged");  // the command the station sends and the aircraft acknowledges
    QTest::addColumn<int>("ackResult");     // -1: no acknowledgement at all
    QTest::addColumn<bool>("armedAfter");   // the heartbeat after the acknowledgement shows the aircraft armed
    QTest::addColumn<int>("receipt");
    QTest::addColumn<int>("storedResult");
    QTest::addColumn<int>("storedFailure");
    QTest::addColumn<QString>("outcome");

    const int arm = MAV_CMD_COMPONENT_ARM_DISARM;
    QTest::newRow("accepted, not armed yet") << arm << QString() << arm << int(MAV_RESULT_ACCEPTED) << false << int(Audit::Accepted) << 0 << 0
                                             << QStringLiteral("Accepted · waiting for state confirmation");
    QTest::newRow("accepted and armed") << arm << QString() << arm << int(MAV_RESULT_ACCEPTED) << true << int(Audit::Accepted) << 0 << 0
                                        << QStringLiteral("Target state confirmed");
    // The heartbeat shows the aircraft armed, and still the rejection wins: the state may have
    // another cause than this command.
    QTest::newRow("denied, armed anyway") << arm << QString() << arm << int(MAV_RESULT_DENIED) << true << int(Audit::Rejected)
                                          << int(MAV_RESULT_DENIED) << 0 << QStringLiteral("Rejected · inspect flight controller messages");
    // An answer of "in progress" is not final. The receipt keeps waiting, and neither the result
    // nor the failure code is stored.
    QTest::newRow("in progress, armed") << arm << QString() << arm << int(MAV_RESULT_IN_PROGRESS) << true << int(Audit::Waiting) << -1 << -1
                                        << QStringLiteral("Target state confirmed · awaiting receipt");
    // The record waits for a mode command while the aircraft accepts an arm command. A receipt
    // must match the recorded command, so this one changes nothing.
    QTest::newRow("result of another command") << int(MAV_CMD_DO_SET_MODE) << QStringLiteral("Auto") << arm << int(MAV_RESULT_ACCEPTED)
                                                << false << int(Audit::Waiting) << -1 << -1
                                                << QStringLiteral("Waiting for state confirmation");
    // The command queue gives up by itself here, and the receipt becomes Missing with the result
    // the queue reports, not one from the aircraft.
    QTest::newRow("no response") << arm << QString() << arm << -1 << false << int(Audit::Missing) << int(MAV_RESULT_FAILED) << 1
                                 << QStringLiteral("Execution unconfirmed · inspect current mode");
}

void DroviFleetAuditTest::commandAcknowledgements()
{
    QFETCH(int, recorded);
    QFETCH(QString, expectedMode);
    QFETCH(int, acknowledged);
    QFETCH(int, ackResult);
    QFETCH(bool, armedAfter);
    QFETCH(int, receipt);
    QFETCH(int, storedResult);
    QFETCH(int, storedFailure);
    QFETCH(QString, outcome);

    Vehicle *const vehicle = _ardupilot.vehicle;
    ScriptedVehicle &scripted = *_ardupilot.scripted;
    MavCommandQueue *const queue = vehicle->mavCommandQueue();
    // An unanswered command gives up within moments instead of seconds.
    const bool unanswered = ackResult < 0;
    // For answered rows the limit is raised to 60000 ms, so that the queue cannot give up before
    // the case has sent its acknowledgement.
    queue->setTiming(unanswered ? 10 : MavCommandQueue::responseCheckIntervalMs, unanswered ? 30 : 60000,
                     MavCommandQueue::highLatencyAckTimeoutMs);
    _answersByHand = true;
    // Runs on every way out, also when a check fails, so the next row starts with commands
    // answered as usual and the queue on its normal timing.
    const auto restoreTiming = qScopeGuard([this, queue]() {
        _answersByHand = false;
        queue->setTiming(MavCommandQueue::responseCheckIntervalMs, MavCommandQueue::ackTimeoutMs, MavCommandQueue::highLatencyAckTimeoutMs);
    });
    // Starts each row disarmed, so that an armed state can only come from the heartbeat sent after
    // the acknowledgement.
    scripted.setArmed(false);
    QVERIFY(_heartbeat(_ardupilot));

    _audit->beginBatch(QStringLiteral("Take off"), {vehicle});
    const QString stage = (recorded == MAV_CMD_COMPONENT_ARM_DISARM) ? QStringLiteral("arm") : QStringLiteral("mode");
    // The acknowledgement is sent by hand further down, after the dispatch is on record, so it
    // always finds a waiting record.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), static_cast<MAV_CMD>(acknowledged), false, 1.0f);
    _audit->recordCommandDispatched(vehicle, stage, recorded, expectedMode);
    QCOMPARE(int(_state(_ardupilot).commands.value(stage).receipt), int(Audit::Waiting));

    if (ackResult >= 0) {
        scripted.sendMessage(VehicleTestSupport::commandAck(scripted, static_cast<uint16_t>(acknowledged), static_cast<uint8_t>(ackResult)));
    }
    // The heartbeat follows the acknowledgement on the same link: once it is counted, the
    // acknowledgement was handled.
    scripted.setArmed(armedAfter);
    QVERIFY(_heartbeat(_ardupilot));
    // Polled for the unanswered row: its receipt changes when the queue gives up, and no heartbeat
    // marks that moment.
    QTRY_COMPARE(int(_state(_ardupilot).commands.value(stage).receipt), receipt);

    // A copy. After the final answer below, the record has to be read again.
    const Audit::CommandRecord record = _state(_ardupilot).commands.value(stage);
    QCOMPARE(record.command, recorded);
    QCOMPARE(record.ackResult, storedResult);
    QCOMPARE(record.failureCode, storedFailure);
    QCOMPARE(Audit::receiptText(record.receipt).isEmpty(), false);
    QCOMPARE(_audit->outcomeText(_state(_ardupilot), record), outcome);
    QCOMPARE(Audit::outcomeRecord(_state(_ardupilot)).command, recorded);

    if (ackResult == MAV_RESULT_IN_PROGRESS) {
        // The final answer overwrites the waiting receipt.
        scripted.sendMessage(VehicleTestSupport::commandAck(scripted, static_cast<uint16_t>(acknowledged), MAV_RESULT_ACCEPTED));
        QTRY_COMPARE(int(_state(_ardupilot).commands.value(stage).receipt), int(Audit::Accepted));
        QCOMPARE(_audit->outcomeText(_state(_ardupilot), _state(_ardupilot).commands.value(stage)),
                 QStringLiteral("Target state confirmed"));
    }
}

void DroviFleetAuditTest::modeChangeWithoutReceipt()
{
    Vehicle *const vehicle = _px4.vehicle;
    ScriptedVehicle &scripted = *_px4.scripted;
    FirmwarePlugin *const firmware = vehicle->firmwarePlugin();
    const QString pause = firmware->pauseFlightMode();
    const QString rtl = firmware->rtlFlightMode();
    uint8_t baseMode = 0;
    uint32_t pauseMode = 0;
    // Asks the firmware plugin which custom mode number belongs to the pause mode, so that the
    // scripted heartbeat can report that mode without a number written here.
    QVERIFY(firmware->setFlightMode(vehicle, pause, &baseMode, &pauseMode));

    _audit->beginBatch(QStringLiteral("Pause"), {vehicle});
    // The batch number depends on how many batches ran before, so it is taken from the name
    // itself. For "Batch 6 · Pause", section 1 between the blanks is "6", and the rest of the form
    // is what gets checked.
    QCOMPARE(_audit->batch(), QStringLiteral("Batch %1 · Pause").arg(_audit->batch().section(QLatin1Char(' '), 1, 1)));

    // Already in the pause mode before the dispatch: that heartbeat cannot confirm it.
    scripted.flightState().customMode = pauseMode;
    QVERIFY(_heartbeat(_px4));
    QCOMPARE(_state(_px4).lastMode, pause);

    vehicle->setFlightMode(pause);
    _audit->recordCommandDispatched(vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, pause);
    Audit::CommandRecord record = _state(_px4).commands.value(QStringLiteral("mode"));
    QCOMPARE(int(record.receipt), int(Audit::NotRequired));
    QCOMPARE(Audit::receiptText(record.receipt), QStringLiteral("SET_MODE has no command receipt"));
    // The record remembers the heartbeat count at the dispatch. Only a higher count can confirm
    // the target, which keeps out the heartbeat sent before it, although it already showed the
    // right mode.
    QCOMPARE(record.heartbeatBaseline, _state(_px4).heartbeatCount);
    QVERIFY(!record.targetConfirmed);
    QCOMPARE(_audit->outcomeText(_state(_px4), record), QStringLiteral("Waiting for state confirmation"));

    // The next heartbeat does.
    QVERIFY(_heartbeat(_px4));
    record = _state(_px4).commands.value(QStringLiteral("mode"));
    QVERIFY(record.targetConfirmed);
    // The time of confirmation is that of the heartbeat that confirmed it, to the millisecond, and
    // not the time at which somebody looked.
    QCOMPARE(QDateTime::fromString(record.targetConfirmedUtc, Qt::ISODateWithMs).toMSecsSinceEpoch(), _state(_px4).lastUpdateUtcMs);
    QCOMPARE(_audit->outcomeText(_state(_px4), record), QStringLiteral("Target state confirmed"));

    // Stale telemetry makes every sent stage unknown; a fresh heartbeat brings the outcome back.
    _clock.advanceMs(Audit::kFreshMs + 1);
    Audit::Outcome outcome = Audit::Unsent;
    QCOMPARE(_audit->outcomeText(_state(_px4), record, &outcome), QStringLiteral("State unknown · telemetry stale or disconnected"));
    QCOMPARE(outcome, Audit::Unknown);
    QVERIFY(_heartbeat(_px4));
    // The same copy of the record gives another outcome, because the outcome is worked out from
    // the current state on each call and not stored.
    QCOMPARE(_audit->outcomeText(_state(_px4), record, &outcome), QStringLiteral("Target state confirmed"));
    QCOMPARE(outcome, Audit::StateConfirmed);

    // The stage sent again replaces the record; a mode that never shows is unconfirmed once
    // 15 s passed since the dispatch.
    vehicle->setFlightMode(rtl);
    _audit->recordCommandDispatched(vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, rtl);
    QVERIFY(!_state(_px4).commands.value(QStringLiteral("mode")).targetConfirmed);
    QVERIFY(_heartbeat(_px4));
    record = _state(_px4).commands.value(QStringLiteral("mode"));
    QVERIFY(!record.targetConfirmed);
    QCOMPARE(_audit->outcomeText(_state(_px4), record), QStringLiteral("Waiting for state confirmation"));
    // One millisecond before the time-out. The heartbeat that follows is needed, since the
    // telemetry would otherwise be stale and the outcome would be unknown instead of waiting.
    _clock.advanceMs(Audit::kReceiptTimeoutMs - 1);
    QVERIFY(_heartbeat(_px4));
    QCOMPARE(_audit->outcomeText(_state(_px4), record), QStringLiteral("Waiting for state confirmation"));
    // At exactly 15000 ms the time-out counts. The last heartbeat is 1 ms old, so the telemetry is
    // fresh and only the dispatch's age changes the text.
    _clock.advanceMs(1);
    QCOMPARE(_audit->outcomeText(_state(_px4), record), QStringLiteral("Execution unconfirmed · inspect current mode"));
    QCOMPARE(Audit::outcomeRecord(_state(_px4)).expectedMode, rtl);
}

void DroviFleetAuditTest::dispatchNeedsABatchTarget()
{
    // A batch of the ArduPilot aircraft only: the PX4 aircraft's dispatch leaves no trace, and
    // the new batch dropped the records of the previous one.
    QSignalSpy batches(_audit.get(), &Audit::batchChanged);
    // The null entry stands for a vehicle that has gone meanwhile; it is passed over and the batch
    // still starts with the other one.
    _audit->beginBatch(QStringLiteral("Return"), {_ardupilot.vehicle.data(), nullptr});
    QCOMPARE(batches.count(), 1);
    QVERIFY(_audit->batch().endsWith(QStringLiteral(" · Return")));
    QVERIFY(_state(_ardupilot).inBatch);
    QVERIFY(!_state(_px4).inBatch);
    QVERIFY(_state(_px4).commands.isEmpty());

    // Connected after the batch began, so its signals are not in the count and the two ignored
    // dispatches must leave it at 0.
    QSignalSpy changed(_audit.get(), &Audit::changed);
    _audit->recordCommandDispatched(_px4.vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("Return"));
    _audit->recordCommandDispatched(nullptr, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("Return"));
    QVERIFY(_state(_px4).commands.isEmpty());
    QCOMPARE(changed.count(), 0);
    // With no command on record, outcomeRecord() gives a default record, which reads as not sent.
    QCOMPARE(int(Audit::outcomeRecord(_state(_px4)).receipt), int(Audit::NotSent));
    QCOMPARE(_audit->outcomeText(_state(_px4), Audit::outcomeRecord(_state(_px4))), QStringLiteral("Not sent"));

    // ArduPilot acknowledges mode commands: its receipt is awaited.
    _audit->recordCommandDispatched(_ardupilot.vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("RTL"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(int(_state(_ardupilot).commands.value(QStringLiteral("mode")).receipt), int(Audit::Waiting));
    QCOMPARE(Audit::receiptText(Audit::Waiting), QStringLiteral("Awaiting receipt"));
    // A number that is no receipt gives an empty text rather than that of some other receipt.
    QCOMPARE(Audit::receiptText(42), QString());
}

// A record outlives its vehicle as long as nothing replaces it, but a new vehicle with the same id
// must not inherit its evidence: commands sent to the old one prove nothing about the new one.
void DroviFleetAuditTest::reconnectedAircraftStartsOver()
{
    // A batch target with a record full of evidence.
    ScriptedVehicle::Options options;
    options.systemId = 12;
    options.heartbeatIntervalMs = 0;
    VehicleTestSupport::LinkedVehicle aircraft;
    QVERIFY(aircraft.start(options, QStringLiteral("Audit link C")));
    QTRY_VERIFY(_audit->aircraft(12));
    _audit->beginBatch(QStringLiteral("Return"), {aircraft.vehicle.data()});
    _audit->recordCommandDispatched(aircraft.vehicle, QStringLiteral("mode"), MAV_CMD_DO_SET_MODE, QStringLiteral("RTL"));
    aircraft.scripted->sendStatusText(QStringLiteral("Going home"));
    QTRY_COMPARE(_audit->aircraft(12)->flightMessage, QStringLiteral("Going home"));

    // Its link goes: the record stays, without a vehicle.
    aircraft.scripted->stop();
    LinkManager::instance()->disconnectLinkConfiguration(aircraft.config.get());
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->getVehicleById(12), 10000);
    const Audit::AircraftState *state = _audit->aircraft(12);
    QVERIFY(state);
    // The record's vehicle pointer has cleared itself, so code that reads the record has to check
    // it before use.
    QVERIFY(!state->vehicle);
    QVERIFY(state->inBatch);
    QVERIFY(state->commands.contains(QStringLiteral("mode")));
    QCOMPARE(state->flightMessage, QStringLiteral("Going home"));

    // It comes back as a new vehicle object: everything starts over.
    VehicleTestSupport::LinkedVehicle again;
    // The same options give the same system id 12 on another link, so the vehicle manager makes a
    // second vehicle under the old id.
    QVERIFY(again.start(options, QStringLiteral("Audit link D")));
    // A record for 12 already exists, so finding one proves nothing. The wait is for the record to
    // point at the new vehicle.
    QTRY_COMPARE(_audit->aircraft(12)->vehicle.data(), again.vehicle.data());
    // Fetched again, because the earlier pointer may no longer lead to the current record.
    state = _audit->aircraft(12);
    QVERIFY(!state->inBatch);
    QVERIFY(state->commands.isEmpty());
    QVERIFY(state->flightMessage.isEmpty());
    QCOMPARE(state->uploadState, QStringLiteral("missing"));
    // Takes the aircraft off the station again, so that the vehicle manager is left with the two
    // shared aircraft.
    again.scripted->stop();
    LinkManager::instance()->disconnectLinkConfiguration(again.config.get());
    QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->getVehicleById(12), 10000);
}

void DroviFleetAuditTest::registeredForQml()
{
    // The registration comes before the engine and the component. Otherwise the import would fail,
    // and the component would be in error for the wrong reason.
    qml_register_types_MOX();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import MOX\nDroviFleetAudit {}\n", QUrl());
    // The import is known but the type cannot be created from QML, as the audit belongs to its
    // controller. An error alone could have other causes, so the check below looks for the reason
    // given and prints the whole error text when it differs.
    QVERIFY(component.isError());
    QVERIFY2(component.errorString().contains(QStringLiteral("Owned by reruzaraz")), qPrintable(component.errorString()));
}

// The macro supplies main(). The class with Q_OBJECT is defined in this .cpp file, so the
// generated .moc has to be included after it; without that, the slots and their meta-object would
// be missing at link time.
QTEST_MAIN(DroviFleetAuditTest)
#include "tst_DroviFleetAudit.moc"
