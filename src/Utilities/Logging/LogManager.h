#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <atomic>

#include "LogEntry.h"
#include "LogEntryQueue.h"
#include "MOXLoggingCategory.h"

#include "LogModel.h"
class LogManagerSettingsSource;
class MOXFileWriter;
class QJSEngine;
class QQmlEngine;

MOX_DECLARE_LOGGING_CATEGORY(LogManagerLog)

// The one process-wide sink of every log message. Its message handler runs on any thread
// without taking a lock, builds a LogEntry there and posts it to the manager's thread, where it
// enters the LogModel and, while disk logging is on, the disk log "AppLog.log" (rotated by size
// into AppLog.1.log ... AppLog.N.log). Exports the collected log as text or CSV.
//
// bindSettings() ties disk logging, the log folder and the limits to the settings groups once they
// exist (read through the LogManagerSettingsSource the settings layer provides); until then (and in
// tests) the setters below hold them: disk logging off, 10 MiB, 5 backups.
class LogManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LogModel *model READ model CONSTANT)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    static constexpr qint64 defaultMaxFileSize = 10485760; // 10 MiB
    static constexpr int defaultMaxBackupFiles = 5;
    static constexpr int flushIntervalMs = 1000;
    static constexpr int defaultMaxDiskQueueEntries = 100000;
    static constexpr qint64 defaultMaxQueuedEntries = 200000;

    explicit LogManager(QObject *parent = nullptr);
    ~LogManager() override;

    // The live manager, or nullptr before construction and from the start of destruction.
    static LogManager *instance();
    // QML singleton factory: the existing manager, kept owned by the native side.
    static LogManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Installed by the program entry in front of the previous handler.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static void setPreviousHandler(QtMessageHandler handler);
    static void setLogOutput(bool enabled);
    // Reads MOX_LOG_LEVEL and sets the matching logging filter rules. Returns the rules set
    // (empty when none).
    static QString applyLogLevelEnvironment();
    // Milliseconds on the process clock (started before main).
    static qint64 processElapsedMs();
    // Upper bound of entries posted to the manager and not yet received; beyond it messages are
    // counted as dropped instead of queued (guards memory when the GUI thread is stalled).
    static void setMaxQueuedEntries(qint64 max);

    LogModel *model() const { return _model; }
    MOXFileWriter *fileWriter() const { return _writer; }
    bool hasError() const { return _hasError; }
    QString lastError() const { return _lastError; }

    Q_INVOKABLE void writeMessages(const QString &destFile);
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void flush();

    // Binds disk logging ("diskLoggingEnabled"), the log folder (the save path's "Logs" folder), the
    // size and backup limits and the log viewer's timestamp column to their settings and follows
    // their changes. Once; needs an initialised SettingsManager (otherwise warns and does nothing).
    void bindSettings();
    // The settings bindSettings() reads; set by the settings layer while statics are initialised.
    static void setSettingsSource(const LogManagerSettingsSource *source);

    QString logDirectory() const { return _logDirectory; }
    void setLogDirectory(const QString &directory);
    bool diskLoggingEnabled() const { return _diskLoggingEnabled; }
    void setDiskLoggingEnabled(bool enabled);
    qint64 maxFileSize() const { return _maxFileSize; }
    void setMaxFileSize(qint64 bytes) { _maxFileSize = bytes; }
    int maxBackupFiles() const { return _maxBackupFiles; }
    void setMaxBackupFiles(int count) { _maxBackupFiles = qMax(0, count); }
    int maxDiskQueueEntries() const { return _maxDiskQueueEntries; }
    void setMaxDiskQueueEntries(int count) { _maxDiskQueueEntries = qMax(1, count); }
    qint64 droppedDiskEntries() const { return _droppedDiskEntries; }
    static qint64 droppedQueuedEntries();

signals:
    void hasErrorChanged();
    void lastErrorChanged();
    void writeStarted();
    void writeFinished(bool success);

private slots:
    void _flushToDisk();
    /// Entries wait for the disk: the flush comes within flushIntervalMs.
    void _scheduleFlush();

private:
    void _drainQueue();
    void _receiveEntry(LogEntry &&entry);
    void _handleEntry(const LogEntry &entry);
    void _appendDiskEntry(const LogEntry &entry);
    void _writerError(const QString &message);
    void _writerFileSize(qlonglong size);
    void _writerDropped(qlonglong total);
    void _rotateLogs();
    static bool _exportEntries(const QList<LogEntry> &entries, const QString &destFile);

    LogEntryQueue _incoming;                 // filled by the message handler on any thread
    std::atomic<bool> _drainScheduled{false}; // a drain call is posted and has not started yet
    LogModel *_model = nullptr;
    MOXFileWriter *_writer = nullptr;
    QFuture<void> _exportFuture;
    QTimer _flushTimer;
    QList<LogEntry> _diskQueue;
    QSet<QString> _categoryNames;
    QString _logDirectory;
    bool _hasError = false;
    QString _lastError;
    bool _diskLoggingEnabled = false;
    bool _settingsBound = false;
    static const LogManagerSettingsSource *s_settingsSource;
    qint64 _maxFileSize = defaultMaxFileSize;
    int _maxBackupFiles = defaultMaxBackupFiles;
    int _maxDiskQueueEntries = defaultMaxDiskQueueEntries;
    qint64 _droppedDiskEntries = 0;
    qint64 _reportedDiskDrops = 0;
    qint64 _reportedQueueDrops = 0;
    qint64 _reportedWriterDrops = 0;
};
