// What the route controller's 500 ms preview check costs the GUI thread with a 1000-item leader
// mission: a ready "Initial positions" preview of a leader and one follower, two scripted ArduPilot
// multirotors on loopback UDP links, and a manual clock that never moves, so that every check
// finds the preview valid and does its full work: the leader's mission serialised to compact JSON
// and compared with the preview's, the aircraft checks and one distance per aircraft.
//
//   BM_ValidityCheck   one checkPreview() call (time per call; budget_share is the fraction of
//                      the 500 ms check interval it takes).
//
// Run by hand, pinned to the build cores:
//   taskset -c 2-7 build/bench/Custom/bench_DroviRouteValidity

#include "Fleet/DroviRouteController.h"
#include "ManualRuntimeScheduler.h"
#include "MavlinkSettings.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"
#include "VehicleTestSupport.h"

#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kMissionItems = 1000;
constexpr double kLatitude = 47.397742;
constexpr double kLongitude = 8.545594;
constexpr double kAltitude = 488.0;

struct Fixture {
    ManualRuntimeScheduler clock;
    VehicleTestSupport::LinkedVehicle leader;
    VehicleTestSupport::LinkedVehicle follower;
    std::unique_ptr<DroviRouteController> routes;
    bool tried = false;
    bool ready = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QGeoCoordinate place(double north, double east)
{
    const double metresPerDegree = 111319.49;
    return QGeoCoordinate(kLatitude + north / metresPerDegree,
                          kLongitude + east / (metresPerDegree * std::cos(qDegreesToRadians(kLatitude))), kAltitude);
}

/// Home, a 3D fix and the position of an aircraft standing `east` metres east of the leader.
bool report(VehicleTestSupport::LinkedVehicle &aircraft, double east)
{
    const QGeoCoordinate point = place(0.0, east);
    const int32_t lat = static_cast<int32_t>(std::lround(point.latitude() * 1e7));
    const int32_t lon = static_cast<int32_t>(std::lround(point.longitude() * 1e7));
    const int32_t alt = static_cast<int32_t>(kAltitude * 1000);
    aircraft.scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const float q[4] = {1, 0, 0, 0};
        (void) mavlink_msg_home_position_pack_chan(s, c, ch, m, lat, lon, alt, 0, 0, 0, q, 0, 0, 0, 0);
    });
    aircraft.scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_gps_raw_int_pack_chan(s, c, ch, m, 0, 3, lat, lon, alt, 80, 120, 0, 0, 12, 0, 0, 0, 0, 0, 0);
    });
    aircraft.scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, 0, lat, lon, alt, 0, 0, 0, 0, 0);
    });
    Vehicle *const vehicle = aircraft.vehicle.data();
    return QTest::qWaitFor([vehicle, lat]() { return vehicle->homePosition().isValid() && (std::lround(vehicle->coordinate().latitude() * 1e7) == lat); },
                           10000);
}

/// Home, takeoff, waypoints 300 m north and a landing: kMissionItems items in all.
QList<MissionItem *> leaderMission()
{
    const QGeoCoordinate home = place(0.0, 0.0);
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), kAltitude, true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    const int waypoints = kMissionItems - 3;
    for (int i = 0; i < waypoints; ++i) {
        const QGeoCoordinate point = place(300.0 + (i % 100), 5.0 * (i / 100));
        items << new MissionItem(2 + i, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, point.latitude(), point.longitude(),
                                 30, true, false);
    }
    const QGeoCoordinate landing = place(320.0, 0.0);
    items << new MissionItem(2 + waypoints, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, landing.latitude(),
                             landing.longitude(), 0, true, false);
    return items;
}

bool setUp()
{
    Fixture &f = fixture();
    if (f.tried) {
        return f.ready;
    }
    f.tried = true;
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    ScriptedVehicle::Options options;
    options.systemId = 1;
    if (!f.leader.start(options, QStringLiteral("Route bench leader"))) {
        return false;
    }
    (void) ScriptedVehicleMission::install(*f.leader.scripted);
    options.systemId = 2;
    if (!f.follower.start(options, QStringLiteral("Route bench follower"))) {
        return false;
    }
    f.routes = std::make_unique<DroviRouteController>(MultiVehicleManager::instance(), nullptr, &f.clock);

    MissionManager *const missions = f.leader.vehicle->missionManager();
    QSignalSpy written(missions, &PlanManager::sendComplete);
    missions->writeMissionItems(leaderMission());
    if (!written.wait(120000) || written.constFirst().constFirst().toBool() || (missions->missionItems().size() != kMissionItems)) {
        return false;
    }
    if (!report(f.leader, 0.0) || !report(f.follower, 40.0)) {
        return false;
    }
    DroviRoutePlan::FormationParameters parameters;
    parameters.shape = DroviRoutePlan::InitialPositions;
    if (!f.routes->prepare(f.leader.vehicle.data(), {f.follower.vehicle.data()}, parameters)) {
        return false;
    }
    f.routes->checkPreview();
    f.ready = f.routes->ready();
    return f.ready;
}

void BM_ValidityCheck(benchmark::State &state)
{
    if (!setUp()) {
        state.SkipWithError("set-up failed: the scripted aircraft, the leader mission or the preview");
        return;
    }
    DroviRouteController &routes = *fixture().routes;
    for (auto _ : state) {
        routes.checkPreview();
    }
    if (!routes.ready()) {
        state.SkipWithError("the preview was withdrawn while the bench ran");
        return;
    }
    state.counters["items"] = double(kMissionItems);
    state.counters["budget_share"] = benchmark::Counter(double(DroviRouteController::kCheckIntervalMs) * 1e-3,
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ValidityCheck)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_DroviRouteValidity");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().routes.reset();
    fixture().leader = {};
    fixture().follower = {};
    (void) VehicleTestSupport::resetStation();
    return 0;
}
