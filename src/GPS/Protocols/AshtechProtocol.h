#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "GPSNMEAFamilyProtocol.h"

/// Trimble receivers that speak the Ashtech command set ("$PASHS" set commands, "$PASHQ"
/// queries, "$PASHR" replies). Only the MB-Two runs, and only as an RTK base.
namespace Ashtech {

/// How detection names Ashtech output: "$PASHR sentences", or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// One command of a table; "{port}" stands for the receiver's port letter.
struct TableEntry
{
    const char *text = "";
    bool required = false;
};

/// A STARTED or FINISHED survey receipt, checked field by field.
struct SurveyReceipt
{
    enum class Kind : quint8 { Started, Finished, FinishedWithError };
    Kind kind = Kind::Started;
    qint64 intervalS = 0;
    qint64 instantUs = 0; ///< microseconds since 1970-01-01 UTC
    double latitude = qQNaN();
    double longitude = qQNaN();
};

/// The receipt of a "$PASHR,RECEIPT,POS,AVG," line; empty when any field is malformed.
std::optional<SurveyReceipt> parseSurveyReceipt(const NMEAUtils::NMEASentence &sentence);

/// The fixed-position command: minutes with 8 decimals that never read 60, altitude with 5.
QByteArray positionCommand(double latitude, double longitude, double altitude);

class Protocol : public GPSNMEAFamilyProtocol
{
public:
    static std::unique_ptr<GPSFamilyProtocol> create();

    Protocol();
    ~Protocol() override;

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    QString receiverIdentity() const override { return _receiverId; }
    void service(GPSCommandChannel &channel) override;
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) override;
    void tick(GPSEventSink &sink, QByteArrayView chunk) override;

    char portLetter() const { return _port; }
    /// A command table with "{port}" filled in, each command acknowledged by "$PASHR,ACK".
    GPSCommandSequence sequenceOf(std::span<const TableEntry> table) const;

private:
    enum class Handling : quint8 { NotHandled, Handled };
    struct Decoded
    {
        Handling handling = Handling::NotHandled;
        quint32 flags = 0;
    };

    bool _queryPort(GPSCommandChannel &channel, quint32 attempts);
    bool _switchToFastLink(GPSCommandChannel &channel, quint32 &baud);
    void _startBase(GPSCommandChannel &channel);
    void _startFixedBase(GPSCommandChannel &channel, const GPSBaseFixed &fixed);
    void _startSurvey(GPSCommandChannel &channel, const GPSBaseSurveyIn &survey);
    void _enableCorrections(GPSCommandChannel &channel);
    void _expire(qint64 now);
    void _resetSession();

    Decoded _decode(const NMEAUtils::NMEASentence &sentence, QByteArrayView line, GPSEventSink &sink);
    Decoded _decodeZDA(const NMEAUtils::NMEASentence &sentence, qint64 now);
    Decoded _decodeGGA(const NMEAUtils::NMEASentence &sentence, qint64 now);
    Decoded _decodePOS(const NMEAUtils::NMEASentence &sentence, qint64 now);
    Decoded _decodeGST(const NMEAUtils::NMEASentence &sentence, qint64 now);
    Decoded _decodeReceipt(const NMEAUtils::NMEASentence &sentence, QByteArrayView line, GPSEventSink &sink);
    void _timeStep(std::optional<int> timeOfDayMs, qint64 now);
    bool _zdaFresh(qint64 now) const;
    bool _gstFresh(qint64 now) const;

    GPSCommandOutcome _portMatcher(QByteArrayView line);
    GPSCommandOutcome _identityMatcher(QByteArrayView line);
    GPSCommandOutcome _surveyStartMatcher(QByteArrayView line) const;

    char _port = 'A';
    QString _receiverId;
    GPSSequenceResult _portQuery;
    GPSBaseStationConfig _config;
    bool _baseStarted = false;
    bool _startPending = false;
    bool _outputsPending = false;
    bool _awaitingReceipt = false;
    GPSCommandOutcome _receiptVerdict = GPSCommandOutcome::Pending;
    SurveyTimer _surveyTimer;
    bool _posSeen = false;
    qint64 _zdaReceivedAt = 0;
    qint64 _zdaUtc = 0;
    std::optional<int> _fixTimeOfDay;
    qint64 _fixReceivedAt = 0;
    std::optional<int> _gstTimeOfDay;
    qint64 _gstReceivedAt = 0;
    double _gstHorizontal = qQNaN();
    double _gstVertical = qQNaN();
    bool _surveyPending = false;
    std::optional<qint64> _surveyStart;
};

} // namespace Ashtech
