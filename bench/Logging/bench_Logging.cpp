#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>

#include "LogManager.h"
#include "LogModel.h"

// Messages per second through LogManager::messageHandler from several threads, and the time to
// refilter a full (100,000-entry) log model.

Q_LOGGING_CATEGORY(BenchLoggingLog, "Bench.Logging", QtDebugMsg)

namespace {

LogManager *benchManager = nullptr;

void drainManager()
{
    // Receive everything posted so far, as the GUI thread would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    benchManager->model()->clear();
}

} // namespace

static void BM_MessageHandler(benchmark::State &state)
{
    if (state.thread_index() == 0) {
        drainManager();
    }
    qint64 n = 0;
    for (auto _ : state) {
        qCDebug(BenchLoggingLog, "bench message %lld with a value %d", n, 42);
        ++n;
    }
    // Handing the posted entries to the model is the GUI thread's work, measured apart
    // (BM_GuiThreadReceive); the next run drains what this one posted.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageHandler)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->Iterations(50000);

static void BM_GuiThreadReceive(benchmark::State &state)
{
    // The GUI thread's share: receiving posted entries into the model (batched, 16 ms / 200).
    for (auto _ : state) {
        state.PauseTiming();
        drainManager();
        for (int i = 0; i < 10000; ++i) {
            qCDebug(BenchLoggingLog, "receive %d", i);
        }
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        benchManager->model()->flushPending();
        state.PauseTiming();
        benchManager->model()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GuiThreadReceive)->Unit(benchmark::kMillisecond);

static void BM_Refilter100k(benchmark::State &state)
{
    LogModel model;
    for (int i = 0; i < 100000; ++i) {
        LogEntry entry;
        entry.timestamp = QDateTime::currentDateTime();
        entry.level = LogEntry::Level(i % 5);
        entry.category = (i % 3) ? QStringLiteral("Comms.UDPLink") : QStringLiteral("Vehicle.Vehicle");
        entry.message = QStringLiteral("message number %1 with some text to search").arg(i);
        entry.updateFormatted();
        model.appendEntry(entry);
    }
    model.flushPending();
    const int mode = int(state.range(0));
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        switch (mode) {
        case 0: model.setFilterLevel(toggle ? 2 : 1); break;
        case 1: model.setFilterText(toggle ? QStringLiteral("number 99") : QStringLiteral("number 98")); break;
        case 2:
            model.setFilterRegex(true);
            model.setFilterText(toggle ? QStringLiteral("number \\d+9 with") : QStringLiteral("number \\d+8 with"));
            break;
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(mode == 0 ? "level" : mode == 1 ? "text" : "regex");
}
BENCHMARK(BM_Refilter100k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LogManager manager;
    benchManager = &manager;
    qInstallMessageHandler(&LogManager::messageHandler);
    LogManager::setPreviousHandler(nullptr);
    LogManager::setMaxQueuedEntries(10000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qInstallMessageHandler(nullptr);
    return 0;
}
