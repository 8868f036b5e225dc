// The reusable map items of the flight map on a live map: a vehicle's plan with its mission
// lines, arrows and grouped markers, the marker picker and Set Waypoint, the map scale, the map
// fitting and the visible-region step of the flight map, and the vehicle marker's icon and label.

#include "MissionController.h"
#include "MissionMarkerLayer.h"
#include "MOXMapEngine.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "SettingsTestHelpers.h"
#include "TileMapItem.h"
#include "UnitsSettings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

// Map items of item views are visual children of the map, popups live in the window's overlay:
// search the whole visual tree.
QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

const char *const kScene = R"(
import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap
import Aerivon.PlanView

FlightMap {
    id: map
    property alias planItems: planItems
    property alias guided: guided
    property alias scaleBar: scaleBar
    property alias fit: fit
    center: QtPositioning.coordinate(47, 8)
    zoomLevel: 14

    QtObject {
        id: guided
        readonly property int actionSetWaypoint: 9
        property int lastCode: -1
        property int lastData: -1
        property int calls: 0
        function confirmAction(code, data) { lastCode = code; lastData = data; calls++; return true }
    }
    PlanMapItems { id: planItems; vehicle: null; map: map; guidedController: guided; interactive: true }
    MapScale { id: scaleBar; objectName: "testMapScale"; mapControl: map; x: 20; y: 20 }
    MapFitFunctions { id: fit; map: map; planMasterController: planItems.planMasterController }
}
)";

} // namespace

class tst_FlightMapItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void planLinesArrowsAndGroupedMarkers();
    void denseMarkersDrawnClearOfEachOther();
    void markerOnTheHomeDrawnBesideIt_data();
    void markerOnTheHomeDrawnBesideIt();
    void patternDrawnOnceTheMissionHasOne();
    void vehicleMarkerIconFollowsImageAndHeading();
    void mapScaleFollowsTheDistanceUnit();
    void mapScaleReadsOnTheBareMap_data();
    void mapScaleReadsOnTheBareMap();
    void visibleRegionAndFitting();

private:
    QObject *_object(const char *property) const { return _map->property(property).value<QObject *>(); }
    QObject *_missionController() const
    {
        return _object("planItems")->property("planMasterController").value<QObject *>()->property("missionController").value<QObject *>();
    }
    QGeoCoordinate _at(double x, double y) const
    {
        return _map->toCoordinate(QPointF(x, y), false);
    }
    void _click(QQuickItem *item)
    {
        _clickAt(item, QPointF(item->width() / 2, item->height() / 2));
    }
    void _clickAt(QQuickItem *item, const QPointF &point)
    {
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, item->mapToScene(point).toPoint());
    }
    // Home and items 1..n at the given coordinates.
    void _buildMission(const QList<QGeoCoordinate> &coordinates);

    QTemporaryDir _dir;
    std::unique_ptr<QQuickView> _view;
    TileMapItem *_map = nullptr;
};

void tst_FlightMapItems::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_FlightMapItems"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    // Tiles are never needed: the items only use the map's projection.
    MOXTileNetworkAvailability::setForced(false);
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void tst_FlightMapItems::cleanupTestCase()
{
    MOXMapEngine::instance()->shutdown();
    MOXTileNetworkAvailability::setForced(std::nullopt);
    SettingsTestHelpers::destroyManager();
}

void tst_FlightMapItems::init()
{
    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsMeters);
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(800, 600);
    QFile scene(_dir.filePath(QStringLiteral("FlightMapItemsScene.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    scene.write(kScene);
    scene.close();
    _view->setSource(QUrl::fromLocalFile(scene.fileName()));
    if (_view->status() != QQuickView::Ready) {
        qWarning() << _view->errors();
    }
    QCOMPARE(_view->status(), QQuickView::Ready);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
    _map = qobject_cast<TileMapItem *>(_view->rootObject());
    QVERIFY(_map);
    QTRY_VERIFY_WITH_TIMEOUT(_map->mapReady(), 10000);
}

void tst_FlightMapItems::cleanup()
{
    _view.reset();
    _map = nullptr;
}

void tst_FlightMapItems::_buildMission(const QList<QGeoCoordinate> &coordinates)
{
    auto *mission = qobject_cast<MissionController *>(_missionController());
    QVERIFY(mission);
    mission->setHomePosition(_at(100, 500));
    for (int i = 0; i < coordinates.size(); ++i) {
        QVERIFY(mission->insertSimpleMissionItem(coordinates.at(i), i + 1));
    }
}

void tst_FlightMapItems::planLinesArrowsAndGroupedMarkers()
{
    // Items 1 and 2 are two pixels apart, item 3 stands alone, item 4 is 120 km further east.
    const QGeoCoordinate third = _at(600, 300);
    _buildMission({_at(400, 300), _at(402, 300), third, third.atDistanceAndAzimuth(120000, 90)});
    QQuickItem *root = _view->contentItem();

    // One line per segment; the long one follows the great circle in three parts.
    QObject *segments = _missionController()->property("simpleFlightPathSegments").value<QObject *>();
    QTRY_VERIFY_WITH_TIMEOUT(segments->property("count").toInt() >= 3, 10000);
    QQuickItem *lines = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((lines = findNamed(root, QStringLiteral("missionLines"))), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lines->property("lineCount").toInt(), segments->property("count").toInt(), 10000);
    int greatCircleLines = 0;
    for (int row = 0; row < segments->property("count").toInt(); ++row) {
        QVariantList path;
        QVERIFY(QMetaObject::invokeMethod(lines, "linePath", Q_RETURN_ARG(QVariantList, path), Q_ARG(int, row)));
        const int points = int(path.size());
        QVERIFY2(points == 2 || points == 4, qPrintable(QString::number(points)));
        greatCircleLines += points == 4 ? 1 : 0;
    }
    QCOMPARE(greatCircleLines, 1);

    // The markers and chevrons are drawn by one layer. The one chevron (on the last line) lies
    // far outside the view, so none is drawn yet.
    MissionMarkerLayer *markers = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((markers = qobject_cast<MissionMarkerLayer *>(findNamed(root, QStringLiteral("planMapItems_markers")))), 10000);

    // The two close markers show as one: the first, medium sized, with "…".
    QTRY_VERIFY_WITH_TIMEOUT(!markers->markerRect(1).isEmpty() && !markers->markerRect(3).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(markers->markerGrouped(1), 10000);
    // Only markers standing for their group and lying in view are drawn: not item 2 (under
    // item 1) nor item 4 (far outside the view).
    QVERIFY(markers->markerRect(2).isEmpty());
    QVERIFY(markers->markerRect(4).isEmpty());
    QVERIFY(!markers->markerGrouped(3));
    QVERIFY(markers->markerRect(1).width() > markers->markerRect(3).width());
    // Each marker sits on its item's place.
    const QPointF thirdOnMap = markers->mapToItem(_map, markers->markerRect(3).center());
    QVERIFY2((thirdOnMap - QPointF(600, 300)).manhattanLength() <= 2.0, qPrintable(QStringLiteral("%1,%2").arg(thirdOnMap.x()).arg(thirdOnMap.y())));

    // What is drawn there: the disc's colour just inside its rim, beside the number; and the
    // planned home's, drawn by the same layer on its place.
    QTRY_VERIFY_WITH_TIMEOUT(!markers->homeRect().isEmpty(), 10000);
    const QPointF homeOnMap = markers->mapToItem(_map, markers->homeRect().center());
    QVERIFY2((homeOnMap - QPointF(100, 500)).manhattanLength() <= 2.0, qPrintable(QStringLiteral("%1,%2").arg(homeOnMap.x()).arg(homeOnMap.y())));
    const QImage frame = _view->grabWindow();
    const auto rimColourMatches = [&](const QRectF &disc, const QColor &expected) {
        const QPoint inside = (markers->mapToScene(QPointF(disc.left() + 3.5, disc.center().y())) * frame.devicePixelRatio()).toPoint();
        const QColor drawn = frame.pixelColor(inside);
        const bool close = qAbs(drawn.red() - expected.red()) + qAbs(drawn.green() - expected.green()) + qAbs(drawn.blue() - expected.blue()) < 60;
        if (!close) {
            qWarning() << "drawn" << drawn.name() << "expected" << expected.name();
        }
        return close;
    };
    QVERIFY(rimColourMatches(markers->markerRect(3), markers->color()));
    QVERIFY(rimColourMatches(markers->homeRect(), markers->homeColor()));
    // The home has no delegate of its own (the pattern view stays empty) and takes no clicks.
    QVERIFY(!findNamed(root, QStringLiteral("homePositionMapVisual_marker")));
    QVERIFY(!markers->missionItemAt(markers->homeRect().center()));

    // A click beside the markers, or on the home, reaches the map beneath the layer.
    QSignalSpy mapClicks(_map, &TileMapItem::mapClicked);
    _clickAt(markers, markers->markerRect(3).center() + QPointF(0, 80));
    QTRY_COMPARE_WITH_TIMEOUT(mapClicks.count(), 1, 5000);
    _clickAt(markers, markers->homeRect().center());
    QTRY_COMPARE_WITH_TIMEOUT(mapClicks.count(), 2, 5000);

    // A single marker asks for Set Waypoint at once (and the map hears nothing of it).
    QObject *guided = _object("guided");
    _clickAt(markers, markers->markerRect(3).center());
    QTRY_COMPARE_WITH_TIMEOUT(guided->property("calls").toInt(), 1, 5000);
    QCOMPARE(guided->property("lastCode").toInt(), 9);
    QCOMPARE(guided->property("lastData").toInt(), 3);
    QCOMPARE(mapClicks.count(), 2);

    // The grouped marker opens the picker; picking item 2 asks for it.
    _clickAt(markers, markers->markerRect(1).center());
    QQuickItem *cell = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((cell = findNamed(_view->contentItem(), QStringLiteral("missionItemSelection_2"))), 5000);
    QVERIFY(findNamed(_view->contentItem(), QStringLiteral("missionItemSelection_1")));
    QCOMPARE(guided->property("calls").toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(cell->isVisible() && cell->width() > 0, 5000);
    _click(cell);
    QTRY_COMPARE_WITH_TIMEOUT(guided->property("calls").toInt(), 2, 5000);
    QCOMPARE(guided->property("lastData").toInt(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!findNamed(_view->contentItem(), QStringLiteral("missionItemSelectionList")), 5000);

    // The current item's marker is drawn large, above the others.
    QObject *thirdItem = markers->missionItemAt(markers->markerRect(3).center());
    QVERIFY(thirdItem);
    QCOMPARE(thirdItem->property("sequenceNumber").toInt(), 3);
    thirdItem->setProperty("isCurrentItem", true);
    QTRY_VERIFY_WITH_TIMEOUT(markers->markerCurrent(3), 5000);
    QCOMPARE(markers->markerRect(3).width(), 2.0 * markers->largeRadius());
    QVERIFY(!markers->markerCurrent(1));

    // Zoomed in, the markers separate.
    _map->setZoomLevel(_map->zoomLevel() + 4);
    QTRY_VERIFY_WITH_TIMEOUT(!markers->markerRect(2).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!markers->markerGrouped(1), 10000);

    // Not interactive: clicks ask for nothing and reach the map.
    _object("planItems")->setProperty("interactive", false);
    _clickAt(markers, markers->markerRect(2).center());
    QTRY_COMPARE_WITH_TIMEOUT(mapClicks.count(), 3, 5000);
    QCOMPARE(guided->property("calls").toInt(), 2);
    QCOMPARE(markers->arrowCount(), 0);

    // Zoomed out, the last line's chevron comes into view three quarters along it.
    _map->setZoomLevel(8);
    QTRY_COMPARE_WITH_TIMEOUT(markers->arrowCount(), 1, 10000);
}

void tst_FlightMapItems::denseMarkersDrawnClearOfEachOther()
{
    // A survey's hundred waypoints in rows 10 px apart: too close for their numbered discs, not
    // close enough to be grouped.
    QList<QGeoCoordinate> grid;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 10; ++column) {
            grid.append(_at(350 + 10 * ((row % 2) ? 9 - column : column), 250 + 10 * row));
        }
    }
    _buildMission(grid);
    MissionMarkerLayer *markers = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((markers = qobject_cast<MissionMarkerLayer *>(findNamed(_view->contentItem(), QStringLiteral("planMapItems_markers")))), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(markers->markerCount() > 0 && !markers->homeRect().isEmpty(), 10000);
    const auto drawn = [markers]() {
        QList<QRectF> rects;
        for (int sequence = 1; sequence <= 100; ++sequence) {
            const QRectF rect = markers->markerRect(sequence);
            if (!rect.isEmpty()) {
                rects.append(rect);
            }
        }
        return rects;
    };
    // Far out, only numbers that can be read: no disc drawn over another or the home's.
    const QList<QRectF> far = drawn();
    QVERIFY2(far.size() < 100, qPrintable(QString::number(far.size())));
    for (qsizetype i = 0; i < far.size(); ++i) {
        QVERIFY(!far.at(i).intersects(markers->homeRect()));
        for (qsizetype j = i + 1; j < far.size(); ++j) {
            QVERIFY2(!far.at(i).intersects(far.at(j)), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        }
    }
    // Closer in (40 px apart), every marker is drawn.
    _map->setZoomLevel(_map->zoomLevel() + 2);
    QTRY_COMPARE_WITH_TIMEOUT(int(drawn().size()), 100, 10000);
}

void tst_FlightMapItems::markerOnTheHomeDrawnBesideIt_data()
{
    QTest::addColumn<bool>("takeoff");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QPointF>("pushedTowards");

    // A takeoff at the launch place: its "Takeoff" would lie under the home's "H".
    QTest::newRow("takeoff at the launch place") << true << QPointF(0, 0) << QPointF(1, 0);
    QTest::newRow("waypoint on the home") << false << QPointF(0, 0) << QPointF(1, 0);
    QTest::newRow("waypoint just north of it") << false << QPointF(0, -6) << QPointF(0, -1);
    QTest::newRow("waypoint clear of it") << false << QPointF(60, 0) << QPointF(0, 0);
}

void tst_FlightMapItems::markerOnTheHomeDrawnBesideIt()
{
    QFETCH(bool, takeoff);
    QFETCH(QPointF, offset);
    QFETCH(QPointF, pushedTowards);
    const QPointF place = QPointF(100, 500) + offset;
    if (takeoff) {
        auto *mission = qobject_cast<MissionController *>(_missionController());
        QVERIFY(mission);
        mission->setHomePosition(_at(100, 500));
        QVERIFY(mission->insertTakeoffItem(_at(place.x(), place.y()), 1));
        QVERIFY(mission->insertSimpleMissionItem(_at(400, 300), 2));
    } else {
        _buildMission({_at(place.x(), place.y()), _at(400, 300)});
    }
    MissionMarkerLayer *markers = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((markers = qobject_cast<MissionMarkerLayer *>(findNamed(_view->contentItem(), QStringLiteral("planMapItems_markers")))), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!markers->homeRect().isEmpty() && !markers->markerRect(1).isEmpty() && !markers->markerRect(2).isEmpty(), 10000);

    const QRectF home = markers->homeRect();
    const QRectF first = markers->markerRect(1);
    const auto text = [](const QRectF &rect) {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    // Drawn apart from the home's disc, just outside it, on the side the item lies.
    QVERIFY2(!first.intersects(home), qPrintable(text(first) + QStringLiteral(" / home ") + text(home)));
    const QPointF firstOnMap = markers->mapToItem(_map, first.center());
    if (pushedTowards.isNull()) {
        QVERIFY2((firstOnMap - place).manhattanLength() <= 2.0, qPrintable(text(first)));
    } else {
        const QPointF moved = firstOnMap - place;
        QVERIFY2(QPointF::dotProduct(moved, pushedTowards) > 0 && std::abs(QPointF::dotProduct(moved, QPointF(pushedTowards.y(), -pushedTowards.x()))) <= 2.0,
                 qPrintable(text(first)));
        QVERIFY2(QLineF(first.center(), home.center()).length() <= home.width() / 2 + std::max(first.width(), first.height()) / 2 + 3, qPrintable(text(first)));
    }
    // A label wider than the disc stretches it into a pill, the label on the pill's colour
    // from end to end (not its ends over the map).
    const QImage frame = _view->grabWindow();
    const auto drawnAt = [&](const QPointF &point) {
        return frame.pixelColor((markers->mapToScene(point) * frame.devicePixelRatio()).toPoint());
    };
    const auto isMarkerColour = [&](const QColor &drawn) {
        const QColor expected = markers->color();
        return qAbs(drawn.red() - expected.red()) + qAbs(drawn.green() - expected.green()) + qAbs(drawn.blue() - expected.blue()) < 60;
    };
    if (takeoff) {
        QVERIFY2(first.width() > 2.0 * first.height(), qPrintable(text(first)));
    }
    for (const QPointF &end : {QPointF(first.left() + 3.5, first.center().y() - 0.25 * first.height()),
                               QPointF(first.right() - 3.5, first.center().y() - 0.25 * first.height())}) {
        QVERIFY2(isMarkerColour(drawnAt(end)), qPrintable(drawnAt(end).name() + QStringLiteral(" at ") + text(first)));
    }

    // Markers away from the home stay on their places.
    QVERIFY((markers->mapToItem(_map, markers->markerRect(2).center()) - QPointF(400, 300)).manhattanLength() <= 2.0);

    // Where it is drawn it is clicked: Set Waypoint for item 1; the home's disc still takes none.
    QObject *guided = _object("guided");
    _clickAt(markers, first.center());
    QTRY_COMPARE_WITH_TIMEOUT(guided->property("calls").toInt(), 1, 5000);
    QCOMPARE(guided->property("lastData").toInt(), 1);
    QVERIFY(!markers->missionItemAt(home.center()));
}

void tst_FlightMapItems::patternDrawnOnceTheMissionHasOne()
{
    _buildMission({_at(300, 300)});
    QQuickItem *root = _view->contentItem();
    QQuickItem *patterns = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((patterns = findNamed(root, QStringLiteral("planMapItems_patterns"))), 10000);
    // Simple items only: the patterns' view is out of the scene.
    QTRY_VERIFY_WITH_TIMEOUT(!patterns->isVisible(), 5000);

    auto *mission = qobject_cast<MissionController *>(_missionController());
    QVERIFY(mission);
    QVERIFY(mission->insertComplexMissionItem(QStringLiteral("Survey"), _at(400, 300), 2));
    // The survey's area and transects are drawn, and shown.
    QQuickItem *area = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((area = findNamed(root, QStringLiteral("transectVisual_area"))) && area->isVisible(), 10000);
    QQuickItem *transects = findNamed(root, QStringLiteral("transectVisual_transects"));
    QVERIFY(transects);
    QTRY_VERIFY_WITH_TIMEOUT(transects->isVisible(), 5000);
    QVERIFY(patterns->isVisible());

    // Removed again: nothing of it is drawn.
    mission->removeVisualItem(2);
    QTRY_VERIFY_WITH_TIMEOUT(!findNamed(root, QStringLiteral("transectVisual_transects")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!patterns->isVisible(), 5000);
}

void tst_FlightMapItems::vehicleMarkerIconFollowsImageAndHeading()
{
    QQmlComponent component(_view->engine());
    component.setData(R"(
        import QtQuick
        import QtPositioning
        import Aerivon.FlightMap
        VehicleMarker {
            coordinate: QtPositioning.coordinate(47, 8)
            anchorPoint: Qt.point(20, 20)
            labelColor: "white"
            sourceItem: Item { width: 40; height: 40 }
        })", QUrl());
    std::unique_ptr<QObject> created(component.create());
    QVERIFY2(created, qPrintable(component.errorString()));
    auto *marker = qobject_cast<QQuickItem *>(created.get());
    marker->setParentItem(_map);
    const QPointF centre = _map->fromCoordinate(QGeoCoordinate(47, 8), false);

    const QString image = QStringLiteral("qrc:/qmlimages/vehicleArrowOpaque.svg");
    const double nan = qQNaN();
    struct Case {
        QString source;
        double heading;
        double bearing;
        const char *kind;
        double rotation;
    };
    const Case cases[] = {
        {image, 30.0, 0.0, "image", 30.0},
        {image, 30.0, 10.0, "image", 20.0},
        {QStringLiteral("qrc:/qmlimages/noSuchVehicle.svg"), 30.0, 0.0, "arrow", 30.0},
        {image, nan, 0.0, "image", 0.0},
        {QString(), 90.0, 0.0, "arrow", 90.0},
        {QString(), nan, 0.0, "disc", 0.0},
    };
    for (const Case &test : cases) {
        const QString name = QStringLiteral("%1 heading %2 bearing %3").arg(test.source).arg(test.heading).arg(test.bearing);
        _map->setBearing(test.bearing);
        marker->setProperty("imageSource", QUrl(test.source));
        marker->setProperty("heading", test.heading);
        QTRY_COMPARE_WITH_TIMEOUT(marker->property("iconKind").toString(), QString::fromLatin1(test.kind), 5000);
        // The map places its items again (and the marker reads its bearing) at its next polish.
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(marker->property("iconRotation").toDouble() - test.rotation) < 0.01, qPrintable(name), 5000);
        if (QLatin1String(test.kind) != QLatin1String("image")) {
            // The drawn arrow and disc are red at the vehicle's point.
            QTRY_VERIFY_WITH_TIMEOUT(_view->grabWindow().pixelColor(centre.toPoint()).red() > 200, 5000);
        }
    }

    // The label is drawn below the icon while it has a text.
    const QPoint below = (centre + QPointF(0, 28)).toPoint();
    const QColor without = _view->grabWindow().pixelColor(below);
    marker->setProperty("labelText", QStringLiteral("WWWWWW"));
    const QImage labelled = _view->grabWindow();
    bool drawn = false;
    for (int dx = -12; dx <= 12 && !drawn; ++dx) {
        drawn = labelled.pixelColor(below + QPoint(dx, 0)) != without;
    }
    QVERIFY(drawn);
    _map->setBearing(0);
}

void tst_FlightMapItems::mapScaleFollowsTheDistanceUnit()
{
    QObject *scale = _object("scaleBar");
    QQuickItem *text = findNamed(qobject_cast<QQuickItem *>(scale), QStringLiteral("scaleText"));
    QVERIFY(text);
    QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().endsWith(QLatin1String(" m")), 10000);
    // The bar shows the labelled length at the map's scale.
    const double meters = text->property("text").toString().chopped(2).toDouble();
    const QPointF row = qobject_cast<QQuickItem *>(scale)->mapToItem(_map, QPointF(0, qobject_cast<QQuickItem *>(scale)->height() / 2));
    const double metersPerPixel = _at(0, row.y()).distanceTo(_at(100, row.y())) / 100;
    QVERIFY(qAbs(scale->property("barLength").toDouble() * metersPerPixel - meters) < meters * 0.02);

    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsFeet);
    QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().endsWith(QLatin1String(" ft")), 10000);

    // Zoomed out a long way, feet become miles.
    _map->setZoomLevel(8);
    QTRY_VERIFY_WITH_TIMEOUT(text->property("text").toString().endsWith(QLatin1String(" miles")), 10000);
}

void tst_FlightMapItems::mapScaleReadsOnTheBareMap_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("satellite");
    QTest::newRow("light, photographic type") << int(MOXPalette::Light) << true;
    QTest::newRow("light, drawn type") << int(MOXPalette::Light) << false;
    QTest::newRow("dark, photographic type") << int(MOXPalette::Dark) << true;
    QTest::newRow("dark, drawn type") << int(MOXPalette::Dark) << false;
}

void tst_FlightMapItems::mapScaleReadsOnTheBareMap()
{
    // No tile ever loads here: the map shows its bare background, whatever its type says.
    QFETCH(int, theme);
    QFETCH(bool, satellite);
    const MOXPalette::Theme previous = MOXPalette::globalTheme();
    MOXPalette::setGlobalTheme(MOXPalette::Theme(theme));
    _map->setProperty("isSatelliteMap", satellite);
    auto *scale = qobject_cast<QQuickItem *>(_object("scaleBar"));
    QQuickItem *text = findNamed(scale, QStringLiteral("scaleText"));
    QVERIFY(text);
    QTRY_VERIFY_WITH_TIMEOUT(!text->property("text").toString().isEmpty(), 10000);
    QTest::qWait(50);
    const QImage frame = _view->grabWindow();
    const auto luma = [](const QColor &colour) { return 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue(); };
    const double background = luma(_map->property("color").value<QColor>());
    MOXPalette::setGlobalTheme(previous);
    QCOMPARE(qRound(luma(frame.pixelColor(_view->width() - 5, _view->height() - 5))), qRound(background));
    // Text and bar both stand out from the background by at least 40 % of the full range.
    for (const QRectF &area : {text->mapRectToScene(text->boundingRect()),
                               scale->mapRectToScene(QRectF(0, scale->height() - 4, scale->property("barLength").toDouble(), 4))}) {
        double contrast = 0;
        const QRect pixels = area.toAlignedRect().intersected(frame.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                contrast = qMax(contrast, qAbs(luma(frame.pixelColor(x, y)) - background));
            }
        }
        QVERIFY2(contrast >= 0.4 * 255, qPrintable(QStringLiteral("%1 at %2,%3").arg(contrast).arg(area.x()).arg(area.y())));
    }
}

void tst_FlightMapItems::visibleRegionAndFitting()
{
    // Setting the same region again after the map moved moves it back, every time.
    const QGeoRectangle region(QGeoCoordinate(47.02, 7.97), QGeoCoordinate(46.98, 8.03));
    QVERIFY(QMetaObject::invokeMethod(_map, "setVisibleRegion", Q_ARG(QVariant, QVariant::fromValue(region))));
    const QGeoCoordinate fitted = _map->center();
    for (int round = 0; round < 2; ++round) {
        _map->pan(150, 80);
        QVERIFY(_map->center().distanceTo(fitted) > 100);
        QVERIFY(QMetaObject::invokeMethod(_map, "setVisibleRegion", Q_ARG(QVariant, QVariant::fromValue(region))));
        QVERIFY2(_map->center().distanceTo(fitted) < 1, qPrintable(_map->center().toString()));
    }

    // Zooming by a step stops at the limits.
    QObject *fit = _object("fit");
    QVariant zoomed;
    _map->setZoomLevel(_map->maximumZoomLevel());
    QVERIFY(QMetaObject::invokeMethod(fit, "zoomMapBy", Q_RETURN_ARG(QVariant, zoomed), Q_ARG(QVariant, 0.5)));
    QCOMPARE(zoomed.toBool(), false);
    QVERIFY(QMetaObject::invokeMethod(fit, "zoomMapBy", Q_RETURN_ARG(QVariant, zoomed), Q_ARG(QVariant, -1.0)));
    QCOMPARE(zoomed.toBool(), true);
    QCOMPARE(_map->zoomLevel(), _map->maximumZoomLevel() - 1);

    // Without a mission there is nothing to fit; with one, every item ends up in view.
    QVERIFY(QMetaObject::invokeMethod(fit, "fitMapViewportToMissionItems", Q_RETURN_ARG(QVariant, zoomed)));
    QCOMPARE(zoomed.toBool(), false);
    const QList<QGeoCoordinate> mission{QGeoCoordinate(47.1, 8.1), QGeoCoordinate(46.9, 8.4), QGeoCoordinate(47.3, 7.8)};
    _buildMission(mission);
    QVERIFY(QMetaObject::invokeMethod(fit, "fitMapViewportToMissionItems", Q_RETURN_ARG(QVariant, zoomed)));
    QCOMPARE(zoomed.toBool(), true);
    for (const QGeoCoordinate &coordinate : mission) {
        const QPointF point = _map->fromCoordinate(coordinate, false);
        QVERIFY2(point.x() > 0 && point.x() < _map->width() && point.y() > 0 && point.y() < _map->height(), qPrintable(coordinate.toString()));
    }
}

QTEST_MAIN(tst_FlightMapItems)
#include "tst_FlightMapItems.moc"
