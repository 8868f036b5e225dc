/*
 * Turns a patch's height grid into raw vertex and index bytes. The build first decides whether the
 * patch is flat enough for a reduced grid, then computes surface vertices, writes them followed by
 * four lowered copies of the border, and finally writes triangles that refer to those positions.
 * Vertex order and index arithmetic therefore have to change together, and both must match the
 * sizes given by vertexCountFor and indexCountFor.
 */
#include "PatchMesh.h"

#include "SurfaceModel.h"

#include <algorithm>
#include <cstring>

namespace {

// Advances the caller's pointer past the bytes written and checks no bounds; the buffer must
// already be large enough.
void putFloats(char *&out, std::initializer_list<float> values)
{
    for (const float value : values) {
        std::memcpy(out, &value, sizeof(float));
        out += sizeof(float);
    }
}

void putIndices(char *&out, std::initializer_list<quint32> values)
{
    for (const quint32 value : values) {
        std::memcpy(out, &value, sizeof(quint32));
        out += sizeof(quint32);
    }
}

} // namespace

PatchMesh PatchMesh::build(const Shape &shape)
{
    // A grid size of zero or less becomes a single cell, which keeps the divisions below valid.
    const int gridSize = std::max(1, shape.gridSize);
    const SurfaceModel::EdgeDeltas edgeDeltas{shape.deltas[0], shape.deltas[1], shape.deltas[2], shape.deltas[3]};
    const auto fullHeightAt = [&](int row, int col) {
        return SurfaceModel::meshVertexHeight(shape.heights, gridSize, edgeDeltas, row, col);
    };
    const int largestDelta = *std::max_element(shape.deltas.cbegin(), shape.deltas.cend());
    // All four skirts get the depth of the coarsest neighbour: a span of 1000 gives 50 at delta 0
    // and 200 at delta 2.
    const float skirtDepth = float((1 << largestDelta) * shape.span * kSkirtDepthFactor);
    // A flat patch keeps only the vertices its edges share with its coarsest neighbour (every
    // 2^delta-th): its surface, normals, texture coordinates and skirts are those of the full grid.
    bool flat = false;
    if (shape.coarseWhenFlat && gridSize > (1 << largestDelta)) {
        const float first = fullHeightAt(0, 0);
        flat = true;
        for (int r = 0; flat && r <= gridSize; ++r) {
            for (int c = 0; flat && c <= gridSize; ++c) {
                flat = fullHeightAt(r, c) == first; // a NaN is never flat
            }
        }
    }
    // With gridSize 16 and a largest delta of 2, a flat patch gets n = 4 and reads every 4th
    // height, so 45 vertices replace 357. The division below is exact only when the deltas satisfy
    // deltaFits.
    const int n = flat ? (1 << largestDelta) : gridSize;
    const int cellsPerMeshCell = gridSize / n;
    const auto heightAt = [&](int row, int col) { return fullHeightAt(row * cellsPerMeshCell, col * cellsPerMeshCell); };
    const int w = n + 1;
    const float step = float(shape.span / n);
    const float half = float(shape.span / 2.0);

    struct Vertex
    {
        QVector3D position;
        QVector3D normal;
        float u = 0.0f;
        float v = 0.0f;
    };
    QList<Vertex> grid(qsizetype(w) * w);
    float minZ = 0.0f;
    float maxZ = 0.0f;
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const float z = heightAt(r, c);
            // Central differences give the slope. On the border they ask meshVertexHeight for row
            // or column -1 and gridSize + 1, so it has to accept indices one step outside the
            // grid.
            const float dzdx = flat ? 0.0f : (heightAt(r, c + 1) - heightAt(r, c - 1)) / (2.0f * step);
            // Rows run south while y grows north, so the row above is the positive side.
            const float dzdy = flat ? 0.0f : (heightAt(r - 1, c) - heightAt(r + 1, c)) / (2.0f * step);
            Vertex &vertex = grid[qsizetype(r) * w + c];
            vertex.position = QVector3D(c * step - half, half - r * step, z);
            vertex.normal = QVector3D(-dzdx, -dzdy, 1.0f).normalized();
            vertex.u = float(c) / n;
            vertex.v = float(r) / n;
            // With z as the second argument, a NaN height fails the comparison and leaves the
            // bounds unchanged.
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
    }

    PatchMesh mesh;
    mesh.meshGridSize = n;
    mesh.boundsMin = QVector3D(-half, -half, minZ);
    mesh.boundsMax = QVector3D(half, half, maxZ);
    // The buffer starts uninitialized, so the surface and skirts must fill it exactly: w * w + 4 *
    // w vertices, which equals (n + 1) * (n + 5).
    mesh.vertices = QByteArray(qsizetype(vertexCountFor(n)) * kStride, Qt::Uninitialized);
    char *out = mesh.vertices.data();
    const auto put = [&](const Vertex &vertex, float dz) {
        const float z = vertex.position.z() - dz;
        putFloats(out, {vertex.position.x(), vertex.position.y(), z, vertex.normal.x(), vertex.normal.y(),
                        vertex.normal.z(), vertex.u, vertex.v});
    };
    for (const Vertex &vertex : std::as_const(grid)) {
        put(vertex, 0.0f);
    }
    // Skirts: north (row 0), south (row n), west (column 0), east (column n).
    for (int k = 0; k <= n; ++k) {
        put(grid[k], skirtDepth);
    }
    for (int k = 0; k <= n; ++k) {
        put(grid[qsizetype(n) * w + k], skirtDepth);
    }
    for (int k = 0; k <= n; ++k) {
        put(grid[qsizetype(k) * w], skirtDepth);
    }
    for (int k = 0; k <= n; ++k) {
        put(grid[qsizetype(k) * w + n], skirtDepth);
    }

    mesh.indices = QByteArray(qsizetype(indexCountFor(n)) * qsizetype(sizeof(quint32)), Qt::Uninitialized);
    char *idx = mesh.indices.data();
    const quint32 W = quint32(w);
    for (quint32 g = 0; g < quint32(n); ++g) {
        for (quint32 l = 0; l < quint32(n); ++l) {
            // Both triangles of a cell run counter-clockwise seen from above.
            putIndices(idx, {g * W + l, (g + 1) * W + l, g * W + l + 1});
            putIndices(idx, {g * W + l + 1, (g + 1) * W + l, (g + 1) * W + l + 1});
        }
    }
    // First vertex of each skirt, in the order written above. For n = 4, W is 5 and the skirts
    // start at 25, 30, 35 and 40, ending at 45 vertices.
    const quint32 N0 = W * W;
    const quint32 S0 = N0 + W;
    const quint32 W0 = N0 + 2 * W;
    const quint32 E0 = N0 + 3 * W;
    const quint32 nn = quint32(n);
    for (quint32 k = 0; k < nn; ++k) {
        putIndices(idx, {k, N0 + k, k + 1, k + 1, N0 + k, N0 + k + 1});
    }
    for (quint32 k = 0; k < nn; ++k) {
        putIndices(idx, {W * nn + k, S0 + k, W * nn + k + 1, W * nn + k + 1, S0 + k, S0 + k + 1});
    }
    for (quint32 k = 0; k < nn; ++k) {
        putIndices(idx, {k * W, W0 + k, (k + 1) * W, (k + 1) * W, W0 + k, W0 + k + 1});
    }
    for (quint32 k = 0; k < nn; ++k) {
        putIndices(idx, {nn + k * W, E0 + k, nn + (k + 1) * W, nn + (k + 1) * W, E0 + k, E0 + k + 1});
    }
    return mesh;
}
