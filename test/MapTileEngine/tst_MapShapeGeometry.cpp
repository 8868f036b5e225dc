// The fill of a map shape as the map draws it: outlines of real size in the map's world
// coordinates (a shape a kilometre across near 47° N, 8° E), simple and crossing themselves, are
// covered exactly where they enclose and nowhere else.
#include "MapShapeGeometry.h"
#include "PolygonShapes.h"
#include "TileMapCamera.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

#include <cmath>

using namespace PolygonShapes;

namespace {

// The outline's winding number about a point (nonzero: enclosed, once or more).
int windingAbout(const QList<QPointF> &outline, const QPointF &p)
{
    int winding = 0;
    for (qsizetype i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const QPointF &a = outline.at(j);
        const QPointF &b = outline.at(i);
        const double side = (b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y());
        if ((a.y() <= p.y()) && (b.y() > p.y()) && (side > 0)) {
            ++winding;
        } else if ((a.y() > p.y()) && (b.y() <= p.y()) && (side < 0)) {
            --winding;
        }
    }
    return winding;
}

double shoelaceArea(const QList<QPointF> &outline)
{
    double twice = 0.0;
    for (qsizetype i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        twice += outline.at(j).x() * outline.at(i).y() - outline.at(i).x() * outline.at(j).y();
    }
    return std::abs(twice) / 2.0;
}

} // namespace

class tst_MapShapeGeometry : public QObject
{
    Q_OBJECT

private slots:
    void fillCoversWhatTheOutlineEncloses_data();
    void fillCoversWhatTheOutlineEncloses();
};

void tst_MapShapeGeometry::fillCoversWhatTheOutlineEncloses_data()
{
    QTest::addColumn<QList<QVector2D>>("metres");
    QTest::addColumn<bool>("simple");
    QTest::newRow("jagged, 20,400 points") << jaggedPolygon(20400, 0).first() << true;
    QTest::newRow("jagged, 12 points") << jaggedPolygon(12, 0).first() << true;
    QTest::newRow("figure of eight") << figureEight(5400).first() << false;
    QTest::newRow("two rounds") << twoRounds(5400).first() << false;
    QTest::newRow("every 50th pair of nodes swapped") << swappedNodes(5400, 50).first() << false;
}

void tst_MapShapeGeometry::fillCoversWhatTheOutlineEncloses()
{
    QFETCH(QList<QVector2D>, metres);
    QFETCH(bool, simple);
    const QGeoCoordinate centre(47.0, 8.0);
    QList<QPointF> world;
    for (const QVector2D &p : std::as_const(metres)) {
        const double distance = std::hypot(double(p.x()), double(p.y()));
        const double azimuth = qRadiansToDegrees(std::atan2(double(p.x()), double(p.y())));
        world.append(TileMapCamera::coordinateToWorld(centre.atDistanceAndAzimuth(distance, azimuth)));
    }

    const QList<quint32> indices = MapShapeGeometry::triangulate(world);
    QCOMPARE(indices.size() % 3, 0);
    QVERIFY(!indices.isEmpty());
    double covered = 0.0;
    double outside = 0.0;
    for (qsizetype t = 0; t < indices.size(); t += 3) {
        QVERIFY(indices[t] < quint32(world.size()) && indices[t + 1] < quint32(world.size()) && indices[t + 2] < quint32(world.size()));
        const QPointF a = world.at(indices[t]);
        const QPointF b = world.at(indices[t + 1]);
        const QPointF c = world.at(indices[t + 2]);
        const double area = std::abs((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y())) / 2.0;
        covered += area;
        if (windingAbout(world, (a + b + c) / 3.0) == 0) {
            outside += area;
        }
    }
    // A fill over what the outline does not enclose shows as a shape that is not there.
    QVERIFY2(outside <= 1e-3 * covered, qPrintable(QStringLiteral("%1 of %2 outside").arg(outside).arg(covered)));
    if (simple) {
        QVERIFY2(std::abs(covered - shoelaceArea(world)) <= 1e-4 * shoelaceArea(world),
                 qPrintable(QStringLiteral("%1 covered of %2").arg(covered).arg(shoelaceArea(world))));
    }
}

QTEST_GUILESS_MAIN(tst_MapShapeGeometry)
#include "tst_MapShapeGeometry.moc"
