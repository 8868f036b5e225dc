// Photo-log export throughput on a generated DataFlash log of about 50 MB (the set-up writes it;
// a flight's log of 500 MB scales linearly and is not written here to keep the run short): each
// camera record sits among nine other messages, as in a real log.
//
// BM_PhotoLogExport runs the worker alone; BM_PhotoLogExportPolled runs the exporter object with
// its event loop and reports the longest gap between two progress updates seen by the GUI thread,
// which must stay near the 100 ms poll interval while the scan runs.

#include "DataFlashTestLog.h"
#include "DroviPhotoLogExporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using DataFlashTestLog::appendLE;

constexpr uint8_t kAttitudeType = 151;
constexpr qint64 kTargetBytes = 50 * 1024 * 1024;

QByteArray generatedLog()
{
    QByteArray log;
    log.reserve(kTargetBytes + 4096);
    DataFlashTestLog::appendFormat(log, 0x80, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    // Timestamp, camera instance, image, GPS time and week, position, altitudes, attitude.
    DataFlashTestLog::appendFormat(log, DataFlashTestLog::camType, 3 + 41, "CAM", "QBIIHLLfeccc", "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,R,P,Y");
    DataFlashTestLog::appendFormat(log, kAttitudeType, 3 + 24, "ATT", "Qffff", "TimeUS,Roll,Pitch,Yaw,Err");
    for (quint32 i = 0; log.size() < kTargetBytes; ++i) {
        for (int k = 0; k < 9; ++k) {
            DataFlashTestLog::appendHeader(log, kAttitudeType);
            appendLE(log, quint64(i) * 100000 + quint64(k) * 10000);
            appendLE(log, 1.5f);
            appendLE(log, -2.25f);
            appendLE(log, 90.0f + float(k));
            appendLE(log, 0.01f);
        }
        DataFlashTestLog::appendHeader(log, DataFlashTestLog::camType);
        appendLE(log, quint64(i) * 100000 + 95000);
        log.append(char(0));
        appendLE(log, i + 1);
        appendLE(log, quint32(123456000 + i * 100));
        appendLE(log, quint16(2300));
        appendLE(log, qint32(-335000000 + qint32(i % 100000)));
        appendLE(log, qint32(1512500000 + qint32(i % 100000)));
        appendLE(log, 12.345f + float(i % 1000));
        appendLE(log, qint32(5000));
        appendLE(log, qint16(150));
        appendLE(log, qint16(-250));
        appendLE(log, qint16(9000));
    }
    return log;
}

struct Fixture
{
    QTemporaryDir dir;
    QString logPath;
    qint64 logBytes = 0;

    Fixture()
    {
        logPath = dir.filePath(QStringLiteral("flight.bin"));
        QFile file(logPath);
        const QByteArray log = generatedLog();
        if (file.open(QIODevice::WriteOnly) && file.write(log) == log.size()) {
            logBytes = log.size();
        }
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_PhotoLogExport(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString csvPath = f.dir.filePath(QStringLiteral("photos.csv"));
    qint64 rows = 0;
    for (auto _ : state) {
        const auto workState = std::make_shared<DroviPhotoLogExporter::WorkState>();
        const DroviPhotoLogExporter::Result result = DroviPhotoLogExporter::_export(f.logPath, csvPath, workState);
        if (result.resultCode != DroviPhotoLogExporter::Succeeded) {
            state.SkipWithError(qPrintable(result.message));
            break;
        }
        rows = result.exported;
    }
    state.counters["log_MB"] = double(f.logBytes) / (1024.0 * 1024.0);
    state.counters["rows"] = double(rows);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.logBytes);
}
BENCHMARK(BM_PhotoLogExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PhotoLogExportPolled(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString csvPath = f.dir.filePath(QStringLiteral("polled.csv"));
    qint64 longestGapMs = 0;
    int updates = 0;
    for (auto _ : state) {
        DroviPhotoLogExporter exporter;
        QElapsedTimer sinceUpdate;
        QObject::connect(&exporter, &DroviPhotoLogExporter::progressChanged, &exporter, [&] {
            // Gaps are measured between updates while the scan runs (0 to 99).
            if (exporter.progress() >= 0 && exporter.progress() < 100) {
                if (sinceUpdate.isValid()) {
                    longestGapMs = std::max(longestGapMs, sinceUpdate.elapsed());
                }
                sinceUpdate.start();
                ++updates;
            }
        });
        if (!exporter.exportLog(f.logPath, csvPath)) {
            state.SkipWithError(qPrintable(exporter.message()));
            break;
        }
        while (exporter.busy()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        if (exporter.outputFile().isEmpty()) {
            state.SkipWithError(qPrintable(exporter.message()));
            break;
        }
    }
    state.counters["longest_progress_gap_ms"] = double(longestGapMs);
    state.counters["progress_updates"] = double(updates) / double(std::max<int64_t>(1, state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * f.logBytes);
}
BENCHMARK(BM_PhotoLogExportPolled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
