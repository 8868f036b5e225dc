/*
 * Turns the patch signals of a SurfaceModel into list rows and drapes a map image on each. The
 * setters for scene, terrain and debug hills end in _rebuildSurface(), which empties the rows,
 * deletes the terrain stack and wires up a new one. The image source stands outside that cycle and
 * is replaced by setMapType(). Between rebuilds the slots keep _rows in step with the surface
 * model, while data() reads heights from it on demand. Image requests are tracked by id and by
 * key, so that answers for dropped requests are ignored and failed ones can be retried.
 */
#include "SurfacePatchModel.h"

#include "GeoMapCamera.h"
#include "GeoScene.h"
#include "HeightField.h"
#include "HeightSource.h"
#include "SurfaceModel.h"
#include "TerrariumTileFetcher.h"
#include "TileImageSource.h"

#include <QtCore/QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(SurfacePatchModelLog, "GeoMap.SurfacePatchModel")
Q_LOGGING_CATEGORY(SurfacePatchModelVerboseLog, "GeoMap.SurfacePatchModel.Verbose")

using TileMath::TileKey;

SurfacePatchModel::SurfacePatchModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SurfacePatchModel::~SurfacePatchModel()
{
    for (const QMetaObject::Connection &connection : std::as_const(_sceneConnections)) {
        disconnect(connection);
    }
    // The terrain stack goes first, so that none of its signals reaches a half-destroyed model.
    if (_surfaceModel) {
        _surfaceModel->disconnect(this);
    }
    if (_tileImageSource) {
        _tileImageSource->disconnect(this);
    }
    // Users go before what they use: the surface model was given the source and the field, and the
    // source was given the field. All are children of this object, but deleting them here fixes
    // the order.
    delete _surfaceModel;
    delete _heightSource;
    delete _heightField;
    delete _tileImageSource;
}

// --- Properties -----------------------------------------------------------------------------

void SurfacePatchModel::setScene(GeoScene *scene)
{
    if (scene == _scene) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_sceneConnections)) {
        disconnect(connection);
    }
    _sceneConnections.clear();
    _scene = scene;
    emit sceneChanged();
    if (scene) {
        // A new camera needs a full rebuild because SurfaceModel takes its camera at construction,
        // whereas a moved origin merely shifts the patches.
        _sceneConnections << connect(scene, &GeoScene::cameraChanged, this, &SurfacePatchModel::_rebuildSurface)
                          << connect(scene, &GeoScene::sceneOriginChanged, this, &SurfacePatchModel::_sceneOriginChanged)
                          << connect(scene, &QObject::destroyed, this, &SurfacePatchModel::_sceneDestroyed);
    }
    _rebuildSurface();
}

// The QPointer is already null when destroyed() is emitted, so setScene(nullptr) would stop at its
// equality check. This slot does the notifying and rebuilding instead, and the handles need no
// disconnect since the sender is going away.
void SurfacePatchModel::_sceneDestroyed()
{
    _sceneConnections.clear();
    _scene = nullptr;
    emit sceneChanged();
    _rebuildSurface();
}

void SurfacePatchModel::setTerrain(bool terrain)
{
    if (terrain == _terrain) {
        return;
    }
    qCDebug(SurfacePatchModelLog) << "terrain" << _terrain << "->" << terrain;
    _terrain = terrain;
    emit terrainChanged();
    _rebuildSurface();
}

void SurfacePatchModel::setDebugHills(bool debugHills)
{
    if (debugHills == _debugHills) {
        return;
    }
    qCDebug(SurfacePatchModelLog) << "debugHills" << _debugHills << "->" << debugHills;
    _debugHills = debugHills;
    emit debugHillsChanged();
    _rebuildSurface();
}

void SurfacePatchModel::setMapType(const QString &mapType)
{
    if (mapType == _mapType) {
        return;
    }
    qCDebug(SurfacePatchModelLog) << "mapType" << _mapType << "->" << mapType;
    _mapType = mapType;
    emit mapTypeChanged();
    // Must come before the delete, because open requests are cancelled through the old source.
    _resetTileImages();
    delete _tileImageSource;
    _tileImageSource = nullptr;
    if (mapType.isEmpty()) {
        return;
    }
    _tileImageSource = new TileImageSource(mapType, this);
    connect(_tileImageSource, &TileImageSource::tileImageReady, this, &SurfacePatchModel::_tileImageReady);
    connect(_tileImageSource, &TileImageSource::tileImageFailed, this, &SurfacePatchModel::_tileImageFailed);
    // Patches already on show are not announced again by the surface model, so their images in the
    // new map type have to be requested here.
    for (const TileKey &key : std::as_const(_rows)) {
        _requestTileImage(key);
    }
}

int SurfacePatchModel::maxZoomLevel() const
{
    // Starts at 0, which is also the answer for an empty model; rows at zoom 12, 15 and 14 give
    // 15.
    int zoom = 0;
    for (const TileKey &key : _rows) {
        zoom = std::max(zoom, int(key.zoom));
    }
    return zoom;
}

// --- Terrain stack --------------------------------------------------------------------------

void SurfacePatchModel::_rebuildSurface()
{
    beginResetModel();
    // Emptied before _resetTileImages(), whose check for rows then keeps it from emitting
    // dataChanged in the middle of the reset.
    _rows.clear();
    _resetTileImages();
    if (_surfaceModel) {
        _surfaceModel->disconnect(this);
    }
    delete _surfaceModel;
    // data() and _refreshCoveredAround() test this pointer, so it must not be left dangling while
    // there is no stack.
    _surfaceModel = nullptr;
    delete _heightSource;
    _heightSource = nullptr;
    delete _heightField;
    _heightField = nullptr;

    GeoMapCamera *camera = _scene ? _scene->camera() : nullptr;
    // Without a scene or camera the stack stays null and the model empty, until cameraChanged or a
    // new scene leads back here.
    if (camera) {
        const char *kind = "flat";
        // Debug hills outrank terrain: with both settings on, DebugHeightSource is used and no
        // tile fetcher is created.
        if (_debugHills) {
            _heightSource = new DebugHeightSource(this);
            kind = "debug hills";
        } else if (_terrain) {
            _heightSource = new TerrariumTileFetcher(this);
            kind = "terrain";
        } else {
            _heightSource = new FlatHeightSource(this);
        }
        qCDebug(SurfacePatchModelLog) << "rebuilding surface model, height source:" << kind;
        _heightField = new HeightField(this);
        connect(_heightField, &HeightField::regionChanged, this, &SurfacePatchModel::terrainDataChanged);
        _heightSource->setHeightField(_heightField);
        _surfaceModel = new SurfaceModel(camera, _heightSource, _heightField, this);
        connect(_surfaceModel, &SurfaceModel::surfaceHeightsChanged, this, &SurfacePatchModel::terrainHeightsChanged);
        connect(_surfaceModel, &SurfaceModel::patchAdded, this, &SurfacePatchModel::_patchAdded);
        connect(_surfaceModel, &SurfaceModel::patchMeshChanged, this, &SurfacePatchModel::_patchReady);
        connect(_surfaceModel, &SurfaceModel::patchEdgeDeltasChanged, this, &SurfacePatchModel::_patchEdgeDeltasChanged);
        connect(_surfaceModel, &SurfaceModel::patchRemoved, this, &SurfacePatchModel::_patchRemoved);
    }
    endResetModel();

    // The first pass waits until the reset has ended, because it can emit patchAdded and a row
    // insertion must not be nested in a model reset.
    if (_surfaceModel) {
        _surfaceModel->update();
    }
    // Emitted even when no stack was built, since the counts have changed and heights read earlier
    // came from the deleted stack.
    emit statsChanged();
    emit terrainHeightsChanged();
    emit terrainDataChanged();
}

// --- Patch events ---------------------------------------------------------------------------

void SurfacePatchModel::_patchAdded(const TileKey &key)
{
    // New patches go to the end, so rows stand in order of arrival, not by position or zoom. With
    // five rows present, the insertion is announced as 5 to 5.
    const int row = int(_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    _rows.append(key);
    endInsertRows();
    ++_tickPatchAdds;
    // A true answer from patchReturned() saves the request. Without an image source the store is
    // not asked at all.
    if (_tileImageSource && !_images.patchReturned(key)) {
        _requestTileImage(key);
    }
    _scheduleStatsChanged();
}

void SurfacePatchModel::_patchReady(const TileKey &key)
{
    const int row = rowOf(key);
    if (row < 0) {
        return;
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {HeightsRole, ReadyRole, CoveredRole});
    _refreshCoveredAround(key);
    _scheduleStatsChanged();
}

void SurfacePatchModel::_patchEdgeDeltasChanged(const TileKey &key)
{
    const int row = rowOf(key);
    if (row >= 0) {
        const QModelIndex changed = index(row);
        // Names the delta role alone, so that a view need not fetch the patch's heights again when
        // just a neighbour's zoom has changed.
        emit dataChanged(changed, changed, {EdgeLodDeltasRole});
    }
}

void SurfacePatchModel::_patchRemoved(const TileKey &key)
{
    const int row = rowOf(key);
    if (row < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    _rows.removeAt(row);
    endRemoveRows();
    ++_tickPatchRemoves;
    // The image bookkeeping has to go with the row. If the request stayed open, the same patch
    // coming back could start a second one and overwrite its id in _keyRequests.
    _images.patchRemoved(key);
    _retryKeys.remove(key);
    _cancelImageRequest(key);
    _refreshCoveredAround(key);
    _scheduleStatsChanged();
}

void SurfacePatchModel::_refreshCoveredAround(const TileKey &key)
{
    if (!_surfaceModel) {
        return;
    }
    // Compares areas instead of keys, so coarser and finer patches over the same ground are found
    // too. Tiles that merely touch along a border have an empty intersection and are skipped. The
    // key itself may already have lost its row.
    const QRectF area = TileMath::tileRect(key);
    for (int row = 0; row < _rows.size(); ++row) {
        const QRectF overlap = TileMath::tileRect(_rows.at(row)).intersected(area);
        if (overlap.isEmpty()) {
            continue;
        }
        const std::optional<SurfaceModel::PatchSnapshot> snapshot = _surfaceModel->patchSnapshot(_rows.at(row));
        if (snapshot && !snapshot->heightsReady) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {CoveredRole});
        }
    }
}

void SurfacePatchModel::_sceneOriginChanged()
{
    if (!_rows.isEmpty()) {
        // The two centre roles are the ones computed from the scene origin; heights, spans and
        // images stay valid.
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {CenterXRole, CenterYRole});
    }
}

void SurfacePatchModel::_scheduleStatsChanged()
{
    if (_statsChangedQueued) {
        return;
    }
    // Gathers a burst into one signal: two patches added and four removed in one pass call this
    // six times, but statsChanged follows once, from the event loop.
    _statsChangedQueued = true;
    QTimer::singleShot(0, this, [this]() {
        // Cleared before the signal, so that a change made by a listener can queue the next one.
        _statsChangedQueued = false;
        emit statsChanged();
    });
}

// --- Tile images ----------------------------------------------------------------------------

void SurfacePatchModel::_requestTileImage(const TileKey &key)
{
    if (!_tileImageSource) {
        return;
    }
    const int requestId = _tileImageSource->requestTileImage(key);
    // Recorded in both directions because answers arrive by id while cancellations start from a
    // key.
    _requestKeys.insert(requestId, key);
    _keyRequests.insert(key, requestId);
}

void SurfacePatchModel::_cancelImageRequest(const TileKey &key)
{
    const auto request = _keyRequests.constFind(key);
    if (request == _keyRequests.cend()) {
        return;
    }
    // Copied out first, as the iterator is no longer valid once the entry is removed below.
    const int requestId = request.value();
    if (_tileImageSource) {
        _tileImageSource->cancelRequest(requestId);
    }
    _requestKeys.remove(requestId);
    _keyRequests.remove(key);
}

void SurfacePatchModel::_tileImageReady(int requestId, const QImage &image)
{
    const auto request = _requestKeys.constFind(requestId);
    // An id that is not in the table belongs to a cancelled or reset request, and its image is
    // dropped.
    if (request == _requestKeys.cend()) {
        return;
    }
    const TileKey key = request.value();
    _requestKeys.remove(requestId);
    _keyRequests.remove(key);
    if (rowOf(key) < 0) {
        return;
    }
    _images.setOwnImage(key, image);
    qCDebug(SurfacePatchModelVerboseLog) << "tile image ready for" << key;
    _notifyImageRows(key);
}

void SurfacePatchModel::_tileImageFailed(int requestId)
{
    const auto request = _requestKeys.constFind(requestId);
    if (request == _requestKeys.cend()) {
        return;
    }
    const TileKey key = request.value();
    _requestKeys.remove(requestId);
    _keyRequests.remove(key);
    if (rowOf(key) < 0) {
        return;
    }
    qCDebug(SurfacePatchModelLog) << "tile image failed for" << key << "(retry scheduled)";
    _retryKeys.insert(key);
    if (!_retryTimer) {
        _retryTimer = new QTimer(this);
        _retryTimer->setSingleShot(true);
        _retryTimer->setInterval(kImageRetryMs);
        connect(_retryTimer, &QTimer::timeout, this, &SurfacePatchModel::_retryFailedImages);
    }
    // A running timer is not restarted, so steady failures cannot keep pushing the retry back.
    // With a failure at 0 ms and another at 2000 ms, both keys are retried at 3000 ms.
    if (!_retryTimer->isActive()) {
        _retryTimer->start();
    }
}

void SurfacePatchModel::_retryFailedImages()
{
    // Takes the whole set and leaves _retryKeys empty, so failures of the new requests collect for
    // the next round without disturbing this loop.
    const QSet<TileKey> keys = std::exchange(_retryKeys, {});
    for (const TileKey &key : keys) {
        // Skips patches that have left, have their own image by now or have a request open; a
        // second request would hide the first one's id from _cancelImageRequest().
        if (rowOf(key) >= 0 && !_images.hasOwnImage(key) && !_keyRequests.contains(key)) {
            _requestTileImage(key);
        }
    }
}

void SurfacePatchModel::_notifyImageRows(const TileKey &key)
{
    // The store decides which rows are affected, since an image may appear on rows other than that
    // of its own key.
    for (const int row : _images.rowsShowing(key, _rows)) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {TileImageRole, HasTileImageRole});
    }
}

void SurfacePatchModel::_resetTileImages()
{
    if (_tileImageSource) {
        for (auto request = _requestKeys.cbegin(); request != _requestKeys.cend(); ++request) {
            _tileImageSource->cancelRequest(request.key());
        }
    }
    _requestKeys.clear();
    _keyRequests.clear();
    _retryKeys.clear();
    if (_retryTimer) {
        _retryTimer->stop();
    }
    // clear() has to stand first: with the operands swapped, the empty _rows during a rebuild
    // would short-circuit the condition and leave the old images in the store.
    if (_images.clear() && !_rows.isEmpty()) {
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {TileImageRole, HasTileImageRole});
    }
}

// --- List model -----------------------------------------------------------------------------

int SurfacePatchModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent must report zero.
    return parent.isValid() ? 0 : int(_rows.size());
}

QPointF SurfacePatchModel::_patchCenter(const TileKey &key) const
{
    // Tile rows count southward while the world's y axis points north, hence the opposite signs.
    // For x = 0, y = 0 the centre lies half a span in from the west and north edges, before the
    // origin is subtracted.
    const double span = TileMath::tileSpan(std::clamp(int(key.zoom), 0, TileMath::kMaxZoom));
    const QPointF origin = _scene ? _scene->sceneOrigin() : QPointF();
    return QPointF(span * key.x - TileMath::kWorldHalfSize + span / 2.0 - origin.x(),
                   TileMath::kWorldHalfSize - span * (key.y + 1.0) + span / 2.0 - origin.y());
}

QVariant SurfacePatchModel::data(const QModelIndex &index, int role) const
{
    // The model pointer is checked too, because a view may ask while the stack is being replaced.
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size() || !_surfaceModel) {
        return QVariant();
    }
    const TileKey &key = _rows.at(index.row());
    switch (role) {
    case CenterXRole:
        return _patchCenter(key).x();
    case CenterYRole:
        return _patchCenter(key).y();
    case SpanRole:
        // Clamped just as in _patchCenter(), so that a patch's size and its centre agree.
        return TileMath::tileSpan(std::clamp(int(key.zoom), 0, TileMath::kMaxZoom));
    case ZoomLevelRole:
        return int(key.zoom);
    case HeightsRole: {
        const std::optional<SurfaceModel::PatchSnapshot> snapshot = _surfaceModel->patchSnapshot(key);
        // A patch the surface model no longer holds yields an empty list, so a reader must check
        // the length before indexing.
        return QVariant::fromValue(snapshot ? snapshot->heights : QList<float>());
    }
    case ReadyRole: {
        const std::optional<SurfaceModel::PatchSnapshot> snapshot = _surfaceModel->patchSnapshot(key);
        return snapshot && snapshot->heightsReady;
    }
    case CoveredRole: {
        const std::optional<SurfaceModel::PatchSnapshot> snapshot = _surfaceModel->patchSnapshot(key);
        return snapshot && snapshot->suppressed;
    }
    case TileImageRole:
        // The image is obtained when a view asks for it, and the tick counter is handed over for
        // the store to update.
        return _images.tileImage(key, &_tickComposites);
    case HasTileImageRole:
        return _images.hasTileImage(key);
    case EdgeLodDeltasRole:
        // The order is north, south, west, east, as in SurfaceModel::EdgeDeltas; dy = -1 is north
        // because tile rows count southward. Consumers read the list by position, so the order is
        // part of the interface.
        return QVariant::fromValue(QList<int>{_surfaceModel->coarserNeighbourZoomDelta(key, 0, -1),
                                              _surfaceModel->coarserNeighbourZoomDelta(key, 0, 1),
                                              _surfaceModel->coarserNeighbourZoomDelta(key, -1, 0),
                                              _surfaceModel->coarserNeighbourZoomDelta(key, 1, 0)});
    case TileXRole:
        return int(key.x);
    case TileYRole:
        return int(key.y);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SurfacePatchModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks its bindings without a compile
    // error here.
    return {
        {CenterXRole, "centerX"},   {CenterYRole, "centerY"},     {SpanRole, "span"},
        {ZoomLevelRole, "zoomLevel"}, {HeightsRole, "heights"},   {ReadyRole, "ready"},
        {CoveredRole, "covered"},   {TileImageRole, "tileImage"}, {HasTileImageRole, "hasTileImage"},
        {EdgeLodDeltasRole, "edgeLodDeltas"}, {TileXRole, "tileX"}, {TileYRole, "tileY"},
    };
}
