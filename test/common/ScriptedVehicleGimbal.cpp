/*
 * Plays two MAVLink parties: a gimbal manager that speaks as the vehicle and a gimbal device that
 * speaks under its own component id. The constructor registers the handlers; manager commands and
 * attitude messages go into one time-stamped log, which the query methods at the end filter. The
 * behaviour setting decides whether manager commands are accepted, refused or left unanswered.
 * Setting the attitude or the primary control only changes stored state, which goes out with
 * sendStatus() and sendAttitude(), called directly or by the stream timer.
 */
#include "ScriptedVehicleGimbal.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Each call makes another gimbal, owned by the vehicle as its parent; no existing one is looked
// up.
ScriptedVehicleGimbal *ScriptedVehicleGimbal::install(ScriptedVehicle &vehicle, uint8_t deviceComponentId)
{
    return new ScriptedVehicleGimbal(vehicle, deviceComponentId);
}

ScriptedVehicleGimbal::ScriptedVehicleGimbal(ScriptedVehicle &vehicle, uint8_t deviceComponentId)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _device(deviceComponentId)
{
    // Log times are milliseconds since this point, the construction of the gimbal.
    _clock.start();
    // The timer is not started here: nothing is streamed until setStreamInterval() gets a positive
    // interval.
    _streamTimer = new QTimer(this);
    (void) connect(_streamTimer, &QTimer::timeout, this, [this]() {
        sendStatus();
        sendAttitude();
    });

    vehicle.setMessageProvider(MAVLINK_MSG_ID_GIMBAL_MANAGER_INFORMATION, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
        // Both Refuse and Silent make the information unavailable. When it is available but
        // sendNow is off, the provider returns true without sending anything.
        if (_behaviour != Behaviour::Answer) {
            return false;
        }
        if (sendNow) {
            mavlink_gimbal_manager_information_t info{};
            info.gimbal_device_id = _device;
            info.cap_flags = GIMBAL_MANAGER_CAP_FLAGS_HAS_RETRACT | GIMBAL_MANAGER_CAP_FLAGS_HAS_YAW_LOCK | GIMBAL_MANAGER_CAP_FLAGS_HAS_PITCH_AXIS
                             | GIMBAL_MANAGER_CAP_FLAGS_HAS_YAW_AXIS;
            // Limits are in radians: pitch from about -90 to 29 degrees, yaw about 180 degrees to
            // either side.
            info.pitch_min = -1.57f;
            info.pitch_max = 0.5f;
            info.yaw_min = -3.14f;
            info.yaw_max = 3.14f;
            v.send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *m) {
                (void) mavlink_msg_gimbal_manager_information_encode_chan(static_cast<uint8_t>(sys), comp, chan, m, &info);
            });
        }
        return true;
    });
    // The handlers below capture this helper by value because it is a local of the constructor and
    // they are called after it has returned.
    const auto logCommand = [this](const ScriptedVehicle::Command &c) {
        Logged logged;
        logged.atMs = _clock.elapsed();
        logged.msgid = MAVLINK_MSG_ID_COMMAND_LONG;
        logged.command = c.command;
        std::copy(std::begin(c.params), std::end(c.params), std::begin(logged.params));
        _log.append(logged);
    };
    vehicle.setCommandHandler(MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE, [this, logCommand](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
        // Logging comes before the behaviour is looked at, so a test can count commands that got
        // no answer or a refusal.
        logCommand(c);
        if (_behaviour == Behaviour::Silent) {
            return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED, true};
        }
        // A first parameter of 0 or more names the new primary controller together with the
        // second: 255 and 190 put system 255, component 190 in control. A value of -3 clears it to
        // 0/0, and other negative values leave it as it was.
        if (c.params[0] >= 0) {
            setPrimaryControl(static_cast<uint8_t>(c.params[0]), static_cast<uint8_t>(c.params[1]));
        } else if (c.params[0] == -3.0f) {
            setPrimaryControl(0, 0);
        }
        // Tells the control state at once, so a client need not wait for the stream, which may be
        // off.
        sendStatus();
        return ScriptedVehicle::CommandReply{_behaviour == Behaviour::Refuse ? MAV_RESULT_DENIED : MAV_RESULT_ACCEPTED};
    });
    // The command is only logged and answered. The reported attitude does not follow it; a test
    // moves the gimbal with setAttitude().
    vehicle.setCommandHandler(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, [this, logCommand](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
        logCommand(c);
        if (_behaviour == Behaviour::Silent) {
            return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED, true};
        }
        return ScriptedVehicle::CommandReply{_behaviour == Behaviour::Refuse ? MAV_RESULT_DENIED : MAV_RESULT_ACCEPTED};
    });
    vehicle.addHandler(MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_ATTITUDE, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_gimbal_manager_set_attitude_t in;
        mavlink_msg_gimbal_manager_set_attitude_decode(&message, &in);
        Logged logged;
        logged.atMs = _clock.elapsed();
        logged.msgid = MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_ATTITUDE;
        // This message has no parameters of its own, so its fields are put into the log's slots:
        // flags, pitch rate, yaw rate and device id, in that order. The requested quaternion is
        // not logged.
        logged.params[0] = static_cast<float>(in.flags);
        logged.params[1] = in.angular_velocity_y;
        logged.params[2] = in.angular_velocity_z;
        logged.params[3] = static_cast<float>(in.gimbal_device_id);
        _log.append(logged);
    });
    // The device answers its own information request.
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this](ScriptedVehicle &v, const mavlink_message_t &message) {
        mavlink_command_long_t in;
        mavlink_msg_command_long_decode(&message, &in);
        // Commands to other components are left to their own handlers. Those to the device are
        // answered here but not logged.
        if (in.target_component != _device) {
            return;
        }
        const bool info = (in.command == MAV_CMD_REQUEST_MESSAGE) && (static_cast<uint32_t>(in.param1) == MAVLINK_MSG_ID_GIMBAL_DEVICE_INFORMATION);
        // The acknowledgement is packed by hand so that it carries the device's component id. An
        // interval request is accepted, yet the stream keeps the pace given by
        // setStreamInterval().
        mavlink_message_t ack{};
        (void) mavlink_msg_command_ack_pack_chan(static_cast<uint8_t>(v.options().systemId), _device, v.channel(), &ack, in.command,
                                                 info || (in.command == MAV_CMD_SET_MESSAGE_INTERVAL) ? MAV_RESULT_ACCEPTED : MAV_RESULT_UNSUPPORTED, 0, 0,
                                                 message.sysid, message.compid);
        v.sendMessage(ack);
        if (info) {
            mavlink_gimbal_device_information_t device{};
            // The structure starts zeroed and the copy leaves out the last byte, so the name stays
            // terminated.
            std::strncpy(device.vendor_name, "Aerivon", sizeof(device.vendor_name) - 1);
            std::strncpy(device.model_name, "Test Gimbal", sizeof(device.model_name) - 1);
            device.gimbal_device_id = 0;
            mavlink_message_t out{};
            (void) mavlink_msg_gimbal_device_information_encode_chan(static_cast<uint8_t>(v.options().systemId), _device, v.channel(), &out, &device);
            v.sendMessage(out);
        }
    });
}

// Zero or a negative interval stops the stream; a positive one starts it or restarts it at the new
// pace.
void ScriptedVehicleGimbal::setStreamInterval(int intervalMs)
{
    if (intervalMs <= 0) {
        _streamTimer->stop();
    } else {
        _streamTimer->start(intervalMs);
    }
}

void ScriptedVehicleGimbal::setPrimaryControl(uint8_t systemId, uint8_t componentId)
{
    _primarySystem = systemId;
    _primaryComponent = componentId;
}

// Turns roll, pitch and yaw in degrees into a quaternion in w, x, y, z order, using half angles. A
// pitch of -90 with no roll or yaw gives a half angle of -45 degrees and so about (0.707, 0,
// -0.707, 0). Nothing is sent here.
void ScriptedVehicleGimbal::setAttitude(float rollDeg, float pitchDeg, float yawDeg, uint16_t flags)
{
    const double r = rollDeg * M_PI / 180.0 / 2.0, p = pitchDeg * M_PI / 180.0 / 2.0, y = yawDeg * M_PI / 180.0 / 2.0;
    _q[0] = static_cast<float>(std::cos(r) * std::cos(p) * std::cos(y) + std::sin(r) * std::sin(p) * std::sin(y));
    _q[1] = static_cast<float>(std::sin(r) * std::cos(p) * std::cos(y) - std::cos(r) * std::sin(p) * std::sin(y));
    _q[2] = static_cast<float>(std::cos(r) * std::sin(p) * std::cos(y) + std::sin(r) * std::cos(p) * std::sin(y));
    _q[3] = static_cast<float>(std::cos(r) * std::cos(p) * std::sin(y) - std::sin(r) * std::sin(p) * std::cos(y));
    _flags = flags;
}

// Goes through the vehicle's send(), which supplies the sender's ids, because the manager speaks
// as the vehicle. It reports the same flags as sendAttitude().
void ScriptedVehicleGimbal::sendStatus()
{
    mavlink_gimbal_manager_status_t status{};
    status.gimbal_device_id = _device;
    status.flags = _flags;
    status.primary_control_sysid = _primarySystem;
    status.primary_control_compid = _primaryComponent;
    _vehicle.send([&](uint32_t sys, uint8_t comp, uint8_t chan, mavlink_message_t *m) {
        (void) mavlink_msg_gimbal_manager_status_encode_chan(static_cast<uint8_t>(sys), comp, chan, m, &status);
    });
}

void ScriptedVehicleGimbal::sendAttitude()
{
    mavlink_gimbal_device_attitude_status_t attitude{};
    std::copy(std::begin(_q), std::end(_q), std::begin(attitude.q));
    attitude.flags = _flags;
    attitude.gimbal_device_id = 0;  // the device speaks for itself
    // NaN marks these values as unknown in MAVLink, whereas 0 would claim that the gimbal stands
    // still.
    attitude.angular_velocity_x = attitude.angular_velocity_y = attitude.angular_velocity_z = std::numeric_limits<float>::quiet_NaN();
    attitude.delta_yaw = std::numeric_limits<float>::quiet_NaN();
    attitude.delta_yaw_velocity = std::numeric_limits<float>::quiet_NaN();
    mavlink_message_t message{};
    (void) mavlink_msg_gimbal_device_attitude_status_encode_chan(static_cast<uint8_t>(_vehicle.options().systemId), _device, _vehicle.channel(),
                                                                  &message, &attitude);
    // Sent as a finished message, since it was packed with the device's component id instead of
    // the vehicle's.
    _vehicle.sendMessage(message);
}

// The message id is tested as well, because logged attitude messages share the list and set no
// command number.
int ScriptedVehicleGimbal::commandCount(uint16_t command) const
{
    return static_cast<int>(std::count_if(_log.cbegin(), _log.cend(), [command](const Logged &l) {
        return (l.msgid == MAVLINK_MSG_ID_COMMAND_LONG) && (l.command == command);
    }));
}

// Returns copies in order of arrival, including commands that were refused or left unanswered.
QList<ScriptedVehicleGimbal::Logged> ScriptedVehicleGimbal::commands() const
{
    QList<Logged> out;
    for (const Logged &l : _log) {
        if (l.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
            out.append(l);
        }
    }
    return out;
}

// The params of these entries hold message fields in the order the attitude handler stored them,
// not command parameters.
QList<ScriptedVehicleGimbal::Logged> ScriptedVehicleGimbal::setAttitudes() const
{
    QList<Logged> out;
    for (const Logged &l : _log) {
        if (l.msgid == MAVLINK_MSG_ID_GIMBAL_MANAGER_SET_ATTITUDE) {
            out.append(l);
        }
    }
    return out;
}
