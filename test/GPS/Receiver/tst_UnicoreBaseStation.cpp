// The Unicore base station end to end: the receiver worker drives a scripted UM980 (unicore_peer.py,
// a Python process signing its logs with python3-crcmod) over a socat pseudo-terminal pair.

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include "GPSPeerRun.h"

using namespace GPSTestReceiver;

namespace {

// Puts the receiver worker through an averaging base session against the scripted Unicore peer.
// One test follows a session that succeeds, from the first command to decoded corrections. The
// other takes peer options from a table, each of which must end the session with one exact error
// text. As evidence they use the worker's signals, kept in order in the run's SignalLog, and the
// commands and frames that UnicorePeerLog reads back from the peer's JSON lines.
struct UnicorePeerLog
{
    // Kept in the order logged, because the test compares the opening of the dialogue command by
    // command.
    QList<QByteArray> commands;
    QList<QByteArray> rtcm;

    static UnicorePeerLog read(const QString &path)
    {
        UnicorePeerLog log;
        QFile file(path);
        // An unreadable file gives an empty log, which then fails the comparison of commands.
        if (!file.open(QIODevice::ReadOnly)) {
            return log;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Empty or half-written lines parse to an empty object and match neither key, so they
            // are skipped.
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.contains(QStringLiteral("command"))) {
                log.commands.append(entry.value(QStringLiteral("command")).toString().toLatin1());
            } else if (entry.contains(QStringLiteral("rtcm"))) {
                log.rtcm.append(QByteArray::fromHex(entry.value(QStringLiteral("rtcm")).toString().toLatin1()));
            }
        }
        return log;
    }
};

struct UnicoreRun : BaseStationRun
{
    explicit UnicoreRun(QStringList peerArgs = {}) : BaseStationRun(QStringLiteral("unicore_peer.py"), GPSType::unicore, std::move(peerArgs)) {}
    // Reads the file at the time of the call. A copy kept by a test does not grow with the peer's
    // log.
    UnicorePeerLog peerLog() const { return UnicorePeerLog::read(logPath); }
};

// Both tests start from this configuration, so a failure in the table comes from the peer's
// options.
GPSSessionConfig averaging()
{
    GPSSessionConfig config;
    config.baseStation.mode = GPSBaseReceiverAveraging{1};
    return config;
}

// The second argument of the first error signal, which is its text. Without an error both value()
// calls fall back to defaults and the result is an empty string, so this can be called at any
// time.
QString firstError(const SignalLog &log)
{
    return log.of(QStringLiteral("error")).value(0).value(1).toString();
}

} // namespace

class UnicoreBaseStationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void averagingBaseEndToEnd();
    void baseFailures_data();
    void baseFailures();
};

void UnicoreBaseStationTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import crcmod")});
    // The exit code is meaningful only once the process has ended. This fails when Python does not
    // start or takes over ten seconds.
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY2(probe.exitCode() == 0, "python3-crcmod is needed (tools/install-deps.sh)");
}

void UnicoreBaseStationTest::averagingBaseEndToEnd()
{
    UnicoreRun run;
    QVERIFY(run.start(averaging()));
    SignalLog &log = *run.log;

    // An error ends the wait as well, so a failed session shows its text on the next line without
    // using up the 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(log.of(QStringLiteral("rtcm")).size() >= 3 || !log.of(QStringLiteral("error")).isEmpty(), 20000);
    QVERIFY2(log.of(QStringLiteral("error")).isEmpty(), qPrintable(firstError(log)));
    QCOMPARE(log.of(QStringLiteral("ready")).size(), 1);
    QCOMPARE(log.of(QStringLiteral("ready")).first().first().toString(), QStringLiteral("UM980 R4.10Build7923"));

    const UnicorePeerLog peer = run.peerLog();
    // Only the first eleven commands are fixed; what follows them is left open. With fewer
    // commands mid() returns a shorter list, and the comparison fails without reading past the
    // end. The order matters: each mode change is followed by a bare MODE before anything else is
    // sent.
    QCOMPARE(peer.commands.mid(0, 11), (QList<QByteArray>{"VERSIONA", "UNLOG", "MODE ROVER", "MODE", "GPGGA 1", "GPGST 1", "GPGSV 1", "GPGSA 1",
                                                          "MODE BASE TIME 1 0", "MODE", "BESTNAVXYZA 1"}));

    // Active while the receiver averages, valid at its position, and only then corrections.
    const int firstValid = log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) {
        return args.first().value<GPSSurveyReport>().valid;
    });
    QVERIFY(firstValid >= 0);
    QVERIFY(log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) { return args.first().value<GPSSurveyReport>().active; })
            < firstValid);
    QVERIFY(log.indexOfFirst(QStringLiteral("rtcm")) > firstValid);
    // The index counts entries of all signals, so it leads straight to the report. The second half
    // of an entry is the signal's argument list.
    const GPSSurveyReport done = log.entries[firstValid].second.first().value<GPSSurveyReport>();
    // 4269718.6162, 638113.7227, 4679792.6569 is 47.5° N 8.5° E 400 m (CartConvert).
    QVERIFY(qAbs(done.latitude - 47.5) < 1e-7);
    QVERIFY(qAbs(done.longitude - 8.5) < 1e-7);
    QVERIFY(qAbs(done.altitude - 400.0) < 1e-3);

    // The frames passed on are the peer's latest ones, byte for byte, and gpsdecode reads them.
    const auto received = log.of(QStringLiteral("rtcm"));
    QByteArray passedOn;
    for (const QVariantList &frame : received) {
        // Looked up by content and not by index, because the peer's log may also hold frames that
        // were not passed on.
        QVERIFY(peer.rtcm.contains(frame.first().toByteArray()));
        passedOn += frame.first().toByteArray();
    }
    const QList<QJsonObject> decoded = gpsdecodeRtcm(passedOn);
    // One decoded message per signal shows that each frame was passed on whole. It also ensures
    // that the list is not empty when first() is called below.
    QCOMPARE(decoded.size(), received.size());
    QCOMPARE(decoded.first().value(QStringLiteral("type")).toInt(), 1005);
}

// The column names are the ones baseFailures() fetches. The messages are compared in full, so a
// change of wording in the station has to be made here too.
void UnicoreBaseStationTest::baseFailures_data()
{
    QTest::addColumn<QStringList>("peerArgs");
    QTest::addColumn<QString>("message");

    // Build 7000 is below the 7923 that the message demands of a UM980.
    QTest::newRow("old firmware") << QStringList{QStringLiteral("--firmware"), QStringLiteral("R4.10Build7000")}
                                  << QStringLiteral("Unsupported Unicore receiver 'UM980' firmware 'R4.10Build7000'; requires UM980 R4.10Build7923+ or "
                                                    "UM982 R4.10Build7650+");
    QTest::newRow("base drifts") << QStringList{QStringLiteral("--jump-after"), QStringLiteral("10")}
                                 << QStringLiteral("Unicore base position was lost or changed");
    QTest::newRow("status stops") << QStringList{QStringLiteral("--quiet-after"), QStringLiteral("8")}
                                  << QStringLiteral("Unicore base status stopped arriving");
    QTest::newRow("time goes back") << QStringList{QStringLiteral("--go-back-after"), QStringLiteral("8")}
                                    << QStringLiteral("Unicore base status went back in time; the receiver may have restarted");
}

void UnicoreBaseStationTest::baseFailures()
{
    QFETCH(QStringList, peerArgs);
    QFETCH(QString, message);
    UnicoreRun run(peerArgs);
    QVERIFY(run.start(averaging()));
    SignalLog &log = *run.log;
    QTRY_VERIFY_WITH_TIMEOUT(!log.of(QStringLiteral("error")).isEmpty(), 20000);
    // Only the first error counts, so later ones that follow from it do not affect the result.
    QCOMPARE(firstError(log), message);
}

QTEST_GUILESS_MAIN(UnicoreBaseStationTest)
#include "tst_UnicoreBaseStation.moc"
