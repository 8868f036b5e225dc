// Tile-set export and the two imports of the tile cache database.

#include "MOXTileCacheDatabase.h"
#include "SqliteHelpers.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <atomic>

namespace MOXTileCacheTransferDetail {

// Gives two spellings of one file the same text, so the import and export checks can compare a
// path with the active database.
QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    // Resolves links and dot segments, but is empty for a file that does not exist, as with a new
    // export target; the absolute path stands in then.
    const QString value = info.canonicalFilePath();
    return value.isEmpty() ? info.absoluteFilePath() : value;
}

// Calls progress only when the whole percentage has changed. Callers start lastPercentage at -1,
// so 0 is reported too: with 300 tiles, the first reports 0, the second nothing, the third 1.
void reportPercentage(quint64 processed, quint64 total, int &lastPercentage, const MOXTileCacheDatabase::ProgressCallback &progress)
{
    if ((total == 0) || !progress) {
        return;
    }
    // The cap is needed because callers pass an estimated total, which processed can overtake.
    const int percentage = qMin(100, static_cast<int>((static_cast<double>(processed) / static_cast<double>(total)) * 100.0));
    if (percentage != lastPercentage) {
        lastPercentage = percentage;
        progress(percentage);
    }
}

// The names SQLite gives its write-ahead log, shared-memory file and rollback journal, each
// appended to the full database file name.
const QStringList &sideSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return suffixes;
}

// Removes a database together with its side files, since SQLite could apply a leftover log or
// journal to a new database of the same name. A file that is not there is the normal case, so the
// results are ignored.
void removeFileAndSides(const QString &path)
{
    (void) QFile::remove(path);
    for (const QString &suffix : sideSuffixes()) {
        (void) QFile::remove(path + suffix);
    }
}

// Moves a database and its side files. Whatever was at the target is lost, even when the rename
// then fails; the result tells whether the main file moved.
bool renameFileAndSides(const QString &from, const QString &to)
{
    // QFile::rename does not overwrite an existing file, so the target has to be cleared first.
    removeFileAndSides(to);
    if (!QFile::rename(from, to)) {
        return false;
    }
    // The log may hold committed changes that are not yet in the main file, so it has to travel
    // with it.
    for (const QString &suffix : sideSuffixes()) {
        if (QFile::exists(from + suffix)) {
            (void) QFile::rename(from + suffix, to + suffix);
        }
    }
    return true;
}

} // namespace MOXTileCacheTransferDetail

using namespace MOXTileCacheTransferDetail;

// ---------------------------------------------------------------------------------------------
// Checking a file before it is imported

QString MOXTileCacheDatabase::validateImportFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("Import file not found");
    }
    SqliteConnection connection = SqliteConnection::open(path, true, QStringLiteral("QGeoTileImportCheck"));
    if (!connection.isOpen()) {
        return QStringLiteral("Error opening import database");
    }
    QSqlDatabase db = connection.database();
    {
        QSqlQuery check(db);
        // SQLite reads the file only when a statement needs it, so a file of another kind can open
        // without error and first fail here.
        if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next()) {
            return QStringLiteral("Import file is not a tile cache database");
        }
        // A sound database answers with the single row "ok"; otherwise the rows describe the
        // damage, and the first one, cut to 200 characters, goes into the message.
        if (check.value(0).toString() != QLatin1String("ok")) {
            return QStringLiteral("Import file is damaged (%1)").arg(check.value(0).toString().left(200));
        }
    }
    {
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
            return QStringLiteral("Import file is not a tile cache database");
        }
        const int value = version.value(0).toInt();
        // 0 is what SQLite reports when no version was ever set, so such a file is let through and
        // the table probes below decide.
        if ((value != 0) && (value != kSchemaVersion)) {
            return QStringLiteral("Import file has the unsupported schema version %1").arg(value);
        }
    }
    // LIMIT 0 returns no rows, but SQLite must still resolve each table and column name to prepare
    // the statement, so a missing one shows up as an error at no reading cost. A column that the
    // imports come to read belongs in this list as well.
    static const char *const probes[] = {
        "SELECT tileID, hash, format, tile, size, type, date FROM Tiles LIMIT 0",
        "SELECT setID, name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, maxZoom, type, numTiles, defaultSet, date FROM TileSets LIMIT 0",
        "SELECT setID, tileID FROM SetTiles LIMIT 0",
    };
    for (const char *probe : probes) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(probe))) {
            return QStringLiteral("Import file is not a tile cache database (missing tables or columns)");
        }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Replace import

DatabaseResult MOXTileCacheDatabase::importSetsReplace(const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    auto report = [&progress](int percentage) {
        if (progress) {
            progress(percentage);
        }
    };

    // The source would otherwise be renamed away as the current cache before it could be copied.
    if (canonicalPath(_databasePath) == canonicalPath(path)) {
        result.errorString = QStringLiteral("Import path must differ from the active database");
        return result;
    }
    // The cache is only touched once the new file has shown that it is a usable tile cache.
    const QString invalid = validateImportFile(path);
    if (!invalid.isEmpty()) {
        result.errorString = invalid;
        return result;
    }

    // The remembered default set id belongs to the file that is about to be replaced, so it goes
    // back to its initial value.
    _defaultSet = kMOXDefaultTileSet;
    // The connection must let go of the file before it is renamed; some platforms refuse to rename
    // an open file, and SQLite must not have its database moved while in use.
    closeDatabase();

    // Leaves the caller with a working connection to the old cache after a failed import, or marks
    // the cache invalid when even that cannot be opened.
    auto reopenOld = [this]() {
        if (!openDatabase()) {
            _valid = false;
        }
    };

    const QString backupPath = _databasePath + QStringLiteral(".bak");
    // Without an existing cache there is no backup, and restoring then only means removing the
    // partial import.
    const bool hadFile = QFile::exists(_databasePath);
    // When this rename fails the current file is still in its place, so reopening it is enough and
    // no restore is needed.
    if (hadFile && !renameFileAndSides(_databasePath, backupPath)) {
        reopenOld();
        result.errorString = QStringLiteral("Failed to move the current cache aside");
        return result;
    }

    // Clears the failed import and its side files first, so that none of them ends up beside the
    // restored database. It has to run before the result is returned, as it also reopens the
    // connection.
    auto restoreBackup = [&]() {
        removeFileAndSides(_databasePath);
        if (hadFile && !renameFileAndSides(backupPath, _databasePath)) {
            qCCritical(MOXTileCacheDatabaseLog) << "Could not restore the previous map cache from" << backupPath;
        }
        _defaultSet = kMOXDefaultTileSet;
        _movedAsidePath.clear();
        reopenOld();
    };

    bool copied = QFile::copy(path, _databasePath);
    // Changes committed to the source but not yet merged into its main file live in the log, so it
    // is copied too. The shared-memory file is left out because SQLite rebuilds it from the log.
    if (copied && QFile::exists(path + QStringLiteral("-wal"))) {
        copied = QFile::copy(path + QStringLiteral("-wal"), _databasePath + QStringLiteral("-wal"));
    }
    if (!copied) {
        restoreBackup();
        result.errorString = QStringLiteral("Failed to copy import database");
        report(100);
        return result;
    }
    // A copy keeps the permissions of a read-only source; the cache must stay writable.
    (void) QFile::setPermissions(_databasePath, QFile::ReadOwner | QFile::WriteOwner);

    // Progress moves in fixed steps here, 25 after the copy, 50 after init and 100 at the end,
    // because no tiles are counted.
    report(25);
    // With false, a file that init cannot use makes it fail instead of being moved aside and
    // replaced by an empty cache, which would look like a successful import.
    if (!init(false)) {
        restoreBackup();
        result.errorString = QStringLiteral("Failed to initialize tile cache database after import");
        report(100);
        return result;
    }
    report(50);
    // init leaves the connection closed, so it is opened again for the caller.
    if (!openDatabase()) {
        restoreBackup();
        result.errorString = QStringLiteral("Failed to connect to tile cache database after import");
        report(100);
        return result;
    }
    // The backup is kept until the new file has been both initialized and opened, since
    // restoreBackup depends on it up to that point.
    if (hadFile) {
        removeFileAndSides(backupPath);
    }
    report(100);
    result.success = _valid;
    if (!_valid) {
        result.errorString = QStringLiteral("Failed to connect to tile cache database after import");
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Merge import

QString MOXTileCacheDatabase::deduplicateSetName(const QString &name)
{
    if (!isConnected()) {
        return name;
    }
    QSqlDatabase db = database();
    {
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("SELECT setID FROM TileSets WHERE name = ?"))) {
            return name;
        }
        query.addBindValue(name);
        if (!query.exec() || !query.next()) {
            return name;
        }
    }
    // Collects the numbered variants in one query, so the search below needs no statement per
    // candidate.
    QSet<QString> taken = {name};
    {
        QString pattern = name;
        // The backslash must be escaped first, or the backslashes added for % and _ would be
        // doubled in turn. The name a_b% becomes a\_b\%, which LIKE matches literally.
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        pattern.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        pattern.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        QSqlQuery query(db);
        // LIKE ignores the case of ASCII letters and may return more names than needed; that does
        // no harm, because candidates are compared exactly against the collected set.
        if (query.prepare(QStringLiteral("SELECT name FROM TileSets WHERE name LIKE ? || ' %' ESCAPE '\\'"))) {
            query.addBindValue(pattern);
            if (query.exec()) {
                while (query.next()) {
                    taken.insert(query.value(0).toString());
                }
            }
        }
    }
    for (int i = 1; i <= 9999; ++i) {
        // Pads the number with zeros to four digits, so 7 gives "0007".
        const QString candidate = QStringLiteral("%1 %2").arg(name).arg(i, 4, 10, QLatin1Char('0'));
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
    // Reached only when all 9999 numbers are taken; eight characters of a random UUID then form
    // the suffix.
    return QStringLiteral("%1 %2").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
}

// Copies the tiles of one imported set into the open cache and links them to targetSetID, inside
// the transaction of importSetsMerge. It returns false only when the source query cannot run; a
// tile that fails is passed over. The caller judges the outcome by linksAdded and rowsRead: ten
// rows of which four were already linked give 6 and 10.
bool MOXTileCacheDatabase::copyTilesForSet(QSqlDatabase &imported, quint64 importedSetID, quint64 targetSetID, quint64 &processed,
                                           quint64 &total, int &lastPercentage, const ProgressCallback &progress, int &linksAdded,
                                           int &rowsRead)
{
    linksAdded = 0;
    rowsRead = 0;
    QSqlQuery tiles(imported);
    // Rows are read once in order, so Qt need not keep earlier rows, with their image data, in
    // memory.
    tiles.setForwardOnly(true);
    if (!tiles.prepare(QStringLiteral("SELECT T.hash, T.format, T.tile, T.type, T.date FROM Tiles T INNER JOIN SetTiles S ON T.tileID = S.tileID "
                                      "WHERE S.setID = ?"))) {
        return false;
    }
    tiles.addBindValue(importedSetID);
    if (!tiles.exec()) {
        return false;
    }

    QSqlDatabase db = database();
    QSqlQuery insert(db);
    QSqlQuery lookup(db);
    QSqlQuery link(db);
    // If one of the three statements cannot be prepared, the loop still walks the rows, so the
    // counters and the progress stay in step with the source.
    const bool prepared = insert.prepare(QStringLiteral("INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))
                          && lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))
                          && link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"));
    while (tiles.next()) {
        ++rowsRead;
        const QString hash = tiles.value(0).toString();
        if (prepared && !hash.isEmpty()) {
            const QByteArray bytes = tiles.value(2).toByteArray();
            insert.bindValue(0, hash);
            insert.bindValue(1, tiles.value(1).toString());
            insert.bindValue(2, bytes);
            // The size is taken from the bytes actually stored, not from the size column of the
            // imported file.
            insert.bindValue(3, static_cast<qint64>(bytes.size()));
            insert.bindValue(4, tiles.value(3).toInt());
            insert.bindValue(5, tiles.value(4).toLongLong());
            qint64 tileID = -1;
            // An insert can be refused because the cache already holds this hash. The tile in the
            // cache is then kept as it is, and only its id is looked up for the link. A refused
            // insert undoes just that statement, so the transaction goes on.
            if (insert.exec()) {
                tileID = insert.lastInsertId().toLongLong();
            } else {
                lookup.bindValue(0, hash);
                if (lookup.exec() && lookup.next()) {
                    tileID = lookup.value(0).toLongLong();
                }
                // Ends the read so that the statement can be bound again for a later tile.
                lookup.finish();
            }
            if (tileID >= 0) {
                link.bindValue(0, tileID);
                link.bindValue(1, targetSetID);
                // OR IGNORE makes an existing link succeed with zero affected rows, so only new
                // links are counted.
                if (link.exec() && (link.numRowsAffected() > 0)) {
                    ++linksAdded;
                }
            }
        }
        ++processed;
        reportPercentage(processed, total, lastPercentage, progress);
    }
    return true;
}

// Adds the sets of another cache to the open one. Tiles of the imported default set join the local
// default set, and other sets are created anew. Importing the same file twice therefore adds no
// default tiles the second time, while a set "Alps" arrives again as "Alps 0001".
DatabaseResult MOXTileCacheDatabase::importSetsMerge(const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    if (canonicalPath(_databasePath) == canonicalPath(path)) {
        result.errorString = QStringLiteral("Import path must differ from the active database");
        return result;
    }
    // Unlike the replace import, which opens its own connection, the merge writes through the
    // existing one and needs it open.
    if (!isConnected()) {
        result.errorString = QStringLiteral("Database not connected");
        return result;
    }
    const QString invalid = validateImportFile(path);
    if (!invalid.isEmpty()) {
        result.errorString = invalid;
        return result;
    }

    SqliteConnection connection = SqliteConnection::open(path, true, QStringLiteral("QGeoTileImportSession"));
    if (!connection.isOpen()) {
        result.errorString = QStringLiteral("Error opening import database");
        return result;
    }
    QSqlDatabase imported = connection.database();

    // Counts tiles, while processed counts set links, so a tile shared by two sets is processed
    // twice; the total is only an estimate for the progress.
    quint64 total = 0;
    {
        QSqlQuery count(imported);
        if (count.exec(QStringLiteral("SELECT COUNT(tileID) FROM Tiles")) && count.next()) {
            total = count.value(0).toULongLong();
        }
    }

    bool anyAdded = false;
    if (total > 0) {
        QSqlQuery sets(imported);
        sets.setForwardOnly(true);
        // The default set comes first, then the others by name. The values are read by column name
        // below, so the column order of the imported file does not matter.
        if (!sets.exec(QStringLiteral("SELECT * FROM TileSets ORDER BY defaultSet DESC, name ASC"))) {
            result.errorString = QStringLiteral("No tile set in database");
            return result;
        }
        quint64 processed = 0;
        int lastPercentage = -1;
        QSqlDatabase db = database();
        while (sets.next()) {
            const QSqlRecord record = sets.record();
            const QString name = record.value(QStringLiteral("name")).toString();
            const quint64 importedSetID = record.value(QStringLiteral("setID")).toULongLong();
            const bool importedDefault = record.value(QStringLiteral("defaultSet")).toInt() != 0;

            // The target for an imported default set; for other sets it is replaced below by the
            // id of the new row.
            quint64 targetSetID = defaultSetId();
            // Each set has its own transaction, so sets already committed stay in the cache when a
            // later one ends the loop.
            SqliteTransaction transaction(db);
            if (!transaction.begun()) {
                result.errorString = QStringLiteral("Failed to start transaction for import set");
                break;
            }
            if (!importedDefault) {
                QSqlQuery insert(db);
                if (!insert.prepare(QStringLiteral("INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, "
                                                   "minZoom, maxZoom, type, numTiles, defaultSet, date) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
                    result.errorString = QStringLiteral("Error preparing tile set insert");
                    break;
                }
                // The lookup uses the same connection and so also sees sets added earlier in this
                // import.
                insert.addBindValue(deduplicateSetName(name));
                insert.addBindValue(record.value(QStringLiteral("typeStr")).toString());
                insert.addBindValue(record.value(QStringLiteral("topleftLat")).toDouble());
                insert.addBindValue(record.value(QStringLiteral("topleftLon")).toDouble());
                insert.addBindValue(record.value(QStringLiteral("bottomRightLat")).toDouble());
                insert.addBindValue(record.value(QStringLiteral("bottomRightLon")).toDouble());
                insert.addBindValue(record.value(QStringLiteral("minZoom")).toInt());
                insert.addBindValue(record.value(QStringLiteral("maxZoom")).toInt());
                insert.addBindValue(record.value(QStringLiteral("type")).toInt());
                insert.addBindValue(record.value(QStringLiteral("numTiles")).toUInt());
                // This is the defaultSet column: an imported set must not become a second default
                // set.
                insert.addBindValue(0);
                // The set gets the time of the import as its date, not the one in the imported
                // file.
                insert.addBindValue(static_cast<quint64>(QDateTime::currentSecsSinceEpoch()));
                if (!insert.exec()) {
                    result.errorString = QStringLiteral("Error adding imported tile set to database");
                    break;
                }
                targetSetID = insert.lastInsertId().toULongLong();
            }

            int linksAdded = 0;
            int rowsRead = 0;
            (void) copyTilesForSet(imported, importedSetID, targetSetID, processed, total, lastPercentage, progress, linksAdded, rowsRead);
            if (linksAdded > 0) {
                anyAdded = true;
                // numTiles is counted afresh from the links, as the imported figure may differ
                // from what was really stored, and a default set also has the tiles it held
                // before.
                QSqlQuery count(db);
                if (count.prepare(QStringLiteral("SELECT COUNT(size) FROM Tiles A INNER JOIN SetTiles B ON A.tileID = B.tileID WHERE B.setID = ?"))) {
                    count.addBindValue(targetSetID);
                    if (count.exec() && count.next()) {
                        const quint64 numTiles = count.value(0).toULongLong();
                        // The read is ended before the same connection writes to TileSets.
                        count.finish();
                        QSqlQuery update(db);
                        if (update.prepare(QStringLiteral("UPDATE TileSets SET numTiles = ? WHERE setID = ?"))) {
                            update.addBindValue(numTiles);
                            update.addBindValue(targetSetID);
                            (void) update.exec();
                        }
                    }
                }
            }
            if (!transaction.commit()) {
                qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit import transaction for set:" << name;
                continue;
            }
            // Rows that gave no new link are taken off the estimate. With a total of 100, a set of
            // 30 rows and 10 new links lowers it to 80. The comparison keeps the unsigned value
            // from wrapping below zero.
            if (linksAdded < rowsRead) {
                const quint64 difference = static_cast<quint64>(rowsRead - linksAdded);
                total = (difference >= total) ? 0 : (total - difference);
            }
            // A newly created set starts without links, so none added means it is empty and its
            // row can go. The default set is excluded because targetSetID is then the local
            // default set, whose tiles must stay.
            if ((linksAdded == 0) && !importedDefault) {
                qCDebug(MOXTileCacheDatabaseLog) << "No unique tiles in" << name << "Removing it.";
                (void) deleteTileSet(targetSetID);
            }
        }
    }

    // An earlier error text is kept; this one covers a file without tiles and one whose tiles were
    // already linked.
    if (result.errorString.isEmpty() && !anyAdded) {
        result.errorString = QStringLiteral("No unique tiles in imported database");
    }
    result.success = result.errorString.isEmpty();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Export

DatabaseResult MOXTileCacheDatabase::exportSets(const QList<TileSetRecord> &sets, const QString &path, const ProgressCallback &progress)
{
    DatabaseResult result;
    if (!isConnected()) {
        result.errorString = QStringLiteral("Database not connected");
        return result;
    }
    // Must come before the removal below, which would otherwise delete the active cache.
    if (canonicalPath(_databasePath) == canonicalPath(path)) {
        result.errorString = QStringLiteral("Export path must differ from the active database");
        return result;
    }

    removeFileAndSides(path);
    SqliteConnection connection = SqliteConnection::open(path, false, QStringLiteral("QGeoTileExportSession"));
    if (!connection.isOpen()) {
        qCCritical(MOXTileCacheDatabaseLog) << "Map Cache SQL error (create export database):" << connection.database().lastError().text();
        result.errorString = QStringLiteral("Error opening export database");
        return result;
    }
    QSqlDatabase exported = connection.database();
    // No default set is created, so the file holds only the sets passed in.
    if (!createSchema(exported, false)) {
        result.errorString = QStringLiteral("Error creating export database");
        return result;
    }

    QSqlDatabase db = database();
    quint64 total = 0;
    for (const TileSetRecord &set : sets) {
        quint64 count = 0;
        QSqlQuery query(db);
        if (query.prepare(QStringLiteral("SELECT COUNT(*) FROM Tiles T INNER JOIN SetTiles S ON T.tileID = S.tileID WHERE S.setID = ?"))) {
            query.addBindValue(set.setID);
            if (query.exec() && query.next()) {
                count = query.value(0).toULongLong();
            }
        }
        // A set with no countable tiles contributes its stated numTiles, for example 50, so the
        // total is an estimate and may exceed the rows really read.
        total += (count > 0) ? count : set.numTiles;
    }
    // Keeps the divisor above zero, for which reportPercentage would report nothing.
    const quint64 divisor = (total == 0) ? 1 : total;
    quint64 processed = 0;
    int lastPercentage = -1;

    for (const TileSetRecord &set : sets) {
        QSqlQuery tiles(db);
        tiles.setForwardOnly(true);
        if (!tiles.prepare(QStringLiteral("SELECT T.hash, T.format, T.tile, T.type, T.date FROM Tiles T INNER JOIN SetTiles S ON T.tileID = S.tileID "
                                          "WHERE S.setID = ?"))) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare tile query for export set" << set.name;
            continue;
        }
        tiles.addBindValue(set.setID);
        if (!tiles.exec()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to query tiles for export set" << set.name;
            continue;
        }

        // Begun after the tile query has succeeded, so a set that cannot be read leaves no row in
        // the export.
        SqliteTransaction transaction(exported);
        if (!transaction.begun()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to start transaction for export set" << set.name;
            result.errorString = QStringLiteral("Failed to start export transaction");
            break;
        }
        QSqlQuery insertSet(exported);
        if (!insertSet.prepare(QStringLiteral("INSERT INTO TileSets(name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, "
                                              "maxZoom, type, numTiles, defaultSet, date) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
            result.errorString = QStringLiteral("Error preparing tile set insert for export");
            break;
        }
        insertSet.addBindValue(set.name);
        insertSet.addBindValue(set.typeStr);
        insertSet.addBindValue(set.topleftLat);
        insertSet.addBindValue(set.topleftLon);
        insertSet.addBindValue(set.bottomRightLat);
        insertSet.addBindValue(set.bottomRightLon);
        insertSet.addBindValue(set.minZoom);
        insertSet.addBindValue(set.maxZoom);
        insertSet.addBindValue(set.type);
        insertSet.addBindValue(set.numTiles);
        // The flag is kept, because importSetsMerge uses it to send these tiles to the local
        // default set.
        insertSet.addBindValue(set.defaultSet ? 1 : 0);
        insertSet.addBindValue(set.date);
        if (!insertSet.exec()) {
            result.errorString = QStringLiteral("Error adding tile set to exported database");
            break;
        }
        // The new file numbers its sets itself, so the links must use this id and not set.setID.
        const quint64 exportedSetID = insertSet.lastInsertId().toULongLong();

        QSqlQuery insertTile(exported);
        QSqlQuery lookup(exported);
        QSqlQuery link(exported);
        const bool prepared = insertTile.prepare(QStringLiteral("INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES(?, ?, ?, ?, ?, ?)"))
                              && lookup.prepare(QStringLiteral("SELECT tileID FROM Tiles WHERE hash = ?"))
                              && link.prepare(QStringLiteral("INSERT OR IGNORE INTO SetTiles(tileID, setID) VALUES(?, ?)"));
        int skipped = 0;
        while (tiles.next()) {
            qint64 tileID = -1;
            if (prepared) {
                const QByteArray bytes = tiles.value(2).toByteArray();
                insertTile.bindValue(0, tiles.value(0).toString());
                insertTile.bindValue(1, tiles.value(1).toString());
                insertTile.bindValue(2, bytes);
                insertTile.bindValue(3, static_cast<qint64>(bytes.size()));
                insertTile.bindValue(4, tiles.value(3).toInt());
                insertTile.bindValue(5, tiles.value(4).toLongLong());
                // A tile that two exported sets share is stored once: when its second insert is
                // refused, the lookup finds the first row and only a link is added.
                if (insertTile.exec()) {
                    tileID = insertTile.lastInsertId().toLongLong();
                } else {
                    lookup.bindValue(0, tiles.value(0).toString());
                    if (lookup.exec() && lookup.next()) {
                        tileID = lookup.value(0).toLongLong();
                    }
                    lookup.finish();
                }
            } else {
                qCWarning(MOXTileCacheDatabaseLog) << "Failed to prepare tile INSERT for export:" << insertTile.lastError().text();
            }
            if (tileID >= 0) {
                link.bindValue(0, tileID);
                link.bindValue(1, exportedSetID);
                if (!link.exec()) {
                    qCWarning(MOXTileCacheDatabaseLog) << "Failed to link tile to set in export:" << link.lastError().text();
                }
            } else {
                // Counts tiles that got no id, so they are logged once per set with their number.
                ++skipped;
            }
            ++processed;
            reportPercentage(processed, divisor, lastPercentage, progress);
        }
        if (skipped > 0) {
            qCWarning(MOXTileCacheDatabaseLog) << "Skipped" << skipped << "tiles during export of" << set.name;
        }
        if (!transaction.commit()) {
            qCWarning(MOXTileCacheDatabaseLog) << "Failed to commit export transaction for" << set.name;
        }
    }
    // Only an error that ended the export clears success; skipped sets and tiles appear in the log
    // alone.
    result.success = result.errorString.isEmpty();
    return result;
}
