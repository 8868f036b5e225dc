// The vehicle configuration pages and the status drawer with four scripted vehicles at once
// (ArduPilot copter with an FTP server, PX4 copter, ArduSub submarine, a generic autopilot), under a virtual X server
// and driven by pointer clicks: the SYS_STATUS sensor list (an unknown bit shown as unknown), the
// radio and servo monitors, the submarine's frame, the calibration tiles (on the station's own
// sensors page, which the PX4 and ArduPilot pages replace), rate tuning (the rates
// the vehicle is asked for, gains put back from the view's clipboard, auto-tuning), the optical
// flow picture and the Files page with a downloaded archive. What each click sends is checked on
// the vehicle's side. The pictures of every page in both palettes are kept in the build folder
// ("screenshots").

#include "QuickItemProperty.h"
#include "QuickSettledClick.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MOXPalette.h"
#include "FTPManager.h"
#include "MOXTileNetworkAvailability.h"
#include "ParameterManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleSamples.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <memory>

class tst_VehicleSetupPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void statusDrawerListsSensors();
    void monitorPages_data();
    void monitorPages();
    void calibrationTiles();
    void rateTuning_data();
    void rateTuning();
    void autotuneStarts();
    void opticalFlowPage();
    void filesPageArchive();
    void scriptingPageButtonsStay();
    void sidebarListsEachPageOnce_data();
    void sidebarListsEachPageOnce();
    void overviewFollowsAVehicleConnectedWhileOpen();
    void pageFollowsTheActiveVehiclePastACalibration_data();
    void pageFollowsTheActiveVehiclePastACalibration();

private:
    struct TestVehicle {
        std::unique_ptr<ScriptedVehicle> scripted;
        ScriptedVehicleCommands *commands = nullptr;
        ScriptedVehicleParameters *params = nullptr;
        QPointer<Vehicle> vehicle;
    };

    QQuickItem *_item(const QString &name) const;
    bool _click(const QString &name);
    void _makeActive(TestVehicle &vehicle);
    bool _openPage(const QString &buttonName);
    void _screenshot(const QString &name);
    static QList<QPair<int, int>> _intervalRequests(const TestVehicle &vehicle);
    QStringList _sidebarTitles() const;

    QString _outputDir;
    QTemporaryDir _home;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    SharedLinkConfigurationPtr _config;
    TestVehicle _copter;  // ArduPilot, FTP server
    TestVehicle _px4;
    TestVehicle _sub;
    TestVehicle _generic;  // no setup plug-in pages: the station's own sensors page shows
};

QQuickItem *tst_VehicleSetupPages::_item(const QString &name) const
{
    const QList<QQuickItem *> items = _window->findChildren<QQuickItem *>(name);
    for (QQuickItem *item : items) {
        if (item->isVisible() && item->window() == _window) {
            return item;
        }
    }
    // Delegates of repeaters are children of the item tree only.
    std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
        if (!item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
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

bool tst_VehicleSetupPages::_click(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&]() { return (item = _item(name)) && item->isEnabled() && item->width() > 0; }, 10000)) {
        qWarning() << "nothing enabled to click:" << name;
        return false;
    }
    // Click where the item is drawn, not where it was before the last change (the sidebar is
    // rebuilt when the active vehicle changes; rows come and go with their parameters).
    QuickSettledClick::clickCentre(_window, item);
    return true;
}

void tst_VehicleSetupPages::_makeActive(TestVehicle &vehicle)
{
    MultiVehicleManager::instance()->setActiveVehicle(vehicle.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle.vehicle
                                 && MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
}

bool tst_VehicleSetupPages::_openPage(const QString &buttonName)
{
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    return _click(buttonName);
}

void tst_VehicleSetupPages::_screenshot(const QString &name)
{
    for (const MOXPalette::Theme theme : {MOXPalette::Dark, MOXPalette::Light}) {
        MOXPalette::setGlobalTheme(theme);
        QTest::qWait(200);  // one frame in the new colours
        const QImage image = _window->grabWindow();
        QVERIFY(image.save(_outputDir + QStringLiteral("/vehicle_setup_%1_%2.png").arg(name, theme == MOXPalette::Dark ? QStringLiteral("dark")
                                                                                                                           : QStringLiteral("light"))));
        QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

QList<QPair<int, int>> tst_VehicleSetupPages::_intervalRequests(const TestVehicle &vehicle)
{
    QList<QPair<int, int>> requests;
    for (const ScriptedVehicle::Command &command : vehicle.commands->received()) {
        if (command.command == MAV_CMD_SET_MESSAGE_INTERVAL) {
            requests.append({int(command.params[0]), int(command.params[1])});
        }
    }
    return requests;
}

QStringList tst_VehicleSetupPages::_sidebarTitles() const
{
    // The sidebar's entries: the overview, the setup plug-in's components, the fixed pages of a
    // connected vehicle and the special pages (sections under a component are not entries).
    static const QRegularExpression entryName(QStringLiteral("^vehicleConfig_(component_.+|\\w+Button)$"));
    QStringList titles;
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item->isVisible()) {
            return;
        }
        if (entryName.match(item->objectName()).hasMatch()) {
            titles.append(item->property("text").toString());
        }
        for (QQuickItem *child : item->childItems()) {
            collect(child);
        }
    };
    if (QQuickItem *root = _item(QStringLiteral("vehicleConfig_root"))) {
        collect(root);
    }
    return titles;
}

void tst_VehicleSetupPages::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_VehicleSetupPages");
    // The fly view's map is behind the pages: no tile is fetched from anywhere.
    MOXTileNetworkAvailability::setForced(false);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_home.path());
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    _config = VehicleTestSupport::connectUdp(QStringLiteral("Setup pages link"));
    QVERIFY(_config);
    const quint16 stationPort = static_cast<UDPConfiguration *>(_config.get())->localPort();
    struct VehicleRecipe {
        TestVehicle *vehicle;
        uint32_t systemId;
        uint8_t autopilot;
        uint8_t mavType;
        QList<ScriptedVehicleParameters::Param> params;
    };
    const QList<VehicleRecipe> recipes = {
        {&_copter, 61, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR,
         {{QStringLiteral("ATC_RAT_RLL_P"), MAV_PARAM_TYPE_REAL32, 0.135f, {}}, {QStringLiteral("ATC_RAT_RLL_I"), MAV_PARAM_TYPE_REAL32, 0.135f, {}},
          {QStringLiteral("ATC_RAT_RLL_D"), MAV_PARAM_TYPE_REAL32, 0.0036f, {}}, {QStringLiteral("ATC_RAT_PIT_P"), MAV_PARAM_TYPE_REAL32, 0.15f, {}},
          {QStringLiteral("ATC_RAT_PIT_I"), MAV_PARAM_TYPE_REAL32, 0.15f, {}}, {QStringLiteral("ATC_RAT_PIT_D"), MAV_PARAM_TYPE_REAL32, 0.004f, {}},
          {QStringLiteral("SCR_ENABLE"), MAV_PARAM_TYPE_INT8, 1, {}}}},
        {&_px4, 62, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR,
         {{QStringLiteral("MC_ROLLRATE_P"), MAV_PARAM_TYPE_REAL32, 0.15f, {}}, {QStringLiteral("MC_ROLLRATE_I"), MAV_PARAM_TYPE_REAL32, 0.2f, {}},
          {QStringLiteral("MC_PITCHRATE_P"), MAV_PARAM_TYPE_REAL32, 0.15f, {}}, {QStringLiteral("MC_PITCHRATE_I"), MAV_PARAM_TYPE_REAL32, 0.2f, {}},
          {QStringLiteral("MC_ROLLRATE_K"), MAV_PARAM_TYPE_REAL32, 1.0f, {}}, {QStringLiteral("MC_PITCHRATE_K"), MAV_PARAM_TYPE_REAL32, 1.0f, {}},
          // Airframe chosen and manual control over MAVLink: set up, so no "tasks remain" dialog covers the pages.
          {QStringLiteral("SYS_AUTOSTART"), MAV_PARAM_TYPE_INT32, 4001, {}}, {QStringLiteral("COM_RC_IN_MODE"), MAV_PARAM_TYPE_INT32, 1, {}}}},
        {&_sub, 63, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE, {{QStringLiteral("FRAME_CONFIG"), MAV_PARAM_TYPE_INT8, 1, {}}}},
        {&_generic, 64, MAV_AUTOPILOT_GENERIC, MAV_TYPE_QUADROTOR, {}},
    };
    for (const VehicleRecipe &recipe : recipes) {
        ScriptedVehicle::Options options;
        options.systemId = recipe.systemId;
        options.autopilot = recipe.autopilot;
        options.mavType = recipe.mavType;
        options.heartbeatIntervalMs = 500;
        options.telemetryRateHz = 5;
        TestVehicle &vehicle = *recipe.vehicle;
        vehicle.scripted = std::make_unique<ScriptedVehicle>(options);
        vehicle.commands = ScriptedVehicleCommands::install(*vehicle.scripted);
        (void) ScriptedVehicleMessages::install(*vehicle.scripted);
        ScriptedVehicleSamples::addSampleFiles(*ScriptedVehicleFtp::install(*vehicle.scripted));
        vehicle.params = ScriptedVehicleParameters::install(*vehicle.scripted);
        vehicle.params->addDefaultParameters(8);
        for (const ScriptedVehicleParameters::Param &param : recipe.params) {
            vehicle.params->addParameter(param.name, param.type, param.value);
        }
        QVERIFY(vehicle.scripted->startUdp(stationPort));
        vehicle.scripted->sendHeartbeat();
        const uint32_t systemId = recipe.systemId;
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(systemId), 10000);
        vehicle.vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
        vehicle.vehicle->parameterManager()->refreshAllParameters();
    }
    for (const VehicleRecipe &recipe : recipes) {
        QTRY_VERIFY_WITH_TIMEOUT(recipe.vehicle->vehicle->parameterManager()->parametersReady(), 45000);
    }
}

void tst_VehicleSetupPages::cleanupTestCase()
{
    for (TestVehicle *vehicle : {&_copter, &_px4, &_sub, &_generic}) {
        if (vehicle->scripted) {
            vehicle->scripted->stop();
        }
        vehicle->scripted.reset();
    }
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
    MOXTileNetworkAvailability::setForced(std::nullopt);
}

void tst_VehicleSetupPages::statusDrawerListsSensors()
{
    _makeActive(_copter);
    ScriptedVehicle::FlightState &flight = _copter.scripted->flightState();
    // Gyro failing, GPS working, magnetometer switched off, and a bit no sensor is named for.
    flight.sensorsPresent = 0x1 | 0x20 | 0x4 | 0x80000000u;
    flight.sensorsEnabled = 0x1 | 0x20 | 0x80000000u;
    flight.sensorsHealth = 0x20 | 0x4 | 0x80000000u;
    QTRY_COMPARE_WITH_TIMEOUT(_copter.vehicle->sensorsPresentBits(), int(flight.sensorsPresent), 10000);

    QMetaObject::invokeMethod(_window, "showFlyView");
    QVERIFY(_click(QStringLiteral("toolbar_mainStatusIndicator")));
    QVERIFY(_click(QStringLiteral("mainStatusOverallStatusTab")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("mainStatusSensorList")), 10000);
    const QStringList expectedNames = {QStringLiteral("Gyro"), QStringLiteral("GPS"), QStringLiteral("Unknown sensor"), QStringLiteral("Magnetometer")};
    const QStringList expectedStates = {QStringLiteral("Error"), QStringLiteral("Normal"), QStringLiteral("Normal"), QStringLiteral("Disabled")};
    for (int i = 0; i < expectedNames.count(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(_item(QStringLiteral("sysStatusSensorName_%1").arg(i))->property("text").toString(), expectedNames.at(i), 10000);
        QCOMPARE(_item(QStringLiteral("sysStatusSensorState_%1").arg(i))->property("text").toString(), expectedStates.at(i));
    }
    _screenshot(QStringLiteral("status_sensors"));

    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    flight.sensorsPresent = flight.sensorsEnabled = flight.sensorsHealth = 0x802F;
}

void tst_VehicleSetupPages::sidebarListsEachPageOnce_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QStringList>("listed");     // each exactly once
    QTest::addColumn<QStringList>("notListed");
    // ArduPilot's plug-in has its own radio, sensor and tuning pages; PX4's has its radio and
    // tuning pages, while its sensor page is the fixed one.
    QTest::newRow("ArduPilot copter") << QStringLiteral("copter")
                                      << QStringList{QStringLiteral("Radio"), QStringLiteral("Sensors"), QStringLiteral("Tuning"),
                                                     QStringLiteral("Tuning - Advanced"), QStringLiteral("Outputs"), QStringLiteral("Parameters")}
                                      << QStringList{};
    QTest::newRow("PX4 copter") << QStringLiteral("px4")
                                << QStringList{QStringLiteral("Radio"), QStringLiteral("Sensors"), QStringLiteral("PID Tuning"), QStringLiteral("Outputs"),
                                               QStringLiteral("Parameters")}
                                << QStringList{QStringLiteral("Tuning")};
    QTest::newRow("ArduSub") << QStringLiteral("sub") << QStringList{QStringLiteral("Radio"), QStringLiteral("Sensors"), QStringLiteral("Outputs")}
                             << QStringList{QStringLiteral("Tuning")};
}

void tst_VehicleSetupPages::sidebarListsEachPageOnce()
{
    QFETCH(QString, vehicle);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, notListed);
    TestVehicle &tested = vehicle == QLatin1String("copter") ? _copter : (vehicle == QLatin1String("px4") ? _px4 : _sub);
    _makeActive(tested);
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QTRY_VERIFY_WITH_TIMEOUT(_sidebarTitles().contains(QStringLiteral("Parameters")) && _sidebarTitles().contains(listed.first()), 10000);
    // The components arrive with the vehicle's parameters: wait for the last one listed.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(listed.cbegin(), listed.cend(), [this](const QString &title) { return _sidebarTitles().contains(title); }),
                             10000);
    const QStringList titles = _sidebarTitles();
    QSet<QString> seen;
    for (const QString &title : titles) {
        QVERIFY2(!seen.contains(title), qPrintable(QStringLiteral("listed twice: %1 (%2)").arg(title, titles.join(QStringLiteral(", ")))));
        seen.insert(title);
    }
    for (const QString &title : notListed) {
        QVERIFY2(!titles.contains(title), qPrintable(QStringLiteral("listed: %1 (%2)").arg(title, titles.join(QStringLiteral(", ")))));
    }
}

void tst_VehicleSetupPages::overviewFollowsAVehicleConnectedWhileOpen()
{
    // The configuration view is open and waiting when the vehicle's parameters arrive: the
    // overview shows its components, not the "no configuration" message.
    ScriptedVehicle::Options options;
    options.systemId = 65;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 5;
    TestVehicle late;
    late.scripted = std::make_unique<ScriptedVehicle>(options);
    late.commands = ScriptedVehicleCommands::install(*late.scripted);
    (void) ScriptedVehicleMessages::install(*late.scripted);
    late.params = ScriptedVehicleParameters::install(*late.scripted);
    late.params->addDefaultParameters(8);
    const auto stop = qScopeGuard([&late]() { late.scripted->stop(); });
    QVERIFY(late.scripted->startUdp(static_cast<UDPConfiguration *>(_config.get())->localPort()));
    late.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(65), 10000);
    late.vehicle = MultiVehicleManager::instance()->getVehicleById(65);
    MultiVehicleManager::instance()->setActiveVehicle(late.vehicle);
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QQuickItem *root = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((root = _item(QStringLiteral("vehicleConfig_root"))), 10000);
    QVERIFY(QMetaObject::invokeMethod(root, "showSummaryPanel"));
    QCOMPARE(root->property("currentPanel").toString(), QStringLiteral("summary"));
    QVERIFY(!late.vehicle->parameterManager()->parametersReady());

    late.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(late.vehicle->parameterManager()->parametersReady(), 45000);
    QQuickItem *loader = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((loader = _item(QStringLiteral("vehicleConfig_panelLoader")))
                                 && loader->property("source").toString().endsWith(QStringLiteral("VehicleSummary.qml")), 10000);
    QQuickItem *message = _item(QStringLiteral("vehicleConfig_panelMessage"));
    QVERIFY2(!message || message->property("text").toString().isEmpty(),
             qPrintable(message ? message->property("text").toString() : QString()));
    MultiVehicleManager::instance()->setActiveVehicle(_copter.vehicle);
}

void tst_VehicleSetupPages::pageFollowsTheActiveVehiclePastACalibration_data()
{
    QTest::addColumn<bool>("linkLost"); ///< else another vehicle is simply made active
    QTest::newRow("another vehicle made active") << false;
    QTest::newRow("link lost, the vehicle removed, another active") << true;
}

void tst_VehicleSetupPages::pageFollowsTheActiveVehiclePastACalibration()
{
    // An ArduPilot copter's accelerometer calibration under way (the page blocks navigation);
    // then the copter is no longer the active vehicle. The view follows the active vehicle: the
    // calibration page of the vehicle before goes, whatever it blocked. A copter that is to go
    // away has a link of its own.
    QFETCH(bool, linkLost);
    const uint32_t systemId = 67;
    VehicleTestSupport::LinkedVehicle own;
    const auto stop = qScopeGuard([&own]() {
        if (own.scripted) {
            own.scripted->stop();
        }
        if (own.vehicle && own.vehicle->vehicleLinkManager()->primaryLink()) {
            LinkManager::instance()->disconnectLink(own.vehicle->vehicleLinkManager()->primaryLink().get());
        }
    });
    TestVehicle calibrating;
    if (linkLost) {
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
        options.mavType = MAV_TYPE_QUADROTOR;
        options.heartbeatIntervalMs = 500;
        options.telemetryRateHz = 5;
        QVERIFY(own.start(options, QStringLiteral("Calibrating vehicle link"), [](ScriptedVehicle &scripted) {
            (void) ScriptedVehicleCommands::install(scripted);
            (void) ScriptedVehicleMessages::install(scripted);
            ScriptedVehicleParameters::install(scripted)->addDefaultParameters(8);
            VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
        }));
        own.vehicle->parameterManager()->refreshAllParameters();
        QTRY_VERIFY_WITH_TIMEOUT(own.vehicle->parameterManager()->parametersReady(), 45000);
        calibrating.vehicle = own.vehicle;
    } else {
        calibrating.vehicle = _copter.vehicle;
    }
    _makeActive(calibrating);

    QVERIFY(_openPage(QStringLiteral("vehicleConfig_component_Sensors")));
    QVERIFY(_click(QStringLiteral("apmSensors_accel")));
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QQuickItem *root = _item(QStringLiteral("vehicleConfig_root"));
    QVERIFY(root);
    QObject *globals = _window->findChild<QObject *>(QStringLiteral("globals"));
    QVERIFY(globals);
    QTRY_COMPARE_WITH_TIMEOUT(globals->property("navigationBlockedReason").toString(),
                              QStringLiteral("Complete or cancel the current calibration first"), 10000);
    QCOMPARE(root->property("currentPanel").toString(), QStringLiteral("Sensors"));

    const uint gone = calibrating.vehicle->id();
    if (linkLost) {
        // The vehicle falls silent and its link is closed: it is removed, and the first vehicle
        // left becomes the active one.
        own.scripted->stop();
        LinkManager::instance()->disconnectLink(own.vehicle->vehicleLinkManager()->primaryLink().get());
        QTRY_VERIFY_WITH_TIMEOUT(!MultiVehicleManager::instance()->getVehicleById(systemId), 10000);
    } else {
        MultiVehicleManager::instance()->setActiveVehicle(_sub.vehicle);
    }
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle()
                                 && MultiVehicleManager::instance()->activeVehicle()->id() != gone
                                 && MultiVehicleManager::instance()->parameterReadyVehicleAvailable(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(root->property("currentPanel").toString(), QStringLiteral("summary"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_item(QStringLiteral("apmSensorsPage")), 10000);
    QCOMPARE(globals->property("navigationBlockedReason").toString(), QString());
    QQuickItem *loader = _item(QStringLiteral("vehicleConfig_panelLoader"));
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(loader->property("source").toString().endsWith(QStringLiteral("VehicleSummary.qml")), 10000);
    MultiVehicleManager::instance()->setActiveVehicle(_copter.vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _copter.vehicle, 10000);
}

void tst_VehicleSetupPages::monitorPages_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::newRow("ArduPilot copter") << QStringLiteral("copter");
    QTest::newRow("PX4 copter") << QStringLiteral("px4");
    QTest::newRow("ArduSub") << QStringLiteral("sub");
}

void tst_VehicleSetupPages::monitorPages()
{
    QFETCH(QString, vehicle);
    TestVehicle &tested = vehicle == QLatin1String("copter") ? _copter : (vehicle == QLatin1String("px4") ? _px4 : _sub);
    _makeActive(tested);

    // Radio: one bar per channel in use, its indicator where the channel's value is.
    // The monitor follows the values clamped to 1000..2000.
    tested.scripted->flightState().rcChannels = {1500, 1500, 1100, 1500, 2200, 800};
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    if (&tested != &_sub) {
        // The setup plug-in's own radio page (calibration and its channel monitor) takes the
        // plain monitor's place: "Radio" is listed once.
        QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_component_Radio")), 10000);
        QVERIFY(!_item(QStringLiteral("vehicleConfig_radioButton")));
        QVERIFY(_click(QStringLiteral("vehicleConfig_component_Radio")));
        QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("channelMonitor_row5")) && !_item(QStringLiteral("channelMonitor_row6")), 30000);
        const auto rowValue = [this](int row) {
            QQuickItem *item = _item(QStringLiteral("channelMonitor_row%1").arg(row));
            return item ? item->property("value").toInt() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(2), 1100, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(4), 2000, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rowValue(5), 1000, 10000);
    } else {
        // Without a radio page of the setup plug-in (a submarine has none) the plain monitor is
        // offered.
        QVERIFY(_click(QStringLiteral("vehicleConfig_radioButton")));
        QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("rcChannelMonitor_6")) && !_item(QStringLiteral("rcChannelMonitor_7")), 10000);
        const auto indicatorFraction = [this](const QString &row, const QString &indicatorName) {
            QQuickItem *rowItem = _item(row);
            QQuickItem *indicator = rowItem ? rowItem->findChild<QQuickItem *>(indicatorName) : nullptr;
            if (!indicator || !indicator->parentItem() || indicator->parentItem()->width() <= 0) {
                return -1.0;
            }
            return (indicator->x() + indicator->width() / 2) / indicator->parentItem()->width();
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(indicatorFraction(QStringLiteral("rcChannelMonitor_3"), QStringLiteral("rcChannelMonitor_indicator")) - 300.0 / 1400.0) < 0.01, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(indicatorFraction(QStringLiteral("rcChannelMonitor_5"), QStringLiteral("rcChannelMonitor_indicator")) - 1200.0 / 1400.0) < 0.01, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(indicatorFraction(QStringLiteral("rcChannelMonitor_6"), QStringLiteral("rcChannelMonitor_indicator")) - 200.0 / 1400.0) < 0.01, 10000);
    }
    _screenshot(QStringLiteral("radio_") + vehicle);
    tested.scripted->flightState().rcChannels = {1500, 1500, 1100, 1500, 1800, 1000, 1500, 1500};

    // Outputs: the four motors of the scripted vehicle, disarmed at 1000.
    QVERIFY(_click(QStringLiteral("vehicleConfig_outputsButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("servoOutputMonitor_4")) && !_item(QStringLiteral("servoOutputMonitor_5")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_item(QStringLiteral("servoOutputMonitor_1"))->findChild<QQuickItem *>(QStringLiteral("servoOutputMonitor_value"))
                                  ->property("text").toString(),
                              QStringLiteral("1000"), 10000);
    // The submarine's frame picture (FRAME_CONFIG 1: vectored); other vehicles show none.
    if (&tested == &_sub) {
        QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("apmSubMotorDisplay_image")), 10000);
        QQuickItem *image = _item(QStringLiteral("apmSubMotorDisplay_image"));
        QCOMPARE(image->property("source").toUrl(), QUrl(QStringLiteral("qrc:///qmlimages/Frames/Vectored.png")));
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, 10000);  // Image.Ready
    } else {
        QVERIFY(!_item(QStringLiteral("apmSubMotorDisplay_image")));
    }
    _screenshot(QStringLiteral("outputs_") + vehicle);
}

void tst_VehicleSetupPages::calibrationTiles()
{
    // PX4 and ArduPilot vehicles have their own sensors page in place of this one.
    _makeActive(_generic);
    QVERIFY(_openPage(QStringLiteral("vehicleConfig_sensorsButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleSensorsPage_side_down")), 10000);
    const auto state = [this](const char *side) {
        QQuickItem *tile = _item(QStringLiteral("vehicleSensorsPage_side_%1").arg(QLatin1String(side)));
        return tile ? tile->property("calState").toInt() : -1;
    };
    QCOMPARE(state("down"), 0);  // Idle
    ScriptedVehicle &scripted = *_generic.scripted;
    scripted.sendStatusText(QStringLiteral("[cal] calibration started: 2 accel"));
    scripted.sendStatusText(QStringLiteral("[cal] pending: back front left right up down"));
    QTRY_COMPARE_WITH_TIMEOUT(state("up"), 1, 10000);  // Incomplete
    scripted.sendStatusText(QStringLiteral("[cal] down orientation detected"));
    QTRY_COMPARE_WITH_TIMEOUT(state("down"), 2, 10000);  // InProgress
    _screenshot(QStringLiteral("sensors_calibrating"));
    scripted.sendStatusText(QStringLiteral("[cal] down side done, rotate to a different side"));
    QTRY_COMPARE_WITH_TIMEOUT(state("down"), 3, 10000);  // Completed
    QCOMPARE(state("left"), 1);
    QQuickItem *tile = _item(QStringLiteral("vehicleSensorsPage_side_down"));
    QCOMPARE(tile->property("color").value<QColor>(), QColor(QStringLiteral("green")));
    scripted.sendStatusText(QStringLiteral("[cal] calibration done: accel"));
    QTRY_COMPARE_WITH_TIMEOUT(state("left"), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("sysStatusSensorName_0")), 10000);
}

void tst_VehicleSetupPages::rateTuning_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("tuningView");
    QTest::addColumn<QString>("pitchGain");
    QTest::addColumn<bool>("raisesRates");
    // ArduPilot's advanced tuning charts the rates the vehicle sends anyway; PX4's rate tab asks
    // for the rate telemetry at 100 Hz.
    QTest::newRow("ArduPilot") << QStringLiteral("copter") << QStringLiteral("Tuning - Advanced") << QStringLiteral("apmAdvancedTuning_pidTuning")
                               << QStringLiteral("ATC_RAT_PIT_P") << false;
    QTest::newRow("PX4") << QStringLiteral("px4") << QStringLiteral("PID Tuning") << QStringLiteral("pidTuning_CopterRate")
                         << QStringLiteral("MC_PITCHRATE_K") << true;
}

void tst_VehicleSetupPages::rateTuning()
{
    QFETCH(QString, vehicle);
    QFETCH(QString, component);
    QFETCH(QString, tuningView);
    QFETCH(QString, pitchGain);
    QFETCH(bool, raisesRates);
    TestVehicle &tested = vehicle == QLatin1String("copter") ? _copter : _px4;
    _makeActive(tested);
    tested.commands->clearScripts();
    const int requestsBefore = int(_intervalRequests(tested).count());

    // Opening the page sets the tuning telemetry (PX4: the rates at 100 Hz, one message after the other).
    QVERIFY(_openPage(QStringLiteral("vehicleConfig_component_") + component));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_chart")), 30000);
    QCOMPARE(tested.vehicle->pidTuningTelemetryMode(), raisesRates ? Vehicle::ModeRateAndAttitude : Vehicle::ModeDisabled);
    // The requests the vehicle got last (the page may be made more than once while it opens).
    const auto lastRequests = [&tested, requestsBefore]() {
        const QList<QPair<int, int>> requests = _intervalRequests(tested).mid(requestsBefore);
        return requests.size() >= 2 ? requests.mid(requests.size() - 2) : requests;
    };
    if (raisesRates) {
        QTRY_COMPARE_WITH_TIMEOUT(lastRequests(),
                                  (QList<QPair<int, int>>{{MAVLINK_MSG_ID_ATTITUDE_TARGET, 10000}, {MAVLINK_MSG_ID_ATTITUDE_QUATERNION, 10000}}), 15000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("pidTuning_chartTitle")), "text").toString().startsWith(QStringLiteral("Roll")), 10000);

    // A rocking vehicle: the attitude messages draw its roll rate and the target's.
    tested.scripted->setArmed(true);
    QObject *tuning = _item(tuningView);
    QVERIFY(tuning);
    const auto points = [tuning](quint32 series) {
        return tuning->property("_series").value<QJSValue>().property(series).property(QStringLiteral("count")).toInt();
    };
    // (The setpoint comes with the raised attitude-target messages only.)
    QTRY_VERIFY_WITH_TIMEOUT(points(0) > 20 && (!raisesRates || points(1) > 20), 30000);
    QObject *valueAxis = tuning->property("valueAxis").value<QObject *>();
    if (raisesRates) {
        QVERIFY(valueAxis->property("max").toDouble() > valueAxis->property("min").toDouble());
    }
    _screenshot(QStringLiteral("tuning_") + vehicle);
    tested.scripted->setArmed(false);

    // The pitch axis shows its own gains.
    QVERIFY(_click(QStringLiteral("pidTuning_axisButton_Pitch")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("pidTuning_slider_") + pitchGain), 10000);
    QVERIFY(_item(QStringLiteral("pidTuning_chartTitle"))->property("text").toString().startsWith(QStringLiteral("Pitch")));
    const QString rollGain = QString(pitchGain).replace(QLatin1String("PITCH"), QLatin1String("ROLL")).replace(QLatin1String("_PIT_"), QLatin1String("_RLL_"));
    QVERIFY(tested.vehicle->parameterManager()->parameterExists(ParameterManager::defaultComponentId, rollGain));
    QVERIFY(!_item(QStringLiteral("pidTuning_slider_") + rollGain));

    // A gain changed elsewhere is put back from the view's clipboard.
    Fact *gain = tested.vehicle->parameterManager()->getParameter(ParameterManager::defaultComponentId, pitchGain);
    const double saved = gain->rawValue().toDouble();
    gain->setRawValue(0.3);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tested.params->value(pitchGain).toDouble() - 0.3) < 1e-4, 10000);
    QVERIFY(_click(QStringLiteral("pidTuning_restoreFromClipboard")));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(tested.params->value(pitchGain).toDouble() - saved) < 1e-4, 10000);

    // Leaving the page puts the rates back.
    QVERIFY(_click(QStringLiteral("vehicleConfig_outputsButton")));
    QTRY_COMPARE_WITH_TIMEOUT(tested.vehicle->pidTuningTelemetryMode(), Vehicle::ModeDisabled, 10000);
    if (raisesRates) {
        QTRY_COMPARE_WITH_TIMEOUT(lastRequests(),
                                  (QList<QPair<int, int>>{{MAVLINK_MSG_ID_ATTITUDE_QUATERNION, 0}, {MAVLINK_MSG_ID_ATTITUDE_TARGET, 0}}), 15000);
    } else {
        QCOMPARE(_intervalRequests(tested).mid(requestsBefore), (QList<QPair<int, int>>{}));
    }
}

void tst_VehicleSetupPages::autotuneStarts()
{
    _makeActive(_px4);
    QVERIFY(_openPage(QStringLiteral("vehicleConfig_component_PID Tuning")));
    QVERIFY(_click(QStringLiteral("pidTuning_useAutoTuning")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("autotuneUI_start")), 10000);
    // Only in flight.
    QVERIFY(!_item(QStringLiteral("autotuneUI_start"))->isEnabled());
    ScriptedVehicle &scripted = *_px4.scripted;
    scripted.setArmed(true);
    scripted.flightState().targetRelativeAltitude = 20.0;
    scripted.flightState().relativeAltitude = 10.0;
    QTRY_VERIFY_WITH_TIMEOUT(_px4.vehicle->airborne(), 10000);

    // A setup page whose component forbids changes in flight is locked now.
    QQmlComponent lockComponent(_engine.get());
    lockComponent.setData("import QtQuick\nimport Aerivon.Controls\nItem {\n"
                          "  property var vehicleComponent: ({ name: \"Test\", description: \"A page\", allowSetupWhileArmed: true,"
                          " allowSetupWhileFlying: false })\n"
                          "  SetupPage { objectName: \"lockTestPage\"; width: 400; height: 300; pageComponent: Component { Item {} } }\n}",
                          QUrl());
    std::unique_ptr<QObject> lockHolder(lockComponent.create());
    QVERIFY2(lockHolder, qPrintable(lockComponent.errorString()));
    QObject *lockPage = lockHolder->findChild<QObject *>(QStringLiteral("lockTestPage"));
    QVERIFY(lockPage);
    QTRY_VERIFY(lockPage->property("_lockedFlying").toBool());
    QVERIFY(!lockPage->property("_lockedArmed").toBool());
    lockHolder.reset();

    QVERIFY(_click(QStringLiteral("autotuneUI_start")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("popupDialog_acceptButton")), 10000);
    QVERIFY(_item(QStringLiteral("popupDialog_content")));
    _screenshot(QStringLiteral("autotune_question"));
    QCOMPARE(_px4.commands->receivedCount(MAV_CMD_DO_AUTOTUNE_ENABLE), 0);
    QVERIFY(_click(QStringLiteral("popupDialog_acceptButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_px4.commands->receivedCount(MAV_CMD_DO_AUTOTUNE_ENABLE) >= 1, 10000);
    QCOMPARE(_px4.commands->lastReceived(MAV_CMD_DO_AUTOTUNE_ENABLE).params[0], 1.0f);

    scripted.setArmed(false);
    scripted.flightState().targetRelativeAltitude = 0.0;
    scripted.flightState().relativeAltitude = 0.0;
    QTRY_VERIFY_WITH_TIMEOUT(!_px4.vehicle->armed(), 10000);
    QVERIFY(_click(QStringLiteral("vehicleConfig_component_Radio")));
}

void tst_VehicleSetupPages::opticalFlowPage()
{
    _makeActive(_sub);
    QMetaObject::invokeMethod(_window, "showVehicleConfig");
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleConfig_radioButton")), 10000);
    // The page is offered once the first picture has arrived.
    QVERIFY(!_item(QStringLiteral("vehicleConfig_flowButton")));
    _sub.scripted->sendImage(MAVLINK_DATA_STREAM_IMG_RAW8U, 64, 48, ScriptedVehicleSamples::flowImage(64, 48, 0));
    QVERIFY(_click(QStringLiteral("vehicleConfig_flowButton")));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFlowPage_image")), "status").toInt(), 1, 10000);
    QCOMPARE(_item(QStringLiteral("vehicleFlowPage_image"))->property("sourceSize").toSize(), QSize(64, 48));
    _sub.scripted->sendImage(MAVLINK_DATA_STREAM_IMG_RAW8U, 64, 48, ScriptedVehicleSamples::flowImage(64, 48, 1));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFlowPage_count")), "text").toString(), QStringLiteral("Pictures received: 2"), 10000);
    QCOMPARE(_item(QStringLiteral("vehicleFlowPage_image"))->property("source").toUrl(), QUrl(QStringLiteral("image://MOXImages/63/2")));
    _screenshot(QStringLiteral("optical_flow"));
}

void tst_VehicleSetupPages::filesPageArchive()
{
    _makeActive(_copter);
    // A vehicle that does not answer at first: the listing fails and says so.
    auto *server = _copter.scripted->findChild<ScriptedVehicleFtp *>();
    FTPManager *ftp = _copter.vehicle->ftpManager();
    server->silent = true;
    ftp->setAckTimeout(200);
    const auto answering = qScopeGuard([server, ftp]() {
        server->silent = false;
        ftp->setAckTimeout(FTPManager::ackTimeoutMs);
    });
    QVERIFY(_openPage(QStringLiteral("vehicleConfig_filesButton")));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleFiles_list")), 10000);
    // Meanwhile the bar shows a wait, not an empty 0 %.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleFiles_progress")) && _item(QStringLiteral("vehicleFiles_progress"))->isVisible(), 10000);
    QVERIFY(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_progress")), "indeterminate").toBool());
    // The buttons stay where the operator's pointer rests while the listing runs and once it
    // ends (the Cancel that comes and goes with it moves none of them).
    const auto centre = [this](QQuickItem *item) {
        QuickSettledClick::settle(_window);  // where the next layout pass puts it
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    };
    QQuickItem *uploadButton = nullptr;
    std::function<void(QQuickItem *)> findUpload = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->inherits("QQuickAbstractButton") && child->property("text").toString() == QLatin1String("Upload...")) {
                uploadButton = child;
            }
            findUpload(child);
        }
    };
    findUpload(_item(QStringLiteral("vehicleFiles")));
    QVERIFY(uploadButton);
    const QPointF uploadPlace = centre(uploadButton);
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_status")), "text").toString(),
                              QStringLiteral("List directory failed"), 20000);
    // Answering again: a refresh lists the folder, and the old failure is gone.
    server->silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleFiles_refresh"))->isEnabled(), 10000);
    QCOMPARE(centre(uploadButton), uploadPlace);
    QVERIFY(_click(QStringLiteral("vehicleFiles_refresh")));

    // Into the logs folder, then the archive's Download button.
    const auto row = [this](const QString &text) -> QQuickItem * {
        std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *child : item->childItems()) {
                if (!child->isVisible()) {
                    continue;
                }
                if (child->inherits("QQuickText") && child->property("text").toString().endsWith(text)) {
                    return child;
                }
                if (QQuickItem *found = search(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        QQuickItem *list = _item(QStringLiteral("vehicleFiles_list"));
        return list ? search(list) : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("logs/")), 15000);
    QCOMPARE(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_status")), "text").toString(), QString());
    QQuickItem *logs = row(QStringLiteral("logs/"));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, logs->mapToScene(QPointF(logs->width() / 2, logs->height() / 2)).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_path")), "text").toString(), QStringLiteral("/logs"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("flight_logs.tar")), 15000);
    const auto archiveButton = [&row](const QString &text) -> QQuickItem * {
        QQuickItem *label = row(QStringLiteral("flight_logs.tar"));
        if (!label) {
            return nullptr;
        }
        for (QQuickItem *child : label->parentItem()->childItems()) {
            if (child->property("text").toString() == text) {
                return child;
            }
        }
        return nullptr;
    };
    QVERIFY(archiveButton(QStringLiteral("Download")));
    // Where the operator's pointer rests: what the page adds while a transfer runs or once it
    // ends (the bar, the message, the downloaded archive) does not slide another button under it.
    const QPointF downloadPlace = centre(archiveButton(QStringLiteral("Download")));

    // Upload: the button opens the chooser, the name is typed and Return answers; once the
    // folder is listed again the keys go to the button that opened the chooser.
    QFile local(QDir(_home.path()).filePath(QStringLiteral("upme.txt")));
    QVERIFY(local.open(QIODevice::WriteOnly));
    local.write("uploaded\n");
    local.close();
    QuickSettledClick::clickCentre(_window, uploadButton);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("filePicker_name")) && _item(QStringLiteral("filePicker_name"))->hasActiveFocus(), 10000);
    for (const char key : QByteArrayLiteral("upme.txt")) {
        QTest::keyClick(_window, key);
    }
    QTest::keyClick(_window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_status")), "text").toString(), QStringLiteral("Uploaded /logs/upme.txt"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("upme.txt")) && archiveButton(QStringLiteral("Download")) && archiveButton(QStringLiteral("Download"))->isEnabled(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(_window->activeFocusItem(), uploadButton, 10000);
    QCOMPARE(centre(archiveButton(QStringLiteral("Download"))), downloadPlace);

    // Download by pointer, then again from the keyboard: the pressed button keeps its place and the keys.
    QQuickItem *download = archiveButton(QStringLiteral("Download"));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, downloadPlace.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("vehicleFiles_browseArchive")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(download->isEnabled(), 10000);
    QCOMPARE(_window->activeFocusItem(), download);
    QCOMPARE(centre(download), downloadPlace);
    const int opened = server->requestCount(MavlinkFTP::kCmdOpenFileRO);
    QTest::keyClick(_window, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount(MavlinkFTP::kCmdOpenFileRO) > opened && download->isEnabled(), 20000);
    QCOMPARE(_window->activeFocusItem(), download);
    QCOMPARE(centre(download), downloadPlace);

    // The archive is looked into (its entries open without moving the buttons that opened them)
    // and extracted next to the download.
    const QPointF browsePlace = centre(_item(QStringLiteral("vehicleFiles_browseArchive")));
    QVERIFY(_click(QStringLiteral("vehicleFiles_browseArchive")));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_archiveList")), "count").toInt(), 2, 10000);
    QCOMPARE(centre(_item(QStringLiteral("vehicleFiles_browseArchive"))), browsePlace);
    _screenshot(QStringLiteral("files_archive"));
    QVERIFY(_click(QStringLiteral("vehicleFiles_extractArchive")));
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_item(QStringLiteral("vehicleFiles_status")), "text").toString().startsWith(QStringLiteral("Extracted into")), 20000);
    QVERIFY(QFile::exists(QDir(_home.path()).filePath(QStringLiteral("logs/flight1.log"))));
    QCOMPARE(_copter.scripted->findChild<ScriptedVehicleFtp *>()->requestCount(MavlinkFTP::kCmdOpenFileRO) >= 1, true);
}

void tst_VehicleSetupPages::scriptingPageButtonsStay()
{
    _makeActive(_copter);
    auto *server = _copter.scripted->findChild<ScriptedVehicleFtp *>();
    server->files.insert(QStringLiteral("/APM/scripts/blink.lua"), QByteArrayLiteral("function update() return update, 500 end\nreturn update()\n"));
    QVERIFY(_openPage(QStringLiteral("vehicleConfig_component_Scripting")));
    const QString hello = QStringLiteral("scripting_script_hello.lua");
    const QString blink = QStringLiteral("scripting_script_blink.lua");
    QTRY_VERIFY_WITH_TIMEOUT(_item(hello) && _item(blink) && _item(hello)->isEnabled(), 20000);
    const auto centre = [this](const QString &name) {
        QuickSettledClick::settle(_window);  // where the next layout pass puts it
        QQuickItem *item = _item(name);
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF(-1, -1);
    };
    const QPointF helloPlace = centre(hello);
    const QPointF blinkPlace = centre(blink);

    // Checking a script grows its download and delete icons beside it; the script's button stays
    // under the pointer, so a second click unchecks it rather than opening a dialog.
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, helloPlace.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_item(hello)->property("checked").toBool(), 10000);
    QCOMPARE(centre(hello), helloPlace);
    QCOMPARE(centre(blink), blinkPlace);
    _screenshot(QStringLiteral("scripting"));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, helloPlace.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!_item(hello)->property("checked").toBool(), 10000);

    // A status of several lines (a long error or path) moves no button either.
    QQuickItem *status = _item(QStringLiteral("scripting_status"));
    QVERIFY(status);
    status->setProperty("text", QString(QStringLiteral("Download failed: ") + QStringLiteral("/a/long/folder/name").repeated(30)));
    QCOMPARE(centre(hello), helloPlace);
    _screenshot(QStringLiteral("scripting_status"));
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    // The tuning chart is a Qt Charts view, which needs the widgets application.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_VehicleSetupPages"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_VehicleSetupPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VehicleSetupPages.moc"
