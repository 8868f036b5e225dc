/*
 * Starts the real program as a child process, run after run, and judges it from outside by its
 * exit status, its output and the files it leaves. Each test builds an Env whose temporary home
 * and runtime folders replace the user's, writes or seeds a settings file where the case needs
 * one, starts the program and waits for a known log line on stderr. It then sends a signal or
 * takes something away, waits for the end, and reads the files once the program has finished with
 * them. The stderr text is gathered in one byte array across all these steps, so later checks see
 * the whole log. Tests with a vehicle also run a scripted one on the test's own event loop, which
 * has to keep turning while they wait for the connection.
 */
#include "ScriptedVehicle.h"
#include "HugePageHeap.h"

#include <QtCore/QDirIterator>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

#include <csignal>

// The program as a user starts it: exit codes, files it leaves, the single-instance guard,
// console signals and crash reports. Each run gets its own home and runtime folders.
class tst_Main : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void bootTestCleansUp();
    void secondInstance();
    void firstSignalClosesInOrder();
    void secondSignalEndsAtOnce();
    void crashReport();
    void crashReportFolderMissing();
    void settingsVersionReset();
    void settingsClearing_data();
    void settingsClearing();
    void diskLogFollowsSettings_data();
    void diskLogFollowsSettings();
    void systemIdReachesTheLinks();
    void closeWithVehicleSavesTelemetry();
    void terminateWithVehicleEndsWithoutAsking();
    void lostDisplayEndsWithoutCrash();
    void quitDoesNotWaitForHostLookups();
    void heapOnHugePages_data();
    void heapOnHugePages();

private:
    // The folders of one run, deleted with the object. An Env is declared before the QProcess that
    // uses it, so on an early return the process is destroyed, and thereby killed, before its
    // folders are removed. Processes sharing one Env also share settings and lock, which
    // secondInstance relies on.
    struct Env
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment environment() const;
        // Some tests spell this same path out themselves, so a change here has to be made there as
        // well.
        QString settingsFile() const { return home.path() + "/.config/Reruzaraz/DroviStation Daily.ini"; }
        // Unless the test wrote its own: settings that keep the run off the real auto-connect port.
        void seedQuietSettings() const;
    };
    static QStringList filesUnder(const QString &dir);
    // Tells whether the process is in the stopped state. A stat line looks like "4711 (name) T 1
    // ...", and the name may itself hold spaces or brackets, so the state is looked up after the
    // last ')': skipping ") " from there lands on the 'T'. A process that has gone has no such
    // file, which gives false.
    static bool processStopped(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) == "T";
    }
    // Starts the program with auto-connect pointed at the scripted vehicle and telemetry saving
    // on, and waits until the vehicle has been added.
    static bool startWithVehicle(QProcess &process, const Env &env, const QProcessEnvironment &environment,
                                 const QString &savePath, ScriptedVehicle &vehicle, QByteArray &err);
    static void verifyTelemetrySaved(const Env &env, const QString &savePath);
    // Starts an X server of the test's own and gives its display name (":<n>"), empty on failure.
    static QString startDisplay(QProcess &display);
    // Starts the program and waits until its event loop runs.
    static bool startRunning(QProcess &process, const Env &env, const QStringList &args, QByteArray &stderrSoFar,
                             const QProcessEnvironment &environment = QProcessEnvironment());

    // Set once in initTestCase. The static helpers cannot reach this member and read the
    // environment variable again instead.
    QString _bin;
};

// Starts from the test's own environment, so PATH and library settings still reach the program,
// then redirects every folder the run may write to. Variables that would change the outcome, such
// as a crash folder or log level set by the developer, are taken out; tests that need one put it
// back on the returned copy.
QProcessEnvironment tst_Main::Env::environment() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", home.path());
    e.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    e.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    e.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    e.insert("XDG_RUNTIME_DIR", runtime.path());
    // No display is needed by default. The tests that need real windows override this with "xcb"
    // and a DISPLAY of their own.
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("MOX_CRASH_DUMP_DIR");
    e.remove("MOX_LOG_LEVEL");
    // GStreamer's registry is the run's own unless the environment names one.
    e.remove("GST_REGISTRY");
    e.remove("GST_REGISTRY_1_0");
    return e;
}

void tst_Main::Env::seedQuietSettings() const
{
    // An existing file is left untouched, so a test that prepares its own settings has to write
    // them before it calls startRunning.
    if (QFile::exists(settingsFile())) {
        return;
    }
    // Opening a file for writing does not create missing folders, and a fresh home has none.
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly)) {
        // The version has to be the one the program currently expects. With an older one, such as
        // 8, the program resets its settings at start and the auto-connect switch written here
        // would be lost with them.
        file.write("[General]\nSettingsVersion=9\n\n[AutoConnect]\nautoConnectUDP=false\n");
    }
}

// Qt Test runs this before all tests, and a failure here skips them, so a missing program is
// reported once instead of in every test.
void tst_Main::initTestCase()
{
    _bin = qEnvironmentVariable("DROVISTATION_BIN");
    QVERIFY2(QFileInfo::exists(_bin), "DROVISTATION_BIN must name the program");
}

QStringList tst_Main::filesUnder(const QString &dir)
{
    QStringList out;
    // Hidden entries are needed because the settings and caches live below dot folders such as
    // .config. Folders themselves are not listed, so empty ones left behind do not count as
    // leftovers, and a folder that does not exist gives an empty list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out.append(it.next());
    }
    return out;
}

QString tst_Main::startDisplay(QProcess &display)
{
    // With -displayfd the server picks a free display number itself and writes it to its stdout
    // once it is ready, so parallel runs do not compete for a fixed number. If Xvfb is not
    // installed the path is empty, the start fails and the caller gets an empty name.
    display.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")), {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!display.waitForStarted(10000)) {
        return QString();
    }
    QByteArray displayNumber;
    QDeadlineTimer deadline(30000);
    // The newline marks the number as complete: "9" alone could still become "99". The state check
    // ends the wait early when the server dies instead of using up the 30 seconds.
    while (!displayNumber.contains('\n') && !deadline.hasExpired() && display.state() == QProcess::Running) {
        display.waitForReadyRead(200);
        displayNumber += display.readAllStandardOutput();
    }
    // For example "99\n" is trimmed and becomes ":99".
    return displayNumber.contains('\n') ? QStringLiteral(":") + QString::fromLatin1(displayNumber.trimmed()) : QString();
}

// Returns false when the program cannot be started, ends early or stays silent for 30 seconds. The
// output read so far stays in stderrSoFar either way, so callers can show it on failure and go on
// appending to it.
bool tst_Main::startRunning(QProcess &process, const Env &env, const QStringList &args, QByteArray &stderrSoFar,
                            const QProcessEnvironment &environment)
{
    env.seedQuietSettings();
    // A default-constructed environment counts as empty and stands for the plain one of this Env.
    process.setProcessEnvironment(environment.isEmpty() ? env.environment() : environment);
    process.start(qEnvironmentVariable("DROVISTATION_BIN"), args);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // The awaited text comes on stderr while the process's read channel is stdout, so this
        // wait mostly runs its full 200 ms. It still collects stderr in the meantime, which the
        // next line takes out.
        process.waitForReadyRead(200);
        stderrSoFar += process.readAllStandardError();
        if (stderrSoFar.contains("Starting application event loop")) {
            // The line is logged just as the loop is about to start. The short pause lets the
            // program get into the loop, so that a signal sent by the caller right afterwards
            // meets a running program.
            QTest::qWait(200);
            stderrSoFar += process.readAllStandardError();
            return true;
        }
        if (process.state() != QProcess::Running) {
            return false;
        }
    }
    return false;
}

// An expected stdout that ends in a newline has to match the whole output; one without, as in the
// help row, only has to occur in it. An empty expectation means that the stream is not checked.
void tst_Main::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutText");
    QTest::addColumn<QByteArray>("stderrText");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("DroviStation v0.0.0\n") << QByteArray();
    QTest::newRow("short version") << QStringList{"-v"} << 0 << QByteArray("DroviStation v0.0.0\n") << QByteArray();
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("reruzaraz AP/STA and Mesh ground station") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << QByteArray() << QByteArray("Unknown option 'bogus'");
    QTest::newRow("system id without value") << QStringList{"--system-id"} << 1 << QByteArray() << QByteArray("Missing value after '--system-id'");
    QTest::newRow("trailing logging colon") << QStringList{"--logging:"} << 1 << QByteArray() << QByteArray("Missing value after '--logging'");
    QTest::newRow("system id zero") << QStringList{"--system-id", "0"} << 1 << QByteArray()
                                    << QByteArray("Invalid System ID (must be 1-4294967295): 0");
    // One above the largest 32-bit value, 4294967295, so the range check has to happen before the
    // number is narrowed.
    QTest::newRow("system id too big") << QStringList{"--system-id=4294967296"} << 1 << QByteArray()
                                       << QByteArray("Invalid System ID (must be 1-4294967295): 4294967296");
    QTest::newRow("stray words") << QStringList{"one", "two"} << 1 << QByteArray()
                                 << QByteArray("Unexpected positional arguments: one, two");
}

// Runs the program directly and not through startRunning: these command lines end before any event
// loop, and the seeded settings file would break the check for an untouched home.
void tst_Main::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stdoutText);
    QFETCH(QByteArray, stderrText);
    Env env;
    QProcess process;
    process.setProcessEnvironment(env.environment());
    process.start(_bin, args);
    QVERIFY(process.waitForFinished(30000));
    // An exit code means something only after a normal exit, so the status is compared first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (!stdoutText.isEmpty()) {
        QVERIFY2(stdoutText.endsWith('\n') ? out == stdoutText : out.contains(stdoutText), out.constData());
    }
    if (!stderrText.isEmpty()) {
        QVERIFY2(err.contains(stderrText), err.constData());
    }
    // Nothing starts before the command line is accepted: no settings, lock or log files.
    QCOMPARE(filesUnder(env.home.path()), QStringList());
    QCOMPARE(filesUnder(env.runtime.path()), QStringList());
}

// No settings are seeded here either, since the home folder has to be empty afterwards and a file
// put there by the test would count as a leftover.
void tst_Main::bootTestCleansUp()
{
    Env env;
    QProcess process;
    process.setProcessEnvironment(env.environment());
    process.start(_bin, {"--simple-boot-test"});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains("Simple boot test completed"), err.constData());
    QVERIFY(err.contains("Exiting main"));
    // The test run's settings file and folders are gone; the lock is released. The boot test starts
    // the video back end, whose plugin registry lives in the run's own cache folder and goes with it.
    QCOMPARE(filesUnder(env.home.path()), QStringList());
    QCOMPARE(filesUnder(env.runtime.path()), QStringList());
}

void tst_Main::secondInstance()
{
    // All three processes get this one Env. The shared runtime folder is what lets the second
    // process find the first one's lock.
    Env env;
    QProcess first;
    QByteArray firstErr;
    QVERIFY2(startRunning(first, env, {}, firstErr), firstErr.constData());
    // The running first instance may be saving its settings at any moment: its lock and
    // temporary files come and go and are not the second instance's doing.
    const auto settingsFiles = [&env]() {
        QStringList files = filesUnder(env.home.path() + "/.config");
        // Drops names such as "X.ini.lock" and "X.ini.AbC123", leaving the files that stay.
        files.removeIf([](const QString &name) { return name.endsWith(".lock") || name.contains(".ini."); });
        return files;
    };
    const QStringList settingsBefore = settingsFiles();

    QProcess second;
    second.setProcessEnvironment(env.environment());
    second.start(_bin, QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 255); // -1
    // The whole of stderr is compared, so the refused instance may not log anything else before it
    // gives up.
    QCOMPARE(second.readAllStandardError(),
             QByteArray("Error: A second instance of DroviStation is already running. Please close the other instance and try again.\n"));
    QCOMPARE(settingsFiles(), settingsBefore);

    QProcess third;
    QByteArray thirdErr;
    // With the option a further instance runs beside the first, which still holds the lock. The
    // two are then ended with different signals, and both have to lead to exit code 0.
    QVERIFY2(startRunning(third, env, {"--allow-multiple"}, thirdErr), thirdErr.constData());
    ::kill(pid_t(third.processId()), SIGTERM);
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);

    ::kill(pid_t(first.processId()), SIGINT);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
}

void tst_Main::firstSignalClosesInOrder()
{
    Env env;
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {"--logging", "Utilities.SignalHandler"}, err), err.constData());
    // The media device query and the video backend both want the GStreamer environment at start:
    // it is prepared once, and the second asker is not warned.
    QVERIFY2(!err.contains("Environment prepared again"), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains("Console event"), err.constData());
    QVERIFY2(err.contains("Exiting main"), err.constData());
    QCOMPARE(filesUnder(env.runtime.path()), QStringList()); // lock released
}

// Counterpart of firstSignalClosesInOrder: both end with code 0, so the missing "Exiting main"
// line is what shows that the orderly shutdown was cut short.
void tst_Main::secondSignalEndsAtOnce()
{
    Env env;
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {"--logging", "Utilities.SignalHandler"}, err), err.constData());
    // Both signals are pending when the process resumes; the second ends it before shutdown.
    const pid_t pid = pid_t(process.processId());
    ::kill(pid, SIGSTOP);
    // Stopping takes effect some time after kill() returns. Without this wait the first signal
    // could be delivered and handled before the second was sent. Two different signals are used
    // because a second SIGINT would merge with one already pending.
    QTRY_VERIFY(processStopped(pid));
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!err.contains("Exiting main"), err.constData());
}

// The signal is sent from outside, so the report is tested without a real fault in the program.
// The dump folder is separate from the Env, which allows the check that the report is the single
// file written there.
void tst_Main::crashReport()
{
    Env env;
    QTemporaryDir dumps;
    QProcess process;
    QProcessEnvironment e = env.environment();
    e.insert("MOX_CRASH_DUMP_DIR", dumps.path());
    env.seedQuietSettings();
    process.setProcessEnvironment(e);
    process.start(_bin, QStringList());
    QVERIFY(process.waitForStarted(10000));
    QByteArray err;
    // Each try appends what has newly arrived and searches the whole text, so a line split over
    // two reads is still found.
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Starting application event loop"), 30000);
    // Kept now because processId() returns 0 once the process has ended, and the report's file
    // name contains the number.
    const qint64 pid = process.processId();
    ::kill(pid_t(pid), SIGSEGV);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    // QProcess reports a crash when a signal ended the process. The handler may therefore not
    // swallow the signal after writing its report, or a parent process would take the run for a
    // normal exit.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QVERIFY2(err.contains("MOX: unhandled signal 11 (SIGSEGV) at 0x"), err.constData());
    const QString report = dumps.filePath(QStringLiteral("MOX-crash-%1.dmp").arg(pid));
    QVERIFY2(err.contains(QByteArray(QByteArray("MOX: wrote crash dump ") + QFile::encodeName(report) + "\n")), err.constData());
    QCOMPARE(QDir(dumps.path()).entryList(QDir::Files), QStringList{QFileInfo(report).fileName()});
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.startsWith("DroviStation crash report\nsignal: 11 (SIGSEGV)\n"));
    QVERIFY(content.contains("\nbacktrace:\n"));
    QVERIFY(content.contains("libDroviStationCore"));
    QVERIFY(content.contains("\nmemory map:\n"));
}

void tst_Main::crashReportFolderMissing()
{
    Env env;
    QProcess process;
    QProcessEnvironment e = env.environment();
    // The parent folders do not exist either. The program is expected to say that it cannot write
    // the report and still to die from the signal.
    e.insert("MOX_CRASH_DUMP_DIR", env.home.path() + "/no/such/folder");
    env.seedQuietSettings();
    process.setProcessEnvironment(e);
    process.start(_bin, QStringList());
    QVERIFY(process.waitForStarted(10000));
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Starting application event loop"), 30000);
    ::kill(pid_t(process.processId()), SIGABRT);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QVERIFY2(err.contains("MOX: unhandled signal 6 (SIGABRT)"), err.constData());
    QVERIFY2(err.contains("MOX: no crash dump, cannot create a file in MOX_CRASH_DUMP_DIR\n"), err.constData());
}

// Two runs on the same home: the first starts from an outdated file and has to drop its keys, the
// second from a current file that has to keep them. The bad language id is in both, so the second
// run shows that it is corrected without a reset.
void tst_Main::settingsVersionReset()
{
    Env env;
    const QString ini = env.home.path() + "/.config/Reruzaraz/DroviStation Daily.ini";
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nSettingsVersion=8\nstale=1\nqLocaleLanguage=4242\n");
    }
    QProcess process;
    QByteArray err;
    // Switches on the log category in which the text of messages shown to the user is looked for.
    const QStringList showMessages = {"--logging", "API.MOXApplication.AppMessage"};
    const QByteArray resetMessage = "Your saved settings have been reset to defaults.";
    QVERIFY2(startRunning(process, env, showMessages, err), err.constData());
    // The user is told once the main window is up.
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains(resetMessage), 20000);
    QVERIFY2(err.contains("Showing message"), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
    // The first program has to be gone before the file is written again below, since it may still
    // save its own settings while closing.
    QVERIFY(process.waitForFinished(30000));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("SettingsVersion=9"), content.constData());
    QVERIFY(!content.contains("stale"));

    // A file with a bad language id but the current version keeps its keys; the id becomes 0.
    {
        QFile rewrite(ini);
        QVERIFY(rewrite.open(QIODevice::WriteOnly));
        rewrite.write("[General]\nSettingsVersion=9\nkept=1\nqLocaleLanguage=4242\n");
    }
    QProcess again;
    // Clears the first run's text, which contains the reset message and would fail the check that
    // the second run does not show it.
    err.clear();
    QVERIFY2(startRunning(again, env, showMessages, err), err.constData());
    ::kill(pid_t(again.processId()), SIGINT);
    QVERIFY(again.waitForFinished(30000));
    err += again.readAllStandardError();
    QVERIFY2(!err.contains(resetMessage), err.constData());
    QFile reread(ini);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    const QByteArray after = reread.readAll();
    QVERIFY2(after.contains("kept=1"), after.constData());
    QVERIFY2(after.contains("qLocaleLanguage=0"), after.constData());
}

// The seed goes below the [General] heading, and "kept" tells whether a foreign key next to it
// survives the start. A file without a version counts as current and is kept, unlike one with an
// old version.
void tst_Main::settingsClearing_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("kept");
    QTest::newRow("current version kept") << QByteArray("SettingsVersion=9\n") << QStringList() << true;
    QTest::newRow("no version kept") << QByteArray() << QStringList() << true;
    QTest::newRow("old version cleared") << QByteArray("SettingsVersion=8\n") << QStringList() << false;
    QTest::newRow("clear next boot") << QByteArray("SettingsVersion=9\nclearSettingsNextBoot=true\n") << QStringList() << false;
    QTest::newRow("clear-settings option") << QByteArray("SettingsVersion=9\n") << QStringList{"--clear-settings"} << false;
    QTest::newRow("clear-cache keeps settings") << QByteArray("SettingsVersion=9\n") << QStringList{"--clear-cache"} << true;
}

void tst_Main::settingsClearing()
{
    QFETCH(QByteArray, seed);
    QFETCH(QStringList, args);
    QFETCH(bool, kept);
    Env env;
    const QString ini = env.home.path() + "/.config/Reruzaraz/DroviStation Daily.ini";
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + seed + "marker=1\n");
    }
    // A parameter cache from an earlier run.
    const QString paramCache = env.home.path() + "/.cache/Reruzaraz/DroviStation Daily/ParamCache";
    QVERIFY(QDir().mkpath(paramCache));
    // An empty file is enough, because the test looks only at whether it still exists.
    QFile cached(paramCache + "/1_1.v2");
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.close();

    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, args, err), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(content.contains("marker=1"), kept);
    // Holds for every row: the version is written even when the seed had none or an old one, so
    // the next start does not reset again.
    QVERIFY(content.contains("SettingsVersion=9"));
    // The request to clear is used up by one start. If it stayed in the file, each later start
    // would wipe the settings again.
    QVERIFY(!content.contains("clearSettingsNextBoot=true"));
    // Worked out apart from "kept", as the two do not go together. With SettingsVersion=8 the
    // marker goes but the parameter cache stays; with --clear-cache the marker stays but the cache
    // goes.
    const bool cacheCleared = args.contains("--clear-settings") || args.contains("--clear-cache") || seed.contains("clearSettingsNextBoot");
    QCOMPARE(QFile::exists(paramCache + "/1_1.v2"), !cacheCleared);
}

void tst_Main::diskLogFollowsSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("disk logging on") << true;
    QTest::newRow("disk logging off (default)") << false;
}

void tst_Main::diskLogFollowsSettings()
{
    QFETCH(bool, enabled);
    Env env;
    const QString savePath = env.home.path() + "/Flights";
    const QString ini = env.home.path() + "/.config/Reruzaraz/DroviStation Daily.ini";
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray content = "[General]\nSettingsVersion=9\nsavePath=" + QFile::encodeName(savePath) + "\n";
        content += "\n[AutoConnect]\nautoConnectUDP=false\n";
        // The off case leaves the key out altogether, so it tests the built-in default and not a
        // stored false.
        if (enabled) {
            content += "\n[LogManager]\ndiskLoggingEnabled=true\n";
        }
        file.write(content);
    }
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {}, err), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);

    // The log goes to the "Logs" folder of the stored save path, and only when switched on.
    const QString log = savePath + "/Logs/AppLog.log";
    QCOMPARE(QFile::exists(log), enabled);
    if (enabled) {
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(content.contains("Starting application event loop"), content.constData());
        // One of the program's last lines, so its presence shows that the log file stays open and
        // is written through to the end of the run.
        QVERIFY2(content.contains("Exiting main"), content.constData());
    }
}

void tst_Main::systemIdReachesTheLinks()
{
    // The command-line system id is stored and is the sender of the station's heartbeats on the
    // auto-connect link, whose ports come from the stored settings.
    Env env;
    QUdpSocket peer;
    // Port 0 lets the system choose a free port, which is then written into the settings as the
    // target of the station's link. Binding before the program starts means that its first frames
    // already find a receiver.
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // Held (shared, as the program binds it) for the whole run, so no other socket takes it.
    QUdpSocket stationPortHolder;
    QVERIFY(stationPortHolder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    const quint16 stationPort = stationPortHolder.localPort();
    const QString ini = env.home.path() + "/.config/Reruzaraz/DroviStation Daily.ini";
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[General]\nSettingsVersion=9\n\n[AutoConnect]\nudpListenPort=%1\nudpTargetHostIP=127.0.0.1\nudpTargetHostPort=%2\n")
                       .arg(stationPort)
                       .arg(peer.localPort())
                       .toUtf8());
    }
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {"--system-id", "42"}, err), err.constData());

    // The first frame with a known layout: MAVLink 2 (0xFD) or 1 (0xFE); sender id and message id.
    int senderId = -1;
    int messageId = -1;
    QDeadlineTimer deadline(20000);
    while (messageId != 0 && !deadline.hasExpired()) {
        // Datagrams already queued are taken first, since the wait reacts to new arrivals. A wait
        // without result goes back to the deadline check.
        if (!peer.hasPendingDatagrams() && !peer.waitForReadyRead(500)) {
            continue;
        }
        const QByteArray frame = peer.receiveDatagram().data();
        if (frame.size() >= 10 && quint8(frame[0]) == 0xFD) {
            senderId = quint8(frame[5]);
            // The version 2 message id takes three bytes, lowest first: 2C 01 00 gives 0x2C +
            // (0x01 << 8) = 300, and a heartbeat has three zeros. The size check above covers
            // index 9. Version 1 has a single id byte at index 5.
            messageId = quint8(frame[7]) | (quint8(frame[8]) << 8) | (quint8(frame[9]) << 16);
        } else if (frame.size() >= 6 && quint8(frame[0]) == 0xFE) {
            senderId = quint8(frame[3]);
            messageId = quint8(frame[5]);
        }
    }
    ::kill(pid_t(process.processId()), SIGINT);
    // The program is ended before any result is checked, so that a failure can show its full log
    // and the settings file has been saved by the time it is read.
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    QVERIFY2(messageId == 0, err.constData()); // HEARTBEAT
    QCOMPARE(senderId, 42);

    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("gcsMavlinkSystemID=42"), content.constData());
}

void tst_Main::closeWithVehicleSavesTelemetry()
{
    // Ctrl+C with a vehicle connected asks "Active Vehicle Connections"; answering yes (Return,
    // on a real X display) ends the program normally with the flight's telemetry log saved.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!xvfb.isEmpty() && !xdotool.isEmpty(), "Xvfb and xdotool are needed (tools/install-deps.sh)");

    QProcess display;
    const QString displayName = startDisplay(display);
    QVERIFY2(!displayName.isEmpty(), display.readAllStandardError().constData());
    // Declared before the station's process, so an early return destroys the station first and
    // takes its display away afterwards. The other order would add the lost-display case to this
    // test.
    const auto stopDisplay = qScopeGuard([&display]() {
        display.terminate();
        display.waitForFinished(10000);
    });

    Env env;
    const QString savePath = env.home.path() + "/Flights";
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    ScriptedVehicle vehicle(options);
    QProcessEnvironment environment = env.environment();
    // The question has to be a real window that a key press can reach, which the offscreen
    // platform does not offer.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", displayName);
    QProcess process;
    QByteArray err;
    QVERIFY(startWithVehicle(process, env, environment, savePath, vehicle, err));

    ::kill(pid_t(process.processId()), SIGINT);
    // Return on the station's window until it has gone; before the question is up it does nothing.
    QProcessEnvironment xdotoolEnvironment = QProcessEnvironment::systemEnvironment();
    xdotoolEnvironment.insert("DISPLAY", displayName);
    QDeadlineTimer closeDeadline(60000);
    // Return is sent again about once a second, because the test cannot tell when the question is
    // up. The loop ends as soon as the program has gone, or after 60 seconds.
    while (process.state() == QProcess::Running && !closeDeadline.hasExpired()) {
        QProcess key;
        key.setProcessEnvironment(xdotoolEnvironment);
        // The test starts no window manager on this display, so the window is given the keyboard
        // focus explicitly before the key is sent.
        key.start(xdotool, {"search", "--onlyvisible", "--name", "DroviStation", "windowfocus", "key", "Return"});
        key.waitForFinished(10000);
        process.waitForFinished(1000);
        err += process.readAllStandardError();
    }
    QVERIFY2(process.state() == QProcess::NotRunning, err.constData());
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, err.constData());
    QVERIFY2(err.contains("Exiting main"), err.constData());

    verifyTelemetrySaved(env, savePath);
}

void tst_Main::terminateWithVehicleEndsWithoutAsking()
{
    // A system stop (SIGTERM) with a vehicle connected asks nothing: the vehicle is let go, the
    // telemetry log is saved and the program ends with 0 on its own.
    Env env;
    const QString savePath = env.home.path() + "/Flights";
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    ScriptedVehicle vehicle(options);
    QProcess process;
    QByteArray err;
    QVERIFY(startWithVehicle(process, env, env.environment(), savePath, vehicle, err));

    ::kill(pid_t(process.processId()), SIGTERM);
    // Nobody answers a dialog in this test, so a question on screen would show up as a timeout
    // here.
    QVERIFY2(process.waitForFinished(60000), err.constData());
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, err.constData());
    QVERIFY2(err.contains("Exiting main"), err.constData());
    verifyTelemetrySaved(env, savePath);
}

void tst_Main::lostDisplayEndsWithoutCrash()
{
    // The X server goes away under the running program (a session ended, a display server that
    // died): the windowing system leaves through exit() with the main window still up, and the
    // program ends without a crash on the way out.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb is needed (tools/install-deps.sh)");
    QProcess display;
    const QString displayName = startDisplay(display);
    QVERIFY2(!displayName.isEmpty(), display.readAllStandardError().constData());

    Env env;
    QProcessEnvironment environment = env.environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", displayName);
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {}, err, environment), err.constData());
    // Let the main window come up and draw before its display goes.
    QTest::qWait(3000);

    // Kills the server outright, so that it cannot close its client connections in an orderly way.
    display.kill();
    QVERIFY(display.waitForFinished(10000));
    QVERIFY2(process.waitForFinished(60000), (err += process.readAllStandardError()).constData());
    err += process.readAllStandardError();
    // The exit code is left open, since leaving through exit() after a lost display need not give
    // 0. What counts is that no signal ended the program.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, err.constData());
    QVERIFY2(!err.contains("unhandled signal"), err.constData());
}

void tst_Main::quitDoesNotWaitForHostLookups()
{
    // The map's tile server has a name that never resolves (a DNS server that does not answer,
    // played by a preloaded resolver that blocks without sending anything): leaving the program
    // does not wait for the lookup still pending.
    const QString resolver = qEnvironmentVariable("MOX_TEST_BINARY_DIR") + QStringLiteral("/test/common/libmox_unanswered_resolver.so");
    QVERIFY2(QFileInfo::exists(resolver), qPrintable(resolver));
    Env env;
    QVERIFY(QDir().mkpath(QFileInfo(env.settingsFile()).path()));
    {
        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nSettingsVersion=9\ncustomURL=http://tiles.unanswered.invalid/{z}/{x}/{y}.png\n"
                   "\n[AutoConnect]\nautoConnectUDP=false\n"
                   "\n[FlightMap]\nmapProvider=CustomURL\nmapType=Custom\n");
    }
    const QString mark = env.runtime.filePath(QStringLiteral("lookup-pending"));
    QProcessEnvironment environment = env.environment();
    environment.remove(QStringLiteral("MOX_MAP_TILES_OFFLINE"));
    // With a proxy set, the proxy would be asked to resolve the tile server's name and the lookup
    // would not happen inside the program.
    for (const char *proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        environment.remove(QString::fromLatin1(proxy));
    }
    environment.insert(QStringLiteral("LD_PRELOAD"), resolver);
    environment.insert(QStringLiteral("MOX_TEST_RESOLVER_MARK"), mark);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(_bin, {});
    QVERIFY(process.waitForStarted(10000));
    QByteArray err;
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(mark), (err += process.readAllStandardError()).constData(), 60000);

    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY2(process.waitForFinished(60000), (err += process.readAllStandardError()).constData());
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains("Exiting main"), err.constData());
}

// Gives true once the log reports the vehicle, with the settings file overwritten by one that
// saves telemetry below savePath even when the vehicle is not armed. The vehicle object belongs to
// the caller and has to outlive the run. It does not use startRunning, whose blocking waits would
// not let the vehicle's events be handled.
bool tst_Main::startWithVehicle(QProcess &process, const Env &env, const QProcessEnvironment &environment,
                                const QString &savePath, ScriptedVehicle &vehicle, QByteArray &err)
{
    // A free port for the station's auto-connect UDP link.
    quint16 stationPort = 0;
    {
        // The probe finds a free port and gives it back at the end of this block, so the station
        // can bind it. The number then goes both into the settings and to the vehicle, which have
        // to agree.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0)) {
            return false;
        }
        stationPort = probe.localPort();
    }
    QDir().mkpath(QFileInfo(env.settingsFile()).path());
    {
        QFile file(env.settingsFile());
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write(QStringLiteral("[General]\nSettingsVersion=9\nsavePath=%1\ntelemetrySave=true\ntelemetrySaveNotArmed=true\n"
                                  "\n[AutoConnect]\nudpListenPort=%2\n")
                       .arg(savePath)
                       .arg(stationPort)
                       .toUtf8());
    }
    if (!vehicle.startUdp(stationPort)) {
        return false;
    }
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("DROVISTATION_BIN"), {"--logging", "Vehicle.MultiVehicleManager,Utilities.SignalHandler"});
    if (!process.waitForStarted(10000)) {
        return false;
    }
    // The scripted vehicle runs on this thread's event loop: wait with events processed.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QTest::qWait(100);
        err += process.readAllStandardError();
        if (err.contains("Adding new vehicle")) {
            return true;
        }
    }
    // The callers check just the returned value, so the program's log is printed here to make a
    // failed start readable.
    qWarning() << err.constData();
    return false;
}

// The last two rows tell apart a variable that merely exists from one that already decides on huge
// pages: the first must still lead to them, the second must be respected.
void tst_Main::heapOnHugePages_data()
{
    QTest::addColumn<QByteArray>("given"); // GLIBC_TUNABLES when started (empty: unset)
    QTest::addColumn<bool>("huge");        // the heap asks for huge pages
    QTest::newRow("unset") << QByteArray() << true;
    QTest::newRow("another tunable kept") << QByteArray("glibc.malloc.check=3") << true;
    QTest::newRow("own choice kept") << QByteArray("glibc.malloc.hugetlb=0") << false;
}

void tst_Main::heapOnHugePages()
{
    // The program starts itself again at once with the C library told to back its heap with huge
    // pages: the same process and name, its heap's mappings marked for huge pages ("hg").
    if (!HugePageHeap::libraryHasTunable() || !HugePageHeap::kernelGivesHugePages()) {
        QSKIP("this system's C library or kernel has no huge-page heap");
    }
    QFETCH(QByteArray, given);
    QFETCH(bool, huge);
    Env env;
    QProcessEnvironment environment = env.environment();
    // A value inherited from the test's own environment would make the "unset" row meaningless, so
    // it is removed before the row's value is put in.
    environment.remove("GLIBC_TUNABLES");
    if (!given.isEmpty()) {
        environment.insert("GLIBC_TUNABLES", QString::fromLatin1(given));
    }
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {}, err, environment), err.constData());
    // The program keeps running while its /proc files are read, so the guard ends it on every way
    // out, failed checks included.
    const auto stop = qScopeGuard([&process] {
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(30000);
    });
    QFile comm(QStringLiteral("/proc/%1/comm").arg(process.processId()));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    // The kernel takes this name from the last part of the path that was executed. A restart
    // through a path such as /proc/self/exe would show "exe" here unless the name were set again.
    QCOMPARE(comm.readAll().trimmed(), QByteArray("DroviStation"));
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(process.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    bool inHeap = false;
    int heapMappings = 0;
    int hugeHeapMappings = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapping begins with an address range such as "55d0c0a00000-55d0c0a21000 rw-p ...
        // [heap]". The lines about it begin with a capital letter, such as "Size:" or "VmFlags:",
        // so lower-case hex digits are enough to tell them apart. inHeap then holds until the next
        // range.
        if (!line.isEmpty() && QByteArray("0123456789abcdef").contains(line.at(0)) && line.contains('-')) {
            inHeap = line.endsWith("[heap]");
            heapMappings += inHeap ? 1 : 0;
        } else if (inHeap && line.startsWith("VmFlags:")) {
            // The flags are two-letter words separated by spaces; splitting compares whole words
            // and not letters inside others.
            hugeHeapMappings += line.split(' ').contains("hg") ? 1 : 0;
        }
    }
    // Without this check, the "own choice kept" row would also pass if no heap mapping had been
    // recognised at all.
    QVERIFY(heapMappings > 0);
    QCOMPARE(hugeHeapMappings > 0, huge);
    // Started once more, not over and over: one start-up in its log.
    QCOMPARE(err.count("Starting application event loop"), 1);
}

// Called after the program has ended, when the log has its final name and content. A failed check
// here returns from this helper alone, not from the calling test, so callers keep it as their last
// step.
void tst_Main::verifyTelemetrySaved(const Env &env, const QString &savePath)
{
    // The flight's telemetry log is saved, and it holds the vehicle's frames.
    const QDir telemetry(savePath + "/Telemetry");
    const QStringList logs = telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files);
    // Exactly one file is expected for one flight; on failure the message lists everything in the
    // home folder, which shows where the log went instead.
    QVERIFY2(logs.count() == 1, qPrintable(filesUnder(env.home.path()).join('\n')));
    QFile log(telemetry.filePath(logs.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    // Looks for a start byte of either MAVLink version anywhere in the file. It shows that the log
    // is not empty of frames, but does not parse them.
    QVERIFY2(content.contains(char(0xFD)) || content.contains(char(0xFE)), qPrintable(QString::number(content.size())));
}

// The test itself needs an event loop for its sockets and waits but no windows, so it runs without
// a display. The moc output is included below because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_Main)
#include "tst_Main.moc"
