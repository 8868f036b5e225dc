// The 3D view in the main window under a virtual X server (OpenGL scene graph), with two scripted
// vehicles on UDP loopback, an OpenStreetMap fixture file and map tiles from a loopback server:
// the fly view's tool-strip button opens it; the ground mesh has six vertices per map tile and the
// building mesh the bytes its outlines call for; the frame shows something (a picture is kept in
// <build>/screenshots); each vehicle shows its own mission, and a tap on one vehicle's mission
// marker leaves the other's selection alone; the camera is kept or reset on return by the setting
// "keepSceneAlive".

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "CityMapGeometry.h"
#include "FlightMapSettings.h"
#include "GraphicsSetup.h"
#include "HttpTestServer.h"
#include "MOXMapEngine.h"
#include "MissionController.h"
#include "MissionManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "MultiVehicleManager.h"
#include "ScriptedVehicleMission.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "OsmBuildingMesh.h"
#include "OsmParser.h"
#include "OsmXmlBuilder.h"
#include "SettingsManager.h"
#include "Viewer3DCameraController.h"
#include "Viewer3DInstancing.h"
#include "Viewer3DManager.h"
#include "Viewer3DQmlModule.h"
#include "Viewer3DSettings.h"
#include "Viewer3DTerrainGeometry.h"
#include "Viewer3DTerrainTexture.h"

#include <QtCore/QBuffer>
#include <QtCore/QMetaProperty>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QWheelEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using MainWindowTestSupport::findItem;
using MainWindowTestSupport::findVisibleItem;

namespace {

// One colour per tile path, so that the ground is not one flat colour.
QByteArray tilePng(const QString &path)
{
    const uint hash = qHash(path);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(hash % 360), 160, 90 + int((hash >> 9) % 120)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Vertex bytes of the building mesh for outlines of `ringPoints` stored points in all (closing
// point included) whose roofs split into `roofTriangles` triangles: a roof and a base of three
// vertices per triangle, and walls of twelve vertices per stored ring point (both faces of each
// edge), each vertex a position and a normal.
qsizetype buildingBytes(int roofTriangles, int ringPoints)
{
    return qsizetype(OsmBuildingMesh::kVertexStride) * (6 * roofTriangles + 12 * ringPoints);
}

// Each scripted vehicle's mission: four stored items, of which an ArduPilot vehicle keeps the first
// as its home, so a takeoff where the vehicle stands and two waypoints, with a cone each. The
// second vehicle's mission lies this many degrees of longitude east of the first's.
constexpr int kStoredMissionItems = 4;
constexpr int kMissionCones = 3;
constexpr double kMissionOffsetB = 0.001;

} // namespace

class tst_Viewer3DView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonOpensTheView();
    void groundAndBuildingsFromTheFixture();
    void frameIsNotBlank();
    void softwareRasterizerDrawsWithoutMultisamplingOrShadows();
    void wallsAreNotBlack();
    void zoomedFarOutTheGroundIsStillSeen_data();
    void zoomedFarOutTheGroundIsStillSeen();
    void withoutMapTheOriginIsSeenFromTheSide();
    void refusedFileIsSaidInTheView_data();
    void refusedFileIsSaidInTheView();
    void tapSelectsOnlyTheTouchedVehiclesMarker();
    void tapTakesTheNearestHitNotTheNearestCentre();
    void keepSceneAliveKeepsTheCamera();
    void sceneDroppedWhenNotKeptResetsTheCamera();

private:
    QQuickItem *_button() const { return findItem(_window->contentItem(), QStringLiteral("flyToolStrip_viewer3DButton")); }
    QQuickItem *_view() const { return _loader ? _loader->property("item").value<QQuickItem *>() : nullptr; }
    Viewer3DCameraController *_camera() const
    {
        return _view() ? _view()->property("cameraController").value<Viewer3DCameraController *>() : nullptr;
    }
    QObject *_mapContent() const;
    QList<QObject *> _vehicleItems() const;
    // The two vehicles' items with each one's waypoint cone table and cone model.
    struct VehicleCones
    {
        QList<QObject *> items;
        QList<Viewer3DInstancing *> tables;
        QList<QObject *> models;
    };
    bool _vehicleCones(VehicleCones &cones) const;
    void _waitForFrame();
    void _click(QQuickItem *item);
    bool _setDisplayMode(Viewer3DManager::DisplayMode mode);
    bool _open();
    QPointF _windowPointOf(const QVector3D &scenePosition) const;

    QString _outputDir;
    QTemporaryDir _dir;
    HttpTestServer _tiles;
    QString _osmPath;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QQuickItem *_loader = nullptr;
    Viewer3DManager *_manager = nullptr;
    VehicleTestSupport::LinkedVehicle _vehicleA;
    VehicleTestSupport::LinkedVehicle _vehicleB;
};

void tst_Viewer3DView::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_Viewer3DView");
    // As the program does before its first window: the renderer is known from then on.
    qputenv("MOX_RHI_PIPELINE_CACHE", "0");
    GraphicsSetup::prepareProcessEnvironment();
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    QVERIFY(_dir.isValid());

    // Map tiles from the loopback server through a tile cache of this test's own.
    QVERIFY(_tiles.listen());
    _tiles.setPrefixRoute(QStringLiteral("/"), [](const HttpTestServer::Request &request) {
        return HttpTestServer::Response::ok(tilePng(request.path), QByteArrayLiteral("image/png"));
    });
    MOXTileNetworkAvailability::setForced(true);
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    MapProvider::setEndpointOverride(QStringLiteral("https://ecn.t"), _tiles.url(QStringLiteral("/bing")).toString() + QStringLiteral("/t"));
    SettingsManager *settings = SettingsManager::instance();
    settings->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("Bing"));
    settings->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Road"));

    // Around the scripted vehicles' home: two plain buildings and one with a courtyard.
    OsmXmlBuilder xml;
    xml.bounds(47.3965, 8.5440, 47.3990, 8.5475)
        .square(1, 1, 47.3972, 8.5450, 0.0003, {{"building", "yes"}, {"height", "30"}})
        .square(2, 10, 47.3980, 8.5460, 0.0002, {{"building", "yes"}, {"building:levels", "4"}})
        .square(3, 20, 47.3968, 8.5462, 0.0006, {})
        .square(4, 30, 47.3970, 8.5464, 0.0002, {})
        .relation(9, {{"way", 3, "outer"}, {"way", 4, "inner"}}, {{"type", "multipolygon"}, {"building", "yes"}});
    _osmPath = _dir.filePath(QStringLiteral("city.osm"));
    QVERIFY(xml.writeTo(_osmPath));
    Viewer3DSettings *viewer3D = settings->viewer3DSettings();
    viewer3D->enabled()->setRawValue(false);
    viewer3D->keepSceneAlive()->setRawValue(true);
    viewer3D->osmFilePath()->setRawValue(_osmPath);

    Viewer3DQmlModule::ensureRegistered();
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1200);
    _window->setHeight(800);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    _loader = findItem(_window->contentItem(), QStringLiteral("flyView_viewer3DLoader"));
    QVERIFY(_loader);
    QObject *flyView = _loader->parentItem()->parentItem();
    QVERIFY(flyView);
    _manager = qobject_cast<Viewer3DManager *>(flyView->property("_viewer3DManager").value<QObject *>());
    QVERIFY(_manager);

    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 200;
    options.systemId = 1;
    QVERIFY(_vehicleA.start(options, QStringLiteral("3D view vehicle A"),
                            [](ScriptedVehicle &scripted) { ScriptedVehicleMission::install(scripted)->addWaypoints(kStoredMissionItems); }));
    options.systemId = 2;
    QVERIFY(_vehicleB.start(options, QStringLiteral("3D view vehicle B"), [](ScriptedVehicle &scripted) {
        scripted.flightState().longitude += kMissionOffsetB;
        ScriptedVehicleMission::install(scripted)->addWaypoints(kStoredMissionItems);
    }));
}

void tst_Viewer3DView::cleanupTestCase()
{
    _vehicleA.scripted.reset();
    _vehicleB.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
}

void tst_Viewer3DView::_waitForFrame()
{
    // Positioners lay out their children when the next frame is prepared.
    QSignalSpy swapped(_window, &QQuickWindow::frameSwapped);
    _window->update();
    QVERIFY(swapped.wait(5000));
}

void tst_Viewer3DView::_click(QQuickItem *item)
{
    QVERIFY(item);
    _waitForFrame();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

bool tst_Viewer3DView::_setDisplayMode(Viewer3DManager::DisplayMode mode)
{
    _manager->setDisplayMode(mode);
    return _manager->displayMode() == mode;
}

bool tst_Viewer3DView::_open()
{
    if (!_setDisplayMode(Viewer3DManager::View3D)) {
        return false;
    }
    return QTest::qWaitFor([this]() { return _view() != nullptr && _view()->isVisible(); }, 10000);
}

QObject *tst_Viewer3DView::_mapContent() const
{
    QObject *loader = _view() ? _view()->property("mapContent").value<QObject *>() : nullptr;
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

bool tst_Viewer3DView::_vehicleCones(VehicleCones &cones) const
{
    if (!QTest::qWaitFor([&]() { return (cones.items = _vehicleItems()).size() == 2; }, 5000)) {
        return false;
    }
    for (QObject *item : std::as_const(cones.items)) {
        cones.tables.append(item->property("waypointInstancing").value<Viewer3DInstancing *>());
        cones.models.append(item->property("waypointConeModel").value<QObject *>());
        if (!cones.tables.last() || !cones.models.last()) {
            return false;
        }
    }
    return true;
}

QList<QObject *> tst_Viewer3DView::_vehicleItems() const
{
    QVariant items;
    if (!_view() || !QMetaObject::invokeMethod(_view(), "_vehicleItems", Q_RETURN_ARG(QVariant, items))) {
        return {};
    }
    QList<QObject *> result;
    for (const QVariant &item : items.toList()) {
        result.append(item.value<QObject *>());
    }
    return result;
}

QPointF tst_Viewer3DView::_windowPointOf(const QVector3D &scenePosition) const
{
    QVector3D viewPoint;
    (void) QMetaObject::invokeMethod(_view(), "mapFrom3DScene", Q_RETURN_ARG(QVector3D, viewPoint), Q_ARG(QVector3D, scenePosition));
    return _view()->mapToScene(QPointF(viewPoint.x(), viewPoint.y()));
}

void tst_Viewer3DView::buttonOpensTheView()
{
    // Hidden while the 3D viewer is off, and the first button of the strip once it is on.
    QQuickItem *button = _button();
    QVERIFY(button);
    QVERIFY(!button->isVisible());
    SettingsManager::instance()->viewer3DSettings()->enabled()->setRawValue(true);
    QTRY_VERIFY(button->isVisible());
    QCOMPARE(button->property("text").toString(), QStringLiteral("3D View"));
    QQuickItem *strip = findItem(_window->contentItem(), QStringLiteral("flyToolStrip"));
    QVERIFY(strip);
    QCOMPARE(strip->property("model").toList().value(0).value<QObject *>()->objectName(), QStringLiteral("flyToolStrip_viewer3DButton"));
    QVERIFY(!_view());

    _click(button);
    QCOMPARE(_manager->displayMode(), Viewer3DManager::View3D);
    QTRY_VERIFY(_view() && _view()->isVisible());
    QCOMPARE(_view()->objectName(), QStringLiteral("viewer3DView"));
    QCOMPARE(button->property("text").toString(), QStringLiteral("Fly"));
    QVERIFY(button->property("imageSource").toString().endsWith(QLatin1String("PaperPlane.svg")));
    // The 3D view's scale bar reads the view's camera; the 2D map's scale steps aside.
    QQuickItem *scaleBar = findVisibleItem(_window->contentItem(), QStringLiteral("viewer3DScaleBar"));
    QVERIFY(scaleBar);
    QCOMPARE(scaleBar->property("controller").value<QObject *>(), _camera());
    QObject *scaleRow = findItem(_window->contentItem(), QStringLiteral("flyViewMapScaleRow"));
    QVERIFY(scaleRow);
    QVERIFY(!scaleRow->property("scaleShown").toBool());
    // The map beneath is not drawn while the 3D view covers it.
    QQuickItem *mapLoader = findItem(_window->contentItem(), QStringLiteral("flyView_mapLoader"));
    QVERIFY(mapLoader);
    QVERIFY(!mapLoader->isVisible());

    // Back to the map: the view hides (and, kept alive, stays loaded).
    _click(button);
    QCOMPARE(_manager->displayMode(), Viewer3DManager::Map);
    QTRY_VERIFY(!_loader->isVisible());
    QVERIFY(mapLoader->isVisible());
    QVERIFY(_view());
    QCOMPARE(button->property("text").toString(), QStringLiteral("3D View"));
    QVERIFY(!findVisibleItem(_window->contentItem(), QStringLiteral("viewer3DScaleBar")));

    // Switching the 3D viewer off in its settings returns to the map and hides the button.
    QVERIFY(_open());
    SettingsManager::instance()->viewer3DSettings()->enabled()->setRawValue(false);
    QCOMPARE(_manager->displayMode(), Viewer3DManager::Map);
    QTRY_VERIFY(!button->isVisible());
    SettingsManager::instance()->viewer3DSettings()->enabled()->setRawValue(true);
}

void tst_Viewer3DView::groundAndBuildingsFromTheFixture()
{
    QVERIFY(_open());
    QObject *content = nullptr;
    QTRY_VERIFY((content = _mapContent()) != nullptr);
    auto *texture = content->property("terrainTexture").value<Viewer3DTerrainTexture *>();
    auto *terrain = content->property("terrain").value<Viewer3DTerrainGeometry *>();
    auto *buildings = content->property("buildings").value<CityMapGeometry *>();
    QVERIFY(texture && terrain && buildings);

    // The ground: as many sectors and stacks as the texture has tile columns and rows.
    QTRY_VERIFY_WITH_TIMEOUT(texture->textureGeometryDone(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(texture->textureLoaded(), 30000);
    const QSize tiles = texture->tileCount();
    QVERIFY2(tiles.width() > 1 && tiles.height() > 1, qPrintable(QStringLiteral("%1 x %2").arg(tiles.width()).arg(tiles.height())));
    QCOMPARE(terrain->sectorCount(), tiles.width());
    QCOMPARE(terrain->stackCount(), tiles.height());
    QCOMPARE(terrain->roiMin(), texture->roiMinCoordinate());
    QCOMPARE(terrain->roiMax(), texture->roiMaxCoordinate());
    QCOMPARE(terrain->vertexCount(), 6 * tiles.width() * tiles.height());

    // The buildings: two squares (two roof triangles, five stored points each) and a square with a
    // square courtyard (n + 2h - 2 = 8 triangles for 8 corners and one hole; 5 + 5 points).
    const qsizetype expected = buildingBytes(2, 5) * 2 + buildingBytes(8, 10);
    QTRY_COMPARE_WITH_TIMEOUT(buildings->vertexBytes().size(), expected, 10000);
    QCOMPARE(_manager->gpsRefSource(), Viewer3DManager::GpsRefSource::MapProvider);
}

void tst_Viewer3DView::frameIsNotBlank()
{
    QVERIFY(_open());
    // A view from the side and above the buildings, with ground, walls and sky in the picture.
    _camera()->lookAt(QVector3D(0, 0, 0), 30, 60, 3000);
    QTRY_VERIFY(_mapContent() && _mapContent()->property("terrainTexture").value<Viewer3DTerrainTexture *>()->textureLoaded());
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    const QImage frame = _window->grabWindow();
    QVERIFY(frame.save(_outputDir + QStringLiteral("/viewer3d_scene.png")));
    const QRectF viewRect = _view()->mapRectToScene(QRectF(0, 0, _view()->width(), _view()->height()));
    const QImage viewPart = frame.copy(viewRect.toRect());
    QVERIFY2(ScreenshotTestSupport::distinctColors(viewPart) > 50, qPrintable(QString::number(ScreenshotTestSupport::distinctColors(viewPart))));
    // The sky at the top of the view is the palette's window colour (the toolbar covers the very top).
    const QColor sky = _view()->property("_skyColor").value<QColor>();
    const QColor top = frame.pixelColor(viewRect.center().toPoint().x(), int(viewRect.top()) + int(viewRect.height() * 0.2));
    QVERIFY2(qAbs(top.red() - sky.red()) <= 3 && qAbs(top.green() - sky.green()) <= 3 && qAbs(top.blue() - sky.blue()) <= 3,
             qPrintable(QStringLiteral("%1 against %2").arg(top.name(), sky.name())));
}

// Under the virtual X server the frames are drawn by Mesa's software rasteriser, which the
// process finds before its first window. A new 3D view leaves multisampling off (four samples a
// pixel there cost about a third of each 3D frame) and its key light casts no shadow (the shadow
// map is the whole city drawn once more each frame) from its very first frame: a first frame
// drawn with both wrote a four-sample target fresh and made every shader twice, which was most
// of the GUI thread's wait as the view opened.
void tst_Viewer3DView::softwareRasterizerDrawsWithoutMultisamplingOrShadows()
{
    QVERIFY(GraphicsSetup::cpuRasterisedScene());
    // A view of its own: the one kept from the cases before goes first.
    Viewer3DSettings *viewer3D = SettingsManager::instance()->viewer3DSettings();
    viewer3D->keepSceneAlive()->setRawValue(false);
    QVERIFY(_setDisplayMode(Viewer3DManager::Map));
    QTRY_VERIFY(!_view());

    // What each frame of the new view is about to be drawn with, read as the frame is prepared.
    QStringList drawnWith;
    const QMetaObject::Connection preparing = connect(_window, &QQuickWindow::afterAnimating, this, [this, &drawnWith]() {
        QQuickItem *view = _view();
        QObject *environment = view ? view->property("environment").value<QObject *>() : nullptr;
        QObject *keyLight = view ? view->findChild<QObject *>(QStringLiteral("viewer3DKeyLight")) : nullptr;
        if (!environment || !keyLight) {
            return;
        }
        const QMetaProperty mode = environment->metaObject()->property(environment->metaObject()->indexOfProperty("antialiasingMode"));
        drawnWith.append(QString::fromLatin1(mode.enumerator().valueToKey(mode.read(environment).toInt()))
                         + (keyLight->property("castsShadow").toBool() ? QStringLiteral(" with shadows") : QString()));
    });
    // Undone however the case ends, so the cases after it keep their scene and no frame reads
    // into this case's list once it is gone.
    const auto restore = qScopeGuard([&]() {
        disconnect(preparing);
        viewer3D->keepSceneAlive()->setRawValue(true);
    });
    QVERIFY(_open());
    _waitForFrame();
    // And it stays so as the view is drawn again.
    _camera()->lookAt(QVector3D(0, 0, 0), 45, 50, 2000);
    _waitForFrame();

    QVERIFY(drawnWith.size() >= 2);
    QCOMPARE(drawnWith, QStringList(drawnWith.size(), QStringLiteral("NoAA")));
}

// The tall building's walls, each seen from outside at half its height: every wall shows the
// buildings' grey, not black (the ones turned away from both lights are dim, the others brighter),
// and not the sky either (the wall is there, not culled). A picture of the darkest is kept.
void tst_Viewer3DView::wallsAreNotBlack()
{
    QVERIFY(_open());
    auto *parser = qobject_cast<OsmParser *>(_manager->mapProvider());
    QVERIFY(parser);
    QTRY_VERIFY_WITH_TIMEOUT(parser->isMapLoaded(), 10000);
    auto *buildings = _mapContent()->property("buildings").value<CityMapGeometry *>();
    QTRY_VERIFY_WITH_TIMEOUT(!buildings->vertexBytes().isEmpty(), 10000);
    const OsmBuildingRecord tower = parser->buildings().value(1);
    QVERIFY(tower.height == 30.0f);
    QList<QVector2D> outline = tower.outerPoints;
    double signedArea = 0.0;
    for (qsizetype i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        signedArea += double(outline[j].x()) * outline[i].y() - double(outline[i].x()) * outline[j].y();
    }
    const QColor sky = _view()->property("_skyColor").value<QColor>();

    int darkest = 256;
    QImage darkestFrame;
    QStringList seen;
    for (qsizetype i = 0; i + 1 < outline.size(); ++i) {
        const QVector2D edge = outline[i + 1] - outline[i];
        if (edge.length() < 1.0f) {
            continue;
        }
        // Outward is to the right of a counter-clockwise outline; the camera's heading h puts it
        // towards (sin h, -cos h) of the point it orbits.
        QVector2D outward = QVector2D(edge.y(), -edge.x()).normalized();
        if (signedArea < 0.0) {
            outward = -outward;
        }
        const QVector2D middle = (outline[i] + outline[i + 1]) / 2.0f;
        const QVector3D wallCentre = 10.0f * QVector3D(middle, tower.height / 2.0f);
        const double heading = qRadiansToDegrees(std::atan2(double(outward.x()), double(-outward.y())));
        _camera()->lookAt(wallCentre, heading, 80, 900);
        _waitForFrame();
        const QImage frame = _window->grabWindow();
        const QPoint centre = _windowPointOf(wallCentre).toPoint();
        int grey = 0;
        int skyLike = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const QColor pixel = frame.pixelColor(centre + QPoint(dx, dy));
                grey += qGray(pixel.rgb());
                skyLike += (qAbs(pixel.red() - sky.red()) <= 3 && qAbs(pixel.green() - sky.green()) <= 3 && qAbs(pixel.blue() - sky.blue()) <= 3) ? 1 : 0;
            }
        }
        grey /= 81;
        seen << QStringLiteral("heading %1: grey %2, %3 sky pixels").arg(heading, 0, 'f', 0).arg(grey).arg(skyLike);
        QVERIFY2(skyLike == 0, qPrintable(seen.join(QStringLiteral("; "))));
        if (grey < darkest) {
            darkest = grey;
            darkestFrame = frame;
        }
    }
    qInfo("%s", qPrintable(seen.join(QStringLiteral("; "))));
    QCOMPARE(seen.size(), 4);
    QVERIFY(darkestFrame.save(_outputDir + QStringLiteral("/viewer3d_darkest_wall.png")));
    QVERIFY2(darkest > 20, qPrintable(seen.join(QStringLiteral("; "))));
}

void tst_Viewer3DView::zoomedFarOutTheGroundIsStillSeen_data()
{
    QTest::addColumn<double>("tilt");
    QTest::newRow("straight down") << 0.0;
    QTest::newRow("tilted") << 60.0;
}

// The wheel turned out as far as the camera goes: the ground under the view's centre is still
// drawn, not cut away by the far clip plane to leave only the sky colour.
void tst_Viewer3DView::zoomedFarOutTheGroundIsStillSeen()
{
    QFETCH(double, tilt);
    QVERIFY(_open());
    QTRY_VERIFY(_mapContent() && _mapContent()->property("terrainTexture").value<Viewer3DTerrainTexture *>()->textureLoaded());
    _camera()->lookAt(QVector3D(0, 0, 0), 0, tilt, Viewer3DCameraController::kDefaultDistance);
    _waitForFrame();
    const QPointF centre = _view()->mapToScene(QPointF(_view()->width() / 2, _view()->height() / 2));
    double previous = -1.0;
    for (int step = 0; step < 100 && _camera()->distance() != previous; ++step) {
        previous = _camera()->distance();
        QWheelEvent wheel(centre, _window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(_window, &wheel);
    }
    QCOMPARE(_camera()->distance(), Viewer3DCameraController::kMaxDistance);
    _waitForFrame();
    const QImage frame = _window->grabWindow();
    QVERIFY(frame.save(_outputDir + QStringLiteral("/viewer3d_zoomed_out_%1.png").arg(int(tilt))));
    const QColor sky = _view()->property("_skyColor").value<QColor>();
    const QPoint ground = _windowPointOf(QVector3D(0, 0, 0)).toPoint();
    int skyLike = 0;
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const QColor pixel = frame.pixelColor(ground + QPoint(dx, dy));
            skyLike += (qAbs(pixel.red() - sky.red()) <= 3 && qAbs(pixel.green() - sky.green()) <= 3 && qAbs(pixel.blue() - sky.blue()) <= 3) ? 1 : 0;
        }
    }
    QVERIFY2(skyLike == 0, qPrintable(QStringLiteral("%1 of 81 pixels at the orbit centre are the sky colour").arg(skyLike)));
    _camera()->reset();
}

// Without a map there is no ground to look down on: the scene origin from heading 0, 75 degrees of
// tilt, 40 m away. A loaded map gives the controller's own reset view.
void tst_Viewer3DView::withoutMapTheOriginIsSeenFromTheSide()
{
    QVERIFY(_open());
    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->osmFilePath()->setRawValue(QString());
    QTRY_VERIFY(!_view()->property("_mapLoaded").toBool());
    QCOMPARE(_camera()->orbitCenter(), QVector3D(0, 0, 0));
    QCOMPARE(_camera()->heading(), 0.0);
    QCOMPARE(_camera()->tilt(), 75.0);
    QCOMPARE(_camera()->distance(), 400.0);

    settings->osmFilePath()->setRawValue(_osmPath);
    QTRY_VERIFY_WITH_TIMEOUT(_view()->property("_mapLoaded").toBool(), 10000);
    Viewer3DCameraController reference;
    reference.reset();
    QTRY_COMPARE(_camera()->tilt(), reference.tilt());
    QCOMPARE(_camera()->distance(), reference.distance());
    QCOMPARE(_camera()->heading(), reference.heading());
}

// A refused file leaves the scene without buildings: the view itself says why (the reason the
// settings page gives), below the toolbar, and says it no more once a file is loaded.
void tst_Viewer3DView::refusedFileIsSaidInTheView_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.osm" << QByteArray() << "does not exist";
    QTest::newRow("not OpenStreetMap") << "city.pbf" << QByteArray("<osm/>") << "(.osm or .xml)";
    QTest::newRow("unreadable") << "broken.osm" << QByteArray("<osm") << "could not be read";
}

void tst_Viewer3DView::refusedFileIsSaidInTheView()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QVERIFY(_open());
    const QString path = _dir.filePath(fileName);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QQuickItem *message = findItem(_view(), QStringLiteral("viewer3DLoadError"));
    QQuickItem *text = findItem(_view(), QStringLiteral("viewer3DLoadErrorText"));
    QVERIFY(message && text);
    QVERIFY(!message->isVisible());

    Viewer3DSettings *settings = SettingsManager::instance()->viewer3DSettings();
    settings->osmFilePath()->setRawValue(path);
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 10000);
    const QString shown = text->property("text").toString();
    QCOMPARE(shown, _manager->mapProvider()->loadError());
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Whole on the screen, below the toolbar and clear of the view's edges.
    const QRectF onScreen = message->mapRectToItem(_window->contentItem(), QRectF(0, 0, message->width(), message->height()));
    QVERIFY2(QRectF(0, 0, _window->width(), _window->height()).contains(onScreen), qPrintable(QStringLiteral("%1,%2 %3x%4")
             .arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height())));
    QQuickItem *toolbar = findItem(_window->contentItem(), QStringLiteral("flyViewToolBar"));
    QVERIFY(toolbar);
    QVERIFY(onScreen.top() >= toolbar->mapToItem(_window->contentItem(), QPointF(0, toolbar->height())).y());
    QVERIFY(text->property("lineCount").toInt() <= 2);

    settings->osmFilePath()->setRawValue(_osmPath);
    QTRY_VERIFY_WITH_TIMEOUT(_view()->property("_mapLoaded").toBool(), 10000);
    QVERIFY(!message->isVisible());
}

// Each vehicle item shows its own vehicle's mission, whichever vehicle is active; a tap on one
// vehicle's cone selects it there and leaves the other vehicle's selection alone.
void tst_Viewer3DView::tapSelectsOnlyTheTouchedVehiclesMarker()
{
    QVERIFY(_open());
    VehicleCones cones;
    QVERIFY(_vehicleCones(cones));
    const QList<QObject *> &items = cones.items;
    const QList<Viewer3DInstancing *> &tables = cones.tables;
    const QList<QObject *> &coneModels = cones.models;
    QCOMPARE(items[0]->property("_vehicle").value<QObject *>(), _vehicleA.vehicle.data());
    QCOMPARE(items[1]->property("_vehicle").value<QObject *>(), _vehicleB.vehicle.data());
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), _vehicleA.vehicle.data());
    // The connect sequence is off here: the test reads the missions and says the plan requests
    // are done, which the connect sequence would do, so that a plan made for a vehicle that holds
    // a mission shows it.
    _vehicleA.vehicle->missionManager()->loadFromVehicle();
    _vehicleB.vehicle->missionManager()->loadFromVehicle();
    _vehicleA.vehicle->setInitialPlanRequestComplete();
    _vehicleB.vehicle->setInitialPlanRequestComplete();
    // A cone per waypoint; the second vehicle's mission lies kMissionOffsetB east of the first's.
    const auto missionCounts = [&]() {
        QStringList counts;
        for (QObject *item : std::as_const(items)) {
            auto *plan = item->property("_planMasterController").value<PlanMasterController *>();
            auto *table = item->property("waypointInstancing").value<Viewer3DInstancing *>();
            counts << QStringLiteral("%1 items, %2 cones").arg(plan ? plan->missionController()->visualItems()->count() : -1)
                          .arg(table ? table->count() : -1);
        }
        return counts.join(QStringLiteral("; "));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(tables[0]->count() == kMissionCones && tables[1]->count() == kMissionCones, qPrintable(missionCounts()), 15000);
    // The active vehicle's mission is the fly view's plan, not a second copy of it; the other
    // vehicle's is a plan of its own.
    auto *flyPlan = _window->findChild<PlanMasterController *>(QStringLiteral("flyView_planMasterController"));
    QVERIFY(flyPlan);
    QCOMPARE(items[0]->property("_planMasterController").value<PlanMasterController *>(), flyPlan);
    QVERIFY(items[1]->property("_planMasterController").value<PlanMasterController *>() != flyPlan);
    const QGeoCoordinate originA(_vehicleA.scripted->flightState().latitude, _vehicleA.scripted->flightState().longitude);
    const QGeoCoordinate originB(originA.latitude(), originA.longitude() + kMissionOffsetB);
    const double expectedEast = 10.0 * originA.distanceTo(originB);
    QVERIFY2(qAbs(tables[1]->entryPosition(0).x() - tables[0]->entryPosition(0).x() - expectedEast) < expectedEast * 0.01,
             qPrintable(QStringLiteral("%1 against %2").arg(tables[1]->entryPosition(0).x() - tables[0]->entryPosition(0).x()).arg(expectedEast)));

    const auto sceneOf = [&](int v, int i) {
        QVector3D scene;
        (void) QMetaObject::invokeMethod(coneModels[v], "mapPositionToScene", Q_RETURN_ARG(QVector3D, scene),
                                         Q_ARG(QVector3D, tables[v]->entryPosition(i)));
        return scene;
    };
    // Straight down on the middle of both missions, high enough to see them whole (each from its
    // takeoff where the vehicle stands to its last waypoint 170 m north).
    QVector3D middle;
    for (int v = 0; v < 2; ++v) {
        for (int i = 0; i < kMissionCones; ++i) {
            middle += sceneOf(v, i) / float(2 * kMissionCones);
        }
    }
    _camera()->lookAt(QVector3D(middle.x(), middle.y(), 0), 0, 0, 2500);
    _waitForFrame();

    struct Tap { int vehicle; int marker; QList<int> selectedAfter; };
    const QList<Tap> taps = {
        {0, 1, {1, -1}},    // the first vehicle's second cone
        {1, 0, {1, 0}},     // the second vehicle's first cone: the first keeps its selection
        {1, 2, {1, 2}},     // another cone of the same vehicle moves only that vehicle's selection
        {-1, -1, {-1, -1}}, // nothing under the finger (30 m west of the first cone) clears both
    };
    for (const Tap &tap : taps) {
        const QVector3D target = (tap.vehicle < 0) ? sceneOf(0, 0) - QVector3D(300, 0, 0) : sceneOf(tap.vehicle, tap.marker);
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _windowPointOf(target).toPoint());
        QTRY_COMPARE(tables[0]->selectedIndex(), tap.selectedAfter[0]);
        QCOMPARE(tables[1]->selectedIndex(), tap.selectedAfter[1]);
    }
}

// Two vehicles' cones under the finger: the one the ray touches first is taken, even when the
// other's centre is nearer to the eye. Looking straight down, one cone hangs right under the finger
// and the other 0.8 m beside it and 0.2 m higher: its centre is nearer, its side farther.
void tst_Viewer3DView::tapTakesTheNearestHitNotTheNearestCentre()
{
    QVERIFY(_open());
    VehicleCones cones;
    QVERIFY(_vehicleCones(cones));
    const QList<Viewer3DInstancing *> &tables = cones.tables;
    const QList<QObject *> &coneModels = cones.models;
    // The missions must be in place first: loading one rebuilds its table.
    if ((tables[0]->count() != kMissionCones) || (tables[1]->count() != kMissionCones)) {
        _vehicleA.vehicle->missionManager()->loadFromVehicle();
        _vehicleB.vehicle->missionManager()->loadFromVehicle();
        _vehicleA.vehicle->setInitialPlanRequestComplete();
        _vehicleB.vehicle->setInitialPlanRequestComplete();
        QTRY_VERIFY_WITH_TIMEOUT(tables[0]->count() == kMissionCones && tables[1]->count() == kMissionCones, 15000);
    }
    const auto mapped = [&](int v, const char *method, const QVector3D &position) {
        QVector3D result;
        (void) QMetaObject::invokeMethod(coneModels[v], method, Q_RETURN_ARG(QVector3D, result), Q_ARG(QVector3D, position));
        return result;
    };
    // Empty places 30 m and 60 m west of the first vehicle's first cone, at its height.
    const QVector3D firstCone = mapped(0, "mapPositionToScene", tables[0]->entryPosition(0));

    struct Case { int through; int beside; QVector3D spot; };
    const QList<Case> cases = {
        {0, 1, firstCone - QVector3D(300, 0, 0)},
        {1, 0, firstCone - QVector3D(600, 0, 0)},
    };
    const QVector3D cone(0.1f, 0.1f, 0.1f); // as the mission's cones: touch radius 10 units
    QList<int> expected = {-1, -1};
    tables[0]->setSelectedIndex(-1);
    tables[1]->setSelectedIndex(-1);
    for (const Case &c : cases) {
        const QVector3D besidePosition = c.spot + QVector3D(8, 0, 2);
        const int throughIndex = tables[c.through]->count();
        tables[c.through]->addEntry(mapped(c.through, "mapPositionFromScene", c.spot), cone, QQuaternion(), Qt::white);
        tables[c.beside]->addEntry(mapped(c.beside, "mapPositionFromScene", besidePosition), cone, QQuaternion(), Qt::white);
        _camera()->lookAt(QVector3D(c.spot.x(), c.spot.y(), 0), 0, 0, 1500);
        _waitForFrame();

        const QVector3D eye = _camera()->orbitCenter() + QVector3D(0, 0, float(_camera()->distance()));
        QVERIFY((besidePosition - eye).length() < (c.spot - eye).length());
        expected[c.through] = throughIndex;
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _windowPointOf(c.spot).toPoint());
        QTRY_COMPARE(tables[c.through]->selectedIndex(), expected[c.through]);
        QCOMPARE(tables[c.beside]->selectedIndex(), expected[c.beside]);
    }
    tables[0]->setSelectedIndex(-1);
    tables[1]->setSelectedIndex(-1);
}

void tst_Viewer3DView::keepSceneAliveKeepsTheCamera()
{
    SettingsManager::instance()->viewer3DSettings()->keepSceneAlive()->setRawValue(true);
    QVERIFY(_open());
    const QPointer<QQuickItem> view = _view();
    _camera()->lookAt(QVector3D(120, -80, 0), 33, 40, 2200);

    QVERIFY(_setDisplayMode(Viewer3DManager::Map));
    QTRY_VERIFY(!_loader->isVisible());
    QVERIFY(_open());
    QCOMPARE(_view(), view.data());
    QCOMPARE(_camera()->orbitCenter(), QVector3D(120, -80, 0));
    QCOMPARE(_camera()->heading(), 33.0);
    QCOMPARE(_camera()->tilt(), 40.0);
    QCOMPARE(_camera()->distance(), 2200.0);

    // A hidden scene goes as soon as it is no longer to be kept.
    QVERIFY(_setDisplayMode(Viewer3DManager::Map));
    SettingsManager::instance()->viewer3DSettings()->keepSceneAlive()->setRawValue(false);
    QTRY_VERIFY(view.isNull());
}

void tst_Viewer3DView::sceneDroppedWhenNotKeptResetsTheCamera()
{
    SettingsManager::instance()->viewer3DSettings()->keepSceneAlive()->setRawValue(false);
    QVERIFY(_open());
    const QPointer<QQuickItem> view = _view();
    _camera()->lookAt(QVector3D(120, -80, 0), 33, 40, 2200);

    QVERIFY(_setDisplayMode(Viewer3DManager::Map));
    QTRY_VERIFY(view.isNull());
    QVERIFY(!_loader->property("cameraController").value<QObject *>());
    QVERIFY(_open());
    QTRY_VERIFY_WITH_TIMEOUT(_view()->property("_mapLoaded").toBool(), 10000);
    Viewer3DCameraController reference;
    reference.reset();
    QCOMPARE(_camera()->heading(), reference.heading());
    QCOMPARE(_camera()->tilt(), reference.tilt());
    QCOMPARE(_camera()->distance(), reference.distance());
    SettingsManager::instance()->viewer3DSettings()->keepSceneAlive()->setRawValue(true);
}

// Runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    return ScreenshotTestSupport::runQuick3DTest<tst_Viewer3DView>(argc, argv, "tst_Viewer3DView");
}

#include "tst_Viewer3DView.moc"
