#include "WaitStateBase.h"

#include "MOXStateMachine.h"

WaitStateBase::WaitStateBase(const QString &name, QState *parent, int timeoutMs)
    : MOXState(name, parent)
    , _timeoutMs((timeoutMs < 1) ? 0 : timeoutMs)
{
    _timer.setSingleShot(true);
    (void) connect(&_timer, &QTimer::timeout, this, &WaitStateBase::_onTimeout);
    (void) connect(this, &QAbstractState::entered, this, &WaitStateBase::_onEntered);
    (void) connect(this, &QAbstractState::exited, this, &WaitStateBase::_onExited);
}

WaitStateBase::~WaitStateBase() = default;

void WaitStateBase::onWaitTimeout()
{
    emit timeout();
    emit timedOut();
}

void WaitStateBase::_onEntered()
{
    _completed = false;
    connectWaitSignal();
    onWaitEntered();

    int effectiveTimeout = _timeoutMs;
    if (const MOXStateMachine *const stateMachine = moxStateMachine()) {
        const std::optional<int> override = stateMachine->timeoutOverride(objectName());
        if (override.has_value() && (override.value() >= 0)) {
            qCDebug(MOXStateMachineLog) << logName() << "using timeout override:" << override.value() << "ms";
            effectiveTimeout = override.value();
        }
    }

    // The wait may already be over when onWaitEntered completed it synchronously.
    if ((effectiveTimeout > 0) && !_completed) {
        _timer.start(effectiveTimeout);
    }
}

void WaitStateBase::restartWaitTimer()
{
    if (_completed) {
        return;
    }
    int effectiveTimeout = _timeoutMs;
    if (const MOXStateMachine *const stateMachine = moxStateMachine()) {
        const std::optional<int> override = stateMachine->timeoutOverride(objectName());
        if (override.has_value() && (override.value() >= 0)) {
            effectiveTimeout = override.value();
        }
    }
    if (effectiveTimeout > 0) {
        _timer.start(effectiveTimeout);
    }
}

void WaitStateBase::_onExited()
{
    _timer.stop();
    disconnectWaitSignal();
    onWaitExited();
}

void WaitStateBase::_onTimeout()
{
    if (_completed) {
        return;
    }

    qCWarning(MOXStateMachineLog) << "Timeout" << logName() << "after" << _timer.interval() << "ms";
    if (MOXStateMachine *const stateMachine = moxStateMachine()) {
        stateMachine->recordTimeout(objectName());
    }
    disconnectWaitSignal();
    onWaitTimeout();
}

void WaitStateBase::waitComplete()
{
    if (_completed) {
        return;
    }
    _completed = true;
    _timer.stop();
    disconnectWaitSignal();
    emit completed();
    emit advance();
}

void WaitStateBase::waitFailed()
{
    if (_completed) {
        return;
    }
    _completed = true;
    _timer.stop();
    disconnectWaitSignal();
    emit error();
}
