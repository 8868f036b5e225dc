/*
 * Decides on entry between skipping and starting the action, and drops the connection stored with
 * setCompletionConnection() when the wait is disconnected or the state is destroyed.
 */
#include "SkippableAsyncState.h"

#include "MOXStateMachine.h"

SkippableAsyncState::SkippableAsyncState(const QString &name, QState *parent, SkipPredicate skipPredicate, Action action,
                                         SkipAction skipAction, int timeoutMs)
    : WaitStateBase(name, parent, timeoutMs)
    , _skipPredicate(std::move(skipPredicate))
    , _action(std::move(action))
    , _skipAction(std::move(skipAction))
{
}

SkippableAsyncState::~SkippableAsyncState()
{
    // In a destructor this virtual call resolves to this class's own version.
    disconnectWaitSignal();
}

void SkippableAsyncState::onWaitEntered()
{
    _skipped = false;

    if (_skipPredicate && _skipPredicate()) {
        qCDebug(MOXStateMachineLog) << "Skip condition met, skipping" << logName();
        _skipped = true;
        if (_skipAction) {
            _skipAction();
        }
        // Emitted after the entry has finished, so that the platform machine is not re-entered
        // while it processes this entry.
        (void) QMetaObject::invokeMethod(this, &SkippableAsyncState::skipped, Qt::QueuedConnection);
        return;
    }

    qCDebug(MOXStateMachineLog) << "Condition not met, executing" << logName();
    // The action gets this state so that it can store its connection and later complete the wait;
    // without an action nothing is started here.
    if (_action) {
        _action(this);
    }
}

void SkippableAsyncState::disconnectWaitSignal()
{
    if (_completionConnection) {
        (void) disconnect(_completionConnection);
        _completionConnection = QMetaObject::Connection();
    }
}
