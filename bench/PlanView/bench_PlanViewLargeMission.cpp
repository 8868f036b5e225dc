// A large mission in the program as the user has it: the main window with the plan view shown
// (map markers, mission lines, terrain profile, item list) and a scripted vehicle on UDP, whose
// mission the fly view shows too. Two cases, each timed until the program is idle again:
//   BM_PlanViewFileLoad  loading a plan file of N waypoints (reading and everything after it);
//   BM_PlanViewUpload    uploading a plan of N waypoints (loaded beforehand from a file) to the
//                        vehicle, until the upload is reported complete and the program is idle;
//   BM_PlanViewDownload  downloading the vehicle's mission of N waypoints; beside the total, the
//                        time after the last item arrived ("after_transfer_ms"), and how much of it
//                        went by before the items' terrain heights were first answered
//                        ("before_terrain_ms"): each item asks 500 ms after it is made, and the
//                        lookups are gathered for another 500 ms, so the answers, and the work
//                        they bring, come about a second after the first item is built.
// Counters: the GUI thread's CPU time until idle (for a download also the part after the transfer,
// "after_transfer_gui_cpu_ms") and the longest stretch the thread did not get
// back to its event loop (CPU and wall clock), which is how long a click could wait.

#include "EventLoopWatch.h"
#include "BenchProgramMain.h"
#include "MOXApplication.h"
#include "MemoryAllocatorTuning.h"
#include "MainWindowTestSupport.h"
#include "MissionController.h"
#include "MissionManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleMission.h"
#include "SettingsManager.h"
#include "TerrainQuery.h"
#include "TerrainQueryInterface.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>

#include <memory>

namespace bench_PlanViewLargeMission_detail {

// A plan file of `count` waypoints in a line north-east of home.
QByteArray planFile(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{{"type", "SimpleItem"},
                                 {"frame", 3},
                                 {"command", 16},
                                 {"autoContinue", true},
                                 {"doJumpId", i + 1},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), 47.3977 + i * 1e-5, 8.5456 + i * 1e-5, 30}},
                                 {"AltitudeMode", 1},
                                 {"Altitude", 30},
                                 {"AMSLAltAboveTerrain", QJsonValue()}});
    }
    const QJsonObject plan{
        {"fileType", "Plan"},
        {"version", 1},
        {"groundStation", "DroviStation"},
        {"mission", QJsonObject{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2}, {"plannedHomePosition", QJsonArray{47.3977, 8.5456, 488}},
                                {"items", items}}},
        {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
        {"rallyPoints", QJsonObject{{"version", 3}, {"points", QJsonArray()}}},
    };
    return QJsonDocument(plan).toJson(QJsonDocument::Compact);
}

struct Station
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    PlanMasterController *master = nullptr;
    VehicleTestSupport::LinkedVehicle linked;
    ScriptedVehicleMission *mission = nullptr;
    QTemporaryDir dir;

    bool start()
    {
        SettingsManager::instance()->appSettings()->savePath()->setRawValue(dir.path());
        engine = MainWindowTestSupport::loadMainWindow();
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->resize(1400, 900);
        window->show();
        if (!QMetaObject::invokeMethod(window, "showPlanView")) {
            return false;
        }
        QObject *bar = window->findChild<QObject *>(QStringLiteral("planView_toolBarIndicators"));
        master = bar ? qvariant_cast<PlanMasterController *>(QQmlProperty::read(bar, QStringLiteral("planMasterController"))) : nullptr;
        ScriptedVehicle::Options options;
        options.autopilot = MAV_AUTOPILOT_PX4;
        options.heartbeatIntervalMs = 1000;
        if (!master || !linked.start(options)) {
            return false;
        }
        mission = ScriptedVehicleMission::install(*linked.scripted);
        linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
        return QTest::qWaitFor([this]() { return master->managerVehicle() == linked.vehicle.data(); }, 10000);
    }
};

Station *station = nullptr;

// The GUI thread's busy time over the iterations, and its longest stretch without a break.
struct GuiStalls
{
    double cpuMs = 0;
    double longestCpu = 0;
    double longestWall = 0;

    void add(const EventLoopWatch &watch)
    {
        cpuMs += watch.busyCpuMs();
        longestCpu = std::max(longestCpu, watch.longestStretchCpuMs());
        longestWall = std::max(longestWall, watch.longestStretchWallMs());
    }

    void report(benchmark::State &state) const
    {
        state.counters["items"] = double(state.range(0));
        state.counters["gui_cpu_ms"] = cpuMs / double(state.iterations());
        state.counters["longest_stall_cpu_ms"] = longestCpu;
        state.counters["longest_stall_wall_ms"] = longestWall;
    }
};

// A plan file of `count` waypoints at `path`; false when it could not be written.
bool writePlanFile(const QString &path, int count)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && (file.write(planFile(count)) >= 0);
}

// Back to an empty plan, outside the timing.
void clearPlan(benchmark::State &state, EventLoopWatch &watch, MissionController *mission)
{
    state.PauseTiming();
    station->master->removeAll();
    (void) watch.waitUntilIdle([mission]() { return mission->visualItems()->count() == 1; });
    state.ResumeTiming();
}

void BM_PlanViewFileLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = station->dir.filePath(QStringLiteral("large.plan"));
    if (!writePlanFile(path, count)) {
        state.SkipWithError("the plan file could not be written");
        return;
    }
    MissionController *mission = station->master->missionController();
    EventLoopWatch watch;
    GuiStalls stalls;
    for (auto _ : state) {
        watch.start();
        const bool loaded = station->master->loadFromFile(path);
        const bool idle = watch.waitUntilIdle([mission, count]() { return mission->visualItems()->count() == count + 1; });
        state.SetIterationTime(watch.busyWallMs() / 1000.0);
        watch.stop();
        if (!loaded || !idle) {
            state.SkipWithError("the plan did not load or the program did not settle");
            return;
        }
        stalls.add(watch);
        // The next load replaces the plan; start from an empty one each time.
        clearPlan(state, watch, mission);
    }
    stalls.report(state);
}

void BM_PlanViewUpload(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = station->dir.filePath(QStringLiteral("upload.plan"));
    if (!writePlanFile(path, count)) {
        state.SkipWithError("the plan file could not be written");
        return;
    }
    MissionController *mission = station->master->missionController();
    EventLoopWatch watch;
    GuiStalls stalls;
    for (auto _ : state) {
        state.PauseTiming();
        station->mission->items(MAV_MISSION_TYPE_MISSION).clear();
        watch.start();
        const bool loaded = station->master->loadFromFile(path)
                            && watch.waitUntilIdle([mission, count]() { return mission->visualItems()->count() == count + 1; });
        watch.stop();
        if (!loaded) {
            state.SkipWithError("the plan did not load");
            return;
        }
        state.ResumeTiming();
        bool complete = false;
        bool failed = false;
        const QMetaObject::Connection connection = QObject::connect(station->master, &PlanMasterController::sendToVehicleComplete, [&](bool error) {
            complete = true;
            failed = error;
        });
        watch.start();
        station->master->sendToVehicle();
        const bool idle = watch.waitUntilIdle([&complete]() { return complete; });
        state.SetIterationTime(watch.busyWallMs() / 1000.0);
        watch.stop();
        QObject::disconnect(connection);
        if (!idle || failed || (station->mission->items(MAV_MISSION_TYPE_MISSION).size() < count)) {
            state.SkipWithError("the upload did not complete or the program did not settle");
            return;
        }
        stalls.add(watch);
        clearPlan(state, watch, mission);
    }
    stalls.report(state);
}

void BM_PlanViewDownload(benchmark::State &state)
{
    const int count = int(state.range(0));
    station->mission->items(MAV_MISSION_TYPE_MISSION).clear();
    station->mission->addWaypoints(count);
    MissionController *mission = station->master->missionController();
    MissionManager *manager = station->linked.vehicle->missionManager();
    EventLoopWatch watch;
    GuiStalls stalls;
    double afterTransferMs = 0;
    double firstAfterTransferMs = -1;
    double beforeTerrainMs = 0;
    double afterTransferCpuMs = 0;
    TerrainQueryInterface *terrain = TerrainAtCoordinateBatchManager::instance()->provider();
    for (auto _ : state) {
        QElapsedTimer transfer;
        double transferredAt = -1;
        double cpuAtTransfer = 0;
        double busyBeforeTerrain = -1;
        const QMetaObject::Connection connection = QObject::connect(manager, &PlanManager::newMissionItemsAvailable, [&]() {
            transferredAt = double(transfer.nsecsElapsed()) / 1e6;
            cpuAtTransfer = EventLoopWatch::threadCpuMs();
        });
        const QMetaObject::Connection terrainConnection = QObject::connect(terrain, &TerrainQueryInterface::coordinateHeightsReceived, [&]() {
            if ((transferredAt >= 0) && (busyBeforeTerrain < 0)) {
                busyBeforeTerrain = watch.busyWallMs();
            }
        });
        watch.start();
        const double cpuAtStart = EventLoopWatch::threadCpuMs();
        transfer.start();
        station->master->loadFromVehicle();
        const bool idle = watch.waitUntilIdle([mission, count, &transferredAt]() { return (transferredAt >= 0) && (mission->visualItems()->count() == count + 1); });
        state.SetIterationTime(watch.busyWallMs() / 1000.0);
        watch.stop();
        QObject::disconnect(connection);
        QObject::disconnect(terrainConnection);
        if (!idle) {
            state.SkipWithError("the mission did not arrive or the program did not settle");
            return;
        }
        afterTransferMs += std::max(0.0, watch.busyWallMs() - transferredAt);
        afterTransferCpuMs += std::max(0.0, watch.busyCpuMs() - (cpuAtTransfer - cpuAtStart));
        beforeTerrainMs += std::max(0.0, ((busyBeforeTerrain >= 0) ? busyBeforeTerrain : watch.busyWallMs()) - transferredAt);
        if (firstAfterTransferMs < 0) {
            firstAfterTransferMs = std::max(0.0, watch.busyWallMs() - transferredAt);
        }
        stalls.add(watch);
        clearPlan(state, watch, mission);
    }
    stalls.report(state);
    state.counters["after_transfer_ms"] = afterTransferMs / double(state.iterations());
    // The first download of a session also pays for memory the program never used before.
    state.counters["first_after_transfer_ms"] = firstAfterTransferMs;
    state.counters["before_terrain_ms"] = beforeTerrainMs / double(state.iterations());
    // The GUI thread's work after the transfer, without the waits of the terrain lookups.
    state.counters["after_transfer_gui_cpu_ms"] = afterTransferCpuMs / double(state.iterations());
}

} // namespace bench_PlanViewLargeMission_detail

BENCHMARK(bench_PlanViewLargeMission_detail::BM_PlanViewFileLoad)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bench_PlanViewLargeMission_detail::BM_PlanViewUpload)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(bench_PlanViewLargeMission_detail::BM_PlanViewDownload)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    return BenchProgramMain::run(argc, argv, "bench_PlanViewLargeMission", [](int &benchArgc, char **benchArgv) {
        bench_PlanViewLargeMission_detail::Station station;
        if (!station.start()) {
            qCritical("the main window, its plan view or the scripted vehicle could not be started");
            return 1;
        }
        bench_PlanViewLargeMission_detail::station = &station;
        BenchProgramMain::runBenchmarks(benchArgc, benchArgv);
        station.linked.scripted.reset();
        (void) VehicleTestSupport::resetStation();
        return 0;
    });
}
