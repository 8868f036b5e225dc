#include "StateMachineProfiler.h"

#include "MOXStateMachine.h"

#include <QtStateMachine/QAbstractState>

StateMachineProfiler::StateMachineProfiler(QStateMachine *machine, QObject *parent)
    : QObject(parent)
    , _machine(machine)
{
    _monotonic.start();
    if (_machine) {
        _connections.append(connect(_machine, &QStateMachine::started, this, &StateMachineProfiler::_onMachineStarted));
        _connections.append(connect(_machine, &QStateMachine::stopped, this, &StateMachineProfiler::_onMachineStopped));
        // A machine that reaches its final state ends its run without being stopped.
        _connections.append(connect(_machine, &QState::finished, this, &StateMachineProfiler::_onMachineStopped));
    }
}

StateMachineProfiler::~StateMachineProfiler()
{
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
}

void StateMachineProfiler::setClock(Clock clock)
{
    _clock = std::move(clock);
}

qint64 StateMachineProfiler::_now() const
{
    return _clock ? _clock() : _monotonic.elapsed();
}

void StateMachineProfiler::enable()
{
    if (_enabled) {
        return;
    }
    _enabled = true;
    attachToStates();
}

void StateMachineProfiler::attachToStates()
{
    if (!_enabled || !_machine) {
        return;
    }
    const QList<QAbstractState *> states = _machine->findChildren<QAbstractState *>();
    for (QAbstractState *state : states) {
        if (_observedStates.contains(state)) {
            continue;
        }
        _observedStates.insert(state);
        _connections.append(connect(state, &QAbstractState::entered, this, &StateMachineProfiler::_onStateEntered));
        _connections.append(connect(state, &QAbstractState::exited, this, &StateMachineProfiler::_onStateExited));
        _connections.append(connect(state, &QObject::destroyed, this, [this, state]() { (void) _observedStates.remove(state); }));
    }
}

void StateMachineProfiler::prepareRun()
{
    if (!_enabled) {
        return;
    }
    _runPrepared = true;
    _beginRun();
}

void StateMachineProfiler::_onMachineStarted()
{
    if (!_enabled) {
        return;
    }
    if (_runPrepared) {
        _runPrepared = false;
        return;
    }
    _beginRun();
}

void StateMachineProfiler::_beginRun()
{
    _machineStartMs = _now();
    qCDebug(MOXStateMachineLog) << "Profiler: Machine started -" << _machine->objectName();
}

void StateMachineProfiler::_onMachineStopped()
{
    if (!_enabled) {
        return;
    }
    _totalRuntimeMs = _now() - _machineStartMs;
    qCDebug(MOXStateMachineLog) << "Profiler: Machine stopped -" << _machine->objectName() << "total runtime:" << _totalRuntimeMs << "ms";
}

void StateMachineProfiler::_onStateEntered()
{
    QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (!_enabled || !state) {
        return;
    }
    const QString name = state->objectName();
    _currentStateName = name;
    _stateStartMs = _now();
    StateStats &stats = _statistics[name];
    stats.stateName = name;
    ++stats.entryCount;
    stats.lastEntryTimeMs = _stateStartMs - _machineStartMs;
    ++_transitionCount;
}

void StateMachineProfiler::_onStateExited()
{
    QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (!_enabled || !state) {
        return;
    }
    const qint64 duration = _now() - _stateStartMs;
    StateStats &stats = _statistics[state->objectName()];
    stats.stateName = state->objectName();
    stats.totalTimeMs += duration;
    stats.minTimeMs = std::min(stats.minTimeMs, duration);
    stats.maxTimeMs = std::max(stats.maxTimeMs, duration);
}
