// GeoMap scene items under load: appending to and moving the newest point of a long flight path
// (the whole vertex buffer is handed over on each append: 64 bytes per point), and the sprite
// layer's vertex fill for thousands of points.

#include "FlightPathGeometry.h"
#include "GeoMapCamera.h"
#include "GeoMapSpriteLayer.h"
#include "GeoScene.h"

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>

#include <vector>

namespace {

struct Scene
{
    Scene()
    {
        camera.setViewportSize(QSizeF(1280, 720));
        camera.lookAt(QGeoCoordinate(47.0, 8.0), 0.0, 55.0, 3000.0);
        scene.setCamera(&camera);
    }
    GeoMapCamera camera;
    GeoScene scene;
};

QGeoCoordinate trailPoint(int i)
{
    // A slow spiral: points about 1 m apart, climbing.
    return QGeoCoordinate(47.0 + 1e-5 * i * std::cos(i * 1e-3), 8.0 + 1e-5 * i * std::sin(i * 1e-3), 100.0 + 0.01 * i);
}

// One append to a trail that already has range(0) points.
void BM_FlightPathAppend(benchmark::State &state)
{
    Scene scene;
    const int points = int(state.range(0));
    QVariantList initial;
    for (int i = 0; i < points; ++i) {
        initial << QVariant::fromValue(trailPoint(i));
    }
    FlightPathGeometry path;
    path.setScene(&scene.scene);
    int next = points;
    for (auto _ : state) {
        state.PauseTiming();
        if (path.pointCount() > points + 64) {
            path.setPath(initial);
            next = points;
        }
        state.ResumeTiming();
        path.appendPoint(trailPoint(next++));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (points + 32) * FlightPathGeometry::kBytesPerPoint);
}
BENCHMARK(BM_FlightPathAppend)->Arg(1000)->Arg(18000)->ArgNames({"points"})->Unit(benchmark::kMicrosecond);

// Moving the newest point of an 18 000-point trail (128 bytes uploaded).
void BM_FlightPathUpdateLastPoint(benchmark::State &state)
{
    Scene scene;
    QVariantList initial;
    for (int i = 0; i < 18000; ++i) {
        initial << QVariant::fromValue(trailPoint(i));
    }
    FlightPathGeometry path;
    path.setScene(&scene.scene);
    path.setPath(initial);
    int step = 0;
    for (auto _ : state) {
        path.updateLastPoint(trailPoint(18000 + (step++ % 16)));
    }
}
BENCHMARK(BM_FlightPathUpdateLastPoint)->Unit(benchmark::kMicrosecond);

// A full build of an 18 000-point trail (a reload).
void BM_FlightPathSetPath(benchmark::State &state)
{
    Scene scene;
    QVariantList initial;
    for (int i = 0; i < 18000; ++i) {
        initial << QVariant::fromValue(trailPoint(i));
    }
    FlightPathGeometry path;
    path.setScene(&scene.scene);
    for (auto _ : state) {
        path.setPath(initial);
    }
}
BENCHMARK(BM_FlightPathSetPath)->Unit(benchmark::kMillisecond);

// The sprite layer's per-frame vertex fill for 5000 projected points.
void BM_SpriteVertexFill(benchmark::State &state)
{
    QList<QPointF> points;
    for (int i = 0; i < 5000; ++i) {
        points << QPointF(i % 1280, (i * 7) % 720);
    }
    std::vector<GeoMapSpriteLayer::SpriteVertex> vertices(points.size() * GeoMapSpriteLayer::kVerticesPerSprite);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeoMapSpriteLayer::writeSpriteVertices(points, 24.0, QRectF(0, 0, 1, 1), vertices.data()));
    }
}
BENCHMARK(BM_SpriteVertexFill)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapSceneItems"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
