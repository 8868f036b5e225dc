/*
 * Brings a u-blox receiver from an unknown baud rate to a running RTK base station and then
 * services it. configure() finds the rate by polling MON-VER, turns away boards that cannot act as
 * a base, moves the link to the target rate, applies the plans and sets the time mode.
 * _configInterface, read after the version poll, picks between CFG-VALSET key/value steps and the
 * older fixed-layout CFG messages. A fixed position starts RTCM inside configure(), while a
 * survey-in leaves that to service() once _activationPending is set. The calls share _ack, _board
 * and the activation progress, so their order matters.
 */
#include "UBXProtocol.h"

#include <cmath>

#include "GPSStreamDemux.h"
#include "NMEAUtils.h"
#include "UBXLog.h"

MOX_LOGGING_CATEGORY(GPSProtocolsUBXLog, "GPS.Protocols.UBX")

namespace UBX {

namespace {

namespace Key {
// The top hex digit of a u-blox configuration key gives the size of its value: 1 is one bit, 2 one
// byte, 3 two bytes and 4 four bytes. RateMeas (0x3...) therefore takes a two-byte period.
constexpr quint32 Uart1InProtUbx = 0x10730001;
constexpr quint32 Uart1InProtNmea = 0x10730002;
constexpr quint32 Uart1InProtRtcm3 = 0x10730004;
constexpr quint32 Uart1InProtSpartn = 0x10730005;
constexpr quint32 Uart1OutProtUbx = 0x10740001;
constexpr quint32 Uart1OutProtNmea = 0x10740002;
constexpr quint32 Uart1OutProtRtcm3 = 0x10740004;
constexpr quint32 UsbInProtUbx = 0x10770001;
constexpr quint32 UsbInProtNmea = 0x10770002;
constexpr quint32 UsbInProtRtcm3 = 0x10770004;
constexpr quint32 UsbInProtSpartn = 0x10770005;
constexpr quint32 UsbOutProtUbx = 0x10780001;
constexpr quint32 UsbOutProtNmea = 0x10780002;
constexpr quint32 UsbOutProtRtcm3 = 0x10780004;
constexpr quint32 Uart1Baudrate = 0x40520001;
constexpr quint32 Uart1Stopbits = 0x20520002;
constexpr quint32 Uart1Databits = 0x20520003;
constexpr quint32 Uart1Parity = 0x20520004;
constexpr quint32 NavFixMode = 0x20110011;
constexpr quint32 NavUtcStandard = 0x2011001C;
constexpr quint32 NavDynModel = 0x20110021;
constexpr quint32 RateMeas = 0x30210001;
constexpr quint32 RateNav = 0x30210002;
constexpr quint32 RateTimeRef = 0x20210003;
constexpr quint32 OdoUseOdo = 0x10220001;
constexpr quint32 OdoUseCog = 0x10220002;
constexpr quint32 OdoOutLpVel = 0x10220003;
constexpr quint32 OdoOutLpCog = 0x10220004;
constexpr quint32 NavHpgDgnssMode = 0x20140011;
constexpr quint32 GpsL5HealthOverride = 0x10320001;
constexpr quint32 SecJamdetSensitivityHi = 0x10F60051;
constexpr quint32 ItfmEnable = 0x1041000D;
constexpr quint32 TmodeMode = 0x20030001;
constexpr quint32 TmodePosType = 0x20030002;
constexpr quint32 TmodeLat = 0x40030009;
constexpr quint32 TmodeLon = 0x4003000A;
constexpr quint32 TmodeHeight = 0x4003000B;
constexpr quint32 TmodeLatHp = 0x2003000C;
constexpr quint32 TmodeLonHp = 0x2003000D;
constexpr quint32 TmodeHeightHp = 0x2003000E;
constexpr quint32 TmodeFixedPosAcc = 0x4003000F;
constexpr quint32 TmodeSvinMinDur = 0x40030010;
constexpr quint32 TmodeSvinAccLimit = 0x40030011;
constexpr quint32 OutNavPvt = 0x20910006;
constexpr quint32 OutNavSat = 0x20910015;
constexpr quint32 OutNavStatus = 0x2091001A;
constexpr quint32 OutNavHpPosLlh = 0x20910033;
constexpr quint32 OutNavDop = 0x20910038;
constexpr quint32 OutNavTimeGps = 0x20910047;
constexpr quint32 OutNavSvin = 0x20910088;
constexpr quint32 OutNavRelPosNed = 0x2091008D;
constexpr quint32 OutNavEoe = 0x2091015F;
constexpr quint32 OutRxmSfrbx = 0x20910231;
constexpr quint32 OutRxmRawx = 0x209102A4;
constexpr quint32 OutMonRf = 0x20910359;
constexpr quint32 OutSecSig = 0x20910634;
constexpr quint32 Rtcm1005 = 0x209102BD;
constexpr quint32 Rtcm1077 = 0x209102CC;
constexpr quint32 Rtcm1087 = 0x209102D1;
constexpr quint32 Rtcm1127 = 0x209102D6;
constexpr quint32 Rtcm1230 = 0x20910303;
constexpr quint32 Rtcm1097 = 0x20910318;
constexpr quint32 Rtcm1074 = 0x2091035E;
constexpr quint32 Rtcm1084 = 0x20910363;
constexpr quint32 Rtcm1094 = 0x20910368;
constexpr quint32 Rtcm1124 = 0x2091036D;
} // namespace Key

const QList<quint32> kProbeBauds = {38400, 57600, 9600, 115200, 230400, 460800, 921600};
// Used when the caller passes a baud of 0 to configure().
constexpr quint32 kDefaultTargetBaud = 115200;
constexpr qint64 kLegacyExchangeBudgetUs = 1'250'000;

// For receiver-wide settings and for keys that name their port themselves, such as Uart1InProtUbx.
// Message rates go through port() instead.
Plan::KeyValue kv(quint32 key, quint32 value)
{
    return {key, value, false, true};
}

// Differs from kv() in the third field, which marks the output rate keys (Out... and Rtcm...).
Plan::KeyValue port(quint32 key, quint32 value)
{
    return {key, value, true, true};
}

// Groups values that are sent, and so accepted or refused, together. Without further arguments a
// step has no warning text and a 250 ms timeout.
Plan::Step step(quint8 policy, QList<Plan::KeyValue> values, const char *warning = nullptr, qint64 timeoutMs = 250)
{
    Plan::Step s;
    s.policy = policy;
    s.timeoutMs = timeoutMs;
    s.warning = warning;
    s.values = std::move(values);
    return s;
}

/// The four observation messages of one set, in GPS, GLONASS, Galileo, BeiDou order.
struct RtcmSet
{
    // Both arrays must keep the same order: index 0 is GPS in each, so kMsm7 pairs the key of 1077
    // with the message id of 1077. The key path reads keys, the legacy path reads ids.
    std::array<quint32, 4> keys;
    std::array<MessageId, 4> ids;
};
// MSM7 carries Doppler and finer resolution and is the default. MSM4 is the smaller set that
// compactRtcm selects.
constexpr RtcmSet kMsm7{{Key::Rtcm1077, Key::Rtcm1087, Key::Rtcm1097, Key::Rtcm1127},
                        {Msg::Rtcm1077, Msg::Rtcm1087, Msg::Rtcm1097, Msg::Rtcm1127}};
constexpr RtcmSet kMsm4{{Key::Rtcm1074, Key::Rtcm1084, Key::Rtcm1094, Key::Rtcm1124},
                        {Msg::Rtcm1074, Msg::Rtcm1084, Msg::Rtcm1094, Msg::Rtcm1124}};

quint32 toTenthMillimetres(double metres)
{
    // Rounded, not truncated: 0.02 m is 200 tenths of a millimetre, although 0.02 * 10000 lies a
    // hair below 200 in binary floating point.
    const double product = std::round(metres * 10000.0);
    // NaN, infinities, negative values and anything above 429496.7295 m give 0, because converting
    // an out-of-range double to quint32 is undefined behaviour.
    if (!std::isfinite(product) || product < 0.0 || product > 4294967295.0) {
        return 0;
    }
    return quint32(product);
}

/// Degrees as a 1e-7 main part and a 1e-9 remainder.
void splitDegrees(double degrees, qint32 &main, qint8 &highPrecision)
{
    // Integer division truncates toward zero, so both parts carry the same sign and the remainder
    // stays within -99..99, which fits a qint8. For example -8.123456789 gives d = -8123456789,
    // main = -81234567 and a remainder of -89. At 180 degrees main is 1800000000, still inside
    // qint32.
    const qint64 d = std::llround(degrees * 1e9);
    main = qint32(d / 100);
    highPrecision = qint8(d - 100 * (d / 100));
}

/// Metres as centimetres and a 0.1 mm remainder.
void splitHeight(double metres, qint32 &main, qint8 &highPrecision)
{
    // 123.4567 m gives h = 1234567, split into 12345 cm and 67. For -0.005 m the main part is 0
    // and the remainder -50, so the sign can live in the remainder alone.
    const qint64 h = std::llround(metres * 10000.0);
    main = qint32(h / 100);
    highPrecision = qint8(h - 100 * (h / 100));
}

// Writes the low `size` bytes, least significant first: 1000 with size 2 becomes E8 03. The caller
// must have sized the array to hold at + size bytes.
void putLe(QByteArray &bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    }
}

// Configures two ports in one CFG-PRT payload, a 20-byte block for port 1 and another for port 3,
// both with the same baud. The output masks differ only in bit 1, the NMEA bit: off for port 1 and
// on for port 3, as the key path sets it for UART1 and USB.
QByteArray legacyPortBlocks(quint32 baud)
{
    QByteArray payload(40, '\0');
    const auto block = [&](qsizetype at, quint8 portId, quint16 outMask) {
        payload[at] = char(portId);
        putLe(payload, at + 4, 0x000008D0, 4);
        putLe(payload, at + 8, baud, 4);
        putLe(payload, at + 12, 0x0001, 2);
        putLe(payload, at + 14, outMask, 2);
    };
    block(0, 1, 0x0021);
    block(20, 3, 0x0023);
    return payload;
}

// Measurement period in milliseconds, one navigation solution per measurement, and the time
// reference left at 0. 200 gives five solutions a second, 1000 gives one.
QByteArray legacyRate(quint16 measMs)
{
    QByteArray payload(6, '\0');
    putLe(payload, 0, measMs, 2);
    putLe(payload, 2, 1, 2);
    return payload;
}

} // namespace

std::string_view describeFrame(const GPSFrame &frame)
{
    if (frame.kind == GPSFrameKind::UBX) {
        return "UBX frames";
    }
    // A $PUBX line counts only when it splits into a sentence and its checksum holds, so damaged
    // text is not taken as a sign of this receiver family. Everything else falls through to the
    // empty view.
    if (frame.kind == GPSFrameKind::AsciiLine && frame.bytes.size() >= 6 && frame.bytes.startsWith("$PUBX,")) {
        const auto parts = NMEAUtils::splitSentence(std::string_view(frame.bytes.data(), size_t(frame.bytes.size())));
        if (parts && NMEAUtils::verifyChecksum(*parts)) {
            return "$PUBX sentences";
        }
    }
    return {};
}

std::unique_ptr<GPSFamilyProtocol> Protocol::create()
{
    return std::make_unique<Protocol>();
}

Protocol::Protocol() = default;
Protocol::~Protocol() = default;

// ----- Plans -----

QList<Plan::Step> Protocol::planA(const BoardInfo &board)
{
    // A receiver refuses a whole CFG-VALSET when it does not know one of its keys. Keys that may
    // be missing, such as the SPARTN inputs, therefore sit in Optional steps of their own and
    // cannot take the Required settings down with them.
    return {
        step(Plan::Required, {kv(Key::Uart1InProtRtcm3, 0), kv(Key::UsbInProtUbx, 1), kv(Key::UsbInProtRtcm3, 0),
                              kv(Key::UsbInProtNmea, 0), kv(Key::UsbOutProtUbx, 1), kv(Key::UsbOutProtNmea, 1),
                              kv(Key::Uart1OutProtRtcm3, 1), kv(Key::UsbOutProtRtcm3, 1)}),
        step(Plan::Optional, {kv(Key::Uart1InProtSpartn, 0), kv(Key::UsbInProtSpartn, 0)}),
        step(Plan::Required, {kv(Key::NavFixMode, 3), kv(Key::NavUtcStandard, 3), kv(Key::NavDynModel, 2),
                              kv(Key::RateMeas, board.measurementPeriodMs), kv(Key::RateNav, 1), kv(Key::RateTimeRef, 0)}),
        step(Plan::Optional, {kv(Key::OdoUseOdo, 0), kv(Key::OdoUseCog, 0), kv(Key::OdoOutLpVel, 0), kv(Key::OdoOutLpCog, 0)}),
        step(Plan::Optional, {kv(Key::NavHpgDgnssMode, 3)}),
    };
}

// Sets the message outputs, and runs after planA() has set the measurement period. NAV-SAT at 10
// means every tenth solution, once a second at a period of 100 ms.
QList<Plan::Step> Protocol::planB(const BoardInfo &board)
{
    Plan::Step l5 = step(Plan::OptionalWithWarning, {kv(Key::GpsL5HealthOverride, 1)},
                         "GPS L5 health override not supported by this receiver");
    // The step stays in the list for every board and is only switched on where the board table
    // asks for it.
    l5.enabled = board.l5Override;
    return {
        l5,
        step(Plan::Required, {port(Key::OutNavPvt, 1), port(Key::OutNavHpPosLlh, 1), port(Key::OutNavRelPosNed, 0),
                              port(Key::OutNavDop, 1), port(Key::OutNavSat, 10), port(Key::OutNavStatus, 1),
                              port(Key::OutMonRf, 1)}),
        step(Plan::Optional, {port(Key::OutNavEoe, 1)}),
        step(Plan::Optional, {port(Key::OutSecSig, 1)}),
        step(Plan::OptionalWithWarning, {port(Key::OutNavTimeGps, 0), port(Key::OutRxmSfrbx, 0), port(Key::OutRxmRawx, 0)},
             "Could not disable unused messages"),
    };
}

// ----- Family operations -----

bool Protocol::probe(GPSCommandChannel &channel)
{
    // A complete frame that is sent as it stands, so the probe reads and changes no protocol
    // state.
    static const QByteArray poll = QByteArray::fromHex("b5620a0400000e34");
    const GPSConfigurationEvidence evidence = channel._transact(
        {"UBX-MON-VER", 2000, true}, poll, GPSCommandChannel::FrameMatcher([](const GPSFrame &frame) {
            // Other frames leave the wait pending, so a receiver that is already streaming cannot
            // be mistaken for one that answered.
            return (frame.kind == GPSFrameKind::UBX && frame.id == Msg::MonVer) ? GPSCommandOutcome::Acknowledged
                                                                                 : GPSCommandOutcome::Pending;
        }));
    return isSuccessfulOutcome(evidence.outcome);
}

// Joins module and firmware with a space. With one of them empty it returns the other, and with
// both empty an empty string.
QString Protocol::receiverIdentity() const
{
    if (!_module.isEmpty() && !_firmwareVersion.isEmpty()) {
        return QString::fromLatin1(_module + ' ' + _firmwareVersion);
    }
    return QString::fromLatin1(_module.isEmpty() ? _firmwareVersion : _module);
}

// Sends no configuration itself. It puts the host side into the state a successful configure()
// ends in, and leaves the board and interface fields as they were.
bool Protocol::assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink)
{
    _config.baseStation = config;
    _applyMode(sink.channel().demux(), true, true);
    _configured = true;
    return true;
}

// Switches RTCM in the host's demultiplexer only; the receiver is not told. Like each mode change
// it also drops the epochs gathered so far.
bool Protocol::setRtcmRelay(bool enabled, GPSEventSink &sink)
{
    _applyMode(sink.channel().demux(), true, enabled);
    return true;
}

// Decides whether a pump may return. An awaited TMODE3 or VALGET reply comes first, so
// configuration waits end as soon as their answer is in.
bool Protocol::pumpDone(quint32 flags) const
{
    bool done = false;
    if (_tmode3PollPending && _tmode3Replied) {
        done = true;
    } else if (_ack.valgetPending && _ack.valgetReceived) {
        done = true;
    } else if (_configured) {
        // Once configured, events without a position do not end the pump. During configuration any
        // event does.
        done = (flags & GPSEventBatch::PositionDecoded) != 0;
    } else {
        done = flags != 0;
    }
    // Ends the short reads of pumpReadTimeout(), which goes back to its longer wait for the next
    // epoch.
    if (done) {
        const_cast<Protocol *>(this)->_epochDataArrived = false;
    }
    return done;
}

// After epoch data has arrived a gap of 8 ms is enough to end the read. Otherwise decoding caps
// the wait at 200 ms, while configuration uses the whole budget: 1000 gives 200 or 1000.
qint64 Protocol::pumpReadTimeout(qint64 budgetMs) const
{
    if (_epochDataArrived) {
        return 8;
    }
    return _decoding ? qMin<qint64>(budgetMs, 200) : budgetMs;
}

// Keeps the decoder flags and the demultiplexer in step, and clears the epochs so that data
// gathered under the old mode is not mixed into the new one.
void Protocol::_applyMode(GPSStreamDemux &demux, bool decoding, bool rtcmOutput)
{
    _decoding = decoding;
    _rtcmOutput = rtcmOutput;
    _clearEpochs();
    demux.setRtcmEnabled(rtcmOutput);
}

void Protocol::_setMode(GPSCommandChannel &channel, bool decoding, bool rtcmOutput)
{
    _applyMode(channel.demux(), decoding, rtcmOutput);
}

void Protocol::_failWith(GPSCommandChannel &channel, const QString &text)
{
    qCWarning(GPSProtocolsUBXLog).noquote() << text;
    channel.fail(GPSCommandChannel::Failure::ProtocolFailed, text);
}

// These three belong together: the index says where the legacy message list resumes and the flags
// what was accepted before it. Results of ResumeLater must leave them alone.
void Protocol::_resetActivation()
{
    _activationIndex = 0;
    _stationAccepted = false;
    _observationAccepted = false;
}

// ----- Configuration -----

bool Protocol::configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud)
{
    // Clears what an earlier run left behind. A stale activation index, acknowledgement or pending
    // flag would otherwise steer this run.
    _config = config;
    _valsetAckMissing = false;
    _resetActivation();
    _configured = false;
    _ack = AckState{};
    _activationPending = false;
    _unwantedId = 0;
    _setMode(channel, false, false);

    const GPSBaudSearch search = channel.probeBauds(kProbeBauds, baud, [&] {
        // The first reset drops a partial frame from the previous rate, the 20 ms pump drains
        // bytes still in transit, and the second reset drops whatever those bytes left behind.
        // Only then is the version polled.
        channel.demux().resetKind(GPSFrameKind::UBX);
        channel.pump(20);
        channel.demux().resetKind(GPSFrameKind::UBX);
        if (_pollVersion(channel)) {
            return GPSBaudProbe::Answered;
        }
        // A failed link ends the search, since trying further rates could not help.
        return channel.hasFailed() ? GPSBaudProbe::Abort : GPSBaudProbe::NoAnswer;
    });
    if (!search.found) {
        // Skipped when the channel has already failed, so that the first failure remains the
        // reported one.
        if (!channel.hasFailed()) {
            channel.reportNoAnswer(search.tried);
        }
        return false;
    }

    // The receiver answered, but its version reply led to no board code.
    if (_board == 0) {
        QString text = QStringLiteral("Unsupported u-blox receiver: hardware version %1").arg(QString::fromLatin1(_hwVersion));
        if (!_protocolVersion.isEmpty()) {
            text += QStringLiteral(", protocol version %1").arg(QString::fromLatin1(_protocolVersion));
        }
        _failWith(channel, text);
        return false;
    }

    const BoardInfo &row = boardInfo(_board);
    // _baseIncapable overrides the table. Board 8 needs the M8P mark, or a reply that names no
    // module. For other boards the table decides, and a row with knownBoard false gets the benefit
    // of the doubt.
    bool capable = false;
    if (_baseIncapable) {
        capable = false;
    } else if (_board == 8) {
        capable = _isM8P || _module.isEmpty();
    } else {
        capable = row.baseCapable || !row.knownBoard;
    }
    if (!capable) {
        const QString name = _module.isEmpty() ? QStringLiteral("This u-blox receiver") : QString::fromLatin1(_module);
        _failWith(channel, QStringLiteral("%1 cannot run as an RTK base station").arg(name));
        return false;
    }

    const quint32 target = baud != 0 ? baud : kDefaultTargetBaud;
    if (!_changeBaud(channel, search.baud, target)) {
        return false;
    }
    // Written back only after the link has proved itself at the new rate, so a failure leaves the
    // caller's value as it was.
    baud = target;
    // Lets RTCM through before the base is set up, while decoding stays off until the end.
    _setMode(channel, false, true);

    const BoardInfo &board = boardInfo(_board);
    if (_configInterface) {
        if (!_runSteps(channel, planA(board)) || !_probeJammingMonitor(channel)) {
            return false;
        }
        // Cleared just before planB() turns SEC-SIG on, so that the flag speaks for this run only.
        _secSigSeen = false;
        if (!_runSteps(channel, planB(board))) {
            return false;
        }
    } else {
        if (!_sendAndAck(channel, Msg::CfgRate, legacyRate(200))) {
            return false;
        }
        QByteArray nav5(36, '\0');
        // The mask tells the receiver which fields to apply: its two set bits cover the two bytes
        // below, and the zeros in the other fields are ignored.
        putLe(nav5, 0, 0x0005, 2);
        nav5[2] = 2; // stationary
        nav5[3] = 2; // 3D only
        if (!_sendAndAck(channel, Msg::CfgNav5, nav5)) {
            return false;
        }
        // Rates count solutions, so NAV-SVINFO at 5 comes once a second with the 200 ms period set
        // above. Each one is acknowledged before the next is sent, because a CFG-MSG
        // acknowledgement does not say which message it was for.
        const Plan::MessageRate rates[] = {{Msg::NavPvt, 1}, {Msg::NavStatus, 1}, {Msg::NavDop, 1}, {Msg::NavSvInfo, 5}, {Msg::MonHw, 1}};
        for (const Plan::MessageRate &rate : rates) {
            if (!_setMessageRate(channel, rate) || _waitForAck(channel, Msg::CfgMsg).outcome != GPSCommandOutcome::Acknowledged) {
                return false;
            }
        }
    }

    if (!_configureBase(channel)) {
        return false;
    }
    // Set only after every step has succeeded, because from here on pumpDone() waits for
    // positions.
    _configured = true;
    _setMode(channel, true, true);
    return true;
}

bool Protocol::_pollVersion(GPSCommandChannel &channel)
{
    // Cleared first, so that a board code left from an earlier poll cannot pass for an answer to
    // this one.
    _board = 0;
    // Held in a local until the method returns, so that the 2000 ms limit covers both the send and
    // the wait.
    auto limit = channel.limitDeadline(2000);
    if (!_sendMessage(channel, Msg::MonVer, {}, {messageLabel(Msg::MonVer), 2000, true})) {
        return false;
    }
    // A MON-VER poll is answered by a MON-VER frame and not by an ACK, so that id is what the wait
    // looks for.
    return isSuccessfulOutcome(_waitForAck(channel, Msg::MonVer).outcome);
}

// Works in stages: port format and protocols at the current rate, then the rate alone, then the
// host's own rate, then a version poll as proof. If the command and the host switched in the other
// order, the command would go out at a speed the receiver does not yet use.
bool Protocol::_changeBaud(GPSCommandChannel &channel, quint32 current, quint32 target)
{
    if (_configInterface) {
        const Plan::Step portStep = step(Plan::Required, {kv(Key::Uart1Stopbits, 1), kv(Key::Uart1Databits, 0), kv(Key::Uart1Parity, 0),
                                                          kv(Key::Uart1InProtUbx, 1), kv(Key::Uart1InProtNmea, 0),
                                                          kv(Key::Uart1OutProtUbx, 1), kv(Key::Uart1OutProtNmea, 0)},
                                         nullptr, 2000);
        if (!isSuccessfulOutcome(_applyStep(channel, portStep).outcome)) {
            return false;
        }
    } else if (!_sendAndAck(channel, Msg::CfgPrt, legacyPortBlocks(current))) {
        return false;
    }
    // The port settings above were still needed, even though the rate stays.
    if (current == target) {
        return true;
    }

    MessageId sent = Msg::CfgValset;
    if (_configInterface) {
        if (!_sendValset(channel, step(Plan::Optional, {kv(Key::Uart1Baudrate, target)}))) {
            return false;
        }
    } else {
        sent = Msg::CfgPrt;
        if (!_sendMessage(channel, Msg::CfgPrt, legacyPortBlocks(target), {QByteArray(), 250, false})) {
            return false;
        }
    }
    const GPSCommandOutcome acknowledged = _waitForAck(channel, sent).outcome;
    // A timeout is not an error here. The receiver may change speed before its answer is out,
    // which makes the acknowledgement unreadable. Only a refusal or a failed link stops the
    // change.
    if (channel.hasFailed() || acknowledged == GPSCommandOutcome::Rejected) {
        return false;
    }
    if (channel.setBaud(target) != GPSBaudStatus::Applied) {
        _failWith(channel, QStringLiteral("The link cannot run at %1 baud").arg(target));
        return false;
    }
    const bool unacknowledged = _configInterface && !isSuccessfulOutcome(acknowledged);
    // The answer to the rate change may still come in during the version poll below and must not
    // be credited to a later command.
    if (unacknowledged) {
        _armLateAck(Msg::CfgValset);
    }

    // _pollVersion() overwrites both fields, so they are kept for comparison. The same board and
    // interface at the new rate show that the link works and still reaches the same receiver.
    const quint8 board = _board;
    const bool interface = _configInterface;
    channel.demux().resetKind(GPSFrameKind::UBX);
    if (!_pollVersion(channel) || _board != board || _configInterface != interface || _ack.nakAfterWait) {
        return false;
    }
    if (unacknowledged) {
        // The values still in the buffer are the rate change: read them back.
        if (!isSuccessfulOutcome(_verifyValset(channel, {"UBX-CFG-VALSET readback", 250, true}).outcome)) {
            return false;
        }
    }
    return true;
}

// Tries the newer sensitivity key first and falls back to the older ITFM key only on a refusal. If
// that is refused too, a warning is enough, but no answer at all stops configure().
bool Protocol::_probeJammingMonitor(GPSCommandChannel &channel)
{
    const GPSCommandOutcome outcome = _applyStep(channel, step(Plan::Optional, {kv(Key::SecJamdetSensitivityHi, 0)})).outcome;
    if (isSuccessfulOutcome(outcome)) {
        return true;
    }
    // An ACK-NAK names only the message type. While an earlier VALSET answer is missing and not
    // being tracked as late, the refusal could belong to that one and is not believed.
    if (outcome == GPSCommandOutcome::Rejected && !(_valsetAckMissing && !_ack.lateAckArmed)) {
        return _runSteps(channel, {step(Plan::OptionalWithWarning, {kv(Key::ItfmEnable, 1)}, "Jamming monitor not supported by this receiver")});
    }
    if (!channel.hasFailed()) {
        qCWarning(GPSProtocolsUBXLog) << "CFG-SEC-JAMDET probe unanswered";
    }
    return false;
}

// Fills the CFG-TMODE3 layout and leaves the bytes it does not mention at 0. The casts keep the
// two's complement bits, so -1 is stored as FF FF FF FF.
QByteArray Protocol::_tmode3Payload(quint16 flags, qint32 lat, qint32 lon, qint32 height, qint8 latHp, qint8 lonHp, qint8 heightHp,
                                    quint32 fixedAcc, quint32 minDur, quint32 accLimit) const
{
    QByteArray payload(40, '\0');
    putLe(payload, 2, flags, 2);
    putLe(payload, 4, quint32(lat), 4);
    putLe(payload, 8, quint32(lon), 4);
    putLe(payload, 12, quint32(height), 4);
    payload[16] = char(latHp);
    payload[17] = char(lonHp);
    payload[18] = char(heightHp);
    putLe(payload, 20, fixedAcc, 4);
    putLe(payload, 24, minDur, 4);
    putLe(payload, 28, accLimit, 4);
    return payload;
}

bool Protocol::_configureBase(GPSCommandChannel &channel)
{
    const GPSBaseStationConfig &base = _config.baseStation;
    if (_configInterface) {
        // Every RTCM message goes off first, both sets included, so that the receiver does not
        // send corrections for an old position while the mode changes.
        QList<Plan::KeyValue> off;
        for (quint32 key : {Key::Rtcm1005, Key::Rtcm1077, Key::Rtcm1087, Key::Rtcm1230, Key::Rtcm1097, Key::Rtcm1127, Key::Rtcm1074,
                            Key::Rtcm1084, Key::Rtcm1094, Key::Rtcm1124}) {
            off.append(port(key, 0));
        }
        // The outcome is ignored because a receiver may lack one of these messages. Only a failed
        // link matters.
        _applyStep(channel, step(Plan::Optional, off));
        if (channel.hasFailed()) {
            return false;
        }

        if (const auto *fixed = std::get_if<GPSBaseFixed>(&base.mode)) {
            qint32 lat = 0, lon = 0, height = 0;
            qint8 latHp = 0, lonHp = 0, heightHp = 0;
            splitDegrees(fixed->latitude, lat, latHp);
            splitDegrees(fixed->longitude, lon, lonHp);
            splitHeight(fixed->altitudeM, height, heightHp);
            // The quint8 casts keep a negative remainder to one byte: -89 becomes 167 rather than
            // a sign-extended 32-bit value that does not fit the key.
            const Plan::Step position = step(Plan::Required,
                                             {kv(Key::TmodeMode, 2), kv(Key::TmodePosType, 1), kv(Key::TmodeLat, quint32(lat)),
                                              kv(Key::TmodeLatHp, quint8(latHp)), kv(Key::TmodeLon, quint32(lon)),
                                              kv(Key::TmodeLonHp, quint8(lonHp)), kv(Key::TmodeHeight, quint32(height)),
                                              kv(Key::TmodeHeightHp, quint8(heightHp)),
                                              kv(Key::TmodeFixedPosAcc, toTenthMillimetres(fixed->accuracyM))});
            if (!isSuccessfulOutcome(_applyStep(channel, position).outcome)) {
                return false;
            }
            return _activateRtcm(channel) == Activation::Done;
        }
        if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&base.mode)) {
            // A survey-in starts afresh only from disabled time mode, so the old one must be seen
            // to have stopped before the new limits are sent.
            if (!_disableTimeMode(channel) || !_waitForSurveyStop(channel)) {
                return false;
            }
            // An accuracy limit of 2 m goes out as 20000. RTCM stays off here and NAV-SVIN reports
            // the progress.
            const Plan::Step start = step(Plan::Required, {kv(Key::TmodeMode, 1), kv(Key::TmodeSvinMinDur, quint32(survey->minDurationS)),
                                                           kv(Key::TmodeSvinAccLimit, toTenthMillimetres(survey->accuracyM)),
                                                           port(Key::OutNavSvin, 5)});
            return isSuccessfulOutcome(_applyStep(channel, start).outcome);
        }
        return false; // the receiver does not average its own base position
    }

    for (MessageId id : {Msg::Rtcm1005, Msg::Rtcm1230, Msg::Rtcm1077, Msg::Rtcm1087, Msg::Rtcm1097, Msg::Rtcm1127, Msg::Rtcm1074,
                         Msg::Rtcm1084, Msg::Rtcm1094, Msg::Rtcm1124}) {
        // Results are ignored, as a receiver may not know some of these messages.
        _setMessageRate(channel, {id, 0});
    }
    if (!_disableTimeMode(channel)) {
        return false;
    }
    if (const auto *fixed = std::get_if<GPSBaseFixed>(&base.mode)) {
        qint32 lat = 0, lon = 0, height = 0;
        qint8 latHp = 0, lonHp = 0, heightHp = 0;
        splitDegrees(fixed->latitude, lat, latHp);
        splitDegrees(fixed->longitude, lon, lonHp);
        splitHeight(fixed->altitudeM, height, heightHp);
        // The flags mirror the key path: mode 2 in the low byte and bit 8 for a position given as
        // latitude, longitude and height. Survey duration and limit do not apply and stay 0.
        if (!_sendAndAck(channel, Msg::CfgTmode3,
                         _tmode3Payload(0x0102, lat, lon, height, latHp, lonHp, heightHp, toTenthMillimetres(fixed->accuracyM), 0, 0))) {
            return false;
        }
        return _activateRtcm(channel) == Activation::Done;
    }
    if (const auto *survey = std::get_if<GPSBaseSurveyIn>(&base.mode)) {
        if (!_waitForSurveyStop(channel)) {
            return false;
        }
        // Mode 1 is the survey-in, so the position fields stay 0 and only the duration and
        // accuracy limit are filled in.
        if (!_sendAndAck(channel, Msg::CfgTmode3,
                         _tmode3Payload(0x0001, 0, 0, 0, 0, 0, 0, 0, quint32(survey->minDurationS), toTenthMillimetres(survey->accuracyM)))) {
            return false;
        }
        return _setMessageRate(channel, {Msg::NavSvin, 5})
               && _waitForAck(channel, Msg::CfgMsg).outcome == GPSCommandOutcome::Acknowledged;
    }
    return false;
}

// Switches time mode off and then reads it back, since an acknowledgement alone does not show the
// stored mode.
bool Protocol::_disableTimeMode(GPSCommandChannel &channel)
{
    if (_configInterface) {
        if (!isSuccessfulOutcome(_applyStep(channel, step(Plan::Required, {kv(Key::TmodeMode, 0)})).outcome)) {
            return false;
        }
        // The key is printed in decimal, so the label ends in 537067521 for 0x20030001.
        const QByteArray label = QByteArray("UBX-CFG-VALGET ") + QByteArray::number(Key::TmodeMode);
        return isSuccessfulOutcome(_verifyValset(channel, {label, 250, true}).outcome);
    }
    if (!_sendAndAck(channel, Msg::CfgTmode3, QByteArray(40, '\0'))) {
        return false;
    }
    // Set before the poll goes out, so that a reply arriving early is still recognised and ends
    // the pump.
    _tmode3PollPending = true;
    _tmode3Replied = false;
    if (!_sendMessage(channel, Msg::CfgTmode3, {}, {"UBX-CFG-TMODE3 disabled readback", 250, true})) {
        _tmode3PollPending = false;
        return false;
    }
    // Armed by hand because success here is a CFG-TMODE3 reply, while a refusal comes as a NAK for
    // the same id.
    _ack.lastId = Msg::CfgTmode3;
    _ack.lastArmed = true;
    _ack.nakAfterWait = false;
    const GPSCommandOutcome outcome = channel._awaitOutcome([this] {
        if (_ack.nakAfterWait) {
            return GPSCommandOutcome::Rejected;
        }
        if (!_tmode3Replied) {
            return GPSCommandOutcome::Pending;
        }
        // A reply alone is not enough: the mode it reports must be 0.
        return _tmode3Mode == 0 ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
    });
    // Cleared whatever the outcome, or pumpDone() would keep ending pumps on this old reply.
    _tmode3PollPending = false;
    return outcome == GPSCommandOutcome::Verified;
}

// Polls NAV-SVIN until a reply shows the survey stopped, for up to 3 s (times are in
// microseconds). Each round waits at most 100 ms before asking again, so one lost reply does no
// harm.
bool Protocol::_waitForSurveyStop(GPSCommandChannel &channel)
{
    _surveyStopped = false;
    const qint64 start = channel.now();
    const GPSConfigurationStep poll{"UBX-NAV-SVIN stopped", 250, true};
    while (!_surveyStopped && channel.now() - start < 3'000'000) {
        if (!_sendMessage(channel, Msg::NavSvin, {}, poll)) {
            return false;
        }
        channel.waitUntil([this] { return _surveyStopped; }, 100);
        if (channel.hasFailed()) {
            return false;
        }
    }
    if (!_surveyStopped) {
        qCWarning(GPSProtocolsUBXLog) << "Time mode did not stop";
        channel._record(GPSCommandOutcome::TimedOut);
        return false;
    }
    channel._record(GPSCommandOutcome::Verified);
    return true;
}

// Called from _configureBase() for a fixed position and from service() for a pending activation.
// The key path sends everything in one step and answers Done or Failed; only the legacy path can
// ask to be resumed.
Protocol::Activation Protocol::_activateRtcm(GPSCommandChannel &channel)
{
    const bool compact = _config.baseStation.compactRtcm;
    const RtcmSet &chosen = compact ? kMsm4 : kMsm7;
    const RtcmSet &other = compact ? kMsm7 : kMsm4;
    if (!_configInterface) {
        return _activateRtcmLegacy(channel);
    }
    // With a 1000 ms period, a rate of 1 sends each message once a second.
    QList<Plan::KeyValue> values = {kv(Key::RateMeas, 1000), port(Key::Rtcm1005, 1), port(chosen.keys[0], 1), port(chosen.keys[1], 1),
                                    port(Key::Rtcm1230, 1), port(chosen.keys[2], 1), port(chosen.keys[3], 1)};
    // Turns the other MSM set off, so that observations do not go out twice after a change of
    // compactRtcm.
    for (quint32 key : other.keys) {
        values.append(port(key, 0));
    }
    // Survey progress is no longer needed, and NAV-SAT at every second solution now comes every 2
    // s.
    values.append(port(Key::OutNavSvin, 0));
    values.append(port(Key::OutNavSat, 2));
    return isSuccessfulOutcome(_applyStep(channel, step(Plan::Optional, values)).outcome) ? Activation::Done : Activation::Failed;
}

// Sends one rate at a time and may spread the list over several service calls. ResumeLater keeps
// _activationIndex and the accepted flags, while Done and Failed clear them.
Protocol::Activation Protocol::_activateRtcmLegacy(GPSCommandChannel &channel)
{
    const RtcmSet &set = _config.baseStation.compactRtcm ? kMsm4 : kMsm7;
    if (!_sendMessage(channel, Msg::CfgRate, legacyRate(1000), {QByteArray(), 1000, true})) {
        _resetActivation();
        return Activation::Failed;
    }
    const GPSCommandOutcome rate = _waitForAck(channel, Msg::CfgRate).outcome;
    // No progress is lost: the next call sends the period again and continues at the saved index.
    if (rate == GPSCommandOutcome::TimedOut) {
        return Activation::ResumeLater;
    }
    // A refused period is tolerated and the messages are still tried.
    if (rate != GPSCommandOutcome::Acknowledged && rate != GPSCommandOutcome::Rejected) {
        _resetActivation();
        return Activation::Failed;
    }

    // _activationIndex points into this list between calls, so the order must stay the same from
    // one call to the next.
    const std::array<Plan::MessageRate, 8> list = {{{Msg::NavSvin, 0}, {Msg::NavSvInfo, 2}, {Msg::Rtcm1005, 5}, {set.ids[0], 1},
                                                    {set.ids[1], 1}, {Msg::Rtcm1230, 1}, {set.ids[2], 1}, {set.ids[3], 1}}};
    bool unanswered = false;
    while (_activationIndex < list.size()) {
        const GPSDeadline deadline = channel.deadline();
        // With 1.0 s left, 1000000 is below 1250000 and the work stops here instead of running
        // into the deadline halfway through an exchange.
        if (deadline != kGPSNoDeadline && qint64(deadline) - channel.now() < kLegacyExchangeBudgetUs) {
            qCDebug(GPSProtocolsUBXLog) << "Service budget spent; RTCM activation resumes in the next service";
            return Activation::ResumeLater;
        }
        const Plan::MessageRate entry = list[_activationIndex];
        const RateConfirmation confirmation = _confirmMessageRate(channel, entry);
        if (isSuccessfulOutcome(confirmation.outcome)) {
            if (entry.id == Msg::Rtcm1005) {
                _stationAccepted = true;
            } else if (std::find(set.ids.begin(), set.ids.end(), entry.id) != set.ids.end()) {
                _observationAccepted = true;
            }
        } else if (confirmation.outcome == GPSCommandOutcome::TimedOut) {
            // Leaves the loop before the index moves on, so this entry is tried again next time.
            unanswered = true;
            break;
        } else if (confirmation.outcome != GPSCommandOutcome::Rejected) {
            _resetActivation();
            return Activation::Failed;
        }
        // Accepted and refused entries are both finished. A refusal only leaves the matching flag
        // unset.
        ++_activationIndex;
        if (!confirmation.answered) {
            unanswered = true;
            break;
        }
    }
    if (unanswered) {
        qCWarning(GPSProtocolsUBXLog) << "Receiver did not answer a CFG-MSG rate or its poll; later RTCM messages are not configured";
        // The station position and at least one observation message are enough for a working base,
        // so the remaining entries are given up rather than retried.
        if (_stationAccepted && _observationAccepted) {
            _resetActivation();
            return Activation::Done;
        }
        return Activation::ResumeLater;
    }
    // One refused constellation does not matter: 1005 and 1077 accepted with 1127 refused still
    // gives Done.
    const bool both = _stationAccepted && _observationAccepted;
    if (!both) {
        qCWarning(GPSProtocolsUBXLog) << "Receiver rejected the RTCM station position or every observation message";
    }
    _resetActivation();
    return both ? Activation::Done : Activation::Failed;
}

void Protocol::service(GPSCommandChannel &channel)
{
    if (_activationPending) {
        const Activation result = _activateRtcm(channel);
        // Stays set only for ResumeLater, so a finished or failed activation is not started again
        // by the next call.
        _activationPending = result == Activation::ResumeLater;
        if (result == Activation::Failed) {
            _failWith(channel, QStringLiteral("u-blox receiver did not start RTCM output after the survey-in"));
        }
    }
    const MessageId unwanted = _unwantedId;
    // Taken and cleared at once. An id that falls within the pause below is forgotten and acted on
    // only if the message turns up again.
    _unwantedId = 0;
    const qint64 now = channel.now();
    // Allows one switch-off a second, with 0 meaning that none was sent yet. After one at 5000000,
    // calls up to and including 6000000 return here.
    if (unwanted == 0 || (_lastUnwantedDisable != 0 && now <= _lastUnwantedDisable + 1'000'000)) {
        return;
    }
    if (!_configInterface) {
        // Noted before sending, so an attempt that fails also counts toward the pause.
        _lastUnwantedDisable = now;
        _setMessageRate(channel, {unwanted, 0});
        return;
    }
    quint32 key = 0;
    if (unwanted == Msg::RxmRawx) {
        key = Key::OutRxmRawx;
    } else if (unwanted == Msg::RxmSfrbx) {
        key = Key::OutRxmSfrbx;
    } else if (unwanted == Msg::NavTimeGps) {
        key = Key::OutNavTimeGps;
    }
    // Other messages have no key here and are left alone. The VALSET is sent without waiting for
    // its answer, which keeps the service call short.
    if (key != 0 && _configured) {
        _lastUnwantedDisable = now;
        _sendValset(channel, step(Plan::RequiredOnSend, {port(key, 0)}));
    }
}

} // namespace UBX
