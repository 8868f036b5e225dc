// The 3D viewer's OpenStreetMap buildings on generated cities of ten-cornered outlines: 25 000
// buildings (250 000 corners, within the parser's default size limits, the largest city a user
// can open) and 100 000 buildings (a million nodes, read with the limits raised for the run so
// that it is parsed rather than refused): the parse with its peak memory and node rate, and the
// building mesh's time and size; and the mesh of 14 large outlines that cross themselves.

#include "PolygonShapes.h"
#include "SyntheticOsmCity.h"
#include "OsmBuildingMesh.h"
#include "OsmFileReader.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kCorners = 10;

long peakRssKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes each city once per run; returns its path.
QString cityFile(int buildings)
{
    static QTemporaryDir dir;
    static QHash<int, QString> paths;
    if (!paths.contains(buildings)) {
        const QString file = dir.filePath(QStringLiteral("city%1.osm").arg(buildings));
        static const SyntheticOsmCityLayout layout{"<bounds minlat=\"47.0\" minlon=\"8.0\" maxlat=\"47.2\" maxlon=\"8.3\"/>",
                                                   47.0, 8.0, 0.0006, 0.0009, 0.0002, 0.0003};
        (void) writeSyntheticOsmCity(file, buildings, kCorners, layout);
        paths.insert(buildings, file);
    }
    return paths.value(buildings);
}

// The default limits where the city fits in them, else limits just large enough for it.
OsmSizeLimits limitsFor(int buildings)
{
    OsmSizeLimits limits;
    const qint64 corners = qint64(buildings) * (kCorners + 1);
    if (corners > limits.buildingCorners) {
        limits.buildingCorners = corners;
        limits.nodes = std::max(limits.nodes, corners);
    }
    return limits;
}

void BM_ParseCity(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString path = cityFile(count);
    const OsmSizeLimits limits = limitsFor(count);
    qint64 nodes = 0;
    qint64 buildings = 0;
    for (auto _ : state) {
        const OsmFileReader::Outcome outcome = OsmFileReader::readFile(path, nullptr, limits);
        nodes = outcome.nodeCount;
        buildings = outcome.result.buildings.size();
        benchmark::DoNotOptimize(outcome.result.buildings.size());
    }
    state.counters["nodes"] = double(nodes);
    state.counters["buildings"] = double(buildings);
    if (buildings != count) {
        state.SkipWithError("the city was not read whole");
    }
    state.counters["nodes_per_s"] = benchmark::Counter(double(nodes) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}
BENCHMARK(BM_ParseCity)->Arg(25000)->Arg(100000)->ArgNames({"buildings"})->Unit(benchmark::kMillisecond)->Iterations(2);

// Builds the mesh of the `count` buildings of the file once per iteration.
void buildMesh(benchmark::State &state, const QString &path, int count, const OsmSizeLimits &limits)
{
    const OsmFileReader::Outcome outcome = OsmFileReader::readFile(path, nullptr, limits);
    if (outcome.result.buildings.size() != count) {
        state.SkipWithError("the buildings were not read whole");
        return;
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray mesh = OsmBuildingMesh::build(outcome.result.buildings, 3.0f);
        bytes = mesh.size();
        benchmark::DoNotOptimize(mesh.constData());
    }
    state.counters["mesh_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}

void BM_BuildCityMesh(benchmark::State &state)
{
    const int count = int(state.range(0));
    buildMesh(state, cityFile(count), count, limitsFor(count));
}
BENCHMARK(BM_BuildCityMesh)->Arg(25000)->Arg(100000)->ArgNames({"buildings"})->Unit(benchmark::kMillisecond)->Iterations(3);

// The mesh of 14 large buildings whose outlines cross themselves (20,400 corners, 100 m across:
// shape 0 a figure of eight, 1 going round twice, 2 a stretch of 2,000 corners joined reversed,
// 3 every 50th pair of nodes swapped): nearly all of it is the roofs' triangulation.
void BM_BuildCrossingOutlinesMesh(benchmark::State &state)
{
    const int shape = int(state.range(0));
    const QList<PolygonShapes::Rings> shapes{PolygonShapes::figureEight(20400), PolygonShapes::twoRounds(20400),
                                             PolygonShapes::reversedStretch(20400, 2000), PolygonShapes::swappedNodes(20400, 50)};
    QList<QVector2D> outline = shapes.at(shape).constFirst();
    for (QVector2D &point : outline) {
        point *= 0.05f;
    }
    constexpr int kBuildings = 14;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crossing.osm"));
    if (!writeSyntheticOutlines(path, kBuildings, outline)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    buildMesh(state, path, kBuildings, OsmSizeLimits{});
}
BENCHMARK(BM_BuildCrossingOutlinesMesh)->DenseRange(0, 3)->ArgNames({"shape"})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("Viewer3d.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
