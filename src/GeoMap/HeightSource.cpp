/*
 * Computes heights from a formula and hands them out in two ways: as patch grids by signal, or as
 * tiles put into the height field. Patch heights are worked out at once and parked under their
 * request id until a zero timer delivers them, so callers have the id before the signal comes.
 * Whoever removes the parked entry first, delivery or cancelling, settles the request.
 */
#include "HeightSource.h"

#include "HeightField.h"

#include <QtCore/QTimer>
#include <QtCore/QtMath>

#include <array>
#include <cmath>

HeightSource::HeightSource(QObject *parent)
    : QObject(parent)
{
}

int ProceduralHeightSource::requestPatchHeights(const TileMath::TileKey &key, int gridSize)
{
    const int id = _takeRequestId();
    if (gridSize <= 0) {
        _pending.insert(id, {});
        // The failure also waits for the event loop, and stays silent if the request was cancelled
        // meanwhile.
        QTimer::singleShot(0, this, [this, id] {
            if (_pending.remove(id)) {
                emit patchHeightsFailed(id);
            }
        });
        return id;
    }
    const TileMath::TileKey clamped{key.x, key.y, std::clamp(key.zoom, 0, TileMath::kMaxZoom)};
    const QRectF rect = TileMath::tileRect(clamped);
    const double span = rect.width();
    const double west = rect.left();
    // Mercator y grows northward, so top() is the south edge and north lies one span above it.
    const double north = rect.top() + span;
    QList<float> heights;
    heights.reserve((gridSize + 1) * (gridSize + 1));
    for (int i = 0; i <= gridSize; ++i) {
        for (int j = 0; j <= gridSize; ++j) {
            heights.append(heightAt(QPointF(west + j * span / gridSize, north - i * span / gridSize)));
        }
    }
    _pending.insert(id, heights);
    QTimer::singleShot(0, this, [this, id] { _deliver(id); });
    return id;
}

void ProceduralHeightSource::cancelRequest(int requestId)
{
    // Removing the entry is enough: the timer still fires but finds nothing to report.
    _pending.remove(requestId);
}

void ProceduralHeightSource::_deliver(int requestId)
{
    const auto found = _pending.constFind(requestId);
    if (found == _pending.constEnd()) {
        return;
    }
    const QList<float> heights = found.value();
    // Copied out and erased before the signal, so a slot may start or cancel requests without
    // disturbing this lookup.
    _pending.erase(found);
    emit patchHeightsReady(requestId, heights);
}

namespace {
// Maps a product in -1..1 to 0..200: a product of 0 gives 100.
float hillHeight(double rowTerm, double columnTerm)
{
    return float((rowTerm * columnTerm + 1.0) * 0.5 * 200.0);
}
} // namespace

float DebugHeightSource::heightAt(const QPointF &point) const
{
    return hillHeight(std::cos(point.y() * M_PI / 2000.0), std::sin(point.x() * M_PI / 2000.0));
}

bool DebugHeightSource::requestTile(const TileMath::TileKey &key)
{
    if (!_heightField || !TileMath::isValid(key)) {
        return false;
    }
    if (_heightField->pyramid().contains(key)) {
        return true;
    }
    const QRectF rect = TileMath::tileRect(key);
    const double span = rect.width();
    const double west = rect.left();
    const double north = rect.top() + span;
    ElevationTilePyramid::Grid grid;
    grid.width = kTileSamples;
    grid.height = kTileSamples;
    grid.heights.reserve(kTileSamples * kTileSamples);
    // The hills are a product of a column term and a row term: work each out once per tile
    // (the same expressions as heightAt, so the samples are the same to the bit).
    std::array<double, kTileSamples> columnTerms{};
    std::array<double, kTileSamples> rowTerms{};
    for (int k = 0; k < kTileSamples; ++k) {
        // Samples sit at cell centres, as sampleGridBilinear expects: k = 16 of 33 gives 16.5 /
        // 33, the middle of the tile.
        columnTerms[k] = std::sin((west + (k + 0.5) * span / kTileSamples) * M_PI / 2000.0);
        rowTerms[k] = std::cos((north - (k + 0.5) * span / kTileSamples) * M_PI / 2000.0);
    }
    for (int i = 0; i < kTileSamples; ++i) {
        for (int j = 0; j < kTileSamples; ++j) {
            grid.heights.append(hillHeight(rowTerms[i], columnTerms[j]));
        }
    }
    QTimer::singleShot(0, this, [this, key, grid = std::move(grid)]() mutable {
        // Checked again because the field may be gone by now, or an earlier request for the same
        // key may have filled the tile.
        if (_heightField && !_heightField->pyramid().contains(key)) {
            _heightField->insertTile(key, std::move(grid));
        }
    });
    return true;
}
