// The geographic camera and its scene: property clamps and signal order, projection of the
// look-at point, gestures that keep the ground point under the finger, fitting regions (also
// across the antimeridian) and re-anchoring of the scene origin.

#include "GeoMapCamera.h"
#include "GeoMapGroundFill.h"
#include "GeoScene.h"
#include "TileMath.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {

// Largest gap, in pixels, at which two screen positions still count as equal. It only has to
// absorb floating-point rounding in the projection, so a real offset of even a hundredth of a
// pixel fails.
constexpr double kPixelTolerance = 1e-6;

// Returns the names of the camera signals that fire while the action runs, in the order they fire.
// The slots run directly inside the emitting call, so the list is complete when the action
// returns, and a signal that fires twice is listed twice. An empty list therefore proves that a
// setter was silent.
QStringList record(GeoMapCamera &camera, const std::function<void()> &action)
{
    QStringList names;
    QList<QMetaObject::Connection> connections;
    // A generic lambda, because the signals are member pointers that may differ in type. The slot
    // takes no arguments, which Qt allows for any signal signature, and holds the list by
    // reference but the name pointer by value.
    const auto add = [&](auto signal, const char *name) {
        connections.append(QObject::connect(&camera, signal, &camera, [&names, name] { names.append(QString::fromLatin1(name)); }));
    };
    add(&GeoMapCamera::centerChanged, "centerChanged");
    add(&GeoMapCamera::headingChanged, "headingChanged");
    add(&GeoMapCamera::tiltChanged, "tiltChanged");
    add(&GeoMapCamera::distanceChanged, "distanceChanged");
    add(&GeoMapCamera::centerElevationChanged, "centerElevationChanged");
    add(&GeoMapCamera::viewportSizeChanged, "viewportSizeChanged");
    add(&GeoMapCamera::fieldOfViewChanged, "fieldOfViewChanged");
    add(&GeoMapCamera::verticalFieldOfViewChanged, "verticalFieldOfViewChanged");
    add(&GeoMapCamera::unitsPerPixelAtUnitDistanceChanged, "unitsPerPixelAtUnitDistanceChanged");
    add(&GeoMapCamera::modeChanged, "modeChanged");
    add(&GeoMapCamera::scenePoseChanged, "scenePoseChanged");
    action();
    // The camera outlives this call but the local list does not. A connection left in place would
    // append to a dead list at the next emission.
    for (const QMetaObject::Connection &connection : connections) {
        QObject::disconnect(connection);
    }
    return names;
}

// Shared starting pose for the projection and gesture tests. The 1000 by 600 viewport puts the
// middle at (500, 300), and the gesture checks divide by these two sizes. The look-at point sits
// at elevation 420, so tests that pick ground at 0 or 100 work on a plane below it, not on the one
// through the center.
void setUpCamera(GeoMapCamera &camera, double heading, double tilt, double distance = 1500.0)
{
    camera.setViewportSize(QSizeF(1000, 600));
    camera.setMode(GeoMapCamera::Mode3D);
    camera.setCenter(QGeoCoordinate(47.39, 8.54));
    camera.setHeading(heading);
    camera.setTilt(tilt);
    camera.setDistance(distance);
    camera.setCenterElevation(420.0);
}

double pixelDistance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data,
// whose rows it runs one by one. There is no shared fixture: each test builds its own cameras, so
// the tests don't depend on their order.
class tst_GeoMapCamera : public QObject
{
    Q_OBJECT

private slots:
    void propertiesAreClamped_data();
    void propertiesAreClamped();
    void settersEmitInOrderAndOnlyOnChange();
    void verticalFieldOfViewFollowsAspect();
    void lookAtPointProjectsToViewportCentre();
    void groundPointsRoundTrip();
    void gesturesKeepTheGroundPointUnderTheFinger_data();
    void gesturesKeepTheGroundPointUnderTheFinger();
    void zoomStepsAndZoomLevels();
    void screenOperationsNeedAViewport();
    void fitToRegionBounds_data();
    void fitToRegionBounds();
    void fitAcrossTheAntimeridianMatchesAnOrdinaryRegion();
    void sceneReanchorsBeyond50Km();
    void scenePositionsAndScreenPositions();
    void groundFillsTheViewWhenEveryCornerSeesItNearby_data();
    void groundFillsTheViewWhenEveryCornerSeesItNearby();
};

// Heading wraps into 0 up to but not including 360 (725 - 720 = 5, -90 + 360 = 270), while tilt,
// distance and field of view are cut off at their limits. In the "ignored" rows the stored column
// holds the value a new camera starts with, for example 1500 for the distance.
void tst_GeoMapCamera::propertiesAreClamped_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");
    QTest::newRow("heading 360") << QByteArray("heading") << 360.0 << 0.0;
    QTest::newRow("heading -90") << QByteArray("heading") << -90.0 << 270.0;
    QTest::newRow("heading 725") << QByteArray("heading") << 725.0 << 5.0;
    QTest::newRow("heading NaN ignored") << QByteArray("heading") << qQNaN() << 0.0;
    QTest::newRow("tilt -5") << QByteArray("tilt") << -5.0 << 0.0;
    QTest::newRow("tilt 90") << QByteArray("tilt") << 90.0 << 85.0;
    QTest::newRow("tilt infinite ignored") << QByteArray("tilt") << qInf() << 0.0;
    QTest::newRow("distance 1") << QByteArray("distance") << 1.0 << 10.0;
    QTest::newRow("distance 3e8") << QByteArray("distance") << 3e8 << 2e8;
    // Infinity is treated differently per property: for the distance it means the far limit, for
    // the tilt it is ignored like NaN.
    QTest::newRow("distance infinite") << QByteArray("distance") << qInf() << 2e8;
    QTest::newRow("distance NaN ignored") << QByteArray("distance") << qQNaN() << 1500.0;
    QTest::newRow("fieldOfView 5") << QByteArray("fieldOfView") << 5.0 << 10.0;
    QTest::newRow("fieldOfView 150") << QByteArray("fieldOfView") << 150.0 << 120.0;
    QTest::newRow("centerElevation NaN ignored") << QByteArray("centerElevation") << qQNaN() << 0.0;
}

void tst_GeoMapCamera::propertiesAreClamped()
{
    QFETCH(QByteArray, property);
    QFETCH(double, written);
    QFETCH(double, stored);
    GeoMapCamera camera;
    // setProperty returns false for a name that is not a declared property and only adds a dynamic
    // one. Without this check, a misspelt name would read its own value back unclamped.
    QVERIFY(camera.setProperty(property.constData(), written));
    QCOMPARE(camera.property(property.constData()).toDouble(), stored);
}

// The steps build on each other: each expected list depends on the state left by the lines before
// it, so inserting or moving a call can change later results.
void tst_GeoMapCamera::settersEmitInOrderAndOnlyOnChange()
{
    GeoMapCamera camera;
    QVERIFY(!camera.isPositioned());
    // The first valid center emits and marks the camera as positioned. Writing the same center
    // again is silent, and so is a default-constructed coordinate, which is invalid and leaves the
    // center alone.
    QCOMPARE(record(camera, [&] { camera.setCenter(QGeoCoordinate(0, 0)); }), (QStringList{"centerChanged", "scenePoseChanged"}));
    QVERIFY(camera.isPositioned());
    QCOMPARE(record(camera, [&] { camera.setCenter(QGeoCoordinate(0, 0)); }), QStringList());
    QCOMPARE(record(camera, [&] { camera.setCenter(QGeoCoordinate()); }), QStringList());

    // A latitude of 89 is stored at the clamp.
    camera.setCenter(QGeoCoordinate(89, 10));
    // The stored y is the Mercator y of the largest allowed latitude, capped at the edge of the
    // world square so that rounding in the conversion can't push the expected value past it.
    QCOMPARE(camera.centerMercator().y(),
             std::min(TileMath::coordinateToMercator(QGeoCoordinate(TileMath::kMaxLatitude, 0)).y(), TileMath::kWorldHalfSize));

    // The new value is normalized before it is compared with the old one. 370 is stored as 10, so
    // writing 10 next changes nothing and emits nothing.
    QCOMPARE(record(camera, [&] { camera.setHeading(370); }), (QStringList{"headingChanged", "scenePoseChanged"}));
    QCOMPARE(record(camera, [&] { camera.setHeading(10); }), QStringList());
    QCOMPARE(record(camera, [&] { camera.setTilt(30); }), (QStringList{"tiltChanged", "scenePoseChanged"}));
    QCOMPARE(record(camera, [&] { camera.setDistance(2000); }), (QStringList{"distanceChanged", "scenePoseChanged"}));
    // Same rule at the far limit: 1e9 is stored as 2e8, which differs from 2000 and emits. 3e9
    // also becomes 2e8 and stays silent.
    QCOMPARE(record(camera, [&] { camera.setDistance(1e9); }), (QStringList{"distanceChanged", "scenePoseChanged"}));
    QCOMPARE(record(camera, [&] { camera.setDistance(3e9); }), QStringList());
    QCOMPARE(record(camera, [&] { camera.setCenterElevation(5); }), (QStringList{"centerElevationChanged", "scenePoseChanged"}));
    // The first viewport moves the vertical field of view away from its value without a viewport.
    // scenePoseChanged is absent here and for the field of view: neither one moves the camera in
    // the scene.
    QCOMPARE(record(camera, [&] { camera.setViewportSize(QSizeF(1000, 500)); }),
             (QStringList{"viewportSizeChanged", "verticalFieldOfViewChanged", "unitsPerPixelAtUnitDistanceChanged"}));
    // Same aspect: the vertical field of view stays, the pixel size changes.
    QCOMPARE(record(camera, [&] { camera.setViewportSize(QSizeF(2000, 1000)); }),
             (QStringList{"viewportSizeChanged", "unitsPerPixelAtUnitDistanceChanged"}));
    QCOMPARE(record(camera, [&] { camera.setViewportSize(QSizeF(2000, 1000)); }), QStringList());
    QCOMPARE(record(camera, [&] { camera.setFieldOfView(60); }),
             (QStringList{"fieldOfViewChanged", "verticalFieldOfViewChanged", "unitsPerPixelAtUnitDistanceChanged"}));
    QCOMPARE(record(camera, [&] { camera.setMode(GeoMapCamera::Mode3D); }), (QStringList{"modeChanged"}));
    QCOMPARE(record(camera, [&] { camera.setMode(GeoMapCamera::Mode3D); }), QStringList());
    // A new scene origin shifts the pose relative to the scene but not the geographic center, so
    // centerChanged must not fire.
    QCOMPARE(record(camera, [&] { camera.setSceneOrigin(QPointF(1, 2)); }), (QStringList{"scenePoseChanged"}));
    // Reset goes through heading, tilt and distance one after the other, and each step announces
    // the pose. A listener on scenePoseChanged thus runs three times and sees half-reset poses on
    // the first two. Center, elevation, field of view and mode are kept.
    QCOMPARE(record(camera, [&] { camera.reset(); }),
             (QStringList{"headingChanged", "scenePoseChanged", "tiltChanged", "scenePoseChanged", "distanceChanged", "scenePoseChanged"}));
    QCOMPARE(camera.mode(), GeoMapCamera::Mode3D);
    QCOMPARE(record(camera, [&] { camera.goTo2D(); }), (QStringList{"modeChanged"})); // tilt already 0
    // The mode changes before the tilt, so a slot on modeChanged still reads the old tilt of 0.
    QCOMPARE(record(camera, [&] { camera.goTo3D(); }), (QStringList{"modeChanged", "tiltChanged", "scenePoseChanged"}));
    QCOMPARE(camera.tilt(), 55.0);
    QVERIFY(!camera.isTopDown());
}

// The configured field of view spans the longer side of the viewport. At 1000 by 500 the height
// gets half the tangent: tan(22.5°) = 0.414, halved is 0.207, whose arctangent is 11.7°, so 23.4°
// in all. At 500 by 1000 the height is the longer side and gets the full 45°.
void tst_GeoMapCamera::verticalFieldOfViewFollowsAspect()
{
    GeoMapCamera camera;
    QCOMPARE(camera.verticalFieldOfView(), 45.0);
    // Without a viewport there is no pixel size, and 0 stands for that. Code that divides by this
    // value has to check for it.
    QCOMPARE(camera.unitsPerPixelAtUnitDistance(), 0.0);
    camera.setViewportSize(QSizeF(1000, 500));
    QVERIFY(std::abs(camera.verticalFieldOfView() - 2.0 * std::atan(std::tan(22.5 * M_PI / 180) / 2.0) * 180 / M_PI) < 1e-12);
    QVERIFY(std::abs(camera.verticalFieldOfView() - 23.4) < 0.1);
    camera.setViewportSize(QSizeF(500, 1000));
    QCOMPARE(camera.verticalFieldOfView(), 45.0);
    QVERIFY(std::abs(camera.unitsPerPixelAtUnitDistance() - 2.0 * std::tan(22.5 * M_PI / 180) / 1000.0) < 1e-15);
}

// Walks 18 tilts times 24 headings with a single camera and checks both directions: the look-at
// point projects to the middle, and the ray through the middle hits the look-at point. Checking
// both rules out two errors that would cancel each other in a plain round trip.
void tst_GeoMapCamera::lookAtPointProjectsToViewportCentre()
{
    GeoMapCamera camera;
    setUpCamera(camera, 0, 0);
    const QPointF middle(500, 300);
    for (double tilt = 0.0; tilt <= 85.0; tilt += 5.0) {
        for (double heading = 0.0; heading < 360.0; heading += 15.0) {
            camera.setHeading(heading);
            camera.setTilt(tilt);
            // The center elevation has to be passed in. With a tilted camera, the same point at
            // another height lands above or below the middle.
            const std::optional<QPointF> screen = camera.projectToScreen(camera.centerMercator(), camera.centerElevation());
            QVERIFY2(screen && pixelDistance(*screen, middle) < kPixelTolerance,
                     qPrintable(QStringLiteral("heading %1 tilt %2").arg(heading).arg(tilt)));
            // And the ray through the middle comes back to the look-at point.
            const std::optional<QPointF> ground = camera.groundPointAt(middle, camera.centerElevation());
            QVERIFY(ground);
            QVERIFY(std::hypot(ground->x() - camera.centerMercator().x(), ground->y() - camera.centerMercator().y()) < 1e-6);
        }
    }
}

// Screen to ground and back must give the starting pixel, at points off the middle where heading,
// tilt and perspective all matter. The plane at 100 is 320 below the look-at point, so the height
// difference is covered too.
void tst_GeoMapCamera::groundPointsRoundTrip()
{
    GeoMapCamera camera;
    setUpCamera(camera, 123, 40);
    for (const QPointF screen : {QPointF(0, 599), QPointF(999, 300), QPointF(250, 450), QPointF(700, 200)}) {
        const std::optional<QPointF> ground = camera.groundPointAt(screen, 100.0);
        QVERIFY(ground);
        const std::optional<QPointF> back = camera.projectToScreen(*ground, 100.0);
        QVERIFY(back);
        QVERIFY(pixelDistance(*back, screen) < kPixelTolerance);
    }
    // Looking toward north at heading 0 and tilt 40: the top of the screen is further north.
    camera.setHeading(0);
    // Mercator y grows to the north. Both results can be dereferenced because the top edge looks
    // about 14° above the view axis: 40 + 14 = 54, well short of the horizon at 90.
    QVERIFY(camera.groundPointAt(QPointF(500, 0), 0)->y() > camera.groundPointAt(QPointF(500, 599), 0)->y());
    // Above the horizon: no ground point, but one within range.
    camera.setTilt(85);
    // Now the top edge is at 85 + 14 = 99°, past the horizon, and the ray never meets the plane.
    QVERIFY(!camera.groundPointAt(QPointF(500, 0), 0));
    const std::optional<QPointF> ranged = camera.groundPointWithinRange(QPointF(500, 0), 5000.0);
    QVERIFY(ranged);
    // Only the start of the ray is used, which is the eye position, so the screen point passed in
    // doesn't matter.
    const GeoMapCamera::Ray eye = GeoMapCamera::screenRay(camera.pose(), QPointF());
    // With no hit on the plane, the point is placed exactly at the given range, measured
    // horizontally from the eye and not from the look-at point.
    QVERIFY(std::abs(std::hypot(ranged->x() - eye.ex, ranged->y() - eye.ey) - 5000.0) < 1e-6);
}

// The press and move points lie below the horizon at each row's tilt, because the test
// dereferences the ground points without checking them. A new row has to keep to this.
void tst_GeoMapCamera::gesturesKeepTheGroundPointUnderTheFinger_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("move");
    QTest::newRow("top down") << 0.0 << 0.0 << QPointF(300, 200) << QPointF(620, 410);
    QTest::newRow("tilted") << 30.0 << 45.0 << QPointF(500, 400) << QPointF(420, 520);
    QTest::newRow("steep, south-west") << 225.0 << 70.0 << QPointF(100, 550) << QPointF(180, 590);
    QTest::newRow("north-west") << 300.0 << 20.0 << QPointF(800, 100) << QPointF(760, 160);
}

// Each gesture gets a fresh camera, so that one gesture's result can't shift the start of the
// next. The pattern is the same throughout: pick the ground point first, run the gesture, then
// project that point again.
void tst_GeoMapCamera::gesturesKeepTheGroundPointUnderTheFinger()
{
    QFETCH(double, heading);
    QFETCH(double, tilt);
    QFETCH(QPointF, press);
    QFETCH(QPointF, move);

    {
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        const double anchorZ = 420.0;
        // The anchor must be taken before the pan and on the same plane that beginPan is given. On
        // another plane the point would slide away from the finger when the camera is tilted.
        const QPointF anchor = *camera.groundPointAt(press, anchorZ);
        camera.beginPan(press, anchorZ);
        camera.panTo(move);
        QVERIFY(pixelDistance(*camera.projectToScreen(anchor, anchorZ), move) < kPixelTolerance);
    }
    {
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        // Orbiting is given no height, and its pivot is the ground at elevation 0. That pivot
        // stays at the press position while the pointer moves on, unlike in a pan.
        const QPointF pivot = *camera.groundPointAt(press, 0.0);
        camera.beginOrbit(press);
        camera.orbitTo(move);
        // A drag across the full width is one full turn. In the "tilted" row, 80 pixels to the
        // left give -28.8°, so heading 30 becomes 1.2. The remainder makes headings that differ by
        // whole turns compare equal.
        QVERIFY(std::abs(std::remainder(camera.heading() - heading - (move.x() - press.x()) / 1000.0 * 360.0, 360.0)) < 1e-9);
        // Dragging down flattens the tilt, 180° per viewport height: 120 pixels take 45 to 45 - 36
        // = 9. In the "top down" row, 210 pixels would give -63, which is held at 0.
        QVERIFY(std::abs(camera.tilt() - std::clamp(tilt - (move.y() - press.y()) / 600.0 * 180.0, 0.0, 85.0)) < 1e-9);
        QVERIFY(pixelDistance(*camera.projectToScreen(pivot, 0.0), press) < kPixelTolerance);
    }
    for (const double amount : {120.0, -120.0, 360.0, -45.0}) {
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        const QPointF ground = *camera.groundPointAt(move, 0.0);
        const double before = camera.distance();
        camera.zoom(amount, move);
        // Each 120 units multiply the distance by 0.8, and fractions work too. From 1500, 120
        // gives 1200, -120 gives 1875 and 360 gives 768.
        QVERIFY(std::abs(camera.distance() - before * std::pow(0.8, amount / 120.0)) < 1e-9);
        QVERIFY(pixelDistance(*camera.projectToScreen(ground, 0.0), move) < kPixelTolerance);
    }
    {
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        const QPointF ground = *camera.groundPointAt(move, 0.0);
        camera.rotateBy(17.0, move);
        QVERIFY(std::abs(std::remainder(camera.heading() - heading - 17.0, 360.0)) < 1e-9);
        QVERIFY(pixelDistance(*camera.projectToScreen(ground, 0.0), move) < kPixelTolerance);
    }
    {
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        const QPointF ground = *camera.groundPointAt(move, 0.0);
        camera.tiltBy(8.0, move);
        // The steepest row goes from 70 to 78, so the limit of 85 is not reached with these rows;
        // the minimum keeps the check right for steeper ones.
        QVERIFY(std::abs(camera.tilt() - std::min(tilt + 8.0, 85.0)) < 1e-9);
        const std::optional<QPointF> after = camera.projectToScreen(ground, 0.0);
        QVERIFY(after);
        QVERIFY(pixelDistance(*after, move) < kPixelTolerance);
    }
    {
        // First-person look: the eye stays where it was.
        GeoMapCamera camera;
        setUpCamera(camera, heading, tilt);
        const GeoMapCamera::Ray eye = GeoMapCamera::screenRay(camera.pose(), QPointF());
        camera.beginLook(press);
        camera.lookTo(move);
        const GeoMapCamera::Ray after = GeoMapCamera::screenRay(camera.pose(), QPointF());
        // Looking around turns the camera about its own eye, so the look-at point has to move
        // instead. All three eye components are compared, since a change in height alone would
        // also break it.
        QVERIFY(std::abs(after.ex - eye.ex) < 1e-6 && std::abs(after.ey - eye.ey) < 1e-6 && std::abs(after.ez - eye.ez) < 1e-6);
        QVERIFY(camera.heading() != heading);
    }
}

void tst_GeoMapCamera::zoomStepsAndZoomLevels()
{
    GeoMapCamera camera;
    // Without a viewport a zoom level can't be turned into a distance. The conversions then return
    // fallbacks, 1500 and 0, instead of failing.
    QCOMPARE(camera.distanceForZoomLevel(10), 1500.0);
    QCOMPARE(camera.zoomLevelForDistance(1000), 0.0);
    QCOMPARE(camera.sceneUnitsPerPixel(), 0.0);
    camera.setViewportSize(QSizeF(800, 600));
    camera.setCenter(QGeoCoordinate(0, 0));
    // The two conversions must undo each other, for fractional levels as well.
    for (const double level : {2.0, 8.5, 15.0, 19.0}) {
        QVERIFY(std::abs(camera.zoomLevelForDistance(camera.distanceForZoomLevel(level)) - level) < 1e-9);
    }
    // At a zoom level's distance, straight down, one pixel covers one 256-pixel tile's pixel.
    camera.setDistance(camera.distanceForZoomLevel(12));
    // Level 12 has 2^12 = 4096 tiles along one side of the world, each 256 pixels wide.
    QVERIFY(std::abs(camera.sceneUnitsPerPixel() - TileMath::kWorldSize / (4096.0 * 256.0)) < 1e-6);
    // Levels outside the usable range end at the distance limits, so converting such a distance
    // back does not return the level asked for.
    QCOMPARE(camera.distanceForZoomLevel(40), 10.0);
    QCOMPARE(camera.distanceForZoomLevel(-20), 2e8);
    // A zoom factor must be greater than zero. Zero and negative factors are ignored, and the
    // distance stays at the one set for level 12.
    camera.zoomBy(0.0, QPointF(400, 300));
    camera.zoomBy(-1.0, QPointF(400, 300));
    QVERIFY(std::abs(camera.distance() - camera.distanceForZoomLevel(12)) < 1e-9);
}

// Before the first layout the camera has a center but no viewport. Queries then return an empty or
// invalid result, and fitting and gestures leave center, distance and heading as they were.
void tst_GeoMapCamera::screenOperationsNeedAViewport()
{
    GeoMapCamera camera;
    camera.setCenter(QGeoCoordinate(10, 10));
    const QPointF center = camera.centerMercator();
    QVERIFY(!camera.groundPointAt(QPointF(1, 1), 0));
    QVERIFY(!camera.groundPointWithinRange(QPointF(1, 1), 100));
    QVERIFY(!camera.projectToScreen(center, 0));
    QVERIFY(!camera.coordinateAtScreenPoint(QPointF(1, 1)).isValid());
    camera.fitToRegion(QGeoRectangle(QGeoCoordinate(1, 1), QGeoCoordinate(0, 2)));
    camera.beginOrbit(QPointF(1, 1));
    camera.orbitTo(QPointF(5, 5));
    camera.beginLook(QPointF(1, 1));
    camera.lookTo(QPointF(5, 5));
    camera.beginPan(QPointF(1, 1));
    camera.panTo(QPointF(5, 5));
    QCOMPARE(camera.centerMercator(), center);
    QCOMPARE(camera.distance(), 1500.0);
    QCOMPARE(camera.heading(), 0.0);
}

// A left longitude greater than the right one means the region crosses the antimeridian: from 170
// to -170 is 20° wide, not 340°.
void tst_GeoMapCamera::fitToRegionBounds_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<QGeoRectangle>("region");
    QTest::newRow("city, top down") << 0.0 << 0.0 << QGeoRectangle(QGeoCoordinate(47.45, 8.45), QGeoCoordinate(47.30, 8.65));
    QTest::newRow("city, tilted and turned") << 40.0 << 50.0 << QGeoRectangle(QGeoCoordinate(47.45, 8.45), QGeoCoordinate(47.30, 8.65));
    QTest::newRow("continent") << 0.0 << 0.0 << QGeoRectangle(QGeoCoordinate(70, -10), QGeoCoordinate(35, 40));
    QTest::newRow("across the antimeridian") << 0.0 << 0.0 << QGeoRectangle(QGeoCoordinate(-10, 170), QGeoCoordinate(-30, -170));
    QTest::newRow("across the antimeridian, tilted") << 90.0 << 30.0 << QGeoRectangle(QGeoCoordinate(60, 175), QGeoCoordinate(50, -175));
}

void tst_GeoMapCamera::fitToRegionBounds()
{
    QFETCH(double, heading);
    QFETCH(double, tilt);
    QFETCH(QGeoRectangle, region);
    GeoMapCamera camera;
    setUpCamera(camera, heading, tilt);
    // The corners are projected at elevation 0 below, so the look-at point is put on that plane
    // too.
    camera.setCenterElevation(0.0);
    camera.fitToRegion(region);
    // At the far limit the distance would come from the clamp and not from the fit, and the check
    // for a tight fit would say nothing.
    QVERIFY(camera.distance() < 2e8);

    // The corners, with longitudes taken next to the new center, all lie inside the viewport;
    // a slightly closer camera would lose one of them.
    const double centerLongitude = camera.center().longitude();
    // Shifts a longitude by whole turns until it is within 180° of the center. With the center at
    // 180, -170 differs by -350 and becomes 190, just east of 170.
    const auto near = [&](double longitude) {
        while (longitude - centerLongitude > 180.0) {
            longitude -= 360.0;
        }
        while (longitude - centerLongitude < -180.0) {
            longitude += 360.0;
        }
        return longitude;
    };
    const double west = near(region.topLeft().longitude());
    const double east = near(region.bottomRight().longitude());
    QVERIFY2(west < east, "the center lies between the region's edges");
    // Computes x straight from the longitude, because an unwrapped value such as 190 would make a
    // QGeoCoordinate invalid. Only the latitude goes through the usual conversion.
    const auto project = [](double latitude, double longitude) {
        return QPointF(longitude * M_PI / 180.0 * TileMath::kEarthRadius, TileMath::coordinateToMercator(QGeoCoordinate(latitude, 0.0)).y());
    };
    const QList<QPointF> corners{
        project(region.topLeft().latitude(), west),
        project(region.bottomRight().latitude(), east),
        project(region.bottomRight().latitude(), west),
        project(region.topLeft().latitude(), east),
    };
    // Four corners are enough: the region is a rectangle in Mercator, and a perspective view of it
    // in front of the camera is convex. The small margin is needed because a tight fit puts a
    // corner right on the viewport's edge.
    const auto allInside = [&](const GeoMapCamera::Pose &pose) {
        for (const QPointF &corner : corners) {
            const std::optional<QPointF> screen = GeoMapCamera::projectToScreen(pose, corner, 0.0);
            if (!screen || screen->x() < -1e-6 || screen->y() < -1e-6 || screen->x() > 1000 + 1e-6 || screen->y() > 600 + 1e-6) {
                return false;
            }
        }
        return true;
    };
    // This is a copy, so moving it closer below leaves the camera itself alone. Losing a corner at
    // 1% closer proves the fit is tight to within that margin.
    GeoMapCamera::Pose pose = camera.pose();
    QVERIFY(allInside(pose));
    pose.distance /= 1.01;
    QVERIFY(!allInside(pose));
    QCOMPARE(camera.heading(), heading);
    QCOMPARE(camera.tilt(), tilt);

    // A tiny region: the closest distance.
    camera.fitToRegion(QGeoRectangle(QGeoCoordinate(47.0, 8.0), QGeoCoordinate(46.99999999, 8.00000001)));
    // The region is about a millimetre across and would fit from far closer than 10, so the near
    // limit decides.
    QCOMPARE(camera.distance(), 10.0);
}

void tst_GeoMapCamera::fitAcrossTheAntimeridianMatchesAnOrdinaryRegion()
{
    GeoMapCamera crossing;
    setUpCamera(crossing, 0, 0);
    crossing.fitToRegion(QGeoRectangle(QGeoCoordinate(-10, 170), QGeoCoordinate(-30, -170)));
    // 180 and -180 are the same meridian, and either sign is accepted.
    QVERIFY2(std::abs(std::abs(crossing.center().longitude()) - 180.0) < 1e-9, qPrintable(QString::number(crossing.center().longitude(), 'g', 17) + QStringLiteral(" ") + QString::number(crossing.distance())));
    // The middle is taken in Mercator y, not in degrees. For -10 and -30 that is about -20.3, not
    // -20.
    QVERIFY(std::abs(crossing.center().latitude() - TileMath::mercatorToCoordinate(QPointF(0, (TileMath::coordinateToMercator(QGeoCoordinate(-10, 0)).y() + TileMath::coordinateToMercator(QGeoCoordinate(-30, 0)).y()) / 2)).latitude()) < 1e-9);

    GeoMapCamera ordinary;
    setUpCamera(ordinary, 0, 0);
    // Same latitudes and same width of 20° as the crossing region, so the distances must agree.
    ordinary.fitToRegion(QGeoRectangle(QGeoCoordinate(-10, 10), QGeoCoordinate(-30, 30)));
    QVERIFY2(std::abs(crossing.distance() / ordinary.distance() - 1.0) < 1e-4,
             qPrintable(QStringLiteral("%1 vs %2").arg(crossing.distance()).arg(ordinary.distance())));

    // A region whose middle lies just east of the antimeridian.
    GeoMapCamera eastern;
    setUpCamera(eastern, 0, 0);
    eastern.fitToRegion(QGeoRectangle(QGeoCoordinate(-10, 175), QGeoCoordinate(-30, -165)));
    // From 175 to -165 is 175 to 195 unwrapped, with its middle at 185, which is -175.
    QVERIFY(std::abs(eastern.center().longitude() + 175.0) < 1e-9);
    QVERIFY(std::abs(eastern.distance() / ordinary.distance() - 1.0) < 1e-4);
}

void tst_GeoMapCamera::sceneReanchorsBeyond50Km()
{
    GeoMapCamera camera;
    camera.setCenterMercator(QPointF(1000000, 5000000));
    GeoScene scene;
    // The spies are attached before the camera is set, so that the first anchoring is counted.
    QSignalSpy origins(&scene, &GeoScene::sceneOriginChanged);
    QSignalSpy cameras(&scene, &GeoScene::cameraChanged);
    scene.setCamera(&camera);
    QCOMPARE(cameras.size(), 1);
    QCOMPARE(origins.size(), 1);
    QVERIFY(scene.hasValidOrigin());
    const QPointF first = scene.sceneOrigin();
    QVERIFY(std::abs(first.x() - 1000000) < 1e-6 && std::abs(first.y() - 5000000) < 1e-6);
    // Mercator stretches lengths by 1 / cos(latitude). The scene applies this to heights, using
    // the latitude of its origin, so the scale changes only when the scene re-anchors.
    const double firstScale = scene.verticalScale();
    QVERIFY(std::abs(firstScale - 1.0 / std::cos(TileMath::mercatorToCoordinate(first).latitude() * M_PI / 180)) < 1e-12);

    // One meter under the limit, the origin stays put. Two meters further on, it jumps to the
    // camera's center, and the distance is counted from there again.
    camera.setCenterMercator(first + QPointF(0, 49999));
    QCOMPARE(origins.size(), 1);
    QCOMPARE(scene.sceneOrigin(), first);
    camera.setCenterMercator(first + QPointF(0, 50001));
    QCOMPARE(origins.size(), 2);
    QVERIFY(std::abs(scene.sceneOrigin().y() - (first.y() + 50001)) < 1e-6);
    QVERIFY(scene.verticalScale() > firstScale);
    QVERIFY(std::abs(scene.verticalScale() - 1.0 / std::cos(TileMath::mercatorToCoordinate(scene.sceneOrigin()).latitude() * M_PI / 180)) < 1e-12);

    // Diagonal: 40 km east and 40 km north is 56.6 km away.
    const QPointF second = scene.sceneOrigin();
    camera.setCenterMercator(second + QPointF(40000, 40000));
    QCOMPARE(origins.size(), 3);

    {
        // The scene does not own its camera. When the camera is destroyed, the scene must drop the
        // pointer, announce the change and give up its origin, or it would be left with a dangling
        // pointer.
        GeoMapCamera doomed;
        scene.setCamera(&doomed);
        QCOMPARE(cameras.size(), 2);
    }
    QCOMPARE(scene.camera(), nullptr);
    QCOMPARE(cameras.size(), 3);
    QVERIFY(!scene.hasValidOrigin());
}

void tst_GeoMapCamera::scenePositionsAndScreenPositions()
{
    GeoMapCamera camera;
    setUpCamera(camera, 0, 60);
    camera.setCenterElevation(0.0);
    GeoScene scene;
    // Without a camera there is no projection, and the result is an invalid QVariant, so callers
    // have to test isValid() before reading a point.
    QVERIFY(!scene.screenPositionFor(QGeoCoordinate(47.39, 8.54)).isValid());
    scene.setCamera(&camera);
    // Camera and scene each hold an origin. They have to match for positions from one to fit the
    // other.
    camera.setSceneOrigin(scene.sceneOrigin());
    scene.setTerrainScale(1.0);

    const QGeoCoordinate here(47.39, 8.54, 100.0);
    const QVector3D position = scene.scenePositionFor(here);
    QVERIFY(std::abs(position.x()) < 1e-3f && std::abs(position.y()) < 1e-3f);
    // At this latitude the scale is about 1.48, so 100 m of altitude become about 148 scene units.
    // A coordinate without altitude has NaN there and must give 0, not NaN.
    QVERIFY(std::abs(position.z() - float(100.0 * scene.verticalScale())) < 1e-3f);
    QCOMPARE(scene.scenePositionFor(QGeoCoordinate(47.39, 8.54)).z(), 0.0f); // no altitude

    const QVariant middle = scene.screenPositionFor(QGeoCoordinate(47.39, 8.54));
    QVERIFY(middle.isValid());
    QVERIFY(pixelDistance(middle.toPointF(), QPointF(500, 300)) < 1e-6);
    // Behind the camera (the camera looks north from the south): nothing.
    const QGeoCoordinate behind = TileMath::mercatorToCoordinate(camera.centerMercator() + QPointF(0, -5000));
    // At tilt 60 and distance 1500 the eye is about 1300 south of the center, so a point 5000
    // south is behind it. A bare perspective division would still give a screen position.
    QVERIFY(!scene.screenPositionFor(behind).isValid());

    // The center that puts a coordinate under a screen point really does so.
    const QGeoCoordinate target(47.40, 8.56, 50.0);
    // The target's altitude of 50 counts: a center computed for the ground below it would put the
    // raised point elsewhere on the tilted screen.
    const QGeoCoordinate newCenter = scene.centerForCoordinateAtScreenPoint(target, QPointF(200, 400));
    camera.setCenter(newCenter);
    const QVariant placed = scene.screenPositionFor(target);
    QVERIFY(placed.isValid());
    QVERIFY(pixelDistance(placed.toPointF(), QPointF(200, 400)) < 1e-3);
}

// Provides main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_GeoMapCamera)
// The ground plane fills the view when every corner of it looks down onto the plane within the
// patches' reach (the range multiplier times the distance); the horizon, or ground beyond that
// reach, in any corner leaves it unfilled.
void tst_GeoMapCamera::groundFillsTheViewWhenEveryCornerSeesItNearby_data()
{
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("rangeMultiplier");
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<bool>("filled");
    const QSizeF wide(1600, 900);
    QTest::newRow("straight down") << 0.0 << 0.0 << 40.0 << wide << true;
    // The top edge looks about 13° above the view axis at 1600 by 900. At the default 3D tilt of
    // 55 that is 68°, still on the ground; at 85 it is 98°, above the horizon.
    QTest::newRow("the 3D tilt") << GeoMapCamera::kDefault3DTilt << 0.0 << 40.0 << wide << true;
    QTest::newRow("the 3D tilt, turned") << GeoMapCamera::kDefault3DTilt << 130.0 << 40.0 << wide << true;
    QTest::newRow("the horizon in sight") << 85.0 << 0.0 << 40.0 << wide << false;
    QTest::newRow("the far corners beyond the reach") << GeoMapCamera::kDefault3DTilt << 0.0 << 1.0 << wide << false;
    QTest::newRow("no reach") << 0.0 << 0.0 << 0.0 << wide << false;
    QTest::newRow("no viewport") << 0.0 << 0.0 << 40.0 << QSizeF(-1, -1) << false;
}

void tst_GeoMapCamera::groundFillsTheViewWhenEveryCornerSeesItNearby()
{
    QFETCH(double, tilt);
    QFETCH(double, heading);
    QFETCH(double, rangeMultiplier);
    QFETCH(QSizeF, viewport);
    QFETCH(bool, filled);
    GeoMapCamera camera;
    GeoMapGroundFill fill;
    // The fill gets its camera before the viewport and pose are set, so the result is right only
    // if it follows later camera changes.
    fill.setCamera(&camera);
    fill.setRangeMultiplier(rangeMultiplier);
    camera.setViewportSize(viewport);
    camera.lookAt(QGeoCoordinate(47.0, 8.0), heading, tilt, 3000);
    QCOMPARE(fill.filled(), filled);
    // Followed as the camera moves: tipped up to the horizon, the view is not filled.
    QSignalSpy changed(&fill, &GeoMapGroundFill::filledChanged);
    camera.setTilt(GeoMapCamera::kMaxTilt);
    QVERIFY(!fill.filled());
    // filledChanged reports only a real change: once for rows that started filled, not at all for
    // the others.
    QCOMPARE(changed.size(), filled ? 1 : 0);
}

#include "tst_GeoMapCamera.moc"
