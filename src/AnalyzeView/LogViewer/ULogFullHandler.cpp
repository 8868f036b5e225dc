/*
 * Turns the bytes of a ULog file into a LogParseResult. readULog feeds the bytes to a ULogReader
 * in growing steps, and the reader calls back into the handler, which writes through a pointer to
 * the caller's result. Formats are gathered by name first, resolved when the header is complete,
 * and then tied to message ids by subscriptions; each data record is split into scalar leaves
 * whose values go to per-name series. Series and parameter defaults stay in the handler until
 * finalize moves or merges them into the result, so a run that stops before finalize has no
 * samples in it.
 */
#include "ULogFullHandler.h"

#include "LogFileLoading.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>

MOX_LOGGING_CATEGORY(ULogFullHandlerLog, "AnalyzeView.ULogFullHandler")

namespace {

// Also the interval at which cancellation is checked and progress is reported.
constexpr qint64 kULogChunkSize = 65536;
// Bytes before the end of what the reader was given that it may still read: more than a message
// (a 3-byte header and up to 65535 bytes) and a sync marker.
constexpr qint64 kULogKeptBehind = qint64(256) << 10;
// Far above any real log (a few thousand fields), low enough that a hostile file declaring huge
// arrays in thousands of topics cannot exhaust memory through field names alone.
constexpr int kMaxLeaves = 1000000;
const QString kULogTimestamp = QStringLiteral("timestamp");
const QString kULogTimeUtc = QStringLiteral("time_utc_usec");
const QString kULogPadding = QStringLiteral("_padding");

QString ulogTr(const char *text)
{
    // The context is a fixed string, so translations of these texts must be filed under that name.
    return QCoreApplication::translate("LogFileParser", text);
}

template<typename T>
T ulogReadLE(const char *p)
{
    // Copied instead of dereferenced, because a field may start at any byte of a record and need
    // not be aligned for T. The caller has to check that sizeof(T) bytes are there.
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Decides whether a field is a plain value or names another format. "char" counts as primitive
// here although _basicType gives Other for it, which is how text gets listed without being
// sampled.
bool ulogIsPrimitive(const QString &typeName)
{
    static const QSet<QString> primitives = {
        QStringLiteral("int8_t"), QStringLiteral("uint8_t"), QStringLiteral("int16_t"), QStringLiteral("uint16_t"),
        QStringLiteral("int32_t"), QStringLiteral("uint32_t"), QStringLiteral("int64_t"), QStringLiteral("uint64_t"),
        QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("bool"), QStringLiteral("char"),
    };
    return primitives.contains(typeName);
}

// An unsigned 64-bit field of the top level or of a nested field (at baseOffset), read within the
// record's bytes; false when the field is missing, not an integer or out of the record.
bool ulogReadUInt64(const ULogData &data, int baseOffset, const ULogField *field, quint64 &value)
{
    // A negative arraySize marks a scalar and a negative offset a field without a known place, so
    // arrays and unplaced fields are refused.
    if (!field || field->offset < 0 || field->arraySize >= 0 || field->typeName != QLatin1String("uint64_t")) {
        return false;
    }
    // Widened so that the sum cannot overflow. With baseOffset 8 and a field offset of 16 the
    // value takes bytes 24 to 31, and the record must hold at least 32.
    const qint64 at = qint64(baseOffset) + field->offset;
    if (at + 8 > data.data.size()) {
        return false;
    }
    value = ulogReadLE<quint64>(data.data.constData() + at);
    return true;
}

QVariantMap ulogRangeMap(const char *startKey, double start, const char *endKey, double end)
{
    return {{QString::fromLatin1(startKey), start}, {QString::fromLatin1(endKey), end}};
}

} // namespace

// Keeps only the pointer, so the result must outlive the handler.
ULogFullHandler::ULogFullHandler(LogParseResult *result)
    : _result(result)
{
    _result->firmwareKind = LogParseResult::FirmwarePX4;
}

QString ULogFullHandler::navigationStateName(int state)
{
    switch (state) {
    case 0: return QStringLiteral("Manual");
    case 1: return QStringLiteral("Altitude");
    case 2: return QStringLiteral("Position");
    case 3: return QStringLiteral("Mission");
    case 4: return QStringLiteral("Hold");
    case 5: return QStringLiteral("Return");
    case 6: return QStringLiteral("Position Slow");
    case 8: return QStringLiteral("Altitude Cruise");
    case 10: return QStringLiteral("Acro");
    case 12: return QStringLiteral("Descend");
    case 13: return QStringLiteral("Termination");
    case 14: return QStringLiteral("Offboard");
    case 15: return QStringLiteral("Stabilized");
    case 17: return QStringLiteral("Takeoff");
    case 18: return QStringLiteral("Land");
    case 19: return QStringLiteral("Follow Target");
    case 20: return QStringLiteral("Precision Land");
    case 21: return QStringLiteral("Orbit");
    case 22: return QStringLiteral("VTOL Takeoff");
    // Numbers without a case, such as 7, 9, 11 and 16, still get a distinct label: 7 gives "Mode
    // 7".
    default: return QStringLiteral("Mode %1").arg(state);
    }
}

void ULogFullHandler::fileHeader(quint64 timestamp)
{
    // Microseconds to seconds, the unit of all times in the result: 2500000 becomes 2.5. data()
    // uses this as the lower bound for sample times.
    _fileStart = double(timestamp) / 1000000.0;
}

void ULogFullHandler::messageFormat(const ULogMessageFormatPtr &format)
{
    if (format) {
        // A second format of the same name replaces the first.
        _formats.insert(format->name(), format);
    }
}

ULogFullHandler::BasicType ULogFullHandler::_basicType(const QString &t)
{
    if (t == QLatin1String("float")) return BasicType::Float;
    if (t == QLatin1String("double")) return BasicType::Double;
    if (t == QLatin1String("int8_t")) return BasicType::Int8;
    if (t == QLatin1String("uint8_t")) return BasicType::UInt8;
    if (t == QLatin1String("int16_t")) return BasicType::Int16;
    if (t == QLatin1String("uint16_t")) return BasicType::UInt16;
    if (t == QLatin1String("int32_t")) return BasicType::Int32;
    if (t == QLatin1String("uint32_t")) return BasicType::UInt32;
    if (t == QLatin1String("int64_t")) return BasicType::Int64;
    if (t == QLatin1String("uint64_t")) return BasicType::UInt64;
    if (t == QLatin1String("bool")) return BasicType::Bool;
    return BasicType::Other;
}

// Zero for Other doubles as the mark of a leaf that has no numeric value; data() relies on it.
int ULogFullHandler::_basicSize(BasicType type)
{
    switch (type) {
    case BasicType::Int8: case BasicType::UInt8: case BasicType::Bool: return 1;
    case BasicType::Int16: case BasicType::UInt16: return 2;
    case BasicType::Int32: case BasicType::UInt32: case BasicType::Float: return 4;
    case BasicType::Int64: case BasicType::UInt64: case BasicType::Double: return 8;
    case BasicType::Other: return 0;
    }
    return 0;
}

// Converts one value to the double that series and parameters hold. The caller must have checked
// that _basicSize(type) bytes are available. 64-bit integers beyond 2^53 may be rounded.
double ULogFullHandler::_read(const char *p, BasicType type)
{
    switch (type) {
    case BasicType::Int8: return ulogReadLE<int8_t>(p);
    case BasicType::UInt8: return ulogReadLE<uint8_t>(p);
    case BasicType::Bool: return ulogReadLE<uint8_t>(p);
    case BasicType::Int16: return ulogReadLE<int16_t>(p);
    case BasicType::UInt16: return ulogReadLE<uint16_t>(p);
    case BasicType::Int32: return ulogReadLE<int32_t>(p);
    case BasicType::UInt32: return ulogReadLE<uint32_t>(p);
    case BasicType::Int64: return double(ulogReadLE<int64_t>(p));
    case BasicType::UInt64: return double(ulogReadLE<uint64_t>(p));
    case BasicType::Float: return ulogReadLE<float>(p);
    case BasicType::Double: return ulogReadLE<double>(p);
    case BasicType::Other: break;
    }
    return std::nan("");
}

// Splits the key at its first space: "int32_t ABC" gives the type "int32_t" and the name "ABC". A
// key without a space or with nothing after it is dropped. Each call appends an entry, so a name
// that is reported twice appears twice in the list.
void ULogFullHandler::parameter(const QString &key, const QByteArray &value)
{
    // The key is "<type> <name>".
    const qsizetype space = key.indexOf(QLatin1Char(' '));
    const QString name = space < 0 ? QString() : key.mid(space + 1);
    if (name.isEmpty()) {
        return;
    }
    const QString typeName = key.left(space);
    const BasicType type = _basicType(typeName);
    // Stays invalid when the type is not numeric or the bytes are too few; the parameter is still
    // listed, and finalize does not mark it as default.
    QVariant parsed;
    if (type != BasicType::Other && value.size() >= _basicSize(type)) {
        parsed = _read(value.constData(), type);
    }
    _result->parameters.append(QVariantMap{{QStringLiteral("name"), name},
                                           {QStringLiteral("value"), parsed},
                                           {QStringLiteral("isFloat"), type == BasicType::Float}});
}

void ULogFullHandler::parameterDefault(uint8_t defaultTypes, const QString &key, const QByteArray &value)
{
    const qsizetype space = key.indexOf(QLatin1Char(' '));
    const QString name = space < 0 ? QString() : key.mid(space + 1);
    // Only defaults with the lowest bit set are kept: 1 and 3 pass, 2 is ignored.
    if (name.isEmpty() || !(defaultTypes & 0x1)) {
        return;
    }
    const BasicType type = _basicType(key.left(space));
    if (type == BasicType::Other || value.size() < _basicSize(type)) {
        return;
    }
    // Held apart by name until finalize, so it does not matter whether a default arrives before or
    // after its parameter. The last one for a name wins.
    _parameterDefaults.insert(name, _read(value.constData(), type));
}

// Resolving has to wait until here because a format may contain others by name, and those can be
// declared later. Offsets are used only from resolved formats, and data() drops records until the
// flag is set.
void ULogFullHandler::headerComplete()
{
    _headerComplete = true;
    for (const ULogMessageFormatPtr &format : std::as_const(_formats)) {
        QString error;
        if (!format->resolve(_formats, error)) {
            // The topic's records are then skipped: its layout is unknown.
            qCWarning(ULogFullHandlerLog) << "ULog parse error:" << error;
        }
    }
}

void ULogFullHandler::addLoggedMessage(const ULogSubscription &subscription)
{
    const auto format = _formats.constFind(subscription.messageName);
    // Without an entry for the message id, data() ignores the records of this topic.
    if (format == _formats.cend()) {
        return;
    }
    Subscription entry;
    entry.format = format.value();
    entry.multiId = subscription.multiId;
    entry.messageName = subscription.messageName;
    // Only the format is attached now. The leaves are built with the first record, so a topic that
    // is subscribed but never logged adds no field names.
    _subscriptions.insert(subscription.msgId, entry);
}

void ULogFullHandler::logging(uint8_t level, quint64 timestamp, const QString &message)
{
    if (message.isEmpty()) {
        return;
    }
    const double t = double(timestamp) / 1000000.0;
    _result->messages.append(QVariantMap{{QStringLiteral("time"), t}, {QStringLiteral("text"), message}});
    QString type;
    // The level is compared as an ASCII digit, and lower digits are more severe: '3' gives an
    // error event, '4' a warning, and '6' stays in the message list only.
    if (level == '4') {
        type = QStringLiteral("warning");
    } else if (level < '4') {
        type = QStringLiteral("error");
    }
    if (!type.isEmpty()) {
        _result->events.append(QVariantMap{{QStringLiteral("time"), t},
                                           {QStringLiteral("type"), type},
                                           {QStringLiteral("description"), message}});
    }
}

void ULogFullHandler::dropout(uint16_t durationMs)
{
    // A dropout carries only a duration, so it is placed after the last record time. With 10.0 s
    // as that time and 250 ms it spans 10.0 to 10.25. Before the first timed record there is
    // nothing to anchor it to, and it is skipped.
    if (_lastTime >= 0) {
        _result->dropouts.append(ulogRangeMap("start", _lastTime, "end", _lastTime + durationMs / 1000.0));
    }
}

void ULogFullHandler::error(const QString &message, bool recoverable)
{
    if (!recoverable) {
        // Checked by readULog after the last chunk; it then skips finalize. The first
        // unrecoverable message is the one reported, while recoverable ones are only logged.
        _fatalError = true;
        if (_result->errorMessage.isEmpty()) {
            _result->errorMessage = message;
        }
    }
    qCWarning(ULogFullHandlerLog) << "ULog parse error:" << message;
}

// Returns the index of a name and creates it on first use. _names, _series and _listed grow
// together, so one index is valid in all three. Appending may move the series in memory, so no
// reference into _series may be held across a call.
int ULogFullHandler::_nameIndex(const QString &name)
{
    const auto it = _nameIndexes.constFind(name);
    if (it != _nameIndexes.cend()) {
        return it.value();
    }
    const int index = int(_names.size());
    _names.append(name);
    _series.append(LogSeries());
    _listed.append(false);
    _nameIndexes.insert(name, index);
    return index;
}

void ULogFullHandler::_addLeaf(QList<Leaf> &leaves, int offset, const QString &typeName, const QString &name)
{
    // The count runs over all subscriptions together, not per topic. Leaves past the limit are
    // left out, and _buildLeaves logs that.
    if (_leafCount >= kMaxLeaves) {
        return;
    }
    ++_leafCount;
    Leaf leaf;
    leaf.offset = offset;
    leaf.type = _basicType(typeName);
    leaf.nameIndex = _nameIndex(name);
    leaves.append(leaf);
}

// Walks a format and emits one leaf per scalar, with its byte offset from the start of the record
// and its full name. A nested type is entered with its own base offset and a longer prefix, so
// field "b" in the second element of array "a" of topic "x" becomes "x.a[1].b".
void ULogFullHandler::_flatten(const ULogMessageFormat &format, int baseOffset, const QString &prefix, bool topLevel,
                               QList<Leaf> &leaves, int depth)
{
    if (depth > ULogMessageFormat::maxNestingDepth) {
        return; // resolution already refuses deeper nesting; this only keeps the walk bounded
    }
    for (const ULogField &field : format.fields()) {
        // The top-level timestamp is the time axis of the other fields and gets no series of its
        // own. A timestamp inside a nested type is kept as an ordinary field.
        if (field.name.startsWith(kULogPadding) || (topLevel && field.name == kULogTimestamp) || field.offset < 0) {
            continue;
        }
        const QString name = prefix + field.name;
        const bool primitive = ulogIsPrimitive(field.typeName);
        const ULogMessageFormatPtr nested = primitive ? nullptr : _formats.value(field.typeName);
        // An unknown or unresolved nested type has no usable offsets, so only this field is left
        // out and the rest of the topic is still read.
        if (!primitive && (!nested || !nested->isResolved())) {
            continue;
        }
        const int offset = baseOffset + field.offset;
        if (field.arraySize < 0) {
            if (nested) {
                _flatten(*nested, offset, name + QLatin1Char('.'), false, leaves, depth + 1);
            } else {
                _addLeaf(leaves, offset, field.typeName, name);
            }
        } else if (field.typeName == QLatin1String("char")) {
            _addLeaf(leaves, offset, QString(), name); // text: listed, never sampled
        } else if (field.elementSize > 0) { // elements of an empty nested type add nothing
            // The limit is tested here as well, because _addLeaf would only refuse each leaf while
            // a huge array kept the loop building names.
            for (int i = 0; i < field.arraySize && _leafCount < kMaxLeaves; ++i) {
                const QString element = QStringLiteral("%1[%2]").arg(name).arg(i);
                // With offset 16 and 4-byte elements, element 2 lies at 24.
                const int elementOffset = offset + i * field.elementSize;
                if (nested) {
                    _flatten(*nested, elementOffset, element + QLatin1Char('.'), false, leaves, depth + 1);
                } else {
                    _addLeaf(leaves, elementOffset, field.typeName, element);
                }
            }
        }
    }
}

void ULogFullHandler::_buildLeaves(Subscription &subscription)
{
    // Set first and once, so a topic that yields no leaves is not flattened again for each record.
    subscription.leavesBuilt = true;
    // Instance 0 has no index in its name: "topic." against "topic[1]." for instance 1. The
    // look-ups of "vehicle_status" fields in finalize therefore read instance 0.
    const QString prefix = subscription.multiId == 0
        ? subscription.messageName + QLatin1Char('.')
        : QStringLiteral("%1[%2].").arg(subscription.messageName).arg(subscription.multiId);
    _flatten(*subscription.format, 0, prefix, true, subscription.leaves, 0);
    if (_leafCount >= kMaxLeaves) {
        qCWarning(ULogFullHandlerLog) << "ULog parse error:" << "too many fields; topic" << subscription.messageName
                                      << "is read only in part";
    }
    const ULogField *timestamp = subscription.format->field(kULogTimestamp);
    // Only a scalar uint64 is accepted, since data() reads 8 bytes at this offset. Otherwise it
    // stays -1 and the topic's fields are listed without samples.
    if (timestamp && timestamp->offset >= 0 && timestamp->arraySize < 0 && timestamp->typeName == QLatin1String("uint64_t")) {
        subscription.timestampOffset = timestamp->offset;
    }
}

// Derives the UTC moment at which the boot clock was zero, from a GNSS record that holds both
// clocks. The first usable record decides; later ones return at once.
void ULogFullHandler::_noteStartTime(const Subscription &subscription, const ULogData &data, double t)
{
    if (!_result->startTime.isNull() || t < 0) {
        return;
    }
    const ULogMessageFormat &format = *subscription.format;
    const QString &topic = subscription.messageName;
    quint64 utc = 0;
    quint64 boot = 0;
    if (topic == QLatin1String("sensor_gnss") || topic == QLatin1String("sensor_gps")
        || topic == QLatin1String("vehicle_gps_position")) {
        if (!ulogReadUInt64(data, 0, format.field(kULogTimeUtc), utc) || !ulogReadUInt64(data, 0, format.field(kULogTimestamp), boot)) {
            return;
        }
    } else if (topic == QLatin1String("vehicle_gnss")) {
        // This topic keeps both clocks in a nested field, so the inner offsets are taken relative
        // to the place of "receiver" in the record.
        const ULogField *receiver = format.field(QStringLiteral("receiver"));
        if (!receiver || receiver->offset < 0 || receiver->arraySize >= 0) {
            return;
        }
        const ULogMessageFormatPtr inner = _formats.value(receiver->typeName);
        if (!inner || !inner->isResolved()) {
            return;
        }
        if (!ulogReadUInt64(data, receiver->offset, inner->field(kULogTimeUtc), utc)
            || !ulogReadUInt64(data, receiver->offset, inner->field(kULogTimestamp), boot)) {
            return;
        }
    } else {
        return;
    }
    // A zero UTC time is passed over so that a later record can supply it, and the comparison
    // keeps the unsigned difference from wrapping. With utc 90000000 and boot 30000000
    // microseconds, the start is 60000 ms after the epoch.
    if (utc != 0 && utc >= boot) {
        _result->startTime = QDateTime::fromMSecsSinceEpoch(qint64((utc - boot) / 1000), Qt::UTC);
    }
}

// Appends one record to the series of its leaves. Records are dropped before the header is
// complete, for unknown message ids and for unresolved formats.
void ULogFullHandler::data(const ULogData &data)
{
    if (!_headerComplete) {
        return;
    }
    const auto it = _subscriptions.find(data.msgId);
    if (it == _subscriptions.end() || !it->format || !it->format->isResolved()) {
        return;
    }
    Subscription &subscription = it.value();
    // Must happen before any reference into _series is taken below, because new names make that
    // list grow.
    if (!subscription.leavesBuilt) {
        _buildLeaves(subscription);
    }

    // Stays -1 when the topic has no timestamp or the record is too short to hold it; fields are
    // then listed but get no samples.
    double t = -1;
    if (subscription.timestampOffset >= 0 && subscription.timestampOffset + 8 <= data.data.size()) {
        t = double(ulogReadLE<quint64>(data.data.constData() + subscription.timestampOffset)) / 1000000.0;
        // Samples older than the file start are moved up to it: with a start of 5.0, a record of
        // 3.2 is stored at 5.0.
        if (_fileStart > t) {
            t = _fileStart;
            ++_movedSamples;
        }
        _lastTime = t;
    }
    _noteStartTime(subscription, data, t);

    const char *bytes = data.data.constData();
    const qint64 size = data.data.size();
    const LogSeries *timesOf = nullptr; // the fields of a message share its times
    for (const Leaf &leaf : std::as_const(subscription.leaves)) {
        const int width = _basicSize(leaf.type);
        // Widened to avoid overflow in the sum. Text leaves have width 0, so for them only the
        // start of the field is compared with the record size.
        if (leaf.offset + qint64(width) > size || (width == 0 && leaf.offset > size)) {
            continue; // the record is shorter than its format
        }
        _listed[leaf.nameIndex] = true;
        if (width > 0 && t >= 0) {
            LogSeries &series = _series[leaf.nameIndex];
            // Sharing is set up only while the series is still empty, before its first append. The
            // first leaf sampled in this record lends its times to the ones after it.
            if (series.isEmpty() && timesOf) {
                series.shareTimesWith(*timesOf);
            }
            series.append(t, _read(bytes + leaf.offset, leaf.type));
            timesOf = timesOf ? timesOf : &series;
        }
    }

    // Counts records, not single values, and includes those without a usable time.
    ++_result->sampleCount;
    if (t >= 0) {
        // A negative minimum means that no time has been noted yet.
        if (_result->minTimestamp < 0 || t < _result->minTimestamp) _result->minTimestamp = t;
        if (t > _result->maxTimestamp) _result->maxTimestamp = t;
    }
}

void ULogFullHandler::finalize()
{
    if (_movedSamples > 0) {
        qCDebug(ULogFullHandlerLog).nospace() << "Moved " << _movedSamples << " samples older than log start to " << _fileStart
                                              << "s";
    }

    QSet<QString> available;
    QSet<QString> plottable;
    // A listed name is available; only one with samples is plottable. data() marks a leaf as
    // listed before it samples it, so the plottable names are a subset of the available ones.
    for (int i = 0; i < _names.size(); ++i) {
        if (_listed[i]) {
            available.insert(_names[i]);
        }
        if (!_series[i].isEmpty()) {
            plottable.insert(_names[i]);
            // Moved to avoid copying the samples, which leaves the handler's own series unusable
            // from here on.
            _result->samples.insert(_names[i], std::move(_series[i]));
        }
    }
    _series.clear();

    const LogSeries vehicleType = _result->samples.value(QStringLiteral("vehicle_status.vehicle_type"));
    if (!vehicleType.isEmpty()) {
        // The first sample alone decides, and a code without a case leaves the type as it was.
        switch (int(vehicleType.first().y())) {
        case 1: _result->detectedVehicleType = QStringLiteral("Multirotor/Helicopter"); break;
        case 2: _result->detectedVehicleType = QStringLiteral("Fixed Wing"); break;
        case 3: _result->detectedVehicleType = QStringLiteral("Rover"); break;
        case 4: _result->detectedVehicleType = QStringLiteral("Airship"); break;
        default: break;
        }
    }

    // Merges runs of equal states into segments, each ending where the next state begins. Samples
    // 0, 0, 3, 3 at 1, 2, 3 and 5 s in a log that ends at 6 s give Manual from 1 to 3 and Mission
    // from 3 to 6.
    const auto navState = _result->samples.constFind(QStringLiteral("vehicle_status.nav_state"));
    if (navState != _result->samples.cend()) {
        int current = -1;
        double start = -1;
        QString name;
        for (const QPointF &point : navState.value()) {
            const int state = int(point.y());
            if (state == current) {
                continue;
            }
            if (current >= 0 && start >= 0) {
                _result->modeSegments.append(QVariantMap{{QStringLiteral("mode"), name},
                                                         {QStringLiteral("start"), start},
                                                         {QStringLiteral("end"), point.x()}});
            }
            start = point.x();
            name = navigationStateName(state);
            current = state;
        }
        // The last state has no successor, so it is closed at the latest time of the whole log.
        if (current >= 0 && start >= 0 && start <= _result->maxTimestamp) {
            _result->modeSegments.append(QVariantMap{{QStringLiteral("mode"), name},
                                                     {QStringLiteral("start"), start},
                                                     {QStringLiteral("end"), _result->maxTimestamp}});
        }
    }

    _result->availableFields = QStringList(available.cbegin(), available.cend());
    // QSet has no defined order; sorting gives the lists a stable one.
    std::sort(_result->availableFields.begin(), _result->availableFields.end());
    _result->plottableFields = QStringList(plottable.cbegin(), plottable.cend());
    std::sort(_result->plottableFields.begin(), _result->plottableFields.end());

    for (QVariant &entry : _result->parameters) {
        QVariantMap map = entry.toMap();
        const auto found = _parameterDefaults.constFind(map.value(QStringLiteral("name")).toString());
        if (found != _parameterDefaults.cend()) {
            const double d = found.value();
            const QVariant value = map.value(QStringLiteral("value"));
            bool converts = false;
            const double v = value.toDouble(&converts);
            // Equal, or within a relative difference of 1e-12 to absorb rounding. Around 100 a
            // difference of 5e-11 still passes (50 <= 100) and 1e-9 does not (1000 > 100). For a
            // default of zero or nearly zero only exact equality counts.
            const bool isDefault = value.isValid() && converts
                && (v == d || (std::abs(d) > 1e-12 && std::abs(v - d) * 1e12 <= std::min(std::abs(v), std::abs(d))));
            map.insert(QStringLiteral("hasDefault"), true);
            map.insert(QStringLiteral("defaultValue"), d);
            map.insert(QStringLiteral("isDefault"), isDefault);
        } else {
            // The keys are set without a default too, so each parameter map has the same three
            // entries.
            map.insert(QStringLiteral("hasDefault"), false);
            map.insert(QStringLiteral("defaultValue"), QVariant());
            map.insert(QStringLiteral("isDefault"), false);
        }
        entry = map;
    }

    _result->firmwareKind = LogParseResult::FirmwarePX4;
    // Set only here, so a cancelled or failed read does not reach it.
    _result->ok = true;
}

namespace {

// Declared ahead because both entry points stand before the definition. buffer is null when the
// bytes belong to the caller.
LogParseResult readULog(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel,
                        LogFileLoading::LogFileBuffer *buffer);

} // namespace

LogParseResult readULogFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    // Owns the bytes for the whole parse; readULog gives back the parts already consumed while it
    // runs.
    LogFileLoading::LogFileBuffer content;
    QString error;
    if (!content.load(filePath, error)) {
        LogParseResult result;
        result.firmwareKind = LogParseResult::FirmwarePX4;
        result.errorMessage = error;
        return result;
    }
    return readULog(content.data(), content.size(), progress, cancel, &content);
}

LogParseResult readULogBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    // Without a buffer nothing is released, and the caller's memory must stay valid until the call
    // returns.
    return readULog(data, size, progress, cancel, nullptr);
}

namespace {

LogParseResult readULog(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel,
                        LogFileLoading::LogFileBuffer *buffer)
{
    LogParseResult result;
    result.firmwareKind = LogParseResult::FirmwarePX4;
    // The size is tested before the comparison, which reads 4 bytes.
    if (!data || size < 4 || std::memcmp(data, "ULog", 4) != 0) {
        result.errorMessage = ulogTr("File does not appear to be a ULog file (invalid header)");
        return result;
    }

    {
        const auto handler = std::make_shared<ULogFullHandler>(&result);
        ULogReader reader(handler);
        for (qint64 fed = 0; fed < size;) {
            // fed is the total made available, not the size of a step, and the reader always gets
            // the start of the data. A size of 150000 gives 65536, 131072 and 150000.
            fed = std::min(size, fed + kULogChunkSize);
            reader.readAvailable(data, fed);
            // The first release comes with the fifth chunk: 327680 bytes fed less 262144 kept
            // frees everything before 65536.
            if (buffer && fed > kULogKeptBehind) {
                // The reader goes on from the last message it could not finish yet, which is
                // shorter than a message's largest size.
                buffer->releaseBefore(fed - kULogKeptBehind);
            }
            if (cancel && cancel->load()) {
                // Returns what was gathered so far, without finalize.
                return result;
            }
            if (progress) {
                progress(float(fed) / float(size));
            }
        }
        // Tested before the header flag, because an unrecoverable error can also come after a
        // complete header.
        if (handler->fatalError()) {
            if (result.errorMessage.isEmpty()) {
                result.errorMessage = ulogTr("Fatal error while parsing ULog file");
            }
        } else if (handler->headerCompleted()) {
            handler->finalize();
        } else {
            result.errorMessage = ulogTr("ULog file header is incomplete or corrupt");
        }
    }
    return result;
}

} // namespace
