/*
 * Each class here turns a tile's x, y and zoom into a request address through its override of
 * tileUrl. A family class takes the values that differ between its maps as constructor arguments,
 * and its final subclasses have a constructor without arguments, so each stands for one fixed map.
 * The instance fields declared here are const: they are set at construction, and tileUrl, itself
 * const, cannot change them. The two elevation providers derive from ElevationProvider and also
 * define how a downloaded reply becomes a stored terrain tile. CopernicusElevationProvider has
 * static setters as well, whose effect is shared by the whole process.
 */
#pragma once

// The provider families. Each family knows one tile service's address scheme; its subclasses
// only pick the layer, format and style. The addresses of the services are the public ones;
// tests redirect them with MapProvider::setEndpointOverride.

#include "MapProvider.h"

#include <functional>

class GoogleMapProvider : public MapProvider
{
public:
    // The first four arguments describe the map to the rest of the engine, while parameterName and
    // layerCode are kept for building the address.
    GoogleMapProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle,
                      const QString &parameterName, const QString &layerCode);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _parameterName;
    const QString _layerCode;
    // Members are initialised in declaration order. This one may be built from the two above it,
    // but its initialiser must not read _versionWord or _scale, which are constructed later.
    const QString _urlTemplate;
    // A default member initialiser gives every Google map the same value, so a constructor need
    // not pass it.
    const QString _versionWord = QStringLiteral("Galileo");
    const QString _scale = QStringLiteral("1");
};

class GoogleStreetMapProvider final : public GoogleMapProvider { public: GoogleStreetMapProvider(); };
class GoogleSatelliteMapProvider final : public GoogleMapProvider { public: GoogleSatelliteMapProvider(); };
class GoogleTerrainMapProvider final : public GoogleMapProvider { public: GoogleTerrainMapProvider(); };
class GoogleHybridMapProvider final : public GoogleMapProvider { public: GoogleHybridMapProvider(); };
class GoogleLabelsMapProvider final : public GoogleMapProvider { public: GoogleLabelsMapProvider(); };

// Bing tiles are named by a quadkey instead of separate x and y numbers. In the public scheme each
// digit is the x bit plus twice the y bit, highest bit first: x = 3 (011) and y = 5 (101) at zoom
// 3 give "213". The length of the key therefore carries the zoom, and leading zeros matter.
class BingMapProvider : public MapProvider
{
public:
    BingMapProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle, const QString &layerLetter);
    // Final, so no Bing subclass can report anything else. Callers can recognise the family
    // without a cast.
    bool isBingProvider() const final { return true; }
    QString tileUrl(int x, int y, int zoom) const override;
    /// The quadkey of a tile: one digit per zoom level, empty at zoom 0.
    static QString quadKey(int x, int y, int zoom);

private:
    const QString _layerLetter;
    const QString _urlTemplate;
    // Held once for the family, so the road, satellite and hybrid maps cannot drift to different
    // versions.
    const QString _version = QStringLiteral("2981");
};

class BingRoadMapProvider final : public BingMapProvider { public: BingRoadMapProvider(); };
class BingSatelliteMapProvider final : public BingMapProvider { public: BingSatelliteMapProvider(); };
class BingHybridMapProvider final : public BingMapProvider { public: BingHybridMapProvider(); };

class TianDiTuProvider : public MapProvider
{
public:
    // Image format, average size and style are passed in because they may differ between maps of
    // this family.
    TianDiTuProvider(const QString &providerType, const QString &imageFormat, quint32 averageSize, int mapStyle, const QString &layer);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
    const QString _urlTemplate;
};

class TianDiTuRoadProvider final : public TianDiTuProvider { public: TianDiTuRoadProvider(); };
class TianDiTuSatelliteProvider final : public TianDiTuProvider { public: TianDiTuSatelliteProvider(); };

class StatkartMapProvider : public MapProvider
{
public:
    // Takes no image format, size or style: within this family a map is told apart by its type
    // name and layer alone.
    StatkartMapProvider(const QString &providerType, const QString &layer);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
    const QString _urlTemplate;
};

class StatkartTopoMapProvider final : public StatkartMapProvider { public: StatkartTopoMapProvider(); };
class StatkartBaseMapProvider final : public StatkartMapProvider { public: StatkartBaseMapProvider(); };

class SvalbardMapProvider final : public MapProvider
{
public:
    SvalbardMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;

private:
    // There is no layer field because this class is a single map rather than a family.
    const QString _urlTemplate;
};

class EniroMapProvider final : public MapProvider
{
public:
    EniroMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _urlTemplate;
};

// The one family in this header that overrides userToken as well as tileUrl, so its token is also
// available apart from the address.
class EsriMapProvider : public MapProvider
{
public:
    EsriMapProvider(const QString &providerType, int mapStyle, const QString &serviceName);
    // Returns the token by value as bytes.
    QByteArray userToken() const override;
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _serviceName;
    const QString _urlTemplate;
};

class EsriWorldStreetMapProvider final : public EsriMapProvider { public: EsriWorldStreetMapProvider(); };
class EsriWorldSatelliteMapProvider final : public EsriMapProvider { public: EsriWorldSatelliteMapProvider(); };
class EsriTerrainMapProvider final : public EsriMapProvider { public: EsriTerrainMapProvider(); };

// Unlike most families here it stores no address template, just the style.
// MapProviderSettings::value reads a token afresh on every call, so a token read that way must not
// be cached in a const field.
class MapboxMapProvider : public MapProvider
{
public:
    MapboxMapProvider(const QString &providerType, quint32 averageSize, int mapStyle, const QString &styleId);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    // Const, so a provider keeps the style it was constructed with. Another style needs another
    // provider object.
    const QString _styleId;
};

class MapboxStreetMapProvider final : public MapboxMapProvider { public: MapboxStreetMapProvider(); };
class MapboxLightMapProvider final : public MapboxMapProvider { public: MapboxLightMapProvider(); };
class MapboxDarkMapProvider final : public MapboxMapProvider { public: MapboxDarkMapProvider(); };
class MapboxSatelliteMapProvider final : public MapboxMapProvider { public: MapboxSatelliteMapProvider(); };
class MapboxHybridMapProvider final : public MapboxMapProvider { public: MapboxHybridMapProvider(); };
class MapboxStreetsBasicMapProvider final : public MapboxMapProvider { public: MapboxStreetsBasicMapProvider(); };
class MapboxOutdoorsMapProvider final : public MapboxMapProvider { public: MapboxOutdoorsMapProvider(); };
class MapboxBrightMapProvider final : public MapboxMapProvider { public: MapboxBrightMapProvider(); };
class MapboxCustomMapProvider final : public MapboxMapProvider { public: MapboxCustomMapProvider(); };

class MapQuestMapProvider : public MapProvider
{
public:
    MapQuestMapProvider(const QString &providerType, int mapStyle, const QString &layer);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
    const QString _urlTemplate;
};

class MapQuestMapMapProvider final : public MapQuestMapProvider { public: MapQuestMapMapProvider(); };
class MapQuestSatMapProvider final : public MapQuestMapProvider { public: MapQuestSatMapProvider(); };

// The service covers a limited area, so many valid x, y and zoom values have no tile. The window
// test is static and can be asked without a provider object; zoom 4 and zoom 20, for example, are
// both outside it.
class VWorldMapProvider : public MapProvider
{
public:
    VWorldMapProvider(const QString &providerType, const QString &imageFormat, int mapStyle, const QString &layer);
    QString tileUrl(int x, int y, int zoom) const override;
    /// The service's tile window: zoom 5 to 19 and the x/y ranges it covers.
    static bool inTileWindow(int x, int y, int zoom);

private:
    const QString _layer;
    const QString _urlTemplate;
};

class VWorldStreetMapProvider final : public VWorldMapProvider { public: VWorldStreetMapProvider(); };
class VWorldSatMapProvider final : public VWorldMapProvider { public: VWorldSatMapProvider(); };

class CyberJapanMapProvider : public MapProvider
{
public:
    // No style argument: the maps of this family differ by type name, image format and layer.
    CyberJapanMapProvider(const QString &providerType, const QString &imageFormat, const QString &layer);
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _layer;
    const QString _urlTemplate;
};

class JapanStdMapProvider final : public CyberJapanMapProvider { public: JapanStdMapProvider(); };
class JapanSeamlessMapProvider final : public CyberJapanMapProvider { public: JapanSeamlessMapProvider(); };
class JapanAnaglyphMapProvider final : public CyberJapanMapProvider { public: JapanAnaglyphMapProvider(); };
class JapanSlopeMapProvider final : public CyberJapanMapProvider { public: JapanSlopeMapProvider(); };
class JapanReliefMapProvider final : public CyberJapanMapProvider { public: JapanReliefMapProvider(); };

/// LINZ aerial imagery; the service's access key comes from the setting "linzToken" (no
/// built-in key: without one no address is built).
class LINZBasemapMapProvider final : public MapProvider
{
public:
    LINZBasemapMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _urlTemplate;
};

class OpenStreetMapProvider final : public MapProvider
{
public:
    OpenStreetMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _urlTemplate;
};

class OpenAIPMapProvider final : public MapProvider
{
public:
    OpenAIPMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;

private:
    const QString _urlTemplate;
};

/// The user's own tile server: the setting "customURL" with {x}, {y} and {z} or {zoom}.
class CustomURLMapProvider final : public MapProvider
{
public:
    // Nothing is stored here, because the address template belongs to the user and can change
    // while the provider exists.
    CustomURLMapProvider();
    QString tileUrl(int x, int y, int zoom) const override;
};

/// Heights of 0.01 by 0.01 degree cells from the elevation query service. The service address
/// and the conversion of its answer into the stored terrain tile are installed by the terrain
/// code; until then no address is built and every conversion fails.
class CopernicusElevationProvider final : public ElevationProvider
{
public:
    using Converter = std::function<QByteArray(const QByteArray &reply)>;

    CopernicusElevationProvider();

    // These overrides replace the inherited tile numbering with the 0.01 degree grid. One degree
    // spans 100 cells, so the whole globe is 36000 cells in longitude by 18000 in latitude. Both
    // directions, the area count and the address must use the same grid, or tiles would be fetched
    // for the wrong place.
    int longitudeToTileX(double longitude, int zoom) const override;
    int latitudeToTileY(double latitude, int zoom) const override;
    // The area is given by its top left and bottom right corners, longitude before latitude.
    // Swapping a pair still compiles, since all four are doubles.
    MOXTileSet tileSetForArea(int zoom, double topleftLon, double topleftLat, double bottomRightLon,
                              double bottomRightLat) const override;
    QString tileUrl(int x, int y, int zoom) const override;
    // Runs the installed converter on the service's reply, so the stored bytes differ from the
    // downloaded ones.
    QByteArray toTerrainTile(const QByteArray &image) const override;

    // Static, so one call affects every instance. The terrain code has to call this and
    // setTerrainTileConverter before the first height request.
    static void setServiceBaseUrl(const QString &baseUrl);
    static QString serviceBaseUrl();
    static void setTerrainTileConverter(Converter converter);

private:
    // 0.01 has no exact binary form, so a coordinate exactly on a cell edge can land in either
    // neighbour after a division.
    static constexpr double kCellDegrees = 0.01;
};

/// Terrarium elevation PNGs of the public elevation tile store, stored as downloaded.
class TerrariumElevationProvider final : public ElevationProvider
{
public:
    TerrariumElevationProvider();
    // Keeps this provider out of the maps a user can choose.
    bool isSelectable() const override { return false; }
    QString tileUrl(int x, int y, int zoom) const override;
    // The PNG is returned unchanged, which is why deliversTerrainTiles answers false: the stored
    // bytes still have to be decoded by whoever reads them.
    QByteArray toTerrainTile(const QByteArray &image) const override { return image; }
    bool deliversTerrainTiles() const override { return false; }
};
