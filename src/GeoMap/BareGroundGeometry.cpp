/*
 * Turns the rows of a patch list model into one vertex and index buffer for a single triangle
 * mesh. Model signals and property setters end in _scheduleRebuild(), which queues one _rebuild()
 * however many changes arrive. _rebuild() takes a snapshot of the rows through _shownPatches(),
 * compares it with _shown, the snapshot behind the current mesh, and calls _upload() only when
 * they differ. Nothing is meshed before componentComplete() has run. Role numbers are cached in
 * _roles, where -1 means that the model has no such role.
 */
#include "BareGroundGeometry.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(BareGroundGeometryLog, "GeoMap.BareGroundGeometry")

namespace {

// Bit for bit, so that a NaN height equals itself and an unchanged patch is not remeshed.
bool sameHeights(const QList<float> &a, const QList<float> &b)
{
    // The sizes are compared first, so memcmp never reads past the shorter array. Heights of 0.0
    // and -0.0 count as different here, which costs one needless remesh and nothing else.
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(float)) == 0;
}

} // namespace

// Decides whether a rebuild can be skipped, so every value that _shownPatches() fills in has to be
// compared here. A new Shape member that affects the mesh but is left out would leave an outdated
// mesh on screen.
bool BareGroundGeometry::ShownPatch::operator==(const ShownPatch &other) const
{
    return centerX == other.centerX && centerY == other.centerY && shape.gridSize == other.shape.gridSize
           && shape.span == other.shape.span && shape.deltas == other.shape.deltas
           && shape.coarseWhenFlat == other.shape.coarseWhenFlat && sameHeights(shape.heights, other.shape.heights);
}

BareGroundGeometry::BareGroundGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
}

void BareGroundGeometry::setPatches(QAbstractItemModel *patches)
{
    if (patches == _patches) {
        return;
    }
    // The old model may live on after it is replaced. Connections left in place would let it keep
    // triggering rebuilds, and its later destruction would clear the connection list of the new
    // model.
    for (const QMetaObject::Connection &connection : std::as_const(_modelConnections)) {
        disconnect(connection);
    }
    _modelConnections.clear();
    _patches = patches;
    if (patches) {
        const auto rowsChanged = [this]() { _scheduleRebuild(); };
        // A reset is the one signal after which the role names may differ, so the cached role
        // numbers are read again before the rows are. The row signals leave roles as they are.
        const auto reset = [this]() {
            _lookUpRoles();
            _scheduleRebuild();
        };
        _modelConnections << connect(patches, &QAbstractItemModel::rowsInserted, this, rowsChanged)
                          << connect(patches, &QAbstractItemModel::rowsRemoved, this, rowsChanged)
                          << connect(patches, &QAbstractItemModel::rowsMoved, this, rowsChanged)
                          << connect(patches, &QAbstractItemModel::layoutChanged, this, rowsChanged)
                          << connect(patches, &QAbstractItemModel::modelReset, this, reset)
                          << connect(patches, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                                         _dataChanged(roles);
                                     })
                          << connect(patches, &QObject::destroyed, this, [this]() {
                                 // The connections have ended with the model. _patches is a
                                 // QPointer and is null by the time the queued rebuild runs, so
                                 // _shownPatches() returns an empty list and the mesh is emptied.
                                 _modelConnections.clear();
                                 _scheduleRebuild();
                             });
    }
    // Has to precede the rebuild, which would otherwise read the new model with the role numbers
    // of the old one.
    _lookUpRoles();
    emit patchesChanged();
    _scheduleRebuild();
}

void BareGroundGeometry::setGridSize(int gridSize)
{
    // Clamped before the comparison, so setting 0 and then -3 gives 1 both times and the second
    // call signals nothing.
    gridSize = std::max(1, gridSize);
    if (gridSize == _gridSize) {
        return;
    }
    _gridSize = gridSize;
    emit gridSizeChanged();
    _scheduleRebuild();
}

void BareGroundGeometry::componentComplete()
{
    QQuick3DGeometry::componentComplete();
    _complete = true;
    // Builds directly instead of queueing, so the mesh exists when this returns. Properties set
    // earlier were only stored, because _scheduleRebuild() ignores calls until _complete is true.
    _rebuild();
}

void BareGroundGeometry::_lookUpRoles()
{
    // Back to -1 throughout, so that a role the new model lacks does not keep the number it had in
    // the previous one.
    _roles = {};
    if (!_patches) {
        return;
    }
    const QHash<int, QByteArray> names = _patches->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QByteArray &name = it.value();
        int *role = name == "centerX"         ? &_roles.centerX
                    : name == "centerY"       ? &_roles.centerY
                    : name == "span"          ? &_roles.span
                    : name == "heights"       ? &_roles.heights
                    : name == "edgeLodDeltas" ? &_roles.edgeLodDeltas
                    : name == "covered"       ? &_roles.covered
                    : name == "hasTileImage"  ? &_roles.hasTileImage
                                              : nullptr;
        if (role) {
            *role = it.key();
        }
    }
    // Only these four are required. Without covered or hasTileImage no patch is filtered out on
    // that ground, and without edgeLodDeltas the edges keep the default steps of Shape.
    if (_roles.centerX < 0 || _roles.centerY < 0 || _roles.span < 0 || _roles.heights < 0) {
        qCWarning(BareGroundGeometryLog) << "the patch model lacks the centerX, centerY, span or heights role";
    }
}

void BareGroundGeometry::_dataChanged(const QList<int> &roles)
{
    const int watched[] = {_roles.centerX, _roles.centerY,       _roles.span,        _roles.heights,
                           _roles.covered, _roles.edgeLodDeltas, _roles.hasTileImage};
    // By Qt's convention an empty role list means that any role may have changed, so it counts as
    // a match. Changes to roles the mesh does not use cause no rebuild.
    const bool matters = roles.isEmpty() || std::any_of(roles.cbegin(), roles.cend(), [&](int role) {
                             return std::find(std::cbegin(watched), std::cend(watched), role) != std::cend(watched);
                         });
    if (matters) {
        _scheduleRebuild();
    }
}

// A turn of the event loop may bring many changes (a pass of the surface model adds, removes and
// re-stitches several patches): they are meshed together once the turn is over.
void BareGroundGeometry::_scheduleRebuild()
{
    if (!_complete || _rebuildQueued) {
        return;
    }
    _rebuildQueued = true;
    QTimer::singleShot(0, this, [this]() {
        // Cleared before the rebuild, so that a change made by a slot of the signals _rebuild()
        // emits is queued again instead of lost.
        _rebuildQueued = false;
        _rebuild();
    });
}

QList<BareGroundGeometry::ShownPatch> BareGroundGeometry::_shownPatches() const
{
    QList<ShownPatch> shown;
    if (!_patches || _roles.centerX < 0 || _roles.centerY < 0 || _roles.span < 0 || _roles.heights < 0) {
        return shown;
    }
    const int rows = _patches->rowCount();
    shown.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = _patches->index(row, 0);
        if ((_roles.covered >= 0 && index.data(_roles.covered).toBool())
            || (_roles.hasTileImage >= 0 && index.data(_roles.hasTileImage).toBool())) {
            continue;
        }
        ShownPatch patch;
        patch.centerX = index.data(_roles.centerX).toDouble();
        patch.centerY = index.data(_roles.centerY).toDouble();
        // The grid size is stored with each patch, so a new grid size alone makes the snapshots
        // differ and forces a remesh.
        patch.shape.gridSize = _gridSize;
        patch.shape.span = index.data(_roles.span).toDouble();
        patch.shape.heights = index.data(_roles.heights).value<QList<float>>();
        patch.shape.coarseWhenFlat = true;
        // The four steps are taken together or not at all: a list of another length, or one step
        // that does not fit, leaves all four at their defaults.
        if (_roles.edgeLodDeltas >= 0) {
            const QList<int> deltas = index.data(_roles.edgeLodDeltas).value<QList<int>>();
            // Steps a grid of this size has no shared vertices for are left flat, as a patch's own mesh does.
            const bool fits = deltas.size() == 4 && std::all_of(deltas.cbegin(), deltas.cend(), [&](int delta) {
                                  return PatchMesh::deltaFits(delta, _gridSize);
                              });
            if (fits) {
                std::copy(deltas.cbegin(), deltas.cend(), patch.shape.deltas.begin());
            }
        }
        // Drops patches without an extent. A NaN span fails this comparison too.
        if (patch.shape.span > 0.0) {
            shown.append(patch);
        }
    }
    return shown;
}

void BareGroundGeometry::_rebuild()
{
    QList<ShownPatch> shown = _shownPatches();
    // _uploaded lets the first rebuild through even when no patch is shown. Both lists are empty
    // then and would compare equal, and the stride and attributes would never be set.
    if (_uploaded && shown == _shown) {
        return;
    }
    _uploaded = true;
    // Has to be worked out before the move below replaces the old list.
    const bool countChanged = shown.size() != _shown.size();
    _shown = std::move(shown);
    // An empty mesh is not flat, hence the first test. A patch with an empty height list does
    // count as flat, since all_of is true for no elements, while a single NaN height makes the
    // result false.
    const bool flat = !_shown.isEmpty() && std::all_of(_shown.cbegin(), _shown.cend(), [](const ShownPatch &patch) {
                          return std::all_of(patch.shape.heights.cbegin(), patch.shape.heights.cend(), [](float h) { return h == 0.0f; });
                      });
    _upload();
    if (countChanged) {
        emit patchCountChanged();
    }
    if (flat != _flat) {
        _flat = flat;
        emit flatChanged();
    }
}

// Works in two passes: the first meshes each patch and adds up the sizes, the second copies the
// meshes into buffers allocated once at exactly that size. The buffers start uninitialized, so the
// second pass has to write each byte.
void BareGroundGeometry::_upload()
{
    QList<PatchMesh> meshes;
    meshes.reserve(_shown.size());
    qsizetype vertexBytes = 0;
    qsizetype indexBytes = 0;
    for (const ShownPatch &patch : std::as_const(_shown)) {
        meshes.append(PatchMesh::build(patch.shape));
        vertexBytes += meshes.constLast().vertices.size();
        indexBytes += meshes.constLast().indices.size();
    }

    QByteArray vertices(vertexBytes, Qt::Uninitialized);
    QByteArray indices(indexBytes, Qt::Uninitialized);
    char *vertexOut = vertices.data();
    char *indexOut = indices.data();
    QVector3D boundsMin(0.0f, 0.0f, 0.0f);
    QVector3D boundsMax(0.0f, 0.0f, 0.0f);
    // Number of vertices already written. Each mesh counts its indices from 0, so they are shifted
    // by this: if the first patch has 9 vertices, index 2 of the second becomes 11.
    quint32 base = 0;
    for (qsizetype i = 0; i < meshes.size(); ++i) {
        const PatchMesh &mesh = meshes.at(i);
        const float dx = float(_shown.at(i).centerX);
        const float dy = float(_shown.at(i).centerY);
        const char *vertexIn = mesh.vertices.constData();
        for (int v = 0; v < mesh.vertexCount(); ++v) {
            // Only x and y move. The remaining bytes of the vertex, which are its height, normal
            // and texture coordinate, do not depend on where the patch lies and are copied
            // unchanged. memcpy avoids reading floats through a char pointer.
            float position[2];
            std::memcpy(position, vertexIn, sizeof position);
            position[0] += dx;
            position[1] += dy;
            std::memcpy(vertexOut, position, sizeof position);
            std::memcpy(vertexOut + sizeof position, vertexIn + sizeof position, PatchMesh::kStride - sizeof position);
            vertexIn += PatchMesh::kStride;
            vertexOut += PatchMesh::kStride;
        }
        const char *indexIn = mesh.indices.constData();
        for (int k = 0; k < mesh.indexCount(); ++k) {
            quint32 index = 0;
            std::memcpy(&index, indexIn, sizeof index);
            index += base;
            std::memcpy(indexOut, &index, sizeof index);
            indexIn += sizeof index;
            indexOut += sizeof index;
        }
        base += quint32(mesh.vertexCount());
        const QVector3D offset(dx, dy, 0.0f);
        const QVector3D low = mesh.boundsMin + offset;
        const QVector3D high = mesh.boundsMax + offset;
        // The first patch sets the box instead of being merged with the zero start value.
        // Otherwise patches lying between x 100 and 200 would get a box from 0 to 200.
        if (i == 0) {
            boundsMin = low;
            boundsMax = high;
        } else {
            boundsMin = QVector3D(std::min(boundsMin.x(), low.x()), std::min(boundsMin.y(), low.y()),
                                  std::min(boundsMin.z(), low.z()));
            boundsMax = QVector3D(std::max(boundsMax.x(), high.x()), std::max(boundsMax.y(), high.y()),
                                  std::max(boundsMax.z(), high.z()));
        }
    }
    qCDebug(BareGroundGeometryLog) << "meshed" << _shown.size() << "patches:" << base << "vertices,"
                                   << indices.size() / qsizetype(sizeof(quint32)) << "indices";

    // Drops the attributes of the previous upload, which the addAttribute() calls below would
    // otherwise add to.
    clear();
    setStride(PatchMesh::kStride);
    setVertexData(vertices);
    setIndexData(indices);
    setPrimitiveType(PrimitiveType::Triangles);
    // The byte offsets have to match the vertex layout of PatchMesh: three floats of position,
    // three of normal from byte 12, then the texture coordinate from byte 24.
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 24, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    setBounds(boundsMin, boundsMax);
    update();
}
