// The joystick page of an ArduPilot copter in the main window under a virtual X server, driven by
// pointer clicks and keys with an SDL virtual joystick as the device: the page without a device;
// the device's status, "Device ID", connection, a drift check and the refused Enable before
// calibration; a whole stick calibration from the device's axes ending in the "Enable Joystick" question, whose Yes makes
// the joystick fly the vehicle (MANUAL_CONTROL arrives); a button assignment chosen in the
// combo boxes, "Repeat" offered only for an action that repeats, and the assignment kept when
// the device is unplugged and plugged in again. Pictures of the page in both palettes are kept
// in the build folder ("screenshots").

#include "QuickItemProperty.h"
#include "../Joystick/VirtualJoystickDevice.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "Joystick.h"
#include "JoystickManager.h"
#include "JoystickManagerSettings.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <memory>

namespace {
constexpr const char *deviceName = "Test Pad";
constexpr quint16 vendorId = 0x045E;
constexpr quint16 productId = 0x02FD;
} // namespace

class tst_JoystickSetupPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutDevice();
    void calibrateAndEnable();
    void buttonAssignment();
    void plugAndUnplugWithPageOpen();

private:
    QQuickItem *_item(const QString &name) const;
    bool _click(const QString &name);
    /// Opens the combo box's list and moves to `index` with the arrow keys, then Return.
    bool _chooseWithKeys(const QString &comboName, int index);
    bool _openJoystickPage();
    void _screenshot(const QString &name);
    /// True when `inner` lies within the box beside the monitors and that box ends before the
    /// raw channel monitor starts.
    bool _besideMonitor(const QString &inner) const;
    QString _text(const QString &name) const;
    /// Holds the sticks at these axis values until the calibration's instruction changes.
    bool _holdUntilNextStep(const QList<int> &axes);
    bool _attachDevice();

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    JoystickManager *_manager = nullptr;
    std::unique_ptr<VirtualJoystickDevice> _device;
};

QQuickItem *tst_JoystickSetupPage::_item(const QString &name) const
{
    return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name);
}

bool tst_JoystickSetupPage::_besideMonitor(const QString &inner) const
{
    QQuickItem *const box = _item(QStringLiteral("rcCalibration_additionalSetup"));
    QQuickItem *const monitor = _item(QStringLiteral("rcCalibration_monitor"));
    QQuickItem *const control = _item(inner);
    if (!box || !monitor || !control) {
        return false;
    }
    const auto inScene = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const QRectF boxRect = inScene(box);
    const QRectF controlRect = inScene(control);
    const QRectF monitorRect = inScene(monitor);
    if (controlRect.right() > boxRect.right() + 0.5 || boxRect.right() > monitorRect.left() + 0.5) {
        qWarning() << inner << controlRect << "box" << boxRect << "monitor" << monitorRect;
        return false;
    }
    return true;
}

QString tst_JoystickSetupPage::_text(const QString &name) const
{
    QQuickItem *item = _item(name);
    return item ? item->property("text").toString() : QString();
}

bool tst_JoystickSetupPage::_click(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&]() { return (item = _item(name)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool tst_JoystickSetupPage::_chooseWithKeys(const QString &comboName, int index)
{
    if (!_click(comboName)) {
        return false;
    }
    QQuickItem *combo = _item(comboName);
    QObject *popup = combo->property("popup").value<QObject *>();
    if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 10000)) {
        qWarning() << "list did not open:" << comboName;
        return false;
    }
    const int from = combo->property("currentIndex").toInt();
    for (int step = from; step != index; step += (index > from ? 1 : -1)) {
        QTest::keyClick(_window, index > from ? Qt::Key_Down : Qt::Key_Up);
    }
    QTest::keyClick(_window, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 10000);
}

bool tst_JoystickSetupPage::_openJoystickPage()
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    return _click(QStringLiteral("vehicleConfig_component_Joystick"));
}

void tst_JoystickSetupPage::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200); // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/joystick_setup_%1_%2.png").arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark")
                                                                                                                           : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

bool tst_JoystickSetupPage::_holdUntilNextStep(const QList<int> &axes)
{
    const QString before = _text(QStringLiteral("rcCalibration_status"));
    for (int axis = 0; axis < axes.size(); ++axis) {
        _device->setAxis(axis, axes.at(axis));
    }
    // The polling thread reports the held values on every cycle; the step moves on once they settle.
    return QTest::qWaitFor([&] { return _text(QStringLiteral("rcCalibration_status")) != before; }, 30000);
}

bool tst_JoystickSetupPage::_attachDevice()
{
    _device = std::make_unique<VirtualJoystickDevice>(deviceName, 5, 8, 0, vendorId, productId);
    return _device->attached();
}

void tst_JoystickSetupPage::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_JoystickSetupPage");
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1"); // only the test's virtual devices
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    JoystickManagerSettings *managerSettings = SettingsManager::instance()->joystickManagerSettings();
    managerSettings->activeJoystickName()->setRawValue(QString());
    managerSettings->joystickEnabledVehiclesIds()->setRawValue(QString());
    QSettings().remove(QStringLiteral("JoystickSettingsV2"));
    _manager = JoystickManager::instance();
    QVERIFY(_manager->init());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 1100);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 67;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_linked.start(options, QStringLiteral("Joystick page link")));
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    ScriptedVehicleParameters *params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 1);
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked.vehicle
                                 && MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
}

void tst_JoystickSetupPage::cleanupTestCase()
{
    _device.reset();
    if (_manager) {
        QTRY_COMPARE_WITH_TIMEOUT(_manager->joystickCount(), 0, 10000);
    }
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_JoystickSetupPage::withoutDevice()
{
    QVERIFY(_openJoystickPage());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_none")), 10000);
    QCOMPARE(_text(QStringLiteral("joystickPage_none")), QStringLiteral("No joysticks or gamepads detected."));
    QCOMPARE(_text(QStringLiteral("joystickPage_status")), QStringLiteral("No joystick detected"));
    QVERIFY(!_item(QStringLiteral("joystickPage_enable")));
    QVERIFY(!_item(QStringLiteral("rcCalibration_next")));
    _screenshot(QStringLiteral("no_device"));

    // A device plugged in while the page is open becomes the active joystick, shown at once as
    // one that needs calibration, and leaves again when it is pulled out.
    QVERIFY(_attachDevice());
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Needs calibration"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcCalibration_next")), 10000);
    _device.reset();
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("joystickPage_status")), QStringLiteral("No joystick detected"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_manager->joystickCount() == 0, 10000);
}

void tst_JoystickSetupPage::calibrateAndEnable()
{
    // Plugged in (away from the page): it becomes the active joystick.
    QMetaObject::invokeMethod(_window, "showFlyView");
    QVERIFY(_attachDevice());
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick(), 10000);
    QVERIFY(_openJoystickPage());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_enable")), 10000);
    QVERIFY(!_item(QStringLiteral("joystickPage_none")));
    QCOMPARE(_manager->activeJoystick()->name(), QString::fromLatin1(deviceName));
    QCOMPARE(_text(QStringLiteral("joystickPage_deviceId")), QStringLiteral("0x045E:0x02FD"));
    // SDL learns no connection from a virtual device.
    QCOMPARE(_text(QStringLiteral("joystickPage_connection")), QStringLiteral("Unknown"));
    QCOMPARE(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Needs calibration"));
    QCOMPARE(_text(QStringLiteral("joystickPage_calibrationState")), QStringLiteral("Requires Calibration"));
    QVERIFY(!_item(QStringLiteral("joystickPage_enable"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcCalibration_next")), 10000);
    _screenshot(QStringLiteral("uncalibrated"));

    // Drift: nothing at rest; a stick left off centre is named (numbered as in the raw channel
    // monitor) with its share of full travel.
    QVERIFY(_click(QStringLiteral("joystickPage_checkDrift")));
    QCOMPARE(_text(QStringLiteral("joystickPage_drift")), QStringLiteral("None at rest"));
    _device->setAxis(1, 16384);
    QVERIFY(QTest::qWaitFor([&] { return _click(QStringLiteral("joystickPage_checkDrift")) && _text(QStringLiteral("joystickPage_drift")) == QStringLiteral("Axis 2 50%"); },
                            10000));
    _screenshot(QStringLiteral("drift"));
    _device->setAxis(1, 0);
    QVERIFY(QTest::qWaitFor([&] { return _click(QStringLiteral("joystickPage_checkDrift")) && _text(QStringLiteral("joystickPage_drift")) == QStringLiteral("None at rest"); },
                            10000));

    // Axes 0 roll, 1 pitch (forward is negative), 2 yaw, 3 throttle (centred at rest), 4 unused.
    const QList<int> rest{0, 0, 0, 0, 0};
    const auto with = [&rest](int axis, int value) {
        QList<int> values = rest;
        values[axis] = value;
        return values;
    };
    QVERIFY(_click(QStringLiteral("rcCalibration_next"))); // "Calibrate"
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcCalibration_cancel")) && QuickItemProperty::of(_item(QStringLiteral("rcCalibration_cancel")), "enabled").toBool(), 10000);
    QVERIFY(!_item(QStringLiteral("rcCalibration_mode"))->isEnabled());
    _screenshot(QStringLiteral("calibrating"));
    const QString centreStep = _text(QStringLiteral("rcCalibration_status"));
    QVERIFY(_click(QStringLiteral("rcCalibration_next"))); // centred: the trims are taken
    QTRY_VERIFY_WITH_TIMEOUT(_text(QStringLiteral("rcCalibration_status")) != centreStep, 10000);
    QVERIFY(_holdUntilNextStep(with(3, 32767)));  // throttle up
    QVERIFY(_holdUntilNextStep(with(3, -32768))); // throttle down
    QVERIFY(_holdUntilNextStep(with(2, 32000)));  // yaw right
    QVERIFY(_holdUntilNextStep(with(2, -32000))); // yaw left
    QVERIFY(_holdUntilNextStep(with(0, 32767)));  // roll right
    QVERIFY(_holdUntilNextStep(with(0, -32768))); // roll left
    QVERIFY(_holdUntilNextStep(with(1, -32768))); // pitch forward
    QVERIFY(_holdUntilNextStep(with(1, 32767)));  // pitch back
    for (int axis = 0; axis < rest.size(); ++axis) {
        _device->setAxis(axis, 0);
    }
    QVERIFY(_click(QStringLiteral("rcCalibration_next"))); // save

    // Stored, and the page offers to fly the vehicle with it.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("popupDialog_title")), 10000);
    QCOMPARE(_text(QStringLiteral("popupDialog_title")), QStringLiteral("Enable Joystick"));
    QCOMPARE(_text(QStringLiteral("simpleMessageDialog_text")), QStringLiteral("%1 calibration is complete. Enable it now?").arg(QLatin1String(deviceName)));
    Joystick *joystick = _manager->activeJoystick();
    QVERIFY(joystick->settings()->calibrated()->rawValue().toBool());
    QCOMPARE(joystick->_getJoystickAxisForAxisFunction(Joystick::throttleFunction), 3);
    QVERIFY(!_manager->activeJoystickEnabledForActiveVehicle());
    _screenshot(QStringLiteral("enable_question"));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("popupDialog_title")), 10000);

    QVERIFY(_manager->activeJoystickEnabledForActiveVehicle());
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("joystickPage_enable")), "checked").toBool(), 10000);
    QVERIFY(_item(QStringLiteral("joystickPage_enable"))->isEnabled());
    QCOMPARE(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Calibrated"));
    QCOMPARE(_text(QStringLiteral("joystickPage_calibrationState")), QStringLiteral("Calibrated"));
    _screenshot(QStringLiteral("calibrated"));

    // Away from the page (which reads the device for its own display meanwhile) the sticks fly
    // the vehicle: full throttle arrives as MANUAL_CONTROL z = 1000.
    QMetaObject::invokeMethod(_window, "showFlyView");
    _device->setAxis(3, 32767);
    const auto fullThrottleSeen = [&] {
        for (const mavlink_message_t &message : _linked.scripted->received()) {
            if (message.msgid == MAVLINK_MSG_ID_MANUAL_CONTROL && mavlink_msg_manual_control_get_z(&message) == 1000) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fullThrottleSeen(), 15000);
    _device->setAxis(3, 0);
    QVERIFY(_openJoystickPage());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_enable")), 10000);

    // Unticking Enable with the pointer stops it again.
    QVERIFY(_click(QStringLiteral("joystickPage_enable")));
    QTRY_VERIFY_WITH_TIMEOUT(!_manager->activeJoystickEnabledForActiveVehicle(), 10000);
    QVERIFY(!_item(QStringLiteral("joystickPage_enable"))->property("checked").toBool());
}

void tst_JoystickSetupPage::buttonAssignment()
{
    QPointer<Joystick> joystick = _manager->activeJoystick();
    QVERIFY(joystick);
    QVERIFY(_click(QStringLiteral("joystickPage_buttonsTab")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickButtons_button")), 10000);

    const QStringList titles = joystick->assignableActionTitles();
    const int arm = titles.indexOf(QStringLiteral("Arm"));
    const int stepZoom = titles.indexOf(QStringLiteral("Step Zoom In"));
    QVERIFY(arm > 0 && stepZoom > 0);

    // Button 2: "Arm" is a single action, so no "Repeat".
    QVERIFY(_chooseWithKeys(QStringLiteral("joystickButtons_button"), 2));
    QVERIFY(_chooseWithKeys(QStringLiteral("joystickButtons_action"), arm));
    QTRY_COMPARE_WITH_TIMEOUT(joystick->buttonActions().value(2), QStringLiteral("Arm"), 10000);
    QVERIFY(!_item(QStringLiteral("joystickButtons_repeat"))->isEnabled());

    // Then "Step Zoom In", which repeats while held: "Repeat" can be ticked.
    QVERIFY(_chooseWithKeys(QStringLiteral("joystickButtons_action"), stepZoom));
    QTRY_COMPARE_WITH_TIMEOUT(joystick->buttonActions().value(2), QStringLiteral("Step Zoom In"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("joystickButtons_repeat")), "enabled").toBool(), 10000);
    QVERIFY(_click(QStringLiteral("joystickButtons_repeat")));
    QTRY_VERIFY_WITH_TIMEOUT(joystick->getButtonRepeat(2), 10000);
    QCOMPARE(joystick->buttonActions().value(0), joystick->noActionTitle());
    // The assignment box and the monitors beside it do not overlap, on either tab.
    QTRY_VERIFY_WITH_TIMEOUT(_besideMonitor(QStringLiteral("joystickButtons_repeat")), 10000);
    _screenshot(QStringLiteral("buttons"));
    QVERIFY(_click(QStringLiteral("joystickPage_settingsTab")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickSettings_advanced")), 10000);
    if (!_item(QStringLiteral("joystickSettings_advanced"))->property("checked").toBool()) {
        QVERIFY(_click(QStringLiteral("joystickSettings_advanced")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(_besideMonitor(QStringLiteral("joystickSettings_advanced")), 10000);
    _screenshot(QStringLiteral("settings"));
    QVERIFY(_click(QStringLiteral("joystickSettings_advanced")));
    QVERIFY(_click(QStringLiteral("joystickPage_buttonsTab")));

    // Unplugged and plugged in again (away from the page): a new device object reads the same
    // assignment back.
    QMetaObject::invokeMethod(_window, "showFlyView");
    _device.reset();
    QTRY_VERIFY_WITH_TIMEOUT(joystick.isNull(), 10000);
    QVERIFY(_attachDevice());
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick(), 10000);
    QVERIFY(_openJoystickPage());
    joystick = _manager->activeJoystick();
    QCOMPARE(joystick->buttonActions().value(2), QStringLiteral("Step Zoom In"));
    QVERIFY(joystick->getButtonRepeat(2));
    QVERIFY(joystick->settings()->calibrated()->rawValue().toBool());
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Calibrated"), 10000);
}

// The operator keeps the page open while pulling the device out and plugging it in again: the
// page follows both ways and the device comes back calibrated.
void tst_JoystickSetupPage::plugAndUnplugWithPageOpen()
{
    QVERIFY(_openJoystickPage());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_enable")), 10000);
    _device.reset();
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_none")) && _item(QStringLiteral("joystickPage_none"))->isVisible(), 10000);
    QCOMPARE(_text(QStringLiteral("joystickPage_status")), QStringLiteral("No joystick detected"));
    QVERIFY(_attachDevice());
    QTRY_VERIFY_WITH_TIMEOUT(_manager->activeJoystick(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Calibrated"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("joystickPage_enable")) && _item(QStringLiteral("joystickPage_enable"))->isVisible(), 10000);
    // Once more, quickly: out and in again before the page has settled.
    _device.reset();
    QVERIFY(_attachDevice());
    QTRY_COMPARE_WITH_TIMEOUT(_text(QStringLiteral("joystickPage_status")), QStringLiteral("Calibrated"), 10000);
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_JoystickSetupPage"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_JoystickSetupPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_JoystickSetupPage.moc"
