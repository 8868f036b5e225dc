/*
 * Reads a DataFlash log into a ParseResult and publishes it to QML. readFile loads the bytes and
 * readBuffer walks them, with handleRecord collecting parameters, messages, events, mode segments
 * and series in a WalkState. parseFile does this in the calling thread, parseFileAsync in the
 * global thread pool; both clear the old data first and end in _adopt or _setError. A generation
 * counter makes sure that only the latest request is published. The query methods at the end
 * search the adopted result.
 */
#include "APMDataFlashLogParser.h"

#include "APMDataFlashUtility.h"
#include "DataFlashVocabulary.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFutureWatcher>
#include <QtCore/QSet>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(APMDataFlashLogParserLog, "AnalyzeView.APMDataFlashLogParser")

namespace {

constexpr const char *kParserContext = "APMDataFlashLogParser";

QString parserTr(const char *text)
{
    return QCoreApplication::translate(kParserContext, text);
}

// Scratch data of one walk over a log. Each readBuffer call has its own, so reads on different
// threads share nothing through it.
struct WalkState
{
    APMDataFlashLogParser::ParseResult result;
    // Message type, then column name, to the full field name such as "ATT.Roll". Filled before the
    // walk, so handleRecord doesn't have to join strings for each value.
    QHash<uint8_t, QHash<QString, QString>> names;
    QSet<QString> available;
    // The part of available that has at least one numeric value at a known time.
    QSet<QString> plottable;
    // Set by the first MODE record that has a time; modeStart and modeName hold nothing useful
    // before that.
    bool modeOpen = false;
    double modeStart = -1;
    QString modeName;
};

// Adds one record to the state. Records must come in log order, since the vehicle type and the
// open mode carry over from earlier ones.
void handleRecord(WalkState &state, uint8_t type, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format)
{
    namespace V = DataFlashVocabulary;
    const QMap<QString, QVariant> record = APMDataFlashUtility::parseMessage(payload, length, format);
    // A record that yields no fields is ignored altogether and not counted in sampleCount.
    if (record.isEmpty()) {
        return;
    }
    auto &r = state.result;
    const double t = V::recordTime(record);
    if (t >= 0) {
        // A negative minimum means that no time has been seen yet. Times 12, 10 and 15 give a
        // range from 10 to 15.
        if (r.minTimestamp < 0 || t < r.minTimestamp) r.minTimestamp = t;
        if (t > r.maxTimestamp) r.maxTimestamp = t;
    }

    const QString &name = format.name;
    if (name == QLatin1String("PARM")) {
        const QString parameter = record.value(QStringLiteral("Name")).toString();
        const auto value = record.constFind(QStringLiteral("Value"));
        if (!parameter.isEmpty()) {
            // The value comes from the Value column, or from Val where the record has no Value.
            r.parameters.append(QVariantMap{{QStringLiteral("name"), parameter},
                                            {QStringLiteral("value"), value != record.cend() ? *value : record.value(QStringLiteral("Val"))}});
        }
    } else if (name == QLatin1String("MSG")) {
        const QString text = record.value(QStringLiteral("Message")).toString();
        // The first text that reveals a vehicle type settles it; later messages can't change it.
        if (r.detectedVehicleType.isEmpty()) {
            r.detectedVehicleType = V::vehicleTypeFromText(text);
        }
        if (!text.isEmpty()) {
            r.messages.append(QVariantMap{{QStringLiteral("time"), t}, {QStringLiteral("text"), text}});
        }
    } else if (name == QLatin1String("MODE")) {
        const QString text = record.value(QStringLiteral("Mode")).toString();
        bool isNumber = false;
        const int number = text.toInt(&isNumber);
        // A numeric mode is named by the vehicle type found so far, while a textual mode is used
        // as it stands.
        const QString mode = isNumber ? V::flightModeName(r.detectedVehicleType, number)
                                      : (text.isEmpty() ? parserTr("Unknown") : text);
        V::appendEvent(r.events, t, QStringLiteral("mode"), parserTr("Mode: %1").arg(mode));
        if (t >= 0) {
            // A new mode closes the one before it: modes at 10 and 25 give a segment from 10 to
            // 25. If both have the same time, the earlier one leaves no segment.
            if (state.modeOpen && t > state.modeStart) {
                r.modeSegments.append(QVariantMap{{QStringLiteral("mode"), state.modeName},
                                                  {QStringLiteral("start"), state.modeStart},
                                                  {QStringLiteral("end"), t}});
            }
            state.modeOpen = true;
            state.modeStart = t;
            state.modeName = mode;
        }
    } else if (name == QLatin1String("ERR")) {
        V::appendEvent(r.events, t, QStringLiteral("error"),
                       V::errorText(record.value(QStringLiteral("Subsys")).toInt(), record.value(QStringLiteral("ECode")).toInt(),
                                    kParserContext));
    } else if (name == QLatin1String("EV")) {
        const auto id = record.constFind(QStringLiteral("Id"));
        const int event = (id != record.cend() ? *id : record.value(QStringLiteral("Event"))).toInt();
        V::appendEvent(r.events, t, QStringLiteral("event"), V::eventText(event, kParserContext));
    }

    ++r.sampleCount;
    // Reached by the special records above as well, so the columns of PARM or MODE also become
    // fields.
    const QHash<QString, QString> &columns = state.names[type];
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const auto field = columns.constFind(it.key());
        if (field == columns.cend()) {
            continue;
        }
        state.available.insert(field.value());
        // A text value, or any value in a record without a time, makes its field available but
        // adds no point to a series.
        if (t >= 0 && V::isNumeric(it.value())) {
            r.samples[field.value()].append(QPointF(t, it.value().toDouble()));
            state.plottable.insert(field.value());
        }
    }
}

QStringList sortedNames(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    // A QSet has no dependable order; sorting gives QML the same list each time.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

APMDataFlashLogParser::APMDataFlashLogParser(QObject *parent)
    : QObject(parent)
{
    qCDebug(APMDataFlashLogParserLog) << "created" << this;
}

APMDataFlashLogParser::~APMDataFlashLogParser()
{
    qCDebug(APMDataFlashLogParserLog) << "destroyed" << this;
}

// Each failure returns a text with ok still false. Nothing is signalled from here, as there is no
// object to signal from and the caller may be a worker thread.
APMDataFlashLogParser::ParseResult APMDataFlashLogParser::readFile(const QString &filePath)
{
    ParseResult result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.errorMessage = parserTr("Failed to open DataFlash file");
        return result;
    }
    if (file.size() <= 0) {
        result.errorMessage = parserTr("DataFlash file is empty");
        return result;
    }
    // Read rather than mapped: a file truncated by another process cannot fault the reader.
    const QByteArray content = file.readAll();
    if (content.isEmpty()) {
        result.errorMessage = parserTr("Failed to memory-map DataFlash file");
        return result;
    }
    // content lives until this call has returned, so the raw pointer stays valid for the whole
    // walk.
    return readBuffer(content.constData(), content.size());
}

// Goes over the bytes twice: first for the FMT messages that describe the record layouts, then for
// the records, which can't be decoded without them.
APMDataFlashLogParser::ParseResult APMDataFlashLogParser::readBuffer(const char *data, qint64 size)
{
    WalkState state;
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFmtMessages(data, size, formats)) {
        state.result.errorMessage = parserTr("No valid FMT messages were found");
        // The result is a member of state, not a local of its own, so it would be copied without
        // the explicit move.
        return std::move(state.result);
    }
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        QHash<QString, QString> &columns = state.names[it.key()];
        columns.reserve(it->columns.size());
        for (const QString &column : it->columns) {
            columns.insert(column, it->name + QLatin1Char('.') + column);
        }
    }
    APMDataFlashUtility::iterateMessages(data, size, formats,
        [&state](uint8_t type, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            handleRecord(state, type, payload, length, format);
            return true;
        });
    // No later record closes the last mode, so it ends at the latest time in the log: started at
    // 25 in a log up to 40, it runs from 25 to 40. Equal times are accepted here, so a mode set at
    // the very end still gets a segment, of zero length.
    if (state.modeOpen && state.result.maxTimestamp >= state.modeStart) {
        state.result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), state.modeName},
                                                     {QStringLiteral("start"), state.modeStart},
                                                     {QStringLiteral("end"), state.result.maxTimestamp}});
    }
    state.result.availableFields = sortedNames(state.available);
    state.result.plottableFields = sortedNames(state.plottable);
    // Formats alone are enough for success; a log without any decodable records gives ok with
    // empty lists.
    state.result.ok = true;
    return std::move(state.result);
}

bool APMDataFlashLogParser::parseFile(const QString &filePath)
{
    // Makes an asynchronous parse that is still running stale, so that its late result can't
    // replace this one.
    ++_generation;
    clear();
    ParseResult result = readFile(filePath);
    if (!result.ok) {
        _setError(result.errorMessage);
        return false;
    }
    _adopt(std::move(result));
    qCDebug(APMDataFlashLogParserLog) << "Parsed fields" << _result.availableFields.size() << "parameters"
                                      << _result.parameters.size() << "events" << _result.events.size();
    return true;
}

// Returns at once with the old data already cleared. If a second call follows before the first has
// finished, the first holds generation 1 and finds _generation at 2, so only the second is
// published.
void APMDataFlashLogParser::parseFileAsync(const QString &filePath)
{
    const quint64 generation = ++_generation;
    clear();
    auto *watcher = new QFutureWatcher<ParseResult>(this);
    // Connected before setFuture, so that even a very quick parse can't finish unnoticed. With
    // this as context, the lambda runs in the parser's thread and may touch its members.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, filePath, generation]() {
        ParseResult result = watcher->future().takeResult();
        // Deleted later because the watcher is still emitting the signal that led here.
        watcher->deleteLater();
        // A superseded parse ends silently, without parseFileFinished.
        if (generation != _generation) {
            return;
        }
        if (result.ok) {
            _adopt(std::move(result));
            emit parseFileFinished(filePath, true, QString());
        } else {
            _setError(result.errorMessage);
            emit parseFileFinished(filePath, false, result.errorMessage);
        }
    });
    // The task captures the path alone, so it can run to its end even if the parser is destroyed
    // meanwhile.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [filePath]() { return readFile(filePath); }));
}

void APMDataFlashLogParser::_setError(const QString &error)
{
    if (_parseError != error) {
        _parseError = error;
        emit parseErrorChanged();
    }
    if (!error.isEmpty()) {
        qCWarning(APMDataFlashLogParserLog) << error;
    }
}

// Replaces the whole result before the first signal, so a handler that reads several properties
// sees values of one log.
void APMDataFlashLogParser::_adopt(ParseResult &&result)
{
    const double minTimestamp = _result.minTimestamp;
    const double maxTimestamp = _result.maxTimestamp;
    _result = std::move(result);
    emit availableFieldsChanged();
    emit plottableFieldsChanged();
    emit parametersChanged();
    emit eventsChanged();
    emit messagesChanged();
    emit modeSegmentsChanged();
    emit detectedVehicleTypeChanged();
    // The old range was saved above because the move overwrites it. After clear() it is -1 to -1,
    // so a log without any times emits nothing here.
    if (minTimestamp != _result.minTimestamp || maxTimestamp != _result.maxTimestamp) {
        emit timeRangeChanged();
    }
    emit sampleCountChanged();
    // Comes last, so that QML waiting for parseComplete finds everything else in place.
    _parseComplete = true;
    emit parseCompleteChanged();
}

void APMDataFlashLogParser::clear()
{
    // Withdrawn first, so handlers of the signals below no longer see a complete parse while the
    // data goes away. Each property is signalled only if it really changes.
    if (_parseComplete) { _parseComplete = false; emit parseCompleteChanged(); }
    if (!_parseError.isEmpty()) { _parseError.clear(); emit parseErrorChanged(); }
    ParseResult &r = _result;
    if (!r.availableFields.isEmpty()) { r.availableFields.clear(); emit availableFieldsChanged(); }
    if (!r.parameters.isEmpty()) { r.parameters.clear(); emit parametersChanged(); }
    if (!r.events.isEmpty()) { r.events.clear(); emit eventsChanged(); }
    if (!r.messages.isEmpty()) { r.messages.clear(); emit messagesChanged(); }
    if (!r.modeSegments.isEmpty()) { r.modeSegments.clear(); emit modeSegmentsChanged(); }
    if (!r.detectedVehicleType.isEmpty()) { r.detectedVehicleType.clear(); emit detectedVehicleTypeChanged(); }
    if (!r.plottableFields.isEmpty()) { r.plottableFields.clear(); emit plottableFieldsChanged(); }
    // The series have no property and no signal; QML has to call fieldSamples again after a new
    // parse.
    r.samples.clear();
    if (r.minTimestamp != -1 || r.maxTimestamp != -1) {
        r.minTimestamp = -1;
        r.maxTimestamp = -1;
        emit timeRangeChanged();
    }
    if (r.sampleCount != 0) { r.sampleCount = 0; emit sampleCountChanged(); }
    r.ok = false;
    r.errorMessage.clear();
}

// Gives points with the time as x and the value as y, or an empty list for a field without a
// series.
QVariantList APMDataFlashLogParser::fieldSamples(const QString &fieldName) const
{
    QVariantList points;
    const auto it = _result.samples.constFind(fieldName);
    if (it != _result.samples.cend()) {
        points.reserve(it->size());
        for (const QPointF &p : *it) {
            points.append(QVariant::fromValue(p));
        }
    }
    return points;
}

// Returns the recorded value nearest in time, without interpolating, or NaN for a field without a
// series. Times outside the series get its first or last value.
double APMDataFlashLogParser::fieldValueAt(const QString &fieldName, double t) const
{
    const auto it = _result.samples.constFind(fieldName);
    if (it == _result.samples.cend() || it->isEmpty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const QList<QPointF> &series = *it;
    // The binary search needs ascending times; the points are in the order in which handleRecord
    // appended them.
    const auto after = std::lower_bound(series.cbegin(), series.cend(), t, [](const QPointF &p, double v) { return p.x() < v; });
    if (after == series.cbegin()) return series.first().y();
    if (after == series.cend()) return series.last().y();
    const auto before = after - 1;
    // With samples at 10 and 20, a time of 16 takes the later one (4 against 6). At 15 the
    // distances are equal and the earlier one wins.
    return (after->x() - t) < (t - before->x()) ? after->y() : before->y();
}

QString APMDataFlashLogParser::modeAt(double t) const
{
    for (const QVariant &entry : _result.modeSegments) {
        const QVariantMap segment = entry.toMap();
        // Both ends count as inside and the first match wins: with segments 10 to 25 and 25 to 40,
        // time 25 still gives the first mode. A time outside all segments gives an empty string.
        if (segment.value(QStringLiteral("start")).toDouble() <= t && t <= segment.value(QStringLiteral("end")).toDouble()) {
            return segment.value(QStringLiteral("mode")).toString();
        }
    }
    return QString();
}

QVariantList APMDataFlashLogParser::eventsNear(double t, double threshold) const
{
    if (!(threshold > 0)) {
        threshold = 0; // negative and NaN thresholds alike
    }
    const QString timeKey = QStringLiteral("time");
    // Finds the start of the window by binary search, which needs the events in order of time. For
    // t = 100 and a threshold of 5, the events from 95 to 105 are returned, both ends included.
    const auto begin = std::lower_bound(_result.events.cbegin(), _result.events.cend(), t - threshold,
                                        [&](const QVariant &e, double v) { return e.toMap().value(timeKey).toDouble() < v; });
    QVariantList near;
    for (auto it = begin; it != _result.events.cend() && it->toMap().value(timeKey).toDouble() <= t + threshold; ++it) {
        near.append(*it);
    }
    return near;
}
