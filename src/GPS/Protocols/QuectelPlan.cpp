/*
 * Builds the "$PQTM" command texts and judges the replies to them. A reply body is cut by
 * splitReply, and the outcome functions turn its fields into acknowledged, verified, rejected or
 * still pending; the matcher makers wrap some of them for use in a command sequence. For the base
 * settings, surveySettings writes the values, parseBaseReadback reads them back and baseMatches
 * compares the two within tolerances that fit the written decimals. Reply fields are views, so the
 * body must outlive the Reply cut from it.
 */
#include "QuectelPlan.h"

#include <GeographicLib/Geocentric.hpp>

#include <charconv>
#include <cmath>

#include "GPSStreamDemux.h"
#include "NMEAUtils.h"

MOX_LOGGING_CATEGORY(GPSProtocolsQuectelLog, "GPS.Protocols.Quectel")

namespace Quectel {

namespace {

// Coordinates are written with 4 decimals, so each axis can be off by 0.05 mm and the distance by
// 0.05 * sqrt(3), about 0.087 mm. The tolerance must stay above that, or a correctly stored
// position would not match.
constexpr double kFixedBaseTolerance = 0.00011;   ///< metres between requested and read-back position
// Covers the rounding to 9 decimals in surveySettings, at most 5e-10.
constexpr double kSurveyAccuracyTolerance = 1e-9; ///< metres

QByteArray fixed(double value, int decimals)
{
    // QByteArray::number is locale independent: always "." and no grouping.
    return QByteArray::number(value, 'f', decimals);
}

} // namespace

// Names a frame only when its checksum holds, so noise that happens to begin with "$PQTM" is not
// taken for this receiver. The returned view points at a literal and does not depend on the frame.
std::string_view describeFrame(const GPSFrame &frame)
{
    if (frame.kind != GPSFrameKind::AsciiLine || frame.bytes.size() < 5 || !frame.bytes.startsWith("$PQTM")) {
        return {};
    }
    const auto parts = NMEAUtils::splitSentence(textOf(frame.bytes));
    if (!parts || parts->body.empty() || !NMEAUtils::verifyChecksum(*parts)) {
        return {};
    }
    return "$PQTM sentences";
}

// All zeros, the earth's centre, stands for failure: it is returned when the conversion throws or
// when a coordinate is not finite, as with NaN input. A partly written result never gets out.
Ecef toEcef(double latitude, double longitude, double height)
{
    Ecef ecef;
    try {
        GeographicLib::Geocentric::WGS84().Forward(latitude, longitude, height, ecef.x, ecef.y, ecef.z);
    } catch (...) {
        return {};
    }
    if (!std::isfinite(ecef.x) || !std::isfinite(ecef.y) || !std::isfinite(ecef.z)) {
        return {};
    }
    return ecef;
}

void fromEcef(const Ecef &ecef, double &latitude, double &longitude, double &height)
{
    GeographicLib::Geocentric::WGS84().Reverse(ecef.x, ecef.y, ecef.z, latitude, longitude, height);
}

double distance(const Ecef &a, const Ecef &b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

namespace Plan {

const QList<MessageRate> kBaseMessages = {
    {"PQTMSVINSTATUS", 1, "1"},
    {"RTCM3-1005", 1, ""},
    {"RTCM3-107X", 1, "0"},
};

const QList<MessageRate> kNmeaMessages = {
    {"GGA", 1, ""},
    {"GST", 1, ""},
    {"GSA", 1, ""},
    {"GSV", 1, ""},
};

// Accepts further fields and overflowed replies, so callers that need an exact shape test count
// and overflowed themselves.
bool Reply::isOk(std::string_view name) const
{
    return count >= 2 && fields[0] == name && fields[1] == "OK";
}

bool Reply::isError(std::string_view name) const
{
    return count == 3 && !overflowed && fields[0] == name && fields[1] == "ERROR" && parseUnsigned(fields[2]).has_value();
}

// Empty fields are kept: "A,OK," gives three fields, the last one empty, and an empty body gives
// one empty field.
Reply splitReply(QByteArrayView body)
{
    Reply reply;
    const std::string_view text = textOf(body);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view field = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Reached with a full array only when a comma followed the 12th field, so exactly 12
        // fields do not overflow while 13 do. The first 12 stay readable.
        if (reply.count == Reply::kMaxFields) {
            reply.overflowed = true;
            break;
        }
        reply.fields[size_t(reply.count++)] = field;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return reply;
}

// The whole field must be digits and fit 32 bits: "4294967295" parses, "4294967296", "+5" and ""
// do not.
std::optional<quint32> parseUnsigned(std::string_view field)
{
    if (field.empty()) {
        return std::nullopt;
    }
    for (char c : field) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    quint32 value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseNumber(std::string_view field)
{
    // Digits with one optional point and an optional leading minus (earth-centred coordinates
    // are negative west of Greenwich and south of the equator); no plus, exponent or spaces.
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    // A point needs a digit on both sides, so ".5", "5." and a lone "-" are refused.
    if (digits.empty() || digits.front() == '.' || digits.back() == '.') {
        return std::nullopt;
    }
    int points = 0;
    for (char c : digits) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (points > 1) {
        return std::nullopt;
    }
    double value = 0;
    // Parses the original field, minus included; digits served only for the checks above.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<BaseReadback> parseBaseReadback(const Reply &reply)
{
    // The count is settled first, since the code below reads fields 2 to 7 directly.
    if (reply.overflowed || (reply.count != 8 && reply.count != 9) || !reply.isOk("PQTMCFGSVIN")) {
        return std::nullopt;
    }
    BaseReadback readback;
    const auto mode = parseUnsigned(reply.fields[2]);
    const auto duration = parseUnsigned(reply.fields[3]);
    const auto accuracy = parseNumber(reply.fields[4]);
    const auto x = parseNumber(reply.fields[5]);
    const auto y = parseNumber(reply.fields[6]);
    const auto z = parseNumber(reply.fields[7]);
    if (!mode || *mode > 2 || !duration || *duration > kMaxSurveyDurationS || !accuracy || *accuracy < 0 || *accuracy > kMaxSurveyAccuracyM
        || !x || !y || !z) {
        return std::nullopt;
    }
    readback.mode = *mode;
    readback.durationS = *duration;
    readback.accuracyM = *accuracy;
    readback.position = {*x, *y, *z};
    // Remembered apart from the value, because ninth is 0 both for a reported 0 and for an absent
    // field.
    readback.ninthField = (reply.count == 9);
    if (readback.ninthField) {
        const auto ninth = parseNumber(reply.fields[8]);
        if (!ninth || *ninth < 0 || *ninth > 10) {
            return std::nullopt;
        }
        readback.ninth = *ninth;
    }
    return readback;
}

bool baseMatches(const BaseReadback &readback, const GPSBaseStationConfig &config, const Ecef &ecef)
{
    if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&config.mode)) {
        // The ninth value must be 0, which is what surveySettings sends; a reply without that
        // field keeps the default 0 and matches too.
        return readback.mode == 1 && qint64(readback.durationS) == survey->minDurationS
               && std::abs(readback.accuracyM - survey->accuracyM) <= kSurveyAccuracyTolerance && readback.ninth == 0;
    }
    if (std::holds_alternative<GPSBaseFixed>(config.mode)) {
        // Duration and accuracy are compared exactly, as a fixed base is written with plain zeros
        // for both.
        return readback.mode == 2 && readback.durationS == 0 && readback.accuracyM == 0
               && distance(readback.position, ecef) <= kFixedBaseTolerance;
    }
    return false;
}

// Copies the reply's own text from field 2 on, so no number is reformatted:
// "PQTMCFGSVIN,OK,1,60,2.5,0,0,0" becomes "PQTMCFGSVIN,W,1,60,2.5,0,0,0". The reply should have
// passed parseBaseReadback, because fields beyond the 12th are not held.
QByteArray resendCommand(const Reply &reply)
{
    QByteArray command("PQTMCFGSVIN,W");
    for (int i = 2; i < reply.count; ++i) {
        command += ',';
        command += QByteArrayView(reply.fields[size_t(i)].data(), qsizetype(reply.fields[size_t(i)].size()));
    }
    return command;
}

QByteArray surveySettings(const GPSBaseStationConfig &config, const Ecef &ecef, bool ninthField)
{
    QByteArray settings;
    if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&config.mode)) {
        // 60 s and 2.5 m give "1,60,2.500000000,0,0,0".
        settings = "1," + QByteArray::number(survey->minDurationS) + ',' + fixed(survey->accuracyM, 9) + ",0,0,0";
    } else if (std::holds_alternative<GPSBaseFixed>(config.mode)) {
        settings = "2,0,0," + fixed(ecef.x, 4) + ',' + fixed(ecef.y, 4) + ',' + fixed(ecef.z, 4);
    } else {
        return {};
    }
    if (ninthField) {
        settings += ",0";
    }
    return settings;
}

bool supportedConfiguration(const GPSBaseStationConfig &config)
{
    if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&config.mode)) {
        // Both limits are inclusive, so 86400 s is accepted. A NaN accuracy fails the comparison
        // and is refused.
        return survey->minDurationS <= kMaxSurveyDurationS && survey->accuracyM <= kMaxSurveyAccuracyM;
    }
    return std::holds_alternative<GPSBaseFixed>(config.mode);
}

GPSCommandOutcome acknowledgementOutcome(QByteArrayView name, QByteArrayView body)
{
    const Reply reply = splitReply(body);
    // Exactly two fields are required because a read-back of the same name also begins with "OK":
    // "PQTMCFGMSGRATE,OK" acknowledges a write, "PQTMCFGMSGRATE,OK,GGA,1" leaves it pending.
    if (!reply.overflowed && reply.count == 2 && reply.isOk(textOf(name))) {
        return GPSCommandOutcome::Acknowledged;
    }
    if (reply.isError(textOf(name))) {
        return GPSCommandOutcome::Rejected;
    }
    return GPSCommandOutcome::Pending;
}

GPSCommandSequence::TextMatcher acknowledgement(QByteArrayView name)
{
    // The name is copied into the matcher, which may be called after the caller's bytes are gone.
    return [name = name.toByteArray()](QByteArrayView body) { return acknowledgementOutcome(name, body); };
}

// An error reply has three fields, not four, and so leaves the probe pending; identityOutcome
// rejects on it.
GPSCommandOutcome probeOutcome(QByteArrayView body)
{
    const Reply reply = splitReply(body);
    return (!reply.overflowed && reply.count == 4 && reply.fields[0] == "PQTMVERNO") ? GPSCommandOutcome::Acknowledged
                                                                                      : GPSCommandOutcome::Pending;
}

GPSCommandOutcome identityOutcome(QByteArrayView body, QByteArray &firmware)
{
    const Reply reply = splitReply(body);
    if (reply.isError("PQTMVERNO")) {
        return GPSCommandOutcome::Rejected;
    }
    if (reply.overflowed || reply.count != 4 || reply.fields[0] != "PQTMVERNO") {
        return GPSCommandOutcome::Pending;
    }
    const std::string_view module = reply.fields[1];
    // Stored before the prefix is judged, so the caller can report the module text of a receiver
    // that is rejected. It is a copy, since the view ends with the body.
    firmware = QByteArray(module.data(), qsizetype(module.size()));
    // The prefix alone is not enough: "LG290P03" is rejected and at least one more character must
    // follow.
    const bool lg290p03 = firmware.startsWith(kIdentityPrefix) && firmware.size() > kIdentityPrefix.size();
    return lg290p03 ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
}

GPSCommandOutcome roleOutcome(QByteArrayView body, bool strict, qint32 &role)
{
    const Reply reply = splitReply(body);
    if (reply.isError("PQTMCFGRCVRMODE")) {
        return GPSCommandOutcome::Rejected;
    }
    // A bare "OK" acknowledges a write and carries no mode, so the wait for the read-back goes on.
    if (!reply.isOk("PQTMCFGRCVRMODE") || (reply.count == 2 && !reply.overflowed)) {
        return GPSCommandOutcome::Pending;
    }
    bool matched = false;
    if (reply.count == 3 && !reply.overflowed) {
        const auto mode = parseUnsigned(reply.fields[2]);
        if (mode && *mode <= 2) {
            // Written before the strict test: a strict read of mode 1 sets role to 1 and is still
            // rejected. A mode above 2 leaves role untouched.
            role = qint32(*mode);
            matched = !strict || *mode == 2;
        }
    }
    return (matched && !reply.overflowed) ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
}

GPSCommandOutcome fixRateOutcome(QByteArrayView body)
{
    const Reply reply = splitReply(body);
    if (reply.isError("PQTMCFGFIXRATE")) {
        return GPSCommandOutcome::Rejected;
    }
    if (!reply.isOk("PQTMCFGFIXRATE")) {
        return GPSCommandOutcome::Pending;
    }
    // An unreadable interval gives nullopt, which never equals the required number, so it is
    // rejected like a wrong one.
    const bool exact = !reply.overflowed && reply.count == 3 && parseUnsigned(reply.fields[2]) == kRequiredFixIntervalMs;
    return exact ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
}

GPSCommandOutcome rateReadbackOutcome(const MessageRate &entry, QByteArrayView body)
{
    const Reply reply = splitReply(body);
    if (reply.isError("PQTMCFGMSGRATE")) {
        return GPSCommandOutcome::Rejected;
    }
    if (!reply.isOk("PQTMCFGMSGRATE")) {
        return GPSCommandOutcome::Pending;
    }
    const std::string_view extra(entry.extra);
    bool shaped = false;
    // Fields are name, "OK", message, rate and extra. Without an extra, "PQTMCFGMSGRATE,OK,GGA,1"
    // and the same text with a trailing comma both fit; with one, the fifth field must equal it.
    if (extra.empty()) {
        shaped = reply.count == 4 || (reply.count == 5 && reply.fields[4].empty());
    } else {
        shaped = reply.count == 5 && reply.fields[4] == extra;
    }
    // Read through field(), which gives an empty view when the reply is too short; that fails to
    // parse and so cannot match.
    const auto rate = parseUnsigned(reply.field(3));
    const bool matched = shaped && !reply.overflowed && reply.field(2) == std::string_view(entry.name) && rate
                         && qint64(*rate) == entry.rate;
    return matched ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
}

GPSCommandSequence::TextMatcher rateReadback(const MessageRate &entry)
{
    // The entry is copied but its name and extra are bare pointers, so they must point at text
    // that outlives the matcher, as the literals in the tables do.
    return [entry](QByteArrayView body) { return rateReadbackOutcome(entry, body); };
}

// Gives "PQTMCFGMSGRATE,W,GGA,1", or "PQTMCFGMSGRATE,W,PQTMSVINSTATUS,1,1" when there is an extra.
// The extra may be empty but not null, since its first character is read.
QByteArray rateWrite(const MessageRate &entry)
{
    QByteArray body = QByteArray("PQTMCFGMSGRATE,W,") + entry.name + ',' + QByteArray::number(entry.rate);
    if (*entry.extra != '\0') {
        body += QByteArray(",") + entry.extra;
    }
    return body;
}

QByteArray rateRead(const MessageRate &entry)
{
    QByteArray body = QByteArray("PQTMCFGMSGRATE,R,") + entry.name;
    if (*entry.extra != '\0') {
        body += QByteArray(",") + entry.extra;
    }
    return body;
}

GPSCommandSequence::Command command(const QByteArray &body, qint64 timeoutMs, GPSCommandSequence::TextMatcher matcher,
                                    const QByteArray &label)
{
    GPSCommandSequence::Options options;
    // The label is the bare body, without the "$", checksum and line end that the sent sentence
    // gets.
    options.label = label.isEmpty() ? body : label;
    return GPSCommandSequence::makeCommand(NMEAUtils::finalizeSentence(textOf(body)), timeoutMs, std::move(matcher), options);
}

GPSCommandSequence rateCommands(const QList<MessageRate> &table)
{
    GPSCommandSequence sequence;
    for (const MessageRate &entry : table) {
        // The write comes first and takes the two-field acknowledgement. The read-back matcher
        // rejects that same short reply, so the order of the pair matters. A table of 4 entries
        // gives 8 commands.
        sequence.commands.append(command(rateWrite(entry), kCommandTimeoutMs, acknowledgement("PQTMCFGMSGRATE")));
        sequence.commands.append(command(rateRead(entry), kCommandTimeoutMs, rateReadback(entry)));
    }
    return sequence;
}

} // namespace Plan
} // namespace Quectel
