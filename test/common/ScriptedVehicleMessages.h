#pragma once

// Message rates of the scripted vehicle: MAV_CMD_SET_MESSAGE_INTERVAL stores an interval per
// message (0 restores the default, -1 disables), MAV_CMD_REQUEST_MESSAGE for MESSAGE_INTERVAL
// (param2 the message id) answers with the stored or default interval, and MAV_CMD_GET_MESSAGE_INTERVAL
// does the same for older stations. ATTITUDE_QUATERNION and ATTITUDE_TARGET are streamed at
// the interval a station sets for them (not at all by default), as a tuning station asks.

#include "ScriptedVehicle.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

class QTimer;

class ScriptedVehicleMessages : public QObject
{
    Q_OBJECT

public:
    static constexpr int32_t defaultIntervalUs = 250000;

    static ScriptedVehicleMessages *install(ScriptedVehicle &vehicle);

    /// The interval the vehicle now uses for a message (default when never set).
    int32_t intervalUs(uint16_t msgId) const { return _intervals.value(msgId, defaultIntervalUs); }
    int setCount() const { return _setCount; }

private:
    explicit ScriptedVehicleMessages(ScriptedVehicle &vehicle);
    void _sendInterval(ScriptedVehicle &vehicle, uint16_t msgId);

    void _updateStream(ScriptedVehicle &vehicle, uint16_t msgId);

    QHash<uint16_t, int32_t> _intervals;
    QHash<uint16_t, QTimer *> _streams;
    int _setCount = 0;
};
