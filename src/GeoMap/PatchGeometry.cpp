#include "PatchGeometry.h"

#include "HeightField.h"
#include "SurfaceModel.h"

#include <QtCore/QByteArray>
#include <QtGui/QVector3D>

#include <algorithm>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(PatchGeometryLog, "GeoMap.PatchGeometry")

namespace {

bool deltaFits(int delta, int gridSize)
{
    return delta >= 0 && delta <= PatchGeometry::kMaxEdgeDelta && gridSize % (1 << delta) == 0;
}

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
    for (const int delta : deltas) {
        if (!deltaFits(delta, _gridSize)) {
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
    _complete = true;
    _rebuild();
}

void PatchGeometry::_rebuildIfComplete()
{
    if (_complete) {
        _rebuild();
    }
}

float PatchGeometry::_heightAt(int row, int col) const
{
    const SurfaceModel::EdgeDeltas deltas{_deltas[0], _deltas[1], _deltas[2], _deltas[3]};
    return SurfaceModel::meshVertexHeight(_heights, _gridSize, deltas, row, col);
}

void PatchGeometry::_rebuild()
{
    const int largestDelta = *std::max_element(_deltas.cbegin(), _deltas.cend());
    const float skirtDepth = float((1 << largestDelta) * _span * kSkirtDepthFactor);
    // A flat patch keeps only the vertices its edges share with its coarsest neighbour (every
    // 2^delta-th): its surface, normals, texture coordinates and skirts are those of the full grid.
    bool flat = false;
    if (_coarseWhenFlat && _gridSize > (1 << largestDelta)) {
        const float first = _heightAt(0, 0);
        flat = true;
        for (int r = 0; flat && r <= _gridSize; ++r) {
            for (int c = 0; flat && c <= _gridSize; ++c) {
                flat = _heightAt(r, c) == first; // a NaN is never flat
            }
        }
    }
    const int n = flat ? (1 << largestDelta) : _gridSize;
    const int cellsPerMeshCell = _gridSize / n;
    const auto heightAt = [&](int row, int col) { return _heightAt(row * cellsPerMeshCell, col * cellsPerMeshCell); };
    if (n != _meshGridSize) {
        _meshGridSize = n;
        emit meshGridSizeChanged();
    }
    const int w = n + 1;
    const float step = float(_span / n);
    const float half = float(_span / 2.0);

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
            const float dzdx = flat ? 0.0f : (heightAt(r, c + 1) - heightAt(r, c - 1)) / (2.0f * step);
            const float dzdy = flat ? 0.0f : (heightAt(r - 1, c) - heightAt(r + 1, c)) / (2.0f * step);
            Vertex &vertex = grid[qsizetype(r) * w + c];
            vertex.position = QVector3D(c * step - half, half - r * step, z);
            vertex.normal = QVector3D(-dzdx, -dzdy, 1.0f).normalized();
            vertex.u = float(c) / n;
            vertex.v = float(r) / n;
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
    }

    QByteArray vertices(qsizetype(vertexCountFor(n)) * kStride, Qt::Uninitialized);
    char *out = vertices.data();
    // The bounds cover the surface (and z = 0), not the skirts hanging below it.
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

    QByteArray indices(qsizetype(indexCountFor(n)) * sizeof(quint32), Qt::Uninitialized);
    char *idx = indices.data();
    const quint32 W = quint32(w);
    for (quint32 g = 0; g < quint32(n); ++g) {
        for (quint32 l = 0; l < quint32(n); ++l) {
            putIndices(idx, {g * W + l, (g + 1) * W + l, g * W + l + 1});
            putIndices(idx, {g * W + l + 1, (g + 1) * W + l, (g + 1) * W + l + 1});
        }
    }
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

    clear();
    setStride(kStride);
    setVertexData(vertices);
    setIndexData(indices);
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 24, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    setBounds(QVector3D(-half, -half, minZ), QVector3D(half, half, maxZ));
    update();
}
