// The plan view's measuring tool: which point a pick sets, the result and its texts, and the
// drawn path's segments.

#include "DroviMapMeasurement.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

namespace MapMeasurementTest {

const QGeoCoordinate measureOrigin(47.3977, 8.5456);

} // namespace MapMeasurementTest


// The cases share no state: each builds its own measurement, which ignores picks until start() is
// called.
class tst_MapMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void picks_data();
    void picks();
    void startStopClear();
    void result();
    void pathSegments_data();
    void pathSegments();
};

void tst_MapMeasurement::picks_data()
{
    QTest::addColumn<int>("pickCount");
    QTest::addColumn<int>("expectedA"); // index of the pick that is A, -1: none
    QTest::addColumn<int>("expectedB");
    QTest::addColumn<QString>("status");

    QTest::newRow("none") << 0 << -1 << -1 << QStringLiteral("Select start point A on the map");
    QTest::newRow("A only") << 1 << 0 << -1 << QStringLiteral("Select endpoint B on the map");
    // An empty status means that the text is not compared: a finished measurement shows its
    // distance there, which result() checks.
    QTest::newRow("A and B") << 2 << 0 << 1 << QString();
    // The third pick (index 2) becomes a new A and drops the old B, so expectedA goes from 0 to 2.
    // The fourth (index 3) is then its B.
    QTest::newRow("third pick starts again") << 3 << 2 << -1 << QStringLiteral("Select endpoint B on the map");
    QTest::newRow("fourth pick completes again") << 4 << 2 << 3 << QString();
}

void tst_MapMeasurement::picks()
{
    QFETCH(int, pickCount);
    QFETCH(int, expectedA);
    QFETCH(int, expectedB);
    QFETCH(QString, status);

    DroviMapMeasurement measurement;
    measurement.start();
    QList<QGeoCoordinate> picked;
    // The picks lie at 100 m and 0°, 200 m and 45°, 300 m and 90°, 400 m and 135°. No two
    // coincide, so a point taken from the wrong pick cannot compare equal.
    for (int i = 0; i < pickCount; i++) {
        // Altitudes are dropped: the tool measures on the surface.
        picked << MapMeasurementTest::measureOrigin.atDistanceAndAzimuth(100.0 * (i + 1), 45.0 * i);
        QGeoCoordinate withAltitude = picked.last();
        withAltitude.setAltitude(123.0);
        measurement.pick(withAltitude);
    }
    QCOMPARE(measurement.pointA().isValid(), expectedA >= 0);
    QCOMPARE(measurement.pointB().isValid(), expectedB >= 0);
    if (expectedA >= 0) {
        QCOMPARE(measurement.pointA(), picked.at(expectedA));
        // A QGeoCoordinate without altitude reports NaN, so the 123 m given to pick() must be
        // gone.
        QVERIFY(std::isnan(measurement.pointA().altitude()));
    }
    if (expectedB >= 0) {
        QCOMPARE(measurement.pointB(), picked.at(expectedB));
    }
    QCOMPARE(measurement.complete(), expectedB >= 0);
    if (!status.isEmpty()) {
        QCOMPARE(measurement.statusText(), status);
    }
}

void tst_MapMeasurement::startStopClear()
{
    DroviMapMeasurement measurement;
    QSignalSpy activeSpy(&measurement, &DroviMapMeasurement::activeChanged);

    // Not measuring: picks are ignored.
    measurement.pick(MapMeasurementTest::measureOrigin);
    QVERIFY(!measurement.pointA().isValid());

    measurement.start();
    QVERIFY(measurement.active());
    measurement.pick(MapMeasurementTest::measureOrigin);
    measurement.pick(QGeoCoordinate()); // an invalid point changes nothing
    QVERIFY(!measurement.pointB().isValid());
    measurement.pick(MapMeasurementTest::measureOrigin.atDistanceAndAzimuth(500, 90));
    QVERIFY(measurement.complete());

    // Clear keeps measuring; start again clears.
    measurement.clear();
    QVERIFY(measurement.active());
    QVERIFY(!measurement.pointA().isValid());
    measurement.pick(MapMeasurementTest::measureOrigin);
    // Starting while already measuring clears the points but does not signal: activeChanged has
    // fired once so far, for the first start.
    measurement.start();
    QVERIFY(!measurement.pointA().isValid());
    QCOMPARE(activeSpy.count(), 1);

    measurement.pick(MapMeasurementTest::measureOrigin);
    measurement.stop();
    QVERIFY(!measurement.active());
    QVERIFY(!measurement.pointA().isValid());
    QCOMPARE(activeSpy.count(), 2);
}

void tst_MapMeasurement::result()
{
    DroviMapMeasurement measurement;
    measurement.start();
    const QGeoCoordinate b = MapMeasurementTest::measureOrigin.atDistanceAndAzimuth(1234.5, 250.0);
    measurement.pick(MapMeasurementTest::measureOrigin);
    measurement.pick(b);
    // Compared with distanceTo() and not with 1234.5, because the coordinate computed for b need
    // not give back exactly the distance it was made from.
    QVERIFY(std::abs(measurement.distance() - MapMeasurementTest::measureOrigin.distanceTo(b)) < 1e-6);
    QVERIFY(std::abs(measurement.bearing() - 250.0) < 0.01);
    QCOMPARE(measurement.statusText(), QStringLiteral("Distance %1 m \u00B7 Initial bearing 250.0\u00B0").arg(MapMeasurementTest::measureOrigin.distanceTo(b), 0, 'f', 2));

    // The same point twice: no bearing.
    measurement.pick(MapMeasurementTest::measureOrigin);
    // The measurement was complete, so the pick before this one already began a new one as A, with
    // no clear() between them. This one puts B on the same spot.
    measurement.pick(MapMeasurementTest::measureOrigin);
    QCOMPARE(measurement.distance(), 0.0);
    QVERIFY(std::isnan(measurement.bearing()));
    QCOMPARE(measurement.statusText(), QStringLiteral("Distance 0.00 m \u00B7 Initial bearing \u2014\u00B0"));
}

void tst_MapMeasurement::pathSegments_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<int>("segments");

    // Even a path of no length has one segment, so it is drawn from two equal points.
    QTest::newRow("zero") << 0.0 << 1;
    QTest::newRow("short") << 10.0 << 1;
    QTest::newRow("exactly 50 km") << 50000.0 << 1;
    // A segment is at most 50 km long: 50010 m needs two of 25005 m, and 120 km needs three of 40
    // km.
    QTest::newRow("just over 50 km") << 50010.0 << 2;
    QTest::newRow("120 km") << 120000.0 << 3;
}

void tst_MapMeasurement::pathSegments()
{
    QFETCH(double, meters);
    QFETCH(int, segments);

    DroviMapMeasurement measurement;
    measurement.start();
    measurement.pick(MapMeasurementTest::measureOrigin);
    measurement.pick(MapMeasurementTest::measureOrigin.atDistanceAndAzimuth(meters, 30.0));
    const QVariantList path = measurement.path();
    // A path of n segments has n + 1 points: 120 km gives 3 segments and 4 points.
    QCOMPARE(path.count(), segments + 1);
    QCOMPARE(path.first().value<QGeoCoordinate>(), measurement.pointA());
    QCOMPARE(path.last().value<QGeoCoordinate>(), measurement.pointB());
    // The points lie on the way from A at equal steps.
    for (int i = 1; i < path.count(); i++) {
        // If the points strayed from the shortest way, the steps would add up to more than the
        // whole distance. Each step is therefore held to distance / segments, such as 40000 m for
        // 120 km, within 1 m.
        const double step = path.at(i - 1).value<QGeoCoordinate>().distanceTo(path.at(i).value<QGeoCoordinate>());
        QVERIFY2(std::abs(step - measurement.distance() / segments) < 1.0, qPrintable(QString::number(step)));
    }
}

QTEST_GUILESS_MAIN(tst_MapMeasurement)
#include "tst_MapMeasurement.moc"
