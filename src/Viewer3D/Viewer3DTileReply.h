#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DTileReplyLog)

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
struct MOXCacheTile;

/// One tile of the terrain texture: its image bytes and address.
struct Viewer3DTileInfo
{
    QByteArray data;
    int x = 0;
    int y = 0;
    int zoomLevel = 0;
    int mapId = 0;
};
Q_DECLARE_METATYPE(Viewer3DTileInfo)

// Obtains one map tile: from the shared tile cache when it has it, otherwise over HTTP with a
// retry timer. Only an HTTP 200 answer whose body decodes as an image is stored in the cache and
// drawn; any other answer gives the tile up. Reports once: tileDone, tileEmpty (the Bing
// placeholder for "no imagery here") or tileGiveUp.
class Viewer3DTileReply : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryIntervalMs = 10000;
    static constexpr int kMaxRetries = 5;
    /// A tile is a few kilobytes; a larger answer is refused before it fills memory.
    static constexpr qint64 kMaxTileBytes = 16 * 1024 * 1024;

    Viewer3DTileReply(int zoomLevel, int x, int y, int mapId, const QString &mapType, QNetworkAccessManager *networkManager,
                      QObject *parent = nullptr);
    ~Viewer3DTileReply() override;

    /// Test support: the retry interval of replies created afterwards (0 restores the default).
    static void setRetryIntervalForTests(int milliseconds);

signals:
    void tileDone(const Viewer3DTileInfo &tile);
    void tileEmpty(const Viewer3DTileInfo &tile);
    void tileGiveUp(const Viewer3DTileInfo &tile);

private slots:
    void _onCacheTileFetched(MOXCacheTile *tile);
    void _requestFromNetwork();
    void _onRequestFinished();
    void _onRequestError();
    void _onTimeout();

private:
    void _sendRequest();
    void _disconnectReply();
    void _dropNetworkReply();
    bool _isEmptyTile() const;
    Viewer3DTileInfo _info() const;

    QPointer<QNetworkAccessManager> _networkManager;
    QPointer<QNetworkReply> _reply;
    QTimer *_timer = nullptr;
    QByteArray _bytes;
    const int _x;
    const int _y;
    const int _zoomLevel;
    const int _mapId;
    int _retryCount = 0;
};
