#pragma once

#include "PatchMesh.h"

#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

#include <array>

class HeightField;

Q_DECLARE_LOGGING_CATEGORY(PatchGeometryLog)

// The triangle mesh of one terrain patch (PatchMesh) as a Qt Quick 3D geometry: a square grid of
// heights with normals and texture coordinates, its edges bent onto a coarser neighbour's so that
// no crack opens between levels of detail, and a skirt below each edge. Positions are relative to
// the patch centre; heights are metres, scaled by the node above the patch. (Qt Quick 3D objects
// are parser-status aware: the mesh is rebuilt on every change only once the component is
// complete.) With `coarseWhenFlat` set, a flat patch is meshed with the fewest cells its edges allow.
class PatchGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int gridSize READ gridSize WRITE setGridSize NOTIFY gridSizeChanged)
    Q_PROPERTY(double span READ span WRITE setSpan NOTIFY spanChanged)
    Q_PROPERTY(QList<float> heights READ heights WRITE setHeights NOTIFY heightsChanged)
    Q_PROPERTY(QList<int> edgeLodDeltas READ edgeLodDeltas WRITE setEdgeLodDeltas NOTIFY edgeLodDeltasChanged)
    Q_PROPERTY(HeightField *heightField READ heightField WRITE setHeightField NOTIFY heightFieldChanged)
    Q_PROPERTY(bool coarseWhenFlat READ coarseWhenFlat WRITE setCoarseWhenFlat NOTIFY coarseWhenFlatChanged)
    Q_PROPERTY(int meshGridSize READ meshGridSize NOTIFY meshGridSizeChanged)

public:
    static constexpr int kDefaultGridSize = 16;
    static constexpr int kMaxGridSize = 256;
    static constexpr int kMaxEdgeDelta = PatchMesh::kMaxEdgeDelta;
    static constexpr int kStride = PatchMesh::kStride;
    static constexpr double kSkirtDepthFactor = PatchMesh::kSkirtDepthFactor;

    explicit PatchGeometry(QQuick3DObject *parent = nullptr);

    int gridSize() const { return _gridSize; }
    void setGridSize(int gridSize);
    double span() const { return _span; }
    void setSpan(double span);
    const QList<float> &heights() const { return _heights; }
    void setHeights(const QList<float> &heights);
    QList<int> edgeLodDeltas() const;
    void setEdgeLodDeltas(const QList<int> &deltas);
    HeightField *heightField() const { return _heightField; }
    void setHeightField(HeightField *field);
    bool coarseWhenFlat() const { return _coarseWhenFlat; }
    void setCoarseWhenFlat(bool coarse);
    /// The grid size of the mesh built: gridSize, or fewer cells for a flat patch.
    int meshGridSize() const { return _meshGridSize; }

    // The vertex count and index count of a mesh of the given grid size.
    static int vertexCountFor(int gridSize) { return PatchMesh::vertexCountFor(gridSize); }
    static int indexCountFor(int gridSize) { return PatchMesh::indexCountFor(gridSize); }

    // Public, so that a geometry made outside QML can be completed by hand.
    void componentComplete() override;

signals:
    void gridSizeChanged();
    void spanChanged();
    void heightsChanged();
    void edgeLodDeltasChanged();
    void heightFieldChanged();
    void coarseWhenFlatChanged();
    void meshGridSizeChanged();

private:
    void _rebuildIfComplete();
    void _rebuild();

    int _gridSize = kDefaultGridSize;
    double _span = 1000.0;
    QList<float> _heights;
    std::array<int, 4> _deltas{}; ///< north, south, west, east
    QPointer<HeightField> _heightField;
    QMetaObject::Connection _heightFieldDestroyed;
    bool _complete = false;
    bool _coarseWhenFlat = false;
    int _meshGridSize = kDefaultGridSize;
};
