#pragma once

// The streaming rate of each MAVLink message of each component of one vehicle, as the vehicle
// reports it with MESSAGE_INTERVAL; asks a component for the interval of one message and changes
// it with MAV_CMD_SET_MESSAGE_INTERVAL, reading the new interval back once the change is accepted.

#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"

#include <QtCore/QHash>
#include <QtCore/QMultiHash>
#include <QtCore/QObject>

class MavCommandQueue;
class RequestMessageCoordinator;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(MessageIntervalManagerLog)

class MessageIntervalManager : public QObject
{
    Q_OBJECT

public:
    /// Stored per (component, message): the rate in Hz for a positive interval (fractional rates
    /// are kept: a 3 s interval is 0.333 Hz, not 0), else the interval itself (0 default, -1 off).
    struct Interval {
        int32_t intervalUs = 0;
        double rateHz = 0.0;
    };

    MessageIntervalManager(Vehicle *vehicle, MavCommandQueue *commandQueue, RequestMessageCoordinator *coordinator);
    ~MessageIntervalManager() override;

    void handleMessageInterval(const mavlink_message_t &message);
    void requestMessageInterval(uint8_t compId, uint16_t msgId);
    /// rateHz 0 asks for the default rate, -1 disables the message.
    void setMessageInterval(uint8_t compId, uint16_t msgId, double rateHz);

    bool hasInterval(uint8_t compId, uint16_t msgId) const { return _intervals.contains(_key(compId, msgId)); }
    Interval interval(uint8_t compId, uint16_t msgId) const { return _intervals.value(_key(compId, msgId)); }
    /// The rate as an integer for display: whole Hz, or the interval's special value.
    int32_t rate(uint8_t compId, uint16_t msgId) const;
    bool isUnanswerable(uint8_t compId, uint16_t msgId) const { return _unanswerable.contains(compId, msgId); }

signals:
    void mavlinkMsgIntervalsChanged(uint8_t compid, uint16_t msgId, int32_t rate);

private:
    static quint32 _key(uint8_t compId, uint16_t msgId) { return (static_cast<quint32>(compId) << 16) | msgId; }
    static void _requestResult(void *resultHandlerData, MAV_RESULT commandResult,
                               VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, const mavlink_message_t &message);
    static void _setResult(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                           VehicleTypes::MavCmdResultFailureCode_t failureCode);

    Vehicle *_vehicle = nullptr;
    MavCommandQueue *_commandQueue = nullptr;
    RequestMessageCoordinator *_coordinator = nullptr;
    QHash<quint32, Interval> _intervals;
    QMultiHash<uint8_t, uint16_t> _unanswerable;
};
