/*
 * Fetches the map tiles that cover a region and stitches them into one RGBA image.
 * requestRegionTiles picks the finest zoom whose grid fits one texture, starts a reply for each
 * tile and reports the covered region at once. Each reply ends in _tileDone, _onTileGiveUp or
 * _onTileEmpty, which strike its key from _pendingKeys; the last one struck completes the grid. An
 * empty tile restarts the whole grid one zoom lower while that is possible.
 */
#include "Viewer3DTileQuery.h"

#include <QtGui/QPainter>
#include <QtNetwork/QNetworkAccessManager>

#include <algorithm>

#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "MapTileImage.h"

MOX_LOGGING_CATEGORY(Viewer3DTileQueryLog, "Viewer3d.Viewer3DTileQuery")

namespace {

// Tile numbers of a grid, both ends included: x0 = 3 and x1 = 5 make 3 columns.
struct TileRange
{
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;

    int columns() const { return x1 - x0 + 1; }
    int rows() const { return y1 - y0 + 1; }
};

// Accepts any two opposite corners. Tile rows count from the north, so the highest latitude gives
// y0.
TileRange tileRange(const MapProvider &provider, int zoom, const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const double minLon = std::min(a.longitude(), b.longitude());
    const double maxLon = std::max(a.longitude(), b.longitude());
    const double minLat = std::min(a.latitude(), b.latitude());
    const double maxLat = std::max(a.latitude(), b.latitude());
    return TileRange{provider.longitudeToTileX(minLon, zoom), provider.longitudeToTileX(maxLon, zoom), provider.latitudeToTileY(maxLat, zoom),
                     provider.latitudeToTileY(minLat, zoom)};
}

// A negative value means no override. It is read when a query creates its network manager, so it
// has to be set before that query's first request.
int g_transferTimeoutOverrideMs = -1;

// Limits both the number of tiles and each side in pixels. The product is taken in 64 bits because
// a wide region at a fine zoom can exceed an int: 100,000 × 100,000 tiles are 10,000,000,000.
bool fitsOneTexture(const TileRange &range)
{
    constexpr int maxSideTiles = Viewer3DTileQuery::kMaxTextureSide / Viewer3DTileQuery::kTileSize;
    return (qint64(range.columns()) * range.rows() < Viewer3DTileQuery::kTileLimit) && (range.columns() <= maxSideTiles)
           && (range.rows() <= maxSideTiles);
}

} // namespace

Viewer3DTileQuery::Viewer3DTileQuery(QObject *parent)
    : QObject(parent)
{
    // Lets the statistics travel through queued signal connections.
    qRegisterMetaType<TileStatistics_t>();
}

void Viewer3DTileQuery::setTransferTimeoutForTests(int milliseconds)
{
    g_transferTimeoutOverrideMs = milliseconds;
}

// Searches from the finest zoom down and returns -1 for an unknown map id. Zoom 0 is accepted
// without a further test, which ends the search.
int Viewer3DTileQuery::zoomForRegion(int mapId, const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(mapId);
    if (!provider) {
        return -1;
    }
    int zoom = kMaxZoom;
    while ((zoom > 0) && !fitsOneTexture(tileRange(*provider, zoom, a, b))) {
        --zoom;
    }
    return zoom;
}

void Viewer3DTileQuery::requestRegionTiles(const QString &mapType, int mapId, const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    _mapId = mapId;
    _mapType = mapType;
    // Without a provider the search ends at once; the grid below then requests nothing.
    const int zoom = zoomForRegion(mapId, a, b);
    // Both the zoom and the corners are kept for _onTileEmpty, which repeats the request with
    // them.
    _adaptiveZoom = (zoom < 0) ? kMaxZoom : zoom;
    _regionA = a;
    _regionB = b;
    emit textureGeometryReady(_requestTileGrid(_adaptiveZoom, a, b));
}

TileStatistics_t Viewer3DTileQuery::_requestTileGrid(int zoom, const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(_mapId);
    if (!provider) {
        return TileStatistics_t{QGeoCoordinate(), QGeoCoordinate(), QSize(), 0};
    }
    // A tile number converts to the tile's north or west edge, so the south and east edges are
    // those of the next tile: for rows 10 to 12 the southern limit is the edge of row 13. The box
    // thus matches the stitched image exactly.
    const TileRange range = tileRange(*provider, zoom, a, b);
    const double northLat = provider->tileYToLatitude(range.y0, zoom);
    const double westLon = provider->tileXToLongitude(range.x0, zoom);
    const double southLat = provider->tileYToLatitude(range.y1 + 1, zoom);
    const double eastLon = provider->tileXToLongitude(range.x1 + 1, zoom);

    TileStatistics_t statistics;
    statistics.coordinateMin = QGeoCoordinate(southLat, westLon, 0.0);
    statistics.coordinateMax = QGeoCoordinate(northLat, eastLon, 0.0);
    statistics.tileCounts = QSize(range.columns(), range.rows());
    statistics.zoomLevel = zoom;
    _loadMapTiles(zoom, QPoint(range.x0, range.y0), QPoint(range.x1, range.y1));
    return statistics;
}

void Viewer3DTileQuery::_loadMapTiles(int zoom, const QPoint &first, const QPoint &last)
{
    // Replies to an earlier grid are not stopped here; they find no key when they end, unless the
    // new grid asks for the same tile.
    _pendingKeys.clear();
    _firstTile = first;
    _lastTile = last;

    // The pixels wait for the first tile that is drawn (_paintGrey).
    _gridPixels = QSize((last.x() - first.x() + 1) * kTileSize, (last.y() - first.y() + 1) * kTileSize);
    // _image is only a view of the bytes in _pixels, so it goes first.
    _image = QImage();
    _pixels.clear();

    // One manager serves all grids of this query, and its timeout is fixed at this point.
    if (!_networkManager) {
        _networkManager = new QNetworkAccessManager(this);
        _networkManager->setTransferTimeout((g_transferTimeoutOverrideMs >= 0) ? g_transferTimeoutOverrideMs : kTransferTimeoutMs);
    }

    for (int x = first.x(); x <= last.x(); ++x) {
        for (int y = first.y(); y <= last.y(); ++y) {
            // Tile hashes, not a mere count, so that an answer can be matched to the current grid.
            _pendingKeys.append(MOXMapUrlEngine::tileHash(_mapId, x, y, zoom));
            auto *reply = new Viewer3DTileReply(zoom, x, y, _mapId, _mapType, _networkManager, this);
            (void) connect(reply, &Viewer3DTileReply::tileDone, this, &Viewer3DTileQuery::_tileDone);
            (void) connect(reply, &Viewer3DTileReply::tileGiveUp, this, &Viewer3DTileQuery::_onTileGiveUp);
            (void) connect(reply, &Viewer3DTileReply::tileEmpty, this, &Viewer3DTileQuery::_onTileEmpty);
        }
    }
    _requestedTiles = int(_pendingKeys.size());
    qCDebug(Viewer3DTileQueryLog).nospace() << "Requesting " << _requestedTiles << " tiles at zoom " << zoom << " x:[" << first.x() << ".."
                                            << last.x() << "] y:[" << first.y() << ".." << last.y() << "]";
}

// Allocates the pixels and wraps them in _image without a copy: whatever is painted on _image
// lands in _pixels, which must therefore neither be resized nor replaced while _image is in use. A
// row is exactly width × 4 bytes, with no padding. The fill covers every byte left uninitialised.
void Viewer3DTileQuery::_paintGrey(const QSize &size)
{
    _pixels = QByteArray(qsizetype(size.width()) * size.height() * 4, Qt::Uninitialized);
    _image = QImage(reinterpret_cast<uchar *>(_pixels.data()), size.width(), size.height(), size.width() * 4, QImage::Format_RGBA8888);
    _image.fill(QColor(Qt::gray));
}

// Runs when the last pending key is gone, whether or not its tile arrived.
void Viewer3DTileQuery::_completeGrid()
{
    if (_pixels.isEmpty()) {
        // No tile drawn: one grey pixel stands for the grid.
        _paintGrey(QSize(1, 1));
    }
    emit loadingMapCompleted();
}

// Returns true only if the tile was still awaited, so a tile counts once.
bool Viewer3DTileQuery::_removePending(const Viewer3DTileInfo &tile)
{
    return _pendingKeys.removeAll(MOXMapUrlEngine::tileHash(tile.mapId, tile.x, tile.y, tile.zoomLevel)) > 0;
}

void Viewer3DTileQuery::_tileDone(const Viewer3DTileInfo &tile)
{
    if (_removePending(tile)) {
        // Data that cannot be decoded still counts as answered; its square stays grey.
        const QImage tileImage = MapTileImage::decode(tile.data);
        if (!tileImage.isNull()) {
            if (_pixels.isEmpty()) {
                _paintGrey(_gridPixels);
            }
            // The position is relative to the grid's first tile: with first x = 3, tile x = 5
            // starts 2 × kTileSize pixels from the left.
            QPainter painter(&_image);
            painter.drawImage(QPoint((tile.x - _firstTile.x()) * kTileSize, (tile.y - _firstTile.y()) * kTileSize),
                              tileImage.convertToFormat(QImage::Format_RGBA8888));
        }
        if (_pendingKeys.isEmpty()) {
            qCDebug(Viewer3DTileQueryLog) << "All tiles downloaded";
            _completeGrid();
        }
    }
    _releaseReply(sender());
}

void Viewer3DTileQuery::_onTileGiveUp(const Viewer3DTileInfo &tile)
{
    _releaseReply(sender());
    // Only a tile of the current grid counts; a late answer for an earlier grid changes nothing.
    if (_removePending(tile) && _pendingKeys.isEmpty()) {
        _completeGrid();
    }
}

void Viewer3DTileQuery::_onTileEmpty(const Viewer3DTileInfo &tile)
{
    _releaseReply(sender());
    // Only the first empty tile of a grid lowers the zoom. If three tiles are empty at zoom 17,
    // the first moves the grid to 16; the other two still carry 17, fail this test and find no
    // pending key below.
    if ((tile.zoomLevel > 0) && (tile.zoomLevel == _adaptiveZoom)) {
        --_adaptiveZoom;
        emit textureGeometryReady(_requestTileGrid(_adaptiveZoom, _regionA, _regionB));
        return;
    }
    // No lower zoom to try: the square stays grey and the grid can still complete.
    if (_removePending(tile) && _pendingKeys.isEmpty()) {
        _completeGrid();
    }
}

// Disconnected at once so that nothing more arrives from the reply, but deleted later because its
// own signal is still being delivered. The sender is null when a slot was called directly.
void Viewer3DTileQuery::_releaseReply(QObject *reply)
{
    if (!reply) {
        return;
    }
    (void) disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
}
