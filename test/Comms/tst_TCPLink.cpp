// TCP link: traffic both ways with a scripted vehicle, the worker thread's name, a refused
// connection, an empty host, blocks written while connecting, and a dropped connection that
// the manager reconnects without losing what is written after the reconnect, and a disconnect
// asked for while the link is still connecting.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"
#include "ScriptedVehicle.h"
#include "TCPLink.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>

using namespace CommsTestSupport;

// Each test lists a TCP configuration with the LinkManager singleton, has the manager connect it,
// and watches the link from outside through signal spies, QPointers and a server on the loopback
// address. The far end is a ScriptedVehicle where traffic matters and a plain QTcpServer where
// only the connection does. The manager is shared by all tests, so cleanup() resets it after each
// one. Results are awaited with polling macros, which keep the event loop running; a null
// config->link() is how most tests see that a link has ended.
class tst_TCPLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_TCPLink");
        qRegisterMetaType<mavlink_message_t>();
    }
    void cleanup() { resetLinkManager(); }

    void trafficBothWays();
    void refusedConnection();
    void emptyHost();
    void blocksWrittenWhileConnectingArrive();
    void dropAndReconnectLosesNothing();
    void disconnectWhileConnectingWins();

private:
    // The raw pointer goes to the manager, and callers carry on with the shared pointer it
    // returns.
    static SharedLinkConfigurationPtr _listed(const QString &name, quint16 port, bool autoConnect = false)
    {
        auto *config = new TCPConfiguration(name);
        config->setHost(QStringLiteral("127.0.0.1"));
        config->setPort(port);
        config->setAutoConnect(autoConnect);
        return LinkManager::instance()->addConfiguration(config);
    }
    // The time field serves as a serial number: message i carries firstTime + i, so a test can
    // check order and loss at the far end. Packing on the link's own channel takes the sequence
    // numbers from that channel.
    static void _sendAttitudes(LinkInterface *link, int count, uint32_t firstTime)
    {
        for (int i = 0; i < count; ++i) {
            mavlink_message_t message;
            mavlink_msg_attitude_pack_chan(255, 190, link->mavlinkChannel(), &message, firstTime + uint32_t(i), 0, 0, 0, 0, 0, 0);
            QVERIFY(link->writeMessageThreadSafe(message));
        }
    }
};

void tst_TCPLink::trafficBothWays()
{
    ScriptedVehicle vehicle;
    QVERIFY(vehicle.startTcpServer());
    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Bench"), vehicle.localPort());
    // Attached before the link exists, so entry 0 is the first heartbeat reported.
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    auto *link = qobject_cast<TCPLink *>(config->link());
    QVERIFY(link);
    QCOMPARE(link->workerThread()->objectName(), QStringLiteral("TCP_Bench"));
    // The two ends learn of the connection at different moments, so both are awaited before any
    // traffic.
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected() && vehicle.hasTcpClient(), 10000);
    // The link's own end of the connection: an ephemeral port, not the server's.
    QVERIFY(link->localPort() != 0);
    QVERIFY(link->localPort() != vehicle.localPort());

    vehicle.sendHeartbeat();
    QVERIFY(heartbeats.wait(5000));
    QCOMPARE(heartbeats[0][0].value<LinkInterface *>(), link);
    QCOMPARE(heartbeats[0][1].toUInt(), 1u);

    _sendAttitudes(link, 3, 0);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(30), 3, 5000);
    QCOMPARE(vehicle.received().first().sysid, 255u);
    QCOMPARE(vehicle.received().first().compid, uint8_t(190));

    // Taken before the disconnect, because the raw link pointer may dangle afterwards. The thread
    // is checked without a further wait: it must be gone by the time the link is.
    QPointer<QThread> thread = link->workerThread();
    QPointer<TCPLink> watched = link;
    LinkManager::instance()->disconnectLink(link);
    QTRY_VERIFY_WITH_TIMEOUT(!watched, 10000);
    QVERIFY(!thread);
}

void tst_TCPLink::refusedConnection()
{
    // Port 0 lets the system pick a free port; closing the server leaves that port without a
    // listener, so connecting to it is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Nowhere"), port);
    // True means only that the attempt has begun. The spies need the link object, so they can be
    // attached only after this call, and the refusal has to arrive later than that.
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    QSignalSpy errors(config->link(), &LinkInterface::communicationError);
    QSignalSpy disconnected(config->link(), &LinkInterface::disconnected);
    QTRY_VERIFY_WITH_TIMEOUT(!config->link(), 10000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors[0][0].toString(), QStringLiteral("TCP Link Error"));
    QVERIFY(errors[0][1].toString().startsWith(QStringLiteral("Link Nowhere: (Host: 127.0.0.1 Port: %1)").arg(port)));
    QCOMPARE(disconnected.count(), 1);
}

void tst_TCPLink::emptyHost()
{
    // No host is set, so the expected message depends on a new configuration starting with an
    // empty one.
    auto *config = new TCPConfiguration(QStringLiteral("Blank"));
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    QVERIFY(LinkManager::instance()->createConnectedLink(shared.get()));
    QSignalSpy errors(shared->link(), &LinkInterface::communicationError);
    // wait() counts only signals that arrive from now on; an error emitted inside
    // createConnectedLink() would be missed.
    QVERIFY(errors.wait(5000));
    QVERIFY(errors[0][1].toString().endsWith(QStringLiteral("Connection Failed: Host address is empty")));
    QTRY_VERIFY_WITH_TIMEOUT(!shared->link(), 5000);  // not kept as a live link
}

void tst_TCPLink::blocksWrittenWhileConnectingArrive()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    ScriptedVehicle vehicle(options);
    QVERIFY(vehicle.startTcpServer());
    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Early"), vehicle.localPort());
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    _sendAttitudes(config->link(), 25, 0);  // before the connection is up
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(30), 25, 10000);
    // Indexing from 0 requires the attitudes to be the first messages the vehicle receives, in the
    // order written.
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(mavlink_msg_attitude_get_time_boot_ms(&vehicle.received()[i]), uint32_t(i));
    }
}

void tst_TCPLink::dropAndReconnectLosesNothing()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    ScriptedVehicle vehicle(options);
    QVERIFY(vehicle.startTcpServer());
    // Auto-connect is on in this test alone, since the reconnect below comes from
    // _autoConnectTick().
    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Flaky"), vehicle.localPort(), true);
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    QTRY_VERIFY_WITH_TIMEOUT(config->link() && config->link()->isConnected() && vehicle.hasTcpClient(), 10000);
    QPointer<LinkInterface> first = config->link();

    // The vehicle drops the connection: the link goes, the configuration stays active.
    vehicle.dropConnections();
    // Once the old link is destroyed, a non-null config->link() below can only be a new one.
    QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    QVERIFY(config->linkActive());

    // The manager's tick reconnects it once the back-off allows.
    QTRY_VERIFY_WITH_TIMEOUT((LinkManager::instance()->_autoConnectTick(), config->link() != nullptr), 10000);
    LinkInterface *second = config->link();
    // Emptied so that the count of 40 covers the new connection only; the last time is then 1000 +
    // 39 = 1039.
    vehicle.clearReceived();
    _sendAttitudes(second, 40, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle.receivedCount(30), 40, 10000);
    QCOMPARE(mavlink_msg_attitude_get_time_boot_ms(&vehicle.received().last()), uint32_t(1039));

    // A user's disconnect ends the reconnection.
    LinkManager::instance()->disconnectLink(second);
    QTRY_VERIFY_WITH_TIMEOUT(!config->link(), 10000);
    LinkManager::instance()->_autoConnectTick();
    QTest::qWait(100);
    QVERIFY(!config->link());
}

void tst_TCPLink::disconnectWhileConnectingWins()
{
    // Asked for before the connection is up: the link must end closed, report it once and
    // leave no connection open at the far end.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> accepted;
    connect(&server, &QTcpServer::newConnection, &server, [&server, &accepted]() {
        // One newConnection signal may stand for several waiting sockets. They are children of the
        // server, so the stored pointers stay valid until it is destroyed.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            accepted.append(socket);
        }
    });
    // cleanup() runs only after the whole test, so each round lists its own name, Brief0 to
    // Brief4.
    for (int round = 0; round < 5; ++round) {
        SharedLinkConfigurationPtr config = _listed(QStringLiteral("Brief%1").arg(round), server.serverPort());
        QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
        QPointer<LinkInterface> link = config->link();
        QVERIFY(link);
        QSignalSpy connected(link.data(), &LinkInterface::connected);
        QSignalSpy disconnected(link.data(), &LinkInterface::disconnected);
        LinkManager::instance()->disconnectLink(link);

        QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
        QCOMPARE(disconnected.count(), 1);
        // Holds even if the server accepted the connection: a link already told to disconnect must
        // not announce itself as connected.
        QCOMPARE(connected.count(), 0);
        QVERIFY(!config->link());
    }
    // Whatever reached the server has been closed again by the link.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(accepted.cbegin(), accepted.cend(), [](QTcpSocket *socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    }), 10000);
}

QTEST_GUILESS_MAIN(tst_TCPLink)
#include "tst_TCPLink.moc"
