/*
 * Answers height queries for points, paths and carpets from elevation tiles held in memory, and
 * fetches the tiles that are missing. Each query is reduced to a list of coordinates and looked up
 * at once; if a tile is missing, the request waits in a queue while the download runs. A finished
 * download comes in through _terrainDone(), which stores the tile or records its failure and then
 * looks up the queued requests again, or fails them all on a download error. _tilesMutex guards
 * the tables of tiles, failures and running downloads but not the queue, and it is released before
 * answers are emitted.
 */
#include "TerrainTileManager.h"

#include "FlightMapSettings.h"
#include "MOXGeo.h"
#include "MOXMapUrlEngine.h"
#include "MapProvider.h"
#include "QGeoFileTileCacheMOX.h"
#include "QGeoTileFetcherMOX.h"
#include "QGeoTiledMapReplyMOX.h"
#include "SettingsManager.h"
#include "TerrainTile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(TerrainTileManagerLog, "Terrain.TerrainTileManager")

namespace TerrainTileManagerDetail {

// Guards the two variables below. The QPointer turns null by itself when the manager is destroyed,
// for example together with the application object that owns it.
QMutex instanceMutex;
QPointer<TerrainTileManager> instance;
// Tells a first call made before any application object exists, which may create a manager, from a
// call after the application has gone, which must not.
bool instanceCreated = false;

// Every tile key built here uses this one level. The same value has to go into the tile numbers
// and into the key, or lookups would not match the stored tiles.
constexpr int kTerrainZoom = 1;

// Falls back to a fixed name as long as the settings or their map group are not available, so a
// lookup this early still has a provider to ask for.
QString elevationProviderName()
{
    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->initialized()) {
        if (FlightMapSettings *flightMap = settings->flightMapSettings()) {
            return flightMap->elevationMapProvider()->rawValue().toString();
        }
    }
    return QStringLiteral("Copernicus");
}

/// The elevation provider named by the setting, when it delivers binary terrain tiles.
const ElevationProvider *terrainProvider(SharedMapProvider &holder)
{
    // The result is a plain pointer into the object that holder shares ownership of, so it may be
    // used only while the caller keeps holder alive and unchanged.
    holder = MOXMapUrlEngine::getMapProviderFromProviderType(elevationProviderName());
    if (!holder || !holder->isElevationProvider()) {
        return nullptr;
    }
    // The static cast relies on the isElevationProvider() check just above.
    const auto *provider = static_cast<const ElevationProvider *>(holder.get());
    return provider->deliversTerrainTiles() ? provider : nullptr;
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace TerrainTileManagerDetail


// ---- TerrainOfflineQuery ----

TerrainOfflineQuery::TerrainOfflineQuery(QObject *parent)
    : TerrainQueryInterface(parent)
{
}

// An empty list returns without emitting any signal. Otherwise the answer may be emitted before
// this call returns, when the tiles are already in memory, so receivers have to be connected
// beforehand.
void TerrainOfflineQuery::requestCoordinateHeights(const QList<QGeoCoordinate> &coordinates)
{
    if (coordinates.isEmpty()) {
        return;
    }
    _currentMode = ModeCoordinates;
    TerrainTileManager::instance()->addCoordinateQuery(this, coordinates);
}

void TerrainOfflineQuery::requestPathHeights(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    _currentMode = ModePath;
    TerrainTileManager::instance()->addPathQuery(this, fromCoord, toCoord);
}

// With statsOnly set, a successful answer carries the minimum and maximum height but an empty
// carpet.
void TerrainOfflineQuery::requestCarpetHeights(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly)
{
    _currentMode = ModeCarpet;
    TerrainTileManager::instance()->addCarpetQuery(this, swCoord, neCoord, statsOnly);
}

// ---- TerrainTileManager ----

TerrainTileManager *TerrainTileManager::instance()
{
    // Held during creation as well, so two threads asking at the same time get the same manager.
    QMutexLocker locker(&TerrainTileManagerDetail::instanceMutex);
    if (!TerrainTileManagerDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application && TerrainTileManagerDetail::instanceCreated) {
            return nullptr;
        }
        // The application becomes the parent and deletes the manager with its other children.
        // Without an application, the very first manager has no parent.
        TerrainTileManagerDetail::instance = new TerrainTileManager(application);
        TerrainTileManagerDetail::instanceCreated = true;
    }
    return TerrainTileManagerDetail::instance;
}

TerrainTileManager::TerrainTileManager(QObject *parent)
    : QObject(parent)
    , _networkManager(new QNetworkAccessManager(this))
{
    // DefaultProxy makes the requests follow the proxy set for the whole application.
    QNetworkProxy proxy = _networkManager->proxy();
    proxy.setType(QNetworkProxy::DefaultProxy);
    _networkManager->setProxy(proxy);
}

TerrainTileManager::~TerrainTileManager() = default;

// Downloads under way and queued requests are left alone: a tile that arrives later is stored
// again. Forgetting the failures lets failed tiles be requested again at once.
void TerrainTileManager::clearTiles()
{
    QMutexLocker locker(&_tilesMutex);
    _tiles.clear();
    _failedTiles.clear();
}

bool TerrainTileManager::downloading() const
{
    QMutexLocker locker(&_tilesMutex);
    return !_inFlight.isEmpty();
}

int TerrainTileManager::tileCount() const
{
    QMutexLocker locker(&_tilesMutex);
    return static_cast<int>(_tiles.count());
}

// True means the answer is final: one entry per coordinate has been appended, in order, and error
// tells whether any of them is NaN. False means tiles are still missing, and the caller has to
// keep the request and ask again later. The list is appended to and not cleared, so callers pass
// an empty one.
bool TerrainTileManager::getAltitudesForCoordinates(const QList<QGeoCoordinate> &coordinates, QList<double> &altitudes, bool &error)
{
    error = false;
    SharedMapProvider holder;
    const ElevationProvider *provider = TerrainTileManagerDetail::terrainProvider(holder);
    if (!provider) {
        qCInfo(TerrainTileManagerLog) << "No elevation provider that delivers terrain tiles:" << TerrainTileManagerDetail::elevationProviderName();
        // Reported as a final failure and not as missing tiles: no download is started here, so a
        // queued request would have nothing to wake it.
        error = true;
        altitudes.reserve(altitudes.count() + coordinates.count());
        for (qsizetype index = 0; index < coordinates.count(); ++index) {
            altitudes.append(qQNaN());
        }
        return true;
    }
    const int mapId = provider->mapId();
    altitudes.reserve(altitudes.count() + coordinates.count());

    // The tile of the previous coordinate answers most lookups of a path or carpet: the table
    // is only searched when a coordinate leaves it.
    MOXTileSpec lastSpec;
    // Shared ownership keeps this tile alive through the walk even if clearTiles() empties the
    // table while the lock is released further down.
    std::shared_ptr<const TerrainTile> lastTile;
    // A missing tile does not end the walk: the fetches of all missing tiles start together
    // (the heights gathered are of no use then).
    bool complete = true;
    QMutexLocker locker(&_tilesMutex);
    for (const QGeoCoordinate &coordinate : coordinates) {
        if (!coordinate.isValid()) {
            // NaN takes the place of the height so that later heights keep the position of their
            // coordinate.
            error = true;
            altitudes.append(qQNaN());
            continue;
        }
        const MOXTileSpec spec{mapId, provider->longitudeToTileX(coordinate.longitude(), TerrainTileManagerDetail::kTerrainZoom),
                               provider->latitudeToTileY(coordinate.latitude(), TerrainTileManagerDetail::kTerrainZoom), TerrainTileManagerDetail::kTerrainZoom};
        if (!lastTile || (spec != lastSpec)) {
            lastSpec = spec;
            // Gives a null pointer for a tile not in memory; the next coordinate then searches
            // again, even if it lies in the same tile.
            lastTile = _tiles.value(spec);
        }
        if (lastTile) {
            const double height = lastTile->elevation(coordinate);
            if (std::isnan(height)) {
                error = true;
                qCWarning(TerrainTileManagerLog) << "Internal Error: missing elevation in tile cache";
            }
            altitudes.append(height);
            continue;
        }

        const auto failed = _failedTiles.constFind(spec);
        if (failed != _failedTiles.constEnd()) {
            // A recent failure is answered from memory. Without this, each new query for the area
            // would start another download that is likely to fail too. Once the interval has
            // passed, the entry is dropped and the tile is fetched like any missing one.
            if ((TerrainTileManagerDetail::now() - failed.value()) < kFailedTileRetryMs) {
                error = true;
                altitudes.append(qQNaN());
                continue;
            }
            _failedTiles.erase(failed);
        }

        // The tile is missing: fetch it unless it is on its way or the fetches are at their limit.
        if (!_inFlight.contains(spec) && (_inFlight.size() < kMaxTilesInFlight)) {
            // The lock is not held while a download is set up. Other threads may change the tables
            // meanwhile, so no iterator into them may be used across this gap.
            locker.unlock();
            const bool started = _startDownload(spec);
            locker.relock();
            if (!started) {
                // A tile that cannot even be asked for (no service address, no map engine)
                // fails like a failed download: the caller gets an answer, not an endless wait.
                _failedTiles.insert(spec, TerrainTileManagerDetail::now());
                error = true;
                altitudes.append(qQNaN());
                continue;
            }
            // Marks the tile as on its way, so further coordinates in it, and other queries, wait
            // for this download and do not start a second one.
            _inFlight.insert(spec);
        }
        // Also reached when the limit on downloads is full. Such a tile is not requested now; a
        // later pass over the queue starts it once a running download has made room.
        complete = false;
    }
    // If some coordinates failed while tiles for others are missing, the request still waits;
    // error is worked out afresh on the next pass.
    return complete;
}

// Returns whether the reply could be started. The tile is not entered in _inFlight here: both
// callers do that after success, under the lock.
bool TerrainTileManager::_startDownload(const MOXTileSpec &spec)
{
    // Without a service address the request is empty: the tile can then only come from the cache.
    QNetworkRequest request = QGeoTileFetcherMOX::getNetworkRequest(spec.mapId, spec.x, spec.y, spec.zoom);
    // A stalled transfer is aborted and ends as an error, so its tile does not occupy a place
    // among the running downloads for good.
    request.setTransferTimeout(_transferTimeoutMs);
    auto *reply = new QGeoTiledMapReplyMOX(_networkManager, request, spec, this);
    (void) connect(reply, &QGeoTiledMapReplyMOX::finished, this, &TerrainTileManager::_terrainDone);
    // The finished signal is connected before this call, so a reply that ends early is not missed.
    // After a failed start the reply is deleted through the event loop, not on the spot.
    if (!reply->init()) {
        qCInfo(TerrainTileManagerLog) << "Elevation tile download could not be started";
        reply->deleteLater();
        return false;
    }
    qCDebug(TerrainTileManagerLog) << "Downloading elevation tile" << MOXMapUrlEngine::tileHash(spec.mapId, spec.x, spec.y, spec.zoom);
    return true;
}

QList<QGeoCoordinate> TerrainTileManager::pathSamples(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord, double &distanceBetween,
                                                      double &finalDistanceBetween)
{
    const double distance = MOXGeo::geodesicDistance(fromCoord, toCoord);
    // The number of points is one more than the number of gaps: a path 3.2 spacings long has 4
    // gaps and 5 points. A path of length zero still asks for 2 points, so that there is a gap to
    // report.
    const int count = std::max(static_cast<int>(std::ceil(distance / kPathSampleSpacing)) + 1, 2);
    const QList<QGeoCoordinate> points = MOXGeo::interpolatePath(fromCoord, toCoord, count);
    if (points.count() < 2) {
        distanceBetween = finalDistanceBetween = distance;
    } else {
        // The gaps are measured between the returned points, not computed from the spacing. The
        // last one is reported separately, so a receiver need not assume that it equals the
        // others.
        distanceBetween = MOXGeo::geodesicDistance(points.at(0), points.at(1));
        finalDistanceBetween = MOXGeo::geodesicDistance(points.at(points.count() - 2), points.last());
    }
    return points;
}

void TerrainTileManager::addCoordinateQuery(TerrainQueryInterface *query, const QList<QGeoCoordinate> &coordinates)
{
    qCDebug(TerrainTileManagerLog) << "count" << coordinates.count();
    if (coordinates.isEmpty()) {
        return;
    }
    QList<double> heights;
    bool error = false;
    // The request keeps its own coordinates, because a queued query is looked up again from them
    // each time a tile arrives.
    const QueuedTerrainRequest request{query, TerrainQueryInterface::ModeCoordinates, 0.0, 0.0, coordinates, false, 0, 0};
    // When every tile is in memory, or the failure is already certain, the answer goes out from
    // within this call and nothing is queued.
    if (getAltitudesForCoordinates(coordinates, heights, error)) {
        _answer(request, error, heights);
        return;
    }
    qCDebug(TerrainTileManagerLog) << "queue count" << _queuedRequests.count();
    _queuedRequests.append(request);
}

void TerrainTileManager::addPathQuery(TerrainQueryInterface *query, const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    // Answered with a failure right away; an invalid end point has no distance, hence the NaN
    // values.
    if (!fromCoord.isValid() || !toCoord.isValid()) {
        qCWarning(TerrainTileManagerLog) << "Path query with an invalid coordinate";
        emit query->pathHeightsReceived(false, qQNaN(), qQNaN(), QList<double>());
        return;
    }
    double distanceBetween = 0.0;
    double finalDistanceBetween = 0.0;
    const QList<QGeoCoordinate> points = pathSamples(fromCoord, toCoord, distanceBetween, finalDistanceBetween);
    qCDebug(TerrainTileManagerLog) << "fromCoord:toCoord:distanceBetween:finalDistanceBetween:coordCount" << fromCoord << toCoord
                                   << distanceBetween << finalDistanceBetween << points.count();

    QList<double> heights;
    bool error = false;
    // The two distances travel with the request, since the answer has to report them even if it is
    // sent much later or fails.
    const QueuedTerrainRequest request{query, TerrainQueryInterface::ModePath, distanceBetween, finalDistanceBetween, points, false, 0, 0};
    if (getAltitudesForCoordinates(points, heights, error)) {
        _answer(request, error, heights);
        return;
    }
    qCDebug(TerrainTileManagerLog) << "queue count" << _queuedRequests.count();
    _queuedRequests.append(request);
}

void TerrainTileManager::addCarpetQuery(TerrainQueryInterface *query, const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly)
{
    const auto fail = [query]() { emit query->carpetHeightsReceived(false, qQNaN(), qQNaN(), QList<QList<double>>()); };
    // Both corners are compared as plain numbers, so a box from longitude 179 to -179 is refused.
    if (!swCoord.isValid() || !neCoord.isValid() || (swCoord.longitude() > neCoord.longitude()) || (swCoord.latitude() > neCoord.latitude())) {
        qCWarning(TerrainTileManagerLog) << "Invalid carpet bounds: SW must be south-west of NE";
        fail();
        return;
    }
    // Rounded up, so an area 2.5 spacings high gets 3 steps. The cap at 1e9 keeps the value within
    // int before the cast, and the size check below then refuses it. Equal latitudes give 0 steps,
    // which counts as too small.
    const int latSteps = static_cast<int>(std::min(std::ceil((neCoord.latitude() - swCoord.latitude()) / kCarpetSpacingDegrees), 1e9));
    const int lonSteps = static_cast<int>(std::min(std::ceil((neCoord.longitude() - swCoord.longitude()) / kCarpetSpacingDegrees), 1e9));
    if ((latSteps <= 0) || (lonSteps <= 0)) {
        qCWarning(TerrainTileManagerLog) << "Carpet area too small";
        fail();
        return;
    }
    // The limit applies to steps; the grid has one more point than steps in each direction.
    if ((latSteps > kMaxCarpetSteps) || (lonSteps > kMaxCarpetSteps)) {
        qCWarning(TerrainTileManagerLog) << "Carpet area too large" << "gridSizeLat:" << latSteps << "gridSizeLon:" << lonSteps
                                         << "maxGridSize:" << kMaxCarpetSteps;
        fail();
        return;
    }

    QList<QGeoCoordinate> points;
    // 3 steps by 4 steps make 4 * 5 = 20 points. The product is formed in qsizetype.
    points.reserve(qsizetype(latSteps + 1) * (lonSteps + 1));
    for (int row = 0; row <= latSteps; ++row) {
        for (int column = 0; column <= lonSteps; ++column) {
            // Row by row from the south-west corner, the order in which _answerCarpet() reads the
            // heights back. Because steps are rounded up, the last row and column can lie up to
            // one spacing beyond the north-east corner.
            points.append(QGeoCoordinate(swCoord.latitude() + (row * kCarpetSpacingDegrees), swCoord.longitude() + (column * kCarpetSpacingDegrees)));
        }
    }

    QList<double> heights;
    bool error = false;
    // Stores the number of points, not of steps, because the heights are split into rows by these
    // values.
    const QueuedTerrainRequest request{query, TerrainQueryInterface::ModeCarpet, 0.0, 0.0, points, statsOnly, latSteps + 1, lonSteps + 1};
    if (getAltitudesForCoordinates(points, heights, error)) {
        _answer(request, error, heights);
        return;
    }
    qCDebug(TerrainTileManagerLog) << "carpet query queued, count" << _queuedRequests.count();
    _queuedRequests.append(request);
}

// Emits the one signal that belongs to the request's mode. Receivers run inside this call and may
// add new queries, so the tiles mutex must not be held here and the request must not be a
// reference into the queue.
void TerrainTileManager::_answer(const QueuedTerrainRequest &request, bool error, const QList<double> &heights)
{
    TerrainQueryInterface *query = request.query;
    if (!query) {
        return;
    }
    switch (request.mode) {
    case TerrainQueryInterface::ModeCoordinates:
        if (error) {
            _logFailedAnswer();
            emit query->coordinateHeightsReceived(false, QList<double>());
        } else {
            // A success ends the streak, so the next failure is logged as a warning again.
            _failureStreak = false;
            qCDebug(TerrainTileManagerLog) << "all altitudes taken from cached data";
            // Receivers match heights to coordinates by position, so a list of another length is
            // reported as a failure with no heights at all.
            const bool complete = heights.count() == request.coordinates.count();
            emit query->coordinateHeightsReceived(complete, complete ? heights : QList<double>());
        }
        break;
    case TerrainQueryInterface::ModePath:
        if (error) {
            _logFailedAnswer();
            emit query->pathHeightsReceived(false, request.distanceBetween, request.finalDistanceBetween, QList<double>());
        } else {
            _failureStreak = false;
            qCDebug(TerrainTileManagerLog) << "all altitudes taken from cached data";
            const bool complete = heights.count() == request.coordinates.count();
            emit query->pathHeightsReceived(complete, request.distanceBetween, request.finalDistanceBetween, complete ? heights : QList<double>());
        }
        break;
    case TerrainQueryInterface::ModeCarpet:
        if (error) {
            _logFailedAnswer();
            emit query->carpetHeightsReceived(false, qQNaN(), qQNaN(), QList<QList<double>>());
        } else {
            _failureStreak = false;
            _answerCarpet(query, heights, request.carpetRows, request.carpetColumns, request.carpetStatsOnly);
        }
        break;
    case TerrainQueryInterface::ModeNone:
        break;
    }
}

// exchange() sets the flag and returns its old value in one step, so only the call that starts a
// streak sees false.
void TerrainTileManager::_logFailedAnswer()
{
    // Heights that cannot be had (no network, no elevation service, a tile that failed a moment
    // ago) fail every query until they can: warn once per streak of failures, not per query.
    if (!_failureStreak.exchange(true)) {
        qCWarning(TerrainTileManagerLog) << "terrain heights unavailable: elevation tiles could not be loaded;"
                                         << "further failures are logged at debug level until a query succeeds";
    } else {
        qCDebug(TerrainTileManagerLog) << "terrain query failed: elevation tiles unavailable";
    }
}

// Expects rows * columns heights without NaN; _answer() calls it only when the lookup reported no
// error.
void TerrainTileManager::_answerCarpet(TerrainQueryInterface *query, const QList<double> &heights, int rows, int columns, bool statsOnly)
{
    double minHeight = std::numeric_limits<double>::max();
    // The lowest double is the negated max(); numeric_limits::min() is the smallest positive
    // normal value and would hide heights at or below zero.
    double maxHeight = -std::numeric_limits<double>::max();
    QList<QList<double>> carpet;
    if (!statsOnly) {
        carpet.reserve(rows);
    }
    for (int row = 0; row < rows; ++row) {
        QList<double> rowHeights;
        if (!statsOnly) {
            rowHeights.reserve(columns);
        }
        for (int column = 0; column < columns; ++column) {
            // With 5 columns, row 2 and column 1 read entry 2 * 5 + 1 = 11. The index is widened
            // before multiplying.
            const double height = heights.at((qsizetype(row) * columns) + column);
            minHeight = std::min(minHeight, height);
            maxHeight = std::max(maxHeight, height);
            if (!statsOnly) {
                rowHeights.append(height);
            }
        }
        if (!statsOnly) {
            carpet.append(rowHeights);
        }
    }
    qCDebug(TerrainTileManagerLog) << "carpet altitudes from cached data, min:" << minHeight << "max:" << maxHeight;
    emit query->carpetHeightsReceived(true, minHeight, maxHeight, carpet);
}

// Relies on sender(), so it works only as a slot called through the reply's signal.
void TerrainTileManager::_terrainDone()
{
    auto *reply = qobject_cast<QGeoTiledMapReplyMOX *>(sender());
    if (!reply) {
        qCWarning(TerrainTileManagerLog) << "Elevation tile fetched but invalid reply data type.";
        return;
    }
    // Deletion waits for the event loop, so the reply can still be read throughout this function.
    reply->deleteLater();
    const QByteArray bytes = reply->mapImageData();
    const MOXTileSpec spec = reply->tileSpec();
    {
        // The tile leaves the running downloads whatever the outcome, which frees its place for
        // the next one. The lock ends with this block because _markTileFailed() and _keepTile()
        // take the same mutex, which is not recursive.
        QMutexLocker locker(&_tilesMutex);
        _inFlight.remove(spec);
    }

    if (reply->error() != QGeoTiledMapReplyMOX::NoError) {
        if (reply->request().url().isEmpty()) {
            // No service address: only cached tiles are used, a missing one is no surprise.
            (void) _markTileFailed(spec);
            qCInfo(TerrainTileManagerLog) << "Elevation tile not cached and no elevation service address set";
        } else if (_markTileFailed(spec)) {
            // Only the first failure on record for a tile is a warning; repeats go to the debug
            // log.
            qCWarning(TerrainTileManagerLog) << "Elevation tile fetching returned error:" << reply->errorString();
        } else {
            qCDebug(TerrainTileManagerLog) << "Elevation tile fetching returned error (suppressed):" << reply->errorString();
        }
        // Every queued request fails, including those waiting for other tiles. Downloads still
        // running are not stopped, and their tiles serve later queries.
        _failAllQueued();
        return;
    }

    qCDebug(TerrainTileManagerLog) << "Received some bytes of terrain data:" << bytes.size();
    if (!_keepTile(spec, bytes)) {
        // Useless bytes must not stay in the cache (they were stored by the download, or have
        // been read from it).
        SharedMapProvider provider = MOXMapUrlEngine::getMapProviderFromId(spec.mapId);
        if (provider) {
            QGeoFileTileCacheMOX::deleteTile(provider->providerType(), spec.x, spec.y, spec.zoom);
        }
        // A reply straight from the service skips this branch, so undecodable bytes from there do
        // not lead to another immediate attempt.
        if (reply->isCached()) {
            // Damaged in the cache: fetched once more. The deletion is queued ahead of the new
            // lookup, which therefore misses and downloads the tile.
            qCWarning(TerrainTileManagerLog) << "Cached elevation tile could not be decoded; deleted and downloaded again";
            if (_startDownload(spec)) {
                QMutexLocker locker(&_tilesMutex);
                _inFlight.insert(spec);
                // Returns without touching the queue: the requests keep waiting for the new
                // download.
                return;
            }
        }
        // Counted as a failed download: the requests waiting for this tile fail now instead of
        // asking for the same useless bytes again and again.
        qCWarning(TerrainTileManagerLog) << "Received invalid tile";
        (void) _markTileFailed(spec);
    }
    // Reached with a new tile and also after a tile was marked as failed. In the second case the
    // lookup finds the failure record, and the requests that need the tile are answered with an
    // error.
    _answerReadyRequests();
}

void TerrainTileManager::_answerReadyRequests()
{
    // Walk the queue from its end: answered entries are removed as we go, and entries added by
    // receivers of the answers are not visited in this walk.
    for (qsizetype index = _queuedRequests.count() - 1; index >= 0; --index) {
        // Receivers run by _answer() can change the queue, so the index is checked against its
        // current length on every turn.
        if (index >= _queuedRequests.count()) {
            continue;
        }
        // Nobody is left to receive this answer; the entry is dropped before it can cause further
        // downloads.
        if (!_queuedRequests.at(index).query) {
            _queuedRequests.removeAt(index);
            continue;
        }
        QList<double> heights;
        bool error = false;
        // This lookup also starts downloads that found no room earlier. The request stays queued
        // while any of its tiles is missing.
        if (!getAltitudesForCoordinates(_queuedRequests.at(index).coordinates, heights, error)) {
            continue;
        }
        // Taken out as a copy before answering: a query added by a receiver can move the queue's
        // storage, and the request must not be found there a second time.
        const QueuedTerrainRequest request = _queuedRequests.takeAt(index);
        _answer(request, error, heights);
    }
}

// Decoding happens before the lock is taken, so lookups in other threads do not wait for it. False
// means the bytes are no usable tile, and nothing has been changed then.
bool TerrainTileManager::_keepTile(const MOXTileSpec &spec, const QByteArray &bytes)
{
    auto tile = std::make_shared<const TerrainTile>(bytes);
    if (!tile->isValid()) {
        return false;
    }
    QMutexLocker locker(&_tilesMutex);
    _failedTiles.remove(spec);
    // A tile already in memory is kept and the new copy dropped; the result is true all the same.
    if (!_tiles.contains(spec)) {
        _tiles.insert(spec, std::move(tile));
    }
    return true;
}

// Records the time of the failure, which starts the waiting interval again, and returns true if
// the tile had no entry yet. The caller uses the result to choose the log level.
bool TerrainTileManager::_markTileFailed(const MOXTileSpec &spec)
{
    QMutexLocker locker(&_tilesMutex);
    const qint64 time = TerrainTileManagerDetail::now();
    // Old entries are cleared at most once per interval. Otherwise a tile that failed once and was
    // never asked for again would stay in the table.
    if ((time - _lastFailurePrune) >= kFailedTileRetryMs) {
        _lastFailurePrune = time;
        for (auto it = _failedTiles.begin(); it != _failedTiles.end();) {
            if ((time - it.value()) >= kFailedTileRetryMs) {
                it = _failedTiles.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Tested after the pruning and before the insert: an entry that has just expired counts as a
    // new failure, and after the insert the tile would be found every time.
    const bool newFailure = !_failedTiles.contains(spec);
    _failedTiles.insert(spec, time);
    return newFailure;
}

void TerrainTileManager::_failAllQueued()
{
    // The queue is emptied before the first signal goes out. A receiver that asks again at once is
    // then added to the new queue and is not failed by this loop.
    const QList<QueuedTerrainRequest> queued = std::exchange(_queuedRequests, {});
    for (const QueuedTerrainRequest &request : queued) {
        TerrainQueryInterface *query = request.query;
        if (!query) {
            continue;
        }
        switch (request.mode) {
        case TerrainQueryInterface::ModeCoordinates:
            emit query->coordinateHeightsReceived(false, QList<double>());
            break;
        case TerrainQueryInterface::ModePath:
            // A failed path still reports its distances, as in _answer(); only the heights are
            // empty.
            emit query->pathHeightsReceived(false, request.distanceBetween, request.finalDistanceBetween, QList<double>());
            break;
        case TerrainQueryInterface::ModeCarpet:
            emit query->carpetHeightsReceived(false, qQNaN(), qQNaN(), QList<QList<double>>());
            break;
        case TerrainQueryInterface::ModeNone:
            break;
        }
    }
}
