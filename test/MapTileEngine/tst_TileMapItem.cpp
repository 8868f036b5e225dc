// The tile map item: camera conversions, fitting (across the antimeridian), gestures, tiles from
// a local server through the cache (and from the cache alone for a second map), the parent-tile
// fallback, and map items placed at coordinates.

#include "AppSettings.h"
#include "FlightMapSettings.h"
#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapQuickItem.h"
#include "MapShapeItems.h"
#include "MapTileLoader.h"
#include "MapTileTestSupport.h"
#include "IncrementalListModel.h"
#include "MapType.h"
#include "QmlObjectListModel.h"
#include "SettingsTestHelpers.h"
#include "TileMapItem.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtPositioning/QGeoPath>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

bool near(const QPointF &a, const QPointF &b, double tolerance = 0.5)
{
    return (std::abs(a.x() - b.x()) <= tolerance) && (std::abs(a.y() - b.y()) <= tolerance);
}

} // namespace

/// A line between two coordinates with a warning flag, as the lines view reads it.
class TestSegment : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate coordinate1 MEMBER coordinate1 NOTIFY coordinate1Changed)
    Q_PROPERTY(QGeoCoordinate coordinate2 MEMBER coordinate2 NOTIFY coordinate2Changed)
    Q_PROPERTY(bool alert MEMBER alert NOTIFY alertChanged)

public:
    TestSegment(const QGeoCoordinate &from, const QGeoCoordinate &to, QObject *parent)
        : QObject(parent), coordinate1(from), coordinate2(to) {}

    QGeoCoordinate coordinate1;
    QGeoCoordinate coordinate2;
    bool alert = false;

signals:
    void coordinate1Changed();
    void coordinate2Changed();
    void alertChanged();
};

class tst_TileMapItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void coordinatesRoundTripAtAnyBearing();
    void panAndAlignMoveTheCentre();
    void zoomStaysWithinLimits();
    void fitsRegionsAcrossTheAntimeridian();
    void visibleRegionCoversTheViewport();
    void wheelZoomKeepsThePointUnderTheCursor();
    void clickDragAndPressAndHold();
    void tilesComeFromTheServerThenFromTheCache();
    void missingTilesShowTheirParentScaled();
    void quickItemsFollowTheCamera();
    void shapesProjectAndStayWholeAcrossTheAntimeridian();
    void itemViewMakesOneItemPerRow();
    void segmentLinesFollowRowsAndTheirObjects();
    void segmentLinesWalkALargeModelOverPasses();
    void flightMapTakesItsMapTypeFromTheSettings();
    void tilesDecodeOpaqueWhenEveryPixelIs_data();
    void tilesDecodeOpaqueWhenEveryPixelIs();
    void decodedTilesOfOneViewAlwaysFit();

private:
    TileMapItem *_show(const QByteArray &qml);

    QTemporaryDir _dir;
    HttpTestServer _server;
    HttpTestServer _outside; ///< stands in for every remote address
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickView> _view;
    int _viewCount = 0;
};

void tst_TileMapItem::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TileMapItem"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    // Run by hand or by ctest, no request leaves this machine: maps are offline unless a test
    // lets them load (from the local server), and every request for a remote address goes to a
    // local stand-in proxy that refuses it (loopback addresses are never sent to a proxy).
    qputenv("MOX_MAP_TILES_OFFLINE", "1");
    QVERIFY(_outside.listen());
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), _outside.port()));
    QVERIFY(_server.listen());
    MapTileTestSupport::serveTiles(_server);
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(MapTileTestSupport::urlTemplate(_server, QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void tst_TileMapItem::cleanupTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QStringList remote;
    for (const HttpTestServer::Request &request : _outside.requests()) {
        remote.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target);
    }
    QVERIFY2(remote.isEmpty(), qPrintable(remote.join(QLatin1Char('\n'))));
    MOXMapEngine::instance()->shutdown();
    SettingsTestHelpers::destroyManager();
}

void tst_TileMapItem::cleanup()
{
    _view.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

TileMapItem *tst_TileMapItem::_show(const QByteArray &qml)
{
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(800, 600);
    QFile file(_dir.filePath(QStringLiteral("view_%1.qml").arg(++_viewCount)));
    if (!file.open(QIODevice::WriteOnly)) {
        return nullptr;
    }
    file.write(qml);
    file.close();
    _view->setSource(QUrl::fromLocalFile(file.fileName()));
    if (_view->status() != QQuickView::Ready) {
        qWarning() << _view->errors();
        return nullptr;
    }
    _view->show();
    if (!QTest::qWaitForWindowExposed(_view.get())) {
        return nullptr;
    }
    return qobject_cast<TileMapItem *>(_view->rootObject());
}

void tst_TileMapItem::coordinatesRoundTripAtAnyBearing()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 12 }");
    QVERIFY(map);
    map->setCenter(QGeoCoordinate(47.3769, 8.5417));
    QVERIFY(near(map->fromCoordinate(map->center()), QPointF(400, 300)));
    for (const double bearing : {0.0, 30.0, 90.0, 200.0}) {
        map->setBearing(bearing);
        for (const QPointF &point : {QPointF(10, 20), QPointF(790, 590), QPointF(400, 100)}) {
            const QGeoCoordinate coordinate = map->toCoordinate(point);
            QVERIFY(coordinate.isValid());
            QVERIFY2(near(map->fromCoordinate(coordinate), point, 1e-3), qPrintable(QString::number(bearing)));
        }
    }
    // Bearing 90: east is up.
    map->setBearing(90);
    const QPointF east = map->fromCoordinate(QGeoCoordinate(47.3769, 8.56));
    QVERIFY(east.y() < 300 && std::abs(east.x() - 400) < 1);
    // Clipping.
    QVERIFY(std::isnan(map->fromCoordinate(QGeoCoordinate(0, 0)).x()));
    QVERIFY(!std::isnan(map->fromCoordinate(QGeoCoordinate(0, 0), false).x()));
    QVERIFY(!map->toCoordinate(QPointF(-5, 10)).isValid());
    QVERIFY(map->toCoordinate(QPointF(-5, 10), false).isValid());
}

void tst_TileMapItem::panAndAlignMoveTheCentre()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 10 }");
    QVERIFY(map);
    map->setCenter(QGeoCoordinate(10, 20));
    const QGeoCoordinate right = map->toCoordinate(QPointF(500, 300));
    map->pan(100, 0);
    QVERIFY(map->center().distanceTo(right) < 1.0);

    const QGeoCoordinate target(10.05, 20.05);
    map->alignCoordinateToPoint(target, QPointF(100, 100));
    QVERIFY(near(map->fromCoordinate(target), QPointF(100, 100), 1e-3));

    // Panning over the antimeridian wraps the centre.
    map->setCenter(QGeoCoordinate(0, 179.99));
    map->pan(200, 0);
    QVERIFY(map->center().longitude() < -179.0);
}

void tst_TileMapItem::zoomStaysWithinLimits()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 5 }");
    QVERIFY(map);
    QSignalSpy zoomChanged(map, &TileMapItem::zoomLevelChanged);
    map->setZoomLevel(40);
    QCOMPARE(map->zoomLevel(), 23.0);
    map->setZoomLevel(-3);
    QCOMPARE(map->zoomLevel(), 2.0);
    map->setMaximumZoomLevel(10);
    map->setZoomLevel(15);
    QCOMPARE(map->zoomLevel(), 10.0);
    map->setZoomLevel(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(map->zoomLevel(), 10.0);
    const int changes = zoomChanged.count();
    map->setZoomLevel(10);
    QCOMPARE(zoomChanged.count(), changes);
}

void tst_TileMapItem::fitsRegionsAcrossTheAntimeridian()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600 }");
    QVERIFY(map);
    // A rectangle whose west edge is east of its east edge crosses the antimeridian.
    map->fitViewportToGeoShape(QVariant::fromValue(QGeoRectangle(QGeoCoordinate(10, 170), QGeoCoordinate(-10, -170))), 20);
    QVERIFY2(std::abs(std::abs(map->center().longitude()) - 180.0) < 0.01, qPrintable(QString::number(map->center().longitude())));
    for (const QGeoCoordinate &corner : {QGeoCoordinate(10, 170), QGeoCoordinate(-10, -170)}) {
        const QPointF point = map->fromCoordinate(corner, false);
        QVERIFY(point.x() >= 19 && point.x() <= 781 && point.y() >= 19 && point.y() <= 581);
    }
    // Tight: the 20 degree square is as tall as the height less the margins, within one pixel.
    QVERIFY(std::abs((map->fromCoordinate(QGeoCoordinate(-10, 180), false).y() - map->fromCoordinate(QGeoCoordinate(10, 180), false).y()) - 560)
            < 1.0);

    // A path over the antimeridian is fitted the short way round.
    QGeoPath path;
    path.addCoordinate(QGeoCoordinate(-17.0, 178.5));
    path.addCoordinate(QGeoCoordinate(-18.0, -179.5));
    map->fitViewportToGeoShape(QVariant::fromValue(path), 0);
    QVERIFY(map->zoomLevel() > 6);
    QVERIFY(std::abs(map->center().longitude()) > 179.0);

    // A rotated map still shows the whole region.
    map->setBearing(45);
    map->fitViewportToGeoShape(QVariant::fromValue(QGeoRectangle(QGeoCoordinate(47.5, 8.4), QGeoCoordinate(47.3, 8.6))), 0);
    for (const QGeoCoordinate &corner : {QGeoCoordinate(47.5, 8.4), QGeoCoordinate(47.3, 8.6), QGeoCoordinate(47.5, 8.6), QGeoCoordinate(47.3, 8.4)}) {
        const QPointF point = map->fromCoordinate(corner, false);
        QVERIFY(point.x() >= -0.5 && point.x() <= 800.5 && point.y() >= -0.5 && point.y() <= 600.5);
    }
}

void tst_TileMapItem::visibleRegionCoversTheViewport()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 8 }");
    QVERIFY(map);
    map->setCenter(QGeoCoordinate(47, 8));
    const QGeoRectangle region(map->visibleRegion());
    QVERIFY(region.isValid());
    QVERIFY(region.contains(QGeoCoordinate(47, 8)));
    QVERIFY(std::abs(region.topLeft().latitude() - map->toCoordinate(QPointF(0, 0)).latitude()) < 1e-9);

    // Setting the visible region fits it, every time.
    const QGeoRectangle wanted(QGeoCoordinate(48, 7), QGeoCoordinate(46, 9));
    map->setVisibleRegion(wanted);
    const QGeoCoordinate firstCenter = map->center();
    map->pan(300, 200);
    map->setVisibleRegion(wanted);
    QVERIFY(map->center().distanceTo(firstCenter) < 1.0);
    const QGeoRectangle shown(map->visibleRegion());
    QVERIFY(shown.contains(wanted.topLeft()) || std::abs(shown.topLeft().latitude() - 48) < 1e-6);
}

void tst_TileMapItem::wheelZoomKeepsThePointUnderTheCursor()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 10 }");
    QVERIFY(map);
    map->setCenter(QGeoCoordinate(47, 8));
    const QPointF cursor(200, 150);
    const QGeoCoordinate under = map->toCoordinate(cursor);
    QWheelEvent wheel(cursor, _view->mapToGlobal(cursor.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(_view.get(), &wheel);
    QCOMPARE(map->zoomLevel(), 11.0);
    QVERIFY(near(map->fromCoordinate(under), cursor, 0.01));

    map->setZoomEnabled(false);
    QCoreApplication::sendEvent(_view.get(), &wheel);
    QCOMPARE(map->zoomLevel(), 11.0);
}

void tst_TileMapItem::clickDragAndPressAndHold()
{
    TileMapItem *map = _show("import Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 10 }");
    QVERIFY(map);
    map->setCenter(QGeoCoordinate(47, 8));
    QSignalSpy clicked(map, &TileMapItem::mapClicked);
    QSignalSpy panStart(map, &TileMapItem::mapPanStart);
    QSignalSpy panStop(map, &TileMapItem::mapPanStop);
    QSignalSpy held(map, &TileMapItem::mapPressAndHold);
    QSignalSpy rightClicked(map, &TileMapItem::mapRightClicked);

    QTest::mouseClick(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 10000);
    QCOMPARE(clicked.first().at(0).toPointF(), QPointF(300, 200));

    // A drag moves the map with the pointer (and is no click).
    map->setFlickEnabled(false);
    const QGeoCoordinate grabbed = map->toCoordinate(QPointF(300, 200));
    QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(_view.get(), QPoint(300 + (step * 10), 200 + (step * 5)));
    }
    QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 250));
    QCOMPARE(panStart.count(), 1);
    QCOMPARE(panStop.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(near(map->fromCoordinate(grabbed), QPointF(400, 250), 1.5));

    // Press and hold: its own signal, no click.
    QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(held.count(), 1, 10000);
    QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(clicked.count(), 1);

    QTest::mouseClick(_view.get(), Qt::RightButton, Qt::NoModifier, QPoint(50, 60));
    QCOMPARE(rightClicked.count(), 1);
}

void tst_TileMapItem::tilesComeFromTheServerThenFromTheCache()
{
    MOXTileNetworkAvailability::setForced(true); // the tile server is local; other maps stay offline
    const QByteArray qml = "import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\nTileMap { width: 800; height: 600; zoomLevel: 5;"
                           "  center: QtPositioning.coordinate(47, 8);"
                           "  Component.onCompleted: activeMapType = mapTypeByName('CustomURL Custom') }\n";
    TileMapItem *map = _show(qml);
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->tileLoader() && (map->pendingTileCount() == 0) && !map->drawList().isEmpty(), 30000);
    const int downloaded = MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/5/"));
    QVERIFY(downloaded >= 12); // 800 x 600 at zoom 5 touches at least 4 x 3 tiles
    QCOMPARE(map->tileZoomLevel(), 5);
    for (const TileDrawEntry &entry : map->drawList()) {
        QCOMPARE(entry.spec.zoom, 5);
        QCOMPARE(entry.spec.mapId, 39);
        QVERIFY(entry.source.isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(map->drawnTileQuads() == map->drawList().size(), 10000);

    // A new map over the same place loads its zoom-5 tiles from the cache: no request at zoom 5.
    // (A coarser stand-in tile whose download the first map dropped when it closed may still be
    // fetched: such downloads are the only requests the second map may make.)
    QTest::qWait(500); // the worker stores the downloads
    _view.reset();
    const int allBefore = MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/"));
    TileMapItem *second = _show(qml);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->tileLoader() && (second->pendingTileCount() == 0) && !second->drawList().isEmpty(), 30000);
    QCOMPARE(MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/5/")), downloaded);
    QVERIFY(second->tileLoader()->downloads() <= quint64(MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/")) - allBefore));
}

void tst_TileMapItem::missingTilesShowTheirParentScaled()
{
    MOXTileNetworkAvailability::setForced(true); // the tile server is local; other maps stay offline
    TileMapItem *map = _show("import QtQuick\nimport Aerivon.FlightMap\nimport QtPositioning\nTileMap { width: 512; height: 512; zoomLevel: 3;"
                             "  center: QtPositioning.coordinate(20, 20);"
                             "  Component.onCompleted: activeMapType = mapTypeByName('CustomURL Custom') }");
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->tileLoader() && (map->pendingTileCount() == 0) && !map->drawList().isEmpty(), 30000);

    // Zoom 4 tiles never arrive: their zoom-3 parents are drawn in their place, a quarter each.
    HttpTestServer::Response never = HttpTestServer::Response::ok(QByteArray(), QByteArrayLiteral("image/png"));
    never.delayMs = 60000;
    _server.setPrefixRoute(QStringLiteral("/tiles/4/"), [never](const HttpTestServer::Request &) { return never; });
    map->setZoomLevel(4);
    QTRY_VERIFY_WITH_TIMEOUT(!map->drawList().isEmpty() && (map->tileZoomLevel() == 4), 10000);
    int parents = 0;
    for (const TileDrawEntry &entry : map->drawList()) {
        if (entry.spec.zoom == 3) {
            ++parents;
            QCOMPARE(entry.source.width(), 128.0);
            QCOMPARE(entry.target.width(), 256.0);
        }
    }
    QVERIFY(parents >= 4);
    _server.setPrefixRoute(QStringLiteral("/tiles/4/"), [](const HttpTestServer::Request &request) {
        return HttpTestServer::Response::ok(MapTileTestSupport::pngTile(1, 1, 4), QByteArrayLiteral("image/png"));
    });
}

void tst_TileMapItem::quickItemsFollowTheCamera()
{
    TileMapItem *map = _show("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                             "TileMap { width: 800; height: 600; zoomLevel: 12; center: QtPositioning.coordinate(47, 8)\n"
                             "  MapQuickItem { objectName: 'marker'; coordinate: QtPositioning.coordinate(47.01, 8.02);"
                             "    anchorPoint.x: 10; anchorPoint.y: 20; sourceItem: Rectangle { width: 20; height: 40 } }\n"
                             "  MapItemGroup { MapQuickItem { objectName: 'grouped'; coordinate: QtPositioning.coordinate(46.99, 7.98);"
                             "    sourceItem: Rectangle { width: 4; height: 4 } } }\n"
                             "}");
    QVERIFY(map);
    auto *marker = map->findChild<MapQuickItem *>(QStringLiteral("marker"));
    auto *grouped = map->findChild<MapQuickItem *>(QStringLiteral("grouped"));
    QVERIFY(marker && grouped);
    QCOMPARE(marker->size(), QSizeF(20, 40));
    auto placed = [map](MapQuickItem *item) {
        const QPointF anchor = item->mapToItem(map, item->anchorPoint());
        return near(anchor, map->fromCoordinate(item->coordinate(), false), 0.5);
    };
    QTRY_VERIFY_WITH_TIMEOUT(placed(marker) && placed(grouped), 10000);
    // Panning shifts the items without placing them again; a pan beyond the view, or a turn, does.
    const quint64 layouts = map->itemLayouts();
    map->pan(123, -45);
    QVERIFY(placed(marker) && placed(grouped));
    map->pan(-20, 31);
    QVERIFY(placed(marker) && placed(grouped));
    QCOMPARE(map->itemLayouts(), layouts);
    map->pan(2000, 0);
    QTRY_VERIFY_WITH_TIMEOUT(map->itemLayouts() > layouts, 10000);
    map->pan(-2000, 0);
    map->setBearing(30);
    QTRY_VERIFY_WITH_TIMEOUT(placed(marker) && placed(grouped), 10000);
    marker->setCoordinate(QGeoCoordinate(47.005, 8.001));
    QVERIFY(placed(marker));
    QCOMPARE(map->mapItems().size(), 3);
    // A zoom after a pan places an item inside a group where it belongs at once, also when the
    // item was on the map before its group (as a delegate's items can be): the group is placed
    // before what is inside it (placed after, the item kept the group's earlier shift).
    auto *laterGroup = new MapItemGroup();
    laterGroup->setParentItem(map);
    marker->setParentItem(laterGroup);
    QTRY_VERIFY_WITH_TIMEOUT(placed(marker), 10000);
    map->pan(-37, 52);
    QVERIFY(placed(marker) && placed(grouped));
    const quint64 beforeZoom = map->itemLayouts();
    map->setZoomLevel(12.5);
    QTRY_VERIFY_WITH_TIMEOUT(map->itemLayouts() > beforeZoom, 10000);
    QVERIFY(placed(marker));
    QVERIFY(placed(grouped));
    // A pan moves an item held by a plain item inside a group once, with the group.
    auto *holder = new QQuickItem(laterGroup);
    marker->setParentItem(holder);
    QTRY_VERIFY_WITH_TIMEOUT(placed(marker), 10000);
    const quint64 beforePan = map->itemLayouts();
    map->pan(25, -18);
    QVERIFY(placed(marker));
    QCOMPARE(map->itemLayouts(), beforePan);
    marker->setParentItem(map);
    delete laterGroup;
}

void tst_TileMapItem::shapesProjectAndStayWholeAcrossTheAntimeridian()
{
    TileMapItem *map = _show("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                             "TileMap { width: 800; height: 600; zoomLevel: 6; center: QtPositioning.coordinate(0, 180)\n"
                             "  MapPolyline { objectName: 'line'; line.width: 3; line.color: 'red';"
                             "    path: [QtPositioning.coordinate(0, 178), QtPositioning.coordinate(1, -178), QtPositioning.coordinate(-1, -177)] }\n"
                             "  MapPolygon { objectName: 'area'; color: '#8000ff00'; border.width: 2;"
                             "    path: [QtPositioning.coordinate(2, 179), QtPositioning.coordinate(2, -179), QtPositioning.coordinate(-2, -179), QtPositioning.coordinate(-2, 179)] }\n"
                             "  MapCircle { objectName: 'circle'; center: QtPositioning.coordinate(0, 180); radius: 50000; color: 'blue' }\n"
                             "}");
    QVERIFY(map);
    auto *line = map->findChild<MapPolyline *>(QStringLiteral("line"));
    auto *area = map->findChild<MapPolygon *>(QStringLiteral("area"));
    auto *circle = map->findChild<MapCircle *>(QStringLiteral("circle"));
    QVERIFY(line && area && circle);
    QTRY_COMPARE_WITH_TIMEOUT(line->screenPoints().size(), 3, 10000);
    // Whole, not split across the world: a few hundred pixels wide, on screen.
    QVERIFY2(line->width() < 300, qPrintable(QString::number(line->width())));
    QVERIFY(line->x() > 0 && (line->x() + line->width()) < 800);
    for (int i = 0; i < 3; ++i) {
        const QPointF point = line->mapToItem(map, line->screenPoints().at(i));
        QVERIFY(near(point, map->fromCoordinate(line->coordinateAt(i), false), 0.5));
    }
    QCOMPARE(area->fillTriangleCount(), 2);
    QVERIFY(area->width() < 200);
    QCOMPARE(circle->fillTriangleCount(), MapCircle::kSegments - 2);
    QVERIFY(line->strokeVertexCount() == 12);

    // The path can be edited point by point. A point added at the end, or the last point moved
    // (across the antimeridian, back and forth), lands where a line given the whole path at once
    // puts it.
    const auto samePlaces = [&](const QList<QGeoCoordinate> &path) {
        if (line->pathLength() != path.size() || line->screenPoints().size() != path.size()) {
            return false;
        }
        for (int i = 0; i < path.size(); ++i) {
            if ((line->coordinateAt(i) != path.at(i)) || !near(line->mapToItem(map, line->screenPoints().at(i)), map->fromCoordinate(path.at(i), false), 0.5)) {
                return false;
            }
        }
        return true;
    };
    QList<QGeoCoordinate> path{QGeoCoordinate(0, 178), QGeoCoordinate(1, -178), QGeoCoordinate(-1, -177)};
    line->addCoordinate(QGeoCoordinate(-2, -176));
    path.append(QGeoCoordinate(-2, -176));
    QVERIFY(samePlaces(path));
    line->addCoordinate(QGeoCoordinate(-2, 179));
    path.append(QGeoCoordinate(-2, 179));
    QVERIFY(samePlaces(path));
    line->replaceCoordinate(4, QGeoCoordinate(-3, -179.5));
    path.last() = QGeoCoordinate(-3, -179.5);
    QVERIFY(samePlaces(path));
    QVERIFY2(line->width() < 300, qPrintable(QString::number(line->width())));
    line->replaceCoordinate(0, QGeoCoordinate(0.5, 179));
    path.first() = QGeoCoordinate(0.5, 179);
    QVERIFY(samePlaces(path));
    line->removeCoordinate(0);
    QCOMPARE(line->coordinateAt(0), QGeoCoordinate(1, -178));
    // A line made empty grows again from its first point.
    line->setPath(QVariantList());
    line->replaceCoordinate(0, QGeoCoordinate(0, 179));
    QCOMPARE(line->pathLength(), 0);
    line->addCoordinate(QGeoCoordinate(0, 179));
    line->addCoordinate(QGeoCoordinate(0.5, -179));
    QVERIFY(samePlaces({QGeoCoordinate(0, 179), QGeoCoordinate(0.5, -179)}));
}

void tst_TileMapItem::itemViewMakesOneItemPerRow()
{
    TileMapItem *map = _show("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                             "TileMap { width: 800; height: 600; zoomLevel: 10; center: QtPositioning.coordinate(47, 8)\n"
                             "  ListModel { id: points; ListElement { lat: 47.0; lon: 8.0 } ListElement { lat: 47.01; lon: 8.01 } ListElement { lat: 46.99; lon: 7.99 } }\n"
                             "  MapItemView { model: points; delegate: MapQuickItem { coordinate: QtPositioning.coordinate(lat, lon);"
                             "    sourceItem: Rectangle { width: 8; height: 8 } } }\n"
                             "}");
    QVERIFY(map);
    QTRY_COMPARE_WITH_TIMEOUT(map->mapItems().size(), 3, 10000);
    map->fitViewportToMapItems();
    for (QObject *object : map->mapItems()) {
        auto *item = qobject_cast<MapQuickItem *>(object);
        QVERIFY(item);
        const QPointF point = map->fromCoordinate(item->coordinate());
        QVERIFY(!std::isnan(point.x()));
    }
}

// Many lines drawn by one item: rows coming and going, an object's move or flag change, an
// unusable end, and the great circle of a long line are all taken up (once per frame).
void tst_TileMapItem::segmentLinesFollowRowsAndTheirObjects()
{
    TileMapItem *map = _show("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                             "TileMap { width: 800; height: 600; zoomLevel: 10; center: QtPositioning.coordinate(47, 8)\n"
                             "  MapSegmentLines { objectName: 'lines'; lineWidth: 3; color: 'blue'; alertColor: 'red'; alertProperty: 'alert' }\n"
                             "}");
    QVERIFY(map);
    auto *lines = map->findChild<MapSegmentLines *>(QStringLiteral("lines"));
    QVERIFY(lines);
    QmlObjectListModel model;
    const QGeoCoordinate a(47.0, 8.0);
    const QGeoCoordinate b(47.01, 8.02);
    const QGeoCoordinate c(46.99, 8.03);
    auto *first = new TestSegment(a, b, &model);
    auto *second = new TestSegment(b, c, &model);
    auto *unusable = new TestSegment(c, QGeoCoordinate(), &model);
    model.append(QList<QObject *>{first, second, unusable});
    lines->setModel(&model);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 2, 10000);
    QCOMPARE(lines->linePath(1), (QVariantList{QVariant::fromValue(b), QVariant::fromValue(c)}));
    QVERIFY(lines->linePath(2).isEmpty());
    QCOMPARE(lines->lineColor(0), QColor(Qt::blue));
    // Drawn within the view, where the map puts the coordinates.
    QVERIFY(lines->contains(lines->mapFromItem(map, map->fromCoordinate(a, false))));

    // The objects' changes are followed.
    second->alert = true;
    emit second->alertChanged();
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineColor(1), QColor(Qt::red), 10000);
    QCOMPARE(lines->lineColor(0), QColor(Qt::blue));
    const QGeoCoordinate moved(47.02, 8.0);
    first->coordinate2 = moved;
    emit first->coordinate2Changed();
    QTRY_COMPARE_WITH_TIMEOUT(lines->linePath(0).last().value<QGeoCoordinate>(), moved, 10000);
    unusable->coordinate2 = a;
    emit unusable->coordinate2Changed();
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 3, 10000);

    // Changes made while hidden are taken up once shown.
    lines->setVisible(false);
    second->alert = false;
    emit second->alertChanged();
    lines->setVisible(true);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineColor(1), QColor(Qt::blue), 10000);

    // A removed row is no longer drawn nor followed, even when its object lives on.
    QCOMPARE(model.removeAt(0), first);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 2, 10000);
    QSignalSpy taken(lines, &MapSegmentLines::linesChanged);
    emit first->coordinate1Changed();
    lines->takeUpChanges();
    QCOMPARE(taken.count(), 0);
    delete first;

    // With the great circle a line longer than the straight-line limit is drawn in parts.
    lines->setGreatCircle(true);
    second->coordinate2 = b.atDistanceAndAzimuth(120000, 90);
    emit second->coordinate2Changed();
    QTRY_COMPARE_WITH_TIMEOUT(lines->linePath(0).size(), 4, 10000);
    QCOMPARE(lines->linePath(1).size(), 2);

    // A proxy that learns its roles only with its source.
    IncrementalListModel stepwise;
    lines->setModel(&stepwise);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 0, 10000);
    stepwise.setSourceModel(&model);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 2, 10000);

    // Without a model nothing is drawn.
    lines->setModel(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(lines->lineCount(), 0, 10000);
}

void tst_TileMapItem::segmentLinesWalkALargeModelOverPasses()
{
    TileMapItem *map = _show("import QtQuick\nimport QtPositioning\nimport Aerivon.FlightMap\n"
                             "TileMap { width: 800; height: 600; zoomLevel: 10; center: QtPositioning.coordinate(47, 8)\n"
                             "  MapSegmentLines { objectName: 'lines'; visible: false; lineWidth: 3; color: 'blue' }\n"
                             "}");
    QVERIFY(map);
    auto *lines = map->findChild<MapSegmentLines *>(QStringLiteral("lines"));
    QVERIFY(lines);
    // Hidden, the lines take up nothing by themselves: each step below is one pass's worth.
    const int rows = (MapSegmentLines::pacedRows * 5) / 2;
    QmlObjectListModel model;
    QList<TestSegment *> segments;
    QList<QObject *> objects;
    const auto corner = [](int row) { return QGeoCoordinate(47.0 + row * 1e-5, 8.0); };
    for (int row = 0; row < rows; ++row) {
        segments.append(new TestSegment(corner(row), corner(row + 1), &model));
        objects.append(segments.last());
    }
    model.append(objects);
    lines->setModel(&model);
    QSignalSpy taken(lines, &MapSegmentLines::linesChanged);
    const auto endOf = [lines](int row) { const QVariantList path = lines->linePath(row); return path.isEmpty() ? QGeoCoordinate() : path.last().value<QGeoCoordinate>(); };

    lines->takeUpStep();
    QVERIFY(lines->takingUp());
    QCOMPARE(lines->lineCount(), 0);  // nothing shown before the walk is through
    QCOMPARE(taken.count(), 0);

    // A row already walked and one still to come change: the first is walked again after.
    const QGeoCoordinate moved(46.5, 8.5);
    segments.at(1)->coordinate2 = moved;
    emit segments.at(1)->coordinate2Changed();
    segments.at(rows - 1)->coordinate2 = moved;
    emit segments.at(rows - 1)->coordinate2Changed();
    lines->takeUpStep();
    QVERIFY(lines->takingUp());
    lines->takeUpStep();
    QVERIFY(!lines->takingUp());
    QCOMPARE(taken.count(), 1);
    QCOMPARE(lines->lineCount(), rows);
    QCOMPARE(endOf(rows - 1), moved);
    lines->takeUpChanges();
    QCOMPARE(endOf(1), moved);

    // A row removed under a walk starts it again: the rows after it are one up.
    segments.at(0)->coordinate1 = moved;
    emit segments.at(0)->coordinate1Changed();
    lines->takeUpStep();
    QVERIFY(lines->takingUp());
    QCOMPARE(model.removeAt(3), segments.at(3));
    lines->takeUpStep();
    lines->takeUpStep();
    QVERIFY(lines->takingUp());
    lines->takeUpChanges();
    QVERIFY(!lines->takingUp());
    QCOMPARE(lines->lineCount(), rows - 1);
    QCOMPARE(endOf(3), corner(5));
    QCOMPARE(lines->linePath(0).first().value<QGeoCoordinate>(), moved);

    // Objects met in every step of the walk are followed; the removed one no longer is.
    taken.clear();
    segments.at(3)->coordinate2 = moved;
    emit segments.at(3)->coordinate2Changed();
    lines->takeUpChanges();
    QCOMPARE(taken.count(), 0);
    segments.at(rows - 2)->coordinate2 = moved;
    emit segments.at(rows - 2)->coordinate2Changed();
    lines->takeUpChanges();
    QCOMPARE(taken.count(), 1);
    QCOMPARE(endOf(rows - 3), moved);

    // Shown, the lines walk by themselves to the end.
    segments.at(rows / 2)->coordinate2 = moved;
    emit segments.at(rows / 2)->coordinate2Changed();
    lines->setVisible(true);
    QTRY_COMPARE_WITH_TIMEOUT(endOf(rows / 2 - 1), moved, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!lines->takingUp(), 10000);
    lines->setModel(nullptr);
}

void tst_TileMapItem::flightMapTakesItsMapTypeFromTheSettings()
{
    FlightMapSettings *settings = SettingsManager::instance()->flightMapSettings();
    settings->mapProvider()->setRawValue(QStringLiteral("Street"));
    settings->mapType()->setRawValue(QStringLiteral("Map"));
    TileMapItem *map = _show("import Aerivon.FlightMap\nFlightMap { width: 400; height: 300 }");
    QVERIFY(map);
    QVERIFY(map->activeMapType());
    QCOMPARE(map->activeMapType()->name(), QStringLiteral("Street Map"));
    QCOMPARE(map->property("isSatelliteMap").toBool(), false);
    settings->mapProvider()->setRawValue(QStringLiteral("Bing"));
    settings->mapType()->setRawValue(QStringLiteral("Hybrid"));
    QCOMPARE(map->activeMapType()->name(), QStringLiteral("Bing Hybrid"));
    QCOMPARE(map->property("isSatelliteMap").toBool(), true);
    // An unknown name changes nothing.
    settings->mapType()->setRawValue(QStringLiteral("Nothing"));
    QCOMPARE(map->activeMapType()->name(), QStringLiteral("Bing Hybrid"));

    // setVisibleRegion caps the zoom at 20.
    QVERIFY(QMetaObject::invokeMethod(map, "setVisibleRegion",
                                      Q_ARG(QVariant, QVariant::fromValue(QGeoRectangle(QGeoCoordinate(47.00001, 8.0), QGeoCoordinate(47.0, 8.00001))))));
    QCOMPARE(map->zoomLevel(), 20.0);
}

void tst_TileMapItem::tilesDecodeOpaqueWhenEveryPixelIs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    auto encode = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage opaqueWithAlpha(64, 64, QImage::Format_ARGB32);
    opaqueWithAlpha.fill(QColor(10, 120, 30, 255));
    QImage seeThrough = opaqueWithAlpha;
    seeThrough.setPixelColor(63, 63, QColor(0, 0, 0, 0));
    QTest::newRow("png without alpha") << MapTileTestSupport::pngTile() << int(QImage::Format_RGB32);
    QTest::newRow("png with an opaque alpha channel") << encode(opaqueWithAlpha, "PNG") << int(QImage::Format_RGB32);
    QTest::newRow("png with one clear pixel") << encode(seeThrough, "PNG") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("jpeg") << encode(opaqueWithAlpha, "JPG") << int(QImage::Format_RGB32);
    QTest::newRow("not an image") << QByteArray("<html>404</html>") << int(QImage::Format_Invalid);
}

void tst_TileMapItem::tilesDecodeOpaqueWhenEveryPixelIs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    const QImage image = MapTileLoader::decodeTile(bytes);
    QCOMPARE(int(image.format()), format);
}

void tst_TileMapItem::decodedTilesOfOneViewAlwaysFit()
{
    QNetworkAccessManager network;
    MapTileLoader loader(&network);
    loader.setMemoryLimit(1); // raised to the smallest limit
    const qint64 floor = loader.memoryLimit();
    QVERIFY(floor >= 4 * 1024 * 1024);
    QList<MOXTileSpec> wanted;
    for (int i = 0; i < 120; ++i) {
        wanted.append(MOXTileSpec{-1, i % 12, i / 12, 14});
    }
    loader.setWantedTiles(wanted);
    // A view of 120 tiles of 256 x 256 pixels does not push its own tiles out.
    QVERIFY(loader.memoryLimit() >= (2 * 120 * 256 * 256 * 4));
    loader.setWantedTiles({});
    QCOMPARE(loader.memoryLimit(), floor);
}

QTEST_MAIN(tst_TileMapItem)
#include "tst_TileMapItem.moc"
