// The height field's hot paths: sampling one 17 x 17 patch (what every surface update pass does
// up to twice, and every tile arrival does for each patch it touches), with all heights from one
// ancestor and with finer tiles on the borders; point heights along a line (the cached lookup)
// and scattered over many tiles; and the pyramid's coverage lookup at zoom 23.

#include "HeightField.h"

#include <benchmark/benchmark.h>

#include <QtCore/QLoggingCategory>

#include <cmath>

namespace {

using TileMath::TileKey;

ElevationTilePyramid::Grid grid(int size, double phase)
{
    ElevationTilePyramid::Grid g;
    g.width = size;
    g.height = size;
    for (int i = 0; i < size * size; ++i) {
        g.heights.append(float(std::sin(i * 0.37 + phase) * 50.0));
    }
    return g;
}

// Zoom-15 tiles around a zoom-17 view, with a few zoom-17 tiles resident: the mix the surface
// sees while it converges.
void fill(HeightField &field, bool finerTiles)
{
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    field.insertTile(TileKey{8, 8, 5}, grid(256, 0.0));
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            field.insertTile(TileKey{8 * 1024 + x, 8 * 1024 + y, 15}, grid(256, x + y));
        }
    }
    if (finerTiles) {
        for (int i = 0; i < 8; ++i) {
            field.insertTile(TileKey{4 * 8 * 1024 + 4 * i + 3, 4 * 8 * 1024 + 4 * i, 17}, grid(256, i));
        }
    }
}

void BM_SamplePatch(benchmark::State &state)
{
    HeightField field;
    fill(field, state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        PatchSampler::EdgeStep step;
        const TileKey key{4 * 8 * 1024 + (i % 32), 4 * 8 * 1024 + ((i / 32) % 32), 17};
        benchmark::DoNotOptimize(field.samplePatch(key, PatchSampler::kCells, &step));
        ++i;
    }
}
BENCHMARK(BM_SamplePatch)->Arg(0)->Arg(1)->ArgNames({"finerTiles"});

void BM_HeightAtAlongALine(benchmark::State &state)
{
    HeightField field;
    fill(field, false);
    const QRectF area = TileMath::tileRect(TileKey{8 * 1024, 8 * 1024, 15});
    int i = 0;
    for (auto _ : state) {
        const double t = (i % 10000) / 10000.0;
        benchmark::DoNotOptimize(field.heightAt(QPointF(area.left() + t * area.width() * 8, area.bottom() - t * area.height() * 3)));
        ++i;
    }
}
BENCHMARK(BM_HeightAtAlongALine);

void BM_HeightAtScattered(benchmark::State &state)
{
    HeightField field;
    fill(field, true);
    const QRectF area = TileMath::tileRect(TileKey{8 * 1024, 8 * 1024, 15});
    quint32 seed = 1;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const double u = (seed >> 8) / double(1 << 24);
        seed = seed * 1664525u + 1013904223u;
        const double v = (seed >> 8) / double(1 << 24);
        benchmark::DoNotOptimize(field.heightAt(QPointF(area.left() + u * area.width() * 8, area.bottom() - v * area.height() * 8)));
    }
}
BENCHMARK(BM_HeightAtScattered);

void BM_NearestResidentAncestorFromZoom23(benchmark::State &state)
{
    HeightField field;
    fill(field, false);
    ElevationTilePyramid &pyramid = field.pyramid();
    int i = 0;
    for (auto _ : state) {
        // Resident only at zoom 15 and zoom 5: 8 or 18 probes.
        const TileKey key{(8 * 1024 + (i % 16)) << 8, (8 * 1024) << 8, 23};
        benchmark::DoNotOptimize(pyramid.nearestResidentAncestor(key));
        ++i;
    }
}
BENCHMARK(BM_NearestResidentAncestorFromZoom23);

} // namespace

BENCHMARK_MAIN();
