/*
 * Decodes the binary form of a terrain tile into a grid of heights and writes such a grid back
 * into the same form. The constructor checks the bytes and copies everything it needs out of them;
 * after that elevation() turns a coordinate into a row and a column through cellIndex() and
 * returns the stored height. Input that fails a check leaves the tile invalid with a text in
 * errorString(), and elevation() then answers NaN. The read and write helpers fix the byte order,
 * so decoding and serialize() agree on any host.
 */
#include "TerrainTile.h"

#include <QtCore/QtEndian>

#include <cmath>
#include <cstring>

MOX_LOGGING_CATEGORY(TerrainTileLog, "Terrain.terraintile")

namespace TerrainTileDetail {

// A coordinate this close outside the tile's edge (in degrees, about a centimetre) is taken as
// lying on the edge: tile bounds computed from tile indices and coordinates on a tile boundary
// differ by rounding only.
constexpr double kEdgeToleranceDegrees = 1e-7;

// The bits are assembled as an integer first, because the byte order conversion works on integers,
// and then copied into the double with memcpy, which needs neither alignment nor a pointer cast.
// The caller must have checked that eight bytes can be read.
double readDouble(const char *bytes)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int16_t readInt16(const char *bytes)
{
    return qFromLittleEndian<qint16>(bytes);
}

void writeDouble(char *bytes, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    qToLittleEndian<quint64>(bits, bytes);
}

void writeInt16(char *bytes, int16_t value)
{
    qToLittleEndian<qint16>(value, bytes);
}

/// Cell index of a value in [origin, origin + step * count), or -1 when outside (with the edge
/// tolerance). Computed in double: a coordinate far outside never wraps into the grid.
int cellIndex(double value, double origin, double step, int count)
{
    // Position counted in cells from the origin: with origin 47.0, step 0.0025 and count 4, the
    // value 47.006 gives 2.4 and so index 2. A NaN coordinate gives a NaN position and ends at the
    // next check.
    const double position = (value - origin) / step;
    if (!std::isfinite(position)) {
        return -1;
    }
    // Converted from degrees to cells, the unit of position; for a step of 0.0025 it is 0.00004 of
    // a cell.
    const double tolerance = kEdgeToleranceDegrees / step;
    if ((position < -tolerance) || (position >= (count + tolerance))) {
        return -1;
    }
    // The range check above keeps the cast within int. The clamp folds the tolerated margin back
    // into the grid: in the example the upper edge 47.01 is position 4, which becomes index 3, and
    // a value just below the origin floors to -1 and becomes 0.
    const int index = static_cast<int>(std::floor(position));
    return qBound(0, index, count - 1);
}

} // namespace TerrainTileDetail

using namespace TerrainTileDetail;

// Checks run from the header to the grid, each one making the next reads possible. The members are
// filled only after the last check, so a refused tile keeps its default header and an empty grid.
TerrainTile::TerrainTile(const QByteArray &tileBytes)
{
    if (tileBytes.size() < kHeaderBytes) {
        (void) _fail(QStringLiteral("Terrain tile binary data too small for TileInfo_t header"));
        return;
    }
    const char *data = tileBytes.constData();
    TileInfo_t info;
    info.southWestLat = readDouble(data + 0);
    info.southWestLon = readDouble(data + 8);
    info.northEastLat = readDouble(data + 16);
    info.northEastLon = readDouble(data + 24);
    info.heightMin = readInt16(data + 32);
    info.heightMax = readInt16(data + 34);
    info.heightAvg = readDouble(data + 40);
    info.gridSizeLat = readInt16(data + 48);
    info.gridSizeLon = readInt16(data + 50);

    if ((info.gridSizeLat <= 0) || (info.gridSizeLon <= 0)) {
        (void) _fail(QStringLiteral("Invalid grid dimensions: %1 %2").arg(info.gridSizeLat).arg(info.gridSizeLon));
        return;
    }
    if ((info.gridSizeLat > kMaxGridSize) || (info.gridSizeLon > kMaxGridSize)) {
        (void) _fail(QStringLiteral("Grid dimensions exceed safety limits: %1 %2").arg(info.gridSizeLat).arg(info.gridSizeLon));
        return;
    }
    // Widened before multiplying. A grid of 2 by 3 has 6 samples and needs at least 56 + 12 = 68
    // bytes; bytes beyond that are ignored.
    const qsizetype sampleCount = qsizetype(info.gridSizeLat) * info.gridSizeLon;
    if (tileBytes.size() < (kHeaderBytes + (2 * sampleCount))) {
        (void) _fail(QStringLiteral("Terrain tile binary data too small for tile data"));
        return;
    }
    // Extents are plain differences, so a tile whose western edge is 179.99 and eastern edge
    // -179.99 has a negative extent and is refused.
    const double latExtent = info.northEastLat - info.southWestLat;
    const double lonExtent = info.northEastLon - info.southWestLon;
    const bool cornersSane = (std::fabs(info.southWestLat) <= 90.0) && (std::fabs(info.northEastLat) <= 90.0)
                             && (std::fabs(info.southWestLon) <= 180.0) && (std::fabs(info.northEastLon) <= 180.0);
    // Also refuses NaN corners (every comparison with NaN is false) and a zero extent, whose
    // cell size would be zero.
    if (!cornersSane || !(latExtent > 0.0) || !(lonExtent > 0.0)) {
        (void) _fail(QStringLiteral("Tile extent is infeasible"));
        return;
    }

    // Size of one cell in degrees. Both divisors are at least 1 and both extents positive here, so
    // cellIndex() never divides by zero for a valid tile.
    _latStep = latExtent / info.gridSizeLat;
    _lonStep = lonExtent / info.gridSizeLon;
    _grid.resize(sampleCount);
    const char *grid = data + kHeaderBytes;
    for (qsizetype index = 0; index < sampleCount; ++index) {
        _grid[index] = readInt16(grid + (2 * index));
    }
    _tileInfo = info;
    _valid = true;

    qCDebug(TerrainTileLog) << "TileInfo: south west:" << info.southWestLat << info.southWestLon;
    qCDebug(TerrainTileLog) << "TileInfo: north east:" << info.northEastLat << info.northEastLon;
    qCDebug(TerrainTileLog) << "TileInfo: dimensions:" << info.gridSizeLat << "by" << info.gridSizeLon;
    qCDebug(TerrainTileLog) << "TileInfo: min, max, avg:" << info.heightMin << info.heightMax << info.heightAvg;
    qCDebug(TerrainTileLog) << "TileInfo: cell size:" << _latStep << _lonStep;
}

TerrainTile::~TerrainTile() = default;

// Returns false every time; the constructor has no result to pass on and discards it.
bool TerrainTile::_fail(const QString &text)
{
    qCWarning(TerrainTileLog) << text;
    _errorString = text;
    _valid = false;
    return false;
}

double TerrainTile::elevation(const QGeoCoordinate &coordinate) const
{
    if (!_valid) {
        qCWarning(TerrainTileLog) << "Request for elevation, but tile is invalid.";
        return qQNaN();
    }
    // Cells are not interpolated: every coordinate inside one cell gets the same height.
    const int latIndex = cellIndex(coordinate.latitude(), _tileInfo.southWestLat, _latStep, _tileInfo.gridSizeLat);
    const int lonIndex = cellIndex(coordinate.longitude(), _tileInfo.southWestLon, _lonStep, _tileInfo.gridSizeLon);
    if ((latIndex < 0) || (lonIndex < 0)) {
        qCWarning(TerrainTileLog) << "Internal error: coordinate" << coordinate << "outside tile bounds";
        return qQNaN();
    }
    const double height = sample(latIndex, lonIndex);
    qCDebug(TerrainTileLog) << "latIndex, lonIndex:" << latIndex << lonIndex << "elevation:" << height;
    return height;
}

// Nothing is validated here. The number of samples written comes from the grid and not from info,
// so the caller must pass exactly gridSizeLat * gridSizeLon heights for the result to decode to
// the same tile.
QByteArray TerrainTile::serialize(const TileInfo_t &info, const QVector<int16_t> &grid)
{
    // Filled with zeros so that the padding at offsets 36 and 52 has a defined content.
    QByteArray bytes(kHeaderBytes + (2 * grid.size()), '\0');
    char *data = bytes.data();
    writeDouble(data + 0, info.southWestLat);
    writeDouble(data + 8, info.southWestLon);
    writeDouble(data + 16, info.northEastLat);
    writeDouble(data + 24, info.northEastLon);
    writeInt16(data + 32, info.heightMin);
    writeInt16(data + 34, info.heightMax);
    writeDouble(data + 40, info.heightAvg);
    writeInt16(data + 48, info.gridSizeLat);
    writeInt16(data + 50, info.gridSizeLon);
    for (qsizetype index = 0; index < grid.size(); ++index) {
        writeInt16(data + kHeaderBytes + (2 * index), grid.at(index));
    }
    return bytes;
}
