/*
 * Checks how UBX configuration writes are built, sent, acknowledged and read back. Some tests call
 * the payload builder on a bare protocol; others run steps against a scripted receiver whose
 * switches withhold acknowledgements, refuse keys or leave polls unanswered. A step's policy
 * steers the outcome: an unacknowledged optional step is settled by polling the values back, while
 * an unacknowledged required step stays open and blocks the next write. The tests observe this
 * through the returned evidence, the bytes written to the link and the receiver's record of what
 * it took.
 */
#include <QtTest/QTest>

#include "UBXTestHarness.h"

using UBX::Plan::KeyValue;
using UBX::Plan::Step;

namespace {

// Fields other than policy and values keep their defaults, so a step counts as enabled unless a
// test clears that flag.
Step makeStep(quint8 policy, QList<KeyValue> values)
{
    Step step;
    step.policy = policy;
    step.values = std::move(values);
    return step;
}

// The last member is the included flag, set here so that a value takes part in the write until a
// test clears it.
KeyValue value(quint32 key, quint32 v, bool perPort = false)
{
    return {key, v, perPort, true};
}

/// Keys 0x40xx000n: four-byte values, n from 1.
QList<KeyValue> fourBytePairs(int count)
{
    QList<KeyValue> values;
    for (int i = 0; i < count; ++i) {
        // Key and value both depend on i: the first pair is 0x40030001 = 1000, the tenth is
        // 0x4003000A = 1009. Distinct values let a read-back tell the keys apart.
        values.append(value(0x40030000u + quint32(i + 1), quint32(1000 + i)));
    }
    return values;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first, and calls
// valsetLimits() once for each row of valsetLimits_data().
class UBXTransactionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Many tests provoke refusals and timeouts on purpose; the rule keeps the resulting warnings
    // out of the test log.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("GPS.Protocols.UBX.warning=false")); }
    void valsetLimits_data();
    void valsetLimits();
    void perPortValueWritesUart1ThenUsb();
    void invalidStepIsRejectedWithoutWriting();
    void twelvePairsAreReadBackInNinePlusThree();
    void readBackMismatchIsRejected();
    void malformedValgetReplyTimesOut();
    void nakFollowedByAckStaysRejected();
    void missingAckBlocksFurtherValsets();
    void messageRateConfirmedWhenOnlyUsbMatches();
    void messageRatePollWithoutReplyAfterNaks();
    void requiredStepFailureEndsRunOptionalContinues();
};

// The expected size is 4 header bytes plus, for each pair, 4 key bytes and the value's width.
// Invalid rows carry 0, which is not compared.
void UBXTransactionsTest::valsetLimits_data()
{
    QTest::addColumn<QList<KeyValue>>("values");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("payloadSize");

    // A one-bit value still takes a whole byte: 4 + 4 + 1 = 9. Its range is 0 to 1, so the next
    // row's 2 must be refused rather than cut down.
    QTest::newRow("one-bit 1") << QList<KeyValue>{value(0x10730001, 1)} << true << 9;
    QTest::newRow("one-bit 2") << QList<KeyValue>{value(0x10730001, 2)} << false << 0;
    QTest::newRow("one-byte 255") << QList<KeyValue>{value(0x20110021, 255)} << true << 9;
    QTest::newRow("one-byte 300") << QList<KeyValue>{value(0x20110021, 300)} << false << 0;
    QTest::newRow("two-byte 65535") << QList<KeyValue>{value(0x30210001, 65535)} << true << 10;
    QTest::newRow("two-byte 65536") << QList<KeyValue>{value(0x30210001, 65536)} << false << 0;
    QTest::newRow("four-byte max") << QList<KeyValue>{value(0x40520001, 0xFFFFFFFFu)} << true << 12;
    // The top hex digit of the key selects the value width. Digits 1 to 4 are accepted in these
    // rows; 5 and 0 make the build fail even though the value 1 would fit.
    QTest::newRow("eight-byte key") << QList<KeyValue>{value(0x50000001, 1)} << false << 0;
    QTest::newRow("size 0 key") << QList<KeyValue>{value(0x00000001, 1)} << false << 0;
    // 31 four-byte pairs fill 248 of the 252 key/value bytes; a 32nd passes the limit.
    QTest::newRow("248 bytes") << fourBytePairs(31) << true << 4 + 248;
    // 32 pairs need 32 * 8 = 256 bytes, more than the 252 available, so the build fails as a whole
    // instead of being split.
    QTest::newRow("256 bytes") << fourBytePairs(32) << false << 0;
    QList<KeyValue> excluded = fourBytePairs(32);
    // Clearing the flag on the 32nd pair must free its 8 bytes, which brings the payload back to
    // the 248 bytes of 31 pairs.
    excluded.last().included = false;
    QTest::newRow("excluded value skipped") << excluded << true << 4 + 248;
    // The valid second value must not turn the result back to success after the first one failed.
    QList<KeyValue> afterInvalid{value(0x20110021, 300), value(0x40520001, 1)};
    QTest::newRow("invalid stops") << afterInvalid << false << 0;
}

void UBXTransactionsTest::valsetLimits()
{
    QFETCH(QList<KeyValue>, values);
    QFETCH(bool, valid);
    QFETCH(int, payloadSize);
    UBX::Protocol protocol;
    QCOMPARE(protocol._buildValset(makeStep(UBX::Plan::Required, values)), valid);
    if (valid) {
        QCOMPARE(protocol.valsetPayload().size(), payloadSize);
        QCOMPARE(protocol.valsetPayload().first(4), QByteArrayView("\x00\x01\x00\x00", 4)); // version 0, RAM
    }
}

void UBXTransactionsTest::perPortValueWritesUart1ThenUsb()
{
    UBX::Protocol protocol;
    // One per-port value becomes two pairs. Key 0x20910006 is written as 0x20910007 and then
    // 0x20910009, both little-endian with the value 1.
    QVERIFY(protocol._buildValset(makeStep(UBX::Plan::Required, {value(0x20910006, 1, true)})));
    QCOMPARE(protocol.valsetPayload().toByteArray().toHex(), QByteArray("00010000" "07009120" "01" "09009120" "01"));
}

void UBXTransactionsTest::invalidStepIsRejectedWithoutWriting()
{
    UBXHarness h;
    // 300 does not fit the one-byte key, so the step fails while its payload is built. The link
    // sees no bytes and the channel stays usable.
    const GPSConfigurationEvidence evidence = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Required, {value(0x20110021, 300)}));
    QCOMPARE(evidence.outcome, GPSCommandOutcome::Rejected);
    QCOMPARE(evidence.command, QByteArray("UBX-CFG-VALSET"));
    QVERIFY(h.link.writes.isEmpty());
    QVERIFY(!h.channel().hasFailed());
}

void UBXTransactionsTest::twelvePairsAreReadBackInNinePlusThree()
{
    UBXHarness h;
    h.receiver.ackValset = false; // the values are stored, but no acknowledgement comes
    QList<KeyValue> values = fourBytePairs(12);
    // The optional policy is what makes the missing acknowledgement lead to a read-back; a
    // required step would end as timed out.
    const GPSConfigurationEvidence evidence = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Optional, values));
    QCOMPARE(evidence.outcome, GPSCommandOutcome::Verified);
    QCOMPARE(evidence.command, QByteArray("UBX-CFG-VALSET readback"));
    QCOMPARE(h.receiver.valgetPolls.size(), 2);
    // A poll is 4 header bytes plus 4 bytes for each key, so nine keys give 40 bytes and the
    // remaining three give 16.
    QCOMPARE(h.receiver.valgetPolls[0].size(), 4 + 9 * 4);
    QCOMPARE(h.receiver.valgetPolls[1].size(), 4 + 3 * 4);
    QCOMPARE(UBX::u32(h.receiver.valgetPolls[1], 4), 0x4003000Au); // the tenth key starts the second poll
    QVERIFY(!h.protocol->valsetAckMissing()); // settled by the read-back
    // Evidence: the unacknowledged write, then the two polls.
    QCOMPARE(h.evidence.first().outcome, GPSCommandOutcome::TimedOut);
    QCOMPARE(h.evidence.last().outcome, GPSCommandOutcome::Verified);
}

void UBXTransactionsTest::readBackMismatchIsRejected()
{
    UBXHarness h;
    h.receiver.ackValset = false;
    // The receiver keeps another value than the one written.
    h.link.afterWrite = [&h, inner = h.link.afterWrite](const QByteArray &bytes) {
        // The scripted receiver's own handler was captured before being replaced, so it still
        // processes every write. The stored 1000 is then overwritten with 7, which is what the
        // poll returns.
        inner(bytes);
        h.receiver.store[0x40030001] = 7;
    };
    const auto evidence = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Optional, fourBytePairs(2)));
    QCOMPARE(evidence.outcome, GPSCommandOutcome::Rejected);
    QVERIFY(!h.protocol->valsetAckMissing()); // a read-back answer settles it either way
}

void UBXTransactionsTest::malformedValgetReplyTimesOut()
{
    UBXHarness h;
    h.receiver.ackValset = false;
    // The receiver's regular answer is turned off, so the hand-made frame below is the only reply
    // to the poll.
    h.receiver.answerValget = false;
    // A reply of the wrong version to the poll.
    h.link.reply(QByteArray::fromHex("b562068b"), UBX::buildFrame(UBX::Msg::CfgValget, QByteArray::fromHex("00000000010003400a000000")), 5'000);
    const auto evidence = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Optional, fourBytePairs(1)));
    // An unusable reply counts as no reply. Unlike a mismatching value, it leaves the write
    // unsettled, so the missing acknowledgement stays on record.
    QCOMPARE(evidence.outcome, GPSCommandOutcome::TimedOut);
    QVERIFY(h.protocol->valsetAckMissing());
}

void UBXTransactionsTest::nakFollowedByAckStaysRejected()
{
    UBXHarness h;
    h.receiver.ackValset = false;
    h.link.reply(QByteArray::fromHex("b562068a"), UBXScriptedReceiver::ack(UBX::Msg::CfgValset, false) + UBXScriptedReceiver::ack(UBX::Msg::CfgValset, true),
                 3'000);
    // Both arrive in one read: the NAK must not be overwritten by the ACK behind it.
    const auto evidence = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Required, fourBytePairs(1)));
    QCOMPARE(evidence.outcome, GPSCommandOutcome::Rejected);

    // The same rule on the state object alone. It has to be armed with the awaited message first;
    // the first answer then decides and later ones leave the outcome as it is.
    UBX::AckState state;
    state.awaitedId = UBX::Msg::CfgValset;
    state.awaitedArmed = true;
    state.onAck(UBX::Msg::CfgValset, false);
    state.onAck(UBX::Msg::CfgValset, true);
    QCOMPARE(state.outcome, GPSCommandOutcome::Rejected);
    state.onAck(UBX::Msg::CfgMsg, true); // another message's acknowledgement changes nothing
    QCOMPARE(state.outcome, GPSCommandOutcome::Rejected);
}

void UBXTransactionsTest::missingAckBlocksFurtherValsets()
{
    UBXHarness h;
    h.receiver.ackValset = false;
    const auto first = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Required, fourBytePairs(1)));
    QCOMPARE(first.outcome, GPSCommandOutcome::TimedOut); // a required step is not read back
    QVERIFY(h.protocol->valsetAckMissing());
    const int writes = h.link.writes.size();
    // The receiver would acknowledge from here on, so the second refusal can only come from the
    // protocol's memory of the missing acknowledgement.
    h.receiver.ackValset = true;
    const auto second = h.protocol->_applyStep(h.channel(), makeStep(UBX::Plan::Required, fourBytePairs(2)));
    QCOMPARE(second.outcome, GPSCommandOutcome::Rejected);
    QCOMPARE(h.link.writes.size(), writes); // refused without being sent
}

void UBXTransactionsTest::messageRateConfirmedWhenOnlyUsbMatches()
{
    UBXHarness h;
    h.receiver.ackLegacy = false; // the rate is set but not acknowledged
    // Detaches the scripted receiver, leaving the reply registered below as the only answer.
    h.link.afterWrite = nullptr;
    // The poll: a reply with only the USB rate at 5, then the acknowledgement of the poll.
    const char reply[8] = {char(0xF5), 0x05, 0, 0, 0, 5, 0, 0};
    // The prefix is a CFG-MSG frame of length 2 holding just the message's class F5 and id 05,
    // which makes it a poll and not a rate write.
    h.link.reply(QByteArray::fromHex("b56206010200f505"),
                 UBX::buildFrame(UBX::Msg::CfgMsg, QByteArrayView(reply, 8)) + UBXScriptedReceiver::ack(UBX::Msg::CfgMsg, true), 5'000);
    // Of the six rates in the reply only the fourth equals the requested 5; the others are 0. One
    // matching port is enough for a confirmation.
    const auto confirmation = h.protocol->_confirmMessageRate(h.channel(), {UBX::Msg::Rtcm1005, 5});
    QCOMPARE(confirmation.outcome, GPSCommandOutcome::Verified);
    QVERIFY(confirmation.answered);
    QCOMPARE(h.evidence.last().command, QByteArray("UBX-CFG-MSG RTCM3-1005 readback"));
}

void UBXTransactionsTest::messageRatePollWithoutReplyAfterNaks()
{
    UBXHarness h;
    h.link.afterWrite = nullptr;
    h.link.reply(QByteArray::fromHex("b56206010200f505"),
                 UBXScriptedReceiver::ack(UBX::Msg::CfgMsg, false) + UBXScriptedReceiver::ack(UBX::Msg::CfgMsg, false), 5'000);
    const auto confirmation = h.protocol->_confirmMessageRate(h.channel(), {UBX::Msg::Rtcm1005, 5});
    QCOMPARE(confirmation.outcome, GPSCommandOutcome::Rejected);
    QVERIFY(confirmation.answered); // two acknowledgements without a reply complete the poll

    // With nothing arriving at all, the outcome is a timeout and answered stays false. That flag
    // separates a silent receiver from one that refused.
    UBXHarness silent;
    silent.link.afterWrite = nullptr;
    const auto unanswered = silent.protocol->_confirmMessageRate(silent.channel(), {UBX::Msg::Rtcm1005, 5});
    QCOMPARE(unanswered.outcome, GPSCommandOutcome::TimedOut);
    QVERIFY(!unanswered.answered);
}

void UBXTransactionsTest::requiredStepFailureEndsRunOptionalContinues()
{
    UBXHarness h;
    // The receiver refuses this key, so any step that carries it and is really sent fails.
    h.receiver.nakKeys = {0x40030002};
    Step optional = makeStep(UBX::Plan::OptionalWithWarning, {value(0x40030002, 1)});
    optional.warning = "optional failed";
    // Being required, this step would end the run if it were sent. The run succeeds only because a
    // disabled step is skipped.
    Step disabled = makeStep(UBX::Plan::Required, {value(0x40030002, 1)});
    disabled.enabled = false;
    const Step good = makeStep(UBX::Plan::Required, {value(0x40030003, 1)});
    QVERIFY(h.protocol->_runSteps(h.channel(), {optional, disabled, good}));
    // Refused writes do not show up in the receiver's record, so only the key of the good step is
    // listed.
    QCOMPARE(h.receiver.valsetKeys(), (QList<quint32>{0x40030003}));
    QVERIFY(!h.protocol->_runSteps(h.channel(), {makeStep(UBX::Plan::Required, {value(0x40030002, 1)}), good}));
    // The count is still 1 from the first run. Had the second run gone on to its good step, it
    // would be 2.
    QCOMPARE(h.receiver.valsets.size(), 1); // the run stopped at the refused step
}

// Starts the tests with a QCoreApplication and no GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(UBXTransactionsTest)
#include "tst_UBXTransactions.moc"
