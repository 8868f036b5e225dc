#include "MOXFinalState.h"
#include "MOXStateMachine.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "RetryableRequestMessageState.h"
#include "SendMavlinkCommandState.h"
#include "SendMavlinkMessageState.h"
#include "VehicleTestSupport.h"
#include "WaitForMavlinkMessageState.h"
#include "WaitForParamResponseState.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace tst_MAVLinkStates_helpers {

using VehicleTestSupport::LinkedVehicle;

// How the scripted vehicle answers a MAV_CMD_REQUEST_MESSAGE.
enum class RequestAnswer { Message, Deny, Silent, AckOnly };

// How the scripted vehicle answers a PARAM_REQUEST_READ.
enum class ParamAnswer { Value, OtherThenValue, Error, Silent, ThirdTime };

mavlink_command_long_t decodeCommandLong(const mavlink_message_t &message)
{
    mavlink_command_long_t command;
    mavlink_msg_command_long_decode(&message, &command);
    return command;
}

// COMMAND_LONGs the vehicle received of one command (of one requested message when given).
int receivedCommands(const ScriptedVehicle &scripted, uint16_t command, int requestedMessage = -1)
{
    int count = 0;
    for (const mavlink_message_t &message : scripted.received()) {
        if (message.msgid != MAVLINK_MSG_ID_COMMAND_LONG) {
            continue;
        }
        const mavlink_command_long_t decoded = decodeCommandLong(message);
        if ((decoded.command == command) && ((requestedMessage < 0) || (int(decoded.param1) == requestedMessage))) {
            ++count;
        }
    }
    return count;
}

void sendAck(ScriptedVehicle &scripted, uint16_t command, uint8_t result)
{
    scripted.sendMessage(VehicleTestSupport::commandAck(scripted, command, result));
}

void sendAutopilotVersion(ScriptedVehicle &scripted, uint32_t flightSwVersion)
{
    const uint8_t custom[8] = {};
    const uint8_t uid2[18] = {};
    mavlink_message_t message;
    (void) mavlink_msg_autopilot_version_pack_chan(scripted.options().systemId, scripted.options().componentId, scripted.channel(),
                                                   &message, MAV_PROTOCOL_CAPABILITY_MAVLINK2, flightSwVersion, 0, 0, 0, custom, custom,
                                                   custom, 0, 0, 0, uid2);
    scripted.sendMessage(message);
}

void sendParamValue(ScriptedVehicle &scripted, const char *name, float value)
{
    mavlink_message_t message;
    (void) mavlink_msg_param_value_pack_chan(scripted.options().systemId, scripted.options().componentId, scripted.channel(), &message,
                                             name, value, MAV_PARAM_TYPE_REAL32, 10, 3);
    scripted.sendMessage(message);
}

void sendParamError(ScriptedVehicle &scripted, const char *name, uint8_t error)
{
    mavlink_message_t message;
    (void) mavlink_msg_param_error_pack_chan(scripted.options().systemId, scripted.options().componentId, scripted.channel(), &message,
                                             MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), name, -1, error);
    scripted.sendMessage(message);
}

QString paramName(const char *paramId)
{
    return QString::fromLatin1(paramId, static_cast<int>(qstrnlen(paramId, 16)));
}

bool isParam(const mavlink_message_t &message, const QString &name)
{
    if (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) {
        mavlink_param_value_t value;
        mavlink_msg_param_value_decode(&message, &value);
        return paramName(value.param_id) == name;
    }
    mavlink_param_error_t error;
    mavlink_msg_param_error_decode(&message, &error);
    return paramName(error.param_id) == name;
}

// Which way a state left: counts of its outcome signals.
struct Outcome
{
    explicit Outcome(WaitStateBase *state)
        : advance(state, &MOXAbstractState::advance)
        , error(state, &MOXAbstractState::error)
        , timeout(state, &WaitStateBase::timeout)
    {
    }

    bool wait() const
    {
        return QTest::qWaitFor([this]() { return (advance.count() + error.count() + timeout.count()) > 0; }, 15000);
    }
    QString ending() const
    {
        QStringList endings;
        if (!advance.isEmpty()) {
            endings << QStringLiteral("advance");
        }
        if (!error.isEmpty()) {
            endings << QStringLiteral("error");
        }
        if (!timeout.isEmpty()) {
            endings << QStringLiteral("timeout");
        }
        return endings.join(QLatin1Char('+'));
    }

    QSignalSpy advance;
    QSignalSpy error;
    QSignalSpy timeout;
};

// A machine whose every outcome of the state under test leads to a final state.
void finishOnEveryOutcome(MOXStateMachine &machine, WaitStateBase *state)
{
    MOXFinalState *done = machine.addFinalState(QStringLiteral("Done"));
    state->addTransition(state, &MOXAbstractState::advance, done);
    state->addTransition(state, &MOXAbstractState::error, done);
    state->addTransition(state, &WaitStateBase::timeout, done);
    machine.setInitialState(state);
}

} // namespace tst_MAVLinkStates_helpers

Q_DECLARE_METATYPE(tst_MAVLinkStates_helpers::RequestAnswer)
Q_DECLARE_METATYPE(tst_MAVLinkStates_helpers::ParamAnswer)

class tst_MAVLinkStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendCommand_data();
    void sendCommand();
    void sendCommandIgnoresOtherCommands();

    void retryableRequest_data();
    void retryableRequest();
    void retryableRequestSkipped();
    void retryableRequestLateResultDropped();
    void retryableRequestStateGone();

    void waitForMessage_data();
    void waitForMessage();

    void paramRead_data();
    void paramRead();
    void sendMessageWithoutLink();

private:
    tst_MAVLinkStates_helpers::LinkedVehicle _linked;
};

void tst_MAVLinkStates::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MAVLinkStates");
}

void tst_MAVLinkStates::init()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    // A generic autopilot: its firmware plugin sends no commands of its own beside the ones tested.
    options.autopilot = MAV_AUTOPILOT_GENERIC;
    QVERIFY(_linked.start(options));
    // The cases play the vehicle's answers by hand (or keep it silent), each as the case needs.
    const ScriptedVehicle::Handler byHand = [](ScriptedVehicle &scripted, const mavlink_message_t &) { scripted.takeCommand(); };
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_LONG, byHand);
    _linked.scripted->addHandler(MAVLINK_MSG_ID_COMMAND_INT, byHand);
    // Short acknowledgement and message waits keep the no-answer cases quick.
    _linked.vehicle->mavCommandQueue()->setTiming(50, 250, 250);
    _linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(400);
}

void tst_MAVLinkStates::cleanup()
{
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = tst_MAVLinkStates_helpers::LinkedVehicle();
}

void tst_MAVLinkStates::sendCommand_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");      // MAV_RESULT, -1: never answers
    QTest::addColumn<int>("ignoreFirst"); // commands the vehicle lets pass before it answers
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("sends");

    QTest::newRow("accepted") << int(MAV_CMD_DO_SET_SERVO) << int(MAV_RESULT_ACCEPTED) << 0 << "advance" << 1;
    QTest::newRow("denied") << int(MAV_CMD_DO_SET_SERVO) << int(MAV_RESULT_DENIED) << 0 << "error" << 1;
    QTest::newRow("unsupported") << int(MAV_CMD_DO_SET_SERVO) << int(MAV_RESULT_UNSUPPORTED) << 0 << "error" << 1;
    QTest::newRow("no answer") << int(MAV_CMD_DO_SET_SERVO) << -1 << 0 << "error" << 1;
    QTest::newRow("no answer, resent") << int(MAV_CMD_RUN_PREARM_CHECKS) << -1 << 0 << "error" << 3;
    QTest::newRow("answered on the retry") << int(MAV_CMD_RUN_PREARM_CHECKS) << int(MAV_RESULT_ACCEPTED) << 1 << "advance" << 2;
}

void tst_MAVLinkStates::sendCommand()
{
    using namespace tst_MAVLinkStates_helpers;
    QFETCH(int, command);
    QFETCH(int, answer);
    QFETCH(int, ignoreFirst);
    QFETCH(QString, ending);
    QFETCH(int, sends);

    ScriptedVehicle &scripted = *_linked.scripted;
    int seen = 0;
    QList<mavlink_command_long_t> commands;
    scripted.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [&](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
        const mavlink_command_long_t decoded = decodeCommandLong(message);
        commands.append(decoded);
        if ((answer >= 0) && (seen++ >= ignoreFirst)) {
            sendAck(vehicle, decoded.command, static_cast<uint8_t>(answer));
        }
    });

    MOXStateMachine machine(QStringLiteral("CommandMachine"), _linked.vehicle);
    auto *state = new SendMavlinkCommandState(&machine, static_cast<MAV_CMD>(command));
    state->setParams(4.0f, 1500.0f);
    finishOnEveryOutcome(machine, state);
    QSignalSpy success(state, &SendMavlinkCommandState::success);
    QSignalSpy completed(state, &WaitStateBase::completed);
    Outcome outcome(state);
    machine.start();

    QVERIFY(outcome.wait());
    QTRY_VERIFY(!machine.isRunning());
    QCOMPARE(outcome.ending(), ending);
    QCOMPARE(success.count(), (ending == QLatin1String("advance")) ? 1 : 0);
    QCOMPARE(completed.count(), success.count());
    if (ignoreFirst > 0) {
        // On a loaded machine the answer to the retry may come after one more resend.
        QVERIFY(receivedCommands(scripted, static_cast<uint16_t>(command)) >= sends);
    } else {
        QCOMPARE(receivedCommands(scripted, static_cast<uint16_t>(command)), sends);
    }
    QCOMPARE(commands.first().param1, 4.0f);
    QCOMPARE(commands.first().param2, 1500.0f);
    QCOMPARE(int(commands.first().target_system), 1);
    QCOMPARE(int(commands.first().target_component), 1);
    QCOMPARE(_linked.vehicle->mavCommandQueue()->pendingCount(), 0);
}

// A result for another command leaves the state waiting; its own result ends it.
void tst_MAVLinkStates::sendCommandIgnoresOtherCommands()
{
    using namespace tst_MAVLinkStates_helpers;
    ScriptedVehicle &scripted = *_linked.scripted;
    scripted.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
        const mavlink_command_long_t decoded = decodeCommandLong(message);
        if (decoded.command == MAV_CMD_DO_SET_RELAY) {
            sendAck(vehicle, decoded.command, MAV_RESULT_ACCEPTED);
        }
    });
    // The awaited command must not time out in the queue while the test works.
    _linked.vehicle->mavCommandQueue()->setTiming(50, 60000, 60000);

    MOXStateMachine machine(QStringLiteral("CommandMachine"), _linked.vehicle);
    auto *state = new SendMavlinkCommandState(&machine, MAV_CMD_DO_SET_SERVO);
    finishOnEveryOutcome(machine, state);
    Outcome outcome(state);
    machine.start();
    QTRY_COMPARE_WITH_TIMEOUT(receivedCommands(scripted, MAV_CMD_DO_SET_SERVO), 1, 10000);

    QSignalSpy results(_linked.vehicle.data(), &Vehicle::mavCommandResult);
    _linked.vehicle->sendCommandLong(1, MAV_CMD_DO_SET_RELAY, false, 1.0f);
    QVERIFY(results.wait(10000));
    QCOMPARE(results.first().at(2).toInt(), int(MAV_CMD_DO_SET_RELAY));
    QCoreApplication::processEvents();
    QVERIFY(state->active());
    QCOMPARE(outcome.ending(), QString());

    sendAck(scripted, MAV_CMD_DO_SET_SERVO, MAV_RESULT_ACCEPTED);
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.ending(), QStringLiteral("advance"));
}

void tst_MAVLinkStates::retryableRequest_data()
{
    QTest::addColumn<tst_MAVLinkStates_helpers::RequestAnswer>("answer");
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<int>("stateTimeoutMs");
    QTest::addColumn<bool>("failOnMaxRetries");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("requests");      // distinct requests of the state
    QTest::addColumn<int>("failureCode");   // handed to the failure handler, -1: not called
    QTest::addColumn<int>("result");

    using A = tst_MAVLinkStates_helpers::RequestAnswer;
    QTest::newRow("message") << A::Message << 1 << 20000 << true << "advance" << 1 << -1 << 0;
    QTest::newRow("denied twice") << A::Deny << 1 << 20000 << false << "advance" << 2 << int(VehicleTypes::CommandError)
                                  << int(MAV_RESULT_DENIED);
    QTest::newRow("denied twice, fail") << A::Deny << 1 << 20000 << true << "error" << 2 << int(VehicleTypes::CommandError)
                                        << int(MAV_RESULT_DENIED);
    QTest::newRow("never acked") << A::Silent << 1 << 20000 << true << "error" << 2 << int(VehicleTypes::CommandNotAcked)
                                 << int(MAV_RESULT_FAILED);
    QTest::newRow("acked, message lost") << A::AckOnly << 1 << 20000 << false << "advance" << 2
                                         << int(VehicleTypes::MessageNotReceived) << int(MAV_RESULT_FAILED);
    // The state's own timer ends the wait while the coordinator still waits for the message.
    QTest::newRow("state timeout, fail") << A::AckOnly << 0 << 300 << true << "timeout" << 1 << int(VehicleTypes::MessageNotReceived)
                                         << int(MAV_RESULT_ACCEPTED);
    QTest::newRow("state timeout, go on") << A::AckOnly << 0 << 300 << false << "advance" << 1
                                          << int(VehicleTypes::MessageNotReceived) << int(MAV_RESULT_ACCEPTED);
    // The retry after the state's timeout waits until the first request has left the coordinator
    // and then really asks again (it is not refused as a duplicate of the first).
    QTest::newRow("retry meets pending request") << A::AckOnly << 1 << 300 << true << "timeout" << 2
                                                 << int(VehicleTypes::MessageNotReceived) << int(MAV_RESULT_FAILED);
}

void tst_MAVLinkStates::retryableRequest()
{
    using namespace tst_MAVLinkStates_helpers;
    QFETCH(RequestAnswer, answer);
    QFETCH(int, maxRetries);
    QFETCH(int, stateTimeoutMs);
    QFETCH(bool, failOnMaxRetries);
    QFETCH(QString, ending);
    QFETCH(int, requests);
    QFETCH(int, failureCode);
    QFETCH(int, result);

    if (stateTimeoutMs < 1000) {
        // The coordinator must still be waiting when the state's timer fires (and, for the retry,
        // end its wait within the test's time).
        const bool retry = (maxRetries > 0);
        _linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(retry ? 1500 : 60000);
    }
    ScriptedVehicle &scripted = *_linked.scripted;
    scripted.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [answer](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
        const mavlink_command_long_t decoded = decodeCommandLong(message);
        if ((decoded.command != MAV_CMD_REQUEST_MESSAGE) || (decoded.param1 != MAVLINK_MSG_ID_AUTOPILOT_VERSION)) {
            return;
        }
        switch (answer) {
        case RequestAnswer::Message:
            sendAck(vehicle, decoded.command, MAV_RESULT_ACCEPTED);
            sendAutopilotVersion(vehicle, 0x04050600);
            break;
        case RequestAnswer::Deny:
            sendAck(vehicle, decoded.command, MAV_RESULT_DENIED);
            break;
        case RequestAnswer::AckOnly:
            sendAck(vehicle, decoded.command, MAV_RESULT_ACCEPTED);
            break;
        case RequestAnswer::Silent:
            break;
        }
    });

    MOXStateMachine machine(QStringLiteral("ConnectMachine"), _linked.vehicle);
    QList<uint32_t> handled;
    QList<Vehicle *> handledVehicles;
    auto *state = new RetryableRequestMessageState(
        QStringLiteral("RequestAutopilotVersion"), &machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
        [&handled, &handledVehicles](Vehicle *vehicle, const mavlink_message_t &message) {
            handledVehicles.append(vehicle);
            handled.append(mavlink_msg_autopilot_version_get_flight_sw_version(&message));
        },
        1, maxRetries, stateTimeoutMs);
    QList<QPair<int, int>> failures;
    state->setFailureHandler([&failures](VehicleTypes::RequestMessageResultHandlerFailureCode_t code, MAV_RESULT mavResult) {
        failures.append({int(code), int(mavResult)});
    });
    state->setFailOnMaxRetries(failOnMaxRetries);
    finishOnEveryOutcome(machine, state);
    QSignalSpy received(state, &RetryableRequestMessageState::messageReceived);
    QSignalSpy exhausted(state, &RetryableRequestMessageState::retriesExhausted);
    Outcome outcome(state);
    machine.start();

    QVERIFY(outcome.wait());
    QTRY_VERIFY(!machine.isRunning());
    QCOMPARE(outcome.ending(), ending);
    if (failureCode < 0) {
        QCOMPARE(handled, QList<uint32_t>{0x04050600});
        QCOMPARE(handledVehicles, QList<Vehicle *>{_linked.vehicle.data()});
        QCOMPARE(received.count(), 1);
        QCOMPARE(exhausted.count(), 0);
        QVERIFY(failures.isEmpty());
    } else {
        QVERIFY(handled.isEmpty());
        QCOMPARE(received.count(), 0);
        QCOMPARE(exhausted.count(), 1);
        QCOMPARE(failures, (QList<QPair<int, int>>{{failureCode, result}}));
    }
    // Every request the state made reached the vehicle (each one resent up to three times
    // by the command queue while it is not acknowledged).
    const int sent = receivedCommands(scripted, MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_AUTOPILOT_VERSION);
    if (answer == RequestAnswer::Silent) {
        QCOMPARE(sent, requests * 3);
    } else {
        QCOMPARE(sent, requests);
    }
}

void tst_MAVLinkStates::retryableRequestSkipped()
{
    using namespace tst_MAVLinkStates_helpers;
    MOXStateMachine machine(QStringLiteral("ConnectMachine"), _linked.vehicle);
    auto *state = new RetryableRequestMessageState(QStringLiteral("RequestAutopilotVersion"), &machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   {}, 1, 1, 5000);
    state->setSkipPredicate([]() { return true; });
    finishOnEveryOutcome(machine, state);
    Outcome outcome(state);
    machine.start();
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.ending(), QStringLiteral("advance"));
    // A heartbeat later the vehicle still has seen no request.
    QSignalSpy heartbeats(_linked.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    QVERIFY(heartbeats.wait(5000));
    QCOMPARE(receivedCommands(*_linked.scripted, MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_AUTOPILOT_VERSION), 0);
}

// The message arriving after the state timed out and was left reaches neither the handler nor
// the state's signal.
void tst_MAVLinkStates::retryableRequestLateResultDropped()
{
    using namespace tst_MAVLinkStates_helpers;
    _linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(60000);
    ScriptedVehicle &scripted = *_linked.scripted;
    scripted.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
        sendAck(vehicle, decodeCommandLong(message).command, MAV_RESULT_ACCEPTED);
    });

    MOXStateMachine machine(QStringLiteral("ConnectMachine"), _linked.vehicle);
    int handled = 0;
    auto *state = new RetryableRequestMessageState(QStringLiteral("RequestAutopilotVersion"), &machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   [&handled](Vehicle *, const mavlink_message_t &) { ++handled; }, 1, 0, 300);
    finishOnEveryOutcome(machine, state);
    QSignalSpy received(state, &RetryableRequestMessageState::messageReceived);
    Outcome outcome(state);
    machine.start();
    QVERIFY(outcome.wait());
    QTRY_VERIFY(!machine.isRunning());

    QSignalSpy vehicleMessages(_linked.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    sendAutopilotVersion(scripted, 1);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(vehicleMessages.cbegin(), vehicleMessages.cend(), [](const QList<QVariant> &args) {
                                 return args.at(0).value<mavlink_message_t>().msgid == MAVLINK_MSG_ID_AUTOPILOT_VERSION;
                             }), 10000);
    QCOMPARE(handled, 0);
    QCOMPARE(received.count(), 0);
    // The coordinator is free for the next request.
    QCOMPARE(_linked.vehicle->requestMessageCoordinator()->activeCount(1), 0);
}

// The state and its machine are destroyed while the request is out: the answer ends the request
// in the coordinator and reaches nobody.
void tst_MAVLinkStates::retryableRequestStateGone()
{
    using namespace tst_MAVLinkStates_helpers;
    ScriptedVehicle &scripted = *_linked.scripted;
    auto *machine = new MOXStateMachine(QStringLiteral("ConnectMachine"), _linked.vehicle);
    int handled = 0;
    auto *state = new RetryableRequestMessageState(QStringLiteral("RequestAutopilotVersion"), machine, MAVLINK_MSG_ID_AUTOPILOT_VERSION,
                                                   [&handled](Vehicle *, const mavlink_message_t &) { ++handled; }, 1, 0, 0);
    finishOnEveryOutcome(*machine, state);
    machine->start();
    QTRY_COMPARE_WITH_TIMEOUT(receivedCommands(scripted, MAV_CMD_REQUEST_MESSAGE, MAVLINK_MSG_ID_AUTOPILOT_VERSION), 1, 10000);
    QCOMPARE(_linked.vehicle->requestMessageCoordinator()->activeCount(1), 1);
    delete machine;

    sendAck(scripted, MAV_CMD_REQUEST_MESSAGE, MAV_RESULT_ACCEPTED);
    sendAutopilotVersion(scripted, 1);
    QTRY_COMPARE_WITH_TIMEOUT(_linked.vehicle->requestMessageCoordinator()->activeCount(1), 0, 10000);
    QCOMPARE(handled, 0);
}

void tst_MAVLinkStates::waitForMessage_data()
{
    QTest::addColumn<QList<float>>("rolls");   // ATTITUDE messages the vehicle sends, by roll
    QTest::addColumn<bool>("filtered");        // accept only a roll above 1
    QTest::addColumn<QString>("ending");

    QTest::newRow("first message") << QList<float>{0.5f} << false << "advance";
    QTest::newRow("filter skips one") << QList<float>{0.5f, 2.0f} << true << "advance";
    QTest::newRow("filter rejects all") << QList<float>{0.5f, 0.7f} << true << "timeout";
    QTest::newRow("nothing arrives") << QList<float>{} << false << "timeout";
}

void tst_MAVLinkStates::waitForMessage()
{
    using namespace tst_MAVLinkStates_helpers;
    QFETCH(QList<float>, rolls);
    QFETCH(bool, filtered);
    QFETCH(QString, ending);

    MOXStateMachine machine(QStringLiteral("WaitMachine"), _linked.vehicle);
    QList<float> accepted;
    WaitForMavlinkMessageState::MessageFilter filter;
    if (filtered) {
        filter = [&accepted](const mavlink_message_t &message) {
            const float roll = mavlink_msg_attitude_get_roll(&message);
            if (roll > 1.0f) {
                accepted.append(roll);
                return true;
            }
            return false;
        };
    }
    const bool timesOut = (ending == QLatin1String("timeout"));
    // The heartbeats in between never complete the wait.
    auto *state = new WaitForMavlinkMessageState(&machine, MAVLINK_MSG_ID_ATTITUDE, timesOut ? 600 : 20000, filter);
    finishOnEveryOutcome(machine, state);
    Outcome outcome(state);
    QSignalSpy completed(state, &WaitStateBase::completed);
    machine.start();
    QTRY_VERIFY(state->active());

    for (float roll : rolls) {
        _linked.scripted->sendAttitude(roll);
    }
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.ending(), ending);
    QCOMPARE(completed.count(), timesOut ? 0 : 1);
    if (filtered && !timesOut) {
        QCOMPARE(accepted, QList<float>{2.0f});
    }
    QCOMPARE(machine.timeoutCount(state->objectName()), timesOut ? 1 : 0);
}

void tst_MAVLinkStates::paramRead_data()
{
    QTest::addColumn<tst_MAVLinkStates_helpers::ParamAnswer>("answer");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("ending");       // "done" or "failed"
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("errorText");

    using P = tst_MAVLinkStates_helpers::ParamAnswer;
    QTest::newRow("value") << P::Value << 0 << "done" << 1 << QString();
    QTest::newRow("other parameter first") << P::OtherThenValue << 0 << "done" << 1 << QString();
    QTest::newRow("answered on the third send") << P::ThirdTime << 0 << "done" << 3 << QString();
    QTest::newRow("read-only") << P::Error << 5 << "failed" << 1 << "Parameter is read-only";
    QTest::newRow("does not exist") << P::Error << 1 << "failed" << 1 << "Parameter does not exist";
    QTest::newRow("unknown error") << P::Error << 42 << "failed" << 1 << "Unknown error (42)";
    QTest::newRow("no answer") << P::Silent << 0 << "failed" << 3 << QString();
}

// The parameter read machine: send PARAM_REQUEST_READ, wait for the answer, re-send on timeout.
void tst_MAVLinkStates::paramRead()
{
    using namespace tst_MAVLinkStates_helpers;
    QFETCH(ParamAnswer, answer);
    QFETCH(int, errorCode);
    QFETCH(QString, ending);
    QFETCH(int, sends);
    QFETCH(QString, errorText);

    ScriptedVehicle &scripted = *_linked.scripted;
    int requests = 0;
    scripted.addHandler(MAVLINK_MSG_ID_PARAM_REQUEST_READ, [&](ScriptedVehicle &vehicle, const mavlink_message_t &message) {
        ++requests;
        mavlink_param_request_read_t request;
        mavlink_msg_param_request_read_decode(&message, &request);
        QCOMPARE(paramName(request.param_id), QStringLiteral("ATC_RAT_RLL_P"));
        switch (answer) {
        case ParamAnswer::Value:
            sendParamValue(vehicle, "ATC_RAT_RLL_P", 0.135f);
            break;
        case ParamAnswer::OtherThenValue:
            sendParamValue(vehicle, "ATC_RAT_PIT_P", 0.2f);
            sendParamError(vehicle, "ATC_RAT_PIT_P", 5);
            sendParamValue(vehicle, "ATC_RAT_RLL_P", 0.135f);
            break;
        case ParamAnswer::ThirdTime:
            if (requests == 3) {
                sendParamValue(vehicle, "ATC_RAT_RLL_P", 0.135f);
            }
            break;
        case ParamAnswer::Error:
            sendParamError(vehicle, "ATC_RAT_RLL_P", static_cast<uint8_t>(errorCode));
            break;
        case ParamAnswer::Silent:
            break;
        }
    });

    MOXStateMachine machine(QStringLiteral("ParamRead"), _linked.vehicle);
    int encodes = 0;
    auto *send = new SendMavlinkMessageState(&machine, [&encodes](uint32_t systemId, uint8_t channel, mavlink_message_t *message) {
        ++encodes;
        (void) mavlink_msg_param_request_read_pack_chan(systemId, MAVLinkProtocol::getComponentId(), channel, message, 1, 1,
                                                        "ATC_RAT_RLL_P", -1);
    });
    const auto belongs = [](const mavlink_message_t &message) {
        return (message.compid == 1) && isParam(message, QStringLiteral("ATC_RAT_RLL_P"));
    };
    auto *wait = new WaitForParamResponseState(&machine, 400, belongs, belongs);
    MOXFinalState *done = machine.addFinalState(QStringLiteral("Done"));
    MOXFinalState *failed = machine.addFinalState(QStringLiteral("Failed"));
    send->addTransition(send, &MOXAbstractState::advance, wait);
    send->addTransition(send, &MOXAbstractState::error, failed);
    wait->addTransition(wait, &WaitStateBase::timeout, send);
    wait->addTransition(wait, &MOXAbstractState::advance, done);
    wait->addTransition(wait, &MOXAbstractState::error, failed);
    machine.setInitialState(send);
    QSignalSpy doneEntered(done, &QAbstractState::entered);
    QSignalSpy failedEntered(failed, &QAbstractState::entered);
    QSignalSpy completed(wait, &WaitStateBase::completed);
    machine.start();

    QTRY_VERIFY_WITH_TIMEOUT((doneEntered.count() + failedEntered.count()) == 1, 15000);
    QCOMPARE(doneEntered.count() == 1 ? QStringLiteral("done") : QStringLiteral("failed"), ending);
    QCOMPARE(completed.count(), doneEntered.count());
    QCOMPARE(encodes, sends);
    QCOMPARE(send->sendCount(), (answer == ParamAnswer::Silent) ? sends + 1 : sends);
    QTRY_COMPARE_WITH_TIMEOUT(requests, sends, 10000);
    QCOMPARE(wait->lastErrorCode(), static_cast<uint8_t>(errorCode));
    QCOMPARE(wait->lastErrorString(), errorText);
}

// The offline-editing vehicle has no link: the send state fails without encoding anything.
void tst_MAVLinkStates::sendMessageWithoutLink()
{
    Vehicle *offline = MultiVehicleManager::instance()->offlineEditingVehicle();
    QVERIFY(offline);
    MOXStateMachine machine(QStringLiteral("Offline"), offline);
    int encodes = 0;
    auto *send = new SendMavlinkMessageState(&machine, [&encodes](uint32_t, uint8_t, mavlink_message_t *) { ++encodes; });
    MOXFinalState *failed = machine.addFinalState(QStringLiteral("Failed"));
    send->addTransition(send, &MOXAbstractState::error, failed);
    machine.setInitialState(send);
    QSignalSpy failedEntered(failed, &QAbstractState::entered);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No active link available to send MAVLink message")));
    machine.start();
    QVERIFY(failedEntered.wait(5000));
    QCOMPARE(encodes, 0);
}

QTEST_GUILESS_MAIN(tst_MAVLinkStates)
#include "tst_MAVLinkStates.moc"
