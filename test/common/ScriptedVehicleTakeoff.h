#pragma once

// What an ArduPilot copter on the ground tells and does around a takeoff, for the fleet preflight
// and staged takeoff tests. sendRound() sends one telemetry round that a test controls field by
// field (heartbeat, Home, GPS_RAW_INT with its HDOP, GLOBAL_POSITION_INT, EXTENDED_SYS_STATE and
// SYS_STATUS with the pre-arm check bit, in this order) after moving the simulated flight by the
// given time: while armed the vehicle climbs towards its target altitude at climbRate.
//
// Commands on top of ScriptedVehicleCommands: MAV_CMD_MISSION_START of an armed vehicle switches
// to Auto (PX4: AUTO.MISSION) and climbs to the altitude of the stored mission's takeoff item
// (ArduPilot: item 1; PX4: the first takeoff item) and starts the mission flight
// (ScriptedVehicleMissionFlight); a set-current (command 224 or MISSION_SET_CURRENT) is followed
// by MISSION_CURRENT with the new item while reportMissionCurrent is set, whatever the command's
// scripted acknowledgement.

#include "ScriptedVehicle.h"

#include <QtCore/QObject>
#include <QtCore/QtNumeric>

class ScriptedVehicleMission;

class ScriptedVehicleTakeoff : public QObject
{
    Q_OBJECT

public:
    static constexpr uint32_t kStabilizeMode = 0;
    static constexpr uint32_t kAutoMode = 3;
    static constexpr uint32_t kGuidedMode = 4;
    static constexpr uint32_t kLoiterMode = 5;
    static constexpr uint32_t kPx4MissionMode = (4u << 16) | (4u << 24); ///< PX4 AUTO.MISSION
    static constexpr uint32_t kPrearmCheckBit = 0x10000000; ///< MAV_SYS_STATUS_PREARM_CHECK

    /// Installs the takeoff behaviour and the command and mission protocols it needs.
    static ScriptedVehicleTakeoff *install(ScriptedVehicle &vehicle);

    double hdop = 0.8;
    uint8_t satellites = 12;
    uint8_t fixType = 3;
    int battery = 80;
    bool sendsLandedState = true;
    bool prearmPassed = true;
    bool &reportMissionCurrent;  ///< the mission flight's (ScriptedVehicleMissionFlight::reportsCurrent)
    double climbRate = 3.0; ///< m/s
    bool startSwitchesToAuto = true; ///< false: a mission start is accepted, the mode stays
    double startAltitude = qQNaN();  ///< the climb target of a mission start; NaN: item 1's altitude
    double homeLatitude = 0.0;  ///< set by install() from the flight state
    double homeLongitude = 0.0;

    /// Moves the flight by dtSeconds, then sends one round.
    void sendRound(double dtSeconds = 0.0);
    /// Places the vehicle (and, with `andHome`, its Home) at a position on the ground.
    void placeAt(double latitude, double longitude, bool andHome = true);
    void sendMissionCurrent();

private:
    explicit ScriptedVehicleTakeoff(ScriptedVehicle &vehicle);

    ScriptedVehicle &_vehicle;
    ScriptedVehicleMission *_mission = nullptr;
};
