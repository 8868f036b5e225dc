#include "MapTileLoader.h"
#include "QGeoTileFetcherMOX.h"
#include "QGeoTiledMapReplyMOX.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>

MOX_LOGGING_CATEGORY(MapTileLoaderLog, "TileMap.MapTileLoader")

MapTileLoader::MapTileLoader(QNetworkAccessManager *networkManager, QObject *parent)
    : QObject(parent)
    , _fetcher(new QGeoTileFetcherMOX(networkManager, this))
{
    _images.setMaxCost(64 * 1024 * 1024);
    _clock.start();
}

MapTileLoader::~MapTileLoader()
{
    const QList<QGeoTiledMapReplyMOX *> replies = _loading.values();
    _loading.clear();
    for (QGeoTiledMapReplyMOX *reply : replies) {
        (void) reply->disconnect(this);
        reply->abortAndDispose();
    }
}

void MapTileLoader::setMemoryLimit(qint64 bytes)
{
    _images.setMaxCost(qMax<qint64>(bytes, 4 * 1024 * 1024));
}

void MapTileLoader::clear()
{
    ++_generation;
    _images.clear();
    _failedAt.clear();
    _decoding.clear();
    _updatePending();
}

QImage MapTileLoader::image(const MOXTileSpec &spec) const
{
    const QImage *cached = _images.object(spec);
    return cached ? *cached : QImage();
}

bool MapTileLoader::_recentlyFailed(const MOXTileSpec &spec) const
{
    const auto it = _failedAt.constFind(spec);
    return (it != _failedAt.cend()) && ((_clock.elapsed() - it.value()) < kFailureRetryMs);
}

void MapTileLoader::setWantedTiles(const QList<MOXTileSpec> &tiles)
{
    _wanted = tiles;
    _wantedSet = QSet<MOXTileSpec>(tiles.cbegin(), tiles.cend());

    QList<QGeoTiledMapReplyMOX *> obsolete;
    for (auto it = _loading.cbegin(); it != _loading.cend(); ++it) {
        if (!_wantedSet.contains(it.key())) {
            obsolete.append(it.value());
        }
    }
    for (QGeoTiledMapReplyMOX *reply : obsolete) {
        _loading.remove(reply->tileSpec());
        (void) reply->disconnect(this);
        reply->abortAndDispose();
    }
    _startLoads();
    _updatePending();
}

void MapTileLoader::_startLoads()
{
    for (const MOXTileSpec &spec : std::as_const(_wanted)) {
        if (_loading.size() >= kMaxRepliesInFlight) {
            break;
        }
        if (_images.contains(spec) || _loading.contains(spec) || _decoding.contains(spec) || _recentlyFailed(spec)) {
            continue;
        }
        QGeoTiledMapReplyMOX *reply = _fetcher->getTileImage(spec);
        ++_requestsStarted;
        if (!reply) {
            _failedAt.insert(spec, _clock.elapsed());
            continue;
        }
        _loading.insert(spec, reply);
        (void) connect(reply, &QGeoTiledMapReplyMOX::finished, this, [this, reply] { _replyFinished(reply); });
    }
}

void MapTileLoader::_replyFinished(QGeoTiledMapReplyMOX *reply)
{
    const MOXTileSpec spec = reply->tileSpec();
    if (_loading.value(spec) == reply) {
        _loading.remove(spec);
    }
    reply->deleteLater();

    if (reply->isAborted()) {
        _startLoads();
        return;
    }
    if (reply->error() != QGeoTiledMapReplyMOX::NoError) {
        _failedAt.insert(spec, _clock.elapsed());
        _updatePending();
        _startLoads();
        return;
    }
    if (!reply->isCached()) {
        ++_downloads;
    }

    const QByteArray bytes = reply->mapImageData();
    const quint64 generation = _generation;
    _decoding.insert(spec);
    auto *watcher = new QFutureWatcher<QImage>(this);
    (void) connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, spec, generation] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        _decoded(spec, image, generation);
    });
    watcher->setFuture(QtConcurrent::run([bytes] {
        QImage image;
        if (!image.loadFromData(bytes)) {
            return QImage();
        }
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }));
    _startLoads();
}

void MapTileLoader::_decoded(const MOXTileSpec &spec, const QImage &image, quint64 generation)
{
    _decoding.remove(spec);
    if (generation != _generation) {
        return;
    }
    if (image.isNull()) {
        qCDebug(MapTileLoaderLog) << "Tile could not be decoded" << spec.mapId << spec.zoom << spec.x << spec.y;
        _failedAt.insert(spec, _clock.elapsed());
    } else {
        _failedAt.remove(spec);
        (void) _images.insert(spec, new QImage(image), image.sizeInBytes());
        emit tileReady(spec);
    }
    _updatePending();
    _startLoads();
}

void MapTileLoader::_updatePending()
{
    int pending = 0;
    for (const MOXTileSpec &spec : std::as_const(_wanted)) {
        if (!_images.contains(spec) && !_recentlyFailed(spec)) {
            ++pending;
        }
    }
    if (pending != _pendingCount) {
        _pendingCount = pending;
        emit pendingCountChanged(pending);
    }
}
