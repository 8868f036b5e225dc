// libFuzzer target for elevation and imagery tile bytes from a tile server or the tile cache:
// the bytes are decoded as a Terrarium elevation tile and as a map tile image. A decoded
// Terrarium tile must give a full grid and finite samples anywhere, inside the tile or not; the
// first bytes also choose a tile key whose fetch and anchor keys must stay inside the world.

#include "MapTileImage.h"
#include "TerrariumTile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace TerrariumTileFuzzer {

struct State
{
    State()
    {
        static int argc = 1;
        static char name[] = "TerrariumTileFuzzer";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    }

    std::unique_ptr<QCoreApplication> app;
};

void checkKeys(const uint8_t *data, size_t size)
{
    if (size < 9) {
        return;
    }
    qint32 x = 0;
    qint32 y = 0;
    std::memcpy(&x, data, 4);
    std::memcpy(&y, data + 4, 4);
    const qint32 zoom = data[8] % (TileMath::kMaxZoom + 1);
    const qint32 count = qint32(1) << zoom;
    const TileMath::TileKey key{qint32(quint32(x) % quint32(count)), qint32(quint32(y) % quint32(count)), zoom};
    const TileMath::TileKey fetchKey = TerrariumTile::fetchKeyFor(key);
    if (!TileMath::isValid(fetchKey) || (fetchKey.zoom != std::min(zoom, qint32(TerrariumTile::kMaxFetchZoom)))) {
        std::abort();
    }
    const QList<TileMath::TileKey> anchors = anchorKeysFor(key);
    if (anchors.size() > 4) {
        std::abort();
    }
    for (const TileMath::TileKey &anchor : anchors) {
        if ((anchor.zoom != TerrariumTile::kAnchorZoom) || !TileMath::isValid(anchor)) {
            std::abort();
        }
    }
    (void) anchorKeysFor(TileMath::TileKey{x, y, qint32(data[8]) - 100});
}

} // namespace TerrariumTileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TerrariumTileFuzzer::State state;
    TerrariumTileFuzzer::checkKeys(data, size);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QImage image = TerrariumTile::decode(bytes);
    if (!image.isNull()) {
        const ElevationTilePyramid::Grid grid = gridFromTerrariumImage(image);
        if (!grid.isAcceptable() || (grid.width != 256) || (grid.height != 256)) {
            std::abort();
        }
        for (const double u : {-1.0, 0.0, 0.3, 0.999, 1.0, 2.5}) {
            for (const double v : {-0.5, 0.0, 0.5, 1.0, 7.0}) {
                const double height = sampleTerrariumBilinear(image, u, v);
                if (!std::isfinite(height) || (height < -32768.0) || (height >= 32768.0)) {
                    std::abort();
                }
            }
        }
    }
    const QImage tile = MapTileImage::decode(bytes);
    if (!tile.isNull() && ((tile.width() > MapTileImage::kMaxSide) || (tile.height() > MapTileImage::kMaxSide))) {
        std::abort();
    }
    return 0;
}
