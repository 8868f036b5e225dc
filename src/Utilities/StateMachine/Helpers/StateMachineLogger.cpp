#include "StateMachineLogger.h"

#include "MOXStateMachine.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtStateMachine/QAbstractState>

namespace StateMachineLoggerFormat {

const QString escape = QString(QChar(27));

QString colorFor(int kind)
{
    switch (kind) {
    case StateMachineLogger::StateEntered: return escape + QStringLiteral("[32m");
    case StateMachineLogger::StateExited: return escape + QStringLiteral("[34m");
    case StateMachineLogger::Transition: return escape + QStringLiteral("[36m");
    case StateMachineLogger::SignalEvent: return escape + QStringLiteral("[35m");
    case StateMachineLogger::TimeoutEvent: return escape + QStringLiteral("[33m");
    case StateMachineLogger::ErrorEvent: return escape + QStringLiteral("[1;31m");
    case StateMachineLogger::MachineStarted: return escape + QStringLiteral("[32m");
    case StateMachineLogger::MachineStopped: return escape + QStringLiteral("[34m");
    case StateMachineLogger::RetryEvent: return escape + QStringLiteral("[33m");
    case StateMachineLogger::ProgressEvent: return escape + QStringLiteral("[36m");
    default: return escape + QStringLiteral("[37m");
    }
}

QString textFor(const StateMachineLogger::LogEntry &entry)
{
    switch (entry.kind) {
    case StateMachineLogger::StateEntered:
        return QStringLiteral("▶ Entered %1").arg(entry.stateName);
    case StateMachineLogger::StateExited: {
        QString text = QStringLiteral("◀ Exited %1").arg(entry.stateName);
        if (entry.durationMs > 0) {
            text += QStringLiteral(" (duration: %1ms)").arg(entry.durationMs);
        }
        return text;
    }
    case StateMachineLogger::Transition: {
        QString text = QStringLiteral("→ Transition %1 -> %2").arg(entry.previousState, entry.stateName);
        if (!entry.trigger.isEmpty()) {
            text += QStringLiteral(" [%1]").arg(entry.trigger);
        }
        return text;
    }
    case StateMachineLogger::SignalEvent:
        return QStringLiteral("⚡ Signal: %1").arg(entry.message);
    case StateMachineLogger::TimeoutEvent:
        return QStringLiteral("⏱ Timeout in %1").arg(entry.stateName);
    case StateMachineLogger::ErrorEvent: {
        QString text = QStringLiteral("✖ Error in %1").arg(entry.stateName);
        if (!entry.message.isEmpty()) {
            text += QStringLiteral(": %1").arg(entry.message);
        }
        return text;
    }
    case StateMachineLogger::MachineStarted:
        return QStringLiteral("▷ Machine started: %1").arg(entry.machineName);
    case StateMachineLogger::MachineStopped:
        return QStringLiteral("□ Machine stopped: %1").arg(entry.machineName);
    case StateMachineLogger::RetryEvent: {
        QString text = QStringLiteral("↻ Retry in %1").arg(entry.stateName);
        if (!entry.message.isEmpty()) {
            text += QStringLiteral(": %1").arg(entry.message);
        }
        return text;
    }
    case StateMachineLogger::ProgressEvent:
        return QStringLiteral("◐ Progress: %1").arg(entry.message);
    default:
        return entry.message;
    }
}

} // namespace StateMachineLoggerFormat

StateMachineLogger::StateMachineLogger(QStateMachine *machine, QObject *parent)
    : QObject(parent)
    , _machine(machine)
{
}

StateMachineLogger::~StateMachineLogger()
{
    _logStream.reset();
    if (_logFile) {
        _logFile->close();
    }
}

void StateMachineLogger::setClock(Clock clock)
{
    _clock = std::move(clock);
    _restartElapsed();
}

qint64 StateMachineLogger::_elapsed() const
{
    if (_clock) {
        return _clock() - _clockStartMs;
    }
    return _elapsedTimer.isValid() ? _elapsedTimer.elapsed() : 0;
}

void StateMachineLogger::_restartElapsed()
{
    if (_clock) {
        _clockStartMs = _clock();
    }
    _elapsedTimer.restart();
}

void StateMachineLogger::enable()
{
    if (_enabled) {
        return;
    }
    _enabled = true;
    if (_machine) {
        _observer.observeRun(_machine, this, &StateMachineLogger::_onMachineStarted, &StateMachineLogger::_onMachineStopped);
    }
    attachToStates();
    _restartElapsed();
}

void StateMachineLogger::attachToStates()
{
    if (!_enabled || !_machine) {
        return;
    }
    _observer.observeNewStates(_machine, this, &StateMachineLogger::_onStateEntered, &StateMachineLogger::_onStateExited);
}

bool StateMachineLogger::setLogFile(const QString &path)
{
    _logStream.reset();
    _logFile.reset();
    if (path.isEmpty()) {
        return true;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCWarning(MOXStateMachineLog) << "Cannot open state machine log file" << path << file->errorString();
        return false;
    }
    _logFile = std::move(file);
    _logStream = std::make_unique<QTextStream>(_logFile.get());
    return true;
}

void StateMachineLogger::setBufferSize(int maxEntries)
{
    _maxBufferSize = maxEntries;
    while ((_maxBufferSize >= 0) && (_buffer.size() > _maxBufferSize)) {
        _buffer.removeFirst();
    }
}

StateMachineLogger::LogLevel StateMachineLogger::_effectiveLevel(const QString &stateName) const
{
    return _stateLogLevels.value(stateName, _logLevel);
}

void StateMachineLogger::prepareRun()
{
    if (!_enabled) {
        return;
    }
    _observer.notePreparedRun();
    _beginRun();
}

void StateMachineLogger::_onMachineStarted()
{
    if (_enabled && _observer.runBeginsAtStart()) {
        _beginRun();
    }
}

void StateMachineLogger::_beginRun()
{
    if (!_passes(MachineStarted)) {
        return;
    }
    _restartElapsed();
    _depth = 0;
    _lastStateName.clear();
    _entryTimes.clear();

    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.elapsedMs = 0;
    entry.kind = MachineStarted;
    entry.machineName = _machine->objectName();
    _log(entry);
}

void StateMachineLogger::_onMachineStopped()
{
    if (!_enabled || !_passes(MachineStopped)) {
        return;
    }
    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.elapsedMs = _elapsed();
    entry.kind = MachineStopped;
    entry.machineName = _machine->objectName();
    _log(entry);
}

void StateMachineLogger::_onStateEntered()
{
    const QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (!_enabled || !state) {
        return;
    }
    const QString name = state->objectName();
    if (_excludedStates.contains(name) || (_effectiveLevel(name) < Normal)) {
        return;
    }

    const qint64 elapsed = _elapsed();
    _entryTimes.insert(name, elapsed);
    if (!_passes(StateEntered)) {
        _lastStateName = name;
        return;
    }

    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.elapsedMs = elapsed;
    entry.kind = StateEntered;
    entry.machineName = _machine->objectName();
    entry.stateName = name;
    entry.previousState = _lastStateName;
    entry.depth = _depth;
    _log(entry);

    _lastStateName = name;
    ++_depth;
}

void StateMachineLogger::_onStateExited()
{
    const QAbstractState *const state = qobject_cast<QAbstractState *>(sender());
    if (!_enabled || !state) {
        return;
    }
    const QString name = state->objectName();
    if (_excludedStates.contains(name)) {
        return;
    }
    _depth = std::max(0, _depth - 1);
    if ((_effectiveLevel(name) < Normal) || !_passes(StateExited)) {
        return;
    }

    const qint64 elapsed = _elapsed();
    qint64 duration = 0;
    const auto it = _entryTimes.constFind(name);
    if (it != _entryTimes.cend()) {
        duration = elapsed - it.value();
        (void) _entryTimes.remove(name);
    }

    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.elapsedMs = elapsed;
    entry.kind = StateExited;
    entry.machineName = _machine->objectName();
    entry.stateName = name;
    entry.durationMs = duration;
    entry.depth = _depth;
    _log(entry);
}

void StateMachineLogger::_log(const LogEntry &entry)
{
    ++_counters[entry.kind];

    if (_maxBufferSize > 0) {
        _buffer.append(entry);
        while (_buffer.size() > _maxBufferSize) {
            _buffer.removeFirst();
        }
    }

    const QString line = formatEntry(entry, _colors, _timestamps, _indentation);
    qCDebug(MOXStateMachineLog).noquote() << line;

    if (_logStream) {
        *_logStream << formatEntry(entry, false, _timestamps, _indentation) << '\n';
        _logStream->flush();
    }

    if (_outputHandler) {
        _outputHandler(entry);
    }
}

QString StateMachineLogger::formatEntry(const LogEntry &entry, bool colors, bool timestamps, bool indentation)
{
    QString line;

    if (timestamps) {
        const QString stamp = QStringLiteral("[+%1]").arg(static_cast<double>(entry.elapsedMs) / 1000.0, 7, 'f', 3, QLatin1Char(' '));
        if (colors) {
            line += QStringLiteral("%1%2%3 ").arg(StateMachineLoggerFormat::escape + QStringLiteral("[90m"), stamp, StateMachineLoggerFormat::escape + QStringLiteral("[0m"));
        } else {
            line += stamp + QLatin1Char(' ');
        }
    }

    if (indentation && (entry.depth > 0)) {
        line += QString(entry.depth * 2, QLatin1Char(' '));
    }

    const QString text = StateMachineLoggerFormat::textFor(entry);
    if (colors) {
        line += QStringLiteral("%1%2%3").arg(StateMachineLoggerFormat::colorFor(entry.kind), text, StateMachineLoggerFormat::escape + QStringLiteral("[0m"));
    } else {
        line += text;
    }

    return line;
}
