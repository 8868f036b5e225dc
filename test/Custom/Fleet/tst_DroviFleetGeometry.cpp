/*
 * Tests the fleet geometry in DroviRoutePlan and DroviSafetyPlan: formation slots, the local
 * north/east frame, copying a leader's mission to a follower, comparing an upload with its
 * read-back, validating a mission and checking the distance between routes. The helpers in the
 * unnamed namespace build a small mission around one fixed Home, and table rows then change one
 * field of one item through setField. A slot builds its input, calls the planner and compares both
 * the result and the message text. Output variables are often filled with junk beforehand, so a
 * test also shows that the planner overwrites them. The slots share constants but no mutable
 * state, so they do not depend on the order in which they run.
 */
#include <QtTest/QTest>

#include "Fleet/DroviRoutePlan.h"
#include "Fleet/DroviSafetyPlan.h"

#include <cmath>
#include <limits>

using DroviSafetyPlan::Conflict;
using DroviSafetyPlan::Route;
using DroviSafetyPlan::Segment;

namespace {

// NaN does not compare equal to itself, so the slots test for it with std::isnan. Besides being
// bad input, it is the default fourth parameter of an item and the mark for "keep the uploaded
// value" in the comparison table.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// MAVLink command numbers. The enums are unscoped so that they convert to the plain ints
// MissionItem takes, but table rows still need an explicit int() or double() cast to match their
// column type.
enum Command { Waypoint = 16, ReturnToLaunch = 20, Land = 21, Takeoff = 22, ChangeSpeed = 178 };
// In the first frame an altitude is above mean sea level, in the second above Home. With Home at
// 100 m, 130 in Global and 30 in Relative are the same height.
enum Frame { Global = 0, Relative = 3, Terrain = 10 };

// Many expected altitudes rely on the 100 m here: a takeoff to 20 m above Home has to end at 120 m
// in a route segment. Changing it means recalculating those numbers.
const QGeoCoordinate kLeaderHome(47.3977, 8.5456, 100.0);

/// The point `north`/`east` metres from `origin`, at `altitude`.
QGeoCoordinate at(const QGeoCoordinate &origin, double north, double east, double altitude)
{
    // offsetToCoordinate returns a point with altitude 0 whatever the origin's altitude is, so the
    // altitude has to be set afterwards.
    QGeoCoordinate point = DroviRoutePlan::offsetToCoordinate(north, east, origin);
    point.setAltitude(altitude);
    return point;
}

// Builds an item with automatic continuation on, as validateMission demands. The fourth parameter
// defaults to NaN, which validation accepts, while an infinite value there is refused.
MissionItem item(int sequence, int command, int frame, double latitude, double longitude, double altitude,
                 double param1 = 0.0, double param2 = 0.0, double param3 = 0.0, double param4 = kNaN)
{
    return MissionItem(sequence, command, frame, param1, param2, param3, param4, latitude, longitude, altitude, true, false);
}

// Takes just the latitude and longitude from the point. Its own altitude is ignored in favour of
// the separate argument, which is why callers can pass a point made with altitude 0.
MissionItem itemAt(int sequence, int command, int frame, const QGeoCoordinate &point, double altitude)
{
    return item(sequence, command, frame, point.latitude(), point.longitude(), altitude);
}

/// Home, then one item per command: takeoff at 0/0 and 20 m, waypoint k 100·k m north and 50 m
/// east at 30 m, speed changes to 5 m/s, landing 50 m past the last waypoint, RTL without values.
QList<MissionItem> mission(const QGeoCoordinate &home, const QList<int> &commands)
{
    // For the commands takeoff, waypoint, waypoint, land the items are Home, takeoff, (100, 50),
    // (200, 50) and a landing at (250, 0), in metres north and east. The landing leg therefore
    // runs diagonally back to the line through Home.
    QList<MissionItem> items;
    // Home goes in first, also for an empty command list, so a mission has one item more than it
    // has commands. It carries the waypoint command as well, so loops that look for waypoints must
    // exclude index 0.
    items.append(itemAt(0, Waypoint, Global, home, home.altitude()));
    int waypoints = 0;
    for (int command : commands) {
        // Taken before the append, so the sequence number equals the index in the list. Validation
        // and read-back comparison both require that.
        const int seq = int(items.size());
        switch (command) {
        case Takeoff:
            items.append(item(seq, Takeoff, Relative, 0.0, 0.0, 20.0));
            break;
        case Waypoint:
            ++waypoints;
            items.append(itemAt(seq, Waypoint, Relative, at(home, 100.0 * waypoints, 50.0, 0.0), 30.0));
            break;
        case ChangeSpeed:
            // The second parameter holds the speed, the one that the invalid-speed rows overwrite.
            // The last argument replaces the NaN default with 0.
            items.append(item(seq, ChangeSpeed, Relative, 0.0, 0.0, 0.0, 1.0, 5.0, -1.0, 0.0));
            break;
        case Land:
            items.append(itemAt(seq, Land, Relative, at(home, 100.0 * waypoints + 50.0, 0.0, 0.0), 0.0));
            break;
        // Return to launch ends up here, as would a command with no case of its own. All its
        // values are zero except the NaN fourth parameter.
        default:
            items.append(item(seq, command, Relative, 0.0, 0.0, 0.0));
            break;
        }
    }
    return items;
}

// Gives five items including Home. Table rows address them by index: 1 is the takeoff, 2 and 3 are
// the waypoints, 4 is the landing. A full validation turns them into four segments.
const QList<int> kStandard{Takeoff, Waypoint, Waypoint, Land};

/// Fields a table row may change on one item.
enum Field { NoField, Sequence, AutoContinue, CommandField, FrameField, P1, P2, P3, P4, P5, P6, P7, DistanceNorth, ZeroPoint };

// Lets a table row name a change as plain data. NoField changes nothing, ZeroPoint ignores the
// value, and the position matters just for DistanceNorth. The fields converted to int need a
// finite value, since converting NaN to int is undefined.
void setField(MissionItem &target, int field, double value, const QGeoCoordinate &position)
{
    switch (field) {
    case Sequence: target.setSequenceNumber(int(value)); break;
    case AutoContinue: target.setAutoContinue(value != 0.0); break;
    case CommandField: target.setCommand(int(value)); break;
    case FrameField: target.setFrame(int(value)); break;
    case P1: target.setParam1(value); break;
    case P2: target.setParam2(value); break;
    case P3: target.setParam3(value); break;
    case P4: target.setParam4(value); break;
    case P5: target.setParam5(value); break;
    case P6: target.setParam6(value); break;
    case P7: target.setParam7(value); break;
    case ZeroPoint:
        target.setParam5(0.0);
        target.setParam6(0.0);
        break;
    // The point is placed by distance on the sphere instead of through offsetToCoordinate, so rows
    // near the 10 km limit state the distance directly: 9999.99 m has to pass and 10001 m has to
    // fail.
    case DistanceNorth: {
        // great-circle distance from the position, straight north
        const QGeoCoordinate point = QGeoCoordinate(position.latitude(), position.longitude()).atDistanceAndAzimuth(value, 0.0);
        target.setParam5(point.latitude());
        target.setParam6(point.longitude());
        break;
    }
    default: break;
    }
}

// The result points into the given list and owns nothing. It is valid as long as that list lives
// and is not resized or reallocated, so the tests build it right at the call or keep the list
// unchanged meanwhile.
QList<MissionItem *> pointers(QList<MissionItem> &items)
{
    QList<MissionItem *> result;
    for (MissionItem &i : items) {
        result.append(&i);
    }
    return result;
}

// A segment with both ends at one altitude and item index 1. Tests that look at reported segment
// numbers overwrite the index afterwards.
Segment level(double n0, double e0, double n1, double e1, double altitude, bool finalDescent = false)
{
    return {n0, e0, altitude, n1, e1, altitude, 1, finalDescent};
}

} // namespace

// Lets a Segment be stored in a QVariant, which is how QtTest carries table values. It has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Segment)

class DroviFleetGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    // formation offsets
    void formationRefused_data();
    // QtTest pairs a slot with the one of the same name ending in _data: that one fills the table
    // first, then this slot runs once per row. Renaming one of the two without the other breaks
    // the pairing.
    void formationRefused();
    void formationSlots_data();
    void formationSlots();

    // local frame
    void localFrameRoundTrip_data();
    void localFrameRoundTrip();

    // leader-route translation
    void translationFailures_data();
    void translationFailures();
    // Has no table and runs once. Its checks compare several items of one translated mission with
    // each other, which would not fit in a row.
    void translationWithoutOverride();
    void translationWithOverride();
    void translationAltitudes_data();
    void translationAltitudes();

    // read-back comparison
    void compare_data();
    void compare();
    void compareOrder();

    // mission validation
    void validation_data();
    void validation();
    void validationRoute();
    void validationReturnToLaunch();

    // separation
    void segmentPairs_data();
    void segmentPairs();
    void separationMessages();
    void combinationCap();
};

// ---- formation offsets -------------------------------------------------------------------------

void DroviFleetGeometryTest::formationRefused_data()
{
    // Values are streamed into a row in column order and must have exactly the column's type, so a
    // double column needs 20.0 and not 20. A mismatch fails when the test runs, not when it is
    // compiled.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("forward");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("heading");
    QTest::addColumn<bool>("accepted");

    // The accepted base case. The refused rows put one value out of range, and neighbouring
    // accepted rows fix the limits: 16 aircraft pass and 17 do not, spacings of 1 and 1000 m pass
    // while 0.5 and 1001 do not.
    QTest::newRow("valid") << 4 << 1 << 20.0 << 10.0 << 0.0 << 0.0 << true;
    QTest::newRow("count 1") << 1 << 1 << 20.0 << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("count 17") << 17 << 1 << 20.0 << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("count 16") << 16 << 3 << 20.0 << 10.0 << 0.0 << 0.0 << true;
    QTest::newRow("shape 0") << 4 << 0 << 20.0 << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("shape 5") << 4 << 5 << 20.0 << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("forward 0.5") << 4 << 2 << 0.5 << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("side 1001") << 4 << 2 << 20.0 << 1001.0 << 0.0 << 0.0 << false;
    QTest::newRow("forward infinite") << 4 << 2 << kInf << 10.0 << 0.0 << 0.0 << false;
    QTest::newRow("spacing 1 and 1000") << 4 << 2 << 1.0 << 1000.0 << 0.0 << 0.0 << true;
    // The altitude step may be 0 or 100 m, but not 101 or negative, so slots do not go below the
    // leader.
    QTest::newRow("step 101") << 4 << 1 << 20.0 << 10.0 << 101.0 << 0.0 << false;
    QTest::newRow("step negative") << 4 << 1 << 20.0 << 10.0 << -1.0 << 0.0 << false;
    QTest::newRow("step 100") << 4 << 1 << 20.0 << 10.0 << 100.0 << 0.0 << true;
    // Headings start at 0 and stop short of 360, which would be a second way to write north: 359.9
    // passes, 360 and -0.1 do not.
    QTest::newRow("heading 360") << 4 << 4 << 20.0 << 10.0 << 0.0 << 360.0 << false;
    // Comparisons such as "less than 0" or "at least 360" are both false for NaN, so a range check
    // written as a list of refusals would let it through. This row keeps it refused.
    QTest::newRow("heading NaN") << 4 << 4 << 20.0 << 10.0 << 0.0 << kNaN << false;
    QTest::newRow("heading negative") << 4 << 4 << 20.0 << 10.0 << 0.0 << -0.1 << false;
    QTest::newRow("heading 359.9") << 4 << 4 << 20.0 << 10.0 << 0.0 << 359.9 << true;
}

// Runs accepted and refused rows through the same call. The outcome is told by the pair of list
// and error text: a full list with no error, or an empty list with the one shared message.
void DroviFleetGeometryTest::formationRefused()
{
    QFETCH(int, count);
    QFETCH(int, shape);
    QFETCH(double, forward);
    QFETCH(double, side);
    QFETCH(double, step);
    QFETCH(double, heading);
    QFETCH(bool, accepted);

    // The text starts out non-empty, so an accepted row also proves that success clears the error
    // left by an earlier call.
    QString error = QStringLiteral("stale");
    const QList<DroviRoutePlan::Offset> offsets =
        DroviRoutePlan::formationOffsets(count, {shape, forward, side, step, heading}, error);
    if (accepted) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // One offset per aircraft, the leader included. Slot 0 is the leader itself and must stay
        // at zero, since the other offsets are measured from it.
        QCOMPARE(offsets.size(), count);
        QCOMPARE(offsets.at(0).north, 0.0);
        QCOMPARE(offsets.at(0).east, 0.0);
        QCOMPARE(offsets.at(0).up, 0.0);
    } else {
        QVERIFY(offsets.isEmpty());
        QCOMPARE(error, QStringLiteral("Invalid formation count, shape, spacing, or heading."));
    }
}

// Expected positions worked out by hand. With heading 0, forward is north and right is east, so a
// slot behind the leader has a negative north value. Up is the slot number times the step of 2 m,
// in all shapes.
void DroviFleetGeometryTest::formationSlots_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("heading");
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("up");

    // forward 20, side 10, altitude step 2 throughout; the circle's radius is the forward spacing
    for (int slot = 0; slot < 5; ++slot) {
        // Slots alternate left and right and move outwards by 10 m after each pair, which keeps
        // the leader in the middle: slot 3 is the second on the left, at -20.
        static const double east[] = {0.0, -10.0, 10.0, -20.0, 20.0};
        QTest::addRow("line abreast slot %d", slot) << 1 << 5 << 0.0 << slot << 0.0 << east[slot] << 2.0 * slot;
    }
    // Each row lies 20 m further back and holds one aircraft more than the row before, centred
    // behind the leader. Row 1 has slots 1 and 2 at -5 and 5, row 2 has slots 3 to 5 at -10, 0 and
    // 10.
    QTest::newRow("triangle slot 1") << 2 << 6 << 0.0 << 1 << -20.0 << -5.0 << 2.0;
    QTest::newRow("triangle slot 2") << 2 << 6 << 0.0 << 2 << -20.0 << 5.0 << 4.0;
    QTest::newRow("triangle slot 3") << 2 << 6 << 0.0 << 3 << -40.0 << -10.0 << 6.0;
    QTest::newRow("triangle slot 4") << 2 << 6 << 0.0 << 4 << -40.0 << 0.0 << 8.0;
    QTest::newRow("triangle slot 5") << 2 << 6 << 0.0 << 5 << -40.0 << 10.0 << 10.0;
    // The fourth row starts at slot 6 because the rows before it hold 1 + 2 + 3 aircraft. Its four
    // places, 10 m apart and centred, run from -15 to 15.
    QTest::newRow("triangle slot 6 opens row 3") << 2 << 10 << 0.0 << 6 << -60.0 << -15.0 << 12.0;
    QTest::newRow("triangle slot 9 closes row 3") << 2 << 10 << 0.0 << 9 << -60.0 << 15.0 << 18.0;
    // The leader is the front left corner and the rows fill to the right. Five aircraft use three
    // columns, so slot 3 begins the second row. Four aircraft use two columns, so there slot 2
    // already does.
    QTest::newRow("rectangle 5 slot 2") << 3 << 5 << 0.0 << 2 << 0.0 << 20.0 << 4.0;
    QTest::newRow("rectangle 5 slot 3") << 3 << 5 << 0.0 << 3 << -20.0 << 0.0 << 6.0;
    QTest::newRow("rectangle 5 slot 4") << 3 << 5 << 0.0 << 4 << -20.0 << 10.0 << 8.0;
    QTest::newRow("rectangle 4 slot 2") << 3 << 4 << 0.0 << 2 << -20.0 << 0.0 << 4.0;
    // The leader is on the circle and not at its centre, which lies 20 m behind it. Four aircraft
    // are a quarter turn apart, so slot 1 is at (-20, 20) and slot 2 is at the far side, 40 m
    // back.
    QTest::newRow("circle 4 slot 1") << 4 << 4 << 0.0 << 1 << -20.0 << 20.0 << 2.0;
    QTest::newRow("circle 4 slot 2 opposite") << 4 << 4 << 0.0 << 2 << -40.0 << 0.0 << 4.0;
    QTest::newRow("circle 4 slot 3") << 4 << 4 << 0.0 << 3 << -20.0 << -20.0 << 6.0;
    // The heading turns the forward/right offset into north/east. With f forward and r right,
    // north is f·cos - r·sin and east is f·sin + r·cos, so f = -20 at heading 90 gives 0 north and
    // -20 east.
    QTest::newRow("heading 90 behind is west") << 3 << 4 << 90.0 << 2 << 0.0 << -20.0 << 4.0;
    QTest::newRow("heading 90 right is south") << 1 << 3 << 90.0 << 2 << -10.0 << 0.0 << 4.0;
    // The left slot of the first row, f = -20 and r = -5, comes out at 20 north and 5 east when
    // the formation flies south.
    QTest::newRow("heading 180 behind is north") << 2 << 3 << 180.0 << 1 << 20.0 << 5.0 << 2.0;
}

// Checks one slot per row, but also that the list is complete, so that indexing by slot stays in
// range.
void DroviFleetGeometryTest::formationSlots()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    QFETCH(double, heading);
    QFETCH(int, slot);
    QFETCH(double, north);
    QFETCH(double, east);
    QFETCH(double, up);

    QString error;
    const QList<DroviRoutePlan::Offset> offsets = DroviRoutePlan::formationOffsets(count, {shape, 20.0, 10.0, 2.0, heading}, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(offsets.size(), count);
    const DroviRoutePlan::Offset &offset = offsets.at(slot);
    // A fixed tolerance is needed here because the rotation leaves tiny remainders, for example a
    // cosine of 90 degrees that is not quite 0. QCOMPARE on doubles is relative and would reject
    // such a value against 0. The up offset is not rotated and can use QCOMPARE.
    QVERIFY2(std::fabs(offset.north - north) < 1e-9, qPrintable(QString::number(offset.north)));
    QVERIFY2(std::fabs(offset.east - east) < 1e-9, qPrintable(QString::number(offset.east)));
    QCOMPARE(offset.up, up);
}

// ---- local frame -------------------------------------------------------------------------------

void DroviFleetGeometryTest::localFrameRoundTrip_data()
{
    QTest::addColumn<double>("north");
    QTest::addColumn<double>("east");
    QTest::addColumn<double>("originAltitude");

    QTest::newRow("origin") << 0.0 << 0.0 << 100.0;
    QTest::newRow("15 m east") << 0.0 << 15.0 << 100.0;
    // The two legs give a distance of about 8994 m, near the 10 km limit used elsewhere, where
    // errors from the Earth's curvature show most.
    QTest::newRow("9 km north-west") << 6000.0 << -6700.0 << 0.0;
    QTest::newRow("origin altitude plays no part") << -2500.0 << 1200.0 << 4000.0;
}

// Converts an offset to a coordinate and back, which must return the same offset. Route
// translation and the safety check both build on this pair of functions.
void DroviFleetGeometryTest::localFrameRoundTrip()
{
    QFETCH(double, north);
    QFETCH(double, east);
    QFETCH(double, originAltitude);

    QGeoCoordinate origin = kLeaderHome;
    origin.setAltitude(originAltitude);
    const QGeoCoordinate point = DroviRoutePlan::offsetToCoordinate(north, east, origin);
    QVERIFY(point.isValid());
    // The altitude is 0 even for an origin at 4000 m, so a caller has to supply its own.
    QCOMPARE(point.altitude(), 0.0);

    // The point is back on the ellipsoid and still has the asked offsets from the origin.
    QGeoCoordinate high = point;
    // Raising the point before converting back shows that localOffset uses the horizontal position
    // alone. If height leaked in, the last row would be off by far more than the 0.1 mm allowed.
    high.setAltitude(1234.0);
    const QPair<double, double> back = DroviRoutePlan::localOffset(high, origin);
    QVERIFY2(std::fabs(back.first - north) < 1e-4, qPrintable(QString::number(back.first, 'g', 12)));
    QVERIFY2(std::fabs(back.second - east) < 1e-4, qPrintable(QString::number(back.second, 'g', 12)));
    // An independent check of the scale, since a round trip alone would also pass with the same
    // error in both directions. distanceTo works on a sphere, hence the 1% margin. The 1e-6 is for
    // the first row, where both sides would be 0 and a strict comparison would fail.
    QVERIFY(std::fabs(kLeaderHome.distanceTo(point) - std::hypot(north, east)) < 0.01 * std::hypot(north, east) + 1e-6);
}

// ---- leader-route translation ------------------------------------------------------------------

void DroviFleetGeometryTest::translationFailures_data()
{
    // The followerNorth column moves the follower's position and Home together, so without an
    // override it is the distance by which the route shifts. An item of -1 means that no field is
    // changed.
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("followerNorth");
    QTest::addColumn<double>("followerAltitude");
    QTest::addColumn<bool>("overridePresent");
    QTest::addColumn<double>("overrideUp");
    QTest::addColumn<QString>("error");

    const QString noWaypoints = QStringLiteral("The leader mission has no waypoints to copy.");
    const QString tenKm = QStringLiteral("Translated routes must stay within 10 km of the leader's Home.");
    const QString frame = QStringLiteral("Item %1 altitude or frame cannot be copied. Plan terrain-relative altitudes separately.");
    const QString explicitPoint = QStringLiteral("Item %1 requires valid explicit latitude and longitude.");

    QTest::newRow("valid") << kStandard << -1 << int(NoField) << 0.0 << 15.0 << 100.0 << false << 0.0 << QString();
    // An empty command list still produces a mission with Home in it. Home alone, or with speed
    // changes, leaves nothing to translate.
    QTest::newRow("home only") << QList<int>{} << -1 << int(NoField) << 0.0 << 15.0 << 100.0 << false << 0.0 << noWaypoints;
    QTest::newRow("speed changes only") << QList<int>{ChangeSpeed, ChangeSpeed} << -1 << int(NoField) << 0.0 << 15.0 << 100.0
                                        << false << 0.0 << noWaypoints;
    QTest::newRow("return to launch at item 1")
        << QList<int>{ReturnToLaunch, Waypoint} << -1 << int(NoField) << 0.0 << 15.0 << 100.0 << false << 0.0
        << QStringLiteral("Item 1 command 20 cannot be copied by translation yet. Use explicit waypoints and landing points.");
    QTest::newRow("terrain frame") << kStandard << 2 << int(FrameField) << double(Terrain) << 15.0 << 100.0 << false << 0.0
                                   << frame.arg(2);
    QTest::newRow("NaN altitude") << kStandard << 3 << int(P7) << kNaN << 15.0 << 100.0 << false << 0.0 << frame.arg(3);
    // Coordinates of 0/0 mean "no position given". A waypoint cannot do without one, but a takeoff
    // can: the takeoff in the valid row is at 0/0 too.
    QTest::newRow("waypoint at 0/0") << kStandard << 2 << int(ZeroPoint) << 0.0 << 15.0 << 100.0 << false << 0.0 << explicitPoint.arg(2);
    QTest::newRow("waypoint latitude NaN") << kStandard << 3 << int(P5) << kNaN << 15.0 << 100.0 << false << 0.0
                                           << explicitPoint.arg(3);
    QTest::newRow("takeoff latitude NaN") << kStandard << 1 << int(P5) << kNaN << 15.0 << 100.0 << false << 0.0
                                          << explicitPoint.arg(1);
    // With an override the takeoff is moved to the follower's own position, so the leader's
    // takeoff coordinates are not read and a NaN there does no harm. Without one, the row above,
    // the same item is refused.
    QTest::newRow("takeoff latitude NaN with override") << kStandard << 1 << int(P5) << kNaN << 15.0 << 100.0 << true << 0.0
                                                        << QString();
    // The limit applies to the shifted point: 9000 + 1200 m is 10.2 km and refused, 9000 + 500 m
    // is 9.5 km and accepted.
    QTest::newRow("9 km waypoint shifted to 10.2 km") << kStandard << 2 << int(DistanceNorth) << 9000.0 << 1200.0 << 100.0
                                                      << false << 0.0 << tenKm;
    QTest::newRow("9 km waypoint shifted to 9.5 km") << kStandard << 2 << int(DistanceNorth) << 9000.0 << 500.0 << 100.0
                                                     << false << 0.0 << QString();
    // The shifted point would be at 9.7 km, within the limit, but the mission is still refused
    // because the leader's own waypoint lies outside it.
    QTest::newRow("10.2 km waypoint shifted back") << kStandard << 2 << int(DistanceNorth) << 10200.0 << -500.0 << 100.0
                                                   << false << 0.0 << tenKm;
    QTest::newRow("follower altitude NaN") << kStandard << -1 << int(NoField) << 0.0 << 15.0 << kNaN << false << 0.0
                                           << QStringLiteral("Valid positions and Home altitudes are required for all aircraft.");
    QTest::newRow("override up NaN") << kStandard << -1 << int(NoField) << 0.0 << 15.0 << 100.0 << true << kNaN
                                     << QStringLiteral("Formation offsets must be finite.");
    QTest::newRow("override up infinite") << kStandard << -1 << int(NoField) << 0.0 << 15.0 << 100.0 << true << kInf
                                          << QStringLiteral("Formation offsets must be finite.");
    // The override's numbers count just when its flag is set, so a caller without an override may
    // leave them unusable.
    QTest::newRow("NaN up without override is not looked at") << kStandard << -1 << int(NoField) << 0.0 << 15.0 << 100.0
                                                              << false << kNaN << QString();
}

// Within this slot the fetched int named item hides the helper function of the same name, so items
// are changed through setField.
void DroviFleetGeometryTest::translationFailures()
{
    QFETCH(QList<int>, commands);
    QFETCH(int, item);
    QFETCH(int, field);
    QFETCH(double, value);
    QFETCH(double, followerNorth);
    QFETCH(double, followerAltitude);
    QFETCH(bool, overridePresent);
    QFETCH(double, overrideUp);
    QFETCH(QString, error);

    QList<MissionItem> leader = mission(kLeaderHome, commands);
    if (item >= 0) {
        // Here DistanceNorth is measured from the leader's Home, the point from which the 10 km
        // limit counts.
        setField(leader[item], field, value, kLeaderHome);
    }
    const QGeoCoordinate follower = at(kLeaderHome, followerNorth, 0.0, followerAltitude);
    // Home stays at 98 m in all rows, so a NaN in followerAltitude spoils just the position, and
    // the row shows that the position is checked by itself.
    const QGeoCoordinate followerHome = at(kLeaderHome, followerNorth, 0.0, 98.0);

    QString text = QStringLiteral("stale");
    // The positions come before the Homes, leader first in both pairs. The last argument is the
    // override: north, east, up and whether it applies.
    const QList<MissionItem> result = DroviRoutePlan::translateMission(leader, kLeaderHome, follower, kLeaderHome, followerHome,
                                                                       text, {0.0, 0.0, overrideUp, overridePresent});
    QCOMPARE(text, error);
    // The result is empty exactly when there is an error text. A refused translation gives no
    // partial route that could be uploaded by mistake.
    QCOMPARE(result.isEmpty(), !error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(result.size(), leader.size());
    }
}

// Without an override the whole route moves by the difference between the two aircraft's
// positions, here 15 m east and 3 m up. The items are 0 Home, 1 takeoff, 2 waypoint, 3 speed
// change, 4 waypoint, 5 landing.
void DroviFleetGeometryTest::translationWithoutOverride()
{
    QList<MissionItem> leader = mission(kLeaderHome, {Takeoff, Waypoint, ChangeSpeed, Waypoint, Land});
    for (int i = 0; i < leader.size(); ++i) {
        leader[i].setSequenceNumber(40 + i); // the copy numbers items itself
        // One waypoint gets a number and the rest NaN, so the loop below sees both kinds of fourth
        // parameter copied.
        leader[i].setParam4(i == 2 ? 7.5 : kNaN);
    }
    leader[4].setParam1(3.0);
    // Translation copies the flag as it is, even though validateMission would refuse such an item.
    // The two steps check different things.
    leader[4].setAutoContinue(false);
    // Copies of the edited items, for showing later that the translation left its input alone.
    QList<MissionItem> original;
    for (const MissionItem &i : leader) {
        original.append(i);
    }

    const QGeoCoordinate follower = at(kLeaderHome, 0.0, 15.0, 103.0);
    const QGeoCoordinate followerHome = at(kLeaderHome, 0.0, 15.0, 101.0);
    QString error;
    const QList<MissionItem> result =
        DroviRoutePlan::translateMission(leader, kLeaderHome, follower, kLeaderHome, followerHome, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(result.size(), leader.size());

    // Home: the follower's, above mean sea level
    QCOMPARE(result.at(0).sequenceNumber(), 0);
    // Home is written in the mean-sea-level frame, so its 101 m is the follower's Home altitude
    // itself and not a height above something.
    QCOMPARE(result.at(0).frame(), int(Global));
    QCOMPARE(result.at(0).param5(), followerHome.latitude());
    QCOMPARE(result.at(0).param6(), followerHome.longitude());
    QCOMPARE(result.at(0).param7(), 101.0);
    // takeoff at 0/0 stays where each aircraft stands
    QCOMPARE(result.at(1).param5(), 0.0);
    QCOMPARE(result.at(1).param6(), 0.0);
    for (int i = 0; i < result.size(); ++i) {
        const MissionItem &r = result.at(i);
        const MissionItem &l = leader.at(i);
        QCOMPARE(r.sequenceNumber(), i);
        QCOMPARE(r.command(), l.command());
        QCOMPARE(r.autoContinue(), l.autoContinue());
        QCOMPARE(r.param1(), l.param1());
        QCOMPARE(r.param2(), l.param2());
        QCOMPARE(r.param3(), l.param3());
        // Whether the value is NaN is compared first and the value itself just when it is a
        // number, so the check does not depend on how NaN compares.
        QCOMPARE(std::isnan(r.param4()), std::isnan(l.param4()));
        if (!std::isnan(l.param4())) {
            QCOMPARE(r.param4(), l.param4());
        }
        // the leader's own items are untouched
        QCOMPARE(l.sequenceNumber(), original.at(i).sequenceNumber());
        QCOMPARE(l.param5(), original.at(i).param5());
        QCOMPARE(l.param7(), original.at(i).param7());
        // Home has the waypoint command as well, but it is replaced by the follower's Home instead
        // of being shifted, so index 0 is left out.
        if ((l.command() == Waypoint || l.command() == Land) && i > 0) {
            // Both points are measured from the leader's Home, so the difference is the shift
            // itself. For the first waypoint this is (100, 50) before and (100, 65) after, and its
            // altitude goes from 30 to 30 + 3 + 100 - 101 = 32 m.
            const QPair<double, double> before = DroviRoutePlan::localOffset(l.coordinate(), kLeaderHome);
            const QPair<double, double> after = DroviRoutePlan::localOffset(r.coordinate(), kLeaderHome);
            QVERIFY(std::fabs(after.first - before.first) < 1e-3);
            QVERIFY(std::fabs(after.second - before.second - 15.0) < 1e-3);
            // measured up 3 m, re-based from the leader's Home (100 m) to the follower's (101 m)
            QVERIFY(std::fabs(r.param7() - (l.param7() + 3.0 + 100.0 - 101.0)) < 1e-9);
        }
    }
    // the speed change is copied as it was
    QCOMPARE(result.at(3).param7(), leader.at(3).param7());
    QCOMPARE(result.at(3).param5(), leader.at(3).param5());
}

// With an override the items follow different rules: the takeoff uses the follower's position, the
// waypoints use the given slot, and the landing keeps the measured distance between the aircraft.
// The inputs differ enough that mixing up two of these would show.
void DroviFleetGeometryTest::translationWithOverride()
{
    QList<MissionItem> leader = mission(kLeaderHome, kStandard);
    // The leader stands 2 m north of its Home and the follower 2 m north of its own, so the
    // measured offset is (0, 25), clearly different from the slot (-30, 0).
    const QGeoCoordinate leaderPosition = at(kLeaderHome, 2.0, 0.0, 100.5);
    const QGeoCoordinate follower = at(kLeaderHome, 2.0, 25.0, 99.0);
    const QGeoCoordinate followerHome = at(kLeaderHome, 0.0, 25.0, 98.0);
    QString error;
    const QList<MissionItem> result = DroviRoutePlan::translateMission(leader, leaderPosition, follower, kLeaderHome, followerHome,
                                                                       error, {-30.0, 0.0, 5.0, true});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // takeoff at the follower's own position
    QCOMPARE(result.at(1).param5(), follower.latitude());
    QCOMPARE(result.at(1).param6(), follower.longitude());
    // 20 m above the leader's Home plus 5 m for the slot is 125 m above sea level, which is 27 m
    // above the follower's Home at 98 m.
    QVERIFY(std::fabs(result.at(1).param7() - (20.0 + 5.0 + 2.0)) < 1e-9);
    // waypoints by the template slot
    for (int i : {2, 3}) {
        const QPair<double, double> before = DroviRoutePlan::localOffset(leader.at(i).coordinate(), kLeaderHome);
        const QPair<double, double> after = DroviRoutePlan::localOffset(result.at(i).coordinate(), kLeaderHome);
        // The slot is 30 m behind, so the copied point lies 30 m further south and adding 30
        // brings the difference to zero. The 25 m between the aircraft must not appear here.
        QVERIFY(std::fabs(after.first - before.first + 30.0) < 1e-3);
        QVERIFY(std::fabs(after.second - before.second) < 1e-3);
        QVERIFY(std::fabs(result.at(i).param7() - (30.0 + 5.0 + 100.0 - 98.0)) < 1e-9);
    }
    // landing by the measured ground offset (0, 25), altitude re-based only by the Homes
    const QPair<double, double> before = DroviRoutePlan::localOffset(leader.at(4).coordinate(), kLeaderHome);
    const QPair<double, double> after = DroviRoutePlan::localOffset(result.at(4).coordinate(), kLeaderHome);
    QVERIFY(std::fabs(after.first - before.first) < 1e-3);
    QVERIFY(std::fabs(after.second - before.second - 25.0) < 1e-3);
    // The slot's 5 m must not be added to a landing, or the follower's planned descent would end
    // above the ground.
    QCOMPARE(result.at(4).param7(), 0.0);
}

void DroviFleetGeometryTest::translationAltitudes_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("overridePresent");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("expected");

    // leader Home 100 m, follower Home 98 m, follower standing 1 m above the leader; override up 4
    QTest::newRow("relative waypoint, measured up 1") << int(Waypoint) << int(Relative) << false << 40.0 << 43.0;
    // An absolute altitude just gains the vertical offset: 140 + 1. The relative row above also
    // has to make up for the different Homes: 40 + 1 + 100 - 98 = 43.
    QTest::newRow("absolute waypoint, measured up 1") << int(Waypoint) << int(Global) << false << 140.0 << 141.0;
    // The override replaces the measured 1 m and is not added to it: 40 + 4 + 2 = 46.
    QTest::newRow("relative waypoint, override up 4") << int(Waypoint) << int(Relative) << true << 40.0 << 46.0;
    QTest::newRow("absolute waypoint, override up 4") << int(Waypoint) << int(Global) << true << 140.0 << 144.0;
    QTest::newRow("relative landing, override") << int(Land) << int(Relative) << true << 0.0 << 0.0;
    // A landing keeps its height above the ground at Home: 100 m is the leader's Home level, so
    // the copy lands at the follower's, 98 m. The relative form of the same landing stays 0.
    QTest::newRow("absolute landing, override") << int(Land) << int(Global) << true << 100.0 << 98.0;
    // Without an override the landing is treated like a waypoint: 0 + 1 + 2 = 3 m.
    QTest::newRow("relative landing, measured") << int(Land) << int(Relative) << false << 0.0 << 3.0;
}

void DroviFleetGeometryTest::translationAltitudes()
{
    QFETCH(int, command);
    QFETCH(int, frame);
    QFETCH(bool, overridePresent);
    QFETCH(double, altitude);
    QFETCH(double, expected);

    // The tested item is added by hand as item 2, because mission() would give it the relative
    // frame and its own altitude. The landing rows make a mission without a waypoint, which must
    // still translate.
    QList<MissionItem> leader = mission(kLeaderHome, {Takeoff});
    leader.append(itemAt(2, command, frame, at(kLeaderHome, 300.0, 0.0, 0.0), altitude));
    const QGeoCoordinate follower = at(kLeaderHome, 0.0, 20.0, 101.0);
    const QGeoCoordinate followerHome = at(kLeaderHome, 0.0, 20.0, 98.0);
    QString error;
    const QList<MissionItem> result = DroviRoutePlan::translateMission(leader, kLeaderHome, follower, kLeaderHome, followerHome,
                                                                       error, {0.0, 0.0, 4.0, overridePresent});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(std::fabs(result.at(2).param7() - expected) < 1e-9, qPrintable(QString::number(result.at(2).param7())));
}

// ---- read-back comparison ----------------------------------------------------------------------

void DroviFleetGeometryTest::compare_data()
{
    QTest::addColumn<int>("uploadedCount");
    QTest::addColumn<int>("readCount");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("uploadedValue"); // NaN: the uploaded item keeps its value
    QTest::addColumn<double>("readValue");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("index");

    const double lat = 47.3978;
    QTest::newRow("identical") << 5 << 5 << -1 << int(NoField) << 0.0 << 0.0 << QString() << -1;
    QTest::newRow("both empty") << 0 << 0 << -1 << int(NoField) << 0.0 << 0.0 << QString() << -1;
    // Different counts are reported before items are compared, and the index stays -1 because no
    // single item is to blame.
    QTest::newRow("count") << 5 << 4 << -1 << int(NoField) << 0.0 << 0.0
                           << QStringLiteral("Item count differs: uploaded 5, read back 4") << -1;
    // Position, frame and command of Home may come back changed, since the vehicle can put its own
    // Home there. Its sequence number is still compared, as the row on that shows.
    QTest::newRow("Home position rewritten") << 5 << 5 << 0 << int(P5) << kNaN << 10.0 << QString() << -1;
    QTest::newRow("Home frame rewritten") << 5 << 5 << 0 << int(FrameField) << kNaN << 3.0 << QString() << -1;
    QTest::newRow("Home command rewritten") << 5 << 5 << 0 << int(CommandField) << kNaN << 22.0 << QString() << -1;
    QTest::newRow("Home sequence") << 5 << 5 << 0 << int(Sequence) << kNaN << 1.0
                                   << QStringLiteral("Item 0: sequence differs from the uploaded version") << 0;
    QTest::newRow("third entry numbered 3") << 5 << 5 << 2 << int(Sequence) << kNaN << 3.0
                                            << QStringLiteral("Item 2: sequence differs from the uploaded version") << 2;
    QTest::newRow("command") << 5 << 5 << 3 << int(CommandField) << kNaN << 17.0
                             << QStringLiteral("Item 3: command differs from the uploaded version") << 3;
    QTest::newRow("frame") << 5 << 5 << 2 << int(FrameField) << kNaN << 0.0
                           << QStringLiteral("Item 2: altitude frame differs from the uploaded version") << 2;
    QTest::newRow("automatic continuation") << 5 << 5 << 4 << int(AutoContinue) << kNaN << 0.0
                                            << QStringLiteral("Item 4: automatic continuation differs from the uploaded version") << 4;
    // The tolerance lies between 1e-7 and 3e-7 degrees, a few centimetres of latitude. It absorbs
    // the rounding of coordinates sent as integers in units of 1e-7 degree.
    QTest::newRow("latitude 1e-7") << 5 << 5 << 2 << int(P5) << lat << lat + 1e-7 << QString() << -1;
    QTest::newRow("latitude 3e-7") << 5 << 5 << 2 << int(P5) << lat << lat + 3e-7
                                   << QStringLiteral("Item 2: latitude (uploaded 47.3978, read back 47.3978003) differs from the uploaded version") << 2;
    QTest::newRow("longitude 3e-7") << 5 << 5 << 3 << int(P6) << 8.5 << 8.5 - 3e-7
                                    << QStringLiteral("Item 3: longitude (uploaded 8.5, read back 8.4999997) differs from the uploaded version") << 3;
    // The uploaded value is 0 so that the difference is exactly the constant in the row. Starting
    // at 30 m, the subtraction would round and could push 0.001 over the limit.
    QTest::newRow("altitude 0.001") << 5 << 5 << 2 << int(P7) << 0.0 << 0.001 << QString() << -1;
    QTest::newRow("altitude 0.0011") << 5 << 5 << 2 << int(P7) << 0.0 << 0.0011
                                     << QStringLiteral("Item 2: altitude (uploaded 0, read back 0.0011) differs from the uploaded version") << 2;
    QTest::newRow("parameter 2 within 0.0001") << 5 << 5 << 1 << int(P2) << 5.0 << 5.00009 << QString() << -1;
    QTest::newRow("parameter 1") << 5 << 5 << 1 << int(P1) << 0.0 << 0.5
                                 << QStringLiteral("Item 1: parameter 1 (uploaded 0, read back 0.5) differs from the uploaded version") << 1;
    // Both sides NaN counts as equal, because NaN is an ordinary way to leave this parameter
    // unset. NaN on one side alone is a difference.
    QTest::newRow("parameter 4 NaN both") << 5 << 5 << 3 << int(P4) << kNaN << kNaN << QString() << -1;
    QTest::newRow("parameter 4 NaN uploaded, 0 read") << 5 << 5 << 3 << int(P4) << kNaN << 0.0
                                                      << QStringLiteral("Item 3: parameter 4 (uploaded nan, read back 0) differs from the uploaded version") << 3;
    // Two infinities are reported as different although they look the same: their difference is
    // NaN, which is within no tolerance.
    QTest::newRow("parameter 3 infinite both") << 5 << 5 << 3 << int(P3) << kInf << kInf
                                               << QStringLiteral("Item 3: parameter 3 (uploaded inf, read back inf) differs from the uploaded version") << 3;
    QTest::newRow("parameter 3 NaN read back") << 5 << 5 << 3 << int(P3) << 1.0 << kNaN
                                               << QStringLiteral("Item 3: parameter 3 (uploaded 1, read back nan) differs from the uploaded version") << 3;
}

// Builds the same mission twice and changes one field, so that the row's field is the one possible
// difference between upload and read-back.
void DroviFleetGeometryTest::compare()
{
    QFETCH(int, uploadedCount);
    QFETCH(int, readCount);
    QFETCH(int, item);
    QFETCH(int, field);
    QFETCH(double, uploadedValue);
    QFETCH(double, readValue);
    QFETCH(QString, message);
    QFETCH(int, index);

    const QList<int> commands{Takeoff, Waypoint, Waypoint, Land};
    // Home takes one place of the count, so 5 means Home and four commands, and a read count of 4
    // drops the landing. A count of 0 needs the clear() that follows, because mission() adds Home
    // in any case.
    QList<MissionItem> uploaded = mission(kLeaderHome, commands.mid(0, qMax(0, uploadedCount - 1)));
    if (uploadedCount == 0) {
        uploaded.clear();
    }
    QList<MissionItem> read = mission(kLeaderHome, commands.mid(0, qMax(0, readCount - 1)));
    if (readCount == 0) {
        read.clear();
    }
    if (item >= 0) {
        // params 4 of the mission are NaN: both sides get the row's uploaded value first
        if (!std::isnan(uploadedValue) || field == P4) {
            setField(uploaded[item], field, uploadedValue, kLeaderHome);
            setField(read[item], field, uploadedValue, kLeaderHome);
        }
        // Comes last, so it overwrites the shared starting value on the read side alone.
        setField(read[item], field, readValue, kLeaderHome);
    }

    // 99 is no valid result in this table, so a row that expects -1 proves that the function
    // writes the index on a match too.
    int differing = 99;
    QCOMPARE(DroviRoutePlan::compareMissions(uploaded, pointers(read), &differing), message);
    QCOMPARE(differing, index);
    // The yes/no function must agree with the detailed one for each row.
    QCOMPARE(DroviRoutePlan::missionsMatch(uploaded, pointers(read)), message.isEmpty());
    QCOMPARE(DroviRoutePlan::compareMissions(uploaded, pointers(read)), message); // without an index
}

// When several things differ, one is reported: the first differing item, and within it the command
// before the altitude. Item 1 differs in both, item 2 in its command.
void DroviFleetGeometryTest::compareOrder()
{
    QList<MissionItem> uploaded = mission(kLeaderHome, kStandard);
    QList<MissionItem> read = mission(kLeaderHome, kStandard);
    read[1].setParam7(99.0);
    read[1].setCommand(Waypoint);
    read[2].setCommand(Land);
    int index = 0;
    QCOMPARE(DroviRoutePlan::compareMissions(uploaded, pointers(read), &index),
             QStringLiteral("Item 1: command differs from the uploaded version"));
    QCOMPARE(index, 1);

    // a missing read-back entry counts as a sequence difference, not a crash
    QList<MissionItem *> withGap = pointers(uploaded);
    // The list is compared with the items it points to, so the empty entry is the one difference.
    // Entries 0 to 2 match and the report names 3.
    withGap[3] = nullptr;
    QCOMPARE(DroviRoutePlan::compareMissions(uploaded, withGap, &index),
             QStringLiteral("Item 3: sequence differs from the uploaded version"));
    QCOMPARE(index, 3);
}

// ---- mission validation ------------------------------------------------------------------------

void DroviFleetGeometryTest::validation_data()
{
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("positionAltitude");
    QTest::addColumn<QString>("message");
    // On failure, the item where validation stopped. On success, the last item, so 4 for the
    // standard mission and 5 for the one with a speed change. Problems with the position or the
    // overall shape give 1.
    QTest::addColumn<int>("index");
    // The number of segments in the route when the call returns. After a failure these are the
    // ones built before the bad item: a failure at item 3 leaves two, the takeoff and the leg to
    // item 2.
    QTest::addColumn<int>("segments");

    const QString shape = QStringLiteral("The mission must include Home, a first takeoff item, waypoints, and a final landing or "
                                         "RTL item (at most 1000 items).");
    const QString sequence = QStringLiteral("Item %1 sequence is not continuous or automatic continuation is disabled.");
    const QString parameters = QStringLiteral("Item %1 frame, altitude, or waypoint parameters cannot be checked reliably.");
    const QString coordinates = QStringLiteral("Item %1 coordinates are invalid or outside the 10 km check area.");
    const QString takeoffAltitude = QStringLiteral("Fleet takeoff altitude must be 2\u2013120 m relative to Home.");
    const QString waypointAltitude = QStringLiteral("Item %1 altitude must be 2\u2013500 m relative to Home.");
    const QString missing = QStringLiteral("Missing valid waypoints or an explicit final landing/RTL item.");
    const QList<int> withSpeed{Takeoff, Waypoint, ChangeSpeed, Waypoint, Land};

    QTest::newRow("valid") << kStandard << -1 << int(NoField) << 0.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("position altitude NaN") << kStandard << -1 << int(NoField) << 0.0 << kNaN
                                           << QStringLiteral("Invalid position or Home altitude.") << 1 << 0;
    // Home, takeoff and landing are three items, one below the smallest mission accepted, so the
    // missing waypoint is not reached.
    QTest::newRow("three items") << QList<int>{Takeoff, Land} << -1 << int(NoField) << 0.0 << 100.0 << shape << 1 << 0;
    QTest::newRow("item 1 not takeoff") << QList<int>{Waypoint, Waypoint, Land} << -1 << int(NoField) << 0.0 << 100.0 << shape
                                        << 1 << 0;
    QTest::newRow("Home sequence") << kStandard << 0 << int(Sequence) << 5.0 << 100.0 << sequence.arg(0) << 0 << 0;
    QTest::newRow("Home with any command") << kStandard << 0 << int(CommandField) << 300.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("sequence gap") << kStandard << 3 << int(Sequence) << 4.0 << 100.0 << sequence.arg(3) << 3 << 2;
    QTest::newRow("automatic continuation off") << kStandard << 2 << int(AutoContinue) << 0.0 << 100.0 << sequence.arg(2) << 2 << 1;
    QTest::newRow("speed 0") << withSpeed << 3 << int(P2) << 0.0 << 100.0 << QStringLiteral("Item 3 has an invalid speed.") << 3
                             << 2;
    QTest::newRow("speed NaN") << withSpeed << 3 << int(P2) << kNaN << 100.0 << QStringLiteral("Item 3 has an invalid speed.")
                               << 3 << 2;
    // Six items give four segments, as a speed change does not move the aircraft. Segment
    // positions and item indices therefore drift apart, which is why a segment stores its item
    // index.
    QTest::newRow("speed change adds no segment") << withSpeed << -1 << int(NoField) << 0.0 << 100.0 << QString() << 5 << 4;
    QTest::newRow("unsupported command") << kStandard << 2 << int(CommandField) << 19.0 << 100.0
                                         << QStringLiteral("Item 2 command 19 cannot be checked yet. Fleet takeoff is blocked.") << 2
                                         << 1;
    // A takeoff is accepted as item 1 and nowhere else, so a later one falls under the commands
    // that cannot be checked.
    QTest::newRow("second takeoff") << kStandard << 3 << int(CommandField) << 22.0 << 100.0
                                    << QStringLiteral("Item 3 command 22 cannot be checked yet. Fleet takeoff is blocked.") << 3
                                    << 2;
    QTest::newRow("terrain frame") << kStandard << 2 << int(FrameField) << double(Terrain) << 100.0 << parameters.arg(2) << 2 << 1;
    QTest::newRow("param3 0.5") << kStandard << 2 << int(P3) << 0.5 << 100.0 << parameters.arg(2) << 2 << 1;
    QTest::newRow("param1 negative") << kStandard << 3 << int(P1) << -1.0 << 100.0 << parameters.arg(3) << 3 << 2;
    QTest::newRow("param2 NaN") << kStandard << 4 << int(P2) << kNaN << 100.0 << parameters.arg(4) << 4 << 3;
    QTest::newRow("param4 infinite") << kStandard << 2 << int(P4) << kInf << 100.0 << parameters.arg(2) << 2 << 1;
    QTest::newRow("param4 NaN") << kStandard << 2 << int(P4) << kNaN << 100.0 << QString() << 4 << 4;
    QTest::newRow("altitude NaN") << kStandard << 1 << int(P7) << kNaN << 100.0 << parameters.arg(1) << 1 << 0;
    // The takeoff's coordinates must be valid numbers, but they are not used as a place: the next
    // row but one puts the takeoff far away and passes, because the climb is taken to start and
    // end where the aircraft stands.
    QTest::newRow("takeoff latitude NaN") << kStandard << 1 << int(P5) << kNaN << 100.0
                                          << QStringLiteral("Invalid takeoff latitude or longitude.") << 1 << 0;
    QTest::newRow("takeoff far away climbs where it stands") << kStandard << 1 << int(P5) << 10.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("takeoff 121 m") << kStandard << 1 << int(P7) << 121.0 << 100.0 << takeoffAltitude << 1 << 0;
    QTest::newRow("takeoff 120 m") << kStandard << 1 << int(P7) << 120.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("takeoff 2 m") << kStandard << 1 << int(P7) << 2.0 << 100.0 << QString() << 4 << 4;
    // The 2 m are above Home, inside the allowed range, but the aircraft already stands 1 m above
    // Home and would climb just 1 m. The altitude is therefore checked against the standing height
    // as well.
    QTest::newRow("takeoff 2 m, standing 1 m above Home") << kStandard << 1 << int(P7) << 2.0 << 101.0 << takeoffAltitude << 1 << 0;
    QTest::newRow("waypoint at 0/0") << kStandard << 2 << int(ZeroPoint) << 0.0 << 100.0 << coordinates.arg(2) << 2 << 1;
    // At 0/0 a landing means "descend at the last point", so it is accepted, while a waypoint at
    // 0/0 is refused.
    QTest::newRow("landing at 0/0 descends in place") << kStandard << 4 << int(ZeroPoint) << 0.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("takeoff at 0/0") << kStandard << 1 << int(ZeroPoint) << 0.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("waypoint latitude 91") << kStandard << 3 << int(P5) << 91.0 << 100.0 << coordinates.arg(3) << 3 << 2;
    QTest::newRow("waypoint 9999.99 m") << kStandard << 3 << int(DistanceNorth) << 9999.99 << 100.0 << QString() << 4 << 4;
    QTest::newRow("waypoint 10001 m") << kStandard << 3 << int(DistanceNorth) << 10001.0 << 100.0 << coordinates.arg(3) << 3 << 2;
    // The distance limit holds for the landing point as well, after the takeoff and both waypoint
    // legs have been built.
    QTest::newRow("landing 10001 m") << kStandard << 4 << int(DistanceNorth) << 10001.0 << 100.0 << coordinates.arg(4) << 4 << 3;
    QTest::newRow("waypoint 1 m") << kStandard << 2 << int(P7) << 1.0 << 100.0 << waypointAltitude.arg(2) << 2 << 1;
    QTest::newRow("waypoint 500 m") << kStandard << 2 << int(P7) << 500.0 << 100.0 << QString() << 4 << 4;
    QTest::newRow("waypoint 501 m") << kStandard << 3 << int(P7) << 501.0 << 100.0 << waypointAltitude.arg(3) << 3 << 2;
    // The row changes the frame, and validation() then writes 601 m as the altitude. This checks
    // that an altitude above sea level is converted to one above Home before the 500 m limit
    // applies.
    QTest::newRow("waypoint 501 m above mean sea level") << kStandard << 3 << int(FrameField) << double(Global) << 100.0
                                                         << waypointAltitude.arg(3) << 3 << 2;
    // The items up to the final one are still turned into segments: takeoff, waypoint leg and
    // return make three, and the index points to the first item after them.
    QTest::newRow("item after RTL") << QList<int>{Takeoff, Waypoint, ReturnToLaunch, Waypoint} << -1 << int(NoField) << 0.0
                                    << 100.0 << QStringLiteral("Mission items remain after the final command.") << 4 << 3;
    QTest::newRow("speed change after landing") << QList<int>{Takeoff, Waypoint, Land, ChangeSpeed} << -1 << int(NoField) << 0.0
                                                << 100.0 << QStringLiteral("Mission items remain after the final command.") << 4
                                                << 3;
    // Two segments, climb and landing, but no waypoint between them. The check needs both a
    // waypoint and a final item, and the next row lacks the other of the two.
    QTest::newRow("no waypoint") << QList<int>{Takeoff, ChangeSpeed, Land} << -1 << int(NoField) << 0.0 << 100.0 << missing << 3
                                 << 2;
    QTest::newRow("no final item") << QList<int>{Takeoff, Waypoint, Waypoint} << -1 << int(NoField) << 0.0 << 100.0 << missing
                                   << 3 << 3;
}

// The aircraft stands at Home unless the row changes its altitude, and Home is also the origin of
// the segments, so a row tests the mission alone.
void DroviFleetGeometryTest::validation()
{
    QFETCH(QList<int>, commands);
    QFETCH(int, item);
    QFETCH(int, field);
    QFETCH(double, value);
    QFETCH(double, positionAltitude);
    QFETCH(QString, message);
    QFETCH(int, index);
    QFETCH(int, segments);

    const QGeoCoordinate home = kLeaderHome;
    QGeoCoordinate position = home;
    position.setAltitude(positionAltitude);
    QList<MissionItem> items = mission(home, commands);
    // Without this the item would keep 30 m, now read as above sea level and 70 m below Home, and
    // the row would test the lower limit instead of the upper one.
    if (field == FrameField && value == double(Global)) {
        items[item].setParam7(home.altitude() + 501.0); // 501 m above Home, written above mean sea level
    }
    if (item >= 0) {
        setField(items[item], field, value, position);
    }

    // The route starts with a wrong aircraft and a leftover segment. Both must be gone afterwards,
    // also on failure, or a reused route would carry segments of an earlier mission into the
    // separation check.
    Route route;
    route.aircraftId = 99;
    route.segments.append(Segment{});
    QString text = QStringLiteral("stale");
    int failing = -5;
    // Home and the reference point are separate arguments: altitudes are checked against the
    // first, segments are measured from the second. Here both are the same point.
    const bool ok = DroviSafetyPlan::validateMission(7, items, position, home, home, route, text, &failing);
    QCOMPARE(text, message);
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(failing, index);
    QCOMPARE(route.aircraftId, 7);
    QCOMPARE(route.segments.size(), segments);
}

// Looks at the segments themselves. Position, Home and reference are three different points here,
// so using one in place of another changes the numbers.
void DroviFleetGeometryTest::validationRoute()
{
    const QGeoCoordinate home = kLeaderHome;
    const QGeoCoordinate position = at(home, 3.0, 4.0, 100.5);
    // Separation compares routes of several aircraft, so they need one common origin that need not
    // be any aircraft's Home. Its altitude of 50 m must not show up in the segments.
    const QGeoCoordinate reference = at(home, -1000.0, 0.0, 50.0);
    QList<MissionItem> items = mission(home, kStandard);
    items[4].setParam5(0.0); // land where the aircraft is
    items[4].setParam6(0.0);
    items[1].setParam5(47.0); // the takeoff's own coordinates play no part
    items[1].setParam6(8.0);

    Route route;
    QString text;
    QVERIFY2(DroviSafetyPlan::validateMission(3, items, position, home, reference, route, text), qPrintable(text));
    // This stays relative to Home, while segment altitudes are above sea level: the same takeoff
    // ends at 120 m below.
    QCOMPARE(route.takeoffAltitude, 20.0);
    QCOMPARE(route.segments.size(), 4);
    const QPair<double, double> start = DroviRoutePlan::localOffset(position, reference);

    const Segment &takeoff = route.segments.at(0);
    QCOMPARE(takeoff.itemIndex, 1);
    QCOMPARE(takeoff.startNorth, start.first);
    QCOMPARE(takeoff.startEast, start.second);
    // The climb starts at the height of the aircraft, 100.5 m, and not at Home's 100 m.
    QCOMPARE(takeoff.startAltitude, 100.5);
    QVERIFY(std::fabs(takeoff.endNorth - start.first) < 1e-6);
    QVERIFY(std::fabs(takeoff.endEast - start.second) < 1e-6);
    QCOMPARE(takeoff.endAltitude, 120.0);
    QVERIFY(!takeoff.finalDescent);

    const Segment &second = route.segments.at(2);
    QCOMPARE(second.itemIndex, 3);
    // 200 m north and 50 m east of Home, Home 1000 m north of the reference (planes of two origins)
    QVERIFY(std::fabs(second.endNorth - 1200.0) < 0.05);
    QVERIFY(std::fabs(second.endEast - 50.0) < 0.05);
    QCOMPARE(second.endAltitude, 130.0);
    // A segment starts exactly where the one before it ended, so the route has no gap in which a
    // conflict could be missed.
    QCOMPARE(second.startNorth, route.segments.at(1).endNorth);

    const Segment &landing = route.segments.at(3);
    QCOMPARE(landing.itemIndex, 4);
    // The mark makes the separation check ignore altitude for this segment, because the aircraft
    // passes through all heights below it.
    QVERIFY(landing.finalDescent);
    QCOMPARE(landing.startNorth, second.endNorth);
    QCOMPARE(landing.endNorth, second.endNorth); // straight down
    QCOMPARE(landing.endEast, second.endEast);
    QCOMPARE(landing.endAltitude, 100.0);

    // a failure keeps what was built before it, the takeoff altitude included
    items[1].setParam7(130.0);
    // 130 m is above the takeoff limit of 120 m, so no segment is built. A caller must go by the
    // return value, since the route already holds the refused altitude.
    QVERIFY(!DroviSafetyPlan::validateMission(3, items, position, home, reference, route, text));
    QCOMPARE(route.takeoffAltitude, 130.0);
    QCOMPARE(route.segments.size(), 0);
    items[1].setParam7(20.0);
    // Just the latitude is zeroed, so this is not the 0/0 case but a point on the equator far
    // outside the check area. The takeoff and the first leg remain.
    items[3].setParam5(0.0);
    QVERIFY(!DroviSafetyPlan::validateMission(3, items, position, home, reference, route, text));
    QCOMPARE(route.segments.size(), 2);
    QCOMPARE(route.takeoffAltitude, 20.0);

    // 4 and 1000 items can pass, 1001 cannot
    QList<int> commands{Takeoff};
    // Takeoff, 997 items and a landing, with Home in front, make exactly 1000. Unshifted, the 499
    // waypoints would march almost 50 km north.
    for (int i = 0; i < 997; ++i) {
        commands.append(i % 2 ? ChangeSpeed : Waypoint);
    }
    commands.append(Land);
    QList<MissionItem> thousand = mission(home, commands);
    for (MissionItem &i : thousand) {
        if ((i.command() == Waypoint || i.command() == Land) && i.sequenceNumber() > 0) {
            i.setParam5(home.latitude()); // keep the march inside the check area
        }
    }
    QCOMPARE(thousand.size(), 1000);
    QVERIFY2(DroviSafetyPlan::validateMission(3, thousand, position, home, reference, route, text), qPrintable(text));
    // The added item also follows the landing, but the message is the one about the mission's
    // overall shape, so the count is checked before the items are walked through.
    thousand.append(item(1000, Waypoint, Relative, home.latitude(), home.longitude(), 30.0));
    QVERIFY(!DroviSafetyPlan::validateMission(3, thousand, position, home, reference, route, text));
    QVERIFY(text.startsWith(QStringLiteral("The mission must include Home")));
}

// A return to launch is taken as one straight segment from the last waypoint down to Home. The
// aircraft starts away from Home, so ending at the takeoff position would be noticed.
void DroviFleetGeometryTest::validationReturnToLaunch()
{
    const QGeoCoordinate home = kLeaderHome;
    const QGeoCoordinate position = at(home, 10.0, -20.0, 101.0);
    QList<MissionItem> items = mission(home, {Takeoff, Waypoint, ReturnToLaunch});
    items[3].setFrame(Terrain); // no parameter of RTL is read
    items[3].setParam7(kNaN);
    Route route;
    QString text;
    QVERIFY2(DroviSafetyPlan::validateMission(3, items, position, home, home, route, text), qPrintable(text));
    QCOMPARE(route.segments.size(), 3);
    const Segment &last = route.segments.last();
    QVERIFY(last.finalDescent);
    QCOMPARE(last.itemIndex, 3);
    // The reference is Home, so Home is the origin of the segments and both end values must be 0.
    QCOMPARE(last.endNorth, 0.0);
    QCOMPARE(last.endEast, 0.0);
    QCOMPARE(last.endAltitude, 100.0);
    // Starts at the last waypoint, 30 m above Home, and ends at Home's own level.
    QCOMPARE(last.startAltitude, 130.0);
}

// ---- separation --------------------------------------------------------------------------------

void DroviFleetGeometryTest::segmentPairs_data()
{
    QTest::addColumn<Segment>("a");
    QTest::addColumn<Segment>("b");
    // The required distances. A pair conflicts when it comes closer than the horizontal one while
    // its altitudes are no further apart than the vertical one, unless a final descent is
    // involved.
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<bool>("conflict");

    const Segment low = level(0, 0, 0, 500, 100);
    const Segment parallel20 = level(20, 0, 20, 500, 115);
    QTest::newRow("parallel 20 m, 15 m above") << low << parallel20 << 30.0 << 10.0 << false;
    QTest::newRow("parallel 20 m, vertical 20") << low << parallel20 << 30.0 << 20.0 << true;
    // The same pair as above with 15 m between the altitudes, but a final descent switches the
    // vertical test off and leaves the 20 m horizontal distance to decide.
    QTest::newRow("parallel, other one lands") << low << level(20, 0, 20, 500, 115, true) << 30.0 << 10.0 << true;
    QTest::newRow("parallel, first one lands") << level(0, 0, 0, 500, 100, true) << level(20, 0, 20, 500, 400) << 30.0 << 10.0
                                               << true;
    // Exactly the required horizontal distance is enough, and 1 cm less is not.
    QTest::newRow("parallel exactly 30 m") << low << level(30, 0, 30, 500, 100) << 30.0 << 10.0 << false;
    QTest::newRow("parallel 29.99 m") << low << level(29.99, 0, 29.99, 500, 100) << 30.0 << 10.0 << true;
    QTest::newRow("boxes exactly 30 m apart") << level(0, 0, 0, 500, 100) << level(30, -100, 80, 600, 100) << 30.0 << 10.0
                                              << false;
    // The lines run at 45 degrees, so a shift of 30·√2 north gives 30 m between them at right
    // angles. Their bounding boxes overlap, so this can be decided just by the real distance
    // between the lines.
    QTest::newRow("diagonal exactly 30 m") << level(0, 0, 100, 100, 100)
                                           << level(30 * M_SQRT2, 0, 100 + 30 * M_SQRT2, 100, 100) << 30.0 << 10.0 << false;
    QTest::newRow("diagonal 29.9 m") << level(0, 0, 100, 100, 100) << level(29.9 * M_SQRT2, 0, 100 + 29.9 * M_SQRT2, 100, 100)
                                     << 30.0 << 10.0 << true;
    QTest::newRow("end to end 30 m") << level(0, 0, 0, 100, 100) << level(0, 130, 0, 300, 100) << 30.0 << 10.0 << false;
    QTest::newRow("crossing, 15 m apart") << level(-200, 0, 200, 0, 100) << level(0, -200, 0, 200, 115) << 30.0 << 10.0
                                          << false;
    // The vertical limit works the other way round from the horizontal one: exactly 10 m is still
    // a conflict, and 10.01 m is not.
    QTest::newRow("crossing, exactly 10 m apart") << level(-200, 0, 200, 0, 100) << level(0, -200, 0, 200, 110) << 30.0 << 10.0
                                                  << true;
    QTest::newRow("crossing, 10.01 m apart") << level(-200, 0, 200, 0, 100) << level(0, -200, 0, 200, 110.01) << 30.0 << 10.0
                                             << false;
    // At the crossing the climb has reached 115 m, 5 m above the other leg. Comparing the level
    // leg with the climb's end points alone would give 10 and 20 m.
    QTest::newRow("climb 100 to 130 across 110") << Segment{-200, 0, 100, 200, 0, 130, 2, false} << level(0, -200, 0, 200, 110)
                                                 << 30.0 << 10.0 << true;
    QTest::newRow("climb 100 to 130 across 160") << Segment{-200, 0, 100, 200, 0, 130, 2, false} << level(0, -200, 0, 200, 160)
                                                 << 30.0 << 10.0 << false;
    // the climb comes within 10 m of 138 only in its last 27 m, far north of where it passes
    QTest::newRow("climb 100 to 130 across 138 far from the top")
        << Segment{-200, 0, 100, 200, 0, 130, 2, false} << level(-100, -200, -100, 200, 138) << 30.0 << 10.0 << false;
    // Within 30 m of the leg at 180 m north the climb goes from about 126 m to 130 m, so it gets
    // within 10 m of 138. The row above meets the same leg altitude where the climb is still below
    // 110 m.
    QTest::newRow("climb 100 to 130 across 138 near the top")
        << Segment{-200, 0, 100, 200, 0, 130, 2, false} << level(180, -200, 180, 200, 138) << 30.0 << 10.0 << true;
    // A vertical segment is a single point seen from above, so the distance calculation must cope
    // with a horizontal length of zero. In the row with two points both segments have it.
    QTest::newRow("vertical takeoff beside a waypoint leg") << Segment{0, 0, 100, 0, 0, 130, 1, false}
                                                            << level(10, -300, 10, 300, 120) << 30.0 << 10.0 << true;
    QTest::newRow("vertical takeoff below a waypoint leg") << Segment{0, 0, 100, 0, 0, 130, 1, false}
                                                           << level(10, -300, 10, 300, 150) << 30.0 << 10.0 << false;
    // The leg is 250 m above the start of the landing and still conflicts, because altitude does
    // not count for a final descent.
    QTest::newRow("straight-down landing under a leg") << Segment{0, 0, 150, 0, 0, 100, 4, true}
                                                       << level(10, -300, 10, 300, 400) << 30.0 << 10.0 << true;
    QTest::newRow("two points") << Segment{0, 0, 100, 0, 0, 100, 1, false} << Segment{0, 29, 100, 0, 29, 100, 1, false}
                                << 30.0 << 10.0 << true;
    // These segments are 900 m apart, yet unusable input counts as a conflict: a required distance
    // of 0, a NaN limit or an infinite coordinate must not pass as clear. The last row is the same
    // distance with good values.
    QTest::newRow("horizontal 0") << low << level(900, 0, 900, 500, 100) << 0.0 << 10.0 << true;
    QTest::newRow("vertical NaN") << low << level(900, 0, 900, 500, 100) << 30.0 << kNaN << true;
    QTest::newRow("coordinate infinite") << low << level(900, 0, 900, kInf, 100) << 30.0 << 10.0 << true;
    QTest::newRow("far apart") << low << level(900, 0, 900, 500, 100) << 30.0 << 10.0 << false;
}

void DroviFleetGeometryTest::segmentPairs()
{
    QFETCH(Segment, a);
    QFETCH(Segment, b);
    QFETCH(double, horizontal);
    QFETCH(double, vertical);
    QFETCH(bool, conflict);

    QCOMPARE(DroviSafetyPlan::segmentsConflict(a, b, horizontal, vertical), conflict);
    // The answer must not depend on the order of the two segments. This matters for the rows where
    // just one of them climbs or lands.
    QCOMPARE(DroviSafetyPlan::segmentsConflict(b, a, horizontal, vertical), conflict);
}

// Checks which pair is reported, how it is worded and what position goes with it. The aircraft
// numbers are not in ascending order, so the output shows that pairs follow the order of the
// routes.
void DroviFleetGeometryTest::separationMessages()
{
    // aircraft 4 crosses aircraft 9 twice and passes aircraft 2 at 50 m
    Route first{4, 20.0, {level(0, 0, 0, 100, 100), level(0, 100, 200, 100, 100), level(200, 100, 200, 0, 100)}};
    // The messages name this number and not the position in the list: the first segment of
    // aircraft 9 has item index 2 and appears as segment 2.
    first.segments[0].itemIndex = 1;
    first.segments[1].itemIndex = 2;
    first.segments[2].itemIndex = 3;
    Route second{9, 20.0, {level(100, -50, 100, 300, 105), level(100, 300, 150, 300, 105)}};
    second.segments[0].itemIndex = 2;
    second.segments[1].itemIndex = 5;
    Route third{2, 20.0, {level(-50, -1000, -50, 1000, 100)}};
    third.segments[0].itemIndex = 3;
    // A route without segments takes part in no pair and does not disturb the others.
    const Route empty{6, 0.0, {}};

    // Starts with a leftover entry, which must be gone when the check returns.
    QList<Conflict> conflicts{Conflict{}};
    const QStringList messages = DroviSafetyPlan::checkSeparation({first, second, empty, third}, 30.0, 12.5, &conflicts);
    const QString expected = QStringLiteral(
        "Aircraft 4 segment 2 overlaps or is too close to aircraft 9 segment 2 (horizontal 30 m / vertical 12.5 m).");
    QCOMPARE(messages, QStringList{expected});
    // One message gives two entries, one per aircraft, with the same text, so that each can be
    // shown on its own route.
    QCOMPARE(conflicts.size(), 2);
    QCOMPARE(conflicts.at(0).aircraftId, 4);
    QCOMPARE(conflicts.at(0).segmentIndex, 2);
    // The position is the end of the conflicting segment, not the place where the routes cross:
    // aircraft 4's leg ends at (200, 100), while the crossing is at (100, 100).
    QCOMPARE(conflicts.at(0).north, 200.0);
    QCOMPARE(conflicts.at(0).east, 100.0);
    QCOMPARE(conflicts.at(0).message, expected);
    QCOMPARE(conflicts.at(1).aircraftId, 9);
    QCOMPARE(conflicts.at(1).segmentIndex, 2);
    QCOMPARE(conflicts.at(1).north, 100.0);
    QCOMPARE(conflicts.at(1).east, 300.0);

    // 51 m: aircraft 2 now comes too close to aircraft 4's first segment
    const QStringList wider = DroviSafetyPlan::checkSeparation({first, second, empty, third}, 51.0, 12.5);
    QCOMPARE(wider.size(), 2);
    QCOMPARE(wider.at(1), QStringLiteral("Aircraft 4 segment 1 overlaps or is too close to aircraft 2 segment 3 "
                                         "(horizontal 51 m / vertical 12.5 m)."));

    // a horizontal separation of 0 reports every pair with segments at its first segments
    const QStringList zero = DroviSafetyPlan::checkSeparation({first, empty, third}, 0.0, 10.0);
    // All three segments of aircraft 4 conflict here, but a pair of aircraft gets one message, for
    // the first segments found.
    QCOMPARE(zero, QStringList{QStringLiteral("Aircraft 4 segment 1 overlaps or is too close to aircraft 2 segment 3 "
                                              "(horizontal 0 m / vertical 10 m).")});
    QVERIFY(DroviSafetyPlan::checkSeparation({first}, 30.0, 10.0).isEmpty());
    QVERIFY(DroviSafetyPlan::checkSeparation({}, 30.0, 10.0).isEmpty());
}

// The number of segment pairs is added up before any are compared, so that a very large plan is
// refused as a whole instead of checked in part.
void DroviFleetGeometryTest::combinationCap()
{
    // 900 conflicting segments per route: checked only when the combinations stay within the cap
    const auto route = [](int id) {
        Route r{id, 20.0, {}};
        for (int i = 0; i < 900; ++i) {
            r.segments.append(level(0, 0, 0, 100, 100));
        }
        return r;
    };
    const QString tooMany = QStringLiteral("Too many route segment combinations for local checks. Split the missions and check again.");

    QList<Conflict> conflicts{Conflict{}};
    // Three routes make three pairs of 900 · 900 segments, 2,430,000 in total and above the limit.
    // Two routes make 810,000 and are checked.
    QCOMPARE(DroviSafetyPlan::checkSeparation({route(1), route(2), route(3)}, 30.0, 10.0, &conflicts), QStringList{tooMany});
    // A refusal names no conflicts, so a caller has to look at the messages: an empty conflict
    // list alone does not mean that the routes are clear.
    QVERIFY(conflicts.isEmpty());
    QCOMPARE(DroviSafetyPlan::checkSeparation({route(1), route(2)}, 30.0, 10.0, &conflicts).size(), 1);
    QCOMPARE(conflicts.size(), 2);

    // exactly 2,000,000 combinations are checked, a few more are refused
    Route big{1, 0.0, {}};
    for (int i = 0; i < 2000; ++i) {
        big.segments.append(level(0, 0, 0, 100, 100));
    }
    Route thousand{2, 0.0, {}};
    for (int i = 0; i < 1000; ++i) {
        thousand.segments.append(level(500, 0, 500, 100, 100));
    }
    // 2000 · 1000 is exactly the limit, which still counts as allowed. The routes are 500 m apart,
    // so an empty answer means checked and without conflict.
    QVERIFY(DroviSafetyPlan::checkSeparation({big, thousand}, 30.0, 10.0).isEmpty());
    const Route single{3, 0.0, {level(900, 0, 900, 100, 100)}};
    // The single segment adds 2000 + 1000 pairs, giving 2,003,000. It is far from the others, so
    // the message can come from the count alone, and the empty route adds nothing.
    QCOMPARE(DroviSafetyPlan::checkSeparation({big, thousand, Route{4, 0.0, {}}, single}, 30.0, 10.0), QStringList{tooMany});
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DroviFleetGeometryTest)
#include "tst_DroviFleetGeometry.moc"
