// The geographic bounding cube: validity, sizes and its 2D ring.

#include "MOXGeoBoundingCube.h"

#include <QtTest/QTest>

// Each test builds its own box, so none depends on another or on their order. validity() runs once
// for each row that validity_data() adds.
class MOXGeoBoundingCubeTest : public QObject
{
    Q_OBJECT

private slots:
    void resetBoxIsInvalid();
    void validity_data();
    void validity();
    void sizes();
    void polygonIsClosedRing();
    void polygonClipsToSquare();
};

namespace BoundingCubeTestSupport {

// A box about `widthMeters` by `heightMeters` north-west of (47, 8).
MOXGeoBoundingCube boxOfSize(double widthMeters, double heightMeters)
{
    // The two corners get different altitudes, 100 here and 300 below, so that a test can tell
    // which corner an altitude came from and whether the centre averages them.
    const QGeoCoordinate nw(47.0, 8.0, 100.0);
    const QGeoCoordinate east = nw.atDistanceAndAzimuth(widthMeters, 90.0);
    const QGeoCoordinate south = nw.atDistanceAndAzimuth(heightMeters, 180.0);
    // Both legs start at the north-west corner, so the south-east corner has to be put together
    // from the latitude of one end point and the longitude of the other.
    return MOXGeoBoundingCube(nw, QGeoCoordinate(south.latitude(), east.longitude(), 300.0));
}

} // namespace BoundingCubeTestSupport

void MOXGeoBoundingCubeTest::resetBoxIsInvalid()
{
    MOXGeoBoundingCube box;
    QVERIFY(!box.isValid());
    QCOMPARE(box.width(), 0.0);
    QCOMPARE(box.height(), 0.0);
    QCOMPARE(box.area(), 0.0);
    QCOMPARE(box.radius(), 0.0);
    QVERIFY(box.polygon2D().isEmpty());
    // With no extent there is no middle either, so the centre comes back as an invalid coordinate
    // and not as (0, 0).
    QVERIFY(!box.center().isValid());
}

void MOXGeoBoundingCubeTest::validity_data()
{
    QTest::addColumn<QGeoCoordinate>("nw");
    QTest::addColumn<QGeoCoordinate>("se");
    QTest::addColumn<bool>("valid");
    QTest::newRow("grown") << QGeoCoordinate(47.1, 8.0, 10) << QGeoCoordinate(47.0, 8.1, 20) << true;
    // From here on a single bound is bad in each row while the others are good, so one bad bound
    // must be enough to make the box invalid.
    QTest::newRow("north-west latitude never grown") << QGeoCoordinate(-90, 8.0, 10) << QGeoCoordinate(47.0, 8.1, 20) << false;
    QTest::newRow("south-east longitude never grown") << QGeoCoordinate(47.1, 8.0, 10) << QGeoCoordinate(47.0, -180, 20) << false;
    QTest::newRow("bottom altitude never grown") << QGeoCoordinate(47.1, 8.0, 1000000) << QGeoCoordinate(47.0, 8.1, 20) << false;
    QTest::newRow("top altitude never grown") << QGeoCoordinate(47.1, 8.0, 10) << QGeoCoordinate(47.0, 8.1, -1000000) << false;
    QTest::newRow("invalid corner") << QGeoCoordinate() << QGeoCoordinate(47.0, 8.1, 20) << false;
}

void MOXGeoBoundingCubeTest::validity()
{
    QFETCH(QGeoCoordinate, nw);
    QFETCH(QGeoCoordinate, se);
    QFETCH(bool, valid);
    QCOMPARE(MOXGeoBoundingCube(nw, se).isValid(), valid);
}

void MOXGeoBoundingCubeTest::sizes()
{
    const MOXGeoBoundingCube box = BoundingCubeTestSupport::boxOfSize(2000.0, 500.0);
    QVERIFY(box.isValid());
    QVERIFY(qAbs(box.width() - 2000.0) < 1.0);
    QVERIFY(qAbs(box.height() - 500.0) < 1.0);
    // Width and height are in metres but the area is in square kilometres: 2000 m by 500 m is
    // 1,000,000 square metres, which is 1.0.
    QVERIFY(qAbs(box.area() - 1.0) < 0.001);
    // The radius is half the diagonal between the two corners, so a circle of that size about the
    // centre reaches them.
    QVERIFY(qAbs(box.radius() - box.pointNW.distanceTo(box.pointSE) / 2.0) < 1e-9);
    const QGeoCoordinate middle = box.center();
    // The centre's altitude is the mean of the two corners: (100 + 300) / 2 = 200.
    QCOMPARE(middle.altitude(), 200.0);
    QVERIFY(qFuzzyCompare(middle.latitude(), (box.pointNW.latitude() + box.pointSE.latitude()) / 2.0));
}

void MOXGeoBoundingCubeTest::polygonIsClosedRing()
{
    const MOXGeoBoundingCube box = BoundingCubeTestSupport::boxOfSize(2000.0, 2000.0);
    const QList<QGeoCoordinate> ring = box.polygon2D();
    // Four corners, then the first one again to close the ring.
    QCOMPARE(ring.size(), 5);
    QCOMPARE(ring.first(), ring.last());
    // Index 1 is the north-east corner, which fixes the order of the ring and not just its shape.
    QCOMPARE(ring[1].latitude(), box.pointNW.latitude());
    QCOMPARE(ring[1].longitude(), box.pointSE.longitude());
    // The ring is flat: its points take the altitude of the south-east corner, here 300, and not
    // the 100 of the north-west one.
    for (const QGeoCoordinate &point : ring) {
        QCOMPARE(point.altitude(), box.pointSE.altitude());
    }
    // A clip area larger than the box returns the box itself.
    QCOMPARE(box.polygon2D(10.0), ring);
}

void MOXGeoBoundingCubeTest::polygonClipsToSquare()
{
    const MOXGeoBoundingCube box = BoundingCubeTestSupport::boxOfSize(2000.0, 2000.0);
    // The argument is an area in square kilometres. The box covers 2 km by 2 km, or 4, so a limit
    // of 1.0 has to cut it down.
    const QList<QGeoCoordinate> square = box.polygon2D(1.0);
    QCOMPARE(square.size(), 5);
    QCOMPARE(square.first(), square.last());
    // Points 0 and 2 are opposite corners, north-west and south-east, so a new box made from them
    // can measure the clipped square.
    const MOXGeoBoundingCube clipped(square[0], square[2]);
    QVERIFY2(qAbs(clipped.area() - 1.0) < 0.01, qPrintable(QString::number(clipped.area())));
    // Clipping shrinks the box about its centre and does not move it.
    QVERIFY(box.center().distanceTo(clipped.center()) < 1.0);
}

QTEST_GUILESS_MAIN(MOXGeoBoundingCubeTest)
#include "tst_MOXGeoBoundingCube.moc"
