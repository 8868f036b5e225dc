#pragma once

// The MAVLink commands and frames the pattern items write into their mission items.

namespace PatternCommands {

constexpr int cmdWaypoint = 16;              // MAV_CMD_NAV_WAYPOINT
constexpr int cmdLand = 21;                  // MAV_CMD_NAV_LAND
constexpr int cmdLoiterToAlt = 31;           // MAV_CMD_NAV_LOITER_TO_ALT
constexpr int cmdVtolLand = 85;              // MAV_CMD_NAV_VTOL_LAND
constexpr int cmdConditionYaw = 115;         // MAV_CMD_CONDITION_YAW
constexpr int cmdDoChangeSpeed = 178;        // MAV_CMD_DO_CHANGE_SPEED
constexpr int cmdDoLandStart = 189;          // MAV_CMD_DO_LAND_START
constexpr int cmdRoiWpNextOffset = 196;      // MAV_CMD_DO_SET_ROI_WPNEXT_OFFSET
constexpr int cmdRoiNone = 197;              // MAV_CMD_DO_SET_ROI_NONE
constexpr int cmdMountControl = 205;         // MAV_CMD_DO_MOUNT_CONTROL
constexpr int cmdSetCamTriggDist = 206;      // MAV_CMD_DO_SET_CAM_TRIGG_DIST
constexpr int cmdImageStartCapture = 2000;   // MAV_CMD_IMAGE_START_CAPTURE
constexpr int cmdConditionGate = 4501;       // MAV_CMD_CONDITION_GATE

constexpr int frameGlobal = 0;               // MAV_FRAME_GLOBAL
constexpr int frameMission = 2;              // MAV_FRAME_MISSION
constexpr int frameRelative = 3;             // MAV_FRAME_GLOBAL_RELATIVE_ALT
constexpr int frameTerrain = 10;             // MAV_FRAME_GLOBAL_TERRAIN_ALT

} // namespace PatternCommands
