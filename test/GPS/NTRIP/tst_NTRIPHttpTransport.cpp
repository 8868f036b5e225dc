// The correction stream of a mountpoint over real sockets, with its timers on a manual clock:
// RTCM frames cut from the stream and filtered by the whitelist, the 10 s answer time-out, the
// 30 s data watchdog, one failure and then silence, and NMEA sentences sent up to the caster.

#include "ManualRuntimeScheduler.h"
#include "NTRIPTestCasters.h"
#include "NTRIPTransport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include "MoxTestMain.h"

using Kind = NTRIPErrors::NTRIPError;
using namespace NTRIPTestCasters;

namespace HttpTransportTest {

/// One valid frame of the fixture stream.
struct FixtureFrame
{
    QByteArray bytes;
    int messageNumber = 0;
};

/// What a transport said.
struct TransportRecorder
{
    int connections = 0;
    QList<RTCMDecodedFrame> frames;
    QList<NTRIPFailure> failures;
    QStringList pins;

    void attach(NTRIPTransport *transport)
    {
        QObject::connect(transport, &NTRIPTransport::connected, transport, [this] { ++connections; });
        QObject::connect(transport, &NTRIPTransport::correctionFrameReceived, transport,
                         [this](const RTCMDecodedFrame &frame) { frames << frame; });
        QObject::connect(transport, &NTRIPTransport::error, transport, [this](const NTRIPFailure &f) { failures << f; });
        QObject::connect(transport, &NTRIPTransport::certificatePinned, transport, [this](const QString &pin) { pins << pin; });
    }

    QList<int> numbers() const
    {
        QList<int> result;
        for (const RTCMDecodedFrame &frame : frames) {
            result << frame.messageNumber;
        }
        return result;
    }
};

NTRIPConnectionConfig streamConfigFor(quint16 port, const QString &mountpoint)
{
    NTRIPConnectionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.mountpoint = mountpoint;
    return config;
}

} // namespace HttpTransportTest

using namespace HttpTransportTest;

class NTRIPHttpTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixtureFramesArriveInOrder();
    void whitelistFiltersAndChangesLive();
    void stoppedDuringConnectedEmitsNothing();
    void silentCasterTripsTheWatchdog();
    void textOnlyCasterTripsTheWatchdog();
    void watchdogCountsFromTheLastValidFrame();
    void noAnswerTimesOut();
    void drippingHeadersTimeOut();
    void endOfStreamIsReportedOnce();
    void nmeaSentencesReachTheCaster();
    void invalidConfigurationFailsAtOnce();
    void wrongPasswordAtStr2StrIsAnAuthenticationFailure();

private:
    QList<int> _numbers(int first, int count) const;
    void _feedPaced(Str2StrCaster &caster, const QByteArray &bytes);

    QTemporaryDir _dir;
    QString _streamPath;
    QByteArray _cleanStream;
    QList<FixtureFrame> _frames;
};

void NTRIPHttpTransportTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QVERIFY2(!python.isEmpty(), "python3 with crcmod (Debian python3-crcmod) is needed");
    _streamPath = _dir.filePath(QStringLiteral("stream.bin"));
    const QString manifestPath = _dir.filePath(QStringLiteral("manifest.txt"));
    const QString cleanPath = _dir.filePath(QStringLiteral("clean.bin"));
    run(python, {qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/RTCM/make_rtcm_stream.py"), _streamPath,
                 manifestPath, cleanPath});
    QFile stream(_streamPath);
    QFile manifest(manifestPath);
    QFile clean(cleanPath);
    QVERIFY(stream.open(QIODevice::ReadOnly) && manifest.open(QIODevice::ReadOnly) && clean.open(QIODevice::ReadOnly));
    const QByteArray streamBytes = stream.readAll();
    _cleanStream = clean.readAll();
    for (const QByteArray &line : manifest.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3) {
            _frames.append({streamBytes.mid(fields[0].toLongLong(), fields[1].toLongLong()), fields[2].toInt()});
        }
    }
    QVERIFY(_frames.size() > 100);
}

// Every valid frame of a stream laced with junk and broken frames, in order, byte for byte.
void NTRIPHttpTransportTest::fixtureFramesArriveInOrder()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _streamPath}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("ICY")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.frames.size(), _frames.size(), 20000);
    QCOMPARE(recorder.connections, 1);
    QVERIFY(recorder.failures.isEmpty());
    for (int i = 0; i < _frames.size(); ++i) {
        QCOMPARE(recorder.frames[i].data, _frames[i].bytes);
        QCOMPARE(recorder.frames[i].messageNumber, _frames[i].messageNumber);
        QVERIFY(recorder.frames[i].valid && !recorder.frames[i].filtered);
    }
}

QList<int> NTRIPHttpTransportTest::_numbers(int first, int count) const
{
    QList<int> numbers;
    for (int i = first; i < first + count; ++i) {
        numbers << _frames[i].messageNumber;
    }
    return numbers;
}

// str2str passes on what its input gives it in small cycles; a burst larger than its buffers
// would be cut, so the stream goes in in pieces.
void NTRIPHttpTransportTest::_feedPaced(Str2StrCaster &caster, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size(); at += 4096) {
        caster.feed(bytes.mid(at, 4096));
        QTest::qWait(20);
    }
}

void NTRIPHttpTransportTest::whitelistFiltersAndChangesLive()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPConnectionConfig config = streamConfigFor(caster.port(), QStringLiteral("MNT"));
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("pw");
    NTRIPHttpTransport transport(config, {1005, 1077}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);

    QList<int> expected;
    for (const FixtureFrame &frame : std::as_const(_frames)) {
        if (frame.messageNumber == 1005 || frame.messageNumber == 1077) {
            expected << frame.messageNumber;
        }
    }
    _feedPaced(caster, _cleanStream);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.frames.size(), expected.size(), 20000);
    QCOMPARE(recorder.numbers(), expected);

    // Filtered frames still count as corrections: 25 s later the watchdog is satisfied.
    scheduler.advanceMs(25000);
    QVERIFY(recorder.failures.isEmpty());

    // Emptied at run time: the next frames all pass.
    recorder.frames.clear();
    transport.setRtcmWhitelist({});
    _feedPaced(caster, _cleanStream);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.frames.size(), _frames.size(), 20000);
    QCOMPARE(recorder.numbers(), _numbers(0, _frames.size()));
    QVERIFY(recorder.failures.isEmpty());
}

// The status line and the stream arrive in one read; stopping on connected drops all of it.
void NTRIPHttpTransportTest::stoppedDuringConnectedEmitsNothing()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _streamPath}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("ICY")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    connect(&transport, &NTRIPTransport::connected, &transport, [&transport] { transport.stop(); });
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);
    caster.stop();
    QTest::qWait(300);
    scheduler.advanceMs(60000);
    QVERIFY(recorder.frames.isEmpty());
    QVERIFY(recorder.failures.isEmpty());
}

void NTRIPHttpTransportTest::silentCasterTripsTheWatchdog()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("SILENT")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);
    scheduler.advanceMs(29999);
    QVERIFY(recorder.failures.isEmpty());
    scheduler.advanceMs(1);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::DataWatchdog);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("No data received for 30 seconds"));

    // Exactly one failure: the caster going away afterwards says nothing more.
    caster.stop();
    QTest::qWait(300);
    scheduler.advanceMs(60000);
    QCOMPARE(recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::textOnlyCasterTripsTheWatchdog()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("TEXT")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);
    scheduler.advanceMs(30000);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::DataWatchdog);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("No valid RTCM corrections received"));
}

void NTRIPHttpTransportTest::watchdogCountsFromTheLastValidFrame()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPConnectionConfig config = streamConfigFor(caster.port(), QStringLiteral("MNT"));
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("pw");
    NTRIPHttpTransport transport(config, {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);
    scheduler.advanceMs(20000);
    caster.feed(_frames.first().bytes);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.frames.size(), 1, 20000);
    scheduler.advanceMs(29999);
    QVERIFY(recorder.failures.isEmpty());
    scheduler.advanceMs(1);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::DataWatchdog);
}

void NTRIPHttpTransportTest::noAnswerTimesOut()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("NOANSWER")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTest::qWait(200);
    scheduler.advanceMs(9999);
    QVERIFY(recorder.failures.isEmpty());
    scheduler.advanceMs(1);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::ConnectionTimeout);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("Connection timeout"));
    QCOMPARE(recorder.connections, 0);
}

// A caster that keeps the header block open a byte at a time never gets past the time-out.
void NTRIPHttpTransportTest::drippingHeadersTimeOut()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("DRIP")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_VERIFY_WITH_TIMEOUT(caster.output().contains("DRIPPING"), 20000);
    QTest::qWait(300); // a few bytes of the header arrive meanwhile
    scheduler.advanceMs(10000);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::ConnectionTimeout);
    QCOMPARE(recorder.connections, 0);
    QTest::qWait(200);
    QCOMPARE(recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::endOfStreamIsReportedOnce()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _streamPath}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("ICY")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.frames.size(), _frames.size(), 20000);
    caster.stop();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.failures.size(), 1, 20000);
    QCOMPARE(recorder.failures.first().kind, Kind::ServerDisconnected);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("NTRIP correction stream ended"));
    scheduler.advanceMs(60000);
    QCOMPARE(recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::nmeaSentencesReachTheCaster()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(caster.port(), QStringLiteral("SILENT")), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    const QByteArray early = "$GPGGA,early*00\r\n";
    transport.sendNMEA(early); // nothing to send it on yet
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.connections, 1, 20000);
    const QByteArray gga = "$GPGGA,120000.00,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    transport.sendNMEA(gga);
    transport.sendNMEA(gga);
    QTRY_COMPARE_WITH_TIMEOUT(caster.upstream(), gga + gga, 20000);
    transport.stop();
    transport.sendNMEA(gga);
    QTest::qWait(200);
    QCOMPARE(caster.upstream(), gga + gga);
    QVERIFY(recorder.failures.isEmpty());
}

void NTRIPHttpTransportTest::invalidConfigurationFailsAtOnce()
{
    ManualRuntimeScheduler scheduler;
    NTRIPHttpTransport transport(streamConfigFor(2101, QString()), {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, Kind::InvalidConfig);
    QCOMPARE(recorder.failures.first().message, QStringLiteral("Select a mountpoint before connecting"));
    scheduler.advanceMs(60000);
    QCOMPARE(recorder.failures.size(), 1);
}

// str2str answers a wrong password with a bare status line and closes: that is an
// authentication failure, not a time-out.
void NTRIPHttpTransportTest::wrongPasswordAtStr2StrIsAnAuthenticationFailure()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    ManualRuntimeScheduler scheduler;
    NTRIPConnectionConfig config = streamConfigFor(caster.port(), QStringLiteral("MNT"));
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("wrong");
    NTRIPHttpTransport transport(config, {}, nullptr, &scheduler);
    TransportRecorder recorder;
    recorder.attach(&transport);
    transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.failures.size(), 1, 20000);
    QCOMPARE(recorder.failures.first().kind, Kind::AuthFailed);
    scheduler.advanceMs(60000);
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.connections, 0);
}

QTEST_GUILESS_MAIN(NTRIPHttpTransportTest)
#include "tst_NTRIPHttpTransport.moc"
