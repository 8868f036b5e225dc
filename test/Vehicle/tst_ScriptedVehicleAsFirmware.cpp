// The scripted vehicle where it must behave as the autopilots do for every test that flies it:
// an automatic landing ends disarmed on the ground after the firmware's delay, with the firmware's
// text; a return flies home at the firmware's return altitude and speed and lands there (a plane
// circles home, a rover stops there); a go-to is flown at the vehicle's speed; left armed on the
// ground it disarms by itself; a mode command is read as its firmware reads it, and a mode the
// firmware has not is refused; what it keeps of the messages it
// receives stays bounded however long it runs; the mission it is
// given is shaped as a planner makes one for that firmware; and the ids of its stored plans follow
// every upload and clear, the same in MISSION_COUNT, MISSION_ACK and MISSION_CURRENT; every command
// addressed to it is answered, an unknown one as unsupported. The vehicle's
// rounds are driven by hand with a simulated time step; what it sends is read off a loopback UDP
// socket, what it is told is handed to it as a station's message.

#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFirmware.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleTestSupport.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtPositioning/QGeoCoordinate>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace tst_ScriptedVehicleAsFirmware_helpers {

/// A vehicle that can be handed a station's message directly.
class HandFedVehicle : public ScriptedVehicle
{
public:
    using ScriptedVehicle::ScriptedVehicle;
    using ScriptedVehicle::handleMessage;
};

constexpr uint32_t kArduCopterLoiter = 5;
constexpr uint32_t kArduCopterRtl = 6;
constexpr uint32_t kArduCopterLand = 9;
constexpr uint32_t kPx4Hold = (4u << 16) | (3u << 24);
constexpr uint32_t kPx4Rtl = (4u << 16) | (5u << 24);
constexpr uint32_t kPx4Land = (4u << 16) | (6u << 24);
constexpr uint32_t kPx4Offboard = 6u << 16;
constexpr uint32_t kArduPlaneRtl = 11;  ///< ArduRover's too
constexpr uint32_t kArduRoverHold = 4;
constexpr uint32_t kArduRoverSmartRtl = 12;
constexpr uint32_t kArduCopterGuided = 4;
constexpr uint32_t kArduPlaneGuided = 15;  ///< ArduRover's too

/// How a go-to is asked for.
enum class GoToBy {
    RepositionInt,   ///< MAV_CMD_DO_REPOSITION as COMMAND_INT, altitude above mean sea level
    RepositionLong,  ///< MAV_CMD_DO_REPOSITION as COMMAND_LONG
    GuidedItem,      ///< ArduPilot's guided mission item (current = 2), altitude above home
    PositionTarget,  ///< SET_POSITION_TARGET_GLOBAL_INT, altitude above home
};

/// The STATUSTEXTs among the messages.
QStringList textsOf(const QList<mavlink_message_t> &messages)
{
    QStringList texts;
    for (const mavlink_message_t &message : messages) {
        char buffer[51] = {};
        (void) mavlink_msg_statustext_get_text(&message, buffer);
        texts.append(QString::fromUtf8(buffer));
    }
    return texts;
}

/// How the landing is asked for.
enum class Ask {
    ModeCommand,  ///< MAV_CMD_DO_SET_MODE
    ModeMessage,  ///< SET_MODE
    LandCommand,  ///< MAV_CMD_NAV_LAND
    ReturnCommand ///< MAV_CMD_NAV_RETURN_TO_LAUNCH
};

/// An item of a plan of the type, `north` decimetres north of Home.
mavlink_mission_item_int_t planItem(uint8_t type, int north, float altitude)
{
    mavlink_mission_item_int_t out{};
    out.command = (type == MAV_MISSION_TYPE_FENCE) ? MAV_CMD_NAV_FENCE_POLYGON_VERTEX_INCLUSION
                  : (type == MAV_MISSION_TYPE_RALLY) ? MAV_CMD_NAV_RALLY_POINT
                                                     : MAV_CMD_NAV_WAYPOINT;
    out.frame = MAV_FRAME_GLOBAL_RELATIVE_ALT_INT;
    out.param1 = (type == MAV_MISSION_TYPE_FENCE) ? 3.0f : 0.0f;  // a fence vertex: of a triangle
    out.x = 473977420 + north * 90;
    out.y = 85455940;
    out.z = altitude;
    out.autocontinue = 1;
    out.mission_type = type;
    return out;
}

/// What a test put on the vehicle besides the bare core.
enum class Fitted {
    Nothing,
    Commands,        ///< ScriptedVehicleCommands
    NoAnswerScript,  ///< ScriptedVehicleCommands with noAnswer scripted for the command
    OwnAck,          ///< a message handler that acknowledges the command itself
    TakenHandler,    ///< a message handler that takes the command to answer it later
};

} // namespace tst_ScriptedVehicleAsFirmware_helpers

using namespace tst_ScriptedVehicleAsFirmware_helpers;

Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(GoToBy)
Q_DECLARE_METATYPE(Fitted)

class tst_ScriptedVehicleAsFirmware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void landingDisarms_data();
    void landingDisarms();
    void returnFliesHome_data();
    void returnFliesHome();
    void planeAndRoverReturnHome_data();
    void planeAndRoverReturnHome();
    void goToFliesThere_data();
    void goToFliesThere();
    void modeItHasNotIsRefused_data();
    void modeItHasNotIsRefused();
    void idleOnGroundDisarms_data();
    void idleOnGroundDisarms();
    void modeCommandAsTheFirmwareReadsIt_data();
    void modeCommandAsTheFirmwareReadsIt();
    void receivedStaysBounded();
    void everyCommandIsAnswered_data();
    void everyCommandIsAnswered();
    void storedMissionShape_data();
    void storedMissionShape();
    void planIdsFollowThePlans_data();
    void planIdsFollowThePlans();

private:
    struct Rig {
        std::unique_ptr<HandFedVehicle> vehicle;
        std::unique_ptr<QUdpSocket> station;
        ScriptedVehicleMission *mission = nullptr;
        mavlink_message_t buffer{};
        mavlink_status_t status{};
        QList<mavlink_message_t> sent;  ///< what the vehicle sent, in order
    };
    static void _make(Rig &rig, uint8_t autopilot, uint8_t mavType = MAV_TYPE_QUADROTOR);
    void _tell(Rig &rig, const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack) const;
    void _command(Rig &rig, uint16_t command, float param1 = 0.0f, float param2 = 0.0f, float param7 = 0.0f, float param3 = 0.0f) const;
    /// Arms, takes off to `altitude` where it stands and hovers there.
    void _takeOff(Rig &rig, double altitude) const;
    /// Takes in what the vehicle sent so far.
    static void _collect(Rig &rig);
    static QList<mavlink_message_t> _take(Rig &rig, uint32_t msgid);
    /// Uploads `items` of a type as a station does and returns the vehicle's final MISSION_ACK.
    mavlink_mission_ack_t _upload(Rig &rig, uint8_t type, const QList<mavlink_mission_item_int_t> &items) const;

    uint8_t _stationChannel = 0;
};

void tst_ScriptedVehicleAsFirmware::initTestCase()
{
    VehicleTestSupport::initApplication("tst_ScriptedVehicleAsFirmware");
    _stationChannel = LinkManager::instance()->allocateMavlinkChannel();
    // The station speaks MAVLink 2: the mission type and plan ids are extension fields.
    mavlink_get_channel_status(_stationChannel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
}

void tst_ScriptedVehicleAsFirmware::_make(Rig &rig, uint8_t autopilot, uint8_t mavType)
{
    ScriptedVehicle::Options options;
    options.autopilot = autopilot;
    options.mavType = mavType;
    options.heartbeatIntervalMs = 0;
    rig.vehicle = std::make_unique<HandFedVehicle>(options);
    rig.station = std::make_unique<QUdpSocket>();
    QVERIFY(rig.station->bind(QHostAddress::LocalHost, 0));
    QVERIFY(rig.vehicle->startUdp(rig.station->localPort()));
    (void) ScriptedVehicleCommands::install(*rig.vehicle);
    ScriptedVehicleParameters::install(*rig.vehicle)->addDefaultParameters(10);
    rig.mission = ScriptedVehicleMission::install(*rig.vehicle);
}

void tst_ScriptedVehicleAsFirmware::_tell(Rig &rig, const std::function<void(uint8_t channel, mavlink_message_t *message)> &pack) const
{
    mavlink_message_t message{};
    pack(_stationChannel, &message);
    rig.vehicle->handleMessage(message);
}

void tst_ScriptedVehicleAsFirmware::_command(Rig &rig, uint16_t command, float param1, float param2, float param7, float param3) const
{
    _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_command_long_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, command, 0, param1, param2, param3, 0, 0,
                                                  0, param7);
    });
}

void tst_ScriptedVehicleAsFirmware::_takeOff(Rig &rig, double altitude) const
{
    HandFedVehicle &v = *rig.vehicle;
    v.flightState().customMode = v.isPX4() ? kPx4Hold : kArduCopterLoiter;
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    _command(rig, MAV_CMD_NAV_TAKEOFF, 0, 0, static_cast<float>(altitude));
    QVERIFY(v.armed());
    for (int round = 0; (round < 600) && (v.flightState().relativeAltitude < altitude - 0.01); ++round) {
        v.sendTelemetry(0.1);
        _collect(rig);
    }
    QVERIFY(v.flightState().relativeAltitude >= altitude - 0.01);
}

void tst_ScriptedVehicleAsFirmware::_collect(Rig &rig)
{
    QByteArray bytes;
    // Loopback datagrams are there as soon as they are sent.
    while (rig.station->hasPendingDatagrams()) {
        bytes += rig.station->receiveDatagram().data();
    }
    for (const char byte : std::as_const(bytes)) {
        mavlink_message_t message;
        if (mavlink_frame_char_buffer(&rig.buffer, &rig.status, uint8_t(byte), &message, &rig.status) == MAVLINK_FRAMING_OK) {
            rig.sent.append(message);
        }
    }
}

QList<mavlink_message_t> tst_ScriptedVehicleAsFirmware::_take(Rig &rig, uint32_t msgid)
{
    _collect(rig);
    QList<mavlink_message_t> taken;
    for (auto it = rig.sent.begin(); it != rig.sent.end();) {
        if (it->msgid == msgid) {
            taken.append(*it);
            it = rig.sent.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void tst_ScriptedVehicleAsFirmware::landingDisarms_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<uint>("landingMode");  ///< the mode the vehicle lands in
    QTest::addColumn<double>("disarmDelay"); ///< s on the ground; < 0: stays armed
    QTest::addColumn<double>("comDisarmLand"); ///< PX4's parameter; NaN: its default

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const double standard = qQNaN();
    // ArduCopter disarms once its land detector has seen it down for a second; PX4 after
    // COM_DISARM_LAND (2 s by default), never with it at 0 or less.
    QTest::newRow("ArduCopter LAND mode") << apm << Ask::ModeCommand << uint(kArduCopterLand) << 1.0 << standard;
    QTest::newRow("ArduCopter RTL mode") << apm << Ask::ModeCommand << uint(kArduCopterRtl) << 1.0 << standard;
    QTest::newRow("ArduCopter RTL by SET_MODE") << apm << Ask::ModeMessage << uint(kArduCopterRtl) << 1.0 << standard;
    QTest::newRow("ArduCopter land command") << apm << Ask::LandCommand << uint(kArduCopterLand) << 1.0 << standard;
    QTest::newRow("ArduCopter return command") << apm << Ask::ReturnCommand << uint(kArduCopterRtl) << 1.0 << standard;
    QTest::newRow("PX4 AUTO.LAND") << px4 << Ask::ModeMessage << uint(kPx4Land) << 2.0 << standard;
    QTest::newRow("PX4 AUTO.RTL") << px4 << Ask::ModeMessage << uint(kPx4Rtl) << 2.0 << standard;
    QTest::newRow("PX4 return command") << px4 << Ask::ReturnCommand << uint(kPx4Rtl) << 2.0 << standard;
    QTest::newRow("PX4 land command, COM_DISARM_LAND 5 s") << px4 << Ask::LandCommand << uint(kPx4Land) << 5.0 << 5.0;
    QTest::newRow("PX4 AUTO.LAND, automatic disarm off") << px4 << Ask::ModeMessage << uint(kPx4Land) << -1.0 << 0.0;
}

// Taken off and hovering in a position mode, then told to land or return: the vehicle comes down
// in that mode, stays armed (status active) while it descends and for the firmware's delay on the
// ground, then disarms: the heartbeat says so at once, with the system in standby, and the landed
// state is on the ground.
void tst_ScriptedVehicleAsFirmware::landingDisarms()
{
    QFETCH(int, autopilot);
    QFETCH(Ask, ask);
    QFETCH(uint, landingMode);
    QFETCH(double, disarmDelay);
    QFETCH(double, comDisarmLand);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    if (!qIsNaN(comDisarmLand)) {
        ScriptedVehicleParameters::install(v)->addParameter(QStringLiteral("COM_DISARM_LAND"), MAV_PARAM_TYPE_REAL32, comDisarmLand);
    }
    const uint32_t hover = v.isPX4() ? kPx4Hold : kArduCopterLoiter;
    v.flightState().customMode = hover;
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    _command(rig, MAV_CMD_NAV_TAKEOFF, 0, 0, 12.0f);
    QVERIFY(v.armed());
    constexpr double dt = 0.1;
    for (int round = 0; (round < 200) && (v.flightState().relativeAltitude < 11.99); ++round) {
        v.sendTelemetry(dt);
        _collect(rig);
    }
    QVERIFY(v.flightState().relativeAltitude >= 11.99);
    // Hovering is not landing, however long.
    for (int round = 0; round < 100; ++round) {
        v.sendTelemetry(dt);
        _collect(rig);
    }
    QVERIFY(v.armed());
    (void) _take(rig, MAVLINK_MSG_ID_HEARTBEAT);
    (void) _take(rig, MAVLINK_MSG_ID_EXTENDED_SYS_STATE);

    switch (ask) {
    case Ask::ModeCommand:
        _command(rig, MAV_CMD_DO_SET_MODE, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, static_cast<float>(landingMode));
        break;
    case Ask::ModeMessage:
        _tell(rig, [landingMode](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_set_mode_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, landingMode);
        });
        break;
    case Ask::LandCommand:
        _command(rig, MAV_CMD_NAV_LAND);
        break;
    case Ask::ReturnCommand:
        _command(rig, MAV_CMD_NAV_RETURN_TO_LAUNCH);
        break;
    }
    QCOMPARE(v.flightState().customMode, uint32_t(landingMode));

    double touchdown = -1.0;
    double disarmed = -1.0;
    double t = 0.0;
    for (int round = 0; (round < 1200) && (disarmed < 0.0); ++round, t += dt) {
        v.sendTelemetry(dt);
        if (round % 10 == 0) {
            v.sendHeartbeat();  // once a second, as the firmware does
        }
        _collect(rig);
        if ((touchdown < 0.0) && (v.flightState().relativeAltitude <= 0.01)) {
            touchdown = t;
        }
        if (!v.armed()) {
            disarmed = t;
        }
    }
    QVERIFY2(touchdown >= 0.0, qPrintable(QString::number(v.flightState().relativeAltitude)));
    // Down from 12 m at up to 2 m/s.
    QVERIFY2(touchdown >= 6.0 - dt, qPrintable(QString::number(touchdown)));

    const QList<mavlink_message_t> heartbeats = _take(rig, MAVLINK_MSG_ID_HEARTBEAT);
    QVERIFY(!heartbeats.isEmpty());
    QList<uint8_t> landedStates;
    for (const mavlink_message_t &message : _take(rig, MAVLINK_MSG_ID_EXTENDED_SYS_STATE)) {
        landedStates.append(mavlink_msg_extended_sys_state_get_landed_state(&message));
    }
    QVERIFY(landedStates.contains(uint8_t(MAV_LANDED_STATE_LANDING)));
    QCOMPARE(landedStates.last(), uint8_t(MAV_LANDED_STATE_ON_GROUND));
    const mavlink_message_t &last = heartbeats.last();
    QCOMPARE(mavlink_msg_heartbeat_get_custom_mode(&last), uint32_t(landingMode));

    if (disarmDelay < 0.0) {
        QCOMPARE(disarmed, -1.0);
        QVERIFY(_take(rig, MAVLINK_MSG_ID_STATUSTEXT).isEmpty());
        QVERIFY(mavlink_msg_heartbeat_get_base_mode(&last) & MAV_MODE_FLAG_SAFETY_ARMED);
        QCOMPARE(mavlink_msg_heartbeat_get_system_status(&last), uint8_t(MAV_STATE_ACTIVE));
        return;
    }
    QVERIFY2(disarmed >= 0.0, "still armed on the ground");
    // The firmware tells the disarm it made.
    QCOMPARE(textsOf(_take(rig, MAVLINK_MSG_ID_STATUSTEXT)),
             QStringList{v.isPX4() ? QStringLiteral("Disarmed by landing") : QStringLiteral("Disarming motors")});
    const double onGround = disarmed - touchdown;
    QVERIFY2((onGround >= disarmDelay - dt / 2) && (onGround <= disarmDelay + 1.5 * dt), qPrintable(QString::number(onGround)));
    QVERIFY(!(mavlink_msg_heartbeat_get_base_mode(&last) & MAV_MODE_FLAG_SAFETY_ARMED));
    QCOMPARE(mavlink_msg_heartbeat_get_system_status(&last), uint8_t(MAV_STATE_STANDBY));
    // Every heartbeat before the disarm was an armed, active one.
    for (qsizetype i = 0; i + 1 < heartbeats.size(); ++i) {
        QVERIFY(mavlink_msg_heartbeat_get_base_mode(&heartbeats.at(i)) & MAV_MODE_FLAG_SAFETY_ARMED);
        QCOMPARE(mavlink_msg_heartbeat_get_system_status(&heartbeats.at(i)), uint8_t(MAV_STATE_ACTIVE));
    }

    // Disarmed it stays on the ground: no take-off of its own.
    for (int round = 0; round < 50; ++round) {
        v.sendTelemetry(dt);
    }
    QVERIFY(!v.armed());
    QCOMPARE(v.flightState().relativeAltitude, 0.0);
}

void tst_ScriptedVehicleAsFirmware::returnFliesHome_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<double>("startAltitude");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<double>("cruiseAltitude"); ///< m above home on the way back
    QTest::addColumn<double>("speed");          ///< m/s on the way back
    QTest::addColumn<double>("holdSeconds");    ///< over home before the descent
    QTest::addColumn<double>("finalAltitude");  ///< 0: lands and disarms

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    // ArduCopter: RTL_ALT 15 m, WPNAV_SPEED 10 m/s, RTL_LOIT_TIME 5 s, RTL_ALT_FINAL 0 (lands).
    QTest::newRow("ArduCopter RTL mode, climbs to RTL_ALT") << apm << Ask::ModeCommand << 8.0 << QVariantMap() << 15.0 << 10.0 << 5.0 << 0.0;
    QTest::newRow("ArduCopter return command, above RTL_ALT keeps its altitude") << apm << Ask::ReturnCommand << 25.0 << QVariantMap() << 25.0
                                                                                 << 10.0 << 5.0 << 0.0;
    QTest::newRow("ArduCopter RTL_SPEED, RTL_ALT and RTL_LOIT_TIME set")
        << apm << Ask::ModeMessage << 8.0
        << QVariantMap{{QStringLiteral("RTL_SPEED"), 400}, {QStringLiteral("RTL_ALT"), 2000}, {QStringLiteral("RTL_LOIT_TIME"), 2000}} << 20.0
        << 4.0 << 2.0 << 0.0;
    QTest::newRow("ArduCopter RTL_ALT_FINAL: stops above home") << apm << Ask::ModeCommand << 8.0
                                                                << QVariantMap{{QStringLiteral("RTL_ALT_FINAL"), 500}} << 15.0 << 10.0 << 5.0 << 5.0;
    // PX4: RTL_RETURN_ALT 60 m, MPC_XY_CRUISE 5 m/s, RTL_LAND_DELAY 0 (lands at once).
    QTest::newRow("PX4 AUTO.RTL, climbs to RTL_RETURN_ALT") << px4 << Ask::ModeMessage << 8.0 << QVariantMap() << 60.0 << 5.0 << 0.0 << 0.0;
    QTest::newRow("PX4 return command, MPC_XY_CRUISE and RTL_RETURN_ALT set")
        << px4 << Ask::ReturnCommand << 8.0 << QVariantMap{{QStringLiteral("MPC_XY_CRUISE"), 8.0}, {QStringLiteral("RTL_RETURN_ALT"), 30.0}}
        << 30.0 << 8.0 << 0.0 << 0.0;
}

// Hovering 200 m north of home, told to return: the vehicle climbs straight up to its return
// altitude (or keeps a higher one), flies home level at its return speed, holds there as its
// firmware does, comes down and (unless told to stop above home) lands and disarms; the positions
// it sends follow every step.
void tst_ScriptedVehicleAsFirmware::returnFliesHome()
{
    QFETCH(int, autopilot);
    QFETCH(Ask, ask);
    QFETCH(double, startAltitude);
    QFETCH(QVariantMap, parameters);
    QFETCH(double, cruiseAltitude);
    QFETCH(double, speed);
    QFETCH(double, holdSeconds);
    QFETCH(double, finalAltitude);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        ScriptedVehicleParameters::install(v)->addParameter(it.key(), MAV_PARAM_TYPE_REAL32, it.value());
    }
    _takeOff(rig, startAltitude);
    QVERIFY(!QTest::currentTestFailed());
    const QGeoCoordinate home(v.flightState().homeLatitude, v.flightState().homeLongitude);
    const QGeoCoordinate away = home.atDistanceAndAzimuth(200.0, 0.0);
    v.flightState().latitude = away.latitude();
    v.flightState().longitude = away.longitude();
    v.sendTelemetry(0.1);
    _collect(rig);
    rig.sent.clear();

    const uint32_t returnMode = v.isPX4() ? kPx4Rtl : kArduCopterRtl;
    switch (ask) {
    case Ask::ModeCommand:
        _command(rig, MAV_CMD_DO_SET_MODE, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, static_cast<float>(returnMode));
        break;
    case Ask::ModeMessage:
        _tell(rig, [returnMode](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_set_mode_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, returnMode);
        });
        break;
    default:
        _command(rig, MAV_CMD_NAV_RETURN_TO_LAUNCH);
        break;
    }
    QCOMPARE(v.flightState().customMode, returnMode);

    constexpr double dt = 0.1;
    double t = 0.0;
    double arrived = -1.0;
    double descentStarted = -1.0;
    double highest = 0.0;
    for (int round = 0; (round < 2000) && v.armed(); ++round) {
        v.sendTelemetry(dt);
        if (round % 10 == 0) {
            v.sendHeartbeat();
        }
        t += dt;
        _collect(rig);
        for (const mavlink_message_t &message : _take(rig, MAVLINK_MSG_ID_GLOBAL_POSITION_INT)) {
            mavlink_global_position_int_t p;
            mavlink_msg_global_position_int_decode(&message, &p);
            const double altitude = p.relative_alt / 1000.0;
            const double fromHome = QGeoCoordinate(p.lat / 1e7, p.lon / 1e7).distanceTo(home);
            highest = qMax(highest, altitude);
            if ((fromHome > 1.0) && (fromHome < 199.0)) {
                // On the way: level at the return altitude and at the return speed.
                QVERIFY2(std::fabs(altitude - cruiseAltitude) < 0.05, qPrintable(QStringLiteral("%1 m at %2 m from home").arg(altitude).arg(fromHome)));
                QVERIFY2(std::fabs(std::hypot(p.vx, p.vy) / 100.0 - speed) < 0.05, qPrintable(QString::number(std::hypot(p.vx, p.vy))));
            }
            if ((arrived < 0.0) && (fromHome < 0.5)) {
                arrived = t;
            }
            if ((arrived >= 0.0) && (descentStarted < 0.0) && (altitude < cruiseAltitude - 0.05)) {
                descentStarted = t;
            }
        }
        if ((finalAltitude > 0.0) && (t > 120.0)) {
            break;
        }
    }
    QVERIFY2(std::fabs(highest - cruiseAltitude) < 0.05, qPrintable(QString::number(highest)));
    QVERIFY2(arrived >= 0.0, "never home");
    // The climb, then the leg home at the return speed.
    const double climb = std::fabs(cruiseAltitude - startAltitude) / (v.isPX4() ? 3.0 : 2.5);
    QVERIFY2(std::fabs(arrived - (climb + 200.0 / speed)) < 0.5, qPrintable(QString::number(arrived)));
    QVERIFY(descentStarted >= 0.0);
    QVERIFY2(std::fabs(descentStarted - arrived - holdSeconds) < 0.45, qPrintable(QString::number(descentStarted - arrived)));

    const QList<mavlink_message_t> gps = _take(rig, MAVLINK_MSG_ID_GPS_RAW_INT);
    QVERIFY(!gps.isEmpty());
    QVERIFY(QGeoCoordinate(mavlink_msg_gps_raw_int_get_lat(&gps.last()) / 1e7, mavlink_msg_gps_raw_int_get_lon(&gps.last()) / 1e7).distanceTo(home) < 0.5);
    QCOMPARE(v.flightState().relativeAltitude, finalAltitude);
    if (finalAltitude > 0.0) {
        QVERIFY(v.armed());  // holds above home for the pilot
        return;
    }
    QVERIFY2(!v.armed(), "still armed on the ground");
    const QList<mavlink_message_t> heartbeats = _take(rig, MAVLINK_MSG_ID_HEARTBEAT);
    QVERIFY(!heartbeats.isEmpty());
    QVERIFY(!(mavlink_msg_heartbeat_get_base_mode(&heartbeats.last()) & MAV_MODE_FLAG_SAFETY_ARMED));
    QCOMPARE(mavlink_msg_heartbeat_get_custom_mode(&heartbeats.last()), returnMode);
}

void tst_ScriptedVehicleAsFirmware::planeAndRoverReturnHome_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<uint>("returnMode");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<double>("altitude");  ///< m above home at home; a rover: 0
    QTest::addColumn<double>("speed");     ///< m/s on the way
    QTest::addColumn<double>("radius");    ///< m, the circle round home; 0: stops at home

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int plane = MAV_TYPE_FIXED_WING;
    const int rover = MAV_TYPE_GROUND_ROVER;
    const int boat = MAV_TYPE_SURFACE_BOAT;
    // ArduPlane: ALT_HOLD_RTL 100 m, cruise 15 m/s, WP_LOITER_RAD 60 m; it never lands by itself.
    QTest::newRow("ArduPlane RTL mode") << apm << plane << Ask::ModeCommand << uint(kArduPlaneRtl) << QVariantMap() << 100.0 << 15.0 << 60.0;
    QTest::newRow("ArduPlane return command, RTL_ALTITUDE, AIRSPEED_CRUISE and RTL_RADIUS set")
        << apm << plane << Ask::ReturnCommand << uint(kArduPlaneRtl)
        << QVariantMap{{QStringLiteral("RTL_ALTITUDE"), 70}, {QStringLiteral("AIRSPEED_CRUISE"), 20}, {QStringLiteral("RTL_RADIUS"), 120}} << 70.0
        << 20.0 << 120.0;
    QTest::newRow("ArduPlane RTL by SET_MODE, ALT_HOLD_RTL -1 keeps its altitude")
        << apm << plane << Ask::ModeMessage << uint(kArduPlaneRtl) << QVariantMap{{QStringLiteral("ALT_HOLD_RTL"), -100}} << 40.0 << 15.0 << 60.0;
    // PX4 plane: RTL_RETURN_ALT 60 m, FW_AIRSPD_TRIM 15 m/s, NAV_LOITER_RAD 80 m.
    QTest::newRow("PX4 plane AUTO.RTL") << px4 << plane << Ask::ModeMessage << uint(kPx4Rtl) << QVariantMap() << 60.0 << 15.0 << 80.0;
    QTest::newRow("PX4 plane return command, RTL_RETURN_ALT set")
        << px4 << plane << Ask::ReturnCommand << uint(kPx4Rtl) << QVariantMap{{QStringLiteral("RTL_RETURN_ALT"), 90}} << 90.0 << 15.0 << 80.0;
    // ArduRover: WP_SPEED 2 m/s, RTL_SPEED 0 (the waypoint speed); it stops at home in RTL.
    QTest::newRow("ArduRover RTL mode") << apm << rover << Ask::ModeCommand << uint(kArduPlaneRtl) << QVariantMap() << 0.0 << 2.0 << 0.0;
    QTest::newRow("ArduRover return command, WP_SPEED set") << apm << rover << Ask::ReturnCommand << uint(kArduPlaneRtl)
                                                            << QVariantMap{{QStringLiteral("WP_SPEED"), 4}} << 0.0 << 4.0 << 0.0;
    QTest::newRow("ArduRover boat SMART_RTL, RTL_SPEED set") << apm << boat << Ask::ModeMessage << uint(kArduRoverSmartRtl)
                                                             << QVariantMap{{QStringLiteral("RTL_SPEED"), 3}} << 0.0 << 3.0 << 0.0;
    QTest::newRow("PX4 rover return command") << px4 << rover << Ask::ReturnCommand << uint(kPx4Rtl) << QVariantMap() << 0.0 << 2.0 << 0.0;
}

// A plane 1.5 km north of home at 40 m heading away, or a rover 150 m north, told to return: the
// plane turns back, flies home at its cruise airspeed, reaching its return altitude on the way, and
// circles home there for good, armed and in the return mode; the rover drives home at its speed and
// stops there, armed and in the return mode. The positions it sends follow.
void tst_ScriptedVehicleAsFirmware::planeAndRoverReturnHome()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(Ask, ask);
    QFETCH(uint, returnMode);
    QFETCH(QVariantMap, parameters);
    QFETCH(double, altitude);
    QFETCH(double, speed);
    QFETCH(double, radius);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        ScriptedVehicleParameters::install(v)->addParameter(it.key(), MAV_PARAM_TYPE_REAL32, it.value());
    }
    const bool ground = (radius == 0.0);
    ScriptedVehicle::FlightState &f = v.flightState();
    f.customMode = v.isPX4() ? kPx4Hold : (ground ? kArduRoverHold : 5u /* FBWA */);
    const QGeoCoordinate home(f.homeLatitude, f.homeLongitude);
    const double startDistance = ground ? 150.0 : 1500.0;
    const QGeoCoordinate away = home.atDistanceAndAzimuth(startDistance, 0.0);
    f.latitude = away.latitude();
    f.longitude = away.longitude();
    f.headingDeg = 0.0;
    f.relativeAltitude = f.targetRelativeAltitude = ground ? 0.0 : 40.0;
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    QVERIFY(v.armed());
    v.sendTelemetry(0.1);
    _collect(rig);
    rig.sent.clear();

    switch (ask) {
    case Ask::ModeCommand:
        _command(rig, MAV_CMD_DO_SET_MODE, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, static_cast<float>(returnMode));
        break;
    case Ask::ModeMessage:
        _tell(rig, [returnMode](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_set_mode_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, returnMode);
        });
        break;
    default:
        _command(rig, MAV_CMD_NAV_RETURN_TO_LAUNCH);
        break;
    }
    QCOMPARE(f.customMode, uint32_t(returnMode));

    constexpr double dt = 0.1;
    const double seconds = ground ? startDistance / speed + 20.0 : 300.0;
    double t = 0.0;
    double arrived = -1.0;
    double closest = 1e9;
    double farthest = 0.0;
    double lowest = 1e9;
    double highest = -1e9;
    for (int round = 0; t < seconds; ++round) {
        v.sendTelemetry(dt);
        t += dt;
        for (const mavlink_message_t &message : _take(rig, MAVLINK_MSG_ID_GLOBAL_POSITION_INT)) {
            mavlink_global_position_int_t p;
            mavlink_msg_global_position_int_decode(&message, &p);
            const double fromHome = QGeoCoordinate(p.lat / 1e7, p.lon / 1e7).distanceTo(home);
            const double groundSpeed = std::hypot(p.vx, p.vy) / 100.0;
            if (ground) {
                if ((fromHome > 1.0) && (fromHome < startDistance - 1.0)) {
                    QVERIFY2(std::fabs(groundSpeed - speed) < 0.05, qPrintable(QString::number(groundSpeed)));
                }
                if (arrived >= 0.0) {
                    farthest = qMax(farthest, fromHome);
                    QCOMPARE(groundSpeed, 0.0);  // stopped once there
                }
                if ((arrived < 0.0) && (fromHome < 0.1)) {
                    arrived = t;
                }
                continue;
            }
            // A plane never slows down and never comes down to land.
            QVERIFY2(std::fabs(groundSpeed - speed) < 0.05, qPrintable(QString::number(groundSpeed)));
            lowest = qMin(lowest, p.relative_alt / 1000.0);
            if (t > seconds - 60.0) {
                closest = qMin(closest, fromHome);
                farthest = qMax(farthest, fromHome);
                highest = qMax(highest, p.relative_alt / 1000.0);
                QVERIFY2(std::fabs(p.relative_alt / 1000.0 - altitude) < 0.05, qPrintable(QString::number(p.relative_alt / 1000.0)));
            }
        }
        rig.sent.clear();
    }
    QVERIFY(v.armed());
    QCOMPARE(f.customMode, uint32_t(returnMode));
    if (ground) {
        QVERIFY2(arrived >= 0.0, qPrintable(QString::number(QGeoCoordinate(f.latitude, f.longitude).distanceTo(home))));
        QVERIFY2(std::fabs(arrived - startDistance / speed) < 0.5, qPrintable(QString::number(arrived)));
        QVERIFY2(farthest < 0.1, qPrintable(QString::number(farthest)));  // stays stopped at home
        return;
    }
    QVERIFY2(lowest >= qMin(40.0, altitude) - 0.05, qPrintable(QString::number(lowest)));
    QVERIFY2((closest > radius * 0.7) && (farthest < radius * 1.3), qPrintable(QStringLiteral("%1 %2").arg(closest).arg(farthest)));
}

void tst_ScriptedVehicleAsFirmware::goToFliesThere_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<GoToBy>("by");
    QTest::addColumn<uint>("startMode");
    QTest::addColumn<float>("flags");     ///< DO_REPOSITION param2
    QTest::addColumn<float>("askSpeed");  ///< DO_REPOSITION param1; -1: the vehicle's own
    QTest::addColumn<float>("askRadius"); ///< DO_REPOSITION param3
    QTest::addColumn<int>("result");      ///< COMMAND_ACK of a reposition
    QTest::addColumn<uint>("flownIn");    ///< the mode after the go-to
    QTest::addColumn<double>("speed");    ///< m/s on the way; 0: it does not move
    QTest::addColumn<double>("radius");   ///< m round the point (a plane); 0: stops there

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int quad = MAV_TYPE_QUADROTOR;
    const int plane = MAV_TYPE_FIXED_WING;
    const int rover = MAV_TYPE_GROUND_ROVER;
    const float change = MAV_DO_REPOSITION_FLAGS_CHANGE_MODE;
    const int accepted = MAV_RESULT_ACCEPTED;
    // ArduCopter at WPNAV_SPEED (10 m/s), PX4 at MPC_XY_CRUISE (5 m/s); planes at 15 m/s cruise.
    QTest::newRow("ArduCopter reposition: GUIDED, WPNAV_SPEED")
        << apm << quad << GoToBy::RepositionInt << kArduCopterLoiter << change << -1.0f << 0.0f << accepted << kArduCopterGuided << 10.0 << 0.0;
    QTest::newRow("ArduCopter reposition at 4 m/s") << apm << quad << GoToBy::RepositionInt << kArduCopterLoiter << change << 4.0f << 0.0f
                                                    << accepted << kArduCopterGuided << 4.0 << 0.0;
    QTest::newRow("ArduCopter reposition without the mode flag outside GUIDED: denied")
        << apm << quad << GoToBy::RepositionInt << kArduCopterLoiter << 0.0f << -1.0f << 0.0f << int(MAV_RESULT_DENIED) << kArduCopterLoiter << 0.0
        << 0.0;
    QTest::newRow("ArduCopter guided item") << apm << quad << GoToBy::GuidedItem << kArduCopterGuided << 0.0f << -1.0f << 0.0f << accepted
                                            << kArduCopterGuided << 10.0 << 0.0;
    QTest::newRow("ArduCopter position target in GUIDED") << apm << quad << GoToBy::PositionTarget << kArduCopterGuided << 0.0f << -1.0f << 0.0f
                                                          << accepted << kArduCopterGuided << 10.0 << 0.0;
    QTest::newRow("ArduCopter position target outside GUIDED: passed over")
        << apm << quad << GoToBy::PositionTarget << kArduCopterLoiter << 0.0f << -1.0f << 0.0f << accepted << kArduCopterLoiter << 0.0 << 0.0;
    QTest::newRow("PX4 reposition: AUTO.LOITER, MPC_XY_CRUISE")
        << px4 << quad << GoToBy::RepositionLong << uint(3u << 16) << change << -1.0f << 0.0f << accepted << kPx4Hold << 5.0 << 0.0;
    QTest::newRow("PX4 reposition as COMMAND_INT") << px4 << quad << GoToBy::RepositionInt << uint(3u << 16) << change << -1.0f << 0.0f << accepted
                                                   << kPx4Hold << 5.0 << 0.0;
    QTest::newRow("PX4 position target in OFFBOARD") << px4 << quad << GoToBy::PositionTarget << kPx4Offboard << 0.0f << -1.0f << 0.0f
                                                     << accepted << kPx4Offboard << 5.0 << 0.0;
    QTest::newRow("ArduPlane reposition: circles at the radius asked")
        << apm << plane << GoToBy::RepositionInt << 5u << change << -1.0f << 150.0f << accepted << kArduPlaneGuided << 15.0 << 150.0;
    QTest::newRow("PX4 plane reposition: circles at NAV_LOITER_RAD")
        << px4 << plane << GoToBy::RepositionInt << kPx4Hold << change << -1.0f << 0.0f << accepted << kPx4Hold << 15.0 << 80.0;
    QTest::newRow("ArduRover reposition: drives at WP_SPEED and stops")
        << apm << rover << GoToBy::RepositionInt << kArduRoverHold << change << -1.0f << 0.0f << accepted << kArduPlaneGuided << 2.0 << 0.0;
}

// Under way at 20 m (a rover on the ground), told to go to a point 300 m east and (an aircraft)
// 30 m above home: it heads there at its speed, the positions it sends moving on by that speed each
// round, reaches the altitude on the way, and once there hovers (a plane circles the point, a rover
// stops) in the mode the go-to is flown in. What the firmware refuses or passes over moves nothing.
void tst_ScriptedVehicleAsFirmware::goToFliesThere()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(GoToBy, by);
    QFETCH(uint, startMode);
    QFETCH(float, flags);
    QFETCH(float, askSpeed);
    QFETCH(float, askRadius);
    QFETCH(int, result);
    QFETCH(uint, flownIn);
    QFETCH(double, speed);
    QFETCH(double, radius);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    (void) ScriptedVehicleFirmware::install(v);
    ScriptedVehicle::FlightState &f = v.flightState();
    const bool ground = (mavType == MAV_TYPE_GROUND_ROVER);
    const double startAltitude = ground ? 0.0 : 20.0;
    const double goalAltitude = ground ? 0.0 : 30.0;
    f.customMode = startMode;
    f.relativeAltitude = f.targetRelativeAltitude = startAltitude;
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    QVERIFY(v.armed());
    f.customMode = startMode;
    v.sendTelemetry(0.1);
    _collect(rig);
    rig.sent.clear();
    const QGeoCoordinate start(f.latitude, f.longitude);
    QGeoCoordinate goal = start.atDistanceAndAzimuth(300.0, 90.0);
    if (by == GoToBy::RepositionLong) {
        goal = QGeoCoordinate(static_cast<float>(goal.latitude()), static_cast<float>(goal.longitude()));  // as the command carries it
    }
    const int32_t lat = static_cast<int32_t>(std::lround(goal.latitude() * 1e7));
    const int32_t lon = static_cast<int32_t>(std::lround(goal.longitude() * 1e7));
    const float amsl = static_cast<float>(f.homeAltitudeAmsl + goalAltitude);

    switch (by) {
    case GoToBy::RepositionInt:
        _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_command_int_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, MAV_FRAME_GLOBAL, MAV_CMD_DO_REPOSITION,
                                                     0, 0, askSpeed, flags, askRadius, qQNaN(), lat, lon, amsl);
        });
        break;
    case GoToBy::RepositionLong:
        _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_command_long_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, MAV_CMD_DO_REPOSITION, 0, askSpeed,
                                                      flags, askRadius, qQNaN(), static_cast<float>(goal.latitude()),
                                                      static_cast<float>(goal.longitude()), amsl);
        });
        break;
    case GoToBy::GuidedItem:
        _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_mission_item_int_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, 0, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT,
                                                          MAV_CMD_NAV_WAYPOINT, 2, 1, 0, 0, 0, 0, lat, lon, static_cast<float>(goalAltitude),
                                                          MAV_MISSION_TYPE_MISSION);
        });
        break;
    case GoToBy::PositionTarget:
        _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
            const uint16_t positionOnly = POSITION_TARGET_TYPEMASK_VX_IGNORE | POSITION_TARGET_TYPEMASK_VY_IGNORE | POSITION_TARGET_TYPEMASK_VZ_IGNORE
                                          | POSITION_TARGET_TYPEMASK_AX_IGNORE | POSITION_TARGET_TYPEMASK_AY_IGNORE
                                          | POSITION_TARGET_TYPEMASK_AZ_IGNORE | POSITION_TARGET_TYPEMASK_YAW_IGNORE
                                          | POSITION_TARGET_TYPEMASK_YAW_RATE_IGNORE;
            (void) mavlink_msg_set_position_target_global_int_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 0, 1, 1,
                                                                        MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, positionOnly, lat, lon,
                                                                        static_cast<float>(goalAltitude), 0, 0, 0, 0, 0, 0, 0, 0);
        });
        break;
    }
    if ((by == GoToBy::RepositionInt) || (by == GoToBy::RepositionLong)) {
        const QList<mavlink_message_t> acks = _take(rig, MAVLINK_MSG_ID_COMMAND_ACK);
        QCOMPARE(acks.size(), 1);
        QCOMPARE(int(mavlink_msg_command_ack_get_result(&acks.first())), result);
    }
    QCOMPARE(f.customMode, uint32_t(flownIn));

    constexpr double dt = 0.1;
    const double seconds = (speed == 0.0) ? 30.0 : 300.0 / speed + ((radius > 0.0) ? 150.0 : 30.0);
    double t = 0.0;
    double arrived = -1.0;
    double closest = 1e9;
    double farthest = 0.0;
    QGeoCoordinate previous = start;
    for (int round = 0; t < seconds; ++round) {
        v.sendTelemetry(dt);
        t += dt;
        for (const mavlink_message_t &message : _take(rig, MAVLINK_MSG_ID_GLOBAL_POSITION_INT)) {
            mavlink_global_position_int_t p;
            mavlink_msg_global_position_int_decode(&message, &p);
            const QGeoCoordinate at(p.lat / 1e7, p.lon / 1e7);
            const double moved = at.distanceTo(previous);
            previous = at;
            const double toGoal = at.distanceTo(goal);
            if (speed == 0.0) {
                QVERIFY2(at.distanceTo(start) < 0.05, qPrintable(QString::number(at.distanceTo(start))));
                continue;
            }
            if (arrived < 0.0) {
                // On the way: no further each round than the speed takes it.
                QVERIFY2(moved <= speed * dt + 0.02, qPrintable(QStringLiteral("%1 m in a round, %2 m from the point").arg(moved).arg(toGoal)));
                if ((radius == 0.0) && (toGoal > 1.0) && (round > 0)) {
                    QVERIFY2(std::fabs(moved - speed * dt) < 0.02, qPrintable(QString::number(moved)));
                }
            }
            if ((arrived < 0.0) && (toGoal < ((radius > 0.0) ? radius * 1.3 : 0.1))) {
                arrived = t;
            }
            if ((radius > 0.0) && (t > seconds - 30.0)) {
                closest = qMin(closest, toGoal);
                farthest = qMax(farthest, toGoal);
            } else if ((radius == 0.0) && (arrived >= 0.0)) {
                farthest = qMax(farthest, toGoal);
            }
            if (arrived >= 0.0 && !ground && (t > arrived + 10.0)) {
                QVERIFY2(std::fabs(p.relative_alt / 1000.0 - goalAltitude) < 0.05, qPrintable(QString::number(p.relative_alt / 1000.0)));
            }
        }
        rig.sent.clear();
    }
    QVERIFY(v.armed());
    QCOMPARE(f.customMode, uint32_t(flownIn));
    if (speed == 0.0) {
        QCOMPARE(f.relativeAltitude, startAltitude);
        return;
    }
    QVERIFY2(arrived >= 0.0, qPrintable(QString::number(QGeoCoordinate(f.latitude, f.longitude).distanceTo(goal))));
    if (radius > 0.0) {
        QVERIFY2((closest > radius * 0.7) && (farthest < radius * 1.3), qPrintable(QStringLiteral("%1 %2").arg(closest).arg(farthest)));
        QVERIFY(f.groundSpeed > 5.0);
        return;
    }
    QVERIFY2(std::fabs(arrived - 300.0 / speed) < 0.5, qPrintable(QString::number(arrived)));
    QVERIFY2(farthest < 0.1, qPrintable(QString::number(farthest)));  // hovers (or stands) there
    QCOMPARE(f.groundSpeed, 0.0);
}

void tst_ScriptedVehicleAsFirmware::modeItHasNotIsRefused_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<bool>("byMessage");  ///< SET_MODE; else MAV_CMD_DO_SET_MODE
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("taken");

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int quad = MAV_TYPE_QUADROTOR;
    const int plane = MAV_TYPE_FIXED_WING;
    const int rover = MAV_TYPE_GROUND_ROVER;
    QTest::newRow("ArduCopter LOITER") << apm << quad << false << 5u << true;
    QTest::newRow("ArduCopter SMART_RTL by SET_MODE") << apm << quad << true << 21u << true;
    QTest::newRow("ArduCopter has no mode 8") << apm << quad << false << 8u << false;
    QTest::newRow("ArduCopter has no mode 40, by SET_MODE") << apm << quad << true << 40u << false;
    QTest::newRow("ArduPlane has no mode 9") << apm << plane << false << 9u << false;
    QTest::newRow("ArduPlane GUIDED by SET_MODE") << apm << plane << true << 15u << true;
    QTest::newRow("ArduRover has no mode 2") << apm << rover << false << 2u << false;
    QTest::newRow("ArduRover has no mode 13, by SET_MODE") << apm << rover << true << 13u << false;
    QTest::newRow("PX4 POSCTL by SET_MODE") << px4 << quad << true << uint(3u << 16) << true;
    QTest::newRow("PX4 has no main mode 12, by SET_MODE") << px4 << quad << true << uint(12u << 16) << false;
}

// A mode number the firmware has not: ArduPilot answers MAV_CMD_DO_SET_MODE with
// MAV_RESULT_FAILED, and neither firmware changes its mode on such a SET_MODE; the heartbeat keeps
// telling the mode it flies. A mode it has is taken either way.
void tst_ScriptedVehicleAsFirmware::modeItHasNotIsRefused()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(bool, byMessage);
    QFETCH(uint, mode);
    QFETCH(bool, taken);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    const uint32_t before = v.isPX4() ? kPx4Hold : 0u;
    v.flightState().customMode = before;
    if (byMessage) {
        _tell(rig, [mode](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_set_mode_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, mode);
        });
    } else {
        _command(rig, MAV_CMD_DO_SET_MODE, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, static_cast<float>(mode));
        const QList<mavlink_message_t> acks = _take(rig, MAVLINK_MSG_ID_COMMAND_ACK);
        QCOMPARE(acks.size(), 1);
        QCOMPARE(int(mavlink_msg_command_ack_get_result(&acks.first())), int(taken ? MAV_RESULT_ACCEPTED : MAV_RESULT_FAILED));
    }
    QCOMPARE(v.flightState().customMode, taken ? uint32_t(mode) : before);
    v.sendHeartbeat();
    const QList<mavlink_message_t> heartbeats = _take(rig, MAVLINK_MSG_ID_HEARTBEAT);
    QVERIFY(!heartbeats.isEmpty());
    QCOMPARE(mavlink_msg_heartbeat_get_custom_mode(&heartbeats.last()), taken ? uint32_t(mode) : before);
}

void tst_ScriptedVehicleAsFirmware::idleOnGroundDisarms_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<double>("disarmAfter"); ///< s; < 0: stays armed
    QTest::addColumn<QString>("text");       ///< the STATUSTEXT of the disarm

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int quad = MAV_TYPE_QUADROTOR;
    const QString arduCopter = QStringLiteral("Disarming motors");
    const QString px4Text = QStringLiteral("Disarmed by auto preflight disarming");
    QTest::newRow("ArduCopter, DISARM_DELAY 10 s") << apm << quad << QVariantMap() << 10.0 << arduCopter;
    QTest::newRow("ArduCopter, DISARM_DELAY 4 s") << apm << quad << QVariantMap{{QStringLiteral("DISARM_DELAY"), 4}} << 4.0 << arduCopter;
    QTest::newRow("ArduCopter, DISARM_DELAY 0: never") << apm << quad << QVariantMap{{QStringLiteral("DISARM_DELAY"), 0}} << -1.0 << QString();
    QTest::newRow("ArduPlane: never") << apm << int(MAV_TYPE_FIXED_WING) << QVariantMap() << -1.0 << QString();
    QTest::newRow("PX4, COM_DISARM_PRFLT 10 s") << px4 << quad << QVariantMap() << 10.0 << px4Text;
    QTest::newRow("PX4 plane, COM_DISARM_PRFLT 3 s") << px4 << int(MAV_TYPE_FIXED_WING) << QVariantMap{{QStringLiteral("COM_DISARM_PRFLT"), 3.0}} << 3.0
                                                     << px4Text;
    QTest::newRow("PX4, COM_DISARM_PRFLT -1: never") << px4 << quad << QVariantMap{{QStringLiteral("COM_DISARM_PRFLT"), -1.0}} << -1.0 << QString();
}

// Armed on the ground and given no take-off, the vehicle disarms by itself after its firmware's
// delay, tells it with a STATUSTEXT and a disarmed heartbeat, and stays on the ground.
void tst_ScriptedVehicleAsFirmware::idleOnGroundDisarms()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(QVariantMap, parameters);
    QFETCH(double, disarmAfter);
    QFETCH(QString, text);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        ScriptedVehicleParameters::install(v)->addParameter(it.key(), MAV_PARAM_TYPE_REAL32, it.value());
    }
    _command(rig, MAV_CMD_COMPONENT_ARM_DISARM, 1.0f);
    QVERIFY(v.armed());
    constexpr double dt = 0.1;
    double disarmed = -1.0;
    double t = 0.0;
    QStringList texts;
    QList<mavlink_message_t> heartbeats;
    for (int round = 0; (round < 300) && (disarmed < 0.0); ++round) {
        v.sendTelemetry(dt);
        t += dt;
        if (!v.armed()) {
            disarmed = t;
        }
        for (const mavlink_message_t &message : _take(rig, MAVLINK_MSG_ID_STATUSTEXT)) {
            char buffer[51] = {};
            (void) mavlink_msg_statustext_get_text(&message, buffer);
            texts.append(QString::fromUtf8(buffer));
        }
        heartbeats += _take(rig, MAVLINK_MSG_ID_HEARTBEAT);
        rig.sent.clear();
    }
    if (disarmAfter < 0.0) {
        QCOMPARE(disarmed, -1.0);
        QVERIFY(texts.isEmpty());
        return;
    }
    QVERIFY2(std::fabs(disarmed - disarmAfter) <= dt + 1e-6, qPrintable(QString::number(disarmed)));
    QCOMPARE(texts, QStringList{text});
    QVERIFY(!heartbeats.isEmpty());
    QVERIFY(!(mavlink_msg_heartbeat_get_base_mode(&heartbeats.last()) & MAV_MODE_FLAG_SAFETY_ARMED));
    QCOMPARE(mavlink_msg_heartbeat_get_system_status(&heartbeats.last()), uint8_t(MAV_STATE_STANDBY));
    QCOMPARE(v.flightState().relativeAltitude, 0.0);
}

void tst_ScriptedVehicleAsFirmware::modeCommandAsTheFirmwareReadsIt_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<float>("param2");
    QTest::addColumn<float>("param3");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("mode");  ///< the custom mode after the command

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int accepted = MAV_RESULT_ACCEPTED;
    const int rejected = MAV_RESULT_TEMPORARILY_REJECTED;
    const uint px4Start = kPx4Hold;
    QTest::newRow("ArduCopter: param2 the mode, param3 unused") << apm << 5.0f << 3.0f << accepted << uint(kArduCopterLoiter);
    QTest::newRow("PX4 POSCTL") << px4 << 3.0f << 0.0f << accepted << uint(3u << 16);
    QTest::newRow("PX4 STABILIZED") << px4 << 7.0f << 0.0f << accepted << uint(7u << 16);
    QTest::newRow("PX4 AUTO.LOITER") << px4 << 4.0f << 3.0f << accepted << uint(kPx4Hold);
    QTest::newRow("PX4 AUTO.LAND") << px4 << 4.0f << 6.0f << accepted << uint(kPx4Land);
    QTest::newRow("PX4 AUTO without a sub mode: the mission") << px4 << 4.0f << 0.0f << accepted << uint((4u << 16) | (4u << 24));
    QTest::newRow("PX4 unknown main mode") << px4 << 12.0f << 0.0f << rejected << px4Start;
    QTest::newRow("PX4 unknown auto sub mode") << px4 << 4.0f << 15.0f << rejected << px4Start;
    QTest::newRow("PX4 full custom mode in param2") << px4 << float(kPx4Land) << 0.0f << rejected << px4Start;
}

// MAV_CMD_DO_SET_MODE with MAV_MODE_FLAG_CUSTOM_MODE_ENABLED: ArduPilot takes param2 as its mode
// number; PX4 takes param2 as its main mode and param3 as its sub mode, and refuses a mode it has
// not, keeping the one it flies.
void tst_ScriptedVehicleAsFirmware::modeCommandAsTheFirmwareReadsIt()
{
    QFETCH(int, autopilot);
    QFETCH(float, param2);
    QFETCH(float, param3);
    QFETCH(int, result);
    QFETCH(uint, mode);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot));
    QVERIFY(!QTest::currentTestFailed());
    HandFedVehicle &v = *rig.vehicle;
    v.flightState().customMode = v.isPX4() ? kPx4Hold : 0;
    _command(rig, MAV_CMD_DO_SET_MODE, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, param2, 0.0f, param3);
    const QList<mavlink_message_t> acks = _take(rig, MAVLINK_MSG_ID_COMMAND_ACK);
    QCOMPARE(acks.size(), 1);
    QCOMPARE(mavlink_msg_command_ack_get_command(&acks.first()), uint16_t(MAV_CMD_DO_SET_MODE));
    QCOMPARE(int(mavlink_msg_command_ack_get_result(&acks.first())), result);
    QCOMPARE(v.flightState().customMode, uint32_t(mode));
}

// A station's stream of messages, long as a benchmark's: the vehicle counts every one but keeps
// only the latest few thousand, the newest last.
void tst_ScriptedVehicleAsFirmware::receivedStaysBounded()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    ScriptedVehicle vehicle(options);
    QUdpSocket station;
    QVERIFY(station.bind(QHostAddress::LocalHost, 0));
    QVERIFY(vehicle.startUdp(station.localPort()));
    constexpr int total = int(5 * ScriptedVehicle::receivedKept);
    int sent = 0;
    while (sent < total) {
        QByteArray datagram;
        for (int i = 0; (i < 40) && (sent < total); ++i, ++sent) {
            mavlink_message_t message{};
            (void) mavlink_msg_attitude_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, _stationChannel, &message, uint32_t(sent), 0, 0, 0, 0, 0, 0);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            datagram.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
        }
        QCOMPARE(station.writeDatagram(datagram, QHostAddress::LocalHost, vehicle.localPort()), datagram.size());
        if (sent % 2000 == 0) {
            QTRY_COMPARE(vehicle.receivedCount(MAVLINK_MSG_ID_ATTITUDE), sent);  // no datagram dropped on the way
        }
    }
    QTRY_COMPARE(vehicle.receivedCount(MAVLINK_MSG_ID_ATTITUDE), total);
    QVERIFY(vehicle.received().size() >= ScriptedVehicle::receivedKept);
    QVERIFY(vehicle.received().size() <= 2 * ScriptedVehicle::receivedKept);
    QCOMPARE(mavlink_msg_attitude_get_time_boot_ms(&vehicle.received().last()), uint32_t(total - 1));
    QCOMPARE(mavlink_msg_attitude_get_time_boot_ms(&vehicle.received().first()), uint32_t(total - vehicle.received().size()));
    QVERIFY(vehicle.rawReceived().isEmpty());
    vehicle.clearReceived();
    QCOMPARE(vehicle.receivedCount(MAVLINK_MSG_ID_ATTITUDE), 0);
    QVERIFY(vehicle.received().isEmpty());
}

void tst_ScriptedVehicleAsFirmware::everyCommandIsAnswered_data()
{
    QTest::addColumn<Fitted>("fitted");
    QTest::addColumn<bool>("asInt");  ///< COMMAND_INT; else COMMAND_LONG
    QTest::addColumn<int>("targetSystem");
    QTest::addColumn<int>("targetComponent");
    QTest::addColumn<int>("command");
    QTest::addColumn<float>("param1");
    QTest::addColumn<QList<int>>("results");  ///< the COMMAND_ACKs' results, in order; empty: none

    constexpr int unknown = 31999;  // a MAV_CMD of the user range no firmware knows
    const QList<int> unsupported{MAV_RESULT_UNSUPPORTED};
    QTest::newRow("unknown command, bare vehicle") << Fitted::Nothing << false << 1 << 1 << unknown << 0.0f << unsupported;
    QTest::newRow("unknown COMMAND_INT, bare vehicle") << Fitted::Nothing << true << 1 << 1 << unknown << 0.0f << unsupported;
    QTest::newRow("broadcast, bare vehicle") << Fitted::Nothing << false << 0 << 0 << unknown << 0.0f << unsupported;
    QTest::newRow("unknown command, command protocol") << Fitted::Commands << false << 1 << 1 << unknown << 0.0f << unsupported;
    QTest::newRow("another system") << Fitted::Nothing << false << 2 << 1 << unknown << 0.0f << QList<int>();
    QTest::newRow("another component") << Fitted::Nothing << false << 1 << 100 << unknown << 0.0f << QList<int>();
    QTest::newRow("another system, command protocol") << Fitted::Commands << true << 2 << 0 << unknown << 0.0f << QList<int>();
    QTest::newRow("scripted noAnswer") << Fitted::NoAnswerScript << false << 1 << 1 << int(MAV_CMD_COMPONENT_ARM_DISARM) << 1.0f << QList<int>();
    QTest::newRow("message handler acknowledges") << Fitted::OwnAck << false << 1 << 1 << unknown << 0.0f << QList<int>{MAV_RESULT_ACCEPTED};
    QTest::newRow("message handler takes it") << Fitted::TakenHandler << false << 1 << 1 << unknown << 0.0f << QList<int>();
    QTest::newRow("interval of a streamed message") << Fitted::Nothing << false << 1 << 1 << int(MAV_CMD_SET_MESSAGE_INTERVAL)
                                                    << float(MAVLINK_MSG_ID_ATTITUDE) << QList<int>{MAV_RESULT_ACCEPTED};
    QTest::newRow("interval of a message it has not") << Fitted::Nothing << false << 1 << 1 << int(MAV_CMD_SET_MESSAGE_INTERVAL)
                                                      << float(MAVLINK_MSG_ID_ADSB_VEHICLE) << QList<int>{MAV_RESULT_DENIED};
    QTest::newRow("request of a message it cannot give") << Fitted::Nothing << false << 1 << 1 << int(MAV_CMD_REQUEST_MESSAGE)
                                                         << float(MAVLINK_MSG_ID_ADSB_VEHICLE) << QList<int>{MAV_RESULT_DENIED};
}

// As an autopilot does, the vehicle answers every command addressed to it (its system and
// component, or broadcast) whatever a test fitted it with: an unknown one with
// MAV_RESULT_UNSUPPORTED, once. Commands for others get nothing, and a test that wants silence
// gets it by saying so.
void tst_ScriptedVehicleAsFirmware::everyCommandIsAnswered()
{
    QFETCH(Fitted, fitted);
    QFETCH(bool, asInt);
    QFETCH(int, targetSystem);
    QFETCH(int, targetComponent);
    QFETCH(int, command);
    QFETCH(float, param1);
    QFETCH(QList<int>, results);

    Rig rig;
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    rig.vehicle = std::make_unique<HandFedVehicle>(options);
    rig.station = std::make_unique<QUdpSocket>();
    QVERIFY(rig.station->bind(QHostAddress::LocalHost, 0));
    QVERIFY(rig.vehicle->startUdp(rig.station->localPort()));
    HandFedVehicle &v = *rig.vehicle;
    if ((fitted == Fitted::Commands) || (fitted == Fitted::NoAnswerScript)) {
        ScriptedVehicleCommands *commands = ScriptedVehicleCommands::install(v);
        if (fitted == Fitted::NoAnswerScript) {
            commands->script(uint16_t(command), {ScriptedVehicleCommands::noAnswer});
        }
    }
    if ((fitted == Fitted::OwnAck) || (fitted == Fitted::TakenHandler)) {
        v.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [fitted, command](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
            ScriptedVehicle::Command received;
            if (!vehicle.commandOf(message, received) || (received.command != command)) {
                return;
            }
            if (fitted == Fitted::TakenHandler) {
                vehicle.takeCommand();
            } else {
                vehicle.sendCommandAck(received, MAV_RESULT_ACCEPTED);
            }
        });
    }
    const auto send = [&](bool commandInt, int system, int component, int id, float p1) {
        _tell(rig, [=](uint8_t channel, mavlink_message_t *message) {
            if (commandInt) {
                (void) mavlink_msg_command_int_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, uint8_t(system), uint8_t(component),
                                                         MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, uint16_t(id), 0, 0, p1, 0, 0, 0, 0, 0, 0);
            } else {
                (void) mavlink_msg_command_long_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, uint8_t(system), uint8_t(component),
                                                          uint16_t(id), 0, p1, 0, 0, 0, 0, 0, 0);
            }
        });
    };
    send(asInt, targetSystem, targetComponent, command, param1);
    // A second command, answered in any case, marks where the answers to the first end.
    constexpr int marker = 31998;
    send(false, 1, 1, marker, 0.0f);
    QList<mavlink_message_t> acks;
    QTRY_VERIFY_WITH_TIMEOUT((acks += _take(rig, MAVLINK_MSG_ID_COMMAND_ACK), !acks.isEmpty() && (mavlink_msg_command_ack_get_command(&acks.last()) == marker)),
                             10000);
    acks.removeLast();
    QList<int> answered;
    for (const mavlink_message_t &ack : std::as_const(acks)) {
        QCOMPARE(int(mavlink_msg_command_ack_get_command(&ack)), command);
        QCOMPARE(mavlink_msg_command_ack_get_target_system(&ack), uint8_t(255));
        QCOMPARE(mavlink_msg_command_ack_get_target_component(&ack), uint8_t(MAV_COMP_ID_MISSIONPLANNER));
        answered.append(mavlink_msg_command_ack_get_result(&ack));
    }
    QCOMPARE(answered, results);
}

void tst_ScriptedVehicleAsFirmware::storedMissionShape_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QList<int>>("counts");   ///< one addWaypoints call per entry
    QTest::addColumn<QList<int>>("commands"); ///< the stored mission's commands

    const int apm = MAV_AUTOPILOT_ARDUPILOTMEGA;
    const int px4 = MAV_AUTOPILOT_PX4;
    const int home = MAV_CMD_NAV_WAYPOINT;  // ArduPilot's item 0
    const int takeoff = MAV_CMD_NAV_TAKEOFF;
    const int waypoint = MAV_CMD_NAV_WAYPOINT;
    QTest::newRow("ArduCopter: Home, takeoff, waypoints") << apm << int(MAV_TYPE_QUADROTOR) << QList<int>{5}
                                                          << QList<int>{home, takeoff, waypoint, waypoint, waypoint};
    QTest::newRow("PX4 multicopter: takeoff, waypoints") << px4 << int(MAV_TYPE_QUADROTOR) << QList<int>{4}
                                                         << QList<int>{takeoff, waypoint, waypoint, waypoint};
    QTest::newRow("ArduPlane: Home, takeoff, waypoints") << apm << int(MAV_TYPE_FIXED_WING) << QList<int>{3} << QList<int>{home, takeoff, waypoint};
    QTest::newRow("PX4 VTOL: vertical takeoff first") << px4 << int(MAV_TYPE_VTOL_TAILSITTER_QUADROTOR) << QList<int>{2}
                                                      << QList<int>{int(MAV_CMD_NAV_VTOL_TAKEOFF), waypoint};
    QTest::newRow("ArduRover: Home, waypoints only") << apm << int(MAV_TYPE_GROUND_ROVER) << QList<int>{3} << QList<int>{home, waypoint, waypoint};
    QTest::newRow("ArduCopter: added in parts, numbered on") << apm << int(MAV_TYPE_QUADROTOR) << QList<int>{1, 2, 2}
                                                             << QList<int>{home, takeoff, waypoint, waypoint, waypoint};
}

// A mission made by the vehicle itself (--mission N, a test's addWaypoints) is one a planner
// makes for that firmware: ArduPilot's Home at item 0 in the global frame at its altitude above
// sea level, then for an aircraft a takeoff where it stands, then waypoints each farther off;
// numbered on when added in parts.
void tst_ScriptedVehicleAsFirmware::storedMissionShape()
{
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, commands);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot), static_cast<uint8_t>(mavType));
    QVERIFY(!QTest::currentTestFailed());
    for (const int count : std::as_const(counts)) {
        rig.mission->addWaypoints(count);
    }
    const QList<mavlink_mission_item_int_t> &items = rig.mission->items(MAV_MISSION_TYPE_MISSION);
    QList<int> stored;
    for (const mavlink_mission_item_int_t &item : items) {
        stored.append(item.command);
    }
    QCOMPARE(stored, commands);

    const ScriptedVehicle::FlightState &f = rig.vehicle->flightState();
    const QGeoCoordinate standing(f.latitude, f.longitude);
    double lastDistance = -1.0;
    for (qsizetype seq = 0; seq < items.size(); ++seq) {
        const mavlink_mission_item_int_t &item = items.at(seq);
        QCOMPARE(int(item.seq), int(seq));
        QCOMPARE(int(item.mission_type), int(MAV_MISSION_TYPE_MISSION));
        const QGeoCoordinate at(item.x / 1e7, item.y / 1e7);
        if (rig.vehicle->isArduPilot() && (seq == 0)) {
            QCOMPARE(int(item.frame), int(MAV_FRAME_GLOBAL));
            QCOMPARE(double(item.z), f.homeAltitudeAmsl);
            continue;
        }
        QCOMPARE(int(item.frame), int(MAV_FRAME_GLOBAL_RELATIVE_ALT_INT));
        QCOMPARE(item.z, 30.0f);
        if (item.command != MAV_CMD_NAV_WAYPOINT) {
            QVERIFY(at.distanceTo(standing) < 0.1);
            continue;
        }
        const double distance = at.distanceTo(standing);
        QVERIFY2(distance > lastDistance + 10.0, qPrintable(QStringLiteral("item %1 at %2 m").arg(seq).arg(distance)));
        lastDistance = distance;
    }
}

mavlink_mission_ack_t tst_ScriptedVehicleAsFirmware::_upload(Rig &rig, uint8_t type, const QList<mavlink_mission_item_int_t> &items) const
{
    mavlink_mission_ack_t ack{};
    ack.type = UINT8_MAX;  // no answer
    (void) _take(rig, MAVLINK_MSG_ID_MISSION_ACK);
    const uint16_t count = static_cast<uint16_t>(items.size());
    _tell(rig, [type, count](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_count_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, count, type, 0);
    });
    for (int answered = 0; answered <= count; ++answered) {
        const QList<mavlink_message_t> acks = _take(rig, MAVLINK_MSG_ID_MISSION_ACK);
        if (!acks.isEmpty()) {
            mavlink_msg_mission_ack_decode(&acks.last(), &ack);
            return ack;
        }
        const QList<mavlink_message_t> requests = _take(rig, MAVLINK_MSG_ID_MISSION_REQUEST_INT);

        if (requests.isEmpty()) {
            break;
        }
        const uint16_t seq = mavlink_msg_mission_request_int_get_seq(&requests.last());
        mavlink_mission_item_int_t item = items.at(seq);
        item.seq = seq;
        item.target_system = 1;
        item.target_component = 1;
        item.mission_type = type;
        _tell(rig, [&item](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_mission_item_int_encode_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, &item);
        });
    }
    return ack;
}

void tst_ScriptedVehicleAsFirmware::planIdsFollowThePlans_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("type");
    const QList<QPair<const char *, int>> autopilots{{"ArduPilot", MAV_AUTOPILOT_ARDUPILOTMEGA}, {"PX4", MAV_AUTOPILOT_PX4}};
    const QList<QPair<const char *, int>> types{{"mission", MAV_MISSION_TYPE_MISSION}, {"fence", MAV_MISSION_TYPE_FENCE}, {"rally", MAV_MISSION_TYPE_RALLY}};
    for (const auto &[autopilotName, autopilot] : autopilots) {
        for (const auto &[typeName, type] : types) {
            QTest::addRow("%s %s", autopilotName, typeName) << autopilot << type;
        }
    }
}

// Each stored plan has an id: 0 while there is none; after an upload the accepting MISSION_ACK
// tells the new one, a download's MISSION_COUNT and MISSION_CURRENT (in its field of the type)
// the same; another plan gets another id, the same plan again the same one; a clear makes it 0.
// The other types' ids do not move.
void tst_ScriptedVehicleAsFirmware::planIdsFollowThePlans()
{
    QFETCH(int, autopilot);
    QFETCH(int, type);

    Rig rig;
    _make(rig, static_cast<uint8_t>(autopilot));
    QVERIFY(!QTest::currentTestFailed());
    ScriptedVehicleMission &mission = *rig.mission;
    const bool ardupilotMission = rig.vehicle->isArduPilot() && (type == MAV_MISSION_TYPE_MISSION);
    // Another type's plan is there from the start and keeps its id throughout.
    const uint8_t other = (type == MAV_MISSION_TYPE_RALLY) ? MAV_MISSION_TYPE_FENCE : MAV_MISSION_TYPE_RALLY;
    const mavlink_mission_ack_t otherAck = _upload(rig, other, {planItem(other, 5, 20.0f)});
    QCOMPARE(otherAck.type, uint8_t(MAV_MISSION_ACCEPTED));
    const uint32_t otherId = otherAck.opaque_id;
    QVERIFY(otherId != 0);

    const auto idsNow = [&]() {
        // MISSION_COUNT of a download and MISSION_CURRENT, by the type.
        (void) _take(rig, MAVLINK_MSG_ID_MISSION_COUNT);
        (void) _take(rig, MAVLINK_MSG_ID_MISSION_CURRENT);
        _tell(rig, [type](uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_mission_request_list_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, static_cast<uint8_t>(type));
        });
        mission.flight()->sendMissionCurrent();
        const QList<mavlink_message_t> counts = _take(rig, MAVLINK_MSG_ID_MISSION_COUNT);
        const QList<mavlink_message_t> currents = _take(rig, MAVLINK_MSG_ID_MISSION_CURRENT);
        QPair<uint32_t, uint32_t> ids{UINT32_MAX, UINT32_MAX};
        if ((counts.size() != 1) || (currents.size() != 1)) {
            return ids;
        }
        ids.first = mavlink_msg_mission_count_get_opaque_id(&counts.first());
        mavlink_mission_current_t current;
        mavlink_msg_mission_current_decode(&currents.first(), &current);
        const uint32_t byType[3] = {current.mission_id, current.fence_id, current.rally_points_id};
        ids.second = byType[type];
        if (byType[other] != otherId) {
            ids.second = UINT32_MAX - 1;  // another type's id moved
        }
        return ids;
    };
    const auto idsAre = [&](uint32_t id) { return idsNow() == qMakePair(id, id); };

    QVERIFY(idsAre(0));
    const auto item = [type](int north, float altitude) { return planItem(static_cast<uint8_t>(type), north, altitude); };
    // ArduPilot's mission has Home at item 0, which is not the plan: Home alone is no mission.
    QList<mavlink_mission_item_int_t> first{item(0, 30), item(1, 30), item(2, 30)};
    QList<mavlink_mission_item_int_t> second{item(0, 30), item(1, 30), item(2, 40)};
    if (ardupilotMission) {
        QCOMPARE(_upload(rig, type, {item(0, 0)}).type, uint8_t(MAV_MISSION_ACCEPTED));
        QVERIFY(idsAre(0));
    }

    const mavlink_mission_ack_t firstAck = _upload(rig, type, first);
    QCOMPARE(firstAck.type, uint8_t(MAV_MISSION_ACCEPTED));
    QCOMPARE(int(firstAck.mission_type), type);
    QVERIFY(firstAck.opaque_id != 0);
    QVERIFY(idsAre(firstAck.opaque_id));

    const mavlink_mission_ack_t secondAck = _upload(rig, type, second);
    QCOMPARE(secondAck.type, uint8_t(MAV_MISSION_ACCEPTED));
    QVERIFY(secondAck.opaque_id != 0);
    QVERIFY(secondAck.opaque_id != firstAck.opaque_id);
    QVERIFY(idsAre(secondAck.opaque_id));

    QCOMPARE(_upload(rig, type, first).opaque_id, firstAck.opaque_id);
    QVERIFY(idsAre(firstAck.opaque_id));

    // A refused upload leaves the plan and its id; the refusal carries no id.
    mission.faults.rejectSeq = 1;
    const mavlink_mission_ack_t refused = _upload(rig, type, second);
    QCOMPARE(refused.type, uint8_t(MAV_MISSION_ERROR));
    QCOMPARE(refused.opaque_id, 0u);
    QVERIFY(idsAre(firstAck.opaque_id));

    (void) _take(rig, MAVLINK_MSG_ID_MISSION_ACK);
    _tell(rig, [type](uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_mission_clear_all_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, channel, message, 1, 1, static_cast<uint8_t>(type));
    });
    const QList<mavlink_message_t> cleared = _take(rig, MAVLINK_MSG_ID_MISSION_ACK);
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(mavlink_msg_mission_ack_get_type(&cleared.first()), uint8_t(MAV_MISSION_ACCEPTED));
    QCOMPARE(mavlink_msg_mission_ack_get_opaque_id(&cleared.first()), 0u);
    QVERIFY(idsAre(0));
}

QTEST_GUILESS_MAIN(tst_ScriptedVehicleAsFirmware)
#include "tst_ScriptedVehicleAsFirmware.moc"
