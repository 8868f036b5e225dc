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
// Where an outline crossing itself leaves no ear, the rest is cut along a diagonal; a candidate
// diagonal is walked against the whole polygon only once the corners at both its ends allow it,
// which keeps such outlines about as cheap as simple ones.
namespace PolygonTriangulator {

// What one triangulation looked at, so that its work can be held against the polygon's size.
struct Work
{
    qint64 earTestSteps = 0;      ///< vertices tested against a candidate ear's triangle
    qint64 diagonalTestSteps = 0; ///< edges walked to test candidate diagonals of a stuck polygon
};

QList<uint32_t> triangulate(const QList<QList<QVector2D>> &rings, Work *work = nullptr);

// Called at the start of every triangulation, on the thread that runs it, while set (null: none);
// lets a test see that no triangulation runs on the threads that draw.
using CallObserver = void (*)();
void setCallObserver(CallObserver observer);

} // namespace PolygonTriangulator
