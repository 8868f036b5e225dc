// A large DataFlash log opened in the log viewer page as the operator meets it: the main window on
// a virtual X server with the Analyze tools and the Log Viewer page shown, a generated log of
// 200 MB (8.4 million records: 4.2 million GPS fixes and as many attitude records, 2 h 55 min at
// 400 Hz; written by the test-only log writer into a scratch folder, never kept) opened through
// the page and cleared again with its Clear button. Each iteration alternates the page with the
// bare reader on the same file. With MOX_BENCH_LOG_FORMAT=ulog (and MOX_BENCH_LOG_MB=222) the log
// is a PX4 ULog instead (1.4 million each of attitude, GPS and vehicle status messages, 1 h 33 min
// changing navigation state every second: 5,577 flight-mode stretches). Counters:
//   parse_ms                  reading the file into series alone (no page, no event loop)
//   read_in_page_ms           from the open until the page's reader has published the log
//   open_to_charts_ms         from the open until the page has shown the log and gone idle
//   open_per_parse            open_to_charts_ms / parse_ms
//   longest_pause_wall_ms     the longest time the GUI thread did not get back to its event loop
//   longest_pause_cpu_ms      the same in the thread's CPU time
//   file_mb, rss_growth_mb    the file's size, and the resident memory's peak above the start
//   rss_after_clear_mb        resident memory above the start once the page was cleared and idle

#include "EventLoopWatch.h"
#include "LogFileParser.h"
#include "LogParseResult.h"
#include "BenchProgramMain.h"
#include "MOXApplication.h"
#include "MainWindowTestSupport.h"
#include "MemoryAllocatorTuning.h"
#include "ScreenshotTestSupport.h"
#include "SettingsManager.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace bench_LogViewerPage_detail {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

struct Station
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QTemporaryDir dir;
    QString logPath;

    QQuickItem *item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(window->contentItem(), name); }
    QObject *page() const { return item(QStringLiteral("logViewerPage")); }

    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target) {
            return false;
        }
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    bool start(int megabytes, bool ulog)
    {
        SettingsManager::instance()->appSettings()->savePath()->setRawValue(dir.filePath(QStringLiteral("Station")));
        logPath = dir.filePath(ulog ? QStringLiteral("large.ulg") : QStringLiteral("large.bin"));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral("python3"), {QStringLiteral(MOX_SOURCE_DIR "/test/AnalyzeView/fixtures-tools/make_logs.py"),
                                                 ulog ? QStringLiteral("big-ulog") : QStringLiteral("big-dataflash"), logPath,
                                                 QString::number(megabytes)});
        if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
            qCritical("the log writer failed");
            return false;
        }
        engine = MainWindowTestSupport::loadMainWindow();
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->setGeometry(0, 0, 1600, 900);
        window->show();
        if (!QTest::qWaitForWindowExposed(window) || !QMetaObject::invokeMethod(window, "showAnalyzeTool")) {
            return false;
        }
        if (!QTest::qWaitFor([this]() { return item(QStringLiteral("analyzeButton_Log Viewer")) != nullptr; }, 20000)) {
            return false;
        }
        click(QStringLiteral("analyzeButton_Log Viewer"));
        return QTest::qWaitFor([this]() { return page() != nullptr; }, 20000);
    }
};

Station *station = nullptr;

void BM_LogViewerPageOpen(benchmark::State &state)
{
    QObject *page = station->page();
    QObject *parser = page ? page->property("logParser").value<QObject *>() : nullptr;
    if (!parser) {
        state.SkipWithError("the log viewer page is not shown");
        return;
    }
    const double fileMb = double(QFileInfo(station->logPath).size()) / (1024.0 * 1024.0);
    EventLoopWatch watch;
    double parseMs = 0;
    double openMs = 0;
    double completeMs = 0;
    double longestWall = 0;
    double longestCpu = 0;
    double growthMb = 0;
    double afterClearMb = 0;
    for (auto _ : state) {
        // The bare reader on the same file, as fast as the file can be read into series.
        {
            QElapsedTimer timer;
            timer.start();
            LogParseResult result = parseLogFile(station->logPath);
            parseMs += double(timer.nsecsElapsed()) / 1e6;
            if (!result.ok) {
                state.SkipWithError("the log did not read");
                return;
            }
        }
        LogFileParser::trimFreedMemory();
        (void) watch.waitUntilIdle([]() { return true; }, 500);
        const double startMb = residentMb();
        double peakMb = startMb;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&peakMb]() { peakMb = std::max(peakMb, residentMb()); });
        sampler.start(20);

        QElapsedTimer opened;
        double completedMs = -1;
        const QMetaObject::Connection completion = QObject::connect(
            qobject_cast<LogFileParser *>(parser), &LogFileParser::parseCompleteChanged, [&]() {
                if (parser->property("parseComplete").toBool() && (completedMs < 0)) {
                    completedMs = double(opened.nsecsElapsed()) / 1e6;
                }
            });
        watch.start();
        opened.start();
        QMetaObject::invokeMethod(page, "loadBinFile", Q_ARG(QVariant, station->logPath));
        const bool shown = watch.waitUntilIdle([parser]() { return parser->property("parseComplete").toBool(); }, 500, 300000);
        watch.stop();
        sampler.stop();
        QObject::disconnect(completion);
        peakMb = std::max(peakMb, residentMb());
        if (!shown) {
            state.SkipWithError("the page did not show the log");
            return;
        }
        // Until the log is read and the page has done its last piece of work for it.
        const double untilShownMs = std::max(completedMs, watch.busyWallMs());
        state.SetIterationTime(untilShownMs / 1000.0);
        openMs += untilShownMs;
        completeMs += completedMs;
        longestWall = std::max(longestWall, watch.longestStretchWallMs());
        longestCpu = std::max(longestCpu, watch.longestStretchCpuMs());
        growthMb = std::max(growthMb, peakMb - startMb);

        // Clear, as the operator does, then let the page settle and the script engine collect.
        station->click(QStringLiteral("logViewer_clear"));
        (void) watch.waitUntilIdle([parser]() { return !parser->property("parseComplete").toBool(); }, 500);
        station->engine->collectGarbage();
        (void) watch.waitUntilIdle([]() { return true; }, 1000);
        afterClearMb = std::max(afterClearMb, residentMb() - startMb);
    }
    const double iterations = double(state.iterations());
    state.counters["file_mb"] = fileMb;
    state.counters["parse_ms"] = parseMs / iterations;
    state.counters["open_to_charts_ms"] = openMs / iterations;
    state.counters["read_in_page_ms"] = completeMs / iterations;
    state.counters["open_per_parse"] = parseMs > 0 ? openMs / parseMs : 0;
    state.counters["longest_pause_wall_ms"] = longestWall;
    state.counters["longest_pause_cpu_ms"] = longestCpu;
    state.counters["rss_growth_mb"] = growthMb;
    state.counters["rss_after_clear_mb"] = afterClearMb;
}

} // namespace bench_LogViewerPage_detail

BENCHMARK(bench_LogViewerPage_detail::BM_LogViewerPageOpen)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

int main(int argc, char **argv)
{
    return BenchProgramMain::run(argc, argv, "bench_LogViewerPage", [](int &benchArgc, char **benchArgv) {
        int megabytes = 200;
        if (const QByteArray size = qgetenv("MOX_BENCH_LOG_MB"); !size.isEmpty()) {
            megabytes = size.toInt();
        }
        // MOX_BENCH_LOG_FORMAT=ulog: a PX4 ULog of that size instead of a DataFlash log.
        const bool ulog = qgetenv("MOX_BENCH_LOG_FORMAT") == "ulog";
        bench_LogViewerPage_detail::Station station;
        if (!station.start(megabytes, ulog)) {
            qCritical("the main window or its log viewer page could not be shown");
            return 1;
        }
        bench_LogViewerPage_detail::station = &station;
        BenchProgramMain::runBenchmarks(benchArgc, benchArgv);
        (void) VehicleTestSupport::resetStation();
        return 0;
    });
}
