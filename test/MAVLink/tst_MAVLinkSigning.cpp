// Message signing: signing outgoing frames, checking incoming ones (streams, replay, stale
// timestamps), the accept-unsigned rules, the signing channel and its texts.

#include "MAVLinkSigning.h"
#include "MAVLinkTestSupport.h"
#include "SigningChannel.h"
#include "SigningController.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>

using namespace MAVLinkTestSupport;

namespace {

// Each channel number doubles as the link id its sender puts in the signature block, so the
// numbers must differ for the stream tests to work.
constexpr uint8_t senderChannel = 30;
// init() installs no signing here: frames built on this channel are unsigned unless a test
// attaches a signing record to it.
constexpr uint8_t otherSenderChannel = 31;
constexpr uint8_t receiverChannel = 32;

// Gives the 32 bytes a signing key must have. keyBytes('a') and keyBytes('b') share the leading
// 'K' and differ in the other 31 bytes.
QByteArray keyBytes(char fill)
{
    QByteArray key(32, fill);
    key[0] = 'K';
    return key;
}

// Reads the 48-bit timestamp from the raw bytes, apart from the code under test. A signed frame
// ends in link id (1 byte), timestamp (6) and signature (6), so the timestamp starts 12 bytes
// before the end. The frame must be signed, else these bytes are payload and checksum.
uint64_t frameTimestamp(const QByteArray &frame)
{
    uint64_t ts = 0;
    // The timestamp is little-endian, so the loop goes from the highest byte down: bytes 01 02 00
    // 00 00 00 give 0x0201, which is 513.
    for (int i = 5; i >= 0; --i) {
        ts = (ts << 8) | uint8_t(frame[frame.size() - 12 + i]);
    }
    return ts;
}

// A refused frame whose last byte is 0xFD starts a frame at that byte (as the reference parser
// does) and takes the frame after it along. The signature follows the clock, so a frame that is to
// be refused ahead of another is signed again until it does not end so.
template<typename MakeFrame>
QByteArray frameNotEndingInStx(MakeFrame makeFrame)
{
    QByteArray bytes = frameBytes(makeFrame());
    // makeFrame must build a new message on each call, as the same message would end in the same
    // byte. The limit of ten retries keeps the loop finite; a signature ends in 0xFD about once in
    // 256 frames.
    for (int attempt = 0; (attempt < 10) && (uint8_t(bytes.back()) == MAVLINK_STX); ++attempt) {
        bytes = frameBytes(makeFrame());
    }
    return bytes;
}

} // namespace

// Qt Test calls init() and cleanup() around every test and every data row, so no test sees the
// streams or timestamps of another. A slot named after a test with _data appended supplies that
// test's rows.
class tst_MAVLinkSigning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signedFrameAccepted();
    void signatureIsSha256OverFrame();
    void wrongKeyRefused();
    void replayRefused();
    void otherLinkIsNewStream();
    void staleNewStream_data();
    void staleNewStream();
    void sixtyFifthStreamRefused();
    void acceptUnsignedRules_data();
    void acceptUnsignedRules();
    void badCrcStaysBadCrc();
    void channelWithoutSigningAcceptsSignedFrames();
    void persistedTimestampFloor();
    void writePathSigning();
    void unsignedMessageBytes();
    void initRefusals();
    void removeSigning();
    void detectBackoff();
    void verifySignature();
    void concurrentSenders();
    void badSignatureStreakEndsWithAGoodFrame();

private:
    // Both hold the same key after init(). The sender signs what is built on its channel; the
    // receiver checks what is parsed on its own and does not sign.
    std::unique_ptr<SigningChannel> _sender;
    std::unique_ptr<SigningChannel> _receiver;
};

void tst_MAVLinkSigning::init()
{
    // The channels are reset first, since SigningChannel::init() then attaches its signing state
    // to the channel status.
    freshChannel(senderChannel);
    freshChannel(otherSenderChannel);
    freshChannel(receiverChannel);
    _sender = std::make_unique<SigningChannel>();
    _receiver = std::make_unique<SigningChannel>();
    QVERIFY(_sender->init(senderChannel, keyBytes('a'), MAVLinkSigning::acceptUnsignedRadioStatus, 0, "fleet", true));
    QVERIFY(_receiver->init(receiverChannel, keyBytes('a'), MAVLinkSigning::acceptUnsignedRadioStatus, 0, "fleet", false));
}

void tst_MAVLinkSigning::cleanup()
{
    // The channel status outlives these objects, so their destruction must detach the signing
    // state. A pointer left behind would reach into the next test.
    _sender.reset();
    _receiver.reset();
    QVERIFY(!mavlink_get_channel_status(senderChannel)->signing);
    QVERIFY(!mavlink_get_channel_status(receiverChannel)->signing);
}

void tst_MAVLinkSigning::signedFrameAccepted()
{
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QString());
    const mavlink_message_t message = heartbeat(senderChannel, 1);
    QVERIFY(message.incompat_flags & MAVLINK_IFLAG_SIGNED);
    const QByteArray bytes = frameBytes(message);
    // Header 10, HEARTBEAT payload 9, checksum 2, signature block 13: 34 bytes. The payload keeps
    // its full length because its last byte is not zero; MAVLink 2 trims trailing zeros.
    QCOMPARE(bytes.size(), 10 + 9 + 2 + 13);
    QCOMPARE(int(uint8_t(bytes[bytes.size() - 13])), int(senderChannel));  // link id

    const ParseResult parsed = parse(receiverChannel, bytes);
    QCOMPARE(parsed.messages.size(), 1);
    QCOMPARE(_receiver->lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_OK));
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QStringLiteral("OK"));
    QCOMPARE(_receiver->streamCount(), 1);
    // The parsed message must serialise to the very bytes that came in, signature block included,
    // so that a frame can be passed on unchanged.
    QCOMPARE(frameBytes(parsed.messages.first()), bytes);
}

void tst_MAVLinkSigning::signatureIsSha256OverFrame()
{
    // Independent form of the digest: SHA-256 of key + every frame byte up to and including
    // the timestamp; the signature is its first 6 bytes.
    for (const uint32_t sysid : {1u, 1000u}) {
        mavlink_message_t message;
        mavlink_msg_command_long_pack_chan(sysid, 190, senderChannel, &message, 300, 1, 400, 0, 1, 0, 0, 0, 0, 0, 0);
        const QByteArray bytes = frameBytes(message);
        // Leaving off the last 6 bytes keeps the link id and timestamp in the hashed part;
        // changing either one therefore breaks the signature.
        const QByteArray digest = QCryptographicHash::hash(QByteArray(keyBytes('a') + bytes.left(bytes.size() - 6)), QCryptographicHash::Sha256);
        QCOMPARE(bytes.right(6), digest.left(6));
        QVERIFY(MAVLinkSigning::verifySignature(keyBytes('a'), message));
    }
}

void tst_MAVLinkSigning::wrongKeyRefused()
{
    // A second init() on a live channel replaces its key in place. The receiver still has key 'a'.
    QVERIFY(_sender->init(senderChannel, keyBytes('b'), MAVLinkSigning::acceptUnsignedRadioStatus, 0, "other", true));
    const ParseResult parsed = parse(receiverChannel, frameBytes(heartbeat(senderChannel, 1)));
    QVERIFY(parsed.messages.isEmpty());
    QCOMPARE(parsed.rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_SIGNATURE});
    // The refused frame is still decoded, so a caller can tell which system it claims to come
    // from.
    QCOMPARE(parsed.rejected.first().sysid, 1u);
    QCOMPARE(_receiver->lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_BAD_SIGNATURE));
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QStringLiteral("Bad Signature"));
    // ignoreMessage() must come before the call that logs. It also makes the test fail if the
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Channel 32 signing failure: bad signature \\(key mismatch\\)"));
    MAVLinkSigning::logSigningFailure(receiverChannel);
}

void tst_MAVLinkSigning::replayRefused()
{
    // The heartbeat is refused when it comes again, ahead of the RADIO_STATUS.
    const QByteArray heartbeatFrame = frameNotEndingInStx([] { return heartbeat(senderChannel, 1); });
    // Built after the heartbeat on the same channel, so its timestamp is higher and its first
    // arrival is no replay.
    mavlink_message_t radio;
    mavlink_msg_radio_status_pack_chan(1, 1, senderChannel, &radio, 200, 190, 90, 80, 70, 0, 0);
    const QByteArray radioFrame = frameBytes(radio);

    QCOMPARE(parse(receiverChannel, heartbeatFrame).messages.size(), 1);
    // The same bytes carry the same timestamp. A known stream must count strictly upwards, so an
    // equal value is refused as well as a lower one.
    const ParseResult replay = parse(receiverChannel, heartbeatFrame);
    QCOMPARE(replay.rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_SIGNATURE});
    QCOMPARE(_receiver->lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_REPLAY));
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QStringLiteral("Replay Detected"));

    // The RADIO_STATUS rule still takes a replayed RADIO_STATUS.
    QCOMPARE(parse(receiverChannel, radioFrame).messages.size(), 1);
    QCOMPARE(parse(receiverChannel, radioFrame).messages.size(), 1);
    // The status reports the outcome of the signature check, not whether the message was let
    // through: here it reads replay although the frame was delivered.
    QCOMPARE(_receiver->lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_REPLAY));
}

void tst_MAVLinkSigning::otherLinkIsNewStream()
{
    SigningChannel other;
    QVERIFY(other.init(otherSenderChannel, keyBytes('a'), MAVLinkSigning::acceptUnsignedRadioStatus, 0, "fleet", true));
    // Both frames have the same key, system and component and differ in link id, 30 and 31. That
    // alone makes two streams, each with its own last timestamp.
    QCOMPARE(parse(receiverChannel, frameBytes(heartbeat(senderChannel, 1))).messages.size(), 1);
    QCOMPARE(parse(receiverChannel, frameBytes(heartbeat(otherSenderChannel, 1))).messages.size(), 1);
    QCOMPARE(_receiver->streamCount(), 2);
}

void tst_MAVLinkSigning::staleNewStream_data()
{
    // The limit for a new stream lies at 60 s. One second on either side keeps the short time
    // between building and checking a frame from changing the result.
    QTest::addColumn<int>("secondsBehind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("59 s behind") << 59 << true;
    QTest::newRow("61 s behind") << 61 << false;
}

void tst_MAVLinkSigning::staleNewStream()
{
    QFETCH(int, secondsBehind);
    QFETCH(bool, accepted);
    // A sender record of our own making, so its clock can be set freely.
    mavlink_signing_t record{};
    record.flags = MAVLINK_SIGNING_FLAG_SIGN_OUTGOING;
    record.link_id = otherSenderChannel;
    std::memcpy(record.secret_key, keyBytes('a').constData(), 32);
    // The clock counts 10 us units, 100000 to the second: 59 s behind is 5900000 units, 61 s is
    // 6100000. The receiver's own timestamp is the base, as the age is measured against that.
    record.timestamp = _receiver->timestamp() - uint64_t(secondsBehind) * 100000;
    mavlink_get_channel_status(otherSenderChannel)->signing = &record;

    const ParseResult parsed = parse(receiverChannel, frameBytes(heartbeat(otherSenderChannel, 9)));
    // The record lives on this function's stack, so it is detached before the comparisons: a
    // failed QCOMPARE returns at once and would leave the channel pointing at a dead record.
    mavlink_get_channel_status(otherSenderChannel)->signing = nullptr;
    QCOMPARE(parsed.messages.size(), accepted ? 1 : 0);
    QCOMPARE(_receiver->lastStatus(), uint8_t(accepted ? MAVLINK_SIGNING_STATUS_OK : MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP));
    // A refused stream is not entered in the table, so stale frames use up no places in it.
    QCOMPARE(_receiver->streamCount(), accepted ? 1 : 0);
}

void tst_MAVLinkSigning::sixtyFifthStreamRefused()
{
    // Link and component stay the same, so each new system id opens one stream and 64 of them fill
    // the table.
    for (uint32_t sysid = 1; sysid <= 64; ++sysid) {
        QCOMPARE(parse(receiverChannel, frameBytes(heartbeat(senderChannel, sysid))).messages.size(), 1);
    }
    QCOMPARE(_receiver->streamCount(), 64);
    // Refused ahead of a known stream's frame below.
    const QByteArray sixtyFifth = frameNotEndingInStx([] { return heartbeat(senderChannel, 65); });
    const ParseResult parsed = parse(receiverChannel, sixtyFifth);
    QVERIFY(parsed.messages.isEmpty());
    QCOMPARE(_receiver->lastStatus(), uint8_t(MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS));
    QCOMPARE(_receiver->streamCount(), 64);
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QStringLiteral("Too Many Streams"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stream table full \\(> 64 streams\\)"));
    MAVLinkSigning::logSigningFailure(receiverChannel);
    // Known streams go on.
    QCOMPARE(parse(receiverChannel, frameBytes(heartbeat(senderChannel, 3))).messages.size(), 1);
}

void tst_MAVLinkSigning::acceptUnsignedRules_data()
{
    QTest::addColumn<bool>("handshake");
    QTest::addColumn<uint32_t>("msgid");
    QTest::addColumn<bool>("accepted");
    // The columns are the rule in force, the message id and the expected result. COMMAND_LONG
    // shows that the handshake rule is a list of exceptions and not a general pass for unsigned
    // traffic.
    QTest::newRow("signing on: HEARTBEAT refused") << false << 0u << false;
    QTest::newRow("signing on: RADIO_STATUS") << false << 109u << true;
    QTest::newRow("signing on: STATUSTEXT refused") << false << 253u << false;
    QTest::newRow("handshake: HEARTBEAT") << true << 0u << true;
    QTest::newRow("handshake: RADIO_STATUS") << true << 109u << true;
    QTest::newRow("handshake: STATUSTEXT") << true << 253u << true;
    QTest::newRow("handshake: COMMAND_LONG refused") << true << 76u << false;
}

void tst_MAVLinkSigning::acceptUnsignedRules()
{
    QFETCH(bool, handshake);
    QFETCH(uint32_t, msgid);
    QFETCH(bool, accepted);
    if (handshake) {
        // The callback is swapped on a running channel; key and streams stay as init() set them.
        QVERIFY(_receiver->setAcceptUnsignedCallback(MAVLinkSigning::acceptUnsignedHandshake));
    }
    const uint8_t plainChannel = otherSenderChannel;
    mavlink_message_t message;
    switch (msgid) {
    case 0:
        message = heartbeat(plainChannel, 1);
        break;
    case 109:
        mavlink_msg_radio_status_pack_chan(1, 1, plainChannel, &message, 200, 190, 90, 80, 70, 0, 0);
        break;
    case 253:
        mavlink_msg_statustext_pack_chan(1, 1, plainChannel, &message, MAV_SEVERITY_INFO, "hello", 0, 0);
        break;
    // Stands for id 76, COMMAND_LONG. A row with another id needs its own case, or it would test
    // this message under a wrong name.
    default:
        mavlink_msg_command_long_pack_chan(1, 1, plainChannel, &message, 255, 190, 400, 0, 1, 0, 0, 0, 0, 0, 0);
        break;
    }
    QVERIFY(!(message.incompat_flags & MAVLINK_IFLAG_SIGNED));
    const ParseResult parsed = parse(receiverChannel, frameBytes(message));
    QCOMPARE(parsed.messages.size(), accepted ? 1 : 0);
    // An unsigned frame that no rule lets through gives the same framing result as one with a
    // wrong signature.
    QCOMPARE(parsed.rejectedResults, accepted ? QList<uint8_t>{} : QList<uint8_t>{MAVLINK_FRAMING_BAD_SIGNATURE});
}

void tst_MAVLinkSigning::badCrcStaysBadCrc()
{
    QByteArray bytes = frameBytes(heartbeat(otherSenderChannel, 1));
    // Index 12 is the third payload byte, after the 10-byte header. Flipping one bit there spoils
    // the checksum and leaves length and flags intact.
    bytes[12] = char(bytes[12] ^ 0x40);
    QCOMPARE(parse(receiverChannel, bytes).rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_CRC});
    // Here the signature is wrong too, since it covers the payload. The checksum result must win,
    // so that line noise is not taken for a key mismatch.
    QByteArray signedBytes = frameBytes(heartbeat(senderChannel, 1));
    signedBytes[12] = char(signedBytes[12] ^ 0x40);
    QCOMPARE(parse(receiverChannel, signedBytes).rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_CRC});
}

void tst_MAVLinkSigning::channelWithoutSigningAcceptsSignedFrames()
{
    const mavlink_message_t message = heartbeat(senderChannel, 1);
    // The same frame twice: without signing on the channel there is no replay check, and both
    // copies pass.
    const ParseResult parsed = parse(otherSenderChannel, frameBytes(message) + frameBytes(message));
    QCOMPARE(parsed.messages.size(), 2);
    // The 13 bytes are the whole signature block. It stays in the message even where nobody
    // checked it.
    QCOMPARE(std::memcmp(parsed.messages.first().signature, message.signature, 13), 0);
}

void tst_MAVLinkSigning::persistedTimestampFloor()
{
    // Ten minutes ahead of the clock, 60000000 units, as if the stored timestamp came from a time
    // when the clock ran fast. The floor must win over the clock.
    const uint64_t floor = MAVLinkSigning::currentTimestamp() + 600ull * 100000;
    QVERIFY(_sender->init(senderChannel, keyBytes('a'), MAVLinkSigning::acceptUnsignedRadioStatus, floor, "fleet", true));
    const QByteArray first = frameBytes(heartbeat(senderChannel, 1));
    const QByteArray second = frameBytes(heartbeat(senderChannel, 1));
    QVERIFY(frameTimestamp(first) >= floor + MAVLinkSigning::staleWindow);
    // With the stored timestamp ahead of the clock, the clock cannot move it and each frame adds
    // exactly one.
    QCOMPARE(frameTimestamp(second), frameTimestamp(first) + 1);
}

void tst_MAVLinkSigning::writePathSigning()
{
    // The write path signs again with the clock; frames of one millisecond still count up.
    mavlink_message_t a = heartbeat(senderChannel, 1);
    mavlink_message_t b = heartbeat(senderChannel, 1);
    QVERIFY(_sender->signOutgoingMessage(a));
    QVERIFY(_sender->signOutgoingMessage(b));
    QVERIFY(MAVLinkSigning::signatureTimestamp(b) > MAVLinkSigning::signatureTimestamp(a));
    // 100 units are one millisecond, the leeway for the clock moving on between signing and this
    // check.
    QVERIFY(MAVLinkSigning::signatureTimestamp(a) >= MAVLinkSigning::currentTimestamp() - 100);
    QCOMPARE(parse(receiverChannel, frameBytes(a) + frameBytes(b)).messages.size(), 2);

    // A message finalised before signing was switched on gets the flag and a checksum for it.
    mavlink_message_t plain = heartbeat(otherSenderChannel, 2);
    QVERIFY(!(plain.incompat_flags & MAVLINK_IFLAG_SIGNED));
    // The signed flag sits in the header, which the checksum covers. Setting the flag without a
    // new checksum would make the parse below end in a bad CRC.
    QVERIFY(_sender->signOutgoingMessage(plain));
    QVERIFY(plain.incompat_flags & MAVLINK_IFLAG_SIGNED);
    QCOMPARE(parse(receiverChannel, frameBytes(plain)).messages.size(), 1);

    // A channel that does not sign outgoing frames leaves the message alone.
    mavlink_message_t untouched = heartbeat(otherSenderChannel, 3);
    QVERIFY(!_receiver->signOutgoingMessage(untouched));
    QVERIFY(!(untouched.incompat_flags & MAVLINK_IFLAG_SIGNED));
}

void tst_MAVLinkSigning::unsignedMessageBytes()
{
    const mavlink_message_t message = heartbeat(senderChannel, 1000);
    const QByteArray signedBytes = frameBytes(message);
    const QByteArray plain = MAVLinkSigning::unsignedMessageBytes(message);
    QCOMPARE(plain.size(), signedBytes.size() - 13);
    // Byte 2 holds the incompatibility flags. Comparing the whole byte shows that the signed flag
    // is gone while the one for the long system id stays.
    QCOMPARE(uint8_t(plain[2]), uint8_t(MAVLINK_IFLAG_SYSID32));
    // Parsing on a channel without signing proves that the checksum was made again for the changed
    // flags.
    const ParseResult parsed = parse(otherSenderChannel, plain);
    QCOMPARE(parsed.messages.size(), 1);
    QCOMPARE(parsed.messages.first().sysid, 1000u);

    mavlink_status_t *v1 = freshChannel(33);
    v1->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    const mavlink_message_t v1Message = heartbeat(33, 1);
    // A MAVLink 1 frame has neither incompatibility flags nor a signature, so there is nothing to
    // strip and the bytes come back as they are.
    QCOMPARE(MAVLinkSigning::unsignedMessageBytes(v1Message), frameBytes(v1Message));
}

void tst_MAVLinkSigning::initRefusals()
{
    SigningChannel channel;
    const QByteArray key = keyBytes('c');
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[ch 33 \\] callback must be specified when enabling"));
    // With a key the callback is required. A null callback is accepted together with an empty key,
    // which removes signing.
    QVERIFY(!channel.init(33, key, nullptr, 0, "k", true));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid Channel Number"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[ch 64 \\] invalid channel \\(no MAVLink status\\)"));
    QVERIFY(!channel.init(64, key, MAVLinkSigning::acceptUnsignedRadioStatus, 0, "k", true));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[ch 33 \\] key too short: 31 bytes \\(need 32 \\)"));
    QVERIFY(!channel.init(33, key.left(31), MAVLinkSigning::acceptUnsignedRadioStatus, 0, "k", true));
    // A refused init() must leave nothing half set: the object stays disabled and the channel
    // status has no signing pointer. Without signing there is also no callback to replace, hence
    // the refusal below.
    QVERIFY(!channel.enabled());
    QVERIFY(!mavlink_get_channel_status(33)->signing);
    QVERIFY(!channel.setAcceptUnsignedCallback(MAVLinkSigning::acceptUnsignedHandshake));
}

void tst_MAVLinkSigning::removeSigning()
{
    QVERIFY(_receiver->enabled());
    QCOMPARE(_receiver->keyName(), QStringLiteral("fleet"));
    // An empty key switches signing off and counts as success, so callers must not read true as
    // "signing is on".
    QVERIFY(_receiver->init(receiverChannel, QByteArrayView(), nullptr, 0, QString(), false));
    QVERIFY(!_receiver->enabled());
    QVERIFY(_receiver->keyName().isEmpty());
    QCOMPARE(_receiver->timestamp(), 0u);
    QVERIFY(!mavlink_get_channel_status(receiverChannel)->signing);
    // The stream table is detached along with the signing record; the parser reaches both through
    // the channel status.
    QVERIFY(!mavlink_get_channel_status(receiverChannel)->signing_streams);
    QCOMPARE(MAVLinkSigning::signingStatusText(receiverChannel), QString());
    // Without signing, unsigned traffic flows again.
    QCOMPARE(parse(receiverChannel, frameBytes(heartbeat(otherSenderChannel, 1))).messages.size(), 1);
}

void tst_MAVLinkSigning::detectBackoff()
{
    QVERIFY(!_receiver->detectInfo().backoffRunning);
    _receiver->setDetectBackoff(60000);
    QVERIFY(_receiver->detectInfo().backoffRunning);
    _receiver->clearDetectBackoff();
    QVERIFY(!_receiver->detectInfo().backoffRunning);
    _receiver->setPendingVerification(true);
    QVERIFY(_receiver->detectInfo().pendingVerification);
    QCOMPARE(_receiver->detectInfo().keyName, QStringLiteral("fleet"));
    // The backoff was already cleared above, so this shows that a zero length starts none.
    _receiver->setDetectBackoff(0);
    QVERIFY(!_receiver->detectInfo().backoffRunning);
}

void tst_MAVLinkSigning::verifySignature()
{
    const mavlink_message_t message = heartbeat(senderChannel, 1);
    QVERIFY(MAVLinkSigning::verifySignature(keyBytes('a'), message));
    QVERIFY(!MAVLinkSigning::verifySignature(keyBytes('b'), message));
    // A key of the wrong length gives a plain false, the same answer as a wrong key.
    QVERIFY(!MAVLinkSigning::verifySignature(keyBytes('a').left(31), message));
    // This is the full SHA-256 digest; a frame carries the first 6 bytes of it.
    QCOMPARE(MAVLinkSigning::computeSignature(keyBytes('a'), message).size(), 32);
    // The signing clock counts 10 us units since 2015-01-01.
    const uint64_t expected = uint64_t(QDateTime::currentMSecsSinceEpoch() - 1420070400000LL) * 100;
    // The unsigned difference wraps when the clock reads below the expected value; the cast to
    // qint64 turns that back into a small negative number. The tolerance is one second.
    QVERIFY(qAbs(qint64(MAVLinkSigning::currentTimestamp() - expected)) < 100000);
}

void tst_MAVLinkSigning::concurrentSenders()
{
    // Messages built on several threads for one signing channel: every frame gets its own
    // sequence number and its own signature timestamp, in the finaliser and on the write path.
    constexpr int perThread = 128;
    QList<mavlink_message_t> built[2];
    // Each message takes a timestamp twice, in heartbeat() and again in signOutgoingMessage(), so
    // the threads compete in both places. Each thread appends to its own list, which leaves the
    // channel as the shared state.
    auto build = [this](QList<mavlink_message_t> *out) {
        for (int i = 0; i < perThread; ++i) {
            mavlink_message_t message = heartbeat(senderChannel, 1);
            _sender->signOutgoingMessage(message);
            out->append(message);
        }
    };
    std::unique_ptr<QThread> a(QThread::create(build, &built[0]));
    std::unique_ptr<QThread> b(QThread::create(build, &built[1]));
    a->start();
    b->start();
    // The lists are read after both threads have ended, so they need no lock.
    QVERIFY(a->wait(30000));
    QVERIFY(b->wait(30000));

    QSet<int> sequences;
    QSet<uint64_t> timestamps;
    for (const QList<mavlink_message_t> &list : built) {
        for (const mavlink_message_t &message : list) {
            sequences.insert(message.seq);
            timestamps.insert(MAVLinkSigning::signatureTimestamp(message));
            QVERIFY(MAVLinkSigning::verifySignature(keyBytes('a'), message));
        }
    }
    // Two threads that got the same number would leave a set smaller than 256.
    QCOMPARE(sequences.size(), 2 * perThread);
    QCOMPARE(timestamps.size(), 2 * perThread);
}

void tst_MAVLinkSigning::badSignatureStreakEndsWithAGoodFrame()
{
    // An alert needs three bad signatures in a row: a good frame between them starts the count
    // again, and after an alert the next one comes only after a good frame and three more bad.
    constexpr uint8_t controllerChannel = 33;
    freshChannel(controllerChannel);
    SigningController controller(controllerChannel);
    QSignalSpy alerts(&controller, &SigningController::alertRaised);
    // The same frame serves all steps, so the verdict passed to checkIncoming() is what differs
    // between them.
    const mavlink_message_t frame = heartbeat(senderChannel, 1);
    struct Step {
        bool accepted;
        // The running total of alerts, not the number raised by this step.
        int alertsAfter;
    };
    // Counting from 0: the good frame at step 2 clears two bad ones, so the first alert comes at
    // step 5. Steps 6 and 7 stay silent because the streak has already raised its alert. Step 8
    // clears it, and steps 9 to 11 bring the second.
    const Step steps[] = {{false, 0}, {false, 0}, {true, 0}, {false, 0}, {false, 0}, {false, 1},
                          {false, 1}, {false, 1}, {true, 1}, {false, 1}, {false, 1}, {false, 2}};
    int index = 0;
    for (const Step &step : steps) {
        (void) controller.checkIncoming(step.accepted, frame);
        QVERIFY2(alerts.count() == step.alertsAfter, qPrintable(QStringLiteral("step %1: %2 alerts").arg(index).arg(alerts.count())));
        ++index;
    }
}

// Runs the tests with an event loop but no GUI. The .moc include below is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_MAVLinkSigning)
#include "tst_MAVLinkSigning.moc"
