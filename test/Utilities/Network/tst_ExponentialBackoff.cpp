/*
 * Checks the delays handed out between retries: growth by a multiplier, the upper limit, a longer
 * wait requested by the caller, and the return to the start. next() gives the current delay and
 * then advances the stored one, so the tests look at both the returned value and currentDelayMs.
 * Each test builds its own objects and no real time passes.
 */
#include "ExponentialBackoff.h"

#include <QtTest/QTest>

#include <limits>

class ExponentialBackoffTest : public QObject
{
    Q_OBJECT

private slots:
    void sequenceIsCapped();
    void requestedDelays_data();
    void requestedDelays();
    void resetStartsOver();
    void hugeMultiplierStaysAtTheCap();
};

void ExponentialBackoffTest::sequenceIsCapped()
{
    // Start, multiplier and cap: doubling 16000 would give 32000, so the sixth delay is cut to
    // 30000 and stays there. Attempts go on counting at the cap.
    ExponentialBackoff backoff(1000, 2.0, 30000);
    QList<qint64> delays;
    for (int i = 0; i < 7; ++i) {
        delays.append(backoff.next());
    }
    QCOMPARE(delays, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    QCOMPARE(backoff.attempts, 7);
}

void ExponentialBackoffTest::requestedDelays_data()
{
    QTest::addColumn<qint64>("ceiling");
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<qint64>("expected");
    // 120000 is above the regular cap of 30000 and still granted: a requested delay is limited by
    // the ceiling instead.
    QTest::newRow("honoured") << qint64(300000) << qint64(120000) << qint64(120000);
    QTest::newRow("capped by the ceiling") << qint64(300000) << qint64(600000) << qint64(300000);
    QTest::newRow("never below the current delay") << qint64(300000) << qint64(1000) << qint64(4000);
    QTest::newRow("ceiling zero ignores it") << qint64(0) << qint64(120000) << qint64(4000);
}

void ExponentialBackoffTest::requestedDelays()
{
    QFETCH(qint64, ceiling);
    QFETCH(qint64, requested);
    QFETCH(qint64, expected);
    // Two calls use up 1000 and 2000, leaving 4000 as the delay that the request is weighed
    // against.
    ExponentialBackoff backoff(1000, 2.0, 30000, ceiling);
    (void) backoff.next();
    (void) backoff.next();
    QCOMPARE(backoff.currentDelayMs, qint64(4000));
    QCOMPARE(backoff.next(requested), expected);
    QCOMPARE(backoff.currentDelayMs, qint64(8000)); // the stored delay advances as usual
}

void ExponentialBackoffTest::resetStartsOver()
{
    // Two calls raise the stored delay from 500 to 4500, so the 500 and 1500 below can only come
    // from the reset.
    ExponentialBackoff backoff(500, 3.0, 10000);
    (void) backoff.next();
    (void) backoff.next();
    backoff.reset();
    QCOMPARE(backoff.attempts, 0);
    QCOMPARE(backoff.next(), qint64(500));
    QCOMPARE(backoff.next(), qint64(1500));
}

void ExponentialBackoffTest::hugeMultiplierStaysAtTheCap()
{
    // The first delay is returned before the multiplier applies. After that 1000 times infinity is
    // infinite, and must be capped before it is converted to an integer, since that conversion is
    // undefined for values out of range.
    ExponentialBackoff infinite(1000, std::numeric_limits<double>::infinity(), 30000);
    QCOMPARE(infinite.next(), qint64(1000));
    QCOMPARE(infinite.next(), qint64(30000));
    // Comparisons with NaN are false, so a plain "greater than the cap" test would let it through;
    // it must end at the cap too.
    ExponentialBackoff notANumber(1000, std::numeric_limits<double>::quiet_NaN(), 30000);
    (void) notANumber.next();
    QCOMPARE(notANumber.currentDelayMs, qint64(30000));
}

QTEST_GUILESS_MAIN(ExponentialBackoffTest)
#include "tst_ExponentialBackoff.moc"
