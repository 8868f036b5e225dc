// libFuzzer target for terrain data from outside: the bytes are read as a binary terrain tile
// (from the tile cache) and as an elevation service reply (possibly compressed JSON) that is
// converted into a tile. Every tile accepted must answer lookups inside and outside its extent
// without crashing, and a converted tile must decode.

#include "TerrainTile.h"
#include "TerrainTileCopernicus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <cstdlib>
#include <memory>

namespace TerrainTileFuzzer {

struct State
{
    State()
    {
        static int argc = 1;
        static char name[] = "TerrainTileFuzzer";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    }

    std::unique_ptr<QCoreApplication> app;
};

void probe(const TerrainTile &tile)
{
    const TileInfo_t &info = tile.tileInfo();
    const double lats[] = {info.southWestLat, (info.southWestLat + info.northEastLat) / 2, info.northEastLat, info.northEastLat + 1, -91, qQNaN()};
    const double lons[] = {info.southWestLon, (info.southWestLon + info.northEastLon) / 2, info.northEastLon, info.southWestLon - 1, 181};
    for (const double lat : lats) {
        for (const double lon : lons) {
            (void) tile.elevation(QGeoCoordinate(lat, lon));
        }
    }
}

} // namespace TerrainTileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TerrainTileFuzzer::State state;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const TerrainTile tile(bytes);
    if (tile.isValid()) {
        TerrainTileFuzzer::probe(tile);
    }

    const QByteArray converted = TerrainTileCopernicus::serializeFromData(bytes);
    if (!converted.isEmpty()) {
        const TerrainTile convertedTile(converted);
        if (!convertedTile.isValid()) {
            std::abort();
        }
        TerrainTileFuzzer::probe(convertedTile);
    }
    return 0;
}
