#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>

// Decoding of tile image bytes from a tile server or the tile cache.
namespace MapTileImage {

// Larger images are refused unread: no tile service sends them.
inline constexpr int kMaxSide = 4096;

// The image the bytes decode to in any format the platform reads, or a null image (also when the
// header announces more than maxSide pixels on a side).
QImage decode(const QByteArray &bytes, int maxSide = kMaxSide);

} // namespace MapTileImage
