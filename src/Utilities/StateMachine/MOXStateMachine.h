#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtStateMachine/QStateMachine>

#include <functional>
#include <optional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXStateMachineLog)

class Vehicle;
class MOXState;
class FunctionState;
class MOXFinalState;
class ErrorRecoveryState;
class StateHistoryRecorder;
class StateMachineProfiler;
class StateMachineLogger;

/// Base of every sequenced protocol exchange (initial connect, parameter requests, component
/// information). Adds to the platform machine a guarded start with an observable in-progress
/// flag, entry/exit/event callbacks, weighted progress that never moves backwards during a run,
/// a bounded history of entered state names, per-state timeout overrides and counters, an
/// optional global error state, and the diagnostics switched on by the environment variables
/// MOX_STATEMACHINE_HISTORY, MOX_STATEMACHINE_PROFILE and MOX_STATEMACHINE_LOG.
class MOXStateMachine : public QStateMachine
{
    Q_OBJECT
    Q_PROPERTY(QString currentStateName READ currentStateName NOTIFY currentStateNameChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressUpdate)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inProgressChanged)
    Q_PROPERTY(QStringList stateHistory READ stateHistory NOTIFY stateHistoryChanged)

public:
    using EntryCallback = std::function<void()>;
    using ExitCallback = std::function<void()>;
    using EventHandler = std::function<bool(QEvent *)>;
    using ProgressWeights = QList<QPair<QAbstractState *, int>>;

    MOXStateMachine(const QString &machineName, Vehicle *vehicle, QObject *parent = nullptr);
    ~MOXStateMachine() override;

    Vehicle *vehicle() const { return _vehicle; }

    QString currentStateName() const;
    float progress() const { return _lastProgress; }
    bool inProgress() const { return _inProgress; }
    QStringList stateHistory() const { return _stateHistory; }
    int stateHistoryLimit() const { return _stateHistoryLimit; }

    // Weighted progress
    void setProgressWeights(const ProgressWeights &weights);
    void setSubProgress(float subProgress);
    void resetProgress();

    // Timeouts of the wait states
    void setTimeoutOverride(const QString &stateName, int timeoutMs);
    void removeTimeoutOverride(const QString &stateName);
    std::optional<int> timeoutOverride(const QString &stateName) const;
    void recordTimeout(const QString &stateName);
    int timeoutCount(const QString &stateName) const { return _timeoutCounts.value(stateName, 0); }

    // Error routing and lifetime
    QAbstractState *globalErrorState() const { return _globalErrorState; }
    void setGlobalErrorState(QAbstractState *state) { _globalErrorState = state; }
    bool deleteOnStop() const { return _deleteOnStop; }
    void setDeleteOnStop(bool deleteOnStop) { _deleteOnStop = deleteOnStop; }

    /// Adds a transition from the state's error signal to the global error state when one is set
    /// and the state has no local error state. The add-state operations call it; user code that
    /// creates its own states calls it too.
    void connectGlobalErrorState(MOXState *state);

    void setOnEntry(EntryCallback callback) { _entryCallback = std::move(callback); }
    void setOnExit(ExitCallback callback) { _exitCallback = std::move(callback); }
    void setEventHandler(EventHandler handler) { _eventHandler = std::move(handler); }

    // State creation
    FunctionState *addFunctionState(const QString &name, std::function<void()> function);
    MOXFinalState *addFinalState(const QString &name = QString());
    ErrorRecoveryState *addErrorRecoveryState(const QString &name,
                                              std::function<bool()> action,
                                              std::function<bool()> fallback = {},
                                              std::function<void()> rollback = {});

    // Diagnostics (normally switched on by the environment at construction)
    StateHistoryRecorder *historyRecorder() const { return _historyRecorder; }
    StateMachineProfiler *profiler() const { return _profiler; }
    StateMachineLogger *logger() const { return _logger; }
    StateHistoryRecorder *enableHistoryRecorder();
    StateMachineProfiler *enableProfiler();
    StateMachineLogger *enableLogger();

public slots:
    /// Starts the machine unless it is already in progress or has nothing to enter. The states
    /// are entered from the event loop, not inside this call.
    void start();

signals:
    void error();
    void progressUpdate(float progress);
    void machineEvent(const QString &eventName);
    void currentStateNameChanged();
    void inProgressChanged();
    void stateHistoryChanged();

protected:
    bool event(QEvent *e) override;
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

    virtual void onEnter() {}
    virtual void onLeave() {}

private slots:
    void _onStarted();
    void _onStopped();
    void _onFinished();
    void _onProgressStateEntered();

private:
    float _computeProgress() const;
    void _emitProgressIfHigher();
    void _setInProgress(bool inProgress);
    void _attachDiagnosticsToStates();

    Vehicle *_vehicle = nullptr;
    QPointer<QAbstractState> _globalErrorState;
    bool _deleteOnStop = false;
    bool _inProgress = false;
    EntryCallback _entryCallback;
    ExitCallback _exitCallback;
    EventHandler _eventHandler;

    QList<QAbstractState *> _progressStates;
    QList<int> _progressWeights;
    int _totalWeight = 0;
    int _currentProgressIndex = -1;
    float _subProgress = 0.0f;
    float _lastProgress = 0.0f;

    QStringList _stateHistory;
    const int _stateHistoryLimit = 20;

    QHash<QString, int> _timeoutOverrides;
    QHash<QString, int> _timeoutCounts;

    StateHistoryRecorder *_historyRecorder = nullptr;
    StateMachineProfiler *_profiler = nullptr;
    StateMachineLogger *_logger = nullptr;
};
