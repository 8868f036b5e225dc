// What the fleet preflight's 100 ms tick costs the GUI thread while a 16-aircraft operation is
// ready: sixteen scripted ArduPilot copters on the ground, 105 m apart from west to east, each on
// its own loopback UDP link, each with a 1000-item mission uploaded through the station and read
// back by the preflight itself (one aircraft after the other, as an operator's check does), and a
// manual clock that never moves, so that every tick finds the fleet unchanged and does its full
// work: the aircraft gate of every member and an item-by-item comparison of each member's 1000
// read-back items with its upload record, plus position and Home.
//
// A mission is Home, a takeoff, 100 waypoints up the aircraft's own lane with nine speed changes
// after each, and a landing: the route separation check that the preflight runs before it is
// ready takes at most 2,000,000 segment combinations, which sixteen routes of 1000 waypoints
// would exceed, while the tick compares every item whatever its kind.
//
//   BM_ReadyTick         one re-check of the ready fleet, the work of one tick in the ready state
//                        (time per tick; budget_share is the fraction of the 100 ms tick period
//                        it takes).
//   BM_MemberComparison  the comparison of one member's 1000 items within it (per_item: time per
//                        item pair).
//
// The scripted aircraft send their heartbeat once a second of real time, as flight controllers
// do: a UDP link forgets a peer that stayed silent for a minute, and an aircraft that only spoke
// when asked would no longer be reached if its turn came later than that. The set-up waits for
// the read-backs in an event loop of its own (see waitUntilIdle).
//
// Run by hand, pinned to the build cores:
//   taskset -c 2-7 build/bench/Custom/bench_DroviPreflightTick

#include "AppSettings.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "Fleet/DroviPreflightController.h"
#include "Fleet/DroviRoutePlan.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleTakeoff.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr int kAircraft = DroviPreflightController::kMaximumMembers;
constexpr int kMissionItems = 1000;
constexpr int kWaypoints = 100;
constexpr int kFirstId = 21;
constexpr double kLatitude = 47.397742;
constexpr double kLongitude = 8.545594;
constexpr double kLaneDegrees = 0.0014;  ///< about 105 m of longitude here
constexpr double kHomeAltitude = 488.0;

struct Aircraft {
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleTakeoff *takeoff = nullptr;
    int statusCount = 0;  ///< SYS_STATUS messages the station took (the last of a round)
    double latitude = 0.0;
    double longitude = 0.0;
};

struct Fixture {
    QTemporaryDir saveDir;
    ManualRuntimeScheduler clock;
    std::array<Aircraft, kAircraft> aircraft;
    std::unique_ptr<DroviFleetController> fleet;
    DroviSettings *settings = nullptr;
    QObject context;
    bool tried = false;
    bool ready = false;
    double uploadSeconds = 0.0;
    double readbackSeconds = 0.0;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

DroviPreflightController *preflight()
{
    return fixture().fleet ? fixture().fleet->preflightController() : nullptr;
}

/// Home, takeoff to 10 m, kWaypoints waypoints 11 m apart up the aircraft's lane at 30 m with
/// nine speed changes after each, and a landing below the last waypoint: kMissionItems items.
QList<MissionItem *> mission(const Aircraft &aircraft)
{
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, aircraft.latitude, aircraft.longitude, kHomeAltitude, true,
                             false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, aircraft.latitude, aircraft.longitude, 10, true,
                             false);
    const int between = (kMissionItems - 3) / kWaypoints - 1;
    int seq = 2;
    for (int w = 0; (w < kWaypoints) && (seq < kMissionItems - 1); ++w) {
        items << new MissionItem(seq++, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, aircraft.latitude + 0.0001 * (w + 1),
                                 aircraft.longitude, 30, true, false);
        for (int s = 0; (s < between) && (seq < kMissionItems - 1); ++s) {
            items << new MissionItem(seq++, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, 1, 4.0 + 0.5 * s, -1, 0, 0, 0, 0, true, false);
        }
    }
    while (seq < kMissionItems - 1) {
        items << new MissionItem(seq++, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, 1, 5.0, -1, 0, 0, 0, 0, true, false);
    }
    items << new MissionItem(seq, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 0, true, false);
    return items;
}

bool round(Aircraft &aircraft)
{
    const int before = aircraft.statusCount;
    aircraft.takeoff->sendRound();
    return QTest::qWaitFor([&aircraft, before]() { return aircraft.statusCount > before; }, 10000);
}

bool rounds()
{
    for (Aircraft &aircraft : fixture().aircraft) {
        if (!round(aircraft)) {
            return false;
        }
    }
    return true;
}

/// Runs the event loop until the preflight is no longer busy. Not QTest::qWaitFor: it sleeps
/// 10 ms between its passes over the events, and with the aircraft answering on this thread
/// every item of a read-back would wait out two of those sleeps.
bool waitUntilIdle(int timeoutMs)
{
    DroviPreflightController *const controller = preflight();
    if (!controller->busy()) {
        return true;
    }
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(controller, &DroviPreflightController::changed, &loop, [controller, &loop]() {
        if (!controller->busy()) {
            loop.quit();
        }
    });
    timeout.start(timeoutMs);
    loop.exec();
    return !controller->busy();
}

bool fail(const char *what)
{
    std::fprintf(stderr, "set-up: %s\n", what);
    return false;
}

bool setUp()
{
    Fixture &f = fixture();
    if (f.tried) {
        return f.ready;
    }
    f.tried = true;
    if (!f.saveDir.isValid()) {
        return fail("no save directory");
    }
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    CommsTestSupport::appSettings()->savePath()->setRawValue(f.saveDir.path());
    f.settings = new DroviSettings();
    SettingsManager::instance()->registerCustomSettingsGroup(QStringLiteral("droviSettings"), f.settings);

    for (int i = 0; i < kAircraft; ++i) {
        Aircraft &aircraft = f.aircraft[static_cast<size_t>(i)];
        ScriptedVehicle::Options options;
        options.systemId = static_cast<uint32_t>(kFirstId + i);
        aircraft.latitude = kLatitude;
        aircraft.longitude = kLongitude + kLaneDegrees * i;
        const bool started = aircraft.linked.start(options, QStringLiteral("Preflight bench link %1").arg(i), [&aircraft](ScriptedVehicle &scripted) {
            aircraft.takeoff = ScriptedVehicleTakeoff::install(scripted);
            aircraft.takeoff->placeAt(aircraft.latitude, aircraft.longitude);
            (void) ScriptedVehicleMission::install(scripted);
            ScriptedVehicleParameters *const parameters = ScriptedVehicleParameters::install(scripted);
            parameters->addParameter(QStringLiteral("ARMING_CHECK"), MAV_PARAM_TYPE_INT32, 1);
            parameters->addParameter(QStringLiteral("ARMING_SKIPCHK"), MAV_PARAM_TYPE_INT32, 0);
            parameters->addParameter(QStringLiteral("RALLY_TOTAL"), MAV_PARAM_TYPE_INT8, 0);
            parameters->addParameter(QStringLiteral("DISARM_DELAY"), MAV_PARAM_TYPE_INT8, 0);
            VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
        });
        if (!started) {
            return fail("an aircraft did not connect");
        }
        Vehicle *const vehicle = aircraft.linked.vehicle;
        vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
        vehicle->parameterManager()->refreshAllParameters();
        if (!QTest::qWaitFor([vehicle]() { return vehicle->parameterManager()->parametersReady(); }, 30000)) {
            return fail("parameters did not load");
        }
    }

    // The preflight keeps upload records only of the uploads it saw: the fleet comes first.
    f.fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance(), nullptr, &f.clock);
    for (Aircraft &aircraft : f.aircraft) {
        QObject::connect(aircraft.linked.vehicle, &Vehicle::mavlinkMessageReceived, &f.context, [&aircraft](const mavlink_message_t &message) {
            if (message.msgid == MAVLINK_MSG_ID_SYS_STATUS) {
                ++aircraft.statusCount;
            }
        });
    }
    if (!preflight() || !rounds()) {
        return fail("no preflight or no telemetry");
    }

    // The uploads, one aircraft after the other.
    QElapsedTimer timer;
    timer.start();
    for (Aircraft &aircraft : f.aircraft) {
        MissionManager *const missions = aircraft.linked.vehicle->missionManager();
        QSignalSpy done(missions, &PlanManager::sendComplete);
        missions->writeMissionItems(mission(aircraft));
        if (!done.wait(300000) || done.constFirst().constFirst().toBool() || (preflight()->uploadRecord(aircraft.linked.vehicle).size() != kMissionItems)) {
            return fail("an upload failed");
        }
    }
    f.uploadSeconds = timer.nsecsElapsed() / 1e9;

    // Fresh telemetry, then the check with its read-backs.
    if (!rounds()) {
        return fail("no telemetry");
    }
    f.fleet->selectAll(true);
    if (f.fleet->selectedCount() != kAircraft) {
        return fail("not every aircraft selected");
    }
    timer.restart();
    if (!f.fleet->prepareTakeoff()) {
        std::fprintf(stderr, "set-up: check refused: %s\n", qPrintable(preflight()->message()));
        return false;
    }
    if (!waitUntilIdle(600000)) {
        return fail("the read-backs did not finish");
    }
    f.readbackSeconds = timer.nsecsElapsed() / 1e9;
    if (!preflight()->ready()) {
        std::fprintf(stderr, "set-up: not ready: %s\n", qPrintable(preflight()->message()));
        return false;
    }
    f.ready = preflight()->recheckFleet(false).isEmpty();
    return f.ready || fail("the ready fleet does not pass its re-check");
}

void BM_ReadyTick(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed: the scripted aircraft, the uploads or the read-backs");
        return;
    }
    DroviPreflightController &controller = *preflight();
    bool passed = true;
    for (auto _ : state) {
        passed = controller.recheckFleet(false).isEmpty() && passed;
    }
    if (!passed || !controller.ready()) {
        state.SkipWithError("the fleet stopped passing its re-check while the bench ran");
        return;
    }
    state.counters["members"] = double(controller.members().size());
    state.counters["items"] = double(kMissionItems);
    state.counters["upload_s"] = fixture().uploadSeconds;
    state.counters["readback_s"] = fixture().readbackSeconds;
    state.counters["budget_share"] = benchmark::Counter(double(DroviPreflightController::kTickMs) * 1e-3,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadyTick)->Unit(benchmark::kMicrosecond);

/// The part of a tick that grows with the missions: one member's item-by-item comparison of its
/// 1000 read-back items with its upload record (every item value read through its fact).
void BM_MemberComparison(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed: the scripted aircraft, the uploads or the read-backs");
        return;
    }
    const DroviPreflightController::Member &member = preflight()->members().constFirst();
    const QList<MissionItem *> &readBack = member.vehicle->missionManager()->missionItems();
    bool matched = true;
    for (auto _ : state) {
        matched = DroviRoutePlan::missionsMatch(member.expectedItems, readBack) && matched;
    }
    if (!matched) {
        state.SkipWithError("the read-back stopped matching");
        return;
    }
    state.counters["items"] = double(member.expectedItems.size());
    state.counters["per_item"] = benchmark::Counter(double(member.expectedItems.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemberComparison)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_DroviPreflightTick");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().fleet.reset();
    for (Aircraft &aircraft : fixture().aircraft) {
        aircraft.linked = {};
    }
    (void) VehicleTestSupport::resetStation();
    return 0;
}
