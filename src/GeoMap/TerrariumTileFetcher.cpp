/*
 * Supplies elevation heights from tiles that are looked up in the tile cache first and downloaded
 * if the cache has nothing usable. Patch requests, answered by signal under an id, and whole tiles
 * for the height field share one fetch per tile: _waiters and _tileRequests record who wants a
 * key, and a key in either counts as pending. Answers for keys no longer pending are dropped; the
 * others end in _deliverAll or _failAll. A fine tile that arrives before its requested anchors is
 * held until they have arrived or failed.
 */
#include "TerrariumTileFetcher.h"

#include "HeightField.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"
#include "QGeoTileFetcherMOX.h"
#include "TerrariumTile.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>

Q_LOGGING_CATEGORY(TerrariumTileFetcherLog, "GeoMap.TerrariumTileFetcher", QtWarningMsg)
Q_LOGGING_CATEGORY(TerrariumTileFetcherVerboseLog, "GeoMap.TerrariumTileFetcher.Verbose", QtWarningMsg)

namespace {

const QString kProviderType = QStringLiteral("Terrarium");

} // namespace

TerrariumTileFetcher::TerrariumTileFetcher(QObject *parent)
    : HeightSource(parent)
    , _networkManager(new QNetworkAccessManager(this))
    , _mapId(MOXMapUrlEngine::getMapIdFromProviderType(kProviderType))
{
    // The engine has to be running before _startFetch can queue cache lookups with it.
    MOXMapEngine::startWithDefaultCache();
}

TerrariumTileFetcher::~TerrariumTileFetcher()
{
    // Replies finishing while the manager goes down must not reach the handlers of a half-gone
    // fetcher.
    for (QNetworkReply *reply : std::as_const(_networkReplies)) {
        reply->disconnect(this);
    }
}

// An id is returned in every case. Failures found here are reported through the event loop, so the
// caller knows the id before patchHeightsFailed arrives.
int TerrariumTileFetcher::requestPatchHeights(const TileMath::TileKey &key, int gridSize)
{
    const int id = _takeRequestId();
    if ((gridSize < 1) || (gridSize > kMaxGridSize) || !TileMath::isValid(key)) {
        qCWarning(TerrariumTileFetcherLog) << "requestPatchHeights rejected: key" << key << "gridSize" << gridSize;
        // An empty record is needed because the queued failure fires only for ids still in
        // _requests. It also lets cancelRequest withdraw the failure.
        _requests.insert(id, PatchRequest{});
        _queueFailure(id);
        return id;
    }
    if (_mapId < 0) {
        qCDebug(TerrariumTileFetcherLog) << "requestPatchHeights: elevation provider not registered";
        _requests.insert(id, PatchRequest{});
        _queueFailure(id);
        return id;
    }

    PatchRequest request;
    request.fetchKey = TerrariumTile::fetchKeyFor(key);
    request.gridSize = gridSize;
    if (key.zoom > TerrariumTile::kMaxFetchZoom) {
        // Places the patch inside its zoom-15 ancestor. For zoom 17 and x = 13, the shift is 2 and
        // the fraction 0.25; the ancestor has x = 3, so the patch starts at (13 - 12) * 0.25 =
        // 0.25 and spans 0.25 of the tile.
        const int shift = key.zoom - TerrariumTile::kMaxFetchZoom;
        const double fraction = 1.0 / double(qint64(1) << shift);
        request.offsetX = double(key.x - (request.fetchKey.x << shift)) * fraction;
        request.offsetY = double(key.y - (request.fetchKey.y << shift)) * fraction;
        request.spanX = fraction;
        request.spanY = fraction;
    } else {
        request.spanX = 1.0;
        request.spanY = 1.0;
    }
    _requests.insert(id, request);

    // Must be read before the id joins _waiters: the entry itself makes the key pending, and no
    // fetch would ever start.
    const bool pending = _isFetchPending(request.fetchKey);
    _waiters[request.fetchKey].append(id);
    qCDebug(TerrariumTileFetcherVerboseLog) << "requestPatchHeights: key" << key << "requestId" << id << "fetchKey" << request.fetchKey
                                            << (pending ? "(joining in-flight fetch)" : "(starting fetch)");
    if (pending || _startFetch(request.fetchKey)) {
        return id;
    }
    qCDebug(TerrariumTileFetcherLog) << "requestPatchHeights: could not start fetch for" << request.fetchKey;
    // The key was not pending before, so this list holds only the new id. The record in _requests
    // stays for the queued failure.
    _waiters.remove(request.fetchKey);
    _queueFailure(id);
    return id;
}

// True means the tile is in the field, on its way or held for its anchors; false means that
// nothing was started.
bool TerrariumTileFetcher::requestTile(const TileMath::TileKey &key)
{
    if (!_heightField || !TileMath::isValid(key)) {
        qCWarning(TerrariumTileFetcherLog) << "requestTile rejected: key" << key << "heightFieldSet" << !_heightField.isNull();
        return false;
    }
    if (_mapId < 0) {
        qCDebug(TerrariumTileFetcherLog) << "requestTile: elevation provider not registered";
        return false;
    }
    const TileMath::TileKey fetchKey = TerrariumTile::fetchKeyFor(key);
    // A held tile has left _tileRequests but is not yet in the pyramid, so it needs its own check
    // to avoid a second download.
    if (_heightField->pyramid().contains(fetchKey) || _tileRequests.contains(fetchKey) || _heldTiles.contains(fetchKey)) {
        return true;
    }
    // Anchors are registered first, so that _insertIntoField finds them in _tileRequests when the
    // fine tile arrives. The recursion ends after one level, since zoom-10 keys have no anchors.
    // An anchor that cannot be started is not registered and so holds nothing back.
    for (const TileMath::TileKey &anchor : anchorKeysFor(fetchKey)) {
        (void) requestTile(anchor);
    }
    const bool pending = _isFetchPending(fetchKey);
    _tileRequests.insert(fetchKey);
    qCDebug(TerrariumTileFetcherVerboseLog) << "requestTile: fetchKey" << fetchKey << (pending ? "(joining in-flight fetch)" : "(starting fetch)");
    if (pending || _startFetch(fetchKey)) {
        return true;
    }
    qCDebug(TerrariumTileFetcherLog) << "requestTile: could not start fetch for" << fetchKey;
    _tileRequests.remove(fetchKey);
    return false;
}

void TerrariumTileFetcher::cancelRequest(int requestId)
{
    const auto found = _requests.constFind(requestId);
    if (found == _requests.constEnd()) {
        return;
    }
    // Copied before the erase, which invalidates the iterator.
    const TileMath::TileKey fetchKey = found->fetchKey;
    _requests.erase(found);

    const auto waiters = _waiters.find(fetchKey);
    if (waiters == _waiters.end()) {
        return;
    }
    waiters->removeOne(requestId);
    if (!waiters->isEmpty()) {
        return;
    }
    _waiters.erase(waiters);
    // The height field still wants this tile, so the fetch goes on without patch waiters.
    if (_tileRequests.contains(fetchKey)) {
        return;
    }
    // A cache lookup already queued is not withdrawn: its answer is dropped on arrival because
    // the key is no longer pending.
    if (QNetworkReply *reply = _networkReplies.take(fetchKey)) {
        qCDebug(TerrariumTileFetcherVerboseLog) << "cancelRequest: aborting network fetch for" << fetchKey;
        // abort() emits finished at once. The reply has already been taken out of _networkReplies,
        // so _networkReplyFinished does not recognise it and reports no failure.
        reply->abort();
        reply->deleteLater();
    }
}

bool TerrariumTileFetcher::_isFetchPending(const TileMath::TileKey &key) const
{
    return _waiters.contains(key) || _tileRequests.contains(key);
}

void TerrariumTileFetcher::_queueFailure(int requestId)
{
    QMetaObject::invokeMethod(
        this,
        [this, requestId] {
            // The request may have been cancelled between queuing and this call.
            if (_requests.contains(requestId)) {
                _failRequest(requestId);
            }
        },
        Qt::QueuedConnection);
}

// Queues the cache lookup, whose two outcomes lead to _cacheTileFetched or _cacheMissed. On false
// nothing is under way, and the caller must undo its own pending entry.
bool TerrariumTileFetcher::_startFetch(const TileMath::TileKey &key)
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    MOXFetchTileTask *task = QGeoFileTileCacheMOX::createFetchTileTask(kProviderType, key.x, key.y, key.zoom);
    (void) connect(task, &MOXFetchTileTask::tileFetched, this, [this, key](MOXCacheTile *tile) { _cacheTileFetched(key, tile); });
    (void) connect(task, &MOXMapTask::error, this, [this, key](MOXMapTask::TaskType, const QString &) { _cacheMissed(key); });
    if (!engine || !engine->addTask(task)) {
        qCDebug(TerrariumTileFetcherLog) << "could not queue cache lookup for" << key;
        task->deleteLater();
        return false;
    }
    return true;
}

void TerrariumTileFetcher::_cacheTileFetched(const TileMath::TileKey &key, MOXCacheTile *tile)
{
    // Takes ownership first, so the tile is freed on every path, including a dropped answer.
    const std::unique_ptr<MOXCacheTile> owned(tile);
    if (!_isFetchPending(key)) {
        return;
    }
    const QImage image = owned ? TerrariumTile::decode(owned->img) : QImage();
    if (image.isNull()) {
        qCDebug(TerrariumTileFetcherLog) << "tile" << key << "cached entry unusable, fetching from network";
        // The cache keeps the first bytes stored under a hash: the bad entry goes, so that the
        // download can take its place.
        QGeoFileTileCacheMOX::deleteTile(kProviderType, key.x, key.y, key.zoom);
        _fetchFromNetwork(key);
        return;
    }
    qCDebug(TerrariumTileFetcherVerboseLog) << "tile" << key << "served from cache";
    _deliverAll(key, image);
}

void TerrariumTileFetcher::_cacheMissed(const TileMath::TileKey &key)
{
    if (!_isFetchPending(key)) {
        return;
    }
    qCDebug(TerrariumTileFetcherVerboseLog) << "tile" << key << "not cached, fetching from network";
    _fetchFromNetwork(key);
}

void TerrariumTileFetcher::_fetchFromNetwork(const TileMath::TileKey &key)
{
    // Cancelling a request and asking again can leave two cache lookups queued for one key. If
    // both miss, the second must not start another download.
    if (_networkReplies.contains(key)) {
        return;
    }
    const QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(_mapId, key.x, key.y, key.zoom);
    if (!MOXTileNetworkAvailability::isAvailable(request.url())) {
        // Offline only cached tiles are used; the tile fails as a download would, after this call.
        QMetaObject::invokeMethod(this, [this, key] {
            // By the time this runs the key may have been cancelled, or a new request may have
            // started a download that should decide the outcome.
            if (_isFetchPending(key) && !_networkReplies.contains(key)) {
                _failAll(key, QStringLiteral("network not available"));
            }
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = _networkManager->get(request);
    _networkReplies.insert(key, reply);
    (void) connect(reply, &QNetworkReply::finished, this, [this, key, reply] { _networkReplyFinished(key, reply); });
}

void TerrariumTileFetcher::_networkReplyFinished(const TileMath::TileKey &key, QNetworkReply *reply)
{
    // Deletion is deferred because the reply is still emitting its signal, and scheduled first so
    // that every return below is covered.
    reply->deleteLater();
    const auto found = _networkReplies.constFind(key);
    // Comparing the pointer matters after a cancel and a new request: another reply may then be
    // stored under the same key and must stay there.
    if ((found == _networkReplies.constEnd()) || (found.value() != reply)) {
        return;
    }
    _networkReplies.erase(found);
    if (!_isFetchPending(key)) {
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        _failAll(key, QStringLiteral("network error: %1 (http %2)").arg(reply->errorString()).arg(status));
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        _failAll(key, QStringLiteral("network fetch returned empty body"));
        return;
    }
    // Decoding comes before caching, so a body that is not a tile, such as an error page sent with
    // a success status, is failed rather than stored.
    const QImage image = TerrariumTile::decode(body);
    if (image.isNull()) {
        _failAll(key, QStringLiteral("network body is not a terrarium tile, %1 bytes").arg(body.size()));
        return;
    }

    qCDebug(TerrariumTileFetcherVerboseLog) << "tile" << key << "fetched from network," << body.size() << "bytes, caching";
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(kProviderType);
    const QString format = provider ? provider->getImageFormat(body) : QString();
    const QString hash = MOXMapUrlEngine::tileHash(MOXMapUrlEngine::getMapIdFromProviderType(kProviderType), key.x, key.y, key.zoom);
    QGeoFileTileCacheMOX::cacheTile(kProviderType, hash, body, format, kMOXDefaultTileSet);
    _deliverAll(key, image);
}

void TerrariumTileFetcher::_deliverAll(const TileMath::TileKey &key, const QImage &image)
{
    bool inserted = false;
    // The removal is evaluated first, so the key stops being pending even if the height field is
    // gone.
    if (_tileRequests.remove(key) && _heightField) {
        _insertIntoField(key, gridFromTerrariumImage(image));
        inserted = true;
    }
    // Taken out before any signal: a receiver that asks for the same tile again then starts a
    // fresh fetch instead of joining a finished one.
    const QList<int> waiters = _waiters.take(key);
    qCDebug(TerrariumTileFetcherVerboseLog) << "delivering tile" << key << "to" << waiters.size() << "waiters, field insert:" << inserted;
    // A receiver may delete this fetcher (its owner rebuilding) from inside a signal.
    const QPointer<TerrariumTileFetcher> alive(this);
    for (const int id : waiters) {
        if (!alive) {
            return;
        }
        // An earlier receiver in this loop may have cancelled this id.
        if (_requests.contains(id)) {
            _deliverRequest(id, image);
        }
    }
}

void TerrariumTileFetcher::_failAll(const TileMath::TileKey &key, const QString &reason)
{
    _tileRequests.remove(key);
    // Fine tiles waiting for this anchor would otherwise be held for good. Those with no other
    // missing anchor enter the field now.
    const int released = _releaseHeldTiles(key);
    if (released > 0) {
        qCDebug(TerrariumTileFetcherLog) << "anchor" << key << "failed, released" << released << "held tiles";
    }
    const QList<int> waiters = _waiters.take(key);
    if (_failureWarnThrottle.shouldWarn()) {
        qCWarning(TerrariumTileFetcherLog).noquote() << "tile" << key << "failed:" << reason << "- failing" << waiters.size()
                                                     << "waiters" + _failureWarnThrottle.countSuffix();
    } else {
        qCDebug(TerrariumTileFetcherLog).noquote() << "tile" << key << "failed:" << reason << "- failing" << waiters.size()
                                                   << "waiters (warning suppressed)";
    }
    const QPointer<TerrariumTileFetcher> alive(this);
    for (const int id : waiters) {
        if (!alive) {
            return;
        }
        if (_requests.contains(id)) {
            _failRequest(id);
        }
    }
}

// Expects a height field, which _deliverAll has checked. Only anchors still being fetched hold a
// tile back; an anchor that failed or never started does not. An inserted tile may itself be an
// anchor, so tiles waiting for it are released afterwards.
void TerrariumTileFetcher::_insertIntoField(const TileMath::TileKey &key, const ElevationTilePyramid::Grid &grid)
{
    QSet<TileMath::TileKey> missing;
    for (const TileMath::TileKey &anchor : anchorKeysFor(key)) {
        if (!_heightField->pyramid().contains(anchor) && _tileRequests.contains(anchor)) {
            missing.insert(anchor);
        }
    }
    if (!missing.isEmpty()) {
        qCDebug(TerrariumTileFetcherVerboseLog) << "holding tile" << key << "until anchors" << missing.values();
        _heldTiles.insert(key, HeldTile{grid, missing});
        return;
    }
    (void) _heightField->insertTile(key, grid);
    (void) _releaseHeldTiles(key);
}

int TerrariumTileFetcher::_releaseHeldTiles(const TileMath::TileKey &anchorKey)
{
    QList<QPair<TileMath::TileKey, ElevationTilePyramid::Grid>> released;
    for (auto it = _heldTiles.begin(); it != _heldTiles.end();) {
        // remove() is true only if the tile was waiting for this anchor; the tile goes once its
        // last missing anchor is settled.
        if (it->missingAnchors.remove(anchorKey) && it->missingAnchors.isEmpty()) {
            released.append({it.key(), std::move(it->grid)});
            it = _heldTiles.erase(it);
        } else {
            ++it;
        }
    }
    // Insertion waits until the scan is over, so nothing triggered by insertTile can change
    // _heldTiles while it is being iterated.
    for (auto &entry : released) {
        if (_heightField) {
            (void) _heightField->insertTile(entry.first, std::move(entry.second));
        }
    }
    return int(released.size());
}

void TerrariumTileFetcher::_deliverRequest(int requestId, const QImage &image)
{
    // Taking the record out before the signal ensures that an id is answered once.
    const PatchRequest request = _requests.take(requestId);
    const int n = request.gridSize;
    QList<float> heights;
    heights.reserve((n + 1) * (n + 1));
    // Fills (n + 1) * (n + 1) values row by row from the north, both edges included. With n = 2,
    // offset 0.25 and span 0.25, u runs through 0.25, 0.375 and 0.5. The last column lies where
    // the next patch in the same tile begins, so both get equal heights there.
    for (int i = 0; i <= n; ++i) {
        const double v = request.offsetY + i * request.spanY / n;
        for (int j = 0; j <= n; ++j) {
            const double u = request.offsetX + j * request.spanX / n;
            heights.append(float(sampleTerrariumBilinear(image, u, v)));
        }
    }
    // Stays the last statement, since a receiver may delete this object.
    emit patchHeightsReady(requestId, heights);
}

void TerrariumTileFetcher::_failRequest(int requestId)
{
    (void) _requests.remove(requestId);
    // The record is already gone here, so a receiver that cancels the same id in response has no
    // effect.
    emit patchHeightsFailed(requestId);
}
