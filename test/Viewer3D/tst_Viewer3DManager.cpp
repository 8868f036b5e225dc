// The 3D viewer manager with a scripted vehicle on a UDP loopback link: where the scene reference
// comes from, the display mode and the "vehicle outside the map" flag.

#include "../Vehicle/VehicleTestSupport.h"
#include "FakeMapProvider.h"
#include "SettingsManager.h"
#include "Viewer3DManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class tst_Viewer3DManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void referenceSourceTransitions();
    void createdWithAPositionedVehicle();
    void vehicleOutsideMapRegion();
    void displayModeFollowsTheEnabledSetting();
    void reachableFromQml();

private:
    bool _startVehicle();
    bool _moveVehicle(double latitude, double longitude, double altitude);

    VehicleTestSupport::LinkedVehicle _linked;
};

void tst_Viewer3DManager::initTestCase()
{
    VehicleTestSupport::initApplication("tst_Viewer3DManager");
}

void tst_Viewer3DManager::cleanup()
{
    _linked.scripted.reset();
    _linked.config.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

bool tst_Viewer3DManager::_startVehicle()
{
    ScriptedVehicle::Options options;
    options.systemId = 1;
    if (!_linked.start(options)) {
        return false;
    }
    return QTest::qWaitFor([this] { return MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle.data(); }, 10000);
}

bool tst_Viewer3DManager::_moveVehicle(double latitude, double longitude, double altitude)
{
    const auto lat = int32_t(std::lround(latitude * 1e7));
    const auto lon = int32_t(std::lround(longitude * 1e7));
    _linked.scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_global_position_int_pack_chan(s, c, ch, m, 1000, lat, lon, int32_t(altitude * 1000.0), 0, 0, 0, 0, 0);
    });
    return QTest::qWaitFor([this, lat, lon] {
        const QGeoCoordinate c = _linked.vehicle ? _linked.vehicle->coordinate() : QGeoCoordinate();
        return c.isValid() && (std::lround(c.latitude() * 1e7) == lat) && (std::lround(c.longitude() * 1e7) == lon);
    }, 10000);
}

void tst_Viewer3DManager::referenceSourceTransitions()
{
    using Source = Viewer3DManager::GpsRefSource;
    auto *provider = new FakeMapProvider;
    provider->loaded = false;
    Viewer3DManager manager(provider);
    QCOMPARE(manager.mapProvider(), provider);
    QCOMPARE(provider->parent(), &manager);
    QCOMPARE(manager.gpsRefSource(), Source::None);
    QVERIFY(!manager.gpsRef().isValid());
    QSignalSpy refChanged(&manager, &Viewer3DManager::gpsRefChanged);

    // None -> Vehicle: a vehicle becomes active, then reports a valid position; altitude 0.
    QVERIFY(_startVehicle());
    QCOMPARE(manager.gpsRefSource(), Source::None);
    QVERIFY(_moveVehicle(47.1, 8.2, 455.0));
    QCOMPARE(manager.gpsRefSource(), Source::Vehicle);
    QCOMPARE(manager.gpsRef(), QGeoCoordinate(47.1, 8.2, 0.0));
    QCOMPARE(refChanged.count(), 1);

    // The reference does not follow the vehicle.
    QVERIFY(_moveVehicle(47.2, 8.3, 460.0));
    QCOMPARE(manager.gpsRef(), QGeoCoordinate(47.1, 8.2, 0.0));
    QCOMPARE(refChanged.count(), 1);

    // any -> MapProvider: the provider's coordinate, altitude kept.
    emit provider->gpsRefChanged(QGeoCoordinate(46.5, 7.5, 512.0), true);
    QCOMPARE(manager.gpsRefSource(), Source::MapProvider);
    QCOMPARE(manager.gpsRef(), QGeoCoordinate(46.5, 7.5, 512.0));
    QCOMPARE(refChanged.count(), 2);

    // MapProvider -> Vehicle: withdrawn while a positioned vehicle is active: its current position.
    emit provider->gpsRefChanged(QGeoCoordinate(), false);
    QCOMPARE(manager.gpsRefSource(), Source::Vehicle);
    QCOMPARE(manager.gpsRef(), QGeoCoordinate(47.2, 8.3, 0.0));
    QCOMPARE(refChanged.count(), 3);

    // A withdrawal while the source is Vehicle changes nothing.
    emit provider->gpsRefChanged(QGeoCoordinate(), false);
    QCOMPARE(manager.gpsRefSource(), Source::Vehicle);
    QCOMPARE(refChanged.count(), 3);

    // Vehicle -> None: the active vehicle goes.
    _linked.scripted.reset();
    _linked.config.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    QTRY_COMPARE_WITH_TIMEOUT(manager.gpsRefSource(), Source::None, 10000);
    QVERIFY(!manager.gpsRef().isValid());
    QCOMPARE(refChanged.count(), 4);

    // MapProvider -> None: withdrawn with no vehicle.
    emit provider->gpsRefChanged(QGeoCoordinate(46.5, 7.5, 512.0), true);
    QCOMPARE(manager.gpsRefSource(), Source::MapProvider);
    emit provider->gpsRefChanged(QGeoCoordinate(), false);
    QCOMPARE(manager.gpsRefSource(), Source::None);
    QVERIFY(!manager.gpsRef().isValid());
    QCOMPARE(refChanged.count(), 6);
}

void tst_Viewer3DManager::createdWithAPositionedVehicle()
{
    QVERIFY(_startVehicle());
    QVERIFY(_moveVehicle(-33.9, 151.2, 30.0));
    Viewer3DManager manager(new FakeMapProvider);
    QCOMPARE(manager.gpsRefSource(), Viewer3DManager::GpsRefSource::Vehicle);
    QCOMPARE(manager.gpsRef(), QGeoCoordinate(-33.9, 151.2, 0.0));
}

void tst_Viewer3DManager::vehicleOutsideMapRegion()
{
    auto *provider = new FakeMapProvider;
    provider->loaded = false;
    Viewer3DManager manager(provider);
    QSignalSpy outside(&manager, &Viewer3DManager::vehicleOutsideMapRegionChanged);
    QVERIFY(_startVehicle());

    // No map loaded: never outside.
    QVERIFY(_moveVehicle(10.0, 10.0, 0.0));
    QVERIFY(!manager.vehicleOutsideMapRegion());

    // On the south-west edge: inside.
    provider->loadRegion(QGeoCoordinate(10.0, 10.0), QGeoCoordinate(10.5, 10.5));
    QVERIFY(!manager.vehicleOutsideMapRegion());
    QCOMPARE(outside.count(), 0);
    QVERIFY(_moveVehicle(10.5, 10.5, 0.0)); // the north-east edge
    QVERIFY(!manager.vehicleOutsideMapRegion());

    // Out: one change, one warning; further out: nothing more; back: the change to false, silently.
    QTest::ignoreMessage(QtWarningMsg, "Vehicle is outside the loaded OSM map region");
    QVERIFY(_moveVehicle(10.6, 10.5, 0.0));
    QVERIFY(manager.vehicleOutsideMapRegion());
    QCOMPARE(outside.count(), 1);
    QVERIFY(_moveVehicle(11.0, 10.5, 0.0));
    QCOMPARE(outside.count(), 1);
    QVERIFY(_moveVehicle(10.2, 10.2, 0.0));
    QVERIFY(!manager.vehicleOutsideMapRegion());
    QCOMPARE(outside.count(), 2);

    // A loaded map with an invalid box makes a positioned vehicle count as outside.
    QTest::ignoreMessage(QtWarningMsg, "Vehicle is outside the loaded OSM map region");
    provider->loadRegion(QGeoCoordinate(), QGeoCoordinate());
    QVERIFY(manager.vehicleOutsideMapRegion());
    // The map dropped: not outside.
    provider->loadRegion(QGeoCoordinate(), QGeoCoordinate(), false);
    QVERIFY(!manager.vehicleOutsideMapRegion());
}

void tst_Viewer3DManager::displayModeFollowsTheEnabledSetting()
{
    Fact *enabled = SettingsManager::instance()->viewer3DSettings()->enabled();
    enabled->setRawValue(false);
    Viewer3DManager manager(new FakeMapProvider);
    QSignalSpy mode(&manager, &Viewer3DManager::displayModeChanged);

    // Disabled: the 3D view is refused silently.
    manager.setDisplayMode(Viewer3DManager::View3D);
    QCOMPARE(manager.displayMode(), Viewer3DManager::Map);
    QCOMPARE(mode.count(), 0);

    // Enabling alone changes nothing; then the 3D view is allowed.
    enabled->setRawValue(true);
    QCOMPARE(manager.displayMode(), Viewer3DManager::Map);
    manager.setDisplayMode(Viewer3DManager::Map);
    QCOMPARE(mode.count(), 0);
    QVERIFY(QMetaObject::invokeMethod(&manager, "setDisplayMode", Q_ARG(Viewer3DManager::DisplayMode, Viewer3DManager::View3D)));
    QCOMPARE(manager.displayMode(), Viewer3DManager::View3D);
    QCOMPARE(mode.count(), 1);

    // Disabling forces the map.
    enabled->setRawValue(false);
    QCOMPARE(manager.displayMode(), Viewer3DManager::Map);
    QCOMPARE(mode.count(), 2);
}

void tst_Viewer3DManager::reachableFromQml()
{
    // What the program registers at start: the manager singleton and the ground types in MOX, the
    // camera, coordinate and instancing types in Aerivon.Viewer3D.
    Viewer3DQmlModule::ensureRegistered();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import MOX\n"
                                        "import Aerivon.Viewer3D\n"
                                        "Item {\n"
                                        "    property int mode: MOXViewer3DManager.displayMode\n"
                                        "    property var terrain: Viewer3DTerrainGeometry { sectorCount: 2 }\n"
                                        "    property var texture: Viewer3DTerrainTexture {}\n"
                                        "    property var camera: Viewer3DCameraController { tilt: 99 }\n"
                                        "    property var local: Viewer3DGeoCoordinateType {}\n"
                                        "    property var legs: Viewer3DInstancing {}\n"
                                        "    property var palette: MOXPalette {}\n"
                                        "}\n"),
                      QUrl(QStringLiteral("qrc:/reachable.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("mode").toInt(), int(Viewer3DManager::Map));
    QCOMPARE(root->property("camera").value<QObject *>()->property("tilt").toDouble(), 85.0);
    QCOMPARE(root->property("terrain").value<QObject *>()->property("sectorCount").toInt(), 2);
}

QTEST_MAIN(tst_Viewer3DManager)
#include "tst_Viewer3DManager.moc"
