// Offline tile sets end to end against a local tile server: estimates, download in batches with
// every failed tile counted, cancel and resume, renaming, export and import (from files and from
// zip, tar.zst and 7z archives made by the command-line tools), and deletion.

#include "AppSettings.h"
#include "MOXCachedTileSet.h"
#include "MOXMapEngine.h"
#include "MOXMapEngineManager.h"
#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "MapTileTestSupport.h"
#include "QGeoTiledMapReplyMOX.h"
#include "QmlObjectListModel.h"
#include "SettingsTestHelpers.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using MapTileTestSupport::sqlite;

namespace {

// Map type used by _download unless a caller names another. initTestCase points its URL template
// at the local server; the cache file stores it as type 39, as the download test checks.
const QString kCustom = QStringLiteral("CustomURL Custom");

// Tile columns 100..109, rows 200..209 at zoom 9 (100 tiles), and the area they cover.
struct Square
{
    // Corner 0 is the north-west one and corner 1 the south-east one. Tile rows grow southward, so
    // lat0 is larger than lat1. The field order matches the first four arguments of
    // updateForCurrentView.
    double lon0;
    double lat0;
    double lon1;
    double lat1;
};

// Turns a block of count x count tiles into map corners that select exactly that block. At zoom 9
// a column is 360 / 512 = 0.703125 degrees wide, so columns 100..109 run from -109.6875 to
// -102.65625. The second value is also where column 110 begins, which is why both edges are moved
// inward.
Square tileSquare(int x0, int y0, int count, int zoom)
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(u"Street Map");
    // In degrees, about a centimetre on the ground: enough to leave the neighbouring tile, and far
    // too little to lose a tile of the block.
    const double eps = 1e-7;
    return {provider->tileXToLongitude(x0, zoom) + eps, provider->tileYToLatitude(y0, zoom) - eps,
            provider->tileXToLongitude(x0 + count, zoom) - eps, provider->tileYToLatitude(y0 + count, zoom) + eps};
}

// Succeeds only if the tool starts, ends within 60 seconds, does not crash and returns 0. A
// program that is not installed gives false as well, because waitForFinished fails when the
// process never started. The exit status is read before the exit code, which means nothing after a
// crash.
bool runTool(const QString &program, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    // The arguments use relative names such as "inner", so the archive holds "inner/..." entries
    // rather than the path of the temporary folder.
    process.setWorkingDirectory(directory);
    process.start(program, arguments);
    return process.waitForFinished(60000) && (process.exitStatus() == QProcess::NormalExit) && (process.exitCode() == 0);
}

} // namespace

// The tests share one cache file, one manager and one server, and Qt Test runs them in the order
// of their declaration. Sets left by one test are there for the next, so a new test needs set
// names of its own and a tile area that is not cached yet if it counts requests.
class tst_OfflineTileSets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void estimatesCountEveryZoomAndOneElevationLevel();
    void downloadFetchesEveryTileInBatches();
    void failedTilesAreCountedAndResumeFetchesThem();
    void cancelStopsAndResumeFinishes();
    void badBodiesAreFailuresNotTiles_data();
    void badBodiesAreFailuresNotTiles();
    void noDownloadWhilePersistenceIsOff();
    void namesAreUniqueAndRenamesAvoidTakenNames();
    void exportThenImportByMergeAndReplace();
    void archivesImport_data();
    void archivesImport();
    void archiveWithoutDatabaseIsRefused();
    void deletingTheDefaultSetKeepsOfflineSets();

private:
    MOXCachedTileSet *_set(const QString &name) const;
    // Returns as soon as the set is listed, usually long before its tiles are there; null if it
    // does not appear within 30 seconds.
    MOXCachedTileSet *_download(const QString &name, int x0, int y0, int count, int zoom, const QString &type = kCustom);
    QString _cachePath() const { return _dir.filePath(QStringLiteral("cache.db")); }
    QString _storedSetCount() const;
    bool _allStoredSetsListed() const;

    // Declared first, so it is destroyed last: the folder with the cache and the exported files
    // goes after the server and after cleanupTestCase has shut the engine down.
    QTemporaryDir _dir;
    HttpTestServer _server;
    MOXMapEngineManager *_manager = nullptr;
    // Request paths that the "/tiles/" route answers with 404, for example "/tiles/8/10/20.png".
    // The route looks here on each request, so a test can make a tile fail and later let it
    // succeed without a new route.
    QSet<QString> _failing;
};

// Order matters here: the settings manager exists before the template is written to it, the server
// listens before its address goes into that template, and the engine gets its cache path before
// the first test loads sets.
void tst_OfflineTileSets::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_OfflineTileSets"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    // Draws the tile that the path asks for. The path has the zoom first, while pngTile gets it
    // last, hence the captures 2, 3, 1: "/tiles/9/100/200.png" becomes pngTile(100, 200, 9).
    _server.setPrefixRoute(QStringLiteral("/tiles/"), [this](const HttpTestServer::Request &request) {
        if (_failing.contains(request.path)) {
            return HttpTestServer::Response::withStatus(404, QByteArrayLiteral("gone"));
        }
        // Static, so the pattern is compiled once and not for each of the hundreds of requests.
        static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = pattern.match(request.path);
        return HttpTestServer::Response::ok(MapTileTestSupport::pngTile(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(1).toInt()),
                                            QByteArrayLiteral("image/png"));
    });
    // The order zoom, column, row has to agree with the pattern of the route above and with the
    // paths that tests put into _failing.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(MapTileTestSupport::urlTemplate(_server, QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    MOXMapEngine::instance()->init(_cachePath());
    _manager = MOXMapEngineManager::instance();
    // With elevation on, tile counts include elevation tiles too (6 more in the estimates test),
    // and the exact counts of the download tests would not hold.
    _manager->setFetchElevation(false);
}

// Takes things down in the reverse order of initTestCase: the engine first, then the settings
// manager.
void tst_OfflineTileSets::cleanupTestCase()
{
    MOXMapEngine::instance()->shutdown();
    SettingsTestHelpers::destroyManager();
}

// Runs before each test and each data row. It resets the switches here because a failed check
// returns from a test at once, before the test could put them back itself.
void tst_OfflineTileSets::init()
{
    _failing.clear();
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(false);
    _manager->setFetchElevation(false);
    _manager->loadTileSets();
    // The sets arrive one by one: wait for all of them, not only the first.
    QTRY_VERIFY_WITH_TIMEOUT(_allStoredSetsListed(), 30000);
}

// Asks the cache file through the command-line tool, so the answer does not depend on what the
// manager believes. The count comes back as text.
QString tst_OfflineTileSets::_storedSetCount() const
{
    return sqlite(_cachePath(), QStringLiteral("SELECT count(*) FROM TileSets"));
}

bool tst_OfflineTileSets::_allStoredSetsListed() const
{
    // The default set is always stored: an empty list (with a cache file that is still being
    // set up) is never complete.
    const qsizetype listed = _manager->tileSets()->count();
    // Compares as text, since the tool returns text. While a load is going on this is false, for
    // example with 2 sets listed and "5" stored.
    return (listed >= 1) && (QString::number(listed) == _storedSetCount());
}

// The first match is enough, as the cache allows a set name only once. Null means "not listed at
// the moment", which is what tests poll for after a deletion.
MOXCachedTileSet *tst_OfflineTileSets::_set(const QString &name) const
{
    for (int i = 0; i < _manager->tileSets()->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_manager->tileSets()->objectAt(i));
        if (set && (set->name() == name)) {
            return set;
        }
    }
    return nullptr;
}

// Starts a download of count x count tiles at a single zoom. updateForCurrentView has to come
// first: startDownload receives just a name and a type, so the area and the zoom range are those
// of the preceding call.
MOXCachedTileSet *tst_OfflineTileSets::_download(const QString &name, int x0, int y0, int count, int zoom, const QString &type)
{
    const Square square = tileSquare(x0, y0, count, zoom);
    _manager->updateForCurrentView(square.lon0, square.lat0, square.lon1, square.lat1, zoom, zoom, type);
    _manager->startDownload(name, type);
    MOXCachedTileSet *set = nullptr;
    // Waiting runs the event loop, which lets the new set arrive. The lambda stores its last
    // lookup in set, so a timeout leaves null there and the result of the wait itself is not
    // needed.
    QTest::qWaitFor([&] { return (set = _set(name)) != nullptr; }, 30000);
    return set;
}

void tst_OfflineTileSets::estimatesCountEveryZoomAndOneElevationLevel()
{
    const Square square = tileSquare(100, 200, 10, 9);
    _manager->updateForCurrentView(square.lon0, square.lat0, square.lon1, square.lat1, 9, 10, kCustom);
    // One zoom level further in, each tile splits into four: 10 x 10 tiles at zoom 9 are 20 x 20
    // at zoom 10.
    QCOMPARE(_manager->tileCount(), quint64(100 + 400));
    // Nothing of this area is fetched, so the size is an estimate from an average of 13652 bytes a
    // tile: 500 x 13652 = 6826000.
    QCOMPARE(_manager->tileSize(), quint64(500) * 13652);
    // Zoom 0 counts as zoom 1.
    _manager->updateForCurrentView(-180, 85, 179.99, -85, 0, 0, kCustom);
    // At zoom 1 the world is 2 x 2 tiles, while zoom 0 would give 1. The eastern edge stays at
    // 179.99 because 180 is already the start of a column past the last one.
    QCOMPARE(_manager->tileCount(), quint64(4));

    _manager->setFetchElevation(true);
    _manager->updateForCurrentView(8.001, 47.029, 8.019, 47.001, 9, 9, kCustom);
    // Asking the provider for the imagery count leaves the 6 tiles in the next check as the share
    // of elevation alone.
    const quint64 imagery = quint64(MOXMapUrlEngine::getMapProviderFromProviderType(kCustom)->tileSetForArea(9, 8.001, 47.029, 8.019, 47.001).tileCount);
    QCOMPARE(_manager->tileCount(), imagery + 6);
    QVERIFY(!_manager->tileCountStr().isEmpty());
}

void tst_OfflineTileSets::downloadFetchesEveryTileInBatches()
{
    // The server has been counting since the start of the run, so only the difference belongs to
    // this download.
    const int before = _server.requests().size();
    MOXCachedTileSet *set = _download(QStringLiteral("Field"), 100, 200, 18, 9); // 324 tiles: two batches
    QVERIFY(set);
    QCOMPARE(set->totalTileCount(), 324u);
    // Both conditions are needed: a download also stops when tiles have failed, and the last tile
    // can be counted before the set reports that it has stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && set->savedTileCount() == 324, 60000);
    QCOMPARE(set->errorCount(), 0u);
    QVERIFY(set->complete());
    // Once the set is complete, its total size is the sum of what was saved and no longer an
    // estimate.
    QCOMPARE(set->totalTilesSize(), set->savedTileSize());
    // Exactly one request for each tile: none was asked for again when the second batch was
    // fetched.
    QCOMPARE(_server.requests().size() - before, 324);

    QTest::qWait(500);
    const QString setId = QString::number(set->id());
    // The rows are written by the cache worker, so the file may lag behind the counters of the set
    // object. Polling covers that delay.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1").arg(setId)), QStringLiteral("324"), 30000);
    // A finished tile leaves the download list; a row that stayed would be fetched again on a
    // resume.
    QCOMPARE(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1").arg(setId)), QStringLiteral("0"));
    QCOMPARE(sqlite(_cachePath(), QStringLiteral("SELECT numTiles, minZoom, maxZoom, type FROM TileSets WHERE setID = %1").arg(setId)),
             QStringLiteral("324|9|9|39"));
}

void tst_OfflineTileSets::failedTilesAreCountedAndResumeFetchesThem()
{
    // Two tiles inside the block of columns 10..13 and rows 20..23, so 14 of the 16 can succeed.
    _failing = {QStringLiteral("/tiles/8/10/20.png"), QStringLiteral("/tiles/8/11/21.png")};
    MOXCachedTileSet *set = _download(QStringLiteral("Gaps"), 10, 20, 4, 8);
    QVERIFY(set);
    // Waits for the sum, so a tile that is neither saved nor counted as failed makes the test time
    // out instead of passing unnoticed.
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && (set->savedTileCount() + set->errorCount() == 16), 60000);
    QCOMPARE(set->errorCount(), 2u);
    QCOMPARE(set->savedTileCount(), 14u);
    QVERIFY(!set->complete());
    QCOMPARE(set->totalTileCount(), 16u);
    QTest::qWait(300);
    // State 2 marks a failed tile. The row has to stay in the list, because a resume finds there
    // what is left to fetch.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1 AND state = 2").arg(set->id())),
                              QStringLiteral("2"), 30000);

    _failing.clear();
    set->resumeDownloadTask();
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && set->complete(), 60000);
    // The error count starts afresh with the resume; the two earlier failures do not stick to a
    // set that is now complete.
    QCOMPARE(set->errorCount(), 0u);
    QCOMPARE(set->savedTileCount(), 16u);
}

void tst_OfflineTileSets::cancelStopsAndResumeFinishes()
{
    // The delay keeps the 400 tiles from being finished before the cancel below can take effect.
    HttpTestServer::Response slowTile = HttpTestServer::Response::ok(MapTileTestSupport::pngTile(), QByteArrayLiteral("image/png"));
    slowTile.delayMs = 100;
    // Covers zoom 7 only, which no other test here downloads. The response is captured by value
    // because the route stays registered while the function runs its event loop, and each call
    // changes a copy of its own.
    _server.setPrefixRoute(QStringLiteral("/tiles/7/"), [slowTile](const HttpTestServer::Request &request) {
        HttpTestServer::Response response = slowTile;
        response.body = MapTileTestSupport::pngTile(request.path.size(), 7, 7);
        return response;
    });
    MOXCachedTileSet *set = _download(QStringLiteral("Stopped"), 20, 40, 20, 7); // 400 tiles
    QVERIFY(set);
    // One saved tile proves that the download is really under way; a cancel before that would test
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(set->savedTileCount() > 0, 60000);
    set->cancelDownloadTask();
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading(), 60000);
    QVERIFY(set->savedTileCount() < 400);
    QVERIFY(!set->complete());

    set->resumeDownloadTask();
    // Checked without waiting: resuming has to mark the set as downloading at once. Otherwise the
    // next wait could look at the state left by the cancel.
    QVERIFY(set->downloading());
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && set->complete(), 120000);
    QCOMPARE(set->savedTileCount(), 400u);
    // Replaces the slow route, so a later request at this zoom fails at once and does not get a
    // delayed tile.
    _server.setPrefixRoute(QStringLiteral("/tiles/7/"), [](const HttpTestServer::Request &) {
        return HttpTestServer::Response::withStatus(404);
    });
}

void tst_OfflineTileSets::badBodiesAreFailuresNotTiles_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("zoom");
    // From a provider whose default format is "png": the default never stands in for bytes
    // that are no image.
    QTest::newRow("error page sent with status 200") << QByteArray("<!DOCTYPE html><html><body>Service unavailable</body></html>") << 5;
    // A real image at its start: only the size can refuse it.
    QTest::newRow("image past the tile cap") << (MapTileTestSupport::pngTile() + QByteArray(QGeoTiledMapReplyMOX::kMaxTileBytes, '\0')) << 6;
}

void tst_OfflineTileSets::badBodiesAreFailuresNotTiles()
{
    QFETCH(QByteArray, body);
    QFETCH(int, zoom);
    // Sends the requests of a built-in map type to the local server. The custom type is not used
    // here, as the case needs a provider with a default image format.
    MapProvider::setEndpointOverride(QStringLiteral("https://tile.openstreetmap.org"), _server.url(QStringLiteral("/osm")).toString());
    // A failed check leaves the function early; the guard removes the override even then, so later
    // tests see the normal endpoints.
    const auto restore = qScopeGuard([] { MapProvider::clearEndpointOverrides(); });
    _server.setPrefixRoute(QStringLiteral("/osm/"), [body](const HttpTestServer::Request &) {
        return HttpTestServer::Response::ok(body, QByteArrayLiteral("image/png"));
    });
    MOXCachedTileSet *set = _download(QStringLiteral("Bad %1").arg(zoom), 3, 7, 2, zoom, QStringLiteral("Street Map"));
    QVERIFY(set);
    QCOMPARE(set->totalTileCount(), 4u);
    QTRY_VERIFY_WITH_TIMEOUT(!set->downloading() && (set->savedTileCount() + set->errorCount() == 4), 60000);
    // The server answered with status 200 and an image content type, so the failure can come only
    // from looking at the body.
    QCOMPARE(set->errorCount(), 4u);
    QCOMPARE(set->savedTileCount(), 0u);
    QVERIFY(!set->complete());
    const QString setId = QString::number(set->id());
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM TilesDownload WHERE setID = %1 AND state = 2").arg(setId)),
                              QStringLiteral("4"), 30000);
    // No link row means that a refused body was not stored for this set, not even as a damaged
    // tile.
    QCOMPARE(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM SetTiles WHERE setID = %1").arg(setId)), QStringLiteral("0"));
}

void tst_OfflineTileSets::noDownloadWhilePersistenceIsOff()
{
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(true);
    // Attached before the start, so it counts just the messages of this attempt.
    QSignalSpy errors(_manager, &MOXMapEngineManager::errorMessageChanged);
    const Square square = tileSquare(0, 0, 2, 5);
    _manager->updateForCurrentView(square.lon0, square.lat0, square.lon1, square.lat1, 5, 5, kCustom);
    const int sets = _manager->tileSets()->count();
    const QString stored = _storedSetCount();
    _manager->startDownload(QStringLiteral("Nothing kept"), kCustom);
    // No wait in between: the refusal is reported from within startDownload itself.
    QCOMPARE(errors.count(), 1);
    QVERIFY(_manager->errorMessage().contains(QStringLiteral("persistence")));
    // A reload goes through the cache worker after anything the refused start could have
    // queued: once it holds every stored set, nothing was added.
    _manager->loadTileSets();
    QTRY_VERIFY_WITH_TIMEOUT(_allStoredSetsListed(), 30000);
    QCOMPARE(_storedSetCount(), QString::number(sets));
    QCOMPARE(_manager->tileSets()->count(), sets);

    // A listed set refuses to start as well.
    auto *set = qobject_cast<MOXCachedTileSet *>(_manager->tileSets()->objectAt(sets - 1));
    // Taken from the list after the reload, not before it, so the object is one that is listed
    // now. init() guarantees at least one set, which keeps the index valid.
    set->resumeDownloadTask();
    QVERIFY(!set->downloading());
}

void tst_OfflineTileSets::namesAreUniqueAndRenamesAvoidTakenNames()
{
    QVERIFY(_download(QStringLiteral("Tile Set 001"), 0, 0, 1, 3));
    QVERIFY(_download(QStringLiteral("Tile Set 003"), 1, 0, 1, 3));
    // The lowest free number is used, not the one after the highest: 001 and 003 are taken, so the
    // gap at 002 is filled.
    QCOMPARE(_manager->getUniqueName(), QStringLiteral("Tile Set 002"));
    MOXCachedTileSet *survey = _download(QStringLiteral("Survey"), 2, 0, 1, 3);
    // Takes the first suffix in advance, so the rename below has to look further than "(1)".
    MOXCachedTileSet *other = _download(QStringLiteral("Survey (1)"), 3, 0, 1, 3);
    QVERIFY(survey && other);
    MOXCachedTileSet *third = _download(QStringLiteral("Third"), 4, 0, 1, 3);
    _manager->renameTileSet(third, QStringLiteral("Survey"));
    // "Survey" and "Survey (1)" are taken, so "(2)" is the first free one. The object has its new
    // name at once; the row in the file follows later and is polled.
    QCOMPARE(third->name(), QStringLiteral("Survey (2)"));
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(_cachePath(), QStringLiteral("SELECT name FROM TileSets WHERE setID = %1").arg(third->id())),
                              QStringLiteral("Survey (2)"), 30000);
    // Its own name counts as taken.
    _manager->renameTileSet(survey, QStringLiteral("Survey"));
    // "Survey" is held by the set itself, and (1) and (2) by the two others, which leaves (3).
    QCOMPARE(survey->name(), QStringLiteral("Survey (3)"));
}

void tst_OfflineTileSets::exportThenImportByMergeAndReplace()
{
    MOXCachedTileSet *set = _download(QStringLiteral("Carry"), 50, 60, 3, 8);
    QVERIFY(set);
    QTRY_VERIFY_WITH_TIMEOUT(set->complete() && !set->downloading(), 60000);
    QTest::qWait(300);

    _manager->selectNone();
    QVERIFY(!_manager->exportSets(_dir.filePath(QStringLiteral("none.moxtiledb"))));
    // This is the first test that exports or imports, so the action has its starting value, and a
    // refused export must not change it.
    QCOMPARE(_manager->importAction(), MOXMapEngineManager::ActionNone);
    set->setSelected(true);
    QCOMPARE(_manager->selectedCount(), 1);
    QVERIFY(!_manager->exportSets(QString()));
    const QString exportPath = _dir.filePath(QStringLiteral("carry.moxtiledb"));
    QVERIFY(_manager->exportSets(exportPath));
    // A true result means that the export has started. It ends while the event loop runs, so the
    // file may be read only after ActionDone.
    QCOMPARE(_manager->importAction(), MOXMapEngineManager::ActionExporting);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 30000);
    QCOMPARE(_manager->actionProgress(), 100);
    // The 3 x 3 block gives 9 tiles. Just the selected set is in the file, although the cache
    // holds others.
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT name, numTiles FROM TileSets")), QStringLiteral("Carry|9"));
    QCOMPARE(sqlite(exportPath, QStringLiteral("SELECT COUNT(*) FROM SetTiles")), QStringLiteral("9"));

    // Delete it, then bring it back by merging.
    _manager->deleteTileSet(set);
    // From here the old pointer is no longer used; the set is looked up by name.
    QTRY_VERIFY_WITH_TIMEOUT(!_set(QStringLiteral("Carry")), 30000);
    QVERIFY(_manager->importSets(exportPath));
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 30000);
    // The list can be refreshed a little later than the import reports its end, so the set is
    // polled too.
    QTRY_VERIFY_WITH_TIMEOUT(_set(QStringLiteral("Carry")), 30000);
    QCOMPARE(_set(QStringLiteral("Carry"))->savedTileCount(), 9u);

    // Replace the whole cache with the file: only that set (and a fresh default set) remain.
    _manager->setImportReplace(true);
    QVERIFY(_manager->importSets(exportPath));
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 30000);
    // The switch belongs to the manager and would stay on: the archive imports that follow are
    // meant to merge, not to replace the cache.
    _manager->setImportReplace(false);
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(_cachePath(), QStringLiteral("SELECT name FROM TileSets ORDER BY name")),
                              QStringLiteral("Carry\nDefault Tile Set"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->tileSets()->count(), 2, 30000);
}

void tst_OfflineTileSets::archivesImport_data()
{
    // Each command packs the folder "inner" of the working directory into the file named in the
    // first column. The three tools must be installed; otherwise runTool returns false and the row
    // fails.
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("zip") << "sets.zip" << "zip" << QStringList{QStringLiteral("-qr"), QStringLiteral("sets.zip"), QStringLiteral("inner")};
    QTest::newRow("tar.zst") << "sets.tar.zst" << "tar" << QStringList{QStringLiteral("--zstd"), QStringLiteral("-cf"), QStringLiteral("sets.tar.zst"), QStringLiteral("inner")};
    QTest::newRow("7z") << "sets.7z" << "7z" << QStringList{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("sets.7z"), QStringLiteral("inner")};
}

void tst_OfflineTileSets::archivesImport()
{
    QFETCH(QString, archive);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    // An exported set inside a sub-folder of the archive.
    const QString name = QStringLiteral("Archived ") + archive;
    MOXCachedTileSet *set = _download(name, 70, 80, 2, 8);
    QVERIFY(set);
    QTRY_VERIFY_WITH_TIMEOUT(set->complete() && !set->downloading(), 60000);
    QTest::qWait(300);
    _manager->selectNone();
    set->setSelected(true);
    QTemporaryDir work;
    // Creates both folder levels before the export writes its file there.
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("inner/maps")));
    QVERIFY(_manager->exportSets(work.filePath(QStringLiteral("inner/maps/sets.moxtiledb"))));
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 30000);
    QVERIFY(runTool(program, arguments, work.path()));
    _manager->deleteTileSet(set);
    // The set must be gone before the import; otherwise finding it afterwards would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!_set(name), 30000);

    QList<int> progress;
    connect(_manager, &MOXMapEngineManager::actionProgressChanged, this, [this, &progress] { progress.append(_manager->actionProgress()); });
    QVERIFY(_manager->importArchive(work.filePath(archive)));
    QCOMPARE(_manager->importAction(), MOXMapEngineManager::ActionImporting);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(_set(name), 30000);
    QCOMPARE(_set(name)->savedTileCount(), 4u);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100);
    // The extraction folder is gone.
    QCOMPARE(QDir::temp().entryList({QStringLiteral("mox_tiles_*")}, QDir::Dirs).size(), 0);
    // The connection is bound to the test object, which outlives this function, while its lambda
    // writes to a local list.
    disconnect(_manager, &MOXMapEngineManager::actionProgressChanged, this, nullptr);
}

void tst_OfflineTileSets::archiveWithoutDatabaseIsRefused()
{
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("inner")));
    // Gives a valid archive whose only file is no tile database. The same file serves below as a
    // path that exists but has no archive format.
    QFile file(work.filePath(QStringLiteral("inner/tiles.mbtiles")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not ours");
    file.close();
    QVERIFY(runTool(QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("other.zip"), QStringLiteral("inner")}, work.path()));

    QVERIFY(!_manager->importArchive(QString()));
    QCOMPARE(_manager->errorMessage(), QStringLiteral("No archive path specified"));
    QVERIFY(!_manager->importArchive(work.filePath(QStringLiteral("missing.zip"))));
    QVERIFY(_manager->errorMessage().startsWith(QStringLiteral("Archive file not found: ")));
    QVERIFY(!_manager->importArchive(work.filePath(QStringLiteral("inner/tiles.mbtiles"))));
    QVERIFY(_manager->errorMessage().startsWith(QStringLiteral("Not a supported archive format: ")));

    QVERIFY(_manager->importArchive(work.filePath(QStringLiteral("other.zip"))));
    // ActionDone means that the import has ended, not that it worked. The archive is accepted by
    // its name, and only the extraction shows that it holds no database, so the error message
    // tells the result.
    QTRY_COMPARE_WITH_TIMEOUT(_manager->importAction(), MOXMapEngineManager::ActionDone, 60000);
    QCOMPARE(_manager->errorMessage(), QStringLiteral("No tile database found in archive"));
    QCOMPARE(QDir::temp().entryList({QStringLiteral("mox_tiles_*")}, QDir::Dirs).size(), 0);
}

void tst_OfflineTileSets::deletingTheDefaultSetKeepsOfflineSets()
{
    MOXCachedTileSet *kept = _download(QStringLiteral("Keep me"), 90, 90, 2, 8);
    QVERIFY(kept);
    QTRY_VERIFY_WITH_TIMEOUT(kept->complete() && !kept->downloading(), 60000);
    QTest::qWait(300);
    MOXCachedTileSet *defaultSet = nullptr;
    for (int i = 0; i < _manager->tileSets()->count(); ++i) {
        auto *set = qobject_cast<MOXCachedTileSet *>(_manager->tileSets()->objectAt(i));
        if (set->defaultSet()) {
            defaultSet = set;
        }
    }
    QVERIFY(defaultSet);
    // The default set has no download of its own and counts as complete.
    QVERIFY(defaultSet->complete());
    _manager->deleteTileSet(defaultSet);
    // At least 2 and not exactly 2, since sets of the archive tests may be listed as well.
    QTRY_VERIFY_WITH_TIMEOUT(_set(QStringLiteral("Keep me")) && (_manager->tileSets()->count() >= 2), 30000);
    QCOMPARE(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM TileSets WHERE name = 'Keep me'")), QStringLiteral("1"));
    // Exactly one default set remains after the deletion: browsing tiles need a set to belong to,
    // and two would be ambiguous.
    QCOMPARE(sqlite(_cachePath(), QStringLiteral("SELECT COUNT(*) FROM TileSets WHERE defaultSet = 1")), QStringLiteral("1"));
}

// The class is declared in a .cpp file, so the generated moc code has to be included after it, at
// the end.
QTEST_MAIN(tst_OfflineTileSets)
#include "tst_OfflineTileSets.moc"
