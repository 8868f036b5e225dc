#pragma once

#include "TileMath.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>

#include <functional>
#include <optional>

// Chooses the terrain patches of one view: best-first refinement of the tile quadtree by
// screen-space error, coarse far away and fine near the eye, within a fixed patch budget.
class PatchSelector
{
public:
    static constexpr double kSplitErrorPixels = 384.0;
    static constexpr int kPatchBudget = 256;

    using ErrorFunction = std::function<double(const TileMath::TileKey &)>;

    // The tiles to show for the visible ground rectangle (none when there is none), in the order
    // they left the refinement queue; never more than kPatchBudget.
    static QList<TileMath::TileKey> select(const std::optional<QRectF> &visible, const ErrorFunction &errorOf);

    // Pixels per scene unit at unit distance, for a vertical field of view in degrees and a
    // viewport height in pixels.
    static double screenScale(double verticalFieldOfView, double viewportHeight);
    // The size in screen pixels of a tile at its nearest distance from an eye above eyeGround at
    // eyeHeight.
    static double screenError(const TileMath::TileKey &key, const QPointF &eyeGround, double eyeHeight, double screenScale);

    // Strict overlap of two rectangles; rectangles that only share an edge do not overlap.
    static bool overlaps(const QRectF &a, const QRectF &b);
};
