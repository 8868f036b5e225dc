#pragma once

#include <QtCore/QList>
#include <QtGui/QVector2D>

#include <cstdint>

// Ear-clipping triangulation of a polygon with holes. The first ring is the outline, every
// further ring a hole; either orientation is accepted. Holes are bridged into the outline before
// the ears are cut. Returns indices into the points of all rings taken one after another, three
// per triangle, each triangle counter-clockwise (x east, y north). Repeated and collinear points
// give no triangles; an outline of fewer than three points gives none at all. A ring that passes
// through the same point twice (lobes joined at a corner) is taken as its lobes. Large polygons
// find the vertices near each ear through a z-order index, so the time grows about as n log n.
namespace PolygonTriangulator {

QList<uint32_t> triangulate(const QList<QList<QVector2D>> &rings);

} // namespace PolygonTriangulator
