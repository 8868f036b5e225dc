// The telemetry log file and its writer thread: every record reaches the file once and in
// order, whole blocks and timed hand-overs mixed; the file fills without anybody asking, and
// a steady stream reaches it even while its thread stays busy; a failed write is reported once, ends that log, and leaves the next log unharmed.
//
// Records here carry their own length and number (the file itself does not look into them),
// so the file can be split back into records and checked one by one.

#include "TelemetryLogFile.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace TelemetryLogFileTest {

/// Record number `index`: 2 bytes of length, 4 of the number, then filler, 6 to 295 bytes.
QByteArray numberedRecord(quint32 index)
{
    const qsizetype length = 6 + qsizetype((index * 37u) % 290u);
    QByteArray bytes(length, char(index & 0x7f));
    qToBigEndian<quint16>(quint16(length), bytes.data());
    qToBigEndian<quint32>(index, bytes.data() + 2);
    return bytes;
}

/// The records of a log of numbered records: their timestamps and numbers. Empty when the
/// bytes do not split into whole records.
struct ParsedLog {
    QList<quint64> timestamps;
    QList<quint32> numbers;
    bool whole = true;
};

ParsedLog parseNumberedLog(const QByteArray &content)
{
    ParsedLog log;
    qsizetype offset = 0;
    while (offset < content.size()) {
        if (offset + 8 + 6 > content.size()) {
            log.whole = false;
            break;
        }
        const qsizetype length = qFromBigEndian<quint16>(content.constData() + offset + 8);
        if (length < 6 || offset + 8 + length > content.size()) {
            log.whole = false;
            break;
        }
        log.timestamps.append(qFromBigEndian<quint64>(content.constData() + offset));
        log.numbers.append(qFromBigEndian<quint32>(content.constData() + offset + 10));
        if (content.mid(offset + 8, length) != numberedRecord(log.numbers.last())) {
            log.whole = false;
            break;
        }
        offset += 8 + length;
    }
    return log;
}

QByteArray logFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 sizeOnDisk(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace TelemetryLogFileTest

using namespace TelemetryLogFileTest;

class tst_TelemetryLogFile : public QObject
{
    Q_OBJECT

private slots:
    void recordsArriveOnceInOrder_data();
    void recordsArriveOnceInOrder();
    void writtenWithoutBeingAsked();
    void steadyStreamHandsItselfOver();
    void failedWriteEndsOnlyThatLog();

private:
    QTemporaryDir _folder;
};

void tst_TelemetryLogFile::recordsArriveOnceInOrder_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pauseEvery");  // records between pauses of the event loop (0: none)
    QTest::addColumn<int>("pauseMs");

    // Many whole blocks handed over back to back, the close waiting for all of them.
    QTest::newRow("burst") << 20000 << 0 << 0;
    // Bursts and quiet spells: timed hand-overs of part-filled blocks between full ones.
    QTest::newRow("bursty") << 6000 << 1500 << int(TelemetryLogFile::flushIntervalMs + 150);
    // A record now and then, each block handed over by the timer.
    QTest::newRow("trickle") << 400 << 50 << 120;
}

void tst_TelemetryLogFile::recordsArriveOnceInOrder()
{
    QFETCH(int, records);
    QFETCH(int, pauseEvery);
    QFETCH(int, pauseMs);

    TelemetryLogFile log;
    QVERIFY(log.create(_folder.path(), QStringLiteral("OrderXXXXXX.mavlink")));
    qint64 expectedSize = 0;
    for (int i = 0; i < records; ++i) {
        const QByteArray record = numberedRecord(quint32(i));
        // Both ways of adding a record, in turn.
        if (i % 2 == 0) {
            QVERIFY(log.appendRecord(quint64(1000 + i), record.constData(), record.size()));
        } else {
            char *place = log.beginRecord(quint64(1000 + i), TelemetryLogFile::maxFrameRecordBytes - 8);
            std::memcpy(place, record.constData(), size_t(record.size()));
            QVERIFY(log.commitRecord(record.size()));
        }
        expectedSize += 8 + record.size();
        if (pauseEvery > 0 && (i + 1) % pauseEvery == 0) {
            QTest::qWait(pauseMs);
        }
    }
    QCOMPARE(log.size(), expectedSize);
    const QString path = log.fileName();
    QVERIFY(log.close());

    const QByteArray content = logFileBytes(path);
    QCOMPARE(content.size(), expectedSize);
    const ParsedLog parsed = parseNumberedLog(content);
    QVERIFY(parsed.whole);
    QCOMPARE(parsed.numbers.size(), records);
    for (int i = 0; i < records; ++i) {
        QCOMPARE(parsed.numbers.at(i), quint32(i));
        QCOMPARE(parsed.timestamps.at(i), quint64(1000 + i));
    }
}

void tst_TelemetryLogFile::writtenWithoutBeingAsked()
{
    // A quiet log, a few records, nobody flushing: they are on disk within the interval (the
    // wait is generous for a loaded machine), and the file grows as more come.
    TelemetryLogFile log;
    QVERIFY(log.create(_folder.path(), QStringLiteral("QuietXXXXXX.mavlink")));
    const QString path = log.fileName();
    QVERIFY(QFileInfo::exists(path));
    for (quint32 i = 0; i < 3; ++i) {
        const QByteArray record = numberedRecord(i);
        QVERIFY(log.appendRecord(i, record.constData(), record.size()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(sizeOnDisk(path), log.size(), 10000);
    const QByteArray record = numberedRecord(3);
    QVERIFY(log.appendRecord(3, record.constData(), record.size()));
    QTRY_COMPARE_WITH_TIMEOUT(sizeOnDisk(path), log.size(), 10000);
    const ParsedLog parsed = parseNumberedLog(logFileBytes(path));
    QVERIFY(parsed.whole);
    QCOMPARE(parsed.numbers, (QList<quint32>{0, 1, 2, 3}));
    QVERIFY(log.close());
}

void tst_TelemetryLogFile::steadyStreamHandsItselfOver()
{
    // Small records keep coming for three seconds while the thread that takes them never
    // returns to its event loop, far fewer than a block holds: they reach the disk all the
    // same, since a record appended to a block that has waited long enough hands it over.
    constexpr quint32 records = 300;
    TelemetryLogFile log;
    QVERIFY(log.create(_folder.path(), QStringLiteral("StreamXXXXXX.mavlink")));
    const QString path = log.fileName();
    for (quint32 i = 0; i < records; ++i) {
        const QByteArray record = numberedRecord(i);
        QVERIFY(log.appendRecord(i, record.constData(), record.size()));
        QThread::msleep(10);
    }
    QVERIFY(log.size() < TelemetryLogFile::blockBytes);
    QElapsedTimer waited;
    waited.start();
    while (sizeOnDisk(path) == 0 && waited.elapsed() < 20000) {
        QThread::msleep(20);
    }
    QVERIFY2(sizeOnDisk(path) > 0, "nothing written while the records kept coming");
    QVERIFY(log.close());
    const ParsedLog parsed = parseNumberedLog(logFileBytes(path));
    QVERIFY(parsed.whole);
    QCOMPARE(parsed.numbers.size(), int(records));
}

void tst_TelemetryLogFile::failedWriteEndsOnlyThatLog()
{
    // The process may write files of at most 200 KB: the writer's write past that fails (the
    // signal such a write raises is ignored here).
    constexpr rlim_t limit = 200 * 1024;
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit) {
        QSKIP("The file size limit is already lower than this test needs");
    }
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const auto restore = qScopeGuard([&]() {
        (void) ::setrlimit(RLIMIT_FSIZE, &saved);
        (void) std::signal(SIGXFSZ, oldHandler);
    });

    TelemetryLogFile log;
    QSignalSpy failures(&log, &TelemetryLogFile::writeFailed);
    QVERIFY(log.create(_folder.path(), QStringLiteral("FullXXXXXX.mavlink")));
    const QString path = log.fileName();
    quint32 added = 0;
    qint64 addedBytes = 0;
    while (addedBytes < qint64(limit) + 2 * TelemetryLogFile::blockBytes) {
        const QByteArray record = numberedRecord(added);
        QVERIFY(log.appendRecord(added, record.constData(), record.size()));
        addedBytes += 8 + record.size();
        ++added;
    }
    // Reported once, from the writer, with nobody asking; the log then takes nothing more.
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 10000);
    QVERIFY(!failures.first().first().toString().isEmpty());
    QVERIFY(!log.errorString().isEmpty());
    const QByteArray record = numberedRecord(added);
    QVERIFY(!log.appendRecord(added, record.constData(), record.size()));
    QVERIFY(!log.close());
    QTest::qWait(100);
    QCOMPARE(failures.count(), 1);

    // What did reach the file is the log's beginning, records whole and in order up to the
    // block that failed; nothing of the blocks after it.
    const QByteArray content = logFileBytes(path);
    QVERIFY(content.size() <= qsizetype(limit));
    QVERIFY(content.size() >= TelemetryLogFile::blockBytes);
    const ParsedLog parsed = parseNumberedLog(content.left(TelemetryLogFile::blockBytes));
    QVERIFY(!parsed.numbers.isEmpty());
    for (qsizetype i = 0; i < parsed.numbers.size(); ++i) {
        QCOMPARE(parsed.numbers.at(i), quint32(i));
    }

    // The next log of the same object is written in full.
    QVERIFY(log.create(_folder.path(), QStringLiteral("NextXXXXXX.mavlink")));
    for (quint32 i = 0; i < 100; ++i) {
        const QByteArray next = numberedRecord(i);
        QVERIFY(log.appendRecord(i, next.constData(), next.size()));
    }
    const QString nextPath = log.fileName();
    QVERIFY(log.close());
    const ParsedLog nextParsed = parseNumberedLog(logFileBytes(nextPath));
    QVERIFY(nextParsed.whole);
    QCOMPARE(nextParsed.numbers.size(), 100);
    QCOMPARE(nextParsed.numbers.last(), 99u);
    QCOMPARE(failures.count(), 1);
}

QTEST_GUILESS_MAIN(tst_TelemetryLogFile)
#include "tst_TelemetryLogFile.moc"
