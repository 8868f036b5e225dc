// What the worker says about a receiver's input, on a scripted clock: one poll every 100 ms.

#include "GPSInputMonitor.h"

#include <QtTest/QTest>

namespace {

/// What the receiver produced in one poll.
enum class Poll { Nothing, Bytes, Output, OutputWithFix };

struct Phase
{
    Poll poll;
    qint64 durationUs;
};

} // namespace

Q_DECLARE_METATYPE(QList<Phase>)

class GPSInputMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
};

void GPSInputMonitorTest::problems_data()
{
    QTest::addColumn<QList<Phase>>("phases");
    QTest::addColumn<bool>("familyDetected");
    QTest::addColumn<QList<GPSInputProblem>>("expected");

    using P = GPSInputProblem;
    QTest::newRow("fixes from the start: nothing to say") << QList<Phase>{{Poll::OutputWithFix, 10'000'000}} << false << QList<P>{};
    QTest::newRow("silence: no data once the grace period ends") << QList<Phase>{{Poll::Nothing, 10'000'000}} << false << QList<P>{P::NoData};
    QTest::newRow("bytes that decode to nothing") << QList<Phase>{{Poll::Bytes, 10'000'000}} << false << QList<P>{P::NotGNSS};
    QTest::newRow("corrections only") << QList<Phase>{{Poll::Output, 10'000'000}} << false << QList<P>{P::CorrectionsOnly};
    QTest::newRow("known receiver without fixes") << QList<Phase>{{Poll::Output, 10'000'000}} << true << QList<P>{P::NoPositions};
    QTest::newRow("the first fix clears the problem")
        << QList<Phase>{{Poll::Nothing, 5'000'000}, {Poll::OutputWithFix, 1'000'000}} << false << QList<P>{P::NoData, P::None};
    QTest::newRow("fixes stop, output goes on") << QList<Phase>{{Poll::OutputWithFix, 2'000'000}, {Poll::Output, 6'000'000}} << false
                                               << QList<P>{P::CorrectionsOnly};
    QTest::newRow("receiver falls silent after fixes")
        << QList<Phase>{{Poll::OutputWithFix, 2'000'000}, {Poll::Nothing, 6'000'000}} << false << QList<P>{P::NoData};
}

void GPSInputMonitorTest::problems()
{
    QFETCH(QList<Phase>, phases);
    QFETCH(bool, familyDetected);
    QFETCH(QList<GPSInputProblem>, expected);

    qint64 now = 50'000'000;
    GPSInputMonitor monitor(now);
    QList<GPSInputProblem> changes;
    QList<qint64> changedAt;
    const qint64 start = now;
    for (const Phase &phase : phases) {
        for (qint64 spent = 0; spent < phase.durationUs; spent += 100'000) {
            now += 100'000;
            const quint8 activity = (phase.poll == Poll::Nothing) ? 0 : (phase.poll == Poll::Bytes) ? 1 : 2;
            const quint32 flags = (phase.poll == Poll::OutputWithFix) ? quint32(GPSEventBatch::PositionDecoded) : 0u;
            if (monitor.record(now, activity, flags, familyDetected)) {
                changes.append(monitor.problem());
                changedAt.append(now - start);
            }
        }
    }
    QCOMPARE(changes, expected);
    if (!changes.isEmpty() && phases.first().poll != Poll::OutputWithFix) {
        // The session's first problem waits for the 3.6 s grace period.
        QCOMPARE(changedAt.first(), GPSInputMonitor::kFreshUs);
    }
}

QTEST_GUILESS_MAIN(GPSInputMonitorTest)
#include "tst_GPSInputMonitor.moc"
