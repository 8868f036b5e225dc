/*
 * Hands each parse request to a worker on another thread and keeps the answer that belongs to the
 * latest request. A request first clears the old map and its messages, then goes out with a new
 * id; the answer fills in reference, region, buildings and summary before mapChanged is emitted.
 * Meshes are built from the buildings and storey height held at the time of the call, either
 * directly or on a pool of one thread.
 */
#include "OsmParser.h"

#include <QtConcurrent/QtConcurrentRun>

#include "BackgroundThreadPriority.h"
#include "OsmBuildingMesh.h"
#include "OsmParserThread.h"
#include "SettingsFact.h"
#include "SettingsManager.h"
#include "Viewer3DSettings.h"

MOX_LOGGING_CATEGORY(OsmParserLog, "Viewer3d.OsmParser")

OsmParser::OsmParser(QObject *parent)
    : Viewer3DMapProvider(parent)
    , _parseWorker(new OsmParserThread())
{
    SettingsFact *levelHeight = SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight();
    _meshThread.setMaxThreadCount(1);
    _setLevelHeight(levelHeight->rawValue());
    (void) connect(levelHeight, &Fact::rawValueChanged, this, &OsmParser::_setLevelHeight);
    (void) connect(_parseWorker, &OsmParserThread::fileParsed, this, &OsmParser::_onOsmParserFinished);
}

OsmParser::~OsmParser()
{
    // A running parse gives up at its next block, so closing the viewer does not wait for it.
    _parseWorker->requestStop();
    // The worker's destructor joins its thread, so no parse is running after this line.
    delete _parseWorker;
    // A mesh build still running belongs to a view that has gone and cancelled it.
    _meshThread.clear();
    // clear() drops only the builds that have not started; the one in progress has to be waited
    // for.
    _meshThread.waitForDone();
}

void OsmParser::_setLevelHeight(const QVariant &value)
{
    // Builds already queued keep the height they captured; a new value takes effect with the next
    // build.
    _levelHeight = value.toFloat();
    emit buildingLevelHeightChanged();
}

void OsmParser::setLimits(const OsmBuildingCollector::Limits &limits)
{
    // Runs on the worker's own thread, so the limits never change in the middle of a parse. The
    // caller blocks until a parse in progress has ended, and must not itself be on the worker's
    // thread, where the wait would deadlock.
    QMetaObject::invokeMethod(_parseWorker, [worker = _parseWorker, limits]() { worker->setLimits(limits); }, Qt::BlockingQueuedConnection);
}

void OsmParser::_setLoadError(const QString &error)
{
    if (error != _loadError) {
        _loadError = error;
        emit loadErrorChanged();
    }
}

void OsmParser::_setLoadSummary(const QString &summary)
{
    if (summary != _loadSummary) {
        _loadSummary = summary;
        emit loadSummaryChanged();
    }
}

void OsmParser::requestBuildingParse(const QString &filePath)
{
    _setLoadError(QString());
    _setLoadSummary(QString());
    _referenceSet = false;
    if (_mapLoaded) {
        _mapLoaded = false;
        _buildings.clear();
        emit mapChanged();
    }
    _gpsRef = QGeoCoordinate(0.0, 0.0, 0.0);
    emit gpsRefChanged(_gpsRef, false);
    // The id goes up for an empty path too. The worker gives no answer to that one, but an answer
    // still under way for the earlier file no longer matches: with requests 1 and 2 sent, the
    // answer carrying 1 is dropped.
    emit _parseWorker->startThread(filePath, ++_lastRequestId);
}

void OsmParser::_onOsmParserFinished(bool isValid, const OsmParseResult &result)
{
    // A parse that a later request has overtaken would show the old file; only the answer to the
    // latest request counts.
    if (result.requestId != _lastRequestId) {
        return;
    }
    if (!isValid) {
        // The map needs no clearing here, as requestBuildingParse did that before the parse began.
        _setLoadError(result.error);
        return;
    }
    if (!_referenceSet) {
        _gpsRef = result.gpsRef;
        _referenceSet = true;
        emit gpsRefChanged(_gpsRef, true);
        _regionMin = result.regionMin;
        _regionMax = result.regionMax;
    }
    _buildings = result.buildings;
    _mapLoaded = true;
    _setLoadSummary(result.summary);
    // Emitted last, when buildings, region, loaded flag and summary are all in place for a
    // listener to read.
    emit mapChanged();
    qCDebug(OsmParserLog) << _buildings.size() << "buildings loaded";
}

QByteArray OsmParser::buildBuildingMesh() const
{
    // Runs on the caller's thread and cannot be cancelled.
    return OsmBuildingMesh::build(_buildings, _levelHeight);
}

QFuture<QByteArray> OsmParser::buildBuildingMeshInBackground()
{
    // The table is implicitly shared: the copy taken here stays as it is while a later parse
    // replaces the provider's own.
    return QtConcurrent::run(&_meshThread, [buildings = _buildings, levelHeight = _levelHeight](QPromise<QByteArray> &promise) {
        (void) BackgroundThreadPriority::lowerCurrentThread();
        QByteArray mesh = OsmBuildingMesh::build(buildings, levelHeight, [&promise]() { return promise.isCanceled(); });
        // A cancelled build adds no result, so its future ends with nothing to take.
        if (!promise.isCanceled()) {
            promise.addResult(std::move(mesh));
        }
    });
}

QFuture<OsmBuildingMesh::Pieces> OsmParser::buildBuildingMeshPartsInBackground(qsizetype partBytes)
{
    return QtConcurrent::run(&_meshThread, [buildings = _buildings, levelHeight = _levelHeight, partBytes](QPromise<OsmBuildingMesh::Pieces> &promise) {
        (void) BackgroundThreadPriority::lowerCurrentThread();
        QByteArray mesh = OsmBuildingMesh::build(buildings, levelHeight, [&promise]() { return promise.isCanceled(); });
        if (promise.isCanceled()) {
            return;
        }
        OsmBuildingMesh::Pieces pieces;
        pieces.parts = OsmBuildingMesh::splitByArea(mesh, partBytes);
        // A single piece gets no box: `bounds` is either empty or matches `parts` index for index.
        if (pieces.parts.size() > 1) {
            pieces.bounds.reserve(pieces.parts.size());
            for (const QByteArray &part : std::as_const(pieces.parts)) {
                pieces.bounds.append(OsmBuildingMesh::bounds(part));
            }
        }
        promise.addResult(std::move(pieces));
    });
}
