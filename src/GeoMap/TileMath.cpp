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
    qint64 x = std::clamp(qint64(std::floor((px + kWorldHalfSize) / span)), qint64(0), last);
    qint64 y = std::clamp(qint64(std::floor((kWorldHalfSize - py) / span)), qint64(0), last);
    // The division rounds: a point on a shared edge can land a column west or a row north of
    // where the edges tileRect draws put it. Settle it on those edges, a point on one belonging
    // to the tile east or south of it. tileRect gives a shared edge twice (a tile's west edge and
    // its west neighbour's west edge plus the span), a rounding apart: either is the edge.
    const auto westEdge = [span](qint64 column) { return double(column) * span - kWorldHalfSize; };
    const auto southEdge = [span](qint64 row) { return kWorldHalfSize - (double(row) + 1.0) * span; };
    const auto edgeEastOf = [&](qint64 column) { return std::min(westEdge(column + 1), westEdge(column) + span); };
    const auto edgeSouthOf = [&](qint64 row) { return std::max(southEdge(row), southEdge(row + 1) + span); };
    if ((x < last) && (px >= edgeEastOf(x))) {
        ++x;
    } else if ((x > 0) && (px < edgeEastOf(x - 1))) {
        --x;
    }
    if ((y < last) && (py <= edgeSouthOf(y))) {
        ++y;
    } else if ((y > 0) && (py > edgeSouthOf(y - 1))) {
        --y;
    }
    return TileKey{qint32(x), qint32(y), z};
}

} // namespace TileMath
