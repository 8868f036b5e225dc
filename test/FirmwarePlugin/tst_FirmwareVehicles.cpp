// The firmware plugins against the scripted vehicle in its ArduPilot and PX4 flavours: stream
// requests, message rewriting both ways, mode changes, guided actions, parameters read by the
// plugins with their renames, the submarine telemetry, and the stable-firmware check against a
// version file served over HTTPS on loopback.

#include "TestCertificate.h"
#include "APMFirmwarePlugin.h"
#include "APMSubmarineFactGroup.h"
#include "ArduSubFirmwarePlugin.h"
#include "HttpTestServer.h"
#include "MavCommandQueue.h"
#include "PX4FirmwarePlugin.h"
#include "StandardModes.h"
#include "VehicleStateRequests.h"
#include "VehicleSupports.h"
#include "ParameterManager.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFirmware.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"
#include "VehicleTestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>

namespace tst_FirmwareVehicles_helpers {

// One scripted vehicle together with the station's view of it. The three raw pointers are null
// until _start fills them and are not deleted here. scripted() dereferences its pointer, so it may
// be called only after _start has created the vehicle.
struct Station {
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    ScriptedVehicleCommands *commands = nullptr;
    ScriptedVehicleFirmware *firmware = nullptr;
    ScriptedVehicleParameters *params = nullptr;

    ScriptedVehicle &scripted() { return *linked->scripted; }
    Vehicle *vehicle() { return linked->vehicle; }
};

// The station-side copy of every message of one id the vehicle delivered.
class Delivered : public QObject
{
public:
    // Collects from the moment it is built, so it has to exist before the message of interest is
    // sent. Using this object as the connection's context ends the connection when the object goes
    // away at the end of the test. The messages are copied as the station passes them on, after
    // the firmware plugin has rewritten them.
    Delivered(Vehicle *vehicle, uint32_t msgid)
    {
        (void) connect(vehicle, &Vehicle::mavlinkMessageReceived, this, [this, msgid](const mavlink_message_t &message) {
            if (message.msgid == msgid) {
                messages.append(message);
            }
        });
    }
    // In order of arrival. The tests rely on this when they match an index with the order of
    // sending.
    QList<mavlink_message_t> messages;
};

} // namespace tst_FirmwareVehicles_helpers

using namespace tst_FirmwareVehicles_helpers;

class tst_FirmwareVehicles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void arduPilotStreamsAndRewrites();
    void arduPilotOutgoingParamSet();
    void arduPilotModesAndGuidedActions();
    void arduPilotActionsFollowAdvertisedModes();
    void modeChangeNotTakenKeepsTheStationResponsive();
    void arduPilotGotoLearnsReposition_data();
    void arduPilotGotoLearnsReposition();
    void arduPilotParametersAndRenames();
    void arduPilotRoverAndFollow();
    void coaxialFrameStaysWithItsVehicle();
    void arduSub();
    void px4ModesAndGuidedActions();
    void px4ExternalModesFromTheVehicle();
    void px4VersionWarning();
    void stableFirmwareCheck();

private:
    bool _start(Station &station, uint32_t systemId, MAV_AUTOPILOT autopilot, MAV_TYPE type);
    // A std::list, because the tests keep references to its elements while adding more.
    // emplace_back on a list leaves earlier references valid; a container that moves its elements
    // when growing would not.
    std::list<Station> _stations;
};

void tst_FirmwareVehicles::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FirmwareVehicles");
}

// Runs after each test and each data row. The stations go first, taking their links and scripts
// with them, and then the shared station state is reset, so system ids and modes do not carry
// over.
void tst_FirmwareVehicles::cleanup()
{
    _stations.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Brings a vehicle up step by step: station link, script, protocol handlers, UDP, first heartbeat,
// then a known position. It returns false at the first step that fails, and both waits are bounded
// at 10 seconds. The station must already be in _stations, or at least outlive the test, because
// the link and handlers stay in use.
bool tst_FirmwareVehicles::_start(Station &station, uint32_t systemId, MAV_AUTOPILOT autopilot, MAV_TYPE type)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    options.mavType = type;
    options.heartbeatIntervalMs = 200;
    // The protocols join before the first heartbeat, as the station answers it at once.
    station.linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Firmware vehicle %1").arg(systemId));
    if (!station.linked->config) {
        return false;
    }
    station.linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *station.linked->scripted;
    station.commands = ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    station.firmware = ScriptedVehicleFirmware::install(scripted);
    station.params = ScriptedVehicleParameters::install(scripted);
    // The script sends to the port the link really uses, read back from its configuration, so no
    // port number is fixed here. The cast holds because connectUdp made the configuration.
    const quint16 stationPort = static_cast<UDPConfiguration *>(station.linked->config.get())->localPort();
    if (!scripted.startUdp(stationPort)) {
        return false;
    }
    // Sent by hand so that the station need not wait for the first 200 ms interval.
    scripted.sendHeartbeat();
    // qWaitFor runs the event loop, without which the heartbeat would not be read. The vehicle is
    // found by system id, so ids must differ between stations that exist together.
    if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
        return false;
    }
    station.linked->vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    // Position known to the station.
    scripted.sendTelemetry();
    // Altitudes are NaN until telemetry arrives. Later steps compute with them, such as the PX4
    // take-off that adds its height to the AMSL altitude, so a test must not start before both are
    // numbers.
    return QTest::qWaitFor([&station]() {
        Vehicle *vehicle = station.vehicle();
        return vehicle->coordinate().isValid() && !std::isnan(vehicle->altitudeAMSL()->rawValue().toDouble())
               && !std::isnan(vehicle->altitudeRelative()->rawValue().toDouble());
    }, 10000);
}

void tst_FirmwareVehicles::arduPilotStreamsAndRewrites()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 11, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();

    // Streams at the configured rates, and the two message intervals the station needs.
    QTRY_VERIFY_WITH_TIMEOUT(station.firmware->dataStreamRequests.count() >= 7, 10000);
    // Beyond the count, only the first stream is pinned here. The rates come from the settings for
    // a copter, whereas arduSub can check fixed ones.
    QCOMPARE(station.firmware->dataStreamRequests.first().first, int(MAV_DATA_STREAM_RAW_SENSORS));
    QTRY_VERIFY_WITH_TIMEOUT(station.commands->receivedCount(MAV_CMD_SET_MESSAGE_INTERVAL) >= 2, 10000);
    // Indexes 0 and 1 mean that these must be the first two commands the vehicle received at all.
    // The interval is in microseconds, so 1000000 asks for the extended system state once a
    // second.
    QCOMPARE(station.commands->received().at(0).params[0], float(MAVLINK_MSG_ID_HOME_POSITION));
    QCOMPARE(station.commands->received().at(1).params[0], float(MAVLINK_MSG_ID_EXTENDED_SYS_STATE));
    QCOMPARE(station.commands->received().at(1).params[1], 1000000.0f);

    // Built before anything is sent below and after the start-up traffic, so the counts of exactly
    // two cover the messages of this test.
    Delivered params(vehicle, MAVLINK_MSG_ID_PARAM_VALUE);
    Delivered rc(vehicle, MAVLINK_MSG_ID_RC_CHANNELS);
    Delivered rcRaw(vehicle, MAVLINK_MSG_ID_RC_CHANNELS_RAW);
    Delivered texts(vehicle, MAVLINK_MSG_ID_STATUSTEXT);

    // ArduPilot sends an integer parameter as a plain float number, while the rest of the station
    // expects the integer's bytes inside the float field. The plugin converts on the way in, which
    // the memcpy further down undoes to read 100000 and -3.
    station.firmware->sendArduPilotParamValue("BIG_INT", 100000.0f, MAV_PARAM_TYPE_INT32);
    station.firmware->sendArduPilotParamValue("NEG_BYTE", -3.0f, MAV_PARAM_TYPE_INT8);
    station.firmware->sendRcChannels(127);
    station.firmware->sendRcChannels(255);
    station.firmware->sendRcChannelsRaw(127);
    station.firmware->sendRcChannelsRaw(0);
    station.scripted().sendStatusText(QStringLiteral("Place vehicle level and press any key"), MAV_SEVERITY_CRITICAL);
    station.scripted().sendStatusText(QStringLiteral("Other critical text"), MAV_SEVERITY_CRITICAL);
    // The eight messages arrive through the event loop, so the contents are looked at once all
    // four collectors have their two.
    QTRY_VERIFY_WITH_TIMEOUT(params.messages.count() == 2 && rc.messages.count() == 2 && rcRaw.messages.count() == 2 && texts.messages.count() == 2,
                             10000);

    mavlink_param_value_t value;
    mavlink_msg_param_value_decode(&params.messages.at(0), &value);
    int32_t asInt = 0;
    std::memcpy(&asInt, &value.param_value, sizeof(asInt));
    QCOMPARE(asInt, 100000);
    QCOMPARE(params.messages.at(0).sysid, 11u);  // the sender stays the vehicle
    mavlink_msg_param_value_decode(&params.messages.at(1), &value);
    // An int8 takes up one byte of the float field, the first one, so one byte is copied and not
    // four.
    int8_t asByte = 0;
    std::memcpy(&asByte, &value.param_value, sizeof(asByte));
    QCOMPARE(asByte, int8_t(-3));

    // The signal strength is turned into percent: 127 out of 254 is 50. 255 means unknown in
    // MAVLink and must come through as it is, not as a number above 100.
    QCOMPARE(mavlink_msg_rc_channels_get_rssi(&rc.messages.at(0)), uint8_t(50));
    QCOMPARE(mavlink_msg_rc_channels_get_rssi(&rc.messages.at(1)), uint8_t(255));
    QCOMPARE(rc.messages.at(0).sysid, 11u);
    // The raw message uses another scale: 127 out of 255 is 49.8, which is cut to 49. 0 stays 0.
    QCOMPARE(mavlink_msg_rc_channels_raw_get_rssi(&rcRaw.messages.at(0)), uint8_t(49));
    QCOMPARE(mavlink_msg_rc_channels_raw_get_rssi(&rcRaw.messages.at(1)), uint8_t(0));

    // The text that asks the user to place the vehicle during calibration is lowered from critical
    // to info. The second text, with the same severity, shows that the change depends on the
    // wording.
    QCOMPARE(mavlink_msg_statustext_get_severity(&texts.messages.at(0)), uint8_t(MAV_SEVERITY_INFO));
    QCOMPARE(mavlink_msg_statustext_get_severity(&texts.messages.at(1)), uint8_t(MAV_SEVERITY_CRITICAL));
}

void tst_FirmwareVehicles::arduPilotOutgoingParamSet()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 12, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    QList<mavlink_param_set_t> received;
    // Records what really reaches the vehicle, after the plugin has rewritten the outgoing
    // message.
    station.scripted().addHandler(MAVLINK_MSG_ID_PARAM_SET, [&received](ScriptedVehicle &, const mavlink_message_t &message) {
        mavlink_param_set_t set;
        mavlink_msg_param_set_decode(&message, &set);
        received.append(set);
    });

    // The station writes values byte-wise in their declared type; ArduPilot gets the number.
    const int32_t wanted = 100000;
    // Copies the bits of the integer 100000 into a float. Read as a number they would be about
    // 1.4e-40, so the two forms cannot be confused in the checks.
    float bytewise = 0.0f;
    std::memcpy(&bytewise, &wanted, sizeof(bytewise));
    // The same bytes go to the autopilot and to a camera component of the same vehicle, so the
    // target component is the one difference between the two messages.
    for (const uint8_t component : {uint8_t(MAV_COMP_ID_AUTOPILOT1), uint8_t(MAV_COMP_ID_CAMERA)}) {
        QVERIFY(vehicle->sendStationMessage("test", [&](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
            (void) mavlink_msg_param_set_pack_chan(systemId, compId, channel, message, 12, component, "BIG_INT", bytewise, MAV_PARAM_TYPE_INT32);
        }));
    }
    // Waits for both, because the second message is the one that must arrive unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10000);
    QCOMPARE(received.at(0).param_value, 100000.0f);
    // A component never heard as ArduPilot is left alone.
    QCOMPARE(received.at(1).param_value, bytewise);
}

void tst_FirmwareVehicles::arduPilotModesAndGuidedActions()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 13, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    ScriptedVehicle &scripted = station.scripted();

    QCOMPARE(vehicle->flightMode(), QStringLiteral("Stabilize"));
    // Given in lower case, while the vehicle then reports "Loiter": the station resolves the name
    // and sends the number.
    vehicle->setFlightMode(QStringLiteral("loiter"));
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Loiter"), 10000);
    // Parameter 0 is the custom mode flag and parameter 1 the copter's number for Loiter. The
    // change goes out as a command, which is acknowledged, and the older SET_MODE message is not
    // used.
    const ScriptedVehicle::Command setMode = station.commands->lastReceived(MAV_CMD_DO_SET_MODE);
    QCOMPARE(setMode.params[0], 1.0f);
    QCOMPARE(setMode.params[1], 5.0f);
    QCOMPARE(scripted.receivedCount(MAVLINK_MSG_ID_SET_MODE), 0);

    // Guided take-off: guided mode, arm, then the take-off command at least at the minimum.
    // Each step waits for the vehicle's answer without blocking.
    VehicleStateRequests *requests = VehicleStateRequests::of(vehicle);
    vehicle->guidedModeTakeoff(1.0);
    // The take-off command is the last of the three steps. Once it has arrived, mode and arming
    // must already be done, so the next two lines need no wait of their own.
    QTRY_COMPARE_WITH_TIMEOUT(station.commands->receivedCount(MAV_CMD_NAV_TAKEOFF), 1, 10000);
    QCOMPARE(scripted.flightState().customMode, 4u);
    QVERIFY(scripted.armed());
    // 1 m was asked for, but the minimum of 3.048 m is sent. No parameter supplies another minimum
    // here; arduPilotParametersAndRenames shows one that does.
    QCOMPARE(station.commands->lastReceived(MAV_CMD_NAV_TAKEOFF).params[6], 3.048f);
    QVERIFY(vehicle->guidedMode());

    // Change altitude: a local-offset position target, up is negative.
    vehicle->guidedModeChangeAltitude(5.0, false);
    QTRY_COMPARE_WITH_TIMEOUT(station.firmware->positionTargets.count(), 1, 10000);
    QCOMPARE(station.firmware->positionTargets.first().z, -5.0f);
    // The three low bits are clear, which means that x, y and z are to be used; the set bits tell
    // the vehicle to ignore velocity, acceleration and yaw. With the offset frame, -5 means five
    // metres up from where the vehicle is.
    QCOMPARE(station.firmware->positionTargets.first().type_mask, uint16_t(0xFFF8));
    QCOMPARE(station.firmware->positionTargets.first().coordinate_frame, uint8_t(MAV_FRAME_LOCAL_OFFSET_NED));
    // A tiny change pauses (Brake) and sends nothing more.
    vehicle->guidedModeChangeAltitude(0.005, true);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Brake"), 10000);
    // Brake alone would not prove that the action has ended. With nothing pending any more, a late
    // position target can no longer follow, so the count of one is final.
    QTRY_COMPARE_WITH_TIMEOUT(requests->pendingCount(), 0, 10000);
    QCOMPARE(station.firmware->positionTargets.count(), 1);

    // Pause and a new altitude in one action: Brake first, then Guided and the target.
    vehicle->pauseVehicle();
    // Called without waiting for Brake. The two actions must be worked off in the order asked, or
    // the pause could take the vehicle out of Guided after the target was sent.
    vehicle->guidedModeChangeAltitude(3.0, false);
    QTRY_COMPARE_WITH_TIMEOUT(station.firmware->positionTargets.count(), 2, 10000);
    QCOMPARE(station.firmware->positionTargets.last().z, -3.0f);
    QCOMPARE(vehicle->flightMode(), QStringLiteral("Guided"));

    // The true asks for the smart return, copter mode 21. Landing is mode 9.
    vehicle->guidedModeRTL(true);
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 21u, 10000);
    vehicle->guidedModeLand();
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 9u, 10000);
}

// An ArduPilot copter whose advertised modes lack Brake and Smart RTL: neither is offered, and
// asking anyway tells the operator and sends nothing (the operator is never shown a success).
void tst_FirmwareVehicles::arduPilotActionsFollowAdvertisedModes()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 26, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    // The same supports object is asked before and after the vehicle reports its modes, so the
    // answers must change in place.
    VehicleSupports *supports = vehicle->supports();
    // Until the vehicle tells its modes, the copter's own table holds.
    QVERIFY(supports->pauseVehicle());
    QVERIFY(supports->smartRTL());
    QCOMPARE(vehicle->pauseFlightMode(), QStringLiteral("Brake"));

    (void) ScriptedVehicleAutopilot::install(station.scripted());  // ArduPilot's list: no Brake, no Smart RTL
    // Both spies are set up before the request, so no signal can be missed.
    QSignalSpy supportsChanged(supports, &VehicleSupports::flightModesChanged);
    QSignalSpy updated(vehicle->standardModes(), &StandardModes::modesUpdated);
    vehicle->standardModes()->startRequest();
    QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 20000);
    // The change has to be signalled, since users of these answers have no other notice to ask
    // again.
    QVERIFY(supportsChanged.count() >= 1);
    QVERIFY(!supports->pauseVehicle());
    QVERIFY(!supports->smartRTL());
    QVERIFY(vehicle->pauseFlightMode().isEmpty());
    QVERIFY(vehicle->smartRTLFlightMode().isEmpty());
    // A mode that is in the vehicle's list keeps its name, so reporting modes takes away the
    // missing ones and nothing else.
    QCOMPARE(vehicle->rtlFlightMode(), QStringLiteral("RTL"));
    QVERIFY(supports->guidedMode());

    // One refused action: a label for the failure output, the call itself and the message the
    // operator must see.
    struct Refused {
        const char *action;
        std::function<void()> run;
        QString message;
    };
    const QList<Refused> refused = {
        {"pause", [vehicle]() { vehicle->pauseVehicle(); }, QStringLiteral("Pause not supported by vehicle.")},
        {"smart return", [vehicle]() { vehicle->guidedModeRTL(true); }, QStringLiteral("Smart RTL not supported by vehicle.")},
        {"pause before a new altitude", [vehicle]() { vehicle->guidedModeChangeAltitude(5.0, true); }, QStringLiteral("Unable to pause vehicle.")},
        {"mode chosen by name", [vehicle]() { vehicle->setFlightMode(QStringLiteral("Brake")); }, QStringLiteral("Vehicle does not offer Brake flight mode.")},
    };
    TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});
    // Taken before the refused calls and compared at the very end, so a command sent by any of the
    // four rows would be counted even if it arrived late.
    const int modeCommands = station.commands->receivedCount(MAV_CMD_DO_SET_MODE);
    for (const Refused &row : refused) {
        // Without this, the message of an earlier row could satisfy the check of the next.
        log.clear();
        row.run();
        QVERIFY2(log.contains(QStringLiteral("App message: ") + row.message), row.action);
        // A command that was sent would be pending as soon as the call returns. Checking here,
        // with no event loop run in between, shows that the refusal happens inside the call.
        QVERIFY2(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_SET_MODE), row.action);
        QCOMPARE(VehicleStateRequests::of(vehicle)->pendingCount(), 0);
    }
    // What the vehicle offers still works.
    vehicle->guidedModeRTL(false);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("RTL"), 10000);
    // Exactly one more than before the rows: the plain return. The four refusals together added
    // nothing.
    QCOMPARE(station.commands->receivedCount(MAV_CMD_DO_SET_MODE), modeCommands + 1);
}

// A mode change the vehicle refuses is asked three times and then reported, while the station
// keeps handling its events: nothing waits inside the call.
void tst_FirmwareVehicles::modeChangeNotTakenKeepsTheStationResponsive()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 27, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    // One denial for each of the three attempts, so the request runs out of tries and has to be
    // reported as failed.
    station.commands->script(MAV_CMD_DO_SET_MODE, {MAV_RESULT_DENIED, MAV_RESULT_DENIED, MAV_RESULT_DENIED});
    TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});

    bool inCall = true;
    bool handledInsideCall = false;
    // A zero timer fires as soon as the event loop is entered. If guidedModeRTL ran a loop of its
    // own to wait for the answer, the timer would fire while inCall is still true and record that.
    QTimer::singleShot(0, vehicle, [&]() { handledInsideCall = inCall; });
    vehicle->guidedModeRTL(false);
    inCall = false;
    QVERIFY(!handledInsideCall);

    // The message comes after the third denial. Waiting for it first makes the count of three
    // below a final one and not a snapshot.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("App message: Vehicle did not change to RTL flight mode.")), 20000);
    QCOMPARE(station.commands->receivedCount(MAV_CMD_DO_SET_MODE), 3);
    QCOMPARE(vehicle->flightMode(), QStringLiteral("Stabilize"));

    // A take-off whose first step is refused stops there: neither armed nor a take-off command.
    station.commands->script(MAV_CMD_DO_SET_MODE, {MAV_RESULT_DENIED, MAV_RESULT_DENIED, MAV_RESULT_DENIED});
    // The return above left a message in the capture, and the take-off has its own text to wait
    // for.
    log.clear();
    vehicle->guidedModeTakeoff(10.0);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("App message: Unable to takeoff: Vehicle failed to change to Guided mode.")), 20000);
    // Each step starts after the one before has succeeded. With the mode refused, the motors must
    // never be armed, so both counts stay at 0 from the start of the test.
    QCOMPARE(station.commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), 0);
    QCOMPARE(station.commands->receivedCount(MAV_CMD_NAV_TAKEOFF), 0);
}

// The flag decides how the script answers MAV_CMD_DO_REPOSITION. Both kinds of vehicle get the
// same first go-to and differ from the second on.
void tst_FirmwareVehicles::arduPilotGotoLearnsReposition_data()
{
    QTest::addColumn<bool>("unsupported");
    QTest::newRow("vehicle knows DO_REPOSITION") << false;
    QTest::newRow("older vehicle") << true;
}

void tst_FirmwareVehicles::arduPilotGotoLearnsReposition()
{
    QFETCH(bool, unsupported);
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 14, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    station.firmware->setRepositionUnsupported(unsupported);
    // Set directly in the script, so the go-to meets an armed vehicle without a take-off before
    // it.
    station.scripted().setArmed(true);
    // 50 m to the east. Points relative to the vehicle stay within reach wherever the script
    // places it.
    const QGeoCoordinate target = vehicle->coordinate().atDistanceAndAzimuth(50, 90);

    // Until the vehicle has answered, both the command and the guided item go out.
    QVERIFY(vehicle->guidedModeGotoLocation(target, 0.0));
    QTRY_COMPARE_WITH_TIMEOUT(station.commands->receivedCount(MAV_CMD_DO_REPOSITION), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(station.firmware->guidedItems.count(), 1, 10000);
    const ScriptedVehicle::Command reposition = station.commands->lastReceived(MAV_CMD_DO_REPOSITION);
    // Sent as COMMAND_INT, with the flag that lets the vehicle change to guided flight by itself.
    QVERIFY(reposition.isCommandInt);
    QCOMPARE(reposition.params[1], float(MAV_DO_REPOSITION_FLAGS_CHANGE_MODE));
    QVERIFY(std::isnan(reposition.params[3]));  // no loiter radius: no direction
    // Mission items carry latitude as an integer in units of 1e-7 degrees. Rounding, where a plain
    // cast would cut off, keeps the check from missing by one.
    QCOMPARE(station.firmware->guidedItems.first().x, static_cast<int32_t>(std::lround(target.latitude() * 1e7)));
    // The station learns from the answer whether the command is known. A second go-to before that
    // would again be sent both ways.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION), 10000);

    // Then only the way the vehicle understands. Either way goes out once the vehicle is ready
    // for it (waited for here, never a fixed time): the command at once, the guided item after
    // the vehicle reports Guided mode, and after the answer to the first guided item if the
    // station does not have it yet.
    const QGeoCoordinate second = target.atDistanceAndAzimuth(20, 0);
    QVERIFY(vehicle->guidedModeGotoLocation(second, -30.0));
    // Waits until the mode change that may come before the guided item is through.
    QTRY_COMPARE_WITH_TIMEOUT(VehicleStateRequests::of(vehicle)->pendingCount(), 0, 10000);
    if (unsupported) {
        QTRY_COMPARE_WITH_TIMEOUT(station.firmware->guidedItems.count(), 2, 10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(station.commands->receivedCount(MAV_CMD_DO_REPOSITION), 2, 10000);
    }
    // Each way is checked for both counts: an older vehicle ends with one command and two items, a
    // newer one with two commands and one item. The wait above was for the one that must grow, and
    // this shows that the other did not.
    QCOMPARE(station.commands->receivedCount(MAV_CMD_DO_REPOSITION), unsupported ? 1 : 2);
    QCOMPARE(station.firmware->guidedItems.count(), unsupported ? 2 : 1);
    if (unsupported) {
        QCOMPARE(station.firmware->guidedItems.last().x, static_cast<int32_t>(std::lround(second.latitude() * 1e7)));
    } else {
        const ScriptedVehicle::Command withRadius = station.commands->lastReceived(MAV_CMD_DO_REPOSITION);
        // The radius of -30 is split up: its size, 30, goes into one parameter and its sign
        // becomes the direction 1 in the next. The first go-to had radius 0 and therefore sent
        // NaN.
        QCOMPARE(withRadius.params[2], 30.0f);
        QCOMPARE(withRadius.params[3], 1.0f);
    }
}

void tst_FirmwareVehicles::arduPilotParametersAndRenames()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 15, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    // These values are in the vehicle's units and are converted further down: 500 cm/s becomes 5.0
    // m/s, 250 cm becomes 2.5 m, and 3725 s is 3600 + 120 + 5, shown as 0001:02:05.
    station.params->addParameter(QStringLiteral("WPNAV_SPEED"), MAV_PARAM_TYPE_REAL32, 500.0f);
    station.params->addParameter(QStringLiteral("PILOT_TKOFF_ALT"), MAV_PARAM_TYPE_INT16, 250);
    station.params->addParameter(QStringLiteral("STAT_FLTTIME"), MAV_PARAM_TYPE_INT32, 3725);
    station.params->addParameter(QStringLiteral("GRIP_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
    station.params->addParameter(QStringLiteral("DISARM_DELAY"), MAV_PARAM_TYPE_INT8, 10);
    // Set before the parameters are loaded and read, since the version decides which rename table
    // applies.
    vehicle->setFirmwareVersion(4, 6, 0);
    // No FTP server on the vehicle: short waits for the unanswered parameter file requests and
    // for the list request that follows each round, the other timings as they are.
    VehicleTestSupport::shortenUnansweredFtp(vehicle);
    vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs, ParameterManager::paramResponseTimeoutMs);
    // The parameters were added after the vehicle had connected, so they must be fetched anew.
    // Nothing below may be read before parametersReady.
    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 20000);

    FirmwarePlugin *copter = vehicle->firmwarePlugin();
    QCOMPARE(copter->getHobbsMeter(vehicle), QStringLiteral("0001:02:05"));
    QCOMPARE(copter->minimumTakeoffAltitudeMeters(vehicle), 2.5);
    QCOMPARE(copter->maximumHorizontalSpeedMultirotorMetersSecond(vehicle), 5.0);
    QVERIFY(copter->hasGripper(vehicle));
    QVERIFY(copter->haveMRSpeedLimits(vehicle));
    // A 4.6 copter knows today's WP_SPD as WPNAV_SPEED; a 4.7 copter by its own name.
    QVERIFY(vehicle->parameterManager()->parameterExists(ParameterManager::defaultComponentId, QStringLiteral("WP_SPD")));
    // Asked for by the new name, answered with the value stored under the old one.
    QCOMPARE(vehicle->parameterManager()->getParameter(ParameterManager::defaultComponentId, QStringLiteral("WP_SPD"))->rawValue().toFloat(), 500.0f);
    // The "noremap." prefix skips the renaming. The vehicle has no parameter that is really called
    // WP_SPD, so the match above came from the table alone.
    QVERIFY(!vehicle->parameterManager()->parameterExists(ParameterManager::defaultComponentId, QStringLiteral("noremap.WP_SPD")));
    // Takes effect without loading again: the same stored parameters are now looked up by 4.7
    // rules, where WP_SPD is the real name and is missing.
    vehicle->setFirmwareVersion(4, 7, 0);
    QVERIFY(!vehicle->parameterManager()->parameterExists(ParameterManager::defaultComponentId, QStringLiteral("WP_SPD")));
    QVERIFY(vehicle->autoDisarm());

    // Integer parameters arrive as their values (ArduPilot sends them as converted floats).
    QCOMPARE(vehicle->parameterManager()->getParameter(ParameterManager::defaultComponentId, QStringLiteral("STAT_FLTTIME"))->rawValue().toInt(), 3725);

    // The parameter metadata of the vehicle's version is the built-in 4.7 copter file.
    std::unique_ptr<ParameterMetaData> metaData(copter->loadParameterMetaData(vehicle));
    // The caller owns the returned object. A pointer alone is not enough, as the file must also
    // have been read.
    QVERIFY(metaData && metaData->loaded());
    QCOMPARE(metaData->getMetaDataForFact(QStringLiteral("WP_SPD"), FactMetaData::valueTypeFloat)->rawUnits(), QStringLiteral("m/s"));
}

void tst_FirmwareVehicles::arduPilotRoverAndFollow()
{
    Station &rover = _stations.emplace_back();
    QVERIFY(_start(rover, 16, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GROUND_ROVER));
    Vehicle *vehicle = rover.vehicle();
    // The rover pauses in "Hold", mode 4, where the copter uses "Brake": the pause goes by the
    // mode of the vehicle's kind.
    vehicle->pauseVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Hold"), 10000);
    QCOMPARE(rover.scripted().flightState().customMode, 4u);
    // A rover has no altitude to change: refused at once, nothing sent.
    vehicle->guidedModeChangeAltitude(10.0, false);
    // Nothing pending right after the call means that no mode change was begun either.
    QCOMPARE(VehicleStateRequests::of(vehicle)->pendingCount(), 0);
    QVERIFY(rover.firmware->positionTargets.isEmpty());

    // Follow: the station's position as GLOBAL_POSITION_INT, once home is known.
    GCSMotionReport report;
    report.lat_int = 473977420;
    report.lon_int = 85455940;
    report.altMetersAMSL = 500;
    report.headingDegrees = 90;
    report.vxMetersPerSec = 1.5;
    // Home must be known first, because its altitude is what gets sent.
    vehicle->_setHomePosition(QGeoCoordinate(47.3977, 8.5455, 488.0));
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, GCSMotionPosition);
    QTRY_COMPARE_WITH_TIMEOUT(rover.firmware->followPositions.count(), 1, 10000);
    const mavlink_global_position_int_t &sent = rover.firmware->followPositions.first();
    QCOMPARE(sent.lat, 473977420);
    // 488000 mm is the home altitude of 488 m and not the 500 m of the report, so the vehicle is
    // given its own home height to follow at. Speed changes from 1.5 m/s to 150 cm/s and heading
    // from 90 to 9000 hundredths of a degree.
    QCOMPARE(sent.alt, 488000);
    QCOMPARE(sent.vx, int16_t(150));
    QCOMPARE(sent.hdg, uint16_t(9000));
    // Without a position estimate nothing is sent: the next report with one is the second.
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, GCSMotionVelocity);
    // A changed latitude marks the second report. If the one without a position had been sent, it
    // would have carried the old latitude, and the last check would tell them apart.
    report.lat_int = 473977500;
    vehicle->firmwarePlugin()->sendGCSMotionReport(vehicle, report, GCSMotionPosition);
    QTRY_COMPARE_WITH_TIMEOUT(rover.firmware->followPositions.count(), 2, 10000);
    QCOMPARE(rover.firmware->followPositions.last().lat, 473977500);
}

// Two copters share one plugin, so the frame kind learned from a text must be stored with the
// vehicle that sent it.
void tst_FirmwareVehicles::coaxialFrameStaysWithItsVehicle()
{
    Station &first = _stations.emplace_back();
    Station &second = _stations.emplace_back();
    QVERIFY(_start(first, 17, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    QVERIFY(_start(second, 18, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    first.scripted().sendStatusText(QStringLiteral("Frame: COAX"));
    QTRY_VERIFY_WITH_TIMEOUT(first.vehicle()->coaxialMotors(), 10000);
    // Counts the texts the second vehicle has handled. Without this wait, the unchanged state of
    // the first vehicle could be read before the text had arrived.
    QSignalSpy secondTexts(second.vehicle(), &Vehicle::textMessageReceived);
    second.scripted().sendStatusText(QStringLiteral("Frame: QUAD"));
    QTRY_COMPARE_WITH_TIMEOUT(secondTexts.count(), 1, 10000);
    QVERIFY(first.vehicle()->coaxialMotors());
    QVERIFY(!second.vehicle()->coaxialMotors());
    // The frame kind is not fixed once learned: a later text from the same vehicle takes it back.
    first.scripted().sendStatusText(QStringLiteral("Frame: QUAD"));
    QTRY_VERIFY_WITH_TIMEOUT(!first.vehicle()->coaxialMotors(), 10000);
}

void tst_FirmwareVehicles::arduSub()
{
    Station &first = _stations.emplace_back();
    Station &second = _stations.emplace_back();
    QVERIFY(_start(first, 19, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE));
    QVERIFY(_start(second, 20, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE));

    // Fixed rates whatever the settings say, and no message intervals. (Each request is repeated
    // a few times, round robin.)
    QTRY_VERIFY_WITH_TIMEOUT(first.firmware->dataStreamRequests.count() >= 7, 10000);
    // Pairs of stream and rate in messages per second, in the order of sending.
    const QList<QPair<int, int>> expected = {{MAV_DATA_STREAM_RAW_SENSORS, 2}, {MAV_DATA_STREAM_EXTENDED_STATUS, 2},
                                             {MAV_DATA_STREAM_RC_CHANNELS, 2}, {MAV_DATA_STREAM_POSITION, 3},
                                             {MAV_DATA_STREAM_EXTRA1, 20}, {MAV_DATA_STREAM_EXTRA2, 10},
                                             {MAV_DATA_STREAM_EXTRA3, 3}};
    // The requests come round again, so just the first round of seven is compared.
    QCOMPARE(first.firmware->dataStreamRequests.mid(0, 7), expected);
    QCOMPARE(first.commands->receivedCount(MAV_CMD_SET_MESSAGE_INTERVAL), 0);
    QCOMPARE(first.vehicle()->flightModes().count(), 10);

    // The vehicle hands out its extra group by name and as the base type; the cast gives access to
    // the submarine's own values.
    auto *firstGroup = qobject_cast<APMSubmarineFactGroup *>(first.vehicle()->getFactGroup(QStringLiteral("apmSubInfo")));
    auto *secondGroup = qobject_cast<APMSubmarineFactGroup *>(second.vehicle()->getFactGroup(QStringLiteral("apmSubInfo")));
    // Two different objects, as two submarines may be connected together. With a single group in
    // the shared plugin, each would show the values of the other.
    QVERIFY(firstGroup && secondGroup && (firstGroup != secondGroup));
    QCOMPARE(firstGroup->rollPitchToggle()->rawValue().toInt(), 2);

    first.firmware->sendNamedValueFloat("CamTilt", 0.25f);
    // The names are matched with their case. If this one were taken, the tilt would end at 90 and
    // not at 25, which is 0.25 turned into percent.
    first.firmware->sendNamedValueFloat("camtilt", 0.9f);
    first.firmware->sendNamedValueFloat("TetherTrn", 3.0f);
    // Sent last and waited for first: once the distance is there, the values sent before it have
    // been handled and can be compared at once.
    first.firmware->sendRangefinder(4.5f);
    QTRY_COMPARE_WITH_TIMEOUT(firstGroup->rangefinderDistance()->rawValue().toDouble(), 4.5, 10000);
    QCOMPARE(firstGroup->cameraTilt()->rawValue().toDouble(), 25.0);
    QCOMPARE(firstGroup->tetherTurns()->rawValue().toDouble(), 3.0);
    // The other submarine shows only its own values.
    QVERIFY(std::isnan(secondGroup->cameraTilt()->rawValue().toDouble()));
    // The submarine plugin also relabels a value that belongs to the vehicle itself, the relative
    // altitude.
    QCOMPARE(first.vehicle()->altitudeRelative()->metaData()->shortDescription(), QStringLiteral("Depth"));
}

void tst_FirmwareVehicles::px4ModesAndGuidedActions()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 21, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    ScriptedVehicle &scripted = station.scripted();
    QCOMPARE(vehicle->flightMode(), QStringLiteral("Hold"));

    vehicle->setFlightMode(QStringLiteral("Position"));
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Position"), 10000);
    // PX4 modes go out as the SET_MODE message, unlike the ArduPilot test above, which finds none.
    // More than one is accepted, since the message has no acknowledgement of its own and may be
    // repeated.
    QVERIFY(scripted.receivedCount(MAVLINK_MSG_ID_SET_MODE) >= 1);

    // Take-off: accepted while disarmed, then the plugin arms.
    station.commands->script(MAV_CMD_NAV_TAKEOFF, {MAV_RESULT_ACCEPTED});
    vehicle->guidedModeTakeoff(10.0);
    // The order is the reverse of ArduPilot's: the take-off is accepted first and arming follows
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(scripted.armed(), 10000);
    const ScriptedVehicle::Command takeoff = station.commands->lastReceived(MAV_CMD_NAV_TAKEOFF);
    // PX4 is given the altitude above sea level, so the 10 m asked for are added to the current
    // AMSL altitude. ArduPilot was sent the height alone. A parameter left open is NaN.
    QCOMPARE(takeoff.params[6], static_cast<float>(vehicle->altitudeAMSL()->rawValue().toDouble() + 10.0));
    QVERIFY(std::isnan(takeoff.params[0]));

    // Reposition as COMMAND_INT only with the capability and firmware 1.12 or later.
    const QList<QPair<QPair<int, int>, bool>> rows = {{{1, 11}, false}, {{1, 12}, true}};
    for (const auto &row : rows) {
        // Added to the bits the vehicle already has. Both rows have the capability, so the version
        // is what decides between them: 1.11 sends the long form and 1.12 the COMMAND_INT form.
        vehicle->_setCapabilities(vehicle->capabilityBits() | MAV_PROTOCOL_CAPABILITY_COMMAND_INT);
        vehicle->setFirmwareVersion(row.first.first, row.first.second, 0);
        const int before = station.commands->receivedCount(MAV_CMD_DO_REPOSITION);
        // PX4 pauses by a reposition command, so this call is enough to see which form is used.
        vehicle->pauseVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(station.commands->receivedCount(MAV_CMD_DO_REPOSITION), before + 1, 10000);
        QCOMPARE(station.commands->lastReceived(MAV_CMD_DO_REPOSITION).isCommandInt, row.second);
        // The next row sends the same command again, so the answer to this one has to be in before
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION), 10000);
    }

    // Go-to without a known altitude sends nothing (a command sent would be pending at once).
    vehicle->altitudeAMSL()->setRawValue(qQNaN());
    // Called on the plugin directly to see its result. No events are handled between clearing the
    // altitude and this call, so telemetry cannot fill it in again.
    QVERIFY(!vehicle->firmwarePlugin()->guidedModeGotoLocation(vehicle, vehicle->coordinate(), 0));
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION));

    vehicle->guidedModeRTL(false);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Return"), 10000);
}

void tst_FirmwareVehicles::px4ExternalModesFromTheVehicle()
{
    Station &withExternal = _stations.emplace_back();
    Station &plain = _stations.emplace_back();
    QVERIFY(_start(withExternal, 24, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    QVERIFY(_start(plain, 25, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    // Main mode auto with sub mode 11, the first external one, which the built-in table does not
    // name.
    const uint32_t survey = PX4FirmwarePlugin::customMode(PX4FirmwarePlugin::MainAuto, 11);

    // One vehicle reports an external mode among its modes.
    ScriptedVehicleAutopilot *autopilot = ScriptedVehicleAutopilot::install(withExternal.scripted());
    // Added before the request below, as the vehicle reads this list out when the station asks for
    // its modes.
    autopilot->modes.append({QStringLiteral("Survey"), survey, 0, 0});
    Vehicle *vehicle = withExternal.vehicle();
    QSignalSpy updated(vehicle->standardModes(), &StandardModes::modesUpdated);
    vehicle->standardModes()->startRequest();
    QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 20000);
    // The external mode appears for the vehicle that reported it and not for the other, though
    // both use the same PX4 plugin.
    QVERIFY(vehicle->flightModes().contains(QStringLiteral("Survey")));
    QVERIFY(!plain.vehicle()->flightModes().contains(QStringLiteral("Survey")));

    vehicle->setFlightMode(QStringLiteral("Survey"));
    // Checks the vehicle first and then the station: the number has to reach the script, and the
    // name has to come back from its heartbeat.
    QTRY_COMPARE_WITH_TIMEOUT(withExternal.scripted().flightState().customMode, survey, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Survey"), 10000);

    // The other vehicle neither names nor sends that mode.
    QCOMPARE(plain.vehicle()->firmwarePlugin()->flightMode(plain.vehicle(), 1, survey), QStringLiteral("Unknown 1:%1").arg(survey));
    TestLogCapture log({QStringLiteral("API.MOXApplication.AppMessage")});
    // Taken before the refused request. It makes the refused mode visible later, as an extra
    // message beyond the expected one.
    const int before = plain.scripted().receivedCount(MAVLINK_MSG_ID_SET_MODE);
    plain.vehicle()->setFlightMode(QStringLiteral("Survey"));
    // The refusal is told inside the call, so no wait is needed.
    QVERIFY(log.contains(QStringLiteral("App message: Vehicle does not offer Survey flight mode.")));
    // The next mode change is the only one the vehicle gets.
    plain.vehicle()->setFlightMode(QStringLiteral("Position"));
    QTRY_COMPARE_WITH_TIMEOUT(plain.scripted().receivedCount(MAVLINK_MSG_ID_SET_MODE), before + 1, 10000);
    // The one message that arrived was for Position and not for the refused mode.
    QCOMPARE(plain.scripted().flightState().customMode, PX4FirmwarePlugin::customMode(PX4FirmwarePlugin::MainPosCtl, 0));
}

void tst_FirmwareVehicles::px4VersionWarning()
{
    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 22, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    // This data belongs to the vehicle and not to the plugin, so a warning given for one vehicle
    // does not silence it for another.
    auto *data = qobject_cast<PX4FirmwarePluginInstanceData *>(vehicle->firmwarePluginInstanceData());
    QVERIFY(data);
    // Sends a version message in which everything but the flight software version is zero. That
    // number has the major version in its top byte, then minor and patch, each one byte lower.
    const auto sendVersion = [&station](uint32_t flightSwVersion) {
        station.scripted().send([flightSwVersion](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
            const uint8_t custom[8] = {};
            const uint8_t uid2[18] = {};
            (void) mavlink_msg_autopilot_version_pack_chan(systemId, componentId, channel, message, 0, flightSwVersion, 0, 0, 0, custom, custom,
                                                           custom, 0, 0, 0, uid2);
        });
    };
    // The flag not being set proves something only after the message has been handled, so each
    // check waits for the count first.
    Delivered versions(vehicle, MAVLINK_MSG_ID_AUTOPILOT_VERSION);
    sendVersion((1u << 24) | (4u << 16) | (1u << 8));  // 1.4.1: fine
    QTRY_COMPARE_WITH_TIMEOUT(versions.messages.count(), 1, 10000);
    // The accepted version goes first, while the flag is still clear; the other order could not
    // show that 1.4.1 leaves it alone.
    QVERIFY(!data->versionNotified);
    sendVersion((1u << 24) | (4u << 16));  // 1.4.0: too old
    QTRY_COMPARE_WITH_TIMEOUT(versions.messages.count(), 2, 10000);
    QVERIFY(data->versionNotified);
}

void tst_FirmwareVehicles::stableFirmwareCheck()
{
    QTemporaryDir certDir;
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(TestCertificate::make(certDir, certificate, key), "openssl is installed by tools/install-deps.sh");
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Copied before the certificate is added, so that the guard can put back the untouched
    // configuration.
    const QSslConfiguration previous = ssl;
    ssl.addCaCertificate(certificate);
    // The default configuration applies to the whole process and is what makes the plugin's
    // download accept the test server's own certificate. The guard undoes it even when a failing
    // check leaves the function early.
    QSslConfiguration::setDefaultConfiguration(ssl);
    const auto restore = qScopeGuard([previous]() { QSslConfiguration::setDefaultConfiguration(previous); });

    HttpTestServer server;
    QVERIFY(server.listenTls(certificate, key));
    // The path must equal what the template below gives once %1 has been replaced by "Copter", the
    // folder for this vehicle.
    server.setRoute(QStringLiteral("/Copter/stable/Pixhawk1/git-version.txt"),
                    HttpTestServer::Response::ok("commit 0123abcd\nAPMVERSION: ArduCopter V4.6.2\n", "text/plain"));
    APMFirmwarePlugin::setLatestVersionFileUrlTemplate(server.url(QStringLiteral("/")).toString() + QStringLiteral("%1/stable/Pixhawk1/git-version.txt"));

    Station &station = _stations.emplace_back();
    QVERIFY(_start(station, 23, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR));
    Vehicle *vehicle = station.vehicle();
    const QString key_ = QStringLiteral("LastNotifiedStableFirmware/") + FirmwarePlugin::firmwareVehicleKey(vehicle);
    // Removes the whole group of notes. The settings outlast a test run, and a note from an
    // earlier run would keep the version from being announced.
    QSettings().remove(QStringLiteral("LastNotifiedStableFirmware"));
    // Each answer read is logged; the checks below wait for it instead of for a while.
    TestLogCapture read({QStringLiteral("FirmwarePlugin.FirmwarePlugin")});
    const QString readLine = QStringLiteral("Latest stable version = ");

    // A development build is never told.
    vehicle->setFirmwareVersion(4, 5, 7, FIRMWARE_VERSION_TYPE_DEV);
    vehicle->firmwarePlugin()->checkIfIsLatestStable(vehicle);
    // The checks below expect that nothing happens. They mean something only after the answer has
    // been read, so the log line is waited for first.
    QTRY_COMPARE_WITH_TIMEOUT(read.count(readLine), 1, 15000);
    QVERIFY(vehicle->newStableFirmwareVersion().isEmpty());
    // No note is stored for the development build, so a later change to an official build can
    // still be announced.
    QVERIFY(!QSettings().contains(key_));

    // An older official build learns the stable version; it is announced once.
    vehicle->setFirmwareVersion(4, 5, 7, FIRMWARE_VERSION_TYPE_OFFICIAL);
    vehicle->firmwarePlugin()->checkIfIsLatestStable(vehicle);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->newStableFirmwareVersion(), QStringLiteral("4.6.2"), 15000);
    // The note holds the announced version, and a later check can compare against it so that the
    // same version is not announced twice.
    QCOMPARE(QSettings().value(key_).toString(), QStringLiteral("4.6.2"));

    // A vehicle already on the stable version is left alone.
    vehicle->setNewStableFirmwareVersion(QString());
    // Equal to the served version, so there is nothing newer to tell. The name was cleared just
    // before, otherwise the empty check below would see the earlier result.
    vehicle->setFirmwareVersion(4, 6, 2, FIRMWARE_VERSION_TYPE_OFFICIAL);
    vehicle->firmwarePlugin()->checkIfIsLatestStable(vehicle);
    // The third answer in all: development build, older build and this one.
    QTRY_COMPARE_WITH_TIMEOUT(read.count(readLine), 3, 15000);
    QVERIFY(vehicle->newStableFirmwareVersion().isEmpty());

    // An unreadable answer is only logged.
    server.setRoute(QStringLiteral("/Copter/stable/Pixhawk1/git-version.txt"), HttpTestServer::Response::ok("no version here\n"));
    // The same capture under another name, so the warning is recorded from before the request on.
    TestLogCapture &log = read;
    vehicle->setFirmwareVersion(4, 5, 7, FIRMWARE_VERSION_TYPE_OFFICIAL);
    vehicle->firmwarePlugin()->checkIfIsLatestStable(vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Unable to parse version info from file"), QtWarningMsg), 15000);

    // True when the first version is newer than the second. An empty second string, as when
    // nothing was announced yet, counts as older. Equal versions give false, which is what keeps
    // an announcement from being repeated.
    QVERIFY(FirmwarePlugin::compareVersionStrings(QStringLiteral("4.6.2"), QString()));
    QVERIFY(!FirmwarePlugin::compareVersionStrings(QStringLiteral("4.6.2"), QStringLiteral("4.6.2")));
    QVERIFY(FirmwarePlugin::compareVersionStrings(QStringLiteral("4.6.3"), QStringLiteral("4.6.2")));
}

// Makes an application without windows; its event loop drives the UDP links, the timers and the
// HTTPS server of these tests.
QTEST_GUILESS_MAIN(tst_FirmwareVehicles)
#include "tst_FirmwareVehicles.moc"
