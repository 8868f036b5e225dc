/*
 * Turns building records into one flat buffer of floats and later cuts or measures that buffer.
 * For each record, build() takes its height from drawHeight(), fills roof and base from the
 * triangulator's indices, and adds walls through appendShadedWalls(), which gets geometry from
 * appendWalls() and normals from faceNormal(). splitByArea() and bounds() work on the finished
 * bytes alone, so they depend on the same vertex layout that build() writes. No state is kept
 * between calls.
 */
#include "OsmBuildingMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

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
// build() copies MeshVertex lists out byte for byte, and splitByArea() and bounds() step through
// them as plain floats. Padding or a reordered field would shift every value after it, so the
// layout is fixed here at compile time.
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
    // The scratch list is shared by all rings of a build and must start empty, or the previous
    // ring's walls would be added again. Each edge then gives 12 vertices: two triangles for each
    // of the two windings.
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

// The comparisons are also false for negative and NaN values, so those count as not given. A
// record with height 12 and 3 levels draws 12 high; with height 0 and a storey height of 3 it
// draws 9.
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

// Each edge p to q becomes a quad with a, b on the ground and d, c above them. For p (0,0), q
// (4,0) and height 3, the first winding a, b, d has its normal towards -y, which is outward on a
// counter-clockwise ring; the second winding b, a, c faces +y. An empty ring adds nothing.
void appendWalls(QList<QVector3D> &vertices, const QList<QVector2D> &ring, float height, bool firstWinding)
{
    const qsizetype n = ring.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QVector2D &p = ring.at(i);
        // The last point joins back to the first, so rings need not repeat it. If one does, the
        // closing edge has zero width and gives triangles without area.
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
    // The cross product's length is twice the triangle's area. Dividing by a zero length would put
    // NaN into the vertex data, hence the fallback.
    const QVector3D cross = QVector3D::crossProduct(b - a, c - a);
    const float length = cross.length();
    return (length > 0.0f) ? cross / length : kUp;
}

QByteArray build(const OsmBuildingTable &buildings, float levelHeight, const CancelCheck &cancelled)
{
    QByteArray result;
    // This is a starting size, not a bound; append() still grows the buffer. A four-cornered
    // building without holes, with two roof triangles, takes 2 roof, 2 base and 16 wall triangles,
    // 20 × 72 = 1440 bytes.
    result.reserve(qsizetype(buildings.size()) * 1000);
    QList<MeshVertex> vertices;
    QList<QVector3D> walls;
    for (const OsmBuildingRecord &record : buildings) {
        // Buildings already finished are dropped too. An empty result also comes from a table with
        // nothing to draw, so the caller can't tell a cancelled build by the result alone.
        if (cancelled && cancelled()) {
            return {};
        }
        const float h = drawHeight(record, levelHeight);
        // Written as a negation so that a NaN height is skipped as well.
        if (!(h > 0.0f)) {
            continue;
        }
        vertices.clear();

        // The triangulator's indices count through all rings in turn, so `points` must hold the
        // same rings in the same order as `rings`. With a four-point outline, index 5 is the
        // second point of the first hole kept. An empty hole is left out of both lists.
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

        // The size is in bytes, so the vertex count is multiplied by the 24 bytes of a MeshVertex.
        result.append(reinterpret_cast<const char *>(vertices.constData()), vertices.size() * qsizetype(sizeof(MeshVertex)));
    }
    return result;
}

QList<QByteArray> splitByArea(const QByteArray &mesh, qsizetype partBytes)
{
    constexpr qsizetype kTriangleBytes = 3 * kVertexStride;
    constexpr int kTriangleFloats = int(kTriangleBytes / sizeof(float));
    constexpr int kVertexFloats = int(kVertexStride / sizeof(float));
    const qsizetype triangles = mesh.size() / kTriangleBytes;
    // A part smaller than one triangle would make trianglesPerPart 0, and the slicing loop below
    // would never advance. Such a request gets the mesh back uncut.
    if ((mesh.size() <= partBytes) || (triangles == 0) || (partBytes < kTriangleBytes)) {
        return {mesh};
    }
    const auto *values = reinterpret_cast<const float *>(mesh.constData());
    // Steps from one vertex to the next on the same axis. Triangle 2 on axis 1 starts at float 2 ×
    // 18 + 1 = 37 and reads 37, 43 and 49.
    const auto centre = [values](qsizetype triangle, int axis) {
        const float *t = values + triangle * kTriangleFloats + axis;
        return (t[0] + t[kVertexFloats] + t[2 * kVertexFloats]) / 3.0f;
    };
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = maxX;
    for (qsizetype t = 0; t < triangles; ++t) {
        const float x = centre(t, 0);
        const float y = centre(t, 1);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // About four cells for each full piece, so that a street-level view leaves most of them out.
    const qsizetype fullPieces = (mesh.size() + partBytes - 1) / partBytes;
    // Ten full pieces give sqrt(40) = 6.3, rounded up to a side of 7 and so 49 cells.
    const int side = std::max(2, int(std::ceil(std::sqrt(4.0 * double(fullPieces)))));
    // Keeps the division in cellOf() from being by zero when all centres share one x or y.
    const float spanX = std::max(maxX - minX, 1e-3f);
    const float spanY = std::max(maxY - minY, 1e-3f);
    const auto cellOf = [&](qsizetype t) {
        // The easternmost centre scales to exactly `side`, one past the last column, so the clamp
        // is needed. With side 7 and a span of 700, a centre 250 from minX gives 2.5 and falls in
        // column 2.
        const int column = std::clamp(int((centre(t, 0) - minX) / spanX * side), 0, side - 1);
        const int row = std::clamp(int((centre(t, 1) - minY) / spanY * side), 0, side - 1);
        return row * side + column;
    };
    // Counts go one slot above their cell, so that the running sum turns them into start
    // positions. Cells holding 2, 0 and 3 triangles give 0, 2, 0, 3 and then 0, 2, 2, 5; cell c
    // owns the range from cellStart[c] up to cellStart[c + 1].
    QList<qsizetype> cellStart(side * side + 1, 0);
    QList<int> cells(triangles);
    for (qsizetype t = 0; t < triangles; ++t) {
        cells[t] = cellOf(t);
        ++cellStart[cells[t] + 1];
    }
    for (int c = 0; c < side * side; ++c) {
        cellStart[c + 1] += cellStart[c];
    }
    // The triangles of each cell in turn (a counting sort of their indices), copied straight
    // into their pieces: no second copy of the whole mesh.
    QList<qsizetype> order(triangles);
    // The write positions advance in a copy because the slicing loop still needs the original
    // starts. Triangles within a cell keep their mesh order.
    QList<qsizetype> next = cellStart;
    for (qsizetype t = 0; t < triangles; ++t) {
        order[next[cells[t]]++] = t;
    }
    cells.clear();
    QList<QByteArray> parts;
    const qsizetype trianglesPerPart = partBytes / kTriangleBytes;
    for (int c = 0; c < side * side; ++c) {
        // An empty cell gives no piece. With 100 triangles per part, a cell of 250 gives pieces of
        // 100, 100 and 50; a piece never mixes cells.
        for (qsizetype first = cellStart[c]; first < cellStart[c + 1]; first += trianglesPerPart) {
            const qsizetype count = std::min(trianglesPerPart, cellStart[c + 1] - first);
            // Leaving the bytes uninitialized is fine because the loop below fills all `count`
            // triangles.
            QByteArray part(count * kTriangleBytes, Qt::Uninitialized);
            for (qsizetype i = 0; i < count; ++i) {
                std::memcpy(part.data() + i * kTriangleBytes, mesh.constData() + order[first + i] * kTriangleBytes, kTriangleBytes);
            }
            parts.append(std::move(part));
        }
    }
    return parts;
}

Bounds bounds(const QByteArray &vertices)
{
    Bounds box;
    const auto *values = reinterpret_cast<const float *>(vertices.constData());
    const qsizetype count = vertices.size() / kVertexStride;
    constexpr int kVertexFloats = int(kVertexStride / sizeof(float));
    for (qsizetype v = 0; v < count; ++v) {
        const QVector3D point(values[v * kVertexFloats], values[v * kVertexFloats + 1], values[v * kVertexFloats + 2]);
        // The first vertex sets both corners. Growing from the default zero vectors would pull the
        // origin into every box.
        if (box.empty) {
            box.minimum = box.maximum = point;
            box.empty = false;
        } else {
            box.minimum = QVector3D(std::min(box.minimum.x(), point.x()), std::min(box.minimum.y(), point.y()), std::min(box.minimum.z(), point.z()));
            box.maximum = QVector3D(std::max(box.maximum.x(), point.x()), std::max(box.maximum.y(), point.y()), std::max(box.maximum.z(), point.z()));
        }
    }
    return box;
}

} // namespace OsmBuildingMesh
