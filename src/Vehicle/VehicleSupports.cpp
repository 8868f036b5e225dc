/*
 * Answers each question by asking the vehicle's firmware plugin at the moment of the call; nothing
 * is cached, so a changed plugin answer shows at the next read. Some answers come from dedicated
 * plugin methods, the others from capability bits tested through _has(). The vehicle's
 * flightModesChanged is passed on so that bindings read again.
 */
#include "VehicleSupports.h"

#include "FirmwarePlugin.h"
#include "Vehicle.h"

VehicleSupports::VehicleSupports(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    (void) connect(vehicle, &Vehicle::flightModesChanged, this, &VehicleSupports::flightModesChanged);
}

// A vehicle without a plugin has no capabilities: the answer is false.
bool VehicleSupports::_has(uint32_t bits) const
{
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    return plugin && plugin->hasCapabilities(_vehicle, bits);
}

bool VehicleSupports::throttleModeCenterZero() const { return _vehicle->firmwarePlugin()->supportsThrottleModeCenterZero(); }
bool VehicleSupports::negativeThrust() const { return _vehicle->firmwarePlugin()->supportsNegativeThrust(_vehicle); }
bool VehicleSupports::jsButton() const { return _vehicle->firmwarePlugin()->supportsJSButton(); }
bool VehicleSupports::radio() const { return _vehicle->firmwarePlugin()->supportsRadio(); }
bool VehicleSupports::motorInterference() const { return _vehicle->firmwarePlugin()->supportsMotorInterference(); }
// Support in the firmware is not enough: the plugin must also offer the mode for this vehicle, and
// an empty mode name means it does not.
bool VehicleSupports::smartRTL() const
{
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    return plugin->supportsSmartRTL() && !plugin->offeredFlightMode(_vehicle, plugin->smartRTLFlightMode()).isEmpty();
}
// Decided by firmware type alone: true for every vehicle that is not PX4.
bool VehicleSupports::terrainFrame() const { return !_vehicle->px4Firmware(); }
bool VehicleSupports::pauseVehicle() const { return _has(FirmwarePlugin::PauseVehicleBit); }
bool VehicleSupports::guidedMode() const { return _has(FirmwarePlugin::GuidedModeBit); }
bool VehicleSupports::orbitMode() const { return _has(FirmwarePlugin::OrbitModeBit); }
bool VehicleSupports::takeoffMissionCommand() const { return _has(FirmwarePlugin::TakeoffMissionCommandBit); }
bool VehicleSupports::roiMode() const { return _has(FirmwarePlugin::RoiModeBit); }
bool VehicleSupports::changeHeading() const { return _has(FirmwarePlugin::ChangeHeadingBit); }
bool VehicleSupports::guidedTakeoffWithAltitude() const { return _has(FirmwarePlugin::GuidedTakeoffWithAltitudeBit); }
// The two guided takeoff answers exclude each other: if the vehicle has both bits, only the
// variant with altitude is true.
bool VehicleSupports::guidedTakeoffWithoutAltitude() const
{
    return _has(FirmwarePlugin::TakeoffMissionCommandBit) && !_has(FirmwarePlugin::GuidedTakeoffWithAltitudeBit);
}
bool VehicleSupports::vtolMulticopterTakeoff() const { return _has(FirmwarePlugin::VtolMulticopterTakeoffBit); }
