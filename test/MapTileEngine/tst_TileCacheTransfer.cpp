// Tile-set export files and the two imports: round trips checked with the sqlite3 tool, name
// de-duplication, and import files that are not a usable cache (the cache stays as it was).

#include "MOXMapUrlEngine.h"
#include "MOXTileCacheDatabase.h"
#include "MapTileTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using MapTileTestSupport::sqlite;

// Drives tile caches in temporary files through export, merge import and replace import, then
// checks the outcome partly through the cache class and partly through the sqlite3 tool, which
// reads the files independently of it. A typical test opens a source cache with _open, fills it
// with saveTile, picks sets with _records, exports them and imports the file into a second cache.
// init() gives each test run a new directory, which _open depends on, and cleanup() removes it
// after the caches, locals of the test, are gone. The data-driven test at the end feeds damaged or
// foreign files to both imports.
class tst_TileCacheTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exportThenMergeIntoAnEmptyCache();
    void sharedTilesAreExportedOnce();
    void exportAndImportRefuseTheActiveFile();
    void mergedNamesAreMadeUnique();
    void mergeWithNothingNewFails();
    void replaceImportReportsStepsAndSwapsTheCache();
    void unusableImportFilesLeaveTheCacheIntact_data();
    void unusableImportFilesLeaveTheCacheIntact();

private:
    std::unique_ptr<MOXTileCacheDatabase> _open(const QString &path);
    QList<TileSetRecord> _records(MOXTileCacheDatabase &db, const QStringList &names);
    // Renewed for each test function and each data row, so file names such as "other.db" and
    // "local.db" can be used again without meeting an earlier test's content.
    std::unique_ptr<QTemporaryDir> _dir;
    // Counts over the whole run and is not reset in init(). It keeps the names passed by _open
    // distinct (tst_Transfer_1, tst_Transfer_2 and so on), which matters because several tests
    // hold two or three caches at the same time.
    int _connection = 0;
};

void tst_TileCacheTransfer::initTestCase()
{
    // QSettings and QStandardPaths build their default locations from these two names, so they are
    // set before a test creates a cache.
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_TileCacheTransfer"));
}

void tst_TileCacheTransfer::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void tst_TileCacheTransfer::cleanup()
{
    _dir.reset();
}

// Opens the named cache in the test's directory, creating it if needed. Both steps must succeed,
// init() before openDatabase(); otherwise the half-opened object is destroyed and null comes back,
// which callers check with QVERIFY before using it.
std::unique_ptr<MOXTileCacheDatabase> tst_TileCacheTransfer::_open(const QString &name)
{
    auto db = std::make_unique<MOXTileCacheDatabase>(_dir->filePath(name), QStringLiteral("tst_Transfer_%1").arg(++_connection));
    if (!db->init() || !db->openDatabase()) {
        return nullptr;
    }
    return db;
}

// Gives the records in the order of getTileSets(), not in that of names. A name without a set is
// passed over silently, so a misspelt one shows up later as a missing set in the export, not as an
// error here.
QList<TileSetRecord> tst_TileCacheTransfer::_records(MOXTileCacheDatabase &db, const QStringList &names)
{
    QList<TileSetRecord> records;
    for (const TileSetRecord &record : db.getTileSets()) {
        if (names.contains(record.name)) {
            records.append(record);
        }
    }
    return records;
}

void tst_TileCacheTransfer::exportThenMergeIntoAnEmptyCache()
{
    auto source = _open(QStringLiteral("source.db"));
    QVERIFY(source);
    const QString type = QStringLiteral("Street Map");
    const quint64 set = source->createTileSet(QStringLiteral("Field"), type, 47.5, 8.4, 47.3, 8.6, 3, 3, type, 1);
    // Three tiles with x = 0, 1, 2 at y = 1, zoom 3, linked to the new set by its id. The hash is
    // the key under which a tile is found again after the merge.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(source->saveTile(MOXMapUrlEngine::tileHash(37, i, 1, 3), QStringLiteral("png"), MapTileTestSupport::pngTile(i, 1, 3), type, set));
    }
    // A tile outside the chosen set. If the export took the whole cache and not just "Field", the
    // two counts below would be 4 instead of 3.
    QVERIFY(source->saveTile(QStringLiteral("browsing"), QStringLiteral("png"), QByteArray("b"), type, kMOXDefaultTileSet));

    const QString exportPath = _dir->filePath(QStringLiteral("field.moxtiledb"));
    QList<int> progress;
    const DatabaseResult exported = source->exportSets(_records(*source, {QStringLiteral("Field")}), exportPath,
                                                       [&progress](int p) { progress.append(p); });
    QVERIFY2(exported.success, qPrintable(exported.errorString));
    QCOMPARE(progress.last(), 100);

    // The schema version is part of the file format: an import refuses a file with a version it
    // does not support, as the "newer schema" row below shows with 7.
    QCOMPARE(sqlite(exportPath, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(sqlite(exportPath, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The source needs the WHERE clause because it holds its default set too, while the export is
    // expected to hold a single row. Comparing all the columns as text, date included, shows that
    // the export copies the set's description and does not stamp it anew.
    const QString sourceRow = sqlite(source->databasePath(),
                                     QStringLiteral("SELECT name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, maxZoom, "
                                                    "type, numTiles, defaultSet, date FROM TileSets WHERE name = 'Field'"));
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT name, typeStr, topleftLat, topleftLon, bottomRightLat, bottomRightLon, minZoom, maxZoom, "
                                               "type, numTiles, defaultSet, date FROM TileSets")),
             sourceRow);
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM Tiles")), QStringLiteral("3"));
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("3"));

    auto target = _open(QStringLiteral("target.db"));
    QVERIFY(target);
    const DatabaseResult merged = target->importSetsMerge(exportPath, nullptr);
    QVERIFY2(merged.success, qPrintable(merged.errorString));
    // The filter leaves out the default set that the target has of its own. What remains is the
    // merged set, which counts the three tiles that came with it.
    QCOMPARE(sqlite(target->databasePath(), QStringLiteral("SELECT name, numTiles, defaultSet FROM TileSets WHERE defaultSet = 0")),
             QStringLiteral("Field|3|0"));
    QCOMPARE(sqlite(target->databasePath(), QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("3"));
    // The tile with i = 1, looked up by its hash alone. Comparing the bytes shows that the image
    // itself crossed both files, not just the rows that the counts cover.
    std::unique_ptr<MOXCacheTile> tile(target->getTile(MOXMapUrlEngine::tileHash(37, 1, 1, 3)));
    QVERIFY(tile);
    QCOMPARE(tile->img, MapTileTestSupport::pngTile(1, 1, 3));
}

void tst_TileCacheTransfer::sharedTilesAreExportedOnce()
{
    auto source = _open(QStringLiteral("source.db"));
    QVERIFY(source);
    const quint64 a = source->createTileSet(QStringLiteral("A"), QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    const quint64 b = source->createTileSet(QStringLiteral("B"), QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    // One hash saved into two sets gives one tile with two links. With "onlyB" added, the export
    // must hold 2 tiles (shared, onlyB) and 3 links (A to shared, B to shared, B to onlyB).
    QVERIFY(source->saveTile(QStringLiteral("shared"), QStringLiteral("png"), QByteArray("s"), QString(), a));
    QVERIFY(source->saveTile(QStringLiteral("shared"), QStringLiteral("png"), QByteArray("s"), QString(), b));
    QVERIFY(source->saveTile(QStringLiteral("onlyB"), QStringLiteral("png"), QByteArray("b"), QString(), b));
    const QString exportPath = _dir->filePath(QStringLiteral("two.moxtiledb"));
    QVERIFY(source->exportSets(_records(*source, {QStringLiteral("A"), QStringLiteral("B")}), exportPath, nullptr).success);
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM Tiles")), QStringLiteral("2"));
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("3"));
    // The export carries the sets it was given and adds no default set of its own; a replace
    // import of such a file therefore has to supply one.
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM TileSets WHERE defaultSet = 1")), QStringLiteral("0"));
}

void tst_TileCacheTransfer::exportAndImportRefuseTheActiveFile()
{
    auto db = _open(QStringLiteral("cache.db"));
    QVERIFY(db);
    // Comparing the exact text shows that the path check itself refuses the call, not some later
    // failure that happens to end in an error as well.
    QCOMPARE(db->exportSets(db->getTileSets(), db->databasePath(), nullptr).errorString,
             QStringLiteral("Export path must differ from the active database"));
    QCOMPARE(db->importSetsMerge(db->databasePath(), nullptr).errorString, QStringLiteral("Import path must differ from the active database"));
    QCOMPARE(db->importSetsReplace(db->databasePath(), nullptr).errorString, QStringLiteral("Import path must differ from the active database"));
}

void tst_TileCacheTransfer::mergedNamesAreMadeUnique()
{
    auto local = _open(QStringLiteral("local.db"));
    QVERIFY(local);
    // "Survey" and "Survey 0001" are both taken here, so an imported "Survey" has to move on to
    // "Survey 0002". For "50%_done" no numbered name exists yet, so its import becomes "50%_done
    // 0001".
    for (const QString &name : {QStringLiteral("Survey"), QStringLiteral("Survey 0001"), QStringLiteral("50%_done")}) {
        QVERIFY(local->createTileSet(name, QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0) != 0);
    }
    // A decoy for a name search by SQL LIKE: there the pattern "50%_done 0001" would match this
    // name, with "%" standing for "x" and "_" for "y", and the import would wrongly skip to 0002.
    QVERIFY(local->createTileSet(QStringLiteral("50xydone 0001"), QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0) != 0);

    auto other = _open(QStringLiteral("other.db"));
    QVERIFY(other);
    int n = 0;
    for (const QString &name : {QStringLiteral("Survey"), QStringLiteral("50%_done")}) {
        const quint64 set = other->createTileSet(name, QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
        // The sets get the separate tiles "tile1" and "tile2", which the local cache lacks.
        // Without new tiles the merge could end with "No unique tiles in imported database" before
        // the names matter.
        QVERIFY(other->saveTile(QStringLiteral("tile%1").arg(++n), QStringLiteral("png"), QByteArray("t"), QString(), set));
    }
    const QString exportPath = _dir->filePath(QStringLiteral("other.moxtiledb"));
    QVERIFY(other->exportSets(_records(*other, {QStringLiteral("Survey"), QStringLiteral("50%_done")}), exportPath, nullptr).success);

    const DatabaseResult merged = local->importSetsMerge(exportPath, nullptr);
    QVERIFY2(merged.success, qPrintable(merged.errorString));
    const QString names = sqlite(local->databasePath(), QStringLiteral("SELECT name FROM TileSets ORDER BY name"));
    QVERIFY2(names.contains(QStringLiteral("Survey 0002")), qPrintable(names));
    // "%" and "_" are matched literally: "50xydone 0001" does not take "50%_done 0001".
    QVERIFY2(names.contains(QStringLiteral("50%_done 0001")), qPrintable(names));
}

void tst_TileCacheTransfer::mergeWithNothingNewFails()
{
    // The browsing tiles of another installation, all of which this cache holds already.
    auto other = _open(QStringLiteral("other.db"));
    QVERIFY(other);
    QVERIFY(other->saveTile(QStringLiteral("t"), QStringLiteral("png"), QByteArray("t"), QString(), kMOXDefaultTileSet));
    const QString exportPath = _dir->filePath(QStringLiteral("browsing.moxtiledb"));
    QVERIFY(other->exportSets(_records(*other, {QStringLiteral("Default Tile Set")}), exportPath, nullptr).success);
    // An exported default set keeps its flag. The merge below relies on it to put the tiles into
    // the local default set and not create a second set of the same name.
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT name, defaultSet FROM TileSets")), QStringLiteral("Default Tile Set|1"));

    auto local = _open(QStringLiteral("local.db"));
    QVERIFY(local);
    QVERIFY(local->saveTile(QStringLiteral("t"), QStringLiteral("png"), QByteArray("t"), QString(), kMOXDefaultTileSet));
    QCOMPARE(local->importSetsMerge(exportPath, nullptr).errorString, QStringLiteral("No unique tiles in imported database"));
    // The failed merge leaves no set behind: the single row is the local cache's own default set.
    QCOMPARE(sqlite(local->databasePath(), QStringLiteral("SELECT COUNT(*) FROM TileSets")), QStringLiteral("1"));

    // A new browsing tile is merged into the local default set.
    QVERIFY(other->saveTile(QStringLiteral("u"), QStringLiteral("png"), QByteArray("u"), QString(), kMOXDefaultTileSet));
    // Exports to the same path again, so the earlier file has to give way to the new content. The
    // file now holds "t" and "u", of which just "u" is new to the local cache.
    QVERIFY(other->exportSets(_records(*other, {QStringLiteral("Default Tile Set")}), exportPath, nullptr).success);
    QVERIFY(local->importSetsMerge(exportPath, nullptr).success);
    QCOMPARE(sqlite(local->databasePath(), QStringLiteral("SELECT COUNT(*) FROM TileSets")), QStringLiteral("1"));
    // Two tiles, "t" from before and "u" from the merge; the "t" in the file is not counted a
    // second time.
    QCOMPARE(local->computeTotals().defaultTiles, 2u);

    // An empty file (no tiles) reads no set at all.
    auto empty = _open(QStringLiteral("empty.db"));
    QVERIFY(empty);
    // Closed before the import reads the file, so that this connection no longer holds it.
    empty->closeDatabase();
    QCOMPARE(local->importSetsMerge(empty->databasePath(), nullptr).errorString, QStringLiteral("No unique tiles in imported database"));
}

void tst_TileCacheTransfer::replaceImportReportsStepsAndSwapsTheCache()
{
    auto other = _open(QStringLiteral("other.db"));
    QVERIFY(other);
    const quint64 set = other->createTileSet(QStringLiteral("Imported"), QString(), 0, 0, 0, 0, 1, 1, QStringLiteral("x"), 0);
    QVERIFY(other->saveTile(QStringLiteral("theirs"), QStringLiteral("png"), QByteArray("t"), QString(), set));
    const QString exportPath = _dir->filePath(QStringLiteral("replace.moxtiledb"));
    QVERIFY(other->exportSets(_records(*other, {QStringLiteral("Imported")}), exportPath, nullptr).success);

    auto local = _open(QStringLiteral("local.db"));
    QVERIFY(local);
    QVERIFY(local->saveTile(QStringLiteral("mine"), QStringLiteral("png"), QByteArray("m"), QString(), kMOXDefaultTileSet));
    QList<int> progress;
    const DatabaseResult result = local->importSetsReplace(exportPath, [&progress](int p) { progress.append(p); });
    QVERIFY2(result.success, qPrintable(result.errorString));
    // The exact list is checked, so a change in the number or the order of the reported steps
    // breaks this test. The other tests pass nullptr, which means the callback is optional.
    QCOMPARE(progress, QList<int>({25, 50, 100}));
    // The local object has to be usable right after the swap, without the caller opening it again;
    // the lookups below go through the same object.
    QVERIFY(local->isValid());
    std::unique_ptr<MOXCacheTile> theirs(local->getTile(QStringLiteral("theirs")));
    QVERIFY(theirs);
    QVERIFY(!local->getTile(QStringLiteral("mine")));
    // The exported file had no default set: the new cache gets one.
    QVERIFY(local->defaultSetId() != kMOXDefaultTileSet);
    // The replaced cache is not kept: after a success neither the ".bak" file nor its write-ahead
    // log may remain beside the new one.
    QVERIFY(!QFile::exists(local->databasePath() + QStringLiteral(".bak")));
    QVERIFY(!QFile::exists(local->databasePath() + QStringLiteral(".bak-wal")));
}

// The sql column also selects how the file is made: empty or "-" writes content as it is,
// "truncate" cuts a real cache in half, and other text is run by the sqlite3 tool. An empty error
// column accepts any message that is not empty.
void tst_TileCacheTransfer::unusableImportFilesLeaveTheCacheIntact_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    QTest::newRow("text file") << QByteArray("this is not a database\n") << QString() << QStringLiteral("Import file is not a tile cache database");
    // SQLite takes a file of zero bytes for a valid database without tables, so this row fails at
    // the check for tables and not, like the text file, at the check for a database.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("-")
                                << QStringLiteral("Import file is not a tile cache database (missing tables or columns)");
    QTest::newRow("another database") << QByteArray() << QStringLiteral("CREATE TABLE Photos (id INTEGER);")
                                      << QStringLiteral("Import file is not a tile cache database (missing tables or columns)");
    // This database has no tables either, yet the version is what gets reported, so the version
    // must be checked before the tables.
    QTest::newRow("newer schema") << QByteArray() << QStringLiteral("PRAGMA user_version = 7;")
                                  << QStringLiteral("Import file has the unsupported schema version 7");
    QTest::newRow("truncated cache") << QByteArray() << QStringLiteral("truncate") << QString();
}

void tst_TileCacheTransfer::unusableImportFilesLeaveTheCacheIntact()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);
    QFETCH(QString, error);

    const QString importPath = _dir->filePath(QStringLiteral("import.db"));
    if (sql.isEmpty() || (sql == QLatin1String("-"))) {
        QFile file(importPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (sql == QLatin1String("truncate")) {
        auto other = _open(QStringLiteral("other.db"));
        QVERIFY(other);
        // 200 tiles of 2000 bytes give about 400,000 bytes of images, so half the file loses many
        // pages while the SQLite header at its start stays intact.
        for (int i = 0; i < 200; ++i) {
            QVERIFY(other->saveTile(QStringLiteral("t%1").arg(i), QStringLiteral("png"), QByteArray(2000, char(i)), QString(), kMOXDefaultTileSet));
        }
        // SQLite can keep committed pages in a separate "-wal" file until the last connection
        // closes. Closing first puts the content into the main file, whose bytes are read next.
        other->closeDatabase();
        QFile file(other->databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QFile truncated(importPath);
        QVERIFY(truncated.open(QIODevice::WriteOnly));
        truncated.write(bytes.left(bytes.size() / 2));
    } else {
        QVERIFY(sqlite(importPath, sql).isEmpty());
    }

    auto local = _open(QStringLiteral("local.db"));
    QVERIFY(local);
    QVERIFY(local->saveTile(QStringLiteral("mine"), QStringLiteral("png"), QByteArray("m"), QString(), kMOXDefaultTileSet));

    // Both imports run on the same local cache, replace first, so the merge also shows that the
    // cache still works after a failed replace. The tile "mine" must be found after each.
    for (const bool replace : {true, false}) {
        const DatabaseResult result = replace ? local->importSetsReplace(importPath, nullptr) : local->importSetsMerge(importPath, nullptr);
        QVERIFY(!result.success);
        if (!error.isEmpty()) {
            QCOMPARE(result.errorString, error);
        } else {
            QVERIFY(!result.errorString.isEmpty());
        }
        QVERIFY(local->isValid());
        std::unique_ptr<MOXCacheTile> mine(local->getTile(QStringLiteral("mine")));
        QVERIFY2(mine, replace ? "replace import lost the cache" : "merge import lost the cache");
    }
    // A replace that fails must not leave its backup behind either.
    QVERIFY(!QFile::exists(local->databasePath() + QStringLiteral(".bak")));
}

QTEST_MAIN(tst_TileCacheTransfer)
#include "tst_TileCacheTransfer.moc"
