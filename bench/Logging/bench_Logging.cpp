#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QThread>

#include <atomic>

#include "LogManager.h"
#include "LogModel.h"

// Messages per second through LogManager::messageHandler from several threads, and the time to
// refilter a full (100,000-entry) log model.

Q_LOGGING_CATEGORY(BenchLoggingLog, "Bench.Logging", QtDebugMsg)

static void BM_MessageHandler(benchmark::State &state)
{
    qint64 n = 0;
    for (auto _ : state) {
        qCDebug(BenchLoggingLog, "bench message %lld with a value %d", n, 42);
        ++n;
    }
    // The manager's own thread receives the entries meanwhile, as the GUI thread would.
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["dropped"] = double(LogManager::droppedQueuedEntries());
    }
}
BENCHMARK(BM_MessageHandler)->Threads(1)->Threads(4)->Threads(8)->UseRealTime()->Iterations(50000);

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
    // The manager lives on a thread of its own with a running event loop, standing in for the
    // GUI thread, so entries are received while the benchmark threads log.
    QThread managerThread;
    managerThread.start();
    LogManager *manager = nullptr;
    QMetaObject::invokeMethod(QAbstractEventDispatcher::instance(&managerThread), [&manager]() {
        manager = new LogManager();
        manager->model()->setMaxEntries(20000);
    }, Qt::BlockingQueuedConnection);
    qInstallMessageHandler(&LogManager::messageHandler);
    LogManager::setPreviousHandler(nullptr);
    // Measure the handler itself, not the drop path of a full queue.
    LogManager::setMaxQueuedEntries(100000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qInstallMessageHandler(nullptr);
    QMetaObject::invokeMethod(manager, [manager]() { delete manager; }, Qt::BlockingQueuedConnection);
    managerThread.quit();
    managerThread.wait();
    return 0;
}
