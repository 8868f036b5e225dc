/*
 * Turns tile coordinates into request addresses for a range of web map and elevation services.
 * Most services share a family base class whose tileUrl() builds the address, while the
 * constructors of the concrete classes only pass in the name, layer, format, average size and
 * style. User settings such as tokens are looked up during the call, so the objects themselves
 * stay constant, and an empty address means the tile is not to be requested. Service bases pass
 * through endpoint() so that test overrides apply; the user's own custom address is the exception.
 * The Copernicus provider also depends on a base address and a converter held in mutex-guarded
 * shared state, which must be set before it can deliver tiles.
 */
#include "MapProviderFamilies.h"
#include "MapProviderSettings.h"
#include "MOXNumberText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <cmath>

namespace MapProviderFamiliesDetail {

// A setting's value made safe to stand inside a URL: a token can never add query items,
// path segments or a fragment of its own.
QString urlPart(const QString &value)
{
    // Reserved characters become percent codes, so "a&b/c" turns into "a%26b%2Fc". Characters
    // outside ASCII are encoded as UTF-8 bytes first, which leaves plain ASCII and makes the
    // Latin-1 conversion lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The name must be a plain Latin-1 literal. The result is the raw text of the setting, so it has
// to go through urlPart() before it is placed in an address.
QString setting(const char *name)
{
    return MapProviderSettings::value(QLatin1String(name));
}

// Takes qint64 so that int tile indices and the 64-bit flipped row of the Eniro provider share one
// helper. QString::number() ignores the locale, so no digit grouping can slip into an address.
QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace MapProviderFamiliesDetail

using namespace MapProviderFamiliesDetail;

// ---------------------------------------------------------------------------------------------
// Google

GoogleMapProvider::GoogleMapProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle,
                                     const QString &parameterName, const QString &layerCode)
    : MapProvider(providerType, QStringLiteral("https://www.google.com/maps/preview"), imageFormat, averageSize, mapStyle)
    , _parameterName(parameterName)
    , _layerCode(layerCode)
    , _urlTemplate(QStringLiteral("https://mt%1.google.com"))
{
}

// The tile position alone decides the server and the length of the trailing word, so the same tile
// gives the same address as long as the endpoint overrides stay the same.
QString GoogleMapProvider::tileUrl(int x, int y, int zoom) const
{
    // Spreads neighbouring tiles over servers 0 to 3: x = 5, y = 3 gives 11 % 4 = 3, hence the
    // host "mt3".
    const int server = (x + (2 * y)) % 4;
    // Only rows of exactly five digits get this additional empty item ahead of "&y="; y = 9999 and
    // y = 100000 do not.
    const QString yMarker = ((y >= 10000) && (y <= 99999)) ? QStringLiteral("&s=") : QString();
    // Picks how many leading characters of the version word are sent, 0 to 7 for valid indices: x
    // = 5, y = 3 gives 18 % 8 = 2.
    const int wordLength = ((3 * x) + y) % 8;
    // The remainder takes the sign of the dividend, and QString::left() returns the whole string
    // for a negative length. The lower bound of 0 makes a negative index yield an empty word
    // instead.
    const QString word = _versionWord.left(qMax(0, wordLength));
    // The server number is filled in before endpoint() is called, so an override is compared with
    // the finished host. One registered for the common start of the hosts covers all the servers.
    return endpoint(_urlTemplate.arg(server)) + QStringLiteral("/vt/") + _parameterName + QLatin1Char('=') + _layerCode
           + QStringLiteral("&hl=") + language() + QStringLiteral("&x=") + number(x) + yMarker + QStringLiteral("&y=")
           + number(y) + QStringLiteral("&z=") + number(zoom) + QStringLiteral("&s=") + word + QStringLiteral("&scale=") + _scale;
}

// In this family the fifth argument is the parameter name and the sixth its value; together they
// form the path, here "/vt/lyrs=m".
GoogleStreetMapProvider::GoogleStreetMapProvider()
    : GoogleMapProvider(QStringLiteral("Google Street Map"), QStringLiteral("png"), 4913, MOXMapStyle::StreetMap, QStringLiteral("lyrs"), QStringLiteral("m")) {}
GoogleSatelliteMapProvider::GoogleSatelliteMapProvider()
    : GoogleMapProvider(QStringLiteral("Google Satellite"), QStringLiteral("jpg"), 56887, MOXMapStyle::SatelliteMapDay, QStringLiteral("lyrs"), QStringLiteral("s")) {}
// The terrain layer uses a different parameter name from its siblings and asks for two layer codes
// at once. The comma goes into the address unencoded.
GoogleTerrainMapProvider::GoogleTerrainMapProvider()
    : GoogleMapProvider(QStringLiteral("Google Terrain"), QStringLiteral("png"), 19391, MOXMapStyle::TerrainMap, QStringLiteral("v"), QStringLiteral("t,r")) {}
GoogleHybridMapProvider::GoogleHybridMapProvider()
    : GoogleMapProvider(QStringLiteral("Google Hybrid"), QStringLiteral("png"), 56887, MOXMapStyle::HybridMap, QStringLiteral("lyrs"), QStringLiteral("y")) {}
GoogleLabelsMapProvider::GoogleLabelsMapProvider()
    : GoogleMapProvider(QStringLiteral("Google Labels"), QStringLiteral("png"), 13652, MOXMapStyle::CustomMap, QStringLiteral("lyrs"), QStringLiteral("h")) {}

// ---------------------------------------------------------------------------------------------
// Bing

BingMapProvider::BingMapProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle,
                                 const QString &layerLetter)
    : MapProvider(providerType, QStringLiteral("https://www.bing.com/maps/"), imageFormat, averageSize, mapStyle)
    , _layerLetter(layerLetter)
    , _urlTemplate(QStringLiteral("https://ecn.t%1.tiles.virtualearth.net"))
{
}

// Interleaves the bits of x and y into one base-4 digit per zoom level, the most significant
// first. For x = 3 (011), y = 5 (101) at zoom 3 the digits are 2, 1 and 3, giving "213". The key
// length therefore equals the zoom, and zoom 0 gives an empty key.
QString BingMapProvider::quadKey(int x, int y, int zoom)
{
    QString key;
    key.reserve(qMax(0, zoom));
    // Runs from the highest bit down, because the first digit names the quarter of the whole world
    // and each further digit a quarter of the tile before it.
    for (int i = zoom; i > 0; --i) {
        char digit = '0';
        // The mask is an int, so the zoom has to stay within 31.
        const int mask = 1 << (i - 1);
        if ((x & mask) != 0) {
            digit += 1;
        }
        // The x bit counts 1 and the y bit counts 2, so the digit stays within '0' to '3'.
        if ((y & mask) != 0) {
            digit += 2;
        }
        key.append(QLatin1Char(digit));
    }
    return key;
}

// The zoom is not written out as a separate item, since the length of the quad key already carries
// it. The image format doubles as the file extension, so changing it in a constructor also changes
// the address.
QString BingMapProvider::tileUrl(int x, int y, int zoom) const
{
    const int server = (x + (2 * y)) % 4;
    return endpoint(_urlTemplate.arg(server)) + QStringLiteral("/tiles/") + _layerLetter + quadKey(x, y, zoom) + QLatin1Char('.')
           + imageFormat() + QStringLiteral("?g=") + _version + QStringLiteral("&mkt=") + language();
}

BingRoadMapProvider::BingRoadMapProvider()
    : BingMapProvider(QStringLiteral("Bing Road"), QStringLiteral("png"), 1297, MOXMapStyle::StreetMap, QStringLiteral("r")) {}
BingSatelliteMapProvider::BingSatelliteMapProvider()
    : BingMapProvider(QStringLiteral("Bing Satellite"), QStringLiteral("jpg"), 19597, MOXMapStyle::SatelliteMapDay, QStringLiteral("a")) {}
BingHybridMapProvider::BingHybridMapProvider()
    : BingMapProvider(QStringLiteral("Bing Hybrid"), QStringLiteral("jpg"), 19597, MOXMapStyle::HybridMap, QStringLiteral("h")) {}

// ---------------------------------------------------------------------------------------------
// TianDiTu

TianDiTuProvider::TianDiTuProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle,
                                   const QString &layer)
    : MapProvider(providerType, QStringLiteral("https://www.tianditu.gov.cn/"), imageFormat, averageSize, mapStyle)
    , _layer(layer)
    , _urlTemplate(QStringLiteral("https://t%1.tianditu.gov.cn"))
{
}

QString TianDiTuProvider::tileUrl(int x, int y, int zoom) const
{
    const QString token = setting("tiandituToken");
    // The service needs a token, so without one the result is empty and no request is made.
    if (token.isEmpty()) {
        return QString();
    }
    // Eight servers here rather than four: x = 5, y = 3 gives 11 % 8 = 3, and x = 6, y = 4 gives
    // 14 % 8 = 6.
    const int server = (x + (2 * y)) % 8;
    // The arg() call must stay on the bare host template. Run over the joined text, it could take
    // a percent code in the encoded token, such as "%26", for a place marker.
    return endpoint(_urlTemplate.arg(server)) + QStringLiteral("/DataServer?tk=") + urlPart(token) + QStringLiteral("&T=") + _layer
           + QStringLiteral("&x=") + number(x) + QStringLiteral("&y=") + number(y) + QStringLiteral("&l=") + number(zoom);
}

// The name is translated once, when the object is built, so a translator installed afterwards does
// not change it. As the name is also the provider type, code that looks it up has to use the
// translated text.
TianDiTuRoadProvider::TianDiTuRoadProvider()
    : TianDiTuProvider(QCoreApplication::translate("QObject", "TianDiTu Road"), QStringLiteral("png"), 1297, MOXMapStyle::StreetMap, QStringLiteral("cia_w")) {}
TianDiTuSatelliteProvider::TianDiTuSatelliteProvider()
    : TianDiTuProvider(QCoreApplication::translate("QObject", "TianDiTu Satellite"), QStringLiteral("jpg"), 19597, MOXMapStyle::SatelliteMapDay, QStringLiteral("img_w")) {}

// ---------------------------------------------------------------------------------------------
// Statkart, Svalbard, Eniro

StatkartMapProvider::StatkartMapProvider(const QString &providerType, const QString &layer)
    : MapProvider(providerType, QStringLiteral("https://norgeskart.no/"), QStringLiteral("png"), 13652, MOXMapStyle::StreetMap)
    , _layer(layer)
    , _urlTemplate(QStringLiteral("https://cache.kartverket.no"))
{
}

// The path order is zoom, row, column, so y comes before x. Swapping them would still give a
// well-formed address, but for a different tile.
QString StatkartMapProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(_urlTemplate) + QStringLiteral("/v1/wmts/1.0.0/") + _layer + QStringLiteral("/default/webmercator/") + number(zoom)
           + QLatin1Char('/') + number(y) + QLatin1Char('/') + number(x) + QStringLiteral(".png");
}

StatkartTopoMapProvider::StatkartTopoMapProvider() : StatkartMapProvider(QStringLiteral("Statkart Topo"), QStringLiteral("topo")) {}
StatkartBaseMapProvider::StatkartBaseMapProvider() : StatkartMapProvider(QStringLiteral("Statkart Basemap"), QStringLiteral("topo")) {}

SvalbardMapProvider::SvalbardMapProvider()
    : MapProvider(QStringLiteral("Svalbard Topo"), QStringLiteral("https://geodata.npolar.no/"), QStringLiteral("png"), 13652, MOXMapStyle::StreetMap)
    , _urlTemplate(QStringLiteral("https://geodata.npolar.no"))
{
}

// Also zoom, row, column, and the path ends with the column number, without a file extension.
QString SvalbardMapProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(_urlTemplate)
           + QStringLiteral("/arcgis/rest/services/Basisdata/NP_Basiskart_Svalbard_WMTS_3857/MapServer/WMTS/tile/1.0.0/"
                            "Basisdata_NP_Basiskart_Svalbard_WMTS_3857/default/default028mm/")
           + number(zoom) + QLatin1Char('/') + number(y) + QLatin1Char('/') + number(x);
}

EniroMapProvider::EniroMapProvider()
    : MapProvider(QStringLiteral("Eniro Topo"), QStringLiteral("https://www.eniro.se/"), QStringLiteral("png"), 13652, MOXMapStyle::StreetMap)
    , _urlTemplate(QStringLiteral("https://map.eniro.com"))
{
}

QString EniroMapProvider::tileUrl(int x, int y, int zoom) const
{
    // This service counts rows from the south, while the y passed in counts from the north, so the
    // row is mirrored. At zoom 3 there are 8 rows and y = 2 becomes 8 - 1 - 2 = 5. Bounding the
    // zoom to 0 to 62 keeps the 64-bit shift defined.
    const qint64 rowFromSouth = (qint64(1) << qBound(0, zoom, 62)) - 1 - y;
    return endpoint(_urlTemplate) + QStringLiteral("/geowebcache/service/tms1.0.0/map/") + number(zoom) + QLatin1Char('/') + number(x)
           + QLatin1Char('/') + number(rowFromSouth) + QLatin1Char('.') + imageFormat();
}

// ---------------------------------------------------------------------------------------------
// Esri

EsriMapProvider::EsriMapProvider(const QString &providerType, int mapStyle, const QString &serviceName)
    : MapProvider(providerType, QString(), QString(), 13652, mapStyle)
    , _serviceName(serviceName)
    , _urlTemplate(QStringLiteral("https://services.arcgisonline.com"))
{
}

// The token travels in the request header and not in the address, so it is not percent-encoded.
// Without a token the bytes are empty, which means no header, and tileUrl() still returns an
// address.
QByteArray EsriMapProvider::userToken() const
{
    return setting("esriToken").toUtf8();
}

// Zoom, row, column order, with y ahead of x. The constructor leaves referrer and image format
// empty for this family, so no extension can be taken from imageFormat() here.
QString EsriMapProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(_urlTemplate) + QStringLiteral("/ArcGIS/rest/services/") + _serviceName + QStringLiteral("/MapServer/tile/")
           + number(zoom) + QLatin1Char('/') + number(y) + QLatin1Char('/') + number(x);
}

EsriWorldStreetMapProvider::EsriWorldStreetMapProvider()
    : EsriMapProvider(QStringLiteral("Esri World Street"), MOXMapStyle::StreetMap, QStringLiteral("World_Street_Map")) {}
EsriWorldSatelliteMapProvider::EsriWorldSatelliteMapProvider()
    : EsriMapProvider(QStringLiteral("Esri World Satellite"), MOXMapStyle::SatelliteMapDay, QStringLiteral("World_Imagery")) {}
EsriTerrainMapProvider::EsriTerrainMapProvider()
    : EsriMapProvider(QStringLiteral("Esri Terrain"), MOXMapStyle::TerrainMap, QStringLiteral("World_Terrain_Base")) {}

// ---------------------------------------------------------------------------------------------
// Mapbox

MapboxMapProvider::MapboxMapProvider(const QString &providerType, quint32 averageSize, int mapStyle, const QString &styleId)
    : MapProvider(providerType, QStringLiteral("https://www.mapbox.com/"), QStringLiteral("jpg"), averageSize, mapStyle)
    , _styleId(styleId)
{
}

QString MapboxMapProvider::tileUrl(int x, int y, int zoom) const
{
    const QString token = setting("mapboxToken");
    // Checked ahead of the choice of style, because both forms of address below need the token.
    if (token.isEmpty()) {
        return QString();
    }
    const QString base = endpoint(QStringLiteral("https://api.mapbox.com"));
    // This id is a marker that never reaches an address. It selects the branch where account and
    // style come from the user's settings, and must match the text passed by the custom provider's
    // constructor.
    if (_styleId == QLatin1String("mapbox.custom")) {
        // Account and style are separate path segments, so each is encoded on its own; a slash
        // inside a setting becomes "%2F" and cannot add a segment. This form also carries the tile
        // size 256 in the path, unlike the built-in styles below.
        return base + QStringLiteral("/styles/v1/") + urlPart(setting("mapboxAccount")) + QLatin1Char('/') + urlPart(setting("mapboxStyle"))
               + QStringLiteral("/tiles/256/") + number(zoom) + QLatin1Char('/') + number(x) + QLatin1Char('/') + number(y)
               + QStringLiteral("?access_token=") + urlPart(token);
    }
    return base + QStringLiteral("/styles/v1/mapbox/") + _styleId + QStringLiteral("/tiles/") + number(zoom) + QLatin1Char('/') + number(x)
           + QLatin1Char('/') + number(y) + QStringLiteral("?access_token=") + urlPart(token);
}

MapboxStreetMapProvider::MapboxStreetMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Streets"), 5648, MOXMapStyle::StreetMap, QStringLiteral("streets-v10")) {}
MapboxLightMapProvider::MapboxLightMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Light"), 13652, MOXMapStyle::CustomMap, QStringLiteral("light-v9")) {}
MapboxDarkMapProvider::MapboxDarkMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Dark"), 13652, MOXMapStyle::CustomMap, QStringLiteral("dark-v9")) {}
MapboxSatelliteMapProvider::MapboxSatelliteMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Satellite"), 15739, MOXMapStyle::SatelliteMapDay, QStringLiteral("satellite-v9")) {}
MapboxHybridMapProvider::MapboxHybridMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Hybrid"), 15739, MOXMapStyle::HybridMap, QStringLiteral("satellite-streets-v10")) {}
MapboxStreetsBasicMapProvider::MapboxStreetsBasicMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox StreetsBasic"), 13652, MOXMapStyle::StreetMap, QStringLiteral("basic-v9")) {}
MapboxOutdoorsMapProvider::MapboxOutdoorsMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Outdoors"), 13652, MOXMapStyle::CustomMap, QStringLiteral("outdoors-v10")) {}
MapboxBrightMapProvider::MapboxBrightMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Bright"), 13652, MOXMapStyle::CustomMap, QStringLiteral("bright-v9")) {}
// The style id is the marker that tileUrl() compares with, so the two texts have to change
// together.
MapboxCustomMapProvider::MapboxCustomMapProvider() : MapboxMapProvider(QStringLiteral("Mapbox Custom"), 13652, MOXMapStyle::CustomMap, QStringLiteral("mapbox.custom")) {}

// ---------------------------------------------------------------------------------------------
// MapQuest

MapQuestMapProvider::MapQuestMapProvider(const QString &providerType, int mapStyle, const QString &layer)
    : MapProvider(providerType, QStringLiteral("https://mapquest.com/"), QStringLiteral("jpg"), 13652, mapStyle)
    , _layer(layer)
    , _urlTemplate(QStringLiteral("https://otile%1.mqcdn.com"))
{
}

QString MapQuestMapProvider::tileUrl(int x, int y, int zoom) const
{
    // For x = 2, y = 3 the sum is 8 and the server number 0; moving one column east gives server
    // 1.
    const int server = (x + (2 * y)) % 4;
    return endpoint(_urlTemplate.arg(server)) + QStringLiteral("/tiles/1.0.0/") + _layer + QLatin1Char('/') + number(zoom)
           + QLatin1Char('/') + number(x) + QLatin1Char('/') + number(y) + QLatin1Char('.') + imageFormat();
}

MapQuestMapMapProvider::MapQuestMapMapProvider() : MapQuestMapProvider(QStringLiteral("MapQuest Map"), MOXMapStyle::StreetMap, QStringLiteral("map")) {}
MapQuestSatMapProvider::MapQuestSatMapProvider() : MapQuestMapProvider(QStringLiteral("MapQuest Sat"), MOXMapStyle::SatelliteMapDay, QStringLiteral("sat")) {}

// ---------------------------------------------------------------------------------------------
// VWorld

VWorldMapProvider::VWorldMapProvider(const QString &providerType, const QString &imageFormat, int mapStyle, const QString &layer)
    : MapProvider(providerType, QStringLiteral("https://www.vworld.kr/"), imageFormat, 13652, mapStyle)
    , _layer(layer)
    , _urlTemplate(QStringLiteral("https://api.vworld.kr"))
{
}

// Tells whether the tile lies in the rectangle of indices requested from this service. The bounds
// are inclusive and scale with the zoom.
bool VWorldMapProvider::inTileWindow(int x, int y, int zoom)
{
    // Zoom levels outside 5 to 19 are refused whatever the indices are.
    if ((zoom < 5) || (zoom > 19)) {
        return false;
    }
    // Tile indices double with each zoom level, so the bounds are given for zoom 6 and scaled from
    // there. A floating-point power is used because the exponent is -1 at zoom 5, where a shift
    // would be undefined.
    const double e = std::pow(2.0, zoom - 6);
    // An allowance for the upper bounds that grows by 2 tiles per level. At zoom 7 the scale is 2
    // and this is 1, so x runs from 106 to 111 and y from 44 to 53.
    const int f = (2 * zoom) - 13;
    const double minX = std::trunc(53.0 * e);
    const double maxX = std::trunc((55.0 * e) + f);
    const double minY = std::trunc(22.0 * e);
    const double maxY = std::trunc((26.0 * e) + f);
    return (x >= minX) && (x <= maxX) && (y >= minY) && (y <= maxY);
}

QString VWorldMapProvider::tileUrl(int x, int y, int zoom) const
{
    // Tested before the address is built, so a tile outside the window gives an empty address and
    // costs no request.
    if (!inTileWindow(x, y, zoom)) {
        return QString();
    }
    // The token is a path segment here and not a query item, so a slash in it would shift the
    // layer and the indices after it; urlPart() prevents that.
    return endpoint(_urlTemplate) + QStringLiteral("/req/wmts/1.0.0/") + urlPart(setting("vworldToken")) + QLatin1Char('/') + _layer
           + QLatin1Char('/') + number(zoom) + QLatin1Char('/') + number(y) + QLatin1Char('/') + number(x) + QLatin1Char('.') + imageFormat();
}

VWorldStreetMapProvider::VWorldStreetMapProvider() : VWorldMapProvider(QStringLiteral("VWorld Street Map"), QStringLiteral("png"), MOXMapStyle::StreetMap, QStringLiteral("Base")) {}
// The format text is the file extension in the address, hence "jpeg". getImageFormat() names the
// same kind of data "jpg", so the two texts cannot be compared directly.
VWorldSatMapProvider::VWorldSatMapProvider() : VWorldMapProvider(QStringLiteral("VWorld Satellite Map"), QStringLiteral("jpeg"), MOXMapStyle::SatelliteMapDay, QStringLiteral("Satellite")) {}

// ---------------------------------------------------------------------------------------------
// Japan GSI

CyberJapanMapProvider::CyberJapanMapProvider(const QString &providerType, const QString &imageFormat, const QString &layer)
    : MapProvider(providerType, QStringLiteral("https://maps.gsi.go.jp/"), imageFormat, 13652, MOXMapStyle::StreetMap)
    , _layer(layer)
    , _urlTemplate(QStringLiteral("https://cyberjapandata.gsi.go.jp"))
{
}

// Column before row in this path. The extension comes from the image format, so each layer's
// constructor has to name the format under which that layer is requested.
QString CyberJapanMapProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(_urlTemplate) + QStringLiteral("/xyz/") + _layer + QLatin1Char('/') + number(zoom) + QLatin1Char('/') + number(x)
           + QLatin1Char('/') + number(y) + QLatin1Char('.') + imageFormat();
}

JapanStdMapProvider::JapanStdMapProvider() : CyberJapanMapProvider(QStringLiteral("Japan-GSI Contour"), QStringLiteral("png"), QStringLiteral("std")) {}
JapanSeamlessMapProvider::JapanSeamlessMapProvider() : CyberJapanMapProvider(QStringLiteral("Japan-GSI Seamless"), QStringLiteral("jpg"), QStringLiteral("seamlessphoto")) {}
JapanAnaglyphMapProvider::JapanAnaglyphMapProvider() : CyberJapanMapProvider(QStringLiteral("Japan-GSI Anaglyph"), QStringLiteral("png"), QStringLiteral("anaglyphmap_color")) {}
JapanSlopeMapProvider::JapanSlopeMapProvider() : CyberJapanMapProvider(QStringLiteral("Japan-GSI Slope"), QStringLiteral("png"), QStringLiteral("slopemap")) {}
JapanReliefMapProvider::JapanReliefMapProvider() : CyberJapanMapProvider(QStringLiteral("Japan-GSI Relief"), QStringLiteral("png"), QStringLiteral("relief")) {}

// ---------------------------------------------------------------------------------------------
// LINZ, OpenStreetMap, OpenAIP, custom URL

LINZBasemapMapProvider::LINZBasemapMapProvider()
    : MapProvider(QStringLiteral("LINZ Basemap"), QStringLiteral("https://basemaps.linz.govt.nz/"), QStringLiteral("png"), 13652, MOXMapStyle::SatelliteMapDay)
    , _urlTemplate(QStringLiteral("https://basemaps.linz.govt.nz"))
{
}

QString LINZBasemapMapProvider::tileUrl(int x, int y, int zoom) const
{
    const QString key = setting("linzToken");
    // Without a key the address is empty, so the aerial tiles are not requested at all.
    if (key.isEmpty()) {
        return QString();
    }
    return endpoint(_urlTemplate) + QStringLiteral("/v1/tiles/aerial/EPSG:3857/") + number(zoom) + QLatin1Char('/') + number(x)
           + QLatin1Char('/') + number(y) + QLatin1Char('.') + imageFormat() + QStringLiteral("?api=") + urlPart(key);
}

OpenStreetMapProvider::OpenStreetMapProvider()
    : MapProvider(QStringLiteral("Street Map"), QStringLiteral("https://www.openstreetmap.org/"), QStringLiteral("png"), 13652, MOXMapStyle::StreetMap)
    , _urlTemplate(QStringLiteral("https://tile.openstreetmap.org"))
{
}

QString OpenStreetMapProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(_urlTemplate) + QLatin1Char('/') + number(zoom) + QLatin1Char('/') + number(x) + QLatin1Char('/') + number(y)
           + QStringLiteral(".png");
}

OpenAIPMapProvider::OpenAIPMapProvider()
    : MapProvider(QStringLiteral("OpenAIP"), QStringLiteral("https://www.openaip.net/"), QStringLiteral("png"), 13652, MOXMapStyle::CustomMap)
    , _urlTemplate(QStringLiteral("https://api.tiles.openaip.net"))
{
}

QString OpenAIPMapProvider::tileUrl(int x, int y, int zoom) const
{
    QString url = endpoint(_urlTemplate) + QStringLiteral("/api/data/openaip/") + number(zoom) + QLatin1Char('/') + number(x)
                  + QLatin1Char('/') + number(y) + QStringLiteral(".png");
    // The token is optional here, unlike for TianDiTu, Mapbox and LINZ: without one the address
    // simply ends at ".png" and the tile is still requested.
    const QString token = setting("openaipToken");
    if (!token.isEmpty()) {
        url += QStringLiteral("?apiKey=") + urlPart(token);
    }
    return url;
}

CustomURLMapProvider::CustomURLMapProvider()
    : MapProvider(QStringLiteral("CustomURL Custom"), QString(), QString(), 13652, MOXMapStyle::CustomMap)
{
}

// Fills the place markers of the user's own address. With x = 5, y = 3 and zoom 4,
// "{zoom}/{x}/{y}.png" becomes "4/5/3.png". Every occurrence is replaced, and a marker that is
// absent is ignored.
QString CustomURLMapProvider::tileUrl(int x, int y, int zoom) const
{
    // Accepts both "{z}" and "{zoom}". Being static, the expression is built once, and the
    // language makes that first initialisation thread-safe.
    static const QRegularExpression zoomExpression(QStringLiteral("\\{(z|zoom)\\}"));
    // The text is a whole address, so it must not be percent-encoded, which would destroy its
    // slashes and the markers. An empty setting stays empty and so means no request.
    QString url = setting("customURL");
    url.replace(QStringLiteral("{x}"), number(x));
    url.replace(QStringLiteral("{y}"), number(y));
    url.replace(zoomExpression, number(zoom));
    return url;
}

// ---------------------------------------------------------------------------------------------
// Elevation

namespace MapProviderFamiliesDetail {

// State shared by all Copernicus providers. The base address and the converter may be set in one
// thread while another builds addresses or converts tiles, so both are touched only with the mutex
// held.
struct CopernicusHooks
{
    QMutex mutex;
    QString baseUrl;
    CopernicusElevationProvider::Converter converter;
};

// A function-local static is created on first use, in a thread-safe way, so callers do not depend
// on the initialisation order of globals in other translation units.
CopernicusHooks &copernicusHooks()
{
    static CopernicusHooks hooks;
    return hooks;
}

// Six significant digits without the noise of the cell multiplication (0.01 x 9001 is not
// exactly 90.01 in binary).
QString cellEdge(double value)
{
    // Rounding to 8 decimals removes the binary error that the multiplication and subtraction
    // leave: a result such as 0.010000000000005 becomes 0.01.
    const double rounded = std::round(value * 1e8) / 1e8;
    // Negative zero compares equal to 0.0, so the condition replaces it with plain zero and the
    // edge at the equator or the prime meridian carries no minus sign. Six digits are enough for
    // an edge such as -179.99.
    return MOXNumberText::significant(rounded == 0.0 ? 0.0 : rounded, 6);
}

} // namespace MapProviderFamiliesDetail

using namespace MapProviderFamiliesDetail;

CopernicusElevationProvider::CopernicusElevationProvider()
    : ElevationProvider(QStringLiteral("Copernicus"), QString(), QStringLiteral("bin"), 2786, MOXMapStyle::TerrainMap)
{
}

// Takes effect for addresses built afterwards. An empty address switches the provider off, since
// tileUrl() then returns an empty text.
void CopernicusElevationProvider::setServiceBaseUrl(const QString &baseUrl)
{
    QMutexLocker locker(&copernicusHooks().mutex);
    copernicusHooks().baseUrl = baseUrl;
}

QString CopernicusElevationProvider::serviceBaseUrl()
{
    QMutexLocker locker(&copernicusHooks().mutex);
    // The returned copy is made before the locker releases the mutex, so the caller never holds a
    // reference to the shared string.
    return copernicusHooks().baseUrl;
}

// Until a converter is set, toTerrainTile() returns empty bytes, which counts as a failed
// conversion.
void CopernicusElevationProvider::setTerrainTileConverter(Converter converter)
{
    QMutexLocker locker(&copernicusHooks().mutex);
    copernicusHooks().converter = std::move(converter);
}

// Columns are cells of fixed size counted eastwards from -180 degrees, so the zoom plays no part.
// With cells of 0.01 degrees, longitude 8.545 gives 188.545 / 0.01 = 18854.5 and so column 18854.
int CopernicusElevationProvider::longitudeToTileX(double longitude, int zoom) const
{
    Q_UNUSED(zoom)
    return static_cast<int>(std::floor((longitude + 180.0) / kCellDegrees));
}

// Rows count northwards from -90 degrees, the opposite direction to the image providers' web map
// rows. With cells of 0.01 degrees, latitude 47.375 falls in row 13737.
int CopernicusElevationProvider::latitudeToTileY(double latitude, int zoom) const
{
    Q_UNUSED(zoom)
    return static_cast<int>(std::floor((latitude + 90.0) / kCellDegrees));
}

// Counts the cells touched by the area, edges included. From 8.505, 47.425 to 8.535, 47.385 with
// 0.01 degree cells, the columns are 18850 to 18853 and the rows 13738 to 13742. That makes 4 x 5
// = 20 tiles and 20 x 2786 = 55720 bytes.
MOXTileSet CopernicusElevationProvider::tileSetForArea(int zoom, double topleftLon, double topleftLat, double bottomRightLon,
                                                       double bottomRightLat) const
{
    Q_UNUSED(zoom)
    MOXTileSet set;
    // These four formulas must stay in step with longitudeToTileX() and latitudeToTileY(), or the
    // counted tiles would differ from the ones looked up by position.
    set.minX = static_cast<int>(std::floor((topleftLon + 180.0) / kCellDegrees));
    set.maxX = static_cast<int>(std::floor((bottomRightLon + 180.0) / kCellDegrees));
    // As rows grow to the north, the lowest row comes from the bottom corner and the highest from
    // the top one. Exchanging them would make the range run backwards and the count 0.
    set.minY = static_cast<int>(std::floor((bottomRightLat + 90.0) / kCellDegrees));
    set.maxY = static_cast<int>(std::floor((topleftLat + 90.0) / kCellDegrees));
    set.tileCount = areaTileCount(set);
    set.tileSize = set.tileCount * static_cast<qint64>(averageSize());
    return set;
}

QString CopernicusElevationProvider::tileUrl(int x, int y, int zoom) const
{
    Q_UNUSED(zoom)
    const QString base = serviceBaseUrl();
    // No service has been set, so there is nothing to request.
    if (base.isEmpty()) {
        return QString();
    }
    // The corners go out as latitude, longitude pairs, south-west first and then north-east. With
    // 0.01 degree cells, x = 18854 and y = 13737 give "47.37,8.54,47.38,8.55".
    return endpoint(base) + QStringLiteral("/api/v1/carpet?points=") + cellEdge((y * kCellDegrees) - 90.0) + QLatin1Char(',')
           + cellEdge((x * kCellDegrees) - 180.0) + QLatin1Char(',') + cellEdge(((y + 1) * kCellDegrees) - 90.0) + QLatin1Char(',')
           + cellEdge(((x + 1) * kCellDegrees) - 180.0);
}

// Hands the downloaded bytes to the installed converter. Several threads may be in here together,
// so the converter has to cope with being run concurrently.
QByteArray CopernicusElevationProvider::toTerrainTile(const QByteArray &image) const
{
    Converter converter;
    {
        // The lock covers only the copying of the converter. Running it under the lock would hold
        // up other threads for the whole conversion, and would deadlock if the converter called
        // one of the static setters, as this mutex is not recursive.
        QMutexLocker locker(&copernicusHooks().mutex);
        converter = copernicusHooks().converter;
    }
    return converter ? converter(image) : QByteArray();
}

// The second argument serves twice: it is the referrer and also the service base from which
// tileUrl() builds its addresses, so changing it moves the requests as well.
TerrariumElevationProvider::TerrariumElevationProvider()
    : ElevationProvider(QStringLiteral("Terrarium"), QStringLiteral("https://s3.amazonaws.com/elevation-tiles-prod"), QStringLiteral("png"),
                        45000, MOXMapStyle::TerrainMap)
{
}

// Uses the ordinary zoom, column, row order and the zoom passed in, unlike the Copernicus provider
// with its fixed cells.
QString TerrariumElevationProvider::tileUrl(int x, int y, int zoom) const
{
    return endpoint(referrer()) + QStringLiteral("/terrarium/") + number(zoom) + QLatin1Char('/') + number(x) + QLatin1Char('/')
           + number(y) + QStringLiteral(".png");
}
