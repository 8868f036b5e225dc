// Onboard log download over the log messages. BM_LogDataIntake: the GUI-thread cost of one LOG_DATA
// in the controller (checks, chunk table, write into the sized file, progress text), packets handed
// straight to the controller in order. BM_LogDownloadLoopback: a 1,000,000-byte log downloaded from
// the scripted vehicle over UDP on the loopback interface while it streams 10,000 or 20,000 LOG_DATA
// a second, until the file is complete; the vehicle runs in the same process and thread.

#include "BenchLoopbackStation.h"
#include "BenchVehicleMain.h"
#include "LinkManager.h"
#include "MOXOnboardLogEntry.h"
#include "MultiVehicleManager.h"
#include "OnboardLogController.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleLogs.h"
#include "Vehicle.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>

namespace bench_OnboardLogDownload_detail {

using BenchLoopback::waitFor;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Setup {
    BenchLoopback::StationLink link;
    std::unique_ptr<ScriptedVehicle> scripted;
    ScriptedVehicleLogs *logs = nullptr;
    Vehicle *vehicle = nullptr;
    std::unique_ptr<OnboardLogController> controller;

    bool start(uint32_t logSize)
    {
        if (!link.start()) {
            return false;
        }
        ScriptedVehicle::Options options;
        // A system id of its own per set-up: nothing of an earlier run's vehicle is taken for this one.
        static uint32_t nextSystemId = 31;
        options.systemId = nextSystemId++;
        options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
        options.heartbeatIntervalMs = 500;
        scripted = std::make_unique<ScriptedVehicle>(options);
        logs = ScriptedVehicleLogs::install(*scripted);
        logs->addRandomLog(logSize, 1714557600, 7);
        if (!scripted->startUdp(link.port)) {
            return false;
        }
        scripted->sendHeartbeat();
        const uint32_t id = options.systemId;
        if (!waitFor([id]() {
                Vehicle *active = MultiVehicleManager::instance()->activeVehicle();
                return active && (active->id() == id);
            }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->activeVehicle();
        controller = std::make_unique<OnboardLogController>();
        controller->refresh();
        return waitFor([this]() { return !controller->requestingList() && controller->model()->count() == 1; }, 20000);
    }

    MOXOnboardLogEntry *entry() const { return controller->model()->value<MOXOnboardLogEntry *>(0); }

    void stop()
    {
        controller.reset();
        BenchLoopback::StationLink::stop();
        scripted.reset();
    }
};

void BM_LogDataIntake(benchmark::State &state)
{
    constexpr uint32_t logSize = 4000000;
    Setup setup;
    if (!setup.start(logSize)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    setup.logs->silentData = true;  // the benchmark feeds the packets itself
    QTemporaryDir folder;
    uint8_t data[90];
    for (int i = 0; i < 90; ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    int64_t packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.entry()->setSelected(true);
        setup.controller->download(folder.path());
        state.ResumeTiming();
        for (uint32_t offset = 0; offset < logSize; offset += 90) {
            emit setup.vehicle->logData(offset, 1, 90, data);
            ++packets;
        }
        state.PauseTiming();
        if (setup.controller->downloadingLogs() || (setup.entry()->status() != QStringLiteral("Downloaded"))) {
            state.SkipWithError("download did not complete");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(packets);
    state.counters["us_per_LOG_DATA"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    setup.stop();
}

// Downloads the selected log once into `folder`; false unless it ended as "Downloaded".
// `seconds` is the wall time from the request to the end.
bool downloadOnce(Setup &setup, const QString &folder, int timeoutMs, double &seconds)
{
    setup.entry()->setSelected(true);
    QElapsedTimer timer;
    timer.start();
    setup.controller->download(folder);
    const bool done = waitFor([&setup]() { return !setup.controller->downloadingLogs(); }, timeoutMs, true);
    seconds = timer.nsecsElapsed() / 1e9;
    return done && (setup.entry()->status() == QStringLiteral("Downloaded"));
}

void BM_LogDownloadLoopback(benchmark::State &state)
{
    const int packetsPerSecond = static_cast<int>(state.range(0));
    constexpr uint32_t logSize = 1000000;
    Setup setup;
    if (!setup.start(logSize)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    setup.logs->tickMs = 1;
    setup.logs->packetsPerTick = packetsPerSecond / 1000;
    QTemporaryDir folder;
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        double seconds = 0.0;
        const bool done = downloadOnce(setup, folder.path(), 60000, seconds);
        cpu += threadCpuSeconds() - cpuStart;
        wall += seconds;
        state.SetIterationTime(seconds);
        if (!done) {
            state.SkipWithError("download did not complete");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * logSize);
    state.counters["gui_cpu_share"] = (wall > 0.0) ? (cpu / wall) : 0.0;
    setup.stop();
}

// A 1.29 MB log at 20,000 LOG_DATA a second with the given share (percent) of LOG_DATA lost on
// every request, first passes and re-asks alike; 0 is the loss-free floor it is compared with.
void BM_LogDownloadLossy(benchmark::State &state)
{
    const double loss = double(state.range(0)) / 100.0;
    constexpr uint32_t logSize = 1290000;
    Setup setup;
    if (!setup.start(logSize)) {
        state.SkipWithError("vehicle did not start");
        setup.stop();
        return;
    }
    setup.logs->tickMs = 1;
    setup.logs->packetsPerTick = 20;
    setup.logs->dropRatio = loss;
    setup.logs->dropMinimumChunks = 0;
    QTemporaryDir folder;
    int requestsBefore = setup.logs->requestDataCount;
    for (auto _ : state) {
        double seconds = 0.0;
        const bool done = downloadOnce(setup, folder.path(), 120000, seconds);
        state.SetIterationTime(seconds);
        if (!done) {
            state.SkipWithError("download did not complete");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * logSize);
    state.counters["requests_per_download"] = double(setup.logs->requestDataCount - requestsBefore) / double(std::max<int64_t>(1, state.iterations()));
    setup.stop();
}

} // namespace bench_OnboardLogDownload_detail

BENCHMARK(bench_OnboardLogDownload_detail::BM_LogDataIntake)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_OnboardLogDownload_detail::BM_LogDownloadLoopback)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_OnboardLogDownload_detail::BM_LogDownloadLossy)->Arg(0)->Arg(10)->Arg(0)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return BenchVehicle::runMain(argc, argv, QStringLiteral("bench_OnboardLogDownload"));
}
