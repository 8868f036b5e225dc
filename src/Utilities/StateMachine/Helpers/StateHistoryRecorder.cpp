/*
 * Keeps a bounded, time-stamped history of the states a state machine enters and leaves. An
 * observer connects the states' signals to two slots, which append an entry and drop the oldest
 * ones beyond the limit.
 */
#include "StateHistoryRecorder.h"

#include <QtStateMachine/QAbstractState>
#include <QtStateMachine/QStateMachine>

StateHistoryRecorder::StateHistoryRecorder(QStateMachine *machine, QObject *parent)
    : QObject(parent)
    , _machine(machine)
{
}

StateHistoryRecorder::~StateHistoryRecorder() = default;

void StateHistoryRecorder::startRecording()
{
    if (_recording) {
        return;
    }
    // Must be set before attaching, because attachToStates does nothing while recording is off.
    _recording = true;
    attachToStates();
}

void StateHistoryRecorder::attachToStates()
{
    if (!_recording || !_machine) {
        return;
    }
    _observer.observeNewStates(_machine, this, &StateHistoryRecorder::_onStateEntered, &StateHistoryRecorder::_onStateExited);
}

void StateHistoryRecorder::setMaxEntries(int maxEntries)
{
    _maxEntries = maxEntries;
    // Lowering the limit trims at once: 5 entries with a limit of 3 lose the 2 oldest. The empty
    // check ends the loop for a negative limit.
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
    // The state is known only as the signal's sender, so a direct call records nothing.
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
