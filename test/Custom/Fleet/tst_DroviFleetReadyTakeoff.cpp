// Three scripted copters as the stand-alone vehicle's --fleet-ready makes them (their own 10 Hz
// telemetry, real time, no test-driven rounds), each on its own loopback UDP link: with the
// station's mission uploaded to each they pass the fleet's takeoff checks, and the staged takeoff
// arms them, starts their missions and sees each climb to its takeoff altitude.

#include "../../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "Fleet/DroviPreflightController.h"
#include "MissionManager.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFleetReady.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsManager.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <array>

using Preflight = DroviPreflightController;

class DroviFleetReadyTakeoffTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void spotsKeepTheirDistance();
    void checksPassAndTheFleetTakesOff();

private:
    static constexpr int kFirstId = 21;
    bool _upload(VehicleTestSupport::LinkedVehicle &linked);
    QTemporaryDir _saveDir;
    std::array<VehicleTestSupport::LinkedVehicle, 3> _aircraft;
    std::unique_ptr<DroviFleetController> _fleet;
};

void DroviFleetReadyTakeoffTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetReadyTakeoff");
    QVERIFY(_saveDir.isValid());
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    CommsTestSupport::appSettings()->savePath()->setRawValue(_saveDir.path());
    SettingsManager::instance()->registerCustomSettingsGroup(QStringLiteral("droviSettings"), new DroviSettings());

    for (int i = 0; i < 3; ++i) {
        ScriptedVehicle::Options options;
        options.systemId = static_cast<uint32_t>(kFirstId + i);
        options.telemetryRateHz = 10;
        const bool started = _aircraft[static_cast<size_t>(i)].start(options, QStringLiteral("Fleet-ready link %1").arg(i), [](ScriptedVehicle &scripted) {
            (void) ScriptedVehicleFleetReady::install(scripted);
            // As the stand-alone ArduPilot copter has it.
            ScriptedVehicleParameters::install(scripted)->addParameter(QStringLiteral("ARMING_CHECK"), MAV_PARAM_TYPE_INT32, 1);
            VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
        });
        QVERIFY2(started, qPrintable(QStringLiteral("aircraft %1 did not connect").arg(kFirstId + i)));
        Vehicle *const vehicle = _aircraft[static_cast<size_t>(i)].vehicle;
        vehicle->parameterManager()->refreshAllParameters();
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 30000);
    }
    // The fleet keeps upload records only of uploads it saw: it comes before them.
    _fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance());
    for (VehicleTestSupport::LinkedVehicle &linked : _aircraft) {
        QVERIFY(_upload(linked));
    }
}

void DroviFleetReadyTakeoffTest::cleanupTestCase()
{
    _fleet.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

bool DroviFleetReadyTakeoffTest::_upload(VehicleTestSupport::LinkedVehicle &linked)
{
    // Home, takeoff to 10 m, a waypoint 200 m north and a landing, from where the aircraft stands.
    const QGeoCoordinate at = ScriptedVehicleFleetReady::spot(linked.scripted->options().systemId);
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, at.latitude(), at.longitude(), at.altitude(), true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, at.latitude(), at.longitude(), 10, true, false);
    items << new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, at.latitude() + 0.0018, at.longitude(), 30, true,
                             false);
    items << new MissionItem(3, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 0, true, false);
    MissionManager *const missions = linked.vehicle->missionManager();
    QSignalSpy done(missions, &PlanManager::sendComplete);
    missions->writeMissionItems(items);
    return done.wait(10000) && !done.first().first().toBool();
}

void DroviFleetReadyTakeoffTest::spotsKeepTheirDistance()
{
    // A fleet's worth in a line from west to east, the next line north of it, neighbours the
    // spacing apart.
    const double spacing = ScriptedVehicleFleetReady::kSpacingM;
    const int perRow = ScriptedVehicleFleetReady::kPerRow;
    QCOMPARE(ScriptedVehicleFleetReady::spot(1), QGeoCoordinate(ScriptedVehicle::kHomeLatitude, ScriptedVehicle::kHomeLongitude, 488.0));
    QVERIFY(qAbs(ScriptedVehicleFleetReady::spot(1).distanceTo(ScriptedVehicleFleetReady::spot(2)) - spacing) < 0.5);
    QVERIFY(qAbs(ScriptedVehicleFleetReady::spot(1).azimuthTo(ScriptedVehicleFleetReady::spot(perRow)) - 90.0) < 0.5);
    QVERIFY(qAbs(ScriptedVehicleFleetReady::spot(1).distanceTo(ScriptedVehicleFleetReady::spot(perRow)) - (perRow - 1) * spacing) < 2.0);
    QVERIFY(qAbs(ScriptedVehicleFleetReady::spot(1).distanceTo(ScriptedVehicleFleetReady::spot(perRow + 1)) - spacing) < 0.5);
    QVERIFY(ScriptedVehicleFleetReady::spot(1).azimuthTo(ScriptedVehicleFleetReady::spot(perRow + 1)) < 0.5);
}

void DroviFleetReadyTakeoffTest::checksPassAndTheFleetTakesOff()
{
    Preflight *const preflight = _fleet->preflightController();
    QVERIFY(preflight);
    // Each aircraft passes the gate on its own stream once the fleet has seen a round of it.
    for (VehicleTestSupport::LinkedVehicle &linked : _aircraft) {
        QTRY_VERIFY2_WITH_TIMEOUT(preflight->checkAircraft(linked.vehicle, false, true).isEmpty(),
                                  qPrintable(preflight->checkAircraft(linked.vehicle, false, true)), 10000);
    }
    _fleet->selectAll(true);
    QCOMPARE(_fleet->selectedCount(), 3);
    QVERIFY2(_fleet->prepareTakeoff(), qPrintable(preflight->message() + _fleet->lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!preflight->busy(), 30000);
    QVERIFY2(preflight->ready(), qPrintable(preflight->message()));
    QVERIFY(preflight->confirmation().startsWith(QStringLiteral("Aircraft: 21, 22, 23\n")));

    QVERIFY2(preflight->execute(), qPrintable(preflight->message()));
    QTRY_VERIFY2_WITH_TIMEOUT(preflight->stage() == Preflight::Idle, qPrintable(preflight->message()), 60000);
    QCOMPARE(preflight->message(), QStringLiteral("AUTO, airborne state, and mission takeoff altitude are confirmed for the entire fleet. "
                                                  "Check subsequent mission status individually; simultaneous takeoff or continuous "
                                                  "formation keeping is not guaranteed."));
    for (VehicleTestSupport::LinkedVehicle &linked : _aircraft) {
        QVERIFY(linked.scripted->armed());
        QCOMPARE(linked.vehicle->flightMode(), linked.vehicle->missionFlightMode());
        QVERIFY(linked.scripted->flightState().relativeAltitude >= 9.0);
        // One normal arming and one mission start each.
        const ScriptedVehicleCommands *const commands = ScriptedVehicleCommands::install(*linked.scripted);
        QCOMPARE(commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), 1);
        QCOMPARE(commands->receivedCount(MAV_CMD_MISSION_START), 1);
    }
}

QTEST_MAIN(DroviFleetReadyTakeoffTest)
#include "tst_DroviFleetReadyTakeoff.moc"
