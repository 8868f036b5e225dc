/*
 * Drives one u-blox receiver as an RTK base and holds the state that its commands and its decoder
 * share. A plan is a list of steps; _runSteps passes each enabled one to _applyStep, which packs
 * the values into _valset, sends them and waits for the answer. The two sides meet in AckState: a
 * waiting command arms an id or a poll there, and onAck, onValget and onMessageRate record what
 * arrived. Fields have to be armed before the answer is decoded, because the handlers ignore
 * replies nobody is waiting for.
 */
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <array>
#include <memory>
#include <string_view>

#include "GPSFamilyProtocol.h"
#include "UBXMessages.h"

namespace UBX {

/// How detection names u-blox output: "UBX frames", "$PUBX sentences", or empty.
std::string_view describeFrame(const GPSFrame &frame);

/// Configuration plans: CFG-VALSET steps with their failure policies.
namespace Plan {

// One configuration entry. An entry with included set to false stays in the plan but is skipped
// when the payload is built, so a plan can keep a fixed shape and switch single values by board.
struct KeyValue
{
    // Bits 28 to 30 of the key encode the size of the value, which is why no width is stored
    // beside it.
    quint32 key = 0;
    quint32 value = 0;
    bool perPort = false; ///< an I2C output key written for UART1 (key + 1) and USB (key + 3)
    bool included = true;
};

// Decides how _runSteps reacts to an outcome that is not successful. Required ends the run, while
// the other three let it continue as long as the channel itself has not failed. RequiredOnSend is
// still marked as required on the channel, and like Required it gets no read-back after a timeout;
// the two optional policies do.
enum Policy : quint8 {
    Required = 0,
    Optional = 1,
    OptionalWithWarning = 2,
    RequiredOnSend = 3,
};

// One CFG-VALSET write. Its values share a single acknowledgement, so they succeed or fail
// together.
struct Step
{
    bool enabled = true;
    quint8 policy = Required;
    qint64 timeoutMs = 250;
    // Logged for OptionalWithWarning when the step does not succeed; null logs nothing. The
    // pointer does not own its text, so it has to outlive the step, as a string literal does.
    const char *warning = nullptr;
    QList<KeyValue> values;
};

struct MessageRate
{
    MessageId id = 0;
    quint8 rate = 0;
};

} // namespace Plan

/// Acknowledgement and poll bookkeeping that the decoder feeds while a command waits.
struct AckState
{
    // Keys asked for in one CFG-VALGET poll. A full poll has 4 header bytes and 9 keys of 4 bytes,
    // 40 in total; longer blocks are read back in several polls.
    static constexpr int kMaxReadback = 9;

    // While armed, a NAK for this id sets nakAfterWait even though no wait for it is running.
    MessageId lateAckId = 0;
    bool lateAckArmed = false;
    // The outcome changes only while this id is armed.
    MessageId awaitedId = 0;
    bool awaitedArmed = false;
    // The command whose wait has just ended, kept so that a NAK arriving after the wait is still
    // noticed.
    MessageId lastId = 0;
    bool lastArmed = false;
    bool nakAfterWait = false;
    GPSCommandOutcome outcome = GPSCommandOutcome::Pending;

    // The three arrays run in parallel, slot by slot. Slots from expectedCount upward stay zero in
    // both value arrays, which lets the read-back compare them whole.
    std::array<quint32, kMaxReadback> expectedKeys{};
    std::array<quint32, kMaxReadback> expectedValues{};
    std::array<quint32, kMaxReadback> receivedValues{};
    int expectedCount = 0;
    bool valgetPending = false;
    bool valgetReceived = false;
    bool valgetRejected = false;
    bool valgetAnswered = false;
    // Set when a poll ended without an answer. The next CFG-VALGET NAK is then charged to that old
    // poll and not to the one now pending.
    bool valgetLate = false;

    MessageId polledId = 0;
    std::array<quint8, 6> portRates{}; ///< I2C, UART1, UART2, USB, SPI, reserved
    bool rateReplied = false;
    // A rate poll follows a write that timed out, and both are acknowledged under the same id.
    // Counting the acknowledgements that come before the rate reply helps tell them apart.
    quint32 acksBeforeReply = 0;
    bool nakSeen = false;
    bool ackAfterReply = false;
    bool pollPending = false;

    void onAck(MessageId id, bool isAck);
    /// Takes a CFG-VALGET reply for the pending poll; false when it is not the answer asked for.
    bool onValget(QByteArrayView payload);
    /// Takes the first CFG-MSG rate reply of a pending poll.
    void onMessageRate(QByteArrayView payload);
};

/// The u-blox family protocol: configures the receiver as an RTK base over UBX (key/value
/// configuration on newer receivers, legacy CFG messages on older ones) and decodes its
/// navigation, satellite, health and survey messages and its RTCM output.
class Protocol : public GPSFamilyProtocol
{
public:
    struct RateConfirmation
    {
        GPSCommandOutcome outcome = GPSCommandOutcome::Pending;
        bool answered = false;
    };

    enum class Activation : quint8 { Done = 0, Failed = 1, ResumeLater = 2 };

    static std::unique_ptr<GPSFamilyProtocol> create();

    Protocol();
    ~Protocol() override;

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override;
    void onInput(GPSEventSink &sink, QByteArrayView chunk) override;
    bool isReady() const override { return _configured; }
    QString receiverIdentity() const override;
    bool assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink) override;
    bool setRtcmRelay(bool enabled, GPSEventSink &sink) override;
    bool pumpDone(quint32 flags) const override;
    qint64 pumpReadTimeout(qint64 budgetMs) const override;
    void service(GPSCommandChannel &channel) override;

    // Identification (read from MON-VER).
    quint8 boardCode() const { return _board; }
    bool isM8P() const { return _isM8P; }
    bool configInterface() const { return _configInterface; }
    bool baseIncapable() const { return _baseIncapable; }
    const QByteArray &hardwareVersion() const { return _hwVersion; }
    const QByteArray &protocolVersion() const { return _protocolVersion; }
    const QByteArray &module() const { return _module; }
    const QByteArray &firmwareVersion() const { return _firmwareVersion; }
    bool decoding() const { return _decoding; }
    bool activationPending() const { return _activationPending; }

    // The transaction layer.
    bool _sendMessage(GPSCommandChannel &channel, MessageId id, QByteArrayView payload, GPSConfigurationStep step);
    bool _sendAndAck(GPSCommandChannel &channel, MessageId id, QByteArrayView payload);
    GPSConfigurationEvidence _waitForAck(GPSCommandChannel &channel, MessageId id);
    bool _setMessageRate(GPSCommandChannel &channel, Plan::MessageRate rate);
    RateConfirmation _confirmMessageRate(GPSCommandChannel &channel, Plan::MessageRate rate);
    bool _buildValset(const Plan::Step &step);
    bool _sendValset(GPSCommandChannel &channel, const Plan::Step &step);
    GPSConfigurationEvidence _applyStep(GPSCommandChannel &channel, const Plan::Step &step);
    GPSConfigurationEvidence _verifyValset(GPSCommandChannel &channel, GPSConfigurationStep step);
    bool _runSteps(GPSCommandChannel &channel, const QList<Plan::Step> &steps);

    AckState &ackState() { return _ack; }
    // A view into _valset, not a copy: the next _buildValset changes the bytes behind it.
    // Read-back relies on the block of the last write still being here.
    QByteArrayView valsetPayload() const { return QByteArrayView(_valset.data(), _valsetSize); }
    bool valsetValid() const { return _valsetValid; }
    bool valsetAckMissing() const { return _valsetAckMissing; }
    void _armLateAck(MessageId id);

    // Plans of the key/value configuration, from the board row.
    static QList<Plan::Step> planA(const BoardInfo &board);
    static QList<Plan::Step> planB(const BoardInfo &board);

private:
    // Configuration.
    void _setMode(GPSCommandChannel &channel, bool decoding, bool rtcmOutput);
    void _applyMode(GPSStreamDemux &demux, bool decoding, bool rtcmOutput);
    bool _pollVersion(GPSCommandChannel &channel);
    bool _changeBaud(GPSCommandChannel &channel, quint32 current, quint32 target);
    bool _probeJammingMonitor(GPSCommandChannel &channel);
    bool _configureBase(GPSCommandChannel &channel);
    bool _disableTimeMode(GPSCommandChannel &channel);
    bool _waitForSurveyStop(GPSCommandChannel &channel);
    Activation _activateRtcm(GPSCommandChannel &channel);
    Activation _activateRtcmLegacy(GPSCommandChannel &channel);
    void _resetActivation();
    void _failWith(GPSCommandChannel &channel, const QString &text);
    QByteArray _tmode3Payload(quint16 flags, qint32 lat, qint32 lon, qint32 height, qint8 latHp, qint8 lonHp, qint8 heightHp,
                              quint32 fixedAcc, quint32 minDur, quint32 accLimit) const;

    // Decoding.
    struct EpochSlot
    {
        quint32 itow = 0;
        qint64 arrivalUs = 0;
        GPSPositionEvent report;
        bool pvtSeen = false;
        bool hpSeen = false;
        bool inUse = false;
    };
    quint32 _decodeMessage(MessageId id, QByteArrayView payload, GPSEventSink &sink);
    bool _wanted(MessageId id, QByteArrayView payload) const;
    EpochSlot *_slotFor(quint32 itow, GPSEventSink &sink);
    void _flushOldSlots(GPSEventSink &sink);
    void _emitSlot(EpochSlot &slot, GPSEventSink &sink);
    void _clearEpochs();
    void _decodePvt(EpochSlot &slot, QByteArrayView p);
    void _decodeHpPosLlh(EpochSlot &slot, QByteArrayView p);
    void _decodeInf(QByteArrayView p, GPSEventSink &sink);
    void _decodeMonVer(QByteArrayView p);
    void _decodeSatellites(MessageId id, QByteArrayView p, GPSEventSink &sink);
    void _decodeSurvey(QByteArrayView p, GPSEventSink &sink);
    void _appendHealth(GPSEventSink &sink);

    // Identification.
    quint8 _board = 0;
    bool _isM8P = false;
    bool _configInterface = false;
    bool _baseIncapable = false;
    QByteArray _hwVersion;
    QByteArray _protocolVersion;
    QByteArray _module;
    QByteArray _firmwareVersion;
    QByteArray _lastInfText;
    qint64 _lastInfTimeUs = 0;
    bool _epochDataArrived = false;

    bool _decoding = false;
    bool _rtcmOutput = false;
    bool _activationPending = false;
    MessageId _unwantedId = 0;
    bool _tmode3PollPending = false;
    quint8 _tmode3Mode = 0;
    bool _tmode3Replied = false;
    bool _surveyStopped = false;
    bool _configured = false;
    GPSConfig _config;
    // Set when the wait for a CFG-VALSET acknowledgement times out. Until it is cleared,
    // _sendValset refuses further writes unless a late acknowledgement is armed, because a stray
    // answer could be taken for that of the next write.
    bool _valsetAckMissing = false;
    quint64 _activationIndex = 0;
    bool _stationAccepted = false;
    bool _observationAccepted = false;
    qint64 _lastUnwantedDisable = 0;
    bool _secSigSeen = false;

    AckState _ack;
    // Holds the 4 header bytes and the packed pairs. With one-byte values a pair takes 5 bytes, so
    // 50 of them fit (4 + 250 = 254).
    std::array<char, 256> _valset{};
    // Starts at the header size, so a block without pairs measures 4, which _sendValset refuses to
    // send.
    qsizetype _valsetSize = 4;
    bool _valsetValid = true;

    std::array<EpochSlot, 2> _slots{};
    quint32 _lastEmittedItow = 0;
    bool _lastEmittedValid = false;
    GPSReceiverHealth _health;
    GPSSatelliteEvent _satellites;
};

} // namespace UBX
