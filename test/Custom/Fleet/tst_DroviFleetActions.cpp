// The fleet controller's batch actions with scripted ArduPilot copters on loopback UDP links and a
// manual clock: the confirmation and its 30 s window, one command per aircraft with its journal
// record, results settled only by flight-mode telemetry (confirmed, timed out after 15 s, link
// lost, disconnected), and the eligibility refusals. The aircraft send heartbeats only when a test
// or a mode change makes them, so their links are never judged lost unless a test says so. Two
// aircraft behind one UDP source port (a radio bridge) are told apart by their system ids.

#include "../../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "DroviFleetController.h"
#include "Fleet/DroviFleetAudit.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFlightModes.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleSharedLink.h"
#include "VehicleLinkManager.h"
#include "VehicleSupports.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using Fleet = DroviFleetController;
using Modes = ScriptedVehicleFlightModes;

// Drives a real station and one fleet controller against simulated copters, and checks what the
// controller reports, what its audit and journal record, and what each aircraft received. The
// aircraft, the manual clock and the controller are shared by the test slots: initTestCase()
// connects the aircraft, uploads a mission to the first and then builds the controller, and init()
// brings everything back to Loiter before each run. A test selects aircraft, prepares an action,
// executes it and reads the result by vehicle id. Two kinds of time run side by side: the
// controller's windows move only with advanceMs(), while telemetry arrives in real time as the
// QTRY macros run the event loop. Slots run in the order declared, and the first one depends on
// being first.
class DroviFleetActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pauseSettlesByFlightMode();
    void confirmationExpires_data();
    void confirmationExpires();
    void eligibility_data();
    void eligibility();
    void runIndividualMissions();
    void receiptsDoNotSettle_data();
    void receiptsDoNotSettle();
    void lostTargets_data();
    void lostTargets();
    void twoAircraftBehindOneSourcePort();

private:
    // One simulated aircraft together with the station's view of it. The object must outlive its
    // use on the link, so the shared ones are members and lostTargets() keeps its own on the
    // stack.
    struct Aircraft {
        VehicleTestSupport::LinkedVehicle linked;
        // Set by the setup callback in _startAircraft(); null until then.
        Modes *modes = nullptr;
        // The simulator holds system ids as uint32_t, while the controller and the audit are asked
        // with int.
        int id() const { return static_cast<int>(linked.scripted->options().systemId); }
        Vehicle *vehicle() const { return linked.vehicle.data(); }
    };
    /// An armed copter flying Loiter; `prepare` runs before its first heartbeat.
    bool _startAircraft(Aircraft &aircraft, uint32_t systemId, const std::function<void(ScriptedVehicle &)> &prepare = {});
    /// A heartbeat of the aircraft's own component, waited for until the audit counted it.
    bool _heartbeat(Aircraft &aircraft);
    // Replaces the whole selection. Changing the selection drops a prepared action, so call this
    // before prepareAction().
    void _select(const QList<int> &ids);
    // The status text of the aircraft's result, or an empty string when the current results hold
    // none for it.
    QString _status(int vehicleId) const;
    /// Journal records of `event` for `vehicleId`.
    int _journalCount(const QString &event, int vehicleId) const;

    // Removed from disk with the test object, together with everything saved beneath it.
    QTemporaryDir _saveDir;
    // Declared before _fleet, which is given its address: members are destroyed in reverse order,
    // so the clock outlives the controller.
    ManualRuntimeScheduler _clock;
    Aircraft _first;    ///< id 12, the first row
    Aircraft _second;   ///< id 11
    Aircraft _stubborn; ///< id 13: acknowledges mode changes and keeps its mode
    Aircraft _noGuided; ///< id 14: its modes lack Guided
    // Null until the end of initTestCase(). _startAircraft() does not touch it and can run
    // earlier; the other helpers dereference it.
    std::unique_ptr<Fleet> _fleet;
};

// Returns true once the station itself sees the aircraft armed, airborne and in Loiter, and false
// if the link does not start or that state does not arrive within 10 s. Later steps can therefore
// rely on the station's state, not just on the simulator's.
bool DroviFleetActionsTest::_startAircraft(Aircraft &aircraft, uint32_t systemId, const std::function<void(ScriptedVehicle &)> &prepare)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    // Zero turns periodic heartbeats off, so a test decides when telemetry arrives.
    options.heartbeatIntervalMs = 0;
    const bool started = aircraft.linked.start(options, QStringLiteral("Fleet action link %1").arg(systemId), [&](ScriptedVehicle &scripted) {
        aircraft.modes = Modes::install(scripted);
        scripted.setArmed(true);
        scripted.flightState().customMode = Modes::loiterMode;
        // Runs after the defaults are set, so a caller can override the armed state or the mode.
        if (prepare) {
            prepare(scripted);
        }
    });
    if (!started) {
        return false;
    }
    // With no regular heartbeats the link looks silent. The second value is a full day, 24 * 3600
    // * 1000 = 86,400,000, so silence during a test run does not count as a lost link; the
    // link-loss tests replace it with a tiny one.
    aircraft.vehicle()->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
    aircraft.vehicle()->missionManager()->setAckTimeouts(50, 200);
    Vehicle *const vehicle = aircraft.vehicle();
    // All three must hold together: batch actions refuse a disarmed aircraft, and a mission start
    // refuses one on the ground.
    return QTest::qWaitFor([vehicle]() { return vehicle->armed() && vehicle->airborne() && (vehicle->flightMode() == QStringLiteral("Loiter")); }, 10000);
}

// Compares the audit's counter with its value before sending: with 5 counted so far, it waits for
// at least 6. An aircraft the audit does not know yet counts as 0. Returns false after 10 s
// without a new heartbeat.
bool DroviFleetActionsTest::_heartbeat(Aircraft &aircraft)
{
    const DroviFleetAudit *const audit = _fleet->audit();
    const int id = aircraft.id();
    const quint64 before = audit->aircraft(id) ? audit->aircraft(id)->heartbeatCount : 0;
    aircraft.linked.scripted->sendHeartbeat();
    return QTest::qWaitFor([audit, id, before]() { return audit->aircraft(id) && (audit->aircraft(id)->heartbeatCount > before); }, 10000);
}

void DroviFleetActionsTest::_select(const QList<int> &ids)
{
    // Clearing comes first so that ids left from an earlier call do not stay selected; an empty
    // list just clears.
    _fleet->selectAll(false);
    for (const int id : ids) {
        _fleet->setSelected(id, true);
    }
}

// An empty string differs from every expected status, so a QTRY_COMPARE on it keeps polling until
// a result appears.
QString DroviFleetActionsTest::_status(int vehicleId) const
{
    for (const Fleet::Result &result : _fleet->actionResults()) {
        if (result.vehicleId == vehicleId) {
            return result.status;
        }
    }
    return QString();
}

// Reads the journal from disk on every call, so it sees what has really been written. The count
// covers the whole run, not just the current batch. A file that cannot be opened gives 0, the same
// as no matching record.
int DroviFleetActionsTest::_journalCount(const QString &event, int vehicleId) const
{
    QFile file(_fleet->audit()->journalPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    int count = 0;
    // One JSON object per line. The empty piece after the last newline parses to an empty object,
    // whose event is empty and whose id is 0, so it matches no aircraft.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        count += ((record.value(QStringLiteral("event")).toString() == event) && (record.value(QStringLiteral("vehicleId")).toInt() == vehicleId)) ? 1 : 0;
    }
    return count;
}

// The order matters: settings first, then the aircraft in row order, then the mission, and the
// controller last. The row order 12, 11, 13, 14 is relied on by the confirmation text and by the
// lookup of row 0.
void DroviFleetActionsTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetActions");
    QVERIFY(_saveDir.isValid());
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    // Set before any aircraft connects or the controller exists, so that the save path already
    // points to the temporary directory when they start.
    CommsTestSupport::appSettings()->savePath()->setRawValue(_saveDir.path());

    // Rows follow the order of arrival, not the ids.
    QVERIFY(_startAircraft(_first, 12, [](ScriptedVehicle &scripted) { (void) ScriptedVehicleMission::install(scripted); }));
    QVERIFY(_startAircraft(_second, 11));
    QVERIFY(_startAircraft(_stubborn, 13));
    // From here on a requested mode leaves this aircraft in Loiter, which keeps its results open
    // until they time out.
    _stubborn.modes->ignoreModeChanges = true;
    QVERIFY(_startAircraft(_noGuided, 14, [](ScriptedVehicle &scripted) {
        ScriptedVehicleAutopilot *const autopilot = ScriptedVehicleAutopilot::install(scripted);
        // Guided is left out, while RTL and Brake stay. That is what lets eligibility() expect a
        // refused return but an accepted pause for aircraft 14.
        autopilot->modes = {{QStringLiteral("Stabilize"), Modes::stabilizeMode, 0, 0}, {QStringLiteral("Auto"), Modes::autoMode, 0, 0},
                            {QStringLiteral("Loiter"), Modes::loiterMode, 0, 0},       {QStringLiteral("RTL"), Modes::rtlMode, 0, 0},
                            {QStringLiteral("Land"), Modes::landMode, 0, 0},           {QStringLiteral("Brake"), Modes::brakeMode, 0, 0}};
    }));
    // The station learns the aircraft's own list of modes when the aircraft announces it.
    ScriptedVehicleAutopilot::install(*_noGuided.linked.scripted)->announceModesChanged();
    Vehicle *const noGuided = _noGuided.vehicle();
    // Until the new list has arrived the station still believes Guided exists, and the refusal
    // case for aircraft 14 would fail.
    QTRY_VERIFY_WITH_TIMEOUT(!noGuided->supports()->guidedMode(), 10000);
    QCOMPARE(noGuided->rtlFlightMode(), QStringLiteral("RTL"));
    QVERIFY(noGuided->supports()->pauseVehicle());

    // Home, take-off and three waypoints on the first aircraft.
    const double latitude = 47.397742;
    const double longitude = 8.545594;
    QList<MissionItem *> items;
    // Sequence 0 is home, at an absolute altitude of 488 m; the items after it use heights
    // relative to home. Home is not part of the controller's mission count, so these five items
    // are reported as 4.
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, latitude, longitude, 488, true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    for (int i = 0; i < 3; ++i) {
        // Gives sequences 2, 3 and 4 at latitudes 47.398742, 47.399742 and 47.400742, each 30 m
        // above home.
        items << new MissionItem(2 + i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, latitude + 0.001 * (i + 1), longitude,
                                 30, true, false);
    }
    // The spy is connected before the upload starts, so the completion signal cannot slip past it.
    QSignalSpy sent(_first.vehicle()->missionManager(), &PlanManager::sendComplete);
    _first.vehicle()->missionManager()->writeMissionItems(items);
    QVERIFY(sent.wait(10000));

    // The aircraft are already connected, so the controller must pick up existing vehicles: four
    // rows are expected at once, without waiting for an event. Its timers follow _clock and stand
    // still unless a test advances it.
    _fleet = std::make_unique<Fleet>(MultiVehicleManager::instance(), nullptr, &_clock);
    QCOMPARE(_fleet->rowCount(), 4);
}

// Qt Test calls this before every test function and again before every data row, so rows cannot
// lean on each other's state.
void DroviFleetActionsTest::init()
{
    // Every result of the previous test settles, every aircraft flies Loiter again.
    _clock.advanceMs(Fleet::kOutcomeWindowMs);
    QVERIFY(!_fleet->busy());
    for (Aircraft *aircraft : {&_first, &_second, &_stubborn, &_noGuided}) {
        // Set on the simulator directly, not through a station command, so it also works for the
        // aircraft that ignores mode requests.
        aircraft->modes->setMode(Modes::loiterMode);
        Vehicle *const vehicle = aircraft->vehicle();
        QTRY_COMPARE(vehicle->flightMode(), QStringLiteral("Loiter"));
    }
    // Clears the selection and with it any action still prepared.
    _select({});
}

void DroviFleetActionsTest::cleanupTestCase()
{
    // The controller goes before the station reset because it was built on the vehicle manager
    // that the reset deals with.
    _fleet.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Follows one Pause batch through both outcomes, confirmed and timed out, then repeats it for
// aircraft that are already in the pause mode. Its batch numbers and journal counts assume that no
// batch has run before, so a test that executes an action must not be placed ahead of it.
void DroviFleetActionsTest::pauseSettlesByFlightMode()
{
    const QList<Aircraft *> targets = {&_first, &_second, &_stubborn};
    _select({13, 11, 12});
    QVERIFY(_fleet->prepareAction(Fleet::Pause));
    // The targets in row order (order of arrival), not in selection or id order.
    QCOMPARE(_fleet->confirmation(),
             QStringLiteral("Pause\nAircraft: 12, 11, 13\nCommands are sent individually; synchronized execution is not guaranteed."));
    QCOMPARE(_fleet->lastError(), QString());

    // Exactly at the end of the window the action is still taken.
    _clock.advanceMs(Fleet::kConfirmationWindowMs);
    // Taken at exactly 30,000 ms after preparing. The "late" row of confirmationExpires() tests
    // the other side, 30,001 ms, which is refused.
    QVERIFY(_fleet->executePreparedAction());
    QCOMPARE(_fleet->confirmation(), QString());
    QVERIFY(_fleet->busy());
    QCOMPARE(_fleet->results().size(), 3);
    const QVariantMap firstResult = _fleet->results().first().toMap();
    QCOMPARE(firstResult.value(QStringLiteral("vehicleId")).toInt(), 12);
    QCOMPARE(firstResult.value(QStringLiteral("status")).toString(), QStringLiteral("Waiting for flight mode telemetry"));
    QCOMPARE(firstResult.value(QStringLiteral("pending")).toBool(), true);
    // The number counts batches since the controller was created.
    QCOMPARE(_fleet->audit()->batch(), QStringLiteral("Batch 1 · Pause"));
    for (Aircraft *aircraft : targets) {
        // The journal holds the dispatch before anything was sent; the aircraft gets Brake.
        const DroviFleetAudit::AircraftState *const state = _fleet->audit()->aircraft(aircraft->id());
        QVERIFY(state && state->inBatch);
        QCOMPARE(state->commands.value(QStringLiteral("mode")).command, int(MAV_CMD_DO_SET_MODE));
        QCOMPARE(state->commands.value(QStringLiteral("mode")).expectedMode, QStringLiteral("Brake"));
        // The journal accumulates over the run, so exactly one record holds only while this is the
        // aircraft's first command.
        QCOMPARE(_journalCount(QStringLiteral("command-dispatched"), aircraft->id()), 1);
        // Read from the simulator, so it proves that the request crossed the link. The audit
        // checks above show just what the station recorded.
        QTRY_VERIFY(aircraft->modes->requestedModes.contains(Modes::brakeMode));
    }

    // Two switch and are confirmed by their telemetry; the third keeps Loiter.
    QTRY_COMPARE(_status(12), QStringLiteral("Mode confirmed: Brake"));
    QTRY_COMPARE(_status(11), QStringLiteral("Mode confirmed: Brake"));
    // Fresh telemetry that still says Loiter must leave the result open, neither confirmed nor
    // failed.
    QVERIFY(_heartbeat(_stubborn));
    QCOMPARE(_stubborn.vehicle()->flightMode(), QStringLiteral("Loiter"));
    QCOMPARE(_status(13), QStringLiteral("Waiting for flight mode telemetry"));
    QVERIFY(_fleet->busy());
    // While one result is open no other action is prepared.
    QVERIFY(!_fleet->prepareAction(Fleet::ReturnToLaunch));
    QCOMPARE(_fleet->lastError(), QStringLiteral("Wait for the current batch operation to return its results."));
    // The clock has not moved since the batch was executed. With a 15,000 ms window this stops at
    // 14,999 ms, where the result must still be open.
    _clock.advanceMs(Fleet::kOutcomeWindowMs - 1);
    QCOMPARE(_status(13), QStringLiteral("Waiting for flight mode telemetry"));
    // One millisecond reaches the end of the window; the added status interval makes sure a status
    // tick falls after it and closes the result.
    _clock.advanceMs(1 + Fleet::kStatusIntervalMs);
    QCOMPARE(_status(13), QStringLiteral("Timed out; mode not confirmed"));
    QVERIFY(!_fleet->busy());
    QCOMPARE(_fleet->results().size(), 3);

    // Aircraft already flying the pause mode get no command and no journal record; the next tick
    // confirms them.
    const int commandsBefore = ScriptedVehicleCommands::install(*_first.linked.scripted)->receivedCount(MAV_CMD_DO_SET_MODE);
    _select({11, 12});
    QVERIFY(_fleet->prepareAction(Fleet::Pause));
    QVERIFY(_fleet->executePreparedAction());
    QCOMPARE(_fleet->audit()->batch(), QStringLiteral("Batch 2 · Pause"));
    // The audit's per-batch commands start empty again with the new batch, while the journal below
    // keeps its one record from batch 1.
    QVERIFY(!_fleet->audit()->aircraft(12)->commands.contains(QStringLiteral("mode")));
    QCOMPARE(_journalCount(QStringLiteral("command-dispatched"), 12), 1);
    _clock.advanceMs(Fleet::kStatusIntervalMs);
    QCOMPARE(_status(12), QStringLiteral("Mode confirmed: Brake"));
    QCOMPARE(_status(11), QStringLiteral("Mode confirmed: Brake"));
    // Waiting for a heartbeat runs the event loop, which gives a stray mode command time to reach
    // the simulator before the counts are compared.
    QVERIFY(_heartbeat(_first));
    QCOMPARE(ScriptedVehicleCommands::install(*_first.linked.scripted)->receivedCount(MAV_CMD_DO_SET_MODE), commandsBefore);
}

// Each row names what happens between preparing and executing; all four must end in the same
// refusal.
void DroviFleetActionsTest::confirmationExpires_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("30001 ms after preparing") << QStringLiteral("late");
    QTest::newRow("nothing prepared") << QStringLiteral("unprepared");
    QTest::newRow("selection changed") << QStringLiteral("selection");
    QTest::newRow("cancelled") << QStringLiteral("cancel");
}

// Whatever invalidates the prepared action, executing must fail with the same message and leave
// the batch and the earlier results as they were.
void DroviFleetActionsTest::confirmationExpires()
{
    QFETCH(QString, change);
    _select({12});
    if (change != QStringLiteral("unprepared")) {
        QVERIFY(_fleet->prepareAction(Fleet::ReturnToLaunch));
        QVERIFY(!_fleet->confirmation().isEmpty());
    }
    if (change == QStringLiteral("late")) {
        _clock.advanceMs(Fleet::kConfirmationWindowMs + 1);
    } else if (change == QStringLiteral("selection")) {
        // Aircraft 11 was not in the prepared action, so the confirmation would no longer describe
        // the selection. It disappears at once, before any attempt to execute.
        _fleet->setSelected(11, true);
        QCOMPARE(_fleet->confirmation(), QString());
    } else if (change == QStringLiteral("cancel")) {
        _fleet->cancelPreparedAction();
    }
    // Taken after the change and just before executing, so a difference later can come only from
    // the refused attempt.
    const QString batch = _fleet->audit()->batch();
    const QVariantList results = _fleet->results();
    QVERIFY(!_fleet->executePreparedAction());
    QCOMPARE(_fleet->lastError(), QStringLiteral("The operation confirmation has expired. Select the operation again."));
    QCOMPARE(_fleet->confirmation(), QString());
    // Nothing sent, no batch, the last results stay.
    QCOMPARE(_fleet->audit()->batch(), batch);
    QCOMPARE(_fleet->results(), results);
    QVERIFY(!_fleet->busy());
    // The refusal does not bring the action back: a second attempt is refused as well.
    QVERIFY(!_fleet->executePreparedAction());
}

// The state text is matched by substring or as a whole in eligibility() and applies to aircraft
// 12. An empty refusal means that the action must be accepted.
void DroviFleetActionsTest::eligibility_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("nothing selected") << int(Fleet::Pause) << QList<int>() << QString() << QStringLiteral("Select aircraft and a valid operation first.");
    // The literal 3 must stay outside the valid operations; a new operation with that value would
    // turn this row into a different case.
    QTest::newRow("unknown action") << 3 << QList<int>({12}) << QString() << QStringLiteral("Select aircraft and a valid operation first.");
    QTest::newRow("disarmed") << int(Fleet::Pause) << QList<int>({12}) << QStringLiteral("disarmed")
                              << QStringLiteral("Aircraft 12: arm each aircraft before using batch operations.");
    // Return is all or nothing: one ineligible aircraft refuses it for every target.
    QTest::newRow("return with one disarmed") << int(Fleet::ReturnToLaunch) << QList<int>({11, 12}) << QStringLiteral("disarmed")
                                              << QStringLiteral("Aircraft 12: arm each aircraft before using batch operations.");
    // Both conditions hold at once, which pins down the order of the checks: the lost link is
    // reported before the disarmed state.
    QTest::newRow("link lost before disarmed") << int(Fleet::ReturnToLaunch) << QList<int>({12}) << QStringLiteral("disarmed, link lost")
                                               << QStringLiteral("Aircraft 12: link lost.");
    // An aircraft without a guided mode would refuse the return itself and send nothing.
    QTest::newRow("return without guided mode") << int(Fleet::ReturnToLaunch) << QList<int>({14}) << QString()
                                                << QStringLiteral("Aircraft 14: operation is not supported.");
    QTest::newRow("pause without guided mode") << int(Fleet::Pause) << QList<int>({14}) << QString() << QString();
    QTest::newRow("return") << int(Fleet::ReturnToLaunch) << QList<int>({11, 12, 13}) << QString() << QString();
    // Aircraft 12 comes first and has a mission, so the refusal has to name 11, the one that lacks
    // it.
    QTest::newRow("missions without a mission") << int(Fleet::StartMission) << QList<int>({12, 11}) << QString()
                                                << QStringLiteral("Aircraft 11: upload and verify its independent mission first.");
    QTest::newRow("mission from the ground") << int(Fleet::StartMission) << QList<int>({12}) << QStringLiteral("on ground")
                                             << QStringLiteral("Aircraft 12: use preflight checks and Take off and run missions to start from the ground.");
}

// Puts aircraft 12 into the row's state, tries to prepare the action and compares the refusal.
// Nothing is executed, so no row sends a command to an aircraft.
void DroviFleetActionsTest::eligibility()
{
    QFETCH(int, action);
    QFETCH(QList<int>, selection);
    QFETCH(QString, state);
    QFETCH(QString, refusal);

    ScriptedVehicle &scripted = *_first.linked.scripted;
    Vehicle *const vehicle = _first.vehicle();
    // Reports the landed state through EXTENDED_SYS_STATE, independently of the armed flag in the
    // heartbeat, so an aircraft can be armed and on the ground.
    const auto landedState = [&scripted](uint8_t landed) {
        scripted.send([landed](uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_extended_sys_state_pack_chan(static_cast<uint8_t>(sysid), compid, channel, out, 0, landed);
        });
    };
    // A failed check returns from the function at once. The guard still runs then, so aircraft 12,
    // which other tests share, does not stay disarmed, landed or lost.
    const auto restore = qScopeGuard([&]() {
        vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        scripted.setArmed(true);
        landedState(MAV_LANDED_STATE_IN_AIR);
        // One heartbeat carries the armed flag and also ends the link loss. The long timing is
        // restored before it, otherwise the link could be judged lost again straight away.
        scripted.sendHeartbeat();
        QTRY_VERIFY(vehicle->armed() && vehicle->airborne() && !vehicle->vehicleLinkManager()->communicationLost());
    });
    // For "disarmed, link lost" this branch and the next both apply. Disarming must come first,
    // because it needs a heartbeat, and a heartbeat would revive a link already lost.
    if (state.contains(QStringLiteral("disarmed"))) {
        scripted.setArmed(false);
        scripted.sendHeartbeat();
        QTRY_VERIFY(!vehicle->armed());
    }
    if (state.contains(QStringLiteral("link lost"))) {
        // With such a short limit the silent link is soon judged lost.
        vehicle->vehicleLinkManager()->setCommLostTiming(20, 1);
        QTRY_VERIFY(vehicle->vehicleLinkManager()->communicationLost());
    }
    if (state == QStringLiteral("on ground")) {
        landedState(MAV_LANDED_STATE_ON_GROUND);
        QTRY_VERIFY(!vehicle->airborne());
        QVERIFY(vehicle->armed());
    }

    _select(selection);
    // Acceptance, message and confirmation must agree: a refusal returns false, sets the error and
    // leaves no confirmation, while an accepted action has an empty error and a confirmation text.
    QCOMPARE(_fleet->prepareAction(action), refusal.isEmpty());
    QCOMPARE(_fleet->lastError(), refusal);
    QCOMPARE(_fleet->confirmation().isEmpty(), !refusal.isEmpty());
    _fleet->cancelPreparedAction();
}

void DroviFleetActionsTest::runIndividualMissions()
{
    // A flying aircraft with its own mission is sent back into it: journaled as the mission
    // start, confirmed by the mission mode.
    _select({12});
    // Row 0 is aircraft 12, the first to connect. The 4 stands for the take-off and three
    // waypoints.
    QCOMPARE(_fleet->data(_fleet->index(0), Fleet::MissionCountRole).toInt(), 4);
    QVERIFY(_fleet->prepareAction(Fleet::StartMission));
    QVERIFY(_fleet->confirmation().startsWith(QStringLiteral("Run individual missions\nAircraft: 12\n")));
    QVERIFY(_fleet->executePreparedAction());
    // Just the ending is compared, since the batch number depends on how many batches earlier
    // tests ran.
    QVERIFY(_fleet->audit()->batch().endsWith(QStringLiteral(" · Run individual missions")));
    // A mission start is filed under "start", while a pause is filed under "mode".
    const DroviFleetAudit::CommandRecord start = _fleet->audit()->aircraft(12)->commands.value(QStringLiteral("start"));
    QCOMPARE(start.command, int(MAV_CMD_MISSION_START));
    QCOMPARE(start.expectedMode, QStringLiteral("Auto"));
    QTRY_COMPARE(_status(12), QStringLiteral("Mode confirmed: Auto"));
    QVERIFY(!_fleet->busy());
}

void DroviFleetActionsTest::receiptsDoNotSettle_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("acknowledged by another component") << QStringLiteral("other component");
    QTest::newRow("acknowledgement of another command") << QStringLiteral("other command");
    QTest::newRow("duplicate acknowledgements") << QStringLiteral("duplicate");
    QTest::newRow("heartbeat of another component in the mode") << QStringLiteral("other heartbeat");
}

// Aircraft 13 gets a Pause it will not follow. Each row then sends a message that could be
// mistaken for success, and the result must stay open until it times out.
void DroviFleetActionsTest::receiptsDoNotSettle()
{
    QFETCH(QString, message);
    ScriptedVehicle &scripted = *_stubborn.linked.scripted;
    // Stops the aircraft's own acknowledgements of ignored requests, so the ones in this test are
    // those it sends itself. The guard restores the shared aircraft even if a check fails.
    _stubborn.modes->acknowledgeIgnored = false;
    const auto restore = qScopeGuard([this]() { _stubborn.modes->acknowledgeIgnored = true; });
    // Sends under the aircraft's system id but with a freely chosen component id, which lets a row
    // speak as another component of the same aircraft.
    const auto send = [&scripted](uint8_t compid, const std::function<void(uint32_t, uint8_t, uint8_t, mavlink_message_t *)> &pack) {
        mavlink_message_t out{};
        pack(scripted.options().systemId, compid, scripted.channel(), &out);
        scripted.sendMessage(out);
    };
    const auto ack = [&](uint8_t compid, uint16_t command) {
        send(compid, [command](uint32_t sysid, uint8_t c, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_command_ack_pack_chan(static_cast<uint8_t>(sysid), c, channel, out, command, MAV_RESULT_ACCEPTED, 0, 0,
                                                     MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId());
        });
    };

    // Cleared before the batch so that the wait below is satisfied by a new request and not by one
    // from an earlier test.
    _stubborn.modes->requestedModes.clear();
    _select({13});
    QVERIFY(_fleet->prepareAction(Fleet::Pause));
    QVERIFY(_fleet->executePreparedAction());
    // The vehicle asks for a mode one request after the other: an earlier one may still run.
    QTRY_VERIFY_WITH_TIMEOUT(!_stubborn.modes->requestedModes.isEmpty(), 15000);
    if (message == QStringLiteral("other component")) {
        ack(MAV_COMP_ID_GIMBAL, MAV_CMD_DO_SET_MODE);
    } else if (message == QStringLiteral("other command")) {
        ack(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_COMPONENT_ARM_DISARM);
    } else if (message == QStringLiteral("duplicate")) {
        ack(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_DO_SET_MODE);
        ack(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_DO_SET_MODE);
    } else {
        // Another component reports Brake, the very mode the batch expects. The station must not
        // take it for the mode of the aircraft.
        send(MAV_COMP_ID_ONBOARD_COMPUTER, [](uint32_t sysid, uint8_t c, uint8_t channel, mavlink_message_t *out) {
            (void) mavlink_msg_heartbeat_pack_chan(static_cast<uint8_t>(sysid), c, channel, out, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA,
                                                   MAV_MODE_FLAG_CUSTOM_MODE_ENABLED | MAV_MODE_FLAG_SAFETY_ARMED, Modes::brakeMode,
                                                   MAV_STATE_ACTIVE);
        });
    }
    // The aircraft's own heartbeat comes after the message and still shows Loiter.
    QVERIFY(_heartbeat(_stubborn));
    _clock.advanceMs(Fleet::kStatusIntervalMs);
    QCOMPARE(_stubborn.vehicle()->flightMode(), QStringLiteral("Loiter"));
    QCOMPARE(_status(13), QStringLiteral("Waiting for flight mode telemetry"));
    QVERIFY(_fleet->busy());
    // Together with the status interval already passed, this goes beyond the window, so the result
    // closes as timed out.
    _clock.advanceMs(Fleet::kOutcomeWindowMs);
    QCOMPARE(_status(13), QStringLiteral("Timed out; mode not confirmed"));
}

// Each row connects a new aircraft under its own id, apart from the four shared ones.
void DroviFleetActionsTest::lostTargets_data()
{
    QTest::addColumn<uint32_t>("systemId");
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<QString>("status");
    QTest::newRow("link lost") << 21u << false << QStringLiteral("Link lost; operation result unknown");
    QTest::newRow("disconnected") << 22u << true << QStringLiteral("Disconnected; operation result unknown");
}

// Opens a result that cannot be confirmed, then takes the aircraft away. The manual clock is not
// advanced after executing, so the result must settle from the loss itself and not from a status
// tick or the timeout.
void DroviFleetActionsTest::lostTargets()
{
    QFETCH(uint32_t, systemId);
    QFETCH(bool, disconnect);
    QFETCH(QString, status);

    Aircraft aircraft;
    QVERIFY(_startAircraft(aircraft, systemId));
    // If the aircraft followed the command, its result could be confirmed before the link is lost.
    aircraft.modes->ignoreModeChanges = true;
    // Becomes null when the station deletes the vehicle, which is how the test sees that it is
    // gone.
    const QPointer<Vehicle> vehicle = aircraft.vehicle();
    const int id = static_cast<int>(systemId);
    // Declared after the aircraft, so it runs first: the vehicle is gone before the simulator is
    // destroyed, and later tests do not find an extra aircraft. In the disconnected row there is
    // nothing left to close.
    const auto gone = qScopeGuard([&]() {
        if (vehicle) {
            LinkManager::instance()->disconnectLink(vehicle->vehicleLinkManager()->primaryLink().get());
        }
        QTRY_VERIFY(!vehicle);
    });

    _select({id});
    QVERIFY(_fleet->prepareAction(Fleet::ReturnToLaunch));
    QVERIFY(_fleet->executePreparedAction());
    QCOMPARE(_status(id), QStringLiteral("Waiting for flight mode telemetry"));
    if (disconnect) {
        LinkManager::instance()->disconnectLink(vehicle->vehicleLinkManager()->primaryLink().get());
        QTRY_VERIFY(!vehicle);
    } else {
        // Shortened only after the batch is under way; a link lost earlier would make
        // prepareAction() refuse.
        vehicle->vehicleLinkManager()->setCommLostTiming(20, 1);
    }
    QTRY_COMPARE(_status(id), status);
    QVERIFY(!_fleet->busy());
}

void DroviFleetActionsTest::twoAircraftBehindOneSourcePort()
{
    // Aircraft 31 and 32 answer from one UDP socket, as two aircraft behind one radio bridge.
    const SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Fleet radio bridge"));
    QVERIFY(config);
    ScriptedVehicleSharedLink bridge;
    // The bridge sends to the station's UDP port, and both aircraft below connect to the bridge,
    // so the station sees a single peer.
    QVERIFY(bridge.start(static_cast<UDPConfiguration *>(config.get())->localPort()));
    std::vector<std::unique_ptr<ScriptedVehicle>> scripted;
    QList<Modes *> modes;
    for (const uint32_t id : {31u, 32u}) {
        ScriptedVehicle::Options options;
        options.systemId = id;
        options.heartbeatIntervalMs = 0;
        scripted.push_back(std::make_unique<ScriptedVehicle>(options));
        // Filled in the same order as the ids: index 0 is aircraft 31 and index 1 is aircraft 32.
        modes << Modes::install(*scripted.back());
        scripted.back()->setArmed(true);
        scripted.back()->flightState().customMode = Modes::loiterMode;
        QVERIFY(scripted.back()->startUdp(bridge.vehiclePort()));
        scripted.back()->sendHeartbeat();
    }
    MultiVehicleManager *const manager = MultiVehicleManager::instance();
    QTRY_VERIFY_WITH_TIMEOUT(manager->getVehicleById(31) && manager->getVehicleById(32), 10000);
    const QList<QPointer<Vehicle>> vehicles = {manager->getVehicleById(31), manager->getVehicleById(32)};
    // The last local declared before the checks, so it runs before the simulators and the bridge
    // are destroyed. Closing the one link must remove both vehicles.
    const auto gone = qScopeGuard([&]() {
        LinkManager::instance()->disconnectLinkConfiguration(config.get());
        QTRY_VERIFY(!vehicles.at(0) && !vehicles.at(1));
    });
    // Confirms the setup itself: without a common link the rest would not test telling aircraft
    // apart by system id.
    QCOMPARE(vehicles.at(0)->vehicleLinkManager()->primaryLink().get(), vehicles.at(1)->vehicleLinkManager()->primaryLink().get());
    for (const QPointer<Vehicle> &vehicle : vehicles) {
        vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() && vehicle->airborne() && (vehicle->flightMode() == QStringLiteral("Loiter")), 10000);
    }

    // Both are listed and both take a batch action.
    QList<int> listed;
    for (int row = 0; row < _fleet->rowCount(); ++row) {
        listed << _fleet->data(_fleet->index(row), Fleet::VehicleIdRole).toInt();
    }
    QVERIFY(listed.contains(31) && listed.contains(32));
    _select({31, 32});
    QVERIFY(_fleet->prepareAction(Fleet::Pause));
    QVERIFY(_fleet->executePreparedAction());
    QTRY_COMPARE(_status(31), QStringLiteral("Mode confirmed: Brake"));
    QTRY_COMPARE(_status(32), QStringLiteral("Mode confirmed: Brake"));

    // A command for one of them is not acted on by the other.
    _select({32});
    QVERIFY(_fleet->prepareAction(Fleet::ReturnToLaunch));
    QVERIFY(_fleet->executePreparedAction());
    QTRY_COMPARE(_status(32), QStringLiteral("Mode confirmed: RTL"));
    QVERIFY(modes.at(1)->requestedModes.contains(Modes::rtlMode));
    // Brake from the first batch shows that requests to aircraft 31 are recorded, which gives the
    // missing RTL on the next line its meaning.
    QVERIFY(modes.at(0)->requestedModes.contains(Modes::brakeMode));
    QVERIFY(!modes.at(0)->requestedModes.contains(Modes::rtlMode));
    QCOMPARE(vehicles.at(0)->flightMode(), QStringLiteral("Brake"));
    QVERIFY(!_fleet->busy());
}

// The test class is declared in this source file, so the moc output has to be included here for
// its slots and meta-object to be compiled in.
QTEST_MAIN(DroviFleetActionsTest)
#include "tst_DroviFleetActions.moc"
