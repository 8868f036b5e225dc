// The crash handler in a process of its own: this test starts itself again with
// MOX_CRASH_SCENARIO set, and the child runs one scenario that ends the process.

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <stdexcept>
#include <thread>

#include "MOXCrashHandler.h"

namespace {

// Volatile, so the compiler has to read it on each call and cannot drop the branch that ends the
// recursion.
volatile bool moxTestKeepRecursing = true;

// Uses a kilobyte of stack per call, until the stack ends.
int recurseForever(int depth)
{
    volatile char pad[1024];
    pad[0] = char(depth);
    if (!moxTestKeepRecursing) {
        return pad[0];
    }
    // Adding to the result after the call keeps it from being a tail call, which the compiler
    // could turn into a loop that uses no more stack.
    return recurseForever(depth + 1) + pad[0];
}

// Runs in the child process and does not return: either the scenario kills the process or the last
// line leaves it.
[[noreturn]] void runScenario(const QByteArray &name)
{
    MOXCrashHandler::install();
    if (name == "worker stack overflow") {
        QThread *thread = QThread::create([]() { (void) recurseForever(0); });
        // The size counts only if set before the start. At 1 KiB or more per call, 256 KiB are
        // gone after at most 256 calls.
        thread->setStackSize(256 * 1024);
        thread->start();
        thread->wait();
    } else if (name == "main stack overflow") {
        (void) recurseForever(0);
    } else if (name == "terminate on a worker") {
        // An exception that leaves a std::thread function calls std::terminate, which aborts. That
        // is why this scenario expects both the terminate message and signal 6.
        std::thread worker([]() { throw std::runtime_error("worker gave up"); });
        worker.join();
    }
    std::_Exit(42); // the scenario did not end the process
}

} // namespace

class tst_CrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void fatalEndsAreReported_data();
    void fatalEndsAreReported();
};

void tst_CrashHandler::fatalEndsAreReported_data()
{
    QTest::addColumn<QByteArrayList>("expected");
    // The row names are also the scenario names that runScenario compares, so both places must
    // change together.
    QTest::newRow("worker stack overflow") << QByteArrayList{"MOX: unhandled signal 11 (SIGSEGV)"};
    QTest::newRow("main stack overflow") << QByteArrayList{"MOX: unhandled signal 11 (SIGSEGV)"};
    QTest::newRow("terminate on a worker")
        << QByteArrayList{"MOX: terminate called after an uncaught exception of type", "worker gave up",
                          "MOX: unhandled signal 6 (SIGABRT)"};
}

// Parent and child both run this function. The environment variable tells them apart: without it a
// row starts the child, with it the row runs its scenario.
void tst_CrashHandler::fatalEndsAreReported()
{
    QFETCH(QByteArrayList, expected);
    const QByteArray scenario = qgetenv("MOX_CRASH_SCENARIO");
    if (!scenario.isEmpty()) {
        if (scenario == QTest::currentDataTag()) {
            runScenario(scenario);
        }
        QSKIP("another scenario");
    }

    QTemporaryDir dumps;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOX_CRASH_SCENARIO"), QString::fromLatin1(QTest::currentDataTag()));
    environment.insert(QStringLiteral("MOX_CRASH_DUMP_DIR"), dumps.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("tst_CrashHandler"), QStringLiteral("fatalEndsAreReported:") + QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY(child.waitForStarted(10000));
    // Read while the child runs, since QProcess reports 0 once it has finished. The name of the
    // dump file needs it.
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished(60000));
    const QByteArray err = child.readAllStandardError();
    // The handler has to let the signal end the process after its report. An ordinary exit, such
    // as code 42, fails here.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    for (const QByteArray &text : expected) {
        QVERIFY2(err.contains(text), err.constData());
    }
    // The report is written by the writer thread, whatever thread crashed.
    const QString report = dumps.filePath(QStringLiteral("MOX-crash-%1.dmp").arg(pid));
    QVERIFY2(err.contains("MOX: wrote crash dump "), err.constData());
    QVERIFY(QFileInfo::exists(report));
}

QTEST_GUILESS_MAIN(tst_CrashHandler)
#include "tst_CrashHandler.moc"
