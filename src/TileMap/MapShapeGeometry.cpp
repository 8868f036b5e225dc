/*
 * Turns lists of points into index and vertex lists for drawing as separate triangles. The fill
 * goes through PolygonTriangulator, while the stroke is built here as rows of four vertices across
 * the line, joined into three strips per segment. Neither function keeps state between calls, and
 * both give empty results for input that has no area or no direction.
 */
#include "MapShapeGeometry.h"

#include "PolygonTriangulator.h"

#include <algorithm>

#include <cmath>

namespace MapShapeGeometry {

QList<quint32> triangulate(const QList<QPointF> &polygon)
{
    if (polygon.size() < 3) {
        return {};
    }
    // The triangulator works in floats: the outline is taken about its first point and scaled to
    // about a unit, so that a shape of a few metres keeps its precision anywhere on the world.
    const QPointF origin = polygon.constFirst();
    double extent = 0.0;
    for (const QPointF &point : polygon) {
        extent = std::max({extent, std::abs(point.x() - origin.x()), std::abs(point.y() - origin.y())});
    }
    // The negated test also rejects NaN. An extent of zero means that all points coincide, and the
    // division below would fail.
    if (!(extent > 0.0) || !std::isfinite(extent)) {
        return {};
    }
    QList<QVector2D> ring;
    ring.reserve(polygon.size());
    for (const QPointF &point : polygon) {
        ring.append(QVector2D(float((point.x() - origin.x()) / extent), float((point.y() - origin.y()) / extent)));
    }
    const QList<uint32_t> indices = PolygonTriangulator::triangulate({ring});
    return QList<quint32>(indices.cbegin(), indices.cend());
}

void buildStroke(const QList<QPointF> &input, bool closed, double width, const QColor &color, QList<StrokeVertex> &vertices,
                 QList<quint32> &indices)
{
    vertices.clear();
    indices.clear();
    // Consecutive duplicates have no direction.
    QList<QPointF> points;
    points.reserve(input.size());
    for (const QPointF &point : input) {
        if (points.isEmpty() || (std::abs(point.x() - points.last().x()) + std::abs(point.y() - points.last().y()) > 1e-6)) {
            points.append(point);
        }
    }
    // A closed outline that repeats its first point at the end would have a closing segment of no
    // length.
    if (closed && (points.size() > 2) && (std::abs(points.first().x() - points.last().x()) + std::abs(points.first().y() - points.last().y()) <= 1e-6)) {
        points.removeLast();
    }
    const qsizetype n = points.size();
    if ((n < 2) || (width <= 0.0) || !std::isfinite(width)) {
        return;
    }

    // The edge fades over one pixel centred on the nominal border: width 4 gives 1.5 and 2.5.
    // Below width 1 the inner offset stays at 0, so a thin line is only the fading part.
    const double inner = std::max(0.0, (width / 2.0) - 0.5);
    const double outer = (width / 2.0) + 0.5;
    const unsigned char r = static_cast<unsigned char>(color.red());
    const unsigned char g = static_cast<unsigned char>(color.green());
    const unsigned char b = static_cast<unsigned char>(color.blue());
    const unsigned char alpha = static_cast<unsigned char>(color.alpha());
    // Premultiplied colours: the edge vertices are fully transparent.
    const auto premultiplied = [&](unsigned char a) {
        return StrokeVertex{0, 0, static_cast<unsigned char>(r * a / 255), static_cast<unsigned char>(g * a / 255),
                            static_cast<unsigned char>(b * a / 255), a};
    };
    const StrokeVertex solid = premultiplied(alpha);
    const StrokeVertex clear = premultiplied(0);

    // A closed stroke gets its first point a second time as an extra row, so that the last segment
    // has a row to end on.
    const qsizetype count = closed ? n + 1 : n;
    vertices.reserve(count * 4);
    auto direction = [&points, n](qsizetype from, qsizetype to) {
        const QPointF d = points.at(to % n) - points.at(from % n);
        const double length = std::hypot(d.x(), d.y());
        return (length > 0.0) ? QPointF(d.x() / length, d.y() / length) : QPointF(1, 0);
    };
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype index = i % n;
        QPointF normal;
        double miter = 1.0;
        const bool hasPrevious = closed || (i > 0);
        const bool hasNext = closed || (i < (n - 1));
        if (hasPrevious && hasNext) {
            // Adding n before subtracting keeps the index from going negative at point 0;
            // direction() takes it modulo n.
            const QPointF d0 = direction((index + n - 1), index);
            const QPointF d1 = direction(index, index + 1);
            const QPointF n0(-d0.y(), d0.x());
            const QPointF n1(-d1.y(), d1.x());
            QPointF sum = n0 + n1;
            const double length = std::hypot(sum.x(), sum.y());
            // The line turns straight back here, the two normals cancel out and their sum has no
            // direction, so the next segment's normal is taken.
            if (length < 1e-6) {
                normal = n1;
            } else {
                normal = sum / length;
                const double dot = (normal.x() * n1.x()) + (normal.y() * n1.y());
                // The dot product is the cosine of half the turn. A right angle gives 0.707 and a
                // mitre of 1.414, which keeps the full width around the corner; sharper turns are
                // cut off at 3 so that no long spike appears.
                miter = std::min(1.0 / std::max(dot, 1e-6), 3.0);
            }
        } else {
            const QPointF d = hasNext ? direction(index, index + 1) : direction(index - 1, index);
            normal = QPointF(-d.y(), d.x());
        }
        const QPointF &p = points.at(index);
        const double offsets[4] = {-outer * miter, -inner * miter, inner * miter, outer * miter};
        for (int k = 0; k < 4; ++k) {
            StrokeVertex vertex = ((k == 0) || (k == 3)) ? clear : solid;
            vertex.x = static_cast<float>(p.x() + (normal.x() * offsets[k]));
            vertex.y = static_cast<float>(p.y() + (normal.y() * offsets[k]));
            vertices.append(vertex);
        }
    }
    // Three strips of two triangles with three indices each make 18 per segment.
    indices.reserve((count - 1) * 18);
    for (qsizetype i = 0; (i + 1) < count; ++i) {
        const quint32 a = static_cast<quint32>(i * 4);
        const quint32 c = static_cast<quint32>((i + 1) * 4);
        for (quint32 k = 0; k < 3; ++k) {
            // Both triangles of a strip share the diagonal from a + k + 1 to c + k. For the first
            // segment and k = 0 they are 0, 1, 4 and 1, 5, 4.
            indices.append({a + k, a + k + 1, c + k, a + k + 1, c + k + 1, c + k});
        }
    }
}

} // namespace MapShapeGeometry
