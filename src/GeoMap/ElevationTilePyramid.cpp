/*
 * Stores height grids by tile key and finds the closest stored tile at or above a requested one.
 * insert() and nearestResidentAncestor() both stamp a tile from the counter _useClock, and
 * eviction takes the lowest stamp that is not pinned. _resident, _lastUsed and _descendantCounts
 * have to change together, or eviction and hasResidentDescendants() go wrong.
 */
#include "ElevationTilePyramid.h"

#include <QtCore/QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(ElevationTilePyramidVerboseLog, "GeoMap.ElevationTilePyramid.Verbose")

bool ElevationTilePyramid::insert(const TileMath::TileKey &key, Grid grid, TileMath::TileKey *evictedOut)
{
    if (!TileMath::isValid(key) || !grid.isAcceptable()) {
        return false;
    }
    const bool wasResident = _resident.contains(key);
    // Replacing the grid of a resident tile needs no room and evicts nothing. evictedOut is
    // written only when a tile was removed.
    if (!wasResident && _resident.size() >= kCapacity) {
        const TileMath::TileKey evicted = _evictLeastRecentlyUsed();
        if (TileMath::isValid(evicted) && evictedOut) {
            *evictedOut = evicted;
        }
    }
    _resident.insert(key, std::move(grid));
    _lastUsed.insert(key, ++_useClock);
    // A replaced tile is already counted in its ancestors.
    if (!wasResident) {
        _updateDescendantCounts(key, +1);
    }
    return true;
}

TileMath::TileKey ElevationTilePyramid::_evictLeastRecentlyUsed()
{
    // Zoom -1 marks "no tile", since 0/0/0 is a real key.
    const TileMath::TileKey none{0, 0, -1};
    TileMath::TileKey oldest = none;
    qint64 oldestStamp = std::numeric_limits<qint64>::max();
    for (auto it = _lastUsed.cbegin(); it != _lastUsed.cend(); ++it) {
        if (!_pinned.contains(it.key()) && it.value() < oldestStamp) {
            oldestStamp = it.value();
            oldest = it.key();
        }
    }
    if (oldest.zoom < 0) {
        qCDebug(ElevationTilePyramidVerboseLog) << "all resident tiles pinned, growing past cap, tileCount" << _resident.size();
        return none;
    }
    qCDebug(ElevationTilePyramidVerboseLog) << "evicting least-recently-used tile" << oldest << "tileCount" << _resident.size();
    _resident.remove(oldest);
    _lastUsed.remove(oldest);
    _updateDescendantCounts(oldest, -1);
    return oldest;
}

// Adds delta to each ancestor: a new tile at zoom 3 counts once at zooms 2, 1 and 0. Entries that
// reach 0 are removed.
void ElevationTilePyramid::_updateDescendantCounts(const TileMath::TileKey &key, int delta)
{
    for (int level = key.zoom - 1; level >= 0; --level) {
        const TileMath::TileKey above = TileMath::ancestor(key, key.zoom - level);
        const int count = _descendantCounts.value(above) + delta;
        if (count > 0) {
            _descendantCounts.insert(above, count);
        } else {
            _descendantCounts.remove(above);
        }
    }
}

ElevationTilePyramid::Lookup ElevationTilePyramid::nearestResidentAncestor(const TileMath::TileKey &key)
{
    if (!TileMath::isValid(key)) {
        return Lookup{};
    }
    for (int k = 0; k <= key.zoom; ++k) {
        const TileMath::TileKey candidate = TileMath::ancestor(key, k);
        const auto found = _resident.constFind(candidate);
        if (found == _resident.constEnd()) {
            continue;
        }
        _lastUsed.insert(candidate, ++_useClock);
        const double levels = std::ldexp(1.0, k);
        Lookup lookup;
        // Points into _resident, so it holds only until the next insert().
        lookup.grid = &found.value();
        lookup.ancestorX = candidate.x;
        lookup.ancestorY = candidate.y;
        lookup.ancestorZoom = candidate.zoom;
        // Position of the requested tile inside the ancestor, as a fraction. For x 13 and k 2 the
        // ancestor x is 3, so the offset is (13 - 12) / 4 = 0.25 and the scale 0.25.
        lookup.offsetX = double(key.x - (qint64(candidate.x) << k)) / levels;
        lookup.offsetY = double(key.y - (qint64(candidate.y) << k)) / levels;
        lookup.scaleX = 1.0 / levels;
        lookup.scaleY = lookup.scaleX;
        return lookup;
    }
    return Lookup{};
}
