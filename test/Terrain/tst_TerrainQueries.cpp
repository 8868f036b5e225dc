// Terrain heights end to end: elevation tiles downloaded from a local elevation service through
// the map engine, stored in its SQLite cache, decoded by the terrain tile manager and handed to
// the query objects (points, paths, polylines, areas). Bad answers of the service end every
// waiting query with a failure, leave nothing in the cache and are not asked for again and
// again.

#include "AppSettings.h"
#include "FlightMapSettings.h"
#include "HttpTestServer.h"
#include "MOXGeo.h"
#include "MOXMapEngine.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "MapProviderFamilies.h"
#include "QGeoFileTileCacheMOX.h"
#include "../MapTileEngine/MapTileTestSupport.h"
#include "SettingsTestHelpers.h"
#include "TestLogCapture.h"
#include "TerrainQuery.h"
#include "TerrainTestSupport.h"
#include "TerrainTile.h"
#include "TerrainTileManager.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace TerrainQueriesTest {

// Sends queries down the whole chain to a local HTTP server and back, then checks the heights, the
// number of requests the server saw and the rows in the cache database. One server, one database
// file and the singletons are shared by the tests; init() resets the settings, the fault and the
// decoded tiles, but leaves the database as it is. Tests therefore take coordinates of their own,
// and later ones compare request counts as differences. A tile may reach the database after its
// heights have reached the query, so stored tiles are polled for. This value is the upper limit in
// milliseconds of such a wait, not a fixed delay.
constexpr int kQueryWait = 30000;

int copernicusMapId()
{
    return MOXMapUrlEngine::getMapIdFromProviderType(QStringLiteral("Copernicus"));
}

// Tiles are 0.01 degree wide and counted from the date line, so the index is not negative:
// longitude 8.0042 gives 188.0042 / 0.01 = 18800.42, tile 18800.
int tileXOf(const QGeoCoordinate &coordinate)
{
    return static_cast<int>(std::floor((coordinate.longitude() + 180.0) / 0.01));
}

// Counted from the south pole in the same way: latitude 47.0031 gives 137.0031 / 0.01 = 13700.31,
// tile 13700. Rows grow towards the north.
int tileYOf(const QGeoCoordinate &coordinate)
{
    return static_cast<int>(std::floor((coordinate.latitude() + 90.0) / 0.01));
}

// The key under which the cache database holds the tile. The zoom level is fixed at 1, the same
// value that damagedCachedTileIsDownloadedOnceMore passes to cacheTile(); with another zoom the
// lookup would miss the row.
QString tileHashOf(const QGeoCoordinate &coordinate)
{
    return MOXMapUrlEngine::tileHash(copernicusMapId(), tileXOf(coordinate), tileYOf(coordinate), 1);
}

/// Keeps each coordinate batch until answer() is called; answers with the latitudes.
class HoldingTerrain : public TerrainQueryInterface
{
public:
    void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates) override
    {
        _currentMode = ModeCoordinates;
        requests.append(coordinates);
    }
    void answer()
    {
        // The heights are complete before the signal goes out, because a receiver may send its
        // next batch from within the signal and so append to requests.
        QList<double> heights;
        // Batches are answered in the order they came. There must be an unanswered one: at() does
        // not accept an index past the end.
        for (const QGeoCoordinate &coordinate : requests.at(answered++)) {
            heights.append(coordinate.latitude());
        }
        emit coordinateHeightsReceived(true, heights);
    }
    QList<QList<QGeoCoordinate>> requests;
    // Index of the next batch to answer, so also the number of batches answered so far.
    int answered = 0;
};

} // namespace TerrainQueriesTest

// Lets a Response travel in a QVariant, which addColumn() and QFETCH need for the table of bad
// answers. The macro has to stand outside the namespace and before the first use of the type.
Q_DECLARE_METATYPE(HttpTestServer::Response)

using namespace TerrainQueriesTest;

// The order of the slots matters in one place: pointsComeFromDownloadedTiles() checks an absolute
// request count and so has to run before any other test that downloads.
class tst_TerrainQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pointsComeFromDownloadedTiles();
    void pathsSampleEveryThirtyMetres();
    void polyPathGivesOneRecordPerSegment();
    void longPolyPathFromMemory();
    void carpetsAndTheirLimits();
    void warmCacheAnswersWithoutTheNetwork();
    void oneDownloadServesEveryWaitingQuery();
    void longPathFetchesEveryTileOnce();
    void damagedCachedTileIsDownloadedOnceMore_data();
    void damagedCachedTileIsDownloadedOnceMore();
    void badAnswersFailWithoutCachingOrLooping_data();
    void badAnswersFailWithoutCachingOrLooping();
    void silentServerTimesOut();
    void failedTileIsTriedAgainLater();
    void providerWithoutTerrainTilesFailsAtOnce();
    void emptyCoordinateQueryIsAnswered();
    void burstIsSentBatchAfterBatch();
    void noServiceAddressAsksNothingAndStaysQuiet();

private:
    QList<double> _pointHeights(const QList<QGeoCoordinate> &coordinates, bool *success = nullptr);
    /// A coordinate in a tile no other test uses.
    QGeoCoordinate _freshTile();
    int _cachedTiles(const QString &hash) const;

    // Holds cache.db. As a member it outlives cleanupTestCase(), so the engine is shut down while
    // the directory still exists.
    QTemporaryDir _dir;
    HttpTestServer _server;
    // Created in initTestCase() on top of _server. Its fault, when set, answers in place of the
    // normal terrain reply.
    std::unique_ptr<TerrainTestSupport::ElevationService> _service;
    // Number of tiles handed out by _freshTile(). It is not reset between tests, since the
    // database keeps what earlier tests stored.
    int _nextTile = 0;
};

void tst_TerrainQueries::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TerrainQueries"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    // The server has to be listening before its address is given to the elevation provider below.
    QVERIFY(_server.listen());
    _service = std::make_unique<TerrainTestSupport::ElevationService>(_server);
    // The engine gets a database in the temporary directory, so a run starts with an empty cache
    // and leaves the user's own cache alone.
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    CopernicusElevationProvider::setServiceBaseUrl(_server.url(QString()).toString());
    // Refused tiles and failed downloads are logged as warnings; expected here.
    QLoggingCategory::setFilterRules(QStringLiteral("Terrain.*.warning=false\nQtLocationPlugin.*.warning=false"));
}

void tst_TerrainQueries::cleanupTestCase()
{
    CopernicusElevationProvider::setServiceBaseUrl(QString());
    // Ends the override set in init() and hands the decision about the network back to the normal
    // check.
    MOXTileNetworkAvailability::setForced(std::nullopt);
    MOXMapEngine::instance()->shutdown();
    SettingsTestHelpers::destroyManager();
}

// Runs before each test and each data row, and undoes what a test may have left behind even when
// it stopped at a failed check. The service address is not among these values; a test that changes
// it must put it back.
void tst_TerrainQueries::init()
{
    MOXTileNetworkAvailability::setForced(true); // the elevation service is local
    SettingsManager::instance()->flightMapSettings()->elevationMapProvider()->setRawValue(QStringLiteral("Copernicus"));
    SettingsManager::instance()->appSettings()->disableAllPersistence()->setRawValue(false);
    _service->fault = nullptr;
    // Drops the decoded tiles in memory. Tiles in the database stay, so a coordinate used before
    // would be answered from disk without a request.
    TerrainTileManager::instance()->clearTiles();
    // silentServerTimesOut() shortens this timeout, which would otherwise cut off slow downloads
    // in the tests after it.
    TerrainTileManager::instance()->setTransferTimeoutMs(TerrainTileManager::kDefaultTransferTimeoutMs);
}

QGeoCoordinate tst_TerrainQueries::_freshTile()
{
    ++_nextTile;
    // Each call moves one tile north: the first gives latitude 46.0125, the second 46.0225. The
    // extra 0.0025 keeps the point off the tile edge, where rounding could pick the neighbour. The
    // fiftieth call would reach 46.5025, the tile in which longPathFetchesEveryTileOnce() starts.
    return QGeoCoordinate(46.0025 + (0.01 * _nextTile), 7.0025);
}

int tst_TerrainQueries::_cachedTiles(const QString &hash) const
{
    // Reads the database file directly instead of asking the engine. Text that is no number also
    // becomes 0, so a count of 0 says something only next to a count that was seen to be 1.
    return MapTileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                      QStringLiteral("SELECT count(*) FROM Tiles WHERE hash = '%1';").arg(hash))
        .toInt();
}

// Sends one coordinate query and runs the event loop until it is answered. A failure and a timeout
// look the same to the caller: an empty list and success set to false.
QList<double> tst_TerrainQueries::_pointHeights(const QList<QGeoCoordinate> &coordinates, bool *success)
{
    // Created with true, the query deletes itself after its answer, so it must not be touched or
    // deleted afterwards. The spy keeps its own copy of the signal's arguments.
    auto *query = new TerrainAtCoordinateQuery(true);
    QSignalSpy spy(query, &TerrainAtCoordinateQuery::terrainDataReceived);
    query->requestData(coordinates);
    // wait() counts signals that arrive while it is waiting. It relies on this kind of query
    // answering from the event loop; an answer from within requestData() would go unnoticed here
    // until the timeout.
    if (!spy.wait(kQueryWait) || spy.isEmpty()) {
        if (success) {
            *success = false;
        }
        return {};
    }
    if (success) {
        *success = spy.first().at(0).toBool();
    }
    return spy.first().at(1).value<QList<double>>();
}

void tst_TerrainQueries::pointsComeFromDownloadedTiles()
{
    // Points in three tiles, two of them sharing a tile; one sits on the ridge.
    const QList<QGeoCoordinate> points{{47.0031, 8.0042}, {47.0057, 8.0075}, {47.0123, 8.0011}, {46.9999, 7.9999}};
    // Starts with the opposite of the expected result, so the check below also proves that the
    // helper has written it.
    bool success = false;
    const QList<double> heights = _pointHeights(points, &success);
    QVERIFY(success);
    QCOMPARE(heights.count(), points.count());
    for (qsizetype index = 0; index < points.count(); ++index) {
        QCOMPARE(heights.at(index), TerrainTestSupport::expectedHeight(points.at(index)));
    }
    // The first two points share tile 18800/13700, the third lies one row further north, and the
    // fourth lies one row south and one column west. Four points thus cost three requests. This is
    // a total, not a difference, and holds because nothing has been downloaded before.
    QCOMPARE(_service->requestCount(), 3);
    // The tiles are in the map engine's cache, stored as binary terrain tiles.
    QTRY_COMPARE_WITH_TIMEOUT(_cachedTiles(tileHashOf(points.at(2))), 1, kQueryWait);
    const QString format = MapTileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                                      QStringLiteral("SELECT format FROM Tiles WHERE hash = '%1';").arg(tileHashOf(points.at(0))));
    QCOMPARE(format, QStringLiteral("bin"));
}

void tst_TerrainQueries::pathsSampleEveryThirtyMetres()
{
    struct Case { QGeoCoordinate from; QGeoCoordinate to; int samples; };
    // Samples every 30 m or closer along the ellipsoid: ceil(geodesic length / 30) + 1.
    const QGeoCoordinate start(47.0205, 8.0205);
    // atDistanceAndAzimuth() works on a sphere, while the expected counts use the ellipsoid, so
    // the 100 m here are not exactly 100 m there. At 1500 m, exactly fifty steps of 30 m, that
    // small difference decides the number of samples; the counts are therefore computed and not
    // written down.
    const QGeoCoordinate east = start.atDistanceAndAzimuth(100.0, 90.0);
    const QGeoCoordinate far = start.atDistanceAndAzimuth(1500.0, 30.0); // crosses tile edges
    const Case cases[] = {
        {start, start, 2}, // 0 m: the point twice
        {start, east, static_cast<int>(std::ceil(MOXGeo::geodesicDistance(start, east) / 30.0)) + 1},
        {start, far, static_cast<int>(std::ceil(MOXGeo::geodesicDistance(start, far) / 30.0)) + 1},
    };
    // Pins the formula with a known number: about 100 m / 30 m is rounded up to 4 steps, which
    // need 5 samples some 25 m apart. The formula would give 1 for a path of no length, hence the
    // literal 2 in the first case.
    QCOMPARE(cases[1].samples, 5);
    for (const Case &c : cases) {
        auto *query = new TerrainPathQuery(true);
        QSignalSpy spy(query, &TerrainPathQuery::terrainDataReceived);
        // The query deletes itself after answering; this spy shows that it really goes away and
        // does not leak.
        QSignalSpy destroyed(query, &QObject::destroyed);
        query->requestData(c.from, c.to);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kQueryWait);
        QVERIFY(spy.first().at(0).toBool());
        const auto info = spy.first().at(1).value<TerrainPathHeightInfo>();
        QCOMPARE(info.heights.count(), c.samples);
        const double length = MOXGeo::geodesicDistance(c.from, c.to);
        // The tolerance is one percent of the path, but at least 1 cm: for the path of no length a
        // purely relative limit would be 0 and the strict comparison could not hold.
        QVERIFY(std::fabs(info.distanceBetween - (length / (c.samples - 1))) < 0.01 * std::max(1.0, length));
        // The last step may differ slightly from the others, because it has to end exactly on the
        // target.
        QVERIFY(std::fabs(info.finalDistanceBetween - info.distanceBetween) < 0.01 * std::max(1.0, length));
        QCOMPARE(info.heights.first(), TerrainTestSupport::expectedHeight(c.from));
        QCOMPARE(info.heights.last(), TerrainTestSupport::expectedHeight(c.to));
        QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, kQueryWait);
    }
    // With every tile in memory the answer comes before requestData returns.
    TerrainPathQuery query(false);
    QSignalSpy spy(&query, &TerrainPathQuery::terrainDataReceived);
    // The same path as the second case above, whose tiles are still decoded in memory because
    // nothing has cleared them since. The spy is connected first, or the immediate signal would be
    // lost.
    query.requestData(start, start.atDistanceAndAzimuth(100.0, 90.0));
    // Checked without running the event loop, so an answer that is merely quick would fail here.
    QCOMPARE(spy.count(), 1);
}

void tst_TerrainQueries::polyPathGivesOneRecordPerSegment()
{
    const QGeoCoordinate a(47.0305, 8.0305);
    const QGeoCoordinate b = a.atDistanceAndAzimuth(200.0, 0.0);
    // The second leg turns east, so that the two segments differ in length as well as in direction
    // and a swap of their records would show.
    const QGeoCoordinate c = b.atDistanceAndAzimuth(90.0, 90.0);
    auto *query = new TerrainPolyPathQuery(true);
    QSignalSpy spy(query, &TerrainPolyPathQuery::terrainDataReceived);
    query->requestData({a, b, c});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kQueryWait);
    QVERIFY(spy.first().at(0).toBool());
    const auto infos = spy.first().at(1).value<QList<TerrainPathHeightInfo>>();
    QCOMPARE(infos.count(), 2);
    QCOMPARE(infos.at(0).heights.count(), static_cast<int>(std::ceil(MOXGeo::geodesicDistance(a, b) / 30.0)) + 1);
    // 90 m is exactly three steps of 30 m, so the slightest difference between sphere and
    // ellipsoid adds a step. The expected count has to come from the same geodesic distance.
    QCOMPARE(infos.at(1).heights.count(), static_cast<int>(std::ceil(MOXGeo::geodesicDistance(b, c) / 30.0)) + 1);
    // The inner vertex ends the first segment and starts the second.
    QCOMPARE(infos.at(0).heights.last(), TerrainTestSupport::expectedHeight(b));
    QCOMPARE(infos.at(1).heights.first(), TerrainTestSupport::expectedHeight(b));

    auto *single = new TerrainPolyPathQuery(true);
    QSignalSpy singleSpy(single, &TerrainPolyPathQuery::terrainDataReceived);
    // One vertex makes no segment. The query has to answer with a failure before requestData()
    // returns, instead of leaving its caller waiting.
    single->requestData({a});
    QCOMPARE(singleSpy.count(), 1);
    QVERIFY(!singleSpy.first().at(0).toBool());
    QVERIFY(singleSpy.first().at(1).value<QList<TerrainPathHeightInfo>>().isEmpty());
}

void tst_TerrainQueries::longPolyPathFromMemory()
{
    // Twenty thousand short segments inside one tile already in memory: every segment is
    // answered at once, and the walk must not nest one call per segment.
    const QGeoCoordinate origin(47.0401, 8.0401);
    // Downloads and decodes the tile, so that the walk below finds its heights in memory.
    QVERIFY(!_pointHeights({origin}).isEmpty());
    QList<QGeoCoordinate> polyline;
    for (int index = 0; index < 20000; ++index) {
        // Even indices give the origin, odd ones a point 5 m to the north-east. The origin lies
        // just inside the south-west corner of its tile, so both points fall into the same tile.
        polyline.append(origin.atDistanceAndAzimuth((index % 2) * 5.0, 45.0));
    }
    TerrainPolyPathQuery query(false);
    QSignalSpy spy(&query, &TerrainPolyPathQuery::terrainDataReceived);
    query.requestData(polyline);
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.first().at(0).toBool());
    // 20000 vertices enclose 19999 segments. Each has its own record, although the same two points
    // repeat.
    QCOMPARE(spy.first().at(1).value<QList<TerrainPathHeightInfo>>().count(), 19999);
}

void tst_TerrainQueries::carpetsAndTheirLimits()
{
    // A little inside the tile, so that the carpet of 3 by 5 arc-seconds does not cross an edge.
    const QGeoCoordinate sw(47.0502, 8.0502);
    const double arcSecond = 1.0 / 3600.0;
    auto *query = new TerrainAreaQuery(true);
    QSignalSpy spy(query, &TerrainAreaQuery::terrainDataReceived);
    query->requestData(sw, QGeoCoordinate(sw.latitude() + (3 * arcSecond), sw.longitude() + (5 * arcSecond)), false);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kQueryWait);
    QVERIFY(spy.first().at(0).toBool());
    const auto info = spy.first().at(1).value<TerrainAreaQuery::CarpetHeightInfo_t>();
    // Both borders belong to the carpet: 3 arc-seconds of latitude give rows 0 to 3, and 5 of
    // longitude give columns 0 to 5. Rows run from south to north.
    QCOMPARE(info.carpet.count(), 4);
    QCOMPARE(info.carpet.first().count(), 6);
    // The seeds lie far outside real heights, so the first sample replaces both.
    double minHeight = 1e9;
    double maxHeight = -1e9;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 6; ++column) {
            const double expected = TerrainTestSupport::expectedHeight(
                QGeoCoordinate(sw.latitude() + (row * arcSecond), sw.longitude() + (column * arcSecond)));
            QCOMPARE(info.carpet.at(row).at(column), expected);
            minHeight = std::min(minHeight, expected);
            maxHeight = std::max(maxHeight, expected);
        }
    }
    QCOMPARE(info.minHeight, minHeight);
    QCOMPARE(info.maxHeight, maxHeight);

    // Statistics only; half an arc-second gives one step each way.
    TerrainAreaQuery stats(false);
    // The tile is already in memory from the carpet above, which is why the answer can be checked
    // right after requestData().
    QSignalSpy statsSpy(&stats, &TerrainAreaQuery::terrainDataReceived);
    // True asks for the statistics alone; the query then succeeds with an empty carpet. An empty
    // carpet is therefore no sign of failure by itself.
    stats.requestData(sw, QGeoCoordinate(sw.latitude() + (arcSecond / 2), sw.longitude() + (arcSecond / 2)), true);
    QCOMPARE(statsSpy.count(), 1);
    QVERIFY(statsSpy.first().at(0).toBool());
    QVERIFY(statsSpy.first().at(1).value<TerrainAreaQuery::CarpetHeightInfo_t>().carpet.isEmpty());

    // Refused at once: corners swapped, no area, beyond the size limit.
    const QList<QPair<QGeoCoordinate, QGeoCoordinate>> refused{
        {QGeoCoordinate(sw.latitude() + 0.001, sw.longitude()), sw},
        {sw, sw},
        {sw, QGeoCoordinate(sw.latitude() + ((TerrainTileManager::kMaxCarpetSteps + 1) * arcSecond), sw.longitude() + arcSecond)},
    };
    // Remembered to show that the three refusals cost no download. The third rectangle is one step
    // too tall and a single arc-second wide, so only its height breaks the limit.
    const int requestsBefore = _service->requestCount();
    for (const auto &corners : refused) {
        TerrainAreaQuery bad(false);
        QSignalSpy badSpy(&bad, &TerrainAreaQuery::terrainDataReceived);
        bad.requestData(corners.first, corners.second, false);
        QCOMPARE(badSpy.count(), 1);
        QVERIFY(!badSpy.first().at(0).toBool());
        QVERIFY(badSpy.first().at(1).value<TerrainAreaQuery::CarpetHeightInfo_t>().carpet.isEmpty());
    }
    QCOMPARE(_service->requestCount(), requestsBefore);
}

void tst_TerrainQueries::warmCacheAnswersWithoutTheNetwork()
{
    const QGeoCoordinate point(47.0607, 8.0607);
    QCOMPARE(_pointHeights({point}), QList<double>{TerrainTestSupport::expectedHeight(point)});
    // The answer can arrive before the tile is written. Without this wait the lookups below could
    // miss the cache and go to the failing service.
    QTRY_COMPARE_WITH_TIMEOUT(_cachedTiles(tileHashOf(point)), 1, kQueryWait);
    const int requests = _service->requestCount();

    // Forget the decoded tiles: the next answer comes from the tile cache on disk, even with
    // the service failing or no service address at all (then a tile not cached fails at once).
    TerrainTileManager::instance()->clearTiles();
    // If a lookup went to the network after all, it would now get an error instead of a height,
    // and the comparison below would fail.
    _service->fault = [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(500); };
    QCOMPARE(_pointHeights({point}), QList<double>{TerrainTestSupport::expectedHeight(point)});
    TerrainTileManager::instance()->clearTiles();
    // Goes one step further: without an address no request can be built, so the height has to come
    // from the database.
    CopernicusElevationProvider::setServiceBaseUrl(QString());
    QCOMPARE(_pointHeights({point}), QList<double>{TerrainTestSupport::expectedHeight(point)});
    bool success = true;
    // The counterpart: a tile in neither memory nor database cannot be had without an address, and
    // the query has to fail instead of waiting.
    QVERIFY(_pointHeights({_freshTile()}, &success).isEmpty());
    QVERIFY(!success);
    // init() does not set the address, so the tests that follow depend on this line.
    CopernicusElevationProvider::setServiceBaseUrl(_server.url(QString()).toString());
    // Covers the three lookups since the count was taken; none of them reached the service.
    QCOMPARE(_service->requestCount(), requests);
}

void tst_TerrainQueries::oneDownloadServesEveryWaitingQuery()
{
    const QGeoCoordinate first = _freshTile();
    const QGeoCoordinate second = _freshTile();
    // Gives the normal reply, but 200 ms late, so that all three queries are waiting before the
    // first tile arrives. The corners are read back from the request: south-west latitude and
    // longitude, then north-east.
    _service->fault = [](const HttpTestServer::Request &request) {
        const QUrlQuery query(QUrl(request.target).query());
        const QStringList p = query.queryItemValue(QStringLiteral("points")).split(QLatin1Char(','));
        HttpTestServer::Response response = HttpTestServer::Response::ok(
            TerrainTestSupport::carpetReply(p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toDouble()));
        response.delayMs = 200;
        return response;
    };
    TerrainOfflineQuery queryA;
    TerrainOfflineQuery queryB;
    TerrainOfflineQuery queryC;
    QSignalSpy spyA(&queryA, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy spyB(&queryB, &TerrainQueryInterface::coordinateHeightsReceived);
    QSignalSpy spyC(&queryC, &TerrainQueryInterface::coordinateHeightsReceived);
    const int requests = _service->requestCount();
    queryA.requestCoordinateHeights({first});
    queryB.requestCoordinateHeights({second});
    queryC.requestCoordinateHeights({first, second});
    QVERIFY(TerrainTileManager::instance()->downloading());
    // Counts waiting queries, not tiles: three queries wait for two tiles.
    QCOMPARE(TerrainTileManager::instance()->queuedRequestCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(spyA.count() + spyB.count() + spyC.count(), 3, kQueryWait);
    QCOMPARE(spyA.first().at(1).value<QList<double>>(), QList<double>{TerrainTestSupport::expectedHeight(first)});
    QCOMPARE(spyB.first().at(1).value<QList<double>>(), QList<double>{TerrainTestSupport::expectedHeight(second)});
    // The heights have to follow the order of the coordinates asked for, whichever tile arrives
    // first.
    QCOMPARE(spyC.first().at(1).value<QList<double>>(),
             (QList<double>{TerrainTestSupport::expectedHeight(first), TerrainTestSupport::expectedHeight(second)}));
    // The four coordinates of the three queries lie in two tiles. A request per query or per
    // coordinate would make this 3 or 4.
    QCOMPARE(_service->requestCount() - requests, 2);
}

void tst_TerrainQueries::longPathFetchesEveryTileOnce()
{
    // About 20 km east: some 27 tiles, more than are fetched at a time. Each is downloaded once,
    // every height is right, and all of them end up in the cache.
    const QGeoCoordinate start(46.5005, 7.0005);
    // At this latitude 0.01 degree of longitude is about 765 m, so 20 km cross some 27 columns.
    // The great circle bends south by about 33 m, which stays inside the tile row because the
    // start lies about 55 m above its lower edge.
    const QGeoCoordinate end = start.atDistanceAndAzimuth(20000.0, 90.0);
    double spacing = 0;
    double finalSpacing = 0;
    // Gives the positions at which heights are expected; the two spacings are required outputs and
    // not used here.
    const QList<QGeoCoordinate> samples = TerrainTileManager::pathSamples(start, end, spacing, finalSpacing);
    QSet<QString> tiles;
    for (const QGeoCoordinate &sample : samples) {
        // The set folds the many samples of one tile into one hash, which leaves the number of
        // tiles that have to be fetched.
        tiles.insert(tileHashOf(sample));
    }
    // Guards the point of the test: with fewer tiles they would all fit into one round, and the
    // refilling of free download slots would go untested.
    QVERIFY(tiles.count() > TerrainTileManager::kMaxTilesInFlight);
    const int requests = _service->requestCount();

    auto *query = new TerrainPathQuery(true);
    QSignalSpy spy(query, &TerrainPathQuery::terrainDataReceived);
    query->requestData(start, end);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kQueryWait);
    QVERIFY(spy.first().at(0).toBool());
    const auto info = spy.first().at(1).value<TerrainPathHeightInfo>();
    QCOMPARE(info.heights.count(), samples.count());
    for (qsizetype index = 0; index < samples.count(); ++index) {
        QCOMPARE(info.heights.at(index), TerrainTestSupport::expectedHeight(samples.at(index)));
    }
    // The cast gives both sides the same type, as QCOMPARE needs.
    QCOMPARE(_service->requestCount() - requests, static_cast<int>(tiles.count()));
    QVERIFY(!TerrainTileManager::instance()->downloading());
    // Joined with quote, comma, quote. The outer two quotes stand in the query text below, which
    // makes a complete SQL list.
    const QString hashes = QStringList(tiles.cbegin(), tiles.cend()).join(QStringLiteral("','"));
    QTRY_COMPARE_WITH_TIMEOUT(MapTileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                                         QStringLiteral("SELECT count(*) FROM Tiles WHERE hash IN ('%1');").arg(hashes)),
                              QString::number(tiles.count()), kQueryWait);
}

void tst_TerrainQueries::damagedCachedTileIsDownloadedOnceMore_data()
{
    QTest::addColumn<bool>("downloadUsable");
    QTest::newRow("download is good") << true;
    QTest::newRow("download is damaged too") << false;
}

void tst_TerrainQueries::damagedCachedTileIsDownloadedOnceMore()
{
    QFETCH(bool, downloadUsable);
    const QGeoCoordinate point = _freshTile();
    const QString hash = tileHashOf(point);
    // Puts 15 bytes of text under the hash of the point, as if an earlier run had left a broken
    // tile. They are shorter than a tile header and cannot be decoded.
    QGeoFileTileCacheMOX::cacheTile(QStringLiteral("Copernicus"), tileXOf(point), tileYOf(point), 1, QByteArray("no terrain tile"),
                                    QStringLiteral("bin"));
    // The damaged row has to be there before the lookup; otherwise the test would see an ordinary
    // cache miss and prove nothing about damage.
    QTRY_COMPARE_WITH_TIMEOUT(_cachedTiles(hash), 1, kQueryWait);
    if (!downloadUsable) {
        // A well-formed answer whose tile has no extent: converted and stored, but refused when
        // decoded.
        _service->fault = [](const HttpTestServer::Request &) {
            return HttpTestServer::Response::ok(TerrainTestSupport::carpetReply(46.5, 7.0, 46.5, 7.0, 4));
        };
    }
    const int requests = _service->requestCount();

    // Starts as the opposite of the outcome expected for this data row.
    bool success = !downloadUsable;
    const QList<double> heights = _pointHeights({point}, &success);
    QCOMPARE(success, downloadUsable);
    QCOMPARE(heights, downloadUsable ? QList<double>{TerrainTestSupport::expectedHeight(point)} : QList<double>());
    // One download in both rows: the damaged tile is fetched anew, but a second damaged one does
    // not start another round.
    QCOMPARE(_service->requestCount() - requests, 1);
    // Looks for a row of the full size, the header plus two bytes for each sample. This tells the
    // new tile from the 15 damaged bytes, which a plain count could not.
    const QString size = QStringLiteral("SELECT count(*) FROM Tiles WHERE hash = '%1' AND length(tile) = %2;")
                             .arg(hash)
                             .arg(TerrainTile::kHeaderBytes + (2 * TerrainTestSupport::kCells * TerrainTestSupport::kCells));
    if (downloadUsable) {
        // The damaged bytes were replaced by the downloaded tile.
        QTRY_COMPARE_WITH_TIMEOUT(MapTileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")), size), QStringLiteral("1"), kQueryWait);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(_cachedTiles(hash), 0, kQueryWait);
        // Failed like any failed download: asked again at once, no further download.
        bool again = true;
        // A new query for the same point. The failure is remembered, so it fails too and the
        // request count stays at one.
        QVERIFY(_pointHeights({point}, &again).isEmpty());
        QVERIFY(!again);
        QCOMPARE(_service->requestCount() - requests, 1);
    }
}

void tst_TerrainQueries::badAnswersFailWithoutCachingOrLooping_data()
{
    QTest::addColumn<HttpTestServer::Response>("response");
    // A well-formed reply from which several rows below are derived. They edit copies, because
    // replace() changes the array it is called on.
    const QByteArray good = TerrainTestSupport::carpetReply(0, 0, 0.01, 0.01, 4);
    QTest::newRow("404") << HttpTestServer::Response::withStatus(404, "no such tile");
    QTest::newRow("500") << HttpTestServer::Response::withStatus(500);
    QTest::newRow("empty body") << HttpTestServer::Response::ok(QByteArray());
    // The length is given because the first byte is zero; without it the array would end there and
    // repeat the empty body.
    QTest::newRow("garbage") << HttpTestServer::Response::ok(QByteArray("\x00\x01garbage\xff", 11));
    // 58 bytes is the size of a stored tile of one sample, but the service is expected to answer
    // in JSON.
    QTest::newRow("binary tile instead of json") << HttpTestServer::Response::ok(QByteArray(58, '\x01'));
    QTest::newRow("status error") << HttpTestServer::Response::ok(QByteArray(good).replace("\"success\"", "\"error\""));
    // Adds a 0 to each row that is followed by another, which leaves the last row one value
    // shorter than the first.
    QTest::newRow("short row") << HttpTestServer::Response::ok(QByteArray(good).replace("],[", ",0],["));
    QTest::newRow("truncated") << HttpTestServer::Response::ok(good.left(good.size() / 2));
    // 17 MiB of blanks: large, and without any JSON value.
    QTest::newRow("huge") << HttpTestServer::Response::ok(QByteArray(17 * 1024 * 1024, ' '));
    HttpTestServer::Response dropped;
    dropped.dropConnection = true;
    QTest::newRow("connection dropped") << dropped;
}

void tst_TerrainQueries::badAnswersFailWithoutCachingOrLooping()
{
    QFETCH(HttpTestServer::Response, response);
    // The response is captured by value, because the handler stays installed after this function
    // has returned, until init() removes it.
    _service->fault = [response](const HttpTestServer::Request &) { return response; };
    const QGeoCoordinate point = _freshTile();
    const int requests = _service->requestCount();

    bool success = true;
    QVERIFY(_pointHeights({point}, &success).isEmpty());
    QVERIFY(!success);
    // One download (Qt's network layer sends a GET once more when the connection closes before
    // any answer).
    const int downloads = _service->requestCount() - requests;
    // The tag of the data row is checked as well, so that the second request is accepted for the
    // dropped connection and for no other bad answer.
    QVERIFY2(downloads == 1 || (downloads == 2 && QByteArray(QTest::currentDataTag()) == "connection dropped"), QByteArray::number(downloads));

    // Asked again at once: failed without another download.
    auto *path = new TerrainPathQuery(true);
    QSignalSpy pathSpy(path, &TerrainPathQuery::terrainDataReceived);
    // 50 m north of the point is still the same tile, so the path depends on nothing but the
    // failed one. A path query is used because it answers from within requestData() when no
    // download is needed.
    path->requestData(point, point.atDistanceAndAzimuth(50, 0));
    QCOMPARE(pathSpy.count(), 1);
    QVERIFY(!pathSpy.first().at(0).toBool());
    QVERIFY(pathSpy.first().at(1).value<TerrainPathHeightInfo>().heights.isEmpty());
    QCOMPARE(_service->requestCount() - requests, downloads);

    // Nothing was stored: a good tile stored afterwards (the cache works in order) is there,
    // the bad one is not.
    _service->fault = nullptr;
    const QGeoCoordinate good = _freshTile();
    QCOMPARE(_pointHeights({good}).count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(_cachedTiles(tileHashOf(good)), 1, kQueryWait);
    // The good tile was asked for later and is already stored, so this 0 cannot mean that the
    // write is still to come.
    QCOMPARE(_cachedTiles(tileHashOf(point)), 0);
}

void tst_TerrainQueries::silentServerTimesOut()
{
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(QByteArray(1000, ' '));
    // Sends 10 of the 1000 bytes and then nothing more. The transfer has begun, so only a limit on
    // a stalled transfer can end it.
    stalled.stallAfterBytes = 10;
    _service->fault = [stalled](const HttpTestServer::Request &) { return stalled; };
    // 300 ms keeps the test short; init() restores the default.
    TerrainTileManager::instance()->setTransferTimeoutMs(300);
    bool success = true;
    QVERIFY(_pointHeights({_freshTile()}, &success).isEmpty());
    QVERIFY(!success);
    // The timed-out download has to leave the list of running ones, or its slot would stay taken.
    QVERIFY(!TerrainTileManager::instance()->downloading());
    // Terrain keeps working for other tiles.
    _service->fault = nullptr;
    const QGeoCoordinate point = _freshTile();
    QCOMPARE(_pointHeights({point}), QList<double>{TerrainTestSupport::expectedHeight(point)});
}

void tst_TerrainQueries::failedTileIsTriedAgainLater()
{
    _service->fault = [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(503); };
    const QGeoCoordinate point = _freshTile();
    const int requests = _service->requestCount();
    QVERIFY(_pointHeights({point}).isEmpty());
    _service->fault = nullptr;
    // Once the failure has aged, the tile is downloaded again and the answer succeeds.
    const auto downloadStarted = [point]() {
        QList<double> heights;
        bool error = false;
        // A result of false means that the heights are not known yet and a download is under way.
        // While the failure is fresh the call returns true with the error set, so the negation
        // becomes true at the first retry.
        return !TerrainTileManager::instance()->getAltitudesForCoordinates({point}, heights, error);
    };
    // Asks again and again until the remembered failure has expired. The call that succeeds here
    // has itself started the new download.
    QTRY_VERIFY_WITH_TIMEOUT(downloadStarted(), kQueryWait);
    bool success = false;
    QCOMPARE(_pointHeights({point}, &success), QList<double>{TerrainTestSupport::expectedHeight(point)});
    // At least two requests: the one that got the 503 and the retry.
    QVERIFY(_service->requestCount() > requests + 1);
    QVERIFY(success);
}

void tst_TerrainQueries::providerWithoutTerrainTilesFailsAtOnce()
{
    // The Terrarium provider stores images, which are no terrain tiles: no download at all.
    SettingsManager::instance()->flightMapSettings()->elevationMapProvider()->setRawValue(QStringLiteral("Terrarium"));
    // Counts what reached the server at all, not just what the elevation service handled, so a
    // request of another form would show as well.
    const int requests = _server.requests().count();
    TerrainPathQuery query(false);
    QSignalSpy spy(&query, &TerrainPathQuery::terrainDataReceived);
    // No other test uses this area, so decoded tiles cannot answer in place of the provider.
    // init() switches back to Copernicus.
    query.requestData(QGeoCoordinate(47.1, 8.1), QGeoCoordinate(47.1, 8.11));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!spy.first().at(0).toBool());
    QCOMPARE(_server.requests().count(), requests);
}

void tst_TerrainQueries::emptyCoordinateQueryIsAnswered()
{
    auto *query = new TerrainAtCoordinateQuery(true);
    QSignalSpy spy(query, &TerrainAtCoordinateQuery::terrainDataReceived);
    QSignalSpy destroyed(query, &QObject::destroyed);
    // No coordinates means no tile to wait for. The query still has to answer, with a failure, and
    // then delete itself; without a signal it would stay alive and its caller would wait for good.
    query->requestData({});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kQueryWait);
    QVERIFY(!spy.first().at(0).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, kQueryWait);
}

// The requests of a burst (every item of a plan just loaded) are gathered once and then sent
// batch after batch, each as soon as the one before is answered: thousands of coordinates are
// not held back half a second per batch.
void tst_TerrainQueries::burstIsSentBatchAfterBatch()
{
    TerrainAtCoordinateBatchManager *manager = TerrainAtCoordinateBatchManager::instance();
    // The batch manager is a singleton, and terrain lives on this function's stack. The old
    // provider is kept so that it can be put back before terrain is destroyed.
    TerrainQueryInterface *previous = manager->provider();
    HoldingTerrain terrain;
    manager->setProvider(&terrain);

    QList<std::shared_ptr<QSignalSpy>> answers;
    // Five queries of 30 coordinates make 150, which leave as batches of 60, 60 and 30.
    for (int q = 0; q < 5; q++) {
        QList<QGeoCoordinate> coordinates;
        for (int i = 0; i < 30; i++) {
            coordinates.append(QGeoCoordinate(40.0 + q + (i * 0.001), 7.0));
        }
        auto *query = new TerrainAtCoordinateQuery(true);
        // Held by pointer because a QSignalSpy is a QObject and cannot be copied into a list.
        answers.append(std::make_shared<QSignalSpy>(query, &TerrainAtCoordinateQuery::terrainDataReceived));
        query->requestData(coordinates);
    }
    // Gathered, then the first batch of two queries (60 coordinates).
    QTRY_COMPARE(terrain.requests.count(), 1);
    QCOMPARE(terrain.requests.first().count(), 60);
    // Two rounds: the first answer releases the second batch, the second answer the third.
    for (int batch = 1; batch < 3; batch++) {
        terrain.answer();
        // The next batch leaves on the answer itself, not on a timer.
        QCoreApplication::sendPostedEvents();
        // sendPostedEvents() delivers queued calls but does not run timers, so a batch held back
        // by a timer would be missing here.
        QCOMPARE(terrain.requests.count(), batch + 1);
    }
    terrain.answer();
    for (int q = 0; q < 5; q++) {
        QCOMPARE(answers.at(q)->count(), 1);
        const QList<double> heights = answers.at(q)->first().at(1).value<QList<double>>();
        QCOMPARE(heights.count(), 30);
        // The first latitude of query q. A manager that cut the joined answer at the wrong places
        // would hand out the heights of a neighbour.
        QCOMPARE(heights.first(), 40.0 + q);
    }
    // Has to happen before terrain goes out of scope, or the manager would keep a provider that no
    // longer exists.
    manager->setProvider(previous);
}

void tst_TerrainQueries::noServiceAddressAsksNothingAndStaysQuiet()
{
    // No elevation service is named by default: lookups fail without a single request and
    // without a warning for each of them.
    SettingsFact *address = SettingsManager::instance()->flightMapSettings()->elevationServiceUrl();
    // Checks the default itself, not the current value, which a stored setting could hide.
    QCOMPARE(address->metaData()->rawDefaultValue().toString(), QString());
    CopernicusElevationProvider::setServiceBaseUrl(address->metaData()->rawDefaultValue().toString());
    // Lifts the rules of initTestCase(), which would suppress the very warnings that are counted
    // below.
    QLoggingCategory::setFilterRules(QString());
    // A failed QVERIFY returns from the function at once; the guard restores the address and the
    // filter rules on that path too.
    const auto restore = qScopeGuard([this] {
        CopernicusElevationProvider::setServiceBaseUrl(_server.url(QString()).toString());
        QLoggingCategory::setFilterRules(QStringLiteral("Terrain.*.warning=false\nQtLocationPlugin.*.warning=false"));
    });
    TestLogCapture log;
    const int requests = _server.requests().count();
    // Each lookup takes another tile, so none of them can fail merely because an earlier failure
    // is remembered.
    for (int lookup = 0; lookup < 4; ++lookup) {
        bool success = true;
        (void) _pointHeights({_freshTile()}, &success);
        QVERIFY(!success);
    }
    QCOMPARE(_server.requests().count(), requests);
    // One warning for four lookups is allowed, one for each is not. On failure the captured lines
    // are printed.
    QVERIFY2(log.count(QString(), QtWarningMsg) <= 1, qPrintable(log.texts().join('\n')));
}

// Runs with a QCoreApplication and needs no display. The moc include after it is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TerrainQueries)
#include "tst_TerrainQueries.moc"
