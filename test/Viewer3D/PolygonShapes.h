#pragma once

// Large building outlines for the triangulation's tests and benchmark: a jagged outline with
// holes (a large multipolygon of map data), and outlines that cross themselves as mapped
// outlines do: a figure of eight, nodes out of order, holes crossing the outline, an outline
// going round twice, a stretch of the way joined the wrong way round.

#include <QtCore/QList>
#include <QtGui/QVector2D>

#include <algorithm>
#include <cmath>

namespace PolygonShapes {

using Rings = QList<QList<QVector2D>>;

/// A jagged outline of `count` points around a circle of radius 1000 (every third point pulled
/// in, so a third of the corners are reflex), with `holes` star-shaped holes of 40 points on a
/// ring inside.
inline Rings jaggedPolygon(int count, int holes)
{
    Rings rings;
    QList<QVector2D> outline;
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * M_PI * i / count;
        const double r = 1000.0 - ((i % 3 == 1) ? 4.0 : 0.0) - 30.0 * std::sin(7.0 * angle);
        outline.append(QVector2D(float(r * std::cos(angle)), float(r * std::sin(angle))));
    }
    rings.append(outline);
    for (int h = 0; h < holes; ++h) {
        const double centre = 2.0 * M_PI * h / holes;
        const double cx = 600.0 * std::cos(centre);
        const double cy = 600.0 * std::sin(centre);
        QList<QVector2D> hole;
        for (int i = 0; i < 40; ++i) {
            const double angle = -2.0 * M_PI * i / 40;
            const double r = (i % 2) ? 60.0 : 100.0;
            hole.append(QVector2D(float(cx + r * std::cos(angle)), float(cy + r * std::sin(angle))));
        }
        rings.append(hole);
    }
    return rings;
}

/// A jagged figure of eight (a lemniscate 2000 wide): the outline crosses itself once, at its
/// middle, between a lobe turning one way and a lobe turning the other.
inline Rings figureEight(int count)
{
    QList<QVector2D> ring;
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * M_PI * i / count;
        const double r = 1.0 - ((i % 3 == 1) ? 0.004 : 0.0) - 0.03 * std::sin(7.0 * t);
        ring.append(QVector2D(float(1000.0 * r * std::cos(t)), float(1000.0 * r * std::sin(t) * std::cos(t))));
    }
    return Rings{ring};
}

/// The jagged outline going round twice, the second time 100 closer in: it crosses itself where
/// the second round begins, and the band between the rounds is covered twice.
inline Rings twoRounds(int count)
{
    QList<QVector2D> ring;
    for (int i = 0; i < count; ++i) {
        const double angle = 4.0 * M_PI * i / count;
        const double r = 1000.0 - ((2 * i >= count) ? 100.0 : 0.0) - ((i % 3 == 1) ? 4.0 : 0.0) - 30.0 * std::sin(7.0 * angle);
        ring.append(QVector2D(float(r * std::cos(angle)), float(r * std::sin(angle))));
    }
    return Rings{ring};
}

/// The jagged outline with a stretch of `length` points in the middle taken the wrong way round
/// (a way joined reversed): the outline crosses itself at both ends of the stretch.
inline Rings reversedStretch(int count, int length)
{
    Rings rings = jaggedPolygon(count, 0);
    QList<QVector2D> &ring = rings.first();
    std::reverse(ring.begin() + (count - length) / 2, ring.begin() + (count + length) / 2);
    return rings;
}

/// The jagged outline with every `every`-th pair of neighbouring points swapped (nodes out of
/// order in the way): a small crossing at each.
inline Rings swappedNodes(int count, int every)
{
    Rings rings = jaggedPolygon(count, 0);
    QList<QVector2D> &ring = rings.first();
    for (int i = 1; i + 1 < count; i += every) {
        std::swap(ring[i], ring[i + 1]);
    }
    return rings;
}

/// The jagged outline with its ten holes, each pushed out so that it crosses the outline.
inline Rings holesCrossingOutline(int count)
{
    Rings rings = jaggedPolygon(count, 10);
    for (qsizetype h = 1; h < rings.size(); ++h) {
        for (QVector2D &p : rings[h]) {
            p *= 1.55f;
        }
    }
    return rings;
}

} // namespace PolygonShapes
