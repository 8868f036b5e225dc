#pragma once

#include "TileFailureWarnThrottle.h"
#include "TileMath.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtGui/QImage>

Q_DECLARE_LOGGING_CATEGORY(TileImageSourceLog)
Q_DECLARE_LOGGING_CATEGORY(TileImageSourceVerboseLog)

class QNetworkAccessManager;
class QNetworkReply;
struct MOXCacheTile;

// The map images (road map, satellite, ...) draped over the GeoMap terrain, for one provider
// type: each request looks its tile up in the tile cache, downloads it when the cache has
// nothing usable (storing the download in the cache) and answers with the decoded image or a
// failure, always later than the request. Requests are independent, even for the same tile.
// GUI thread only.
class TileImageSource : public QObject
{
    Q_OBJECT

public:
    explicit TileImageSource(const QString &mapType, QObject *parent = nullptr, QNetworkAccessManager *networkManager = nullptr);
    ~TileImageSource() override;

    int requestTileImage(const TileMath::TileKey &key);
    void cancelRequest(int requestId);

    const QString &mapType() const { return _mapType; }
    TileFailureWarnThrottle &failureWarnThrottle() { return _failureWarnThrottle; }

    // The image the bytes decode to, or a null image (see MapTileImage::decode).
    static QImage decodeImage(const QByteArray &bytes);

signals:
    void tileImageReady(int requestId, const QImage &image);
    void tileImageFailed(int requestId);

private:
    void _cacheTileFetched(int requestId, const TileMath::TileKey &key, MOXCacheTile *tile);
    void _cacheMissed(int requestId, const TileMath::TileKey &key);
    void _deliver(int requestId, const TileMath::TileKey &key, const QByteArray &bytes);
    void _fetchFromNetwork(int requestId, const TileMath::TileKey &key);
    void _networkReplyFinished(int requestId, const TileMath::TileKey &key, QNetworkReply *reply);
    void _warnFailure(const TileMath::TileKey &key, const QString &reason);
    void _failImageRequest(int requestId);
    void _queueFailure(int requestId);
    bool _isPlaceholder(const QByteArray &bytes) const;

    const QString _mapType;
    int _mapId = -1;
    QNetworkAccessManager *_networkManager = nullptr;
    int _lastRequestId = 0;
    QSet<int> _pending;
    QHash<int, QNetworkReply *> _networkReplies;
    TileFailureWarnThrottle _failureWarnThrottle;
};
