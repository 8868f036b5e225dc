/*
 * Decodes a DataFlash log held in memory into a LogParseResult. Both entry points end in read,
 * which collects the formats, builds the field names and then passes the records one by one to
 * handleRecord. That works out a TypePlan on the first record of a type and sends records either
 * through readDirect, straight from the payload, or through a map of named columns. Both ways fill
 * the same ReadState and have to agree on times, instances and field names, since GPS types change
 * over in mid-log. The closing steps have a fixed order: series move into the result, single
 * instances are renamed, then the field lists are sorted.
 */
#include "DataFlashLogReader.h"

#include "APMDataFlashUtility.h"
#include "DataFlashVocabulary.h"
#include "LogFileLoading.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>
#include <QtCore/qfloat16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>


namespace DataFlashParser {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LogFileParser", text);
}

constexpr const char *kContext = "LogFileParser";
constexpr qint64 kGpsEpochUnixSeconds = 315964800;  // 1980-01-06
constexpr qint64 kSecondsPerWeek = 604800;
constexpr qint64 kGpsUtcLeapSeconds = 18;           // in force since January 2017
constexpr int kFirstTrustedGpsWeek = 2000;          // weeks above it are after 2017

using ColumnNames = QHash<QString, QString>;        // column -> qualified field name

// One column of a record read straight from the payload.
struct ColumnPlan
{
    // Bytes from the start of the payload, with the widths of skipped duplicate columns counted
    // in.
    int offset = 0;
    char kind = 0;
    QString column;
};

// The series one instance of a message type feeds, in the order of TypePlan::columns; a series is
// looked up on its first point.
struct InstanceSeries
{
    // Set once the field names have gone into ReadState::seen, so that later records skip those
    // set inserts.
    bool seenNoted = false;
    QStringList fields;               // empty where the column is not a field (the instance column)
    // Runs parallel to fields and TypePlan::columns. An entry stays null until a record with a
    // valid time brings the column's first point, and then points into ReadState::series.
    QList<LogSeries *> series;
};

// How the records of one message type are read, worked out once from its format. Types with a text
// time or a non-integer instance column go the general way (a map of every column).
struct TypePlan
{
    bool readable = false;             // every column can be read straight from the payload
    bool direct = false;               // readable, and no named fields wanted
    bool refused = false;              // no record of this format decodes (bad or empty format)
    // Sum of all column widths. A shorter payload is dropped before readDirect, which does no
    // length checks of its own.
    int payloadWidth = 0;
    // Stays -1 when the format has no time column; such records are counted and their fields
    // noted, but they give no points.
    int timeColumn = -1;               // index in columns
    double timeDivisor = 1;
    // Stays -1 when no readable column carries the format's instance name; readDirect then files
    // the records under instance 0, as the general way does.
    int instanceOffset = -1;
    char instanceKind = 0;
    QList<ColumnPlan> columns;         // each column name once, at its last occurrence
    InstanceSeries plain;
    QHash<qint64, InstanceSeries> instances;
};

// Everything gathered during one pass. Plans hold pointers into series, so no entry of series may
// be erased while records are still being read.
struct ReadState
{
    LogParseResult result;
    // Series by field name; node-based so that a series stays where it is while others are added.
    std::unordered_map<QString, LogSeries> series;
    QHash<uint8_t, TypePlan> plans;
    // Both times are in seconds, and -1 means that no record with a valid time has come yet.
    double firstTime = -1;
    double lastTime = -1;
    // While true, modeName has been running since modeStart and still lacks an end; the next timed
    // MODE record or the end of the log supplies it.
    bool modeOpen = false;
    double modeStart = -1;
    QString modeName;
    // Keyed by message type and filled for every format before the first record, in the
    // NAME.Column form.
    QHash<uint8_t, ColumnNames> plainNames;
    // Filled as instances turn up, so the size of the inner hash tells renameSingleInstances how
    // many occurred.
    QHash<uint8_t, QHash<qint64, ColumnNames>> instanceNames;
    // Fields that occurred at all, text ones included; plotted holds those that received at least
    // one point.
    QSet<QString> seen;
    QSet<QString> plotted;
};

template<typename T>
T readLittleEndian(const char *data)
{
    T value;
    // Payload fields are packed without padding and may sit at odd addresses, so the bytes are
    // copied rather than read through a cast pointer.
    std::memcpy(&value, data, sizeof(T));
    return value;
}

bool isTextKind(char kind)
{
    return kind == 'n' || kind == 'N' || kind == 'Z' || kind == 'a';
}

// Kinds whose value can serve as an instance number as it stands. The scaled kinds (c, C, e, E, L)
// are left out although they are stored as integers, because their value is a fraction.
bool isIntegerKind(char kind)
{
    switch (kind) {
    case 'b': case 'B': case 'M': case 'h': case 'H': case 'i': case 'I': case 'q': case 'Q':
        return true;
    default:
        return false;
    }
}

// The value of a numeric field, as the general decoding gives it (scaled kinds included).
double numberAt(const char *data, char kind)
{
    switch (kind) {
    case 'b': return readLittleEndian<int8_t>(data);
    case 'B': case 'M': return readLittleEndian<uint8_t>(data);
    case 'h': return readLittleEndian<int16_t>(data);
    case 'H': return readLittleEndian<uint16_t>(data);
    case 'c': return readLittleEndian<int16_t>(data) / 100.0;
    case 'C': return readLittleEndian<uint16_t>(data) / 100.0;
    case 'g': return double(float(readLittleEndian<qfloat16>(data)));
    case 'i': return readLittleEndian<int32_t>(data);
    case 'I': return readLittleEndian<uint32_t>(data);
    case 'e': return readLittleEndian<int32_t>(data) / 100.0;
    case 'E': return readLittleEndian<uint32_t>(data) / 100.0;
    case 'L': return readLittleEndian<int32_t>(data) / 10000000.0;
    case 'f': return double(readLittleEndian<float>(data));
    case 'd': return readLittleEndian<double>(data);
    case 'q': return double(readLittleEndian<int64_t>(data));
    case 'Q': return double(readLittleEndian<uint64_t>(data));
    default: return 0;
    }
}

// A scaled kind's divisor (its value is the raw integer / divisor); 0 for a kind read as it is.
double divisorOf(char kind)
{
    // The kinds listed here have to match those in rawAt, and the divisors those in numberAt. A
    // kind with a divisor but no case in rawAt would plot as constant zero.
    switch (kind) {
    case 'c': case 'C': case 'e': case 'E': return 100.0;
    case 'L': return 10000000.0;
    default: return 0;
    }
}

// The raw integer of a scaled kind.
double rawAt(const char *data, char kind)
{
    // Raw values are at most 32 bits wide, which a double holds exactly. A 'c' field storing 1234
    // gives 1234 here and 12.34 in numberAt.
    switch (kind) {
    case 'c': return readLittleEndian<int16_t>(data);
    case 'C': return readLittleEndian<uint16_t>(data);
    case 'e': case 'L': return readLittleEndian<int32_t>(data);
    case 'E': return readLittleEndian<uint32_t>(data);
    default: return 0;
    }
}

qint64 integerAt(const char *data, char kind)
{
    switch (kind) {
    case 'b': return readLittleEndian<int8_t>(data);
    case 'B': case 'M': return readLittleEndian<uint8_t>(data);
    case 'h': return readLittleEndian<int16_t>(data);
    case 'H': return readLittleEndian<uint16_t>(data);
    case 'i': return readLittleEndian<int32_t>(data);
    case 'I': return readLittleEndian<uint32_t>(data);
    case 'q': return readLittleEndian<int64_t>(data);
    // Values above the signed range wrap to negative numbers but stay distinct, which is enough
    // for a hash key.
    case 'Q': return qint64(readLittleEndian<uint64_t>(data));
    default: return 0;
    }
}

// Types whose records also feed parameters, messages, modes, events or the start time.
bool needsNamedFields(const QString &name)
{
    // A type that handleRecord treats by name has to be listed here; otherwise its records take
    // the direct way and never reach that branch.
    return name == QLatin1String("PARM") || name == QLatin1String("MSG") || name == QLatin1String("MODE")
        || name == QLatin1String("ERR") || name == QLatin1String("EV") || name == QLatin1String("GPS")
        || name == QLatin1String("GPS2");
}

TypePlan planFor(const APMDataFlashUtility::MessageFormat &format)
{
    TypePlan plan;
    if (format.format.isEmpty()) {
        plan.refused = true; // an empty record
        return plan;
    }
    QHash<QString, int> lastIndex;
    QList<int> offsets;
    int offset = 0;
    for (qsizetype i = 0; i < format.format.size(); ++i) {
        const char16_t code = format.format.at(i).unicode();
        // Cutting a wide character to a char could turn it into a valid kind: 0x0142 would become
        // 0x42, which is 'B'.
        const char kind = code > 255 ? '\0' : char(code);
        const int width = APMDataFlashUtility::formatCharSize(kind);
        // Without a width the offsets of all later columns are unknown, so the whole format is
        // refused.
        if (width == 0) {
            plan.refused = true;
            return plan;
        }
        offsets.append(offset);
        offset += width;
        if (i < format.columns.size()) {
            // A repeated name overwrites the earlier index. For columns A, B, A the hash ends with
            // A at 2 and B at 1, and the loop below skips index 0.
            lastIndex.insert(format.columns.at(i), int(i));
        }
    }
    plan.payloadWidth = offset;
    for (qsizetype i = 0; i < format.format.size() && i < format.columns.size(); ++i) {
        const QString &column = format.columns.at(i);
        if (lastIndex.value(column) != i) {
            continue;
        }
        const char kind = char(format.format.at(i).unicode());
        if (!format.instanceColumn.isEmpty() && column == format.instanceColumn) {
            if (!isIntegerKind(kind)) {
                return plan; // general way
            }
            plan.instanceOffset = offsets.at(i);
            plan.instanceKind = kind;
            // The instance column selects the series and is not one itself, so it stays out of
            // columns.
            continue;
        }
        plan.columns.append(ColumnPlan{offsets.at(i), kind, column});
    }
    const char *const timeColumns[] = {"TimeUS", "TimeMS", "Time"};
    const double divisors[] = {1000000.0, 1000.0, 1000.0};
    // The first name present wins, in the same order and with the same divisors as
    // DataFlashVocabulary::recordTime. If the two differed, a GPS series would change its time
    // scale when its type goes over to direct reading.
    for (int k = 0; k < 3 && plan.timeColumn < 0; ++k) {
        const QString timeName = QLatin1String(timeColumns[k]);
        if (!lastIndex.contains(timeName)) {
            continue;
        }
        if (timeName == format.instanceColumn) {
            return plan; // general way
        }
        for (qsizetype c = 0; c < plan.columns.size(); ++c) {
            if (plan.columns.at(c).column == timeName) {
                plan.timeColumn = int(c);
            }
        }
        if (isTextKind(plan.columns.at(plan.timeColumn).kind)) {
            return plan; // general way
        }
        plan.timeDivisor = divisors[k];
    }
    plan.readable = true;
    // Types with named fields stay readable, which lets handleRecord read GPS records directly
    // once the start time is known.
    plan.direct = !needsNamedFields(format.name);
    return plan;
}

LogSeries &seriesOf(ReadState &state, const QString &field)
{
    // Creates an empty series when the field is new. The reference survives later insertions.
    return state.series[field];
}

ColumnNames namesFor(const APMDataFlashUtility::MessageFormat &format, const QString &prefix)
{
    ColumnNames names;
    names.reserve(format.columns.size());
    for (const QString &column : format.columns) {
        // The instance column gets no name, and handleRecord relies on that to leave it out of the
        // fields.
        if (column != format.instanceColumn) {
            names.insert(column, prefix + column);
        }
    }
    return names;
}

void noteStartTime(ReadState &state, const QMap<QString, QVariant> &record, double t)
{
    const auto week = record.constFind(QStringLiteral("GWk"));
    const auto ms = record.constFind(QStringLiteral("GMS"));
    // Without a record time the fix can't be related to the log's own clock.
    if (week == record.cend() || ms == record.cend() || t < 0) {
        return;
    }
    const qint64 gpsWeek = week->toLongLong();
    // The constant leap second count only holds for later weeks. Week 0, as in a record without a
    // fix, is turned away here too, and startTime stays null so that the next GPS record is tried.
    if (gpsWeek <= kFirstTrustedGpsWeek) {
        return;
    }
    // In floating point: a damaged record may carry any 64-bit week or milliseconds.
    const double gpsSeconds = double(gpsWeek) * kSecondsPerWeek + kGpsEpochUnixSeconds + double(ms->toLongLong()) / 1000.0;
    // GPS time runs ahead of UTC by the leap seconds, and taking off t leads back to the moment
    // where log time is zero. Week 2300 with GMS 0 gives 1707004800 s; with t = 100 the start is
    // 1707004800 - 18 - 100 = 1707004682 s.
    const double unixMs = (gpsSeconds - kGpsUtcLeapSeconds - t) * 1000.0;
    constexpr double kLatestMs = 253402300799000.0; // 9999-12-31T23:59:59Z
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(std::abs(unixMs) <= kLatestMs)) {
        return; // no date a log could have been written at; a later fix may do better
    }
    state.result.startTime = QDateTime::fromMSecsSinceEpoch(qint64(unixMs), Qt::UTC);
}

void handleMode(ReadState &state, const QMap<QString, QVariant> &record, double t)
{
    const QString text = record.value(QStringLiteral("Mode")).toString();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    QString name;
    if (isNumber) {
        // Uses the vehicle type known so far. A MODE record ahead of the message that names the
        // vehicle gets the fallback "Mode N" and keeps it.
        name = DataFlashVocabulary::flightModeName(state.result.detectedVehicleType, number);
    } else if (text.isEmpty()) {
        name = tr("Unknown");
    } else {
        name = text;
    }
    DataFlashVocabulary::appendEvent(state.result.events, t, QStringLiteral("mode"), tr("Mode: %1").arg(name));
    if (t < 0) {
        return;
    }
    // Modes at 10 s and 25 s give a segment from 10 to 25, and the second one stays open. A mode
    // change at the same or an earlier time replaces the open mode without leaving a segment.
    if (state.modeOpen && t > state.modeStart) {
        state.result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), state.modeName},
                                                     {QStringLiteral("start"), state.modeStart},
                                                     {QStringLiteral("end"), t}});
    }
    state.modeOpen = true;
    state.modeStart = t;
    state.modeName = name;
}

void handleMessageText(ReadState &state, const QMap<QString, QVariant> &record, double t)
{
    static const QRegularExpression versionPattern(QStringLiteral("V(\\d+)\\.(\\d+)"));
    const QString text = record.value(QStringLiteral("Message")).toString();
    // The first message that names a vehicle settles both type and version; "ArduCopter V4.3.7"
    // gives major 4 and minor 3. If that message has no version, later ones are not searched for
    // it.
    if (state.result.detectedVehicleType.isEmpty()) {
        const QString vehicle = DataFlashVocabulary::vehicleTypeFromText(text);
        if (!vehicle.isEmpty()) {
            state.result.detectedVehicleType = vehicle;
            const QRegularExpressionMatch match = versionPattern.match(text);
            if (match.hasMatch()) {
                state.result.versionMajor = match.captured(1).toInt();
                state.result.versionMinor = match.captured(2).toInt();
            }
        }
    }
    if (!text.isEmpty()) {
        // Unlike events, messages without a valid time are kept, with time -1.
        state.result.messages.append(QVariantMap{{QStringLiteral("time"), t}, {QStringLiteral("text"), text}});
    }
}

void handleParameter(ReadState &state, const QMap<QString, QVariant> &record)
{
    const QString name = record.value(QStringLiteral("Name")).toString();
    if (name.isEmpty()) {
        return;
    }
    const auto valueIt = record.constFind(QStringLiteral("Value"));
    // Value takes precedence over Val. If neither column exists the parameter is still listed,
    // with an invalid value.
    const QVariant value = valueIt != record.cend() ? *valueIt : record.value(QStringLiteral("Val"));
    const bool isFloat = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
    // Each record adds an entry, so a parameter logged again after a change appears more than
    // once, in log order.
    state.result.parameters.append(QVariantMap{{QStringLiteral("name"), name},
                                               {QStringLiteral("value"), value},
                                               {QStringLiteral("isFloat"), isFloat},
                                               {QStringLiteral("hasDefault"), false},
                                               {QStringLiteral("defaultValue"), QVariant()},
                                               {QStringLiteral("isDefault"), false}});
}

// Reads a record of a type without named fields straight from its payload into the series.
void readDirect(ReadState &state, TypePlan &plan, uint8_t type, const char *payload,
                const APMDataFlashUtility::MessageFormat &format)
{
    // The caller has checked the payload length and that the plan is readable; the offsets are
    // used here without further tests.
    double t = -1;
    if (plan.timeColumn >= 0) {
        const ColumnPlan &time = plan.columns.at(plan.timeColumn);
        t = numberAt(payload + time.offset, time.kind) / plan.timeDivisor;
        if (t >= 0) {
            if (state.firstTime < 0 || t < state.firstTime) state.firstTime = t;
            if (t > state.lastTime) state.lastTime = t;
        }
    }
    ++state.result.sampleCount;

    InstanceSeries *target = &plan.plain;
    const ColumnNames *names = nullptr;
    if (!format.instanceColumn.isEmpty()) {
        const qint64 instance = plan.instanceOffset < 0 ? 0 : integerAt(payload + plan.instanceOffset, plan.instanceKind);
        auto it = plan.instances.find(instance);
        if (it == plan.instances.end()) {
            // The general way shares these names, so an instance met there earlier continues under
            // the same field names.
            QHash<qint64, ColumnNames> &instances = state.instanceNames[type];
            auto named = instances.find(instance);
            if (named == instances.end()) {
                named = instances.insert(instance, namesFor(format, QStringLiteral("%1[%2].").arg(format.name).arg(instance)));
            }
            it = plan.instances.insert(instance, InstanceSeries());
            names = &named.value();
        }
        target = &it.value();
    } else if (target->fields.isEmpty() && !plan.columns.isEmpty()) {
        names = &state.plainNames[type];
    }
    // Set only on the first record of the plain type or of this instance. fields and series are
    // filled together, with an empty name kept as a placeholder so that their indexes go on
    // matching plan.columns.
    if (names) {
        for (const ColumnPlan &column : plan.columns) {
            target->fields.append(names->value(column.column));
            target->series.append(nullptr);
        }
    }
    // Done before the time check, so fields of records without a time are still listed as
    // available.
    if (!target->seenNoted) {
        target->seenNoted = true;
        for (const QString &field : std::as_const(target->fields)) {
            if (!field.isEmpty()) {
                state.seen.insert(field);
            }
        }
    }
    if (t < 0) {
        return;
    }
    const LogSeries *timesOf = nullptr;
    for (qsizetype c = 0; c < plan.columns.size(); ++c) {
        const ColumnPlan &column = plan.columns.at(c);
        if (isTextKind(column.kind)) {
            continue;
        }
        LogSeries *series = target->series.at(c);
        if (!series) {
            const QString &field = target->fields.at(c);
            if (field.isEmpty()) {
                continue;
            }
            // The lookup by name happens once per field; later records use the stored pointer. A
            // GPS series begun the general way is found here and continued.
            series = &seriesOf(state, field);
            target->series[c] = series;
            state.plotted.insert(field);
        }
        // The columns of a record share its times.
        if (series->isEmpty() && timesOf) {
            series->shareTimesWith(*timesOf);
        }
        if (const double divisor = divisorOf(column.kind); divisor != 0) {
            series->appendScaled(t, rawAt(payload + column.offset, column.kind), divisor);
        } else {
            series->append(t, numberAt(payload + column.offset, column.kind));
        }
        if (!timesOf) {
            timesOf = series;
        }
    }
}

bool handleRecord(ReadState &state, uint8_t type, const char *payload, int length,
                  const APMDataFlashUtility::MessageFormat &format)
{
    auto planIt = state.plans.find(type);
    // The plan is kept for the type's remaining records, so the format is analysed once.
    if (planIt == state.plans.end()) {
        planIt = state.plans.insert(type, planFor(format));
    }
    TypePlan &plan = planIt.value();
    if (plan.refused) {
        return true;
    }
    // A fix's records only matter by name until the log's start time is known.
    const bool direct = plan.direct
        || (plan.readable && !state.result.startTime.isNull()
            && (format.name == QLatin1String("GPS") || format.name == QLatin1String("GPS2")));
    // From here on the payload is either read by offsets or turned into a map, never both, so
    // sampleCount goes up once per record.
    if (direct) {
        if (length < plan.payloadWidth) {
            return true; // shorter than its format: refused
        }
        readDirect(state, plan, type, payload, format);
        return true;
    }
    const QMap<QString, QVariant> record = APMDataFlashUtility::parseMessage(payload, length, format);
    if (record.isEmpty()) {
        return true;
    }
    const double t = DataFlashVocabulary::recordTime(record);
    if (t >= 0) {
        if (state.firstTime < 0 || t < state.firstTime) state.firstTime = t;
        if (t > state.lastTime) state.lastTime = t;
    }

    // The time range was updated before this point, so lastTime already covers a MODE record when
    // handleMode opens its segment.
    const QString &name = format.name;
    if (state.result.startTime.isNull() && (name == QLatin1String("GPS") || name == QLatin1String("GPS2"))) {
        noteStartTime(state, record, t);
    }
    if (name == QLatin1String("PARM")) {
        handleParameter(state, record);
    } else if (name == QLatin1String("MSG")) {
        handleMessageText(state, record, t);
    } else if (name == QLatin1String("MODE")) {
        handleMode(state, record, t);
    } else if (name == QLatin1String("ERR")) {
        const int subsystem = record.value(QStringLiteral("Subsys")).toInt();
        const int code = record.value(QStringLiteral("ECode")).toInt();
        DataFlashVocabulary::appendEvent(state.result.events, t, QStringLiteral("error"),
                                         QStringLiteral("%1 (%2): Code %3")
                                             .arg(DataFlashVocabulary::errorSubsystemName(subsystem, kContext),
                                                  QString::number(subsystem), QString::number(code)));
    } else if (name == QLatin1String("EV")) {
        const auto id = record.constFind(QStringLiteral("Id"));
        const int event = (id != record.cend() ? *id : record.value(QStringLiteral("Event"))).toInt();
        DataFlashVocabulary::appendEvent(state.result.events, t, QStringLiteral("event"),
                                         DataFlashVocabulary::eventText(event, kContext));
    }

    ++state.result.sampleCount;

    // Replaced below when the format has an instance column; an absent instance value converts to
    // 0.
    const ColumnNames *names = &state.plainNames[type];
    if (!format.instanceColumn.isEmpty()) {
        const qint64 instance = record.value(format.instanceColumn).toLongLong();
        QHash<qint64, ColumnNames> &instances = state.instanceNames[type];
        auto it = instances.find(instance);
        if (it == instances.end()) {
            it = instances.insert(instance, namesFor(format, QStringLiteral("%1[%2].").arg(name).arg(instance)));
        }
        names = &it.value();
    }
    const LogSeries *timesOf = nullptr;
    for (auto column = record.cbegin(); column != record.cend(); ++column) {
        const auto field = names->constFind(column.key());
        // Columns without a field name, such as the instance column, are passed over.
        if (field == names->cend()) {
            continue;
        }
        state.seen.insert(field.value());
        // Text columns and records without a time count as seen but get no points.
        if (t >= 0 && DataFlashVocabulary::isNumeric(column.value())) {
            LogSeries &series = seriesOf(state, field.value());
            if (series.isEmpty() && timesOf) {
                series.shareTimesWith(*timesOf);
            }
            series.append(t, column.value().toDouble());
            // The first numeric column in the map's key order lends its times to the others. The
            // pointer stays good while seriesOf adds entries.
            timesOf = timesOf ? timesOf : &series;
            state.plotted.insert(field.value());
        }
    }
    return true;
}

// A message type of which only one instance occurred keeps the plain NAME.Column names.
void renameSingleInstances(ReadState &state)
{
    // Works on result.samples, so the series must have been moved there first. If BARO occurred
    // only as instance 0, BARO[0].Alt becomes BARO.Alt; with instances 0 and 1 both keep their
    // numbered names.
    for (auto type = state.instanceNames.cbegin(); type != state.instanceNames.cend(); ++type) {
        if (type.value().size() != 1) {
            continue;
        }
        const ColumnNames &instance = type.value().cbegin().value();
        const ColumnNames &plain = state.plainNames.value(type.key());
        for (auto column = instance.cbegin(); column != instance.cend(); ++column) {
            const QString plainName = plain.value(column.key());
            if (plainName.isEmpty()) {
                continue;
            }
            if (state.seen.remove(column.value())) {
                state.seen.insert(plainName);
            }
            if (state.plotted.remove(column.value())) {
                state.plotted.insert(plainName);
                // take removes the series under its old name before it is inserted under the new
                // one, so it is never listed twice.
                state.result.samples.insert(plainName, state.result.samples.take(column.value()));
            }
        }
    }
}

QStringList sorted(const QSet<QString> &names)
{
    // QSet has no defined order; sorting gives the same list for the same log on each run.
    QStringList list(names.cbegin(), names.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

namespace {

LogParseResult read(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel,
                    LogFileLoading::LogFileBuffer *buffer);

} // namespace

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    LogFileLoading::LogFileBuffer content;
    QString error;
    if (!content.load(filePath, error)) {
        LogParseResult result;
        result.firmwareKind = LogParseResult::FirmwareArduPilot;
        result.errorMessage = error;
        return result;
    }
    // The buffer is handed over too, so that read can release parts of it as it goes. It outlives
    // the call, as it is local to this function.
    return read(content.data(), content.size(), progress, cancel, &content);
}

LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    // The memory belongs to the caller, so no buffer is passed and nothing is released.
    return read(data, size, progress, cancel, nullptr);
}

namespace {

// Records are read once from the start; every few megabytes the bytes passed go back to the
// system (when the log is a buffer of our own).
constexpr qint64 kReleaseStep = qint64(4) << 20;

LogParseResult read(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel,
                    LogFileLoading::LogFileBuffer *buffer)
{
    ReadState state;
    state.result.firmwareKind = LogParseResult::FirmwareArduPilot;
    // The two header bytes are followed by the message type, so fewer than three bytes can't hold
    // even a record header.
    if (!data || size < 3 || uint8_t(data[0]) != APMDataFlashUtility::headerByte1 || uint8_t(data[1]) != APMDataFlashUtility::headerByte2) {
        state.result.errorMessage = tr("File does not appear to be a DataFlash log (invalid header)");
        // A member of a local object is not moved implicitly on return; without std::move the
        // whole result would be copied.
        return std::move(state.result);
    }
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFmtMessages(data, size, formats)) {
        state.result.errorMessage = tr("No valid FMT messages were found");
        return std::move(state.result);
    }
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        state.plainNames.insert(it.key(), namesFor(it.value(), it.value().name + QLatin1Char('.')));
    }

    APMDataFlashUtility::iterateMessages(
        data, size, formats,
        [&state, &cancel, buffer, data, released = qint64(0)](uint8_t type, const char *payload, int length,
                                                               const APMDataFlashUtility::MessageFormat &format) mutable {
            handleRecord(state, type, payload, length, format);
            // With a payload at offset 5000000, everything before 4999997 is released, and the
            // next release waits for offset 9194304. Nothing may keep a pointer into an earlier
            // payload after this.
            if (buffer && payload - data - released >= kReleaseStep) {
                released = payload - data;
                buffer->releaseBefore(released - 3); // from the record's header on it is still read
            }
            // Returning false stops the iteration, so a cancel request takes effect after the
            // current record.
            return !(cancel && cancel->load());
        },
        progress);

    // Empties the series that the plans point to; no record may be handled after this loop.
    for (auto &entry : state.series) {
        state.result.samples.insert(entry.first, std::move(entry.second));
    }
    state.series.clear();
    // A cancelled read returns before ok is set to true and without field lists or time range,
    // although the series read so far are in samples.
    if (cancel && cancel->load()) {
        return std::move(state.result);
    }

    renameSingleInstances(state);
    // The last mode runs to the latest time in the log. If its own record holds that time, the
    // segment has zero length.
    if (state.modeOpen && state.lastTime >= state.modeStart) {
        state.result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), state.modeName},
                                                     {QStringLiteral("start"), state.modeStart},
                                                     {QStringLiteral("end"), state.lastTime}});
    }
    state.result.availableFields = sorted(state.seen);
    state.result.plottableFields = sorted(state.plotted);
    state.result.minTimestamp = state.firstTime;
    state.result.maxTimestamp = state.lastTime;
    state.result.ok = true;
    return std::move(state.result);
}

} // namespace

} // namespace DataFlashParser
