/*
 * Turns one aircraft's mission items into plain variant maps and lists that QML can draw. The
 * route function asks the safety validation for its segments and falls back on itemLegs when there
 * are none. Both sources end up in the same Leg form, as offsets from Home, so one loop builds the
 * path, the segments and the markers. Legs must come in flight order, because that loop adds only
 * their end points to the path.
 */
#include "Fleet/DroviFleetMapRoutes.h"

#include "Fleet/DroviRoutePlan.h"
#include "Fleet/DroviSafetyPlan.h"

#include "MOXMAVLink.h"

#include <QtCore/QVariantList>

namespace DroviFleetMapRoutes {

namespace {

/// A leg in the north/east frame of Home, ending at mission item `itemIndex`.
struct Leg {
    double startNorth = 0.0;
    double startEast = 0.0;
    double endNorth = 0.0;
    double endEast = 0.0;
    int itemIndex = 0;
};

/// The legs read straight from the items, for a mission the validation built nothing of: from the
/// start through every takeoff, waypoint, landing and return to launch, skipping speed changes,
/// up to the first other command or unusable point.
QList<Leg> itemLegs(const QList<MissionItem> &items, const QGeoCoordinate &start, const QGeoCoordinate &home)
{
    QList<Leg> legs;
    QPair<double, double> previous = DroviRoutePlan::localOffset(start, home);
    // Item 0 is Home, so the flight begins at item 1; i is kept as the leg's itemIndex to look the
    // command up again later.
    for (int i = 1; i < items.size(); ++i) {
        const MissionItem &item = items.at(i);
        const int command = item.command();
        if (command == MAV_CMD_DO_CHANGE_SPEED) {
            continue;
        }
        if ((command != MAV_CMD_NAV_WAYPOINT) && (command != MAV_CMD_NAV_TAKEOFF) && (command != MAV_CMD_NAV_LAND) &&
            (command != MAV_CMD_NAV_RETURN_TO_LAUNCH)) {
            break;
        }
        QGeoCoordinate point(item.param5(), item.param6());
        if (command == MAV_CMD_NAV_TAKEOFF) {
            point = start;
        } else if (command == MAV_CMD_NAV_RETURN_TO_LAUNCH) {
            point = home;
        } else if ((command == MAV_CMD_NAV_LAND) && (item.param5() == 0.0) && (item.param6() == 0.0)) {
            // A landing with latitude and longitude both 0 means landing at the current position,
            // which here is the end of the previous leg; that offset is turned back into a
            // coordinate.
            point = DroviRoutePlan::offsetToCoordinate(previous.first, previous.second, home);
        }
        if (!point.isValid() || ((point.latitude() == 0.0) && (point.longitude() == 0.0))) {
            // Skipping the item instead would draw a straight line from the last good point to the
            // one after it, a leg the mission does not contain.
            break;
        }
        const QPair<double, double> end = DroviRoutePlan::localOffset(point, home);
        legs.append({previous.first, previous.second, end.first, end.second, i});
        previous = end;
    }
    return legs;
}

} // namespace

QVariantMap route(int vehicleId, const QList<MissionItem> &items, const QGeoCoordinate &start, const QGeoCoordinate &home)
{
    // The returned result is not looked at: segments filled in before a refusal are still drawn,
    // and message, empty for an accepted mission, decides "complete" below.
    DroviSafetyPlan::Route validated;
    QString message;
    (void) DroviSafetyPlan::validateMission(vehicleId, items, start, home, home, validated, message);

    QList<Leg> legs;
    for (const DroviSafetyPlan::Segment &segment : std::as_const(validated.segments)) {
        legs.append({segment.startNorth, segment.startEast, segment.endNorth, segment.endEast, segment.itemIndex});
    }
    if (legs.isEmpty() && (items.size() >= 2)) {
        legs = itemLegs(items, start, home);
    }

    QVariantList path{QVariant::fromValue(start)};
    QVariantList segments;
    QVariantList markers{QVariantMap{{QStringLiteral("coordinate"), QVariant::fromValue(start)}, {QStringLiteral("kind"), QStringLiteral("start")}}};
    for (const Leg &leg : std::as_const(legs)) {
        const QGeoCoordinate from = DroviRoutePlan::offsetToCoordinate(leg.startNorth, leg.startEast, home);
        const QGeoCoordinate to = DroviRoutePlan::offsetToCoordinate(leg.endNorth, leg.endEast, home);
        // The leg's start is already in the path: three legs give a path of four points, but three
        // segments of two points each.
        path.append(QVariant::fromValue(to));
        segments.append(QVariantMap{{QStringLiteral("sequence"), leg.itemIndex},
                                    {QStringLiteral("path"), QVariantList{QVariant::fromValue(from), QVariant::fromValue(to)}}});
        // A leg with an index outside the items, or with Home's 0, is still drawn but gets no
        // marker; the test also keeps items.at within bounds.
        if ((leg.itemIndex > 0) && (leg.itemIndex < items.size())) {
            const int command = items.at(leg.itemIndex).command();
            if ((command == MAV_CMD_NAV_LAND) || (command == MAV_CMD_NAV_RETURN_TO_LAUNCH)) {
                markers.append(QVariantMap{{QStringLiteral("coordinate"), QVariant::fromValue(to)},
                                           {QStringLiteral("kind"), (command == MAV_CMD_NAV_LAND) ? QStringLiteral("land") : QStringLiteral("rtl")}});
            }
        }
    }
    return {
        {QStringLiteral("vehicleId"), vehicleId},       {QStringLiteral("path"), path},
        {QStringLiteral("segments"), segments},         {QStringLiteral("markers"), markers},
        {QStringLiteral("complete"), message.isEmpty()},
    };
}

} // namespace DroviFleetMapRoutes
