#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QMetaType>

/// One tile of one map type: the provider's map id, the tile column, row and zoom level.
struct MOXTileSpec
{
    int mapId = -1;
    int x = 0;
    int y = 0;
    int zoom = 0;

    friend bool operator==(const MOXTileSpec &a, const MOXTileSpec &b)
    {
        return (a.mapId == b.mapId) && (a.x == b.x) && (a.y == b.y) && (a.zoom == b.zoom);
    }
    friend bool operator!=(const MOXTileSpec &a, const MOXTileSpec &b) { return !(a == b); }
    friend size_t qHash(const MOXTileSpec &spec, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, spec.mapId, spec.x, spec.y, spec.zoom);
    }
};
Q_DECLARE_METATYPE(MOXTileSpec)
