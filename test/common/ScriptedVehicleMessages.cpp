/*
 * Keeps a requested interval per message id for the scripted vehicle and answers the commands that
 * set and read it. A set command updates the table and then the stream timer of that message,
 * while both ways of reading go through one reply routine. The handlers live as lambdas on the
 * vehicle and share the state of one object, which the vehicle owns.
 */
#include "ScriptedVehicleMessages.h"

#include "ScriptedVehicleCommands.h"

#include <QtCore/QTimer>

ScriptedVehicleMessages *ScriptedVehicleMessages::install(ScriptedVehicle &vehicle)
{
    // A second install returns the same object, so its intervals and count survive and the
    // handlers are not registered again.
    if (auto *existing = vehicle.findChild<ScriptedVehicleMessages *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    (void) ScriptedVehicleCommands::install(vehicle);
    return new ScriptedVehicleMessages(vehicle);
}

ScriptedVehicleMessages::ScriptedVehicleMessages(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
{
    using Reply = ScriptedVehicle::CommandReply;
    vehicle.setCommandHandler(MAV_CMD_SET_MESSAGE_INTERVAL, [this, &vehicle](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
        const uint16_t msgId = static_cast<uint16_t>(c.params[0]);
        const int32_t interval = static_cast<int32_t>(c.params[1]);
        // -1 is the lowest value accepted. A denied command changes neither the table nor the
        // count.
        if (interval < -1) {
            return Reply{MAV_RESULT_DENIED};
        }
        ++_setCount;
        if (interval == 0) {
            _intervals.remove(msgId);
        } else {
            _intervals.insert(msgId, interval);
        }
        _updateStream(vehicle, msgId);
        return Reply{MAV_RESULT_ACCEPTED};
    });
    vehicle.setCommandHandler(MAV_CMD_GET_MESSAGE_INTERVAL, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &c) {
        // The ack is sent here by hand so that it goes out ahead of the MESSAGE_INTERVAL message.
        v.sendCommandAck(c, MAV_RESULT_ACCEPTED);
        _sendInterval(v, static_cast<uint16_t>(c.params[0]));
        return Reply{MAV_RESULT_ACCEPTED, true};
    });
    vehicle.setMessageProvider(MAVLINK_MSG_ID_MESSAGE_INTERVAL, [this](ScriptedVehicle &v, const ScriptedVehicle::Command &c, bool sendNow) {
        if (sendNow) {
            _sendInterval(v, static_cast<uint16_t>(c.params[1]));
        }
        return true;
    });
}

void ScriptedVehicleMessages::_sendInterval(ScriptedVehicle &vehicle, uint16_t msgId)
{
    const int32_t interval = intervalUs(msgId);
    vehicle.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_message_interval_pack_chan(s, c, ch, m, msgId, interval);
    });
}

void ScriptedVehicleMessages::_updateStream(ScriptedVehicle &vehicle, uint16_t msgId)
{
    if ((msgId != MAVLINK_MSG_ID_ATTITUDE_QUATERNION) && (msgId != MAVLINK_MSG_ID_ATTITUDE_TARGET)) {
        return;
    }
    QTimer *timer = _streams.value(msgId);
    // The fallback is 0 and not defaultIntervalUs: a message without an entry is reported at its
    // default interval but is not streamed.
    const int32_t interval = _intervals.value(msgId, 0);
    if (interval <= 0) {
        if (timer) {
            timer->stop();
        }
        return;
    }
    // One timer per message is kept and restarted: 100000 us gives 100 ms, 5000 us is held at 20
    // ms.
    if (!timer) {
        timer = new QTimer(this);
        (void) connect(timer, &QTimer::timeout, this, [&vehicle, msgId]() {
            if (msgId == MAVLINK_MSG_ID_ATTITUDE_QUATERNION) {
                vehicle.sendAttitudeQuaternion();
            } else {
                vehicle.sendAttitudeTarget();
            }
        });
        _streams.insert(msgId, timer);
    }
    // Not faster than 50 Hz: a test machine runs several vehicles at once.
    timer->start(qMax(20, interval / 1000));
}
