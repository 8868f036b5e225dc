#include <QtTest/QtTest>

#include "DisplayRetimer.h"

// How far a live stream's pictures arrive ahead of the pipeline clock, and the display offset
// that follows from it.
class DisplayRetimerTest : public QObject
{
    Q_OBJECT

private slots:
    void offsetFollowsTheLead_data();
    void offsetFollowsTheLead();
    void sparseWindowChangesNothing();
};

namespace DisplayRetimerFixture {

constexpr qint64 ms = 1000 * 1000;

// One picture every 33 ms for `seconds`, each `leadMs` early give or take `jitterMs` (a fixed
// pattern, not random); returns the offset in force at the end.
qint64 feed(DisplayLeadEstimator &estimator, qint64 &clockNs, int seconds, qint64 leadMs, qint64 jitterMs)
{
    const int pictures = seconds * 30;
    for (int i = 0; i < pictures; ++i) {
        const qint64 wobble = ((i % 7) - 3) * jitterMs / 3;
        (void) estimator.add((leadMs + wobble) * ms, clockNs);
        clockNs += 33 * ms;
    }
    return estimator.offsetNs();
}

} // namespace DisplayRetimerFixture

using DisplayRetimerFixture::feed;
using DisplayRetimerFixture::ms;

void DisplayRetimerTest::offsetFollowsTheLead_data()
{
    QTest::addColumn<qint64>("firstLeadMs");
    QTest::addColumn<qint64>("laterLeadMs");
    QTest::addColumn<qint64>("jitterMs");
    QTest::addColumn<qint64>("firstOffsetMs");
    QTest::addColumn<qint64>("laterOffsetMs");
    // Pictures on time or late are left alone: the sink's latency covers them.
    QTest::newRow("on time") << qint64(0) << qint64(0) << qint64(30) << qint64(0) << qint64(0);
    QTest::newRow("late") << qint64(-200) << qint64(-200) << qint64(30) << qint64(0) << qint64(0);
    QTest::newRow("early by less than the hysteresis") << qint64(100) << qint64(100) << qint64(10) << qint64(0) << qint64(0);
    // ffmpeg's MPEG-TS: 0.7 s ahead; the least early picture of a window becomes due on arrival.
    QTest::newRow("mux delay") << qint64(700) << qint64(700) << qint64(30) << qint64(-670) << qint64(-670);
    // A sender restarted without the delay: the display goes back to the stream's own times.
    QTest::newRow("mux delay gone") << qint64(700) << qint64(0) << qint64(0) << qint64(-700) << qint64(0);
    QTest::newRow("mux delay grows") << qint64(700) << qint64(1500) << qint64(0) << qint64(-700) << qint64(-1500);
    // Wobble smaller than the hysteresis does not move the display again.
    QTest::newRow("lead drifts a little") << qint64(700) << qint64(800) << qint64(0) << qint64(-700) << qint64(-700);
}

void DisplayRetimerTest::offsetFollowsTheLead()
{
    QFETCH(qint64, firstLeadMs);
    QFETCH(qint64, laterLeadMs);
    QFETCH(qint64, jitterMs);
    QFETCH(qint64, firstOffsetMs);
    QFETCH(qint64, laterOffsetMs);
    DisplayLeadEstimator estimator;
    qint64 clockNs = 5000 * ms;
    QCOMPARE(feed(estimator, clockNs, 3, firstLeadMs, jitterMs) / ms, firstOffsetMs);
    QCOMPARE(feed(estimator, clockNs, 3, laterLeadMs, jitterMs) / ms, laterOffsetMs);
}

void DisplayRetimerTest::sparseWindowChangesNothing()
{
    // Two pictures a second say too little about a lead.
    DisplayLeadEstimator estimator;
    qint64 clockNs = 0;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(!estimator.add(700 * ms, clockNs));
        clockNs += 500 * ms;
    }
    QCOMPARE(estimator.offsetNs(), qint64(0));
    // A clock that goes back (a new pipeline start) opens a new window instead of closing one.
    for (int i = 0; i < 10; ++i) {
        (void) estimator.add(700 * ms, 2000 * ms + i * 33 * ms);
    }
    QVERIFY(!estimator.add(700 * ms, 0));
    QCOMPARE(estimator.offsetNs(), qint64(0));
}

QTEST_GUILESS_MAIN(DisplayRetimerTest)
#include "tst_DisplayRetimer.moc"
