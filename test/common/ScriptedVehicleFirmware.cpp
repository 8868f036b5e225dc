/*
 * Registers handlers that record incoming stream requests, guided targets and positions in public
 * lists, and offers senders for telemetry that a test triggers by hand. Guided mission items and
 * global targets are also flown: their altitude goes through
 * ScriptedVehicleCommands::altitudeInFrame() and the result to ScriptedVehicleGoTo. Recording
 * comes before the checks on arming and mode, so a target that moves nothing still appears in its
 * list.
 */
#include "ScriptedVehicleFirmware.h"

#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleGoTo.h"

#include <cstring>

ScriptedVehicleFirmware *ScriptedVehicleFirmware::install(ScriptedVehicle &vehicle)
{
    // The vehicle becomes the QObject parent and deletes the object. Each call creates another
    // instance with its own lists and registers the handlers again, so keep the returned pointer
    // to read what was recorded.
    return new ScriptedVehicleFirmware(vehicle);
}

ScriptedVehicleFirmware::ScriptedVehicleFirmware(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
{
    vehicle.addHandler(MAVLINK_MSG_ID_REQUEST_DATA_STREAM, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_request_data_stream_t request;
        mavlink_msg_request_data_stream_decode(&message, &request);
        // Stop requests (start_stop 0) leave no entry.
        if (request.start_stop) {
            dataStreamRequests.append({request.req_stream_id, request.req_message_rate});
        }
    });
    vehicle.addHandler(MAVLINK_MSG_ID_MISSION_ITEM_INT, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_mission_item_int_t item;
        mavlink_msg_mission_item_int_decode(&message, &item);
        // Items with another current value belong to an ordinary mission upload and get neither a
        // record nor an acknowledgement here.
        if (item.current != 2) {
            return;
        }
        guidedItems.append(item);
        if (v.armed()) {
            // Flown there at the vehicle's speed.
            const double altitude = ScriptedVehicleCommands::altitudeInFrame(v, item.frame, item.z);
            // Latitude and longitude arrive as integers in 1e-7 degrees: 473977420 becomes
            // 47.397742.
            ScriptedVehicleGoTo::install(v)->goTo(QGeoCoordinate(item.x / 1e7, item.y / 1e7), altitude);
        }
        // The acknowledgement goes to the sender whether or not the vehicle is armed; a disarmed
        // vehicle accepts the item without flying to it.
        v.send([&message](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *ack) {
            (void) mavlink_msg_mission_ack_pack_chan(systemId, componentId, channel, ack, static_cast<uint8_t>(message.sysid), message.compid,
                                                     MAV_MISSION_ACCEPTED, MAV_MISSION_TYPE_MISSION, 0);
        });
    });
    vehicle.addHandler(MAVLINK_MSG_ID_SET_POSITION_TARGET_LOCAL_NED, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_set_position_target_local_ned_t target;
        mavlink_msg_set_position_target_local_ned_decode(&message, &target);
        positionTargets.append(target);
        if (target.coordinate_frame == MAV_FRAME_LOCAL_OFFSET_NED) {
            // z points down in NED and is an offset in this frame, so it is subtracted: z = -5 at
            // 20 m sets a target of 25 m. Other frames are recorded without changing the target
            // altitude.
            v.flightState().targetRelativeAltitude = v.flightState().relativeAltitude - target.z;
        }
    });
    // A global position target steers ArduPilot in GUIDED and PX4 in OFFBOARD; elsewhere it is
    // passed over, as the firmwares do. The vehicle flies there at its speed.
    vehicle.addHandler(MAVLINK_MSG_ID_SET_POSITION_TARGET_GLOBAL_INT, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_set_position_target_global_int_t target;
        mavlink_msg_set_position_target_global_int_decode(&message, &target);
        // Target 0 addresses every system. The target field has 8 bits while the configured id may
        // be larger, so the id is capped before comparing: 300 is matched as 255.
        if ((target.target_system != 0) && (target.target_system != std::min<uint32_t>(v.options().systemId, 255))) {
            return;
        }
        globalTargets.append(target);
        const uint32_t mode = v.flightState().customMode;
        // PX4 keeps its main mode in bits 16 to 23 of the custom mode, so 0x00060000 gives 6,
        // OFFBOARD. For other firmware the whole number has to equal the guided mode of the
        // vehicle.
        const bool steers = v.isPX4() ? (((mode >> 16) & 0xFF) == 6) : (mode == ScriptedVehicleCommands::guidedMode(v));
        constexpr uint16_t ignoresPosition = POSITION_TARGET_TYPEMASK_X_IGNORE | POSITION_TARGET_TYPEMASK_Y_IGNORE;
        // Comparing with the full mask takes both ignore bits to mean that the message carries no
        // horizontal position, for example a pure velocity target.
        if (!v.armed() || !steers || ((target.type_mask & ignoresPosition) == ignoresPosition)) {
            return;
        }
        // NaN is also what altitudeInFrame() returns for keeping the present altitude, so an
        // ignored z and such an altitude reach goTo() alike.
        const double altitude = (target.type_mask & POSITION_TARGET_TYPEMASK_Z_IGNORE)
                                    ? qQNaN()
                                    : ScriptedVehicleCommands::altitudeInFrame(v, target.coordinate_frame, target.alt);
        ScriptedVehicleGoTo::install(v)->goTo(QGeoCoordinate(target.lat_int / 1e7, target.lon_int / 1e7), altitude);
    });
    vehicle.addHandler(MAVLINK_MSG_ID_GLOBAL_POSITION_INT, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_global_position_int_t position;
        mavlink_msg_global_position_int_decode(&message, &position);
        followPositions.append(position);
    });
}

// Passing false leaves the registered handler as it is, so it does not undo an earlier call with
// true.
void ScriptedVehicleFirmware::setRepositionUnsupported(bool unsupported)
{
    if (!unsupported) {
        return;
    }
    _vehicle.setCommandHandler(MAV_CMD_DO_REPOSITION, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
        return ScriptedVehicle::CommandReply{MAV_RESULT_UNSUPPORTED};
    });
}

void ScriptedVehicleFirmware::sendRcChannels(uint8_t rssi)
{
    // Eight channels carry values, matching the count of 8; the ten remaining channel fields are
    // 0. Only rssi varies between calls.
    _vehicle.send([rssi](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_rc_channels_pack_chan(systemId, componentId, channel, message, 1000, 8, 1500, 1500, 1100, 1500, 1000, 1000, 1000,
                                                 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, rssi);
    });
}

void ScriptedVehicleFirmware::sendRcChannelsRaw(uint8_t rssi)
{
    _vehicle.send([rssi](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_rc_channels_raw_pack_chan(systemId, componentId, channel, message, 1000, 0, 1500, 1500, 1100, 1500, 1000, 1000,
                                                     1000, 1000, rssi);
    });
}

void ScriptedVehicleFirmware::sendNamedValueFloat(const char *name, float value)
{
    char field[MAVLINK_MSG_NAMED_VALUE_FLOAT_FIELD_NAME_LEN] = {};
    // strncpy pads a short name with zeros and cuts a long one at the field size. A name that
    // fills the field exactly has no terminator, which MAVLink permits for char arrays, so field
    // must not be read as a C string.
    std::strncpy(field, name, sizeof(field));
    _vehicle.send([&field, value](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_named_value_float_pack_chan(systemId, componentId, channel, message, 0, field, value);
    });
}

void ScriptedVehicleFirmware::sendRangefinder(float distance)
{
    _vehicle.send([distance](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_rangefinder_pack_chan(systemId, componentId, channel, message, distance, 0.0f);
    });
}

void ScriptedVehicleFirmware::sendArduPilotParamValue(const char *name, float value, MAV_PARAM_TYPE type)
{
    char id[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = {};
    std::strncpy(id, name, sizeof(id));
    // The value is announced as index 0 of a list of one parameter. It is passed on as a number
    // whatever the type says: an integer parameter of 5 travels as 5.0.
    _vehicle.send([&id, value, type](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_param_value_pack_chan(systemId, componentId, channel, message, id, value, static_cast<uint8_t>(type), 1, 0);
    });
}
