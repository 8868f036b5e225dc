/*
 * Answers each image request with exactly one signal unless it is cancelled first. A request goes
 * to the tile cache, then to the network if the cache misses or holds unusable bytes, and ends in
 * tileImageReady or tileImageFailed. The set of pending ids is the shared state that ties the
 * steps together: each asynchronous callback checks it before acting, and an id leaves it before
 * its signal is emitted. Downloads are stored in the cache only once they have decoded.
 */
#include "TileImageSource.h"

#include "BingNoTilePlaceholder.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MapTileImage.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"
#include "QGeoTileFetcherMOX.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <memory>

Q_LOGGING_CATEGORY(TileImageSourceLog, "GeoMap.TileImageSource", QtWarningMsg)
Q_LOGGING_CATEGORY(TileImageSourceVerboseLog, "GeoMap.TileImageSource.Verbose", QtWarningMsg)

TileImageSource::TileImageSource(const QString &mapType, QObject *parent, QNetworkAccessManager *networkManager)
    : QObject(parent)
    , _mapType(mapType)
    , _mapId(MOXMapUrlEngine::getMapIdFromProviderType(mapType))
    , _networkManager(networkManager ? networkManager : new QNetworkAccessManager(this))
{
    // The engine is started here because requestTileImage reaches it through instance().
    MOXMapEngine::startWithDefaultCache();
    // An unknown type leaves the object usable: requestTileImage tests the same id and answers
    // with a queued failure.
    if (_mapId < 0) {
        qCWarning(TileImageSourceLog) << "unknown map type" << _mapType << "- all tile requests will fail";
    }
}

TileImageSource::~TileImageSource()
{
    // A shared network manager outlives this source: its replies must not call back.
    for (QNetworkReply *reply : std::as_const(_networkReplies)) {
        // Disconnecting comes first because abort() emits finished, which would otherwise run
        // _networkReplyFinished and change the hash during this loop. With that handler cut off,
        // the reply has to be scheduled for deletion here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QImage TileImageSource::decodeImage(const QByteArray &bytes)
{
    return MapTileImage::decode(bytes);
}

int TileImageSource::requestTileImage(const TileMath::TileKey &key)
{
    // Ids start at 1 and are never reset, so a late answer for a cancelled request does not match
    // a newer one.
    const int id = ++_lastRequestId;
    _pending.insert(id);
    if (_mapId < 0) {
        // Emitting here would reach the caller before it has the id, so the failure goes through
        // the event loop.
        _queueFailure(id);
        return id;
    }
    qCDebug(TileImageSourceVerboseLog) << "requestTileImage: key" << key << "requestId" << id;

    // Both outcomes are connected before the task is queued, so neither answer can be missed. The
    // lambdas carry the id and key, since the task signals do not supply them.
    MOXFetchTileTask *task = QGeoFileTileCacheMOX::createFetchTileTask(_mapType, key.x, key.y, key.zoom);
    (void) connect(task, &MOXFetchTileTask::tileFetched, this, [this, id, key](MOXCacheTile *tile) { _cacheTileFetched(id, key, tile); });
    (void) connect(task, &MOXMapTask::error, this, [this, id, key](MOXMapTask::TaskType, const QString &) { _cacheMissed(id, key); });
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (engine && engine->addTask(task)) {
        return id;
    }
    qCDebug(TileImageSourceLog) << "could not queue cache lookup for" << key;
    // The engine did not accept the task, so it is disposed of here and the caller still gets its
    // failure signal.
    task->deleteLater();
    _queueFailure(id);
    return id;
}

void TileImageSource::cancelRequest(int requestId)
{
    // Unknown, finished and already cancelled ids stop here, so cancelling twice is harmless.
    if (!_pending.remove(requestId)) {
        return;
    }
    // A cache lookup already queued is not withdrawn: its answer finds the id gone.
    if (QNetworkReply *reply = _networkReplies.take(requestId)) {
        // abort() emits finished during this call. The id and the hash entry are already gone by
        // then, so _networkReplyFinished merely schedules the reply for deletion and emits
        // nothing.
        reply->abort();
    }
}

void TileImageSource::_queueFailure(int requestId)
{
    QMetaObject::invokeMethod(
        this,
        [this, requestId] {
            // The request may have been cancelled while this call waited in the event loop.
            if (_pending.contains(requestId)) {
                _failImageRequest(requestId);
            }
        },
        Qt::QueuedConnection);
}

bool TileImageSource::_isPlaceholder(const QByteArray &bytes) const
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_mapId);
    return BingNoTilePlaceholder::matches(bytes, provider.get());
}

void TileImageSource::_cacheTileFetched(int requestId, const TileMath::TileKey &key, MOXCacheTile *tile)
{
    // This slot owns the tile, so it is freed on every return path, including the one for a
    // cancelled request.
    const std::unique_ptr<MOXCacheTile> owned(tile);
    if (!_pending.contains(requestId)) {
        return;
    }
    if (!owned || owned->img.isEmpty()) {
        qCDebug(TileImageSourceLog) << "tile" << key << "cache returned empty tile, fetching from network";
        _fetchFromNetwork(requestId, key);
        return;
    }
    _deliver(requestId, key, owned->img);
}

void TileImageSource::_cacheMissed(int requestId, const TileMath::TileKey &key)
{
    if (!_pending.contains(requestId)) {
        return;
    }
    qCDebug(TileImageSourceVerboseLog) << "tile" << key << "not cached, fetching from network";
    _fetchFromNetwork(requestId, key);
}

void TileImageSource::_deliver(int requestId, const TileMath::TileKey &key, const QByteArray &bytes)
{
    // A stored placeholder is treated like undecodable bytes: both give a null image and lead to a
    // new download.
    const QImage image = _isPlaceholder(bytes) ? QImage() : decodeImage(bytes);
    if (image.isNull()) {
        qCDebug(TileImageSourceLog) << "tile" << key << "cached entry unusable, fetching from network";
        // The cache keeps the first bytes stored under a hash: the bad entry goes, so that the
        // download can take its place.
        QGeoFileTileCacheMOX::deleteTile(_mapType, key.x, key.y, key.zoom);
        _fetchFromNetwork(requestId, key);
        return;
    }
    qCDebug(TileImageSourceVerboseLog) << "tile" << key << "served from cache";
    _pending.remove(requestId);
    emit tileImageReady(requestId, image);
}

void TileImageSource::_fetchFromNetwork(int requestId, const TileMath::TileKey &key)
{
    const QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(_mapId, key.x, key.y, key.zoom);
    if (!MOXTileNetworkAvailability::isAvailable(request.url())) {
        // Offline only cached images are used; the request fails as a download would, after this call.
        QMetaObject::invokeMethod(this, [this, requestId, key] {
            // Checked again when the event loop gets here: a cancelled request must stay silent,
            // and one that has a download by now is left to that download.
            if (_pending.contains(requestId) && !_networkReplies.contains(requestId)) {
                _warnFailure(key, QStringLiteral("network not available"));
                _failImageRequest(requestId);
            }
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = _networkManager->get(request);
    // A request tracks one reply at a time. An earlier one is disconnected before the abort so
    // that its finished signal cannot fail the request the new reply now serves.
    if (QNetworkReply *earlier = _networkReplies.value(requestId)) {
        earlier->disconnect(this);
        earlier->abort();
        earlier->deleteLater();
    }
    _networkReplies.insert(requestId, reply);
    (void) connect(reply, &QNetworkReply::finished, this, [this, requestId, key, reply] { _networkReplyFinished(requestId, key, reply); });
}

void TileImageSource::_networkReplyFinished(int requestId, const TileMath::TileKey &key, QNetworkReply *reply)
{
    reply->deleteLater();
    const auto found = _networkReplies.constFind(requestId);
    // The entry is removed only if it still refers to this reply. After a cancel it is already
    // gone.
    if ((found != _networkReplies.constEnd()) && (found.value() == reply)) {
        _networkReplies.erase(found);
    }
    if (!_pending.contains(requestId)) {
        return;
    }

    if (reply->error() != QNetworkReply::NoError) {
        // The status is 0 when the failure came before any HTTP response, for example when the
        // host was not found.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        _warnFailure(key, QStringLiteral("network error: %1 (http %2)").arg(reply->errorString()).arg(status));
        _failImageRequest(requestId);
        return;
    }
    // readAll() empties the reply, so this one copy serves the checks, the decoding and the cache.
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        _warnFailure(key, QStringLiteral("network fetch returned empty body"));
        _failImageRequest(requestId);
        return;
    }
    if (_isPlaceholder(body)) {
        _warnFailure(key, QStringLiteral("network fetch returned Bing no-tile placeholder"));
        _failImageRequest(requestId);
        return;
    }
    const QImage image = decodeImage(body);
    if (image.isNull()) {
        _warnFailure(key, QStringLiteral("network body failed to decode, %1 bytes").arg(body.size()));
        _failImageRequest(requestId);
        return;
    }

    // Reached only with a decoded image that is no placeholder, so failed bodies never enter the
    // cache. Without a provider the format is passed as an empty string.
    qCDebug(TileImageSourceVerboseLog) << "tile" << key << "fetched from network, caching";
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(_mapType);
    const QString format = provider ? provider->getImageFormat(body) : QString();
    QGeoFileTileCacheMOX::cacheTile(_mapType, key.x, key.y, key.zoom, body, format);
    // Removed before the signal, so a slot that cancels this id from inside the handler does
    // nothing.
    _pending.remove(requestId);
    emit tileImageReady(requestId, image);
}

void TileImageSource::_warnFailure(const TileMath::TileKey &key, const QString &reason)
{
    // shouldWarn() counts the failure and updates the total that countSuffix() reads, so it must
    // be called once per failure and before the suffix is built.
    if (_failureWarnThrottle.shouldWarn()) {
        qCWarning(TileImageSourceLog).noquote() << "tile" << key << "failed:" << reason + _failureWarnThrottle.countSuffix();
    } else {
        qCDebug(TileImageSourceLog).noquote() << "tile" << key << "failed:" << reason << "(warning suppressed)";
    }
}

void TileImageSource::_failImageRequest(int requestId)
{
    _pending.remove(requestId);
    emit tileImageFailed(requestId);
}
