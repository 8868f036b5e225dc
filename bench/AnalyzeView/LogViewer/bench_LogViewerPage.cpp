// Flight logs of real shape in the log viewer page, as the operator meets them: the main window on
// an X server with the Analyze tools and the Log Viewer page shown, a log written by an independent
// writer from the public formats (flight_log_writer.py beside this file: an IMU at 1 kHz, attitude,
// GPS, barometer and battery at their rates, a flight-mode change every few seconds, events,
// errors and status texts; written into a scratch folder at the start, never kept), opened through
// the page, three fields charted by pointer and key events in the fields panel (the IMU's gyro,
// the battery voltage, the GPS altitude), zoomed in three drags, panned, the cursor dragged across
// it, and cleared with the page's Clear button. Each iteration first reads the same file with the
// bare reader, the reference of "open to charts".
//
//   MOX_BENCH_LOG_FORMAT     dataflash (default) or ulog
//   MOX_BENCH_LOG_MB         the log's size in MiB (default 200)
//   MOX_BENCH_LOG_MODE_EVERY about how many seconds between mode changes (default 3)
//   MOX_BENCH_WINDOW         the window's size (default 1600x900)
//
// BM_LogViewerPageWalk counters:
//   file_mb, mode_changes, events   the log
//   parse_ms                        reading the file into series alone (no page, no event loop)
//   open_to_charts_ms, open_per_parse  from the open until the page has shown the log and gone idle
//   read_in_page_ms                 from the open until the page's parser has read the log
//   chart_ms, zoom_ms, pan_ms       from a field's click (a drag, a pan) until the GUI thread's last
//                                   piece of work for it (every line then shows it)
//   pause_<step>_cpu_ms / _wall_ms  the longest time the GUI thread did not get back to its event
//                                   loop during that step (open, chart, zoom, pan, cursor, clear),
//                                   in its CPU time and on the wall clock
//   longest_pause_cpu_ms / _wall_ms the longest of all steps
//   rss_growth_mb, rss_per_file     the resident memory's peak above the start, and over the file
//   rss_after_clear_mb              resident memory above the iteration's start once cleared and
//                                   idle, in the last iteration; rss_after_first_clear_mb in the
//                                   first, which also holds what the charts keep from their first use
// BM_LogViewerPageModeChanges: the same size of log with 20 and with 100,000 mode changes, opened
// in turn; open_20_ms, open_100k_ms and their ratio, with the longest pause of either.

#include "BenchProgramMain.h"
#include "EventLoopWatch.h"
#include "LogChartLine.h"
#include "LogFileParser.h"
#include "LogParseResult.h"
#include "MainWindowTestSupport.h"
#include "SettingsManager.h"
#include "VehicleTestSupport.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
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

struct Log
{
    QString path;
    double megabytes = 0;
    int modeChanges = 0;
    int events = 0;
};

struct Options
{
    bool ulog = false;
    double megabytes = 200;
    double modeEvery = 3;
    QSize window{1600, 900};
};

// Written by the independent writer; empty path when it failed.
Log writeLog(const QTemporaryDir &dir, const QString &name, const Options &options, const QStringList &modeArguments)
{
    Log log;
    const QString path = dir.filePath(name + (options.ulog ? QStringLiteral(".ulg") : QStringLiteral(".bin")));
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral("python3"), QStringList{QStringLiteral(MOX_SOURCE_DIR "/bench/AnalyzeView/LogViewer/flight_log_writer.py"),
                                                        options.ulog ? QStringLiteral("ulog") : QStringLiteral("dataflash"), path,
                                                        QStringLiteral("--mb"), QString::number(options.megabytes)}
                                                + modeArguments);
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
        qCritical("the log writer failed");
        return log;
    }
    const QJsonObject summary = QJsonDocument::fromJson(writer.readAllStandardOutput()).object();
    log.path = path;
    log.megabytes = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    log.modeChanges = summary.value(QStringLiteral("mode_changes")).toInt();
    log.events = summary.value(QStringLiteral("events")).toInt();
    return log;
}

struct Station
{
    Options options;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QTemporaryDir dir;
    Log log;

    QQuickItem *item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(window->contentItem(), name); }
    QObject *page() const { return item(QStringLiteral("logViewerPage")); }
    LogFileParser *parser() const { return page() ? page()->property("logParser").value<LogFileParser *>() : nullptr; }
    QQuickItem *chart() const { return item(QStringLiteral("logViewer_chart")); }
    QQuickItem *plot() const { return item(QStringLiteral("logViewerChart_mouse")); }
    QObject *baseChart() const { return item(QStringLiteral("logViewerChart_base")); }

    QPoint centre(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }

    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target) {
            return false;
        }
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(target));
        return true;
    }

    // A point on the plot's middle line, `share` of its width from the left.
    QPoint plotPoint(double share) const
    {
        QQuickItem *area = plot();
        return area->mapToScene(QPointF(area->width() * share, area->height() / 2)).toPoint();
    }

    // Every line of the chart shows the window and width last set, with points.
    bool linesDrawn(int expected) const
    {
        QQuickItem *view = chart();
        if (!view) {
            return false;
        }
        const QList<LogChartLine *> lines = view->findChildren<LogChartLine *>();
        int drawn = 0;
        for (const LogChartLine *line : lines) {
            drawn += (line->current() && line->pointCount() > 0) ? 1 : 0;
        }
        return drawn >= expected && drawn == lines.size();
    }

    bool start()
    {
        SettingsManager::instance()->appSettings()->savePath()->setRawValue(dir.filePath(QStringLiteral("Station")));
        engine = MainWindowTestSupport::loadMainWindow();
        window = MainWindowTestSupport::rootWindow(*engine);
        if (!window) {
            return false;
        }
        window->setGeometry(QRect(QPoint(0, 0), options.window));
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

// The longest stretches of one step.
struct Step
{
    double cpuMs = 0;
    double wallMs = 0;
    double tookMs = 0;

    void take(const EventLoopWatch &watch, double took)
    {
        cpuMs = std::max(cpuMs, watch.longestStretchCpuMs());
        wallMs = std::max(wallMs, watch.longestStretchWallMs());
        tookMs = std::max(tookMs, took);
    }
};

// Opens the log through the page; the time until it is shown and the page idle, -1 on failure;
// `readMs`, when given, the time until the parser had read it.
double openThroughPage(EventLoopWatch &watch, const QString &path, double *readMs = nullptr)
{
    LogFileParser *parser = station->parser();
    QElapsedTimer opened;
    double completedMs = -1;
    const QMetaObject::Connection completion = QObject::connect(parser, &LogFileParser::parseCompleteChanged, [&]() {
        if (parser->parseComplete() && completedMs < 0) {
            completedMs = double(opened.nsecsElapsed()) / 1e6;
        }
    });
    watch.start();
    opened.start();
    QMetaObject::invokeMethod(station->page(), "loadBinFile", Q_ARG(QVariant, path));
    const bool shown = watch.waitUntilIdle([parser]() { return parser->parseComplete(); }, 500, 600000);
    watch.stop();
    QObject::disconnect(completion);
    if (readMs) {
        *readMs = completedMs;
    }
    return shown ? std::max(completedMs, watch.busyWallMs()) : -1;
}

bool clearThroughPage(EventLoopWatch &watch)
{
    LogFileParser *parser = station->parser();
    watch.start();
    station->click(QStringLiteral("logViewer_clear"));
    const bool cleared = watch.waitUntilIdle([parser]() { return !parser->parseComplete(); }, 500);
    watch.stop();
    station->engine->collectGarbage();
    (void) watch.waitUntilIdle([]() { return true; }, 1000);
    // The cleared log is freed on the pool's threads.
    (void) QThreadPool::globalInstance()->waitForDone(30000);
    return cleared;
}

// Finds the field with the panel's search field (typed key by key) and switches it on with a click.
bool chartField(EventLoopWatch &watch, const QString &field, int linesAfter, Step &step)
{
    QQuickItem *search = station->item(QStringLiteral("logViewerFields_search"));
    if (!search) {
        return false;
    }
    QTest::mouseClick(station->window, Qt::LeftButton, Qt::NoModifier, station->centre(search));
    QTest::keyClick(station->window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : field) {
        QTest::keyClick(station->window, c.toLatin1());
    }
    QTest::keyClick(station->window, Qt::Key_Return);
    const QString row = QStringLiteral("logViewerFields_field_") + field;
    if (!QTest::qWaitFor([&]() { return station->item(row) != nullptr; }, 10000)) {
        return false;
    }
    (void) watch.waitUntilIdle([]() { return true; }, 300);
    watch.start();
    station->click(row);
    const bool drawn = watch.waitUntilIdle([&]() { return station->linesDrawn(linesAfter); }, 300, 60000);
    watch.stop();
    step.take(watch, watch.busyWallMs());
    return drawn;
}

// A drag over the plot from `from` to `to` (shares of its width), then until the lines show it.
bool dragZoom(EventLoopWatch &watch, double from, double to, int lines, Step &step)
{
    QObject *base = station->baseChart();
    const double before = base->property("zoomMaxX").toDouble() - base->property("zoomMinX").toDouble();
    watch.start();
    QTest::mousePress(station->window, Qt::LeftButton, Qt::NoModifier, station->plotPoint(from));
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(station->window, station->plotPoint(from + (to - from) * i / 8.0));
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(station->window, Qt::LeftButton, Qt::NoModifier, station->plotPoint(to));
    const bool drawn = watch.waitUntilIdle([&]() {
        const double span = base->property("zoomMaxX").toDouble() - base->property("zoomMinX").toDouble();
        return span < before * 0.9 && station->linesDrawn(lines);
    }, 300, 60000);
    watch.stop();
    step.take(watch, watch.busyWallMs());
    return drawn;
}

// The window moved by half its width, as the altitude chart's zoom moves the main chart's.
bool pan(EventLoopWatch &watch, int lines, Step &step)
{
    QObject *base = station->baseChart();
    const double minX = base->property("zoomMinX").toDouble();
    const double maxX = base->property("zoomMaxX").toDouble();
    const double shift = (maxX - minX) / 2;
    watch.start();
    QMetaObject::invokeMethod(base, "applyZoomRange", Q_ARG(QVariant, minX + shift), Q_ARG(QVariant, maxX + shift));
    const bool drawn = watch.waitUntilIdle([&]() {
        return base->property("zoomMinX").toDouble() > minX && station->linesDrawn(lines);
    }, 300, 60000);
    watch.stop();
    step.take(watch, watch.busyWallMs());
    return drawn;
}

// Shift+drag of the cursor across the plot, its popup read at every step.
void dragCursor(EventLoopWatch &watch, Step &step)
{
    watch.start();
    QTest::mousePress(station->window, Qt::LeftButton, Qt::ShiftModifier, station->plotPoint(0.2));
    for (int i = 1; i <= 30; ++i) {
        QTest::mouseMove(station->window, station->plotPoint(0.2 + 0.6 * i / 30.0));
        QTest::qWait(10);
    }
    QTest::mouseRelease(station->window, Qt::LeftButton, Qt::ShiftModifier, station->plotPoint(0.8));
    (void) watch.waitUntilIdle([]() { return true; }, 300);
    watch.stop();
    step.take(watch, watch.busyWallMs());
}

QStringList chartedFields()
{
    if (station->options.ulog) {
        return {QStringLiteral("sensor_combined.gyro_rad[0]"), QStringLiteral("battery_status.voltage_v"),
                QStringLiteral("vehicle_global_position.alt")};
    }
    return {QStringLiteral("IMU.GyrX"), QStringLiteral("BAT.Volt"), QStringLiteral("GPS.Alt")};
}

void BM_LogViewerPageWalk(benchmark::State &state)
{
    if (!station->parser()) {
        state.SkipWithError("the log viewer page is not shown");
        return;
    }
    if (station->log.path.isEmpty()) {
        station->log = writeLog(station->dir, QStringLiteral("flight"), station->options,
                                {QStringLiteral("--mode-every"), QString::number(station->options.modeEvery)});
        if (station->log.path.isEmpty()) {
            state.SkipWithError("the log writer failed");
            return;
        }
    }
    const Log &log = station->log;
    EventLoopWatch watch;
    Step open, chart, zoom, panning, cursor, clear;
    double parseMs = 0;
    double openMs = 0;
    double readInPageMs = 0;
    double growthMb = 0;
    double afterClearMb = 0;
    double firstClearMb = -1;
    for (auto _ : state) {
        {
            QElapsedTimer timer;
            timer.start();
            LogParseResult result = parseLogFile(log.path);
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

        double readMs = 0;
        const double shownMs = openThroughPage(watch, log.path, &readMs);
        if (shownMs < 0) {
            state.SkipWithError("the page did not show the log");
            return;
        }
        open.take(watch, shownMs);
        openMs += shownMs;
        readInPageMs += readMs;
        state.SetIterationTime(shownMs / 1000.0);

        const QStringList fields = chartedFields();
        for (int i = 0; i < fields.size(); ++i) {
            if (!chartField(watch, fields.at(i), i + 1, chart)) {
                state.SkipWithError(qPrintable(QStringLiteral("%1 was not charted").arg(fields.at(i))));
                return;
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (!dragZoom(watch, 0.3, 0.6, int(fields.size()), zoom)) {
                state.SkipWithError("a zoom was not drawn");
                return;
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (!pan(watch, int(fields.size()), panning)) {
                state.SkipWithError("a pan was not drawn");
                return;
            }
        }
        dragCursor(watch, cursor);
        peakMb = std::max(peakMb, residentMb());
        sampler.stop();
        growthMb = std::max(growthMb, peakMb - startMb);

        if (!clearThroughPage(watch)) {
            state.SkipWithError("the page did not clear");
            return;
        }
        clear.take(watch, 0);
        afterClearMb = residentMb() - startMb;
        if (firstClearMb < 0) {
            firstClearMb = afterClearMb;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["file_mb"] = log.megabytes;
    state.counters["mode_changes"] = log.modeChanges;
    state.counters["events"] = log.events;
    state.counters["parse_ms"] = parseMs / iterations;
    state.counters["open_to_charts_ms"] = openMs / iterations;
    state.counters["open_per_parse"] = parseMs > 0 ? openMs / parseMs : 0;
    state.counters["read_in_page_ms"] = readInPageMs / iterations;
    state.counters["chart_ms"] = chart.tookMs;
    state.counters["zoom_ms"] = zoom.tookMs;
    state.counters["pan_ms"] = panning.tookMs;
    const std::pair<const char *, const Step *> steps[] = {{"open", &open}, {"chart", &chart}, {"zoom", &zoom},
                                                           {"pan", &panning}, {"cursor", &cursor}, {"clear", &clear}};
    double longestCpu = 0;
    double longestWall = 0;
    for (const auto &[name, step] : steps) {
        state.counters[std::string("pause_") + name + "_cpu_ms"] = step->cpuMs;
        state.counters[std::string("pause_") + name + "_wall_ms"] = step->wallMs;
        longestCpu = std::max(longestCpu, step->cpuMs);
        longestWall = std::max(longestWall, step->wallMs);
    }
    state.counters["longest_pause_cpu_ms"] = longestCpu;
    state.counters["longest_pause_wall_ms"] = longestWall;
    state.counters["rss_growth_mb"] = growthMb;
    state.counters["rss_per_file"] = log.megabytes > 0 ? growthMb / log.megabytes : 0;
    state.counters["rss_after_clear_mb"] = afterClearMb;
    state.counters["rss_after_first_clear_mb"] = firstClearMb;
}

void BM_LogViewerPageModeChanges(benchmark::State &state)
{
    if (!station->parser()) {
        state.SkipWithError("the log viewer page is not shown");
        return;
    }
    const Log few = writeLog(station->dir, QStringLiteral("few-modes"), station->options, {QStringLiteral("--mode-changes"), QStringLiteral("20")});
    const Log many = writeLog(station->dir, QStringLiteral("many-modes"), station->options,
                              {QStringLiteral("--mode-changes"), QStringLiteral("100000")});
    if (few.path.isEmpty() || many.path.isEmpty()) {
        state.SkipWithError("the log writer failed");
        return;
    }
    EventLoopWatch watch;
    double fewMs = 0;
    double manyMs = 0;
    Step pauses;
    for (auto _ : state) {
        // In turn, so that the machine's load falls on both alike.
        for (const Log *log : {&few, &many}) {
            const double shownMs = openThroughPage(watch, log->path);
            if (shownMs < 0) {
                state.SkipWithError("the page did not show the log");
                return;
            }
            pauses.take(watch, 0);
            (log == &few ? fewMs : manyMs) += shownMs;
            if (!clearThroughPage(watch)) {
                state.SkipWithError("the page did not clear");
                return;
            }
            pauses.take(watch, 0);
        }
        state.SetIterationTime((fewMs + manyMs) / 1000.0);
    }
    QFile::remove(few.path);
    QFile::remove(many.path);
    const double iterations = double(state.iterations());
    state.counters["file_mb"] = many.megabytes;
    state.counters["mode_changes_few"] = few.modeChanges;
    state.counters["mode_changes_many"] = many.modeChanges;
    state.counters["open_20_ms"] = fewMs / iterations;
    state.counters["open_100k_ms"] = manyMs / iterations;
    state.counters["open_ratio"] = fewMs > 0 ? manyMs / fewMs : 0;
    state.counters["longest_pause_cpu_ms"] = pauses.cpuMs;
    state.counters["longest_pause_wall_ms"] = pauses.wallMs;
}

} // namespace bench_LogViewerPage_detail

BENCHMARK(bench_LogViewerPage_detail::BM_LogViewerPageWalk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(bench_LogViewerPage_detail::BM_LogViewerPageModeChanges)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

int main(int argc, char **argv)
{
    return BenchProgramMain::run(argc, argv, "bench_LogViewerPage", [](int &benchArgc, char **benchArgv) {
        bench_LogViewerPage_detail::Station station;
        station.options.ulog = qgetenv("MOX_BENCH_LOG_FORMAT") == "ulog";
        if (const QByteArray size = qgetenv("MOX_BENCH_LOG_MB"); !size.isEmpty()) {
            station.options.megabytes = size.toDouble();
        }
        if (const QByteArray every = qgetenv("MOX_BENCH_LOG_MODE_EVERY"); !every.isEmpty()) {
            station.options.modeEvery = every.toDouble();
        }
        if (const QList<QByteArray> size = qgetenv("MOX_BENCH_WINDOW").split('x'); size.size() == 2) {
            station.options.window = QSize(size.at(0).toInt(), size.at(1).toInt());
        }
        if (!station.start()) {
            qCritical("the main window or its log viewer page could not be shown");
            return 1;
        }
        bench_LogViewerPage_detail::station = &station;
        BenchProgramMain::runBenchmarks(benchArgc, benchArgv);
        if (!station.log.path.isEmpty()) {
            QFile::remove(station.log.path);
        }
        (void) VehicleTestSupport::resetStation();
        return 0;
    });
}
