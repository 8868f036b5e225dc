#include "PX4VehicleReadiness.h"

#include "FirmwarePlugin.h"
#include "Vehicle.h"

PX4VehicleReadiness::PX4VehicleReadiness(Vehicle *vehicle)
    : VehicleReadiness(vehicle)
{
}

QPair<QString, QString> PX4VehicleReadiness::readinessModes(int action) const
{
    const FirmwarePlugin *plugin = vehicle()->firmwarePlugin();
    if (!plugin) {
        return {};
    }
    switch (action) {
    case ActionTakeoff:
        return {plugin->takeoffFlightMode(), plugin->takeoffFlightMode()};
    case ActionStartMission:
        return {plugin->missionFlightMode(), plugin->missionFlightMode()};
    default:
        return {};
    }
}
