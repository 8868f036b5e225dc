// The plan view's file and vehicle bar in the main window with a scripted vehicle on UDP: the
// plan made with the mission list goes up with the Upload button and comes back with Download,
// and the bar tells whether the plan is on the vehicle. A picture of the view is kept in the
// build folder ("screenshots").

#include "../Vehicle/VehicleTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "IncrementalListModel.h"
#include "MainWindowTestSupport.h"
#include "MapFitCheck.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "GeoFenceController.h"
#include "ParameterManager.h"
#include "RallyPointController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleAutopilot.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtQml/QJSValue>
#include <QtQml/QQmlProperty>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

namespace {

mavlink_mission_item_int_t missionItem(uint16_t command, uint8_t frame, double latitude, double longitude, float altitude,
                                       std::initializer_list<float> params = {})
{
    mavlink_mission_item_int_t item{};
    item.command = command;
    item.frame = frame;
    item.autocontinue = 1;
    item.mission_type = MAV_MISSION_TYPE_MISSION;
    item.x = static_cast<int32_t>(std::lround(latitude * 1e7));
    item.y = static_cast<int32_t>(std::lround(longitude * 1e7));
    item.z = altitude;
    float *fields[] = {&item.param1, &item.param2, &item.param3, &item.param4};
    int i = 0;
    for (const float value : params) {
        *fields[i++] = value;
    }
    return item;
}

mavlink_mission_item_int_t commandItem(uint16_t command, std::initializer_list<float> params)
{
    return missionItem(command, MAV_FRAME_MISSION, 0, 0, 0, params);
}

/// A mission as one made elsewhere and flown for real holds it: altitudes in each frame, speed
/// changes, a region of interest, loiters, camera and gimbal commands, a jump, a landing.
QList<mavlink_mission_item_int_t> mixedMission(double latitude, double longitude, int blocks)
{
    QList<mavlink_mission_item_int_t> items;
    // The vehicle answers item 0 of an ArduPilot mission with its home itself.
    items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, latitude, longitude, 488));
    items.append(missionItem(MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, latitude, longitude, 30, {0, 0, 0, NAN}));
    for (int block = 0; block < blocks; ++block) {
        const double lat = latitude + 0.001 * (block + 1);
        const double lon = longitude + 0.0007 * ((block % 5) + 1);
        items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat, lon, 40.3f));
        items.append(commandItem(MAV_CMD_DO_CHANGE_SPEED, {1, 7.5f + block % 3, -1, 0}));
        items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_INT, lat + 0.0002, lon, 531.7f, {2, 0, 0, NAN}));
        items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_TERRAIN_ALT_INT, lat + 0.0004, lon + 0.0001, 45));
        items.append(missionItem(MAV_CMD_DO_SET_ROI_LOCATION, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0003, lon - 0.0004, 0));
        items.append(missionItem(MAV_CMD_NAV_LOITER_TIME, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0006, lon, 50, {20, 0, 35, 1}));
        items.append(commandItem(MAV_CMD_DO_SET_ROI_NONE, {}));
        items.append(commandItem(MAV_CMD_DO_SET_CAM_TRIGG_DIST, {25, 0, 1, 0}));
        items.append(commandItem(MAV_CMD_DO_GIMBAL_MANAGER_PITCHYAW, {-90, 0, NAN, NAN}));
        items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0008, lon + 0.0003, 50));
        items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0008, lon + 0.0009, 50));
        items.append(commandItem(MAV_CMD_DO_SET_CAM_TRIGG_DIST, {0, 0, 0, 0}));
        items.append(commandItem(MAV_CMD_IMAGE_START_CAPTURE, {0, 2, 0, 0}));
        items.append(missionItem(MAV_CMD_NAV_LOITER_TURNS, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0005, lon + 0.0012, 60, {2, 0, -40, 0}));
        items.append(commandItem(MAV_CMD_IMAGE_STOP_CAPTURE, {0}));
        items.append(commandItem(MAV_CMD_NAV_DELAY, {5, -1, -1, -1}));
        items.append(commandItem(MAV_CMD_CONDITION_YAW, {90, 20, 1, 0}));
        items.append(commandItem(MAV_CMD_DO_SET_SERVO, {9, 1500}));
        items.append(missionItem(MAV_CMD_NAV_SPLINE_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, lat + 0.0002, lon + 0.0015, 35));
    }
    items.append(commandItem(MAV_CMD_DO_JUMP, {3, 1}));
    items.append(commandItem(MAV_CMD_VIDEO_START_CAPTURE, {0, 1}));
    items.append(missionItem(MAV_CMD_DO_LAND_START, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, latitude + 0.0004, longitude - 0.0008, 0));
    items.append(missionItem(MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, latitude + 0.0004, longitude - 0.0008, 25));
    items.append(missionItem(MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT_INT, latitude, longitude, 0, {0, 0, 0, NAN}));
    for (int seq = 0; seq < items.count(); ++seq) {
        items[seq].seq = static_cast<uint16_t>(seq);
    }
    return items;
}

/// Starts a scripted vehicle that answers the whole connect sequence and holds `blocks` blocks of
/// every kind of mission item, with the station's unanswered FTP and parameter waits shortened.
bool startMissionVehicle(VehicleTestSupport::LinkedVehicle &linked, const ScriptedVehicle::Options &options, int blocks,
                         ScriptedVehicleMission *&mission)
{
    const bool started = linked.start(options, QStringLiteral("Vehicle test link"), [&mission, blocks](ScriptedVehicle &vehicle) {
        (void) ScriptedVehicleCommands::install(vehicle);
        (void) ScriptedVehicleMessages::install(vehicle);
        (void) ScriptedVehicleAutopilot::install(vehicle);
        ScriptedVehicleParameters::install(vehicle)->addDefaultParameters(20);
        mission = ScriptedVehicleMission::install(vehicle);
        mission->items(MAV_MISSION_TYPE_MISSION) = mixedMission(ScriptedVehicle::kHomeLatitude, ScriptedVehicle::kHomeLongitude, blocks);
    });
    if (!started) {
        return false;
    }
    VehicleTestSupport::shortenUnansweredFtp(linked.vehicle);
    linked.vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs, ParameterManager::paramResponseTimeoutMs);
    return true;
}

} // namespace

class tst_PlanViewTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadAndDownload();
    void vehicleMissionShownUnchanged_data();
    void vehicleMissionShownUnchanged();
    void connectTimeDownloadShown();

private:
    QObject *named(const char *objectName) const { return _window->findChild<QObject *>(QLatin1String(objectName)); }
    bool click(const char *objectName) const
    {
        QObject *button = named(objectName);
        return button && button->property("enabled").toBool() && QMetaObject::invokeMethod(button, "clicked");
    }

    QString _dialogTitle;
    QJSValue _dialogAccept;
    QTemporaryDir _saveDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
};

void tst_PlanViewTransfer::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PlanViewTransfer");
    QVERIFY(_saveDir.isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir.path());
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));

    // Confirmations go to the main window's dialog; the test answers them itself.
    auto *global = _engine->singletonInstance<AerivonQmlGlobal *>(qmlTypeId("MOX", 1, 0, "Aerivon"));
    QVERIFY(global);
    connect(global, &AerivonQmlGlobal::showMessageDialogRequested, this,
            [this](QObject *, const QString &title, const QString &, int, const QJSValue &accept, const QJSValue &) {
                _dialogTitle = title;
                _dialogAccept = accept;
            });
}

void tst_PlanViewTransfer::uploadAndDownload()
{
    ScriptedVehicle::Options options;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.heartbeatIntervalMs = 200;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    ScriptedVehicleMission *mission = ScriptedVehicleMission::install(*linked.scripted);
    linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);

    QObject *bar = named("planView_toolBarIndicators");
    QVERIFY(bar);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(bar, QStringLiteral("planMasterController")));
    QVERIFY(master);
    QTRY_COMPARE_WITH_TIMEOUT(master->managerVehicle(), linked.vehicle.data(), 10000);
    QVERIFY(!master->dirtyForSave());  // the empty plan has nothing to save
    QCOMPARE(master->missionController()->sendToVehiclePreCheck(), MissionController::SendToVehiclePreCheckStateOk);

    // The planned home (the vehicle has not reported one): the takeoff is placed from it.
    master->missionController()->settingsItem()->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
    QVERIFY(click("missionItemList_addTakeoff"));
    QVERIFY(click("missionItemList_addWaypoint"));
    QVERIFY(click("missionItemList_addWaypoint"));
    QCOMPARE(master->missionController()->visualItems()->count(), 4);
    QVERIFY(master->dirtyForSave());
    QVERIFY(master->dirtyForUpload());
    QTRY_VERIFY(named("planToolBar_fileName")->property("text").toString().contains(QStringLiteral("not uploaded")));

    QTRY_VERIFY(named("planToolBar_upload")->property("enabled").toBool());
    QVERIFY(click("planToolBar_upload"));
    QTRY_COMPARE_WITH_TIMEOUT(mission->items(MAV_MISSION_TYPE_MISSION).count(), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!master->dirtyForUpload() && !master->syncInProgress(), 20000);
    QTRY_VERIFY(!named("planToolBar_fileName")->property("text").toString().contains(QStringLiteral("not uploaded")));
    // The toolbar's transfer bar goes away a few seconds after the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(!named("planViewToolBar_progress")->property("visible").toBool(), 10000);

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/planview_transfer.png")));

    // Any edit after the upload makes the plan differ from the vehicle's again.
    QVERIFY(click("missionItemList_addWaypoint"));
    QTRY_VERIFY(master->dirtyForUpload());
    QTRY_VERIFY(named("planToolBar_fileName")->property("text").toString().contains(QStringLiteral("not uploaded")));

    // The vehicle's mission changes; Download shows it.
    mission->items(MAV_MISSION_TYPE_MISSION).removeLast();
    // Download sits in the toolbar's menu.
    QTRY_VERIFY(named("planToolBar_download")->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(named("planToolBar_download"), "triggered"));
    // The plan was never saved: downloading over it asks first, and nothing happens until Yes.
    QTRY_COMPARE(_dialogTitle, QStringLiteral("Download"));
    QVERIFY(!master->syncInProgress());
    QCOMPARE(master->missionController()->visualItems()->count(), 5);
    QVERIFY(_dialogAccept.isCallable());
    _dialogAccept.call();
    QTRY_COMPARE_WITH_TIMEOUT(master->missionController()->visualItems()->count(), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!master->syncInProgress(), 20000);

    linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_PlanViewTransfer::vehicleMissionShownUnchanged_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4);
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA);
}

// The station starts with the plan view hidden and meets a vehicle that already holds a large
// mission of every kind of item. Showing the plan view shows that mission as it is: nothing to
// save, nothing to upload, and the bar does not claim it is not on the vehicle.
void tst_PlanViewTransfer::vehicleMissionShownUnchanged()
{
    QFETCH(int, autopilot);
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    // The station reads the mission as it connects, as the program does.
    Vehicle::setInitialConnectEnabled(true);
    const auto connectSequenceOff = qScopeGuard([]() { Vehicle::setInitialConnectEnabled(false); });
    ScriptedVehicle::Options options;
    options.autopilot = static_cast<MAV_AUTOPILOT>(autopilot);
    options.heartbeatIntervalMs = 200;
    VehicleTestSupport::LinkedVehicle linked;
    const auto disconnect = qScopeGuard([&linked]() {
        linked.scripted.reset();
        QVERIFY(VehicleTestSupport::resetStation());
    });
    ScriptedVehicleMission *mission = nullptr;
    // A vehicle that goes through the whole connect sequence, its mission read at the end.
    QVERIFY(startMissionVehicle(linked, options, 8, mission));
    const int vehicleItems = int(mission->items(MAV_MISSION_TYPE_MISSION).count());
    QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle->initialPlanRequestComplete(), 30000);

    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QObject *bar = named("planView_toolBarIndicators");
    QVERIFY(bar);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(bar, QStringLiteral("planMasterController")));
    QVERIFY(master);
    QTRY_COMPARE_WITH_TIMEOUT(master->managerVehicle(), linked.vehicle.data(), 10000);
    MissionController *controller = master->missionController();
    // The vehicle's items are shown (commands that belong to a waypoint join its row).
    QTRY_VERIFY_WITH_TIMEOUT(controller->visualItems()->count() > vehicleItems / 2, 20000);
    const auto viewsComplete = [this]() {
        const QList<IncrementalListModel *> models = _window->findChildren<IncrementalListModel *>();
        return std::all_of(models.cbegin(), models.cend(), [](const IncrementalListModel *model) { return model->complete(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(viewsComplete(), 30000);
    // Read while the fly view showed, the mission is fitted into the part of the plan view's map
    // its panels leave visible once that view shows (home and the takeoff were under the status
    // area).
    {
        QQuickItem *map = named("planView_map") ? qobject_cast<QQuickItem *>(named("planView_map")) : nullptr;
        QVERIFY(map);
        QObject *planView = map->parentItem();
        const auto fitShortfall = [&]() -> QString {
            QVariant area;
            QMetaObject::invokeMethod(planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area));
            QList<QGeoCoordinate> coordinates{controller->plannedHomePosition()};
            for (int row = 0; row < controller->visualItems()->count(); ++row) {
                const auto *item = controller->visualItems()->value<VisualMissionItem *>(row);
                if (item->specifiesCoordinate() && item->coordinate().isValid()) {
                    coordinates.append(item->coordinate());
                }
            }
            QList<QPointF> shown;
            for (const QGeoCoordinate &coordinate : coordinates) {
                QPointF point;
                QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
                shown.append(point);
            }
            return MapFitCheck::shortfall(area.toRectF(), shown);
        };
        QString shortfall;
        QTRY_VERIFY2((shortfall = fitShortfall()).isEmpty(), qPrintable(shortfall));
    }
    // Pick a few items as the user looks at them: their editors are built.
    for (const int row : {2, 4, 6, 12}) {
        controller->setCurrentPlanViewSeqNum(controller->visualItems()->value<VisualMissionItem *>(row)->sequenceNumber(), true);
        QTest::qWait(300);
    }
    // Recalculations that follow the showing (terrain, flight status, the map's lines) have run.
    QTest::qWait(2000);

    QStringList dirtyItems;
    for (int row = 0; row < controller->visualItems()->count(); ++row) {
        const auto *item = controller->visualItems()->value<VisualMissionItem *>(row);
        if (item->dirty()) {
            dirtyItems.append(QStringLiteral("%1 %2").arg(item->sequenceNumber()).arg(item->commandName()));
        }
    }
    QVERIFY2(dirtyItems.isEmpty(), qPrintable(dirtyItems.join(QStringLiteral(", "))));
    QVERIFY(!master->dirtyForSave());
    QVERIFY(!master->dirtyForUpload());
    QVERIFY(!named("planToolBar_fileName")->property("text").toString().contains(QStringLiteral("not uploaded")));
    // Nothing was sent to the vehicle either.
    QCOMPARE(mission->countsReceived, 0);
}

// The plan view is open when a vehicle with a large mission connects: while the station reads
// the plan in its connect sequence, the bar says so with its busy sign (and how far the mission
// is); the sign goes once the mission is shown. What the bar shows is recorded
// at every turn of the event loop, so a download that runs quickly is seen as well.
void tst_PlanViewTransfer::connectTimeDownloadShown()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QObject *bar = named("planView_toolBarIndicators");
    QVERIFY(bar);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(bar, QStringLiteral("planMasterController")));
    QVERIFY(master);
    QObject *status = named("planToolBar_transferStatus");
    QVERIFY(status);
    QStringList shown;
    bool statusShown = false;
    const auto record = [&]() {
        const QString text = bar->property("transferText").toString();
        if (shown.isEmpty() || (shown.last() != text)) {
            shown.append(text);
        }
        statusShown |= status->property("visible").toBool();
    };
    // Read at every turn of the event loop: the download spans many of them.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, record);
    poll.start(0);

    Vehicle::setInitialConnectEnabled(true);
    const auto connectSequenceOff = qScopeGuard([]() { Vehicle::setInitialConnectEnabled(false); });
    ScriptedVehicle::Options options;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.heartbeatIntervalMs = 200;
    VehicleTestSupport::LinkedVehicle linked;
    const auto disconnect = qScopeGuard([&linked]() {
        linked.scripted.reset();
        QVERIFY(VehicleTestSupport::resetStation());
    });
    ScriptedVehicleMission *mission = nullptr;
    QVERIFY(startMissionVehicle(linked, options, 20, mission));
    QTRY_COMPARE_WITH_TIMEOUT(master->managerVehicle(), linked.vehicle.data(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(linked.vehicle->initialPlanRequestComplete(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(master->missionController()->visualItems()->count() > 20 && !master->syncInProgress(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->property("transferText").toString(), QString(), 10000);
    record();
    poll.stop();

    QVERIFY2(shown.contains(QStringLiteral("Downloading plan from vehicle")), qPrintable(shown.join(QStringLiteral(" | "))));
    QVERIFY(statusShown);
    QCOMPARE(shown.last(), QString());
    QVERIFY(!status->property("visible").toBool());
    QVERIFY(mission->listRequests >= 1);
}

QTEST_MAIN(tst_PlanViewTransfer)
#include "tst_PlanViewTransfer.moc"
