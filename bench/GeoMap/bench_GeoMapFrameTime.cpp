// Frame time of the GeoMap control in 3D over analytic hills while panning and orbiting (the
// camera operations the gestures call, one per frame). Needs a display: run it under xvfb-run
// with QSG_RHI_BACKEND=opengl (Mesa's software OpenGL there, far from a real GPU's figures).

#include "GeoMapCamera.h"
#include "GeoMapQmlModule.h"
#include "MOXCorePlugin.h"
#include "SettingsManager.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <cmath>

namespace bench_GeoMapFrameTime_detail {

const char kMapQml[] = R"(
import QtQuick
import QtPositioning
import Aerivon.GeoMap

GeoMap {
    width: 1280; height: 800
    Component.onCompleted: {
        surfaceModel.debugHills = true
        surfaceModel.mapType = ""
        camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 0, 3000)
        camera.mode = GeoMapCamera.Mode3D
        completeCameraAnimations()
    }
}
)";

struct Scene
{
    Scene()
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
        QQmlComponent component(view.engine());
        component.setData(kMapQml, QUrl());
        map = qobject_cast<QQuickItem *>(component.create());
        map->setParentItem(view.contentItem());
        view.resize(1280, 800);
        view.show();
        camera = map->property("camera").value<GeoMapCamera *>();
    }

    QQuickView view;
    QQuickItem *map = nullptr;
    GeoMapCamera *camera = nullptr;
};

Scene *scene = nullptr;

void waitForFrame()
{
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(&scene->view, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    scene->view.requestUpdate();
    while (!swapped) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
}

// Back and forth by 8 pixels a frame, holding the ground point like a mouse drag.
void BM_PanFrame(benchmark::State &state)
{
    const QPointF anchor(640, 400);
    scene->camera->beginPan(anchor);
    int step = 0;
    for (auto _ : state) {
        const double offset = 8.0 * ((step / 40) % 2 == 0 ? step % 40 : 40 - step % 40);
        ++step;
        scene->camera->panTo(anchor + QPointF(offset, 0.5 * offset));
        waitForFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

// Round the ground point in the middle, 6 pixels a frame (about 1.7 degrees).
void BM_OrbitFrame(benchmark::State &state)
{
    const QPointF pivot(640, 400);
    scene->camera->beginOrbit(pivot);
    int step = 0;
    for (auto _ : state) {
        scene->camera->orbitTo(pivot + QPointF(6.0 * ++step, 0.0));
        waitForFrame();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace bench_GeoMapFrameTime_detail

BENCHMARK(bench_GeoMapFrameTime_detail::BM_PanFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_OrbitFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char **argv)
{
    qputenv("QSG_RHI_BACKEND", "opengl");
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapFrameTime"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    MOXCorePlugin::instance();
    SettingsManager::instance()->init();
    GeoMapQmlModule::ensureRegistered();
    bench_GeoMapFrameTime_detail::Scene scene;
    bench_GeoMapFrameTime_detail::scene = &scene;
    // Let the first surface settle.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
