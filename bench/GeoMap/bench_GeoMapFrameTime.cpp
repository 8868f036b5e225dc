// Frame time of the GeoMap control in 3D over analytic hills while panning and orbiting (the
// camera operations the gestures call, one per frame), and of the plan's visuals on it, driven by
// a real plan controller: 500 waypoints in 3D (each with its drop shadow) while panning; one
// waypoint of a 1000-item mission (three in ten legs in the terrain frame) dragged, a frame per
// move; 2,000 waypoints grouped in top-down 2D while zooming; the first full display of a
// 1000-item plan (every item's visual loaded and a frame shown); and a 2,000-vertex fence wall
// while the surface streams in new patches. Needs a display: run it under xvfb-run with
// QSG_RHI_BACKEND=opengl (Mesa's software OpenGL there, far from a real GPU's figures).

#include "FenceWallGeometry.h"
#include "GeoMapCamera.h"
#include "MOXCorePlugin.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQml/QJSValue>
#include <QtQml/QQmlContext>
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

void waitForFrame(QQuickWindow &window)
{
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window.requestUpdate();
    while (!swapped) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
}

void waitForFrame()
{
    waitForFrame(scene->view);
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


// ---- the plan's visuals ----

constexpr double kPlanLatitude = 47.0;
constexpr double kPlanLongitude = 8.0;

// A plan file of `count` waypoints on a meander 150 m a step (so that the grid stays within a few
// kilometres), every tenth, third and sixth in the terrain frame (three in ten), the rest relative.
QByteArray planFile(int count)
{
    QJsonArray items;
    const QGeoCoordinate origin(kPlanLatitude, kPlanLongitude);
    const int row = 40;
    for (int i = 0; i < count; ++i) {
        const int r = i / row;
        const int c = (r % 2 == 0) ? i % row : row - 1 - i % row;
        const QGeoCoordinate at = origin.atDistanceAndAzimuth(150.0 * r, 0).atDistanceAndAzimuth(150.0 * c, 90);
        const bool terrain = (i % 10 == 0) || (i % 10 == 3) || (i % 10 == 6);
        items.append(QJsonObject{{"type", "SimpleItem"},
                                 {"frame", terrain ? 10 : 3},
                                 {"command", 16},
                                 {"autoContinue", true},
                                 {"doJumpId", i + 1},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), at.latitude(), at.longitude(), terrain ? 40 : 120}},
                                 {"AltitudeMode", terrain ? 4 : 1},
                                 {"Altitude", terrain ? 40 : 120},
                                 {"AMSLAltAboveTerrain", QJsonValue()}});
    }
    const QJsonObject plan{
        {"fileType", "Plan"},
        {"version", 1},
        {"groundStation", "DroviStationBench"},
        {"mission", QJsonObject{{"version", 2}, {"firmwareType", 3}, {"vehicleType", 2},
                                {"plannedHomePosition", QJsonArray{kPlanLatitude, kPlanLongitude, 400}}, {"items", items}}},
        {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
        {"rallyPoints", QJsonObject{{"version", 3}, {"points", QJsonArray()}}},
    };
    return QJsonDocument(plan).toJson(QJsonDocument::Compact);
}

// A ring of `count` vertices about 4 km across with a ragged edge, as an imported KML fence is.
QVariantList fenceRing(int count)
{
    QVariantList ring;
    const QGeoCoordinate centre(kPlanLatitude + 0.02, kPlanLongitude + 0.02);
    for (int i = 0; i < count; ++i) {
        const double radius = 2000.0 + ((i % 7) * 15.0);
        ring << QVariant::fromValue(centre.atDistanceAndAzimuth(radius, 360.0 * i / count));
    }
    return ring;
}

const char kPlanQml[] = R"(
import QtQuick
import QtPositioning
import Aerivon.GeoMap

GeoMap {
    id: map
    width: 1280; height: 800
    property alias missionItems: missionItems
    property alias fenceWall: fenceWall
    GeoMapMissionPath {
        scene: map.scene
        surfaceModel: map.surfaceModel
        missionController: benchPlan.missionController
        plannedHomePosition: benchPlan.missionController.plannedHomePosition
    }
    GeoMapMissionItems {
        id: missionItems
        scene: map.scene
        surfaceModel: map.surfaceModel
        missionController: benchPlan.missionController
        interactive: true
    }
    GeoMapFenceWall {
        id: fenceWall
        scene: map.scene
        surfaceModel: map.surfaceModel
        heightAglMeters: 121.92
        color: Qt.rgba(1, 0.647, 0, 0.25)
    }
    Component.onCompleted: {
        surfaceModel.debugHills = true
        surfaceModel.mapType = ""
        camera.lookAt(QtPositioning.coordinate(47.01, 8.02), 0, 0, 6000)
    }
}
)";

// The GeoMap with the plan's route, item visuals and a fence wall, over a plan controller of its
// own (no vehicle).
struct PlanScene
{
    PlanScene()
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
        view.engine()->rootContext()->setContextProperty(QStringLiteral("benchPlan"), &plan);
        plan.start();
        QQmlComponent component(view.engine());
        component.setData(kPlanQml, QUrl());
        map = qobject_cast<QQuickItem *>(component.create());
        if (!map) {
            qWarning() << component.errorString();
            return;
        }
        map->setParentItem(view.contentItem());
        view.resize(1280, 800);
        view.show();
        camera = map->property("camera").value<GeoMapCamera *>();
        missionItems = map->property("missionItems").value<QObject *>();
        fenceWall = map->property("fenceWall").value<QObject *>();
    }

    // From an empty plan, as after "Clear".
    void clear()
    {
        plan.removeAll();
        waitForFrame(view);
    }

    bool loadFile(int count)
    {
        const QString path = dir.filePath(QStringLiteral("bench_%1.plan").arg(count));
        if (!QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(planFile(count)) <= 0) {
                return false;
            }
        }
        return plan.loadFromFile(path);
    }

    bool load(int count)
    {
        clear();
        return loadFile(count);
    }

    // The plan holds `count` waypoints (a large plan is built in steps) and each has its visual.
    bool allVisualsLoaded(int count) const
    {
        if (plan.missionController()->visualItems()->count() != count + 1) {
            return false;
        }
        QVariant result;
        QMetaObject::invokeMethod(missionItems, "_waypointMarkers", Q_RETURN_ARG(QVariant, result));
        return int(result.value<QJSValue>().toVariant().toList().size()) == count;
    }

    bool waitForVisuals(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (!allVisualsLoaded(count)) {
            if (clock.elapsed() > 120000) {
                QVariant result;
                QMetaObject::invokeMethod(missionItems, "_waypointMarkers", Q_RETURN_ARG(QVariant, result));
                fprintf(stderr, "DEBUG items=%d markers=%d\n", int(plan.missionController()->visualItems()->count()), int(result.value<QJSValue>().toVariant().toList().size()));
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        waitForFrame(view);
        return true;
    }

    // The map in 3D or top-down 2D over the plan, with its animations done.
    void setMode(GeoMapCamera::Mode mode, double distance)
    {
        camera->lookAt(QGeoCoordinate(kPlanLatitude + 0.01, kPlanLongitude + 0.02), 0, 0, distance);
        camera->setMode(mode);
        QMetaObject::invokeMethod(map, "completeCameraAnimations");
        waitForFrame(view);
    }

    QTemporaryDir dir;
    PlanMasterController plan;
    QQuickView view;
    QQuickItem *map = nullptr;
    GeoMapCamera *camera = nullptr;
    QObject *missionItems = nullptr;
    QObject *fenceWall = nullptr;
};

// One plan view for every case, made at first use and left to the end of the program (the
// engine's objects go with the process).
PlanScene *planScene()
{
    static PlanScene *scene = new PlanScene;
    return scene->map ? scene : nullptr;
}

PlanScene *planWith(benchmark::State &state, int items)
{
    PlanScene *plan = planScene();
    if (!plan || !plan->load(items) || !plan->waitForVisuals(items)) {
        state.SkipWithError("the plan's visuals did not load");
        return nullptr;
    }
    return plan;
}

// 500 floating waypoints in 3D, each with a drop line and a ground shadow that follow the
// camera: a frame per pan step.
void BM_Waypoints3DPanFrame(benchmark::State &state)
{
    auto plan = planWith(state, int(state.range(0)));
    if (!plan) {
        return;
    }
    plan->setMode(GeoMapCamera::Mode3D, 6000);
    const QPointF anchor(640, 400);
    plan->camera->beginPan(anchor);
    int step = 0;
    for (auto _ : state) {
        const double offset = 8.0 * ((step / 40) % 2 == 0 ? step % 40 : 40 - step % 40);
        ++step;
        plan->camera->panTo(anchor + QPointF(offset, 0.5 * offset));
        waitForFrame(plan->view);
    }
    state.counters["waypoints"] = double(state.range(0));
}

// One waypoint of a 1000-item mission dragged in 3D: each move writes the item's coordinate as
// the plan view does, and the frame after it shows the route rebuilt.
void BM_WaypointDragFrame(benchmark::State &state)
{
    auto plan = planWith(state, 1000);
    if (!plan) {
        return;
    }
    plan->setMode(GeoMapCamera::Mode3D, 6000);
    auto *item = plan->plan.missionController()->visualItems()->value<VisualMissionItem *>(500);
    const QGeoCoordinate start = item->coordinate();
    int step = 0;
    for (auto _ : state) {
        const QGeoCoordinate moved = start.atDistanceAndAzimuth(2.0 * (step++ % 50), 45);
        item->setCoordinate(QGeoCoordinate(moved.latitude(), moved.longitude(), start.altitude()));
        waitForFrame(plan->view);
    }
}

// 2,000 waypoints in top-down 2D, where overlapping markers are grouped: a frame per zoom step
// (in and out between about 3 and 25 km).
void BM_GroupedZoomFrame(benchmark::State &state)
{
    auto plan = planWith(state, 2000);
    if (!plan) {
        return;
    }
    plan->setMode(GeoMapCamera::Mode2D, 8000);
    int step = 0;
    for (auto _ : state) {
        const int phase = step++ % 40;
        const double exponent = (phase < 20 ? phase : 40 - phase) / 20.0;
        plan->camera->setDistance(3000.0 * std::pow(8.0, exponent));
        waitForFrame(plan->view);
    }
}

// From loading a 1000-item plan to the frame that shows every item's visual.
void BM_FirstFullDisplay(benchmark::State &state)
{
    PlanScene *plan = planScene();
    if (!plan) {
        state.SkipWithError("the plan view did not load");
        return;
    }
    plan->plan.removeAll();
    plan->setMode(GeoMapCamera::Mode2D, 8000);
    for (auto _ : state) {
        state.PauseTiming();
        plan->clear();
        state.ResumeTiming();
        if (!plan->loadFile(int(state.range(0))) || !plan->waitForVisuals(int(state.range(0)))) {
            state.SkipWithError("the plan's visuals did not load");
            return;
        }
    }
}

// A 2,000-vertex fence wall in 3D while the camera pans over ground not seen before, so that new
// surface patches (and their terrain heights) stream in and the wall follows them.
void BM_FenceWallStreamingFrame(benchmark::State &state)
{
    PlanScene *plan = planScene();
    if (!plan) {
        state.SkipWithError("the plan view did not load");
        return;
    }
    plan->plan.removeAll();
    plan->fenceWall->setProperty("coordinates", fenceRing(int(state.range(0))));
    plan->setMode(GeoMapCamera::Mode3D, 9000);
    FenceWallGeometry *geometry = nullptr;
    QElapsedTimer clock;
    clock.start();
    while (!geometry || !geometry->anchorCoordinate().isValid()) {
        if (clock.elapsed() > 60000) {
            state.SkipWithError("the fence wall was not built");
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        geometry = plan->fenceWall->property("_wallGeometry").value<FenceWallGeometry *>();
    }
    const QPointF anchor(640, 400);
    plan->camera->beginPan(anchor);
    int step = 0;
    for (auto _ : state) {
        // Steadily one way: always new ground at the far edge.
        plan->camera->panTo(anchor + QPointF(0, 4.0 * ++step));
        waitForFrame(plan->view);
    }
    state.counters["wallVertices"] = double(geometry->vertexData().size() / FenceWallGeometry::kStride);
}

} // namespace bench_GeoMapFrameTime_detail

BENCHMARK(bench_GeoMapFrameTime_detail::BM_PanFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_OrbitFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_Waypoints3DPanFrame)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_WaypointDragFrame)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_GroupedZoomFrame)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_FirstFullDisplay)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bench_GeoMapFrameTime_detail::BM_FenceWallStreamingFrame)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(60);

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
