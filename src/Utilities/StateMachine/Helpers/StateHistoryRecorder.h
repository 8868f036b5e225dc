#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include "StateMachineObserver.h"

class QAbstractState;
class QStateMachine;

/// Keeps a bounded record of the state entries and exits of one machine
/// (switched on by MOX_STATEMACHINE_HISTORY).
class StateHistoryRecorder : public QObject
{
    Q_OBJECT

public:
    enum TransitionReason {
        Entered = 0,
        Exited = 1,
        Timeout = 2,
        Error = 3,
        Signal = 4,
        Event = 5,
        Unknown = 6,
    };
    Q_ENUM(TransitionReason)

    struct Entry {
        QDateTime timestamp;
        QString stateName;
        TransitionReason reason = Unknown;
        QString details;
    };

    StateHistoryRecorder(QStateMachine *machine, QObject *parent = nullptr);
    ~StateHistoryRecorder() override;

    /// Starts recording (once) and observes every state of the machine that exists now.
    void startRecording();
    /// Observes the machine's states created since the last call.
    void attachToStates();

    bool isRecording() const { return _recording; }
    int maxEntries() const { return _maxEntries; }
    void setMaxEntries(int maxEntries);
    QList<Entry> entries() const { return _entries; }
    void clear() { _entries.clear(); }

private slots:
    void _onStateEntered();
    void _onStateExited();

private:
    void _append(QAbstractState *state, TransitionReason reason);

    QStateMachine *_machine = nullptr;
    bool _recording = false;
    int _maxEntries = 1000;
    QList<Entry> _entries;
    StateMachineObserver _observer;
};
