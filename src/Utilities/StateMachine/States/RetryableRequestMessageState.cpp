#include "RetryableRequestMessageState.h"

#include "MOXStateMachine.h"
#include "RequestMessageCoordinator.h"
#include "Vehicle.h"

#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(RetryableRequestMessageStateLog, "Utilities.StateMachine.RetryableRequestMessageState")

namespace RetryableRequestMessageStateDetail {

// The coordinator's callback context: survives the state, and tells which request it belongs to.
struct RequestContext
{
    QPointer<RetryableRequestMessageState> state;
    quint64 generation = 0;
};

} // namespace RetryableRequestMessageStateDetail

RetryableRequestMessageState::RetryableRequestMessageState(const QString &name, QState *parent, uint32_t messageId,
                                                           MessageHandler messageHandler, int componentId, int maxRetries, int timeoutMs)
    : WaitStateBase(name, parent, timeoutMs)
    , _messageId(messageId)
    , _messageHandler(std::move(messageHandler))
    , _componentId(componentId)
    , _maxRetries(maxRetries)
{
}

RetryableRequestMessageState::~RetryableRequestMessageState() = default;

void RetryableRequestMessageState::onWaitEntered()
{
    _attempt = 0;
    if (_skipPredicate && _skipPredicate()) {
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Skipping request (skip predicate returned true)";
        waitComplete();
        return;
    }
    _sendRequest();
}

void RetryableRequestMessageState::onWaitExited()
{
    _requestActive = false;
}

void RetryableRequestMessageState::_sendRequest()
{
    Vehicle *vehicle = this->vehicle();
    if (!vehicle) {
        qCWarning(RetryableRequestMessageStateLog) << logName() << "No vehicle available";
        waitFailed();
        return;
    }
    qCDebug(RetryableRequestMessageStateLog) << logName() << "Requesting message" << _messageId << "attempt" << (_attempt + 1) << "of"
                                             << (_maxRetries + 1);
    _requestActive = true;
    auto *context = new RetryableRequestMessageStateDetail::RequestContext{QPointer<RetryableRequestMessageState>(this), ++_requestGeneration};
    vehicle->requestMessageCoordinator()->requestMessage(&RetryableRequestMessageState::_requestResultHandler, context, _componentId,
                                                         static_cast<int>(_messageId));
}

void RetryableRequestMessageState::_requestResultHandler(void *resultHandlerData, MAV_RESULT result,
                                                         VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                         const mavlink_message_t &message)
{
    std::unique_ptr<RetryableRequestMessageStateDetail::RequestContext> context(
        static_cast<RetryableRequestMessageStateDetail::RequestContext *>(resultHandlerData));
    RetryableRequestMessageState *state = context->state.data();
    // Results of an earlier request (left state, earlier entry) are dropped.
    if (!state || (context->generation != state->_requestGeneration)) {
        return;
    }
    state->_requestResult(result, failureCode, message);
}

void RetryableRequestMessageState::_queueRetry()
{
    QMetaObject::invokeMethod(this, [this]() {
        if (_requestActive) {
            _sendRequest();
        }
    }, Qt::QueuedConnection);
}

void RetryableRequestMessageState::_exhausted()
{
    if (_failureHandler) {
        _failureHandler(static_cast<VehicleTypes::RequestMessageResultHandlerFailureCode_t>(_lastFailureCode),
                        static_cast<MAV_RESULT>(_lastResult));
    }
    emit retriesExhausted();
}

void RetryableRequestMessageState::_requestResult(MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                  const mavlink_message_t &message)
{
    if (!_requestActive) {
        return;
    }
    _lastResult = result;
    _lastFailureCode = (failureCode == VehicleTypes::DuplicateRequest) ? VehicleTypes::MessageNotReceived : failureCode;

    if (failureCode != VehicleTypes::NoFailure) {
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Request failed, failureCode:" << _lastFailureCode;
        if (_attempt < _maxRetries) {
            ++_attempt;
            qCDebug(RetryableRequestMessageStateLog) << logName() << "Retrying, attempt" << (_attempt + 1);
            _queueRetry();
            return;
        }
        qCWarning(RetryableRequestMessageStateLog) << logName() << "Max retries exhausted";
        _requestActive = false;
        _exhausted();
        if (_failOnMaxRetries) {
            waitFailed();
        } else {
            waitComplete();
        }
        return;
    }

    qCDebug(RetryableRequestMessageStateLog) << logName() << "Message received successfully";
    _requestActive = false;
    if (_messageHandler) {
        _messageHandler(vehicle(), message);
    }
    emit messageReceived(message);
    waitComplete();
}

void RetryableRequestMessageState::onWaitTimeout()
{
    qCDebug(RetryableRequestMessageStateLog) << logName() << "Timeout waiting for message";
    _lastFailureCode = VehicleTypes::MessageNotReceived;
    if (_attempt < _maxRetries) {
        ++_attempt;
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Retrying after timeout, attempt" << (_attempt + 1);
        _queueRetry();
        return;
    }
    qCWarning(RetryableRequestMessageStateLog) << logName() << "Max retries exhausted after timeout";
    _requestActive = false;
    _exhausted();
    if (_failOnMaxRetries) {
        emit timeout();
        emit timedOut();
    } else {
        waitComplete();
    }
}
