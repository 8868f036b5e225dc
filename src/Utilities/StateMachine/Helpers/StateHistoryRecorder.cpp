#include "StateHistoryRecorder.h"

#include <QtStateMachine/QAbstractState>
#include <QtStateMachine/QStateMachine>

StateHistoryRecorder::StateHistoryRecorder(QStateMachine *machine, QObject *parent)
    : QObject(parent)
    , _machine(machine)
{
}

StateHistoryRecorder::~StateHistoryRecorder()
{
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
}

void StateHistoryRecorder::startRecording()
{
    if (_recording) {
        return;
    }
    _recording = true;
    attachToStates();
}

void StateHistoryRecorder::attachToStates()
{
    if (!_recording || !_machine) {
        return;
    }
    const QList<QAbstractState *> states = _machine->findChildren<QAbstractState *>();
    for (QAbstractState *state : states) {
        if (_observedStates.contains(state)) {
            continue;
        }
        _observedStates.insert(state);
        _connections.append(connect(state, &QAbstractState::entered, this, &StateHistoryRecorder::_onStateEntered));
        _connections.append(connect(state, &QAbstractState::exited, this, &StateHistoryRecorder::_onStateExited));
        _connections.append(connect(state, &QObject::destroyed, this, [this, state]() { (void) _observedStates.remove(state); }));
    }
}

void StateHistoryRecorder::setMaxEntries(int maxEntries)
{
    _maxEntries = maxEntries;
    while ((_entries.size() > _maxEntries) && !_entries.isEmpty()) {
        _entries.removeFirst();
    }
}

void StateHistoryRecorder::_append(QAbstractState *state, TransitionReason reason)
{
    Entry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.stateName = state->objectName();
    entry.reason = reason;
    _entries.append(entry);
    while ((_entries.size() > _maxEntries) && !_entries.isEmpty()) {
        _entries.removeFirst();
    }
}

void StateHistoryRecorder::_onStateEntered()
{
    QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (_recording && state) {
        _append(state, Entered);
    }
}

void StateHistoryRecorder::_onStateExited()
{
    QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (_recording && state) {
        _append(state, Exited);
    }
}
