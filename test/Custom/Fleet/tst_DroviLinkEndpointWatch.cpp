// The endpoint watch with scripted aircraft on loopback links: which sender each aircraft's
// heartbeats are credited to, the identity warnings (duplicate hardware UIDs, one id over two
// paths, one TCP endpoint carrying two ids), the radio text, and datagrams that are no frames.
// Time moves only on a manual clock.

#include "../../Vehicle/VehicleTestSupport.h"
#include "Fleet/DroviLinkEndpointWatch.h"
#include "ManualRuntimeScheduler.h"
#include "TCPLink.h"

#include <QtCore/QRandomGenerator>
#include <QtNetwork/QNetworkDatagram>

#include <memory>
#include <vector>

namespace EndpointWatchTest {

const QString kShared = QStringLiteral("Shared UDP · source endpoint not isolated");
const QString kTcpReachable = QStringLiteral("TCP endpoint reachable");
const QString kUdpTraffic = QStringLiteral("UDP endpoint traffic received");
const QString kNotProbed = QStringLiteral("Radio reachability not independently probed");

QString endpointOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

/// Two radios in front of one aircraft: every datagram the aircraft sends goes on to the station
/// from two sockets, byte for byte (what a redundant radio path delivers). Each path can be cut.
class TwoPathRelay : public QObject
{
public:
    explicit TwoPathRelay(quint16 stationPort)
        : _stationPort(stationPort)
    {
        for (QUdpSocket *socket : {&_inbound, &_pathA, &_pathB}) {
            (void) socket->bind(QHostAddress::LocalHost, 0);
        }
        (void) connect(&_inbound, &QUdpSocket::readyRead, this, [this]() {
            while (_inbound.hasPendingDatagrams()) {
                const QByteArray data = _inbound.receiveDatagram().data();
                if (pathAOn) {
                    (void) _pathA.writeDatagram(data, QHostAddress::LocalHost, _stationPort);
                }
                if (pathBOn) {
                    (void) _pathB.writeDatagram(data, QHostAddress::LocalHost, _stationPort);
                }
            }
        });
        // What the station sends back is not passed on.
        for (QUdpSocket *socket : {&_pathA, &_pathB}) {
            (void) connect(socket, &QUdpSocket::readyRead, socket, [socket]() {
                while (socket->hasPendingDatagrams()) {
                    (void) socket->receiveDatagram();
                }
            });
        }
    }

    quint16 inboundPort() const { return _inbound.localPort(); }
    QString endpointA() const { return endpointOf(_pathA.localPort()); }
    QString endpointB() const { return endpointOf(_pathB.localPort()); }

    bool pathAOn = true;
    bool pathBOn = true;

private:
    quint16 _stationPort = 0;
    QUdpSocket _inbound;
    QUdpSocket _pathA;
    QUdpSocket _pathB;
};

/// A heartbeat of a quadrotor autopilot `systemId` packed on `scripted`'s channel.
mavlink_message_t heartbeatOf(const ScriptedVehicle &scripted, uint32_t systemId, uint8_t componentId = MAV_COMP_ID_AUTOPILOT1)
{
    mavlink_message_t message;
    (void) mavlink_msg_heartbeat_pack_chan(systemId, componentId, scripted.channel(), &message, MAV_TYPE_QUADROTOR,
                                           MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 0, MAV_STATE_STANDBY);
    return message;
}

QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

void sendAutopilotVersion(ScriptedVehicle &scripted, quint64 uid)
{
    mavlink_autopilot_version_t version{};
    version.uid = uid;
    version.flight_sw_version = 0x04050000;
    mavlink_message_t message;
    (void) mavlink_msg_autopilot_version_encode_chan(scripted.options().systemId, scripted.options().componentId, scripted.channel(),
                                                     &message, &version);
    scripted.sendMessage(message);
}

} // namespace EndpointWatchTest

using namespace EndpointWatchTest;

class DroviLinkEndpointWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identityAndRadio_data();
    void identityAndRadio();
    void silentPathStopsCountingAfter3s();
    void noEndpointFromWhatIsNoFrameOfTheAircraft_data();
    void noEndpointFromWhatIsNoFrameOfTheAircraft();
    void sixtyFifthEndpointIsNotRecorded();
    void zeroUidAddsNothingAndUidsStayForTheRecord();

private:
    enum Layout {
        SharedRadio,        ///< one socket carries ids 1 and 2
        RedundantPath,      ///< id 1 reaches the station through two radios
        DuplicateAutopilots,///< two autopilots with id 1, each on a socket of its own
        TcpTwoSystems,      ///< one TCP link carries ids 1 and 2
        TcpOneSystem,       ///< one TCP link carries id 1
    };

    /// A scripted sender that only speaks when told to.
    ScriptedVehicle *_sender(uint32_t systemId);
    SharedLinkConfigurationPtr _connectTcp(quint16 port);
    /// Sends `send`, then waits until the station has handled `count` more heartbeats of `systemId`.
    bool _heartbeatsArrive(uint32_t systemId, int count, const std::function<void()> &send);
    /// Waits for the station's vehicle of the id and the watch's record of it.
    Vehicle *_vehicle(uint32_t systemId);

    ManualRuntimeScheduler _clock;
    std::unique_ptr<DroviLinkEndpointWatch> _watch;
    SharedLinkConfigurationPtr _udp;
    QHash<uint32_t, int> _heartbeats;
    std::vector<std::unique_ptr<ScriptedVehicle>> _senders;
    std::unique_ptr<TwoPathRelay> _relay;
};

void DroviLinkEndpointWatchTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviLinkEndpointWatch");
    (void) connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                   [this](LinkInterface *, const mavlink_message_t &message) {
                       if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
                           ++_heartbeats[message.sysid];
                       }
                   });
}

void DroviLinkEndpointWatchTest::init()
{
    // As the fleet journal owns it: every vehicle the manager adds is tracked.
    _watch = std::make_unique<DroviLinkEndpointWatch>(&_clock);
    _watch->watchProtocol(MAVLinkProtocol::instance());
    (void) connect(MultiVehicleManager::instance(), &MultiVehicleManager::vehicleAdded, _watch.get(), &DroviLinkEndpointWatch::trackVehicle);
    _udp = VehicleTestSupport::connectUdp(QStringLiteral("Radio link"));
    QVERIFY(_udp);
}

void DroviLinkEndpointWatchTest::cleanup()
{
    _watch.reset();
    _relay.reset();
    _senders.clear();
    _udp.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

ScriptedVehicle *DroviLinkEndpointWatchTest::_sender(uint32_t systemId)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.heartbeatIntervalMs = 0;
    _senders.push_back(std::make_unique<ScriptedVehicle>(options));
    return _senders.back().get();
}

SharedLinkConfigurationPtr DroviLinkEndpointWatchTest::_connectTcp(quint16 port)
{
    auto *config = new TCPConfiguration(QStringLiteral("Aircraft TCP"));
    config->setHost(QStringLiteral("127.0.0.1"));
    config->setPort(port);
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    if (!LinkManager::instance()->createConnectedLink(shared)) {
        return SharedLinkConfigurationPtr();
    }
    if (!QTest::qWaitFor([&shared]() { return shared->link() && shared->link()->isConnected(); }, 10000)) {
        return SharedLinkConfigurationPtr();
    }
    return shared;
}

bool DroviLinkEndpointWatchTest::_heartbeatsArrive(uint32_t systemId, int count, const std::function<void()> &send)
{
    const int target = _heartbeats.value(systemId) + count;
    send();
    return QTest::qWaitFor([this, systemId, target]() { return _heartbeats.value(systemId) >= target; }, 10000);
}

Vehicle *DroviLinkEndpointWatchTest::_vehicle(uint32_t systemId)
{
    (void) QTest::qWaitFor([this, systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) && _watch->isTracked(systemId); }, 10000);
    return MultiVehicleManager::instance()->getVehicleById(systemId);
}

void DroviLinkEndpointWatchTest::identityAndRadio_data()
{
    // {paths}: the endpoints the aircraft uses, joined in the watch's order; {1}: the endpoint of
    // aircraft 1. A null identity of aircraft 2: there is no aircraft 2.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("identity1");
    QTest::addColumn<QString>("identity2");
    QTest::addColumn<QString>("radio1");
    QTest::addColumn<QString>("identityAfterSilence");

    QTest::newRow("two ids behind one radio: one endpoint, no warning")
        << int(SharedRadio) << QString("") << QString("") << kUdpTraffic << QString("");
    QTest::newRow("one id through two radios")
        << int(RedundantPath) << QStringLiteral("SysID 1 uses endpoints {paths}; check duplicate IDs or redundant paths") << QString()
        << kUdpTraffic << QString("");
    QTest::newRow("two autopilots with one id and different UIDs: the UID warning outranks the paths and stays")
        << int(DuplicateAutopilots) << QStringLiteral("SysID 1 reported different hardware UIDs; check duplicate aircraft IDs") << QString()
        << kUdpTraffic << QStringLiteral("SysID 1 reported different hardware UIDs; check duplicate aircraft IDs");
    QTest::newRow("two ids over one TCP link")
        << int(TcpTwoSystems) << QStringLiteral("Endpoint {1} reports SysIDs 1, 2; verify its aircraft binding")
        << QStringLiteral("Endpoint {1} reports SysIDs 1, 2; verify its aircraft binding") << kTcpReachable << QString("");
    QTest::newRow("one id over a TCP link") << int(TcpOneSystem) << QString("") << QString() << kTcpReachable << QString("");
}

void DroviLinkEndpointWatchTest::identityAndRadio()
{
    QFETCH(int, layout);
    QFETCH(QString, identity1);
    QFETCH(QString, identity2);
    QFETCH(QString, radio1);
    QFETCH(QString, identityAfterSilence);

    const quint16 stationPort = CommsTestSupport::udpLocalPort(_udp);
    QStringList paths;        // the endpoints aircraft 1 is expected to be heard from
    std::function<void()> beat;  // one heartbeat of every aircraft on every path
    int copies = 1;           // heartbeats of aircraft 1 the station handles per beat
    const bool two = !identity2.isNull();
    SharedLinkConfigurationPtr tcp;

    switch (Layout(layout)) {
    case SharedRadio: {
        ScriptedVehicle *radio = _sender(1);
        QVERIFY(radio->startUdp(stationPort));
        paths << endpointOf(radio->localPort());
        // Aircraft 2 first: once aircraft 1's heartbeat is in, so is the one before it.
        beat = [radio]() {
            radio->sendMessage(heartbeatOf(*radio, 2));
            radio->sendHeartbeat();
        };
        break;
    }
    case RedundantPath: {
        _relay = std::make_unique<TwoPathRelay>(stationPort);
        ScriptedVehicle *aircraft = _sender(1);
        QVERIFY(aircraft->startUdp(_relay->inboundPort()));
        paths << _relay->endpointA() << _relay->endpointB();
        beat = [aircraft]() { aircraft->sendHeartbeat(); };
        copies = 2;
        break;
    }
    case DuplicateAutopilots: {
        ScriptedVehicle *first = _sender(1);
        ScriptedVehicle *second = _sender(1);
        QVERIFY(first->startUdp(stationPort));
        QVERIFY(second->startUdp(stationPort));
        paths << endpointOf(first->localPort()) << endpointOf(second->localPort());
        beat = [first, second]() {
            first->sendHeartbeat();
            second->sendHeartbeat();
        };
        copies = 2;
        break;
    }
    case TcpTwoSystems:
    case TcpOneSystem: {
        ScriptedVehicle *aircraft = _sender(1);
        QVERIFY(aircraft->startTcpServer());
        tcp = _connectTcp(aircraft->localPort());
        QVERIFY(tcp);
        QTRY_VERIFY_WITH_TIMEOUT(aircraft->hasTcpClient(), 10000);
        paths << endpointOf(aircraft->localPort());
        const bool second = Layout(layout) == TcpTwoSystems;
        beat = [aircraft, second]() {
            if (second) {
                aircraft->sendMessage(heartbeatOf(*aircraft, 2));
            }
            aircraft->sendHeartbeat();
        };
        break;
    }
    }

    // The first heartbeats make the vehicles; the watch takes the ones after.
    QVERIFY(_heartbeatsArrive(1, copies, beat));
    Vehicle *const vehicle1 = _vehicle(1);
    QVERIFY(vehicle1);
    Vehicle *const vehicle2 = two ? _vehicle(2) : nullptr;
    QCOMPARE(vehicle2 != nullptr, two);
    if (Layout(layout) == DuplicateAutopilots) {
        QVERIFY(_heartbeatsArrive(1, 0, [this]() {
            sendAutopilotVersion(*_senders[0], 0x1111000000000001ULL);
            sendAutopilotVersion(*_senders[1], 0x2222000000000002ULL);
        }));
        QTRY_COMPARE_WITH_TIMEOUT(_watch->hardwareUids(1).size(), 2, 10000);
    }
    _clock.advanceMs(1000);
    QVERIFY(_heartbeatsArrive(1, copies, beat));

    const auto filled = [this, &paths](QString text) {
        QStringList sorted = paths;
        sorted.sort();
        return text.replace(QStringLiteral("{paths}"), sorted.join(QStringLiteral(", "))).replace(QStringLiteral("{1}"), _watch->endpoint(1));
    };
    QCOMPARE(_watch->identityDiagnostic(vehicle1), filled(identity1));
    if (two) {
        QCOMPARE(_watch->identityDiagnostic(vehicle2), filled(identity2));
        QCOMPARE(_watch->endpoint(2), _watch->endpoint(1));
    }
    QVERIFY2(paths.contains(_watch->endpoint(1)), qPrintable(_watch->endpoint(1)));
    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), [&paths]() { QStringList s = paths; s.sort(); return s; }());
    QCOMPARE(_watch->radioReachability(vehicle1, true), radio1);
    QCOMPARE(_watch->radioReachability(vehicle1, false), tcp ? kTcpReachable : kNotProbed);
    QCOMPARE(_watch->identityDiagnostic(nullptr), QString());
    QCOMPARE(_watch->radioReachability(nullptr, true), kNotProbed);

    // Silence: the heartbeat and path evidence goes stale, the UIDs stay.
    _clock.advanceMs(DroviLinkEndpointWatch::freshMs + 1);
    QCOMPARE(_watch->identityDiagnostic(vehicle1), identityAfterSilence);
    QVERIFY(paths.contains(_watch->endpoint(1)));
}

void DroviLinkEndpointWatchTest::silentPathStopsCountingAfter3s()
{
    _relay = std::make_unique<TwoPathRelay>(CommsTestSupport::udpLocalPort(_udp));
    ScriptedVehicle *aircraft = _sender(1);
    QVERIFY(aircraft->startUdp(_relay->inboundPort()));
    const auto beat = [aircraft]() { aircraft->sendHeartbeat(); };

    _relay->pathBOn = false;
    QVERIFY(_heartbeatsArrive(1, 1, beat));
    Vehicle *const vehicle = _vehicle(1);
    QVERIFY(vehicle);

    // A watch that takes the vehicle on later (the journal starts after the aircraft connected):
    // until one of its heartbeats is credited, a UDP aircraft's endpoint is the shared text. A
    // heartbeat of another system sent behind the message shows that it was handled.
    _watch = std::make_unique<DroviLinkEndpointWatch>(&_clock);
    _watch->watchProtocol(MAVLinkProtocol::instance());
    _watch->trackVehicle(vehicle);
    QVERIFY(_heartbeatsArrive(9, 1, [aircraft]() {
        aircraft->sendRcChannels();
        aircraft->sendMessage(heartbeatOf(*aircraft, 9, MAV_COMP_ID_ONBOARD_COMPUTER));
    }));
    QCOMPARE(_watch->endpoint(1), kShared);
    QVERIFY(_watch->endpointTimes(1).isEmpty());
    QCOMPARE(_watch->radioReachability(vehicle, true), kNotProbed);

    _relay->pathBOn = true;
    QVERIFY(_heartbeatsArrive(1, 2, beat));
    const QString warning = QStringLiteral("SysID 1 uses endpoints %1; check duplicate IDs or redundant paths");
    QStringList both{_relay->endpointA(), _relay->endpointB()};
    both.sort();
    QCOMPARE(_watch->identityDiagnostic(vehicle), warning.arg(both.join(QStringLiteral(", "))));

    // Path B falls silent; A goes on.
    _relay->pathBOn = false;
    _clock.advanceMs(2000);
    QVERIFY(_heartbeatsArrive(1, 1, beat));
    QCOMPARE(_watch->endpoint(1), _relay->endpointA());
    _clock.advanceMs(1000);  // B last heard exactly 3000 ms ago: still fresh
    QCOMPARE(_watch->identityDiagnostic(vehicle), warning.arg(both.join(QStringLiteral(", "))));
    _clock.advanceMs(1);
    QCOMPARE(_watch->identityDiagnostic(vehicle), QString());
    // The next heartbeat drops B's stale entry.
    QVERIFY(_heartbeatsArrive(1, 1, beat));
    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), QStringList{_relay->endpointA()});

    // A silent aircraft keeps its last endpoint; it never goes back to the shared text.
    _clock.advanceMs(60000);
    QCOMPARE(_watch->endpoint(1), _relay->endpointA());
    QCOMPARE(_watch->radioReachability(vehicle, false), kNotProbed);
}

void DroviLinkEndpointWatchTest::noEndpointFromWhatIsNoFrameOfTheAircraft_data()
{
    QTest::addColumn<QByteArray>("datagram");

    ScriptedVehicle::Options options;
    ScriptedVehicle packer(options);
    const QByteArray heartbeat = frameBytes(heartbeatOf(packer, 1));
    QByteArray badChecksum = heartbeat;
    badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 0x5A);
    QByteArray random(1500, Qt::Uninitialized);
    QRandomGenerator generator(61);
    for (char &byte : random) {
        byte = char(generator.bounded(256));
    }
    QByteArray starts(600, char(MAVLINK_STX));  // frame starts and nothing after them

    QTest::newRow("random bytes") << random;
    QTest::newRow("the aircraft's heartbeat with a bad checksum") << badChecksum;
    QTest::newRow("the first half of the aircraft's heartbeat") << heartbeat.left(heartbeat.size() / 2);
    QTest::newRow("frame starts only") << starts;
    QTest::newRow("a heartbeat of another component of the aircraft") << frameBytes(heartbeatOf(packer, 1, MAV_COMP_ID_GIMBAL));
    QTest::newRow("empty") << QByteArray();
}

void DroviLinkEndpointWatchTest::noEndpointFromWhatIsNoFrameOfTheAircraft()
{
    QFETCH(QByteArray, datagram);
    const quint16 stationPort = CommsTestSupport::udpLocalPort(_udp);
    ScriptedVehicle *aircraft = _sender(1);
    QVERIFY(aircraft->startUdp(stationPort));
    const auto beat = [aircraft]() { aircraft->sendHeartbeat(); };
    QVERIFY(_heartbeatsArrive(1, 1, beat));
    Vehicle *const vehicle = _vehicle(1);
    QVERIFY(vehicle);

    // The bytes arrive from a socket of their own, twice, each time followed by good frames of
    // another system from the same socket (the first may be lost to a frame the bytes began), so
    // they were surely all taken in.
    ScriptedVehicle *stranger = _sender(9);
    QVERIFY(stranger->startUdp(stationPort));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(_heartbeatsArrive(9, 1, [stranger, &datagram]() {
            stranger->sendRaw(datagram);
            for (int frame = 0; frame < 3; ++frame) {
                stranger->sendMessage(heartbeatOf(*stranger, 9, MAV_COMP_ID_ONBOARD_COMPUTER));
            }
        }));
    }
    QVERIFY(_heartbeatsArrive(1, 1, beat));

    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), QStringList{endpointOf(aircraft->localPort())});
    QCOMPARE(_watch->endpoint(1), endpointOf(aircraft->localPort()));
    QCOMPARE(_watch->identityDiagnostic(vehicle), QString());
}

void DroviLinkEndpointWatchTest::sixtyFifthEndpointIsNotRecorded()
{
    const quint16 stationPort = CommsTestSupport::udpLocalPort(_udp);
    ScriptedVehicle *aircraft = _sender(1);
    QVERIFY(aircraft->startUdp(stationPort));
    QVERIFY(_heartbeatsArrive(1, 1, [aircraft]() { aircraft->sendHeartbeat(); }));
    QVERIFY(_vehicle(1));

    // The aircraft's own socket and 63 more senders: 64 endpoints, all fresh.
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    QStringList first64{endpointOf(aircraft->localPort())};
    const auto sendFrom = [this, aircraft, stationPort](QUdpSocket &socket) {
        return _heartbeatsArrive(1, 1, [aircraft, &socket, stationPort]() {
            (void) socket.writeDatagram(frameBytes(heartbeatOf(*aircraft, 1)), QHostAddress::LocalHost, stationPort);
        });
    };
    QVERIFY(_heartbeatsArrive(1, 1, [aircraft]() { aircraft->sendHeartbeat(); }));
    for (int i = 0; i < DroviLinkEndpointWatch::maxEndpoints; ++i) {
        sockets.push_back(std::make_unique<QUdpSocket>());
        QVERIFY(sockets.back()->bind(QHostAddress::LocalHost, 0));
    }
    for (int i = 0; i < DroviLinkEndpointWatch::maxEndpoints - 1; ++i) {
        first64.append(endpointOf(sockets[size_t(i)]->localPort()));
        QVERIFY(sendFrom(*sockets[size_t(i)]));
    }
    first64.sort();
    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), first64);

    // The 65th is not recorded and does not become the endpoint; a known one is still refreshed.
    _clock.advanceMs(10);
    QVERIFY(sendFrom(*sockets.back()));
    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), first64);
    QCOMPARE(_watch->endpoint(1), endpointOf(sockets[size_t(DroviLinkEndpointWatch::maxEndpoints - 2)]->localPort()));
    QVERIFY(sendFrom(*sockets.front()));
    QCOMPARE(_watch->endpointTimes(1).value(endpointOf(sockets.front()->localPort())), _watch->nowMs());
    QCOMPARE(_watch->endpoint(1), endpointOf(sockets.front()->localPort()));

    // Once the others are stale, the new one is recorded.
    _clock.advanceMs(DroviLinkEndpointWatch::freshMs + 1);
    QVERIFY(sendFrom(*sockets.back()));
    QCOMPARE(QStringList(_watch->endpointTimes(1).keys()), QStringList{endpointOf(sockets.back()->localPort())});
}

void DroviLinkEndpointWatchTest::zeroUidAddsNothingAndUidsStayForTheRecord()
{
    ScriptedVehicle *aircraft = _sender(1);
    QVERIFY(aircraft->startUdp(CommsTestSupport::udpLocalPort(_udp)));
    QVERIFY(_heartbeatsArrive(1, 1, [aircraft]() { aircraft->sendHeartbeat(); }));
    Vehicle *const vehicle = _vehicle(1);
    QVERIFY(vehicle);

    // Zero and a repeated UID add nothing; at most four are kept.
    const QList<quint64> sent{0, 7, 7, 0, 8, 9, 10, 11, 12};
    QVERIFY(_heartbeatsArrive(1, 1, [aircraft, &sent]() {
        for (const quint64 uid : sent) {
            sendAutopilotVersion(*aircraft, uid);
        }
        aircraft->sendHeartbeat();
    }));
    QCOMPARE(_watch->hardwareUids(1), (QList<quint64>{7, 8, 9, 10}));

    // Tracking the same vehicle object again keeps its evidence.
    _watch->trackVehicle(vehicle);
    QCOMPARE(_watch->hardwareUids(1).size(), 4);
    _clock.advanceMs(600000);
    QCOMPARE(_watch->identityDiagnostic(vehicle), QStringLiteral("SysID 1 reported different hardware UIDs; check duplicate aircraft IDs"));
}

QTEST_GUILESS_MAIN(DroviLinkEndpointWatchTest)
#include "tst_DroviLinkEndpointWatch.moc"
