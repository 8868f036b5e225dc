// The serial ports page's controller against the scripted PX4 vehicle: the rows its port-function
// parameters give, RC input on its own port, an assignment reaching the vehicle as its writes in
// order, the ports marked for a reboot (the old one through the value first seen) and reverted,
// the shared Ethernet port with two MAVLink instances, a missing baud parameter asked for once,
// and the component in the plug-in's list with its summary.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "PX4AutoPilotPlugin.h"
#include "PX4SerialPortsController.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

// All tests share one scripted vehicle, while each opens its own controller, which takes the
// values it finds as the state to compare with and revert to. A test that changes a parameter
// therefore has to put it back and let the writes finish, or the next one starts from the wrong
// values.
class tst_PX4SerialPortsController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rows();
    void assignmentWritesInOrderAndMarksBothPorts();
    void mavlinkOnTheRcPortConflicts();
    void ethernetIsShared();
    void baudChangeMarksOnlyItsPort();
    void componentListedWithSummary();

private:
    Fact *_fact(const QString &name) { return _linked.vehicle->parameterManager()->getParameter(-1, name); }
    // Lists the parameter writes the vehicle has received from index from onwards, as name=value
    // in order of arrival. Callers note receivedSets.count() before they act and pass it here.
    QStringList _setsSince(int from) const
    {
        QStringList result;
        for (qsizetype i = from; i < _params->receivedSets.count(); ++i) {
            const auto &set = _params->receivedSets.at(i);
            int value = 0;
            // An int32 parameter travels as its raw bits in the float field of the message, so the
            // bits are copied, not converted. A cast would turn the bits of 101, a tiny fraction
            // when read as a float, into 0. This holds only for int32 parameters, the one type
            // this vehicle is given.
            std::memcpy(&value, &set.wireValue, sizeof value);
            result.append(QStringLiteral("%1=%2").arg(set.name).arg(value));
        }
        return result;
    }

    VehicleTestSupport::LinkedVehicle _linked;
    // Set by install() in initTestCase and not deleted here; null until then.
    ScriptedVehicleParameters *_params = nullptr;
};

void tst_PX4SerialPortsController::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4SerialPortsController");
    ScriptedVehicle::Options options;
    // The same number is given to MAV_SYS_ID below, so that the parameter agrees with the system
    // the station sees.
    options.systemId = 74;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 ports link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // MAVLink 0 on TEL1, MAVLink 1 and 2 off, the main GPS on GPS1, RC input on its own port.
    // SER_GPS1_BAUD is left out: the vehicle never answers for it.
    const QList<QPair<const char *, int>> ints = {
        {"GPS_1_CONFIG", 201},   {"MAV_0_CONFIG", 101},   {"MAV_1_CONFIG", 0},      {"MAV_2_CONFIG", 0},     {"RC_PORT_CONFIG", 0},
        {"SER_TEL1_BAUD", 57600}, {"SER_TEL2_BAUD", 921600}, {"SER_TEL3_BAUD", 57600}, {"SER_TEL4_BAUD", 57600}, {"SER_RC_BAUD", 0},
        {"SER_WIFI_BAUD", 57600}, {"SER_GPS2_BAUD", 0},   {"SER_GPS3_BAUD", 0},     {"GPS_1_PROTOCOL", 1},   {"MAV_SYS_ID", 74},
        {"MAV_0_MODE", 0},        {"MAV_0_RATE", 1200},   {"MAV_0_FORWARD", 1},     {"MAV_0_FLOW_CTRL", 2},  {"MAV_1_MODE", 2},
        {"MAV_1_RATE", 0},        {"MAV_1_FORWARD", 0},   {"MAV_1_FLOW_CTRL", 2},   {"MAV_1_UDP_PRT", 14556}, {"MAV_1_REMOTE_PRT", 14550},
        {"MAV_1_BROADCAST", 1},   {"MAV_2_MODE", 0},      {"MAV_2_RATE", 0},        {"MAV_2_FORWARD", 0},    {"MAV_2_UDP_PRT", 14557},
        {"MAV_2_REMOTE_PRT", 14551}, {"MAV_2_BROADCAST", 0}, {"MAV_2_FLOW_CTRL", 2}};
    for (const auto &[name, value] : ints) {
        // Every parameter is added as an int32, which _setsSince relies on when it decodes a
        // write.
        _params->addParameter(QString::fromLatin1(name), MAV_PARAM_TYPE_INT32, value);
    }
    QVERIFY(_linked.vehicle);
    ParameterManager *manager = _linked.vehicle->parameterManager();
    // The timing is set before the refresh, so that the load of the list already runs with it, as
    // do the later single reads.
    manager->setTiming(1500, 400, 400);
    manager->refreshAllParameters();
    // The controllers in the tests are built from the loaded parameters. If this times out, Qt
    // Test skips the test slots instead of running them against an empty vehicle.
    QTRY_VERIFY_WITH_TIMEOUT(manager->parametersReady(), 45000);
}

void tst_PX4SerialPortsController::cleanupTestCase()
{
    // This slot also runs when initTestCase failed, so there may be no scripted vehicle to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4SerialPortsController::rows()
{
    PX4SerialPortsController controller;
    QList<int> ids;
    for (int i = 0; i < controller.ports()->count(); ++i) {
        ids.append(qobject_cast<PX4SerialPortRow *>(controller.ports()->get(i))->portId());
    }
    // The rows stand in ascending port number with Ethernet last. A port that is in the table but
    // not on this vehicle, such as 401, gets no row.
    QCOMPARE(ids, QList<int>({101, 102, 103, 104, 201, 202, 203, 300, 301, 1000}));
    QCOMPARE(controller.changedPortCount(), 0);

    PX4SerialPortRow *tel1 = controller.row(101);
    QCOMPARE(tel1->label(), QStringLiteral("TELEM 1"));
    QCOMPARE(tel1->functionLabels().first(), QStringLiteral("None"));
    QCOMPARE(tel1->functionLabels().at(1), QStringLiteral("MAVLink (instance 0)"));
    // The index is a position in functionLabels, not a port or an instance number: 0 is "None"
    // here and 1 is MAVLink instance 0.
    QCOMPARE(tel1->functionIndex(), 1);
    QCOMPARE(tel1->assignments(), QStringList({"MAV_0_CONFIG = 101"}));
    QVERIFY(tel1->conflictText().isEmpty());
    QCOMPARE(tel1->baudFact()->name(), QStringLiteral("SER_TEL1_BAUD"));
    QStringList options;
    for (const QVariant &option : tel1->optionFacts()) {
        options.append(option.value<Fact *>()->name());
    }
    // A serial port shows flow control and no UDP settings, in the order optionParamNames gives.
    QCOMPARE(options, QStringList({"MAV_0_MODE", "MAV_0_RATE", "MAV_0_FORWARD", "MAV_0_FLOW_CTRL"}));

    // RC input runs on its own port while its parameter is 0: no "None" there.
    PX4SerialPortRow *rc = controller.row(300);
    QVERIFY(rc->defaultFunctionOnPort());
    QCOMPARE(rc->functionLabels().first(), QStringLiteral("RC Input"));
    // With no "None" entry the list starts with RC Input, so index 0 means a real function on this
    // port but an empty port elsewhere.
    QCOMPARE(rc->functionIndex(), 0);
    QCOMPARE(rc->assignments(), QStringList({"RC_PORT_CONFIG = 0 (default port)"}));

    // Nothing on TEL2; Ethernet has no baud parameter.
    QCOMPARE(controller.row(102)->assignments(), QStringList());
    // On an empty port the enabled entry is "None" itself, the first in the list.
    QCOMPARE(controller.row(102)->functionEnabled().first().toBool(), true);
    QCOMPARE(controller.row(1000)->baudFact(), nullptr);
    QVERIFY(!controller.row(1000)->baudLoading());

    // The GPS1 baud parameter is missing: asked for once, loading until the read gives up.
    QVERIFY(controller.row(201)->baudLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.row(201)->baudLoading(), 30000);
    // A null baud fact alone is ambiguous; only together with baudLoading() being false does it
    // mean that the vehicle has no such parameter.
    QCOMPARE(controller.row(201)->baudFact(), nullptr);
}

void tst_PX4SerialPortsController::assignmentWritesInOrderAndMarksBothPorts()
{
    PX4SerialPortsController controller;
    PX4SerialPortRow *tel1 = controller.row(101);
    // setPortFunction takes an index into this port's own labels, and their order differs from
    // port to port, so the index is looked up by text.
    const int gpsIndex = int(tel1->functionLabels().indexOf(QStringLiteral("Main GPS")));
    // Rules out both a label that was not found (-1) and "None" (0), which would clear the port
    // instead.
    QVERIFY(gpsIndex > 0);
    const int from = int(_params->receivedSets.count());
    controller.setPortFunction(101, gpsIndex);
    // This waits for the second of the two writes to reach the vehicle. The first went out before
    // it, so the checks on MAV_0_CONFIG below need no wait of their own.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("GPS_1_CONFIG")).toInt(), 101, 10000);
    // Only the first two writes are compared, so a write sent again after them does not fail the
    // test.
    QCOMPARE(_setsSince(from).mid(0, 2), QStringList({"MAV_0_CONFIG=0", "GPS_1_CONFIG=101"}));
    QCOMPARE(_params->value(QStringLiteral("MAV_0_CONFIG")).toInt(), 0);
    QCOMPARE(tel1->assignments(), QStringList({"GPS_1_CONFIG = 101"}));
    // TEL1 changed its function; GPS1 lost the one it had when the page opened.
    QVERIFY(tel1->rebootRequired());
    QVERIFY(controller.row(201)->rebootRequired());
    QVERIFY(!controller.row(102)->rebootRequired());
    // TEL1 went from MAVLink to GPS and GPS1 from GPS to nothing, which makes two ports although
    // one choice was made.
    QCOMPARE(controller.changedPortCount(), 2);

    // The writes have to be confirmed before the revert, so that it does not run into writes still
    // under way.
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    controller.revertChanges();
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MAV_0_CONFIG")).toInt(), 101, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("GPS_1_CONFIG")).toInt(), 201, 10000);
    QCOMPARE(controller.changedPortCount(), 0);
    // Leaves no write pending that could reach the next test.
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SerialPortsController::mavlinkOnTheRcPortConflicts()
{
    PX4SerialPortsController controller;
    PX4SerialPortRow *rc = controller.row(300);
    const int index = int(rc->functionLabels().indexOf(QStringLiteral("MAVLink (instance 1)")));
    QVERIFY(index > 0);
    controller.setPortFunction(300, index);
    // RC input and MAVLink instance 1 are both listed: the first by its default, the second by its
    // value of 300.
    QTRY_COMPARE_WITH_TIMEOUT(rc->assignments().count(), 2, 10000);
    // RC input was not written to make room, since its parameter was already 0 and another 0 would
    // not move it.
    QCOMPARE(_params->value(QStringLiteral("RC_PORT_CONFIG")).toInt(), 0);
    QCOMPARE(rc->conflictText(), QStringLiteral("RC Input always uses this port unless it is assigned to another port, so MAVLink (instance 1) will not work here."));
    // MAVLink would have settings of its own here, but none are offered while it is in conflict;
    // on Ethernet two functions are no conflict and both show theirs.
    QVERIFY(rc->optionFacts().isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    controller.revertChanges();
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MAV_1_CONFIG")).toInt(), 0, 10000);
    // The row follows the station's copy of the parameter, which may change a little later than
    // the vehicle's value, hence another wait.
    QTRY_VERIFY(rc->conflictText().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SerialPortsController::ethernetIsShared()
{
    PX4SerialPortsController controller;
    PX4SerialPortRow *ethernet = controller.row(1000);
    QVERIFY(ethernet->shared());
    const int first = int(ethernet->functionLabels().indexOf(QStringLiteral("MAVLink (instance 1)")));
    const int second = int(ethernet->functionLabels().indexOf(QStringLiteral("MAVLink (instance 2)")));
    controller.setPortFunction(1000, first); // a single choice does nothing on the shared port
    // Each call switches one function on and leaves the others on the port alone, unlike
    // setPortFunction, which replaces what is there.
    controller.setPortFunctionEnabled(1000, first, true);
    controller.setPortFunctionEnabled(1000, second, true);
    QTRY_COMPARE_WITH_TIMEOUT(ethernet->assignments(), QStringList({"MAV_1_CONFIG = 1000", "MAV_2_CONFIG = 1000"}), 10000);
    QVERIFY(ethernet->conflictText().isEmpty());
    QVERIFY(ethernet->functionEnabled().at(first).toBool());
    QVERIFY(ethernet->functionEnabled().at(second).toBool());
    QStringList options;
    for (const QVariant &option : ethernet->optionFacts()) {
        options.append(option.value<Fact *>()->name());
    }
    // Both instances add their own settings, and the port decides the kind: UDP ports and
    // broadcast on Ethernet, no flow control.
    QVERIFY(options.contains(QStringLiteral("MAV_1_UDP_PRT")));
    QVERIFY(options.contains(QStringLiteral("MAV_2_BROADCAST")));
    QVERIFY(!options.contains(QStringLiteral("MAV_1_FLOW_CTRL")));

    controller.setPortFunctionEnabled(1000, first, false);
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MAV_1_CONFIG")).toInt(), 0, 10000);
    // Switching instance 1 off must write only its own parameter; instance 2 keeps 1000.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MAV_2_CONFIG")).toInt(), 1000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    // Instance 1 is already back at 0, the value seen when the controller opened, so only instance
    // 2 is left to revert.
    controller.revertChanges();
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("MAV_2_CONFIG")).toInt(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SerialPortsController::baudChangeMarksOnlyItsPort()
{
    PX4SerialPortsController controller;
    // The fact is set directly and not through the controller, so the mark can only come from the
    // controller watching the parameter. The vehicle started with 921600.
    _fact(QStringLiteral("SER_TEL2_BAUD"))->setRawValue(57600);
    QTRY_VERIFY(controller.row(102)->rebootRequired());
    QCOMPARE(controller.changedPortCount(), 1);
    QVERIFY(!controller.row(101)->rebootRequired());
    // The mark is a comparison with the value first seen, not a record that something was edited:
    // going back to 921600 clears it without a reboot.
    _fact(QStringLiteral("SER_TEL2_BAUD"))->setRawValue(921600);
    QTRY_VERIFY(!controller.row(102)->rebootRequired());
    QCOMPARE(controller.changedPortCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_PX4SerialPortsController::componentListedWithSummary()
{
    VehicleComponent *ports = nullptr;
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        // The list holds plain QObject pointers, so the cast comes before the name is read.
        if (component && component->name() == QLatin1String("Ports")) {
            ports = component;
        }
    }
    QVERIFY(ports);
    QCOMPARE(ports->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4SerialPortsComponent.qml")));
    QStringList summary;
    for (const VehicleSummaryItem &item : ports->summaryItems()) {
        summary.append(item.caption + QLatin1String(": ") + item.value);
    }
    // Only ports with a function are listed, RC input on its default port among them. The values
    // are those of initTestCase, so this also fails if an earlier test did not put its changes
    // back.
    QCOMPARE(summary, QStringList({"TELEM 1: MAVLink (instance 0)", "GPS 1: Main GPS", "Radio Controller: RC Input"}));
}

// The slots run in the order they are declared, with initTestCase first and cleanupTestCase last.
QTEST_GUILESS_MAIN(tst_PX4SerialPortsController)
#include "tst_PX4SerialPortsController.moc"
