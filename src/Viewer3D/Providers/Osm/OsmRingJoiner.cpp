/*
 * Chains ways into closed rings by their shared end nodes and tests points against a ring. join()
 * checks all ways first, then grows one ring at a time, taking each used way off the list; a
 * single way that does not fit makes the whole join fail.
 */
#include "OsmRingJoiner.h"

namespace OsmRingJoiner {

namespace {

// Appends a way's nodes to the ring, skipping the node the two share; reversed when the way
// meets the ring with its last node.
void appendWay(Ring &ring, const OsmBuildingRecord &way, bool reversed, bool skipFirst)
{
    const qsizetype count = way.outerNodeIds.size();
    for (qsizetype k = skipFirst ? 1 : 0; k < count; ++k) {
        // For ids 1, 2, 3 reversed with the first skipped, k = 1 and 2 give i = 1 and 0: 2 and 1
        // are appended, and the shared 3 is not repeated.
        const qsizetype i = reversed ? (count - 1 - k) : k;
        ring.nodeIds.append(way.outerNodeIds.at(i));
        ring.coordinates.append(way.outerCoordinates.at(i));
        if (!way.outerPoints.isEmpty()) {
            ring.points.append(way.outerPoints.at(i));
        }
    }
}

bool isClosed(const Ring &ring)
{
    // Four entries are three corners plus the repeated first one.
    return (ring.nodeIds.size() >= 4) && (ring.nodeIds.constFirst() == ring.nodeIds.constLast());
}

} // namespace

std::optional<QList<Ring>> join(const QList<Way> &ways)
{
    QList<Way> remaining;
    for (const Way &way : ways) {
        // These checks let the code below take first and last ids and index the lists in step
        // without further tests.
        if (way.record && (way.record->outerNodeIds.size() >= 2)
            && (way.record->outerNodeIds.size() == way.record->outerCoordinates.size())
            && (way.record->outerPoints.isEmpty() || (way.record->outerPoints.size() == way.record->outerCoordinates.size()))) {
            remaining.append(way);
        } else {
            return std::nullopt;
        }
    }

    QList<Ring> rings;
    while (!remaining.isEmpty()) {
        Ring ring;
        const Way start = remaining.takeFirst();
        ring.firstWayId = start.id;
        appendWay(ring, *start.record, false, false);
        // Ways 1-2-3, 5-4-3 and 5-1 grow as 1-2-3, then 1-2-3-4-5 with the second reversed, then
        // 1-2-3-4-5-1. A way closed by itself skips the loop.
        while (ring.nodeIds.constFirst() != ring.nodeIds.constLast()) {
            const qint64 end = ring.nodeIds.constLast();
            qsizetype match = -1;
            bool reversed = false;
            for (qsizetype i = 0; i < remaining.size(); ++i) {
                const QList<qint64> &ids = remaining.at(i).record->outerNodeIds;
                if (ids.constFirst() == end) {
                    match = i;
                    break;
                }
                if (ids.constLast() == end) {
                    match = i;
                    reversed = true;
                    break;
                }
            }
            if (match < 0) {
                return std::nullopt;
            }
            appendWay(ring, *remaining.takeAt(match).record, reversed, true);
        }
        if (!isClosed(ring)) {
            return std::nullopt;
        }
        rings.append(ring);
    }
    return rings;
}

bool ringContains(const QList<QVector2D> &ring, const QVector2D &point)
{
    bool inside = false;
    const qsizetype n = ring.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QVector2D &a = ring.at(i);
        const QVector2D &b = ring.at(j);
        // Level edges fail the first test, so the division is never by zero; neither does a
        // repeated closing point count.
        if (((a.y() > point.y()) != (b.y() > point.y()))
            && (point.x() < (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x())) {
            inside = !inside;
        }
    }
    return inside;
}

} // namespace OsmRingJoiner
