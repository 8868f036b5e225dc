/*
 * Exercises RTCMUdpInput over real loopback sockets while a hand-driven scheduler supplies its
 * clock. A test builds RTCM 3 frames, sends them whole, cut, damaged or from a wrong address, and
 * compares what frameReceived delivered with the input's counters and sender names. Delivery needs
 * the event loop, so the tests wait with QTRY macros, whereas timeouts elapse only through
 * advanceMs(). A test that moves the clock therefore first waits for proof that the earlier
 * datagram was handled. Each test gets a fresh input, scheduler and list of received frames from
 * init().
 */
#include "ManualRuntimeScheduler.h"
#include "RTCMFrameDecoder.h"
#include "RTCMUdpInput.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Builds a valid RTCM 3 frame: preamble, 10-bit length, payload, and a CRC-24Q over everything
// before it, so the result is payloadLength + 6 bytes long. The length must be from 2 to 1023,
// because the message number needs two payload bytes and the length field has ten bits.
QByteArray rtcmFrame(int payloadLength, int messageNumber, char fill)
{
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payloadLength >> 8) & 3));
    frame.append(char(payloadLength & 0xFF));
    QByteArray payload(payloadLength, fill);
    // The message number fills the first 12 bits of the payload. For 1005 (0x3ED) the first byte
    // is 0x3E, and the second has 0xD in its high nibble and the low nibble of fill below it, so
    // 0xD1 for fill 'a'.
    payload[0] = char(messageNumber >> 4);
    payload[1] = char(((messageNumber & 0xF) << 4) | (fill & 0xF));
    frame.append(payload);
    // The checksum is taken before its own bytes are appended and goes out high byte first.
    // Appending anything earlier than this would change what it covers.
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char(crc >> 16));
    frame.append(char(crc >> 8));
    frame.append(char(crc));
    return frame;
}

// One frameReceived emission, copied so that it can be checked after the event loop has returned.
struct Received
{
    QString sender;
    QByteArray data;
    qint64 atMs;
};

} // namespace

class RTCMUdpInputTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void socatFixtureArrivesFrameByFrame();
    void sendersAreFramedSeparately();
    void frameSplitOverDatagramsKeepsFirstArrivalTime();
    void badFrameThenGoodFrameInOneDatagram();
    void silentSenderIsForgotten();
    void floodOfJunkFromFortySenders();
    void expectedSenderRefusesOthers();
    void refusedFloodInterleavedWithExpectedStream_data();
    void refusedFloodInterleavedWithExpectedStream();
    void namedSendersClearWhenSilent();
    void portInUseLeavesInputStopped();
    void receiverMayStopTheInput();

private:
    void send(QUdpSocket &socket, const QByteArray &bytes);
    ManualRuntimeScheduler *_scheduler = nullptr;
    RTCMUdpInput *_input = nullptr;
    QList<Received> _received;
};

void RTCMUdpInputTest::init()
{
    // The input gets this scheduler instead of real time, so a 30 s timeout can be tested without
    // waiting 30 s.
    _scheduler = new ManualRuntimeScheduler();
    _input = new RTCMUdpInput(nullptr, _scheduler);
    _received.clear();
    // This connection is made before those a test adds itself. Qt calls slots in connection order,
    // so a frame is already in _received when a test's own handler runs.
    connect(_input, &RTCMUdpInput::frameReceived, this, [this](const QString &sender, const QByteArray &data, qint64 atMs) {
        _received.append({sender, data, atMs});
    });
    QString error;
    // Port 0 lets the system pick a free port, which keeps parallel runs from colliding. Senders
    // must therefore ask localPort() for the target.
    QVERIFY2(_input->start(0, &error), qPrintable(error));
    QVERIFY(_input->localPort() != 0);
}

void RTCMUdpInputTest::cleanup()
{
    // The input goes first, since it was constructed with a pointer to the scheduler.
    delete _input;
    delete _scheduler;
}

void RTCMUdpInputTest::send(QUdpSocket &socket, const QByteArray &bytes)
{
    // A failed QCOMPARE here returns from this helper and not from the calling test, which then
    // runs on until its own wait times out. Sending on an unbound socket binds it, so its
    // localPort() is valid afterwards.
    QCOMPARE(socket.writeDatagram(bytes, QHostAddress::LocalHost, _input->localPort()), qint64(bytes.size()));
}

// socat, a program of its own, sends the fixture one datagram per frame.
void RTCMUdpInputTest::socatFixtureArrivesFrameByFrame()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    QVERIFY2(!socat.isEmpty(), "socat is needed (tools/install-deps.sh)");
    QList<QByteArray> frames;
    for (int i = 0; i < 6; ++i) {
        // Payloads grow from 20 to 770 bytes and message numbers from 1005 to 1010, so each frame
        // differs in length, number and fill, and a swapped or merged one would show.
        frames.append(rtcmFrame(20 + i * 150, 1005 + i, char('A' + i)));
    }
    QTemporaryDir dir;
    for (int i = 0; i < frames.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("frame%1.bin").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(frames[i]);
        file.close();
        QProcess process;
        process.start(socat, {QStringLiteral("-u"), QStringLiteral("OPEN:%1").arg(path),
                              QStringLiteral("UDP-SENDTO:127.0.0.1:%1").arg(_input->localPort())});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        // Waiting for frame i before starting the next process fixes the order of arrival. Each
        // run of socat has a source port of its own, which is why the sender is compared by
        // address prefix alone further down.
        QTRY_COMPARE_WITH_TIMEOUT(_received.size(), i + 1, 10000);
    }
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(_received[i].data, frames[i]);
        QVERIFY(_received[i].sender.startsWith(QStringLiteral("127.0.0.1:")));
    }
}

void RTCMUdpInputTest::sendersAreFramedSeparately()
{
    QUdpSocket a;
    QUdpSocket b;
    QVERIFY(a.bind(QHostAddress::LocalHost, 0) && b.bind(QHostAddress::LocalHost, 0));
    const QByteArray frameA = rtcmFrame(60, 1077, 'a');
    const QByteArray frameB = rtcmFrame(80, 1087, 'b');
    // The halves are interleaved as A, B, A, B. A buffer shared by both senders would put B's
    // first 30 bytes in the middle of A's frame and fail its checksum.
    send(a, frameA.left(30));
    send(b, frameB.left(30));
    send(a, frameA.mid(30));
    send(b, frameB.mid(30));
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 2, 10000);
    const QString keyA = RTCMUdpInput::senderKey(QHostAddress::LocalHost, a.localPort());
    const QString keyB = RTCMUdpInput::senderKey(QHostAddress::LocalHost, b.localPort());
    QCOMPARE(_received[0].sender, keyA);
    QCOMPARE(_received[0].data, frameA);
    QCOMPARE(_received[1].sender, keyB);
    QCOMPARE(_received[1].data, frameB);
    QCOMPARE(_input->peerCount(), 2);
    // An IPv4 address mapped into IPv6 gets the same key as the plain IPv4 form, so one sender
    // does not appear under two names.
    QCOMPARE(RTCMUdpInput::senderKey(QHostAddress(QStringLiteral("::ffff:10.1.2.3")), 5), QStringLiteral("10.1.2.3:5"));
}

void RTCMUdpInputTest::frameSplitOverDatagramsKeepsFirstArrivalTime()
{
    QUdpSocket a;
    const QByteArray frame = rtcmFrame(100, 1230, 'x');
    const qint64 firstMs = _scheduler->nowUs() / 1000;
    send(a, frame.left(50));
    // The peer count reaching 1 shows that the first half was read before the clock moves. Without
    // this wait both halves could be stamped 2000 ms late.
    QTRY_COMPARE_WITH_TIMEOUT(_input->peerCount(), 1, 10000);
    _scheduler->advanceMs(2000);
    send(a, frame.mid(50));
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 1, 10000);
    // The frame is complete only at firstMs + 2000, yet it carries the time at which its first
    // bytes came in.
    QCOMPARE(_received[0].atMs, firstMs);
    QCOMPARE(_received[0].data, frame);
}

void RTCMUdpInputTest::badFrameThenGoodFrameInOneDatagram()
{
    QUdpSocket a;
    QByteArray bad = rtcmFrame(40, 1005, 'q');
    // Index 10 lies behind the three header bytes, so the length field stays intact and the damage
    // shows up in the checksum. The decoder has to find the good frame that follows in the same
    // datagram.
    bad[10] = char(bad[10] ^ 0x40);
    const QByteArray good = rtcmFrame(40, 1074, 'r');
    send(a, bad + good);
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 1, 10000);
    QCOMPARE(_received[0].data, good);
    QCOMPARE(_input->framesDropped(), quint64(1));
}

void RTCMUdpInputTest::silentSenderIsForgotten()
{
    QUdpSocket a;
    QVERIFY(a.bind(QHostAddress::LocalHost, 0));
    const QByteArray frame = rtcmFrame(100, 1230, 'x');
    send(a, frame.left(50));
    QTRY_COMPARE_WITH_TIMEOUT(_input->peerCount(), 1, 10000);
    // After exactly 30 s of silence the half frame is forgotten: the rest alone makes no frame,
    // and the next whole frame comes out of a fresh decoder.
    _scheduler->advanceMs(RTCMUdpInput::kPeerTimeoutMs);
    send(a, frame.mid(50) + frame);
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 1, 10000);
    QCOMPARE(_received[0].data, frame);
    // The clock has moved since the first half arrived, so this time also proves that nothing of
    // the forgotten half was kept.
    QCOMPARE(_received[0].atMs, _scheduler->nowUs() / 1000);
}

// 40 senders flood the port with junk and broken frames; a 41st sends good frames. Memory stays
// bounded (at most 32 senders tracked), nothing crashes and the good frames all come through.
void RTCMUdpInputTest::floodOfJunkFromFortySenders()
{
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    for (int i = 0; i < 40; ++i) {
        senders.push_back(std::make_unique<QUdpSocket>());
        QVERIFY(senders.back()->bind(QHostAddress::LocalHost, 0));
    }
    QUdpSocket good;
    QVERIFY(good.bind(QHostAddress::LocalHost, 0));
    QByteArray junk(700, '\0');
    for (int i = 0; i < junk.size(); ++i) {
        // Since 131 is odd, the bytes run through all 256 values before repeating. The preamble
        // 0xD3 (211) appears at index 68, as 68 * 131 + 7 = 8915 = 34 * 256 + 211, and again at
        // 324 and 580.
        junk[i] = char((i * 131 + 7) & 0xFF); // holds preambles with random lengths
    }
    QByteArray broken = rtcmFrame(300, 1077, 'z');
    broken[100] = char(broken[100] ^ 1);
    int goodSent = 0;
    for (int round = 0; round < 5; ++round) {
        // The flood goes out in small batches with the input reading in between: the kernel's
        // receive buffer is what bounds a burst, and its size differs from machine to machine.
        int inBatch = 0;
        for (auto &sender : senders) {
            // Even rounds send the frame with one flipped payload bit and odd rounds the junk, so
            // senders that are still tracked see both kinds in turn.
            send(*sender, (round % 2) ? junk : broken);
            if (++inBatch == 8) {
                inBatch = 0;
                QCoreApplication::processEvents();
            }
        }
        QCoreApplication::processEvents();
        send(good, rtcmFrame(50 + round, 1005, 'g'));
        ++goodSent;
        // The count must match exactly, so a frame wrongly made out of the flood fails here just
        // as a lost good one does.
        QTRY_COMPARE_WITH_TIMEOUT(_received.size(), goodSent, 20000);
        QVERIFY(_input->peerCount() <= RTCMUdpInput::kMaxPeers);
    }
    // Rounds 0, 2 and 4 send 40 broken frames each, 120 in all. The check asks for a third of
    // them.
    QVERIFY(_input->framesDropped() >= 40);
    const QString goodKey = RTCMUdpInput::senderKey(QHostAddress::LocalHost, good.localPort());
    for (const Received &received : _received) {
        QCOMPARE(received.sender, goodKey);
    }
}

void RTCMUdpInputTest::expectedSenderRefusesOthers()
{
    _input->setExpectedSender(QHostAddress(QStringLiteral("127.0.0.2")));
    QUdpSocket a;
    send(a, rtcmFrame(10, 1005, 'e'));
    QTRY_COMPARE_WITH_TIMEOUT(_input->datagramsRefused(), quint64(1), 10000);
    QVERIFY(_received.isEmpty());
    QCOMPARE(_input->peerCount(), 0);
    QCOMPARE(_input->lastRefusedSender(), RTCMUdpInput::senderKey(QHostAddress::LocalHost, a.localPort()));
    QVERIFY(_input->currentSender().isEmpty());
    // The expected sender is changed while the input is listening and applies to the next
    // datagram. No port is given, so any port of that address is accepted.
    _input->setExpectedSender(QHostAddress(QStringLiteral("127.0.0.1")));
    send(a, rtcmFrame(10, 1005, 'e'));
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 1, 10000);
    QCOMPARE(_input->currentSender(), RTCMUdpInput::senderKey(QHostAddress::LocalHost, a.localPort()));
}

// A base's epoch as a caster sends it once a second: station (1005), GLONASS biases (1230) and
// the MSM4 observations of four constellations, cut into datagrams at arbitrary points, as a
// relay that reads a serial stream sends them.
QList<QByteArray> epochDatagrams(int epoch)
{
    // Pairs of message number and base payload length. The length and the fill vary with the
    // epoch: in epoch 0, message 1005 gets 19 + 1005 % 23 = 35 bytes.
    static const int kMessages[][2] = {{1005, 19}, {1230, 6}, {1074, 206}, {1084, 151}, {1094, 183}, {1124, 164}};
    QByteArray bytes;
    for (const auto &[number, length] : kMessages) {
        bytes += rtcmFrame(length + (epoch * 7 + number) % 23, number, char('a' + (epoch + number) % 26));
    }
    QList<QByteArray> datagrams;
    for (qsizetype at = 0, i = 0; at < bytes.size(); ++i) {
        // Pieces are 97 to 496 bytes long, and epoch 0 starts with 97, 348 and 199. The cuts
        // ignore frame borders, and mid() shortens the last piece to what is left.
        const qsizetype length = 97 + ((epoch * 131 + i * 251) % 400);
        datagrams.append(bytes.mid(at, length));
        at += length;
    }
    return datagrams;
}

void RTCMUdpInputTest::refusedFloodInterleavedWithExpectedStream_data()
{
    // The bursts sit at the limit for one pass, just above it, and at a fixed 96. The expected
    // datagrams thus queue up behind a flood that ends with a pass or spills over into the next.
    QTest::addColumn<int>("burst");
    QTest::newRow("one pass of refused datagrams") << RTCMUdpInput::kMaxDatagramsPerPass;
    QTest::newRow("one more than a pass") << RTCMUdpInput::kMaxDatagramsPerPass + 1;
    QTest::newRow("many passes") << 96;
}

// Another address floods the port with datagrams as large as a caster's, as fast as it can send,
// between the expected sender's datagrams: every byte of the expected stream is relayed, in
// order, and the flood's sender is named as refused.
void RTCMUdpInputTest::refusedFloodInterleavedWithExpectedStream()
{
    QFETCH(int, burst);
    QUdpSocket expected;
    QVERIFY(expected.bind(QHostAddress::LocalHost, 0));
    QUdpSocket flood;
    QVERIFY2(flood.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0), qPrintable(flood.errorString()));
    _input->setExpectedSender(QHostAddress::LocalHost, expected.localPort());
    QString error;
    // The input is already listening from init(). Starting it again must succeed and keep the
    // expected sender, and since the port may change, each send below reads localPort() anew.
    QVERIFY2(_input->start(0, &error), qPrintable(error));
    // Good RTCM from another base, 1400 bytes a datagram: refused, never relayed.
    const QByteArray junk = rtcmFrame(1023, 1077, 'f') + rtcmFrame(365, 1087, 'g');
    QByteArray sent;
    QByteArray relayed;
    // Frames are joined without regard to datagram borders. An epoch ends on a whole frame, so
    // once it has been handled the relayed bytes equal the sent bytes with no remainder.
    connect(_input, &RTCMUdpInput::frameReceived, this, [&relayed](const QString &, const QByteArray &data) { relayed += data; });
    for (int epoch = 0; epoch < 12; ++epoch) {
        for (int i = 0; i < burst; ++i) {
            (void) flood.writeDatagram(junk, QHostAddress::LocalHost, _input->localPort());
        }
        for (const QByteArray &datagram : epochDatagrams(epoch)) {
            send(expected, datagram);
            sent += datagram;
        }
        // Paced by what comes out, so the kernel's receive buffer never overflows.
        QTRY_COMPARE_WITH_TIMEOUT(relayed.size(), sent.size(), 10000);
    }
    QCOMPARE(relayed, sent);
    QCOMPARE(_input->currentSender(), RTCMUdpInput::senderKey(QHostAddress::LocalHost, expected.localPort()));
    QCOMPARE(_input->lastRefusedSender(), RTCMUdpInput::senderKey(QHostAddress(QStringLiteral("127.0.0.2")), flood.localPort()));
    QVERIFY(_input->datagramsRefused() > 0);
    QCOMPARE(_input->peerCount(), 1);
    for (const Received &received : std::as_const(_received)) {
        QCOMPARE(received.sender, _input->currentSender());
    }
}

// The sender taken and the sender refused are named while they send, not after they stopped.
void RTCMUdpInputTest::namedSendersClearWhenSilent()
{
    QUdpSocket expected;
    QVERIFY(expected.bind(QHostAddress::LocalHost, 0));
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    _input->setExpectedSender(QHostAddress::LocalHost);
    // The spy is created after the expected sender is set, so the counts below cover just the
    // changes that the traffic and the clock bring about.
    QSignalSpy changed(_input, &RTCMUdpInput::sendersChanged);
    send(expected, rtcmFrame(10, 1005, 'a'));
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 1, 10000);
    _scheduler->advanceMs(3000);
    send(other, rtcmFrame(10, 1005, 'b'));
    QTRY_COMPARE_WITH_TIMEOUT(_input->datagramsRefused(), quint64(1), 10000);
    QCOMPARE(changed.size(), 2);
    // The expected sender has now been silent for kSenderShownMs - 1 and must still be named. One
    // more millisecond reaches the limit exactly and clears it, while the refused sender, heard
    // 3000 ms later, stays named for another 3000.
    _scheduler->advanceMs(RTCMUdpInput::kSenderShownMs - 3000 - 1);
    QVERIFY(!_input->currentSender().isEmpty());
    _scheduler->advanceMs(1);
    QVERIFY(_input->currentSender().isEmpty());
    QCOMPARE(_input->lastRefusedSender(), RTCMUdpInput::senderKey(QHostAddress(QStringLiteral("127.0.0.2")), other.localPort()));
    QCOMPARE(changed.size(), 3);
    _scheduler->advanceMs(3000);
    QVERIFY(_input->lastRefusedSender().isEmpty());
    QCOMPARE(changed.size(), 4);
    // With both names cleared, no timer may remain scheduled.
    QCOMPARE(_scheduler->pendingTasks(), 0);
    // The same sender again is named again.
    send(expected, rtcmFrame(10, 1005, 'c'));
    QTRY_COMPARE_WITH_TIMEOUT(_received.size(), 2, 10000);
    QCOMPARE(_input->currentSender(), RTCMUdpInput::senderKey(QHostAddress::LocalHost, expected.localPort()));
}

void RTCMUdpInputTest::portInUseLeavesInputStopped()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::Any, 0));
    // This second input borrows the fixture's scheduler. It is a local object, so it is gone
    // before cleanup() deletes that scheduler.
    RTCMUdpInput second(nullptr, _scheduler);
    QString error;
    QVERIFY(!second.start(holder.localPort(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!second.isListening());
}

void RTCMUdpInputTest::receiverMayStopTheInput()
{
    QUdpSocket a;
    int seen = 0;
    // Stops the input from inside its own signal, while the second frame of the same datagram has
    // yet to be delivered. That frame must not come out, so both seen and _received stay at 1.
    connect(_input, &RTCMUdpInput::frameReceived, this, [this, &seen]() {
        ++seen;
        _input->stop();
    });
    send(a, rtcmFrame(10, 1005, 'a') + rtcmFrame(10, 1006, 'b'));
    QTRY_COMPARE_WITH_TIMEOUT(seen, 1, 10000);
    QVERIFY(!_input->isListening());
    QCOMPARE(_received.size(), 1);
}

QTEST_GUILESS_MAIN(RTCMUdpInputTest)
#include "tst_RTCMUdpInput.moc"
