// The whole NTRIP road on loopback: the manager connects to the Node caster, every correction
// frame of the caster's stream goes through the correction manager to a scripted vehicle as
// GPS_RTCM_DATA, and the position goes up to the caster as GGA at the set interval, readable by
// an independent NMEA parser. The clock of the NTRIP side is a manual one.

#include "ManualRuntimeScheduler.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPManagerTestSupport.h"
#include "ScriptedVehicleRtcm.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace NTRIPTestCasters;
using namespace NTRIPManagerTestSupport;
using Status = NTRIPManager::ConnectionStatus;

// A single scenario that runs against real loopback sockets and a manual clock. Qt Test calls
// initTestCase() once, and cleanup() after the test function whether it passed or failed, so
// whatever must be torn down on an early return from a failed check is kept in members.
class NTRIPManagerRelayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void correctionsReachTheVehicleAndPositionsReachTheCaster();

private:
    /// What nmea-simple reads from each sentence, one JSON object a sentence.
    static QList<QJsonObject> _readByIndependentParser(const QList<QByteArray> &sentences);

    // Made once and read on both ends: its path feeds the caster and its frames give the bytes
    // expected at the vehicle.
    FixtureStream _stream;
    std::vector<std::unique_ptr<ScriptedVehicle>> _scripted;
    QList<SharedLinkConfigurationPtr> _links;
};

void NTRIPManagerRelayTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_NTRIPManagerRelay");
    QVERIFY2(_stream.make(), "python3 with crcmod (Debian python3-crcmod) is needed");
}

void NTRIPManagerRelayTest::cleanup()
{
    // Vehicles go first, while the links they talk to still exist, and the station is reset only
    // when this test holds neither.
    _scripted.clear();
    _links.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Runs the script once for all sentences, which go in on standard input, and reads its answers
// from standard output. A peer that does not start or finish in time gives an empty list, which
// the caller's check on the size turns into a failure.
QList<QJsonObject> NTRIPManagerRelayTest::_readByIndependentParser(const QList<QByteArray> &sentences)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Both the module path and the script path are built from this variable, so it must name the
    // root of the source tree.
    const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
    peer.setProcessEnvironment(environment);
    peer.start(node, {source + QStringLiteral("/test/GPS/Protocols/gga_peer.js")});
    if (!peer.waitForStarted(30000)) {
        return {};
    }
    for (const QByteArray &sentence : sentences) {
        // Trimming removes a CR LF the sentence may still carry, so each sentence is exactly one
        // line for the peer.
        peer.write(sentence.trimmed() + '\n');
    }
    // Gives the peer its end of input once the pending bytes are written; a reader that waits for
    // more would otherwise keep waitForFinished() waiting for its full 60 s.
    peer.closeWriteChannel();
    if (!peer.waitForFinished(60000)) {
        return {};
    }
    QList<QJsonObject> values;
    // The trim drops the final newline, which would otherwise add an empty object at the end. A
    // line that is not a JSON object also becomes an empty object, and its "ok" then reads as
    // false.
    for (const QByteArray &line : peer.readAllStandardOutput().trimmed().split('\n')) {
        values.append(QJsonDocument::fromJson(line).object());
    }
    return values;
}

void NTRIPManagerRelayTest::correctionsReachTheVehicleAndPositionsReachTheCaster()
{
    _links.append(VehicleTestSupport::connectUdp(QStringLiteral("NTRIP relay link")));
    QVERIFY(_links[0]);
    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 500;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicleRtcm *vehicleGnss = ScriptedVehicleRtcm::install(*scripted);
    QVERIFY(scripted->startUdp(static_cast<UDPConfiguration *>(_links[0].get())->localPort()));
    scripted->sendHeartbeat();
    // The vehicle exists only after its heartbeat has come in over UDP, and the corrections need a
    // vehicle to go to.
    QVERIFY(QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(1) != nullptr; }, 10000));
    // Only the owning pointer moves, not the vehicle itself, so vehicleGnss is not affected by
    // this.
    _scripted.push_back(std::move(scripted));

    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _stream.path}), "node is needed");

    // Declared before the two managers that keep its address, so it is destroyed after them.
    ManualRuntimeScheduler scheduler;
    GPSCorrectionManager corrections(nullptr, &scheduler);
    NTRIPManager manager(nullptr, &scheduler, {&corrections, nullptr});
    const QGeoCoordinate here(47.397742, 8.545594, 488.1);
    // The observation is stamped with the manual clock, the same one the manager runs on; only the
    // fix time inside the position info is wall-clock time.
    manager.setGgaPositionProvider(NTRIPGgaReporter::PositionSource::GCSPosition, [&scheduler, here]() {
        return std::optional<GPSObservation>(GPSObservation::fromPositionInfo(
            QGeoPositionInfo(here, QDateTime::currentDateTimeUtc()), GPSFixQuality::RTKFixed, scheduler.nowUs()));
    });
    NTRIPManager::Configuration configuration = enabledConfiguration(QStringLiteral("127.0.0.1"), caster.port(), QStringLiteral("PACED"));
    configuration.ggaIntervalMs = 2000;
    manager.setConfiguration(configuration);
    // Connected before init(), so that a source change during the start is counted too.
    QSignalSpy ggaSourceChanges(&manager, &NTRIPManager::ggaSourceChanged);
    manager.init();

    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStatus(), Status::Connected, 20000);
    QCOMPARE(manager.statusMessage(), QStringLiteral("Connected"));
    QCOMPARE(manager.securityWarning(), QString()); // no credentials

    // Every valid frame of the stream, junk and broken frames left out, reaches the vehicle.
    QByteArray expected;
    for (const FixtureStream::Frame &frame : std::as_const(_stream.frames)) {
        expected += frame.bytes;
    }
    // The message count is waited for because the stream arrives in real time. The byte count
    // after it equals the valid frames alone, so skipped junk does not count as received.
    QTRY_COMPARE_WITH_TIMEOUT(manager.connectionStats()->messagesReceived(), quint32(_stream.frames.size()), 20000);
    QCOMPARE(manager.connectionStats()->bytesReceived(), quint64(expected.size()));
    // The constant is in microseconds and advanceMs() takes milliseconds, hence the division.
    scheduler.advanceMs(GPSCorrectionManager::kRefreshDelayUs / 1000); // the selection is published after this
    QCOMPARE(corrections.state(), GPSCorrectionManager::State::Fresh);
    QCOMPARE(corrections.selectedStream().source, int(GPSCorrectionSettings::Ntrip));
    QCOMPARE(corrections.selectedStream().instanceId, QStringLiteral("ntrip://127.0.0.1:%1/PACED").arg(caster.port()));
    QCOMPARE(corrections.vehicleBytesSubmitted(), quint64(expected.size()));
    // The size is waited for first, since the datagrams arrive asynchronously; the next line then
    // compares content and order.
    QTRY_COMPARE_WITH_TIMEOUT(vehicleGnss->injectedBytes().size(), expected.size(), 20000);
    QCOMPARE(vehicleGnss->injectedBytes(), expected);
    QCOMPARE(vehicleGnss->droppedFragments(), 0);

    // One report at once, then one every 2 s of the manual clock (100 ms of which have passed).
    QTRY_COMPARE_WITH_TIMEOUT(caster.upstream().count("$GPGGA"), 1, 20000);
    QCOMPARE(manager.ggaSource(), NTRIPGgaReporter::displayName(NTRIPGgaReporter::PositionSource::GCSPosition));
    QVERIFY(ggaSourceChanges.count() >= 1);
    // 100 + 1899 = 1999 ms, one short of the interval. The real wait that follows gives a report
    // sent too early the time to reach the caster and be seen.
    scheduler.advanceMs(1899);
    QTest::qWait(200);
    QCOMPARE(caster.upstream().count("$GPGGA"), 1);
    // The 2000th millisecond makes the second report due.
    scheduler.advanceMs(1);
    QTRY_COMPARE_WITH_TIMEOUT(caster.upstream().count("$GPGGA"), 2, 20000);
    scheduler.advanceMs(2000);
    QTRY_COMPARE_WITH_TIMEOUT(caster.upstream().count("$GPGGA"), 3, 20000);

    QList<QByteArray> sentences;
    for (const QByteArray &line : caster.upstream().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            sentences.append(line.trimmed());
        }
    }
    // No other line may have gone upstream, only the three reports.
    QCOMPARE(sentences.size(), 3);
    const QList<QJsonObject> read = _readByIndependentParser(sentences);
    QCOMPARE(read.size(), 3);
    for (const QJsonObject &values : read) {
        QVERIFY2(values.value(QStringLiteral("ok")).toBool(), QJsonDocument(values).toJson().constData());
        // GGA carries degrees and decimal minutes, so the value comes back rounded: 47.397742 is
        // 47 degrees 23.86452 minutes. Rounding to four decimals of a minute costs at most 0.00005
        // / 60 = 8.3e-7 degrees, which still fits the tolerance.
        QVERIFY(std::abs(values.value(QStringLiteral("lat")).toDouble() - here.latitude()) < 1e-6);
        QVERIFY(std::abs(values.value(QStringLiteral("lon")).toDouble() - here.longitude()) < 1e-6);
    }

    // Disabling ends the session and withdraws the stream from the correction manager.
    configuration.enabled = false;
    manager.setConfiguration(configuration);
    scheduler.advanceMs(250);
    QCOMPARE(manager.connectionStatus(), Status::Disconnected);
    QVERIFY(!manager.transport());
    // Five more intervals pass on the manual clock; a report timer left running would raise the
    // count above 3.
    scheduler.advanceMs(10000);
    QTest::qWait(200);
    QCOMPARE(caster.upstream().count("$GPGGA"), 3);
}

QTEST_GUILESS_MAIN(NTRIPManagerRelayTest)
#include "tst_NTRIPManagerRelay.moc"
