#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "MOXLoggingCategory.h"
#include "MOXMapTasks.h"
#include "MOXTileSpec.h"

MOX_DECLARE_LOGGING_CATEGORY(QGeoTiledMapReplyMOXLog)

class QNetworkAccessManager;
class QSslError;

/// The answer for one tile: the cache is asked first; only on a miss is the tile downloaded,
/// checked and stored. Exactly one of three endings: from the cache (isCached), after a
/// download, or with an error (kind and text). Every ending emits finished().
class QGeoTiledMapReplyMOX : public QObject
{
    Q_OBJECT

public:
    enum Error {
        NoError,
        CommunicationError,
        ParseError,
        UnknownError,
    };
    Q_ENUM(Error)

    /// A tile server answer larger than this is refused (a tile is a few kilobytes; this guards
    /// memory against a server that streams without end).
    static constexpr qint64 kMaxTileBytes = 16 * 1024 * 1024;

    QGeoTiledMapReplyMOX(QNetworkAccessManager *networkManager, const QNetworkRequest &request, const MOXTileSpec &spec,
                         QObject *parent = nullptr);
    ~QGeoTiledMapReplyMOX() override;

    /// Starts the cache lookup; false when it could not be started (the caller then deletes the
    /// reply). A second call does nothing and gives true.
    bool init();
    /// Ends the reply without an error; a running download is cancelled.
    void abort();
    /// Aborts and deletes the reply; while the cache has not answered yet, the reply waits for
    /// that answer (whose tile record it must free) before it goes.
    void abortAndDispose();

    bool isFinished() const { return _finished; }
    bool isCached() const { return _cached; }
    bool isAborted() const { return _aborted; }
    Error error() const { return _error; }
    QString errorString() const { return _errorString; }
    QByteArray mapImageData() const { return _mapImageData; }
    QString mapImageFormat() const { return _mapImageFormat; }
    const MOXTileSpec &tileSpec() const { return _spec; }
    const QNetworkRequest &request() const { return _request; }

    /// Aborts a network reply that is still running and has not failed yet; one that already
    /// failed or finished is left alone.
    static void cancelNetworkReply(QNetworkReply *reply);

signals:
    void finished();
    void errorOccurred(QGeoTiledMapReplyMOX::Error error, const QString &errorString);
    void aborted();

private slots:
    void _networkReplyFinished();
    void _networkReplyError(QNetworkReply::NetworkError error);
    void _networkReplySslErrors(const QList<QSslError> &errors);
    void _cacheReply(MOXCacheTile *tile);
    void _cacheError(MOXMapTask::TaskType type, QStringView errorString);

private:
    void setError(Error error, const QString &errorString);
    void setFinished();
    /// A text safe to log: the request's address reduced to its host (tokens never appear).
    QString _safeText(const QString &text) const;

    QPointer<QNetworkAccessManager> _networkManager;
    QPointer<QNetworkReply> _networkReply;
    QNetworkRequest _request;
    const MOXTileSpec _spec;
    bool _initialized = false;
    bool _finished = false;
    bool _cached = false;
    bool _aborted = false;
    bool _cacheAnswerPending = false;
    bool _networkUnavailable = false;
    bool _disposeWhenAnswered = false;
    Error _error = NoError;
    QString _errorString;
    QByteArray _mapImageData;
    QString _mapImageFormat;
};
