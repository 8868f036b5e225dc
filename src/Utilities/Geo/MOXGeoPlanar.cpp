// Planar geometry of MOXGeo: polygon offsetting and corridor buffering on Clipper's 64-bit
// integer coordinates, polyline offsetting, ring joining and line clipping.

#include "MOXGeo.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace MOXGeoPlanarDetail {

// Points are normalised into [-0.5, 0.5] around the centre of their bounding box before they
// are scaled to integers, so the integer range is used fully whatever the caller's units.
struct Frame
{
    double centreX = 0.0;
    double centreY = 0.0;
    // The longer side of the bounding box. frameOf() only hands out frames where it is finite and
    // greater than zero, so the divisions in normalise() cannot divide by zero.
    double extent = 0.0;
    // Clipper sweeps along y: its cost grows with the number of edges a horizontal line
    // crosses. Shapes wider than tall are turned a quarter (exactly, in integers) so that their
    // long side runs along the sweep; this keeps long corridors fast.
    bool quarterTurn = false;

    // Both axes are divided by the same extent, so angles and proportions survive. A distance has
    // to be divided by the extent as well before it is used with normalised points.
    QPointF normalise(const QPointF &p) const
    {
        return QPointF((p.x() - centreX) / extent, (p.y() - centreY) / extent);
    }
    QPointF denormalise(const QPointF &p) const
    {
        return QPointF(p.x() * extent + centreX, p.y() * extent + centreY);
    }
};

// A squared length: points at most 1e-14 apart in normalised units count as one.
constexpr double kCoincidentSquared = 1e-28;
// Meant for normalised points, where 1e-9 is a billionth of the shape's longer side.
constexpr double kSegmentTolerance = 1e-9;
// Compared with the distance as the caller gave it, before any division by the extent.
constexpr double kZeroDistance = 1e-12;
constexpr double kMinScale = 1e6;
constexpr double kMaxScale = 1e14;
// A corner with a 45 degree interior angle is just at this limit; sharper ones are squared off
// instead of running to a point.
constexpr double kPolygonMiterLimit = 2.613125929752753; // 1 / sin(22.5 deg)
// Lets nearly all corners of a corridor stay pointed. integerScale() reserves room for a miter of
// this length, so the two must be changed together.
constexpr double kBufferMiterLimit = 1000.0;

// Gives no frame for an empty list, for a NaN or infinite coordinate, for points that all
// coincide, or when the extent overflows. Callers treat each of these as input without a result.
std::optional<Frame> frameOf(const QList<QPointF> &points)
{
    if (points.isEmpty()) {
        return std::nullopt;
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const QPointF &p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            return std::nullopt;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    Frame frame;
    // Halving before adding keeps the sum of two very large coordinates from overflowing.
    frame.centreX = minX / 2.0 + maxX / 2.0;
    frame.centreY = minY / 2.0 + maxY / 2.0;
    frame.extent = std::max(maxX - minX, maxY - minY);
    frame.quarterTurn = (maxX - minX) > (maxY - minY);
    if (!std::isfinite(frame.extent) || !(frame.extent > 0.0)) {
        return std::nullopt;
    }
    return frame;
}

// Picks the number of integer steps per normalised unit. A miter can push a point 1000 distances
// outwards, so the divisor bounds the largest coordinate and keeps it under 2^60. With distance 10
// and extent 1000 the divisor is 11.01, which would allow about 1e17, and the cap of 1e14 applies.
// The cap stops applying at a distance of roughly 11.5 extents; beyond about 1.15e9 extents the
// grid would be coarser than kMinScale and there is no result.
std::optional<double> integerScale(double distance, double extent)
{
    const double scale = std::min(std::ldexp(1.0, 60) / (std::fabs(distance) * 1001.0 / extent + 1.0), kMaxScale);
    if (!std::isfinite(scale) || scale < kMinScale) {
        return std::nullopt;
    }
    return scale;
}

ClipperLib::IntPoint toInteger(const QPointF &normalised, double scale, const Frame &frame)
{
    const auto x = static_cast<ClipperLib::cInt>(std::llround(normalised.x() * scale));
    const auto y = static_cast<ClipperLib::cInt>(std::llround(normalised.y() * scale));
    // A true rotation, not a mirroring, so the ring keeps its winding. For example (3, 1) becomes
    // (-1, 3), and fromInteger() turns it back into x = 3, y = 1.
    return frame.quarterTurn ? ClipperLib::IntPoint(-y, x) : ClipperLib::IntPoint(x, y);
}

// Undoes toInteger() and normalise() in one step; it needs the same scale and frame that were used
// on the way in.
QPointF fromInteger(const ClipperLib::IntPoint &p, double scale, const Frame &frame)
{
    const ClipperLib::cInt x = frame.quarterTurn ? p.Y : p.X;
    const ClipperLib::cInt y = frame.quarterTurn ? -p.X : p.Y;
    return QPointF(static_cast<double>(x) / scale * frame.extent + frame.centreX,
                   static_cast<double>(y) / scale * frame.extent + frame.centreY);
}

double squaredDistance(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

bool coincident(const QPointF &a, const QPointF &b)
{
    return squaredDistance(a, b) <= kCoincidentSquared;
}

// Positive when b points to the left of a, with y upwards; the side and winding tests below rely
// on this sign.
double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Tells a line that runs out and back from a real ring: (0, 0), (1, 0), (0, 0) starts and ends at
// the same point yet encloses nothing. The axis goes to the point farthest from the first, since a
// short axis would magnify rounding errors.
bool isCollinear(const QList<QPointF> &points)
{
    if (points.isEmpty()) {
        return true;
    }
    const QPointF first = points.first();
    qsizetype farthest = 0;
    double farthestSquared = 0.0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double d = squaredDistance(first, points.at(i));
        if (d > farthestSquared) {
            farthestSquared = d;
            farthest = i;
        }
    }
    if (farthestSquared == 0.0) {
        return true;
    }
    const QPointF axis = points.at(farthest) - first;
    const double length = std::sqrt(farthestSquared);
    for (const QPointF &p : points) {
        // The cross product divided by the axis length is the point's distance from the axis;
        // multiplying the tolerance instead avoids a division.
        if (std::fabs(cross(axis, p - first)) > kSegmentTolerance * length) {
            return false;
        }
    }
    return true;
}

double orientation(const QPointF &a, const QPointF &b, const QPointF &c)
{
    const double value = cross(b - a, c - a);
    // Near-zero values become exactly 0.0, so that segmentsIntersect() may compare with == and a
    // point almost on the line is not given a side.
    return (std::fabs(value) <= kSegmentTolerance) ? 0.0 : value;
}

bool withinBox(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return p.x() >= std::min(a.x(), b.x()) - kSegmentTolerance && p.x() <= std::max(a.x(), b.x()) + kSegmentTolerance
        && p.y() >= std::min(a.y(), b.y()) - kSegmentTolerance && p.y() <= std::max(a.y(), b.y()) + kSegmentTolerance;
}

bool segmentsIntersect(const QPointF &p1, const QPointF &p2, const QPointF &p3, const QPointF &p4)
{
    const double o1 = orientation(p1, p2, p3);
    const double o2 = orientation(p1, p2, p4);
    const double o3 = orientation(p3, p4, p1);
    const double o4 = orientation(p3, p4, p2);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other.
    if (o1 * o2 < 0.0 && o3 * o4 < 0.0) {
        return true;
    }
    // Otherwise they can only meet where an end lies on the other segment, so touching and
    // collinear overlap count as intersecting too.
    return (o1 == 0.0 && withinBox(p3, p1, p2)) || (o2 == 0.0 && withinBox(p4, p1, p2))
        || (o3 == 0.0 && withinBox(p1, p3, p4)) || (o4 == 0.0 && withinBox(p2, p3, p4));
}

// Compares pairs of edges, so the cost grows with the square of the ring's size. The ring must
// come without its closing duplicate.
bool ringSelfIntersects(const QList<QPointF> &ring)
{
    const qsizetype n = ring.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &a1 = ring.at(i);
        const QPointF &a2 = ring.at((i + 1) % n);
        // Starts two edges on, because neighbouring edges share a vertex and would be reported
        // every time.
        for (qsizetype j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) {
                continue; // the closing edge shares vertex 0 with edge 0
            }
            if (segmentsIntersect(a1, a2, ring.at(j), ring.at((j + 1) % n))) {
                return true;
            }
        }
    }
    return false;
}

double polygonArea(const QList<QPointF> &polygon)
{
    double sum = 0.0;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0; i < n; ++i) {
        sum += cross(polygon.at(i), polygon.at((i + 1) % n));
    }
    // The sign, and with it the winding, is dropped; the value serves only to rank rings by size.
    return std::fabs(sum) / 2.0;
}

void appendDistinct(QList<QPointF> &out, const QPointF &p)
{
    // Looks only at the last point kept, so a position revisited later, such as a ring's closing
    // point, stays in the list.
    if (out.isEmpty() || !coincident(out.last(), p)) {
        out.append(p);
    }
}

QList<QPointF> withoutClosingDuplicate(const QList<QPointF> &points)
{
    QList<QPointF> result = points;
    if (result.size() >= 2 && result.last() == result.first()) {
        result.removeLast();
    }
    return result;
}

// Runs Clipper's offset; an exception from the library (for example a coordinate out of its
// range) is logged and reported as no result.
ClipperLib::Paths inflate(const ClipperLib::Path &path, double delta, ClipperLib::EndType endType, double miterLimit)
{
    ClipperLib::Paths solution;
    try {
        ClipperLib::ClipperOffset offsetter(miterLimit, 0.0);
        offsetter.AddPath(path, ClipperLib::jtMiter, endType);
        offsetter.Execute(solution, delta);
    } catch (const std::exception &e) {
        qCDebug(MOXGeoLog) << "Clipper offset failed:" << e.what();
        // Drops whatever was written before the exception, so callers never see a partial
        // solution.
        solution.clear();
    }
    return solution;
}

} // namespace MOXGeoPlanarDetail

namespace MOXGeo {

// A positive distance grows the polygon and a negative one shrinks it, whichever way the ring
// winds. Shrinking can split it into several rings or leave none. Offset rings come back without a
// repeated closing point.
QList<QList<QPointF>> offsetPolygon(const QList<QPointF> &polygon, double distance)
{
    namespace D = MOXGeoPlanarDetail;
    if (!std::isfinite(distance)) {
        return {};
    }
    const QList<QPointF> ring = D::withoutClosingDuplicate(polygon);
    if (ring.size() < 3) {
        return {};
    }
    const std::optional<D::Frame> frame = D::frameOf(ring);
    if (!frame) {
        return {};
    }
    if (std::fabs(distance) <= D::kZeroDistance) {
        // Hands back the caller's own list, including a closing point if it had one. The checks
        // above come first, so invalid input still gives an empty result.
        return {polygon};
    }
    const std::optional<double> scale = D::integerScale(distance, frame->extent);
    if (!scale) {
        return {};
    }

    ClipperLib::Path path;
    path.reserve(static_cast<size_t>(ring.size()));
    for (const QPointF &p : ring) {
        path.push_back(D::toInteger(frame->normalise(p), *scale, *frame));
    }
    // The distance takes the same two steps as the points: with extent 1000 and scale 1e14, a
    // distance of 10 becomes 1e12.
    const ClipperLib::Paths solution = D::inflate(path, distance / frame->extent * *scale,
                                                  ClipperLib::etClosedPolygon, D::kPolygonMiterLimit);

    const QPointF firstInput = ring.first();
    QList<QList<QPointF>> result;
    for (const ClipperLib::Path &out : solution) {
        if (out.size() < 3) {
            continue;
        }
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(out.size()));
        qsizetype nearest = 0;
        double nearestSquared = std::numeric_limits<double>::infinity();
        for (const ClipperLib::IntPoint &ip : out) {
            const QPointF p = D::fromInteger(ip, *scale, *frame);
            const double d = D::squaredDistance(p, firstInput);
            if (d < nearestSquared) {
                nearestSquared = d;
                // The size before the append is the index that p is about to get.
                nearest = points.size();
            }
            points.append(p);
        }
        // Clipper chooses its own starting vertex. Rotating makes each ring start at the vertex
        // nearest the first input point without changing the order of travel; offsetPolyline()
        // takes its first and closing point from here.
        std::rotate(points.begin(), points.begin() + nearest, points.end());
        result.append(points);
    }
    return result;
}

// A positive distance shifts to the left of travel and a negative one to the right. Closed rings
// go through offsetPolygon(); everything else is handled segment by segment.
QList<QPointF> offsetPolyline(const QList<QPointF> &polyline, double distance)
{
    namespace D = MOXGeoPlanarDetail;
    if (polyline.size() < 2 || !std::isfinite(distance)) {
        return {};
    }
    const std::optional<D::Frame> frame = D::frameOf(polyline);
    if (!frame) {
        return {};
    }
    if (std::fabs(distance) <= D::kZeroDistance) {
        return polyline;
    }

    QList<QPointF> points;
    points.reserve(polyline.size());
    for (const QPointF &p : polyline) {
        D::appendDistinct(points, frame->normalise(p));
    }
    if (points.size() < 2) {
        return {};
    }

    // Closed ring: offset as a polygon, on the side that lies to the left of travel.
    if (points.size() >= 4 && D::coincident(points.last(), points.first()) && !D::isCollinear(points)) {
        points.removeLast();
        // A figure of eight has its left side inside one lobe and outside the other, so no single
        // grow or shrink would describe it.
        if (D::ringSelfIntersects(points)) {
            return {};
        }
        double signedSum = 0.0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            signedSum += D::cross(points.at(i), points.at((i + 1) % points.size()));
        }
        // A positive sum means counter-clockwise, where the left side is the interior. The unit
        // square (0, 0), (1, 0), (1, 1), (0, 1) sums to 2, so a distance of 0.1 is passed on as
        // -0.1 and shrinks it.
        const double polygonDistance = (signedSum > 0.0) ? -distance : distance;
        QList<QPointF> ring;
        ring.reserve(points.size());
        for (const QPointF &p : points) {
            // offsetPolygon() builds its own frame and takes the distance in the caller's units,
            // so the points must be in those units as well.
            ring.append(frame->denormalise(p));
        }
        QList<QList<QPointF>> offset = offsetPolygon(ring, polygonDistance);
        // The result is a single line; a ring that vanished or fell into pieces cannot be
        // expressed as one.
        if (offset.size() != 1) {
            return {};
        }
        QList<QPointF> closed = offset.first();
        closed.append(closed.first());
        return closed;
    }

    // Open polyline: shift every segment along its left normal and join neighbours at the
    // intersection of the shifted lines (or with a short bridge where that would run away).
    const qsizetype segmentCount = points.size() - 1;
    QList<QPointF> directions;
    QList<QPointF> normals;
    directions.reserve(segmentCount);
    normals.reserve(segmentCount);
    for (qsizetype i = 0; i < segmentCount; ++i) {
        const QPointF delta = points.at(i + 1) - points.at(i);
        const double length = std::hypot(delta.x(), delta.y());
        if (!std::isfinite(length) || length <= 1e-14) {
            return {};
        }
        const QPointF u = delta / length;
        directions.append(u);
        // The direction turned a quarter to the left: travelling along (1, 0) gives (0, 1).
        normals.append(QPointF(-u.y(), u.x()));
    }
    // The signed offset in normalised units. It can overflow when the extent is tiny, hence the
    // check.
    const double o = distance / frame->extent;
    if (!std::isfinite(o)) {
        return {};
    }

    QList<QPointF> out;
    out.reserve(points.size() + 4);
    D::appendDistinct(out, points.first() + o * normals.first());
    for (qsizetype k = 1; k < points.size() - 1; ++k) {
        const QPointF &p = points.at(k);
        const QPointF &a = directions.at(k - 1);
        const QPointF &b = directions.at(k);
        // Mind the pairing: a is the direction of the incoming segment and b of the outgoing one,
        // but pointA lies on the shifted outgoing segment and pointB on the shifted incoming one.
        const QPointF pointA = p + o * normals.at(k);
        const QPointF pointB = p + o * normals.at(k - 1);
        const double c = D::cross(a, b);
        // Both directions have unit length, so c is the sine of the turn. Near zero the lines are
        // parallel and the division below would blow up.
        if (std::fabs(c) <= 1e-14) {
            if (QPointF::dotProduct(a, b) > 0.0) {
                D::appendDistinct(out, pointA);
            } else {
                // The line doubles back, so the two shifted points lie on opposite sides of p;
                // emitting both, incoming first, bridges the tip.
                D::appendDistinct(out, pointB);
                D::appendDistinct(out, pointA);
            }
            continue;
        }
        // Solves pointB + t * a = pointA + s * b for t by crossing both sides with b. For p = (0,
        // 0), a = (1, 0), b = (0, 1) and o = 0.1, pointB is (0, 0.1), pointA is (-0.1, 0), t is
        // -0.1 and the corner lands on (-0.1, 0.1).
        const double t = ((pointA.x() - pointB.x()) * b.y() - (pointA.y() - pointB.y()) * b.x()) / c;
        const QPointF intersection = pointB + t * a;
        // The corner moves away from p as the turn sharpens and passes 1000 offsets only within
        // about 0.11 degrees of a full reversal.
        if (std::isfinite(intersection.x()) && std::isfinite(intersection.y())
            && std::sqrt(D::squaredDistance(intersection, p)) <= 1000.0 * std::fabs(o)) {
            D::appendDistinct(out, intersection);
        } else {
            D::appendDistinct(out, pointB);
            D::appendDistinct(out, pointA);
        }
    }
    D::appendDistinct(out, points.last() + o * normals.last());

    for (QPointF &p : out) {
        p = frame->denormalise(p);
    }
    return out;
}

// Extends the line by the distance on both sides, so the corridor is twice as wide. Unlike in the
// offset functions, a zero or negative distance gives an empty result.
QList<QList<QPointF>> bufferPolyline(const QList<QPointF> &polyline, double distance)
{
    namespace D = MOXGeoPlanarDetail;
    if (polyline.size() < 2 || !std::isfinite(distance) || !(distance > 0.0)) {
        return {};
    }
    const std::optional<D::Frame> frame = D::frameOf(polyline);
    if (!frame) {
        return {};
    }
    const std::optional<double> scale = D::integerScale(distance, frame->extent);
    if (!scale) {
        return {};
    }

    ClipperLib::Path path;
    QList<QPointF> normalised;
    normalised.reserve(polyline.size());
    for (const QPointF &p : polyline) {
        const QPointF n = frame->normalise(p);
        normalised.append(n);
        const ClipperLib::IntPoint ip = D::toInteger(n, *scale, *frame);
        // Compared after rounding, so points that fall on the same grid position are also merged.
        if (path.empty() || path.back() != ip) {
            path.push_back(ip);
        }
    }

    // Butt ends stop flush with the first and last point instead of reaching beyond them.
    ClipperLib::EndType endType = ClipperLib::etOpenButt;
    // Four points are the least for a ring: three corners and the closing one. A line that only
    // runs out and back stays open.
    if (path.size() >= 4 && path.back() == path.front() && !D::isCollinear(normalised)) {
        // etClosedLine joins the last point to the first itself, so the repeated point is not
        // needed.
        path.pop_back();
        endType = ClipperLib::etClosedLine;
    }

    const ClipperLib::Paths solution = D::inflate(path, distance / frame->extent * *scale, endType, D::kBufferMiterLimit);
    QList<QList<QPointF>> result;
    for (const ClipperLib::Path &out : solution) {
        if (out.size() < 3) {
            continue;
        }
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(out.size()));
        for (const ClipperLib::IntPoint &ip : out) {
            points.append(D::fromInteger(ip, *scale, *frame));
        }
        result.append(points);
    }
    // Largest first puts the outer outline ahead of the holes it surrounds, the order
    // _corridorHelper() expects.
    std::stable_sort(result.begin(), result.end(), [](const QList<QPointF> &a, const QList<QPointF> &b) {
        return D::polygonArea(a) > D::polygonArea(b);
    });
    return result;
}

// Joins an outline and its holes into one ring by walking to each hole and back over the same
// bridge, which encloses no area. Outline a, b, c with hole h, i, j gives a, b, c, a, h, i, j, h,
// a. A lone polygon is returned as it is, without a closing point.
QList<QPointF> _corridorHelper(const QList<QList<QPointF>> &polygons)
{
    if (polygons.isEmpty()) {
        return {};
    }
    if (polygons.size() == 1) {
        return polygons.first();
    }
    const QList<QPointF> &outline = polygons.first();
    QList<QPointF> result = outline;
    if (!outline.isEmpty()) {
        result.append(outline.first());
    }
    for (qsizetype i = 1; i < polygons.size(); ++i) {
        const QList<QPointF> &hole = polygons.at(i);
        result.append(hole);
        if (!hole.isEmpty()) {
            result.append(hole.first());
        }
        if (!outline.isEmpty()) {
            result.append(outline.first());
        }
    }
    return result;
}

// Returns the parts of each line that lie in the polygon or along its border. The result has one
// entry per input line at the same index; an entry stays empty when the line misses the polygon,
// has no length or is not finite.
QList<QList<QLineF>> _polygonHelper(const QList<QLineF> &lines, const QList<QPointF> &polygon)
{
    QList<QList<QLineF>> result(lines.size());

    const QList<QPointF> ring = MOXGeoPlanarDetail::withoutClosingDuplicate(polygon);
    if (ring.size() < 3) {
        return result;
    }
    for (const QPointF &p : ring) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            return result;
        }
    }

    const qsizetype n = ring.size();
    // 2^-46 is 64 times the rounding step of a double at 1. It is applied relative to the products
    // being subtracted, so the test holds for large and small coordinates alike.
    const double onLineScale = std::ldexp(1.0, -46);
    QList<double> side(n);
    QList<bool> onLine(n);
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const QLineF &line = lines.at(li);
        const double x1 = line.x1();
        const double y1 = line.y1();
        const double dx = line.x2() - x1;
        const double dy = line.y2() - y1;
        const double q = dx * dx + dy * dy;
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(line.x2()) || !std::isfinite(line.y2())
            || !std::isfinite(q) || !(q > 0.0)) {
            continue;
        }

        for (qsizetype i = 0; i < n; ++i) {
            const double a = (ring.at(i).y() - y1) * dx;
            const double b = (ring.at(i).x() - x1) * dy;
            // Positive for corners to the left of the line, negative to the right.
            side[i] = a - b;
            onLine[i] = std::fabs(side[i]) <= (std::fabs(a) + std::fabs(b)) * onLineScale;
        }

        // Position along the line: 0 at its start, 1 at its end, and outside that range beyond
        // them.
        auto parameterOf = [&](const QPointF &p) { return ((p.x() - x1) * dx + (p.y() - y1) * dy) / q; };

        QList<double> crossings;
        QList<QPair<double, double>> pieces;
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype j = (i + 1) % n;
            // Zero counts with the negative side, so a corner on the line is never counted as half
            // a crossing. Around a closed ring the side changes an even number of times, which the
            // pairing below needs.
            if ((side[i] > 0.0) != (side[j] > 0.0)) {
                // One side value is positive and the other is not, so the divisor cannot be zero.
                // Sides 3 and -1 put the crossing three quarters of the way along the edge.
                const QPointF c = ring.at(i) + (side[i] / (side[i] - side[j])) * (ring.at(j) - ring.at(i));
                crossings.append(parameterOf(c));
            }
            // Border edges need their own piece: a square lying just to the right of the line,
            // with one edge on it, has sides of zero and below and so yields no crossings.
            if (onLine[i] && onLine[j]) {
                const double ti = parameterOf(ring.at(i));
                const double tj = parameterOf(ring.at(j));
                pieces.append(qMakePair(std::min(ti, tj), std::max(ti, tj)));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // In order along the line, crossings alternate between entering and leaving, so a concave
        // polygon can give several pieces.
        for (qsizetype k = 0; k + 1 < crossings.size(); k += 2) {
            pieces.append(qMakePair(crossings.at(k), crossings.at(k + 1)));
        }

        QList<QPair<double, double>> clamped;
        for (const auto &piece : pieces) {
            // Clamped only after pairing, because a line that starts inside needs the crossing
            // before its start. Crossings at -0.5 and 0.4 give 0 to 0.4, while 1.2 and 1.5
            // collapse to nothing and are dropped.
            const double s = std::clamp(piece.first, 0.0, 1.0);
            const double e = std::clamp(piece.second, 0.0, 1.0);
            if (e - s > 1e-12) {
                clamped.append(qMakePair(s, e));
            }
        }
        std::sort(clamped.begin(), clamped.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

        QList<QPair<double, double>> merged;
        for (const auto &piece : clamped) {
            // Sorted by start, a piece can only touch the last merged one. 0.2 to 0.5 and 0.5 to
            // 0.8 become 0.2 to 0.8, so a border piece and a crossing piece are not reported
            // twice.
            if (!merged.isEmpty() && piece.first <= merged.last().second + 1e-12) {
                merged.last().second = std::max(merged.last().second, piece.second);
            } else {
                merged.append(piece);
            }
        }
        for (const auto &piece : merged) {
            // Pieces come out in order along the line and point the same way as it does.
            result[li].append(QLineF(line.pointAt(piece.first), line.pointAt(piece.second)));
        }
    }
    return result;
}

} // namespace MOXGeo
