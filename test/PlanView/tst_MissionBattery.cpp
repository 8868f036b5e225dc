// The plan's battery estimate: how many batteries the mission needs and after which item the
// first one runs down to the announced reserve, from the firmware's battery figures.

#include "../MissionManager/MissionTestSupport.h"
#include "FirmwarePluginManager.h"
#include "QmlObjectListModel.h"

#include <QtTest/QtTest>

using MissionTestSupport::Plan;

namespace MissionBatteryTest {

const QGeoCoordinate batteryOrigin(47.3977, 8.5456);

/// A firmware that reports its battery use.
class BatteryPlugin : public FirmwarePlugin
{
    Q_OBJECT

public:
    using FirmwarePlugin::FirmwarePlugin;

    void batteryConsumption(Vehicle *vehicle, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const override
    {
        Q_UNUSED(vehicle)
        if (batteryMah != 0) {
            mAhBattery = batteryMah;
            hoverAmps = batteryHoverAmps;
            cruiseAmps = 0.0;
        }
    }

    int batteryMah = 0;
    double batteryHoverAmps = 0.0;
};

/// Serves the battery-reporting firmware for generic autopilots.
class BatteryFactory : public FirmwarePluginFactory
{
    Q_OBJECT

public:
    FirmwarePlugin *firmwarePluginForAutopilot(MAV_AUTOPILOT autopilotType, MAV_TYPE vehicleType) override
    {
        Q_UNUSED(vehicleType)
        if (autopilotType != MAV_AUTOPILOT_GENERIC) {
            return nullptr;
        }
        if (!plugin) {
            plugin = new BatteryPlugin(this);
        }
        return plugin;
    }
    QList<MAV_AUTOPILOT> supportedFirmwareClasses() const override { return {MAV_AUTOPILOT_GENERIC}; }

    BatteryPlugin *plugin = nullptr;
};

} // namespace MissionBatteryTest


class tst_MissionBattery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void batteriesAndChangePoint_data();
    void batteriesAndChangePoint();

private:
    MissionBatteryTest::BatteryFactory *_factory = nullptr;
};

void tst_MissionBattery::initTestCase()
{
    static MissionBatteryTest::BatteryFactory factory;
    _factory = &factory;
    MissionTestSupport::initApplication("tst_MissionBattery");
    AppSettings *app = MissionTestSupport::appSettings();
    app->defaultMissionItemAltitude()->setRawValue(50.0);
    app->offlineEditingHoverSpeed()->setRawValue(5.0);
    app->offlineEditingAscentSpeed()->setRawValue(3.0);
}

void tst_MissionBattery::batteriesAndChangePoint_data()
{
    QTest::addColumn<int>("mAh");
    QTest::addColumn<double>("reservePercent");
    QTest::addColumn<int>("waypoints");
    QTest::addColumn<int>("batteries");
    QTest::addColumn<int>("changePoint");

    // Legs of 3000 m flown at 5 m/s hovering at 30 A use 300 A·min each; 10000 mAh with a 30 %
    // reserve give 420 A·min per battery.
    QTest::newRow("no battery figures") << 0 << 30.0 << 3 << -1 << -1;
    // With battery figures the change point is 0 when no change is needed.
    QTest::newRow("one leg fits one battery") << 10000 << 30.0 << 2 << 1 << 0;
    QTest::newRow("second leg needs a change") << 10000 << 30.0 << 3 << 2 << 2;
    QTest::newRow("third leg: three batteries, change point stays") << 10000 << 30.0 << 4 << 3 << 2;
    QTest::newRow("no reserve: 600 A·min per battery") << 10000 << 0.0 << 3 << 1 << 0;
    QTest::newRow("reserve of everything: no estimate") << 10000 << 100.0 << 3 << -1 << -1;
}

void tst_MissionBattery::batteriesAndChangePoint()
{
    QFETCH(int, mAh);
    QFETCH(double, reservePercent);
    QFETCH(int, waypoints);
    QFETCH(int, batteries);
    QFETCH(int, changePoint);

    MissionTestSupport::appSettings()->batteryPercentRemainingAnnounce()->setRawValue(reservePercent);
    Plan plan(MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR);
    auto *plugin = qobject_cast<MissionBatteryTest::BatteryPlugin *>(plan.vehicle()->firmwarePlugin());
    QVERIFY(plugin);
    QCOMPARE(plugin, _factory->plugin);
    plugin->batteryMah = mAh;
    plugin->batteryHoverAmps = 30.0;
    const auto resetPlugin = qScopeGuard([plugin]() { plugin->batteryMah = 0; });

    MissionController *mission = plan.master->missionController();
    mission->setHomePosition(QGeoCoordinate(MissionBatteryTest::batteryOrigin.latitude(), MissionBatteryTest::batteryOrigin.longitude(), 0));
    for (int i = 1; i <= waypoints; i++) {
        mission->insertSimpleMissionItem(MissionBatteryTest::batteryOrigin.atDistanceAndAzimuth(3000.0 * i, 0), -1, false);
    }
    // The legs between the waypoints (the first one is not linked to home without a takeoff).
    QTRY_VERIFY(std::abs(mission->missionPlannedDistance() - 3000.0 * (waypoints - 1)) < 1.0);
    QTRY_COMPARE(mission->batteriesRequired(), batteries);
    QCOMPARE(mission->batteryChangePoint(), changePoint);
}

QTEST_GUILESS_MAIN(tst_MissionBattery)
#include "tst_MissionBattery.moc"
