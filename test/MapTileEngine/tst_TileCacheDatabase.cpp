// The SQLite tile cache: schema and default set (read back with the sqlite3 tool), tiles, tile
// sets and their download lists, deletion, pruning and totals, and files that are not a usable
// cache (moved aside, never deleted).

#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "MapProvider.h"
#include "MapTileTestSupport.h"
#include "TestLogCapture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

#include <memory>

using MapTileTestSupport::sqlite;

namespace {

// Map type of most tiles here. The cache stores it as type 37, the number that the hashes and the
// expected rows below use.
const QString kOsm = QStringLiteral("Street Map");

// The area of tile columns x0..x1 and rows y0..y1 at one zoom (inclusive), as corners.
struct Area
{
    // Each corner has its latitude first, the order in which createTileSet takes them.
    double topLeftLat;
    double topLeftLon;
    double bottomRightLat;
    double bottomRightLon;
};

Area tileArea(int x0, int y0, int x1, int y1, int zoom)
{
    const SharedMapProvider osm = MOXMapUrlEngine::getMapProviderFromProviderType(u"Street Map");
    const double eps = 1e-7;
    return {osm->tileYToLatitude(y0, zoom) - eps, osm->tileXToLongitude(x0, zoom) + eps, osm->tileYToLatitude(y1 + 1, zoom) + eps,
            osm->tileXToLongitude(x1 + 1, zoom) - eps};
}

} // namespace

// Each test works on a new database file in its own folder, so the order of the tests does not
// matter. Changes go through the database class, and most checks read the file from outside with
// the sqlite3 tool, which sees only what has been committed.
class tst_TileCacheDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newCacheHasSchemaVersionAndDefaultSet();
    void unusableFilesAreMovedAsideNeverDeleted_data();
    void unusableFilesAreMovedAsideNeverDeleted();
    void emptyPathFails();
    void savingTilesKeepsFirstCopyAndLinksOncePerSet();
    void savingWithoutDefaultSetFails();
    void newSetLinksCachedTilesAndListsTheRest();
    void downloadListIsHandedOutInBatches();
    void deletingASetKeepsSharedTiles();
    void deletingTheDefaultSetKeepsOfflineSets();
    void failedDeletionRollsBack();
    void pruningTakesOldestBrowsingTilesOnly();
    void setStatisticsEstimateUntilEnoughTilesAreSaved();
    void renameToATakenNameFails();
    void bingPlaceholderTilesAreRemovedOnce();

private:
    std::unique_ptr<MOXTileCacheDatabase> _open(const QString &path);
    QString _path;
    std::unique_ptr<QTemporaryDir> _dir;
    // Makes the connection names differ, see _open.
    int _connection = 0;
};

void tst_TileCacheDatabase::initTestCase()
{
    // QSettings without arguments takes its location from these two names. The placeholder test
    // relies on it and must write to a place that belongs to the tests.
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_TileCacheDatabase"));
}

void tst_TileCacheDatabase::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _path = _dir->filePath(QStringLiteral("moxMapCache.db"));
}

void tst_TileCacheDatabase::cleanup()
{
    // Deletes the database file together with its folder. The database objects are local to the
    // tests and are already gone by now.
    _dir.reset();
}

// Runs init() and then openDatabase(), and gives null if either fails, so a non-null result is
// ready for use. Qt keeps SQL connections under process-wide names, and reusing a name replaces
// the earlier connection; the counter gives each call a name of its own.
std::unique_ptr<MOXTileCacheDatabase> tst_TileCacheDatabase::_open(const QString &path)
{
    auto db = std::make_unique<MOXTileCacheDatabase>(path, QStringLiteral("tst_TileCache_%1").arg(++_connection));
    if (!db->init() || !db->openDatabase()) {
        return nullptr;
    }
    return db;
}

void tst_TileCacheDatabase::newCacheHasSchemaVersionAndDefaultSet()
{
    {
        auto db = _open(_path);
        QVERIFY(db);
        QVERIFY(db->isValid());
        // kMOXDefaultTileSet is a marker for "whatever the default set is", not a row number. The
        // real id is known only once the database is open.
        QVERIFY(db->defaultSetId() != kMOXDefaultTileSet);
    }
    // Read after the block above has closed the database.
    const QString schema = sqlite(_path, QStringLiteral(".schema"));
    // SQLite keeps the text of a CREATE statement as it was written, so a change of spacing fails
    // here too. The rules that other tests build on are the unique hash, the unique pair of tile
    // and set, and the links that go when their set or tile is deleted.
    const QStringList expected = {
        QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE, format TEXT NOT NULL, tile BLOB NULL, size INTEGER, type INTEGER, date INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE TABLE TileSets (setID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, typeStr TEXT, topleftLat REAL DEFAULT 0.0, topleftLon REAL DEFAULT 0.0, bottomRightLat REAL DEFAULT 0.0, bottomRightLon REAL DEFAULT 0.0, minZoom INTEGER DEFAULT 3, maxZoom INTEGER DEFAULT 3, type INTEGER DEFAULT -1, numTiles INTEGER DEFAULT 0, defaultSet INTEGER DEFAULT 0, date INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE TABLE SetTiles (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE CASCADE, tileID INTEGER NOT NULL REFERENCES Tiles(tileID) ON DELETE CASCADE)"),
        QStringLiteral("CREATE TABLE TilesDownload (setID INTEGER NOT NULL REFERENCES TileSets(setID) ON DELETE CASCADE, hash TEXT NOT NULL, type INTEGER, x INTEGER, y INTEGER, z INTEGER, state INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE UNIQUE INDEX idx_settiles_unique ON SetTiles(tileID, setID)"),
        QStringLiteral("CREATE INDEX idx_settiles_setid ON SetTiles(setID)"),
        QStringLiteral("CREATE INDEX idx_settiles_tileid ON SetTiles(tileID)"),
        QStringLiteral("CREATE UNIQUE INDEX idx_tilesdownload_setid_hash ON TilesDownload(setID, hash)"),
        QStringLiteral("CREATE INDEX idx_tilesdownload_setid_state ON TilesDownload(setID, state)"),
        QStringLiteral("CREATE INDEX idx_tiles_date ON Tiles(date)"),
    };
    for (const QString &statement : expected) {
        QVERIFY2(schema.contains(statement), qPrintable(statement + QStringLiteral("\n--- not in ---\n") + schema));
    }
    QCOMPARE(sqlite(_path, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    // The default set carries no map type and keeps the column defaults: NULL for typeStr, 3 for
    // minZoom and -1 for type.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT name, defaultSet, typeStr IS NULL, minZoom, type FROM TileSets")),
             QStringLiteral("Default Tile Set|1|1|3|-1"));

    // A second start changes nothing.
    QVERIFY(_open(_path));
    // Still one row: opening an existing cache must not add a second default set.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TileSets")), QStringLiteral("1"));
}

void tst_TileCacheDatabase::unusableFilesAreMovedAsideNeverDeleted_data()
{
    // The script is run by the sqlite3 tool before the cache class sees the file. SQLite reports
    // user_version 0 for a file that never set it, so version 0 alone does not tell an old cache
    // from a foreign file; the presence of tiles decides.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("movedAside");
    QTest::newRow("version 0 with tiles (older program)")
        << QStringLiteral("CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY, hash TEXT, format TEXT, tile BLOB, size INTEGER, type INTEGER, date INTEGER); "
                          "INSERT INTO Tiles(hash, format, tile) VALUES('h', 'png', x'00');")
        << true;
    QTest::newRow("version 2 (newer program)") << QStringLiteral("CREATE TABLE Other (a); PRAGMA user_version = 2;") << true;
    // Without a Tiles table there is nothing in an old layout, so the file stays in place and the
    // cache tables are added next to Notes.
    QTest::newRow("version 0 without tiles is kept") << QStringLiteral("CREATE TABLE Notes (a); INSERT INTO Notes VALUES (1);") << false;
    QTest::newRow("not a database") << QString() << true;
}

void tst_TileCacheDatabase::unusableFilesAreMovedAsideNeverDeleted()
{
    QFETCH(QString, setup);
    QFETCH(bool, movedAside);
    // The row without a script gets plain bytes, which lack the header of an SQLite file. The
    // QFile ends with the block, which writes the bytes out before they are read again below.
    if (setup.isEmpty()) {
        QFile file(_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else {
        QVERIFY(sqlite(_path, setup).isEmpty());
    }
    QFile original(_path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // Taken before the cache class touches the file, for the byte-by-byte comparison further down.
    const QByteArray originalBytes = original.readAll();
    original.close();

    MOXTileCacheDatabase db(_path, QStringLiteral("tst_aside"));
    // Opening succeeds in all four cases: an unusable file leads to a new cache in its place, not
    // to an error.
    QVERIFY(db.init());
    QVERIFY(db.openDatabase());
    QCOMPARE(!db.movedAsidePath().isEmpty(), movedAside);
    if (movedAside) {
        // The file stays in the same folder and keeps its full name in front of the added suffix,
        // so it can be found again.
        QVERIFY(db.movedAsidePath().startsWith(_path + QStringLiteral(".unreadable-")));
        QVERIFY(!db.movedAsideReason().isEmpty());
        QFile kept(db.movedAsidePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Moved, not rewritten: the content is the same to the last byte.
        QCOMPARE(kept.readAll(), originalBytes);
    } else {
        QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM Notes")), QStringLiteral("1"));
    }
    db.closeDatabase();
    // Whichever way was taken, the path now holds a cache of the current version with its default
    // set.
    QCOMPARE(sqlite(_path, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT name FROM TileSets")), QStringLiteral("Default Tile Set"));
}

void tst_TileCacheDatabase::emptyPathFails()
{
    // Created before the database object, so that a message logged during init() is caught.
    TestLogCapture log;
    MOXTileCacheDatabase db(QString(), QStringLiteral("tst_empty"));
    QVERIFY(!db.init());
    QVERIFY(db.hasFailed());
    QVERIFY(log.contains(QStringLiteral("Could not find suitable cache directory.")));
}

void tst_TileCacheDatabase::savingTilesKeepsFirstCopyAndLinksOncePerSet()
{
    auto db = _open(_path);
    QVERIFY(db);
    // The arguments are map type, column, row and zoom.
    const QString hash = MOXMapUrlEngine::tileHash(37, 3, 5, 7);
    QVERIFY(db->saveTile(hash, QStringLiteral("png"), QByteArray("first"), kOsm, kMOXDefaultTileSet));
    // Sets a date that no save would produce, so a later save that changed the row would show.
    QVERIFY(sqlite(_path, QStringLiteral("UPDATE Tiles SET date = 42")).isEmpty());
    // Succeeds although the tile is known: saving a second time is no error, but the format and
    // the bytes of the first copy stay.
    QVERIFY(db->saveTile(hash, QStringLiteral("jpg"), QByteArray("second"), kOsm, kMOXDefaultTileSet));
    const quint64 other = db->createTileSet(QStringLiteral("Other"), kOsm, 1, 1, 0, 2, 1, 1, QStringLiteral("nope"), 1);
    QVERIFY(other != 0);
    QVERIFY(db->saveTile(hash, QStringLiteral("png"), QByteArray("third"), kOsm, other));
    QVERIFY(db->saveTile(hash, QStringLiteral("png"), QByteArray("third"), kOsm, other));

    // Size 5 is the length of "first", and date 42 shows that none of the three later saves
    // rewrote the row.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*), format, tile, size, type, date FROM Tiles")), QStringLiteral("1|png|first|5|37|42"));
    // Four saves give two links, one for the default set and one for "Other".
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("2"));

    // getTile hands over a raw pointer that the caller has to delete. A hash that is not in the
    // cache gives null, as the last check shows.
    std::unique_ptr<MOXCacheTile> tile(db->getTile(hash));
    QVERIFY(tile);
    QCOMPARE(tile->img, QByteArray("first"));
    QCOMPARE(tile->format, QStringLiteral("png"));
    // The row holds 37; on reading, it is translated back to the name of the map type.
    QCOMPARE(tile->type, kOsm);
    QVERIFY(!db->getTile(MOXMapUrlEngine::tileHash(37, 3, 5, 8)));
}

void tst_TileCacheDatabase::savingWithoutDefaultSetFails()
{
    auto db = _open(_path);
    QVERIFY(db);
    db->closeDatabase();
    // Done from outside while the database is closed; the class does not notice that its default
    // set is gone.
    QVERIFY(sqlite(_path, QStringLiteral("DELETE FROM TileSets")).isEmpty());
    MOXTileCacheDatabase reopened(_path, QStringLiteral("tst_nodefault"));
    // Opened without init(), unlike in _open, so the file is used as it stands.
    QVERIFY(reopened.openDatabase());
    TestLogCapture log;
    // The marker has to be resolved to the real default set, and there is none to find.
    QVERIFY(!reopened.saveTile(MOXMapUrlEngine::tileHash(37, 1, 1, 1), QStringLiteral("png"), QByteArray("x"), kOsm, kMOXDefaultTileSet));
    QVERIFY(log.contains(QStringLiteral("Cannot save tile: no valid tile set")));
    reopened.closeDatabase();
    // The transaction was rolled back: no tile without a set.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM Tiles")), QStringLiteral("0"));
}

void tst_TileCacheDatabase::newSetLinksCachedTilesAndListsTheRest()
{
    auto db = _open(_path);
    QVERIFY(db);
    // Two of the four tiles of the area are cached already.
    QVERIFY(db->saveTile(MOXMapUrlEngine::tileHash(37, 10, 20, 6), QStringLiteral("png"), QByteArray("a"), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(MOXMapUrlEngine::tileHash(37, 11, 21, 6), QStringLiteral("png"), QByteArray("b"), kOsm, kMOXDefaultTileSet));
    // Covers tiles (10,20), (10,21), (11,20) and (11,21). The first and the last are the ones
    // saved above.
    const Area area = tileArea(10, 20, 11, 21, 6);
    const quint64 setID = db->createTileSet(QStringLiteral("Survey"), kOsm, area.topLeftLat, area.topLeftLon, area.bottomRightLat,
                                            area.bottomRightLon, 6, 6, kOsm, 4);
    QVERIFY(setID != 0);
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1").arg(setID)), QStringLiteral("2"));
    // The two others are listed as waiting (state 0). Cached tiles are linked at creation and
    // never enter the list, so they are not fetched again.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT x, y, z, state, type FROM TilesDownload WHERE setID = %1 ORDER BY x").arg(setID)),
             QStringLiteral("10|21|6|0|37\n11|20|6|0|37"));

    // A name that exists fails and leaves nothing behind.
    QCOMPARE(db->createTileSet(QStringLiteral("Survey"), kOsm, area.topLeftLat, area.topLeftLon, area.bottomRightLat, area.bottomRightLon, 6,
                               6, kOsm, 4),
             quint64(0));
    // The default set and the first "Survey". The refused set left neither a row of its own nor
    // entries in the download list.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TileSets")), QStringLiteral("2"));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TilesDownload")), QStringLiteral("2"));
}

void tst_TileCacheDatabase::downloadListIsHandedOutInBatches()
{
    auto db = _open(_path);
    QVERIFY(db);
    // 20 columns by 15 rows.
    const Area area = tileArea(0, 0, 19, 14, 8); // 300 tiles
    const quint64 setID = db->createTileSet(QStringLiteral("Big"), kOsm, area.topLeftLat, area.topLeftLon, area.bottomRightLat,
                                            area.bottomRightLon, 8, 8, kOsm, 300);
    QVERIFY(setID != 0);
    // Handing tiles out also moves their rows from state 0 to state 1. That is what keeps the next
    // call from returning the same ones: 256, then the remaining 44, then none.
    const QList<MOXTile> first = db->getTileDownloadList(setID, 256);
    QCOMPARE(first.size(), 256);
    QCOMPARE(first.first().type, 37);
    // The tiles do not carry the id of the set they were asked for, so a caller has to keep it
    // alongside.
    QCOMPARE(first.first().setId, kMOXDefaultTileSet);
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE state = 1")), QStringLiteral("256"));
    QCOMPARE(db->getTileDownloadList(setID, 256).size(), 44);
    QCOMPARE(db->getTileDownloadList(setID, 256).size(), 0);

    // Completing a single tile removes its row: 300 becomes 299.
    QVERIFY(db->updateTileDownloadState(setID, TileDownloadState::Complete, first.first().hash));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TilesDownload")), QStringLiteral("299"));
    // A failed tile keeps its row, with state 2, so that it can be tried again.
    QVERIFY(db->updateTileDownloadState(setID, TileDownloadState::Failed, first.last().hash));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE state = 2")), QStringLiteral("1"));
    // "All tiles complete" only changes their state.
    QVERIFY(db->updateAllTileDownloadStates(setID, TileDownloadState::Complete));
    // Here the rows stay and get state 3, unlike with the call for a single tile, which deletes.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*), MIN(state), MAX(state) FROM TilesDownload")), QStringLiteral("299|3|3"));
}

void tst_TileCacheDatabase::deletingASetKeepsSharedTiles()
{
    auto db = _open(_path);
    QVERIFY(db);
    // A set with an empty area and no tiles; the tiles are put in by hand below. The hashes can be
    // any text, as the database uses them only as keys.
    const quint64 a = db->createTileSet(QStringLiteral("A"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    const quint64 b = db->createTileSet(QStringLiteral("B"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(db->saveTile(QStringLiteral("only-a"), QStringLiteral("png"), QByteArray("1"), kOsm, a));
    QVERIFY(db->saveTile(QStringLiteral("shared"), QStringLiteral("png"), QByteArray("2"), kOsm, a));
    QVERIFY(db->saveTile(QStringLiteral("shared"), QStringLiteral("png"), QByteArray("2"), kOsm, b));
    QVERIFY(db->saveTile(QStringLiteral("browsed"), QStringLiteral("png"), QByteArray("3"), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(QStringLiteral("browsed"), QStringLiteral("png"), QByteArray("3"), kOsm, a));

    QVERIFY(db->deleteTileSet(a));
    // Only "only-a" goes with the set. "shared" still belongs to B and "browsed" to the default
    // set, so their rows and bytes must stay.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT hash FROM Tiles ORDER BY hash")), QStringLiteral("browsed\nshared"));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT name FROM TileSets ORDER BY name")), QStringLiteral("B\nDefault Tile Set"));
}

void tst_TileCacheDatabase::deletingTheDefaultSetKeepsOfflineSets()
{
    auto db = _open(_path);
    QVERIFY(db);
    const quint64 offline = db->createTileSet(QStringLiteral("Offline"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(db->saveTile(QStringLiteral("offline"), QStringLiteral("png"), QByteArray("1"), kOsm, offline));
    QVERIFY(db->saveTile(QStringLiteral("both"), QStringLiteral("png"), QByteArray("2"), kOsm, offline));
    QVERIFY(db->saveTile(QStringLiteral("both"), QStringLiteral("png"), QByteArray("2"), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(QStringLiteral("browsed"), QStringLiteral("png"), QByteArray("3"), kOsm, kMOXDefaultTileSet));

    // Needs the real id here. Of the tiles in the default set, "browsed" has no other owner and
    // goes, while "both" is kept by the offline set.
    QVERIFY(db->deleteTileSet(db->defaultSetId()));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT hash FROM Tiles ORDER BY hash")), QStringLiteral("both\noffline"));
    // The default set is there after its own deletion, so later browsing tiles have a place to go.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT name FROM TileSets ORDER BY name")), QStringLiteral("Default Tile Set\nOffline"));
    const CacheTotals totals = db->computeTotals();
    QCOMPARE(totals.totalTiles, 2u);
    // "both" has lost its link to the default set and counts for the offline set alone.
    QCOMPARE(totals.defaultTiles, 0u);
}

void tst_TileCacheDatabase::failedDeletionRollsBack()
{
    auto db = _open(_path);
    QVERIFY(db);
    const quint64 set = db->createTileSet(QStringLiteral("Locked"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(db->saveTile(QStringLiteral("t1"), QStringLiteral("png"), QByteArray("1"), kOsm, set));
    QSqlQuery trigger(db->database());
    // Makes SQLite refuse to delete a set row. The deletion then fails at that step, and whatever
    // it has removed up to then has to come back.
    QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON TileSets BEGIN SELECT RAISE(ABORT, 'kept'); END")));

    QVERIFY(!db->deleteTileSet(set));
    // Nothing of the set is gone: no orphaned tile, no lost link.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM Tiles")), QStringLiteral("1"));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("1"));
}

void tst_TileCacheDatabase::pruningTakesOldestBrowsingTilesOnly()
{
    auto db = _open(_path);
    QVERIFY(db);
    const quint64 offline = db->createTileSet(QStringLiteral("Offline"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(db->saveTile(QStringLiteral("old"), QStringLiteral("png"), QByteArray(100, 'o'), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(QStringLiteral("mid"), QStringLiteral("png"), QByteArray(100, 'm'), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(QStringLiteral("new"), QStringLiteral("png"), QByteArray(100, 'n'), kOsm, kMOXDefaultTileSet));
    QVERIFY(db->saveTile(QStringLiteral("kept"), QStringLiteral("png"), QByteArray(100, 'k'), kOsm, offline));
    QSqlQuery dates(db->database());
    // The offline tile gets the oldest date of all. If pruning went by date alone, it would be the
    // first to go.
    QVERIFY(dates.exec(QStringLiteral("UPDATE Tiles SET date = CASE hash WHEN 'old' THEN 1 WHEN 'kept' THEN 0 WHEN 'mid' THEN 2 ELSE 3 END")));

    // Asks for 60 bytes. The oldest browsing tile frees 100, so pruning stops after it and "mid"
    // stays.
    QVERIFY(db->pruneCache(60));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT hash FROM Tiles ORDER BY date")), QStringLiteral("kept\nmid\nnew"));
    // Asks for more than there is. This still succeeds: the browsing tiles are used up, and the
    // offline tile is left alone.
    QVERIFY(db->pruneCache(1000000));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT hash FROM Tiles")), QStringLiteral("kept"));
}

void tst_TileCacheDatabase::setStatisticsEstimateUntilEnoughTilesAreSaved()
{
    auto db = _open(_path);
    QVERIFY(db);
    const quint64 set = db->createTileSet(QStringLiteral("S"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 100);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(db->saveTile(QStringLiteral("t%1").arg(i), QStringLiteral("png"), QByteArray(1000, 'x'), kOsm, set));
    }
    SetTileStats stats = db->getSetTotals(set, false, 100, kOsm);
    QCOMPARE(stats.savedTileCount, 5u);
    QCOMPARE(stats.savedTileSize, quint64(5000));
    // With 5 of 100 tiles saved, the average of the map type is used and not the 1000 bytes seen
    // so far: 100 x 13652 = 1365200.
    QCOMPARE(stats.totalTileSize, quint64(100) * 13652);
    // An unknown map type falls back to the same general average, while Bing Road has its own: 100
    // x 1297 = 129700.
    QCOMPARE(db->getSetTotals(set, false, 100, QStringLiteral("no such map")).totalTileSize, quint64(100) * 13652);
    QCOMPARE(db->getSetTotals(set, false, 100, QStringLiteral("Bing Road")).totalTileSize, quint64(100) * 1297);
    for (int i = 5; i < 20; ++i) {
        QVERIFY(db->saveTile(QStringLiteral("t%1").arg(i), QStringLiteral("png"), QByteArray(1000, 'x'), kOsm, set));
    }
    stats = db->getSetTotals(set, false, 100, kOsm);
    // With 20 tiles saved, their real average counts: 20000 / 20 = 1000 bytes, times 100 tiles.
    QCOMPARE(stats.totalTileSize, quint64(100) * 1000);
    // No other set holds these tiles, so all 20 are unique to this one.
    QCOMPARE(stats.uniqueTileCount, 20u);
    QCOMPARE(stats.uniqueTileSize, quint64(20000));
}

void tst_TileCacheDatabase::renameToATakenNameFails()
{
    auto db = _open(_path);
    QVERIFY(db);
    const quint64 a = db->createTileSet(QStringLiteral("A"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(db->createTileSet(QStringLiteral("B"), kOsm, 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0) != 0);
    // The name column is unique, so the rename fails and does not pick a suffix. Finding a free
    // name is left to the caller.
    QVERIFY(!db->renameTileSet(a, QStringLiteral("B")));
    QVERIFY(db->renameTileSet(a, QStringLiteral("C")));
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT name FROM TileSets WHERE setID = %1").arg(a)), QStringLiteral("C"));
}

void tst_TileCacheDatabase::bingPlaceholderTilesAreRemovedOnce()
{
    // The flag outlives the process. Without this, a second run of the test would find the work
    // marked as done and remove nothing.
    QSettings().remove(QStringLiteral("_deleteBingNoTileTilesDone"));
    auto db = _open(_path);
    QVERIFY(db);
    const QByteArray placeholder = MOXTileCacheDatabase::bingNoTileBytes();
    QVERIFY(!placeholder.isEmpty());
    QVERIFY(db->saveTile(QStringLiteral("bing"), QStringLiteral("png"), placeholder, QStringLiteral("Bing Road"), kMOXDefaultTileSet));
    // Same map type but other bytes: this tile must survive, which shows that removal goes by
    // content and not by type.
    QVERIFY(db->saveTile(QStringLiteral("real"), QStringLiteral("png"), QByteArray("real"), QStringLiteral("Bing Road"), kMOXDefaultTileSet));
    db->deleteBingNoTileTiles();
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT hash FROM Tiles")), QStringLiteral("real"));
    QVERIFY(QSettings().value(QStringLiteral("_deleteBingNoTileTilesDone")).toBool());

    // Done once: a later copy stays.
    QVERIFY(db->saveTile(QStringLiteral("bing2"), QStringLiteral("png"), placeholder, QStringLiteral("Bing Road"), kMOXDefaultTileSet));
    db->deleteBingNoTileTiles();
    // The real tile and the new placeholder: the flag set by the first call turns the second one
    // into a no-op.
    QCOMPARE(sqlite(_path, QStringLiteral("SELECT COUNT(*) FROM Tiles")), QStringLiteral("2"));
}

// A QCoreApplication is enough for SQLite and QSettings, so the test also runs without a display.
QTEST_GUILESS_MAIN(tst_TileCacheDatabase)
#include "tst_TileCacheDatabase.moc"
