#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

#include <array>
#include <optional>
#include <string_view>

#include "GPSCommandChannel.h"
#include "GPSReceiverTypes.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSProtocolsQuectelLog)

struct GPSFrame;

/// Quectel LG290P receivers, driven through "$PQTM" sentences: the command texts, how their
/// replies read, and the output plans. Everything here is stateless.
namespace Quectel {

/// The bytes as a standard string view.
inline std::string_view textOf(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

/// How detection names Quectel output: "$PQTM sentences", or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// Earth-centred WGS 84 coordinates in metres.
struct Ecef
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// Latitude, longitude (degrees) and ellipsoid height (metres) to earth-centred coordinates.
Ecef toEcef(double latitude, double longitude, double height);
/// Earth-centred coordinates to latitude, longitude (degrees) and ellipsoid height (metres).
void fromEcef(const Ecef &ecef, double &latitude, double &longitude, double &height);
double distance(const Ecef &a, const Ecef &b);

namespace Plan {

constexpr qint64 kCommandTimeoutMs = 1000;
constexpr qint64 kRestartIdentifyTimeoutMs = 700;
constexpr qint64 kSaveTimeoutMs = 5000;
constexpr qint64 kRestartTimeoutMs = 8000;
constexpr qint64 kAttemptLimitMs = 45000;
constexpr quint32 kRequiredFixIntervalMs = 1000;
constexpr qint64 kMaxSurveyDurationS = 86400;
constexpr double kMaxSurveyAccuracyM = 1000.0;
constexpr QByteArrayView kIdentityPrefix = "LG290P03";

/// One output message and its rate; `extra` is the optional last argument.
struct MessageRate
{
    const char *name = "";
    int rate = 0;
    const char *extra = ""; ///< empty: none
};

/// Survey status, RTCM station position and MSM7 observations.
extern const QList<MessageRate> kBaseMessages;
/// The NMEA sentences the station decodes.
extern const QList<MessageRate> kNmeaMessages;

/// A reply body cut at its commas into at most 12 fields.
struct Reply
{
    static constexpr int kMaxFields = 12;

    std::array<std::string_view, kMaxFields> fields{};
    int count = 0;
    bool overflowed = false; ///< more than 12 fields

    std::string_view field(int i) const { return (i < count) ? fields[size_t(i)] : std::string_view(); }
    /// Whether fields 0 and 1 are the name and "OK".
    bool isOk(std::string_view name) const;
    /// Exactly the name, "ERROR" and an unsigned error code.
    bool isError(std::string_view name) const;
};

Reply splitReply(QByteArrayView body);
/// Decimal digits, no sign.
std::optional<quint32> parseUnsigned(std::string_view field);
/// A finite decimal number: digits with an optional fraction and an optional leading minus.
std::optional<double> parseNumber(std::string_view field);

/// The "PQTMCFGSVIN" read-back: mode, duration, accuracy, the position and the optional ninth value.
struct BaseReadback
{
    quint32 mode = 0;
    quint32 durationS = 0;
    double accuracyM = 0.0;
    Ecef position;
    double ninth = 0.0;
    bool ninthField = false;
};

/// The read-back of a well-formed "PQTMCFGSVIN,OK,…" reply; nullopt for anything else.
std::optional<BaseReadback> parseBaseReadback(const Reply &reply);
/// Whether the read-back holds the requested base: the survey-in values, or the fixed position
/// within 0.11 mm of `ecef`.
bool baseMatches(const BaseReadback &readback, const GPSBaseStationConfig &config, const Ecef &ecef);
/// The "PQTMCFGSVIN,W" that re-sends a read-back survey unchanged.
QByteArray resendCommand(const Reply &reply);
/// The settings after "PQTMCFGSVIN,W,": "1,duration,accuracy,0,0,0" or "2,0,0,X,Y,Z"
/// (",0" appended for a receiver that reports a ninth value); empty for receiver averaging.
QByteArray surveySettings(const GPSBaseStationConfig &config, const Ecef &ecef, bool ninthField);

/// Survey-in within the receiver's limits, or a fixed base.
bool supportedConfiguration(const GPSBaseStationConfig &config);

/// The name and "OK" acknowledge; an error reply for the name refuses.
GPSCommandOutcome acknowledgementOutcome(QByteArrayView name, QByteArrayView body);
GPSCommandSequence::TextMatcher acknowledgement(QByteArrayView name);
/// "PQTMVERNO" with three values answers a probe.
GPSCommandOutcome probeOutcome(QByteArrayView body);
/// The identity reply; `firmware` gets its module text whenever the reply has the right shape.
GPSCommandOutcome identityOutcome(QByteArrayView body, QByteArray &firmware);
/// The receiver role reply; `role` gets the mode (0..2) read back. Strict: only the base role 2 matches.
GPSCommandOutcome roleOutcome(QByteArrayView body, bool strict, qint32 &role);
/// The fix interval, which must be exactly 1000 ms.
GPSCommandOutcome fixRateOutcome(QByteArrayView body);
GPSCommandOutcome rateReadbackOutcome(const MessageRate &entry, QByteArrayView body);
GPSCommandSequence::TextMatcher rateReadback(const MessageRate &entry);

QByteArray rateWrite(const MessageRate &entry);
QByteArray rateRead(const MessageRate &entry);
/// A required command sent as a checksummed sentence, labelled with its body unless a label is given.
GPSCommandSequence::Command command(const QByteArray &body, qint64 timeoutMs, GPSCommandSequence::TextMatcher matcher,
                                    const QByteArray &label = {});
/// For each entry its write and then its read-back.
GPSCommandSequence rateCommands(const QList<MessageRate> &table);

} // namespace Plan
} // namespace Quectel
