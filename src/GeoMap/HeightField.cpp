/*
 * Answers terrain heights from a pyramid of elevation tiles, for single points and for square
 * patches whose borders match those of their neighbours. A patch request builds a short-lived
 * sampler that reads the patch's own tile for the interior, looks up border vertices by position,
 * then spreads the border differences inward. Point queries remember the last tile found and its
 * placement, and inserting a tile drops that memory before listeners hear of the change.
 */
#include "HeightField.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(HeightFieldLog, "GeoMap.HeightField")
Q_LOGGING_CATEGORY(HeightFieldVerboseLog, "GeoMap.HeightField.Verbose")

double sampleGridBilinear(const ElevationTilePyramid::Grid &grid, double u, double v)
{
    const int w = grid.width;
    const int h = grid.height;
    if (w <= 0 || h <= 0) {
        return 0.0;
    }
    // Sample centres lie half a cell in from the edges, hence the 0.5: with w = 4 and u = 0.5, px
    // is 1.5, so samples 1 and 2 are mixed half and half.
    const double px = w * u - 0.5;
    const double py = h * v - 0.5;
    // The clamps keep the indices on the grid and the weights in 0..1, so the outer half cell
    // repeats the edge sample: at u = 0, px is -0.5, and x0 and fx both become 0.
    const int x0 = int(std::max(std::min(std::floor(px), double(w - 1)), 0.0));
    const int y0 = int(std::max(std::min(std::floor(py), double(h - 1)), 0.0));
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = std::max(std::min(px - x0, 1.0), 0.0);
    const double fy = std::max(std::min(py - y0, 1.0), 0.0);
    const auto at = [&](int c, int r) { return double(grid.heights[r * w + c]); };
    return (at(x0, y0) * (1.0 - fx) + at(x1, y0) * fx) * (1.0 - fy) + (at(x0, y1) * (1.0 - fx) + at(x1, y1) * fx) * fy;
}

// ---------------------------------------------------------------------------------------------

PatchSampler::PatchSampler(ElevationTilePyramid *pyramid, const TileMath::TileKey &key, EdgeStep *edgeStep)
    : _pyramid(pyramid)
    , _x(key.x)
    , _y(key.y)
    , _zoom(key.zoom)
    , _shift(TileMath::kMaxZoom - key.zoom)
    , _patchLookup(pyramid->nearestResidentAncestor(key))
    , _edgeStep(edgeStep)
{
}

// Positions count patch cells from the world's west and north edges. Scaling by 2^levels and
// dividing by _n turns them into tile units of the found tile: gx = 88 at zoom 10, read from tile
// 2 at zoom 9, gives 88 / 2 / 16 - 2 = 0.75. The lookup must hold a grid.
double PatchSampler::_sampleLookup(const ElevationTilePyramid::Lookup &lookup, qint64 gx, qint64 gy) const
{
    const int levels = lookup.ancestorZoom - _zoom;
    const double u = std::ldexp(double(gx), levels) / _n - lookup.ancestorX;
    const double v = std::ldexp(double(gy), levels) / _n - lookup.ancestorY;
    return sampleGridBilinear(*lookup.grid, u, v);
}

float PatchSampler::_interiorHeight(qint64 gx, qint64 gy) const
{
    if (!_patchLookup.grid) {
        return 0.0f;
    }
    return float(_sampleLookup(_patchLookup, gx, gy));
}

// A hit may be a lookup without a grid, which spares a second search over ground without data;
// callers must test the grid as well as the pointer.
const ElevationTilePyramid::Lookup *PatchSampler::_cachedLookup(const TileMath::TileKey &key) const
{
    for (int i = 0; i < _cacheSize; ++i) {
        if (_cache[i].key == key) {
            return &_cache[i].lookup;
        }
    }
    return nullptr;
}

// The max-zoom cells touching the vertex are tried in a fixed order, south-east, south-west,
// north-east, north-west, and the first with a tile wins. The choice depends on the position and
// not on the asking patch, so patches sharing the vertex agree; ownHeight affects the delta alone.
PatchSampler::EdgeVertex PatchSampler::_edgeVertex(qint64 gx, qint64 gy, float ownHeight)
{
    const qint64 limit = qint64(1) << TileMath::kMaxZoom;
    const auto candidates = [&](qint64 g, std::array<qint64, 2> &out) {
        int count = 0;
        // A vertex on a cell boundary touches the cells on both sides: with a shift of 2, g = 80
        // scales to 320 and gives cells 20 and 19, while g = 83 scales to 332 and gives cell 20
        // alone. At either world edge just the cell inside the world remains.
        const qint64 scaled = g << _shift;
        const qint64 cell = scaled / _n;
        if (cell < limit) {
            out[count++] = cell;
        }
        if (scaled % _n == 0 && cell > 0) {
            out[count++] = cell - 1;
        }
        return count;
    };
    std::array<qint64, 2> columns{};
    std::array<qint64, 2> rows{};
    const int columnCount = candidates(gx, columns);
    const int rowCount = candidates(gy, rows);

    EdgeVertex vertex;
    bool found = false;
    for (int ri = 0; ri < rowCount && !found; ++ri) {
        for (int ci = 0; ci < columnCount && !found; ++ci) {
            const qint64 column = columns[ci];
            const qint64 row = rows[ri];
            const TileMath::TileKey sameZoom{qint32(column >> _shift), qint32(row >> _shift), _zoom};
            ElevationTilePyramid::Lookup lookup;
            if (const ElevationTilePyramid::Lookup *cached = _cachedLookup(sameZoom)) {
                lookup = *cached;
            } else {
                lookup = _pyramid->nearestResidentAncestor(TileMath::TileKey{qint32(column), qint32(row), TileMath::kMaxZoom});
                // One lookup can stand for a whole tile of the patch's zoom if nothing finer is
                // resident below it; otherwise its cells may find different tiles. The border
                // touches at most the patch and its eight neighbours, which fit the nine entries.
                if (!_pyramid->hasResidentDescendants(sameZoom) && _cacheSize < int(_cache.size())) {
                    _cache[_cacheSize++] = CacheEntry{sameZoom, lookup};
                }
            }
            if (lookup.grid) {
                vertex.height = float(_sampleLookup(lookup, gx, gy));
                vertex.sourceZoom = lookup.ancestorZoom;
                found = true;
            }
        }
    }
    // If no tile was found, the height is 0 and the source zoom -1. A non-finite difference
    // becomes 0 because the blend in run() would carry it into the interior.
    const float delta = vertex.height - ownHeight;
    vertex.delta = std::isfinite(delta) ? delta : 0.0f;
    return vertex;
}

QList<float> PatchSampler::run()
{
    const int n = _n;
    _north.fill(EdgeVertex{});
    _south.fill(EdgeVertex{});
    _west.fill(EdgeVertex{});
    _east.fill(EdgeVertex{});

    QList<float> heights;
    heights.reserve((n + 1) * (n + 1));
    bool needsCorrection = false;
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const qint64 gx = qint64(n) * _x + c;
            const qint64 gy = qint64(n) * _y + r;
            const float own = _interiorHeight(gx, gy);
            if (r > 0 && r < n && c > 0 && c < n) {
                heights.append(own);
                continue;
            }
            const EdgeVertex edge = _edgeVertex(gx, gy, own);
            heights.append(edge.height);
            if (edge.delta != 0.0f) {
                needsCorrection = true;
            }
            // A corner belongs to two borders and must be stored in both, so these tests are not
            // exclusive.
            if (r == 0) {
                _north[c] = edge;
            }
            if (r == n) {
                _south[c] = edge;
            }
            if (c == 0) {
                _west[r] = edge;
            }
            if (c == n) {
                _east[r] = edge;
            }
        }
    }

    // With zero deltas all round, the border already fits the interior; the blend is skipped and
    // the caller's EdgeStep stays untouched.
    if (needsCorrection) {
        QList<float> corrections((n + 1) * (n + 1), 0.0f);
        for (int r = 1; r < n; ++r) {
            for (int c = 1; c < n; ++c) {
                // Weights are inverse squared distances to the four borders, so a delta dominates
                // beside its border and fades inward. With n = 16 and a north delta of 10 as the
                // sole difference, the vertex at r = 1, c = 8 moves by about 9.7 and the centre by
                // 2.5. No distance is zero, as r and c stay within 1..n - 1.
                const double wN = 1.0 / (double(r) * r);
                const double wS = 1.0 / (double(n - r) * (n - r));
                const double wW = 1.0 / (double(c) * c);
                const double wE = 1.0 / (double(n - c) * (n - c));
                const double sum = _south[c].delta * wS + _north[c].delta * wN + _west[r].delta * wW + _east[r].delta * wE;
                const float correction = float(sum / (wN + wS + wW + wE));
                corrections[r * (n + 1) + c] = correction;
                heights[r * (n + 1) + c] += correction;
            }
        }
        if (_edgeStep) {
            _measureEdgeStep(corrections);
        }
    }
    return heights;
}

const PatchSampler::EdgeVertex &PatchSampler::_borderEntry(int row, int col) const
{
    if (row == 0) {
        return _north[col];
    }
    if (row == _n) {
        return _south[col];
    }
    return col == _n ? _east[row] : _west[row];
}

// Looks for the largest jump left between a border delta and the correction of the interior vertex
// beside it. The caller's EdgeStep is replaced just by a larger step, so one struct can gather the
// maximum over several patches.
void PatchSampler::_measureEdgeStep(const QList<float> &corrections)
{
    const int n = _n;
    const int patchZoom = _patchLookup.grid ? _patchLookup.ancestorZoom : -1;
    const int q = n / 4;
    const auto visit = [&](int row, int col, int alongBorder) {
        // Near a corner the adjoining border pulls on the correction too, so just the middle half
        // counts: positions 4 to 12 of 16.
        if (std::min(alongBorder, n - alongBorder) < q) {
            return;
        }
        const EdgeVertex &entry = _borderEntry(row, col);
        if (entry.sourceZoom == patchZoom) {
            return;
        }
        const float inner = corrections[std::clamp(row, 1, n - 1) * (n + 1) + std::clamp(col, 1, n - 1)];
        const float step = std::abs(entry.delta - inner);
        if (step > _edgeStep->maxStep) {
            *_edgeStep = EdgeStep{step, row, col, patchZoom, entry.sourceZoom};
        }
    };
    for (int row = 0; row <= n; ++row) {
        if (row == 0 || row == n) {
            for (int col = 0; col <= n; ++col) {
                visit(row, col, col);
            }
        } else {
            visit(row, 0, row);
            visit(row, n, row);
        }
    }
}

// ---------------------------------------------------------------------------------------------

HeightField::HeightField(QObject *parent)
    : QObject(parent)
{
}

bool HeightField::insertTile(const TileMath::TileKey &key, ElevationTilePyramid::Grid grid)
{
    // Read before the grid is moved away, as the warning needs them.
    const int width = grid.width;
    const int height = grid.height;
    TileMath::TileKey evicted{0, 0, -1};
    if (!_pyramid.insert(key, std::move(grid), &evicted)) {
        qCWarning(HeightFieldLog) << "insertTile rejected: key" << key << "grid" << width << "x" << height;
        return false;
    }
    // The new tile may be finer than the remembered one, or have pushed it out, so the memory must
    // go before the signals let listeners ask for heights.
    _cachedLookup = ElevationTilePyramid::Lookup{};
    qCDebug(HeightFieldVerboseLog) << "inserted tile" << key;
    if (TileMath::isValid(evicted)) {
        qCDebug(HeightFieldVerboseLog) << "evicted tile" << evicted;
        emit regionChanged(TileMath::tileRect(evicted));
    }
    emit regionChanged(TileMath::tileRect(key));
    return true;
}

QList<float> HeightField::samplePatch(const TileMath::TileKey &key, int gridSize, PatchSampler::EdgeStep *edgeStep) const
{
    Q_UNUSED(gridSize)
    if (!TileMath::isValid(key)) {
        qCWarning(HeightFieldLog) << "samplePatch rejected: key" << key << "gridSize" << PatchSampler::kCells;
        return {};
    }
    // The sampler's tile cache lives for this one call, so it cannot go stale when tiles are
    // inserted later.
    PatchSampler sampler(&_pyramid, key, edgeStep);
    return sampler.run();
}

std::optional<double> HeightField::knownHeightAt(const QPointF &point)
{
    const TileMath::TileKey k = TileMath::tileAtMercator(point, TileMath::kMaxZoom);
    if (_cachedLookup.grid) {
        const int shift = TileMath::kMaxZoom - _cachedLookup.ancestorZoom;
        // The remembered tile covers the point if the point's max-zoom cell, shifted to the tile's
        // zoom, is that tile: with a shift of 3, k.x = 45 falls in ancestorX 5.
        if ((k.x >> shift) == _cachedLookup.ancestorX && (k.y >> shift) == _cachedLookup.ancestorY) {
            return sampleGridBilinear(*_cachedLookup.grid, (point.x() - _cachedWest) / _cachedSpan,
                                      (_cachedNorth - point.y()) / _cachedSpan);
        }
    }
    const ElevationTilePyramid::Lookup lookup = _pyramid.nearestResidentAncestor(k);
    if (!lookup.grid) {
        return std::nullopt;
    }
    const double span = TileMath::tileSpan(lookup.ancestorZoom);
    const double west = lookup.ancestorX * span - TileMath::kWorldHalfSize;
    // Rows count southward from the world's north edge, so this comes to kWorldHalfSize -
    // ancestorY * span.
    const double north = TileMath::kWorldHalfSize - (lookup.ancestorY + 1.0) * span + span;
    const double value = sampleGridBilinear(*lookup.grid, (point.x() - west) / span, (north - point.y()) / span);
    // A tile with finer ones below it is not remembered, since a later point inside it could
    // belong to one of those.
    if (!_pyramid.hasResidentDescendants(lookup.ancestorKey())) {
        _cachedLookup = lookup;
        _cachedWest = west;
        _cachedNorth = north;
        _cachedSpan = span;
    }
    return value;
}
