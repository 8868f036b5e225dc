/*
 * Picks the image to show for a map tile, falling back from the tile's own image to a substitute
 * drawn from its children or cut from an ancestor. Substitutes are built from _own alone, not from
 * other substitutes, so a new image can affect the parent and the levels below it but nothing
 * further up. Retained keys stay in _own, which keeps their images usable for substitutes until
 * they are evicted. Code that changes _own must also drop the affected substitutes, or tileImage
 * keeps answering with stale ones.
 */
#include "PatchImageStore.h"

#include <QtGui/QPainter>

#include <cmath>

using TileMath::TileKey;

namespace {

constexpr int kQuadrant = PatchImageStore::kCompositeSize / 2;

// Tile (3, 5) at zoom 4 with column 1 and row 0 gives tile (7, 10) at zoom 5.
TileKey childOf(const TileKey &key, int column, int row)
{
    return TileKey{2 * key.x + column, 2 * key.y + row, key.zoom + 1};
}

int roundedInt(double value)
{
    return int(std::round(value)); // half away from zero
}

} // namespace

void PatchImageStore::setOwnImage(const TileKey &key, const QImage &image)
{
    _own.insert(key, image);
    _composites.remove(key);
    invalidateComposites(key);
}

QImage PatchImageStore::tileImage(const TileKey &key, int *built)
{
    if (const auto own = _own.constFind(key); own != _own.cend()) {
        return own.value();
    }
    if (const auto composite = _composites.constFind(key); composite != _composites.cend()) {
        return composite.value();
    }
    QImage image = _compositeFromChildren(key);
    if (image.isNull()) {
        image = _cropFromAncestor(key);
    }
    if (!image.isNull() && built) {
        ++*built;
    }
    // A null result is remembered too, so a tile with nothing to show is not searched for again
    // until an image arrives around it.
    _composites.insert(key, image);
    return image;
}

// Looks in the same places as tileImage but builds and stores nothing, so it can stay const.
bool PatchImageStore::hasTileImage(const TileKey &key) const
{
    if (_own.contains(key)) {
        return true;
    }
    if (key.zoom < TileMath::kMaxZoom) {
        for (int i = 0; i < 4; ++i) {
            if (_own.contains(childOf(key, i & 1, i >> 1))) {
                return true;
            }
        }
    }
    for (int n = 1; n <= kMaxAncestorLevels && key.zoom - n >= 0; ++n) {
        if (_own.contains(TileMath::ancestor(key, n))) {
            return true;
        }
    }
    return false;
}

void PatchImageStore::patchRemoved(const TileKey &key)
{
    if (_own.contains(key)) {
        _retained.append(key);
        while (_retained.size() > kMaxRetained) {
            const TileKey oldest = _retained.takeFirst();
            _own.remove(oldest);
            // Substitutes cut or composed from the evicted image must go with it.
            invalidateComposites(oldest);
        }
    }
    _composites.remove(key);
}

bool PatchImageStore::patchReturned(const TileKey &key)
{
    if (!_own.contains(key)) {
        return false;
    }
    // Taking the key off the retained list protects its image from eviction while the patch is in
    // use.
    _retained.removeOne(key);
    return true;
}

void PatchImageStore::invalidateComposites(const TileKey &key)
{
    if (key.zoom > 0) {
        // The parent is enough upwards because a composite looks just one level down; crops look
        // up to kMaxAncestorLevels up, hence the wider sweep below.
        _composites.remove(TileMath::parent(key));
    }
    _composites.removeIf([&key](const auto &entry) { return isBelow(entry.key(), key, kMaxAncestorLevels); });
}

QList<int> PatchImageStore::rowsShowing(const TileKey &key, const QList<TileKey> &rows) const
{
    const bool hasParent = key.zoom > 0;
    const TileKey parentKey = hasParent ? TileMath::parent(key) : TileKey{};
    QList<int> shown;
    for (int row = 0; row < rows.size(); ++row) {
        const TileKey &rowKey = rows.at(row);
        if (rowKey == key) {
            shown.append(row);
        } else if (hasParent && rowKey == parentKey) {
            if (!_own.contains(rowKey)) {
                shown.append(row);
            }
        } else if (isBelow(rowKey, key, kMaxAncestorLevels) && !_own.contains(rowKey)) {
            shown.append(row);
        }
    }
    return shown;
}

bool PatchImageStore::clear()
{
    const bool hadImages = !_own.isEmpty();
    _own.clear();
    _composites.clear();
    _retained.clear();
    return hadImages;
}

// Tile (13, 6) at zoom 4 is below (3, 1) at zoom 2: levels is 2, 13 >> 2 is 3 and 6 >> 2 is 1. The
// range test comes first so that a negative count is never used as a shift.
bool PatchImageStore::isBelow(const TileKey &key, const TileKey &ancestor, int maxLevels)
{
    const int levels = key.zoom - ancestor.zoom;
    return levels >= 1 && levels <= maxLevels && (key.x >> levels) == ancestor.x && (key.y >> levels) == ancestor.y;
}

QImage PatchImageStore::_compositeFromChildren(const TileKey &key) const
{
    if (key.zoom >= TileMath::kMaxZoom) {
        return QImage();
    }
    QImage composite;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const auto child = _own.constFind(childOf(key, column, row));
            if (child == _own.cend()) {
                continue;
            }
            // Creating the canvas at the first child found leaves the result null when there is
            // none, which sends tileImage on to the crop. Quadrants without a child keep the
            // background colour.
            if (composite.isNull()) {
                composite = QImage(kCompositeSize, kCompositeSize, QImage::Format_RGBA8888);
                composite.fill(QColor::fromRgba(kCompositeBackground));
            }
            QPainter painter(&composite);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(column * kQuadrant, row * kQuadrant, kQuadrant, kQuadrant), child.value());
        }
    }
    return composite;
}

QImage PatchImageStore::_cropFromAncestor(const TileKey &key) const
{
    for (int n = 1; n <= kMaxAncestorLevels && key.zoom - n >= 0; ++n) {
        const TileKey ancestorKey = TileMath::ancestor(key, n);
        const auto ancestor = _own.constFind(ancestorKey);
        if (ancestor == _own.cend()) {
            continue;
        }
        const QImage &image = ancestor.value();
        const double scale = double(1 << n);
        const int width = std::max(1, roundedInt(image.width() / scale));
        const int height = std::max(1, roundedInt(image.height() / scale));
        // For tile x 13 cut from ancestor x 3 two levels up, the offset is 13 - 12 = 1 tile, so a
        // 256 pixel wide image is cut from pixel 64 with width 64. The 64-bit shift avoids
        // overflow.
        const int left = roundedInt((key.x - (qint64(ancestorKey.x) << n)) * image.width() / scale);
        const int top = roundedInt((key.y - (qint64(ancestorKey.y) << n)) * image.height() / scale);
        return image.copy(left, top, width, height);
    }
    return QImage();
}
