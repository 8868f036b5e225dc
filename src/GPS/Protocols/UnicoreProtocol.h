#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "GPSNMEAFamilyProtocol.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSProtocolsUnicoreLog)

namespace Unicore {

/// Checks of the receiver's text lines.
namespace Lines {

/// A "$command," reply or "#MODE" log: two hexadecimal digits after the last "*", ending the line,
/// the XOR of every character before the "*" including the leading "$" or "#".
bool xorChecksumValid(QByteArrayView line);
/// A "#" log with eight hexadecimal digits ending the line: the CRC-32 (reflected 0xEDB88320,
/// initial value 0, no final inversion) of the characters between "#" and "*".
bool crcValid(QByteArrayView line);

/// A "#NAME,header...;body*check" log split into its parts (views into the line).
struct Log
{
    QByteArrayView name;
    std::array<QByteArrayView, 10> header{};
    QByteArrayView body;
};
/// Splits a log whose check already passed: ";" before the "*" and exactly ten header fields.
std::optional<Log> splitLog(QByteArrayView line);
/// Splits text at "," into exactly `count` fields; false for any other count.
bool splitExactly(QByteArrayView text, QByteArrayView *fields, int count);

} // namespace Lines

/// Command plans of the base configuration.
namespace Plan {

enum Reply : quint8 {
    Acknowledge = 0,
    Identity = 1,
    RoverMode = 2,
    AveragingBaseMode = 3,
    FixedBaseMode = 4,
    FixedPosition = 5,
};

struct Command
{
    QByteArray text;
    quint8 reply = Acknowledge;
    QByteArray label; ///< empty: the text
};

struct FixedBasePlan
{
    QList<Command> modeCommands;
    QList<Command> outputCommands;
};

QList<Command> modeCommands(const Command &baseCommand, quint8 expected);
QList<Command> outputCommands();
FixedBasePlan fixedBase(const std::array<double, 3> &ecef);
/// Whether the mode text of a "#MODE" log answers one of the mode replies.
bool modeMatches(QByteArrayView modeText, quint8 reply);

} // namespace Plan

/// The firmware gate: empty when the model and firmware build are supported, else the failure text.
QString firmwareFailure(QByteArrayView model, QByteArrayView firmware);

/// How detection names Unicore output: "Unicore command replies", "Unicore ASCII logs", or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// The Unicore family protocol: identifies UM980/UM982 receivers, commands them into a fixed or
/// averaging base with NMEA and RTCM output, verifies each step through the receiver's echoes
/// and logs, and then supervises the reported base position.
class Protocol : public GPSNMEAFamilyProtocol
{
public:
    static constexpr qint64 kCommandTimeoutMs = 1500;
    static constexpr qint64 kConfigureLimitMs = 45000;
    static constexpr qint64 kStatusStaleUs = 5'000'000;
    static constexpr double kPositionToleranceM = 0.02;

    static std::unique_ptr<GPSFamilyProtocol> create();

    Protocol();
    ~Protocol() override;

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    QString receiverIdentity() const override;
    bool assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink) override;
    qint64 pumpReadTimeout(qint64 budgetMs) const override;

    /// The command sequence of a plan list, matched by this protocol's reply matcher.
    GPSCommandSequence _sequence(const QList<Plan::Command> &commands);
    /// The reply matcher of one command, given each line the decoder offers.
    GPSCommandOutcome _matchReply(QByteArrayView line, QByteArrayView text, quint8 reply);

    const QByteArray &model() const { return _model; }
    const QByteArray &firmware() const { return _firmware; }
    bool baseCommanded() const { return _baseCommanded; }
    bool positionConfirmed() const { return _positionConfirmed; }
    bool forwardingRtcm() const { return _forwardRtcm; }

protected:
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) override;
    void tick(GPSEventSink &sink, QByteArrayView chunk) override;

private:
    struct IdentityQuery
    {
        bool succeeded = false;
        GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
    };

    IdentityQuery _queryIdentity(GPSCommandChannel &channel);
    void _setBaseMode(const GPSBaseStationConfig &config);
    bool _failConfiguration(GPSCommandChannel &channel);
    void _failBase(GPSEventSink &sink, const QString &message);
    void _addSurveyReport(GPSEventSink &sink, bool valid, bool active);
    quint32 _decodeVersion(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink);
    quint32 _decodeMode(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink);
    quint32 _decodeBaseStatus(const Lines::Log &log, QByteArrayView line, GPSEventSink &sink);
    bool _evaluateBaseStatus(QByteArrayView body, GPSEventSink &sink);
    bool _pendingOutcomeOpen(GPSEventSink &sink) const;

    QByteArray _model;
    QByteArray _firmware;
    QString _failureText;
    QByteArray _modeText;
    quint8 _expectedMode = Plan::FixedBaseMode;
    bool _averaging = false;
    std::array<double, 3> _configuredEcef{};
    std::array<double, 3> _reportedEcef{};
    bool _reportedValid = false;
    std::array<double, 3> _confirmedEcef{};
    bool _baseCommanded = false;
    bool _positionConfirmed = false;
    qint64 _lastStatusUs = 0;
    std::optional<quint64> _lastGpsTimeMs;
    bool _replySeen = false;
};

} // namespace Unicore
