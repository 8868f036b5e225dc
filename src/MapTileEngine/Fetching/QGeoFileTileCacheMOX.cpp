/*
 * Chooses the folder and database file of the tile cache once per process and turns store, delete
 * and lookup requests into tasks for the map engine. The chosen paths sit in one mutex-guarded
 * record that initCache fills and the two path getters read, so the getters give empty strings
 * until initCache has run. Tiles are named by a hash of map id, column, row and zoom, built the
 * same way for storing, deleting and looking up, which lets a later lookup find a stored tile. A
 * task that the engine refuses is disposed of here.
 */
#include "QGeoFileTileCacheMOX.h"
#include "AppSettings.h"
#include "MOXApplication.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MapsSettings.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

MOX_LOGGING_CATEGORY(QGeoFileTileCacheMOXLog, "QtLocationPlugin.QGeoFileTileCacheMOX")

namespace QGeoFileTileCacheMOXDetail {

// Fields are read and written only while the mutex is held. `initialized` says that a choice was
// made, not that it succeeded: both paths stay empty when no folder could be created.
struct TileCacheLocation
{
    QMutex mutex;
    bool initialized = false;
    QString cacheDirectory;
    QString databasePath;
};

TileCacheLocation &tileCacheLocation()
{
    static TileCacheLocation value;
    return value;
}

bool ensureTileCacheDirectory(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so a cache from an earlier run passes.
    return !path.isEmpty() && QDir().mkpath(path);
}

bool tileCachePersistenceOff()
{
    // While the settings do not exist yet, persistence counts as on.
    SettingsManager *settings = SettingsManager::instance();
    return settings && settings->appSettings() && settings->appSettings()->disableAllPersistence()->rawValue().toBool();
}

} // namespace QGeoFileTileCacheMOXDetail

using namespace QGeoFileTileCacheMOXDetail;

void QGeoFileTileCacheMOX::initCache()
{
    TileCacheLocation &where = tileCacheLocation();
    // Held until the end, so a second thread calling initCache waits and then finds the paths
    // filled in. QMutex is not recursive: code running under this lock must not call
    // cacheDirectory() or databasePath().
    QMutexLocker locker(&where.mutex);
    if (where.initialized) {
        return;
    }
    where.initialized = true;

    bool foundOldCache = false;
    const QString genericCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The old folders lie in the cache location shared by all programs, the new one in the
    // application's own.
    for (const char *oldFolder : {"/MOXMapCache55", "/MOXMapCache100", "/MOXMapCache300"}) {
        QDir old(genericCache + QLatin1String(oldFolder));
        if (old.exists()) {
            foundOldCache = true;
            (void) old.removeRecursively();
        }
    }

    QString directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/MOXMapCache");
    // The home folder is the second choice. If that fails too, the empty string marks "no cache
    // folder" for the code below and for callers of the getters.
    if (!ensureTileCacheDirectory(directory)) {
        qCWarning(QGeoFileTileCacheMOXLog) << "Could not create mapping disk cache directory:" << directory;
        directory = QDir::homePath() + QStringLiteral("/.moxmapscache/");
        if (!ensureTileCacheDirectory(directory)) {
            qCWarning(QGeoFileTileCacheMOXLog) << "Could not create mapping disk cache directory:" << directory;
            directory.clear();
        }
    }

    where.cacheDirectory = directory;
    if (directory.isEmpty()) {
        qCCritical(QGeoFileTileCacheMOXLog) << "Could not find suitable map cache directory.";
        where.databasePath.clear();
    } else {
        where.databasePath = QDir(directory).filePath(QStringLiteral("moxMapCache.db"));
        qCDebug(QGeoFileTileCacheMOXLog) << "Map Cache in:" << where.databasePath;
    }

    if (foundOldCache && moxApp()) {
        MOX::showAppMessage(QCoreApplication::translate("QGeoFileTileCacheMOX",
                                                        "The Offline Map Cache database has been upgraded. Your old map cache sets have been reset."));
    }
}

QString QGeoFileTileCacheMOX::cacheDirectory()
{
    QMutexLocker locker(&tileCacheLocation().mutex);
    return tileCacheLocation().cacheDirectory;
}

QString QGeoFileTileCacheMOX::databasePath()
{
    QMutexLocker locker(&tileCacheLocation().mutex);
    return tileCacheLocation().databasePath;
}

void QGeoFileTileCacheMOX::resetForTests()
{
    QMutexLocker locker(&tileCacheLocation().mutex);
    tileCacheLocation().initialized = false;
    tileCacheLocation().cacheDirectory.clear();
    tileCacheLocation().databasePath.clear();
}

void QGeoFileTileCacheMOX::cacheTile(const QString &type, int x, int y, int zoom, const QByteArray &image, const QString &format)
{
    const QString hash = MOXMapUrlEngine::tileHash(MOXMapUrlEngine::getMapIdFromProviderType(type), x, y, zoom);
    cacheTile(type, hash, image, format, kMOXDefaultTileSet);
}

void QGeoFileTileCacheMOX::cacheTile(const QString &type, const QString &hash, const QByteArray &image, const QString &format, quint64 set)
{
    // Tested in this overload because the other one ends here too, so the setting covers both.
    // Deleting and looking up do not depend on it.
    if (tileCachePersistenceOff()) {
        return;
    }
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (!engine) {
        return;
    }
    auto *task = new MOXSaveTileTask(new MOXCacheTile(hash, image, format, type, set));
    // A false result means the engine did not take the task, so it has to be disposed of here;
    // after a true result this code no longer touches it.
    if (!engine->addTask(task)) {
        task->deleteLater();
    }
}

void QGeoFileTileCacheMOX::deleteTile(const QString &type, int x, int y, int zoom)
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (!engine) {
        return;
    }
    auto *task = new MOXDeleteTileTask(MOXMapUrlEngine::tileHash(MOXMapUrlEngine::getMapIdFromProviderType(type), x, y, zoom));
    if (!engine->addTask(task)) {
        task->deleteLater();
    }
}

MOXFetchTileTask *QGeoFileTileCacheMOX::createFetchTileTask(const QString &type, int x, int y, int zoom)
{
    const QString hash = MOXMapUrlEngine::tileHash(MOXMapUrlEngine::getMapIdFromProviderType(type), x, y, zoom);
    return new MOXFetchTileTask(hash);
}

quint32 QGeoFileTileCacheMOX::memoryLimit(const QVariantMap &parameters)
{
    constexpr quint64 kMinimum = 1048576;
    constexpr quint64 kMaximum = 1073741824;
    quint64 limit = 0;
    const auto it = parameters.constFind(QStringLiteral("mapping.cache.memory.size"));
    if (it != parameters.cend()) {
        bool ok = false;
        const uint value = it.value().toString().toUInt(&ok);
        // "500000" is accepted here and raised to 1048576 at the end. "abc", "0" and "5000000000"
        // (more than 32 bits hold) leave the limit at 0, so the setting decides.
        if (ok && (value != 0)) {
            limit = value;
        }
    }
    if (limit == 0) {
        SettingsManager *settings = SettingsManager::instance();
        quint64 megabytes = 0;
        if (settings && settings->mapsSettings()) {
            megabytes = settings->mapsSettings()->maxCacheMemorySize()->rawValue().toULongLong();
        }
        // Computed in 64 bits so that large settings do not wrap at 32: 128 gives 134217728, while
        // 2048 gives 2147483648 and is cut to 1073741824 below.
        limit = megabytes * 1048576ull;
        if (limit == 0) {
            limit = 3ull * 1048576ull;
        }
    }
    // The upper bound fits in 32 bits, so the cast loses nothing.
    return static_cast<quint32>(qBound(kMinimum, limit, kMaximum));
}
