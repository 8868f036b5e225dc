#pragma once

// The running state of a mission as the mission controller walks its items in order: distances,
// times and battery figures so far, and the speed, gimbal and yaw in force at the current item.
// Each visual item receives it (VisualMissionItem::setMissionFlightStatus) to show what holds
// at its place in the mission.

#include <limits>

struct MissionFlightStatus
{
    double maxTelemetryDistance = 0.0;
    double totalDistance = 0.0;
    double plannedDistance = 0.0;
    double totalTime = 0.0;
    double hoverDistance = 0.0;
    double hoverTime = 0.0;
    double cruiseDistance = 0.0;
    double cruiseTime = 0.0;
    int mAhBattery = 0;
    double hoverAmps = 0.0;
    double cruiseAmps = 0.0;
    double ampMinutesAvailable = 0.0;
    double hoverAmpsTotal = 0.0;
    double cruiseAmpsTotal = 0.0;
    int batteryChangePoint = -1;
    int batteriesRequired = -1;
    double vehicleYaw = std::numeric_limits<double>::quiet_NaN();
    double gimbalYaw = std::numeric_limits<double>::quiet_NaN();
    double gimbalPitch = std::numeric_limits<double>::quiet_NaN();
    /// The vehicle class a VTOL vehicle flies in: fixed wing (1) or multi-rotor (2).
    int vtolMode = 1;
    double cruiseSpeed = 0.0;
    double hoverSpeed = 0.0;
    double vehicleSpeed = 0.0;
    double minAMSLAltitude = std::numeric_limits<double>::quiet_NaN();
    double maxAMSLAltitude = std::numeric_limits<double>::quiet_NaN();
};
