/*
 * Runs the tile cache database on a thread of its own: other threads queue tasks, run() takes them
 * in order, and each result comes back as a signal or an error on the task. Consecutive tile
 * lookups and consecutive stores are handled in batches, other tasks one by one through
 * _dispatchTask. _mutex guards the queue and the flags that tell whether the loop sleeps or is
 * ending, and it is released while the database works, so that callers are not held up. The
 * database object lives only as long as one pass of run(), and a later task can start the thread
 * again.
 */
#include "MOXCacheWorker.h"
#include "MOXCachedTileSet.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "SqliteHelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>
#include <optional>

MOX_LOGGING_CATEGORY(MOXTileCacheWorkerLog, "QtLocationPlugin.MOXTileCacheWorker")

namespace MOXCacheWorkerDetail {

// Numbers the database connections across all workers and restarts, since Qt keeps connection
// names in one process-wide table. The first run gets MOXTileCache_0, the next MOXTileCache_1.
std::atomic<int> &workerConnectionCounter()
{
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace MOXCacheWorkerDetail

using namespace MOXCacheWorkerDetail;

MOXCacheWorker::MOXCacheWorker(QObject *parent)
    : QThread(parent)
{
    MOXMapEngine::registerMetaTypes();
    qCDebug(MOXTileCacheWorkerLog) << this;
}

MOXCacheWorker::~MOXCacheWorker()
{
    // stop() only asks, so wait() must follow: a QThread may not be destroyed while it is still
    // running.
    stop();
    wait();
    qCDebug(MOXTileCacheWorkerLog) << this;
    _database.reset();
}

void MOXCacheWorker::setDatabaseFile(const QString &path)
{
    // Read once at the start of run(), so a new path takes effect only when the thread is next
    // started.
    _databasePath = path;
}

// Takes over the task: it is deleted after it has been handled or refused. True means only that it
// was queued; whether it worked is told later by the task's own signals or error.
bool MOXCacheWorker::enqueueTask(MOXMapTask *task)
{
    if (!task) {
        return false;
    }
    // While the thread is down and no database was opened, only an init task may start it. Once it
    // is running, even if still opening the file, other tasks may queue up behind the init task.
    if (!_valid && !isRunning() && (task->type() != MOXMapTask::taskInit)) {
        task->setError(tr("Database Not Initialized"));
        task->deleteLater();
        return false;
    }

    QMutexLocker locker(&_mutex);
    // The worker itself is excluded because a thread cannot wait for its own end. The mutex is
    // given up for the wait, so other callers are not blocked meanwhile.
    if (_exiting && (QThread::currentThread() != this)) {
        // The loop has drained its queue and is ending: a task added now would never run. Let
        // the thread finish, then start it again for this task.
        locker.unlock();
        (void) wait();
        locker.relock();
    }
    _taskQueue.enqueue(task);
    // _exiting is tested afresh because another caller may have restarted the thread during the
    // wait above; the task then simply joins the running queue.
    if (isRunning() && !_exiting) {
        // A busy thread takes the task when it looks at the queue again: only a sleeping one
        // needs waking (which spares a system call per tile while the map asks for many).
        const bool sleeping = _waiting;
        locker.unlock();
        if (sleeping) {
            _wakeCondition.wakeAll();
        }
    } else {
        // Both flags are left over from the previous run. With _stopRequested still true the new
        // loop would end before taking a single task.
        _stopRequested = false;
        _exiting = false;
        start(QThread::NormalPriority);
    }
    return true;
}

// Does not wait for the thread. The task in progress is finished first, while those still queued
// are dropped without an answer.
void MOXCacheWorker::stop()
{
    // Set before the mutex is taken. The loop tests this flag and falls asleep under the same
    // mutex, so by the time of the wake-up below it has either seen the flag or is asleep and can
    // be woken.
    _stopRequested = true;
    {
        QMutexLocker locker(&_mutex);
        qDeleteAll(_taskQueue);
        _taskQueue.clear();
    }
    if (isRunning()) {
        _wakeCondition.wakeAll();
    }
}

// The caller must hold _mutex. Unlike stop(), this gives each waiting task an error before it is
// deleted.
void MOXCacheWorker::_failQueued(const QString &errorString)
{
    while (!_taskQueue.isEmpty()) {
        MOXMapTask *task = _taskQueue.dequeue();
        task->setError(errorString);
        task->deleteLater();
    }
}

void MOXCacheWorker::run()
{
    // The database is created here and not in the constructor because a Qt SQL connection may only
    // be used from the thread that opened it.
    const QString connectionName = QStringLiteral("MOXTileCache_%1").arg(workerConnectionCounter().fetch_add(1));
    _database = std::make_unique<MOXTileCacheDatabase>(_databasePath, connectionName);

    if (!_database->init()) {
        qCWarning(MOXTileCacheWorkerLog) << "Failed To Init Database";
        _database.reset();
        // Draining the queue and setting _exiting happen under one lock. A task queued afterwards
        // sees the flag, waits for this run to end and starts a new one, so none is left behind in
        // a queue nobody reads.
        QMutexLocker locker(&_mutex);
        _failQueued(tr("Database Init Failed"));
        _exiting = true;
        return;
    }
    if (!_database->movedAsidePath().isEmpty()) {
        emit cacheMovedAside(_database->movedAsidePath(), _database->movedAsideReason());
    }
    if (_database->isValid() && _database->openDatabase()) {
        _database->deleteBingNoTileTiles();
    }
    _valid = _database->isValid();
    _updateTimer.start();
    // Makes the first task bring out the totals even if it changes nothing. An empty queue goes
    // back to sleep before the totals check, so they are sent only after a task has been handled.
    _totalsStale = true;

    _mutex.lock();
    while (!_stopRequested) {
        if (_taskQueue.isEmpty()) {
            // Changed only under _mutex, which the wait gives up while asleep and holds again on
            // return. enqueueTask can therefore rely on it when deciding whether to wake the
            // thread.
            _waiting = true;
            (void) _wakeCondition.wait(&_mutex, kIdleWaitMs);
            _waiting = false;
            // Waking proves nothing: it may be a new task, a stop or just the timeout, so both
            // conditions are tested again.
            continue;
        }
        MOXMapTask *task = _taskQueue.dequeue();
        if (task->type() == MOXMapTask::taskFetchTile) {
            // Tile lookups come in bursts (every tile of a view): the ones queued back to back
            // are taken together and answered with one event per asking thread.
            const QList<MOXMapTask *> fetches = _takeRun(task, MOXMapTask::taskFetchTile, kFetchBatch);
            _mutex.unlock();
            // _fetchTiles also sees to the deletion of these tasks, so they must not be touched
            // afterwards. Lookups store nothing, so the totals are not marked stale.
            _fetchTiles(fetches);
            _mutex.lock();
        } else if (task->type() == MOXMapTask::taskCacheTile) {
            // Downloads arrive in bursts too: the stores queued back to back share a transaction.
            const QList<MOXMapTask *> saves = _takeRun(task, MOXMapTask::taskCacheTile, kSaveBatch);
            _mutex.unlock();
            _saveTiles(saves);
            _mutex.lock();
            // _saveTiles leaves the tasks alive because it still sets errors on them after the
            // write; they are released here.
            for (MOXMapTask *save : saves) {
                save->deleteLater();
            }
            _totalsStale = true;
        } else {
            _mutex.unlock();
            _dispatchTask(task);
            _mutex.lock();
            task->deleteLater();
            if (task->type() != MOXMapTask::taskFetchTileSets) {
                _totalsStale = true;
            }
        }

        const qsizetype queued = _taskQueue.size();
        // Between kShortQueue and kLongQueue the interval stays as it was, so a queue hovering
        // around one limit does not keep switching it.
        if (queued > kLongQueue) {
            _updateTimeout = kLongQueueIntervalMs;
        } else if (queued < kShortQueue) {
            _updateTimeout = kShortQueueIntervalMs;
        }
        // Counting reads the size of every tile: only after a task that may have changed them.
        if (_totalsStale && ((queued == 0) || (_updateTimer.elapsed() > _updateTimeout))) {
            if (_database && _database->isValid()) {
                _mutex.unlock();
                _emitTotals();
                _mutex.lock();
            }
        }
    }
    // The mutex is still held from the loop, so no task can slip in between emptying the queue and
    // setting _exiting.
    _failQueued(tr("Worker shutting down"));
    _exiting = true;
    _mutex.unlock();

    // From here on enqueueTask again refuses everything but an init task once the thread has
    // ended.
    _valid = false;
    if (_database) {
        _database->closeDatabase();
        _database.reset();
    }
}

// Runs on the worker thread with _mutex released and needs an open database. The timer restarts
// after the count, so the time spent counting does not use up the next interval.
void MOXCacheWorker::_emitTotals()
{
    const CacheTotals totals = _database->computeTotals();
    _totalsStale = false;
    emit updateTotals(totals.totalTiles, totals.totalSize, totals.defaultTiles, totals.defaultSize);
    _updateTimer.restart();
}

// The caller must hold _mutex and have dequeued first already. Stopping at the first task of
// another type keeps the queue order: with lookup A, lookup B, delete, lookup C, the run is A and
// B, then comes the delete, and C sees its effect.
QList<MOXMapTask *> MOXCacheWorker::_takeRun(MOXMapTask *first, MOXMapTask::TaskType type, int limit)
{
    QList<MOXMapTask *> run{first};
    while ((run.size() < limit) && !_taskQueue.isEmpty() && (_taskQueue.head()->type() == type)) {
        run.append(_taskQueue.dequeue());
    }
    return run;
}

void MOXCacheWorker::_saveTiles(const QList<MOXMapTask *> &tasks)
{
    // These two lists run in parallel: the tile at an index belongs to the task at the same index.
    // Tasks that fail a check enter neither list and have their error already.
    QList<MOXMapTask *> saving;
    QList<const MOXCacheTile *> tiles;
    for (MOXMapTask *task : tasks) {
        if (!_checkDatabaseReady(task)) {
            continue;
        }
        const MOXCacheTile *tile = static_cast<MOXSaveTileTask *>(task)->tile();
        if (!tile) {
            task->setError(tr("Error saving tile to cache"));
            continue;
        }
        saving.append(task);
        tiles.append(tile);
    }
    // Spares the database a call with nothing to store when every task was refused.
    if (tiles.isEmpty()) {
        return;
    }
    // The result holds one flag per tile in the same order, so one failed tile gives an error to
    // its own task only. Success sends no signal from here.
    const QList<bool> saved = _database->saveTiles(tiles);
    for (qsizetype index = 0; index < saving.size(); ++index) {
        if (!saved.at(index)) {
            saving.at(index)->setError(tr("Error saving tile to cache"));
        }
    }
}

// Looks up the whole batch first and then posts one event to each asking thread. For tasks 1, 2
// and 3 from threads A, B and A, that gives the lists A: 1, 3 and B: 2, so two events instead of
// three.
void MOXCacheWorker::_fetchTiles(const QList<MOXMapTask *> &tasks)
{
    struct Answer
    {
        MOXFetchTileTask *task;
        MOXCacheTile *tile; ///< null: not in the cache
    };
    // One list of answers per thread the tasks belong to, in queue order.
    QList<QPair<QThread *, QList<Answer>>> byThread;
    const bool ready = _database && _database->isValid();
    // The lookups of a batch share one read transaction instead of one each.
    std::optional<SqliteTransaction> reading;
    // Optional because the transaction is only a saving: if it is not opened or does not begin,
    // the lookups below are still made.
    if (ready && _database->isConnected()) {
        reading.emplace(_database->database());
    }
    for (MOXMapTask *task : tasks) {
        auto *fetch = static_cast<MOXFetchTileTask *>(task);
        QThread *owner = fetch->thread();
        if (!ready || !owner || (owner == this)) {
            // Without a database every task gets its error; a task of this thread (or of none)
            // is answered here as any other task.
            _dispatchTask(fetch);
            fetch->deleteLater();
            continue;
        }
        MOXCacheTile *tile = _database->getTile(fetch->hash());
        auto it = std::find_if(byThread.begin(), byThread.end(), [owner](const auto &entry) { return entry.first == owner; });
        if (it == byThread.end()) {
            byThread.append(qMakePair(owner, QList<Answer>()));
            it = std::prev(byThread.end());
        }
        it->second.append({fetch, tile});
    }
    // Ended before any answer is posted, so the read transaction does not stay open while
    // receivers do their work.
    if (reading && reading->begun()) {
        (void) reading->commit();
    }
    reading.reset();

    const QString missText = tr("Tile not in cache database");
    for (const auto &[owner, answers] : std::as_const(byThread)) {
        Q_UNUSED(owner)
        // Runs in the tasks' own thread: each task gets its answer (receivers there are called
        // at once, others get it queued as before) and is deleted after it. The first task
        // carries this call, so it goes with deleteLater; the others are deleted at once.
        auto deliver = [answers, missText] {
            for (qsizetype i = 0; i < answers.size(); ++i) {
                const Answer &answer = answers.at(i);
                // A miss is reported as an error on the task, not as a signal with a null tile.
                if (!answer.tile) {
                    answer.task->setError(missText);
                } else if (answer.task->hasTileReceiver()) {
                    // The receiver takes over the tile. Whether there is one is asked at delivery
                    // and not at lookup, since it may have disconnected in between.
                    emit answer.task->tileFetched(answer.tile);
                } else {
                    delete answer.tile; // nobody would own it
                }
                if (i == 0) {
                    answer.task->deleteLater();
                } else {
                    delete answer.task;
                }
            }
        };
        // With a task as context object, Qt runs the call in that task's thread, which needs a
        // running event loop for it. Being queued, it does not make the worker wait for the
        // receivers.
        QMetaObject::invokeMethod(answers.first().task, std::move(deliver), Qt::QueuedConnection);
    }
}

// Sets the error itself when there is no usable database, so callers only have to skip the task.
bool MOXCacheWorker::_checkDatabaseReady(MOXMapTask *task)
{
    if (_database && _database->isValid()) {
        return true;
    }
    task->setError(QStringLiteral("No Cache Database"));
    return false;
}

// Handles one task on the worker thread with _mutex released. It never deletes the task: that
// stays with the caller, run() or _fetchTiles.
void MOXCacheWorker::_dispatchTask(MOXMapTask *task)
{
    if ((task->type() != MOXMapTask::taskInit) && !_checkDatabaseReady(task)) {
        return;
    }

    switch (task->type()) {
    // Nothing is left to do: run() opened the database before its loop began. The task serves to
    // get the thread started, which is also why it passes the check above without a database.
    case MOXMapTask::taskInit:
        break;
    case MOXMapTask::taskCacheTile:
        _saveTiles({task});
        break;
    case MOXMapTask::taskDeleteTile:
        if (!_database->deleteTile(static_cast<MOXDeleteTileTask *>(task)->hash())) {
            task->setError(tr("Error deleting tile from cache"));
        }
        break;
    case MOXMapTask::taskFetchTile: {
        auto *fetch = static_cast<MOXFetchTileTask *>(task);
        // Reached through _fetchTiles, for tasks that belong to the worker thread or to none; the
        // signal is emitted directly here instead of being posted.
        if (MOXCacheTile *tile = _database->getTile(fetch->hash())) {
            emit fetch->tileFetched(tile);
        } else {
            task->setError(tr("Tile not in cache database"));
        }
        break;
    }
    case MOXMapTask::taskFetchTileSets:
        _fetchTileSets(task);
        break;
    case MOXMapTask::taskCreateTileSet:
        _createTileSet(task);
        break;
    case MOXMapTask::taskGetTileDownloadList: {
        auto *list = static_cast<MOXGetTileDownloadListTask *>(task);
        QQueue<MOXTile *> tiles;
        const QList<MOXTile> records = _database->getTileDownloadList(list->setID(), list->count());
        // The signal passes pointers, so each record is copied to the heap. Nothing here frees the
        // copies: they go to the receiver.
        for (const MOXTile &record : records) {
            tiles.enqueue(new MOXTile(record));
        }
        emit list->tileListFetched(tiles);
        break;
    }
    case MOXMapTask::taskUpdateTileDownloadState: {
        auto *update = static_cast<MOXUpdateTileDownloadStateTask *>(task);
        // A hash of "*" stands for all tiles of the set; anything else addresses a single tile.
        const bool ok = (update->hash() == QLatin1String("*"))
                            ? _database->updateAllTileDownloadStates(update->setID(), update->state())
                            : _database->updateTileDownloadState(update->setID(), update->state(), update->hash());
        if (!ok) {
            task->setError(tr("Error updating tile download state"));
        }
        break;
    }
    case MOXMapTask::taskDeleteTileSet: {
        auto *remove = static_cast<MOXDeleteTileSetTask *>(task);
        if (_database->deleteTileSet(remove->setID())) {
            // Sent straight away and ahead of tileSetDeleted, without waiting for the queue to
            // empty.
            _emitTotals();
            emit remove->tileSetDeleted(remove->setID());
        } else {
            task->setError(tr("Error deleting tile set"));
        }
        break;
    }
    case MOXMapTask::taskRenameTileSet:
        _renameTileSet(task);
        break;
    case MOXMapTask::taskPruneCache: {
        auto *prune = static_cast<MOXPruneCacheTask *>(task);
        if (_database->pruneCache(prune->amount())) {
            emit prune->pruned();
        } else {
            task->setError(tr("Error pruning cache"));
        }
        break;
    }
    case MOXMapTask::taskReset: {
        auto *reset = static_cast<MOXResetTask *>(task);
        // _valid is read again on both outcomes, because a failed reset can change whether the
        // database is usable just as a successful one can.
        if (_database->resetDatabase()) {
            _valid = _database->isValid();
            emit reset->resetCompleted();
        } else {
            _valid = _database->isValid();
            task->setError(tr("Error resetting cache database"));
        }
        break;
    }
    case MOXMapTask::taskExport:
        _exportSets(task);
        break;
    case MOXMapTask::taskImport:
        _importSets(task);
        break;
    default:
        qCWarning(MOXTileCacheWorkerLog) << "given unhandled task type" << QMetaEnum::fromType<MOXMapTask::TaskType>().valueToKey(task->type());
        break;
    }
}

// Sends one signal per set, each with a newly created object; with no sets there is no signal at
// all.
void MOXCacheWorker::_fetchTileSets(MOXMapTask *task)
{
    auto *fetch = static_cast<MOXFetchTileSetTask *>(task);
    const QList<TileSetRecord> records = _database->getTileSets();
    QThread *applicationThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (const TileSetRecord &record : records) {
        auto *set = new MOXCachedTileSet(record.name);
        // The setters run with signals blocked, so nobody is notified of a half-filled set.
        set->blockSignals(true);
        set->setId(record.setID);
        set->setMapTypeStr(record.typeStr);
        set->setTopleftLat(record.topleftLat);
        set->setTopleftLon(record.topleftLon);
        set->setBottomRightLat(record.bottomRightLat);
        set->setBottomRightLon(record.bottomRightLon);
        set->setMinZoom(record.minZoom);
        set->setMaxZoom(record.maxZoom);
        set->setType(MOXMapUrlEngine::getProviderTypeFromId(record.type));
        set->setTotalTileCount(record.numTiles);
        set->setDefaultSet(record.defaultSet);
        set->setCreationDate(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(record.date)));
        // Must come after setType, because the provider type is read back from the set for the
        // count.
        const SetTileStats stats = _database->getSetTotals(record.setID, record.defaultSet, record.numTiles, set->type());
        set->setSavedTileCount(stats.savedTileCount);
        set->setSavedTileSize(stats.savedTileSize);
        set->setTotalTilesSize(stats.totalTileSize);
        set->setUniqueTileCount(stats.uniqueTileCount);
        set->setUniqueTileSize(stats.uniqueTileSize);
        set->blockSignals(false);
        // Only the thread an object lives in can move it away, so this has to happen here and
        // before the signal: afterwards the receiver may already be using the set.
        if (applicationThread) {
            set->moveToThread(applicationThread);
        }
        emit fetch->tileSetFetched(set);
    }
}

void MOXCacheWorker::_createTileSet(MOXMapTask *task)
{
    auto *create = static_cast<MOXCreateTileSetTask *>(task);
    MOXCachedTileSet *set = create->tileSet();
    // A missing set and a failed insert both end up as 0, so the single test below covers them,
    // and set is known to be non-null after it.
    const quint64 setID = set ? _database->createTileSet(set->name(), set->mapTypeStr(), set->topleftLat(), set->topleftLon(),
                                                         set->bottomRightLat(), set->bottomRightLon(), set->minZoom(), set->maxZoom(),
                                                         set->type(), set->totalTileCount())
                              : 0;
    if (setID == 0) {
        task->setError(tr("Error saving tile set"));
        return;
    }
    const SetTileStats stats = _database->getSetTotals(setID, set->defaultSet(), set->totalTileCount(), set->type());
    // The caller's own object is filled in with the new id and counts. Blocking its signals keeps
    // the setters from notifying its listeners step by step from the worker thread.
    set->blockSignals(true);
    set->setId(setID);
    set->setSavedTileCount(stats.savedTileCount);
    set->setSavedTileSize(stats.savedTileSize);
    set->setTotalTilesSize(stats.totalTileSize);
    set->setUniqueTileCount(stats.uniqueTileCount);
    set->setUniqueTileSize(stats.uniqueTileSize);
    set->blockSignals(false);
    create->setTileSetSaved();
    emit create->tileSetSaved(set);
}

void MOXCacheWorker::_renameTileSet(MOXMapTask *task)
{
    auto *rename = static_cast<MOXRenameTileSetTask *>(task);
    // Only a failure is reported; a successful rename ends without a signal from here.
    if (!_database->renameTileSet(rename->setID(), rename->newName())) {
        task->setError(tr("Error renaming tile set"));
    }
}

void MOXCacheWorker::_importSets(MOXMapTask *task)
{
    auto *import = static_cast<MOXImportTileTask *>(task);
    // Called back during the import, on this thread. The task stays alive throughout, since run()
    // releases it only after _dispatchTask returns.
    auto progress = [import](int percentage) {
        import->setProgress(percentage);
        emit import->actionProgress(percentage);
    };
    const DatabaseResult result = import->replace() ? _database->importSetsReplace(import->path(), progress)
                                                    : _database->importSetsMerge(import->path(), progress);
    // Read again whether or not the import succeeded, before anything below relies on the
    // database.
    _valid = _database->isValid();
    if (result.success) {
        // The mark is kept in the application settings, not in the database file, so it would
        // outlast a replaced file. It is removed first and the removal step then runs on the new
        // content; a merge leaves the mark alone.
        if (import->replace() && _database->isValid()) {
            QSettings().remove(QStringLiteral("_deleteBingNoTileTilesDone"));
            _database->deleteBingNoTileTiles();
        }
        emit import->actionCompleted();
    } else {
        task->setError(result.errorString);
    }
}

void MOXCacheWorker::_exportSets(MOXMapTask *task)
{
    auto *exportTask = static_cast<MOXExportTileTask *>(task);
    auto progress = [exportTask](int percentage) { emit exportTask->actionProgress(percentage); };
    // Progress is reported from inside this call, so the worker takes no other task until the
    // export is done. Unlike an import, it leaves _valid as it is.
    const DatabaseResult result = _database->exportSets(exportTask->sets(), exportTask->path(), progress);
    if (result.success) {
        emit exportTask->actionCompleted();
    } else {
        task->setError(result.errorString);
    }
}
