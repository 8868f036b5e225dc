// The hand-over of received bytes from a link's worker thread to the GUI thread: the queue's
// turns (budget, runs of senders, one wake-up until emptied), and every frame of a link arriving
// once and in order through the real links (UDP one frame per datagram, TCP in pieces that cut
// frames) at bursty rates, each stamped with the time its turn was taken.

#include "CommsTestSupport.h"
#include "SteadyClock.h"
#include "LinkReceiveQueue.h"
#include "MAVLinkLib.h"
#include "TCPLink.h"
#include "UDPLink.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <cstdio>

using namespace CommsTestSupport;

namespace LinkReceiveTest {

/// (sender port, byte count) pairs.
using Runs = QList<QPair<int, int>>;
using Turns = QList<Runs>;

UDPEndpoint senderAt(quint16 port)
{
    return UDPEndpoint{QHostAddress(QHostAddress::LocalHost), port};
}

/// Numbered frames: ATTITUDE from system 1 whose time_boot_ms is the number.
class NumberedFrames
{
public:
    NumberedFrames()
    {
        _channel = LinkManager::instance()->allocateMavlinkChannel();
        mavlink_get_channel_status(_channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    ~NumberedFrames() { LinkManager::instance()->freeMavlinkChannel(_channel); }

    QByteArray frame(uint32_t number)
    {
        mavlink_message_t message;
        mavlink_msg_attitude_pack_chan(1, 1, _channel, &message, number, 0.1f, 0.2f, 0.3f, 0, 0, 0);
        return packed(message);
    }

    /// The MAVLink 2 channel the frames are packed on, for other messages of the same test.
    uint8_t channel() const { return _channel; }
    static QByteArray packed(const mavlink_message_t &message)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    }

private:
    uint8_t _channel = 255;
};

/// The numbers of the ATTITUDE frames the receiver hands on from one link, in arrival order.
class ReceivedNumbers : public QObject
{
public:
    explicit ReceivedNumbers(LinkInterface *link)
    {
        (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                       [this, link](LinkInterface *from, const mavlink_message_t &message) {
                           if (from == link && message.msgid == MAVLINK_MSG_ID_ATTITUDE) {
                               numbers.append(mavlink_msg_attitude_get_time_boot_ms(&message));
                               deliveryClocks.append(from->deliveryClockMs());
                               clocksAtReceipt.append(steadyClockNowMs());
                           }
                       });
    }
    QList<uint32_t> numbers;
    /// For each message: the link's delivery clock while it was handed on, and the clock then.
    QList<qint64> deliveryClocks;
    QList<qint64> clocksAtReceipt;
};

/// Burst sizes that go from single frames to hundreds at once.
QList<int> burstyPattern(int total)
{
    QList<int> bursts;
    QRandomGenerator random(66);
    int sent = 0;
    while (sent < total) {
        const int size = qMin(total - sent, (bursts.size() % 3 == 0) ? 1 : int(random.bounded(1, 400)));
        bursts.append(size);
        sent += size;
    }
    return bursts;
}

} // namespace LinkReceiveTest

using namespace LinkReceiveTest;

class tst_LinkReceive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_LinkReceive");
        qRegisterMetaType<mavlink_message_t>();
    }
    void cleanup() { resetLinkManager(); }

    void queueTurns_data();
    void queueTurns();
    void queueWakesOnceUntilEmptied();
    void everyFrameOnceInOrder_data();
    void everyFrameOnceInOrder();
    void telemetryWaitsForTheAnswer();
    void answersOfOneQuestionAreReadAsTheyCome();
    void transferReadsMoveToTheGuiThreadAndBack();
    void readsGoBackWhenWorkerRulesGo_data();
    void readsGoBackWhenWorkerRulesGo();
};

void tst_LinkReceive::queueTurns_data()
{
    // Appends as (sender port, bytes); turns of `budget` bytes; the runs of each turn as
    // (sender port, length).
    QTest::addColumn<Runs>("appends");
    QTest::addColumn<int>("budget");
    QTest::addColumn<Turns>("turns");
    QTest::newRow("one sender, one turn") << Runs{{1, 10}, {1, 20}} << 100
                                          << Turns{{{1, 30}}};
    QTest::newRow("senders interleaved keep their order") << Runs{{1, 10}, {2, 5}, {1, 7}} << 100
                                                          << Turns{{{1, 10}, {2, 5}, {1, 7}}};
    QTest::newRow("budget cuts a run") << Runs{{1, 30}, {2, 30}} << 25
                                       << Turns{{{1, 25}}, {{1, 5}, {2, 20}}, {{2, 10}}};
    QTest::newRow("budget at a run's end") << Runs{{1, 20}, {2, 20}} << 20
                                           << Turns{{{1, 20}}, {{2, 20}}};
}

void tst_LinkReceive::queueTurns()
{
    QFETCH(Runs, appends);
    QFETCH(int, budget);
    QFETCH(Turns, turns);
    LinkReceiveQueue queue;
    QByteArray all;
    for (const auto &[port, length] : appends) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &c : bytes) {
            c = char(all.size() + (&c - bytes.data()));
        }
        all += bytes;
        (void) queue.append(bytes, senderAt(quint16(port)));
    }
    QByteArray taken;
    LinkReceiveQueue::Batch batch;
    for (qsizetype i = 0; i < turns.size(); ++i) {
        const bool more = queue.take(batch, budget);
        QCOMPARE(more, i + 1 < turns.size());
        Runs runs;
        qsizetype runBytes = 0;
        for (const LinkReceiveQueue::Run &run : batch.runs) {
            runs.append({run.sender.port, int(run.length)});
            runBytes += run.length;
        }
        QCOMPARE(runs, turns[i]);
        QCOMPARE(runBytes, batch.data.size());
        taken += batch.data;
    }
    QCOMPARE(taken, all);
    QCOMPARE(queue.waitingBytes(), qsizetype(0));
}

void tst_LinkReceive::queueWakesOnceUntilEmptied()
{
    LinkReceiveQueue queue;
    LinkReceiveQueue::Batch batch;
    QVERIFY(queue.append(QByteArray(10, 'a')));
    QVERIFY(!queue.append(QByteArray(10, 'b')));  // joins the waiting bytes
    // A partial turn leaves the wake-up pending: the link asks for its own next turn.
    QVERIFY(queue.take(batch, 15));
    QVERIFY(!queue.append(QByteArray(10, 'c')));
    QVERIFY(!queue.take(batch, 100));
    QCOMPARE(batch.data, QByteArray(5, 'b') + QByteArray(10, 'c'));
    // Emptied: the next bytes wake the link again.
    QVERIFY(queue.append(QByteArray(1, 'd')));
    queue.clear();
    QVERIFY(queue.append(QByteArray(1, 'e')));
}

void tst_LinkReceive::everyFrameOnceInOrder_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("UDP, one frame per datagram") << false;
    QTest::newRow("TCP, pieces that cut frames") << true;
}

void tst_LinkReceive::everyFrameOnceInOrder()
{
    QFETCH(bool, tcp);
    constexpr int total = 6000;
    NumberedFrames frames;
    QList<QByteArray> wire;
    for (int i = 0; i < total; ++i) {
        wire.append(frames.frame(uint32_t(i)));
    }

    QUdpSocket udp;
    QTcpServer server;
    QTcpSocket *tcpPeer = nullptr;
    SharedLinkConfigurationPtr config;
    if (tcp) {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        auto *tcpConfig = new TCPConfiguration(QStringLiteral("Numbered TCP"));
        tcpConfig->setHost(QStringLiteral("127.0.0.1"));
        tcpConfig->setPort(server.serverPort());
        config = LinkManager::instance()->addConfiguration(tcpConfig);
        QVERIFY(LinkManager::instance()->createConnectedLink(config));
        QVERIFY(server.waitForNewConnection(10000));
        tcpPeer = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(config->link() && config->link()->isConnected(), 10000);
    } else {
        config = connectUdp(QStringLiteral("Numbered UDP"), freeUdpPort());
        QVERIFY(config);
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
    }
    ReceivedNumbers received(config->link());
    const qint64 clockAtStart = steadyClockNowMs();

    // Bursts from a single frame to hundreds back to back; before each burst the link has taken
    // in what was sent, so that no socket buffer can overflow (a datagram the kernel drops would
    // be lost before the link ever sees it).
    QRandomGenerator random(7);
    int sent = 0;
    for (const int burst : burstyPattern(total)) {
        QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), sent, 20000);
        if (tcp) {
            QByteArray bytes;
            for (int i = sent; i < sent + burst; ++i) {
                bytes += wire[i];
            }
            // Written in pieces of any length: frames are cut between writes.
            for (qsizetype offset = 0; offset < bytes.size();) {
                const qsizetype piece = qMin<qsizetype>(bytes.size() - offset, random.bounded(1, 300));
                QCOMPARE(tcpPeer->write(bytes.constData() + offset, piece), piece);
                offset += piece;
            }
            QVERIFY(tcpPeer->waitForBytesWritten(10000) || tcpPeer->bytesToWrite() == 0);
        } else {
            for (int i = sent; i < sent + burst; ++i) {
                qint64 written = udp.writeDatagram(wire[i], QHostAddress::LocalHost, udpLocalPort(config));
                if (written < 0) {
                    // The sending socket's buffer is full for a moment: once the link has taken
                    // in what went out before, there is room again.
                    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), i, 20000);
                    written = udp.writeDatagram(wire[i], QHostAddress::LocalHost, udpLocalPort(config));
                }
                QVERIFY2(written == wire[i].size(), qPrintable(udp.errorString()));
            }
        }
        sent += burst;
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), total, 20000);
    for (int i = 0; i < total; ++i) {
        QCOMPARE(received.numbers[i], uint32_t(i));
    }
    // Every message was handed on in a turn stamped once, when it was taken: after the stream
    // began, never after the message was seen, never going back; none outside a turn.
    for (int i = 0; i < total; ++i) {
        QVERIFY2(received.deliveryClocks[i] >= clockAtStart, qPrintable(QString::number(i)));
        QVERIFY2(received.deliveryClocks[i] <= received.clocksAtReceipt[i], qPrintable(QString::number(i)));
        if (i > 0) {
            QVERIFY2(received.deliveryClocks[i] >= received.deliveryClocks[i - 1], qPrintable(QString::number(i)));
        }
    }
    QCOMPARE(config->link()->deliveryClockMs(), qint64(0));
}

void tst_LinkReceive::telemetryWaitsForTheAnswer()
{
    // A busy telemetry stream while the station awaits answers: every datagram is still read as
    // it comes, but only an answer wakes the GUI thread; the telemetry read meanwhile joins it
    // (or is handed over a moment later), in order, none lost. Before, each datagram of the
    // stream had been a turn of its own for as long as an answer was awaited.
    NumberedFrames frames;
    const uint8_t channel = frames.channel();
    const auto packed = &NumberedFrames::packed;
    mavlink_message_t message;
    mavlink_msg_command_long_pack_chan(255, 190, channel, &message, 1, 1, MAV_CMD_REQUEST_MESSAGE, 0, 148, 0, 0, 0, 0, 0, 0);
    const QByteArray question = packed(message);
    mavlink_msg_command_ack_pack_chan(1, 1, channel, &message, MAV_CMD_REQUEST_MESSAGE, MAV_RESULT_ACCEPTED, 0, 0, 255, 190);
    const QByteArray answer = packed(message);

    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Answers amid telemetry"), freeUdpPort());
    QVERIFY(config);
    LinkInterface *const link = config->link();
    QUdpSocket vehicle;
    QVERIFY(vehicle.bind(QHostAddress::LocalHost, 0));
    ReceivedNumbers received(link);
    int acks = 0;
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                   [&acks, link](LinkInterface *from, const mavlink_message_t &frame) {
                       if ((from == link) && (frame.msgid == MAVLINK_MSG_ID_COMMAND_ACK)) {
                           ++acks;
                       }
                   });
    int turns = 0;
    (void) connect(link, &LinkInterface::bytesReceived, this, [&turns]() { ++turns; });

    uint32_t number = 0;
    QElapsedTimer sinceSend;
    qint64 longestGapMs = 0;
    bool allSent = true;
    const auto streamFor = [&](int datagrams, int askEvery) {
        int asked = 0;
        for (int i = 0; i < datagrams; ++i) {
            if (sinceSend.isValid()) {
                longestGapMs = qMax(longestGapMs, sinceSend.elapsed());
            }
            const QByteArray frame = frames.frame(number++);
            allSent = (vehicle.writeDatagram(frame, QHostAddress::LocalHost, udpLocalPort(config)) == frame.size()) && allSent;
            sinceSend.start();
            if ((askEvery > 0) && (i % askEvery == 0)) {
                // The station asks (the vehicle's address is known by now) and the answer follows
                // the stream's next datagram.
                link->writeBytesThreadSafe(question);
                ++asked;
            }
            if ((askEvery > 0) && (i % askEvery == 1)) {
                allSent = (vehicle.writeDatagram(answer, QHostAddress::LocalHost, udpLocalPort(config)) == answer.size()) && allSent;
            }
            QTest::qWait(1);
        }
        return asked;
    };
    // A stream about a thousand datagrams a second: busy, its reads held.
    streamFor(100, 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), int(number), 10000);
    // Questions every ten datagrams keep an answer awaited all along.
    const int turnsBefore = turns;
    const uint32_t streamedBefore = number;
    sinceSend.invalidate();
    longestGapMs = 0;
    const int asked = streamFor(200, 10);
    QVERIFY(allSent);
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), int(number), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(acks, asked, 10000);
    if (longestGapMs > UDPWorker::busyGapUs / 1000 / 2) {
        QSKIP("the machine held the stream back too long for it to count as busy");
    }
    for (int i = 0; i < received.numbers.size(); ++i) {
        QCOMPARE(received.numbers[i], uint32_t(i));
    }
    // An answer's turn each, and the telemetry's moments when none came: far fewer turns than
    // datagrams.
    const int streamed = int(number - streamedBefore);
    const int answerTurns = turns - turnsBefore;
    QVERIFY2(answerTurns <= asked * 2 + streamed / 10, qPrintable(QStringLiteral("%1 turns for %2 datagrams").arg(answerTurns).arg(streamed + asked)));
}

void tst_LinkReceive::answersOfOneQuestionAreReadAsTheyCome()
{
    // One question, many answers (a parameter list): each answer is read as it comes for as long
    // as they keep coming, not only within the answer window after the question. Before, a busy
    // stream of answers longer than the window had its reads held again, each answer up to the
    // time since the question late (a list of a thousand parameters took half as long again).
    NumberedFrames frames;
    const uint8_t channel = frames.channel();
    const auto packed = &NumberedFrames::packed;
    mavlink_message_t message;
    mavlink_msg_param_request_list_pack_chan(255, 190, channel, &message, 1, 1);
    const QByteArray question = packed(message);
    constexpr int answerCount = 150;
    QList<QByteArray> answers;
    for (int i = 0; i < answerCount; ++i) {
        char name[16] = {};
        std::snprintf(name, sizeof(name), "PARAM_%d", i);
        mavlink_msg_param_value_pack_chan(1, 1, channel, &message, name, float(i), MAV_PARAM_TYPE_REAL32, answerCount, uint16_t(i));
        answers.append(packed(message));
    }

    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Answers of one question"), freeUdpPort());
    QVERIFY(config);
    LinkInterface *const link = config->link();
    QUdpSocket vehicle;
    QVERIFY(vehicle.bind(QHostAddress::LocalHost, 0));
    ReceivedNumbers received(link);
    int answersReceived = 0;
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                   [&answersReceived, link](LinkInterface *from, const mavlink_message_t &frame) {
                       if ((from == link) && (frame.msgid == MAVLINK_MSG_ID_PARAM_VALUE)) {
                           ++answersReceived;
                       }
                   });

    // A telemetry stream of about a thousand datagrams a second: busy, its reads held.
    bool allSent = true;
    for (uint32_t number = 0; number < 100; ++number) {
        const QByteArray frame = frames.frame(number);
        allSent = (vehicle.writeDatagram(frame, QHostAddress::LocalHost, udpLocalPort(config)) == frame.size()) && allSent;
        QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), 100, 10000);

    // The station asks (the vehicle's address is known by now); the answers come one by one, each
    // once the one before has arrived, for far longer than the answer window.
    link->writeBytesThreadSafe(question);
    QElapsedTimer sinceQuestion;
    sinceQuestion.start();
    int heldAfterTheWindow = 0;
    int afterTheWindow = 0;
    for (int i = 0; i < answerCount; ++i) {
        allSent = (vehicle.writeDatagram(answers[i], QHostAddress::LocalHost, udpLocalPort(config)) == answers[i].size()) && allSent;
        // (Looked for every millisecond: the stream stays busy.)
        QElapsedTimer waited;
        waited.start();
        while ((answersReceived < i + 1) && (waited.elapsed() < 10000)) {
            QTest::qWait(1);
        }
        QCOMPARE(answersReceived, i + 1);
        if (sinceQuestion.elapsed() > 2 * UDPWorker::answerWindowMs) {
            ++afterTheWindow;
            // The read that brought the answer left the reads open for the next one.
            heldAfterTheWindow += (link->receiveQueue()->nextReadWithinMs() >= 0) ? 1 : 0;
        }
    }
    QVERIFY(allSent);
    QVERIFY2(afterTheWindow > answerCount / 2, qPrintable(QStringLiteral("%1 answers after the window").arg(afterTheWindow)));
    QCOMPARE(heldAfterTheWindow, 0);
}

void tst_LinkReceive::transferReadsMoveToTheGuiThreadAndBack()
{
#ifndef Q_OS_LINUX
    QSKIP("the GUI thread reads a UDP socket itself only on Linux");
#else
    // While the station drives a transfer (each step answered at once) the GUI thread reads the
    // socket itself, so each answer is handled without a hand-over from the worker's thread;
    // once the transfer falls quiet the worker reads again. Across every such move, a stream
    // going on all along arrives whole and in order, and another question (a command) leaves
    // the reads to the worker.
    NumberedFrames frames;
    const uint8_t channel = frames.channel();
    const auto packed = &NumberedFrames::packed;
    mavlink_message_t message;
    mavlink_msg_mission_request_int_pack_chan(255, 190, channel, &message, 1, 1, 0, MAV_MISSION_TYPE_MISSION);
    const QByteArray step = packed(message);
    mavlink_msg_mission_item_int_pack_chan(1, 1, channel, &message, 255, 190, 0, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, MAV_CMD_NAV_WAYPOINT, 0, 1, 0, 0,
                                           0, 0, 473977000, 85456000, 30.0f, MAV_MISSION_TYPE_MISSION);
    const QByteArray answer = packed(message);
    mavlink_msg_command_long_pack_chan(255, 190, channel, &message, 1, 1, MAV_CMD_REQUEST_MESSAGE, 0, 148, 0, 0, 0, 0, 0, 0);
    const QByteArray command = packed(message);

    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Transfer reads"), freeUdpPort());
    QVERIFY(config);
    auto *const link = qobject_cast<UDPLink *>(config->link());
    QVERIFY(link);
    QUdpSocket vehicle;
    QVERIFY(vehicle.bind(QHostAddress::LocalHost, 0));
    ReceivedNumbers received(link);
    int answers = 0;
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                   [&answers, link](LinkInterface *from, const mavlink_message_t &frame) {
                       if ((from == link) && (frame.msgid == MAVLINK_MSG_ID_MISSION_ITEM_INT)) {
                           ++answers;
                       }
                   });
    bool allSent = true;
    uint32_t number = 0;
    const auto sendFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const QByteArray frame = frames.frame(number++);
            allSent = (vehicle.writeDatagram(frame, QHostAddress::LocalHost, udpLocalPort(config)) == frame.size()) && allSent;
        }
    };
    // The vehicle's address becomes known with its first frames.
    sendFrames(20);
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), int(number), 10000);
    QVERIFY(!link->readsDirectly());

    link->writeBytesThreadSafe(command);
    QVERIFY(!link->readsDirectly());

    constexpr int transfers = 6;
    constexpr int stepsPerTransfer = 40;
    for (int t = 0; t < transfers; ++t) {
        for (int i = 0; i < stepsPerTransfer; ++i) {
            link->writeBytesThreadSafe(step);
            QVERIFY(link->readsDirectly());
            // Telemetry before and after each answer, some of it while the worker may still be
            // reading what came before the step.
            sendFrames(3);
            allSent = (vehicle.writeDatagram(answer, QHostAddress::LocalHost, udpLocalPort(config)) == answer.size()) && allSent;
            sendFrames(2);
            const int expected = t * stepsPerTransfer + i + 1;
            QTRY_COMPARE_WITH_TIMEOUT(answers, expected, 10000);
        }
        // The transfer falls quiet: the worker takes the socket back, and reads the stream.
        QTRY_VERIFY_WITH_TIMEOUT(!link->readsDirectly(), 10000);
        sendFrames(30);
        QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), int(number), 10000);
    }
    QVERIFY(allSent);
    QCOMPARE(received.numbers.size(), int(number));
    for (int i = 0; i < received.numbers.size(); ++i) {
        QCOMPARE(received.numbers[i], uint32_t(i));
    }
#endif
}

void tst_LinkReceive::readsGoBackWhenWorkerRulesGo_data()
{
    QTest::addColumn<bool>("stepFirst");
    QTest::newRow("amid a transfer: the GUI thread reads again") << true;
    QTest::newRow("no transfer: the worker goes on reading") << false;
}

void tst_LinkReceive::readsGoBackWhenWorkerRulesGo()
{
#ifndef Q_OS_LINUX
    QSKIP("The GUI thread reads the socket itself on Linux only");
#else
    // A rule answering on the worker's thread takes the socket back to the worker while it is
    // set; once the last rule goes, the reads are where they were before it came, all within one
    // turn (a short parameter list sets the rule at its first value and takes it off at its last).
    QFETCH(bool, stepFirst);
    NumberedFrames frames;
    mavlink_message_t message;
    mavlink_msg_param_request_read_pack_chan(255, 190, frames.channel(), &message, 1, 1, "", 3);
    const QByteArray step = NumberedFrames::packed(message);

    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Rule reads"), freeUdpPort());
    QVERIFY(config);
    auto *const link = qobject_cast<UDPLink *>(config->link());
    QVERIFY(link);
    QUdpSocket vehicle;
    QVERIFY(vehicle.bind(QHostAddress::LocalHost, 0));
    ReceivedNumbers received(link);
    // The vehicle's address becomes known with its first frames.
    for (uint32_t number = 0; number < 5; ++number) {
        const QByteArray frame = frames.frame(number);
        QCOMPARE(vehicle.writeDatagram(frame, QHostAddress::LocalHost, udpLocalPort(config)), frame.size());
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.numbers.size(), 5, 10000);
    QVERIFY(!link->readsDirectly());

    if (stepFirst) {
        link->writeBytesThreadSafe(step);
        QVERIFY(link->readsDirectly());
    }
    int owner = 0;
    QVERIFY(link->setWorkerAnswer(&owner, [](const mavlink_message_t &) { return QByteArray(); }));
    QVERIFY(!link->readsDirectly());
    link->clearWorkerAnswer(&owner);
    QCOMPARE(link->readsDirectly(), stepFirst);
#endif
}

QTEST_GUILESS_MAIN(tst_LinkReceive)
#include "tst_LinkReceive.moc"
