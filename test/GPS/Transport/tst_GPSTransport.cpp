// Receiver byte transports against real peers: socat pseudo-terminal pairs for the serial port,
// a local TCP server, and local UDP senders on the loopback range.

#include "GPSCancelToken.h"
#include "SerialGPSTransport.h"
#include "TCPGPSTransport.h"
#include "GPSUdpSenderRule.h"
#include "UDPGPSTransport.h"

#include "PtyPair.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QTest>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

/// The output rate the terminal at path is set to, read through termios as any peer would.
speed_t terminalSpeed(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the terminal from
    // becoming this process's controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A failed open and a failed tcgetattr both give 0, which equals neither B9600 nor
        // B115200, so the caller's comparison fails rather than passing on a guess.
        return 0;
    }
    termios settings{};
    const speed_t speed = (::tcgetattr(fd, &settings) == 0) ? ::cfgetospeed(&settings) : 0;
    ::close(fd);
    return speed;
}

// Zeroed just before countRetries is installed, so it counts the lines of one open() call.
int g_retryLines = 0;
// Holds what qInstallMessageHandler returned. Messages that are not counted must still reach it:
// during a test it is Qt Test's own handler, and without them QTest::ignoreMessage would report
// its expected warning as missing.
QtMessageHandler g_previousHandler = nullptr;

void countRetries(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Matches the transport's log text, so a change of wording there leaves the count at 0 and
    // fails the busy-port test. Counted lines are swallowed, not passed on.
    if (message.contains(QStringLiteral("Cannot open device... retrying"))) {
        ++g_retryLines;
        return;
    }
    g_previousHandler(type, context, message);
}

} // namespace

// Has no fields and no init or cleanup slots: each test builds its own peers and transport, so
// tests can be run singly or reordered. QCOMPARE and QVERIFY return from the slot on failure, so
// anything global or joinable must be put right before the first check that follows it.
class GPSTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelTokenRunsCallbacksOnce();
    void serialOpensAtDefaultRateAndChangesIt();
    void serialMissingPortFailsAtOnce();
    void serialBusyPortIsRetriedThenTimesOut();
    void serialCancelDuringRetriesReturnsWithinOneWait();
    void serialReadPollsAndEmptySpan();
    void tcpConnectsReadsAndKeepsItsRate();
    void tcpRefusedConnectionFails();
    void tcpUnansweredConnectTimesOut();
    void udpFollowsOneSenderAndTakesOverAfterSilence();
    void udpExpectedSenderIsTheOnlyOneTaken();
    void udpKeepsTheNewestBytes();
    void udpCannotWrite();
    // Qt Test pairs this with udpSenderRule by the _data suffix and runs that test once for each
    // row, so the two names must change together.
    void udpSenderRule_data();
    void udpSenderRule();
    void udpExpectedSenderPortIsEnforced();
};

void GPSTransportTest::cancelTokenRunsCallbacksOnce()
{
    const GPSCancelToken token = GPSCancelToken::create();
    // Declared before the registrations, whose callbacks hold a reference to it, so it outlives
    // them.
    QList<int> calls;
    {
        const GPSCancelToken::Registration first(token, [&calls] { calls.append(1); });
        const GPSCancelToken::Registration second(token, [&calls] { calls.append(2); });
        {
            // A registration lasts as long as its object. This one ends with the inner block,
            // before the cancel, so 3 must not show up in the list.
            const GPSCancelToken::Registration gone(token, [&calls] { calls.append(3); });
        }
        const GPSCancelToken copy = token;
        // Copies share one state: cancelling the copy cancels the original and runs the callbacks
        // in order of registration. The second cancel() finds that done and adds nothing.
        copy.cancel();
        token.cancel();
        QVERIFY(token.isCancelled());
        QCOMPARE(calls, QList<int>({1, 2}));
        // Registering on a token already cancelled runs the callback inside the constructor, so a
        // latecomer cannot miss the cancel.
        const GPSCancelToken::Registration late(token, [&calls] { calls.append(4); });
        QCOMPARE(calls, QList<int>({1, 2, 4}));
    }
    // A default-constructed token, unlike one from create(), has nothing to cancel: cancel() has
    // no effect and isCancelled() stays false.
    const GPSCancelToken none;
    none.cancel();
    QVERIFY(!none.isCancelled());
}

void GPSTransportTest::serialOpensAtDefaultRateAndChangesIt()
{
    PtyPair pty;
    QVERIFY2(pty.open(), "socat is needed (tools/install-deps.sh)");
    SerialGPSTransport transport(pty.firstLink(), 30000, GPSCancelToken::create());
    const GPSOpenResult opened = transport.open();
    QCOMPARE(opened.status, GPSIOStatus::Ok);
    QVERIFY(!transport.hasFailed());
    // Checked before setBaudRate is called, so this is the rate open() itself sets.
    QCOMPARE(terminalSpeed(pty.firstLink()), speed_t(B9600));
    QVERIFY(transport.setBaudRate(115200));
    QCOMPARE(terminalSpeed(pty.firstLink()), speed_t(B115200));

    QSerialPort receiver(pty.secondLink());
    QVERIFY(receiver.open(QIODevice::ReadWrite));
    const QByteArray hello("$GPTXT,hello*00\r\n");
    receiver.write(hello);
    QVERIFY(receiver.waitForBytesWritten(5000));

    QByteArray got;
    char buffer[64];
    QElapsedTimer timer;
    timer.start();
    // A serial stream may arrive in pieces, so reads are added up until the length is reached. A
    // timed-out read brings a count of 0 and leaves the sum unchanged; the timer bounds the loop.
    while ((got.size() < hello.size()) && (timer.elapsed() < 10000)) {
        const GPSReadResult result = transport.read(buffer, 1000);
        QVERIFY(result.status == GPSIOStatus::Ok || result.status == GPSIOStatus::TimedOut);
        got.append(buffer, result.count);
    }
    QCOMPARE(got, hello);

    const QByteArray command(5000, 'x');
    const GPSWriteResult written = transport.write(command, QDeadlineTimer(10000));
    QCOMPARE(written.status, GPSIOStatus::Ok);
    QCOMPARE(written.accepted, 5000);
    QCOMPARE(written.written, 5000);
    QByteArray echoed;
    // The macro evaluates the condition again and again while running the event loop, which
    // receiver needs to take in bytes. The comma operator appends what has arrived and then tests
    // the size; the extra parentheses keep the preprocessor from splitting it into two arguments.
    QTRY_VERIFY_WITH_TIMEOUT((echoed.append(receiver.readAll()), echoed.size() >= command.size()), 10000);
    QCOMPARE(echoed, command);
}

void GPSTransportTest::serialMissingPortFailsAtOnce()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyNothing"));
    SerialGPSTransport transport(missing, 30000, GPSCancelToken::create());
    QElapsedTimer timer;
    timer.start();
    // Has to be announced before open(). It also acts as a check, since Qt Test fails the test if
    // the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("GPS: Failed to open Serial Device")));
    const GPSOpenResult opened = transport.open();
    QCOMPARE(opened.status, GPSIOStatus::Failed);
    QCOMPARE(opened.message, QStringLiteral("%1 was not found").arg(missing));
    // The transport was given 30000 ms, so had a missing port been retried like a busy one, this
    // bound would be passed by far.
    QVERIFY2(timer.elapsed() < 5000, "a missing port is not retried");
    char buffer[4];
    // After a failed open, read() answers Closed, not TimedOut, even when merely polled with a
    // timeout of 0.
    QCOMPARE(transport.read(buffer, 0).status, GPSIOStatus::Closed);
}

void GPSTransportTest::serialBusyPortIsRetriedThenTimesOut()
{
    PtyPair pty;
    QVERIFY2(pty.open(), "socat is needed (tools/install-deps.sh)");
    // Opened first and kept open throughout, so the transport finds the port taken at each try.
    QSerialPort holder(pty.firstLink());
    QVERIFY(holder.open(QIODevice::ReadWrite));

    // The retry lines are debug messages, so without this rule they might never reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("GPS.Transport.SerialGPSTransport.debug=true"));
    g_retryLines = 0;
    g_previousHandler = qInstallMessageHandler(countRetries);
    SerialGPSTransport transport(pty.firstLink(), 1200, GPSCancelToken::create());
    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("GPS: Failed to open Serial Device")));
    const GPSOpenResult opened = transport.open();
    const qint64 elapsed = timer.elapsed();
    // Handler and filter rules are put back before the first check, because a failing QCOMPARE
    // returns at once and would leave them in force for the tests that follow.
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(opened.status, GPSIOStatus::TimedOut);
    QCOMPARE(opened.message, QStringLiteral("%1 is in use by another program").arg(pty.firstLink()));
    QVERIFY2(elapsed >= 1200, qPrintable(QString::number(elapsed)));
    // Tries at 0, 500 and 1000 ms, a last one at the deadline: three waits at most 500 ms apart.
    QVERIFY2(g_retryLines >= 2 && g_retryLines <= 3, qPrintable(QString::number(g_retryLines)));
}

void GPSTransportTest::serialCancelDuringRetriesReturnsWithinOneWait()
{
    PtyPair pty;
    QVERIFY2(pty.open(), "socat is needed (tools/install-deps.sh)");
    QSerialPort holder(pty.firstLink());
    QVERIFY(holder.open(QIODevice::ReadWrite));

    const GPSCancelToken token = GPSCancelToken::create();
    SerialGPSTransport transport(pty.firstLink(), 30000, token);
    QElapsedTimer clock;
    clock.start();
    // Written by the canceller thread and read by this one, hence atomic.
    std::atomic<qint64> cancelledAt{-1};
    std::thread canceller([&token, &clock, &cancelledAt] {
        // 700 ms falls between the tries at 500 and 1000 ms, so the cancel arrives while open() is
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // The time is taken before cancel(), so the difference worked out below cannot be negative
        // however fast open() returns.
        cancelledAt = clock.elapsed();
        token.cancel();
    });
    const GPSOpenResult opened = transport.open();
    const qint64 returnedAt = clock.elapsed();
    // Joined before any check: a failing check would return and destroy a thread still joinable,
    // which ends the whole process through std::terminate.
    canceller.join();
    const qint64 afterCancel = returnedAt - cancelledAt.load();
    QCOMPARE(opened.status, GPSIOStatus::Cancelled);
    // The queued wake-up ends the wait in progress, well before the 500 ms retry would.
    QVERIFY2(afterCancel >= 0 && afterCancel < 450, qPrintable(QString::number(afterCancel)));
    char buffer[4];
    // The cancel outlasts the open: a later read reports Cancelled, not the Closed that follows an
    // ordinary failed open.
    QCOMPARE(transport.read(buffer, 1000).status, GPSIOStatus::Cancelled);
}

void GPSTransportTest::serialReadPollsAndEmptySpan()
{
    PtyPair pty;
    QVERIFY2(pty.open(), "socat is needed (tools/install-deps.sh)");
    SerialGPSTransport transport(pty.firstLink(), 30000, GPSCancelToken::create());
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    char buffer[16];
    // A timeout of 0 is a poll: with nothing sent it gives TimedOut and no bytes.
    const GPSReadResult polled = transport.read(buffer, 0);
    QCOMPARE(polled.status, GPSIOStatus::TimedOut);
    QCOMPARE(polled.count, 0);
    // With no room to fill, the request is already met, so the result is Ok and not TimedOut,
    // although no byte has come.
    const GPSReadResult empty = transport.read(std::span<char>(), 1000);
    QCOMPARE(empty.status, GPSIOStatus::Ok);
    QCOMPARE(empty.count, 0);
    QCOMPARE(transport.fixedBaudRate(), 0u);
}

void GPSTransportTest::tcpConnectsReadsAndKeepsItsRate()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TCPGPSTransport transport(QStringLiteral("127.0.0.1"), server.serverPort(), GPSCancelToken::create());
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    // The kernel completes the handshake on its own, so open() can succeed before the server
    // object knows of it; the event loop must run until it does.
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    // The socket is also a child of server. Declared later, it is destroyed first and leaves its
    // parent's list, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // A network stream has no line rate to set: 115200 is accepted as the rate already in force
    // and another value is refused.
    QVERIFY(transport.setBaudRate(115200));
    QVERIFY(!transport.setBaudRate(57600));
    QCOMPARE(transport.writeTimeoutLimit(), qint64(5000));

    peer->write("abc\r\n");
    char buffer[16];
    const GPSReadResult got = transport.read(buffer, 10000);
    QCOMPARE(got.status, GPSIOStatus::Ok);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("abc\r\n"));

    const GPSWriteResult written = transport.write(QByteArrayView("cmd\r\n"), QDeadlineTimer(10000));
    QCOMPARE(written.status, GPSIOStatus::Ok);
    QCOMPARE(written.written, 5);
    QTRY_COMPARE_WITH_TIMEOUT(peer->bytesAvailable(), qint64(5), 10000);

    peer->close();
    // The closed connection is noticed through reading, so reads are repeated until hasFailed()
    // turns true. From then on the status is Failed rather than TimedOut.
    QTRY_VERIFY_WITH_TIMEOUT((transport.read(buffer, 100), transport.hasFailed()), 10000);
    QCOMPARE(transport.read(buffer, 100).status, GPSIOStatus::Failed);
}

void GPSTransportTest::tcpRefusedConnectionFails()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Listening and closing again yields a port that was free a moment ago. Loopback answers a
    // connect to it with a refusal, so this takes the Failed path and not the timeout.
    const quint16 port = server.serverPort();
    server.close();
    TCPGPSTransport transport(QStringLiteral("127.0.0.1"), port, GPSCancelToken::create());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to connect to GPS receiver")));
    const GPSOpenResult opened = transport.open();
    QCOMPARE(opened.status, GPSIOStatus::Failed);
    QVERIFY(!opened.message.isEmpty());
}

// A listening socket whose accept queue is full and never drained: the kernel drops further
// handshakes, so the connect is never answered.
void GPSTransportTest::tcpUnansweredConnectTimesOut()
{
    // A raw socket, because QTcpServer would accept connections by itself and so empty the queue.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    QVERIFY(::listen(listener, 0) == 0);
    // The port was left at zero, so bind() let the kernel choose one; getsockname writes it back
    // into address.
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    const quint16 port = ntohs(address.sin_port);

    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, port);
        // The result is not checked, since the later fillers are expected to go unanswered. They
        // stay alive until the test ends and so keep the queue full during open().
        fillers.back()->waitForConnected(500);
    }

    TCPGPSTransport transport(QStringLiteral("127.0.0.1"), port, GPSCancelToken::create());
    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to connect to GPS receiver")));
    const GPSOpenResult opened = transport.open();
    // Time and listener are dealt with before the checks and the skip below, each of which can
    // leave the function.
    const qint64 elapsed = timer.elapsed();
    ::close(listener);
    if (opened.status == GPSIOStatus::Ok) {
        QSKIP("this kernel answered the handshake despite the full accept queue");
    }
    QCOMPARE(opened.status, GPSIOStatus::TimedOut);
    QCOMPARE(opened.message, QStringLiteral("Receiver connection timed out"));
    // The connect limit is about 5 s; the lower bound allows 100 ms of timer tolerance and the
    // upper one a slow machine.
    QVERIFY2(elapsed >= 4900 && elapsed < 20000, qPrintable(QString::number(elapsed)));
}

void GPSTransportTest::udpFollowsOneSenderAndTakesOverAfterSilence()
{
    // The transport reads this variable through the clock callback, so adding to it lets the hold
    // time pass without real waiting.
    qint64 now = 1000;
    // Port 0 lets the system choose, and boundPort() tells which it was. 5000 is the hold time in
    // milliseconds.
    UDPGPSTransport transport(0, 5000, GPSCancelToken::create());
    transport.setClock([&now] { return now; });
    QList<quint16> changes;
    transport.setSenderChangedHandler([&changes](const QHostAddress &, quint16 port) { changes.append(port); });
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    QVERIFY(transport.setBaudRate(115200));
    QVERIFY(!transport.setBaudRate(57600));

    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    QVERIFY(second.bind(QHostAddress::LocalHost, 0));
    const QHostAddress to = QHostAddress::LocalHost;
    char buffer[64];

    first.writeDatagram("one", to, transport.boundPort());
    GPSReadResult got = transport.read(buffer, 10000);
    QCOMPARE(got.status, GPSIOStatus::Ok);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("one"));

    // The second sender is ignored while the first one was heard within the hold time.
    now += 4999;
    // Sent ahead of "two" on purpose: reading "two" alone then shows that "intruder" was dropped
    // and is not just still on its way.
    second.writeDatagram("intruder", to, transport.boundPort());
    first.writeDatagram("two", to, transport.boundPort());
    got = transport.read(buffer, 10000);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("two"));
    QCOMPARE(transport.currentSenderPort(), first.localPort());

    // Bytes of the first sender still unread when, after five seconds of its silence, the second
    // sender takes over are dropped with it: the new sender starts on an empty buffer.
    first.writeDatagram("stale", to, transport.boundPort());
    // Reading a single byte leaves "tale" in the transport's buffer. The first sender was last
    // heard at 1000 + 4999 = 5999.
    got = transport.read(std::span<char>(buffer, 1), 10000);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("s"));
    // The clock now stands at 10999, a silence of exactly 5000. So 4999 still holds the sender and
    // 5000 releases it.
    now += 5000;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("another UDP sender")));
    second.writeDatagram("new", to, transport.boundPort());
    QByteArray taken;
    QTRY_VERIFY_WITH_TIMEOUT(
        (got = transport.read(buffer, 100), taken.append(buffer, got.count), taken.endsWith("new")), 10000);
    // Had the unread bytes survived the takeover, this would be "talenew".
    QCOMPARE(taken, QByteArray("new"));
    QCOMPARE(transport.currentSenderPort(), second.localPort());
    // The first sender's port is absent: this handler is called when one sender replaces another,
    // not when the first is taken.
    QCOMPARE(changes, QList<quint16>({second.localPort()}));

    // Now the first sender is the one held off.
    first.writeDatagram("late", to, transport.boundPort());
    second.writeDatagram("more", to, transport.boundPort());
    QByteArray rest;
    QTRY_VERIFY_WITH_TIMEOUT(
        (got = transport.read(buffer, 100), rest.append(buffer, got.count), rest.endsWith("more")), 10000);
    QCOMPARE(rest, QByteArray("more"));
}

void GPSTransportTest::udpExpectedSenderIsTheOnlyOneTaken()
{
    qint64 now = 0;
    UDPGPSTransport transport(0, 5000, GPSCancelToken::create());
    transport.setClock([&now] { return now; });
    transport.setExpectedSender(QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);

    QUdpSocket stranger;
    QUdpSocket receiver;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QVERIFY(receiver.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    char buffer[64];

    stranger.writeDatagram("forged", QHostAddress::LocalHost, transport.boundPort());
    // The 300 ms pass in real time: the scripted clock stands still here, yet the read times out.
    GPSReadResult got = transport.read(buffer, 300);
    QCOMPARE(got.status, GPSIOStatus::TimedOut);
    QVERIFY(transport.currentSender().isNull());

    receiver.writeDatagram("real", QHostAddress::LocalHost, transport.boundPort());
    got = transport.read(buffer, 10000);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("real"));

    // Even after long silence of the expected sender a stranger is not taken.
    now += 60000;
    stranger.writeDatagram("forged", QHostAddress::LocalHost, transport.boundPort());
    QCOMPARE(transport.read(buffer, 300).status, GPSIOStatus::TimedOut);
    QCOMPARE(transport.currentSenderPort(), receiver.localPort());
}

void GPSTransportTest::udpKeepsTheNewestBytes()
{
    UDPGPSTransport transport(0, 5000, GPSCancelToken::create());
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));

    QByteArray all;
    // Seven datagrams of 10000 bytes make 70000, which is 4464 more than the 65536 the transport
    // keeps. The leading digit and the letter tell the datagrams apart.
    for (int i = 0; i < 7; ++i) {
        QByteArray datagram(10000, char('a' + i));
        datagram[0] = char('0' + i);
        all.append(datagram);
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, transport.boundPort()), 10000);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped the oldest 4464 bytes")));
    // Larger than everything sent, so the count of 65536 comes from the transport's limit and not
    // from the caller's buffer.
    QByteArray buffer(100000, '\0');
    const GPSReadResult got = transport.read(buffer, 10000);
    QCOMPARE(got.status, GPSIOStatus::Ok);
    QCOMPARE(got.count, 65536);
    // The loss falls entirely within the first datagram: its digit and 4463 letters go, and its
    // last 5536 bytes open the result.
    QCOMPARE(buffer.first(got.count), all.right(65536));
}

void GPSTransportTest::udpCannotWrite()
{
    UDPGPSTransport transport(0, 5000, GPSCancelToken::create());
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    const GPSWriteResult written = transport.write(QByteArrayView("x"), QDeadlineTimer(1000));
    // The transport is open, yet a write gets Closed with nothing accepted: this input has no way
    // back to the sender.
    QCOMPARE(written.status, GPSIOStatus::Closed);
    QCOMPARE(written.accepted, 0);
}

void GPSTransportTest::udpSenderRule_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("interfaceText");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedPort");
    // An empty expected sender stands for anyone and an expectedPort of 0 for any port.
    QTest::newRow("nothing named: loopback, anyone on it") << "" << "" << true << "127.0.0.1" << "" << 0;
    QTest::newRow("remote sender: every interface, that host") << " 192.0.2.7 " << "" << true << "0.0.0.0" << "192.0.2.7" << 0;
    QTest::newRow("remote sender and port") << "192.0.2.7:2101" << "" << true << "0.0.0.0" << "192.0.2.7" << 2101;
    QTest::newRow("local sender stays on loopback") << "localhost:5000" << "" << true << "127.0.0.1" << "127.0.0.1" << 5000;
    // The brackets part the colons of the address from the one before the port.
    QTest::newRow("IPv6 sender with port") << "[2001:db8::1]:9" << "" << true << "0.0.0.0" << "2001:db8::1" << 9;
    QTest::newRow("interface by address") << "" << "127.0.0.1" << true << "127.0.0.1" << "" << 0;
    QTest::newRow("interface by name") << "" << "lo" << true << "127.0.0.1" << "" << 0;
    QTest::newRow("interface and sender") << "127.0.0.1" << "lo" << true << "127.0.0.1" << "127.0.0.1" << 0;
    QTest::newRow("host name is refused") << "base.example" << "" << false << "127.0.0.1" << "" << 0;
    // Must be refused, not cut to 16 bits: 70000 would wrap to 4464, a valid port.
    QTest::newRow("port out of range") << "192.0.2.7:70000" << "" << false << "127.0.0.1" << "" << 0;
    // Zero written out is an error, although senderPort() returns 0 when no port was named.
    QTest::newRow("port zero") << "192.0.2.7:0" << "" << false << "127.0.0.1" << "" << 0;
    QTest::newRow("unknown interface") << "" << "nosuchif0" << false << "127.0.0.1" << "" << 0;
}

void GPSTransportTest::udpSenderRule()
{
    QFETCH(QString, sender);
    QFETCH(QString, interfaceText);
    QFETCH(bool, valid);
    QFETCH(QString, listen);
    QFETCH(QString, expected);
    QFETCH(int, expectedPort);
    const GPSUdpSenderRule rule = GPSUdpSenderRule::parse(sender, interfaceText);
    QCOMPARE(rule.isValid(), valid);
    QCOMPARE(rule.errorString().isEmpty(), valid);
    if (!valid) {
        // A rule that failed to parse accepts nobody, so a mistyped sender does not open the input
        // to all.
        QVERIFY(!rule.accepts(QHostAddress::LocalHost, 1));
        return;
    }
    // The tolerant comparison treats the IPv4 and IPv6 forms of "every interface" as equal, so the
    // rule may listen on either.
    QVERIFY(rule.listenAddress().isEqual(QHostAddress(listen), QHostAddress::TolerantConversion));
    QCOMPARE(rule.sender(), expected.isEmpty() ? QHostAddress() : QHostAddress(expected));
    QCOMPARE(int(rule.senderPort()), expectedPort);
    if (!expected.isEmpty()) {
        // Without a named port any port of the host must do; 40000 is just an example.
        QVERIFY(rule.accepts(QHostAddress(expected), expectedPort ? quint16(expectedPort) : quint16(40000)));
        QVERIFY(!rule.accepts(QHostAddress(QStringLiteral("198.51.100.1")), quint16(expectedPort)));
        if (expectedPort != 0) {
            QVERIFY(!rule.accepts(QHostAddress(expected), quint16(expectedPort + 1)));
        }
    }
}

// The transport's default is loopback; a named sender and port are the only ones taken.
void GPSTransportTest::udpExpectedSenderPortIsEnforced()
{
    UDPGPSTransport transport(0, 5000, GPSCancelToken::create());
    QUdpSocket expected;
    QUdpSocket samePeerOtherPort;
    // Both sockets share one address, so only the port can tell them apart.
    QVERIFY(expected.bind(QHostAddress::LocalHost, 0) && samePeerOtherPort.bind(QHostAddress::LocalHost, 0));
    transport.setExpectedSender(QHostAddress::LocalHost, expected.localPort());
    QList<quint16> taken;
    transport.setSenderTakenHandler([&taken](const QHostAddress &, quint16 port) { taken.append(port); });
    QCOMPARE(transport.open().status, GPSIOStatus::Ok);
    // No listen address was set, so this shows the default binding. The cast relies on device()
    // being the UDP socket, which exists after open().
    QCOMPARE(static_cast<QUdpSocket *>(transport.device())->localAddress(), QHostAddress(QHostAddress::LocalHost));
    char buffer[64];
    samePeerOtherPort.writeDatagram("forged", QHostAddress::LocalHost, transport.boundPort());
    QCOMPARE(transport.read(buffer, 300).status, GPSIOStatus::TimedOut);
    expected.writeDatagram("real", QHostAddress::LocalHost, transport.boundPort());
    const GPSReadResult got = transport.read(buffer, 10000);
    QCOMPARE(QByteArray(buffer, got.count), QByteArray("real"));
    // Unlike the sender-changed handler, this one reports the first sender taken; the refused
    // datagram left no entry.
    QCOMPARE(taken, QList<quint16>{expected.localPort()});
}

// Creates a QCoreApplication, which gives the sockets and timers an event loop without needing a
// display.
QTEST_GUILESS_MAIN(GPSTransportTest)
#include "tst_GPSTransport.moc"
