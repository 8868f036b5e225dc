#pragma once

#include <QtCore/QDebug>
#include <QtCore/QHashFunctions>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtPositioning/QGeoCoordinate>

// Web Mercator tile addressing on a sphere of radius 6378137 m. x grows east, y grows north;
// tile rows count from the north edge of the world.
namespace TileMath {

inline constexpr double kEarthRadius = 6378137.0;
inline constexpr double kWorldHalfSize = 20037508.342789244;
inline constexpr double kWorldSize = 40075016.68557849;
inline constexpr double kMaxLatitude = 85.05112878;
inline constexpr int kMaxZoom = 23;

struct TileKey
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 zoom = 0;

    friend bool operator==(const TileKey &a, const TileKey &b) { return a.x == b.x && a.y == b.y && a.zoom == b.zoom; }
    friend bool operator!=(const TileKey &a, const TileKey &b) { return !(a == b); }
};

inline size_t qHash(const TileKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.x, key.y, key.zoom);
}

QDebug operator<<(QDebug debug, const TileKey &key);

bool isValid(const TileKey &key);
TileKey parent(const TileKey &key);
TileKey ancestor(const TileKey &key, int levelsUp);

double tileSpan(int zoom);
QRectF tileRect(const TileKey &key);

QPointF coordinateToMercator(const QGeoCoordinate &coordinate);
QGeoCoordinate mercatorToCoordinate(const QPointF &point);
TileKey tileAtMercator(const QPointF &point, int zoom);

} // namespace TileMath

Q_DECLARE_METATYPE(TileMath::TileKey)
