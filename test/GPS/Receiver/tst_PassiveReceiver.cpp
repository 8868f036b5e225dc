// Receivers that are only listened to, end to end with the real worker: a mixed UBX, NMEA and
// RTCM stream served by rtklib's str2str over TCP, and NMEA datagrams from two socat senders over
// UDP. The station decodes them, keeps one source, fails over when it falls silent, and passes
// the corrections on.

#include "TestPorts.h"
#include "GPSCorrectionManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverFactGroup.h"
#include "GPSReceiverSession.h"
#include "GPSSourceHealth.h"
#include "GPSTestReceiver.h"
#include "NMEAUtils.h"
#include "PositionManager.h"
#include "RTCMFrameDecoder.h"
#include "QtRuntimeScheduler.h"
#include "../Protocols/UBXTestFrames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace PassiveReceiverTests {

/// GGA and RMC of one epoch; the latitude in minutes tells the senders apart.
QByteArray nmeaEpoch(int second, const QByteArray &latitude)
{
    // The sum is read as hhmmss, so second 7 gives 120007.00, or 12:00:07; it stays a valid clock
    // time for 0 to 59.
    const QByteArray time = QByteArray::number(120000 + second) + ".00";
    const auto line = [](const QByteArray &body) { return NMEAUtils::finalizeSentence(std::string_view(body.constData(), size_t(body.size()))); };
    // Latitude is ddmm.mmmm: "4730.0000" is 47 + 30/60 = 47.5 degrees and "4742.0000" is 47.7. GGA
    // reports a fix with 9 satellites used, and RMC repeats the same time and position.
    return line("GPGGA," + time + "," + latitude + ",N,00815.0000,E,1,09,0.8,400.0,M,47.0,M,,")
           + line("GPRMC," + time + ",A," + latitude + ",N,00815.0000,E,0.0,0.0,161226,,,A")
           + line("GPGSV,1,1,03,01,40,083,46,02,17,308,41,12,07,344,39");
}

QByteArray ubxEpoch(int second)
{
    UBXTestFrames::Pvt pvt;
    // Time of week in milliseconds: second 5 gives 305000.
    pvt.itow = quint32(300'000 + 1000 * second);
    pvt.lat = 471'000'000; // 47.1 degrees
    // 8.15 degrees in units of 1e-7. The NMEA longitude 00815.0000 is 8 degrees 15 minutes, or
    // 8.25, so the tests tell sources apart by latitude alone.
    pvt.lon = 81'500'000;
    // The end-of-epoch message carries the same time of week as the position it closes.
    return UBXTestFrames::navPvt(pvt) + UBXTestFrames::navEoe(pvt.itow);
}

/// The station with its correction and position managers, and the receiver controller.
struct Station
{
    // Members are built in declaration order, not in the order of this list. The scheduler must
    // stay declared first and the receiver last, because the others take the scheduler's address
    // and the receiver takes pointers to the three before it. Destruction runs in reverse, so the
    // receiver goes before anything it points to.
    Station()
        : corrections(nullptr, &scheduler)
        , positions(nullptr, &scheduler)
        , ports([]() { return QList<SerialPortManager::Port>{}; })
        , receiver(nullptr, &scheduler, {&corrections, &positions, &ports})
    {
        corrections.setConfiguration(GPSCorrectionManager::Configuration());
    }

    double latitude() const { return positions.gcsPosition().latitude(); }

    QtRuntimeScheduler scheduler;
    GPSCorrectionManager corrections;
    PositionManager positions;
    SerialPortManager ports;
    GPSReceiver receiver;
};

// The one port fills both the TCP and the UDP field, and the connection type tells which is meant.
// With autoConnect off, each test calls connectReceiver() itself, after setting the configuration.
GPSReceiverConfiguration passiveOver(RTKSettings::ConnectionType type, quint16 port)
{
    GPSReceiverConfiguration configuration;
    configuration.role = RTKSettings::Passive;
    configuration.forwardReceiverRtcm = true;
    configuration.connectionType = type;
    configuration.tcpHost = QStringLiteral("127.0.0.1");
    configuration.tcpPort = port;
    configuration.udpPort = port;
    configuration.autoConnect = false;
    return configuration;
}

// The default tolerance of 1e-4 degrees is about 11 m of latitude, far below the 0.2 degrees
// between the closest test positions, 47.5 and 47.7. A NaN on either side compares false, so
// polling on this simply continues.
bool near(double a, double b, double tolerance = 1e-4)
{
    return std::abs(a - b) < tolerance;
}

} // namespace PassiveReceiverTests

using PassiveReceiverTests::Station;

// Qt Test runs initTestCase() first and then the other private slots in the order declared here.
class PassiveReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tcpMixedStreamFailsOverAndRelaysCorrections();
    void udpFirstSenderHoldsUntilSilent();
    void udpRefusedFloodIsNamedAndTheSenderStillHeard();
};

void PassiveReceiverTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a missing tool is reported by name
    // instead of as a timeout in each test.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("str2str")).isEmpty(), "rtklib's str2str is needed (tools/install-deps.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
}

// Bytes travel from the feed socket through str2str to the station. One timer writes all three
// protocols, and the test body only flips nmeaRunning and watches what the station reports.
void PassiveReceiverTest::tcpMixedStreamFailsOverAndRelaysCorrections()
{
    using namespace PassiveReceiverTests;

    // The recorded receiver output goes to str2str, which serves it to the station.
    QTcpServer source;
    // Port 0 lets the system choose a free port; serverPort() then gives the number to str2str.
    QVERIFY(source.listen(QHostAddress::LocalHost, 0));
    const quint16 servedPort = TestPorts::unusedTcpPort();
    QProcess str2str;
    str2str.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // str2str is a client on its input side and a server on its output side, so the source must
    // already listen before it starts.
    str2str.start(QStringLiteral("str2str"), {QStringLiteral("-in"), QStringLiteral("tcpcli://127.0.0.1:%1").arg(source.serverPort()),
                                              QStringLiteral("-out"), QStringLiteral("tcpsvr://:%1").arg(servedPort)});
    QVERIFY(str2str.waitForStarted(5000));
    // Without a connection, nextPendingConnection() returns null. The socket it returns belongs to
    // the server, so source must outlive every use of feed.
    QVERIFY(source.waitForNewConnection(10000));
    QTcpSocket *feed = source.nextPendingConnection();

    Station station;
    station.receiver.setConfiguration(passiveOver(RTKSettings::Tcp, servedPort));
    QVERIFY2(station.receiver.connectReceiver(), qPrintable(station.receiver.errorMessage()));

    // Corrections come first: they reach the correction manager before any position source.
    const QByteArray correction = GPSTestReceiver::rtcm1005();
    int tick = 0;
    bool nmeaRunning = true;
    QElapsedTimer clock;
    clock.start();
    qint64 lastNmeaAt = 0;
    QTimer pace;
    // Five ticks of 200 ms make one second. Position data goes out on multiples of five above 5,
    // so the first epoch leaves at tick 10 with second 2, and every tick before that carries the
    // correction alone.
    QObject::connect(&pace, &QTimer::timeout, &pace, [&]() {
        ++tick;
        QByteArray bytes = correction;
        if (tick > 5) { // 1 s of corrections only
            const int second = tick / 5;
            if ((tick % 5) == 0) {
                if (nmeaRunning) {
                    // NMEA is put ahead of UBX in the same write, so it is the first position
                    // source the station meets.
                    bytes += nmeaEpoch(second, "4730.0000");
                    lastNmeaAt = clock.elapsed();
                }
                bytes += ubxEpoch(second);
            }
        }
        // The write is only buffered. The waiting QTRY macros and qWait() run the event loop that
        // sends it and fires this timer.
        feed->write(bytes);
    });
    pace.start(200);

    QTRY_COMPARE_WITH_TIMEOUT(station.corrections.selectedStream().source, int(GPSCorrectionSettings::LocalReceiver), 10000);
    QCOMPARE(station.corrections.selectedStream().instanceId, QStringLiteral("tcp:127.0.0.1:%1").arg(servedPort));

    // NMEA came first and stays the source while it produces positions.
    QTRY_VERIFY_WITH_TIMEOUT(near(station.latitude(), 47.5), 15000);
    QCOMPARE(station.receiver.session()->detectedFamily(), std::optional<GPSTypes::GPSType>(GPSTypes::GPSType::passive));
    QTRY_COMPARE_WITH_TIMEOUT(station.receiver.positionHealth()->state(), GPSSourceHealth::State::Usable, 5000);
    QCOMPARE(station.positions.publishedSource(), PositionManager::SelectedSource::Receiver);
    QVERIFY(station.receiver.facts()->numSatellitesUsed()->rawValue().toInt() > 0);
    QVERIFY(station.receiver.errorMessage().isEmpty());
    // Epochs are one second apart, so 1.5 s covers at least one more, with its UBX position at
    // 47.1. A switch of source would show in the latitude.
    QTest::qWait(1500);
    QVERIFY(near(station.latitude(), 47.5));

    // The NMEA output stops: 3 s later UBX positions take over.
    nmeaRunning = false;
    QTRY_VERIFY_WITH_TIMEOUT(near(station.latitude(), 47.1), 10000);
    const qint64 silentFor = clock.elapsed() - lastNmeaAt;
    // Only the lower bound is checked here, 0.1 s under the 3 s hold; the wait above sets the
    // upper limit.
    QVERIFY2(silentFor >= 2900, qPrintable(QString::number(silentFor)));
    QCOMPARE(station.receiver.session()->detectedFamily(), std::optional<GPSTypes::GPSType>(GPSTypes::GPSType::ublox));
    QCOMPARE(station.receiver.positionHealth()->state(), GPSSourceHealth::State::Usable);

    pace.stop();
    // The receiver is shut down while its server still runs, so killing str2str is not a lost
    // connection to it.
    station.receiver.shutdown();
    str2str.kill();
    str2str.waitForFinished(3000);
}

void PassiveReceiverTest::udpFirstSenderHoldsUntilSilent()
{
    using namespace PassiveReceiverTests;

    // The probe binds to port 0 to learn a free UDP port and must be closed again before the
    // station can bind it.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();

    Station station;
    station.receiver.setConfiguration(passiveOver(RTKSettings::Udp, port));
    QVERIFY2(station.receiver.connectReceiver(), qPrintable(station.receiver.errorMessage()));
    // No sender exists yet. Seeing the message now gives the later check for an empty
    // errorMessage() its meaning: the data must have cleared it.
    QTRY_VERIFY_WITH_TIMEOUT(station.receiver.errorMessage().startsWith(QStringLiteral("No data from the receiver")), 10000);

    // Two senders from their own ports: socat turns every line written to it into a datagram.
    const auto startSender = [port](QProcess &sender) {
        sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sender.start(QStringLiteral("socat"), {QStringLiteral("-u"), QStringLiteral("STDIN"),
                                               QStringLiteral("UDP-SENDTO:127.0.0.1:%1,sourceport=%2").arg(port).arg(TestPorts::unusedTcpPort())});
        return sender.waitForStarted(5000);
    };
    QProcess first;
    QProcess second;
    QVERIFY(startSender(first));
    QVERIFY(startSender(second));
    int tick = 0;
    bool firstRunning = true;
    QElapsedTimer clock;
    clock.start();
    qint64 firstLastAt = 0;
    QTimer pace;
    // The first sender starts at tick 1 and the second at tick 3, half a second later, so the
    // station hears the first one first. Their epochs carry equal times and differ only in
    // latitude, 47.5 against 47.7.
    QObject::connect(&pace, &QTimer::timeout, &pace, [&]() {
        ++tick;
        if (firstRunning) {
            first.write(nmeaEpoch(tick, "4730.0000"));
            firstLastAt = clock.elapsed();
        }
        if (tick > 2) {
            second.write(nmeaEpoch(tick, "4742.0000"));
        }
    });
    pace.start(250);

    QTRY_VERIFY_WITH_TIMEOUT(near(station.latitude(), 47.5), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(station.receiver.errorMessage().isEmpty(), 5000);
    // Two seconds is about eight ticks with both senders active.
    QTest::qWait(2000);
    QVERIFY2(near(station.latitude(), 47.5), "the second sender took over while the first still sent");

    // The first sender falls silent: the second is heard after 5 s.
    firstRunning = false;
    QTRY_VERIFY_WITH_TIMEOUT(near(station.latitude(), 47.7), 15000);
    const qint64 silentFor = clock.elapsed() - firstLastAt;
    QVERIFY2(silentFor >= 4900, qPrintable(QString::number(silentFor)));
    QVERIFY(station.receiver.errorMessage().isEmpty());

    pace.stop();
    station.receiver.shutdown();
    for (QProcess *sender : {&first, &second}) {
        // Closing the channel gives socat the end of its input, on which it exits by itself.
        sender->closeWriteChannel();
        sender->waitForFinished(3000);
    }
}

// The expected sender is named with its port; another address floods the port with datagrams as
// large as a caster's. The station names the refused sender (in the "No data" message too), and
// once the expected sender sends, every byte of its corrections reaches the vehicles, in order,
// while the flood goes on.
void PassiveReceiverTest::udpRefusedFloodIsNamedAndTheSenderStillHeard()
{
    using namespace PassiveReceiverTests;

    // This socket stays bound for the whole test: its port is named in the configuration, and its
    // datagrams must come from that port.
    QUdpSocket expected;
    QVERIFY(expected.bind(QHostAddress::LocalHost, 0));
    QUdpSocket flood;
    // A second loopback address makes the flood differ from the expected sender in address as well
    // as port. Where the system does not offer it, the bind fails and the error text is shown.
    QVERIFY2(flood.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0), qPrintable(flood.errorString()));
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();

    Station station;
    QByteArray relayed;
    // This output stands in for the vehicles: it appends each packet's data in arrival order and
    // returns the number of packets it was given.
    station.corrections.router().setOutputsProvider([&relayed]() {
        return QList<RTCMMAVLink::Output>{[&relayed](std::span<const GPSRTCMPacket> packets) {
            for (const GPSRTCMPacket &packet : packets) {
                relayed += packet.data;
            }
            return qsizetype(packets.size());
        }};
    });
    GPSReceiverConfiguration configuration = passiveOver(RTKSettings::Udp, port);
    configuration.udpSender = QStringLiteral("127.0.0.1:%1").arg(expected.localPort());
    station.receiver.setConfiguration(configuration);
    QVERIFY2(station.receiver.connectReceiver(), qPrintable(station.receiver.errorMessage()));

    // Another base's epoch: GGA and MSM observations, 1400 bytes a datagram.
    const QByteArray other = QByteArray(nmeaEpoch(0, "4742.0000") + QByteArray(1400, char(0xD3))).left(1400);
    const QString floodKey = QStringLiteral("127.0.0.2:%1").arg(flood.localPort());
    QTimer floodPace;
    QObject::connect(&floodPace, &QTimer::timeout, &floodPace, [&]() {
        // 24 datagrams every 50 ms are 480 a second, or 672,000 bytes.
        for (int i = 0; i < 24; ++i) {
            (void) flood.writeDatagram(other, QHostAddress::LocalHost, port);
        }
    });
    floodPace.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(station.receiver.udpSenderText().contains(QStringLiteral("Refusing datagrams from %1").arg(floodKey)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(station.receiver.errorMessage(),
                              QStringLiteral("No data from the expected sender on UDP port %1; datagrams from %2 are refused. Check the sender "
                                             "setting and the program sending them.")
                                  .arg(port)
                                  .arg(floodKey),
                              10000);

    QByteArray sent;
    for (int second = 1; second <= 8; ++second) {
        QByteArray corrections = GPSTestReceiver::rtcm1005();
        for (const int length : {206, 151, 183}) {
            // An RTCM frame is a 3-byte header, the payload and a 3-byte CRC, so length 206 makes
            // 212 bytes. The fill byte is the epoch number, so frames of different epochs differ
            // and a swap would be noticed.
            QByteArray frame(length + 6, char(second));
            frame[0] = char(0xD3);
            // This byte holds the top two bits of the 10-bit length. Zero is right only while the
            // lengths stay below 256.
            frame[1] = 0;
            frame[2] = char(length);
            // The CRC covers header and payload: for length 206, bytes 0 to 208, with the CRC
            // following at 209 to 211, high byte first.
            const quint32 crc = rtcmCrc24q(QByteArrayView(frame).first(length + 3));
            frame[length + 3] = char(crc >> 16);
            frame[length + 4] = char(crc >> 8);
            frame[length + 5] = char(crc);
            corrections += frame;
        }
        const QByteArray epoch = nmeaEpoch(second, "4730.0000") + corrections;
        // Only the corrections are recorded, since the NMEA text in the same datagrams must not
        // reach the vehicles.
        sent += corrections;
        // The three built frames alone take 212 + 157 + 189 = 558 bytes, so an epoch always spans
        // several datagrams and frames are cut at their borders. They must be joined again
        // although refused datagrams arrive in between.
        for (qsizetype at = 0; at < epoch.size(); at += 300) {
            QCOMPARE(expected.writeDatagram(epoch.mid(at, 300), QHostAddress::LocalHost, port), qint64(epoch.mid(at, 300).size()));
        }
        // Paced by what the vehicles get, so the socket's receive buffer never overflows.
        QTRY_COMPARE_WITH_TIMEOUT(relayed.size(), sent.size(), 10000);
    }
    // The loop compared sizes only; this compares content and order.
    QCOMPARE(relayed, sent);
    // 47.5 is the expected sender's position; the flood's would be 47.7.
    QTRY_VERIFY_WITH_TIMEOUT(near(station.latitude(), 47.5), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(station.receiver.errorMessage().isEmpty(), 10000);
    const QString text = station.receiver.udpSenderText();
    QVERIFY2(text.contains(QStringLiteral("receiving from 127.0.0.1:%1").arg(expected.localPort())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Refusing datagrams from %1").arg(floodKey)), qPrintable(text));

    floodPace.stop();
    station.receiver.shutdown();
}

// A QCoreApplication is enough for the sockets, processes and timers used here, so the test runs
// without a display.
QTEST_GUILESS_MAIN(PassiveReceiverTest)
#include "tst_PassiveReceiver.moc"
