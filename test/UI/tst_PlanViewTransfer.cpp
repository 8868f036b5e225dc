// The plan view's file and vehicle bar in the main window with a scripted vehicle on UDP: the
// plan made with the mission list goes up with the Upload button and comes back with Download,
// and the bar tells whether the plan is on the vehicle. A picture of the view is kept in the
// build folder ("screenshots").

#include "../Vehicle/VehicleTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "MainWindowTestSupport.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicleMission.h"
#include "SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSValue>
#include <QtQml/QQmlProperty>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class tst_PlanViewTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadAndDownload();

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

    // The vehicle's mission changes; Download shows it.
    mission->items(MAV_MISSION_TYPE_MISSION).removeLast();
    // Download sits in the toolbar's menu.
    QTRY_VERIFY(named("planToolBar_download")->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(named("planToolBar_download"), "triggered"));
    // The plan was never saved: downloading over it asks first, and nothing happens until Yes.
    QTRY_COMPARE(_dialogTitle, QStringLiteral("Download"));
    QVERIFY(!master->syncInProgress());
    QCOMPARE(master->missionController()->visualItems()->count(), 4);
    QVERIFY(_dialogAccept.isCallable());
    _dialogAccept.call();
    QTRY_COMPARE_WITH_TIMEOUT(master->missionController()->visualItems()->count(), 3, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!master->syncInProgress(), 20000);

    linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

QTEST_MAIN(tst_PlanViewTransfer)
#include "tst_PlanViewTransfer.moc"
