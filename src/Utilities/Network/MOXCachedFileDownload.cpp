/*
 * Decides for each request whether the network or the disk cache should serve it, and passes it to
 * the inner download with the matching cache policy. A public request method first goes through
 * _beginRequest, which resets the per-request state, and then through _startDownload. The result
 * comes back in _onDownloadFinished, which either reports it or starts one second try from the
 * cache. The owner sees a single finished() for both tries. The cache index is keyed by URL, and
 * the age checks read the time that _stampCacheTime wrote into the entry's metadata.
 */
#include "MOXCachedFileDownload.h"

#include "MOXFileDownload.h"
#include "MOXFileHelper.h"
#include "MOXNetworkHelper.h"

#include <QtCore/QDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkDiskCache>

MOX_LOGGING_CATEGORY(MOXCachedFileDownloadLog, "Utilities.MOXCachedFileDownload")

MOXCachedFileDownload::MOXCachedFileDownload(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , _download(new MOXFileDownload(this))
    , _diskCache(new QNetworkDiskCache(this))
{
    qCDebug(MOXCachedFileDownloadLog) << "Created with cache dir:" << cacheDirectory;
    _applyCacheDirectory(cacheDirectory);
    (void) connect(_download, &MOXFileDownload::finished, this, &MOXCachedFileDownload::_onDownloadFinished);
    (void) connect(_download, &MOXFileDownload::downloadProgress, this, &MOXCachedFileDownload::_onDownloadProgress);
}

MOXCachedFileDownload::MOXCachedFileDownload(QObject *parent)
    : QObject(parent)
    , _download(new MOXFileDownload(this))
    , _diskCache(new QNetworkDiskCache(this))
{
    qCDebug(MOXCachedFileDownloadLog) << "Created without cache dir";
    (void) connect(_download, &MOXFileDownload::finished, this, &MOXCachedFileDownload::_onDownloadFinished);
    (void) connect(_download, &MOXFileDownload::downloadProgress, this, &MOXCachedFileDownload::_onDownloadProgress);
}

MOXCachedFileDownload::~MOXCachedFileDownload()
{
    qCDebug(MOXCachedFileDownloadLog) << "Destroying";
    // The inner download is destroyed with this object; its end must not reach the owner.
    _ignoreNextFinished = true;
    // Cuts the connections made in the constructor before the members they use go away.
    _download->disconnect(this);
}

// Stamps and age checks both take their time from here, so a replaced clock affects them alike.
QDateTime MOXCachedFileDownload::_now() const
{
    return _clock ? _clock() : QDateTime::currentDateTime();
}

// Lookups, stamps and removals build their key here, so that they agree on the entry they mean.
QUrl MOXCachedFileDownload::_cacheUrl(const QString &urlText)
{
    return QUrl::fromUserInput(urlText);
}

QString MOXCachedFileDownload::cacheDirectory() const
{
    return _diskCache->cacheDirectory();
}

void MOXCachedFileDownload::_applyCacheDirectory(const QString &directory)
{
    // An empty path leaves the present directory in place. An object built without one hands no
    // cache to the network manager until a directory is set.
    if (directory.isEmpty()) {
        return;
    }
    (void) MOXFileHelper::ensureDirectoryExists(directory);
    _diskCache->setCacheDirectory(directory);
    _download->networkManager()->setCache(_diskCache); // the network manager owns it from here
    qCDebug(MOXCachedFileDownloadLog) << "Cache initialized:" << directory;
}

void MOXCachedFileDownload::setCacheDirectory(const QString &directory)
{
    if (directory != _diskCache->cacheDirectory()) {
        _applyCacheDirectory(directory);
    }
    emit cacheDirectoryChanged(directory);
}

qlonglong MOXCachedFileDownload::maxCacheSize() const
{
    return _diskCache->maximumCacheSize();
}

void MOXCachedFileDownload::setMaxCacheSize(qlonglong bytes)
{
    if (bytes != _diskCache->maximumCacheSize()) {
        _diskCache->setMaximumCacheSize(bytes);
        emit maxCacheSizeChanged(bytes);
    }
}

qlonglong MOXCachedFileDownload::cacheSize() const
{
    return _diskCache->cacheSize();
}

bool MOXCachedFileDownload::_beginRequest(const QString &urlText, bool needsCacheDirectory, int maxCacheAgeSec, bool fallbackAllowed)
{
    // Refused without touching the error text or the URL, which still belong to the request under
    // way.
    if (_running) {
        qCWarning(MOXCachedFileDownloadLog) << "Download already in progress";
        return false;
    }
    if (urlText.isEmpty()) {
        qCWarning(MOXCachedFileDownloadLog) << "Empty URL";
        _setErrorString(tr("Empty URL"));
        return false;
    }
    // downloadNoCache asks for no directory here, so it also works on an object that has none.
    if (needsCacheDirectory && _diskCache->cacheDirectory().isEmpty()) {
        qCWarning(MOXCachedFileDownloadLog) << "Cache directory not set";
        _setErrorString(tr("Cache directory not configured"));
        return false;
    }
    _currentUrlText = urlText;
    _maxCacheAgeSec = maxCacheAgeSec;
    // The fallback is spent once per request, so each new request gets a fresh one.
    _fallbackTried = false;
    _fallbackAllowed = fallbackAllowed;
    _ignoreNextFinished = false;
    // Set before the signal, and before download() looks up the entry by this URL.
    _url = _cacheUrl(urlText);
    emit urlChanged(_url);
    return true;
}

bool MOXCachedFileDownload::download(const QString &url, int maxCacheAgeSec)
{
    // Starts with the fallback switched off; it is allowed further down, once an old copy is known
    // to exist.
    if (!_beginRequest(url, true, maxCacheAgeSec, false)) {
        return false;
    }

    const QString shown = MOXNetworkHelper::redactedUrl(url);
    const QNetworkCacheMetaData metaData = _diskCache->metaData(_url);
    // With nothing stored there is neither an age to judge nor a copy to fall back to.
    if (!metaData.isValid()) {
        qCDebug(MOXCachedFileDownloadLog) << "No cache, downloading:" << shown;
        return _startDownload(url, CacheUse::Default);
    }

    const QDateTime stamp = _cacheTime(url);
    // An entry without a stamp counts as expired as soon as an age is asked for. With a limit of
    // 3600 and a stamp of 10:00:00, the copy still serves at 11:00:00 exactly and is refreshed
    // after that.
    if ((maxCacheAgeSec > 0) && (!stamp.isValid() || (stamp.addSecs(maxCacheAgeSec) < _now()))) {
        qCDebug(MOXCachedFileDownloadLog) << "Cache expired, trying network:" << shown;
        // The expired copy stays in the cache and is still better than nothing if the network
        // fails.
        _fallbackAllowed = true;
        return _startDownload(url, CacheUse::ForceNetwork);
    }

    qCDebug(MOXCachedFileDownloadLog) << "Using cached version for:" << shown;
    return _startDownload(url, CacheUse::PreferCache);
}

bool MOXCachedFileDownload::downloadPreferCache(const QString &url)
{
    // The cache is already the first choice here, so a failure ends the request without a second
    // try.
    if (!_beginRequest(url, true, 0, false)) {
        return false;
    }
    return _startDownload(url, CacheUse::PreferCache);
}

bool MOXCachedFileDownload::downloadNoCache(const QString &url)
{
    // The fallback is allowed without knowing whether a copy exists; _onDownloadFinished checks
    // that when it is needed.
    if (!_beginRequest(url, false, 0, true)) {
        return false;
    }
    return _startDownload(url, CacheUse::ForceNetwork);
}

// Used for the first try and for the fallback. In the fallback the object is already running, so
// no second runningChanged goes out.
bool MOXCachedFileDownload::_startDownload(const QString &urlText, CacheUse cacheUse)
{
    _setRunning(true);
    _setProgress(0.0);
    _setFromCache(false);

    MOXNetworkHelper::RequestConfig config;
    switch (cacheUse) {
    case CacheUse::ForceNetwork:
        config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, static_cast<int>(QNetworkRequest::AlwaysNetwork)});
        break;
    case CacheUse::PreferCache:
        config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, static_cast<int>(QNetworkRequest::PreferCache)});
        break;
    case CacheUse::CacheOnly:
        // The network has just failed: take the stored copy whatever its HTTP freshness.
        config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, static_cast<int>(QNetworkRequest::AlwaysCache)});
        break;
    case CacheUse::Default:
        break;
    }

    // A refused start returns false without a finished() from the inner download, so the running
    // flag has to be taken back here or it would block later requests.
    if (!_download->start(urlText, config)) {
        _setRunning(false);
        _setFromCache(false);
        return false;
    }
    return true;
}

void MOXCachedFileDownload::_onDownloadFinished(bool success, const QString &localPath, const QString &errorMessage)
{
    // Swallows the inner signal that cancel() provokes, because cancel() reports the end itself.
    if (_ignoreNextFinished) {
        _ignoreNextFinished = false;
        return;
    }

    qCDebug(MOXCachedFileDownloadLog) << "Download finished - success:" << success << "path:" << localPath << "error:" << errorMessage;

    if (success) {
        _stampCacheTime(_currentUrlText);
        _localPath = localPath;
        emit localPathChanged(_localPath);
        // Only the finished reply tells where the body came from, so this replaces the false set
        // at the start.
        _setFromCache(_download->fromCache());
        _setErrorString(QString());
        // The running flag and the URL text are cleared before finished(), so a handler of that
        // signal can start the next request at once.
        _setRunning(false);
        _currentUrlText.clear();
        emit finished(true, localPath, QString(), _fromCache);
        emit cacheSizeChanged(_diskCache->cacheSize());
        return;
    }

    if (_fallbackAllowed && !_fallbackTried) {
        // Marked before the second try starts, so that its failure falls through to the report
        // below and does not loop.
        _fallbackTried = true;
        qCDebug(MOXCachedFileDownloadLog) << "Network failed, trying cache fallback";
        // Needs a stored entry as well as a successful start. Returning here keeps the object
        // running, and the owner hears nothing of the first failure.
        if (_diskCache->metaData(_cacheUrl(_currentUrlText)).isValid() && _startDownload(_currentUrlText, CacheUse::CacheOnly)) {
            return;
        }
    }

    // Holds the text of the try that ended last: the cache's when the fallback ran and failed,
    // otherwise the network's.
    _setErrorString(errorMessage);
    _setRunning(false);
    _currentUrlText.clear();
    emit finished(false, QString(), errorMessage, _fromCache);
}

void MOXCachedFileDownload::_onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes)
{
    // The total is not positive while the size is unknown. The fraction then keeps its last value,
    // and the raw counts are still passed on.
    if (totalBytes > 0) {
        _setProgress(static_cast<double>(bytesReceived) / static_cast<double>(totalBytes));
    }
    emit downloadProgress(bytesReceived, totalBytes);
}

// Gives an invalid time both for a missing entry and for one that carries no stamp, so callers
// test isValid() before calculating.
QDateTime MOXCachedFileDownload::_cacheTime(const QString &urlText) const
{
    const QNetworkCacheMetaData metaData = _diskCache->metaData(_cacheUrl(urlText));
    if (!metaData.isValid()) {
        return QDateTime();
    }
    return metaData.attributes().value(static_cast<QNetworkRequest::Attribute>(downloadTimeAttribute)).toDateTime();
}

void MOXCachedFileDownload::_stampCacheTime(const QString &urlText)
{
    QNetworkCacheMetaData metaData = _diskCache->metaData(_cacheUrl(urlText));
    if (!metaData.isValid()) {
        return;
    }
    // The map is a copy: the stamp is added to it, the other attributes are kept, and the whole
    // set is written back below.
    QNetworkCacheMetaData::AttributesMap attributes = metaData.attributes();
    attributes.insert(static_cast<QNetworkRequest::Attribute>(downloadTimeAttribute), _now());
    metaData.setAttributes(attributes);
    _diskCache->updateMetaData(metaData);
}

void MOXCachedFileDownload::cancel()
{
    if (!_running) {
        return;
    }
    // The inner cancel() emits its finished() before it returns. The flag hides that one, so the
    // owner gets only the report sent at the end of this method.
    _ignoreNextFinished = true;
    _download->cancel();
    // Cleared again in case the inner download had nothing to report; a flag left set would
    // swallow a later result.
    _ignoreNextFinished = false;
    _setErrorString(tr("Download cancelled"));
    _setProgress(0.0);
    _setRunning(false);
    _currentUrlText.clear();
    emit finished(false, QString(), _errorString, _fromCache);
}

void MOXCachedFileDownload::clearCache()
{
    qCDebug(MOXCachedFileDownloadLog) << "Clearing cache";
    _diskCache->clear();
    emit cacheSizeChanged(0);
}

bool MOXCachedFileDownload::removeFromCache(const QString &url)
{
    const bool removed = _diskCache->remove(_cacheUrl(url));
    // Removing an unknown URL changes no size and therefore sends no signal.
    if (removed) {
        emit cacheSizeChanged(_diskCache->cacheSize());
    }
    return removed;
}

bool MOXCachedFileDownload::isCached(const QString &url, int maxAgeSec) const
{
    if (!_diskCache->metaData(_cacheUrl(url)).isValid()) {
        return false;
    }
    if (maxAgeSec <= 0) {
        return true;
    }
    const QDateTime stamp = _cacheTime(url);
    // The same limit as in download(): a copy exactly maxAgeSec old still counts. An entry without
    // a stamp fails any positive age but passes when no age is asked for.
    return stamp.isValid() && !(stamp.addSecs(maxAgeSec) < _now());
}

int MOXCachedFileDownload::cacheAge(const QString &url) const
{
    const QDateTime stamp = _cacheTime(url);
    if (!stamp.isValid()) {
        return -1;
    }
    return static_cast<int>(stamp.secsTo(_now()));
}

QString MOXCachedFileDownload::cachedPath(const QString &url)
{
    QIODevice *const device = _diskCache->data(_cacheUrl(url));
    if (!device) {
        return QString();
    }
    // Reads the whole body into memory, then frees the device, which QNetworkDiskCache hands over
    // to the caller.
    const QByteArray body = device->readAll();
    device->close();
    delete device;

    const QString path = MOXFileHelper::uniqueTempPath(QStringLiteral("mox_cache_XXXXXX"));
    if (path.isEmpty()) {
        return QString();
    }
    // A failed write must not leave the unique temporary file behind, as the caller gets no path
    // to delete.
    if (!MOXFileHelper::atomicWrite(path, body)) {
        (void) QFile::remove(path);
        return QString();
    }
    return path;
}

void MOXCachedFileDownload::_setProgress(double progress)
{
    if (!qFuzzyCompare(_progress, progress)) {
        _progress = progress;
        emit progressChanged(progress);
    }
}

void MOXCachedFileDownload::_setErrorString(const QString &errorString)
{
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}

// The member changes before the signal, so a handler that reads the property sees the new value.
// Setting the same value again is silent.
void MOXCachedFileDownload::_setRunning(bool running)
{
    if (_running != running) {
        _running = running;
        emit runningChanged(running);
    }
}

void MOXCachedFileDownload::_setFromCache(bool fromCache)
{
    if (_fromCache != fromCache) {
        _fromCache = fromCache;
        emit fromCacheChanged(fromCache);
    }
}
