/*
 * Maps a readiness action to a pair of flight mode names supplied by the vehicle's current
 * firmware plugin.
 */
#include "PX4VehicleReadiness.h"

#include "FirmwarePlugin.h"
#include "Vehicle.h"

PX4VehicleReadiness::PX4VehicleReadiness(Vehicle *vehicle)
    : VehicleReadiness(vehicle)
    , _firmwareVehicle(vehicle)
{
}

QPair<QString, QString> PX4VehicleReadiness::modesForAction(Action action) const
{
    // Fetched on each call instead of being stored, and without a plugin the pair is empty, just
    // as for actions not listed below.
    const FirmwarePlugin *plugin = _firmwareVehicle->firmwarePlugin();
    if (!plugin) {
        return {};
    }
    switch (action) {
    case Takeoff:
        return {plugin->takeoffFlightMode(), plugin->takeoffFlightMode()};
    case StartMission:
        return {plugin->missionFlightMode(), plugin->missionFlightMode()};
    default:
        return {};
    }
}
