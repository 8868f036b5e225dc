// The centre-map button's fit: the bounding box of the coordinates filling the fit viewport,
// the map's margins outside it at the same degrees per pixel, clamps at the poles and round the
// globe, and the antimeridian.

#include "CenterMapFit.h"

#include <QtTest/QtTest>

#include <limits>

using CoordinateList = QList<QGeoCoordinate>;

class tst_CenterMapFit : public QObject
{
    Q_OBJECT

private slots:
    void region_data();
    void region();
    void fromQml();
};

void tst_CenterMapFit::region_data()
{
    QTest::addColumn<CoordinateList>("coordinates");
    QTest::addColumn<QSizeF>("mapSize");
    QTest::addColumn<QRectF>("viewport");
    QTest::addColumn<bool>("crossAntimeridian");
    QTest::addColumn<bool>("valid");
    // north, west, south, east
    QTest::addColumn<QList<double>>("edges");

    const QSizeF map(400, 200);
    const CoordinateList box{QGeoCoordinate(10, 20), QGeoCoordinate(20, 40)};
    QTest::newRow("viewport is the map") << box << map << QRectF(0, 0, 400, 200) << true << true << QList<double>{20, 20, 10, 40};
    QTest::newRow("empty viewport means the map") << box << map << QRectF() << true << true << QList<double>{20, 20, 10, 40};
    // 0.1 degree per pixel both ways; 50 px above and below, 100 px left and right.
    QTest::newRow("margins outside the viewport") << box << map << QRectF(100, 50, 200, 100) << true << true << QList<double>{25, 10, 5, 50};
    QTest::newRow("clamped at the pole") << CoordinateList{QGeoCoordinate(80, 0), QGeoCoordinate(89, 10)} << map << QRectF(0, 50, 400, 100)
                                         << true << true << QList<double>{90, 0, 75.5, 10};
    QTest::newRow("single point") << CoordinateList{QGeoCoordinate(45, 7)} << map << QRectF(100, 50, 200, 100) << true << true
                                  << QList<double>{45, 7, 45, 7};
    QTest::newRow("unusable coordinates skipped")
        << CoordinateList{QGeoCoordinate(), QGeoCoordinate(10, 20), QGeoCoordinate(std::numeric_limits<double>::quiet_NaN(), 5), QGeoCoordinate(20, 40)}
        << map << QRectF() << false << true << QList<double>{20, 20, 10, 40};

    // Across the antimeridian: 20 degrees wide round the back of the globe, 0.1 degree per pixel.
    const CoordinateList pacific{QGeoCoordinate(0, 170), QGeoCoordinate(10, -170)};
    QTest::newRow("antimeridian stays narrow") << pacific << map << QRectF(100, 0, 200, 200) << true << true << QList<double>{10, 160, 0, -160};
    // A map that cannot cross it: the box runs from -170 to 170, and with margins fills the globe.
    QTest::newRow("antimeridian on a map that cannot cross it") << pacific << map << QRectF(100, 0, 200, 200) << false << true
                                                                << QList<double>{10, -180, 0, 180};
    QTest::newRow("no margins, cannot cross") << pacific << map << QRectF() << false << true << QList<double>{10, -170, 0, 170};
    // Spread round the globe: the shortest covering span is 190 degrees; margins push it past 360.
    const CoordinateList spread{QGeoCoordinate(0, -170), QGeoCoordinate(0, 0), QGeoCoordinate(5, 170)};
    QTest::newRow("shortest span of a spread set") << spread << map << QRectF() << true << true << QList<double>{5, 0, 0, -170};
    QTest::newRow("margins reach round the globe") << spread << map << QRectF(100, 0, 200, 200) << true << true << QList<double>{5, -180, 0, 180};

    QTest::newRow("no coordinates") << CoordinateList{} << map << QRectF() << true << false << QList<double>{};
    QTest::newRow("only unusable") << CoordinateList{QGeoCoordinate()} << map << QRectF() << true << false << QList<double>{};
    QTest::newRow("map without size") << box << QSizeF(0, 200) << QRectF() << true << false << QList<double>{};
}

void tst_CenterMapFit::region()
{
    QFETCH(CoordinateList, coordinates);
    QFETCH(QSizeF, mapSize);
    QFETCH(QRectF, viewport);
    QFETCH(bool, crossAntimeridian);
    QFETCH(bool, valid);
    QFETCH(QList<double>, edges);

    const QGeoRectangle region = CenterMapFit::region(coordinates, mapSize, viewport, crossAntimeridian);
    QCOMPARE(region.isValid(), valid);
    if (!valid) {
        return;
    }
    const QList<double> got{region.topLeft().latitude(), region.topLeft().longitude(), region.bottomRight().latitude(),
                            region.bottomRight().longitude()};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(std::abs(got[i] - edges[i]) < 1e-9,
                 qPrintable(QStringLiteral("edge %1: got %2 expected %3").arg(i).arg(got[i], 0, 'g', 12).arg(edges[i])));
    }
}

// QML hands a list of coordinates in a variant list.
void tst_CenterMapFit::fromQml()
{
    CenterMapFit fit;
    const QGeoRectangle region = fit.regionFor({QVariant::fromValue(QGeoCoordinate(10, 20)), QVariant::fromValue(QGeoCoordinate(20, 40))},
                                               QSizeF(400, 200), QRectF(100, 50, 200, 100), true);
    QCOMPARE(region.topLeft(), QGeoCoordinate(25, 10));
    QCOMPARE(region.bottomRight(), QGeoCoordinate(5, 50));
}

QTEST_GUILESS_MAIN(tst_CenterMapFit)
#include "tst_CenterMapFit.moc"
