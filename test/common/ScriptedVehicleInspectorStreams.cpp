/*
 * Sends test telemetry from two timers owned by the object: a precise one for ATTITUDE and a
 * one-second one for the slow messages. Both start in the constructor, so streaming begins with
 * install(). A COMMAND_LONG handler retunes or stops the attitude timer alone, and
 * sendSlowStreams() can also be called directly for an extra round.
 */
#include "ScriptedVehicleInspectorStreams.h"

#include <QtCore/QTimer>

#include <cstring>

ScriptedVehicleInspectorStreams *ScriptedVehicleInspectorStreams::install(ScriptedVehicle &vehicle)
{
    return new ScriptedVehicleInspectorStreams(vehicle);
}

ScriptedVehicleInspectorStreams::ScriptedVehicleInspectorStreams(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _attitudeTimer(new QTimer(this))
    , _slowTimer(new QTimer(this))
{
    _attitudeTimer->setTimerType(Qt::PreciseTimer);
    connect(_attitudeTimer, &QTimer::timeout, this, &ScriptedVehicleInspectorStreams::_sendAttitude);
    // 1000 / 10 gives a period of 100 ms.
    _attitudeTimer->start(1000 / attitudeRateHz);
    connect(_slowTimer, &QTimer::timeout, this, &ScriptedVehicleInspectorStreams::sendSlowStreams);
    _slowTimer->start(1000);

    // ATTITUDE follows the interval a station sets (the command itself is acknowledged and
    // stored by ScriptedVehicleMessages).
    vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [this](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_command_long_t command;
        mavlink_msg_command_long_decode(&message, &command);
        if ((command.command != MAV_CMD_SET_MESSAGE_INTERVAL) || (static_cast<uint32_t>(command.param1) != MAVLINK_MSG_ID_ATTITUDE)) {
            return;
        }
        // param2 is the interval in microseconds: 50000 becomes 50 ms, 0 restores the default 100
        // ms and a negative value stops the stream. Positive values below 1000 would truncate to 0
        // ms, so they are raised to 1 ms.
        if (command.param2 < 0.0f) {
            _attitudeTimer->stop();
        } else if (command.param2 == 0.0f) {
            _attitudeTimer->start(1000 / attitudeRateHz);
        } else {
            _attitudeTimer->start(qMax(1, static_cast<int>(command.param2 / 1000.0f)));
        }
    });
}

int ScriptedVehicleInspectorStreams::attitudeIntervalMs() const
{
    // -1 tells a stopped stream from a running one, since the timer keeps its last interval after
    // stop().
    return _attitudeTimer->isActive() ? _attitudeTimer->interval() : -1;
}

void ScriptedVehicleInspectorStreams::_sendAttitude()
{
    _vehicle.sendAttitude(0.1f, 0.2f, 0.3f);
}

void ScriptedVehicleInspectorStreams::sendSlowStreams()
{
    for (uint8_t id = 0; id < 2; ++id) {
        _vehicle.send([id](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            uint16_t voltages[10];
            // UINT16_MAX marks a cell entry as unused. Only the first carries a voltage, in mV:
            // 16000 for id 0 and 16100 for id 1.
            std::fill(std::begin(voltages), std::end(voltages), UINT16_MAX);
            voltages[0] = static_cast<uint16_t>(16000 + 100 * id);
            uint16_t voltagesExt[4] = {};
            mavlink_msg_battery_status_pack_chan(s, c, ch, m, id, 0, 0, 2500, voltages, 1000, 500, 100, 80, 0, 1,
                                                 voltagesExt, 0, 0);
        });
    }
    // Raised before sending, so the first round reports 1210 and successive values differ.
    _rpm += 10.0f;
    const float rpm = _rpm;
    _vehicle.send([rpm](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const char name[10] = {'r', 'p', 'm', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        mavlink_msg_named_value_float_pack_chan(s, c, ch, m, 1000, name, rpm);
    });
    _vehicle.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        mavlink_msg_system_time_pack_chan(s, c, ch, m, unixTimeUs, bootTimeMs);
    });
    _vehicle.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        char text[50];
        std::memcpy(text, statusText, sizeof(text));
        mavlink_msg_statustext_pack_chan(s, c, ch, m, 6, text, 0, 0);
    });
}
