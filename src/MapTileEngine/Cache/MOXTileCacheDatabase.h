#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <functional>
#include <memory>

#include "MOXLoggingCategory.h"
#include "MOXTileMemoryCache.h"
#include "MOXTileRecords.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXTileCacheDatabaseLog)

/// One TileSets row.
struct TileSetRecord
{
    quint64 setID = 0;
    QString name;
    QString typeStr;
    double topleftLat = 0.0;
    double topleftLon = 0.0;
    double bottomRightLat = 0.0;
    double bottomRightLon = 0.0;
    int minZoom = 3;
    int maxZoom = 3;
    int type = -1;
    quint32 numTiles = 0;
    bool defaultSet = false;
    quint64 date = 0;
};
Q_DECLARE_METATYPE(TileSetRecord)

/// Totals of the whole cache, and of the tiles that only the default set holds.
struct CacheTotals
{
    quint32 totalTiles = 0;
    quint64 totalSize = 0;
    quint32 defaultTiles = 0;
    quint64 defaultSize = 0;
};

/// Statistics of one set.
struct SetTileStats
{
    quint32 savedTileCount = 0;
    quint64 savedTileSize = 0;
    quint64 totalTileSize = 0;
    quint32 uniqueTileCount = 0;
    quint64 uniqueTileSize = 0;
};

/// The outcome of an import or export: success means an empty error text.
struct DatabaseResult
{
    bool success = false;
    QString errorString;
};

/// The SQLite tile cache: the schema, the default set and every statement on tiles, tile sets
/// and download lists, plus the tile-set export and the two imports. Used by the cache worker
/// only, on its thread, through one connection whose name the worker chooses.
///
/// A cache file that cannot be read, or that was written with another schema version, is never
/// deleted: it is renamed (with its journal side files) to "<file>.unreadable-<time>" and a new
/// cache is started; movedAsidePath() tells where it went.
class MOXTileCacheDatabase
{
public:
    using ProgressCallback = std::function<void(int percentage)>;

    static constexpr int kSchemaVersion = 1;
    static constexpr int kPruneBatch = 128;
    static constexpr int kCreateBatch = 500;

    MOXTileCacheDatabase(const QString &databasePath, const QString &connectionName);
    ~MOXTileCacheDatabase();

    MOXTileCacheDatabase(const MOXTileCacheDatabase &) = delete;
    MOXTileCacheDatabase &operator=(const MOXTileCacheDatabase &) = delete;

    /// Prepares the file: schema check (an unreadable or foreign file is moved aside), schema
    /// and default set; leaves the connection closed. With allowMoveAside false a file that
    /// would be moved aside makes init fail instead.
    bool init(bool allowMoveAside = true);
    bool openDatabase();
    void closeDatabase();
    bool isConnected() const;
    bool isValid() const { return _valid; }
    bool hasFailed() const { return _failed; }
    QString databasePath() const { return _databasePath; }
    QString connectionName() const { return _connectionName; }
    QSqlDatabase database() const;

    /// Where the last unreadable cache file was moved to, and why; empty when nothing was moved.
    QString movedAsidePath() const { return _movedAsidePath; }
    QString movedAsideReason() const { return _movedAsideReason; }

    bool checkSchemaVersion();
    static bool createSchema(QSqlDatabase &database, bool createDefault);
    quint64 defaultSetId();

    bool saveTile(const QString &hash, const QString &format, const QByteArray &img, const QString &type, quint64 setID);
    /// Stores several tiles in one transaction; one result per tile (a tile that cannot be
    /// stored leaves the others stored).
    QList<bool> saveTiles(const QList<const MOXCacheTile *> &tiles);
    /// Deletes one tile (and its set links); true when it is gone, also when it was not there.
    bool deleteTile(const QString &hash);
    /// A new tile owned by the caller, or null. Recently read tiles are answered from memory.
    MOXCacheTile *getTile(const QString &hash);
    /// The tiles kept in memory for getTile (diagnostics, tests).
    const MOXTileMemoryCache &memoryCache() const { return _memory; }
    QList<TileSetRecord> getTileSets();
    /// The new set's id, or 0 when it could not be created.
    quint64 createTileSet(const QString &name, const QString &mapTypeStr, double topleftLat, double topleftLon,
                          double bottomRightLat, double bottomRightLon, int minZoom, int maxZoom, const QString &type,
                          quint32 numTiles);
    QList<MOXTile> getTileDownloadList(quint64 setID, int count);
    bool updateTileDownloadState(quint64 setID, TileDownloadState state, const QString &hash);
    bool updateAllTileDownloadStates(quint64 setID, TileDownloadState state);
    /// Deletes an offline set and the tiles only it held. For the default set only its own
    /// tiles (those no offline set holds) and its links are removed; the set itself stays.
    bool deleteTileSet(quint64 setID);
    bool renameTileSet(quint64 setID, const QString &newName);
    bool resetDatabase();
    bool pruneCache(quint64 amount);
    CacheTotals computeTotals();
    SetTileStats getSetTotals(quint64 setID, bool isDefault, quint32 numTiles, const QString &type);
    void deleteBingNoTileTiles();

    DatabaseResult exportSets(const QList<TileSetRecord> &sets, const QString &path, const ProgressCallback &progress);
    DatabaseResult importSetsReplace(const QString &path, const ProgressCallback &progress);
    DatabaseResult importSetsMerge(const QString &path, const ProgressCallback &progress);

    /// Checks that a file is a readable tile cache of this schema (integrity, version, tables and
    /// columns); the error text says what is wrong. The file is opened read-only.
    static QString validateImportFile(const QString &path);

    /// The exact bytes of the image the Bing tile service sends for tiles it does not have.
    static const QByteArray &bingNoTileBytes();

private:
    enum class SchemaCheck { Current, Empty, Foreign, Unreadable };

    bool deleteTilesByIds(const QList<qint64> &ids);
    /// The statements that store one tile, prepared once for a run of tiles.
    struct TileInsert;
    bool insertTile(TileInsert &statements, const MOXCacheTile &tile);
    bool insertTileBatch(const QList<MOXTile> &batch, quint64 setID, int mapId);
    QString deduplicateSetName(const QString &name);
    bool copyTilesForSet(QSqlDatabase &imported, quint64 importedSetID, quint64 targetSetID, quint64 &processed,
                         quint64 &total, int &lastPercentage, const ProgressCallback &progress, int &linksAdded, int &rowsRead);
    static SchemaCheck inspectSchema(QSqlDatabase &db, QString &reason);
    bool moveFileAside(const QString &reason);
    /// Unlinks every tile of the set and deletes the tiles no other set holds.
    bool removeSetTiles(quint64 setID);

    const QString _databasePath;
    const QString _connectionName;
    /// The tile lookup, prepared once per connection (the hot path of the map).
    std::unique_ptr<QSqlQuery> _tileQuery;
    /// Recently read tiles; always a subset of the file's tiles (see getTile and the deletions).
    MOXTileMemoryCache _memory;
    quint64 _defaultSet = kMOXDefaultTileSet;
    bool _connected = false;
    bool _valid = false;
    bool _failed = false;
    QString _movedAsidePath;
    QString _movedAsideReason;
};
