// Polygon offsetting, corridor buffering and clipping on 1k to 100k vertices, and coordinate
// conversions per second.

#include "MOXGeo.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A simple (non-self-intersecting) wavy ring around a 1 km circle, like a traced field border.
QList<QPointF> wavyRing(int n)
{
    // The ring is left open: the last vertex sits one step short of the first instead of repeating
    // it. It cannot cross itself because each angle has a single radius.
    QList<QPointF> ring;
    ring.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        // The radius stays within 977 to 1023 m. The 211-wave ripple needs well over 422 vertices
        // to show; the smallest ring, 1000, gives it nearly five points per wave.
        const double r = 1000.0 + 20.0 * std::sin(37.0 * a) + 3.0 * std::sin(211.0 * a);
        ring.append(QPointF(r * std::cos(a), r * std::sin(a)));
    }
    return ring;
}

// A meandering survey-like path, 10 m between points.
QList<QPointF> meander(int n)
{
    QList<QPointF> path;
    path.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Dividing by 25.0 keeps the phase fractional; an integer division would hold y flat for
        // 25 points at a time. One full swing takes about 157 points, or 1.57 km.
        path.append(QPointF(10.0 * i, 200.0 * std::sin(i / 25.0)));
    }
    return path;
}

void BM_offsetPolygon(benchmark::State &state)
{
    const QList<QPointF> ring = wavyRing(int(state.range(0)));
    for (auto _ : state) {
        // The finest ripples bend with a radius of about 7.5 m, tighter than the 15 m offset, so a
        // plain parallel curve would cross itself there.
        benchmark::DoNotOptimize(MOXGeo::offsetPolygon(ring, 15.0));
    }
    // Items are input vertices, so the rates of different ring sizes compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_offsetPolygon)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_offsetPolygonShrink(benchmark::State &state)
{
    const QList<QPointF> ring = wavyRing(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::offsetPolygon(ring, -15.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_offsetPolygonShrink)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_bufferPolyline(benchmark::State &state)
{
    const QList<QPointF> path = meander(int(state.range(0)));
    for (auto _ : state) {
        // The tightest bend of this path has a radius of about 312 m, far above 25 m, so
        // neighbouring segments do not fold over each other as on the wavy ring.
        benchmark::DoNotOptimize(MOXGeo::bufferPolyline(path, 25.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_bufferPolyline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_offsetPolylineOpen(benchmark::State &state)
{
    const QList<QPointF> path = meander(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::offsetPolyline(path, 5.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_offsetPolylineOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The closed form checks every pair of edges for crossings: quadratic in the vertex count.
void BM_offsetPolylineClosed(benchmark::State &state)
{
    QList<QPointF> ring = wavyRing(int(state.range(0)));
    // Repeating the first vertex closes the ring, so 1000 requested vertices become 1001 points,
    // though the item count still uses 1000.
    ring.append(ring.first());
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::offsetPolyline(ring, 5.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Sizes stop at 10000 because ten times the vertices means about a hundred times the edge pairs.
BENCHMARK(BM_offsetPolylineClosed)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_polygonHelper(benchmark::State &state)
{
    const QList<QPointF> ring = wavyRing(int(state.range(0)));
    QList<QLineF> transects;
    for (int i = 0; i < 100; ++i) {
        // Rows run from y = -990 to 970.2, and their ends at x = ±1200 lie outside the ring.
        const double y = -990.0 + 19.8 * i;
        transects.append(QLineF(-1200, y, 1200, y));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::_polygonHelper(transects, ring));
    }
    // An item is one transect against one ring vertex: 100,000 per pass for the 1000-vertex ring.
    state.SetItemsProcessed(state.iterations() * state.range(0) * transects.size());
}
BENCHMARK(BM_polygonHelper)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

QList<QGeoCoordinate> coordinates()
{
    QList<QGeoCoordinate> coords;
    // The count must stay a power of two, since callers wrap their index with & 1023. Latitudes
    // end near 59.7 and longitudes near 178.0, so all values are valid and inside the UTM latitude
    // limits.
    for (int i = 0; i < 1024; ++i) {
        coords.append(QGeoCoordinate(-60.0 + (i * 0.117) , -179.0 + (i * 0.349), 100.0 + i));
    }
    return coords;
}

void BM_convertGeoToNed(benchmark::State &state)
{
    const QList<QGeoCoordinate> coords = coordinates();
    const QGeoCoordinate origin(47.3977, 8.5456, 488.0);
    double x = 0, y = 0, z = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        MOXGeo::convertGeoToNed(coords.at(i++ & 1023), origin, x, y, z);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convertGeoToNed);

void BM_convertNedToGeo(benchmark::State &state)
{
    const QGeoCoordinate origin(47.3977, 8.5456, 488.0);
    QGeoCoordinate out;
    double n = 0;
    for (auto _ : state) {
        MOXGeo::convertNedToGeo(n, 2.0 * n, -3.0, origin, out);
        // The point moves on each pass along a fixed bearing, so its distance from the origin
        // depends on the iteration count: a million passes reach 500 km north.
        n += 0.5;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convertNedToGeo);

void BM_convertGeoToUTM(benchmark::State &state)
{
    const QList<QGeoCoordinate> coords = coordinates();
    double e = 0, n = 0;
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::convertGeoToUTM(coords.at(i++ & 1023), e, n));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convertGeoToUTM);

void BM_convertGeoToMGRS(benchmark::State &state)
{
    const QList<QGeoCoordinate> coords = coordinates();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MOXGeo::convertGeoToMGRS(coords.at(i++ & 1023)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convertGeoToMGRS);

void BM_convertDMS(benchmark::State &state)
{
    double v = -179.0;
    for (auto _ : state) {
        // Each item is a round trip, formatting plus parsing. The value wraps after about 26,000
        // passes.
        const QString text = MOXGeo::convertDecimalDegreesToDMS(v, false);
        benchmark::DoNotOptimize(MOXGeo::convertDMSToDecimalDegrees(text, false));
        v += 0.0137;
        if (v > 179.0) {
            v = -179.0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_convertDMS);

void BM_geodesicDistance(benchmark::State &state)
{
    const QList<QGeoCoordinate> coords = coordinates();
    qsizetype i = 0;
    for (auto _ : state) {
        // Being 517 entries apart, modulo 1024, the two points never coincide and lie roughly 177
        // or 180 degrees of longitude apart.
        benchmark::DoNotOptimize(MOXGeo::geodesicDistance(coords.at(i & 1023), coords.at((i + 517) & 1023)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_geodesicDistance);

} // namespace

BENCHMARK_MAIN();
