#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "MOXLoggingCategory.h"
#include "MOXTileRecords.h"

MOX_DECLARE_LOGGING_CATEGORY(QGeoFileTileCacheMOXLog)

class MOXFetchTileTask;

/// Where the tile cache lives and how tiles are stored in it: the cache folder and database file
/// (chosen once per process), the in-memory cache budget, and the two store operations every
/// tile source uses (the map item's tile loader, the offline download, the terrain code).
class QGeoFileTileCacheMOX
{
public:
    /// Chooses the cache folder "MOXMapCache" in the application's cache location and the
    /// database file "moxMapCache.db" inside it; removes the old cache folders of earlier
    /// versions. Runs once per process; later calls do nothing.
    static void initCache();
    static QString cacheDirectory();
    static QString databasePath();

    /// Stores a downloaded tile in the default set (nothing while persistence is disabled).
    static void cacheTile(const QString &type, int x, int y, int zoom, const QByteArray &image, const QString &format);
    static void cacheTile(const QString &type, const QString &hash, const QByteArray &image, const QString &format,
                          quint64 set = kMOXDefaultTileSet);
    /// Removes a tile from the cache (one that could not be used).
    static void deleteTile(const QString &type, int x, int y, int zoom);
    /// A cache lookup task for one tile; the caller connects it and hands it to the map engine.
    static MOXFetchTileTask *createFetchTileTask(const QString &type, int x, int y, int zoom);

    /// The in-memory tile budget in bytes: the parameter "mapping.cache.memory.size" when it is a
    /// non-zero unsigned 32-bit number, else the setting "maxCacheMemorySize" (MiB; 3 MiB when
    /// 0), clamped to 1 MiB .. 1 GiB.
    static quint32 memoryLimit(const QVariantMap &parameters = QVariantMap());

    /// Test support: forget the folder chosen by initCache so that the next call chooses again.
    static void resetForTests();
};
