// The mission path over a 1000-item mission: one whole rebuild.
// The vehicle's trail as the fly view drives it: a GeoMapFlightPath (QML) over a 100 000-point
// trajectory, fed one telemetry update at a time through the trajectory's signals. A 10 Hz track
// leaves 100 ms per update; the figures here show the append and the last-point move each stay
// a fixed cost whatever the trail's length.


#include <benchmark/benchmark.h>

#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <cmath>
#include <memory>

namespace {

QGeoCoordinate trailPoint(int i)
{
    // A slow spiral: points about 1 m apart, climbing.
    return QGeoCoordinate(47.0 + 1e-5 * i * std::cos(i * 1e-3), 8.0 + 1e-5 * i * std::sin(i * 1e-3), 100.0 + 0.01 * i);
}

// The vehicle's track as the trail sees it: the stored points and the three update signals.
class BenchTrajectory : public QObject
{
    Q_OBJECT

public:
    explicit BenchTrajectory(int points)
    {
        for (int i = 0; i < points; ++i) {
            _points << QVariant::fromValue(trailPoint(i));
        }
    }

    Q_INVOKABLE QVariantList list() const { return _points; }

signals:
    void pointAdded(const QGeoCoordinate &coordinate);
    void updateLastPoint(const QGeoCoordinate &coordinate);
    void pointsCleared();

private:
    QVariantList _points;
};

class BenchVehicle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *trajectoryPoints READ trajectoryPoints CONSTANT)
    Q_PROPERTY(QGeoCoordinate homePosition READ homePosition CONSTANT)

public:
    explicit BenchVehicle(int points) : _trajectory(points) {}
    QObject *trajectoryPoints() { return &_trajectory; }
    QGeoCoordinate homePosition() const { return {}; }
    BenchTrajectory &trajectory() { return _trajectory; }

private:
    BenchTrajectory _trajectory;
};

constexpr auto kTrailView = R"(
import QtQuick
import QtQuick3D
import Aerivon.GeoMap

Item {
    property alias trail: trail
    GeoMapCamera { id: geoCamera; viewportSize: Qt.size(1280, 720); sceneOrigin: geoScene.sceneOrigin }
    GeoScene { id: geoScene; camera: geoCamera; content3D: content; terrainScale: 1 }
    Node { id: content }
    GeoMapFlightPath { id: trail; scene: geoScene; vehicle: benchVehicle }
    Component.onCompleted: geoCamera.lookAt(QtPositioning.coordinate(47, 8), 0, 55, 3000)
}
)";

// A trail view over a vehicle with `points` stored points; null when the view failed to load.
struct TrailView
{
    explicit TrailView(int points) : vehicle(points)
    {
        engine.addImportPath(QStringLiteral("qrc:/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("benchVehicle"), &vehicle);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtPositioning\n") + kTrailView, QUrl(QStringLiteral("qrc:/bench/TrailView.qml")));
        while (component.isLoading()) {
            QCoreApplication::processEvents();
        }
        root.reset(component.create());
        if (!root) {
            qWarning() << component.errorString();
        }
    }

    int pointCount() const
    {
        QObject *geometry = root ? root->property("trail").value<QObject *>()->property("_geometry").value<QObject *>() : nullptr;
        return geometry ? geometry->property("pointCount").toInt() : -1;
    }

    BenchVehicle vehicle;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

void BM_TrailAppend(benchmark::State &state)
{
    const int points = int(state.range(0));
    TrailView view(points);
    if (view.pointCount() != points) {
        state.SkipWithError("the trail did not load its trajectory");
        return;
    }
    int next = points;
    for (auto _ : state) {
        emit view.vehicle.trajectory().pointAdded(trailPoint(next++));
    }
    state.counters["points"] = view.pointCount();
}
BENCHMARK(BM_TrailAppend)->Arg(1000)->Arg(100000)->ArgNames({"points"})->Unit(benchmark::kMicrosecond);

void BM_TrailUpdateLastPoint(benchmark::State &state)
{
    const int points = int(state.range(0));
    TrailView view(points);
    if (view.pointCount() != points) {
        state.SkipWithError("the trail did not load its trajectory");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        emit view.vehicle.trajectory().updateLastPoint(trailPoint(points + (step++ % 16)));
    }
}
BENCHMARK(BM_TrailUpdateLastPoint)->Arg(1000)->Arg(100000)->ArgNames({"points"})->Unit(benchmark::kMicrosecond);

// A 1000-item mission, every item 200 m on from the last, three in ten of them in the terrain
// frame (their legs draped over the analytic hills, 4 samples each), the rest checked against the
// terrain as straight legs.
constexpr auto kMissionView = R"(
import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon.GeoMap

Item {
    property alias path: path
    property int itemCount: 1000
    GeoMapCamera { id: geoCamera; viewportSize: Qt.size(1280, 720); sceneOrigin: geoScene.sceneOrigin }
    GeoScene { id: geoScene; camera: geoCamera; content3D: content; terrainScale: 1 }
    SurfacePatchModel { id: surface; debugHills: true; mapType: ""; scene: geoScene }
    Node { id: content }
    GeoMapMissionPath { id: path; scene: geoScene; surfaceModel: surface }
    Component.onCompleted: {
        const start = QtPositioning.coordinate(47, 8)
        geoCamera.lookAt(start, 0, 55, 3000)
        const items = [{ isSimpleItem: false, coordinate: start, amslEntryAlt: 100 }]
        let previous = start
        for (let i = 1; i < itemCount; ++i) {
            const c = previous.atDistanceAndAzimuth(200, (i * 7) % 360)
            previous = c
            c.altitude = 300
            items.push({ isSimpleItem: true, command: 16, isTakeoffItem: false, isLandCommand: false, specifiesCoordinate: true,
                         isStandaloneCoordinate: false, exitCoordinateSameAsEntry: true, coordinate: c, entryCoordinate: c,
                         exitCoordinate: c, amslEntryAlt: 300, amslExitAlt: 300, altitudeFrame: (i % 10) < 3 ? 4 : 2,
                         altitude: { rawValue: 60 } })
        }
        path.missionController = { visualItems: { count: items.length, get: (i) => items[i] } }
    }
}
)";

// One whole rebuild of the mission path: the walk's collision check and the draped ribbon.
void BM_MissionPathRebuild(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData(kMissionView, QUrl(QStringLiteral("qrc:/bench/MissionView.qml")));
    std::unique_ptr<QObject> root(component.create());
    QObject *path = root ? root->property("path").value<QObject *>() : nullptr;
    QObject *geometry = path ? path->property("_geometry").value<QObject *>() : nullptr;
    if (!geometry) {
        state.SkipWithError(qPrintable(QStringLiteral("the mission view did not load: ") + component.errorString()));
        return;
    }
    for (auto _ : state) {
        QMetaObject::invokeMethod(path, "_reloadPath");
    }
    state.counters["ribbonPoints"] = geometry->property("pointCount").toInt();
}
BENCHMARK(BM_MissionPathRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_GeoMapViews"));
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_GeoMapViews.moc"
