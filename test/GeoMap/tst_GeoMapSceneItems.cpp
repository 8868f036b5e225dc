// Scene items of the GeoMap: the anchored item (projection, parking, crossfade, its 3D node), the
// projected path (points behind the camera dropped; circles checked against GeodSolve on a
// sphere of the radius the positioning module uses) and the sprite layer (thousands of points in
// one scene-graph node).

#include "FenceWallGeometry.h"
#include "GeoMapCamera.h"
#include "GeoMapItem.h"
#include "GeoMapNodePacer.h"
#include "GeoMapProjectedPath.h"
#include "GeoMapSpriteLayer.h"
#include "GeoScene.h"
#include "SurfaceModel.h"
#include "SurfacePatchModel.h"
#include "TileMath.h"

#include "TestLogCapture.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QStandardItemModel>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGTextureProvider>
#include <QtQuick/QSGTexture>
#include <QtQuick3D/QQuick3DObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// An item that loses its projection is put at this value on both axes.
constexpr double kParked = GeoMapItem::kParkedPosition;
// Earth radius (m) the positioning module uses for atDistanceAndAzimuth and distanceTo.
constexpr double kPositioningEarthRadius = 6371007.2;
// Has no altitude. At latitude 47° the Mercator scale is 1/cos 47°, about 1.466, so a height in
// metres and the same height in scene units differ clearly.
const QGeoCoordinate kCenter(47.0, 8.0);

// A camera over kCenter looking straight down from 1500 units on an 800×600 viewport.
struct SceneFixture
{
    SceneFixture()
    {
        camera.setViewportSize(QSizeF(800, 600));
        camera.lookAt(kCenter, 0.0, 0.0, 1500.0);
        scene.setCamera(&camera);
    }

    // A coordinate dx, dy Mercator metres from the centre, with an altitude.
    static QGeoCoordinate offset(double dx, double dy, double altitude = qQNaN())
    {
        QGeoCoordinate c = TileMath::mercatorToCoordinate(TileMath::coordinateToMercator(kCenter) + QPointF(dx, dy));
        c.setAltitude(altitude);
        return c;
    }

    // Ground units per pixel looking straight down at a plane `depth` units below the eye.
    double unitsPerPixel(double depth) const
    {
        // The view is 2·tan(fov/2)·depth units high and 600 pixels tall. Dividing by 360 instead
        // of 180 halves the angle and turns it into radians in one step. With a field of view of
        // 60°, a depth of 1500 would give about 2.89 units per pixel.
        return 2.0 * std::tan(camera.verticalFieldOfView() * M_PI / 360.0) * depth / 600.0;
    }

    // Declared before the scene, so it is destroyed after it and the scene's camera pointer stays
    // valid for the scene's whole life.
    GeoMapCamera camera;
    GeoScene scene;
};

// A texture that only names its size: the layer reads its sub-rectangle, nothing is uploaded.
class SpriteTexture : public QSGTexture
{
public:
    // The object's own address serves as key, so two live textures never compare as the same one.
    qint64 comparisonKey() const override { return qint64(quintptr(this)); }
    QSize textureSize() const override { return QSize(16, 16); }
    bool hasAlphaChannel() const override { return true; }
    bool hasMipmaps() const override { return false; }
};

// An item that offers its texture without a window or a render loop. The provider and its texture
// are members, so they live exactly as long as the item.
class TextureSprite : public QQuickItem
{
public:
    class Provider : public QSGTextureProvider
    {
    public:
        // The interface asks for a non-const pointer from a const method, hence the cast. The
        // texture still belongs to the provider.
        QSGTexture *texture() const override { return const_cast<SpriteTexture *>(&plain); }
        SpriteTexture plain;
    };
    bool isTextureProvider() const override { return true; }
    QSGTextureProvider *textureProvider() const override { return const_cast<Provider *>(&provider); }
    Provider provider;
};

// Makes the protected updatePaintNode callable, so a test can play the part of the scene graph: it
// passes in the previous node, or null for a first paint, and looks at what comes back.
class PaintableSpriteLayer : public GeoMapSpriteLayer
{
public:
    QSGNode *paint(QSGNode *old) { return updatePaintNode(old, nullptr); }
};

} // namespace

// Each test builds its own fixture, so no state passes from one to the next. A slot ending in
// _data fills the table for the test of the same name, which then runs once per row.
class tst_GeoMapSceneItems : public QObject
{
    Q_OBJECT

private slots:
    void itemProjection_data();
    void itemProjection();
    void itemParking();
    void itemCrossfade_data();
    void itemCrossfade();
    void itemDelegateNode();
    void itemNodePaced_data();
    void itemNodePaced();
    void pathDropsPointsBehindCamera();
    void circleAgreesWithGeodSolve();
    void circleRejectsBadInput();
    void spriteLayerDrawsOneNode();
    void spriteLayerSkipsWhatItCannotDraw();
    void itemsFollowTerrain();
    void spriteLayerResamplesTerrainOncePerBurst();
};

// Offsets are Mercator metres from the centre; expectedZ is the scene height, which depends on the
// altitude, the mode and the terrain scale together.
void tst_GeoMapSceneItems::itemProjection_data()
{
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("terrainScale");
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<double>("expectedZ");

    // Converts metres of altitude to scene units at the centre's latitude: 500 m become about 733
    // units.
    const double vs = 1.0 / std::cos(47.0 * M_PI / 180.0);
    QTest::newRow("centre") << QPointF(0, 0) << 0.0 << int(GeoMapItem::ClampToGround) << 1.0 << QPointF(0, 0) << 0.0;
    QTest::newRow("anchor point") << QPointF(0, 0) << 0.0 << int(GeoMapItem::ClampToGround) << 1.0 << QPointF(12, 30) << 0.0;
    QTest::newRow("east, ground") << QPointF(100, 0) << 0.0 << int(GeoMapItem::ClampToGround) << 1.0 << QPointF(0, 0) << 0.0;
    QTest::newRow("north-west, ground") << QPointF(-80, 60) << 0.0 << int(GeoMapItem::ClampToGround) << 1.0 << QPointF(0, 0) << 0.0;
    QTest::newRow("absolute 500 m, 3D") << QPointF(100, 0) << 500.0 << int(GeoMapItem::Absolute) << 1.0 << QPointF(0, 0)
                                        << 500.0 * vs;
    // The terrain scale multiplies the height: 500 · 1.466 · 0.5 is about 367 units.
    QTest::newRow("absolute 500 m, halfway") << QPointF(100, 0) << 500.0 << int(GeoMapItem::Absolute) << 0.5 << QPointF(0, 0)
                                             << 250.0 * vs;
    QTest::newRow("absolute 500 m, 2D flattens") << QPointF(100, 0) << 500.0 << int(GeoMapItem::Absolute) << 0.0
                                                 << QPointF(0, 0) << 0.0;
    QTest::newRow("clamped ignores its altitude") << QPointF(100, 0) << 500.0 << int(GeoMapItem::ClampToGround) << 1.0
                                                  << QPointF(0, 0) << 0.0;
    // A missing altitude must not reach the projection, where NaN would spread into the position.
    QTest::newRow("absolute NaN altitude stands at 0") << QPointF(100, 0) << qQNaN() << int(GeoMapItem::Absolute) << 1.0
                                                       << QPointF(0, 0) << 0.0;
}

void tst_GeoMapSceneItems::itemProjection()
{
    QFETCH(QPointF, offset);
    QFETCH(double, altitude);
    QFETCH(int, mode);
    QFETCH(double, terrainScale);
    QFETCH(QPointF, anchor);
    QFETCH(double, expectedZ);

    SceneFixture f;
    f.scene.setTerrainScale(terrainScale);
    GeoMapItem item;
    item.setAltitudeMode(GeoMapItem::AltitudeMode(mode));
    item.setAnchorPoint(anchor);
    item.setScene(&f.scene);
    // Attached once the scene is set but before there is a coordinate, so the one signal counted
    // below is the change from not projected to projected.
    QSignalSpy projectedSpy(&item, &GeoMapItem::projectedChanged);
    item.setCoordinate(SceneFixture::offset(offset.x(), offset.y(), altitude));

    QVERIFY(item.projected());
    QCOMPARE(projectedSpy.count(), 1);
    // Straight down, a point at scene height z is seen from 1500 - z units away.
    const double perPixel = f.unitsPerPixel(1500.0 - expectedZ);
    // The anchor point is the spot inside the item that lies on the coordinate, so it is
    // subtracted: anchor (12, 30) at the centre puts the item at (388, 270). North is up while
    // screen y grows downwards, hence the minus before offset.y().
    const QPointF expected(400.0 + offset.x() / perPixel - anchor.x(), 300.0 - offset.y() / perPixel - anchor.y());
    QVERIFY2(std::abs(item.x() - expected.x()) < 1e-6 && std::abs(item.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("at %1, %2").arg(item.x()).arg(item.y())));
    // The scene position is a vector of floats, so it is compared more loosely than the item's
    // position.
    QVERIFY(std::abs(item.scenePosition().x() - offset.x()) < 1e-3);
    QVERIFY(std::abs(item.scenePosition().y() - offset.y()) < 1e-3);
    QVERIFY(std::abs(item.scenePosition().z() - expectedZ) < 1e-3);
}

// Separates an item that never had a projection, which is left alone, from one that loses it,
// which is parked and reports the change.
void tst_GeoMapSceneItems::itemParking()
{
    const QPointF parked(kParked, kParked);

    // Never projected: not moved, no signal, even for coordinates that are not numbers.
    {
        SceneFixture f;
        GeoMapItem item;
        // A position that is neither the default nor the parked one, so a move of either kind
        // would show.
        item.setPosition(QPointF(5, 5));
        QSignalSpy spy(&item, &GeoMapItem::projectedChanged);
        item.setScene(&f.scene);
        item.setCoordinate(QGeoCoordinate(qQNaN(), qQNaN()));
        item.setCoordinate(QGeoCoordinate(qQNaN(), 8.0, 100.0));
        QCOMPARE(item.position(), QPointF(5, 5));
        QVERIFY(!item.projected());
        QCOMPARE(spy.count(), 0);
        // The scene position stays at the zero vector, so the NaN coordinates have not leaked into
        // it.
        QCOMPARE(item.scenePosition(), QVector3D());
    }

    // Projected, then each way of losing the projection parks it once.
    struct Case
    {
        const char *name;
        std::function<void(SceneFixture &, GeoMapItem &)> lose;
    };
    const Case cases[] = {
        {"behind the camera",
         [](SceneFixture &f, GeoMapItem &item) {
             // Tilted by 60°, the eye stands south of the centre and looks north, so a point 20 km
             // south lies behind it. The tilt alone keeps the centre in view; the new coordinate
             // is what loses the projection.
             f.camera.setTilt(60.0);
             item.setCoordinate(SceneFixture::offset(0, -20000));
         }},
        {"invalid coordinate", [](SceneFixture &, GeoMapItem &item) { item.setCoordinate(QGeoCoordinate()); }},
        {"scene cleared", [](SceneFixture &, GeoMapItem &item) { item.setScene(nullptr); }},
        {"viewport invalid", [](SceneFixture &f, GeoMapItem &) { f.camera.setViewportSize(QSizeF(0, 0)); }},
        {"camera removed", [](SceneFixture &f, GeoMapItem &) { f.scene.setCamera(nullptr); }},
    };
    for (const Case &c : cases) {
        SceneFixture f;
        GeoMapItem item;
        item.setScene(&f.scene);
        item.setCoordinate(kCenter);
        QVERIFY2(item.projected(), c.name);
        // Created after the item is projected, so it counts only the loss. The count of 1 below
        // means a case may not report twice, even if it takes several steps.
        QSignalSpy spy(&item, &GeoMapItem::projectedChanged);
        c.lose(f, item);
        QVERIFY2(!item.projected(), c.name);
        QCOMPARE(item.position(), parked);
        QCOMPARE(spy.count(), 1);
    }

    // A destroyed scene or camera is forgotten: the item parks and can be used again.
    {
        GeoMapItem item;
        // On the heap, so the test can destroy scene and camera while the item lives on. The scene
        // goes first, as the later member.
        auto f = std::make_unique<SceneFixture>();
        item.setScene(&f->scene);
        item.setCoordinate(kCenter);
        QSignalSpy sceneSpy(&item, &GeoMapItem::sceneChanged);
        f.reset();
        QCOMPARE(item.scene(), nullptr);
        QCOMPARE(sceneSpy.count(), 1);
        QVERIFY(!item.projected());
        SceneFixture again;
        // The coordinate is not set again: the item kept it while it had no scene.
        item.setScene(&again.scene);
        QVERIFY(item.projected());
        // The centre of the 800×600 viewport, since the camera looks at the coordinate and there
        // is no anchor offset.
        QCOMPARE(item.position(), QPointF(400, 300));
    }
}

// With a node and the crossfade on, the node gets its own opacity times the terrain factor, and
// the 2D content gets 1 minus that factor, with opacity and factor held to at most 1. An expected
// node opacity of -1 marks rows without a node, where it is not read.
void tst_GeoMapSceneItems::itemCrossfade_data()
{
    QTest::addColumn<bool>("withNode");
    QTest::addColumn<bool>("crossfade");
    QTest::addColumn<double>("terrainScale");
    QTest::addColumn<double>("nodeOpacity");
    QTest::addColumn<double>("expectedNodeOpacity");
    QTest::addColumn<double>("expectedContentOpacity");

    QTest::newRow("2D, node") << true << true << 0.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("3D, node") << true << true << 1.0 << 1.0 << 1.0 << 0.0;
    // The node gets 0.5 · 0.5 = 0.25. The 2D content gets 1 − 0.5 = 0.5, whatever the node's own
    // opacity is.
    QTest::newRow("halfway, node at 0.5") << true << true << 0.5 << 0.5 << 0.25 << 0.5;
    QTest::newRow("terrain factor past 1 clamps") << true << true << 1.7 << 1.0 << 1.0 << 0.0;
    QTest::newRow("opacity 1.5 stores 1") << true << true << 1.0 << 1.5 << 1.0 << 0.0;
    // Without the crossfade the terrain factor has no effect: the node keeps 0.8 even in the flat
    // map and the 2D content stays fully visible.
    QTest::newRow("crossfade off") << true << false << 0.0 << 0.8 << 0.8 << 1.0;
    // With no 3D node to take over, the 2D content must not fade, or the item would vanish in 3D.
    QTest::newRow("no delegate, 3D") << false << true << 1.0 << 1.0 << -1.0 << 1.0;
    QTest::newRow("no delegate, halfway") << false << true << 0.5 << 1.0 << -1.0 << 1.0;
}

void tst_GeoMapSceneItems::itemCrossfade()
{
    QFETCH(bool, withNode);
    QFETCH(bool, crossfade);
    QFETCH(double, terrainScale);
    QFETCH(double, nodeOpacity);
    QFETCH(double, expectedNodeOpacity);
    QFETCH(double, expectedContentOpacity);

    // Declared first so that it outlives the components and the objects made from them.
    QQmlEngine engine;
    QQmlComponent content(&engine);
    content.setData("import QtQuick3D\nNode {}", QUrl());
    std::unique_ptr<QObject> content3D(content.create());
    QVERIFY(content3D);
    QQmlComponent delegate(&engine);
    delegate.setData("import QtQuick3D\nNode {}", QUrl());

    SceneFixture f;
    f.scene.setContent3D(content3D.get());
    GeoMapItem item;
    item.setScene(&f.scene);
    item.setCoordinate(kCenter);
    item.setCrossfade3D(crossfade);
    item.setNode3DOpacity(nodeOpacity);
    if (withNode) {
        item.setDelegate3D(&delegate);
        QVERIFY(item.node3D());
    }
    // Set after the node exists, so the test covers the update of a live node and not only the
    // values at its creation.
    f.scene.setTerrainScale(terrainScale);

    QCOMPARE(item.contentOpacity2D(), expectedContentOpacity);
    if (withNode) {
        QCOMPARE(item.node3D()->property("opacity").toFloat(), float(expectedNodeOpacity)); // a Quick 3D node keeps a float
    } else {
        QCOMPARE(item.node3D(), nullptr);
    }
    // Holds for the row with 1.5 too: the setter clamps the value, not just the product.
    QVERIFY(item.node3DOpacity() <= 1.0);
}

// Follows one item through the life of its 3D node: made when delegate and content are both there,
// moved and hidden with the item, made again under new content, dropped for a bad delegate and
// deleted with the item. The steps build on each other, so their order matters.
void tst_GeoMapSceneItems::itemDelegateNode()
{
    QQmlEngine engine;
    QQmlComponent contentComponent(&engine);
    contentComponent.setData("import QtQuick3D\nNode {}", QUrl());
    std::unique_ptr<QObject> content3D(contentComponent.create());
    std::unique_ptr<QObject> otherContent3D(contentComponent.create());
    QQmlComponent delegate(&engine);
    delegate.setData("import QtQuick3D\nNode {}", QUrl());
    QQmlComponent notANode(&engine);
    notANode.setData("import QtQml\nQtObject {}", QUrl());

    SceneFixture f;
    auto item = std::make_unique<GeoMapItem>();
    QSignalSpy nodeSpy(item.get(), &GeoMapItem::node3DChanged);

    // No content node in the scene yet: no 3D node. (An item that does not crossfade shows its
    // node in 2D too; the crossfading one is checked at the end.)
    item->setCrossfade3D(false);
    item->setScene(&f.scene);
    item->setCoordinate(SceneFixture::offset(30, -40));
    // The delegate arrives before there is content to put a node under, so creation has to wait
    // for the content.
    item->setDelegate3D(&delegate);
    QCOMPARE(item->node3D(), nullptr);
    QCOMPARE(nodeSpy.count(), 0);

    // Content appears: the node is made under it, at the item's scene position, visible.
    f.scene.setContent3D(content3D.get());
    // A QPointer turns null when its object is deleted, which is how the later steps notice that a
    // node is gone.
    QPointer<QObject> node = item->node3D();
    QVERIFY(node);
    QCOMPARE(nodeSpy.count(), 1);
    auto *node3D = qobject_cast<QQuick3DObject *>(node.data());
    // The visual parent is what puts the node into the 3D scene; ownership is a separate matter.
    QCOMPARE(node3D->parentItem(), content3D.get());
    QCOMPARE(node->property("position").value<QVector3D>(), item->scenePosition());
    QVERIFY(node->property("visible").toBool());

    // Follows the item: position, visibility, coordinate validity.
    item->setCoordinate(SceneFixture::offset(-10, 5));
    QCOMPARE(node->property("position").value<QVector3D>(), item->scenePosition());
    item->setVisible(false);
    QVERIFY(!node->property("visible").toBool());
    item->setVisible(true);
    item->setCoordinate(QGeoCoordinate(qQNaN(), qQNaN()));
    QVERIFY(!node->property("visible").toBool());
    item->setCoordinate(kCenter);
    QVERIFY(node->property("visible").toBool());

    // Content replaced: a new node under the new content, the old one goes.
    f.scene.setContent3D(otherContent3D.get());
    // Waits with the event loop running, so the old node may be deleted later than the moment of
    // the switch.
    QTRY_VERIFY(node.isNull());
    QVERIFY(item->node3D());
    QCOMPARE(qobject_cast<QQuick3DObject *>(item->node3D())->parentItem(), otherContent3D.get());
    // Two signals in all: one for the first node and one for its replacement, with none for a step
    // through null between them.
    QCOMPARE(nodeSpy.count(), 2);

    // A delegate that does not make a 3D object leaves no node and says so.
    QTest::ignoreMessage(QtWarningMsg, "delegate3D did not produce a QQuick3DObject");
    node = item->node3D();
    item->setDelegate3D(&notANode);
    QCOMPARE(item->node3D(), nullptr);
    // The delegate is set but made no node, so the 2D content is not faded, just as with no
    // delegate at all.
    QCOMPARE(item->contentOpacity2D(), 1.0);

    // Crossfading in the flat map: the node is faded out, hidden and holds still; as the map
    // begins to tilt it shows at the item's place of now.
    item->setDelegate3D(&delegate);
    node = item->node3D();
    QVERIFY(node);
    f.scene.setTerrainScale(0.0);
    item->setCrossfade3D(true);
    QVERIFY(!item->node3DSeen());
    QVERIFY(!node->property("visible").toBool());
    // The hidden node is expected to keep this place while the item moves on, which saves updates
    // nobody could see.
    const QVector3D heldAt = node->property("position").value<QVector3D>();
    item->setCoordinate(SceneFixture::offset(40, 40));
    QCOMPARE(node->property("position").value<QVector3D>(), heldAt);
    // Nothing moves the item after this, so the node can reach the right place only if showing it
    // also brings its position up to date.
    f.scene.setTerrainScale(0.5);
    QTRY_VERIFY(item->node3DSeen());
    QVERIFY(node->property("visible").toBool());
    QCOMPARE(node->property("position").value<QVector3D>(), item->scenePosition());

    // The item's node is deleted with the item, at once.
    item.reset();
    // Checked without running the event loop, so a deferred deletion would fail here.
    QVERIFY(node.isNull());
}

// A follower's node (another vehicle's dart) keeps its place while the leader is still, and
// takes its latest place with the leader's next move, with a change asked for once the fallback
// interval is over (its own frame), after twice that interval with none, or at once when there
// is no leader or it follows no pacer (the active vehicle's dart).
void tst_GeoMapSceneItems::itemNodePaced_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<bool>("leading");
    QTest::addColumn<QString>("release");

    QTest::newRow("not paced") << false << true << QString();
    QTest::newRow("no leader") << true << false << QString();
    QTest::newRow("leader moves") << true << true << QStringLiteral("tick");
    QTest::newRow("leader still") << true << true << QStringLiteral("fallback");
    QTest::newRow("leader still, a change after the fallback") << true << true << QStringLiteral("change");
    QTest::newRow("leader gone") << true << true << QStringLiteral("unlead");
    QTest::newRow("becomes the leader") << true << true << QStringLiteral("unpace");
}

void tst_GeoMapSceneItems::itemNodePaced()
{
    QFETCH(bool, paced);
    QFETCH(bool, leading);
    QFETCH(QString, release);

    QQmlEngine engine;
    QQmlComponent nodeComponent(&engine);
    nodeComponent.setData("import QtQuick3D\nNode {}", QUrl());
    std::unique_ptr<QObject> content3D(nodeComponent.create());

    SceneFixture f;
    f.scene.setTerrainScale(1.0);
    f.scene.setContent3D(content3D.get());
    GeoMapNodePacer *pacer = f.scene.nodePacer();
    QVERIFY(pacer);
    // 50 ms lets the fallback fire soon. 300 ms leaves room to make a change both before and after
    // the interval. The 60 s of the other rows keep the timer out of the way, so only the event
    // under test can release the node.
    pacer->setFallbackInterval(release == QLatin1String("fallback") ? 50 : release == QLatin1String("change") ? 300 : 60000);
    pacer->setLeading(leading);

    GeoMapItem item;
    item.setScene(&f.scene);
    item.setCoordinate(SceneFixture::offset(30, -40));
    item.setDelegate3D(&nodeComponent);
    if (paced) {
        // Attached after the node is made and placed, so the start position is not itself subject
        // to the hold.
        item.setNode3DPacer(pacer);
    }
    QObject *node = item.node3D();
    QVERIFY(node);
    QVERIFY(item.node3DSeen());
    const QVector3D start = item.scenePosition();
    QCOMPARE(node->property("position").value<QVector3D>(), start);
    const auto nodePosition = [node] { return node->property("position").value<QVector3D>(); };

    // Two moves in a row: only the second may show up later, as the hold keeps the latest place
    // and not a queue of them.
    item.setCoordinate(SceneFixture::offset(-10, 5));
    item.setCoordinate(SceneFixture::offset(20, 15));
    const QVector3D wanted = item.scenePosition();
    QVERIFY(wanted != start);
    if (release.isEmpty()) {
        QCOMPARE(nodePosition(), wanted);
        QVERIFY(!pacer->holding());
        return;
    }
    // The item is already at its new scene position while its node is still at the old one.
    QCOMPARE(nodePosition(), start);
    QVERIFY(pacer->holding());

    // Counts releases from here on. Each path that reaches the end of the test must have caused
    // exactly one, however many moves were held.
    QSignalSpy released(pacer, &GeoMapNodePacer::released);
    if (release == QLatin1String("tick")) {
        pacer->tick();
        QCOMPARE(nodePosition(), wanted);
    } else if (release == QLatin1String("fallback")) {
        // No further call is made: the pacer's own timer has to release the node while the event
        // loop runs.
        QTRY_COMPARE(nodePosition(), wanted);
    } else if (release == QLatin1String("change")) {
        // The first moves were held at about 0 ms. A change at 100 ms is inside the 300 ms
        // interval and stays held; at about 400 ms nothing has been released, as the unprompted
        // release comes only after 600 ms. The next change is past the interval and goes through
        // at once.
        QTest::qWait(100);
        item.setCoordinate(SceneFixture::offset(25, 10));
        QCOMPARE(nodePosition(), start);
        QTest::qWait(300);
        QCOMPARE(released.count(), 0);
        // Past the interval: this change and what was held go in now.
        item.setCoordinate(SceneFixture::offset(5, 30));
        QCOMPARE(nodePosition(), item.scenePosition());
    } else if (release == QLatin1String("unlead")) {
        pacer->setLeading(false);
        QCOMPARE(nodePosition(), wanted);
    } else {
        // Taking the pacer away brings the node up to date directly. This path returns early, so
        // the count of releases below does not apply to it.
        item.setNode3DPacer(nullptr);
        QCOMPARE(nodePosition(), wanted);
        // Leading now, it moves at once.
        item.setCoordinate(SceneFixture::offset(0, 0));
        QCOMPARE(nodePosition(), item.scenePosition());
        return;
    }
    QCOMPARE(released.count(), 1);
    QVERIFY(!pacer->holding());
    // Nothing held: a tick releases nothing.
    pacer->tick();
    QCOMPARE(released.count(), 1);
}

// Keeps apart two results of a projection: the points that could be drawn, and the flag that tells
// whether the whole list could.
void tst_GeoMapSceneItems::pathDropsPointsBehindCamera()
{
    SceneFixture f;
    f.camera.setTilt(60.0);
    GeoMapProjectedPath path;
    QSignalSpy projectedSpy(&path, &GeoMapProjectedPath::projectedChanged);
    QSignalSpy pointsSpy(&path, &GeoMapProjectedPath::screenPointsChanged);
    path.setScene(&f.scene);

    // The eye stands 1299 units south of the centre; 20 km south is behind it.
    const QGeoCoordinate ahead = SceneFixture::offset(0, 300);
    const QGeoCoordinate behind = SceneFixture::offset(0, -20000);
    // The point behind the camera is in the middle, so its neighbours become adjacent in the
    // result. Two points remain, but the flag stays false because one is missing.
    path.setCoordinates({QVariant::fromValue(kCenter), QVariant::fromValue(behind), QVariant::fromValue(ahead)});
    QCOMPARE(path.screenPoints().size(), 2);
    QVERIFY(!path.projected());
    // The camera looks at the centre, which therefore stays in the middle of the viewport at any
    // tilt.
    const QPointF first = path.screenPoints().at(0).toPointF();
    QVERIFY(std::abs(first.x() - 400.0) < 1e-6 && std::abs(first.y() - 300.0) < 1e-6);
    QVERIFY(path.screenPoints().at(1).toPointF().y() < 300.0); // north of the centre: higher up

    // All in front: projected. Entries that are not coordinates or not numbers are dropped.
    path.setCoordinates({QVariant::fromValue(kCenter), QVariant::fromValue(ahead)});
    QVERIFY(path.projected());
    QCOMPARE(path.screenPoints().size(), 2);
    path.setCoordinates({QVariant::fromValue(kCenter), QVariant(QStringLiteral("north")),
                         QVariant::fromValue(QGeoCoordinate(qQNaN(), qQNaN()))});
    // The one point left is in front of the camera, yet the dropped entries keep the flag false.
    QCOMPARE(path.screenPoints().size(), 1);
    QVERIFY(!path.projected());

    // Camera moves: the points follow.
    path.setCoordinates({QVariant::fromValue(kCenter)});
    // Cleared so that only signals caused by the camera count, not the one from setting the
    // coordinates.
    pointsSpy.clear();
    f.camera.setHeading(90.0);
    f.camera.setTilt(0.0);
    f.camera.setCenter(SceneFixture::offset(50, 0));
    QVERIFY(pointsSpy.count() > 0);
    // With the heading at 90°, moving the centre 50 units east shifts the point along screen y. In
    // a view with north up, y would have stayed at 300.
    QVERIFY(path.screenPoints().at(0).toPointF().y() != 300.0);

    // Empty: no points, not projected.
    path.setCoordinates({});
    QVERIFY(path.screenPoints().isEmpty());
    QVERIFY(!path.projected());
    QVERIFY(projectedSpy.count() >= 3);
}

// Checks the ring against an independent tool: each ring point is turned back into a distance and
// an azimuth from the centre, and both must match what was asked for.
void tst_GeoMapSceneItems::circleAgreesWithGeodSolve()
{
    const QString geodSolve = QStandardPaths::findExecutable(QStringLiteral("GeodSolve"));
    if (geodSolve.isEmpty()) {
        // Without the tool there is nothing to compare with, so the test is skipped, not failed.
        QSKIP("GeodSolve (geographiclib-tools) is not installed");
    }
    GeoMapProjectedPath path;
    struct Circle
    {
        QGeoCoordinate center;
        double radius;
        int segments;
    };
    // Covers both hemispheres, a high latitude, small and large radii and the date line. The last
    // circle stops just short of that line: 0.01° at the equator is about 1112 m, against a radius
    // of 1000 m. Its 3 segments are the fewest accepted.
    const Circle circles[] = {
        {QGeoCoordinate(47.0, 8.0, 420.0), 100.0, 32},
        {QGeoCoordinate(-33.8688, 151.2093), 2500.0, 12},
        {QGeoCoordinate(78.2, 15.6), 40000.0, 7},
        {QGeoCoordinate(0.0, 179.99), 1000.0, 3},
    };
    QString input;
    QList<double> expectedAzimuths;
    QList<double> expectedRadii;
    for (const Circle &circle : circles) {
        const QVariantList ring = path.circleCoordinates(circle.center, circle.radius, circle.segments);
        // One more point than segments, because the ring closes by repeating its first point.
        QCOMPARE(ring.size(), circle.segments + 1);
        const QGeoCoordinate first = ring.constFirst().value<QGeoCoordinate>();
        const QGeoCoordinate last = ring.constLast().value<QGeoCoordinate>();
        QVERIFY(first.distanceTo(last) < 1e-6);
        for (int i = 0; i < circle.segments; ++i) {
            const QGeoCoordinate point = ring.at(i).value<QGeoCoordinate>();
            // QCOMPARE takes two NaN values as equal, which the == operator would not; the circles
            // without an altitude rely on that.
            QCOMPARE(point.altitude(), circle.center.altitude()); // unchanged, NaN included
            // One line per pair: the centre, then the ring point. Twelve decimals of a degree are
            // about a tenth of a micrometre, far below the tolerances used later.
            input += QStringLiteral("%1 %2 %3 %4\n")
                         .arg(circle.center.latitude(), 0, 'f', 12)
                         .arg(circle.center.longitude(), 0, 'f', 12)
                         .arg(point.latitude(), 0, 'f', 12)
                         .arg(point.longitude(), 0, 'f', 12);
            // The first point lies due north and the rest follow clockwise in equal steps: 12
            // segments give 0°, 30°, 60° and so on.
            expectedAzimuths << i * 360.0 / circle.segments;
            expectedRadii << circle.radius;
        }
    }

    // The inverse problem on a sphere of the same radius: distance and start azimuth.
    QProcess process;
    // The option -i asks for the inverse problem, and -e takes the radius and the flattening,
    // where 0 makes a sphere. On the tool's default ellipsoid the distances would differ by far
    // more than the tolerance.
    process.start(geodSolve, {QStringLiteral("-i"), QStringLiteral("-e"), QString::number(kPositioningEarthRadius, 'f', 1),
                              QStringLiteral("0"), QStringLiteral("-p"), QStringLiteral("9")});
    QVERIFY(process.waitForStarted());
    process.write(input.toLatin1());
    // The tool reads to the end of its input, so without this it would keep waiting and
    // waitForFinished would time out.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), expectedAzimuths.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(' ', Qt::SkipEmptyParts);
        // The fields are the azimuth at the centre, the azimuth at the ring point and the
        // distance. The second is not used.
        QCOMPARE(fields.size(), 3);
        double azimuth = fields.at(0).toDouble();
        // The tool gives western azimuths as negative numbers, so -90 becomes 270, as in the
        // expected list.
        if (azimuth < 0) {
            azimuth += 360.0;
        }
        // The remainder measures the short way round the circle: 359.9999999° against an expected
        // 0° is an error of 0.0000001°, not of almost 360°.
        const double azimuthError = std::abs(std::remainder(azimuth - expectedAzimuths.at(i), 360.0));
        const double distance = fields.at(2).toDouble();
        QVERIFY2(azimuthError < 1e-6, qPrintable(lines.at(i)));
        // The distance tolerance is relative: 0.1 mm at 100 m and 4 cm at 40 km.
        QVERIFY2(std::abs(distance - expectedRadii.at(i)) < 1e-6 * expectedRadii.at(i), qPrintable(lines.at(i)));
    }
}

void tst_GeoMapSceneItems::circleRejectsBadInput()
{
    GeoMapProjectedPath path;
    // Shows the default of 32 segments and serves as the good case, so the empty results below
    // come from the one argument changed in each.
    QCOMPARE(path.circleCoordinates(kCenter, 100.0).size(), 33);
    // Two segments enclose no area.
    QVERIFY(path.circleCoordinates(kCenter, 100.0, 2).isEmpty());
    QVERIFY(path.circleCoordinates(kCenter, 0.0).isEmpty());
    QVERIFY(path.circleCoordinates(kCenter, -5.0).isEmpty());
    QVERIFY(path.circleCoordinates(kCenter, qQNaN()).isEmpty());
    QVERIFY(path.circleCoordinates(kCenter, qInf()).isEmpty());
    QVERIFY(path.circleCoordinates(QGeoCoordinate(qQNaN(), 8.0), 100.0).isEmpty());
}

void tst_GeoMapSceneItems::spriteLayerDrawsOneNode()
{
    SceneFixture f;
    f.scene.setTerrainScale(1.0);
    TextureSprite sprite;
    QStandardItemModel model;
    // Owns the entry objects, while the model stores only pointers to them. The layer is declared
    // later than both, so it is destroyed before the objects it reads.
    QObject entries;
    constexpr int kPoints = 5000;
    for (int i = 0; i < kPoints; ++i) {
        auto *entry = new QObject(&entries);
        // A 100 × 50 grid of points 5 units apart around the centre: all inside the view.
        entry->setProperty("coordinate", QVariant::fromValue(SceneFixture::offset((i % 100) * 5.0 - 250.0, (i / 100) * 5.0 - 125.0)));
        auto *row = new QStandardItem;
        // The row carries an object and the coordinate is a property of it, so the layer has to go
        // through the object to find the point.
        row->setData(QVariant::fromValue(entry), Qt::UserRole);
        model.appendRow(row);
    }

    PaintableSpriteLayer layer;
    layer.setScene(&f.scene);
    layer.setSprite(&sprite);
    layer.setModel(&model);
    layer.setSpriteSize(10.0);
    // No node yet, so the layer makes one. It belongs to the caller, here the unique_ptr.
    std::unique_ptr<QSGNode> node(layer.paint(nullptr));
    QVERIFY(node);
    // Without children, all sprites share this single node and its geometry.
    QCOMPARE(node->childCount(), 0);
    auto *geometryNode = static_cast<QSGGeometryNode *>(node.get());
    QCOMPARE(geometryNode->geometry()->vertexCount(), kPoints * GeoMapSpriteLayer::kVerticesPerSprite);
    QCOMPARE(geometryNode->geometry()->drawingMode(), QSGGeometry::DrawTriangles);
    // No index list: the corners on the shared diagonal are written out twice, giving six vertices
    // per sprite.
    QCOMPARE(geometryNode->geometry()->indexCount(), 0);
    QCOMPARE(layer.pointCache().size(), kPoints);

    // The first sprite: two triangles around its screen point, the whole texture on it.
    const double perPixel = f.unitsPerPixel(1500.0);
    // The first point lies south-west of the centre, which on screen is to the left and further
    // down, hence plus for y.
    const QPointF firstPoint(400.0 - 250.0 / perPixel, 300.0 + 125.0 / perPixel);
    const QSGGeometry::TexturedPoint2D *v = geometryNode->geometry()->vertexDataAsTexturedPoint2D();
    // Each row is x and y relative to the point, then the texture coordinates. A sprite size of 10
    // gives corners 5 pixels either side, and 0 to 1 spans the whole texture.
    const float expected[6][4] = {{-5, -5, 0, 0}, {5, -5, 1, 0}, {-5, 5, 0, 1}, {5, -5, 1, 0}, {5, 5, 1, 1}, {-5, 5, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        QVERIFY(std::abs(v[i].x - (firstPoint.x() + expected[i][0])) < 1e-3);
        QVERIFY(std::abs(v[i].y - (firstPoint.y() + expected[i][1])) < 1e-3);
        QCOMPARE(v[i].tx, expected[i][2]);
        QCOMPARE(v[i].ty, expected[i][3]);
    }

    // Rows removed: the cache follows at the next paint and the same node is reused.
    model.removeRows(0, 4000);
    // The unique_ptr still owns the node during this call. That works because the layer resizes
    // the node it is given and returns it.
    QSGNode *same = layer.paint(node.get());
    QCOMPARE(same, node.get());
    QCOMPARE(geometryNode->geometry()->vertexCount(), 1000 * GeoMapSpriteLayer::kVerticesPerSprite);
}

// Keeps apart what is left out of the cache, because it has no usable coordinate, and what is
// cached but not drawn, because the camera does not see it.
void tst_GeoMapSceneItems::spriteLayerSkipsWhatItCannotDraw()
{
    SceneFixture f;
    f.camera.setTilt(60.0);
    TextureSprite sprite;
    PaintableSpriteLayer layer;
    layer.setScene(&f.scene);
    layer.setSprite(&sprite);

    // Invalid and NaN coordinates are not cached; a point behind the camera is not drawn.
    layer.setCoordinates({QVariant::fromValue(kCenter), QVariant::fromValue(QGeoCoordinate(qQNaN(), qQNaN())),
                          QVariant::fromValue(QGeoCoordinate()), QVariant::fromValue(SceneFixture::offset(0, -20000)),
                          QVariant(42)});
    std::unique_ptr<QSGNode> node(layer.paint(nullptr));
    QVERIFY(node);
    // The centre and the far southern point. The cache holds places, whatever the camera sees;
    // being behind the camera only matters when vertices are written, so one sprite is drawn.
    QCOMPARE(layer.pointCache().size(), 2);
    QCOMPARE(static_cast<QSGGeometryNode *>(node.get())->geometry()->vertexCount(), GeoMapSpriteLayer::kVerticesPerSprite);

    // Nothing in front of the camera: the node goes.
    layer.setCoordinates({QVariant::fromValue(SceneFixture::offset(0, -20000))});
    // Ownership is given up first: an updatePaintNode that returns null is expected to have
    // deleted the old node, so keeping the pointer would delete it twice.
    QCOMPARE(layer.paint(node.release()), nullptr);

    // A sprite that is no texture provider: warned once, nothing drawn.
    QQuickItem plain;
    layer.setSprite(&plain);
    layer.setCoordinates({QVariant::fromValue(kCenter)});
    // Covers a single message, so the two paints that follow may warn only once between them.
    QTest::ignoreMessage(QtWarningMsg, "sprite item is not a texture provider");
    QCOMPARE(layer.paint(nullptr), nullptr);
    QCOMPARE(layer.paint(nullptr), nullptr); // no second warning (an unexpected one fails the test)

    // No camera: nothing drawn.
    layer.setSprite(&sprite);
    f.scene.setCamera(nullptr);
    QCOMPARE(layer.paint(nullptr), nullptr);
}

namespace {

// A surface patch model on debug hills under the fixture's camera, converged.
void converge(SurfacePatchModel &model, SceneFixture &f)
{
    model.setDebugHills(true);
    model.setScene(&f.scene);
    // Runs the event loop until there is a height field, a surface model, at least one patch and
    // no deferred work left.
    QTRY_VERIFY(model.heightField() && model.surfaceModel() && model.patchCount() > 0 && !model.surfaceModel()->hasDeferredWork());
}

} // namespace

// Puts a clamped item, an absolute item, a path and a fence wall on the same hill and compares
// each with the height the model reports there. It then checks that all of them let go of the
// model when it is destroyed.
void tst_GeoMapSceneItems::itemsFollowTerrain()
{
    SceneFixture f;
    f.scene.setTerrainScale(1.0);
    f.camera.setTilt(40.0);
    // On the heap, so it can be destroyed below while the items that point to it are still alive.
    auto model = std::make_unique<SurfacePatchModel>();
    converge(*model, f);
    const double vs = f.scene.verticalScale();

    // The altitude of 5000 m is far from the ground height, so an object that used the wrong one
    // of the two would be clearly off.
    const QGeoCoordinate onHill = SceneFixture::offset(120, 80, 5000.0);
    const double ground = model->terrainHeightAt(onHill);
    // On flat ground a clamped item would pass even if it ignored the terrain.
    QVERIFY2(std::abs(ground) > 1.0, "the debug hills should not be flat here");

    GeoMapItem clamped;
    clamped.setScene(&f.scene);
    clamped.setSurfaceModel(model.get());
    clamped.setCoordinate(onHill);
    QVERIFY(std::abs(clamped.scenePosition().z() - ground * vs) < 1e-2);
    // Worked out by the camera directly from the ground height, as a reference for both the item
    // and the path.
    const std::optional<QPointF> expected = f.camera.projectToScreen(TileMath::coordinateToMercator(onHill), ground * vs);
    QVERIFY(expected && QLineF(clamped.position(), *expected).length() < 1e-6);

    GeoMapItem absolute;
    absolute.setAltitudeMode(GeoMapItem::Absolute);
    absolute.setScene(&f.scene);
    absolute.setSurfaceModel(model.get());
    absolute.setCoordinate(onHill);
    QVERIFY(std::abs(absolute.scenePosition().z() - 5000.0 * vs) < 1e-1);

    GeoMapProjectedPath path;
    path.setScene(&f.scene);
    path.setSurfaceModel(model.get());
    path.setCoordinates({QVariant::fromValue(onHill)});
    // The path agrees with the clamped item, so it too follows the ground and takes no notice of
    // the 5000 m in its coordinate.
    QVERIFY(QLineF(path.screenPoints().at(0).toPointF(), *expected).length() < 1e-6);

    // The wall's anchor stands on the terrain under its first corner.
    FenceWallGeometry wall;
    wall.setScene(&f.scene);
    wall.setSurfaceModel(model.get());
    wall.setHeightAglMeters(50.0);
    wall.setCoordinates({QVariant::fromValue(onHill), QVariant::fromValue(SceneFixture::offset(300, 80)),
                         QVariant::fromValue(SceneFixture::offset(300, 300))});
    // The wall is not built within the setters, so the test waits for the anchor to appear.
    QTRY_VERIFY(wall.anchorCoordinate().isValid());
    // The anchor's altitude is in metres, so it is compared with the ground height without the
    // vertical scale.
    QVERIFY(std::abs(wall.anchorCoordinate().altitude() - ground) < 1e-9);

    // Height changes move only the clamped ones.
    QSignalSpy clampedSpy(&clamped, &GeoMapItem::scenePositionChanged);
    QSignalSpy absoluteSpy(&absolute, &GeoMapItem::scenePositionChanged);
    QSignalSpy projectedSpy(&absolute, &GeoMapItem::projectedChanged);
    // Sent by hand, with the heights themselves unchanged. The absolute item does not stand on the
    // terrain and must not react.
    emit model->terrainHeightsChanged();
    QCOMPARE(absoluteSpy.count(), 0);

    // The model goes: everyone forgets it and stands at 0.
    QSignalSpy modelSpy(&clamped, &GeoMapItem::surfaceModelChanged);
    model.reset();
    QCOMPARE(modelSpy.count(), 1);
    QCOMPARE(clamped.surfaceModel(), nullptr);
    QCOMPARE(path.surfaceModel(), nullptr);
    QCOMPARE(wall.surfaceModel(), nullptr);
    QCOMPARE(clamped.scenePosition().z(), 0.0f);
    // The other objects react at once, but the wall is rebuilt later, so its anchor needs the
    // event loop to run.
    QTRY_COMPARE(wall.anchorCoordinate().altitude(), 0.0);
}

// Resampling is costly with many points, so a run of height changes has to end in a single rebuild
// of the cache.
void tst_GeoMapSceneItems::spriteLayerResamplesTerrainOncePerBurst()
{
    SceneFixture f;
    SurfacePatchModel model;
    converge(model, f);
    TextureSprite sprite;
    PaintableSpriteLayer layer;
    layer.setScene(&f.scene);
    layer.setSprite(&sprite);
    layer.setSurfaceModel(&model);
    layer.setCoordinates({QVariant::fromValue(SceneFixture::offset(120, 80))});

    TestLogCapture log({QStringLiteral("GeoMap.GeoMapSpriteLayer")});
    // Counts rebuilds by the layer's own log lines, since the cache shows its contents but not how
    // often it was filled.
    const auto rebuilds = [&log] {
        int count = 0;
        for (const TestLogCapture::Message &message : log.messages()) {
            count += message.text.startsWith(QStringLiteral("point cache rebuilt:")) ? 1 : 0;
        }
        return count;
    };
    // The node is thrown away each time: these paints are only there to let the layer refresh its
    // cache.
    delete layer.paint(nullptr);
    QCOMPARE(rebuilds(), 1);
    QCOMPARE(layer.pointCache().at(0).terrainHeight, model.terrainHeightAt(SceneFixture::offset(120, 80)));

    // Five height changes in a burst: nothing until the 250 ms timer, then one resample.
    for (int i = 0; i < 5; ++i) {
        emit model.terrainHeightsChanged();
    }
    // The changes have arrived, but the timer has not fired, so this paint still uses the old
    // cache.
    delete layer.paint(nullptr);
    QCOMPARE(rebuilds(), 1);
    QElapsedTimer clock;
    clock.start();
    // The rebuild happens inside a paint, so each poll must paint before it counts; the comma
    // expression does both. The waits between polls run the event loop, which lets the timer fire.
    QTRY_VERIFY((delete layer.paint(nullptr), rebuilds() == 2));
    // The clock starts after the signals were sent, and timers are allowed to fire slightly early,
    // so 20 ms of slack are given.
    QVERIFY(clock.elapsed() >= GeoMapSpriteLayer::kResampleDelayMs - 20);
    delete layer.paint(nullptr);
    // A further paint finds the cache up to date: the five signals left no second resample
    // waiting.
    QCOMPARE(rebuilds(), 2);
}

QTEST_MAIN(tst_GeoMapSceneItems)
#include "tst_GeoMapSceneItems.moc"
