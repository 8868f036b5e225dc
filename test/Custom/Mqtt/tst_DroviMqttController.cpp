// The MQTT bridge end to end: a mosquitto broker on loopback, a scripted aircraft behind an
// aircraft-side gateway (node with npm mqtt) that publishes its MAVLink bytes to the up topic and
// writes the down topic back to it, and the station's real link and vehicle managers.

#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "DroviMqttController.h"
#include "Mqtt/DroviMqttManager.h"
#include "MqttTestPeers.h"
#include "TCPLink.h"
#include "VehicleLinkManager.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <algorithm>

using namespace MqttTestPeers;

namespace {

// Named from the aircraft's side: the station subscribes to the first and publishes to the second,
// while the gateway is given both in this order.
const QString kUp = QStringLiteral("aircraft/up");
const QString kDown = QStringLiteral("aircraft/down");
constexpr uint kSystemId = 7;

QVariantMap plainOptions(quint16 port)
{
    return QVariantMap{
        {QStringLiteral("host"), QStringLiteral(" 127.0.0.1 ")},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("tls"), false},
        {QStringLiteral("subscribeTopic"), kUp},
        {QStringLiteral("publishTopic"), kDown},
        {QStringLiteral("clientId"), QString()},
        {QStringLiteral("caFile"), QString()},
    };
}

} // namespace

// The plain broker, the scripted broker and the certificates live for the whole run; the aircraft,
// its gateway and the settings belong to a single case. The cases create their own controllers as
// locals, so those are destroyed before cleanup() resets the station.
class DroviMqttControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startRefusals_data();
    void startRefusals();
    void caFileRules_data();
    void caFileRules();
    void storedOptions_data();
    void storedOptions();
    void relaysAnAircraftEndToEnd();
    void duplicateSystemIdStopsTheBridge();
    void foreignLocalConnectionIsRefused_data();
    void foreignLocalConnectionIsRefused();
    void silentAircraftTimesOut();
    void failures_data();
    void failures();
    void relaysOverTlsWithAPassword();
    void passwordTakenFromTheField_data();
    void passwordTakenFromTheField();
    void runningBridgeHoldsItsConnectionAndImport();

private:
    bool _startAircraft(quint16 brokerPort = 0, const QStringList &tlsArguments = {});
    bool _waitConnected(DroviMqttController &controller);

    std::unique_ptr<MosquittoBroker> _broker;
    NodeScript _fakeBroker;
    quint16 _fakeBrokerPort = 0;
    TestCertificates _certificates;
    std::unique_ptr<ScriptedVehicle> _aircraft;
    // Declared after the aircraft and hence destroyed before it, the same order that cleanup()
    // uses.
    std::unique_ptr<NodeScript> _gateway;
};

void DroviMqttControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviMqttController");
    // One broker for the whole run; each case leaves no session behind (clean sessions only).
    _broker = std::make_unique<MosquittoBroker>();
    QVERIFY(_broker->start());
    QVERIFY(_certificates.make());
    // The scripted broker for answers mosquitto never gives; the client id names the scenario.
    QVERIFY(_fakeBroker.start(QStringLiteral("mqtt_fake_broker.js"), {}));
    // Waits for the line in which the script announces its port. The scripted broker is useless
    // without it, so a 0 ends the run with the script's own error output.
    _fakeBrokerPort = _fakeBroker.port();
    QVERIFY2(_fakeBrokerPort != 0, qPrintable(_fakeBroker.errors()));
}

void DroviMqttControllerTest::init()
{
    // Options stored by one case would change the next: relaysAnAircraftEndToEnd() expects no
    // backup on its first write, which holds only when the settings start empty.
    QSettings().clear();
}

void DroviMqttControllerTest::cleanup()
{
    // The gateway is a client of the aircraft's TCP server, so it goes first. The station is reset
    // last, when nothing can feed a heartbeat into it any more.
    _gateway.reset();
    _aircraft.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Builds the aircraft's side of the bridge: a scripted vehicle behind a TCP port chosen by the
// system, and a gateway between that port and the broker. A brokerPort of 0 means the shared
// broker. The TLS arguments, if given, go to the gateway after the topics.
bool DroviMqttControllerTest::_startAircraft(quint16 brokerPort, const QStringList &tlsArguments)
{
    ScriptedVehicle::Options options;
    options.systemId = kSystemId;
    options.heartbeatIntervalMs = 200;
    _aircraft = std::make_unique<ScriptedVehicle>(options);
    if (!_aircraft->startTcpServer(0)) {
        return false;
    }
    _gateway = std::make_unique<NodeScript>();
    const QStringList arguments{QString::number(brokerPort ? brokerPort : _broker->port()), QString::number(_aircraft->localPort()), kUp, kDown};
    if (!_gateway->start(QStringLiteral("mqtt_gateway.js"), arguments + tlsArguments)) {
        return false;
    }
    // A process that has started is not yet a working gateway. Waiting for its ready line keeps a
    // controller from being started against one that is still coming up.
    return !_gateway->waitFor([](const QJsonObject &line) { return line.value(QStringLiteral("ready")).toBool(); }).isEmpty();
}

// Returns the outcome instead of asserting, so that the caller can add the controller's message
// and the broker's log to its own failure text.
bool DroviMqttControllerTest::_waitConnected(DroviMqttController &controller)
{
    return QTest::qWaitFor([&controller]() { return controller.state() == QLatin1String("connected"); }, 10000);
}

// Each row replaces a single entry of plainOptions(). Rows that are about the user, the password
// or the blocked links put an empty client id in place of the empty client id, which changes
// nothing.
void DroviMqttControllerTest::startRefusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: the start is accepted
    QTest::addColumn<bool>("blocked");    // new links are blocked (firmware flashing, log replay, shutdown)

    const QString invalid = QStringLiteral("Enter a valid server, port and two different exact MQTT topics.");
    // clang-format off
    QTest::newRow("identical topics")           << "publishTopic" << QVariant(kUp) << "" << "" << invalid << false;
    // Accepted and not trimmed: a space is part of an exact topic, so this one differs from the
    // subscribe topic and the pair is valid.
    QTest::newRow("topic with trailing space")  << "publishTopic" << QVariant(kUp + QLatin1Char(' ')) << "" << "" << QString() << false;
    QTest::newRow("topic with +")               << "subscribeTopic" << QVariant(QStringLiteral("aircraft/+")) << "" << "" << invalid << false;
    QTest::newRow("topic with #")               << "publishTopic" << QVariant(QStringLiteral("aircraft/#")) << "" << "" << invalid << false;
    QTest::newRow("empty topic")                << "subscribeTopic" << QVariant(QString()) << "" << "" << invalid << false;
    QTest::newRow("port 0")                     << "port" << QVariant(0) << "" << "" << invalid << false;
    QTest::newRow("port 65536")                 << "port" << QVariant(65536) << "" << "" << invalid << false;
    // A port may arrive as a floating-point number, since that is how JavaScript holds numbers.
    // 1883.0 is therefore accepted further down, while a fraction is refused and not rounded.
    QTest::newRow("port 1883.5")                << "port" << QVariant(1883.5) << "" << "" << invalid << false;
    QTest::newRow("port as text")               << "port" << QVariant(QStringLiteral("1883")) << "" << "" << invalid << false;
    QTest::newRow("port 1883.0")                << "port" << QVariant(1883.0) << "" << "" << QString() << false;
    // One character more than the 253 that a DNS name may have.
    QTest::newRow("host of 254 characters")     << "host" << QVariant(QString(254, QLatin1Char('a'))) << "" << "" << invalid << false;
    QTest::newRow("host starting with a dot")   << "host" << QVariant(QStringLiteral(".example")) << "" << "" << invalid << false;
    QTest::newRow("host with an underscore")    << "host" << QVariant(QStringLiteral("my_broker")) << "" << "" << invalid << false;
    // Only the start has to be accepted. The test stops the controller at once, so it does not
    // matter that the broker listens on the IPv4 address alone.
    QTest::newRow("IPv6 literal")               << "host" << QVariant(QStringLiteral("::1")) << "" << "" << QString() << false;
    // A non-empty string such as "false" must not be converted to a bool, as the result of that
    // would depend on the conversion's rules and not on what was meant.
    QTest::newRow("tls not a bool")             << "tls" << QVariant(QStringLiteral("false")) << "" << "" << invalid << false;
    // MQTT forbids the null character in its strings. QString(QChar(0)) has a length of one, so
    // this is not the empty client id, which is allowed.
    QTest::newRow("client id with U+0000")      << "clientId" << QVariant(QString(QChar(0))) << "" << "" << invalid << false;
    QTest::newRow("password without user")      << "clientId" << QVariant(QString()) << "" << "secret" << invalid << false;
    QTest::newRow("user without password")      << "clientId" << QVariant(QString()) << "pilot" << "" << QString() << false;
    // The same option with a missing file is refused in caFileRules(), where TLS is on.
    QTest::newRow("missing CA path ignored without TLS") << "caFile" << QVariant(QStringLiteral("/nonexistent/ca.pem")) << "" << "" << QString() << false;
    QTest::newRow("new links blocked")          << "clientId" << QVariant(QString()) << "" << "" << QStringLiteral("MOX connections are currently unavailable.") << true;
    // clang-format on
}

void DroviMqttControllerTest::startRefusals()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(bool, blocked);

    if (blocked) {
        LinkManager::instance()->blockConnections(this);
    }
    // QCOMPARE and QVERIFY leave the function at the first failure, and the LinkManager is shared
    // by the whole run. The guard lifts the block on every way out; it also runs in the rows that
    // did not set one.
    const auto unblock = qScopeGuard([this]() { LinkManager::instance()->unblockConnections(this); });
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    QVariantMap options = plainOptions(_broker->port());
    options.insert(key, value);
    const bool started = controller.start(options, username, password);
    // The refusal column decides both the expected result and the text: an empty one stands for an
    // accepted start.
    QCOMPARE(started, refusal.isEmpty());
    if (!started) {
        QCOMPARE(controller.state(), QStringLiteral("failed"));
        QCOMPARE(controller.message(), refusal);
        QVERIFY(!controller.active());
        return;
    }
    QVERIFY(controller.active());
    // Read before the event loop has run, so the state is set by start() itself and not by an
    // answer from the network.
    QCOMPARE(controller.state(), QStringLiteral("connecting"));
    // A second start while active changes nothing.
    QVERIFY(!controller.start(plainOptions(_broker->port()), QString(), QString()));
    QCOMPARE(controller.state(), QStringLiteral("connecting"));
    controller.stop();
    // Stopping completes through the event loop, hence the polling.
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QStringLiteral("MQTT disconnected."));
    QVERIFY(!controller.active());
    // Stopping again while idle does nothing.
    QSignalSpy changed(&controller, &DroviMqttController::changed);
    controller.stop();
    QCOMPARE(changed.count(), 0);
}

// Probes the size limit on both sides: 1 MiB is 1024 * 1024 = 1048576 bytes and still accepted,
// one byte more is not. A size of -1 leaves the file unwritten.
void DroviMqttControllerTest::caFileRules_data()
{
    QTest::addColumn<int>("size");         // bytes of the file: the CA certificate padded with line feeds
    QTest::addColumn<bool>("certificate"); // the file starts with the CA certificate
    QTest::addColumn<QString>("refusal");
    QTest::newRow("exactly 1 MiB") << 1048576 << true << QString();
    QTest::newRow("1 MiB and one byte") << 1048577 << true << QStringLiteral("Could not read the PEM CA certificate file (maximum 1 MiB).");
    QTest::newRow("no certificate") << 64 << false << QStringLiteral("The PEM CA certificate file contains no certificates.");
    QTest::newRow("missing file") << -1 << false << QStringLiteral("Could not read the PEM CA certificate file (maximum 1 MiB).");
}

void DroviMqttControllerTest::caFileRules()
{
    QFETCH(int, size);
    QFETCH(bool, certificate);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ca.pem"));
    if (size >= 0) {
        QByteArray bytes;
        if (certificate) {
            QFile ca(_certificates.caFile());
            QVERIFY(ca.open(QIODevice::ReadOnly));
            bytes = ca.readAll();
        }
        // Fills up to the exact size: without a certificate that is 64 - 0 = 64 line feeds, with
        // one it is the limit less the length of the certificate. Line feeds after a PEM block do
        // not disturb its parsing.
        bytes.append(QByteArray(size - bytes.size(), '\n'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(size));
    }
    QVariantMap options = plainOptions(_broker->port());
    options.insert(QStringLiteral("tls"), true);
    options.insert(QStringLiteral("caFile"), path);
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    const bool started = controller.start(options, QString(), QString());
    QCOMPARE(started, refusal.isEmpty());
    if (!started) {
        QCOMPARE(controller.message(), refusal);
        return;
    }
    // The shared broker speaks no TLS, so no handshake could succeed here. The case is only about
    // the verdict of start() and ends the attempt before the network matters.
    controller.stop();
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
}

void DroviMqttControllerTest::storedOptions_data()
{
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<bool>("kept");
    QTest::newRow("version 1") << QVariant(1) << true;
    QTest::newRow("version 2") << QVariant(2) << false;
    // The version has to be a number; a text that merely looks like 1 is treated as unknown.
    QTest::newRow("version 1 as text") << QVariant(QStringLiteral("1")) << false;
}

void DroviMqttControllerTest::storedOptions()
{
    QFETCH(QVariant, version);
    QFETCH(bool, kept);
    QVariantMap stored = plainOptions(1883);
    stored.insert(QStringLiteral("version"), version);
    // Written before the controller exists, under the settings group that its constructor is
    // given, with /lastConnection as the key.
    QSettings().setValue(QStringLiteral("DroviMQTT/sessions/x/lastConnection"), stored);

    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT/sessions/x"));
    const QVariantMap last = controller.lastOptions();
    if (kept) {
        // The stored host still has its surrounding spaces, so this also shows that options are
        // cleaned when read back.
        QCOMPARE(last.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(last.value(QStringLiteral("version")).toInt(), 1);
    } else {
        // An unknown version discards the stored map as a whole; no single entry is carried over
        // into the defaults.
        QCOMPARE(last, DroviMqttController::defaultOptions());
    }
}

void DroviMqttControllerTest::relaysAnAircraftEndToEnd()
{
    // A retained message waits on the up topic: it arrives with the subscription and is ignored
    // (it stays on the broker for the later cases, which ignore it as well).
    QVERIFY(run(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(_broker->port()),
                                                  QStringLiteral("-t"), kUp, QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("stale")}));
    // The aircraft is sending heartbeats before the controller starts, but the bridge must still
    // pass through its states one after the other.
    QVERIFY(_startAircraft());

    const QString lastKey = QStringLiteral("DroviMQTT/lastConnection");
    const QString backupKey = QStringLiteral("DroviMQTT/beforeFirstWrite");
    // Declared before the controller: its destruction may still report a stop to the recorders.
    QStringList states;
    QStringList storedAt;
    bool vehicleGoneAtIdle = false;
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    // The changed signal also comes without a new state, so only differing states are recorded.
    // Beside each one it notes whether the settings already hold the options, which dates the
    // write to a state without looking into the controller.
    connect(&controller, &DroviMqttController::changed, this, [&]() {
        if (states.isEmpty() || states.constLast() != controller.state()) {
            states.append(controller.state());
            if (QSettings().contains(lastKey)) {
                storedAt.append(controller.state());
            }
        }
    });

    QVERIFY(controller.start(plainOptions(_broker->port()), QString(), QString()));
    QVERIFY2(_waitConnected(controller), qPrintable(controller.message() + QLatin1Char(' ') + _broker->log()));
    QCOMPARE(controller.message(), QStringLiteral("Receiving heartbeats from 1 aircraft."));
    // The full order is compared. A state skipped or visited twice on the way to connected fails
    // here.
    QCOMPARE(states, (QStringList{QStringLiteral("connecting"), QStringLiteral("subscribing"), QStringLiteral("linking"), QStringLiteral("ready"), QStringLiteral("connected")}));
    QVERIFY(controller.brokerConnected() && controller.subscribed() && controller.linkConnected());
    QCOMPARE(controller.aircraft(), (QVariantList{QVariantMap{{QStringLiteral("systemId"), int(kSystemId)}, {QStringLiteral("connected"), true}}}));
    QTRY_VERIFY(controller.ignoredMessages() >= 1);

    // The options are stored once the link is ready, never before; no backup on a first write.
    QCOMPARE(storedAt.value(0), QStringLiteral("ready"));
    const QVariantMap stored = QSettings().value(lastKey).toMap();
    QCOMPARE(stored.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(stored.value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(!QSettings().contains(backupKey));

    // The aircraft appears through the telemetry link only.
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(kSystemId);
    // The pointer is used throughout the rest of the case, so the test ends here if the vehicle
    // was not created.
    QVERIFY(vehicle);
    // Exactly one link: it proves that the vehicle was not reached by some other way around the
    // broker.
    QCOMPARE(vehicle->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("MQTT telemetry")});
    QVERIFY(controller.receivedBytes() > 0);

    // A command from the station travels down the publish topic to the aircraft.
    vehicle->sendCommand(1, 400, false, 1.0);
    // Polled, because the command passes through the link, the relay, the broker and the gateway
    // before the aircraft has it.
    QTRY_VERIFY(std::any_of(_aircraft->received().cbegin(), _aircraft->received().cend(), [](const mavlink_message_t &m) { return m.msgid == 76; }));
    QTRY_VERIFY(controller.sentBytes() > 0);

    // 70,000 bytes written at once into the link are published as messages of at most 65,536.
    const qsizetype downBefore = _gateway->lines().size();
    const qlonglong sentBefore = controller.sentBytes();
    // More than one message can hold: 70000 is 65536 + 4464, so at least two messages are needed.
    controller.linkConfiguration()->link()->writeBytesThreadSafe(QByteArray(70000, '\x55'));
    // At least, not exactly: the station's ordinary traffic uses the same link and may add bytes
    // of its own.
    QTRY_VERIFY(controller.sentBytes() - sentBefore >= 70000);
    QList<int> sizes;
    // The macro evaluates the lambda again on each attempt, so the list and the total start afresh
    // every time; otherwise the same lines would be added twice.
    QTRY_VERIFY([&]() {
        sizes.clear();
        qsizetype total = 0;
        for (qsizetype i = downBefore; i < _gateway->lines().size(); ++i) {
            // A line without a "down" entry counts as 0 and leaves the total as it is.
            const int size = _gateway->lines().at(i).value(QStringLiteral("down")).toInt();
            sizes.append(size);
            total += size;
        }
        return total >= 70000;
    }());
    QVERIFY2(std::all_of(sizes.cbegin(), sizes.cend(), [](int size) { return size <= 65536; }), qPrintable(QString::number(sizes.size())));
    // The upper limit alone would also hold for a relay that cuts the data into tiny pieces. A
    // message of the full size shows that the limit is really used.
    QVERIFY2(sizes.contains(65536), "no full-size message");

    // Stop: idle only once the link and the vehicle are gone.
    connect(&controller, &DroviMqttController::changed, this, [&]() {
        if (controller.state() == QLatin1String("idle")) {
            vehicleGoneAtIdle = (MultiVehicleManager::instance()->getVehicleById(kSystemId) == nullptr) || vehicle->vehicleLinkManager()->linkNames().isEmpty();
        }
    });
    controller.stop();
    // Follows stop() directly. Reporting idle already would claim that the link is down while it
    // is still being closed.
    QCOMPARE(controller.state(), QStringLiteral("stopping"));
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QStringLiteral("MQTT disconnected."));
    QVERIFY(vehicleGoneAtIdle);
    QVERIFY(controller.aircraft().isEmpty());
    QCOMPARE(controller.lastOptions().value(QStringLiteral("subscribeTopic")).toString(), kUp);

    // A second run keeps the value that stood before this program's later write.
    QSettings().setValue(lastKey, QVariantMap{{QStringLiteral("unknownKey"), 42}});
    QVERIFY(controller.start(plainOptions(_broker->port()), QString(), QString()));
    QTRY_VERIFY(controller.linkConnected());
    QCOMPARE(QSettings().value(backupKey).toMap(), (QVariantMap{{QStringLiteral("unknownKey"), 42}}));
    // The key also survives in the live options: writing them must keep entries this program does
    // not know. With the value above, 42 is found both in the backup and here.
    QCOMPARE(QSettings().value(lastKey).toMap().value(QStringLiteral("unknownKey")).toInt(), 42);
    controller.stop();
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
}

void DroviMqttControllerTest::duplicateSystemIdStopsTheBridge()
{
    QVERIFY(_startAircraft());
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    QVERIFY(controller.start(plainOptions(_broker->port()), QString(), QString()));
    // The bridge must be fully connected first, so that the second link joins a vehicle that
    // already belongs to MQTT.
    QVERIFY2(_waitConnected(controller), qPrintable(controller.message()));

    // The same system id also heard over UDP: the vehicle gets a second link.
    VehicleTestSupport::LinkedVehicle udp;
    ScriptedVehicle::Options options;
    options.systemId = kSystemId;
    // Same id, different transport: the manager has one vehicle per system id, so this does not
    // create a second vehicle but adds a link to the first.
    QVERIFY(udp.start(options, QStringLiteral("UDP twin")));
    // The controller gives up by itself, without a stop() from the test, and ends in failed so
    // that the reason stays visible.
    QTRY_COMPARE(controller.state(), QStringLiteral("failed"));
    QCOMPARE(controller.message(), QStringLiteral("Aircraft 7 is also connected through another link. MQTT stopped to avoid duplicate IDs."));
    QVERIFY(!controller.active());
    // Silences the twin before cleanup() resets the station.
    udp.scripted.reset();
}

void DroviMqttControllerTest::foreignLocalConnectionIsRefused_data()
{
    QTest::addColumn<int>("sockets");
    QTest::newRow("one socket") << 1;
    // More than the relay holds while it waits for the link's own port.
    QTest::newRow("six sockets") << 6;
}

void DroviMqttControllerTest::foreignLocalConnectionIsRefused()
{
    QFETCH(int, sockets);
    QVERIFY(_startAircraft());
    // Another local process reaches the relay's loopback server before the station's link does:
    // its connections are complete, and taken in, before the link is even created.
    std::vector<std::unique_ptr<QTcpSocket>> intruders;
    // Created after the list of sockets, so it is destroyed first; the lambda below may then still
    // use the list while the controller shuts down.
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    connect(&controller, &DroviMqttController::changed, this, [&]() {
        // The linking state is the window in which the relay already listens but its own client
        // has not connected. Waiting inside this slot runs the event loop and may bring further
        // changed signals, and the test for an empty list keeps them from opening more sockets.
        if (controller.state() == QLatin1String("linking") && intruders.empty()) {
            // The configuration exists already and names the relay's port, which is how another
            // local process could find the same door.
            const auto *tcp = qobject_cast<TCPConfiguration *>(controller.linkConfiguration());
            for (int i = 0; i < sockets; ++i) {
                auto intruder = std::make_unique<QTcpSocket>();
                intruder->connectToHost(QHostAddress::LocalHost, tcp->port());
                QVERIFY(intruder->waitForConnected(5000));
                intruders.push_back(std::move(intruder));
            }
            // The relay takes them in before the link exists; past what it holds, some are gone.
            const auto dropped = std::max(0, sockets - DroviMqttController::maximumHeldLocalConnections);
            QTRY_COMPARE(std::count_if(intruders.cbegin(), intruders.cend(),
                                       [](const std::unique_ptr<QTcpSocket> &intruder) { return intruder->state() == QAbstractSocket::UnconnectedState; }),
                         std::ptrdiff_t(dropped));
        }
    });
    QVERIFY(controller.start(plainOptions(_broker->port()), QString(), QString()));
    QVERIFY2(_waitConnected(controller), qPrintable(controller.message()));
    // A QVERIFY inside the lambda leaves only the lambda, not the test. The count shows that the
    // slot ran to its end for each socket.
    QCOMPARE(int(intruders.size()), sockets);
    for (const std::unique_ptr<QTcpSocket> &intruder : intruders) {
        // Connected now means that the relay has told its own link from the others. The intruders
        // must have been closed without receiving a byte of telemetry.
        QTRY_COMPARE(intruder->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(intruder->readAll(), QByteArray());
    }
    // Nothing the intruder might send reaches the aircraft's topic: the link still works.
    QCOMPARE(MultiVehicleManager::instance()->getVehicleById(kSystemId)->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("MQTT telemetry")});
    controller.stop();
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
}

void DroviMqttControllerTest::silentAircraftTimesOut()
{
    QVERIFY(_startAircraft());
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    QVERIFY(controller.start(plainOptions(_broker->port()), QString(), QString()));
    QVERIFY2(_waitConnected(controller), qPrintable(controller.message()));

    // No more heartbeats: after 3.5 s the aircraft stays listed, not connected, and the bridge is
    // back to waiting.
    _gateway.reset();
    _aircraft.reset();
    // The limit is raised above the usual 5 s of this macro to leave room for the 3.5 s of silence
    // and a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 6000);
    QCOMPARE(controller.message(), QStringLiteral("MQTT and MOX link ready. Waiting for aircraft heartbeat."));
    // The entry is kept with connected set to false, which lets the operator see which aircraft
    // was lost. A stop, by contrast, clears the list.
    QCOMPARE(controller.aircraft(), (QVariantList{QVariantMap{{QStringLiteral("systemId"), int(kSystemId)}, {QStringLiteral("connected"), false}}}));
    controller.stop();
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
}

// Each row names one way of failing and the message it must end with. A 0 for the timeout or the
// keepalive leaves the controller's own value in place, and an empty password also means no user
// name.
void DroviMqttControllerTest::failures_data()
{
    QTest::addColumn<QString>("broker");   // shared, own (stopped by the case), password, tls, fake (scripted), silent
    QTest::addColumn<QString>("clientId"); // the scenario of the scripted broker
    QTest::addColumn<QString>("password"); // of the user "pilot"; the brokers with a password file expect "right horse"
    QTest::addColumn<QString>("atReady");  // what happens once the bridge is ready: stop the broker, disconnect the link
    QTest::addColumn<int>("connectTimeoutMs");
    QTest::addColumn<int>("keepAlive");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("subscription refused")  << "fake" << "suback-failure" << "" << "" << 0 << 0 << "The MQTT server rejected the requested subscription.";
    QTest::newRow("wrong password")        << "password" << "" << "wrong horse" << "" << 0 << 0 << "MQTT authentication or authorization was rejected.";
    QTest::newRow("broker stopped")        << "own" << "" << "" << "stop broker" << 0 << 0 << "MQTT server disconnected. Reconnect manually when the link is ready.";
    QTest::newRow("link disconnected")     << "shared" << "" << "" << "disconnect link" << 0 << 0 << "The MOX telemetry link disconnected.";
    // Nothing answers here, so the row lasts as long as the timeout; 300 ms keeps it short.
    QTest::newRow("broker never answers")  << "silent" << "" << "" << "" << 300 << 0 << "MQTT connection or subscription timed out.";
    // A keepalive of 1 s brings the first ping, and with it the missing answer, well within the 10
    // s wait below.
    QTest::newRow("ping never answered")   << "fake" << "unanswered-ping" << "" << "" << 0 << 1 << "MQTT keepalive response timed out.";
    // User and password are correct in this row, so the certificate is the only thing left that
    // can be refused.
    QTest::newRow("unrelated CA")          << "tls" << "" << "right horse" << "" << 0 << 0 << "MQTT TLS certificate verification failed.";
    // clang-format on
}

void DroviMqttControllerTest::failures()
{
    QFETCH(QString, broker);
    QFETCH(QString, clientId);
    QFETCH(QString, password);
    QFETCH(QString, atReady);
    QFETCH(int, connectTimeoutMs);
    QFETCH(int, keepAlive);
    QFETCH(QString, message);

    // Declared before the controller and therefore destroyed after it, so leaving the case does
    // not take the broker away from a running bridge.
    MosquittoBroker own;
    QTcpServer silent; // takes connections and never says a word
    QVariantMap options = plainOptions(_broker->port());
    if (broker == QLatin1String("fake")) {
        options = plainOptions(_fakeBrokerPort);
    } else if (broker == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // The connection itself succeeds, since the server is listening. Only the MQTT answer is
        // missing, which separates this timeout from a refused connection.
        options = plainOptions(silent.serverPort());
    } else if (broker != QLatin1String("shared")) {
        MosquittoBroker::Config config;
        // Both the password and the tls rows get a password file; only the row that is to be
        // stopped later runs an open broker.
        if (broker != QLatin1String("own")) {
            config.user = QStringLiteral("pilot");
            config.password = QStringLiteral("right horse");
        }
        if (broker == QLatin1String("tls")) {
            config.tls = &_certificates;
            options.insert(QStringLiteral("tls"), true);
            options.insert(QStringLiteral("caFile"), _certificates.otherCaFile());
        }
        QVERIFY(own.start(config));
        // The port is known only after start(), which picks it. Until then the map still has the
        // shared broker's port.
        options.insert(QStringLiteral("port"), int(own.port()));
    }
    // Inserted after the branches, because two of them replace the whole map and would lose an
    // entry made earlier.
    options.insert(QStringLiteral("clientId"), clientId);

    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    if (connectTimeoutMs > 0) {
        controller.setConnectTimeout(connectTimeoutMs);
    }
    if (keepAlive > 0) {
        controller.setKeepAlive(quint16(keepAlive));
    }
    // Keeps the order of states, without repeats, for the check of the last two at the end.
    QStringList states;
    connect(&controller, &DroviMqttController::changed, this, [&]() {
        if (states.isEmpty() || states.constLast() != controller.state()) {
            states.append(controller.state());
        }
    });
    QVERIFY(controller.start(options, password.isEmpty() ? QString() : QStringLiteral("pilot"), password));
    if (!atReady.isEmpty()) {
        // No aircraft is started in this test, so ready is as far as the bridge gets. Acting
        // earlier would test a failure while connecting and give another message.
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 10000);
        if (atReady == QLatin1String("stop broker")) {
            own.stop();
        } else {
            QVERIFY(controller.linkConfiguration() && controller.linkConfiguration()->link());
            // Goes through the LinkManager, past the controller, which has to notice the loss by
            // itself.
            LinkManager::instance()->disconnectLink(controller.linkConfiguration()->link());
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 10000);
    QCOMPARE(controller.message(), message);
    QVERIFY(!controller.active());
    QVERIFY(!controller.brokerConnected() && !controller.subscribed() && !controller.linkConnected());
    // Every failure passes through stopping, which takes the telemetry link down.
    QCOMPARE(states.mid(states.size() - 2), (QStringList{QStringLiteral("stopping"), QStringLiteral("failed")}));
    QVERIFY(!controller.linkConfiguration());
}

void DroviMqttControllerTest::relaysOverTlsWithAPassword()
{
    MosquittoBroker broker;
    MosquittoBroker::Config config;
    config.tls = &_certificates;
    config.user = QStringLiteral("pilot");
    config.password = QStringLiteral("right horse");
    QVERIFY(broker.start(config));
    // Aircraft and station use the same protected broker, which refuses anonymous clients. The
    // gateway therefore needs the authority and the login as well, or no heartbeat would ever
    // arrive.
    QVERIFY(_startAircraft(broker.port(), {_certificates.caFile(), config.user, config.password}));

    QVariantMap options = plainOptions(broker.port());
    options.insert(QStringLiteral("tls"), true);
    // The authority that signed the broker's certificate; the unrelated one makes the same
    // connection fail in failures().
    options.insert(QStringLiteral("caFile"), _certificates.caFile());
    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    QVERIFY(controller.start(options, config.user, config.password));
    QVERIFY2(_waitConnected(controller), qPrintable(controller.message() + QLatin1Char(' ') + broker.log()));
    QCOMPARE(controller.message(), QStringLiteral("Receiving heartbeats from 1 aircraft."));
    QCOMPARE(MultiVehicleManager::instance()->getVehicleById(kSystemId)->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("MQTT telemetry")});
    controller.stop();
    QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
}

void DroviMqttControllerTest::passwordTakenFromTheField_data()
{
    QTest::addColumn<bool>("validOptions");
    QTest::addColumn<QString>("state"); // reached after the start

    QTest::newRow("accepted by the broker") << true << "ready";
    // Refused before anything is sent. The field must be emptied even then, so that the password
    // does not stay on the page.
    QTest::newRow("refused options")        << false << "failed";
}

void DroviMqttControllerTest::passwordTakenFromTheField()
{
    QFETCH(bool, validOptions);
    QFETCH(QString, state);

    MosquittoBroker broker;
    MosquittoBroker::Config config;
    config.user = QStringLiteral("pilot");
    config.password = QStringLiteral("right horse");
    QVERIFY(broker.start(config));
    QVariantMap options = plainOptions(broker.port());
    if (!validOptions) {
        // Two identical topics, the same mistake that startRefusals() shows to be refused.
        options.insert(QStringLiteral("publishTopic"), options.value(QStringLiteral("subscribeTopic")));
    }
    // The page's entry, as typed (not a literal: its buffer is the field's own).
    QObject field;
    // A bare QObject has no "text" property, so this adds a dynamic one. It is enough to stand for
    // the page's field, which the controller reads and writes by property name.
    field.setProperty("text", QString::fromUtf8("right horse"));

    DroviMqttController controller(nullptr, QStringLiteral("DroviMQTT"));
    QCOMPARE(controller.startWithPasswordField(options, config.user, &field), validOptions);
    // Checked directly after the call, before the event loop runs: the field is emptied while the
    // connection is still being made.
    QCOMPARE(field.property("text").toString(), QString());
    // The broker rejects a wrong login, so reaching ready proves that the controller kept the
    // password for itself before it emptied the field.
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), state, 10000);
    if (validOptions) {
        controller.stop();
        QTRY_COMPARE(controller.state(), QStringLiteral("idle"));
    }
}

void DroviMqttControllerTest::runningBridgeHoldsItsConnectionAndImport()
{
    // A catalogue connection with the program's own bridge controller.
    DroviMqttManager manager(nullptr, QStringLiteral("DroviMQTT"),
                             [](const QString &group) { return new DroviMqttController(nullptr, group); });
    // The session is identified by the returned id, which also becomes the last part of its
    // settings group. The comparison further down thereby shows that the new session is the
    // selected one.
    const QString id = manager.addSession(QStringLiteral("Relay"));
    QVERIFY(!id.isEmpty());
    DroviMqttController *const controller = manager.selectedSession()->controller();
    QVERIFY(controller);
    QCOMPARE(controller->settingsGroup(), QStringLiteral("DroviMQTT/sessions/") + id);

    // A staged import is dropped the moment the bridge starts; while it runs imports are refused
    // and the connection cannot be removed.
    QSignalSpy importChanges(controller, &DroviMqttController::importChanged);
    // Only stages the settings; the preview shows that they wait for a decision and are not
    // applied yet.
    QVERIFY(controller->prepareImportText(QStringLiteral("127.0.0.1,1883,other/up,other/down")));
    QVERIFY(!controller->importPreview().isEmpty());
    QVERIFY(controller->start(plainOptions(_broker->port()), QString(), QString()));
    QVERIFY(controller->active());
    QVERIFY(controller->importPreview().isEmpty());
    // One signal for staging the import and one for dropping it at the start.
    QCOMPARE(importChanges.count(), 2);
    QTRY_VERIFY(controller->linkConnected());
    // The import entry points as QML reaches them, by name, while the broker session runs: a
    // refused import still moves the request id on, the id kept from before cancels nothing, and
    // the current one clears the refusal without touching the bridge.
    QString before;
    // Called by name, as QML does it, which fails when the method is not invokable; a direct C++
    // call would not notice that.
    QVERIFY(QMetaObject::invokeMethod(controller, "importRequestId", Q_RETURN_ARG(QString, before)));
    QVERIFY(!controller->prepareImportText(QStringLiteral("127.0.0.1,1883,other/up,other/down")));
    QCOMPARE(controller->importError(), QStringLiteral("Disconnect before importing connection settings."));
    QString current;
    QVERIFY(QMetaObject::invokeMethod(controller, "importRequestId", Q_RETURN_ARG(QString, current)));
    // Even a refused import counts as a request of its own, so an id read before it must no longer
    // match.
    QVERIFY(current != before);
    QVERIFY(QMetaObject::invokeMethod(controller, "cancelImportRequest", Q_ARG(QString, before)));
    // The error is still there, so the late cancel of an older request did not touch the newer
    // one.
    QCOMPARE(controller->importError(), QStringLiteral("Disconnect before importing connection settings."));
    QVERIFY(QMetaObject::invokeMethod(controller, "cancelImportRequest", Q_ARG(QString, current)));
    QVERIFY(controller->importError().isEmpty());
    QVERIFY(controller->linkConnected());
    // Without an aircraft in this case the bridge stays at ready; neither the refusal nor the
    // cancel has disturbed it.
    QCOMPARE(controller->state(), QStringLiteral("ready"));
    QVERIFY(!manager.removeSession(id));
    QCOMPARE(manager.message(), QStringLiteral("Disconnect and finish importing before removing a connection. The default connection is retained."));

    controller->stop();
    // Removal is refused while the bridge is active, and stop() only begins the shutdown, so the
    // end of it must be awaited first.
    QTRY_VERIFY(!controller->active());
    // Set up before the removal, because the raw pointer cannot be tested once the object is gone.
    // The QPointer turns null when the controller is destroyed.
    QPointer<DroviMqttController> gone(controller);
    QVERIFY(manager.removeSession(id));
    // Polled, so that a deletion deferred to the event loop passes too.
    QTRY_VERIFY(gone.isNull());
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(DroviMqttControllerTest)
#include "tst_DroviMqttController.moc"
