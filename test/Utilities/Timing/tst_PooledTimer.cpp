// PooledTimer: a single-shot timer whose instances share one real timer per interval. Each start
// gives one timeout after the interval, a restart moves it, a stop or the timer's deletion drops
// it; timers that fall due together are all delivered, spread over turns of the event loop
// when their handlers take long. PooledDelay is the same timer with a call instead of a signal.

#include "PooledTimer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

class tst_PooledTimer : public QObject
{
    Q_OBJECT

private slots:
    void fireOncePerStart();
    void restartMovesTheTimeout();
    void stopAndDeletionDropTheTimeout();
    void manyTimersAllFireAndSlowHandlersAreSpreadOverTurns();
    void timeoutMayRestartOrDeleteTimers();
    void delayCallsOncePerStartNeverAfterStopOrDeletion();
};

void tst_PooledTimer::fireOncePerStart()
{
    PooledTimer timer;
    timer.setInterval(20);
    QSignalSpy spy(&timer, &PooledTimer::timeout);
    QVERIFY(!timer.isActive());
    QElapsedTimer clock;
    clock.start();
    timer.start();
    QVERIFY(timer.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    // Never before its interval (the pooled timer is coarse: 5 % early at most).
    QVERIFY(clock.elapsed() >= 19);
    QVERIFY(!timer.isActive());
    QTest::qWait(60);
    QCOMPARE(spy.count(), 1);
}

void tst_PooledTimer::restartMovesTheTimeout()
{
    PooledTimer timer;
    timer.setInterval(100);
    QSignalSpy spy(&timer, &PooledTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.start();
    QTest::qWait(50);
    const qint64 restartedAt = clock.elapsed();
    timer.start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QVERIFY(clock.elapsed() - restartedAt >= 95);
    // The first start's entry is stale: nothing more comes.
    QTest::qWait(150);
    QCOMPARE(spy.count(), 1);
}

void tst_PooledTimer::stopAndDeletionDropTheTimeout()
{
    PooledTimer stopped;
    stopped.setInterval(10);
    QSignalSpy stoppedSpy(&stopped, &PooledTimer::timeout);
    auto deleted = std::make_unique<PooledTimer>();
    deleted->setInterval(10);
    int deletedFired = 0;
    connect(deleted.get(), &PooledTimer::timeout, this, [&deletedFired]() { ++deletedFired; });
    PooledTimer kept;
    kept.setInterval(10);
    QSignalSpy keptSpy(&kept, &PooledTimer::timeout);

    stopped.start();
    deleted->start();
    kept.start();
    stopped.stop();
    QVERIFY(!stopped.isActive());
    deleted.reset();

    QTRY_COMPARE_WITH_TIMEOUT(keptSpy.count(), 1, 10000);
    QTest::qWait(50);
    QCOMPARE(stoppedSpy.count(), 0);
    QCOMPARE(deletedFired, 0);
}

void tst_PooledTimer::manyTimersAllFireAndSlowHandlersAreSpreadOverTurns()
{
    constexpr int count = 40;
    std::vector<std::unique_ptr<PooledTimer>> timers;
    int fired = 0;
    for (int i = 0; i < count; ++i) {
        auto timer = std::make_unique<PooledTimer>();
        timer->setInterval(10);
        connect(timer.get(), &PooledTimer::timeout, this, [&fired]() {
            ++fired;
            QThread::msleep(2);
        });
        timers.push_back(std::move(timer));
    }
    for (const auto &timer : timers) {
        timer->start();
    }
    // The first turn that delivers stops once its budget is spent (each handler takes 2 ms).
    QTRY_VERIFY_WITH_TIMEOUT(fired > 0, 10000);
    QVERIFY2(fired < count, qPrintable(QStringLiteral("%1 of %2 delivered in one turn").arg(fired).arg(count)));
    QTRY_COMPARE_WITH_TIMEOUT(fired, count, 10000);
    QTest::qWait(50);
    QCOMPARE(fired, count);
}

void tst_PooledTimer::timeoutMayRestartOrDeleteTimers()
{
    auto first = std::make_unique<PooledTimer>();
    auto second = std::make_unique<PooledTimer>();
    PooledTimer repeating;
    for (PooledTimer *timer : {first.get(), second.get(), &repeating}) {
        timer->setInterval(10);
    }
    // The first deletes the second, which was due in the same delivery.
    int secondFired = 0;
    connect(first.get(), &PooledTimer::timeout, this, [&second]() { second.reset(); });
    connect(second.get(), &PooledTimer::timeout, this, [&secondFired]() { ++secondFired; });
    // The third starts itself again twice from its own timeout.
    int repeats = 0;
    connect(&repeating, &PooledTimer::timeout, this, [&repeats, &repeating]() {
        if (++repeats < 3) {
            repeating.start();
        }
    });
    first->start();
    second->start();
    repeating.start();
    QTRY_COMPARE_WITH_TIMEOUT(repeats, 3, 10000);
    QVERIFY(!second);
    QCOMPARE(secondFired, 0);
    QTest::qWait(50);
    QCOMPARE(repeats, 3);
}


void tst_PooledTimer::delayCallsOncePerStartNeverAfterStopOrDeletion()
{
    int calls = 0;
    PooledDelay delay(20, [&calls]() { ++calls; });
    QVERIFY(!delay.isActive());
    QElapsedTimer clock;
    clock.start();
    delay.start();
    QVERIFY(delay.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    QVERIFY(clock.elapsed() >= 19);
    QVERIFY(!delay.isActive());

    int stoppedCalls = 0;
    PooledDelay stopped(10, [&stoppedCalls]() { ++stoppedCalls; });
    int deletedCalls = 0;
    auto deleted = std::make_unique<PooledDelay>(10, [&deletedCalls]() { ++deletedCalls; });
    // A call that ends the delay holding it.
    int selfEndingCalls = 0;
    std::unique_ptr<PooledDelay> selfEnding;
    selfEnding = std::make_unique<PooledDelay>(10, [&selfEnding, &selfEndingCalls]() {
        ++selfEndingCalls;
        selfEnding.reset();
    });
    stopped.start();
    deleted->start();
    selfEnding->start();
    delay.start();
    delay.start();  // a restart: one call
    stopped.stop();
    deleted.reset();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(selfEndingCalls, 1, 10000);
    QVERIFY(!selfEnding);
    QTest::qWait(50);
    QCOMPARE(calls, 2);
    QCOMPARE(stoppedCalls, 0);
    QCOMPARE(deletedCalls, 0);
}

QTEST_GUILESS_MAIN(tst_PooledTimer)
#include "tst_PooledTimer.moc"
