// The vehicle's own services against the scripted vehicle: the motor count of a submarine's
// frame, ArduPilot without an arming step (ARMING_REQUIRE 0), the end of the operator-control
// lock-out on CONTROL_STATUS, the parameter-ready state of the active vehicle, the SYS_STATUS
// sensor list, images of the image transmission protocol, the tuning rates sent one at a time,
// camera trigger points, the spoken battery warning, the known-camera list and the link
// figures reaching QML in display turns.

#include "CameraMetaData.h"
#include "DisplayUpdates.h"
#include "FirmwarePlugin.h"
#include "ImageProtocolManager.h"
#include "MAVLinkStreamConfig.h"
#include "MOXImageProvider.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "SysStatusSensorInfo.h"
#include "TelemetryListModels.h"
#include "TestLogCapture.h"
#include "VehicleTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// Drives a real Vehicle through a link of its own with messages from a scripted peer and checks
// what the station then reports. Each test gets its vehicle from _start(), which returns once the
// vehicle manager knows the system id, and loads the parameters itself if its check depends on
// them. Messages arrive asynchronously, so a check either waits for the change it expects, or
// follows _sync() when it expects that nothing more happened. _linked owns the links and scripted
// peers, and cleanup() drops them, so a pointer from _start() is good only within one test.
class tst_VehicleCoreWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function and also after each data row, so a row does not
    // inherit vehicles from the row before it.
    void cleanup();

    // Qt Test pairs a test with its table by the _data suffix; renaming one without the other
    // leaves the test with no rows to fetch.
    void motorCountFromFrameConfig_data();
    void motorCountFromFrameConfig();
    void armingRequireZero_data();
    void armingRequireZero();
    void armingRequireFollowsItsValue();
    void controlStatusEndsRequestLockout();
    void parameterReadyFollowsActiveVehicle();
    void sensorListFromSysStatus();
    void flowImages();
    void tuningRatesOneAtATime();
    void cameraTriggerPoints();
    void batteryWarningNamesBattery_data();
    void batteryWarningNamesBattery();
    void staticCameraList();
    void firmwareInstanceDataGoesAway();
    void linkFiguresReachQmlInTurns();

private:
    /// A scripted vehicle with commands, message rates, parameters and an FTP server (the
    /// parameter pack), connected on a link of its own.
    VehicleTestSupport::LinkedVehicle *_start(uint32_t systemId, uint8_t autopilot, uint8_t mavType,
                                              const QList<ScriptedVehicleParameters::Param> &extraParams = {});
    // Waits on the ready state, not on a signal, and returns false after 45 s without it.
    static bool _loadParameters(Vehicle *vehicle);
    static void _sendSysStatus(ScriptedVehicle &scripted, uint32_t present, uint32_t enabled, uint32_t health);
    static void _sendHeartbeat(ScriptedVehicle &scripted, bool armed);
    /// Sends an ATTITUDE with a roll of its own behind what was sent before and waits until the
    /// vehicle has it: everything before it has been handled then (loopback keeps the order).
    static bool _sync(VehicleTestSupport::LinkedVehicle &linked);

    // Held by unique_ptr so that the pointers _start() gave out survive growth of the vector:
    // parameterReadyFollowsActiveVehicle() still uses its first vehicle after adding a second.
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> _linked;
};

void tst_VehicleCoreWiring::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VehicleCoreWiring");
}

void tst_VehicleCoreWiring::cleanup()
{
    _linked.clear();
    // A failure here counts against the test that has just run.
    QVERIFY(VehicleTestSupport::resetStation());
}

// The order matters: the link comes first because the scripted vehicle needs its port, the
// services and parameters come next, and traffic starts last. Returns nullptr when the link, the
// UDP start or the appearance of the vehicle fails, so callers check the result before using it.
VehicleTestSupport::LinkedVehicle *tst_VehicleCoreWiring::_start(uint32_t systemId, uint8_t autopilot, uint8_t mavType,
                                                                 const QList<ScriptedVehicleParameters::Param> &extraParams)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    options.mavType = mavType;
    options.heartbeatIntervalMs = 1000;
    auto linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    // The system id keeps the names of two links in one test apart, such as "Core link 44" and
    // "Core link 45".
    linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Core link %1").arg(systemId));
    if (!linked->config) {
        return nullptr;
    }
    linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *linked->scripted;
    (void) ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    (void) ScriptedVehicleFtp::install(scripted);
    ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(scripted);
    // The parameter set is completed before startUdp(), so it cannot change under a download that
    // has already begun.
    params->addDefaultParameters(8);
    for (const ScriptedVehicleParameters::Param &param : extraParams) {
        params->addParameter(param.name, param.type, param.value);
    }
    // The cast relies on connectUdp() handing back a UDP configuration; its local port is where
    // the scripted vehicle has to send.
    if (!scripted.startUdp(static_cast<UDPConfiguration *>(linked->config.get())->localPort())) {
        return nullptr;
    }
    // The station learns of a system from its heartbeat; sending one at once means the wait below
    // does not hang on the periodic one.
    scripted.sendHeartbeat();
    if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
        return nullptr;
    }
    linked->vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    // Stored only after every step has succeeded, so a failed start leaves no half-built entry.
    // The local pointer is empty after the move, hence the return through back().
    _linked.push_back(std::move(linked));
    return _linked.back().get();
}

bool tst_VehicleCoreWiring::_loadParameters(Vehicle *vehicle)
{
    vehicle->parameterManager()->refreshAllParameters();
    return QTest::qWaitFor([vehicle]() { return vehicle->parameterManager()->parametersReady(); }, 45000);
}

void tst_VehicleCoreWiring::_sendSysStatus(ScriptedVehicle &scripted, uint32_t present, uint32_t enabled, uint32_t health)
{
    // Only the three sensor words vary; load, voltage and the rest are fixed. The packer uses the
    // ids it is handed, so a SYS_STATUS from another component has to be packed by hand, as
    // sensorListFromSysStatus() does.
    scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_sys_status_pack_chan(s, c, ch, m, present, enabled, health, 250, 16000, 100, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    });
}

void tst_VehicleCoreWiring::_sendHeartbeat(ScriptedVehicle &scripted, bool armed)
{
    // Set before sending, so that this very heartbeat carries the new armed flag.
    scripted.setArmed(armed);
    scripted.sendHeartbeat();
}

bool tst_VehicleCoreWiring::_sync(VehicleTestSupport::LinkedVehicle &linked)
{
    static int marker = 0;
    // Runs from 1 to 50 and then starts again at 1, which gives rolls of 0.01 to 0.50 rad.
    // Neighbouring calls differ by at least 0.01 rad, about 0.57 degrees, so the roll left by the
    // previous call cannot satisfy the 0.01 degree tolerance below. The counter is static so that
    // this also holds across helpers and tests.
    marker = (marker % 50) + 1;
    const float rollRad = marker * 0.01f;
    linked.scripted->sendAttitude(rollRad, 0.0f, 0.0f);
    Vehicle *vehicle = linked.vehicle;
    // The message carries radians while the roll fact holds degrees: marker 1 sends 0.01 rad and
    // waits for about 0.573. The tolerance takes up the float rounding.
    return QTest::qWaitFor([vehicle, rollRad]() { return qAbs(vehicle->roll()->rawValue().toDouble() - qRadiansToDegrees(rollRad)) < 0.01; },
                           10000);
}

void tst_VehicleCoreWiring::motorCountFromFrameConfig_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("frameConfig");  // -1: the vehicle has no FRAME_CONFIG
    QTest::addColumn<int>("motorCount");

    QTest::newRow("sub without FRAME_CONFIG: frame 0") << int(MAV_TYPE_SUBMARINE) << -1 << 6;
    QTest::newRow("sub vectored 6DOF") << int(MAV_TYPE_SUBMARINE) << 2 << 8;
    QTest::newRow("sub simple ROV-3") << int(MAV_TYPE_SUBMARINE) << 4 << 3;
    // A frame number outside the known ones must give -1, not fall back to the count of frame 0.
    QTest::newRow("sub unknown frame") << int(MAV_TYPE_SUBMARINE) << 40 << -1;
    // The same FRAME_CONFIG of 4 gives 3 motors on the submarine above, so a result of 4 here
    // shows that the vehicle type alone decided.
    QTest::newRow("quad ignores FRAME_CONFIG") << int(MAV_TYPE_QUADROTOR) << 4 << 4;
}

void tst_VehicleCoreWiring::motorCountFromFrameConfig()
{
    QFETCH(int, mavType);
    QFETCH(int, frameConfig);
    QFETCH(int, motorCount);

    QList<ScriptedVehicleParameters::Param> params;
    // For -1 the parameter is left out altogether, which is a different case from a FRAME_CONFIG
    // of 0.
    if (frameConfig >= 0) {
        params.append({QStringLiteral("FRAME_CONFIG"), MAV_PARAM_TYPE_INT8, frameConfig, frameConfig});
    }
    auto *linked = _start(41, MAV_AUTOPILOT_ARDUPILOTMEGA, static_cast<uint8_t>(mavType), params);
    QVERIFY(linked);
    // The frame is read from the parameters, so the count means nothing before they are loaded.
    QVERIFY(_loadParameters(linked->vehicle));
    QCOMPARE(linked->vehicle->motorCount(), motorCount);
}

// In each row the heartbeat flag and the motor outputs contradict each other, so the expected
// armed state shows which of the two sources the vehicle followed. A row where both agree would
// pass under either rule.
void tst_VehicleCoreWiring::armingRequireZero_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("armingRequire");  // -1: no such parameter
    QTest::addColumn<bool>("heartbeatArmed");
    QTest::addColumn<bool>("motorsEnabled");
    QTest::addColumn<bool>("armed");

    // Without an arming step the motor outputs tell; the heartbeat's armed flag is ignored.
    QTest::newRow("ARMING_REQUIRE 0, motors on") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 0 << false << true << true;
    QTest::newRow("ARMING_REQUIRE 0, motors off") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 0 << true << false << false;
    QTest::newRow("ARMING_REQUIRE 1: heartbeat") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << 1 << false << true << false;
    QTest::newRow("no ARMING_REQUIRE: heartbeat") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << -1 << true << false << true;
    // The parameter is present and 0, yet the heartbeat still decides: the rule belongs to
    // ArduPilot, not to the parameter name.
    QTest::newRow("PX4 with ARMING_REQUIRE 0: heartbeat") << int(MAV_AUTOPILOT_PX4) << 0 << false << true << false;
}

void tst_VehicleCoreWiring::armingRequireZero()
{
    QFETCH(int, autopilot);
    QFETCH(int, armingRequire);
    QFETCH(bool, heartbeatArmed);
    QFETCH(bool, motorsEnabled);
    QFETCH(bool, armed);

    QList<ScriptedVehicleParameters::Param> params;
    if (armingRequire >= 0) {
        params.append({QStringLiteral("ARMING_REQUIRE"), MAV_PARAM_TYPE_INT8, armingRequire, armingRequire});
    }
    auto *linked = _start(42, static_cast<uint8_t>(autopilot), MAV_TYPE_QUADROTOR, params);
    QVERIFY(linked);
    // Has to come before the messages: until the parameters are ready the vehicle cannot know
    // which rule applies.
    QVERIFY(_loadParameters(linked->vehicle));
    ScriptedVehicle &scripted = *linked->scripted;
    const uint32_t sensors = MAV_SYS_STATUS_SENSOR_3D_GYRO | MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS;
    // With motors off only the enabled word loses the motor bit; present and health keep it. The
    // gyro stays enabled in both cases, so the word is not zero.
    const uint32_t enabled = motorsEnabled ? sensors : MAV_SYS_STATUS_SENSOR_3D_GYRO;

    // Twice in both orders, so that each rule has seen the message it listens to last.
    for (int round = 0; round < 2; ++round) {
        _sendSysStatus(scripted, sensors, enabled, sensors);
        _sendHeartbeat(scripted, heartbeatArmed);
    }
    QVERIFY(_sync(*linked));
    // Proves that the SYS_STATUS arrived with the intended bits; without it, an expected "not
    // armed" could pass merely because nothing was received.
    QCOMPARE(linked->vehicle->sensorsEnabledBits(), int(enabled));
    QCOMPARE(linked->vehicle->armed(), armed);
}

// The vehicle looks ARMING_REQUIRE up once the parameters are ready; a later value of it (a
// write, a reload) still decides.
void tst_VehicleCoreWiring::armingRequireFollowsItsValue()
{
    auto *linked = _start(60, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR,
                          {{QStringLiteral("ARMING_REQUIRE"), MAV_PARAM_TYPE_INT8, 0, 0}});
    QVERIFY(linked);
    QVERIFY(_loadParameters(linked->vehicle));
    ScriptedVehicle &scripted = *linked->scripted;
    const uint32_t sensors = MAV_SYS_STATUS_SENSOR_3D_GYRO | MAV_SYS_STATUS_SENSOR_MOTOR_OUTPUTS;

    _sendSysStatus(scripted, sensors, sensors, sensors);
    _sendHeartbeat(scripted, false);
    QVERIFY(_sync(*linked));
    // The heartbeat said disarmed, so armed can only come from the motor output bit.
    QVERIFY(linked->vehicle->armed());

    Fact *armingRequire = linked->vehicle->parameterManager()->getParameter(ParameterManager::defaultComponentId, QStringLiteral("ARMING_REQUIRE"));
    QVERIFY(armingRequire);
    armingRequire->containerSetRawValue(1);
    // A heartbeat is enough for the switch to value 1. The last SYS_STATUS still had the motors
    // enabled, so this also shows that the motor bit no longer counts.
    _sendHeartbeat(scripted, false);
    QVERIFY(_sync(*linked));
    QVERIFY(!linked->vehicle->armed());

    armingRequire->containerSetRawValue(0);
    // Back at 0 the heartbeat is ignored again, so a new SYS_STATUS has to bring the change; the
    // last heartbeat sent by hand still said disarmed.
    _sendSysStatus(scripted, sensors, sensors, sensors);
    QVERIFY(_sync(*linked));
    QVERIFY(linked->vehicle->armed());
}

void tst_VehicleCoreWiring::controlStatusEndsRequestLockout()
{
    auto *linked = _start(43, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    // The installed services are children of the scripted vehicle, which is how a test reaches
    // them after _start() has returned.
    auto *commands = linked->scripted->findChild<ScriptedVehicleCommands *>();

    // Created before the request so that it records both edges: locked out by the request, allowed
    // again by the status. That makes the count of 2 checked below.
    QSignalSpy allowed(vehicle, &Vehicle::sendControlRequestAllowedChanged);
    vehicle->requestOperatorControl(true, 30);
    // Checked without waiting: the lock-out begins inside the call, before the vehicle can have
    // answered.
    QVERIFY(!vehicle->sendControlRequestAllowed());
    QVERIFY(vehicle->requestOperatorControlRemainingMsecs() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(commands->receivedCount(MAV_CMD_REQUEST_OPERATOR_CONTROL), 1, 10000);
    const ScriptedVehicle::Command request = commands->lastReceived(MAV_CMD_REQUEST_OPERATOR_CONTROL);
    QCOMPARE(request.params[2], 1.0f);   // takeover allowed
    QCOMPARE(request.params[3], 30.0f);  // timeout sent

    // The vehicle in control allows a takeover: the lock-out and its timer end at once.
    const uint8_t secondary[MAVLINK_MSG_CONTROL_STATUS_FIELD_GCS_SECONDARY_LEN] = {};
    linked->scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
        (void) mavlink_msg_control_status_pack_chan(s, c, ch, m, 0x02, 77, secondary);
    });
    // Waits 10 s at most. Together with the wait above that stays under the 30 s of the request,
    // so the lock-out running out by itself cannot make this pass.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->sendControlRequestAllowed(), 10000);
    QCOMPARE(allowed.count(), 2);
    QCOMPARE(allowed.last().at(0).toBool(), true);
    // -1 is what an inactive QTimer reports; a timer that had merely been ignored would still show
    // the time left.
    QCOMPARE(vehicle->requestOperatorControlRemainingMsecs(), -1);
    QVERIFY(vehicle->gcsControlStatusFlagsTakeoverAllowed());
    QCOMPARE(int(vehicle->sysidInControl()), 77);
}

void tst_VehicleCoreWiring::parameterReadyFollowsActiveVehicle()
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // Watches from before the first vehicle exists, so a stray announcement while vehicles connect
    // would spoil the count of 1 below.
    QSignalSpy readyChanges(manager, &MultiVehicleManager::parameterReadyVehicleAvailableChanged);
    auto *first = _start(44, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(first);
    // The flight time is in seconds: 3725 = 1 x 3600 + 2 x 60 + 5, which the Hobbs meter at the
    // end must show as 0001:02:05.
    auto *second = _start(45, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR,
                          {{QStringLiteral("STAT_FLTTIME"), MAV_PARAM_TYPE_INT32, 3725, 3725}});
    QVERIFY(second);
    // The first vehicle stays active although a second has connected; the steps below depend on
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(manager->activeVehicle() == first->vehicle && manager->activeVehicleAvailable(), 10000);

    // Another vehicle's parameters do not make the active one ready.
    QVERIFY(_loadParameters(second->vehicle));
    QVERIFY(!manager->parameterReadyVehicleAvailable());

    QVERIFY(_loadParameters(first->vehicle));
    QTRY_VERIFY_WITH_TIMEOUT(manager->parameterReadyVehicleAvailable(), 10000);
    // One change in all: loading the second vehicle's parameters must not have announced anything.
    QCOMPARE(readyChanges.count(), 1);

    // Switching to a vehicle whose parameters are ready: not ready while switching, ready after.
    readyChanges.clear();
    manager->setActiveVehicle(second->vehicle);
    // Has to be read directly after the call, with no event loop in between, because the switch
    // completes later and the state is ready again by then.
    QVERIFY(!manager->parameterReadyVehicleAvailable());
    QTRY_VERIFY_WITH_TIMEOUT(manager->activeVehicle() == second->vehicle && manager->parameterReadyVehicleAvailable(), 10000);
    // One change to not ready and one back to ready.
    QCOMPARE(readyChanges.count(), 2);
    // The Hobbs meter is read once the parameters are there.
    QCOMPARE(second->vehicle->hobbs()->rawValue().toString(), QStringLiteral("0001:02:05"));
}

void tst_VehicleCoreWiring::sensorListFromSysStatus()
{
    auto *linked = _start(46, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    SysStatusSensorInfo *info = linked->vehicle->sysStatusSensorInfo();
    QVERIFY(info);
    // Empty until the first SYS_STATUS, not a list of disabled sensors.
    QCOMPARE(info->sensorNames(), QStringList());

    // Gyro enabled but failing, GPS working, magnetometer off, and a bit no sensor name exists for.
    QSignalSpy changed(info, &SysStatusSensorInfo::sensorInfoChanged);
    const uint32_t unknownBit = 0x80000000u;
    // The words are present, enabled and health. Gyro 0x1 is enabled but not healthy, so Error;
    // GPS 0x20 is both, so Normal; magnetometer 0x4 is healthy but not enabled, so Disabled, since
    // health counts only for an enabled sensor. The unknown bit is enabled without health and must
    // be listed as an Error, not dropped.
    _sendSysStatus(*linked->scripted, 0x1 | 0x20 | 0x4 | unknownBit, 0x1 | 0x20 | unknownBit, 0x20 | 0x4);
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
    QCOMPARE(info->sensorNames(), (QStringList{QStringLiteral("Gyro"), QStringLiteral("Unknown sensor"), QStringLiteral("GPS"),
                                              QStringLiteral("Magnetometer")}));
    // Runs parallel to the names, index by index: failing sensors first, then working, then
    // disabled ones. The order is part of what is checked.
    QCOMPARE(info->sensorStatus(), (QStringList{QStringLiteral("Error"), QStringLiteral("Error"), QStringLiteral("Normal"),
                                               QStringLiteral("Disabled")}));

    // Another component's SYS_STATUS is not the vehicle's.
    mavlink_message_t message;
    (void) mavlink_msg_sys_status_pack_chan(linked->scripted->options().systemId, MAV_COMP_ID_CAMERA, linked->scripted->channel(), &message, 0x2, 0x2, 0x2, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    linked->scripted->sendMessage(message);
    // Sent behind the foreign message: when this one shows up the other has been handled too. A
    // count of 2 and a list of GPS alone mean that the foreign one changed nothing, and that a new
    // status replaces the old list instead of adding to it.
    _sendSysStatus(*linked->scripted, 0x20, 0x20, 0x20);
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 10000);
    QCOMPARE(info->sensorNames(), QStringList{QStringLiteral("GPS")});
}

void tst_VehicleCoreWiring::flowImages()
{
    MOXImageProvider provider;
    auto *linked = _start(47, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    QCOMPARE(vehicle->flowImageIndex(), 0u);
    QSignalSpy indexChanged(vehicle, &Vehicle::flowImageIndexChanged);

    // A 4 x 2 grey picture whose top row is dark, in packets of 3 bytes.
    const QByteArray pixels = QByteArray::fromHex("1010101090909090");
    // Eight pixels in packets of 3 make three packets of 3, 3 and 2 bytes. The index must rise
    // once for the finished picture, not once per packet.
    linked->scripted->sendImage(MAVLINK_DATA_STREAM_IMG_RAW8U, 4, 2, pixels, 3);
    QTRY_COMPARE_WITH_TIMEOUT(indexChanged.count(), 1, 10000);
    QCOMPARE(vehicle->flowImageIndex(), 1u);

    // Stored under the vehicle id, upside down.
    QSize size;
    // The id is made of the vehicle id and the image index, here vehicle 47 and its first picture.
    const QImage stored = provider.requestImage(QStringLiteral("47/1"), &size, QSize());
    QCOMPARE(size, QSize(4, 2));
    // Row 0 of the stored image is the bright row that was sent last; the dark row sent first ends
    // up at the bottom.
    QCOMPARE(qGray(stored.pixel(0, 0)), 0x90);
    QCOMPARE(qGray(stored.pixel(0, 1)), 0x10);

    // The whole picture fits into one packet this time, so the first packet is also the last. It
    // also shows that a second transfer starts afresh after a finished one.
    linked->scripted->sendImage(MAVLINK_DATA_STREAM_IMG_RAW8U, 4, 2, pixels, 253);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->flowImageIndex(), 2u, 10000);
}

void tst_VehicleCoreWiring::tuningRatesOneAtATime()
{
    auto *linked = _start(48, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    auto *commands = linked->scripted->findChild<ScriptedVehicleCommands *>();
    auto *rates = linked->scripted->findChild<ScriptedVehicleMessages *>();
    // Collects message id and interval in microseconds from each request, in order of arrival. It
    // reads the record anew on each call, so the waits below see requests that came in meanwhile.
    const auto intervalRequests = [commands]() {
        QList<QPair<int, int>> requests;
        for (const ScriptedVehicle::Command &command : commands->received()) {
            if (command.command == MAV_CMD_SET_MESSAGE_INTERVAL) {
                requests.append({int(command.params[0]), int(command.params[1])});
            }
        }
        return requests;
    };
    // Each request goes out only after the previous one is answered; one the vehicle never
    // answers does not stall the others.
    commands->script(MAV_CMD_SET_MESSAGE_INTERVAL, {ScriptedVehicleCommands::noAnswer});
    vehicle->setPIDTuningTelemetryMode(Vehicle::ModeRateAndAttitude);
    QTRY_COMPARE_WITH_TIMEOUT(intervalRequests().count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->mavlinkStreamConfig()->state(), MAVLinkStreamConfig::Idle, 10000);
    // 10000 microseconds are 100 Hz. The request without an answer appears once: it is given up,
    // not repeated.
    QCOMPARE(intervalRequests(), (QList<QPair<int, int>>{{MAVLINK_MSG_ID_ATTITUDE_TARGET, 10000}, {MAVLINK_MSG_ID_ATTITUDE_QUATERNION, 10000}}));
    QCOMPARE(rates->intervalUs(MAVLINK_MSG_ID_ATTITUDE_QUATERNION), 10000);
    QCOMPARE(rates->intervalUs(MAVLINK_MSG_ID_ATTITUDE_TARGET), ScriptedVehicleMessages::defaultIntervalUs);
    // The unanswered id is listed as well. The vehicle may have applied the rate without saying
    // so, so it has to be put back like the others.
    QCOMPARE(vehicle->mavlinkStreamConfig()->changedIds(), (QList<int>{MAVLINK_MSG_ID_ATTITUDE_TARGET, MAVLINK_MSG_ID_ATTITUDE_QUATERNION}));

    // Another mode first puts the raised rates back, then raises its own.
    vehicle->setPIDTuningTelemetryMode(Vehicle::ModeVelocityAndPosition);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->mavlinkStreamConfig()->state(), MAVLinkStreamConfig::Idle, 10000);
    // Skips the two requests of the first mode. The old rates are restored in reverse order of
    // raising, with interval 0, which asks for the default rate; the new mode's requests follow
    // only then.
    QCOMPARE(intervalRequests().mid(2), (QList<QPair<int, int>>{{MAVLINK_MSG_ID_ATTITUDE_QUATERNION, 0},
                                                                 {MAVLINK_MSG_ID_ATTITUDE_TARGET, 0},
                                                                 {MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED, 10000},
                                                                 {MAVLINK_MSG_ID_LOCAL_POSITION_NED, 10000}}));
    QCOMPARE(rates->intervalUs(MAVLINK_MSG_ID_ATTITUDE_QUATERNION), ScriptedVehicleMessages::defaultIntervalUs);

    vehicle->setPIDTuningTelemetryMode(Vehicle::ModeDisabled);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->mavlinkStreamConfig()->state(), MAVLinkStreamConfig::Idle, 10000);
    // 2 requests for the first mode, 4 for the change of mode and 2 to restore the rates of the
    // second.
    QTRY_COMPARE_WITH_TIMEOUT(intervalRequests().count(), 8, 10000);
    QCOMPARE(rates->intervalUs(MAVLINK_MSG_ID_LOCAL_POSITION_NED), ScriptedVehicleMessages::defaultIntervalUs);
    QCOMPARE(rates->intervalUs(MAVLINK_MSG_ID_POSITION_TARGET_LOCAL_NED), ScriptedVehicleMessages::defaultIntervalUs);
}

void tst_VehicleCoreWiring::cameraTriggerPoints()
{
    auto *linked = _start(49, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    ScriptedVehicle &scripted = *linked->scripted;
    QmlObjectListModel *points = vehicle->cameraTriggerPoints();
    QVERIFY(points);
    // Latitude and longitude travel as integers of 1e-7 degrees, the altitude here in metres.
    const auto feedback = [&scripted](double lat, double lon, float alt) {
        scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_camera_feedback_pack_chan(s, c, ch, m, 0, 0, 0, 0, int32_t(lat * 1e7), int32_t(lon * 1e7), alt, 0, 0, 0, 0, 0, 0, 0);
        });
    };
    // Takes the altitude in millimetres, unlike feedback(): 503000 here is 503 m. A result of 1 is
    // a successful capture, 0 a failed one.
    const auto captured = [&scripted](double lat, double lon, int altMm, int8_t result) {
        const float q[4] = {1, 0, 0, 0};
        char url[205] = {};
        scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_camera_image_captured_pack_chan(s, c, ch, m, 0, 0, 0, int32_t(lat * 1e7), int32_t(lon * 1e7), altMm, 0, q, 0,
                                                               result, url);
        });
    };

    // Arming comes first because it clears the points; done later, it would wipe out those under
    // test.
    _sendHeartbeat(scripted, true);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    feedback(47.1, 8.1, 500.0f);
    feedback(47.2, 8.2, 501.0f);
    QTRY_COMPARE_WITH_TIMEOUT(points->count(), 2, 10000);
    const QGeoCoordinate first = points->get(0)->property("coordinate").value<QGeoCoordinate>();
    // The conversion to integers cuts off, so a coordinate may be one step of 1e-7 degrees short;
    // the tolerance leaves room for that.
    QVERIFY(qAbs(first.latitude() - 47.1) < 1e-6 && qAbs(first.longitude() - 8.1) < 1e-6);
    QCOMPARE(first.altitude(), 500.0);

    // The first captured image after feedback points is dropped (it would double them); from
    // then on captured images count, feedback no longer.
    captured(47.3, 8.3, 502000, 1);
    captured(47.4, 8.4, 503000, 1);
    captured(47.5, 8.5, 504000, 0);
    feedback(47.6, 8.6, 505.0f);
    // Waiting for a count of 3 would succeed before the last two messages are in; the marker makes
    // sure that they had their chance to add a point.
    QVERIFY(_sync(*linked));
    // Two feedback points and the capture at 47.4. The one at 47.3 is dropped, 47.5 failed, and
    // the feedback at 47.6 comes after captures have taken over.
    QCOMPARE(points->count(), 3);
    QCOMPARE(points->get(2)->property("coordinate").value<QGeoCoordinate>().altitude(), 503.0);

    // Disarming keeps them; arming again clears them.
    _sendHeartbeat(scripted, false);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    QCOMPARE(points->count(), 3);
    _sendHeartbeat(scripted, true);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    QCOMPARE(points->count(), 0);
    // Feedback counts again after arming: the preference for captured images was cleared together
    // with the points.
    feedback(47.7, 8.7, 506.0f);
    QTRY_COMPARE_WITH_TIMEOUT(points->count(), 1, 10000);
}

void tst_VehicleCoreWiring::batteryWarningNamesBattery_data()
{
    QTest::addColumn<QList<int>>("batteryIds");
    QTest::addColumn<QString>("spoken");

    // The two spaces are where the battery number would stand; with a single battery it is left
    // out.
    QTest::newRow("one battery") << QList<int>{0} << QStringLiteral(" battery  level is critical ");
    QTest::newRow("two batteries") << QList<int>{0, 1} << QStringLiteral(" battery 1 level is critical ");
}

void tst_VehicleCoreWiring::batteryWarningNamesBattery()
{
    QFETCH(QList<int>, batteryIds);
    QFETCH(QString, spoken);

    auto *linked = _start(50, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    ScriptedVehicle &scripted = *linked->scripted;
    const auto battery = [&scripted](uint8_t id, uint8_t chargeState) {
        uint16_t cells[10];
        // MAVLink marks a cell without a reading with UINT16_MAX; 0 would be taken as a measured
        // voltage.
        std::fill(std::begin(cells), std::end(cells), UINT16_MAX);
        uint16_t cellsExt[4] = {};
        scripted.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_battery_status_pack_chan(s, c, ch, m, id, MAV_BATTERY_FUNCTION_ALL, MAV_BATTERY_TYPE_LIPO, 2500, cells, 100, -1, -1,
                                                        50, 0, chargeState, cellsExt, 0, 0);
        });
    };
    for (const int id : batteryIds) {
        battery(uint8_t(id), MAV_BATTERY_CHARGE_STATE_OK);
    }
    // All batteries have to be known before the warning, since their number decides whether the
    // text names one.
    QTRY_COMPARE_WITH_TIMEOUT(int(linked->vehicle->batteries()->count()), int(batteryIds.count()), 10000);

    TestLogCapture log({QStringLiteral("Vehicle.Vehicle")});
    // The last id is used, so with two batteries the text must name battery 1.
    battery(uint8_t(batteryIds.last()), MAV_BATTERY_CHARGE_STATE_CRITICAL);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("level is critical")) > 0, 10000);
    // The looser text above only waits for the warning; this checks the exact wording and that it
    // came once.
    QCOMPARE(log.count(spoken), 1);
}

void tst_VehicleCoreWiring::staticCameraList()
{
    auto *linked = _start(51, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    // Has to stay const: first() on a non-const list would detach it from the shared data, and the
    // isSharedWith() checks below would fail.
    const QVariantList cameras = linked->vehicle->staticCameraList();
    QCOMPARE(cameras.count(), 35);
    QVERIFY(cameras.first().canConvert<CameraMetaData *>());
    QCOMPARE(cameras.first().value<CameraMetaData *>()->canonicalName, QStringLiteral("Canon S100 PowerShot"));
    // One list for the whole process.
    QVERIFY(linked->vehicle->staticCameraList().isSharedWith(cameras));
    // The offline editing vehicle has no link, and still gets the same list and no copy of its
    // own.
    QVERIFY(MultiVehicleManager::instance()->offlineEditingVehicle()->staticCameraList().isSharedWith(cameras));
}

// The firmware plugin's per-vehicle data is read for every message: once it is destroyed the
// vehicle must not hand it out, and an earlier data going away later (replaced, deleted after)
// must not take the current one with it. Messages keep being handled without it.
void tst_VehicleCoreWiring::firmwareInstanceDataGoesAway()
{
    auto *linked = _start(61, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->firmwarePluginInstanceData(), 10000);

    // A QPointer turns null if the object has gone already, so the delete below is harmless
    // whether or not the setter disposed of the old data.
    QPointer<FirmwarePluginInstanceData> earlier = vehicle->firmwarePluginInstanceData();
    auto *replacement = new FirmwarePluginInstanceData();
    vehicle->setFirmwarePluginInstanceData(replacement);
    // The vehicle becomes the parent, so data still attached when the vehicle goes is deleted with
    // it.
    QCOMPARE(replacement->parent(), vehicle);
    delete earlier.data();
    QCOMPARE(vehicle->firmwarePluginInstanceData(), replacement);

    // Deleting a child takes it off its parent first, so the vehicle does not delete it a second
    // time.
    delete replacement;
    QCOMPARE(vehicle->firmwarePluginInstanceData(), nullptr);
    // Sent with no instance data attached; the armed state below proves that the heartbeat was
    // handled, not just survived.
    _sendHeartbeat(*linked->scripted, true);
    QVERIFY(_sync(*linked));
    QVERIFY(vehicle->armed());
}

void tst_VehicleCoreWiring::linkFiguresReachQmlInTurns()
{
    // A stream of telemetry moves the link figures every few dozen messages; QML hears of them,
    // with the message counters, once per slow display turn and reads the latest then.
    auto *linked = _start(47, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(linked);
    Vehicle *vehicle = linked->vehicle;
    QVERIFY(_sync(*linked));
    QSignalSpy figures(vehicle, &Vehicle::mavlinkStatusChanged);
    QSignalSpy counters(vehicle, &Vehicle::messagesReceivedChanged);
    // Taken after the marker has arrived and before the stream starts, so that only the stream
    // counts from here.
    const quint64 before = vehicle->mavlinkReceivedCount();
    QElapsedTimer elapsed;
    elapsed.start();
    // In runs the socket takes whole, each followed by a message the vehicle must have seen.
    constexpr int runs = 8;
    // With the marker from _sync() a run has 63 messages, so 8 runs make 504; at one step per 31
    // messages that gives the sixteen steps mentioned below.
    constexpr int perRun = 62;
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < perRun; ++i) {
            linked->scripted->sendAttitude(0.1f, 0.0f, float(i) * 0.001f);
        }
        // Lets the vehicle empty the socket before the next run. UDP drops what does not fit the
        // buffer, and the count below would then fall short.
        QVERIFY(_sync(*linked));
    }
    const qint64 streamMs = elapsed.elapsed();
    // The published count moves in steps, so it may lag behind by up to one step of 31: of the 496
    // stream messages at least 465 must show.
    QVERIFY(vehicle->mavlinkReceivedCount() >= before + quint64(runs * perRun) - 31);
    // The announcement may come only after the stream has ended, so it is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!figures.isEmpty(), 5000);
    // Sixteen steps of the figures; one announcement per slow turn at most (and one for a
    // turn under way when the stream began).
    const qint64 turns = streamMs / DisplayUpdates::slowIntervalMs + 2;
    // The division rounds down, so one of the two extra turns covers the part turn cut off. If a
    // turn were 500 ms, a stream of 1200 ms would allow 2 + 2 = 4 announcements.
    QVERIFY2(figures.count() <= turns, qPrintable(QStringLiteral("%1 announcements in %2 ms").arg(figures.count()).arg(streamMs)));
    // Both signals belong to the same turn; unequal counts would mean that one of them goes out on
    // its own.
    QCOMPARE(figures.count(), counters.count());
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the slots have no meta-object code and the link fails.
QTEST_MAIN(tst_VehicleCoreWiring)
#include "tst_VehicleCoreWiring.moc"
