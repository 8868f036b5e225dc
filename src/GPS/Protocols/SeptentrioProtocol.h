#pragma once

#include <QtCore/QByteArray>

#include <memory>
#include <optional>
#include <string_view>

#include "GPSFamilyProtocol.h"
#include "MOXLoggingCategory.h"
#include "SBFBlock.h"

MOX_DECLARE_LOGGING_CATEGORY(GPSProtocolsSBFLog)

namespace Septentrio {

/// How detection names Septentrio output: "Septentrio command replies", "SBF blocks", or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// Septentrio set-commands, each answered by "$R: " and the command or refused with "$R?".
namespace Plan {

constexpr qint64 kCommandTimeoutMs = 1000;

/// Appends one command (sent with a single line feed) to the sequence.
void append(GPSCommandSequence &sequence, const QByteArray &command, bool required = true, const QByteArray &label = {});
/// The commands that remove RTCM and CMR output from every receiver port; none is required.
GPSCommandSequence clearCorrectionOutput();
/// SBF only on the link's port, at the link's rate on a serial port, WGS84 as the datum.
GPSCommandSequence portCommands(const QByteArray &port, quint32 rate);
/// RTCM and SBF on the port, the base position mode, PVTGeodetic every 500 ms.
GPSCommandSequence baseCommands(const QByteArray &port, const GPSBaseStationConfig &config);

} // namespace Plan

/// Finds the receiver's command prompt (a port name such as "COM1", "USB2" or "IP10" followed by
/// ">") in output that arrives in pieces; a prompt may be split across pieces.
class PromptScanner
{
public:
    static constexpr qsizetype kKeepLimit = 301;
    static constexpr qsizetype kKeptTail = 5;

    /// Adds received bytes; the port name once a prompt has been seen.
    std::optional<QByteArray> feed(QByteArrayView bytes);

private:
    QByteArray _buffer;
};

/// The Septentrio family protocol: finds the port the link is plugged into from the receiver's
/// prompt, configures that port for SBF output and the base mode, decodes PVTGeodetic blocks into
/// position, satellite-count and survey events, and relays the receiver's RTCM 3 output once its
/// base position is established.
class Protocol : public GPSFamilyProtocol
{
public:
    static std::unique_ptr<GPSFamilyProtocol> create();

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override;
    void onInput(GPSEventSink &, QByteArrayView) override {}
    bool isReady() const override { return _ready; }
    bool assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink) override;
    quint32 pump(GPSCommandChannel &channel, quint32 budgetMs) override;

    /// Whether RTCM frames are passed on: only once the base position is valid.
    bool relayingRtcm() const { return _baseEstablished; }

    std::optional<QByteArray> _findPrompt(GPSCommandChannel &channel);

private:
    void _clearState();
    void _beginSurvey(qint64 nowUs);
    quint32 _decodeRtcm(const GPSFrame &frame, GPSEventSink &sink);
    quint32 _decodeBlock(const GPSFrame &frame, GPSEventSink &sink);
    void _failDatum(const SBFPVTGeodetic &pvt, GPSPositionEvent &position, GPSEventSink &sink);
    bool _fillPosition(const SBFPVTGeodetic &pvt, GPSPositionEvent &position, GPSEventSink &sink) const;
    void _reportSurvey(const SBFPVTGeodetic &pvt, const GPSPositionEvent &position, bool positionValid, GPSEventSink &sink);

    bool _ready = false;
    GPSBaseStationConfig _config;
    std::optional<qint64> _surveyStartUs;
    quint32 _surveySeconds = 0;
    bool _surveyActive = false;
    std::optional<quint64> _lastGpsTimeMs;
    bool _baseEstablished = false;
};

} // namespace Septentrio
