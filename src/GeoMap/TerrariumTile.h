#pragma once

#include "ElevationTilePyramid.h"
#include "TileMath.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>

// The Terrarium elevation encoding: a 256 x 256 image whose pixel (R, G, B) holds the height
// (R * 256 + G + B / 256) - 32768 metres; row 0 is the tile's north edge, column 0 its west edge.
namespace TerrariumTile {

inline constexpr int kTileSize = 256;
// Elevation tiles are fetched at this zoom at most; finer patches sample a window of them.
inline constexpr int kMaxFetchZoom = 15;
// Fine tiles wait for the coarse tiles of this zoom around them before entering a height field.
inline constexpr int kAnchorZoom = 10;

// The bytes as a 256 x 256 RGB32 image, or a null image when they do not load or have another
// size (an image announcing a larger size is refused without decoding it).
QImage decode(const QByteArray &bytes);

double heightOfPixel(QRgb pixel);

// The tile that a key's heights are fetched from: the key itself up to zoom 15, else its zoom-15
// ancestor.
TileMath::TileKey fetchKeyFor(const TileMath::TileKey &key);

} // namespace TerrariumTile

// Heights of a decoded image, row by row from the north edge.
ElevationTilePyramid::Grid gridFromTerrariumImage(const QImage &image);

// Bilinear height at (u, v) tile units from the west and north edges; pixel centres sit at half
// pixel positions and the edges clamp.
double sampleTerrariumBilinear(const QImage &image, double u, double v);

// The zoom-10 tiles under a key and its eight neighbours (inside the world, no wrap-around), the
// key's own first; empty at zoom 10 and coarser.
QList<TileMath::TileKey> anchorKeysFor(const TileMath::TileKey &key);
