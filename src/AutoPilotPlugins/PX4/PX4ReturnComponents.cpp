/*
 * Turns safety parameters into summary rows for collision prevention and return, and picks the
 * flight behavior page by vehicle type. The two summaries share one row builder and read their
 * parameters anew on each call; a missing parameter drops its row instead of showing a
 * placeholder. The flight behavior component has no summary of its own here, only a page address
 * that may be empty.
 */
#include "PX4ReturnComponents.h"

#include "Fact.h"
#include "Vehicle.h"

namespace {
// Fills one row; callers name a state only when it is not Normal, as for a disabled function.
VehicleSummaryItem summaryItem(const QString &caption, const QString &value, VehicleSummaryState::State state = VehicleSummaryState::Normal)
{
    VehicleSummaryItem item;
    item.caption = caption;
    item.value = value;
    item.state = state;
    return item;
}
} // namespace

PX4CollisionComponent::PX4CollisionComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Collision, parent)
{
}

QStringList PX4CollisionComponent::searchKeywords() const
{
    return {tr("Collision prevention"), tr("Avoidance"), tr("Obstacle"), tr("Proximity"), tr("Distance sensor")};
}

QList<VehicleSummaryItem> PX4CollisionComponent::summaryItems() const
{
    const Fact *distance = _parameter(QStringLiteral("CP_DIST"));
    if (!distance) {
        return {};
    }
    // Zero and negative distances both mean disabled; only a positive one is shown as a value with
    // its units.
    if (distance->rawValue().toDouble() > 0) {
        return {summaryItem(tr("Collision Prevention"), formatFactValueWithUnits(distance))};
    }
    return {summaryItem(tr("Collision Prevention"), tr("Disabled"), VehicleSummaryState::Muted)};
}

PX4ReturnLandComponent::PX4ReturnLandComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::ReturnLand, parent)
{
}

QStringList PX4ReturnLandComponent::summaryTriggerParameters() const
{
    return {QStringLiteral("RTL_RETURN_ALT"), QStringLiteral("RTL_DESCEND_ALT"), QStringLiteral("RTL_LAND_DELAY")};
}

QStringList PX4ReturnLandComponent::searchKeywords() const
{
    return {tr("RTL"),     tr("Return to launch"), tr("Return home"), tr("Loiter"),  tr("Landing"),
            tr("Descent"), tr("Disarm"),           tr("Touchdown"),   tr("Altitude")};
}

// Builds up to four rows, steered by the sign of RTL_LAND_DELAY. At -1 the vehicle loiters without
// landing, so the loiter altitude is shown but no delay; at 0 it lands at once and both are left
// out; at 10 it loiters and then lands, and both appear.
QList<VehicleSummaryItem> PX4ReturnLandComponent::summaryItems() const
{
    QList<VehicleSummaryItem> items;
    const Fact *landDelay = _parameter(QStringLiteral("RTL_LAND_DELAY"));
    // A missing delay is treated as 0, which also suppresses the loiter altitude below; the "RTL,
    // Then" row tests the pointer itself, so it does not claim an immediate landing in that case.
    const int delay = landDelay ? int(landDelay->rawValue().toDouble()) : 0;
    if (const Fact *returnAlt = _parameter(QStringLiteral("RTL_RETURN_ALT"))) {
        items.append(summaryItem(tr("RTL Climb To"), formatFactValueWithUnits(returnAlt)));
    }
    if (landDelay) {
        const QString then = delay == 0 ? tr("Land immediately") : delay < 0 ? tr("Loiter and do not land") : tr("Loiter and land after specified time");
        items.append(summaryItem(tr("RTL, Then"), then));
    }
    if (const Fact *descendAlt = _parameter(QStringLiteral("RTL_DESCEND_ALT")); descendAlt && delay != 0) {
        items.append(summaryItem(tr("Loiter Alt"), formatFactValueWithUnits(descendAlt)));
    }
    if (landDelay && delay > 0) {
        items.append(summaryItem(tr("Land Delay"), formatFactValueWithUnits(landDelay)));
    }
    return items;
}

PX4FlightBehaviorComponent::PX4FlightBehaviorComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::FlightBehavior, parent)
{
}

// Static and free of any vehicle, so the choice depends on the type number alone. Type 2 gives the
// copter page, while type 1 falls to the default and gives an empty address, meaning no page.
QUrl PX4FlightBehaviorComponent::pageForVehicleType(int mavType)
{
    switch (mavType) {
    case 2:  // MAV_TYPE_QUADROTOR
    case 3:  // MAV_TYPE_COAXIAL
    case 4:  // MAV_TYPE_HELICOPTER
    case 13: // MAV_TYPE_HEXAROTOR
    case 14: // MAV_TYPE_OCTOROTOR
    case 15: // MAV_TYPE_TRICOPTER
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4FlightBehaviorCopter.qml"));
    default:
        return QUrl();
    }
}

QUrl PX4FlightBehaviorComponent::setupSource() const
{
    // Without a vehicle there is no type to look up, so the result is the same empty address as
    // for an unsupported type.
    return _vehicle ? pageForVehicleType(_vehicle->vehicleType()) : QUrl();
}
