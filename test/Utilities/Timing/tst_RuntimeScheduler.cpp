/*
 * Checks delayed callbacks on two levels: a scheduler that returns an id per callback bound to an
 * owner object, and ScheduledTask, which keeps at most one armed callback on top of such a
 * scheduler. Tests of real delivery use QtRuntimeScheduler and need the event loop to turn, which
 * the QTRY macros and qWait do. Where timing must be exact or a firing must come too late, a
 * scheduler driven by hand takes its place. An id of 0 means that a request was refused.
 */
#include "ManualRuntimeScheduler.h"
#include "QtRuntimeScheduler.h"
#include "ScheduledTask.h"

#include <QtCore/QThread>
#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

// A scheduler that keeps every callback and ignores cancel, to show that ScheduledTask does not
// depend on the scheduler cancelling in time.
class StubbornScheduler : public RuntimeScheduler
{
public:
    qint64 nowUs() const override { return 0; }
    quint64 schedule(QObject *, std::chrono::microseconds, std::function<void()> callback) override
    {
        // The id is the list's size after the append, so it is never 0, the value for a refusal.
        // Numbering starts again at 1 once fireAll has emptied the list.
        callbacks.append(std::move(callback));
        return static_cast<quint64>(callbacks.size());
    }
    void cancel(quint64) override { ++cancels; }
    void fireAll()
    {
        // The list is taken out before the callbacks run, so one that schedules again appends to
        // the fresh list and not to the one being walked.
        const auto pending = std::exchange(callbacks, {});
        for (const auto &callback : pending) {
            callback();
        }
    }
    QList<std::function<void()>> callbacks;
    int cancels = 0;
};

} // namespace

class RuntimeSchedulerTest : public QObject
{
    Q_OBJECT

private slots:
    void clockIsMonotonic();
    void shortDelaysFireOnTheNextPass_data();
    void shortDelaysFireOnTheNextPass();
    void delayLimits_data();
    void delayLimits();
    void refusedSchedulesUseNoId();
    void foreignThreadIsRefused();
    void cancelAndOwnerDestruction();
    void callbackMaySchedule();
    void longDelaysAreSplit();
    void taskRearmRunsOnlyTheLast();
    void generationGuardsLateFirings();
    void destroyedTaskNeverRuns();
    void repeatingTaskStopsFromItsCallback();
    void tasksOnOnePeriodRunTogether();
    void deadSchedulerOrOwner();
};

void RuntimeSchedulerTest::clockIsMonotonic()
{
    QtRuntimeScheduler scheduler;
    const qint64 first = scheduler.nowUs();
    QThread::usleep(2000);
    const qint64 second = scheduler.nowUs();
    // The sleep is 2000 microseconds and half of it must show. A clock counting milliseconds would
    // advance by about 2 and fail.
    QVERIFY(second >= first + 1000);
}

void RuntimeSchedulerTest::shortDelaysFireOnTheNextPass_data()
{
    QTest::addColumn<qint64>("delayUs");
    QTest::newRow("zero") << qint64(0);
    // A deadline five seconds in the past counts as due now and is not refused.
    QTest::newRow("negative") << qint64(-5000000);
    QTest::newRow("one microsecond") << qint64(1);
}

void RuntimeSchedulerTest::shortDelaysFireOnTheNextPass()
{
    QFETCH(qint64, delayUs);
    QtRuntimeScheduler scheduler;
    QObject owner;
    int runs = 0;
    const quint64 id = scheduler.schedule(&owner, std::chrono::microseconds(delayUs), [&runs]() { ++runs; });
    // Each data row builds a new scheduler, so its first id is 1.
    QCOMPARE(id, quint64(1));
    QCOMPARE(runs, 0); // never inside schedule
    QTRY_COMPARE(runs, 1);
    QVERIFY(!scheduler.isPending(id));
    QCOMPARE(scheduler.pendingCount(), 0);
}

void RuntimeSchedulerTest::delayLimits_data()
{
    QTest::addColumn<qint64>("delayUs");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("largest") << QtRuntimeScheduler::maximumDelayUs << true;
    QTest::newRow("one more") << (QtRuntimeScheduler::maximumDelayUs + 1) << false;
    // Adding any positive clock reading to this delay would overflow qint64.
    QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << false;
}

void RuntimeSchedulerTest::delayLimits()
{
    QFETCH(qint64, delayUs);
    QFETCH(bool, accepted);
    QtRuntimeScheduler scheduler;
    QObject owner;
    const quint64 id = scheduler.schedule(&owner, std::chrono::microseconds(delayUs), []() {});
    QCOMPARE(id != 0, accepted);
    // In the refused rows id is 0, which must not count as pending either.
    QCOMPARE(scheduler.isPending(id), accepted);
}

void RuntimeSchedulerTest::refusedSchedulesUseNoId()
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    QCOMPARE(scheduler.schedule(nullptr, 1ms, []() {}), quint64(0));
    QCOMPARE(scheduler.schedule(&owner, 1ms, {}), quint64(0));
    // An hour keeps this entry from firing while the test runs. The refusals around it must not
    // advance the counter, hence ids 1 and 2 below.
    const quint64 first = scheduler.schedule(&owner, 1h, []() {});
    QCOMPARE(scheduler.schedule(&owner, std::chrono::microseconds(QtRuntimeScheduler::maximumDelayUs + 1), []() {}), quint64(0));
    const quint64 second = scheduler.schedule(&owner, 1h, []() {});
    QCOMPARE(first, quint64(1));
    QCOMPARE(second, quint64(2));

    QThread other;
    QObject foreignOwner;
    // The other thread is never started: the owner's thread affinity alone is enough for the
    // refusal.
    foreignOwner.moveToThread(&other);
    QCOMPARE(scheduler.schedule(&foreignOwner, 1ms, []() {}), quint64(0));
}

void RuntimeSchedulerTest::foreignThreadIsRefused()
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    // Starts at 99 so that the 0 checked below must have come from schedule and not from a
    // variable left untouched.
    std::atomic<quint64> id{99};
    std::atomic<int> runs{0};
    QThread *const thread = QThread::create([&]() {
        id = scheduler.schedule(&owner, 0ms, [&runs]() { ++runs; });
        scheduler.cancel(1);
    });
    thread->start();
    QVERIFY(thread->wait(5000));
    delete thread;
    QCOMPARE(id.load(), quint64(0));
    // wait blocked this thread without turning its event loop, so a callback wrongly accepted
    // could run only now.
    QTest::qWait(20);
    QCOMPARE(runs.load(), 0);
}

void RuntimeSchedulerTest::cancelAndOwnerDestruction()
{
    QtRuntimeScheduler scheduler;
    QObject keeper;
    auto *const owner = new QObject;
    int runs = 0;
    const quint64 cancelled = scheduler.schedule(&keeper, 1ms, [&runs]() { ++runs; });
    const quint64 orphaned = scheduler.schedule(owner, 1ms, [&runs]() { ++runs; });
    QCOMPARE(scheduler.pendingCount(), 2);

    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);   // again: nothing
    scheduler.cancel(12345);       // unknown: nothing
    // Deleting the owner drops its entry at once, without a cancel and before the event loop
    // turns. The other entry has its own owner, so each way of ending is seen separately.
    delete owner;
    QVERIFY(!scheduler.isPending(cancelled));
    QVERIFY(!scheduler.isPending(orphaned));
    QCOMPARE(scheduler.pendingCount(), 0);
    QTest::qWait(30);
    QCOMPARE(runs, 0);
}

void RuntimeSchedulerTest::callbackMaySchedule()
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    QList<quint64> ids;
    int runs = 0;
    // The function captures itself by reference, so it has to stay alive until the last run. Runs
    // 1 and 2 schedule again and run 3 does not, which gives ids 1, 2, 3.
    std::function<void()> again = [&]() {
        if (++runs < 3) {
            ids.append(scheduler.schedule(&owner, 0ms, again));
        }
    };
    ids.append(scheduler.schedule(&owner, 0ms, again));
    QTRY_COMPARE(runs, 3);
    QCOMPARE(ids, (QList<quint64>{1, 2, 3}));
}

void RuntimeSchedulerTest::longDelaysAreSplit()
{
    QtRuntimeScheduler scheduler;
    // With parts of at most 10 ms, 45 ms becomes 10 + 10 + 10 + 10 + 5. Firing after the first
    // part would show about 10 ms, far below the 40 ms asked for.
    scheduler.setMaximumTimerInterval(10ms);
    QObject owner;
    int runs = 0;
    const qint64 start = scheduler.nowUs();
    qint64 firedAfterUs = 0;
    const quint64 id = scheduler.schedule(&owner, 45ms, [&]() {
        ++runs;
        firedAfterUs = scheduler.nowUs() - start;
    });
    QVERIFY(id != 0);
    QTRY_COMPARE(runs, 1);
    QVERIFY(firedAfterUs >= 40000); // five timer parts, none of them early
    QVERIFY(!scheduler.isPending(id));
}

void RuntimeSchedulerTest::taskRearmRunsOnlyTheLast()
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    ScheduledTask task(&scheduler, &owner);
    QStringList runs;
    QVERIFY(task.schedule(1ms, [&runs]() { runs << QStringLiteral("first"); }));
    QVERIFY(task.schedule(1ms, [&runs]() { runs << QStringLiteral("second"); }));
    // Arming again replaces the waiting entry, so one is pending and not two.
    QCOMPARE(scheduler.pendingCount(), 1);
    QVERIFY(task.isValid());
    QTRY_COMPARE(runs.size(), 1);
    QTest::qWait(20);
    QCOMPARE(runs, QStringList{QStringLiteral("second")});
    QVERIFY(!task.isValid());
}

void RuntimeSchedulerTest::generationGuardsLateFirings()
{
    StubbornScheduler scheduler;
    QObject owner;
    ScheduledTask task(&scheduler, &owner);
    QStringList runs;

    QVERIFY(task.schedule(1ms, [&runs]() { runs << QStringLiteral("overtaken"); }));
    QVERIFY(task.schedule(1ms, [&runs]() { runs << QStringLiteral("current"); }));
    // Both callbacks are still in the list, as cancel removed nothing, and both are called. The
    // task itself has to let only the latest through.
    scheduler.fireAll();
    QCOMPARE(runs, QStringList{QStringLiteral("current")});

    runs.clear();
    QVERIFY(task.schedule(1ms, [&runs]() { runs << QStringLiteral("cancelled"); }));
    task.cancel();
    scheduler.fireAll();
    QVERIFY(runs.isEmpty());
    // The task also asks the scheduler to cancel; its own guard comes on top of that.
    QVERIFY(scheduler.cancels >= 2);
}

void RuntimeSchedulerTest::destroyedTaskNeverRuns()
{
    StubbornScheduler stubborn;
    QObject owner;
    int runs = 0;
    {
        ScheduledTask task(&stubborn, &owner);
        QVERIFY(task.schedule(1ms, [&runs]() { ++runs; }));
    }
    // The scheduler still holds the callback although the task is gone, so calling it must neither
    // run the work nor touch the dead task.
    stubborn.fireAll();
    QCOMPARE(runs, 0);

    QtRuntimeScheduler scheduler;
    {
        ScheduledTask task(&scheduler, &owner);
        QVERIFY(task.schedule(0ms, [&runs]() { ++runs; }));
    }
    QCOMPARE(scheduler.pendingCount(), 0);
    QTest::qWait(20);
    QCOMPARE(runs, 0);
}

void RuntimeSchedulerTest::repeatingTaskStopsFromItsCallback()
{
    QtRuntimeScheduler scheduler;
    QObject owner;
    ScheduledTask task(&scheduler, &owner);
    int runs = 0;
    QVERIFY(task.scheduleRepeating(1ms, [&]() {
        QVERIFY(task.isValid()); // re-armed before the callback runs
        if (++runs == 3) {
            // The next run is already armed at this point, so cancel has to take that one back.
            task.cancel();
        }
    }));
    QTRY_COMPARE(runs, 3);
    QTest::qWait(30);
    QCOMPARE(runs, 3);
    QVERIFY(!task.isValid());

    QVERIFY(task.scheduleRepeating(1ms, []() {}));
    // The refusal also ends the repetition armed just above.
    QVERIFY(!task.scheduleRepeating(1ms, {})); // an empty callback cancels
    QVERIFY(!task.isValid());
}

// Two tasks armed at different moments on the same period run at the same instants, whole
// multiples of the period on the clock, however late their callbacks ran.
void RuntimeSchedulerTest::tasksOnOnePeriodRunTogether()
{
    // The clock starts at 1000.25 s. The first task is armed there and the second at 1000.65 s,
    // yet both run first at 1001 s, not one period after arming. Advancing to 1003.65 s gives
    // three runs each.
    ManualRuntimeScheduler scheduler(1'000'250'000);
    QObject owner;
    ScheduledTask first(&scheduler, &owner);
    ScheduledTask second(&scheduler, &owner);
    QList<qint64> firstRuns;
    QList<qint64> secondRuns;
    QVERIFY(first.scheduleOnPeriod(1s, [&]() { firstRuns.append(scheduler.nowUs()); }));
    scheduler.advanceUs(400'000);
    QVERIFY(second.scheduleOnPeriod(1s, [&]() { secondRuns.append(scheduler.nowUs()); }));
    scheduler.advanceUs(3'000'000);
    const QList<qint64> whole{1'001'000'000, 1'002'000'000, 1'003'000'000};
    QCOMPARE(firstRuns, whole);
    QCOMPARE(secondRuns, whole);
    first.cancel();
    scheduler.advanceUs(2'000'000);
    QCOMPARE(firstRuns.size(), 3);
    // The clock now stands at 1005.65 s: the second task added its runs at 1004 s and 1005 s,
    // while the cancelled one stayed at three.
    QCOMPARE(secondRuns.size(), 5);
    // A zero period has no multiples to run on. It is refused, and the run that was still armed
    // goes with it.
    QVERIFY(!second.scheduleOnPeriod(0s, []() {}));
    QVERIFY(!second.isValid());
}

void RuntimeSchedulerTest::deadSchedulerOrOwner()
{
    // Both live on the heap so that they can be deleted before the tasks that refer to them.
    auto *const scheduler = new QtRuntimeScheduler;
    auto *const owner = new QObject;
    ScheduledTask task(scheduler, owner);
    QVERIFY(task.schedule(1h, []() {}));
    delete owner;
    QVERIFY(!task.isValid());
    QVERIFY(!task.schedule(1ms, []() {}));

    QObject otherOwner;
    ScheduledTask orphan(scheduler, &otherOwner);
    QVERIFY(orphan.schedule(1h, []() {}));
    delete scheduler;
    QVERIFY(!orphan.isValid());
    QVERIFY(!orphan.schedule(1ms, []() {}));
    // Cancelling must still work with the scheduler gone, and so must the destruction of both
    // tasks at the end of the test.
    orphan.cancel();
}

QTEST_GUILESS_MAIN(RuntimeSchedulerTest)
#include "tst_RuntimeScheduler.moc"
