// Map images for the GeoMap terrain against a loopback tile server and the real tile cache
// worker (checked with the sqlite3 tool): cache first, downloads stored back, every bad answer
// failing only its own request, and the Bing no-tile placeholder.

#include "BingNoTilePlaceholder.h"
#include "GeoMapTileServer.h"
#include "SettingsTestHelpers.h"
#include "TestLogCapture.h"
#include "TileImageSource.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using TileMath::TileKey;

namespace {

// Requests are made on a source, the event loop runs inside the waiting macros, and the outcome is
// read from the ready and failed signals, whose first argument is the request id. Most tests then
// look at a second witness: the server's count of requests for a path, the row stored in the cache
// database, or the captured log. Server, cache database and placeholder bytes are shared by the
// whole run, so tests stay apart by using their own tiles and by a reset before each one.
// Downloads go through the worker set up once at the start.
const QString kStreetMap = QStringLiteral("Street Map");
const QString kBingRoad = QStringLiteral("Bing Road");

// A stand-in for the placeholder image: a grey 256-pixel PNG with a 4-bit palette.
QByteArray placeholderBytes()
{
    // Index 0 fills the image and index 1 marks only the diagonal. A pixel off the diagonal, such
    // as (9, 30), therefore reads as 245, 243, 240, which a later test relies on to recognise this
    // picture.
    QImage image(256, 256, QImage::Format_Indexed8);
    image.setColorTable({qRgb(245, 243, 240), qRgb(200, 200, 200)});
    image.fill(0);
    for (int i = 0; i < 256; ++i) {
        image.setPixel(i, i, 1);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every test uses tiles of its own, so that none finds another's in the cache.
TileKey testTile(int test, int n = 0)
{
    // Each test number owns 16 neighbouring columns, so n must stay within 0 to 15: test 3 with n
    // = 7 gives x = 1055, and test 4 starts at 1064. The expected log texts spell out zoom 12, so
    // a change of zoom here has to be made there too.
    return TileKey{1000 + test * 16 + n, 2000, 12};
}

// Gives the one key used both to set a fault and to read a request count. The server helpers take
// zoom first, while the cache helpers take x, y, zoom, so watch the order when adding calls.
QString pathOf(const QString &type, const TileKey &key)
{
    return GeoMapTileServer::pathOf(type, key.zoom, key.x, key.y);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. The slot ending in _data only fills the table for the test of the same
// name.
class tst_TileImageSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void unknownMapTypeFailsEveryRequestLater();
    void downloadIsCachedAndServedFromTheCacheNextTime();
    void requestsForOneTileAreNotMerged();
    void badAnswersFailOnlyTheirRequest_data();
    void badAnswersFailOnlyTheirRequest();
    void largerImagesKeepTheirSize();
    void placeholderIsNoImageForBingOnly();
    void cachedPlaceholderIsDownloadedAgain();
    void unusableCacheEntryIsReplacedFromTheNetwork();
    void cancellingStopsTheDownloadSilently();
    void unansweredDownloadFailsAfterTheTransferTimeout();
    void failureWarningsAreThrottled();
    void offlineOnlyTheCacheIsUsed();

private:
    // Holds the cache database. As a member it outlives cleanupTestCase, so the engine is shut
    // down before the directory is removed.
    QTemporaryDir _dir;
    GeoMapTileServer _server;
    // Path of the database file, empty until initTestCase has run. The engine writes to it and the
    // cache checks read the same file.
    QString _database;
};

void tst_TileImageSource::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TileImageSource"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    // A failed check here makes Qt Test skip all the test functions, so none of them runs without
    // a directory or a server.
    QVERIFY(_dir.isValid());
    QVERIFY(_server.start());
    _server.setPlaceholder(placeholderBytes());
    _database = _dir.filePath(QStringLiteral("cache.db"));
    MOXMapEngine::instance()->init(_database);
}

void tst_TileImageSource::cleanupTestCase()
{
    BingNoTilePlaceholder::setBytesForTests(QByteArray());
    _server.stop();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

// Runs before each test and also before each data row. Faults and placeholder bytes live longer
// than one test, and one test switches the placeholder off, so both are put back here.
void tst_TileImageSource::init()
{
    _server.setFaults({});
    BingNoTilePlaceholder::setBytesForTests(placeholderBytes());
}

void tst_TileImageSource::unknownMapTypeFailsEveryRequestLater()
{
    TestLogCapture log;
    TileImageSource source(QStringLiteral("No Such Map"));
    // The warning comes from the constructor, before there is a request. The same count at the end
    // shows that the three requests add none.
    QCOMPARE(log.count(QStringLiteral("unknown map type"), QtWarningMsg), 1);
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);

    QCOMPARE(source.requestTileImage(TileKey{1, 1, 3}), 1);
    QCOMPARE(source.requestTileImage(TileKey{1, 1, 3}), 2);
    QCOMPARE(source.requestTileImage(TileKey{2, 1, 3}), 3);
    QCOMPARE(failed.size(), 0); // never from inside the call
    // Request 2 is still waiting for its failure to be delivered, so cancelling it drops the
    // signal. Of the ids 1, 2 and 3 only 1 and 3 are reported, in the order they were asked.
    source.cancelRequest(2);
    QTRY_COMPARE(failed.size(), 2);
    QCOMPARE(failed.at(0).at(0).toInt(), 1);
    QCOMPARE(failed.at(1).at(0).toInt(), 3);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(log.count(QStringLiteral("unknown map type"), QtWarningMsg), 1);
}

void tst_TileImageSource::downloadIsCachedAndServedFromTheCacheNextTime()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource.Verbose")});
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);

    const TileKey tile = testTile(1);
    const int first = source.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QCOMPARE(ready.at(0).at(0).toInt(), first);
    const QImage image = ready.at(0).at(1).value<QImage>();
    QCOMPARE(image.size(), QSize(256, 256));
    // The expected colour is computed from zoom, x and y, so a match shows that the picture
    // belongs to this tile and not merely that some image arrived.
    QCOMPARE(image.pixelColor(17, 230), GeoMapTileServer::tileColour(tile.zoom, tile.x, tile.y));
    QVERIFY(log.contains(QStringLiteral("not cached, fetching from network")));
    QVERIFY(log.contains(QStringLiteral("fetched from network, caching")));
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, tile)), 1);
    const QString cached = GeoMapTileCache::cachedTile(_database, kStreetMap, tile.x, tile.y, tile.zoom);
    QVERIFY2(cached.startsWith(QStringLiteral("png|")), qPrintable(cached));

    const int second = source.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 30000);
    QCOMPARE(ready.at(1).at(0).toInt(), second);
    QCOMPARE(ready.at(1).at(1).value<QImage>().pixelColor(200, 5), GeoMapTileServer::tileColour(tile.zoom, tile.x, tile.y));
    QVERIFY(log.contains(QStringLiteral("tile 12/%1/%2 served from cache").arg(tile.x).arg(tile.y)));
    // The count is still 1 after two answers, which proves that the second one caused no download.
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, tile)), 1);
}

void tst_TileImageSource::requestsForOneTileAreNotMerged()
{
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    const TileKey tile = testTile(2);
    const int first = source.requestTileImage(tile);
    const int second = source.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 30000);
    // The two downloads may finish in either order, so the ids are compared as a set.
    QCOMPARE(QSet<int>({ready.at(0).at(0).toInt(), ready.at(1).at(0).toInt()}), QSet<int>({first, second}));
    // Both requests were made before the event loop ran, so neither could find the other's result
    // in the cache, and each one reaches the server.
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, tile)), 2);
}

void tst_TileImageSource::badAnswersFailOnlyTheirRequest_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("(http 404)");
    QTest::newRow("500") << QStringLiteral("500") << QStringLiteral("(http 500)");
    QTest::newRow("empty body") << QStringLiteral("empty") << QStringLiteral("network fetch returned empty body");
    QTest::newRow("html with 200") << QStringLiteral("html") << QStringLiteral("network body failed to decode, 50 bytes");
}

void tst_TileImageSource::badAnswersFailOnlyTheirRequest()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource")});
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);

    // Counts the data rows, since the function starts anew for each. Row 2 uses n = 4 and 5, that
    // is x = 1052 and 1053, so a good tile cached by an earlier row is never asked for again.
    static int row = 0;
    const TileKey bad = testTile(3, 2 * row);
    const TileKey good = testTile(3, 2 * row + 1);
    ++row;
    _server.setFaults({{pathOf(kStreetMap, bad), mode}});
    const int badId = source.requestTileImage(bad);
    const int goodId = source.requestTileImage(good);

    // Waits for the sum of both signals, so a wrong outcome shows up at once in the next line
    // instead of as a timeout. With one failure out of two answers, exactly one ready signal is
    // left to read.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size() + ready.size(), 2, 30000);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), badId);
    QCOMPARE(ready.at(0).at(0).toInt(), goodId);
    QVERIFY2(log.contains(QStringLiteral("tile 12/%1/%2 failed: ").arg(bad.x).arg(bad.y)), qPrintable(log.texts().join(QLatin1Char('\n'))));
    QVERIFY(log.contains(reason));
    // An empty text means that no row is stored. A stored bad body would be found by the next
    // request for this tile.
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kStreetMap, bad.x, bad.y, bad.zoom), QString());

    // Nothing remembers the failure: the next request downloads again.
    _server.setFaults({});
    (void) source.requestTileImage(bad);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 30000);
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, bad)), 2);
}

void tst_TileImageSource::largerImagesKeepTheirSize()
{
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    const TileKey tile = testTile(4);
    _server.setFaults({{pathOf(kStreetMap, tile), QStringLiteral("big")}});
    (void) source.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QCOMPARE(ready.at(0).at(1).value<QImage>().size(), QSize(512, 512));

    // Beyond any tile service's size an image is refused before it is decoded.
    QImage huge(5000, 10, QImage::Format_RGB32);
    huge.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    // 5000 by 10 is 50000 pixels, fewer than the 65536 of an ordinary 256-pixel tile. The refusal
    // must therefore come from the length of a side, not from the pixel count.
    QVERIFY(TileImageSource::decodeImage(bytes).isNull());
}

void tst_TileImageSource::placeholderIsNoImageForBingOnly()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource")});
    TileImageSource bing(kBingRoad);
    TileImageSource street(kStreetMap);
    QSignalSpy bingReady(&bing, &TileImageSource::tileImageReady);
    QSignalSpy bingFailed(&bing, &TileImageSource::tileImageFailed);
    QSignalSpy streetReady(&street, &TileImageSource::tileImageReady);

    const TileKey tile = testTile(5);
    // Both providers get the same body for the same tile, so the map type is the only thing that
    // can make the outcomes differ.
    _server.setFaults({{pathOf(kBingRoad, tile), QStringLiteral("placeholder")}, {pathOf(kStreetMap, tile), QStringLiteral("placeholder")}});
    const int bingId = bing.requestTileImage(tile);
    (void) street.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(bingFailed.size(), 1, 30000);
    QCOMPARE(bingFailed.at(0).at(0).toInt(), bingId);
    QVERIFY(log.contains(QStringLiteral("network fetch returned Bing no-tile placeholder")));
    QTRY_COMPARE_WITH_TIMEOUT(streetReady.size(), 1, 30000);
    QCOMPARE(streetReady.at(0).at(1).value<QImage>().size(), QSize(256, 256));
    // The rejected placeholder must not reach the cache, whereas the same bytes are stored as a
    // normal tile for the street map.
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kBingRoad, tile.x, tile.y, tile.zoom), QString());
    QVERIFY(GeoMapTileCache::cachedTile(_database, kStreetMap, tile.x, tile.y, tile.zoom).startsWith(QStringLiteral("png|")));
    QCOMPARE(bingReady.size(), 0);

    // With no placeholder bytes the check is off: the same body is an image.
    BingNoTilePlaceholder::setBytesForTests(QByteArray());
    (void) bing.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(bingReady.size(), 1, 30000);
    // Still the one failure from before: the second Bing request added none. Nothing was cached
    // for it, so it went to the server, where the fault is still set.
    QCOMPARE(bingFailed.size(), 1);
}

void tst_TileImageSource::cachedPlaceholderIsDownloadedAgain()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource"), QStringLiteral("GeoMap.TileImageSource.Verbose")});
    const TileKey tile = testTile(6);
    // Puts the placeholder straight into the cache, past the check made on downloads, as if it had
    // been stored earlier.
    QGeoFileTileCacheMOX::cacheTile(kBingRoad, tile.x, tile.y, tile.zoom, placeholderBytes(), QStringLiteral("png"));
    QGeoFileTileCacheMOX::cacheTile(kStreetMap, tile.x, tile.y, tile.zoom, placeholderBytes(), QStringLiteral("png"));
    // Makes sure the row is there before the sources ask. Without it the street map would download
    // the tile and the count of 0 below would not hold.
    QVERIFY(!GeoMapTileCache::cachedTile(_database, kStreetMap, tile.x, tile.y, tile.zoom).isEmpty());

    TileImageSource bing(kBingRoad);
    TileImageSource street(kStreetMap);
    QSignalSpy bingReady(&bing, &TileImageSource::tileImageReady);
    QSignalSpy streetReady(&street, &TileImageSource::tileImageReady);
    (void) bing.requestTileImage(tile);
    (void) street.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(bingReady.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(streetReady.size(), 1, 30000);

    // Bing's cached placeholder is fetched anew (and replaced); for another provider the same
    // bytes are an image.
    QVERIFY(log.contains(QStringLiteral("tile 12/%1/%2 cached entry unusable, fetching from network").arg(tile.x).arg(tile.y)));
    QCOMPARE(_server.requestCount(pathOf(kBingRoad, tile)), 1);
    // Pixel (9, 9) lies on the placeholder's diagonal, and it must now have the colour of the
    // served tile.
    QCOMPARE(bingReady.at(0).at(1).value<QImage>().pixelColor(9, 9), GeoMapTileServer::tileColour(tile.zoom, tile.x, tile.y));
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, tile)), 0);
    QCOMPARE(streetReady.at(0).at(1).value<QImage>().pixelColor(9, 30), QColor(245, 243, 240));
    const QString placeholderSize = QString::number(placeholderBytes().size());
    // The cache helper answers with the format, a bar and the number of bytes, so another size
    // shows that the row was replaced. It is polled, which also accepts a write that lands after
    // the ready signal.
    QTRY_VERIFY_WITH_TIMEOUT(GeoMapTileCache::cachedTile(_database, kBingRoad, tile.x, tile.y, tile.zoom) != QStringLiteral("png|") + placeholderSize,
                             30000);
}

void tst_TileImageSource::unusableCacheEntryIsReplacedFromTheNetwork()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource")});
    const TileKey tile = testTile(7);
    QGeoFileTileCacheMOX::cacheTile(kStreetMap, tile.x, tile.y, tile.zoom, QByteArrayLiteral("\x89PNG broken row"), QStringLiteral("png"));
    // The broken row has 15 bytes: one for the escape, three for PNG, and eleven for the rest with
    // its two spaces. This value is the baseline that the last check must find changed.
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kStreetMap, tile.x, tile.y, tile.zoom), QStringLiteral("png|15"));

    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    (void) source.requestTileImage(tile);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QVERIFY(log.contains(QStringLiteral("cached entry unusable, fetching from network")));
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, tile)), 1);
    const QString cached = GeoMapTileCache::cachedTile(_database, kStreetMap, tile.x, tile.y, tile.zoom);
    QVERIFY2(cached.startsWith(QStringLiteral("png|")) && (cached != QStringLiteral("png|15")), qPrintable(cached));
}

void tst_TileImageSource::cancellingStopsTheDownloadSilently()
{
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);
    const TileKey slow = testTile(8);
    const TileKey next = testTile(8, 1);
    _server.setFaults({{pathOf(kStreetMap, slow), QStringLiteral("delay:2")}});

    const int cancelled = source.requestTileImage(slow);
    // Waits until the server has seen the request, so that the cancel hits a running download and
    // not the cache lookup before it.
    QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount(pathOf(kStreetMap, slow)), 1, 30000);
    source.cancelRequest(cancelled);
    // Cancelling twice, or with an id that was never handed out, must do nothing. Ids count up
    // from 1, so 4711 is far out of reach here.
    source.cancelRequest(cancelled);
    source.cancelRequest(4711);

    const int answered = source.requestTileImage(next);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QCOMPARE(ready.at(0).at(0).toInt(), answered);
    source.cancelRequest(answered); // already answered: nothing
    // A cancelled request ends without either signal: the only ready signal belongs to the other
    // tile, and there is no failure.
    QCOMPARE(failed.size(), 0);
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kStreetMap, slow.x, slow.y, slow.zoom), QString());
}

void tst_TileImageSource::unansweredDownloadFailsAfterTheTransferTimeout()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource")});
    TileImageSource source(kStreetMap);
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);
    const TileKey tile = testTile(9);
    _server.setFaults({{pathOf(kStreetMap, tile), QStringLiteral("slow")}});
    const int id = source.requestTileImage(tile);
    // The wait is longer than the 30 seconds used elsewhere because the transfer timeout itself
    // has to run out first.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 40000);
    QCOMPARE(failed.at(0).at(0).toInt(), id);
    // A download that ends without a response has no status code, and the log shows this as 0.
    QVERIFY2(log.contains(QStringLiteral("(http 0)")), qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void tst_TileImageSource::failureWarningsAreThrottled()
{
    TestLogCapture log({QStringLiteral("GeoMap.TileImageSource")});
    TileImageSource source(kStreetMap);
    qint64 now = 42;
    // Replaces the throttle's clock with a variable, so the time between failures is exact and the
    // test need not wait for it. The reference lets later changes to the variable take effect.
    source.failureWarnThrottle().setClock([&now] { return now; });
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);
    QMap<QString, QString> faults;
    for (int i = 0; i < 4; ++i) {
        faults.insert(pathOf(kStreetMap, testTile(10, i)), QStringLiteral("500"));
    }
    _server.setFaults(faults);

    // Requests one tile and waits until i + 1 failures have arrived in total, so the calls must be
    // made in the order 0, 1, 2, 3. Waiting each time also ensures that a failure is logged before
    // the clock moves on.
    const auto failOne = [&](int i) {
        (void) source.requestTileImage(testTile(10, i));
        return QTest::qWaitFor([&] { return failed.size() == i + 1; }, 30000);
    };
    QVERIFY(failOne(0));
    // The first failure warned at 42. This one comes at 10041, 9999 later, and is just too early
    // for another warning, so it goes to the debug log.
    now += 9999;
    QVERIFY(failOne(1));
    QCOMPARE(log.count(QStringLiteral("(http 500)"), QtWarningMsg), 1);
    QCOMPARE(log.count(QStringLiteral("(warning suppressed)"), QtDebugMsg), 1);
    // At 10042 exactly 10000 have passed since the first warning, and the third failure warns
    // again. The fourth comes at the same time and is suppressed, which makes two of each.
    now += 1;
    QVERIFY(failOne(2));
    QVERIFY(failOne(3));
    QCOMPARE(log.count(QStringLiteral("(http 500)"), QtWarningMsg), 2);
    QCOMPARE(log.count(QStringLiteral("(warning suppressed)"), QtDebugMsg), 2);
    // The second warning counts the failure it stands for and the one suppressed before it.
    QCOMPARE(log.count(QStringLiteral("(http 500) - 2 tiles failed since the last warning"), QtWarningMsg), 1);
    // Only the second warning carries the count, as the first had no suppressed failure before it.
    QCOMPARE(log.count(QStringLiteral("tiles failed since the last warning"), QtWarningMsg), 1);
}

void tst_TileImageSource::offlineOnlyTheCacheIsUsed()
{
    TileImageSource source(kStreetMap);
    QSignalSpy ready(&source, &TileImageSource::tileImageReady);
    QSignalSpy failed(&source, &TileImageSource::tileImageFailed);
    const TileKey cachedTile = testTile(14);
    (void) source.requestTileImage(cachedTile);
    // The tile has to be downloaded and cached while the network is still on, or the offline part
    // would have nothing to serve.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);

    // This switch is static and holds for the whole process, not just for this source, which is
    // why it is set back to true further down.
    MOXTileNetworkAvailability::setForced(false);
    const TileKey missing = testTile(14, 1);
    const int missingId = source.requestTileImage(missing);
    (void) source.requestTileImage(cachedTile);
    QCOMPARE(failed.size(), 0); // never from inside the call
    QTRY_COMPARE(ready.size(), 2);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), missingId);
    MOXTileNetworkAvailability::setForced(true);
    // The missing tile failed without a single request to the server, and the cached one keeps the
    // count of 1 from its first download.
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, missing)), 0);
    QCOMPARE(_server.requestCount(pathOf(kStreetMap, cachedTile)), 1);
}

// Runs the tests with a QCoreApplication, which supplies the event loop but needs no display.
// QImage works without a GUI application, whereas QPixmap would not.
QTEST_GUILESS_MAIN(tst_TileImageSource)
#include "tst_TileImageSource.moc"
