// What the worker says about a receiver's input, on a scripted clock: one poll every 100 ms.

#include "GPSCorrectionWatch.h"
#include "GPSInputMonitor.h"

#include <QtTest/QTest>

namespace {

/// What the receiver produced in one poll.
enum class Poll { Nothing, Bytes, Output, OutputWithFix };

// A stretch of identical polls. The tests step through it in 100 ms, so a duration of 10'000'000
// µs means 100 polls.
struct Phase
{
    Poll poll;
    qint64 durationUs;
};

/// What a base sent in one poll.
enum class BasePoll { Surveying, Settled, SettledWithCorrections, Corrections, Nothing };

// The same idea for a base. Corrections and Nothing bring no survey report, so the watch has to go
// on with the last one it was given.
struct BasePhase
{
    BasePoll poll;
    qint64 durationUs;
};

} // namespace

// The test data tables store their columns through Qt's meta-type system. The macro has to stand
// outside the unnamed namespace, after the types it names are defined.
Q_DECLARE_METATYPE(QList<Phase>)
Q_DECLARE_METATYPE(QList<BasePhase>)

class GPSInputMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs functions by name: the one ending in _data fills a table, and its partner runs
    // once per row.
    void problems_data();
    void problems();
    void baseCorrections_data();
    void baseCorrections();
};

// The values in a row must follow the order and exact types of the columns. The expected list
// holds only changes of the problem, so an empty list means that it never changed.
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
    // The same input as the row above. Only familyDetected differs, and it turns the verdict from
    // CorrectionsOnly into NoPositions.
    QTest::newRow("known receiver without fixes") << QList<Phase>{{Poll::Output, 10'000'000}} << true << QList<P>{P::NoPositions};
    // The silence is reported at 3.6 s, within the first 5 s. The first fix comes with the poll at
    // 5.1 s and brings the change back to None.
    QTest::newRow("the first fix clears the problem")
        << QList<Phase>{{Poll::Nothing, 5'000'000}, {Poll::OutputWithFix, 1'000'000}} << false << QList<P>{P::NoData, P::None};
    // The output never stops here, only the fixes do, so the monitor must judge the age of the
    // last fix separately from the arrival of data.
    QTest::newRow("fixes stop, output goes on") << QList<Phase>{{Poll::OutputWithFix, 2'000'000}, {Poll::Output, 6'000'000}} << false
                                               << QList<P>{P::CorrectionsOnly};
    QTest::newRow("receiver falls silent after fixes")
        << QList<Phase>{{Poll::OutputWithFix, 2'000'000}, {Poll::Nothing, 6'000'000}} << false << QList<P>{P::NoData};
}

// Feeds the phases to one monitor and collects each change with its time since the start.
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
            // The clock moves before the poll, so the first poll is at 0.1 s and the last one
            // falls exactly on the end of the phase.
            now += 100'000;
            // The activity passed on is 0 for nothing, 1 for bytes that did not decode and 2 for
            // decoded output. Output with and without a fix share the 2; the flags below tell them
            // apart.
            const quint8 activity = (phase.poll == Poll::Nothing) ? 0 : (phase.poll == Poll::Bytes) ? 1 : 2;
            const quint32 flags = (phase.poll == Poll::OutputWithFix) ? quint32(GPSEventBatch::PositionDecoded) : 0u;
            // record() returns true only when the problem changed, so a lasting problem is listed
            // once and not at each poll.
            if (monitor.record(now, activity, flags, familyDetected)) {
                changes.append(monitor.problem());
                changedAt.append(now - start);
            }
        }
    }
    QCOMPARE(changes, expected);
    // Rows that open with fixes are left out, since their first change depends on when the fixes
    // stop. For the others 3.6 s is exactly 36 polls, so the time can be compared for equality.
    if (!changes.isEmpty() && phases.first().poll != Poll::OutputWithFix) {
        // The session's first problem waits for the 3.6 s grace period.
        QCOMPARE(changedAt.first(), GPSInputMonitor::kFreshUs);
    }
}

// Besides the changes, these rows fix the time of the first one. The times are built from
// kSilenceUs, but the phases have fixed lengths and must stay long enough for the silence to run
// out.
void GPSInputMonitorTest::baseCorrections_data()
{
    QTest::addColumn<QList<BasePhase>>("phases");
    QTest::addColumn<QList<GPSInputProblem>>("expected");
    QTest::addColumn<qint64>("firstChangeUs"); // from the start; -1 when nothing changes

    using P = GPSInputProblem;
    using B = BasePoll;
    QTest::newRow("survey running: no corrections owed") << QList<BasePhase>{{B::Surveying, 30'000'000}} << QList<P>{} << qint64(-1);
    QTest::newRow("settled and sending") << QList<BasePhase>{{B::SettledWithCorrections, 30'000'000}} << QList<P>{} << qint64(-1);
    // The first settled poll is at 5.1 s, not 5.0 s, because the clock moves before the poll. The
    // silence counts from there, and the settled reports that follow must not restart it.
    QTest::newRow("settled but silent") << QList<BasePhase>{{B::Surveying, 5'000'000}, {B::Settled, 20'000'000}} << QList<P>{P::NoCorrections}
                                        << qint64(5'100'000 + GPSCorrectionWatch::kSilenceUs);
    // The last correction before the gap comes at 2.0 s and starts the count. The first poll of
    // the last phase, at 14.1 s, brings a correction and clears the problem.
    QTest::newRow("corrections stop, then resume")
        << QList<BasePhase>{{B::SettledWithCorrections, 2'000'000}, {B::Nothing, 12'000'000}, {B::Corrections, 1'000'000}}
        << QList<P>{P::NoCorrections, P::None} << qint64(2'000'000 + GPSCorrectionWatch::kSilenceUs);
    // The base is settled from the first poll at 0.1 s, hence the added 100'000. The survey that
    // starts at 11.1 s clears the problem, since a surveying base owes no corrections.
    QTest::newRow("a new survey suspends the watch")
        << QList<BasePhase>{{B::Settled, 11'000'000}, {B::Surveying, 20'000'000}} << QList<P>{P::NoCorrections, P::None}
        << qint64(GPSCorrectionWatch::kSilenceUs + 100'000);
}

// Plays the base's phases to one watch, with reports and corrections stamped with the same
// scripted time as the check.
void GPSInputMonitorTest::baseCorrections()
{
    QFETCH(QList<BasePhase>, phases);
    QFETCH(QList<GPSInputProblem>, expected);
    QFETCH(qint64, firstChangeUs);

    const qint64 start = 50'000'000;
    qint64 now = start;
    GPSCorrectionWatch watch;
    QList<GPSInputProblem> changes;
    qint64 firstChange = -1;
    for (const BasePhase &phase : phases) {
        for (qint64 spent = 0; spent < phase.durationUs; spent += 100'000) {
            now += 100'000;
            if (phase.poll == BasePoll::Surveying) {
                GPSSurveyReport report;
                report.active = true;
                watch.onSurvey(report, now);
            } else if ((phase.poll == BasePoll::Settled) || (phase.poll == BasePoll::SettledWithCorrections)) {
                GPSSurveyReport report;
                report.valid = true;
                watch.onSurvey(report, now);
            }
            // A settled poll with corrections gets here after its survey report, so the watch
            // knows the base has settled before it sees the frame.
            if ((phase.poll == BasePoll::SettledWithCorrections) || (phase.poll == BasePoll::Corrections)) {
                watch.onCorrections(now);
            }
            // Checked once per poll after the poll's input, so a correction that has just arrived
            // counts before the silence is judged.
            if (watch.check(now)) {
                changes.append(watch.problem());
                // Keeps only the first change. Real times start at 100'000, so -1 cannot be
                // mistaken for one, and it matches the table's value for "no change".
                if (firstChange < 0) {
                    firstChange = now - start;
                }
            }
        }
    }
    QCOMPARE(changes, expected);
    QCOMPARE(firstChange, firstChangeUs);
}

// Runs the test with a QCoreApplication, so it needs no display.
QTEST_GUILESS_MAIN(GPSInputMonitorTest)
#include "tst_GPSInputMonitor.moc"
