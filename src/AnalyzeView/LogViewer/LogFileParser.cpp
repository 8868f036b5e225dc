/*
 * Turns a flight log into the data behind the log viewer's page and answers the page's queries
 * about it. A reader chosen by the file's extension fills one result, which _adopt moves into the
 * members before it signals the lists. A background read does the parsing and the costly
 * preparation on a pool thread, then adopts the result on the parser's own thread. Each read
 * starts with clear(), and a generation number tells a read that has been replaced that its
 * reports and result no longer count. The queries look series up by field name and rely on times
 * in ascending order for their binary searches.
 */
#include "LogFileParser.h"

#include "MemoryAllocatorTuning.h"

#include "LogSeriesThinning.h"
#include "LogViewerParamMetaData.h"
#include "PX4ParameterMetaData.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtPositioning/QGeoCoordinate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

MOX_LOGGING_CATEGORY(LogFileParserLog, "AnalyzeView.LogFileParser")

namespace {

// Modes take these colours in order of first appearance; modeColor starts again at the first once
// they run out.
const char *const kModePalette[] = {
    "#E53935", "#FB8C00", "#FDD835", "#43A047", "#00897B", "#00ACC1",
    "#1E88E5", "#5E35B1", "#8E24AA", "#D81B60", "#6D4C41", "#546E7A",
};
constexpr int kModePaletteSize = int(sizeof(kModePalette) / sizeof(kModePalette[0]));

// The names of the series that together make one track. They are looked up as they stand, so a
// spelling must match the reader's field name exactly, index brackets included.
struct GpsCandidate
{
    const char *lat;
    const char *lon;
    const char *alt;
    const char *status; // nullptr: no fix-status filter
};

// Tried in order; the first that yields a valid point is the track.
const GpsCandidate kGpsCandidates[] = {
    {"vehicle_global_position.lat", "vehicle_global_position.lon", "vehicle_global_position.alt", nullptr},
    {"vehicle_global_position.latitude_deg", "vehicle_global_position.longitude_deg", "vehicle_global_position.alt", nullptr},
    {"vehicle_gnss.receiver.latitude", "vehicle_gnss.receiver.longitude", "vehicle_gnss.receiver.altitude_msl", nullptr},
    {"sensor_gnss.latitude", "sensor_gnss.longitude", "sensor_gnss.altitude_msl", nullptr},
    {"vehicle_gps_position.latitude_deg", "vehicle_gps_position.longitude_deg", "vehicle_gps_position.altitude_msl_m", nullptr},
    {"vehicle_gps_position[0].latitude_deg", "vehicle_gps_position[0].longitude_deg", "vehicle_gps_position[0].altitude_msl_m", nullptr},
    {"sensor_gps.latitude_deg", "sensor_gps.longitude_deg", "sensor_gps.altitude_msl_m", nullptr},
    {"sensor_gps[0].latitude_deg", "sensor_gps[0].longitude_deg", "sensor_gps[0].altitude_msl_m", nullptr},
    {"GPS[0].Lat", "GPS[0].Lng", "GPS[0].Alt", "GPS[0].Status"},
    {"GPS[1].Lat", "GPS[1].Lng", "GPS[1].Alt", "GPS[1].Status"},
    {"GPS.Lat", "GPS.Lng", "GPS.Alt", "GPS.Status"},
    {"GPS2.Lat", "GPS2.Lng", "GPS2.Alt", "GPS2.Status"},
    {"POS.Lat", "POS.Lng", "POS.Alt", nullptr},
};
constexpr double kMinimumFixStatus = 3; // a 3D fix
// The least a read's progress moves between two reports that reach the GUI thread.
constexpr float kProgressStep = 1.0f / 256.0f;
// The drawn track: steps of 1/4096 of its extent, at most 8192 points.
constexpr int kTrackResolution = 4096;
constexpr qsizetype kMaxTrackPoints = 8192;

// Index of the first point with x >= t.
qsizetype lowerBoundX(const LogSeries &series, double t)
{
    // Needs the series in ascending order of x. Gives the series' size when all points lie before
    // t, so callers must check the index before they read at it.
    return std::lower_bound(series.cbegin(), series.cend(), t,
                            [](const QPointF &p, double value) { return p.x() < value; }) - series.cbegin();
}

} // namespace

namespace {

// A log read without fault that still gave nothing to show is no success: the operator is told
// why the page stays empty.
LogParseResult refusedWhenEmpty(LogParseResult result, const LogParseCancelFlag &cancel)
{
    // A failed read keeps its own, more precise error, and a cancelled one is passed on as it is:
    // that it holds nothing yet says nothing about the log.
    if (!result.ok || (cancel && cancel->load())) {
        return result;
    }
    // The records that only describe other records (a DataFlash log's FMT, FMTU, UNIT and MULT)
    // are no data of the flight.
    static const QStringList describing = {QStringLiteral("FMT."), QStringLiteral("FMTU."), QStringLiteral("UNIT."), QStringLiteral("MULT.")};
    // One field outside the describing records is enough. A log with just "FMT.Type" and "UNIT.Id"
    // has none, one with "GPS.Lat" as well has. The dot in each prefix keeps other records whose
    // names merely begin alike from being taken for these.
    const bool anyField = std::any_of(result.availableFields.cbegin(), result.availableFields.cend(), [](const QString &field) {
        return std::none_of(describing.cbegin(), describing.cend(), [&field](const QString &prefix) { return field.startsWith(prefix); });
    });
    // Parameters, messages or events alone are worth showing, so a log without a single usable
    // field can still succeed.
    if (anyField || !result.parameters.isEmpty() || !result.messages.isEmpty() || !result.events.isEmpty()) {
        return result;
    }
    // With ok taken back, the callers go down their error path and nothing of the result is
    // adopted.
    result.ok = false;
    result.errorMessage = (result.firmwareKind == LogParseResult::FirmwarePX4)
                              ? LogFileParser::tr("Nothing could be read from this log: none of its message formats is usable "
                                                  "(formats that refer to themselves, form a cycle or are too large are refused), "
                                                  "and it holds no parameters or messages.")
                              : LogFileParser::tr("Nothing could be read from this log: none of its message formats (FMT records) "
                                                  "describes a record that could be decoded, and it holds no parameters or messages.");
    return result;
}

} // namespace

namespace {

// A read series grows by doubling; what it was given beyond its points (up to as much again)
// goes back before the log is shown.
LogParseResult withoutSpareCapacity(LogParseResult result)
{
    // Squeezing moves a series to a block of its own size, so old and new block exist together for
    // a moment; going one by one keeps that overlap to a single series.
    for (auto it = result.samples.begin(); it != result.samples.end(); ++it) {
        it.value().squeeze();
    }
    // Comes after the loop, since the blocks to hand back are the ones that squeezing has just
    // freed.
    LogFileParser::trimFreedMemory();
    return result;
}

} // namespace

// Reads a log on the calling thread and reports failure through the result's ok and errorMessage.
// The extension alone picks the reader, the content is not examined. It touches no LogFileParser
// object, which is why the pool thread can run it too.
LogParseResult parseLogFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    // The dot is sought in the file name and not in the whole path: "/logs.d/flight" has no
    // extension, although its directory has a dot. "flight.BIN" gives "bin" and is read like a
    // lower-case one.
    const QString fileName = QFileInfo(filePath).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (suffix == QLatin1String("bin") || suffix == QLatin1String("log")) {
        // The check for emptiness runs on the reader's result first, the trimming last, so that it
        // covers whatever is returned.
        return withoutSpareCapacity(refusedWhenEmpty(DataFlashParser::parseFile(filePath, progress, cancel), cancel));
    }
    if (suffix == QLatin1String("ulg")) {
        return withoutSpareCapacity(refusedWhenEmpty(readULogFile(filePath, progress, cancel), cancel));
    }
    LogParseResult result;
    const QString shown = dot < 0 ? LogFileParser::tr("no extension") : QLatin1Char('.') + suffix;
    result.errorMessage = LogFileParser::tr("Unsupported file type (%1) for file '%2'. Expected .bin, .log, or .ulg.")
                              .arg(shown, filePath);
    return result;
}

// Carries a dropped log's series and their indexes from clear() to a pool thread. They are moved
// in, not copied, so that the large blocks are freed where the last owner lets go of them.
struct LogFileParser::ReleasedLog
{
    QHash<QString, LogSeries> samples;
    std::shared_ptr<LogSeriesIndexCache> indexes;
    QVariantList events;
    QVariantList messages;
};

LogFileParser::LogFileParser(QObject *parent)
    : QObject(parent)
    , _indexCache(std::make_shared<LogSeriesIndexCache>())
{
}

LogFileParser::~LogFileParser() = default;

// Blocks the caller until the log is read, without progress or a way to cancel. Both outcomes
// leave the previous log cleared; on failure the reason is in the parse error.
bool LogFileParser::parseFile(const QString &filePath)
{
    // A background read may still be under way. The new number makes its late result and reports
    // stale, so they cannot overwrite what is read here.
    ++_parseGeneration;
    clear();
    LogParseResult result = parseLogFile(filePath);
    if (!result.ok) {
        _setParseError(result.errorMessage);
        return false;
    }
    _adopt(std::move(result));
    qCDebug(LogFileParserLog) << "Parsed fields" << _availableFields.size() << "parameters" << _parameters.size()
                              << "events" << _events.size();
    return true;
}

// Takes over a result that was read elsewhere, with the same steps and the same outcome on failure
// as parseFile.
bool LogFileParser::adoptResult(LogParseResult result)
{
    ++_parseGeneration;
    clear();
    if (!result.ok) {
        _setParseError(result.errorMessage);
        return false;
    }
    _adopt(std::move(result));
    return true;
}

// Returns at once; the outcome arrives with parseFileFinished. A read that is replaced or cleared
// before it ends never emits that signal, so a caller must not count on one signal per call.
void LogFileParser::startParsingAsync(const QString &filePath)
{
    // Must come before the new flag is made: clear() sets the flag of the read still running, and
    // after the next line it would reach the new one instead.
    clear();
    _cancelFlag = std::make_shared<std::atomic_bool>(false);
    // Raised after clear(), which may raise it as well. The handlers below compare their captured
    // copy with the member to see whether they are still wanted.
    const quint64 generation = ++_parseGeneration;
    _parsing = true;
    emit parsingChanged();

    auto *watcher = new QFutureWatcher<LogParseResult>(this);
    // Connected before the future is set, so that even a read that ends immediately is noticed.
    // The handler runs on this object's thread and may therefore change members without a lock.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, filePath, generation]() {
        LogParseResult result = watcher->future().takeResult();
        watcher->deleteLater();
        // The watcher is already on its way out by now, so a stale read leaves nothing behind but
        // its result, which is freed on return.
        if (_parseGeneration != generation) {
            return;
        }
        _parseProgress = 1.0f;
        emit parseProgressChanged();
        // Ends the parsing state before the result goes in. A handler of _adopt's signals that
        // calls clear() would otherwise treat the finished read as one to cancel.
        _parsing = false;
        emit parsingChanged();
        if (result.ok) {
            _adopt(std::move(result));
            emit parseFileFinished(filePath, true, QString());
        } else {
            _setParseError(result.errorMessage);
            emit parseFileFinished(filePath, false, result.errorMessage);
        }
    });

    // The worker's lambdas hold this guarded pointer instead of `this`, because the object can be
    // deleted while the log is being read.
    const QPointer<LogFileParser> guard(this);
    const LogParseCancelFlag cancel = _cancelFlag;
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [filePath, guard, generation, cancel]() {
        // The readers report every few thousand records or kilobytes: tens of thousands of times
        // for a large log, a queued call each, which kept the GUI thread from its timers and input
        // while the log was read. A report goes on only when the bar would move by a step.
        auto lastPosted = std::make_shared<float>(-1.0f);
        // The last posted value sits behind a pointer because this lambda is not mutable, and
        // copies of it must share one value. Starting at -1 lets the first report through, even
        // one of 0.
        const LogParseProgress progress = [guard, generation, lastPosted](float fraction) {
            // The step is about 0.0039: after 0.5 has been posted, 0.503 is dropped and 0.504 goes
            // on. A fraction of 1 passes regardless, so the bar can reach its end.
            if (fraction < 1.0f && fraction - *lastPosted < kProgressStep) {
                return;
            }
            *lastPosted = fraction;
            LogFileParser *parser = guard.data();
            if (!parser) {
                return;
            }
            // Queued to the parser's thread, where the members live. The generation is compared on
            // arrival and not on sending, since clear() can run while the call waits in the queue.
            QMetaObject::invokeMethod(parser, [guard, generation, fraction]() {
                LogFileParser *target = guard.data();
                if (!target || target->_parseGeneration != generation) {
                    return;
                }
                target->_parseProgress = fraction;
                emit target->parseProgressChanged();
            }, Qt::QueuedConnection);
        };
        LogParseResult result = parseLogFile(filePath, progress, cancel);
        // The track, timelines and altitude index are worked out here, on the worker, to spare the
        // GUI thread. A failed or cancelled read will not be shown, so the work is skipped.
        if (result.ok && !(cancel && cancel->load())) {
            prepareForPage(result);
        }
        return result;
    }));
}

// Returns immediately, as the trimming can take long on a large heap.
void LogFileParser::releaseFreedMemory() const
{
    QThreadPool::globalInstance()->start([]() { trimFreedMemory(); });
}

void LogFileParser::trimFreedMemory()
{
    MemoryAllocatorTuning::releaseFreedMemory();
}

// Brings the object back to the state without a log, cancelling a read that is under way. Signals
// go out just for what really changes, so clearing an empty parser is silent.
void LogFileParser::clear()
{
    if (_parsing) {
        // Two measures, both needed: the flag asks the worker to stop early, the generation has
        // its result dropped even if it finishes before it sees the flag.
        ++_parseGeneration;
        if (_cancelFlag) {
            _cancelFlag->store(true);
        }
        _parsing = false;
        emit parsingChanged();
    }
    if (_parseComplete) {
        // Withdrawn before the lists are emptied, so that listeners learn that the log is going
        // before its data disappears.
        _parseComplete = false;
        emit parseCompleteChanged();
    }
    _setParseError(QString());

    // Dropped before the lists' signals, which the bars answer by reading them.
    _modeTimeline = {};
    _dropoutTimeline = {};
    _eventTimeline = {};
    _eventTimes = {};
    if (!_availableFields.isEmpty()) { _availableFields.clear(); emit availableFieldsChanged(); }
    if (!_parameters.isEmpty()) { _parameters.clear(); emit parametersChanged(); }
    if (!_events.isEmpty()) { _events.clear(); emit eventsChanged(); }
    if (!_messages.isEmpty()) { _messages.clear(); emit messagesChanged(); }
    if (!_modeSegments.isEmpty()) { _modeSegments.clear(); emit modeSegmentsChanged(); }
    if (!_modeNames.isEmpty() || !_modeIndex.isEmpty()) {
        _modeNames.clear();
        _modeIndex.clear();
        emit modeNamesChanged();
    }
    if (!_dropouts.isEmpty()) { _dropouts.clear(); emit dropoutsChanged(); }
    if (!_detectedVehicleType.isEmpty()) { _detectedVehicleType.clear(); emit detectedVehicleTypeChanged(); }
    if (!_plottableFields.isEmpty()) { _plottableFields.clear(); emit plottableFieldsChanged(); }

    // What the log held is freed, and its memory handed back, on a thread of the pool: a log of a
    // gigabyte took the GUI thread a second. Assigned empty rather than cleared, so that no
    // capacity stays reserved.
    if (!_samples.isEmpty() || !_events.isEmpty() || !_messages.isEmpty()) {
        auto held = std::make_shared<ReleasedLog>();
        held->samples = std::exchange(_samples, {});
        // The cache goes with the series it was built from. Indexes are found by field name, and
        // the next log will probably use the same names for other samples.
        held->indexes = std::exchange(_indexCache, std::make_shared<LogSeriesIndexCache>());
        held->events = std::exchange(_events, {});
        held->messages = std::exchange(_messages, {});
        QThreadPool::globalInstance()->start([held = std::move(held)]() mutable {
            // A series at a time, with a breath between: handing a large block back to the system
            // holds the process's memory map, and a GUI thread that touches a new page waits.
            held->indexes.reset();
            // Each pause is at least 200 microseconds, so a log of 1000 fields spreads its release
            // over 0.2 seconds or more.
            while (!held->samples.isEmpty()) {
                held->samples.erase(held->samples.begin());
                QThread::usleep(200);
            }
            held.reset();
            // Runs after the last owner has let go, otherwise the blocks just freed would not be
            // among those handed back.
            trimFreedMemory();
        });
    }
    // Reset together: a leftover ready mark would make gpsPath() return a track for a log that is
    // gone, and leftover field names would steer gpsCoordAt() to the wrong series.
    _gpsPathReady = false;
    _gpsPath = {};
    _gpsLatField.clear();
    _gpsLonField.clear();
    _gpsAltField.clear();

    // -1 at both ends stands for no time range.
    if (_minTimestamp != -1 || _maxTimestamp != -1) {
        _minTimestamp = -1;
        _maxTimestamp = -1;
        emit timeRangeChanged();
    }
    if (_sampleCount != 0) { _sampleCount = 0; emit sampleCountChanged(); }
    if (!_startTime.isNull()) { _startTime = QDateTime(); emit startTimeChanged(); }
    if (_parseProgress != 0.0f) { _parseProgress = 0.0f; emit parseProgressChanged(); }
}

void LogFileParser::_setParseError(const QString &error)
{
    if (_parseError != error) {
        _parseError = error;
        emit parseErrorChanged();
    }
}

// Expects clear() to have run. The lists, series and track are all in place before the first
// signal, so a handler that reads a second list does not meet the previous log's data.
void LogFileParser::_adopt(LogParseResult &&result)
{
    // A result prepared on the worker brings its timelines along. Any other has them built here,
    // on the caller's thread.
    if (!result.pageReady) {
        prepareTimelines(result);
    }
    _availableFields = std::move(result.availableFields);
    _plottableFields = std::move(result.plottableFields);
    _parameters = std::move(result.parameters);

    // Descriptions depend on the firmware; with any other kind the parameters stay as the reader
    // delivered them.
    if (!_parameters.isEmpty()) {
        if (result.firmwareKind == LogParseResult::FirmwarePX4) {
            const auto metaData = std::make_unique<PX4ParameterMetaData>();
            metaData->loadParameterFactMetaDataFile(QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json"));
            LogViewerParamMetaData::enrichFromMetaData(_parameters, metaData.get());
        } else if (result.firmwareKind == LogParseResult::FirmwareArduPilot) {
            LogViewerParamMetaData::enrichForAPM(_parameters, result.detectedVehicleType, result.versionMajor,
                                                 result.versionMinor);
        }
    }

    _events = std::move(result.events);
    _messages = std::move(result.messages);
    _modeSegments = std::move(result.modeSegments);
    _dropouts = std::move(result.dropouts);

    _modeTimeline = std::move(result.modeTimeline);
    _dropoutTimeline = std::move(result.dropoutTimeline);
    _eventTimeline = std::move(result.eventTimeline);
    _eventTimes = std::move(result.eventTimes);

    // The timeline's keys are the segments' modes in order of first appearance.
    _modeNames.clear();
    _modeIndex.clear();
    // The index is the count before the insertion: "Manual" then "Hold" get 0 and 1, and so the
    // first two palette colours. Empty keys get no index and do not use up a colour.
    for (const QString &mode : std::as_const(_modeTimeline.keys)) {
        if (!mode.isEmpty() && !_modeIndex.contains(mode)) {
            _modeIndex.insert(mode, int(_modeIndex.size()));
            _modeNames.append(mode);
        }
    }

    _samples = std::move(result.samples);
    // A fresh cache, filled with the indexes the worker has already built; they describe the very
    // samples moved in just above.
    _indexCache = std::make_shared<LogSeriesIndexCache>();
    for (auto it = result.extremaIndexes.cbegin(); it != result.extremaIndexes.cend(); ++it) {
        _indexCache->insert(it.key(), it.value());
    }
    // Ready also covers an empty track: the worker has searched and found none, so gpsPath() need
    // not search again.
    _gpsPathReady = result.pageReady;
    _gpsPath = std::move(result.gpsPath);
    _gpsLatField = std::move(result.gpsLatField);
    _gpsLonField = std::move(result.gpsLonField);
    _gpsAltField = std::move(result.gpsAltField);
    _sampleCount = result.sampleCount;
    _detectedVehicleType = std::move(result.detectedVehicleType);

    emit availableFieldsChanged();
    emit plottableFieldsChanged();
    emit parametersChanged();
    emit eventsChanged();
    emit messagesChanged();
    emit modeSegmentsChanged();
    emit modeNamesChanged();
    emit dropoutsChanged();
    emit detectedVehicleTypeChanged();

    if (_minTimestamp != result.minTimestamp || _maxTimestamp != result.maxTimestamp) {
        _minTimestamp = result.minTimestamp;
        _maxTimestamp = result.maxTimestamp;
        emit timeRangeChanged();
    }
    emit sampleCountChanged();
    if (_startTime != result.startTime) {
        _startTime = result.startTime;
        emit startTimeChanged();
    }

    // Set last, so that whoever waits for completion finds the time range and start time in place
    // as well.
    _parseComplete = true;
    emit parseCompleteChanged();
}

// Gives nullptr for an unknown field. The pointer leads into _samples, so it must not be kept
// beyond a clear() or a newly adopted log.
const LogSeries *LogFileParser::_series(const QString &fieldName) const
{
    const auto it = _samples.constFind(fieldName);
    return it == _samples.cend() ? nullptr : &it.value();
}

// Wraps each sample in a QVariant, which is costly for a long series; fieldSamplesFiltered gives a
// thinned window instead.
QVariantList LogFileParser::fieldSamples(const QString &fieldName) const
{
    QVariantList points;
    if (const LogSeries *series = _series(fieldName)) {
        points.reserve(series->size());
        for (const QPointF &p : *series) {
            points.append(QVariant::fromValue(p));
        }
    }
    return points;
}

QVariantList LogFileParser::fieldSamplesFiltered(const QString &fieldName, double minX, double maxX, int pixelWidth) const
{
    QVariantList points;
    const LogSeries *series = _series(fieldName);
    // Written as a negated comparison so that a window with a NaN edge is turned away along with
    // an empty or reversed one.
    if (!series || pixelWidth <= 0 || !(minX < maxX)) {
        return points;
    }
    const QList<QPointF> thinned = LogSeriesThinning::thin(*series, *_indexCache->indexFor(fieldName, *series), minX, maxX, pixelWidth);
    points.reserve(thinned.size());
    for (const QPointF &point : thinned) {
        points.append(QVariant::fromValue(point));
    }
    return points;
}

// Returned by value, so the caller can go on using it after the parser has dropped the log. An
// unknown field gives an empty series.
LogSeries LogFileParser::seriesCopy(const QString &fieldName) const
{
    const LogSeries *series = _series(fieldName);
    return series ? *series : LogSeries();
}

QVariantMap LogFileParser::fieldMinMax(const QString &fieldName) const
{
    const LogSeries *series = _series(fieldName);
    if (!series || series->isEmpty()) {
        return {};
    }
    double min = std::numeric_limits<double>::max();
    double max = -std::numeric_limits<double>::max();
    // Walks the whole series on each call. A NaN fails both comparisons and so does not affect the
    // result.
    for (const QPointF &p : *series) {
        if (p.y() < min) min = p.y();
        if (p.y() > max) max = p.y();
    }
    return {{QStringLiteral("min"), min}, {QStringLiteral("max"), max}};
}

double LogFileParser::fieldValueAt(const QString &fieldName, double timestampSeconds) const
{
    const LogSeries *series = _series(fieldName);
    if (!series || series->isEmpty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The sample nearest in time wins, without interpolation, and times outside the series take
    // its first or last value. With samples at 1 and 2 seconds, 1.6 gives the later value, while
    // the tie at 1.5 goes to the earlier one.
    const qsizetype i = lowerBoundX(*series, timestampSeconds);
    if (i == 0) {
        return series->first().y();
    }
    if (i >= series->size()) {
        return series->last().y();
    }
    const QPointF after = series->at(i);
    const QPointF before = series->at(i - 1);
    return (after.x() - timestampSeconds) < (timestampSeconds - before.x()) ? after.y() : before.y();
}

QString LogFileParser::modeAt(double timestampSeconds) const
{
    // Stretches in time order allow a direct lookup. A stretch's colour is an index into the
    // timeline's keys, which are the mode names; a negative index means that no mode covers this
    // time.
    if (_modeTimeline.monotonic) {
        const qsizetype i = _modeTimeline.stretchAt(timestampSeconds);
        return i < 0 ? QString() : _modeTimeline.keys.value(_modeTimeline.stretches[size_t(i)].colour);
    }
    // Segments out of time order (a clock that went backwards): the first in the list's order.
    for (const QVariant &entry : _modeSegments) {
        // Both ends belong to the segment, so where two segments touch the earlier entry in the
        // list wins.
        const QVariantMap segment = entry.toMap();
        if (segment.value(QStringLiteral("start")).toDouble() <= timestampSeconds
            && timestampSeconds <= segment.value(QStringLiteral("end")).toDouble()) {
            return segment.value(QStringLiteral("mode")).toString();
        }
    }
    return QString();
}

QString LogFileParser::modeColor(const QString &modeName) const
{
    // An unknown mode gets the first colour. The palette has 12 entries, so the thirteenth mode,
    // index 12, wraps round to 0 and shares it.
    const auto it = _modeIndex.constFind(modeName);
    const int index = it == _modeIndex.cend() ? 0 : it.value() % kModePaletteSize;
    return QString::fromLatin1(kModePalette[index]);
}

// Gives a half-open range of indexes, valid for _eventTimes and _events alike because both hold
// the same events in the same order. Times 8 to 12 inclusive match for a cursor at 10 and a
// threshold of 2. A negative or NaN threshold counts as 0.
std::pair<qsizetype, qsizetype> LogFileParser::_eventsWithin(double timestampSeconds, double thresholdSeconds) const
{
    const double threshold = thresholdSeconds > 0 ? thresholdSeconds : 0;
    const double from = timestampSeconds - threshold;
    const double to = timestampSeconds + threshold;
    const auto begin = std::lower_bound(_eventTimes.cbegin(), _eventTimes.cend(), from);
    auto end = begin;
    // Steps through the matches one by one, so the cost grows with the number of events in the
    // window and not with the whole log.
    while (end != _eventTimes.cend() && !(*end > to)) {
        ++end;
    }
    return {qsizetype(begin - _eventTimes.cbegin()), qsizetype(end - _eventTimes.cbegin())};
}

QVariantList LogFileParser::eventsNear(double timestampSeconds, double thresholdSeconds, int limit) const
{
    auto [begin, end] = _eventsWithin(timestampSeconds, thresholdSeconds);
    // A negative limit means no limit.
    if (limit >= 0 && end - begin > limit) {
        // The `limit` nearest to the cursor, still in the list's order.
        qsizetype low = std::lower_bound(_eventTimes.cbegin() + begin, _eventTimes.cbegin() + end, timestampSeconds)
                        - _eventTimes.cbegin();
        qsizetype high = low;
        // Grows a range outwards from the cursor, each time towards the nearer neighbour, the
        // earlier one on a tie. For times 8, 9.5, 11 and 11.5 with the cursor at 10 and a limit of
        // 2, it takes 9.5, then 11. It cannot run out of events, since the window holds more than
        // the limit.
        while (high - low < limit) {
            const bool takeLow = low > begin
                                 && (high >= end || timestampSeconds - _eventTimes[size_t(low - 1)] <= _eventTimes[size_t(high)] - timestampSeconds);
            if (takeLow) {
                --low;
            } else {
                ++high;
            }
        }
        begin = low;
        end = high;
    }
    return _events.mid(begin, end - begin);
}

// Counts all events in the window, including those a limit in eventsNear would leave out, and
// copies none of them.
int LogFileParser::eventCountNear(double timestampSeconds, double thresholdSeconds) const
{
    const auto [begin, end] = _eventsWithin(timestampSeconds, thresholdSeconds);
    return int(end - begin);
}

// Works on the result alone, so it can run on the worker or within _adopt.
void LogFileParser::prepareTimelines(LogParseResult &result)
{
    result.modeTimeline = LogTimeline::fromModeSegments(result.modeSegments);
    result.dropoutTimeline = LogTimeline::fromDropouts(result.dropouts);
    result.eventTimeline = LogTimeline::fromEvents(result.events);
    result.eventTimes.clear();
    result.eventTimes.reserve(size_t(result.events.size()));
    const QString timeKey = QStringLiteral("time");
    for (const QVariant &event : std::as_const(result.events)) {
        // Each event adds exactly one time, even one without a "time" entry, which counts as 0.
        // Skipping it would shift the later indexes against the event list.
        result.eventTimes.push_back(event.toMap().value(timeKey).toDouble());
    }
}

void LogFileParser::prepareForPage(LogParseResult &result)
{
    // A temporary parser lends its track search to the worker, so the object the page uses is not
    // touched from this thread. Handing it the samples copies no points, as the hash is implicitly
    // shared.
    LogFileParser scratch;
    scratch._samples = result.samples;
    // Must run before the three field names are read: the search sets them as a side effect.
    result.gpsPath = scratch.gpsPath();
    result.gpsLatField = scratch._gpsLatField;
    result.gpsLonField = scratch._gpsLonField;
    result.gpsAltField = scratch._gpsAltField;
    // The altitude series is indexed ahead of time; _adopt puts the index into the cache under the
    // same name.
    if (const LogSeries *altitude = scratch._series(result.gpsAltField); altitude && !altitude->isEmpty()) {
        result.extremaIndexes.insert(result.gpsAltField, std::make_shared<const LogSeriesExtremaIndex>(*altitude));
    }
    prepareTimelines(result);
    // Tells _adopt not to build the timelines again and gpsPath() to return the stored track.
    result.pageReady = true;
}

// Although const, it records the fields of the track it finds, which gpsCoordAt() and
// gpsAltitudeFieldName() depend on. Unless the track was prepared, each call searches anew,
// because the path found here is not stored.
QVariantList LogFileParser::gpsPath() const
{
    if (_gpsPathReady) {
        return _gpsPath;
    }
    for (const GpsCandidate &candidate : kGpsCandidates) {
        const LogSeries *lat = _series(QString::fromLatin1(candidate.lat));
        const LogSeries *lon = _series(QString::fromLatin1(candidate.lon));
        if (!lat || !lon || lat->isEmpty() || lon->isEmpty()) {
            continue;
        }
        const LogSeries *status = candidate.status ? _series(QString::fromLatin1(candidate.status)) : nullptr;
        // Latitude and longitude are paired by index, so the shorter series sets how far the pairs
        // go.
        const qsizetype n = std::min(lat->size(), lon->size());
        qCDebug(LogFileParserLog) << "gpsPath: found candidate" << candidate.lat << n << "samples, first"
                                  << lat->first().y() << lon->first().y();
        // Decides whether sample k is a real position. A sample without a status entry is let
        // through. The negated range checks also refuse NaN, and a point at 0, 0 is taken as no
        // position.
        const auto usable = [&](qsizetype k, double &la, double &lo) {
            if (status && k < status->size() && status->at(k).y() < kMinimumFixStatus) {
                return false;
            }
            la = lat->at(k).y();
            lo = lon->at(k).y();
            if (!(la >= -90 && la <= 90) || !(lo >= -180 && lo <= 180)) {
                return false;
            }
            return !(std::abs(la) <= 1e-12 && std::abs(lo) <= 1e-12);
        };
        // The map draws a few thousand points at most: fixes closer to the last kept one than a
        // small share of the track's extent add nothing visible. Thinned here, a log of millions
        // of fixes hands QML one short array.
        double north = -90, south = 90, west = 180, east = -180;
        qsizetype valid = 0;
        for (qsizetype k = 0; k < n; ++k) {
            double la = 0, lo = 0;
            if (usable(k, la, lo)) {
                north = std::max(north, la);
                south = std::min(south, la);
                east = std::max(east, lo);
                west = std::min(west, lo);
                ++valid;
            }
        }
        // A track 0.4096 degrees across gives a step of 0.0001 degrees. Without a valid point the
        // extent still has its inverted starting values and means nothing; the next loop's `valid
        // > 0` keeps it from being used.
        const double step = std::max(north - south, east - west) / double(kTrackResolution);
        QList<QGeoCoordinate> kept;
        double lastLa = 0, lastLo = 0;
        qsizetype lastIndex = -1;
        for (qsizetype k = 0; k < n && valid > 0; ++k) {
            double la = 0, lo = 0;
            if (!usable(k, la, lo)) {
                continue;
            }
            lastIndex = k;
            // Moving more than a step in either direction is enough. The first usable point is
            // kept regardless, so a vehicle that never moved, with a step of 0, still yields one
            // point.
            if (kept.isEmpty() || std::abs(la - lastLa) > step || std::abs(lo - lastLo) > step) {
                kept.append(QGeoCoordinate(la, lo));
                lastLa = la;
                lastLo = lo;
            }
        }
        if (lastIndex >= 0) {
            // The track ends where the vehicle was last seen.
            const QGeoCoordinate last(lat->at(lastIndex).y(), lon->at(lastIndex).y());
            if (kept.constLast() != last) {
                kept.append(last);
            }
        }
        QVariantList path;
        // Rounded up, so that the regular picks stay within the limit: 20000 kept points give a
        // stride of 3 and 6667 picks.
        const qsizetype stride = std::max<qsizetype>(1, (kept.size() + kMaxTrackPoints - 1) / kMaxTrackPoints);
        path.reserve(kept.size() / stride + 2);
        for (qsizetype k = 0; k < kept.size(); k += stride) {
            path.append(QVariant::fromValue(kept.at(k)));
        }
        // The stride can step over the end of the track. With 20000 points the last pick is 19998,
        // so 19999 is added; with a stride of 1 the end is already there.
        if (stride > 1 && (kept.size() - 1) % stride != 0) {
            path.append(QVariant::fromValue(kept.constLast()));
        }
        qCDebug(LogFileParserLog) << "gpsPath: valid points after filter:" << path.size();
        if (path.isEmpty()) {
            qCDebug(LogFileParserLog) << "gpsPath: all" << n << "points filtered out for candidate" << candidate.lat;
            // Series that exist but hold no usable point do not end the search; the next source
            // gets its turn.
            continue;
        }
        // Recorded once a source has given a path, so that the position at the cursor comes from
        // the same series as the drawn track.
        _gpsLatField = QString::fromLatin1(candidate.lat);
        _gpsLonField = QString::fromLatin1(candidate.lon);
        const LogSeries *alt = _series(QString::fromLatin1(candidate.alt));
        // A track without altitude is still a track: the name just stays empty.
        _gpsAltField = alt && !alt->isEmpty() ? QString::fromLatin1(candidate.alt) : QString();
        return path;
    }
    qCDebug(LogFileParserLog) << "gpsPath: no GPS data found; available fields containing 'lat' or 'lon':";
    for (auto it = _samples.cbegin(); it != _samples.cend(); ++it) {
        if (it.key().contains(QLatin1String("lat"), Qt::CaseInsensitive)
            || it.key().contains(QLatin1String("lon"), Qt::CaseInsensitive)) {
            qCDebug(LogFileParserLog) << "  " << it.key() << it.value().size()
                                      << (it.value().isEmpty() ? qQNaN() : it.value().first().y());
        }
    }
    return {};
}

// Empty until a track is known, either from a prepared result or from a call of gpsPath(), and
// also when the track has no altitude.
QString LogFileParser::gpsAltitudeFieldName() const
{
    return _gpsAltField;
}

QVariantMap LogFileParser::gpsCoordAt(double timestampSeconds) const
{
    // Without a track there is no position, and the map returned is empty; callers must check for
    // that before they read the coordinates.
    if (_gpsLatField.isEmpty() || _gpsLonField.isEmpty()) {
        return {};
    }
    const LogSeries *lat = _series(_gpsLatField);
    const LogSeries *lon = _series(_gpsLonField);
    if (!lat || !lon || lat->isEmpty() || lon->isEmpty()) {
        return {};
    }
    const qsizetype n = lat->size();
    qsizetype lo = lowerBoundX(*lat, timestampSeconds);
    if (lo >= n) {
        lo = n - 1;
    }
    // Picks the nearer of the two neighbouring fixes. With fixes at 10 and 11 seconds, 10.4 steps
    // back to the first, while the tie at 10.5 stays with the later one. Times past the end have
    // already been moved to the last fix.
    if (lo > 0 && lat->at(lo).x() - timestampSeconds > timestampSeconds - lat->at(lo - 1).x()) {
        --lo;
    }
    // The longitude comes from the latitude's index and not from a search of its own, so both
    // belong to one fix; the bound covers a shorter longitude series. The fix is returned as
    // logged, without gpsPath()'s filter.
    return {{QStringLiteral("latitude"), lat->at(lo).y()},
            {QStringLiteral("longitude"), lon->at(std::min(lo, lon->size() - 1)).y()}};
}
