// The correction stream of a mountpoint over real sockets, with its timers on a manual clock:
// RTCM frames cut from the stream and filtered by the whitelist, the 10 s answer time-out, the
// 30 s data watchdog, one failure and then silence, and NMEA sentences sent up to the caster.

#include "ManualRuntimeScheduler.h"
#include "NTRIPFixtureStream.h"
#include "NTRIPTestCasters.h"
#include "NTRIPTransport.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QTest>

#include "MoxTestMain.h"

using Kind = NTRIPErrors::NTRIPError;
using namespace NTRIPTestCasters;

namespace HttpTransportTest {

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

/// rtklib's str2str: its one mountpoint with the user it knows and `password`.
NTRIPConnectionConfig str2strTransportConfig(quint16 port, const QString &password)
{
    NTRIPConnectionConfig config = streamConfigFor(port, QStringLiteral("MNT"));
    config.username = QStringLiteral("user");
    config.password = password;
    return config;
}

/// One transport on a manual clock with what it says (the transport goes first, the clock last).
struct TransportRig
{
    explicit TransportRig(const NTRIPConnectionConfig &config, const QList<int> &whitelist = {})
        : transport(config, whitelist, nullptr, &scheduler)
    {
        recorder.attach(&transport);
    }

    ManualRuntimeScheduler scheduler;
    TransportRecorder recorder;
    NTRIPHttpTransport transport;
};

} // namespace HttpTransportTest

using namespace HttpTransportTest;

class NTRIPHttpTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixtureFramesArriveInOrder();
    void whitelistFiltersAndChangesLive();
    void brokenFramesAreWarnedAboutSparingly();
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

    FixtureStream _stream;
};

void NTRIPHttpTransportTest::initTestCase()
{
    QVERIFY2(_stream.make(), "python3 with crcmod (Debian python3-crcmod) is needed");
}

// Every valid frame of a stream laced with junk and broken frames, in order, byte for byte.
void NTRIPHttpTransportTest::fixtureFramesArriveInOrder()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _stream.path}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("ICY")));
    rig.transport.start();
    // The broken frames are warned about one by one; hundreds of lines would bury the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("GPS.NTRIPHttpTransport.warning=false"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), _stream.frames.size(), 20000);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(rig.recorder.connections, 1);
    QVERIFY(rig.recorder.failures.isEmpty());
    for (int i = 0; i < _stream.frames.size(); ++i) {
        QCOMPARE(rig.recorder.frames[i].data, _stream.frames[i].bytes);
        QCOMPARE(rig.recorder.frames[i].messageNumber, _stream.frames[i].messageNumber);
        QVERIFY(rig.recorder.frames[i].valid && !rig.recorder.frames[i].filtered);
    }
}

namespace HttpTransportTest {
QStringList transportWarnings;
void recordTransportWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg) && (QByteArray(context.category) == "GPS.NTRIPHttpTransport")) {
        transportWarnings << message;
    }
}
} // namespace HttpTransportTest

// A caster sending broken frames by the dozen gets one warning, then one every few seconds at
// most with the count of what was dropped meanwhile; the good frames between still arrive.
void NTRIPHttpTransportTest::brokenFramesAreWarnedAboutSparingly()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    TransportRig rig(str2strTransportConfig(caster.port(), QStringLiteral("pw")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    const QByteArray good = _stream.frames.first().bytes;
    QByteArray broken = good;
    broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x5a);

    transportWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordTransportWarning);
    QByteArray burst;
    for (int i = 0; i < 20; ++i) {
        burst += broken;
    }
    caster.feed(burst + good);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), 1, 20000);
    const QStringList first = transportWarnings;

    rig.scheduler.advanceMs(NTRIPHttpTransport::invalidFrameWarningMs);
    caster.feed(broken + good);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), 2, 20000);
    qInstallMessageHandler(previous);

    QCOMPARE(first.size(), 1);
    QVERIFY2(first.first().contains(QStringLiteral("Invalid RTCM frame")), qPrintable(first.first()));
    QCOMPARE(transportWarnings.size(), 2);
    QVERIFY2(transportWarnings.last().contains(QStringLiteral("19 more dropped")), qPrintable(transportWarnings.last()));
    QVERIFY(rig.recorder.failures.isEmpty());
}

QList<int> NTRIPHttpTransportTest::_numbers(int first, int count) const
{
    QList<int> numbers;
    for (int i = first; i < first + count; ++i) {
        numbers << _stream.frames[i].messageNumber;
    }
    return numbers;
}

void NTRIPHttpTransportTest::whitelistFiltersAndChangesLive()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    TransportRig rig(str2strTransportConfig(caster.port(), QStringLiteral("pw")), {1005, 1077});
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);

    // Fed up to the last frame that passes: once it has arrived, every frame fed before it has
    // been read too, and none of this feed can arrive after the whitelist changes below.
    QList<int> expected;
    QByteArray throughLastPassing;
    QByteArray pending;
    for (const FixtureStream::Frame &frame : std::as_const(_stream.frames)) {
        pending += frame.bytes;
        if (frame.messageNumber == 1005 || frame.messageNumber == 1077) {
            expected << frame.messageNumber;
            throughLastPassing += pending;
            pending.clear();
        }
    }
    QVERIFY(_stream.clean.startsWith(throughLastPassing));
    caster.feedPaced(throughLastPassing);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), expected.size(), 20000);
    QCOMPARE(rig.recorder.numbers(), expected);

    // Filtered frames still count as corrections: 25 s later the watchdog is satisfied.
    rig.scheduler.advanceMs(25000);
    QVERIFY(rig.recorder.failures.isEmpty());

    // Emptied at run time: the next frames all pass.
    rig.recorder.frames.clear();
    rig.transport.setRtcmWhitelist({});
    caster.feedPaced(_stream.clean);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), _stream.frames.size(), 20000);
    QCOMPARE(rig.recorder.numbers(), _numbers(0, _stream.frames.size()));
    QVERIFY(rig.recorder.failures.isEmpty());
}

// The status line and the stream arrive in one read; stopping on connected drops all of it.
void NTRIPHttpTransportTest::stoppedDuringConnectedEmitsNothing()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _stream.path}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("ICY")));
    connect(&rig.transport, &NTRIPTransport::connected, &rig.transport, [&rig] { rig.transport.stop(); });
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    caster.stop();
    QTest::qWait(300);
    rig.scheduler.advanceMs(60000);
    QVERIFY(rig.recorder.frames.isEmpty());
    QVERIFY(rig.recorder.failures.isEmpty());
}

void NTRIPHttpTransportTest::silentCasterTripsTheWatchdog()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("SILENT")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    rig.scheduler.advanceMs(29999);
    QVERIFY(rig.recorder.failures.isEmpty());
    rig.scheduler.advanceMs(1);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::DataWatchdog);
    QCOMPARE(rig.recorder.failures.first().message, QStringLiteral("No data received for 30 seconds"));

    // Exactly one failure: the caster going away afterwards says nothing more.
    caster.stop();
    QTest::qWait(300);
    rig.scheduler.advanceMs(60000);
    QCOMPARE(rig.recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::textOnlyCasterTripsTheWatchdog()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("TEXT")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    rig.scheduler.advanceMs(30000);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::DataWatchdog);
    QCOMPARE(rig.recorder.failures.first().message, QStringLiteral("No valid RTCM corrections received"));
}

void NTRIPHttpTransportTest::watchdogCountsFromTheLastValidFrame()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    TransportRig rig(str2strTransportConfig(caster.port(), QStringLiteral("pw")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    rig.scheduler.advanceMs(20000);
    caster.feed(_stream.frames.first().bytes);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), 1, 20000);
    rig.scheduler.advanceMs(29999);
    QVERIFY(rig.recorder.failures.isEmpty());
    rig.scheduler.advanceMs(1);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::DataWatchdog);
}

void NTRIPHttpTransportTest::noAnswerTimesOut()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("NOANSWER")));
    rig.transport.start();
    QTest::qWait(200);
    rig.scheduler.advanceMs(9999);
    QVERIFY(rig.recorder.failures.isEmpty());
    rig.scheduler.advanceMs(1);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::ConnectionTimeout);
    QCOMPARE(rig.recorder.failures.first().message, QStringLiteral("Connection timeout"));
    QCOMPARE(rig.recorder.connections, 0);
}

// A caster that keeps the header block open a byte at a time never gets past the time-out.
void NTRIPHttpTransportTest::drippingHeadersTimeOut()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("DRIP")));
    rig.transport.start();
    QTRY_VERIFY_WITH_TIMEOUT(caster.output().contains("DRIPPING"), 20000);
    QTest::qWait(300); // a few bytes of the header arrive meanwhile
    rig.scheduler.advanceMs(10000);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::ConnectionTimeout);
    QCOMPARE(rig.recorder.connections, 0);
    QTest::qWait(200);
    QCOMPARE(rig.recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::endOfStreamIsReportedOnce()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw"), QStringLiteral("--stream"), _stream.path}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("ICY")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.frames.size(), _stream.frames.size(), 20000);
    caster.stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.failures.size(), 1, 20000);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::ServerDisconnected);
    QCOMPARE(rig.recorder.failures.first().message, QStringLiteral("NTRIP correction stream ended"));
    rig.scheduler.advanceMs(60000);
    QCOMPARE(rig.recorder.failures.size(), 1);
}

void NTRIPHttpTransportTest::nmeaSentencesReachTheCaster()
{
    NodeCaster caster;
    QVERIFY2(caster.start({QStringLiteral("--raw")}), "node is needed");
    TransportRig rig(streamConfigFor(caster.port(), QStringLiteral("SILENT")));
    const QByteArray early = "$GPGGA,early*00\r\n";
    rig.transport.sendNMEA(early); // nothing to send it on yet
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.connections, 1, 20000);
    const QByteArray gga = "$GPGGA,120000.00,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    rig.transport.sendNMEA(gga);
    rig.transport.sendNMEA(gga);
    QTRY_COMPARE_WITH_TIMEOUT(caster.upstream(), gga + gga, 20000);
    rig.transport.stop();
    rig.transport.sendNMEA(gga);
    QTest::qWait(200);
    QCOMPARE(caster.upstream(), gga + gga);
    QVERIFY(rig.recorder.failures.isEmpty());
}

void NTRIPHttpTransportTest::invalidConfigurationFailsAtOnce()
{
    TransportRig rig(streamConfigFor(2101, QString()));
    rig.transport.start();
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::InvalidConfig);
    QCOMPARE(rig.recorder.failures.first().message, QStringLiteral("Select a mountpoint before connecting"));
    rig.scheduler.advanceMs(60000);
    QCOMPARE(rig.recorder.failures.size(), 1);
}

// str2str answers a wrong password with a bare status line and closes: that is an
// authentication failure, not a time-out.
void NTRIPHttpTransportTest::wrongPasswordAtStr2StrIsAnAuthenticationFailure()
{
    Str2StrCaster caster;
    QVERIFY2(caster.start(), "rtklib's str2str is needed");
    TransportRig rig(str2strTransportConfig(caster.port(), QStringLiteral("wrong")));
    rig.transport.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder.failures.size(), 1, 20000);
    QCOMPARE(rig.recorder.failures.first().kind, Kind::AuthFailed);
    rig.scheduler.advanceMs(60000);
    QCOMPARE(rig.recorder.failures.size(), 1);
    QCOMPARE(rig.recorder.connections, 0);
}

QTEST_GUILESS_MAIN(NTRIPHttpTransportTest)
#include "tst_NTRIPHttpTransport.moc"
