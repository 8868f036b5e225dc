#include "DataFlashLogReader.h"

#include "APMDataFlashUtility.h"
#include "DataFlashVocabulary.h"
#include "LogFileLoading.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>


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

struct ReadState
{
    LogParseResult result;
    double firstTime = -1;
    double lastTime = -1;
    bool modeOpen = false;
    double modeStart = -1;
    QString modeName;
    QHash<uint8_t, ColumnNames> plainNames;
    QHash<uint8_t, QHash<qint64, ColumnNames>> instanceNames;
    QSet<QString> seen;
    QSet<QString> plotted;
};

ColumnNames namesFor(const APMDataFlashUtility::MessageFormat &format, const QString &prefix)
{
    ColumnNames names;
    names.reserve(format.columns.size());
    for (const QString &column : format.columns) {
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
    if (week == record.cend() || ms == record.cend() || t < 0) {
        return;
    }
    const qint64 gpsWeek = week->toLongLong();
    if (gpsWeek <= kFirstTrustedGpsWeek) {
        return;
    }
    // In floating point: a damaged record may carry any 64-bit week or milliseconds.
    const double gpsSeconds = double(gpsWeek) * kSecondsPerWeek + kGpsEpochUnixSeconds + double(ms->toLongLong()) / 1000.0;
    const double unixMs = (gpsSeconds - kGpsUtcLeapSeconds - t) * 1000.0;
    constexpr double kLatestMs = 253402300799000.0; // 9999-12-31T23:59:59Z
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
    const QVariant value = valueIt != record.cend() ? *valueIt : record.value(QStringLiteral("Val"));
    const bool isFloat = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
    state.result.parameters.append(QVariantMap{{QStringLiteral("name"), name},
                                               {QStringLiteral("value"), value},
                                               {QStringLiteral("isFloat"), isFloat},
                                               {QStringLiteral("hasDefault"), false},
                                               {QStringLiteral("defaultValue"), QVariant()},
                                               {QStringLiteral("isDefault"), false}});
}

bool handleRecord(ReadState &state, uint8_t type, const char *payload, int length,
                  const APMDataFlashUtility::MessageFormat &format)
{
    const QMap<QString, QVariant> record = APMDataFlashUtility::parseMessage(payload, length, format);
    if (record.isEmpty()) {
        return true;
    }
    const double t = DataFlashVocabulary::recordTime(record);
    if (t >= 0) {
        if (state.firstTime < 0 || t < state.firstTime) state.firstTime = t;
        if (t > state.lastTime) state.lastTime = t;
    }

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
    for (auto column = record.cbegin(); column != record.cend(); ++column) {
        const auto field = names->constFind(column.key());
        if (field == names->cend()) {
            continue;
        }
        state.seen.insert(field.value());
        if (t >= 0 && DataFlashVocabulary::isNumeric(column.value())) {
            state.result.samples[field.value()].append(QPointF(t, column.value().toDouble()));
            state.plotted.insert(field.value());
        }
    }
    return true;
}

// A message type of which only one instance occurred keeps the plain NAME.Column names.
void renameSingleInstances(ReadState &state)
{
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
                state.result.samples.insert(plainName, state.result.samples.take(column.value()));
            }
        }
    }
}

QStringList sorted(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    QByteArray content;
    QString error;
    if (!LogFileLoading::loadWholeFile(filePath, content, error)) {
        LogParseResult result;
        result.firmwareKind = LogParseResult::FirmwareArduPilot;
        result.errorMessage = error;
        return result;
    }
    return parseBuffer(content.constData(), content.size(), progress, cancel);
}

LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancelFlag &cancel)
{
    ReadState state;
    state.result.firmwareKind = LogParseResult::FirmwareArduPilot;
    if (!data || size < 3 || uint8_t(data[0]) != APMDataFlashUtility::headerByte1 || uint8_t(data[1]) != APMDataFlashUtility::headerByte2) {
        state.result.errorMessage = tr("File does not appear to be a DataFlash log (invalid header)");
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
        [&state, &cancel](uint8_t type, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            handleRecord(state, type, payload, length, format);
            return !(cancel && cancel->load());
        },
        progress);

    if (cancel && cancel->load()) {
        return std::move(state.result);
    }

    renameSingleInstances(state);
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

} // namespace DataFlashParser
