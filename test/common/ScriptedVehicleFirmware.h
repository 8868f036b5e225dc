#pragma once

// ArduPilot and PX4 details of the scripted vehicle beyond the shared protocols: the telemetry
// stream requests ArduPilot answers (REQUEST_DATA_STREAM), its guided-mode target as a single
// mission item with current = 2 and global position targets (flown there, ScriptedVehicleGoTo), local position targets, DO_REPOSITION on firmware that does not know
// it, and the messages these autopilots send of their own accord (RC RSSI, named values of
// ArduSub, the rangefinder, status texts).

#include "ScriptedVehicle.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>

class ScriptedVehicleFirmware : public QObject
{
    Q_OBJECT

public:
    static ScriptedVehicleFirmware *install(ScriptedVehicle &vehicle);

    /// Answer MAV_CMD_DO_REPOSITION with MAV_RESULT_UNSUPPORTED (older ArduPilot).
    void setRepositionUnsupported(bool unsupported);

    void sendRcChannels(uint8_t rssi);
    void sendRcChannelsRaw(uint8_t rssi);
    void sendNamedValueFloat(const char *name, float value);
    void sendRangefinder(float distance);
    /// PARAM_VALUE as ArduPilot sends it: the numeric value in the float field.
    void sendArduPilotParamValue(const char *name, float value, MAV_PARAM_TYPE type);

    /// (stream id, rate) of every REQUEST_DATA_STREAM with start set, in arrival order.
    QList<QPair<int, int>> dataStreamRequests;
    /// Guided targets received as mission items with current = 2.
    QList<mavlink_mission_item_int_t> guidedItems;
    QList<mavlink_set_position_target_local_ned_t> positionTargets;
    /// Every SET_POSITION_TARGET_GLOBAL_INT for the vehicle, steering or not.
    QList<mavlink_set_position_target_global_int_t> globalTargets;
    QList<mavlink_global_position_int_t> followPositions;

private:
    explicit ScriptedVehicleFirmware(ScriptedVehicle &vehicle);

    ScriptedVehicle &_vehicle;
};
