// The attitude monitor with scripted aircraft on loopback UDP links and a manual clock: freshness
// of ATTITUDE and ATTITUDE_QUATERNION, invalid values, other components of the aircraft, and
// changes and destruction of the watched vehicle; whether the vehicle's angles as shown are
// finite numbers.

#include "../../Vehicle/VehicleTestSupport.h"
#include "Fleet/DroviAttitudeMonitor.h"
#include "DisplayUpdates.h"
#include "ManualRuntimeScheduler.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

namespace AttitudeMonitorTestSupport {

/// What an attitude message carries: angles for ATTITUDE, q1..q4 for ATTITUDE_QUATERNION.
struct AttitudeValues
{
    bool quaternion = false;
    float values[4] = {};
};

AttitudeValues angles(float roll, float pitch, float yaw)
{
    return {false, {roll, pitch, yaw, 0.0f}};
}

AttitudeValues quaternion(float q1, float q2, float q3, float q4)
{
    return {true, {q1, q2, q3, q4}};
}

} // namespace AttitudeMonitorTestSupport

Q_DECLARE_METATYPE(AttitudeMonitorTestSupport::AttitudeValues)

using AttitudeMonitorTestSupport::angles;
using AttitudeMonitorTestSupport::AttitudeValues;
using AttitudeMonitorTestSupport::quaternion;

class DroviAttitudeMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutVehicle();
    void freshForLessThan3000Ms();
    void streamedAttitudeThenSilence();
    void streamingAttitudeIsCheckedWhenItWouldRunOut();
    void invalidAttitudeEndsFreshnessAtOnce_data();
    void invalidAttitudeEndsFreshnessAtOnce();
    void quaternionTakesOver();
    void otherComponentsAreIgnored_data();
    void otherComponentsAreIgnored();
    void anglesKnownFollowsTheVehicleFacts_data();
    void anglesKnownFollowsTheVehicleFacts();
    void changingTheVehicle();
    void vehicleDestroyed();
    void createdByQml();

private:
    /// Sends the message from the aircraft (from another of its components when `component` is
    /// not 0) and waits until the station's vehicle has handed it on.
    bool _send(VehicleTestSupport::LinkedVehicle &aircraft, const AttitudeValues &attitude, uint8_t component = 0);

    ManualRuntimeScheduler _clock;
    VehicleTestSupport::LinkedVehicle _echo;
    VehicleTestSupport::LinkedVehicle _foxtrot;
};

void DroviAttitudeMonitorTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviAttitudeMonitor");
    ScriptedVehicle::Options echo;
    echo.systemId = 31;
    QVERIFY(_echo.start(echo, QStringLiteral("Attitude link E")));
    ScriptedVehicle::Options foxtrot;
    foxtrot.systemId = 32;
    QVERIFY(_foxtrot.start(foxtrot, QStringLiteral("Attitude link F")));
    QCOMPARE(_echo.vehicle->heartbeatComponentId(), 1);
}

void DroviAttitudeMonitorTest::cleanupTestCase()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

bool DroviAttitudeMonitorTest::_send(VehicleTestSupport::LinkedVehicle &aircraft, const AttitudeValues &attitude, uint8_t component)
{
    ScriptedVehicle &scripted = *aircraft.scripted;
    const uint8_t sender = component ? component : scripted.options().componentId;
    mavlink_message_t message{};
    if (attitude.quaternion) {
        const float offset[4] = {};
        (void) mavlink_msg_attitude_quaternion_pack_chan(scripted.options().systemId, sender, scripted.channel(), &message, 1000,
                                                         attitude.values[0], attitude.values[1], attitude.values[2],
                                                         attitude.values[3], 0, 0, 0, offset);
    } else {
        (void) mavlink_msg_attitude_pack_chan(scripted.options().systemId, sender, scripted.channel(), &message, 1000,
                                              attitude.values[0], attitude.values[1], attitude.values[2], 0, 0, 0);
    }
    bool seen = false;
    const uint32_t msgid = message.msgid;
    const QMetaObject::Connection watch =
        connect(aircraft.vehicle, &Vehicle::mavlinkMessageReceived, this, [&seen, msgid, sender](const mavlink_message_t &received) {
            seen = seen || ((received.msgid == msgid) && (received.compid == sender));
        });
    scripted.sendMessage(message);
    const bool arrived = QTest::qWaitFor([&seen]() { return seen; }, 5000);
    disconnect(watch);
    return arrived;
}

void DroviAttitudeMonitorTest::withoutVehicle()
{
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    QSignalSpy vehicleChanged(&monitor, &DroviAttitudeMonitor::vehicleChanged);
    QSignalSpy changed(&monitor, &DroviAttitudeMonitor::changed);
    QCOMPARE(monitor.vehicle(), nullptr);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);
    monitor.setVehicle(nullptr);
    _clock.advanceMs(1000);
    QCOMPARE(vehicleChanged.count(), 0);
    QCOMPARE(changed.count(), 0);
    // No timer runs without a vehicle.
    QCOMPARE(_clock.pendingTasks(), 0);
}

void DroviAttitudeMonitorTest::freshForLessThan3000Ms()
{
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    QSignalSpy changed(&monitor, &DroviAttitudeMonitor::changed);
    monitor.setVehicle(_echo.vehicle);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);

    QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(monitor.fresh(), true);
    QCOMPARE(monitor.received(), true);

    // Attitudes 2.75 s apart keep it live; the check runs when the latest one runs out.
    for (int i = 0; i < 3; ++i) {
        _clock.advanceMs(2750);
        QVERIFY(monitor.fresh());
        QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    }
    QCOMPARE(changed.count(), 2);

    // Silence: live at the check 2750 ms after it, no longer at the check 3000 ms after it.
    _clock.advanceMs(2999);
    QCOMPARE(monitor.fresh(), true);
    _clock.advanceMs(1);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), true);
    QCOMPARE(changed.count(), 3);

    // An attitude with a short payload on the wire (zero angles) is valid.
    QVERIFY(_send(_echo, angles(0.0f, 0.0f, 0.0f)));
    QCOMPARE(monitor.fresh(), true);
    QCOMPARE(changed.count(), 4);
}

void DroviAttitudeMonitorTest::streamedAttitudeThenSilence()
{
    // The aircraft streams its telemetry (ATTITUDE among it) at 20 Hz.
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    _echo.scripted->setTelemetryRate(20);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.fresh(), 5000);
    QVERIFY(monitor.received());

    // The stream stops; one last attitude behind it marks the end of what is on its way.
    _echo.scripted->setTelemetryRate(0);
    QVERIFY(_send(_echo, angles(0.4f, 0.5f, 0.6f)));
    QVERIFY(monitor.fresh());

    // The check falls exactly 3000 ms after the last attitude.
    _clock.advanceMs(2999);
    QCOMPARE(monitor.fresh(), true);
    _clock.advanceMs(1);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), true);
}

void DroviAttitudeMonitorTest::streamingAttitudeIsCheckedWhenItWouldRunOut()
{
    // Attitudes every 100 ms for 6 s: the freshness is checked when the one it was armed for
    // would run out (twice), not four times a second (24 checks).
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    QCOMPARE(_clock.pendingTasks(), 0);
    const int ranBefore = _clock.ranTasks();
    for (int i = 0; i < 60; ++i) {
        QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
        QVERIFY(monitor.fresh());
        _clock.advanceMs(100);
    }
    QCOMPARE(_clock.ranTasks() - ranBefore, 2);
    QCOMPARE(_clock.pendingTasks(), 1);

    // The last attitude counts for 3000 ms after it, and not a moment longer.
    _clock.advanceMs(2899);
    QCOMPARE(monitor.fresh(), true);
    _clock.advanceMs(1);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(_clock.pendingTasks(), 0);
}

void DroviAttitudeMonitorTest::invalidAttitudeEndsFreshnessAtOnce_data()
{
    QTest::addColumn<AttitudeValues>("invalid");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("ATTITUDE NaN roll") << angles(nan, 0.2f, 0.3f);
    QTest::newRow("ATTITUDE NaN pitch") << angles(0.1f, nan, 0.3f);
    QTest::newRow("ATTITUDE NaN yaw") << angles(0.1f, 0.2f, nan);
    QTest::newRow("ATTITUDE infinite yaw") << angles(0.1f, 0.2f, -infinity);
    QTest::newRow("quaternion of zeros") << quaternion(0, 0, 0, 0);
    QTest::newRow("quaternion NaN component") << quaternion(1, 0, nan, 0);
    QTest::newRow("quaternion infinite component") << quaternion(infinity, 0, 0, 0);
    QTest::newRow("quaternion near zero") << quaternion(0.0004f, 0.0004f, 0.0004f, 0.0004f);
}

void DroviAttitudeMonitorTest::invalidAttitudeEndsFreshnessAtOnce()
{
    QFETCH(AttitudeValues, invalid);

    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    const AttitudeValues valid = invalid.quaternion ? quaternion(1, 0, 0, 0) : angles(0.1f, 0.2f, 0.3f);
    QVERIFY(_send(_echo, valid));
    QVERIFY(monitor.fresh());

    QSignalSpy changed(&monitor, &DroviAttitudeMonitor::changed);
    _clock.advanceMs(100);
    QVERIFY(_send(_echo, invalid));
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), true);
    QCOMPARE(changed.count(), 1);
    _clock.advanceMs(1000);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(changed.count(), 1);

    // The next valid one makes it live again.
    QVERIFY(_send(_echo, valid));
    QCOMPARE(monitor.fresh(), true);
}

void DroviAttitudeMonitorTest::quaternionTakesOver()
{
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    QVERIFY(monitor.fresh());
    QVERIFY(_send(_echo, quaternion(0.7071f, 0, 0, 0.7071f)));
    QVERIFY(monitor.fresh());

    // From now on ATTITUDE does not count, neither a valid one nor an invalid one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QVERIFY(_send(_echo, angles(nan, nan, nan)));
    QVERIFY(monitor.fresh());
    for (int i = 0; i < 3; ++i) {
        _clock.advanceMs(1000);
        QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    }
    _clock.advanceMs(250);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), true);
}

void DroviAttitudeMonitorTest::otherComponentsAreIgnored_data()
{
    QTest::addColumn<int>("component");
    QTest::newRow("gimbal") << int(MAV_COMP_ID_GIMBAL);
    QTest::newRow("companion computer") << int(MAV_COMP_ID_ONBOARD_COMPUTER);
}

void DroviAttitudeMonitorTest::otherComponentsAreIgnored()
{
    QFETCH(int, component);
    const uint8_t other = static_cast<uint8_t>(component);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    QSignalSpy changed(&monitor, &DroviAttitudeMonitor::changed);

    // Valid attitudes of another component do not make the aircraft's attitude live...
    QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f), other));
    QVERIFY(_send(_echo, quaternion(1, 0, 0, 0), other));
    QCOMPARE(monitor.received(), false);
    QCOMPARE(monitor.fresh(), false);

    // ...their quaternions do not switch the aircraft to quaternions, and their invalid ones
    // do not end its freshness.
    QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    QVERIFY(monitor.fresh());
    QVERIFY(_send(_echo, angles(nan, 0, 0), other));
    QVERIFY(_send(_echo, quaternion(0, 0, 0, 0), other));
    QVERIFY(monitor.fresh());
    QCOMPARE(changed.count(), 1);
    _clock.advanceMs(2000);
    QVERIFY(_send(_echo, angles(0.1f, 0.2f, 0.3f)));
    _clock.advanceMs(2000);
    QVERIFY(monitor.fresh());
}

void DroviAttitudeMonitorTest::anglesKnownFollowsTheVehicleFacts_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinite = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("heading");
    QTest::addColumn<bool>("known");
    QTest::newRow("all finite") << 5.0 << -3.0 << 270.0 << true;
    QTest::newRow("roll unknown") << nan << -3.0 << 270.0 << false;
    QTest::newRow("pitch infinite") << 5.0 << -infinite << 270.0 << false;
    QTest::newRow("heading unknown") << 5.0 << -3.0 << nan << false;
    QTest::newRow("absurd but finite") << 1e9 << 0.0 << 0.0 << true;
}

void DroviAttitudeMonitorTest::anglesKnownFollowsTheVehicleFacts()
{
    QFETCH(double, roll);
    QFETCH(double, pitch);
    QFETCH(double, heading);
    QFETCH(bool, known);
    Vehicle *vehicle = _foxtrot.vehicle;
    const auto setAngles = [vehicle](double r, double p, double h) {
        vehicle->roll()->setRawValue(r);
        vehicle->pitch()->setRawValue(p);
        vehicle->heading()->setRawValue(h);
        DisplayUpdates::instance()->announceNow();
    };
    setAngles(1.0, 2.0, 3.0);
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(vehicle);
    // Taken from the facts as they are when the vehicle is chosen.
    QCOMPARE(monitor.anglesKnown(), true);

    QSignalSpy changed(&monitor, &DroviAttitudeMonitor::anglesKnownChanged);
    setAngles(roll, pitch, heading);
    QCOMPARE(monitor.anglesKnown(), known);
    // Announced only when it flips, not for every new angle.
    QCOMPARE(changed.count(), known ? 0 : 1);
    setAngles(roll + 1.0, pitch, heading);
    QCOMPARE(changed.count(), known ? 0 : 1);

    setAngles(4.0, 5.0, 6.0);
    QCOMPARE(monitor.anglesKnown(), true);
    // Without the vehicle the monitor follows its facts no longer.
    monitor.setVehicle(nullptr);
    QCOMPARE(monitor.anglesKnown(), false);
    changed.clear();
    setAngles(std::numeric_limits<double>::quiet_NaN(), 5.0, 6.0);
    setAngles(4.0, 5.0, 6.0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(monitor.anglesKnown(), false);
}

void DroviAttitudeMonitorTest::changingTheVehicle()
{
    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(_echo.vehicle);
    QVERIFY(_send(_echo, quaternion(1, 0, 0, 0)));
    QVERIFY(monitor.fresh());

    QStringList signalOrder;
    connect(&monitor, &DroviAttitudeMonitor::vehicleChanged, this, [&signalOrder]() { signalOrder << QStringLiteral("vehicle"); });
    connect(&monitor, &DroviAttitudeMonitor::changed, this, [&signalOrder]() { signalOrder << QStringLiteral("changed"); });

    // The same vehicle again: nothing.
    monitor.setVehicle(_echo.vehicle);
    QVERIFY(signalOrder.isEmpty());
    QVERIFY(monitor.fresh());

    // Another one: both flags and the quaternion choice start over.
    monitor.setVehicle(_foxtrot.vehicle);
    QCOMPARE(signalOrder, QStringList({"vehicle", "changed"}));
    QCOMPARE(monitor.vehicle(), _foxtrot.vehicle.data());
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);
    QVERIFY(_send(_foxtrot, angles(0.1f, 0.2f, 0.3f)));
    QVERIFY(monitor.fresh());
    // The previous vehicle is no longer heard.
    QVERIFY(_send(_echo, quaternion(0, 0, 0, 0)));
    QVERIFY(monitor.fresh());

    signalOrder.clear();
    monitor.setVehicle(nullptr);
    QCOMPARE(signalOrder, QStringList({"vehicle", "changed"}));
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);
    QVERIFY(_send(_foxtrot, angles(0.1f, 0.2f, 0.3f)));
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);
}

void DroviAttitudeMonitorTest::vehicleDestroyed()
{
    VehicleTestSupport::LinkedVehicle golf;
    ScriptedVehicle::Options options;
    options.systemId = 33;
    QVERIFY(golf.start(options, QStringLiteral("Attitude link G")));

    DroviAttitudeMonitor monitor(nullptr, &_clock);
    monitor.setVehicle(golf.vehicle);
    QVERIFY(_send(golf, angles(0.1f, 0.2f, 0.3f)));
    QVERIFY(monitor.fresh());

    QStringList signalOrder;
    connect(&monitor, &DroviAttitudeMonitor::vehicleChanged, this, [&signalOrder]() { signalOrder << QStringLiteral("vehicle"); });
    connect(&monitor, &DroviAttitudeMonitor::changed, this, [&signalOrder]() { signalOrder << QStringLiteral("changed"); });
    QSignalSpy vehicleChanged(&monitor, &DroviAttitudeMonitor::vehicleChanged);
    LinkManager::instance()->disconnectLink(golf.config->link());
    QVERIFY(vehicleChanged.wait(10000));

    QCOMPARE(monitor.vehicle(), nullptr);
    QCOMPARE(monitor.fresh(), false);
    QCOMPARE(monitor.received(), false);
    QCOMPARE(signalOrder, QStringList({"vehicle", "changed"}));
    // Its check stopped with it.
    QCOMPARE(_clock.pendingTasks(), 0);
}

void DroviAttitudeMonitorTest::createdByQml()
{
    // One monitor per attitude card, made by the card; the fleet's GNSS table is not QML's to make.
    QQmlEngine engine;
    QQmlComponent card(&engine);
    card.setData("import QtQml\nimport MOX\nDroviAttitudeMonitor { }\n", QUrl());
    std::unique_ptr<QObject> monitor(card.create());
    QVERIFY2(monitor, qPrintable(card.errorString()));
    QVERIFY(monitor->setProperty("vehicle", QVariant::fromValue(_echo.vehicle.data())));
    QCOMPARE(monitor->property("vehicle").value<Vehicle *>(), _echo.vehicle.data());
    QCOMPARE(monitor->property("fresh").toBool(), false);
    QCOMPARE(monitor->property("received").toBool(), false);

    QQmlComponent table(&engine);
    QTest::ignoreMessage(QtWarningMsg, "QQmlComponent: Component is not ready");
    table.setData("import QtQml\nimport MOX\nDroviGnssModel { }\n", QUrl());
    std::unique_ptr<QObject> model(table.create());
    QVERIFY(!model);
    QVERIFY2(table.errorString().contains(QLatin1String("Owned by reruzaraz")), qPrintable(table.errorString()));
}

QTEST_MAIN(DroviAttitudeMonitorTest)
#include "tst_DroviAttitudeMonitor.moc"
