/*
 * Listens to the machine's named events while waiting and completes on the first expected one. The
 * connection exists only between the connect and disconnect hooks, so events emitted before it are
 * not seen.
 */
#include "EventQueuedState.h"

#include "MOXStateMachine.h"

EventQueuedState::EventQueuedState(const QString &name, QState *parent, const QSet<QString> &expectedEvents, int timeoutMs)
    : WaitStateBase(name, parent, timeoutMs)
    , _expectedEvents(expectedEvents)
{
}

EventQueuedState::~EventQueuedState()
{
    disconnectWaitSignal();
}

void EventQueuedState::connectWaitSignal()
{
    // Drops any earlier connection first, since a second one would deliver each event twice.
    disconnectWaitSignal();
    _receivedEvent.clear();
    if (MOXStateMachine *const stateMachine = moxStateMachine()) {
        _eventConnection = connect(stateMachine, &MOXStateMachine::machineEvent, this, &EventQueuedState::_onMachineEvent);
    }
}

void EventQueuedState::disconnectWaitSignal()
{
    if (_eventConnection) {
        (void) disconnect(_eventConnection);
        _eventConnection = QMetaObject::Connection();
    }
}

void EventQueuedState::_onMachineEvent(const QString &eventName)
{
    if (!_expectedEvents.contains(eventName)) {
        return;
    }
    qCDebug(MOXStateMachineLog) << logName() << "received expected event:" << eventName;
    // Stored before the signal, so that slots of eventReceived can already read receivedEvent().
    _receivedEvent = eventName;
    emit eventReceived(eventName);
    waitComplete();
}
