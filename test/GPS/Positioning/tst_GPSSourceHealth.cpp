/*
 * Checks when GPSSourceHealth calls its latest observation usable, stale or invalid, and when it
 * hands that observation out. Time comes from a manual scheduler, so ages are exact to the
 * microsecond and no test waits. Observations must be stamped relative to that scheduler's clock,
 * because age is measured against it. A test feeds an observation, moves the clock, and then reads
 * the state, the number of signals and freshObservation.
 */
#include "GPSSourceHealth.h"
#include "ManualRuntimeScheduler.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// With the default 3 m the observation passes; 150 m makes one that is received in time but not
// usable. The position's own timestamp comes from the real clock, and only receivedAtUs decides
// the age in these tests.
GPSObservation usableAt(qint64 receivedAtUs, double accuracy = 3.0)
{
    QGeoPositionInfo info(QGeoCoordinate(47.0, 8.0, 400.0), QDateTime::currentDateTimeUtc());
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
    return GPSObservation::fromPositionInfo(info, GPSFixQuality::Fix3D, receivedAtUs);
}

} // namespace

class GPSSourceHealthTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ageLimits_data();
    void ageLimits();
    void turnsStaleByItselfWithOneSignal();
    void futureReceiveTimeIsNeverHandedOut();
    void unusableObservationStillServesRawUse();
    void clearAndMarkInvalid();

private:
    ManualRuntimeScheduler *_scheduler = nullptr;
    GPSSourceHealth *_health = nullptr;
};

void GPSSourceHealthTest::init()
{
    // QtTest calls this before each test function and each data row, so states and counters start
    // anew.
    _scheduler = new ManualRuntimeScheduler();
    _health = new GPSSourceHealth(nullptr, _scheduler);
}

void GPSSourceHealthTest::cleanup()
{
    // The health goes first, so that it never outlives the scheduler it was given.
    delete _health;
    delete _scheduler;
}

void GPSSourceHealthTest::ageLimits_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<qint64>("limitMs"); // -1: none given
    QTest::addColumn<bool>("returned");
    // An age must be strictly below the limit: 4999 ms passes and 5000 ms does not.
    QTest::newRow("4999 ms") << qint64(4999) << qint64(-1) << true;
    QTest::newRow("5000 ms") << qint64(5000) << qint64(-1) << false;
    // A caller's limit can only tighten the built-in 5000 ms, never extend it.
    QTest::newRow("limit 10000 still caps at 5000") << qint64(5000) << qint64(10000) << false;
    QTest::newRow("limit 1000, 999 ms") << qint64(999) << qint64(1000) << true;
    QTest::newRow("limit 1000, 1000 ms") << qint64(1000) << qint64(1000) << false;
    // Even an age of 0 is refused, since 0 is not below 0.
    QTest::newRow("limit 0") << qint64(0) << qint64(0) << false;
    // Uses -5 because -1 is the table's marker for no limit.
    QTest::newRow("negative limit") << qint64(0) << qint64(-5) << false;
}

void GPSSourceHealthTest::ageLimits()
{
    QFETCH(qint64, ageMs);
    QFETCH(qint64, limitMs);
    QFETCH(bool, returned);
    _health->updatePosition(usableAt(_scheduler->nowUs()));
    _scheduler->advanceMs(ageMs);
    const std::optional<qint64> limit = (limitMs == -1) ? std::nullopt : std::optional<qint64>(limitMs);
    QCOMPARE(_health->freshObservation(GPSObservationUse::Position, limit).has_value(), returned);
}

void GPSSourceHealthTest::turnsStaleByItselfWithOneSignal()
{
    QSignalSpy changed(_health, &GPSSourceHealth::positionChanged);
    _health->updatePosition(usableAt(_scheduler->nowUs()));
    QCOMPARE(_health->state(), GPSSourceHealth::State::Usable);
    QCOMPARE(changed.count(), 1);
    // One microsecond short of 5 s; the next step reaches the limit exactly.
    _scheduler->advanceUs(4'999'999);
    QCOMPARE(_health->state(), GPSSourceHealth::State::Usable);
    _scheduler->advanceUs(1);
    QCOMPARE(_health->state(), GPSSourceHealth::State::Stale);
    QCOMPARE(changed.count(), 2);
    // Going stale is reported once. No task is left afterwards, so a silent source does not keep
    // the scheduler busy.
    _scheduler->advanceMs(60000);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(_scheduler->pendingTasks(), 0);

    // An observation that arrives already too old is Stale at once.
    _health->updatePosition(usableAt(_scheduler->nowUs() - 6'000'000));
    QCOMPARE(_health->state(), GPSSourceHealth::State::Stale);
    // Counts observations received, including the one that was too old on arrival.
    QCOMPARE(_health->updateCount(), quint64(2));
}

void GPSSourceHealthTest::futureReceiveTimeIsNeverHandedOut()
{
    // The age would be negative here and so below any positive limit; a plain age check would let
    // it through.
    _health->updatePosition(usableAt(_scheduler->nowUs() + 1000));
    QCOMPARE(_health->state(), GPSSourceHealth::State::Invalid);
    for (const GPSObservationUse use : {GPSObservationUse::Position, GPSObservationUse::Heading, GPSObservationUse::EllipsoidHeight,
                                        GPSObservationUse::Raw}) {
        QVERIFY(!_health->freshObservation(use));
    }
    // The clock now reaches the stamped time and the age is 0, but the distrust set on arrival
    // remains.
    _scheduler->advanceMs(1);
    QVERIFY(!_health->freshObservation(GPSObservationUse::Raw)); // stays untrusted
    // A receive time of 0 ends as Invalid, not as very old and Stale.
    _health->updatePosition(usableAt(0));
    QCOMPARE(_health->state(), GPSSourceHealth::State::Invalid);
}

void GPSSourceHealthTest::unusableObservationStillServesRawUse()
{
    _health->updatePosition(usableAt(_scheduler->nowUs(), 150.0));
    // Invalid alone does not block Raw use: 150 m misses the accuracy limit, but the observation
    // is still trusted.
    QCOMPARE(_health->state(), GPSSourceHealth::State::Invalid);
    QVERIFY(!_health->freshObservation(GPSObservationUse::Position));
    QVERIFY(_health->freshObservation(GPSObservationUse::Raw));
}

void GPSSourceHealthTest::clearAndMarkInvalid()
{
    TestLogCapture capture({QStringLiteral("GPS.Core.GPSSourceHealth")});
    QSignalSpy changed(_health, &GPSSourceHealth::positionChanged);
    _health->updatePosition(usableAt(_scheduler->nowUs()));
    _health->clear();
    _health->clear();
    // One signal for the update and one for each clear(), although the second clear() finds no
    // data to remove.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(capture.count(QStringLiteral("Position health changed: Usable -> NoData")), 1);
    // Matches any earlier state, so a second log line from NoData to NoData would be caught.
    QCOMPARE(capture.count(QStringLiteral("-> NoData")), 1);
    // clear() drops the observation but keeps the count.
    QCOMPARE(_health->updateCount(), quint64(1));

    // markInvalid on an Invalid but trusted observation: one signal; again: none.
    _health->updatePosition(usableAt(_scheduler->nowUs(), 150.0));
    // Drops the signal of the update above, so that only those of markInvalid are counted. The
    // state is Invalid before and after; what changes is the trust, and with it Raw use.
    changed.clear();
    _health->markInvalid();
    QCOMPARE(changed.count(), 1);
    _health->markInvalid();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!_health->freshObservation(GPSObservationUse::Raw));

    // Usable -> Invalid, and a new observation is trusted again.
    _health->updatePosition(usableAt(_scheduler->nowUs()));
    _health->markInvalid();
    QCOMPARE(_health->state(), GPSSourceHealth::State::Invalid);
    QVERIFY(!_health->freshObservation(GPSObservationUse::Position));
    _health->updatePosition(usableAt(_scheduler->nowUs()));
    QCOMPARE(_health->state(), GPSSourceHealth::State::Usable);
    QVERIFY(_health->freshObservation(GPSObservationUse::Position));
}

QTEST_GUILESS_MAIN(GPSSourceHealthTest)
#include "tst_GPSSourceHealth.moc"
