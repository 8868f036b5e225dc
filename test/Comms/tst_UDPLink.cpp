// UDP link: worker thread naming and stop, the reading thread's short turns, peers learned only from valid frames, frames split
// across datagrams found in each sender's own stream, the bounded and ageing peer list,
// messages addressed to one system only to the peers that carry it, SETUP_SIGNING only to the
// vehicle's own established endpoint, an empty datagram, sends that
// reach nobody are not reported as sent, a failed bind, and a disconnect asked for while the
// link is still connecting, datagrams of every length up to the largest read whole and in order
// however many wait together, listeners to single datagrams that come and go wherever they lie
// in memory, which sent blocks count as questions whose answers are read at once, a
// transfer answered on the reading thread step after step without a round of its event loop or a
// block grown there, and a file burst's end answered before the packets read with it are looked
// at, the packets before it handed on only with it.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"
#include "MAVLinkFrameKinds.h"
#include "PromptThreadScheduling.h"
#include "ScriptedVehicle.h"
#include "ThreadAllocations.h"
#include "UDPSender.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

using namespace CommsTestSupport;

namespace {

quint16 boundPort(LinkInterface *link)
{
    // The link was connected on an ephemeral port: ask a vehicle to find it through the
    // configuration, which holds the port the test chose.
    return static_cast<UDPConfiguration *>(link->linkConfiguration().get())->localPort();
}

/// One station frame of the given kind, packed as MAVLink 2.
QByteArray stationFrame(const QString &kind)
{
    constexpr uint8_t channel = MAVLINK_COMM_0;
    mavlink_message_t message{};
    if (kind == QLatin1String("heartbeat")) {
        mavlink_msg_heartbeat_pack_chan(255, 190, channel, &message, MAV_TYPE_GCS, MAV_AUTOPILOT_INVALID, 0, 0, MAV_STATE_ACTIVE);
    } else if (kind == QLatin1String("stream rate")) {
        mavlink_msg_request_data_stream_pack_chan(255, 190, channel, &message, 1, 1, MAV_DATA_STREAM_POSITION, 3, 1);
    } else if (kind == QLatin1String("sticks")) {
        mavlink_msg_manual_control_pack_chan(255, 190, channel, &message, 1, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    } else if (kind == QLatin1String("corrections")) {
        const uint8_t rtcm[180] = {0xD3, 0x00, 0x13};
        mavlink_msg_gps_rtcm_data_pack_chan(255, 190, channel, &message, 0, sizeof(rtcm), rtcm);
    } else if (kind == QLatin1String("command")) {
        mavlink_msg_command_long_pack_chan(255, 190, channel, &message, 1, 1, MAV_CMD_REQUEST_MESSAGE, 0,
                                           float(MAVLINK_MSG_ID_AUTOPILOT_VERSION), 0, 0, 0, 0, 0, 0);
    } else if (kind == QLatin1String("mission item")) {
        mavlink_msg_mission_request_int_pack_chan(255, 190, channel, &message, 1, 1, 3, MAV_MISSION_TYPE_MISSION);
    } else if (kind == QLatin1String("parameter list")) {
        mavlink_msg_param_request_list_pack_chan(255, 190, channel, &message, 1, 1);
    } else {
        return QByteArray();
    }
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
}

/// A vehicle that sends only what the test makes it send (no heartbeats of its own).
ScriptedVehicle::Options silentVehicle(uint32_t systemId)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.heartbeatIntervalMs = 0;
    return options;
}

/// How many MAVLink channels the link manager can still hand out.
int freeMavlinkChannels()
{
    LinkManager *manager = LinkManager::instance();
    QList<uint8_t> taken;
    QTest::ignoreMessage(QtWarningMsg, "allocateMavlinkChannel: all channels reserved!");
    for (uint8_t channel = manager->allocateMavlinkChannel(); channel != LinkManager::invalidMavlinkChannel; channel = manager->allocateMavlinkChannel()) {
        taken.append(channel);
    }
    for (const uint8_t channel : std::as_const(taken)) {
        manager->freeMavlinkChannel(channel);
    }
    return int(taken.size());
}

/// The ids of this process's threads of that name.
QList<qint64> threadsNamed(const QByteArray &name)
{
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && (comm.readAll().trimmed() == name)) {
            found.append(task.toLongLong());
        }
    }
    return found;
}

} // namespace

class tst_UDPLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_UDPLink");
        qRegisterMetaType<mavlink_message_t>();
        _freeChannels = freeMavlinkChannels();
    }
    void init()
    {
        _port = freeUdpPort();
        _config = connectUdp(QStringLiteral("Alpha"), _port);
        QVERIFY(_config);
        _link = qobject_cast<UDPLink *>(_config->link());
        QVERIFY(_link);
    }
    void cleanup()
    {
        UDPWorker::setLearnedPeerLimits(32, 60000);
        _link = nullptr;
        _config.reset();
        resetLinkManager();
        // Every channel a case takes, its link's and its peers', is given back.
        QCOMPARE(freeMavlinkChannels(), _freeChannels);
    }

    void workerThreadNamedAndStopped();
    void readingThreadTakesShortTurns();
    void peerLearnedOnlyFromValidFrame();
    void peerListBoundedAndAgeing();
    void silentPeerForgottenWhileAnotherTalks();
    void splitFramesFoundPerSender();
    void addressedBlocksOnlyToCarryingPeers_data();
    void addressedBlocksOnlyToCarryingPeers();
    void signingSetupOnlyToHeartbeatEndpoint();
    void signingSetupOnlyToEstablishedEndpoint_data();
    void signingSetupOnlyToEstablishedEndpoint();
    void emptyDatagramKeepsLinkListening();
    void datagramsOfAnyLengthArriveWhole_data();
    void datagramsOfAnyLengthArriveWhole();
    void junkFloodFromAnotherAddressLeavesTheVehicleHeard();
    void sendToNobodyIsNotReportedSent();
    void failedBindReportsAndDrops();
    void disconnectWhileConnectingWins();
    void datagramListenersComeAndGoWithoutWaiting();
    void blocksThatMayBeAnswered_data();
    void blocksThatMayBeAnswered();
    void onlyQuestionsReleaseHeldReads();
    void heldReadsFollowTheStreamsRate_data();
    void heldReadsFollowTheStreamsRate();
    void heldDatagramsFitHalfTheReceiveBuffer();
    void transferFollowedOnTheReadingThread_data();
    void transferFollowedOnTheReadingThread();
    void burstEndAnsweredBeforeThePacketsReadWithIt_data();
    void burstEndAnsweredBeforeThePacketsReadWithIt();
    void burstPacketsWaitForTheEndsAnswer();

private:
    bool _writeHeartbeat()
    {
        mavlink_message_t message;
        mavlink_msg_heartbeat_pack_chan(255, 190, _link->mavlinkChannel(), &message, 6, 8, 0, 0, 4);
        return _link->writeMessageThreadSafe(message);
    }

    quint16 _port = 0;
    SharedLinkConfigurationPtr _config;
    UDPLink *_link = nullptr;
    int _freeChannels = 0;
};

void tst_UDPLink::workerThreadNamedAndStopped()
{
    QCOMPARE(_link->workerThread()->objectName(), QStringLiteral("UDP_Alpha"));
    QPointer<QThread> thread = _link->workerThread();
    QPointer<UDPLink> link = _link;
    QSignalSpy disconnected(_link, &LinkInterface::disconnected);
    LinkManager::instance()->disconnectLink(_link);
    QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!thread);  // stopped and deleted with the link, never left behind
    QVERIFY(_config->userDisconnected());
    QVERIFY(!_config->linkActive());
    _link = nullptr;
}

// The reading thread answers a transfer's steps itself: it asks the scheduler for short turns, so
// that the vehicle's answer wakes it onto a core the frames being drawn hold.
void tst_UDPLink::readingThreadTakesShortTurns()
{
    const qint64 usual = PromptThreadScheduling::threadSliceNs();
    if (usual < 0) {
        QSKIP("this kernel has no slice per thread");
    }
    QList<qint64> reading;
    QTRY_VERIFY_WITH_TIMEOUT(!(reading = threadsNamed("UDP_Alpha")).isEmpty(), 5000);
    QCOMPARE(reading.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(PromptThreadScheduling::threadSliceNs(reading.first()), PromptThreadScheduling::kSliceNs, 5000);
    // The GUI thread keeps the usual turns.
    QCOMPARE(PromptThreadScheduling::threadSliceNs(), usual);
    QVERIFY(usual > PromptThreadScheduling::kSliceNs);
}

void tst_UDPLink::peerLearnedOnlyFromValidFrame()
{
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(QByteArray("not mavlink at all"), QHostAddress::LocalHost, boundPort(_link));
    QSignalSpy received(_link, &LinkInterface::bytesReceived);
    QVERIFY(received.wait(5000));
    QVERIFY(_link->learnedPeers().isEmpty());
    QVERIFY(_writeHeartbeat());
    QTest::qWait(200);
    QVERIFY(!stranger.hasPendingDatagrams());

    ScriptedVehicle vehicle;
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    vehicle.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);
    QCOMPARE(_link->learnedPeers()[0].address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(_link->learnedPeers()[0].port, vehicle.localPort());
    QVERIFY(_writeHeartbeat());
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(0), 1, 5000);
}

void tst_UDPLink::silentPeerForgottenWhileAnotherTalks()
{
    UDPWorker::setLearnedPeerLimits(32, 1500);
    ScriptedVehicle quiet(silentVehicle(21));
    ScriptedVehicle talking(silentVehicle(22));
    QVERIFY(quiet.startUdp(boundPort(_link)));
    QVERIFY(talking.startUdp(boundPort(_link)));
    quiet.sendHeartbeat();
    talking.sendHeartbeat();
    const auto peerPorts = [this]() {
        QList<quint16> ports;
        for (const UDPClient &peer : _link->learnedPeers()) {
            ports << peer.port;
        }
        return ports;
    };
    QTRY_COMPARE_WITH_TIMEOUT(peerPorts().count(), 2, 5000);

    // One peer keeps talking: the other still ages out on its own silence.
    QElapsedTimer talked;
    talked.start();
    while (peerPorts().contains(quiet.localPort()) && (talked.elapsed() < 10000)) {
        talking.sendHeartbeat();
        QTest::qWait(100);
    }
    QVERIFY(!peerPorts().contains(quiet.localPort()));
    QVERIFY(peerPorts().contains(talking.localPort()));
}

void tst_UDPLink::peerListBoundedAndAgeing()
{
    // Ageing is long enough that a loaded machine learning five peers one after another
    // does not age the first ones out before the bound is reached.
    UDPWorker::setLearnedPeerLimits(3, 2500);
    const auto learnedPorts = [this] {
        QList<quint16> ports;
        for (const UDPClient &peer : _link->learnedPeers()) {
            ports << peer.port;
        }
        return ports;
    };
    QList<ScriptedVehicle *> vehicles;
    for (int i = 0; i < 5; ++i) {
        auto *vehicle = new ScriptedVehicle(silentVehicle(uint32_t(i + 1)), this);
        QVERIFY(vehicle->startUdp(boundPort(_link)));
        vehicle->sendHeartbeat();
        vehicles << vehicle;
        QTRY_VERIFY_WITH_TIMEOUT(learnedPorts().contains(vehicle->localPort()), 5000);
        QVERIFY(_link->learnedPeers().count() <= 3);
    }
    // The most recent three remain.
    const QList<quint16> ports = learnedPorts();
    QCOMPARE(ports.count(), 3);
    QVERIFY(ports.contains(vehicles[4]->localPort()));
    QVERIFY(!ports.contains(vehicles[0]->localPort()));
    QVERIFY(!ports.contains(vehicles[1]->localPort()));

    // Silent peers age out and are no longer sent to.
    QTest::qWait(2700);
    QVERIFY(_writeHeartbeat());
    QTRY_VERIFY_WITH_TIMEOUT(_link->learnedPeers().isEmpty(), 5000);
    QTest::qWait(200);
    for (ScriptedVehicle *vehicle : vehicles) {
        QCOMPARE(vehicle->receivedCount(0), 0);
    }
    qDeleteAll(vehicles);
}

void tst_UDPLink::signingSetupOnlyToHeartbeatEndpoint()
{
    ScriptedVehicle vehicle(silentVehicle(7));
    ScriptedVehicle bystander(silentVehicle(8));
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    QVERIFY(bystander.startUdp(boundPort(_link)));
    vehicle.sendHeartbeat();
    bystander.sendHeartbeat();
    bystander.sendAttitude();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 2, 5000);

    mavlink_message_t setup;
    const uint8_t key[32] = {0x42, 0x43, 0x44};
    mavlink_msg_setup_signing_pack_chan(255, 190, _link->mavlinkChannel(), &setup, 7, 1, key, 99);
    QVERIFY(_link->writeMessageThreadSafe(setup));
    // To a vehicle the link has never heard from: sent nowhere.
    mavlink_msg_setup_signing_pack_chan(255, 190, _link->mavlinkChannel(), &setup, 9, 1, key, 99);
    QVERIFY(_link->writeMessageThreadSafe(setup));
    QVERIFY(_writeHeartbeat());

    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(0), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(bystander.receivedCount(0), 1, 5000);
    QCOMPARE(vehicle.receivedCount(256), 1);
    QCOMPARE(bystander.receivedCount(256), 0);
}

void tst_UDPLink::splitFramesFoundPerSender()
{
    // A vehicle whose frames arrive cut across datagrams, with another sender's datagrams
    // (a split frame of its own and noise) between the pieces: both senders' frames are
    // found, the vehicle is learned as a peer and hears the station.
    ScriptedVehicle vehicle(silentVehicle(12));
    ScriptedVehicle other(silentVehicle(13));
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    QVERIFY(other.startUdp(boundPort(_link)));

    QList<uint32_t> senders;
    QObject listener;  // ends the connection however the test ends
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &listener,
            [this, &senders](LinkInterface *link, const mavlink_message_t &message) {
                if (link == _link) {
                    senders.append(message.sysid);
                }
            });
    QSignalSpy datagrams(_link, &UDPLink::datagramReceived);

    const auto frameOf = [](ScriptedVehicle &sender, int attitudeTime) {
        mavlink_message_t message;
        if (attitudeTime < 0) {
            mavlink_msg_heartbeat_pack_chan(sender.options().systemId, 1, sender.channel(), &message, 2, 3, 0, 0, 4);
        } else {
            mavlink_msg_attitude_pack_chan(sender.options().systemId, 1, sender.channel(), &message, uint32_t(attitudeTime), 0.1f, 0.2f,
                                           0.3f, 0, 0, 0);
        }
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
    };
    const QByteArray heartbeat = frameOf(vehicle, -1);
    const QByteArray attitude = frameOf(vehicle, 100);
    const QByteArray otherHeartbeat = frameOf(other, -1);
    // The vehicle: a heartbeat in three pieces (the header cut too), then the end of the
    // heartbeat and the start of an attitude in one datagram, then the rest. The other sender:
    // noise (a refused frame start), then its heartbeat in two pieces, all in between.
    vehicle.sendRaw(heartbeat.left(4));
    other.sendRaw(QByteArray::fromHex("fd05f82a2a"));
    vehicle.sendRaw(heartbeat.mid(4, 10));
    other.sendRaw(otherHeartbeat.left(9));
    vehicle.sendRaw(heartbeat.mid(14) + attitude.left(12));
    other.sendRaw(otherHeartbeat.mid(9));
    vehicle.sendRaw(attitude.mid(12));

    QTRY_COMPARE_WITH_TIMEOUT(senders.size(), 3, 5000);
    QCOMPARE(senders.count(12u), 2);
    QCOMPARE(senders.count(13u), 1);
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 2, 5000);
    QCOMPARE(datagrams.count(), 7);
    QVERIFY(datagrams.constFirst().at(1).toString().startsWith(QStringLiteral("127.0.0.1:")));

    QVERIFY(_writeHeartbeat());
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(0), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(other.receivedCount(0), 1, 5000);
}

void tst_UDPLink::addressedBlocksOnlyToCarryingPeers_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("carrierReceives");
    QTest::addColumn<int>("otherReceives");
    QTest::newRow("one message to a carried system") << 12 << 1 << 1 << 0;
    QTest::newRow("one message to a system no peer carries") << 99 << 1 << 1 << 1;
    QTest::newRow("one message to every system") << 0 << 1 << 1 << 1;
    QTest::newRow("a block of two messages") << 12 << 2 << 2 << 2;
}

void tst_UDPLink::addressedBlocksOnlyToCarryingPeers()
{
    // Two vehicles on two endpoints; a COMMAND_LONG block from the station, then a heartbeat to
    // all: once both have the heartbeat, what each got before it is all it will get.
    QFETCH(int, target);
    QFETCH(int, frames);
    QFETCH(int, carrierReceives);
    QFETCH(int, otherReceives);
    ScriptedVehicle carrier(silentVehicle(12));
    ScriptedVehicle other(silentVehicle(13));
    QVERIFY(carrier.startUdp(boundPort(_link)));
    QVERIFY(other.startUdp(boundPort(_link)));
    carrier.sendHeartbeat();
    other.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 2, 5000);

    mavlink_message_t command;
    mavlink_msg_command_long_pack_chan(255, 190, _link->mavlinkChannel(), &command, uint8_t(target), 1, MAV_CMD_REQUEST_MESSAGE, 0,
                                       float(MAVLINK_MSG_ID_AUTOPILOT_VERSION), 0, 0, 0, 0, 0, 0);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const QByteArray frame(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &command));
    _link->writeBytesThreadSafe(frame.repeated(frames));
    QVERIFY(_writeHeartbeat());
    QTRY_COMPARE_WITH_TIMEOUT(carrier.receivedCount(0), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(other.receivedCount(0), 1, 5000);
    QCOMPARE(carrier.receivedCount(MAVLINK_MSG_ID_COMMAND_LONG), carrierReceives);
    QCOMPARE(other.receivedCount(MAVLINK_MSG_ID_COMMAND_LONG), otherReceives);
}

void tst_UDPLink::signingSetupOnlyToEstablishedEndpoint_data()
{
    QTest::addColumn<int>("intruderComponent");
    QTest::addColumn<int>("intruderType");
    QTest::newRow("another component of the vehicle's id") << 191 << 18;  // an onboard controller
    QTest::newRow("an autopilot heartbeat from another port") << 1 << 2;
}

void tst_UDPLink::signingSetupOnlyToEstablishedEndpoint()
{
    // The vehicle's endpoint is the one its autopilot heartbeats came from first; a later
    // HEARTBEAT with the same system id from another endpoint does not take the key.
    QFETCH(int, intruderComponent);
    QFETCH(int, intruderType);
    ScriptedVehicle vehicle(silentVehicle(7));
    ScriptedVehicle::Options intruderOptions = silentVehicle(7);
    intruderOptions.componentId = uint8_t(intruderComponent);
    intruderOptions.mavType = uint8_t(intruderType);
    ScriptedVehicle intruder(intruderOptions);
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    QVERIFY(intruder.startUdp(boundPort(_link)));
    vehicle.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);
    intruder.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 2, 5000);

    mavlink_message_t setup;
    const uint8_t key[32] = {0x51, 0x52, 0x53};
    mavlink_msg_setup_signing_pack_chan(255, 190, _link->mavlinkChannel(), &setup, 7, 1, key, 99);
    QVERIFY(_link->writeMessageThreadSafe(setup));
    QVERIFY(_writeHeartbeat());
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(0), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(intruder.receivedCount(0), 1, 5000);
    QCOMPARE(vehicle.receivedCount(256), 1);
    QCOMPARE(intruder.receivedCount(256), 0);
}

void tst_UDPLink::emptyDatagramKeepsLinkListening()
{
    // An empty datagram is dropped; the link goes on reading and learns the next sender.
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    QCOMPARE(stranger.writeDatagram(QByteArray(), QHostAddress::LocalHost, boundPort(_link)), qint64(0));
    QTest::qWait(200);
    ScriptedVehicle vehicle;
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    vehicle.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);
    QCOMPARE(_link->learnedPeers()[0].port, vehicle.localPort());
}

void tst_UDPLink::datagramsOfAnyLengthArriveWhole_data()
{
    // Each datagram holds this many ATTITUDE frames of 40 bytes; they are sent back to back,
    // so most are read together.
    QTest::addColumn<QList<int>>("framesPerDatagram");
    QTest::newRow("short ones") << QList<int>{1, 2, 3, 1, 1};
    QTest::newRow("just over 2 KiB") << QList<int>{51, 52, 1, 53, 51};
    QTest::newRow("the longest loopback datagram") << QList<int>{1, 1637, 1};
    QTest::newRow("many long among short") << QList<int>{200, 1, 400, 2, 800, 1, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 1};
}

void tst_UDPLink::datagramsOfAnyLengthArriveWhole()
{
    QFETCH(QList<int>, framesPerDatagram);
    ScriptedVehicle vehicle(silentVehicle(12));
    QVERIFY(vehicle.startUdp(boundPort(_link)));

    QList<uint32_t> times;
    QObject listener;
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &listener,
            [this, &times](LinkInterface *link, const mavlink_message_t &message) {
                if ((link == _link) && (message.msgid == MAVLINK_MSG_ID_ATTITUDE)) {
                    times.append(mavlink_msg_attitude_get_time_boot_ms(&message));
                }
            });
    QSignalSpy datagrams(_link, &UDPLink::datagramReceived);

    QList<QByteArray> sent;
    uint32_t time = 1;
    for (const int frames : framesPerDatagram) {
        QByteArray datagram;
        for (int i = 0; i < frames; ++i, ++time) {
            mavlink_message_t message;
            mavlink_msg_attitude_pack_chan(12, 1, vehicle.channel(), &message, time, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            datagram.append(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message));
        }
        QCOMPARE(datagram.size(), frames * 40);
        sent.append(datagram);
    }
    for (const QByteArray &datagram : std::as_const(sent)) {
        vehicle.sendRaw(datagram);
    }

    QTRY_COMPARE_WITH_TIMEOUT(times.size(), int(time - 1), 10000);
    for (int i = 0; i < times.size(); ++i) {
        QCOMPARE(times[i], uint32_t(i + 1));
    }
    QCOMPARE(datagrams.count(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(datagrams[i][0].toByteArray(), sent[i]);
    }
}

// Another address floods the port with datagrams that hold no frame, as fast as it can send,
// between the vehicle's datagrams: the link keeps reading, and every frame of the vehicle
// arrives, in order.
void tst_UDPLink::junkFloodFromAnotherAddressLeavesTheVehicleHeard()
{
    ScriptedVehicle vehicle(silentVehicle(14));
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    QUdpSocket flood;
    QVERIFY2(flood.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0), qPrintable(flood.errorString()));
    QList<uint32_t> times;
    QObject listener;
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &listener,
            [this, &times](LinkInterface *link, const mavlink_message_t &message) {
                if ((link == _link) && (message.msgid == MAVLINK_MSG_ID_ATTITUDE)) {
                    times.append(mavlink_msg_attitude_get_time_boot_ms(&message));
                }
            });
    const QByteArray junk(1400, char(0x55));
    uint32_t time = 0;
    for (const int burst : {16, 64, 65, 200}) {
        for (int i = 0; i < burst; ++i) {
            (void) flood.writeDatagram(junk, QHostAddress::LocalHost, boundPort(_link));
        }
        for (int i = 0; i < 3; ++i) {
            mavlink_message_t message;
            mavlink_msg_attitude_pack_chan(14, 1, vehicle.channel(), &message, ++time, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
            uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
            vehicle.sendRaw(QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &message)));
        }
        // Paced by what arrives, so the socket's receive buffer never overflows.
        QTRY_COMPARE_WITH_TIMEOUT(times.size(), int(time), 10000);
    }
    for (int i = 0; i < times.size(); ++i) {
        QCOMPARE(times[i], uint32_t(i + 1));
    }
}

void tst_UDPLink::sendToNobodyIsNotReportedSent()
{
    QSignalSpy sent(_link, &LinkInterface::bytesSent);
    // A block is sent from the link's own thread at once: by the time the write returns, it
    // has been sent or not.
    QVERIFY(_writeHeartbeat());
    QCOMPARE(sent.count(), 0);

    QUdpSocket target;
    QVERIFY(target.bind(QHostAddress::LocalHost, 0));
    static_cast<UDPConfiguration *>(_config.get())->addHost(QStringLiteral("127.0.0.1"), target.localPort());
    QVERIFY(_writeHeartbeat());
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 5000);
    QList<mavlink_message_t> frames;
    QTRY_VERIFY_WITH_TIMEOUT((frames += readFrames(target), frames.count() == 1), 5000);
}

void tst_UDPLink::failedBindReportsAndDrops()
{
    // A port held without address sharing cannot be bound by the link.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    auto *config = new UDPConfiguration(QStringLiteral("Busy"));
    config->setLocalPort(holder.localPort());
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    QPointer<LinkInterface> link;
    QVERIFY(LinkManager::instance()->createConnectedLink(shared));
    link = shared->link();
    QSignalSpy errors(link.data(), &LinkInterface::communicationError);
    QTRY_VERIFY_WITH_TIMEOUT(!shared->link(), 10000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors[0][0].toString(), QStringLiteral("UDP Link Error"));
    QVERIFY(errors[0][1].toString().startsWith(QStringLiteral("Link Busy: ")));
}

void tst_UDPLink::disconnectWhileConnectingWins()
{
    // The disconnect is asked for before the worker thread has bound the socket; it must
    // still close the link, report it once and give the port back. Several rounds, as the
    // worker may be at any point of its connect when the request comes.
    for (int round = 0; round < 5; ++round) {
        const quint16 port = freeUdpPort();
        auto *config = new UDPConfiguration(QStringLiteral("Brief%1").arg(round));
        config->setLocalPort(port);
        SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
        QVERIFY(LinkManager::instance()->createConnectedLink(shared));
        QPointer<LinkInterface> link = shared->link();
        QVERIFY(link);
        QSignalSpy connected(link.data(), &LinkInterface::connected);
        QSignalSpy disconnected(link.data(), &LinkInterface::disconnected);
        LinkManager::instance()->disconnectLink(link);

        QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(connected.count(), 0);
        QVERIFY(!shared->link());
        for (const SharedLinkInterfacePtr &live : LinkManager::instance()->links()) {
            QVERIFY(live->linkConfiguration() != shared);
        }
        // Nobody holds the port any more: an exclusive bind succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(QUdpSocket().bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress), 5000);
        LinkManager::instance()->_removeConfiguration(shared.get());
    }
}

void tst_UDPLink::datagramListenersComeAndGoWithoutWaiting()
{
    // Qt guards connections with a pool of locks chosen by address and tells the link of a
    // listener going away while that listener's lock is held. Listeners are placed at every
    // address step of a small window, so some share the link's lock: none may hang, and a
    // listener that comes afterwards hears every datagram.
    constexpr int placements = 257;
    struct alignas(QObject) Slot {
        unsigned char bytes[sizeof(QObject)];
    };
    std::vector<Slot> storage(placements);
    for (Slot &slot : storage) {
        auto *listener = new (slot.bytes) QObject;
        connect(_link, &UDPLink::datagramReceived, listener, []() {});
        listener->~QObject();
    }

    ScriptedVehicle vehicle(silentVehicle(21));
    QVERIFY(vehicle.startUdp(boundPort(_link)));
    {
        QSignalSpy datagrams(_link, &UDPLink::datagramReceived);
        vehicle.sendHeartbeat();
        QTRY_COMPARE_WITH_TIMEOUT(datagrams.count(), 1, 5000);
    }
}

QTEST_GUILESS_MAIN(tst_UDPLink)
#include "tst_UDPLink.moc"

void tst_UDPLink::blocksThatMayBeAnswered_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("transferStep");
    const QByteArray heartbeat = stationFrame(QStringLiteral("heartbeat"));
    const QByteArray command = stationFrame(QStringLiteral("command"));
    const QByteArray itemRequest = stationFrame(QStringLiteral("mission item"));
    QTest::newRow("heartbeat") << heartbeat << false << false;
    QTest::newRow("stream rate request") << stationFrame(QStringLiteral("stream rate")) << false << false;
    QTest::newRow("stick input") << stationFrame(QStringLiteral("sticks")) << false << false;
    QTest::newRow("corrections") << stationFrame(QStringLiteral("corrections")) << false << false;
    QTest::newRow("two heartbeats") << heartbeat + heartbeat << false << false;
    QTest::newRow("command") << command << true << false;
    QTest::newRow("mission item request") << itemRequest << true << true;
    QTest::newRow("parameter list request") << stationFrame(QStringLiteral("parameter list")) << true << true;
    QTest::newRow("heartbeat then command") << heartbeat + command << true << false;
    QTest::newRow("command then heartbeat") << command + heartbeat << true << false;
    QTest::newRow("heartbeat then mission item request") << heartbeat + itemRequest << true << true;
    QTest::newRow("mission item request cut short") << itemRequest.left(itemRequest.size() - 1) << true << false;
    QTest::newRow("heartbeat cut short") << heartbeat.left(heartbeat.size() - 1) << true << false;
    QTest::newRow("heartbeat header only") << heartbeat.left(10) << true << false;
    QTest::newRow("heartbeat and a stray byte") << heartbeat + QByteArray(1, '\x01') << true << false;
    QTest::newRow("not MAVLink") << QByteArray("hello, vehicle") << true << false;
    QTest::newRow("empty") << QByteArray() << true << false;
}

void tst_UDPLink::blocksThatMayBeAnswered()
{
    // Only blocks made wholly of messages nobody answers are not questions; anything the
    // sender cannot read counts as one (its answer must not wait). A transfer's step is a
    // whole frame of one (the GUI thread then reads the answers itself).
    QFETCH(QByteArray, block);
    QFETCH(bool, question);
    QFETCH(bool, transferStep);
    QCOMPARE(UDPSender::awaitsAnswer(block), question);
    QCOMPARE(MAVLinkFrameKinds::holdsTransferStep(block.constData(), block.size()), transferStep);
}

void tst_UDPLink::onlyQuestionsReleaseHeldReads()
{
    // A busy stream's reads are held; the station's heartbeats and stream requests, sent all
    // the time, leave them held, while a command releases them at once for its answer.
    QUdpSocket target;
    QVERIFY(target.bind(QHostAddress::LocalHost, 0));
    QUdpSocket own;
    QVERIFY(own.bind(QHostAddress::LocalHost, 0));
    auto config = std::make_shared<UDPConfiguration>(QStringLiteral("Held"));
    config->addHost(QStringLiteral("127.0.0.1"), target.localPort());
    UDPSender sender(config, std::make_shared<UDPPeerTable>());
    sender.setDescriptor(int(own.socketDescriptor()));
    int resumed = 0;
    // The worker is told before the question leaves: an answer that comes at once finds it
    // reading.
    bool resumedAfterTheSend = false;
    sender.setResumeReads([&]() {
        ++resumed;
        resumedAfterTheSend = resumedAfterTheSend || target.hasPendingDatagrams();
    });

    struct Step {
        const char *kind;
        quint64 questions;
        int resumed;
    };
    const Step steps[] = {
        {"heartbeat", 0, 0}, {"stream rate", 0, 0}, {"command", 1, 1}, {"heartbeat", 1, 1}, {"mission item", 2, 2},
    };
    QList<mavlink_message_t> frames;
    for (const Step &step : steps) {
        // What the steps before sent is taken first.
        QTRY_VERIFY_WITH_TIMEOUT((frames += readFrames(target), !target.hasPendingDatagrams() && (frames.count() == int(&step - steps))), 5000);
        sender.setReadsHeld(true);
        QCOMPARE(sender.send(stationFrame(QLatin1String(step.kind))), UDPSender::Result::Sent);
        QVERIFY2(sender.questionsSent() == step.questions, step.kind);
        QVERIFY2(resumed == step.resumed, step.kind);
        QVERIFY2(!resumedAfterTheSend, step.kind);
    }
    QVERIFY(sender.lastQuestionNs() > 0);
    QTRY_VERIFY_WITH_TIMEOUT((frames += readFrames(target), frames.count() == int(std::size(steps))), 5000);
    sender.setDescriptor(-1);
}

void tst_UDPLink::heldReadsFollowTheStreamsRate_data()
{
    // Room for 256 datagrams.
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("elapsedMs");
    QTest::addColumn<double>("sinceQuestionMs");
    QTest::addColumn<int>("filledHolds");
    QTest::addColumn<int>("holdMs");
    const int longest = UDPWorker::holdMs;
    QTest::newRow("nothing read") << 0 << 66.0 << -1.0 << 0 << longest;
    QTest::newRow("no time measured") << 5 << 0.0 << -1.0 << 0 << longest;
    QTest::newRow("a vehicle's telemetry, 100 a second") << 7 << 66.0 << -1.0 << 0 << longest;
    QTest::newRow("just under the fast stream's rate") << 65 << 66.0 << -1.0 << 0 << longest;
    QTest::newRow("the fast stream's rate") << 66 << 66.0 << -1.0 << 0 << UDPWorker::fastHoldMs;
    QTest::newRow("that rate within a round's burst") << 8 << 8.0 << -1.0 << 0 << longest;
    QTest::newRow("2 000 a second") << 132 << 66.0 << -1.0 << 0 << UDPWorker::fastHoldMs;
    QTest::newRow("10 000 a second") << 660 << 66.0 << -1.0 << 0 << 25;
    QTest::newRow("a burst of 16 in a millisecond") << 16 << 1.0 << -1.0 << 0 << 16;
    QTest::newRow("a flood") << 1000 << 1.0 << -1.0 << 0 << UDPWorker::minHoldMs;
    QTest::newRow("a parameter list asked for 20 ms ago") << 30 << 1.0 << 20.0 << 0 << 8;
    QTest::newRow("telemetry after a question 30 ms ago") << 3 << 30.0 << 30.0 << 0 << 30;
    QTest::newRow("telemetry a second after a question") << 7 << 66.0 << 1000.0 << 0 << longest;
    QTest::newRow("a question just sent") << 7 << 66.0 << 0.0 << 0 << UDPWorker::minHoldMs;
    const int steady = UDPWorker::steadyStreamHolds;
    QTest::newRow("100 a second, every hold filled for a second") << 7 << 66.0 << -1.0 << steady << UDPWorker::fastHoldMs;
    QTest::newRow("100 a second, filled holds short of a second") << 7 << 66.0 << -1.0 << steady - 1 << longest;
    QTest::newRow("a steady stream after a question 30 ms ago") << 3 << 30.0 << 30.0 << steady << 30;
    QTest::newRow("a steady burst of 16 in a millisecond") << 16 << 1.0 << -1.0 << steady << 16;
}

void tst_UDPLink::heldReadsFollowTheStreamsRate()
{
    // A busy stream is read every holdMs, one of a thousand datagrams a second or more (or one
    // that has filled a second of holds in a row) every fastHoldMs, a fast one before the
    // socket's buffer is half full, soon after a question within the time since it, never more
    // often than minHoldMs.
    QFETCH(int, count);
    QFETCH(double, elapsedMs);
    QFETCH(double, sinceQuestionMs);
    QFETCH(int, filledHolds);
    QFETCH(int, holdMs);
    QCOMPARE(UDPWorker::nextHoldMs(count, qint64(elapsedMs * 1e6), 256, qint64(sinceQuestionMs * 1e6), filledHolds), holdMs);
}

void tst_UDPLink::heldDatagramsFitHalfTheReceiveBuffer()
{
    // The system's usual cap of a socket's buffer (212 992 bytes, which it reports doubled),
    // the size the link asks for, and a buffer the system reports as nothing.
    QCOMPARE(UDPWorker::maxHeldDatagramsFor(2 * 212992), 166);
    QCOMPARE(UDPWorker::maxHeldDatagramsFor(4 * 1024 * 1024), 1638);
    QCOMPARE(UDPWorker::maxHeldDatagramsFor(0), UDPWorker::minHeldDatagrams);
}


namespace {

/// A vehicle's side of a transfer on a plain socket of a thread of its own: each step sends one
/// MISSION_ITEM_INT (after a telemetry datagram, `withTelemetry`, `telemetryLeadUs` before it)
/// and waits for the station's request of the next one. The steps answered in time, and the bytes it sent.
struct StepPeer {
    int descriptor = -1;
    sockaddr_in station{};
    uint8_t channel = LinkManager::instance()->allocateMavlinkChannel();
    std::atomic<int> answered{0};
    std::atomic<qint64> bytesSent{0};

    bool open(quint16 stationPort)
    {
        descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        station.sin_family = AF_INET;
        station.sin_port = htons(stationPort);
        station.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return (descriptor >= 0) && (::bind(descriptor, reinterpret_cast<const sockaddr *>(&own), sizeof(own)) == 0);
    }
    StepPeer()
    {
        // A vehicle's answers as MAVLink 2 frames (a new channel starts on MAVLink 1).
        if (channel != LinkManager::invalidMavlinkChannel) {
            mavlink_get_channel_status(channel)->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        }
    }
    ~StepPeer()
    {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        LinkManager::instance()->freeMavlinkChannel(channel);
    }
    void send(const mavlink_message_t &message)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        if (::sendto(descriptor, buffer, length, 0, reinterpret_cast<const sockaddr *>(&station), sizeof(station)) == length) {
            bytesSent += length;
        }
    }
    void sendHeartbeat()
    {
        mavlink_message_t message{};
        (void) mavlink_msg_heartbeat_pack_chan(1, 1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_PX4, 0, 0, MAV_STATE_ACTIVE);
        send(message);
    }
    /// Whether the station asked for item `seq` within a second.
    bool requested(int seq)
    {
        mavlink_message_t parsing{};
        mavlink_status_t status{};
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1000) {
            pollfd readable{descriptor, POLLIN, 0};
            if (::poll(&readable, 1, 100) <= 0) {
                continue;
            }
            uint8_t buffer[2048];
            const ssize_t length = ::recv(descriptor, buffer, sizeof(buffer), 0);
            for (ssize_t i = 0; i < length; ++i) {
                mavlink_message_t message;
                if ((mavlink_frame_char_buffer(&parsing, &status, buffer[i], &message, nullptr) == MAVLINK_FRAMING_OK)
                    && (message.msgid == MAVLINK_MSG_ID_MISSION_REQUEST_INT) && (mavlink_msg_mission_request_int_get_seq(&message) == seq)) {
                    return true;
                }
            }
        }
        return false;
    }
    /// `answerUs`: how long the vehicle takes before each item.
    void run(int steps, bool withTelemetry, int telemetryLeadUs, int answerUs = 0)
    {
        for (int seq = 0; seq < steps; ++seq) {
            if (answerUs > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(answerUs));
            }
            mavlink_message_t message{};
            if (withTelemetry) {
                (void) mavlink_msg_attitude_pack_chan(1, 1, channel, &message, uint32_t(seq), 0.1f, 0.2f, 0.3f, 0, 0, 0);
                send(message);
                if (telemetryLeadUs > 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(telemetryLeadUs));
                }
            }
            mavlink_mission_item_int_t item{};
            item.target_system = 255;
            item.target_component = MAV_COMP_ID_MISSIONPLANNER;
            item.seq = uint16_t(seq);
            item.command = MAV_CMD_NAV_WAYPOINT;
            item.mission_type = MAV_MISSION_TYPE_MISSION;
            (void) mavlink_msg_mission_item_int_encode_chan(1, 1, channel, &message, &item);
            send(message);
            if (!requested(seq + 1)) {
                return;
            }
            ++answered;
        }
    }
};

} // namespace

void tst_UDPLink::transferFollowedOnTheReadingThread_data()
{
    QTest::addColumn<bool>("withTelemetry");
    QTest::addColumn<int>("telemetryLeadUs");
    QTest::addColumn<int>("answerUs");
    QTest::newRow("the transfer alone") << false << 0 << 0;
    QTest::newRow("amid the vehicle's telemetry") << true << 0 << 0;
    // The telemetry read on its own, before the step it goes with.
    QTest::newRow("telemetry a moment before each step") << true << 300 << 0;
    // Each answer comes after several of the reading thread's naps.
    QTest::newRow("a vehicle slow to answer") << false << 0 << 700;
}

void tst_UDPLink::transferFollowedOnTheReadingThread()
{
    // While the link's rules answer a transfer on its reading thread, the vehicle's next answer is
    // waited for on the socket and answered as it is read: a step costs no round of the thread's
    // event loop (a round of its sources cost more than the step itself), nor a wake-up of the
    // GUI thread. Nothing read meanwhile is kept from the link.
    QFETCH(bool, withTelemetry);
    QFETCH(int, telemetryLeadUs);
    QFETCH(int, answerUs);
    constexpr int steps = 400;
    StepPeer peer;
    QVERIFY(peer.channel != LinkManager::invalidMavlinkChannel);
    QVERIFY(peer.open(boundPort(_link)));
    peer.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);

    const uint8_t stationChannel = _link->mavlinkChannel();
    (void) _link->setWorkerAnswer(this, [stationChannel](const mavlink_message_t &message) {
        if (message.msgid != MAVLINK_MSG_ID_MISSION_ITEM_INT) {
            return QByteArray();
        }
        mavlink_message_t request{};
        (void) mavlink_msg_mission_request_int_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, stationChannel, &request, 1, 1,
                                                         uint16_t(mavlink_msg_mission_item_int_get_seq(&message) + 1), MAV_MISSION_TYPE_MISSION);
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &request));
    });
    qint64 received = 0;
    int turns = 0;
    const QMetaObject::Connection receiving = connect(_link, &LinkInterface::bytesReceived, this, [&received, &turns](LinkInterface *, const QByteArray &bytes) {
        received += bytes.size();
        ++turns;
    });
    int stepsLogged = 0;
    const QMetaObject::Connection logging = connect(_link, &LinkInterface::bytesSent, this, [&stepsLogged](LinkInterface *, const QByteArray &bytes) {
        stepsLogged += MAVLinkFrameKinds::holdsTransferStep(bytes.constData(), bytes.size()) ? 1 : 0;
    });
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(_link->workerThread());
    QVERIFY(dispatcher);
    std::atomic<int> rounds{0};
    const QMetaObject::Connection counting
        = connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [&rounds]() { ++rounds; }, Qt::DirectConnection);
    const auto stopWatching = qScopeGuard([&]() {
        disconnect(counting);
        disconnect(receiving);
        disconnect(logging);
        _link->clearWorkerAnswer(this);
    });
    const qint64 before = peer.bytesSent;
    // Nothing the reading thread keeps of the steps grows block by block: a block grown there
    // may be one the GUI thread freed, whose heap's lock the GUI thread can hold for a
    // millisecond, and the step would wait for it.
    pid_t readingThread = 0;
    QMetaObject::invokeMethod(dispatcher, [&readingThread]() { readingThread = ::gettid(); }, Qt::BlockingQueuedConnection);
    QVERIFY(readingThread > 0);
    ThreadAllocations::start(readingThread);
    const auto stopCounting = qScopeGuard([]() { (void) ThreadAllocations::stop(); });

    std::atomic<bool> done{false};
    std::jthread vehicle([&peer, &done, withTelemetry, telemetryLeadUs, answerUs]() {
        peer.run(steps, withTelemetry, telemetryLeadUs, answerUs);
        done = true;
    });
    // The GUI thread waits in its event loop, free to take each datagram as it is handed over.
    QEventLoop waiting;
    QTimer check;
    (void) connect(&check, &QTimer::timeout, &waiting, [&done, &waiting]() {
        if (done) {
            waiting.quit();
        }
    });
    check.start(5);
    QTimer::singleShot(30000, &waiting, &QEventLoop::quit);
    waiting.exec();
    QVERIFY(done);
    const int reallocs = ThreadAllocations::stop().grown;
    const int roundsDuringTransfer = rounds;
    QCOMPARE(peer.answered.load(), steps);
    QVERIFY2(roundsDuringTransfer < steps / 4, qPrintable(QStringLiteral("%1 rounds of the event loop for %2 steps").arg(roundsDuringTransfer).arg(steps)));
    // The GUI thread takes the steps in by the dozen, not one wake-up each, and each step sent
    // is still logged as sent.
    QTRY_COMPARE_WITH_TIMEOUT(received, peer.bytesSent - before, 5000);
    QVERIFY2(turns < steps / 4, qPrintable(QStringLiteral("%1 turns of the link for %2 steps").arg(turns).arg(steps)));
    QCOMPARE(stepsLogged, steps);
    QCOMPARE(reallocs, 0);
}

namespace {

/// A vehicle's MAVLink FTP reply: an Ack of `requestOpcode` (ReadFile 5, BurstReadFile 15) with
/// the FTP sequence number `seq`, the end of a burst where `burstComplete`.
mavlink_message_t ftpAck(uint8_t channel, uint16_t seq, uint8_t requestOpcode, bool burstComplete)
{
    uint8_t payload[MAVLINK_MSG_FILE_TRANSFER_PROTOCOL_FIELD_PAYLOAD_LEN] = {};
    payload[0] = uint8_t(seq & 0xFF);
    payload[1] = uint8_t(seq >> 8);
    payload[3] = 128;  // Ack
    payload[4] = 200;  // data bytes
    payload[5] = requestOpcode;
    payload[6] = burstComplete ? 1 : 0;
    const uint32_t offset = uint32_t(seq) * 200;
    std::memcpy(payload + 8, &offset, sizeof(offset));
    std::memset(payload + 12, 0x5A, 200);
    mavlink_message_t message{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan(1, MAV_COMP_ID_AUTOPILOT1, channel, &message, 0, 255, MAV_COMP_ID_MISSIONPLANNER, payload);
    return message;
}

/// The FTP sequence numbers of the replies in `bytes`.
QList<int> ftpSequenceNumbers(const QByteArray &bytes)
{
    QList<int> numbers;
    mavlink_message_t parsing{};
    mavlink_status_t status{};
    for (const char c : bytes) {
        mavlink_message_t message;
        if ((mavlink_frame_char_buffer(&parsing, &status, uint8_t(c), &message, nullptr) == MAVLINK_FRAMING_OK)
            && (message.msgid == MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL)) {
            mavlink_file_transfer_protocol_t ftp;
            mavlink_msg_file_transfer_protocol_decode(&message, &ftp);
            numbers.append(ftp.payload[0] | (ftp.payload[1] << 8));
        }
    }
    return numbers;
}


/// The FTP header of `message`, a FILE_TRANSFER_PROTOCOL message.
mavlink_file_transfer_protocol_t ftpOf(const mavlink_message_t &message)
{
    mavlink_file_transfer_protocol_t ftp;
    mavlink_msg_file_transfer_protocol_decode(&message, &ftp);
    return ftp;
}

/// The station's request for the next burst (BurstReadFile), as a rule answers a burst's end.
QByteArray nextBurstRequest(uint8_t stationChannel)
{
    uint8_t payload[MAVLINK_MSG_FILE_TRANSFER_PROTOCOL_FIELD_PAYLOAD_LEN] = {};
    payload[3] = 15;
    mavlink_message_t request{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan(255, MAV_COMP_ID_MISSIONPLANNER, stationChannel, &request, 0, 1, MAV_COMP_ID_AUTOPILOT1, payload);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    return QByteArray(reinterpret_cast<const char *>(buffer), mavlink_msg_to_send_buffer(buffer, &request));
}

/// What the link hands on while a test's rule may hold its reading thread; at its end the held
/// rule is let go and taken off the link.
class HandedOverWatch
{
public:
    HandedOverWatch(UDPLink *link, QObject *owner, QSemaphore &released)
        : _link(link), _owner(owner), _released(released)
    {
        _receiving = QObject::connect(link, &LinkInterface::bytesReceived, owner,
                                      [this](LinkInterface *, const QByteArray &bytes) { _received += bytes; });
    }
    ~HandedOverWatch()
    {
        _released.release();
        QObject::disconnect(_receiving);
        _link->clearWorkerAnswer(_owner);
    }
    HandedOverWatch(const HandedOverWatch &) = delete;
    HandedOverWatch &operator=(const HandedOverWatch &) = delete;

    /// The FTP sequence numbers of the replies handed on so far.
    QList<int> sequenceNumbers() const { return ftpSequenceNumbers(_received); }

private:
    UDPLink *_link;
    QObject *_owner;
    QSemaphore &_released;
    QByteArray _received;
    QMetaObject::Connection _receiving;
};

} // namespace

void tst_UDPLink::burstEndAnsweredBeforeThePacketsReadWithIt_data()
{
    QTest::addColumn<bool>("burst");
    QTest::addColumn<int>("telemetryAfter");
    QTest::addColumn<QList<int>>("offered");
    const QList<int> inOrder{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A burst's packets before its end are never shown to the rules: only the end is.
    QTest::newRow("the end last of the packets read together") << true << 0 << QList<int>{12};
    QTest::newRow("telemetry read after the end") << true << 3 << QList<int>{12};
    // Replies of other reads keep their order: a rule may follow them one after another.
    QTest::newRow("no burst among them") << false << 0 << inOrder;
}

void tst_UDPLink::burstEndAnsweredBeforeThePacketsReadWithIt()
{
    // The packets of a burst pile up on the socket while the reading thread waits for a core;
    // read together, the burst's end is answered first (the packets before it are not looked at
    // by the rules at all), and every packet still reaches the link in the order it came.
    QFETCH(bool, burst);
    QFETCH(int, telemetryAfter);
    QFETCH(QList<int>, offered);
    constexpr int packets = 12;
    StepPeer peer;
    QVERIFY(peer.channel != LinkManager::invalidMavlinkChannel);
    QVERIFY(peer.open(boundPort(_link)));
    peer.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);

    // The rule holds the reading thread on the first reply until the test has sent the rest.
    QSemaphore holding;
    QSemaphore released;
    QMutex seenMutex;
    QList<int> seen;
    const uint8_t stationChannel = _link->mavlinkChannel();
    (void) _link->setWorkerAnswer(this, [&](const mavlink_message_t &message) {
        if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
            return QByteArray();
        }
        const mavlink_file_transfer_protocol_t ftp = ftpOf(message);
        const int seq = ftp.payload[0] | (ftp.payload[1] << 8);
        if (seq == 0) {
            holding.release();
            (void) released.tryAcquire(1, 5000);
            return QByteArray();
        }
        {
            QMutexLocker locker(&seenMutex);
            seen.append(seq);
        }
        if (!ftp.payload[6]) {
            return QByteArray();
        }
        return nextBurstRequest(stationChannel);
    });
    const HandedOverWatch handedOverWatch(_link, this, released);

    const uint8_t requestOpcode = burst ? 15 : 5;
    peer.send(ftpAck(peer.channel, 0, 5, false));
    QVERIFY(holding.tryAcquire(1, 5000));
    for (int seq = 1; seq <= packets; ++seq) {
        peer.send(ftpAck(peer.channel, uint16_t(seq), requestOpcode, burst && (seq == packets)));
    }
    for (int i = 0; i < telemetryAfter; ++i) {
        mavlink_message_t message{};
        (void) mavlink_msg_attitude_pack_chan(1, 1, peer.channel, &message, uint32_t(i), 0.1f, 0.2f, 0.3f, 0, 0, 0);
        peer.send(message);
    }
    released.release();

    const auto seenNow = [&]() {
        QMutexLocker locker(&seenMutex);
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(seenNow().size(), offered.size(), 5000);
    QCOMPARE(seenNow(), offered);
    if (burst) {
        // The vehicle got the next burst's request.
        pollfd readable{peer.descriptor, POLLIN, 0};
        QVERIFY(::poll(&readable, 1, 2000) > 0);
        uint8_t buffer[2048];
        QVERIFY(::recv(peer.descriptor, buffer, sizeof(buffer), 0) > 0);
    }
    QList<int> handedOver{0};
    for (int seq = 1; seq <= packets; ++seq) {
        handedOver.append(seq);
    }
    QTRY_COMPARE_WITH_TIMEOUT(handedOverWatch.sequenceNumbers(), handedOver, 5000);
    // Every packet has gone past the rules by now: none was shown to them later.
    QCOMPARE(seenNow(), offered);
}

void tst_UDPLink::burstPacketsWaitForTheEndsAnswer()
{
    // While the reading thread answers a file burst, the burst's packets do not wake the GUI
    // thread one by one: they go to the link with the end, once it is answered, and the cores
    // stay with the vehicle and the reading thread meanwhile.
    constexpr int packets = 12;
    StepPeer peer;
    QVERIFY(peer.channel != LinkManager::invalidMavlinkChannel);
    QVERIFY(peer.open(boundPort(_link)));
    peer.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_link->learnedPeers().count(), 1, 5000);

    // The rule holds the reading thread on the burst's end until the test lets it go.
    QSemaphore atTheEnd;
    QSemaphore released;
    const uint8_t stationChannel = _link->mavlinkChannel();
    (void) _link->setWorkerAnswer(this, [&](const mavlink_message_t &message) {
        if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
            return QByteArray();
        }
        if (!ftpOf(message).payload[6]) {
            return QByteArray();
        }
        atTheEnd.release();
        (void) released.tryAcquire(1, 5000);
        return nextBurstRequest(stationChannel);
    });
    const HandedOverWatch handedOverWatch(_link, this, released);

    // The reply before the burst, taken in by the link; then the burst's packets, read before
    // their end comes.
    peer.send(ftpAck(peer.channel, 0, 5, false));
    QElapsedTimer waited;
    waited.start();
    while (handedOverWatch.sequenceNumbers().isEmpty() && (waited.elapsed() < 5000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QCOMPARE(handedOverWatch.sequenceNumbers(), QList<int>{0});
    for (int seq = 1; seq < packets; ++seq) {
        peer.send(ftpAck(peer.channel, uint16_t(seq), 15, false));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    peer.send(ftpAck(peer.channel, uint16_t(packets), 15, true));
    QVERIFY(atTheEnd.tryAcquire(1, 5000));
    // The GUI thread free to take whatever it was handed meanwhile.
    QTest::qWait(50);
    const QList<int> beforeTheAnswer = handedOverWatch.sequenceNumbers();
    QVERIFY2(beforeTheAnswer.size() <= 1, qPrintable(QStringLiteral("%1 replies handed on before the burst's end was answered").arg(beforeTheAnswer.size())));
    released.release();

    QList<int> handedOver;
    for (int seq = 0; seq <= packets; ++seq) {
        handedOver.append(seq);
    }
    QTRY_COMPARE_WITH_TIMEOUT(handedOverWatch.sequenceNumbers(), handedOver, 5000);
}
