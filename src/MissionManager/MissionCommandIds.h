#pragma once

// MAVLink command numbers the mission controller's rules test, and the region-of-interest tests
// on a simple item.

#include "MissionItem.h"
#include "SimpleMissionItem.h"

namespace MissionCommandIds {

constexpr int navWaypoint = 16;           // MAV_CMD_NAV_WAYPOINT
constexpr int navLoiterTurns = 18;        // MAV_CMD_NAV_LOITER_TURNS
constexpr int navReturnToLaunch = 20;     // MAV_CMD_NAV_RETURN_TO_LAUNCH
constexpr int navLand = 21;               // MAV_CMD_NAV_LAND
constexpr int navTakeoff = 22;            // MAV_CMD_NAV_TAKEOFF
constexpr int navRoi = 80;                // MAV_CMD_NAV_ROI
constexpr int navVtolTakeoff = 84;        // MAV_CMD_NAV_VTOL_TAKEOFF
constexpr int navVtolLand = 85;           // MAV_CMD_NAV_VTOL_LAND
constexpr int doLandStart = 189;          // MAV_CMD_DO_LAND_START
constexpr int doSetRoiLocation = 195;     // MAV_CMD_DO_SET_ROI_LOCATION
constexpr int doSetRoiWpnextOffset = 196; // MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET
constexpr int doSetRoiNone = 197;         // MAV_CMD_DO_SET_ROI_NONE
constexpr int doSetRoi = 201;             // MAV_CMD_DO_SET_ROI (older form, mode in param 1)
constexpr int doGimbalPitchYaw = 1000;    // MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW
constexpr int doVtolTransition = 3000;    // MAV_CMD_DO_VTOL_TRANSITION
constexpr int roiModeNone = 0;            // MAV_ROI_NONE
constexpr int roiModeLocation = 3;        // MAV_ROI_LOCATION
constexpr int vtolStateMC = 3;            // MAV_VTOL_STATE_MC
constexpr int vtolStateFW = 4;            // MAV_VTOL_STATE_FW
constexpr int frameGlobalTerrainAlt = 10; // MAV_FRAME_GLOBAL_TERRAIN_ALT

/// The item starts a region of interest.
inline bool beginsRegionOfInterest(const SimpleMissionItem *item)
{
    const int command = item->command();
    return (command == doSetRoiLocation) || (command == doSetRoiWpnextOffset)
           || ((command == doSetRoi) && (static_cast<int>(item->missionItem()->param1()) == roiModeLocation));
}

/// The item ends the region of interest in force.
inline bool endsRegionOfInterest(const SimpleMissionItem *item)
{
    const int command = item->command();
    return (command == doSetRoiNone) || ((command == doSetRoi) && (static_cast<int>(item->missionItem()->param1()) == roiModeNone));
}

/// The command ends the flight: a return, a landing or the start of a landing sequence.
inline bool isLandingCommand(int command)
{
    return (command == navReturnToLaunch) || (command == navLand) || (command == navVtolLand) || (command == doLandStart);
}

} // namespace MissionCommandIds
