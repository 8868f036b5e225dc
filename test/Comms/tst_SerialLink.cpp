// Serial link against a real peer: a socat pseudo-terminal pair with the scripted vehicle on
// one end and the station's serial link on the other. Heartbeats make a vehicle, commands are
// acknowledged, garbage on the line is skipped, the vanished port reports one disconnect and
// the link comes back when the port returns; failures to open report once (and not at all for
// auto-connect links); a reserved port cannot be opened twice.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"
#include "MultiVehicleManager.h"
#include "PtyPair.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "SerialLink.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>

using namespace CommsTestSupport;

class tst_SerialLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_SerialLink");
        qRegisterMetaType<mavlink_message_t>();
        MAVLinkProtocol::instance()->init();
        MultiVehicleManager::instance()->init();
        // The serial transport is tested here; the connect sequence's requests would only add
        // unanswered traffic on the slow pseudo terminal.
        Vehicle::setInitialConnectEnabled(false);
    }
    void cleanup()
    {
        LinkManager::instance()->disconnectAllLinks();
        QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->vehicles()->count(), 0, 15000);
        resetLinkManager();
    }

    void vehicleOverPseudoTerminal();
    void portVanishesAndReturns();
    void openFailureReportedOnce_data();
    void openFailureReportedOnce();
    void emptyWriteIsRefused();

private:
    static SharedLinkConfigurationPtr _listed(const QString &name, const QString &port, bool autoConnect = false)
    {
        auto *config = new SerialConfiguration(name);
        config->setPortName(port);
        config->setBaud(115200);
        config->setAutoConnect(autoConnect);
        return LinkManager::instance()->addConfiguration(config);
    }
    static void _answerCommands(ScriptedVehicle &vehicle)
    {
        vehicle.addHandler(MAVLINK_MSG_ID_COMMAND_LONG, [](ScriptedVehicle &self, const mavlink_message_t &message) {
            mavlink_command_long_t command;
            mavlink_msg_command_long_decode(&message, &command);
            mavlink_message_t ack;
            (void) mavlink_msg_command_ack_pack_chan(static_cast<uint8_t>(self.options().systemId), self.options().componentId, self.channel(),
                                                     &ack, command.command, MAV_RESULT_ACCEPTED, 0, 0, message.sysid, message.compid);
            self.sendMessage(ack);
        });
    }
};

void tst_SerialLink::vehicleOverPseudoTerminal()
{
    PtyPair pty;
    QVERIFY(pty.open());
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 200;
    ScriptedVehicle scripted(options);
    _answerCommands(scripted);
    QVERIFY(scripted.startSerial(pty.secondLink()));

    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Bench radio"), pty.firstLink());
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    auto *link = qobject_cast<SerialLink *>(config->link());
    QVERIFY(link);
    QCOMPARE(link->workerThread()->objectName(), QStringLiteral("Serial_Bench radio"));
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    QVERIFY(link->serialPortObject());

    // Line noise before and between frames is skipped.
    scripted.sendRaw(QByteArray("\x00\xfe\x13garbage\xfd\x01", 14));
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1), 15000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(1);

    // A generous acknowledgement time: a loaded machine must not turn a slow answer into a failure.
    vehicle->mavCommandQueue()->setTiming(500, 15000, 15000);
    QSignalSpy results(vehicle, &Vehicle::mavCommandResult);
    vehicle->sendCommandLong(1, MAV_CMD_DO_SET_MODE, false, 1.0f);
    // The vehicle's own start-up commands (message rates, versions) report their results through
    // the same signal: look for ours among them.
    const auto setModeResult = [&results]() -> int {
        for (const QList<QVariant> &result : std::as_const(results)) {
            if (result[2].toInt() == int(MAV_CMD_DO_SET_MODE)) {
                return result[3].toInt();
            }
        }
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(setModeResult() != -1, 40000);
    QCOMPARE(setModeResult(), int(MAV_RESULT_ACCEPTED));
    QVERIFY(scripted.receivedCount(MAVLINK_MSG_ID_COMMAND_LONG) >= 1);

    // The port cannot be opened twice while the link holds it.
    QVERIFY(!LinkManager::instance()->createConnectedLink(_listed(QStringLiteral("Second"), pty.firstLink())));
}

void tst_SerialLink::portVanishesAndReturns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(pty->open(folder.path()));
    const QString stationEnd = pty->firstLink();
    auto scripted = std::make_unique<ScriptedVehicle>();
    QVERIFY(scripted->startSerial(pty->secondLink()));

    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Vanishing"), stationEnd, true);
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    QPointer<LinkInterface> link = config->link();
    QTRY_VERIFY_WITH_TIMEOUT(link && link->isConnected(), 10000);
    QSignalSpy disconnected(link.data(), &LinkInterface::disconnected);

    // Unplugged: socat goes and both ends with it.
    scripted.reset();
    pty.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!link, 15000);
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!config->link());

    // Plugged back in at the same place: the auto-connect configuration comes back by itself
    // through the manager's one-second tick.
    PtyPair again;
    QVERIFY(again.open(folder.path()));
    QCOMPARE(again.firstLink(), stationEnd);
    ScriptedVehicle second;
    QVERIFY(second.startSerial(again.secondLink()));
    LinkManager::instance()->init();
    QTRY_VERIFY_WITH_TIMEOUT(config->link() && config->link()->isConnected(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1), 15000);
    config->setAutoConnect(false);
}

void tst_SerialLink::openFailureReportedOnce_data()
{
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<int>("errors");
    QTest::newRow("manual link reports") << false << 1;
    QTest::newRow("auto-connect link stays quiet") << true << 0;
}

void tst_SerialLink::openFailureReportedOnce()
{
    QFETCH(bool, autoConnect);
    QFETCH(int, errors);
    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Missing"), QStringLiteral("/dev/ttyDoesNotExist42"), autoConnect);
    QVERIFY(LinkManager::instance()->createConnectedLink(config));
    QPointer<LinkInterface> link = config->link();
    QVERIFY(link);
    QSignalSpy errorSpy(link.data(), &LinkInterface::communicationError);
    QSignalSpy disconnected(link.data(), &LinkInterface::disconnected);
    QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(errorSpy.count(), errors);
    if (errors > 0) {
        QCOMPARE(errorSpy[0][0].toString(), QStringLiteral("Serial Link Error"));
        QVERIFY(errorSpy[0][1].toString().contains(QStringLiteral("/dev/ttyDoesNotExist42")));
    }
    config->setAutoConnect(false);
}

void tst_SerialLink::emptyWriteIsRefused()
{
    PtyPair pty;
    QVERIFY(pty.open());
    SharedLinkConfigurationPtr config = _listed(QStringLiteral("Writer"), pty.firstLink());
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    LinkInterface *link = config->link();
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    QSignalSpy errors(link, &LinkInterface::communicationError);
    QSignalSpy sent(link, &LinkInterface::bytesSent);
    link->writeBytesThreadSafe(QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QVERIFY(errors[0][1].toString().contains(QStringLiteral("Data to Send is Empty")));
    link->writeBytesThreadSafe(QByteArray("abc"));
    // The station's own heartbeats share the link: look for the block among everything sent.
    const auto sentBlocks = [&sent]() {
        QList<QByteArray> blocks;
        for (const QList<QVariant> &arguments : std::as_const(sent)) {
            blocks.append(arguments[1].toByteArray());
        }
        return blocks;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sentBlocks().contains(QByteArray("abc")), 5000);
    QVERIFY(!sentBlocks().contains(QByteArray()));
    QCOMPARE(errors.count(), 1);
}

QTEST_GUILESS_MAIN(tst_SerialLink)
#include "tst_SerialLink.moc"
