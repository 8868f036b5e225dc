// The telemetry log survives a killed station: the program itself runs with a vehicle on its
// auto-connect UDP port; the temporary log must appear on disk and take the vehicle's messages
// without anybody asking the program for it, keep them through a kill -9, and be saved to the
// "Telemetry" folder when the program starts again.

#include "MAVLinkLib.h"
#include "ScriptedVehicle.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

#include <csignal>

namespace TelemetryLogCrashTest {

/// A home of its own for the program: settings that put its auto-connect link on a free port
/// and its save folder in the home.
struct ProgramHome {
    QTemporaryDir home;
    QTemporaryDir runtime;
    quint16 udpPort = 0;

    QString savePath() const { return home.path() + QStringLiteral("/save"); }
    QString telemetryFolder() const { return savePath() + QStringLiteral("/Telemetry"); }

    bool writeSettings()
    {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, 0)) {
            return false;
        }
        udpPort = probe.localPort();
        const QString ini = home.path() + QStringLiteral("/.config/Reruzaraz/DroviStation Daily.ini");
        if (!QDir().mkpath(QFileInfo(ini).path()) || !QDir().mkpath(telemetryFolder())) {
            return false;
        }
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(QStringLiteral("[General]\nSettingsVersion=9\nsavePath=%2\ntelemetrySave=true\ntelemetrySaveNotArmed=true\n\n"
                                  "[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%1\n")
                       .arg(udpPort)
                       .arg(savePath())
                       .toUtf8());
        return true;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.remove(QStringLiteral("MOX_CRASH_DUMP_DIR"));
        return e;
    }

    /// Files of the program's home with this suffix, found by listing the folders.
    QStringList filesEndingWith(const QString &suffix) const
    {
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(suffix)) {
                files.append(path);
            }
        }
        return files;
    }
};

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Starts the program and waits until its event loop runs.
bool startProgram(QProcess &process, const ProgramHome &home, QByteArray &output)
{
    process.setProcessEnvironment(home.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(qEnvironmentVariable("DROVISTATION_BIN"), {QStringLiteral("--allow-multiple")});
    if (!process.waitForStarted(10000)) {
        return false;
    }
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        output += process.readAll();
        if (output.contains("Starting application event loop")) {
            return true;
        }
    }
    return false;
}

/// Ends a program still running when the test ends, however it ends.
struct ProgramGuard {
    QProcess &process;
    ~ProgramGuard();
};

void endProgram(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(pid_t(process.processId()), SIGINT);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

ProgramGuard::~ProgramGuard()
{
    endProgram(process);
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
    ProgramHome home;
    QVERIFY(home.home.isValid() && home.runtime.isValid());
    QVERIFY(home.writeSettings());

    QProcess station;
    ProgramGuard stationGuard{station};
    QByteArray output;
    QVERIFY2(startProgram(station, home, output), output.constData());

    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 200;
    ScriptedVehicle vehicle(options);
    vehicle.setArmed(true);
    QVERIFY(vehicle.startUdp(home.udpPort));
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
        const QStringList logs = home.filesEndingWith(QStringLiteral(".mavlink"));
        if (logs.size() == 1 && fileContent(logs.first()).contains(markerFrame)) {
            tempLog = logs.first();
            break;
        }
    }
    output += station.readAll();
    QVERIFY2(!tempLog.isEmpty(), "the temporary log never held the vehicle's latest message on disk");
    QVERIFY(QFileInfo(tempLog).absolutePath().endsWith(QStringLiteral("/TelemetryTemp")));

    // Killed: nothing more is written, what is on disk stays.
    ::kill(pid_t(station.processId()), SIGKILL);
    QVERIFY(station.waitForFinished(20000));
    QCOMPARE(station.exitStatus(), QProcess::CrashExit);
    vehicle.stop();
    const QByteArray left = fileContent(tempLog);
    QVERIFY(left.contains(markerFrame));
    QVERIFY(home.filesEndingWith(QStringLiteral(".tlog")).isEmpty());

    // The next start saves it.
    QProcess again;
    ProgramGuard againGuard{again};
    output.clear();
    QVERIFY2(startProgram(again, home, output), output.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(QDir(home.telemetryFolder()).entryList({QStringLiteral("*.tlog")}, QDir::Files).size() == 1,
                              (output += again.readAll(), output.constData()), 30000);
    const QString saved = QDir(home.telemetryFolder()).filePath(QDir(home.telemetryFolder()).entryList({QStringLiteral("*.tlog")}, QDir::Files).first());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(tempLog), 30000);
    endProgram(again);
    QCOMPARE(fileContent(saved), left);
    // Records: big-endian microseconds of this century, then the frame.
    const quint64 firstTimestamp = qFromBigEndian<quint64>(left.constData());
    QVERIFY(firstTimestamp > quint64(1600000000) * 1000000 && firstTimestamp < quint64(4000000000) * 1000000);
}

QTEST_GUILESS_MAIN(tst_TelemetryLogCrash)
#include "tst_TelemetryLogCrash.moc"
