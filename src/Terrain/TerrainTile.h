#pragma once

// One terrain tile: a rectangle of ground with a grid of 16-bit heights in metres above mean
// sea level. The binary form (little-endian) is a 56-byte header followed by the grid row by
// row, row 0 at the southern edge and column 0 at the western edge:
//
//   0  f64 southWestLat   8 f64 southWestLon  16 f64 northEastLat  24 f64 northEastLon
//  32  i16 heightMin     34 i16 heightMax     36 padding           40 f64 heightAvg
//  48  i16 gridSizeLat   50 i16 gridSizeLon   52 padding           56 i16 grid[rows * columns]
//
// This is what the map engine stores in its tile cache for an elevation provider and what the
// terrain tile manager decodes. Decoding checks everything (size, grid dimensions, extent,
// finite corners): bytes from the cache or a server are outside input.

#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVector>
#include <QtPositioning/QGeoCoordinate>

#include <cstdint>

MOX_DECLARE_LOGGING_CATEGORY(TerrainTileLog)

struct TileInfo_t
{
    double southWestLat = 0.0;
    double southWestLon = 0.0;
    double northEastLat = 0.0;
    double northEastLon = 0.0;
    int16_t heightMin = 0;
    int16_t heightMax = 0;
    double heightAvg = 0.0;
    int16_t gridSizeLat = 0;
    int16_t gridSizeLon = 0;
};

class TerrainTile
{
public:
    static constexpr int kHeaderBytes = 56;
    /// Largest grid side accepted. Elevation data of 30 m spacing gives about 37 cells on a side
    /// of a 0.01 degree tile; 1024 leaves ample room for finer data while one tile stays below
    /// 2 MB in memory (tiles are kept for the life of the process).
    static constexpr int kMaxGridSize = 1024;

    TerrainTile() = default;
    explicit TerrainTile(const QByteArray &tileBytes);
    virtual ~TerrainTile();

    bool isValid() const { return _valid; }
    /// Why decoding failed; empty for a valid tile.
    const QString &errorString() const { return _errorString; }

    /// Height of the cell holding the coordinate, NaN outside the tile or for an invalid tile.
    double elevation(const QGeoCoordinate &coordinate) const;

    const TileInfo_t &tileInfo() const { return _tileInfo; }
    int16_t sample(int row, int column) const { return _grid.at((row * _tileInfo.gridSizeLon) + column); }

    /// The binary form of a tile (the writer of the decoder's format; grid row by row).
    static QByteArray serialize(const TileInfo_t &info, const QVector<int16_t> &grid);

private:
    bool _fail(const QString &text);

    TileInfo_t _tileInfo;
    QVector<int16_t> _grid;
    double _latStep = 0.0;
    double _lonStep = 0.0;
    bool _valid = false;
    QString _errorString;
};
