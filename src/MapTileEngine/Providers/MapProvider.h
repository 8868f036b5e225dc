#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QString>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MapProviderLog)

/// The map styles a provider declares (the numbering of the classic map module's map styles).
namespace MOXMapStyle {
enum Style : int {
    StreetMap = 1,
    SatelliteMapDay = 2,
    TerrainMap = 4,
    HybridMap = 5,
    CustomMap = 100,
};
} // namespace MOXMapStyle

/// The tiles of a rectangle at one zoom level: inclusive tile index bounds, the number of tiles
/// and their estimated byte size (count times the provider's average tile size).
struct MOXTileSet
{
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    qint64 tileCount = 0;
    qint64 tileSize = 0;

    MOXTileSet &operator+=(const MOXTileSet &other)
    {
        tileCount += other.tileCount;
        tileSize += other.tileSize;
        return *this;
    }
};
Q_DECLARE_METATYPE(MOXTileSet)

/// The tiles of the set's ranges, none when a range runs backwards (an area whose corners are
/// the wrong way round, as a view across the date line gives them), as a download of it fetches.
inline qint64 areaTileCount(const MOXTileSet &set)
{
    const qint64 columns = static_cast<qint64>(set.maxX) - set.minX + 1;
    const qint64 rows = static_cast<qint64>(set.maxY) - set.minY + 1;
    return (columns > 0 && rows > 0) ? columns * rows : 0;
}

/// One map or elevation source: its name (the "provider type" used everywhere), its style, its
/// tile format and tile arithmetic, and the address of one tile. Providers are immutable after
/// construction and shared between threads (see MOXMapUrlEngine for the table of all of them).
class MapProvider
{
public:
    MapProvider(const QString &providerType, const QString &referrer, const QString &imageFormat, quint32 averageSize,
                int mapStyle);
    virtual ~MapProvider();

    MapProvider(const MapProvider &) = delete;
    MapProvider &operator=(const MapProvider &) = delete;

    /// Bytes sent as the "User-Token" request header; empty: no header.
    virtual QByteArray userToken() const { return QByteArray(); }

    virtual int longitudeToTileX(double longitude, int zoom) const;
    virtual int latitudeToTileY(double latitude, int zoom) const;
    virtual double tileXToLongitude(int x, int zoom) const;
    virtual double tileYToLatitude(int y, int zoom) const;

    virtual bool isElevationProvider() const { return false; }
    virtual bool isBingProvider() const { return false; }
    /// Whether an elevation provider is offered to the user.
    virtual bool isSelectable() const { return true; }

    virtual MOXTileSet tileSetForArea(int zoom, double topleftLon, double topleftLat, double bottomRightLon,
                                      double bottomRightLat) const;

    /// The address of one tile; empty when the tile cannot be requested (a required token is
    /// missing, the tile lies outside the service's window, no address is configured).
    virtual QString tileUrl(int x, int y, int zoom) const = 0;

    /// "png", "jpg" or "gif" from the bytes' signature. Other bytes give an empty text (they are
    /// refused as a tile), except for an elevation provider, whose stored tiles are its own
    /// serialised form and take its format. Empty for fewer than 3 bytes.
    QString getImageFormat(const QByteArray &image) const;

    const QString &providerType() const { return _providerType; }
    const QString &referrer() const { return _referrer; }
    const QString &imageFormat() const { return _imageFormat; }
    quint32 averageSize() const { return _averageSize; }
    int mapStyle() const { return _mapStyle; }
    const QString &language() const { return _language; }
    int mapId() const { return _mapId; }

    /// Test support: every address built from a service base that starts with `originalBase`
    /// uses `replacement` instead (for example a local test server). An empty replacement
    /// removes the override.
    static void setEndpointOverride(const QString &originalBase, const QString &replacement);
    static void clearEndpointOverrides();

protected:
    /// The service base address after the test overrides.
    static QString endpoint(const QString &base);

private:
    const QString _providerType;
    const QString _referrer;
    const QString _imageFormat;
    const quint32 _averageSize;
    const int _mapStyle;
    const QString _language;
    const int _mapId;
};

/// A provider of terrain heights rather than images.
class ElevationProvider : public MapProvider
{
public:
    using MapProvider::MapProvider;

    bool isElevationProvider() const final { return true; }
    /// The downloaded bytes in the form stored in the cache; empty when the conversion failed.
    virtual QByteArray toTerrainTile(const QByteArray &image) const = 0;
    /// Whether the stored bytes are binary terrain tiles that terrain queries can read (a
    /// provider that stores images as they came cannot answer terrain queries).
    virtual bool deliversTerrainTiles() const { return true; }
};
