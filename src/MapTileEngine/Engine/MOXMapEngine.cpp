/*
 * Keeps one engine object between the tile consumers and the cache worker thread. instance()
 * creates it on first use, init() makes the worker and queues the first task, and addTask() passes
 * tasks on until shutdown() takes the worker away. Totals come back from the worker as signals:
 * _updateTotals() relays them and starts a prune when the browsing cache is over its limit, and
 * the outcome of that prune decides when the next may start. One mutex guards the engine pointer,
 * another the worker pointer.
 */
#include "MOXMapEngine.h"
#include "MOXAppMessage.h"
#include "MOXCacheWorker.h"
#include "MOXCachedTileSet.h"
#include "MOXMapTasks.h"
#include "MapProvider.h"
#include "MapsSettings.h"
#include "QGeoFileTileCacheMOX.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QQueue>

MOX_LOGGING_CATEGORY(MOXMapEngineLog, "QtLocationPlugin.MOXMapEngine")

namespace MOXMapEngineDetail {

QMutex &engineInstanceMutex()
{
    static QMutex mutex;
    return mutex;
}

MOXMapEngine *&engineInstancePointer()
{
    static MOXMapEngine *engine = nullptr;
    return engine;
}

// Checked before the instance mutex is touched, so that a call very late in program exit gets null
// instead of a new engine.
std::atomic<bool> &engineStaticsDestroyed()
{
    static std::atomic<bool> destroyed{false};
    return destroyed;
}

struct EngineStaticsGuard
{
    ~EngineStaticsGuard() { engineStaticsDestroyed() = true; }
};
const EngineStaticsGuard engineStaticsGuard;

} // namespace MOXMapEngineDetail

using namespace MOXMapEngineDetail;

MOXMapEngine *MOXMapEngine::instance()
{
    if (engineStaticsDestroyed()) {
        return nullptr;
    }
    QMutexLocker locker(&engineInstanceMutex());
    if (!engineInstancePointer()) {
        engineInstancePointer() = new MOXMapEngine();
        // Ties the engine's life to the application object: when that is destroyed, the engine
        // goes too and its worker thread is joined.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            (void) connect(app, &QObject::destroyed, [] { _destroyInstance(); });
        }
    }
    return engineInstancePointer();
}

MOXMapEngine *MOXMapEngine::existingInstance()
{
    if (engineStaticsDestroyed()) {
        return nullptr;
    }
    QMutexLocker locker(&engineInstanceMutex());
    return engineInstancePointer();
}

void MOXMapEngine::startWithDefaultCache()
{
    MOXMapEngine *engine = instance();
    if (!engine || engine->isInitialized() || engine->isShuttingDown()) {
        return;
    }
    // The location has to be chosen before databasePath() is read.
    QGeoFileTileCacheMOX::initCache();
    engine->init(QGeoFileTileCacheMOX::databasePath());
}

void MOXMapEngine::_destroyInstance()
{
    // The mutex stays locked through the engine's destructor, which waits for the worker thread.
    // Code that runs during that wait must not call instance() or existingInstance().
    QMutexLocker locker(&engineInstanceMutex());
    delete engineInstancePointer();
    engineInstancePointer() = nullptr;
}

MOXMapEngine::MOXMapEngine(QObject *parent)
    : QObject(parent)
{
    registerMetaTypes();
    qCDebug(MOXMapEngineLog) << this;
}

void MOXMapEngine::registerMetaTypes()
{
    // The initializer of a local static runs once even when several threads get here together; the
    // value itself is not used.
    static const bool registered = [] {
        qRegisterMetaType<MOXMapTask::TaskType>("MOXMapTask::TaskType");
        qRegisterMetaType<MOXTile>("MOXTile");
        qRegisterMetaType<MOXTile *>("MOXTile*");
        qRegisterMetaType<QList<MOXTile *>>("QList<MOXTile*>");
        qRegisterMetaType<QQueue<MOXTile *>>("QQueue<MOXTile*>");
        qRegisterMetaType<MOXTileSet>("MOXTileSet");
        qRegisterMetaType<MOXTileSet *>("MOXTileSet*");
        qRegisterMetaType<MOXCacheTile>("MOXCacheTile");
        qRegisterMetaType<MOXCacheTile *>("MOXCacheTile*");
        qRegisterMetaType<MOXCachedTileSet *>("MOXCachedTileSet*");
        return true;
    }();
    Q_UNUSED(registered)
}

MOXMapEngine::~MOXMapEngine()
{
    shutdown();
    qCDebug(MOXMapEngineLog) << this;
}

void MOXMapEngine::init(const QString &databasePath)
{
    if (_initialized || _shuttingDown) {
        return;
    }
    _initialized = true;

    auto *worker = new MOXCacheWorker(this);
    // Must precede the first task, because a task's arrival starts the thread.
    worker->setDatabaseFile(databasePath);
    (void) connect(worker, &MOXCacheWorker::updateTotals, this, &MOXMapEngine::_updateTotals);
    (void) connect(worker, &MOXCacheWorker::cacheMovedAside, this, &MOXMapEngine::_cacheMovedAside);
    {
        QMutexLocker locker(&_workerMutex);
        _worker = worker;
    }

    auto *task = new MOXMapTask(MOXMapTask::taskInit);
    // Without a worker addTask() returns false and leaves the task alone, so the caller schedules
    // its deletion.
    if (!addTask(task)) {
        task->deleteLater();
        _initialized = false;
    }
}

bool MOXMapEngine::addTask(MOXMapTask *task)
{
    // Held through enqueueTask() so that shutdown() cannot delete the worker between the check and
    // the call.
    QMutexLocker locker(&_workerMutex);
    if (!_worker) {
        return false;
    }
    return _worker->enqueueTask(task);
}

void MOXMapEngine::shutdown()
{
    MOXCacheWorker *worker = nullptr;
    {
        // Clearing the pointer first makes addTask() refuse new tasks, and releasing the lock
        // before the wait keeps those callers from blocking. A repeated call, such as the
        // destructor's after an explicit shutdown, finds null and skips the worker.
        QMutexLocker locker(&_workerMutex);
        worker = _worker;
        _worker = nullptr;
    }
    if (worker) {
        (void) disconnect(this, nullptr, worker, nullptr);
        worker->stop();
        (void) worker->wait();
        // Destroying a QThread that still runs is fatal in Qt, hence the wait first.
        delete worker;
    }
    _initialized = false;
}

quint64 MOXMapEngine::diskCacheLimit()
{
    SettingsManager *settings = SettingsManager::instance();
    if (!settings || !settings->mapsSettings()) {
        return 1024ull * 1024ull * 1024ull;
    }
    // A setting of 512 gives 536870912 bytes.
    const double megabytes = settings->mapsSettings()->maxCacheDiskSize()->rawValue().toDouble();
    return static_cast<quint64>(megabytes * 1024.0 * 1024.0);
}

void MOXMapEngine::_updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize)
{
    emit updateTotals(totaltiles, totalsize, defaulttiles, defaultsize);

    const quint64 limit = diskCacheLimit();
    // Totals can arrive again while a prune is still queued or running, and the flag keeps a
    // second one from starting. A cache of exactly the limit is left alone.
    if (_pruning || (defaultsize <= limit)) {
        return;
    }
    if (!_pruneBlockedUntil.hasExpired()) {
        return;
    }
    _pruning = true;
    // Asks for the excess only: 1200 MiB stored against a limit of 1024 MiB gives 176 MiB, in
    // bytes. The check above keeps the unsigned subtraction from wrapping.
    auto *task = new MOXPruneCacheTask(defaultsize - limit);
    (void) connect(task, &MOXPruneCacheTask::pruned, this, &MOXMapEngine::_pruned);
    (void) connect(task, &MOXMapTask::error, this, &MOXMapEngine::_pruneFailed);
    if (!addTask(task)) {
        task->deleteLater();
        _pruning = false;
    }
}

void MOXMapEngine::_pruned()
{
    _pruning = false;
    _pruneBackoffMs = kFirstPruneBackoffMs;
    // A default-constructed QDeadlineTimer has already expired, so the next prune need not wait.
    _pruneBlockedUntil = QDeadlineTimer();
}

void MOXMapEngine::_pruneFailed()
{
    // A failed prune must not stop pruning for good (the cache would grow past its limit): the
    // next one waits a while, longer after every failure in a row.
    qCWarning(MOXMapEngineLog) << "Pruning the map cache failed; trying again in" << (_pruneBackoffMs / 1000) << "s";
    _pruning = false;
    _pruneBlockedUntil = QDeadlineTimer(_pruneBackoffMs);
    // Failures in a row wait 30, 60, 120, 240, 480 and then 600 seconds, where 960 is capped. The
    // deadline above uses the value from before the doubling.
    _pruneBackoffMs = qMin(_pruneBackoffMs * 2, kMaxPruneBackoffMs);
}

void MOXMapEngine::_cacheMovedAside(const QString &path, const QString &reason)
{
    // Passing both values to one arg() call fills the places in a single pass, so a "%2" inside
    // the reason stays as it is.
    MOX::showAppMessage(tr("The map tile cache could not be used because %1. It was kept as \"%2\" and a new, empty cache was started.")
                            .arg(reason, path));
}
