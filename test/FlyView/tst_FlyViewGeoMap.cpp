// The fly view on the GeoMap engine ("useGeoMapEngine" on) in the main window under a virtual X
// server, with the scripted vehicle on UDP loopback: the adapter replaces the tile map and offers
// the same map control, the vehicle and its track are on the map, the small picture is a
// top-down view further out that gives the full view its camera mode back, the diagnostics follow
// "geoMapDebugUI", the vehicle flying a route at 10 Hz leaves its track as a red trail and is
// followed until the operator drags the map, and pictures in 2D and 3D over the loopback tile
// server's terrain and imagery are kept in <build>/screenshots.

#include "ScreenshotTestSupport.h"
#include "../GeoMap/GeoMapSurfaceSettled.h"
#include "../GeoMap/GeoMapTileServer.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "ADSBVehicleManager.h"
#include "AerivonQmlGlobal.h"
#include "Fact.h"
#include "FlyViewSettings.h"
#include "GeoFenceController.h"
#include "GeoMapCamera.h"
#include "RallyPointController.h"
#include "GeoScene.h"
#include "MapPositionTracker.h"
#include "SettingsManager.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleRoute.h"
#include "ParameterManager.h"
#include "UnitsSettings.h"
#include "ADSBVehicleManagerSettings.h"
#include "SurfacePatchModel.h"
#include "FlightPathGeometry.h"
#include "TileMath.h"
#include "TrajectoryPoints.h"

#include <QtCore/QDir>
#include <QtCore/QLineF>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPolygonF>
#include <QtGui/QScreen>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using MainWindowTestSupport::findItem;
using MainWindowTestSupport::findVisibleItem;

class tst_FlyViewGeoMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void geoMapReplacesTheTileMap();
    void bothEnginesOfferTheSameMapControl();
    void tileMapTrackInPieces();
    void vehicleAndTrackOnTheMap();
    void homeFenceRallyAndTrafficOnTheMap();
    void centreAndZoomThroughTheMapControl();
    void pictureIsATopDownViewFurtherOut();
    void diagnosticsFollowTheirSetting();
    void unusableAttitudeKeepsTheMapRunning();
    void screenshotsIn2DAnd3D();
    void clickOpensTheGuidedPanel();
    void fittingShowsTheMapFromAbove();
    void missionOnTheMap();
    void missionDrawnIn3D();
    void everyVehiclesMissionOnTheMap();
    void measurementOnTheMap();
    void parameterFenceCircleOnTheMap();
    void trafficFromTheFeedAndTheVehicle();
    void flownRouteOnTheMap();

private:
    QQuickItem *_item(const char *objectName) const { return findVisibleItem(_window->contentItem(), QLatin1String(objectName)); }
    GeoMapCamera *_camera() const { return _geoMap->property("camera").value<GeoMapCamera *>(); }
    void _click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // A vehicle's mission group and the overlay of its item markers.
    QQuickItem *_planOf(int vehicleId) const { return findItem(_geoMap, QStringLiteral("flyViewGeoMap_plan_%1").arg(vehicleId)); }
    QQuickItem *_missionOverlayOf(int vehicleId) const
    {
        QQuickItem *plan = _planOf(vehicleId);
        return plan ? findItem(plan, QStringLiteral("flyViewGeoMap_missionItems")) : nullptr;
    }
    static QVariantList _listOf(QVariant value);
    /// Looks on the items of the lists `visualItems`, tilted, from just high enough that all of
    /// them are in view: the flat map makes markers for the items in view only, and seen straight
    /// down folds those too close to click apart (the takeoff's at home) into one. The view
    /// before is given back when the test ends.
    void _viewWholeMission(const QList<QObject *> &visualItems);
    std::function<void()> _restoreView;
    /// How many of the points sampled along the screen segment from `from` to `to` (its ends left
    /// out, where the markers stand) show one of `colours` within a few pixels.
    static double _shareDrawnAlong(const QImage &picture, QPointF from, QPointF to, const QList<QColor> &colours);
    static QList<QObject *> _markers(QQuickItem *overlay);
    bool _save(const QString &name, QImage *image = nullptr);
    bool _showsServedImagery(const QImage &picture, const QPointF &mapPoint, QString *shownInstead) const;
    /// The colour the tile server gives the tile of that zoom level at the coordinate.
    static QColor _servedColour(const QGeoCoordinate &coordinate, int zoom);

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QObject *_flyView = nullptr;
    QQuickItem *_adapter = nullptr;
    QQuickItem *_geoMap = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    GeoMapTileServer _tileServer;
    QTemporaryDir _cacheDir;
};

// A script list as it reaches C++: a QJSValue or already a list.
QVariantList tst_FlyViewGeoMap::_listOf(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        value = value.value<QJSValue>().toVariant();
    }
    return value.toList();
}

// The waypoint markers an overlay of mission items has built.
void tst_FlyViewGeoMap::_viewWholeMission(const QList<QObject *> &visualItems)
{
    auto *scene = _geoMap->property("scene").value<GeoScene *>();
    QVERIFY(scene);
    QList<QGeoCoordinate> points;
    double latitude = 0.0;
    double longitude = 0.0;
    for (QObject *list : visualItems) {
        auto *model = qobject_cast<QAbstractItemModel *>(list);
        QVERIFY(model);
        const int objectRole = model->roleNames().key(QByteArrayLiteral("object"));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QObject *item = model->data(model->index(row, 0), objectRole).value<QObject *>();
            const QGeoCoordinate coordinate = item ? item->property("coordinate").value<QGeoCoordinate>() : QGeoCoordinate();
            if (coordinate.isValid()) {
                points << coordinate;
                latitude += coordinate.latitude();
                longitude += coordinate.longitude();
            }
        }
    }
    QVERIFY(!points.isEmpty());
    const QGeoCoordinate middle(latitude / points.size(), longitude / points.size());
    if (!_restoreView) {
        _restoreView = [this, center = _camera()->center(), heading = _camera()->heading(), tilt = _camera()->tilt(),
                        distance = _camera()->distance()]() { _camera()->lookAt(center, heading, tilt, distance); };
    }
    const QRectF view(QPointF(0, 0), scene->viewSize());
    double distance = 100.0;
    const auto allInView = [&]() {
        return std::all_of(points.cbegin(), points.cend(), [&](const QGeoCoordinate &point) {
            const std::optional<QPointF> at = scene->viewPointOf(point);
            return at && view.adjusted(50, 50, -50, -50).contains(*at);
        });
    };
    for (int tries = 0; tries < 16; ++tries, distance *= 1.5) {
        _camera()->lookAt(middle, 0.0, 30.0, distance);
        if (allInView()) {
            break;
        }
    }
    QVERIFY(allInView());
}

void tst_FlyViewGeoMap::cleanup()
{
    if (_restoreView) {
        _restoreView();
        _restoreView = nullptr;
    }
}

QList<QObject *> tst_FlyViewGeoMap::_markers(QQuickItem *overlay)
{
    QList<QObject *> list;
    QVariant result;
    if (!overlay || !QMetaObject::invokeMethod(overlay, "_waypointMarkers", Q_RETURN_ARG(QVariant, result))) {
        return list;
    }
    for (const QVariant &marker : _listOf(result)) {
        list << marker.value<QObject *>();
    }
    return list;
}

bool tst_FlyViewGeoMap::_save(const QString &name, QImage *image)
{
    // A frame drawn after the last change, not the one that was on screen before it.
    if (!QTest::qWaitForWindowExposed(_window)) {
        return false;
    }
    const QImage grabbed = _window->grabWindow();
    if (image) {
        *image = grabbed;
    }
    return grabbed.save(_outputDir + QLatin1Char('/') + name);
}

QColor tst_FlyViewGeoMap::_servedColour(const QGeoCoordinate &coordinate, int zoom)
{
    const double latitude = qDegreesToRadians(coordinate.latitude());
    const double tiles = std::ldexp(1.0, zoom);
    const int x = int(std::floor((coordinate.longitude() + 180.0) / 360.0 * tiles));
    const int y = int(std::floor((1.0 - std::log(std::tan(latitude) + 1.0 / std::cos(latitude)) / M_PI) / 2.0 * tiles));
    return GeoMapTileServer::tileColour(zoom, x, y);
}

// The picture shows, at that point of the map, the colour the tile server gave the tile there (at
// whichever zoom the surface chose).
bool tst_FlyViewGeoMap::_showsServedImagery(const QImage &picture, const QPointF &mapPoint, QString *shownInstead) const
{
    QVariant result;
    if (!QMetaObject::invokeMethod(_adapter, "toCoordinate", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, mapPoint), Q_ARG(QVariant, false))) {
        return false;
    }
    const QGeoCoordinate coordinate = result.value<QGeoCoordinate>();
    if (!coordinate.isValid()) {
        return false;
    }
    const QColor shown = picture.pixelColor(_adapter->mapToScene(mapPoint).toPoint());
    for (int z = 0; z <= 20; ++z) {
        const QColor served = _servedColour(coordinate, z);
        // Texture filtering and the colour conversion of the scene move a channel by a few steps.
        if (qAbs(served.red() - shown.red()) <= 8 && qAbs(served.green() - shown.green()) <= 8 && qAbs(served.blue() - shown.blue()) <= 8) {
            return true;
        }
    }
    *shownInstead = QStringLiteral("%1 shown at %2 is no served tile colour").arg(shown.name(), coordinate.toString());
    return false;
}

void tst_FlyViewGeoMap::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewGeoMap");
    QLoggingCategory::setFilterRules(QStringLiteral("GeoMap.*.debug=false"));
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    // Elevation and imagery from the loopback tile server, through a tile cache of this test's own.
    QVERIFY(_cacheDir.isValid());
    QVERIFY(_tileServer.start());
    MOXMapEngine::instance()->init(_cacheDir.filePath(QStringLiteral("cache.db")));

    FlyViewSettings *settings = SettingsManager::instance()->flyViewSettings();
    settings->useGeoMapEngine()->setRawValue(true);
    settings->geoMapDebugUI()->setRawValue(false);

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1200);
    _window->setHeight(800);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    QObject *holder = _window->findChild<QObject *>(QStringLiteral("flyView_mapHolder"));
    QVERIFY(holder);
    _flyView = holder->parent();
    _adapter = findItem(_window->contentItem(), QStringLiteral("flyViewGeoMapAdapter"));
    QVERIFY(_adapter);
    _geoMap = findItem(_adapter, QStringLiteral("flyViewGeoMap"));
    QVERIFY(_geoMap);
    // The server's imagery: one colour per tile.
    auto *surface = _geoMap->property("surfaceModel").value<SurfacePatchModel *>();
    QVERIFY(surface);
    surface->setProperty("mapType", QStringLiteral("Street Map"));

    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 200;
    QVERIFY(_linked.start(options, QStringLiteral("GeoMap fly view vehicle"),
                          [](ScriptedVehicle &scripted) {
                              scripted.flightState().homeAltitudeAmsl = 100.0;
                              ScriptedVehicleMission::install(scripted)->addWaypoints(4);
                              // ArduPilot's circular fence of 300 m around home.
                              ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(scripted);
                              parameters->addParameter(QStringLiteral("FENCE_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
                              parameters->addParameter(QStringLiteral("FENCE_TYPE"), MAV_PARAM_TYPE_INT8, 2);
                              parameters->addParameter(QStringLiteral("FENCE_RADIUS"), MAV_PARAM_TYPE_REAL32, 300.0f);
                              VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
                          }));
}

void tst_FlyViewGeoMap::cleanupTestCase()
{
    _linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    _tileServer.stop();
    SettingsManager::instance()->flyViewSettings()->useGeoMapEngine()->setRawValue(false);
}

void tst_FlyViewGeoMap::geoMapReplacesTheTileMap()
{
    QCOMPARE(_flyView->property("flyMap").value<QObject *>(), _adapter);
    QVERIFY(findItem(_window->contentItem(), QStringLiteral("flyView_map")) == nullptr);
    QVERIFY(_item("flyViewGeoMap"));
    // The widgets over the map steer the adapter, and its own camera controls sit in their row.
    QObject *widgetLayer = _flyView->property("widgetLayer").value<QObject *>();
    QVERIFY(widgetLayer);
    QCOMPARE(widgetLayer->property("map").value<QObject *>(), _adapter);
    QVERIFY(_item("flyViewGeoMapControls"));
    QVERIFY(_item("geoMapModeButton"));
    // The adapter follows within the widget layer and publishes the hosted view.
    auto *layer = qobject_cast<QQuickItem *>(widgetLayer);
    QCOMPARE(_adapter->property("viewportRect").toRectF(), QRectF(layer->x(), layer->y(), layer->width(), layer->height()));
    QCOMPARE(_geoMap->property("followViewportRect").toRectF(), _adapter->property("viewportRect").toRectF());
    QCOMPARE(_adapter->property("geoMap").value<QObject *>(), _geoMap);
    QCOMPARE(_adapter->property("positionTracker").value<QObject *>(), _geoMap->property("positionTracker").value<QObject *>());
    QCOMPARE(_adapter->property("mapName").toString(), QStringLiteral("FlightDisplayView"));
    QVERIFY(_adapter->property("rightPanelWidth").toDouble() > 0);
    QVERIFY(_adapter->property("pipState").value<QObject *>());
}

// What the fly view's widgets use of "the map" exists on both engines, so that a widget written
// against one never meets a missing property or function on the other.
void tst_FlyViewGeoMap::bothEnginesOfferTheSameMapControl()
{
    QQmlComponent component(_engine.get());
    component.setData("import Aerivon.FlyView\nFlyViewMap { width: 200; height: 200 }\n", QUrl());
    std::unique_ptr<QObject> tileMap(component.create());
    QVERIFY2(tileMap, qPrintable(component.errorString()));

    static const char *const properties[] = {
        "pipState", "pipMode", "isSatelliteMap", "center", "zoomLevel", "minimumZoomLevel", "maximumZoomLevel",
        "positionTracker", "pinchZoomDisabledByVirtualJoysticks", "measurement", "viewportRect", "occluders",
        "rightPanelWidth", "planMasterController", "guidedController", "mapName", "orbitIndicator", "fwdFlightGotoIndicator",
    };
    static const char *const functions[] = {"centerOnCoordinate", "setVisibleRegion", "toCoordinate", "fromCoordinate"};
    const QList<QObject *> engines = {tileMap.get(), _adapter};
    for (QObject *engine : engines) {
        const QMetaObject *meta = engine->metaObject();
        for (const char *name : properties) {
            QVERIFY2(meta->indexOfProperty(name) >= 0, qPrintable(QStringLiteral("%1 lacks %2").arg(meta->className(), QLatin1String(name))));
        }
        for (const char *name : functions) {
            bool found = false;
            for (int i = 0; i < meta->methodCount() && !found; ++i) {
                found = meta->method(i).name() == name;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("%1 lacks %2()").arg(meta->className(), QLatin1String(name))));
        }
    }
}

// The tile map draws the track in pieces of a bounded length that follow on from each other: a
// point added or moved changes only the newest piece, and the pieces together are the track.
void tst_FlyViewGeoMap::tileMapTrackInPieces()
{
    QQmlComponent component(_engine.get());
    component.setData("import Aerivon.FlyView\nFlyViewMap { width: 200; height: 200 }\n", QUrl());
    std::unique_ptr<QObject> map(component.create());
    QVERIFY2(map, qPrintable(component.errorString()));
    const int pieceLength = map->property("trackPiecePoints").toInt();
    QVERIFY(pieceLength >= 2);

    const auto point = [](int i) { return QGeoCoordinate(47.0 + i * 1e-4, 8.0 + (i % 7) * 1e-4); };
    const auto pieces = [&map]() {
        QList<QObject *> found;
        for (int i = 0;; ++i) {
            const QString name = (i == 0) ? QStringLiteral("flyView_track") : QStringLiteral("flyView_track_%1").arg(i);
            QObject *piece = map->findChild<QObject *>(name);
            if (!piece) {
                return found;
            }
            found.append(piece);
        }
    };
    const auto pathOf = [](QObject *piece) {
        QList<QGeoCoordinate> path;
        for (const QVariant &value : piece->property("path").toList()) {
            path.append(value.value<QGeoCoordinate>());
        }
        return path;
    };
    // The pieces joined, each after the first without its joint (the point the one before ends on).
    const auto joined = [&]() {
        QList<QGeoCoordinate> all;
        const QList<QObject *> list = pieces();
        for (int i = 0; i < list.size(); ++i) {
            const QList<QGeoCoordinate> path = pathOf(list[i]);
            if (!(path.size() <= pieceLength)) {
                qWarning() << "piece" << i << "holds" << path.size();
                return QList<QGeoCoordinate>();
            }
            if (i > 0 && (path.isEmpty() || all.isEmpty() || path.first() != all.last())) {
                qWarning() << "piece" << i << "does not begin where the one before ends";
                return QList<QGeoCoordinate>();
            }
            all += (i == 0) ? path : path.mid(1);
        }
        return all;
    };

    // Points one by one, the last one moved after each: the newest piece takes them.
    const int total = pieceLength * 2 + pieceLength / 2;
    QList<QGeoCoordinate> expected;
    for (int i = 0; i < total; ++i) {
        QVERIFY(QMetaObject::invokeMethod(map.get(), "_addTrackPoint", Q_ARG(QVariant, QVariant::fromValue(point(i)))));
        expected.append(point(i));
        if (i % 3 == 2) {
            const QGeoCoordinate moved = point(i).atDistanceAndAzimuth(5.0, 45.0);
            const QList<QObject *> before = pieces();
            const QList<QGeoCoordinate> olderPath = (before.size() > 1) ? pathOf(before[before.size() - 2]) : QList<QGeoCoordinate>();
            QVERIFY(QMetaObject::invokeMethod(map.get(), "_moveLastTrackPoint", Q_ARG(QVariant, QVariant::fromValue(moved))));
            expected.last() = moved;
            if (before.size() > 1) {
                QCOMPARE(pathOf(pieces()[before.size() - 2]), olderPath);
            }
        }
    }
    QCOMPARE(pieces().size(), 3);
    QCOMPARE(joined(), expected);

    // A whole track shown at once is cut the same way.
    QVariantList list;
    for (const QGeoCoordinate &coordinate : expected) {
        list.append(QVariant::fromValue(coordinate));
    }
    QVERIFY(QMetaObject::invokeMethod(map.get(), "_showTrack", Q_ARG(QVariant, QVariant(list))));
    QCOMPARE(pieces().size(), 3);
    QCOMPARE(joined(), expected);
    // A track of exactly one piece makes no second one.
    QVERIFY(QMetaObject::invokeMethod(map.get(), "_showTrack", Q_ARG(QVariant, QVariant(list.mid(0, pieceLength)))));
    QCOMPARE(pieces().size(), 1);
    QCOMPARE(joined(), expected.mid(0, pieceLength));

    // Cleared: one empty piece, and the track starts again in it.
    QVERIFY(QMetaObject::invokeMethod(map.get(), "_clearTrack"));
    QCOMPARE(pieces().size(), 1);
    QVERIFY(pathOf(pieces().first()).isEmpty());
    QVERIFY(QMetaObject::invokeMethod(map.get(), "_moveLastTrackPoint", Q_ARG(QVariant, QVariant::fromValue(point(0)))));
    QCOMPARE(joined(), QList<QGeoCoordinate>{point(0)});
}

void tst_FlyViewGeoMap::vehicleAndTrackOnTheMap()
{
    ScriptedVehicle::FlightState &state = _linked.scripted->flightState();
    _linked.scripted->sendTelemetry();
    const QGeoCoordinate reported(state.latitude, state.longitude);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->coordinate().isValid() && _linked.vehicle->coordinate().distanceTo(reported) < 0.5, 10000);

    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMap_vehicle_1") != nullptr, 10000);
    QCOMPARE(_item("flyViewGeoMap_vehicle_1")->property("vehicle").value<QObject *>(), _linked.vehicle.data());
    QQuickItem *track = findItem(_geoMap, QStringLiteral("flyViewGeoMap_flightPath"));
    QVERIFY(track);
    QCOMPARE(track->property("vehicle").value<QObject *>(), _linked.vehicle.data());
    // The first position brings the map to the vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(_camera()->center().distanceTo(_linked.vehicle->coordinate()) < 0.5, 5000);
}

// The active vehicle's home as a pin, its plan's fence and rally points (shown, never edited),
// and ADS-B traffic drawn in the vehicle's shifted altitude frame with the reported altitude.
void tst_FlyViewGeoMap::homeFenceRallyAndTrafficOnTheMap()
{
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->homePosition().isValid(), 10000);
    QQuickItem *pin = findItem(_geoMap, QStringLiteral("flyViewGeoMap_homePin"));
    QVERIFY(pin);
    QTRY_VERIFY(pin->isVisible());
    QCOMPARE(pin->property("label").toString(), QStringLiteral("L"));
    QVERIFY(pin->property("coordinate").value<QGeoCoordinate>().distanceTo(_linked.vehicle->homePosition()) < 0.01);

    QObject *plan = _flyView->property("planMasterController").value<QObject *>();
    QVERIFY(plan);
    QQuickItem *fence = findItem(_geoMap, QStringLiteral("flyViewGeoMap_geoFence"));
    QVERIFY(fence);
    QCOMPARE(fence->property("geoFenceController").value<QObject *>(), plan->property("geoFenceController").value<QObject *>());
    QCOMPARE(fence->property("editingEnabled").toBool(), false);

    // The vehicle's fence as the plan holds it: outlined, tinted and unedited.
    auto *fenceController = qobject_cast<GeoFenceController *>(plan->property("geoFenceController").value<QObject *>());
    QVERIFY(fenceController);
    const QGeoCoordinate home0 = _linked.vehicle->homePosition();
    GeoFencePlanData fenceData;
    fenceData.polygons.append({{home0.atDistanceAndAzimuth(300, 45), home0.atDistanceAndAzimuth(300, 135),
                                home0.atDistanceAndAzimuth(300, 225), home0.atDistanceAndAzimuth(300, 315)}, true});
    fenceData.circles.append({home0.atDistanceAndAzimuth(100, 90), 40.0, false});
    fenceData.breachReturn = home0.atDistanceAndAzimuth(50, 0);
    fenceController->setData(fenceData);
    QTRY_VERIFY(findItem(fence, QStringLiteral("geoMapFencePolygon")) != nullptr);
    QQuickItem *outline = findItem(fence, QStringLiteral("geoMapFencePolygon"));
    QCOMPARE(outline->property("coordinates").toList().size(), 4);
    QCOMPARE(outline->property("strokeColor").value<QColor>(), QColor("orange"));
    QQuickItem *circle = findItem(fence, QStringLiteral("geoMapFenceCircle"));
    QVERIFY(circle);
    QCOMPARE(circle->property("interactive").toBool(), false);
    QVERIFY(qAbs(circle->property("fillColor").value<QColor>().alphaF() - 0.2) < 0.01);
    QVERIFY(findItem(fence, QStringLiteral("geoMapFencePolygonCenterHandle")) == nullptr);
    QQuickItem *breach = findItem(fence, QStringLiteral("geoMapBreachReturnPoint"));
    QVERIFY(breach && breach->isVisible());
    QCOMPARE(breach->property("pickable").toBool(), false);
    fenceController->setData({});

    // An ArduPilot rally point 50 m above home floats at home + 50 m + the terrain bias.
    auto *rally = qobject_cast<RallyPointController *>(plan->property("rallyPointController").value<QObject *>());
    QVERIFY(rally);
    rally->setPointEntries({{QGeoCoordinate(home0.latitude() + 0.001, home0.longitude(), 50.0), 3}});
    QTRY_VERIFY(findItem(_geoMap, QStringLiteral("geoMapRallyPoint")) != nullptr);
    QQuickItem *rallyMarker = findItem(_geoMap, QStringLiteral("geoMapRallyPoint"));
    QCOMPARE(rallyMarker->property("groundMarker").toBool(), false);
    QCOMPARE(rallyMarker->property("label").toString(), QStringLiteral("R"));
    QCOMPARE(rallyMarker->property("coordinate").value<QGeoCoordinate>().altitude(),
             home0.altitude() + 50.0 + _geoMap->property("_homeTerrainBias").toDouble());
    rally->setPointEntries({});

    ADSB::VehicleInfo_t target;
    target.icaoAddress = 0xABC123;
    target.availableFlags = ADSB::LocationAvailable | ADSB::AltitudeAvailable | ADSB::CallsignAvailable | ADSB::HeadingAvailable;
    const QGeoCoordinate home = _linked.vehicle->homePosition();
    target.location = QGeoCoordinate(home.latitude() + 0.002, home.longitude(), 1000.0);
    target.callsign = QStringLiteral("DRV42");
    target.heading = 90.0;
    ADSBVehicleManager::instance()->adsbVehicleUpdate(target);
    const QString name = QStringLiteral("flyViewGeoMap_adsbVehicle_%1").arg(target.icaoAddress);
    QTRY_VERIFY_WITH_TIMEOUT(findItem(_geoMap, name) != nullptr, 5000);
    QQuickItem *traffic = findItem(_geoMap, name);
    QQuickItem *icon = findItem(traffic, QStringLiteral("geoMapADSBIcon"));
    QVERIFY(icon);
    const double bias = traffic->property("homeTerrainBias").toDouble();
    QCOMPARE(bias, _geoMap->property("_homeTerrainBias").toDouble());
    QCOMPARE(icon->property("coordinate").value<QGeoCoordinate>().altitude(), 1000.0 + bias);
    QQuickItem *label = findItem(traffic, QStringLiteral("adsbAltitudeLabel"));
    QVERIFY(label);
    QVERIFY2(label->property("text").toString().endsWith(QStringLiteral("\nDRV42")), qPrintable(label->property("text").toString()));
}

void tst_FlyViewGeoMap::centreAndZoomThroughTheMapControl()
{
    auto *tracker = _geoMap->property("positionTracker").value<MapPositionTracker *>();
    QVERIFY(tracker);
    tracker->pauseFollowing();

    struct Case
    {
        const char *name;
        QGeoCoordinate target;
        bool accepted;
    };
    const QGeoCoordinate start = _camera()->center();
    const Case cases[] = {
        {"invalid", QGeoCoordinate(), false},
        {"NaN longitude", QGeoCoordinate(47.0, qQNaN()), false},
        {"valid", start.atDistanceAndAzimuth(120.0, 45.0), true},
    };
    for (const Case &c : cases) {
        QVariant accepted;
        QVERIFY(QMetaObject::invokeMethod(_adapter, "centerOnCoordinate", Q_RETURN_ARG(QVariant, accepted), Q_ARG(QVariant, QVariant::fromValue(c.target))));
        QVERIFY2(accepted.toBool() == c.accepted, c.name);
        const QGeoCoordinate expected = c.accepted ? c.target : start;
        QVERIFY2(_camera()->center().distanceTo(expected) < 0.05, c.name);
    }

    // A zoom written through the map control moves the camera and becomes the shared zoom.
    QVERIFY(_adapter->setProperty("zoomLevel", 15.5));
    QVERIFY(qAbs(_camera()->zoomLevelForDistance(_camera()->distance()) - 15.5) < 1e-6);
    QCOMPARE(AerivonQmlGlobal::flightMapZoom(), 15.5);
    // The coordinate under the middle of the view is the camera's centre (top-down in 2D).
    QVariant coordinate;
    QVERIFY(QMetaObject::invokeMethod(_adapter, "toCoordinate", Q_RETURN_ARG(QVariant, coordinate),
                                      Q_ARG(QVariant, QPointF(_adapter->width() / 2, _adapter->height() / 2)), Q_ARG(QVariant, false)));
    QVERIFY(coordinate.value<QGeoCoordinate>().distanceTo(_camera()->center()) < 2.0);
}

void tst_FlyViewGeoMap::pictureIsATopDownViewFurtherOut()
{
    _camera()->setMode(GeoMapCamera::Mode3D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    QVERIFY(_adapter->setProperty("zoomLevel", 16.0));
    const double shared = AerivonQmlGlobal::flightMapZoom();
    QCOMPARE(shared, 16.0);

    QVERIFY(_adapter->setProperty("pipMode", true));
    QCOMPARE(_camera()->mode(), GeoMapCamera::Mode2D);
    QVERIFY(qAbs(_adapter->property("zoomLevel").toDouble() - (shared - 3)) < 1e-6);
    QCOMPARE(AerivonQmlGlobal::flightMapZoom(), shared);
    QVERIFY(_geoMap->property("keepVehicleCentered").toBool());

    QVERIFY(_adapter->setProperty("pipMode", false));
    QCOMPARE(_camera()->mode(), GeoMapCamera::Mode3D);
    QVERIFY(qAbs(_adapter->property("zoomLevel").toDouble() - shared) < 1e-6);
    QCOMPARE(AerivonQmlGlobal::flightMapZoom(), shared);
    QVERIFY(!_geoMap->property("keepVehicleCentered").toBool());
    _camera()->setMode(GeoMapCamera::Mode2D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), 0.0, 5000);
}

void tst_FlyViewGeoMap::diagnosticsFollowTheirSetting()
{
    Fact *debugUI = SettingsManager::instance()->flyViewSettings()->geoMapDebugUI();
    QVERIFY(_item("flyViewGeoMapDebugOverlay") == nullptr);
    debugUI->setRawValue(true);
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMapDebugOverlay") != nullptr, 5000);
    QVERIFY(_item("flyViewGeoMapDebugOverlay")->property("text").toString().startsWith(QStringLiteral("patches: ")));

    // The buttons start below the fly view's top-right panel.
    QQuickItem *analyze = _item("flyViewGeoMapAnalyzeButton");
    QVERIFY(analyze);
    QVERIFY(analyze->mapToItem(_adapter, QPointF(0, 0)).y() >= _adapter->property("chromeTopMargin").toDouble() - 0.5);
    QVERIFY(_adapter->property("chromeTopMargin").toDouble() > 0);

    _click(_item("flyViewGeoMapStatsButton"));
    QTRY_VERIFY_WITH_TIMEOUT(_geoMap->property("renderStats").toBool(), 2000);
    QVERIFY(_item("geoMapRenderStats"));
    _click(_item("flyViewGeoMapStatsButton"));
    QTRY_VERIFY_WITH_TIMEOUT(!_geoMap->property("renderStats").toBool(), 2000);

    QQuickItem *record = _item("flyViewGeoMapRecordButton");
    QVERIFY(record);
    QCOMPARE(record->property("text").toString(), QStringLiteral("Record"));
    _click(record);
    QTRY_VERIFY_WITH_TIMEOUT(_geoMap->property("perfCapturing").toBool(), 2000);
    QCOMPARE(record->property("text").toString(), QStringLiteral("Stop"));
    _click(record);
    QTRY_VERIFY_WITH_TIMEOUT(!_geoMap->property("perfCapturing").toBool(), 2000);
    QCOMPARE(record->property("text").toString(), QStringLiteral("Record"));
    // The written capture is named in the overlay.
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMapDebugOverlay")->property("text").toString().contains(QStringLiteral(".csv")), 2000);

    // Never in the small picture.
    QVERIFY(_adapter->setProperty("pipMode", true));
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMapDebugOverlay") == nullptr, 2000);
    QVERIFY(_adapter->setProperty("pipMode", false));
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMapDebugOverlay") != nullptr, 2000);

    debugUI->setRawValue(false);
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyViewGeoMapDebugOverlay") == nullptr, 2000);
}

// A vehicle sending NaN attitude: the dart and the map carry on without a QML error.
void tst_FlyViewGeoMap::unusableAttitudeKeepsTheMapRunning()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));
    auto *heading = _linked.vehicle->property("heading").value<Fact *>();
    QVERIFY(heading);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _linked.scripted->sendAttitude(nan, nan, nan);
    QTRY_VERIFY_WITH_TIMEOUT(qIsNaN(heading->rawValue().toDouble()), 10000);
    _camera()->setMode(GeoMapCamera::Mode3D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    QVERIFY(_item("flyViewGeoMap_vehicle_1"));
    QVERIFY(_camera()->center().isValid());
    _linked.scripted->sendAttitude();
    QTRY_VERIFY_WITH_TIMEOUT(!qIsNaN(heading->rawValue().toDouble()), 10000);
    _camera()->setMode(GeoMapCamera::Mode2D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), 0.0, 5000);
}

void tst_FlyViewGeoMap::screenshotsIn2DAnd3D()
{
    auto *surface = _geoMap->property("surfaceModel").value<SurfacePatchModel *>();
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    // Away from the vehicle marker and the widgets: the imagery. A tile's texture reaches the
    // scene a frame or more after the model has it: pictures are taken until it shows.
    const QPointF imageryPoint(_adapter->width() * 0.6, _adapter->height() * 0.3);
    QString shownInstead;
    const auto showsImagery = [&](const QString &name, QImage *picture) {
        return _save(name, picture) && _showsServedImagery(*picture, imageryPoint, &shownInstead);
    };
    QImage flat;
    QTRY_VERIFY2_WITH_TIMEOUT(showsImagery(QStringLiteral("flyview_geomap_2d.png"), &flat), qPrintable(shownInstead), 10000);

    QQuickItem *modeButton = _item("geoMapModeButton");
    QVERIFY(modeButton);
    QCOMPARE(modeButton->property("text").toString(), QStringLiteral("3D"));
    _click(modeButton);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    QCOMPARE(modeButton->property("text").toString(), QStringLiteral("2D"));
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    QImage tilted;
    QTRY_VERIFY2_WITH_TIMEOUT(showsImagery(QStringLiteral("flyview_geomap_3d.png"), &tilted), qPrintable(shownInstead), 10000);
    QVERIFY(tilted != flat);
}

// With a location action offered, a click on the map opens the map-click panel at the ground
// picked there; the small picture and an unhit point open nothing.
void tst_FlyViewGeoMap::clickOpensTheGuidedPanel()
{
    QObject *controller = _window->findChild<QObject *>(QStringLiteral("guidedActionsController"));
    QVERIFY(controller);
    ScriptedVehicle &scripted = *_linked.scripted;
    scripted.setArmed(true);
    scripted.flightState().customMode = 4;  // GUIDED
    scripted.flightState().relativeAltitude = 20.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 20.0;
    scripted.sendTelemetry();
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(controller->property("showGotoLocation").toBool(), 10000);

    const QPointF point(_adapter->width() * 0.6, _adapter->height() * 0.6);
    QVERIFY(_adapter->setProperty("pipMode", true));
    QVERIFY(QMetaObject::invokeMethod(_geoMap, "mapClicked", Q_ARG(QPointF, point)));
    QVERIFY(_geoMap->property("_clickPanel").value<QObject *>() == nullptr);
    QVERIFY(_adapter->setProperty("pipMode", false));

    QVariant picked;
    QVERIFY(QMetaObject::invokeMethod(_adapter, "toCoordinate", Q_RETURN_ARG(QVariant, picked), Q_ARG(QVariant, point), Q_ARG(QVariant, false)));
    QVERIFY(picked.value<QGeoCoordinate>().isValid());
    QVERIFY(QMetaObject::invokeMethod(_geoMap, "mapClicked", Q_ARG(QPointF, point)));
    QObject *panel = _geoMap->property("_clickPanel").value<QObject *>();
    QVERIFY(panel);
    QVERIFY(panel->property("coordinate").value<QGeoCoordinate>().distanceTo(picked.value<QGeoCoordinate>()) < 0.5);

    // "Go to location": the GeoMap shows the go-to label at the place while it is confirmed; a
    // cancel with nothing confirmed before takes it away again.
    QObject *gotoIndicator = _adapter->property("gotoIndicator").value<QObject *>();
    QVERIFY(gotoIndicator);
    QVERIFY(QMetaObject::invokeMethod(panel, "goToLocation"));
    QQuickItem *gotoMarker = findItem(_geoMap, QStringLiteral("flyViewGeoMap_gotoMarker"));
    QVERIFY(gotoMarker);
    QTRY_VERIFY(gotoMarker->isVisible());
    QVERIFY(gotoMarker->property("coordinate").value<QGeoCoordinate>().distanceTo(picked.value<QGeoCoordinate>()) < 0.5);
    QCOMPARE(gotoMarker->property("label").toString(), QStringLiteral("Go here"));
    QVERIFY(QMetaObject::invokeMethod(controller, "closeAll"));
    QVERIFY(QMetaObject::invokeMethod(gotoIndicator, "actionCancelled"));
    QTRY_VERIFY(!gotoMarker->isVisible());

    // "Orbit at location": the editable orbit circle of 30 m around the place.
    QVERIFY(QMetaObject::invokeMethod(_geoMap, "mapClicked", Q_ARG(QPointF, point)));
    panel = _geoMap->property("_clickPanel").value<QObject *>();
    QVERIFY(panel);
    QObject *orbitIndicator = _adapter->property("orbitIndicator").value<QObject *>();
    QVERIFY(orbitIndicator);
    QVERIFY(QMetaObject::invokeMethod(panel, "orbitAtLocation"));
    QQuickItem *orbitCircle = findItem(_geoMap, QStringLiteral("flyViewGeoMap_orbitCircle"));
    QVERIFY(orbitCircle);
    QTRY_VERIFY(orbitCircle->isVisible());
    QCOMPARE(orbitIndicator->property("radiusMeters").toDouble(), 30.0);
    QVERIFY(orbitIndicator->property("center").value<QGeoCoordinate>().distanceTo(picked.value<QGeoCoordinate>()) < 0.5);
    QVERIFY(QMetaObject::invokeMethod(controller, "closeAll"));
    QVERIFY(QMetaObject::invokeMethod(orbitIndicator, "actionCancelled"));
    QTRY_VERIFY(!orbitCircle->isVisible());

    // Taps on the toolbar above the map are the toolbar's: on a bare part of it, on the logo and
    // on an indicator (a tap handler that left the press to the items beneath let the map take
    // the release as its click). The map opens no panel for them.
    QTRY_VERIFY(_geoMap->property("_clickPanel").value<QObject *>() == nullptr);
    QQuickItem *toolbar = _item("flyViewToolBar");
    QVERIFY(toolbar);
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier,
                      toolbar->mapToScene(QPointF(toolbar->width() * 0.62, toolbar->height() / 2)).toPoint());
    QTest::qWait(100);
    QVERIFY(_geoMap->property("_clickPanel").value<QObject *>() == nullptr);
    for (const char *name : {"toolbar_moxLogo", "toolbar_flightModeIndicator"}) {
        _click(_item(name));
        QTest::qWait(100);
        QVERIFY2(_geoMap->property("_clickPanel").value<QObject *>() == nullptr, name);
        QVERIFY(QMetaObject::invokeMethod(_window, "closeIndicatorDrawer"));
    }
    // A real click on the map itself still opens it.
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _adapter->mapToScene(point).toPoint());
    QTRY_VERIFY(_geoMap->property("_clickPanel").value<QObject *>() != nullptr);
    QVERIFY(QMetaObject::invokeMethod(controller, "closeAll"));
}

// The navigation's fits turn a tilted GeoMap to its top-down mode before fitting.
void tst_FlyViewGeoMap::fittingShowsTheMapFromAbove()
{
    _camera()->setMode(GeoMapCamera::Mode3D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    QObject *navigation = _flyView->property("widgetLayer").value<QObject *>()->property("mapNavigation").value<QObject *>();
    QVERIFY(navigation);
    QVariant fitted;
    QVERIFY(QMetaObject::invokeMethod(navigation, "fitAllAircraft", Q_RETURN_ARG(QVariant, fitted)));
    QVERIFY(fitted.toBool());
    QCOMPARE(_camera()->mode(), GeoMapCamera::Mode2D);
    QTRY_VERIFY_WITH_TIMEOUT(_camera()->center().distanceTo(_linked.vehicle->coordinate()) < 5.0, 5000);
}

// ArduPilot's circular fence, set by the vehicle's parameters (FENCE_ENABLE 1, FENCE_TYPE with the
// circle bit, FENCE_RADIUS 300), is drawn around home once the parameters are in.
void tst_FlyViewGeoMap::parameterFenceCircleOnTheMap()
{
    QQuickItem *fence = findItem(_geoMap, QStringLiteral("flyViewGeoMap_geoFence"));
    QVERIFY(fence);
    QQuickItem *circle = findItem(fence, QStringLiteral("geoMapParamCircularFence"));
    QVERIFY(circle);
    _camera()->setMode(GeoMapCamera::Mode2D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), 0.0, 5000);

    ParameterManager *parameters = _linked.vehicle->parameterManager();
    parameters->setTiming(1500, 400, 400);
    VehicleTestSupport::shortenUnansweredFtp(_linked.vehicle);
    parameters->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(parameters->parametersReady(), 45000);
    QTRY_COMPARE_WITH_TIMEOUT(circle->property("radiusMeters").toDouble(), 300.0, 5000);
    const QGeoCoordinate home = _linked.vehicle->homePosition();
    QVERIFY(circle->property("center").value<QGeoCoordinate>().distanceTo(home) < 0.01);

    // Drawn: the ring's projected points lie 300 m from home on the ground under them.
    QObject *ring = nullptr;
    for (QObject *child : circle->children()) {
        if (child->metaObject()->indexOfProperty("screenPoints") >= 0) {
            ring = child;
        }
    }
    QVERIFY(ring);
    QTRY_VERIFY_WITH_TIMEOUT(ring->property("projected").toBool(), 5000);
    const QVariantList points = ring->property("screenPoints").toList();
    QVERIFY(points.size() > 8);
    for (const QVariant &point : points) {
        QVariant picked;
        QVERIFY(QMetaObject::invokeMethod(_geoMap, "toCoordinate", Q_RETURN_ARG(QVariant, picked),
                                          Q_ARG(QVariant, QVariant::fromValue(circle->mapToItem(_geoMap, point.toPointF()))), Q_ARG(QVariant, false)));
        const double distance = picked.value<QGeoCoordinate>().distanceTo(home);
        QVERIFY2(qAbs(distance - 300.0) < 3.0, qPrintable(QString::number(distance)));
    }
}

// ADS-B traffic by both roads into the station, a SBS-1 feed (socat serving a recorded file on
// loopback) and ADSB_VEHICLE from the vehicle, drawn in the vehicle's altitude frame: with home
// 20 m above the elevation data (bias -20) a target reported at 1000 m is drawn at 980 m, while
// its label reads the reported 1000 m in the units of the moment. The feed's garbage lines and
// absurd values cause no QML error.
void tst_FlyViewGeoMap::trafficFromTheFeedAndTheVehicle()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));

    // Home 20 m above the elevation data under it.
    auto *surface = _geoMap->property("surfaceModel").value<SurfacePatchModel *>();
    QVERIFY(surface);
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    ScriptedVehicle &scripted = *_linked.scripted;
    const double savedHomeAltitude = scripted.flightState().homeAltitudeAmsl;
    const auto biasIsMinus20 = [&]() {
        const double ground = surface->terrainDataHeightAt(_linked.vehicle->homePosition());
        if (!std::isfinite(ground)) {
            return false;
        }
        if (qAbs(scripted.flightState().homeAltitudeAmsl - (ground + 20.0)) > 0.001) {
            scripted.flightState().homeAltitudeAmsl = ground + 20.0;
            scripted.sendTelemetry();
        }
        return qAbs(_geoMap->property("_homeTerrainBias").toDouble() + 20.0) < 0.01;
    };
    QTRY_VERIFY_WITH_TIMEOUT(biasIsMinus20(), 15000);

    // The feed, served once socat listens on a free loopback port.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("-u"),
                                          QStringLiteral("OPEN:" MOX_FLYVIEW_FIXTURES "/sbs1_traffic.txt,ignoreeof"),
                                          QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port)});
    QVERIFY2(socat.waitForStarted(), "socat is missing");
    ADSBVehicleManagerSettings *adsbSettings = SettingsManager::instance()->adsbVehicleManagerSettings();
    const auto stopFeed = qScopeGuard([&]() {
        adsbSettings->adsbServerConnectEnabled()->setRawValue(false);
        socat.kill();
        socat.waitForFinished(5000);
    });
    QByteArray socatLog;
    QTRY_VERIFY_WITH_TIMEOUT((socatLog += socat.readAllStandardError()).contains("listening"), 5000);
    adsbSettings->adsbServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    adsbSettings->adsbServerPort()->setRawValue(port);
    adsbSettings->adsbServerConnectEnabled()->setRawValue(true);

    // And a target the vehicle reports.
    const QGeoCoordinate home = _linked.vehicle->homePosition();
    scripted.send([home](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_adsb_vehicle_pack_chan(s, c, ch, m, 0xC0FFEE, int32_t((home.latitude() - 0.002) * 1e7), int32_t(home.longitude() * 1e7),
                                                  ADSB_ALTITUDE_TYPE_GEOMETRIC, 1000000, 27000, 0, 0, "MAV1", ADSB_EMITTER_TYPE_LIGHT, 0,
                                                  ADSB_FLAGS_VALID_COORDS | ADSB_FLAGS_VALID_ALTITUDE | ADSB_FLAGS_VALID_HEADING | ADSB_FLAGS_VALID_CALLSIGN, 0);
    });

    struct Target
    {
        quint32 icao;
        QString callsign;
        double reportedMeters;
        bool alert;
    };
    const Target targets[] = {
        {0xA1B2C3, QStringLiteral("DRV7"), 3281 * 0.3048, true},  // the feed, in feet
        {0xC0FFEE, QStringLiteral("MAV1"), 1000.0, false},        // ADSB_VEHICLE, in millimetres
    };
    const auto itemOf = [this](quint32 icao) { return findItem(_geoMap, QStringLiteral("flyViewGeoMap_adsbVehicle_%1").arg(icao)); };
    // The label's text; a callsign from ADSB_VEHICLE keeps the message's padding (NUL bytes),
    // which is left out here.
    const auto labelOf = [&](quint32 icao) {
        QQuickItem *item = itemOf(icao);
        QQuickItem *label = item ? findItem(item, QStringLiteral("adsbAltitudeLabel")) : nullptr;
        QString text = label ? label->property("text").toString() : QString();
        while (text.endsWith(QChar(0))) {
            text.chop(1);
        }
        return text;
    };
    for (const Target &target : targets) {
        QTRY_VERIFY_WITH_TIMEOUT(itemOf(target.icao) != nullptr, 10000);
        QQuickItem *item = itemOf(target.icao);
        QCOMPARE(item->property("alert").toBool(), target.alert);
        QCOMPARE(item->property("_iconSource").toString().endsWith(QStringLiteral("/AlertAircraft.svg")), target.alert);
        QQuickItem *icon = findItem(item, QStringLiteral("geoMapADSBIcon"));
        QVERIFY(icon);
        const double drawn = icon->property("coordinate").value<QGeoCoordinate>().altitude();
        QVERIFY2(qAbs(drawn - (target.reportedMeters - 20.0)) < 0.01, qPrintable(QString::number(drawn)));
        QTRY_COMPARE_WITH_TIMEOUT(labelOf(target.icao), QStringLiteral("1000 m\n") + target.callsign, 5000);
    }
    // The target with an absurd altitude and heading is there too, without a QML error.
    QTRY_VERIFY_WITH_TIMEOUT(itemOf(0xA1B2C4) != nullptr, 10000);

    // A change of units shows at once.
    Fact *verticalUnits = SettingsManager::instance()->unitsSettings()->verticalDistanceUnits();
    const QVariant savedUnits = verticalUnits->rawValue();
    verticalUnits->setRawValue(UnitsSettings::VerticalDistanceUnitsFeet);
    for (const Target &target : targets) {
        QCOMPARE(labelOf(target.icao), QStringLiteral("3281 ft\n") + target.callsign);
    }
    verticalUnits->setRawValue(UnitsSettings::VerticalDistanceUnitsMeters);
    for (const Target &target : targets) {
        QCOMPARE(labelOf(target.icao), QStringLiteral("1000 m\n") + target.callsign);
    }
    verticalUnits->setRawValue(savedUnits);

    // Switched off, the feed's traffic goes.
    adsbSettings->adsbServerConnectEnabled()->setRawValue(false);
    QTRY_VERIFY_WITH_TIMEOUT(itemOf(0xA1B2C3) == nullptr, 5000);
    scripted.flightState().homeAltitudeAmsl = savedHomeAltitude;
    scripted.sendTelemetry();
}

// Runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_FlyViewGeoMap>(argc, argv, "tst_FlyViewGeoMap");
}

// The vehicle's mission on the map: its route, and a marker per item of which the one the vehicle
// reports as current (MISSION_CURRENT) is green.
void tst_FlyViewGeoMap::missionOnTheMap()
{
    QVERIFY(_planOf(1));
    QQuickItem *overlay = _missionOverlayOf(1);
    QQuickItem *path = findItem(_planOf(1), QStringLiteral("flyViewGeoMap_missionPath"));
    QVERIFY(overlay);
    QVERIFY(path);
    const auto markers = [overlay]() { return _markers(overlay); };
    // The test link skips the connect sequence, so the vehicle's mission is read here; the fly
    // view's plan follows it.
    QVERIFY(_geoMap->property("planMasterController").value<QObject *>());
    _linked.vehicle->missionManager()->loadFromVehicle();
    QObject *missionController = overlay->property("missionController").value<QObject *>();
    QVERIFY(missionController);
    QObject *visualItems = missionController->property("visualItems").value<QObject *>();
    QVERIFY(visualItems);
    QTRY_VERIFY_WITH_TIMEOUT(visualItems->property("count").toInt() >= 4, 20000);
    // Every item in view but the planned home (item 0) is a waypoint with a marker.
    _viewWholeMission({visualItems});
    QTRY_COMPARE_WITH_TIMEOUT(markers().size(), visualItems->property("count").toInt() - 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(_listOf(path->property("_routePoints")).size() >= 3, 5000);

    ScriptedVehicle &scripted = *_linked.scripted;
    for (const int seq : {2, 3}) {
        scripted.send([seq](uint32_t s, uint8_t comp, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_mission_current_pack_chan(s, comp, ch, m, uint16_t(seq), 4, 0, 0, 0, 0, 0);
        });
        const auto currentMarker = [&]() -> QObject * {
            QObject *found = nullptr;
            for (QObject *marker : markers()) {
                if (marker->property("_isCurrentItem").toBool()) {
                    if (found) {
                        return nullptr;
                    }
                    found = marker;
                }
            }
            return found;
        };
        QTRY_VERIFY_WITH_TIMEOUT(currentMarker() && currentMarker()->property("item").value<QObject *>()->property("sequenceNumber").toInt() >= seq, 10000);
        QObject *current = currentMarker();
        QCOMPARE(current->property("_markerColor").value<QColor>(), QColor("green"));
        QObject *item = current->property("item").value<QObject *>();
        QCOMPARE(item->property("isCurrentItem").toBool(), true);
        for (QObject *marker : markers()) {
            if (marker != current) {
                QVERIFY(marker->property("_markerColor").value<QColor>() != QColor("green"));
            }
        }
    }

    // A click on a marker asks to fly to its item.
    QObject *guided = _window->findChild<QObject *>(QStringLiteral("guidedActionsController"));
    QVERIFY(guided);
    QObject *dialog = guided->property("confirmDialog").value<QObject *>();
    QVERIFY(dialog);
    QObject *last = markers().constLast();
    QVERIFY(QMetaObject::invokeMethod(overlay, "_markerClicked", Q_ARG(QVariant, QVariant::fromValue(last))));
    QCOMPARE(dialog->property("action").toInt(), guided->property("actionSetWaypoint").toInt());
    QCOMPARE(dialog->property("actionData").toInt(), last->property("item").value<QObject *>()->property("sequenceNumber").toInt());
    QMetaObject::invokeMethod(dialog, "reset");
}

// In 3D the route is a ribbon at the items' altitudes and every waypoint a sphere carrying its
// sequence number: in the window's picture the route's colour runs along each leg between the
// markers, and each marker shows its number over its colour.
void tst_FlyViewGeoMap::missionDrawnIn3D()
{
    QQuickItem *overlay = _missionOverlayOf(1);
    QQuickItem *path = findItem(_planOf(1), QStringLiteral("flyViewGeoMap_missionPath"));
    QVERIFY(overlay);
    QVERIFY(path);
    if (_markers(overlay).size() < 3) {
        _linked.vehicle->missionManager()->loadFromVehicle();
    }
    QObject *missionController = overlay->property("missionController").value<QObject *>();
    QVERIFY(missionController);
    QTRY_VERIFY_WITH_TIMEOUT(missionController->property("visualItems").value<QObject *>()->property("count").toInt() >= 4, 20000);
    _viewWholeMission({missionController->property("visualItems").value<QObject *>()});
    QTRY_VERIFY_WITH_TIMEOUT(_markers(overlay).size() >= 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(_listOf(path->property("_routePoints")).size() >= 3, 5000);
    // The markers in sequence order, as the route runs through them.
    QList<QQuickItem *> markers;
    for (QObject *marker : _markers(overlay)) {
        markers << qobject_cast<QQuickItem *>(marker);
    }
    std::sort(markers.begin(), markers.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->property("item").value<QObject *>()->property("sequenceNumber").toInt()
               < b->property("item").value<QObject *>()->property("sequenceNumber").toInt();
    });

    // Over the tile server's terrain the mission's 30 m above home lie below the ground: each
    // item raised to 40 m above the terrain under it, so that no hill hides it.
    auto *surface = _geoMap->property("surfaceModel").value<SurfacePatchModel *>();
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    for (QQuickItem *marker : markers) {
        QObject *item = marker->property("item").value<QObject *>();
        const QGeoCoordinate at = item->property("coordinate").value<QGeoCoordinate>();
        // The server's ground lies 400 m and more above the sea: until then its data is not in.
        QTRY_VERIFY_WITH_TIMEOUT(surface->terrainDataHeightAt(at) > 390.0, 15000);
        auto *altitude = item->property("altitude").value<Fact *>();
        QVERIFY(altitude);
        const double shown = marker->property("coordinate").value<QGeoCoordinate>().altitude();
        QVERIFY(std::isfinite(shown));
        altitude->setRawValue(altitude->rawValue().toDouble() + surface->terrainDataHeightAt(at) + 40.0 - shown);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(markers.cbegin(), markers.cend(), [&](QQuickItem *marker) {
        const QGeoCoordinate at = marker->property("coordinate").value<QGeoCoordinate>();
        return qAbs(at.altitude() - surface->terrainDataHeightAt(at) - 40.0) < 1.0;
    }), 5000);

    // Tilted, looking north over the whole mission from close enough for long legs on screen.
    QGeoRectangle region;
    for (QQuickItem *marker : markers) {
        const QGeoCoordinate at = marker->property("coordinate").value<QGeoCoordinate>();
        region = region.isValid() ? region.united(QGeoRectangle(at, at)) : QGeoRectangle(at, at);
    }
    _camera()->setMode(GeoMapCamera::Mode3D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    _camera()->lookAt(region.center(), 0.0, _camera()->default3DTilt(), 500.0);
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    // Settled: the markers crossfaded to their spheres, each inside the view.
    const QRectF viewRect = _adapter->mapRectToScene(QRectF(0, 0, _adapter->width(), _adapter->height()));
    // The takeoff's marker stands grouped with the vehicle's at home: the waypoints after it.
    markers.erase(std::remove_if(markers.begin(), markers.end(), [](QQuickItem *marker) { return !marker->isVisible(); }),
                  markers.end());
    QCOMPARE(markers.size(), 2);
    for (QQuickItem *marker : markers) {
        // The dot faded out; the sphere is an instance of the map's marker parts.
        QTRY_VERIFY_WITH_TIMEOUT(marker->property("_opacity2D").toDouble() == 0.0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(viewRect.contains(marker->mapToScene(QPointF(marker->width() / 2, marker->height() / 2))), 5000);
    }
    // What the X server shows of the window after the next frame, not a frame drawn again for
    // the grab into a picture of its own.
    QSignalSpy swapped(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(swapped.wait(5000));
    const QImage picture = _window->screen()->grabWindow(_window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(picture.save(_outputDir + QStringLiteral("/flyview_geomap_3d_mission.png")));

    // The route's own colour, or its warning colour where a leg runs below the terrain or over
    // terrain not known yet.
    const QColor lineColour = path->property("lineColor").value<QColor>();
    const QColor collisionColour = path->property("collisionColor").value<QColor>();
    const QColor halfway = QColor::fromRgbF((lineColour.redF() + collisionColour.redF()) / 2,
                                            (lineColour.greenF() + collisionColour.greenF()) / 2,
                                            (lineColour.blueF() + collisionColour.blueF()) / 2);
    const QList<QColor> routeColours{lineColour, collisionColour, halfway};
    for (int i = 0; i + 1 < markers.size(); ++i) {
        const QPointF from = markers[i]->mapToScene(QPointF(markers[i]->width() / 2, markers[i]->height() / 2));
        const QPointF to = markers[i + 1]->mapToScene(QPointF(markers[i + 1]->width() / 2, markers[i + 1]->height() / 2));
        QVERIFY2(QLineF(from, to).length() > 60.0, "a leg long enough on screen to sample");
        const double share = _shareDrawnAlong(picture, from, to, routeColours);
        QVERIFY2(share >= 0.8, qPrintable(QStringLiteral("leg %1 to %2 drawn along %3 of its length")
                                              .arg(markers[i]->property("item").value<QObject *>()->property("sequenceNumber").toInt())
                                              .arg(markers[i + 1]->property("item").value<QObject *>()->property("sequenceNumber").toInt())
                                              .arg(share)));
    }

    // Each marker: white number pixels and, around them, the sphere in the marker's hue.
    for (QQuickItem *marker : markers) {
        const QRect box = marker->mapRectToScene(QRectF(0, 0, marker->width(), marker->height())).toAlignedRect()
                              .intersected(picture.rect());
        const QColor markerColour = marker->property("_markerColor").value<QColor>();
        int white = 0;
        int sphere = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor shown = picture.pixelColor(x, y);
                if (shown.red() > 225 && shown.green() > 225 && shown.blue() > 225) {
                    ++white;
                } else if (shown.saturationF() > 0.4 && qAbs(shown.hslHueF() - markerColour.hslHueF()) < 0.05) {
                    ++sphere;
                }
            }
        }
        const QString seq = marker->property("item").value<QObject *>()->property("sequenceNumber").toString();
        QVERIFY2(white >= 4, qPrintable(QStringLiteral("number of item %1: %2 white pixels").arg(seq).arg(white)));
        QVERIFY2(sphere >= box.width() * box.height() / 8,
                 qPrintable(QStringLiteral("sphere of item %1: %2 pixels of its colour in %3").arg(seq).arg(sphere).arg(box.width() * box.height())));
    }

    // Close by the second of them, looking north, away from the first: the first stands behind
    // the camera and has no marker; turned about the second to look south, it has its marker again.
    QObject *ahead = markers.back()->property("item").value<QObject *>();
    QObject *behind = markers.front()->property("item").value<QObject *>();
    QVERIFY(!behind->property("isCurrentItem").toBool());
    const auto markerMade = [overlay](QObject *item) {
        const QList<QObject *> made = _markers(overlay);
        return std::any_of(made.cbegin(), made.cend(), [item](QObject *marker) { return marker->property("item").value<QObject *>() == item; });
    };
    markers.clear();
    _camera()->lookAt(ahead->property("coordinate").value<QGeoCoordinate>(), 0.0, _camera()->default3DTilt(), 60.0);
    QTRY_VERIFY_WITH_TIMEOUT(!markerMade(behind), 5000);
    QVERIFY(markerMade(ahead));
    _camera()->setHeading(180.0);
    QTRY_VERIFY_WITH_TIMEOUT(markerMade(behind), 5000);
    QVERIFY(markerMade(ahead));

    _camera()->setMode(GeoMapCamera::Mode2D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), 0.0, 5000);
}

double tst_FlyViewGeoMap::_shareDrawnAlong(const QImage &picture, QPointF from, QPointF to, const QList<QColor> &colours)
{
    const auto near = [&colours](const QColor &shown) {
        for (const QColor &colour : colours) {
            if (qAbs(colour.red() - shown.red()) <= 24 && qAbs(colour.green() - shown.green()) <= 24
                && qAbs(colour.blue() - shown.blue()) <= 24) {
                return true;
            }
        }
        return false;
    };
    const int samples = 13;
    int drawn = 0;
    for (int k = 0; k < samples; ++k) {
        const QPointF at = from + (to - from) * (0.2 + 0.6 * k / (samples - 1));
        bool found = false;
        for (int dy = -3; dy <= 3 && !found; ++dy) {
            for (int dx = -3; dx <= 3 && !found; ++dx) {
                const QPoint pixel = at.toPoint() + QPoint(dx, dy);
                found = picture.rect().contains(pixel) && near(picture.pixelColor(pixel));
            }
        }
        drawn += found ? 1 : 0;
    }
    return double(drawn) / samples;
}

// Every vehicle's mission is on the map, each from its own plan: the active vehicle's in full with
// markers that take clicks, the others at half opacity with markers that take none (a click asks
// the active vehicle to fly to the item). Switching the active vehicle swaps the two, and a
// vehicle that leaves takes its mission with it.
void tst_FlyViewGeoMap::everyVehiclesMissionOnTheMap()
{
    QObject *flyViewPlan = _flyView->property("planMasterController").value<QObject *>();
    QVERIFY(flyViewPlan);
    QPointer<Vehicle> first = _linked.vehicle;
    QVERIFY(_planOf(1));
    QCOMPARE(_planOf(1)->property("planMasterController").value<QObject *>(), flyViewPlan);
    // A marker for each item but the planned home, counted from the mission: the markers load
    // one by one, and a count taken from them may be taken halfway.
    QObject *firstMission = flyViewPlan->property("missionController").value<QObject *>();
    QVERIFY(firstMission);
    QObject *firstItems = firstMission->property("visualItems").value<QObject *>();
    QVERIFY(firstItems);
    const int firstMarkers = firstItems->property("count").toInt() - 1;
    QVERIFY(firstMarkers >= 3);
    _viewWholeMission({firstItems});
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(1)).size(), firstMarkers, 5000);

    // A second vehicle, 330 m further north, with a shorter mission of its own.
    VehicleTestSupport::LinkedVehicle second;
    ScriptedVehicle::Options options;
    options.systemId = 2;
    options.heartbeatIntervalMs = 200;
    QVERIFY(second.start(options, QStringLiteral("GeoMap fly view second vehicle"), [](ScriptedVehicle &scripted) {
        scripted.flightState().homeAltitudeAmsl = 100.0;
        scripted.flightState().latitude += 0.003;
        ScriptedVehicleMission::install(scripted)->addWaypoints(3);
    }));
    QPointer<Vehicle> other = second.vehicle;
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), first.data());
    // The connect sequence is off here: the test reads the mission and says the plan request is
    // done, which the connect sequence would do, for both vehicles.
    other->missionManager()->loadFromVehicle();
    other->setInitialPlanRequestComplete();
    first->setInitialPlanRequestComplete();

    QTRY_VERIFY_WITH_TIMEOUT(_planOf(2) != nullptr, 5000);
    QPointer<QQuickItem> secondPlan = _planOf(2);
    QObject *ownPlan = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!secondPlan.isNull() && (ownPlan = secondPlan->property("planMasterController").value<QObject *>()) != nullptr, 20000);
    QVERIFY(ownPlan != flyViewPlan);
    QCOMPARE(ownPlan->property("managerVehicle").value<QObject *>(), other.data());
    QObject *secondMission = ownPlan->property("missionController").value<QObject *>();
    QVERIFY(secondMission);
    QObject *secondItems = secondMission->property("visualItems").value<QObject *>();
    QVERIFY(secondItems);
    QTRY_VERIFY_WITH_TIMEOUT(secondItems->property("count").toInt() >= 3, 20000);
    // Its own plan goes once the fly view's plan serves the vehicle: the count is kept here.
    const int secondMarkers = secondItems->property("count").toInt() - 1;
    _viewWholeMission({firstItems, secondItems});
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(2)).size(), secondMarkers, 5000);
    QVERIFY(secondMarkers < firstMarkers);
    // Its markers stand at its own waypoints, its route runs through them, and the first
    // vehicle's mission is still drawn beside it.
    const double firstLatitude = _linked.scripted->flightState().latitude;
    for (QObject *marker : _markers(_missionOverlayOf(2))) {
        const QGeoCoordinate at = marker->property("item").value<QObject *>()->property("coordinate").value<QGeoCoordinate>();
        QVERIFY2(at.latitude() > firstLatitude + 0.0025, qPrintable(QString::number(at.latitude(), 'f', 6)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(_listOf(findItem(secondPlan, QStringLiteral("flyViewGeoMap_missionPath"))->property("_routePoints")).size() >= 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(1)).size(), firstMarkers, 5000);

    // Which vehicle's mission is the live one: drawn in full, markers taking clicks, and shown
    // through the fly view's own plan.
    const auto checkActive = [&](int activeId, int otherId) {
        for (const int id : {activeId, otherId}) {
            const bool active = id == activeId;
            QQuickItem *plan = _planOf(id);
            QVERIFY(plan);
            // The vehicle manager switches the active vehicle on its next turn.
            QTRY_COMPARE_WITH_TIMEOUT(plan->property("active").toBool(), active, 5000);
            QCOMPARE(_missionOverlayOf(id)->property("pickable").toBool(), active);
            for (const char *name : {"flyViewGeoMap_missionItems", "flyViewGeoMap_missionPath", "flyViewGeoMap_directionArrows"}) {
                QCOMPARE(findItem(plan, QLatin1String(name))->opacity(), active ? 1.0 : 0.5);
            }
            QTRY_VERIFY_WITH_TIMEOUT((plan->property("planMasterController").value<QObject *>() == flyViewPlan) == active, 10000);
        }
    };
    checkActive(1, 2);
    if (QTest::currentTestFailed()) {
        return;
    }

    MultiVehicleManager::instance()->setActiveVehicle(other);
    checkActive(2, 1);
    if (QTest::currentTestFailed()) {
        return;
    }
    // The first vehicle's mission, now from a plan of its own, keeps all its markers.
    QObject *firstOwn = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((firstOwn = _planOf(1)->property("planMasterController").value<QObject *>()) != nullptr, 10000);
    QVERIFY(firstOwn != flyViewPlan);
    QCOMPARE(firstOwn->property("managerVehicle").value<QObject *>(), first.data());
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(1)).size(), firstMarkers, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(2)).size(), secondMarkers, 20000);

    MultiVehicleManager::instance()->setActiveVehicle(first);
    checkActive(1, 2);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The second vehicle leaves: its mission goes, the first one's stays.
    LinkManager::instance()->disconnectLink(second.config->link());
    QTRY_VERIFY_WITH_TIMEOUT(other.isNull(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(secondPlan.isNull() && _planOf(2) == nullptr, 5000);
    QVERIFY(_planOf(1));
    // Back on the fly view's plan, whose markers were built again when it took the vehicle back.
    QTRY_COMPARE_WITH_TIMEOUT(_markers(_missionOverlayOf(1)).size(), firstMarkers, 5000);
    second.scripted.reset();
}

// The measuring tool's path and its ends show on the GeoMap while it measures, and go with it.
void tst_FlyViewGeoMap::measurementOnTheMap()
{
    QObject *measurement = _window->findChild<QObject *>(QStringLiteral("drovi_flyMeasurement"));
    QVERIFY(measurement);
    QVERIFY(QMetaObject::invokeMethod(measurement, "start"));
    QTRY_VERIFY(_geoMap->property("measurement").value<QObject *>() == measurement);
    QVariant first;
    QVariant second;
    QVERIFY(QMetaObject::invokeMethod(_adapter, "toCoordinate", Q_RETURN_ARG(QVariant, first),
                                      Q_ARG(QVariant, QPointF(_adapter->width() * 0.4, _adapter->height() * 0.5)), Q_ARG(QVariant, false)));
    QVERIFY(QMetaObject::invokeMethod(_adapter, "toCoordinate", Q_RETURN_ARG(QVariant, second),
                                      Q_ARG(QVariant, QPointF(_adapter->width() * 0.6, _adapter->height() * 0.4)), Q_ARG(QVariant, false)));
    QVERIFY(QMetaObject::invokeMethod(measurement, "pick", Q_ARG(QGeoCoordinate, first.value<QGeoCoordinate>())));
    QVERIFY(QMetaObject::invokeMethod(measurement, "pick", Q_ARG(QGeoCoordinate, second.value<QGeoCoordinate>())));

    QQuickItem *path = findItem(_geoMap, QStringLiteral("flyViewGeoMap_measurementPath"));
    QQuickItem *pointA = findItem(_geoMap, QStringLiteral("flyViewGeoMap_measurementPointA"));
    QQuickItem *pointB = findItem(_geoMap, QStringLiteral("flyViewGeoMap_measurementPointB"));
    QVERIFY(path && pointA && pointB);
    QTRY_VERIFY(path->isVisible());
    QVERIFY(pointA->isVisible() && pointB->isVisible());
    QVERIFY(pointB->property("coordinate").value<QGeoCoordinate>().distanceTo(second.value<QGeoCoordinate>()) < 0.5);

    QVERIFY(QMetaObject::invokeMethod(measurement, "stop"));
    QTRY_VERIFY(!path->isVisible());
    QVERIFY(!pointA->isVisible() && !pointB->isVisible());
}

namespace {

// The trail's colour on screen: pure red, give or take a step of the colour conversion.
bool isTrailRed(QRgb pixel)
{
    return qRed(pixel) >= 254 && qGreen(pixel) <= 1 && qBlue(pixel) <= 1;
}

// The lit wings of the dart: a strong red, but not the trail's.
bool isDartRed(QRgb pixel)
{
    return !isTrailRed(pixel) && qRed(pixel) >= 100 && qRed(pixel) >= 2.5 * qGreen(pixel) && qRed(pixel) >= 2.5 * qBlue(pixel);
}

// The pixel the point lies in.
QPoint pixelAt(const QPointF &point)
{
    return QPoint(int(std::floor(point.x())), int(std::floor(point.y())));
}

double distanceToSegment(const QPointF &point, const QPointF &from, const QPointF &to)
{
    const QPointF along = to - from;
    const double lengthSquared = QPointF::dotProduct(along, along);
    const double t = lengthSquared > 0.0 ? qBound(0.0, QPointF::dotProduct(point - from, along) / lengthSquared, 1.0) : 0.0;
    const QPointF offset = point - (from + t * along);
    return std::hypot(offset.x(), offset.y());
}

} // namespace

// The active vehicle flies a route at 10 Hz over the link, 600 m west-south-west of home where
// nothing else is drawn: its track keeps the corners of the route and nothing between them (a
// step of 2 m or less is no point, and a turn of less than 1.5 degrees moves the last point on),
// the trail takes the track point by point without building itself anew and is drawn pure red
// along it and nowhere else, in 3D the dart stands at the vehicle, and the camera follows the
// vehicle until the operator drags the map.
void tst_FlyViewGeoMap::flownRouteOnTheMap()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));
    ScriptedVehicle &scripted = *_linked.scripted;
    Vehicle *vehicle = _linked.vehicle;
    QVERIFY(vehicle);
    auto *tracker = _geoMap->property("positionTracker").value<MapPositionTracker *>();
    auto *scene = _geoMap->property("scene").value<GeoScene *>();
    auto *surface = _geoMap->property("surfaceModel").value<SurfacePatchModel *>();
    QQuickItem *trail = findItem(_geoMap, QStringLiteral("flyViewGeoMap_flightPath"));
    QQuickItem *marker = findItem(_geoMap, QStringLiteral("flyViewGeoMap_vehicle_1"));
    QVERIFY(tracker && scene && surface && trail && marker);
    auto *ribbon = qobject_cast<FlightPathGeometry *>(trail->property("_geometry").value<QObject *>());
    QVERIFY(ribbon);
    // The line that stands in for the newest track from above ends at the vehicle: it lies under
    // the vehicle's icon, and over the map's 3D view.
    QQuickItem *heldLine = findItem(_geoMap, QStringLiteral("geoMapFlightPathHeldLine"));
    QQuickItem *viewport = findItem(_geoMap, QStringLiteral("geoMapViewport"));
    QVERIFY(heldLine && viewport);
    QCOMPARE(heldLine->parentItem(), marker->parentItem());
    QCOMPARE(viewport->parentItem(), marker->parentItem());
    QVERIFY2(heldLine->z() < marker->z() && heldLine->z() > viewport->z(),
             qPrintable(QStringLiteral("line %1, icon %2, 3D view %3").arg(heldLine->z()).arg(marker->z()).arg(viewport->z())));
    Fact *follow = SettingsManager::instance()->flyViewSettings()->keepMapCenteredOnVehicle();
    const QVariant savedFollow = follow->rawValue();
    const auto restore = qScopeGuard([&]() {
        follow->setRawValue(savedFollow);
        tracker->setFollowPauseInterval(MapPositionTracker::kFollowPauseMs);
        _camera()->setMode(GeoMapCamera::Mode2D);
    });
    _camera()->setMode(GeoMapCamera::Mode2D);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), 0.0, 5000);
    // A pause left by an earlier gesture runs out first; the operator's drag below pauses for the
    // rest of the flight.
    QTRY_VERIFY_WITH_TIMEOUT(!tracker->followPaused() && !tracker->userInteracting(), 15000);
    tracker->setFollowPauseInterval(10 * 60 * 1000);

    // Armed again, hovering 30 m over home: the track starts empty.
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->homePosition().isValid() && vehicle->coordinate().isValid(), 10000);
    scripted.setArmed(false);
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    ScriptedVehicle::FlightState &state = scripted.flightState();
    state.orbitRadius = 0.0;
    state.relativeAltitude = state.targetRelativeAltitude = 30.0;
    scripted.setArmed(true);
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    TrajectoryPoints *track = vehicle->trajectoryPoints();
    QVERIFY(track->list().isEmpty());
    QTRY_COMPARE(ribbon->pointCount(), 0);
    QSignalSpy added(track, &TrajectoryPoints::pointAdded);
    QSignalSpy moved(track, &TrajectoryPoints::updateLastPoint);
    const int rebuilds = ribbon->fullRebuildCount();

    // The route: legs from the start, then straight back to it. A corner where the heading turns
    // by less than 1.5 degrees is no corner of the track.
    struct Leg
    {
        double azimuth;
        double metres;
        bool cornerKept;
    };
    const Leg legs[] = {
        {0.0, 48.0, true},     // then a turn of 90 degrees
        {90.0, 24.0, true},    // 3 degrees
        {93.0, 24.0, true},    // 87 degrees
        {180.0, 24.0, false},  // 1 degree: the segment goes on
        {181.0, 24.0, true},   // about 88 degrees, back to the start
    };
    const QGeoCoordinate start = vehicle->homePosition().atDistanceAndAzimuth(600.0, 240.0);
    QList<QGeoCoordinate> corners = {start};
    QList<QGeoCoordinate> kept = {start};
    for (const Leg &leg : legs) {
        corners << corners.constLast().atDistanceAndAzimuth(leg.metres, leg.azimuth);
        if (leg.cornerKept) {
            kept << corners.constLast();
        }
    }
    corners << start;
    kept << start;
    // The imagery there, at whichever zoom the surface shows it, has neither the trail's nor the
    // dart's colours.
    for (int zoom = 0; zoom <= 20; ++zoom) {
        for (const double metres : {0.0, 75.0, 150.0}) {
            for (const double azimuth : {0.0, 90.0, 180.0, 270.0}) {
                const QRgb served = _servedColour(start.atDistanceAndAzimuth(metres, azimuth), zoom).rgb();
                QVERIFY2(!isTrailRed(served) && !isDartRed(served), qPrintable(QStringLiteral("imagery at zoom %1").arg(zoom)));
            }
        }
    }
    ScriptedVehicleRoute route(scripted, corners);
    route.setPacedBy([vehicle](const QGeoCoordinate &sent) { return vehicle->coordinate().distanceTo(sent) < 0.05; });

    // Following: the camera stays on the vehicle as it flies the first leg.
    follow->setRawValue(true);
    route.flyTo(1);
    QTRY_COMPARE_WITH_TIMEOUT(route.reachedCorner(), 1, 20000);
    // From above the trail takes each new point as the vehicle is shown there: none is held back.
    QTRY_VERIFY_WITH_TIMEOUT(ribbon->lastCoordinate().distanceTo(corners.at(1)) < 2.5, 500);
    QTRY_VERIFY_WITH_TIMEOUT(_camera()->center().distanceTo(corners.at(1)) < 0.5, 5000);

    // The operator drags the map: the camera stays where the drag left it while the vehicle
    // flies the rest of the route.
    const QPoint from = _geoMap->mapToScene(QPointF(_geoMap->width() * 0.35, _geoMap->height() * 0.6)).toPoint();
    const QPoint to = from + QPoint(160, -90);
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(_window, from + (to - from) * i / 10);
    }
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(tracker->followPaused());
    const QGeoCoordinate dragged = _camera()->center();
    QVERIFY2(dragged.distanceTo(corners.at(1)) > 20.0, qPrintable(QString::number(dragged.distanceTo(corners.at(1)))));
    route.flyTo(int(corners.size()) - 1);
    QTRY_COMPARE_WITH_TIMEOUT(route.reachedCorner(), int(corners.size()) - 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(tracker->vehicleCoordinate().isValid() && tracker->vehicleCoordinate().distanceTo(start) < 0.5, 5000);
    QVERIFY2(_camera()->center().distanceTo(dragged) < 0.01, qPrintable(QString::number(_camera()->center().distanceTo(dragged))));

    // The track: the kept corners. Every second step lies more than 2 m from the last point kept;
    // each of those either starts a segment or moves the segment's end.
    const QVariantList points = track->list();
    QCOMPARE(points.size(), kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const double off = points.at(i).value<QGeoCoordinate>().distanceTo(kept.at(i));
        QVERIFY2(off < 0.05, qPrintable(QStringLiteral("point %1 is %2 m off").arg(i).arg(off)));
    }
    int farEnoughSteps = 1;
    for (qsizetype leg = 0; leg + 1 < corners.size(); ++leg) {
        farEnoughSteps += route.stepsOfLeg(int(leg)) / 2;
    }
    QCOMPARE(added.count(), kept.size());
    QCOMPARE(moved.count(), farEnoughSteps - kept.size());

    // The trail holds the same points, relative to the first, having built itself whole only for
    // its first two.
    QTRY_VERIFY_WITH_TIMEOUT(ribbon->lastCoordinate().distanceTo(points.constLast().value<QGeoCoordinate>()) < 0.01, 5000);
    QCOMPARE(ribbon->pointCount(), kept.size());
    QCOMPARE(ribbon->fullRebuildCount() - rebuilds, 2);
    const QByteArray vertices = ribbon->vertexBytes();
    QCOMPARE(vertices.size(), kept.size() * FlightPathGeometry::kBytesPerPoint);
    const QPointF origin = TileMath::coordinateToMercator(points.constFirst().value<QGeoCoordinate>());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        float position[3];
        std::memcpy(position, vertices.constData() + i * FlightPathGeometry::kBytesPerPoint, sizeof(position));
        const QPointF expected = TileMath::coordinateToMercator(points.at(i).value<QGeoCoordinate>()) - origin;
        QVERIFY2(qAbs(position[0] - expected.x()) < 0.01 && qAbs(position[1] - expected.y()) < 0.01 && qAbs(position[2]) < 0.01,
                 qPrintable(QStringLiteral("vertex %1").arg(i)));
    }

    // On screen, top-down and close: the trail in red exactly along the track.
    follow->setRawValue(false);
    QGeoRectangle bounds(kept);
    QVariant accepted;
    QVERIFY(QMetaObject::invokeMethod(_adapter, "centerOnCoordinate", Q_RETURN_ARG(QVariant, accepted),
                                      Q_ARG(QVariant, QVariant::fromValue(bounds.center()))));
    QVERIFY(accepted.toBool());
    QVERIFY(_adapter->setProperty("zoomLevel", 18.5));
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    const auto onScreen = [&](const QGeoCoordinate &coordinate) {
        const QVariant point = scene->screenPositionFor(coordinate);
        return point.isValid() ? _geoMap->mapToScene(point.toPointF()) : QPointF(-1e6, -1e6);
    };
    const double trailAltitude = trail->property("coordinate").value<QGeoCoordinate>().altitude();
    QList<QPointF> drawn;
    for (const QGeoCoordinate &point : kept) {
        drawn << onScreen(QGeoCoordinate(point.latitude(), point.longitude(), trailAltitude));
    }
    const QPointF vehicleAt = onScreen(marker->property("coordinate").value<QGeoCoordinate>());
    const double iconRadius = marker->property("size").toDouble() / 2 + 2;
    const double halfWidth = trail->property("lineWidth").toDouble() / 2;
    QImage flat;
    QVERIFY(_save(QStringLiteral("flyview_geomap_route_2d.png"), &flat));
    const QRect around = QPolygonF(drawn).boundingRect().toAlignedRect().adjusted(-30, -30, 30, 30);
    QVERIFY2(flat.rect().contains(around), "the route is on screen");
    const auto nearestEdge = [&](const QPointF &point) {
        double nearest = std::numeric_limits<double>::max();
        for (qsizetype i = 0; i + 1 < drawn.size(); ++i) {
            nearest = qMin(nearest, distanceToSegment(point, drawn.at(i), drawn.at(i + 1)));
        }
        return nearest;
    };
    for (qsizetype i = 0; i + 1 < drawn.size(); ++i) {
        for (const double t : {0.2, 0.4, 0.6, 0.8}) {
            const QPointF point = drawn.at(i) + t * (drawn.at(i + 1) - drawn.at(i));
            if (QLineF(point, vehicleAt).length() > iconRadius) {
                const QColor shown = flat.pixelColor(pixelAt(point));
                QVERIFY2(isTrailRed(shown.rgb()), qPrintable(QStringLiteral("edge %1 at %2: %3").arg(i).arg(t).arg(shown.name())));
            }
        }
    }
    int red = 0;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (isTrailRed(flat.pixel(x, y))) {
                ++red;
                const double off = nearestEdge(QPointF(x + 0.5, y + 0.5));
                QVERIFY2(off <= halfWidth + 1.0, qPrintable(QStringLiteral("red at %1,%2, %3 px off the track").arg(x).arg(y).arg(off)));
            }
        }
    }
    QVERIFY(red > 0);

    // In 3D: the dart at the vehicle instead of the icon, and the trail at flight height.
    QQuickItem *modeButton = _item("geoMapModeButton");
    QVERIFY(modeButton);
    _click(modeButton);
    QTRY_COMPARE_WITH_TIMEOUT(_camera()->tilt(), _camera()->default3DTilt(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(scene->terrainScale(), 1.0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(geoMapSurfaceSettled(surface), 15000);
    QCOMPARE(marker->property("contentOpacity2D").toDouble(), 0.0);
    QVERIFY(marker->property("node3D").value<QObject *>());
    const double heading = marker->property("_heading").toDouble();
    const double closingHeading = corners.at(corners.size() - 2).azimuthTo(start);
    QVERIFY2(qAbs(std::remainder(heading - closingHeading, 360.0)) < 1.0, qPrintable(QString::number(heading)));
    QImage tilted;
    QVERIFY(_save(QStringLiteral("flyview_geomap_route_3d.png"), &tilted));
    const QPointF dartAt = onScreen(marker->property("coordinate").value<QGeoCoordinate>());
    int dart = 0;
    for (int y = int(dartAt.y() - iconRadius); y <= int(dartAt.y() + iconRadius); ++y) {
        for (int x = int(dartAt.x() - iconRadius); x <= int(dartAt.x() + iconRadius); ++x) {
            if (tilted.valid(x, y) && isDartRed(tilted.pixel(x, y))) {
                ++dart;
            }
        }
    }
    QVERIFY2(dart >= 100, qPrintable(QString::number(dart)));
    for (qsizetype i = 0; i + 1 < kept.size(); ++i) {
        const QPointF middle = (onScreen(QGeoCoordinate(kept.at(i).latitude(), kept.at(i).longitude(), trailAltitude))
                                + onScreen(QGeoCoordinate(kept.at(i + 1).latitude(), kept.at(i + 1).longitude(), trailAltitude))) / 2;
        const QColor shown = tilted.pixelColor(pixelAt(middle));
        QVERIFY2(isTrailRed(shown.rgb()), qPrintable(QStringLiteral("edge %1 in 3D: %2").arg(i).arg(shown.name())));
    }
}

#include "tst_FlyViewGeoMap.moc"
