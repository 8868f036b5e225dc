// Compression jobs on the global thread pool: signal order, exactly one finished, errors
// carried from the pool thread, cancel (queued and running) and destruction while running.

#include "CompressionTestSupport.h"
#include "MOXCompressionJob.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace CTS = CompressionTestSupport;

// Runs jobs against real archives and checks the state a caller sees on its own thread while the
// work happens in the global pool. Starting a job changes its properties at once, whereas the
// result arrives later through the event loop, so every test waits for finished before it reads
// the outcome. initTestCase prepares a small archive for quick runs and a large one for cancelling
// and destroying mid-way. One test fills the whole pool and must empty it again, since the pool is
// shared by the process.
class tst_MOXCompressionJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void successfulRunSignalOrder();
    void secondStartIsDropped();
    void errorFromPoolThread();
    void cancelWhileQueued();
    void cancelWhileRunningRollsBack();
    void decompressKeepsDefaultOutputEmpty();
    void destroyWhileRunning();

private:
    QString path(const QString &name) const { return _dir.filePath(name); }

    QTemporaryDir _dir;
    // Set at the end of initTestCase. It unpacks to 384 MiB, enough to act on a job that is still
    // running.
    QString _bigArchive;
};

void tst_MOXCompressionJob::initTestCase()
{
    QVERIFY(_dir.isValid());
    QVERIFY(CTS::makeSampleTree(path("src")));
    QVERIFY(CTS::shell(QString("tar -czf '%1' -C '%2' .").arg(path("tree.tar.gz"), path("src"))).ok);

    // Large once extracted, small on disk: 8 files of 48 MiB of zeros.
    QVERIFY(QDir().mkpath(path("big")));
    // The unpacked files are deleted as soon as the archive exists, which frees their disk space.
    const CTS::RunResult made = CTS::shell(QString("cd '%1' && for i in 1 2 3 4 5 6 7 8; do head -c 50331648 /dev/zero > f$i.bin; done && "
                                                   "tar --zstd -cf '%2' f*.bin && rm -f f*.bin").arg(path("big"), path("big.tar.zst")));
    QVERIFY2(made.ok, made.output.constData());
    _bigArchive = path("big.tar.zst");
}

void tst_MOXCompressionJob::successfulRunSignalOrder()
{
    MOXCompressionJob job;
    // Four signals write into one list, which keeps their order across signals.
    QStringList events;
    connect(&job, &MOXCompressionJob::progressChanged, this, [&events](double p) { events << QString("progress:%1").arg(p); });
    connect(&job, &MOXCompressionJob::runningChanged, this, [&events](bool r) { events << QString("running:%1").arg(r); });
    connect(&job, &MOXCompressionJob::errorStringChanged, this, [&events](const QString &) { events << "error"; });
    connect(&job, &MOXCompressionJob::finished, this, [&events](bool s) { events << QString("finished:%1").arg(s); });
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    QSignalSpy source(&job, &MOXCompressionJob::sourcePathChanged);

    job.extractArchive(path("tree.tar.gz"), path("out1"));
    // True directly after the call, before the event loop has run.
    QVERIFY(job.isRunning());
    QCOMPARE(job.sourcePath(), path("tree.tar.gz"));
    QCOMPARE(job.outputPath(), path("out1"));
    QCOMPARE(source.count(), 1);
    QVERIFY(finished.wait(60000));
    // Time for a wrong second finished signal to arrive before the count is checked.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(CTS::diffTrees(path("src"), path("out1")).isEmpty());

    QCOMPARE(events.first(), "running:1");
    // The last three events. The job is no longer running when finished is emitted, so a handler
    // of finished already sees the final state.
    QCOMPARE(events.mid(events.size() - 3), QStringList({"progress:1", "running:0", "finished:1"}));
    QCOMPARE(job.progress(), 1.0);
    QVERIFY(!job.isRunning());
    QCOMPARE(job.operation(), MOXCompressionJob::None);

    // The job runs again; progress restarts at 0.
    job.extractArchiveAtomic(path("tree.tar.gz"), path("out1"));
    // Checked before any event is processed, so the reset belongs to the start call itself.
    QCOMPARE(job.progress(), 0.0);
    QVERIFY(finished.wait(60000));
    // The target out1 is already filled from the first run, and the atomic variant has to finish
    // as well.
    QCOMPARE(finished.count(), 2);
}

void tst_MOXCompressionJob::secondStartIsDropped()
{
    MOXCompressionJob job;
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    job.extractArchive(path("tree.tar.gz"), path("out2"));
    QTest::ignoreMessage(QtWarningMsg, "Operation already in progress");
    job.extractArchive(path("tree.tar.gz"), path("out2b"));
    // The dropped call must not overwrite the properties of the running job.
    QCOMPARE(job.outputPath(), path("out2"));
    QVERIFY(finished.wait(60000));
    // A second job, had it been started, would have time to finish here and raise the count.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFileInfo::exists(path("out2b")));
}

void tst_MOXCompressionJob::errorFromPoolThread()
{
    MOXCompressionJob job;
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    QSignalSpy error(&job, &MOXCompressionJob::errorStringChanged);
    const QString missing = path("missing.zip");
    // The failure is also printed as a warning, which has to be announced before the job starts.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("File does not exist:"));
    job.extractArchive(missing, path("out3"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(job.errorString(), "File does not exist: " + missing);
    // The text is set once for one failure, not again on the way from the pool thread.
    QCOMPARE(error.count(), 1);

    // The next successful run clears the text.
    job.extractArchive(path("tree.tar.gz"), path("out3"));
    QVERIFY(finished.wait(60000));
    QVERIFY(job.errorString().isEmpty());
}

void tst_MOXCompressionJob::cancelWhileQueued()
{
    // Occupy every pool thread so the job's task has to wait.
    QThreadPool *pool = QThreadPool::globalInstance();
    // The number depends on the machine, so it is read rather than fixed.
    const int threads = pool->maxThreadCount();
    // The pool tasks hold references to both semaphores, so these must outlive the tasks.
    QSemaphore release;
    QSemaphore started;
    for (int i = 0; i < threads; ++i) {
        // Each task reports that it runs and then blocks. With 8 threads, 8 such tasks leave none
        // for the job.
        pool->start([&release, &started] {
            started.release();
            release.acquire();
        });
    }
    // Succeeds once every blocker really occupies a thread. Starting the job earlier could let it
    // slip in before them.
    QVERIFY(started.tryAcquire(threads, 30000));

    MOXCompressionJob job;
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    job.extractArchive(path("tree.tar.gz"), path("queued"));
    // The task has not begun yet, so the cancel must be remembered until a thread picks it up.
    job.cancel();
    release.release(threads);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(job.errorString(), "Operation cancelled");
    // The output directory may be missing or empty, but nothing may have been unpacked.
    QVERIFY(!QFileInfo::exists(path("queued")) || QDir(path("queued")).isEmpty());
    // Leaves the shared pool idle for the next test.
    pool->waitForDone(30000);
}

void tst_MOXCompressionJob::cancelWhileRunningRollsBack()
{
    MOXCompressionJob job;
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    const QString out = path("cancelled");
    // A file that was there before the job, used to see that the rollback leaves it alone.
    QVERIFY(CTS::writeFile(out + "/mine.txt", "mine"));
    connect(&job, &MOXCompressionJob::progressChanged, &job, [&job](double p) {
        // Skips the reset to 0 and the final 1, so the cancel comes while files are being written.
        // Later progress signals may call it again.
        if (p > 0.0 && p < 1.0) {
            job.cancel();
        }
    });
    job.extractArchive(_bigArchive, out);
    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(job.errorString(), "Operation cancelled");
    QVERIFY(job.progress() < 1.0);
    // The files unpacked so far are gone, and only the file from before remains.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
}

void tst_MOXCompressionJob::decompressKeepsDefaultOutputEmpty()
{
    QVERIFY(CTS::writeFile(path("plain.json"), "{\"a\":1}"));
    QVERIFY(CTS::shell(QString("gzip -k '%1'").arg(path("plain.json"))).ok);
    // gzip -k keeps the original. It is removed so that the content read below can only come from
    // the job.
    QFile::remove(path("plain.json"));

    MOXCompressionJob job;
    QSignalSpy finished(&job, &MOXCompressionJob::finished);
    job.decompressFile(path("plain.json.gz"));
    // The output is written beside the source, but the property stays empty because the caller
    // gave no path.
    QVERIFY(job.outputPath().isEmpty());
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(CTS::readFile(path("plain.json")), QByteArray("{\"a\":1}"));

    // The archive was made from ".", so its entry names start with "./" and are requested that
    // way. The file still lands at some/top.txt.
    job.extractFiles(path("tree.tar.gz"), {"./top.txt"}, path("some"));
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(CTS::readFile(path("some/top.txt")), QByteArray("hello\n"));

    // Here the last argument is the path of the file itself, not a directory, so the entry gets a
    // new name.
    job.extractFile(path("tree.tar.gz"), "./sub/file10.txt", path("ten.txt"));
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(CTS::readFile(path("ten.txt")), QByteArray("10"));
}

void tst_MOXCompressionJob::destroyWhileRunning()
{
    int finishedCount = 0;
    auto *job = new MOXCompressionJob;
    connect(job, &MOXCompressionJob::finished, this, [&finishedCount] { ++finishedCount; });
    job->extractArchive(_bigArchive, path("destroyed"));
    // Gives the task time to start, so the job is destroyed while it works and not while it is
    // queued.
    QTest::qWait(20);
    delete job;
    // The worker has ended; nothing arrives afterwards.
    QTest::qWait(100);
    // The counter belongs to the test and outlives the job, so a late signal would still be
    // counted.
    QCOMPARE(finishedCount, 0);
    // The pool must be idle within a second, so no task goes on without its job.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(1000));
}

QTEST_GUILESS_MAIN(tst_MOXCompressionJob)
#include "tst_MOXCompressionJob.moc"
