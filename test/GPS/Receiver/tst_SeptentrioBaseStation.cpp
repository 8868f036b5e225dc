// The Septentrio base station end to end: the receiver worker drives a scripted Septentrio receiver
// (septentrio_peer.py, a Python process) over a socat pseudo-terminal pair. The peer logs every
// command line and every RTCM frame it sent and keeps its SBF output, which rtklib's convbin reads
// back as an independent check of the blocks' framing and CRC.

#include "GPSPeerRun.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

namespace SeptentrioBaseStationTests {

using namespace GPSTestReceiver;

/// The scripted Septentrio receiver on its port COM1 and a worker on the station end.
struct SeptentrioRun : BaseStationRun
{
    explicit SeptentrioRun(QStringList extra = {}) : BaseStationRun(QStringLiteral("septentrio_peer.py"), GPSType::septentrio, std::move(extra))
    {
        sbfPath = filePath(QStringLiteral("receiver.sbf"));
        peerArgs << QStringLiteral("--sbf") << sbfPath;
    }

    QStringList commands() const
    {
        QStringList lines;
        for (const QJsonObject &entry : peerEntries()) {
            if (entry.contains(QStringLiteral("command"))) {
                lines.append(entry.value(QStringLiteral("command")).toString());
            }
        }
        return lines;
    }

    /// RTCM frames the peer sent, split by whether its survey was done when they went out.
    QList<QByteArray> rtcmSent(bool surveyed) const
    {
        QList<QByteArray> frames;
        for (const QJsonObject &entry : peerEntries()) {
            if (entry.contains(QStringLiteral("rtcm")) && entry.value(QStringLiteral("surveyed")).toBool() == surveyed) {
                frames.append(QByteArray::fromHex(entry.value(QStringLiteral("rtcm")).toString().toLatin1()));
            }
        }
        return frames;
    }

    QString sbfPath;
};

GPSSessionConfig surveyIn()
{
    GPSSessionConfig config;
    config.baseStation.mode = GPSBaseSurveyIn{2.0, 2};
    return config;
}

bool anyOf(const SignalLog &log, const QString &name)
{
    return !log.of(name).isEmpty();
}

QString firstError(const SignalLog &log)
{
    return log.of(QStringLiteral("error")).value(0).value(1).toString();
}

class SeptentrioBaseStationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void surveyInBaseEndToEnd();
    void receiverFailures_data();
    void receiverFailures();
};

void SeptentrioBaseStationTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty(), "socat is needed (tools/install-deps.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("convbin")).isEmpty(), "convbin (rtklib) is needed (tools/install-deps.sh)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpsdecode")).isEmpty(), "gpsdecode (gpsd-clients) is needed (tools/install-deps.sh)");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import crcmod.predefined")});
    QVERIFY(probe.waitForFinished(10000));
    QVERIFY2(probe.exitCode() == 0, "python3-crcmod is needed (tools/install-deps.sh)");
}

void SeptentrioBaseStationTest::surveyInBaseEndToEnd()
{
    SeptentrioRun run;
    QVERIFY(run.start(surveyIn()));
    SignalLog &log = *run.log;

    QTRY_VERIFY_WITH_TIMEOUT(log.of(QStringLiteral("rtcm")).size() >= 3 || anyOf(log, QStringLiteral("error")), 20000);
    QVERIFY2(!anyOf(log, QStringLiteral("error")), qPrintable(firstError(log)));
    QCOMPARE(log.of(QStringLiteral("ready")).size(), 1);

    // The commands in the order the receiver took them: correction output cleared on every port,
    // then the port found from the prompt (COM1, so its rate too), then the survey-in base.
    const QStringList expected{
        QStringLiteral("setDataInOut,COM1,,-RTCMv3-RTCMv2-CMRv2"), QStringLiteral("setDataInOut,COM2,,-RTCMv3-RTCMv2-CMRv2"),
        QStringLiteral("setDataInOut,USB1,,-RTCMv3-RTCMv2-CMRv2"), QStringLiteral("setDataInOut,USB2,,-RTCMv3-RTCMv2-CMRv2"),
        QStringLiteral("setDataInOut,USB3,,-RTCMv3-RTCMv2-CMRv2"), QStringLiteral("setDataInOut,USB4,,-RTCMv3-RTCMv2-CMRv2"),
        QStringLiteral("setSBFOutput, Stream1, COM1, none, off"),  QStringLiteral("setCOMSettings, COM1, baud115200"),
        QStringLiteral("setDataInOut, COM1, Auto, SBF"),           QStringLiteral("setGeodeticDatum, WGS84"),
        QStringLiteral("setDataInOut, COM1, Auto, RTCMv3+SBF"),    QStringLiteral("setPVTMode, Static, All, auto"),
        QStringLiteral("setSBFOutput, Stream1, COM1, +PVTGeodetic, msec500")};
    QCOMPARE(run.commands(), expected);

    // Positions as the peer sent them (accuracy: its centimetres halved).
    const auto position = log.of(QStringLiteral("position")).last().first().value<GPSPositionReport>();
    QVERIFY(qAbs(position.latitude - 47.3977419) < 1e-9);
    QVERIFY(qAbs(position.longitude - 8.5455938) < 1e-9);
    QVERIFY(qAbs(position.altitudeMsl - (488.25 - 47.5)) < 1e-4);
    QCOMPARE(position.horizontalAccuracy, 0.6f);
    QCOMPARE(position.fixQuality, GPSFixQuality::Fix3D);

    // The survey runs, then becomes valid; corrections pass only after that, although the
    // receiver sent them from the start: byte for byte the ones it sent once surveyed, in order.
    const int firstValid = log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) {
        return args.first().value<GPSSurveyReport>().valid;
    });
    QVERIFY(firstValid >= 0);
    QVERIFY(log.indexOfFirst(QStringLiteral("survey"), [](const QVariantList &args) { return args.first().value<GPSSurveyReport>().active; })
            < firstValid);
    QVERIFY(log.indexOfFirst(QStringLiteral("rtcm")) > firstValid);
    QVERIFY(!run.rtcmSent(false).isEmpty());
    const QList<QByteArray> sent = run.rtcmSent(true);
    const auto received = log.of(QStringLiteral("rtcm"));
    QVERIFY(sent.size() >= received.size());
    QByteArray passedOn;
    for (int i = 0; i < received.size(); ++i) {
        QCOMPARE(received[i].first().toByteArray(), sent[i]);
        passedOn += received[i].first().toByteArray();
    }
    const QList<QJsonObject> decoded = gpsdecodeRtcm(passedOn);
    QCOMPARE(decoded.size(), received.size());
    QCOMPARE(decoded.first().value(QStringLiteral("type")).toInt(), 1005);
    QCOMPARE(decoded.first().value(QStringLiteral("station_id")).toInt(), 7);

    run.worker->stop();
    QTRY_COMPARE_WITH_TIMEOUT(log.of(QStringLiteral("finished")).size(), 1, 5000);
    QVERIFY(!anyOf(log, QStringLiteral("error")));

    // rtklib reads every block the receiver sent as an intact PVTGeodetic (block 4007, 96 bytes).
    QFile sbf(run.sbfPath);
    QVERIFY(sbf.open(QIODevice::ReadOnly));
    const qint64 blocks = sbf.size() / 96;
    QVERIFY(blocks >= 5);
    QProcess convbin;
    convbin.setWorkingDirectory(QFileInfo(run.sbfPath).path());
    convbin.start(QStandardPaths::findExecutable(QStringLiteral("convbin")),
                  {QStringLiteral("-r"), QStringLiteral("sbf"), run.sbfPath, QStringLiteral("-o"), QStringLiteral("out.obs"),
                   QStringLiteral("-trace"), QStringLiteral("3")});
    QVERIFY(convbin.waitForFinished(20000)); // its exit status is no guide: it may crash at the end with no observations
    QFile trace(QFileInfo(run.sbfPath).dir().filePath(QStringLiteral("convbin.trace")));
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(trace.readAll());
    QCOMPARE(qint64(text.count(QStringLiteral("decode_sbf: type=0fa7 len=96"))), blocks);
    QVERIFY(!text.contains(QStringLiteral("checksum error")));
}

void SeptentrioBaseStationTest::receiverFailures_data()
{
    QTest::addColumn<QStringList>("peerArgs");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("readyFirst");

    QTest::newRow("datum command refused") << QStringList{QStringLiteral("--refuse"), QStringLiteral("setGeodeticDatum")}
                                           << QStringLiteral("Septentrio receiver rejected 'setGeodeticDatum, WGS84'") << false;
    QTest::newRow("datum changes while running") << QStringList{QStringLiteral("--datum-after"), QStringLiteral("2")}
                                                 << QStringLiteral("Septentrio position datum is not WGS84/ITRS") << true;
}

void SeptentrioBaseStationTest::receiverFailures()
{
    QFETCH(QStringList, peerArgs);
    QFETCH(QString, failure);
    QFETCH(bool, readyFirst);
    SeptentrioRun run(peerArgs);
    QVERIFY(run.start(surveyIn()));
    QTRY_VERIFY_WITH_TIMEOUT(anyOf(*run.log, QStringLiteral("error")), 20000);
    QVERIFY2(firstError(*run.log).contains(failure), qPrintable(firstError(*run.log)));
    QCOMPARE(anyOf(*run.log, QStringLiteral("ready")), readyFirst);
    QVERIFY(!anyOf(*run.log, QStringLiteral("rtcm")));
}

} // namespace SeptentrioBaseStationTests

QTEST_GUILESS_MAIN(SeptentrioBaseStationTests::SeptentrioBaseStationTest)
#include "tst_SeptentrioBaseStation.moc"
