// The simulator runner: its command line, the child's exit code, the child ended with everything
// it started when standard input closes, the child ended when the runner is killed, and the
// desktop build's argument quoting.

#include "SitlRunnerQuoting.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/types.h>

class tst_DroviSitlRunner : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void childExitCodeComesBack();
    void closingInputEndsTheChildAndWhatItStarted();
    void killingTheRunnerEndsTheChild();
    void childGetsOnlyTheStandardDescriptors();
    void closedStandardDescriptorStartsNothing();
    void quoting_data();
    void quoting();

private:
    static QString runnerPath() { return QStringLiteral(MOX_SITL_RUNNER_PATH); }
    static bool processAlive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0 && !zombie(pid); }
    static bool zombie(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray line = stat.readAll();
        const int afterName = line.lastIndexOf(')');
        return afterName > 0 && line.mid(afterName + 2, 1) == "Z";
    }
    // The processes whose command line holds `marker`, as "pid command line".
    static QStringList markedProcesses(const QString &marker)
    {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-a"), QStringLiteral("-f"), marker});
        if (!pgrep.waitForFinished(10000)) {
            return {QStringLiteral("pgrep did not answer")};
        }
        return QString::fromUtf8(pgrep.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits for `path` to hold `lines` lines and returns them.
    static QStringList waitForLines(const QString &path, int lines)
    {
        QStringList found;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                found = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (found.size() >= lines) {
                    break;
                }
            }
            QTest::qWait(20);
        }
        return found;
    }
};

void tst_DroviSitlRunner::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");

    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QByteArray("DROVI SITL runner 1\n") << QByteArray();
    QTest::newRow("no argument") << QStringList{} << 2 << QByteArray() << QByteArray("SITL runner requires an executable.\n");
    // The word in capitals is an executable, and none of that name exists here.
    QTest::newRow("version in capitals") << QStringList{QStringLiteral("--VERSION")} << 1 << QByteArray()
                                         << QByteArray("SITL runner: CreateProcess failed (2)\n");
    // No search of the path: a bare program name is a file in the working folder.
    QTest::newRow("no path search") << QStringList{QStringLiteral("true")} << 1 << QByteArray()
                                    << QByteArray("SITL runner: CreateProcess failed (2)\n");
    QTest::newRow("a folder") << QStringList{QStringLiteral("/")} << 1 << QByteArray()
                                    << QByteArray("SITL runner: CreateProcess failed (13)\n");
    // "--version" with more arguments names an executable.
    QTest::newRow("version with more") << QStringList{QStringLiteral("--version"), QStringLiteral("x")} << 1 << QByteArray()
                                       << QByteArray("SITL runner: CreateProcess failed (2)\n");
}

void tst_DroviSitlRunner::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, standardOutput);
    QFETCH(QByteArray, standardError);

    QTemporaryDir folder;
    QProcess runner;
    runner.setWorkingDirectory(folder.path());
    runner.start(runnerPath(), arguments);
    QVERIFY(runner.waitForStarted());
    runner.closeWriteChannel();
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.readAllStandardOutput(), standardOutput);
    QCOMPARE(runner.readAllStandardError(), standardError);
    QCOMPARE(runner.exitCode(), exitCode);
}

void tst_DroviSitlRunner::childExitCodeComesBack()
{
    // The child's code, its output straight through, and a path with a space found as given.
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("sim with space.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho \"$0|$1|$2\"\nexit 3\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    QProcess runner;
    runner.setProcessChannelMode(QProcess::MergedChannels);
    runner.start(runnerPath(), {script, QStringLiteral("a\"b"), QString()});
    QVERIFY(runner.waitForStarted());
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitCode(), 3);
    QCOMPARE(runner.readAll(), (script + QStringLiteral("|a\"b|\n")).toUtf8());
}

void tst_DroviSitlRunner::closingInputEndsTheChildAndWhatItStarted()
{
    // The child starts a grandchild (which stays in its group) and an orphan of it that the
    // runner adopts; both note their process ids. Each of them has this case's folder on its
    // command line: the child in its script, the others as a copy of sleep kept there.
    QTemporaryDir folder;
    const QString pids = folder.filePath(QStringLiteral("pids"));
    const QString linger = folder.filePath(QStringLiteral("linger"));
    QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), linger));
    QVERIFY(QFile::setPermissions(linger, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcess runner;
    runner.start(runnerPath(), {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("'%2' 300 & echo $! >> '%1'; ('%2' 300 & echo $! >> '%1'); echo $$ >> '%1'; wait").arg(pids, linger)});
    QVERIFY(runner.waitForStarted());
    // What the station writes is read and dropped.
    runner.write(QByteArray(1000, 'x'));
    const QStringList started = waitForLines(pids, 3);
    QCOMPARE(started.size(), 3);
    for (const QString &pid : started) {
        QVERIFY2(processAlive(pid.toLongLong()), qPrintable(pid));
    }
    QCOMPARE(runner.state(), QProcess::Running);
    // The runner, the child and the two it started.
    QCOMPARE(markedProcesses(folder.path()).size(), 4);

    QElapsedTimer stopping;
    stopping.start();
    runner.closeWriteChannel();
    QVERIFY(runner.waitForFinished(10000));
    // Ended on the station's request: reported as a normal end.
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 0);
    for (const QString &pid : started) {
        QTRY_VERIFY2(!processAlive(pid.toLongLong()), qPrintable(pid));
    }
    // Nothing of this case is left, whatever its process id.
    QTRY_VERIFY2(markedProcesses(folder.path()).isEmpty(), qPrintable(markedProcesses(folder.path()).join(QLatin1Char('\n'))));
    qInfo("stopped after %lld ms", stopping.elapsed());
}

void tst_DroviSitlRunner::killingTheRunnerEndsTheChild()
{
    QTemporaryDir folder;
    const QString pids = folder.filePath(QStringLiteral("pids"));
    QProcess runner;
    runner.start(runnerPath(), {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("echo $$ > '%1'; exec sleep 300").arg(pids)});
    QVERIFY(runner.waitForStarted());
    const QStringList started = waitForLines(pids, 1);
    QCOMPARE(started.size(), 1);
    const qint64 child = started.first().toLongLong();
    QVERIFY(processAlive(child));
    runner.kill();
    QVERIFY(runner.waitForFinished(10000));
    QTRY_VERIFY(!processAlive(child));
}

void tst_DroviSitlRunner::childGetsOnlyTheStandardDescriptors()
{
    // A descriptor the runner inherited beyond the three standard ones is not passed on.
    QTemporaryDir folder;
    const QString listing = folder.filePath(QStringLiteral("fds"));
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString command = QStringLiteral("exec 7</dev/null; exec '%1' /bin/sh -c 'ls /proc/$$/fd > \"%2\"'").arg(runnerPath(), listing);
    runner.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitCode(), 0);
    QStringList fds = waitForLines(listing, 1);
    fds.sort();
    // The listing's own descriptor of /proc is the one beyond the three.
    QVERIFY2(!fds.contains(QStringLiteral("7")), qPrintable(fds.join(QLatin1Char(' '))));
    QVERIFY(fds.contains(QStringLiteral("0")) && fds.contains(QStringLiteral("1")) && fds.contains(QStringLiteral("2")));
}

void tst_DroviSitlRunner::closedStandardDescriptorStartsNothing()
{
    // Without a standard error the runner refuses before anything runs.
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("ran"));
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                QStringLiteral("'%1' /bin/sh -c 'touch \"%2\"' 2>&-; echo $?").arg(runnerPath(), marker)});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("1"));
    QVERIFY(!QFile::exists(marker));
}

void tst_DroviSitlRunner::quoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("quote inside") << QStringLiteral("a\"b") << QStringLiteral("\"a\\\"b\"");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\sim\\") << QStringLiteral("\"C:\\sim\\\\\"");
    QTest::newRow("backslashes before a quote") << QStringLiteral("a\\\\\"b") << QStringLiteral("\"a\\\\\\\\\\\"b\"");
    QTest::newRow("backslash inside") << QStringLiteral("a\\b c") << QStringLiteral("\"a\\b c\"");
}

void tst_DroviSitlRunner::quoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(QString::fromStdString(SitlRunnerQuoting::quoteArgument(argument.toStdString())), quoted);

    // The splitting rule gives every argument back, in a line of several.
    const std::vector<std::string> arguments{"sim.exe", argument.toStdString(), "--speedup", "1", std::string(), "x y\\"};
    QVERIFY(SitlRunnerQuoting::splitCommandLine(SitlRunnerQuoting::commandLine(arguments)) == arguments);
    const std::string line = SitlRunnerQuoting::commandLine(arguments);
    QVERIFY(line.front() == '"' && line.back() == '"');
}

QTEST_GUILESS_MAIN(tst_DroviSitlRunner)
#include "tst_DroviSitlRunner.moc"
