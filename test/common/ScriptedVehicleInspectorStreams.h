#pragma once

// Message streams for inspecting a scripted vehicle: ATTITUDE at 10 Hz (or at the interval a
// station sets with MAV_CMD_SET_MESSAGE_INTERVAL), and once a second two BATTERY_STATUS with
// the ids 0 and 1, a NAMED_VALUE_FLOAT named "rpm" (padded with blanks, as autopilots send short
// names), SYSTEM_TIME, and a STATUSTEXT that fills its 50 characters and carries markup.

#include "ScriptedVehicle.h"

#include <QtCore/QObject>

class QTimer;

class ScriptedVehicleInspectorStreams : public QObject
{
    Q_OBJECT

public:
    static constexpr int attitudeRateHz = 10;
    /// 2023-11-14 22:13:20 UTC, in microseconds.
    static constexpr uint64_t unixTimeUs = 1700000000000000ull;
    static constexpr uint32_t bootTimeMs = 3723000;  ///< 01:02:03 as a time of day
    /// Exactly 50 characters: no terminating zero on the wire.
    static constexpr const char *statusText = "<b>bold</b> & a text that fills all fifty chars!!!";

    static ScriptedVehicleInspectorStreams *install(ScriptedVehicle &vehicle);

    /// Sends one round of the once-a-second messages now.
    void sendSlowStreams();
    int attitudeIntervalMs() const;

private:
    explicit ScriptedVehicleInspectorStreams(ScriptedVehicle &vehicle);
    void _sendAttitude();

    ScriptedVehicle &_vehicle;
    QTimer *_attitudeTimer = nullptr;
    QTimer *_slowTimer = nullptr;
    float _rpm = 1200.0f;
};
