// What the fleet layer adds to the GUI thread's work per received message, with sixteen vehicles
// streaming telemetry on one UDP link, as a station in the field receives them. The station runs
// in this process: the UDP link (its socket on the link's thread), the MAVLink parse, the vehicles
// and their facts on the GUI thread, and, for fleet:1, a fleet controller with its companions (the
// preflight, the route controller, the operation journal, the GNSS model) watching every vehicle.
// No views are loaded and the vehicles' connect sequences are off: the figures are the receive
// path and its watchers alone (bench_ProgramReceive measures the whole program).
//
// The vehicles are those of bench_ProgramReceive in a helper process of their own (that benchmark
// started with --vehicle-host): the same telemetry mix, one MAVLink 2 message per datagram, a
// heartbeat a second, at a fixed rate per vehicle.
//
//   BM_FleetReceive/fleet:0|1/rate:<messages per second per vehicle>
//
// Reported per run, over a 10 s window once the vehicles are known and settled:
//   gui_core_pct    the GUI thread's CPU clock over the window, as a share of one core
//   gui_us_per_msg  that CPU per message sent to the station (loopback loses none)
//   msgs_per_s      the rate the senders reached
// The difference between fleet:1 and fleet:0 at one rate is what the fleet layer costs.
//
// Run by hand, pinned to the build cores:
//   taskset -c 2-7 build/bench/Custom/bench_DroviFleetReceive

#include "AppSettings.h"
#include "BenchEventLoopWait.h"
#include "BenchVehicleHostProcess.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "SettingsManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

constexpr int kVehicles = 16;
constexpr int kFirstId = 1;
constexpr int kSettleMs = 3000;
constexpr int kWindowMs = 10000;

/// CPU time of the calling thread in seconds.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

using BenchEventLoopWait::pause;
using BenchEventLoopWait::waitUntil;

QTemporaryDir &saveDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_FleetReceive(benchmark::State &state)
{
    const bool withFleet = state.range(0) != 0;
    const double rate = double(state.range(1));
    for (auto _ : state) {
        const SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Fleet receive bench link"));
        if (!config) {
            state.SkipWithError("the UDP link did not connect");
            return;
        }
        std::unique_ptr<DroviFleetController> fleet;
        if (withFleet) {
            fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance());
        }
        {
            BenchVehicleHostProcess host;
            if (!host.start(QStringLiteral(MOX_VEHICLE_HOST_PATH), static_cast<UDPConfiguration *>(config.get())->localPort(), kFirstId, kVehicles, rate)) {
                state.SkipWithError("the vehicle host did not start");
                return;
            }
            if (!waitUntil([]() { return VehicleTestSupport::vehicles()->count() >= kVehicles; }, 60000)) {
                state.SkipWithError("not every vehicle appeared");
                return;
            }
            pause(kSettleMs);
            const qint64 sentStart = host.sent();
            const double cpuStart = threadCpuSeconds();
            QElapsedTimer timer;
            timer.start();
            pause(kWindowMs);
            const double cpu = threadCpuSeconds() - cpuStart;
            const double seconds = timer.nsecsElapsed() / 1e9;
            const qint64 sent = host.sent() - sentStart;
            state.SetIterationTime(seconds);
            state.counters["gui_core_pct"] = cpu / seconds * 100.0;
            state.counters["gui_us_per_msg"] = (sent > 0) ? cpu / double(sent) * 1e6 : 0.0;
            state.counters["msgs_per_s"] = double(sent) / seconds;
        }
        fleet.reset();
        (void) VehicleTestSupport::resetStation();
    }
}
BENCHMARK(BM_FleetReceive)
    ->ArgNames({"fleet", "rate"})
    ->Args({0, 50})
    ->Args({1, 50})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    VehicleTestSupport::initApplication("bench_DroviFleetReceive");
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    if (saveDir().isValid()) {
        CommsTestSupport::appSettings()->savePath()->setRawValue(saveDir().path());
    }
    // The settings group the program's plugin publishes; the preflight looks it up.
    SettingsManager::instance()->registerCustomSettingsGroup(QStringLiteral("droviSettings"), new DroviSettings());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    (void) VehicleTestSupport::resetStation();
    return 0;
}
