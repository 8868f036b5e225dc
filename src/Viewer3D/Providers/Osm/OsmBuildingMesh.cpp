#include "OsmBuildingMesh.h"

#include <cstddef>

#include "PolygonTriangulator.h"

namespace OsmBuildingMesh {

namespace {

// One vertex as the geometry reads it.
struct MeshVertex
{
    QVector3D position;
    QVector3D normal;
};
// QVector3D is three packed floats: a list of these is the vertex data.
static_assert(sizeof(QVector3D) == 3 * sizeof(float));
static_assert(sizeof(MeshVertex) == kVertexStride);
static_assert(offsetof(MeshVertex, normal) == kNormalOffset);

const QVector3D kUp(0.0f, 0.0f, 1.0f);
const QVector3D kDown(0.0f, 0.0f, -1.0f);

void appendTriangle(QList<MeshVertex> &vertices, const QVector3D &a, const QVector3D &b, const QVector3D &c, const QVector3D &normal)
{
    vertices << MeshVertex{a, normal} << MeshVertex{b, normal} << MeshVertex{c, normal};
}

// The walls of one ring on both sides, each triangle with its own face normal.
void appendShadedWalls(QList<MeshVertex> &vertices, QList<QVector3D> &scratch, const QList<QVector2D> &ring, float height)
{
    scratch.clear();
    appendWalls(scratch, ring, height, true);
    appendWalls(scratch, ring, height, false);
    for (qsizetype t = 0; t + 2 < scratch.size(); t += 3) {
        const QVector3D &a = scratch.at(t);
        const QVector3D &b = scratch.at(t + 1);
        const QVector3D &c = scratch.at(t + 2);
        appendTriangle(vertices, a, b, c, faceNormal(a, b, c));
    }
}

} // namespace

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

QVector3D faceNormal(const QVector3D &a, const QVector3D &b, const QVector3D &c)
{
    const QVector3D cross = QVector3D::crossProduct(b - a, c - a);
    const float length = cross.length();
    return (length > 0.0f) ? cross / length : kUp;
}

QByteArray build(const OsmBuildingTable &buildings, float levelHeight, const CancelCheck &cancelled)
{
    QByteArray result;
    result.reserve(qsizetype(buildings.size()) * 1000);
    QList<MeshVertex> vertices;
    QList<QVector3D> walls;
    for (const OsmBuildingRecord &record : buildings) {
        if (cancelled && cancelled()) {
            return {};
        }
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
        // The triangulation turns every triangle counter-clockwise: the roof faces up, the base,
        // taken the other way round, down.
        const QList<uint32_t> indices = PolygonTriangulator::triangulate(rings);
        for (qsizetype t = 0; t + 2 < indices.size(); t += 3) {
            const QVector2D &a = points.at(indices.at(t));
            const QVector2D &b = points.at(indices.at(t + 1));
            const QVector2D &c = points.at(indices.at(t + 2));
            appendTriangle(vertices, QVector3D(a, h), QVector3D(b, h), QVector3D(c, h), kUp);
            appendTriangle(vertices, QVector3D(c, 0.0f), QVector3D(b, 0.0f), QVector3D(a, 0.0f), kDown);
        }

        appendShadedWalls(vertices, walls, record.outerPoints, h);
        for (const QList<QVector2D> &hole : record.innerPoints) {
            appendShadedWalls(vertices, walls, hole, h);
        }

        result.append(reinterpret_cast<const char *>(vertices.constData()), vertices.size() * qsizetype(sizeof(MeshVertex)));
    }
    return result;
}

} // namespace OsmBuildingMesh
