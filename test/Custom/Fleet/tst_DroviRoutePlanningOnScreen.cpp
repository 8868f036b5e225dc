// The fleet planning page in the running main window under a virtual X server: two scripted
// ArduPilot multirotors on loopback UDP links with ephemeral ports (41 leads, 42 follows) report
// position, fix and Home from the same place; the leader holds a mission. The page opens from the
// fleet view, generates a translated preview with the mouse, shows the follower's row, enables
// the upload, and saves a screenshot. Closing it makes the preview stale.

#include "../DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../../UI/MainWindowTestSupport.h"
#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviCorePlugin.h"
#include "Fact.h"
#include "MissionManager.h"
#include "VehicleGPSFactGroup.h"
#include "ScriptedVehicleMission.h"

#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

class tst_DroviRoutePlanningOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void planningPageGeneratesTranslatedRoutes();

private:
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    /// A left click in the middle of the item, through the window as a user's.
    void _click(QQuickItem *item);

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    std::vector<std::unique_ptr<VehicleTestSupport::LinkedVehicle>> _aircraft;
};

void tst_DroviRoutePlanningOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviRoutePlanningOnScreen");
    CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);

    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(plugin->fleetController());
}

void tst_DroviRoutePlanningOnScreen::cleanupTestCase()
{
    _aircraft.clear();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        plugin->deleteQmlEngine(_engine.release());
    }
}

void tst_DroviRoutePlanningOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre);
}

void tst_DroviRoutePlanningOnScreen::planningPageGeneratesTranslatedRoutes()
{
    for (const uint32_t systemId : {41u, 42u}) {
        auto aircraft = std::make_unique<VehicleTestSupport::LinkedVehicle>();
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.heartbeatIntervalMs = 300;
        options.telemetryRateHz = 2;
        QVERIFY(aircraft->start(options, QStringLiteral("Planning link %1").arg(systemId)));
        _aircraft.push_back(std::move(aircraft));
    }
    Vehicle *const leader = _aircraft.front()->vehicle.data();
    (void) ScriptedVehicleMission::install(*_aircraft.front()->scripted);
    for (const auto &aircraft : _aircraft) {
        Vehicle *const vehicle = aircraft->vehicle.data();
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid() && vehicle->homePosition().isValid() &&
                                     (vehicle->gpsFactGroup()->lock()->rawValue().toInt() >= 3),
                                 10000);
    }
    const QGeoCoordinate home = leader->homePosition();
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), home.altitude(), true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    items << new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude() + 0.002, home.longitude(), 30, true, false);
    items << new MissionItem(3, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude() + 0.002, home.longitude() + 0.002, 30, true, false);
    items << new MissionItem(4, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, home.latitude(), home.longitude() + 0.002, 0, true, false);
    QSignalSpy written(leader->missionManager(), &PlanManager::sendComplete);
    leader->missionManager()->writeMissionItems(items);
    QVERIFY(written.wait(10000));
    QCOMPARE(written.constFirst().constFirst().toBool(), false);

    // The fleet view from the view selector, then its planning page.
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("drovi_fleetMenu"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMenu"), "clicked"));
    QTRY_VERIFY(_item("drovi_fleetView"));
    QTRY_COMPARE(_item("drovi_fleetLeader")->property("text").toString(), QStringLiteral("Reference leader: 41"));
    _click(_item("drovi_fleetRoutePlanning"));
    QTRY_VERIFY(_item("drovi_fleetPlanning"));
    QTRY_VERIFY(_item("drovi_routeMember_42"));
    QTRY_COMPARE(_item("drovi_routeLeader")->property("displayText").toString(), QStringLiteral("Aircraft 41"));
    _click(_item("drovi_routeMember_42"));
    QTRY_VERIFY(_item("drovi_routeMember_42")->property("checked").toBool());
    QCOMPARE(_item("drovi_routeGenerate")->property("text").toString(), QStringLiteral("Generate translated preview"));
    QVERIFY(!_item("drovi_routeUpload")->isEnabled());

    _click(_item("drovi_routeGenerate"));
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    DroviRouteController *const routes = plugin->fleetController()->routeController();
    QTRY_VERIFY2(routes->ready(), qPrintable(routes->message() + QLatin1Char('/') + plugin->fleetController()->lastError()));
    QTRY_VERIFY(_item("drovi_routeRowText_42"));
    QCOMPARE(_item("drovi_routeRowText_42")->property("text").toString(),
             QStringLiteral("Aircraft 42: N 0.0 m / E 0.0 m / Alt 0.0 m · 4 items · Preview generated; not uploaded · Slot 1"));
    QVERIFY(_item("drovi_routeMessage")->property("text").toString().startsWith(QStringLiteral("Initial offsets have been frozen")));
    QTRY_VERIFY(_item("drovi_routeUpload")->isEnabled());
    QVERIFY(_item("drovi_routeCanvas"));

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/drovi_route_planning.png")));

    // Leaving the page and the fleet view makes the preview stale.
    _click(_item("drovi_routePlanningClose"));
    QTRY_VERIFY(!_item("drovi_fleetPlanning"));
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(!_item("drovi_fleetView"));
    QTRY_VERIFY(!routes->ready());
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_DroviRoutePlanningOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviRoutePlanningOnScreen.moc"
