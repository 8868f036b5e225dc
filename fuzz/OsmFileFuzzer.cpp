// libFuzzer target for OpenStreetMap XML files named in the 3D viewer settings: the bytes are read
// into building records (tags, multipolygon rings, bounds) and turned into the building mesh. The
// mesh must be whole triangles, and every triangulation index must name one of the polygon's points.

#include "OsmBuildingMesh.h"
#include "OsmFileReader.h"
#include "PolygonTriangulator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

#include <cstdlib>
#include <memory>

namespace OsmFileFuzzer {

struct State
{
    State()
    {
        static int argc = 1;
        static char name[] = "OsmFileFuzzer";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    }

    std::unique_ptr<QCoreApplication> app;
};

} // namespace OsmFileFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static OsmFileFuzzer::State state;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const OsmFileReader::Outcome outcome = OsmFileReader::readBytes(bytes);
    if (!outcome.result.valid) {
        if (!outcome.result.buildings.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    for (const OsmBuildingRecord &record : outcome.result.buildings) {
        if ((record.outerPoints.size() != record.outerCoordinates.size())
            || (record.innerPoints.size() != record.innerCoordinates.size())) {
            std::abort();
        }
        QList<QList<QVector2D>> rings{record.outerPoints};
        qsizetype pointCount = record.outerPoints.size();
        for (const QList<QVector2D> &hole : record.innerPoints) {
            rings.append(hole);
            pointCount += hole.size();
        }
        const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings);
        if (indices.size() % 3 != 0) {
            std::abort();
        }
        for (const uint32_t index : indices) {
            if (qsizetype(index) >= pointCount) {
                std::abort();
            }
        }
    }
    const QByteArray mesh = OsmBuildingMesh::build(outcome.result.buildings, 3.0f);
    if (mesh.size() % (3 * OsmBuildingMesh::kVertexStride) != 0) {
        std::abort();
    }
    return 0;
}
