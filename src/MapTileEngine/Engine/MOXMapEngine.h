#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXMapEngineLog)

class MOXCacheWorker;
class MOXMapTask;

/// The process-wide front door of the tile cache: it owns the cache worker thread, accepts
/// tasks (from any thread), relays the cache totals and keeps the browsing cache under the
/// user's disk limit by starting prune tasks.
class MOXMapEngine : public QObject
{
    Q_OBJECT

public:
    /// After a failed prune no further prune starts for this long; the wait doubles after every
    /// further failure, up to kMaxPruneBackoffMs.
    static constexpr int kFirstPruneBackoffMs = 30 * 1000;
    static constexpr int kMaxPruneBackoffMs = 10 * 60 * 1000;

    static MOXMapEngine *instance();
    /// The engine when one was created, else null (never creates one).
    static MOXMapEngine *existingInstance();
    /// Chooses the cache location (once per process) and starts the engine on its database;
    /// without effect once the engine runs. Every tile consumer calls it before its first task.
    static void startWithDefaultCache();

    void init(const QString &databasePath);
    bool addTask(MOXMapTask *task);
    void shutdown();

    void setShuttingDown(bool shuttingDown) { _shuttingDown = shuttingDown; }
    bool isShuttingDown() const { return _shuttingDown; }
    bool isInitialized() const { return _initialized; }
    bool isPruning() const { return _pruning; }

    /// Registers the types that travel through the tasks' queued signals (once per process).
    static void registerMetaTypes();

    /// The disk limit of the browsing cache in bytes (setting "maxCacheDiskSize", megabytes).
    static quint64 diskCacheLimit();

signals:
    void updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);

private slots:
    void _updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);
    void _pruned();
    void _pruneFailed();
    void _cacheMovedAside(const QString &path, const QString &reason);

private:
    explicit MOXMapEngine(QObject *parent = nullptr);
    ~MOXMapEngine() override;

    static void _destroyInstance();

    QMutex _workerMutex; ///< guards _worker against shutdown while another thread adds a task
    MOXCacheWorker *_worker = nullptr;
    bool _pruning = false;
    int _pruneBackoffMs = kFirstPruneBackoffMs;
    QDeadlineTimer _pruneBlockedUntil;
    std::atomic<bool> _initialized{false};
    std::atomic<bool> _shuttingDown{false};
};
