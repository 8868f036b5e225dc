/*
 * Picks a pair of flight modes for an action, first the one to arm in and then the one to run in,
 * using names from the vehicle's plugin. An empty pair means no answer: another action or a plugin
 * outside the ArduPilot family.
 */
#include "APMVehicleReadiness.h"

#include "APMFirmwarePlugin.h"
#include "MOXMAVLink.h"
#include "Vehicle.h"

APMVehicleReadiness::APMVehicleReadiness(Vehicle *vehicle)
    : VehicleReadiness(vehicle)
    , _firmwareVehicle(vehicle)
{
}

QPair<QString, QString> APMVehicleReadiness::modesForAction(Action action) const
{
    const auto *plugin = qobject_cast<const APMFirmwarePlugin *>(_firmwareVehicle->firmwarePlugin());
    if (!plugin) {
        return {};
    }
    const QString guided = plugin->guidedFlightMode();
    const QString mission = plugin->missionFlightMode();
    switch (action) {
    case Takeoff:
        if (plugin->hasCapabilities(_firmwareVehicle, FirmwarePlugin::GuidedTakeoffWithAltitudeBit)) {
            return {guided, guided};
        }
        return {plugin->takeoffFlightMode(), plugin->takeoffFlightMode()};
    case StartMission: {
        // VTOLs count as planes here: they get mission for both modes, while a quadrotor gets
        // guided, then mission.
        const int vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(_firmwareVehicle->vehicleType()));
        if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
            return {mission, mission};
        }
        return {guided, mission};
    }
    default:
        return {};
    }
}
