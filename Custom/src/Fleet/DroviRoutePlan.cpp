/*
 * Computes formation slots, shifts a leader's mission onto a follower, and compares a mission read
 * back from an aircraft with the uploaded one. Horizontal shifts are made in north/east metres
 * around the leader's Home: localOffset turns a waypoint into metres, the displacement is added,
 * and offsetToCoordinate turns the sum back into degrees. The comparison functions all end in the
 * compareMissions overload that takes ItemValues, which stops at the first difference
 * itemDifference reports. Failures come back as an empty list with errorText set, differences as a
 * non-empty text. No state is kept between calls.
 */
#include "Fleet/DroviRoutePlan.h"

#include "MOXGeo.h"

#include "MOXMAVLink.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>

#include <cmath>

namespace DroviRoutePlan {

namespace {

// Free functions have no QObject tr(), so the context is passed by hand. Translations are looked
// up under exactly this name; a text without one comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("DroviRoutePlan", text);
}

// A two-dimensional QGeoCoordinate is valid but has a NaN altitude, so isValid() alone would let
// NaN into the altitude sums of translateMission.
bool usable(const QGeoCoordinate &coordinate)
{
    return coordinate.isValid() && std::isfinite(coordinate.altitude());
}

bool finiteOffset(double north, double east, double up)
{
    return std::isfinite(north) && std::isfinite(east) && std::isfinite(up);
}

/// Forward (along the heading) and lateral (to the right) components of slot `slot`.
void templateSlot(int slot, int count, const FormationParameters &p, double &forward, double &lateral)
{
    forward = 0.0;
    lateral = 0.0;
    switch (p.shape) {
    case LineAbreast: {
        // Slots alternate left and right while moving outward: with 20 m spacing slot 1 lies at
        // -20, slot 2 at +20 and slot 3 at -40.
        const double side = ((slot + 1) / 2) * p.sideSpacing;
        lateral = (slot % 2 == 0) ? side : -side;
        break;
    }
    case Triangle: {
        int row = 0;
        int place = slot;
        if (slot > 0) {
            // Row r has places 0 to r. Slot 5 leaves 4 after row 1, which is too many, then 2
            // after row 2, which fits: row 2, place 2.
            do {
                ++row;
                place -= row;
            } while (place > row);
        }
        forward = -row * p.forwardSpacing;
        // Centres the row behind the leader. Dividing by 2.0 keeps the half step: at 20 m spacing
        // row 1 sits at -10 and +10.
        lateral = (place - row / 2.0) * p.sideSpacing;
        break;
    }
    case Rectangle: {
        // The leader is the front left corner and the grid grows to the right and back. A count of
        // 5 gives 3 columns, so slot 4 lands in row 1, column 1; the integer division below is
        // what yields the row.
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
        forward = -(slot / columns) * p.forwardSpacing;
        lateral = (slot % columns) * p.sideSpacing;
        break;
    }
    case Circle: {
        const double theta = slot * 2.0 * M_PI / count;
        // Subtracting 1 puts slot 0 at 0/0 on the front of the circle, with the centre one radius
        // behind it. With 4 aircraft, slot 1 is one radius back and one to the right.
        forward = (std::cos(theta) - 1.0) * p.forwardSpacing;
        lateral = std::sin(theta) * p.forwardSpacing;
        break;
    }
    default:
        break;
    }
}

bool inRange(double value, double low, double high)
{
    return std::isfinite(value) && (value >= low) && (value <= high);
}

} // namespace

QList<Offset> formationOffsets(int count, const FormationParameters &parameters, QString &errorText)
{
    errorText.clear();
    // InitialPositions lies below LineAbreast and is refused, because templateSlot has no layout
    // for it. The limits are inclusive except for the heading, where a full turn must be given as
    // 0 and not 360.
    const bool valid = (count >= kMinimumSlots) && (count <= kMaximumSlots) && (parameters.shape >= LineAbreast) &&
                       (parameters.shape <= Circle) && inRange(parameters.forwardSpacing, 1.0, 1000.0) &&
                       inRange(parameters.sideSpacing, 1.0, 1000.0) && inRange(parameters.altitudeStep, 0.0, 100.0) &&
                       std::isfinite(parameters.heading) && (parameters.heading >= 0.0) && (parameters.heading < 360.0);
    if (!valid) {
        errorText = tr("Invalid formation count, shape, spacing, or heading.");
        return {};
    }

    const double h = parameters.heading * M_PI / 180.0;
    QList<Offset> offsets;
    offsets.reserve(count);
    for (int slot = 0; slot < count; ++slot) {
        double forward = 0.0;
        double lateral = 0.0;
        templateSlot(slot, count, parameters, forward, lateral);
        Offset offset;
        if (slot > 0) {
            // Rotates the heading-based axes into north/east. Facing east (90 degrees), a slot 20
            // m to the right becomes 20 m south: north -20, east 0.
            offset.north = std::cos(h) * forward - std::sin(h) * lateral;
            offset.east = std::cos(h) * lateral + std::sin(h) * forward;
            // Height grows with the slot number, not with the row: a step of 5 m puts slot 3 at 15
            // m above the leader, whatever the shape.
            offset.up = slot * parameters.altitudeStep;
        }
        offsets.append(offset);
    }
    return offsets;
}

QPair<double, double> localOffset(const QGeoCoordinate &point, const QGeoCoordinate &origin)
{
    // Both altitudes are cleared on copies so that a height difference cannot leak into the
    // horizontal metres; the down component is dropped for the same reason.
    QGeoCoordinate groundPoint = point;
    QGeoCoordinate groundOrigin = origin;
    groundPoint.setAltitude(0.0);
    groundOrigin.setAltitude(0.0);
    double north = 0.0;
    double east = 0.0;
    double down = 0.0;
    MOXGeo::convertGeoToNed(groundPoint, groundOrigin, north, east, down);
    return {north, east};
}

QGeoCoordinate offsetToCoordinate(double north, double east, const QGeoCoordinate &origin)
{
    QGeoCoordinate groundOrigin = origin;
    groundOrigin.setAltitude(0.0);
    // The tangent plane rises above the ellipsoid away from the origin; lowering the point by the
    // height it came out at, a few times over, puts it on the ellipsoid.
    QGeoCoordinate result;
    // Down is positive towards the ground, so adding the height that came out lowers the point for
    // the next pass. At 10 km the first pass comes out roughly 7.8 m too high.
    double down = 0.0;
    for (int pass = 0; pass < 4; ++pass) {
        MOXGeo::convertNedToGeo(north, east, down, groundOrigin, result);
        down += result.altitude();
    }
    result.setAltitude(0.0);
    return result;
}

QList<MissionItem> translateMission(const QList<MissionItem> &leaderItems, const QGeoCoordinate &leaderPosition,
                                    const QGeoCoordinate &followerPosition, const QGeoCoordinate &leaderHome,
                                    const QGeoCoordinate &followerHome, QString &errorText,
                                    const OffsetOverride &offsetOverride)
{
    errorText.clear();
    const auto fail = [&errorText](const QString &text) {
        errorText = text;
        return QList<MissionItem>();
    };

    if (!usable(leaderPosition) || !usable(followerPosition) || !usable(leaderHome) || !usable(followerHome)) {
        return fail(tr("Valid positions and Home altitudes are required for all aircraft."));
    }
    if (leaderItems.size() < 2) {
        return fail(tr("The leader mission has no waypoints to copy."));
    }

    // Both aircraft are measured from the leader's Home, the same origin as the waypoints below,
    // so their difference can be added to any waypoint in the same axes.
    const QPair<double, double> follower = localOffset(followerPosition, leaderHome);
    const QPair<double, double> leader = localOffset(leaderPosition, leaderHome);
    const Offset measured{follower.first - leader.first, follower.second - leader.second,
                          followerPosition.altitude() - leaderPosition.altitude()};
    // The flag decides, not the values: a present override of 0/0/0 really means no displacement
    // and does not fall back to the measured one.
    const Offset used = offsetOverride.present ? Offset{offsetOverride.north, offsetOverride.east, offsetOverride.up}
                                               : measured;
    if (!finiteOffset(used.north, used.east, used.up)) {
        return fail(tr("Formation offsets must be finite."));
    }

    // The shift works on a copy, so a failure halfway through the loop discards it and the
    // leader's list stays as it was.
    QList<MissionItem> items = leaderItems;
    MissionItem &home = items[0];
    home.setSequenceNumber(0);
    // The altitude written below is the Home's own, not a relative one, so the frame has to be the
    // global one whatever the leader's item used.
    home.setFrame(MAV_FRAME_GLOBAL);
    home.setParam5(followerHome.latitude());
    home.setParam6(followerHome.longitude());
    home.setParam7(followerHome.altitude());

    int navigationItems = 0;
    for (int i = 1; i < items.size(); ++i) {
        MissionItem &item = items[i];
        item.setSequenceNumber(i);
        const int command = item.command();
        // A speed change holds no position, so apart from its sequence number it is copied as it
        // is. It does not count as a navigation item either.
        if (command == MAV_CMD_DO_CHANGE_SPEED) {
            continue;
        }
        if ((command != MAV_CMD_NAV_WAYPOINT) && (command != MAV_CMD_NAV_LAND) && (command != MAV_CMD_NAV_TAKEOFF)) {
            return fail(tr("Item %1 command %2 cannot be copied by translation yet. Use explicit waypoints and landing points.")
                            .arg(i)
                            .arg(command));
        }
        ++navigationItems;

        const int frame = item.frame();
        if (((frame != MAV_FRAME_GLOBAL_RELATIVE_ALT) && (frame != MAV_FRAME_GLOBAL)) || !std::isfinite(item.param7())) {
            return fail(tr("Item %1 altitude or frame cannot be copied. Plan terrain-relative altitudes separately.").arg(i));
        }

        const bool takeoff = (command == MAV_CMD_NAV_TAKEOFF);
        const bool landing = (command == MAV_CMD_NAV_LAND);
        if (takeoff && offsetOverride.present) {
            // Each aircraft takes off where it stands.
            item.setParam5(followerPosition.latitude());
            item.setParam6(followerPosition.longitude());
        } else if (takeoff && (item.param5() == 0.0) && (item.param6() == 0.0)) {
            // Takes off where the aircraft stands; nothing to shift.
        } else {
            const QGeoCoordinate point(item.param5(), item.param6());
            // 0/0 is a valid QGeoCoordinate, so the unset position has to be tested separately.
            // Only a takeoff may leave it unset, which the branch above handles.
            if (!point.isValid() || ((item.param5() == 0.0) && (item.param6() == 0.0))) {
                return fail(tr("Item %1 requires valid explicit latitude and longitude.").arg(i));
            }
            const QPair<double, double> local = localOffset(point, leaderHome);
            // With an override, a landing still uses the measured displacement: the aircraft touch
            // down with the spacing they have now, not in the formation's slots.
            const Offset &shift = (landing && offsetOverride.present) ? measured : used;
            const double north = local.first + shift.north;
            const double east = local.second + shift.east;
            // Both the leader's point and the shifted one are tested. A point 9990 m north that is
            // shifted 20 m further north fails at 10010 m.
            if ((std::hypot(local.first, local.second) > kTranslationRadius) || (std::hypot(north, east) > kTranslationRadius)) {
                return fail(tr("Translated routes must stay within 10 km of the leader's Home."));
            }
            const QGeoCoordinate shifted = offsetToCoordinate(north, east, leaderHome);
            item.setParam5(shifted.latitude());
            item.setParam6(shifted.longitude());
        }

        // For a landing with an override this is the difference between the Homes. It cancels out
        // in the relative frame below, so a landing at 0 m stays at 0 m above the follower's own
        // Home.
        const double delta = (landing && offsetOverride.present) ? (followerHome.altitude() - leaderHome.altitude()) : used.up;
        if (frame == MAV_FRAME_GLOBAL_RELATIVE_ALT) {
            // Re-bases the height on the follower's Home. 50 m above a leader Home at 100 m, with
            // delta 0 and the follower's Home at 110 m, becomes 40 m: both mean 150 m.
            item.setParam7(item.param7() + delta + leaderHome.altitude() - followerHome.altitude());
        } else {
            item.setParam7(item.param7() + delta);
        }
    }

    // Reached when everything after Home is a speed change.
    if (navigationItems == 0) {
        return fail(tr("The leader mission has no waypoints to copy."));
    }
    return items;
}

namespace {

// Indexed from 0 for parameters 1 to 7. Entries 4 and 5 are degrees of latitude and longitude,
// where 0.0000002 is about 2 cm on the ground; the last is altitude in metres.
constexpr double kParameterTolerances[7] = {0.0001, 0.0001, 0.0001, 0.0001, 0.0000002, 0.0000002, 0.001};

bool parametersEqual(double uploaded, double readBack, double tolerance)
{
    // NaN never equals itself, so an uploaded NaN is matched by a test of its own. An uploaded
    // infinity matches nothing, not even another infinity.
    if (std::isnan(uploaded)) {
        return std::isnan(readBack);
    }
    if (std::isinf(uploaded) || !std::isfinite(readBack)) {
        return false;
    }
    return std::fabs(uploaded - readBack) <= tolerance;
}

QString parameterLabel(int parameter)
{
    switch (parameter) {
    case 5:
        return tr("latitude");
    case 6:
        return tr("longitude");
    case 7:
        return tr("altitude");
    default:
        return tr("parameter %1").arg(parameter);
    }
}

/// The first difference of one item pair, or an empty text.
QString itemDifference(int index, const ItemValues &uploaded, const MissionItem *readBackItem)
{
    // A null entry is reported as a sequence difference. This test has to come first because the
    // pointer is dereferenced below, and it applies to Home as well.
    if (!readBackItem || (readBackItem->sequenceNumber() != index)) {
        return tr("sequence");
    }
    if (index == 0) {
        return {}; // the aircraft may rewrite its Home
    }
    const ItemValues readBack = itemValues(*readBackItem);
    if (readBack.command != uploaded.command) {
        return tr("command");
    }
    if (readBack.frame != uploaded.frame) {
        return tr("altitude frame");
    }
    if (readBack.autoContinue != uploaded.autoContinue) {
        return tr("automatic continuation");
    }
    for (int p = 0; p < 7; ++p) {
        const double u = uploaded.params[p];
        const double r = readBack.params[p];
        if (!parametersEqual(u, r, kParameterTolerances[p])) {
            return parameterLabel(p + 1) +
                   tr(" (uploaded %1, read back %2)").arg(MOXNumberText::significant(u, 10), MOXNumberText::significant(r, 10));
        }
    }
    return {};
}

} // namespace

ItemValues itemValues(const MissionItem &item)
{
    return ItemValues{item.command(),
                      item.frame(),
                      item.autoContinue(),
                      {item.param1(), item.param2(), item.param3(), item.param4(), item.param5(), item.param6(), item.param7()}};
}

QList<ItemValues> itemValues(const QList<MissionItem> &items)
{
    QList<ItemValues> values;
    values.reserve(items.size());
    for (const MissionItem &item : items) {
        values.append(itemValues(item));
    }
    return values;
}

QString compareMissions(const QList<ItemValues> &uploaded, const QList<MissionItem *> &readBack, int *itemIndex)
{
    // Set before the count check, so a differing item count and a full match both leave -1; the
    // returned text tells them apart.
    if (itemIndex) {
        *itemIndex = -1;
    }
    if (uploaded.size() != readBack.size()) {
        return tr("Item count differs: uploaded %1, read back %2").arg(uploaded.size()).arg(readBack.size());
    }
    for (int j = 0; j < uploaded.size(); ++j) {
        const QString difference = itemDifference(j, uploaded.at(j), readBack.at(j));
        if (!difference.isEmpty()) {
            if (itemIndex) {
                *itemIndex = j;
            }
            // Both texts go into one arg() call, which fills the places in a single pass and does
            // not search the inserted difference for further markers.
            return tr("Item %1: %2 differs from the uploaded version").arg(QString::number(j), difference);
        }
    }
    return {};
}

QString compareMissions(const QList<MissionItem> &uploaded, const QList<MissionItem *> &readBack, int *itemIndex)
{
    return compareMissions(itemValues(uploaded), readBack, itemIndex);
}

bool missionsMatch(const QList<ItemValues> &uploaded, const QList<MissionItem *> &readBack)
{
    // Runs the full comparison and drops the text, so both answers follow the same tolerances and
    // the same exemption for Home.
    return compareMissions(uploaded, readBack).isEmpty();
}

bool missionsMatch(const QList<MissionItem> &uploaded, const QList<MissionItem *> &readBack)
{
    return compareMissions(uploaded, readBack).isEmpty();
}

} // namespace DroviRoutePlan
