/*
 * Picks the QML tuning page of a PX4 vehicle: setupSource hands the vehicle's MAVLink type to the
 * static pageForVehicleType, which can be called without a vehicle and gives an empty URL for a
 * type that has no page.
 */
#include "PX4TuningComponent.h"

#include "Vehicle.h"

PX4TuningComponent::PX4TuningComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : PX4SetupComponent(vehicle, autopilot, Kind::Tuning, parent)
{
}

QUrl PX4TuningComponent::pageForVehicleType(int mavType)
{
    const auto page = [](const char *kind) {
        return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4TuningComponent%1.qml").arg(QLatin1String(kind)));
    };
    if (mavType == 1) { // MAV_TYPE_FIXED_WING
        return page("Plane");
    }
    // Types 5 to 12 lie between the two ranges: 13 gets the Copter page, 12 ends at the empty URL.
    if ((mavType >= 2 && mavType <= 4) || (mavType >= 13 && mavType <= 15)) {
        return page("Copter");
    }
    if (mavType >= 19 && mavType <= 25) { // the VTOL types
        return page("VTOL");
    }
    if (mavType == 45) { // MAV_TYPE_SPACECRAFT_ORBITER
        return page("Spacecraft");
    }
    return QUrl();
}

QUrl PX4TuningComponent::setupSource() const
{
    return _vehicle ? pageForVehicleType(_vehicle->vehicleType()) : QUrl();
}
