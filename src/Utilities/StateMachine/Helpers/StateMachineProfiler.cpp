#include "StateMachineProfiler.h"

#include "MOXStateMachine.h"

#include <QtStateMachine/QAbstractState>

StateMachineProfiler::StateMachineProfiler(QStateMachine *machine, QObject *parent)
    : QObject(parent)
    , _machine(machine)
{
    _monotonic.start();
    if (_machine) {
        _observer.observeRun(_machine, this, &StateMachineProfiler::_onMachineStarted, &StateMachineProfiler::_onMachineStopped);
    }
}

StateMachineProfiler::~StateMachineProfiler() = default;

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
    _observer.observeNewStates(_machine, this, &StateMachineProfiler::_onStateEntered, &StateMachineProfiler::_onStateExited);
}

void StateMachineProfiler::prepareRun()
{
    if (!_enabled) {
        return;
    }
    _observer.notePreparedRun();
    _beginRun();
}

void StateMachineProfiler::_onMachineStarted()
{
    if (_enabled && _observer.runBeginsAtStart()) {
        _beginRun();
    }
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
