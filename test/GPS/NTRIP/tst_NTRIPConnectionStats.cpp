/*
 * Feeds frames of chosen size, id and receipt time into the statistics and reads back the stale
 * flag, data rate, counters, frame age and change signal. init() builds the scheduler and the
 * object under test anew for each test, and both use one clock that moves only when a test
 * advances it. So receipt times come from nowMs(), and a refresh tick happens only while the clock
 * is advanced. Every test calls reset() first; those that need ticks then call start().
 */
#include "NTRIPConnectionStats.h"
#include "ManualRuntimeScheduler.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class NTRIPConnectionStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void staleWithoutDataAtFirstTickAfterThreshold();
    void frameAfterSilenceClearsStaleAtOnce();
    void rateIsZeroInFirstSecondAndHoldsBetweenWindows();
    void dataUsageWarningBoundary_data();
    void dataUsageWarningBoundary();
    void messageCountsSortedById();
    void countersSurviveStopUntilReset();
    void badInputIsNotCounted();
    void correctionAge();

private:
    qint64 nowMs() const { return _scheduler->nowUs() / 1000; }

    ManualRuntimeScheduler *_scheduler = nullptr;
    NTRIPConnectionStats *_stats = nullptr;
};

// The 5000 is the stale threshold in milliseconds that the tests below count with.
void NTRIPConnectionStatsTest::init()
{
    _scheduler = new ManualRuntimeScheduler();
    _stats = new NTRIPConnectionStats(5000, nullptr, _scheduler);
}

// The statistics go first: they were given the scheduler and can still have their refresh pending
// in it.
void NTRIPConnectionStatsTest::cleanup()
{
    delete _stats;
    delete _scheduler;
}

void NTRIPConnectionStatsTest::staleWithoutDataAtFirstTickAfterThreshold()
{
    _stats->reset();
    QVERIFY(!_stats->dataStale()); // not started: no reference time
    _scheduler->advanceMs(20000);
    QVERIFY(!_stats->dataStale());

    _stats->start();
    // Set up after start(), so that only the signals of the four ticks are counted.
    QSignalSpy changed(_stats, &NTRIPConnectionStats::statsChanged);
    _scheduler->advanceMs(4000);
    QCOMPARE(changed.count(), 4); // one refresh a second
    QVERIFY(!_stats->dataStale());
    // Now 4999 ms after start(). The 20 s before it do not count as silence.
    _scheduler->advanceMs(999);
    QVERIFY(!_stats->dataStale());
    _scheduler->advanceMs(1); // the tick at exactly 5000 ms
    QVERIFY(_stats->dataStale());
    // -1 means that no frame has come yet.
    QCOMPARE(_stats->correctionAgeSec(), -1.0);
}

void NTRIPConnectionStatsTest::frameAfterSilenceClearsStaleAtOnce()
{
    _stats->reset();
    _stats->start();
    _stats->recordMessage(100, 1005, nowMs());
    _scheduler->advanceMs(6000);
    QVERIFY(_stats->dataStale());

    QSignalSpy changed(_stats, &NTRIPConnectionStats::statsChanged);
    // The clock stands still here, so the signal and the cleared flag come from this call and not
    // from a tick.
    _stats->recordMessage(100, 1077, nowMs());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!_stats->dataStale());

    // A frame that does not change the stale flag announces nothing by itself.
    _stats->recordMessage(100, 1077, nowMs());
    QCOMPARE(changed.count(), 1);
}

void NTRIPConnectionStatsTest::rateIsZeroInFirstSecondAndHoldsBetweenWindows()
{
    _stats->reset();
    _stats->start();
    _stats->recordMessage(500, 1005, nowMs());
    _scheduler->advanceMs(500);
    _stats->recordMessage(500, 1005, nowMs());
    QCOMPARE(_stats->dataRateBytesPerSec(), 0.0);

    _scheduler->advanceMs(500); // the first window closes at the tick
    // 500 + 500 bytes in the first 1000 ms make 1000 bytes a second.
    QCOMPARE(_stats->dataRateBytesPerSec(), 1000.0);

    // Arrives right after the tick at 1000 ms and so belongs to the window up to 2000 ms, which
    // gives 300.
    _stats->recordMessage(300, 1005, nowMs());
    _scheduler->advanceMs(999);
    QCOMPARE(_stats->dataRateBytesPerSec(), 1000.0); // held until the next window closes
    _scheduler->advanceMs(1);
    QCOMPARE(_stats->dataRateBytesPerSec(), 300.0);

    _stats->stop();
    // Stopping clears the rate but keeps the total, 500 + 500 + 300.
    QCOMPARE(_stats->dataRateBytesPerSec(), 0.0);
    QCOMPARE(_stats->bytesReceived(), quint64(1300));
}

void NTRIPConnectionStatsTest::dataUsageWarningBoundary_data()
{
    QTest::addColumn<quint64>("total");
    QTest::addColumn<bool>("high");
    // 50 * 1024 * 1024 = 52428800; the limit itself does not warn yet.
    QTest::newRow("exactly 50 MiB") << quint64(52428800) << false;
    QTest::newRow("one byte more") << quint64(52428801) << true;
}

void NTRIPConnectionStatsTest::dataUsageWarningBoundary()
{
    QFETCH(quint64, total);
    QFETCH(bool, high);
    _stats->reset();
    quint64 left = total;
    while (left > 0) {
        // A frame's size is passed as an int, so the total is fed in pieces of at most 1 MiB: 50
        // for the first row, and one more of a single byte for the second.
        const int piece = static_cast<int>(std::min<quint64>(left, 1 << 20));
        _stats->recordMessage(piece, 1005, nowMs());
        left -= static_cast<quint64>(piece);
    }
    QCOMPARE(_stats->bytesReceived(), total);
    QCOMPARE(_stats->dataUsageHigh(), high);
}

void NTRIPConnectionStatsTest::messageCountsSortedById()
{
    _stats->reset();
    _stats->recordMessage(10, 1230, nowMs());
    _stats->recordMessage(10, 1005, nowMs());
    _stats->recordMessage(10, 1077, nowMs());
    _stats->recordMessage(10, 1077, nowMs());
    const QList<RTCMMessageCount> counts = _stats->messageCountsById();
    QCOMPARE(counts.size(), 3);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(counts[0], (RTCMMessageCount{1005, 1}));
    QCOMPARE(counts[1], (RTCMMessageCount{1077, 2}));
    QCOMPARE(counts[2], (RTCMMessageCount{1230, 1}));
    QCOMPARE(_stats->messagesReceived(), quint32(4));
}

void NTRIPConnectionStatsTest::countersSurviveStopUntilReset()
{
    _stats->reset();
    _stats->start();
    _stats->recordMessage(200, 1005, nowMs());
    _scheduler->advanceMs(6000);
    QVERIFY(_stats->dataStale());

    QSignalSpy changed(_stats, &NTRIPConnectionStats::statsChanged);
    _stats->stop();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(_scheduler->pendingTasks(), 0); // the refresh is cancelled
    QCOMPARE(_stats->bytesReceived(), quint64(200));
    QCOMPARE(_stats->messagesReceived(), quint32(1));
    QVERIFY(_stats->dataStale());
    QCOMPARE(_stats->messageCountsById().size(), 1);

    _stats->reset();
    // One signal from stop() and one from reset().
    QCOMPARE(changed.count(), 2);
    QCOMPARE(_stats->bytesReceived(), quint64(0));
    QCOMPARE(_stats->messagesReceived(), quint32(0));
    QVERIFY(!_stats->dataStale());
    QVERIFY(_stats->messageCountsById().isEmpty());
    QCOMPARE(_stats->correctionAgeSec(), -1.0);
}

void NTRIPConnectionStatsTest::badInputIsNotCounted()
{
    _stats->reset();
    _stats->recordMessage(0, 1005, nowMs());
    _stats->recordMessage(-5, 1005, nowMs());
    QCOMPARE(_stats->messagesReceived(), quint32(0));
    QCOMPARE(_stats->bytesReceived(), quint64(0));

    // A bad receipt time still counts the frame but does not move the newest-frame time.
    TestLogCapture log;
    // 10 ms ahead of the clock, then 0: each is refused as a time with a warning, yet both frames
    // count, 100 bytes in all.
    _stats->recordMessage(50, 1005, nowMs() + 10);
    _stats->recordMessage(50, 1005, 0);
    QCOMPARE(_stats->messagesReceived(), quint32(2));
    QCOMPARE(_stats->bytesReceived(), quint64(100));
    QCOMPARE(_stats->correctionAgeSec(), -1.0);
    QCOMPARE(log.count(QStringLiteral("Invalid RTCM receipt timestamp:"), QtWarningMsg), 2);
}

void NTRIPConnectionStatsTest::correctionAge()
{
    _stats->reset();
    _stats->recordMessage(50, 1005, nowMs());
    _scheduler->advanceMs(2500);
    QCOMPARE(_stats->correctionAgeSec(), 2.5);
    // An older frame arriving late does not move the newest time back.
    _stats->recordMessage(50, 1005, nowMs() - 3000);
    // The late frame is 500 ms older than the first one; taking its time would give 3.0.
    QCOMPARE(_stats->correctionAgeSec(), 2.5);
}

QTEST_GUILESS_MAIN(NTRIPConnectionStatsTest)
#include "tst_NTRIPConnectionStats.moc"
