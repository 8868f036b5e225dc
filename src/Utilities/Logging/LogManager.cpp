/*
 * Collects log messages from any thread and brings them to the log model, the disk log and
 * exports. messageHandler builds an entry, pushes it into a lock-free queue and posts _drainQueue,
 * which runs on the manager's thread and hands the entries to _handleEntry. That feeds the model
 * and, with disk logging on, _diskQueue, which a timer empties through _flushToDisk into the file
 * writer. The writer reports errors, dropped blocks and file sizes back; errors pause the disk log
 * and sizes trigger rotation. Full queues discard entries but count them, and the loss is logged
 * later.
 */
#include "LogManager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>
#include <QtQml/QJSEngine>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "LogManagerSettingsSource.h"
#include "LogModel.h"
#include "MOXFileWriter.h"

MOX_LOGGING_CATEGORY(LogManagerLog, "Utilities.LogManager")

namespace {

// Process clock for the entries' elapsed milliseconds: started during the static pass, so
// elapsed times count from process start, not from main.
struct MOXLogProcessClock
{
    MOXLogProcessClock() { timer.start(); }
    QElapsedTimer timer;
};

// A local static, so the clock is also ready when a static initialiser of another source file logs
// before this one has been initialised.
const MOXLogProcessClock &moxLogProcessClock()
{
    static const MOXLogProcessClock clock;
    return clock;
}

// Its initialiser is the call that starts the clock at load. Without it the first entry logged
// would start the clock and read about 0 ms.
const MOXLogProcessClock &moxLogProcessClockAtLoad = moxLogProcessClock();

// Hand-over state read by the message handler on any thread. The handler never takes a lock:
// it announces itself in moxLogHandlersInFlight before it reads the manager pointer, and the
// destructor clears the pointer and then waits until no handler is between reading the pointer
// and posting to it. Every post therefore reaches a live object; posts still queued when the
// object dies are discarded by QObject's destructor.
std::atomic<LogManager *> moxLogManagerInstance{nullptr};
std::atomic<int> moxLogHandlersInFlight{0};
std::atomic<QtMessageHandler> moxLogPreviousHandler{nullptr};
std::atomic<bool> moxLogOutputEnabled{false};
// Entries counted from the handler's reservation until _drainQueue pops them. This is the number
// compared with the maximum.
std::atomic<qint64> moxLogQueuedEntries{0};
std::atomic<qint64> moxLogMaxQueuedEntries{LogManager::defaultMaxQueuedEntries};
std::atomic<qint64> moxLogDroppedEntries{0};

QString moxLogFileBaseName(const char *file)
{
    if (!file) {
        return QString();
    }
    const char *slash = std::strrchr(file, '/');
    return QString::fromUtf8(slash ? slash + 1 : file);
}

// Makes an entry for the manager's own reports. They go straight to _handleEntry or the disk block
// rather than through the message handler, so a report about a full queue needs no room in that
// queue.
LogEntry moxLogSyntheticEntry(LogEntry::Level level, const QString &message)
{
    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.level = level;
    entry.category = QStringLiteral("Utilities.LogManager");
    entry.message = message;
    entry.threadId = quintptr(QThread::currentThreadId());
    entry.elapsedMs = LogManager::processElapsedMs();
    entry.updateFormatted();
    return entry;
}

} // namespace

qint64 LogManager::processElapsedMs()
{
    return moxLogProcessClock().timer.elapsed();
}

// Null until a manager's constructor has finished its work, and again from the start of its
// destructor.
LogManager *LogManager::instance()
{
    return moxLogManagerInstance.load();
}

// Hands QML the existing manager instead of making one, so the program must have built it before
// the QML engine asks.
LogManager *LogManager::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine)
    Q_UNUSED(jsEngine)
    LogManager *manager = instance();
    if (!manager) {
        qCCritical(LogManagerLog) << "LogManager must be initialized before QML requests it";
        return nullptr;
    }
    // Without this the QML engine could treat the object as its own and delete it while C++ code
    // still uses it.
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void LogManager::setPreviousHandler(QtMessageHandler handler)
{
    moxLogPreviousHandler.store(handler);
}

void LogManager::setLogOutput(bool enabled)
{
    moxLogOutputEnabled.store(enabled);
}

// At least 1, because a maximum of 0 would make the handler refuse every entry.
void LogManager::setMaxQueuedEntries(qint64 max)
{
    moxLogMaxQueuedEntries.store(qMax<qint64>(1, max));
}

qint64 LogManager::droppedQueuedEntries()
{
    return moxLogDroppedEntries.load();
}

// Runs on whichever thread logs, possibly on several at once, so it touches only atomics, the
// lock-free queue and its own locals. The earlier handler and stderr are served first and get the
// message even when no manager exists.
void LogManager::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler previous = moxLogPreviousHandler.load()) {
        previous(type, context, message);
    }

    if (moxLogOutputEnabled.load(std::memory_order_relaxed)) {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        // The line and its newline go out in one call, and are flushed at once because Qt ends the
        // process after a fatal message has been handled.
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }

    // A shortcut that saves building an entry nobody takes. It guarantees nothing for later: the
    // manager may go away after it, so the pointer is read again below.
    if (!moxLogManagerInstance.load()) {
        return;
    }
    // Compares the first 8 characters, so sub-categories such as "qt.quick.layouts" are left out
    // as well. Their messages have already reached the previous handler and stderr above.
    if (context.category && std::strncmp(context.category, "qt.quick", 8) == 0) {
        return;
    }

    // The entry is built before the handler announces itself, which keeps the stretch the
    // destructor may have to wait for short.
    LogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.level = LogEntry::levelFromMsgType(type);
    entry.category = context.category ? QString::fromLatin1(context.category) : QString();
    entry.message = message;
    entry.file = moxLogFileBaseName(context.file);
    entry.function = context.function ? QString::fromLatin1(context.function) : QString();
    entry.line = context.line;
    entry.threadId = quintptr(QThread::currentThreadId());
    entry.elapsedMs = processElapsedMs();
    entry.updateFormatted();

    // The order matters: count first, then read the pointer. Either this handler sees the null
    // stored by the destructor, or the destructor sees the count and waits. Reading first would
    // leave a gap in which the manager could be destroyed.
    moxLogHandlersInFlight.fetch_add(1);
    LogManager *const manager = moxLogManagerInstance.load();
    if (manager) {
        // fetch_add returns the old count. With a maximum of 2, old counts 0 and 1 are queued; an
        // old count of 2 is refused, the reservation is taken back and the drop is counted.
        if (moxLogQueuedEntries.fetch_add(1) < moxLogMaxQueuedEntries.load(std::memory_order_relaxed)) {
            auto *node = new LogEntryQueue::Node;
            node->entry = std::move(entry);
            manager->_incoming.push(node);
            // One posted call drains everything queued until it runs.
            if (!manager->_drainScheduled.exchange(true)) {
                QMetaObject::invokeMethod(manager, &LogManager::_drainQueue, Qt::QueuedConnection);
            }
        } else {
            moxLogQueuedEntries.fetch_sub(1);
            moxLogDroppedEntries.fetch_add(1);
        }
    }
    moxLogHandlersInFlight.fetch_sub(1);
}

// Returns the rules it installed, or an empty string when the variable is unset, empty or not
// understood; the filter rules are then left alone. Case and surrounding blanks do not matter, so
// " Warn " works like "warning".
QString LogManager::applyLogLevelEnvironment()
{
    const QByteArray raw = qgetenv("MOX_LOG_LEVEL");
    if (raw.isEmpty()) {
        return QString();
    }
    const QString value = QString::fromUtf8(raw).toLower().trimmed();
    QString rules;
    if (value == QLatin1String("trace") || value == QLatin1String("debug")) {
        rules = QStringLiteral("*.debug=true\n");
    } else if (value == QLatin1String("info")) {
        rules = QStringLiteral("*.debug=false\n*.info=true\n");
    } else if (value == QLatin1String("warning") || value == QLatin1String("warn")) {
        // Each level is named explicitly, so the levels below the chosen one are switched off and
        // the chosen one is switched on.
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=true\n");
    } else if (value == QLatin1String("critical") || value == QLatin1String("error")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=true\n");
    } else if (value == QLatin1String("off") || value == QLatin1String("none")) {
        rules = QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n*.critical=false\n");
    } else {
        qCWarning(LogManagerLog, "MOX_LOG_LEVEL: unknown level '%s' (use debug/info/warning/critical/off)", raw.constData());
        return QString();
    }
    QLoggingCategory::setFilterRules(rules);
    return rules;
}

LogManager::LogManager(QObject *parent)
    : QObject(parent)
    , _model(new LogModel(this))
    , _writer(new MOXFileWriter(this))
{
    connect(_writer, &MOXFileWriter::errorOccurred, this, &LogManager::_writerError);
    connect(_writer, &MOXFileWriter::fileSizeChanged, this, &LogManager::_writerFileSize);
    connect(_writer, &MOXFileWriter::blocksDropped, this, &LogManager::_writerDropped);
    // Started by the first entry queued for the disk, so that an idle station is not woken
    // every second for nothing to write.
    _flushTimer.setObjectName(QStringLiteral("logManager_diskFlush"));
    // Single shot: it fires once per batch, and _scheduleFlush starts it again when there is
    // something new to write.
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(flushIntervalMs);
    connect(&_flushTimer, &QTimer::timeout, this, &LogManager::_flushToDisk);
    // Drops counted before this manager existed were reported by an earlier one.
    _reportedQueueDrops = moxLogDroppedEntries.load();
    // Published last, because from here on other threads may push into _incoming and post to this
    // object, so its members must be ready.
    moxLogManagerInstance.store(this);
}

LogManager::~LogManager()
{
    // Cleared first, so that handlers starting from now on leave the object alone; only those
    // already counted need waiting for.
    moxLogManagerInstance.store(nullptr);
    // No handler may still be about to post to this object.
    while (moxLogHandlersInFlight.load() != 0) {
        QThread::yieldCurrentThread();
    }
    // Called directly, since the calls still posted to this object will not run any more. It
    // brings the last queued entries into the model and the disk queue.
    _drainQueue();
    while (!_incoming.isEmpty()) { // cannot happen once no handler is in flight; kept for safety
        QThread::yieldCurrentThread();
        _drainQueue();
    }
    _flushTimer.stop();
    _model->flushPending();
    // Must come after the drain, which may have added disk entries, and before the writer is
    // stopped.
    _flushToDisk();
    _writer->stop();
    // The export worker uses a pointer to this object to report its result, so the object has to
    // outlive it. A result posted during this wait is discarded with the object.
    if (_exportFuture.isValid()) {
        _exportFuture.waitForFinished();
    }
}

void LogManager::_drainQueue()
{
    // Cleared before popping, not after. An entry pushed while the loop runs then either gets
    // popped here or posts a new drain; clearing afterwards could strand an entry pushed just
    // after the last pop until another message arrives.
    _drainScheduled.store(false);
    while (LogEntryQueue::Node *node = _incoming.pop()) {
        // The place is given back before the entry is handled, so producers regain room as early
        // as possible.
        moxLogQueuedEntries.fetch_sub(1);
        _receiveEntry(std::move(node->entry));
        delete node;
    }
    // A producer caught between the two steps of its push: come back for its entry.
    if (!_incoming.isEmpty() && !_drainScheduled.exchange(true)) {
        QMetaObject::invokeMethod(this, &LogManager::_drainQueue, Qt::QueuedConnection);
    }
}

// Reports new drops before passing on the entry. With 12 drops counted and 5 already reported, the
// note says 7 and stands ahead of the entry. As it is only checked here, a loss shows up with the
// next entry that gets through.
void LogManager::_receiveEntry(LogEntry &&entry)
{
    const qint64 dropped = moxLogDroppedEntries.load();
    if (dropped != _reportedQueueDrops) {
        const qint64 lost = dropped - _reportedQueueDrops;
        _reportedQueueDrops = dropped;
        _handleEntry(moxLogSyntheticEntry(LogEntry::Warning,
            QStringLiteral("%1 log messages were dropped: the log queue was full").arg(lost)));
    }

    if (!entry.category.isEmpty()) {
        // Entries with equal category names share one string from this set, so the many entries
        // kept in memory do not each hold their own copy.
        const auto it = _categoryNames.constFind(entry.category);
        if (it != _categoryNames.cend()) {
            entry.category = *it;
        } else {
            _categoryNames.insert(entry.category);
        }
    }
    _handleEntry(entry);
}

// The common end of the path for received messages and for the manager's own reports, on the
// manager's thread.
void LogManager::_handleEntry(const LogEntry &entry)
{
    _model->appendEntry(entry);
    if (_diskLoggingEnabled) {
        _appendDiskEntry(entry);
    }
}

void LogManager::_appendDiskEntry(const LogEntry &entry)
{
    // When the queue is full the new entry is given up and the older ones stay. The queue can fill
    // while an error or a missing directory holds back flushing.
    if (_diskQueue.size() >= _maxDiskQueueEntries) {
        ++_droppedDiskEntries;
        return;
    }
    _diskQueue.append(entry);
    _scheduleFlush();
}

void LogManager::_scheduleFlush()
{
    // A running timer is not restarted, so steady logging cannot keep pushing the write into the
    // future.
    if (!_diskQueue.isEmpty() && !_flushTimer.isActive()) {
        _flushTimer.start();
    }
}

void LogManager::_flushToDisk()
{
    // Entries stay queued while there is an error or no directory. No new flush is planned here;
    // clearError and setLogDirectory do that once the obstacle is gone.
    if (_diskQueue.isEmpty() || _hasError || !_diskLoggingEnabled || _logDirectory.isEmpty()) {
        return;
    }
    QList<LogEntry> entries;
    // Takes the whole batch at once and leaves an empty queue behind, ready for entries that
    // arrive later.
    entries.swap(_diskQueue);
    QByteArray block = formatLogEntries(entries, LogExportFormat::Text);
    // The counters only grow, and their difference is what has not been reported yet. The note
    // follows the batch, since the lost entries came after those that filled the queue.
    if (_droppedDiskEntries != _reportedDiskDrops) {
        const qint64 lost = _droppedDiskEntries - _reportedDiskDrops;
        _reportedDiskDrops = _droppedDiskEntries;
        block += formatLogEntryText(moxLogSyntheticEntry(LogEntry::Warning,
            QStringLiteral("%1 log entries were not written to disk: the disk queue was full").arg(lost)));
    }
    if (!block.isEmpty()) {
        _writer->write(block);
    }
}

void LogManager::flush()
{
    _flushToDisk();
    (void) _writer->flush();
}

void LogManager::setLogDirectory(const QString &directory)
{
    if (directory != _logDirectory) {
        _logDirectory = directory;
    }
    // The folder may be new (a save path just chosen, whose sub-folders are made by whoever
    // follows the same change later): the writer's thread must find it when it opens the file.
    // A folder that cannot be made shows as the writer's open error.
    if (!directory.isEmpty()) {
        (void) QDir().mkpath(directory);
    }
    _writer->setFilePath(directory.isEmpty() ? QString() : QDir(directory).absoluteFilePath(QStringLiteral("AppLog.log")));
    // Entries queued while no directory was known can now be written.
    _scheduleFlush();
}

void LogManager::setDiskLoggingEnabled(bool enabled)
{
    if (enabled == _diskLoggingEnabled) {
        return;
    }
    if (!enabled) {
        // Flushed while _diskLoggingEnabled is still true, because _flushToDisk does nothing once
        // it is false. What an error kept in the queue is then discarded.
        _flushToDisk();
        _writer->stop();
        _diskQueue.clear();
    }
    _diskLoggingEnabled = enabled;
}

const LogManagerSettingsSource *LogManager::s_settingsSource = nullptr;

void LogManager::setSettingsSource(const LogManagerSettingsSource *source)
{
    s_settingsSource = source;
}

// Follows each setting: the value returned by follow is applied at once, and the callback applies
// later changes. It binds only once, but a call made before the source is ready leaves
// _settingsBound false and can be repeated.
void LogManager::bindSettings()
{
    if (_settingsBound) {
        return;
    }
    const LogManagerSettingsSource *const source = s_settingsSource;
    if (!source || !source->ready()) {
        qCWarning(LogManagerLog) << "Settings are not initialised; the disk log stays off";
        return;
    }
    _settingsBound = true;
    using Setting = LogManagerSettingsSource::Setting;

    setLogDirectory(source->follow(Setting::LogDirectory, this, [this](const QVariant &value) {
        setLogDirectory(value.toString());
    }).toString());

    setDiskLoggingEnabled(source->follow(Setting::DiskLoggingEnabled, this, [this](const QVariant &value) {
        setDiskLoggingEnabled(value.toBool());
    }).toBool());

    // The multiplication is done in 64 bits: 2048 MB is 2147483648 bytes, one more than a 32-bit
    // int can hold.
    constexpr qint64 bytesPerMB = 1048576;
    setMaxFileSize(source->follow(Setting::MaxFileSizeMB, this, [this](const QVariant &value) {
        setMaxFileSize(value.toLongLong() * bytesPerMB);
    }).toLongLong() * bytesPerMB);

    setMaxBackupFiles(source->follow(Setting::MaxBackupFiles, this, [this](const QVariant &value) {
        setMaxBackupFiles(value.toInt());
    }).toInt());

    _model->setTimestampAsElapsed(source->follow(Setting::TimestampAsElapsed, _model, [this](const QVariant &value) {
        _model->setTimestampAsElapsed(value.toBool());
    }).toBool());

    // Entries logged before the settings existed reach the disk log too.
    if (_diskLoggingEnabled) {
        // Moves the model's pending batch into its list first, so that allEntries includes it.
        // Entries still in _incoming are not in the model yet; they reach the disk through
        // _handleEntry when they are drained.
        _model->flushPending();
        const QList<LogEntry> earlier = _model->allEntries();
        for (const LogEntry &entry : earlier) {
            _appendDiskEntry(entry);
        }
        if (!_diskQueue.isEmpty()) {
            _flushToDisk();
        }
    }
}

// Holds back disk writes until clearError is called. Entries keep collecting in _diskQueue up to
// its limit.
void LogManager::_writerError(const QString &message)
{
    _hasError = true;
    _lastError = message;
    emit hasErrorChanged();
    emit lastErrorChanged();
}

// The writer reports a running total, so only the difference is logged: a total of 5 after 3 gives
// a note about 2 blocks. A repeated total gives none.
void LogManager::_writerDropped(qlonglong total)
{
    if (total == _reportedWriterDrops) {
        return;
    }
    const qlonglong lost = total - _reportedWriterDrops;
    _reportedWriterDrops = total;
    _handleEntry(moxLogSyntheticEntry(LogEntry::Warning,
        QStringLiteral("%1 disk log blocks were dropped by the file writer").arg(lost)));
}

void LogManager::clearError()
{
    if (!_hasError) {
        return;
    }
    _hasError = false;
    _lastError.clear();
    emit hasErrorChanged();
    emit lastErrorChanged();
    // Restarts writing for the entries that were held back during the error.
    _scheduleFlush();
}

void LogManager::_writerFileSize(qlonglong size)
{
    // A maximum of 0 or less turns rotation off.
    if (size >= _maxFileSize && _maxFileSize > 0) {
        _rotateLogs();
    }
}

void LogManager::_rotateLogs()
{
    const QString current = _writer->filePath();
    // Size reports are queued: one that arrives after a rotation speaks of the old file.
    if (current.isEmpty() || QFileInfo(current).size() < _maxFileSize) {
        return;
    }
    (void) _writer->flush();
    // The writer is flushed and stopped before the file is renamed or removed, so that waiting
    // data goes to the old file and not to its successor.
    _writer->stop();

    const QFileInfo info(current);
    const QString dir = info.absolutePath();
    const QString base = info.baseName();
    const QString suffix = info.completeSuffix();
    const auto backupName = [&](int number) { return QStringLiteral("%1/%2.%3.%4").arg(dir, base).arg(number).arg(suffix); };

    if (_maxBackupFiles <= 0) {
        // No backups wanted: the full file is discarded and a new one begins.
        QFile::remove(current);
        return;
    }
    // Works from the highest number down, so each backup moves into a place already freed. With 3
    // backups, AppLog.2.log becomes AppLog.3.log, replacing the oldest, then AppLog.1.log becomes
    // AppLog.2.log, and finally the current file becomes AppLog.1.log. With 1 backup the loop does
    // not run.
    for (int j = _maxBackupFiles - 1; j >= 1; --j) {
        const QString destination = backupName(j + 1);
        const QString source = backupName(j);
        // QFile::rename does not overwrite an existing file, so the destination has to be removed
        // first.
        if (QFile::exists(destination)) {
            QFile::remove(destination);
        }
        if (QFile::exists(source)) {
            QFile::rename(source, destination);
        }
    }
    const QString first = backupName(1);
    if (QFile::exists(first)) {
        QFile::remove(first);
    }
    QFile::rename(current, first);
}

// Runs on a worker thread and works only on its arguments. QSaveFile writes to a temporary file
// and replaces the destination on commit, so an export that fails leaves an existing file as it
// was.
bool LogManager::_exportEntries(const QList<LogEntry> &entries, const QString &destFile)
{
    QSaveFile file(destFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(LogManagerLog) << "write failed:" << file.errorString();
        return false;
    }
    // The file name decides the format: "log.CSV" gives CSV, any other ending gives text.
    const LogExportFormat format = destFile.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? LogExportFormat::Csv : LogExportFormat::Text;
    const QByteArray bytes = formatLogEntries(entries, format);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void LogManager::writeMessages(const QString &destFile)
{
    emit writeStarted();
    // Entries still in the model's pending batch belong in the export too.
    _model->flushPending();
    // The worker gets its own list, so the model can go on receiving entries during the export
    // without affecting it.
    const QList<LogEntry> snapshot = _model->allEntries();
    const QPointer<LogManager> self(this);
    _exportFuture = QtConcurrent::run([self, snapshot, destFile]() {
        const bool success = _exportEntries(snapshot, destFile);
        if (LogManager *manager = self.data()) {
            // Posted back, so that writeFinished is emitted on the manager's thread and not on the
            // worker's. It is sent for failed exports too, with success false.
            QMetaObject::invokeMethod(manager, [manager, success]() { emit manager->writeFinished(success); }, Qt::QueuedConnection);
        }
    });
}
