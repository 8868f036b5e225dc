// Geotagging a folder of large photos: wall time and the growth of peak resident memory. Each
// photo is a small stamped JPEG followed by padding to the requested size, so that reading the
// capture times and writing the tagged copies move the full bytes. Peak memory must stay near
// the few images in flight, whatever the folder size; run each size in a process of its own
// (--benchmark_filter=BM_GeoTagFolder/200) to read the growth cleanly.

#include "DataFlashTestLog.h"
#include "ExifUtility.h"
#include "GeoTagController.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>

namespace {

long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One CAM record per photo, two seconds apart.
QByteArray surveyLog(int photos)
{
    QList<QByteArray> records;
    for (int i = 0; i < photos; ++i) {
        QByteArray record;
        DataFlashTestLog::appendLE(record, quint64(100 + 2 * i) * 1000000);
        DataFlashTestLog::appendLE(record, qint32(-335000000 - i * 10));
        DataFlashTestLog::appendLE(record, qint32(1512500000 + i * 10));
        DataFlashTestLog::appendLE(record, 50.0f);
        records.append(record);
    }
    return DataFlashTestLog::camLog("QLLf", "TimeUS,Lat,Lng,Alt", 8 + 4 + 4 + 4, records);
}

QByteArray photo(const QDateTime &time, qint64 size)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    ExifData *data = ExifUtility::createExifData();
    ExifUtility::setDateTime(data, time);
    ExifUtility::writeExifData(data, jpeg);
    exif_data_unref(data);
    if (jpeg.size() < size) {
        jpeg.append(QByteArray(size - jpeg.size(), '\x5A'));
    }
    return jpeg;
}

void BM_GeoTagFolder(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const qint64 size = 4 * 1024 * 1024;
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    const QDateTime start(QDate(2024, 5, 1), QTime(10, 0, 0));
    for (int i = 0; i < count; ++i) {
        QFile file(images + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(photo(start.addSecs(2 * i), size));
    }
    const QString logPath = dir.filePath(QStringLiteral("survey.bin"));
    {
        QFile log(logPath);
        log.open(QIODevice::WriteOnly);
        log.write(surveyLog(count));
    }

    const long before = maxRssKb();
    int tagged = 0;
    for (auto _ : state) {
        GeoTagController controller;
        controller.setLogFile(logPath);
        controller.setImageDirectory(images);
        controller.startTagging();
        while (controller.inProgress()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        tagged = controller.taggedCount();
        if (tagged != count) {
            state.SkipWithError(qPrintable(QStringLiteral("tagged %1 of %2: %3").arg(tagged).arg(count).arg(controller.errorMessage())));
            break;
        }
    }
    state.counters["images"] = count;
    state.counters["peak_rss_growth_MB"] = double(maxRssKb() - before) / 1024.0;
    state.counters["folder_MB"] = double(count) * double(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * size);
}
BENCHMARK(BM_GeoTagFolder)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
