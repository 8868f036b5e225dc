// Terrain path queries from a warm cache: a path of 10,000 samples (about 300 km, some 270
// elevation tiles) answered by TerrainPathQuery with every tile decoded in memory, the height
// lookup of those 10,000 points alone, and the same lookups done the fastest known way (a
// flat array per tile found through a hash of the tile index, no locking) as the reference.
// The disk-warm case (tiles in the SQLite cache, none decoded yet) is measured too, and so is
// the cold case: the same path in a region never asked for, every tile downloaded from the
// local elevation service and stored in the cache.

#include "HttpTestServer.h"
#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProviderFamilies.h"
#include "TerrainQuery.h"
#include "TerrainTestSupport.h"
#include "TerrainTile.h"
#include "TerrainTileCopernicus.h"
#include "TerrainTileManager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <cmath>
#include <unordered_map>
#include <vector>

namespace bench_TerrainPath_detail {

const QGeoCoordinate kStart(46.8, 7.6);
const double kLengthMeters = 9999 * 30.0;

struct Landscape
{
    Landscape()
    {
        server.listen();
        service = std::make_unique<TerrainTestSupport::ElevationService>(server);
        MOXMapEngine::instance()->init(directory.filePath(QStringLiteral("terrain.db")));
        MOXTileNetworkAvailability::setForced(true);
        CopernicusElevationProvider::setServiceBaseUrl(server.url(QString()).toString());
        end = kStart.atDistanceAndAzimuth(kLengthMeters, 60.0);
        warm();
        double spacing = 0;
        double finalSpacing = 0;
        samples = TerrainTileManager::pathSamples(kStart, end, spacing, finalSpacing);
    }

    /// Asks for the path until it is answered from memory (downloads every tile on the way).
    void warm()
    {
        for (;;) {
            TerrainPathQuery query(false);
            QSignalSpy spy(&query, &TerrainPathQuery::terrainDataReceived);
            query.requestData(kStart, end);
            while (spy.isEmpty()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            if (spy.first().at(0).toBool()) {
                return;
            }
        }
    }

    QTemporaryDir directory;
    HttpTestServer server;
    std::unique_ptr<TerrainTestSupport::ElevationService> service;
    QGeoCoordinate end;
    QList<QGeoCoordinate> samples;
};

Landscape &landscape()
{
    static Landscape instance;
    return instance;
}

void BM_PathQuery10k(benchmark::State &state)
{
    Landscape &scene = landscape();
    for (auto _ : state) {
        TerrainPathQuery query(false);
        int heights = 0;
        QObject::connect(&query, &TerrainPathQuery::terrainDataReceived, [&heights](bool success, const TerrainPathHeightInfo &info) {
            heights = success ? static_cast<int>(info.heights.count()) : -1;
        });
        query.requestData(kStart, scene.end);
        if (heights != 10000) {
            state.SkipWithError("path not answered from memory");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_HeightLookup10k(benchmark::State &state)
{
    Landscape &scene = landscape();
    for (auto _ : state) {
        QList<double> heights;
        bool error = false;
        if (!TerrainTileManager::instance()->getAltitudesForCoordinates(scene.samples, heights, error) || error) {
            state.SkipWithError("lookup failed");
            return;
        }
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * scene.samples.count());
}

/// The reference: flat grids in a hash of tile indices, looked up with plain arithmetic.
void BM_ReferenceFlatLookup10k(benchmark::State &state)
{
    Landscape &scene = landscape();
    struct Grid { double south; double west; double latStep; double lonStep; int rows; int columns; std::vector<int16_t> samples; };
    std::unordered_map<uint64_t, Grid> grids;
    std::vector<std::pair<double, double>> points;
    for (const QGeoCoordinate &c : scene.samples) {
        points.emplace_back(c.latitude(), c.longitude());
        const uint64_t x = static_cast<uint64_t>(std::floor((c.longitude() + 180.0) / 0.01));
        const uint64_t y = static_cast<uint64_t>(std::floor((c.latitude() + 90.0) / 0.01));
        const uint64_t key = (x << 32) | y;
        if (grids.count(key) == 0) {
            const double south = (y * 0.01) - 90.0;
            const double west = (x * 0.01) - 180.0;
            const TerrainTile tile(TerrainTileCopernicus::serializeFromData(TerrainTestSupport::carpetReply(south, west, south + 0.01, west + 0.01)));
            Grid grid{south, west, 0.01 / tile.tileInfo().gridSizeLat, 0.01 / tile.tileInfo().gridSizeLon, tile.tileInfo().gridSizeLat,
                      tile.tileInfo().gridSizeLon, {}};
            for (int r = 0; r < grid.rows; ++r) {
                for (int col = 0; col < grid.columns; ++col) {
                    grid.samples.push_back(tile.sample(r, col));
                }
            }
            grids.emplace(key, std::move(grid));
        }
    }
    std::vector<double> heights(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i) {
            const double lat = points[i].first;
            const double lon = points[i].second;
            const uint64_t key = (static_cast<uint64_t>(std::floor((lon + 180.0) / 0.01)) << 32) | static_cast<uint64_t>(std::floor((lat + 90.0) / 0.01));
            const Grid &grid = grids.find(key)->second;
            const int row = std::min(grid.rows - 1, static_cast<int>((lat - grid.south) / grid.latStep));
            const int column = std::min(grid.columns - 1, static_cast<int>((lon - grid.west) / grid.lonStep));
            heights[i] = grid.samples[(row * grid.columns) + column];
        }
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

/// Tiles in the SQLite cache but none decoded: the path waits for each tile from the cache
/// worker in turn.
void BM_PathQuery10kFromDiskCache(benchmark::State &state)
{
    Landscape &scene = landscape();
    for (auto _ : state) {
        TerrainTileManager::instance()->clearTiles();
        TerrainPathQuery query(false);
        QSignalSpy spy(&query, &TerrainPathQuery::terrainDataReceived);
        const int requests = scene.service->requestCount();
        query.requestData(kStart, scene.end);
        while (spy.isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!spy.first().at(0).toBool() || (scene.service->requestCount() != requests)) {
            state.SkipWithError("path not answered from the disk cache");
            return;
        }
    }
}

/// Nothing cached: every tile of the path (about 270) is downloaded, decoded and stored. Each
/// iteration uses a region of its own so that no tile comes from the cache.
void BM_PathQuery10kCold(benchmark::State &state)
{
    Landscape &scene = landscape();
    int region = 0;
    for (auto _ : state) {
        const QGeoCoordinate start(-40.0 + (4.0 * region), -100.0 + (3.0 * region));
        ++region;
        const QGeoCoordinate end = start.atDistanceAndAzimuth(kLengthMeters, 60.0);
        TerrainPathQuery query(false);
        QSignalSpy spy(&query, &TerrainPathQuery::terrainDataReceived);
        const int requests = scene.service->requestCount();
        query.requestData(start, end);
        while (spy.isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const int downloads = scene.service->requestCount() - requests;
        if (!spy.first().at(0).toBool() || (downloads < 200)) {
            state.SkipWithError("path not answered from downloaded tiles");
            return;
        }
        state.counters["tiles"] = downloads;
    }
}

} // namespace bench_TerrainPath_detail

BENCHMARK(bench_TerrainPath_detail::BM_PathQuery10k)->Unit(benchmark::kMillisecond);
BENCHMARK(bench_TerrainPath_detail::BM_HeightLookup10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_TerrainPath_detail::BM_ReferenceFlatLookup10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_TerrainPath_detail::BM_PathQuery10kFromDiskCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_TerrainPath_detail::BM_PathQuery10kCold)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_TerrainPath"));
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MOXMapEngine::instance()->shutdown();
    return 0;
}
