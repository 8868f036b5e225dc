/*
 * Runs a log file writer that queues blocks on the calling thread and writes them from a worker
 * thread. A test sets a path, queues blocks or producers, and then uses flush() or stop() as the
 * barrier after which file contents and counters can be compared. Signals are caught by spies and
 * first waited for with a QTRY macro, which runs the event loop, before their arguments are read.
 * Failures are provoked with a missing folder, a full queue and a device that refuses data, and
 * the dropped block counter has to account for the losses.
 */
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QFileInfo>
#include <QtTest/QtTest>

#include "MOXFileWriter.h"

class tst_MOXFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void noPathDropsAndStartsNothing();
    void appendsAndReportsSize();
    void pendingLimit();
    void setFilePathSwitchesFiles();
    void stopEmitsFinalSize();
    void openFailureThenRestart();
    void producers();
    void fullDiskReportsEveryLostBlock();

private:
    // A file that cannot be opened reads as empty. Callers compare with non-empty content, so a
    // missing file still fails the test.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void tst_MOXFileWriter::noPathDropsAndStartsNothing()
{
    MOXFileWriter writer;
    writer.write(QByteArray("abc"));
    QVERIFY(!writer.isRunning());
    // With nothing queued, flush() succeeds even though no worker was started.
    QVERIFY(writer.flush());
    QCOMPARE(writer.pendingBytes(), 0);
    QCOMPARE(writer.droppedBlocks(), 0); // no path: dropped silently, as documented
}

void tst_MOXFileWriter::appendsAndReportsSize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.log");
    {
        // The enclosing braces destroy this QFile, which flushes and closes it before the writer
        // opens the same path.
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old\n");
    }
    MOXFileWriter writer;
    QSignalSpy size(&writer, &MOXFileWriter::fileSizeChanged);
    writer.setFilePath(path);
    writer.write(QByteArray("one\n"));
    // An empty block must leave no trace in the file or in its size.
    writer.write(QByteArray());
    writer.write(QByteArray("two\n"));
    QVERIFY(writer.flush());
    QCOMPARE(readAll(path), QByteArray("old\none\ntwo\n"));
    QTRY_VERIFY(!size.isEmpty());
    // The size counts what was in the file before: 4 old bytes plus 4 and 4 new ones give 12.
    QTRY_COMPARE(size.last().at(0).toLongLong(), qlonglong(12));
    QVERIFY(writer.isRunning());

    // The worker thread is named.
    bool named = false;
    // The producer runs on the worker thread, so named may be read only after flush() has
    // returned.
    writer.write(MOXFileWriter::Producer([&named]() {
        named = QThread::currentThread()->objectName() == QLatin1String("MOXFileWriter");
        return QByteArray("three\n");
    }));
    QVERIFY(writer.flush());
    QVERIFY(named);
}

void tst_MOXFileWriter::pendingLimit()
{
    QTemporaryDir dir;
    MOXFileWriter writer;
    QSignalSpy dropped(&writer, &MOXFileWriter::blocksDropped);
    writer.setPendingLimit(10);
    writer.setFilePath(dir.filePath("limit.log"));
    // Block the worker inside a producer so the queue fills deterministically.
    QSemaphore entered;
    QSemaphore release;
    writer.write(MOXFileWriter::Producer([&]() {
        entered.release();
        release.acquire();
        return QByteArray("p\n");
    }));
    // Wait until the worker holds the producer; from here on nothing leaves the queue. The timeout
    // turns a worker that does not start into a failure instead of a hang.
    QVERIFY(entered.tryAcquire(1, 10000));
    writer.write(QByteArray(10, 'a'));      // 0 pending: accepted (now 10)
    writer.write(QByteArray(5, 'b'));       // 10 pending, not above 10: accepted (now 15)
    writer.write(QByteArray(1, 'c'));       // 15 > 10: dropped
    // The running producer adds nothing to the count: 10 + 5 = 15.
    QCOMPARE(writer.pendingBytes(), 15);
    QCOMPARE(writer.droppedBlocks(), 1);
    // Must come before flush(), which would otherwise wait for a worker that is still blocked.
    release.release();
    QVERIFY(writer.flush());
    QCOMPARE(readAll(dir.filePath("limit.log")), QByteArray("p\n") + QByteArray(10, 'a') + QByteArray(5, 'b'));
    QTRY_COMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).toLongLong(), qlonglong(1));
}

void tst_MOXFileWriter::setFilePathSwitchesFiles()
{
    QTemporaryDir dir;
    MOXFileWriter writer;
    writer.setFilePath(dir.filePath("a.log"));
    writer.write(QByteArray("to a\n"));
    writer.setFilePath(dir.filePath("a.log")); // same path: nothing happens
    writer.setFilePath(dir.filePath("b.log"));
    // There is no flush() here: switching the path has to write the old queue to the old file
    // before it returns.
    QCOMPARE(readAll(dir.filePath("a.log")), QByteArray("to a\n"));
    writer.write(QByteArray("to b\n"));
    QVERIFY(writer.flush());
    QCOMPARE(readAll(dir.filePath("b.log")), QByteArray("to b\n"));
    QCOMPARE(writer.filePath(), dir.filePath("b.log"));
}

void tst_MOXFileWriter::stopEmitsFinalSize()
{
    QTemporaryDir dir;
    MOXFileWriter writer;
    QSignalSpy size(&writer, &MOXFileWriter::fileSizeChanged);
    writer.setFilePath(dir.filePath("s.log"));
    writer.write(QByteArray("12345"));
    QVERIFY(writer.flush());
    QTRY_COMPARE(size.count(), 1);
    writer.stop();
    QVERIFY(!writer.isRunning());
    // stop() reports the size once more although nothing was written since the flush, so the value
    // is still 5.
    QTRY_COMPARE(size.count(), 2);
    QCOMPARE(size.last().at(0).toLongLong(), qlonglong(5));
}

void tst_MOXFileWriter::openFailureThenRestart()
{
    QTemporaryDir dir;
    const QString missingDir = dir.filePath("missing");
    MOXFileWriter writer;
    writer.setFlushTimeout(300);
    QSignalSpy errors(&writer, &MOXFileWriter::errorOccurred);
    // The parent folder does not exist and the writer is expected not to create it, so opening the
    // file fails.
    writer.setFilePath(missingDir + "/x.log");
    writer.write(QByteArray("lost\n"));
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
    QVERIFY(writer.hasError());
    QVERIFY(!writer.flush());

    // Once the folder exists, the next write starts a fresh worker; the block queued behind
    // the failure is counted as dropped, not silently forgotten.
    QVERIFY(QDir().mkpath(missingDir));
    writer.write(QByteArray("kept\n"));
    QVERIFY(writer.flush());
    QCOMPARE(readAll(missingDir + "/x.log"), QByteArray("kept\n"));
    QVERIFY(!writer.hasError());
    // The one dropped block is "lost"; "kept" went through the restarted worker, which also
    // cleared the error.
    QCOMPARE(writer.droppedBlocks(), 1);
}

void tst_MOXFileWriter::producers()
{
    QTemporaryDir dir;
    MOXFileWriter writer;
    writer.setFilePath(dir.filePath("p.log"));
    // Even numbers go in as producers and odd ones as plain bytes, which shows that both kinds
    // keep one common order.
    for (int i = 0; i < 100; ++i) {
        if (i % 2) {
            writer.write(QByteArray::number(i) + '\n');
        } else {
            // i is captured by value because the producer may run after the loop has moved on. The
            // explicit return type forces a QByteArray where operator+ may give a string builder
            // expression.
            writer.write(MOXFileWriter::Producer([i]() -> QByteArray { return QByteArray::number(i) + '\n'; }));
        }
    }
    writer.stop();
    QByteArray expected;
    for (int i = 0; i < 100; ++i) {
        expected += QByteArray::number(i) + '\n';
    }
    QCOMPARE(readAll(dir.filePath("p.log")), expected);
    QCOMPARE(writer.pendingBytes(), 0);
}

void tst_MOXFileWriter::fullDiskReportsEveryLostBlock()
{
    // /dev/full refuses every write with "no space left on device", as a full disk does.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QSKIP("no /dev/full on this system");
    }
    MOXFileWriter writer;
    writer.setFlushTimeout(2000);
    QSignalSpy errors(&writer, &MOXFileWriter::errorOccurred);
    QSignalSpy dropped(&writer, &MOXFileWriter::blocksDropped);
    writer.setFilePath(QStringLiteral("/dev/full"));
    constexpr int blocks = 5;
    for (int i = 0; i < blocks; ++i) {
        writer.write(QByteArray("block ") + QByteArray::number(i) + '\n');
    }
    QVERIFY(!writer.flush()); // data was lost: never reported as caught up
    QVERIFY(writer.hasError());
    QCOMPARE(writer.droppedBlocks(), qint64(blocks));
    // One error is expected for each lost block, not one for the whole outage.
    QTRY_COMPARE(errors.count(), blocks);
    QVERIFY(errors.at(0).at(0).toString().contains(QStringLiteral("space"), Qt::CaseInsensitive));
    QTRY_VERIFY(!dropped.isEmpty());
    // The signal carries a running total, so the last one reads 5 however the losses were grouped.
    QCOMPARE(dropped.last().at(0).toLongLong(), qlonglong(blocks));

    // Blocks queued behind a stop are written in the final drain: their loss is counted too.
    writer.write(QByteArray("after\n"));
    writer.stop();
    QCOMPARE(writer.droppedBlocks(), qint64(blocks + 1));
    QTRY_COMPARE(errors.count(), blocks + 1);
}

QTEST_GUILESS_MAIN(tst_MOXFileWriter)
#include "tst_MOXFileWriter.moc"
