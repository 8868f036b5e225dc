/*
 * Checks how raw receiver events become reports: the freshness rule for timestamps, the merge of a
 * position event with separately timed receiver health, and the tracker that sums satellite counts
 * over groups. The current time is passed in as an argument, so each case places its observations
 * around one fixed instant. The tracker keeps its groups, its override and the last report taken
 * between calls, so the steps within a tracker test build on one another and cannot be reordered.
 */
#include "GPSEvents.h"

#include <QtTest/QTest>

#include <cmath>

namespace {

constexpr qint64 kSecondUs = 1'000'000;
// Large enough that the ages subtracted from it here leave a positive time: the oldest, 6 s, gives
// 94'000'000 us.
constexpr qint64 kNowUs = 100 * kSecondUs;

// The list may hold at most GPSSatelliteEvent::kMaxItems entries, because count doubles as the
// write index into items.
GPSSatelliteEvent satelliteEvent(std::initializer_list<GPSSatelliteGroupCount> items, bool replaceAll = false)
{
    GPSSatelliteEvent event;
    event.replaceAll = replaceAll;
    for (const GPSSatelliteGroupCount &item : items) {
        event.items[event.count++] = item;
    }
    return event;
}

} // namespace

class GPSEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void freshness_data();
    void freshness();
    void mergeFixQualityAndVelocity();
    void mergeHealthFreshness_data();
    void mergeHealthFreshness();
    void satelliteCountsClampedAndLimited();
    void satelliteSumsAndOverride();
    void satelliteGroupExpiresAndReportsOnce();
};

void GPSEventsTest::freshness_data()
{
    QTest::addColumn<qint64>("timeUs");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("now") << kNowUs << true;
    // The window is open at its far end: an age of 4'999'999 us still passes, exactly 5'000'000 us
    // does not.
    QTest::newRow("4999999 us old") << kNowUs - 4'999'999 << true;
    QTest::newRow("5 s old") << kNowUs - 5 * kSecondUs << false;
    QTest::newRow("in the future") << kNowUs + 1 << false;
    QTest::newRow("zero") << qint64(0) << false;
    QTest::newRow("negative") << qint64(-1) << false;
}

void GPSEventsTest::freshness()
{
    QFETCH(qint64, timeUs);
    QFETCH(bool, fresh);
    QCOMPARE(isReceiverTimeFresh(timeUs, kNowUs), fresh);
}

void GPSEventsTest::mergeFixQualityAndVelocity()
{
    GPSPositionEvent event;
    event.timeUs = kNowUs;
    event.latitude = 47.0;
    // velocityValid keeps its default in the first merge, so this speed and course must come out
    // as NaN and not as believable numbers.
    event.groundSpeed = 3.0f;
    event.course = 1.0f;
    event.satellitesUsed = 12;
    // 7 maps to Unknown although 8, further down, is a known quality, so a plain upper limit on
    // the value would not be enough.
    event.fixQuality = 7;
    GPSPositionReport report = mergePositionReport(event, GPSReceiverHealth(), kNowUs);
    QCOMPARE(report.fixQuality, GPSFixQuality::Unknown);
    QVERIFY(std::isnan(report.groundSpeed) && std::isnan(report.course));
    QCOMPARE(report.latitude, 47.0);
    QCOMPARE(report.satellitesUsed, std::optional<quint8>(12));

    event.fixQuality = 8;
    event.velocityValid = true;
    report = mergePositionReport(event, GPSReceiverHealth(), kNowUs);
    QCOMPARE(report.fixQuality, GPSFixQuality::Extrapolated);
    QCOMPARE(report.groundSpeed, 3.0f);
    QCOMPARE(report.course, 1.0f);
}

void GPSEventsTest::mergeHealthFreshness_data()
{
    QTest::addColumn<qint64>("healthAgeUs");
    QTest::addColumn<qint32>("jamming");
    QTest::addColumn<qint64>("nowUs"); // 0: the reference is the later of the two times
    QTest::addColumn<qint32>("expectedJamming");
    QTest::addColumn<qint32>("expectedAntenna");
    QTest::newRow("fresh") << qint64(0) << 2 << kNowUs << 2 << 3;
    QTest::newRow("6 s old") << 6 * kSecondUs << 2 << kNowUs << 0 << 0;
    // Each value is judged by itself: a jamming value out of range becomes 0 while the antenna
    // value from the same time is kept.
    QTest::newRow("jamming 5 even when fresh") << qint64(0) << 5 << kNowUs << 0 << 3;
    QTest::newRow("negative jamming taken unsigned") << qint64(0) << -1 << kNowUs << 0 << 3;
    // With nowUs 0 the fix time, the later of the two, is the reference: health 4 s behind it
    // still counts, and in the next row 5 s behind it no longer does.
    QTest::newRow("no clock: health fresh against the fix") << 4 * kSecondUs << 2 << qint64(0) << 2 << 3;
    QTest::newRow("no clock: health old against the fix") << 5 * kSecondUs << 2 << qint64(0) << 0 << 0;
}

void GPSEventsTest::mergeHealthFreshness()
{
    QFETCH(qint64, healthAgeUs);
    QFETCH(qint32, jamming);
    QFETCH(qint64, nowUs);
    QFETCH(qint32, expectedJamming);
    QFETCH(qint32, expectedAntenna);
    GPSPositionEvent event;
    event.timeUs = kNowUs;
    GPSReceiverHealth health;
    // The three times age together, so one old row has to clear jamming and antenna at once.
    health.statusTimeUs = health.jammingTimeUs = health.antennaTimeUs = kNowUs - healthAgeUs;
    health.jamming = jamming;
    health.antenna = 3;
    // The overflow count is expected in every row, so it must survive even when the health values
    // are too old.
    health.outputOverflowCount = 77;
    const GPSPositionReport report = mergePositionReport(event, health, nowUs);
    QCOMPARE(report.jamming, expectedJamming);
    QCOMPARE(report.antenna, expectedAntenna);
    QCOMPARE(report.spoofing, 0);
    QCOMPARE(report.outputOverflowCount, qint64(77));
    // The observation time is passed on even where the jamming value itself was dropped.
    QCOMPARE(report.jammingTimeUs, kNowUs - healthAgeUs);
}

void GPSEventsTest::satelliteCountsClampedAndLimited()
{
    GPSSatelliteTracker tracker;
    GPSSatelliteEvent event;
    event.count = 10; // more than an event holds: only the first 8 count
    for (int i = 0; i < GPSSatelliteEvent::kMaxItems; ++i) {
        // The fields are group, time seen, number in view, time of the used count, number used.
        event.items[size_t(i)] = GPSSatelliteGroupCount{i, kNowUs, 1, kNowUs, 1};
    }
    // A group counts at most 128 satellites, so 200 and 300 are both cut to 128; the -3 below is
    // raised to 0.
    event.items[0].inView = 200;
    event.items[0].used = 300;
    event.items[1].inView = -3;
    GPSSatelliteReport report = tracker.update(event, kNowUs);
    QCOMPARE(report.timeUs, kNowUs);
    // 128 from group 0, nothing from group 1, and one each from groups 2 to 7.
    QCOMPARE(report.satellitesInView, std::optional<qint32>(128 + 0 + 6));
    QCOMPARE(report.satellitesUsed, std::optional<qint32>(128 + 6)); // a group with none in view adds no used count

    // Replacing everything drops the groups the new event does not name.
    report = tracker.update(satelliteEvent({{3, kNowUs, 5, kNowUs, 4}}, true), kNowUs);
    QCOMPARE(report.satellitesInView, std::optional<qint32>(5));
    QCOMPARE(report.satellitesUsed, std::optional<qint32>(4));

    // An older observation of a group does not overwrite a newer one; a future one is refused.
    report = tracker.update(satelliteEvent({{3, kNowUs - kSecondUs, 9, 0, std::nullopt}, {4, kNowUs + 1, 9, 0, std::nullopt}}), kNowUs);
    // Taking the older count would give 9, and adding the future group would give 14.
    QCOMPARE(report.satellitesInView, std::optional<qint32>(5));
}

void GPSEventsTest::satelliteSumsAndOverride()
{
    GPSSatelliteTracker tracker;
    const GPSSatelliteEvent event = satelliteEvent({{1, kNowUs, 10, kNowUs, 8}, {2, kNowUs, 7, 0, std::nullopt}});
    GPSSatelliteReport report = tracker.update(event, kNowUs);
    QCOMPARE(report.satellitesInView, std::optional<qint32>(17));
    // One group without a used count makes the total unknown; the 8 of group 1 alone would pass
    // for a complete sum.
    QCOMPARE(report.satellitesUsed, std::nullopt);

    tracker.setUsedOverride(GPSSatellitesUsedEvent{kNowUs, 14});
    report = tracker.update(event, kNowUs);
    QCOMPARE(report.satellitesUsed, std::optional<qint32>(14));

    // No satellites in view: none used, unless the override is forced.
    tracker.update(satelliteEvent({{1, kNowUs, 0, kNowUs, 0}}, true), kNowUs);
    // The argument forces the override: without it, zero in view wins over the 14 set earlier.
    QCOMPARE(tracker.report(false).satellitesUsed, std::optional<qint32>(0));
    QCOMPARE(tracker.report(true).satellitesUsed, std::optional<qint32>(14));

    tracker.reset();
    // The forced report shows that reset also drops the override, which would otherwise still give
    // 14.
    QCOMPARE(tracker.report(true), GPSSatelliteReport());
}

void GPSEventsTest::satelliteGroupExpiresAndReportsOnce()
{
    GPSSatelliteTracker tracker;
    const GPSSatelliteEvent both = satelliteEvent({{1, kNowUs, 10, kNowUs, 8}, {2, kNowUs, 7, kNowUs, 5}});
    // A report counts as changed only against the last one taken, so the same event a second time
    // gives nothing to send.
    QVERIFY(tracker.takeIfChanged(tracker.update(both, kNowUs)));
    QVERIFY(!tracker.takeIfChanged(tracker.update(both, kNowUs)));

    const qint64 later = kNowUs + 5 * kSecondUs;
    // Both groups are now exactly 5 s old and only group 1 is renewed, so the sums fall from 17
    // and 13 to 10 and 8.
    const GPSSatelliteReport report = tracker.update(satelliteEvent({{1, later, 10, later, 8}}), later);
    QCOMPARE(report.satellitesInView, std::optional<qint32>(10));
    QCOMPARE(report.satellitesUsed, std::optional<qint32>(8));
    QVERIFY(tracker.takeIfChanged(report));
    // The update has already left group 2 out, so there is nothing more to expire at the same
    // instant.
    QVERIFY(!tracker.expire(later));
    QVERIFY(tracker.expire(later + 5 * kSecondUs));
    QCOMPARE(tracker.report(false), GPSSatelliteReport());
}

QTEST_APPLESS_MAIN(GPSEventsTest)
#include "tst_GPSEvents.moc"
