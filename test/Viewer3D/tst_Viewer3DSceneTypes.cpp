// The camera controller, the coordinate type and the instance table of the 3D view.

#include "MOXGeo.h"
#include "Viewer3DCameraController.h"
#include "Viewer3DGeoCoordinateType.h"
#include "Viewer3DInstancing.h"

#include <QtCore/QtMath>
#include <QtQuick3D/QQuick3DInstancing>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

class tst_Viewer3DSceneTypes : public QObject
{
    Q_OBJECT

private slots:
    void clampsOnWrite_data();
    void clampsOnWrite();
    void zoomAtItsLimits();
    void zoomKeepsTheGroundPointUnderTheCursor();
    void wheelZoomFactor();
    void sceneUnitsPerPixel();
    void pickingTowardTheSky();
    void panBringsTheAnchorBack();
    void orbitAtMaximumTiltTurnsOnlyTheHeading();
    void nothingBeforeAValidViewport();
    void coordinateSignalOrder();
    void lineSegmentFitsTheCylinder();
    void degenerateSegmentIsSkipped();
    void selectedInstanceIsYellow();
    void pickReturnsTheTouchedInstance();
    void hitDistanceAlongTheRay_data();
    void hitDistanceAlongTheRay();
    void pickTakesTheNearestHitNotTheNearestCentre();
    void instancesBeyondReachAreNotDrawn();

private:
    static void setViewport(Viewer3DCameraController &camera) { camera.setViewportSize(QSizeF(1600.0, 1000.0)); }
};

void tst_Viewer3DSceneTypes::clampsOnWrite_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");
    QTest::newRow("tilt above") << "tilt" << 90.0 << 85.0;
    QTest::newRow("tilt below") << "tilt" << -5.0 << 0.0;
    QTest::newRow("tilt inside") << "tilt" << 42.5 << 42.5;
    QTest::newRow("distance below") << "distance" << 10.0 << 50.0;
    QTest::newRow("distance above") << "distance" << 1e6 << 50000.0;
    QTest::newRow("heading unwrapped") << "heading" << 720.0 << 720.0;
    QTest::newRow("field of view unclamped") << "fieldOfView" << 170.0 << 170.0;
}

void tst_Viewer3DSceneTypes::clampsOnWrite()
{
    QFETCH(QString, property);
    QFETCH(double, written);
    QFETCH(double, stored);
    Viewer3DCameraController camera;
    QVERIFY(camera.setProperty(property.toLatin1().constData(), written));
    QCOMPARE(camera.property(property.toLatin1().constData()).toDouble(), stored);

    // lookAt goes through the same rules.
    Viewer3DCameraController looking;
    looking.lookAt(QVector3D(1, 2, 0), 720.0, 90.0, 10.0);
    QCOMPARE(looking.heading(), 720.0);
    QCOMPARE(looking.tilt(), 85.0);
    QCOMPARE(looking.distance(), 50.0);
    QCOMPARE(looking.orbitCenter(), QVector3D(1, 2, 0));
}

void tst_Viewer3DSceneTypes::zoomAtItsLimits()
{
    Viewer3DCameraController camera;
    setViewport(camera);

    // Factor 2 at 30000: clamped to 50000; the centre scales about the hit point by 50000 / 30000.
    camera.setDistance(30000.0);
    camera.setOrbitCenter(QVector3D(100.0f, 200.0f, 0.0f));
    const QPointF cursor(1200.0, 300.0);
    const QVector3D hit = *camera.groundPointAt(cursor);
    camera.zoomBy(2.0, cursor);
    QCOMPARE(camera.distance(), 50000.0);
    const QVector3D expected = hit + (QVector3D(100.0f, 200.0f, 0.0f) - hit) * float(50000.0 / 30000.0);
    QVERIFY(qFuzzyCompare(camera.orbitCenter(), expected));

    // At the nearest distance a closer zoom is cut to ratio 1: nothing changes, no signal.
    camera.lookAt(QVector3D(5.0f, 6.0f, 0.0f), 0.0, 30.0, 50.0);
    QSignalSpy centre(&camera, &Viewer3DCameraController::orbitCenterChanged);
    QSignalSpy distance(&camera, &Viewer3DCameraController::distanceChanged);
    camera.zoomBy(0.5, cursor);
    QCOMPARE(camera.distance(), 50.0);
    QCOMPARE(camera.orbitCenter(), QVector3D(5.0f, 6.0f, 0.0f));
    QCOMPARE(centre.count(), 0);
    QCOMPARE(distance.count(), 0);

    // Factors of zero or below do nothing.
    camera.zoomBy(0.0, cursor);
    camera.zoomBy(-1.0, cursor);
    QCOMPARE(distance.count(), 0);
}

void tst_Viewer3DSceneTypes::zoomKeepsTheGroundPointUnderTheCursor()
{
    Viewer3DCameraController camera;
    setViewport(camera);
    camera.lookAt(QVector3D(300.0f, -200.0f, 0.0f), 30.0, 40.0, 2000.0);
    const QPointF cursor(400.0, 600.0);
    const QVector3D before = *camera.groundPointAt(cursor);
    camera.zoomBy(0.5, cursor);
    QCOMPARE(camera.distance(), 1000.0);
    const QVector3D after = *camera.groundPointAt(cursor);
    QVERIFY2((after - before).length() < 0.05f, qPrintable(QStringLiteral("moved by %1").arg((after - before).length())));
}

void tst_Viewer3DSceneTypes::wheelZoomFactor()
{
    Viewer3DCameraController camera;
    setViewport(camera);
    const QPointF centre(800.0, 500.0);

    // One wheel step of 120 brings the camera closer by e^-0.12 ≈ 0.887.
    camera.zoom(120.0, centre);
    QVERIFY(std::abs(camera.distance() - 1500.0 * std::exp(-0.12)) < 1e-9);
    QVERIFY(std::abs(camera.distance() / 1500.0 - 0.887) < 0.001);

    // Zooming out by a step is the inverse factor.
    camera.setDistance(1000.0);
    camera.zoom(-120.0, centre);
    QVERIFY(std::abs(camera.distance() - 1000.0 * std::exp(0.12)) < 1e-9);

    // A huge amount ends at the nearest distance.
    camera.setDistance(50000.0);
    camera.zoom(10000.0, centre);
    QCOMPARE(camera.distance(), 50.0);
}

void tst_Viewer3DSceneTypes::sceneUnitsPerPixel()
{
    Viewer3DCameraController camera;
    QCOMPARE(camera.sceneUnitsPerPixel(), 0.0); // no viewport yet
    camera.setViewportSize(QSizeF(1500.0, 1000.0));
    QCOMPARE(camera.distance(), 1500.0);
    QCOMPARE(camera.fieldOfView(), 60.0);
    const double expected = 2.0 * 1500.0 * std::tan(qDegreesToRadians(30.0)) / 1000.0;
    QVERIFY(std::abs(camera.sceneUnitsPerPixel() - expected) < 1e-12);
    QVERIFY(std::abs(camera.sceneUnitsPerPixel() - 1.732) < 0.001);
}

void tst_Viewer3DSceneTypes::pickingTowardTheSky()
{
    Viewer3DCameraController camera;
    setViewport(camera);
    camera.lookAt(QVector3D(10.0f, 20.0f, 0.0f), 0.0, 85.0, 1000.0);
    const QPointF sky(800.0, 0.0); // the top edge looks above the horizon at 85° tilt
    QVERIFY(!camera.groundPointAt(sky).has_value());

    // No anchor: the pan stays inactive.
    camera.beginPan(sky);
    QSignalSpy centre(&camera, &Viewer3DCameraController::orbitCenterChanged);
    camera.panTo(QPointF(800.0, 900.0));
    QCOMPARE(centre.count(), 0);

    // Rotation pivots on the orbit centre: it stays where it is.
    camera.rotateBy(45.0, sky);
    QCOMPARE(camera.heading(), 45.0);
    QVERIFY(qFuzzyCompare(camera.orbitCenter(), QVector3D(10.0f, 20.0f, 0.0f)));

    // Zoom changes only the distance.
    camera.zoomBy(0.5, sky);
    QCOMPARE(camera.distance(), 500.0);
    QVERIFY(qFuzzyCompare(camera.orbitCenter(), QVector3D(10.0f, 20.0f, 0.0f)));
}

void tst_Viewer3DSceneTypes::panBringsTheAnchorBack()
{
    Viewer3DCameraController camera;
    setViewport(camera);
    camera.lookAt(QVector3D(), 20.0, 30.0, 1500.0);
    const QPointF start(700.0, 600.0);
    const QVector3D anchor = *camera.groundPointAt(start);
    camera.beginPan(start);
    const QPointF moved(900.0, 450.0);
    // The centre moves by (anchor - hit); each step brings the anchor closer to the cursor.
    for (int i = 0; i < 30; ++i) {
        camera.panTo(moved);
    }
    const QVector3D underCursor = *camera.groundPointAt(moved);
    QVERIFY2((underCursor - anchor).length() < 0.5f, qPrintable(QString::number((underCursor - anchor).length())));
}

void tst_Viewer3DSceneTypes::orbitAtMaximumTiltTurnsOnlyTheHeading()
{
    Viewer3DCameraController camera;
    setViewport(camera);
    camera.lookAt(QVector3D(), 0.0, 85.0, 1500.0);
    const QPointF pivotPos(800.0, 700.0);
    camera.beginOrbit(pivotPos);
    QSignalSpy tilt(&camera, &Viewer3DCameraController::tiltChanged);
    // Upward and to the right: the tilt increment is cut to 0; 160 px of 1600 are 36°.
    camera.orbitTo(QPointF(960.0, 600.0));
    QCOMPARE(tilt.count(), 0);
    QCOMPARE(camera.tilt(), 85.0);
    QVERIFY(std::abs(camera.heading() - 36.0) < 1e-9);

    // Downward by a tenth of the height lowers the tilt by 18°.
    camera.orbitTo(QPointF(960.0, 700.0));
    QVERIFY(std::abs(camera.tilt() - 67.0) < 1e-9);
}

void tst_Viewer3DSceneTypes::nothingBeforeAValidViewport()
{
    Viewer3DCameraController camera;
    QSignalSpy any(&camera, &Viewer3DCameraController::distanceChanged);
    camera.zoom(120.0, QPointF(1, 1));
    camera.zoomBy(0.5, QPointF(1, 1));
    camera.rotateBy(10.0, QPointF(1, 1));
    camera.tiltBy(10.0, QPointF(1, 1));
    camera.beginOrbit(QPointF(1, 1));
    camera.orbitTo(QPointF(50, 50));
    QCOMPARE(any.count(), 0);
    QCOMPARE(camera.heading(), 0.0);
    QCOMPARE(camera.tilt(), 0.0);

    // reset keeps the viewport and field of view.
    setViewport(camera);
    camera.setFieldOfView(45.0);
    camera.lookAt(QVector3D(1, 1, 0), 10.0, 10.0, 900.0);
    camera.reset();
    QCOMPARE(camera.orbitCenter(), QVector3D());
    QCOMPARE(camera.heading(), 0.0);
    QCOMPARE(camera.tilt(), 0.0);
    QCOMPARE(camera.distance(), 1500.0);
    QCOMPARE(camera.fieldOfView(), 45.0);
    QCOMPARE(camera.viewportSize(), QSizeF(1600.0, 1000.0));
}

void tst_Viewer3DSceneTypes::coordinateSignalOrder()
{
    Viewer3DGeoCoordinateType type;
    QStringList order;
    connect(&type, &Viewer3DGeoCoordinateType::gpsRefChanged, this, [&order] { order << "gpsRef"; });
    connect(&type, &Viewer3DGeoCoordinateType::coordinateChanged, this, [&order] { order << "coordinate"; });
    connect(&type, &Viewer3DGeoCoordinateType::localCoordinateChanged, this, [&order] { order << "local"; });

    const QGeoCoordinate ref(47.0, 8.0, 0.0);
    const QGeoCoordinate point(47.001, 8.002, 123.0);
    type.setGpsRef(ref);
    type.setCoordinate(point);
    // The local coordinate is announced before the property's own signal.
    QCOMPARE(order, QStringList({"local", "gpsRef", "local", "coordinate"}));

    const QVector3D enu = MOXGeo::convertGeoToEnu(point, ref);
    QCOMPARE(type.localCoordinate().x(), enu.x());
    QCOMPARE(type.localCoordinate().y(), enu.y());
    QCOMPARE(type.localCoordinate().z(), 123.0f); // the coordinate's own altitude, not "up"

    // Setting the same value again signals nothing.
    order.clear();
    type.setCoordinate(point);
    type.setGpsRef(ref);
    QVERIFY(order.isEmpty());

    // A coordinate without altitude makes every component not-a-number.
    type.setCoordinate(QGeoCoordinate(47.001, 8.002));
    QVERIFY(std::isnan(type.localCoordinate().x()));
    QVERIFY(std::isnan(type.localCoordinate().z()));
}

void tst_Viewer3DSceneTypes::lineSegmentFitsTheCylinder()
{
    Viewer3DInstancing instancing;
    QSignalSpy count(&instancing, &Viewer3DInstancing::countChanged);
    instancing.addLineSegment(QVector3D(0, 0, 0), QVector3D(0, 0, 100), 8.0f, Qt::red);
    QCOMPARE(instancing.count(), 1);
    QCOMPARE(count.count(), 1);
    const Viewer3DInstanceEntry &entry = instancing.entries().first();
    QCOMPARE(entry.position, QVector3D(0, 0, 50));
    QVERIFY(qFuzzyCompare(entry.scale, QVector3D(0.016f, 1.0f, 0.016f)));
    // The rotation takes the cylinder's axis y onto z.
    QVERIFY((entry.rotation.rotatedVector(QVector3D(0, 1, 0)) - QVector3D(0, 0, 1)).length() < 1e-6f);
    QCOMPARE(entry.color, QColor(Qt::red));

    // One 80-byte row per entry.
    QCOMPARE(sizeof(QQuick3DInstancing::InstanceTableEntry), size_t(80));
    QCOMPARE(instancing.instanceTable().size(), qsizetype(80));
}

void tst_Viewer3DSceneTypes::degenerateSegmentIsSkipped()
{
    Viewer3DInstancing instancing;
    QSignalSpy count(&instancing, &Viewer3DInstancing::countChanged);
    instancing.addLineSegment(QVector3D(1, 1, 1), QVector3D(1, 1, 1.0000001f), 8.0f, Qt::red);
    instancing.addLineSegment(QVector3D(1, 1, 1), QVector3D(qQNaN(), 1, 1), 8.0f, Qt::red);
    QCOMPARE(instancing.count(), 0);
    QCOMPARE(count.count(), 0);

    // clear signals even when empty.
    instancing.clear();
    QCOMPARE(count.count(), 1);
}

void tst_Viewer3DSceneTypes::selectedInstanceIsYellow()
{
    Viewer3DInstancing instancing;
    for (int i = 0; i < 3; ++i) {
        instancing.addEntry(QVector3D(float(i), 0, 0), QVector3D(1, 1, 1), QQuaternion(), QColor(10, 20, 30));
    }
    const auto colourOf = [&instancing](int row) {
        const auto *rows = reinterpret_cast<const QQuick3DInstancing::InstanceTableEntry *>(instancing.instanceTable().constData());
        return rows[row].color;
    };
    // The renderer's rows carry colours in linear light; compare rows with each other.
    const QVector4D own = colourOf(0);
    QCOMPARE(colourOf(2), own);
    QSignalSpy selected(&instancing, &Viewer3DInstancing::selectedIndexChanged);
    instancing.setSelectedIndex(2);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(colourOf(2), QVector4D(1.0f, 1.0f, 0.0f, 1.0f));
    QCOMPARE(colourOf(1), own);
    instancing.setSelectedIndex(-1);
    QCOMPARE(colourOf(2), own);
    instancing.setSelectedIndex(7); // matches no entry: highlights nothing
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(colourOf(row), own);
    }
}

void tst_Viewer3DSceneTypes::pickReturnsTheTouchedInstance()
{
    Viewer3DInstancing instancing;
    instancing.addEntry(QVector3D(0, 0, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    instancing.addEntry(QVector3D(100, 0, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    instancing.addEntry(QVector3D(100, 0, -50), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    // From above, straight down onto x = 100: the nearer of the two stacked entries.
    QCOMPARE(instancing.pick(QVector3D(100, 0, 500), QVector3D(0, 0, -1), 10.0f), 1);
    QCOMPARE(instancing.pick(QVector3D(0, 3, 500), QVector3D(0, 0, -1), 10.0f), 0);
    QCOMPARE(instancing.pick(QVector3D(50, 0, 500), QVector3D(0, 0, -1), 10.0f), -1);
    // Looking away from every entry.
    QCOMPARE(instancing.pick(QVector3D(100, 0, 500), QVector3D(0, 0, 1), 10.0f), -1);
}

void tst_Viewer3DSceneTypes::hitDistanceAlongTheRay_data()
{
    // Entries of bounding radius 10 (unit radius 10, scale 1; the last one scale 2) against a ray
    // from the origin; the distance is measured along the normalised direction.
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QVector3D>("direction");
    QTest::addColumn<float>("expected");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("through the centre") << QVector3D(100, 0, 0) << 1.0f << QVector3D(1, 0, 0) << 90.0f;
    QTest::newRow("direction length does not matter") << QVector3D(100, 0, 0) << 1.0f << QVector3D(7, 0, 0) << 90.0f;
    QTest::newRow("grazing") << QVector3D(99, 9.9f, 0) << 1.0f << QVector3D(1, 0, 0) << float(99.0 - std::sqrt(100.0 - 9.9 * 9.9));
    QTest::newRow("scaled entry") << QVector3D(0, 0, -100) << 2.0f << QVector3D(0, 0, -1) << 80.0f;
    QTest::newRow("missed") << QVector3D(50, 20, 0) << 1.0f << QVector3D(1, 0, 0) << inf;
    QTest::newRow("behind the origin") << QVector3D(-100, 0, 0) << 1.0f << QVector3D(1, 0, 0) << inf;
    QTest::newRow("no direction") << QVector3D(100, 0, 0) << 1.0f << QVector3D() << inf;
}

void tst_Viewer3DSceneTypes::hitDistanceAlongTheRay()
{
    QFETCH(QVector3D, position);
    QFETCH(float, scale);
    QFETCH(QVector3D, direction);
    QFETCH(float, expected);
    Viewer3DInstancing instancing;
    instancing.addEntry(position, QVector3D(scale, scale, scale), QQuaternion(), Qt::white);
    const float distance = instancing.hitDistance(0, QVector3D(), direction, 10.0f);
    if (std::isinf(expected)) {
        QVERIFY2(std::isinf(distance), qPrintable(QString::number(distance)));
        QCOMPARE(instancing.pick(QVector3D(), direction, 10.0f), -1);
    } else {
        QVERIFY2(qAbs(distance - expected) < 1e-3f, qPrintable(QStringLiteral("%1 against %2").arg(distance).arg(expected)));
        QCOMPARE(instancing.pick(QVector3D(), direction, 10.0f), 0);
    }
    // No such entry.
    QVERIFY(std::isinf(instancing.hitDistance(1, QVector3D(), direction, 10.0f)));
    QVERIFY(std::isinf(instancing.hitDistance(-1, QVector3D(), direction, 10.0f)));
}

void tst_Viewer3DSceneTypes::pickTakesTheNearestHitNotTheNearestCentre()
{
    // The ray runs through the centre of the first entry; it only grazes the second, whose centre
    // is nearer (about 99.5 against 100) but whose surface it meets later (about 97.6 against 90).
    Viewer3DInstancing instancing;
    instancing.addEntry(QVector3D(99, 9.9f, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    instancing.addEntry(QVector3D(100, 0, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    QVERIFY(instancing.entryPosition(0).length() < instancing.entryPosition(1).length());
    QCOMPARE(instancing.pick(QVector3D(), QVector3D(1, 0, 0), 10.0f), 1);
    QVERIFY(instancing.hitDistance(1, QVector3D(), QVector3D(1, 0, 0), 10.0f) < instancing.hitDistance(0, QVector3D(), QVector3D(1, 0, 0), 10.0f));
    // An entry out of reach cannot be hit.
    instancing.setMaxDistance(50);
    QVERIFY(std::isinf(instancing.hitDistance(1, QVector3D(), QVector3D(1, 0, 0), 10.0f)));
}

void tst_Viewer3DSceneTypes::instancesBeyondReachAreNotDrawn()
{
    Viewer3DInstancing instancing;
    // Markers along x at 0, 3000, 6000 and 9000 units.
    for (int i = 0; i < 4; ++i) {
        instancing.addEntry(QVector3D(3000.0f * float(i), 0, 0), QVector3D(1, 1, 1), QQuaternion(), Qt::white);
    }
    const auto rows = [&instancing]() { return int(instancing.instanceTable().size() / qsizetype(sizeof(QQuick3DInstancing::InstanceTableEntry))); };
    QCOMPARE(rows(), 4); // no limit: every entry

    instancing.setMaxDistance(5000);
    QCOMPARE(instancing.shownCount(), 2);
    QCOMPARE(rows(), 2);

    // The camera moves along: the far markers come into reach, the first goes out of it.
    instancing.setCameraPosition(QVector3D(7000, 0, 0));
    QCOMPARE(instancing.shownCount(), 3);
    QCOMPARE(rows(), 3);
    // Exactly at the limit counts as within it (the marker at 6000).
    instancing.setCameraPosition(QVector3D(1000, 0, 0));
    QCOMPARE(rows(), 3);
    instancing.setCameraPosition(QVector3D(11000, 0, 0));
    QCOMPARE(rows(), 2);

    // A marker out of reach is not drawn, so it cannot be touched; the ray passes it for the next.
    QCOMPARE(instancing.pick(QVector3D(-100, 0, 0), QVector3D(1, 0, 0), 50.0f), 2);

    // The selection keeps its entry's index whatever is left out before it.
    instancing.setSelectedIndex(3);
    const auto *table = reinterpret_cast<const QQuick3DInstancing::InstanceTableEntry *>(instancing.instanceTable().constData());
    QCOMPARE(table[1].color, QVector4D(1.0f, 1.0f, 0.0f, 1.0f));

    // A limit that is not a number draws everything.
    instancing.setMaxDistance(qQNaN());
    QCOMPARE(rows(), 4);
}

QTEST_MAIN(tst_Viewer3DSceneTypes)
#include "tst_Viewer3DSceneTypes.moc"
