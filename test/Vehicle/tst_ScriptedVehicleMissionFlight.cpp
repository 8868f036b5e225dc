// The scripted vehicle flying its mission as the firmwares do: items reached in order at the
// firmware's speeds, the end of a mission per firmware and type, jumps, hold times, a return and
// a landing, and a changed current item. The vehicle's telemetry rounds are driven by hand with a
// simulated time step; what it sends is read off a loopback UDP socket, what it is told is handed
// to it as a station's message.

#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleTestSupport.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

/// A vehicle that can be handed a station's message directly.
class TestVehicle : public ScriptedVehicle
{
public:
    using ScriptedVehicle::ScriptedVehicle;
    using ScriptedVehicle::handleMessage;
};

/// A mission item placed by metres north and east of Home, altitude above Home.
struct Item {
    // Fields are filled in this order by the braced rows below, and whatever a row leaves out
    // stays zero. For a waypoint or timed loiter, param1 is the hold in seconds. For
    // MAV_CMD_DO_JUMP, param1 is the target sequence number and param2 the repeat count.
    uint16_t command = MAV_CMD_NAV_WAYPOINT;
    double north = 0.0;
    double east = 0.0;
    double altitude = 0.0;
    float param1 = 0.0f;
    float param2 = 0.0f;
};

QGeoCoordinate home()
{
    return QGeoCoordinate(ScriptedVehicle::kHomeLatitude, ScriptedVehicle::kHomeLongitude);
}

// Walks north first and then east from that point, so the result carries no altitude and distances
// to it are purely horizontal.
QGeoCoordinate offset(double north, double east)
{
    return home().atDistanceAndAzimuth(north, 0.0).atDistanceAndAzimuth(east, 90.0);
}

// How a flight is expected to finish; it selects which block of checks runs in the switch of
// fliesTheMission.
enum class End {
    Hover,     ///< armed, still over `at`, in the mission mode
    Circle,    ///< armed, circling `at` at about `radius`
    Landed,    ///< disarmed on the ground at `at`
};

// What _fly collects. It adds to the struct it is given and never clears it, so one Flight can
// span several calls, while a fresh one isolates a later phase.
struct Flight {
    QList<int> reached;
    QList<mavlink_mission_current_t> currents;
    double topSpeed = 0.0;
    double seconds = 0.0;
};

} // namespace

// QTest columns and QFETCH carry values through QVariant, which needs these types registered. The
// macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Item>)
Q_DECLARE_METATYPE(End)

class tst_ScriptedVehicleMissionFlight : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fliesTheMission_data();
    void fliesTheMission();
    void setCurrentMovesTheFlight_data();
    void setCurrentMovesTheFlight();

private:
    // State of one test row. The parser's buffer and status live here rather than in _fly, so
    // parsing carries on across calls and starts clean for a new row. The mission pointer is not
    // owned by the rig.
    struct Rig {
        std::unique_ptr<TestVehicle> vehicle;
        std::unique_ptr<QUdpSocket> station;
        ScriptedVehicleMission *mission = nullptr;
        mavlink_message_t buffer{};
        mavlink_status_t status{};
    };
    static void _make(Rig &rig, uint8_t autopilot, uint8_t mavType, const QList<Item> &items);
    void _tell(Rig &rig, const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack) const;
    void _command(Rig &rig, uint16_t command, float param1 = 0.0f) const;
    /// Flies in steps of `dt` for up to `seconds` or until `until` holds; collects what is sent.
    static void _fly(Rig &rig, Flight &flight, double seconds, const std::function<bool()> &until = {}, double dt = 0.1);

    // The channel _tell packs on. MAVLink counts sequence numbers per channel, so the station's
    // messages have their own count.
    uint8_t _stationChannel = 0;
};

void tst_ScriptedVehicleMissionFlight::initTestCase()
{
    VehicleTestSupport::initApplication("tst_ScriptedVehicleMissionFlight");
    _stationChannel = LinkManager::instance()->allocateMavlinkChannel();
}

// Builds the vehicle, its UDP link and its mission. A failing QVERIFY in here returns from this
// helper alone, so callers must check QTest::currentTestFailed() before they use the rig.
void tst_ScriptedVehicleMissionFlight::_make(Rig &rig, uint8_t autopilot, uint8_t mavType, const QList<Item> &items)
{
    ScriptedVehicle::Options options;
    options.autopilot = autopilot;
    options.mavType = mavType;
    options.heartbeatIntervalMs = 0;
    rig.vehicle = std::make_unique<TestVehicle>(options);
    rig.station = std::make_unique<QUdpSocket>();
    // Port 0 lets the system choose a free port, so the bind must come before startUdp, which
    // needs the chosen number.
    QVERIFY(rig.station->bind(QHostAddress::LocalHost, 0));
    QVERIFY(rig.vehicle->startUdp(rig.station->localPort()));
    (void) ScriptedVehicleCommands::install(*rig.vehicle);
    ScriptedVehicleParameters::install(*rig.vehicle)->addDefaultParameters(10);
    rig.mission = ScriptedVehicleMission::install(*rig.vehicle);
    // A reference to the vehicle's own list: appending to it loads the mission directly, with no
    // upload exchange over MAVLink.
    QList<mavlink_mission_item_int_t> &list = rig.mission->items(MAV_MISSION_TYPE_MISSION);
    // ArduPilot keeps Home as item 0, so the first test item becomes 1 there and 0 on PX4. The
    // expected sequence numbers in the data rows follow from this.
    if (autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA) {
        list.append(ScriptedVehicleMission::homeItem(*rig.vehicle));
    }
    for (const Item &item : items) {
        mavlink_mission_item_int_t out{};
        // Taken from the size before appending, which keeps seq equal to the list index, also when
        // Home is already in the list.
        out.seq = static_cast<uint16_t>(list.size());
        out.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
        out.command = item.command;
        out.autocontinue = 1;
        out.param1 = item.param1;
        out.param2 = item.param2;
        // A jump and a return have no place of their own, so their x and y are sent as zero
        // instead of as Home's coordinates.
        const bool placed = (item.command != MAV_CMD_DO_JUMP) && (item.command != MAV_CMD_NAV_RETURN_TO_LAUNCH);
        const QGeoCoordinate at = offset(item.north, item.east);
        // MISSION_ITEM_INT holds degrees times 1e7. Rounding rather than truncating keeps the
        // error within half a unit, well under a centimetre and far below the 0.5 m the tests
        // allow.
        out.x = placed ? static_cast<int32_t>(std::lround(at.latitude() * 1e7)) : 0;
        out.y = placed ? static_cast<int32_t>(std::lround(at.longitude() * 1e7)) : 0;
        out.z = static_cast<float>(item.altitude);
        list.append(out);
    }
}

// Calls the handler directly, with no socket or event loop in between, so a test can check the
// vehicle's state on the next line.
void tst_ScriptedVehicleMissionFlight::_tell(Rig &rig, const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack) const
{
    mavlink_message_t message{};
    pack(_stationChannel, &message);
    rig.vehicle->handleMessage(message);
}

void tst_ScriptedVehicleMissionFlight::_command(Rig &rig, uint16_t command, float param1) const
{
    _tell(rig, [command, param1](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_command_long_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, command, 0, param1, 0, 0, 0, 0, 0, 0);
    });
}

// Each step advances the simulation by dt, then drains and parses what was sent, and only then
// asks `until`. The condition therefore sees the reports of the current step. The limit is
// simulated time and starts at zero for each call, whereas flight.seconds keeps adding up.
void tst_ScriptedVehicleMissionFlight::_fly(Rig &rig, Flight &flight, double seconds, const std::function<bool()> &until, double dt)
{
    for (double t = 0.0; t < seconds; t += dt) {
        rig.vehicle->sendTelemetry(dt);
        flight.seconds += dt;
        // Ground speed is horizontal, so climbs and descents do not count towards the cruise speed
        // being checked.
        flight.topSpeed = qMax(flight.topSpeed, rig.vehicle->flightState().groundSpeed);
        QByteArray bytes;
        while (rig.station->hasPendingDatagrams()) {
            bytes += rig.station->receiveDatagram().data();
        }
        for (const char byte : std::as_const(bytes)) {
            mavlink_message_t message;
            // Returns OK on the byte that completes a valid frame; until then, and for a frame
            // with a bad checksum, there is no message to look at.
            if (mavlink_frame_char_buffer(&rig.buffer, &rig.status, uint8_t(byte), &message, &rig.status) != MAVLINK_FRAMING_OK) {
                continue;
            }
            if (message.msgid == MAVLINK_MSG_ID_MISSION_ITEM_REACHED) {
                flight.reached.append(mavlink_msg_mission_item_reached_get_seq(&message));
            } else if (message.msgid == MAVLINK_MSG_ID_MISSION_CURRENT) {
                mavlink_mission_current_t current;
                mavlink_msg_mission_current_decode(&message, &current);
                flight.currents.append(current);
            }
        }
        if (until && until()) {
            return;
        }
    }
}

void tst_ScriptedVehicleMissionFlight::fliesTheMission_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QList<int>>("reached");
    QTest::addColumn<double>("speed");       ///< the firmware's cruise speed at its default
    QTest::addColumn<double>("leastSeconds"); ///< the shortest the flight can take
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("endMode");
    QTest::addColumn<QPointF>("endAt");       ///< metres north, east of Home
    QTest::addColumn<double>("radius");

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int quad = MAV_TYPE_QUADROTOR;
    const int plane = MAV_TYPE_FIXED_WING;
    const int copterAuto = 3;
    const int planeRtl = 11;
    // Main mode in bits 16 to 23 and sub mode in bits 24 to 31, both 4 here, which gives 67371008.
    const int px4Mission = (4 << 16) | (4 << 24);
    const Item takeoff20{MAV_CMD_NAV_TAKEOFF, 0, 0, 20};
    // Up 20 m at 2.5 m/s, 200 m north at 10 m/s, then 5 s over the point, 200 m east.
    QTest::newRow("ArduCopter: takeoff, waypoints, holds at the last")
        << apm << quad << QList<Item>{takeoff20, {MAV_CMD_NAV_WAYPOINT, 200, 0, 20, 5}, {MAV_CMD_NAV_WAYPOINT, 200, 200, 20}}
        << QList<int>{1, 2, 3} << 10.0 << 8.0 + 20.0 + 5.0 + 20.0 << End::Hover << copterAuto << QPointF(200, 200) << 0.0;
    // Item 4 is the jump: it goes back to item 2 twice, so 2 and 3 are reached three times in all.
    // The jump itself is never reported, which is why 5 follows the last 3.
    QTest::newRow("ArduCopter: a jump repeated twice")
        << apm << quad
        << QList<Item>{takeoff20, {MAV_CMD_NAV_WAYPOINT, 50, 0, 20}, {MAV_CMD_NAV_WAYPOINT, 50, 50, 20}, {MAV_CMD_DO_JUMP, 0, 0, 0, 2, 2},
                       {MAV_CMD_NAV_WAYPOINT, 0, 50, 20}}
        << QList<int>{1, 2, 3, 2, 3, 2, 3, 5} << 10.0 << 8.0 + 5.0 * 5 << End::Hover << copterAuto << QPointF(0, 50) << 0.0;
    // The bound is 8 s up, 10 s out, 10 s back, then 10 m down at 1.5 m/s and the last 10 m at 0.5
    // m/s, about 54.7 s. The mode stays the mission mode even though the vehicle goes home and
    // lands.
    QTest::newRow("ArduCopter: return item lands at Home")
        << apm << quad << QList<Item>{takeoff20, {MAV_CMD_NAV_WAYPOINT, 100, 0, 20}, {MAV_CMD_NAV_RETURN_TO_LAUNCH}}
        << QList<int>{1, 2, 3} << 10.0 << 8.0 + 10.0 + 10.0 + 10.0 / 1.5 + 10.0 / 0.5 << End::Landed << copterAuto << QPointF(0, 0) << 0.0;
    QTest::newRow("ArduCopter: land item")
        << apm << quad << QList<Item>{takeoff20, {MAV_CMD_NAV_LAND, 0, 100, 0}} << QList<int>{1, 2} << 10.0
        << 8.0 + 10.0 + 10.0 / 1.5 + 10.0 / 0.5 << End::Landed << copterAuto << QPointF(0, 100) << 0.0;
    // Items count from 0, as PX4 has no Home in the list. The bound is 20 m up at 3 m/s, 100 m at
    // 5 m/s, the 4 s loiter and another 100 m, about 50.7 s.
    QTest::newRow("PX4 multicopter: loiter time, holds at the last")
        << px4 << quad << QList<Item>{takeoff20, {MAV_CMD_NAV_LOITER_TIME, 100, 0, 30, 4}, {MAV_CMD_NAV_WAYPOINT, 100, 100, 30}}
        << QList<int>{0, 1, 2} << 5.0 << 20.0 / 3.0 + 20.0 + 4.0 + 20.0 << End::Hover << px4Mission << QPointF(100, 100) << 0.0;
    // The one row whose mode changes at the end: after the last waypoint the plane goes to RTL and
    // circles Home, not the waypoint.
    QTest::newRow("ArduPlane: through the waypoints, then RTL circling Home")
        << apm << plane << QList<Item>{{MAV_CMD_NAV_TAKEOFF, 0, 0, 40}, {MAV_CMD_NAV_WAYPOINT, 600, 0, 60}, {MAV_CMD_NAV_WAYPOINT, 600, 600, 60}}
        << QList<int>{1, 2, 3} << 15.0 << 8.0 + 30.0 << End::Circle << planeRtl << QPointF(0, 0) << 60.0;
    QTest::newRow("PX4 plane: circles the last waypoint")
        << px4 << plane << QList<Item>{{MAV_CMD_NAV_TAKEOFF, 0, 0, 40}, {MAV_CMD_NAV_WAYPOINT, 600, 0, 60}, {MAV_CMD_NAV_WAYPOINT, 600, 600, 60}}
        << QList<int>{0, 1, 2} << 15.0 << 8.0 + 70.0 << End::Circle << px4Mission << QPointF(600, 600) << 80.0;
}

// Runs a row in three phases: a wait on the ground, the mission until the expected number of items
// is reached, and two more minutes to see how the vehicle settles.
void tst_ScriptedVehicleMissionFlight::fliesTheMission()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(QList<Item>, items);
    QFETCH(QList<int>, reached);
    QFETCH(double, speed);
    QFETCH(double, leastSeconds);
    QFETCH(End, end);
    QFETCH(int, endMode);
    QFETCH(QPointF, endAt);
    QFETCH(double, radius);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType), items);
    QVERIFY(!QTest::currentTestFailed());
    ScriptedVehicle &v = *rig.vehicle;
    ScriptedVehicleMissionFlight *flight = rig.mission->flight();
    const bool ardupilot = v.isArduPilot();

    // Armed in the mission mode on the ground: ArduPilot waits for the start, PX4 takes off.
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    QVERIFY(v.armed());
    // Set on the state directly, not through a mode command; missionMode() supplies the value for
    // the firmware.
    v.flightState().customMode = flight->missionMode();
    Flight flown;
    // These 3 s go into flown too. For PX4 they are part of the flight; for ArduPilot they are
    // idle time that loosens the leastSeconds check by as much.
    _fly(rig, flown, 3.0);
    if (ardupilot) {
        QCOMPARE(v.flightState().relativeAltitude, 0.0);
        QVERIFY(!flight->running());
        _command(rig, MAV_CMD_MISSION_START);
    } else {
        QVERIFY(v.flightState().relativeAltitude > 1.0);
    }

    const QList<int> expected = reached;
    // Stops on the number of reports alone; the comparison below checks their order. A stalled
    // mission ends after 900 simulated seconds and fails there.
    _fly(rig, flown, 900.0, [&]() { return flown.reached.size() >= expected.size(); });
    QCOMPARE(flown.reached, reached);
    // For the return and land rows the bound includes the descent, so the last item may be
    // reported only once the vehicle is down.
    QVERIFY2(flown.seconds >= leastSeconds, qPrintable(QString::number(flown.seconds)));
    // Checked both ways: the vehicle must get up to the cruise speed and must not exceed it.
    QVERIFY2(qAbs(flown.topSpeed - speed) < 0.1, qPrintable(QString::number(flown.topSpeed)));
    QVERIFY(flight->complete());

    // Then per firmware and type, for a while.
    Flight after;
    double closest = 1e9;
    double farthest = 0.0;
    const QGeoCoordinate at = offset(endAt.x(), endAt.y());
    // The condition serves as a sampler and returns false so that the full 120 s are flown.
    // Distances count only after 90 s, because a plane at (600, 600) is about 850 m from Home and
    // needs some 57 s at 15 m/s before it can circle there.
    _fly(rig, after, 120.0, [&]() {
        const double distance = QGeoCoordinate(v.flightState().latitude, v.flightState().longitude).distanceTo(at);
        if (after.seconds > 90.0) {
            closest = qMin(closest, distance);
            farthest = qMax(farthest, distance);
        }
        return false;
    });
    QCOMPARE(int(v.flightState().customMode), endMode);
    // A finished mission must not report items again while the vehicle hovers, circles or stands
    // on the ground.
    QVERIFY(after.reached.isEmpty());
    switch (end) {
    case End::Hover:
        QVERIFY(v.armed());
        QVERIFY2(farthest < 0.5, qPrintable(QString::number(farthest)));
        QCOMPARE(v.flightState().groundSpeed, 0.0);
        QVERIFY(v.flightState().relativeAltitude > 10.0);
        break;
    case End::Circle:
        QVERIFY(v.armed());
        // With a radius of 60 m the distance must stay between 42 and 78 m. The lower limit rules
        // out a vehicle that passes over the centre.
        QVERIFY2((closest > radius * 0.7) && (farthest < radius * 1.3), qPrintable(QStringLiteral("%1 %2").arg(closest).arg(farthest)));
        QVERIFY(v.flightState().groundSpeed > 5.0);
        break;
    case End::Landed:
        QVERIFY(!v.armed());
        QVERIFY2(farthest < 0.5, qPrintable(QString::number(farthest)));
        QCOMPARE(v.flightState().relativeAltitude, 0.0);
        break;
    }

    // MISSION_CURRENT: the last item, the total without ArduPilot's Home, the mission done.
    QVERIFY(!after.currents.isEmpty());
    const mavlink_mission_current_t last = after.currents.last();
    const int count = int(rig.mission->items(MAV_MISSION_TYPE_MISSION).size());
    // With Home and three items, ArduPilot reports a total of 3 and a last seq of 3; PX4 with
    // three items reports a total of 3 and a last seq of 2.
    QCOMPARE(int(last.total), ardupilot ? count - 1 : count);
    QCOMPARE(int(last.seq), count - 1);
    QCOMPARE(int(last.mission_state), int(MISSION_STATE_COMPLETE));
    // Left out where the vehicle has disarmed or has gone to RTL, which is the 11 of planeRtl in
    // the data rows.
    if (end != End::Landed && endMode != 11) {
        QCOMPARE(int(last.mission_mode), 1);
    }
}

void tst_ScriptedVehicleMissionFlight::setCurrentMovesTheFlight_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("byMessage");
    QTest::newRow("ArduPilot, command") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false;
    QTest::newRow("ArduPilot, message") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << true;
    QTest::newRow("PX4, message") << int(MAV_AUTOPILOT_PX4) << true;
}

// In flight, the current item changes to the one asked for, which is flown next; an item the
// mission has not is refused and changes nothing.
void tst_ScriptedVehicleMissionFlight::setCurrentMovesTheFlight()
{
    QFETCH(int, autopilot);
    QFETCH(bool, byMessage);
    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), MAV_TYPE_QUADROTOR,
          {{MAV_CMD_NAV_TAKEOFF, 0, 0, 10}, {MAV_CMD_NAV_WAYPOINT, 300, 0, 10}, {MAV_CMD_NAV_WAYPOINT, 300, 300, 10}, {MAV_CMD_NAV_WAYPOINT, 0, 300, 10}});
    QVERIFY(!QTest::currentTestFailed());
    ScriptedVehicle &v = *rig.vehicle;
    ScriptedVehicleMissionFlight *flight = rig.mission->flight();
    const int base = v.isArduPilot() ? 1 : 0;  // ArduPilot's Home is item 0
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    v.flightState().customMode = flight->missionMode();
    _command(rig, MAV_CMD_MISSION_START);
    Flight flown;
    // Stops as soon as the first waypoint becomes current, so the takeoff is the one item reached
    // and the vehicle has the 300 m leg still ahead.
    _fly(rig, flown, 200.0, [&]() { return flight->current() == base + 1; });
    QCOMPARE(flown.reached, QList<int>{base});

    // Sends the same request either as a command, with the number as a float in param1, or as
    // MISSION_SET_CURRENT, depending on the row.
    const auto setCurrent = [&](int seq) {
        if (byMessage) {
            _tell(rig, [seq](uint8_t channel, mavlink_message_t *message) {
                (void) mavlink_msg_mission_set_current_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, static_cast<uint16_t>(seq));
            });
        } else {
            _command(rig, MAV_CMD_DO_SET_MISSION_CURRENT, static_cast<float>(seq));
        }
    };
    const int last = base + 3;
    setCurrent(last);
    // No list here has an item 99. Sending it after the valid request shows that a refusal keeps
    // the item just chosen.
    setCurrent(99);
    QCOMPARE(flight->current(), last);
    Flight after;
    // Ends at the first report. Had the vehicle gone on with the skipped waypoints, that report
    // would carry base + 1 instead of last.
    _fly(rig, after, 200.0, [&]() { return !after.reached.isEmpty(); });
    QCOMPARE(after.reached, QList<int>{last});
    QVERIFY(!after.currents.isEmpty());
    // The first MISSION_CURRENT after the change must already name the new item, not just a later
    // one.
    QCOMPARE(int(after.currents.first().seq), last);
    const QGeoCoordinate here(v.flightState().latitude, v.flightState().longitude);
    QVERIFY(here.distanceTo(offset(0, 300)) < 0.5);
}

// Creates a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ScriptedVehicleMissionFlight)
#include "tst_ScriptedVehicleMissionFlight.moc"
