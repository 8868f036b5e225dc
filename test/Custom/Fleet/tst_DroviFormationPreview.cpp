// The formation preview of the fleet planning page: its samples per shape and route, the
// configuration limits, the 50 ms animation on a manual clock, and its place in the fleet
// controller (a constant child that selection and leader changes leave alone).

#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "Fleet/DroviFormationPreview.h"
#include "ManualRuntimeScheduler.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

namespace FormationPreviewTest {

// Quiet NaN compares false with everything, itself included, so a range check written as "below
// minimum or above maximum" would let it through. The tables feed it in as a case of its own for
// that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

/// The six values of a configuration, in the order configure takes them.
struct Setup
{
    int count = 16;
    int shape = DroviFormationPreview::LineAbreast;
    double spacing = 30.0;
    int route = DroviFormationPreview::Straight;
    double speed = 3.0;
    double altitude = 30.0;

    bool applyTo(DroviFormationPreview &preview) const
    {
        return preview.configure(count, shape, spacing, route, speed, altitude);
    }
};

/// Everything the preview shows and holds, to prove that a refused call changed none of it.
struct Snapshot
{
    int count, shape, route;
    double spacing, speed, altitude, elapsed;
    bool running;
    QVariantList positions;

    static Snapshot of(const DroviFormationPreview &preview)
    {
        // The values are matched to members by position, and here route comes before spacing,
        // unlike in configure. A value missing at the end would not stop the build; the member
        // would just be value-initialised in every snapshot.
        return {preview.count(),   preview.shape(),    preview.route(),          preview.spacing(), preview.speed(),
                preview.altitude(), preview.elapsedSeconds(), preview.running(), preview.positions()};
    }
    bool operator==(const Snapshot &other) const
    {
        // The plain == on the doubles is deliberate in effect: a NaN that slipped into the preview
        // would make the snapshots unequal, so a leaked NaN input shows up as a change.
        return (count == other.count) && (shape == other.shape) && (route == other.route) && (spacing == other.spacing)
               && (speed == other.speed) && (altitude == other.altitude) && (elapsed == other.elapsed)
               && (running == other.running) && (positions == other.positions);
    }
};

// The columns of a table of configurations (count, shape, spacing, route, speed, altitude).
void addConfigurationColumns()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("route");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("altitude");
}

// Relative tolerance for large values and absolute below 1. An expected 0 allows 1e-9, which
// accepts the tiny remainder of sin(π) × 100, while an expected 179999 allows about 0.00018. A NaN
// or infinite difference compares false, so it counts as not near.
bool near(double actual, double expected)
{
    return std::abs(actual - expected) < 1e-9 * std::max(1.0, std::abs(expected));
}

class DroviFormationPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase once after the last. The
    // others run in the order declared here, and a slot ending in _data supplies the rows for the
    // slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void startsAsSixteenInLineAbreast();
    void sampleSlots_data();
    void sampleSlots();
    void sampleTimeRange_data();
    void sampleTimeRange();
    void refusedConfigurationChangesNothing_data();
    void refusedConfigurationChangesNothing();
    void acceptedConfigurationStopsAndRewinds_data();
    void acceptedConfigurationStopsAndRewinds();
    void animationStepsWithTheClock();
    void runEndsAt120Seconds();
    void pauseCountsTheLastStretchOnly();
    void idleCallsEmitNothing();
    void resetRewinds();
    void uncreatableFromQml();
    void controllerOwnsOnePreview();
    void selectionAndLeaderLeaveThePreviewAlone();

private:
    // One clock serves all tests and moves only when a test advances it, so no test waits in real
    // time. Each preview is destroyed with its test, and the checks for zero pending tasks also
    // depend on earlier previews, some still running at the end, having left no tick behind.
    ManualRuntimeScheduler _clock;
    // Filled by the last test and kept as a member, so the aircraft outlive the fleet controller
    // that is local to that test.
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> _aircraft;
};

void DroviFormationPreviewTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFormationPreview");
}

void DroviFormationPreviewTest::cleanupTestCase()
{
    // The aircraft go first, before the station they are linked to is reset. The order matters
    // because each one holds a live link to it.
    _aircraft.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviFormationPreviewTest::startsAsSixteenInLineAbreast()
{
    DroviFormationPreview preview(nullptr, &_clock);
    QCOMPARE(preview.count(), 16);
    QCOMPARE(preview.shape(), int(DroviFormationPreview::LineAbreast));
    QCOMPARE(preview.spacing(), 30.0);
    QCOMPARE(preview.route(), int(DroviFormationPreview::Straight));
    QCOMPARE(preview.speed(), 3.0);
    QCOMPARE(preview.altitude(), 30.0);
    QCOMPARE(preview.elapsedSeconds(), 0.0);
    QVERIFY(!preview.running());
    QCOMPARE(_clock.pendingTasks(), 0);

    const QVariantList positions = preview.positions();
    QCOMPARE(positions, preview.sample(0.0));
    QCOMPARE(positions.size(), 16);
    // QVariantMap returns its keys sorted, so this list has to be alphabetical. Comparing the
    // whole list also catches an added or renamed key, not just a lost one.
    const QStringList keys = {"altitude", "east", "north", "slot", "velocityEast", "velocityNorth"};
    for (int i = 0; i < positions.size(); ++i) {
        const QVariantMap entry = positions.at(i).toMap();
        QCOMPARE(entry.keys(), keys);
        QCOMPARE(entry.value("slot").toInt(), i + 1);
        QCOMPARE(entry.value("north").toDouble(), 0.0);
        // Slots count from 1 and offsets from 0: slot 1 is the leader at 0 m east and slot 16
        // stands at 15 × 30 = 450 m.
        QCOMPARE(entry.value("east").toDouble(), 30.0 * i);
        QCOMPARE(entry.value("altitude").toDouble(), 30.0);
        QCOMPARE(entry.value("velocityNorth").toDouble(), 3.0);
        QCOMPARE(entry.value("velocityEast").toDouble(), 0.0);
    }
}

void DroviFormationPreviewTest::sampleSlots_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("route");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("velocityNorth");
    QTest::addColumn<double>("velocityEast");

    constexpr int line = DroviFormationPreview::LineAbreast;
    constexpr int column = DroviFormationPreview::Column;
    constexpr int wedge = DroviFormationPreview::Wedge;
    constexpr int straight = DroviFormationPreview::Straight;
    constexpr int arc = DroviFormationPreview::ArcTurn;

    // Straight leg north: everyone moves with the leader, line abreast all to its right.
    QTest::newRow("straight line abreast 10 s slot 1") << 16 << line << 30.0 << straight << 3.0 << 10.0 << 1 << 30.0 << 0.0 << 3.0 << 0.0;
    QTest::newRow("straight line abreast 10 s slot 3") << 16 << line << 30.0 << straight << 3.0 << 10.0 << 3 << 30.0 << 60.0 << 3.0 << 0.0;
    QTest::newRow("straight line abreast last slot") << 16 << line << 30.0 << straight << 3.0 << 10.0 << 16 << 30.0 << 450.0 << 3.0 << 0.0;
    // The leader has flown 3 × 5 = 15 m north and slot 4 trails it by 3 × 30 = 90 m, which gives
    // -75.
    QTest::newRow("straight column 5 s slot 4") << 4 << column << 30.0 << straight << 3.0 << 5.0 << 4 << -75.0 << 0.0 << 3.0 << 0.0;
    // The last second that can be sampled, at the highest speed: 50 × 3600 = 180000 m for the
    // leader, less 1 m of spacing for slot 2.
    QTest::newRow("straight column end of sample range") << 2 << column << 1.0 << straight << 50.0 << 3600.0 << 2 << 179999.0 << 0.0 << 50.0 << 0.0;

    // Wedge: pairs behind the leader, the odd index to the left (west), the even to the right.
    QTest::newRow("wedge 0 s leader") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 1 << 0.0 << 0.0 << 3.0 << 0.0;
    QTest::newRow("wedge 0 s slot 2") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 2 << -30.0 << -30.0 << 3.0 << 0.0;
    QTest::newRow("wedge 0 s slot 3") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 3 << -30.0 << 30.0 << 3.0 << 0.0;
    QTest::newRow("wedge 0 s slot 4") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 4 << -60.0 << -60.0 << 3.0 << 0.0;
    QTest::newRow("wedge 0 s slot 5") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 5 << -60.0 << 60.0 << 3.0 << 0.0;
    // Slot 16 has index 15, and an index i stands in row (i + 1) / 2 with integer division, here
    // row 8. That is 8 × 30 = 240 m back, and 240 m to the west because 15 is odd.
    QTest::newRow("wedge 0 s slot 16") << 16 << wedge << 30.0 << straight << 3.0 << 0.0 << 16 << -240.0 << -240.0 << 3.0 << 0.0;

    // Arc turn from north towards east: radius max(count × spacing, 100), a quarter turn after
    // (π/2)·R/speed seconds puts the leader R north and R east, heading east.
    const double quarter100 = (kPi / 2.0) * 100.0 / 3.0;
    // About 157 s, beyond the 120 s at which the animation ends. Sampling has its own, wider
    // limit, so such a time is still valid here.
    const double quarter300 = (kPi / 2.0) * 300.0 / 3.0;
    QTest::newRow("arc 2 × 30 m uses 100 m, quarter turn, leader") << 2 << line << 30.0 << arc << 3.0 << quarter100 << 1 << 100.0 << 100.0 << 0.0 << 3.0;
    // The leader is at 100 m east and slot 2 stays 30 m east of it, although the formation now
    // heads east. Offsets are fixed in north and east and are not turned with the heading; a
    // rotated line would put slot 2 to the south instead.
    QTest::newRow("arc 2 × 30 m uses 100 m, quarter turn, slot 2") << 2 << line << 30.0 << arc << 3.0 << quarter100 << 2 << 100.0 << 130.0 << 0.0 << 3.0;
    // The turn's centre lies 100 m east of the start, so half a circle ends 200 m east with north
    // back at zero. The time is twice the quarter turn, about 104.7 s.
    QTest::newRow("arc 2 × 30 m half turn heads south") << 2 << line << 30.0 << arc << 3.0 << 2.0 * quarter100 << 1 << 0.0 << 200.0 << -3.0 << 0.0;
    QTest::newRow("arc 10 × 30 m uses 300 m, quarter turn") << 10 << line << 30.0 << arc << 3.0 << quarter300 << 1 << 300.0 << 300.0 << 0.0 << 3.0;
    // The leader is 300 m north, and slot 3 is two places back: 300 - 2 × 30 = 240. Its east value
    // equals the leader's, since a column has no sideways offset even in the turn.
    QTest::newRow("arc 10 × 30 m column keeps north/east offsets") << 10 << column << 30.0 << arc << 3.0 << quarter300 << 3 << 240.0 << 300.0 << 0.0 << 3.0;
    QTest::newRow("arc 4 × 30 m uses 120 m, quarter turn") << 4 << wedge << 30.0 << arc << 3.0 << (kPi / 2.0) * 120.0 / 3.0 << 1 << 120.0 << 120.0 << 0.0 << 3.0;
    // 3 × 30 = 90 m is raised to the 100 m minimum radius. Slot 3 has index 2, so it stands in row
    // 1 on the right: 100 - 30 = 70 north and 100 + 30 = 130 east.
    QTest::newRow("arc 3 × 30 m is below 100 m, wedge slot 3") << 3 << wedge << 30.0 << arc << 3.0 << quarter100 << 3 << 70.0 << 130.0 << 0.0 << 3.0;
    QTest::newRow("arc at 0 s heads north") << 16 << wedge << 30.0 << arc << 3.0 << 0.0 << 2 << -30.0 << -30.0 << 3.0 << 0.0;
}

void DroviFormationPreviewTest::sampleSlots()
{
    QFETCH(int, count);
    QFETCH(int, shape);
    QFETCH(double, spacing);
    QFETCH(int, route);
    QFETCH(double, speed);
    QFETCH(double, seconds);
    QFETCH(int, slot);
    QFETCH(double, north);
    QFETCH(double, east);
    QFETCH(double, velocityNorth);
    QFETCH(double, velocityEast);

    DroviFormationPreview preview(nullptr, &_clock);
    // 42 m differs from the default 30 m, so the altitude check below can only pass if the samples
    // take the configured value.
    QVERIFY(preview.configure(count, shape, spacing, route, speed, 42.0));
    const Snapshot before = Snapshot::of(preview);
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    const QVariantList entries = preview.sample(seconds);
    // Must come before the lookup below, because at() needs an index inside the list.
    QCOMPARE(entries.size(), count);
    const QVariantMap entry = entries.at(slot - 1).toMap();
    QCOMPARE(entry.value("slot").toInt(), slot);
    const double sampledNorth = entry.value("north").toDouble();
    const double sampledEast = entry.value("east").toDouble();
    QVERIFY2(near(sampledNorth, north), qPrintable(QString::number(sampledNorth, 'g', 12)));
    QVERIFY2(near(sampledEast, east), qPrintable(QString::number(sampledEast, 'g', 12)));
    QCOMPARE(entry.value("altitude").toDouble(), 42.0);

    // One velocity for the whole formation: the leader's, whose length is the configured speed.
    for (const QVariant &value : entries) {
        const QVariantMap other = value.toMap();
        const double vN = other.value("velocityNorth").toDouble();
        const double vE = other.value("velocityEast").toDouble();
        // An absolute tolerance suits the components, as one of them is expected to be 0 in every
        // row, where a relative one would demand an exact zero.
        QVERIFY2(std::abs(vN - velocityNorth) < 1e-9, qPrintable(QString::number(vN, 'g', 12)));
        QVERIFY2(std::abs(vE - velocityEast) < 1e-9, qPrintable(QString::number(vE, 'g', 12)));
        QVERIFY(near(std::hypot(vN, vE), speed));
    }

    // Sampling is a question, not a step.
    QCOMPARE(updated.count(), 0);
    QVERIFY(Snapshot::of(preview) == before);
}

void DroviFormationPreviewTest::sampleTimeRange_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("entries");
    QTest::newRow("-1 s") << -1.0 << 0;
    QTest::newRow("just below 0 s") << -1e-9 << 0;
    QTest::newRow("0 s") << 0.0 << 16;
    QTest::newRow("120 s") << 120.0 << 16;
    // The range includes both ends: 0 and 3600 give a full list, and anything outside gives an
    // empty one, never a shortened or clamped sample.
    QTest::newRow("3600 s") << 3600.0 << 16;
    QTest::newRow("3601 s") << 3601.0 << 0;
    QTest::newRow("NaN") << kNaN << 0;
    QTest::newRow("+inf") << kInf << 0;
    QTest::newRow("-inf") << -kInf << 0;
}

void DroviFormationPreviewTest::sampleTimeRange()
{
    QFETCH(double, seconds);
    QFETCH(int, entries);
    for (int route : {int(DroviFormationPreview::Straight), int(DroviFormationPreview::ArcTurn)}) {
        DroviFormationPreview preview(nullptr, &_clock);
        // The highest accepted speed carries the samples farthest, to 180000 m on the straight
        // route at 3600 s. For rejected times the list is empty and the loop below has nothing to
        // check.
        QVERIFY(preview.configure(16, DroviFormationPreview::Wedge, 30.0, route, 50.0, 30.0));
        const QVariantList sampled = preview.sample(seconds);
        QCOMPARE(sampled.size(), entries);
        for (const QVariant &value : sampled) {
            const QVariantMap entry = value.toMap();
            QVERIFY(std::isfinite(entry.value("north").toDouble()));
            QVERIFY(std::isfinite(entry.value("east").toDouble()));
        }
    }
}

void DroviFormationPreviewTest::refusedConfigurationChangesNothing_data()
{
    addConfigurationColumns();

    // Each row breaks one limit and keeps the other five values valid, so a refusal can be traced
    // to that value. The last row is the exception, with all three doubles NaN.
    QTest::newRow("one aircraft") << 1 << 0 << 30.0 << 0 << 3.0 << 30.0;
    QTest::newRow("more than 16 aircraft") << 17 << 0 << 30.0 << 0 << 3.0 << 30.0;
    QTest::newRow("negative count") << -2 << 0 << 30.0 << 0 << 3.0 << 30.0;
    QTest::newRow("shape -1") << 4 << -1 << 30.0 << 0 << 3.0 << 30.0;
    QTest::newRow("shape 3") << 4 << 3 << 30.0 << 0 << 3.0 << 30.0;
    QTest::newRow("route -1") << 4 << 0 << 30.0 << -1 << 3.0 << 30.0;
    QTest::newRow("route 2") << 4 << 0 << 30.0 << 2 << 3.0 << 30.0;
    QTest::newRow("spacing 0") << 4 << 0 << 0.0 << 0 << 3.0 << 30.0;
    QTest::newRow("spacing 1001") << 4 << 0 << 1001.0 << 0 << 3.0 << 30.0;
    QTest::newRow("spacing NaN") << 4 << 0 << kNaN << 0 << 3.0 << 30.0;
    QTest::newRow("spacing inf") << 4 << 0 << kInf << 0 << 3.0 << 30.0;
    QTest::newRow("speed 0.05") << 4 << 0 << 30.0 << 0 << 0.05 << 30.0;
    QTest::newRow("speed 51") << 4 << 0 << 30.0 << 0 << 51.0 << 30.0;
    QTest::newRow("speed NaN") << 4 << 0 << 30.0 << 0 << kNaN << 30.0;
    QTest::newRow("speed -inf") << 4 << 0 << 30.0 << 0 << -kInf << 30.0;
    QTest::newRow("altitude 0") << 4 << 0 << 30.0 << 0 << 3.0 << 0.0;
    QTest::newRow("altitude 501") << 4 << 0 << 30.0 << 0 << 3.0 << 501.0;
    QTest::newRow("altitude NaN") << 4 << 0 << 30.0 << 0 << 3.0 << kNaN;
    QTest::newRow("everything NaN") << 4 << 0 << kNaN << 0 << kNaN << kNaN;
}

void DroviFormationPreviewTest::refusedConfigurationChangesNothing()
{
    QFETCH(int, count);
    QFETCH(int, shape);
    QFETCH(double, spacing);
    QFETCH(int, route);
    QFETCH(double, speed);
    QFETCH(double, altitude);

    // A preview that is neither at its defaults nor at rest.
    DroviFormationPreview preview(nullptr, &_clock);
    // All six values differ from the defaults, so a refusal that fell back to the defaults would
    // be noticed. The extra parentheses keep the preprocessor from splitting the braces at their
    // commas into several macro arguments.
    QVERIFY((Setup{5, DroviFormationPreview::Column, 12.5, DroviFormationPreview::ArcTurn, 7.0, 80.0}).applyTo(preview));
    preview.play();
    // Moves the elapsed time off zero; otherwise a wrongful rewind would leave the snapshot
    // unchanged.
    _clock.advanceMs(1000);
    QVERIFY(preview.running());
    const Snapshot before = Snapshot::of(preview);
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    QVERIFY(!preview.configure(count, shape, spacing, route, speed, altitude));
    QCOMPARE(updated.count(), 0);
    QVERIFY(Snapshot::of(preview) == before);

    // Still running on its old configuration.
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    QVERIFY(preview.running());
    QCOMPARE(preview.count(), 5);
    QCOMPARE(preview.positions(), preview.sample(preview.elapsedSeconds()));
}

void DroviFormationPreviewTest::acceptedConfigurationStopsAndRewinds_data()
{
    addConfigurationColumns();
    // Speed runs against the row names: 0.1 is its lower limit and the next row holds 50, its
    // upper one. Between them the two rows cover both ends of all six ranges.
    QTest::newRow("upper limits") << 16 << 2 << 1000.0 << 1 << 0.1 << 500.0;
    QTest::newRow("lower limits") << 2 << 0 << 1.0 << 0 << 50.0 << 1.0;
    QTest::newRow("column") << 7 << 1 << 45.5 << 1 << 12.0 << 120.0;
}

void DroviFormationPreviewTest::acceptedConfigurationStopsAndRewinds()
{
    QFETCH(int, count);
    QFETCH(int, shape);
    QFETCH(double, spacing);
    QFETCH(int, route);
    QFETCH(double, speed);
    QFETCH(double, altitude);

    DroviFormationPreview preview(nullptr, &_clock);
    // The run has to be under way first, or the checks for stopped and rewound would pass on a
    // preview that had never moved.
    preview.play();
    _clock.advanceMs(2000);
    QVERIFY(preview.running());
    QVERIFY(preview.elapsedSeconds() > 0.0);
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    QVERIFY(preview.configure(count, shape, spacing, route, speed, altitude));
    // Only at least one signal is required; how many a configuration emits is left open.
    QVERIFY(updated.count() >= 1);
    QVERIFY(!preview.running());
    QCOMPARE(preview.elapsedSeconds(), 0.0);
    QCOMPARE(preview.count(), count);
    QCOMPARE(preview.shape(), shape);
    QCOMPARE(preview.spacing(), spacing);
    QCOMPARE(preview.route(), route);
    QCOMPARE(preview.speed(), speed);
    QCOMPARE(preview.altitude(), altitude);
    QCOMPARE(preview.positions().size(), count);
    QCOMPARE(preview.positions(), preview.sample(0.0));
    QCOMPARE(preview.positions().constLast().toMap().value("altitude").toDouble(), altitude);

    // No tick is left behind to move it on.
    updated.clear();
    // One second is room for 20 ticks, so a single one left scheduled would show in both checks
    // below.
    _clock.advanceMs(1000);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(preview.elapsedSeconds(), 0.0);
}

void DroviFormationPreviewTest::animationStepsWithTheClock()
{
    DroviFormationPreview preview(nullptr, &_clock);
    QVERIFY((Setup{3, DroviFormationPreview::Wedge, 30.0, DroviFormationPreview::ArcTurn, 3.0, 30.0}).applyTo(preview));
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    preview.play();
    QVERIFY(preview.running());
    // Play announces the change of the running state at once, without moving time. Later counts
    // include this one signal.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(preview.elapsedSeconds(), 0.0);

    // Nothing moves between ticks.
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs - 1);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(preview.elapsedSeconds(), 0.0);

    // Each tick adds the time since the previous one and shows the sample at the new time.
    _clock.advanceMs(1);
    QCOMPARE(updated.count(), 2);
    QVERIFY(near(preview.elapsedSeconds(), 0.05));
    QCOMPARE(preview.positions(), preview.sample(preview.elapsedSeconds()));

    // One long advance has to deliver ten separate ticks: 2 + 10 = 12 signals, and 0.05 + 0.5 =
    // 0.55 s. A single catch-up step would reach the same time with only 3 signals.
    _clock.advanceMs(10 * DroviFormationPreview::kTickIntervalMs);
    QCOMPARE(updated.count(), 12);
    QVERIFY(near(preview.elapsedSeconds(), 0.55));
    QCOMPARE(preview.positions(), preview.sample(preview.elapsedSeconds()));
    QVERIFY(preview.positions() != preview.sample(0.0));
}

void DroviFormationPreviewTest::runEndsAt120Seconds()
{
    DroviFormationPreview preview(nullptr, &_clock);
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);
    preview.play();

    // 120 s in 50 ms ticks: 2400 ticks, then the timer stops itself.
    _clock.advanceMs(119'950);
    QVERIFY(preview.running());
    QVERIFY(near(preview.elapsedSeconds(), 119.95));
    _clock.advanceMs(50);
    QVERIFY(!preview.running());
    QCOMPARE(preview.elapsedSeconds(), 120.0);
    QCOMPARE(preview.positions(), preview.sample(120.0));
    // At the default 3 m/s on the straight route the leader has flown 3 × 120 = 360 m.
    QCOMPARE(preview.positions().constFirst().toMap().value("north").toDouble(), 360.0);
    // One signal from play and one per tick. The final tick both moves and stops the preview but
    // still emits only once.
    QCOMPARE(updated.count(), 1 + 2400);
    QCOMPARE(_clock.pendingTasks(), 0);

    _clock.advanceMs(5000);
    QCOMPARE(updated.count(), 1 + 2400);

    // Play after the end: the next tick stops it again, still at 120 s.
    preview.play();
    QVERIFY(preview.running());
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    QVERIFY(!preview.running());
    QCOMPARE(preview.elapsedSeconds(), 120.0);
    // Two more signals: one when play sets it running, one when the tick stops it. Play does not
    // rewind, so a fresh run needs reset first.
    QCOMPARE(updated.count(), 1 + 2400 + 2);

    // A tick that would pass 120 s is capped there.
    preview.reset();
    preview.play();
    // 2399 ticks reach 119.95 s and pause adds the remaining 40 ms, giving 119.99 s. The next full
    // tick would end at 120.04 s, which is what the cap has to cut back.
    _clock.advanceMs(119'990);
    preview.pause();
    QVERIFY(near(preview.elapsedSeconds(), 119.99));
    preview.play();
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    QVERIFY(!preview.running());
    QCOMPARE(preview.elapsedSeconds(), 120.0);
}

void DroviFormationPreviewTest::pauseCountsTheLastStretchOnly()
{
    DroviFormationPreview preview(nullptr, &_clock);
    preview.play();
    _clock.advanceMs(120); // ticks at 50 and 100 ms
    QVERIFY(near(preview.elapsedSeconds(), 0.1));

    // Pause takes one last tick for the 20 ms since the previous one, then stops.
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);
    preview.pause();
    QVERIFY(!preview.running());
    QVERIFY(near(preview.elapsedSeconds(), 0.12));
    QCOMPARE(preview.positions(), preview.sample(preview.elapsedSeconds()));
    // One signal for the last partial step and one for stopping, unlike the end of a run, where a
    // single signal covers both.
    QCOMPARE(updated.count(), 2);
    QCOMPARE(_clock.pendingTasks(), 0);

    // Time spent paused does not count when playing again.
    _clock.advanceMs(60'000);
    QVERIFY(near(preview.elapsedSeconds(), 0.12));
    preview.play();
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    // 0.12 + 0.05. Play takes a new starting point for measuring; if it kept the one from before
    // the pause, the minute spent paused would be added here.
    QVERIFY(near(preview.elapsedSeconds(), 0.17));
}

void DroviFormationPreviewTest::idleCallsEmitNothing()
{
    DroviFormationPreview preview(nullptr, &_clock);
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    preview.pause();
    QCOMPARE(updated.count(), 0);
    QVERIFY(!preview.running());

    preview.play();
    QCOMPARE(updated.count(), 1);
    _clock.advanceMs(30);
    preview.play();
    QCOMPARE(updated.count(), 1);
    // Exactly one tick may be waiting. A second play that scheduled another would make the preview
    // step twice per interval.
    QCOMPARE(_clock.pendingTasks(), 1);

    // The second play did not restart the clock: the first tick still counts from the first.
    _clock.advanceMs(20);
    // 30 + 20 = 50 ms since the first play. Had the second call restarted the interval, the tick
    // would be due at 80 ms and the elapsed time would still be 0.
    QVERIFY(near(preview.elapsedSeconds(), 0.05));
}

void DroviFormationPreviewTest::resetRewinds()
{
    DroviFormationPreview preview(nullptr, &_clock);
    QVERIFY((Setup{6, DroviFormationPreview::Column, 20.0, DroviFormationPreview::Straight, 10.0, 60.0}).applyTo(preview));
    preview.play();
    _clock.advanceMs(3000);
    QVERIFY(near(preview.elapsedSeconds(), 3.0));
    QSignalSpy updated(&preview, &DroviFormationPreview::updated);

    preview.reset();
    // Stopping and rewinding together make one signal; there is no last partial step as with
    // pause.
    QCOMPARE(updated.count(), 1);
    QVERIFY(!preview.running());
    QCOMPARE(preview.elapsedSeconds(), 0.0);
    QCOMPARE(preview.positions(), preview.sample(0.0));
    QCOMPARE(preview.count(), 6);
    // The configuration survives a reset: slot 6 is five places back at 20 m each, so -100 with
    // the leader at the origin.
    QCOMPARE(preview.positions().at(5).toMap().value("north").toDouble(), -100.0);
    _clock.advanceMs(1000);
    QCOMPARE(updated.count(), 1);
}

void DroviFormationPreviewTest::uncreatableFromQml()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData("import MOX\nDroviFormationPreview {}\n", QUrl(QStringLiteral("qrc:/tst_DroviFormationPreview.qml")));
    QVERIFY(component.isError());
    // An error alone proves little, since a missing module or a syntax mistake also gives one. The
    // reason text shows that the type was found and its creation refused.
    QVERIFY2(component.errorString().contains(QLatin1String("Owned by reruzaraz")), qPrintable(component.errorString()));
}

void DroviFormationPreviewTest::controllerOwnsOnePreview()
{
    auto fleet = std::make_unique<DroviFleetController>(nullptr, nullptr, &_clock);
    // QPointer turns null when its object is destroyed, which is how the last check sees that the
    // preview went with the controller. The controller is on the heap so that the test can choose
    // that moment.
    QPointer<DroviFormationPreview> preview = fleet->formationPreview();
    QVERIFY(preview);
    QCOMPARE(preview->parent(), fleet.get());
    QCOMPARE(fleet->property("formationPreview").value<DroviFormationPreview *>(), preview.data());

    const QMetaProperty property = fleet->metaObject()->property(fleet->metaObject()->indexOfProperty("formationPreview"));
    QVERIFY(property.isValid());
    // A constant property has no change signal that QML bindings could follow, so the controller
    // has to keep the same preview object for its whole life.
    QVERIFY(property.isConstant());
    QVERIFY(!property.isWritable());

    // It runs on the controller's clock.
    preview->play();
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    QVERIFY(near(preview->elapsedSeconds(), 0.05));

    fleet.reset();
    QVERIFY(!preview);
}

void DroviFormationPreviewTest::selectionAndLeaderLeaveThePreviewAlone()
{
    // Two aircraft, each on a station link of its own.
    for (uint32_t systemId : {4u, 9u}) {
        auto aircraft = std::make_unique<VehicleTestSupport::LinkedVehicle>();
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        QVERIFY(aircraft->start(options, QStringLiteral("Formation link %1").arg(systemId)));
        // Reached only if the start succeeded, because QVERIFY returns from the test on failure.
        // The vector then takes ownership.
        _aircraft.push_back(std::move(aircraft));
    }
    DroviFleetController fleet(MultiVehicleManager::instance(), nullptr, &_clock);
    QCOMPARE(fleet.rowCount(), 2);
    // Fixes the starting leader, so that setting 9 further down is a real change.
    QCOMPARE(fleet.leaderId(), 4);

    // The demonstration has its own aircraft count and leader ("aircraft 1"); the fleet's
    // selection and reference leader are not its inputs, so a running demo keeps running.
    DroviFormationPreview *const preview = fleet.formationPreview();
    QVERIFY((Setup{5, DroviFormationPreview::Wedge, 25.0, DroviFormationPreview::ArcTurn, 4.0, 50.0}).applyTo(*preview));
    preview->play();
    _clock.advanceMs(1000);
    QVERIFY(preview->running());
    const Snapshot before = Snapshot::of(*preview);
    QSignalSpy updated(preview, &DroviFormationPreview::updated);
    QSignalSpy selection(&fleet, &DroviFleetController::selectionChanged);
    QSignalSpy leader(&fleet, &DroviFleetController::leaderChanged);

    fleet.setSelected(9, true);
    fleet.selectAll(true);
    fleet.selectAll(false);
    fleet.setLeaderId(9);
    // Shows that the calls took effect, without which an untouched preview would prove nothing.
    // Each of the three selection calls emits once, even selectAll(false), which clears two
    // aircraft.
    QCOMPARE(selection.count(), 3);
    QCOMPARE(leader.count(), 1);
    QCOMPARE(fleet.leaderId(), 9);

    QCOMPARE(updated.count(), 0);
    QVERIFY(Snapshot::of(*preview) == before);
    _clock.advanceMs(DroviFormationPreview::kTickIntervalMs);
    QVERIFY(preview->running());
    // One more 50 ms tick after the 1000 ms already run gives 1.05 s, so the run went on from
    // where it was.
    QVERIFY(near(preview->elapsedSeconds(), 1.05));
}

} // namespace FormationPreviewTest

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code must be included at the
// end, after the definition.
QTEST_MAIN(FormationPreviewTest::DroviFormationPreviewTest)
#include "tst_DroviFormationPreview.moc"
