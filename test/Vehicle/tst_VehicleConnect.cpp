// End-to-end tests of the vehicle over UDP against the scripted vehicle with its protocols:
// the initial-connect sequence, flight modes, commands and guided actions, message intervals,
// manual control from another thread and the QML interface.

#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "InitialConnectStateMachine.h"
#include "MessageIntervalManager.h"
#include "ParameterManager.h"
#include "MissionManager.h"
#include "PlanManager.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "StandardModes.h"
#include "TestLogCapture.h"
#include "VehicleTestSupport.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>

namespace tst_VehicleConnect_helpers {

// A firmware plugin for an autopilot type no real plugin serves: it claims every guided
// capability and sends plain commands, so that the vehicle's gates and fixed commands can be
// checked at the scripted vehicle.
class GuidedTestPlugin : public FirmwarePlugin
{
public:
    bool hasCapabilities(const Vehicle *, uint32_t) const override { return true; }
    bool missionHasHomeItem() const override { return false; }
    void guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative) override
    {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF, true, 0, 0, 0, 0, 0, 0,
                                 static_cast<float>(altitudeRelative));
    }
    bool guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &coord, double) override
    {
        vehicle->sendCommandInt(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL, true, -1, 0, 0, 0, coord.latitude(),
                                coord.longitude(), 20);
        return true;
    }
};

class GuidedTestPluginFactory : public FirmwarePluginFactory
{
public:
    static constexpr MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_SMACCMPILOT;
    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE) override
    {
        return (autopilotType == autopilot) ? &_plugin : nullptr;
    }
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {autopilot}; }

private:
    GuidedTestPlugin _plugin;
};

/// The answers to one command among every result a mavCommandResult spy saw: the vehicle's own
/// requests (stream rates and the like) are answered in between a test's commands.
QList<QList<QVariant>> resultsOf(const QSignalSpy &results, MAV_CMD command)
{
    QList<QList<QVariant>> own;
    for (const QList<QVariant> &arguments : results) {
        if (arguments[2].toInt() == int(command)) {
            own.append(arguments);
        }
    }
    return own;
}

} // namespace tst_VehicleConnect_helpers

using namespace tst_VehicleConnect_helpers;
using VehicleTestSupport::LinkedVehicle;

class tst_VehicleConnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectSequence_data();
    void connectSequence();
    void connectSequenceSilentVehicle();
    void flightModeChange();
    void commandsThroughTheQueue();
    void guidedActions();
    void coordinateValidTurnsOnlyWithTheValidity();
    void messageIntervals();
    void manualControlFromAnotherThread();
    void qmlInterface();
    void linkDropsDuringConnect();
    void badInput();

private:
    bool _startVehicle(uint8_t autopilot, bool withProtocols = true, int params = 40, int missionItems = 3);

    LinkedVehicle _linked;
    ScriptedVehicleCommands *_commands = nullptr;
    ScriptedVehicleAutopilot *_autopilot = nullptr;
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleMission *_mission = nullptr;
};

void tst_VehicleConnect::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VehicleConnect");
    // Registered here, not at load time: the other tests of this program see only the real
    // firmware families.
    static GuidedTestPluginFactory guidedTestPluginFactory;
}

void tst_VehicleConnect::init()
{
    Vehicle::setInitialConnectEnabled(true);
}

void tst_VehicleConnect::cleanup()
{
    _commands = nullptr;
    _autopilot = nullptr;
    _params = nullptr;
    _mission = nullptr;
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = LinkedVehicle();
    Vehicle::setInitialConnectEnabled(false);
}

bool tst_VehicleConnect::_startVehicle(uint8_t autopilot, bool withProtocols, int params, int missionItems)
{
    ScriptedVehicle::Options options;
    options.systemId = 7;
    options.autopilot = autopilot;
    options.heartbeatIntervalMs = 200;
    // The protocols are installed before the first heartbeat reaches the station.
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    if (withProtocols) {
        _commands = ScriptedVehicleCommands::install(*scripted);
        (void) ScriptedVehicleMessages::install(*scripted);
        _autopilot = ScriptedVehicleAutopilot::install(*scripted);
        _params = ScriptedVehicleParameters::install(*scripted);
        _params->addDefaultParameters(params);
        _mission = ScriptedVehicleMission::install(*scripted);
        _mission->addWaypoints(missionItems);
    }
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Connect test link"));
    if (!_linked.config) {
        return false;
    }
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    if (!scripted->startUdp(stationPort)) {
        return false;
    }
    _linked.scripted = std::move(scripted);
    _linked.scripted->sendHeartbeat();
    if (!QTest::qWaitFor([]() { return MultiVehicleManager::instance()->getVehicleById(7) != nullptr; }, 10000)) {
        return false;
    }
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(7);
    // No FTP server on this vehicle: the parameter file and component information requests
    // that open the connect sequence go unanswered. Short waits for them and for the list
    // request that follows each round; the other timings as they are.
    VehicleTestSupport::shortenUnansweredFtp(_linked.vehicle);
    _linked.vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs, ParameterManager::paramResponseTimeoutMs);
    return true;
}

void tst_VehicleConnect::connectSequence_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QString>("gitHash");
    // The scripted autopilot's custom version bytes are 12 34 56 78 9a bc de f0: PX4 reads them as
    // a number, last byte first; ArduPilot's are text, and bytes that are not text show as hex.
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << QStringLiteral("4.5.7") << QStringLiteral("123456789abcdef0");
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << QStringLiteral("1.15.2") << QStringLiteral("f0debc9a78563412");
}

// The whole sequence in order against a cooperative vehicle: version and capabilities, modes,
// parameters, mission with its items, fence and rally, then one initialConnectComplete, with a
// load progress that never goes down.
void tst_VehicleConnect::connectSequence()
{
    QFETCH(int, autopilot);
    QFETCH(QString, versionText);
    QFETCH(QString, gitHash);

    QVERIFY(_startVehicle(static_cast<uint8_t>(autopilot), true, 40, 3));
    Vehicle *vehicle = _linked.vehicle;
    QSignalSpy complete(vehicle, &Vehicle::initialConnectComplete);
    // The recorders live as long as this function: the vehicle outlives it until cleanup, and a
    // late progress step must not reach the lists once they are gone.
    QObject recorders;
    QList<float> progress;
    (void) connect(vehicle, &Vehicle::loadProgressChanged, &recorders, [&progress](float value) { progress.append(value); });
    QList<QString> states;
    (void) connect(vehicle->initialConnectStateMachine(), &MOXStateMachine::currentStateNameChanged, &recorders,
                   [&states, vehicle]() { states.append(vehicle->initialConnectStateMachine()->currentStateName()); });

    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 30000);
    QVERIFY(vehicle->isInitialConnectComplete());
    QVERIFY(vehicle->capabilitiesKnown());
    QVERIFY(vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_MISSION_FENCE);
    QCOMPARE(QStringLiteral("%1.%2.%3").arg(vehicle->firmwareMajorVersion()).arg(vehicle->firmwareMinorVersion()).arg(vehicle->firmwarePatchVersion()),
             versionText);
    QCOMPARE(vehicle->vehicleUIDStr(), QStringLiteral("01:02:03:04:05:06:07:08"));
    QCOMPARE(vehicle->gitHash(), gitHash);
    QVERIFY(vehicle->parameterManager()->parametersReady());
    QCOMPARE(vehicle->parameterManager()->parameterNames(-1).count(), 40);
    QCOMPARE(vehicle->missionManager()->missionItems().count(), 3);
    QVERIFY(vehicle->initialPlanRequestComplete());
    QVERIFY(!vehicle->flightModes().isEmpty());

    // The steps ran in the announced order.
    QStringList order;
    for (const QString &state : std::as_const(states)) {
        if (!state.isEmpty() && (order.isEmpty() || order.last() != state)) {
            order.append(state);
        }
    }
    const QStringList expected = {QStringLiteral("RequestAutopilotVersion"), QStringLiteral("RequestStandardModes"),
                                  QStringLiteral("RequestCompInfo"), QStringLiteral("RequestParameters"), QStringLiteral("RequestMission"),
                                  QStringLiteral("RequestGeoFence"), QStringLiteral("RequestRallyPoints")};
    for (int i = 0, j = 0; i < expected.count(); ++i) {
        j = static_cast<int>(order.indexOf(expected.at(i), j));
        QVERIFY2(j >= 0, qPrintable(expected.at(i) + QStringLiteral(" missing or out of order: ") + order.join(QLatin1Char(','))));
    }
    for (int i = 1; i < progress.count(); ++i) {
        if (progress.at(i) != 0.0f) {  // 0 marks the end of the run
            QVERIFY2(progress.at(i) >= progress.at(i - 1), "load progress went down");
        }
    }

    // Nothing more arrives later.
    QTest::qWait(300);
    QCOMPARE(complete.count(), 1);
}

// A vehicle that refuses AUTOPILOT_VERSION, offers no modes and whose autopilot never sends
// parameters: every step ends within its bound and the sequence completes with assumed
// capabilities.
void tst_VehicleConnect::connectSequenceSilentVehicle()
{
    QVERIFY(_startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, true, 10, 0));
    _autopilot->answerAutopilotVersion = false;
    _autopilot->modes.clear();
    _params->silent = true;
    Vehicle *vehicle = _linked.vehicle;
    vehicle->parameterManager()->setTiming(300, 300, 300);
    QSignalSpy complete(vehicle, &Vehicle::initialConnectComplete);
    QSignalSpy failed(vehicle->parameterManager(), &ParameterManager::initialParametersRequestFailed);

    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 45000);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!vehicle->parameterManager()->parametersReady());
    QCOMPARE(vehicle->capabilityBits(), InitialConnectStateMachine::assumedCapabilitiesArduPilotPX4);
    // The list was asked for a bounded number of times: ArduPilot is first asked for its
    // parameter file over MAVLink FTP, so some of the attempts are file requests.
    const int listRequests = _linked.scripted->receivedCount(MAVLINK_MSG_ID_PARAM_REQUEST_LIST);
    QVERIFY2((listRequests >= 1) && (listRequests <= 1 + ParameterManager::initialRequestRetries), qPrintable(QString::number(listRequests)));
    QVERIFY(_linked.scripted->receivedCount(MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) >= 1);
    QVERIFY(vehicle->isInitialConnectComplete());
}

// Flight modes announced with AVAILABLE_MODES can be set; the generic plugin sends SET_MODE and
// the heartbeat's new custom mode names the mode.
void tst_VehicleConnect::flightModeChange()
{
    QVERIFY(_startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->isInitialConnectComplete() && vehicle->initialPlanRequestComplete(), 30000);
    QVERIFY(vehicle->flightModes().contains(QStringLiteral("Guided")));
    QVERIFY(vehicle->flightModeSetAvailable());

    // ArduPilot changes mode by MAV_CMD_DO_SET_MODE; SET_MODE is counted as well.
    int modeRequests = 0;
    QList<float> requestedCustomModes;
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [&modeRequests, &requestedCustomModes](ScriptedVehicle &, const mavlink_message_t &message) {
        if (mavlink_msg_command_long_get_command(&message) == MAV_CMD_DO_SET_MODE) {
            ++modeRequests;
            requestedCustomModes.append(mavlink_msg_command_long_get_param2(&message));
        }
    });
    const auto modeRequestCount = [&]() { return modeRequests + _linked.scripted->receivedCount(MAVLINK_MSG_ID_SET_MODE); };

    QSignalSpy modeChanged(vehicle, &Vehicle::flightModeChanged);
    vehicle->setProperty("flightMode", QStringLiteral("Guided"));
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Guided"), 10000);
    QCOMPARE(_linked.scripted->flightState().customMode, 4u);
    QVERIFY(modeRequestCount() >= 1);

    // An unknown name sends nothing: the next mode asked for is the only request that arrives
    // (the link keeps the order, so a request for the unknown name would have come first).
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_SET_MODE), 10000);
    const int before = modeRequestCount();
    const qsizetype commandsBefore = requestedCustomModes.count();
    vehicle->setFlightMode(QStringLiteral("NoSuchMode"));
    vehicle->setFlightMode(QStringLiteral("RTL"));
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("RTL"), 10000);
    QVERIFY(modeRequestCount() > before);
    QCOMPARE(_linked.scripted->receivedCount(MAVLINK_MSG_ID_SET_MODE), before - commandsBefore);
    for (qsizetype i = commandsBefore; i < requestedCustomModes.count(); ++i) {
        QCOMPARE(requestedCustomModes.at(i), static_cast<float>(_linked.scripted->flightState().customMode));
    }
}

// Commands go through the queue: accepted, refused, in progress (which stops resends) and
// unanswered (resent, then reported once).
void tst_VehicleConnect::commandsThroughTheQueue()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    // Answers get a generous wait here (the vehicle's final answer after IN_PROGRESS comes a
    // fixed delay later, however loaded the machine); the silent case below shortens it.
    vehicle->mavCommandQueue()->setTiming(100, 10000, 10000);
    QSignalSpy results(vehicle, &Vehicle::mavCommandResult);

    // Arming through the property.
    vehicle->setProperty("armed", true);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    const ScriptedVehicle::Command arm = _commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM);
    QCOMPARE(arm.params[0], 1.0f);
    QCOMPARE(arm.confirmation, 0);

    // IN_PROGRESS: one send, then the final result.
    _commands->script(MAV_CMD_DO_PAUSE_CONTINUE, {MAV_RESULT_IN_PROGRESS}, MAV_RESULT_ACCEPTED);
    results.clear();
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_PAUSE_CONTINUE, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, MAV_CMD_DO_PAUSE_CONTINUE).count(), 1, 10000);
    QCOMPARE(resultsOf(results, MAV_CMD_DO_PAUSE_CONTINUE).at(0).at(3).toInt(), int(MAV_RESULT_ACCEPTED));
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_PAUSE_CONTINUE), 1);

    // Denied and unsupported are results of one send.
    _commands->script(MAV_CMD_DO_GRIPPER, {MAV_RESULT_DENIED});
    results.clear();
    vehicle->sendGripperAction(GRIPPER_ACTION_GRAB);
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, MAV_CMD_DO_GRIPPER).count(), 1, 10000);
    QCOMPARE(resultsOf(results, MAV_CMD_DO_GRIPPER).at(0).at(3).toInt(), int(MAV_RESULT_DENIED));

    // A silent vehicle: a command that may be retried is resent, then reported as not answered,
    // once; a second identical command while the first waits is refused as a duplicate.
    const int silent = ScriptedVehicleCommands::noAnswer;
    vehicle->mavCommandQueue()->setTiming(100, 300, 300);
    _commands->script(MAV_CMD_REQUEST_MESSAGE, {silent, silent, silent, silent});
    results.clear();
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_ATTITUDE);
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_REQUEST_MESSAGE, false, MAVLINK_MSG_ID_ATTITUDE);
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, MAV_CMD_REQUEST_MESSAGE).count(), 2, 15000);
    QCOMPARE(resultsOf(results, MAV_CMD_REQUEST_MESSAGE).at(0).at(4).toInt(), int(VehicleTypes::DuplicateCommand));
    QCOMPARE(resultsOf(results, MAV_CMD_REQUEST_MESSAGE).at(1).at(4).toInt(), int(VehicleTypes::NoResponseToCommand));
    QCOMPARE(_commands->receivedCount(MAV_CMD_REQUEST_MESSAGE), 3);
    QTest::qWait(500);
    QCOMPARE(resultsOf(results, MAV_CMD_REQUEST_MESSAGE).count(), 2);
}

// Guided actions through a plugin that supports them, and the fixed commands.
void tst_VehicleConnect::guidedActions()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(GuidedTestPluginFactory::autopilot));
    Vehicle *vehicle = _linked.vehicle;
    vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_COMMAND_INT | MAV_PROTOCOL_CAPABILITY_MAVLINK2);
    _linked.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);

    // The vehicle may report its new armed state before it answers the command, and the queue
    // refuses a second ARM_DISARM while one waits for its answer: each arming step below waits
    // for the answer as well as for the state.
    QSignalSpy results(vehicle, &Vehicle::mavCommandResult);
    vehicle->setProperty("armed", true);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, MAV_CMD_COMPONENT_ARM_DISARM).count(), 1, 10000);
    vehicle->guidedModeTakeoff(25);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_NAV_TAKEOFF), 1, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_NAV_TAKEOFF).params[6], 25.0f);

    // Orbit goes as COMMAND_INT with the centre in degrees * 1e7 and yaw behaviour 5.
    const QGeoCoordinate centre(47.4, 8.55, 500);
    vehicle->guidedModeOrbit(centre, 40, 520);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_ORBIT), 1, 10000);
    const ScriptedVehicle::Command orbit = _commands->lastReceived(MAV_CMD_DO_ORBIT);
    QVERIFY(orbit.isCommandInt);
    QCOMPARE(orbit.x, 474000000);
    QCOMPARE(orbit.y, 85500000);
    QCOMPARE(orbit.params[0], 40.0f);
    QCOMPARE(orbit.params[2], 5.0f);

    // Go to: within the limit the plugin is asked, beyond it nothing is sent.
    QVERIFY(vehicle->guidedModeGotoLocation(vehicle->coordinate().atDistanceAndAzimuth(100, 90)));
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_REPOSITION), 1, 10000);
    QVERIFY(!vehicle->guidedModeGotoLocation(vehicle->coordinate().atDistanceAndAzimuth(100000, 90)));
    QVERIFY(!vehicle->guidedModeGotoLocation(QGeoCoordinate()));

    // Current mission item: the plugin keeps no home item, so item 1 is sent as 0; item 0 would
    // wrap to 65535 and is not sent.
    vehicle->setCurrentMissionSequence(1);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_SET_MISSION_CURRENT), 1, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_DO_SET_MISSION_CURRENT).params[0], 0.0f);
    // Item 0 is not sent: the next item asked for is the only command that follows.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_SET_MISSION_CURRENT), 10000);
    vehicle->setCurrentMissionSequence(0);
    vehicle->setCurrentMissionSequence(2);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_SET_MISSION_CURRENT), 2, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_DO_SET_MISSION_CURRENT).params[0], 1.0f);

    // Emergency stop and force arm carry their magic numbers.
    vehicle->emergencyStop();
    QTRY_VERIFY_WITH_TIMEOUT(_commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[1] == 21196.0f, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, MAV_CMD_COMPONENT_ARM_DISARM).count(), 2, 10000);
    vehicle->forceArm();
    QTRY_VERIFY_WITH_TIMEOUT(_commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[1] == 2989.0f, 10000);

    // Change of VTOL state is sent only when it differs from the vehicle's (checked once the
    // estimator origin below, asked later, has arrived).
    vehicle->setVtolInFwdFlight(false);

    // The estimator origin falls back to SET_GPS_GLOBAL_ORIGIN once the command is unsupported,
    // with a real time in time_usec.
    _commands->script(MAV_CMD_DO_SET_GLOBAL_ORIGIN, {MAV_RESULT_UNSUPPORTED});
    vehicle->setEstimatorOrigin(centre);
    QTRY_COMPARE_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_SET_GPS_GLOBAL_ORIGIN), 1, 10000);
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid == MAVLINK_MSG_ID_SET_GPS_GLOBAL_ORIGIN) {
            mavlink_set_gps_global_origin_t origin;
            mavlink_msg_set_gps_global_origin_decode(&message, &origin);
            QCOMPARE(origin.latitude, 474000000);
            QVERIFY(origin.time_usec > 0);
        }
    }
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_VTOL_TRANSITION), 0);
}

// Rates set with SET_MESSAGE_INTERVAL are read back; a slow stream keeps its interval.
void tst_VehicleConnect::coordinateValidTurnsOnlyWithTheValidity()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(GuidedTestPluginFactory::autopilot));
    Vehicle *vehicle = _linked.vehicle;
    ScriptedVehicle &scripted = *_linked.scripted;
    QCOMPARE(vehicle->coordinateValid(), false);
    QSignalSpy validity(vehicle, &Vehicle::coordinateValidChanged);
    QSignalSpy displayed(vehicle, &Vehicle::displayedCoordinateChanged);
    const auto sendPosition = [&scripted](int32_t latitude, int32_t longitude) {
        scripted.send([&](auto systemId, auto componentId, auto channel, mavlink_message_t *message) {
            (void) mavlink_msg_global_position_int_pack_chan(uint8_t(systemId), uint8_t(componentId), uint8_t(channel), message, 1000,
                                                             latitude, longitude, 0, 0, 0, 0, 0, UINT16_MAX);
        });
    };
    // Three positions: valid once, each one displayed.
    for (int i = 0; i < 3; ++i) {
        const int before = displayed.count();
        sendPosition(473977420 + i * 100, 85455940);
        QTRY_VERIFY_WITH_TIMEOUT(displayed.count() > before, 10000);
    }
    QCOMPARE(vehicle->coordinateValid(), true);
    QCOMPARE(validity.count(), 1);
    // INT32_MAX is MAVLink's "unknown" latitude and longitude.
    sendPosition(INT32_MAX, INT32_MAX);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->coordinateValid(), false, 10000);
    QCOMPARE(validity.count(), 2);
    QVERIFY(!vehicle->coordinate().isValid());
    sendPosition(473977420, 85455940);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->coordinateValid(), true, 10000);
    QCOMPARE(validity.count(), 3);
}

void tst_VehicleConnect::messageIntervals()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(MAV_AUTOPILOT_PX4));
    Vehicle *vehicle = _linked.vehicle;
    MessageIntervalManager *intervals = vehicle->messageIntervalManager();
    QSignalSpy changed(vehicle, &Vehicle::mavlinkMsgIntervalsChanged);

    intervals->setMessageInterval(1, MAVLINK_MSG_ID_ATTITUDE, 50);
    QTRY_VERIFY_WITH_TIMEOUT(intervals->hasInterval(1, MAVLINK_MSG_ID_ATTITUDE), 10000);
    QCOMPARE(intervals->interval(1, MAVLINK_MSG_ID_ATTITUDE).intervalUs, 20000);
    QCOMPARE(intervals->rate(1, MAVLINK_MSG_ID_ATTITUDE), 50);

    // A stream slower than 1 Hz is not stored as 0 (which would read as "default rate").
    intervals->setMessageInterval(1, MAVLINK_MSG_ID_SYS_STATUS, 1.0 / 3.0);
    QTRY_VERIFY_WITH_TIMEOUT(intervals->hasInterval(1, MAVLINK_MSG_ID_SYS_STATUS), 10000);
    QCOMPARE(intervals->interval(1, MAVLINK_MSG_ID_SYS_STATUS).intervalUs, 3000000);
    QVERIFY(intervals->rate(1, MAVLINK_MSG_ID_SYS_STATUS) != 0);
    QVERIFY(qAbs(intervals->interval(1, MAVLINK_MSG_ID_SYS_STATUS).rateHz - 1.0 / 3.0) < 1e-6);

    // A component that cannot answer is not asked again.
    intervals->requestMessageInterval(42, MAVLINK_MSG_ID_ATTITUDE);
    QTRY_VERIFY_WITH_TIMEOUT(intervals->isUnanswerable(42, MAVLINK_MSG_ID_ATTITUDE), 15000);
}

// MANUAL_CONTROL from a second thread: every call leaves, the sent counter stays exact.
void tst_VehicleConnect::manualControlFromAnotherThread()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(MAV_AUTOPILOT_PX4, false));
    Vehicle *vehicle = _linked.vehicle;
    const uint sentBefore = vehicle->messagesSent();
    constexpr int count = 200;
    const float nan = std::nanf("");
    std::thread joystick([vehicle, nan]() {
        for (int i = 0; i < count; ++i) {
            vehicle->sendJoystickDataThreadSafe(0.5f, -1.0f, 0.0005f, 1.0f, 0x3, 0, nan, nan, nan, nan, nan, nan, nan, 0.25f);
        }
    });
    // The GUI thread sends meanwhile too.
    for (int i = 0; i < 20; ++i) {
        vehicle->requestDataStream(MAV_DATA_STREAM_ALL, 4);
    }
    joystick.join();
    QTRY_COMPARE_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_MANUAL_CONTROL), count, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->messagesSent() >= sentBefore + count, 5000);

    mavlink_manual_control_t control{};
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid == MAVLINK_MSG_ID_MANUAL_CONTROL) {
            mavlink_msg_manual_control_decode(&message, &control);
        }
    }
    QCOMPARE(control.x, -1000);  // pitch
    QCOMPARE(control.y, 500);    // roll
    QCOMPARE(control.r, 0);      // yaw 0.0005 truncates to 0
    QCOMPARE(control.z, 1000);
    QCOMPARE(control.buttons, 0x3);
    QCOMPARE(control.enabled_extensions, 0x80);  // only aux6
    QCOMPARE(control.aux6, 250);

    // Aux RC override: only the sixth channel, then one release.
    std::array<uint16_t, 6> values{0, 0, 0, 0, 0, 1800};
    std::array<bool, 6> enabled{false, false, false, false, false, true};
    vehicle->sendJoystickAuxRcOverrideThreadSafe(values, enabled, true);
    vehicle->sendJoystickAuxRcOverrideThreadSafe(values, enabled, false);
    vehicle->sendJoystickAuxRcOverrideThreadSafe(values, enabled, false);
    // A later override is the third message: the second release was never sent.
    std::array<uint16_t, 6> later{0, 0, 0, 0, 0, 1700};
    vehicle->sendJoystickAuxRcOverrideThreadSafe(later, enabled, true);
    QTRY_COMPARE_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE), 3, 10000);
    QList<mavlink_rc_channels_override_t> overrides;
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid == MAVLINK_MSG_ID_RC_CHANNELS_OVERRIDE) {
            mavlink_rc_channels_override_t decoded;
            mavlink_msg_rc_channels_override_decode(&message, &decoded);
            overrides.append(decoded);
        }
    }
    QCOMPARE(overrides.at(0).chan10_raw, 1800);
    QCOMPARE(overrides.at(0).chan9_raw, 65534);
    QCOMPARE(overrides.at(0).chan5_raw, 0);
    QCOMPARE(overrides.at(1).chan10_raw, 65534);
    QCOMPARE(overrides.at(2).chan10_raw, 1700);
}

// An offscreen QML file binds the vehicle's interface and follows its changes.
void tst_VehicleConnect::qmlInterface()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _linked.vehicle;
    _linked.scripted->setArmed(true);
    _linked.scripted->flightState().relativeAltitude = 12.0;
    _linked.scripted->flightState().targetRelativeAltitude = 12.0;
    _linked.scripted->sendHeartbeat();
    _linked.scripted->sendTelemetry();

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("testVehicle"), vehicle);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            property bool armed: testVehicle.armed
            property string flightMode: testVehicle.flightMode
            property real latitude: testVehicle.coordinate.latitude
            property real altitude: testVehicle.altitudeRelative.rawValue
            property bool multiRotor: testVehicle.multiRotor
            property string firmware: testVehicle.firmwareTypeString
            property bool paramsReady: testVehicle.parameterManager.parametersReady
            property int groups: testVehicle.telemetryFactGroupNames.length
            property bool guided: testVehicle.supports.guidedMode
            property bool complete: testVehicle.initialConnectComplete
            property int checkList: testVehicle.checkListState
        })",
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(object->property("armed").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(object->property("latitude").toDouble() - 47.397742) < 1e-4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(object->property("altitude").toDouble() - 12.0) < 0.5, 10000);
    QCOMPARE(object->property("multiRotor").toBool(), true);
    QCOMPARE(object->property("firmware").toString(), QStringLiteral("ArduPilot"));
    QCOMPARE(object->property("complete").toBool(), true);

    QSignalSpy checkListChanged(vehicle, &Vehicle::checkListStateChanged);
    vehicle->setCheckListState(Vehicle::CheckListPassed);
    vehicle->setCheckListState(Vehicle::CheckListPassed);
    QCOMPARE(checkListChanged.count(), 2);
    QCOMPARE(object->property("checkList").toInt(), int(Vehicle::CheckListPassed));

    _linked.scripted->setArmed(false);
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!object->property("armed").toBool(), 10000);
}

// The link goes away while the vehicle is still connecting: the vehicle is removed cleanly and
// the sequence ends without a completion signal.
void tst_VehicleConnect::linkDropsDuringConnect()
{
    QVERIFY(_startVehicle(MAV_AUTOPILOT_PX4, true, 400, 0));
    QPointer<Vehicle> vehicle = _linked.vehicle;
    QSignalSpy complete(vehicle.data(), &Vehicle::initialConnectComplete);
    QSignalSpy removed(MultiVehicleManager::instance(), &MultiVehicleManager::vehicleRemoved);
    // Stop half-way through the parameters.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->loadProgress() > 0.0, 20000);
    _linked.scripted->stop();
    LinkManager::instance()->disconnectAllLinks();
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.isNull(), 15000);
    QCOMPARE(complete.count(), 0);
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 0);
}

// Out-of-range fields, unknown modes and a vehicle that changes its autopilot type: logged, no
// crash, the vehicle keeps working.
void tst_VehicleConnect::badInput()
{
    Vehicle::setInitialConnectEnabled(false);
    QVERIFY(_startVehicle(MAV_AUTOPILOT_ARDUPILOTMEGA, false));
    Vehicle *vehicle = _linked.vehicle;
    ScriptedVehicle &scripted = *_linked.scripted;

    // An unknown custom mode is shown as unknown (the ArduPilot plugin's own wording).
    scripted.flightState().customMode = 0xDEAD;
    scripted.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flightMode(), QStringLiteral("Unknown"), 10000);

    // AVAILABLE_MODES_MONITOR and MESSAGE_INTERVAL with extreme values.
    scripted.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_message_interval_pack_chan(s, c, ch, m, UINT16_MAX, INT32_MIN);
    });
    scripted.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_orbit_execution_status_pack_chan(s, c, ch, m, 0, std::nanf(""), MAV_FRAME_GLOBAL, INT32_MAX, INT32_MIN, 1e30f);
    });
    // LOGGING_DATA with a length beyond its buffer is dropped.
    QSignalSpy logData(vehicle, &Vehicle::mavlinkLogData);
    scripted.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        const uint8_t data[249] = {};
        (void) mavlink_msg_logging_data_pack_chan(s, c, ch, m, 255, 190, 7, 250, 0, data);
    });
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->messageIntervalManager()->hasInterval(1, UINT16_MAX), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->orbitActive(), 10000);
    QCOMPARE(logData.count(), 0);

    // The autopilot type changes mid-session: the vehicle keeps its firmware and says so. The
    // vehicle's own timed heartbeats go on with the unknown mode, so the mode the foreign heartbeat
    // brought is caught as it is taken, not read afterwards.
    const int firmwareType = vehicle->firmwareType();
    TestLogCapture log;
    QList<uint32_t> modesTaken;
    QObject modeWatch;
    (void) connect(vehicle, &Vehicle::flightModeChanged, &modeWatch, [&modesTaken, vehicle]() { modesTaken.append(vehicle->customMode()); });
    scripted.send([](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_heartbeat_pack_chan(s, c, ch, m, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_PX4, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0,
                                               MAV_STATE_STANDBY);
    });
    QTRY_VERIFY_WITH_TIMEOUT(modesTaken.contains(0u), 10000);
    QCOMPARE(vehicle->firmwareType(), firmwareType);
    QCOMPARE(log.count(QStringLiteral("now reports autopilot type")), 1);
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 1);
}

QTEST_GUILESS_MAIN(tst_VehicleConnect)
#include "tst_VehicleConnect.moc"
