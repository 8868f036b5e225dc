#include "TileMath.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

namespace TileMath {

namespace {
[[maybe_unused]] const int kKeyMetaType = qRegisterMetaType<TileKey>("TileMath::TileKey");

int clampZoom(int zoom)
{
    return std::clamp(zoom, 0, kMaxZoom);
}
} // namespace

QDebug operator<<(QDebug debug, const TileKey &key)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << key.zoom << '/' << key.x << '/' << key.y;
    return debug;
}

bool isValid(const TileKey &key)
{
    if (key.zoom < 0 || key.zoom > kMaxZoom) {
        return false;
    }
    const qint64 count = qint64(1) << key.zoom;
    return key.x >= 0 && key.x < count && key.y >= 0 && key.y < count;
}

TileKey parent(const TileKey &key)
{
    return ancestor(key, 1);
}

TileKey ancestor(const TileKey &key, int levelsUp)
{
    return TileKey{key.x >> levelsUp, key.y >> levelsUp, key.zoom - levelsUp};
}

double tileSpan(int zoom)
{
    return kWorldSize / std::ldexp(1.0, clampZoom(zoom));
}

QRectF tileRect(const TileKey &key)
{
    const double span = tileSpan(key.zoom);
    const double west = key.x * span - kWorldHalfSize;
    const double south = kWorldHalfSize - (key.y + 1.0) * span;
    return QRectF(west, south, span, span);
}

QPointF coordinateToMercator(const QGeoCoordinate &coordinate)
{
    const double latitude = std::clamp(coordinate.latitude(), -kMaxLatitude, kMaxLatitude);
    const double x = coordinate.longitude() * M_PI / 180.0 * kEarthRadius;
    const double y = std::log(std::tan(latitude * M_PI / 180.0 / 2.0 + M_PI / 4.0)) * kEarthRadius;
    return QPointF(x, y);
}

QGeoCoordinate mercatorToCoordinate(const QPointF &point)
{
    const double latitude = (2.0 * std::atan(std::exp(point.y() / kEarthRadius)) - M_PI / 2.0) * 180.0 / M_PI;
    // The world's east edge comes back a rounding sliver past 180°, which a coordinate does not
    // accept; keep the longitude inside its range.
    const double longitude = std::clamp(point.x() / kEarthRadius * 180.0 / M_PI, -180.0, 180.0);
    return QGeoCoordinate(latitude, longitude, 0.0);
}

TileKey tileAtMercator(const QPointF &point, int zoom)
{
    const int z = clampZoom(zoom);
    const double span = tileSpan(z);
    const qint64 last = (qint64(1) << z) - 1;
    const double px = std::clamp(point.x(), -kWorldHalfSize, kWorldHalfSize);
    const double py = std::clamp(point.y(), -kWorldHalfSize, kWorldHalfSize);
    const qint64 x = std::clamp(qint64(std::floor((px + kWorldHalfSize) / span)), qint64(0), last);
    const qint64 y = std::clamp(qint64(std::floor((kWorldHalfSize - py) / span)), qint64(0), last);
    return TileKey{qint32(x), qint32(y), z};
}

} // namespace TileMath
