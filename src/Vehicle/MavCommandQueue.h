#pragma once

// The vehicle's command queue. Every command sent to the vehicle goes through it: it is encoded
// as COMMAND_LONG or COMMAND_INT, sent on the vehicle's primary link, resent a few times for the
// commands that allow it while no COMMAND_ACK comes, and ends with exactly one result: to the
// caller's result callback when one was given, else through commandResult. Different commands to
// one component wait side by side; the same command to the same component is refused while the
// first one waits (except motor test and message interval).

#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(MavCommandQueueLog)

class MavCommandQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int responseCheckIntervalMs = 500;
    static constexpr int ackTimeoutMs = 1200;
    static constexpr int highLatencyAckTimeoutMs = 120000;

    explicit MavCommandQueue(Vehicle *vehicle);
    ~MavCommandQueue() override;

    void sendWorker(bool commandInt, bool showError, const VehicleTypes::MavCmdAckHandlerInfo_s *ackHandlerInfo, int targetCompId,
                    MAV_CMD command, MAV_FRAME frame, float param1, float param2, float param3, float param4, double param5,
                    double param6, float param7);
    void sendCommandLong(int targetCompId, MAV_CMD command, bool showError, float param1 = 0.0f, float param2 = 0.0f,
                         float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f, float param6 = 0.0f, float param7 = 0.0f);
    void sendCommandInt(int targetCompId, MAV_CMD command, MAV_FRAME frame, bool showError, float param1, float param2, float param3,
                        float param4, double param5, double param6, float param7);
    /// Sends a command whose support is learned from the vehicle's answers; runs the fallback
    /// instead once the vehicle is known not to support it.
    void sendCommandWithFallback(const std::function<void()> &fallback, bool commandInt, int targetCompId, MAV_CMD command,
                                 bool showError, float param1, float param2, float param3, float param4, double param5,
                                 double param6, float param7);

    /// Every COMMAND_ACK of the vehicle.
    void handleCommandAck(const mavlink_message_t &message, const mavlink_command_ack_t &ack);
    /// Drops every pending command without a report and ignores new ones from now on.
    void stop();
    bool isStopped() const { return _stopped; }

    bool isPending(int targetCompId, MAV_CMD command) const;
    int pendingCount() const { return static_cast<int>(_entries.count()); }

    /// Shows the user the failure text of an acknowledgement (nothing for accepted results).
    static void showCommandAckError(const mavlink_command_ack_t &ack);
    static QString failureCodeToString(VehicleTypes::MavCmdResultFailureCode_t failureCode);
    /// The command's name for logs and user messages, e.g. "MAV_CMD_REQUEST_MESSAGE [AUTOPILOT_VERSION]".
    static QString commandText(MAV_CMD command, float param1);
    static QString rawCommandName(MAV_CMD command);
    static QString friendlyCommandName(MAV_CMD command);

    /// Test seam: shorter check interval and acknowledgement timeouts.
    void setTiming(int checkIntervalMs, int ackTimeout, int highLatencyAckTimeout);

signals:
    void commandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);

private slots:
    void _responseTimeoutCheck();

private:
    struct Entry {
        int targetCompId = 0;
        bool commandInt = false;
        MAV_CMD command = MAV_CMD_ENUM_END;
        MAV_FRAME frame = MAV_FRAME_GLOBAL;
        float rgParam1 = 0, rgParam2 = 0, rgParam3 = 0, rgParam4 = 0;
        double rgParam5 = 0, rgParam6 = 0;
        float rgParam7 = 0;
        bool showError = true;
        VehicleTypes::MavCmdAckHandlerInfo_s ackHandlerInfo;
        int maxTries = 1;
        int tryCount = 0;
        QElapsedTimer elapsedTimer;
        int ackTimeoutMSecs = ackTimeoutMs;
    };

    void _sendFromList(int index);
    void _reportFailure(const Entry &entry, VehicleTypes::MavCmdResultFailureCode_t failureCode, bool commandInAck);
    static bool _canBeDuplicated(MAV_CMD command);
    static int _maxTries(MAV_CMD command);
    static void _fallbackResult(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                VehicleTypes::MavCmdResultFailureCode_t failureCode);

    Vehicle *_vehicle = nullptr;
    QList<Entry> _entries;
    QTimer _responseCheckTimer;
    bool _stopped = false;
    int _ackTimeoutMs = ackTimeoutMs;
    int _highLatencyAckTimeoutMs = highLatencyAckTimeoutMs;
};
