// The map control following the active vehicle, with the scripted vehicle on UDP loopback and
// the map in a real window (Xvfb, OpenGL): the first position centres the map at the initial zoom,
// the follow timer brings back a vehicle that left the follow rectangle, a gesture pauses the
// following, and the home terrain bias is the elevation data at home minus the reported home
// altitude.

#include "../Vehicle/VehicleTestSupport.h"
#include "GeoMapCamera.h"
#include "GeoScene.h"
#include "MapPositionTracker.h"
#include "ScreenshotTestSupport.h"
#include "SurfacePatchModel.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

namespace {

const char kMapQml[] = R"(
import QtQuick
import QtQuick.Window
import Aerivon.GeoMap

Window {
    width: 600; height: 400
    visible: true
    property alias map: geoMap
    GeoMap {
        id: geoMap
        anchors.fill: parent
        allowVehicleLocationCenter: true
        // Analytic hills and no imagery: nothing is fetched from outside.
        Component.onCompleted: {
            surfaceModel.debugHills = true
            surfaceModel.mapType = ""
        }
    }
}
)";

constexpr int kFollowPauseMs = 1500;

} // namespace

class tst_GeoMapFollow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPositionCentresAtInitialZoom();
    void homeTerrainBias();
    void followTimerBringsTheVehicleBack();
    void gesturePausesFollowing();

private:
    GeoMapCamera *_camera() const { return _map->property("camera").value<GeoMapCamera *>(); }
    /// Moves the scripted vehicle by the given offsets (degrees) and reports the new position.
    void _moveVehicle(double dLatitude, double dLongitude);
    /// Metres between the camera centre and the vehicle's reported position.
    double _centreOffsetMetres() const { return _camera()->center().distanceTo(_linked->vehicle->coordinate()); }

    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem *_map = nullptr;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
};

void tst_GeoMapFollow::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_GeoMapFollow");
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(_engine.get());
    component.setData(kMapQml, QUrl());
    _window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _map = _window->property("map").value<QQuickItem *>();
    QVERIFY(_map);
    auto *tracker = _map->property("positionTracker").value<MapPositionTracker *>();
    QVERIFY(tracker);
    tracker->setFollowPauseInterval(kFollowPauseMs);

    ScriptedVehicle::Options options;
    options.systemId = 42;
    options.heartbeatIntervalMs = 200;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    _linked->config = VehicleTestSupport::connectUdp(QStringLiteral("GeoMap vehicle"));
    QVERIFY(_linked->config);
    _linked->scripted = std::make_unique<ScriptedVehicle>(options);
    _linked->scripted->flightState().homeAltitudeAmsl = 100.0;
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked->config.get())->localPort();
    QVERIFY(_linked->scripted->startUdp(stationPort));
    _linked->scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    _linked->vehicle = MultiVehicleManager::instance()->activeVehicle();
}

void tst_GeoMapFollow::cleanupTestCase()
{
    _linked.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _window.reset();
    _engine.reset();
}

void tst_GeoMapFollow::_moveVehicle(double dLatitude, double dLongitude)
{
    ScriptedVehicle::FlightState &state = _linked->scripted->flightState();
    state.latitude += dLatitude;
    state.longitude += dLongitude;
    _linked->scripted->sendTelemetry();
    const QGeoCoordinate expected(state.latitude, state.longitude);
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->coordinate().isValid() && _linked->vehicle->coordinate().distanceTo(expected) < 0.5, 10000);
}

void tst_GeoMapFollow::firstPositionCentresAtInitialZoom()
{
    _moveVehicle(0.0, 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(_centreOffsetMetres() < 0.5, 5000);
    QCOMPARE(qRound(_camera()->zoomLevelForDistance(_camera()->distance()) * 1000), 17000);
}

void tst_GeoMapFollow::homeTerrainBias()
{
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->homePosition().isValid(), 10000);
    auto *model = _map->property("surfaceModel").value<SurfacePatchModel *>();
    QVERIFY(model);
    const QGeoCoordinate home = _linked->vehicle->homePosition();
    QCOMPARE(home.altitude(), 100.0);
    // The analytic hills give elevation data at home; the bias lifts the reported frame onto it.
    QTRY_VERIFY_WITH_TIMEOUT(model->terrainDataHeightAt(home) != 0.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(_map->property("_homeTerrainBias").toDouble(), model->terrainDataHeightAt(home) - 100.0, 5000);
}

void tst_GeoMapFollow::followTimerBringsTheVehicleBack()
{
    // Far outside the follow rectangle at zoom 17 (a few hundred metres across).
    _moveVehicle(0.01, 0.01);
    QVERIFY(_centreOffsetMetres() > 500.0);
    QTRY_VERIFY_WITH_TIMEOUT(_centreOffsetMetres() < 50.0, 10000);
    // Brought to the middle of the follow rectangle: where the drawn vehicle now shows.
    QTRY_VERIFY_WITH_TIMEOUT(!_map->property("positionTracker").value<MapPositionTracker *>()->animating(), 5000);
}

void tst_GeoMapFollow::gesturePausesFollowing()
{
    const QPoint from(200, 200);
    const QPoint to(300, 220);
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(_window.get(), from + (to - from) * i / 10);
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, to);
    QElapsedTimer sinceGesture;
    sinceGesture.start();
    const QGeoCoordinate centreAfterGesture = _camera()->center();

    _moveVehicle(-0.01, 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(_camera()->center().distanceTo(centreAfterGesture) > 1.0, 10000);
    // Not before the pause after the gesture had run out (a timer this long may fire up to 5 %
    // early).
    QVERIFY2(sinceGesture.elapsed() >= kFollowPauseMs * 95 / 100, qPrintable(QString::number(sinceGesture.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(_centreOffsetMetres() < 50.0, 10000);
}

// Runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_GeoMapFollow>(argc, argv);
}

#include "tst_GeoMapFollow.moc"
