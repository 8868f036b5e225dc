/*
 * Keeps map tiles in an SQLite file, with a memory cache in front of it for reads. init() checks
 * or creates the file and closes it again, so openDatabase() has to succeed before tiles or sets
 * can be used. A tile is stored once by hash and linked to its sets through SetTiles, while
 * TilesDownload queues what a set still lacks. Pruning and set removal delete just the tiles that
 * no other set links to. Changes spanning several statements run in a transaction, and tile
 * deletions pass through deleteTilesByIds, which keeps the memory cache in step.
 */
#include "MOXTileCacheDatabase.h"
#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "SqliteHelpers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

MOX_LOGGING_CATEGORY(MOXTileCacheDatabaseLog, "QtLocationPlugin.MOXTileCacheDatabase")

namespace MOXTileCacheDatabaseDetail {

// createSchema looks the default set up by this name, while defaultSetId finds it by its
// defaultSet flag. Changing the text would give existing files a second set with the flag.
const QString kDefaultSetName = QStringLiteral("Default Tile Set");
const QString kBingCleanupKey = QStringLiteral("_deleteBingNoTileTilesDone");

// Finds the tiles linked to the bound set and to no other. B picks the set's links and A all links
// of the same tiles, so the count is the number of sets holding the tile. Tile 7 in sets 1 and 2
// counts 2 and is left out; tile 8 in set 1 alone counts 1 and is returned. This needs each
// (tileID, setID) pair to be unique, which idx_settiles_unique enforces.
const char *const kUniqueTilesQuery =
    "SELECT A.tileID FROM SetTiles A JOIN SetTiles B ON A.tileID = B.tileID WHERE B.setID = ? GROUP BY A.tileID HAVING COUNT(A.tileID) = 1";

// Puts the query above in place of %1. Its set id placeholder comes before any placeholder that
// follows %1 in the outer statement, and values must be bound in that order.
QString withUniqueTiles(const char *outer)
{
    return QString::fromLatin1(outer).arg(QLatin1String(kUniqueTilesQuery));
}

quint64 nowSeconds()
{
    return static_cast<quint64>(QDateTime::currentSecsSinceEpoch());
}

// SQLite finds these files by the database's name plus the suffix. They have to travel with the
// main file: a write-ahead log left behind can hold committed data the moved file lacks, and would
// lie next to the new database.
const QStringList &sideFileSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// Renames a database file and its journal side files; false (and nothing renamed) when the
// main file could not be renamed.
bool renameWithSideFiles(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to)) {
        return false;
    }
    for (const QString &suffix : sideFileSuffixes()) {
        if (QFile::exists(from + suffix)) {
            (void) QFile::remove(to + suffix);
            // A side file that stays behind is only logged. The main file has moved by then, so
            // the result is still true.
            if (!QFile::rename(from + suffix, to + suffix)) {
                qCWarning(MOXTileCacheDatabaseLog) << "Could not move side file" << (from + suffix);
            }
        }
    }
    return true;
}

void removeWithSideFiles(const QString &path)
{
    (void) QFile::remove(path);
    for (const QString &suffix : sideFileSuffixes()) {
        (void) QFile::remove(path + suffix);
    }
}

bool execStatement(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    return query.exec(statement);
}

QString canonical(const QString &path)
{
    const QString value = QFileInfo(path).canonicalFilePath();
    return value.isEmpty() ? QFileInfo(path).absoluteFilePath() : value;
}

// SQLite carries out these cascades only on a connection with foreign_keys switched on. pruneCache
// and deleteTile delete from Tiles without touching SetTiles themselves, so the links of those
// tiles depend on the cascade. The UNIQUE hash is what lets INSERT OR IGNORE skip a tile that is
// already stored.
const char *const kCreateTableStatements[] = {
    "CREATE TABLE IF NOT EXISTS Tiles (tileID INTEGER PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE, format TEXT NOT NULL, tile BLOB NULL, size INTEGER, type INTEGER, date INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS TileSets (setID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, typeStr TEXT, topleftLat REAL DEFAULT 0.0, topleftLon REAL DEFAULT 0.0, bottomRightLat REAL DEFAULT 0.0, bottomRightLon REAL DEFAULT 0.0, minZoom INTEGER DEFAULT 3, maxZoom INTEGER DEFAULT 3, type INTEGER DEFAULT -1, numTiles INTEGER DEFAULT 0, defaultSet INTEGER DEFAULT 0, date INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS SetTiles (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE CASCADE, tileID INTEGER NOT NULL REFERENCES Tiles(tileID) ON DELETE CASCADE)",
    "CREATE TABLE IF NOT EXISTS TilesDownload (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE CASCADE, hash TEXT NOT NULL, type INTEGER, x INTEGER, y INTEGER, z INTEGER, state INTEGER DEFAULT 0)",
};

// Matched by index to kCreateTableStatements. A new table needs an entry in both arrays and a
// higher loop bound in createSchema.
const char *const kCreateTableErrors[] = {
    "Map Cache SQL error (create Tiles db):",
    "Map Cache SQL error (create TileSets db):",
    "Map Cache SQL error (create SetTiles db):",
    "Map Cache SQL error (create TilesDownload db):",
};

// The two unique indexes do more than speed up lookups: INSERT OR IGNORE relies on them to skip a
// repeated link or a repeated download row. With duplicate links the unique-tile query would count
// one set twice and miss the tile.
const char *const kCreateIndexStatements[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_settiles_unique ON SetTiles(tileID, setID)",
    "CREATE INDEX IF NOT EXISTS idx_settiles_setid ON SetTiles(setID)",
    "CREATE INDEX IF NOT EXISTS idx_settiles_tileid ON SetTiles(tileID)",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_tilesdownload_setid_hash ON TilesDownload(setID, hash)",
    "CREATE INDEX IF NOT EXISTS idx_tilesdownload_setid_state ON TilesDownload(setID, state)",
    "CREATE INDEX IF NOT EXISTS idx_tiles_date ON Tiles(date)",
};

// Tables that reference others are dropped before the tables they refer to, so no drop leaves rows
// pointing at a missing table.
const char *const kDropStatements[] = {
    "DROP TABLE IF EXISTS TilesDownload",
    "DROP TABLE IF EXISTS SetTiles",
    "DROP TABLE IF EXISTS Tiles",
    "DROP TABLE IF EXISTS TileSets",
};

} // namespace MOXTileCacheDatabaseDetail

using namespace MOXTileCacheDatabaseDetail;

MOXTileCacheDatabase::MOXTileCacheDatabase(const QString &databasePath, const QString &connectionName)
    : _databasePath(databasePath)
    , _connectionName(connectionName)
{
}

MOXTileCacheDatabase::~MOXTileCacheDatabase()
{
    closeDatabase();
}

// The false argument keeps Qt from opening a closed connection on its own. The returned handle
// shares the named connection, so each copy must go out of scope before removeDatabase() is called
// for that name; this is why handles sit in inner blocks in the methods that close or probe.
QSqlDatabase MOXTileCacheDatabase::database() const
{
    return QSqlDatabase::database(_connectionName, false);
}

// ---------------------------------------------------------------------------------------------
// Opening, schema

bool MOXTileCacheDatabase::init(bool allowMoveAside)
{
    // On success the file exists with its tables and the default set, but the connection is closed
    // again. With allowMoveAside false, a file that cannot be used is left where it is and init
    // fails.
    _failed = false;
    if (_databasePath.isEmpty()) {
        qCCritical(MOXTileCacheDatabaseLog) << "Could not find suitable cache directory.";
        _failed = true;
        return false;
    }
    qCDebug(MOXTileCacheDatabaseLog) << "Mapping cache directory:" << _databasePath;

    // Two rounds at most: the file as found, then a fresh file after the old one was moved aside.
    for (int round = 0; round < 2; ++round) {
        // Just the first round may move a file. If the fresh file of the second round fails as
        // well, init gives up instead of piling up renamed files.
        const bool mayMoveAside = (round == 0) && allowMoveAside;
        if (QFile::exists(_databasePath)) {
            // Looked at through a plain connection first, so that a file that is moved aside
            // keeps every byte it had.
            QString reason;
            SchemaCheck check = SchemaCheck::Unreadable;
            const QString probeName = _connectionName + QStringLiteral("_probe");
            {
                QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probeName);
                probe.setDatabaseName(_databasePath);
                if (probe.open()) {
                    check = inspectSchema(probe, reason);
                    probe.close();
                } else {
                    reason = QStringLiteral("the file cannot be opened");
                }
            }
            QSqlDatabase::removeDatabase(probeName);
            // Current and Empty both go on to createSchema, whose IF NOT EXISTS statements leave
            // existing tables and their rows alone.
            if ((check == SchemaCheck::Foreign) || (check == SchemaCheck::Unreadable)) {
                if (check == SchemaCheck::Unreadable) {
                    qCWarning(MOXTileCacheDatabaseLog) << "Failed to read schema version";
                }
                if (mayMoveAside && moveFileAside(reason)) {
                    continue;
                }
                _failed = true;
                _valid = false;
                return false;
            }
        }

        if (!openDatabase()) {
            // When opening fails and there is no file, for example because the directory cannot be
            // written, there is nothing to move and a second round would not help.
            if (mayMoveAside && QFile::exists(_databasePath) && moveFileAside(QStringLiteral("the file cannot be opened"))) {
                continue;
            }
            _failed = true;
            return false;
        }
        {
            QSqlDatabase db = database();
            _valid = createSchema(db, true);
        }
        // closeDatabase leaves _valid untouched, so the schema result can still be tested after
        // it.
        closeDatabase();
        if (_valid) {
            return true;
        }
        if (mayMoveAside && moveFileAside(QStringLiteral("its tables cannot be created"))) {
            continue;
        }
        _failed = true;
        return false;
    }
    _failed = true;
    return false;
}

// Sorts a file by its user_version, which SQLite reports as 0 until someone sets it. The expected
// version is Current and any other non-zero one is Foreign. For 0 the content decides, and reason
// is filled for the results that can lead to moving the file aside.
MOXTileCacheDatabase::SchemaCheck MOXTileCacheDatabase::inspectSchema(QSqlDatabase &db, QString &reason)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        reason = QStringLiteral("it is not a readable database");
        return SchemaCheck::Unreadable;
    }
    const int version = query.value(0).toInt();
    if (version == kSchemaVersion) {
        return SchemaCheck::Current;
    }
    if (version != 0) {
        qCWarning(MOXTileCacheDatabaseLog) << "Unknown schema version" << version << "(expected" << kSchemaVersion << "). Resetting cache.";
        reason = QStringLiteral("it has the unknown schema version %1").arg(version);
        return SchemaCheck::Foreign;
    }
    QSqlQuery count(db);
    // With version 0, a Tiles table holding rows marks an older cache. A missing table makes the
    // query fail and an empty one counts 0; both end as Empty, so a new file can be filled in
    // place.
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM Tiles")) && count.next() && (count.value(0).toLongLong() > 0)) {
        qCWarning(MOXTileCacheDatabaseLog) << "Legacy database detected (no schema version). Discarding cached tiles and rebuilding.";
        reason = QStringLiteral("it was written by an older version without a schema version");
        return SchemaCheck::Foreign;
    }
    return SchemaCheck::Empty;
}

// Works on the connection that is already open. An unreadable file stays where it is and gives
// false. A foreign one is moved aside and a new file opened under the old path; its tables are not
// created here, so true does not mean that the schema exists.
bool MOXTileCacheDatabase::checkSchemaVersion()
{
    QString reason;
    SchemaCheck check = SchemaCheck::Unreadable;
    {
        QSqlDatabase db = database();
        check = inspectSchema(db, reason);
    }
    if (check == SchemaCheck::Unreadable) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to read schema version";
        return false;
    }
    if (check == SchemaCheck::Foreign) {
        // The db handle above lives in its own block because closeDatabase removes the connection.
        closeDatabase();
        if (!moveFileAside(reason)) {
            return false;
        }
        return openDatabase();
    }
    return true;
}

// Closes the connection before renaming, since some platforms refuse to rename an open file and
// SQLite would otherwise go on writing to the moved one. The path and reason are recorded only
// when the rename worked.
bool MOXTileCacheDatabase::moveFileAside(const QString &reason)
{
    closeDatabase();
    // The cached id belongs to the file that is leaving; the default set of the next file may have
    // another one.
    _defaultSet = kMOXDefaultTileSet;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = _databasePath + QStringLiteral(".unreadable-") + stamp;
    // The stamp is exact to the second, so a second move within that second needs another name: if
    // the plain name is taken "-1" is tried, then "-2", up to "-999".
    for (int i = 1; QFile::exists(target) && (i < 1000); ++i) {
        target = _databasePath + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(i);
    }
    if (!renameWithSideFiles(_databasePath, target)) {
        qCCritical(MOXTileCacheDatabaseLog) << "Could not move the unreadable map cache aside:" << _databasePath;
        return false;
    }
    qCWarning(MOXTileCacheDatabaseLog) << "Map cache moved aside to" << target << "because" << reason;
    _movedAsidePath = target;
    _movedAsideReason = reason;
    return true;
}

// Can be called while connected: the old connection is closed and removed first, and then one with
// the same name is added. _connected and _valid both end up true on success and false on failure.
bool MOXTileCacheDatabase::openDatabase()
{
    // The prepared statement belongs to the old connection and must be destroyed before that is
    // removed. The memory cache goes too, because its tile ids are those of the file read until
    // now.
    _tileQuery.reset();
    _memory.clear();
    if (_connected) {
        _connected = false;
        {
            QSqlDatabase db = database();
            if (db.isOpen()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(_connectionName);
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        db.setDatabaseName(_databasePath);
        _valid = db.open();
        if (_valid) {
            SqliteConnection::_applyPragmas(db);
            _connected = true;
        } else {
            qCCritical(MOXTileCacheDatabaseLog) << "Map Cache SQL error (open db):" << db.lastError().text();
        }
    }
    if (!_valid) {
        // A connection that failed to open is unregistered again, because closeDatabase returns
        // early when _connected is false and would leave it behind.
        QSqlDatabase::removeDatabase(_connectionName);
    }
    return _valid;
}

// May be called repeatedly; without a connection it just clears the statement and the memory
// cache. _valid keeps its value, which init relies on, so after closing it is _connected that
// makes isConnected() false.
void MOXTileCacheDatabase::closeDatabase()
{
    _tileQuery.reset();
    _memory.clear();
    if (!_connected) {
        return;
    }
    _connected = false;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(_connectionName);
}

// Both flags are needed: _connected says the named connection exists, and _valid turns false when
// resetDatabase cannot rebuild the tables on a connection that stays open. Each failed check
// writes a warning.
bool MOXTileCacheDatabase::isConnected() const
{
    if (_connected && _valid) {
        return true;
    }
    qCWarning(MOXTileCacheDatabaseLog) << "Database not connected";
    return false;
}

// Creates whatever is missing and can run on a complete database without changing its rows. A
// table that cannot be created fails the call, whereas a failed index or version stamp is only
// logged.
bool MOXTileCacheDatabase::createSchema(QSqlDatabase &db, bool createDefault)
{
    for (int i = 0; i < 4; ++i) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(kCreateTableStatements[i]))) {
            qCWarning(MOXTileCacheDatabaseLog) << kCreateTableErrors[i] << query.lastError().text();
            return false;
        }
    }
    for (const char *statement : kCreateIndexStatements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to create index:" << statement << query.lastError().text();
        }
    }
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to set schema version";
        }
    }
    if (!createDefault) {
        return true;
    }

    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT name FROM TileSets WHERE name = ?"))) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare default set check):" << db.lastError().text();
        return false;
    }
    query.addBindValue(kDefaultSetName);
    if (!query.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (Looking for default tile set):" << query.lastError().text();
        return true;
    }
    // The set is already there from an earlier run; its name is unique, so a second insert would
    // fail.
    if (query.next()) {
        return true;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO TileSets(name, defaultSet, date) VALUES(?, ?, ?)"))) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare default tile set):" << insert.lastError().text();
        return false;
    }
    insert.addBindValue(kDefaultSetName);
    // The flag by which defaultSetId finds this row and getTileSets sorts it first.
    insert.addBindValue(1);
    insert.addBindValue(nowSeconds());
    if (!insert.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (Creating default tile set):" << insert.lastError().text();
        return false;
    }
    return true;
}

// kMOXDefaultTileSet doubles as "not known yet". A found id is kept until moveFileAside or
// resetDatabase clears it. A failed lookup returns the marker without storing it, so the next call
// asks the database again and callers have to check for it.
quint64 MOXTileCacheDatabase::defaultSetId()
{
    if (_defaultSet != kMOXDefaultTileSet) {
        return _defaultSet;
    }
    if (!isConnected()) {
        return kMOXDefaultTileSet;
    }
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("SELECT setID FROM TileSets WHERE defaultSet = 1")) && query.next()) {
        _defaultSet = query.value(0).toULongLong();
        return _defaultSet;
    }
    qCWarning(MOXTileCacheDatabaseLog) << "Default tile set not found in database";
    return kMOXDefaultTileSet;
}

// ---------------------------------------------------------------------------------------------
// Tiles

struct MOXTileCacheDatabase::TileInsert
{
    // Holds the three statements that insertTile needs, so that saveTiles prepares them once and
    // just binds new values for each tile. All of them must belong to the connection whose
    // transaction is running.
    explicit TileInsert(const QSqlDatabase &db)
        : insert(db)
        , lookup(db)
        , link(db)
    {
    }

    bool prepare()
    {
        if (!insert.prepare(QStringLiteral("INSERT OR IGNORE INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare saveTile):" << insert.lastError().text();
            return false;
        }
        if (!lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare tile lookup):" << lookup.lastError().text();
            return false;
        }
        if (!link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare SetTiles):" << link.lastError().text();
            return false;
        }
        return true;
    }

    QSqlQuery insert;
    QSqlQuery lookup;
    QSqlQuery link;
};

// Stores one tile and links it to its set. It opens no transaction and may fail after the Tiles
// row was written, so the caller has to undo the partial work; saveTiles does that with a
// savepoint.
bool MOXTileCacheDatabase::insertTile(TileInsert &statements, const MOXCacheTile &tile)
{
    QSqlQuery &insert = statements.insert;
    insert.bindValue(0, tile.hash);
    insert.bindValue(1, tile.format);
    insert.bindValue(2, tile.img);
    // The byte count is stored beside the image, so totals and pruning need not read the images.
    insert.bindValue(3, static_cast<qint64>(tile.img.size()));
    insert.bindValue(4, MOXMapUrlEngine::getMapIdFromProviderType(tile.type));
    insert.bindValue(5, nowSeconds());
    // A hash that is already stored counts as success, but nothing in its row changes: image, size
    // and date stay those of the first save. Only the link below is new.
    if (!insert.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (saveTile INSERT):" << insert.lastError().text();
        return false;
    }

    // The id is read back by hash because an ignored insert creates no row, and the last insert id
    // would then belong to some other insert.
    QSqlQuery &lookup = statements.lookup;
    lookup.bindValue(0, tile.hash);
    if (!lookup.exec() || !lookup.next()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (tile lookup):" << lookup.lastError().text();
        return false;
    }
    const qint64 tileID = lookup.value(0).toLongLong();
    // Ends the read so that no cursor stays open while the next statements run and the savepoint
    // is released.
    lookup.finish();

    const quint64 targetSet = (tile.setId == kMOXDefaultTileSet) ? defaultSetId() : tile.setId;
    // Still the marker means that the default set could not be found. Without this check the tile
    // would be linked to a set that does not exist.
    if (targetSet == kMOXDefaultTileSet) {
        qCWarning(MOXTileCacheDatabaseLog) << "Cannot save tile: no valid tile set";
        return false;
    }

    QSqlQuery &link = statements.link;
    link.bindValue(0, tileID);
    link.bindValue(1, targetSet);
    if (!link.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (add tile into SetTiles):" << link.lastError().text();
        return false;
    }
    qCDebug(MOXTileCacheDatabaseLog) << "HASH:" << tile.hash;
    return true;
}

// A batch of one. saveTiles returns a result for each entry, so the list has a first element even
// when the save fails, and the local tile outlives the call that uses its address.
bool MOXTileCacheDatabase::saveTile(const QString &hash, const QString &format, const QByteArray &img, const QString &type, quint64 setID)
{
    const MOXCacheTile tile(hash, img, format, type, setID);
    return saveTiles({&tile}).constFirst();
}

// The results match the input by position. They start as false, so each early return reports all
// tiles as not saved. The tiles are only read here and stay with the caller.
QList<bool> MOXTileCacheDatabase::saveTiles(const QList<const MOXCacheTile *> &tiles)
{
    QList<bool> results(tiles.size(), false);
    if (tiles.isEmpty() || !isConnected()) {
        return results;
    }
    QSqlDatabase db = database();
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for saveTile";
        return results;
    }
    TileInsert statements(db);
    if (!statements.prepare()) {
        return results;
    }
    // Each tile in a savepoint of its own: a tile whose statements fail is undone alone.
    QSqlQuery savepoint(db);
    for (qsizetype index = 0; index < tiles.size(); ++index) {
        const MOXCacheTile *tile = tiles.at(index);
        if (!tile || !savepoint.exec(QStringLiteral("SAVEPOINT tile"))) {
            continue;
        }
        results[index] = insertTile(statements, *tile);
        // ROLLBACK TO undoes the tile's changes but leaves the savepoint itself in place, so
        // RELEASE follows in both cases; otherwise savepoints would pile up. If the second of
        // three tiles fails, the results are true, false, true and the other two are still
        // committed.
        if (!results.at(index)) {
            (void) savepoint.exec(QStringLiteral("ROLLBACK TO tile"));
        }
        (void) savepoint.exec(QStringLiteral("RELEASE tile"));
    }
    if (!transaction.commit()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit saveTile transaction";
        // Nothing was stored when the commit fails, so tiles that looked saved are reported as
        // failed too.
        results.fill(false);
    }
    return results;
}

// Removes the tile for all sets that link to it. An unknown hash gives an empty id list, which
// deleteTilesByIds treats as success, so true does not prove that the tile existed.
bool MOXTileCacheDatabase::deleteTile(const QString &hash)
{
    if (!isConnected()) {
        return false;
    }
    QSqlQuery lookup(database());
    if (!lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))) {
        return false;
    }
    lookup.addBindValue(hash);
    if (!lookup.exec()) {
        return false;
    }
    QList<qint64> ids;
    while (lookup.next()) {
        ids.append(lookup.value(0).toLongLong());
    }
    return deleteTilesByIds(ids);
}

// Returns a new object that the caller must delete, or nullptr when the tile is absent, the query
// fails or the database is not connected.
MOXCacheTile *MOXTileCacheDatabase::getTile(const QString &hash)
{
    if (!isConnected()) {
        return nullptr;
    }
    // A kept copy matches the file as far as this class is concerned: it never updates a stored
    // Tiles row, and deletions drop the copy.
    if (const MOXTileMemoryCache::Tile *kept = _memory.find(hash)) {
        return new MOXCacheTile(hash, kept->bytes, kept->format, kept->type);
    }
    // Prepared on first use and kept for later calls until the connection is opened anew or
    // closed. After a failed prepare the pointer is cleared, so the next call tries again.
    if (!_tileQuery) {
        _tileQuery = std::make_unique<QSqlQuery>(database());
        _tileQuery->setForwardOnly(true);
        if (!_tileQuery->prepare(QStringLiteral("SELECT tile, format, type, tileID FROM Tiles WHERE hash = ?"))) {
            _tileQuery.reset();
            return nullptr;
        }
    }
    QSqlQuery &query = *_tileQuery;
    query.bindValue(0, hash);
    MOXCacheTile *tile = nullptr;
    if (query.exec() && query.next()) {
        MOXTileMemoryCache::Tile kept;
        kept.bytes = query.value(0).toByteArray();
        kept.format = query.value(1).toString();
        kept.type = MOXMapUrlEngine::getProviderTypeFromId(query.value(2).toInt());
        qCDebug(MOXTileCacheDatabaseLog) << "(Found in DB) HASH:" << hash;
        tile = new MOXCacheTile(hash, kept.bytes, kept.format, kept.type);
        // The tile id is stored with the copy because deletions name tiles by id, not by hash.
        _memory.insert(hash, query.value(3).toLongLong(), kept);
    } else {
        qCDebug(MOXTileCacheDatabaseLog) << "(NOT in DB) HASH:" << hash;
    }
    // The statement outlives this call, so its cursor has to be closed here. An open read would
    // hold on to its view of the file and make the DROP TABLE in resetDatabase fail.
    query.finish();
    return tile;
}

// The default set comes first and the others follow by name. A failed query and a disconnected
// database both give an empty list. The value indexes below follow the column order of the SELECT.
QList<TileSetRecord> MOXTileCacheDatabase::getTileSets()
{
    QList<TileSetRecord> records;
    if (!isConnected()) {
        return records;
    }
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT setID, name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, maxZoom, "
                                   "type, numTiles, defaultSet, date FROM TileSets ORDER BY defaultSet DESC, name ASC"))) {
        return records;
    }
    while (query.next()) {
        TileSetRecord record;
        record.setID = query.value(0).toULongLong();
        record.name = query.value(1).toString();
        record.typeStr = query.value(2).toString();
        record.topleftLat = query.value(3).toDouble();
        record.topleftLon = query.value(4).toDouble();
        record.bottomRightLat = query.value(5).toDouble();
        record.bottomRightLon = query.value(6).toDouble();
        record.minZoom = query.value(7).toInt();
        record.maxZoom = query.value(8).toInt();
        record.type = query.value(9).toInt();
        record.numTiles = query.value(10).toUInt();
        record.defaultSet = query.value(11).toInt() != 0;
        record.date = query.value(12).toULongLong();
        records.append(record);
    }
    return records;
}

// ---------------------------------------------------------------------------------------------
// Tile sets

quint64 MOXTileCacheDatabase::createTileSet(const QString &name, const QString &mapTypeStr, double topleftLat, double topleftLon,
                                            double bottomRightLat, double bottomRightLon, int minZoom, int maxZoom, const QString &type,
                                            quint32 numTiles)
{
    // Returns the new set's id, or 0 on any failure, including a name that is already taken. The
    // set row, links and download rows share one transaction, so a set is never committed with
    // part of its tiles. numTiles is stored as given and not compared with the tiles generated
    // below.
    if (!isConnected()) {
        return 0;
    }
    QSqlDatabase db = database();
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for createTileSet";
        return 0;
    }

    const int mapId = MOXMapUrlEngine::getMapIdFromProviderType(type);
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, "
                                       "maxZoom, type, numTiles, date) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (prepare createTileSet):" << insert.lastError().text();
        return 0;
    }
    insert.addBindValue(name);
    insert.addBindValue(mapTypeStr);
    insert.addBindValue(topleftLat);
    insert.addBindValue(topleftLon);
    insert.addBindValue(bottomRightLat);
    insert.addBindValue(bottomRightLon);
    insert.addBindValue(minZoom);
    insert.addBindValue(maxZoom);
    insert.addBindValue(mapId);
    insert.addBindValue(numTiles);
    insert.addBindValue(nowSeconds());
    if (!insert.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (add tileSet into TileSets):" << insert.lastError().text();
        return 0;
    }
    const quint64 setID = insert.lastInsertId().toULongLong();

    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(type);
    QList<MOXTile> batch;
    batch.reserve(kCreateBatch);
    for (int z = minZoom; z <= maxZoom; ++z) {
        MOXTileSet set;
        if (provider) {
            set = provider->tileSetForArea(qBound(1, z, 23), topleftLon, topleftLat, bottomRightLon, bottomRightLat);
        }
        // Both ends of the ranges are included: x from 4 to 6 and y from 2 to 3 give 3 * 2 = 6
        // tiles.
        for (int x = set.minX; x <= set.maxX; ++x) {
            for (int y = set.minY; y <= set.maxY; ++y) {
                MOXTile tile;
                tile.x = x;
                tile.y = y;
                tile.z = z;
                tile.hash = MOXMapUrlEngine::tileHash(mapId, x, y, z);
                batch.append(tile);
                // The batch is written as soon as it is full. This bounds the memory used and also
                // the number of placeholders in insertTileBatch, which binds one hash per tile and
                // would hit SQLite's limit on a large area.
                if (batch.size() >= kCreateBatch) {
                    if (!insertTileBatch(batch, setID, mapId)) {
                        return 0;
                    }
                    batch.clear();
                }
            }
        }
        // Writes what is left of this zoom level, so a batch never spans two levels.
        if (!batch.isEmpty()) {
            if (!insertTileBatch(batch, setID, mapId)) {
                return 0;
            }
            batch.clear();
        }
    }

    if (!transaction.commit()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit createTileSet transaction";
        return 0;
    }
    return setID;
}

// Splits the batch by what is already stored: a known tile is linked to the set at once, the rest
// are queued for download. With hashes a, b and c where b is stored as tile 7, the set gets a link
// to 7 and pending rows for a and c. Runs inside createTileSet's transaction, and false makes that
// method return without committing.
bool MOXTileCacheDatabase::insertTileBatch(const QList<MOXTile> &batch, quint64 setID, int mapId)
{
    QSqlDatabase db = database();
    QHash<QString, qint64> cached;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // If this lookup fails the map stays empty and the whole batch is queued; no tile is lost,
        // it is only fetched again.
        if (query.prepare(QStringLiteral("SELECT hash, tileID FROM Tiles WHERE hash IN (%1)").arg(SqliteHelpers::placeholders(int(batch.size()))))) {
            for (const MOXTile &tile : batch) {
                query.addBindValue(tile.hash);
            }
            if (query.exec()) {
                while (query.next()) {
                    cached.insert(query.value(0).toString(), query.value(1).toLongLong());
                }
            }
        }
    }

    QSqlQuery link(db);
    QSqlQuery download(db);
    if (!link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"))
        || !download.prepare(QStringLiteral("INSERT OR IGNORE INTO TilesDownload(setID, hash, type, x, y, z, state) VALUES(?, ?, ?, ?, ?, ?, ?)"))) {
        return false;
    }
    for (const MOXTile &tile : batch) {
        const auto it = cached.constFind(tile.hash);
        if (it != cached.cend()) {
            link.bindValue(0, it.value());
            link.bindValue(1, setID);
            if (!link.exec()) {
                qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (add tile into SetTiles):" << link.lastError().text();
                return false;
            }
        } else {
            download.bindValue(0, setID);
            download.bindValue(1, tile.hash);
            download.bindValue(2, mapId);
            download.bindValue(3, tile.x);
            download.bindValue(4, tile.y);
            download.bindValue(5, tile.z);
            download.bindValue(6, static_cast<int>(TileDownloadState::Pending));
            if (!download.exec()) {
                qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (add tile into TilesDownload):" << download.lastError().text();
                return false;
            }
        }
    }
    return true;
}

// Hands out up to count pending tiles and marks them Downloading in the same transaction, so the
// next call gets different ones. A tile handed out stays in that state until one of the update
// methods changes it.
QList<MOXTile> MOXTileCacheDatabase::getTileDownloadList(quint64 setID, int count)
{
    QList<MOXTile> tiles;
    if (!isConnected()) {
        return tiles;
    }
    QSqlDatabase db = database();
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for getTileDownloadList";
        return tiles;
    }
    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT hash, type, x, y, z FROM TilesDownload WHERE setID = ? AND state = ? LIMIT ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare tile download list query:" << query.lastError().text();
            return tiles;
        }
        query.addBindValue(setID);
        query.addBindValue(static_cast<int>(TileDownloadState::Pending));
        query.addBindValue(count);
        if (!query.exec()) {
            return tiles;
        }
        while (query.next()) {
            MOXTile tile;
            tile.hash = query.value(0).toString();
            tile.type = query.value(1).toInt();
            tile.x = query.value(2).toInt();
            tile.y = query.value(3).toInt();
            tile.z = query.value(4).toInt();
            tiles.append(tile);
        }
    }
    if (!tiles.isEmpty()) {
        QSqlQuery update(db);
        if (update.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ? AND hash IN (%1)")
                               .arg(SqliteHelpers::placeholders(int(tiles.size()))))) {
            update.addBindValue(static_cast<int>(TileDownloadState::Downloading));
            update.addBindValue(setID);
            for (const MOXTile &tile : std::as_const(tiles)) {
                update.addBindValue(tile.hash);
            }
            if (!update.exec()) {
                qCWarning(MOXTileCacheDatabaseLog) << "Map Cache SQL error (batch set TilesDownload state):" << update.lastError().text();
                // The tiles are still Pending in the file, so they must not be handed out now; a
                // later call would give them out a second time. The same holds when the commit
                // below fails.
                tiles.clear();
                return tiles;
            }
        }
    }
    if (!transaction.commit()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit getTileDownloadList transaction";
        tiles.clear();
    }
    return tiles;
}

// Finished tiles leave the queue: Complete deletes the row, other states are written into it. The
// result tells whether the statement ran, not whether a row matched, so an unknown hash also gives
// true.
bool MOXTileCacheDatabase::updateTileDownloadState(quint64 setID, TileDownloadState state, const QString &hash)
{
    if (!isConnected()) {
        return false;
    }
    QSqlQuery query(database());
    if (state == TileDownloadState::Complete) {
        if (!query.prepare(QStringLiteral("DELETE FROM TilesDownload WHERE setID = ? AND hash = ?"))) {
            return false;
        }
        query.addBindValue(setID);
        query.addBindValue(hash);
    } else {
        if (!query.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ? AND hash = ?"))) {
            return false;
        }
        query.addBindValue(static_cast<int>(state));
        query.addBindValue(setID);
        query.addBindValue(hash);
    }
    if (!query.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Error:" << query.lastError().text();
        return false;
    }
    return true;
}

// Writes the state into all download rows of the set and deletes none, whatever the state. Setting
// Pending makes tiles that were handed out before available to getTileDownloadList again.
bool MOXTileCacheDatabase::updateAllTileDownloadStates(quint64 setID, TileDownloadState state)
{
    if (!isConnected()) {
        return false;
    }
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("UPDATE TilesDownload SET state = ? WHERE setID = ?"))) {
        return false;
    }
    query.addBindValue(static_cast<int>(state));
    query.addBindValue(setID);
    if (!query.exec()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Error:" << query.lastError().text();
        return false;
    }
    return true;
}

// Removes a set's links and the tiles that only this set used; shared tiles stay for the other
// sets. It starts no transaction, so the caller must hold one to have the steps succeed or fail
// together.
bool MOXTileCacheDatabase::removeSetTiles(quint64 setID)
{
    QSqlDatabase db = database();
    QList<qint64> unique;
    {
        // The ids have to be read before the links are deleted, because the query recognises the
        // set's own tiles by those links.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // A failure here would leave the set's tiles behind without any link (never pruned, always
        // counted): the whole removal fails instead.
        if (!query.prepare(withUniqueTiles("SELECT tileID FROM SetTiles WHERE tileID IN (%1)"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare unique tiles query:" << query.lastError().text();
            return false;
        }
        query.addBindValue(setID);
        if (!query.exec()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to read unique tiles:" << query.lastError().text();
            return false;
        }
        while (query.next()) {
            unique.append(query.value(0).toLongLong());
        }
    }
    QSqlQuery links(db);
    if (!links.prepare(QStringLiteral("DELETE FROM SetTiles WHERE setID = ?"))) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare SetTiles delete:" << links.lastError().text();
        return false;
    }
    links.addBindValue(setID);
    if (!links.exec()) {
        return false;
    }
    // One placeholder is bound per id, so the list is cut into pieces to stay within SQLite's
    // limit. mid() shortens the last piece: 1200 ids go as 500, 500 and 200.
    for (qsizetype start = 0; start < unique.size(); start += 500) {
        if (!deleteTilesByIds(unique.mid(start, 500))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to delete unique tiles:" << db.lastError().text();
            return false;
        }
    }
    return true;
}

bool MOXTileCacheDatabase::deleteTileSet(quint64 setID)
{
    if (!_connected || !_valid) {
        qCWarning(MOXTileCacheDatabaseLog) << "Database not connected";
        return false;
    }
    // Fetched before the transaction begins; it decides whether the set is emptied or removed.
    const quint64 defaultId = defaultSetId();
    QSqlDatabase db = database();
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for deleteTileSet";
        return false;
    }

    if (setID == defaultId) {
        // The browsing cache: its own tiles go, offline sets keep theirs, the set itself stays.
        if (!removeSetTiles(defaultId)) {
            return false;
        }
        return transaction.commit();
    }

    {
        // Downloads and links are deleted before the set row they refer to. With these explicit
        // deletes the removal of a set's rows does not depend on the cascades.
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("DELETE FROM TilesDownload WHERE setID = ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare download delete:" << query.lastError().text();
            return false;
        }
        query.addBindValue(setID);
        if (!query.exec()) {
            return false;
        }
    }

    if (!removeSetTiles(setID)) {
        return false;
    }

    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("DELETE FROM TileSets WHERE setID = ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare TileSets delete:" << query.lastError().text();
            return false;
        }
        query.addBindValue(setID);
        if (!query.exec()) {
            return false;
        }
    }
    return transaction.commit();
}

// Set names are unique, so a name held by another set makes the update fail and gives false. An
// unknown id changes nothing and still gives true.
bool MOXTileCacheDatabase::renameTileSet(quint64 setID, const QString &newName)
{
    if (!isConnected()) {
        return false;
    }
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("UPDATE TileSets SET name = ? WHERE setID = ?"))) {
        return false;
    }
    query.addBindValue(newName);
    query.addBindValue(setID);
    return query.exec();
}

bool MOXTileCacheDatabase::resetDatabase()
{
    if (!_connected || !_valid) {
        qCWarning(MOXTileCacheDatabaseLog) << "Database not connected";
        return false;
    }
    // The new default set may get another id and the tile ids start over, so both caches are
    // cleared before the tables go.
    _defaultSet = kMOXDefaultTileSet;
    _memory.clear();
    QSqlDatabase db = database();
    {
        // All drops succeed or none do. The block ends the transaction's scope before the tables
        // are created again.
        SqliteTransaction transaction(db);
        if (!transaction.begun()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for resetDatabase";
            return false;
        }
        for (const char *statement : kDropStatements) {
            QSqlQuery query(db);
            if (!query.exec(QString::fromLatin1(statement))) {
                qCWarning(MOXTileCacheDatabaseLog) << "Failed to drop tables:" << query.lastError().text();
                return false;
            }
        }
        if (!transaction.commit()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit table drops in resetDatabase";
            return false;
        }
    }
    // If this fails the tables are gone, and the false in _valid makes later calls stop at
    // isConnected() instead of querying them.
    _valid = createSchema(db, true);
    return _valid;
}

// The common path for deleting tiles. It binds one placeholder per id, so callers with long lists
// cut them up first, and it leaves the transaction to the caller. An empty list is a success
// without a statement.
bool MOXTileCacheDatabase::deleteTilesByIds(const QList<qint64> &ids)
{
    if (ids.isEmpty()) {
        return true;
    }
    // Forgotten before the statement runs: should it fail or be rolled back, the tiles are only
    // read from the file again.
    _memory.removeTileIds(ids);
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE FROM Tiles WHERE tileID IN (%1)").arg(SqliteHelpers::placeholders(int(ids.size()))))) {
        return false;
    }
    for (const qint64 id : ids) {
        query.addBindValue(id);
    }
    return query.exec();
}

// Frees at least amount bytes, oldest tiles first, taking just tiles that belong to the default
// set and no other. Age is the time of the first save, since reading or saving a tile again does
// not change its date.
bool MOXTileCacheDatabase::pruneCache(quint64 amount)
{
    if (!isConnected()) {
        return false;
    }
    QSqlDatabase db = database();
    // The remainder is counted as a signed number, so a larger request is capped first; otherwise
    // it would turn negative and the loop would not run.
    qint64 left = static_cast<qint64>(qMin<quint64>(amount, static_cast<quint64>(std::numeric_limits<qint64>::max())));
    while (left > 0) {
        QList<qint64> ids;
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // The bound values follow the text: first the set id inside the nested query, then the
            // LIMIT.
            if (!query.prepare(withUniqueTiles("SELECT tileID, size, hash FROM Tiles WHERE tileID IN (%1) ORDER BY date ASC LIMIT ?"))) {
                qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare prune query:" << query.lastError().text();
                return false;
            }
            query.addBindValue(defaultSetId());
            query.addBindValue(kPruneBatch);
            if (!query.exec()) {
                return false;
            }
            // Stops at the tile that reaches the goal. For amount 100 and sizes 60, 50 and 40,
            // left goes from 100 to 40 to 0: two tiles with 110 bytes are deleted and the third
            // stays.
            while ((left > 0) && query.next()) {
                ids.append(query.value(0).toLongLong());
                qCDebug(MOXTileCacheDatabaseLog) << "HASH:" << query.value(2).toString();
                const qint64 size = query.value(1).toLongLong();
                left = (size >= left) ? 0 : (left - size);
            }
        }
        // Nothing more may be removed. That counts as success even if less than amount was freed.
        if (ids.isEmpty()) {
            return true;
        }
        // Each batch is committed on its own, so a failure in a later one does not bring back
        // tiles deleted before. Deleted tiles no longer match the query, so each round moves on to
        // newer ones.
        SqliteTransaction transaction(db);
        if (!transaction.begun() || !deleteTilesByIds(ids) || !transaction.commit()) {
            return false;
        }
    }
    return true;
}

// The total figures cover all stored tiles, each counted once however many sets share it. The
// default figures cover tiles that only the default set links to, which is what pruneCache could
// remove. On an empty table SUM gives NULL, which reads as 0.
CacheTotals MOXTileCacheDatabase::computeTotals()
{
    CacheTotals totals;
    if (!isConnected()) {
        return totals;
    }
    QSqlDatabase db = database();
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles")) && query.next()) {
            totals.totalTiles = query.value(0).toUInt();
            totals.totalSize = query.value(1).toULongLong();
        }
    }
    {
        QSqlQuery query(db);
        if (query.prepare(withUniqueTiles("SELECT COUNT(size), SUM(size) FROM Tiles WHERE tileID IN (%1)"))) {
            query.addBindValue(defaultSetId());
            if (query.exec() && query.next()) {
                totals.defaultTiles = query.value(0).toUInt();
                totals.defaultSize = query.value(1).toULongLong();
            }
        }
    }
    return totals;
}

SetTileStats MOXTileCacheDatabase::getSetTotals(quint64 setID, bool isDefault, quint32 numTiles, const QString &type)
{
    SetTileStats stats;
    // For the default set the saved figures describe the whole cache, offline sets included, and
    // the other arguments are not used.
    if (isDefault) {
        const CacheTotals totals = computeTotals();
        stats.savedTileCount = totals.totalTiles;
        stats.savedTileSize = totals.totalSize;
        stats.totalTileSize = totals.totalSize;
        stats.uniqueTileCount = totals.defaultTiles;
        stats.uniqueTileSize = totals.defaultSize;
        return stats;
    }

    QSqlDatabase db = database();
    if (isConnected()) {
        QSqlQuery query(db);
        if (query.prepare(QStringLiteral("SELECT COUNT(size), SUM(size) FROM Tiles A INNER JOIN SetTiles B ON A.tileID = B.tileID WHERE B.setID = ?"))) {
            query.addBindValue(setID);
            if (query.exec() && query.next()) {
                stats.savedTileCount = query.value(0).toUInt();
                stats.savedTileSize = query.value(1).toULongLong();
            }
        }
    }

    // Average bytes per tile, used to estimate what is not stored yet. A known provider replaces
    // this value with its own figure, or with 4096 if that is 0.
    quint64 average = 13652;
    if (const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(type)) {
        average = provider->averageSize() ? provider->averageSize() : 4096;
    }
    if (numTiles > stats.savedTileCount) {
        // With more than ten tiles saved, their real average is used instead. For 100 tiles of
        // which 20 are saved with 200000 bytes, the average is 10000 and the expected total
        // 1000000. With ten or fewer, the provider's figure stays.
        if ((stats.savedTileCount > 10) && (stats.savedTileSize > 0)) {
            average = stats.savedTileSize / stats.savedTileCount;
        }
        stats.totalTileSize = static_cast<quint64>(numTiles) * average;
    } else {
        stats.totalTileSize = stats.savedTileSize;
    }

    // Tests the flags directly, so a missing connection does not log a second warning after the
    // isConnected() call above.
    if (_connected && _valid) {
        QSqlQuery query(db);
        if (query.prepare(withUniqueTiles("SELECT COUNT(size), SUM(size) FROM Tiles WHERE tileID IN (%1)"))) {
            query.addBindValue(setID);
            if (query.exec() && query.next()) {
                stats.uniqueTileCount = query.value(0).toUInt();
                stats.uniqueTileSize = query.value(1).toULongLong();
            }
        } else {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare unique tiles query:" << query.lastError().text();
        }
    }
    // With no tiles of its own yet, the set is given an estimate of what is still to be
    // downloaded: in the example above 100 - 20 = 80 tiles and 80 * 10000 = 800000 bytes. A
    // complete set whose tiles are all shared gets 0.
    if (stats.uniqueTileCount == 0) {
        stats.uniqueTileCount = (numTiles > stats.savedTileCount) ? (numTiles - stats.savedTileCount) : 0;
        stats.uniqueTileSize = static_cast<quint64>(stats.uniqueTileCount) * average;
    }
    return stats;
}

// The resource is read on the first call and kept for the life of the process. If it cannot be
// opened, the empty result is kept as well, so callers must be ready for an empty array.
const QByteArray &MOXTileCacheDatabase::bingNoTileBytes()
{
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(":/res/BingNoTileBytes.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// Deletes stored tiles whose image equals the bundled placeholder image, for all sets. A flag in
// the settings makes this a one-time job; it is set only after the work succeeded, so a run that
// fails is repeated at the next call.
void MOXTileCacheDatabase::deleteBingNoTileTiles()
{
    if (!isConnected()) {
        return;
    }
    QSettings settings;
    if (settings.value(kBingCleanupKey, false).toBool()) {
        return;
    }
    QFile file(QStringLiteral(":/res/BingNoTileBytes.dat"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(MOXTileCacheDatabaseLog) << "Failed to Open File" << file.fileName() << ":" << file.errorString();
        return;
    }
    const QByteArray noTileBytes = file.readAll();

    QSqlDatabase db = database();
    QList<qint64> ids;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The length test comes first as a cheap filter, and the bytes decide. The same array
        // supplies both bound values, in this order.
        if (!query.prepare(QStringLiteral("SELECT tileID, hash FROM Tiles WHERE LENGTH(tile) = ? AND tile = ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare Bing no-tile query";
            return;
        }
        query.addBindValue(static_cast<qint64>(noTileBytes.size()));
        query.addBindValue(noTileBytes);
        if (!query.exec()) {
            qCWarning(MOXTileCacheDatabaseLog) << "query failed";
            return;
        }
        while (query.next()) {
            ids.append(query.value(0).toLongLong());
            qCDebug(MOXTileCacheDatabaseLog) << "HASH:" << query.value(1).toString();
        }
    }
    if (ids.isEmpty()) {
        // Finding nothing also completes the job, so later calls skip the scan of the table.
        settings.setValue(kBingCleanupKey, true);
        return;
    }
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        return;
    }
    // The pieces share one transaction: if one fails, the method leaves without a commit and
    // without setting the flag.
    for (qsizetype start = 0; start < ids.size(); start += kPruneBatch) {
        if (!deleteTilesByIds(ids.mid(start, kPruneBatch))) {
            return;
        }
    }
    if (transaction.commit()) {
        settings.setValue(kBingCleanupKey, true);
    }
}
