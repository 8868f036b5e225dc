#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QVector3D>

#include <array>

// The vertex and index bytes of one terrain patch's mesh: a square grid of heights with per-vertex
// normals and texture coordinates (row 0 north, column 0 west), its edge vertices bent onto the
// straight edge of a coarser neighbour, and a skirt hanging below each edge. Each vertex is
// kStride bytes: position, normal (three floats each) and texture coordinate (two floats);
// indices are 32-bit triangles. Positions are relative to the patch centre; heights are metres.
struct PatchMesh
{
    static constexpr int kStride = 32;
    static constexpr double kSkirtDepthFactor = 0.05;
    static constexpr int kMaxEdgeDelta = 8;

    struct Shape
    {
        int gridSize = 16;
        double span = 1000.0;
        QList<float> heights;        ///< (gridSize + 1)^2, row-major; any other count is flat
        std::array<int, 4> deltas{}; ///< north, south, west, east: levels coarser across each edge
        // A patch whose heights are all the same is meshed with the fewest cells its edges allow
        // (one, or as many as its coarsest neighbour's edge step): the same surface and skirts.
        bool coarseWhenFlat = false;
    };

    QByteArray vertices;
    QByteArray indices;
    QVector3D boundsMin; ///< of the surface and z = 0, not of the skirts
    QVector3D boundsMax;
    int meshGridSize = 0; ///< the cells a side meshed: the shape's gridSize, or fewer when flat

    int vertexCount() const { return int(vertices.size() / kStride); }
    int indexCount() const { return int(indices.size() / qsizetype(sizeof(quint32))); }

    static PatchMesh build(const Shape &shape);
    // Whether an edge `delta` levels coarser shares vertices with a grid of this size.
    static bool deltaFits(int delta, int gridSize)
    {
        return delta >= 0 && delta <= kMaxEdgeDelta && gridSize % (1 << delta) == 0;
    }
    static int vertexCountFor(int gridSize) { return (gridSize + 1) * (gridSize + 5); }
    static int indexCountFor(int gridSize) { return 6 * gridSize * (gridSize + 4); }
};
