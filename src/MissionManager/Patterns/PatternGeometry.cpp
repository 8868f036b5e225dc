/*
 * Checks whether a ring of vertices can bound an area and lays parallel survey lines over one; the
 * functions share no state. ringProblem runs its tests in an order where the later ones rely on
 * the earlier ones, and leaves crossing edges to ringSelfIntersects, which works from the signs
 * that cross returns. Both drop a closing duplicate vertex first, so a ring may be passed open or
 * closed. gridLines uses only the ring's bounding box and does not judge its shape.
 */
#include "PatternGeometry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PatternGeometryDetail {

// Removes one closing duplicate, so that the wrap-around index (i + 1) % n yields the closing edge
// once and not an extra edge of no length.
QList<QPointF> openRing(const QList<QPointF> &ring)
{
    QList<QPointF> open = ring;
    if ((open.count() > 1) && (open.first() == open.last())) {
        open.removeLast();
    }
    return open;
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, negative on its right, zero on it. For o (0, 0), a (1, 0) and b (0, 1) it gives 1.
double cross(const QPointF &o, const QPointF &a, const QPointF &b)
{
    return ((a.x() - o.x()) * (b.y() - o.y())) - ((a.y() - o.y()) * (b.x() - o.x()));
}

// Compares with the segment's bounding box only, so the answer means something just for a point
// already known to lie on the line through a and b.
bool onSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return (std::min(a.x(), b.x()) <= p.x()) && (p.x() <= std::max(a.x(), b.x())) && (std::min(a.y(), b.y()) <= p.y())
           && (p.y() <= std::max(a.y(), b.y()));
}

bool segmentsTouch(const QPointF &p1, const QPointF &p2, const QPointF &q1, const QPointF &q2)
{
    const double d1 = cross(q1, q2, p1);
    const double d2 = cross(q1, q2, p2);
    const double d3 = cross(p1, p2, q1);
    const double d4 = cross(p1, p2, q2);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other. Zeros
    // are left to the test below, which finds ends resting on the other segment and collinear
    // overlaps.
    if ((((d1 > 0) && (d2 < 0)) || ((d1 < 0) && (d2 > 0))) && (((d3 > 0) && (d4 < 0)) || ((d3 < 0) && (d4 > 0)))) {
        return true;
    }
    return ((d1 == 0) && onSegment(p1, q1, q2)) || ((d2 == 0) && onSegment(p2, q1, q2)) || ((d3 == 0) && onSegment(q1, p1, p2))
           || ((d4 == 0) && onSegment(q2, p1, p2));
}

} // namespace PatternGeometryDetail

using namespace PatternGeometryDetail;

namespace PatternGeometry {

bool ringSelfIntersects(const QList<QPointF> &ringIn)
{
    const QList<QPointF> ring = openRing(ringIn);
    const qsizetype n = ring.count();
    // In a triangle each edge neighbours both others, so there is no pair to test.
    if (n < 4) {
        return false;
    }
    // Edges sorted by their west end; each is compared with the edges whose west end lies
    // before its east end.
    struct Edge
    {
        qsizetype index;
        double minX;
        double maxX;
    };
    QList<Edge> edges;
    edges.reserve(n);
    for (qsizetype i = 0; i < n; i++) {
        const QPointF &a = ring.at(i);
        const QPointF &b = ring.at((i + 1) % n);
        edges.append({i, std::min(a.x(), b.x()), std::max(a.x(), b.x())});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &l, const Edge &r) { return l.minX < r.minX; });
    for (qsizetype e = 0; e < n; e++) {
        const Edge &edge = edges.at(e);
        for (qsizetype f = e + 1; (f < n) && (edges.at(f).minX <= edge.maxX); f++) {
            const qsizetype i = edge.index;
            const qsizetype j = edges.at(f).index;
            const qsizetype gap = std::abs(i - j);
            // Neighbouring edges share a vertex and would count as touching. A gap of n - 1 is the
            // first edge against the closing one.
            if ((gap == 1) || (gap == n - 1)) {
                continue;
            }
            if (segmentsTouch(ring.at(i), ring.at((i + 1) % n), ring.at(j), ring.at((j + 1) % n))) {
                return true;
            }
        }
    }
    return false;
}

QString ringProblem(const QList<QPointF> &ringIn)
{
    const QList<QPointF> ring = openRing(ringIn);
    // Has to come first: comparisons with NaN are false, which would upset the extent and distance
    // tests below.
    for (const QPointF &p : ring) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            return QCoreApplication::translate("PatternGeometry", "The polygon has a vertex without a valid position.");
        }
    }
    QList<QPointF> distinct;
    for (const QPointF &p : ring) {
        if (!distinct.contains(p)) {
            distinct.append(p);
        }
    }
    if (distinct.count() < 3) {
        return QCoreApplication::translate("PatternGeometry", "The polygon needs at least three separate vertices.");
    }
    double minX = ring.first().x();
    double maxX = minX;
    double minY = ring.first().y();
    double maxY = minY;
    for (const QPointF &p : ring) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double diagonalSquared = ((maxX - minX) * (maxX - minX)) + ((maxY - minY) * (maxY - minY));
    const QString noArea = QCoreApplication::translate("PatternGeometry", "The polygon has no area (its vertices lie on one line).");
    // Every vertex within a hundred-thousandth of the extent of the line through the first vertex
    // and the one farthest from it: a line, whatever the order of the vertices.
    const QPointF first = ring.first();
    QPointF farthest = first;
    double farthestSquared = 0;
    for (const QPointF &p : ring) {
        const double squared = ((p.x() - first.x()) * (p.x() - first.x())) + ((p.y() - first.y()) * (p.y() - first.y()));
        if (squared > farthestSquared) {
            farthestSquared = squared;
            farthest = p;
        }
    }
    // The cross product divided by the length of the base line is a vertex's distance from that
    // line. The base has a length because three separate vertices were found above. For an extent
    // of 100 m the tolerance is 1 mm.
    const double tolerance = std::sqrt(diagonalSquared) * 1e-5;
    bool collinear = true;
    for (const QPointF &p : ring) {
        if (std::fabs(cross(first, farthest, p)) / std::sqrt(farthestSquared) > tolerance) {
            collinear = false;
            break;
        }
    }
    if (collinear) {
        return noArea;
    }
    // Crossing edges before the area: a symmetric figure eight encloses two equal areas of
    // opposite sense, so its signed area is zero although its vertices span a plane.
    if (ringSelfIntersects(ring)) {
        return QCoreApplication::translate("PatternGeometry", "The polygon's edges cross each other; move the vertices so the outline does not cross itself.");
    }
    // Shoelace sum; its sign tells the direction of the ring, which the test below ignores. An
    // outline 1000 m long and 5 mm wide holds 5 square metres, under its limit of about 10, and is
    // refused.
    double twiceArea = 0;
    for (qsizetype i = 0; i < ring.count(); i++) {
        const QPointF &a = ring.at(i);
        const QPointF &b = ring.at((i + 1) % ring.count());
        twiceArea += (a.x() * b.y()) - (b.x() * a.y());
    }
    // A sliver whose area is a hundred-thousandth of its extent squared is a line.
    if (!(std::fabs(twiceArea) / 2 > diagonalSquared * 1e-5)) {
        return noArea;
    }
    return QString();
}

QList<QLineF> gridLines(const QList<QPointF> &ring, double angleDegrees, double spacing)
{
    if (ring.isEmpty()) {
        return {};
    }
    double minX = ring.first().x();
    double maxX = minX;
    double minY = ring.first().y();
    double maxY = minY;
    for (const QPointF &p : ring) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const QPointF center((minX + maxX) / 2, (minY + maxY) / 2);
    const double diagonal = std::hypot(maxX - minX, maxY - minY);
    // A centred square of this side covers the box at any angle: its edges lie 0.75 diagonals from
    // the centre, while the box reaches only 0.5.
    const double band = 1.5 * diagonal;

    QList<QLineF> lines;
    if (!(spacing > 0)) {
        lines.append(QLineF(center.x(), center.y() - (band / 2), center.x(), center.y() + (band / 2)));
    } else {
        const double start = center.x() - (band / 2);
        const double end = center.x() + (band / 2);
        const qsizetype count = qsizetype(std::ceil((end - start) / spacing));
        lines.reserve(count);
        // Each position is worked out from k, so rounding errors do not add up. A box of 30 by 40
        // m has a diagonal of 50 and a band of 75; at 10 m spacing the lines run from 37.5 m west
        // of the centre to 32.5 m east, eight in all. A box without extent gives none here.
        for (qsizetype k = 0;; k++) {
            const double x = start + (double(k) * spacing);
            if (!(x < end)) {
                break;
            }
            lines.append(QLineF(x, center.y() - (band / 2), x, center.y() + (band / 2)));
        }
    }

    // The rotation formula turns counter-clockwise, hence the minus. At 90 degrees c is 0 and s is
    // -1: a line running north then runs east, and the lines follow each other north to south.
    const double r = -angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const auto rotate = [&](const QPointF &p) {
        const double dx = p.x() - center.x();
        const double dy = p.y() - center.y();
        return QPointF(center.x() + (dx * c) - (dy * s), center.y() + (dy * c) + (dx * s));
    };
    for (QLineF &line : lines) {
        line = QLineF(rotate(line.p1()), rotate(line.p2()));
    }
    return lines;
}

} // namespace PatternGeometry
