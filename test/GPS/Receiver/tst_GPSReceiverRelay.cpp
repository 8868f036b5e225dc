// The receiver controller with the real worker against the scripted u-blox receiver
// (ublox_peer.py on a socat pseudo-terminal pair): it configures the base, surveys in, and its
// RTCM reaches a scripted vehicle as GPS_RTCM_DATA as the local-receiver source, ahead of an
// NTRIP stream that runs at the same time.

#include "GPSCorrectionManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "GPSTestReceiver.h"
#include "MultiVehicleManager.h"
#include "PositionManager.h"
#include "QtRuntimeScheduler.h"
#include "ScriptedVehicleRtcm.h"
#include "UDPLink.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>

using namespace GPSTestReceiver;

namespace {

constexpr const char *kPython = "/usr/bin/python3";

// Turns the peer's log, one JSON object per line, into the raw RTCM frames it recorded as hex. A
// line that does not parse becomes an empty object and is skipped, which covers the empty piece
// after the last newline and a last line still being written.
QList<QByteArray> peerRtcm(const QString &path)
{
    QList<QByteArray> frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A log that cannot be opened gives an empty list, so the later contains() check fails
        // with its own message.
        return frames;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QStringLiteral("rtcm"))) {
            frames.append(QByteArray::fromHex(entry.value(QStringLiteral("rtcm")).toString().toLatin1()));
        }
    }
    return frames;
}

} // namespace

class GPSReceiverRelayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void surveyedBaseFeedsTheVehicleAheadOfNtrip();
    void shutdownJoinsTheWorker();
    void unreachableTcpReceiverIsRetried();

private:
    // Held by the fixture and not by the test body, so that cleanup() decides when vehicles and
    // links go away, also after a failed check has left the test early.
    std::vector<std::unique_ptr<ScriptedVehicle>> _scripted;
    QList<SharedLinkConfigurationPtr> _links;
};

void GPSReceiverRelayTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_GPSReceiverRelay");
    QProcess probe;
    // The import alone decides the exit code: a module that is absent makes Python exit non-zero.
    // A failure in initTestCase() keeps QtTest from running any of the tests.
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import gps.ubx, crcmod")});
    QVERIFY2(probe.waitForFinished(20000) && probe.exitCode() == 0, "python3-gps and python3-crcmod are needed");
}

void GPSReceiverRelayTest::cleanup()
{
    // Vehicles go first, then the links they talk through, and the station is reset once the
    // fixture holds neither.
    _scripted.clear();
    _links.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

void GPSReceiverRelayTest::surveyedBaseFeedsTheVehicleAheadOfNtrip()
{
    _links.append(VehicleTestSupport::connectUdp(QStringLiteral("Receiver relay link")));
    QVERIFY(_links[0]);
    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 500;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    // Installed before the vehicle starts on UDP, so no GPS_RTCM_DATA can arrive ahead of the
    // recorder.
    ScriptedVehicleRtcm *vehicleGnss = ScriptedVehicleRtcm::install(*scripted);
    QVERIFY(scripted->startUdp(static_cast<UDPConfiguration *>(_links[0].get())->localPort()));
    // Sent at once, so that discovery need not wait for the 500 ms heartbeat timer. The id awaited
    // below is the one set in the options.
    scripted->sendHeartbeat();
    QVERIFY(QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(1) != nullptr; }, 10000));
    // Only the owning pointer moves. The vehicle stays at its address on the heap, so vehicleGnss
    // remains usable, while scripted is null from here on.
    _scripted.push_back(std::move(scripted));

    ReceiverPty pty;
    QVERIFY2(pty.start(), "socat is needed");
    QTemporaryDir dir;
    const QString peerLog = dir.filePath(QStringLiteral("peer.jsonl"));
    QProcess peer;
    // Passes the script's error output through to the test's own, so a Python traceback shows up
    // next to the failed check.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QString::fromLatin1(kPython), {ubloxPeerScript(), QStringLiteral("--receiver"), pty.receiver, QStringLiteral("--station"), pty.station,
                                              QStringLiteral("--log"), peerLog, QStringLiteral("--lifetime"), QStringLiteral("60")});
    QVERIFY(peer.waitForStarted(5000));

    // Declared ahead of everything that is given its address. Locals are destroyed in reverse
    // order, so the receiver goes first, then the managers, then the scheduler.
    QtRuntimeScheduler scheduler;
    GPSCorrectionManager corrections(nullptr, &scheduler);
    corrections.setConfiguration(GPSCorrectionManager::Configuration());
    PositionManager positions(nullptr, &scheduler);
    SerialPortManager::Port station;
    station.systemLocation = pty.station;
    // The port list comes from this callback, so the pseudo-terminal is the one device offered,
    // whatever is plugged into the machine.
    SerialPortManager ports([station]() { return QList<SerialPortManager::Port>{station}; });
    GPSReceiver receiver(nullptr, &scheduler, {&corrections, &positions, &ports});

    // The NTRIP stream runs first and keeps running.
    std::unique_ptr<GPSCorrectionManager::SourceHandle> ntrip =
        corrections.registerSource(GPSCorrectionSettings::Ntrip, QStringLiteral("ntrip://127.0.0.1:2101/TEST"));
    QTimer ntripStream;
    const QByteArray ntripBytes = rtcm1005();
    // The lambda refers to ntrip and the scheduler by reference. Both are declared before the
    // timer and therefore outlive it. The submit time is in milliseconds, hence the division of
    // the microsecond clock.
    QObject::connect(&ntripStream, &QTimer::timeout, &ntripStream, [&]() { ntrip->submit(ntripBytes, scheduler.nowUs() / 1000); });
    ntripStream.start(200);
    // NTRIP has to be the selected source before the receiver connects. Otherwise the later check
    // could not tell a takeover from a first selection.
    QTRY_COMPARE_WITH_TIMEOUT(corrections.selectedStream().source, int(GPSCorrectionSettings::Ntrip), 5000);

    GPSReceiverConfiguration configuration;
    configuration.role = RTKSettings::ConfiguredBase;
    configuration.manufacturer = 4; // u-blox
    configuration.serialDevice = pty.station;
    configuration.baseStation.mode = GPSBaseStationConfig::SurveyIn{2.0, 2};
    // With autoConnect off, the explicit connectReceiver() call below is what starts the session.
    configuration.autoConnect = false;
    receiver.setConfiguration(configuration);
    QVERIFY2(receiver.connectReceiver(), qPrintable(receiver.errorMessage()));
    QCOMPARE(receiver.activeEndpoint(), pty.station);

    // The second half of the condition ends the wait early when the session is lost. The check
    // after it then fails with the receiver's own message instead of a bare timeout.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.facts()->telemetryAvailable() || !receiver.hasReceiver(), 20000);
    QVERIFY2(receiver.hasReceiver(), qPrintable(receiver.errorMessage()));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.facts()->canSaveCurrentBasePosition() || !receiver.hasReceiver(), 20000);
    QVERIFY2(receiver.hasReceiver(), qPrintable(receiver.errorMessage()));
    QVERIFY(receiver.facts()->valid()->rawValue().toBool());

    // The local base takes over from NTRIP after the 2000 ms hold, then only its frames go out.
    QTRY_COMPARE_WITH_TIMEOUT(corrections.selectedStream().source, int(GPSCorrectionSettings::LocalReceiver), 10000);
    QCOMPARE(corrections.selectedStream().instanceId, QStringLiteral("serial:%1").arg(pty.station));
    // Drops what the vehicle received so far. NTRIP frames from before the takeover are legitimate
    // and would trip the comparison below.
    vehicleGnss->clear();
    QTRY_VERIFY_WITH_TIMEOUT(vehicleGnss->injected().size() >= 3, 10000);
    // Read after the wait, so that the log covers the blocks the vehicle already has.
    const QList<QByteArray> sent = peerRtcm(peerLog);
    for (const QByteArray &block : vehicleGnss->injected()) {
        QVERIFY2(block != ntripBytes, "NTRIP frames still reach the vehicle");
        QVERIFY2(sent.contains(block), "the vehicle got a frame the receiver never sent");
    }
    QCOMPARE(receiver.statusText(), QStringLiteral("Receiver connected"));
    QVERIFY(receiver.errorMessage().isEmpty());

    receiver.shutdown();
    QVERIFY(!receiver.hasReceiver());
    QCOMPARE(receiver.retiredWorkerCount(), 0);
    // The script would otherwise run on. Waiting for its end keeps QProcess from being destroyed
    // with a live child.
    peer.kill();
    peer.waitForFinished(3000);
}

// A worker whose transport does not give way misses the 2 s join: it is reported and left alone,
// and nothing of it reaches the receiver afterwards.
void GPSReceiverRelayTest::shutdownJoinsTheWorker()
{
    QtRuntimeScheduler scheduler;
    SerialPortManager::Port device;
    // The path need not exist, because the transport factory below replaces the opening of the
    // device.
    device.systemLocation = QStringLiteral("/dev/ttyStuck");
    SerialPortManager ports([device]() { return QList<SerialPortManager::Port>{device}; });
    GPSReceiver receiver(nullptr, &scheduler, {nullptr, nullptr, &ports});
    // Atomic because the worker thread and the test thread both use them: the worker sets stuck
    // and polls release, the test does the reverse.
    std::atomic<bool> release{false};
    std::atomic<bool> stuck{false};
    receiver.setSerialTransportFactory([&release, &stuck](const QString &, GPSCancelToken) -> std::unique_ptr<GPSTransport> {
        // Ignores its cancel token on purpose, like a driver stuck in a system call.
        stuck = true;
        while (!release.load()) {
            QThread::msleep(20);
        }
        // Once released, the worker is left without a transport. The checks at the end show that
        // this late failure no longer reaches the receiver.
        return nullptr;
    });
    GPSReceiverConfiguration configuration;
    configuration.manufacturer = 4;
    configuration.serialDevice = device.systemLocation;
    configuration.autoConnect = false;
    configuration.baseStation.mode = GPSBaseSurveyIn{2.0, 60};
    receiver.setConfiguration(configuration);
    QVERIFY2(receiver.connectReceiver(), qPrintable(receiver.errorMessage()));
    // A QPointer becomes null when its object is destroyed, which is how the test sees the worker
    // outlive shutdown() and go away later.
    QPointer<GPSReceiverWorker> worker = receiver.session()->worker();
    QVERIFY(worker && worker->hasThread());

    QTRY_VERIFY(stuck.load()); // the worker is inside the open that never returns
    QSignalSpy receiverChanges(&receiver, &GPSReceiver::receiverChanged);
    QSignalSpy errors(&receiver, &GPSReceiver::errorMessageChanged);
    QElapsedTimer timer;
    timer.start();
    receiver.shutdown();
    // The lower bound proves that the whole deadline was waited out, with 100 ms of slack for
    // timer precision. With the 2 s deadline the accepted span is 1900 ms up to just under 3500
    // ms.
    QVERIFY(timer.elapsed() >= GPSReceiver::kJoinDeadlineMs - 100);
    QVERIFY(timer.elapsed() < GPSReceiver::kJoinDeadlineMs + 1500);
    QVERIFY2(worker, "a worker past the deadline is not deleted");
    // shutdown() may itself announce a change, so the count is taken after it and just compared
    // for growth.
    const int changesAtShutdown = receiverChanges.count();

    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 5000); // it ends and deletes itself
    QCOMPARE(receiverChanges.count(), changesAtShutdown);
    QCOMPARE(errors.count(), 0);
    QVERIFY(receiver.errorMessage().isEmpty());
}

// A TCP receiver that refuses the connection: the worker's open error becomes the retry message,
// and the policy tries again on its schedule.
void GPSReceiverRelayTest::unreachableTcpReceiverIsRetried()
{
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // number on which nothing listens, so the connection is refused quickly.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    QtRuntimeScheduler scheduler;
    GPSReceiver receiver(nullptr, &scheduler, {});
    GPSReceiverConfiguration configuration;
    configuration.role = RTKSettings::Passive;
    configuration.connectionType = RTKSettings::Tcp;
    configuration.tcpHost = QStringLiteral("127.0.0.1");
    configuration.tcpPort = port;
    receiver.setConfiguration(configuration);
    receiver.startConnectionPolling({});

    QTRY_VERIFY_WITH_TIMEOUT(receiver.errorMessage().startsWith(QStringLiteral("Failed to open the receiver: ")), 10000);
    QVERIFY2(receiver.errorMessage().endsWith(QStringLiteral(". Reconnecting automatically.")), qPrintable(receiver.errorMessage()));
    QVERIFY(receiver.policy()->armed());
    // A second session proves that the retry took place and was not merely announced in the
    // message.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sessionCounter() >= 2, 10000);
    receiver.shutdown();
    // Shutting down must also disarm the policy, or it would go on opening sessions.
    QVERIFY(!receiver.policy()->armed());
}

QTEST_GUILESS_MAIN(GPSReceiverRelayTest)
#include "tst_GPSReceiverRelay.moc"
