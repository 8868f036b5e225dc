/*
 * Starts a child machine on entry, stops it on leaving, and turns its finish or error into this
 * state's advance or error. A child without a parent at construction is owned and deleted here;
 * the weak pointer covers one that was deleted elsewhere. Because a stop can complete after this
 * state was left, the handlers of the child's signals check active() before they act on this state
 * or restart the child.
 */
#include "SubMachineState.h"

#include "MOXStateMachine.h"

#include <memory>

SubMachineState::SubMachineState(const QString &name, QState *parent, MOXStateMachine *childMachine)
    : MOXAbstractState(name, parent)
    , _childMachine(childMachine)
    , _ownsChild(childMachine && !childMachine->parent())
{
    if (_childMachine) {
        // Qt counts a machine whose parent is a state among that state's child states, not as an
        // independent machine.
        Q_ASSERT(!qobject_cast<QState *>(_childMachine->parent()));
        (void) connect(_childMachine, &QState::finished, this, &SubMachineState::_onChildFinished);
        (void) connect(_childMachine, &MOXStateMachine::error, this, &SubMachineState::_onChildError);
    }
}

SubMachineState::~SubMachineState()
{
    if (_ownsChild && _childMachine) {
        delete _childMachine.data();
    }
}

void SubMachineState::onEnter()
{
    if (!_childMachine) {
        qCWarning(MOXStateMachineLog) << logName() << "has no child machine";
        emit error();
        return;
    }
    if (!_childMachine->inProgress()) {
        _childMachine->start();
        return;
    }

    // A stop requested on the previous exit completes from the event loop: start again once
    // the child has really stopped, if this state is still active then.
    _childMachine->stop();
    // The lambda needs the handle that connect() returns only after the lambda exists, so both
    // share it through a pointer; disconnecting makes the restart happen once.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(_childMachine, &MOXStateMachine::inProgressChanged, this, [this, connection]() {
        if (_childMachine->inProgress()) {
            return;
        }
        (void) disconnect(*connection);
        if (active()) {
            _childMachine->start();
        }
    });
}

void SubMachineState::onLeave()
{
    if (_childMachine && _childMachine->isRunning()) {
        _childMachine->stop();
    }
}

void SubMachineState::_onChildFinished()
{
    if (!active()) {
        return;
    }
    qCDebug(MOXStateMachineLog) << logName() << "child machine finished";
    emit advance();
}

void SubMachineState::_onChildError()
{
    if (!active()) {
        return;
    }
    qCDebug(MOXStateMachineLog) << logName() << "child machine error";
    emit childError();
    emit error();
}
