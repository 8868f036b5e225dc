/*
 * Runs GPSManager through init(), settings changes, saving a base position and shutdown(), using
 * the real settings and a loopback TCP server in place of a caster. A test writes Facts of the
 * process-wide SettingsManager and then looks for the effect in the manager's parts, its log or
 * the bytes the server received. These settings outlive a test, so cleanup() resets the NTRIP
 * Facts, and the tests that write RTK Facts put them back as their last step.
 */
#include "CommsTestSupport.h"
#include "GPSCorrectionManager.h"
#include "GPSEvents.h"
#include "GPSManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverConnectionPolicy.h"
#include "GPSReceiverFactGroup.h"
#include "NTRIPManager.h"
#include "NTRIPSettings.h"
#include "NTRIPVehicleGgaSource.h"
#include "RuntimeScheduler.h"
#include "PositionManager.h"
#include "RTKSettings.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

namespace {

NTRIPSettings *managerNtripSettings() { return SettingsManager::instance()->ntripSettings(); }
RTKSettings *managerRtk() { return SettingsManager::instance()->rtkSettings(); }

/// A caster that only records the requests it gets.
struct RecordingCaster
{
    QTcpServer server;
    // The sockets are children of the server, so this list owns nothing and its pointers end with
    // the server.
    QList<QTcpSocket *> connections;
    // Bytes of all connections in order of arrival. A request may come in several pieces, so tests
    // search the collected text.
    QByteArray requests;

    // Port 0 lets the system choose a free port, which tests read back with serverPort(). The
    // handlers capture this, so the object must stay where it is once it listens.
    bool listen()
    {
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this]() {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connections.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { requests += socket->readAll(); });
            }
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
};

} // namespace

// QtTest calls initTestCase() once, then the test slots in the order declared here, with cleanup()
// after each of them.
class GPSManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ownsItsPartsForQml();
    void initStartsNtripFromStoredSettingsOnce();
    void shutdownStopsEverythingOnce();
    void initAfterShutdownDoesNothing();
    void noBasePositionToSaveWithoutSurvey();
    void surveyedBasePositionIsSavedToTheSettings();
    void receiverFollowsTheSettingsAndStopsPollingAtShutdown();
    void instanceIsProcessWide();
};

void GPSManagerTest::initTestCase()
{
    CommsTestSupport::initApplication("tst_GPSManager");
}

// The manager a test built on its stack is gone by now, so these writes do not reach it. Without
// the reset, an enabled client left by one test would make the next init() connect to a caster
// that no longer exists.
void GPSManagerTest::cleanup()
{
    for (Fact *fact : {managerNtripSettings()->ntripServerConnectEnabled(), managerNtripSettings()->ntripServerHostAddress(),
                       managerNtripSettings()->ntripServerPort(), managerNtripSettings()->ntripMountpoint(), managerNtripSettings()->ntripWhitelist()}) {
        fact->setRawValue(fact->rawDefaultValue());
    }
}

void GPSManagerTest::ownsItsPartsForQml()
{
    GPSManager manager;
    const QMetaObject *meta = manager.metaObject();
    for (const char *name : {"corrections", "receiver", "ntrip", "positionManager"}) {
        // An unknown name gives index -1 and with it an invalid property, so a renamed property
        // fails here with its name in the message.
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        QVERIFY2(property.isValid() && property.isConstant() && !property.isWritable(), name);
    }
    QCOMPARE(manager.property("corrections").value<QObject *>(), manager.corrections());
    QCOMPARE(manager.property("ntrip").value<QObject *>(), manager.ntrip());
    QCOMPARE(manager.property("positionManager").value<QObject *>(), manager.positionManager());
    QVERIFY(manager.receiver());
    QCOMPARE(manager.property("receiver").value<QObject *>(), manager.receiver());
    QCOMPARE(manager.receiver()->scheduler(), manager.scheduler());
    // Having the manager as parent means each part is deleted with it. QObject deletes children
    // from the front of its list, and a child joins the list when it gets its parent, so the
    // scheduler has to be parented after the others.
    for (QObject *part : std::initializer_list<QObject *>{manager.corrections(), manager.ntrip(), manager.positionManager(), manager.receiver(),
                                                           manager.vehicleGgaSource(), manager.scheduler()}) {
        QCOMPARE(part->parent(), &manager);
    }
    // The scheduler is the last child, so it outlives every part that schedules on it.
    QCOMPARE(manager.children().last(), manager.scheduler());
}

// The bindings apply the stored settings before the NTRIP client starts: an enabled client
// connects at init. A second init binds nothing twice and does not touch the client again.
void GPSManagerTest::initStartsNtripFromStoredSettingsOnce()
{
    // The caster listens first because its port is known only then and has to go into the settings
    // before init() reads them.
    RecordingCaster caster;
    QVERIFY(caster.listen());
    managerNtripSettings()->ntripServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    managerNtripSettings()->ntripServerPort()->setRawValue(caster.server.serverPort());
    managerNtripSettings()->ntripMountpoint()->setRawValue(QStringLiteral("MNT52"));
    managerNtripSettings()->ntripServerConnectEnabled()->setRawValue(true);

    GPSManager manager;
    TestLogCapture capture({QStringLiteral("GPS.GPSSettingsBindings")});
    manager.init();
    QVERIFY(manager.isInitialized());
    // The space after the mountpoint ends the path, so a longer name such as MNT521 would not
    // match. Waiting here also runs the event loop that the caster's socket signals need.
    QTRY_VERIFY_WITH_TIMEOUT(caster.requests.contains("GET /MNT52 "), 10000);
    QCOMPARE(caster.connections.size(), 1);

    manager.init();
    QCOMPARE(capture.count(QStringLiteral("Already initialized or shut down")), 0);
    // Drops what init() logged, so the count below covers only the change of the whitelist.
    capture.clear();
    managerNtripSettings()->ntripWhitelist()->setRawValue(QStringLiteral("1005"));
    // Settings bound twice would log the change twice and give 2.
    QCOMPARE(capture.count(QStringLiteral("ntripWhitelist=1005")), 1);
    // Checked with no wait in between: the binding hands a change to the client within
    // setRawValue().
    QCOMPARE(manager.ntrip()->configuration().whitelist, QStringLiteral("1005"));
    manager.shutdown();
}

// The log text serves as proof that the work ran: once for the first shutdown(), and no line at
// all in the category for the second.
void GPSManagerTest::shutdownStopsEverythingOnce()
{
    GPSManager manager;
    manager.init();
    TestLogCapture capture({QStringLiteral("GPS.GPSManager")});
    manager.shutdown();
    QVERIFY(manager.isShutDown());
    QCOMPARE(capture.count(QStringLiteral("Shutting down GPS sources and correction outputs")), 1);
    QCOMPARE(manager.positionManager()->sourceStatus(), PositionManager::SourceStatus::NoSource);
    QCOMPARE(manager.ntrip()->connectionStatus(), NTRIPManager::ConnectionStatus::Disconnected);

    capture.clear();
    manager.shutdown();
    QVERIFY(capture.texts().isEmpty());
    // Settings changes after shutdown reach nothing that runs.
    managerNtripSettings()->ntripServerConnectEnabled()->setRawValue(true);
    QCOMPARE(manager.ntrip()->connectionStatus(), NTRIPManager::ConnectionStatus::Disconnected);
}

// The stored settings would make a client connect, and a caster is listening, so only the earlier
// shutdown() keeps init() from starting it.
void GPSManagerTest::initAfterShutdownDoesNothing()
{
    RecordingCaster caster;
    QVERIFY(caster.listen());
    managerNtripSettings()->ntripServerHostAddress()->setRawValue(QStringLiteral("127.0.0.1"));
    managerNtripSettings()->ntripServerPort()->setRawValue(caster.server.serverPort());
    managerNtripSettings()->ntripMountpoint()->setRawValue(QStringLiteral("MNT52"));
    managerNtripSettings()->ntripServerConnectEnabled()->setRawValue(true);

    GPSManager manager;
    manager.shutdown();
    manager.init();
    QVERIFY(!manager.isInitialized());
    QCOMPARE(manager.ntrip()->connectionStatus(), NTRIPManager::ConnectionStatus::Disconnected);
    // Not bound: a settings change does not reach the client either.
    managerNtripSettings()->ntripWhitelist()->setRawValue(QStringLiteral("1077"));
    QVERIFY(manager.ntrip()->configuration().whitelist.isEmpty());
    // Gives false once 200 ms pass without a connection, so a passing run spends that time here.
    QVERIFY(!caster.server.waitForNewConnection(200));
}

// The latitude of 12.5 is a marker: a save that went ahead without a survey would replace it.
void GPSManagerTest::noBasePositionToSaveWithoutSurvey()
{
    managerRtk()->fixedBasePositionLatitude()->setRawValue(12.5);
    GPSManager manager;
    manager.init();
    QVERIFY(!manager.saveCurrentBasePosition());
    QCOMPARE(managerRtk()->fixedBasePositionLatitude()->rawValue().toDouble(), 12.5);
    QCOMPARE(managerRtk()->fixedBasePositionAccuracy()->rawValue().toDouble(), 0.0);
    manager.shutdown();
    managerRtk()->fixedBasePositionLatitude()->setRawValue(0.0);
}

void GPSManagerTest::surveyedBasePositionIsSavedToTheSettings()
{
    GPSManager manager;
    manager.init();
    // The report goes straight into the receiver's facts, so no device is needed to reach the
    // state in which a position can be saved.
    GPSSurveyReport survey;
    survey.latitude = 47.1;
    survey.longitude = 8.5;
    survey.altitude = 480.0;
    survey.accuracyM = 2.5;
    survey.valid = true;
    manager.receiver()->facts()->updateSurvey(survey);
    QVERIFY(manager.receiver()->facts()->canSaveCurrentBasePosition());

    QVERIFY(manager.saveCurrentBasePosition());
    QCOMPARE(managerRtk()->fixedBasePositionLatitude()->rawValue().toDouble(), 47.1);
    QCOMPARE(managerRtk()->fixedBasePositionLongitude()->rawValue().toDouble(), 8.5);
    QCOMPARE(managerRtk()->fixedBasePositionAltitude()->rawValue().toDouble(), 480.0);
    QCOMPARE(managerRtk()->fixedBasePositionAccuracy()->rawValue().toDouble(), 2.5);
    QVERIFY(manager.receiver()->facts()->currentBasePositionSaved());
    // Shut down before the Facts are reset, so the defaults are not sent to a running manager.
    manager.shutdown();
    for (Fact *fact : {managerRtk()->fixedBasePositionLatitude(), managerRtk()->fixedBasePositionLongitude(),
                       managerRtk()->fixedBasePositionAltitude(), managerRtk()->fixedBasePositionAccuracy()}) {
        fact->setRawValue(fact->rawDefaultValue());
    }
}

// The receiver holds the stored RTK settings from init on and follows their changes; after
// shutdown its polling does nothing, however long the station keeps running.
void GPSManagerTest::receiverFollowsTheSettingsAndStopsPollingAtShutdown()
{
    GPSManager manager;
    manager.init();
    GPSReceiver *receiver = manager.receiver();
    managerRtk()->serialDevice()->setRawValue(QStringLiteral("/dev/ttyNoSuchReceiver"));
    QCOMPARE(receiver->configuration().serialDevice, QStringLiteral("/dev/ttyNoSuchReceiver"));
    // Passes as soon as the policy is armed. With autoConnect off, arming is not required and the
    // wait ends at once.
    QTRY_VERIFY_WITH_TIMEOUT(receiver->policy()->armed() || !receiver->configuration().autoConnect, 3000);

    manager.shutdown();
    // The second call must leave the same stopped state as the first.
    manager.shutdown();
    QVERIFY(!receiver->policy()->armed());
    QVERIFY(!receiver->hasReceiver());
    QTest::qWait(1500); // at least one polling period
    QVERIFY(!receiver->policy()->armed());
    QVERIFY(!receiver->policy()->waitingForDevice());
    managerRtk()->serialDevice()->setRawValue(managerRtk()->serialDevice()->rawDefaultValue());
}

void GPSManagerTest::instanceIsProcessWide()
{
    GPSManager *manager = GPSManager::instance();
    QVERIFY(manager);
    QCOMPARE(GPSManager::instance(), manager);
    // With no parent, no other QObject deletes the shared instance. The other tests build managers
    // of their own and leave this one alone.
    QVERIFY(!manager->parent());
}

// Runs the tests under a QCoreApplication, which is enough for the event loop. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(GPSManagerTest)
#include "tst_GPSManager.moc"
