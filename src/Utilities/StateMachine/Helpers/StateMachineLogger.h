#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include "StateMachineObserver.h"

#include <functional>
#include <memory>

class QAbstractState;
class QFile;
class QStateMachine;
class QTextStream;

/// Writes one formatted line per machine or state event of one machine
/// (switched on by MOX_STATEMACHINE_LOG).
class StateMachineLogger : public QObject
{
    Q_OBJECT

public:
    enum LogLevel {
        Silent = 0,
        Error = 1,
        Normal = 2,
        Verbose = 3,
        Trace = 4,
    };
    Q_ENUM(LogLevel)

    enum EventType {
        StateEntered = 1,
        StateExited = 2,
        Transition = 4,
        SignalEvent = 8,
        TimeoutEvent = 16,
        ErrorEvent = 32,
        MachineStarted = 64,
        MachineStopped = 128,
        RetryEvent = 256,
        ProgressEvent = 512,
    };
    Q_ENUM(EventType)

    struct LogEntry {
        QDateTime timestamp;
        qint64 elapsedMs = 0;
        LogLevel level = Normal;
        int kind = 0;
        QString machineName;
        QString stateName;
        QString previousState;
        QString message;
        QString trigger;
        qint64 durationMs = 0;
        QJsonObject context;
        int depth = 0;
    };

    using OutputHandler = std::function<void(const LogEntry &)>;
    /// Monotonic milliseconds; replaceable so that durations can be checked exactly.
    using Clock = std::function<qint64()>;

    StateMachineLogger(QStateMachine *machine, QObject *parent = nullptr);
    ~StateMachineLogger() override;

    /// Enables the logger (once) and observes the machine and every state that exists now.
    void enable();
    /// Observes the machine's states created since the last call.
    void attachToStates();
    /// Called by the machine just before it starts: the run's clock, depth and entry times start
    /// here, so that the initial states (entered before the platform reports the start) are
    /// measured within the run.
    void prepareRun();
    bool isEnabled() const { return _enabled; }

    static QString formatEntry(const LogEntry &entry, bool colors, bool timestamps, bool indentation);

    /// Records, formats and writes an entry (also for kinds the logger does not produce itself).
    void logEntry(const LogEntry &entry) { _log(entry); }

    // Configuration; the defaults are what the environment switch gives.
    void setLogLevel(LogLevel level) { _logLevel = level; }
    LogLevel logLevel() const { return _logLevel; }
    void setEventFilter(quint32 mask) { _eventFilter = mask; }
    quint32 eventFilter() const { return _eventFilter; }
    void setColorsEnabled(bool enabled) { _colors = enabled; }
    void setTimestampsEnabled(bool enabled) { _timestamps = enabled; }
    void setIndentationEnabled(bool enabled) { _indentation = enabled; }
    void excludeState(const QString &stateName) { _excludedStates.insert(stateName); }
    void setStateLogLevel(const QString &stateName, LogLevel level) { _stateLogLevels.insert(stateName, level); }
    bool setLogFile(const QString &path);
    void setOutputHandler(OutputHandler handler) { _outputHandler = std::move(handler); }
    void setBufferSize(int maxEntries);
    void setClock(Clock clock);

    QList<LogEntry> bufferedEntries() const { return _buffer; }
    int eventCount(int kind) const { return _counters.value(kind, 0); }

private slots:
    void _onMachineStarted();
    void _onMachineStopped();
    void _onStateEntered();
    void _onStateExited();

private:
    void _log(const LogEntry &entry);
    void _beginRun();
    qint64 _elapsed() const;
    void _restartElapsed();
    LogLevel _effectiveLevel(const QString &stateName) const;
    bool _passes(int kind) const { return (_eventFilter & static_cast<quint32>(kind)) != 0; }

    QStateMachine *_machine = nullptr;
    bool _enabled = false;
    LogLevel _logLevel = Normal;
    quint32 _eventFilter = 0xFFFF;
    bool _colors = false;
    bool _timestamps = true;
    bool _indentation = true;
    QSet<QString> _excludedStates;
    QHash<QString, LogLevel> _stateLogLevels;
    std::unique_ptr<QFile> _logFile;
    std::unique_ptr<QTextStream> _logStream;
    OutputHandler _outputHandler;
    QList<LogEntry> _buffer;
    int _maxBufferSize = 0;
    QElapsedTimer _elapsedTimer;
    Clock _clock;
    qint64 _clockStartMs = 0;
    QHash<QString, qint64> _entryTimes;
    QString _lastStateName;
    int _depth = 0;
    QHash<int, int> _counters;
    StateMachineObserver _observer;
};
