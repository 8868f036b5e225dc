// GeoMap scene items under load: appending to and moving the newest point of a long flight path
// (the whole vertex buffer is handed over on each append: 64 bytes per point), the sprite layer's
// vertex fill for thousands of points, and what the items cost the GUI thread each time a tile
// arrives and the terrain heights change (200 mission markers and their path on the ground, 50
// traffic items, a fence wall).

#include "FenceWallGeometry.h"
#include "FlightPathGeometry.h"
#include "GeoMapCamera.h"
#include "GeoMapItem.h"
#include "GeoMapProjectedPath.h"
#include "GeoMapSpriteLayer.h"
#include "GeoScene.h"
#include "SurfaceModel.h"
#include "SurfacePatchModel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>

#include <memory>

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

// The stall of one terrain height change (a tile arrival) with a realistic overlay.
void BM_TerrainHeightsChangedStall(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(qEnvironmentVariable("MOX_BENCH_LOG_RULES", QStringLiteral("GeoMap.*.debug=false")));
    Scene scene;
    SurfacePatchModel model;
    model.setDebugHills(true);
    model.setScene(&scene.scene);
    do {
        QCoreApplication::processEvents();
    } while (!model.surfaceModel() || model.surfaceModel()->hasDeferredWork());
    scene.scene.setTerrainScale(1.0);

    const QGeoCoordinate center(47.0, 8.0);
    std::vector<std::unique_ptr<GeoMapItem>> items;
    QVariantList missionPath;
    for (int i = 0; i < 200; ++i) {
        auto item = std::make_unique<GeoMapItem>();
        item->setScene(&scene.scene);
        item->setSurfaceModel(&model);
        const QGeoCoordinate at = center.atDistanceAndAzimuth(200.0 + 15.0 * i, i * 37.0);
        item->setCoordinate(at);
        missionPath << QVariant::fromValue(at);
        items.push_back(std::move(item));
    }
    for (int i = 0; i < 50; ++i) {
        auto item = std::make_unique<GeoMapItem>();
        item->setScene(&scene.scene);
        item->setSurfaceModel(&model);
        item->setAltitudeMode(GeoMapItem::Absolute);
        item->setCoordinate(center.atDistanceAndAzimuth(1000.0 + 100.0 * i, i * 71.0, 1000.0 + 10.0 * i));
        items.push_back(std::move(item));
    }
    GeoMapProjectedPath path;
    path.setScene(&scene.scene);
    path.setSurfaceModel(&model);
    path.setCoordinates(missionPath);
    FenceWallGeometry wall;
    wall.setScene(&scene.scene);
    wall.setSurfaceModel(&model);
    wall.setHeightAglMeters(120.0);
    QVariantList ring;
    for (int corner = 0; corner < 6; ++corner) {
        ring << QVariant::fromValue(center.atDistanceAndAzimuth(2500.0, corner * 60.0));
    }
    wall.setCoordinates(ring);
    QCoreApplication::processEvents();

    for (auto _ : state) {
        emit model.terrainHeightsChanged();
        QCoreApplication::processEvents(); // the wall's rebuild, queued once per turn
    }
    state.counters["patches"] = model.patchCount();
}
BENCHMARK(BM_TerrainHeightsChangedStall)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapSceneItems"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
