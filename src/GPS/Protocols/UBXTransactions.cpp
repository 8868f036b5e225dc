// The UBX transaction layer: framed commands, acknowledgement waits, key/value writes proven by
// read-back, and message-rate confirmation for receivers without the key/value interface.

#include "UBXProtocol.h"

#include "MOXLoggingCategory.h"
#include "UBXLog.h"

namespace UBX {

namespace {

constexpr qint64 kWriteWindowMs = 250;
// Equal to the capacity of _valset, so a block that _buildValset accepted passes this limit.
constexpr qsizetype kMaxCommandPayload = 256;
constexpr qsizetype kValsetHeader = 4;

/// Value size in bytes from the key's size field; 0 when the size cannot be sent.
int keyValueSize(quint32 key)
{
    // The size code sits in bits 28 to 30. For 0x30210001 the shift gives 3, so the value has 2
    // bytes. Eight-byte values return 0, since a plan value holds 32 bits.
    switch ((key >> 28) & 0x7) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

// One-bit values still travel as a whole byte, so their size alone would let 2 to 255 through;
// callers use this test to limit them to 0 and 1.
bool isOneBitKey(quint32 key)
{
    return key >= 0x10000000u && key <= 0x1FFFFFFFu;
}

// Writes the low bytes first and moves the position along: 0x1234 with size 2 becomes 0x34, 0x12.
// The room in the buffer has to be checked before the call.
void appendLe(std::array<char, 256> &buffer, qsizetype &at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i) {
        buffer[size_t(at++)] = char((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

// ----- AckState -----

void AckState::onAck(MessageId id, bool isAck)
{
    // Kept apart from the outcome, because the wait these NAKs belong to may be over.
    // _verifyValset reads the flag and treats it as a rejection of the write.
    if (!isAck && ((lastArmed && id == lastId) || (lateAckArmed && id == lateAckId))) {
        nakAfterWait = true;
    }
    // A rejection sticks: a later ACK for the same id cannot turn it into success, whereas a NAK
    // after an ACK still can change the outcome.
    if (awaitedArmed && id == awaitedId && outcome != GPSCommandOutcome::Rejected) {
        outcome = isAck ? GPSCommandOutcome::Acknowledged : GPSCommandOutcome::Rejected;
    }
    if (!isAck && id == Msg::CfgValget) {
        // The flag is used up by one NAK. The first one after an unanswered poll is dropped, and
        // the next one rejects the poll that is pending.
        const bool wasLate = valgetLate;
        valgetLate = false;
        if (!wasLate && valgetPending) {
            valgetRejected = true;
            valgetAnswered = true;
        }
    }
    // The rate write and the poll share this id, so the order relative to the rate reply is what
    // counts. An acknowledgement after the reply closes the poll; earlier ones may still belong to
    // the write.
    if (pollPending && id == Msg::CfgMsg) {
        if (rateReplied) {
            ackAfterReply = true;
        } else {
            ++acksBeforeReply;
            nakSeen = nakSeen || !isAck;
        }
    }
}

bool AckState::onValget(QByteArrayView payload)
{
    // Accepts version 1, the reply form, for the RAM layer at position 0, which mirrors the poll
    // that _verifyValset sends.
    if (!valgetPending || payload.size() < 4 || u8(payload, 0) != 1 || u8(payload, 1) != 0 || u16(payload, 2) != 0) {
        return false;
    }
    std::array<quint32, kMaxReadback> values{};
    std::array<bool, kMaxReadback> seen{};
    int pairs = 0;
    qsizetype at = 4;
    while (at < payload.size()) {
        // Stops before a tenth pair, and before a key that is cut off at the end of the payload.
        if (pairs == kMaxReadback || at + 4 > payload.size()) {
            return false;
        }
        const quint32 key = u32(payload, at);
        const int size = keyValueSize(key);
        if (size == 0 || at + 4 + size > payload.size()) {
            return false;
        }
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            value |= quint32(u8(payload, at + 4 + i)) << (8 * i);
        }
        // The pairs may come in another order than the keys were asked for. Each value goes to the
        // slot of its expected key, so the arrays can be compared directly afterwards.
        int slot = -1;
        for (int i = 0; i < expectedCount; ++i) {
            if (expectedKeys[size_t(i)] == key) {
                slot = i;
                break;
            }
        }
        // A key that was not asked for, or one that comes twice, voids the whole reply. This also
        // turns away a reply that belongs to a different set of keys.
        if (slot < 0 || seen[size_t(slot)]) {
            return false;
        }
        seen[size_t(slot)] = true;
        values[size_t(slot)] = value;
        ++pairs;
        at += 4 + size;
    }
    if (pairs != expectedCount) {
        return false;
    }
    // The state is written only after the whole reply has passed, so a refused one leaves the poll
    // open for the right answer.
    receivedValues = values;
    valgetReceived = true;
    valgetAnswered = true;
    return true;
}

void AckState::onMessageRate(QByteArrayView payload)
{
    // The 8 bytes are message class, message number and six port rates. Later replies to the same
    // poll are ignored, so the first one stands.
    if (!pollPending || rateReplied || payload.size() != 8 || messageId(u8(payload, 0), u8(payload, 1)) != polledId) {
        return;
    }
    for (int i = 0; i < 6; ++i) {
        portRates[size_t(i)] = u8(payload, 2 + i);
    }
    rateReplied = true;
}

// ----- Protocol: sending and waiting -----

bool Protocol::_sendMessage(GPSCommandChannel &channel, MessageId id, QByteArrayView payload, GPSConfigurationStep step)
{
    if (step.command.isEmpty()) {
        step.command = messageLabel(id);
    }
    channel._beginStep(step);
    auto window = channel.limitDeadline(kWriteWindowMs);
    // The step is begun before this check, so the failure is recorded against this command and not
    // the previous one.
    if (payload.size() > kMaxCommandPayload) {
        channel._record(GPSCommandOutcome::Failed);
        return false;
    }
    return channel._write(buildFrame(id, payload));
}

bool Protocol::_sendAndAck(GPSCommandChannel &channel, MessageId id, QByteArrayView payload)
{
    if (!_sendMessage(channel, id, payload, {messageLabel(id), 250, true})) {
        return false;
    }
    return isSuccessfulOutcome(_waitForAck(channel, id).outcome);
}

GPSConfigurationEvidence Protocol::_waitForAck(GPSCommandChannel &channel, MessageId id)
{
    // Cleared before arming, so a NAK left from an earlier command does not count against this
    // one.
    _ack.lastArmed = false;
    _ack.nakAfterWait = false;
    _ack.awaitedId = id;
    _ack.awaitedArmed = true;
    _ack.outcome = GPSCommandOutcome::Pending;

    if (id != Msg::CfgValset || !_ack.lateAckArmed) {
        channel._awaitOutcome([this] { return _ack.outcome; });
        // The id moves from awaited to last once the wait ends. A NAK that is late can then still
        // set nakAfterWait, which the read-back after a timeout checks.
        _ack.lastId = _ack.awaitedId;
        _ack.lastArmed = true;
        _ack.awaitedArmed = false;
        const GPSConfigurationEvidence evidence = channel.evidence();
        if (id == Msg::CfgValset && evidence.outcome == GPSCommandOutcome::TimedOut) {
            _valsetAckMissing = true;
        }
        return evidence;
    }

    // The receiver may still owe the acknowledgement of a write made at the old rate: prove the
    // values by reading them back within what is left of this step.
    _ack.lastId = _ack.awaitedId;
    _ack.lastArmed = true;
    _ack.awaitedArmed = false;
    const qint64 nowUs = channel.now();
    const GPSDeadline stepDeadline = channel.stepDeadline();
    qint64 leftMs = 0;
    if (stepDeadline == kGPSNoDeadline) {
        leftMs = 250;
    } else if (quint64(qMax<qint64>(nowUs, 0)) < stepDeadline) {
        // Microseconds are rounded up to milliseconds so that a short remainder does not become
        // zero: 2500 us gives 3499 / 1000 = 3 ms. A deadline already passed leaves 0, and a step
        // without one gets 250 ms.
        leftMs = qint64((stepDeadline - quint64(nowUs) + 999) / 1000);
    }
    return _verifyValset(channel, {"UBX-CFG-VALSET readback", leftMs, channel.evidence().required});
}

void Protocol::_armLateAck(MessageId id)
{
    _ack.lateAckId = id;
    _ack.lateAckArmed = true;
}

bool Protocol::_setMessageRate(GPSCommandChannel &channel, Plan::MessageRate rate)
{
    // The three-byte form of CFG-MSG sets the rate on the port the command arrives on; the
    // two-byte form used further down polls the rates of all ports.
    const char payload[3] = {char(messageClass(rate.id)), char(messageNumber(rate.id)), char(rate.rate)};
    return _sendMessage(channel, Msg::CfgMsg, QByteArrayView(payload, 3), {QByteArray(), 250, true});
}

// Sets a rate and, if no acknowledgement comes, polls for the rate actually in force. The answered
// flag tells a settled result from one reached because time ran out.
Protocol::RateConfirmation Protocol::_confirmMessageRate(GPSCommandChannel &channel, Plan::MessageRate rate)
{
    if (!_setMessageRate(channel, rate)) {
        return {GPSCommandOutcome::Failed, true};
    }
    const GPSConfigurationEvidence ack = _waitForAck(channel, Msg::CfgMsg);
    if (ack.outcome != GPSCommandOutcome::TimedOut) {
        return {ack.outcome, true};
    }

    // The whole record is reset and the poll marked pending before the request goes out, so that
    // even an immediate reply is counted.
    _ack.polledId = rate.id;
    _ack.portRates = {};
    _ack.rateReplied = false;
    _ack.acksBeforeReply = 0;
    _ack.nakSeen = false;
    _ack.ackAfterReply = false;
    _ack.pollPending = true;
    const char poll[2] = {char(messageClass(rate.id)), char(messageNumber(rate.id))};
    const QByteArray label = QByteArray("UBX-CFG-MSG ") + messageLabel(rate.id) + " readback";
    if (!_sendMessage(channel, Msg::CfgMsg, QByteArrayView(poll, 2), {label, 1000, true})) {
        _ack.pollPending = false;
        return {GPSCommandOutcome::Failed, false};
    }
    // Finished when the rate reply and an acknowledgement after it are in. Two acknowledgements
    // without a reply also finish it: they account for both the write and the poll, so nothing
    // more is due.
    const auto complete = [this] {
        return _ack.pollPending && ((_ack.rateReplied && _ack.ackAfterReply) || _ack.acksBeforeReply > 1);
    };
    // Port 1 is UART1 and port 3 is USB, and a match on either is enough. With a wanted rate of 1,
    // the rates 0,1,0,0,0,0 are verified and six zeros are rejected.
    const auto decision = [this, rate] {
        if (_ack.rateReplied) {
            return (_ack.portRates[1] == rate.rate || _ack.portRates[3] == rate.rate) ? GPSCommandOutcome::Verified
                                                                                       : GPSCommandOutcome::Rejected;
        }
        return _ack.nakSeen ? GPSCommandOutcome::Rejected : GPSCommandOutcome::TimedOut;
    };
    // The wait reaches its own verdict at the earlier deadline. A rate reply whose closing
    // acknowledgement got lost is then still judged by its rates and not reported as a timeout.
    const GPSDeadline until = qMin(channel.stepDeadline(), channel.deadline());
    const GPSCommandOutcome outcome = channel._awaitOutcome([&] {
        if (complete() || quint64(qMax<qint64>(channel.now(), 0)) >= until) {
            return decision();
        }
        return GPSCommandOutcome::Pending;
    });
    // complete() requires the poll to be pending, so it has to be evaluated before the flag is
    // cleared.
    const RateConfirmation result{outcome, complete()};
    _ack.pollPending = false;
    return result;
}

// ----- Protocol: key/value configuration -----

bool Protocol::_buildValset(const Plan::Step &step)
{
    _valset.fill(0);
    _valset[1] = 0x01; // RAM layer only
    _valsetSize = kValsetHeader;
    _valsetValid = true;
    const auto append = [this](quint32 key, quint32 value) {
        const int size = keyValueSize(key);
        // For a one-byte value 255 passes and 256 does not. The test size < 4 must come first,
        // since shifting a 32-bit number by 32 is undefined. The last condition keeps both
        // appendLe calls inside the buffer.
        if (size == 0 || (size < 4 && value >= (1u << (8 * size))) || (isOneBitKey(key) && value > 1)
            || _valsetSize + 4 + size > qsizetype(_valset.size())) {
            _valsetValid = false;
            return;
        }
        appendLe(_valset, _valsetSize, key, 4);
        appendLe(_valset, _valsetSize, value, size);
    };
    for (const Plan::KeyValue &kv : step.values) {
        // One bad entry voids the block. The pairs already packed remain in the buffer, but
        // _valsetValid keeps _sendValset from sending them.
        if (!_valsetValid) {
            break;
        }
        if (!kv.included) {
            continue;
        }
        // The stored key is that of the I2C output. From 0x209102BD this writes 0x209102BE for
        // UART1 and 0x209102C0 for USB, so one entry takes up two pairs.
        if (kv.perPort) {
            append(kv.key + 1, kv.value);
            if (_valsetValid) {
                append(kv.key + 3, kv.value);
            }
        } else {
            append(kv.key, kv.value);
        }
    }
    return _valsetValid;
}

bool Protocol::_sendValset(GPSCommandChannel &channel, const Plan::Step &step)
{
    const bool required = step.policy == Plan::Required || step.policy == Plan::RequiredOnSend;
    const bool built = _buildValset(step);
    // Refuses a bad block, a block with no pairs, and a write after one whose acknowledgement is
    // still missing. A step is begun all the same, so the refusal has its own record although no
    // byte is sent.
    if (!built || _valsetSize <= kValsetHeader || (_valsetAckMissing && !_ack.lateAckArmed)) {
        channel._beginStep({messageLabel(Msg::CfgValset), step.timeoutMs, required});
        channel._record(GPSCommandOutcome::Rejected);
        return false;
    }
    return _sendMessage(channel, Msg::CfgValset, valsetPayload(), {QByteArray(), step.timeoutMs, required});
}

GPSConfigurationEvidence Protocol::_applyStep(GPSCommandChannel &channel, const Plan::Step &step)
{
    if (!_sendValset(channel, step)) {
        return channel._record(channel.failure() == GPSCommandChannel::Failure::Cancelled ? GPSCommandOutcome::Cancelled
                                                                                         : GPSCommandOutcome::Failed);
    }
    GPSConfigurationEvidence evidence = _waitForAck(channel, Msg::CfgValset);
    const bool required = step.policy == Plan::Required || step.policy == Plan::RequiredOnSend;
    // An optional step whose acknowledgement is missing gets a read-back. With a late
    // acknowledgement armed, _waitForAck has already done one, so it is not repeated.
    if (evidence.outcome == GPSCommandOutcome::TimedOut && !required && !_ack.lateAckArmed) {
        evidence = _verifyValset(channel, {"UBX-CFG-VALSET readback", 250, false});
        // Both outcomes show that the receiver answered, so later writes may go out again. After a
        // further timeout the flag stays set and the following steps are refused.
        if (evidence.outcome == GPSCommandOutcome::Verified || evidence.outcome == GPSCommandOutcome::Rejected) {
            _valsetAckMissing = false;
        }
    }
    return evidence;
}

// Proves the last built block by polling its keys and comparing the values, up to nine at a time:
// 20 pairs take polls of 9, 9 and 2. The first batch that is not verified ends the check, and its
// evidence is returned.
GPSConfigurationEvidence Protocol::_verifyValset(GPSCommandChannel &channel, GPSConfigurationStep step)
{
    auto limit = channel.limitDeadline(step.timeoutMs);
    const QByteArrayView stored = valsetPayload();
    GPSConfigurationEvidence last;
    last.command = step.command;
    last.required = step.required;
    last.startedAt = channel.now();
    qsizetype at = kValsetHeader;
    while (at < stored.size()) {
        int count = 0;
        std::array<quint32, AckState::kMaxReadback> keys{};
        std::array<quint32, AckState::kMaxReadback> values{};
        while (at < stored.size() && count < AckState::kMaxReadback) {
            const quint32 key = u32(stored, at);
            const int size = keyValueSize(key);
            quint32 value = 0;
            for (int i = 0; i < size; ++i) {
                value |= quint32(u8(stored, at + 4 + i)) << (8 * i);
            }
            if (size == 0 || at + 4 + size > stored.size() || (isOneBitKey(key) && value >= 2)) {
                channel._beginStep(step);
                return channel._record(GPSCommandOutcome::Rejected);
            }
            keys[size_t(count)] = key;
            values[size_t(count)] = value;
            ++count;
            at += 4 + size;
        }

        // The expectation is in place and the poll pending before the request is sent, because
        // onValget ignores replies while nothing is pending.
        _ack.expectedKeys = keys;
        _ack.expectedValues = values;
        _ack.receivedValues = {};
        _ack.expectedCount = count;
        _ack.valgetPending = true;
        _ack.valgetReceived = false;
        _ack.valgetRejected = false;
        _ack.valgetAnswered = false;

        QByteArray poll(4, '\0'); // version 0, RAM layer, position 0
        for (int i = 0; i < count; ++i) {
            for (int b = 0; b < 4; ++b) {
                poll.append(char((keys[size_t(i)] >> (8 * b)) & 0xFF));
            }
        }
        if (!_sendMessage(channel, Msg::CfgValget, poll, step)) {
            _ack.valgetPending = false;
            return channel._record(GPSCommandOutcome::Failed);
        }
        const GPSCommandOutcome outcome = channel._awaitOutcome([this] {
            // A late NAK for the write itself counts like a refusal of the poll: in both cases the
            // values cannot be taken as set.
            if (_ack.nakAfterWait || _ack.valgetRejected) {
                return GPSCommandOutcome::Rejected;
            }
            if (!_ack.valgetReceived) {
                return GPSCommandOutcome::Pending;
            }
            return _ack.receivedValues == _ack.expectedValues ? GPSCommandOutcome::Verified : GPSCommandOutcome::Rejected;
        });
        // A poll that got no answer may still be refused later; marking it keeps that NAK from
        // hitting the next poll.
        if (!_ack.valgetAnswered) {
            _ack.valgetLate = true;
        }
        _ack.valgetPending = false;
        last = channel.evidence();
        if (outcome != GPSCommandOutcome::Verified) {
            return last;
        }
    }
    return last;
}

bool Protocol::_runSteps(GPSCommandChannel &channel, const QList<Plan::Step> &steps)
{
    for (const Plan::Step &step : steps) {
        if (!step.enabled) {
            continue;
        }
        const GPSConfigurationEvidence evidence = _applyStep(channel, step);
        // A failed channel ends the run whatever the policy, since later steps could not be sent
        // either.
        if (channel.hasFailed()) {
            return false;
        }
        if (isSuccessfulOutcome(evidence.outcome)) {
            continue;
        }
        // RequiredOnSend is deliberately not part of this test, so a missing or negative answer to
        // such a step does not end the run.
        if (step.policy == Plan::Required) {
            return false;
        }
        if (step.policy == Plan::OptionalWithWarning && step.warning) {
            qCWarning(GPSProtocolsUBXLog).noquote() << step.warning;
        }
    }
    return true;
}

} // namespace UBX
