// The terrain texture of the 3D view: 196 cached tiles (the largest square grid under the 200-tile
// limit) from loadTexture to textureLoaded through the real tile cache worker, with the growth of
// the peak resident size; and the stitching of those tiles into an 8-bit RGBA image against an
// image of four float channels.

#include "../../test/Viewer3D/FakeMapProvider.h"
#include "AppSettings.h"
#include "FlightMapSettings.h"
#include "MOXCorePlugin.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileRecords.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"
#include "SettingsManager.h"
#include "Viewer3DTerrainTexture.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <sys/resource.h>

namespace {

// Main fills a temporary tile cache with generated PNGs, waits for a fetch to be answered, and
// points the shared provider at the region covering those tiles; only then do the benchmarks run.
// The cached benchmark reads that provider and loads the grid through the event loop. The two
// stitching benchmarks need no cache: they build their own PNGs and share one routine that differs
// only in pixel format.
constexpr int kSide = 14;
constexpr int kZoom = 23;
constexpr int kX0 = 4 * 1000000;
constexpr int kY0 = 4 * 700000;
// The tiles are stored under this name, while main selects the map through separate "Bing" and
// "Road" settings, so change them together.
const QString kMapType = QStringLiteral("Bing Road");

// This is a high-water mark that never falls, in kilobytes on Linux; a difference of two readings
// shows only growth beyond the earlier peak.
long peakRssKb()
{
    struct rusage usage = {};
    (void) getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Both multipliers are odd, so within a 14 by 14 grid no two columns share a red value and no two
// rows a green one.
QByteArray tilePng(int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor((x * 53) % 256, (y * 97) % 256, 180));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    for (int i = 0; i < 256; i += 16) {
        painter.drawLine(0, i, 255, 255 - i);
    }
    // Painting has to finish before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Either outcome ends the wait, so returning does not prove that the tile was stored.
void waitForCacheWorker()
{
    bool done = false;
    auto *task = QGeoFileTileCacheMOX::createFetchTileTask(kMapType, kX0, kY0, kZoom);
    // Declared after the flag, so it is destroyed first and its connections go before the flag
    // they write to.
    QObject context;
    QObject::connect(task, &MOXFetchTileTask::tileFetched, &context, [&done](MOXCacheTile *tile) {
        delete tile;
        done = true;
    });
    QObject::connect(task, &MOXMapTask::error, &context, [&done](MOXMapTask::TaskType, const QString &) { done = true; });
    if (MOXMapEngine::instance()->addTask(task)) {
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}

// Null until main sets it to a local object, which outlives the benchmark run.
FakeMapProvider *provider = nullptr;

void BM_CachedGridToTextureLoaded(benchmark::State &state)
{
    const long rssBefore = peakRssKb();
    for (auto _ : state) {
        Viewer3DTerrainTexture texture;
        texture.setMapProvider(provider);
        while (!texture.textureLoaded()) {
            // The 5 is an upper limit in milliseconds, not a sleep: with nothing pending the call
            // returns and the loop spins, which counts as CPU time.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        benchmark::DoNotOptimize(texture.textureData().size());
        state.counters["textureBytes"] = double(texture.textureData().size());
    }
    state.counters["tiles"] = kSide * kSide;
    state.counters["peakRssGrowthKb"] = double(peakRssKb() - rssBefore);
}

void stitch(benchmark::State &state, QImage::Format format)
{
    QList<QByteArray> tiles;
    // PNG encoding stays outside the timed loop; decoding and conversion are inside it.
    for (int i = 0; i < kSide * kSide; ++i) {
        tiles.append(tilePng(i % kSide, i / kSide));
    }
    for (auto _ : state) {
        QImage image(kSide * 256, kSide * 256, format);
        image.fill(QColor(Qt::gray));
        QPainter painter(&image);
        for (int i = 0; i < tiles.size(); ++i) {
            const QImage tile = QImage::fromData(tiles.at(i)).convertToFormat(format);
            // Tiles go row by row: index 15 is column 1, row 1, drawn at (256, 256).
            painter.drawImage(QPoint((i % kSide) * 256, (i / kSide) * 256), tile);
        }
        painter.end();
        state.counters["imageBytes"] = double(image.sizeInBytes());
    }
}

void BM_StitchRgba8(benchmark::State &state)
{
    stitch(state, QImage::Format_RGBA8888);
}

// At 16 bytes a pixel the 3584 by 3584 image takes 205,520,896 bytes, against 51,380,224 in the
// 8-bit format.
void BM_StitchRgba32F(benchmark::State &state)
{
    stitch(state, QImage::Format_RGBA32FPx4);
}

// Registered first so that the large stitched images have not yet raised the peak that the growth
// counter starts from.
BENCHMARK(BM_CachedGridToTextureLoaded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StitchRgba8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StitchRgba32F)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_Viewer3DTerrainTexture"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QTemporaryDir dir;
    MOXCorePlugin::instance();
    SettingsManager *settings = SettingsManager::instance();
    settings->init();
    settings->appSettings()->disableAllPersistence()->setRawValue(false);
    settings->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("Bing"));
    settings->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Road"));
    MOXMapEngine::instance()->init(dir.filePath(QStringLiteral("cache.db")));

    for (int x = kX0; x < kX0 + kSide; ++x) {
        for (int y = kY0; y < kY0 + kSide; ++y) {
            QGeoFileTileCacheMOX::cacheTile(kMapType, x, y, kZoom, tilePng(x, y), QStringLiteral("png"));
        }
    }
    waitForCacheWorker();

    // The region from the centre of the first tile to the centre of the last.
    const SharedMapProvider bing = MOXMapUrlEngine::getMapProviderFromProviderType(kMapType);
    // Averaging the edges of tiles n and n + 1 gives a point well inside tile n, so rounding at a
    // border cannot add a column: 15 by 14 would be 210 tiles, over the limit.
    const auto centre = [&bing](int x, int y) {
        return QGeoCoordinate((bing->tileYToLatitude(y, kZoom) + bing->tileYToLatitude(y + 1, kZoom)) / 2.0,
                              (bing->tileXToLongitude(x, kZoom) + bing->tileXToLongitude(x + 1, kZoom)) / 2.0, 0.0);
    };
    FakeMapProvider region;
    // Tile y grows southward, so the south-west corner takes the largest y.
    region.southWest = centre(kX0, kY0 + kSide - 1);
    region.northEast = centre(kX0 + kSide - 1, kY0);
    provider = &region;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs while the temporary folder holding the cache database still exists; the folder is
    // removed when main returns.
    MOXMapEngine::instance()->shutdown();
    return 0;
}
