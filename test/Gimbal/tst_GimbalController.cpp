// The gimbal manager client against the scripted vehicle's gimbal manager (component 1) and its
// gimbal device (component 154): discovery and completion, yaw frames, control acquisition, the
// system-id limit, rate resending, yaw normalisation, centring, the joystick, bad attitudes.

#include "../Vehicle/VehicleTestSupport.h"
#include "CommsSettings.h"
#include "Gimbal.h"
#include "GimbalController.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleGimbal.h"
#include "TestLogCapture.h"

#include <cmath>

using namespace VehicleTestSupport;

namespace {

// Runs the gimbal controller against a simulated vehicle and checks both the state it derives from
// telemetry and the commands it sends. Each test builds a station, whose start links the vehicle,
// installs the scripted command and gimbal handlers and waits until the controller has an active
// gimbal. A test then changes the scripted gimbal, waits until the change shows in the Gimbal
// object, calls the controller and reads what the scripted gimbal recorded. That wait matters
// because the controller decides from the state it has already received.
struct Station
{
    LinkedVehicle linked;
    // Both handlers stay null until start() has linked the vehicle, so they may be used only after
    // it has succeeded.
    ScriptedVehicleCommands *commands = nullptr;
    ScriptedVehicleGimbal *gimbal = nullptr;

    /// With announce false the vehicle is left without its connection announced: nothing
    /// may be asked of the gimbal manager then.
    bool start(bool announce = true)
    {
        ScriptedVehicle::Options options;
        options.heartbeatIntervalMs = 100;
        if (!linked.start(options)) {
            return false;
        }
        commands = ScriptedVehicleCommands::install(*linked.scripted);
        gimbal = ScriptedVehicleGimbal::install(*linked.scripted);
        // The shorter timeouts are set before the connection is announced because discovery sends
        // its first requests after that.
        linked.vehicle->mavCommandQueue()->setTiming(50, 300, 300);
        linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(300);
        gimbal->setStreamInterval(100);
        // Without the announcement no gimbal is discovered, so waiting for one would only run into
        // the timeout.
        if (!announce) {
            return true;
        }
        announceConnectComplete(linked.vehicle);
        // A true result guarantees an active gimbal, which is why tests use active() afterwards
        // without a null check.
        return QTest::qWaitFor([this]() { return controller()->activeGimbal() != nullptr; }, 15000);
    }

    // The controller is looked up through the vehicle on each call, so this needs a station that
    // has been started.
    GimbalController *controller() const { return GimbalController::forVehicle(linked.vehicle); }
    Gimbal *active() const { return controller()->activeGimbal(); }
};

} // namespace

class GimbalControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initApplication("tst_GimbalController"); }
    // This runs after each test function has returned, when its local station is already
    // destroyed.
    void cleanup() { QVERIFY(resetStation()); }

    void discoveryWaitsForConnectComplete();
    void discoveryAndCompletion();
    void yawFrames_data();
    void yawFrames();
    void controlAcquisition_data();
    void controlAcquisition();
    void heldRateIsResent();
    void yawNormalisation_data();
    void yawNormalisation();
    void commandedSetpointKeptApartFromAttitude();
    void notANumberAttitude();
};

void GimbalControllerTest::discoveryWaitsForConnectComplete()
{
    Station station;
    QVERIFY(station.start(false));
    Vehicle *vehicle = station.linked.vehicle;
    QSignalSpy received(vehicle, &Vehicle::mavlinkMessageReceived);
    // The spy is captured by reference, so each poll of the wait below counts the heartbeats
    // received up to that moment.
    const auto heartbeats = [&received]() {
        return std::count_if(received.cbegin(), received.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<mavlink_message_t>().msgid == MAVLINK_MSG_ID_HEARTBEAT;
        });
    };
    // Heartbeats and the manager's status stream arrive, but nobody is asked anything yet.
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats() >= 3, 10000);
    // Three heartbeats show that the link has been live for a while, so a count of zero means that
    // requests are held back, not that nothing has arrived.
    QCOMPARE(station.commands->receivedCount(MAV_CMD_REQUEST_MESSAGE), 0);
    QCOMPARE(station.controller()->gimbals()->count(), 0);

    announceConnectComplete(vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(station.active() != nullptr, 15000);
    // The exact number is left open because a request may be repeated.
    QVERIFY(station.commands->receivedCount(MAV_CMD_REQUEST_MESSAGE) >= 1);
}

void GimbalControllerTest::discoveryAndCompletion()
{
    Station station;
    QVERIFY(station.start());
    GimbalController *controller = station.controller();
    QCOMPARE(station.linked.vehicle->property("gimbalController").value<QObject *>(), controller);
    QCOMPARE(controller->gimbals()->count(), 1);
    Gimbal *gimbal = station.active();
    QCOMPARE(gimbal->managerCompid()->rawValue().toInt(), 1);
    QCOMPARE(gimbal->deviceId()->rawValue().toInt(), int(MAV_COMP_ID_GIMBAL));
    QVERIFY(gimbal->supportsRetract() && gimbal->supportsYawLock());
    // The group's name joins the manager component 1 and the device component 154, giving
    // gimbal1154.
    QVERIFY(station.linked.vehicle->getFactGroup(QStringLiteral("gimbal1154")) == gimbal);
    // start() waits only for an active gimbal, so the device name gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(gimbal->deviceName(), QStringLiteral("Aerivon Test Gimbal"), 5000);
}

void GimbalControllerTest::yawFrames_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<float>("bodyYaw");
    QTest::addColumn<float>("azimuth");
    // The lock flags are common to all rows, so only the yaw flags decide the frame.
    const int locks = GIMBAL_DEVICE_FLAGS_ROLL_LOCK | GIMBAL_DEVICE_FLAGS_PITCH_LOCK;
    // Gimbal yaw 30 degrees, vehicle heading 350 degrees, no delta yaw.
    QTest::newRow("vehicle frame") << (locks | GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME) << 30.0f << 20.0f;
    // Here the reported 30 degrees is already the azimuth, and the body yaw is 30 - 350 = -320,
    // which wraps to 40. In the vehicle frame the azimuth is 30 + 350 = 380, which wraps to 20.
    QTest::newRow("earth frame") << (locks | GIMBAL_DEVICE_FLAGS_YAW_IN_EARTH_FRAME) << 40.0f << 30.0f;
    // Contradictory frame flags leave the yaw lock to decide: without it the yaw is relative to
    // the vehicle, and with it, as in the next row, relative to north.
    QTest::newRow("both frames count as none") << (locks | GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME | GIMBAL_DEVICE_FLAGS_YAW_IN_EARTH_FRAME) << 30.0f
                                               << 20.0f;
    QTest::newRow("no frame with yaw lock") << (locks | GIMBAL_DEVICE_FLAGS_YAW_LOCK) << 40.0f << 30.0f;
}

void GimbalControllerTest::yawFrames()
{
    QFETCH(int, flags);
    QFETCH(float, bodyYaw);
    QFETCH(float, azimuth);
    Station station;
    QVERIFY(station.start());
    // A heading of 350 pushes both the sum and the difference with 30 out of range, so every row
    // depends on the wrapping.
    station.linked.vehicle->heading()->setRawValue(350.0);
    station.gimbal->setAttitude(0, -10, 30, static_cast<uint16_t>(flags));
    Gimbal *gimbal = station.active();
    // Both angles are tested in one condition, so the wait ends only when they agree with the same
    // flags.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(gimbal->bodyYaw()->rawValue().toFloat() - bodyYaw) < 0.01f
                                 && std::fabs(gimbal->absoluteYaw()->rawValue().toFloat() - azimuth) < 0.01f,
                             5000);
    QVERIFY(std::fabs(gimbal->absolutePitch()->rawValue().toFloat() + 10.0f) < 0.01f);
}

void GimbalControllerTest::controlAcquisition_data()
{
    QTest::addColumn<int>("primarySystem");
    QTest::addColumn<int>("primaryComponent");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<bool>("popup");
    QTest::newRow("others") << 7 << 1 << QList<int>{} << true;
    // When nobody holds control, the controller must claim it first and then send the angles, and
    // this order is compared below.
    QTest::newRow("nobody") << 0 << 0 << QList<int>{MAV_CMD_DO_GIMBAL_MANAGER_CONFIGURE, MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW} << false;
    QTest::newRow("us") << 255 << int(MAV_COMP_ID_MISSIONPLANNER) << QList<int>{MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW} << false;
}

void GimbalControllerTest::controlAcquisition()
{
    QFETCH(int, primarySystem);
    QFETCH(int, primaryComponent);
    QFETCH(QList<int>, commands);
    QFETCH(bool, popup);
    Station station;
    QVERIFY(station.start());
    station.gimbal->setPrimaryControl(static_cast<uint8_t>(primarySystem), static_cast<uint8_t>(primaryComponent));
    Gimbal *gimbal = station.active();
    // The component alone is enough to tell, because only the last row uses this one.
    const bool ours = primaryComponent == MAV_COMP_ID_MISSIONPLANNER;
    // The popup column also says whether others hold control. Centring before both flags have
    // arrived would act on the previous owner.
    QTRY_VERIFY_WITH_TIMEOUT(gimbal->gimbalHaveControl() == ours && gimbal->gimbalOthersHaveControl() == popup, 5000);
    // Commands recorded up to this point are dropped so that only those caused by centring are
    // compared.
    station.gimbal->clearLog();
    QSignalSpy popupSpy(station.controller(), &GimbalController::showAcquireGimbalControlPopup);
    station.controller()->centerGimbal();
    // The count is read without waiting, so the popup signal must be emitted within the
    // centerGimbal call.
    QCOMPARE(popupSpy.count(), popup ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(station.gimbal->commands().count(), commands.count(), 5000);
    QList<int> sent;
    for (const auto &c : station.gimbal->commands()) {
        sent.append(c.command);
    }
    QCOMPARE(sent, commands);
    if (!commands.isEmpty()) {
        const auto last = station.gimbal->commands().last();
        // The array starts at 0, so these are the command's first, second, fifth and seventh
        // parameters: pitch, yaw, flags and gimbal device.
        QCOMPARE(last.params[0], 0.0f);
        QCOMPARE(last.params[1], 0.0f);
        QCOMPARE(last.params[4], 44.0f);
        QCOMPARE(last.params[6], float(MAV_COMP_ID_GIMBAL));
    }
}

void GimbalControllerTest::heldRateIsResent()
{
    Station station;
    QVERIFY(station.start());
    station.gimbal->setPrimaryControl(255, MAV_COMP_ID_MISSIONPLANNER);
    QTRY_VERIFY_WITH_TIMEOUT(station.active()->gimbalHaveControl(), 5000);
    station.controller()->gimbalPitchStart(1);
    // Three messages give two intervals to measure.
    QTRY_VERIFY_WITH_TIMEOUT(station.gimbal->setAttitudes().count() >= 3, 10000);
    // This is a copy, so messages that arrive during the checks don't change the list.
    const auto held = station.gimbal->setAttitudes();
    for (int i = 1; i < held.count(); ++i) {
        // The 50 ms of slack absorbs timer jitter. Only resending too early fails here; a late
        // message passes.
        QVERIFY2(held.at(i).atMs - held.at(i - 1).atMs >= GimbalController::rateResendMs - 50, "resent before 500 ms");
        // The expected rate is 20 degrees per second in radians, about 0.349.
        QVERIFY(std::fabs(held.at(i).params[1] - 20.0f * float(M_PI) / 180.0f) < 1e-4f);
    }
    station.controller()->gimbalPitchStop();
    // Stopping must send an explicit zero rate, not merely end the resending.
    QTRY_VERIFY_WITH_TIMEOUT(station.gimbal->setAttitudes().last().params[1] == 0.0f, 5000);
    const int afterStop = station.gimbal->setAttitudes().count();
    QTest::qWait(3 * GimbalController::rateResendMs);
    // Three further periods without a new message show that the zero rate is sent once and not
    // repeated.
    QCOMPARE(station.gimbal->setAttitudes().count(), afterStop);
}

void GimbalControllerTest::yawNormalisation_data()
{
    QTest::addColumn<float>("yaw");
    QTest::addColumn<float>("sent");
    // Yaw is brought into the range around zero by a full turn: 270 - 360 = -90 and -190 + 360 =
    // 170, while 45 stays as it is.
    QTest::newRow("270") << 270.0f << -90.0f;
    QTest::newRow("-190") << -190.0f << 170.0f;
    QTest::newRow("45") << 45.0f << 45.0f;
}

void GimbalControllerTest::yawNormalisation()
{
    QFETCH(float, yaw);
    QFETCH(float, sent);
    Station station;
    QVERIFY(station.start());
    station.gimbal->setPrimaryControl(255, MAV_COMP_ID_MISSIONPLANNER);
    QTRY_VERIFY_WITH_TIMEOUT(station.active()->gimbalHaveControl(), 5000);
    station.controller()->sendPitchAbsoluteYaw(-20, yaw);
    QTRY_COMPARE_WITH_TIMEOUT(station.gimbal->commandCount(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW), 1, 5000);
    const auto command = station.gimbal->commands().last();
    QCOMPARE(command.params[1], sent);
    QCOMPARE(command.params[4], 92.0f);
}

void GimbalControllerTest::commandedSetpointKeptApartFromAttitude()
{
    Station station;
    QVERIFY(station.start());
    station.gimbal->setAttitude(0, -30, 10, GIMBAL_DEVICE_FLAGS_ROLL_LOCK | GIMBAL_DEVICE_FLAGS_PITCH_LOCK | GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME);
    Gimbal *gimbal = station.active();
    // The measured pitch must have arrived first, so that -30 can later be told apart from the
    // commanded 5.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(gimbal->absolutePitch()->rawValue().toFloat() + 30.0f) < 0.01f, 5000);
    station.gimbal->setStreamInterval(0);
    station.gimbal->setPrimaryControl(255, MAV_COMP_ID_MISSIONPLANNER);
    // With the stream interval set to 0, the change of control is delivered by this explicit
    // status message.
    station.gimbal->sendStatus();
    QTRY_VERIFY_WITH_TIMEOUT(gimbal->gimbalHaveControl(), 5000);
    station.controller()->sendPitchBodyYaw(5, 15);
    // The setpoint is read straight after the call, so it must be stored when the command is
    // issued, not when an answer arrives.
    QCOMPARE(gimbal->commandedPitch(), 5.0f);
    QCOMPARE(gimbal->commandedYaw(), 15.0f);
    // The measured pitch is still what the gimbal reported.
    QVERIFY(std::fabs(gimbal->absolutePitch()->rawValue().toFloat() + 30.0f) < 0.01f);
}

void GimbalControllerTest::notANumberAttitude()
{
    Station station;
    QVERIFY(station.start());
    // A valid, nonzero pitch comes first, so that keeping the last good value differs from
    // resetting to zero.
    station.gimbal->setAttitude(0, -15, 0, GIMBAL_DEVICE_FLAGS_ROLL_LOCK | GIMBAL_DEVICE_FLAGS_PITCH_LOCK | GIMBAL_DEVICE_FLAGS_YAW_IN_VEHICLE_FRAME);
    Gimbal *gimbal = station.active();
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(gimbal->absolutePitch()->rawValue().toFloat() + 15.0f) < 0.01f, 5000);
    TestLogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float q[4] = {nan, nan, nan, nan};
    station.gimbal->setAttitudeQuaternion(q);
    // The log message shows that the bad attitude has been processed. Without this wait the checks
    // below could pass before it arrived.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("not-a-number quaternion")), 5000);
    QVERIFY(std::fabs(gimbal->absolutePitch()->rawValue().toFloat() + 15.0f) < 0.01f);
    // Comparisons with not-a-number are false, so finiteness is tested directly to show that the
    // value didn't reach the yaw.
    QVERIFY(std::isfinite(gimbal->bodyYaw()->rawValue().toFloat()));
}

QTEST_GUILESS_MAIN(GimbalControllerTest)
#include "tst_GimbalController.moc"
