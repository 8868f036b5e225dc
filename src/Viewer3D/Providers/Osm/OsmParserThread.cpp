/*
 * Runs parses one after another on a thread this object owns and moves itself to. A queued
 * startThread leads to _runParse, which checks the path, has the file read and answers through
 * _finish, directly or by way of _fail. A stop request or an empty path ends a parse without an
 * answer. The stop flag is not cleared again, so after requestStop() the worker parses nothing
 * more.
 */
#include "OsmParserThread.h"

#include <QtCore/QFileInfo>

#include "BackgroundThreadPriority.h"
#include "OsmFileReader.h"
#include "OsmLoadSummary.h"

MOX_LOGGING_CATEGORY(OsmParserThreadLog, "Viewer3d.OsmParserThread")

OsmParserThread::OsmParserThread()
    : QObject(nullptr)
    , _parseThread(new QThread())
{
    // fileParsed crosses from the worker's thread to the receiver's, and a queued signal needs its
    // argument types registered.
    qRegisterMetaType<OsmParseResult>("OsmParseResult");
    _parseThread->setObjectName(QStringLiteral("OsmParser"));
    (void) connect(this, &OsmParserThread::startThread, this, &OsmParserThread::_runParse);
    // Possible only because the object has no parent. From here on its slots run on _parseThread,
    // so startThread emitted from another thread is queued rather than run in place.
    moveToThread(_parseThread);
    _parseThread->start(QThread::InheritPriority);
}

OsmParserThread::~OsmParserThread()
{
    // The order matters: quit() takes effect only when the event loop gets control back, so a
    // running parse must first be told to give up, or wait() would last as long as the parse.
    requestStop();
    _parseThread->quit();
    _parseThread->wait();
    delete _parseThread;
}

void OsmParserThread::requestStop()
{
    _stopRequested.store(true);
}

void OsmParserThread::_finish(bool isValid, quint64 requestId, OsmParseResult result)
{
    // Each answer passes through here, which stamps it with the id the receiver compares and makes
    // sure a failure carries no buildings.
    result.valid = isValid;
    result.requestId = requestId;
    if (!isValid) {
        result.buildings.clear();
    }
    emit fileParsed(isValid, result);
}

void OsmParserThread::_fail(quint64 requestId, const QString &error)
{
    OsmParseResult result;
    result.error = error;
    _finish(false, requestId, result);
}

void OsmParserThread::_runParse(const QString &filePath, quint64 requestId)
{
    // Catches requests that were still queued when the stop came.
    if (_stopRequested.load()) {
        return;
    }
    // The reader's own threads, started from here, inherit the lower priority.
    (void) BackgroundThreadPriority::lowerCurrentThread();
    if (filePath.isEmpty()) {
        qCDebug(OsmParserThreadLog) << (_mapLoaded ? "The 3D View has been cleared!" : "No OSM File is selected!");
        _mapLoaded = false;
        return;
    }

    _mapLoaded = false;
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile()) {
        qCDebug(OsmParserThreadLog) << "OSM file does not exist:" << filePath;
        _fail(requestId, tr("The OpenStreetMap file does not exist."));
        return;
    }
    // Lower-cased, so "Map.OSM" passes. suffix() is the part after the last dot, so "city.osm.gz"
    // gives "gz" and is refused.
    const QString suffix = info.suffix().toLower();
    if ((suffix != QLatin1String("osm")) && (suffix != QLatin1String("xml"))) {
        qCDebug(OsmParserThreadLog) << "Invalid file extension:" << suffix;
        _fail(requestId, tr("The file is not an OpenStreetMap file (.osm or .xml)."));
        return;
    }

    const OsmFileReader::Outcome outcome = OsmFileReader::readFile(filePath, &_stopRequested, _limits);
    if (outcome.stopped) {
        return;
    }
    const OsmBuildingCollector::SkipCounts &skipped = outcome.skipped;
    if (skipped.nodes || skipped.missingNodeRefs || skipped.ways || skipped.relations || skipped.heightTags) {
        qCDebug(OsmParserThreadLog) << "Skipped: nodes" << skipped.nodes << "missing node references"
                                    << skipped.missingNodeRefs << "ways" << skipped.ways
                                    << "unjoinable multipolygons" << skipped.relations
                                    << "height or storey tags beyond any building" << skipped.heightTags;
    }
    // Tested before `valid`, which a refused file lacks as well: the limit message then goes out
    // as it is, without the "could not be read" wording.
    if (outcome.tooLarge) {
        qCWarning(OsmParserThreadLog) << "OSM file refused:" << filePath << outcome.error;
        _fail(requestId, outcome.error);
        return;
    }
    if (!outcome.result.valid) {
        if (!outcome.error.isEmpty()) {
            qCDebug(OsmParserThreadLog) << "OSM parse error:" << outcome.error;
        }
        // An empty error means that the file was read to its end but held no nodes.
        _fail(requestId, outcome.error.isEmpty() ? tr("The OpenStreetMap file has no nodes to place.")
                                                 : tr("The OpenStreetMap file could not be read: %1").arg(outcome.error));
        return;
    }
    _mapLoaded = true;
    OsmParseResult result = outcome.result;
    result.summary = OsmLoadSummary::describe(result.buildings.size(), skipped);
    _finish(true, requestId, std::move(result));
}
