// The DroneCAN session end to end on loopback: a scripted ArduPilot vehicle on a UDP link answers
// MAV_CMD_CAN_FORWARD and bridges CAN_FRAME messages to a DroneCAN bus emulated in JavaScript
// (dronecan_node_emulator.js, written from the published DroneCAN standard) with modules 125–127.

#include "DroviDroneCanController.h"
#include "DroviDroneCanParameter.h"
#include "DroneCanBusEmulation.h"
#include "MAVLinkProtocol.h"
#include "ManualRuntimeScheduler.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

namespace DroneCanSessionSupport {

constexpr uint32_t kSystemId = 41;
constexpr int kClientNode = 124; // the highest id below modules 125-127

/// How a session or its selected node comes to an end.
enum class Ending { ClientIdTaken, SelectedSilent, SelectedOffline, ResponseTimeout, VehicleChanged, LinkLost, NoFreeId };
/// The operation on node 125 that ends as the bus was told.
enum class Operation { Read, Save, Restart };

struct ForwardingCommand {
    float bus;
    qint64 atMs;
};

DroviDroneCan::Timings testTimings()
{
    DroviDroneCan::Timings timings;
    timings.acknowledgementTimeoutMs = 800;
    timings.nodeIdChoiceMs = 900;
    timings.restartDeadlineMs = 4000;
    return timings;
}

/// Shorter online window and response timeout for the cases that wait for them.
DroviDroneCan::Timings endingTimings()
{
    DroviDroneCan::Timings timings = testTimings();
    timings.onlineWindowMs = 1500;
    timings.responseTimeoutMs = 1000;
    return timings;
}

QJsonObject busCommand(const QString &command, const QJsonObject &arguments = {})
{
    QJsonObject out = arguments;
    out.insert(QStringLiteral("cmd"), command);
    return out;
}

// A single-frame transfer's CAN identifier (with the extended-frame flag) and data as the bus
// carries them.
uint32_t broadcastId(int dataTypeId, int source)
{
    return DroviCan::kExtendedFrameFlag | (16u << 24) | (uint32_t(dataTypeId) << 8) | uint32_t(source);
}

uint32_t responseId(int serviceId, int destination, int source)
{
    return DroviCan::kExtendedFrameFlag | (24u << 24) | (uint32_t(serviceId) << 16) | (uint32_t(destination) << 8) | 0x80u | uint32_t(source);
}

QByteArray singleFrame(const QByteArray &payload, int transferId = 0)
{
    return payload + char(0xC0 | (transferId & 0x1F));
}

/// Every message the session hands to the vehicle's link, stamped with the session's own clock,
/// then passed on to the vehicle's send.
class HandOffLog
{
public:
    struct Transfer {
        DroviCan::TransferHeader header;
        qint64 firstUs = 0; ///< its first frame
        qint64 lastUs = 0;  ///< its last frame
        int frames = 0;
    };

    explicit HandOffLog(const RuntimeScheduler &clock) : _clock(clock) {}

    DroviDroneCan::LinkSender sender()
    {
        return [this](Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message) {
            _messages.append({_clock.nowUs(), message});
            return vehicle->sendMessageOnLinkThreadSafe(link, message);
        };
    }

    /// The times of the forwarding commands for bus (0: forwarding off), from fromUs on.
    QList<qint64> forwarding(int bus, qint64 fromUs) const
    {
        QList<qint64> out;
        for (const auto &[atUs, message] : _messages) {
            if ((message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) && (mavlink_msg_command_long_get_command(&message) == MAV_CMD_CAN_FORWARD)
                && (mavlink_msg_command_long_get_param1(&message) == float(bus))) {
                out.append(atUs - fromUs);
            }
        }
        return out;
    }

    QList<qint64> frameTimes() const
    {
        QList<qint64> out;
        for (const auto &[atUs, message] : _messages) {
            if (message.msgid == MAVLINK_MSG_ID_CAN_FRAME) {
                out.append(atUs);
            }
        }
        return out;
    }

    /// The CAN frames put together into transfers by their tail bytes.
    QList<Transfer> transfers() const
    {
        QList<Transfer> out;
        for (const auto &[atUs, message] : _messages) {
            if (message.msgid != MAVLINK_MSG_ID_CAN_FRAME) {
                continue;
            }
            mavlink_can_frame_t frame{};
            mavlink_msg_can_frame_decode(&message, &frame);
            const DroviCan::TailByte tail = DroviCan::TailByte::decode(frame.data[qBound(1, int(frame.len), 8) - 1]);
            if (tail.startOfTransfer || out.isEmpty()) {
                out.append({DroviCan::decodeIdentifier(frame.id), atUs, atUs, 0});
            }
            out.last().lastUs = atUs;
            out.last().frames += 1;
        }
        return out;
    }

private:
    const RuntimeScheduler &_clock;
    QList<std::pair<qint64, mavlink_message_t>> _messages;
};

/// A manual clock whose every other task runs late by the given time, as timers do on a busy
/// event loop.
class LateRuntimeScheduler : public ManualRuntimeScheduler
{
public:
    explicit LateRuntimeScheduler(std::chrono::microseconds late) : _late(late) {}

    quint64 schedule(QObject *owner, std::chrono::microseconds delay, std::function<void()> callback) override
    {
        const bool late = (++_scheduled % 2) == 0;
        return ManualRuntimeScheduler::schedule(owner, late ? delay + _late : delay, std::move(callback));
    }

private:
    const std::chrono::microseconds _late;
    quint64 _scheduled = 0;
};

/// Runs the event loop with the session's manual clock keeping pace with real time, for the
/// cases that talk to the emulated bus (which keeps real time). Every timed step of the session
/// still runs at its exact due time on that clock. False when done() did not come true in time.
bool followRealTime(ManualRuntimeScheduler &clock, const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer real;
    real.start();
    qint64 followedMs = 0;
    while (!done()) {
        if (real.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(1);
        const qint64 elapsedMs = real.elapsed();
        clock.advanceMs(elapsedMs - followedMs);
        followedMs = elapsedMs;
    }
    return true;
}

} // namespace DroneCanSessionSupport

using namespace DroneCanSessionSupport;

Q_DECLARE_METATYPE(DroneCanSessionSupport::Ending)
Q_DECLARE_METATYPE(DroneCanSessionSupport::Operation)

class DroviDroneCanSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startRefusals();
    void acknowledgementOutcomes_data();
    void acknowledgementOutcomes();
    void framesOutsideTheSessionAreIgnored();
    void droppedInputIsCounted();
    void nodeOperations();
    void nodeOperationOutcomes_data();
    void nodeOperationOutcomes();
    void restartWithAnotherModule();
    void sessionEndings_data();
    void sessionEndings();
    void renewalsFollowTheSessionClock_data();
    void renewalsFollowTheSessionClock();
    void framesAndRequestsArePaced_data();
    void framesAndRequestsArePaced();

private:
    bool _startVehicle(int forwardResult = 0, bool answer = true);
    void _waitReady(DroviDroneCanController &controller);
    void _startSession(DroviDroneCanController &controller);
    void _readNode(DroviDroneCanController &controller, int node);

    VehicleTestSupport::LinkedVehicle _linked;
    std::unique_ptr<DroneCanBusEmulation::EmulatedBus> _bus;
    QList<ForwardingCommand> _forwarding;
    QElapsedTimer _clock;
};

void DroviDroneCanSessionTest::initTestCase()
{
    VehicleTestSupport::initApplication("DroviDroneCanSessionTest");
    _clock.start();
}

void DroviDroneCanSessionTest::init()
{
    _forwarding.clear();
    _bus = std::make_unique<DroneCanBusEmulation::EmulatedBus>();
    QVERIFY2(_bus->start(), "the DroneCAN bus emulator (node) did not start");
}

void DroviDroneCanSessionTest::cleanup()
{
    _bus.reset();
    QVERIFY(VehicleTestSupport::resetStation());
    _linked = VehicleTestSupport::LinkedVehicle();
}

bool DroviDroneCanSessionTest::_startVehicle(int forwardResult, bool answer)
{
    ScriptedVehicle::Options options;
    options.systemId = kSystemId;
    options.heartbeatIntervalMs = 200;
    const bool started = _linked.start(options, QStringLiteral("DroneCAN test link"), [&](ScriptedVehicle &vehicle) {
        ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(vehicle);
        params->addParameter(QStringLiteral("CAN_P1_DRIVER"), MAV_PARAM_TYPE_INT8, 1);
        params->addParameter(QStringLiteral("CAN_P2_DRIVER"), MAV_PARAM_TYPE_INT8, 0);
        params->addParameter(QStringLiteral("CAN_P3_DRIVER"), MAV_PARAM_TYPE_INT8, 2);
        params->addParameter(QStringLiteral("CAN_D1_PROTOCOL"), MAV_PARAM_TYPE_INT8, 1);
        params->addParameter(QStringLiteral("CAN_D2_PROTOCOL"), MAV_PARAM_TYPE_INT8, 4);
        VehicleTestSupport::serveFtpWithoutParameterPack(vehicle);
        ScriptedVehicleCommands::install(vehicle);
        vehicle.setCommandHandler(MAV_CMD_CAN_FORWARD, [this, forwardResult, answer](ScriptedVehicle &, const ScriptedVehicle::Command &c) {
            _forwarding.append({c.params[0], _clock.elapsed()});
            ScriptedVehicle::CommandReply reply;
            reply.result = forwardResult;
            reply.silent = !answer;
            return reply;
        });
        _bus->bridge(vehicle);
    });
    if (!started) {
        return false;
    }
    ParameterManager *parameters = _linked.vehicle->parameterManager();
    parameters->refreshAllParameters();
    return QTest::qWaitFor([parameters]() { return parameters->parametersReady(); }, 20000);
}

void DroviDroneCanSessionTest::_waitReady(DroviDroneCanController &controller)
{
    QTRY_COMPARE_WITH_TIMEOUT(controller.clientNode(), kClientNode, 10000);
    QCOMPARE(controller.message(), QStringLiteral("Discovery ready. Select a node and read its parameters."));
    QVERIFY(!controller.busy());
}

void DroviDroneCanSessionTest::_startSession(DroviDroneCanController &controller)
{
    QVERIFY(_startVehicle());
    QTRY_VERIFY(controller.available());
    QVERIFY(controller.start(1));
    _waitReady(controller);
}

void DroviDroneCanSessionTest::_readNode(DroviDroneCanController &controller, int node)
{
    QVERIFY(controller.readNode(node));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(),
             QStringLiteral("Read 3 parameters. Values can be written and independently read back; strings support UTF-8 or HEX."));
    QVERIFY(controller.canWrite());
}

void DroviDroneCanSessionTest::startRefusals()
{
    QVERIFY(_startVehicle());
    DroviDroneCanController controller(testTimings(), nullptr);
    QTRY_VERIFY(controller.available());

    QVERIFY(!controller.start(0));
    QVERIFY(!controller.start(4));
    QVERIFY(controller.message().isEmpty());
    QVERIFY(!controller.start(2)); // driver 0
    QCOMPARE(controller.message(), QStringLiteral("Enable a DroneCAN protocol driver on this port, then restart the flight controller if required."));
    QVERIFY(!controller.start(3)); // driver 2 runs another protocol
    QCOMPARE(controller.message(), QStringLiteral("Enable a DroneCAN protocol driver on this port, then restart the flight controller if required."));
    QVERIFY(_forwarding.isEmpty());

    QVERIFY(controller.start(1));
    DroviDroneCanController second(testTimings(), nullptr);
    QVERIFY(!second.start(1));
    QCOMPARE(second.message(), QStringLiteral("Another CAN forwarding session is using this aircraft."));

    // Arming ends the session and switches forwarding off.
    _linked.scripted->setArmed(true);
    _linked.scripted->sendHeartbeat();
    QTRY_VERIFY(!controller.active());
    QCOMPARE(controller.message(), QStringLiteral("Aircraft armed or connection changed. Session stopped; transmitted changes may have completed."));
    QTRY_VERIFY(!_forwarding.isEmpty() && (_forwarding.last().bus == 0.0f));
    QVERIFY(!controller.available());
    QVERIFY(!second.start(1));
}

void DroviDroneCanSessionTest::acknowledgementOutcomes_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("waitsForTimeout"); // still active after the acknowledgement; ends when the time is up
    QTest::addColumn<QString>("message");

    const QString unacknowledged = QStringLiteral("CAN forwarding was not acknowledged. This firmware or hardware may not support it.");
    QTest::newRow("no acknowledgement") << false << 0 << true << unacknowledged;
    QTest::newRow("denied") << true << int(MAV_RESULT_DENIED) << false << QStringLiteral("Flight controller rejected CAN forwarding (2).");
    QTest::newRow("failed") << true << int(MAV_RESULT_FAILED) << false << QStringLiteral("Flight controller rejected CAN forwarding (4).");
    // In progress is no refusal: the session keeps waiting for an acceptance until the time is up.
    QTest::newRow("in progress keeps waiting") << true << int(MAV_RESULT_IN_PROGRESS) << true << unacknowledged;
}

void DroviDroneCanSessionTest::acknowledgementOutcomes()
{
    QFETCH(bool, answer);
    QFETCH(int, result);
    QFETCH(bool, waitsForTimeout);
    QFETCH(QString, message);

    QVERIFY(_startVehicle(result, answer));
    DroviDroneCanController controller(testTimings(), nullptr);
    QTRY_VERIFY(controller.available());
    // Whether the session outlived each forwarding acknowledgement, seen right after the
    // controller handled it (its connection was made first).
    QList<bool> activeAfterAcknowledgement;
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &controller,
            [&](LinkInterface *, const mavlink_message_t &received) {
                if ((received.msgid == MAVLINK_MSG_ID_COMMAND_ACK) && (received.sysid == kSystemId)
                    && (mavlink_msg_command_ack_get_command(&received) == MAV_CMD_CAN_FORWARD)) {
                    activeAfterAcknowledgement.append(controller.active());
                }
            });
    QVERIFY(controller.start(1));
    QCOMPARE(controller.message(), QStringLiteral("Requesting CAN forwarding, then listening for occupied node IDs."));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.active(), 5000);
    QCOMPARE(controller.message(), message);
    QCOMPARE(controller.clientNode(), 0);
    // A refusal ends the session as it arrives; in progress leaves it waiting for the time limit.
    // (The switch-off command at the end is acknowledged as well.)
    QCOMPARE(activeAfterAcknowledgement.isEmpty(), !answer);
    if (answer) {
        QCOMPARE(activeAfterAcknowledgement.first(), waitsForTimeout);
    }
    // The command is never repeated before the first acceptance; the session's end switches it off.
    QTRY_COMPARE(_forwarding.size(), 2);
    QCOMPARE(_forwarding.at(0).bus, 1.0f);
    QCOMPARE(_forwarding.at(1).bus, 0.0f);
}

void DroviDroneCanSessionTest::framesOutsideTheSessionAreIgnored()
{
    // The bus behind port 1 is forwarded as bus 1 here (port 2's number): none of its frames are
    // taken, so no node is seen and the session takes the highest id.
    QVERIFY(_startVehicle());
    _bus->bus = 1;
    DroviDroneCanController controller(testTimings(), nullptr);
    QTRY_VERIFY(controller.available());
    QVERIFY(controller.start(1));
    QTRY_COMPARE_WITH_TIMEOUT(controller.clientNode(), 127, 10000);
    QVERIFY(controller.nodes().isEmpty());
    QVERIFY(controller.droppedFrames(DroviCan::RxResult::Completed) == 0);
    controller.stop();
}

void DroviDroneCanSessionTest::droppedInputIsCounted()
{
    DroviDroneCanController controller(testTimings(), nullptr);
    _startSession(controller);
    if (QTest::currentTestFailed()) {
        return;
    }
    using DroviDroneCan::InputDrop;
    using DroviCan::RxResult;
    using Counter = std::function<int()>;
    const auto input = [&controller](InputDrop reason) -> Counter { return [&controller, reason]() { return controller.droppedInput(reason); }; };
    const auto frames = [&controller](RxResult reason) -> Counter { return [&controller, reason]() { return controller.droppedFrames(reason); }; };
    const auto allDrops = [&controller]() {
        int total = 0;
        for (int reason = int(RxResult::Ignored); reason <= int(RxResult::OutOfMemory); ++reason) {
            total += controller.droppedFrames(RxResult(reason));
        }
        for (int reason = 0; reason < DroviDroneCan::kInputDropReasons; ++reason) {
            total += controller.droppedInput(InputDrop(reason));
        }
        return total;
    };

    // A NodeStatus of node 100 that would be taken if it got through.
    const uint32_t status = broadcastId(341, 100);
    const QByteArray statusData = singleFrame(QByteArray(7, '\0'));
    struct Case {
        const char *name;
        DroneCanBusEmulation::EmulatedBus::InjectedFrame frame;
        Counter counter;
    };
    const QList<Case> cases{
        {"length 9", {status, 9, statusData, 0}, input(InputDrop::Filtered)},
        {"length 0", {status, 0, statusData, 0}, input(InputDrop::Filtered)},
        {"bus of port 2", {status, 8, statusData, 1}, input(InputDrop::Filtered)},
        {"remote request", {status | DroviCan::kRemoteRequestFlag, 8, statusData, 0}, input(InputDrop::Filtered)},
        {"error frame", {status | DroviCan::kErrorFrameFlag, 8, statusData, 0}, input(InputDrop::Filtered)},
        {"11-bit identifier", {0x123, 8, statusData, 0}, input(InputDrop::Filtered)},
        {"another station", {status, 8, statusData, 0, int(kSystemId) + 1}, input(InputDrop::WrongTarget)},
        {"NodeStatus of 6 bytes", {status, 7, singleFrame(QByteArray(6, '\0')), 0}, input(InputDrop::MalformedStatus)},
        {"response nobody asked for", {responseId(11, kClientNode, 125), 5, singleFrame(QByteArray(4, '\0')), 0},
         frames(RxResult::NotAccepted)},
    };
    for (const Case &c : cases) {
        const int before = c.counter();
        const int totalBefore = allDrops();
        _bus->inject(c.frame);
        QTRY_VERIFY2(c.counter() == before + 1, c.name);
        QVERIFY2(allDrops() == totalBefore + 1, c.name); // counted once, under its own reason
    }
    QCOMPARE(controller.nodes().size(), 3); // node 100 never got in

    // Responses of node 125 carry another transfer id: each is dropped, and the read times out.
    QVERIFY(_bus->command(busCommand(QStringLiteral("behave"), {{QStringLiteral("node"), 125}, {QStringLiteral("transferIdOffset"), 1}})));
    QCOMPARE(controller.droppedInput(InputDrop::UnwantedTransfer), 0);
    QVERIFY(controller.readNode(125));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Node response timed out. The parameter list may be incomplete; read again."));
    QCOMPARE(controller.droppedInput(InputDrop::UnwantedTransfer), 1);
    controller.stop();
}

void DroviDroneCanSessionTest::nodeOperations()
{
    QVERIFY(_startVehicle());
    DroviDroneCanController controller(testTimings(), nullptr);
    QTRY_VERIFY(controller.available());
    QVERIFY(controller.start(1));
    _waitReady(controller);
    QCOMPARE(controller.nodes().size(), 3);
    QCOMPARE(controller.nodes().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Node 125 (online)"));

    // The whole list of node 125.
    QVERIFY(!controller.readNode(100)); // not on the bus
    QVERIFY(controller.readNode(125));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(),
             QStringLiteral("Read 3 parameters. Values can be written and independently read back; strings support UTF-8 or HEX."));
    QVERIFY(controller.canWrite());
    QCOMPARE(controller.identity(), QStringLiteral("CAN 1 / node 125 / com.drovi.test.node125 / UID a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5"));
    QmlObjectListModel *parameters = controller.parameters();
    QCOMPARE(parameters->count(), 3);
    auto *rate = qobject_cast<DroviDroneCanParameter *>(parameters->get(0));
    auto *gain = qobject_cast<DroviDroneCanParameter *>(parameters->get(1));
    auto *key = qobject_cast<DroviDroneCanParameter *>(parameters->get(2));
    QCOMPARE(rate->observed(), QStringLiteral("50"));
    QCOMPARE(gain->observed(), QStringLiteral("0.5"));
    QCOMPARE(key->observed(), QStringLiteral("0x00ff"));
    QVERIFY(!key->textEditable());
    QCOMPARE(key->hexInput(), QStringLiteral("00ff"));

    // Out of the module's range: refused before anything is sent.
    QVERIFY(!controller.writeParameter(rate, QStringLiteral("500"), controller.generation()));
    QVERIFY(controller.message().startsWith(QStringLiteral("Invalid value: ")));
    QVERIFY(!controller.writeParameter(rate, QStringLiteral("20"), controller.generation() + 1)); // stale generation

    // A value the module clamps (it keeps at most 300): the separate read-back says so.
    const int setsBefore = int(_bus->requests(QStringLiteral("GetSet")).size());
    QVERIFY(controller.writeParameter(rate, QStringLiteral("350"), controller.generation()));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Readback differs from the requested value. Review the module before saving."));
    QCOMPARE(rate->observed(), QStringLiteral("300"));
    QVERIFY(controller.unsaved());
    const QList<QJsonObject> sets = _bus->requests(QStringLiteral("GetSet")).mid(setsBefore);
    QCOMPARE(sets.size(), 3); // read, write, read back
    QCOMPARE(sets.at(1).value(QStringLiteral("write")).toBool(), true);
    QCOMPARE(sets.at(2).value(QStringLiteral("write")).toBool(), false);

    // A string of two raw bytes written as hex and verified.
    QVERIFY(controller.writeParameter(key, QStringLiteral("ca fe 00"), controller.generation(), true));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Value verified by a separate read. Use Save to persist the module's current parameters."));
    QCOMPARE(key->observed(), QStringLiteral("0xcafe00"));

    // Another program changed the value in the meantime: nothing is written.
    _bus->command({{QStringLiteral("cmd"), QStringLiteral("set")}, {QStringLiteral("node"), 125},
                   {QStringLiteral("name"), QStringLiteral("GAIN")}, {QStringLiteral("value"), 1.25}});
    QVERIFY(controller.writeParameter(gain, QStringLiteral("0.75"), controller.generation()));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("The module value changed. Review the new value before retrying."));
    QCOMPARE(gain->observed(), QStringLiteral("1.25"));

    // Save: the ok bit clears the unsaved mark.
    QVERIFY(controller.save());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Module confirmed saving its current parameters."));
    QVERIFY(!controller.unsaved());

    // Restart: accepted, uptime resets, the same module comes back.
    QVERIFY(!controller.restart(controller.generation() + 1));
    QVERIFY(controller.restart(controller.generation()));
    QTRY_COMPARE_WITH_TIMEOUT(controller.message(), QStringLiteral("The module accepted restart. Waiting for its uptime to reset…"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), QStringLiteral("The same module returned after restart. Read its parameters again."));
    QVERIFY(!controller.canWrite()); // the list must be read again
    const QList<QJsonObject> restarts = _bus->requests(QStringLiteral("RestartNode"));
    QCOMPARE(restarts.size(), 1);
    QVERIFY(restarts.first().value(QStringLiteral("magicOk")).toBool());

    // Pacing seen by the bus: requests at least 80 ms apart, frames at most one per 5 ms.
    QVERIFY2(_bus->violations().isEmpty(), qPrintable(QJsonDocument(_bus->violations().value(0)).toJson()));
    // Frames reach the bus through two datagram hops, so a busy machine may deliver a paced
    // transfer bunched up; frames sent back to back would never show the spacing at all.
    int multiFrame = 0;
    int paced = 0;
    for (const QJsonObject &request : _bus->requests(QStringLiteral("GetSet"))) {
        const int frames = request.value(QStringLiteral("frames")).toInt();
        if (frames > 1) {
            ++multiFrame;
            paced += request.value(QStringLiteral("spanUs")).toInt() >= (frames - 1) * 4000 ? 1 : 0;
        }
    }
    QVERIFY(multiFrame > 0);
    QVERIFY2(paced > 0, "no multi-frame request arrived paced");

    // Forwarding is renewed for the whole session, never faster than its period (a slow machine
    // only renews less often); stop switches it off.
    QTRY_VERIFY_WITH_TIMEOUT(_forwarding.size() >= 3, 10000); // the first command and two renewals
    controller.stop();
    QCOMPARE(controller.message(),
             QStringLiteral("Session stopped. Transmitted writes, saves or restarts may have completed; read the module again to confirm."));
    QTRY_VERIFY(!_forwarding.isEmpty() && (_forwarding.last().bus == 0.0f));
    const QList<ForwardingCommand> renewals = _forwarding.mid(1, _forwarding.size() - 2);
    QVERIFY(renewals.size() >= 2);
    for (const ForwardingCommand &renewal : renewals) {
        QCOMPARE(renewal.bus, 1.0f);
    }
    const qint64 spanMs = renewals.last().atMs - _forwarding.first().atMs;
    QVERIFY2(renewals.size() <= spanMs / testTimings().renewalMs + 1,
             qPrintable(QStringLiteral("%1 renewals in %2 ms").arg(renewals.size()).arg(spanMs)));
}

void DroviDroneCanSessionTest::nodeOperationOutcomes_data()
{
    QTest::addColumn<QJsonObject>("behaviour"); // the bus command for node 125 before it is read
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<bool>("unsaved");

    QTest::newRow("save not confirmed") << busCommand(QStringLiteral("behave"), {{QStringLiteral("saveOk"), false}}) << Operation::Save
                                        << QStringLiteral("Module did not confirm saving. Parameters may remain volatile.") << true << true;
    QTest::newRow("restart rejected") << busCommand(QStringLiteral("behave"), {{QStringLiteral("restartOk"), false}}) << Operation::Restart
                                      << QStringLiteral("The module rejected the restart request. Read its parameters before retrying.") << false
                                      << false;
    QTest::newRow("duplicate parameter name") << busCommand(QStringLiteral("duplicate")) << Operation::Read
                                              << QStringLiteral("Duplicate parameter name. The node list changed; read again.") << false << false;
}

void DroviDroneCanSessionTest::nodeOperationOutcomes()
{
    QFETCH(QJsonObject, behaviour);
    QFETCH(Operation, operation);
    QFETCH(QString, message);
    QFETCH(bool, canWrite);
    QFETCH(bool, unsaved);

    DroviDroneCanController controller(testTimings(), nullptr);
    _startSession(controller);
    if (QTest::currentTestFailed()) {
        return;
    }
    behaviour.insert(QStringLiteral("node"), 125);
    QVERIFY(_bus->command(behaviour));
    if (operation == Operation::Read) {
        QVERIFY(controller.readNode(125));
    } else {
        _readNode(controller, 125);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY((operation == Operation::Save) ? controller.save() : controller.restart(controller.generation()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(controller.message(), message);
    QCOMPARE(controller.canWrite(), canWrite);
    QCOMPARE(controller.unsaved(), unsaved);
    QCOMPARE(controller.parameters()->count(), 3); // the entries read so far stay
    QVERIFY(controller.active());
    controller.stop();
}

void DroviDroneCanSessionTest::restartWithAnotherModule()
{
    QVERIFY(_startVehicle());
    DroviDroneCanController controller(testTimings(), nullptr);
    QTRY_VERIFY(controller.available());
    QVERIFY(controller.start(1));
    _waitReady(controller);
    QVERIFY(controller.readNode(126));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QVERIFY(controller.canWrite());
    _bus->command({{QStringLiteral("cmd"), QStringLiteral("replaceOnRestart")}, {QStringLiteral("node"), 126}, {QStringLiteral("uniqueIdByte"), 0x11}});
    QStringList messages;
    connect(&controller, &DroviDroneCanController::changed, this, [&]() {
        if (messages.isEmpty() || messages.last() != controller.message()) {
            messages.append(controller.message());
        }
    });
    QVERIFY(controller.restart(controller.generation()));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
    QCOMPARE(messages, (QStringList{QStringLiteral("Checking module identity before requesting restart…"),
                                    QStringLiteral("The module accepted restart. Waiting for its uptime to reset…"),
                                    QStringLiteral("Node uptime reset. Checking its unique ID after restart…"),
                                    QStringLiteral("Node unique ID is unknown or changed. Read its parameters again before writing.")}));
    QVERIFY(!controller.canWrite());
    controller.stop();
}

void DroviDroneCanSessionTest::sessionEndings_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stillActive"); // only the selected node is let go

    const QString offline = QStringLiteral("Selected node is offline. Read it again when it returns.");
    QTest::newRow("node takes the client id") << Ending::ClientIdTaken << QStringLiteral("Another node is using the client node ID. Session stopped.")
                                              << false;
    QTest::newRow("selected node silent") << Ending::SelectedSilent << offline << true;
    QTest::newRow("selected node in offline mode") << Ending::SelectedOffline << offline << true;
    QTest::newRow("response timeout") << Ending::ResponseTimeout
                                      << QStringLiteral("Node response timed out. The parameter list may be incomplete; read again.") << true;
    QTest::newRow("active vehicle changed")
        << Ending::VehicleChanged
        << QStringLiteral("Aircraft changed. The previous session stopped; transmitted writes, saves or restarts remain unconfirmed.") << false;
    QTest::newRow("link lost") << Ending::LinkLost
                               << QStringLiteral("Aircraft armed or connection changed. Session stopped; transmitted changes may have completed.")
                               << false;
    QTest::newRow("no free node id") << Ending::NoFreeId << QStringLiteral("No free DroneCAN node ID was observed. Session stopped.") << false;
}

void DroviDroneCanSessionTest::sessionEndings()
{
    QFETCH(Ending, ending);
    QFETCH(QString, message);
    QFETCH(bool, stillActive);

    const QJsonObject node125{{QStringLiteral("node"), 125}};
    DroviDroneCanController controller(endingTimings(), nullptr);
    if (ending == Ending::NoFreeId) {
        // Every id is taken before the session listens.
        QVERIFY(_bus->command(busCommand(QStringLiteral("crowd"))));
        QVERIFY(_startVehicle());
        QTRY_VERIFY(controller.available());
        QVERIFY(controller.start(1));
    } else {
        _startSession(controller);
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    switch (ending) {
    case Ending::ClientIdTaken:
        QVERIFY(_bus->command(busCommand(QStringLiteral("impersonate"), {{QStringLiteral("node"), kClientNode}})));
        break;
    case Ending::SelectedSilent:
        _readNode(controller, 125);
        QVERIFY(_bus->command(busCommand(QStringLiteral("silence"), node125)));
        break;
    case Ending::SelectedOffline:
        _readNode(controller, 125);
        QVERIFY(_bus->command(busCommand(QStringLiteral("mode"), {{QStringLiteral("node"), 125}, {QStringLiteral("mode"), 7}})));
        break;
    case Ending::ResponseTimeout:
        QVERIFY(_bus->command(busCommand(QStringLiteral("behave"), {{QStringLiteral("node"), 125}, {QStringLiteral("answers"), false}})));
        QVERIFY(controller.readNode(125));
        break;
    case Ending::VehicleChanged: {
        // A write leaves the module unsaved; the next aircraft forgets that mark.
        _readNode(controller, 125);
        auto *rate = qobject_cast<DroviDroneCanParameter *>(controller.parameters()->get(0));
        QVERIFY(controller.writeParameter(rate, QStringLiteral("60"), controller.generation()));
        QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 10000);
        QVERIFY(controller.unsaved());
        MultiVehicleManager::instance()->setActiveVehicle(nullptr);
        break;
    }
    case Ending::LinkLost: {
        // The aircraft falls silent: the bus behind it first (its frames would keep the link
        // alive), then its own messages. The vehicle stays, flagged as lost.
        VehicleLinkManager *links = _linked.vehicle->vehicleLinkManager();
        links->setAutoDisconnect(false);
        links->setCommLostTiming(100, 1000);
        _bus.reset();
        _linked.scripted->stop();
        break;
    }
    case Ending::NoFreeId:
        break;
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    QTRY_COMPARE_WITH_TIMEOUT(controller.message(), message, 10000);
    QCOMPARE(controller.active(), stillActive);
    QVERIFY(!controller.busy());
    QVERIFY(!controller.canWrite());
    switch (ending) {
    case Ending::SelectedSilent:
    case Ending::SelectedOffline:
        QCOMPARE(controller.selectedNode(), 0);
        QCOMPARE(controller.nodes().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Node 125 (offline)"));
        QCOMPARE(controller.parameters()->count(), 3); // the list stays on screen
        break;
    case Ending::VehicleChanged:
        QVERIFY(!controller.unsaved());
        break;
    case Ending::NoFreeId:
        QCOMPARE(controller.clientNode(), 0);
        break;
    default:
        break;
    }
    if (!stillActive && (ending != Ending::LinkLost)) {
        QTRY_VERIFY(!_forwarding.isEmpty() && (_forwarding.last().bus == 0.0f)); // forwarding switched off
    }
    controller.stop();
}

void DroviDroneCanSessionTest::renewalsFollowTheSessionClock_data()
{
    QTest::addColumn<bool>("arm"); // the session ends by arming the aircraft instead of by Stop

    QTest::newRow("stop") << false;
    QTest::newRow("aircraft armed") << true;
}

void DroviDroneCanSessionTest::renewalsFollowTheSessionClock()
{
    QFETCH(bool, arm);

    QVERIFY(_startVehicle());
    ManualRuntimeScheduler clock;
    HandOffLog log(clock);
    DroviDroneCanController controller(testTimings(), nullptr, &clock);
    controller.setLinkSender(log.sender());
    QTRY_VERIFY(controller.available());
    bool acknowledged = false; // seen after the controller took it (its connection was made first)
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &controller,
            [&](LinkInterface *, const mavlink_message_t &received) {
                acknowledged |= (received.msgid == MAVLINK_MSG_ID_COMMAND_ACK) && (received.sysid == kSystemId)
                    && (mavlink_msg_command_ack_get_command(&received) == MAV_CMD_CAN_FORWARD);
            });
    QVERIFY(controller.start(1));
    const qint64 startUs = clock.nowUs();
    QTRY_VERIFY(acknowledged); // over the loopback link, while the session's clock stands still

    clock.advanceMs(10'000);
    QVERIFY(controller.active());
    QVERIFY(controller.clientNode() != 0); // the session went on listening after the acknowledgement
    QCOMPARE(log.forwarding(1, startUs), (QList<qint64>{0, 2'000'000, 4'000'000, 6'000'000, 8'000'000, 10'000'000}));
    QVERIFY(log.forwarding(0, startUs).isEmpty());

    clock.advanceMs(500);
    const qint64 endUs = clock.nowUs() - startUs;
    if (arm) {
        _linked.scripted->setArmed(true);
        _linked.scripted->sendHeartbeat();
        QTRY_VERIFY(!controller.active());
    } else {
        controller.stop();
    }
    QCOMPARE(log.forwarding(0, startUs), QList<qint64>{endUs});
    clock.advanceMs(10'000);
    QCOMPARE(log.forwarding(1, startUs).size(), 6); // no renewal after the end
    QCOMPARE(log.forwarding(0, startUs).size(), 1);
    QCOMPARE(clock.pendingTasks(), 0); // nothing of the session is left waiting for its time
}

void DroviDroneCanSessionTest::framesAndRequestsArePaced_data()
{
    QTest::addColumn<int>("lateUs"); // every other timer of the session runs this late

    QTest::newRow("timers on time") << 0;
    QTest::newRow("timers late") << 3000; // a late frame must not make the next one early
}

void DroviDroneCanSessionTest::framesAndRequestsArePaced()
{
    QFETCH(int, lateUs);

    QVERIFY(_startVehicle());
    // A string parameter with the longest name and value: writing it takes a 223-byte GetSet
    // request, 33 frames with the transfer CRC.
    const QString longName = QStringLiteral("LONG_") + QString(87, QLatin1Char('N'));
    const QString written(128, QLatin1Char('b'));
    QVERIFY(_bus->command(busCommand(QStringLiteral("addString"), {{QStringLiteral("node"), 125}, {QStringLiteral("name"), longName},
                                                                     {QStringLiteral("value"), QString(128, QLatin1Char('a'))}})));
    LateRuntimeScheduler clock{std::chrono::microseconds(lateUs)};
    HandOffLog log(clock);
    const DroviDroneCan::Timings timings = testTimings();
    DroviDroneCanController controller(timings, nullptr, &clock);
    controller.setLinkSender(log.sender());
    QTRY_VERIFY(controller.available());
    QVERIFY(controller.start(1));
    QVERIFY(followRealTime(clock, [&]() { return controller.clientNode() == kClientNode; }));
    QVERIFY(controller.readNode(125));
    QVERIFY(followRealTime(clock, [&]() { return !controller.busy(); }));
    QCOMPARE(controller.message(),
             QStringLiteral("Read 4 parameters. Values can be written and independently read back; strings support UTF-8 or HEX."));
    auto *longParameter = qobject_cast<DroviDroneCanParameter *>(controller.parameters()->get(3));
    QVERIFY(longParameter);
    QVERIFY(controller.writeParameter(longParameter, written, controller.generation()));
    QVERIFY(followRealTime(clock, [&]() { return !controller.busy(); }));
    QCOMPARE(controller.message(), QStringLiteral("Value verified by a separate read. Use Save to persist the module's current parameters."));
    QCOMPARE(longParameter->observed(), written);
    controller.stop();

    // Never two frames within one transmit period.
    const qint64 periodUs = qint64(timings.transmitMs) * 1000;
    const QList<qint64> frames = log.frameTimes();
    for (qsizetype i = 1; i < frames.size(); ++i) {
        QVERIFY2(frames.at(i) - frames.at(i - 1) >= periodUs,
                 qPrintable(QStringLiteral("frames %1 and %2 are %3 us apart").arg(i - 1).arg(i).arg(frames.at(i) - frames.at(i - 1))));
    }
    // Identity and five index reads (the fifth finds the end), then the write's identity check,
    // read, write and read-back, all to node 125. On time, the write leaves one frame per period.
    const QList<HandOffLog::Transfer> requests = log.transfers();
    QCOMPARE(requests.size(), 10);
    QCOMPARE(requests.at(8).frames, 33);
    const qint64 writeSpanUs = requests.at(8).lastUs - requests.at(8).firstUs;
    QVERIFY(writeSpanUs >= 32 * periodUs);
    if (lateUs == 0) {
        QCOMPARE(writeSpanUs, 32 * periodUs);
    }
    // A request starts at least the spacing after the last frame of the one before.
    const qint64 spacingUs = qint64(timings.requestSpacingMs) * 1000;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).header.kind, DroviCan::TransferKind::Request);
        QCOMPARE(int(requests.at(i).header.destinationNodeId), 125);
        if (i > 0) {
            const qint64 gapUs = requests.at(i).firstUs - requests.at(i - 1).lastUs;
            QVERIFY2(gapUs >= spacingUs, qPrintable(QStringLiteral("request %1 follows %2 us after request %3").arg(i).arg(gapUs).arg(i - 1)));
        }
    }
}

QTEST_MAIN(DroviDroneCanSessionTest)
#include "tst_DroviDroneCanSession.moc"
