// Terrarium elevation tiles: the decoding and the key arithmetic, then the fetcher against a
// loopback tile server and the real tile cache worker (checked with the sqlite3 tool).

#include "GeoMapTileServer.h"
#include "HeightField.h"
#include "SettingsTestHelpers.h"
#include "TerrariumTile.h"
#include "TerrariumTileFetcher.h"
#include "TestLogCapture.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using TileMath::TileKey;

namespace {

// Passed to the server's paths, the cache lookups and the cache hash alike, so that all of them
// speak of the same tile set.
const QString kTerrarium = QStringLiteral("Terrarium");

// Encodes in memory, in whichever format is named: the decoding test also uses it to make a JPEG.
QByteArray pngOf(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A tile of one colour, encoded as PNG. The defaults give the only size the decoder accepts; other
// sizes serve the rows that must be refused.
QByteArray uniformTile(QRgb colour, int width = 256, int height = 256)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return pngOf(image);
}

// The Terrarium pixel of a height (what the tile server writes).
QRgb encodeHeight(double height)
{
    // The offset makes every height from -32768 up non-negative, then red and green take the whole
    // metres and blue the fraction in 1/256 m. For 258.5 the value is 33026.5: red 33026 / 256 =
    // 129, green 33026 % 256 = 2, blue 0.5 * 256 = 128.
    const double value = height + 32768.0;
    const int whole = int(std::floor(value));
    return qRgb(whole / 256, whole % 256, int((value - whole) * 256.0));
}

// Text in the order zoom/x/y, while a TileKey is written {x, y, zoom}: TileKey{5, 6, 12} gives
// "12/5/6".
QString keyText(const TileKey &key)
{
    return QStringLiteral("%1/%2/%3").arg(key.zoom).arg(key.x).arg(key.y);
}

// Keeps the list's order, so a comparison of two such texts also checks in which order the keys
// come. An empty list gives an empty text.
QString keysText(const QList<TileKey> &keys)
{
    QStringList parts;
    for (const TileKey &key : keys) {
        parts.append(keyText(key));
    }
    return parts.join(QLatin1Char(' '));
}

// The tile of the given zoom under the surface's centre, moved east by `area` zoom-10 tiles (every
// test works in an area of its own, so that no test finds another's tiles in the cache).
TileKey areaTile(int area, int zoom)
{
    // Areas lie two zoom-10 tiles apart, which leaves a free column between neighbours. Area 3 at
    // zoom 10 is 6 tiles east of the centre; at zoom 12 the shift is 2 and the distance 6 << 2 =
    // 24 tiles. The zoom must be at least 10, since a negative shift is undefined.
    const TileKey centre = TileMath::tileAtMercator(GeoMapTileServer::centre(), zoom);
    const int shift = zoom - 10;
    return TileKey{centre.x + (area * 2 << shift), centre.y, zoom};
}

// A zoom-15 tile in the middle of its zoom-10 tile: its only anchor is that tile.
TileKey interiorTile15(int area)
{
    // Five zoom levels lie between 10 and 15, so a zoom-10 tile is 32 zoom-15 tiles wide and + 16
    // is its middle. The tests add at most 8 columns to the result, which reaches column 24 and
    // stays under the same anchor.
    const TileKey tile10 = areaTile(area, 10);
    return TileKey{tile10.x * 32 + 16, tile10.y * 32 + 16, 15};
}

// The name under which the server counts requests for a tile and looks up the faults set for it.
QString terrariumPath(const TileKey &key)
{
    return GeoMapTileServer::pathOf(kTerrarium, key.zoom, key.x, key.y);
}

} // namespace

// All tests share one loopback server and one cache file, and Qt Test runs the slots in the order
// they are declared. Cached tiles and request counts outlive a test, so each network test takes
// tiles of its own area and can expect exact counts. Each test builds its own fetcher, so request
// ids, waiters and held tiles start afresh.
class tst_TerrariumTileFetcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before every test function, and again for each row of a data-driven one.
    void init();

    void terrariumPixelsDecode_data();
    void terrariumPixelsDecode();
    void onlyWholeTerrariumTilesDecode_data();
    void onlyWholeTerrariumTilesDecode();
    void bilinearSamplingUsesPixelCentres_data();
    void bilinearSamplingUsesPixelCentres();
    void fetchAndAnchorKeys_data();
    void fetchAndAnchorKeys();

    void rejectedRequestsFailOnALaterTurn();
    void finePatchIsSampledFromItsZoom15Tile();
    void requestsForOneTileShareOneFetch();
    void fineTileWaitsForItsAnchors();
    void failedAnchorReleasesTheTilesHeldOnIt();
    void badAnswersFailEveryWaiterAndAreNotCached_data();
    void badAnswersFailEveryWaiterAndAreNotCached();
    void unansweredDownloadFailsAfterTheTransferTimeout();
    void cancellingTheLastWaiterAbortsTheDownload();
    void failureWarningsAreThrottled();
    void unusableCacheEntryIsReplacedFromTheNetwork();
    // Needs the tile that finePatchIsSampledFromItsZoom15Tile() downloaded, and stops the server
    // for good. A test that needs the server must therefore be declared before this one.
    void secondRunIsServedFromTheCache();
    void offlineMissingTilesFailWithoutARequest();

private:
    // Removed with its contents when the test object goes, and the cache file with it.
    QTemporaryDir _dir;
    GeoMapTileServer _server;
    // The path is kept because the tests open the same file with the sqlite helpers, beside the
    // worker that writes it.
    QString _database;
    // The zoom-17 patch whose zoom-15 tile is in the cache; written at the end of
    // finePatchIsSampledFromItsZoom15Tile(), read by secondRunIsServedFromTheCache().
    TileKey _fetchedTile{};
};

void tst_TerrariumTileFetcher::initTestCase()
{
    // Called here because QTEST_GUILESS_MAIN supplies main(), so the application object already
    // exists at this point.
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_TerrariumTileFetcher"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
    QVERIFY(_dir.isValid());
    QVERIFY(_server.start());
    // A file in a fresh temporary directory: every run starts with an empty cache, without which
    // the expected download counts would not hold.
    _database = _dir.filePath(QStringLiteral("cache.db"));
    MOXMapEngine::instance()->init(_database);
}

void tst_TerrariumTileFetcher::cleanupTestCase()
{
    // After a full run this is the second stop(), as secondRunIsServedFromTheCache() has stopped
    // the server already.
    _server.stop();
    MOXMapEngine::instance()->shutdown();
    MapProvider::clearEndpointOverrides();
    SettingsTestHelpers::destroyManager();
}

void tst_TerrariumTileFetcher::init()
{
    // Faults left by the test before would otherwise still answer for their paths. Request counts
    // and cached tiles are not reset here.
    _server.setFaults({});
}

// A pixel's height is red * 256 + green + blue / 256 - 32768. The last row: 127 * 256 + 255 + 64 /
// 256 = 32767.25, less 32768 gives -0.75.
void tst_TerrariumTileFetcher::terrariumPixelsDecode_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<float>("height");
    QTest::newRow("sea level") << qRgb(128, 0, 0) << 0.0f;
    QTest::newRow("lowest") << qRgb(0, 0, 0) << -32768.0f;
    QTest::newRow("highest") << qRgb(255, 255, 255) << 32767.99609375f;
    QTest::newRow("fractions from blue") << qRgb(129, 2, 128) << 258.5f;
    QTest::newRow("below sea level") << qRgb(127, 255, 64) << -0.75f;
}

void tst_TerrariumTileFetcher::terrariumPixelsDecode()
{
    QFETCH(QRgb, pixel);
    QFETCH(float, height);
    const QImage image = TerrariumTile::decode(uniformTile(pixel));
    QVERIFY(!image.isNull());
    const ElevationTilePyramid::Grid grid = gridFromTerrariumImage(image);
    QCOMPARE(grid.width, 256);
    QCOMPARE(grid.height, 256);
    QCOMPARE(grid.heights.size(), 65536);
    // Exact equality is right here: heights are multiples of 1/256 m below 32768 in size, which a
    // float holds without rounding.
    QVERIFY(std::all_of(grid.heights.cbegin(), grid.heights.cend(), [height](float h) { return h == height; }));
    // An arbitrary point inside the tile: where all pixels are equal, the bilinear weights must
    // add up to one and give back that height.
    QCOMPARE(sampleTerrariumBilinear(image, 0.37, 0.81), double(height));
}

// What decides is whether the bytes decode to exactly 256 x 256 pixels, not the encoding: a JPEG
// passes, while a PNG one row short does not.
void tst_TerrariumTileFetcher::onlyWholeTerrariumTilesDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");
    QImage jpeg(256, 256, QImage::Format_RGB32);
    jpeg.fill(qRgb(128, 10, 0));
    QTest::newRow("png 256") << uniformTile(qRgb(128, 0, 0)) << true;
    QTest::newRow("jpeg 256") << pngOf(jpeg, "JPG") << true;
    QTest::newRow("png 512") << uniformTile(qRgb(128, 0, 0), 512, 512) << false;
    QTest::newRow("png 256x255") << uniformTile(qRgb(128, 0, 0), 256, 255) << false;
    QTest::newRow("png 2048") << uniformTile(qRgb(128, 0, 0), 2048, 2048) << false;
    QTest::newRow("html") << QByteArray("<html><body>Tile service maintenance</body></html>") << false;
    // A PNG's signature and header chunk take 33 bytes, so these 40 still announce a 256 x 256
    // image but lack its pixels. A check of the announced size alone would let them through.
    QTest::newRow("truncated png") << uniformTile(qRgb(128, 0, 0)).left(40) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_TerrariumTileFetcher::onlyWholeTerrariumTilesDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    const QImage image = TerrariumTile::decode(bytes);
    QCOMPARE(!image.isNull(), decodes);
    if (decodes) {
        // Both encodings must come out in one pixel format, so that code reading the pixels has a
        // single layout to deal with.
        QCOMPARE(image.format(), QImage::Format_RGB32);
    }
}

void tst_TerrariumTileFetcher::bilinearSamplingUsesPixelCentres_data()
{
    // Pixel (x, y) holds x + 2 y metres: bilinear sampling reproduces the plane between pixel
    // centres and holds the edge pixels' values outside them.
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("height");
    QTest::newRow("first pixel centre") << 0.5 / 256 << 0.5 / 256 << 0.0;
    // Pixel n has its centre at (n + 0.5) / 256, so 10.75 / 256 is pixel position 10.25 and 20.25
    // / 256 is 19.75. The height there is 10.25 + 2 * 19.75 = 49.75.
    QTest::newRow("between centres") << 10.75 / 256 << 20.25 / 256 << (10.25 + 2 * 19.75);
    // u = 0 is position -0.5, west of the first centre, and is held at column 0; v is exactly the
    // centre of row 100, hence 0 + 2 * 100.
    QTest::newRow("west edge clamps") << 0.0 << 100.5 / 256 << 200.0;
    QTest::newRow("south-east corner clamps") << 1.0 << 1.0 << (255.0 + 2 * 255.0);
    // Each axis clamps by itself: u = -3 goes to column 0 and v = 7 to row 255, which gives 0 + 2
    // * 255 = 510.
    QTest::newRow("outside the tile clamps") << -3.0 << 7.0 << (2 * 255.0);
}

void tst_TerrariumTileFetcher::bilinearSamplingUsesPixelCentres()
{
    QFETCH(double, u);
    QFETCH(double, v);
    QFETCH(double, height);
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // These heights are whole metres from 0 to 765, so the encoding loses nothing and the
            // samples can be compared with the exact plane.
            image.setPixel(x, y, encodeHeight(x + 2.0 * y));
        }
    }
    QCOMPARE(sampleTerrariumBilinear(image, u, v), height);
    // A null image has no pixels to read and gives height 0 at any point.
    QCOMPARE(sampleTerrariumBilinear(QImage(), u, v), 0.0);
}

// The fetch key is the zoom-15 ancestor of a finer key, otherwise the key itself: 70001 >> 2 =
// 17500 and 46003 >> 2 = 11500. Anchors are the zoom-10 tiles over a finer key and its eight
// neighbours, without duplicates and with the key's own anchor first: 17500 >> 5 = 546 and 11500
// >> 5 = 359.
void tst_TerrariumTileFetcher::fetchAndAnchorKeys_data()
{
    QTest::addColumn<TileKey>("key");
    QTest::addColumn<QString>("fetchKey");
    QTest::addColumn<QString>("anchors");
    QTest::newRow("zoom 17 fetches its zoom-15 ancestor") << TileKey{70001, 46003, 17} << QStringLiteral("15/17500/11500")
                                                          << QStringLiteral("10/546/359");
    QTest::newRow("zoom 15 is its own fetch key") << TileKey{17500, 11500, 15} << QStringLiteral("15/17500/11500")
                                                  << QStringLiteral("10/546/359");
    QTest::newRow("zoom 10 has no anchors") << TileKey{5, 5, 10} << QStringLiteral("10/5/5") << QString();
    QTest::newRow("coarse keys have no anchors") << TileKey{1, 2, 3} << QStringLiteral("3/1/2") << QString();
    QTest::newRow("negative neighbours skipped") << TileKey{0, 0, 12} << QStringLiteral("12/0/0") << QStringLiteral("10/0/0");
    // At zoom 12 the neighbours span columns and rows 3 to 5. 3 >> 2 is 0 while 4 >> 2 and 5 >> 2
    // are 1, so the nine tiles fall under four anchors.
    QTest::newRow("four anchors at a corner") << TileKey{4, 4, 12} << QStringLiteral("12/4/4")
                                              << QStringLiteral("10/1/1 10/0/0 10/1/0 10/0/1");
    // Column 4095 is the last at zoom 12. Its eastern neighbour 4096 is left out and not taken as
    // column 0 on the other side of the world.
    QTest::newRow("east edge does not wrap") << TileKey{4095, 4095, 12} << QStringLiteral("12/4095/4095")
                                             << QStringLiteral("10/1023/1023");
    // Neighbours reach columns 4 to 6 and rows 5 to 7, and all of these shift down to 1.
    QTest::newRow("interior key, one anchor") << TileKey{5, 6, 12} << QStringLiteral("12/5/6") << QStringLiteral("10/1/1");
}

void tst_TerrariumTileFetcher::fetchAndAnchorKeys()
{
    QFETCH(TileKey, key);
    QFETCH(QString, fetchKey);
    QFETCH(QString, anchors);
    QCOMPARE(keyText(TerrariumTile::fetchKeyFor(key)), fetchKey);
    QCOMPARE(keysText(anchorKeysFor(key)), anchors);
}

void tst_TerrariumTileFetcher::rejectedRequestsFailOnALaterTurn()
{
    TestLogCapture log;
    TerrariumTileFetcher fetcher;
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);

    // Grid sizes 0, 257 and -4 are refused, and so is column 32 at zoom 5, where columns run from
    // 0 to 31.
    const int zeroGrid = fetcher.requestPatchHeights(TileKey{1, 1, 5}, 0);
    const int hugeGrid = fetcher.requestPatchHeights(TileKey{1, 1, 5}, 257);
    const int outsideWorld = fetcher.requestPatchHeights(TileKey{32, 0, 5}, 16);
    const int cancelled = fetcher.requestPatchHeights(TileKey{1, 1, 5}, -4);
    // Ids count up from 1 in each fetcher, and a refused request uses one up as well, so the
    // caller has an id to match with the later failure.
    QCOMPARE(QList<int>({zeroGrid, hugeGrid, outsideWorld, cancelled}), QList<int>({1, 2, 3, 4}));
    QCOMPARE(failed.size(), 0); // never from inside the call
    QCOMPARE(log.count(QStringLiteral("requestPatchHeights rejected: key"), QtWarningMsg), 4);
    // The event loop has not run since the request, so its failure is still pending and the
    // cancellation must drop it: three failures follow, not four.
    fetcher.cancelRequest(cancelled);

    QTRY_COMPARE(failed.size(), 3);
    QCOMPARE(failed.at(0).at(0).toInt(), zeroGrid);
    QCOMPARE(failed.at(1).at(0).toInt(), hugeGrid);
    QCOMPARE(failed.at(2).at(0).toInt(), outsideWorld);
    // A later request's failure comes after the cancelled one would have: it stays silent.
    const int later = fetcher.requestPatchHeights(TileKey{1, 1, 5}, 0);
    QTRY_COMPARE(failed.size(), 4);
    QCOMPARE(failed.at(3).at(0).toInt(), later);
    QCOMPARE(ready.size(), 0);

    // Tile requests without a height field or for keys outside the world record nothing.
    QVERIFY(!fetcher.requestTile(TileKey{1, 1, 5}));
    HeightField field;
    fetcher.setHeightField(&field);
    // Column 0 and row 0 exist at every zoom, so it is zoom 24 itself that is refused here.
    QVERIFY(!fetcher.requestTile(TileKey{0, 0, 24}));
    QVERIFY(!fetcher.requestTile(TileKey{-1, 0, 4}));
}

void tst_TerrariumTileFetcher::finePatchIsSampledFromItsZoom15Tile()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);

    // The patch holding the cone's apex: the surface's least linear part.
    const TileKey patch = TileMath::tileAtMercator(GeoMapTileServer::centre(), 17);
    // Two zoom levels up, each a halving of both coordinates; this must agree with
    // TerrariumTile::fetchKeyFor().
    const TileKey fetchKey{patch.x >> 2, patch.y >> 2, 15};
    const int id = fetcher.requestPatchHeights(patch, 16);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QCOMPARE(ready.at(0).at(0).toInt(), id);
    // Only the zoom-15 tile may be downloaded. The patch's own zoom-17 path must stay untouched,
    // as its heights are cut out of the coarser tile.
    QCOMPARE(_server.requestCount(terrariumPath(fetchKey)), 1);
    QCOMPARE(_server.requestCount(terrariumPath(patch)), 0);
    QVERIFY(log.contains(QStringLiteral("not cached, fetching from network")));

    // Vertex (i, j) lies at offset + j / 16 of a quarter tile east and i / 16 south of the
    // fetch tile's north-west corner.
    const QList<float> heights = ready.at(0).at(1).value<QList<float>>();
    // A grid of 16 cells has 17 vertices a side: 17 * 17 = 289.
    QCOMPARE(heights.size(), 289);
    const QRectF tile = TileMath::tileRect(fetchKey);
    const double west = tile.left();
    // Mercator y grows northward and QRectF::top() is the smaller y, so the north edge is top plus
    // height.
    const double north = tile.top() + tile.height();
    const double span = tile.width();
    // The low two bits are the patch's column among the four in the fetch tile: for x = 70001 they
    // are 1, an offset of a quarter tile.
    const double offsetX = (patch.x & 3) / 4.0;
    const double offsetY = (patch.y & 3) / 4.0;
    double worst = 0.0;
    for (int i = 0; i <= 16; ++i) {
        for (int j = 0; j <= 16; ++j) {
            const QPointF point(west + (offsetX + j * 0.25 / 16) * span, north - (offsetY + i * 0.25 / 16) * span);
            // Heights come row by row from the north-west corner, 17 to a row, so vertex (i, j) is
            // at i * 17 + j.
            worst = std::max(worst, std::abs(double(heights.at(i * 17 + j)) - GeoMapTileServer::heightAt(point)));
        }
    }
    // Quantisation (1/256 m) plus linear interpolation across the cone's 4.8 m pixels.
    QVERIFY2(worst < 0.5, qPrintable(QStringLiteral("worst error %1 m").arg(worst)));
    // The patch's north-west and south-east corners must differ in height, which an answer of one
    // constant height could not do.
    QVERIFY(std::abs(heights.first() - heights.last()) > 1.0f);

    // The body is stored as it came, in the default set.
    const QString cached = GeoMapTileCache::cachedTile(_database, kTerrarium, fetchKey.x, fetchKey.y, 15);
    QVERIFY2(cached.startsWith(QStringLiteral("png|")), qPrintable(cached));
    // The joins count the links between this tile and the default set, so 1 means that it is
    // linked, and linked once.
    QCOMPARE(GeoMapTileCache::sqlite(_database,
                                     QStringLiteral("SELECT COUNT(*) FROM SetTiles JOIN Tiles ON Tiles.tileID = SetTiles.tileID "
                                                    "JOIN TileSets ON TileSets.setID = SetTiles.setID WHERE Tiles.hash = '%1' AND "
                                                    "TileSets.defaultSet = 1;")
                                         .arg(GeoMapTileCache::hash(kTerrarium, fetchKey.x, fetchKey.y, 15))),
             QStringLiteral("1"));
    // Set only after all checks have passed; secondRunIsServedFromTheCache() reads this tile again
    // from the cache.
    _fetchedTile = patch;
}

void tst_TerrariumTileFetcher::requestsForOneTileShareOneFetch()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);

    const TileKey tile15 = interiorTile15(1);
    const TileKey first{tile15.x * 4 + 1, tile15.y * 4 + 2, 17};
    const TileKey second{tile15.x * 4 + 3, tile15.y * 4, 17};
    // The three requests follow each other without a return to the event loop, so the first fetch
    // is still in flight when the other two join it.
    const int firstId = fetcher.requestPatchHeights(first, 8);
    const int secondId = fetcher.requestPatchHeights(second, 4);
    QVERIFY(fetcher.requestTile(TileKey{tile15.x * 2, tile15.y * 2, 16}));
    QCOMPARE(log.count(QStringLiteral("(joining in-flight fetch)")), 2);
    // Patch heights need the fine tile alone; the second fetch comes from requestTile(), which
    // needs the anchor too.
    QCOMPARE(log.count(QStringLiteral("(starting fetch)")), 2); // the tile and its anchor

    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 30000);
    // Waiters are answered in the order they asked, each with its own grid: 9 * 9 = 81 heights for
    // size 8, 5 * 5 = 25 for size 4.
    QCOMPARE(ready.at(0).at(0).toInt(), firstId);
    QCOMPARE(ready.at(0).at(1).value<QList<float>>().size(), 81);
    QCOMPARE(ready.at(1).at(0).toInt(), secondId);
    QCOMPARE(ready.at(1).at(1).value<QList<float>>().size(), 25);
    QCOMPARE(failed.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(tile15), 30000);
    QCOMPARE(_server.requestCount(terrariumPath(tile15)), 1);

    // Everything inside the tile is there at once now, without another fetch.
    QVERIFY(fetcher.requestTile(TileKey{tile15.x * 4 + 2, tile15.y * 4 + 3, 17}));
    QVERIFY(fetcher.requestTile(tile15));
    // Still the two fetches from before: requests for a tile the height field already holds
    // succeed without a new one.
    QCOMPARE(log.count(QStringLiteral("(starting fetch)")), 2);
}

void tst_TerrariumTileFetcher::fineTileWaitsForItsAnchors()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy regions(&field, &HeightField::regionChanged);

    const TileKey tile15 = interiorTile15(2);
    // From zoom 15 to zoom 10 is five halvings; interiorTile15() makes this the tile's one anchor.
    const TileKey anchor{tile15.x >> 5, tile15.y >> 5, 10};
    _server.setFaults({{terrariumPath(anchor), QStringLiteral("delay:3")}});

    QVERIFY(fetcher.requestTile(TileKey{tile15.x * 4 + 1, tile15.y * 4 + 1, 17}));
    // The fine tile comes first and is held until its anchor is in the field.
    QTRY_COMPARE_WITH_TIMEOUT(fetcher.heldTileCount(), 1, 30000);
    QVERIFY(!field.pyramid().contains(tile15));
    QVERIFY(log.contains(QStringLiteral("holding tile 15/%1/%2 until anchors").arg(tile15.x).arg(tile15.y)));

    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(tile15), 30000);
    QVERIFY(field.pyramid().contains(anchor));
    QCOMPARE(fetcher.heldTileCount(), 0);
    // One change for each tile, and the anchor's comes first: a listener never hears of the fine
    // tile before the coarse one it rests on.
    QCOMPARE(regions.size(), 2);
    QCOMPARE(regions.at(0).at(0).toRectF(), TileMath::tileRect(anchor));
    QCOMPARE(regions.at(1).at(0).toRectF(), TileMath::tileRect(tile15));

    // The field's heights are the surface's.
    const QPointF middle = TileMath::tileRect(tile15).center();
    QVERIFY(std::abs(field.heightAt(middle) - GeoMapTileServer::heightAt(middle)) < 0.05);
}

void tst_TerrariumTileFetcher::failedAnchorReleasesTheTilesHeldOnIt()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher"), QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);

    const TileKey tile15 = interiorTile15(3);
    const TileKey anchor{tile15.x >> 5, tile15.y >> 5, 10};
    // The anchor fails, but late, so that the fine tile has arrived and is held by then.
    _server.setFaults({{terrariumPath(anchor), QStringLiteral("delay404:3")}});

    QVERIFY(fetcher.requestTile(tile15));
    QTRY_COMPARE_WITH_TIMEOUT(fetcher.heldTileCount(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(tile15), 30000);
    // The held tile goes into the field although its anchor never came: a missing anchor delays
    // fine terrain but does not withhold it.
    QVERIFY(!field.pyramid().contains(anchor));
    QCOMPARE(fetcher.heldTileCount(), 0);
    QVERIFY(log.contains(QStringLiteral("anchor 10/%1/%2 failed, released 1 held tiles").arg(anchor.x).arg(anchor.y)));

    // The failed anchor is asked for again by the next request that needs it.
    _server.setFaults({});
    // The eastern neighbour has the same anchor. The first tile would not do, as the field holds
    // it already and its request would start no fetch.
    QVERIFY(fetcher.requestTile(TileKey{tile15.x + 1, tile15.y, 15}));
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(anchor), 30000);
    // Once for the failed attempt and once for the new one.
    QCOMPARE(_server.requestCount(terrariumPath(anchor)), 2);
}

// The first two rows fail by their status, the others by their body. The last reason ends before
// the byte count, which depends on how the image was encoded.
void tst_TerrariumTileFetcher::badAnswersFailEveryWaiterAndAreNotCached_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("404") << QStringLiteral("404") << QStringLiteral("(http 404)");
    QTest::newRow("500") << QStringLiteral("500") << QStringLiteral("(http 500)");
    QTest::newRow("empty body") << QStringLiteral("empty") << QStringLiteral("network fetch returned empty body");
    QTest::newRow("html with 200") << QStringLiteral("html") << QStringLiteral("network body is not a terrarium tile, 50 bytes");
    QTest::newRow("512 x 512 image") << QStringLiteral("big") << QStringLiteral("network body is not a terrarium tile, ");
}

void tst_TerrariumTileFetcher::badAnswersFailEveryWaiterAndAreNotCached()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);

    // The function runs once for each row, so the static counter gives every row a tile of its
    // own, two columns from the last. Each row ends with its tile in the cache, and a shared tile
    // would spoil the next row's download and its count.
    static int row = 0;
    const TileKey tile = TileKey{interiorTile15(4).x + 2 * row++, interiorTile15(4).y, 15};
    _server.setFaults({{terrariumPath(tile), mode}});
    const int first = fetcher.requestPatchHeights(tile, 16);
    // The zoom-16 child is cut from the same zoom-15 tile, so this request waits on the same
    // fetch.
    const int second = fetcher.requestPatchHeights(TileKey{tile.x * 2, tile.y * 2, 16}, 16);
    QVERIFY(fetcher.requestTile(tile));

    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 30000);
    QCOMPARE(failed.at(0).at(0).toInt(), first);
    QCOMPARE(failed.at(1).at(0).toInt(), second);
    QCOMPARE(ready.size(), 0);
    QVERIFY2(log.contains(QStringLiteral("tile 15/%1/%2 failed: ").arg(tile.x).arg(tile.y)), qPrintable(log.texts().join(QLatin1Char('\n'))));
    QVERIFY(log.contains(reason));
    // Just the two patch requests count as waiters; the height field's interest in the tile does
    // not add a third.
    QVERIFY(log.contains(QStringLiteral("- failing 2 waiters")));
    QVERIFY(!field.pyramid().contains(tile));
    // A bad body must not reach the cache, or later requests would find it there in place of the
    // terrain.
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kTerrarium, tile.x, tile.y, 15), QString());

    // Nothing remembers the failure: the next request downloads again.
    _server.setFaults({});
    QVERIFY(fetcher.requestTile(tile));
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(tile), 30000);
    // One download with the fault and one without.
    QCOMPARE(_server.requestCount(terrariumPath(tile)), 2);
}

void tst_TerrariumTileFetcher::unansweredDownloadFailsAfterTheTransferTimeout()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher")});
    TerrariumTileFetcher fetcher;
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);
    const TileKey tile{interiorTile15(5).x, interiorTile15(5).y, 15};
    _server.setFaults({{terrariumPath(tile), QStringLiteral("slow")}});

    const int id = fetcher.requestPatchHeights(tile, 16);
    // The wait must be longer than the fetcher's transfer timeout, because that timeout is what
    // ends the request.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 40000);
    QCOMPARE(failed.at(0).at(0).toInt(), id);
    // No answer came, so there is no HTTP status and the message shows 0.
    QVERIFY2(log.contains(QStringLiteral("(http 0)")), qPrintable(log.texts().join(QLatin1Char('\n'))));
}

void tst_TerrariumTileFetcher::cancellingTheLastWaiterAbortsTheDownload()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);

    const TileKey tile = interiorTile15(6);
    const TileKey other{tile.x + 2, tile.y, 15};
    // The delays keep both downloads open long enough to be cancelled while they run.
    _server.setFaults({{terrariumPath(tile), QStringLiteral("delay:2")}, {terrariumPath(other), QStringLiteral("delay:2")}});

    const int first = fetcher.requestPatchHeights(tile, 16);
    const int second = fetcher.requestPatchHeights(tile, 16);
    // Once the server has seen the request, the cache lookup is over and there is a download to
    // abort.
    QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount(terrariumPath(tile)), 1, 30000);
    fetcher.cancelRequest(first);
    // The second request still waits for the tile, so the first cancellation must leave the
    // download alone.
    QVERIFY(!log.contains(QStringLiteral("cancelRequest: aborting network fetch for")));
    fetcher.cancelRequest(second);
    QVERIFY(log.contains(QStringLiteral("cancelRequest: aborting network fetch for 15/%1/%2").arg(tile.x).arg(tile.y)));
    fetcher.cancelRequest(second); // unknown by now: nothing
    fetcher.cancelRequest(12345);

    // A patch request for a tile the height field wants too leaves the download running.
    QVERIFY(fetcher.requestTile(other));
    const int third = fetcher.requestPatchHeights(other, 16);
    QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount(terrariumPath(other)), 1, 30000);
    fetcher.cancelRequest(third);
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(other), 30000);
    // The one abort is that of the first tile; cancelling the third request added none.
    QCOMPARE(log.count(QStringLiteral("cancelRequest: aborting network fetch for")), 1);
    // A cancelled request ends silently, with neither heights nor a failure.
    QCOMPARE(ready.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!field.pyramid().contains(tile));
}

void tst_TerrariumTileFetcher::failureWarningsAreThrottled()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher")});
    TerrariumTileFetcher fetcher;
    qint64 now = 500000;
    // The clock reads the local variable by reference, so adding to it moves the throttle's time
    // on without any waiting.
    fetcher.failureWarnThrottle().setClock([&now] { return now; });
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);

    const TileKey base = interiorTile15(7);
    QMap<QString, QString> faults;
    for (int i = 0; i < 5; ++i) {
        faults.insert(terrariumPath(TileKey{base.x + i, base.y, 15}), QStringLiteral("404"));
    }
    _server.setFaults(faults);

    // Fails the tile i columns east and waits for the signal. The count of failures runs on
    // through the test, so the calls must come with i = 0, 1, 2 and so on.
    const auto failOne = [&](int i) {
        (void) fetcher.requestPatchHeights(TileKey{base.x + i, base.y, 15}, 4);
        return QTest::qWaitFor([&] { return failed.size() == i + 1; }, 30000);
    };
    QVERIFY(failOne(0));
    now += 4000;
    QVERIFY(failOne(1));
    // 4000 + 5999 = 9999 ms since the first warning, one short of the interval, so this failure is
    // still suppressed.
    now += 5999;
    QVERIFY(failOne(2));
    QCOMPARE(log.count(QStringLiteral("failed: network error"), QtWarningMsg), 1);
    QCOMPARE(log.count(QStringLiteral("waiters (warning suppressed)"), QtDebugMsg), 2);

    now += 1; // ten seconds after the first warning
    QVERIFY(failOne(3));
    QCOMPARE(log.count(QStringLiteral("failed: network error"), QtWarningMsg), 2);
    // That warning counts itself and the two suppressed before it.
    QCOMPARE(log.count(QStringLiteral("waiters - 3 tiles failed since the last warning"), QtWarningMsg), 1);
    // The interval runs from the last warning printed, not from the first: 9999 ms after the
    // second one, the throttle is still closed.
    now += 9999;
    QVERIFY(failOne(4));
    QCOMPARE(log.count(QStringLiteral("failed: network error"), QtWarningMsg), 2);
    // The two from before and this last one.
    QCOMPARE(log.count(QStringLiteral("waiters (warning suppressed)"), QtDebugMsg), 3);
}

void tst_TerrariumTileFetcher::unusableCacheEntryIsReplacedFromTheNetwork()
{
    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher")});
    const TileKey tile = interiorTile15(8);
    QGeoFileTileCacheMOX::cacheTile(kTerrarium, tile.x, tile.y, 15, QByteArrayLiteral("\x89PNG broken row"), QStringLiteral("png"));
    // The text is the format and the size in bytes: the broken row is 15 bytes long.
    QCOMPARE(GeoMapTileCache::cachedTile(_database, kTerrarium, tile.x, tile.y, 15), QStringLiteral("png|15"));

    TerrariumTileFetcher fetcher;
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    (void) fetcher.requestPatchHeights(tile, 16);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QVERIFY(log.contains(QStringLiteral("tile 15/%1/%2 cached entry unusable, fetching from network").arg(tile.x).arg(tile.y)));
    QCOMPARE(_server.requestCount(terrariumPath(tile)), 1);
    // The download took the broken row's place.
    const QString cached = GeoMapTileCache::cachedTile(_database, kTerrarium, tile.x, tile.y, 15);
    // Still a PNG row, but no longer the size of the broken one, so the body was replaced and not
    // merely kept.
    QVERIFY2(cached.startsWith(QStringLiteral("png|")) && (cached != QStringLiteral("png|15")), qPrintable(cached));
}

void tst_TerrariumTileFetcher::secondRunIsServedFromTheCache()
{
    QVERIFY(TileMath::isValid(_fetchedTile));
    const TileKey fetchKey{_fetchedTile.x >> 2, _fetchedTile.y >> 2, 15};
    // Counts run on from the earlier test: one download so far, whose body must now come out of
    // the cache.
    QCOMPARE(_server.requestCount(terrariumPath(fetchKey)), 1);

    // A new run: no tile server, the cache worker started afresh on the same file.
    _server.stop();
    // The worker must give up the file before a new one opens it; what the new one knows of the
    // tile can then come only from the file.
    MOXMapEngine::instance()->shutdown();
    MOXMapEngine::instance()->init(_database);

    TestLogCapture log({QStringLiteral("GeoMap.TerrariumTileFetcher.Verbose")});
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    (void) fetcher.requestPatchHeights(_fetchedTile, 16);
    QVERIFY(fetcher.requestTile(_fetchedTile));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(field.pyramid().contains(fetchKey), 30000);
    QVERIFY(log.contains(QStringLiteral("tile 15/%1/%2 served from cache").arg(fetchKey.x).arg(fetchKey.y)));
    QVERIFY(!log.contains(QStringLiteral("tile 15/%1/%2 not cached").arg(fetchKey.x).arg(fetchKey.y)));
    const QList<float> heights = ready.at(0).at(1).value<QList<float>>();
    const QRectF tile = TileMath::tileRect(_fetchedTile);
    // 8 * 17 + 8 is vertex (8, 8) of 0 to 16 both ways, which lies at the patch's centre.
    QVERIFY(std::abs(heights.at(8 * 17 + 8) - GeoMapTileServer::heightAt(tile.center())) < 0.5);
    QCOMPARE(GeoMapTileCache::sqlite(_database, QStringLiteral("SELECT format FROM Tiles WHERE hash = '%1';")
                                                    .arg(GeoMapTileCache::hash(kTerrarium, fetchKey.x, fetchKey.y, 15))),
             QStringLiteral("png"));
}

void tst_TerrariumTileFetcher::offlineMissingTilesFailWithoutARequest()
{
    TerrariumTileFetcher fetcher;
    HeightField field;
    fetcher.setHeightField(&field);
    QSignalSpy ready(&fetcher, &HeightSource::patchHeightsReady);
    QSignalSpy failed(&fetcher, &HeightSource::patchHeightsFailed);

    // Forces the offline state before the request. It is set through a static call and outlasts
    // the fetcher, so it is set back to true further down.
    MOXTileNetworkAvailability::setForced(false);
    // No other test uses area 9, so the cache cannot supply this tile.
    const TileKey tile15 = interiorTile15(9);
    const int id = fetcher.requestPatchHeights(TileKey{tile15.x * 4, tile15.y * 4, 17}, 8);
    QCOMPARE(failed.size(), 0); // never from inside the call
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toInt(), id);
    MOXTileNetworkAvailability::setForced(true);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(_server.requestCount(terrariumPath(tile15)), 0);
}

// Runs on a QCoreApplication without a display; QImage can encode and decode without a GUI
// application.
QTEST_GUILESS_MAIN(tst_TerrariumTileFetcher)
#include "tst_TerrariumTileFetcher.moc"
