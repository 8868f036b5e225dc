#pragma once

#include <QtCore/QList>

#include <optional>

#include "OsmBuildingRecord.h"

// Joins the member ways of a multipolygon into closed rings: ways are chained where an end node
// id of one meets an end node id of the next, reversed where needed. Each result ring repeats its
// first point at the end, as a closed way does.
namespace OsmRingJoiner {

struct Ring
{
    qint64 firstWayId = 0;
    QList<qint64> nodeIds;
    QList<QGeoCoordinate> coordinates;
    QList<QVector2D> points;
};

struct Way
{
    qint64 id = 0;
    const OsmBuildingRecord *record = nullptr; // its outline is the way's node sequence
};

// All rings, or nothing when any way cannot be closed into a ring.
std::optional<QList<Ring>> join(const QList<Way> &ways);

// True when the point lies inside the ring (even-odd rule).
bool ringContains(const QList<QVector2D> &ring, const QVector2D &point);

} // namespace OsmRingJoiner
