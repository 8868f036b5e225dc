/*
 * Runs a receiver as an RTK base: finds its link rate and port, identifies it, turns on its
 * outputs, then sets or surveys the base position and releases the corrections. configure does the
 * command work and sets _ready; later decodeSentence passes each sentence to its decoder. Decoders
 * send no commands but raise _startPending or _outputsPending, which service acts on. Fix, ZDA
 * time and GST accuracy come in separate sentences and are joined in _nmea.position, each usable
 * for 5 seconds. Survey receipts reach the waiting start command through _receiptVerdict.
 */
#include "AshtechProtocol.h"

#include <QtCore/QDateTime>

#include <array>
#include <cmath>

#include "AshtechLog.h"
#include "GPSReceiverTypes.h"

MOX_LOGGING_CATEGORY(GPSProtocolsAshtechLog, "GPS.Protocols.Ashtech")

namespace Ashtech {

namespace {

constexpr qint64 kCommandTimeoutMs = 200;
constexpr quint32 kFastBaud = 115200;
// How long a ZDA, GST or fix may be joined with other sentences, and how far after the last ZDA a
// survey start may lie.
constexpr qint64 kFreshUs = 5'000'000;
constexpr qint64 kDayUs = 86'400'000'000;
constexpr qint64 kHalfDayUs = 43'200'000'000;
constexpr qint64 kEarliestUtcUs = 1'234'567'891'000'000; // 13 February 2009 23:31:31 UTC
constexpr double kKnotsPerMps = 1.9438446;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// All entries are optional, and configure does not look at the sequence's result, so a receiver
// that refuses some of them can still be used.
constexpr std::array<TableEntry, 9> kStartupOutputs = {{
    {"$PASHS,POP,20", false},
    {"$PASHS,SNS,SOL", false},
    {"$PASHS,NME,ALL,{port},OFF", false},
    {"$PASHS,ATM,ALL,{port},OFF", false},
    {"$PASHS,OUT,{port},ON", false},
    {"$PASHS,NME,ZDA,{port},ON,3", false},
    {"$PASHS,NME,GST,{port},ON,3", false},
    {"$PASHS,NME,POS,{port},ON,0.05", false},
    {"$PASHS,NME,GSV,{port},ON,1", false},
}};

// The antenna and station of the receiver's own averaging, as the receiver maker sets them up.
constexpr std::array<TableEntry, 2> kSurveyStation = {{
    {"$PASHS,ANP,OWN,TRM55971.00", true},
    {"$PASHS,STI,0001", true},
}};

// All entries are required; _forwardRtcm stays false unless the whole table goes through. The
// first entry replaces the 0.05 of the startup table for POS with 0.2.
constexpr std::array<TableEntry, 14> kCorrectionOutputs = {{
    {"$PASHS,NME,POS,{port},ON,0.2", true},
    {"$PASHS,RT3,1074,{port},ON,1", true},
    {"$PASHS,RT3,1084,{port},ON,1", true},
    {"$PASHS,RT3,1094,{port},ON,1", true},
    {"$PASHS,RT3,1114,{port},ON,1", true},
    {"$PASHS,RT3,1124,{port},ON,1", true},
    {"$PASHS,RT3,1006,{port},ON,1", true},
    {"$PASHS,RT3,1033,{port},ON,31", true},
    {"$PASHS,RT3,1013,{port},ON,1", true},
    {"$PASHS,RT3,1029,{port},ON,1", true},
    {"$PASHS,RT3,1230,{port},ON", true},
    {"$PASHS,RT3,1005,{port},ON,1", true},
    {"$PASHS,RT3,1077,{port},ON,1", true},
    {"$PASHS,RT3,1087,{port},ON,1", true},
}};

std::string_view textOf(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

bool isLongerThan(QByteArrayView line, qsizetype length)
{
    return line.size() > length;
}

bool isNak(QByteArrayView line)
{
    return isLongerThan(line, 10) && line.startsWith("$PASHR,NAK*");
}

// Lines that are neither ACK nor NAK stay Pending, so the periodic output that arrives between a
// command and its answer does not end the wait.
GPSCommandOutcome acknowledgement(QByteArrayView line)
{
    if (isLongerThan(line, 10) && line.startsWith("$PASHR,ACK*")) {
        return GPSCommandOutcome::Acknowledged;
    }
    return isNak(line) ? GPSCommandOutcome::Rejected : GPSCommandOutcome::Pending;
}

GPSCommandSequence::Command oneCommand(const QByteArray &bytes, const QByteArray &label, GPSCommandSequence::TextMatcher matcher,
                                       quint32 attempts)
{
    GPSCommandSequence::Command command =
        GPSCommandSequence::makeCommand(bytes, kCommandTimeoutMs, std::move(matcher), GPSCommandSequence::Options{true, label});
    command.attempts = attempts;
    return command;
}

/// An optional number field: empty reads as absent, anything else must be a number.
bool numberOrEmpty(std::string_view field, std::optional<double> &value)
{
    // The result separates malformed from absent: empty text gives true without a value, 12.5
    // gives true with one, and x gives false.
    if (field.empty()) {
        value.reset();
        return true;
    }
    value = NMEAUtils::parseDouble(field);
    return value.has_value();
}

/// A decimal integer field whose empty text reads as 0.
std::optional<quint32> countOrZero(std::string_view field)
{
    return field.empty() ? std::optional<quint32>(0) : NMEAUtils::parseUnsigned(field);
}

/// Microseconds since 1970 of a date and a time of day in milliseconds.
qint64 utcInstantUs(const QDate &date, int timeOfDayMs)
{
    // Midnight is taken in UTC, so the local time zone plays no part. 2 January 1970 with 1500 ms
    // gives 86,401,500,000.
    const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
    return (midnight.toMSecsSinceEpoch() + timeOfDayMs) * 1000;
}

/// DD.MM.YYYY of a receipt, years 1980 to 9999.
std::optional<QDate> receiptDate(std::string_view field)
{
    if ((field.size() != 10) || (field[2] != '.') || (field[5] != '.')) {
        return std::nullopt;
    }
    const std::optional<quint32> day = NMEAUtils::parseUnsigned(field.substr(0, 2));
    const std::optional<quint32> month = NMEAUtils::parseUnsigned(field.substr(3, 2));
    const std::optional<quint32> year = NMEAUtils::parseUnsigned(field.substr(6, 4));
    // The plus tests are needed because parseUnsigned accepts a leading plus, as receiptInterval
    // uses; +5.03.2024 would otherwise read as day 5.
    if (!day || !month || !year || (*year < 1980) || (*year > 9999) || (field[0] == '+') || (field[3] == '+') || (field[6] == '+')) {
        return std::nullopt;
    }
    return NMEAUtils::makeDate(int(*day), int(*month), int(*year));
}

std::optional<qint64> receiptInstant(std::string_view time, std::string_view date)
{
    const std::optional<int> timeOfDay = NMEAUtils::parseTimeOfDay(time);
    const std::optional<QDate> day = receiptDate(date);
    if (!timeOfDay || !day) {
        return std::nullopt;
    }
    return utcInstantUs(*day, *timeOfDay);
}

/// A non-zero survey interval in seconds, with an optional leading "+".
std::optional<qint64> receiptInterval(std::string_view field)
{
    const std::optional<quint32> interval = NMEAUtils::parseUnsigned(field);
    if (!interval || (*interval == 0)) {
        return std::nullopt;
    }
    return qint64(*interval);
}

/// ddmm.mmm of a receipt: not negative, minutes below 60, at most maxDegrees.
std::optional<double> receiptAngle(std::string_view number, std::string_view hemisphere, double maxDegrees, char positive, char negative)
{
    const std::optional<double> value = NMEAUtils::parseDouble(number);
    // The sign comes from the hemisphere letter alone, so a negative number is refused. 4730.0
    // with S becomes -47.5 degrees.
    if (!value || (*value < 0) || (hemisphere.size() != 1) || ((hemisphere[0] != positive) && (hemisphere[0] != negative))) {
        return std::nullopt;
    }
    const double degrees = NMEAUtils::parseDegreesMinutes(*value);
    // A NaN compares false with the limit and would pass as an angle, hence the separate test.
    if (std::isnan(degrees) || (degrees > maxDegrees)) {
        return std::nullopt;
    }
    return (hemisphere[0] == negative) ? -degrees : degrees;
}

/// |angle| as whole degrees x 100 + minutes with 8 decimals. The angle is rounded once, in
/// units of 1e-8 minutes, so 59.999999999 minutes carry into the next degree.
QByteArray degreesMinutes8(double angle)
{
    constexpr qint64 kUnitsPerMinute = 100'000'000;
    // After this one rounding the split is pure integer work. 47.5 degrees are 285,000,000,000
    // units, which give 47 degrees, 30 minutes and no fraction, written as 4730.00000000.
    const qint64 units = std::llround(std::abs(angle) * 60.0 * double(kUnitsPerMinute));
    const qint64 degrees = units / (60 * kUnitsPerMinute);
    const qint64 minuteUnits = units % (60 * kUnitsPerMinute);
    const qint64 wholeMinutes = minuteUnits / kUnitsPerMinute;
    const qint64 fraction = minuteUnits % kUnitsPerMinute;
    // The fraction needs its leading zeros: 5 units are .00000005 and not .5.
    return QByteArray::number(degrees * 100 + wholeMinutes) + '.' + QByteArray::number(fraction).rightJustified(8, '0');
}

} // namespace

std::string_view describeFrame(const GPSFrame &frame)
{
    if ((frame.kind == GPSFrameKind::AsciiLine) && (frame.bytes.size() > 6) && frame.bytes.startsWith("$PASHR,")
        && NMEAUtils::parseSentence(textOf(frame.bytes))) {
        return "$PASHR sentences";
    }
    return {};
}

QByteArray positionCommand(double latitude, double longitude, double altitude)
{
    // degreesMinutes8 drops the sign, so the letter carries it: -33.5 degrees of latitude become
    // 3330.00000000,S. The altitude keeps its sign and gets five decimals.
    return "$PASHS,POS," + degreesMinutes8(latitude) + ((latitude < 0) ? ",S," : ",N,") + degreesMinutes8(longitude)
           + ((longitude < 0) ? ",W," : ",E,") + QByteArray::number(altitude, 'f', 5) + ",PC1\r\n";
}

// Accepts three layouts by exact field count and order, and yields nothing rather than a partly
// filled receipt. A start has its interval in field 6, behind INTERVAL; a finish has it in field
// 4, where a start has STARTED, so that word is tested first.
std::optional<SurveyReceipt> parseSurveyReceipt(const NMEAUtils::NMEASentence &sentence)
{
    const int count = sentence.fieldCount;
    if ((count < 9) || (sentence.field(0) != "$PASHR") || (sentence.field(1) != "RECEIPT") || (sentence.field(2) != "POS")
        || (sentence.field(3) != "AVG")) {
        return std::nullopt;
    }
    SurveyReceipt receipt;
    if (sentence.field(4) == "STARTED") {
        if ((count != 9) || (sentence.field(5) != "INTERVAL")) {
            return std::nullopt;
        }
        const std::optional<qint64> interval = receiptInterval(sentence.field(6));
        const std::optional<qint64> instant = receiptInstant(sentence.field(7), sentence.field(8));
        if (!interval || !instant) {
            return std::nullopt;
        }
        receipt.kind = SurveyReceipt::Kind::Started;
        receipt.intervalS = *interval;
        receipt.instantUs = *instant;
        return receipt;
    }
    if (sentence.field(5) != "FINISHED") {
        return std::nullopt;
    }
    const std::optional<qint64> interval = receiptInterval(sentence.field(4));
    const std::optional<qint64> instant = receiptInstant(sentence.field(6), sentence.field(7));
    if (!interval || !instant) {
        return std::nullopt;
    }
    receipt.intervalS = *interval;
    receipt.instantUs = *instant;
    // A failed survey stops after the date with ERR and carries no coordinates, so it is returned
    // before the longer layout is required.
    if ((count == 9) && (sentence.field(8) == "ERR")) {
        receipt.kind = SurveyReceipt::Kind::FinishedWithError;
        return receipt;
    }
    if (count != 16) {
        return std::nullopt;
    }
    const std::optional<double> latitude = receiptAngle(sentence.field(8), sentence.field(9), 90.0, 'N', 'S');
    const std::optional<double> longitude = receiptAngle(sentence.field(10), sentence.field(11), 180.0, 'E', 'W');
    const std::optional<double> height = NMEAUtils::parseDouble(sentence.field(12));
    const std::optional<double> last = NMEAUtils::parseDouble(sentence.field(15));
    if (!latitude || !longitude || !height || (sentence.field(13) != "OK")
        || sentence.field(14).empty() || !last || (*last < 0)) {
        return std::nullopt;
    }
    receipt.kind = SurveyReceipt::Kind::Finished;
    receipt.latitude = *latitude;
    receipt.longitude = *longitude;
    return receipt;
}

// ----- Protocol -----

std::unique_ptr<GPSFamilyProtocol> Protocol::create()
{
    return std::make_unique<Protocol>();
}

Protocol::Protocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::SatellitesOnly) {}

Protocol::~Protocol() = default;

// Needs a known _port, so _queryPort has to succeed before a table is sent. Each entry gets the
// port letter, where it has a place for it, and a line ending.
GPSCommandSequence Protocol::sequenceOf(std::span<const TableEntry> table) const
{
    GPSCommandSequence sequence;
    for (const TableEntry &entry : table) {
        QByteArray bytes(entry.text);
        bytes.replace("{port}", QByteArray(1, _port));
        bytes += "\r\n";
        sequence.commands.append(
            GPSCommandSequence::makeCommand(bytes, kCommandTimeoutMs, GPSCommandSequence::TextMatcher(&acknowledgement),
                                            GPSCommandSequence::Options{entry.required, {}}));
    }
    return sequence;
}

GPSCommandOutcome Protocol::_portMatcher(QByteArrayView line)
{
    // The comma count demands the full reply: $PASHR,PRT,A,9 has three commas and makes _port A. A
    // bare ACK leaves the query pending.
    if (isLongerThan(line, 10) && line.startsWith("$PASHR,PRT,") && (line.count(',') == 3)) {
        _port = line[qsizetype(sizeof("$PASHR,PRT,") - 1)];
        return GPSCommandOutcome::Acknowledged;
    }
    return isNak(line) ? GPSCommandOutcome::Rejected : GPSCommandOutcome::Pending;
}

GPSCommandOutcome Protocol::_identityMatcher(QByteArrayView line)
{
    constexpr QByteArrayView kPrefix("$PASHR,RID,");
    if (isLongerThan(line, 10) && line.startsWith(kPrefix)) {
        QByteArrayView identity = line.sliced(kPrefix.size());
        qsizetype end = 0;
        // The identity ends at the next comma or at the checksum star, so $PASHR,RID,MB2,1 gives
        // MB2.
        while ((end < identity.size()) && (identity[end] != ',') && (identity[end] != '*')) {
            ++end;
        }
        _receiverId = QString::fromLatin1(identity.first(end));
        return GPSCommandOutcome::Acknowledged;
    }
    return isNak(line) ? GPSCommandOutcome::Rejected : GPSCommandOutcome::Pending;
}

// The receipt is judged in _decodeReceipt, which sees its parsed fields; this only hands the
// verdict on. A plain ACK therefore leaves the command pending until the receipt has been
// accepted.
GPSCommandOutcome Protocol::_surveyStartMatcher(QByteArrayView line) const
{
    if (isNak(line)) {
        return GPSCommandOutcome::Rejected;
    }
    return _receiptVerdict;
}

bool Protocol::_queryPort(GPSCommandChannel &channel, quint32 attempts)
{
    GPSCommandSequence query;
    query.commands.append(oneCommand("$PASHQ,PRT\r\n", "$PASHQ,PRT", [this](QByteArrayView line) { return _portMatcher(line); }, attempts));
    _portQuery = channel._runSequence(query);
    return !_portQuery.failed;
}

bool Protocol::probe(GPSCommandChannel &channel)
{
    return _queryPort(channel, 2);
}

// Leaves _port alone, since configure queries it before use. Clearing _posSeen lets GGA serve as
// the position source again until POS delivers a complete fix.
void Protocol::_resetSession()
{
    _receiverId.clear();
    _ready = false;
    _forwardRtcm = false;
    _baseStarted = false;
    _startPending = false;
    _outputsPending = false;
    _awaitingReceipt = false;
    _receiptVerdict = GPSCommandOutcome::Pending;
    _surveyTimer.clear();
    _posSeen = false;
    _zdaReceivedAt = 0;
    _zdaUtc = 0;
    _fixTimeOfDay.reset();
    _fixReceivedAt = 0;
    _gstTimeOfDay.reset();
    _gstReceivedAt = 0;
    _gstHorizontal = qQNaN();
    _gstVertical = qQNaN();
    _surveyPending = false;
    _surveyStart.reset();
}

bool Protocol::_switchToFastLink(GPSCommandChannel &channel, quint32 &baud)
{
    baud = kFastBaud;
    QByteArray command = QByteArray("$PASHS,SPD,{port},9").replace("{port}", QByteArray(1, _port));
    channel.send(GPSConfigurationStep{command, kCommandTimeoutMs, true}, QByteArray(command + "\r\n"));

    // Whatever the receiver still sends at the old rate is garbage at the new one.
    _nmea.reset(channel.demux());
    const GPSDeadline until = channel.deadlineAfterMs(kCommandTimeoutMs);
    while (!channel.hasFailed()) {
        const qint64 leftUs = qint64(until) - channel.now();
        if (leftUs <= 0) {
            break;
        }
        // Rounded up, so a rest of 1 to 999 microseconds waits 1 ms; rounded down it would pump
        // for 0 ms over and over.
        pump(channel, quint32((leftUs + 999) / 1000));
    }
    _nmea.reset(channel.demux());

    if (!channel.hasFailed()) {
        channel.clearFailure();
        switch (channel.setBaud(kFastBaud)) {
        case GPSBaudStatus::Applied:
            break;
        case GPSBaudStatus::Cancelled:
            channel.fail(GPSCommandChannel::Failure::Cancelled);
            break;
        case GPSBaudStatus::Failed:
        case GPSBaudStatus::Unsupported:
            channel.fail(GPSCommandChannel::Failure::LinkFailed, QStringLiteral("Cannot set the receiver link to %1 baud").arg(kFastBaud));
            break;
        }
    }
    // Ten attempts instead of two give the receiver up to about 2 seconds, at 200 ms each, to come
    // up at the new rate.
    if (!_queryPort(channel, 10)) {
        channel.reportNoAnswer({kFastBaud});
        return false;
    }
    return true;
}

// The order is binding: the port letter has to be known before the rate command and the tables can
// be built, and the identity is checked before the outputs are changed.
bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    _resetSession();
    _nmea.reset(channel.demux());
    _config = config.baseStation;

    QList<quint32> rates;
    for (const GPSReceiverFamily &family : GPSTypes::kFamilies) {
        if (family.type == GPSType::trimble) {
            rates = family.probeBaudRates;
        }
    }
    const GPSBaudSearch search = channel.probeBauds(rates, baud, [&] {
        return _queryPort(channel, 2) ? GPSBaudProbe::Answered : GPSBaudProbe::NoAnswer;
    });
    if (!search.found) {
        // _portQuery holds the last probe. A NAK shows that a receiver is there and refuses the
        // query, which is reported differently from silence.
        if (_portQuery.outcome == GPSCommandOutcome::Rejected) {
            channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.describeFailure(_portQuery.command, GPSCommandOutcome::Rejected));
        } else {
            channel.reportNoAnswer(search.tried);
        }
        return false;
    }
    baud = search.baud;
    if ((baud != kFastBaud) && !_switchToFastLink(channel, baud)) {
        return false;
    }

    GPSCommandSequence identify;
    identify.commands.append(oneCommand("$PASHQ,RID\r\n", "$PASHQ,RID", [this](QByteArrayView line) { return _identityMatcher(line); }, 1));
    const GPSSequenceResult identity = channel._runSequence(identify);
    if (identity.failed) {
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.describeFailure(identity.command, identity.outcome));
        return false;
    }
    // Stops before an output or base command is sent to a receiver whose identity does not begin
    // with MB2.
    if (!_receiverId.startsWith(QLatin1String("MB2"))) {
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed,
                     QStringLiteral("Trimble %1 cannot run as an RTK base station; only the MB-Two can").arg(_receiverId));
        return false;
    }
    qCDebug(GPSProtocolsAshtechLog) << "Ashtech receiver" << _receiverId << "on port" << QChar::fromLatin1(_port);

    channel._runSequence(sequenceOf(kStartupOutputs));

    // Corrections are relayed only once the base position is settled (fixed position
    // acknowledged or survey finished), not from here on: until then the receiver's RTCM would
    // carry a base position that is not the one asked for.
    GPSSurveyReport starting;
    starting.active = true;
    channel.eventSink().addTimedEvent(starting);
    // Set after the startup sequence, so a POS decoded while it runs cannot ask for the base start
    // yet.
    _ready = true;
    return !channel.hasFailed();
}

void Protocol::service(GPSCommandChannel &channel)
{
    // Commands are sent from here because decoders may run while a sequence waits for its answer,
    // as the survey receipt shows. The flag is cleared first, so a POS decoded during the start
    // can raise it again.
    if (_startPending) {
        _startPending = false;
        _startBase(channel);
    }
    if (_outputsPending) {
        _outputsPending = false;
        _enableCorrections(channel);
    }
}

void Protocol::_enableCorrections(GPSCommandChannel &channel)
{
    if (channel.runSequence(sequenceOf(kCorrectionOutputs))) {
        _forwardRtcm = true;
    }
}

void Protocol::_startBase(GPSCommandChannel &channel)
{
    // A POS decoded while the start commands run can raise _startPending once more; that second
    // request ends here.
    if (_baseStarted) {
        return;
    }
    if (const auto *fixed = std::get_if<GPSBaseFixed>(&_config.mode)) {
        _startFixedBase(channel, *fixed);
    } else if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&_config.mode)) {
        _startSurvey(channel, *survey);
    } else {
        // Nothing has to be sent without a fixed position or a survey, but the flag stops later
        // fixes from asking again.
        _baseStarted = true;
    }
}

void Protocol::_startFixedBase(GPSCommandChannel &channel, const GPSBaseFixed &fixed)
{
    GPSCommandSequence position;
    position.commands.append(oneCommand(positionCommand(fixed.latitude, fixed.longitude, fixed.altitudeM), "$PASHS,POS (fixed position)",
                                        GPSCommandSequence::TextMatcher(&acknowledgement), 1));
    // The valid report goes out only after both the position and the corrections have been
    // accepted. On a failure _baseStarted stays false, so the next complete fix asks for a new
    // start.
    const GPSSequenceResult result = channel._runSequence(position);
    if (result.failed) {
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.describeFailure(result.command, result.outcome));
        return;
    }
    _enableCorrections(channel);
    if (!channel.hasFailed()) {
        GPSSurveyReport report;
        report.latitude = fixed.latitude;
        report.longitude = fixed.longitude;
        report.altitude = fixed.altitudeM;
        report.valid = true;
        channel.eventSink().addTimedEvent(report);
        _baseStarted = true;
    }
}

void Protocol::_startSurvey(GPSCommandChannel &channel, const GPSBaseSurveyIn &survey)
{
    const QByteArray bytes = "$PASHS,POS,AVG," + QByteArray::number(qint32(survey.minDurationS)) + "\r\n";
    GPSCommandSequence start;
    start.commands.append(oneCommand(bytes, bytes.trimmed(), [this](QByteArrayView line) { return _surveyStartMatcher(line); }, 1));

    // Armed before the command is sent, because the receipt is decoded while _runSequence waits
    // and would otherwise be ignored.
    _surveyPending = true;
    _surveyStart.reset();
    _awaitingReceipt = true;
    _receiptVerdict = GPSCommandOutcome::Pending;
    const GPSSequenceResult result = channel._runSequence(start);
    _awaitingReceipt = false;
    if (result.failed) {
        _surveyPending = false;
        _surveyStart.reset();
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed, QStringLiteral("No matching Ashtech survey-start receipt"));
        return;
    }
    if (channel.runSequence(sequenceOf(kSurveyStation)) && !_outputsPending) {
        _surveyTimer.start(channel.eventSink());
    }
    _baseStarted = true;
}

void Protocol::tick(GPSEventSink &sink, QByteArrayView)
{
    _expire(sink.now());
}

bool Protocol::_zdaFresh(qint64 now) const
{
    // 0 means that no ZDA has come. A receive time ahead of now does not count as fresh, and an
    // age of exactly 5 seconds still does.
    return (_zdaReceivedAt > 0) && (_zdaReceivedAt <= now) && (now - _zdaReceivedAt <= kFreshUs);
}

bool Protocol::_gstFresh(qint64 now) const
{
    return (_gstReceivedAt > 0) && (_gstReceivedAt <= now) && (now - _gstReceivedAt <= kFreshUs);
}

void Protocol::_expire(qint64 now)
{
    if (!_gstTimeOfDay || !_gstFresh(now)) {
        _nmea.position.horizontalAccuracy = qQNaN();
        _nmea.position.verticalAccuracy = qQNaN();
    }
    if ((_zdaUtc == 0) || !_zdaFresh(now)) {
        _nmea.position.utcTimeUs = 0;
    }
}

void Protocol::_timeStep(std::optional<int> timeOfDayMs, qint64 now)
{
    _expire(now);
    _fixTimeOfDay = timeOfDayMs;
    _fixReceivedAt = now;

    GPSPositionEvent &position = _nmea.position;
    // Covers a GST that came before its fix. Values of another time of day are not used, since
    // they describe another epoch.
    if (_gstTimeOfDay && timeOfDayMs && (*timeOfDayMs == *_gstTimeOfDay) && _gstFresh(now)) {
        position.horizontalAccuracy = float(_gstHorizontal);
        position.verticalAccuracy = float(_gstVertical);
    } else {
        position.horizontalAccuracy = qQNaN();
        position.verticalAccuracy = qQNaN();
    }

    position.utcTimeUs = 0;
    if ((_zdaUtc != 0) && timeOfDayMs && _zdaFresh(now)) {
        // The fix's time of day lands on the day, of three, within 12 hours of the last ZDA.
        const qint64 offset = qint64(*timeOfDayMs) * 1000 - (_zdaUtc % kDayUs);
        // A ZDA of 23:59:59 and a fix of 00:00:01 give an offset of -86,398 s, more than 12 hours
        // back, so a day is added and the fix lies 2 s after the ZDA. With ZDA 00:00:01 and fix
        // 23:59:59 the offset is +86,398 s, a day is taken off and the fix lies 2 s before it.
        qint64 instant = _zdaUtc + offset;
        if (offset <= kHalfDayUs) {
            if (_zdaUtc - instant > kHalfDayUs) {
                instant += kDayUs;
            }
            position.utcTimeUs = (instant < 1) ? 0 : instant;
        } else {
            position.utcTimeUs = (instant - kDayUs >= 1) ? instant - kDayUs : 0;
        }
    }
}

Protocol::Decoded Protocol::_decodeZDA(const NMEAUtils::NMEASentence &sentence, qint64 now)
{
    const std::optional<NMEAUtils::NMEAZDA> zda = NMEAUtils::parseZDA(sentence);
    if (!zda || !zda->timeOfDayMs || (zda->year < 1980)) {
        return {};
    }
    const std::optional<QDate> date = NMEAUtils::makeDate(zda->day, zda->month, zda->year);
    if (!date) {
        return {};
    }
    const qint64 instant = utcInstantUs(*date, *zda->timeOfDayMs);
    _zdaReceivedAt = now;
    _zdaUtc = (instant < kEarliestUtcUs) ? 0 : instant;
    // Refreshes the time of the current position without announcing a new one, as the flags stay
    // 0.
    _nmea.position.utcTimeUs = _zdaUtc;
    return {Handling::Handled, 0};
}

Protocol::Decoded Protocol::_decodeGGA(const NMEAUtils::NMEASentence &sentence, qint64 now)
{
    const std::optional<NMEAUtils::NMEAGGA> gga = NMEAUtils::parseGGA(sentence);
    if (!gga) {
        return {};
    }
    GPSPositionEvent &position = _nmea.position;
    position.latitude = gga->latitude;
    position.longitude = gga->longitude;
    position.altitudeMsl = gga->altitudeMsl;
    // 500 m above mean sea level with a separation of 47 m give 547 m above the ellipsoid; a NaN
    // in either makes the sum NaN.
    position.ellipsoidHeight = gga->altitudeMsl + gga->geoidSeparation;
    position.hdop = float(gga->hdop);
    position.satellitesUsed.reset();
    if (gga->satellites && (*gga->satellites <= 254)) {
        position.satellitesUsed = quint8(*gga->satellites);
    }
    position.fixQuality = qint32(NMEAUtils::fixQualityFromGGA(gga->fixQuality));
    position.timeUs = now;
    // GGA has no speed or course, so values left by another sentence must not pass as current.
    position.velocityValid = false;
    _timeStep(NMEAUtils::parseTimeOfDay(sentence.field(1)), now);
    return {Handling::Handled, NMEADecoder::PositionProduced};
}

Protocol::Decoded Protocol::_decodePOS(const NMEAUtils::NMEASentence &sentence, qint64 now)
{
    // All checks come before the first write to _nmea.position, so a malformed POS leaves the last
    // position untouched.
    const std::optional<quint32> mode = countOrZero(sentence.field(2));
    const std::optional<quint32> satellites = countOrZero(sentence.field(3));
    if (!mode || (*mode > 23) || !satellites || (*satellites > 255)) {
        return {};
    }
    std::array<std::optional<double>, 19> numbers{};
    for (const int index : {4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
        if (!numberOrEmpty(sentence.field(index), numbers[size_t(index)])) {
            return {};
        }
    }
    const auto &latitude = numbers[5];
    const auto &longitude = numbers[7];
    // These are raw ddmm values: 9000 is 90 degrees and 18000 is 180. The sign comes from the
    // letters checked below.
    if ((latitude && ((*latitude < 0) || (*latitude > 9000))) || (longitude && ((*longitude < 0) || (*longitude > 18000)))) {
        return {};
    }
    const std::string_view north = sentence.field(6);
    const std::string_view east = sentence.field(8);
    if (((north != "N") && (north != "S")) || ((east != "E") && (east != "W"))) {
        return {};
    }

    GPSPositionEvent &position = _nmea.position;
    position.latitude = latitude ? NMEAUtils::parseDegreesMinutes(*latitude) * ((north == "S") ? -1.0 : 1.0) : qQNaN();
    position.longitude = longitude ? NMEAUtils::parseDegreesMinutes(*longitude) * ((east == "W") ? -1.0 : 1.0) : qQNaN();
    position.ellipsoidHeight = numbers[9].value_or(qQNaN());
    // POS gives only the ellipsoid height here, so a sea-level altitude from an earlier GGA is
    // removed.
    position.altitudeMsl = qQNaN();
    position.hdop = float(numbers[15].value_or(99.9));
    position.vdop = float(numbers[16].value_or(99.9));
    // 19.438446 knots become 10 m/s, and a course of 90 degrees becomes about 1.5708 radians.
    position.groundSpeed = numbers[12] ? float(*numbers[12] / kKnotsPerMps) : qQNaN();
    position.course = numbers[11] ? float(*numbers[11] * kRadiansPerDegree) : qQNaN();
    position.satellitesUsed.reset();
    if (*satellites <= 254) {
        position.satellitesUsed = quint8(*satellites);
    }
    position.velocityValid = true;
    position.timeUs = now;

    // A fix needs latitude, longitude and height together. With one of them empty it counts as
    // NoFix, and it neither retires GGA nor asks for the base start.
    if (latitude && longitude && numbers[9]) {
        switch (*mode) {
        case 0:
            position.fixQuality = qint32(GPSFixQuality::Fix3D);
            break;
        case 1:
        case 9:
        case 10:
            position.fixQuality = qint32(GPSFixQuality::Differential);
            break;
        case 2:
        case 12:
        case 22:
            position.fixQuality = qint32(GPSFixQuality::RTKFloat);
            break;
        case 3:
        case 13:
        case 23:
            position.fixQuality = qint32(GPSFixQuality::RTKFixed);
            break;
        case 5:
            position.fixQuality = qint32(GPSFixQuality::Extrapolated);
            break;
        default:
            position.fixQuality = qint32(GPSFixQuality::Unknown);
            break;
        }
        // From here on GGA is ignored until the next configure, since both sentences write the
        // same position.
        _posSeen = true;
        if (_ready && !_baseStarted) {
            _startPending = true;
        }
    } else {
        position.fixQuality = qint32(GPSFixQuality::NoFix);
    }
    _timeStep(NMEAUtils::parseTimeOfDay(sentence.field(4)), now);
    return {Handling::Handled, NMEADecoder::PositionProduced};
}

Protocol::Decoded Protocol::_decodeGST(const NMEAUtils::NMEASentence &sentence, qint64 now)
{
    const std::optional<NMEAUtils::NMEAGST> gst = NMEAUtils::parseGST(sentence);
    if (!gst) {
        return {};
    }
    _gstHorizontal = gst->horizontalAccuracy;
    _gstVertical = gst->verticalAccuracy;
    _gstTimeOfDay = NMEAUtils::parseTimeOfDay(sentence.field(1));
    _gstReceivedAt = now;
    // Covers a GST that came after its fix. Equal times alone are not enough, as they repeat every
    // day, so the fix must also be recent.
    const bool paired = _fixTimeOfDay && _gstTimeOfDay && (*_fixTimeOfDay == *_gstTimeOfDay) && (_fixReceivedAt > 0)
                        && (_fixReceivedAt <= now) && (now - _fixReceivedAt <= kFreshUs);
    if (!paired) {
        // The stored values wait for the fix of the same time, where _timeStep picks them up.
        return {Handling::Handled, 0};
    }
    if (!_zdaFresh(now)) {
        _nmea.position.utcTimeUs = 0;
    }
    _nmea.position.horizontalAccuracy = float(_gstHorizontal);
    _nmea.position.verticalAccuracy = float(_gstVertical);
    // Produces the same fix a second time, now with its accuracy.
    return {Handling::Handled, NMEADecoder::PositionProduced};
}

Protocol::Decoded Protocol::_decodeReceipt(const NMEAUtils::NMEASentence &sentence, QByteArrayView line, GPSEventSink &sink)
{
    const std::optional<SurveyReceipt> receipt = parseSurveyReceipt(sentence);
    if (!receipt) {
        return {};
    }
    const auto *survey = std::get_if<GPSBaseSurveyIn>(&_config.mode);
    // Receipts that do not belong to the running survey are consumed without effect: with 60 s
    // configured, one for 120 s is ignored.
    if (!_ready || !survey || !_surveyPending || (receipt->intervalS != survey->minDurationS)) {
        return {Handling::Handled, 0};
    }
    const qint64 now = sink.now();
    if (receipt->kind == SurveyReceipt::Kind::Started) {
        if (_awaitingReceipt && (_receiptVerdict == GPSCommandOutcome::Pending) && !_surveyStart) {
            // With a fresh ZDA of 12:00:00, starts from 12:00:00 to 12:00:05 are accepted, and
            // 11:59:59 counts as a receipt of an earlier start. Without a fresh ZDA there is no
            // time to compare with and the check is skipped.
            if (_zdaFresh(now) && ((receipt->instantUs < _zdaUtc) || (receipt->instantUs - _zdaUtc > kFreshUs))) {
                qCDebug(GPSProtocolsAshtechLog) << "Stale survey-start receipt ignored";
                return {};
            }
            _surveyStart = receipt->instantUs;
            // Has to be set before the line is offered, because _surveyStartMatcher answers with
            // this field.
            _receiptVerdict = GPSCommandOutcome::Acknowledged;
            sink.offerText(line);
        }
        return {Handling::Handled, 0};
    }

    const bool failed = (receipt->kind == SurveyReceipt::Kind::FinishedWithError);
    // A success must lie at least the interval behind the start: started at 12:00:00 with 60 s, it
    // counts from 12:01:00 on. A failure may come earlier, though not before the start. Other
    // finishes belong to no confirmed survey and change nothing.
    if (_surveyStart && (receipt->instantUs >= *_surveyStart)
        && (failed || (receipt->instantUs - *_surveyStart >= receipt->intervalS * 1'000'000))) {
        _surveyPending = false;
        _surveyStart.reset();
        if (_awaitingReceipt && (_receiptVerdict == GPSCommandOutcome::Pending)) {
            _receiptVerdict = failed ? GPSCommandOutcome::Rejected : GPSCommandOutcome::Acknowledged;
            sink.offerText(line);
        }
        _surveyTimer.finish(sink, !failed, receipt->latitude, receipt->longitude, qQNaN());
        _outputsPending = !failed;
        if (failed) {
            qCWarning(GPSProtocolsAshtechLog) << "The receiver's position averaging failed";
        }
    }
    return {Handling::Handled, 0};
}

// The comma counts guard the fixed layouts that the decoders index into: 18 commas in POS make 19
// fields, the size of its number array. A known sentence with another count is offered as text.
Protocol::Decoded Protocol::_decode(const NMEAUtils::NMEASentence &sentence, QByteArrayView line, GPSEventSink &sink)
{
    const qint64 now = sink.now();
    const qsizetype commas = line.count(',');
    const std::string_view type = sentence.type();
    if ((type == "ZDA") && (commas == 6)) {
        return _decodeZDA(sentence, now);
    }
    if ((type == "GGA") && (commas == 14) && !_posSeen) {
        return _decodeGGA(sentence, now);
    }
    if (line.startsWith("$PASHR,POS,") && (commas == 18)) {
        return _decodePOS(sentence, now);
    }
    if ((type == "GST") && (commas == 8)) {
        return _decodeGST(sentence, now);
    }
    if (isLongerThan(line, 14) && line.startsWith("$PASHR,RECEIPT,")) {
        return _decodeReceipt(sentence, line, sink);
    }
    // Lines without a decoder, such as ACK and NAK, have to be offered here, as the command
    // matchers look for them.
    sink.offerText(line);
    return {Handling::Handled, 0};
}

quint32 Protocol::decodeSentence(const GPSFrame &frame, GPSEventSink &sink)
{
    QByteArrayView line = frame.bytes;
    while (!line.isEmpty() && ((line.back() == '\n') || (line.back() == '\r'))) {
        line.chop(1);
    }
    const std::optional<NMEAUtils::NMEASentence> sentence = NMEAUtils::parseSentence(textOf(line));
    if (!sentence) {
        return 0;
    }
    const Decoded decoded = _decode(*sentence, line, sink);
    if (decoded.handling == Handling::NotHandled) {
        return 0;
    }
    _surveyTimer.tick(sink);
    return decoded.flags;
}

} // namespace Ashtech
