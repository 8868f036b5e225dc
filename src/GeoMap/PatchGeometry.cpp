/*
 * Holds the properties of one terrain patch and turns them into a renderable mesh through
 * PatchMesh. The setters ignore unchanged values, then store, signal and rebuild, but before
 * componentComplete they leave the rebuild out, so setting many properties at creation costs one
 * build at the end. The height field is merely held for others to read: the mesh is made from the
 * heights list.
 */
#include "PatchGeometry.h"

#include "HeightField.h"

#include <algorithm>

Q_LOGGING_CATEGORY(PatchGeometryLog, "GeoMap.PatchGeometry")

PatchGeometry::PatchGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    _rebuild();
}

void PatchGeometry::setGridSize(int gridSize)
{
    gridSize = std::clamp(gridSize, 1, kMaxGridSize);
    if (gridSize == _gridSize) {
        return;
    }
    _gridSize = gridSize;
    for (const int delta : _deltas) {
        // An edge delta needs a grid size divisible by 2^delta. Going from 16 to 12 keeps a delta
        // of 2, but a delta of 3 leaves 12 % 8 = 4 and resets all four edges.
        if (delta > 0 && gridSize % (1 << delta) != 0) {
            qCWarning(PatchGeometryLog) << "setGridSize reset edge LOD deltas: delta" << delta
                                        << "has no coincident vertices at gridSize" << gridSize;
            _deltas = {};
            emit edgeLodDeltasChanged();
            break;
        }
    }
    emit gridSizeChanged();
    _rebuildIfComplete();
}

void PatchGeometry::setSpan(double span)
{
    // Written as a negation so that NaN is refused along with zero and negative spans.
    if (!(span > 0.0) || qFuzzyCompare(span, _span)) {
        return;
    }
    _span = span;
    emit spanChanged();
    _rebuildIfComplete();
}

void PatchGeometry::setHeights(const QList<float> &heights)
{
    if (heights.size() == _heights.size() && std::equal(heights.cbegin(), heights.cend(), _heights.cbegin())) {
        return; // NaN never compares equal, so a list holding one is always taken
    }
    _heights = heights;
    emit heightsChanged();
    _rebuildIfComplete();
}

QList<int> PatchGeometry::edgeLodDeltas() const
{
    return QList<int>(_deltas.cbegin(), _deltas.cend());
}

void PatchGeometry::setEdgeLodDeltas(const QList<int> &deltas)
{
    if (deltas.size() != 4) {
        qCWarning(PatchGeometryLog) << "setEdgeLodDeltas rejected: expected {N,S,W,E}, got" << deltas.size() << "deltas";
        return;
    }
    // All deltas are checked before one is stored, so a rejected list changes nothing. The check
    // uses the current grid size: a delta that needs a new size must be set after it.
    for (const int delta : deltas) {
        if (!PatchMesh::deltaFits(delta, _gridSize)) {
            qCWarning(PatchGeometryLog) << "setEdgeLodDeltas rejected: delta" << delta
                                        << "has no coincident vertices at gridSize" << _gridSize;
            return;
        }
    }
    if (std::equal(deltas.cbegin(), deltas.cend(), _deltas.cbegin())) {
        return;
    }
    std::copy(deltas.cbegin(), deltas.cend(), _deltas.begin());
    emit edgeLodDeltasChanged();
    _rebuildIfComplete();
}

void PatchGeometry::setHeightField(HeightField *field)
{
    if (field == _heightField) {
        return;
    }
    // Otherwise the destruction of the former field would clear the pointer to the new one.
    disconnect(_heightFieldDestroyed);
    _heightField = field;
    if (field) {
        _heightFieldDestroyed = connect(field, &QObject::destroyed, this, [this]() {
            _heightField = nullptr;
            emit heightFieldChanged();
        });
    }
    emit heightFieldChanged();
}

void PatchGeometry::setCoarseWhenFlat(bool coarse)
{
    if (coarse == _coarseWhenFlat) {
        return;
    }
    _coarseWhenFlat = coarse;
    emit coarseWhenFlatChanged();
    _rebuildIfComplete();
}

void PatchGeometry::componentComplete()
{
    QQuick3DGeometry::componentComplete();
    // Set before the build, so a property changed from a signal handler during it rebuilds as
    // well.
    _complete = true;
    _rebuild();
}

void PatchGeometry::_rebuildIfComplete()
{
    if (_complete) {
        _rebuild();
    }
}

void PatchGeometry::_rebuild()
{
    PatchMesh::Shape shape;
    shape.gridSize = _gridSize;
    shape.span = _span;
    shape.heights = _heights;
    shape.deltas = _deltas;
    shape.coarseWhenFlat = _coarseWhenFlat;
    const PatchMesh mesh = PatchMesh::build(shape);
    // The mesh reports a grid size of its own, which is tracked apart from the requested one. Its
    // signal goes out before the new vertex data is set.
    if (mesh.meshGridSize != _meshGridSize) {
        _meshGridSize = mesh.meshGridSize;
        emit meshGridSizeChanged();
    }

    // The attributes are added anew on each rebuild, so those of the previous one must be dropped
    // first.
    clear();
    setStride(kStride);
    setVertexData(mesh.vertices);
    setIndexData(mesh.indices);
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 24, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    setBounds(mesh.boundsMin, mesh.boundsMax);
    update();
}
