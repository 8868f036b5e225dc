// Path interpolation and planar polygon geometry.

#include "MOXGeo.h"

#include <QtTest/QTest>

#include <cmath>

namespace {

using Polygon = QList<QPointF>;

// Shoelace sum over consecutive vertices. The modulo links the last vertex back to the first, so
// the ring may be open; a repeated closing point only adds a zero term. For kSquare the terms are
// 0, 10000, 10000 and 0, and half of 20000 is 10000. The absolute value makes the result
// independent of winding.
double area(const Polygon &p)
{
    double sum = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF &a = p.at(i);
        const QPointF &b = p.at((i + 1) % p.size());
        sum += a.x() * b.y() - a.y() * b.x();
    }
    return std::fabs(sum) / 2;
}

// The extremes are seeded from the first point rather than from zero, so a polygon far from the
// origin gets correct bounds. The list must not be empty, because first() needs an element.
QRectF bounds(const Polygon &p)
{
    double minX = p.first().x(), maxX = minX, minY = p.first().y(), maxY = minY;
    for (const QPointF &q : p) {
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// Compares by straight-line distance, with the tolerance itself still accepted. A NaN coordinate
// paired with finite ones gives a NaN distance, which fails the comparison, so such a result does
// not count as near.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
}

// Two opposite corners fix an axis-parallel rectangle, so comparing them covers position and size.
// Comparing corners also avoids a separate tolerance for width and height.
bool nearRect(const QRectF &a, const QRectF &b, double tolerance = 1e-6)
{
    return near(a.topLeft(), b.topLeft(), tolerance) && near(a.bottomRight(), b.bottomRight(), tolerance);
}

// Turns the points into text for the QVERIFY2 messages, so a failing row shows the polygon that
// was actually returned.
QString describe(const Polygon &p)
{
    QStringList parts;
    for (const QPointF &q : p) {
        parts << QStringLiteral("(%1, %2)").arg(q.x()).arg(q.y());
    }
    return parts.join(QLatin1Char(' '));
}

// Counter-clockwise with y pointing up, and open: the first point is not repeated. Tests that need
// a closed ring append first() to a copy. The side of 100 is what the expected bounds and the
// vanishing distances below are worked out from.
const Polygon kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
// fills a table, and the slot of the same name without the suffix then runs once per row, so the
// two names must be changed together.
class TestMOXGeoGeometry : public QObject
{
    Q_OBJECT

private slots:
    void interpolatePathCounts();
    void interpolatePathAlongGeodesic();
    void interpolatePathAltitudes();

    void offsetPolygonSquare_data();
    void offsetPolygonSquare();
    void offsetPolygonUnusableInput();
    void offsetPolygonConcaveAndLargeCoordinates();

    void offsetPolylineOpen_data();
    void offsetPolylineOpen();
    void offsetPolylineClosed();

    void bufferPolyline();
    void corridorHelper();

    void polygonHelper_data();
    void polygonHelper();
};

void TestMOXGeoGeometry::interpolatePathCounts()
{
    const QGeoCoordinate from(47.0, 8.0);
    const QGeoCoordinate to(47.1, 8.2);

    // Asking for one point still gives two, because both ends of the path are part of the result.
    // The start has to match by QCOMPARE, while the end is a computed position and gets a
    // tolerance of 1e-9 degrees.
    const QList<QGeoCoordinate> two = MOXGeo::interpolatePath(from, to, 1);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.first(), from);
    QVERIFY(std::fabs(two.last().latitude() - to.latitude()) < 1e-9);
    QVERIFY(std::fabs(two.last().longitude() - to.longitude()) < 1e-9);

    // The expected warning has to be announced before the call that emits it. The test also fails
    // if the message does not arrive, so this pins the clamping text as well as the clamped size.
    QTest::ignoreMessage(QtWarningMsg, "interpolatePath: numPoints 20000 exceeds maximum, clamping to 10000");
    QCOMPARE(MOXGeo::interpolatePath(from, to, 20000).size(), 10000);

    // A path of zero length keeps the requested number of points instead of collapsing to one, and
    // each of them is the start itself.
    const QList<QGeoCoordinate> same = MOXGeo::interpolatePath(from, from, 5);
    QCOMPARE(same.size(), 5);
    for (const QGeoCoordinate &c : same) {
        QCOMPARE(c, from);
    }
}

void TestMOXGeoGeometry::interpolatePathAlongGeodesic()
{
    const QGeoCoordinate from(10.0, 170.0);
    const QGeoCoordinate to(-10.0, -170.0); // crosses the antimeridian
    const QList<QGeoCoordinate> path = MOXGeo::interpolatePath(from, to, 11);
    const double total = MOXGeo::geodesicDistance(from, to);
    for (int i = 0; i < path.size(); ++i) {
        // Eleven points make ten equal intervals, hence the division by 10.0: point 5 must lie at
        // half the total distance and point 10 at all of it.
        QVERIFY(std::fabs(MOXGeo::geodesicDistance(from, path.at(i)) - total * i / 10.0) < 1e-3);
        // The short way from 170 to -170 spans 20 degrees across the antimeridian, where the
        // absolute longitude stays at 170 or more. Interpolating the longitudes as plain numbers
        // would pass through 0 and fail here.
        QVERIFY(std::fabs(path.at(i).longitude()) >= 170.0 - 1e-9);
    }
}

void TestMOXGeoGeometry::interpolatePathAltitudes()
{
    // Altitude is interpolated linearly by index: the middle of three points gets 100 + (200 -
    // 100) * 1 / 2 = 150.
    const QList<QGeoCoordinate> path = MOXGeo::interpolatePath(QGeoCoordinate(47, 8, 100), QGeoCoordinate(47.01, 8, 200), 3);
    QCOMPARE(path.size(), 3);
    QCOMPARE(path.at(0).altitude(), 100.0);
    QCOMPARE(path.at(1).altitude(), 150.0);
    QCOMPARE(path.at(2).altitude(), 200.0);

    // The second coordinate is built without an altitude, which QGeoCoordinate reports as NaN. One
    // missing altitude leaves the whole path without any, the start included, and isnan is needed
    // because NaN does not compare equal to itself.
    for (const QGeoCoordinate &c : MOXGeo::interpolatePath(QGeoCoordinate(47, 8, 100), QGeoCoordinate(47.01, 8), 4)) {
        QVERIFY(std::isnan(c.altitude()));
    }
}

void TestMOXGeoGeometry::offsetPolygonSquare_data()
{
    QTest::addColumn<Polygon>("polygon");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QRectF>("expectedBounds");
    QTest::addColumn<QPointF>("expectedFirst");

    // The same square in other spellings: opposite winding, a repeated closing point, and another
    // starting corner. The sign of the distance must mean grow or shrink regardless of winding.
    const Polygon clockwise = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    Polygon closed = kSquare;
    closed.append(kSquare.first());
    const Polygon rotated = {{100, 100}, {0, 100}, {0, 0}, {100, 0}};

    // QRectF takes x, y, width and height, so growing by 10 moves the corner to -10 and makes each
    // side 100 + 2 * 10 = 120. Shrinking by 10 gives 100 - 20 = 80 in the same way.
    QTest::newRow("grow") << kSquare << 10.0 << QRectF(-10, -10, 120, 120) << QPointF(-10, -10);
    QTest::newRow("grow clockwise") << clockwise << 10.0 << QRectF(-10, -10, 120, 120) << QPointF(-10, -10);
    QTest::newRow("grow with closing duplicate") << closed << 10.0 << QRectF(-10, -10, 120, 120) << QPointF(-10, -10);
    // The output must start at the corner that belongs to the first input vertex: input starting
    // at (100, 100) gives output starting at (110, 110), not at the lowest corner.
    QTest::newRow("grow starts near first vertex") << rotated << 10.0 << QRectF(-10, -10, 120, 120) << QPointF(110, 110);
    QTest::newRow("shrink") << kSquare << -10.0 << QRectF(10, 10, 80, 80) << QPointF(10, 10);
    // A side of 1e-6 grown by 1e-7 gives 1.2e-6. A fixed integer scale or an absolute tolerance
    // suited to metres would lose this shape.
    QTest::newRow("tiny units") << Polygon{{0, 0}, {1e-6, 0}, {1e-6, 1e-6}, {0, 1e-6}} << 1e-7 << QRectF(-1e-7, -1e-7, 1.2e-6, 1.2e-6)
                                << QPointF(-1e-7, -1e-7);
}

void TestMOXGeoGeometry::offsetPolygonSquare()
{
    QFETCH(Polygon, polygon);
    QFETCH(double, distance);
    QFETCH(QRectF, expectedBounds);
    QFETCH(QPointF, expectedFirst);

    const QList<Polygon> result = MOXGeo::offsetPolygon(polygon, distance);
    // QCOMPARE leaves the function on failure, so first() below is reached only when there is a
    // polygon to take.
    QCOMPARE(result.size(), 1);
    const Polygon &p = result.first();
    QVERIFY2(p.size() == 4, qPrintable(describe(p))); // mitred right angles stay square
    // Relative to the size of the expected shape: 1.2e-7 for a width of 120, but 1.2e-15 for the
    // tiny row, where a fixed tolerance could accept any result.
    const double tolerance = expectedBounds.width() * 1e-9;
    QVERIFY2(nearRect(bounds(p), expectedBounds, tolerance), qPrintable(describe(p)));
    QVERIFY2(near(p.first(), expectedFirst, tolerance), qPrintable(describe(p)));
    QVERIFY(std::fabs(area(p) - expectedBounds.width() * expectedBounds.height()) <= expectedBounds.width() * expectedBounds.height() * 1e-9);
}

void TestMOXGeoGeometry::offsetPolygonUnusableInput()
{
    // The square is 100 wide, so moving each side inwards by more than 50 leaves nothing.
    QVERIFY(MOXGeo::offsetPolygon(kSquare, -60).isEmpty()); // vanishes
    QVERIFY(MOXGeo::offsetPolygon(kSquare, qQNaN()).isEmpty());
    QVERIFY(MOXGeo::offsetPolygon(kSquare, qInf()).isEmpty());
    QVERIFY(MOXGeo::offsetPolygon({{0, 0}, {1, 1}}, 1).isEmpty());
    QVERIFY(MOXGeo::offsetPolygon({{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1).isEmpty());
    QVERIFY(MOXGeo::offsetPolygon({{0, 0}, {qQNaN(), 0}, {1, 1}}, 1).isEmpty());
    // So large against the polygon that the integer scale would be too coarse.
    QVERIFY(MOXGeo::offsetPolygon(kSquare, 1e12).isEmpty());

    Polygon closed = kSquare;
    closed.append(kSquare.first());
    // A distance of zero hands the input back as it is, closing duplicate included. With any other
    // distance the closed square comes back as four points, as the table above expects.
    const QList<Polygon> same = MOXGeo::offsetPolygon(closed, 0.0);
    QCOMPARE(same.size(), 1);
    QCOMPARE(same.first(), closed);
}

void TestMOXGeoGeometry::offsetPolygonConcaveAndLargeCoordinates()
{
    // L-shape: area 100*100 - 50*50 = 7500; growing by 1 adds perimeter*1 + 4 mitred outer
    // corner squares - 1 inner corner square... exact: outer corners 5, inner corner 1.
    const Polygon lShape = {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
    const QList<Polygon> grown = MOXGeo::offsetPolygon(lShape, 1);
    QCOMPARE(grown.size(), 1);
    // The perimeter is 100 + 50 + 50 + 50 + 50 + 100 = 400, so the expected area is 7500 + 400 + 5
    // - 1 = 7904. That equals the grown 102 by 102 square less the 50 by 50 notch.
    QVERIFY(std::fabs(area(grown.first()) - (7500 + 400 + 5 * 1 - 1)) < 1e-6);
    QVERIFY(near(grown.first().first(), QPointF(-1, -1)));

    // A U-shape shrunk until its arms separate into two polygons.
    const Polygon uShape = {{0, 0}, {30, 0}, {30, 100}, {20, 100}, {20, 10}, {10, 10}, {10, 100}, {0, 100}};
    // The arms and the base are each 10 wide. Moving the sides in by 4.5 leaves them 1 wide and
    // still joined, so one polygon results; 5.5 is more than half the width and leaves none.
    const QList<Polygon> shrunk = MOXGeo::offsetPolygon(uShape, -4.5);
    QCOMPARE(shrunk.size(), 1);
    QVERIFY(MOXGeo::offsetPolygon(uShape, -5.5).isEmpty());

    // Far from the origin in projected metres.
    Polygon far;
    // The square is only shifted, so the result must be the shifted version of the small case.
    // This shows that precision holds to 1e-6 when the coordinates are in the millions.
    for (const QPointF &p : kSquare) {
        far.append(p + QPointF(4.5e6, 5.2e6));
    }
    const QList<Polygon> farGrown = MOXGeo::offsetPolygon(far, 10);
    QCOMPARE(farGrown.size(), 1);
    QVERIFY(nearRect(bounds(farGrown.first()), QRectF(4.5e6 - 10, 5.2e6 - 10, 120, 120), 1e-6));
}

void TestMOXGeoGeometry::offsetPolylineOpen_data()
{
    QTest::addColumn<Polygon>("polyline");
    QTest::addColumn<double>("distance");
    QTest::addColumn<Polygon>("expected");

    // A positive distance means left of the direction of travel. This line runs towards +x, so its
    // left is +y, and a negative distance gives -y.
    QTest::newRow("straight left") << Polygon{{0, 0}, {10, 0}} << 1.0 << Polygon{{0, 1}, {10, 1}};
    QTest::newRow("straight right") << Polygon{{0, 0}, {10, 0}} << -1.0 << Polygon{{0, -1}, {10, -1}};
    // The path turns left, so the left offset is on the inside: the lines y = 1 and x = 9 meet at
    // (9, 1). On the outside, in the next row, y = -1 and x = 11 meet at (11, -1).
    QTest::newRow("L mitre") << Polygon{{0, 0}, {10, 0}, {10, 10}} << 1.0 << Polygon{{0, 1}, {9, 1}, {9, 10}};
    QTest::newRow("L outer mitre") << Polygon{{0, 0}, {10, 0}, {10, 10}} << -1.0 << Polygon{{0, -1}, {11, -1}, {11, 10}};
    // Where the path doubles back its left side flips from +y to -y. The offset lines are parallel
    // and have no mitre point, so the turn gets two vertices, (10, 1) and (10, -1).
    QTest::newRow("reversal") << Polygon{{0, 0}, {10, 0}, {5, 0}} << 1.0 << Polygon{{0, 1}, {10, 1}, {10, -1}, {5, -1}};
    // A vertex in the middle of a straight run is kept, unlike a repeated point, so the output
    // still corresponds to the input point by point.
    QTest::newRow("straight through") << Polygon{{0, 0}, {5, 0}, {10, 0}} << 1.0 << Polygon{{0, 1}, {5, 1}, {10, 1}};
    QTest::newRow("duplicate points dropped") << Polygon{{0, 0}, {0, 0}, {10, 0}} << 1.0 << Polygon{{0, 1}, {10, 1}};
    QTest::newRow("zero distance") << Polygon{{0, 0}, {10, 0}} << 0.0 << Polygon{{0, 0}, {10, 0}};
    QTest::newRow("one point") << Polygon{{0, 0}} << 1.0 << Polygon{};
    QTest::newRow("all equal") << Polygon{{3, 3}, {3, 3}} << 1.0 << Polygon{};
    QTest::newRow("infinite distance") << Polygon{{0, 0}, {10, 0}} << qInf() << Polygon{};
}

void TestMOXGeoGeometry::offsetPolylineOpen()
{
    QFETCH(Polygon, polyline);
    QFETCH(double, distance);
    QFETCH(Polygon, expected);
    const Polygon result = MOXGeo::offsetPolyline(polyline, distance);
    // The size check comes first so that expected.at(i) stays in range. Comparing by index also
    // fixes the order of the vertices, not just their positions.
    QVERIFY2(result.size() == expected.size(), qPrintable(describe(result)));
    for (qsizetype i = 0; i < result.size(); ++i) {
        QVERIFY2(near(result.at(i), expected.at(i), 1e-9), qPrintable(describe(result)));
    }
}

void TestMOXGeoGeometry::offsetPolylineClosed()
{
    // Counter-clockwise ring: the left side is the inside.
    const Polygon ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    Polygon result = MOXGeo::offsetPolyline(ccw, 1);
    // A closed input gives a closed output: four corners plus the repeated first point. The
    // duplicate is then removed and only the bounds are checked, here 10 - 2 * 1 = 8 on each side.
    QCOMPARE(result.size(), 5);
    QCOMPARE(result.first(), result.last());
    result.removeLast();
    QVERIFY(nearRect(bounds(result), QRectF(1, 1, 8, 8), 1e-9));

    // Clockwise ring: the left side is the outside.
    const Polygon cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    result = MOXGeo::offsetPolyline(cw, 1);
    QCOMPARE(result.size(), 5);
    result.removeLast();
    QVERIFY(nearRect(bounds(result), QRectF(-1, -1, 12, 12), 1e-9));

    // Figure-eight: self-intersecting ring.
    QVERIFY(MOXGeo::offsetPolyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}, 1).isEmpty());
    // Shrunk away.
    QVERIFY(MOXGeo::offsetPolyline(ccw, 6).isEmpty());
}

void TestMOXGeoGeometry::bufferPolyline()
{
    // The distance applies to each side, so the band is 20 wide. The ends are cut flush: x stays
    // within 0 to 100, and the area is 100 * 20 = 2000.
    const QList<Polygon> band = MOXGeo::bufferPolyline({{0, 0}, {100, 0}}, 10);
    QCOMPARE(band.size(), 1);
    QVERIFY2(nearRect(bounds(band.first()), QRectF(0, -10, 100, 20), 1e-9), qPrintable(describe(band.first())));
    QVERIFY(std::fabs(area(band.first()) - 2000) < 1e-6);

    // An L-shaped corridor keeps a mitred outer corner (limit 1000).
    const QList<Polygon> corner = MOXGeo::bufferPolyline({{0, 0}, {100, 0}, {100, 100}}, 10);
    QCOMPARE(corner.size(), 1);
    // The outer corner reaches the full mitre point at (110, -10). The far end is cut flush at y =
    // 100, so the height is 100 + 10 = 110.
    QVERIFY(nearRect(bounds(corner.first()), QRectF(0, -10, 110, 110), 1e-9));

    Polygon outline = kSquare;
    outline.append(kSquare.first());
    const QList<Polygon> ring = MOXGeo::bufferPolyline(outline, 10);
    // A closed path becomes a band around the ring, returned as two polygons with the outer
    // boundary first and the hole second. The order matters to anything that indexes the result.
    QCOMPARE(ring.size(), 2);
    QVERIFY(nearRect(bounds(ring.at(0)), QRectF(-10, -10, 120, 120), 1e-9));
    QVERIFY(nearRect(bounds(ring.at(1)), QRectF(10, 10, 80, 80), 1e-9));

    // A closed but collinear path is an open line with butt ends (no band around a ring);
    // the reversal at its far end is squared off by half the width.
    const QList<Polygon> collinear = MOXGeo::bufferPolyline({{0, 0}, {50, 0}, {100, 0}, {0, 0}}, 5);
    QCOMPARE(collinear.size(), 1);
    QVERIFY2(nearRect(bounds(collinear.first()), QRectF(0, -5, 105, 10), 1e-9), qPrintable(describe(collinear.first())));

    // Here the distance is a half-width rather than a signed offset, so zero and negative values
    // give nothing.
    QVERIFY(MOXGeo::bufferPolyline({{0, 0}, {100, 0}}, 0).isEmpty());
    QVERIFY(MOXGeo::bufferPolyline({{0, 0}, {100, 0}}, -5).isEmpty());
    QVERIFY(MOXGeo::bufferPolyline({{0, 0}}, 5).isEmpty());
    QVERIFY(MOXGeo::bufferPolyline({{1, 1}, {1, 1}}, 5).isEmpty());
}

void TestMOXGeoGeometry::corridorHelper()
{
    QVERIFY(MOXGeo::_corridorHelper({}).isEmpty());
    const Polygon outer = {{0, 0}, {10, 0}, {10, 10}};
    const Polygon hole = {{4, 4}, {6, 4}, {5, 6}};
    QCOMPARE(MOXGeo::_corridorHelper({outer}), outer);
    // Several rings are joined into one point list: the outer ring and a return to its start, then
    // the hole and a return to its start, then the outer start again. That is 3 + 1 + 3 + 1 + 1 =
    // 9 points. A single ring is passed through without a closing point.
    const Polygon expected = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {4, 4}, {6, 4}, {5, 6}, {4, 4}, {0, 0}};
    QCOMPARE(MOXGeo::_corridorHelper({outer, hole}), expected);
}

void TestMOXGeoGeometry::polygonHelper_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<Polygon>("polygon");
    QTest::addColumn<QList<QLineF>>("expected");

    Polygon closedSquare = kSquare;
    closedSquare.append(kSquare.first());
    // The notch is open at the top, between x = 40 and x = 60 and down to y = 40. A line at y = 70
    // is therefore cut into two pieces, while one at y = 20 passes below it and stays whole.
    const Polygon notch = {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 40}, {40, 40}, {40, 100}, {0, 100}};

    QTest::newRow("crossing") << QLineF(-50, 50, 150, 50) << kSquare << QList<QLineF>{QLineF(0, 50, 100, 50)};
    QTest::newRow("closing duplicate ignored") << QLineF(-50, 50, 150, 50) << closedSquare << QList<QLineF>{QLineF(0, 50, 100, 50)};
    QTest::newRow("starts inside") << QLineF(50, 50, 150, 50) << kSquare << QList<QLineF>{QLineF(50, 50, 100, 50)};
    // The boundary counts as inside: the part of the line that lies on the lower edge is kept,
    // from x = 0 to where the line ends at 50.
    QTest::newRow("along an edge") << QLineF(-50, 0, 50, 0) << kSquare << QList<QLineF>{QLineF(0, 0, 50, 0)};
    QTest::newRow("outside") << QLineF(-50, 150, 150, 150) << kSquare << QList<QLineF>{};
    QTest::newRow("through a notch") << QLineF(-10, 70, 110, 70) << notch << QList<QLineF>{QLineF(0, 70, 40, 70), QLineF(60, 70, 100, 70)};
    QTest::newRow("below the notch") << QLineF(-10, 20, 110, 20) << notch << QList<QLineF>{QLineF(0, 20, 100, 20)};
    QTest::newRow("degenerate line") << QLineF(5, 5, 5, 5) << kSquare << QList<QLineF>{};
    QTest::newRow("non-finite line") << QLineF(qQNaN(), 5, 5, 5) << kSquare << QList<QLineF>{};
    QTest::newRow("two-point polygon") << QLineF(-50, 50, 150, 50) << Polygon{{0, 0}, {1, 1}} << QList<QLineF>{};
}

void TestMOXGeoGeometry::polygonHelper()
{
    QFETCH(QLineF, line);
    QFETCH(Polygon, polygon);
    QFETCH(QList<QLineF>, expected);

    // The second line lies far outside every polygon in the table. It must still get its own empty
    // entry, so that results can be matched to input lines by index.
    const QList<QList<QLineF>> result = MOXGeo::_polygonHelper({line, QLineF(-1000, -1000, -900, -1000)}, polygon);
    QCOMPARE(result.size(), 2);
    QVERIFY(result.at(1).isEmpty());
    QCOMPARE(result.at(0).size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The end points are compared in order, so the pieces must run in the direction of the
        // source line and not merely cover the same stretch.
        QVERIFY(near(result.at(0).at(i).p1(), expected.at(i).p1(), 1e-9));
        QVERIFY(near(result.at(0).at(i).p2(), expected.at(i).p2(), 1e-9));
    }
}

// Provides main() with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMOXGeoGeometry)
#include "tst_MOXGeoGeometry.moc"
