// The terrain as a view draws it: a View3D with a Repeater3D over the surface patch model, each
// delegate a PatchGeometry textured with its PatchTextureData, and the flat 2D view's surface
// (GeoMapFlatSurface) over the same model, under a virtual X server with the OpenGL scene graph.
// In both pictures each tile's colour from the loopback tile server must lie where the camera
// projects that tile, and the composite of a coarser patch must show its north children on top
// (row 0 is north, although Mercator y grows northward and tile rows southward).

#include "GeoMapCamera.h"
#include "GeoMapTileServer.h"
#include "GeoScene.h"
#include "ScreenshotTestSupport.h"
#include "SettingsTestHelpers.h"
#include "SurfacePatchModel.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using TileMath::TileKey;

namespace {

const char kSceneQml[] = R"(
import QtQuick
import QtQuick3D
import Aerivon.GeoMap

Window {
    width: 400; height: 400
    visible: true
    property bool flat: false
    property color ground: "transparent"
    GeoMapFlatSurface {
        anchors.fill: parent
        visible: flat
        model: patches
        scene: mapScene
        backgroundColor: "#1a2028"
        untexturedColor: ground
    }
    View3D {
        anchors.fill: parent
        visible: !flat
        environment: SceneEnvironment { backgroundMode: SceneEnvironment.Color; clearColor: "black" }
        PerspectiveCamera {
            position: mapCamera.scenePosition
            rotation: mapCamera.sceneRotation
            fieldOfView: mapCamera.verticalFieldOfView
            fieldOfViewOrientation: PerspectiveCamera.Vertical
            clipNear: 1
            clipFar: mapCamera.distance * patches.maxRangeMultiplier
        }
        Repeater3D {
            model: patches
            delegate: Model {
                id: patch
                required property double centerX
                required property double centerY
                required property double span
                required property var heights
                required property var edgeLodDeltas
                required property var tileImage
                position: Qt.vector3d(centerX, centerY, 0)
                scale: Qt.vector3d(1, 1, 0)
                geometry: PatchGeometry {
                    gridSize: patches.gridSize
                    span: patch.span
                    heights: patch.heights
                    edgeLodDeltas: patch.edgeLodDeltas
                }
                materials: DefaultMaterial {
                    lighting: DefaultMaterial.NoLighting
                    diffuseMap: Texture { textureData: PatchTextureData { image: patch.tileImage } }
                }
            }
        }
    }
}
)";

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

QString describe(const QColor &colour)
{
    return QStringLiteral("(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

class tst_SurfacePatchScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tilesAreDrapedWhereTheyLie();
    void flatGroundInOneColour_data();
    void flatGroundInOneColour();

private:
    QImage _grab();
    // The 3D scene's picture and the flat surface's.
    QList<std::pair<QString, QImage>> _grabBoth();
    std::optional<QPoint> _screenPoint(const QPointF &mercator) const;
    void _waitForImages();

    GeoMapTileServer _server;
    QTemporaryDir _dir;
    GeoMapCamera _camera;
    GeoScene _scene;
    SurfacePatchModel _model;
    QQmlEngine _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void tst_SurfacePatchScene::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs under a virtual X server (xvfb-run)");
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.start());
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));

    _camera.setViewportSize(QSizeF(400, 400));
    _camera.lookAt(QGeoCoordinate(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude), 0.0, 0.0, 4000.0);
    _scene.setCamera(&_camera);
    _camera.setSceneOrigin(_scene.sceneOrigin());
    _model.setScene(&_scene);

    _engine.addImportPath(QStringLiteral("qrc:/qml"));
    _engine.rootContext()->setContextProperty(QStringLiteral("mapCamera"), &_camera);
    _engine.rootContext()->setContextProperty(QStringLiteral("patches"), &_model);
    _engine.rootContext()->setContextProperty(QStringLiteral("mapScene"), &_scene);
    QQmlComponent component(&_engine);
    component.setData(kSceneQml, QUrl(QStringLiteral("qrc:/test/SurfacePatchScene.qml")));
    _window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void tst_SurfacePatchScene::cleanupTestCase()
{
    _window.reset();
    _server.stop();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

QImage tst_SurfacePatchScene::_grab()
{
    // Two more frames drawn, so that every texture upload of the last change is on screen.
    QSignalSpy swapped(_window.get(), &QQuickWindow::frameSwapped);
    for (int frame = 0; frame < 2; ++frame) {
        _window->update();
        (void) swapped.wait(2000);
    }
    return _window->grabWindow();
}

QList<std::pair<QString, QImage>> tst_SurfacePatchScene::_grabBoth()
{
    QList<std::pair<QString, QImage>> pictures;
    for (const bool flat : {false, true}) {
        _window->setProperty("flat", flat);
        pictures.append({flat ? QStringLiteral("flat surface") : QStringLiteral("3D scene"), _grab()});
    }
    _window->setProperty("flat", false);
    return pictures;
}

std::optional<QPoint> tst_SurfacePatchScene::_screenPoint(const QPointF &mercator) const
{
    const std::optional<QPointF> screen = _camera.projectToScreen(mercator, 0.0);
    if (!screen || screen->x() < 4 || screen->y() < 4 || screen->x() > 396 || screen->y() > 396) {
        return std::nullopt;
    }
    return screen->toPoint();
}

void tst_SurfacePatchScene::_waitForImages()
{
    QVERIFY(QTest::qWaitFor([this] { return _model.surfaceModel() && !_model.surfaceModel()->hasDeferredWork(); }, 20000));
    QVERIFY(QTest::qWaitFor(
        [this] {
            for (const TileKey &key : _model.rowKeys()) {
                if (!_model.imageStore().hasTileImage(key)) {
                    return false;
                }
            }
            return _model.rowCount() > 0;
        },
        20000));
}

void tst_SurfacePatchScene::tilesAreDrapedWhereTheyLie()
{
    // Imagery only for the converged patches, so that no coarser tile is in the cache yet.
    QVERIFY(QTest::qWaitFor([this] { return _model.surfaceModel() && !_model.surfaceModel()->hasDeferredWork(); }, 20000));
    _model.setMapType(QStringLiteral("Street Map"));
    _waitForImages();
    for (const auto &[drawing, image] : _grabBoth()) {
        QVERIFY(!image.isNull());
        int checked = 0;
        for (const TileKey &key : _model.rowKeys()) {
            // A point a quarter of the way in from the tile's north-west corner, so that a tile
            // placed one row off (north and south swapped) shows its neighbour's colour there.
            const QRectF rect = TileMath::tileRect(key);
            const QPointF inside(rect.left() + rect.width() * 0.3, rect.bottom() - rect.height() * 0.3);
            const std::optional<QPoint> screen = _screenPoint(inside);
            if (!screen) {
                continue;
            }
            const QColor expected = GeoMapTileServer::tileColour(key.zoom, key.x, key.y);
            const QColor seen = image.pixelColor(*screen);
            QVERIFY2(near(seen, expected), qPrintable(QStringLiteral("%8: tile %1/%2/%3 at (%4,%5): %6, expected %7")
                                                           .arg(key.zoom).arg(key.x).arg(key.y)
                                                           .arg(screen->x()).arg(screen->y())
                                                           .arg(describe(seen), describe(expected), drawing)));
            ++checked;
        }
        QVERIFY2(checked >= 2, qPrintable(drawing + QLatin1Char(' ') + QString::number(checked)));
    }

    // Zoom out with the coarser tiles' imagery failing: each coarse patch shows the composite of
    // its children's kept images, north children in the upper half of the patch on screen.
    QMap<QString, QString> faults;
    for (const TileKey &key : _model.rowKeys()) {
        const TileKey parent = TileMath::parent(key);
        faults.insert(GeoMapTileServer::pathOf(QStringLiteral("Street Map"), parent.zoom, parent.x, parent.y), QStringLiteral("404"));
    }
    const QList<TileKey> fineKeys = _model.rowKeys();
    _server.setFaults(faults);
    _camera.setDistance(8000.0);
    _waitForImages();
    for (const auto &[drawing, image] : _grabBoth()) {
        int composites = 0;
        for (const TileKey &key : _model.rowKeys()) {
            if (_model.imageStore().hasOwnImage(key)) {
                continue;
            }
            const QRectF rect = TileMath::tileRect(key);
            for (int quadrant = 0; quadrant < 4; ++quadrant) {
                const int column = quadrant & 1;
                const int row = quadrant >> 1; // row 0: the north children
                const TileKey child{2 * key.x + column, 2 * key.y + row, key.zoom + 1};
                if (!fineKeys.contains(child)) {
                    continue;
                }
                const QPointF centre(rect.left() + rect.width() * (0.25 + 0.5 * column), rect.bottom() - rect.height() * (0.25 + 0.5 * row));
                const std::optional<QPoint> screen = _screenPoint(centre);
                if (!screen) {
                    continue;
                }
                const QColor expected = GeoMapTileServer::tileColour(child.zoom, child.x, child.y);
                QVERIFY2(near(image.pixelColor(*screen), expected),
                         qPrintable(QStringLiteral("%6: child %1/%2/%3 in its quadrant: %4, expected %5")
                                        .arg(child.zoom).arg(child.x).arg(child.y)
                                        .arg(describe(image.pixelColor(*screen)), describe(expected), drawing)));
                ++composites;
            }
        }
        QVERIFY2(composites >= 1, qPrintable(drawing + QStringLiteral(": no coarse patch showed its children's composite")));
    }
    _server.setFaults({});
}

void tst_SurfacePatchScene::flatGroundInOneColour_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("worldEdgeInSight");
    QTest::newRow("close") << 4000.0 << false;
    QTest::newRow("the whole world") << 100000000.0 << true;
}

// Without imagery and with one colour for untextured ground, the flat surface shows the world in
// that colour and the background colour beyond the world's edge.
void tst_SurfacePatchScene::flatGroundInOneColour()
{
    QFETCH(double, distance);
    QFETCH(bool, worldEdgeInSight);
    const QColor ground(0x3a, 0x40, 0x48);
    const QColor background(0x1a, 0x20, 0x28);
    _model.setMapType(QString());
    _camera.lookAt(QGeoCoordinate(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude), 0.0, 0.0, distance);
    _window->setProperty("ground", ground);
    _window->setProperty("flat", true);
    const auto restore = qScopeGuard([this] {
        _window->setProperty("flat", false);
        _window->setProperty("ground", QColor(Qt::transparent));
        _camera.lookAt(QGeoCoordinate(GeoMapTileServer::kCentreLatitude, GeoMapTileServer::kCentreLongitude), 0.0, 0.0, 4000.0);
    });
    const QImage image = _grab();
    const QPointF centre = TileMath::coordinateToMercator(QGeoCoordinate(0.0, 0.0));
    const std::optional<QPointF> world = _camera.projectToScreen(worldEdgeInSight ? centre : _camera.centerMercator(), 0.0);
    QVERIFY(world);
    const QColor inside = image.pixelColor(world->toPoint());
    QVERIFY2(near(inside, ground), qPrintable(describe(inside)));
    const QColor corner = image.pixelColor(2, 2);
    QVERIFY2(near(corner, worldEdgeInSight ? background : ground), qPrintable(describe(corner)));
}

// The test runs itself again under xvfb-run with the OpenGL scene graph.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    qputenv("QSG_RHI_BACKEND", "opengl");
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SurfacePatchScene"));
    QGuiApplication app(argc, argv);
    tst_SurfacePatchScene test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SurfacePatchScene.moc"
