#pragma once

// Asks a vehicle component for one MAVLink message with MAV_CMD_REQUEST_MESSAGE and hands the
// message, or why it did not come, to a result callback, exactly once per request. At most one
// request per component is in flight; the others wait in that component's queue. The same
// (component, message) pair is refused while it is active or waiting.

#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class MavCommandQueue;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(RequestMessageCoordinatorLog)

class RequestMessageCoordinator : public QObject
{
    Q_OBJECT

public:
    static constexpr int messageWaitTimeoutMs = 1000;

    struct RequestMessageInfo {
        QPointer<Vehicle> vehicle;
        RequestMessageCoordinator *coordinator = nullptr;
        int compId = 0;
        int msgId = 0;
        float param1 = 0, param2 = 0, param3 = 0, param4 = 0, param5 = 0;
        VehicleTypes::RequestMessageResultHandler resultHandler = nullptr;
        void *resultHandlerData = nullptr;
        bool commandAckReceived = false;
        bool messageReceived = false;
        QElapsedTimer messageWaitElapsedTimer;
        mavlink_message_t message{};
    };

    RequestMessageCoordinator(Vehicle *vehicle, MavCommandQueue *commandQueue);
    ~RequestMessageCoordinator() override;

    void requestMessage(VehicleTypes::RequestMessageResultHandler resultHandler, void *resultHandlerData, int compId, int messageId,
                        float param1 = 0.0f, float param2 = 0.0f, float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f);
    /// Every message of the vehicle that reaches its managers.
    void handleReceivedMessage(const mavlink_message_t &message);
    /// Drops every request without calling its callback.
    void stop();

    int activeCount(int compId) const;
    int queueDepth(int compId) const;

    /// How many coordinators (of all vehicles) wait for a message now.
    static int waitingCoordinators();

    static QString failureCodeToString(VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode);

    /// Test seam: how long an accepted request waits for its message.
    void setMessageWaitTimeout(int timeoutMs) { _messageWaitTimeoutMs = timeoutMs; }

private:
    bool _duplicate(int compId, int msgId) const;
    void _sendNow(RequestMessageInfo *info);
    void _sendNextFromQueue(int compId);
    void _removeInfo(int compId, int msgId);
    static void _cmdResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                  VehicleTypes::MavCmdResultFailureCode_t failureCode);
    static QString _messageName(int msgId);

    Vehicle *_vehicle = nullptr;
    MavCommandQueue *_commandQueue = nullptr;
    QMap<int, QMap<int, RequestMessageInfo *>> _activeRequests;
    QMap<int, QList<RequestMessageInfo *>> _queuedRequests;
    int _messageWaitTimeoutMs = messageWaitTimeoutMs;
};
