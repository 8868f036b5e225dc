// Screenshots of the fly view under a virtual X server with a flying scripted vehicle connected:
// both palettes, a pending guided action with its value slider, the status drawer with a vehicle
// message, and a vehicle sending unusable attitude and position. The pictures are kept in the
// build folder ("screenshots").

#include "ScreenshotTestSupport.h"
#include "../common/QuickSettledClick.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "FlightModeSettings.h"
#include "MOXPalette.h"
#include "SettingsManager.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "Vehicle.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <limits>

using ScreenshotTestSupport::distinctColors;
using ScreenshotTestSupport::meanLuminance;

class tst_FlyViewScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void flyViewWithVehicle();

private:
    QObject *_find(const char *objectName) const { return _window->findChild<QObject *>(QLatin1String(objectName)); }
    // Items made by repeaters, loaders and popups are found through the item tree.
    static QQuickItem *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *_item(const char *objectName) const { return _findItem(_window->contentItem(), QLatin1String(objectName)); }
    void _click(QQuickItem *item)
    {
        QVERIFY(item);
        // Aimed once the window's layout has settled, scrolled into view as a user would: a row
        // just shown may still move, and a drawer that grew may hold it below its edge.
        QuickSettledClick::settle(_window);
        QuickSettledClick::scrollIntoView(item);
        QuickSettledClick::clickCentre(_window, item);
    }
    // The drawer's expand button sits on the drawer's corner: pressed where it lies over the drawer.
    void _clickExpand()
    {
        QQuickItem *button = _item("indicatorDrawer_expandButton");
        QVERIFY(button);
        const QPointF at = button->mapToScene(QPointF(button->width() * 0.7, button->height() * 0.75));
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }
    // Scrolls the flickable around an item until the item lies inside it.
    static void _scrollIntoView(QQuickItem *item)
    {
        for (QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
            if (area->property("contentY").isValid() && area->property("contentHeight").isValid()) {
                const QRectF inArea = item->mapRectToItem(area, QRectF(0, 0, item->width(), item->height()));
                if (inArea.bottom() > area->height()) {
                    area->setProperty("contentY", area->property("contentY").toDouble() + inArea.bottom() - area->height() + 4);
                }
                return;
            }
        }
    }
    QString _text(const char *objectName) const
    {
        QObject *object = _find(objectName);
        return object ? object->property("text").toString() : QString();
    }
    bool _save(const QString &name);

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
};

bool tst_FlyViewScreenshot::_save(const QString &name)
{
    QTest::qWait(400);
    return _window->grabWindow().save(_outputDir + QLatin1Char('/') + name);
}

void tst_FlyViewScreenshot::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewScreenshot");
    // The operator's view: the vehicle runs its whole connect sequence, parameters included.
    Vehicle::setInitialConnectEnabled(true);
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void tst_FlyViewScreenshot::cleanupTestCase()
{
    _linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
}

void tst_FlyViewScreenshot::flyViewWithVehicle()
{
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    QVERIFY(_save(QStringLiteral("flyview_novehicle.png")));

    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 20;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Screenshot vehicle"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked.scripted;
    (void) ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    ScriptedVehicleMission::install(scripted)->addWaypoints(4);
    ScriptedVehicleParameters *parameters = ScriptedVehicleParameters::install(scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
    parameters->addDefaultParameters(20);
    // What the autopilot's own battery and return pages show.
    parameters->addParameter(QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4);
    parameters->addParameter(QStringLiteral("BATT_FS_LOW_ACT"), MAV_PARAM_TYPE_INT8, 2);
    parameters->addParameter(QStringLiteral("BATT_LOW_VOLT"), MAV_PARAM_TYPE_REAL32, 14.2);
    parameters->addParameter(QStringLiteral("BATT_LOW_MAH"), MAV_PARAM_TYPE_INT32, 0);
    parameters->addParameter(QStringLiteral("BATT_FS_CRT_ACT"), MAV_PARAM_TYPE_INT8, 1);
    parameters->addParameter(QStringLiteral("BATT_CRT_VOLT"), MAV_PARAM_TYPE_REAL32, 13.6);
    parameters->addParameter(QStringLiteral("BATT_CRT_MAH"), MAV_PARAM_TYPE_INT32, 0);
    parameters->addParameter(QStringLiteral("RTL_ALT"), MAV_PARAM_TYPE_INT16, 1500);
    // A circular fence of 120 m around home, drawn on the map.
    parameters->addParameter(QStringLiteral("FENCE_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
    parameters->addParameter(QStringLiteral("FENCE_TYPE"), MAV_PARAM_TYPE_INT8, 3);
    parameters->addParameter(QStringLiteral("FENCE_RADIUS"), MAV_PARAM_TYPE_REAL32, 120.0f);
    scripted.setArmed(true);
    scripted.flightState().customMode = 5;  // LOITER
    scripted.flightState().relativeAltitude = 30.0;
    scripted.flightState().targetRelativeAltitude = 30.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 30.0;
    scripted.flightState().orbitRadius = 60.0;
    scripted.flightState().groundSpeed = 6.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    scripted.flightState().batteryVoltage = 15.2;  // 64 %
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    // A vehicle without MAVLink FTP still gets its parameters through the list protocol.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle()->parameterManager()->parametersReady(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle()->isInitialConnectComplete(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(_text("mainStatusText"), QStringLiteral("Flying"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!_text("telemetryValue_altitudeRelative").startsWith(QStringLiteral("--")) && !_text("telemetryValue_altitudeRelative").startsWith(QStringLiteral("<")), 10000);
    // The vehicle's mission is drawn on the fly view's map: home (ArduPilot keeps it as item 0)
    // and the three items after it.
    QTRY_VERIFY_WITH_TIMEOUT(_item("drovi_flyPlanItems_1") != nullptr, 10000);
    QObject *flyPlan = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((flyPlan = _item("drovi_flyPlanItems_1")->property("planMasterController").value<QObject *>()), 10000);
    QObject *flyMission = flyPlan->property("missionController").value<QObject *>();
    QTRY_COMPARE_WITH_TIMEOUT(flyMission->property("visualItems").value<QObject *>()->property("count").toInt(), 4, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item("geoFenceMapVisuals_paramCircle") != nullptr, 10000);
    QCOMPARE(_item("geoFenceMapVisuals_paramCircle")->property("radius").toDouble(), 120.0);
    QTest::qWait(1500);

    QVERIFY(_save(QStringLiteral("flyview_dark.png")));
    const QImage dark = _window->grabWindow();
    MOXPalette::setGlobalTheme(MOXPalette::Light);
    QVERIFY(_save(QStringLiteral("flyview_light.png")));
    const QImage light = _window->grabWindow();
    QVERIFY2(distinctColors(dark) > 30, qPrintable(QString::number(distinctColors(dark))));
    QVERIFY2(distinctColors(light) > 30, qPrintable(QString::number(distinctColors(light))));
    QVERIFY2(meanLuminance(light) > meanLuminance(dark) + 30,
             qPrintable(QStringLiteral("light %1 dark %2").arg(meanLuminance(light)).arg(meanLuminance(dark))));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);

    // A pending Change Altitude with its slider.
    QObject *controller = _find("guidedActionsController");
    QVERIFY(controller);
    QVariant shown;
    QMetaObject::invokeMethod(controller, "confirmAction", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, controller->property("actionPause")),
                              Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    QVERIFY(shown.toBool());
    QVERIFY(_save(QStringLiteral("flyview_pause_confirm.png")));
    QMetaObject::invokeMethod(controller, "closeAll");

    // The status drawer on its message tab.
    QSignalSpy texts(MultiVehicleManager::instance()->activeVehicle(), &Vehicle::textMessageReceived);
    scripted.sendStatusText(QStringLiteral("EKF3 IMU0 is using GPS; see https://ardupilot.org/copter/"), MAV_SEVERITY_WARNING);
    QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, 10000);
    QObject *flyView = _find("mainView_fly")->findChild<QObject *>(QStringLiteral("flyView_mapHolder"))->parent();
    QMetaObject::invokeMethod(flyView, "dropMainStatusIndicatorTool", Q_ARG(QVariant, true));
    QVERIFY(_save(QStringLiteral("flyview_messages.png")));
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");

    // The toolbar's battery and flight-mode drawers carry the autopilot family's own pages in
    // their expanded parts.
    _click(_item("toolbar_batteryIndicator"));
    QTRY_VERIFY_WITH_TIMEOUT(_item("batteryIndicatorPage") != nullptr, 10000);
    QVERIFY(_item("apmBatteryIndicatorPage") == nullptr);
    _clickExpand();
    QTRY_VERIFY_WITH_TIMEOUT(_item("apmBatteryIndicatorPage") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_battery_drawer.png")));
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    QTRY_VERIFY_WITH_TIMEOUT(_item("apmBatteryIndicatorPage") == nullptr, 10000);
    _click(_item("flightModeIndicator_text"));
    QTRY_VERIFY_WITH_TIMEOUT(_item("flightModePage") != nullptr, 10000);
    QVERIFY(_item("apmFlightModeIndicatorPage") == nullptr);  // only once expanded
    _clickExpand();
    QTRY_VERIFY_WITH_TIMEOUT(_item("apmFlightModeIndicatorPage") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_flightmode_drawer.png")));
    // Editing the displayed modes: a mode switched off is stored for ArduPilot multirotors and
    // left out of the drawer once editing ends.
    FlightModeSettings *modeSettings = SettingsManager::instance()->flightModeSettings();
    modeSettings->apmHiddenFlightModesMultiRotor()->setRawValue(QString());
    _click(_item("flightModeEditSwitch"));
    QTRY_VERIFY_WITH_TIMEOUT(_item("flightModeSwitch_Acro") != nullptr, 10000);
    _click(_item("flightModeSwitch_Acro"));
    QTRY_COMPARE_WITH_TIMEOUT(modeSettings->apmHiddenFlightModesMultiRotor()->rawValue().toString(), QStringLiteral("Acro"), 10000);
    QVERIFY(_item("flightModeButton_Acro") != nullptr);
    QVERIFY(_item("flightModeEditSwitch")->property("checked").toBool());
    // With every mode listed the switch lies further down the drawer: scroll to it.
    _scrollIntoView(_item("flightModeEditSwitch"));
    _click(_item("flightModeEditSwitch"));
    QTRY_VERIFY_WITH_TIMEOUT(!_item("flightModeEditSwitch")->property("checked").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item("flightModeButton_Acro") == nullptr, 10000);
    QVERIFY(_item("flightModeButton_Loiter") != nullptr);
    modeSettings->apmHiddenFlightModesMultiRotor()->setRawValue(QString());
    QTRY_VERIFY_WITH_TIMEOUT(_item("flightModeButton_Acro") != nullptr, 10000);
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");

    // A click on the map opens the location actions; Go to location shows where the vehicle will go.
    QQuickItem *map = _item("flyView_map");
    QVERIFY(map);
    const QPointF clickPoint = map->mapToScene(QPointF(map->width() * 0.62, map->height() * 0.38));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, clickPoint.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_item("mapClickGoto") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_map_click.png")));
    _click(_item("mapClickGoto"));
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyView_gotoMarker") != nullptr, 10000);
    QVERIFY(_save(QStringLiteral("flyview_goto_confirm.png")));
    QMetaObject::invokeMethod(controller, "closeAll");

    // Unusable attitude and position: the instruments show unknown, the view keeps running.
    scripted.setTelemetryRate(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scripted.sendAttitude(nan, 1000.0f, nan);
    scripted.flightState().customMode = 250;
    scripted.sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(_text("compassHeadingText"), QStringLiteral("--"), 10000);
    QVERIFY(_find("attitudeUnknown") == nullptr || _find("attitudeUnknown")->property("visible").toBool());
    QVERIFY(_save(QStringLiteral("flyview_unknown_values.png")));
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewScreenshot.moc"
