#pragma once

#include "ElevationTilePyramid.h"
#include "HeightSource.h"
#include "TileFailureWarnThrottle.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtGui/QImage>

Q_DECLARE_LOGGING_CATEGORY(TerrariumTileFetcherLog)
Q_DECLARE_LOGGING_CATEGORY(TerrariumTileFetcherVerboseLog)

class QNetworkAccessManager;
class QNetworkReply;
struct MOXCacheTile;

// Real elevations for the GeoMap terrain: Terrarium tiles (zoom 15 at most) from the tile cache,
// else from the elevation provider "Terrarium" over the network (stored back into the cache).
// All demand for one tile shares one cache lookup and at most one download; fine tiles wait for
// the coarse tiles around them before they enter the height field. GUI thread only.
class TerrariumTileFetcher : public HeightSource
{
    Q_OBJECT

public:
    static constexpr int kMaxGridSize = 256;

    explicit TerrariumTileFetcher(QObject *parent = nullptr);
    ~TerrariumTileFetcher() override;

    int requestPatchHeights(const TileMath::TileKey &key, int gridSize) override;
    bool requestTile(const TileMath::TileKey &key) override;
    void cancelRequest(int requestId) override;

    TileFailureWarnThrottle &failureWarnThrottle() { return _failureWarnThrottle; }
    int heldTileCount() const { return int(_heldTiles.size()); }

private:
    struct PatchRequest
    {
        TileMath::TileKey fetchKey;
        double offsetX = 0.0;
        double offsetY = 0.0;
        double spanX = 0.0;
        double spanY = 0.0;
        int gridSize = 0; ///< 0 for a rejected request
    };

    struct HeldTile
    {
        ElevationTilePyramid::Grid grid;
        QSet<TileMath::TileKey> missingAnchors;
    };

    bool _startFetch(const TileMath::TileKey &key);
    void _cacheTileFetched(const TileMath::TileKey &key, MOXCacheTile *tile);
    void _cacheMissed(const TileMath::TileKey &key);
    void _fetchFromNetwork(const TileMath::TileKey &key);
    void _networkReplyFinished(const TileMath::TileKey &key, QNetworkReply *reply);
    void _deliverAll(const TileMath::TileKey &key, const QImage &image);
    void _failAll(const TileMath::TileKey &key, const QString &reason);
    void _insertIntoField(const TileMath::TileKey &key, const ElevationTilePyramid::Grid &grid);
    int _releaseHeldTiles(const TileMath::TileKey &anchorKey);
    void _deliverRequest(int requestId, const QImage &image);
    void _failRequest(int requestId);
    void _queueFailure(int requestId);
    bool _isFetchPending(const TileMath::TileKey &key) const;

    QNetworkAccessManager *_networkManager = nullptr;
    int _mapId = -1;
    QHash<int, PatchRequest> _requests;
    QHash<TileMath::TileKey, QList<int>> _waiters;
    QSet<TileMath::TileKey> _tileRequests;
    QHash<TileMath::TileKey, HeldTile> _heldTiles;
    QHash<TileMath::TileKey, QNetworkReply *> _networkReplies;
    TileFailureWarnThrottle _failureWarnThrottle;
};
