// PacedCall: a burst of requests runs the call once; a run that took long holds the next one
// back in proportion, one that was quick does not; runNow runs at once and drops what waited.

#include "PacedCall.h"

#include <QtCore/QThread>
#include <QtTest/QtTest>

class tst_PacedCall : public QObject
{
    Q_OBJECT

private slots:
    void burstRunsOnce();
    void slowRunHoldsTheNextBack();
    void runNowDropsTheWaitingRun();
    void requestDuringRunIsPacedFromItsEnd();
};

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

QTEST_GUILESS_MAIN(tst_PacedCall)
#include "tst_PacedCall.moc"
