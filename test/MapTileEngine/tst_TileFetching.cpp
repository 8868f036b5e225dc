// One tile's road: the request the station sends, the cache asked first (no request on a hit),
// and every answer a tile server can give (good, 404, empty, garbage, huge, nothing at all).

#include "AppSettings.h"
#include "MOXMapEngine.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "MapTileTestSupport.h"
#include "QGeoTileFetcherMOX.h"
#include "QGeoTiledMapReplyMOX.h"
#include "SettingsTestHelpers.h"
#include "TestLogCapture.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Sends single tile requests through the real fetcher, cache engine and network stack to a small
// HTTP server inside the test process. A test usually sets the server's answer with setRoute,
// points the custom map address at it, and calls _fetch, which waits for the reply to finish; it
// then checks the reply and how many requests the server saw. The server, the cache file and the
// settings are shared by all tests, so tests use their own tile coordinates and put the normal
// address back. init() resets the forced network state and the persistence setting before each
// run.
constexpr int kCustomMapId = 39;

} // namespace

class tst_TileFetching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void requestCarriesTheTileServerHeaders();
    void downloadThenCacheHitWithoutRequest();
    void badAnswersEndWithTheirErrors_data();
    void badAnswersEndWithTheirErrors();
    void failuresWarnedSparingly();
    void noNetworkMeansNoRequest();
    void localServersNeedNoWiderNetwork_data();
    void localServersNeedNoWiderNetwork();
    void offlineEnvironmentMeansNoRequest();
    void persistenceOffShowsButDoesNotStore();
    void bingPlaceholderIsNotATile();
    void errorPageFromAProviderWithADefaultFormatIsNoTile();
    void failedReplyIsNotFailedTwice();
    void tilesWithoutAnAddressGetNoReply();
    void abortingFinishesWithoutAnError();
    void tokensNeverReachTheLog();

private:
    // Without a map id the tile comes from the custom map, whose address _setCustomUrl can change
    // at any time. The other tests name a provider's id.
    std::unique_ptr<QGeoTiledMapReplyMOX> _fetch(int x, int y, int zoom, int mapId = kCustomMapId);
    void _setCustomUrl(const QString &path);

    QTemporaryDir _dir;
    HttpTestServer _server;
    QNetworkAccessManager _network;
    QGeoTileFetcherMOX *_fetcher = nullptr;
    // Source of unused zoom levels. The cache knows a tile by map, x, y and zoom and not by its
    // address, so a changed custom URL alone could still hit a tile stored by an earlier row.
    int _nextZoom = 1;
};

void tst_TileFetching::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TileFetching"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    MapTileTestSupport::serveTiles(_server);
    // The cache file lies in the temporary directory, so a run starts without tiles from an
    // earlier one.
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    _fetcher = new QGeoTileFetcherMOX(&_network, this);
    // Comes after listen(), because the template is built from the server's own address.
    _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png"));
}

void tst_TileFetching::cleanupTestCase()
{
    // The forced network state and the endpoint overrides are static and belong to no object, so
    // they are undone here by hand.
    MOXTileNetworkAvailability::setForced(std::nullopt);
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

void tst_TileFetching::init()
{
    // Runs before each test function and data row, so a test may force the network off and leave
    // it so. Without a forced answer the result would depend on the machine's network and
    // environment.
    MOXTileNetworkAvailability::setForced(true); // the tile server is local
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(false);
}

void tst_TileFetching::_setCustomUrl(const QString &path)
{
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(MapTileTestSupport::urlTemplate(_server, path));
}

// Hands the finished reply to the caller, who owns it, or null if the fetcher made none. If 30
// seconds pass, the reply comes back unfinished and the caller's checks fail.
std::unique_ptr<QGeoTiledMapReplyMOX> tst_TileFetching::_fetch(int x, int y, int zoom, int mapId)
{
    std::unique_ptr<QGeoTiledMapReplyMOX> reply(_fetcher->getTileImage(MOXTileSpec{mapId, x, y, zoom}));
    if (reply) {
        // The spy is connected before isFinished() is asked, so the signal cannot slip through in
        // between. A reply that is finished already will not signal again, and waiting for it
        // would use up the full 30 seconds.
        QSignalSpy finished(reply.get(), &QGeoTiledMapReplyMOX::finished);
        if (!reply->isFinished()) {
            (void) finished.wait(30000);
        }
    }
    return reply;
}

void tst_TileFetching::requestCarriesTheTileServerHeaders()
{
    // getNetworkRequest is static and sends nothing. The file name is the tile's quadkey, one
    // digit per zoom level from the highest bit down, x bit plus twice the y bit: x = 3 (011) and
    // y = 5 (101) give 2, 1, 3.
    const QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(6, 3, 5, 3);
    QCOMPARE(request.url().path(), QStringLiteral("/tiles/r213.png"));
    QCOMPARE(request.rawHeader("Accept"), QByteArray("*/*"));
    QCOMPARE(request.header(QNetworkRequest::UserAgentHeader).toByteArray(),
             QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:100.0) Gecko/20100101 Firefox/112.0"));
    QCOMPARE(request.rawHeader("Referer"), QByteArray("https://www.bing.com/maps/"));
    QCOMPARE(request.rawHeader("Connection"), QByteArray("keep-alive"));
    QCOMPARE(request.transferTimeout(), 10000);
    QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferCache));
    QCOMPARE(request.attribute(QNetworkRequest::Http2AllowedAttribute).toBool(), true);
    QVERIFY(!request.hasRawHeader("User-Token"));
    // Esri: no referrer, the token as a header once set.
    QVERIFY(!QGeoTileFetcherMOX::getNetworkRequest(15, 1, 1, 1).hasRawHeader("Referer"));
    SettingsManager::instance()->appSettings()->esriToken()->setRawValue(QStringLiteral("esri-token"));
    QCOMPARE(QGeoTileFetcherMOX::getNetworkRequest(15, 1, 1, 1).rawHeader("User-Token"), QByteArray("esri-token"));
    // init() does not reset the token, so it is cleared here; otherwise later requests would still
    // carry it.
    SettingsManager::instance()->appSettings()->esriToken()->setRawValue(QString());
    // No provider: an empty request.
    QVERIFY(QGeoTileFetcherMOX::getNetworkRequest(99, 1, 1, 1).url().isEmpty());
}

void tst_TileFetching::downloadThenCacheHitWithoutRequest()
{
    // Counted relative to the start, as the server keeps its log of requests across the tests.
    const int before = MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/"));
    auto first = _fetch(2, 3, 4);
    QVERIFY(first);
    QCOMPARE(first->error(), QGeoTiledMapReplyMOX::NoError);
    QVERIFY(!first->isCached());
    QCOMPARE(first->mapImageFormat(), QStringLiteral("png"));
    QCOMPARE(first->mapImageData(), MapTileTestSupport::pngTile(2, 3, 4));
    QCOMPARE(MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/")), before + 1);
    QCOMPARE(_server.lastRequest().path, QStringLiteral("/tiles/4/2/3.png"));
    QCOMPARE(_server.lastRequest().headers.value("accept"), QByteArray("*/*"));

    // Stored on the worker; the next reply for the tile comes from the cache.
    auto second = _fetch(2, 3, 4);
    // The tile is stored on another thread, so the fetch is repeated until a reply comes from the
    // cache.
    QTRY_VERIFY_WITH_TIMEOUT((second = _fetch(2, 3, 4)) && second->isCached(), 30000);
    QCOMPARE(second->mapImageData(), MapTileTestSupport::pngTile(2, 3, 4));
    QCOMPARE(second->mapImageFormat(), QStringLiteral("png"));
    // Still one request in total, so none of the repeated fetches reached the server.
    QCOMPARE(MapTileTestSupport::requestsUnder(_server, QStringLiteral("/tiles/")), before + 1);
}

void tst_TileFetching::badAnswersEndWithTheirErrors_data()
{
    // An empty text on a failing row means that some message is required but its wording is left
    // open, since for a dropped connection it comes from the network stack.
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << "/bad/404" << 404 << QByteArray("missing") << false << int(QGeoTiledMapReplyMOX::CommunicationError)
                         << QStringLiteral("Not Found");
    QTest::newRow("empty body") << "/bad/empty" << 200 << QByteArray() << false << int(QGeoTiledMapReplyMOX::ParseError)
                                << QStringLiteral("Image is Empty");
    QTest::newRow("garbage") << "/bad/garbage" << 200 << QByteArray("<html>no tile</html>") << false << int(QGeoTiledMapReplyMOX::ParseError)
                             << QStringLiteral("Unknown Format");
    // Success is not tied to status 200: another 2xx answer with a proper image counts as a tile.
    QTest::newRow("203 with an image is accepted") << "/bad/203" << 203 << MapTileTestSupport::pngTile() << false
                                                   << int(QGeoTiledMapReplyMOX::NoError) << QString();
    // The body exceeds the limit by 1024 bytes. It is no image either, so the expected text also
    // shows that the size is judged before the format.
    QTest::newRow("huge body") << "/bad/huge" << 200 << QByteArray(QGeoTiledMapReplyMOX::kMaxTileBytes + 1024, 'h') << false
                               << int(QGeoTiledMapReplyMOX::ParseError) << QStringLiteral("Tile Too Large");
    QTest::newRow("no answer at all") << "/bad/drop" << 200 << QByteArray() << true << int(QGeoTiledMapReplyMOX::CommunicationError)
                                      << QString();
}

void tst_TileFetching::badAnswersEndWithTheirErrors()
{
    QFETCH(QString, route);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(int, error);
    QFETCH(QString, text);

    HttpTestServer::Response response = HttpTestServer::Response::withStatus(status, body);
    response.dropConnection = drop;
    _server.setRoute(route, response);
    // The coordinates go into the query, so the path stays equal to the route set above for any
    // tile.
    _setCustomUrl(route + QStringLiteral("?z={z}&x={x}&y={y}"));
    const int zoom = ++_nextZoom;
    auto reply = _fetch(1, 1, zoom);
    // Restored before the first check, because a failing QVERIFY or QCOMPARE leaves the function
    // at once and would hand this address on to the next test.
    _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    QVERIFY(reply);
    QVERIFY(reply->isFinished());
    QCOMPARE(int(reply->error()), error);
    if (!text.isEmpty()) {
        QCOMPARE(reply->errorString(), text);
    } else if (error != int(QGeoTiledMapReplyMOX::NoError)) {
        QVERIFY(!reply->errorString().isEmpty());
    }
    if (error != int(QGeoTiledMapReplyMOX::NoError)) {
        // Nothing was stored: the tile is asked for again next time.
        QTest::qWait(200);
        auto again = _fetch(1, 1, zoom);
        QVERIFY(again && !again->isCached());
    }
}

void tst_TileFetching::localServersNeedNoWiderNetwork_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("loopback range") << "127.8.9.10" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("localhost capitals") << "LocalHost" << true;
    QTest::newRow("private 10") << "10.1.2.3" << true;
    QTest::newRow("private 172.16") << "172.31.255.1" << true;
    QTest::newRow("not private 172.32") << "172.32.0.1" << false;
    QTest::newRow("private 192.168") << "192.168.4.1" << true;
    QTest::newRow("link-local") << "169.254.10.1" << true;
    QTest::newRow("IPv6 link-local") << "fe80::1" << true;
    QTest::newRow("IPv6 unique local") << "fd12:3456::1" << true;
    QTest::newRow("public address") << "8.8.8.8" << false;
    QTest::newRow("IPv6 public") << "2001:db8::1" << false;
    QTest::newRow("name") << "tile.example.com" << false;
    // Guards against a comparison that looks at the end of the name only.
    QTest::newRow("name ending in localhost") << "notlocalhost" << false;
    QTest::newRow("empty") << "" << false;
}

// Without a default route the platform reports the network as disconnected; a tile server on
// this machine or the local network is reached all the same. A forced answer holds for every host.
void tst_TileFetching::localServersNeedNoWiderNetwork()
{
    QFETCH(QString, host);
    QFETCH(bool, local);
    QCOMPARE(MOXTileNetworkAvailability::isLocalHost(host), local);

    // The host is a placeholder, replaced by setHost so that IPv6 addresses need no brackets in
    // the URL text.
    QUrl url(QStringLiteral("http://example/tiles/1/2/3.png"));
    url.setHost(host);
    MOXTileNetworkAvailability::setForced(false);
    QVERIFY(!MOXTileNetworkAvailability::isAvailable(url));
    MOXTileNetworkAvailability::setForced(true);
    QVERIFY(MOXTileNetworkAvailability::isAvailable(url));
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

namespace {
// Atomic because a message handler is called on whichever thread writes the message.
QAtomicInt tileFailureWarningCount;
QtMessageHandler previousMessageHandler = nullptr;

// Counts warnings of the tile reply's own category and passes every message on, so the test output
// stays complete. The category can be null and is checked before the comparison.
void countTileFailureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg) && context.category && (qstrcmp(context.category, "QtLocationPlugin.QGeoTiledMapReplyMOX") == 0)) {
        tileFailureWarningCount.ref();
    }
    previousMessageHandler(type, context, message);
}
} // namespace

// A tile server answering nonsense for every tile: a burst of failures gives at most one warning.
void tst_TileFetching::failuresWarnedSparingly()
{
    _server.setRoute(QStringLiteral("/bad/html"), HttpTestServer::Response::withStatus(200, QByteArray("<html>no tile</html>")));
    _setCustomUrl(QStringLiteral("/bad/html?z={z}&x={x}&y={y}"));
    tileFailureWarningCount.storeRelaxed(0);
    previousMessageHandler = qInstallMessageHandler(countTileFailureWarnings);
    const int zoom = ++_nextZoom;
    int failed = 0;
    for (int x = 0; x < 6; ++x) {
        auto reply = _fetch(x, 2, zoom);
        failed += (reply && (reply->error() == QGeoTiledMapReplyMOX::ParseError)) ? 1 : 0;
    }
    // The handler is removed before the checks below, which return from the function when they
    // fail and would otherwise leave it installed.
    qInstallMessageHandler(previousMessageHandler);
    _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    QCOMPARE(failed, 6);
    // Zero is accepted too: an earlier test may have warned a moment ago, and failures within the
    // interval after a warning are logged at debug level only.
    QVERIFY2(tileFailureWarningCount.loadRelaxed() <= 1, qPrintable(QString::number(tileFailureWarningCount.loadRelaxed())));
}

void tst_TileFetching::noNetworkMeansNoRequest()
{
    MOXTileNetworkAvailability::setForced(false);
    const int before = _server.requests().size();
    auto reply = _fetch(5, 5, 9);
    // Being offline still yields a reply, one that ends with an error. A null reply is reserved
    // for tiles that have no address.
    QVERIFY(reply);
    QCOMPARE(reply->error(), QGeoTiledMapReplyMOX::CommunicationError);
    QCOMPARE(reply->errorString(), QStringLiteral("Network Not Available"));
    QCOMPARE(_server.requests().size(), before);
}

void tst_TileFetching::offlineEnvironmentMeansNoRequest()
{
    if (qEnvironmentVariableIsEmpty("MOX_MAP_TILES_OFFLINE")) {
        QSKIP("run through ctest, which sets MOX_MAP_TILES_OFFLINE");
    }
    // Drops the answer forced by init(), which would otherwise take precedence over the
    // environment variable.
    MOXTileNetworkAvailability::setForced(std::nullopt);
    const int before = _server.requests().size();
    auto reply = _fetch(5, 6, 9);
    QVERIFY(reply);
    QCOMPARE(reply->errorString(), QStringLiteral("Network Not Available"));
    QCOMPARE(_server.requests().size(), before);
    // A cached tile is still shown.
    MOXTileNetworkAvailability::setForced(true);
    QVERIFY(_fetch(5, 6, 8) && (_server.requests().size() == before + 1));
    MOXTileNetworkAvailability::setForced(std::nullopt);
    std::unique_ptr<QGeoTiledMapReplyMOX> cached;
    // Back offline, a fetch fails until the worker has stored the tile, hence the retries; after
    // that the cache answers without a network.
    QTRY_VERIFY_WITH_TIMEOUT((cached = _fetch(5, 6, 8)) && cached->isCached(), 30000);
}

void tst_TileFetching::persistenceOffShowsButDoesNotStore()
{
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(true);
    auto reply = _fetch(6, 6, 10);
    QVERIFY(reply);
    QCOMPARE(reply->error(), QGeoTiledMapReplyMOX::NoError);
    QVERIFY(!reply->mapImageData().isEmpty());
    // Time for the worker to store the tile if it were told to; without the pause the second fetch
    // might miss the cache merely for being too early.
    QTest::qWait(300);
    auto again = _fetch(6, 6, 10);
    QVERIFY(again && !again->isCached());
}

void tst_TileFetching::bingPlaceholderIsNotATile()
{
    MapProvider::setEndpointOverride(QStringLiteral("https://ecn.t"), _server.url(QStringLiteral("/bing")).toString() + QStringLiteral("/t"));
    // The route is read from a request built after the override is in place, so it matches the
    // path the fetcher will ask for, whatever the provider appends to the replaced prefix.
    const QString path = QGeoTileFetcherMOX::getNetworkRequest(6, 3, 5, 3).url().path();
    // Status and content type are those of a good tile, so the bytes alone reveal the placeholder.
    _server.setRoute(path, HttpTestServer::Response::ok(MOXTileCacheDatabase::bingNoTileBytes(), QByteArrayLiteral("image/png")));
    auto reply = _fetch(3, 5, 3, 6);
    QVERIFY(reply);
    QCOMPARE(reply->errorString(), QStringLiteral("Bing Tile Above Zoom Level"));
    MapProvider::clearEndpointOverrides();
}

void tst_TileFetching::errorPageFromAProviderWithADefaultFormatIsNoTile()
{
    // OpenStreetMap's tiles are "png" by default; an HTML page sent with status 200 must not be
    // stored under that format and served from the cache ever after.
    MapProvider::setEndpointOverride(QStringLiteral("https://tile.openstreetmap.org"), _server.url(QStringLiteral("/osm")).toString());
    _server.setRoute(QStringLiteral("/osm/11/5/6.png"),
                     HttpTestServer::Response::ok(QByteArrayLiteral("<!DOCTYPE html><html>rate limited</html>"), QByteArrayLiteral("text/html")));
    const int osm = MOXMapUrlEngine::getProviderTypeId(u"Street Map");
    auto reply = _fetch(5, 6, 11, osm);
    QVERIFY(reply);
    QCOMPARE(reply->error(), QGeoTiledMapReplyMOX::ParseError);
    QCOMPARE(reply->errorString(), QStringLiteral("Unknown Format"));
    QTest::qWait(200);
    auto again = _fetch(5, 6, 11, osm);
    QVERIFY(again && !again->isCached());
    // Both fetches reached the server, which confirms that the page was not kept after the first.
    QCOMPARE(_server.requestCount(QStringLiteral("/osm/11/5/6.png")), 2);
    MapProvider::clearEndpointOverrides();
}

void tst_TileFetching::failedReplyIsNotFailedTwice()
{
    // A tile reply dropped after its download failed but before the network reply ended (a
    // consumer that lets go of it on the error) must not abort the failed network reply once
    // more: the network stack warns "must only be called once" for that.
    HttpTestServer::Response drop = HttpTestServer::Response::withStatus(200);
    drop.delayMs = 3000; // long enough to watch the network reply before it fails
    drop.dropConnection = true;
    _server.setRoute(QStringLiteral("/failing"), drop);
    _setCustomUrl(QStringLiteral("/failing?{z}{x}{y}"));
    // The checks below can return early at several points; the guard restores the address on each
    // of those ways out.
    const auto restore = qScopeGuard([this] { _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png")); });
    TestLogCapture log;
    const int before = _server.requestCount(QStringLiteral("/failing"));
    // Not through _fetch, which would wait until the reply has finished; here the network reply
    // must be caught while it is still running.
    std::unique_ptr<QGeoTiledMapReplyMOX> reply(_fetcher->getTileImage(MOXTileSpec{kCustomMapId, 9, 3, 16}));
    QVERIFY(reply);
    QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount(QStringLiteral("/failing")) > before, 30000);
    QPointer<QNetworkReply> network;
    for (QNetworkReply *candidate : _network.findChildren<QNetworkReply *>()) {
        // The shared manager can hold replies of earlier tests, so the right one is found by its
        // originating object, the tile reply that started it.
        if (candidate->request().originatingObject() == reply.get() && !candidate->isFinished()) {
            network = candidate;
        }
    }
    QVERIFY(network);
    // After the tile reply's own handling of the error.
    (void) connect(network, &QNetworkReply::errorOccurred, this, [&reply]() { reply.reset(); });
    QTRY_VERIFY_WITH_TIMEOUT(!reply, 30000);
    // The QPointer turns null once the network reply is deleted. Waiting for that means a second
    // abort would already have written its warning when the log is searched.
    QTRY_VERIFY_WITH_TIMEOUT(!network, 30000);
    QVERIFY2(!log.contains(QStringLiteral("must only be called once")), qPrintable(log.texts().join('\n')));
}

void tst_TileFetching::tilesWithoutAnAddressGetNoReply()
{
    QVERIFY(!_fetcher->getTileImage(MOXTileSpec{18, 1, 1, 1}));  // Mapbox without a token
    QVERIFY(!_fetcher->getTileImage(MOXTileSpec{999, 1, 1, 1})); // no provider
    QVERIFY(!_fetcher->getTileImage(MOXTileSpec{29, 0, 0, 4}));  // outside VWorld's window
}

void tst_TileFetching::abortingFinishesWithoutAnError()
{
    HttpTestServer::Response slow = HttpTestServer::Response::ok(MapTileTestSupport::pngTile(), QByteArrayLiteral("image/png"));
    // Keeps the download running far longer than the test needs, so abort() meets a reply that is
    // still waiting.
    slow.delayMs = 20000;
    _server.setRoute(QStringLiteral("/slow"), slow);
    _setCustomUrl(QStringLiteral("/slow?{z}{x}{y}"));
    std::unique_ptr<QGeoTiledMapReplyMOX> reply(_fetcher->getTileImage(MOXTileSpec{kCustomMapId, 7, 7, 12}));
    // The request took its address when the reply was created, so the setting can change back now;
    // the count for "/slow" below confirms it.
    _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    QVERIFY(reply);
    QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount(QStringLiteral("/slow")) == 1, 30000);
    QVERIFY(!reply->isFinished());
    QVERIFY(reply->init()); // a second init starts nothing
    reply->abort();
    // Checked without returning to the event loop: abort() has to finish the reply before it
    // returns.
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QGeoTiledMapReplyMOX::NoError);
}

void tst_TileFetching::tokensNeverReachTheLog()
{
    // Debug too: a failure within the warning interval of an earlier one is written there.
    TestLogCapture log({QStringLiteral("QtLocationPlugin.QGeoTiledMapReplyMOX")});
    // Set directly because _setCustomUrl would put the test server's address in front. Nothing is
    // expected to listen on port 1, so the connection is refused and the failure gets logged.
    SettingsManager::instance()->appSettings()->customURL()->setRawValue(
        QStringLiteral("http://127.0.0.1:1/secret-path/{z}/{x}/{y}.png?key=SECRET-TOKEN"));
    auto reply = _fetch(1, 2, 15);
    _setCustomUrl(QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    QVERIFY(reply);
    QCOMPARE(reply->error(), QGeoTiledMapReplyMOX::CommunicationError);
    // Without a logged message the loop below would pass without having checked anything.
    QVERIFY(!log.messages().isEmpty());
    for (const QString &text : log.texts()) {
        QVERIFY2(!text.contains(QStringLiteral("SECRET-TOKEN")) && !text.contains(QStringLiteral("secret-path")), qPrintable(text));
    }
    QVERIFY(!reply->errorString().contains(QStringLiteral("SECRET-TOKEN")));
}

// Runs on a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_TileFetching)
#include "tst_TileFetching.moc"
