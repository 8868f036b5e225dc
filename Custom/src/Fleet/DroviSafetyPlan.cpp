/*
 * Turns each aircraft's mission into straight segments and tests the segments of different
 * aircraft for too little separation. validateMission walks the items in order and fills a Route
 * with north/east metres around a reference and absolute altitudes; checkSeparation then takes the
 * routes in pairs and asks segmentsConflict about their segments. The coordinates are compared
 * directly, so routes checked together must have been built with the same reference. Time plays no
 * part: any point of one segment is held against any point of the other, whenever the aircraft get
 * there.
 */
#include "Fleet/DroviSafetyPlan.h"

#include "Fleet/DroviRoutePlan.h"

#include "MOXMAVLink.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>

namespace DroviSafetyPlan {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DroviSafetyPlan", text);
}

bool usable(const QGeoCoordinate &coordinate)
{
    return coordinate.isValid() && std::isfinite(coordinate.altitude());
}

// NaN fails both comparisons and therefore counts as outside.
bool within(double value, double low, double high)
{
    return (value >= low) && (value <= high);
}

/// Frame and parameters of a takeoff, waypoint or landing that the check can rely on.
bool positionItemReadable(const MissionItem &item)
{
    const int frame = item.frame();
    const double p1 = item.param1();
    const double p2 = item.param2();
    const double p3 = item.param3();
    const double p4 = item.param4();
    // Parameter 3 of a waypoint is the MAVLink pass-by radius; anything but 0 would let the
    // aircraft miss the point and leave the straight segment assumed here. Parameter 4, the yaw,
    // may be NaN, which means it is not prescribed, but not infinite.
    return ((frame == MAV_FRAME_GLOBAL_RELATIVE_ALT) || (frame == MAV_FRAME_GLOBAL)) && std::isfinite(item.param7()) &&
           std::isfinite(p1) && (p1 >= 0.0) && std::isfinite(p2) && (p2 >= 0.0) && std::isfinite(p3) && (p3 == 0.0) &&
           !std::isinf(p4);
}

// A position in metres north and east of the reference, with absolute altitude rather than height
// above Home.
struct Point {
    double north = 0.0;
    double east = 0.0;
    double altitude = 0.0;
};

Segment segmentBetween(const Point &from, const Point &to, int itemIndex, bool finalDescent)
{
    Segment segment;
    segment.startNorth = from.north;
    segment.startEast = from.east;
    segment.startAltitude = from.altitude;
    segment.endNorth = to.north;
    segment.endEast = to.east;
    segment.endAltitude = to.altitude;
    segment.itemIndex = itemIndex;
    segment.finalDescent = finalDescent;
    return segment;
}

Point localPoint(const QGeoCoordinate &coordinate, double altitude, const QGeoCoordinate &reference)
{
    const QPair<double, double> local = DroviRoutePlan::localOffset(coordinate, reference);
    return {local.first, local.second, altitude};
}

} // namespace

bool validateMission(int aircraftId, const QList<MissionItem> &mission, const QGeoCoordinate &position,
                     const QGeoCoordinate &home, const QGeoCoordinate &reference, Route &route, QString &message,
                     int *itemIndex)
{
    // Failures found before the loop point at item 1. From then on the index follows the loop, so
    // the closing check names the last item.
    if (itemIndex) {
        *itemIndex = 1;
    }
    // The route is cleared first and filled as the items pass. After a failure it may hold the
    // segments up to the refused item, so it is complete only when true is returned.
    route = Route();
    route.aircraftId = aircraftId;
    message.clear();
    const auto fail = [&message](const QString &text) {
        message = text;
        return false;
    };

    if (!usable(position) || !usable(home) || !usable(reference)) {
        return fail(tr("Invalid position or Home altitude."));
    }
    if ((mission.size() < kMinimumItems) || (mission.size() > kMaximumItems) ||
        (mission.at(1).command() != MAV_CMD_NAV_TAKEOFF)) {
        return fail(tr("The mission must include Home, a first takeoff item, waypoints, and a final landing or RTL item "
                       "(at most 1000 items)."));
    }

    const double homeAltitude = home.altitude();
    const Point homePoint = localPoint(home, homeAltitude, reference);
    // The path starts where the aircraft stands now, at its own altitude, and not at Home.
    Point previous = localPoint(position, position.altitude(), reference);
    bool waypointSeen = false;
    bool finalSeen = false;

    for (int i = 0; i < mission.size(); ++i) {
        if (itemIndex) {
            *itemIndex = i;
        }
        const MissionItem &item = mission.at(i);
        // Without automatic continuation the aircraft would stop at an item, and the segments
        // after it would not describe its flight. Home is exempt from that part.
        if ((item.sequenceNumber() != i) || ((i > 0) && !item.autoContinue())) {
            return fail(tr("Item %1 sequence is not continuous or automatic continuation is disabled.").arg(i));
        }
        if (i == 0) {
            continue;
        }
        // Even a speed change after the landing or the return is refused.
        if (finalSeen) {
            return fail(tr("Mission items remain after the final command."));
        }

        const int command = item.command();
        if (command == MAV_CMD_DO_CHANGE_SPEED) {
            const double speed = item.param2();
            // Parameter 2 carries the speed. Requiring more than 0 also refuses -1, the MAVLink
            // value for no change.
            if (!std::isfinite(speed) || (speed <= 0.0)) {
                return fail(tr("Item %1 has an invalid speed.").arg(i));
            }
            continue;
        }
        if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH) {
            // The return is modelled as one straight line to Home. Marking it as the final descent
            // makes segmentsConflict ignore its altitudes, so the heights flown on the way do not
            // matter.
            route.segments.append(segmentBetween(previous, homePoint, i, true));
            previous = homePoint;
            finalSeen = true;
            continue;
        }

        // Takeoff is accepted as item 1 only; a later one falls through to the refusal below.
        const bool takeoff = (command == MAV_CMD_NAV_TAKEOFF) && (i == 1);
        const bool landing = (command == MAV_CMD_NAV_LAND);
        if (!takeoff && !landing && (command != MAV_CMD_NAV_WAYPOINT)) {
            return fail(tr("Item %1 command %2 cannot be checked yet. Fleet takeoff is blocked.").arg(i).arg(command));
        }
        if (!positionItemReadable(item)) {
            return fail(tr("Item %1 frame, altitude, or waypoint parameters cannot be checked reliably.").arg(i));
        }

        const double latitude = item.param5();
        const double longitude = item.param6();
        const bool zeroPoint = (latitude == 0.0) && (longitude == 0.0);
        QGeoCoordinate point(latitude, longitude);
        bool belowPrevious = false;
        if (takeoff) {
            // The takeoff's own coordinates only have to be valid, and 0/0 passes; they are then
            // replaced by the aircraft's position.
            if (!point.isValid()) {
                return fail(tr("Invalid takeoff latitude or longitude."));
            }
            // The takeoff climbs straight up from where the aircraft stands.
            point = QGeoCoordinate(position.latitude(), position.longitude());
        } else if (landing && zeroPoint) {
            // A landing without coordinates descends where the aircraft is.
            point = DroviRoutePlan::offsetToCoordinate(previous.north, previous.east, reference);
            belowPrevious = true;
        }
        // The distance is taken from the aircraft's present position, not from Home. A point at
        // 0/0 is a valid coordinate, so for waypoints it is refused explicitly.
        if (!point.isValid() || (!landing && !takeoff && zeroPoint) ||
            (point.distanceTo(QGeoCoordinate(position.latitude(), position.longitude())) > kCheckRadius)) {
            return fail(tr("Item %1 coordinates are invalid or outside the 10 km check area.").arg(i));
        }

        // Brings both frames to absolute altitude: 30 m relative to a Home at 100 m becomes 130 m,
        // while a global altitude is taken as it is.
        double altitude = item.param7() + ((item.frame() == MAV_FRAME_GLOBAL_RELATIVE_ALT) ? homeAltitude : 0.0);
        if (takeoff) {
            route.takeoffAltitude = altitude - homeAltitude;
            // The climb must fit both above Home and above the aircraft. With Home at 100 m, a
            // target of 130 m and the aircraft already at 129 m, the first test passes but the 1 m
            // climb fails the second.
            if (!within(altitude - homeAltitude, 2.0, 120.0) || !within(altitude - position.altitude(), 2.0, 120.0)) {
                return fail(tr("Fleet takeoff altitude must be 2–120 m relative to Home."));
            }
        } else if (landing) {
            // The landing item's own altitude is not used; the segment ends at Home's altitude.
            altitude = homeAltitude;
            finalSeen = true;
        } else {
            waypointSeen = true;
            if (!within(altitude - homeAltitude, 2.0, 500.0)) {
                return fail(tr("Item %1 altitude must be 2–500 m relative to Home.").arg(i));
            }
        }

        // Reusing the previous offsets keeps a landing without coordinates exactly vertical.
        const Point next = belowPrevious ? Point{previous.north, previous.east, altitude}
                                         : localPoint(point, altitude, reference);
        route.segments.append(segmentBetween(previous, next, i, landing));
        previous = next;
    }

    // Takeoff followed directly by a landing or return fails here, as does a mission that stops at
    // a waypoint.
    if (!waypointSeen || !finalSeen) {
        return fail(tr("Missing valid waypoints or an explicit final landing/RTL item."));
    }
    return true;
}

namespace {

/// A point of the (s, t) parameter square: s along segment A, t along segment B.
struct Parameter {
    double s = 0.0;
    double t = 0.0;
};

/// Square plus two clipping lines: never more than six vertices.
constexpr int kMaximumVertices = 8;

struct Polygon {
    Parameter vertices[kMaximumVertices];
    int count = 0;
};

/// Keeps the part of `polygon` where f(s, t) = c + cs·s + ct·t ≤ 0.
Polygon clip(const Polygon &polygon, double c, double cs, double ct)
{
    Polygon result;
    for (int k = 0, next = 1; k < polygon.count; ++k, ++next) {
        if (next == polygon.count) {
            next = 0;
        }
        const Parameter &p = polygon.vertices[k];
        const Parameter &q = polygon.vertices[next];
        const double m = c + cs * p.s + ct * p.t;
        const double o = c + cs * q.s + ct * q.t;
        if ((m <= 0.0) && (result.count < kMaximumVertices)) {
            result.vertices[result.count++] = p;
        }
        // The strict comparisons leave out edges that end exactly on the line; that vertex is
        // already kept above and would otherwise appear twice.
        if (((m < 0.0) && (o > 0.0)) || ((m > 0.0) && (o < 0.0))) {
            // Fraction of the way from p to q where f becomes 0: values of -1 and 3 give -1 / -4 =
            // 0.25.
            const double f = m / (m - o);
            if (result.count < kMaximumVertices) {
                result.vertices[result.count++] = {p.s + (q.s - p.s) * f, p.t + (q.t - p.t) * f};
            }
        }
    }
    return result;
}

bool finiteSegment(const Segment &s)
{
    return std::isfinite(s.startNorth) && std::isfinite(s.startEast) && std::isfinite(s.startAltitude) &&
           std::isfinite(s.endNorth) && std::isfinite(s.endEast) && std::isfinite(s.endAltitude);
}

/// Whether the intervals [a0, a1] and [b0, b1] (either order) are at least `gap` apart.
bool apart(double a0, double a1, double b0, double b1, double gap)
{
    return (std::min(a0, a1) - std::max(b0, b1) >= gap) || (std::min(b0, b1) - std::max(a0, a1) >= gap);
}

} // namespace

bool segmentsConflict(const Segment &a, const Segment &b, double horizontal, double vertical)
{
    // Limits or coordinates that cannot be judged count as a conflict, so bad input cannot pass as
    // separated. The negated comparison also catches NaN.
    if (!std::isfinite(horizontal) || !(horizontal > 0.0) || !std::isfinite(vertical) || !(vertical > 0.0)) {
        return true;
    }
    if (!finiteSegment(a) || !finiteSegment(b)) {
        return true;
    }
    // A cheap exit for distant segments: if their extents are already `horizontal` apart along one
    // axis, the true distance cannot be smaller. Exactly that distance is enough.
    if (apart(a.startNorth, a.endNorth, b.startNorth, b.endNorth, horizontal) ||
        apart(a.startEast, a.endEast, b.startEast, b.endEast, horizontal)) {
        return false;
    }

    // D(s, t) = w + s·da − t·db horizontally, Z(s, t) = z0 + s·dza − t·dzb vertically.
    const double daN = a.endNorth - a.startNorth;
    const double daE = a.endEast - a.startEast;
    const double dbN = b.endNorth - b.startNorth;
    const double dbE = b.endEast - b.startEast;
    const double wN = a.startNorth - b.startNorth;
    const double wE = a.startEast - b.startEast;
    const double z0 = a.startAltitude - b.startAltitude;
    const double dza = a.endAltitude - a.startAltitude;
    const double dzb = b.endAltitude - b.startAltitude;
    const bool finalDescent = a.finalDescent || b.finalDescent;

    Polygon polygon;
    polygon.vertices[0] = {0.0, 0.0};
    polygon.vertices[1] = {1.0, 0.0};
    polygon.vertices[2] = {1.0, 1.0};
    polygon.vertices[3] = {0.0, 1.0};
    polygon.count = 4;
    // A final descent is treated as occupying all heights, so the whole square stays and only the
    // horizontal distance counts.
    if (!finalDescent) {
        // Z is linear in (s, t): its extremes over the square lie at the corners. When they are
        // all within the window the clipping would keep the square, when all above (or all
        // below) it would keep nothing.
        const double corners[4] = {z0, z0 + dza, z0 + dza - dzb, z0 - dzb};
        const double lowest = std::min(std::min(corners[0], corners[1]), std::min(corners[2], corners[3]));
        const double highest = std::max(std::max(corners[0], corners[1]), std::max(corners[2], corners[3]));
        if ((lowest - vertical > 0.0) || (-highest - vertical > 0.0)) {
            return false;
        }
        if ((highest - vertical > 0.0) || (-lowest - vertical > 0.0)) {
            // Cuts the square down to the pairs with -vertical ≤ Z ≤ vertical. If A climbs from 0
            // to 20 m past B level at 10 m and the limit is 5 m, s from 0.25 to 0.75 remains.
            polygon = clip(polygon, z0 - vertical, dza, -dzb);
            polygon = clip(polygon, -z0 - vertical, -dza, dzb);
        }
    }
    if (polygon.count == 0) {
        return false;
    }

    // Distances are compared squared, which avoids the roots. The small allowance keeps pairs
    // exactly `horizontal` apart from becoming conflicts through rounding.
    const double threshold = horizontal * horizontal - 1e-8;

    // Inside the polygon: the unconstrained nearest pair, when it lies in the square and within
    // the altitude window. Decisive on its own when it is too close.
    const double aa = daN * daN + daE * daE;
    const double bb = dbN * dbN + dbE * dbE;
    const double ab = daN * dbN + daE * dbE;
    const double aw = daN * wN + daE * wE;
    const double bw = dbN * wN + dbE * wE;
    const double det = aa * bb - ab * ab;
    // The determinant is 0 when the ground tracks are parallel or one has no length, as in a
    // vertical takeoff. The border test below is then sufficient, because the smallest distance is
    // also reached on an edge.
    if (det > 1e-10) {
        // For tracks that are not parallel this is where their lines cross on the ground. A
        // running north from 0/0 to 100/0 and B running east from 50/-50 to 50/50 give s = t = 0.5
        // and distance 0.
        const double s = (ab * bw - bb * aw) / det;
        const double t = (aa * bw - ab * aw) / det;
        if ((s >= 0.0) && (s <= 1.0) && (t >= 0.0) && (t <= 1.0) &&
            (finalDescent || (std::fabs(z0 + s * dza - t * dzb) <= vertical))) {
            const double dN = wN + s * daN - t * dbN;
            const double dE = wE + s * daE - t * dbE;
            if (dN * dN + dE * dE < threshold) {
                return true;
            }
        }
    }

    // On the border: the nearest point of every edge, mapped to horizontal differences.
    double north[kMaximumVertices];
    double east[kMaximumVertices];
    for (int k = 0; k < polygon.count; ++k) {
        // The horizontal difference is linear in s and t, so each polygon edge becomes a straight
        // line here, and the distance sought is that of the line from 0/0.
        north[k] = wN + polygon.vertices[k].s * daN - polygon.vertices[k].t * dbN;
        east[k] = wE + polygon.vertices[k].s * daE - polygon.vertices[k].t * dbE;
    }
    for (int k = 0, next = 1; k < polygon.count; ++k, ++next) {
        if (next == polygon.count) {
            next = 0;
        }
        const double pN = north[k];
        const double pE = east[k];
        const double eN = north[next] - pN;
        const double eE = east[next] - pE;
        const double length2 = eN * eN + eE * eE;
        double lambda = 0.0;
        // An edge that shrinks to one point, as between two vertical climbs, keeps lambda 0 and is
        // judged by its vertex, which avoids dividing by nearly 0.
        if (length2 > 1e-12) {
            // Projects 0/0 onto the edge and stays within its ends. From -10/3 to 10/3 lambda is
            // 200 / 400 = 0.5, so the nearest point is 0/3, a conflict at a limit of 5 m.
            lambda = std::clamp(-(pN * eN + pE * eE) / length2, 0.0, 1.0);
        }
        const double dN = pN + lambda * eN;
        const double dE = pE + lambda * eE;
        if (dN * dN + dE * dE < threshold) {
            return true;
        }
    }
    return false;
}

QStringList checkSeparation(const QList<Route> &routes, double horizontal, double vertical, QList<Conflict> *conflicts)
{
    if (conflicts) {
        conflicts->clear();
    }

    // Counts the work before doing any of it: three routes of 10 segments make 3 pairs of 100, so
    // 300. The products are formed in 64 bits.
    qint64 combinations = 0;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        for (qsizetype j = i + 1; j < routes.size(); ++j) {
            combinations += qint64(routes.at(i).segments.size()) * qint64(routes.at(j).segments.size());
            if (combinations > kMaximumCombinations) {
                // Here the message list is not empty although `conflicts` is, so a caller has to
                // look at the messages to know whether the check succeeded.
                return {tr("Too many route segment combinations for local checks. Split the missions and check again.")};
            }
        }
    }

    QStringList messages;
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const Route &first = routes.at(i);
        for (qsizetype j = i + 1; j < routes.size(); ++j) {
            const Route &second = routes.at(j);
            bool found = false;
            for (const Segment &a : first.segments) {
                for (const Segment &b : second.segments) {
                    if (!segmentsConflict(a, b, horizontal, vertical)) {
                        continue;
                    }
                    const QString message =
                        tr("Aircraft %1 segment %2 overlaps or is too close to aircraft %3 segment %4 (horizontal %5 m "
                           "/ vertical %6 m).")
                            .arg(QString::number(first.aircraftId), QString::number(a.itemIndex),
                                 QString::number(second.aircraftId), QString::number(b.itemIndex),
                                 MOXNumberText::significant(horizontal, 6), MOXNumberText::significant(vertical, 6));
                    messages.append(message);
                    if (conflicts) {
                        // Each message yields two entries, one per aircraft, placed at the end
                        // point of its segment and not at the closest approach.
                        conflicts->append({first.aircraftId, a.itemIndex, a.endNorth, a.endEast, message});
                        conflicts->append({second.aircraftId, b.itemIndex, b.endNorth, b.endEast, message});
                    }
                    found = true;
                    // One hit settles a pair of aircraft: this leaves the inner loop and `found`
                    // the outer one, so each pair gives at most one message, for its first
                    // conflict in route order.
                    break;
                }
                if (found) {
                    break;
                }
            }
        }
    }
    return messages;
}

} // namespace DroviSafetyPlan
