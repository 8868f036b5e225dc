#include "OsmBuildingMesh.h"

#include <cstring>

#include "PolygonTriangulator.h"

namespace OsmBuildingMesh {

float drawHeight(const OsmBuildingRecord &record, float levelHeight)
{
    if (record.height > 0.0f) {
        return record.height;
    }
    if (record.levels > 0.0f) {
        return record.levels * levelHeight;
    }
    return 0.0f;
}

void appendWalls(QList<QVector3D> &vertices, const QList<QVector2D> &ring, float height, bool firstWinding)
{
    const qsizetype n = ring.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QVector2D &p = ring.at(i);
        const QVector2D &q = ring.at((i + 1 == n) ? 0 : i + 1);
        const QVector3D a(p, 0.0f);
        const QVector3D b(q, 0.0f);
        const QVector3D c(q, height);
        const QVector3D d(p, height);
        if (firstWinding) {
            vertices << a << b << d << b << c << d;
        } else {
            vertices << b << a << c << a << d << c;
        }
    }
}

QByteArray build(const OsmBuildingTable &buildings, float levelHeight)
{
    QByteArray result;
    result.reserve(qsizetype(buildings.size()) * 1000);
    QList<QVector3D> vertices;
    for (const OsmBuildingRecord &record : buildings) {
        const float h = drawHeight(record, levelHeight);
        if (!(h > 0.0f)) {
            continue;
        }
        vertices.clear();

        QList<QList<QVector2D>> rings{record.outerPoints};
        QList<QVector2D> points = record.outerPoints;
        for (const QList<QVector2D> &hole : record.innerPoints) {
            if (!hole.isEmpty()) {
                rings.append(hole);
                points.append(hole);
            }
        }
        const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings);
        for (qsizetype t = 0; t + 2 < indices.size(); t += 3) {
            const QVector2D &a = points.at(indices.at(t));
            const QVector2D &b = points.at(indices.at(t + 1));
            const QVector2D &c = points.at(indices.at(t + 2));
            vertices << QVector3D(a, h) << QVector3D(b, h) << QVector3D(c, h);
            vertices << QVector3D(c, 0.0f) << QVector3D(b, 0.0f) << QVector3D(a, 0.0f);
        }

        appendWalls(vertices, record.outerPoints, h, true);
        appendWalls(vertices, record.outerPoints, h, false);
        for (const QList<QVector2D> &hole : record.innerPoints) {
            appendWalls(vertices, hole, h, true);
            appendWalls(vertices, hole, h, false);
        }

        // QVector3D is three packed floats: the list's memory is the vertex data.
        static_assert(sizeof(QVector3D) == 3 * sizeof(float));
        result.append(reinterpret_cast<const char *>(vertices.constData()), vertices.size() * qsizetype(sizeof(QVector3D)));
    }
    return result;
}

} // namespace OsmBuildingMesh
