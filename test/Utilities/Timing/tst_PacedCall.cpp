// PacedCall: a burst of requests runs the call once; a run that took long holds the next one
// back in proportion, one that was quick does not; runNow runs at once and drops what waited.
// A run due right after other long work of the thread (in the same pass of the event loop) gives
// way to a later pass, a few times in a row at most: long work that never stops does not starve
// it. Long runs due together come one per pass; a pass whose noted work adds up to a frame's
// worth takes no more, also from work that gave way its turns to short steps. Work that has
// waited goes first: work that gave way fewer times gives way to it, and its pass is its own.

#include "BusyFor.h"
#include "EventLoopShare.h"
#include "PacedCall.h"
#include "StepwiseTask.h"

#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>

class tst_PacedCall : public QObject
{
    Q_OBJECT

private slots:
    void burstRunsOnce();
    void slowRunHoldsTheNextBack();
    void runNowDropsTheWaitingRun();
    void workLeftForLaterPassesHoldsTheNextBack();
    void requestDuringRunIsPacedFromItsEnd();
    void longWorkJustEndedAsksToGiveWay_data();
    void longWorkJustEndedAsksToGiveWay();
    void longRunsDueTogetherTakeSeparatePasses();
    void unendingLongWorkDoesNotStarveTheCall();
    void fullPassTakesNoMoreWork_data();
    void fullPassTakesNoMoreWork();
    void workThatWaitedGoesFirst_data();
    void workThatWaitedGoesFirst();
    void waitedWorkAndStepsTakeSeparatePasses();
};

using TimingTest::busyFor;

void tst_PacedCall::burstRunsOnce()
{
    int runs = 0;
    PacedCall call([&runs]() { ++runs; }, nullptr);
    for (int i = 0; i < 1000; i++) {
        call.request();
    }
    QVERIFY(call.isPending());
    QTRY_COMPARE(runs, 1);
    QVERIFY(!call.isPending());
    // Nothing more comes of that burst.
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void tst_PacedCall::slowRunHoldsTheNextBack()
{
    int runs = 0;
    // A run that takes 40 ms: the next waits three times that after it ended.
    PacedCall call([&runs]() { ++runs; QThread::msleep(40); }, nullptr, 3.0, 1000);
    call.runNow();
    QVERIFY(call.lastRunMs() >= 40.0);
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    call.request();
    QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 10000);
    QVERIFY2(sinceEnd.elapsed() >= 100, qPrintable(QString::number(sinceEnd.elapsed())));
}

void tst_PacedCall::runNowDropsTheWaitingRun()
{
    int runs = 0;
    PacedCall call([&runs]() { ++runs; }, nullptr);
    call.request();
    call.runNow();
    QCOMPARE(runs, 1);
    QVERIFY(!call.isPending());
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
}

void tst_PacedCall::workLeftForLaterPassesHoldsTheNextBack()
{
    // A quick run that left 40 ms of its work for later passes: the next run waits three times
    // the whole, also when it was asked for before that work was counted.
    int runs = 0;
    PacedCall call([&runs]() { ++runs; }, nullptr, 3.0, 1000);
    call.runNow();
    call.request();
    call.addToLastRun(40.0);
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    QVERIFY(call.lastRunMs() >= 40.0);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 10000);
    QVERIFY2(sinceEnd.elapsed() >= 100, qPrintable(QString::number(sinceEnd.elapsed())));
}

void tst_PacedCall::requestDuringRunIsPacedFromItsEnd()
{
    // A call that changes what it depends on asks for itself while it runs, as a change signal
    // connected directly would: the next run comes once, held back by this run's cost.
    int runs = 0;
    PacedCall *self = nullptr;
    PacedCall call(
        [&runs, &self]() {
            ++runs;
            QThread::msleep(40);
            if (runs == 1) {
                self->request();
                self->request();
            }
        },
        nullptr, 3.0, 1000);
    self = &call;
    call.runNow();
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    QVERIFY(call.isPending());
    QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 10000);
    QVERIFY2(sinceEnd.elapsed() >= 100, qPrintable(QString::number(sinceEnd.elapsed())));
    QVERIFY(!call.isPending());
    QTest::qWait(200);
    QCOMPARE(runs, 2);
}

void tst_PacedCall::longWorkJustEndedAsksToGiveWay_data()
{
    QTest::addColumn<int>("workMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("passBetween");
    QTest::addColumn<bool>("giveWay");
    QTest::newRow("long work, just ended") << 10 << 0 << false << true;
    // Work that notes nothing (a terrain answer, a script) ran since, in the same pass.
    QTest::newRow("long work, a while ago in this pass") << 10 << 20 << false << true;
    QTest::newRow("long work, a pass of the event loop since") << 10 << 20 << true << false;
    QTest::newRow("short work, just ended") << 0 << 0 << false << false;
}

void tst_PacedCall::longWorkJustEndedAsksToGiveWay()
{
    QFETCH(int, workMs);
    QFETCH(int, pauseMs);
    QFETCH(bool, passBetween);
    QFETCH(bool, giveWay);
    // The work's length and the pause are set on the thread's clock, so that a loaded machine
    // stopping this thread between the calls does not change what is judged.
    const qint64 start = EventLoopShare::nowNs() - qint64(workMs) * 1000000;
    EventLoopShare::noteWork(start);
    if (passBetween) {
        QCoreApplication::processEvents();
    }
    const qint64 judgedAt = EventLoopShare::lastWorkEndNs() + qint64(pauseMs) * 1000000;
    QCOMPARE(EventLoopShare::shouldGiveWayAt(judgedAt), giveWay);
}

void tst_PacedCall::longRunsDueTogetherTakeSeparatePasses()
{
    // A long piece of work asks for three long recalculations (a plan taken in): each gave way
    // to it, so all three are due at the same moment; they run one per pass of the event loop,
    // not back to back in the first pass after the wait.
    QList<quint64> passes;
    const auto longRun = [&passes]() {
        passes.append(EventLoopShare::currentPass());
        busyFor(6);
    };
    PacedCall first(longRun, nullptr);
    PacedCall second(longRun, nullptr);
    PacedCall third(longRun, nullptr);
    StepwiseTask adopt(
        [&]() {
            busyFor(6);
            first.request();
            second.request();
            third.request();
            return false;
        },
        []() {}, nullptr);
    adopt.start();
    QTRY_COMPARE_WITH_TIMEOUT(passes.size(), 3, 10000);
    QCOMPARE(QSet<quint64>(passes.cbegin(), passes.cend()).size(), 3);
}

void tst_PacedCall::unendingLongWorkDoesNotStarveTheCall()
{
    // Stepwise work whose every turn is long and follows the last at once: the call gives way
    // to it a few times and then runs all the same.
    bool stop = false;
    StepwiseTask competitor(
        [&stop]() {
            busyFor(6);
            return !stop;
        },
        []() {}, nullptr, 5);
    competitor.start();
    QTest::qWait(50);
    int runs = 0;
    PacedCall call([&runs]() { ++runs; }, nullptr);
    call.request();
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 10000);
    stop = true;
    QTRY_VERIFY_WITH_TIMEOUT(!competitor.isRunning(), 10000);
}

void tst_PacedCall::fullPassTakesNoMoreWork_data()
{
    QTest::addColumn<QList<int>>("noted");
    QTest::addColumn<int>("turnsGiven");
    QTest::addColumn<bool>("passBetween");
    QTest::addColumn<bool>("giveWay");
    // A large piece and then a short one: the short one, noted last, does not hide the first.
    QTest::newRow("large piece, then a short one") << QList<int>{20, 0} << 0 << false << true;
    QTest::newRow("short pieces adding up") << QList<int>{3, 3, 3, 3, 3, 3} << 0 << false << true;
    // Turns given to short steps: the work runs beside a step, not beside a large piece.
    QTest::newRow("turns given, a step in this pass") << QList<int>{6} << EventLoopShare::giveWayTurns << false << false;
    QTest::newRow("turns given, a large piece in this pass") << QList<int>{6, 20} << EventLoopShare::giveWayTurns << false << true;
    QTest::newRow("turns given to full passes too") << QList<int>{20} << EventLoopShare::fullPassTurns << false << false;
    QTest::newRow("a full pass, then a pass since") << QList<int>{20} << EventLoopShare::giveWayTurns << true << false;
}

void tst_PacedCall::fullPassTakesNoMoreWork()
{
    QFETCH(QList<int>, noted);
    QFETCH(int, turnsGiven);
    QFETCH(bool, passBetween);
    QFETCH(bool, giveWay);
    QTimer timer;
    EventLoopShare::GiveWay share;
    // The turns given before, each to a long step of the pass now running.
    for (int turn = 0; turn < turnsGiven; ++turn) {
        EventLoopShare::noteWork(EventLoopShare::nowNs() - 6000000);
        QVERIFY(share.putOff(timer));
    }
    if (turnsGiven > 0) {
        QCoreApplication::processEvents();
    }
    // The work of this pass, its lengths set on the thread's clock.
    for (int ms : noted) {
        EventLoopShare::noteWork(EventLoopShare::nowNs() - qint64(ms) * 1000000);
    }
    if (passBetween) {
        QCoreApplication::processEvents();
    }
    QCOMPARE(share.putOff(timer), giveWay);
}

void tst_PacedCall::workThatWaitedGoesFirst_data()
{
    QTest::addColumn<int>("earlierTurns");
    QTest::addColumn<QString>("since");
    QTest::addColumn<int>("laterTurns");
    QTest::addColumn<bool>("giveWay");
    // `earlier` gave way to long work `earlierTurns` times; then, in a later pass without long
    // work, `later` (having given way `laterTurns` times) is due.
    QTest::newRow("fresh work, other work waits") << 1 << "waits" << 0 << true;
    QTest::newRow("fresh work, other work waited its turns") << EventLoopShare::giveWayTurns << "waits" << 0 << true;
    QTest::newRow("work that waited as long") << 2 << "waits" << 2 << false;
    QTest::newRow("work that waited longer") << 1 << "waits" << 2 << false;
    QTest::newRow("fresh work, the other ran") << 2 << "ran" << 0 << false;
    QTest::newRow("fresh work, the other gone") << 2 << "gone" << 0 << false;
    QTest::newRow("fresh work, the other's wait went stale") << 2 << "stale" << 0 << false;
    QTest::newRow("fresh work, nothing waits") << 0 << "waits" << 0 << false;
}

void tst_PacedCall::workThatWaitedGoesFirst()
{
    QFETCH(int, earlierTurns);
    QFETCH(QString, since);
    QFETCH(int, laterTurns);
    QFETCH(bool, giveWay);
    QTimer earlierTimer;
    QTimer laterTimer;
    auto earlier = std::make_unique<EventLoopShare::GiveWay>();
    EventLoopShare::GiveWay later;
    const auto giveWayToLongWork = [](EventLoopShare::GiveWay &share, QTimer &timer, int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            EventLoopShare::noteWork(EventLoopShare::nowNs() - 6000000);
            QVERIFY(share.putOff(timer));
        }
    };
    giveWayToLongWork(*earlier, earlierTimer, earlierTurns);
    giveWayToLongWork(later, laterTimer, laterTurns);
    if (since == QStringLiteral("stale")) {
        QTest::qWait(int(EventLoopShare::staleWaitMs) + 20);
    }
    // A later pass, long after the last long work.
    QTest::qWait(int(EventLoopShare::samePassMs) + 2);
    QVERIFY(!EventLoopShare::shouldGiveWay());
    if (since == QStringLiteral("ran")) {
        QVERIFY(!earlier->putOff(earlierTimer));
    } else if (since == QStringLiteral("gone")) {
        earlier.reset();
    }
    QCOMPARE(later.putOff(laterTimer), giveWay);
}

void tst_PacedCall::waitedWorkAndStepsTakeSeparatePasses()
{
    // Stepwise work whose every turn is long and follows the last at once, and three long
    // recalculations asked for in one of its turns: each recalculation runs in a pass without a
    // turn of the steps or another recalculation, also once they gave way their turns.
    QList<quint64> stepPasses;
    QList<QPair<quint64, bool>> runs;
    const auto longRun = [&runs]() {
        runs.append({EventLoopShare::currentPass(), EventLoopShare::shouldGiveWay()});
        busyFor(6);
    };
    PacedCall first(longRun, nullptr);
    PacedCall second(longRun, nullptr);
    PacedCall third(longRun, nullptr);
    bool stop = false;
    int steps = 0;
    StepwiseTask competitor(
        [&]() {
            stepPasses.append(EventLoopShare::currentPass());
            busyFor(6);
            if (++steps == 3) {
                first.request();
                second.request();
                third.request();
            }
            return !stop;
        },
        []() {}, nullptr, 5);
    competitor.start();
    QTRY_COMPARE_WITH_TIMEOUT(runs.size(), 3, 10000);
    stop = true;
    QTRY_VERIFY_WITH_TIMEOUT(!competitor.isRunning(), 10000);
    QSet<quint64> runPasses;
    for (const auto &[pass, longWorkBefore] : std::as_const(runs)) {
        QVERIFY2(!longWorkBefore, "a recalculation ran right after long work in its pass");
        QVERIFY(!stepPasses.contains(pass));
        runPasses.insert(pass);
    }
    QCOMPARE(runPasses.size(), 3);
}

QTEST_GUILESS_MAIN(tst_PacedCall)
#include "tst_PacedCall.moc"
