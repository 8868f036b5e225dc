#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtGui/QColor>

/// The geometry of map shapes, built without any scene-graph object so that it can be tested
/// and reused: polygon triangulation and antialiased strokes.
namespace MapShapeGeometry {

struct StrokeVertex
{
    float x;
    float y;
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};

/// Triangle indices (three per triangle) covering a polygon given by its vertices (any winding,
/// no repeated closing vertex), by the ear clipping of PolygonTriangulator: an outline crossing
/// itself is covered as well, and a large one costs about n log n. Fewer than 3 vertices give
/// nothing.
QList<quint32> triangulate(const QList<QPointF> &polygon);

/// A stroke of the given width along the points (closed: back to the first), with a one-pixel
/// feathered edge on both sides: four vertices per point and six triangles per segment. Joins
/// are mitred, with the mitre length limited.
void buildStroke(const QList<QPointF> &points, bool closed, double width, const QColor &color, QList<StrokeVertex> &vertices,
                 QList<quint32> &indices);

} // namespace MapShapeGeometry
