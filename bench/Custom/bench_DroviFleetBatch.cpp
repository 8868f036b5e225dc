// A fleet batch at fifty and a hundred aircraft, in the program's own main window (the vendor core
// plugin's QML engine, offscreen, 1600×900) showing the fleet missions page, one UDP link, and the
// vehicles of bench_ProgramReceive's vehicle host (a helper process of their own: they answer the
// connect sequence, then stream the telemetry mix, one MAVLink 2 message per datagram, a heartbeat
// a second). Offscreen nothing is drawn: what the page costs to draw is bench_DroviFleetView's.
//
//   BM_FleetBatch/vehicles:<n>/rate:<messages per second per vehicle>/after:<s>
//
// Reported per run, over a 10 s window once every connect sequence finished:
//   lag_median_ms, lag_max_ms  how long a message took from the vehicle's send (its SYSTEM_TIME
//                  carries the sender's monotonic clock) to the station's handling of it
//   core_pct       the process's CPU (every thread) as a share of one core, the idle main
//                  window's share (before any vehicle came) taken off; nothing drawn
//   msgs_per_s     the rate the senders reached
// Then a Return batch to aircraft 1 to 16 (prepared and executed as the page's buttons do):
//   batch_reach_ms     from the execution to the last aircraft's first DO_SET_MODE (the
//                      vehicles' own clock of arrival)
//   batch_tries        DO_SET_MODE messages the vehicles received (16 when none was resent)
//   batch_acks         acknowledgements the station counted as accepted within `after` seconds
//   batch_no_response  results the station reported as unanswered
//   journal_kib        the operation journal's files, `after` seconds after the execution
//
// Run by hand, pinned: taskset -c 2-4 build/bench/Custom/bench_DroviFleetBatch

#include "BenchEventLoopWait.h"
#include "BenchStatistics.h"
#include "BenchVehicleHostProcess.h"
#include "ColoredSvgImageProvider.h"
#include "CommsTestSupport.h"
#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "MAVLinkProtocol.h"
#include "MOXImageProvider.h"
#include "MainWindowTestSupport.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleGeometryImage.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kVehiclesPerHost = 50;
constexpr int kBatchSize = 16;
constexpr int kSettleMs = 3000;
constexpr int kWindowMs = 10000;
constexpr int kSetModeCommand = 176;
constexpr quint64 kSystemTimeBaseUs = 1700000000000000ULL;

using BenchEventLoopWait::pause;
using BenchEventLoopWait::waitUntil;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

qint64 monotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

using BenchStatistics::median;

QTemporaryDir &saveDir()
{
    static QTemporaryDir dir;
    return dir;
}

struct MainWindow
{
    DroviCorePlugin *plugin = nullptr;
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;

    bool start(bool fleetView)
    {
        plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
        engine = plugin ? plugin->createQmlEngine(nullptr) : nullptr;
        if (!engine) {
            return false;
        }
        engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
        engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
        GeometryImage::VehicleGeometryImageProvider::registerWith(engine);
        engine->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->resize(1600, 900);
        window->showNormal();
        if (fleetView
            && !QMetaObject::invokeMethod(window, "showTool", Q_ARG(QVariant, QStringLiteral("reruzaraz Fleet missions")),
                                          Q_ARG(QVariant, QStringLiteral("qrc:/Custom/qml/Aerivon/Fleet/DroviFleetView.qml")),
                                          Q_ARG(QVariant, QStringLiteral("/InstrumentValueIcons/drone.svg")))) {
            return false;
        }
        pause(2000);
        return !fleetView || MainWindowTestSupport::findVisibleItem(window->contentItem(), QStringLiteral("drovi_fleetView"));
    }
    ~MainWindow()
    {
        if (engine) {
            plugin->deleteQmlEngine(engine);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

void BM_FleetBatch(benchmark::State &state)
{
    const bool fleetView = true;
    const int vehicles = int(state.range(0));
    const double rate = double(state.range(1));
    const int afterBatchMs = int(state.range(2)) * 1000;
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        if (!window->start(fleetView)) {
            state.SkipWithError("the main window or its fleet page did not load");
            return;
        }
        const double idleCpu = processCpuSeconds();
        QElapsedTimer idleTimer;
        idleTimer.start();
        pause(3000);
        const double idleShare = (processCpuSeconds() - idleCpu) / (idleTimer.nsecsElapsed() / 1e9);

        const SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Fleet view bench link"));
        if (!config) {
            state.SkipWithError("the UDP link did not connect");
            return;
        }
        const quint16 port = static_cast<UDPConfiguration *>(config.get())->localPort();
        std::vector<std::unique_ptr<BenchVehicleHostProcess>> hosts;
        for (int first = 0; first < vehicles; first += kVehiclesPerHost) {
            hosts.push_back(std::make_unique<BenchVehicleHostProcess>());
            if (!hosts.back()->start(QStringLiteral(MOX_VEHICLE_HOST_PATH), port, quint32(first + 1), std::min(kVehiclesPerHost, vehicles - first), rate)) {
                state.SkipWithError("a vehicle host did not start");
                return;
            }
        }
        const auto allConnected = [vehicles]() {
            QmlObjectListModel *const list = VehicleTestSupport::vehicles();
            if (list->count() < vehicles) {
                return false;
            }
            for (int i = 0; i < list->count(); ++i) {
                if (!list->value<Vehicle *>(i)->isInitialConnectComplete()) {
                    return false;
                }
            }
            return true;
        };
        if (!waitUntil(allConnected, 300000)) {
            state.SkipWithError("the connect sequences did not finish");
            return;
        }
        pause(kSettleMs);

        std::vector<double> lags;
        bool measuring = true;
        const QMetaObject::Connection lagWatch =
            QObject::connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, MAVLinkProtocol::instance(),
                             [&lags, &measuring](LinkInterface *, const mavlink_message_t &message) {
                                 if (!measuring || (message.msgid != MAVLINK_MSG_ID_SYSTEM_TIME)) {
                                     return;
                                 }
                                 const quint64 sent = mavlink_msg_system_time_get_time_unix_usec(&message) - kSystemTimeBaseUs;
                                 lags.push_back(double(monotonicUs() - qint64(sent)) / 1000.0);
                             });
        const auto sentByAll = [&hosts]() {
            qint64 total = 0;
            for (const auto &host : hosts) {
                total += host->sent();
            }
            return total;
        };
        const qint64 sentStart = sentByAll();
        const double cpuStart = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        pause(kWindowMs);
        const double cpu = processCpuSeconds() - cpuStart;
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 sent = sentByAll() - sentStart;
        measuring = false;
        QObject::disconnect(lagWatch);

        // The batch: aircraft 1 to 16, Return, as the page's confirmation executes it.
        DroviFleetController *const fleet = window->plugin->fleetController();
        int acks = 0;
        int noResponse = 0;
        std::vector<QMetaObject::Connection> resultWatches;
        QmlObjectListModel *const list = VehicleTestSupport::vehicles();
        for (int i = 0; i < list->count(); ++i) {
            Vehicle *const vehicle = list->value<Vehicle *>(i);
            resultWatches.push_back(QObject::connect(vehicle, &Vehicle::mavCommandResult, vehicle,
                                                     [&acks, &noResponse](uint, int, int command, int ackResult, int failureCode) {
                                                         if (command != kSetModeCommand) {
                                                             return;
                                                         }
                                                         if (failureCode == 1) {
                                                             ++noResponse;
                                                         } else if ((failureCode == 0) && (ackResult == 0)) {
                                                             ++acks;
                                                         }
                                                     }));
        }
        fleet->selectAll(false);
        for (int id = 1; id <= kBatchSize; ++id) {
            fleet->setSelected(id, true);
        }
        qint64 executedUs = 0;
        bool executed = false;
        if (fleet->prepareAction(DroviFleetController::ReturnToLaunch)) {
            executedUs = monotonicUs();
            executed = fleet->executePreparedAction();
        }
        pause(afterBatchMs);
        qint64 journalBytes = 0;
        const QFileInfoList journalFiles = QDir(saveDir().filePath(QStringLiteral("Telemetry")))
                                               .entryInfoList({QStringLiteral("fleet-operations-*")}, QDir::Files);
        for (const QFileInfo &file : journalFiles) {
            journalBytes += file.size();
        }
        int tries = 0;
        int reached = 0;
        qint64 latestFirstUs = 0;
        for (const auto &host : hosts) {
            const BenchVehicleHostProcess::CommandArrivals arrivals = host->commands(kSetModeCommand);
            tries += std::max(0, arrivals.tries);
            reached += arrivals.vehiclesReached;
            latestFirstUs = std::max(latestFirstUs, arrivals.latestFirstUs);
        }
        for (const QMetaObject::Connection &watch : resultWatches) {
            QObject::disconnect(watch);
        }

        state.SetIterationTime(seconds);
        state.counters["lag_median_ms"] = median(lags);
        state.counters["lag_max_ms"] = lags.empty() ? 0.0 : *std::max_element(lags.begin(), lags.end());
        state.counters["core_pct"] = (cpu / seconds - idleShare) * 100.0;
        state.counters["idle_core_pct"] = idleShare * 100.0;
        state.counters["msgs_per_s"] = double(sent) / seconds;
        state.counters["batch_reach_ms"] = (executed && (reached == kBatchSize)) ? double(latestFirstUs - executedUs) / 1000.0 : -1.0;
        state.counters["batch_tries"] = tries;
        state.counters["batch_reached"] = reached;
        state.counters["batch_acks"] = acks;
        state.counters["batch_no_response"] = noResponse;
        state.counters["journal_kib"] = double(journalBytes) / 1024.0;
        if (!executed) {
            state.SetLabel(fleet->lastError().toStdString());
        }

        hosts.clear();
        window.reset();
        (void) VehicleTestSupport::resetStation();
    }
}
BENCHMARK(BM_FleetBatch)
    ->ArgNames({"vehicles", "rate", "after"})
    ->Args({50, 100, 5})
    ->Args({100, 100, 5})
    // The journal's first minute of a batch.
    ->Args({50, 100, 60})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The map draws without asking a tile server (nothing outside this machine is contacted).
    if (qEnvironmentVariableIsEmpty("MOX_MAP_TILES_OFFLINE")) {
        qputenv("MOX_MAP_TILES_OFFLINE", "1");
    }
    QGuiApplication application(argc, argv);
    if (!DroviCorePlugin::registerAsCorePlugin()) {
        qCritical("the vendor core plugin could not be registered");
        return 1;
    }
    VehicleTestSupport::initApplication("bench_DroviFleetBatch");
    // The vehicles answer the connect sequence: a batch needs it finished.
    Vehicle::setInitialConnectEnabled(true);
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    if (saveDir().isValid()) {
        CommsTestSupport::appSettings()->savePath()->setRawValue(saveDir().path());
    }
    if (SettingsManager::instance()->appSettings()) {
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(MOXCorePlugin::instance()->initialSetupPromptId());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void) VehicleTestSupport::resetStation();
    return 0;
}
