/*
 * Runs the setup function once the wait is entered and holds the completion connection it hands
 * over until the wait signal is disconnected.
 */
#include "AsyncFunctionState.h"

#include "MOXStateMachine.h"

AsyncFunctionState::AsyncFunctionState(const QString &name, QState *parent, SetupFunction setupFunction, int timeoutMs)
    : WaitStateBase(name, parent, timeoutMs)
    , _setupFunction(std::move(setupFunction))
{
}

AsyncFunctionState::~AsyncFunctionState()
{
    disconnectWaitSignal();
}

void AsyncFunctionState::onWaitEntered()
{
    if (_setupFunction) {
        _setupFunction(this);
    }

    // The setup function may already have completed the wait, hence the first test. With no
    // connection stored and a timeout of 0, nothing set up here would end the wait.
    if (!isWaitCompleted() && !_completionConnection && (timeoutMs() == 0)) {
        qCCritical(MOXStateMachineLog) << logName() << "has no completion connection and no timeout - state may hang indefinitely";
    }
}

void AsyncFunctionState::disconnectWaitSignal()
{
    if (_completionConnection) {
        (void) disconnect(_completionConnection);
        _completionConnection = QMetaObject::Connection();
    }
}
