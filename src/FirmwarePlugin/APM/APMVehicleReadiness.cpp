#include "APMVehicleReadiness.h"

#include "APMFirmwarePlugin.h"
#include "MOXMAVLink.h"
#include "Vehicle.h"

APMVehicleReadiness::APMVehicleReadiness(Vehicle *vehicle)
    : VehicleReadiness(vehicle)
{
}

QPair<QString, QString> APMVehicleReadiness::readinessModes(int action) const
{
    const auto *plugin = qobject_cast<const APMFirmwarePlugin *>(vehicle()->firmwarePlugin());
    if (!plugin) {
        return {};
    }
    const QString guided = plugin->guidedFlightMode();
    const QString mission = plugin->missionFlightMode();
    switch (action) {
    case ActionTakeoff:
        if (plugin->hasCapabilities(vehicle(), FirmwarePlugin::GuidedTakeoffWithAltitudeBit)) {
            return {guided, guided};
        }
        return {plugin->takeoffFlightMode(), plugin->takeoffFlightMode()};
    case ActionStartMission: {
        const int vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle()->vehicleType()));
        if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
            return {mission, mission};
        }
        return {guided, mission};
    }
    default:
        return {};
    }
}
