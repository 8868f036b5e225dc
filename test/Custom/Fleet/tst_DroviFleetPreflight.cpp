// The fleet preflight checks with three scripted ArduPilot copters on the ground, each on its own
// loopback UDP link, on a manual clock: the read-back one aircraft at a time, the aircraft gate,
// the fleet-wide checks, the ready state and what ends it. Every stop leaves a
// "dispatch-stopped: <text>" record in the operation journal.

#include "FleetTakeoffFixture.h"
#include "Fleet/DroviRoutePlan.h"

using Preflight = DroviPreflightController;

// Drives the fleet's preflight controller through one shared fixture and compares what it
// publishes, namely its stage, message and rows, with what the fleet's audit has recorded. The
// tests either start from a freshly reset fleet and call prepareTakeoff themselves, or use
// reachReady to begin where the checks have already passed. Telemetry and time move only when a
// test asks for them, so a changed value must first reach the station in a round and then be
// looked at on a controller tick. Read-backs and uploads run over real links, so those waits spin
// the event loop in real time.
class DroviFleetPreflightTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readsBackOneAircraftAtATime();
    void refusedAtPrepare_data();
    void refusedAtPrepare();
    void gateAndFleetFailures_data();
    void gateAndFleetFailures();
    void readyExpiresAfterThirtySeconds();
    void readyPositionTolerance_data();
    void readyPositionTolerance();
    void uploadWhileReadyStops();

private:
    // One fixture serves all the tests, so links and vehicles outlive a single test and anything a
    // test changes must be undone by the reset in init.
    FleetTakeoffFixture _f;
};

void DroviFleetPreflightTest::initTestCase()
{
    QVERIFY(_f.start("tst_DroviFleetPreflight", this));
    // The property must hand out the same controller the fixture uses, and the parent check below
    // ties its lifetime to the fleet, which deletes it as a QObject child.
    QCOMPARE(_f.fleet->property("preflightController").value<Preflight *>(), _f.preflight());
    QCOMPARE(_f.preflight()->parent(), _f.fleet.get());
}

void DroviFleetPreflightTest::cleanupTestCase()
{
    QVERIFY(_f.stopAll());
}

// Qt Test runs this before every test function and again before each data row, so a fault injected
// by one row does not carry over into the next.
void DroviFleetPreflightTest::init()
{
    QVERIFY(_f.reset());
}

void DroviFleetPreflightTest::readsBackOneAircraftAtATime()
{
    // The station's side of every transfer, in order: one aircraft's read-back ends before the
    // next one starts.
    QList<QPair<int, bool>> transfers;
    // Connected before prepareTakeoff, so the first aircraft's start signal is recorded too.
    for (FleetTakeoffFixture::Aircraft &aircraft : _f.fleetAircraft) {
        Vehicle *const vehicle = aircraft.linked.vehicle;
        (void) connect(vehicle->missionManager(), &PlanManager::inProgressChanged, this,
                       [&transfers, vehicle](bool inProgress) { transfers.append({static_cast<int>(vehicle->id()), inProgress}); });
    }
    QSignalSpy changed(_f.preflight(), &Preflight::changed);
    QVERIFY(_f.fleet->prepareTakeoff());
    QVERIFY(_f.preflight()->busy());
    QVERIFY(_f.fleet->busy());
    QCOMPARE(_f.preflight()->stage(), Preflight::Readback);
    QCOMPARE(_f.preflight()->message(), QStringLiteral("Checking actual mission contents on each flight controller. No takeoff commands will "
                                                     "be sent until checks finish."));
    // Another operation waits, and so does the selection.
    QVERIFY(!_f.fleet->prepareTakeoff());
    // The refusal shows in the fleet's own lastError, while the running read-back keeps its
    // message in the controller.
    QCOMPARE(_f.fleet->lastError(), QStringLiteral("Wait for the current operation to finish."));
    _f.fleet->setSelected(12, false);
    // Still 3: deselecting aircraft 12 is ignored while the checks run, so the members being
    // checked stay those that were selected at the start.
    QCOMPARE(_f.fleet->selectedCount(), 3);

    QTRY_VERIFY_WITH_TIMEOUT(!_f.preflight()->busy(), 20000);
    for (FleetTakeoffFixture::Aircraft &aircraft : _f.fleetAircraft) {
        // Drops the connections whose lambdas append to the local list by reference, before that
        // list goes out of scope.
        aircraft.linked.vehicle->missionManager()->disconnect(this);
    }
    // Strict pairs show that nothing overlaps: if aircraft 12 started early, {12, true} would
    // stand before {11, false} and the comparison would fail.
    QCOMPARE(transfers, (QList<QPair<int, bool>>{{11, true}, {11, false}, {12, true}, {12, false}, {13, true}, {13, false}}));
    QVERIFY(_f.preflight()->ready());
    QCOMPARE(_f.preflight()->stage(), Preflight::Ready);
    QVERIFY(!_f.fleet->busy());
    // A lower bound, because the number of progress notifications is not part of what is tested.
    QVERIFY(changed.count() >= 4);
    QCOMPARE(_f.preflight()->message(), QStringLiteral("All mission readbacks match and static route separation checks passed. Confirm takeoff "
                                                     "within 30 seconds. Terrain, obstacles, and real-time collision avoidance have not been "
                                                     "checked."));
    // Only the first line of the confirmation is compared; section cuts the text at the first line
    // break.
    QCOMPARE(_f.preflight()->confirmation().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Aircraft: 11, 12, 13"));
    const QVariantList rows = _f.preflight()->rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        // Rows follow the id order of the fleet, so row i belongs to kFirstId + i; the last of the
        // three is aircraft 13.
        QCOMPARE(row.value(QStringLiteral("vehicleId")).toUInt(), uint(FleetTakeoffFixture::kFirstId + i));
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("Complete readback; every item matches"));
        QVERIFY(row.value(QStringLiteral("verified")).toBool());
        QVERIFY(!row.value(QStringLiteral("started")).toBool());
        const DroviFleetAudit::AircraftState *const state = _f.fleet->audit()->aircraft(FleetTakeoffFixture::kFirstId + i);
        // The pointer is checked first because QVERIFY leaves the test on failure, which keeps the
        // two comparisons below from dereferencing null.
        QVERIFY(state && state->inBatch);
        QCOMPARE(state->checkState, QStringLiteral("passed"));
        QCOMPARE(state->checkDetail, QStringLiteral("Readback, aircraft health and route separation passed"));
    }
    // Only the end of the batch name is compared, so whatever precedes the operation's title is
    // left open.
    QVERIFY(_f.fleet->audit()->batch().endsWith(QStringLiteral("Take off and run missions")));
    // The takeoff altitude of every route, for the airborne test later.
    QCOMPARE(_f.preflight()->members().first().takeoffAltitude, 10.0);
}

void DroviFleetPreflightTest::refusedAtPrepare_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("text");

    const QString count = QStringLiteral("Select 1–16 aircraft and upload or discard pending changes on the planning page first.");
    QTest::newRow("none") << QList<int>() << count;
    // Seventeen copies of id 11, one more than the limit of 16. The list is also full of
    // duplicates, yet the count text is expected, so this row pins the count check ahead of the
    // duplicate check. The parentheses matter: braces would make a list of the two numbers 17 and
    // 11.
    QTest::newRow("seventeen") << QList<int>(17, 11) << count;
    // Three entries pass the count check, so the repeated 12 is what decides. The copies are not
    // adjacent, so comparing neighbours alone would miss them.
    QTest::newRow("the same twice") << QList<int>({12, 11, 12}) << QStringLiteral("Duplicate fleet members.");
}

void DroviFleetPreflightTest::refusedAtPrepare()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, text);
    // A refused check leaves the batch that stands, its receipts and its targets as they are.
    QVERIFY(_f.reachReady());
    const QString batch = _f.fleet->audit()->batch();
    QList<Vehicle *> vehicles;
    for (const int id : ids) {
        vehicles.append(_f.aircraft(id).linked.vehicle.data());
    }
    // Calls the controller directly with a hand-made list instead of going through the fleet's
    // selection. The refusal also ends the ready state reached above, although the batch stays.
    QVERIFY(!_f.preflight()->prepare(vehicles));
    QCOMPARE(_f.preflight()->message(), text);
    QVERIFY(!_f.preflight()->ready());
    QVERIFY(!_f.preflight()->busy());
    QCOMPARE(_f.fleet->audit()->batch(), batch);
    QVERIFY(_f.fleet->audit()->aircraft(11)->inBatch);
    QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
}

namespace {
// Passed through the data table as int, so the enum needs no metatype registration. The faults are
// set on aircraft 12, except UnselectedWithoutLandedState, which acts on 13.
enum Fault {
    LowBattery,
    HighHdop,
    FewSatellites,
    ArmingChecksOff,
    ArmingChecksSkipped,
    PrearmNotReported,
    StaleLandedState,
    UnselectedWithoutLandedState,
    StandingTooClose,
    ReturnWithRallyPoints,
};
}

void DroviFleetPreflightTest::gateAndFleetFailures_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("atPrepare"); // refused by prepare, before any read-back
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("checkState"); // aircraft 12's check in the journal afterwards

    // Gate failures and the standing distance name the aircraft; the other fleet checks only end the
    // operation, which invalidates every member's check.
    const QString failed = QStringLiteral("failed");
    const QString invalid = QStringLiteral("invalid");
    const QString gps = QStringLiteral("Aircraft 12: A 3D GPS fix, at least 6 satellites, and HDOP at most 2 are required.");
    // The numeric rows sit just outside their limits: 29 against 30%, 2.01 against 2, and 5
    // satellites against 6.
    QTest::newRow("battery 29") << int(LowBattery) << true << QStringLiteral("Aircraft 12: Main battery level is unknown or below 30%.") << failed;
    QTest::newRow("HDOP 2.01") << int(HighHdop) << true << gps << failed;
    QTest::newRow("5 satellites") << int(FewSatellites) << true << gps << failed;
    QTest::newRow("ARMING_CHECK 0") << int(ArmingChecksOff) << true
                                    << QStringLiteral("Aircraft 12: Enable complete ARMING_CHECK on the flight controller before checking again.") << failed;
    QTest::newRow("ARMING_SKIPCHK 1") << int(ArmingChecksSkipped) << true
                                      << QStringLiteral("Aircraft 12: Flight controller configuration skips arming checks. Fleet takeoff is blocked.") << failed;
    // Without a pre-arm text the reason is not left dangling after a colon.
    QTest::newRow("pre-arm bit not reported") << int(PrearmNotReported) << true
                                              << QStringLiteral("Aircraft 12: Flight controller arming checks failed or have not fully reported.") << failed;
    QTest::newRow("stale landed state") << int(StaleLandedState) << true
                                        << QStringLiteral("Aircraft 12: Position, health, or landed state is more than 3 seconds old.") << failed;
    // The fault is on aircraft 13, but the last column still describes 12, a selected member whose
    // check becomes invalid when the operation ends.
    QTest::newRow("unselected without landed state")
        << int(UnselectedWithoutLandedState) << false
        << QStringLiteral("Unselected aircraft 13 has unknown status or is armed/airborne. Resolve its state first.") << invalid;
    QTest::newRow("29.9 m apart") << int(StandingTooClose) << false
                                  << QStringLiteral("Aircraft 11 and 12 have less than 30 m horizontal separation at their takeoff/parking "
                                                    "positions. Altitude differences do not waive this check.") << failed;
    QTest::newRow("RTL with rally points") << int(ReturnWithRallyPoints) << false
                                           << QStringLiteral("Aircraft 12: RTL may use rally points, so its destination cannot be fully "
                                                             "checked. Use an explicit landing point, or verify that no rally points exist "
                                                             "and check again.") << invalid;
}

void DroviFleetPreflightTest::gateAndFleetFailures()
{
    QFETCH(int, fault);
    QFETCH(bool, atPrepare);
    QFETCH(QString, text);
    QFETCH(QString, checkState);

    FleetTakeoffFixture::Aircraft &faulty = _f.aircraft(12);
    switch (fault) {
    case LowBattery:
        faulty.takeoff->battery = 29;
        break;
    case HighHdop:
        faulty.takeoff->hdop = 2.01;
        break;
    case FewSatellites:
        faulty.takeoff->satellites = 5;
        break;
    case ArmingChecksOff:
        QVERIFY(_f.setParameter(faulty, QStringLiteral("ARMING_CHECK"), 0));
        break;
    case ArmingChecksSkipped:
        QVERIFY(_f.setParameter(faulty, QStringLiteral("ARMING_SKIPCHK"), 1));
        break;
    case PrearmNotReported:
        faulty.takeoff->prearmPassed = false;
        break;
    case StaleLandedState:
        faulty.takeoff->sendsLandedState = false;
        break;
    case UnselectedWithoutLandedState:
        _f.aircraft(13).takeoff->sendsLandedState = false;
        // Leaves 11 and 12 selected, so 13 is judged as a bystander and not by the gate for
        // members.
        _f.fleet->setSelected(13, false);
        break;
    case StandingTooClose: {
        // Measured from where aircraft 11 stands, so 12 ends up 29.9 m from it, just under the
        // required 30 m.
        const QGeoCoordinate next = DroviRoutePlan::offsetToCoordinate(0.0, 29.9, QGeoCoordinate(_f.aircraft(11).latitude, _f.aircraft(11).longitude));
        faulty.takeoff->placeAt(next.latitude(), next.longitude(), false);
        break;
    }
    case ReturnWithRallyPoints:
        QVERIFY(_f.upload(faulty, true));
        QVERIFY(_f.setParameter(faulty, QStringLiteral("RALLY_TOTAL"), 3));
        break;
    }
    // Whatever went stale did so with these rounds.
    QVERIFY(_f.advanceWithTelemetry(Preflight::kFreshMs + 1));

    const bool started = _f.fleet->prepareTakeoff();
    // Rows refused by the gate return false at once; the others return true and fail later, which
    // is why the wait below is needed.
    QCOMPARE(started, !atPrepare);
    QTRY_VERIFY_WITH_TIMEOUT(!_f.preflight()->busy(), 20000);
    QVERIFY(!_f.preflight()->ready());
    QCOMPARE(_f.preflight()->message(), text);
    QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
    QCOMPARE(_f.fleet->audit()->aircraft(12)->checkState, checkState);
}

void DroviFleetPreflightTest::readyExpiresAfterThirtySeconds()
{
    QVERIFY(_f.reachReady());
    // Ready for exactly 30 s, with fresh telemetry all along; taken past that at the next tick.
    QVERIFY(_f.advanceWithTelemetry(Preflight::kReadyMs));
    QVERIFY(_f.preflight()->ready());
    // Counted while the tick is still scheduled, so that exactly one task fewer afterwards means
    // the tick was cancelled.
    const int tasksWhileReady = _f.clock.pendingTasks();
    _f.clock.advanceMs(Preflight::kTickMs);
    QVERIFY(!_f.preflight()->ready());
    QCOMPARE(_f.preflight()->stage(), Preflight::Idle);
    // Idle again: the tick that watched the operation is gone (an idle controller leaves the
    // thread asleep).
    QCOMPARE(_f.clock.pendingTasks(), tasksWhileReady - 1);
    const QString text = QStringLiteral("Checks are more than 30 seconds old. Check again.");
    QCOMPARE(_f.preflight()->message(), text);
    QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
    QVERIFY(_f.fleet->audit()->dispatchStopped());
    QCOMPARE(_f.fleet->audit()->aircraft(11)->checkState, QStringLiteral("invalid"));
    // The operation is over: a confirmation now is too late.
    QVERIFY(!_f.preflight()->execute());
    QCOMPARE(_f.preflight()->message(), QStringLiteral("Checks expired. Check the entire fleet again."));
}

void DroviFleetPreflightTest::readyPositionTolerance_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<bool>("stays");

    // The two rows bracket the tolerance: a move of 2.9 m keeps the ready state and one of 3.1 m
    // ends it.
    QTest::newRow("2.9 m") << 2.9 << true;
    QTest::newRow("3.1 m") << 3.1 << false;
}

void DroviFleetPreflightTest::readyPositionTolerance()
{
    QFETCH(double, metres);
    QFETCH(bool, stays);
    QVERIFY(_f.reachReady());
    FleetTakeoffFixture::Aircraft &moved = _f.aircraft(12);
    const QGeoCoordinate next = DroviRoutePlan::offsetToCoordinate(metres, 0.0, QGeoCoordinate(moved.latitude, moved.longitude));
    moved.takeoff->placeAt(next.latitude(), next.longitude(), false);
    // The round brings the new position to the station, and the tick after it makes the controller
    // compare. Without the round it would still see the old position and the 3.1 m row would stay
    // ready.
    QVERIFY(_f.round(moved));
    _f.clock.advanceMs(Preflight::kTickMs);
    QCOMPARE(_f.preflight()->ready(), stays);
    if (!stays) {
        const QString text = QStringLiteral("Aircraft 12: position or Home changed. Run the checks again.");
        QCOMPARE(_f.preflight()->message(), text);
        QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
    }
}

void DroviFleetPreflightTest::uploadWhileReadyStops()
{
    QVERIFY(_f.reachReady());
    // Aircraft 13 is a checked member, so a new upload to it makes the completed read-back
    // outdated and ends the ready state for the whole fleet.
    QVERIFY(_f.upload(_f.aircraft(13)));
    QVERIFY(!_f.preflight()->ready());
    const QString text = QStringLiteral("Check conditions changed. Check the entire fleet again.");
    QCOMPARE(_f.preflight()->message(), text);
    QCOMPARE(_f.lastJournalEvent(), QStringLiteral("dispatch-stopped: ") + text);
    // No takeoff was sent: every member says so.
    for (const QVariant &row : _f.preflight()->rows()) {
        // The rows outlive the stop and keep their read-back result, even for aircraft 13, whose
        // mission has just been uploaded again.
        QCOMPARE(row.toMap().value(QStringLiteral("status")).toString(), QStringLiteral("Complete readback; every item matches"));
    }
}

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(DroviFleetPreflightTest)
#include "tst_DroviFleetPreflight.moc"
