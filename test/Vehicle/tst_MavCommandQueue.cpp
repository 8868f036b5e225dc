#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "VehicleTestSupport.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

namespace tst_MavCommandQueue_helpers {

// One result of a message request, as the coordinator hands it over.
struct RequestResult
{
    int failureCode = -1;
    int result = -1;
    uint32_t msgid = 0;
};

void recordRequestResult(void *data, MAV_RESULT result, VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                         const mavlink_message_t &message)
{
    static_cast<QList<RequestResult> *>(data)->append({int(failureCode), int(result), message.msgid});
}

int countCommands(const ScriptedVehicle &scripted, MAV_CMD command, float param1);

QList<mavlink_command_long_t> commandLongs(const ScriptedVehicle &scripted)
{
    QList<mavlink_command_long_t> commands;
    for (const mavlink_message_t &message : scripted.received()) {
        if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
            mavlink_command_long_t command;
            mavlink_msg_command_long_decode(&message, &command);
            commands.append(command);
        }
    }
    return commands;
}

int countCommands(const ScriptedVehicle &scripted, MAV_CMD command, float param1)
{
    int count = 0;
    for (const mavlink_command_long_t &sent : commandLongs(scripted)) {
        count += (sent.command == command && sent.param1 == param1) ? 1 : 0;
    }
    return count;
}

/// The vehicle's answer to a request for its AUTOPILOT_VERSION: accepted, then the message.
void acceptAndSendAutopilotVersion(ScriptedVehicle &scripted)
{
    scripted.sendMessage(VehicleTestSupport::commandAck(scripted, MAV_CMD_REQUEST_MESSAGE, MAV_RESULT_ACCEPTED));
    const uint8_t custom[8] = {};
    const uint8_t uid2[18] = {};
    mavlink_message_t version;
    (void) mavlink_msg_autopilot_version_pack_chan(1, 1, scripted.channel(), &version, 0, 0x04050600, 0, 0, 0, custom, custom, custom, 0,
                                                   0, 0, uid2);
    scripted.sendMessage(version);
}

} // namespace tst_MavCommandQueue_helpers

class tst_MavCommandQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameCommandTwice_data();
    void sameCommandTwice();
    void commandIntCoordinates_data();
    void commandIntCoordinates();
    void requestsOfOneComponentWaitInTurn();
    void requestHearsItsMessageWhileOthersComeAndGo();
    void quietQueueStillWatchesLaterCommands();
    void repeatedMessagesAfterQuiet();

private:
    VehicleTestSupport::LinkedVehicle _linked;
};

void tst_MavCommandQueue::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MavCommandQueue");
}

void tst_MavCommandQueue::init()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    // A generic autopilot: its firmware plugin sends no commands of its own beside the ones tested.
    options.autopilot = MAV_AUTOPILOT_GENERIC;
    QVERIFY(_linked.start(options));
    // The cases play the vehicle's answers by hand, each when the case needs it.
    const ScriptedVehicle::Handler byHand = [](ScriptedVehicle &scripted, const mavlink_message_t &) { scripted.takeCommand(); };
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, byHand);
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_INT, byHand);
}

void tst_MavCommandQueue::cleanup()
{
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
}

void tst_MavCommandQueue::sameCommandTwice_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("duplicateAllowed");
    QTest::newRow("servo") << int(MAV_CMD_DO_SET_SERVO) << false;
    QTest::newRow("request message") << int(MAV_CMD_REQUEST_MESSAGE) << false;
    QTest::newRow("motor test") << int(MAV_CMD_DO_MOTOR_TEST) << true;
    QTest::newRow("message interval") << int(MAV_CMD_SET_MESSAGE_INTERVAL) << true;
}

// The same command to the same component is refused while the first waits, at once and with
// the duplicate failure; the first one still gets its own result.
void tst_MavCommandQueue::sameCommandTwice()
{
    using namespace tst_MavCommandQueue_helpers;
    QFETCH(int, command);
    QFETCH(bool, duplicateAllowed);

    Vehicle *vehicle = _linked.vehicle;
    QSignalSpy results(vehicle, &Vehicle::mavCommandResult);
    vehicle->sendCommandLong(1, static_cast<MAV_CMD>(command), false, 1.0f);
    vehicle->sendCommandLong(1, static_cast<MAV_CMD>(command), false, 2.0f);
    vehicle->sendCommandLong(2, static_cast<MAV_CMD>(command), false, 3.0f);  // another component: never a duplicate

    if (duplicateAllowed) {
        QCOMPARE(results.count(), 0);
        QCOMPARE(vehicle->mavCommandQueue()->pendingCount(), 3);
    } else {
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().at(1).toInt(), 1);
        QCOMPARE(results.first().at(2).toInt(), command);
        QCOMPARE(results.first().at(3).toInt(), int(MAV_RESULT_FAILED));
        QCOMPARE(results.first().at(4).toInt(), int(VehicleTypes::DuplicateCommand));
        QCOMPARE(vehicle->mavCommandQueue()->pendingCount(), 2);
    }
    QTRY_COMPARE_WITH_TIMEOUT(commandLongs(*_linked.scripted).count(), duplicateAllowed ? 3 : 2, 10000);
    QList<float> sentParams;
    for (const mavlink_command_long_t &sent : commandLongs(*_linked.scripted)) {
        sentParams.append(sent.param1);
        QCOMPARE(int(sent.confirmation), 0);
    }
    QCOMPARE(sentParams, duplicateAllowed ? (QList<float>{1.0f, 2.0f, 3.0f}) : (QList<float>{1.0f, 3.0f}));

    // The acknowledgement ends the first command to component 1 with the vehicle's result.
    results.clear();
    _linked.scripted->sendMessage(VehicleTestSupport::commandAck(*_linked.scripted, static_cast<uint16_t>(command), MAV_RESULT_ACCEPTED));
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 10000);
    QCOMPARE(results.first().at(3).toInt(), int(MAV_RESULT_ACCEPTED));
    QCOMPARE(results.first().at(4).toInt(), int(VehicleTypes::CommandResultOnly));
    QCOMPARE(vehicle->mavCommandQueue()->pendingCount(), duplicateAllowed ? 2 : 1);
}

void tst_MavCommandQueue::commandIntCoordinates_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("global") << int(MAV_FRAME_GLOBAL) << 47.3977419 << 8.5455938 << 473977419 << 85455938;
    QTest::newRow("global, south west") << int(MAV_FRAME_GLOBAL_RELATIVE_ALT) << -33.8688197 << -151.2092955 << -338688197 << -1512092955;
    QTest::newRow("not a number") << int(MAV_FRAME_GLOBAL) << nan << nan << 2147483647 << 2147483647;
    QTest::newRow("mission frame") << int(MAV_FRAME_MISSION) << 12.0 << -3.0 << 12 << -3;
    QTest::newRow("out of range") << int(MAV_FRAME_GLOBAL) << 300.0 << -300.0 << 2147483647 << int(std::numeric_limits<int32_t>::min());
}

void tst_MavCommandQueue::commandIntCoordinates()
{
    QFETCH(int, frame);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, x);
    QFETCH(int, y);

    _linked.vehicle->sendCommandInt(1, MAV_CMD_DO_REPOSITION, static_cast<MAV_FRAME>(frame), false, -1.0f, 0.0f, 0.0f, 0.0f, latitude,
                                    longitude, 120.5f);
    QTRY_COMPARE_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_COMMAND_INT), 1, 10000);
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        if (message.msgid != MAVLINK_MSG_ID_COMMAND_INT) {
            continue;
        }
        mavlink_command_int_t command;
        mavlink_msg_command_int_decode(&message, &command);
        QCOMPARE(int(command.command), int(MAV_CMD_DO_REPOSITION));
        QCOMPARE(int(command.frame), frame);
        QCOMPARE(int(command.target_system), 1);
        QCOMPARE(int(command.target_component), 1);
        QCOMPARE(command.param1, -1.0f);
        QCOMPARE(command.x, x);
        QCOMPARE(command.y, y);
        QCOMPARE(command.z, 120.5f);
    }
}

// At most one request per component is out; the next waits for the first to end; the same
// message asked again while it is pending is refused at once.
void tst_MavCommandQueue::requestsOfOneComponentWaitInTurn()
{
    using namespace tst_MavCommandQueue_helpers;
    ScriptedVehicle &scripted = *_linked.scripted;
    RequestMessageCoordinator *coordinator = _linked.vehicle->requestMessageCoordinator();
    QList<RequestResult> first;
    QList<RequestResult> second;
    QList<RequestResult> duplicate;
    coordinator->requestMessage(&recordRequestResult, &first, 1, MAVLINK_MSG_ID_AUTOPILOT_VERSION);
    coordinator->requestMessage(&recordRequestResult, &second, 1, MAVLINK_MSG_ID_HOME_POSITION);
    coordinator->requestMessage(&recordRequestResult, &duplicate, 1, MAVLINK_MSG_ID_HOME_POSITION);
    QCOMPARE(coordinator->activeCount(1), 1);
    QCOMPARE(coordinator->queueDepth(1), 1);
    QCOMPARE(duplicate.count(), 1);
    QCOMPARE(duplicate.first().failureCode, int(VehicleTypes::DuplicateRequest));

    QTRY_COMPARE_WITH_TIMEOUT(commandLongs(scripted).count(), 1, 10000);
    QCOMPARE(int(commandLongs(scripted).first().param1), int(MAVLINK_MSG_ID_AUTOPILOT_VERSION));

    // The first ends (acknowledged, then its message); only then is the second asked for.
    acceptAndSendAutopilotVersion(scripted);
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);
    QCOMPARE(first.first().failureCode, int(VehicleTypes::NoFailure));
    QCOMPARE(first.first().msgid, uint32_t(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
    QTRY_COMPARE_WITH_TIMEOUT(commandLongs(scripted).count(), 2, 10000);
    QCOMPARE(int(commandLongs(scripted).last().param1), int(MAVLINK_MSG_ID_HOME_POSITION));
    QCOMPARE(coordinator->queueDepth(1), 0);

    // Denied: the second ends with a command error and the vehicle's result.
    scripted.sendMessage(VehicleTestSupport::commandAck(scripted, MAV_CMD_REQUEST_MESSAGE, MAV_RESULT_DENIED));
    QTRY_COMPARE_WITH_TIMEOUT(second.count(), 1, 10000);
    QCOMPARE(second.first().failureCode, int(VehicleTypes::CommandError));
    QCOMPARE(second.first().result, int(MAV_RESULT_DENIED));
    QCOMPARE(coordinator->activeCount(1), 0);
}

// The coordinators of all vehicles skip their tables while none of them waits for a message:
// another coordinator that comes and goes (a vehicle connecting and leaving) leaves this one
// waiting, and its message still ends its request.
void tst_MavCommandQueue::requestHearsItsMessageWhileOthersComeAndGo()
{
    using namespace tst_MavCommandQueue_helpers;
    ScriptedVehicle &scripted = *_linked.scripted;
    RequestMessageCoordinator *coordinator = _linked.vehicle->requestMessageCoordinator();
    QCOMPARE(coordinator->activeCount(1), 0);
    const int waitingBefore = RequestMessageCoordinator::waitingCoordinators();
    QList<RequestResult> results;
    coordinator->requestMessage(&recordRequestResult, &results, 1, MAVLINK_MSG_ID_AUTOPILOT_VERSION);
    QCOMPARE(RequestMessageCoordinator::waitingCoordinators(), waitingBefore + 1);
    QTRY_COMPARE_WITH_TIMEOUT(commandLongs(scripted).count(), 1, 10000);
    {
        // Goes again at once, having waited for nothing.
        RequestMessageCoordinator other(_linked.vehicle, _linked.vehicle->mavCommandQueue());
    }
    QCOMPARE(RequestMessageCoordinator::waitingCoordinators(), waitingBefore + 1);

    acceptAndSendAutopilotVersion(scripted);
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 10000);
    QCOMPARE(results.first().failureCode, int(VehicleTypes::NoFailure));
    QCOMPARE(results.first().msgid, uint32_t(MAVLINK_MSG_ID_AUTOPILOT_VERSION));
    QCOMPARE(coordinator->activeCount(1), 0);
    QCOMPARE(RequestMessageCoordinator::waitingCoordinators(), waitingBefore);
}

// The queue's check runs only while commands wait. One sent after the queue has gone quiet is
// still sent again while unanswered and ends as unanswered; so is one sent after that.
void tst_MavCommandQueue::quietQueueStillWatchesLaterCommands()
{
    using namespace tst_MavCommandQueue_helpers;
    Vehicle *vehicle = _linked.vehicle;
    vehicle->mavCommandQueue()->setTiming(20, 150, 150);
    QSignalSpy results(vehicle, &Vehicle::mavCommandResult);
    for (int round = 1; round <= 3; ++round) {
        results.clear();
        const float param1 = float(round);
        vehicle->sendCommandLong(1, MAV_CMD_PREFLIGHT_STORAGE, false, param1);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 10000);
        QCOMPARE(results.first().at(2).toInt(), int(MAV_CMD_PREFLIGHT_STORAGE));
        QCOMPARE(results.first().at(4).toInt(), int(VehicleTypes::NoResponseToCommand));
        QCOMPARE(countCommands(*_linked.scripted, MAV_CMD_PREFLIGHT_STORAGE, param1), 3);
        QCOMPARE(vehicle->mavCommandQueue()->pendingCount(), 0);
        if (round == 2) {
            // Quiet long enough for the idle check to have stopped itself several times over.
            QTest::qWait(200);
        }
    }
}

// Messages sent several times go out each time they are asked for, also after the repeats of
// earlier ones have ended.
void tst_MavCommandQueue::repeatedMessagesAfterQuiet()
{
    Vehicle *vehicle = _linked.vehicle;
    ScriptedVehicle &scripted = *_linked.scripted;
    const auto request = [&scripted](uint8_t stream) {
        mavlink_message_t message{};
        (void) mavlink_msg_request_data_stream_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, MAVLINK_COMM_0, &message,
                                                         uint8_t(scripted.options().systemId), MAV_COMP_ID_AUTOPILOT1, stream, 4, 1);
        return message;
    };
    const auto received = [&scripted](uint8_t stream) {
        int count = 0;
        for (const mavlink_message_t &message : scripted.received()) {
            if (message.msgid == MAVLINK_MSG_ID_REQUEST_DATA_STREAM && mavlink_msg_request_data_stream_get_req_stream_id(&message) == stream) {
                ++count;
            }
        }
        return count;
    };
    vehicle->sendMessageMultiple(request(MAV_DATA_STREAM_POSITION), 2);
    QTRY_COMPARE_WITH_TIMEOUT(received(MAV_DATA_STREAM_POSITION), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->sendMessageMultiplePending(), 0, 10000);

    vehicle->sendMessageMultiple(request(MAV_DATA_STREAM_EXTRA1), 3);
    QTRY_COMPARE_WITH_TIMEOUT(received(MAV_DATA_STREAM_EXTRA1), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->sendMessageMultiplePending(), 0, 10000);
    QCOMPARE(received(MAV_DATA_STREAM_POSITION), 2);
}

QTEST_GUILESS_MAIN(tst_MavCommandQueue)
#include "tst_MavCommandQueue.moc"
