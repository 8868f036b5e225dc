#pragma once

#include "TileMath.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtGui/QImage>

// The map images of a surface's patches: each patch's own image, substitutes built on demand for
// patches without one (a composite of its imaged children, else a crop of its nearest imaged
// ancestor) and the images of removed patches kept for their return, at most kMaxRetained of
// them, oldest dropped first. Substitutes are remembered until an image arrival or loss around
// them invalidates them; invalidation scans the substitutes that exist rather than every key
// below a patch.
class PatchImageStore
{
public:
    static constexpr int kMaxRetained = 128;
    static constexpr int kMaxAncestorLevels = 8;
    static constexpr int kCompositeSize = 256;
    static constexpr QRgb kCompositeBackground = 0xff3a4048; ///< (58, 64, 72)

    bool hasOwnImage(const TileMath::TileKey &key) const { return _own.contains(key); }
    int ownImageCount() const { return int(_own.size()); }
    int compositeCount() const { return int(_composites.size()); }
    const QList<TileMath::TileKey> &retainedKeys() const { return _retained; }

    // Stores the key's own image and invalidates the substitutes it takes part in.
    void setOwnImage(const TileMath::TileKey &key, const QImage &image);

    // The row's image: its own, else its substitute (built now when needed; *built counts it).
    QImage tileImage(const TileMath::TileKey &key, int *built = nullptr);
    bool hasTileImage(const TileMath::TileKey &key) const;

    // A patch went away: its own image (if any) joins the retained images; beyond the limit the
    // oldest retained image is dropped. Its substitute is dropped.
    void patchRemoved(const TileMath::TileKey &key);
    // A patch came back: its retained image is in use again. False when none was kept.
    bool patchReturned(const TileMath::TileKey &key);

    // Drops the substitutes that depend on the key's image: its parent's and every substitute of
    // a key 1 to kMaxAncestorLevels levels below it.
    void invalidateComposites(const TileMath::TileKey &key);
    void dropComposite(const TileMath::TileKey &key) { _composites.remove(key); }

    // Among the given keys, those whose shown image changes with the key's own image: the key,
    // its parent when it has no own image, and keys up to kMaxAncestorLevels below it without one.
    QList<int> rowsShowing(const TileMath::TileKey &key, const QList<TileMath::TileKey> &rows) const;

    // Forgets every image. True when own images were dropped.
    bool clear();

    static bool isBelow(const TileMath::TileKey &key, const TileMath::TileKey &ancestor, int maxLevels);

private:
    QImage _compositeFromChildren(const TileMath::TileKey &key) const;
    QImage _cropFromAncestor(const TileMath::TileKey &key) const;

    QHash<TileMath::TileKey, QImage> _own;
    QHash<TileMath::TileKey, QImage> _composites;
    QList<TileMath::TileKey> _retained;
};
