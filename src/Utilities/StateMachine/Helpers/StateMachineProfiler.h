#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include "StateMachineObserver.h"

#include <functional>
#include <limits>

class QAbstractState;
class QStateMachine;

/// Measures the run time of one machine and of each of its states
/// (switched on by MOX_STATEMACHINE_PROFILE).
class StateMachineProfiler : public QObject
{
    Q_OBJECT

public:
    struct StateStats {
        QString stateName;
        int entryCount = 0;
        qint64 totalTimeMs = 0;
        qint64 minTimeMs = std::numeric_limits<qint64>::max();
        qint64 maxTimeMs = 0;
        qint64 lastEntryTimeMs = 0;
    };

    /// Monotonic milliseconds; replaceable so that durations can be checked exactly.
    using Clock = std::function<qint64()>;

    StateMachineProfiler(QStateMachine *machine, QObject *parent = nullptr);
    ~StateMachineProfiler() override;

    /// Enables the profiler (once) and observes every state of the machine that exists now.
    void enable();
    /// Observes the machine's states created since the last call.
    void attachToStates();
    /// Called by the machine just before it starts, so that the initial states (entered before
    /// the platform reports the start) are timed within the run.
    void prepareRun();
    bool isEnabled() const { return _enabled; }

    void setClock(Clock clock);

    QHash<QString, StateStats> statistics() const { return _statistics; }
    qint64 totalRuntimeMs() const { return _totalRuntimeMs; }
    int transitionCount() const { return _transitionCount; }
    QString currentStateName() const { return _currentStateName; }

private slots:
    void _onMachineStarted();
    void _onMachineStopped();
    void _onStateEntered();
    void _onStateExited();

private:
    qint64 _now() const;
    void _beginRun();

    QStateMachine *_machine = nullptr;
    bool _enabled = false;
    QHash<QString, StateStats> _statistics;
    QElapsedTimer _monotonic;
    Clock _clock;
    qint64 _machineStartMs = 0;
    qint64 _stateStartMs = 0;
    qint64 _totalRuntimeMs = 0;
    int _transitionCount = 0;
    QString _currentStateName;
    StateMachineObserver _observer;
};
