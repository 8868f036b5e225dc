// The firmware flasher's heavy steps: loading 2 MB and 8 MB firmware files (JSON with a base64
// zlib image, decompressed and written beside the file), reading a 50,000-entry ArduPilot
// manifest (time and peak resident memory), and programming over a pseudo-terminal to the
// Python bootloader emulator with an injected reply latency, against the bound of one round
// trip per 64-byte chunk, with the number of progress signals the coalescing lets through.

#include "Bootloader.h"
#include "FirmwareImage.h"
#include "FirmwareUpgradeController.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

namespace bench_Firmware_detail {

// The fixed seed gives the same bytes on every run, so timings compare. The path is returned even
// when the file could not be opened, and the caller's load then reports the failure. The file
// lives only as long as `dir`.
QString writePx4(const QTemporaryDir &dir, int size)
{
    QByteArray image(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // The pattern works in 16-byte blocks, every seventh one zero: bytes 0 to 15 are zero, 16 to
    // 111 random, 112 to 127 zero again.
    for (int i = 0; i < size; ++i) {
        // Compressible like real code: runs of repeated words.
        image[i] = static_cast<char>((i / 16) % 7 == 0 ? 0 : generator.bounded(256));
    }
    // qCompress puts a four-byte length before the zlib stream. Dropping it leaves a plain stream,
    // and the length travels as image_size instead.
    const QByteArray zlib = qCompress(image).mid(4);
    const QByteArray text = "{\"board_id\": 9, \"image_size\": " + QByteArray::number(size) + ", \"image\": \""
                            + zlib.toBase64() + "\"}";
    const QString path = dir.filePath(QStringLiteral("bench%1.px4").arg(size));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
    }
    return path;
}

void BM_ImageLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const int size = static_cast<int>(state.range(0));
    const QString path = writePx4(dir, size);
    for (auto _ : state) {
        // A fresh object per iteration makes each pass a full load, with construction and
        // destruction timed too.
        FirmwareImage image;
        if (!image.loadFromFile(path, 9)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(image.imageByteCount());
    }
    // The rate counts decompressed image bytes, not the size of the base64 file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// This is the process's high-water mark, which never falls when memory is freed. Linux gives it in
// kilobytes.
long maxRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ManifestParse(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QStringList types = {"Copter", "HELICOPTER", "FIXED_WING", "GROUND_ROVER", "SUBMARINE", "ANTENNA_TRACKER"};
    const QStringList builds = {"OFFICIAL", "BETA", "DEV", "STABLE-4.5"};
    QJsonArray firmware;
    for (int i = 0; i < count; ++i) {
        // The fields cycle with different periods, so the combinations vary. Entry 501 is Board1,
        // GROUND_ROVER, BETA and px4; 50,000 entries give each of the 500 boards 100.
        firmware.append(QJsonObject{
            {"board_id", i % 500},
            {"platform", QStringLiteral("Board%1").arg(i % 500)},
            {"mav-type", types[i % types.size()]},
            {"mav-firmware-version-type", builds[i % builds.size()]},
            {"format", i % 3 == 0 ? "px4" : "apj"},
            {"mav-firmware-version", "4.5.1"},
            {"brand_name", ""},
            {"url", QStringLiteral("https://example.invalid/Board%1/firmware-%2.apj").arg(i % 500).arg(i)},
            {"bootloader_str", QJsonArray{QStringLiteral("Board%1-BL").arg(i % 500)}},
            {"USBID", QJsonArray{"0x2DAE/0x1016"}},
        });
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{"firmware", firmware}}).toJson(QJsonDocument::Compact);
    // Read after the manifest is built, so the peak of building it is already in the baseline. The
    // growth shows only what parsing needs beyond that peak, and can be zero.
    const long before = maxRssKb();
    size_t kept = 0;
    for (auto _ : state) {
        QList<FirmwareUpgradeController::ManifestFirmwareInfo> entries;
        QString error;
        FirmwareUpgradeController::parseManifest(bytes, entries, error);
        kept = static_cast<size_t>(entries.size());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["manifest_MB"] = bytes.size() / 1e6;
    state.counters["peak_rss_growth_MB"] = (maxRssKb() - before) / 1024.0;
}

void BM_BootloaderThroughput(benchmark::State &state)
{
    // The argument is an integer, so it carries tenths: 10 becomes 1.0 ms.
    const double latencyMs = static_cast<double>(state.range(0)) / 10.0;
    const int imageSize = 16384;
    QTemporaryDir dir;
    QByteArray image(imageSize, Qt::Uninitialized);
    for (int i = 0; i < imageSize; ++i) {
        image[i] = static_cast<char>(i * 13);
    }
    const QString binPath = dir.filePath(QStringLiteral("image.bin"));
    {
        // The inner scope closes the file, which flushes it, before loadFromFile reads it.
        QFile file(binPath);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no image");
            return;
        }
        file.write(image);
    }
    FirmwareImage firmware;
    firmware.loadFromFile(binPath, 9);

    QProcess emulator;
    // The board id equals the one given to loadFromFile, and the 16384-byte image fits the
    // 65536-byte flash.
    emulator.start(QStringLiteral("python3"),
                   {QStringLiteral(MOX_BENCH_SOURCE_DIR "/test/Vehicle/Firmware/bootloader_emulator.py"), "--dir", dir.path(),
                    "--flash-size", "65536", "--board-id", "9", "--latency-ms", QString::number(latencyMs)});
    if (!emulator.waitForReadyRead(30000)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    // The first output line names the terminal to open after six leading characters; trimming
    // removes the newline.
    const QString stationEnd = QString::fromUtf8(emulator.readLine()).mid(6).trimmed();

    Bootloader bootloader(false);
    int progressSignals = 0;
    // Without a context object the lambda runs directly in the emitting thread, so the count is
    // complete when programImage returns.
    QObject::connect(&bootloader, &Bootloader::updateProgress, [&progressSignals](int, int) { ++progressSignals; });
    uint32_t version = 0, board = 0, flash = 0;
    if (!bootloader.open(stationEnd) || !bootloader.getBoardInfo(version, board, flash)) {
        state.SkipWithError("no bootloader");
        return;
    }
    for (auto _ : state) {
        // Reset per iteration, so the reported counter belongs to the last run alone.
        progressSignals = 0;
        if (!bootloader.programImage(&firmware)) {
            state.SkipWithError(qPrintable(bootloader.errorString()));
            break;
        }
    }
    // With 64-byte chunks this is 16384 / 64 = 256, so at 1.0 ms latency the bound is 256 ms, and
    // at zero latency it is 0.
    const int chunks = imageSize / Bootloader::PROG_MULTI_MAX;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * imageSize);
    state.counters["chunks"] = chunks;
    state.counters["round_trip_bound_ms"] = chunks * latencyMs;
    state.counters["progress_signals"] = progressSignals;
    bootloader.close();
    emulator.terminate();
    emulator.waitForFinished(10000);
}

} // namespace bench_Firmware_detail

BENCHMARK(bench_Firmware_detail::BM_ImageLoad)->Arg(2 * 1024 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);
// A fixed iteration count spares the trial runs that would rebuild the manifest and raise the
// memory peak beforehand.
BENCHMARK(bench_Firmware_detail::BM_ManifestParse)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
// Reply latency in tenths of a millisecond.
BENCHMARK(bench_Firmware_detail::BM_BootloaderThroughput)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_Firmware"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
