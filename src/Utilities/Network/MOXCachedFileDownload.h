#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXCachedFileDownloadLog)

class MOXFileDownload;
class QNetworkDiskCache;

/// An HTTP disk cache in front of a MOXFileDownload: a file fetched once stays in the cache
/// directory, a caller can demand a copy no older than a number of seconds, and when a refresh
/// from the network fails the cached copy is used once as a fallback. Each successful download
/// stamps its cache entry with the time of download, which is how an entry's age is judged.
class MOXCachedFileDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString localPath READ localPath NOTIFY localPathChanged)
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY fromCacheChanged)
    Q_PROPERTY(QString cacheDirectory READ cacheDirectory WRITE setCacheDirectory NOTIFY cacheDirectoryChanged)
    Q_PROPERTY(qlonglong maxCacheSize READ maxCacheSize WRITE setMaxCacheSize NOTIFY maxCacheSizeChanged)
    Q_PROPERTY(qlonglong cacheSize READ cacheSize NOTIFY cacheSizeChanged)

public:
    /// The download's local time is kept in each entry's metadata under this request attribute.
    static constexpr int downloadTimeAttribute = 1000;

    /// Local date and time; replaceable so that cache ages can be checked without waiting.
    using Clock = std::function<QDateTime()>;

    explicit MOXCachedFileDownload(const QString &cacheDirectory, QObject *parent = nullptr);
    explicit MOXCachedFileDownload(QObject *parent = nullptr);
    ~MOXCachedFileDownload() override;

    double progress() const { return _progress; }
    bool isRunning() const { return _running; }
    QString errorString() const { return _errorString; }
    QUrl url() const { return _url; }
    QString localPath() const { return _localPath; }
    bool fromCache() const { return _fromCache; }
    QString cacheDirectory() const;
    void setCacheDirectory(const QString &directory);
    qlonglong maxCacheSize() const;
    void setMaxCacheSize(qlonglong bytes);
    qlonglong cacheSize() const;

    /// The inner download (settings such as the output path or the expected hash go there).
    MOXFileDownload *fileDownload() const { return _download; }
    void setClock(Clock clock) { _clock = std::move(clock); }

    Q_INVOKABLE bool isCached(const QString &url, int maxAgeSec = 0) const;
    /// A new file holding a copy of the cached body, owned by the caller; empty when not cached.
    Q_INVOKABLE QString cachedPath(const QString &url);
    /// Seconds since the entry was downloaded, -1 when unknown.
    Q_INVOKABLE int cacheAge(const QString &url) const;

public slots:
    /// Serves the cached copy when it is younger than maxCacheAgeSec (any age when 0 or less),
    /// else goes to the network and falls back to the cache once when that fails.
    bool download(const QString &url, int maxCacheAgeSec);
    bool downloadPreferCache(const QString &url);
    /// Goes to the network (needs no cache directory); falls back to the cache once.
    bool downloadNoCache(const QString &url);
    void cancel();
    void clearCache();
    bool removeFromCache(const QString &url);

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void errorStringChanged(const QString &errorString);
    void urlChanged(const QUrl &url);
    void localPathChanged(const QString &localPath);
    void fromCacheChanged(bool fromCache);
    void cacheDirectoryChanged(const QString &directory);
    void maxCacheSizeChanged(qlonglong bytes);
    void cacheSizeChanged(qlonglong bytes);
    void finished(bool success, const QString &localPath, const QString &errorMessage, bool fromCache);
    void downloadProgress(qlonglong bytesReceived, qlonglong totalBytes);

private slots:
    void _onDownloadFinished(bool success, const QString &localPath, const QString &errorMessage);
    void _onDownloadProgress(qlonglong bytesReceived, qlonglong totalBytes);

private:
    enum class CacheUse {
        Default,
        ForceNetwork,
        PreferCache,
        CacheOnly,
    };

    void _applyCacheDirectory(const QString &directory);
    bool _startDownload(const QString &urlText, CacheUse cacheUse);
    QDateTime _cacheTime(const QString &urlText) const;
    void _stampCacheTime(const QString &urlText);
    void _setProgress(double progress);
    void _setErrorString(const QString &errorString);
    void _setRunning(bool running);
    void _setFromCache(bool fromCache);
    /// Checks that a request can start and, when it can, resets the per-request state for it.
    bool _beginRequest(const QString &urlText, bool needsCacheDirectory, int maxCacheAgeSec, bool fallbackAllowed);
    QDateTime _now() const;
    static QUrl _cacheUrl(const QString &urlText);

    MOXFileDownload *_download = nullptr;
    QNetworkDiskCache *_diskCache = nullptr;
    QUrl _url;
    QString _localPath;
    QString _errorString;
    QString _currentUrlText;
    double _progress = 0.0;
    int _maxCacheAgeSec = 0;
    bool _running = false;
    bool _fromCache = false;
    bool _fallbackTried = false;
    bool _fallbackAllowed = false;
    bool _ignoreNextFinished = false;
    Clock _clock;
};
