/*
 * Carries one tile from the cache lookup to a single finished() signal. init hands a lookup task
 * to the map engine; a hit supplies the image, while a failed lookup leads to a download whose
 * body is checked, converted for elevation providers, stored in the cache and kept as the result.
 * All endings pass through setFinished, where the _finished flag lets only the first one be
 * announced. Disposal has to wait while the cache answer is pending, because that answer may bring
 * a tile record which this object must delete.
 */
#include "QGeoTiledMapReplyMOX.h"
#include "MOXMapEngine.h"
#include "MOXMapUrlEngine.h"
#include "MOXNetworkHelper.h"
#include "MOXTileCacheDatabase.h"
#include "MOXTileNetworkAvailability.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QSslError>

MOX_LOGGING_CATEGORY(QGeoTiledMapReplyMOXLog, "QtLocationPlugin.QGeoTiledMapReplyMOX")

namespace {

// Tile failures come by the hundred when the tile server is unreachable or answers nonsense: the
// first is a warning, then at most one warning each interval telling how many failed meanwhile;
// the others go to the debug level.
class TileFailureWarnings
{
public:
    static constexpr qint64 kIntervalMs = 10000;

    // 0 when this failure is not to be warned about, else the failures it stands for.
    quint64 take()
    {
        // One counter serves all replies of the process; the lock keeps calls from different
        // threads from mixing.
        const QMutexLocker lock(&_mutex);
        ++_failures;
        // The first failure finds the timer not started and gives 1. If 40 more follow within ten
        // seconds, each gives 0 but is counted, and the next one after the interval gives 41.
        // Failures at the end of a burst stay unreported until another failure comes.
        if (_sinceWarning.isValid() && (_sinceWarning.elapsed() < kIntervalMs)) {
            return 0;
        }
        _sinceWarning.start();
        const quint64 failures = _failures;
        _failures = 0;
        return failures;
    }

private:
    QMutex _mutex;
    QElapsedTimer _sinceWarning;
    quint64 _failures = 0;
};

TileFailureWarnings &tileFailureWarnings()
{
    static TileFailureWarnings warnings;
    return warnings;
}

} // namespace

namespace QGeoTiledMapReplyMOXDetail {

QString translated(const char *text)
{
    return QCoreApplication::translate("QGeoTiledMapReplyMOX", text);
}

QString hostOnly(const QUrl &url)
{
    // User name, password, path and query are left out. port() is -1 when the address names no
    // port, and then none is printed.
    QString text = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1) {
        text += QLatin1Char(':') + QString::number(url.port());
    }
    return text + QStringLiteral("/...");
}

} // namespace QGeoTiledMapReplyMOXDetail

using namespace QGeoTiledMapReplyMOXDetail;

QGeoTiledMapReplyMOX::QGeoTiledMapReplyMOX(QNetworkAccessManager *networkManager, const QNetworkRequest &request, const MOXTileSpec &spec,
                                           QObject *parent)
    : QObject(parent)
    , _networkManager(networkManager)
    , _request(request)
    , _spec(spec)
{
    qCDebug(QGeoTiledMapReplyMOXLog) << this;
}

QGeoTiledMapReplyMOX::~QGeoTiledMapReplyMOX()
{
    // Disconnected first, because abort() can emit the reply's signals at once, and they would
    // call slots of an object already being destroyed.
    if (_networkReply) {
        (void) _networkReply->disconnect(this);
        cancelNetworkReply(_networkReply);
        _networkReply->deleteLater();
    }
    qCDebug(QGeoTiledMapReplyMOXLog) << this;
}

void QGeoTiledMapReplyMOX::cancelNetworkReply(QNetworkReply *reply)
{
    // A reply that has already failed (its error came, its end has not yet) must not be failed a
    // second time by an abort: the network stack warns about that and reports nothing new.
    if (reply && !reply->isFinished() && (reply->error() == QNetworkReply::NoError)) {
        reply->abort();
    }
}

QString QGeoTiledMapReplyMOX::_safeText(const QString &text) const
{
    QString result = text;
    const QUrl url = _request.url();
    const QString replacement = hostOnly(url);
    // The network text may quote the address encoded, decoded or without its login, so each
    // spelling is replaced.
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(), url.toString(QUrl::RemoveUserInfo)}) {
        // Replacing an empty string would insert the replacement between all characters.
        if (!form.isEmpty()) {
            result.replace(form, replacement);
        }
    }
    return result;
}

bool QGeoTiledMapReplyMOX::init()
{
    if (_initialized) {
        return true;
    }
    _initialized = true;

    (void) connect(this, &QGeoTiledMapReplyMOX::errorOccurred, this, [this](Error error, const QString &text) {
        // This runs inside the emit in setError, so _networkUnavailable must be set before
        // setError is called.
        if (_networkUnavailable) {
            // Expected for every tile not in the cache while offline: no warning each time.
            qCDebug(QGeoTiledMapReplyMOXLog) << "Tile" << _spec.mapId << _spec.zoom << _spec.x << _spec.y << text;
            return;
        }
        // Offline misses have returned above and do not count towards the warnings.
        const quint64 failures = tileFailureWarnings().take();
        if (failures == 0) {
            qCDebug(QGeoTiledMapReplyMOXLog) << "Tile" << _spec.mapId << _spec.zoom << _spec.x << _spec.y << "error" << error << _safeText(text);
        } else if (failures == 1) {
            qCWarning(QGeoTiledMapReplyMOXLog) << "Tile" << _spec.mapId << _spec.zoom << _spec.x << _spec.y << "error" << error << _safeText(text);
        } else {
            qCWarning(QGeoTiledMapReplyMOXLog) << "Tile" << _spec.mapId << _spec.zoom << _spec.x << _spec.y << "error" << error << _safeText(text)
                                               << "-" << failures << "tiles failed since the last warning";
        }
    });

    // The type name is turned back into a map id inside, the same way cacheTile does it, so lookup
    // and storage arrive at the same hash.
    MOXFetchTileTask *task = QGeoFileTileCacheMOX::createFetchTileTask(MOXMapUrlEngine::getProviderTypeFromId(_spec.mapId), _spec.x, _spec.y,
                                                                        _spec.zoom);
    if (!task) {
        qCWarning(QGeoTiledMapReplyMOXLog) << "Failed to create fetch tile task";
        _initialized = false;
        return false;
    }
    (void) connect(task, &MOXFetchTileTask::tileFetched, this, &QGeoTiledMapReplyMOX::_cacheReply);
    (void) connect(task, &MOXMapTask::error, this, [this](MOXMapTask::TaskType type, const QString &text) { _cacheError(type, text); });
    MOXMapEngine *engine = MOXMapEngine::instance();
    // The signals are connected before the task is handed over, so no answer can be missed.
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
        _initialized = false;
        return false;
    }
    // Set after addTask, which relies on the answer arriving later through the event loop. An
    // answer delivered inside addTask would leave the flag true, and abortAndDispose would then
    // wait for an answer that had already come.
    _cacheAnswerPending = true;
    return true;
}

void QGeoTiledMapReplyMOX::abortAndDispose()
{
    abort();
    // A pending answer may carry a tile record that only _cacheReply frees, so the deletion is
    // left to whichever cache slot runs next.
    if (_cacheAnswerPending) {
        _disposeWhenAnswered = true;
    } else {
        deleteLater();
    }
}

void QGeoTiledMapReplyMOX::abort()
{
    if (_finished) {
        return;
    }
    // Set before any signal, so handlers of aborted() and finished() already see isAborted() as
    // true.
    _aborted = true;
    emit aborted();
    // Cancelling can run _networkReplyError at once, which already finishes this reply; the call
    // below then does nothing, and finished() is still emitted once.
    cancelNetworkReply(_networkReply);
    setFinished();
}

void QGeoTiledMapReplyMOX::setFinished()
{
    if (_finished) {
        return;
    }
    // Set before the signal, so a handler that calls abort() in turn returns at once.
    _finished = true;
    emit finished();
}

void QGeoTiledMapReplyMOX::setError(Error error, const QString &errorString)
{
    if (_finished) {
        return;
    }
    // Kind and text are stored before the signals, so handlers can read them from the reply.
    // errorOccurred comes before finished, and isFinished() is still false while its handlers run.
    _error = error;
    _errorString = errorString;
    emit errorOccurred(error, errorString);
    setFinished();
}

void QGeoTiledMapReplyMOX::_cacheReply(MOXCacheTile *tile)
{
    _cacheAnswerPending = false;
    // The tile record belongs to this slot, so every way out deletes it; deleting null is
    // harmless.
    if (_disposeWhenAnswered) {
        delete tile;
        deleteLater();
        return;
    }
    if (_finished) {
        delete tile;
        return;
    }
    // A null record is an error and starts no download; an ordinary miss arrives through
    // _cacheError.
    if (!tile) {
        setError(UnknownError, translated("Invalid Cache Tile"));
        return;
    }
    _mapImageData = tile->img;
    _mapImageFormat = tile->format;
    _cached = true;
    delete tile;
    setFinished();
}

void QGeoTiledMapReplyMOX::_cacheError(MOXMapTask::TaskType type, QStringView errorString)
{
    // The cache's text is dropped, because a failed lookup is the normal way to a download.
    Q_UNUSED(errorString)
    _cacheAnswerPending = false;
    if (_disposeWhenAnswered) {
        deleteLater();
        return;
    }
    if (_finished) {
        return;
    }
    // Only a failed fetch task counts as a miss; any other kind ends the tile without using the
    // network.
    if (type != MOXMapTask::taskFetchTile) {
        setError(UnknownError, translated("Unexpected Cache Error"));
        return;
    }
    // The QPointer is also null when the manager was destroyed while the lookup was running.
    if (!_networkManager) {
        setError(CommunicationError, translated("Network Manager Not Available"));
        return;
    }
    // Asked only after the miss, so cached tiles appear offline too. The address is passed because
    // a local server counts as reachable without the wider network.
    if (!MOXTileNetworkAvailability::isAvailable(_request.url())) {
        _networkUnavailable = true;
        setError(CommunicationError, translated("Network Not Available"));
        return;
    }
    if (_request.url().isEmpty()) {
        // A tile without an address (no service configured) can only come from the cache.
        _networkUnavailable = true;
        setError(CommunicationError, translated("No Tile Address"));
        return;
    }

    // Lets handlers of the manager's own signals tell which object started the request.
    _request.setOriginatingObject(this);
    QNetworkReply *reply = _networkManager->get(_request);
    _networkReply = reply;
    if (!reply) {
        setError(CommunicationError, translated("Failed to Create Network Reply"));
        return;
    }
    MOXNetworkHelper::ignoreSslErrorsIfNeeded(reply);
    (void) connect(reply, &QNetworkReply::finished, this, &QGeoTiledMapReplyMOX::_networkReplyFinished);
    (void) connect(reply, &QNetworkReply::errorOccurred, this, &QGeoTiledMapReplyMOX::_networkReplyError);
    (void) connect(reply, &QNetworkReply::sslErrors, this, &QGeoTiledMapReplyMOX::_networkReplySslErrors);
    (void) connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown. It catches a server that announces too much,
        // while the received count catches one that announces nothing. Exactly 16777216 bytes
        // still pass.
        if ((received > kMaxTileBytes) || (total > kMaxTileBytes)) {
            // The error must come before the cancel: cancelling is reported as
            // OperationCanceledError, which finishes the reply without an error if it gets there
            // first.
            setError(ParseError, translated("Tile Too Large"));
            cancelNetworkReply(reply);
        }
    });
}

void QGeoTiledMapReplyMOX::_networkReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        setError(UnknownError, translated("Unexpected Error"));
        return;
    }
    // Cleared so that abort() and the destructor leave the ended reply alone.
    if (_networkReply == reply) {
        _networkReply.clear();
    }
    // The deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();

    // _networkReplyError has already dealt with it, since the network stack emits errorOccurred
    // before finished.
    if (reply->error() != QNetworkReply::NoError) {
        return;
    }
    if (!reply->isOpen()) {
        setError(ParseError, translated("Empty Reply"));
        return;
    }
    // An answer without an HTTP status gives 0 and is refused. A 204 passes here but then fails as
    // an empty image.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if ((status < 200) || (status > 299)) {
        setError(CommunicationError, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return;
    }
    QByteArray image = reply->readAll();
    if (image.isEmpty()) {
        setError(ParseError, translated("Image is Empty"));
        return;
    }
    // The progress check may not have seen the body: a fast server's whole answer can arrive
    // with the end of the reply.
    if (image.size() > kMaxTileBytes) {
        setError(ParseError, translated("Tile Too Large"));
        return;
    }
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_spec.mapId);
    if (!provider) {
        setError(UnknownError, translated("Invalid Map Provider"));
        return;
    }
    // A body equal to these bytes stands for "no tile", so it becomes an error and is not stored.
    if (provider->isBingProvider() && (image == MOXTileCacheDatabase::bingNoTileBytes())) {
        setError(CommunicationError, translated("Bing Tile Above Zoom Level"));
        return;
    }
    if (provider->isElevationProvider()) {
        // The cast requires that isElevationProvider() is true only for classes derived from
        // ElevationProvider. Converting before the tile is stored means the cache holds the
        // terrain form, and a later hit needs no conversion.
        image = static_cast<const ElevationProvider *>(provider.get())->toTerrainTile(image);
        if (image.isEmpty()) {
            setError(ParseError, translated("Failed to Serialize Terrain Tile"));
            return;
        }
    }
    _mapImageData = image;
    const QString format = provider->getImageFormat(image);
    if (format.isEmpty()) {
        setError(ParseError, translated("Unknown Format"));
        return;
    }
    _mapImageFormat = format;
    // Reached only after all checks, so refused bodies never enter the cache.
    QGeoFileTileCacheMOX::cacheTile(provider->providerType(), _spec.x, _spec.y, _spec.zoom, image, format);
    setFinished();
}

void QGeoTiledMapReplyMOX::_networkReplyError(QNetworkReply::NetworkError error)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A cancelled transfer is an ending without an error. If setError caused the cancel, the reply
    // is already finished and this does nothing.
    if (error == QNetworkReply::OperationCanceledError) {
        setFinished();
        return;
    }
    if (!reply) {
        setError(CommunicationError, translated("Invalid Reply"));
        return;
    }
    // An HTTP error answer is reported with the server's reason phrase; other failures with the
    // network text, whose address is cut down to the host (a token must never reach a log).
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // A 404 with the phrase "Not Found" gives just that text; an answer without a phrase falls
    // through to the network text. The network reply is not deleted here, because its finished
    // signal follows and _networkReplyFinished does that.
    if (status.isValid() && !reason.isEmpty()) {
        setError(CommunicationError, reason);
        return;
    }
    setError(CommunicationError, _safeText(reply->errorString()));
}

void QGeoTiledMapReplyMOX::_networkReplySslErrors(const QList<QSslError> &errors)
{
    // All certificate errors become one text, a line for each. A network error reported afterwards
    // for the same reply is dropped, because the first ending counts.
    QStringList texts;
    for (const QSslError &sslError : errors) {
        texts.append(sslError.errorString());
    }
    const QString text = texts.join(QLatin1Char('\n'));
    if (!text.isEmpty()) {
        setError(CommunicationError, text);
    }
}
