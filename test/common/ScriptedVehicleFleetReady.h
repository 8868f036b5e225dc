#pragma once

// A multirotor standing ready for a fleet takeoff, as ArduPilot and PX4 report one on the ground:
// its pre-arm checks passed (MAV_SYS_STATUS_PREARM_CHECK present, enabled and healthy in
// SYS_STATUS, which both firmwares send; ArduPilot keeps the bit once armed), a 3D fix with good
// HDOP, a full battery, disarmed and on the ground (EXTENDED_SYS_STATE) in a spot of its own with
// Home where it stands. The spot follows from the system id: a line from west to east kSpacingM
// apart, system id 1 at the default Home, a fleet's worth (kPerRow, the most a fleet batch takes)
// to a line and further lines to the north, so aircraft of different ids never stand closer than
// kSpacingM, and a leader's route copied to the others by their offsets (a route flown northwards,
// say) keeps them that far apart. Home keeps the default altitude (AMSL).
//
// The telemetry is the vehicle's own stream (ScriptedVehicle::setTelemetryRate). It takes the
// takeoff commands of ScriptedVehicleTakeoff (mission start in Auto climbing to the takeoff
// item's altitude, the current item answered with MISSION_CURRENT) on top of the common ones
// (arming in any mode, Guided, takeoff); its stream reports the current mission item
// (MISSION_CURRENT) once a second and, once started, it flies the mission
// (ScriptedVehicleMissionFlight). An ArduPilot one also offers PosHold and Brake
// among its flight modes (AVAILABLE_MODES), as ArduCopter does.

#include <QtPositioning/QGeoCoordinate>

#include <cstdint>

class ScriptedVehicle;
class ScriptedVehicleTakeoff;

class ScriptedVehicleFleetReady
{
public:
    static constexpr double kSpacingM = 40.0;
    static constexpr int kPerRow = 16;

    /// Where the aircraft of `systemId` stands (and has its Home).
    static QGeoCoordinate spot(uint32_t systemId);
    /// Places the vehicle at its spot, reports its pre-arm checks passed and installs the takeoff
    /// commands. Call before the vehicle starts speaking.
    static ScriptedVehicleTakeoff *install(ScriptedVehicle &vehicle);
};
