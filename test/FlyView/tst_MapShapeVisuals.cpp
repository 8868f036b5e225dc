// The map shape editing visuals on a live flight map, driven by mouse events: dragging vertices,
// splitting edges, the vertex menu, tracing a polygon and a polyline point by point (and a trace
// too short to keep), the circular polygon and its radius dialog, the default polygon's size
// limit, and the circle's centre and radius handles.

#include "MOXMapCircle.h"
#include "MOXMapEngine.h"
#include "MOXMapPolygon.h"
#include "MOXMapPolyline.h"
#include "MOXTileNetworkAvailability.h"
#include "SettingsTestHelpers.h"
#include "TileMapItem.h"
#include "UnitsSettings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

namespace MapShapeVisualsTest {

// Follows childItems(), the visual tree, so handles are found whatever their QObject parent is. A
// null item gives an empty list. An item comes before its descendants in the result, and
// isVisible() is false as well when an ancestor is hidden, so the count is the number of handles
// really shown.
QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> result;
    if (!item) {
        return result;
    }
    if ((item->objectName() == name) && item->isVisible()) {
        result.append(item);
    }
    for (QQuickItem *child : item->childItems()) {
        result.append(visibleNamed(child, name));
    }
    return result;
}

// init() writes this text to a file and loads it. testPolygon, testPolyline and testCircle are
// context properties set there, and _visuals() reaches the three visuals through the aliases. All
// start with interactive false, so each test switches on just the visuals it drives and the others
// offer no handles in its way.
const char *const kScene = R"(
import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap

FlightMap {
    id: map
    property alias polygonVisuals: polygonVisuals
    property alias polylineVisuals: polylineVisuals
    property alias circleVisuals: circleVisuals
    center: QtPositioning.coordinate(47, 8)
    zoomLevel: 16

    MOXMapPolygonVisuals {
        id: polygonVisuals
        mapControl: map
        mapPolygon: testPolygon
        interactive: false
        interiorColor: "#3000c0ff"
        borderWidth: 2
        borderColor: "#00a0ff"
    }
    MOXMapPolylineVisuals {
        id: polylineVisuals
        mapControl: map
        mapPolyline: testPolyline
        interactive: false
    }
    MOXMapCircleVisuals {
        id: circleVisuals
        mapControl: map
        mapCircle: testCircle
        interactive: false
        radiusLabelVisible: true
    }
}
)";

} // namespace MapShapeVisualsTest


using MapShapeVisualsTest::visibleNamed;

// Each test function, and each data row, runs on a new view and new shapes from init(). Mouse
// events are sent at window pixels while results are compared as coordinates, with _point() and
// _at() converting between the two. Most results arrive through the event loop, so they are polled
// with the QTRY macros.
class tst_MapShapeVisuals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void polygonDragSplitAndMenu();
    void polygonTrace_data();
    void polygonTrace();
    void circularPolygonAndRadiusDialog();
    void defaultPolygonIsLimited();
    void polylineDragSplitAndTrace();
    void circleHandles();

private:
    // Goes from coordinate to map-local position to window position, then rounds to the whole
    // pixel that QTest takes. This rounding is one reason why dragged positions are compared
    // within 3 m and not exactly.
    QPoint _point(const QGeoCoordinate &coordinate) const
    {
        return _map->mapToScene(_map->fromCoordinate(coordinate, false)).toPoint();
    }
    // Takes map-local pixels. The map is the view's root item and fills it, so the same numbers
    // also serve as window positions for _click().
    QGeoCoordinate _at(int x, int y) const { return _map->toCoordinate(QPointF(x, y), false); }
    QPoint _centreOf(QQuickItem *item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    // The wait runs the event loop, giving the QML handlers time to act before the next step.
    void _click(const QPoint &point)
    {
        QTest::mouseClick(_view.get(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::qWait(30);
    }
    // Polls until a visible item of this name exists, since buttons may appear only after a mode
    // change, then clicks the middle of the first one in tree order.
    void _clickNamed(const QString &name)
    {
        QList<QQuickItem *> items;
        QTRY_VERIFY_WITH_TIMEOUT(!(items = visibleNamed(_view->contentItem(), name)).isEmpty(), 5000);
        _click(_centreOf(items.first()));
    }
    /// Presses at `from`, moves to `to` in steps, and calls `whileDragging` before releasing.
    void _drag(const QPoint &from, const QPoint &to, const std::function<void()> &whileDragging = {})
    {
        // The pointer moves in six parts so that the handler sees a gradual drag and not one jump:
        // over 60 pixels it stops at 10, 20 and so on up to 60. Step 6 lands exactly on the
        // destination, where the release follows.
        QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 6; step++) {
            QTest::mouseMove(_view.get(), from + ((to - from) * step) / 6);
            QTest::qWait(20);
        }
        // The button is still held here, so the callback can read what exists only during a drag,
        // such as the edge lengths.
        if (whileDragging) {
            whileDragging();
        }
        QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, to);
        QTest::qWait(30);
    }
    // A snapshot of the moment of the call. Inside a QTRY macro the expression is evaluated again
    // at each poll, which is how the tests wait for handles to come and go.
    QList<QQuickItem *> _named(const QString &name) const { return visibleNamed(_view->contentItem(), name); }
    // The name must be one of the scene's property aliases; an unknown one gives a null pointer.
    QObject *_visuals(const char *name) const { return _map->property(name).value<QObject *>(); }
    void _square(double halfSide);

    // Holds the tile cache and the scene file. It lives as long as the test object and so outlasts
    // the engine shutdown in cleanupTestCase().
    QTemporaryDir _dir;
    std::unique_ptr<QQuickView> _view;
    // Borrowed: the root object of _view, valid only from init() to cleanup().
    TileMapItem *_map = nullptr;
    // The shapes are owned here and lent to QML as context properties, which do not take
    // ownership. They must therefore outlive the view.
    std::unique_ptr<MOXMapPolygon> _polygon;
    std::unique_ptr<MOXMapPolyline> _polyline;
    std::unique_ptr<MOXMapCircle> _circle;
};

void tst_MapShapeVisuals::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_MapShapeVisuals"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    // Both the tile cache and the scene file go into this directory, so nothing below can work
    // without it.
    QVERIFY(_dir.isValid());
    // Tiles are never needed: the visuals only use the map's projection.
    MOXTileNetworkAvailability::setForced(false);
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void tst_MapShapeVisuals::cleanupTestCase()
{
    // The engine stops while the network is still forced off; the forcing is withdrawn only
    // afterwards.
    MOXMapEngine::instance()->shutdown();
    MOXTileNetworkAvailability::setForced(std::nullopt);
    SettingsTestHelpers::destroyManager();
}

void tst_MapShapeVisuals::init()
{
    // Metres make typed and shown radii equal to the stored ones. With feet, a typed 50 would mean
    // 15.24 m and the radius checks would fail.
    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(UnitsSettings::HorizontalDistanceUnitsMeters);
    _polygon = std::make_unique<MOXMapPolygon>();
    _polyline = std::make_unique<MOXMapPolyline>();
    // The circle shares the scene's centre. circleHandles() relies on the 100 m radius to find the
    // handle and on the circle starting clockwise.
    _circle = std::make_unique<MOXMapCircle>(QGeoCoordinate(47, 8), 100, true, true);
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // The context properties must be set before setSource(), because the scene's bindings look the
    // names up while it loads.
    _view->rootContext()->setContextProperty(QStringLiteral("testPolygon"), _polygon.get());
    _view->rootContext()->setContextProperty(QStringLiteral("testPolyline"), _polyline.get());
    _view->rootContext()->setContextProperty(QStringLiteral("testCircle"), _circle.get());
    // The root item takes the view's size of 900 x 700. The fixed pixel positions in the tests
    // depend on it, for example 450 as the middle column and 175 as a quarter of the height.
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(900, 700);
    QFile scene(_dir.filePath(QStringLiteral("MapShapeVisualsScene.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    scene.write(MapShapeVisualsTest::kScene);
    // Closing flushes the text to disk before the view reads the file.
    scene.close();
    _view->setSource(QUrl::fromLocalFile(scene.fileName()));
    // The comparison below would report only the status, so the QML errors are printed first.
    if (_view->status() != QQuickView::Ready) {
        qWarning() << _view->errors();
    }
    QCOMPARE(_view->status(), QQuickView::Ready);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
    _map = qobject_cast<TileMapItem *>(_view->rootObject());
    QVERIFY(_map);
    // The tests convert between pixels and coordinates straight away, so they start only once the
    // map reports that it is ready.
    QTRY_VERIFY_WITH_TIMEOUT(_map->mapReady(), 10000);
}

void tst_MapShapeVisuals::cleanup()
{
    // The view goes first, since its scene still refers to the three shapes. It takes the root
    // item with it, hence the cleared _map.
    _view.reset();
    _map = nullptr;
    _polygon.reset();
    _polyline.reset();
    _circle.reset();
}

// A square around the map centre, clockwise from the north-west corner.
void tst_MapShapeVisuals::_square(double halfSide)
{
    // With halfSide 100 the sides are about 200 m long. The vertices are 0 north-west, 1
    // north-east, 2 south-east and 3 south-west, so edge 1 is the east side. The tests depend on
    // this order and on its direction.
    const QGeoCoordinate centre(47, 8);
    const QGeoCoordinate north = centre.atDistanceAndAzimuth(halfSide, 0);
    const QGeoCoordinate south = centre.atDistanceAndAzimuth(halfSide, 180);
    _polygon->setPath({north.atDistanceAndAzimuth(halfSide, 270), north.atDistanceAndAzimuth(halfSide, 90),
                       south.atDistanceAndAzimuth(halfSide, 90), south.atDistanceAndAzimuth(halfSide, 270)});
}

// One polygon is carried through all the steps, each starting from what the last one left: four
// vertices, five after the split, four after the menu, then three. Moving a step means checking
// the indices and counts of those after it.
void tst_MapShapeVisuals::polygonDragSplitAndMenu()
{
    _square(100);
    QObject *visuals = _visuals("polygonVisuals");
    // Not interactive: no handles, no toolbar.
    QCOMPARE(_named(QStringLiteral("mapPolygonVisuals_vertex")).count(), 0);
    QCOMPARE(_named(QStringLiteral("mapPolygonVisuals_toolbar")).count(), 0);
    visuals->setProperty("interactive", true);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_vertex")).count(), 4);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_split")).count(), 4);
    QCOMPARE(_named(QStringLiteral("mapPolygonVisuals_toolbar")).count(), 1);

    // Dragging vertex 0 moves it; the edge lengths show only while dragging.
    const QGeoCoordinate target = _polygon->vertexCoordinate(0).atDistanceAndAzimuth(40, 315);
    int labelsWhileDragging = 0;
    bool dragFlagWhileDragging = false;
    // The values are stored and compared after the drag because a failing check inside the lambda
    // would return only from the lambda, not from the test.
    _drag(_point(_polygon->vertexCoordinate(0)), _point(target), [&]() {
        labelsWhileDragging = int(_named(QStringLiteral("mapPolygonVisuals_edgeLength")).count());
        dragFlagWhileDragging = _polygon->vertexDrag();
    });
    QCOMPARE(labelsWhileDragging, 4);
    QVERIFY(dragFlagWhileDragging);
    QVERIFY(!_polygon->vertexDrag());
    QTRY_VERIFY2(_polygon->vertexCoordinate(0).distanceTo(target) < 3.0, qPrintable(QString::number(_polygon->vertexCoordinate(0).distanceTo(target))));
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_edgeLength")).count(), 0);
    QCOMPARE(_polygon->count(), 4);
    QVERIFY(_polygon->isClockwise());

    // A click on the split marker of edge 1 inserts its midpoint as vertex 2.
    const QGeoCoordinate from = _polygon->vertexCoordinate(1);
    const QGeoCoordinate to = _polygon->vertexCoordinate(2);
    const QGeoCoordinate middle = from.atDistanceAndAzimuth(from.distanceTo(to) / 2, from.azimuthTo(to));
    _click(_point(middle));
    QTRY_COMPARE(_polygon->count(), 5);
    QVERIFY(_polygon->vertexCoordinate(2).distanceTo(middle) < 0.5);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_vertex")).count(), 5);

    // A click on a vertex opens its menu: with five vertices it offers "Remove vertex".
    _click(_point(_polygon->vertexCoordinate(2)));
    QList<QQuickItem *> remove;
    QTRY_VERIFY_WITH_TIMEOUT(!(remove = _named(QStringLiteral("mapPolygonVisuals_removeVertex"))).isEmpty(), 5000);
    // Emits the menu item's signal directly, so the step does not depend on where the menu opened.
    QVERIFY(QMetaObject::invokeMethod(remove.first(), "triggered"));
    QTRY_COMPARE(_polygon->count(), 4);
    // The count alone would not show which vertex went. The old south-east corner at index 2
    // proves that it was the inserted one.
    QVERIFY(_polygon->vertexCoordinate(2).distanceTo(to) < 0.01);

    // Down to three vertices the menu keeps them all.
    QObject *menu = visuals->findChild<QObject *>(QStringLiteral("mapPolygonVisuals_menu"));
    QVERIFY(menu);
    // The menu must be closed before the next click on the map, which an open menu could take for
    // itself.
    QMetaObject::invokeMethod(menu, "close");
    // Removes a vertex through the polygon itself, only to reach the smallest count; the menu is
    // not involved.
    _polygon->removeVertex(3);
    QCOMPARE(_polygon->count(), 3);
    // Gives the menu time to close and the handles time to follow the three remaining vertices.
    QTest::qWait(50);
    _click(_point(_polygon->vertexCoordinate(0)));
    // Waiting for the open menu matters: with the menu closed the search below would find no
    // remove item either, and the check would prove nothing.
    QTRY_VERIFY(menu->property("visible").toBool());
    QCOMPARE(_named(QStringLiteral("mapPolygonVisuals_removeVertex")).count(), 0);
    QCOMPARE(_polygon->count(), 3);
    QMetaObject::invokeMethod(menu, "close");

    // "Edit position..." of a vertex: the dialog's coordinate moves that vertex.
    QVariant positionDialog;
    // QML functions without declared types take and return QVariant, so both the index and the
    // returned dialog are wrapped in one.
    QVERIFY(QMetaObject::invokeMethod(visuals, "openVertexPositionDialog", Q_RETURN_ARG(QVariant, positionDialog), Q_ARG(QVariant, 1)));
    QObject *dialog = positionDialog.value<QObject *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Edit Vertex Position"));
    QTRY_VERIFY(dialog->property("visible").toBool());
    // A point 20 m from the present one, so that the check can pass only if the vertex has really
    // moved.
    const QGeoCoordinate typed = _polygon->vertexCoordinate(1).atDistanceAndAzimuth(20, 45);
    dialog->setProperty("coordinate", QVariant::fromValue(typed));
    QTRY_VERIFY(_polygon->vertexCoordinate(1).distanceTo(typed) < 0.01);
    QMetaObject::invokeMethod(dialog, "close");
    // Lets the dialog go away, so that it does not take the mouse presses of the drag that
    // follows.
    QTest::qWait(50);

    // Dragging the centre moves every vertex by the same offset.
    const QGeoCoordinate vertexBefore = _polygon->vertexCoordinate(1);
    const QGeoCoordinate centreBefore = _polygon->center();
    const QGeoCoordinate centreTarget = centreBefore.atDistanceAndAzimuth(60, 90);
    QList<QQuickItem *> centre = _named(QStringLiteral("mapPolygonVisuals_center"));
    QCOMPARE(centre.count(), 1);
    _drag(_point(centreBefore), _point(centreTarget));
    QTRY_VERIFY(_polygon->center().distanceTo(centreTarget) < 3.0);
    // The centre alone could be right with a distorted shape. A vertex that has also moved by
    // about 60 m shows that the polygon was shifted with it.
    QVERIFY(std::abs(_polygon->vertexCoordinate(1).distanceTo(vertexBefore) - 60.0) < 3.0);
    QVERIFY(!_polygon->centerDrag() && !_polygon->vertexDrag());

    // Not interactive any more: the handles and the toolbar go away.
    visuals->setProperty("interactive", false);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_vertex")).count(), 0);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_toolbar")).count(), 0);
}

void tst_MapShapeVisuals::polygonTrace_data()
{
    // The clicks are window pixels in the 900 x 700 view. The rows lie on both sides of the limit:
    // three points are enough to keep the trace, two are not.
    QTest::addColumn<QList<QPoint>>("clicks");
    QTest::addColumn<bool>("kept");

    QTest::newRow("four points") << QList<QPoint>{{300, 250}, {600, 260}, {620, 500}, {310, 480}} << true;
    QTest::newRow("three points") << QList<QPoint>{{300, 250}, {600, 260}, {450, 500}} << true;
    QTest::newRow("two points restore the polygon") << QList<QPoint>{{300, 250}, {600, 260}} << false;
}

void tst_MapShapeVisuals::polygonTrace()
{
    QFETCH(QList<QPoint>, clicks);
    QFETCH(bool, kept);

    _square(150);
    // Taken before tracing empties the polygon; this is the expected result of the row that is not
    // kept.
    const QList<QGeoCoordinate> before = _polygon->coordinateList();
    _visuals("polygonVisuals")->setProperty("interactive", true);

    // "Trace" empties the polygon and turns trace mode on; each map click appends a vertex.
    _clickNamed(QStringLiteral("mapPolygonVisuals_trace"));
    QTRY_VERIFY(_polygon->traceMode());
    QCOMPARE(_polygon->count(), 0);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_traceArea")).count(), 1);
    // The other shape buttons give way while tracing, as the hidden "Basic" shows.
    QCOMPARE(_named(QStringLiteral("mapPolygonVisuals_basic")).count(), 0);
    QList<QGeoCoordinate> traced;
    for (const QPoint &point : clicks) {
        // The expected coordinate is computed before the click, from the same view of the map that
        // the click will meet.
        traced.append(_at(point.x(), point.y()));
        _click(point);
    }
    QTRY_COMPARE(_polygon->count(), int(clicks.count()));

    // "Done Tracing" keeps three or more vertices, else brings the old polygon back.
    _clickNamed(QStringLiteral("mapPolygonVisuals_trace"));
    QTRY_VERIFY(!_polygon->traceMode());
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_traceArea")).count(), 0);
    // For the row with two points this is the old square, so the count goes from two back to four.
    const QList<QGeoCoordinate> expected = kept ? traced : before;
    QCOMPARE(_polygon->count(), int(expected.count()));
    for (int i = 0; i < expected.count(); i++) {
        QVERIFY2(_polygon->vertexCoordinate(i).distanceTo(expected.at(i)) < 1.0, qPrintable(QString::number(i)));
    }
}

void tst_MapShapeVisuals::circularPolygonAndRadiusDialog()
{
    _square(100);
    QObject *visuals = _visuals("polygonVisuals");
    visuals->setProperty("interactive", true);
    _clickNamed(QStringLiteral("mapPolygonVisuals_circular"));
    QTRY_COMPARE(_polygon->count(), 16);
    QVERIFY(visuals->property("_circleMode").toBool());
    // The starting radius is chosen by the visuals and not by this test, so it is read back and
    // used as the reference.
    const double radius = visuals->property("_circleRadius").toDouble();
    const QGeoCoordinate centre = _polygon->center();
    for (int i = 0; i < 16; i++) {
        // The tolerance grows with the radius: 1 m for a circle of 100 m.
        QVERIFY(std::abs(_polygon->vertexCoordinate(i).distanceTo(centre) - radius) < radius * 0.01);
    }
    // Circle mode hides the split markers and shows the radius handle.
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_split")).count(), 0);
    QTRY_COMPARE(_named(QStringLiteral("mapPolygonVisuals_radius")).count(), 1);

    // Typed radii: zero and text are refused (the dialog stays open), a number rebuilds.
    for (const QString &text : {QStringLiteral("0"), QStringLiteral("abc"), QString()}) {
        QVariant applied;
        QVERIFY(QMetaObject::invokeMethod(visuals, "applyRadiusText", Q_RETURN_ARG(QVariant, applied), Q_ARG(QVariant, text)));
        QVERIFY2(!applied.toBool(), qPrintable(text));
    }
    // "Set radius..." opens with the current radius in the display unit, one decimal.
    QVariant radiusDialog;
    QVERIFY(QMetaObject::invokeMethod(visuals, "openRadiusDialog", Q_RETURN_ARG(QVariant, radiusDialog)));
    QObject *dialog = radiusDialog.value<QObject *>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Set Radius"));
    // The reference was read before the refused texts, so this comparison also shows that none of
    // them changed the radius.
    QCOMPARE(dialog->property("radiusText").toString(), QString::number(radius, 'f', 1));
    QMetaObject::invokeMethod(dialog, "close");
    QVariant applied;
    QVERIFY(QMetaObject::invokeMethod(visuals, "applyRadiusText", Q_RETURN_ARG(QVariant, applied), Q_ARG(QVariant, QStringLiteral("50"))));
    QVERIFY(applied.toBool());
    // Measured from the centre saved earlier, so the circle must have been rebuilt around the same
    // point.
    QTRY_VERIFY(std::abs(_polygon->vertexCoordinate(0).distanceTo(centre) - 50.0) < 0.5);

    // Dragging the radius handle 30 m outwards rebuilds the circle at 80 m.
    QList<QQuickItem *> handle;
    // The rebuild may replace the handle, so the list is fetched again at each poll until one is
    // shown. The drag itself goes by coordinates.
    QTRY_VERIFY(!(handle = _named(QStringLiteral("mapPolygonVisuals_radius"))).isEmpty());
    // The handle lies due east on the rim, at the 50 m just typed.
    const QGeoCoordinate handleAt = centre.atDistanceAndAzimuth(50, 90);
    _drag(_point(handleAt), _point(centre.atDistanceAndAzimuth(80, 90)));
    QTRY_VERIFY2(std::abs(visuals->property("_circleRadius").toDouble() - 80.0) < 3.0,
                 qPrintable(QString::number(visuals->property("_circleRadius").toDouble())));
    QCOMPARE(_polygon->count(), 16);

    // "Basic" leaves circle mode with the default four-cornered polygon.
    _clickNamed(QStringLiteral("mapPolygonVisuals_basic"));
    QTRY_COMPARE(_polygon->count(), 4);
    QVERIFY(!visuals->property("_circleMode").toBool());
}

void tst_MapShapeVisuals::defaultPolygonIsLimited()
{
    // A triangle to begin with, so that a count of four in the first pass can come only from the
    // reset.
    _polygon->setPath({QGeoCoordinate(47, 8), QGeoCoordinate(47.001, 8), QGeoCoordinate(47.001, 8.001)});
    QObject *visuals = _visuals("polygonVisuals");
    visuals->setProperty("interactive", true);
    // Zoomed in, the polygon covers 75 % of the map; zoomed out past 4 km it stops at 3000 m.
    for (double zoom : {16.0, 11.0}) {
        _map->setZoomLevel(zoom);
        QTest::qWait(50);
        QVERIFY(QMetaObject::invokeMethod(visuals, "resetPolygon"));
        QTRY_COMPARE(_polygon->count(), 4);
        // Vertices 0 and 1 are the ends of one horizontal side, so their distance is the polygon's
        // width.
        const double width = _polygon->vertexCoordinate(0).distanceTo(_polygon->vertexCoordinate(1));
        // Measured along the middle row of the 900 x 700 view, from its left edge to its right.
        const double mapWidth = _at(0, 350).distanceTo(_at(900, 350));
        // The two rules meet at a map 4000 m wide, where 75 % is 3000 m. A 2000 m map gives 1500
        // m, while an 8000 m map gives 3000 m and not 6000 m.
        const double expected = std::min(3000.0, mapWidth * 0.75);
        QVERIFY2(std::abs(width - expected) < expected * 0.01, qPrintable(QStringLiteral("%1 vs %2").arg(width).arg(expected)));
        // Makes sure the zoomed-out pass really reaches the limit; on a narrower map it would only
        // repeat the 75 % rule.
        if (zoom < 12) {
            QVERIFY(mapWidth > 4000.0);
        }
    }
}

void tst_MapShapeVisuals::polylineDragSplitAndTrace()
{
    // A level segment 300 pixels long across the middle row of the view.
    const QGeoCoordinate a = _at(300, 350);
    const QGeoCoordinate b = _at(600, 350);
    _polyline->appendVertices({a, b});
    _visuals("polylineVisuals")->setProperty("interactive", true);
    QTRY_COMPARE(_named(QStringLiteral("mapPolylineVisuals_vertex")).count(), 2);
    QTRY_COMPARE(_named(QStringLiteral("mapPolylineVisuals_split")).count(), 1);

    // Drag the end point down.
    const QGeoCoordinate target = _at(600, 450);
    int labelsWhileDragging = 0;
    _drag(_point(b), _point(target), [&]() { labelsWhileDragging = int(_named(QStringLiteral("mapPolylineVisuals_edgeLength")).count()); });
    // One label for each segment, and two points have a single segment.
    QCOMPARE(labelsWhileDragging, 1);
    QTRY_VERIFY(_polyline->vertexCoordinate(1).distanceTo(target) < 3.0);

    // Split the only segment.
    const QGeoCoordinate end = _polyline->vertexCoordinate(1);
    const QGeoCoordinate middle = a.atDistanceAndAzimuth(a.distanceTo(end) / 2, a.azimuthTo(end));
    _click(_point(middle));
    QTRY_COMPARE(_polyline->count(), 3);
    QVERIFY(_polyline->vertexCoordinate(1).distanceTo(middle) < 0.5);

    // Trace a new line of three points.
    _clickNamed(QStringLiteral("mapPolylineVisuals_trace"));
    QTRY_VERIFY(_polyline->traceMode());
    QCOMPARE(_polyline->count(), 0);
    const QList<QPoint> clicks{{250, 200}, {450, 300}, {650, 220}};
    for (const QPoint &point : clicks) {
        _click(point);
    }
    QTRY_COMPARE(_polyline->count(), 3);
    _clickNamed(QStringLiteral("mapPolylineVisuals_trace"));
    QTRY_VERIFY(!_polyline->traceMode());
    for (int i = 0; i < clicks.count(); i++) {
        // The clicks are converted only now, which works because nothing has moved or zoomed the
        // map since they were made.
        QVERIFY(_polyline->vertexCoordinate(i).distanceTo(_at(clicks.at(i).x(), clicks.at(i).y())) < 1.0);
    }

    // A single traced point is not a line: the traced one comes back.
    const QList<QGeoCoordinate> kept = _polyline->coordinateList();
    _clickNamed(QStringLiteral("mapPolylineVisuals_trace"));
    QTRY_VERIFY(_polyline->traceMode());
    _click(QPoint(400, 500));
    QTRY_COMPARE(_polyline->count(), 1);
    _clickNamed(QStringLiteral("mapPolylineVisuals_trace"));
    QTRY_VERIFY(!_polyline->traceMode());
    // Compared without a tolerance: the saved coordinates have to come back unchanged.
    QCOMPARE(_polyline->coordinateList(), kept);

    // "Basic": a vertical line through the middle of the map, a quarter in from top and bottom.
    _clickNamed(QStringLiteral("mapPolylineVisuals_basic"));
    QTRY_COMPARE(_polyline->count(), 2);
    // In the 900 x 700 view, 450 is half the width, 175 a quarter of the height and 525 three
    // quarters.
    QVERIFY(_polyline->vertexCoordinate(0).distanceTo(_at(450, 175)) < 1.0);
    QVERIFY(_polyline->vertexCoordinate(1).distanceTo(_at(450, 525)) < 1.0);
}

void tst_MapShapeVisuals::circleHandles()
{
    QObject *visuals = _visuals("circleVisuals");
    // The two direction markers are shown even when the circle is not interactive; the radius
    // handle appears only once it is.
    QTRY_COMPARE(_named(QStringLiteral("mapCircleVisuals_rotation")).count(), 2);
    QCOMPARE(_named(QStringLiteral("mapCircleVisuals_radius")).count(), 0);
    visuals->setProperty("interactive", true);
    QTRY_COMPARE(_named(QStringLiteral("mapCircleVisuals_radius")).count(), 1);
    QTRY_COMPARE(_named(QStringLiteral("mapCircleVisuals_center")).count(), 1);
    QTRY_COMPARE(_named(QStringLiteral("mapCircleVisuals_radiusLabel")).count(), 1);

    // The radius handle sits east on the rim; dragging it sets the radius.
    const QGeoCoordinate centre = _circle->center();
    _drag(_point(centre.atDistanceAndAzimuth(100, 90)), _point(centre.atDistanceAndAzimuth(160, 90)));
    QTRY_VERIFY2(std::abs(_circle->radius()->rawValue().toDouble() - 160.0) < 3.0, qPrintable(_circle->radius()->rawValue().toString()));

    // The centre handle moves the circle.
    const QGeoCoordinate moved = centre.atDistanceAndAzimuth(80, 0);
    _drag(_point(centre), _point(moved));
    QTRY_VERIFY(_circle->center().distanceTo(moved) < 3.0);

    // A click on a direction marker turns the circle around.
    QVERIFY(_circle->clockwiseRotation());
    QList<QQuickItem *> markers = _named(QStringLiteral("mapCircleVisuals_rotation"));
    QCOMPARE(markers.count(), 2);
    // The clicked marker is due north on the rim. Centre and radius are read again because both
    // drags have changed them.
    _click(_point(_circle->center().atDistanceAndAzimuth(_circle->radius()->rawValue().toDouble(), 0)));
    QTRY_VERIFY(!_circle->clockwiseRotation());
}

QTEST_MAIN(tst_MapShapeVisuals)
#include "tst_MapShapeVisuals.moc"
