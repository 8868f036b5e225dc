#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkRequest>

#include "MOXLoggingCategory.h"
#include "MOXTileSpec.h"

MOX_DECLARE_LOGGING_CATEGORY(QGeoTileFetcherMOXLog)

class QNetworkAccessManager;
class QGeoTiledMapReplyMOX;

/// Builds the request for one tile and starts its reply (cache first, then network).
class QGeoTileFetcherMOX : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTransferTimeoutMs = 10000;

    explicit QGeoTileFetcherMOX(QNetworkAccessManager *networkManager, QObject *parent = nullptr);
    ~QGeoTileFetcherMOX() override;

    bool initialized() const { return !_networkManager.isNull(); }
    bool fetchingEnabled() const { return initialized(); }

    /// A started reply owned by the caller, or null when the tile cannot be requested (no
    /// provider, no address, the cache lookup could not start).
    QGeoTiledMapReplyMOX *getTileImage(const MOXTileSpec &spec);

    /// The request for one tile with the tile servers' headers and attributes; an empty request
    /// when the map id has no provider.
    static QNetworkRequest getNetworkRequest(int mapId, int x, int y, int zoom);

private:
    QPointer<QNetworkAccessManager> _networkManager;
};
