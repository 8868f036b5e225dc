#pragma once

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"
#include "WaitStateBase.h"

#include <QtCore/QList>

#include <functional>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(RetryableRequestMessageStateLog)

/// Requests one message from a component of the machine's vehicle through the vehicle's message
/// request coordinator, with a number of retries, an optional skip predicate and a failure
/// handler. When the retries are used up the state completes (the sequence goes on) unless
/// failOnMaxRetries is set, then it fails.
class RetryableRequestMessageState : public WaitStateBase
{
    Q_OBJECT

public:
    using MessageHandler = std::function<void(Vehicle *vehicle, const mavlink_message_t &message)>;
    using FailureHandler = std::function<void(VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode, MAV_RESULT result)>;
    using SkipPredicate = std::function<bool()>;

    RetryableRequestMessageState(const QString &name, QState *parent, uint32_t messageId, MessageHandler messageHandler, int componentId,
                                 int maxRetries, int timeoutMs);
    ~RetryableRequestMessageState() override;

    void setSkipPredicate(SkipPredicate predicate) { _skipPredicate = std::move(predicate); }
    void setFailureHandler(FailureHandler handler) { _failureHandler = std::move(handler); }
    void setFailOnMaxRetries(bool fail) { _failOnMaxRetries = fail; }
    bool failOnMaxRetries() const { return _failOnMaxRetries; }

    int attempt() const { return _attempt; }
    int lastFailureCode() const { return _lastFailureCode; }
    int lastResult() const { return _lastResult; }

signals:
    void messageReceived(const mavlink_message_t &message);
    void retriesExhausted();

protected:
    void onWaitEntered() override;
    void onWaitExited() override;
    void onWaitTimeout() override;
    void connectWaitSignal() override {}
    void disconnectWaitSignal() override {}

private:
    void _sendRequest();
    void _queueRetry();
    void _exhausted();
    void _requestResult(MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                        const mavlink_message_t &message);
    static void _requestResultHandler(void *resultHandlerData, MAV_RESULT result,
                                      VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                      const mavlink_message_t &message);

    uint32_t _messageId = 0;
    MessageHandler _messageHandler;
    FailureHandler _failureHandler;
    SkipPredicate _skipPredicate;
    int _componentId = 1;
    int _maxRetries = 0;
    int _attempt = 0;
    bool _failOnMaxRetries = false;
    bool _requestActive = false;
    bool _retryWhenFree = false;  ///< a retry waits for the previous request to leave the coordinator
    int _lastFailureCode = 0;
    int _lastResult = 0;
    QList<quintptr> _outstandingRequests;
};
