// The log viewer's reading and queries at flight-log scale: a 100 MB DataFlash and ULog log read
// into series (throughput and peak memory), the chart's thinned series over 10 million points,
// and the map track over a million GPS samples.

#include "LogFileParser.h"
#include "LogParseResult.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace bench_LogViewer_detail {

// The kernel reports a high-water mark for the process, in kilobytes on Linux; it does not fall
// when memory is freed.
long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A synthetic log of about `megabytes` MB written by the test-only writer.
QString bigLog(const QTemporaryDir &dir, const QString &kind, int megabytes)
{
    const QString path = dir.filePath(kind + QStringLiteral(".") + (kind == QLatin1String("big-ulog") ? "ulg" : "bin"));
    // A log already in the folder is used again, as writing one is slow.
    if (QFileInfo::exists(path)) {
        return path;
    }
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral(MOX_SOURCE_DIR "/test/AnalyzeView/fixtures-tools/make_logs.py"), kind,
                                              path, QString::number(megabytes)});
    // -1 waits without a limit; the default of 30 seconds could end before a large log is written.
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? path : QString();
}

// Created at first use and shared by the readers; the folder and its logs are removed when the
// program exits.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The log is written and its size taken before the loop, so only reading, counting and adoption
// are timed.
void readLog(benchmark::State &state, const QString &kind)
{
    const QString path = bigLog(scratch(), kind, 100);
    if (path.isEmpty()) {
        state.SkipWithError("the log writer failed");
        return;
    }
    const qint64 bytes = QFileInfo(path).size();
    // Since the mark is a peak, the growth counter shows just what this benchmark adds above the
    // highest use before it.
    const long before = maxRssKb();
    int points = 0;
    for (auto _ : state) {
        LogFileParser parser;
        LogParseResult result = parseLogFile(path);
        if (!result.ok) {
            state.SkipWithError("the log did not read");
            return;
        }
        // Starts again in each iteration, so the counter gives the points of one log and not a
        // running sum.
        points = 0;
        // Counted before adoption empties the result; as_const keeps the loop from detaching the
        // container.
        for (const LogSeries &series : std::as_const(result.samples)) {
            points += int(series.size());
        }
        // Adoption moves the series into the parser.
        parser.adoptResult(std::move(result));
        benchmark::DoNotOptimize(parser.sampleCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["log_MB"] = bytes / 1e6;
    state.counters["points_M"] = points / 1e6;
    state.counters["peak_rss_growth_MB"] = (maxRssKb() - before) / 1024.0;
}

void BM_DataFlashRead(benchmark::State &state) { readLog(state, QStringLiteral("big-dataflash")); }
void BM_ULogRead(benchmark::State &state) { readLog(state, QStringLiteral("big-ulog")); }

// Holds one parser for the process and refills it only when another point count is asked for, so
// benchmarks that use the same count share the costly setup.
LogFileParser &parserWithSeries(int points)
{
    static LogFileParser parser;
    static int loaded = 0;
    if (loaded != points) {
        LogParseResult result;
        result.ok = true;
        QList<QPointF> series;
        series.reserve(points);
        QList<QPointF> lat;
        QList<QPointF> lon;
        for (int i = 0; i < points; ++i) {
            // The x step is 0.001, and every 97th point is raised by 5, which gives the thinning
            // isolated peaks among a smooth curve.
            series.append(QPointF(i * 0.001, std::sin(i * 0.0001) + (i % 97 == 0 ? 5 : 0)));
        }
        const int gps = 1000000;
        // The GPS series keep their million samples whatever the point count. Both use the same x
        // values, so each latitude has a longitude at the same x.
        for (int i = 0; i < gps; ++i) {
            lat.append(QPointF(i * 0.2, -35.0 + i * 1e-7));
            lon.append(QPointF(i * 0.2, 149.0 + i * 1e-7));
        }
        result.samples.insert(QStringLiteral("ATT.Roll"), std::move(series));
        result.samples.insert(QStringLiteral("POS.Lat"), std::move(lat));
        result.samples.insert(QStringLiteral("POS.Lng"), std::move(lon));
        result.plottableFields = {QStringLiteral("ATT.Roll"), QStringLiteral("POS.Lat"), QStringLiteral("POS.Lng")};
        result.availableFields = result.plottableFields;
        parser.adoptResult(std::move(result));
        loaded = points;
    }
    return parser;
}

void BM_FieldSamplesFiltered(benchmark::State &state)
{
    const int points = int(state.range(0));
    LogFileParser &parser = parserWithSeries(points);
    // The x of the last point, so the query spans the whole series: 10,000,000 points end at
    // 9,999.999.
    const double end = (points - 1) * 0.001;
    for (auto _ : state) {
        const QVariantList thinned = parser.fieldSamplesFiltered(QStringLiteral("ATT.Roll"), 0, end, 1920);
        benchmark::DoNotOptimize(thinned.size());
    }
    state.counters["points_M"] = points / 1e6;
}

void BM_GpsPath(benchmark::State &state)
{
    // Asks for the count that BM_FieldSamplesFiltered is registered with, so the series are not
    // built twice when both run.
    LogFileParser &parser = parserWithSeries(10000000);
    for (auto _ : state) {
        const QVariantList path = parser.gpsPath();
        benchmark::DoNotOptimize(path.size());
    }
    // Stands for the fixed sample count in parserWithSeries() and has to change with it.
    state.counters["gps_samples_M"] = 1.0;
}

} // namespace bench_LogViewer_detail

// A single iteration keeps the run short and makes the memory growth that of one read.
BENCHMARK(bench_LogViewer_detail::BM_DataFlashRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bench_LogViewer_detail::BM_ULogRead)->Unit(benchmark::kMillisecond)->Iterations(1);
// The argument arrives as state.range(0), the number of points.
BENCHMARK(bench_LogViewer_detail::BM_FieldSamplesFiltered)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_LogViewer_detail::BM_GpsPath)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Qt derives settings and data locations from these two names, so they are set before any
    // benchmark runs.
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_LogViewer"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
