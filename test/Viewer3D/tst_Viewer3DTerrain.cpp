// The ground of the 3D view: the terrain mesh, and the map texture against a loopback tile server
// and the real tile cache (checked with the sqlite3 tool).

#include "../MapTileEngine/MapTileTestSupport.h"
#include "BingNoTilePlaceholder.h"
#include "FakeMapProvider.h"
#include "FlightMapSettings.h"
#include "HttpTestServer.h"
#include "MOXGeo.h"
#include "AppSettings.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXTileRecords.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"
#include "QGeoTileFetcherMOX.h"
#include "SettingsTestHelpers.h"
#include "Viewer3DSettings.h"
#include "Viewer3DTerrainGeometry.h"
#include "Viewer3DTerrainTexture.h"
#include "Viewer3DTileQuery.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Grids of up to 190 tiles, none of them long and narrow, resolve to this zoom, as zoomSearch
// checks. The tile tests rely on that to know beforehand which tile paths the texture will ask
// for.
constexpr int kZoom = 23;
// Has to name the same map as the provider and type that initTestCase writes to the settings.
// Routes, cache lookups and expected edges are all derived from it, while the texture takes its
// map from elsewhere.
const QString kMapType = QStringLiteral("Bing Road");


// Gives neighbouring tiles different colours, so a tile stitched into the wrong square shows up.
// Red and green run from 20 to 219 and repeat after 200 tiles: x = 4000400 gives red 20, the next
// column 73, the one after 126. Blue stays at 200, which keeps a drawn tile apart from Qt::gray,
// whose blue is 164.
QColor tileColour(int x, int y)
{
    return QColor((x * 53) % 200 + 20, (y * 97) % 200 + 20, 200);
}

// The side of 256 pixels is the square a tile fills in the texture: 3 by 2 tiles make 768 by 512.
// PNG is lossless, so the tests can compare decoded pixels for equality.
QByteArray solidPng(const QColor &colour)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A completed grid that got no tile: its texture is a single grey pixel.
void verifyOneGreyPixel(const Viewer3DTerrainTexture &texture)
{
    // These two checks come before the image because QImage only wraps the bytes: reading the
    // pixel needs four of them. A failing QCOMPARE leaves this helper but not its caller, which
    // has to ask for the failure itself.
    QCOMPARE(texture.size(), QSize(1, 1));
    QCOMPARE(texture.textureData().size(), 4);
    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 1, 1, QImage::Format_RGBA8888);
    QCOMPARE(image.pixelColor(0, 0).rgb(), QColor(Qt::gray).rgb());
}

} // namespace

// Checks the ground mesh by reading its raw vertex floats, and the ground texture by running real
// downloads against a local server and a temporary tile cache. Settings, cache and server live as
// long as the test object, so what one test stores or scripts is still there for the next. The
// download tests therefore work on tile columns of their own; otherwise a tile cached earlier
// would hide a request that a later test counts. Tests that force the network state or the
// timeouts put them back through scope guards.
class tst_Viewer3DTerrain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void oneCellHasExactCornerUvs();
    void gridHasSixVerticesPerCell();
    void zeroCountsBuildNothing();
    void poleRowGetsOnlyItsSecondTriangles();
    void newReferenceRebuildsInPlace();
    void newOsmFileDropsTheTerrain();

    void zoomSearch_data();
    void zoomSearch();
    void downloadsStitchesStoresThenServesFromTheCache();
    void offlineDownloadsNothingAndLeavesGreySquares();
    void gridWithoutAnyTileIsOneGreyPixel();
    void badAnswersLeaveGreySquares_data();
    void badAnswersLeaveGreySquares();
    void stalledTileIsRetriedThenGivenUp();
    void placeholderRegridsOneZoomLower();
    void placeholderAtZoomZeroStillCompletes();
    void unreadablePlaceholderFileIsReported();
    void invalidFallbackCentreCancelsTheDownload();

private:
    int _mapId() const { return MOXMapUrlEngine::getProviderTypeId(kMapType); }
    // Asks the fetcher for the path instead of writing it out, so scripted routes and counted
    // requests follow the provider's own URL scheme. It matches what the server receives once
    // initTestCase has set the endpoint override.
    QString _path(int x, int y, int zoom) const { return QGeoTileFetcherMOX::getNetworkRequest(_mapId(), x, y, zoom).url().path(); }
    // The region from the centre of tile (x0, y0) to the centre of tile (x1, y1) at zoom.
    QPair<QGeoCoordinate, QGeoCoordinate> _tileRegion(int zoom, int x0, int y0, int x1, int y1) const;
    // Both corner tiles are included: x0 to x0 + 2 serves three columns.
    void _serveTiles(int zoom, int x0, int y0, int x1, int y1);
    bool _cached(int x, int y, int zoom) const;
    int _requestsFor(const QString &path) const;

    // Holds the cache database, which the map engine writes and the sqlite3 tool reads in _cached.
    // The folder is removed with the test object.
    QTemporaryDir _dir;
    // Its request list grows over the whole run, so tests count by path or compare the total with
    // one taken shortly before.
    HttpTestServer _server;
};

void tst_Viewer3DTerrain::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_Viewer3DTerrain"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsManager *settings = SettingsTestHelpers::freshManager();
    settings->appSettings()->disableAllPersistence()->setRawValue(false);
    settings->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("Bing"));
    settings->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Road"));
    QVERIFY(_dir.isValid());
    QVERIFY(_server.listen());
    // Anything not scripted is missing.
    _server.setPrefixRoute(QStringLiteral("/"), [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(404); });
    // Makes the tile code treat the network as available whatever the state of the machine. The
    // offline tests switch this to false for their own duration.
    MOXTileNetworkAvailability::setForced(true);
    // The database in the temporary folder starts empty and keeps the run away from the user's own
    // tile cache.
    MOXMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
    // Both strings end in "t", so the rest of the provider's address attaches to the replacement
    // just as it did to the original. It becomes part of a path below /bing/, which is why later
    // tests can script the whole map with that one prefix.
    MapProvider::setEndpointOverride(QStringLiteral("https://ecn.t"), _server.url(QStringLiteral("/bing")).toString() + QStringLiteral("/t"));
    // When a check in initTestCase fails, Qt Test skips the test functions. A map type that is not
    // known, or an empty placeholder, is thus reported once here and not as a row of confusing
    // tile failures.
    QVERIFY(_mapId() > 0);
    QVERIFY(!BingNoTilePlaceholder::bytes().isEmpty());
}

void tst_Viewer3DTerrain::cleanupTestCase()
{
    // The engine stops while the settings still exist; the settings manager goes last because the
    // engine and the provider were set up on top of it.
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

// Uses tile centres because they lie well inside their tiles: rounding in the conversion back to
// tile numbers cannot push a corner into the neighbour. A region from (x0, y0) to (x0 + 2, y0 + 1)
// so gives exactly 3 by 2 tiles at that zoom.
QPair<QGeoCoordinate, QGeoCoordinate> tst_Viewer3DTerrain::_tileRegion(int zoom, int x0, int y0, int x1, int y1) const
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_mapId());
    const auto centre = [&provider, zoom](int x, int y) {
        const double lon = (provider->tileXToLongitude(x, zoom) + provider->tileXToLongitude(x + 1, zoom)) / 2.0;
        // The mean of the two edge latitudes is not quite the middle of the tile in the Mercator
        // projection, but it lies between the edges, which is enough here.
        const double lat = (provider->tileYToLatitude(y, zoom) + provider->tileYToLatitude(y + 1, zoom)) / 2.0;
        // The altitude is given on purpose: a coordinate without one has a NaN altitude, and the
        // first corner later serves as the reference of a mesh.
        return QGeoCoordinate(lat, lon, 0.0);
    };
    // Tile rows count from north to south, so the south-west corner combines the first column with
    // the last row.
    const QGeoCoordinate a = centre(x0, y1); // south-west
    const QGeoCoordinate b = centre(x1, y0); // north-east
    return {a, b};
}

void tst_Viewer3DTerrain::_serveTiles(int zoom, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            _server.setRoute(_path(x, y, zoom), HttpTestServer::Response::ok(solidPng(tileColour(x, y)), QByteArrayLiteral("image/png")));
        }
    }
}

// True needs two witnesses: the cache worker returns the tile, and the database row of its hash
// says "png". A lookup that fails, is refused or takes longer than ten seconds gives false. The
// call spins the event loop, so other pending work goes on while it waits.
bool tst_Viewer3DTerrain::_cached(int x, int y, int zoom) const
{
    // The cache worker runs tasks in order: a lookup queued now answers after every earlier save.
    bool done = false;
    bool found = false;
    auto *task = QGeoFileTileCacheMOX::createFetchTileTask(kMapType, x, y, zoom);
    // Receiver of both connections. It is declared after the flags and so destroyed before them,
    // which cuts the connections: a signal arriving after a timeout cannot write to locals that
    // are gone.
    QObject context;
    connect(task, &MOXFetchTileTask::tileFetched, &context, [&](MOXCacheTile *tile) {
        // The handler deletes the tile it is given; the test needs only the fact that it came.
        delete tile;
        found = true;
        done = true;
    });
    // A tile that is not in the cache arrives as an error. It ends the wait but leaves found at
    // false.
    connect(task, &MOXMapTask::error, &context, [&](MOXMapTask::TaskType, const QString &) { done = true; });
    // A refused task is answered with false at once, without entering the ten-second wait.
    if (!MOXMapEngine::instance()->addTask(task)) {
        return false;
    }
    (void) QTest::qWaitFor([&done] { return done; }, 10000);
    const QString hash = MOXMapUrlEngine::tileHash(_mapId(), x, y, zoom);
    const QString row = MapTileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")), QStringLiteral("SELECT format FROM Tiles WHERE hash = '%1';").arg(hash));
    return found && (row == QStringLiteral("png"));
}

int tst_Viewer3DTerrain::_requestsFor(const QString &path) const
{
    // Counts exact path matches since the server started, repeats included. An expected number
    // such as 1 or 7 holds because no other test asks for the same tile.
    int count = 0;
    for (const HttpTestServer::Request &request : _server.requests()) {
        count += (request.path == path) ? 1 : 0;
    }
    return count;
}

// ---- the mesh --------------------------------------------------------------------------------------

void tst_Viewer3DTerrain::oneCellHasExactCornerUvs()
{
    Viewer3DTerrainGeometry geometry;
    const QGeoCoordinate ref(47.0, 8.0, 0.0);
    geometry.setRoiMin(QGeoCoordinate(46.99, 7.99, 0.0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.01, 0.0));
    geometry.setSectorCount(1);
    geometry.setStackCount(1);
    // The reference is set last, when region and counts are in place, so this one call yields the
    // finished mesh.
    geometry.setRefCoordinate(ref); // builds at once
    QCOMPARE(geometry.vertexCount(), 6);
    const QByteArray data = geometry.vertexData();
    // 32 bytes are eight floats: position in 0 to 2, normal in 3 to 5, texture coordinates in 6
    // and 7. The two triangles repeat their shared corners, hence six vertices for four corners.
    QCOMPARE(data.size(), 6 * 32);
    QCOMPARE(geometry.stride(), 32);

    // Vertices: NW, SW, NE, then NE, SW, SE. UVs exactly 0 and 1; (0, 0) north-west.
    const float *v = reinterpret_cast<const float *>(data.constData());
    const auto uv = [v](int i) { return QVector2D(v[i * 8 + 6], v[i * 8 + 7]); };
    const auto pos = [v](int i) { return QVector3D(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]); };
    const auto normal = [v](int i) { return QVector3D(v[i * 8 + 3], v[i * 8 + 4], v[i * 8 + 5]); };
    QCOMPARE(uv(0), QVector2D(0.0f, 0.0f));
    QCOMPARE(uv(1), QVector2D(0.0f, 1.0f));
    QCOMPARE(uv(2), QVector2D(1.0f, 0.0f));
    QCOMPARE(uv(5), QVector2D(1.0f, 1.0f));
    for (int i = 0; i < 6; ++i) {
        QVERIFY(qFuzzyCompare(normal(i), QVector3D(0, 0, 1)));
        QCOMPARE(pos(i).z(), 0.0f);
    }
    // Corners in metres from the reference.
    const QVector3D southEast = MOXGeo::convertGeoToEnu(QGeoCoordinate(float(46.99), float(8.01), 0.0), ref);
    // The expected corner goes through float like the mesh's own. At 47 degrees neighbouring
    // floats are about 0.0000038 degrees apart, some 0.4 m on the ground, so a corner computed in
    // double could miss the tolerance of one centimetre.
    QVERIFY(std::abs(pos(5).x() - southEast.x()) < 0.01f);
    QVERIFY(std::abs(pos(5).y() - southEast.y()) < 0.01f);
    // East is positive x and north positive y, so the north-west corner has a negative x and a
    // positive y.
    QVERIFY(pos(0).x() < 0.0f && pos(0).y() > 0.0f);
}

void tst_Viewer3DTerrain::gridHasSixVerticesPerCell()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(46.9, 7.9, 0.0));
    geometry.setRoiMax(QGeoCoordinate(47.1, 8.2, 0.0));
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0.0));
    geometry.setSectorCount(7);
    geometry.setStackCount(4);
    // The counts are set after the reference here, so the test asks for the build itself. 7 by 4
    // cells give 168 vertices, or 5376 bytes.
    geometry.updateEarthData();
    QCOMPARE(geometry.vertexCount(), 6 * 7 * 4);
    QCOMPARE(geometry.vertexData().size(), 6 * 7 * 4 * 32);
}

void tst_Viewer3DTerrain::zeroCountsBuildNothing()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(46.9, 7.9, 0.0));
    geometry.setRoiMax(QGeoCoordinate(47.1, 8.2, 0.0));
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0.0));
    geometry.setStackCount(5);
    // The expected message has to be announced before the call that logs it, and the test fails if
    // it does not come. That is why the next line switches on debug output for the category; empty
    // rules afterwards remove the switch.
    QTest::ignoreMessage(QtDebugMsg, "buildTerrain returned false (sector/stack count likely 0)");
    QLoggingCategory::setFilterRules(QStringLiteral("Viewer3d.Viewer3DTerrainGeometry.debug=true"));
    geometry.updateEarthData();
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(geometry.vertexCount(), 0);
    QVERIFY(geometry.vertexData().isEmpty());
    // The failed build empties the mesh but leaves the stored counts alone: the stack count is
    // still 5, and the sector count is the 0 it started with.
    QCOMPARE(geometry.stackCount(), 5);
    QCOMPARE(geometry.sectorCount(), 0);
}

void tst_Viewer3DTerrain::poleRowGetsOnlyItsSecondTriangles()
{
    // The two stacks cover 90 to 88 and 88 to 86 degrees. At the pole the north-west and
    // north-east corners of a cell are the same point, so its first triangle would have no area.
    // The top row therefore gives 2 cells of 3 vertices, the lower one 2 of 6: 18 in all.
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(86.0, 0.0, 0.0));
    geometry.setRoiMax(QGeoCoordinate(90.0, 4.0, 0.0));
    geometry.setRefCoordinate(QGeoCoordinate(88.0, 2.0, 0.0));
    geometry.setSectorCount(2);
    geometry.setStackCount(2);
    geometry.updateEarthData();
    // Row 0 lies at latitude 90: one triangle per cell; row 1 two.
    QCOMPARE(geometry.vertexCount(), 3 * 2 + 6 * 2);
    // Beyond the Mercator limit v is linear: the UVs stay finite and span 0..1.
    const float *v = reinterpret_cast<const float *>(geometry.vertexData().constData());
    for (int i = 0; i < geometry.vertexCount(); ++i) {
        // The Mercator projection goes to infinity at the pole, so a v computed from it would not
        // be finite in the top row.
        QVERIFY(std::isfinite(v[i * 8 + 7]));
        QVERIFY(v[i * 8 + 7] >= 0.0f && v[i * 8 + 7] <= 1.0f);
    }
}

void tst_Viewer3DTerrain::newReferenceRebuildsInPlace()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(46.99, 7.99, 0.0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.01, 0.0));
    geometry.setSectorCount(1);
    geometry.setStackCount(1);
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0.0));
    const QByteArray before = geometry.vertexData();
    // The reference moves 0.001 degrees east. At latitude 47 that is about 111.3 km x cos 47° x
    // 0.001, or 76 m, and the unchanged ground appears as much further west. The texture
    // coordinates depend on the region alone.
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.001, 0.0));
    const QByteArray after = geometry.vertexData();
    QCOMPARE(after.size(), before.size());
    const float *b = reinterpret_cast<const float *>(before.constData());
    const float *a = reinterpret_cast<const float *>(after.constData());
    // Positions move west by about 76 m; the texture coordinates stay.
    QVERIFY(std::abs((a[0] - b[0]) + 76.0f) < 1.0f);
    QCOMPARE(a[6], b[6]);
    QCOMPARE(a[7], b[7]);
}

void tst_Viewer3DTerrain::newOsmFileDropsTheTerrain()
{
    Viewer3DTerrainGeometry geometry;
    geometry.setRoiMin(QGeoCoordinate(46.99, 7.99, 0.0));
    geometry.setRoiMax(QGeoCoordinate(47.01, 8.01, 0.0));
    geometry.setSectorCount(2);
    geometry.setStackCount(3);
    geometry.setRefCoordinate(QGeoCoordinate(47.0, 8.0, 0.0));
    QCOMPARE(geometry.vertexCount(), 36);
    QSignalSpy sectors(&geometry, &Viewer3DTerrainGeometry::sectorCountChanged);
    QSignalSpy stacks(&geometry, &Viewer3DTerrainGeometry::stackCountChanged);
    // The geometry follows this setting by itself, with no call from the test. Both counts
    // announce their change once, and with a sector count of 0 no triangles are left.
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QStringLiteral("/tmp/other.osm"));
    QCOMPARE(sectors.count(), 1);
    QCOMPARE(stacks.count(), 1);
    QCOMPARE(geometry.sectorCount(), 0);
    QCOMPARE(geometry.vertexCount(), 0);
    QVERIFY(geometry.vertexData().isEmpty());
}

// ---- the texture -----------------------------------------------------------------------------------

void tst_Viewer3DTerrain::zoomSearch_data()
{
    // Each step down in zoom halves both sides of the grid until it is small enough. 190 tiles
    // pass and 200 do not: 20 by 10 becomes 10 by 5. The single row of 199 is still 100 tiles wide
    // at zoom 22, over the side limit of 64, and fits at 21 with 50.
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("zoom");
    QTest::newRow("one tile stays at 23") << 1 << 1 << 23;
    QTest::newRow("190 tiles stay at 23") << 19 << 10 << 23;
    QTest::newRow("200 tiles go to 22") << 20 << 10 << 22;
    // 199 in one row would be a texture 50944 pixels wide: no side is longer than 64 tiles.
    QTest::newRow("199 in a row go to 21") << 199 << 1 << 21;
    QTest::newRow("64 in a row stay at 23") << 64 << 1 << 23;
}

void tst_Viewer3DTerrain::zoomSearch()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, zoom);
    // A grid aligned to zoom 21 tiles, so that lower zooms halve it exactly.
    const int x0 = 4 * 1000000;
    const int y0 = 4 * 700000;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + columns - 1, y0 + rows - 1);
    QCOMPARE(Viewer3DTileQuery::zoomForRegion(_mapId(), region.first, region.second), zoom);
    // A map id that does not exist gives -1 instead of a zoom.
    QCOMPARE(Viewer3DTileQuery::zoomForRegion(-1, region.first, region.second), -1);
}

void tst_Viewer3DTerrain::downloadsStitchesStoresThenServesFromTheCache()
{
    const int x0 = 4 * 1000100;
    const int y0 = 4 * 700100;
    _serveTiles(kZoom, x0, y0, x0 + 2, y0 + 1);
    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 2, y0 + 1);
    provider.southWest = region.first;
    provider.northEast = region.second;

    Viewer3DTerrainTexture texture;
    QSignalSpy done(&texture, &Viewer3DTerrainTexture::textureGeometryDoneChanged);
    texture.setMapProvider(&provider);
    // The texture takes the stitched pixels themselves, not a copy of them.
    QPointer<Viewer3DTileQuery> query = texture.tileQuery();
    // The query exists as soon as the provider is set and is gone once the texture is complete,
    // hence the guarded pointer.
    QVERIFY(query);
    // The two buffers can be compared only while the query is alive, so the comparison runs inside
    // its completion signal. Directly connected slots run in the order of connection, and this one
    // is added after setMapProvider has returned.
    bool sharesPixels = false;
    (void) connect(query, &Viewer3DTileQuery::loadingMapCompleted, this,
                   [&] { sharesPixels = (texture.textureData().constData() == query->pixels().constData()); });
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    QVERIFY(sharesPixels);
    QVERIFY(texture.textureGeometryDone());
    QCOMPARE(done.count(), 1);
    QCOMPARE(texture.tileCount(), QSize(3, 2));
    QCOMPARE(texture.size(), QSize(768, 512));
    QCOMPARE(texture.format(), QQuick3DTextureData::RGBA8);
    QCOMPARE(texture.textureData().size(), 768 * 512 * 4);
    QCOMPARE(texture.tileQuery(), nullptr);

    // The region is whole tiles.
    const SharedMapProvider bing = MOXMapUrlEngine::getMapProviderFromId(_mapId());
    // tileYToLatitude gives the northern edge of a row, so the southern edge of the last row, y0 +
    // 1, is the northern edge of y0 + 2. In the same way the eastern edge of the third column is
    // the western edge of x0 + 3.
    QCOMPARE(texture.roiMinCoordinate().latitude(), bing->tileYToLatitude(y0 + 2, kZoom));
    QCOMPARE(texture.roiMinCoordinate().longitude(), bing->tileXToLongitude(x0, kZoom));
    QCOMPARE(texture.roiMaxCoordinate().latitude(), bing->tileYToLatitude(y0, kZoom));
    QCOMPARE(texture.roiMaxCoordinate().longitude(), bing->tileXToLongitude(x0 + 3, kZoom));

    // Each tile lands in its square, first row north.
    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 768, 512, QImage::Format_RGBA8888);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 2; ++y) {
            QCOMPARE(image.pixelColor(x * 256 + 128, y * 256 + 128).rgb(), tileColour(x0 + x, y0 + y).rgb());
            // One request per tile: a good answer is neither repeated nor fetched twice.
            QCOMPARE(_requestsFor(_path(x0 + x, y0 + y, kZoom)), 1);
            // Besides checking the store, this waits until the tile is saved. The second texture
            // below depends on it: a tile still on its way to the cache could be requested again.
            QVERIFY(_cached(x0 + x, y0 + y, kZoom));
        }
    }

    // The mesh of that grid: one cell per tile.
    Viewer3DTerrainGeometry geometry;
    geometry.setSectorCount(texture.tileCount().width());
    geometry.setStackCount(texture.tileCount().height());
    geometry.setRoiMin(texture.roiMinCoordinate());
    geometry.setRoiMax(texture.roiMaxCoordinate());
    geometry.setRefCoordinate(region.first);
    QCOMPARE(geometry.vertexCount(), 6 * 3 * 2);

    // A second texture of the same region comes from the cache alone.
    const qsizetype requests = _server.requests().size();
    Viewer3DTerrainTexture again;
    again.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(again.textureLoaded(), 15000);
    QCOMPARE(_server.requests().size(), requests);
    QCOMPARE(again.textureData(), texture.textureData());
}

void tst_Viewer3DTerrain::offlineDownloadsNothingAndLeavesGreySquares()
{
    // Offline, a tile missing from the cache is not asked of any server: the cached one is
    // drawn, the other square stays grey, and the texture still completes.
    const int x0 = 4 * 1000150;
    const int y0 = 4 * 700150;
    // Only queues the save; the next line waits until a lookup finds the tile.
    QGeoFileTileCacheMOX::cacheTile(kMapType, x0, y0, kZoom, solidPng(tileColour(x0, y0)), QStringLiteral("png"));
    QVERIFY(QTest::qWaitFor([&] { return _cached(x0, y0, kZoom); }, 10000));
    // Both tiles are available on the server, so a request sent in spite of being offline would
    // paint the second square in its colour and raise the request count.
    _serveTiles(kZoom, x0, y0, x0 + 1, y0);
    MOXTileNetworkAvailability::setForced(false);
    // Runs on every way out, also when a failed check returns early, so later tests find the
    // network available again.
    const auto restore = qScopeGuard([] { MOXTileNetworkAvailability::setForced(true); });
    const qsizetype requests = _server.requests().size();

    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 1, y0);
    provider.southWest = region.first;
    provider.northEast = region.second;
    Viewer3DTerrainTexture texture;
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    QCOMPARE(texture.tileCount(), QSize(2, 1));
    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 512, 256, QImage::Format_RGBA8888);
    QCOMPARE(image.pixelColor(128, 128).rgb(), tileColour(x0, y0).rgb());
    QCOMPARE(image.pixelColor(256 + 128, 128).rgb(), QColor(Qt::gray).rgb());
    QCOMPARE(_server.requests().size(), requests);
}

void tst_Viewer3DTerrain::gridWithoutAnyTileIsOneGreyPixel()
{
    // Offline with nothing cached, no square gets a tile: the texture is one grey pixel, not a
    // grid's worth of grey, and the mesh still covers the grid.
    const int x0 = 4 * 1000170;
    const int y0 = 4 * 700170;
    MOXTileNetworkAvailability::setForced(false);
    const auto restore = qScopeGuard([] { MOXTileNetworkAvailability::setForced(true); });

    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 2, y0 + 1);
    provider.southWest = region.first;
    provider.northEast = region.second;
    Viewer3DTerrainTexture texture;
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    QVERIFY(texture.textureGeometryDone());
    // The tile count still describes the full grid although the texture is 1 by 1. The mesh takes
    // its cells from this count, and its 0 to 1 texture coordinates stretch the one pixel over
    // them.
    QCOMPARE(texture.tileCount(), QSize(3, 2));
    verifyOneGreyPixel(texture);
}

void tst_Viewer3DTerrain::badAnswersLeaveGreySquares_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::newRow("404") << 404 << QByteArray("missing") << false;
    QTest::newRow("HTML with 200") << 200 << QByteArray("<!DOCTYPE html><html><body>portal</body></html>") << false;
    QTest::newRow("empty body with 200") << 200 << QByteArray() << false;
    // The first 100 bytes hold the PNG signature and header but not the whole image, so the start
    // looks like a valid picture and only decoding shows that it is not.
    QTest::newRow("cut-off PNG with 200") << 200 << solidPng(Qt::red).left(100) << false;
    QTest::newRow("dropped connection") << 0 << QByteArray() << true;
}

void tst_Viewer3DTerrain::badAnswersLeaveGreySquares()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    // The function runs once per data row, and the static counter moves each run to fresh tiles:
    // 4000800, 4000840 and so on. On shared tiles the good neighbour would come from the cache
    // after the first row.
    static int row = 0;
    const int x0 = 4 * (1000200 + 10 * row++);
    const int y0 = 4 * 700200;
    _serveTiles(kZoom, x0, y0, x0 + 1, y0);
    HttpTestServer::Response bad = HttpTestServer::Response::withStatus(status, body);
    bad.dropConnection = drop;
    if (status == 200) {
        // Replaces the whole response, the drop flag included; no row combines status 200 with a
        // dropped connection. The content type is text/html for each of these rows, the cut-off
        // PNG as well.
        bad = HttpTestServer::Response::ok(body, QByteArrayLiteral("text/html"));
    }
    // Set after _serveTiles, so it takes the place of the good answer for the second tile.
    _server.setRoute(_path(x0 + 1, y0, kZoom), bad);

    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 1, y0);
    provider.southWest = region.first;
    provider.northEast = region.second;
    Viewer3DTerrainTexture texture;
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    QCOMPARE(texture.tileCount(), QSize(2, 1));

    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 512, 256, QImage::Format_RGBA8888);
    QCOMPARE(image.pixelColor(128, 128).rgb(), tileColour(x0, y0).rgb());
    QCOMPARE(image.pixelColor(256 + 128, 128).rgb(), QColor(Qt::gray).rgb());
    // Only images reach the shared cache.
    QVERIFY(_cached(x0, y0, kZoom));
    QVERIFY(!_cached(x0 + 1, y0, kZoom));
}

void tst_Viewer3DTerrain::stalledTileIsRetriedThenGivenUp()
{
    // Headers and no body: every retry interval the request is sent again, six times, and the
    // seventh expiry gives the tile up (the transfer timeout is switched off to see the retries).
    Viewer3DTileReply::setRetryIntervalForTests(60);
    Viewer3DTileQuery::setTransferTimeoutForTests(0);
    // The way back differs: 0 ends the test value of the retry interval, but for the transfer
    // timeout 0 already means switched off, so -1 restores it.
    const auto restore = qScopeGuard([] {
        Viewer3DTileReply::setRetryIntervalForTests(0);
        Viewer3DTileQuery::setTransferTimeoutForTests(-1);
    });
    const int x0 = 4 * 1000250;
    const int y0 = 4 * 700250;
    _serveTiles(kZoom, x0, y0, x0 + 1, y0);
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(QByteArray(5000, 'x'), QByteArrayLiteral("image/png"));
    // The headers promise 5000 bytes and none follow, so the reply neither finishes nor fails by
    // itself.
    stalled.stallAfterBytes = 0;
    _server.setRoute(_path(x0 + 1, y0, kZoom), stalled);

    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 1, y0);
    provider.southWest = region.first;
    provider.northEast = region.second;
    Viewer3DTerrainTexture texture;
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    // With 60 ms per interval the first request goes out at 0 and the repeats at 60 to 360 ms; the
    // tile is given up at about 420 ms, far inside the 15 seconds allowed.
    QCOMPARE(_requestsFor(_path(x0 + 1, y0, kZoom)), 7);
    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 512, 256, QImage::Format_RGBA8888);
    QCOMPARE(image.pixelColor(128, 128).rgb(), tileColour(x0, y0).rgb());
    QCOMPARE(image.pixelColor(256 + 128, 128).rgb(), QColor(Qt::gray).rgb());
    QVERIFY(!_cached(x0 + 1, y0, kZoom));
    _server.releaseStalled();
}

void tst_Viewer3DTerrain::placeholderRegridsOneZoomLower()
{
    const int x0 = 4 * 1000300;
    const int y0 = 4 * 700300;
    _serveTiles(kZoom, x0, y0, x0 + 1, y0);
    // Both columns are covered by one tile of the next lower zoom because x0 is even: 4001200 and
    // 4001201 both halve to 2000600. This is the tile the new grid needs.
    _serveTiles(kZoom - 1, x0 / 2, y0 / 2, x0 / 2, y0 / 2);
    _server.setRoute(_path(x0 + 1, y0, kZoom), HttpTestServer::Response::ok(BingNoTilePlaceholder::bytes(), QByteArrayLiteral("image/png")));

    FakeMapProvider provider;
    const auto region = _tileRegion(kZoom, x0, y0, x0 + 1, y0);
    provider.southWest = region.first;
    provider.northEast = region.second;
    Viewer3DTerrainTexture texture;
    QSignalSpy counts(&texture, &Viewer3DTerrainTexture::tileCountChanged);
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    // The grid of two tiles at 23 became one tile at 22.
    QCOMPARE(texture.tileCount(), QSize(1, 1));
    // One change for the first grid of 2 by 1, one for the new grid of 1 by 1.
    QCOMPARE(counts.count(), 2);
    const SharedMapProvider bing = MOXMapUrlEngine::getMapProviderFromId(_mapId());
    QCOMPARE(texture.roiMaxCoordinate().longitude(), bing->tileXToLongitude(x0 / 2 + 1, kZoom - 1));
    QCOMPARE(texture.size(), QSize(256, 256));
    const QImage image(reinterpret_cast<const uchar *>(texture.textureData().constData()), 256, 256, QImage::Format_RGBA8888);
    QCOMPARE(image.pixelColor(128, 128).rgb(), tileColour(x0 / 2, y0 / 2).rgb());
    // The placeholder is not stored.
    QVERIFY(!_cached(x0 + 1, y0, kZoom));
}

void tst_Viewer3DTerrain::placeholderAtZoomZeroStillCompletes()
{
    // Every tile of the world is the placeholder: the grid steps down to zoom 0, whose tile is
    // given up grey, and the texture completes.
    _server.setPrefixRoute(QStringLiteral("/bing/"), [](const HttpTestServer::Request &) {
        return HttpTestServer::Response::ok(BingNoTilePlaceholder::bytes(), QByteArrayLiteral("image/png"));
    });
    // Tile 0/0/0 is put into the cache, so at the last step the placeholder comes from there. The
    // worker runs tasks in order, so this save is done before the lookups that follow.
    QGeoFileTileCacheMOX::cacheTile(kMapType, 0, 0, 0, BingNoTilePlaceholder::bytes(), QStringLiteral("png"));
    FakeMapProvider provider;
    // Under the limits that zoomSearch checks, this region starts at zoom 3 with 8 by 8 = 64
    // tiles, since zoom 4 would need 16 by 14 = 224. The grid then steps down through 2 and 1 to
    // 0.
    provider.southWest = QGeoCoordinate(-80.0, -170.0, 0.0);
    provider.northEast = QGeoCoordinate(80.0, 170.0, 0.0);
    Viewer3DTerrainTexture texture;
    texture.setMapProvider(&provider);
    QTRY_VERIFY_WITH_TIMEOUT(texture.textureLoaded(), 15000);
    QCOMPARE(texture.tileCount(), QSize(1, 1));
    // No tile drawn: one grey pixel.
    verifyOneGreyPixel(texture);
    // A failed check inside the helper returns only from the helper, so the failure has to be
    // looked up here.
    if (QTest::currentTestFailed()) {
        return;
    }
    _server.setPrefixRoute(QStringLiteral("/bing/"), [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(404); });
}

void tst_Viewer3DTerrain::unreadablePlaceholderFileIsReported()
{
    const QString missing = _dir.filePath(QStringLiteral("no-such-placeholder.dat"));
    // Only the start of the warning is matched, as the system's error text after it varies. The
    // path is escaped because its dots and other signs would otherwise act as pattern characters.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error opening file \"%1\"").arg(QRegularExpression::escape(missing))));
    QVERIFY(BingNoTilePlaceholder::readFile(missing).isEmpty());

    QFile present(_dir.filePath(QStringLiteral("placeholder.dat")));
    QVERIFY(present.open(QIODevice::WriteOnly));
    present.write("no imagery");
    // Closing writes the buffered bytes to disk before readFile opens the same file.
    present.close();
    QCOMPARE(BingNoTilePlaceholder::readFile(present.fileName()), QByteArrayLiteral("no imagery"));
}

void tst_Viewer3DTerrain::invalidFallbackCentreCancelsTheDownload()
{
    // A server that never answers keeps the download running.
    _server.setPrefixRoute(QStringLiteral("/bing/"), [](const HttpTestServer::Request &) {
        HttpTestServer::Response response = HttpTestServer::Response::ok(QByteArray(1000, 'x'));
        response.stallAfterBytes = 0;
        return response;
    });
    Viewer3DTerrainTexture texture;
    // No map provider is set, so the fallback centre alone starts the download, at once: the query
    // and its request count can be read without waiting.
    texture.setFallbackCenter(QGeoCoordinate(-33.0, 151.0, 0.0));
    QVERIFY(texture.tileQuery());
    QVERIFY(texture.tileQuery()->requestedTiles() > 0);
    QVERIFY(texture.tileQuery()->requestedTiles() < 200);
    QSignalSpy loaded(&texture, &Viewer3DTerrainTexture::textureLoadedChanged);
    // An invalid coordinate drops the running query. The loaded signal is sent once even though
    // the texture was not loaded before and is not loaded now, so a listener has to read the
    // property and not take the signal as success.
    texture.setFallbackCenter(QGeoCoordinate());
    QCOMPARE(texture.tileQuery(), nullptr);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!texture.textureLoaded());
    _server.setPrefixRoute(QStringLiteral("/bing/"), [](const HttpTestServer::Request &) { return HttpTestServer::Response::withStatus(404); });
    // Lets go of the answers the server is still holding back for the cancelled download.
    _server.releaseStalled();
}

QTEST_MAIN(tst_Viewer3DTerrain)
#include "tst_Viewer3DTerrain.moc"
