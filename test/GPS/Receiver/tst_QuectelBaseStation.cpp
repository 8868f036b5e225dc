// The Quectel LG290P base station end to end: the receiver worker drives a scripted LG290P
// (quectel_peer.py, a Python process) over a socat pseudo-terminal pair. The peer logs every
// command it heard and every RTCM frame it sent; whether anything reached its flash is read
// from that log.

#include "GPSPeerRun.h"
#include "GPSReceiverConfiguration.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

using namespace GPSTestReceiver;

namespace {

struct QuectelPeerLog
{
    QList<QByteArray> commands;
    QList<QByteArray> rtcm;

    /// Commands that change the receiver: writes, flash saves and restarts.
    QList<QByteArray> changing() const
    {
        QList<QByteArray> found;
        for (const QByteArray &body : commands) {
            if (body.contains(",W") || body == "PQTMSAVEPAR" || body == "PQTMSRR") {
                found.append(body);
            }
        }
        return found;
    }

    static QuectelPeerLog read(const QString &path)
    {
        QuectelPeerLog log;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return log;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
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

struct QuectelRun : BaseStationRun
{
    explicit QuectelRun(QStringList peerArgs) : BaseStationRun(QStringLiteral("quectel_peer.py"), GPSType::quectel, std::move(peerArgs)) {}

    QuectelPeerLog peerLog() const { return QuectelPeerLog::read(logPath); }
};

/// The session the receiver settings ask for: a 3 s survey-in, with or without the operator's
/// permission to save to the receiver's flash for this connection.
GPSSessionConfig surveyIn(bool allowFlashSave)
{
    GPSReceiverConfiguration settings;
    settings.manufacturer = 6;
    settings.baseStation.mode = GPSBaseSurveyIn{2.5, 3};
    return settings.sessionConfig(GPSType::quectel, 0, allowFlashSave);
}

} // namespace

class QuectelBaseStationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roverWithoutConsentIsLeftAlone();
    void roverWithConsentBecomesABase();
};

void QuectelBaseStationTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import crcmod")});
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY2(probe.exitCode() == 0, "python3-crcmod is needed (tools/install-deps.sh)");
}

void QuectelBaseStationTest::roverWithoutConsentIsLeftAlone()
{
    QuectelRun run({QStringLiteral("--role"), QStringLiteral("1")});
    QVERIFY(run.start(surveyIn(false)));

    QTRY_VERIFY_WITH_TIMEOUT(!run.log->of(QStringLiteral("error")).isEmpty(), 15000);
    const QVariantList error = run.log->of(QStringLiteral("error")).first();
    QCOMPARE(error.value(0).value<GPSConnectionError>(), GPSConnectionError::ConsentRequired);
    QVERIFY2(error.value(1).toString().contains(QStringLiteral("LG290P role mismatch")), qPrintable(error.value(1).toString()));
    QVERIFY(run.log->of(QStringLiteral("ready")).isEmpty());

    const QuectelPeerLog peer = run.peerLog();
    QVERIFY(peer.commands.contains("PQTMCFGRCVRMODE,R"));
    QVERIFY2(peer.changing().isEmpty(), peer.changing().join(' ').constData());
}

void QuectelBaseStationTest::roverWithConsentBecomesABase()
{
    QuectelRun run({QStringLiteral("--role"), QStringLiteral("1")});
    QVERIFY(run.start(surveyIn(true)));

    QTRY_VERIFY_WITH_TIMEOUT(run.log->of(QStringLiteral("rtcm")).size() >= 2 || !run.log->of(QStringLiteral("error")).isEmpty(), 20000);
    QVERIFY2(run.log->of(QStringLiteral("error")).isEmpty(), qPrintable(run.log->of(QStringLiteral("error")).value(0).value(1).toString()));
    QCOMPARE(run.log->of(QStringLiteral("ready")).size(), 1);
    QCOMPARE(run.log->of(QStringLiteral("ready")).first().first().toString(), QStringLiteral("LG290P03AANR01A03S"));

    // Role and survey were written, saved and checked across restarts, in that order.
    const QuectelPeerLog peer = run.peerLog();
    QCOMPARE(peer.changing().mid(0, 7), (QList<QByteArray>{"PQTMSRR", "PQTMCFGRCVRMODE,W,2", "PQTMSAVEPAR", "PQTMSRR",
                                                            "PQTMCFGSVIN,W,1,3,2.500000000,0,0,0", "PQTMSAVEPAR", "PQTMSRR"}));

    // The survey ran to valid (across the end of the peer's GPS week), and only then did
    // corrections pass, byte for byte the peer's.
    const int validAt = run.log->indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) {
        return args.value(0).value<GPSSurveyReport>().valid;
    });
    QVERIFY(validAt >= 0);
    QVERIFY(run.log->indexOfFirst(QStringLiteral("rtcm")) > validAt);
    const QList<QVariantList> passed = run.log->of(QStringLiteral("rtcm"));
    QVERIFY(peer.rtcm.size() >= passed.size());
    for (int i = 0; i < passed.size(); ++i) {
        QCOMPARE(passed[i].value(0).toByteArray(), peer.rtcm[i]);
    }
}

QTEST_GUILESS_MAIN(QuectelBaseStationTest)
#include "tst_QuectelBaseStation.moc"
