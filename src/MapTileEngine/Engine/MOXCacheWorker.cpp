#include "MOXCacheWorker.h"
#include "MOXCachedTileSet.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QMetaEnum>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

#include <atomic>

MOX_LOGGING_CATEGORY(MOXTileCacheWorkerLog, "QtLocationPlugin.MOXTileCacheWorker")

namespace MOXCacheWorkerDetail {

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
    stop();
    wait();
    qCDebug(MOXTileCacheWorkerLog) << this;
    _database.reset();
}

void MOXCacheWorker::setDatabaseFile(const QString &path)
{
    _databasePath = path;
}

bool MOXCacheWorker::enqueueTask(MOXMapTask *task)
{
    if (!task) {
        return false;
    }
    if (!_valid && !isRunning() && (task->type() != MOXMapTask::taskInit)) {
        task->setError(tr("Database Not Initialized"));
        task->deleteLater();
        return false;
    }

    QMutexLocker locker(&_mutex);
    if (_exiting && (QThread::currentThread() != this)) {
        // The loop has drained its queue and is ending: a task added now would never run. Let
        // the thread finish, then start it again for this task.
        locker.unlock();
        (void) wait();
        locker.relock();
    }
    _taskQueue.enqueue(task);
    if (isRunning() && !_exiting) {
        locker.unlock();
        _wakeCondition.wakeAll();
    } else {
        _stopRequested = false;
        _exiting = false;
        start(QThread::NormalPriority);
    }
    return true;
}

void MOXCacheWorker::stop()
{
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
    const QString connectionName = QStringLiteral("MOXTileCache_%1").arg(workerConnectionCounter().fetch_add(1));
    _database = std::make_unique<MOXTileCacheDatabase>(_databasePath, connectionName);

    if (!_database->init()) {
        qCWarning(MOXTileCacheWorkerLog) << "Failed To Init Database";
        _database.reset();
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

    _mutex.lock();
    while (!_stopRequested) {
        if (_taskQueue.isEmpty()) {
            (void) _wakeCondition.wait(&_mutex, kIdleWaitMs);
            continue;
        }
        MOXMapTask *task = _taskQueue.dequeue();
        _mutex.unlock();
        _dispatchTask(task);
        _mutex.lock();
        task->deleteLater();

        const qsizetype queued = _taskQueue.size();
        if (queued > kLongQueue) {
            _updateTimeout = kLongQueueIntervalMs;
        } else if (queued < kShortQueue) {
            _updateTimeout = kShortQueueIntervalMs;
        }
        if ((queued == 0) || (_updateTimer.elapsed() > _updateTimeout)) {
            if (_database && _database->isValid()) {
                _mutex.unlock();
                _emitTotals();
                _mutex.lock();
            }
        }
    }
    _failQueued(tr("Worker shutting down"));
    _exiting = true;
    _mutex.unlock();

    _valid = false;
    if (_database) {
        _database->closeDatabase();
        _database.reset();
    }
}

void MOXCacheWorker::_emitTotals()
{
    const CacheTotals totals = _database->computeTotals();
    emit updateTotals(totals.totalTiles, totals.totalSize, totals.defaultTiles, totals.defaultSize);
    _updateTimer.restart();
}

bool MOXCacheWorker::_checkDatabaseReady(MOXMapTask *task)
{
    if (_database && _database->isValid()) {
        return true;
    }
    task->setError(QStringLiteral("No Cache Database"));
    return false;
}

void MOXCacheWorker::_dispatchTask(MOXMapTask *task)
{
    if ((task->type() != MOXMapTask::taskInit) && !_checkDatabaseReady(task)) {
        return;
    }

    switch (task->type()) {
    case MOXMapTask::taskInit:
        break;
    case MOXMapTask::taskCacheTile: {
        auto *save = static_cast<MOXSaveTileTask *>(task);
        const MOXCacheTile *tile = save->tile();
        if (!tile || !_database->saveTile(tile->hash, tile->format, tile->img, tile->type, tile->setId)) {
            task->setError(tr("Error saving tile to cache"));
        }
        break;
    }
    case MOXMapTask::taskFetchTile: {
        auto *fetch = static_cast<MOXFetchTileTask *>(task);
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
        for (const MOXTile &record : records) {
            tiles.enqueue(new MOXTile(record));
        }
        emit list->tileListFetched(tiles);
        break;
    }
    case MOXMapTask::taskUpdateTileDownloadState: {
        auto *update = static_cast<MOXUpdateTileDownloadStateTask *>(task);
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

void MOXCacheWorker::_fetchTileSets(MOXMapTask *task)
{
    auto *fetch = static_cast<MOXFetchTileSetTask *>(task);
    const QList<TileSetRecord> records = _database->getTileSets();
    QThread *applicationThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (const TileSetRecord &record : records) {
        auto *set = new MOXCachedTileSet(record.name);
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
        const SetTileStats stats = _database->getSetTotals(record.setID, record.defaultSet, record.numTiles, set->type());
        set->setSavedTileCount(stats.savedTileCount);
        set->setSavedTileSize(stats.savedTileSize);
        set->setTotalTilesSize(stats.totalTileSize);
        set->setUniqueTileCount(stats.uniqueTileCount);
        set->setUniqueTileSize(stats.uniqueTileSize);
        set->blockSignals(false);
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
    const quint64 setID = set ? _database->createTileSet(set->name(), set->mapTypeStr(), set->topleftLat(), set->topleftLon(),
                                                         set->bottomRightLat(), set->bottomRightLon(), set->minZoom(), set->maxZoom(),
                                                         set->type(), set->totalTileCount())
                              : 0;
    if (setID == 0) {
        task->setError(tr("Error saving tile set"));
        return;
    }
    const SetTileStats stats = _database->getSetTotals(setID, set->defaultSet(), set->totalTileCount(), set->type());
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
    if (!_database->renameTileSet(rename->setID(), rename->newName())) {
        task->setError(tr("Error renaming tile set"));
    }
}

void MOXCacheWorker::_importSets(MOXMapTask *task)
{
    auto *import = static_cast<MOXImportTileTask *>(task);
    auto progress = [import](int percentage) {
        import->setProgress(percentage);
        emit import->actionProgress(percentage);
    };
    const DatabaseResult result = import->replace() ? _database->importSetsReplace(import->path(), progress)
                                                    : _database->importSetsMerge(import->path(), progress);
    _valid = _database->isValid();
    if (result.success) {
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
    const DatabaseResult result = _database->exportSets(exportTask->sets(), exportTask->path(), progress);
    if (result.success) {
        emit exportTask->actionCompleted();
    } else {
        task->setError(result.errorString);
    }
}
