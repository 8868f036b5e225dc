/*
 * Wraps the platform's entry, exit and event hooks with logging, callbacks and virtual hooks. On
 * entry the base class runs first, then the callback, then onEnter(); exit runs in the reverse
 * order.
 */
#include "MOXAbstractState.h"

#include "MOXStateMachine.h"

MOXAbstractState::MOXAbstractState(const QString &name, QState *parent)
    : QState(QState::ExclusiveStates, parent)
{
    setObjectName(name);
}

MOXAbstractState::~MOXAbstractState() = default;

MOXStateMachine *MOXAbstractState::moxStateMachine() const
{
    // Null both when the state has no machine and when the machine is of another type; vehicle()
    // and logName() rely on this.
    return qobject_cast<MOXStateMachine *>(machine());
}

Vehicle *MOXAbstractState::vehicle() const
{
    const MOXStateMachine *const stateMachine = moxStateMachine();
    return stateMachine ? stateMachine->vehicle() : nullptr;
}

QString MOXAbstractState::logName() const
{
    const MOXStateMachine *const stateMachine = moxStateMachine();
    if (!stateMachine) {
        return objectName();
    }
    return QStringLiteral("%1:%2").arg(stateMachine->objectName(), objectName());
}

bool MOXAbstractState::event(QEvent *e)
{
    // A handler that returns true consumes the event, and QState does not see it.
    if (_eventHandler && _eventHandler(e)) {
        return true;
    }
    return QState::event(e);
}

void MOXAbstractState::onEntry(QEvent *event)
{
    QState::onEntry(event);
    qCDebug(MOXStateMachineLog) << "Entered" << logName();
    if (_entryCallback) {
        _entryCallback();
    }
    onEnter();
}

void MOXAbstractState::onExit(QEvent *event)
{
    onLeave();
    if (_exitCallback) {
        _exitCallback();
    }
    QState::onExit(event);
    qCDebug(MOXStateMachineLog) << "Exited" << logName();
}
