// The u-blox base station end to end: the receiver worker drives a scripted u-blox receiver
// (ublox_peer.py, a Python process) over a socat pseudo-terminal pair. The peer checks the rate
// the station set through termios, logs every CFG-VALSET it accepted and every RTCM frame it sent.

#include "GPSReceiverWorker.h"
#include "GPSPeerRun.h"
#include "SerialGPSTransport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

using namespace GPSTestReceiver;

namespace {

// Puts the receiver worker through a survey-in base session against the scripted peer and judges
// it from two records: the signals the worker emitted, kept in order in the run's SignalLog, and
// the JSON lines the peer wrote, read back through PeerLog. Each test builds a run from its peer
// options, starts it and waits for a signal with a time limit. Only then does it compare the two
// records, so a test that reads the peer's log must first wait for a signal that proves the peer
// got that far.
struct PeerLog
{
    // One inner list per logged message, holding its keys in message order. The tests pick entries
    // by index, so both orders matter.
    QList<QList<quint32>> valsets;
    QList<QByteArray> rtcm;

    static PeerLog read(const QString &path)
    {
        PeerLog log;
        QFile file(path);
        // A log that cannot be opened reads as an empty one. The tests therefore check the number
        // of entries before they index into them.
        if (!file.open(QIODevice::ReadOnly)) {
            return log;
        }
        // The piece after the last newline is empty, and a line still being written does not
        // parse. Both give an empty object, which matches neither branch and is skipped.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.contains(QStringLiteral("valset"))) {
                QList<quint32> keys;
                for (const QJsonValue &key : entry.value(QStringLiteral("valset")).toArray()) {
                    // JSON numbers are doubles, and a double holds every 32-bit key exactly, so
                    // the cast loses nothing.
                    keys.append(quint32(key.toDouble()));
                }
                log.valsets.append(keys);
            } else if (entry.contains(QStringLiteral("rtcm"))) {
                log.rtcm.append(QByteArray::fromHex(entry.value(QStringLiteral("rtcm")).toString().toLatin1()));
            }
        }
        return log;
    }
};

/// The u-blox peer with its options.
struct UBXBaseStationRun : BaseStationRun
{
    explicit UBXBaseStationRun(QStringList peerArgs = {}) : BaseStationRun(QStringLiteral("ublox_peer.py"), GPSType::ublox, std::move(peerArgs)) {}
    // Reads the file anew on each call: the result is a snapshot, and frames logged later need
    // another call.
    PeerLog peerLog() const { return PeerLog::read(logPath); }
};

// Every test here uses this one configuration, so their outcomes differ only through the peer's
// options.
GPSSessionConfig surveyIn()
{
    GPSSessionConfig config;
    config.baseStation.mode = GPSBaseSurveyIn{2.0, 2};
    return config;
}

// Expands each base key into the two keys at offsets 1 and 3, in that order: 0x20910006 gives
// 0x20910007 and 0x20910009. Seven base keys thus stand for a message of fourteen.
QList<quint32> perPort(std::initializer_list<quint32> keys)
{
    QList<quint32> out;
    for (quint32 key : keys) {
        out << key + 1 << key + 3;
    }
    return out;
}

} // namespace

class UBXBaseStationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void surveyInBaseEndToEnd();
    void refusedReceivers_data();
    void refusedReceivers();
    void jammingKeyRefusedTakesTheFallback();
    void receiverFallingSilentIsADeviceError();
    void lateAcknowledgementOfTheRateChange();
};

// Qt Test runs this before the other tests and skips them when it fails, so a missing tool is
// reported once by name and not as a row of timeouts.
void UBXBaseStationTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import gps.ubx, crcmod")});
    // False when Python could not be started or hangs, so the exit code below is read only from a
    // process that ended. The import is the whole check: a missing module makes Python exit with a
    // nonzero code.
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY2(probe.exitCode() == 0, "python3-gps and python3-crcmod are needed (tools/install-deps.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpsdecode")).isEmpty(), "gpsdecode (gpsd-clients) is needed (tools/install-deps.sh)");
}

void UBXBaseStationTest::surveyInBaseEndToEnd()
{
    UBXBaseStationRun run;
    QVERIFY(run.start(surveyIn()));
    SignalLog &log = *run.log;

    // Twelve frames are two full rounds of the six-message set expected below, so 1005 is decoded
    // at least twice. An error also ends the wait, and the next check then shows its text at once.
    QTRY_VERIFY_WITH_TIMEOUT(log.of(QStringLiteral("rtcm")).size() >= 12 || !log.of(QStringLiteral("error")).isEmpty(), 40000);
    // value() returns an empty default for an index out of range, so the message can be built even
    // when there is no error.
    QVERIFY2(log.of(QStringLiteral("error")).isEmpty(), qPrintable(log.of(QStringLiteral("error")).value(0).value(1).toString()));
    QCOMPARE(log.of(QStringLiteral("ready")).size(), 1);
    QCOMPARE(log.of(QStringLiteral("ready")).first().first().toString(), QStringLiteral("ZED-F9P HPG 1.32"));

    // Detected at 38400, moved to 115200 (the peer only hears a command at its own rate).
    const PeerLog peer = run.peerLog();
    // Fourteen entries guarantee that the slice below is complete and that its indexes exist.
    QVERIFY(peer.valsets.size() >= 14);
    QCOMPARE(peer.valsets[1], (QList<quint32>{0x40520001}));
    // Plan A, the jamming probe and plan B in the order the receiver accepted them.
    const QList<QList<quint32>> plans = peer.valsets.mid(2, 11);
    QCOMPARE(plans[0], (QList<quint32>{0x10730004, 0x10770001, 0x10770004, 0x10770002, 0x10780001, 0x10780002, 0x10740004, 0x10780004}));
    QCOMPARE(plans[1], (QList<quint32>{0x10730005, 0x10770005}));
    QCOMPARE(plans[2], (QList<quint32>{0x20110011, 0x2011001C, 0x20110021, 0x30210001, 0x30210002, 0x20210003}));
    QCOMPARE(plans[3], (QList<quint32>{0x10220001, 0x10220002, 0x10220003, 0x10220004}));
    QCOMPARE(plans[4], (QList<quint32>{0x20140011}));
    QCOMPARE(plans[5], (QList<quint32>{0x10F60051}));
    QCOMPARE(plans[6], perPort({0x20910006, 0x20910033, 0x2091008D, 0x20910038, 0x20910015, 0x2091001A, 0x20910359}));
    QCOMPARE(plans[7], perPort({0x2091015F}));
    QCOMPARE(plans[8], perPort({0x20910634}));
    QCOMPARE(plans[9], perPort({0x20910047, 0x20910231, 0x209102A4}));

    // The high-precision position wins over NAV-PVT's.
    const auto position = log.of(QStringLiteral("position")).last().first().value<GPSPositionReport>();
    // 47.3977420 plus 0.000000037 degrees. QCOMPARE allows doubles a relative difference of about
    // 1e-12, while this small part is about 8e-10 of the value, so losing it still fails the test.
    QCOMPARE(position.latitude, 473977420 * 1e-7 + 37 * 1e-9);
    QCOMPARE(position.longitude, 85455940 * 1e-7 - 12 * 1e-9);
    QCOMPARE(position.horizontalAccuracy, float(142 * 0.0001));
    QCOMPARE(position.fixQuality, GPSFixQuality::Fix3D);

    // Survey progress up to valid; every RTCM frame after it, byte for byte the peer's, in order.
    const int firstValid = log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) {
        return args.first().value<GPSSurveyReport>().valid;
    });
    QVERIFY(firstValid >= 0);
    QVERIFY(log.indexOfFirst(QStringLiteral("survey")) < firstValid);
    QVERIFY(log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) { return args.first().value<GPSSurveyReport>().active; }) >= 0);
    QVERIFY(log.indexOfFirst(QStringLiteral("rtcm")) > firstValid);
    const auto received = log.of(QStringLiteral("rtcm"));
    const QList<QByteArray> sent = run.peerLog().rtcm;
    // The peer goes on sending, so its list may be longer. Only the part both lists have is
    // compared, from the first frame on.
    QVERIFY(sent.size() >= received.size());
    for (int i = 0; i < received.size(); ++i) {
        QCOMPARE(received[i].first().toByteArray(), sent[i]);
    }

    // gpsdecode reads the corrections passed on as the peer's second-by-second set, and 1005 places
    // the base at the position the survey ended on (the peer's NAV-SVIN mean, cm plus 0.1 mm parts).
    QByteArray passedOn;
    QList<int> expectedTypes;
    const QList<int> epoch{1005, 1077, 1087, 1097, 1127, 1230};
    for (int i = 0; i < received.size(); ++i) {
        passedOn += received[i].first().toByteArray();
        // The set repeats, so frame 7 must be of type epoch[1], 1077. This holds only if passing
        // on starts with a 1005, at the beginning of a set.
        expectedTypes.append(epoch[i % epoch.size()]);
    }
    const QList<QJsonObject> decoded = gpsdecodeRtcm(passedOn);
    QList<int> decodedTypes;
    for (const QJsonObject &frame : decoded) {
        decodedTypes.append(frame.value(QStringLiteral("type")).toInt());
    }
    // Comparing whole lists also catches a frame that gpsdecode could not read, since its type
    // would be absent.
    QCOMPARE(decodedTypes, expectedTypes);
    for (const QJsonObject &frame : decoded) {
        if (frame.value(QStringLiteral("type")).toInt() == 1005) {
            // 1005 carries coordinates in steps of 0.1 mm. A tolerance of 1e-6 m leaves room for
            // floating-point rounding but not for a difference of one step.
            QVERIFY(qAbs(frame.value(QStringLiteral("x")).toDouble() - 4277562.5303) < 1e-6);
            QVERIFY(qAbs(frame.value(QStringLiteral("y")).toDouble() - 642766.8396) < 1e-6);
            QVERIFY(qAbs(frame.value(QStringLiteral("z")).toDouble() - 4672174.3607) < 1e-6);
            QCOMPARE(frame.value(QStringLiteral("station_id")).toInt(), 0x12);
        }
    }

    QElapsedTimer stopping;
    stopping.start();
    run.worker->stop();
    // The wait is longer than the limit checked next, so a stop that takes three seconds fails
    // with its measured time and not as a bare timeout.
    QTRY_COMPARE_WITH_TIMEOUT(log.of(QStringLiteral("finished")).size(), 1, 5000);
    QVERIFY2(stopping.elapsed() < 2000, qPrintable(QString::number(stopping.elapsed())));
    // Counted after the worker finished, so an error raised by the stop itself is caught too.
    QCOMPARE(log.of(QStringLiteral("error")).size(), 0);
}

// Column names and types must match the QFETCH lines of refusedReceivers(). Each row pairs peer
// options with a part of the expected error text.
void UBXBaseStationTest::refusedReceivers_data()
{
    QTest::addColumn<QStringList>("peerArgs");
    QTest::addColumn<QString>("failure");
    QTest::newRow("NEO-M8N") << QStringList{QStringLiteral("--model"), QStringLiteral("m8n")}
                             << QStringLiteral("NEO-M8N cannot run as an RTK base station");
}

void UBXBaseStationTest::refusedReceivers()
{
    QFETCH(QStringList, peerArgs);
    QFETCH(QString, failure);
    UBXBaseStationRun run(peerArgs);
    QVERIFY(run.start(surveyIn()));
    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("error")).isEmpty(), 20000);
    const QVariantList error = run.log->of(QStringLiteral("error")).first();
    QVERIFY2(error.at(1).toString().contains(failure), qPrintable(error.at(1).toString()));
    // The refusal has to come before the receiver is announced as ready.
    QVERIFY(run.log->of(QStringLiteral("ready")).isEmpty());
}

void UBXBaseStationTest::jammingKeyRefusedTakesTheFallback()
{
    UBXBaseStationRun run({QStringLiteral("--nak-jamming")});
    QVERIFY(run.start(surveyIn()));
    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("ready")).isEmpty() || !run.log->of(QStringLiteral("error")).isEmpty(), 20000);
    QCOMPARE(run.log->of(QStringLiteral("error")).size(), 0);
    const PeerLog peer = run.peerLog();
    // More than eight entries means something was accepted after entry 7 as well, so the setup
    // went on past the fallback.
    QVERIFY(peer.valsets.size() > 8);
    // Entry 7 is plans[5] of the end to end test (2 + 5), where 0x10F60051 stands. The refused
    // message is not in the log, so the fallback takes its place.
    QCOMPARE(peer.valsets[7], (QList<quint32>{0x1041000D})); // CFG-ITFM-ENABLE right after plan A
}

void UBXBaseStationTest::receiverFallingSilentIsADeviceError()
{
    UBXBaseStationRun run({QStringLiteral("--silent-after"), QStringLiteral("1")});
    QVERIFY(run.start(surveyIn()));
    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("rtcm")).isEmpty() || !run.log->of(QStringLiteral("error")).isEmpty(), 40000);
    // The wait above also ends on an error. This check makes sure corrections were flowing before
    // the silence.
    QVERIFY(!run.log->of(QStringLiteral("rtcm")).isEmpty());
    QElapsedTimer silence;
    silence.start();
    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("error")).isEmpty(), 20000);
    const QVariantList error = run.log->of(QStringLiteral("error")).first();
    QCOMPARE(error.first().value<GPSConnectionError>(), GPSConnectionError::DeviceError);
    // Measured from the moment the first correction was noticed. The lower bound keeps a short gap
    // from passing as a lost device.
    QVERIFY2(silence.elapsed() > 2000, qPrintable(QString::number(silence.elapsed())));
}

void UBXBaseStationTest::lateAcknowledgementOfTheRateChange()
{
    // The receiver switches at once and acknowledges the rate change only later, at the new rate:
    // the station proves the change by reading the rate back and carries on.
    UBXBaseStationRun run({QStringLiteral("--late-ack")});
    QVERIFY(run.start(surveyIn()));
    // Corrections come at the end of the whole setup, so waiting for them shows that more than the
    // rate change succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("rtcm")).isEmpty() || !run.log->of(QStringLiteral("error")).isEmpty(), 40000);
    QVERIFY2(run.log->of(QStringLiteral("error")).isEmpty(), qPrintable(run.log->of(QStringLiteral("error")).value(0).value(1).toString()));
    QCOMPARE(run.log->of(QStringLiteral("ready")).size(), 1);
}

// Creates main() with a QCoreApplication, which gives the waits an event loop without needing a
// display.
QTEST_GUILESS_MAIN(UBXBaseStationTest)
#include "tst_UBXBaseStation.moc"
