#include "GPSCorrectionManager.h"
#include "ManualRuntimeScheduler.h"
#include "QtRuntimeScheduler.h"
#include "RTCMFrameDecoder.h"
#include "RTCMUdpInput.h"
#include "TestLogCapture.h"
#include "UdpForwarder.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Source = GPSCorrectionSettings::CorrectionSource;

namespace {

QByteArray correctionFrame(int payloadLength, int messageNumber)
{
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payloadLength >> 8) & 3));
    frame.append(char(payloadLength & 0xFF));
    QByteArray payload(payloadLength, char(messageNumber & 0x7F));
    payload[0] = char(messageNumber >> 4);
    payload[1] = char((messageNumber & 0xF) << 4);
    frame.append(payload);
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char(crc >> 16));
    frame.append(char(crc >> 8));
    frame.append(char(crc));
    return frame;
}

quint16 freeCorrectionPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

} // namespace

class GPSCorrectionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selectorTable_data();
    void selectorTable();
    void upgradeIsHeldButFallbackIsImmediate();
    void tickOnlyWithSomethingToFollow();
    void chosenSourceExcludesOthers();
    void secondUdpSenderTakesOverAfterSilence();
    void statePublishedAtMostEvery100ms();
    void streamFiguresAnnouncedOnceASecond();
    void udpOutputChecks_data();
    void udpOutputChecks();
    void inputPortInUseIsRetried();
    void udpInputListensOnLoopbackUntilOpened();
    void unexpectedSenderIsRefusedAndNamed();
    void socatFramesReachVehiclesAndUdpOutput();

private:
    /// Frames the vehicles got, by message number, in order.
    QList<int> _vehicleFrames;
    ManualRuntimeScheduler *_scheduler = nullptr;
    GPSCorrectionManager *_manager = nullptr;
    void _recordVehicles(GPSCorrectionManager &manager);
};

void GPSCorrectionManagerTest::_recordVehicles(GPSCorrectionManager &manager)
{
    manager.router().setOutputsProvider([this]() {
        return QList<RTCMMAVLink::Output>{[this](std::span<const GPSRTCMPacket> packets) {
            // Test frames are at most 180 bytes: one packet each.
            for (const GPSRTCMPacket &packet : packets) {
                _vehicleFrames.append((quint8(packet.data[3]) << 4) | (quint8(packet.data[4]) >> 4));
            }
            return qsizetype(packets.size());
        }};
    });
}

void GPSCorrectionManagerTest::init()
{
    _vehicleFrames.clear();
    _scheduler = new ManualRuntimeScheduler();
    _manager = new GPSCorrectionManager(nullptr, _scheduler);
    _recordVehicles(*_manager);
}

void GPSCorrectionManagerTest::cleanup()
{
    delete _manager;
    delete _scheduler;
}

// Frame times against the clock: fresh for 4999 ms; zero, negative, future and 5000 ms old are
// ignored and do not refresh the source.
void GPSCorrectionManagerTest::selectorTable_data()
{
    QTest::addColumn<qint64>("offsetMs"); // receivedAtMs = now + offset; a very negative offset gives a negative time
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("now") << qint64(0) << true;
    QTest::newRow("4999 ms old") << qint64(-4999) << true;
    QTest::newRow("5000 ms old") << qint64(-5000) << false;
    QTest::newRow("1 ms in the future") << qint64(1) << false;
    QTest::newRow("zero") << qint64(-1'000'000) << false;
    QTest::newRow("negative") << qint64(-1'000'001) << false;
}

void GPSCorrectionManagerTest::selectorTable()
{
    QFETCH(qint64, offsetMs);
    QFETCH(bool, forwarded);
    auto handle = _manager->registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://caster:2101/MP"));
    const qint64 nowMs = _scheduler->nowUs() / 1000; // 1 000 000 ms
    handle->submit(correctionFrame(20, 1005), nowMs + offsetMs);
    QCOMPARE(_vehicleFrames.size(), forwarded ? 1 : 0);
    // The state follows 100 ms later; by then the 4999 ms old frame is stale as well.
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->state(), (forwarded && (offsetMs > -4900)) ? GPSCorrectionManager::State::Fresh : GPSCorrectionManager::State::Waiting);
}

void GPSCorrectionManagerTest::upgradeIsHeldButFallbackIsImmediate()
{
    auto ntrip = _manager->registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://caster:2101/MP"));
    auto udp = _manager->registerSource(GPSCorrectionSettings::Udp, QString());
    const auto now = [this]() { return _scheduler->nowUs() / 1000; };

    udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
    QCOMPARE(_vehicleFrames, QList<int>{3});
    // NTRIP starts: held for 2000 ms while UDP keeps going out.
    ntrip->submit(correctionFrame(20, 2), now());
    _scheduler->advanceMs(1000);
    udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
    ntrip->submit(correctionFrame(20, 2), now());
    _scheduler->advanceMs(999);
    ntrip->submit(correctionFrame(20, 2), now());
    QCOMPARE(_vehicleFrames, (QList<int>{3, 3}));
    _scheduler->advanceMs(1);
    ntrip->submit(correctionFrame(20, 2), now());
    udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
    QCOMPARE(_vehicleFrames, (QList<int>{3, 3, 2}));
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->selectedStream().source, int(GPSCorrectionSettings::Ntrip));
    QCOMPARE(_manager->selectedStream().instanceId, QStringLiteral("ntrip://caster:2101/MP"));

    // NTRIP stops: once its newest frame is 5000 ms old a UDP frame takes over at once.
    _scheduler->advanceMs(4999 - 100);
    udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
    QCOMPARE(_vehicleFrames.size(), 3);
    _scheduler->advanceMs(1);
    udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
    QCOMPARE(_vehicleFrames, (QList<int>{3, 3, 2, 3}));
}

void GPSCorrectionManagerTest::tickOnlyWithSomethingToFollow()
{
    // No source, no stream, no UDP input: nothing to age or measure, no clock running.
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Inactive);
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // A source comes: waited for, its stream aged once it flows, until it goes stale.
    auto ntrip = _manager->registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://caster:2101/MP"));
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Waiting);
    QVERIFY(_scheduler->pendingTasks() > 0);
    ntrip->submit(correctionFrame(20, 2), _scheduler->nowUs() / 1000);
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Fresh);
    _scheduler->advanceMs(GPSCorrectionSelector::kFreshMs + 1000);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Waiting);

    // The source goes: the clock stops.
    ntrip.reset();
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Inactive);
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // A UDP input is listened on (and retried while its port is taken): the clock runs again.
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = 0;
    _manager->setConfiguration(configuration);
    _scheduler->advanceMs(100);
    QVERIFY(_scheduler->pendingTasks() > 0);
}

void GPSCorrectionManagerTest::chosenSourceExcludesOthers()
{
    GPSCorrectionManager::Configuration configuration;
    configuration.source = GPSCorrectionSettings::Ntrip;
    _manager->setConfiguration(configuration);
    auto udp = _manager->registerSource(GPSCorrectionSettings::Udp, QString());
    const auto now = [this]() { return _scheduler->nowUs() / 1000; };
    for (int i = 0; i < 5; ++i) {
        udp->submit(correctionFrame(20, 3), now(), QStringLiteral("10.0.0.5:4000"));
        _scheduler->advanceMs(200);
    }
    QVERIFY(_vehicleFrames.isEmpty());
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Waiting);

    // Back to the highest priority: UDP refreshed its slot all along, so it is taken at once.
    QSignalSpy stateChanged(_manager, &GPSCorrectionManager::stateChanged);
    configuration.source = GPSCorrectionSettings::HighestPriority;
    _manager->setConfiguration(configuration);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Fresh);
    QCOMPARE(stateChanged.count(), 1);
    _manager->setConfiguration(configuration); // unchanged: nothing
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(_manager->sourceName(0), QStringLiteral("Unclassified"));
    QCOMPARE(_manager->sourceName(9), QStringLiteral("Unclassified"));
}

void GPSCorrectionManagerTest::secondUdpSenderTakesOverAfterSilence()
{
    TestLogCapture capture;
    auto udp = _manager->registerSource(GPSCorrectionSettings::Udp, QString());
    const auto now = [this]() { return _scheduler->nowUs() / 1000; };
    udp->submit(correctionFrame(20, 1), now(), QStringLiteral("10.0.0.1:5000"));
    udp->submit(correctionFrame(20, 2), now(), QStringLiteral("10.0.0.2:5000"));
    _scheduler->advanceMs(4999);
    udp->submit(correctionFrame(20, 2), now(), QStringLiteral("10.0.0.2:5000"));
    QCOMPARE(_vehicleFrames, QList<int>{1});
    _scheduler->advanceMs(1);
    udp->submit(correctionFrame(20, 2), now(), QStringLiteral("10.0.0.2:5000"));
    QCOMPARE(_vehicleFrames, (QList<int>{1, 2}));
    _scheduler->advanceMs(100);
    QCOMPARE(_manager->selectedStream().instanceId, QStringLiteral("10.0.0.2:5000"));
    // Each change of sender is a warning that names the sender.
    QCOMPARE(capture.count(QStringLiteral("UDP corrections now taken from 10.0.0.1:5000"), QtWarningMsg), 1);
    QCOMPARE(capture.count(QStringLiteral("UDP corrections now taken from 10.0.0.2:5000 (was 10.0.0.1:5000)"), QtWarningMsg), 1);
}

void GPSCorrectionManagerTest::statePublishedAtMostEvery100ms()
{
    QSignalSpy stateChanged(_manager, &GPSCorrectionManager::stateChanged);
    auto ntrip = _manager->registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://c:1/m"));
    for (int i = 0; i < 10; ++i) {
        ntrip->submit(correctionFrame(20, 2), _scheduler->nowUs() / 1000);
        _scheduler->advanceMs(5);
    }
    QCOMPARE(stateChanged.count(), 0);
    _scheduler->advanceMs(50);
    QCOMPARE(stateChanged.count(), 1);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Fresh);
    // Silent: Waiting within one tick (1 s) after the newest frame passes 4999 ms.
    _scheduler->advanceMs(4900);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Fresh);
    _scheduler->advanceMs(1100);
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Waiting);
    QCOMPARE(stateChanged.count(), 2);
}

// A stream of 100 frames a second moves the written bytes and the rate with every frame; views
// bound to them hear of it once a second, at the whole seconds of the clock (and when the stream's
// state changes), and of the last figures once it stops.
void GPSCorrectionManagerTest::streamFiguresAnnouncedOnceASecond()
{
    QSignalSpy bytesChanged(_manager, &GPSCorrectionManager::vehicleBytesSubmittedChanged);
    QSignalSpy rateChanged(_manager, &GPSCorrectionManager::selectedBytesPerSecondChanged);
    QList<qint64> announcedAtMs;
    connect(_manager, &GPSCorrectionManager::vehicleBytesSubmittedChanged, this, [&]() { announcedAtMs.append(_scheduler->nowUs() / 1000); });
    auto ntrip = _manager->registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://c:1/m"));
    _scheduler->advanceMs(130);
    for (int i = 0; i < 300; ++i) {
        ntrip->submit(correctionFrame(20, 2), _scheduler->nowUs() / 1000);
        _scheduler->advanceMs(10);
    }
    QCOMPARE(_vehicleFrames.size(), 300);
    // The state change (Fresh) a refresh after the first frame, then the three whole seconds.
    QCOMPARE(bytesChanged.count(), 4);
    for (int i = 1; i < announcedAtMs.size(); ++i) {
        QCOMPARE(announcedAtMs[i] % 1000, 0);
    }
    QVERIFY2((rateChanged.count() >= 1) && (rateChanged.count() <= 3), qPrintable(QString::number(rateChanged.count())));
    const int bytesBefore = bytesChanged.count();
    _scheduler->advanceMs(1100);
    QCOMPARE(bytesChanged.count(), bytesBefore + 1);
    QCOMPARE(_manager->vehicleBytesSubmitted(), quint64(300 * correctionFrame(20, 2).size()));
}

void GPSCorrectionManagerTest::udpOutputChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("portOffset"); // 0: the input's port
    QTest::addColumn<QString>("error");
    QTest::newRow("loopback on the input port") << QStringLiteral("127.0.0.1") << 0
                                                << QStringLiteral("Not forwarding to 127.0.0.1 port %1: this computer's UDP input receives on that port.");
    QTest::newRow("any address on the input port") << QStringLiteral(" 0.0.0.0 ") << 0
                                                   << QStringLiteral("Not forwarding to 0.0.0.0 port %1: this computer's UDP input receives on that port.");
    QTest::newRow("another host, same port") << QStringLiteral("192.0.2.10") << 0 << QString();
    QTest::newRow("loopback, other port") << QStringLiteral("127.0.0.1") << 1 << QString();
    QTest::newRow("not an address") << QStringLiteral("abc") << 1 << QStringLiteral("Enter an IP address and a port for UDP output.");
}

void GPSCorrectionManagerTest::udpOutputChecks()
{
    QFETCH(QString, address);
    QFETCH(int, portOffset);
    QFETCH(QString, error);
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = freeCorrectionPort();
    configuration.udpOutput = {true, address, quint16(configuration.udpInputPort + portOffset)};
    _manager->setConfiguration(configuration);
    QCOMPARE(_manager->udpOutputError(), error.contains(QLatin1String("%1")) ? error.arg(configuration.udpInputPort) : error);
    QCOMPARE(_manager->udpOutput()->isConfigured(), error.isEmpty());

    configuration.udpOutput.port = 0;
    _manager->setConfiguration(configuration);
    QCOMPARE(_manager->udpOutputError(), QStringLiteral("Enter an IP address and a port for UDP output."));
}

void GPSCorrectionManagerTest::inputPortInUseIsRetried()
{
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::Any, 0));
    const quint16 port = holder->localPort();
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = port;
    QSignalSpy inputChanged(_manager, &GPSCorrectionManager::udpInputChanged);
    _manager->setConfiguration(configuration);
    QVERIFY(_manager->udpInputError().startsWith(QStringLiteral("Cannot listen on UDP port %1: ").arg(port)));
    QCOMPARE(_manager->state(), GPSCorrectionManager::State::Waiting);
    QCOMPARE(inputChanged.count(), 1);
    holder.reset();
    _scheduler->advanceMs(1000); // the tick retries
    QVERIFY(_manager->udpInputError().isEmpty());
    QVERIFY(_manager->udpInput()->isListening());
    QCOMPARE(inputChanged.count(), 2);
}

// With no sender and no interface named, nothing but this computer can reach the input.
void GPSCorrectionManagerTest::udpInputListensOnLoopbackUntilOpened()
{
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = freeCorrectionPort();
    _manager->setConfiguration(configuration);
    QVERIFY(_manager->udpInput()->isListening());
    QCOMPARE(_manager->udpInput()->listenAddress(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(_manager->udpInputStatus(), QStringLiteral("Listening on 127.0.0.1 port %1 (this computer only)").arg(configuration.udpInputPort));

    configuration.udpInputSender = QStringLiteral("192.0.2.7");
    _manager->setConfiguration(configuration);
    QCOMPARE(_manager->udpInput()->listenAddress(), QHostAddress(QHostAddress::Any));
    QCOMPARE(_manager->udpInput()->expectedSender(), QHostAddress(QStringLiteral("192.0.2.7")));
    QCOMPARE(_manager->udpInputStatus(),
             QStringLiteral("Listening on every network interface port %1 (only from 192.0.2.7)").arg(configuration.udpInputPort));

    // A text that is no address leaves the input closed rather than open to everyone.
    configuration.udpInputSender = QStringLiteral("base-station!");
    _manager->setConfiguration(configuration);
    QVERIFY(!_manager->udpInput()->isListening());
    QVERIFY(_manager->udpInputError().contains(QStringLiteral("\"base-station!\" is not a sender address")));
    QVERIFY(_manager->udpInputStatus().isEmpty());
}

// A sender named with its port: the same host from another port is refused, and named.
void GPSCorrectionManagerTest::unexpectedSenderIsRefusedAndNamed()
{
    QUdpSocket expected;
    QUdpSocket other;
    QVERIFY(expected.bind(QHostAddress::LocalHost, 0) && other.bind(QHostAddress::LocalHost, 0));
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = freeCorrectionPort();
    configuration.udpInputSender = QStringLiteral("127.0.0.1:%1").arg(expected.localPort());
    _manager->setConfiguration(configuration);
    QVERIFY(_manager->udpInput()->isListening());

    const QString otherKey = QStringLiteral("127.0.0.1:%1").arg(other.localPort());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Refused RTCM datagrams from %1 (not the expected sender)").arg(otherKey)));
    other.writeDatagram(correctionFrame(20, 1005), QHostAddress::LocalHost, configuration.udpInputPort);
    QTRY_COMPARE_WITH_TIMEOUT(_manager->udpInputRefusedSender(), otherKey, 10000);
    QVERIFY(_vehicleFrames.isEmpty());
    QVERIFY(_manager->udpInputSender().isEmpty());

    expected.writeDatagram(correctionFrame(20, 1006), QHostAddress::LocalHost, configuration.udpInputPort);
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFrames, QList<int>{1006}, 10000);
    QCOMPARE(_manager->udpInputSender(), QStringLiteral("127.0.0.1:%1").arg(expected.localPort()));
}

// End to end on loopback with the real clock: socat sends a fixture to the input; the vehicle
// outputs get every frame and a UDP listener on the output gets the same frames, one datagram each.
void GPSCorrectionManagerTest::socatFramesReachVehiclesAndUdpOutput()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    QVERIFY2(!socat.isEmpty(), "socat is needed (tools/install-deps.sh)");
    QtRuntimeScheduler clock;
    GPSCorrectionManager manager(nullptr, &clock);
    _recordVehicles(manager);
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    GPSCorrectionManager::Configuration configuration;
    configuration.udpInputEnabled = true;
    configuration.udpInputPort = freeCorrectionPort();
    configuration.udpOutput = {true, QStringLiteral("127.0.0.1"), listener.localPort()};
    manager.setConfiguration(configuration);
    QVERIFY(manager.udpOutputError().isEmpty());
    QVERIFY2(manager.udpInputError().isEmpty(), qPrintable(manager.udpInputError()));

    // One sender (one socat run, one datagram holding all frames): a second run would come from
    // another port, a second sender, which waits until the first has been silent for 5 s.
    QTemporaryDir dir;
    QList<QByteArray> frames;
    QByteArray all;
    for (int i = 0; i < 5; ++i) {
        frames.append(correctionFrame(30 + i * 20, 1074 + i));
        all += frames.last();
    }
    const QString path = dir.filePath(QStringLiteral("frames.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(all);
    file.close();
    QProcess process;
    process.start(socat, {QStringLiteral("-u"), QStringLiteral("-b"), QStringLiteral("8192"), QStringLiteral("OPEN:%1").arg(path),
                          QStringLiteral("UDP-SENDTO:127.0.0.1:%1").arg(configuration.udpInputPort)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(_vehicleFrames.size(), 5, 10000);
    QList<QByteArray> forwarded;
    while (forwarded.size() < 5) {
        QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), 10000);
        forwarded.append(listener.receiveDatagram().data());
    }
    QCOMPARE(forwarded, frames);
    QCOMPARE(_vehicleFrames, (QList<int>{1074, 1075, 1076, 1077, 1078}));
    QTRY_COMPARE_WITH_TIMEOUT(manager.state(), GPSCorrectionManager::State::Fresh, 10000);
    QCOMPARE(manager.selectedStream().source, int(GPSCorrectionSettings::Udp));
    QVERIFY(manager.selectedStream().instanceId.startsWith(QStringLiteral("127.0.0.1:")));
}

QTEST_GUILESS_MAIN(GPSCorrectionManagerTest)
#include "tst_GPSCorrectionManager.moc"
