/*
 * Runs the action from onEnter() for the first attempt and from the single-shot timer for later
 * ones, so that each attempt takes the same path through _executeAction(). The event loop is free
 * between attempts, so the state can be left while a retry is pending.
 */
#include "RetryState.h"

#include "MOXStateMachine.h"

RetryState::RetryState(const QString &name, QState *parent, std::function<bool()> action, int maxRetries,
                       int retryDelayMs, ExhaustedBehavior exhaustedBehavior)
    : MOXState(name, parent)
    , _action(std::move(action))
    , _maxRetries(maxRetries)
    , _retryDelayMs(retryDelayMs)
    , _exhaustedBehavior(exhaustedBehavior)
{
    _retryTimer.setSingleShot(true);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &RetryState::_executeAction);
}

RetryState::~RetryState() = default;

void RetryState::onEnter()
{
    _attempt = 0;
    _skipped = false;
    _executeAction();
}

void RetryState::onLeave()
{
    // A retry still pending when the machine moves on must not run the action again.
    _retryTimer.stop();
}

void RetryState::_executeAction()
{
    ++_attempt;
    qCDebug(MOXStateMachineLog) << logName() << "attempt" << _attempt << "of" << (_maxRetries + 1);

    // An empty action counts as a failed attempt.
    if (_action && _action()) {
        qCDebug(MOXStateMachineLog) << logName() << "succeeded on attempt" << _attempt;
        emit succeeded();
        emit advance();
        return;
    }

    // With _maxRetries 2, attempts 1 and 2 start the timer and attempt 3 falls through, so the
    // action runs three times at most.
    if (_attempt <= _maxRetries) {
        qCDebug(MOXStateMachineLog) << logName() << "failed, retrying in" << _retryDelayMs << "ms";
        emit retrying(_attempt + 1, _maxRetries + 1);
        _retryTimer.start(_retryDelayMs);
        return;
    }

    qCDebug(MOXStateMachineLog) << logName() << "all retries exhausted";
    emit exhausted();
    if (_exhaustedBehavior == EmitAdvance) {
        // Set before the signals, so that their receivers already read wasSkipped() as true.
        _skipped = true;
        emit skipped();
        emit advance();
    } else {
        emit error();
    }
}
