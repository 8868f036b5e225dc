#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QQueue>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <memory>

#include "MOXLoggingCategory.h"
#include "MOXMapTasks.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXTileCacheWorkerLog)

class MOXTileCacheDatabase;

/// The one thread that touches the tile cache database. Tasks arrive through enqueueTask (from
/// any thread), wait in a first-in first-out queue and run one at a time; the cache totals are
/// published at a rate that adapts to the queue length. The thread starts when a task arrives
/// and can start again after it has ended.
class MOXCacheWorker : public QThread
{
    Q_OBJECT

public:
    static constexpr int kIdleWaitMs = 5000;
    static constexpr int kShortQueueIntervalMs = 2000;
    static constexpr int kLongQueueIntervalMs = 5000;
    static constexpr int kShortQueue = 25;
    static constexpr int kLongQueue = 100;
    /// Consecutive tile lookups taken from the queue and answered together.
    static constexpr int kFetchBatch = 256;
    /// Consecutive tile stores taken from the queue and written in one transaction.
    static constexpr int kSaveBatch = 256;

    explicit MOXCacheWorker(QObject *parent = nullptr);
    ~MOXCacheWorker() override;

    /// Set while the thread is not running.
    void setDatabaseFile(const QString &path);

public slots:
    bool enqueueTask(MOXMapTask *task);
    void stop();

signals:
    void updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);
    /// The cache file could not be used and was renamed; a new cache is in use.
    void cacheMovedAside(const QString &path, const QString &reason);

protected:
    void run() override;

private:
    void _dispatchTask(MOXMapTask *task);
    void _fetchTiles(const QList<MOXMapTask *> &tasks);
    void _saveTiles(const QList<MOXMapTask *> &tasks);
    /// Takes the tasks of the given type that follow in the queue, up to `limit` in all
    /// (called with _mutex held).
    QList<MOXMapTask *> _takeRun(MOXMapTask *first, MOXMapTask::TaskType type, int limit);
    bool _checkDatabaseReady(MOXMapTask *task);
    void _emitTotals();
    void _fetchTileSets(MOXMapTask *task);
    void _createTileSet(MOXMapTask *task);
    void _renameTileSet(MOXMapTask *task);
    void _importSets(MOXMapTask *task);
    void _exportSets(MOXMapTask *task);
    void _failQueued(const QString &errorString);

    std::unique_ptr<MOXTileCacheDatabase> _database;
    QQueue<MOXMapTask *> _taskQueue;
    QMutex _mutex;
    QWaitCondition _wakeCondition;
    QString _databasePath;
    QElapsedTimer _updateTimer;
    int _updateTimeout = kShortQueueIntervalMs;
    std::atomic<bool> _valid{false};
    std::atomic<bool> _stopRequested{false};
    bool _exiting = false; ///< guarded by _mutex: the loop has ended, the thread is finishing
    bool _waiting = false; ///< guarded by _mutex: the thread sleeps on _wakeCondition
    /// A task may have changed the totals since they were last published (worker thread only).
    bool _totalsStale = true;
};
