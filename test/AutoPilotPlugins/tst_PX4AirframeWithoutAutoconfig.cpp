// A PX4 vehicle that has SYS_AUTOSTART but no SYS_AUTOCONFIG: the airframe page still lists the
// whole catalogue and the vehicle's current airframe, and a choice can be picked; applying it is
// refused with a message and nothing is written to the vehicle.

#include "../Vehicle/VehicleTestSupport.h"
#include "AirframeComponentController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"

#include <QtTest/QtTest>

// Runs one test against a scripted PX4 quadrotor. The set-up links the vehicle, gives it just two
// parameters and waits for their download, because the controller built in the test reads its
// state from that finished parameter set. The test then compares three views of one refused
// change: the controller's own state, the captured log and the parameter sets the scripted vehicle
// received.
class tst_PX4AirframeWithoutAutoconfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogueShownApplyRefused();

private:
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    std::unique_ptr<TestLogCapture> _log;
};

void tst_PX4AirframeWithoutAutoconfig::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4AirframeWithoutAutoconfig");
    // Capture starts before any controller exists, since the test looks for a message naming
    // SYS_AUTOCONFIG right after constructing one.
    _log = std::make_unique<TestLogCapture>(
        QStringList{QStringLiteral("API.MOXApplication.AppMessage"), QStringLiteral("FactSystem.FactPanelController")});

    ScriptedVehicle::Options options;
    options.systemId = 73;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 airframe link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // Both parameters must be in place before the refresh below, which downloads them.
    // SYS_AUTOCONFIG is left out on purpose: its absence is the condition under test.
    _params->addParameter(QStringLiteral("SYS_AUTOSTART"), MAV_PARAM_TYPE_INT32, 13000);
    _params->addParameter(QStringLiteral("MAV_SYS_ID"), MAV_PARAM_TYPE_INT32, 73);
    QVERIFY(_linked.vehicle);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
}

void tst_PX4AirframeWithoutAutoconfig::cleanupTestCase()
{
    _log.reset();
    // Qt Test runs this clean-up even when initTestCase fails, so the scripted vehicle may never
    // have been created.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4AirframeWithoutAutoconfig::catalogueShownApplyRefused()
{
    AirframeComponentController controller;
    QVERIFY(!controller.canChangeAirframe());
    QVERIFY(_log->contains(QStringLiteral("SYS_AUTOCONFIG")));
    QCOMPARE(controller.airframeTypes().count(), 26);
    QCOMPARE(controller.currentAutostartId(), 13000);
    QCOMPARE(controller.currentAirframeType(), QStringLiteral("Standard VTOL"));
    QCOMPARE(controller.currentVehicleName(), QStringLiteral("Generic Standard VTOL"));

    // The pick differs from the vehicle's 13000, so a write that slipped through would show in the
    // last check as 4001.
    controller.setAutostartId(4001);
    QCOMPARE(controller.autostartId(), 4001);
    // Counted just before applying, so that only sets caused by changeAutostart() can make the
    // later comparison fail.
    const int setsBefore = int(_params->receivedSets.count());
    controller.changeAutostart();
    QVERIFY(!controller.changing());
    QVERIFY(_log->contains(QStringLiteral("App message: This vehicle does not offer SYS_AUTOSTART and SYS_AUTOCONFIG together")));
    // Nothing is queued for the vehicle, so nothing can reach it.
    QVERIFY(!_linked.vehicle->parameterManager()->pendingWrites());
    QCOMPARE(int(_params->receivedSets.count()), setsBefore);
    QCOMPARE(_params->value(QStringLiteral("SYS_AUTOSTART")).toInt(), 13000);
}

QTEST_GUILESS_MAIN(tst_PX4AirframeWithoutAutoconfig)
#include "tst_PX4AirframeWithoutAutoconfig.moc"
