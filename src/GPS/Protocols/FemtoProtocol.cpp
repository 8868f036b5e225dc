#include "FemtoProtocol.h"

#include <cmath>
#include <algorithm>

#include "NMEAUtils.h"
#include "UnicoreProtocol.h"

// Debug output of this family is on by default, like the other command-driven families.
Q_LOGGING_CATEGORY(GPSProtocolsFemtoLog, "GPS.Protocols.Femto")

namespace Femto {

namespace {

constexpr QByteArrayView kRefusal = "<ERROR";

GPSCommandSequence::Command command(const QByteArray &bytes, const QByteArray &ack, const QByteArray &label = {})
{
    GPSCommandSequence::Options options;
    options.label = label;
    return GPSCommandSequence::makeCommand(bytes, Protocol::kCommandTimeoutMs, GPSCommandSequence::AckNak{ack, kRefusal.toByteArray()},
                                           options);
}

GPSCommandSequence::Command versionCommand()
{
    return command("VERSION\r\n", "<VERSION OK");
}

GPSCommandSequence::Command logGgaCommand()
{
    return command("LOG GPGGA 1 \r\n", "<LOG OK");
}

} // namespace

// ----- Plans -----

namespace Plan {

QByteArray fixPositionCommand(const GPSBaseFixed &position)
{
    return "FIX POSITION " + QByteArray::number(position.latitude, 'f', 8) + ' ' + QByteArray::number(position.longitude, 'f', 8) + ' '
           + QByteArray::number(position.altitudeM, 'f', 5) + "\r\n";
}

GPSCommandSequence startList()
{
    return {{command("UNLOGALL THISPORT\r\n", "<UNLOGALL OK"), versionCommand()}};
}

GPSCommandSequence surveyInList()
{
    return {{command("POSAVE ON \r\n", "<POSAVE OK"), logGgaCommand()}};
}

GPSCommandSequence fixedList(const GPSBaseFixed &position)
{
    return {{command("UNDULATION USER 0\r\n", "UNDULATION OK"), command(fixPositionCommand(position), "FIX OK", "FIX POSITION (fixed position)"),
             logGgaCommand()}};
}

GPSCommandSequence rtcmOutput()
{
    return {{command("LOG RTCM 1\r\n", "<LOG OK")}};
}

} // namespace Plan

// ----- Identification -----

std::string_view describeFrame(const GPSFrame &frame)
{
    if (frame.kind != GPSFrameKind::AsciiLine) {
        return {};
    }
    const QByteArrayView line = frame.bytes;
    if ((line.size() >= 3 && line.startsWith('<') && line.endsWith(" OK")) || (line.size() > 5 && line.startsWith(kRefusal))) {
        return "abbreviated ASCII replies";
    }
    if (line.startsWith('#') && Unicore::Lines::crcValid(line)) {
        const qsizetype first = line.indexOf(',');
        const qsizetype second = (first < 0) ? -1 : line.indexOf(',', first + 1);
        if (first > 0 && second > first + 1) {
            const QByteArrayView field = line.sliced(first + 1, second - first - 1);
            const auto letters = std::find_if(field.begin(), field.end(), [](char c) { return c < 'A' || c > 'Z'; });
            const bool digitsFollow = letters != field.begin() && letters != field.end()
                                      && std::all_of(letters, field.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digitsFollow) {
                return "NovAtel-format ASCII logs";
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

Protocol::Protocol() : GPSNMEAFamilyProtocol(NMEADecoder::Mode::FullEpochs) {}

Protocol::~Protocol() = default;

bool Protocol::probe(GPSCommandChannel &channel)
{
    const GPSCommandSequence query{{versionCommand()}};
    for (int run = 0; run < 2 && !channel.hasFailed(); ++run) {
        if (!channel._runSequence(query).failed) {
            return true;
        }
    }
    return false;
}

bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    _ready = false;
    _rtcmStarted = false;
    _rtcmPending = false;
    _surveyTimer.clear();
    channel.demux().setRtcmEnabled(false);
    _forwardRtcm = false;
    _nmea.reset(channel.demux());
    _config = config.baseStation;
    if (baud == 0) {
        baud = (config.linkBaudRate != 0) ? config.linkBaudRate : kDefaultBaud;
    }

    if (channel.setBaud(baud) != GPSBaudStatus::Applied) {
        channel.reportNoAnswer({});
        return false;
    }

    GPSSequenceResult start = channel._runSequence(Plan::startList());
    if (start.failed && !channel.hasFailed()) {
        start = channel._runSequence(Plan::startList());
    }
    if (start.failed) {
        if (start.outcome == GPSCommandOutcome::Rejected) {
            channel.fail(GPSCommandChannel::Failure::ProtocolFailed, channel.describeFailure(start.command, start.outcome));
        } else {
            channel.reportNoAnswer({baud});
        }
        return false;
    }

    channel.demux().resetKind(GPSFrameKind::NMEA);
    channel.demux().setRtcmEnabled(true);
    _forwardRtcm = true;
    _setUpBase(channel);
    _ready = !channel.hasFailed();
    return _ready;
}

void Protocol::_setUpBase(GPSCommandChannel &channel)
{
    GPSEventSink &sink = channel.eventSink();
    if (const auto *fixed = std::get_if<GPSBaseStationConfig::FixedBase>(&_config.mode)) {
        if (channel.runSequence(Plan::fixedList(*fixed)) && _startRtcm(channel)) {
            GPSSurveyReport report;
            report.latitude = fixed->latitude;
            report.longitude = fixed->longitude;
            report.altitude = fixed->altitudeM;
            report.durationS = 0;
            report.valid = true;
            report.active = false;
            sink.addTimedEvent(report);
        }
        return;
    }
    if (channel.runSequence(Plan::surveyInList())) {
        _surveyTimer.start(sink);
    }
}

bool Protocol::_startRtcm(GPSCommandChannel &channel)
{
    if (channel.runSequence(Plan::rtcmOutput())) {
        _rtcmStarted = true;
    }
    return _rtcmStarted;
}

void Protocol::service(GPSCommandChannel &channel)
{
    if (_rtcmPending) {
        _rtcmPending = false;
        _startRtcm(channel);
    }
}

quint32 Protocol::decodeSentence(const GPSFrame &frame, GPSEventSink &sink)
{
    const std::string_view text(frame.bytes.data(), size_t(frame.bytes.size()));
    if (text.size() >= 6 && text.substr(3, 3) == "GGA") {
        const std::optional<NMEAUtils::NMEASentence> sentence = NMEAUtils::parseSentence(text);
        const std::optional<NMEAUtils::NMEAGGA> gga = sentence ? NMEAUtils::parseGGA(*sentence) : std::nullopt;
        if (!gga) {
            return 0;
        }
        // A finished survey needs a whole position: a GGA whose height is missing or unreadable
        // cannot give the base its place.
        const double height = gga->altitudeMsl + gga->geoidSeparation;
        if (!_rtcmStarted && _surveyTimer.isRunning() && gga->fixQuality == 7 && std::isfinite(height)
            && std::isfinite(gga->latitude) && std::isfinite(gga->longitude)) {
            _surveyTimer.finish(sink, true, gga->latitude, gga->longitude, height);
            _rtcmPending = true;
        }
    }
    _surveyTimer.tick(sink);
    return 0;
}

} // namespace Femto
