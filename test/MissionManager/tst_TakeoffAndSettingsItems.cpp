/*
 * Checks how a takeoff item and the mission settings item push positions into each other: the
 * settings item holds the home, which serves as the takeoff's launch point, so a write on one side
 * shows up on the other. initTestCase runs once and fixes the settings and the terrain source that
 * later expectations rest on. Cases that need a plan build their own, so a home position does not
 * carry over to the next case, while the terrain double and the application settings are shared by
 * the whole run.
 */
#include "MissionTestSupport.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

// The takeoff item with its launch position, and the mission settings item that holds the
// planned home position and the mission-start sections.
class tst_TakeoffAndSettingsItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void isTakeoffCommand();
    void multirotorTakeoffAtHome();
    // Qt Test finds this slot by its _data suffix and runs the slot of the same base name once per
    // row, so the two have to be renamed together.
    void fixedWingTakeoffPlacedAheadOfLaunch_data();
    void fixedWingTakeoffPlacedAheadOfLaunch();
    void vtolTakeoffPerCommand();
    void sameLocationMovesHomeOntoTakeoff();
    void loadedTakeoffComparesWithHome();
    void homeItemLeadsTheUpload();
    void homeAltitudeBookkeeping();
    void homeAltitudeFromTerrain();
    void flyViewHomeFollowsVehicle();

private:
    MissionTestSupport::TerrainDouble *_terrain = nullptr;
};

void tst_TakeoffAndSettingsItems::initTestCase()
{
    MissionTestSupport::initApplication("tst_TakeoffAndSettingsItems");
    MissionTestSupport::appSettings()->defaultMissionItemAltitude()->setRawValue(50.0);
    // homeItemLeadsTheUpload expects this 5.0 as the flight speed of a speed section that was
    // switched on without a value.
    MissionTestSupport::appSettings()->offlineEditingHoverSpeed()->setRawValue(5.0);
    SettingsManager::instance()->planViewSettings()->vtolTransitionDistance()->setRawValue(300.0);
    _terrain = new MissionTestSupport::TerrainDouble(this);
    TerrainAtCoordinateBatchManager::instance()->setProvider(_terrain);
}

void tst_TakeoffAndSettingsItems::isTakeoffCommand()
{
    QVERIFY(TakeoffMissionItem::isTakeoffCommand(22));
    QVERIFY(TakeoffMissionItem::isTakeoffCommand(84));
    QVERIFY(!TakeoffMissionItem::isTakeoffCommand(16));
    QVERIFY(!TakeoffMissionItem::isTakeoffCommand(31000));
}

// A multi-rotor climbs where it stands: the takeoff point is the home, and dragging it moves
// the home along.
void tst_TakeoffAndSettingsItems::multirotorTakeoffAtHome()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    const QGeoCoordinate home(47.0, 8.0, 400);
    // The home is set before the item is built, because the item is expected to stand on it right
    // after construction, without a call that places it.
    plan.settingsItem->setCoordinate(home);

    TakeoffMissionItem takeoff(22, plan.master, false, plan.settingsItem);
    QVERIFY(takeoff.isTakeoffItem());
    QVERIFY(takeoff.launchTakeoffAtSameLocation());
    QCOMPARE(takeoff.coordinate().latitude(), 47.0);
    QCOMPARE(takeoff.coordinate().longitude(), 8.0);
    QVERIFY(!takeoff.wizardMode());
    QVERIFY(!takeoff.dirty());
    QCOMPARE(takeoff.altitudeFrame(), int(MOXAltitudeFrame::AltitudeFrameRelative));
    QVERIFY(std::isnan(takeoff.specifiedFlightSpeed()));

    // Created after the construction, so the count covers the drag alone: latitude and longitude
    // both change, yet one move gives one signal.
    QSignalSpy launchSpy(&takeoff, &TakeoffMissionItem::launchCoordinateChanged);
    takeoff.setCoordinate(QGeoCoordinate(47.001, 8.002));
    QCOMPARE(plan.settingsItem->coordinate().latitude(), 47.001);
    QCOMPARE(plan.settingsItem->coordinate().longitude(), 8.002);
    QCOMPARE(launchSpy.count(), 1);
}

void tst_TakeoffAndSettingsItems::fixedWingTakeoffPlacedAheadOfLaunch_data()
{
    QTest::addColumn<int>("altitudeFrame");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("distance");

    // A climb at 30 degrees to 50 m covers 50 / tan(30°) = 86.6 m over the ground.
    QTest::newRow("relative 50 m: a 30 degree climb") << int(MOXAltitudeFrame::AltitudeFrameRelative) << 50.0 << 50.0 / std::tan(M_PI / 6);
    QTest::newRow("absolute 50 m") << int(MOXAltitudeFrame::AltitudeFrameAbsolute) << 50.0 << 75.0;
    // The climb formula would give 0 m here and put the takeoff on the launch point, so the 300 m
    // set in initTestCase are expected instead.
    QTest::newRow("relative 0 m: the transition distance") << int(MOXAltitudeFrame::AltitudeFrameRelative) << 0.0 << 300.0;
}

void tst_TakeoffAndSettingsItems::fixedWingTakeoffPlacedAheadOfLaunch()
{
    QFETCH(int, altitudeFrame);
    QFETCH(double, altitude);
    QFETCH(double, distance);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_FIXED_WING);
    TakeoffMissionItem takeoff(22, plan.master, false, plan.settingsItem);
    QVERIFY(takeoff.wizardMode());
    QVERIFY(!takeoff.launchTakeoffAtSameLocation());
    QCOMPARE(takeoff.readyForSaveState(), VisualMissionItem::NotReadyForSaveData);
    QVERIFY(!takeoff.coordinate().isValid());

    // Frame and altitude come before the launch point, because setLaunchCoordinate places the
    // takeoff from them.
    takeoff.setAltitudeFrame(altitudeFrame);
    takeoff.altitude()->setRawValue(altitude);
    const QGeoCoordinate launch(47.0, 8.0);
    takeoff.setLaunchCoordinate(launch);
    QCOMPARE(plan.settingsItem->coordinate().latitude(), 47.0);
    QVERIFY(takeoff.coordinate().isValid());
    QVERIFY(qAbs(launch.distanceTo(takeoff.coordinate()) - distance) < 0.01);
    // The takeoff lies due north. Rounding can turn 0 degrees into 359.9999, so the smaller angle
    // to north is taken, here 0.0001.
    const double azimuth = launch.azimuthTo(takeoff.coordinate());
    QVERIFY(qMin(azimuth, 360.0 - azimuth) < 0.001);

    // The launch point moves without the placed takeoff point.
    const QGeoCoordinate placed = takeoff.coordinate();
    // The takeoff point is valid by now, so this second call moves the home alone and does not
    // place the takeoff again.
    takeoff.setLaunchCoordinate(QGeoCoordinate(46.9, 7.9));
    QCOMPARE(plan.settingsItem->coordinate().latitude(), 46.9);
    QCOMPARE(takeoff.coordinate(), placed);
}

void tst_TakeoffAndSettingsItems::vtolTakeoffPerCommand()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));

    TakeoffMissionItem multicopter(22, plan.master, false, plan.settingsItem);
    QCOMPARE(multicopter.commandName(), QStringLiteral("Multicopter takeoff"));
    QCOMPARE(multicopter.commandDescription(), QStringLiteral("Take off vertically and continue the mission in multicopter mode."));
    QVERIFY(multicopter.launchTakeoffAtSameLocation());

    TakeoffMissionItem transition(84, plan.master, false, plan.settingsItem);
    QCOMPARE(transition.commandName(), QStringLiteral("VTOL takeoff"));
    QVERIFY(!transition.launchTakeoffAtSameLocation());

    // Same vehicle type and command 22 as the first item, but a generic autopilot: the general
    // name is used, and launch and takeoff are apart. The autopilot therefore counts as well.
    MissionTestSupport::Plan generic(MAV_AUTOPILOT_GENERIC, MAV_TYPE_VTOL_TILTROTOR);
    TakeoffMissionItem plain(22, generic.master, false, generic.settingsItem);
    QCOMPARE(plain.commandName(), QStringLiteral("Takeoff"));
    QVERIFY(!plain.launchTakeoffAtSameLocation());
}

void tst_TakeoffAndSettingsItems::sameLocationMovesHomeOntoTakeoff()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));
    TakeoffMissionItem takeoff(22, plan.master, false, plan.settingsItem);
    // A multi-rotor takeoff starts with the flag on, and the next line would then drag the home
    // along. With the flag off the home stays at 47.0.
    takeoff.setLaunchTakeoffAtSameLocation(false);
    takeoff.setCoordinate(QGeoCoordinate(47.01, 8.01));
    QCOMPARE(plan.settingsItem->coordinate().latitude(), 47.0);

    // Resetting the item here ties the dirty checks below to the flag change and not to the edits
    // above.
    takeoff.setDirty(false);
    QSignalSpy dirtySpy(&takeoff, &VisualMissionItem::dirtyChanged);
    takeoff.setLaunchTakeoffAtSameLocation(true);
    QCOMPARE(plan.settingsItem->coordinate().latitude(), 47.01);
    QCOMPARE(plan.settingsItem->coordinate().longitude(), 8.01);
    QVERIFY(takeoff.dirty());
    QVERIFY(!dirtySpy.isEmpty());
}

// A loaded takeoff shares the home's place only when both are exactly the same.
void tst_TakeoffAndSettingsItems::loadedTakeoffComparesWithHome()
{
    // Both calls start from a fresh plan with the same home. A failing check leaves the lambda and
    // not the test, so the second call still runs.
    const auto loadAt = [this](double latitude, bool expected) {
        MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
        plan.settingsItem->setCoordinate(QGeoCoordinate(47.0, 8.0, 400));
        TakeoffMissionItem takeoff(plan.master, false, plan.settingsItem);
        // 17 significant digits bring a double back unchanged from text. With 6 digits, 47.0000001
        // would be written as 47 and the second call would load the home's exact place. The
        // altitude of 30 differs from the home's 400 and plays no part in the comparison.
        const QByteArray json = QStringLiteral(R"({"AMSLAltAboveTerrain": null, "Altitude": 30, "AltitudeMode": 1, "type": "SimpleItem",
            "autoContinue": true, "command": 22, "frame": 3, "params": [0, 0, 0, null, %1, 8.0, 30]})").arg(latitude, 0, 'g', 17).toUtf8();
        QString error;
        QVERIFY2(takeoff.load(QJsonDocument::fromJson(json).object(), 1, error), qPrintable(error));
        QCOMPARE(takeoff.launchTakeoffAtSameLocation(), expected);
        QVERIFY(!takeoff.wizardMode());
        QCOMPARE(plan.settingsItem->coordinate().latitude(), 47.0);
    };
    loadAt(47.0, true);
    loadAt(47.0000001, false);
}

void tst_TakeoffAndSettingsItems::homeItemLeadsTheUpload()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MissionSettingsItem *settings = plan.settingsItem;
    settings->setCoordinate(QGeoCoordinate(47.0, 8.0, 420));
    // The home takes number 0 and the speed section's single command takes 1, which makes 1 the
    // last number.
    settings->setSequenceNumber(0);
    settings->speedSectionObject()->setSpecifyFlightSpeed(true);
    QCOMPARE(settings->lastSequenceNumber(), 1);

    QList<MissionItem *> items;
    // With a null parent the created items belong to the caller, so the qDeleteAll below has to
    // free them.
    settings->appendMissionItems(items, nullptr);
    QCOMPARE(items.count(), 2);
    // The home goes up as a waypoint in MAVLink frame 0, the global frame, whose altitude is above
    // mean sea level, so 420 is sent as it stands.
    QCOMPARE(items[0]->command(), 16);
    QCOMPARE(items[0]->frame(), 0);
    QCOMPARE(items[0]->coordinate(), QGeoCoordinate(47.0, 8.0, 420));
    QCOMPARE(items[1]->command(), 178);
    QCOMPARE(items[1]->sequenceNumber(), 1);
    qDeleteAll(items);

    // The plan file keeps the home elsewhere: only the section's item is saved.
    QJsonArray saved;
    settings->save(saved);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved[0].toObject().value(QStringLiteral("command")).toInt(), 178);

    settings->applyNewAltitude(10);
    QCOMPARE(settings->coordinate().altitude(), 420.0);
    QCOMPARE(settings->specifiedFlightSpeed(), 5.0);
}

void tst_TakeoffAndSettingsItems::homeAltitudeBookkeeping()
{
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    MissionSettingsItem *settings = plan.settingsItem;
    // The home altitude can be written through the coordinate or through the altitude fact, and a
    // write on either side has to show on the other.
    settings->setCoordinate(QGeoCoordinate(47.0, 8.0, 20));
    QCOMPARE(settings->plannedHomePositionAltitude()->rawValue().toDouble(), 20.0);

    QSignalSpy coordinateSpy(settings, &VisualMissionItem::coordinateChanged);
    QSignalSpy amslSpy(settings, &VisualMissionItem::amslEntryAltChanged);
    settings->plannedHomePositionAltitude()->setRawValue(35.0);
    QCOMPARE(settings->coordinate().altitude(), 35.0);
    QCOMPARE(coordinateSpy.count(), 1);
    QVERIFY(!amslSpy.isEmpty());
    QCOMPARE(amslSpy.last().at(0).toDouble(), 35.0);
    amslSpy.clear();
    // Writing the value it already has gives no signal: the coordinate count stays at 1 and the
    // cleared spy at 0.
    settings->plannedHomePositionAltitude()->setRawValue(35.0);
    QCOMPARE(coordinateSpy.count(), 1);
    QCOMPARE(amslSpy.count(), 0);

    // A position without altitude (a map click) keeps the home altitude.
    settings->setCoordinate(QGeoCoordinate(47.5, 8.5));
    QCOMPARE(settings->coordinate(), QGeoCoordinate(47.5, 8.5, 35));
}

// Moving the home in the plan view sets its altitude to the terrain height there.
void tst_TakeoffAndSettingsItems::homeAltitudeFromTerrain()
{
    // Set before the home moves, so that the height asked for after the move is this one. It stays
    // set for the cases that run later.
    _terrain->heightAt = [](const QGeoCoordinate &) { return 488.0; };
    MissionTestSupport::Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    QSignalSpy coordinateSpy(plan.settingsItem, &VisualMissionItem::coordinateChanged);
    plan.settingsItem->setCoordinate(QGeoCoordinate(46.5, 7.5));
    QTRY_COMPARE_WITH_TIMEOUT(plan.settingsItem->plannedHomePositionAltitude()->rawValue().toDouble(), 488.0, 10000);
    QCOMPARE(plan.settingsItem->coordinate().altitude(), 488.0);
    // The position change can signal before the height is known, so it is the last signal that
    // must carry 488.
    QCOMPARE(coordinateSpy.last().at(0).value<QGeoCoordinate>().altitude(), 488.0);
}

void tst_TakeoffAndSettingsItems::flyViewHomeFollowsVehicle()
{
    PlanMasterController master(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    // Fly view is chosen before the settings item is added. The home then comes from the vehicle,
    // while the other cases set it in the plan.
    master.setFlyView(true);
    Vehicle *vehicle = master.controllerVehicle();
    vehicle->_setHomePosition(QGeoCoordinate(45.0, 7.0, 300));
    MissionSettingsItem *settings = master.missionController()->addMissionSettingsItem();
    // The vehicle had its home before the item existed, so the item has to take it over when it is
    // added. The second home below covers later updates.
    QCOMPARE(settings->coordinate(), QGeoCoordinate(45.0, 7.0, 300));
    QCOMPARE(settings->abbreviation(), QStringLiteral("H"));
    vehicle->_setHomePosition(QGeoCoordinate(45.1, 7.1, 310));
    QCOMPARE(settings->coordinate(), QGeoCoordinate(45.1, 7.1, 310));
}

// Runs on a QCoreApplication without a GUI. The .moc include is needed because a class with
// Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(tst_TakeoffAndSettingsItems)
#include "tst_TakeoffAndSettingsItems.moc"
