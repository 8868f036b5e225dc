#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <memory>
#include <string_view>

#include "GPSNMEAFamilyProtocol.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSProtocolsFemtoLog)

namespace Femto {

/// Command lists of the abbreviated ASCII command set; every command is acknowledged by its
/// "<... OK" reply and refused by "<ERROR" in the raw byte stream.
namespace Plan {

GPSCommandSequence startList();
GPSCommandSequence surveyInList();
GPSCommandSequence fixedList(const GPSBaseFixed &position);
GPSCommandSequence rtcmOutput();
/// "FIX POSITION" with latitude and longitude to 8 decimals and height to 5, C locale.
QByteArray fixPositionCommand(const GPSBaseFixed &position);

} // namespace Plan

/// How detection names Femtomes output: "abbreviated ASCII replies", "NovAtel-format ASCII logs",
/// or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// The Femtomes family protocol: stops the receiver's logs, checks that it answers, and runs it
/// as a fixed base or lets it average its own position, whose end the receiver announces with
/// GGA fix quality 7; RTCM output is switched on once the base position is known.
class Protocol : public GPSNMEAFamilyProtocol
{
public:
    static constexpr qint64 kCommandTimeoutMs = 200;
    static constexpr quint32 kDefaultBaud = 115200;

    static std::unique_ptr<GPSFamilyProtocol> create();

    Protocol();
    ~Protocol() override;

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    void service(GPSCommandChannel &channel) override;

    bool rtcmStarted() const { return _rtcmStarted; }
    bool rtcmPending() const { return _rtcmPending; }

protected:
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) override;

private:
    void _setUpBase(GPSCommandChannel &channel);
    bool _startRtcm(GPSCommandChannel &channel);

    GPSBaseStationConfig _config;
    bool _rtcmStarted = false;
    bool _rtcmPending = false;
    SurveyTimer _surveyTimer;
};

} // namespace Femto
