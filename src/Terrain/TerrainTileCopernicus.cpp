/*
 * Turns an elevation service's JSON reply into the binary tile that TerrainTile decodes.
 * getJsonFromData() unpacks and parses the reply and checks its outer shape; serializeFromData()
 * builds on it, checks the values inside, collects header and heights, and has
 * TerrainTile::serialize() write them. The first check that fails ends the conversion with a log
 * line from that check or from the decoder, and with a null value or an empty array, so a partly
 * converted tile is not returned.
 */
#include "TerrainTileCopernicus.h"

#include "JsonParsing.h"
#include "MOXCompression.h"
#include "TerrainTile.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(TerrainTileCopernicusLog, "Terrain.TerrainTileCopernicus")

namespace TerrainTileCopernicusDetail {

/// A height in whole metres, rounded to nearest; false when it is no number or does not fit.
bool toHeight(const QJsonValue &value, int16_t &height)
{
    if (!value.isDouble()) {
        return false;
    }
    // Rounding comes before the range check, so 32767.4 becomes 32767 and fits while 32767.5
    // becomes 32768 and is refused. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    // Casting a value outside the range would be undefined.
    const double rounded = std::round(value.toDouble());
    if (!std::isfinite(rounded) || (rounded < std::numeric_limits<int16_t>::min()) || (rounded > std::numeric_limits<int16_t>::max())) {
        return false;
    }
    height = static_cast<int16_t>(rounded);
    return true;
}

// Latitude comes first in the pair. A value that is no array reads as an empty one and fails the
// count check; further elements are ignored. The outputs are written only on success.
bool readCorner(const QJsonValue &value, double &latitude, double &longitude)
{
    const QJsonArray corner = value.toArray();
    if ((corner.count() < 2) || !corner.at(0).isDouble() || !corner.at(1).isDouble()) {
        return false;
    }
    latitude = corner.at(0).toDouble();
    longitude = corner.at(1).toDouble();
    return true;
}

} // namespace TerrainTileCopernicusDetail

using namespace TerrainTileCopernicusDetail;

namespace TerrainTileCopernicus {

// Checks no deeper than the presence and type of the three parts of "data"; what is inside them is
// left to serializeFromData().
QJsonValue getJsonFromData(const QByteArray &replyBytes)
{
    QByteArray bytes = replyBytes;
    // The format is detected from the bytes themselves. An uncompressed reply skips this block and
    // is parsed as received.
    if (MOXCompression::isCompressionFormat(MOXCompression::detectFormatFromData(replyBytes))) {
        bytes = MOXCompression::decompressData(replyBytes, kMaxReplyBytes);
        if (bytes.isEmpty()) {
            qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc parse error" << "compressed reply is corrupt or too large";
            return QJsonValue();
        }
    }
    // Applies to plain replies too, which have not passed through the limit given to the
    // decompressor, and comes before parsing so that an oversized document is never built in
    // memory.
    if (bytes.size() > kMaxReplyBytes) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc parse error" << "reply too large:" << bytes.size();
        return QJsonValue();
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc parse error" << parseError.errorString();
        return QJsonValue();
    }
    if (!document.isObject()) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain tile json doc is no object";
        return QJsonValue();
    }
    const QJsonObject root = document.object();
    QString errorString;
    if (!JsonParsing::validateKeys(root, {{"status", QJsonValue::String, true}, {"data", QJsonValue::Object, true}}, errorString)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << errorString;
        return QJsonValue();
    }
    // The comparison is exact and case-sensitive; any other status discards the reply even if it
    // carries data.
    if (root.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        qCWarning(TerrainTileCopernicusLog) << "Invalid terrain tile.";
        return QJsonValue();
    }
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    if (!JsonParsing::validateKeys(data,
                                   {{"bounds", QJsonValue::Object, true}, {"stats", QJsonValue::Object, true}, {"carpet", QJsonValue::Array, true}},
                                   errorString)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << errorString;
        return QJsonValue();
    }
    return data;
}

QByteArray serializeFromData(const QByteArray &replyBytes)
{
    const QJsonValue dataValue = getJsonFromData(replyBytes);
    // Null stands for every kind of failure in getJsonFromData(), which has already logged the
    // reason.
    if (dataValue.isNull()) {
        return QByteArray();
    }
    const QJsonObject data = dataValue.toObject();
    QString errorString;

    const QJsonObject bounds = data.value(QStringLiteral("bounds")).toObject();
    if (!JsonParsing::validateKeys(bounds, {{"sw", QJsonValue::Array, true}, {"ne", QJsonValue::Array, true}}, errorString)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << errorString;
        return QByteArray();
    }
    TileInfo_t info;
    if (!readCorner(bounds.value(QStringLiteral("sw")), info.southWestLat, info.southWestLon)
        || !readCorner(bounds.value(QStringLiteral("ne")), info.northEastLat, info.northEastLon)) {
        qCWarning(TerrainTileCopernicusLog) << "Incomplete bounding location";
        return QByteArray();
    }

    const QJsonObject stats = data.value(QStringLiteral("stats")).toObject();
    if (!JsonParsing::validateKeys(stats, {{"min", QJsonValue::Double, true}, {"max", QJsonValue::Double, true}, {"avg", QJsonValue::Double, true}},
                                   errorString)) {
        qCWarning(TerrainTileCopernicusLog) << "Error in reading json: " << errorString;
        return QByteArray();
    }
    // The extremes go through the same rounding as the grid heights, so they match the 16-bit
    // header fields; the average stays a double.
    if (!toHeight(stats.value(QStringLiteral("min")), info.heightMin) || !toHeight(stats.value(QStringLiteral("max")), info.heightMax)) {
        qCWarning(TerrainTileCopernicusLog) << "Terrain statistics out of range";
        return QByteArray();
    }
    info.heightAvg = stats.value(QStringLiteral("avg")).toDouble();

    const QJsonArray carpet = data.value(QStringLiteral("carpet")).toArray();
    if (carpet.isEmpty()) {
        qCWarning(TerrainTileCopernicusLog) << "Empty carpet array in terrain data";
        return QByteArray();
    }
    // The first row sets the width of the whole grid. A first element that is no array counts as
    // an empty row and is refused below.
    const qsizetype columns = carpet.at(0).toArray().count();
    if (columns == 0) {
        qCWarning(TerrainTileCopernicusLog) << "Empty first row in carpet array";
        return QByteArray();
    }
    // Must come before the casts below: a count of 40000 would not fit in 16 bits. It also bounds
    // the memory reserved for the grid.
    if ((carpet.count() > TerrainTile::kMaxGridSize) || (columns > TerrainTile::kMaxGridSize)) {
        qCWarning(TerrainTileCopernicusLog) << "Carpet exceeds the grid size limit:" << carpet.count() << "by" << columns;
        return QByteArray();
    }
    info.gridSizeLat = static_cast<int16_t>(carpet.count());
    info.gridSizeLon = static_cast<int16_t>(columns);
    qCDebug(TerrainTileCopernicusLog) << "Serialize: TileInfo: south west:" << info.southWestLat << info.southWestLon;
    qCDebug(TerrainTileCopernicusLog) << "Serialize: TileInfo: north east:" << info.northEastLat << info.northEastLon;

    QVector<int16_t> grid;
    grid.reserve(carpet.count() * columns);
    // Rows already run from south to north, the order of the binary form, so heights are appended
    // without rearranging. A row shorter than the first one refuses the tile; of a longer one only
    // the first values up to the grid width are used.
    for (const QJsonValue &rowValue : carpet) {
        const QJsonArray row = rowValue.toArray();
        if (row.count() < columns) {
            qCDebug(TerrainTileCopernicusLog) << "Expected row array of" << columns << ", instead got" << row.count();
            return QByteArray();
        }
        for (qsizetype column = 0; column < columns; ++column) {
            int16_t height = 0;
            // One unusable height gives up the whole tile, since the binary form has no marker for
            // a missing sample.
            if (!toHeight(row.at(column), height)) {
                qCWarning(TerrainTileCopernicusLog) << "Carpet height is no number or out of range";
                return QByteArray();
            }
            grid.append(height);
        }
    }

    const QByteArray tileBytes = TerrainTile::serialize(info, grid);
    // The decoder has the last word on the corners and the extent: a tile it would refuse is
    // never stored.
    if (!TerrainTile(tileBytes).isValid()) {
        return QByteArray();
    }
    return tileBytes;
}

} // namespace TerrainTileCopernicus
