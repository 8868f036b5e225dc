/*
 * Converts elevation tile images into heights in metres and finds the coarser tiles that a key
 * depends on. Heights are read either for a whole image, as a grid, or interpolated at one
 * position. Ancestor keys come from shifting x and y right by the zoom difference. All functions
 * are stateless.
 */
#include "TerrariumTile.h"

#include "MapTileImage.h"

#include <algorithm>
#include <cmath>

namespace TerrariumTile {

QImage decode(const QByteArray &bytes)
{
    const QImage image = MapTileImage::decode(bytes, kTileSize);
    if (image.size() != QSize(kTileSize, kTileSize)) {
        return QImage();
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

double heightOfPixel(QRgb pixel)
{
    // Pixel (128, 10, 128) gives 32768 + 10 + 0.5 - 32768 = 10.5 m.
    return (double(qRed(pixel)) * 256.0 + double(qGreen(pixel)) + double(qBlue(pixel)) / 256.0) - 32768.0;
}

TileMath::TileKey fetchKeyFor(const TileMath::TileKey &key)
{
    if (key.zoom <= kMaxFetchZoom) {
        return key;
    }
    // At zoom 17 the shift is 2, so x = 13 maps to x = 3 at zoom 15. The cap of 31 avoids shifting
    // a 32-bit value by its full width, which is undefined.
    const int shift = std::min(key.zoom - kMaxFetchZoom, 31);
    return TileMath::TileKey{key.x >> shift, key.y >> shift, kMaxFetchZoom};
}

} // namespace TerrariumTile

ElevationTilePyramid::Grid gridFromTerrariumImage(const QImage &image)
{
    ElevationTilePyramid::Grid grid;
    if (image.isNull()) {
        return grid;
    }
    // The loop below reads each row as QRgb values, which needs 32-bit pixels.
    const QImage rgb = (image.format() == QImage::Format_RGB32) ? image : image.convertToFormat(QImage::Format_RGB32);
    grid.width = rgb.width();
    grid.height = rgb.height();
    grid.heights.resize(qsizetype(grid.width) * grid.height);
    float *out = grid.heights.data();
    for (int row = 0; row < grid.height; ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(row));
        for (int col = 0; col < grid.width; ++col) {
            *out++ = float(TerrariumTile::heightOfPixel(line[col]));
        }
    }
    return grid;
}

double sampleTerrariumBilinear(const QImage &image, double u, double v)
{
    const int w = image.width();
    const int h = image.height();
    if ((w < 1) || (h < 1) || !std::isfinite(u) || !std::isfinite(v)) {
        return 0.0;
    }
    // With 256 columns, u = 0.5 gives px = 127.5, an even blend of pixels 127 and 128. At u = 0,
    // px is -0.5 and clamping yields pixel 0 alone.
    const double px = u * w - 0.5;
    const double py = v * h - 0.5;
    const int x0 = int(std::clamp(std::floor(px), 0.0, double(w - 1)));
    const int y0 = int(std::clamp(std::floor(py), 0.0, double(h - 1)));
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = std::clamp(px - x0, 0.0, 1.0);
    const double fy = std::clamp(py - y0, 0.0, 1.0);
    const auto height = [&image](int x, int y) { return TerrariumTile::heightOfPixel(image.pixel(x, y)); };
    return (height(x1, y1) * fx + height(x0, y1) * (1.0 - fx)) * fy + (height(x1, y0) * fx + height(x0, y0) * (1.0 - fx)) * (1.0 - fy);
}

QList<TileMath::TileKey> anchorKeysFor(const TileMath::TileKey &key)
{
    QList<TileMath::TileKey> anchors;
    if ((key.zoom <= TerrariumTile::kAnchorZoom) || (key.zoom > TileMath::kMaxZoom)) {
        return anchors;
    }
    const int shift = key.zoom - TerrariumTile::kAnchorZoom;
    // 64-bit arithmetic keeps the limit and the neighbour coordinates from overflowing at fine
    // zooms.
    const qint64 limit = qint64(1) << key.zoom;
    anchors.append(TileMath::TileKey{key.x >> shift, key.y >> shift, TerrariumTile::kAnchorZoom});
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const qint64 nx = qint64(key.x) + dx;
            const qint64 ny = qint64(key.y) + dy;
            if ((nx < 0) || (ny < 0) || (nx >= limit) || (ny >= limit)) {
                continue;
            }
            const TileMath::TileKey anchor{qint32(nx >> shift), qint32(ny >> shift), TerrariumTile::kAnchorZoom};
            // Neighbours often share an ancestor. At zoom 12, tile (5, 5) yields one anchor, while
            // tile (4, 4) has neighbours 3 to 5 on both axes and yields four.
            if (!anchors.contains(anchor)) {
                anchors.append(anchor);
            }
        }
    }
    return anchors;
}
