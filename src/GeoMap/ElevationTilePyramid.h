#pragma once

#include "TileMath.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>

// The resident elevation tiles of one surface: at most kCapacity tiles, least recently used
// evicted first, pinned tiles never evicted (the store grows past its cap when all are pinned).
class ElevationTilePyramid
{
public:
    static constexpr int kCapacity = 128;

    struct Grid
    {
        qint32 width = 0;
        qint32 height = 0;
        QList<float> heights; ///< row-major, row 0 along the north edge

        bool isAcceptable() const { return width > 0 && height > 0 && qint64(heights.size()) == qint64(width) * height; }
    };

    struct Lookup
    {
        const Grid *grid = nullptr;
        qint32 ancestorX = 0;
        qint32 ancestorY = 0;
        qint32 ancestorZoom = 0;
        double offsetX = 0.0;
        double offsetY = 0.0;
        double scaleX = 0.0;
        double scaleY = 0.0;

        TileMath::TileKey ancestorKey() const { return TileMath::TileKey{ancestorX, ancestorY, ancestorZoom}; }
    };

    bool insert(const TileMath::TileKey &key, Grid grid, TileMath::TileKey *evictedOut = nullptr);
    Lookup nearestResidentAncestor(const TileMath::TileKey &key);
    bool contains(const TileMath::TileKey &key) const { return _resident.contains(key); }
    bool hasResidentDescendants(const TileMath::TileKey &key) const { return _descendantCounts.value(key) > 0; }
    void setPinned(const QSet<TileMath::TileKey> &pinned) { _pinned = pinned; }
    const QSet<TileMath::TileKey> &pinned() const { return _pinned; }
    int tileCount() const { return int(_resident.size()); }

private:
    TileMath::TileKey _evictLeastRecentlyUsed();
    void _updateDescendantCounts(const TileMath::TileKey &key, int delta);

    QHash<TileMath::TileKey, Grid> _resident;
    QHash<TileMath::TileKey, int> _descendantCounts;
    QSet<TileMath::TileKey> _pinned;
    QHash<TileMath::TileKey, qint64> _lastUsed;
    qint64 _useClock = 0;
};
