// The 3D viewer's OpenStreetMap buildings on a generated city of a million nodes and 100 000
// buildings (ten-cornered outlines): the parse with its peak memory
// and node rate, and the building mesh's time and size.

#include "SyntheticOsmCity.h"
#include "OsmBuildingMesh.h"
#include "OsmFileReader.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kBuildings = 100000;
constexpr int kCorners = 10;

long peakRssKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes the city once per run; returns its path.
const QString &cityFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("city.osm"));
        static const SyntheticOsmCityLayout layout{"<bounds minlat=\"47.0\" minlon=\"8.0\" maxlat=\"47.2\" maxlon=\"8.3\"/>",
                                                   47.0, 8.0, 0.0006, 0.0009, 0.0002, 0.0003};
        (void) writeSyntheticOsmCity(file, kBuildings, kCorners, layout);
        return file;
    }();
    return path;
}

void BM_ParseCity(benchmark::State &state)
{
    const QString &path = cityFile();
    qint64 nodes = 0;
    qint64 buildings = 0;
    for (auto _ : state) {
        const OsmFileReader::Outcome outcome = OsmFileReader::readFile(path);
        nodes = outcome.nodeCount;
        buildings = outcome.result.buildings.size();
        benchmark::DoNotOptimize(outcome.result.buildings.size());
    }
    state.counters["nodes"] = double(nodes);
    state.counters["buildings"] = double(buildings);
    state.counters["nodes_per_s"] = benchmark::Counter(double(nodes) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}
BENCHMARK(BM_ParseCity)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BuildCityMesh(benchmark::State &state)
{
    const OsmFileReader::Outcome outcome = OsmFileReader::readFile(cityFile());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray mesh = OsmBuildingMesh::build(outcome.result.buildings, 3.0f);
        bytes = mesh.size();
        benchmark::DoNotOptimize(mesh.constData());
    }
    state.counters["mesh_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}
BENCHMARK(BM_BuildCityMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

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
