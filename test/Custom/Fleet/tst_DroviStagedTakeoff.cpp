// The staged fleet takeoff with three scripted ArduPilot copters on loopback UDP links, on a
// manual clock: Guided mode and item 1 one aircraft at a time, the second read-back, arming in one
// pass, the mission starts one at a time and the wait for every aircraft at its takeoff altitude;
// and the deviations that stop further commands, each with its text.

#include "FleetTakeoffFixture.h"

using Preflight = DroviPreflightController;

// One fixture serves the whole run. It is started once in initTestCase(), put back by reset()
// before each data row and stopped at the end, so a row may script faults into its aircraft
// without undoing them itself. The aircraft ids are 11, 12 and 13, in the order of the fixture's
// list and of the controller's rows.
class DroviStagedTakeoffTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fullSequence_data();
    void fullSequence();
    void stops_data();
    void stops();
    void airborneAtTakeoffAltitude_data();
    void airborneAtTakeoffAltitude();

private:
    /// Ready, then execute.
    bool _execute();
    QString _status(int id) const;
    FleetTakeoffFixture _f;
};

namespace {
// Compared both with the controller's message and, behind the "dispatch-stopped: " prefix, with
// the last journal event, so the two places must carry identical text.
const QString kStageTimeout = QStringLiteral("The current stage timed out. Stopping further takeoffs. Check each aircraft whose commands "
                                             "were sent; do not assume the entire fleet is airborne.");
const QString kSuccess = QStringLiteral("AUTO, airborne state, and mission takeoff altitude are confirmed for the entire fleet. Check "
                                        "subsequent mission status individually; simultaneous takeoff or continuous formation keeping is "
                                        "not guaranteed.");
// Given to the waits for Idle that follow the mission starts, where the simulated aircraft have to
// gain height for the stage to finish.
constexpr double kClimbPerTick = 0.5; // seconds of simulated flight per tick
} // namespace

void DroviStagedTakeoffTest::initTestCase()
{
    QVERIFY(_f.start("tst_DroviStagedTakeoff", this));
}

void DroviStagedTakeoffTest::cleanupTestCase()
{
    QVERIFY(_f.stopAll());
}

void DroviStagedTakeoffTest::init()
{
    QVERIFY(_f.reset());
}

// Returns a bool because QVERIFY leaves its function with a plain return, which does not compile
// in a function with a result. The callers wrap the call in QVERIFY instead.
bool DroviStagedTakeoffTest::_execute()
{
    // Without a completed preflight there is nothing to execute, and no message is printed here.
    // The warning further down belongs only to a refused execute().
    if (!_f.reachReady()) {
        return false;
    }
    const bool started = _f.preflight()->execute();
    if (!started) {
        qWarning() << "Not started:" << _f.preflight()->message();
    }
    return started;
}

QString DroviStagedTakeoffTest::_status(int id) const
{
    // Rows arrive as variant maps and are searched by id. An id that is not listed yields a null
    // string, so a comparison with an expected status fails cleanly instead of reading a wrong
    // row.
    for (const QVariant &row : _f.preflight()->rows()) {
        if (row.toMap().value(QStringLiteral("vehicleId")).toInt() == id) {
            return row.toMap().value(QStringLiteral("status")).toString();
        }
    }
    return QString();
}

void DroviStagedTakeoffTest::fullSequence_data()
{
    QTest::addColumn<int>("setCurrentResult");

    QTest::newRow("set-current accepted") << int(MAV_RESULT_ACCEPTED);
    // The flight controller does not know the command but reports item 1 as current.
    QTest::newRow("set-current unsupported") << int(MAV_RESULT_UNSUPPORTED);
}

void DroviStagedTakeoffTest::fullSequence()
{
    QFETCH(int, setCurrentResult);
    for (FleetTakeoffFixture::Aircraft &aircraft : _f.fleetAircraft) {
        // Scripted before _execute(), because the first aircraft's preparation begins inside that
        // call. The rest of the test is identical for both rows: an unsupported answer must lead
        // to the same complete sequence as an accepted one.
        aircraft.commands->script(MAV_CMD_DO_SET_MISSION_CURRENT, {setCurrentResult});
    }
    // Baselines for the counters, read before the launch. A count of n must later be exactly n +
    // 1, which catches a command sent twice as well as one that was not sent.
    QList<int> armsBefore;
    QList<int> startsBefore;
    for (FleetTakeoffFixture::Aircraft &aircraft : _f.fleetAircraft) {
        armsBefore.append(aircraft.commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM));
        startsBefore.append(aircraft.commands->receivedCount(MAV_CMD_MISSION_START));
    }
    QVERIFY(_execute());
    // No tick has run since execute() returned, so the stage and the cleared ready flag are
    // effects of the call itself.
    QCOMPARE(_f.preflight()->stage(), Preflight::GuidedMode);
    QVERIFY(!_f.preflight()->ready());
    // The second aircraft is switched only after the first reported Guided and item 1.
    QCOMPARE(_status(11), QStringLiteral("Preparing Guided mode while disarmed"));
    // Aircraft 12 still shows the result of its preflight check, which proves that its mode change
    // has not begun.
    QCOMPARE(_status(12), QStringLiteral("Complete readback; every item matches"));

    QVERIFY(_f.tickUntil([this]() { return _f.preflight()->stage() == Preflight::AwaitingAirborne; }));
    for (int i = 0; i < 3; ++i) {
        FleetTakeoffFixture::Aircraft &aircraft = _f.fleetAircraft[static_cast<size_t>(i)];
        QVERIFY(aircraft.linked.scripted->armed());
        // Arming and mission start are both checked at this point because AwaitingAirborne is
        // entered only after the last start was accepted; one command of each kind per aircraft is
        // the whole budget.
        QCOMPARE(aircraft.commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), armsBefore.at(i) + 1);
        QCOMPARE(aircraft.commands->receivedCount(MAV_CMD_MISSION_START), startsBefore.at(i) + 1);
        // Normal arming: nothing forced.
        QCOMPARE(aircraft.commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[1], 0.0f);
    }
    QCOMPARE(_f.preflight()->message(), QStringLiteral("All mission start commands were accepted. Waiting for AUTO, airborne state, and "
                                                       "takeoff altitude from each aircraft."));
    // Accepted commands are not yet a success; that takes the observed AUTO mode, airborne state
    // and altitude.
    QVERIFY(!_f.preflight()->succeeded());

    // Success and every kind of stop both end in Idle, so the stage alone does not tell them
    // apart. The message and succeeded() are checked for that reason.
    QVERIFY(_f.tickUntil([this]() { return _f.preflight()->stage() == Preflight::Idle; }, 600, kClimbPerTick));
    QCOMPARE(_f.preflight()->message(), kSuccess);
    QVERIFY(_f.preflight()->succeeded());
    for (const QVariant &row : _f.preflight()->rows()) {
        const QVariantMap map = row.toMap();
        QVERIFY(map.value(QStringLiteral("started")).toBool());
        QVERIFY(map.value(QStringLiteral("airborne")).toBool());
        QCOMPARE(map.value(QStringLiteral("status")).toString(),
                 QStringLiteral("AUTO, airborne state, and takeoff altitude confirmed. See the aircraft card for current mission status"));
    }
    // The journal has the receipt of every command stage.
    for (int id = 11; id <= 13; ++id) {
        const DroviFleetAudit::AircraftState *const state = _f.fleet->audit()->aircraft(id);
        // Ends the test here when the journal has no entry for this id, before the pointer is
        // used.
        QVERIFY(state);
        // The whole key list is compared, so an additional command stage in the journal fails the
        // test just as a missing one does.
        QCOMPARE(state->commands.keys(), QStringList({QStringLiteral("arm"), QStringLiteral("mode"), QStringLiteral("start")}));
        QCOMPARE(state->commands.value(QStringLiteral("arm")).receipt, DroviFleetAudit::Accepted);
        QCOMPARE(state->commands.value(QStringLiteral("start")).receipt, DroviFleetAudit::Accepted);
        QCOMPARE(state->commands.value(QStringLiteral("start")).command, int(MAV_CMD_MISSION_START));
        QCOMPARE(state->commands.value(QStringLiteral("mode")).command, int(MAV_CMD_DO_SET_MODE));
        QCOMPARE(state->checkDetail, QStringLiteral("Checks consumed by launch; monitor actual flight state"));
    }
}

namespace {
// Travels through an int column of the data table, which spares the enum a metatype declaration.
// The values are cast on the way in and matched by the switches in stops().
enum Deviation {
    SetCurrentDenied,
    ArmingRejected,
    ArmedByHandDuringReadback,
    DisarmDelay,
    ThirdModeAfterStart,
    GuidedAfterStart,
};
}

// The text column is the complete operator message, including the number of the aircraft that
// caused the stop. It shows that the deviation was attributed to the right aircraft and not merely
// noticed.
void DroviStagedTakeoffTest::stops_data()
{
    QTest::addColumn<int>("deviation");
    QTest::addColumn<QString>("text");

    QTest::newRow("set-current denied")
        << int(SetCurrentDenied) << QStringLiteral("Aircraft 12: cannot confirm that the mission starts with its first takeoff item. Takeoff stopped.");
    QTest::newRow("arming rejected") << int(ArmingRejected)
                                     << QStringLiteral("Aircraft 12: normal arming rejected or unconfirmed. Fleet mission start is blocked; "
                                                       "armed aircraft require manual handling.");
    QTest::newRow("armed by hand during the second read-back")
        << int(ArmedByHandDuringReadback) << QStringLiteral("Aircraft 13 was armed outside this batch. Stop and check again.");
    QTest::newRow("DISARM_DELAY 10") << int(DisarmDelay)
                                     << QStringLiteral("Aircraft 11: the flight controller's automatic disarming window is approaching. "
                                                       "Stopping further takeoffs; protections are not changed or extended.");
    QTest::newRow("third mode after the start") << int(ThirdModeAfterStart)
                                                << QStringLiteral("Aircraft 11 left mission mode. Stopping further takeoffs.");
    QTest::newRow("Guided 15 s after the start") << int(GuidedAfterStart)
                                                 << QStringLiteral("Aircraft 11: mission start was accepted but AUTO is unconfirmed. Take "
                                                                   "over aircraft whose commands were sent individually.");
}

// Runs in three steps around the common path: the first switch prepares faults that must exist
// before the launch, the second acts at a certain moment of the sequence, and the third checks
// what is particular to the case. A deviation without work in one step falls to its default
// branch.
void DroviStagedTakeoffTest::stops()
{
    QFETCH(int, deviation);
    QFETCH(QString, text);
    FleetTakeoffFixture::Aircraft &first = _f.aircraft(11);
    qint64 stoppedAfterMs = -1; // when the stop came, measured from a stamp the case takes

    switch (deviation) {
    case SetCurrentDenied:
        _f.aircraft(12).commands->script(MAV_CMD_DO_SET_MISSION_CURRENT, {MAV_RESULT_DENIED});
        // The denial alone would not be enough evidence: as the unsupported row of fullSequence()
        // shows, a command that was not accepted can still pass when item 1 is reported as
        // current. With the report off there is no confirmation at all.
        _f.aircraft(12).takeoff->reportMissionCurrent = false;
        break;
    case ArmingRejected:
        _f.aircraft(12).commands->script(MAV_CMD_COMPONENT_ARM_DISARM, {MAV_RESULT_DENIED});
        break;
    case DisarmDelay:
        // The last aircraft accepts its arming but never reports armed: the fleet waits in the
        // arming stage.
        QVERIFY(_f.setParameter(first, QStringLiteral("DISARM_DELAY"), 10));
        _f.aircraft(13).commands->script(MAV_CMD_COMPONENT_ARM_DISARM, {MAV_RESULT_ACCEPTED});
        break;
    case GuidedAfterStart:
        // The start command is still accepted, but the aircraft stays in Guided, so the controller
        // waits for an AUTO mode that does not come.
        first.takeoff->startSwitchesToAuto = false;
        break;
    default:
        break;
    }
    QVERIFY(_execute());

    switch (deviation) {
    case ArmedByHandDuringReadback: {
        // The first read-back of the second pass waits for one re-request.
        first.missions->faults.dropListRequests = 1;
        QVERIFY(_f.tickUntil([this]() { return _status(11) == QStringLiteral("Mode prepared; reading back the mission again"); }));
        QCOMPARE(_f.preflight()->stage(), Preflight::Readback);
        _f.aircraft(13).linked.scripted->setArmed(true);
        QVERIFY(_f.round(_f.aircraft(13)));
        // The armed state travels over a real UDP link, so the station's vehicle is polled until
        // it shows it. Going on earlier could let the read-back end before the controller can see
        // the arming.
        QTRY_VERIFY(_f.aircraft(13).linked.vehicle->armed());
        break;
    }
    case DisarmDelay: {
        QVERIFY(_f.tickUntil([&first]() { return first.linked.vehicle->armed(); }));
        QCOMPARE(_f.preflight()->stage(), Preflight::Arming);
        const qint64 armedAt = _f.preflight()->members().first().armMs;
        qint64 stoppedAt = -1;
        // Takes the time inside the signal, at the moment the stage turns Idle, instead of after
        // tickUntil() returns, when the clock may have moved on. The test for a negative value
        // keeps the first stop if further changes are signalled.
        const QMetaObject::Connection watch = connect(_f.preflight(), &Preflight::changed, this, [this, &stoppedAt]() {
            if ((stoppedAt < 0) && (_f.preflight()->stage() == Preflight::Idle)) {
                stoppedAt = _f.preflight()->nowMs();
            }
        });
        QVERIFY(_f.tickUntil([this]() { return _f.preflight()->stage() == Preflight::Idle; }));
        // The lambda writes to stoppedAt, which lives only in this block, while the controller
        // goes on emitting changed afterwards. The connection must therefore end here.
        disconnect(watch);
        // Both stamps are in the controller's clock. For example, an arming at 20000 and a stop at
        // 28000 give 8000, the earliest value accepted below.
        stoppedAfterMs = stoppedAt - armedAt;
        break;
    }
    case ThirdModeAfterStart:
        QVERIFY(_f.tickUntil([this]() { return _f.preflight()->members().first().startSent; }));
        // Loiter is neither the Guided mode the aircraft came from nor the AUTO mode it should
        // enter, so the controller must report a departure from the mission and not a late mode
        // change.
        first.linked.scripted->flightState().customMode = ScriptedVehicleTakeoff::kLoiterMode;
        break;
    case GuidedAfterStart:
        QVERIFY(_f.tickUntil([this]() { return _f.preflight()->members().first().startSent; }));
        break;
    default:
        break;
    }
    // DisarmDelay has already reached Idle in its own wait, without climbing; the other cases run
    // on to their stop here.
    QVERIFY(_f.tickUntil([this]() { return _f.preflight()->stage() == Preflight::Idle; }, 400, kClimbPerTick));
    QCOMPARE(_f.preflight()->message(), text);
    QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
    // A stop is never shown as a success.
    QVERIFY(!_f.preflight()->succeeded());

    switch (deviation) {
    case ArmingRejected:
        // The others may already be armed; they are left as they are and say so.
        QCOMPARE(_status(11), QStringLiteral("Arming sent but mission not started; verify and handle manually"));
        QVERIFY(_f.aircraft(11).linked.scripted->armed());
        QVERIFY(_f.aircraft(11).commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[0] == 1.0f);
        break;
    case DisarmDelay:
        // DISARM_DELAY 10: at 8 s after the arming command, not before.
        QVERIFY(stoppedAfterMs >= 8000);
        // The limit is looked at on ticks, so the stop may come late by less than one tick. A stop
        // a full tick late means that a check was missed.
        QVERIFY(stoppedAfterMs < 8000 + Preflight::kTickMs);
        break;
    case GuidedAfterStart:
        QCOMPARE(_status(11), QStringLiteral("Mission start sent; verify aircraft state. Stopping this operation does not stop its flight"));
        break;
    default:
        break;
    }
    // A stop never commands an aircraft: nothing was disarmed.
    for (FleetTakeoffFixture::Aircraft &aircraft : _f.fleetAircraft) {
        const ScriptedVehicle::Command arm = aircraft.commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM);
        // An aircraft may have received no arm command at all, for instance when the stop came
        // during the Guided stage; the zero command allows for that. Otherwise param1 of the last
        // one must be 1, which arms, where 0 would disarm.
        QVERIFY(arm.command == 0 || arm.params[0] == 1.0f);
    }
}

// The two rows sit on either side of the limit: 10 m less the 1 m margin is 9.0 m, which counts as
// reached, while 8.9 m does not.
void DroviStagedTakeoffTest::airborneAtTakeoffAltitude_data()
{
    QTest::addColumn<double>("climbTo");
    QTest::addColumn<bool>("airborne");

    // Takeoff altitude 10 m, 1 m margin.
    QTest::newRow("9.0 m") << 9.0 << true;
    QTest::newRow("8.9 m") << 8.9 << false;
}

void DroviStagedTakeoffTest::airborneAtTakeoffAltitude()
{
    QFETCH(double, climbTo);
    QFETCH(bool, airborne);
    // Only aircraft 12 gets the limited climb. The other two reach their altitude in both rows, so
    // a single low aircraft must be enough to withhold the success.
    _f.aircraft(12).takeoff->startAltitude = climbTo;
    QVERIFY(_execute());
    QVERIFY(_f.tickUntil([this]() { return _f.preflight()->stage() == Preflight::AwaitingAirborne; }));
    const qint64 stageStart = _f.preflight()->nowMs();
    // Whole seconds of climb at a time, the ticks running in between.
    for (int second = 0; (second < 200) && (_f.preflight()->stage() != Preflight::Idle); ++second) {
        QVERIFY(_f.advanceWithTelemetry(1000, 1000, 1.0));
    }
    // Row 0 is aircraft 11 and row 1 is aircraft 12. The flags are read after the return to Idle,
    // so they have to outlast the operation.
    QVERIFY(_f.preflight()->rows().at(0).toMap().value(QStringLiteral("airborne")).toBool());
    QCOMPARE(_f.preflight()->rows().at(1).toMap().value(QStringLiteral("airborne")).toBool(), airborne);
    if (airborne) {
        QCOMPARE(_f.preflight()->message(), kSuccess);
        QVERIFY(_f.preflight()->succeeded());
    } else {
        // The stage's 120 s run out.
        QCOMPARE(_f.preflight()->message(), kStageTimeout);
        QVERIFY(!_f.preflight()->succeeded());
        // stageStart is read after tickUntil() has noticed the new stage, which can be later than
        // its true start. The measured span may then be short by up to a tick, and the lower bound
        // allows for it.
        QVERIFY(_f.preflight()->nowMs() - stageStart >= 120000 - Preflight::kTickMs);
        QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + kStageTimeout);
    }
}

// The test class is declared in a source file, so its moc output has to be included below the
// class for the Q_OBJECT code to be compiled.
QTEST_MAIN(DroviStagedTakeoffTest)
#include "tst_DroviStagedTakeoff.moc"
