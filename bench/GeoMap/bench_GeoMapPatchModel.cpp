// The surface patch model as a view drives it (debug hills, rows and their roles read as a QML
// repeater reads them): the worst-case screen pick (a ray just below the horizon that misses the
// terrain within range), the terrain check of a 200-leg mission as it reruns on every tile
// arrival, and the average and longest update pass while the model converges after a camera jump.

#include "GeoMapCamera.h"
#include "GeoScene.h"
#include "HeightField.h"
#include "SurfaceModel.h"
#include "SurfacePatchModel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator>

#include <algorithm>

namespace {

struct View
{
    View()
    {
        QLoggingCategory::setFilterRules(qEnvironmentVariable("MOX_BENCH_LOG_RULES", QStringLiteral("GeoMap.*.debug=false")));
        camera.setViewportSize(QSizeF(1280, 720));
        camera.lookAt(QGeoCoordinate(47.0, 8.0), 20.0, 60.0, 6000.0);
        scene.setCamera(&camera);
        model.setDebugHills(true);
        model.setScene(&scene);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            // What a delegate reads when its row appears.
            for (int row = first; row <= last; ++row) {
                const QModelIndex index = model.index(row);
                benchmark::DoNotOptimize(index.data(SurfacePatchModel::HeightsRole));
                benchmark::DoNotOptimize(index.data(SurfacePatchModel::EdgeLodDeltasRole));
            }
        });
        runUntilSettled();
    }

    void runUntilSettled()
    {
        do {
            QCoreApplication::processEvents();
        } while (!model.surfaceModel() || model.surfaceModel()->hasDeferredWork());
    }

    GeoMapCamera camera;
    GeoScene scene;
    SurfacePatchModel model;
};

void BM_WorstCaseSurfacePick(benchmark::State &state)
{
    View view;
    // Nearly level, the top of the screen looks just below the horizon: the march runs its whole
    // range (40 distances) without meeting the ground.
    view.camera.setTilt(GeoMapCamera::kMaxTilt);
    view.camera.setCenterElevation(5000.0);
    view.runUntilSettled();
    int misses = 0;
    for (auto _ : state) {
        const QGeoCoordinate hit = view.model.surfaceCoordinateAtScreenPoint(&view.camera, QPointF(640, 1), 1.0);
        misses += hit.isValid() ? 0 : 1;
    }
    state.counters["missed"] = double(misses) / std::max<int64_t>(state.iterations(), 1);
    state.counters["patches"] = view.model.patchCount();
}
BENCHMARK(BM_WorstCaseSurfacePick)->Unit(benchmark::kMicrosecond);

void BM_MissionLegsPerTileArrival(benchmark::State &state)
{
    View view;
    // A 200-leg survey around the view, 100 m above the hills, legs of 300 m to 3 km.
    QRandomGenerator random(200);
    QList<QGeoCoordinate> points;
    QGeoCoordinate point(47.0, 8.0, 300.0);
    for (int i = 0; i <= 200; ++i) {
        points.append(point);
        point = point.atDistanceAndAzimuth(300.0 + random.bounded(2700.0), random.bounded(360.0), 0.0);
        if (point.distanceTo(QGeoCoordinate(47.0, 8.0)) > 5000.0) {
            point = QGeoCoordinate(47.0, 8.0, 300.0);
        }
    }
    int below = 0;
    for (auto _ : state) {
        below = 0;
        for (int leg = 0; leg < 200; ++leg) {
            below += view.model.segmentBelowTerrain(points.at(leg), points.at(leg + 1), 0.0, 0.0) ? 1 : 0;
        }
    }
    state.counters["legsBelow"] = below;
    state.counters["legs"] = 200;
}
BENCHMARK(BM_MissionLegsPerTileArrival)->Unit(benchmark::kMillisecond);

void BM_UpdatePassesWithRows(benchmark::State &state)
{
    View view;
    const QPointF home = view.camera.centerMercator();
    int jumps = 0;
    SurfaceModel::UpdateStats total;
    (void) view.model.surfaceModel()->takeUpdateStats();
    for (auto _ : state) {
        view.camera.setCenterMercator(home + QPointF((jumps % 2) ? 0.0 : 20000.0, 0.0));
        view.runUntilSettled();
        const SurfaceModel::UpdateStats stats = view.model.surfaceModel()->takeUpdateStats();
        total.updatePasses += stats.updatePasses;
        total.totalUpdateUs += stats.totalUpdateUs;
        total.maxUpdateUs = std::max(total.maxUpdateUs, stats.maxUpdateUs);
        ++jumps;
    }
    state.counters["avgPassUs"] = total.updatePasses ? double(total.totalUpdateUs) / total.updatePasses : 0.0;
    state.counters["maxPassUs"] = double(total.maxUpdateUs);
    state.counters["rows"] = view.model.patchCount();
}
BENCHMARK(BM_UpdatePassesWithRows)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapPatchModel"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
