#pragma once

// The real program under measurement, started by a benchmark as the operator starts it: the
// DroviStation built beside the benchmark (or the one MOX_PROGRAM names) with a home, settings
// and runtime folder of its own, auto-connecting UDP on a port of its own, offscreen or shown on
// the X server MOX_PROGRAM_DISPLAY names; its CPU read from outside, from /proc and its CPU clock.

#include "BenchEventLoopWait.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>

#include <csignal>
#include <ctime>
#include <sys/prctl.h>
#include <unistd.h>

#include <vector>

namespace BenchProgramProcess {

using BenchEventLoopWait::waitUntil;

/// CPU time (user and system) in seconds from a /proc stat file.
inline double statCpuSeconds(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name (which is in parentheses and may hold spaces).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    return double(fields[11].toULongLong() + fields[12].toULongLong()) / double(sysconf(_SC_CLK_TCK));
}

/// The program's CPU time (all its threads, ended ones included) in seconds. Read from the
/// process's CPU clock, to the nanosecond: the stat file counts in clock ticks (10 ms), which
/// over a window of 100 000 messages is a tenth of a microsecond per message at each end.
inline double processCpuSeconds(qint64 pid)
{
    clockid_t clock = 0;
    timespec now{};
    if ((clock_getcpuclockid(pid_t(pid), &clock) == 0) && (clock_gettime(clock, &now) == 0)) {
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }
    return statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

/// The CPU time of the program's GUI thread (its main thread, whose id is the process id), to
/// the nanosecond from the scheduler's figures (in ticks from the stat file where there are none).
inline double guiThreadCpuSeconds(qint64 pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (schedstat.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qulonglong runNs = schedstat.readAll().split(' ').value(0).toULongLong(&ok);
        if (ok) {
            return double(runNs) / 1e9;
        }
    }
    return statCpuSeconds(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
}



inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    (void) probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

/// Whether no socket is bound to the UDP port (a bind that shares no address fails beside any).
inline bool udpPortFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

class Program
{
public:
    ~Program() { stop(); }

    bool start()
    {
        // MOX_PROGRAM_UDP_PORT fixes the program's port (for a packet capture beside the run).
        port = qEnvironmentVariableIsSet("MOX_PROGRAM_UDP_PORT") ? quint16(qEnvironmentVariableIntValue("MOX_PROGRAM_UDP_PORT")) : freeUdpPort();
        // The program shares its port (as its UDP links do): a program still bound to it, one left
        // from an earlier run or another capture's, would take some of the vehicle's datagrams and
        // hold a conversation of its own with the vehicle.
        if (!udpPortFree(port)) {
            failure = QStringLiteral("the program's UDP port %1 is bound already (a program left from an earlier run?)").arg(port);
            return false;
        }
        const QString ini = _home.path() + QStringLiteral("/.config/Reruzaraz/DroviStation Daily.ini");
        if (!QDir().mkpath(QFileInfo(ini).path())) {
            return false;
        }
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        // The first-start prompt would cover the fly view.
        file.write(QStringLiteral("[General]\nfirstRunPromptIdsShown=3\n%2\n[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%1\n").arg(port).arg(generalSettings).toUtf8());
        file.write(extraSettings.toUtf8());
        file.close();

        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), _home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.path() + QStringLiteral("/.config"));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/.cache"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), _home.path() + QStringLiteral("/.local/share"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime.path());
        // The map draws no tiles from the network while it is measured, unless the benchmark
        // serves them itself on loopback.
        if (tilesOffline) {
            e.insert(QStringLiteral("MOX_MAP_TILES_OFFLINE"), QStringLiteral("1"));
        } else {
            e.remove(QStringLiteral("MOX_MAP_TILES_OFFLINE"));
        }
        // MOX_PROGRAM_DISPLAY names an X server (an Xvfb) to show the program on, where it draws
        // through OpenGL as on a desktop; without it the program runs offscreen.
        const QString display = qEnvironmentVariable("MOX_PROGRAM_DISPLAY");
        if (display.isEmpty()) {
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            e.insert(QStringLiteral("DISPLAY"), display);
        }
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it) {
            e.insert(it.key(), it.value());
        }
        _process.setProcessEnvironment(e);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        // MOX_PROGRAM_OUTPUT names a file that takes a copy of the program's output (appended),
        // for a look at what it logged; MOX_PROGRAM_LOGGING names further logging categories.
        if (const QString copy = qEnvironmentVariable("MOX_PROGRAM_OUTPUT"); !copy.isEmpty()) {
            _outputCopy.setFileName(copy);
            (void) _outputCopy.open(QIODevice::Append | QIODevice::Text);
        }
        (void) QObject::connect(&_process, &QProcess::readyRead, [this]() {
            _output += _process.readAll();
            qsizetype end = 0;
            while ((end = _output.indexOf('\n')) >= 0) {
                const QByteArray line = _output.left(end);
                _output.remove(0, end + 1);
                if (_outputCopy.isOpen()) {
                    (void) _outputCopy.write(line + '\n');
                }
                if (line.contains("Starting application event loop")) {
                    _running = true;
                } else if (line.contains("Signalling initialConnectComplete")) {
                    ++connectsFinished;
                } else if (const qsizetype shown = line.indexOf("video picture "); shown >= 0) {
                    // The painted video output's picture in window pixels: "video picture <w>x<h>".
                    const QList<QByteArray> size = line.mid(shown + 14).trimmed().split(' ').value(0).split('x');
                    pictureSize = QSize(size.value(0).toInt(), size.value(1).toInt());
                } else if (line.contains("changed in the most frames")) {
                    frameReports.append(QString::fromUtf8(line));
                } else if (line.contains(" scene drawn") || line.contains(" scene kept")) {
                    // The map's frame trace: a frame, and whether the 3D view drew its scene again.
                    sceneFrames += line.contains(" scene drawn") ? 1 : 0;
                    if (keepFrameLines) {
                        frameLines.append(QString::fromUtf8(line));
                    }
                } else if (const qsizetype at = line.indexOf("rendered in "); at >= 0) {
                    // Qt's render loop timing (qt.scenegraph.time.renderloop): "... rendered in <ms>ms, ...",
                    // after the program's time of the line in seconds.
                    frameMs.push_back(line.mid(at + 12).split('m').value(0).toDouble());
                    frameEndS.push_back(line.trimmed().split(' ').value(0).toDouble());
                }
            }
        });
        // MOX_PROGRAM names another build of the program (an earlier one, to compare with).
        const QString program = qEnvironmentVariable("MOX_PROGRAM", QStringLiteral(MOX_PROGRAM_PATH));
        // The program leads a process group of its own, ended whole with it: one started through
        // a wrapper script would outlive the script's end and stay bound to the port. Out of the
        // terminal's group, it is ended with the benchmark too (an interrupted run).
        _process.setChildProcessModifier([]() {
            (void) ::setpgid(0, 0);
            (void) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        // The one log line the benchmark waits for: a vehicle's connect sequence has finished.
        _process.start(program, QStringList{QStringLiteral("--allow-multiple"),
                                            QStringLiteral("--logging:%1").arg((QStringList{QStringLiteral("Vehicle.InitialConnectStateMachine")} + extraLogging
                                                                                 + qEnvironmentVariable("MOX_PROGRAM_LOGGING").split(QLatin1Char(','), Qt::SkipEmptyParts))
                                                                                    .join(QLatin1Char(',')))}
                                    + extraArguments);
        return _process.waitForStarted(10000) && waitUntil([this]() { return _running || _process.state() != QProcess::Running; }, 120000) && _running;
    }

    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            if (const qint64 pid = _process.processId(); pid > 0) {
                (void) ::kill(-pid_t(pid), SIGKILL);
            }
            _process.kill();
            (void) _process.waitForFinished(10000);
        }
    }

    double cpuSeconds() const { return processCpuSeconds(_process.processId()); }
    qint64 pid() const { return _process.processId(); }
    /// The program's home folder (settings, cache and data beneath it), made before it starts.
    QString homePath() const { return _home.path(); }
    /// Where the program keeps its map tile cache under that home.
    QString tileCachePath() const
    {
        return _home.path() + QStringLiteral("/.cache/Reruzaraz/DroviStation Daily/MOXMapCache/moxMapCache.db");
    }
    double guiCpuSeconds() const { return guiThreadCpuSeconds(_process.processId()); }
    bool running() const { return _process.state() == QProcess::Running; }
    /// The program's resident memory in MB (10^6 bytes); 0 where it cannot be read.
    double residentMB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(_process.processId()));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:")) {
                    return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0 / 1e6;
                }
            }
        }
        return 0.0;
    }

    quint16 port = 0;
    /// Why the program was not started, where it was not for a reason of the benchmark's.
    QString failure;
    int connectsFinished = 0;
    /// Each frame's time in milliseconds as Qt's render loop logs it, where its timing is logged.
    std::vector<double> frameMs;
    /// The program's time in seconds when each of those frames was logged (its end).
    std::vector<double> frameEndS;
    /// Further groups of the settings file the program starts with ("\n[Group]\nkey=value\n").
    QString extraSettings;
    /// Further lines of the settings file's general group ("key=value\n"): the settings of no group.
    QString generalSettings;
    /// False: the map may download tiles (from a server of the benchmark's on loopback).
    bool tilesOffline = true;
    /// Variables set for the program on top of the benchmark's own environment.
    QHash<QString, QString> extraEnvironment;
    /// Arguments after the benchmark's own.
    QStringList extraArguments;
    /// Logging categories turned on beside the benchmark's own.
    QStringList extraLogging;
    /// Frames in which the map's 3D view drew its scene (GeoMap.Frames), and the map's reports of
    /// what changed in the most frames (GeoMap.FrameChanges).
    int sceneFrames = 0;
    QStringList frameReports;
    /// The trace's line of each frame, kept while this is set.
    bool keepFrameLines = false;
    QStringList frameLines;
    /// The video picture's size in window pixels, as the painted video output last logged it.
    QSize pictureSize;

private:
    QTemporaryDir _home;
    QFile _outputCopy;
    QTemporaryDir _runtime;
    QProcess _process;
    QByteArray _output;
    bool _running = false;
};

} // namespace BenchProgramProcess
