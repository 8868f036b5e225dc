#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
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

private:
    struct Env
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment environment() const;
    };
    static QStringList filesUnder(const QString &dir);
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
    // Starts the program and waits until its event loop runs.
    static bool startRunning(QProcess &process, const Env &env, const QStringList &args, QByteArray &stderrSoFar);

    QString _bin;
};

QProcessEnvironment tst_Main::Env::environment() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HOME", home.path());
    e.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    e.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    e.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    e.insert("XDG_RUNTIME_DIR", runtime.path());
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.remove("MOX_CRASH_DUMP_DIR");
    e.remove("MOX_LOG_LEVEL");
    return e;
}

void tst_Main::initTestCase()
{
    _bin = qEnvironmentVariable("DROVISTATION_BIN");
    QVERIFY2(QFileInfo::exists(_bin), "DROVISTATION_BIN must name the program");
}

QStringList tst_Main::filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out.append(it.next());
    }
    return out;
}

bool tst_Main::startRunning(QProcess &process, const Env &env, const QStringList &args, QByteArray &stderrSoFar)
{
    process.setProcessEnvironment(env.environment());
    process.start(qEnvironmentVariable("DROVISTATION_BIN"), args);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        process.waitForReadyRead(200);
        stderrSoFar += process.readAllStandardError();
        if (stderrSoFar.contains("Starting application event loop")) {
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
    QTest::newRow("system id too big") << QStringList{"--system-id=4294967296"} << 1 << QByteArray()
                                       << QByteArray("Invalid System ID (must be 1-4294967295): 4294967296");
    QTest::newRow("stray words") << QStringList{"one", "two"} << 1 << QByteArray()
                                 << QByteArray("Unexpected positional arguments: one, two");
}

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
    // The test run's settings file and folders are gone; the lock is released.
    QCOMPARE(filesUnder(env.home.path()), QStringList());
    QCOMPARE(filesUnder(env.runtime.path()), QStringList());
}

void tst_Main::secondInstance()
{
    Env env;
    QProcess first;
    QByteArray firstErr;
    QVERIFY2(startRunning(first, env, {}, firstErr), firstErr.constData());
    const QStringList settingsBefore = filesUnder(env.home.path() + "/.config");

    QProcess second;
    second.setProcessEnvironment(env.environment());
    second.start(_bin, QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 255); // -1
    QCOMPARE(second.readAllStandardError(),
             QByteArray("Error: A second instance of DroviStation is already running. Please close the other instance and try again.\n"));
    QCOMPARE(filesUnder(env.home.path() + "/.config"), settingsBefore);

    QProcess third;
    QByteArray thirdErr;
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
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains("Console event"), err.constData());
    QVERIFY2(err.contains("Exiting main"), err.constData());
    QCOMPARE(filesUnder(env.runtime.path()), QStringList()); // lock released
}

void tst_Main::secondSignalEndsAtOnce()
{
    Env env;
    QProcess process;
    QByteArray err;
    QVERIFY2(startRunning(process, env, {"--logging", "Utilities.SignalHandler"}, err), err.constData());
    // Both signals are pending when the process resumes; the second ends it before shutdown.
    const pid_t pid = pid_t(process.processId());
    ::kill(pid, SIGSTOP);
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

void tst_Main::crashReport()
{
    Env env;
    QTemporaryDir dumps;
    QProcess process;
    QProcessEnvironment e = env.environment();
    e.insert("MOX_CRASH_DUMP_DIR", dumps.path());
    process.setProcessEnvironment(e);
    process.start(_bin, QStringList());
    QVERIFY(process.waitForStarted(10000));
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("Starting application event loop"), 30000);
    const qint64 pid = process.processId();
    ::kill(pid_t(pid), SIGSEGV);
    QVERIFY(process.waitForFinished(30000));
    err += process.readAllStandardError();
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
    e.insert("MOX_CRASH_DUMP_DIR", env.home.path() + "/no/such/folder");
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
    QVERIFY2(startRunning(process, env, {}, err), err.constData());
    ::kill(pid_t(process.processId()), SIGINT);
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
    err.clear();
    QVERIFY2(startRunning(again, env, {}, err), err.constData());
    ::kill(pid_t(again.processId()), SIGINT);
    QVERIFY(again.waitForFinished(30000));
    QFile reread(ini);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    const QByteArray after = reread.readAll();
    QVERIFY2(after.contains("kept=1"), after.constData());
    QVERIFY2(after.contains("qLocaleLanguage=0"), after.constData());
}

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
    QVERIFY(content.contains("SettingsVersion=9"));
    QVERIFY(!content.contains("clearSettingsNextBoot=true"));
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
        QVERIFY2(content.contains("Exiting main"), content.constData());
    }
}

QTEST_GUILESS_MAIN(tst_Main)
#include "tst_Main.moc"
