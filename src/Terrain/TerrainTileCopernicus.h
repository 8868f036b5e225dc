#pragma once

// The elevation query service's carpet reply and its conversion into a binary terrain tile.
//
// A reply is JSON, possibly compressed (gzip, xz, zstd, bzip2, LZ4):
//   {"status": "success",
//    "data": {"bounds": {"sw": [lat, lon], "ne": [lat, lon]},
//             "stats": {"min": m, "max": m, "avg": m},
//             "carpet": [[h, h, ...], ...]}}      rows from south to north, west to east
//
// Every reader here treats the reply as outside input: sizes are capped, every value is
// checked, and any doubt gives an empty (failed) result rather than a tile built from garbage.

#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>

MOX_DECLARE_LOGGING_CATEGORY(TerrainTileCopernicusLog)

namespace TerrainTileCopernicus {

/// Largest reply accepted after decompression. A 0.01 degree carpet at one arc-second is about
/// ten kilobytes of JSON; anything near this cap is not an elevation reply.
inline constexpr qint64 kMaxReplyBytes = qint64(8) * 1024 * 1024;

/// The reply's "data" value, or a null value on any error.
QJsonValue getJsonFromData(const QByteArray &replyBytes);

/// The binary tile of a carpet reply, or empty on any error. Heights are rounded to the nearest
/// metre.
QByteArray serializeFromData(const QByteArray &replyBytes);

} // namespace TerrainTileCopernicus
