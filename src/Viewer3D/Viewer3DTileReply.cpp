/*
 * Takes one tile through two stages: a cache task answers from a worker thread, and on a miss, an
 * error or a refused task _requestFromNetwork starts the HTTP request and the retry timer. Both
 * stages leave the body in _bytes and end with a signal that carries _info(). Every network ending
 * stops the timer and leaves no reply attached before it emits, so a late tick or answer cannot
 * report the tile a second time.
 */
#include "Viewer3DTileReply.h"

#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include "BingNoTilePlaceholder.h"
#include "MOXMapEngine.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXTileNetworkAvailability.h"
#include "MOXTileRecords.h"
#include "MapProvider.h"
#include "MapTileImage.h"
#include "QGeoFileTileCacheMOX.h"
#include "QGeoTiledMapReplyMOX.h"
#include "QGeoTileFetcherMOX.h"

MOX_LOGGING_CATEGORY(Viewer3DTileReplyLog, "Viewer3d.Viewer3DTileReply")

namespace {
// Read in the constructor, so a change does not reach replies that already exist. Zero or a
// negative value selects kRetryIntervalMs.
int g_retryIntervalOverrideMs = 0;
}

Viewer3DTileReply::Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType,
                                     QNetworkAccessManager *networkManager, QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
    , _timer(new QTimer(this))
    , _x(x)
    , _y(y)
    , _zoomLevel(zoomLevel)
    , _mapId(mapId)
{
    // Makes the type known under a second name as well; the call below registers it under its own.
    qRegisterMetaType<Viewer3DTileInfo>("TileInfo_t");
    qRegisterMetaType<Viewer3DTileInfo>();
    _timer->setInterval(g_retryIntervalOverrideMs > 0 ? g_retryIntervalOverrideMs : kRetryIntervalMs);

    MOXFetchTileTask *task = QGeoFileTileCacheMOX::createFetchTileTask(mapType, x, y, zoomLevel);
    // The task reports from the cache worker thread; the answer is handled here on this thread.
    (void) connect(task, &MOXFetchTileTask::tileFetched, this, &Viewer3DTileReply::_onCacheTileFetched, Qt::QueuedConnection);
    (void) connect(task, &MOXMapTask::error, this, &Viewer3DTileReply::_requestFromNetwork, Qt::QueuedConnection);
    if (!MOXMapEngine::instance()->addTask(task)) {
        task->deleteLater();
        // Queued, so that whoever created the reply has connected to it before it can report.
        QMetaObject::invokeMethod(this, &Viewer3DTileReply::_requestFromNetwork, Qt::QueuedConnection);
    }
}

Viewer3DTileReply::~Viewer3DTileReply()
{
    // A QNetworkReply belongs to its network manager, so an unfinished download would otherwise
    // outlive this object.
    _dropNetworkReply();
}

void Viewer3DTileReply::setRetryIntervalForTests(int milliseconds)
{
    g_retryIntervalOverrideMs = milliseconds;
}

Viewer3DTileInfo Viewer3DTileReply::_info() const
{
    return Viewer3DTileInfo{_bytes, _x, _y, _zoomLevel, _mapId};
}

bool Viewer3DTileReply::_isEmptyTile() const
{
    // The local shared pointer keeps the provider alive while its raw pointer is in use. Without
    // bytes the answer is false and no comparison is made.
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_mapId);
    return !_bytes.isEmpty() && BingNoTilePlaceholder::matches(_bytes, provider.get());
}

void Viewer3DTileReply::_onCacheTileFetched(MOXCacheTile *tile)
{
    // A null tile counts as a cache miss.
    if (!tile) {
        _requestFromNetwork();
        return;
    }
    _bytes = tile->img;
    // The slot owns the tile it receives, so it is freed here once its bytes are taken.
    delete tile;
    if (_isEmptyTile()) {
        // Receivers get the address without the placeholder picture.
        _bytes.clear();
        emit tileEmpty(_info());
    } else {
        emit tileDone(_info());
    }
}

void Viewer3DTileReply::_requestFromNetwork()
{
    // When no request can be sent, _sendRequest reports that through a queued call. It runs after
    // the timer is started below, so its stop takes effect; a direct call would leave the timer
    // running.
    _sendRequest();
    (void) connect(_timer, &QTimer::timeout, this, &Viewer3DTileReply::_onTimeout, Qt::UniqueConnection);
    _timer->start();
}

void Viewer3DTileReply::_sendRequest()
{
    if (!_networkManager) {
        QMetaObject::invokeMethod(this, &Viewer3DTileReply::_onRequestError, Qt::QueuedConnection);
        return;
    }
    const QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(_mapId, _x, _y, _zoomLevel);
    if (request.url().isEmpty() || !MOXTileNetworkAvailability::isAvailable(request.url())) {
        // Offline (or tiles switched off): the map views show only cached tiles, and so does
        // this one; the square stays grey.
        qCDebug(Viewer3DTileReplyLog) << "Not downloading tile x:" << _x << "y:" << _y << "zoom:" << _zoomLevel << "- network not available";
        QMetaObject::invokeMethod(this, [this]() {
            _timer->stop();
            (void) disconnect(_timer, &QTimer::timeout, this, &Viewer3DTileReply::_onTimeout);
            emit tileGiveUp(_info());
        }, Qt::QueuedConnection);
        return;
    }
    _reply = _networkManager->get(request);
    (void) connect(_reply, &QNetworkReply::finished, this, &Viewer3DTileReply::_onRequestFinished);
    (void) connect(_reply, &QNetworkReply::errorOccurred, this, &Viewer3DTileReply::_onRequestError);
    (void) connect(_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Checked while data arrives, so an answer above 16,777,216 bytes is cut off during the
        // download.
        if (received > kMaxTileBytes) {
            qCWarning(Viewer3DTileReplyLog) << "Tile answer too large, x:" << _x << "y:" << _y << "zoom:" << _zoomLevel;
            _onRequestError();
        }
    });
}

void Viewer3DTileReply::_disconnectReply()
{
    if (_reply) {
        (void) disconnect(_reply, nullptr, this, nullptr);
    }
}

void Viewer3DTileReply::_dropNetworkReply()
{
    if (_reply) {
        // Disconnecting comes first because cancelling a running reply can emit finished or an
        // error, which would re-enter the slots here and report the tile again.
        _disconnectReply();
        QGeoTiledMapReplyMOX::cancelNetworkReply(_reply);
        // Deferred, because this often runs inside a signal of the same reply.
        _reply->deleteLater();
        _reply.clear();
    }
}

void Viewer3DTileReply::_onRequestFinished()
{
    if (!_reply) {
        return;
    }
    // Status and body must be read before the reply is dropped below. Without an HTTP status the
    // value is 0, which fails the check for 200.
    const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    _bytes = _reply->readAll();
    _timer->stop();
    (void) disconnect(_timer, &QTimer::timeout, this, &Viewer3DTileReply::_onTimeout);
    _dropNetworkReply();

    if (_isEmptyTile()) {
        _bytes.clear();
        emit tileEmpty(_info());
        return;
    }

    // Only a real image goes into the tile cache that every map view shares: an error page, a
    // portal's HTML or a cut-off body served with 200 would otherwise be shown from the cache
    // for good.
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_mapId);
    const QString format = provider ? provider->getImageFormat(_bytes) : QString();
    if ((status != 200) || format.isEmpty() || MapTileImage::decode(_bytes).isNull()) {
        qCWarning(Viewer3DTileReplyLog) << "Unusable tile answer, x:" << _x << "y:" << _y << "zoom:" << _zoomLevel << "status:" << status
                                        << "bytes:" << _bytes.size();
        _bytes.clear();
        emit tileGiveUp(_info());
        return;
    }
    // The provider cannot be null here: without one the format stays empty and the tile was given
    // up above.
    QGeoFileTileCacheMOX::cacheTile(provider->providerType(), _x, _y, _zoomLevel, _bytes, format);
    emit tileDone(_info());
}

// Ends the tile at once: an error, unlike silence, is not retried. It also serves a missing
// network manager, where there is no reply to drop, and an oversized answer.
void Viewer3DTileReply::_onRequestError()
{
    qCWarning(Viewer3DTileReplyLog) << "Request error for tile x:" << _x << "y:" << _y << "zoom:" << _zoomLevel;
    _timer->stop();
    (void) disconnect(_timer, &QTimer::timeout, this, &Viewer3DTileReply::_onTimeout);
    _dropNetworkReply();
    emit tileGiveUp(_info());
}

void Viewer3DTileReply::_onTimeout()
{
    qCDebug(Viewer3DTileReplyLog) << "Timeout for tile x:" << _x << "y:" << _y << "retry:" << _retryCount << "/" << kMaxRetries;
    // The counter is tested before it is raised: ticks one to six each send again, and the seventh
    // finds 6 > 5 and gives up. At the default interval that is about 70 seconds after the first
    // request.
    if (_retryCount > kMaxRetries) {
        _timer->stop();
        (void) disconnect(_timer, &QTimer::timeout, this, &Viewer3DTileReply::_onTimeout);
        _dropNetworkReply();
        emit tileGiveUp(_info());
        return;
    }
    // No answer has come yet. The old request is dropped first, so that two never run for the same
    // tile.
    if (_bytes.isEmpty()) {
        _dropNetworkReply();
        _sendRequest();
        ++_retryCount;
    }
}
