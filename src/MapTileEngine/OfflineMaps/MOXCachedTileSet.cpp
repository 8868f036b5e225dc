/*
 * Downloads the missing tiles of one offline set and keeps the figures the pages show.
 * createDownloadTask asks the cache for a batch, _tileListFetched queues it, and _issueRequests
 * turns queued tiles into network requests. The reply handlers then store or fail a tile and call
 * _issueRequests again, so replies drive the loop. Three flags steer it: _batchRequested (a list
 * is on its way), _noMoreTiles (the cache has run out) and _cancelPending (ask for nothing more).
 */
#include "MOXCachedTileSet.h"
#include "AppSettings.h"
#include "MOXFileHelper.h"
#include "MOXMapEngine.h"
#include "MOXMapEngineManager.h"
#include "MOXMapTasks.h"
#include "MOXMapUrlEngine.h"
#include "MOXNetworkHelper.h"
#include "MapProvider.h"
#include "QGeoTileFetcherMOX.h"
#include "QGeoTiledMapReplyMOX.h"
#include "SettingsManager.h"

#include <QtCore/QLocale>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>

MOX_LOGGING_CATEGORY(MOXCachedTileSetLog, "QtLocationPlugin.MOXCachedTileSet")

namespace MOXCachedTileSetDetail {

// Set on a download that passed the tile size cap and was cancelled for it.
constexpr const char *kTooLargeProperty = "moxTileTooLarge";

// Missing settings give false, so downloads are then allowed. The value is read on each call, so a
// change made during a download is seen.
bool tileSetPersistenceOff()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings && settings->appSettings() && settings->appSettings()->disableAllPersistence()->rawValue().toBool();
}

// An accepted task is left to the engine, and callers must not touch it afterwards. Without an
// engine, or when the task is refused, it is deleted through the event loop and brings no answer.
void handTileSetTask(MOXMapTask *task)
{
    MOXMapEngine *engine = MOXMapEngine::instance();
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
    }
}

} // namespace MOXCachedTileSetDetail

using namespace MOXCachedTileSetDetail;

MOXCachedTileSet::MOXCachedTileSet(const QString &name, QObject *parent)
    : QObject(parent)
    , _name(name)
{
    qCDebug(MOXCachedTileSetLog) << this;
}

MOXCachedTileSet::~MOXCachedTileSet()
{
    // Nothing else holds the queued tiles, so they are freed by hand. The replies and the network
    // manager are children of this object and go with it.
    qDeleteAll(_tileQueue);
    _tileQueue.clear();
    qCDebug(MOXCachedTileSetLog) << this;
}

QString MOXCachedTileSet::_number(quint64 value)
{
    return QLocale().toString(value);
}

QString MOXCachedTileSet::totalTileCountStr() const { return _number(_totalTileCount); }
QString MOXCachedTileSet::totalTilesSizeStr() const { return formatByteSize(_totalTilesSize); }
QString MOXCachedTileSet::uniqueTileCountStr() const { return _number(_uniqueTileCount); }
QString MOXCachedTileSet::uniqueTileSizeStr() const { return formatByteSize(_uniqueTileSize); }
QString MOXCachedTileSet::savedTileCountStr() const { return _number(_savedTileCount); }
QString MOXCachedTileSet::savedTileSizeStr() const { return formatByteSize(_savedTileSize); }
QString MOXCachedTileSet::errorCountStr() const { return _number(_errorCount); }

// With 2 of 5 tiles this gives "saved size / total size", with 5 of 5 just the saved size. The
// choice goes by tile count, because the total size can be an estimate.
QString MOXCachedTileSet::downloadStatus() const
{
    if (_defaultSet) {
        return totalTilesSizeStr();
    }
    if (_savedTileCount < _totalTileCount) {
        return savedTileSizeStr() + QStringLiteral(" / ") + totalTilesSizeStr();
    }
    return savedTileSizeStr();
}

int MOXCachedTileSet::requestsInFlight() const
{
    QMutexLocker locker(&_replyMutex);
    return int(_replies.size());
}

// ---------------------------------------------------------------------------------------------
// Setters

void MOXCachedTileSet::setName(const QString &name)
{
    if (_name != name) {
        _name = name;
        emit nameChanged();
    }
}

void MOXCachedTileSet::setTotalTileCount(quint32 count)
{
    if (_totalTileCount != count) {
        _totalTileCount = count;
        emit totalTileCountChanged();
    }
}

void MOXCachedTileSet::setTotalTilesSize(quint64 size)
{
    if (_totalTilesSize != size) {
        _totalTilesSize = size;
        emit totalTilesSizeChanged();
    }
}

void MOXCachedTileSet::setUniqueTileCount(quint32 count)
{
    if (_uniqueTileCount != count) {
        _uniqueTileCount = count;
        emit uniqueTileCountChanged();
    }
}

void MOXCachedTileSet::setUniqueTileSize(quint64 size)
{
    if (_uniqueTileSize != size) {
        _uniqueTileSize = size;
        emit uniqueTileSizeChanged();
    }
}

void MOXCachedTileSet::setSavedTileCount(quint32 count)
{
    if (_savedTileCount != count) {
        _savedTileCount = count;
        emit savedTileCountChanged();
    }
}

void MOXCachedTileSet::setSavedTileSize(quint64 size)
{
    if (_savedTileSize != size) {
        _savedTileSize = size;
        emit savedTileSizeChanged();
    }
}

void MOXCachedTileSet::setDeleting(bool deleting)
{
    if (_deleting != deleting) {
        _deleting = deleting;
        emit deletingChanged();
    }
}

void MOXCachedTileSet::setSelected(bool selected)
{
    if (_selected != selected) {
        _selected = selected;
        emit selectedChanged();
        // The manager works out its selected count on request, so a change has to be announced
        // from here. A set without a manager skips this.
        if (_manager) {
            emit _manager->selectedCountChanged();
        }
    }
}

void MOXCachedTileSet::_setDownloading(bool downloading)
{
    if (_downloading != downloading) {
        _downloading = downloading;
        emit downloadingChanged();
    }
}

void MOXCachedTileSet::_addError()
{
    ++_errorCount;
    emit errorCountChanged();
}

// ---------------------------------------------------------------------------------------------
// Download

void MOXCachedTileSet::createDownloadTask()
{
    if (_cancelPending) {
        // Stopped: no new batch. The set counts as downloading until the tiles already taken
        // from the cache have been fetched, so that a resume never asks for them a second time.
        if (_tileQueue.isEmpty() && (requestsInFlight() == 0)) {
            _setDownloading(false);
        }
        return;
    }
    // Passed once per run. Later batches find _downloading set and keep the error count, which
    // _finishDownload needs to judge the whole run.
    if (!_downloading) {
        if (tileSetPersistenceOff()) {
            // Tiles could not be kept: a download would only mark them done and lose them.
            qCWarning(MOXCachedTileSetLog) << "Offline download refused while all data persistence is disabled:" << _name;
            return;
        }
        if (_errorCount != 0) {
            _errorCount = 0;
            emit errorCountChanged();
        }
        _setDownloading(true);
        _noMoreTiles = false;
    }

    auto *task = new MOXGetTileDownloadListTask(_id, kBatchSize);
    (void) connect(task, &MOXGetTileDownloadListTask::tileListFetched, this, &MOXCachedTileSet::_tileListFetched);
    if (_manager) {
        (void) connect(task, &MOXMapTask::error, _manager, &MOXMapEngineManager::taskError);
    }
    handTileSetTask(task);
    emit totalTileCountChanged();
    emit totalTilesSizeChanged();
    _batchRequested = true;
}

void MOXCachedTileSet::resumeDownloadTask()
{
    // Cleared first, because createDownloadTask returns early while this flag is set.
    _cancelPending = false;
    if (_downloading) {
        // Still fetching what it had (a stop that has not run out yet): just go on.
        if (!_batchRequested && !_noMoreTiles) {
            createDownloadTask();
        }
        return;
    }
    // The reset to Pending is handed over before the list request, so that tiles marked Failed
    // earlier can be part of the new list.
    _queueState(TileDownloadState::Pending, QStringLiteral("*"));
    createDownloadTask();
}

void MOXCachedTileSet::cancelDownloadTask()
{
    // Nothing is aborted: queued tiles, running requests and a list already asked for are still
    // worked through. The flag takes effect when createDownloadTask is next called.
    _cancelPending = true;
}

void MOXCachedTileSet::_queueState(TileDownloadState state, const QString &hash)
{
    handTileSetTask(new MOXUpdateTileDownloadStateTask(_id, state, hash));
}

// Without a hash there is no tile to mark, and the failure shows in the error count alone.
void MOXCachedTileSet::_tileFailed(const QString &hash)
{
    _addError();
    if (!hash.isEmpty()) {
        _queueState(TileDownloadState::Failed, hash);
    }
}

void MOXCachedTileSet::_tileListFetched(QQueue<MOXTile *> tiles)
{
    _batchRequested = false;
    // A short list means that the cache has no further tiles. With 600 missing tiles the lists
    // hold 256, 256 and 88, and the 88 ends the asking; with 512 the third list is empty.
    if (tiles.size() < kBatchSize) {
        _noMoreTiles = true;
    }
    if (tiles.isEmpty()) {
        if (requestsInFlight() == 0) {
            _finishDownload();
        }
        return;
    }
    // Made for the first list that holds tiles and kept for later batches. _issueRequests uses it
    // without a check, so it has to exist before that call.
    if (!_networkManager) {
        _networkManager = new QNetworkAccessManager(this);
        _networkManager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    }
    // Ownership of the tiles moves to _tileQueue; a tile is deleted once its request is sent or
    // refused.
    while (!tiles.isEmpty()) {
        _tileQueue.enqueue(tiles.dequeue());
    }
    _issueRequests();
}

void MOXCachedTileSet::_issueRequests()
{
    if (_tileQueue.isEmpty()) {
        if (_noMoreTiles) {
            // The download ends with its last reply: a set that looked finished earlier would
            // let a resume ask again for tiles still on their way, and count them twice.
            if (requestsInFlight() == 0) {
                _finishDownload();
            }
        } else if (!_batchRequested) {
            createDownloadTask();
        }
        return;
    }

    int inFlight = requestsInFlight();
    if (inFlight >= kMaxRequestsInFlight) {
        return;
    }
    while (!_tileQueue.isEmpty()) {
        MOXTile *tile = _tileQueue.dequeue();
        QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(tile->type, tile->x, tile->y, tile->z);
        if (!request.url().isValid() || request.url().isEmpty()) {
            qCWarning(MOXCachedTileSetLog) << "Invalid URL for tile" << tile->hash << "- skipping";
            _tileFailed(tile->hash);
            delete tile;
        } else {
            request.setOriginatingObject(this);
            // The hash travels with the request, because the tile is deleted below and the reply
            // handlers need the hash to mark and store it.
            request.setAttribute(QNetworkRequest::User, tile->hash);
            QNetworkReply *reply = _networkManager->get(request);
            reply->setParent(this);
            MOXNetworkHelper::ignoreSslErrorsIfNeeded(reply);
            (void) connect(reply, &QNetworkReply::finished, this, &MOXCachedTileSet::_networkReplyFinished);
            (void) connect(reply, &QNetworkReply::errorOccurred, this, &MOXCachedTileSet::_networkReplyError);
            // The same cap as a map fetch: a server that streams without end cannot fill memory.
            (void) connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
                // total is -1 while the length is unknown, so received is checked as well. The
                // property is set before the cancel because _networkReplyError reads it, and it
                // keeps later progress signals from cancelling again.
                if (((received > QGeoTiledMapReplyMOX::kMaxTileBytes) || (total > QGeoTiledMapReplyMOX::kMaxTileBytes))
                    && !reply->property(kTooLargeProperty).toBool()) {
                    reply->setProperty(kTooLargeProperty, true);
                    QGeoTiledMapReplyMOX::cancelNetworkReply(reply);
                }
            });
            {
                // The lock ends with this block, since createDownloadTask below may call
                // requestsInFlight, which takes the same non-recursive mutex.
                QMutexLocker locker(&_replyMutex);
                _replies.insert(tile->hash, reply);
            }
            delete tile;
            // Asks ahead, so that requests need not wait for the cache: from a queue of 256, the
            // next batch is requested when 59 tiles are left.
            if (!_batchRequested && !_noMoreTiles && (_tileQueue.size() < kRefillBelow)) {
                createDownloadTask();
            }
        }
        ++inFlight;
        if (inFlight > (kMaxRequestsInFlight - 1)) {
            break;
        }
    }
}

void MOXCachedTileSet::_networkReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        qCWarning(MOXCachedTileSetLog) << "NULL Reply";
        return;
    }
    // finished also follows an error, so the reply is released here for both outcomes.
    // _networkReplyError has by then counted the failure, which is why an error returns without
    // doing more.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        return;
    }

    const QString hash = reply->request().attribute(QNetworkRequest::User).toString();
    // The reply has to be out of _replies before this is called: _issueRequests counts the
    // entries, and a stale one would take up a request slot and keep the download from finishing.
    auto drop = [this, &hash](const char *why) {
        qCWarning(MOXCachedTileSetLog) << why << hash;
        _tileFailed(hash);
        _issueRequests();
    };

    if (!reply->isOpen()) {
        {
            QMutexLocker locker(&_replyMutex);
            _replies.remove(hash);
        }
        drop("Empty Reply");
        return;
    }
    if (hash.isEmpty()) {
        {
            // Not in flight any more, whatever it was listed under.
            QMutexLocker locker(&_replyMutex);
            _replies.removeIf([reply](QHash<QString, QNetworkReply *>::iterator entry) { return entry.value() == reply; });
        }
        drop("Empty Hash");
        return;
    }
    {
        QMutexLocker locker(&_replyMutex);
        // Taken out before the body is checked, so that each way out below leaves the slot free
        // for _issueRequests.
        if (_replies.remove(hash) == 0) {
            qCWarning(MOXCachedTileSetLog) << "Reply not in list: " << hash;
        }
    }
    qCDebug(MOXCachedTileSetLog) << "Tile fetched:" << hash;

    QByteArray image = reply->readAll();
    if (image.isEmpty()) {
        drop("Empty Image");
        return;
    }
    // The progress check may not have seen the body: a fast server's whole answer can arrive
    // with the end of the reply.
    if (image.size() > QGeoTiledMapReplyMOX::kMaxTileBytes) {
        drop("Tile Too Large");
        return;
    }
    const QString type = MOXMapUrlEngine::getProviderTypeFromHash(hash);
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromProviderType(type);
    if (!provider) {
        qCWarning(MOXCachedTileSetLog) << "Invalid map provider for type:" << type;
        _tileFailed(hash);
        _issueRequests();
        return;
    }
    // The cast relies on isElevationProvider being true for ElevationProvider objects alone. The
    // converted tile replaces the answer, so the format, the stored data and the size figures
    // below refer to the converted bytes.
    if (provider->isElevationProvider()) {
        image = static_cast<const ElevationProvider *>(provider.get())->toTerrainTile(image);
        if (image.isEmpty()) {
            drop("Failed to Serialize Terrain Tile");
            return;
        }
    }
    const QString format = provider->getImageFormat(image);
    if (format.isEmpty()) {
        drop("Empty Format");
        return;
    }

    if (!tileSetPersistenceOff()) {
        handTileSetTask(new MOXSaveTileTask(new MOXCacheTile(hash, image, format, type, _id)));
    }
    _queueState(TileDownloadState::Complete, hash);

    // Both counters change before either is announced: the download status (announced with the
    // size) compares them.
    _savedTileSize += static_cast<quint64>(image.size());
    ++_savedTileCount;
    emit savedTileSizeChanged();
    emit savedTileCountChanged();
    // Every tenth tile refreshes the estimates from the average so far. With 20 tiles saved in
    // 300,000 bytes the average is 15,000, so a set of 1,000 tiles is put at 15,000,000 bytes. The
    // count was raised just above, so it is not zero here.
    if ((_savedTileCount % 10) == 0) {
        const quint64 average = _savedTileSize / _savedTileCount;
        setTotalTilesSize(average * _totalTileCount);
        setUniqueTileSize(average * _uniqueTileCount);
    }
    _issueRequests();
}

void MOXCachedTileSet::_networkReplyError(QNetworkReply::NetworkError error)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        return;
    }
    // The reply's own text quotes the address, which can carry an access token.
    qCDebug(MOXCachedTileSetLog) << "Error fetching tile" << error;
    const QString hash = reply->request().attribute(QNetworkRequest::User).toString();
    if (hash.isEmpty()) {
        _addError();
        qCWarning(MOXCachedTileSetLog) << "Empty Hash";
        _issueRequests();
        return;
    }
    {
        QMutexLocker locker(&_replyMutex);
        if (_replies.remove(hash) == 0) {
            qCWarning(MOXCachedTileSetLog) << "Reply not in list:" << hash;
        }
    }
    // Looked at first, because a transfer stopped by the size cap can also report
    // OperationCanceledError. Other cancelled requests get no warning, but still count as failed.
    if (reply->property(kTooLargeProperty).toBool()) {
        qCWarning(MOXCachedTileSetLog) << "Tile Too Large:" << hash << "from" << reply->url().host();
    } else if (error != QNetworkReply::OperationCanceledError) {
        qCWarning(MOXCachedTileSetLog) << "Error:" << error << "for tile" << hash << "from" << reply->url().host();
    }
    _tileFailed(hash);
    _issueRequests();
}

void MOXCachedTileSet::_finishDownload()
{
    // Exact totals replace the estimates only when every tile of the set is there.
    if ((_errorCount == 0) && (_savedTileCount >= _totalTileCount)) {
        setTotalTileCount(_savedTileCount);
        setTotalTilesSize(_savedTileSize);
        quint64 average = 0;
        // A set with no tiles at all gets here with both counts at 0; the check prevents a
        // division by zero.
        if (_savedTileCount == 0) {
            qCWarning(MOXCachedTileSetLog) << "_savedTileCount=0";
        } else {
            average = _savedTileSize / _savedTileCount;
        }
        setUniqueTileSize(average * _uniqueTileCount);
    }
    _setDownloading(false);
    // complete() is worked out from the counts and has no setter, so the pages are told here to
    // read it again, also when tiles are still missing.
    emit completeChanged();
}
