/*
 * Sends a numbered request for a message and turns its result or the wait timer into completion,
 * failure or another attempt. _sendRequest() registers the number in a shared table;
 * _requestResultHandler() uses it to find the state again and passes the result to
 * _requestResult(). Both that method and onWaitTimeout() count attempts against _maxRetries and
 * retry through _queueRetry(), which holds back while an earlier request is unanswered.
 * _requestActive marks the span in which results and queued retries count; leaving the state
 * clears it.
 */
#include "RetryableRequestMessageState.h"

#include "MOXStateMachine.h"
#include "MAVLinkStateVehicle.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(RetryableRequestMessageStateLog, "Utilities.StateMachine.RetryableRequestMessageState")

namespace RetryableRequestMessageStateDetail {

// The coordinator's callback context is a request number, not a pointer: a result may come after
// the state is gone, and a stopped coordinator drops requests without calling back. The table
// tells which state (if any) still waits for a number. Used from the machine's thread only.
QHash<quintptr, QPointer<RetryableRequestMessageState>> &pendingRequests()
{
    static QHash<quintptr, QPointer<RetryableRequestMessageState>> requests;
    return requests;
}

quintptr nextRequestNumber()
{
    static quintptr number = 0;
    return ++number;
}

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

RetryableRequestMessageState::~RetryableRequestMessageState()
{
    // Without this the table would keep entries with null pointers for requests that never call
    // back.
    for (const quintptr number : std::as_const(_outstandingRequests)) {
        (void) RetryableRequestMessageStateDetail::pendingRequests().remove(number);
    }
}

void RetryableRequestMessageState::onWaitEntered()
{
    _attempt = 0;
    _retryWhenFree = false;
    if (_skipPredicate && _skipPredicate()) {
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Skipping request (skip predicate returned true)";
        waitComplete();
        return;
    }
    _sendRequest();
}

void RetryableRequestMessageState::onWaitExited()
{
    // The outstanding numbers stay listed: their requests may still be in the coordinator, and a
    // retry after re-entry has to wait for them.
    _requestActive = false;
    _retryWhenFree = false;
}

void RetryableRequestMessageState::_sendRequest()
{
    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    Vehicle *vehicle = this->vehicle();
    if (!vehicle || !access) {
        qCWarning(RetryableRequestMessageStateLog) << logName() << "No vehicle available";
        waitFailed();
        return;
    }
    qCDebug(RetryableRequestMessageStateLog) << logName() << "Requesting message" << _messageId << "attempt" << (_attempt + 1) << "of"
                                             << (_maxRetries + 1);
    // The flag, the list and the table are set before the call, so that a result delivered inside
    // it would already find its state.
    _requestActive = true;
    const quintptr number = RetryableRequestMessageStateDetail::nextRequestNumber();
    _outstandingRequests.append(number);
    RetryableRequestMessageStateDetail::pendingRequests().insert(number, QPointer<RetryableRequestMessageState>(this));
    access->requestMessage(vehicle, &RetryableRequestMessageState::_requestResultHandler, reinterpret_cast<void *>(number),
                           _componentId, static_cast<int>(_messageId));
}

void RetryableRequestMessageState::_requestResultHandler(void *resultHandlerData, MAV_RESULT result,
                                                         VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                         const mavlink_message_t &message)
{
    const quintptr number = reinterpret_cast<quintptr>(resultHandlerData);
    // Taking the entry out makes each number count once; a second result, or one for a destroyed
    // state, gives a null pointer and is dropped.
    const QPointer<RetryableRequestMessageState> state = RetryableRequestMessageStateDetail::pendingRequests().take(number);
    if (!state) {
        return;
    }
    (void) state->_outstandingRequests.removeOne(number);
    if (state->_retryWhenFree && state->_outstandingRequests.isEmpty()) {
        // The state already counted this attempt as failed (its own timer ran out): a message
        // that came after all completes it; anything else lets the waiting retry go out.
        state->_retryWhenFree = false;
        if (failureCode == VehicleTypes::NoFailure) {
            state->_requestResult(result, failureCode, message);
        } else {
            // The attempt was counted before the retry was put on hold, so only the result is
            // stored; going through _requestResult() would count it twice.
            state->_lastResult = result;
            state->_queueRetry();
        }
        return;
    }
    state->_requestResult(result, failureCode, message);
}

void RetryableRequestMessageState::_queueRetry()
{
    // A request of this state still in the coordinator would make the retry a duplicate that
    // fails at once: the retry then waits until that request has ended.
    if (!_outstandingRequests.isEmpty()) {
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Retry waits for the previous request to end";
        _retryWhenFree = true;
        return;
    }
    // The queued call sends from the event loop instead of from inside the coordinator's callback.
    // By then the state may have been left, so _requestActive is checked again.
    QMetaObject::invokeMethod(this, [this]() {
        if (_requestActive) {
            _sendRequest();
            restartWaitTimer();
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
    // A duplicate is recorded as a message not received, so lastFailureCode() and the failure
    // handler do not see the difference.
    _lastFailureCode = (failureCode == VehicleTypes::DuplicateRequest) ? VehicleTypes::MessageNotReceived : failureCode;

    if (failureCode != VehicleTypes::NoFailure) {
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Request failed, failureCode:" << _lastFailureCode;
        // _attempt counts retries, not requests: with _maxRetries 2 it goes 0, 1, 2, and the third
        // failure finds 2 < 2 false, so one entry makes three requests at most.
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
    // The handler and the signal come before waitComplete(), so that what they store is there when
    // the machine goes on.
    if (_messageHandler) {
        _messageHandler(vehicle(), message);
    }
    emit messageReceived(message);
    waitComplete();
}

void RetryableRequestMessageState::onWaitTimeout()
{
    qCDebug(RetryableRequestMessageStateLog) << logName() << "Timeout waiting for message";
    // _lastResult keeps its value, so the failure handler gets MessageNotReceived together with
    // the last reported result, or 0 if there was none.
    _lastFailureCode = VehicleTypes::MessageNotReceived;
    if (_attempt < _maxRetries) {
        ++_attempt;
        qCDebug(RetryableRequestMessageStateLog) << logName() << "Retrying after timeout, attempt" << (_attempt + 1);
        // _requestActive stays true here: a message that arrives late, before the retry goes out,
        // still completes the state.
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
