// One vehicle in the 3D view, with the scripted vehicle on UDP loopback and the scene in a real
// window (Xvfb, OpenGL): the cones, labels and legs of the vehicle's mission as it loads into a
// fly-view plan, the return marker's height with no waypoint before it, items without a height
// left out, the CPU pick of a touched cone, the model's pose and id label, and the propellers'
// speed by armed and airborne state.

#include "../Vehicle/VehicleTestSupport.h"
#include "FakeMapProvider.h"
#include "MOXGeo.h"
#include "MissionController.h"
#include "MissionManager.h"
#include "PlanMasterController.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleMission.h"
#include "SettingsManager.h"
#include "UnitsSettings.h"
#include "Viewer3DInstancing.h"
#include "Viewer3DLabelGeometry.h"
#include "Viewer3DManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick3D/QQuick3DObject>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const char kSceneQml[] = R"(
import QtQuick
import QtQuick.Window
import QtQuick3D
import Aerivon.Viewer3D

Window {
    width: 480; height: 360
    visible: true
    property alias vehicleItems: items
    property alias camera: sceneCamera
    property alias view: sceneView
    View3D {
        id: sceneView
        camera: sceneCamera
        anchors.fill: parent
        environment: SceneEnvironment { clearColor: "skyblue"; backgroundMode: SceneEnvironment.Color }
        PerspectiveCamera { id: sceneCamera; position: Qt.vector3d(0, -300, 300); eulerRotation.x: 45; clipFar: 100000 }
        DirectionalLight { eulerRotation.x: -30 }
        Viewer3DVehicleItems { id: items }
    }
}
)";

// The scripted vehicle's home (it reports this point in HOME_POSITION).
const QGeoCoordinate kHome(47.397742, 8.545594, 0.0);

// A mission item as the vehicle stores it: the command, the offset from home in degrees, the height.
struct StoredItem {
    uint16_t command;
    double dLatitude;
    double dLongitude;
    float altitude;
};

// A cone the mission should show: its label, colour, place and height above home (metres).
struct Cone {
    QString label;
    QColor color;
    QGeoCoordinate at;
    double altitude;
};

// A leg: both ends (place and height) and its colour.
struct Leg {
    QGeoCoordinate from;
    double fromAltitude;
    QGeoCoordinate to;
    double toAltitude;
    QColor color;
};

QGeoCoordinate offset(double dLatitude, double dLongitude)
{
    return QGeoCoordinate(kHome.latitude() + dLatitude, kHome.longitude() + dLongitude, 0.0);
}

bool near(const QVector3D &actual, const QVector3D &expected, float tolerance)
{
    return (actual - expected).length() < tolerance;
}

QString describe(const QVector3D &actual, const QVector3D &expected)
{
    return QStringLiteral("(%1, %2, %3) instead of (%4, %5, %6)")
        .arg(actual.x()).arg(actual.y()).arg(actual.z()).arg(expected.x()).arg(expected.y()).arg(expected.z());
}

constexpr uint16_t kWaypoint = MAV_CMD_NAV_WAYPOINT;
constexpr uint16_t kTakeoff = MAV_CMD_NAV_TAKEOFF;
constexpr uint16_t kReturn = MAV_CMD_NAV_RETURN_TO_LAUNCH;
constexpr uint16_t kRegionOfInterest = MAV_CMD_DO_SET_ROI_LOCATION;

} // namespace

Q_DECLARE_METATYPE(QList<StoredItem>)
Q_DECLARE_METATYPE(QList<Cone>)
Q_DECLARE_METATYPE(QList<Leg>)

class tst_Viewer3DVehicleItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void missionConesAndLegs_data();
    void missionConesAndLegs();
    void rebuildClearsTheSelectionAndPicksTheTouchedCone();
    void homeMoveRebuildsOnlyWithReturn_data();
    void homeMoveRebuildsOnlyWithReturn();
    void modelFollowsTheVehicle();
    void propellerSpeedFollowsArmedAndAirborne();
    void modelAndConesAreDrawn();
    void longMissionAddsNoSceneObjects();

private:
    void _loadMission(const QList<StoredItem> &items);
    void _sendState(bool armed, double relativeAltitude);
    Viewer3DInstancing *_cones() const { return _items->property("waypointInstancing").value<Viewer3DInstancing *>(); }
    Viewer3DInstancing *_legs() const { return _items->property("missionPathInstancing").value<Viewer3DInstancing *>(); }
    Viewer3DLabelGeometry *_labels() const { return _items->property("markerLabels").value<Viewer3DLabelGeometry *>(); }
    QObject *_drone() const { return _items->findChild<QObject *>(QStringLiteral("viewer3DDroneModel")); }
    QList<QObject *> _propellers() const;
    /// Scene position (10 units per metre, no bias) of a place at a height, against the reference.
    QVector3D _scene(const QGeoCoordinate &at, double altitude) const;

    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QObject *_items = nullptr;
    Viewer3DManager *_manager = nullptr;
    FakeMapProvider *_provider = nullptr;
    std::unique_ptr<PlanMasterController> _plan;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
    ScriptedVehicleMission *_mission = nullptr;
};

void tst_Viewer3DVehicleItems::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_Viewer3DVehicleItems");
    Viewer3DQmlModule::ensureRegistered();
    QLoggingCategory::setFilterRules(QStringLiteral("Viewer3d.Viewer3DVehicleItems.debug=true"));

    ScriptedVehicle::Options options;
    options.systemId = 7;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.heartbeatIntervalMs = 200;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    QVERIFY(_linked->start(options, QStringLiteral("3D vehicle link"), [this](ScriptedVehicle &vehicle) {
        _mission = ScriptedVehicleMission::install(vehicle);
    }));
    _linked->scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->homePosition().isValid(), 10000);

    // The scene reference at home, from the map data, so that home is the scene's origin.
    _provider = new FakeMapProvider;
    _manager = new Viewer3DManager(_provider, this);
    emit _provider->gpsRefChanged(kHome, true);
    QCOMPARE(_manager->gpsRef(), kHome);

    _plan = std::make_unique<PlanMasterController>();
    _plan->startStaticActiveVehicle(_linked->vehicle);

    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(_engine.get());
    component.setData(kSceneQml, QUrl());
    _window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _items = _window->property("vehicleItems").value<QObject *>();
    QVERIFY(_items);
    _items->setProperty("_vehicle", QVariant::fromValue(_linked->vehicle.data()));
    _items->setProperty("_backendQml", QVariant::fromValue(_manager));
    _items->setProperty("_camera", _window->property("camera"));
    _items->setProperty("_planMasterController", QVariant::fromValue(_plan.get()));
    QVERIFY(_cones() && _legs() && _labels() && _drone());
    // Nothing of the mission before the first rebuild.
    QCOMPARE(_cones()->count(), 0);
}

void tst_Viewer3DVehicleItems::cleanupTestCase()
{
    _window.reset();
    _engine.reset();
    _plan.reset();
    _linked.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

QVector3D tst_Viewer3DVehicleItems::_scene(const QGeoCoordinate &at, double altitude) const
{
    QGeoCoordinate atHeight = at;
    atHeight.setAltitude(altitude);
    const QVector3D enu = MOXGeo::convertGeoToEnu(atHeight, _manager->gpsRef());
    return QVector3D(enu.x() * 10.0f, enu.y() * 10.0f, float(altitude * 10.0));
}

QList<QObject *> tst_Viewer3DVehicleItems::_propellers() const
{
    QList<QObject *> propellers;
    for (QObject *child : _drone()->findChildren<QObject *>()) {
        if (child->property("rotationTarget").isValid() && child->property("spinDuration").isValid()) {
            propellers << child;
        }
    }
    return propellers;
}

namespace {

// The scene objects of a subtree: its nodes and models, and the 2D items placed in it.
int sceneObjectCount(QQuick3DObject *root)
{
    int count = 1;
    for (QQuick3DObject *child : root->childItems()) {
        count += sceneObjectCount(child);
    }
    return count;
}

// A survey of `count` waypoints after a takeoff at home, 40 m apart in rows of 25 from 40 m north
// of home, 30 m up.
QList<StoredItem> survey(int count)
{
    QList<StoredItem> items{{kTakeoff, 0.0, 0.0, 30.0f}};
    for (int i = 0; i < count; ++i) {
        const int row = i / 25;
        const int column = (row % 2) ? (24 - i % 25) : (i % 25);
        items.append({kWaypoint, (row + 1) * 40.0 / 111320.0, column * 40.0 / 75000.0, 30.0f});
    }
    return items;
}

} // namespace

// A mission of a thousand waypoints is drawn by the same objects as one of eight: one model of
// cones, one of legs and one of labels, whose tables and meshes grow instead (a text item per
// label had the renderer draw every label on its own: frames three and a half times as long).
void tst_Viewer3DVehicleItems::longMissionAddsNoSceneObjects()
{
    auto *items = qobject_cast<QQuick3DObject *>(_items);
    QVERIFY(items);
    _loadMission(survey(8));
    const int shortMission = sceneObjectCount(items);
    QCOMPARE(_cones()->count(), 9);
    QTRY_COMPARE(_labels()->quadCount(), 9); // "T" and the one-digit numbers 2 to 9
    _loadMission(survey(1000));
    QCOMPARE(_cones()->count(), 1001);
    QCOMPARE(_legs()->count(), 1000);
    QCOMPARE(_labels()->count(), 1001);
    QCOMPARE(sceneObjectCount(items), shortMission);
    // A quad a glyph: the "T", then the waypoints' numbers 2 to 1001 (8 of one digit, 90 of two,
    // 900 of three and 2 of four).
    QTRY_COMPARE(_labels()->quadCount(), 1 + 8 + 90 * 2 + 900 * 3 + 2 * 4);
    // Each glyph drawn once in the atlas, whatever the labels: the ten digits and the letters of
    // this and the earlier missions ("T", "L", "R").
    QVERIFY2(_labels()->atlas()->glyphCount() <= 13, qPrintable(QString::number(_labels()->atlas()->glyphCount())));
}

void tst_Viewer3DVehicleItems::_loadMission(const QList<StoredItem> &items)
{
    QList<mavlink_mission_item_int_t> &stored = _mission->items(MAV_MISSION_TYPE_MISSION);
    stored.clear();
    for (const StoredItem &item : items) {
        mavlink_mission_item_int_t row{};
        row.seq = uint16_t(stored.count());
        row.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        row.command = item.command;
        row.autocontinue = 1;
        if (item.command != kReturn) {
            row.x = int32_t(std::lround((kHome.latitude() + item.dLatitude) * 1e7));
            row.y = int32_t(std::lround((kHome.longitude() + item.dLongitude) * 1e7));
        }
        row.z = item.altitude;
        row.mission_type = MAV_MISSION_TYPE_MISSION;
        stored.append(row);
    }
    QSignalSpy reset(_plan->missionController(), &MissionController::visualItemsReset);
    _linked->vehicle->missionManager()->loadFromVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(reset.count() >= 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_plan->missionController()->visualItems()->count(), items.count() + 1, 10000);
}

void tst_Viewer3DVehicleItems::missionConesAndLegs_data()
{
    QTest::addColumn<QList<StoredItem>>("stored");
    QTest::addColumn<bool>("feet");
    QTest::addColumn<QList<Cone>>("cones");
    QTest::addColumn<QList<Leg>>("legs");
    QTest::addColumn<int>("skippedMarkers");
    QTest::addColumn<int>("skippedLegs");

    const QColor green("green"), black("black"), orange("orange"), red("red");
    const QGeoCoordinate t = offset(0.0, 0.0005), w1 = offset(0.001, 0.0), w2 = offset(0.001, 0.001), w3 = offset(0.0, 0.001);
    const QList<StoredItem> fiveCones{{kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.0, 20.0f}, {kWaypoint, 0.001, 0.001, 30.0f},
                                      {kWaypoint, 0.0, 0.001, 40.0f}, {kReturn, 0, 0, 0.0f}};
    const QList<Cone> fiveConesCones{{"T", green, t, 10}, {"2", black, w1, 20}, {"3", black, w2, 30}, {"4", black, w3, 40}, {"L", orange, kHome, 40}};
    const QList<Leg> fiveConesLegs{{t, 10, w1, 20, orange}, {w1, 20, w2, 30, orange}, {w2, 30, w3, 40, orange}, {w3, 40, kHome, 40, red}};
    QTest::newRow("takeoff, three waypoints, return") << fiveCones << false << fiveConesCones << fiveConesLegs << 0 << 0;
    // Heights are metres whatever the units shown.
    QTest::newRow("the same in feet") << fiveCones << true << fiveConesCones << fiveConesLegs << 0 << 0;

    QTest::newRow("region of interest between waypoints")
        << QList<StoredItem>{{kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.0, 20.0f}, {kRegionOfInterest, 0.002, 0.002, 5.0f},
                             {kWaypoint, 0.001, 0.001, 30.0f}}
        << false
        << QList<Cone>{{"T", green, t, 10}, {"2", black, w1, 20}, {"R", red, offset(0.002, 0.002), 5}, {"4", black, w2, 30}}
        << QList<Leg>{{t, 10, w1, 20, orange}, {w1, 20, w2, 30, orange}} << 0 << 0;

    QTest::newRow("waypoint before the takeoff")
        << QList<StoredItem>{{kWaypoint, 0.001, 0.0, 20.0f}, {kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.001, 30.0f}}
        << false << QList<Cone>{{"1", black, w1, 20}, {"T", green, t, 10}, {"3", black, w2, 30}}
        << QList<Leg>{{t, 10, w2, 30, orange}} << 0 << 0;

    // No waypoint before the return: its marker takes the takeoff's height.
    QTest::newRow("takeoff then return")
        << QList<StoredItem>{{kTakeoff, 0.0, 0.0005, 25.0f}, {kReturn, 0, 0, 0.0f}} << false
        << QList<Cone>{{"T", green, t, 25}, {"L", orange, kHome, 25}} << QList<Leg>{{t, 25, kHome, 25, red}} << 0 << 0;

    // ... and with no takeoff either, home's height.
    QTest::newRow("return alone") << QList<StoredItem>{{kReturn, 0, 0, 0.0f}} << false << QList<Cone>{{"L", orange, kHome, 0}}
                                  << QList<Leg>{} << 0 << 0;

    // A waypoint without a height gets no cone and no leg; the path goes on from the one before.
    QTest::newRow("height not a number")
        << QList<StoredItem>{{kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.0, std::nanf("")}, {kWaypoint, 0.001, 0.001, 30.0f}}
        << false << QList<Cone>{{"T", green, t, 10}, {"3", black, w2, 30}} << QList<Leg>{{t, 10, w2, 30, orange}} << 1 << 1;

    QTest::newRow("empty mission") << QList<StoredItem>{} << false << QList<Cone>{} << QList<Leg>{} << 0 << 0;
}

void tst_Viewer3DVehicleItems::missionConesAndLegs()
{
    QFETCH(QList<StoredItem>, stored);
    QFETCH(bool, feet);
    QFETCH(QList<Cone>, cones);
    QFETCH(QList<Leg>, legs);
    QFETCH(int, skippedMarkers);
    QFETCH(int, skippedLegs);

    UnitsSettings *units = SettingsManager::instance()->unitsSettings();
    units->horizontalDistanceUnits()->setRawValue(feet ? UnitsSettings::HorizontalDistanceUnitsFeet : UnitsSettings::HorizontalDistanceUnitsMeters);
    units->verticalDistanceUnits()->setRawValue(feet ? UnitsSettings::VerticalDistanceUnitsFeet : UnitsSettings::VerticalDistanceUnitsMeters);
    // Items left out are counted in the debug log.
    if (skippedMarkers > 0) {
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Skipped %1 mission markers without a finite position or height").arg(skippedMarkers)));
    }
    if (skippedLegs > 0) {
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Skipped %1 mission legs without a finite position or height").arg(skippedLegs)));
    }
    _loadMission(stored);

    const QList<Viewer3DInstanceEntry> &coneEntries = _cones()->entries();
    Viewer3DLabelGeometry *labels = _labels();
    QCOMPARE(coneEntries.count(), cones.count());
    QCOMPARE(labels->count(), cones.count());
    const QQuaternion upright = QQuaternion::fromEulerAngles(90.0f, 0.0f, 0.0f);
    for (int i = 0; i < cones.count(); ++i) {
        const Cone &cone = cones.at(i);
        const Viewer3DInstanceEntry &entry = coneEntries.at(i);
        QCOMPARE(labels->text(i), cone.label);
        QCOMPARE(entry.color, cone.color);
        // A label stands at its cone (the material lifts it above).
        QVERIFY2(near(labels->anchor(i), _scene(cone.at, cone.altitude), 0.05f), qPrintable(describe(labels->anchor(i), _scene(cone.at, cone.altitude))));
        QVERIFY2(near(entry.position, _scene(cone.at, cone.altitude), 0.05f), qPrintable(describe(entry.position, _scene(cone.at, cone.altitude))));
        QCOMPARE(entry.scale, QVector3D(0.1f, 0.1f, 0.1f));
        QVERIFY(qFuzzyCompare(entry.rotation, upright));
    }

    const QList<Viewer3DInstanceEntry> &legEntries = _legs()->entries();
    QCOMPARE(legEntries.count(), legs.count());
    for (int i = 0; i < legs.count(); ++i) {
        const Leg &leg = legs.at(i);
        const QVector3D from = _scene(leg.from, leg.fromAltitude), to = _scene(leg.to, leg.toAltitude);
        const Viewer3DInstanceEntry &entry = legEntries.at(i);
        QCOMPARE(entry.color, leg.color);
        QVERIFY2(near(entry.position, (from + to) / 2.0f, 0.05f), qPrintable(describe(entry.position, (from + to) / 2.0f)));
        QVERIFY(std::abs(entry.scale.y() - (to - from).length() / 100.0f) < 0.001f);
        QVERIFY(std::abs(entry.scale.x() - 0.016f) < 1e-6f);
    }
    QCOMPARE(_items->property("skippedMarkerCount").toInt(), skippedMarkers);
    QCOMPARE(_items->property("skippedLegCount").toInt(), skippedLegs);
    QCOMPARE(_items->property("_rtlActive").toBool(), std::any_of(stored.cbegin(), stored.cend(), [](const StoredItem &item) {
                 return item.command == kReturn;
             }));
}

void tst_Viewer3DVehicleItems::rebuildClearsTheSelectionAndPicksTheTouchedCone()
{
    _loadMission({{kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.0, 20.0f}, {kWaypoint, 0.001, 0.001, 30.0f}});
    QCOMPARE(_cones()->count(), 3);

    // Straight down onto the second cone; beside every cone; along a line through the first two
    // (the nearer one wins).
    const QVector3D second = _cones()->entries().at(1).position;
    auto pick = [this](const QVector3D &origin, const QVector3D &direction) {
        QVariant picked;
        const bool called = QMetaObject::invokeMethod(_items, "pickWaypointCone", Q_RETURN_ARG(QVariant, picked), Q_ARG(QVariant, QVariant(origin)),
                                                      Q_ARG(QVariant, QVariant(direction)));
        return called ? picked.toInt() : -2;
    };
    QCOMPARE(pick(second + QVector3D(3, 2, 500), QVector3D(0, 0, -1)), 1);
    QCOMPARE(pick(second + QVector3D(40, 0, 500), QVector3D(0, 0, -1)), -1);
    const QVector3D first = _cones()->entries().at(0).position;
    const QVector3D along = (second - first).normalized();
    QCOMPARE(pick(first - along * 200, along), 0);

    // A tap on the view over the third cone (half-way up it) picks it; one on empty sky nothing.
    QObject *view = _window->property("view").value<QObject *>();
    QObject *camera = _window->property("camera").value<QObject *>();
    const QVector3D third = _cones()->entries().at(2).position;
    camera->setProperty("position", third + QVector3D(0.0f, -200.0f, 150.0f));
    QVERIFY(QMetaObject::invokeMethod(camera, "lookAt", Q_ARG(QVector3D, third)));
    QVector3D onScreen;
    QVERIFY(QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, onScreen), Q_ARG(QVector3D, third + QVector3D(0, 0, 5))));
    auto tap = [this, view](float x, float y) {
        QVariant picked;
        const bool called = QMetaObject::invokeMethod(_items, "pickWaypointConeAt", Q_RETURN_ARG(QVariant, picked),
                                                      Q_ARG(QVariant, QVariant::fromValue(view)), Q_ARG(QVariant, x), Q_ARG(QVariant, y));
        return called ? picked.toInt() : -2;
    };
    QCOMPARE(tap(onScreen.x(), onScreen.y()), 2);
    QCOMPARE(tap(5.0f, 5.0f), -1);

    // A selection lasts until the next rebuild: a new reference rebuilds and clears it.
    _cones()->setSelectedIndex(1);
    emit _provider->gpsRefChanged(offset(0.0001, 0.0), true);
    QCOMPARE(_cones()->selectedIndex(), -1);
    QCOMPARE(_cones()->count(), 3);
    QVERIFY2(near(_cones()->entries().at(1).position, _scene(offset(0.001, 0.0), 20), 0.05f), qPrintable(describe(_cones()->entries().at(1).position, _scene(offset(0.001, 0.0), 20))));
    emit _provider->gpsRefChanged(kHome, true);
}

void tst_Viewer3DVehicleItems::homeMoveRebuildsOnlyWithReturn_data()
{
    QTest::addColumn<QList<StoredItem>>("stored");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("with a return") << QList<StoredItem>{{kTakeoff, 0.0, 0.0005, 10.0f}, {kReturn, 0, 0, 0.0f}} << true;
    QTest::newRow("without") << QList<StoredItem>{{kTakeoff, 0.0, 0.0005, 10.0f}, {kWaypoint, 0.001, 0.0, 20.0f}} << false;
}

// A rebuild shows as the selection cleared.
void tst_Viewer3DVehicleItems::homeMoveRebuildsOnlyWithReturn()
{
    QFETCH(QList<StoredItem>, stored);
    QFETCH(bool, rebuilt);
    _loadMission(stored);
    _cones()->setSelectedIndex(0);
    Vehicle *vehicle = _linked->vehicle;
    QSignalSpy homeMoved(vehicle, &Vehicle::homePositionChanged);
    ScriptedVehicle::FlightState &state = _linked->scripted->flightState();
    state.homeAltitudeAmsl += 1.0;
    _linked->scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(homeMoved.count() >= 1, 10000);
    QCOMPARE(_cones()->selectedIndex(), rebuilt ? -1 : 0);
    QCOMPARE(_cones()->count(), 2);
    _cones()->setSelectedIndex(-1);
}

void tst_Viewer3DVehicleItems::modelFollowsTheVehicle()
{
    // Pose from the vehicle: 25 m above home here, 30 m east and 20 m north of it.
    ScriptedVehicle::FlightState &state = _linked->scripted->flightState();
    const QGeoCoordinate at = kHome.atDistanceAndAzimuth(20.0, 0.0).atDistanceAndAzimuth(30.0, 90.0);
    state.latitude = at.latitude();
    state.longitude = at.longitude();
    state.relativeAltitude = 25.0;
    state.headingDeg = 30.0;
    _linked->scripted->sendTelemetry();
    QObject *drone = _drone();
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(drone->property("pose_z").toDouble() - 250.0) < 0.5, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(drone->property("heading").toDouble() - 30.0) < 0.5, 10000);
    const QVector3D expected = _scene(at, 25.0);
    QVERIFY(std::abs(drone->property("pose_x").toDouble() - expected.x()) < 1.0);
    QVERIFY(std::abs(drone->property("pose_y").toDouble() - expected.y()) < 1.0);
    // The node reaches the pose after its short animation.
    QTRY_VERIFY_WITH_TIMEOUT((drone->property("position").value<QVector3D>() - expected).length() < 1.0f, 5000);

    // The bias moves the model and the labels at once; the cones keep their place until the
    // next rebuild.
    _loadMission({{kTakeoff, 0.0, 0.0005, 10.0f}});
    Viewer3DLabelGeometry *labels = _labels();
    QCOMPARE(labels->count(), 1);
    QCOMPARE(labels->anchor(0).z(), 100.0f);
    QCOMPARE(labels->altitudeShift(), 0.0f);
    Fact *bias = SettingsManager::instance()->viewer3DSettings()->altitudeBias();
    QSignalSpy relabelled(labels, &Viewer3DLabelGeometry::meshUpdated);
    bias->setRawValue(5.0);
    QCOMPARE(drone->property("pose_z").toDouble(), 300.0);
    QCOMPARE(labels->altitudeShift(), 50.0f);
    QCOMPARE(relabelled.count(), 1); // meshed again at once, not at the markers' next rebuild
    QCOMPARE(_cones()->entries().at(0).position.z(), 100.0f);
    bias->setRawValue(0.0);

    // The red label shows the vehicle id.
    const QObject *labelNode = _drone()->findChild<QObject *>(QStringLiteral("viewer3DDroneLabel"));
    QVERIFY(labelNode);
    const QObject *label = labelNode->property("text").value<QObject *>();
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), QStringLiteral("7"));
    QCOMPARE(label->property("color").value<QColor>(), QColor("red"));

    state.latitude = kHome.latitude();
    state.longitude = kHome.longitude();
    state.relativeAltitude = 0.0;
    state.headingDeg = 0.0;
    _linked->scripted->sendTelemetry();
}

void tst_Viewer3DVehicleItems::_sendState(bool armed, double relativeAltitude)
{
    _linked->scripted->setArmed(armed);
    ScriptedVehicle::FlightState &state = _linked->scripted->flightState();
    state.relativeAltitude = relativeAltitude;
    state.targetRelativeAltitude = relativeAltitude;
    _linked->scripted->sendHeartbeat();
    _linked->scripted->sendTelemetry();
    Vehicle *vehicle = _linked->vehicle;
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() == armed, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->airborne() == (armed && relativeAltitude > 0.5), 10000);
}

void tst_Viewer3DVehicleItems::propellerSpeedFollowsArmedAndAirborne()
{
    const QList<QObject *> propellers = _propellers();
    QCOMPARE(propellers.count(), 4);
    auto check = [&propellers](int flightMode, bool spinning, int duration) {
        for (QObject *propeller : propellers) {
            if (propeller->property("flightMode").toInt() != flightMode || propeller->property("spinning").toBool() != spinning) {
                return false;
            }
            if (spinning && propeller->property("spinDuration").toInt() != duration) {
                return false;
            }
        }
        return true;
    };

    QVERIFY(check(0, false, 0));
    _sendState(true, 0.0);
    QVERIFY(check(1, true, 1000));
    _sendState(true, 12.0);
    QVERIFY(check(2, true, 300));
    // Back on the ground, still armed: one turn per second again.
    _sendState(true, 0.0);
    QVERIFY(check(1, true, 1000));

    // Opposite senses: two propellers turn to -360, two to +360.
    int negative = 0;
    for (QObject *propeller : propellers) {
        negative += propeller->property("rotationTarget").toDouble() < 0 ? 1 : 0;
    }
    QCOMPARE(negative, 2);

    // Disarmed, the blades stop where they are.
    QObject *first = propellers.first();
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(first->property("angle").toDouble()) > 1.0, 5000);
    _sendState(false, 0.0);
    QVERIFY(check(0, false, 0));
    const double stoppedAt = first->property("angle").toDouble();
    QVERIFY(std::abs(stoppedAt) > 1.0);
    QSignalSpy frames(_window.get(), &QQuickWindow::frameSwapped);
    _window->update();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, 5000);
    QCOMPARE(first->property("angle").toDouble(), stoppedAt);
}

// The part meshes load and draw: the red arms of the model and a green takeoff cone beside it
// show on the sky-blue background.
void tst_Viewer3DVehicleItems::modelAndConesAreDrawn()
{
    ScriptedVehicle::FlightState &state = _linked->scripted->flightState();
    state.latitude = kHome.latitude();
    state.longitude = kHome.longitude();
    _linked->scripted->sendTelemetry();
    // A takeoff cone 4 m east of the model, at its height.
    _loadMission({{kTakeoff, 0.0, 4.0 / 75000.0, 0.0f}});
    QTRY_VERIFY_WITH_TIMEOUT(_drone()->property("position").value<QVector3D>().length() < 1.0f, 5000);
    QObject *camera = _window->property("camera").value<QObject *>();
    camera->setProperty("position", QVector3D(20.0f, -60.0f, 40.0f));
    QVERIFY(QMetaObject::invokeMethod(camera, "lookAt", Q_ARG(QVector3D, QVector3D(20.0f, 0.0f, 0.0f))));

    // Pixels of a colour within `area` (the whole image where it is empty).
    auto countPixels = [](const QImage &image, const std::function<bool(const QColor &)> &matches, QRect area = {}) {
        area = area.isEmpty() ? image.rect() : (area & image.rect());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2) {
            for (int x = area.left(); x <= area.right(); x += 2) {
                count += matches(image.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    auto reddish = [](const QColor &c) { return c.red() > 120 && c.green() < 70 && c.blue() < 70; };
    auto greenish = [](const QColor &c) { return c.green() > 60 && c.red() < 60 && c.blue() < 60; };
    // The cone's black "T": right and down from its label's top left corner, 6 units west of and
    // 30 above the cone (the glyph is about 15 units tall, seen from about 60 units away here).
    auto black = [](const QColor &c) { return c.red() < 50 && c.green() < 50 && c.blue() < 50; };
    QTRY_COMPARE(_labels()->quadCount(), 1);
    QVector3D corner;
    QVERIFY(QMetaObject::invokeMethod(_window->property("view").value<QObject *>(), "mapFrom3DScene", Q_RETURN_ARG(QVector3D, corner),
                                      Q_ARG(QVector3D, _labels()->anchor(0) + QVector3D(-6.0f, 0.0f, 30.0f))));
    const QRect labelArea(int(corner.x()), int(corner.y()), 80, 100);
    QImage frame;
    QTRY_VERIFY_WITH_TIMEOUT((frame = _window->grabWindow(), countPixels(frame, reddish) > 20 && countPixels(frame, greenish) > 20
                                                                 && countPixels(frame, black, labelArea) > 20),
                             10000);
    frame.save(QStringLiteral("tst_Viewer3DVehicleItems.png"));
}

// Runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_Viewer3DVehicleItems>(argc, argv);
}

#include "tst_Viewer3DVehicleItems.moc"
