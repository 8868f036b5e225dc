/*
 * Answers terrain height questions for points, paths, polylines and areas. Point queries go
 * through a shared manager that queues them, merges them into one provider request and cuts the
 * reply back into pieces by the counts it recorded on sending. Path and area queries each own a
 * TerrainOfflineQuery and relay its answer, while a polyline drives one path query segment by
 * segment. Replies carry no request id, so matching relies on order and on having one request
 * outstanding at a time.
 */
#include "TerrainQuery.h"

#include "TerrainQueryInterface.h"
#include "TerrainTileManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>

MOX_LOGGING_CATEGORY(TerrainQueryLog, "Terrain.TerrainQuery")
MOX_LOGGING_CATEGORY(TerrainQueryVerboseLog, "Terrain.TerrainQuery:verbose")

namespace TerrainQueryDetail {

// Guards the creation of the manager and the two variables below, not the manager's own queue:
// addQuery takes no lock.
QMutex instanceMutex;
// Becomes null by itself when the application deletes the manager, so instance() cannot hand out a
// dangling pointer.
QPointer<TerrainAtCoordinateBatchManager> instance;
// Tells "not created yet" from "created and already destroyed", which a null pointer alone cannot.
bool instanceCreated = false;

// Runs during static initialisation, before queued connections need the types. The same struct is
// registered under its alias too, because lookup by name uses the spelling in the signal's
// signature.
[[maybe_unused]] const bool metaTypesRegistered = [] {
    (void) qRegisterMetaType<TerrainPathHeightInfo>("TerrainPathHeightInfo");
    (void) qRegisterMetaType<TerrainPathHeightInfo>("TerrainPathQuery::PathHeightInfo_t");
    (void) qRegisterMetaType<QList<TerrainPathHeightInfo>>("QList<TerrainPathQuery::PathHeightInfo_t>");
    (void) qRegisterMetaType<TerrainAreaQuery::CarpetHeightInfo_t>("TerrainAreaQuery::CarpetHeightInfo_t");
    return true;
}();

} // namespace TerrainQueryDetail

// ---- TerrainAtCoordinateQuery ----

TerrainAtCoordinateQuery::TerrainAtCoordinateQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
{
}

void TerrainAtCoordinateQuery::requestData(const QList<QGeoCoordinate> &coordinates)
{
    if (coordinates.isEmpty()) {
        // Nothing to look up still gets its one answer (a failure: there are no heights), so a
        // caller waiting for it is released and an auto-deleting query goes away.
        qCDebug(TerrainQueryLog) << "requestData with no coordinates";
        // Queued so that the answer arrives after requestData has returned; with this as context,
        // the call is dropped if the query is deleted first.
        QMetaObject::invokeMethod(this, [this]() { _signalTerrainData(false, QList<double>()); }, Qt::QueuedConnection);
        return;
    }
    // A null manager means the application is gone; the request then ends here without a signal.
    if (TerrainAtCoordinateBatchManager *manager = TerrainAtCoordinateBatchManager::instance()) {
        manager->addQuery(this, coordinates);
    }
}

void TerrainAtCoordinateQuery::_signalTerrainData(bool success, const QList<double> &heights)
{
    emit terrainDataReceived(success, heights);
    // deleteLater leaves the object valid for the receivers of the signal just emitted.
    if (_autoDelete) {
        deleteLater();
    }
}

// ---- TerrainAtCoordinateBatchManager ----

TerrainAtCoordinateBatchManager *TerrainAtCoordinateBatchManager::instance()
{
    QMutexLocker locker(&TerrainQueryDetail::instanceMutex);
    if (!TerrainQueryDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        // Without an application object, a first call still creates a parentless manager, but once
        // one has existed no replacement is made during shutdown.
        if (!application && TerrainQueryDetail::instanceCreated) {
            return nullptr;
        }
        TerrainQueryDetail::instance = new TerrainAtCoordinateBatchManager(application);
        TerrainQueryDetail::instanceCreated = true;
        // The provider is a child of the manager and goes with it, since setProvider itself takes
        // no ownership.
        TerrainQueryDetail::instance->setProvider(new TerrainOfflineQuery(TerrainQueryDetail::instance));
    }
    return TerrainQueryDetail::instance;
}

TerrainAtCoordinateBatchManager::TerrainAtCoordinateBatchManager(QObject *parent)
    : QObject(parent)
{
    _sendTimer.setSingleShot(true);
    _sendTimer.setInterval(batchTimeoutMs);
    (void) connect(&_sendTimer, &QTimer::timeout, this, &TerrainAtCoordinateBatchManager::_sendNextBatch);
}

TerrainAtCoordinateBatchManager::~TerrainAtCoordinateBatchManager() = default;

void TerrainAtCoordinateBatchManager::setProvider(TerrainQueryInterface *provider)
{
    if (_provider == provider) {
        return;
    }
    // Without this, a late reply from the old provider could be taken for the answer to a batch
    // sent to the new one.
    if (_provider) {
        (void) disconnect(_provider, nullptr, this, nullptr);
    }
    _provider = provider;
    if (_provider) {
        (void) connect(_provider, &TerrainQueryInterface::coordinateHeightsReceived, this,
                       &TerrainAtCoordinateBatchManager::_coordinateHeights);
    }
    // A batch the old provider still owed is never answered: fail it now.
    if (_state == State::Downloading) {
        _coordinateHeights(false, QList<double>());
    }
}

void TerrainAtCoordinateBatchManager::addQuery(TerrainAtCoordinateQuery *query, const QList<QGeoCoordinate> &coordinates)
{
    if (coordinates.isEmpty()) {
        return;
    }
    qCDebug(TerrainQueryLog) << "addQuery count" << coordinates.count();
    _requestQueue.enqueue(BatchQueueEntry{QPointer<TerrainAtCoordinateQuery>(query), coordinates});
    // A running timer is not restarted, so steady requests cannot postpone the batch: requests at
    // 0 ms and 400 ms both leave at 500 ms.
    if (!_sendTimer.isActive()) {
        _sendTimer.start();
    }
}

QString TerrainAtCoordinateBatchManager::_stateText() const
{
    switch (_state) {
    case State::Idle:
        return QStringLiteral("Idle");
    case State::Downloading:
        return QStringLiteral("Downloading");
    }
    return QStringLiteral("State unknown");
}

void TerrainAtCoordinateBatchManager::_sendNextBatch()
{
    qCDebug(TerrainQueryLog) << "_sendNextBatch _state:_requestQueue.count:_sentRequests.count" << _stateText()
                             << _requestQueue.count() << _sentRequests.count();

    if (_state == State::Downloading) {
        qCDebug(TerrainQueryLog) << "waiting for current batch, restarting timer";
        _sendTimer.start();
        return;
    }
    // Happens when the queued call made after an answer has emptied the queue before the timer
    // fires.
    if (_requestQueue.isEmpty()) {
        return;
    }

    _sentRequests.clear();
    QList<QGeoCoordinate> batch;
    // The size is tested before an entry is added and entries are never split, so 50 is a
    // threshold, not a cap: with 50 gathered, a further entry of 40 still joins and 90 are sent.
    while (!_requestQueue.isEmpty() && (batch.count() <= maxBatchCoordinates)) {
        const BatchQueueEntry entry = _requestQueue.dequeue();
        _sentRequests.append(SentBatchEntry{entry.query, entry.coordinates.count()});
        batch.append(entry.coordinates);
    }

    qCDebug(TerrainQueryLog) << "requesting next batch _state:_requestQueue.count:_sentRequests.count" << _stateText()
                             << _requestQueue.count() << _sentRequests.count();
    // Set before the request because a provider may answer inside the call, and _coordinateHeights
    // ignores answers in the Idle state.
    _state = State::Downloading;
    if (_provider) {
        _provider->requestCoordinateHeights(batch);
    } else {
        // No terrain source is installed: answer the batch as failed on the next turn of the
        // event loop, like any provider would.
        QMetaObject::invokeMethod(this, [this]() { _coordinateHeights(false, QList<double>()); }, Qt::QueuedConnection);
    }
}

void TerrainAtCoordinateBatchManager::_coordinateHeights(bool success, const QList<double> &heights)
{
    if (_state != State::Downloading) {
        return;
    }
    _state = State::Idle;
    qCDebug(TerrainQueryLog) << "signalled success:count" << success << heights.count();

    // State and list are reset before any signal goes out, so a receiver may call addQuery or
    // setProvider without disturbing this hand-out.
    const QList<SentBatchEntry> sent = _sentRequests;
    _sentRequests.clear();

    qsizetype expected = 0;
    for (const SentBatchEntry &entry : sent) {
        expected += entry.count;
    }
    // Entries of 3 and 2 expect 5 heights; with 4, both queries fail. Surplus heights are ignored.
    if (success && (heights.count() < expected)) {
        // A short answer cannot be split safely among the queries.
        qCWarning(TerrainQueryLog) << "Terrain answer holds" << heights.count() << "heights for" << expected << "coordinates";
        success = false;
    }

    qsizetype offset = 0;
    for (const SentBatchEntry &entry : sent) {
        if (entry.query) {
            if (success) {
                qCDebug(TerrainQueryVerboseLog) << "returned TerrainCoordinateQuery:count" << entry.query.data() << entry.count;
                entry.query->_signalTerrainData(true, heights.mid(offset, entry.count));
            } else {
                entry.query->_signalTerrainData(false, QList<double>());
            }
        }
        // Advances even when the query has been deleted, as its coordinates were sent too: counts
        // 3, 2, 4 start at offsets 0, 3, 5.
        offset += entry.count;
    }

    // The rest of the burst was gathered already: the next batch leaves as soon as this one is
    // answered (on the next turn of the event loop), not after another pause of the timer.
    if (!_requestQueue.isEmpty()) {
        // Queued rather than called directly, so a provider that answers at once does not nest
        // batch inside batch on the stack.
        QMetaObject::invokeMethod(this, &TerrainAtCoordinateBatchManager::_sendNextBatch, Qt::QueuedConnection);
    }
}

// ---- TerrainPathQuery ----

TerrainPathQuery::TerrainPathQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _provider(new TerrainOfflineQuery(this))
{
    (void) connect(_provider, &TerrainQueryInterface::pathHeightsReceived, this, &TerrainPathQuery::_pathHeights);
}

void TerrainPathQuery::requestData(const QGeoCoordinate &fromCoord, const QGeoCoordinate &toCoord)
{
    _provider->requestPathHeights(fromCoord, toCoord);
}

void TerrainPathQuery::_pathHeights(bool success, double distanceBetween, double finalDistanceBetween, const QList<double> &heights)
{
    // The numbers are passed on as received even on failure, so receivers have to check success
    // first.
    emit terrainDataReceived(success, TerrainPathHeightInfo{distanceBetween, finalDistanceBetween, heights});
    if (_autoDelete) {
        deleteLater();
    }
}

// ---- TerrainPolyPathQuery ----

TerrainPolyPathQuery::TerrainPolyPathQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _pathQuery(new TerrainPathQuery(false, this))
{
    (void) connect(_pathQuery, &TerrainPathQuery::terrainDataReceived, this, &TerrainPolyPathQuery::_terrainDataReceived);
}

void TerrainPolyPathQuery::requestData(const QList<QGeoCoordinate> &coordinates)
{
    qCDebug(TerrainQueryLog) << "count" << coordinates.count();
    if (coordinates.count() < 2) {
        qCWarning(TerrainQueryLog) << "polyPath requires at least 2 coordinates";
        // This failure is emitted before requestData returns.
        _finish(false);
        return;
    }
    _coordinates = coordinates;
    _curIndex = 0;
    _done = false;
    _pathHeightInfos.clear();
    _walkSegments();
}

void TerrainPolyPathQuery::_walkSegments()
{
    // An answer that arrives during requestData comes back here through _terrainDataReceived;
    // returning lets the outer loop take the next segment.
    if (_walking) {
        return;
    }
    _walking = true;
    // Four coordinates make three segments, starting at indexes 0, 1 and 2.
    while (!_done && (_curIndex < (_coordinates.count() - 1))) {
        // Has to be cleared before the request, since the answer may set it within that call.
        _segmentAnswered = false;
        _pathQuery->requestData(_coordinates.at(_curIndex), _coordinates.at(_curIndex + 1));
        if (!_segmentAnswered) {
            // The tile is on its way: the segment's answer continues the walk.
            break;
        }
    }
    _walking = false;
}

void TerrainPolyPathQuery::_terrainDataReceived(bool success, const TerrainPathHeightInfo &pathHeightInfo)
{
    qCDebug(TerrainQueryLog) << "success:_curIndex" << success << _curIndex;
    _segmentAnswered = true;
    if (_done) {
        return;
    }
    if (!success) {
        _pathHeightInfos.clear();
        _finish(false);
        return;
    }
    _pathHeightInfos.append(pathHeightInfo);
    ++_curIndex;
    // With three coordinates the second answer raises the index to 2, which completes the path.
    if (_curIndex >= (_coordinates.count() - 1)) {
        qCDebug(TerrainQueryLog) << "complete";
        _finish(true);
        return;
    }
    _walkSegments();
}

void TerrainPolyPathQuery::_finish(bool success)
{
    // Set before the signal, so a receiver that starts a new request has its reset of this flag
    // preserved. The list is emitted as a copy, which that request's clear() cannot empty.
    _done = true;
    emit terrainDataReceived(success, success ? _pathHeightInfos : QList<TerrainPathHeightInfo>());
    if (_autoDelete) {
        deleteLater();
    }
}

// ---- TerrainAreaQuery ----

TerrainAreaQuery::TerrainAreaQuery(bool autoDelete, QObject *parent)
    : QObject(parent)
    , _autoDelete(autoDelete)
    , _provider(new TerrainOfflineQuery(this))
{
    (void) connect(_provider, &TerrainQueryInterface::carpetHeightsReceived, this, &TerrainAreaQuery::_carpetHeights);
}

void TerrainAreaQuery::requestData(const QGeoCoordinate &swCoord, const QGeoCoordinate &neCoord, bool statsOnly)
{
    _provider->requestCarpetHeights(swCoord, neCoord, statsOnly);
}

void TerrainAreaQuery::_carpetHeights(bool success, double minHeight, double maxHeight, const QList<QList<double>> &carpet)
{
    // With autoDelete set, the query serves a single request, as deletion is scheduled right after
    // this signal.
    emit terrainDataReceived(success, CarpetHeightInfo_t{minHeight, maxHeight, carpet});
    if (_autoDelete) {
        deleteLater();
    }
}
