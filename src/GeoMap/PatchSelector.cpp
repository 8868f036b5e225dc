/*
 * Refines the tile quadtree from the root, splitting the tile with the largest error first. Tiles
 * waiting in the queue and tiles already in the output together form the current selection, so
 * refinement can stop at any point by draining the queue. It stops when the largest error is small
 * enough or when the next split would exceed the budget.
 */
#include "PatchSelector.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>
#include <vector>

namespace {

const QRectF kWorld(-TileMath::kWorldHalfSize, -TileMath::kWorldHalfSize, TileMath::kWorldSize, TileMath::kWorldSize);

struct Entry
{
    double error = 0.0;
    TileMath::TileKey key;
};

// std::priority_queue keeps the greatest element on top, so "less" puts the largest error first.
struct LessError
{
    bool operator()(const Entry &a, const Entry &b) const { return a.error < b.error; }
};

using Queue = std::priority_queue<Entry, std::vector<Entry>, LessError>;

void drain(Queue &queue, QList<TileMath::TileKey> &output)
{
    while (!queue.empty()) {
        output.append(queue.top().key);
        queue.pop();
    }
}

} // namespace

bool PatchSelector::overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

QList<TileMath::TileKey> PatchSelector::select(const std::optional<QRectF> &visible, const ErrorFunction &errorOf)
{
    QList<TileMath::TileKey> output;
    if (!visible || !overlaps(*visible, kWorld)) {
        return output;
    }
    Queue queue;
    const TileMath::TileKey root{0, 0, 0};
    queue.push(Entry{errorOf(root), root});
    while (!queue.empty()) {
        const Entry top = queue.top();
        // The top has the largest error, so once it needs no split, neither does the rest. The
        // negated comparison also stops on NaN.
        if (!(top.error > kSplitErrorPixels)) {
            drain(queue, output);
            break;
        }
        if (top.key.zoom >= TileMath::kMaxZoom) {
            output.append(top.key);
            queue.pop();
            continue;
        }
        Entry children[4];
        int kept = 0;
        for (int i = 0; i < 4; ++i) {
            const TileMath::TileKey child{2 * top.key.x + (i & 1), 2 * top.key.y + (i >> 1), top.key.zoom + 1};
            if (overlaps(TileMath::tileRect(child), *visible)) {
                children[kept++] = Entry{errorOf(child), child};
            }
        }
        // The parent is still queued, hence the - 1 for the tile being replaced. With 254 queued,
        // no output and 4 children the total would be 257, so the parent is kept whole and drained
        // with the others.
        if (kept + qsizetype(queue.size()) + output.size() - 1 > kPatchBudget) {
            drain(queue, output);
            break;
        }
        queue.pop();
        for (int i = 0; i < kept; ++i) {
            queue.push(children[i]);
        }
    }
    return output;
}

// At unit distance the view is 2 * tan(fov / 2) units high: 90 degrees and 1000 pixels give 500.
double PatchSelector::screenScale(double verticalFieldOfView, double viewportHeight)
{
    return viewportHeight / (2.0 * std::tan(verticalFieldOfView * M_PI / 180.0 / 2.0));
}

double PatchSelector::screenError(const TileMath::TileKey &key, const QPointF &eyeGround, double eyeHeight, double screenScale)
{
    const QRectF rect = TileMath::tileRect(key);
    const double s = rect.width();
    const double x0 = rect.left();
    const double y0 = rect.top();
    // Distance outside the tile along x, zero when the eye is above it. A 1000 wide tile seen from
    // 1000 straight above at scale 500 measures 500 pixels and is split; its child below the eye
    // measures 250 and is not.
    const double dx = std::max({x0 - eyeGround.x(), eyeGround.x() - (x0 + s), 0.0});
    const double dy = std::max({y0 - eyeGround.y(), eyeGround.y() - (y0 + s), 0.0});
    const double r = std::hypot(std::hypot(dx, dy), eyeHeight);
    return s * screenScale / r;
}
