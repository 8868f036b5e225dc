#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtStateMachine/QAbstractState>
#include <QtStateMachine/QStateMachine>

/// The observing part shared by the machine's diagnostic helpers (logger, profiler, history):
/// connects a helper's slots to the machine's run and to each of its states, every state once,
/// forgets states as they are destroyed, and drops every connection when it goes.
class StateMachineObserver
{
public:
    StateMachineObserver() = default;
    StateMachineObserver(const StateMachineObserver &) = delete;
    StateMachineObserver &operator=(const StateMachineObserver &) = delete;
    ~StateMachineObserver()
    {
        for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
            (void) QObject::disconnect(connection);
        }
    }

    /// Calls `onStarted` when the machine starts and `onStopped` when it stops or reaches its
    /// final state (which ends the run without a stop).
    template<typename Receiver>
    void observeRun(QStateMachine *machine, Receiver *receiver, void (Receiver::*onStarted)(), void (Receiver::*onStopped)())
    {
        _connections.append(QObject::connect(machine, &QStateMachine::started, receiver, onStarted));
        _connections.append(QObject::connect(machine, &QStateMachine::stopped, receiver, onStopped));
        _connections.append(QObject::connect(machine, &QState::finished, receiver, onStopped));
    }

    /// Connects `onEntered` and `onExited` to the machine's states not observed yet.
    template<typename Receiver>
    void observeNewStates(QStateMachine *machine, Receiver *receiver, void (Receiver::*onEntered)(), void (Receiver::*onExited)())
    {
        const QList<QAbstractState *> states = machine->findChildren<QAbstractState *>();
        for (QAbstractState *state : states) {
            if (_observedStates.contains(state)) {
                continue;
            }
            _observedStates.insert(state);
            _connections.append(QObject::connect(state, &QAbstractState::entered, receiver, onEntered));
            _connections.append(QObject::connect(state, &QAbstractState::exited, receiver, onExited));
            _connections.append(QObject::connect(state, &QObject::destroyed, receiver, [this, state]() { (void) _observedStates.remove(state); }));
        }
    }

    /// A run begins once: at prepareRun() just before the machine starts (so that the initial
    /// states fall within it) or, when the machine was started without it, on its started signal.
    void notePreparedRun() { _runPrepared = true; }
    /// On the machine's started signal: whether the run still has to begin.
    bool runBeginsAtStart()
    {
        if (_runPrepared) {
            _runPrepared = false;
            return false;
        }
        return true;
    }

private:
    bool _runPrepared = false;
    QList<QMetaObject::Connection> _connections;
    QSet<QAbstractState *> _observedStates;
};
