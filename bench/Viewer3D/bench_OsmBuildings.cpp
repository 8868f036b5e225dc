// The 3D viewer's OpenStreetMap buildings on a generated city of a million nodes and 100 000
// buildings (ten-cornered outlines): the parse with its peak memory
// and node rate, and the building mesh's time and size.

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
        FILE *out = std::fopen(QFile::encodeName(file).constData(), "w");
        std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n"
                          "  <bounds minlat=\"47.0\" minlon=\"8.0\" maxlat=\"47.2\" maxlon=\"8.3\"/>\n");
        for (int b = 0; b < kBuildings; ++b) {
            const double lat = 47.0 + 0.0006 * (b / 320);
            const double lon = 8.0 + 0.0009 * (b % 320);
            for (int c = 0; c < kCorners; ++c) {
                const double angle = 2.0 * M_PI * c / kCorners;
                std::fprintf(out, "  <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                             static_cast<long long>(b) * kCorners + c + 1, lat + 0.0002 * std::sin(angle),
                             lon + 0.0003 * std::cos(angle));
            }
        }
        for (int b = 0; b < kBuildings; ++b) {
            std::fprintf(out, "  <way id=\"%d\" version=\"1\">\n", b + 1);
            for (int c = 0; c <= kCorners; ++c) {
                std::fprintf(out, "    <nd ref=\"%lld\"/>\n", static_cast<long long>(b) * kCorners + (c % kCorners) + 1);
            }
            std::fprintf(out, "    <tag k=\"building\" v=\"yes\"/>\n    <tag k=\"building:levels\" v=\"%d\"/>\n  </way>\n", 1 + b % 6);
        }
        std::fprintf(out, "</osm>\n");
        std::fclose(out);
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
