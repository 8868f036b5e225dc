// The geometry of the map items: marker grouping, mission line paths, the scale bar and the
// region that fits a set of coordinates.

#include "MapItemGeometry.h"
#include "MapMarkerGrouping.h"

#include <QtTest/QtTest>

class tst_MapItemGeometry : public QObject
{
    Q_OBJECT

private slots:
    void representatives_data();
    void representatives();
    void representativesFromQml();
    void segmentPath_data();
    void segmentPath();
    void scaleBar_data();
    void scaleBar();
    void region_data();
    void region();
};

using PointList = QList<QPointF>;
using IndexList = QList<int>;

void tst_MapItemGeometry::representatives_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<double>("distance");
    QTest::addColumn<IndexList>("expected");

    QTest::newRow("empty") << PointList{} << 10.0 << IndexList{};
    QTest::newRow("apart") << PointList{{0, 0}, {20, 0}} << 10.0 << IndexList{0, 1};
    QTest::newRow("at the distance joins") << PointList{{0, 0}, {6, 8}} << 10.0 << IndexList{0, 0};
    // Greedy: the third point is near the second but the second already joined the first, and
    // the third is too far from the first, so it represents itself.
    QTest::newRow("greedy chain") << PointList{{0, 0}, {8, 0}, {16, 0}} << 10.0 << IndexList{0, 0, 2};
    // A point near two representatives joins the earlier one.
    QTest::newRow("first representative wins") << PointList{{0, 0}, {18, 0}, {9, 0}} << 10.0 << IndexList{0, 1, 0};
    // The earlier representative wins also when a nearer, later one lies elsewhere.
    QTest::newRow("earliest representative, nearer later one") << PointList{{9.5, 0}, {25, 0}, {19.5, 0}} << 10.0 << IndexList{0, 1, 0};
    QTest::newRow("not finite stands alone") << PointList{{0, 0}, {qQNaN(), 0}, {1, 1}} << 10.0 << IndexList{0, 1, 0};
    QTest::newRow("negative distance groups nothing") << PointList{{0, 0}, {0, 0}} << -1.0 << IndexList{0, 1};
    QTest::newRow("zero distance groups equal points") << PointList{{3, 3}, {3, 3}, {3, 4}} << 0.0 << IndexList{0, 0, 2};
}

void tst_MapItemGeometry::representatives()
{
    QFETCH(PointList, points);
    QFETCH(double, distance);
    QFETCH(IndexList, expected);
    QCOMPARE(MapMarkerGrouping::representatives(points, distance), expected);
}

void tst_MapItemGeometry::representativesFromQml()
{
    MapMarkerGrouping grouping;
    const QVariantList points{QPointF(0, 0), QVariantMap{{"x", 3}, {"y", 4}}, QStringLiteral("nonsense"), QPointF(50, 50)};
    QCOMPARE(grouping.representatives(points, 5.0), (QVariantList{0, 0, 2, 3}));
}

void tst_MapItemGeometry::segmentPath_data()
{
    QTest::addColumn<double>("lengthMeters");
    QTest::addColumn<int>("expectedPoints");

    QTest::newRow("short") << 1000.0 << 2;
    QTest::newRow("exactly the straight limit") << 50000.0 << 2;
    QTest::newRow("just above the limit") << 50001.0 << 3;
    QTest::newRow("120 km in three parts") << 120000.0 << 4;
    QTest::newRow("1000 km in twenty parts") << 1000000.0 << 21;
}

void tst_MapItemGeometry::segmentPath()
{
    QFETCH(double, lengthMeters);
    QFETCH(int, expectedPoints);

    const QGeoCoordinate from(47.0, 8.0);
    const QGeoCoordinate to = from.atDistanceAndAzimuth(lengthMeters, 60.0);
    const QList<QGeoCoordinate> path = MapItemGeometry::segmentPath(from, to);
    QCOMPARE(path.size(), expectedPoints);
    QCOMPARE(path.first(), from);
    QCOMPARE(path.last(), to);
    // Equal parts along the great circle: every step is the same length and the parts add up.
    const double part = lengthMeters / (expectedPoints - 1);
    double total = 0;
    for (int i = 1; i < path.size(); ++i) {
        const double step = path.at(i - 1).distanceTo(path.at(i));
        QVERIFY2(qAbs(step - part) < 1.0, qPrintable(QStringLiteral("part %1 is %2 m").arg(i).arg(step)));
        total += step;
    }
    QVERIFY(qAbs(total - lengthMeters) < 2.0);

    QVERIFY(MapItemGeometry::segmentPath(QGeoCoordinate(), to).isEmpty());
    QVERIFY(MapItemGeometry::segmentPath(from, QGeoCoordinate(qQNaN(), 8.0)).isEmpty());
}

void tst_MapItemGeometry::scaleBar_data()
{
    QTest::addColumn<double>("measuredMeters");
    QTest::addColumn<bool>("imperial");
    QTest::addColumn<double>("expectedLength");
    QTest::addColumn<QString>("expectedLabel");

    QTest::newRow("metres below the midpoint") << 120.0 << false << 100.0 << "100 m";
    QTest::newRow("metres at the midpoint take the next") << 125.0 << false << 150.0 << "150 m";
    QTest::newRow("smallest") << 1.0 << false << 5.0 << "5 m";
    QTest::newRow("1000 m stays in metres") << 1100.0 << false << 1000.0 << "1000 m";
    QTest::newRow("kilometres with a decimal") << 2500.0 << false << 2000.0 << "2.0 km";
    QTest::newRow("100 km keeps the decimal") << 110000.0 << false << 100000.0 << "100.0 km";
    QTest::newRow("whole kilometres above 100 km") << 220000.0 << false << 200000.0 << "200 km";
    QTest::newRow("above every midpoint") << 9000000.0 << false << 2000000.0 << "2000 km";
    QTest::newRow("feet") << 30.0 << true << 100.0 << "100 ft";
    QTest::newRow("about 6000 ft is one mile") << 6000.0 / 3.2808399 << true << 5280.0 << "1 mile";
    QTest::newRow("miles") << 12000.0 / 3.2808399 << true << 10560.0 << "2 miles";
    QTest::newRow("largest imperial") << 1.0e9 << true << 5280000.0 << "1000 miles";
}

void tst_MapItemGeometry::scaleBar()
{
    QFETCH(double, measuredMeters);
    QFETCH(bool, imperial);
    QFETCH(double, expectedLength);
    QFETCH(QString, expectedLabel);

    const MapItemGeometry::ScaleBar bar = MapItemGeometry::scaleBar(measuredMeters, imperial);
    const double measured = imperial ? measuredMeters * 3.2808399 : measuredMeters;
    QVERIFY(qAbs(bar.lengthFactor - expectedLength / measured) < 1e-9);
    QCOMPARE(bar.label, expectedLabel);

    QVERIFY(MapItemGeometry::scaleBar(0, imperial).label.isEmpty());
    QCOMPARE(MapItemGeometry::scaleBar(qQNaN(), imperial).lengthFactor, 0.0);
}

using CoordinateList = QList<QGeoCoordinate>;

void tst_MapItemGeometry::region_data()
{
    QTest::addColumn<CoordinateList>("coordinates");
    QTest::addColumn<bool>("shortestSpan");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("west");
    QTest::addColumn<double>("south");
    QTest::addColumn<double>("east");

    const CoordinateList square{{10, 20}, {20, 40}, {QGeoCoordinate()}, {qQNaN(), 0}};
    QTest::newRow("margins of 15 %") << square << true << 21.5 << 17.0 << 8.5 << 43.0;
    QTest::newRow("single point gets the minimum margin") << CoordinateList{{1, 2}} << true << 1.0007 << 1.9993 << 0.9993 << 2.0007;
    // Across the antimeridian: 170 E and 170 W are 20 degrees apart over the date line.
    const CoordinateList dateLine{{0, 170}, {10, -170}};
    QTest::newRow("antimeridian on the tile map is narrow") << dateLine << true << 11.5 << 167.0 << -1.5 << -167.0;
    QTest::newRow("antimeridian elsewhere is full width") << dateLine << false << 11.5 << -180.0 << -1.5 << 180.0;
    QTest::newRow("latitudes clamped") << CoordinateList{{89.9, 0}, {-89.9, 1}} << true << 90.0 << -0.15 << -90.0 << 1.15;
    QTest::newRow("span near the world is the world") << CoordinateList{{0, -179}, {0, 0}, {0, 179}} << false << 0.0007 << -180.0 << -0.0007 << 180.0;
}

void tst_MapItemGeometry::region()
{
    QFETCH(CoordinateList, coordinates);
    QFETCH(bool, shortestSpan);
    QFETCH(double, north);
    QFETCH(double, west);
    QFETCH(double, south);
    QFETCH(double, east);

    const QGeoRectangle region = MapItemGeometry::regionForCoordinates(coordinates, shortestSpan);
    QVERIFY(region.isValid());
    const auto near = [](double a, double b) { return qAbs(a - b) < 1e-9; };
    QVERIFY2(near(region.topLeft().latitude(), north) && near(region.topLeft().longitude(), west)
                 && near(region.bottomRight().latitude(), south) && near(region.bottomRight().longitude(), east),
             qPrintable(QStringLiteral("got %1 %2 %3 %4").arg(region.topLeft().latitude()).arg(region.topLeft().longitude())
                            .arg(region.bottomRight().latitude()).arg(region.bottomRight().longitude())));

    QVERIFY(!MapItemGeometry::regionForCoordinates({QGeoCoordinate()}, shortestSpan).isValid());
}

QTEST_GUILESS_MAIN(tst_MapItemGeometry)
#include "tst_MapItemGeometry.moc"
