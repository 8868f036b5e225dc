// The telemetry log survives a killed station: the program itself runs with a vehicle on its
// auto-connect UDP port; the temporary log must appear on disk and take the vehicle's messages
// without anybody asking the program for it, keep them through a kill -9, and be saved to the
// "Telemetry" folder when the program starts again.

#include "MAVLinkLib.h"
#include "ScriptedVehicle.h"
#include "StationProcess.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDirIterator>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

namespace TelemetryLogCrashTest {

QString savePath(const StationProcess &station)
{
    return station.homePath() + QStringLiteral("/save");
}

QString telemetryFolder(const StationProcess &station)
{
    return savePath(station) + QStringLiteral("/Telemetry");
}

/// Settings that put the program's auto-connect link on a free port and its save folder in its
/// home; gives the port, 0 on failure.
quint16 writeSettings(StationProcess &station)
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0) || !QDir().mkpath(telemetryFolder(station))) {
        return 0;
    }
    const quint16 port = probe.localPort();
    const bool written = station.writeSettings(
        QStringLiteral("[General]\nSettingsVersion=9\nsavePath=%2\ntelemetrySave=true\ntelemetrySaveNotArmed=true\n\n"
                       "[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%1\n")
            .arg(port)
            .arg(savePath(station))
            .toUtf8());
    return written ? port : 0;
}

/// Files under the folder with this suffix, found by listing the folders.
QStringList filesEndingWith(const QString &folder, const QString &suffix)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix)) {
            files.append(path);
        }
    }
    return files;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace TelemetryLogCrashTest

using namespace TelemetryLogCrashTest;

class tst_TelemetryLogCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedStationLeavesItsLogForTheNextStart();

private:
    QByteArray _attitude(ScriptedVehicle &vehicle, uint32_t marker)
    {
        mavlink_message_t message;
        mavlink_msg_attitude_pack_chan(vehicle.options().systemId, 1, vehicle.channel(), &message, marker, 0.1f, 0.2f, 0.3f, 0, 0, 0);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    }
};

void tst_TelemetryLogCrash::initTestCase()
{
    QVERIFY2(QFileInfo::exists(qEnvironmentVariable("DROVISTATION_BIN")), "DROVISTATION_BIN must name the program");
}

void tst_TelemetryLogCrash::killedStationLeavesItsLogForTheNextStart()
{
    StationProcess station;
    const quint16 udpPort = writeSettings(station);
    QVERIFY(udpPort != 0);
    QVERIFY2(station.start(), station.output().constData());

    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 200;
    ScriptedVehicle vehicle(options);
    vehicle.setArmed(true);
    QVERIFY(vehicle.startUdp(udpPort));
    vehicle.sendHeartbeat();

    // The vehicle's telemetry; the log is looked for on disk only, never asked for.
    uint32_t marker = 1;
    QByteArray markerFrame;
    QString tempLog;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        markerFrame = _attitude(vehicle, marker++);
        vehicle.sendRaw(markerFrame);
        QTest::qWait(50);
        const QStringList logs = filesEndingWith(station.homePath(), QStringLiteral(".mavlink"));
        if (logs.size() == 1 && fileContent(logs.first()).contains(markerFrame)) {
            tempLog = logs.first();
            break;
        }
    }
    QVERIFY2(!tempLog.isEmpty(), "the temporary log never held the vehicle's latest message on disk");
    QVERIFY(QFileInfo(tempLog).absolutePath().endsWith(QStringLiteral("/TelemetryTemp")));

    // Killed: nothing more is written, what is on disk stays.
    QVERIFY(station.kill());
    vehicle.stop();
    const QByteArray left = fileContent(tempLog);
    QVERIFY(left.contains(markerFrame));
    QVERIFY(filesEndingWith(station.homePath(), QStringLiteral(".tlog")).isEmpty());

    // The next start, in the same home, saves it.
    QVERIFY2(station.start(), station.output().constData());
    const QDir telemetry(telemetryFolder(station));
    QTRY_VERIFY2_WITH_TIMEOUT(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).size() == 1, station.output().constData(), 30000);
    const QString saved = telemetry.filePath(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).first());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(tempLog), 30000);
    station.stop();
    QCOMPARE(fileContent(saved), left);
    // Records: big-endian microseconds of this century, then the frame.
    const quint64 firstTimestamp = qFromBigEndian<quint64>(left.constData());
    QVERIFY(firstTimestamp > quint64(1600000000) * 1000000 && firstTimestamp < quint64(4000000000) * 1000000);
}

QTEST_GUILESS_MAIN(tst_TelemetryLogCrash)
#include "tst_TelemetryLogCrash.moc"
