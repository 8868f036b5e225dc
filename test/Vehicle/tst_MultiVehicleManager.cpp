/*
 * Checks, over real UDP links and a scripted MAVLink sender, when the station creates a vehicle,
 * when it drops one, and which vehicles take a given message. A case starts a sender, lets its
 * heartbeats travel through the link and the protocol layer to the manager, and then polls the
 * manager and the vehicle, because that traffic moves only while the event loop runs. Two cases
 * skip the wire for the decisive message and emit the protocol layer's messageReceived themselves,
 * so they can read the outcome straight after the emit. The manager, link manager and protocol
 * objects are singletons shared by the cases, so the station is reset after each run.
 */
#include "FirmwarePlugin.h"
#include "VehicleLinkManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// Keeps no vehicle as a member: each case builds its senders and links as locals, so they are
// destroyed before cleanup() resets the station.
class tst_MultiVehicleManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after each data row, also after one that failed halfway, so vehicles left
    // by a failed row do not reach the next.
    void cleanup();

    // Qt Test pairs a slot with the _data slot of the same name and runs it once per row; renaming
    // one without the other breaks the pair.
    void heartbeatCreatesVehicle_data();
    void heartbeatCreatesVehicle();
    void heartbeatLoss_data();
    void heartbeatLoss();
    void linkLossRemovesVehicle();
    void vehicleBeingDeletedAdoptsNoLink();
    void stationHeartbeatAndTelemetry();
    void messagesReachOnlyTheirVehicles_data();
    void messagesReachOnlyTheirVehicles();
    void linkLossChecksShareOneTimer();
};

void tst_MultiVehicleManager::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MultiVehicleManager");
}

void tst_MultiVehicleManager::cleanup()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

// vehicleType is the type the station should report, which may differ from the mavType sent: the
// ArduPilot row with MAV_TYPE_GENERIC expects a quadrotor. Where created is false the column is a
// placeholder that the test does not read.
void tst_MultiVehicleManager::heartbeatCreatesVehicle_data()
{
    QTest::addColumn<int>("systemId");
    QTest::addColumn<int>("componentId");
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("mavType");
    QTest::addColumn<bool>("created");
    QTest::addColumn<int>("vehicleType");

    QTest::newRow("ArduPilot quadrotor") << 1 << 1 << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << true
                                         << int(MAV_TYPE_QUADROTOR);
    QTest::newRow("PX4 fixed wing") << 7 << 1 << int(MAV_AUTOPILOT_PX4) << int(MAV_TYPE_FIXED_WING) << true << int(MAV_TYPE_FIXED_WING);
    QTest::newRow("ArduPilot generic type is a quadrotor") << 2 << 1 << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_GENERIC) << true
                                                           << int(MAV_TYPE_QUADROTOR);
    QTest::newRow("generic autopilot rover") << 3 << 1 << int(MAV_AUTOPILOT_GENERIC) << int(MAV_TYPE_GROUND_ROVER) << true
                                             << int(MAV_TYPE_GROUND_ROVER);
    QTest::newRow("other ground station") << 4 << 1 << int(MAV_AUTOPILOT_INVALID) << int(MAV_TYPE_GCS) << false << 0;
    QTest::newRow("gimbal") << 5 << 1 << int(MAV_AUTOPILOT_INVALID) << int(MAV_TYPE_GIMBAL) << false << 0;
    // Autopilot and type are those of the first row, which does get a vehicle, so the component id
    // 191 has to make the difference here and the system id 0 in the next row.
    QTest::newRow("companion component") << 6 << 191 << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << false << 0;
    QTest::newRow("system id 0") << 0 << 1 << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MAV_TYPE_QUADROTOR) << false << 0;
}

void tst_MultiVehicleManager::heartbeatCreatesVehicle()
{
    QFETCH(int, systemId);
    QFETCH(int, componentId);
    QFETCH(int, autopilot);
    QFETCH(int, mavType);
    QFETCH(bool, created);
    QFETCH(int, vehicleType);

    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // Both spies are connected before any link opens, so the counts below include the very first
    // heartbeat and the first vehicle.
    QSignalSpy added(manager, &MultiVehicleManager::vehicleAdded);
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);

    ScriptedVehicle::Options options;
    options.systemId = static_cast<uint32_t>(systemId);
    options.componentId = static_cast<uint8_t>(componentId);
    options.autopilot = static_cast<uint8_t>(autopilot);
    options.mavType = static_cast<uint8_t>(mavType);
    options.heartbeatIntervalMs = 100;

    VehicleTestSupport::LinkedVehicle linked;
    // In these rows linked stays unstarted; the link and the sender are set up by hand, since
    // there is no vehicle to hand back.
    if (!created) {
        const SharedLinkConfigurationPtr config = VehicleTestSupport::connectUdp(QStringLiteral("Vehicle test link"));
        QVERIFY(config);
        ScriptedVehicle scripted(options);
        QVERIFY(scripted.startUdp(static_cast<UDPConfiguration *>(config.get())->localPort()));
        // A few heartbeats reach the protocol layer, none makes a vehicle.
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 3, 10000);
        // These zeros mean something only because heartbeats were seen first; without that wait
        // they would also hold before anything had arrived.
        QCOMPARE(manager->vehicles()->count(), 0);
        QCOMPARE(added.count(), 0);
        QVERIFY(!manager->activeVehicle());
        return;
    }

    QVERIFY(linked.start(options));
    // Waiting for three heartbeats before counting shows that the repeats from a known system do
    // not add a second vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= 3, 10000);
    QCOMPARE(manager->vehicles()->count(), 1);
    QCOMPARE(added.count(), 1);
    Vehicle *vehicle = linked.vehicle;
    QCOMPARE(added.first().first().value<Vehicle *>(), vehicle);
    QCOMPARE(vehicle->id(), uint(systemId));
    QCOMPARE(vehicle->defaultComponentId(), int(MAV_COMP_ID_AUTOPILOT1));
    QCOMPARE(vehicle->firmwareType(), autopilot);
    QCOMPARE(vehicle->vehicleType(), vehicleType);
    QVERIFY(!vehicle->isOfflineEditingVehicle());
    QVERIFY(vehicle->firmwarePlugin());
    QCOMPARE(vehicle->vehicleLinkManager()->primaryLink().get(), linked.config->link());
    // Polled, so the case does not depend on the vehicle being active as soon as it has been
    // added.
    QTRY_COMPARE_WITH_TIMEOUT(manager->activeVehicle(), vehicle, 5000);
    QVERIFY(manager->activeVehicleAvailable());
    QCOMPARE(manager->getVehicleById(uint(systemId)), vehicle);
}

void tst_MultiVehicleManager::heartbeatLoss_data()
{
    QTest::addColumn<bool>("autoDisconnect");
    QTest::newRow("vehicle kept, communication lost") << false;
    QTest::newRow("vehicle closed") << true;
}

// Runs the same silence twice: with auto disconnect the vehicle must be removed and deleted,
// without it the vehicle stays and only its communication state changes, until heartbeats come
// back.
void tst_MultiVehicleManager::heartbeatLoss()
{
    QFETCH(bool, autoDisconnect);

    MultiVehicleManager *manager = MultiVehicleManager::instance();
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    VehicleLinkManager *links = linked.vehicle->vehicleLinkManager();
    // Check every 50 ms, lost after 500 ms of silence. At one heartbeat per 100 ms several can
    // come late before the limit is reached, and once the sender stops the loss shows after
    // roughly 500 to 550 ms.
    links->setCommLostTiming(50, 500);
    links->setAutoDisconnect(autoDisconnect);
    // The vehicle has to be active before the silence starts, or the later check that there is no
    // active vehicle would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(manager->activeVehicle(), linked.vehicle.data(), 5000);
    QVERIFY(!links->communicationLost());
    QSignalSpy removed(manager, &MultiVehicleManager::vehicleRemoved);

    linked.scripted->stop();  // silence: no heartbeat any more

    if (autoDisconnect) {
        // wait() reports only signals that arrive during the call. This works because nothing
        // between stop() and here runs the event loop; an added wait in between could swallow the
        // signal.
        QVERIFY(removed.wait(10000));
        // linked.vehicle reads null once the vehicle is destroyed, so this comparison relies on
        // the deletion coming later than vehicleRemoved. The last check of this branch waits for
        // the deletion itself.
        QCOMPARE(removed.first().first().value<Vehicle *>(), linked.vehicle.data());
        QCOMPARE(manager->vehicles()->count(), 0);
        QVERIFY(!manager->activeVehicleAvailable());
        QTRY_VERIFY_WITH_TIMEOUT(!manager->activeVehicle(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle.isNull(), 5000);
        return;
    }

    // Connecting the spy after stop() loses nothing, as the loss is noticed only once the event
    // loop runs again, inside wait().
    QSignalSpy lost(links, &VehicleLinkManager::communicationLostChanged);
    QVERIFY(lost.wait(10000));
    QVERIFY(links->communicationLost());
    QCOMPARE(manager->vehicles()->count(), 1);
    QCOMPARE(removed.count(), 0);

    // The vehicle speaks again: communication is regained on the same vehicle.
    QVERIFY(linked.scripted->startUdp(static_cast<UDPConfiguration *>(linked.config.get())->localPort()));
    linked.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!links->communicationLost(), 10000);
    QCOMPARE(manager->getVehicleById(1), linked.vehicle.data());
}

// The vehicle goes once its only link is gone.
void tst_MultiVehicleManager::linkLossRemovesVehicle()
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    QSignalSpy removed(manager, &MultiVehicleManager::vehicleRemoved);
    LinkManager::instance()->disconnectLink(linked.config->link());
    // The removal has to arrive through the event loop: a vehicleRemoved emitted inside
    // disconnectLink() would come before wait() and not count.
    QVERIFY(removed.wait(10000));
    QCOMPARE(manager->vehicles()->count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle.isNull(), 5000);
}

// Between its removal and its deletion a vehicle ignores traffic: a new vehicle with the same
// id heard on another link must not lend it that link (it would hold the link's vehicle
// reference for ever).
void tst_MultiVehicleManager::vehicleBeingDeletedAdoptsNoLink()
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    ScriptedVehicle::Options options;
    // No periodic heartbeats, because messagesReceived() is compared before and after, and the
    // vehicle's own traffic would move it.
    options.heartbeatIntervalMs = 0;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    const SharedLinkConfigurationPtr other = VehicleTestSupport::connectUdp(QStringLiteral("Second link"));
    QVERIFY(other);
    LinkInterface *otherLink = other->link();

    Vehicle *vehicle = linked.vehicle;
    const uint receivedBefore = vehicle->messagesReceived();
    // Starts as true so that the check below fails if the lambda never runs.
    bool adopted = true;
    // The lambda refers to locals of this function. Destroying the watcher cuts the connection, so
    // a later removal cannot call into a stack frame that has ended.
    QObject watcher;  // the manager outlives this function
    (void) connect(manager, &MultiVehicleManager::vehicleRemoved, &watcher, [&](Vehicle *removed) {
        mavlink_message_t heartbeat;
        (void) mavlink_msg_heartbeat_pack_chan(1, 1, linked.scripted->channel(), &heartbeat, MAV_TYPE_QUADROTOR,
                                               MAV_AUTOPILOT_ARDUPILOTMEGA, 0, 0, MAV_STATE_STANDBY);
        // Runs inside vehicleRemoved, when the vehicle is out of the manager but not yet deleted.
        // The heartbeat carries the same system and component id, 1 and 1, but names the second
        // link; containsLink() is read right after, so the receivers must run within the emit.
        emit MAVLinkProtocol::instance()->messageReceived(otherLink, heartbeat);
        adopted = removed->vehicleLinkManager()->containsLink(otherLink);
    }, Qt::SingleShotConnection);
    // Connected after the lambda. Qt calls receivers in the order they were connected, so a count
    // of 1 means the lambda has finished and adopted holds its answer.
    QSignalSpy removed(manager, &MultiVehicleManager::vehicleRemoved);
    vehicle->closeVehicle();
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 10000);
    QVERIFY(!adopted);
    QCOMPARE(vehicle->messagesReceived(), receivedBefore);
    QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle.isNull(), 5000);
    // The first link lost its only vehicle reference and went; the second was never held.
    QTRY_VERIFY_WITH_TIMEOUT(!linked.config->link(), 10000);
    QVERIFY(other->link() && other->link()->isConnected());
}

void tst_MultiVehicleManager::stationHeartbeatAndTelemetry()
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    // Set before the vehicle connects, so the two station heartbeats awaited below take about 200
    // ms.
    manager->setGcsHeartbeatInterval(100);
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    ScriptedVehicle &scripted = *linked.scripted;

    // The station's own heartbeat reaches the vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(scripted.receivedCount(MAVLINK_MSG_ID_HEARTBEAT) >= 2, 10000);
    // The wait above guarantees at least one heartbeat in the list, so this loop cannot end
    // without having made its comparisons.
    for (const mavlink_message_t &message : scripted.received()) {
        if (message.msgid == MAVLINK_MSG_ID_HEARTBEAT) {
            QCOMPARE(uint(message.sysid), uint(MAVLinkProtocol::getSystemId()));
            QCOMPARE(int(mavlink_msg_heartbeat_get_type(&message)), int(MAV_TYPE_GCS));
            break;
        }
    }

    // The vehicle's reports become its state and facts.
    Vehicle *vehicle = linked.vehicle;
    QSignalSpy armed(vehicle, &Vehicle::armedChanged);
    scripted.setArmed(true);
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    // Armed heartbeats may keep coming every 100 ms, yet the signal must mark the change once and
    // not repeat with each of them.
    QCOMPARE(armed.count(), 1);

    scripted.sendAttitude(static_cast<float>(M_PI / 6), -static_cast<float>(M_PI / 4), 1.6f);  // 91.67 degrees
    // pi/6 is 30 degrees and -pi/4 is -45; the tolerance absorbs float rounding. Only roll is
    // polled: pitch and heading come from the same attitude message, so they are read at once.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(vehicle->roll()->rawValue().toDouble() - 30.0) < 0.01, 10000);
    QVERIFY(std::abs(vehicle->pitch()->rawValue().toDouble() + 45.0) < 0.01);
    // 1.6 rad is 91.67 degrees and the heading is expected as 91, so the fraction is cut off;
    // rounding would give 92.
    QCOMPARE(vehicle->heading()->rawValue().toDouble(), 91.0);
    QVERIFY(vehicle->messagesReceived() > 0);
    // The manager outlives this case, so the default interval is put back for the cases that
    // follow.
    manager->setGcsHeartbeatInterval(MultiVehicleManager::gcsHeartbeatIntervalMs);
}

void tst_MultiVehicleManager::messagesReachOnlyTheirVehicles_data()
{
    QTest::addColumn<int>("senderId");
    QTest::addColumn<bool>("radioStatus");
    QTest::addColumn<bool>("onVehiclesLink");
    QTest::addColumn<bool>("reachesFirst");
    QTest::addColumn<bool>("reachesSecond");

    QTest::newRow("first vehicle's own") << 1 << false << true << true << false;
    QTest::newRow("second vehicle's own") << 2 << false << true << false << true;
    QTest::newRow("system without a vehicle") << 9 << false << true << false << false;
    // Like system 9 above, system 51 has no vehicle; what lets this message through is that it is
    // a RADIO_STATUS. The foreign link rows repeat the radio and id 0 messages with only the link
    // changed, so the link must decide there.
    QTest::newRow("radio on the vehicles' link") << 51 << true << true << true << true;
    QTest::newRow("sender id 0 on the vehicles' link") << 0 << false << true << true << true;
    QTest::newRow("radio on a foreign link") << 51 << true << false << false << false;
    QTest::newRow("sender id 0 on a foreign link") << 0 << false << false << false << false;
}

// Two vehicles share one link: each takes its own system's messages and never the other's;
// a radio's RADIO_STATUS and sender id 0 reach the vehicles listening on the link they came on.
void tst_MultiVehicleManager::messagesReachOnlyTheirVehicles()
{
    QFETCH(int, senderId);
    QFETCH(bool, radioStatus);
    QFETCH(bool, onVehiclesLink);
    QFETCH(bool, reachesFirst);
    QFETCH(bool, reachesSecond);

    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 0;
    VehicleTestSupport::LinkedVehicle first;
    QVERIFY(first.start(options));
    LinkInterface *sharedLink = first.config->link();

    // A new system id on the same link still gets a vehicle of its own.
    ScriptedVehicle::Options secondOptions = options;
    secondOptions.systemId = 2;
    ScriptedVehicle secondScripted(secondOptions);
    // Aiming at the same local port puts the second sender on the first vehicle's link. Its
    // heartbeat is sent by hand because the interval is 0.
    QVERIFY(secondScripted.startUdp(static_cast<UDPConfiguration *>(first.config.get())->localPort()));
    secondScripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(2), 10000);
    Vehicle *second = MultiVehicleManager::instance()->getVehicleById(2);
    QTRY_VERIFY_WITH_TIMEOUT(second->vehicleLinkManager()->containsLink(sharedLink), 10000);
    QCOMPARE(MultiVehicleManager::instance()->vehicles()->count(), 2);

    // No sender speaks on this link, so neither vehicle has a reason to listen there.
    const SharedLinkConfigurationPtr foreign = VehicleTestSupport::connectUdp(QStringLiteral("Foreign link"));
    QVERIFY(foreign && foreign->link());
    LinkInterface *arrivalLink = onVehiclesLink ? sharedLink : foreign->link();

    mavlink_message_t message;
    if (radioStatus) {
        (void) mavlink_msg_radio_status_pack_chan(static_cast<uint8_t>(senderId), MAV_COMP_ID_TELEMETRY_RADIO, first.scripted->channel(),
                                                  &message, 200, 190, 80, 20, 10, 0, 0);
    } else {
        (void) mavlink_msg_attitude_pack_chan(static_cast<uint8_t>(senderId), MAV_COMP_ID_AUTOPILOT1, first.scripted->channel(), &message,
                                              1000, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f);
    }
    // Counts by message id and system id, so other messages a vehicle takes meanwhile do not
    // disturb the result. The conditional covers the whole && expression: both ids must match to
    // add 1.
    const auto countInjected = [&message](const QSignalSpy &spy) {
        int count = 0;
        for (const QList<QVariant> &arguments : spy) {
            const auto taken = arguments.first().value<mavlink_message_t>();
            count += (taken.msgid == message.msgid) && (taken.sysid == message.sysid) ? 1 : 0;
        }
        return count;
    };
    QSignalSpy firstTook(first.vehicle.data(), &Vehicle::mavlinkMessageReceived);
    QSignalSpy secondTook(second, &Vehicle::mavlinkMessageReceived);
    // The message is never sent over UDP. Delivery happens within the emit and no event loop runs
    // before the counts are read, so a 0 means the vehicle refused the message, not that it is
    // still on its way.
    emit MAVLinkProtocol::instance()->messageReceived(arrivalLink, message);
    QCOMPARE(countInjected(firstTook), reachesFirst ? 1 : 0);
    QCOMPARE(countInjected(secondTook), reachesSecond ? 1 : 0);
    // A foreign link is never adopted by a vehicle through another system's frames.
    QVERIFY(!first.vehicle->vehicleLinkManager()->containsLink(foreign->link()));
    QVERIFY(!second->vehicleLinkManager()->containsLink(foreign->link()));
}

namespace {

/// The repeating timers of one interval that fire in the application while it is installed. A
/// one-off timer is left out: a deadline another part of the program computes (the display
/// updates' next frame, say) can come out at the same interval by chance.
class FiringTimers : public QObject
{
public:
    // A filter on the application object sees the events of objects in the main thread before they
    // do. The application must therefore exist, and counting lasts exactly as long as this object.
    explicit FiringTimers(int intervalMs) : _intervalMs(intervalMs) { QCoreApplication::instance()->installEventFilter(this); }
    ~FiringTimers() override { QCoreApplication::instance()->removeEventFilter(this); }
    qsizetype count() const { return _timers.size(); }
    int firings() const { return _firings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            if (const auto *timer = qobject_cast<QTimer *>(watched); timer && !timer->isSingleShot() && (timer->interval() == _intervalMs)) {
                // The set keeps each timer once while the counter grows with each event: two
                // timers taking turns over ten events give count() 2 and firings() 10. The
                // pointers serve only as keys and are not followed later.
                _timers.insert(timer);
                ++_firings;
            }
        }
        // False passes the event on; returning true would keep the observed timers from firing.
        return false;
    }

private:
    int _intervalMs;
    QSet<const QTimer *> _timers;
    int _firings = 0;
};

} // namespace

void tst_MultiVehicleManager::linkLossChecksShareOneTimer()
{
    // An interval no other repeating timer of the test uses.
    constexpr int checkIntervalMs = 37;
    ScriptedVehicle::Options options;
    // With a heartbeat every 50 ms against the 400 ms limit set below, about eight would have to
    // be missed in a row before a speaking vehicle counted as lost.
    options.heartbeatIntervalMs = 50;
    VehicleTestSupport::LinkedVehicle first;
    QVERIFY(first.start(options));
    ScriptedVehicle::Options secondOptions = options;
    secondOptions.systemId = 2;
    VehicleTestSupport::LinkedVehicle second;
    QVERIFY(second.start(secondOptions, QStringLiteral("Second vehicle test link")));
    VehicleLinkManager *const firstLinks = first.vehicle->vehicleLinkManager();
    VehicleLinkManager *const secondLinks = second.vehicle->vehicleLinkManager();
    firstLinks->setCommLostTiming(checkIntervalMs, 400);
    secondLinks->setCommLostTiming(checkIntervalMs, 400);

    // Both vehicles' links are checked on one timer: the fleet wakes once an interval.
    {
        // The block limits the filter to this measurement. Ten firings 37 ms apart take at least
        // about a third of a second.
        FiringTimers firing(checkIntervalMs);
        // Ten firings of the interval, however long a loaded machine takes for them: timers of
        // each vehicle would take turns among them.
        QTRY_VERIFY_WITH_TIMEOUT(firing.firings() >= 10, 20000);
        QCOMPARE(firing.count(), 1);
    }
    QVERIFY(!firstLinks->communicationLost());
    QVERIFY(!secondLinks->communicationLost());

    // Each is still timed out on its own silence.
    first.scripted->stop();
    QTRY_VERIFY_WITH_TIMEOUT(firstLinks->communicationLost(), 5000);
    // The shared timer has just timed out the first vehicle, while the second still sends; a
    // silence measured for both together would show up here.
    QVERIFY(!secondLinks->communicationLost());
    second.scripted->stop();
    QTRY_VERIFY_WITH_TIMEOUT(secondLinks->communicationLost(), 5000);
}

// Creates a QCoreApplication without a GUI, which is the instance FiringTimers attaches to. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_MultiVehicleManager)
#include "tst_MultiVehicleManager.moc"
