#pragma once

// Planar checks and layouts shared by the pattern items, in the local east/north plane (metres).

#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

namespace PatternGeometry {

/// True when two edges of the closed ring that are not neighbours touch or cross (the ring's
/// closing edge included; a closing duplicate of the first point is ignored).
bool ringSelfIntersects(const QList<QPointF> &ring);

/// Empty when the ring can bound an area; otherwise why it cannot: non-finite vertices, fewer
/// than three distinct vertices, no area, or edges that cross.
QString ringProblem(const QList<QPointF> &ring);

/// The parallel lines of a survey grid over the ring: lines `spacing` metres apart, each as long
/// as the band they fill (1.5 times the diagonal of the ring's bounding box, centred on it),
/// turned clockwise by `angleDegrees` (0: south to north, following each other west to east).
/// A spacing that is not positive gives one line through the centre.
QList<QLineF> gridLines(const QList<QPointF> &ring, double angleDegrees, double spacing);

} // namespace PatternGeometry
