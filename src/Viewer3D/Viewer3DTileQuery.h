#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>

#include "MOXLoggingCategory.h"
#include "Viewer3DTileReply.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DTileQueryLog)

class QNetworkAccessManager;

/// The tile grid chosen for a region: its south-west and north-east corners (whole tiles), the
/// number of tiles west-east and north-south, and the zoom level.
struct TileStatistics_t
{
    QGeoCoordinate coordinateMin;
    QGeoCoordinate coordinateMax;
    QSize tileCounts;
    int zoomLevel = 0;
};
Q_DECLARE_METATYPE(TileStatistics_t)

// Chooses the zoom level for a region, requests every tile of its grid and stitches them into one
// image (first row north, 256 pixels per tile, 8-bit RGBA). Tiles that cannot be had stay grey; the
// grid completes once every tile is drawn or given up. The grid's pixels (up to 50 MB) are made
// with its first drawn tile: a grid of which no tile could be had (offline, no cache) is one grey
// pixel, which the terrain stretches over the region just the same.
class Viewer3DTileQuery : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTileSize = 256;
    static constexpr int kMaxZoom = 23;
    /// Fewer tiles than this per grid.
    static constexpr int kTileLimit = 200;
    /// The largest texture side every renderer here accepts; no grid side is drawn wider.
    static constexpr int kMaxTextureSide = 16384;
    static constexpr int kTransferTimeoutMs = 9000;

    explicit Viewer3DTileQuery(QObject *parent = nullptr);

    void requestRegionTiles(const QString &mapType, int mapId, const QGeoCoordinate &a, const QGeoCoordinate &b);

    /// The zoom level the search picks for the region: the highest of at most 23 whose grid has
    /// fewer than 200 tiles and no side longer than the largest texture. -1 without a provider.
    static int zoomForRegion(int mapId, const QGeoCoordinate &a, const QGeoCoordinate &b);

    /// Test support: the transfer timeout of queries created afterwards (0 switches it off; a
    /// negative value restores the default).
    static void setTransferTimeoutForTests(int milliseconds);

    /// The stitched image: null until a tile is drawn or the grid completes; the grid's size once
    /// a tile was drawn, else one grey pixel. It paints on pixels(), so it is valid only as long as
    /// the query holds them.
    const QImage &image() const { return _image; }
    /// The image's pixels, row after row without padding, for a texture to take as they are.
    const QByteArray &pixels() const { return _pixels; }
    int imageWidth() const { return _image.width(); }
    int imageHeight() const { return _image.height(); }
    int adaptiveZoom() const { return _adaptiveZoom; }
    int requestedTiles() const { return _requestedTiles; }
    int pendingTiles() const { return int(_pendingKeys.size()); }

signals:
    void loadingMapCompleted();
    void textureGeometryReady(const TileStatistics_t &tileInfo);

private slots:
    void _tileDone(const Viewer3DTileInfo &tile);
    void _onTileGiveUp(const Viewer3DTileInfo &tile);
    void _onTileEmpty(const Viewer3DTileInfo &tile);

private:
    TileStatistics_t _requestTileGrid(int zoom, const QGeoCoordinate &a, const QGeoCoordinate &b);
    void _loadMapTiles(int zoom, const QPoint &first, const QPoint &last);
    void _releaseReply(QObject *reply);
    bool _removePending(const Viewer3DTileInfo &tile);
    void _completeGrid();
    /// New pixels of that size, all grey, and the image over them.
    void _paintGrey(const QSize &size);

    QNetworkAccessManager *_networkManager = nullptr;
    QStringList _pendingKeys;
    QPoint _firstTile;
    QPoint _lastTile;
    QSize _gridPixels;
    QByteArray _pixels;
    QImage _image;
    QGeoCoordinate _regionA;
    QGeoCoordinate _regionB;
    QString _mapType;
    int _requestedTiles = 0;
    int _mapId = 0;
    int _adaptiveZoom = kMaxZoom;
};
