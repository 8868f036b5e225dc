// Signing switched on and off for one vehicle against the scripted vehicle: the SETUP_SIGNING
// exchange, signed traffic both ways (checked with node-mavlink), unsigned frames refused on
// both ends, a signed vehicle that reconnects, a silent vehicle (bounded resends, then a
// failure) and the refusals that send nothing.

#include "LinkManager.h"
#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "MAVLinkSigningKeys.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleSigning.h"
#include "SigningController.h"
#include "TestLogCapture.h"
#include "VehicleLinkManager.h"
#include "VehicleSigningController.h"
#include "VehicleTestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {
const QString keyHex = QStringLiteral("4d6f78fe01c2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c");
const QString wrongKeyHex = QStringLiteral("ff6f78fe01c2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c");
const QString keyName = QStringLiteral("fleet");

QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

/// The frames in bytes as they went over the wire, signed or not (no signature check).
QList<mavlink_message_t> framesOnWire(const QByteArray &wire)
{
    QList<mavlink_message_t> frames;
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    for (const char byte : wire) {
        mavlink_message_t message;
        if (mavlink_frame_char_buffer(&buffer, &status, static_cast<uint8_t>(byte), &message, nullptr) == MAVLINK_FRAMING_OK) {
            frames.append(message);
        }
    }
    return frames;
}

/// The SETUP_SIGNING frames that reached the vehicle's socket after a byte offset, with their
/// sequence numbers (the vehicle itself drops an unsigned repeat once it signs).
QList<mavlink_setup_signing_t> setupMessages(const ScriptedVehicle &scripted, qsizetype from = 0, QList<uint8_t> *sequences = nullptr)
{
    QList<mavlink_setup_signing_t> setups;
    for (const mavlink_message_t &message : framesOnWire(scripted.rawReceived().mid(from))) {
        if (message.msgid == MAVLINK_MSG_ID_SETUP_SIGNING) {
            mavlink_setup_signing_t setup;
            mavlink_msg_setup_signing_decode(&message, &setup);
            setups.append(setup);
            if (sequences) {
                sequences->append(message.seq);
            }
        }
    }
    return setups;
}

/// The result the vehicle gave for one command, found among every result the spy saw (the
/// vehicle's own start-up requests may be answered before or after it); -1 while none came.
int resultOf(const QSignalSpy &results, int componentId, MAV_CMD command)
{
    for (const QList<QVariant> &arguments : results) {
        if ((arguments[1].toInt() == componentId) && (arguments[2].toInt() == int(command))) {
            return arguments[3].toInt();
        }
    }
    return -1;
}
} // namespace

class VehicleSigningTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void enableSignsBothWays();
    void disableReturnsToUnsigned();
    void signedVehicleReconnects();
    void silentVehicleFailsAfterBoundedResends();
    void refusalsSendNothing();

private:
    bool _startSigned(ScriptedVehicle::Options options = {});
    bool _waitForSigningOn();
    QJsonObject _verifyInNode(const QString &key, const QByteArray &wire);
    VehicleSigningController *_control() const { return _linked.vehicle ? _linked.vehicle->signingController() : nullptr; }

    VehicleTestSupport::LinkedVehicle _linked;
    std::unique_ptr<ScriptedVehicleSigning> _vehicleSigning;
    QString _nodeProgram;
};

void VehicleSigningTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_VehicleSigning");
    _nodeProgram = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!_nodeProgram.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
    qRegisterMetaType<SigningFailure>();
}

void VehicleSigningTest::cleanup()
{
    _vehicleSigning.reset();
    _linked = VehicleTestSupport::LinkedVehicle();
    QVERIFY(VehicleTestSupport::resetStation());
    MAVLinkSigningKeys::instance()->removeAllKeys();
}

bool VehicleSigningTest::_startSigned(ScriptedVehicle::Options options)
{
    if (!MAVLinkSigningKeys::instance()->addRawKey(keyName, keyHex)) {
        return false;
    }
    options.heartbeatIntervalMs = 100;
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    _linked.scripted->setKeepsRawBytes(true);  // the signatures are read off the wire
    _vehicleSigning = std::make_unique<ScriptedVehicleSigning>(*_linked.scripted);
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    // LinkedVehicle::start makes its own scripted vehicle; build the same by hand so that the
    // signing handler is in place before the first frame.
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Signing test link"));
    if (!_linked.config) {
        return false;
    }
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    if (!_linked.scripted->startUdp(stationPort)) {
        return false;
    }
    const uint systemId = options.systemId;
    if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
        return false;
    }
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    // The station's link must know the vehicle's endpoint before a key is sent to it.
    return QTest::qWaitFor([this]() { return _linked.vehicle && _linked.vehicle->vehicleLinkManager()->primaryLink(); }, 10000);
}

bool VehicleSigningTest::_waitForSigningOn()
{
    return QTest::qWaitFor(
        [this]() {
            return _control() && _control()->signingStatus().state == SigningStatus::On && _control()->signingStatus().keyName == keyName;
        },
        15000);
}

QJsonObject VehicleSigningTest::_verifyInNode(const QString &key, const QByteArray &wire)
{
    QTemporaryFile file;
    if (!file.open()) {
        return {};
    }
    file.write(wire.toHex() + '\n');
    file.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sourceDir = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    environment.insert(QStringLiteral("NODE_PATH"), sourceDir + QStringLiteral("/test/npm/node_modules"));
    process.setProcessEnvironment(environment);
    process.start(_nodeProgram, {sourceDir + QStringLiteral("/test/Comms/signing_peer.js"), QStringLiteral("verify"), key, file.fileName()});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "node failed:" << process.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

void VehicleSigningTest::enableSignsBothWays()
{
    QVERIFY(_startSigned());
    ScriptedVehicle &scripted = *_linked.scripted;
    VehicleSigningController *control = _control();
    QVERIFY(control);
    QCOMPARE(control->signingStatus().state, SigningStatus::Off);
    QVERIFY(!control->signingStatus().enabled);

    TestLogCapture capture({QStringLiteral("Vehicle.SigningController")});
    QSignalSpy statusChanged(control, &VehicleSigningController::signingStatusChanged);
    QSignalSpy failed(control, &VehicleSigningController::signingFailed);
    control->enable(keyName);
    // The channel waits for the vehicle's proof; the status says so at once.
    QCOMPARE(control->signingStatus().state, SigningStatus::Enabling);
    QVERIFY(control->signingStatus().pending());
    QVERIFY(_waitForSigningOn());
    QVERIFY(control->signingStatus().enabled);
    QVERIFY(!control->signingStatus().pending());
    QVERIFY(statusChanged.count() >= 2);
    QCOMPARE(failed.count(), 0);

    // SETUP_SIGNING: the key for the vehicle's own system and component, a current timestamp,
    // and each transmission twice with one sequence number.
    QList<uint8_t> sequences;
    const QList<mavlink_setup_signing_t> setups = setupMessages(scripted, 0, &sequences);
    QVERIFY(setups.size() >= 2);
    QCOMPARE(setups.size() % 2, 0);
    QCOMPARE(sequences[0], sequences[1]);
    QCOMPARE(setups[0].target_system, uint8_t(1));
    QCOMPARE(setups[0].target_component, uint8_t(1));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(setups[0].secret_key), 32), QByteArray::fromHex(keyHex.toLatin1()));
    QVERIFY(setups[0].initial_timestamp >= MAVLinkSigning::currentTimestamp() - 100ULL * 60 * 100000);
    QVERIFY(capture.count(QStringLiteral("SETUP_SIGNING sent")) >= 1);
    QVERIFY(capture.count(QStringLiteral("signing confirmed")) >= 1);
    QCOMPARE(capture.count(keyHex), 0);
    QCOMPARE(capture.count(keyHex.toUpper()), 0);

    // The station to the vehicle: a command through the vehicle's queue arrives signed and the
    // independent codec verifies every frame sent after the confirmation.
    const qsizetype signedFrom = scripted.rawReceived().size();
    scripted.clearReceived();
    QSignalSpy commandResult(_linked.vehicle.data(), &Vehicle::mavCommandResult);
    _linked.vehicle->sendCommandLong(1, MAV_CMD_DO_SET_HOME, false, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(resultOf(commandResult, 1, MAV_CMD_DO_SET_HOME) != -1, 15000);
    QCOMPARE(resultOf(commandResult, 1, MAV_CMD_DO_SET_HOME), int(MAV_RESULT_ACCEPTED));
    QVERIFY(scripted.receivedCount(MAVLINK_MSG_ID_COMMAND_LONG) >= 1);
    for (const mavlink_message_t &message : scripted.received()) {
        QVERIFY(message.incompat_flags & MAVLINK_IFLAG_SIGNED);
    }
    const QByteArray sent = scripted.rawReceived().mid(signedFrom);
    const QJsonObject verified = _verifyInNode(keyHex, sent);
    QVERIFY(verified.value(QStringLiteral("frames")).toInt() >= 1);
    QCOMPARE(verified.value(QStringLiteral("signed")).toInt(), verified.value(QStringLiteral("frames")).toInt());
    QCOMPARE(verified.value(QStringLiteral("verified")).toInt(), verified.value(QStringLiteral("frames")).toInt());
    QCOMPARE(_verifyInNode(wrongKeyHex, sent).value(QStringLiteral("verified")).toInt(), 0);

    // The vehicle to the station: what reaches the vehicle is signed with the key.
    QSignalSpy received(_linked.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 3, 10000);
    QByteArray fromVehicle;
    const qsizetype fromVehicleCount = received.count();
    for (const QList<QVariant> &arguments : std::as_const(received)) {
        fromVehicle += frameBytes(arguments[0].value<mavlink_message_t>());
    }
    QCOMPARE(_verifyInNode(keyHex, fromVehicle).value(QStringLiteral("verified")).toInt(), int(fromVehicleCount));

    // Unsigned frames are refused on both ends. A forged unsigned COMMAND_LONG sent to the
    // vehicle before a signed one from the station: the vehicle only acts on the signed one.
    // The forger is an unsigned peer with a channel of its own.
    ScriptedVehicle::Options forgerOptions;
    forgerOptions.heartbeatIntervalMs = 0;
    ScriptedVehicle toVehicle(forgerOptions);
    QVERIFY(toVehicle.startUdp(scripted.localPort()));
    mavlink_message_t forged;
    (void) mavlink_msg_command_long_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), toVehicle.channel(), &forged,
                                              1, 1, MAV_CMD_COMPONENT_ARM_DISARM, 0, 1, 21196, 0, 0, 0, 0, 0);
    scripted.clearReceived();
    toVehicle.sendRaw(frameBytes(forged));
    commandResult.clear();
    _linked.vehicle->sendCommandLong(1, MAV_CMD_DO_SET_HOME, false, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(resultOf(commandResult, 1, MAV_CMD_DO_SET_HOME) != -1, 15000);
    // The station's own stream-rate requests may arrive too; the forged command never does.
    int setHomeCommands = 0;
    for (const mavlink_message_t &message : scripted.received()) {
        if (message.msgid == MAVLINK_MSG_ID_COMMAND_LONG) {
            QVERIFY(mavlink_msg_command_long_get_command(&message) != MAV_CMD_COMPONENT_ARM_DISARM);
            setHomeCommands += (mavlink_msg_command_long_get_command(&message) == MAV_CMD_DO_SET_HOME) ? 1 : 0;
        }
    }
    QCOMPARE(setHomeCommands, 1);
    QVERIFY(!scripted.armed());

    // Unsigned frames claiming to be the vehicle reach neither the vehicle nor the operator:
    // three in a row raise one alert.
    QSignalSpy alerts(_linked.vehicle->vehicleLinkManager()->primaryLink()->signingController(), &SigningController::alertRaised);
    received.clear();
    ScriptedVehicle toStation(forgerOptions);
    QVERIFY(toStation.startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));
    QByteArray spoofs;  // one datagram, so that no genuine frame comes between them
    for (int i = 0; i < 3; ++i) {
        mavlink_message_t spoof;
        (void) mavlink_msg_attitude_pack_chan(1, 1, toStation.channel(), &spoof, 4242, 1, 1, 1, 0, 0, 0);
        spoofs += frameBytes(spoof);
    }
    toStation.sendRaw(spoofs);
    QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
    for (const QList<QVariant> &arguments : std::as_const(received)) {
        const auto message = arguments[0].value<mavlink_message_t>();
        QVERIFY(!(message.msgid == MAVLINK_MSG_ID_ATTITUDE && mavlink_msg_attitude_get_time_boot_ms(&message) == 4242));
    }
    QVERIFY(capture.count(QStringLiteral("signing alert:")) >= 1);
}

void VehicleSigningTest::disableReturnsToUnsigned()
{
    QVERIFY(_startSigned());
    VehicleSigningController *control = _control();
    control->enable(keyName);
    QVERIFY(_waitForSigningOn());

    const qsizetype disableFrom = _linked.scripted->rawReceived().size();
    control->disable();
    QCOMPARE(control->signingStatus().state, SigningStatus::Disabling);
    QTRY_COMPARE_WITH_TIMEOUT(control->signingStatus().state, SigningStatus::Off, 15000);
    QVERIFY(control->signingStatus().keyName.isEmpty());
    QVERIFY(!control->signingStatus().enabled);

    // The disable carries an all-zero key and timestamp 0.
    const QList<mavlink_setup_signing_t> setups = setupMessages(*_linked.scripted, disableFrom);
    QVERIFY(setups.size() >= 2);
    for (const mavlink_setup_signing_t &setup : setups) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(setup.secret_key), 32), QByteArray(32, '\0'));
        QCOMPARE(setup.initial_timestamp, uint64_t(0));
    }

    // Unsigned again both ways.
    _linked.scripted->clearReceived();
    QSignalSpy received(_linked.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 2, 10000);
    for (const QList<QVariant> &arguments : std::as_const(received)) {
        QVERIFY(!(arguments[0].value<mavlink_message_t>().incompat_flags & MAVLINK_IFLAG_SIGNED));
    }
    QSignalSpy commandResult(_linked.vehicle.data(), &Vehicle::mavCommandResult);
    _linked.vehicle->sendCommandLong(1, MAV_CMD_DO_SET_HOME, false, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.scripted->receivedCount(MAVLINK_MSG_ID_COMMAND_LONG) >= 1, 15000);
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        QVERIFY(!(message.incompat_flags & MAVLINK_IFLAG_SIGNED));
    }
}

void VehicleSigningTest::signedVehicleReconnects()
{
    QVERIFY(_startSigned());
    _control()->enable(keyName);
    QVERIFY(_waitForSigningOn());

    // The link drops: the vehicle goes with it. The same link connects again and the vehicle,
    // still signing, is recognised by its key; the new Vehicle reports signing on and commands
    // go through signed.
    QPointer<Vehicle> first = _linked.vehicle;
    QPointer<LinkInterface> firstLink = _linked.config->link();
    LinkManager::instance()->disconnectLink(firstLink);
    QTRY_VERIFY_WITH_TIMEOUT(!first, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!firstLink, 15000);
    QVERIFY(LinkManager::instance()->createConnectedLink(_linked.config.get()));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1) != nullptr, 15000);
    _linked.vehicle = MultiVehicleManager::instance()->getVehicleById(1);
    QVERIFY(_waitForSigningOn());
    QCOMPARE(_control()->signingStatus().keyName, keyName);

    _linked.scripted->clearReceived();
    QSignalSpy commandResult(_linked.vehicle.data(), &Vehicle::mavCommandResult);
    _linked.vehicle->sendCommandLong(1, MAV_CMD_DO_SET_HOME, false, 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(resultOf(commandResult, 1, MAV_CMD_DO_SET_HOME) != -1, 15000);
    QCOMPARE(resultOf(commandResult, 1, MAV_CMD_DO_SET_HOME), int(MAV_RESULT_ACCEPTED));
    QVERIFY(_linked.scripted->receivedCount(MAVLINK_MSG_ID_COMMAND_LONG) >= 1);
    for (const mavlink_message_t &message : _linked.scripted->received()) {
        QVERIFY(message.incompat_flags & MAVLINK_IFLAG_SIGNED);
        QVERIFY(MAVLinkSigning::verifySignature(QByteArray::fromHex(keyHex.toLatin1()), message));
    }
}

void VehicleSigningTest::silentVehicleFailsAfterBoundedResends()
{
    QVERIFY(_startSigned());
    _vehicleSigning->answerSetup = false;
    VehicleSigningController *control = _control();
    QSignalSpy failed(control, &VehicleSigningController::signingFailed);
    control->enable(keyName);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, SigningController::operationTimeoutMs + 15000);
    const auto failure = failed[0][0].value<SigningFailure>();
    QCOMPARE(failure.reason, SigningFailure::Timeout);
    QCOMPARE(control->signingStatus().state, SigningStatus::Off);

    // Resent in pairs while the channel waited, never more than the cap, and none after the
    // failure (a few seconds of heartbeats later).
    QSignalSpy heartbeats(_linked.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 30, 15000);
    const int count = _vehicleSigning->setupMessages;
    QVERIFY(count >= 4);
    QCOMPARE(count % 2, 0);
    QVERIFY(count <= 2 * (1 + VehicleSigningController::maxRetransmissions));
}

void VehicleSigningTest::refusalsSendNothing()
{
    ScriptedVehicle::Options options;
    QVERIFY(_startSigned(options));
    VehicleSigningController *control = _control();
    QSignalSpy failed(control, &VehicleSigningController::signingFailed);
    TestLogCapture capture;

    // An unknown key name only logs.
    control->enable(QStringLiteral("no such key"));
    QVERIFY(capture.count(QStringLiteral("unknown signing key")) == 1);
    QCOMPARE(control->signingStatus().state, SigningStatus::Off);

    // Disabling a link that does not sign: the channel refuses and the operator is told.
    control->disable();
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed[0][0].value<SigningFailure>().detail.contains(QStringLiteral("not signing")));

    // A second vehicle on the same link: signing one would cut the other off.
    ScriptedVehicle::Options secondOptions;
    secondOptions.systemId = 2;
    secondOptions.heartbeatIntervalMs = 100;
    ScriptedVehicle second(secondOptions);
    QVERIFY(second.startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(2) != nullptr, 10000);
    control->enable(keyName);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed[1][0].value<SigningFailure>().reason, SigningFailure::InitFailed);
    QCOMPARE(control->signingStatus().state, SigningStatus::Off);

    // The offline-editing vehicle has no link.
    VehicleSigningController *offline = MultiVehicleManager::instance()->offlineEditingVehicle()->signingController();
    QVERIFY(offline);
    offline->enable(keyName);
    QVERIFY(capture.count(QStringLiteral("no signing controller")) >= 1);
    QCOMPARE(_vehicleSigning->setupMessages, 0);
    QCOMPARE(capture.count(keyHex), 0);
    second.stop();
}

QTEST_GUILESS_MAIN(VehicleSigningTest)
#include "tst_VehicleSigning.moc"
