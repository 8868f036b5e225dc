// The surface model's update passes: how long a view takes to converge after the camera jumps
// (passes on zero-delay timers, two patch samplings each, tiles arriving from the debug hills
// source), with the average and longest pass as counters; and a pass with nothing to change.
// MOX_BENCH_LOG_RULES (logging filter rules) turns on the per-pass log to find slow passes.

#include "GeoMapCamera.h"
#include "HeightField.h"
#include "HeightSource.h"
#include "SurfaceModel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace {

using TileMath::TileKey;

// Drives one surface model without a window: camera, height source and height field are wired
// together, and the Qt event loop is turned by hand until the view stops changing. One benchmark
// moves the camera back and forth and times each return to rest; the other settles once and then
// times direct update calls. Both must settle the surface before timing, or the first fill would
// be counted.
struct Surface
{
    Surface()
    {
        camera.setViewportSize(QSizeF(1280, 720));
        camera.lookAt(QGeoCoordinate(47.0, 8.0), 20.0, 60.0, 6000.0);
        source.setHeightField(&field);
    }

    // At rest needs both no deferred work and a height tile in the pyramid for every resident key.
    // An empty key list passes the second test, so the first one must come before it.
    bool settled() const
    {
        if (model.hasDeferredWork()) {
            return false;
        }
        const QList<TileKey> keys = model.residentKeys();
        return std::all_of(keys.cbegin(), keys.cend(), [&](const TileKey &key) { return field.pyramid().contains(key); });
    }

    // Events are processed once before the first check, because a surface at rest still looks
    // settled until the scheduled pass has seen the new camera.
    void runUntilSettled()
    {
        model.scheduleUpdate();
        do {
            QCoreApplication::processEvents();
        } while (!settled());
    }

    // Declaration order matters: the model takes pointers to the three members above it, so it is
    // built last and destroyed first.
    GeoMapCamera camera;
    HeightField field;
    DebugHeightSource source;
    SurfaceModel model{&camera, &source, &field};
};

void BM_ConvergeAfterCameraJump(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(qEnvironmentVariable("MOX_BENCH_LOG_RULES", QStringLiteral("GeoMap.*.debug=false")));
    Surface surface;
    surface.runUntilSettled();
    // Discards the figures of the first fill, so the counters cover the jumps alone.
    surface.model.takeUpdateStats();
    const QPointF home = surface.camera.centerMercator();
    const double jump = state.range(0);
    int jumps = 0;
    SurfaceModel::UpdateStats total;
    for (auto _ : state) {
        // Even jumps go out, odd ones return: with 5000 the x offset runs 5000, 0, 5000, 0, so
        // every iteration moves the camera by the full distance.
        surface.camera.setCenterMercator(home + QPointF((jumps % 2) ? 0.0 : jump, 0.0));
        surface.runUntilSettled();
        const SurfaceModel::UpdateStats stats = surface.model.takeUpdateStats();
        total.updatePasses += stats.updatePasses;
        total.totalUpdateUs += stats.totalUpdateUs;
        total.maxUpdateUs = std::max(total.maxUpdateUs, stats.maxUpdateUs);
        ++jumps;
    }
    state.counters["passesPerJump"] = double(total.updatePasses) / std::max(jumps, 1);
    state.counters["avgPassUs"] = total.updatePasses ? double(total.totalUpdateUs) / total.updatePasses : 0.0;
    state.counters["maxPassUs"] = double(total.maxUpdateUs);
    state.counters["patches"] = surface.model.patchCount();
}
BENCHMARK(BM_ConvergeAfterCameraJump)->Arg(5000)->Arg(50000)->ArgNames({"jumpMetres"})->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SteadyUpdatePass(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(qEnvironmentVariable("MOX_BENCH_LOG_RULES", QStringLiteral("GeoMap.*.debug=false")));
    Surface surface;
    surface.runUntilSettled();
    // No events are processed in here, so only the direct call is timed.
    for (auto _ : state) {
        surface.model.update();
    }
    state.counters["patches"] = surface.model.patchCount();
}
BENCHMARK(BM_SteadyUpdatePass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapSurface"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
