// The provider table and its lookups, the tile arithmetic and every family's tile address.

#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "MapProviderFamilies.h"
#include "MapProviderSettings.h"
#include "TestLogCapture.h"

#include <QtCore/QHash>
#include <QtTest/QTest>

// Checks the provider table through the static lookups of MOXMapUrlEngine, then the tile
// arithmetic and addresses of the providers it returns. Tokens reach the providers through a
// settings reader that init() points at a hash in this object, so a test sets a token by inserting
// it before asking for an address. The reader and the endpoint overrides are static state shared
// by all tests, and cleanup() resets them after each one. The Copernicus service address and
// converter are static too, but the test that sets them has to reset them itself.
class tst_MapProviders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tableOrderFixesTheMapIds();
    void lookupsOfUnknownInputWarnOrStaySilent();
    void webMercatorArithmetic();
    void tileUrls_data();
    void tileUrls();
    void addressesNeedTheirTokens();
    void tokensCannotChangeTheAddress();
    void copernicusGridAndPoints();
    void imageFormatFromSignature_data();
    void imageFormatFromSignature();
    void tileHashRoundTrip();
    void endpointOverrideRedirectsAFamily();

private:
    // Emptied before each test. A name that was not inserted reads as an empty string, which is
    // how the address table runs without tokens.
    QHash<QString, QString> _settings;
};

void tst_MapProviders::init()
{
    _settings.clear();
    MapProviderSettings::setReader([this](const QString &name) { return _settings.value(name); });
}

void tst_MapProviders::cleanup()
{
    // The reader captures this object, so it must not stay installed longer than the object lives.
    MapProviderSettings::setReader(nullptr);
    MapProvider::clearEndpointOverrides();
}

void tst_MapProviders::tableOrderFixesTheMapIds()
{
    const QList<SharedMapProvider> &providers = MOXMapUrlEngine::providers();
    QCOMPARE(providers.size(), 41);
    // The id is the position in the table plus one. Inserting or moving a row would shift the ids
    // behind it, and tile hashes carry the id, so an existing hash would then name another
    // provider. New rows belong at the end.
    for (qsizetype i = 0; i < providers.size(); ++i) {
        QCOMPARE(providers.at(i)->mapId(), int(i + 1));
    }
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(1), QStringLiteral("Google Street Map"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(7), QStringLiteral("Bing Satellite"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(37), QStringLiteral("Street Map"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(39), QStringLiteral("CustomURL Custom"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(41), QStringLiteral("Terrarium"));
    QCOMPARE(MOXMapUrlEngine::getMapIdFromProviderType(u"Street Map"), 37);
    QCOMPARE(MOXMapUrlEngine::getElevationProviderTypes(), QStringList({QStringLiteral("Copernicus"), QStringLiteral("Terrarium")}));

    int bing = 0;
    for (const SharedMapProvider &provider : providers) {
        bing += provider->isBingProvider() ? 1 : 0;
        // Id 41, Terrarium, cannot be selected as a map, yet it is listed among the elevation
        // providers above.
        QCOMPARE(provider->isSelectable(), provider->mapId() != 41);
    }
    QCOMPARE(bing, 3);
    QVERIFY(MOXMapUrlEngine::getMapProviderFromId(40)->isElevationProvider());
    QVERIFY(!MOXMapUrlEngine::getMapProviderFromId(39)->isElevationProvider());
}

void tst_MapProviders::lookupsOfUnknownInputWarnOrStaySilent()
{
    TestLogCapture log;
    // -1 is what the lookups return for "no provider", so passing it back in is not worth a
    // warning. These silent cases come first because the capture collects messages and is checked
    // for being empty below.
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(-1), QString());
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(-1), nullptr);
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromProviderType(u""), nullptr);
    QCOMPARE(MOXMapUrlEngine::getProviderTypeId(u""), -1);
    QCOMPARE(log.messages().size(), 0);

    // One past the last id, 41; the id 0 below is one before the first.
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromId(42), QString());
    QVERIFY(log.contains(QStringLiteral("map id not found:")));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(0), nullptr);
    QVERIFY(log.contains(QStringLiteral("provider not found from id:")));
    // The same empty name that getProviderTypeId() accepted silently above does warn in this
    // lookup.
    QCOMPARE(MOXMapUrlEngine::getMapIdFromProviderType(u""), -1);
    QVERIFY(log.contains(QStringLiteral("provider not found for type:")));
    // Names are matched exactly.
    QCOMPARE(MOXMapUrlEngine::getProviderTypeId(u"street map"), -1);
    QVERIFY(log.contains(QStringLiteral("type not found:")));
    // The provider is found from the first ten characters alone: 0000000007 is id 7. The digits
    // after them play no part.
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromHash(u"0000000007000000010000000200"), QStringLiteral("Bing Satellite"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromHash(u"abcdefghij"), QString());
    // Ten digits, but more than a 32-bit int can hold; the answer must be an empty name and not
    // some wrapped id.
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromHash(u"9999999999"), QString());
    QVERIFY(log.contains(QStringLiteral("provider not found from hash:")));
}

void tst_MapProviders::webMercatorArithmetic()
{
    const SharedMapProvider osm = MOXMapUrlEngine::getMapProviderFromId(37);
    // Zoom 3 has 2^3 = 8 tiles along each side, so the west edge is column 0 and the middle of the
    // world begins column 4. Rows count from the north, which puts 85 degrees in row 0.
    QCOMPARE(osm->longitudeToTileX(-180.0, 3), 0);
    QCOMPARE(osm->longitudeToTileX(0.0, 3), 4);
    QCOMPARE(osm->latitudeToTileY(0.0, 3), 4);
    QCOMPARE(osm->latitudeToTileY(85.0, 3), 0);
    QCOMPARE(osm->tileXToLongitude(4, 3), 0.0);
    // The square Web Mercator world ends at atan(sinh(pi)), about 85.0511 degrees, which is the
    // top edge of row 0 at every zoom.
    QVERIFY(qAbs(osm->tileYToLatitude(0, 1) - 85.0511287798) < 1e-6);
    // Zurich at zoom 10.
    QCOMPARE(osm->longitudeToTileX(8.5417, 10), 536);
    // The column above follows from (8.5417 + 180) / 360 * 1024 = 536.3, cut to 536. The row uses
    // the Mercator projection of the latitude instead of a linear scale.
    QCOMPARE(osm->latitudeToTileY(47.3769, 10), 358);

    // The corners are passed as west, north, east, south. Both end tiles count: columns 535 to 536
    // and rows 357 to 359 make 2 * 3 = 6 tiles.
    const MOXTileSet set = osm->tileSetForArea(10, 8.4, 47.6, 8.6, 47.2);
    QCOMPARE(set.minX, 535);
    QCOMPARE(set.maxX, 536);
    QCOMPARE(set.minY, 357);
    QCOMPARE(set.maxY, 359);
    QCOMPARE(set.tileCount, qint64(6));
    // The size is not measured. It is the tile count times a fixed figure per provider, 13652 here
    // and 2786 for Copernicus.
    QCOMPARE(set.tileSize, qint64(6) * 13652);

    // A view across the date line gives its corners the wrong way round: nothing to fetch, not
    // a negative count (the offline editor showed 18,446,743,932,371,127,969 tiles).
    const MOXTileSet across = osm->tileSetForArea(3, 170.0, 60.0, -170.0, 20.0);
    // At zoom 3, longitude 170 lies in column 7 and -170 in column 0, so last minus first plus one
    // would give -6 columns.
    QCOMPARE(across.tileCount, qint64(0));
    QCOMPARE(across.tileSize, qint64(0));
}

void tst_MapProviders::tileUrls_data()
{
    QTest::addColumn<int>("mapId");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("expected");

    // The language is taken from a provider and not written out, so the expected addresses hold
    // whatever language the provider reports.
    const QString hl = MOXMapUrlEngine::getMapProviderFromId(1)->language();
    // The server number agrees with (x + 2y) mod 4: 1 + 24690 = 24691 leaves 3. The last s
    // parameter is the start of "Galileo", with a length that agrees with (3x + y) mod 8: 12348
    // leaves 4, hence "Gali".
    QTest::newRow("google, server 3, &s= and Gali") << 1 << 1 << 12345 << 15
        << QStringLiteral("https://mt3.google.com/vt/lyrs=m&hl=%1&x=1&s=&y=12345&z=15&s=Gali&scale=1").arg(hl);
    // By the same sums 19998 mod 4 gives server 2, and 9999 mod 8 = 7 gives the whole word. The
    // extra &s= after x appears for the five-digit row above, but not for 9999 or 100000.
    QTest::newRow("google terrain, y below 10000") << 3 << 0 << 9999 << 15
        << QStringLiteral("https://mt2.google.com/vt/v=t,r&hl=%1&x=0&y=9999&z=15&s=Galileo&scale=1").arg(hl);
    QTest::newRow("google, y 100000 has no &s=") << 2 << 0 << 100000 << 17
        << QStringLiteral("https://mt0.google.com/vt/lyrs=s&hl=%1&x=0&y=100000&z=17&s=&scale=1").arg(hl);
    // Each quadkey digit is the x bit plus twice the y bit, highest bit first. x = 3 is 011 and y
    // = 5 is 101, which gives 2, 1, 3.
    QTest::newRow("bing quadkey 213, server 1") << 6 << 3 << 5 << 3
        << QStringLiteral("https://ecn.t1.tiles.virtualearth.net/tiles/r213.png?g=2981&mkt=%1").arg(hl);
    // At zoom 0 there are no bits to write, so the file name is the layer letter alone.
    QTest::newRow("bing zoom 0") << 7 << 0 << 0 << 0
        << QStringLiteral("https://ecn.t0.tiles.virtualearth.net/tiles/a.jpg?g=2981&mkt=%1").arg(hl);
    QTest::newRow("statkart y before x") << 11 << 3 << 5 << 7
        << QStringLiteral("https://cache.kartverket.no/v1/wmts/1.0.0/topo/default/webmercator/7/5/3.png");
    QTest::newRow("statkart basemap, same layer") << 12 << 3 << 5 << 7
        << QStringLiteral("https://cache.kartverket.no/v1/wmts/1.0.0/topo/default/webmercator/7/5/3.png");
    // This service counts rows from the south, so row 0 of 8 becomes 8 - 1 - 0 = 7.
    QTest::newRow("eniro row from the south") << 14 << 2 << 0 << 3
        << QStringLiteral("https://map.eniro.com/geowebcache/service/tms1.0.0/map/3/2/7.png");
    QTest::newRow("esri") << 16 << 3 << 5 << 7
        << QStringLiteral("https://services.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/7/5/3");
    QTest::newRow("mapquest") << 28 << 1 << 1 << 2 << QStringLiteral("https://otile3.mqcdn.com/tiles/1.0.0/sat/2/1/1.jpg");
    // The empty token leaves two slashes in a row; the address is still built. Outside the covered
    // columns, rows or zooms the result is an empty string, which stands for "no request".
    QTest::newRow("vworld inside its window") << 29 << 53 << 22 << 6
        << QStringLiteral("https://api.vworld.kr/req/wmts/1.0.0//Base/6/22/53.png");
    QTest::newRow("vworld x outside") << 29 << 55 << 22 << 6 << QString();
    QTest::newRow("vworld y outside") << 29 << 53 << 26 << 6 << QString();
    QTest::newRow("vworld zoom 4") << 30 << 0 << 0 << 4 << QString();
    QTest::newRow("vworld zoom 20") << 30 << 0 << 0 << 20 << QString();
    QTest::newRow("japan") << 32 << 3 << 5 << 7 << QStringLiteral("https://cyberjapandata.gsi.go.jp/xyz/seamlessphoto/7/3/5.jpg");
    QTest::newRow("osm") << 37 << 3 << 5 << 7 << QStringLiteral("https://tile.openstreetmap.org/7/3/5.png");
    // Here a missing key just drops the query part, while the providers in the last three rows
    // return no address at all without their key or token.
    QTest::newRow("openaip without key") << 38 << 3 << 5 << 7 << QStringLiteral("https://api.tiles.openaip.net/api/data/openaip/7/3/5.png");
    QTest::newRow("terrarium") << 41 << 3 << 5 << 7
        << QStringLiteral("https://s3.amazonaws.com/elevation-tiles-prod/terrarium/7/3/5.png");
    QTest::newRow("linz without key: nothing") << 36 << 3 << 5 << 7 << QString();
    QTest::newRow("mapbox without token: nothing") << 18 << 3 << 5 << 7 << QString();
    QTest::newRow("tianditu without token: nothing") << 9 << 3 << 5 << 7 << QString();
}

void tst_MapProviders::tileUrls()
{
    QFETCH(int, mapId);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, zoom);
    QFETCH(QString, expected);
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(mapId)->tileUrl(x, y, zoom), expected);
}

void tst_MapProviders::addressesNeedTheirTokens()
{
    _settings.insert(QStringLiteral("mapboxToken"), QStringLiteral("pk123"));
    _settings.insert(QStringLiteral("mapboxAccount"), QStringLiteral("acct"));
    _settings.insert(QStringLiteral("mapboxStyle"), QStringLiteral("style9"));
    _settings.insert(QStringLiteral("tiandituToken"), QStringLiteral("tdt"));
    _settings.insert(QStringLiteral("vworldToken"), QStringLiteral("vw"));
    _settings.insert(QStringLiteral("openaipToken"), QStringLiteral("oa"));
    _settings.insert(QStringLiteral("linzToken"), QStringLiteral("lz"));
    _settings.insert(QStringLiteral("esriToken"), QStringLiteral("es"));
    _settings.insert(QStringLiteral("customURL"), QStringLiteral("http://tiles.local/{zoom}/{z}/{x}/{y}/{X}.png"));

    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(18)->tileUrl(3, 5, 7),
             QStringLiteral("https://api.mapbox.com/styles/v1/mapbox/streets-v10/tiles/7/3/5?access_token=pk123"));
    // Id 26 takes account and style from the settings, where id 18 above has both fixed in its
    // path.
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(26)->tileUrl(3, 5, 7),
             QStringLiteral("https://api.mapbox.com/styles/v1/acct/style9/tiles/256/7/3/5?access_token=pk123"));
    // Server 5 agrees with (x + 2y) mod 8 = 13 mod 8, so this family spreads over more hosts than
    // the four of Google.
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(9)->tileUrl(3, 5, 7),
             QStringLiteral("https://t5.tianditu.gov.cn/DataServer?tk=tdt&T=cia_w&x=3&y=5&l=7"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(30)->tileUrl(53, 22, 6),
             QStringLiteral("https://api.vworld.kr/req/wmts/1.0.0/vw/Satellite/6/22/53.jpeg"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(38)->tileUrl(3, 5, 7),
             QStringLiteral("https://api.tiles.openaip.net/api/data/openaip/7/3/5.png?apiKey=oa"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(36)->tileUrl(3, 5, 7),
             QStringLiteral("https://basemaps.linz.govt.nz/v1/tiles/aerial/EPSG:3857/7/3/5.png?api=lz"));
    // This token is handed out separately through userToken(); a provider without one returns an
    // empty array.
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(15)->userToken(), QByteArray("es"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(37)->userToken(), QByteArray());
    // {zoom} and {z} are replaced, the upper-case {X} is left alone.
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(39)->tileUrl(3, 5, 7), QStringLiteral("http://tiles.local/7/7/3/5/{X}.png"));
}

void tst_MapProviders::tokensCannotChangeTheAddress()
{
    // Unescaped, the & would begin a new query parameter and the # would cut off the rest as a
    // fragment.
    _settings.insert(QStringLiteral("mapboxToken"), QStringLiteral("a&b=c#d"));
    // This token is a path segment, so its slash must become %2F. Otherwise it would add a level
    // to the path and ".." could step out of it.
    _settings.insert(QStringLiteral("vworldToken"), QStringLiteral("../x"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(18)->tileUrl(3, 5, 7),
             QStringLiteral("https://api.mapbox.com/styles/v1/mapbox/streets-v10/tiles/7/3/5?access_token=a%26b%3Dc%23d"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(29)->tileUrl(53, 22, 6),
             QStringLiteral("https://api.vworld.kr/req/wmts/1.0.0/..%2Fx/Base/6/22/53.png"));
}

void tst_MapProviders::copernicusGridAndPoints()
{
    const SharedMapProvider copernicus = MOXMapUrlEngine::getMapProviderFromId(40);
    // The grid has cells of 0.01 degrees counted from -180 and -90: 180.005 / 0.01 = 18000.5, cut
    // to 18000. The zoom plays no part, as the differing values 12 and 3 show. Inputs lie inside a
    // cell, so rounding at an edge cannot tip the result.
    QCOMPARE(copernicus->longitudeToTileX(0.005, 12), 18000);
    QCOMPARE(copernicus->latitudeToTileY(0.005, 3), 9000);
    // Rows grow northwards here, so minY comes from the southern corner: 137.001 / 0.01 gives
    // 13700 and 137.029 / 0.01 gives 13702. With two columns that makes 6 tiles.
    const MOXTileSet set = copernicus->tileSetForArea(5, 8.001, 47.029, 8.019, 47.001);
    QCOMPARE(set.minX, 18800);
    QCOMPARE(set.maxX, 18801);
    QCOMPARE(set.minY, 13700);
    QCOMPARE(set.maxY, 13702);
    QCOMPARE(set.tileCount, qint64(6));
    QCOMPARE(set.tileSize, qint64(6) * 2786);

    // Without the service address no request is made.
    QCOMPARE(copernicus->tileUrl(18000, 9000, 1), QString());
    CopernicusElevationProvider::setServiceBaseUrl(QStringLiteral("https://elevation.test"));
    // The points are south-west and north-east corners, latitude first, although tileUrl() takes
    // the column, i.e. longitude, first.
    QCOMPARE(copernicus->tileUrl(18000, 9000, 1), QStringLiteral("https://elevation.test/api/v1/carpet?points=0,0,0.01,0.01"));
    QCOMPARE(copernicus->tileUrl(18001, 9001, 1), QStringLiteral("https://elevation.test/api/v1/carpet?points=0.01,0.01,0.02,0.02"));
    QCOMPARE(copernicus->tileUrl(0, 0, 1), QStringLiteral("https://elevation.test/api/v1/carpet?points=-90,-180,-89.99,-179.99"));
    // cleanup() does not reset this static address, so it is cleared here before another test can
    // see it.
    CopernicusElevationProvider::setServiceBaseUrl(QString());

    // No converter installed: the conversion fails (empty), Terrarium keeps its bytes.
    const auto *elevation = static_cast<const ElevationProvider *>(copernicus.get());
    QCOMPARE(elevation->toTerrainTile(QByteArrayLiteral("{}")), QByteArray());
    CopernicusElevationProvider::setTerrainTileConverter([](const QByteArray &bytes) { return bytes + "!"; });
    QCOMPARE(elevation->toTerrainTile(QByteArrayLiteral("{}")), QByteArray("{}!"));
    // The converter is static as well and has to be removed by hand.
    CopernicusElevationProvider::setTerrainTileConverter(nullptr);
    const auto *terrarium = static_cast<const ElevationProvider *>(MOXMapUrlEngine::getMapProviderFromId(41).get());
    QCOMPARE(terrarium->toTerrainTile(QByteArrayLiteral("png")), QByteArray("png"));
}

void tst_MapProviders::imageFormatFromSignature_data()
{
    QTest::addColumn<int>("mapId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A0000");
    // Begins like a PNG but is too short to be recognised.
    QTest::newRow("two bytes") << 37 << QByteArray("\x89P") << QString();
    QTest::newRow("png from esri") << 15 << png << QStringLiteral("png");
    QTest::newRow("jpeg") << 15 << QByteArray::fromHex("FFD8FFE000") << QStringLiteral("jpg");
    QTest::newRow("gif") << 37 << QByteArray("GIF89a") << QStringLiteral("gif");
    QTest::newRow("unknown from esri") << 15 << QByteArray("hello") << QString();
    // A provider's default format never stands in for bytes that are no image.
    QTest::newRow("unknown from osm") << 37 << QByteArray("hello") << QString();
    QTest::newRow("error page from google") << 2 << QByteArray("<!DOCTYPE html><html>quota exceeded</html>") << QString();
    // The elevation providers differ from the map providers above: bytes with no known signature
    // get a fixed format, png for Terrarium and bin for Copernicus, since their data need not be
    // an image.
    QTest::newRow("unknown from terrarium") << 41 << QByteArray("serialised") << QStringLiteral("png");
    QTest::newRow("unknown from copernicus") << 40 << QByteArray("{\"data\":1}") << QStringLiteral("bin");
}

void tst_MapProviders::imageFormatFromSignature()
{
    QFETCH(int, mapId);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(mapId)->getImageFormat(bytes), format);
}

void tst_MapProviders::tileHashRoundTrip()
{
    // The fields are zero-padded to fixed widths: ten digits for the map id, eight each for x and
    // y, three for the zoom. A changed width would move the id away from where
    // getProviderTypeFromHash() reads it.
    QCOMPARE(MOXMapUrlEngine::tileHash(12, 3, 5, 7), QStringLiteral("00000000120000000300000005007"));
    // The minus sign uses one of the ten places, so the other fields stay in position.
    QCOMPARE(MOXMapUrlEngine::tileHash(-1, 3, 5, 7).left(10), QStringLiteral("-000000001"));
    QCOMPARE(MOXMapUrlEngine::getProviderTypeFromHash(MOXMapUrlEngine::tileHash(39, 1, 2, 3)), QStringLiteral("CustomURL Custom"));
}

void tst_MapProviders::endpointOverrideRedirectsAFamily()
{
    // The override is keyed by the original base address and replaces just that part; the path is
    // built as before. An empty replacement removes it again.
    MapProvider::setEndpointOverride(QStringLiteral("https://tile.openstreetmap.org"), QStringLiteral("http://127.0.0.1:8080"));
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(37)->tileUrl(1, 2, 3), QStringLiteral("http://127.0.0.1:8080/3/1/2.png"));
    MapProvider::setEndpointOverride(QStringLiteral("https://tile.openstreetmap.org"), QString());
    QCOMPARE(MOXMapUrlEngine::getMapProviderFromId(37)->tileUrl(1, 2, 3), QStringLiteral("https://tile.openstreetmap.org/3/1/2.png"));
}

QTEST_GUILESS_MAIN(tst_MapProviders)
#include "tst_MapProviders.moc"
