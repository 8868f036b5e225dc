/*
 * Sets a Septentrio receiver up as a correction base with text commands, then turns its SBF
 * position blocks and RTCM frames into events. configure() first learns from the command prompt
 * which receiver port it is talking to, because the commands that follow name that port.
 * Afterwards decodeFrame() handles the frames: position blocks update the survey state, and RTCM
 * frames are passed on only once such a block has shown a settled base position. _ready guards
 * pumping and survey reports; an unsupported datum clears it until the protocol is configured
 * again.
 */
#include "SeptentrioProtocol.h"

#include <QtCore/QtMath>

#include <array>
#include <cmath>

#include "GPSFixQuality.h"
#include "GPSProtocolRuntime.h"

// Debug output of this family is on by default: the port the receiver reports is worth seeing.
Q_LOGGING_CATEGORY(GPSProtocolsSBFLog, "GPS.Protocols.SBF")

namespace Septentrio {

namespace {

constexpr qint64 kPromptWindowUs = 1'000'000;
constexpr quint32 kDefaultRate = 115200;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kMaxSpeedMs = 600.0;
constexpr double kMaxHeightM = 100000.0;
constexpr quint8 kModeFixedLocation = 3;

bool isCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isCapitalOrDigit(char c)
{
    return isCapital(c) || isDigit(c);
}

/// A port name of two capitals, a capital or digit and a digit, ending just before `at`, and not
/// the tail of a longer name.
bool isPortNameBefore(const QByteArray &text, qsizetype at)
{
    // Needs `at` to be at least 4. "COM1>" matches, while in "XCOM1>" the X before the name rules
    // it out.
    return isCapital(text[at - 4]) && isCapital(text[at - 3]) && isCapitalOrDigit(text[at - 2]) && isDigit(text[at - 1])
           && (at < 5 || !isCapitalOrDigit(text[at - 5]));
}

// Modes not listed, such as 1 and 3, count as a plain 3D fix.
GPSFixQuality qualityOfMode(quint8 pvtMode)
{
    switch (pvtMode) {
    case 0:
        return GPSFixQuality::NoFix;
    case 2:
    case 6:
        return GPSFixQuality::Differential;
    case 4:
    case 7:
        return GPSFixQuality::RTKFixed;
    case 5:
    case 8:
        return GPSFixQuality::RTKFloat;
    default:
        return GPSFixQuality::Fix3D;
    }
}

// Refuses NaN and infinity as well as values beyond the limit.
bool withinMagnitude(double value, double limit)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}

// A raw 150 gives 0.75 m; the value marked unusable gives NaN.
float metresOfCentimetreAccuracy(quint16 value)
{
    // The receiver's figures are halved into the accuracy the station reports.
    return value == SBFPVTGeodetic::kAccuracyUnusable ? qQNaN() : float(value) / 200.0f;
}

} // namespace

std::string_view describeFrame(const GPSFrame &frame)
{
    if (frame.kind == GPSFrameKind::AsciiLine && frame.bytes.size() >= 3
        && (frame.bytes.startsWith("$R:") || frame.bytes.startsWith("$R?"))) {
        return "Septentrio command replies";
    }
    if (frame.kind == GPSFrameKind::SBF) {
        const std::optional<SBFHeader> header = checkSBFBlock(frame.bytes);
        // An intact block is named only if its length is also a multiple of 4.
        if (header && header->length % 4 == 0) {
            return "SBF blocks";
        }
    }
    return {};
}

// ----- Plan -----

namespace Plan {

// The expected acknowledgement repeats the command text after "$R: ", so the spacing inside
// `command` is part of the match. "$R?" stands for a refusal.
void append(GPSCommandSequence &sequence, const QByteArray &command, bool required, const QByteArray &label)
{
    const GPSCommandSequence::Options options{required, label};
    sequence.commands.append(GPSCommandSequence::makeCommand(command + '\n', kCommandTimeoutMs,
                                                             GPSCommandSequence::AckNak{"$R: " + command, "$R?"}, options));
}

GPSCommandSequence clearCorrectionOutput()
{
    GPSCommandSequence sequence;
    // Sent as optional commands, so a port that the receiver does not have need not stop the
    // setup.
    for (const char *port : {"COM1", "COM2", "USB1", "USB2", "USB3", "USB4"}) {
        append(sequence, "setDataInOut," + QByteArray(port) + ",,-RTCMv3-RTCMv2-CMRv2", false);
    }
    return sequence;
}

GPSCommandSequence portCommands(const QByteArray &port, quint32 rate)
{
    GPSCommandSequence sequence;
    // Stream1 is switched off first, so that position blocks do not run during the rest of the
    // setup.
    append(sequence, "setSBFOutput, Stream1, " + port + ", none, off");
    // Only COM ports get a baud rate; names such as USB1 skip this command.
    if (port.startsWith("COM")) {
        append(sequence, "setCOMSettings, " + port + ", baud" + QByteArray::number(rate));
    }
    append(sequence, "setDataInOut, " + port + ", Auto, SBF");
    append(sequence, "setGeodeticDatum, WGS84");
    return sequence;
}

GPSCommandSequence baseCommands(const QByteArray &port, const GPSBaseStationConfig &config)
{
    GPSCommandSequence sequence;
    append(sequence, "setDataInOut, " + port + ", Auto, RTCMv3+SBF");
    if (const auto *fixed = std::get_if<GPSBaseFixed>(&config.mode)) {
        // The position is stored as Geodetic1 before setPVTMode refers to it. Nine decimals of a
        // degree are about 0.1 mm on the ground. The label leaves out the coordinates.
        append(sequence,
               "setStaticPosGeodetic, Geodetic1, " + QByteArray::number(fixed->latitude, 'f', 9) + ", "
                   + QByteArray::number(fixed->longitude, 'f', 9) + ", " + QByteArray::number(fixed->altitudeM, 'f', 4) + ", WGS84",
               true, "setStaticPosGeodetic (fixed position)");
        append(sequence, "setAntennaOffset, Main, 0.000000, 0.000000, 0.000000");
        append(sequence, "setReceiverDynamics, Low, Static");
        append(sequence, "setPVTMode, Static, , Geodetic1");
    } else {
        // Here the receiver works out its own position, which _reportSurvey() follows as a survey.
        append(sequence, "setPVTMode, Static, All, auto");
    }
    // Comes last, so that position output starts with the base mode already set; one block every
    // 500 ms.
    append(sequence, "setSBFOutput, Stream1, " + port + ", +PVTGeodetic, msec500");
    return sequence;
}

} // namespace Plan

// ----- PromptScanner -----

std::optional<QByteArray> PromptScanner::feed(QByteArrayView bytes)
{
    // Bytes are kept between calls, so a prompt split over two reads, such as "CO" and "M1>", is
    // still found.
    _buffer.append(bytes);
    // Starts at 4 because isPortNameBefore() looks at the four characters before the '>'.
    for (qsizetype at = 4; at < _buffer.size(); ++at) {
        if (_buffer[at] == '>' && isPortNameBefore(_buffer, at)) {
            return _buffer.mid(at - 4, 4);
        }
    }
    // Keeps the buffer from growing without end on a busy port, while the tail lets a prompt begun
    // here be completed by the next read.
    if (_buffer.size() >= kKeepLimit) {
        _buffer = _buffer.right(kKeptTail);
    }
    return std::nullopt;
}

// ----- Protocol -----

std::unique_ptr<GPSFamilyProtocol> Protocol::create()
{
    return std::make_unique<Protocol>();
}

void Protocol::_clearState()
{
    _ready = false;
    _surveyStartUs.reset();
    _surveySeconds = 0;
    _surveyActive = false;
    _lastGpsTimeMs.reset();
    _baseEstablished = false;
}

void Protocol::_beginSurvey(qint64 nowUs)
{
    // A fixed base gets no start time.
    if (!std::holds_alternative<GPSBaseFixed>(_config.mode)) {
        _surveySeconds = 0;
        _surveyStartUs = nowUs;
    }
}

// Sends a line end and searches the answer for a prompt. Returns empty after a write or read
// failure as well as after a second without a prompt; callers tell these apart through
// hasFailed().
std::optional<QByteArray> Protocol::_findPrompt(GPSCommandChannel &channel)
{
    const qint64 end = channel.now() + kPromptWindowUs;
    if (!channel._write("\n\r")) {
        return std::nullopt;
    }
    PromptScanner scanner;
    std::array<char, GPSCommandChannel::kReadChunk> buffer{};
    for (qint64 now = channel.now(); now < end; now = channel.now()) {
        // The remaining time is rounded up to whole milliseconds: 500 us left gives a wait of 1
        // ms, not 0.
        const int count = channel.read(buffer, (end - now + 999) / 1000);
        if (count < 0) {
            return std::nullopt;
        }
        if (const std::optional<QByteArray> port = scanner.feed(QByteArrayView(buffer.data(), count))) {
            qCDebug(GPSProtocolsSBFLog).noquote() << "Septentrio GNSS receiver COM port:" << *port;
            return port;
        }
    }
    return std::nullopt;
}

bool Protocol::probe(GPSCommandChannel &channel)
{
    auto limit = channel.limitDeadline(Plan::kCommandTimeoutMs);
    // The prompt is not a normal command reply, so the step is opened and its outcome recorded by
    // hand.
    channel._beginStep({QByteArray("\n\r"), Plan::kCommandTimeoutMs, true});
    const bool found = _findPrompt(channel).has_value();
    GPSCommandOutcome outcome = GPSCommandOutcome::Acknowledged;
    if (!found) {
        outcome = channel.hasFailed() ? GPSCommandChannel::outcomeForFailure(channel.failure()) : GPSCommandOutcome::TimedOut;
    }
    channel._record(outcome);
    return found;
}

// The protocol becomes ready only when every required step has succeeded; an early return leaves
// it not ready, because the state is cleared first.
bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    _clearState();
    GPSStreamDemux &demux = channel.demux();
    // RTCM framing stays off until the port is set up, and SBF framing starts afresh.
    demux.setRtcmEnabled(false);
    demux.resetKind(GPSFrameKind::SBF);

    // The caller's rate wins, then the configured link rate, then 115200. It is written back to
    // `baud` even if a later step fails.
    const quint32 rate = baud != 0 ? baud : (config.linkBaudRate != 0 ? config.linkBaudRate : kDefaultRate);
    baud = rate;
    channel.setBaud(rate);
    // Ten S switch the port from data to command input.
    channel._write("SSSSSSSSSS\n");
    // Refused commands are tolerated here; only a failed channel ends the attempt.
    if (!channel.runSequence(Plan::clearCorrectionOutput()) && channel.hasFailed()) {
        return false;
    }

    const std::optional<QByteArray> port = _findPrompt(channel);
    if (!port) {
        const QString text = QStringLiteral("No command prompt from the Septentrio receiver");
        qCWarning(GPSProtocolsSBFLog).noquote() << text;
        channel.fail(GPSCommandChannel::Failure::ProtocolFailed, text);
        return false;
    }
    if (!channel.runSequence(Plan::portCommands(*port, rate))) {
        return false;
    }
    // Framed from here on, so that corrections never pass for SBF; relayed once the base is valid.
    demux.setRtcmEnabled(true);
    if (!channel.runSequence(Plan::baseCommands(*port, config.baseStation)) || channel.hasFailed()) {
        return false;
    }

    // Stored once the receiver has taken all settings, and before _beginSurvey(), which reads the
    // mode from it.
    _config = config.baseStation;
    _beginSurvey(channel.now());
    _ready = true;
    return true;
}

// Sends nothing, but switches RTCM framing on as configure() would and counts the survey time from
// now.
bool Protocol::assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink)
{
    sink.channel().demux().setRtcmEnabled(true);
    _config = config;
    _beginSurvey(sink.now());
    _ready = true;
    return true;
}

quint32 Protocol::pump(GPSCommandChannel &channel, quint32 budgetMs)
{
    // Returns without reading when there is no configured receiver to listen to.
    if (!_ready || channel.hasFailed()) {
        return 0;
    }
    return channel.pump(budgetMs);
}

quint32 Protocol::decodeFrame(const GPSFrame &frame, GPSEventSink &sink)
{
    switch (frame.kind) {
    case GPSFrameKind::RTCM3:
        return _decodeRtcm(frame, sink);
    case GPSFrameKind::SBF:
        return _decodeBlock(frame, sink);
    default:
        return 0;
    }
}

quint32 Protocol::_decodeRtcm(const GPSFrame &frame, GPSEventSink &sink)
{
    // Set even for corrections that are held back, as they still show that the receiver is
    // sending.
    sink.addFlags(GPSEventBatch::OtherDataDecoded);
    // Corrections from a base whose own position is not settled yet would mislead every rover.
    if (_baseEstablished) {
        // The event gets its own copy of the bytes, since the frame only views them.
        sink.addEvent(GPSRtcmFrameEvent{frame.bytes.toByteArray()});
    }
    return 0;
}

quint32 Protocol::_decodeBlock(const GPSFrame &frame, GPSEventSink &sink)
{
    const std::optional<SBFHeader> header = checkSBFBlock(frame.bytes);
    // The last field read ends at byte 94, so from the minimum length on all fields come from the
    // block itself.
    if (!header || header->blockNumber() != SBF::kPVTGeodetic || header->length < SBF::kPVTGeodeticMinLength) {
        return 0;
    }
    const SBFPVTGeodetic pvt = SBFPVTGeodetic::read(frame.bytes);
    const std::optional<quint64> gpsTimeMs = pvt.gpsTimeMs();
    // Without a usable time a block cannot be put in order, so it is dropped.
    if (!gpsTimeMs) {
        return 0;
    }
    // A receiver whose time went back repeats older epochs: ignored until its time passes ours.
    if (_lastGpsTimeMs && *_lastGpsTimeMs >= *gpsTimeMs) {
        return GPSEventBatch::OtherDataDecoded;
    }
    _lastGpsTimeMs = gpsTimeMs;

    GPSPositionEvent position;
    // The datum matters only once the base is configured; before that the position is reported
    // whatever its datum.
    if (_ready && pvt.datum != 0) {
        _failDatum(pvt, position, sink);
    } else {
        const bool positionValid = _fillPosition(pvt, position, sink);
        if (_ready) {
            _reportSurvey(pvt, position, positionValid, sink);
        }
    }
    sink.addFlags(GPSEventBatch::PositionDecoded);
    sink.addEvent(position);
    return GPSEventBatch::OtherDataDecoded;
}

// Fails the channel and stops relaying corrections, because they would refer to another datum than
// the one requested. The survey report replaces the last result, and the position event goes out
// without a fix.
void Protocol::_failDatum(const SBFPVTGeodetic &pvt, GPSPositionEvent &position, GPSEventSink &sink)
{
    qCWarning(GPSProtocolsSBFLog) << "Unsupported Septentrio position datum:" << int(pvt.datum);
    sink.channel().fail(GPSCommandChannel::Failure::ProtocolFailed, QStringLiteral("Septentrio position datum is not WGS84/ITRS"));
    _ready = false;
    _baseEstablished = false;
    sink.channel().demux().setRtcmEnabled(false);
    GPSSurveyReport report;
    report.durationS = 0;
    sink.addTimedEvent(report);
    position.timeUs = sink.now();
    position.fixQuality = qint32(GPSFixQuality::NoFix);
}

// Returns whether latitude, longitude and height are plausible, not whether there is a fix: an
// implausible undulation removes the fix but still returns true.
bool Protocol::_fillPosition(const SBFPVTGeodetic &pvt, GPSPositionEvent &position, GPSEventSink &sink) const
{
    GPSFixQuality quality = qualityOfMode(pvt.pvtMode());
    if (pvt.error != 0) {
        quality = GPSFixQuality::NoFix;
        position.velocityValid = false;
    } else {
        // Judged before the limits on position below, so the velocity can stay valid when the
        // position is refused.
        position.velocityValid = quality != GPSFixQuality::NoFix && withinMagnitude(pvt.vn, kMaxSpeedMs)
                                 && withinMagnitude(pvt.ve, kMaxSpeedMs) && withinMagnitude(pvt.vu, kMaxSpeedMs);
        // Relies on the numeric order of GPSFixQuality. Mode byte 0x81 means mode 1 with the 2D
        // bit: Fix3D becomes Fix2D.
        if (pvt.twoDimensional() && int(quality) >= int(GPSFixQuality::Fix3D)) {
            quality = GPSFixQuality::Fix2D;
        }
    }

    const bool positionValid = withinMagnitude(pvt.latitude, M_PI_2) && withinMagnitude(pvt.longitude, M_PI)
                               && withinMagnitude(pvt.height, kMaxHeightM);
    if (!positionValid || !withinMagnitude(pvt.undulation, kMaxHeightM)) {
        quality = GPSFixQuality::NoFix;
    }

    const qint64 now = sink.now();
    // When the count is marked unusable, the position carries no satellite count.
    if (pvt.nrSV != SBFPVTGeodetic::kSatellitesUnusable) {
        position.satellitesUsed = pvt.nrSV;
    }
    GPSSatellitesUsedEvent used;
    used.timeUs = now;
    if (position.satellitesUsed) {
        used.satellitesUsed = *position.satellitesUsed;
    }
    sink.addEvent(used);
    sink.addFlags(GPSEventBatch::SatellitesDecoded);

    position.fixQuality = qint32(quality);
    position.latitude = pvt.latitude * kDegreesPerRadian;
    position.longitude = pvt.longitude * kDegreesPerRadian;
    position.ellipsoidHeight = pvt.height;
    // A height of 150 m with an undulation of 45.5 m gives 104.5 m above sea level.
    position.altitudeMsl = pvt.height - double(pvt.undulation);
    position.horizontalAccuracy = metresOfCentimetreAccuracy(pvt.hAccuracy);
    position.verticalAccuracy = metresOfCentimetreAccuracy(pvt.vAccuracy);
    position.groundSpeed = std::sqrt(pvt.vn * pvt.vn + pvt.ve * pvt.ve);
    // Given in radians: 180 degrees become about 3.14. Values outside 0 to 360 give NaN.
    position.course = (std::isfinite(pvt.cog) && pvt.cog >= 0.0f && pvt.cog <= 360.0f) ? float(pvt.cog * kRadiansPerDegree) : qQNaN();
    position.utcTimeUs = 0;
    position.timeUs = now;
    return positionValid;
}

// Derives the survey state from one block. A survey is active while the receiver is determining
// its position; the base is valid once that has ended in fixed location mode, in 3D, without error
// and with a plausible position.
void Protocol::_reportSurvey(const SBFPVTGeodetic &pvt, const GPSPositionEvent &position, bool positionValid, GPSEventSink &sink)
{
    const qint64 now = sink.now();
    const bool active = !std::holds_alternative<GPSBaseFixed>(_config.mode) && pvt.determiningBasePosition();
    const bool valid = !pvt.determiningBasePosition() && pvt.pvtMode() == kModeFixedLocation && !pvt.twoDimensional()
                       && pvt.error == 0 && positionValid;
    // Testing the previous state too counts the time up to the block that ends the survey. Started
    // at 10 s and ended at 70.5 s, it reports 60, and that figure then stays.
    if ((active || _surveyActive) && _surveyStartUs && *_surveyStartUs <= now) {
        _surveySeconds = quint32((now - *_surveyStartUs) / 1'000'000);
    }
    _surveyActive = active;

    GPSSurveyReport report;
    // Coordinates are left out when the block reports an error or they are implausible.
    if (positionValid && pvt.error == 0) {
        report.latitude = position.latitude;
        report.longitude = position.longitude;
        report.altitude = position.ellipsoidHeight;
    }
    report.durationS = _surveySeconds;
    report.valid = valid;
    report.active = active;
    sink.addTimedEvent(report);

    // Holds once set: a later block without a valid position does not stop the corrections. Only
    // _clearState() and _failDatum() reset it.
    if (valid && !_baseEstablished) {
        _baseEstablished = true;
        qCDebug(GPSProtocolsSBFLog) << "Septentrio base position established: passing on its RTCM corrections";
    }
}

} // namespace Septentrio
