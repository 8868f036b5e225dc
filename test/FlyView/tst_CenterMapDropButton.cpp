// The centre-map button on a live flight map: its fit puts the coordinates inside the fit
// viewport, an empty list without a home does nothing, and "Follow Vehicle" leaves only
// "Specified Location" enabled.

#include "MOXMapEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "SettingsTestHelpers.h"
#include "TileMapItem.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

namespace {

// Searches depth first through the visual children, testing the item itself before them, and
// returns the first match. Null comes back both for a null item and for a name not found.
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

// The alias on the root is how the C++ side reaches the button, through property("button"). The
// fitViewport numbers are repeated as a QRectF in fitFillsTheViewport(), so both must change
// together.
const char *const kScene = R"(
import QtQuick
import QtPositioning
import MOX
import Aerivon.FlightMap

FlightMap {
    id: map
    property alias button: button
    center: QtPositioning.coordinate(47, 8)
    zoomLevel: 10
    CenterMapDropButton {
        id: button
        x: 20; y: 20
        map: map
        showFollowVehicle: true
        fitViewport: Qt.rect(200, 100, 400, 300)
    }
}
)";

} // namespace

// One view serves the whole run, and Qt Test calls the slots in declaration order. The
// follow-vehicle test leaves the button checked and followVehicle on, so a test declared after it
// would start in that state.
class tst_CenterMapDropButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fitFillsTheViewport_data();
    void fitFillsTheViewport();
    void followVehicleLeavesOnlySpecifiedLocation();

private:
    // Holds the tile cache and the scene file. It is a member so that the directory outlives the
    // engine, which cleanupTestCase() shuts down.
    QTemporaryDir _dir;
    std::unique_ptr<QQuickView> _view;
    // Neither this nor _button is owned here: both belong to the scene in _view and dangle once
    // that is reset.
    TileMapItem *_map = nullptr;
    QObject *_button = nullptr;
};

void tst_CenterMapDropButton::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_CenterMapDropButton"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    MOXTileNetworkAvailability::setForced(false);
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));

    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    // Stretches the map to the 800x500 window, which puts the fit viewport in its middle: 200 px
    // are left on either side and 100 px above and below.
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(800, 500);
    QFile scene(_dir.filePath(QStringLiteral("CenterMapScene.qml")));
    QVERIFY(scene.open(QIODevice::WriteOnly));
    scene.write(kScene);
    // Closing flushes the buffered text, so the view loads a complete file.
    scene.close();
    _view->setSource(QUrl::fromLocalFile(scene.fileName()));
    // Printed before the comparison, because a failing QCOMPARE returns at once and the QML errors
    // would be lost.
    if (_view->status() != QQuickView::Ready) {
        qWarning() << _view->errors();
    }
    QCOMPARE(_view->status(), QQuickView::Ready);
    _view->show();
    QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
    _map = qobject_cast<TileMapItem *>(_view->rootObject());
    QVERIFY(_map);
    QTRY_VERIFY_WITH_TIMEOUT(_map->mapReady(), 10000);
    _button = _map->property("button").value<QObject *>();
    QVERIFY(_button);
}

void tst_CenterMapDropButton::cleanupTestCase()
{
    // The map goes with the view while the engine is still running, the reverse of the order of
    // creation.
    _view.reset();
    MOXMapEngine::instance()->shutdown();
    MOXTileNetworkAvailability::setForced(std::nullopt);
    SettingsTestHelpers::destroyManager();
}

using CoordinateList = QList<QGeoCoordinate>;

void tst_CenterMapDropButton::fitFillsTheViewport_data()
{
    QTest::addColumn<CoordinateList>("coordinates");
    QTest::newRow("small box") << CoordinateList{QGeoCoordinate(47.0, 8.0), QGeoCoordinate(47.05, 8.1)};
    QTest::newRow("tall box") << CoordinateList{QGeoCoordinate(46.0, 8.0), QGeoCoordinate(47.5, 8.05), QGeoCoordinate(46.5, 8.02)};
    // Only 0.9 degrees wide across the 180th meridian; a plain minimum and maximum of the
    // longitudes would make it 359.1.
    QTest::newRow("across the antimeridian") << CoordinateList{QGeoCoordinate(-17.0, 179.5), QGeoCoordinate(-16.5, -179.6)};
}

// Every coordinate ends up inside the fit viewport, and the box spans most of it one way.
void tst_CenterMapDropButton::fitFillsTheViewport()
{
    QFETCH(CoordinateList, coordinates);
    QVariantList list;
    for (const QGeoCoordinate &coordinate : coordinates) {
        list.append(QVariant::fromValue(coordinate));
    }
    QVariant fitted;
    // An untyped QML function takes and returns QVariant, so the list is passed as one QVariant
    // argument.
    QVERIFY(QMetaObject::invokeMethod(_button, "fitMapViewportToAllCoordinates", Q_RETURN_ARG(QVariant, fitted), Q_ARG(QVariant, list)));
    QVERIFY(fitted.toBool());
    const QRectF viewport(200, 100, 400, 300);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const QGeoCoordinate &coordinate : coordinates) {
        const QPointF point = _map->fromCoordinate(coordinate, false);
        // Two pixels of tolerance on each side: x may run from 198 to 602 and y from 98 to 402.
        QVERIFY2(viewport.adjusted(-2, -2, 2, 2).contains(point), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    // Containment alone would also pass if the map were zoomed far out. The box must therefore
    // span over 200 px across or 150 px down; one is enough, since its shape seldom matches the
    // viewport's.
    QVERIFY2(right - left > viewport.width() * 0.5 || bottom - top > viewport.height() * 0.5,
             qPrintable(QStringLiteral("%1x%2").arg(right - left).arg(bottom - top)));
}

void tst_CenterMapDropButton::followVehicleLeavesOnlySpecifiedLocation()
{
    QVariant fitted;
    QVERIFY(QMetaObject::invokeMethod(_button, "fitMapViewportToAllCoordinates", Q_RETURN_ARG(QVariant, fitted), Q_ARG(QVariant, QVariantList{})));
    QVERIFY(!fitted.toBool());  // no home to centre on

    _button->setProperty("checked", true);
    QQuickItem *root = _view->contentItem();
    QTRY_VERIFY(findNamed(root, QStringLiteral("centerMapButton_followVehicle")) != nullptr);
    // Enabled beforehand, so finding these two disabled below is the effect of followVehicle.
    QVERIFY(findNamed(root, QStringLiteral("centerMapButton_mission"))->isEnabled());
    QVERIFY(findNamed(root, QStringLiteral("centerMapButton_home"))->isEnabled());
    _button->setProperty("followVehicle", true);
    for (const char *name : {"centerMapButton_mission", "centerMapButton_allItems", "centerMapButton_home", "centerMapButton_vehicle",
                             "centerMapButton_currentLocation"}) {
        QVERIFY2(!findNamed(root, QLatin1String(name))->isEnabled(), name);
    }
    QVERIFY(findNamed(root, QStringLiteral("centerMapButton_specifiedLocation"))->isEnabled());
}

QTEST_MAIN(tst_CenterMapDropButton)
#include "tst_CenterMapDropButton.moc"
