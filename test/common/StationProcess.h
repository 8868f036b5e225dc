#pragma once

// The station program (DROVISTATION_BIN) run by a test as a user would run it: a home of its own
// whose settings file the test writes before the start, a private runtime folder and no session
// bus (so secrets stay in memory), headless on the offscreen platform. What it prints is kept
// while the test's event loop runs, so a test can wait on a log line as on any other signal.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>

class StationProcess
{
public:
    StationProcess()
    {
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process, [this]() { _output += _process.readAllStandardOutput(); });
    }

    /// Ends the program; when the test case failed, what the program printed goes to the test log.
    ~StationProcess()
    {
        stop();
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "Output of the station:\n" << QString::fromUtf8(_output);
        }
    }

    StationProcess(const StationProcess &) = delete;
    StationProcess &operator=(const StationProcess &) = delete;

    QString homePath() const { return _home.path(); }
    QString settingsPath() const { return _home.path() + QStringLiteral("/.config/Reruzaraz/DroviStation Daily.ini"); }

    /// Writes the settings file (INI text) the program reads at its start.
    bool writeSettings(const QByteArray &ini)
    {
        if (!_home.isValid() || !_runtime.isValid() || !QDir().mkpath(QFileInfo(settingsPath()).path())) {
            return false;
        }
        QFile file(settingsPath());
        return file.open(QIODevice::WriteOnly) && (file.write(ini) == ini.size());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), _home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.path() + QStringLiteral("/.config"));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/.cache"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), _home.path() + QStringLiteral("/.local/share"));
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("MOX_MAP_TILES_OFFLINE"), QStringLiteral("1"));
        e.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        e.remove(QStringLiteral("MOX_CRASH_DUMP_DIR"));
        return e;
    }

    /// Starts the program with `--allow-multiple` and these arguments; true once its event loop runs.
    bool start(const QStringList &arguments = {}, int timeoutMs = 60000)
    {
        const qsizetype from = _output.size();
        _process.setProcessEnvironment(environment());
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(qEnvironmentVariable("DROVISTATION_BIN"), QStringList{QStringLiteral("--allow-multiple")} + arguments);
        if (!_process.waitForStarted(10000)) {
            return false;
        }
        return waitForOutput("Starting application event loop", timeoutMs, from);
    }

    bool isRunning() const { return _process.state() == QProcess::Running; }

    /// Kills the program at once (SIGKILL), as a crash or a power cut would end it.
    bool kill()
    {
        ::kill(pid_t(_process.processId()), SIGKILL);
        return _process.waitForFinished(20000) && (_process.exitStatus() == QProcess::CrashExit);
    }

    /// Everything the program printed so far.
    const QByteArray &output() const { return _output; }

    /// Waits (running the event loop) until the output from byte `from` on holds `text`; false
    /// when the time runs out or the program ends first.
    bool waitForOutput(const QByteArray &text, int timeoutMs, qsizetype from = 0)
    {
        return QTest::qWaitFor([&]() { return _output.indexOf(text, from) >= 0 || !isRunning(); }, timeoutMs)
               && (_output.indexOf(text, from) >= 0);
    }

    /// Ends the program as a session's end does (SIGTERM: no question about a connected vehicle),
    /// killing it if it does not end in time. The program may be started again in the same home.
    void stop()
    {
        if (_process.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(pid_t(_process.processId()), SIGTERM);
        if (!_process.waitForFinished(30000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
        _output += _process.readAllStandardOutput();
    }

private:
    QTemporaryDir _home;
    QTemporaryDir _runtime;
    QProcess _process;
    QByteArray _output;
};
