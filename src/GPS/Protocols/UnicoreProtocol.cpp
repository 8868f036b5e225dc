/*
 * Sets up a Unicore receiver as an RTK base through text commands and then watches that it stays
 * one. configure() identifies the receiver, runs the mode commands and then the output commands,
 * with _matchReply judging the lines that come back. Incoming lines pass through decodeSentence,
 * which checks them, stores their values in members and only then offers the line to the waiting
 * command, so the matcher works on fresh values. Once the base is ready, the same decoders compare
 * mode, position and time with what was set up, and tick() notices silence. A contradiction ends
 * in _failBase, which withdraws readiness and stops RTCM forwarding.
 */
#include "UnicoreProtocol.h"

#include <GeographicLib/Geocentric.hpp>

#include <cmath>

#include "MOXCrc32.h"
#include "NMEAUtils.h"

// Debug output of this family is on by default: its command dialogue is what a field engineer
// reads when a base does not come up.
Q_LOGGING_CATEGORY(GPSProtocolsUnicoreLog, "GPS.Protocols.Unicore")

namespace Unicore {

namespace {

constexpr QByteArrayView kCommandPrefix = "$command,";
constexpr QByteArrayView kResponseMarker = ",response: ";
// 7 days of 86,400 seconds, in milliseconds.
constexpr quint64 kMillisecondsPerWeek = 604'800'000;
// The Earth's surface lies roughly 6357 to 6378 km from its centre, so a real station falls well
// inside these bounds, while an all-zero position does not.
constexpr double kMinimumRadiusM = 6'000'000.0;
constexpr double kMaximumRadiusM = 7'000'000.0;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Empty input gives 0, and beyond eight digits the top ones are shifted out. Both callers fix the
// position of the star first, so exactly two or eight digits arrive here.
std::optional<quint32> parseHex(QByteArrayView digits)
{
    quint32 value = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | quint32(digit);
    }
    return value;
}

// The result points into the caller's bytes and must not outlive them.
std::string_view asStringView(QByteArrayView text)
{
    return std::string_view(text.data(), size_t(text.size()));
}

double distance(const std::array<double, 3> &a, const std::array<double, 3> &b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Four decimals of a metre, a resolution of 0.1 mm; 4027893.5 becomes 4027893.5000.
QByteArray fixed4(double value)
{
    return QByteArray::number(value, 'f', 4);
}

bool equalIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// Decimal without sign except one optional "+", as the receiver writes week and time fields.
std::optional<quint32> parseCount(QByteArrayView field)
{
    return NMEAUtils::parseUnsigned(asStringView(field));
}

} // namespace

// ----- Line checks -----

namespace Lines {

bool xorChecksumValid(QByteArrayView line)
{
    const qsizetype star = line.lastIndexOf('*');
    // Exactly two characters have to follow the star, and at least one has to come before it.
    if (star < 1 || star != line.size() - 3) {
        return false;
    }
    const std::optional<quint32> expected = parseHex(line.sliced(star + 1));
    if (!expected) {
        return false;
    }
    quint8 sum = 0;
    // The sum runs over everything before the star, the leading $ or # included. This differs from
    // NMEA, where the $ is left out.
    for (char c : line.first(star)) {
        sum ^= quint8(c);
    }
    return sum == *expected;
}

bool crcValid(QByteArrayView line)
{
    const qsizetype star = line.lastIndexOf('*');
    // Eight hex digits after the star put it 9 places from the end. The shortest line that passes
    // has 10 characters: the #, the star and the digits.
    if (line.size() < 10 || line.front() != '#' || star != line.size() - 9) {
        return false;
    }
    const std::optional<quint32> expected = parseHex(line.sliced(star + 1));
    if (!expected) {
        return false;
    }
    // The checksum covers what lies between the # and the star, without either of them.
    const QByteArrayView covered = line.sliced(1, star - 1);
    return MOXCrc32::updateRaw(0, covered.data(), size_t(covered.size())) == *expected;
}

// Succeeds only when the text has exactly count fields. Empty fields count, so "a,,b" has three
// and an empty text has one. The fields are views into the text, and after a failure some of them
// may already be filled.
bool splitExactly(QByteArrayView text, QByteArrayView *fields, int count)
{
    int index = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = text.indexOf(',', start);
        const qsizetype end = (comma < 0) ? text.size() : comma;
        // Checked before the write, so a surplus field is not stored past the end of the caller's
        // array.
        if (index >= count) {
            return false;
        }
        fields[index++] = text.sliced(start, end - start);
        if (comma < 0) {
            break;
        }
        start = comma + 1;
    }
    return index == count;
}

// Cuts a line of the form #name,header;body*checksum. The parts are views into the line and are
// valid only as long as it is. The checksum is not tested here; decodeSentence does that first.
std::optional<Log> splitLog(QByteArrayView line)
{
    const qsizetype star = line.lastIndexOf('*');
    const qsizetype semicolon = line.indexOf(';');
    const qsizetype comma = line.indexOf(',');
    if (line.size() < 2 || line.front() != '#' || star < 0 || semicolon < 0 || semicolon > star || comma < 0 || comma > semicolon) {
        return std::nullopt;
    }
    Log log;
    log.name = line.sliced(1, comma - 1);
    // The header starts with the name itself, so header[0] equals the name and the remaining
    // fields count from 1.
    if (!splitExactly(line.sliced(1, semicolon - 1), log.header.data(), int(log.header.size()))) {
        return std::nullopt;
    }
    log.body = line.sliced(semicolon + 1, star - semicolon - 1);
    return log;
}

} // namespace Lines

// ----- Plans -----

namespace Plan {

// The order matters. UNLOG stops the running output, then the receiver is put into rover mode and
// asked to confirm it, so that a base mode left from before cannot pass for the new one. The last
// query proves that the base command took effect and was not merely acknowledged.
QList<Command> modeCommands(const Command &baseCommand, quint8 expected)
{
    return {
        {"UNLOG", Acknowledge, {}},
        {"MODE ROVER", Acknowledge, {}},
        {"MODE", RoverMode, {}},
        {"GPGGA 1", Acknowledge, {}},
        {"GPGST 1", Acknowledge, {}},
        {"GPGSV 1", Acknowledge, {}},
        {"GPGSA 1", Acknowledge, {}},
        baseCommand,
        {"MODE", expected, {}},
    };
}

// The number after each name is the output period in seconds. BESTNAVXYZA comes first because its
// reports confirm the position, and RTCM is not forwarded until they do.
QList<Command> outputCommands()
{
    return {
        {"BESTNAVXYZA 1", Acknowledge, {}},
        {"RTCM1005 1", Acknowledge, {}},
        {"RTCM1033 10", Acknowledge, {}},
        {"RTCM1074 1", Acknowledge, {}},
        {"RTCM1084 1", Acknowledge, {}},
        {"RTCM1094 1", Acknowledge, {}},
        {"RTCM1124 1", Acknowledge, {}},
    };
}

FixedBasePlan fixedBase(const std::array<double, 3> &ecef)
{
    const QByteArray text = "MODE BASE " + fixed4(ecef[0]) + ' ' + fixed4(ecef[1]) + ' ' + fixed4(ecef[2]);
    FixedBasePlan plan;
    // The separate label stands in for the command text, which carries the station's coordinates.
    plan.modeCommands = modeCommands({text, Acknowledge, "MODE BASE (fixed position)"}, FixedBaseMode);
    // Asked once ahead of the periodic outputs: the sequence goes on only when the receiver
    // reports a position close to the one configured.
    plan.outputCommands.append({"BESTNAVXYZA", FixedPosition, {}});
    plan.outputCommands.append(outputCommands());
    return plan;
}

bool modeMatches(QByteArrayView modeText, quint8 reply)
{
    // Parameters may follow after a space: "MODE BASE TIME 60" matches "MODE BASE TIME", but a
    // longer word with the same beginning does not.
    const auto exactOrSpace = [modeText](QByteArrayView mode) {
        return modeText == mode || (modeText.startsWith(mode) && modeText.size() > mode.size() && modeText[mode.size()] == ' ');
    };
    switch (reply) {
    case RoverMode:
        return exactOrSpace("MODE ROVER");
    case AveragingBaseMode:
        return exactOrSpace("MODE BASE TIME");
    case FixedBaseMode:
        // Has to be exact, since a prefix test would also accept "MODE BASE TIME" and take an
        // averaging base for a fixed one.
        return modeText == QByteArrayView("MODE BASE");
    default:
        return false;
    }
}

} // namespace Plan

// ----- Identification -----

QString firmwareFailure(QByteArrayView model, QByteArrayView firmware)
{
    constexpr QByteArrayView prefix = "R4.10Build";
    std::optional<quint32> build;
    if (firmware.startsWith(prefix)) {
        QByteArrayView digits = firmware.sliced(prefix.size());
        // One plus sign is dropped, so "R4.10Build+7923" and "R4.10Build7923" both give 7923.
        if (digits.startsWith('+')) {
            digits = digits.sliced(1);
        }
        // The number parser accepts a plus sign itself. Requiring a digit in front keeps a second
        // one from slipping through. Letters pass hexDigit but sort after '9', so the last test
        // excludes them.
        if (!digits.isEmpty() && hexDigit(digits.front()) >= 0 && digits.front() <= '9') {
            build = NMEAUtils::parseUnsigned(asStringView(digits));
        }
    }
    // An empty result means supported. Another model, another firmware prefix or an unreadable
    // build number ends in the message below.
    if (build && ((model == QByteArrayView("UM980") && *build >= 7923) || (model == QByteArrayView("UM982") && *build >= 7650))) {
        return {};
    }
    return QStringLiteral("Unsupported Unicore receiver '%1' firmware '%2'; requires UM980 R4.10Build7923+ or UM982 R4.10Build7650+")
        .arg(QString::fromLatin1(model), QString::fromLatin1(firmware));
}

std::string_view describeFrame(const GPSFrame &frame)
{
    if (frame.kind != GPSFrameKind::AsciiLine) {
        return {};
    }
    const QByteArrayView line = frame.bytes;
    if (line.startsWith(kCommandPrefix) && line.size() > 10 && line.indexOf(kResponseMarker) >= 0 && Lines::xorChecksumValid(line)) {
        return "Unicore command replies";
    }
    if (line.startsWith('#') && Lines::crcValid(line)) {
        const qsizetype first = line.indexOf(',');
        const qsizetype second = (first < 0) ? -1 : line.indexOf(',', first + 1);
        const qsizetype semicolon = line.indexOf(';');
        // The second header field ends at the next comma or at the semicolon, whichever comes
        // first. In a header starting "#VERSIONA,97,GPS" it is "97".
        qsizetype end = second;
        if (semicolon > first && (end < 0 || semicolon < end)) {
            end = semicolon;
        }
        // The field must not be empty, because all_of is true for an empty range and would accept
        // it as digits.
        if (first > 0 && end > first + 1) {
            const QByteArrayView field = line.sliced(first + 1, end - first - 1);
            if (std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return "Unicore ASCII logs";
            }
        }
    }
    return {};
}

// ----- Protocol -----

std::unique_ptr<GPSFamilyProtocol> Protocol::create()
{
    return std::make_unique<Protocol>();
}

Protocol::Protocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::FullEpochs)
{
    _expectedMode = Plan::AveragingBaseMode;
}

Protocol::~Protocol() = default;

QString Protocol::receiverIdentity() const
{
    if (!_model.isEmpty() && !_firmware.isEmpty()) {
        return QString::fromLatin1(_model + ' ' + _firmware);
    }
    return QString::fromLatin1(_model + _firmware);
}

qint64 Protocol::pumpReadTimeout(qint64 budgetMs) const
{
    return qMin<qint64>(budgetMs, 1000);
}

void Protocol::_setBaseMode(const GPSBaseStationConfig &config)
{
    _averaging = std::holds_alternative<GPSBaseStationConfig::ReceiverAveraging>(config.mode);
    _expectedMode = _averaging ? Plan::AveragingBaseMode : Plan::FixedBaseMode;
    // Stays zero outside fixed mode, where no position is prescribed; _evaluateBaseStatus skips
    // the comparison when averaging.
    _configuredEcef = {};
    if (const auto *fixed = std::get_if<GPSBaseStationConfig::FixedBase>(&config.mode)) {
        // Converts degrees and metres of height above the ellipsoid to Earth-centred X, Y and Z in
        // metres, the form that the command and the status reports use.
        GeographicLib::Geocentric::WGS84().Forward(fixed->latitude, fixed->longitude, fixed->altitudeM, _configuredEcef[0],
                                                    _configuredEcef[1], _configuredEcef[2]);
    }
}

bool Protocol::assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &)
{
    // Survey-in is refused here as it is in configure().
    if (std::holds_alternative<GPSBaseStationConfig::SurveyIn>(config.mode)) {
        return false;
    }
    _setBaseMode(config);
    // Needed even though no command is sent, because _decodeBaseStatus ignores reports until a
    // base is commanded. RTCM forwarding is not switched on here; the first status that confirms
    // the position does that.
    _baseCommanded = true;
    _ready = true;
    return true;
}

GPSCommandSequence Protocol::_sequence(const QList<Plan::Command> &commands)
{
    GPSCommandSequence sequence;
    for (const Plan::Command &command : commands) {
        GPSCommandSequence::Command step;
        step.label = command.label.isEmpty() ? command.text : command.label;
        step.timeoutMs = kCommandTimeoutMs;
        step.required = true;
        step.bytes = command.text + "\r\n";
        // The lambda keeps its own copy of the text, so the command list may be gone by the time a
        // reply arrives. It also holds this, so the sequence must not outlive the protocol object.
        step.matcher = GPSCommandSequence::TextMatcher(
            [this, text = command.text, reply = command.reply](QByteArrayView line) { return _matchReply(line, text, reply); });
        step.attempts = 1;
        sequence.commands.append(std::move(step));
    }
    return sequence;
}

// Judges one line for the command being waited for. Pending means that the line does not settle it
// and the wait goes on. The values compared come from members, so the line has to be decoded
// before it is offered.
GPSCommandOutcome Protocol::_matchReply(QByteArrayView line, QByteArrayView text, quint8 reply)
{
    if (line.size() >= 20 && line.startsWith(kCommandPrefix)) {
        const qsizetype marker = line.indexOf(kResponseMarker, kCommandPrefix.size());
        if (marker >= 0) {
            // The reply repeats the command it answers. One for a different command leaves
            // _replySeen untouched, and decodeSentence then reports the line as not used.
            if (!equalIgnoringCase(line.sliced(kCommandPrefix.size(), marker - kCommandPrefix.size()), text)) {
                return GPSCommandOutcome::Pending;
            }
            _replySeen = true;
            const qsizetype responseStart = marker + kResponseMarker.size();
            const qsizetype star = line.lastIndexOf('*');
            const QByteArrayView response = (star >= responseStart) ? line.sliced(responseStart, star - responseStart) : line.sliced(responseStart);
            // OK settles a plain command, but a query goes on waiting for the log that carries its
            // data. Any response other than OK rejects both kinds.
            if (response == QByteArrayView("OK")) {
                return (reply == Plan::Acknowledge) ? GPSCommandOutcome::Acknowledged : GPSCommandOutcome::Pending;
            }
            return GPSCommandOutcome::Rejected;
        }
    }
    switch (reply) {
    case Plan::Identity:
        if (!line.startsWith("#VERSIONA,")) {
            return GPSCommandOutcome::Pending;
        }
        // The line itself is not parsed again: _decodeVersion has just stored model and firmware.
        // The text is kept so that configure() can report the precise reason.
        _failureText = firmwareFailure(_model, _firmware);
        return _failureText.isEmpty() ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
    case Plan::RoverMode:
    case Plan::AveragingBaseMode:
    case Plan::FixedBaseMode:
        if (!line.startsWith("#MODE,")) {
            return GPSCommandOutcome::Pending;
        }
        return Plan::modeMatches(_modeText, reply) ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
    case Plan::FixedPosition:
        // A report without a valid solution keeps the wait open, since the receiver may need time
        // to adopt the position. A valid one outside the tolerance is rejected at once.
        if (!line.startsWith("#BESTNAVXYZA,") || !_reportedValid) {
            return GPSCommandOutcome::Pending;
        }
        return (distance(_reportedEcef, _configuredEcef) < kPositionToleranceM) ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
    default:
        return GPSCommandOutcome::Pending;
    }
}

Protocol::IdentityQuery Protocol::_queryIdentity(GPSCommandChannel &channel)
{
    // Cleared first, so the reason from an earlier attempt is not reported for this one.
    _failureText.clear();
    const GPSSequenceResult result = channel._runSequence(_sequence({{"VERSIONA", Plan::Identity, {}}}));
    return {!result.failed, result.outcome};
}

bool Protocol::probe(GPSCommandChannel &channel)
{
    const IdentityQuery query = _queryIdentity(channel);
    // A known model counts as success even if the query failed: a receiver with unsupported
    // firmware still belongs to this family.
    return query.succeeded || !_model.isEmpty();
}

void Protocol::_addSurveyReport(GPSEventSink &sink, bool valid, bool active)
{
    GPSSurveyReport report;
    // Coordinates are filled in only for a valid report and come from _confirmedEcef, which
    // therefore has to be set before the call.
    if (valid) {
        GeographicLib::Geocentric::WGS84().Reverse(_confirmedEcef[0], _confirmedEcef[1], _confirmedEcef[2], report.latitude,
                                                    report.longitude, report.altitude);
    }
    report.durationS = 0;
    report.valid = valid;
    report.active = active;
    sink.addTimedEvent(report);
}

bool Protocol::_failConfiguration(GPSCommandChannel &channel)
{
    // Once the base mode was commanded, listeners may have seen an active survey, so it has to be
    // withdrawn. Before that, the report sent at the start of configure() still holds.
    if (_baseCommanded) {
        _addSurveyReport(channel.eventSink(), false, false);
    }
    _ready = false;
    _baseCommanded = false;
    _positionConfirmed = false;
    _forwardRtcm = false;
    channel.flushEvents();
    return false;
}

bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    // With readiness off, the decoders do not take the switch to rover mode or the identity reply
    // for a lost base. The last GPS time is dropped too, because a receiver whose clock starts
    // earlier would otherwise count as restarted.
    _ready = false;
    _forwardRtcm = false;
    _baseCommanded = false;
    _positionConfirmed = false;
    _lastGpsTimeMs.reset();
    _nmea.reset(channel.demux());
    _model.clear();
    _firmware.clear();
    _failureText.clear();
    _addSurveyReport(channel.eventSink(), false, false);
    channel.flushEvents();

    // Turned down before a command is sent, so the receiver keeps its settings.
    if (std::holds_alternative<GPSBaseStationConfig::SurveyIn>(config.baseStation.mode)) {
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed,
                     QStringLiteral("Unicore requires receiver-managed averaging with a duration between 1 and 3600 seconds"));
        return _failConfiguration(channel);
    }

    _setBaseMode(config.baseStation);
    auto limit = channel.limitDeadline(kConfigureLimitMs);

    IdentityQuery last;
    const GPSBaudSearch search = channel.probeBauds(channel.family().probeBaudRates, baud, [&] {
        // Bytes received at the previous rate must not run into the reply at this one.
        _nmea.reset(channel.demux());
        last = _queryIdentity(channel);
        if (last.succeeded) {
            return GPSBaudProbe::Answered;
        }
        // If the model is known although the query failed, the rate was right and the receiver was
        // refused. Trying further rates could not help, so the search is aborted.
        return _model.isEmpty() ? GPSBaudProbe::NoAnswer : GPSBaudProbe::Abort;
    });
    if (!search.found) {
        // The most precise reason wins: first the firmware text, then an explicit rejection, and
        // only then that there was no answer at the rates tried.
        if (!_failureText.isEmpty()) {
            channel.fail(GPSCommandChannel::Failure::ProtocolFailed, _failureText);
        } else if (last.outcome == GPSCommandOutcome::Rejected) {
            channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.describeFailure("VERSIONA", GPSCommandOutcome::Rejected));
        } else {
            channel.reportNoAnswer(search.tried);
        }
        return _failConfiguration(channel);
    }

    // Hands the rate that was found back to the caller.
    baud = search.baud;
    qCDebug(GPSProtocolsUnicoreLog) << "Unicore" << _model.constData() << "firmware" << _firmware.constData();

    Plan::FixedBasePlan plan;
    if (_averaging) {
        const auto &averaging = std::get<GPSBaseStationConfig::ReceiverAveraging>(config.baseStation.mode);
        // A duration of 60 seconds gives "MODE BASE TIME 60 0".
        const QByteArray baseCommand = "MODE BASE TIME " + QByteArray::number(averaging.durationS) + " 0";
        plan.modeCommands = Plan::modeCommands({baseCommand, Plan::Acknowledge, {}}, Plan::AveragingBaseMode);
        plan.outputCommands = Plan::outputCommands();
    } else {
        plan = Plan::fixedBase(_configuredEcef);
    }

    if (!channel.runSequence(_sequence(plan.modeCommands))) {
        return _failConfiguration(channel);
    }
    // Must be set before the output commands run. Status reports are ignored until then, and the
    // position query of a fixed base would wait for a value that is not stored.
    _baseCommanded = true;
    _addSurveyReport(channel.eventSink(), false, _averaging);
    if (!channel.runSequence(_sequence(plan.outputCommands))) {
        return _failConfiguration(channel);
    }
    _ready = true;
    // A status may have confirmed the position during the output commands, while _ready was still
    // false and forwarding stayed off. This line catches up on it.
    _forwardRtcm = _positionConfirmed;
    return true;
}

// ----- Decoding -----

bool Protocol::_pendingOutcomeOpen(GPSEventSink &sink) const
{
    return sink.channel().awaitingReply();
}

quint32 Protocol::decodeSentence(const GPSFrame &frame, GPSEventSink &sink)
{
    const QByteArrayView line = frame.bytes;
    if (line.size() > 8 && line.startsWith(kCommandPrefix)) {
        // Replies matter only while a command is waiting; otherwise they are dropped without being
        // offered.
        if (!_pendingOutcomeOpen(sink) || !Lines::xorChecksumValid(line)) {
            return 0;
        }
        // Cleared before the line is offered and set by _matchReply when the echoed command fits,
        // so the return value tells whether this reply was really used.
        _replySeen = false;
        sink.offerText(line);
        return _replySeen ? 4 : 0;
    }
    if (!line.startsWith('#')) {
        return 0;
    }
    const qsizetype comma = line.indexOf(',');
    if (comma < 0) {
        return 0;
    }
    const QByteArrayView name = line.sliced(1, comma - 1);
    const bool isMode = name == QByteArrayView("MODE");
    if (!isMode && name != QByteArrayView("VERSIONA") && name != QByteArrayView("BESTNAVXYZA")) {
        return 0;
    }
    // MODE lines carry the two-digit XOR checksum, while the other two logs carry the eight-digit
    // CRC.
    if (!(isMode ? Lines::xorChecksumValid(line) : Lines::crcValid(line))) {
        return 0;
    }
    const std::optional<Lines::Log> log = Lines::splitLog(line);
    if (!log) {
        return 0;
    }
    if (isMode) {
        return _decodeMode(*log, line, sink);
    }
    if (name == QByteArrayView("VERSIONA")) {
        return _decodeVersion(*log, line, sink);
    }
    return _decodeBaseStatus(*log, line, sink);
}

quint32 Protocol::_decodeVersion(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink)
{
    std::array<QByteArrayView, 6> fields{};
    if (!Lines::splitExactly(log.body, fields.data(), int(fields.size()))) {
        return 0;
    }
    std::array<QByteArrayView, 2> quoted{};
    for (int i = 0; i < 2; ++i) {
        const QByteArrayView field = fields[size_t(i)];
        // With its quotes a field has 3 to 34 characters, which leaves 1 to 32 for the name.
        // Longer, empty or unquoted values refuse the whole log.
        if (field.size() < 3 || field.size() > 34 || field.front() != '"' || field.back() != '"') {
            return 0;
        }
        quoted[size_t(i)] = field.sliced(1, field.size() - 2);
        if (quoted[size_t(i)].contains('"')) {
            return 0;
        }
    }
    // The identity is stored only while a command waits for a reply. Arriving unasked on a ready
    // base, it ends the base, because a restarted receiver may have lost its mode.
    if (_pendingOutcomeOpen(sink)) {
        _model = quoted[0].toByteArray();
        _firmware = quoted[1].toByteArray();
    } else if (_ready) {
        _failBase(sink, QStringLiteral("Unicore receiver reported its identity unasked; it may have restarted"));
    }
    sink.offerText(line);
    return 4;
}

quint32 Protocol::_decodeMode(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink)
{
    const qsizetype comma = log.body.indexOf(',');
    // Only the part before the first comma is the mode. It is stored before the line is offered,
    // since _matchReply reads the member.
    _modeText = ((comma < 0) ? log.body : log.body.first(comma)).toByteArray();
    if (_ready && !Plan::modeMatches(_modeText, _expectedMode)) {
        _failBase(sink, QStringLiteral("Unicore receiver left the configured base mode"));
    }
    sink.offerText(line);
    return 4;
}

quint32 Protocol::_decodeBaseStatus(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink)
{
    if (!_baseCommanded) {
        return 4;
    }
    // Reports are used only with GPS time in the FINE state, because the order check below depends
    // on a reliable clock.
    if (log.header[2] != QByteArrayView("GPS") || log.header[3] != QByteArrayView("FINE")) {
        return 0;
    }
    const std::optional<quint32> week = parseCount(log.header[4]);
    const std::optional<quint32> milliseconds = parseCount(log.header[5]);
    if (!week || *week > 65535 || !milliseconds || *milliseconds >= kMillisecondsPerWeek) {
        return 0;
    }
    // One running count, so the comparison also holds across a week change. Week 2300 and 1000 ms
    // give 1,391,040,001,000, which does not fit into 32 bits.
    const quint64 gpsTimeMs = quint64(*week) * kMillisecondsPerWeek + *milliseconds;
    if (_lastGpsTimeMs && gpsTimeMs < *_lastGpsTimeMs) {
        _failBase(sink, QStringLiteral("Unicore base status went back in time; the receiver may have restarted"));
        return 4;
    }
    // A repeated time is taken as read but does not refresh _lastStatusUs, so a receiver whose
    // clock stands still ends up as stale in tick().
    if (_lastGpsTimeMs && gpsTimeMs == *_lastGpsTimeMs) {
        return 4;
    }
    _lastGpsTimeMs = gpsTimeMs;
    if (_evaluateBaseStatus(log.body, sink)) {
        sink.offerText(line);
    }
    return 4;
}

bool Protocol::_evaluateBaseStatus(QByteArrayView body, GPSEventSink &sink)
{
    std::array<QByteArrayView, 28> fields{};
    if (!Lines::splitExactly(body, fields.data(), int(fields.size()))) {
        return false;
    }
    std::array<double, 3> position{};
    for (int i = 0; i < 3; ++i) {
        // Fields 2 to 4 hold X, Y and Z. One unreadable number refuses the report before a member
        // is changed.
        const std::optional<double> value = NMEAUtils::parseDouble(asStringView(fields[size_t(2 + i)]));
        if (!value) {
            return false;
        }
        position[size_t(i)] = *value;
    }
    const double radius = std::hypot(position[0], position[1], position[2]);
    const bool valid = fields[0] == QByteArrayView("SOL_COMPUTED") && fields[1] == QByteArrayView("FIXEDPOS") && radius >= kMinimumRadiusM
                       && radius <= kMaximumRadiusM;
    // Stored even for a report that is about to be refused, because _matchReply compares these
    // values with the configured position.
    _reportedEcef = position;
    _reportedValid = valid;

    const bool agrees = _averaging || distance(position, _configuredEcef) < kPositionToleranceM;
    // Until the base is ready and its position confirmed, a report cannot break anything. After
    // that it has to be valid, agree with the configuration and lie within the tolerance of the
    // last confirmed position.
    const bool accepted = !_ready || !_positionConfirmed || (valid && agrees && distance(position, _confirmedEcef) < kPositionToleranceM);
    if (!accepted) {
        _failBase(sink, QStringLiteral("Unicore base position was lost or changed"));
        return true;
    }
    _lastStatusUs = sink.now();
    const bool confirmed = valid && agrees;
    if (confirmed) {
        _confirmedEcef = position;
    }
    _positionConfirmed = confirmed;
    _forwardRtcm = _ready && confirmed;
    // An averaging base counts as active until its position is confirmed; a fixed base is not
    // reported as active.
    _addSurveyReport(sink, confirmed, _averaging && !confirmed);
    return true;
}

// ----- Supervision -----

void Protocol::tick(GPSEventSink &sink, QByteArrayView)
{
    if (!_ready) {
        return;
    }
    if (sink.channel().hasFailed()) {
        // Brings the base state in line with a channel that failed elsewhere. The message is empty
        // because _failBase does not use it once the channel has failed.
        _failBase(sink, {});
        return;
    }
    // Silence is judged only after a confirmation, so a base that is still averaging is not failed
    // here.
    if (!_positionConfirmed) {
        return;
    }
    const qint64 now = sink.now();
    // A status time of zero or one later than now counts as stale, as does one older than the
    // limit.
    const bool fresh = _lastStatusUs > 0 && _lastStatusUs <= now && now - _lastStatusUs <= kStatusStaleUs;
    if (!fresh) {
        _failBase(sink, QStringLiteral("Unicore base status stopped arriving"));
    }
}

void Protocol::_failBase(GPSEventSink &sink, const QString &message)
{
    // Readiness goes before the report is sent, so the decoders and tick() do not fail the same
    // base twice.
    _baseCommanded = false;
    _positionConfirmed = false;
    _ready = false;
    _forwardRtcm = false;
    _addSurveyReport(sink, false, false);
    // A failure already on the channel is kept, so the first cause remains the one shown.
    if (!sink.channel().hasFailed()) {
        sink.channel().fail(GPSCommandChannel::Failure::ProtocolFailed, message);
    }
}

} // namespace Unicore
