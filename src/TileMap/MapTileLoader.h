#pragma once

#include <QtCore/QCache>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QImage>

#include "MOXLoggingCategory.h"
#include "MOXTileSpec.h"

MOX_DECLARE_LOGGING_CATEGORY(MapTileLoaderLog)

class QGeoTileFetcherMOX;
class QGeoTiledMapReplyMOX;
class QNetworkAccessManager;

/// The tile source of one tile map: it keeps the decoded tiles the map may draw (bounded by
/// bytes), loads the tiles the map wants (cache first, network on a miss, decoded off the GUI
/// thread), cancels the loads of tiles the map no longer wants, and remembers failures for a
/// while so that a broken tile is not asked for again at every frame.
class MapTileLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxRepliesInFlight = 24;
    static constexpr int kFailureRetryMs = 15000;

    explicit MapTileLoader(QNetworkAccessManager *networkManager, QObject *parent = nullptr);
    ~MapTileLoader() override;

    /// The tiles wanted now, most important first. Loads of tiles no longer wanted are
    /// cancelled; wanted tiles that are neither decoded nor loading start loading.
    void setWantedTiles(const QList<MOXTileSpec> &tiles);

    /// A decoded tile, or a null image.
    QImage image(const MOXTileSpec &spec) const;
    bool hasImage(const MOXTileSpec &spec) const { return _images.contains(spec); }
    bool isLoading(const MOXTileSpec &spec) const { return _loading.contains(spec); }
    /// The tile failed a short while ago (it is not asked for again yet).
    bool hasFailed(const MOXTileSpec &spec) const { return _recentlyFailed(spec); }
    /// Tiles wanted but neither decoded nor failed yet.
    int pendingCount() const { return _pendingCount; }
    int loadingCount() const { return int(_loading.size()); }
    /// Every tile load started since construction, for tests and diagnostics.
    quint64 requestsStarted() const { return _requestsStarted; }
    /// Tiles that came from the network rather than the cache.
    quint64 downloads() const { return _downloads; }

    void setMemoryLimit(qint64 bytes);
    /// Drops every decoded tile and failure (a map type change keeps them per map id anyway).
    void clear();

signals:
    void tileReady(const MOXTileSpec &spec);
    void pendingCountChanged(int pending);

private:
    void _startLoads();
    void _replyFinished(QGeoTiledMapReplyMOX *reply);
    void _decoded(const MOXTileSpec &spec, const QImage &image, quint64 generation);
    void _updatePending();
    bool _recentlyFailed(const MOXTileSpec &spec) const;

    QGeoTileFetcherMOX *_fetcher = nullptr;
    QList<MOXTileSpec> _wanted;
    QSet<MOXTileSpec> _wantedSet;
    QHash<MOXTileSpec, QGeoTiledMapReplyMOX *> _loading;
    QSet<MOXTileSpec> _decoding;
    QCache<MOXTileSpec, QImage> _images;
    QHash<MOXTileSpec, qint64> _failedAt;
    QElapsedTimer _clock;
    quint64 _generation = 0;
    int _pendingCount = 0;
    quint64 _requestsStarted = 0;
    quint64 _downloads = 0;
};
