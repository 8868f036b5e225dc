#pragma once

#include "ElevationTilePyramid.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

// Bilinear sample of a grid at (u, v) tile units from its west and north edges; sample (c, r)
// sits at the centre of its cell.
double sampleGridBilinear(const ElevationTilePyramid::Grid &grid, double u, double v);

// Stitched heights of one square patch: border vertices come from the finest resident tile at
// their exact position (so neighbours agree bit for bit), the difference to the patch's own
// tile is spread smoothly into the interior.
class PatchSampler
{
public:
    static constexpr int kCells = 16;

    struct EdgeStep
    {
        float maxStep = 0.0f;
        int row = 0;
        int col = 0;
        int patchSourceZoom = -1;
        int edgeSourceZoom = -1;
    };

    struct EdgeVertex
    {
        float height = 0.0f;
        float delta = 0.0f;
        int sourceZoom = -1;
    };

    PatchSampler(ElevationTilePyramid *pyramid, const TileMath::TileKey &key, EdgeStep *edgeStep);

    QList<float> run();

private:
    struct CacheEntry
    {
        TileMath::TileKey key;
        ElevationTilePyramid::Lookup lookup;
    };

    double _sampleLookup(const ElevationTilePyramid::Lookup &lookup, qint64 gx, qint64 gy) const;
    float _interiorHeight(qint64 gx, qint64 gy) const;
    EdgeVertex _edgeVertex(qint64 gx, qint64 gy, float ownHeight);
    const ElevationTilePyramid::Lookup *_cachedLookup(const TileMath::TileKey &key) const;
    void _measureEdgeStep(const QList<float> &corrections);
    const EdgeVertex &_borderEntry(int row, int col) const;

    ElevationTilePyramid *_pyramid;
    qint32 _x;
    qint32 _y;
    qint32 _zoom;
    int _n = kCells;
    int _shift;
    ElevationTilePyramid::Lookup _patchLookup;
    EdgeStep *_edgeStep;
    std::array<CacheEntry, 9> _cache{};
    int _cacheSize = 0;
    std::array<EdgeVertex, kCells + 1> _north{};
    std::array<EdgeVertex, kCells + 1> _south{};
    std::array<EdgeVertex, kCells + 1> _west{};
    std::array<EdgeVertex, kCells + 1> _east{};
};

// The elevation store of one surface, answering point heights and stitched patch grids.
class HeightField : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit HeightField(QObject *parent = nullptr);

    bool insertTile(const TileMath::TileKey &key, ElevationTilePyramid::Grid grid);
    QList<float> samplePatch(const TileMath::TileKey &key, int gridSize, PatchSampler::EdgeStep *edgeStep) const;
    double heightAt(const QPointF &mercatorPoint) { return knownHeightAt(mercatorPoint).value_or(0.0); }
    // The height where a resident tile covers the point; no value over ground without data.
    std::optional<double> knownHeightAt(const QPointF &mercatorPoint);
    ElevationTilePyramid &pyramid() { return _pyramid; }
    const ElevationTilePyramid &pyramid() const { return _pyramid; }

signals:
    void regionChanged(const QRectF &worldRect);

private:
    mutable ElevationTilePyramid _pyramid;
    ElevationTilePyramid::Lookup _cachedLookup;
    double _cachedWest = 0.0;
    double _cachedNorth = 0.0;
    double _cachedSpan = 0.0;
};
