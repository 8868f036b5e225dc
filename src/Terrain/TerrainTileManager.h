#pragma once

// The process-wide source of terrain heights. It keeps every terrain tile it has decoded,
// answers height requests from them at once when it can, and otherwise queues the request,
// fetches the missing tiles through the map engine (tile cache first, then the elevation
// provider named by the "elevationMapProvider" setting) and answers when the tiles have
// arrived. Up to kMaxTilesInFlight tiles are fetched at a time, so that the cache answers
// their lookups together and stores their downloads together. A tile whose download failed is
// not asked for again for five seconds, and requests needing it fail at once meanwhile. A
// cached tile that cannot be decoded is deleted from the cache and downloaded once more; when
// the downloaded one cannot be decoded either, the tile counts as failed.
//
// TerrainOfflineQuery is the TerrainQueryInterface provider that hands its requests to the
// manager; every terrain query object of the station uses it.

#include "MOXLoggingCategory.h"
#include "MOXTileSpec.h"
#include "TerrainQueryInterface.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtPositioning/QGeoCoordinate>

#include <atomic>
#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(TerrainTileManagerLog)

class QNetworkAccessManager;
class TerrainTile;

/// Answers its requests from the terrain tile manager.
class TerrainOfflineQuery : public TerrainQueryInterface
{
    Q_OBJECT

public:
    explicit TerrainOfflineQuery(QObject *parent = nullptr);

    void requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates) override;
    void requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord) override;
    void requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly) override;
};

class TerrainTileManager : public QObject
{
    Q_OBJECT

public:
    /// Samples along a path are this far apart (metres) at most.
    static constexpr double kPathSampleSpacing = 30.0;
    /// Carpet grid spacing: one arc-second.
    static constexpr double kCarpetSpacingDegrees = 1.0 / 3600.0;
    /// Most carpet steps on a side (about 0.28 degrees: a million heights in one answer).
    static constexpr int kMaxCarpetSteps = 1000;
    /// How long a failed tile is not asked for again.
    static constexpr qint64 kFailedTileRetryMs = 5000;
    /// Transfer time-out of one tile download: a server that never answers fails the tile.
    static constexpr int kDefaultTransferTimeoutMs = 15000;
    /// Tiles fetched at the same time (cache lookups and downloads).
    static constexpr int kMaxTilesInFlight = 16;

    /// The process-wide manager, created on first use and destroyed with the application.
    static TerrainTileManager *instance();

    explicit TerrainTileManager(QObject *parent = nullptr);
    ~TerrainTileManager() override;

    /// True when every coordinate was looked up: one height per coordinate is appended (NaN
    /// where unavailable) and `error` tells whether any lookup failed. False when a tile is
    /// missing (the fetches of the missing tiles are started, as many as may run at once).
    bool getAltitudesForCoordinates(const QList<QGeoCoordinate> &coordinates, QList<double> &altitudes, bool &error);

    void addCoordinateQuery(TerrainQueryInterface *query, const QList<QGeoCoordinate> &coordinates);
    void addPathQuery(TerrainQueryInterface *query, const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord);
    void addCarpetQuery(TerrainQueryInterface *query, const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly);

    /// The sample points of a path: every kPathSampleSpacing metres or closer, both ends
    /// included, at least two; with their spacing and the spacing of the last pair.
    static QList<QGeoCoordinate> pathSamples(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord, double &distanceBetween,
                                             double &finalDistanceBetween);

    /// Forgets every decoded tile and failure record (the tile cache on disk keeps its tiles).
    void clearTiles();
    int tileCount() const;
    int queuedRequestCount() const { return static_cast<int>(_queuedRequests.count()); }
    bool downloading() const;
    void setTransferTimeoutMs(int milliseconds) { _transferTimeoutMs = milliseconds; }

private slots:
    void _terrainDone();

private:
    struct QueuedTerrainRequest
    {
        QPointer<TerrainQueryInterface> query;
        TerrainQueryInterface::TerrainQueryMode mode = TerrainQueryInterface::ModeNone;
        double distanceBetween = 0.0;
        double finalDistanceBetween = 0.0;
        QList<QGeoCoordinate> coordinates;
        bool carpetStatsOnly = false;
        int carpetRows = 0;
        int carpetColumns = 0;
    };

    /// Starts the download of a tile; false when it cannot be started.
    bool _startDownload(const MOXTileSpec &spec);
    void _answer(const QueuedTerrainRequest &request, bool error, const QList<double> &heights);
    void _logFailedAnswer();
    void _answerCarpet(TerrainQueryInterface *query, const QList<double> &heights, int rows, int columns, bool statsOnly);
    void _failAllQueued();
    /// Keeps a decoded tile; false when the bytes are no valid tile.
    bool _keepTile(const MOXTileSpec &spec, const QByteArray &bytes);
    /// Answers every queued request whose tiles are all there (or failed) now.
    void _answerReadyRequests();
    /// Records a failed download; true when the tile had no failure record (a new failure).
    bool _markTileFailed(const MOXTileSpec &spec);

    QList<QueuedTerrainRequest> _queuedRequests;
    QSet<MOXTileSpec> _inFlight; ///< tiles being fetched; guarded by _tilesMutex
    QHash<MOXTileSpec, std::shared_ptr<const TerrainTile>> _tiles;
    QHash<MOXTileSpec, qint64> _failedTiles;
    qint64 _lastFailurePrune = 0;
    /// Set by the first failed answer of a streak (a query after query failing while the tiles
    /// cannot be had, for example without a network); cleared by the next good answer. Only the
    /// first failure of a streak is a warning.
    std::atomic_bool _failureStreak{false};
    mutable QMutex _tilesMutex;
    QNetworkAccessManager *_networkManager = nullptr;
    int _transferTimeoutMs = kDefaultTransferTimeoutMs;
};
