// The plan view on the GeoMap engine (plan-view "useGeoMapEngine" on) in the main window under a
// virtual X server, with an ArduPilot scripted vehicle on UDP loopback: the GeoMap replaces the
// tile map; a hand-written plan (every kind of item, fence and rally point) loads without a QML
// error and shows every item; clicks add waypoints; dragging the current waypoint, the current
// rally point or the selected breach return point moves only its latitude and longitude (the
// saved plan shows nothing else changed); the breach return point is green while it is the
// fence tab's selection; a PX4 rally point in the absolute frame takes the ground height of its
// new place after a drag (from an elevation service on loopback); a dragged fence vertex goes up
// to the vehicle with nothing else changed; and a copter plan over the tile server's hill, from
// the red collision leg, the dart and the fence wall in 3D to the edited plan on the vehicle and in
// the saved file (the split fence vertex checked against GeographicLib's GeodSolve). Imagery and
// elevation tiles come from the GeoMap tests' loopback tile server.

#include "MapFitCheck.h"
#include "ScreenshotTestSupport.h"
#include "../GeoMap/GeoMapSurfaceSettled.h"
#include "../GeoMap/GeoMapTileServer.h"
#include "../Terrain/TerrainTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "GeoFenceController.h"
#include "MapProviderFamilies.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "RallyPoint.h"
#include "RallyPointController.h"
#include "ScriptedVehicleMission.h"
#include "FlightMapSettings.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

using MainWindowTestSupport::findItem;

namespace {

constexpr int kLayerMission = 1;
constexpr int kLayerFence = 2;
constexpr int kLayerRally = 3;

// A script value as it reaches C++: a QJSValue or already a plain value.
QVariant plain(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        value = value.value<QJSValue>().toVariant();
    }
    return value;
}

// The paths ("mission/items/1/params/4") of the leaves in which two JSON documents differ.
void collectDifferences(const QJsonValue &a, const QJsonValue &b, const QString &path, QStringList &out)
{
    if (a.type() != b.type()) {
        out << path;
    } else if (a.isObject()) {
        const QJsonObject oa = a.toObject();
        const QJsonObject ob = b.toObject();
        QStringList keys = oa.keys() + ob.keys();
        keys.removeDuplicates();
        for (const QString &key : keys) {
            collectDifferences(oa.value(key), ob.value(key), path.isEmpty() ? key : path + QLatin1Char('/') + key, out);
        }
    } else if (a.isArray()) {
        const QJsonArray aa = a.toArray();
        const QJsonArray ab = b.toArray();
        for (qsizetype i = 0; i < std::max(aa.size(), ab.size()); ++i) {
            collectDifferences(aa.at(i), ab.at(i), path + QLatin1Char('/') + QString::number(i), out);
        }
    } else if (a != b) {
        out << path;
    }
}

// Selects an entry of the fence tab's list, as a click on its row does.
bool selectFence(QObject *fencePage, const QString &kind, int index)
{
    const QVariantMap entry{{QStringLiteral("kind"), kind}, {QStringLiteral("index"), index}};
    return QMetaObject::invokeMethod(fencePage, "select", Q_ARG(QVariant, QVariant(entry)));
}

QGeoCoordinate fenceVertex(const mavlink_mission_item_int_t &item)
{
    return QGeoCoordinate(item.x / 1e7, item.y / 1e7);
}

// The point half way along the great circle from `a` to `b` on the sphere of Qt's mean earth
// radius, from GeographicLib's GeodSolve (inverse for the azimuth and length, then direct).
QGeoCoordinate geodSolveMidpoint(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const auto run = [](const QStringList &arguments, const QString &input) {
        QProcess process;
        process.start(QStringLiteral("GeodSolve"), QStringList{QStringLiteral("-e"), QStringLiteral("6371007.2"), QStringLiteral("0"), QStringLiteral("-p"), QStringLiteral("9")} + arguments);
        if (!process.waitForStarted(5000)) {
            return QStringList();
        }
        process.write(input.toLatin1() + '\n');
        process.closeWriteChannel();
        (void) process.waitForFinished(5000);
        return QString::fromLatin1(process.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    };
    // Inverse: azi1 azi2 s12.
    const QStringList inverse = run({QStringLiteral("-i")}, QStringLiteral("%1 %2 %3 %4").arg(a.latitude(), 0, 'f', 10).arg(a.longitude(), 0, 'f', 10)
                                                                 .arg(b.latitude(), 0, 'f', 10).arg(b.longitude(), 0, 'f', 10));
    if (inverse.size() < 3) {
        return {};
    }
    // Direct: lat2 lon2 azi2.
    const QStringList direct = run({}, QStringLiteral("%1 %2 %3 %4").arg(a.latitude(), 0, 'f', 10).arg(a.longitude(), 0, 'f', 10)
                                           .arg(inverse.at(0)).arg(inverse.at(2).toDouble() / 2, 0, 'f', 6));
    if (direct.size() < 2) {
        return {};
    }
    return QGeoCoordinate(direct.at(0).toDouble(), direct.at(1).toDouble());
}

// Pixels of `box` in which the two pictures differ and `shown` passes `test`.
int differingPixels(const QImage &shown, const QImage &without, const QRect &box, const std::function<bool(const QColor &)> &test)
{
    int count = 0;
    const QRect inside = box.intersected(shown.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = without.pixelColor(x, y);
            const int difference = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            count += (difference > 30 && test(a)) ? 1 : 0;
        }
    }
    return count;
}

bool isRed(const QColor &colour)
{
    return colour.red() > 170 && colour.green() < 90 && colour.blue() < 90;
}

} // namespace

class tst_PlanViewGeoMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void geoMapReplacesTheTileMap();
    void handWrittenPlanShowsEveryItem();
    void clicksAddAChainOfWaypoints();
    void overlappingMarkersListTheirItems();
    void breachReturnPointIsGreenWhileSelected();
    void dragsKeepTheAltitude_data();
    void dragsKeepTheAltitude();
    void rallyPointAltitudeAfterADrag_data();
    void rallyPointAltitudeAfterADrag();
    void fenceVertexDragGoesUpToTheVehicle();
    void planOverTheHillFromViewToVehicle();

private:
    QQuickItem *_named(const QString &name, QQuickItem *below = nullptr) const
    {
        return findItem(below ? below : _window->contentItem(), name);
    }
    QList<QQuickItem *> _allNamed(const QString &name) const;
    QList<QObject *> _waypointMarkers() const;
    QGeoCoordinate _mapCoordinateAt(const QPointF &mapPoint) const;
    void _centreOn(const QGeoCoordinate &coordinate);
    QPointF _anchorInMap(QQuickItem *marker) const;
    QPointF _dragMarker(QQuickItem *marker, const QPointF &delta);
    QObject *_showFenceTab();
    QQuickItem *_waypointMarkerOf(VisualMissionItem *item) const;
    void _setMode3D(bool on);
    int _greenPixelsOf(QQuickItem *marker) const;
    QJsonObject _savedPlan(const QString &name);
    /// Whether the saved plan holds every terrain answer it waits for.
    static bool _terrainAnswersIn(const QJsonObject &plan);
    bool _upload();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QQuickItem *_planView = nullptr;
    QQuickItem *_geoMap = nullptr;
    PlanMasterController *_master = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleMission *_vehicleMission = nullptr;
    QTemporaryDir _saveDir;
    QTemporaryDir _cacheDir;
    GeoMapTileServer _tileServer;
    HttpTestServer _elevationServer;
    std::unique_ptr<TerrainTestSupport::ElevationService> _elevation;
};

void tst_PlanViewGeoMap::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_PlanViewGeoMap");
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    QVERIFY(_saveDir.isValid());
    // Imagery and the map's elevation from the loopback tile server, terrain heights of plan
    // items from the loopback elevation service, through a tile cache of this test's own.
    QVERIFY(_cacheDir.isValid());
    QVERIFY(_tileServer.start());
    MOXMapEngine::instance()->init(_cacheDir.filePath(QStringLiteral("cache.db")));
    QVERIFY(_elevationServer.listen());
    _elevation = std::make_unique<TerrainTestSupport::ElevationService>(_elevationServer);
    SettingsManager::instance()->flightMapSettings()->elevationMapProvider()->setRawValue(QStringLiteral("Copernicus"));
    CopernicusElevationProvider::setServiceBaseUrl(_elevationServer.url(QString()).toString());
    PlanViewSettings *settings = SettingsManager::instance()->planViewSettings();
    settings->useGeoMapEngine()->setRawValue(true);
    settings->useNewPlanPanel()->setRawValue(true);

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    _geoMap = _named(QStringLiteral("planViewGeoMap"));
    QVERIFY(_geoMap);
    _planView = _geoMap->parentItem();
    QVERIFY(_planView);
    _master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(_planView, QStringLiteral("_planMasterController")));
    QVERIFY(_master);

    // The plan follows the vehicle; it goes up to it at the end.
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 200;
    options.mavType = MAV_TYPE_FIXED_WING;
    QVERIFY(_linked.start(options, QStringLiteral("GeoMap plan view vehicle")));
    _vehicleMission = ScriptedVehicleMission::install(*_linked.scripted);
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);
    QTRY_COMPARE_WITH_TIMEOUT(_master->managerVehicle(), _linked.vehicle.data(), 10000);
}

void tst_PlanViewGeoMap::cleanupTestCase()
{
    _linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    _tileServer.stop();
    CopernicusElevationProvider::setServiceBaseUrl(QString());
    SettingsManager::instance()->planViewSettings()->useGeoMapEngine()->setRawValue(false);
}

QList<QQuickItem *> tst_PlanViewGeoMap::_allNamed(const QString &name) const
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending{_geoMap};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name) {
            found << item;
        }
        pending += item->childItems();
    }
    return found;
}

QList<QObject *> tst_PlanViewGeoMap::_waypointMarkers() const
{
    QVariant result;
    QList<QObject *> markers;
    if (QMetaObject::invokeMethod(_named(QStringLiteral("planViewGeoMap_missionItems")), "_waypointMarkers", Q_RETURN_ARG(QVariant, result))) {
        for (const QVariant &marker : plain(result).toList()) {
            markers << marker.value<QObject *>();
        }
    }
    return markers;
}

QGeoCoordinate tst_PlanViewGeoMap::_mapCoordinateAt(const QPointF &mapPoint) const
{
    QVariant result;
    if (!QMetaObject::invokeMethod(_geoMap, "toCoordinate", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, mapPoint), Q_ARG(QVariant, false))) {
        return {};
    }
    return result.value<QGeoCoordinate>();
}

// Close in over a point, top-down, so that a pixel is well under a metre.
void tst_PlanViewGeoMap::_centreOn(const QGeoCoordinate &coordinate)
{
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("zoomLevel"), 18.0));
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("center"), QVariant::fromValue(QGeoCoordinate(coordinate.latitude(), coordinate.longitude()))));
    const QPointF middle(_geoMap->width() / 2, _geoMap->height() / 2);
    QTRY_VERIFY(_mapCoordinateAt(middle).distanceTo(coordinate) < 1.0);
    // Zoom 18 at this latitude: about 0.4 m a pixel.
    const double metresPer100Pixels = _mapCoordinateAt(middle).distanceTo(_mapCoordinateAt(middle + QPointF(100, 0)));
    QVERIFY2(metresPer100Pixels > 30 && metresPer100Pixels < 50, qPrintable(QString::number(metresPer100Pixels)));
}

QPointF tst_PlanViewGeoMap::_anchorInMap(QQuickItem *marker) const
{
    return marker->mapToItem(_geoMap, marker->property("anchorPoint").toPointF());
}

// Presses the marker on its anchor, moves it by `delta` in steps and lets go; returns where in the
// map the anchor was let go.
QPointF tst_PlanViewGeoMap::_dragMarker(QQuickItem *marker, const QPointF &delta)
{
    const QPointF start = _anchorInMap(marker);
    const auto windowPoint = [this](const QPointF &mapPoint) { return _geoMap->mapToScene(mapPoint).toPoint(); };
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, windowPoint(start));
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(_window, windowPoint(start + delta * i / steps));
    }
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, windowPoint(start + delta));
    return QPointF(windowPoint(start + delta)) - _geoMap->mapToScene(QPointF(0, 0));
}

bool tst_PlanViewGeoMap::_terrainAnswersIn(const QJsonObject &plan)
{
    const QJsonObject mission = plan.value(QStringLiteral("mission")).toObject();
    const QJsonArray home = mission.value(QStringLiteral("plannedHomePosition")).toArray();
    if (home.size() < 3 || home.at(2).toDouble() != TerrainTestSupport::expectedHeight(QGeoCoordinate(home.at(0).toDouble(), home.at(1).toDouble()))) {
        return false;
    }
    for (const QJsonValue &item : mission.value(QStringLiteral("items")).toArray()) {
        const QJsonObject params = item.toObject();
        const int mode = params.value(QStringLiteral("AltitudeMode")).toInt();
        if ((mode == AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain || mode == AerivonQmlGlobal::AltitudeFrameTerrain)
            && params.value(QStringLiteral("AMSLAltAboveTerrain")).isNull()) {
            return false;
        }
    }
    return true;
}

QJsonObject tst_PlanViewGeoMap::_savedPlan(const QString &name)
{
    const QString path = _saveDir.filePath(name);
    if (!_master->saveToFile(path)) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The fence layer with the tabbed panel's fence tab open; its page, or null.
QObject *tst_PlanViewGeoMap::_showFenceTab()
{
    if (!QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerFence)) {
        return nullptr;
    }
    QObject *panel = _window->findChild<QObject *>(QStringLiteral("planView_panel"));
    if (!panel || !QQmlProperty::write(panel, QStringLiteral("currentTab"), QStringLiteral("fence"))) {
        return nullptr;
    }
    QObject *fencePage = nullptr;
    (void) QTest::qWaitFor([&]() { return (fencePage = _window->findChild<QObject *>(QStringLiteral("planPanel_fencePage"))) != nullptr; });
    return fencePage;
}

// How many pixels of the marker's square, as drawn in the window, are the current marker's green.
int tst_PlanViewGeoMap::_greenPixelsOf(QQuickItem *marker) const
{
    const QImage image = _window->grabWindow();
    const qreal ratio = image.devicePixelRatio();
    const qreal size = marker->property("size").toReal();
    const QPointF centre = marker->mapToScene(marker->property("anchorPoint").toPointF());
    const QRect box = QRectF(centre - QPointF(size / 2, size / 2), QSizeF(size, size)).toAlignedRect();
    int green = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(QPoint(x, y) * ratio);
            green += (pixel.red() < 30 && std::abs(pixel.green() - 128) < 30 && pixel.blue() < 30) ? 1 : 0;
        }
    }
    return green;
}

QQuickItem *tst_PlanViewGeoMap::_waypointMarkerOf(VisualMissionItem *item) const
{
    for (QObject *candidate : _waypointMarkers()) {
        if (candidate->property("item").value<QObject *>() == item) {
            return qobject_cast<QQuickItem *>(candidate);
        }
    }
    return nullptr;
}

// The 3D button of the map's controls, and the camera and terrain settled in the new mode.
void tst_PlanViewGeoMap::_setMode3D(bool on)
{
    QQuickItem *button = _named(QStringLiteral("geoMapModeButton"), _geoMap);
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), on ? QStringLiteral("3D") : QStringLiteral("2D"));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QObject *camera = _geoMap->property("camera").value<QObject *>();
    QObject *scene = _geoMap->property("scene").value<QObject *>();
    QTRY_COMPARE_WITH_TIMEOUT(camera->property("tilt").toDouble(), on ? camera->property("default3DTilt").toDouble() : 0.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(scene->property("terrainScale").toDouble(), on ? 1.0 : 0.0, 5000);
}

// Mission, fence and rally points go up; true once the vehicle took all three.
bool tst_PlanViewGeoMap::_upload()
{
    const int counts = _vehicleMission->countsReceived;
    _master->sendToVehicle();
    return QTest::qWaitFor([this, counts]() { return _vehicleMission->countsReceived >= counts + 3 && !_master->syncInProgress(); }, 30000);
}

// The GeoMap, chosen from the setting, takes the tile map's place and the plan view steers it.
void tst_PlanViewGeoMap::geoMapReplacesTheTileMap()
{
    QVERIFY(_named(QStringLiteral("planView_map")) == nullptr);
    QCOMPARE(QQmlProperty::read(_planView, QStringLiteral("editorMap")).value<QObject *>(), _geoMap);
    QVERIFY(QQmlProperty::read(_planView, QStringLiteral("useGeoMapEngine")).toBool());
    QCOMPARE(QQmlProperty::read(_geoMap, QStringLiteral("planMasterController")).value<QObject *>(), _master);
    QVERIFY(QQmlProperty::read(_geoMap, QStringLiteral("measurement")).value<QObject *>());
    // The layers follow the plan view's editing layer.
    const struct { int layer; bool mission; bool fence; bool rally; } layers[] = {
        {kLayerFence, false, true, false}, {kLayerRally, false, false, true}, {kLayerMission, true, false, false},
    };
    for (const auto &row : layers) {
        QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), row.layer));
        QCOMPARE(QQmlProperty::read(_geoMap, QStringLiteral("missionInteractive")).toBool(), row.mission);
        QCOMPARE(QQmlProperty::read(_geoMap, QStringLiteral("fenceLayer")).toBool(), row.fence);
        QCOMPARE(QQmlProperty::read(_geoMap, QStringLiteral("rallyLayer")).toBool(), row.rally);
    }
    // The 2D/3D controls and the plan view's own zoom buttons and scale work on it.
    QVERIFY(_named(QStringLiteral("geoMapModeButton")));
    const double zoom = QQmlProperty::read(_geoMap, QStringLiteral("zoomLevel")).toDouble();
    QVERIFY(QMetaObject::invokeMethod(_named(QStringLiteral("planView_zoomIn")), "clicked"));
    QTRY_COMPARE(QQmlProperty::read(_geoMap, QStringLiteral("zoomLevel")).toDouble(), zoom + 0.5);
}

// A plan written by hand, not by the station: it loads without a QML error and every item, fence
// shape and rally point is on the map; the 120 km leg is drawn in three pieces.
void tst_PlanViewGeoMap::handWrittenPlanShowsEveryItem()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc|file):.*\\.qml")));
    const QString fixture = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/PlanView/data/geomap_plan_fixture.plan");
    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, fixture)));

    MissionController *missions = _master->missionController();
    QmlObjectListModel *items = missions->visualItems();
    // The settings item, eight simple items and three landing patterns.
    QCOMPARE(items->count(), 12);
    QCOMPARE(_master->geoFenceController()->polygons()->count(), 2);
    QCOMPARE(_master->geoFenceController()->circles()->count(), 1);
    QCOMPARE(_master->rallyPointController()->points()->count(), 3);

    // Each item that names a GeoMap visual has it loaded.
    QQuickItem *overlay = _named(QStringLiteral("planViewGeoMap_missionItems"));
    QVERIFY(overlay);
    int withVisual = 0;
    for (int i = 0; i < items->count(); ++i) {
        withVisual += items->value<VisualMissionItem *>(i)->geoMapVisualQML().isEmpty() ? 0 : 1;
    }
    QCOMPARE(withVisual, 11);
    // The flat map makes the visuals of the items in view only: not the RTL's nor ArduPilot's
    // takeoff's, which have no place of their own and show no marker.
    int withoutPlace = 0;
    for (int i = 0; i < items->count(); ++i) {
        const auto *item = items->value<VisualMissionItem *>(i);
        withoutPlace += (!item->geoMapVisualQML().isEmpty() && item->isSimpleItem() && !item->specifiesCoordinate()) ? 1 : 0;
    }
    QCOMPARE(withoutPlace, 2);
    const auto loadedVisuals = [overlay]() {
        int loaded = 0;
        for (QQuickItem *child : overlay->childItems()) {
            if (child->property("status").toInt() == 1 && child->property("item").value<QObject *>()) {
                ++loaded;
            }
        }
        return loaded;
    };
    // The opening fits the items into the part of the map the panels leave visible (a turn of the
    // event loop after the load).
    {
        const auto fitShortfall = [&]() -> QString {
            QVariant area;
            QMetaObject::invokeMethod(_planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area));
            QList<QPointF> shown;
            for (int i = 0; i < items->count(); ++i) {
                const auto *item = items->value<VisualMissionItem *>(i);
                if (!item->specifiesCoordinate() || !item->coordinate().isValid()) {
                    continue;
                }
                QVariant point;
                QMetaObject::invokeMethod(_geoMap, "fromCoordinate", Q_RETURN_ARG(QVariant, point),
                                          Q_ARG(QVariant, QVariant::fromValue(item->coordinate())), Q_ARG(QVariant, false));
                shown.append(plain(point).toPointF());
            }
            return MapFitCheck::shortfall(plain(area).toRectF(), shown);
        };
        QString shortfall;
        QTRY_VERIFY2_WITH_TIMEOUT((shortfall = fitShortfall()).isEmpty(), qPrintable(shortfall), 10000);
    }

    // Seen straight down, markers too close to click apart fold into one group, and only the
    // marker that stands for it is made: every other item with a visual is in such a group.
    QObject *flatGroups = overlay->findChild<QObject *>(QStringLiteral("geoMapMissionFlatGroups"));
    QVERIFY(flatGroups);
    const auto foldedAway = [&]() {
        int folded = 0;
        for (int i = 0; i < items->count(); ++i) {
            QObject *item = items->value<VisualMissionItem *>(i);
            QVariant group;
            QMetaObject::invokeMethod(flatGroups, "groupForItem", Q_RETURN_ARG(QVariant, group), Q_ARG(QObject *, item));
            const QVariantMap members = plain(group).toMap();
            folded += (!members.isEmpty() && members.value(QStringLiteral("representative")).value<QObject *>() != item) ? 1 : 0;
        }
        return folded;
    };
    QTRY_COMPARE_WITH_TIMEOUT(loadedVisuals() + foldedAway(), withVisual - withoutPlace, 10000);
    QVERIFY(foldedAway() > 0);
    // A marker for each simple item with a coordinate: not for ArduPilot's takeoff (which takes
    // no position) nor for the RTL.
    int withCoordinate = 0;
    for (int i = 0; i < items->count(); ++i) {
        const auto *item = items->value<VisualMissionItem *>(i);
        withCoordinate += item->isSimpleItem() && item->specifiesCoordinate() ? 1 : 0;
    }
    QCOMPARE(withCoordinate, 6);
    const auto shownMarkers = [this]() {
        int shown = 0;
        for (QObject *marker : _waypointMarkers()) {
            shown += marker->property("hasMarker").toBool() ? 1 : 0;
        }
        return shown;
    };
    QTRY_COMPARE(_waypointMarkers().size(), 8 - withoutPlace - foldedAway());
    QCOMPARE(shownMarkers(), withCoordinate - foldedAway());
    QCOMPARE(_allNamed(QStringLiteral("geoMapFencePolygon")).size(), 2);
    QCOMPARE(_allNamed(QStringLiteral("geoMapFenceCircle")).size(), 1);
    QVERIFY(_named(QStringLiteral("geoMapBreachReturnPoint"), _geoMap)->isVisible());
    const QList<QQuickItem *> rally = _allNamed(QStringLiteral("planViewGeoMap_rallyPoint"));
    QCOMPARE(rally.size(), 3);
    for (QQuickItem *point : rally) {
        QVERIFY(point->property("coordinate").value<QGeoCoordinate>().isValid());
    }
    QVERIFY(_named(QStringLiteral("planViewGeoMap_homePin"), _geoMap)->isVisible());
    // The loiter item's circle, on the mission layer only.
    const auto loiterCircles = [this]() {
        QList<QQuickItem *> shown;
        for (QQuickItem *circle : _allNamed(QStringLiteral("planViewGeoMap_loiterCircle"))) {
            if (circle->isVisible()) {
                shown << circle;
            }
        }
        return shown;
    };
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));
    QTRY_COMPARE(loiterCircles().size(), 1);
    QCOMPARE(loiterCircles().constFirst()->property("radiusMeters").toDouble(), 80.0);
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerRally));
    QTRY_VERIFY(loiterCircles().isEmpty());
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));

    // Between the terrain-frame waypoint (4) and the one 120 km east of it (5) the route has two
    // interior points.
    QQuickItem *path = _named(QStringLiteral("planViewGeoMap_missionPath"));
    QVERIFY(path);
    const QGeoCoordinate from = items->value<VisualMissionItem *>(4)->coordinate();
    const QGeoCoordinate to = items->value<VisualMissionItem *>(5)->coordinate();
    QVERIFY(from.distanceTo(to) > 100000 && from.distanceTo(to) < 150000);
    QVariantList expanded;
    QTRY_VERIFY([&]() {
        QVariant result;
        QMetaObject::invokeMethod(path, "_expandedPath", Q_RETURN_ARG(QVariant, result));
        expanded = plain(result).toMap().value(QStringLiteral("coordinates")).toList();
        return !expanded.isEmpty();
    }());
    // A waypoint where the leg style changes is in the path twice, once per leg.
    const auto indices = [&expanded](const QGeoCoordinate &c) {
        QList<int> found;
        for (int i = 0; i < expanded.size(); ++i) {
            if (expanded.at(i).value<QGeoCoordinate>().distanceTo(c) < 0.01) {
                found << i;
            }
        }
        return found;
    };
    const QList<int> fromIndices = indices(from);
    const QList<int> toIndices = indices(to);
    QVERIFY(!fromIndices.isEmpty() && !toIndices.isEmpty());
    QCOMPARE(toIndices.first() - fromIndices.last() - 1, 2);

    // A picture of the plan around home, kept in <build>/screenshots.
    _centreOn(items->value<VisualMissionItem *>(2)->coordinate());
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("zoomLevel"), 14.5));
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    // Once the scale shows the new zoom.
    QQuickItem *scale = _named(QStringLiteral("geoMapScale"), _geoMap);
    QVERIFY(scale);
    const auto scaleShown = [&]() {
        return QStringLiteral("visible %1 label \"%2\" zoom %3 opacity %4")
            .arg(scale->isVisible())
            .arg(scale->property("scaleLabel").toString())
            .arg(_geoMap->property("zoomLevel").toDouble())
            .arg(scale->opacity());
    };
    QTRY_VERIFY2(scale->isVisible() && scale->property("scaleLabel").toString().endsWith(QLatin1String(" m")), qPrintable(scaleShown()));
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/planview_geomap.png")));
}

// With "Waypoint" armed each click adds one waypoint after the current one, where it was clicked;
// while measuring, clicks place the measuring line.
void tst_PlanViewGeoMap::clicksAddAChainOfWaypoints()
{
    QmlObjectListModel *items = _master->missionController()->visualItems();
    const int before = items->count();
    _master->missionController()->setCurrentPlanViewSeqNum(2, true);
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));
    _centreOn(items->value<VisualMissionItem *>(2)->coordinate());
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("addWaypointOnClick"), true));
    for (const QPointF offset : {QPointF(-200, 120), QPointF(-120, 200)}) {
        const QPointF mapPoint = QPointF(_geoMap->width() / 2, _geoMap->height() / 2) + offset;
        const QGeoCoordinate expected = _mapCoordinateAt(mapPoint);
        const int count = items->count();
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(mapPoint).toPoint());
        QTRY_COMPARE(items->count(), count + 1);
        const int added = _master->missionController()->currentPlanViewVIIndex();
        QCOMPARE(added, count - before + 3);  // right after the previously current one
        QVERIFY(items->value<VisualMissionItem *>(added)->coordinate().distanceTo(expected) < 1.0);
    }
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("addWaypointOnClick"), false));

    // While measuring, clicks place the measuring line's ends instead, and add nothing.
    auto *measurement = QQmlProperty::read(_planView, QStringLiteral("measurement")).value<QObject *>();
    QVERIFY(measurement);
    QVERIFY(QMetaObject::invokeMethod(measurement, "start"));
    const int count = items->count();
    for (const QPointF offset : {QPointF(-150, 0), QPointF(150, 50)}) {
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(QPointF(_geoMap->width() / 2, _geoMap->height() / 2) + offset).toPoint());
    }
    QTRY_VERIFY(measurement->property("complete").toBool());
    QCOMPARE(items->count(), count);
    QQuickItem *line = _named(QStringLiteral("planViewGeoMap_measurementPath"), _geoMap);
    QVERIFY(line);
    QTRY_VERIFY(line->isVisible());
    QVERIFY(QMetaObject::invokeMethod(measurement, "stop"));
    QTRY_VERIFY(!line->isVisible());
    // Back to the hand-written plan for the drags.
    const QString fixture = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/PlanView/data/geomap_plan_fixture.plan");
    QVERIFY(_master->loadFromFile(fixture));
    QCOMPARE(items->count(), before);
}

// Further out the waypoints near home overlap (the landing patterns still stand apart): a click
// on their marker lists the group's items, picking one makes it current, and a zoom closes an
// open list.
void tst_PlanViewGeoMap::overlappingMarkersListTheirItems()
{
    MissionController *missions = _master->missionController();
    missions->setCurrentPlanViewSeqNum(0, true);
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));
    _centreOn(missions->visualItems()->value<VisualMissionItem *>(2)->coordinate());
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("zoomLevel"), 12.0));
    QQuickItem *grouped = nullptr;
    // The new zoom's tiles and the regrouping after them can take a while on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        for (QObject *marker : _waypointMarkers()) {
            if (marker->property("grouped").toBool()) {
                grouped = qobject_cast<QQuickItem *>(marker);
            }
        }
        return grouped != nullptr;
    }(), 15000);
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(_anchorInMap(grouped)).toPoint());

    QObject *panel = _window->findChild<QObject *>(QStringLiteral("planViewGeoMap_groupPanel"));
    QVERIFY(panel);
    QTRY_VERIFY(panel->property("opened").toBool());
    const QVariantList listed = plain(panel->property("items")).toList();
    QVERIFY(listed.size() >= 2);
    QObject *last = listed.constLast().value<QObject *>();
    const int sequenceNumber = last->property("sequenceNumber").toInt();
    auto *content = panel->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    QQuickItem *button = findItem(content, QStringLiteral("planViewGeoMap_groupItem_%1").arg(sequenceNumber));
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QTRY_VERIFY(!panel->property("opened").toBool());
    QCOMPARE(missions->currentPlanViewSeqNum(), sequenceNumber);

    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(_anchorInMap(grouped)).toPoint());
    QTRY_VERIFY(panel->property("opened").toBool());
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("zoomLevel"), 12.5));
    QTRY_VERIFY(!panel->property("opened").toBool());

    // A long mission's group of a hundred items: the list stays inside the window and scrolls.
    QVariantList many;
    while (many.size() < 100) {
        many << listed;
    }
    QVERIFY(QMetaObject::invokeMethod(panel, "openFor", Q_ARG(QVariant, QVariant(many)), Q_ARG(QVariant, QVariant::fromValue<QObject *>(grouped))));
    QTRY_VERIFY(panel->property("opened").toBool());
    // Where the panel stands inside the window, and no higher than it as its content lays itself out.
    const auto fitsTheWindow = [&]() {
        auto *background = panel->property("background").value<QQuickItem *>();
        auto *content = panel->property("contentItem").value<QQuickItem *>();
        int buttons = 0;
        double lowest = 0.0;
        std::function<void(QQuickItem *)> countButtons = [&](QQuickItem *below) {
            for (QQuickItem *child : below->childItems()) {
                if (child->objectName().startsWith(QLatin1String("planViewGeoMap_groupItem_"))) {
                    ++buttons;
                    lowest = std::max(lowest, child->y());
                }
                countButtons(child);
            }
        };
        if (content) {
            countButtons(content);
        }
        // Laid out once the buttons stand one below the other.
        if (!background || (background->height() <= 0) || (buttons != int(many.size())) || (lowest <= 0.0)) {
            return QStringLiteral("not laid out: %1 of %2 items").arg(buttons).arg(many.size());
        }
        const QRectF shown = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
        const double laidOut = panel->property("implicitHeight").toDouble();
        return (QRectF(0, 0, _window->width(), _window->height()).contains(shown) && (laidOut <= _window->height()))
                   ? QString()
                   : QStringLiteral("panel %1,%2 %3x%4, %5 high as laid out").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height()).arg(laidOut);
    };
    QString outside;
    QTRY_VERIFY2((outside = fitsTheWindow()).isEmpty(), qPrintable(outside));
    QVERIFY(QMetaObject::invokeMethod(panel, "close"));
    QTRY_VERIFY(!panel->property("opened").toBool());
}

// On the fence layer the breach return point is drawn like the polygon's vertex handles: green
// and full size while it is the fence tab's selection (the one a drag moves), plain otherwise.
void tst_PlanViewGeoMap::breachReturnPointIsGreenWhileSelected()
{
    QObject *fencePage = _showFenceTab();
    QVERIFY(fencePage);
    QQuickItem *marker = _named(QStringLiteral("geoMapBreachReturnPoint"), _geoMap);
    QVERIFY(marker);
    _centreOn(_master->geoFenceController()->breachReturnPoint());
    QTRY_VERIFY(marker->isVisible() && marker->property("projected").toBool());
    const qreal size = marker->property("size").toReal();
    for (const bool selected : {false, true, false}) {
        if (selected) {
            QVERIFY(selectFence(fencePage, QStringLiteral("breach"), 0));
        } else {
            QVERIFY(QQmlProperty::write(fencePage, QStringLiteral("selection"), QVariant::fromValue<QObject *>(nullptr)));
        }
        QTRY_COMPARE(QQmlProperty::read(_geoMap, QStringLiteral("breachReturnSelected")).toBool(), selected);
        QCOMPARE(marker->property("draggable").toBool(), selected);
        if (selected) {
            // Most of the dot (a circle 0.785 of the square, less the white letter) is green.
            QTRY_VERIFY2(_greenPixelsOf(marker) > size * size / 3, qPrintable(QString::number(_greenPixelsOf(marker))));
        } else {
            QTRY_COMPARE(_greenPixelsOf(marker), 0);
        }
    }
}

void tst_PlanViewGeoMap::dragsKeepTheAltitude_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("current waypoint") << QStringLiteral("waypoint") << QStringList{QStringLiteral("mission/items/1/params/4"), QStringLiteral("mission/items/1/params/5")};
    QTest::newRow("current rally point") << QStringLiteral("rally") << QStringList{QStringLiteral("rallyPoints/points/0/coordinate/0"), QStringLiteral("rallyPoints/points/0/coordinate/1")};
    QTest::newRow("selected breach return point") << QStringLiteral("breach") << QStringList{QStringLiteral("geoFence/breachReturn/0"), QStringLiteral("geoFence/breachReturn/1")};
}

// A drag moves the object to where it was let go and leaves everything else of the plan, its
// altitude included, as it was.
void tst_PlanViewGeoMap::dragsKeepTheAltitude()
{
    QFETCH(QString, object);
    QFETCH(QStringList, changed);
    MissionController *missions = _master->missionController();
    QQuickItem *marker = nullptr;
    std::function<QGeoCoordinate()> position;
    std::unique_ptr<QSignalSpy> itemDragged;

    if (object == QLatin1String("waypoint")) {
        VisualMissionItem *item = missions->visualItems()->value<VisualMissionItem *>(2);
        missions->setCurrentPlanViewSeqNum(item->sequenceNumber(), true);
        QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));
        position = [item]() { return item->coordinate(); };
        QTRY_VERIFY([&]() {
            for (QObject *candidate : _waypointMarkers()) {
                if (candidate->property("item").value<QObject *>() == item) {
                    marker = qobject_cast<QQuickItem *>(candidate);
                }
            }
            return marker && marker->property("draggable").toBool();
        }());
        itemDragged = std::make_unique<QSignalSpy>(_named(QStringLiteral("planViewGeoMap_missionItems")), SIGNAL(itemDragged(QVariant, QVariant)));
    } else if (object == QLatin1String("rally")) {
        auto *point = _master->rallyPointController()->points()->value<RallyPoint *>(0);
        QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerRally));
        _master->rallyPointController()->setCurrentRallyPoint(point);
        position = [point]() { return point->coordinate(); };
        for (QQuickItem *candidate : _allNamed(QStringLiteral("planViewGeoMap_rallyPoint"))) {
            if (candidate->property("rallyPoint").value<QObject *>() == point) {
                marker = candidate;
            }
        }
    } else {
        QObject *fencePage = _showFenceTab();
        QVERIFY(fencePage);
        QVERIFY(selectFence(fencePage, QStringLiteral("breach"), 0));
        QTRY_VERIFY(QQmlProperty::read(_geoMap, QStringLiteral("breachReturnSelected")).toBool());
        GeoFenceController *fence = _master->geoFenceController();
        position = [fence]() { return fence->breachReturnPoint(); };
        marker = _named(QStringLiteral("geoMapBreachReturnPoint"), _geoMap);
    }
    QVERIFY(marker);
    const QGeoCoordinate before = position();
    _centreOn(before);
    // Shown (not folded into a group of an earlier zoom), on screen and draggable.
    QTRY_VERIFY(marker->isVisible() && marker->property("projected").toBool() && marker->property("draggable").toBool());
    // The terrain answers the plan waits for (the planned home's ground height, the terrain-frame
    // items' heights) have landed: one arriving later would show as a change the drag did not make.
    QJsonObject savedBefore;
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        savedBefore = _savedPlan(QStringLiteral("before_%1.plan").arg(object));
        return !savedBefore.isEmpty() && _terrainAnswersIn(savedBefore);
    }(), 10000);

    const QPointF dropped = _dragMarker(marker, QPointF(90, -60));
    const QGeoCoordinate expected = _mapCoordinateAt(dropped);
    QTRY_VERIFY2(position().distanceTo(expected) < 1.0, qPrintable(QStringLiteral("%1 m from the drop point").arg(position().distanceTo(expected))));
    QVERIFY(position().distanceTo(before) > 20);
    QCOMPARE(position().altitude(), before.altitude());
    if (itemDragged) {
        QVERIFY(!itemDragged->isEmpty());
        QCOMPARE(itemDragged->constLast().at(0).value<QObject *>(), missions->visualItems()->value<QObject *>(2));
    }

    QStringList differences;
    collectDifferences(savedBefore, _savedPlan(QStringLiteral("after_%1.plan").arg(object)), QString(), differences);
    QVERIFY2(differences == changed, qPrintable(differences.join(QLatin1String(", "))));
}

void tst_PlanViewGeoMap::rallyPointAltitudeAfterADrag_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("point");
    QTest::addColumn<bool>("takesGroundHeight");
    // The fixture's rally points: 0 relative (45 m), 1 absolute (560 m).
    QTest::newRow("PX4, absolute: the ground height of the new place") << int(MAV_AUTOPILOT_PX4) << 1 << true;
    QTest::newRow("PX4, relative: kept") << int(MAV_AUTOPILOT_PX4) << 0 << false;
    QTest::newRow("ArduPilot, absolute: kept") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 1 << false;
}

// PX4 keeps an absolute rally point on the ground: dragged there, it asks the elevation service
// for the height of the place it was let go and takes it. Every other point keeps its altitude
// and asks for nothing.
void tst_PlanViewGeoMap::rallyPointAltitudeAfterADrag()
{
    QFETCH(int, firmware);
    QFETCH(int, point);
    QFETCH(bool, takesGroundHeight);
    // The hand-written plan, written for the row's firmware: the plan's vehicle takes it from the file.
    QFile fixture(qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/PlanView/data/geomap_plan_fixture.plan"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QJsonObject plan = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonObject mission = plan.value(QStringLiteral("mission")).toObject();
    mission.insert(QStringLiteral("firmwareType"), firmware);
    plan.insert(QStringLiteral("mission"), mission);
    const QString planPath = _saveDir.filePath(QStringLiteral("rally_firmware_%1.plan").arg(firmware));
    QFile planFile(planPath);
    QVERIFY(planFile.open(QIODevice::WriteOnly));
    QVERIFY(planFile.write(QJsonDocument(plan).toJson()) > 0);
    planFile.close();
    // A loaded plan opens the panel's Mission tab; the operator then picks the Rally tab.
    QObject *panel = _window->findChild<QObject *>(QStringLiteral("planView_panel"));
    QVERIFY(panel);
    QVERIFY(QQmlProperty::write(panel, QStringLiteral("currentTab"), QStringLiteral("rally")));
    QVERIFY(_master->loadFromFile(planPath));
    QCOMPARE(_master->controllerVehicle()->px4Firmware(), firmware == MAV_AUTOPILOT_PX4);
    QTRY_COMPARE(QQmlProperty::read(panel, QStringLiteral("currentTab")).toString(), QStringLiteral("mission"));
    QVERIFY(QMetaObject::invokeMethod(panel, "selectTab", Q_ARG(QVariant, QStringLiteral("rally"))));
    QTRY_VERIFY(QQmlProperty::read(_geoMap, QStringLiteral("rallyLayer")).toBool());

    RallyPointController *rally = _master->rallyPointController();
    auto *rallyPoint = rally->points()->value<RallyPoint *>(point);
    QVERIFY(rallyPoint);
    const QGeoCoordinate before = rallyPoint->coordinate();
    const int frame = rallyPoint->altitudeFrame();
    rally->setCurrentRallyPoint(rallyPoint);
    QQuickItem *marker = nullptr;
    for (QQuickItem *candidate : _allNamed(QStringLiteral("planViewGeoMap_rallyPoint"))) {
        if (candidate->property("rallyPoint").value<QObject *>() == rallyPoint) {
            marker = candidate;
        }
    }
    QVERIFY(marker);
    _centreOn(before);
    QTRY_VERIFY(marker->isVisible() && marker->property("projected").toBool() && marker->property("draggable").toBool());

    const QPointF dropPoint = _dragMarker(marker, QPointF(-80, 70));
    const QGeoCoordinate expected = _mapCoordinateAt(dropPoint);
    QTRY_VERIFY2(rallyPoint->coordinate().distanceTo(expected) < 1.0,
                 qPrintable(QStringLiteral("%1 m from the drop point").arg(rallyPoint->coordinate().distanceTo(expected))));
    QVERIFY2(rallyPoint->coordinate().distanceTo(before) > 20, qPrintable(QString::number(rallyPoint->coordinate().distanceTo(before))));
    if (takesGroundHeight) {
        QTRY_VERIFY2_WITH_TIMEOUT(rallyPoint->terrainAltitudeInUse() && !rallyPoint->terrainQueryPending(),
                                  qPrintable(QStringLiteral("failed %1, %2 elevation requests").arg(rallyPoint->terrainQueryFailed()).arg(_elevation->requestCount())), 10000);
        QCOMPARE(rallyPoint->coordinate().altitude(), TerrainTestSupport::expectedHeight(rallyPoint->coordinate()));
        QVERIFY(std::abs(rallyPoint->coordinate().altitude() - before.altitude()) > 1);
    } else {
        // Nothing asked, at the release or after it.
        QVERIFY(!rallyPoint->terrainQueryPending());
        QVERIFY(!rallyPoint->terrainAltitudeInUse());
        QCOMPARE(rallyPoint->coordinate().altitude(), before.altitude());
    }
    QCOMPARE(int(rallyPoint->altitudeFrame()), frame);
}

// A fence vertex dragged on the map goes up with the next upload: the vehicle gets the new
// position (within a metre of where it was let go) and every other item as before.
void tst_PlanViewGeoMap::fenceVertexDragGoesUpToTheVehicle()
{
    // The planned home stands on the ground the elevation service reports there.
    MissionController *missions = _master->missionController();
    QTRY_COMPARE_WITH_TIMEOUT(missions->plannedHomePosition().altitude(), TerrainTestSupport::expectedHeight(missions->plannedHomePosition()), 10000);
    QVERIFY(_upload());
    const QList<mavlink_mission_item_int_t> missionBefore = _vehicleMission->items(MAV_MISSION_TYPE_MISSION);
    const QList<mavlink_mission_item_int_t> fenceBefore = _vehicleMission->items(MAV_MISSION_TYPE_FENCE);
    QVERIFY(!missionBefore.isEmpty());
    // The second vertex of the first inclusion polygon (four vertices).
    int vertexIndex = -1;
    for (int i = 0, seen = 0; i < fenceBefore.size() && vertexIndex < 0; ++i) {
        if (fenceBefore.at(i).command == MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION && ++seen == 2) {
            vertexIndex = i;
        }
    }
    QVERIFY(vertexIndex >= 0);
    QCOMPARE(fenceBefore.at(vertexIndex).param1, 4.0f);

    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerFence));
    QObject *fencePage = _window->findChild<QObject *>(QStringLiteral("planPanel_fencePage"));
    QVERIFY(fencePage);
    QVERIFY(selectFence(fencePage, QStringLiteral("polygon"), 0));
    _centreOn(fenceVertex(fenceBefore.at(vertexIndex)));
    QQuickItem *handle = nullptr;
    QTRY_VERIFY((handle = _named(QStringLiteral("geoMapFencePolygonVertexHandle1"), _geoMap))
                && handle->property("projected").toBool());
    const QPointF dropped = _dragMarker(handle, QPointF(-70, 80));
    const QGeoCoordinate expected = _mapCoordinateAt(dropped);

    QVERIFY(_upload());
    const QList<mavlink_mission_item_int_t> fenceAfter = _vehicleMission->items(MAV_MISSION_TYPE_FENCE);
    QCOMPARE(fenceAfter.size(), fenceBefore.size());
    for (int i = 0; i < fenceAfter.size(); ++i) {
        const mavlink_mission_item_int_t &a = fenceBefore.at(i);
        const mavlink_mission_item_int_t &b = fenceAfter.at(i);
        QCOMPARE(b.command, a.command);
        QCOMPARE(b.param1, a.param1);
        QCOMPARE(b.z, a.z);
        if (i == vertexIndex) {
            QVERIFY2(fenceVertex(b).distanceTo(expected) < 1.0, qPrintable(QStringLiteral("%1 m off").arg(fenceVertex(b).distanceTo(expected))));
            QVERIFY(fenceVertex(b).distanceTo(fenceVertex(a)) > 20);
        } else {
            QCOMPARE(b.x, a.x);
            QCOMPARE(b.y, a.y);
        }
    }
    const QList<mavlink_mission_item_int_t> missionAfter = _vehicleMission->items(MAV_MISSION_TYPE_MISSION);
    QCOMPARE(missionAfter.size(), missionBefore.size());
    for (int i = 0; i < missionAfter.size(); ++i) {
        QCOMPARE(missionAfter.at(i).x, missionBefore.at(i).x);
        QCOMPARE(missionAfter.at(i).y, missionBefore.at(i).y);
        QCOMPARE(missionAfter.at(i).z, missionBefore.at(i).z);
    }
}

// The whole road over the hill of the tile server's terrain, with a hand-written copter plan: the
// leg from waypoint 1 to 2 runs into the hill and is flagged, the next one is not; in 3D (the map's 3D button)
// that leg is drawn red, the vehicle as the dart and the fence as a translucent orange wall; back
// in 2D a waypoint and a fence vertex are dragged, an edge split and a vertex removed; the upload
// carries the dragged positions (the new vertex where GeodSolve puts the edge's middle), the
// altitudes as they were, and the same positions as the saved plan.
void tst_PlanViewGeoMap::planOverTheHillFromViewToVehicle()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc|file):.*\\.qml")));
    // The hill is the tile server's; the elevation service's ground lies hundreds of metres away
    // from it. With the service unavailable the plan keeps its home's altitude from the file, so
    // the legs stand where the file puts them against the hill for the whole test, however late
    // an answer of the service would have come.
    _elevation->fault = [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(503); };
    const auto serviceBack = qScopeGuard([this]() { _elevation->fault = nullptr; });
    const QString fixture = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/PlanView/data/geomap_hill_plan.plan");
    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, fixture)));
    MissionController *missions = _master->missionController();
    QmlObjectListModel *items = missions->visualItems();
    QCOMPARE(items->count(), 5);
    const double homeAltitude = items->value<VisualMissionItem *>(0)->coordinate().altitude();
    auto *waypoint2 = items->value<VisualMissionItem *>(2);
    QVERIFY(QQmlProperty::write(_planView, QStringLiteral("editLayer"), kLayerMission));
    // The vehicle reports where it flies: over the hill's northern slope (so that the map, which
    // brings an off-screen vehicle back into view, stays there).
    ScriptedVehicle::FlightState &flight = _linked.scripted->flightState();
    flight.latitude = 47.3745;
    flight.longitude = 8.5435;
    flight.altitudeAmsl = 760.0;
    flight.relativeAltitude = flight.altitudeAmsl - flight.homeAltitudeAmsl;
    _linked.scripted->sendTelemetry();
    QQuickItem *vehicle = _named(QStringLiteral("planViewGeoMap_vehicle_1"), _geoMap);
    QVERIFY(vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->property("coordinate").value<QGeoCoordinate>().distanceTo(QGeoCoordinate(47.3745, 8.5435)) < 5, 10000);
    // Over the hill, close enough for the rendered terrain to carry it.
    QObject *surface = _geoMap->property("surfaceModel").value<QObject *>();
    _centreOn(QGeoCoordinate(47.37, 8.54));
    QVERIFY(QQmlProperty::write(_geoMap, QStringLiteral("zoomLevel"), 14.5));

    // The leg into waypoint 2 runs below the terrain, once the hill's elevation tiles are in.
    QQuickItem *path = _named(QStringLiteral("planViewGeoMap_missionPath"));
    QVERIFY(path);
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    QTRY_VERIFY_WITH_TIMEOUT([&]() {
        const QVariantList unchecked = plain(path->property("_legUnchecked")).toList();
        const QVariantList below = plain(path->property("_legCollisions")).toList();
        return below.size() >= 3 && below.at(1).toBool()
               && std::none_of(unchecked.cbegin(), unchecked.cend(), [](const QVariant &flag) { return flag.toBool(); });
    }(), 20000);
    // The route starts at waypoint 1 (no takeoff links it to home): the leg into route point 1 is
    // the one into waypoint 2; the one after it is clear.
    const QVariantList route = plain(path->property("_routePoints")).toList();
    QVERIFY(route.value(1).toMap().value(QStringLiteral("coordinate")).value<QGeoCoordinate>().distanceTo(waypoint2->coordinate()) < 1);
    QCOMPARE(plain(path->property("_legCollisions")).toList().at(2).toBool(), false);

    // ---- 3D ----
    _setMode3D(true);
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(plain(path->property("_legCollisions")).toList().value(1).toBool(), 10000);
    QCOMPARE(items->value<VisualMissionItem *>(0)->coordinate().altitude(), homeAltitude);
    QTRY_VERIFY(vehicle->property("projected").toBool());
    QTRY_COMPARE(vehicle->property("contentOpacity2D").toDouble(), 0.0);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    // The ribbon, the dart and the wall, seen against a picture without them. Both pictures are
    // taken again until they show all three: a change of the scene the window has not drawn yet
    // (the dart's last move, a patch's new mesh) would show as one of them missing.
    QQuickItem *fence = _named(QStringLiteral("planViewGeoMap_geoFence"), _geoMap);
    QVERIFY(fence);
    QImage shown;
    QString missing;
    const auto allDrawn = [&]() {
        shown = _window->grabWindow();
        const qreal ratio = shown.devicePixelRatio();
        const qreal dartSize = vehicle->property("size").toReal() * ratio;
        const QPointF dartAt = vehicle->mapToScene(vehicle->property("anchorPoint").toPointF()) * ratio;
        for (QQuickItem *item : {vehicle, fence, path}) {
            item->setVisible(false);
        }
        const QImage bare = _window->grabWindow();
        for (QQuickItem *item : {vehicle, fence, path}) {
            item->setVisible(true);
        }
        const QRect mapArea = QRectF(_geoMap->mapToScene(QPointF(0, 0)) * ratio, _geoMap->size() * ratio).toRect();
        const int red = differingPixels(shown, bare, mapArea, isRed);
        const QRect dartBox = QRectF(dartAt - QPointF(dartSize, dartSize), QSizeF(2 * dartSize, 2 * dartSize)).toAlignedRect();
        const int dart = differingPixels(shown, bare, dartBox, [](const QColor &) { return true; });
        // Translucent orange over the ground: redder than it was, and never the opaque orange.
        int wall = 0;
        const QRect inside = mapArea.intersected(shown.rect());
        for (int y = inside.top(); y <= inside.bottom(); y += 2) {
            for (int x = inside.left(); x <= inside.right(); x += 2) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = bare.pixelColor(x, y);
                const bool tinted = (a.red() - b.red() > 15) && (a.blue() < b.blue() || b.blue() < 20) && !(a.red() > 240 && a.green() > 150 && a.blue() < 20);
                wall += tinted && !isRed(a) ? 1 : 0;
            }
        }
        missing.clear();
        if (red <= 150) {
            missing += QStringLiteral("%1 red pixels of the ribbon; ").arg(red);
        }
        if (dart <= dartSize * dartSize / 8) {
            missing += QStringLiteral("%1 pixels of the dart; ").arg(dart);
        }
        if (wall <= 500) {
            missing += QStringLiteral("%1 pixels of the fence wall").arg(wall);
        }
        return missing.isEmpty();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(allDrawn(), qPrintable(missing), 10000);
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(shown.save(outputDir + QStringLiteral("/planview_geomap_hill_3d.png")));
    _setMode3D(false);

    // ---- edits in 2D ----
    missions->setCurrentPlanViewSeqNum(waypoint2->sequenceNumber(), true);
    const double waypointAltitude = 100.0;  // relative, as the plan file has it
    _centreOn(waypoint2->coordinate());
    QQuickItem *marker2 = nullptr;
    QTRY_VERIFY((marker2 = _waypointMarkerOf(waypoint2)) && marker2->property("projected").toBool() && marker2->property("draggable").toBool());
    const QGeoCoordinate waypointDropped = _mapCoordinateAt(_dragMarker(marker2, QPointF(80, 0)));
    QTRY_VERIFY(waypoint2->coordinate().distanceTo(waypointDropped) < 1.0);

    QObject *fencePage = _showFenceTab();
    QVERIFY(fencePage);
    QVERIFY(selectFence(fencePage, QStringLiteral("polygon"), 0));
    auto *polygon = _master->geoFenceController()->polygons()->value<QObject *>(0);
    const auto vertices = [polygon]() {
        QList<QGeoCoordinate> list;
        for (const QVariant &v : polygon->property("path").toList()) {
            list << v.value<QGeoCoordinate>();
        }
        return list;
    };
    QCOMPARE(vertices().size(), 4);
    // Vertex 1 dragged.
    _centreOn(vertices().at(1));
    QQuickItem *handle = nullptr;
    QTRY_VERIFY((handle = _named(QStringLiteral("geoMapFencePolygonVertexHandle1"), _geoMap)) && handle->property("projected").toBool());
    const QGeoCoordinate vertexDropped = _mapCoordinateAt(_dragMarker(handle, QPointF(-70, 80)));
    QTRY_VERIFY(vertices().at(1).distanceTo(vertexDropped) < 1.0);
    // Edge 0 split: the new vertex 1 lies half way from vertex 0 to the dragged one.
    const QGeoCoordinate middle = geodSolveMidpoint(vertices().at(0), vertices().at(1));
    QVERIFY2(middle.isValid(), "GeodSolve (geographiclib-tools) gave no answer");
    _centreOn(middle);
    QTRY_VERIFY((handle = _named(QStringLiteral("geoMapFencePolygonInsertHandle0"), _geoMap)) && handle->property("projected").toBool()
                && handle->isVisible());
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(_anchorInMap(handle)).toPoint());
    QTRY_COMPARE(vertices().size(), 5);
    QVERIFY2(vertices().at(1).distanceTo(middle) < 1.0, qPrintable(QStringLiteral("%1 m from GeodSolve's middle").arg(vertices().at(1).distanceTo(middle))));
    // The last vertex removed: selected, then the button under it.
    const QList<QGeoCoordinate> kept = vertices().mid(0, 4);
    _centreOn(vertices().at(4));
    QTRY_VERIFY((handle = _named(QStringLiteral("geoMapFencePolygonVertexHandle4"), _geoMap)) && handle->property("projected").toBool());
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _geoMap->mapToScene(_anchorInMap(handle)).toPoint());
    QTRY_COMPARE(polygon->property("selectedVertex").toInt(), 4);
    QQuickItem *remove = nullptr;
    for (QQuickItem *button : _allNamed(QStringLiteral("geoMapFenceRemoveVertex"))) {
        remove = button->isVisible() ? button : remove;
    }
    QVERIFY(remove && remove->isEnabled());
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
    QTRY_COMPARE(vertices().size(), 4);
    QCOMPARE(vertices(), kept);

    // ---- up to the vehicle, and the saved plan ----
    QVERIFY(_upload());
    const QList<mavlink_mission_item_int_t> mission = _vehicleMission->items(MAV_MISSION_TYPE_MISSION);
    const QList<mavlink_mission_item_int_t> fenceItems = _vehicleMission->items(MAV_MISSION_TYPE_FENCE);
    const int seq = waypoint2->sequenceNumber();
    QVERIFY(seq < mission.size());
    QVERIFY(fenceVertex(mission.at(seq)).distanceTo(waypointDropped) < 1.0);
    QCOMPARE(double(mission.at(seq).z), waypointAltitude);
    QCOMPARE(fenceItems.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(fenceItems.at(i).param1, 4.0f);
        QVERIFY2(fenceVertex(fenceItems.at(i)).distanceTo(kept.at(i)) < 0.05, qPrintable(QString::number(i)));
    }
    QVERIFY(fenceVertex(fenceItems.at(1)).distanceTo(middle) < 1.0);
    QVERIFY(fenceVertex(fenceItems.at(2)).distanceTo(vertexDropped) < 1.0);

    const QJsonObject saved = _savedPlan(QStringLiteral("hill_after.plan"));
    const QJsonArray savedItems = saved.value(QStringLiteral("mission")).toObject().value(QStringLiteral("items")).toArray();
    const QJsonArray waypointParams = savedItems.at(1).toObject().value(QStringLiteral("params")).toArray();
    QVERIFY(QGeoCoordinate(waypointParams.at(4).toDouble(), waypointParams.at(5).toDouble()).distanceTo(fenceVertex(mission.at(seq))) < 0.05);
    QCOMPARE(waypointParams.at(6).toDouble(), waypointAltitude);
    const QJsonArray savedPolygon = saved.value(QStringLiteral("geoFence")).toObject().value(QStringLiteral("polygons")).toArray()
                                        .at(0).toObject().value(QStringLiteral("polygon")).toArray();
    QCOMPARE(savedPolygon.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonArray vertex = savedPolygon.at(i).toArray();
        QVERIFY(QGeoCoordinate(vertex.at(0).toDouble(), vertex.at(1).toDouble()).distanceTo(fenceVertex(fenceItems.at(i))) < 0.05);
    }
}

// Runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_PlanViewGeoMap>(argc, argv, "tst_PlanViewGeoMap");
}

#include "tst_PlanViewGeoMap.moc"
