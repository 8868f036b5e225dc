// The ArduPilot setup pages in the running window, with a scripted copter over UDP loopback that
// plays the sensor calibrations, under a virtual X server and driven by pointer clicks: each page
// opens from the configuration view (pictures of each in both palettes in <build>/screenshots),
// a gyro calibration runs from its button through the confirmation to the vehicle's answer, and
// the frame page writes the class the user clicks.

#include "../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCalibration.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleLinkManager.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

// Drives the main window from outside: items are found by objectName in the visible item tree and
// clicked with simulated mouse events, and results are read from the items or from the scripted
// vehicle. initTestCase loads the window, links the vehicle, fills its parameters and makes it
// active. The tests share that window and vehicle and do not reset them in between. Waits poll
// with a timeout because loading, drawing and link traffic proceed in the event loop.
class tst_APMSetupScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesOpen_data();
    void pagesOpen();
    void gyroCalibrationFromThePage();
    void frameClassClicked();

private:
    QQuickItem *_find(const std::function<bool(QQuickItem *)> &match) const;
    QQuickItem *_item(const QString &name) const;
    bool _clickItem(QQuickItem *item);
    bool _click(const QString &name);
    void _openComponent(const QString &name);
    void _screenshot(const QString &name);

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Belongs to what _engine loaded, so it must not be used after _engine.reset().
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    // The vehicle's own side of the parameters: reading it shows what arrived over the link, not
    // what the page displays.
    ScriptedVehicleParameters *_params = nullptr;
    ScriptedVehicleCommands *_commands = nullptr;
};

// Searches depth first, a parent before its children, and returns the first match or nullptr. An
// invisible item ends its branch, so pages that are loaded but hidden do not match. The pointer is
// valid only while the page keeps the item.
QQuickItem *tst_APMSetupScreens::_find(const std::function<bool(QQuickItem *)> &match) const
{
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible()) {
            return nullptr;
        }
        if (match(item)) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = search(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return search(_window->contentItem());
}

QQuickItem *tst_APMSetupScreens::_item(const QString &name) const
{
    return _find([&name](QQuickItem *item) { return item->objectName() == name; });
}

bool tst_APMSetupScreens::_clickItem(QQuickItem *item)
{
    if (!item) {
        return false;
    }
    // The spy exists before update() asks for a frame, so that frame's signal is caught. The
    // position is read afterwards, when pending layout has been applied; if no frame comes within
    // 5 s, the click goes to the current position.
    QSignalSpy frame(_window, &QQuickWindow::frameSwapped);
    _window->update();
    (void) frame.wait(5000);
    // Mouse events take window coordinates: a 200x40 item at scene position (100, 300) is clicked
    // at (200, 320).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool tst_APMSetupScreens::_click(const QString &name)
{
    QQuickItem *item = nullptr;
    // The item is looked up again at each poll, so one created or replaced while waiting is still
    // found. A width of 0 means it has not been laid out and has no usable centre.
    if (!QTest::qWaitFor([&]() { return (item = _item(name)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    return _clickItem(item);
}

// Goes through the summary page first, so each call starts from the same state whichever page the
// previous test left open. It returns void because QVERIFY needs that; a failure is recorded in
// the test result.
void tst_APMSetupScreens::_openComponent(const QString &name)
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QVERIFY(_click(QStringLiteral("vehicleConfig_overviewButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSummary_root")), 10000);
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_") + name));
}

void tst_APMSetupScreens::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/apm_setup_%1_%2.png").arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark")
                                                                                                                      : QStringLiteral("light"))));
        // A blank window has very few colours; more than 20 shows that the page was drawn.
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

void tst_APMSetupScreens::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_APMSetupScreens");
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 82;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_linked.start(options, QStringLiteral("APM setup screens link")));
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    (void) ScriptedVehicleCalibration::install(*_linked.scripted, *_params);
    ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(*_linked.scripted);
    ftp->files.insert(QStringLiteral("/APM/scripts/hello.lua"), QByteArrayLiteral("print('hello')\n"));
    struct P {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
    };
    const QList<P> params = {
        {"FRAME_CLASS", MAV_PARAM_TYPE_INT8, 1}, {"FRAME_TYPE", MAV_PARAM_TYPE_INT8, 1}, {"BATT_MONITOR", MAV_PARAM_TYPE_INT8, 4},
        {"BATT_CAPACITY", MAV_PARAM_TYPE_INT32, 5200}, {"MOT_PWM_TYPE", MAV_PARAM_TYPE_INT8, 6}, {"MOT_PWM_MIN", MAV_PARAM_TYPE_INT16, 1000},
        {"MOT_PWM_MAX", MAV_PARAM_TYPE_INT16, 2000}, {"MOT_SPIN_ARM", MAV_PARAM_TYPE_REAL32, 0.1f}, {"SERVO_DSHOT_ESC", MAV_PARAM_TYPE_INT8, 0},
        {"ESC_CALIBRATION", MAV_PARAM_TYPE_INT8, 0}, {"SCR_ENABLE", MAV_PARAM_TYPE_INT8, 1}, {"SERVO1_MIN", MAV_PARAM_TYPE_INT16, 1100},
    };
    for (const P &param : params) {
        _params->addParameter(QString::fromLatin1(param.name), param.type, param.value);
    }
    for (int servo = 1; servo <= 4; ++servo) {
        // SERVO1_MIN is already in the table above, so the loop adds the minimum for servos 2 to 4
        // only.
        if (servo > 1) {
            _params->addParameter(QStringLiteral("SERVO%1_MIN").arg(servo), MAV_PARAM_TYPE_INT16, 1100);
        }
        _params->addParameter(QStringLiteral("SERVO%1_MAX").arg(servo), MAV_PARAM_TYPE_INT16, 1900);
        _params->addParameter(QStringLiteral("SERVO%1_TRIM").arg(servo), MAV_PARAM_TYPE_INT16, 1500);
        _params->addParameter(QStringLiteral("SERVO%1_FUNCTION").arg(servo), MAV_PARAM_TYPE_INT16, 32 + servo);
        _params->addParameter(QStringLiteral("SERVO%1_REVERSED").arg(servo), MAV_PARAM_TYPE_INT8, 0);
    }
    // The parameters were added after the link came up, so the station is told to load the full
    // set now. The pages are opened only once it is complete.
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    MultiVehicleManager::instance()->setActiveVehicle(_linked.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
}

void tst_APMSetupScreens::cleanupTestCase()
{
    // Null if setup stopped before the link was made. The vehicle is stopped before the station is
    // reset, and the engine with its window goes last.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

// The component text is appended to vehicleConfig_component_ to find the button, so spaces and
// case matter.
void tst_APMSetupScreens::pagesOpen_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("pageItem"); ///< an item the page shows once loaded

    QTest::newRow("sensors") << "Sensors" << "apmSensors_accel";
    QTest::newRow("frame") << "Frame" << "apmAirframe_heading";
    QTest::newRow("esc") << "ESC" << "apmEsc_calibrate";
    QTest::newRow("motors") << "Motors" << "motorTest_safety";
    QTest::newRow("servos") << "Servo Outputs" << "apmServo_row4";
    QTest::newRow("scripting") << "Scripting" << "scripting_script_hello.lua";
    QTest::newRow("advanced tuning") << "Tuning - Advanced" << "apmAdvancedTuning_pidTuning";
    QTest::newRow("remote support") << "Remote Support" << "remoteSupport_connect";
}

void tst_APMSetupScreens::pagesOpen()
{
    QFETCH(QString, component);
    QFETCH(QString, pageItem);
    _openComponent(component);
    QTRY_VERIFY_WITH_TIMEOUT(_item(pageItem), 20000);
    // The row's tag names the picture: "advanced tuning" gives apm_setup_advanced_tuning_dark.png
    // and the matching light one.
    _screenshot(QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
}

void tst_APMSetupScreens::gyroCalibrationFromThePage()
{
    _openComponent(QStringLiteral("Sensors"));
    // Counted before the click, so a calibration command received earlier cannot satisfy the check
    // below.
    const int before = _commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION);
    QVERIFY(_click(QStringLiteral("apmSensors_gyro")));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_PREFLIGHT_CALIBRATION) > before, 10000);
    // params[0] is the command's param1, where MAVLink takes 1 as a request for gyro calibration.
    QCOMPARE(_commands->lastReceived(MAV_CMD_PREFLIGHT_CALIBRATION).params[0], 1.0f);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("apmSensors_status"))->property("text").toString().contains(QStringLiteral("Successfully completed")),
                             10000);
    // The buttons are back and communication-lost detection is on again.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("apmSensors_buttons"))->isEnabled(), 10000);
    QVERIFY(_linked.vehicle->vehicleLinkManager()->communicationLostEnabled());
    _screenshot(QStringLiteral("sensors_gyro_done"));
}

// Starts from FRAME_CLASS 1, set in initTestCase, and leaves the vehicle at 2, so a test placed
// after this one sees the changed frame.
void tst_APMSetupScreens::frameClassClicked()
{
    _openComponent(QStringLiteral("Frame"));
    QVERIFY(_click(QStringLiteral("apmAirframe_class_Hexa")));
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("FRAME_CLASS")).toInt(), 2, 10000);
    // The frame type was 1 before the click as well: choosing a class must end with the type at 1.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("FRAME_TYPE")).toInt(), 1, 10000);
    _screenshot(QStringLiteral("frame_hexa"));
}

// QTEST_MAIN creates the application and runs the slots in declaration order. It starts no X
// server, so one has to be there when the program is launched.
QTEST_MAIN(tst_APMSetupScreens)
#include "tst_APMSetupScreens.moc"
