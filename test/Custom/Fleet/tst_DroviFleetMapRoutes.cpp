// The fleet map's routes: one aircraft's route from its mission (validated legs, the simpler
// reading of a mission the validation builds no leg of, markers, completeness) as a table, and
// the fleet controller's mapRoutes with scripted aircraft on loopback UDP links: which aircraft
// have a route, and the start position that stays put in flight and moves with an upload to a
// disarmed aircraft.

#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "Fleet/DroviFleetMapRoutes.h"
#include "Fleet/DroviRoutePlan.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"

#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

namespace FleetMapRoutesTestSupport {

// The values are MAVLink command numbers. The enum is unscoped, so its names convert to the int
// that ItemSpec and MissionItem expect.
enum Command { Waypoint = 16, ReturnToLaunch = 20, Land = 21, Takeoff = 22, ChangeSpeed = 178, SetServo = 183 };

/// One mission item: its point north/east metres from Home, or latitude and longitude both 0.
struct ItemSpec
{
    // The table rows initialise these fields by position, so {Waypoint, 200.0, 50.0, 600.0} means
    // 200 m north, 50 m east and 600 m up. Reordering the fields would change the meaning of those
    // rows.
    int command = Waypoint;
    double north = 0.0;
    double east = 0.0;
    double altitude = 30.0; ///< metres above Home
    // When set, missionOf() ignores north and east and writes latitude and longitude as exactly 0;
    // the altitude is still written.
    bool zero = false;
};

using Point = QPair<double, double>; ///< north, east metres from Home

const QGeoCoordinate kHome(47.3977, 8.5456, 100.0);

// The altitude is absolute, unlike ItemSpec's, and replaces whatever the offset conversion gave.
QGeoCoordinate at(double north, double east, double altitude)
{
    QGeoCoordinate point = DroviRoutePlan::offsetToCoordinate(north, east, kHome);
    point.setAltitude(altitude);
    return point;
}

// at() reads kHome, so this has to stay below it: objects in one source file are initialised in
// the order they are defined. The point lies 5 m from Home, far beyond the 0.05 m tolerance, so a
// path that began at Home by mistake would be noticed.
const QGeoCoordinate kStart = at(3.0, 4.0, 100.5);

/// Home, then the items in order (relative altitudes; a speed change to 5 m/s).
QList<MissionItem> missionOf(const QList<ItemSpec> &specs)
{
    QList<MissionItem> items;
    // An aircraft without a mission has no Home item either, so an empty list stays empty.
    if (specs.isEmpty()) {
        return items;
    }
    items.append(MissionItem(0, Waypoint, MAV_FRAME_GLOBAL, 0, 0, 0, 0, kHome.latitude(), kHome.longitude(), kHome.altitude(), true, false));
    for (const ItemSpec &spec : specs) {
        // Home holds number 0, so the first spec gets 1. A speed change uses up a number too: in
        // takeoff, speed, waypoint the waypoint is item 3.
        const int sequence = static_cast<int>(items.size());
        if (spec.command == ChangeSpeed) {
            items.append(MissionItem(sequence, ChangeSpeed, MAV_FRAME_GLOBAL_RELATIVE_ALT, 1, 5, -1, 0, 0, 0, 0, true, false));
            continue;
        }
        const QGeoCoordinate point = at(spec.north, spec.east, 0.0);
        const double latitude = spec.zero ? 0.0 : point.latitude();
        const double longitude = spec.zero ? 0.0 : point.longitude();
        // The NaN is the fourth parameter, the yaw of a waypoint, where MAVLink reads it as no
        // particular heading requested.
        items.append(MissionItem(sequence, spec.command, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(),
                                 latitude, longitude, spec.altitude, true, false));
    }
    return items;
}

// Turns coordinates back into metres from Home, the unit of the expected values. Altitude is
// dropped here, so comparisons of points say nothing about it.
QList<Point> pointsOf(const QVariantList &coordinates)
{
    QList<Point> points;
    for (const QVariant &coordinate : coordinates) {
        points.append(DroviRoutePlan::localOffset(coordinate.value<QGeoCoordinate>(), kHome));
    }
    return points;
}

/// Within 0.05 m of each other, point by point.
bool samePoints(const QList<Point> &actual, const QList<Point> &expected)
{
    // The sizes are compared first because the loop indexes both lists by the length of one. The
    // tolerance then applies to north and east separately.
    if (actual.size() != expected.size()) {
        return false;
    }
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if ((std::fabs(actual.at(i).first - expected.at(i).first) > 0.05) || (std::fabs(actual.at(i).second - expected.at(i).second) > 0.05)) {
            return false;
        }
    }
    return true;
}

QString describe(const QList<Point> &points)
{
    QStringList parts;
    for (const Point &point : points) {
        parts << QStringLiteral("(%1, %2)").arg(point.first, 0, 'f', 2).arg(point.second, 0, 'f', 2);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace FleetMapRoutesTestSupport

using namespace FleetMapRoutesTestSupport;

// addColumn() and QFETCH pass the lists through Qt's meta-type system. The macro specialises a Qt
// template, so it stands outside the support namespace and ahead of the first use.
Q_DECLARE_METATYPE(QList<ItemSpec>)
Q_DECLARE_METATYPE(QList<Point>)

class DroviFleetMapRoutesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void routeOfAMission_data();
    void routeOfAMission();
    // Qt Test runs the slots in the order of declaration. This one expects Alpha without a mission
    // and Bravo without a position, so it has to come before the test below, which uploads a
    // mission to Alpha.
    void routesOfTheConnectedAircraft();
    void startPositionMovesOnlyWithAnUploadWhileDisarmed();

private:
    QVariantMap _routeOf(int vehicleId) const;
    /// Sends the aircraft's position (and Home) and waits until the station has both.
    bool _placeAt(VehicleTestSupport::LinkedVehicle &aircraft, double latitude, double longitude);
    bool _upload(Vehicle *vehicle, const QList<MissionItem> &items);
    bool _setArmed(VehicleTestSupport::LinkedVehicle &aircraft, bool armed);

    std::unique_ptr<DroviFleetController> _fleet;
    VehicleTestSupport::LinkedVehicle _alpha;
    VehicleTestSupport::LinkedVehicle _bravo;
    // Alpha's mission side, as returned by install() and not deleted by this class. It is shared
    // by the whole run, so a test that sets a fault in it has to clear it again.
    ScriptedVehicleMission *_store = nullptr;
};

// In each row the path has one point more than there are sequences: leg i runs from path point i
// to point i + 1 and carries the number sequences[i]. The kinds begin with the start marker,
// followed by a landing or return marker if such a leg is drawn.
void DroviFleetMapRoutesTest::routeOfAMission_data()
{
    QTest::addColumn<QList<ItemSpec>>("specs");
    QTest::addColumn<QList<Point>>("path");
    QTest::addColumn<QList<int>>("sequences");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("complete");

    // Has to match the offset used for kStart, which is what the route is given.
    const Point start(3.0, 4.0);
    // A takeoff at 0/0 climbs on the spot. Its leg begins and ends at the start, which is why the
    // start appears twice in the paths below.
    const ItemSpec takeoff{Takeoff, 0.0, 0.0, 20.0, true};
    const ItemSpec first{Waypoint, 100.0, 50.0};
    const ItemSpec second{Waypoint, 200.0, 50.0};
    const ItemSpec landing{Land, 250.0, 0.0, 0.0};
    // A landing at 0/0 ends where the previous leg ended, so that point is repeated in the
    // expected path.
    const ItemSpec landHere{Land, 0.0, 0.0, 0.0, true};
    const ItemSpec rtl{ReturnToLaunch, 0.0, 0.0, 0.0, true};
    const ItemSpec speed{ChangeSpeed};

    QTest::newRow("no mission: the start alone") << QList<ItemSpec>{} << QList<Point>{start} << QList<int>{} << QStringList{"start"} << false;
    QTest::newRow("takeoff, two waypoints, landing") << QList<ItemSpec>{takeoff, first, second, landing}
                                                     << QList<Point>{start, start, {100, 50}, {200, 50}, {250, 0}} << QList<int>{1, 2, 3, 4}
                                                     << QStringList{"start", "land"} << true;
    // The final {0, 0} is an offset in metres, so it means Home and not latitude and longitude 0.
    QTest::newRow("return to launch ends at Home") << QList<ItemSpec>{takeoff, first, rtl} << QList<Point>{start, start, {100, 50}, {0, 0}}
                                                   << QList<int>{1, 2, 3} << QStringList{"start", "rtl"} << true;
    // The speed change is item 2 and gives no leg, so the numbers jump from 1 to 3.
    QTest::newRow("speed change, landing in place") << QList<ItemSpec>{takeoff, speed, first, landHere}
                                                    << QList<Point>{start, start, {100, 50}, {100, 50}} << QList<int>{1, 3, 4}
                                                    << QStringList{"start", "land"} << true;
    // The refused waypoint differs from `second` in its altitude alone, 600 m instead of 30 m. The
    // legs of items 1 and 2 stay, and the landing after it is not drawn.
    QTest::newRow("validation stops part-way: the legs before") << QList<ItemSpec>{takeoff, first, {Waypoint, 200.0, 50.0, 600.0}, landing}
                                                                << QList<Point>{start, start, {100, 50}} << QList<int>{1, 2}
                                                                << QStringList{"start"} << false;
    // The validation refuses these before any leg; the items are read one by one instead.
    QTest::newRow("three items") << QList<ItemSpec>{takeoff, first} << QList<Point>{start, start, {100, 50}} << QList<int>{1, 2}
                                 << QStringList{"start"} << false;
    // Unlike a takeoff or landing, a waypoint at 0/0 has no place to stand for. The drawing stops
    // there, even though the two items after it have usable positions.
    QTest::newRow("waypoint at 0/0 ends the drawing") << QList<ItemSpec>{first, {Waypoint, 0.0, 0.0, 30.0, true}, second, landing}
                                                      << QList<Point>{start, {100, 50}} << QList<int>{1} << QStringList{"start"} << false;
    // The speed change (item 2) is passed over, while the servo command (item 4) ends the drawing,
    // so the legs are those of items 1 and 3.
    QTest::newRow("speed skipped, other command ends it") << QList<ItemSpec>{first, speed, second, {SetServo}, {Waypoint, 300.0, 0.0}, landing}
                                                          << QList<Point>{start, {100, 50}, {200, 50}} << QList<int>{1, 3}
                                                          << QStringList{"start"} << false;
    // Reaching a landing does not make a route complete when its items were read one by one.
    QTest::newRow("items: landing in place") << QList<ItemSpec>{first, landHere} << QList<Point>{start, {100, 50}, {100, 50}}
                                             << QList<int>{1, 2} << QStringList{"start", "land"} << false;
    QTest::newRow("items: return to launch") << QList<ItemSpec>{first, rtl} << QList<Point>{start, {100, 50}, {0, 0}} << QList<int>{1, 2}
                                             << QStringList{"start", "rtl"} << false;
}

void DroviFleetMapRoutesTest::routeOfAMission()
{
    QFETCH(QList<ItemSpec>, specs);
    QFETCH(QList<Point>, path);
    QFETCH(QList<int>, sequences);
    QFETCH(QStringList, kinds);
    QFETCH(bool, complete);

    const QVariantMap route = DroviFleetMapRoutes::route(9, missionOf(specs), kStart, kHome);
    // QVariantMap returns its keys in ascending order, so the expected names are listed
    // alphabetically. A missing or an additional key fails here.
    QCOMPARE(route.keys(), (QStringList{"complete", "markers", "path", "segments", "vehicleId"}));
    QCOMPARE(route.value("vehicleId").toInt(), 9);
    QCOMPARE(route.value("complete").toBool(), complete);
    const QList<Point> actual = pointsOf(route.value("path").toList());
    QVERIFY2(samePoints(actual, path), qPrintable(describe(actual)));
    // An exact comparison that includes the altitude, which the comparison by points leaves out.
    // first() is valid because the path has just matched an expected one that begins with the
    // start.
    QCOMPARE(route.value("path").toList().first().value<QGeoCoordinate>(), kStart);

    // Each leg runs from the previous path point to the next one.
    const QVariantList segments = route.value("segments").toList();
    QList<int> actualSequences;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QVariantMap segment = segments.at(i).toMap();
        actualSequences.append(segment.value("sequence").toInt());
        const QList<Point> ends = pointsOf(segment.value("path").toList());
        // In the takeoff and landing row, i = 2 gives the leg of item 3, from (100, 50) to (200,
        // 50).
        QVERIFY(samePoints(ends, {path.at(i), path.at(i + 1)}));
    }
    QCOMPARE(actualSequences, sequences);

    // The start marker at the start; the landing and return markers at the ends of their legs.
    const QVariantList markers = route.value("markers").toList();
    QStringList actualKinds;
    for (const QVariant &marker : markers) {
        actualKinds.append(marker.toMap().value("kind").toString());
    }
    QCOMPARE(actualKinds, kinds);
    QCOMPARE(markers.first().toMap().value("coordinate").value<QGeoCoordinate>(), kStart);
    if (kinds.size() > 1) {
        const QList<Point> end = pointsOf({markers.last().toMap().value("coordinate")});
        QVERIFY(samePoints(end, {path.last()}));
    }
}

void DroviFleetMapRoutesTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetMapRoutes");
    // The controller exists before either link is started, so both aircraft connect while it is
    // there.
    _fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance());

    ScriptedVehicle::Options alpha;
    alpha.systemId = 31;
    QVERIFY(_alpha.start(alpha, QStringLiteral("Map link A")));
    _store = ScriptedVehicleMission::install(*_alpha.scripted);
    // Short timeouts let the upload that the aircraft leaves unanswered, in the last test, give up
    // well within its 10 second wait.
    _alpha.vehicle->missionManager()->setAckTimeouts(50, 200);
    ScriptedVehicle::Options bravo;
    bravo.systemId = 32;
    QVERIFY(_bravo.start(bravo, QStringLiteral("Map link B")));
}

void DroviFleetMapRoutesTest::cleanupTestCase()
{
    // The controller was built on the vehicle manager, so it is destroyed before the station is
    // reset.
    _fleet.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Asks the controller afresh at each call. An empty map means that the aircraft has no route,
// which the tests check with isEmpty().
QVariantMap DroviFleetMapRoutesTest::_routeOf(int vehicleId) const
{
    for (const QVariant &route : _fleet->mapRoutes()) {
        if (route.toMap().value("vehicleId").toInt() == vehicleId) {
            return route.toMap();
        }
    }
    return {};
}

bool DroviFleetMapRoutesTest::_placeAt(VehicleTestSupport::LinkedVehicle &aircraft, double latitude, double longitude)
{
    aircraft.scripted->flightState().latitude = latitude;
    aircraft.scripted->flightState().longitude = longitude;
    aircraft.scripted->sendTelemetry();
    Vehicle *const vehicle = aircraft.vehicle;
    // The tolerance of 1e-6 degrees is about 0.11 m of latitude. The moves in these tests are
    // 0.0005 degrees or more, so the previous position cannot pass for the new one.
    return QTest::qWaitFor([vehicle, latitude, longitude]() {
        return vehicle->homePosition().isValid() && (std::fabs(vehicle->coordinate().latitude() - latitude) < 1e-6) &&
               (std::fabs(vehicle->coordinate().longitude() - longitude) < 1e-6);
    }, 10000);
}

bool DroviFleetMapRoutesTest::_upload(Vehicle *vehicle, const QList<MissionItem> &items)
{
    QList<MissionItem *> copies;
    for (const MissionItem &item : items) {
        // The manager takes pointers, so each item is copied to the heap and the caller's list can
        // be uploaded again.
        copies.append(new MissionItem(item));
    }
    QSignalSpy done(vehicle->missionManager(), &PlanManager::sendComplete);
    vehicle->missionManager()->writeMissionItems(copies);
    // True means that the transfer ended within 10 seconds, whether or not it succeeded.
    return done.wait(10000);
}

bool DroviFleetMapRoutesTest::_setArmed(VehicleTestSupport::LinkedVehicle &aircraft, bool armed)
{
    aircraft.scripted->setArmed(armed);
    // The station learns the armed state from the heartbeat, so changing the scripted state has to
    // be followed by one.
    aircraft.scripted->sendHeartbeat();
    Vehicle *const vehicle = aircraft.vehicle;
    return QTest::qWaitFor([vehicle, armed]() { return vehicle->armed() == armed; }, 10000);
}

void DroviFleetMapRoutesTest::routesOfTheConnectedAircraft()
{
    // Bravo reports a position but no Home yet: it has no route.
    QSignalSpy changed(_fleet.get(), &DroviFleetController::mapRoutesChanged);
    // Packed by hand because _placeAt() waits for a Home as well. Latitude and longitude are in
    // 1e-7 degrees and altitude in millimetres: 47.3980, 8.5460 and 488 m.
    _bravo.scripted->send([](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_global_position_int_pack_chan(system, component, channel, message, 1000, 473980000, 85460000, 488000, 0, 0, 0, 0, 0);
    });
    QTRY_VERIFY(_bravo.vehicle->coordinate().isValid());
    QVERIFY(!_bravo.vehicle->homePosition().isValid());
    QCOMPARE(changed.count(), 1); // its first position
    QVERIFY(_routeOf(32).isEmpty());

    // Alpha, with position and Home and no mission: the start alone.
    QVERIFY(_placeAt(_alpha, 47.3980, 8.5460));
    // Bravo is still connected but has no Home, so Alpha's is the single route.
    QCOMPARE(_fleet->mapRoutes().size(), 1);
    const QVariantMap route = _routeOf(31);
    QCOMPARE(route.value("path").toList().size(), 1);
    QCOMPARE(route.value("segments").toList().size(), 0);
    QCOMPARE(route.value("markers").toList().size(), 1);
    QVERIFY(!route.value("complete").toBool());
}

void DroviFleetMapRoutesTest::startPositionMovesOnlyWithAnUploadWhileDisarmed()
{
    Vehicle *const vehicle = _alpha.vehicle;
    // value(0) gives an invalid coordinate when there is no route, where indexing an empty list
    // would abort the test.
    const auto startOf = [this]() { return _routeOf(31).value("path").toList().value(0).value<QGeoCoordinate>(); };
    QVERIFY(_placeAt(_alpha, 47.3980, 8.5460));
    const QGeoCoordinate first = startOf();
    // Without this check, two invalid coordinates could compare equal below and hide a missing
    // route.
    QVERIFY(first.isValid());

    // Moving does not move the start.
    QVERIFY(_placeAt(_alpha, 47.3990, 8.5470));
    QCOMPARE(startOf(), first);

    // A mission uploaded while disarmed: drawn from where the aircraft now stands.
    const QGeoCoordinate home = vehicle->homePosition();
    QList<MissionItem> mission;
    mission << MissionItem(0, Waypoint, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), home.altitude(), true, false);
    mission << MissionItem(1, Takeoff, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    mission << MissionItem(2, Waypoint, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.3995, 8.5470, 30, true, false);
    mission << MissionItem(3, Waypoint, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.4000, 8.5475, 30, true, false);
    mission << MissionItem(4, Land, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 47.4000, 8.5480, 0, true, false);
    QSignalSpy changed(_fleet.get(), &DroviFleetController::mapRoutesChanged);
    QVERIFY(_upload(vehicle, mission));
    QVERIFY(changed.count() >= 1);
    // Compared with the station's own copy of the position, because the figures sent may be
    // rounded on the way and the equality is exact.
    QCOMPARE(startOf(), vehicle->coordinate());
    const QVariantMap route = _routeOf(31);
    // The start and one point for each of the items 1 to 4; Home, item 0, adds none.
    QCOMPARE(route.value("path").toList().size(), 5);
    QVERIFY(route.value("complete").toBool());

    // Armed: an upload leaves the start where it was.
    QVERIFY(_setArmed(_alpha, true));
    const QGeoCoordinate disarmedStart = startOf();
    QVERIFY(_placeAt(_alpha, 47.3985, 8.5465));
    QVERIFY(_upload(vehicle, mission));
    QCOMPARE(startOf(), disarmedStart);
    QVERIFY(_setArmed(_alpha, false));

    // While the mission manager transfers, the aircraft has no route.
    _store->faults.neverRequest = true;
    // _upload() would return after the transfer had ended, but the route has to be examined during
    // it. The spy is in place before the write starts.
    QSignalSpy done(vehicle->missionManager(), &PlanManager::sendComplete);
    QList<MissionItem *> copies;
    for (const MissionItem &item : mission) {
        copies.append(new MissionItem(item));
    }
    vehicle->missionManager()->writeMissionItems(copies);
    // No event loop runs between the write and these two checks, so the transfer cannot have timed
    // out yet.
    QVERIFY(vehicle->missionManager()->inProgress());
    QVERIFY(_routeOf(31).isEmpty());
    // A failed upload still moves the start of a disarmed aircraft.
    QVERIFY(done.wait(10000));
    // The signal's first argument is the error flag, so true confirms that the upload failed.
    QVERIFY(done.first().first().toBool());
    _store->faults.neverRequest = false;
    QCOMPARE(startOf(), vehicle->coordinate());
    // The aircraft has stood at 47.3985, 8.5465 since the armed upload, while disarmedStart is at
    // 47.3990, 8.5470, so this shows that the start really changed.
    QVERIFY(startOf() != disarmedStart);
}

// Supplies a main() with an application object but no GUI, which is enough for the event loop that
// the links and waits rely on.
QTEST_GUILESS_MAIN(DroviFleetMapRoutesTest)
#include "tst_DroviFleetMapRoutes.moc"
