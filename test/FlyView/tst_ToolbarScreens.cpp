// The fly view's toolbar and guided tools used as an operator uses them: real pointer and key
// events on the main window under a virtual X server, with scripted vehicles (ArduPilot, a PX4
// VTOL, three at once). What a control sends is checked on the vehicle's side; the pictures of
// the vehicle selector, the status badges and the battery and GPS pages are kept in both palettes
// (<build>/screenshots).

#include "FuzzyTryCompare.h"
#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "BatteryIndicatorSettings.h"
#include "GPSManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverFactGroup.h"
#include "MOXPalette.h"
#include "MavlinkActionsSettings.h"
#include "MavlinkSettings.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "RTKSettings.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFirmware.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "SettingsManager.h"
#include "TelemetryListModels.h"
#include "Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <memory>
#include <vector>

using ScreenshotTestSupport::distinctColors;

class tst_ToolbarScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void offlineStatusDrawer();
    void gpsPageFollowsTheStationReceiver();
    void arduPilotBadgesAndCommands();
    void batteryAndGpsPages();
    void guidedTools();
    void px4VtolTransition();
    void threeVehicles();

private:
    // Visible items of the window and of its popups (the overlay is a child of the content item).
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    QQuickItem *_item(const char *name) const { return _item(QLatin1String(name)); }
    /// The voltage of the first battery as the toolbar's battery indicator last read it (NaN when none).
    double _shownBatteryVoltage() const
    {
        QQuickItem *indicator = _item("toolbar_batteryIndicator");
        const QVariantList readings = indicator ? indicator->property("_readings").value<QJSValue>().toVariant().toList() : QVariantList();
        return readings.isEmpty() ? qQNaN() : qRound(readings.first().toMap().value(QStringLiteral("voltage")).toDouble() * 100) / 100.0;
    }
    QString _text(const char *name) const
    {
        QQuickItem *item = _item(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    QPoint _centre(QQuickItem *item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    void _click(const char *name)
    {
        QQuickItem *item = _item(name);
        QVERIFY2(item, name);
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, _centre(item));
    }
    // A press held until `done` holds (a press-and-hold button has acted), then let go.
    template<typename Done>
    void _hold(const char *name, Done done)
    {
        QQuickItem *item = _item(name);
        QVERIFY2(item, name);
        const QPoint at = _centre(item);
        QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, at);
        const bool happened = QTest::qWaitFor(done, 15000);
        QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2(happened, name);
    }
    void _typeInto(const char *name, const QString &text)
    {
        _click(name);
        QQuickItem *field = _item(name);
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(_window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar character : text) {
            QTest::keyClick(_window, character.toLatin1());
        }
        QTest::keyClick(_window, Qt::Key_Return);
    }
    // The drawer's expand button sits on the drawer's corner: pressed where it lies over the drawer.
    void _expandDrawer()
    {
        QQuickItem *button = _item("indicatorDrawer_expandButton");
        QVERIFY(button);
        const QPoint at = button->mapToScene(QPointF(button->width() * 0.7, button->height() * 0.75)).toPoint();
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(!_item("indicatorDrawer_expandButton"));
    }
    void _closeDrawer()
    {
        QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
        QTRY_VERIFY(!_item("indicatorDrawerLoader"));
    }
    bool _save(const QString &name)
    {
        QTest::qWait(300);  // the picture only, nothing is judged by time
        const QImage image = _window->grabWindow();
        return distinctColors(image) > 20 && image.save(_outputDir + QLatin1Char('/') + name);
    }
    // The drawer lies inside the window and no text of the page runs under a field or off the page.
    QString _drawerProblems() const;

    struct Linked {
        SharedLinkConfigurationPtr config;
        std::unique_ptr<ScriptedVehicle> scripted;
        ScriptedVehicleCommands *commands = nullptr;
        ScriptedVehicleParameters *parameters = nullptr;
        ScriptedVehicleFirmware *firmware = nullptr;
        QPointer<Vehicle> vehicle;
    };
    std::unique_ptr<Linked> _connect(uint32_t systemId, uint8_t autopilot, uint8_t mavType, const std::function<void(Linked &)> &prepare = {});
    QObject *_guided() const { return _item("mainView_fly") ? _window->findChild<QObject *>(QStringLiteral("guidedActionsController")) : nullptr; }

    QString _outputDir;
    QTemporaryDir _savePath;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    std::vector<std::unique_ptr<Linked>> _linked;
};

std::unique_ptr<tst_ToolbarScreens::Linked> tst_ToolbarScreens::_connect(uint32_t systemId, uint8_t autopilot, uint8_t mavType,
                                                                         const std::function<void(Linked &)> &prepare)
{
    auto linked = std::make_unique<Linked>();
    linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Vehicle %1 link").arg(systemId));
    if (!linked->config) {
        return nullptr;
    }
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    options.mavType = mavType;
    options.heartbeatIntervalMs = 300;
    options.telemetryRateHz = 5;
    linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *linked->scripted;
    scripted.flightState().latitude += 0.0005 * systemId;
    linked->commands = ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    linked->firmware = ScriptedVehicleFirmware::install(scripted);
    linked->parameters = ScriptedVehicleParameters::install(scripted);
    linked->parameters->addDefaultParameters(10);
    VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
    ScriptedVehicleMission::install(scripted)->addWaypoints(3);
    if (prepare) {
        prepare(*linked);
    }
    if (!scripted.startUdp(static_cast<UDPConfiguration *>(linked->config.get())->localPort())) {
        return nullptr;
    }
    scripted.sendHeartbeat();
    if (!QTest::qWaitFor([systemId] { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
        return nullptr;
    }
    linked->vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
    // A short wait for the list request after each round; the other timings as they are.
    linked->vehicle->parameterManager()->setTiming(1500, ParameterManager::waitingParamTimeoutMs, ParameterManager::paramResponseTimeoutMs);
    return linked;
}

QString tst_ToolbarScreens::_drawerProblems() const
{
    QQuickItem *loader = _item("indicatorDrawerLoader");
    if (!loader) {
        return QStringLiteral("no drawer");
    }
    QStringList problems;
    // The drawer's flickable area shows the whole page: nothing to scroll sideways.
    QQuickItem *area = loader->parentItem() ? loader->parentItem()->parentItem() : nullptr;
    const QRectF areaRect = area ? area->mapRectToScene(QRectF(0, 0, area->width(), area->height())) : QRectF();
    if (areaRect.left() < 0 || areaRect.right() > _window->width() + 0.5) {
        problems << QStringLiteral("drawer at %1..%2 of a %3 wide window").arg(areaRect.left()).arg(areaRect.right()).arg(_window->width());
    }
    if (area && area->width() + 0.5 < loader->width() && loader->width() < _window->width() - 20) {
        problems << QStringLiteral("page of %1 in a drawer of %2").arg(loader->width()).arg(area->width());
    }
    // Texts and fields: each inside the page, and no text under a field.
    QList<QQuickItem *> texts;
    QList<QQuickItem *> fields;
    QList<QQuickItem *> dividers;  // the lines a group box draws between its rows
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() == 0) {
            return;
        }
        if (item->height() <= 1 && item->property("_child").isValid()) {
            dividers << item;
        }
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            texts << item;
        } else if (item->inherits("QQuickTextInput") || item->inherits("QQuickComboBox")) {
            fields << item;
            return;  // a field's own label is part of it
        }
        for (QQuickItem *child : item->childItems()) {
            collect(child);
        }
    };
    collect(loader);
    const QRectF page = loader->mapRectToScene(QRectF(0, 0, loader->width(), loader->height()));
    for (QQuickItem *text : texts) {
        // What the text paints: a word longer than its box runs out of it.
        const qreal paintedWidth = std::max(text->width(), text->property("paintedWidth").toReal());
        const QRectF rect = text->mapRectToScene(QRectF(0, 0, paintedWidth, text->height()));
        if (rect.right() > page.right() + 1 || rect.left() < page.left() - 1) {
            problems << QStringLiteral("\"%1\" outside the page").arg(text->property("text").toString());
        }
        for (QQuickItem *field : fields) {
            const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
            if (fieldRect.intersected(rect).width() > 2 && fieldRect.intersected(rect).height() > 2) {
                problems << QStringLiteral("\"%1\" under a field").arg(text->property("text").toString());
            }
        }
        for (QQuickItem *divider : dividers) {
            const QRectF line = divider->mapRectToScene(QRectF(0, 0, divider->width(), 1));
            if (line.top() > rect.top() + 2 && line.top() < rect.bottom() - 2 && line.intersected(rect.adjusted(0, -1, 0, 1)).width() > 2) {
                problems << QStringLiteral("a divider across \"%1\"").arg(text->property("text").toString());
            }
        }
    }
    for (QQuickItem *field : fields) {
        const QRectF rect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        if (rect.right() > page.right() + 1 || rect.right() > _window->width()) {
            problems << QStringLiteral("a field at %1..%2 beyond the page (%3)").arg(rect.left()).arg(rect.right()).arg(page.right());
        }
    }
    return problems.join(QLatin1Char('\n'));
}

void tst_ToolbarScreens::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_ToolbarScreens");
    Vehicle::setInitialConnectEnabled(true);
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    QVERIFY(_savePath.isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_savePath.path());

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1600);
    _window->setHeight(960);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void tst_ToolbarScreens::cleanupTestCase()
{
    _linked.clear();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
}

void tst_ToolbarScreens::cleanup()
{
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    if (QObject *guided = _guided()) {
        QMetaObject::invokeMethod(guided, "closeAll");
    }
    _linked.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Without a vehicle the status opens the links to connect; expanded, where links are set up and
// what connects by itself.
void tst_ToolbarScreens::offlineStatusDrawer()
{
    QTRY_COMPARE(_text("mainStatusText"), QStringLiteral("Disconnected - Click to manually connect"));
    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusOfflinePage"));
    QTRY_VERIFY(_item("mainStatusNoLinks"));
    _expandDrawer();
    QTRY_VERIFY(_item("mainStatusOfflineExpanded"));
    QVERIFY(_item("mainStatusAutoConnect"));
    QVERIFY(_save(QStringLiteral("toolbar_offline_expanded.png")));

    AutoConnectSettings *autoConnect = SettingsManager::instance()->autoConnectSettings();
    const bool sik = autoConnect->autoConnectSiKRadio()->rawValue().toBool();
    _click("mainStatusAutoConnect_autoConnectSiKRadio");
    QTRY_COMPARE(autoConnect->autoConnectSiKRadio()->rawValue().toBool(), !sik);
    _click("mainStatusAutoConnect_autoConnectSiKRadio");
    QTRY_COMPARE(autoConnect->autoConnectSiKRadio()->rawValue().toBool(), sik);

    // The application button opens the view selector.
    _closeDrawer();
    _click("toolbar_moxLogo");
    QTRY_VERIFY(_item("selectViewDropdown"));
    QVERIFY(_item("toolbar_viewFly") && _item("toolbar_viewConfigure") && _item("toolbar_viewClose"));
    QVERIFY(_save(QStringLiteral("toolbar_view_selector.png")));
    _click("toolbar_viewPlan");
    QTRY_VERIFY(_item("mainView_plan"));
    QVERIFY(!_item("selectViewDropdown"));
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("mainStatusText"));
    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusOfflinePage"));
    _expandDrawer();

    // "Configure" opens the link settings.
    _click("mainStatusConfigureLinksButton");
    QTRY_VERIFY(!_item("mainStatusOfflinePage"));
    QTRY_VERIFY(_item("settingsPage_CommLinks"));
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("mainStatusText"));
}

// Badges of the main status (vehicle sync, firmware update, reboot) and what their drawer rows do.
void tst_ToolbarScreens::arduPilotBadgesAndCommands()
{
    // The parameters come slowly, so the vehicle is seen syncing.
    auto linked = _connect(41, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR, [](Linked &l) {
        l.parameters->listBurst = 1;
        l.parameters->listIntervalMs = 150;
    });
    QVERIFY(linked);
    Linked &l = *linked;
    _linked.push_back(std::move(linked));
    QTRY_VERIFY_WITH_TIMEOUT(_item("mainStatusVehicleSyncBadge"), 10000);
    QVERIFY(!_item("mainStatusSeverityBadge"));
    QVERIFY(_save(QStringLiteral("toolbar_badge_sync.png")));
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->parameterManager()->parametersReady(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->isInitialConnectComplete(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!_item("mainStatusVehicleSyncBadge"), 10000);

    // A newer stable firmware and a reboot the vehicle asks for.
    l.vehicle->setFirmwareVersion(4, 5, 1);
    l.vehicle->setNewStableFirmwareVersion(QStringLiteral("4.6.0"));
    l.vehicle->setRebootRequired(true);
    QTRY_VERIFY(_item("mainStatusFirmwareUpdateBadge"));
    QTRY_VERIFY(_item("mainStatusRebootBadge"));
    for (const auto &[theme, name] : {std::pair{MOXPalette::Dark, "dark"}, std::pair{MOXPalette::Light, "light"}}) {
        MOXPalette::setGlobalTheme(theme);
        QVERIFY(_save(QStringLiteral("toolbar_badges_%1.png").arg(QLatin1String(name))));
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);

    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusPage"));
    QCOMPARE(_text("mainStatusFirmwareUpdateLabel"), QString::fromUtf8("Firmware update available: 4.5.1 \u2192 4.6.0"));
    QVERIFY(_item("mainStatusRebootLabel"));
    QVERIFY(_save(QStringLiteral("toolbar_status_drawer_reboot.png")));
    _click("mainStatusFirmwareUpdateAckButton");
    QTRY_VERIFY(!_item("mainStatusFirmwareUpdateAckButton"));
    QTRY_VERIFY(!_item("mainStatusFirmwareUpdateBadge"));
    QVERIFY(_item("mainStatusFirmwareUpdateLabel"));
    _closeDrawer();

    // Armed: no reboot, the drawer says why.
    l.scripted->setArmed(true);
    l.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->armed(), 10000);
    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusRebootDisarmLabel"));
    QVERIFY(!_item("mainStatusRebootButton"));
    _closeDrawer();

    // Flying: the emergency stop is offered, bold on red, and asks for confirmation.
    l.scripted->flightState().relativeAltitude = 20.0;
    l.scripted->flightState().targetRelativeAltitude = 20.0;
    l.scripted->flightState().systemStatus = MAV_STATE_ACTIVE;
    l.scripted->sendTelemetry();
    l.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->airborne(), 10000);
    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusEmergencyStopButton"));
    QVERIFY(_save(QStringLiteral("toolbar_emergency_stop.png")));
    _click("mainStatusEmergencyStopButton");
    QTRY_COMPARE(_item("guidedActionConfirmButton") ? _item("guidedActionConfirmButton")->property("text").toString() : QString(),
                 QStringLiteral("EMERGENCY STOP"));
    QMetaObject::invokeMethod(_guided(), "closeAll");

    // Landed and disarmed: holding "Reboot Vehicle" reboots it, and the station lets it go.
    l.scripted->setArmed(false);
    l.scripted->flightState().relativeAltitude = 0.0;
    l.scripted->flightState().targetRelativeAltitude = 0.0;
    l.scripted->flightState().systemStatus = MAV_STATE_STANDBY;
    l.scripted->sendTelemetry();
    l.scripted->sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!l.vehicle->armed() && !l.vehicle->airborne(), 10000);
    _click("mainStatusText");
    QTRY_VERIFY(_item("mainStatusRebootButton"));
    const int reboots = l.commands->receivedCount(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN);
    _hold("mainStatusRebootButton", [&] { return l.commands->receivedCount(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN) > reboots; });
    QCOMPARE(l.commands->lastReceived(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN).params[0], 1.0f);
    QTRY_VERIFY(!_item("mainStatusPage"));
    QTRY_VERIFY_WITH_TIMEOUT(!l.vehicle, 20000);
}

// Without a vehicle the GPS page shows the station's receiver: while none is connected it says
// where one is set up; once a passive receiver (NMEA over TCP) delivers, its own status instead.
void tst_ToolbarScreens::gpsPageFollowsTheStationReceiver()
{
    const QString none = QStringLiteral("No GNSS receiver connected. Expand for settings.");
    QTcpServer receiverPort;
    QVERIFY(receiverPort.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    connect(&receiverPort, &QTcpServer::newConnection, &receiverPort, [&] { clients.append(receiverPort.nextPendingConnection()); });
    QTimer sentences;
    connect(&sentences, &QTimer::timeout, &receiverPort, [&clients] {
        for (QTcpSocket *client : std::as_const(clients)) {
            client->write("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n");
        }
    });
    sentences.start(200);

    _click("toolbar_gpsIndicator");
    QTRY_VERIFY(_item("gpsIndicatorPage"));
    QTRY_COMPARE(_text("rtkReceiverStatus"), none);

    GPSReceiver *receiver = GPSManager::instance()->receiver();
    const GPSReceiver::Configuration before = receiver->configuration();
    GPSReceiver::Configuration passive;
    passive.role = RTKSettings::Passive;
    passive.connectionType = RTKSettings::Tcp;
    passive.tcpHost = QStringLiteral("127.0.0.1");
    passive.tcpPort = receiverPort.serverPort();
    // The settings say so too, as after a start with a saved passive receiver: the panels read them.
    RTKSettings *rtk = SettingsManager::instance()->rtkSettings();
    const QVariantList savedSettings{rtk->receiverRole()->rawValue(), rtk->connectionType()->rawValue(),
                                     rtk->tcpHost()->rawValue(), rtk->tcpPort()->rawValue()};
    rtk->receiverRole()->setRawValue(int(RTKSettings::Passive));
    rtk->connectionType()->setRawValue(int(RTKSettings::Tcp));
    rtk->tcpHost()->setRawValue(passive.tcpHost);
    rtk->tcpPort()->setRawValue(passive.tcpPort);
    const auto restoreReceiver = [&] {
        receiver->disconnectReceiver();
        rtk->receiverRole()->setRawValue(savedSettings[0]);
        rtk->connectionType()->setRawValue(savedSettings[1]);
        rtk->tcpHost()->setRawValue(savedSettings[2]);
        rtk->tcpPort()->setRawValue(savedSettings[3]);
        receiver->setConfiguration(before);
    };
    // Whatever fails below, the next cases find the fly view and the settings as they were.
    auto restore = qScopeGuard([&] {
        QMetaObject::invokeMethod(_window, "showFlyView");
        restoreReceiver();
    });
    receiver->setConfiguration(passive);
    if (!receiver->hasReceiver()) {
        QVERIFY(receiver->connectReceiver());
    }
    QTRY_VERIFY_WITH_TIMEOUT(receiver->facts()->telemetryAvailable(), 20000);
    QTRY_VERIFY(_item("rtkReceiverStatus") && _text("rtkReceiverStatus") != none);
    QVERIFY(!_text("rtkReceiverStatus").isEmpty());
    _closeDrawer();

    // The receiver's settings page opened while it is connected: every wrapped note is as tall as
    // its text, with no blank stretch below it (the notes once kept the height of a first, narrow
    // layout and spread the page over a screen's height of blank space).
    QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QStringLiteral("GNSS Receiver")));
    QTRY_VERIFY(_item("settingsPage_GNSSReceiver"));
    QTRY_VERIFY(_item("rtkConnectButton") && _text("rtkConnectButton") == QStringLiteral("Disconnect"));
    const auto stretchedNotes = [this] {
        QStringList stretched;
        const QList<QQuickItem *> items = _item("settingsPage_GNSSReceiver")->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            // The GNSS panels' wrapped notes (the only texts with a warning switch).
            const bool note = item->inherits("QQuickText") && item->property("warning").isValid();
            if (note && item->isVisible() && !item->property("text").toString().isEmpty()
                && item->height() > item->property("contentHeight").toReal() + 1) {
                stretched << QStringLiteral("\"%1\" %2 px for %3 px of text")
                                 .arg(item->property("text").toString().left(40)).arg(item->height()).arg(item->property("contentHeight").toReal());
            }
        }
        return stretched;
    };
    QTRY_VERIFY2(stretchedNotes().isEmpty(), qPrintable(stretchedNotes().join(QStringLiteral("; "))));
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("mainStatusText"));

    restore.dismiss();
    restoreReceiver();
    _click("toolbar_gpsIndicator");
    QTRY_VERIFY(_item("gpsIndicatorPage"));
    QTRY_COMPARE(_text("rtkReceiverStatus"), none);
    _closeDrawer();
}

// The battery and GPS drawers, their expanded settings, in both palettes; the battery drawer
// stays inside the window with the autopilot's failsafe page in its expanded part.
void tst_ToolbarScreens::batteryAndGpsPages()
{
    for (const uint8_t autopilot : {uint8_t(MAV_AUTOPILOT_ARDUPILOTMEGA), uint8_t(MAV_AUTOPILOT_PX4)}) {
        const bool px4 = autopilot == MAV_AUTOPILOT_PX4;
        auto linked = _connect(px4 ? 52 : 51, autopilot, MAV_TYPE_QUADROTOR, [px4](Linked &l) {
            if (px4) {
                l.parameters->addParameter(QStringLiteral("COM_LOW_BAT_ACT"), MAV_PARAM_TYPE_INT32, 3);
                l.parameters->addParameter(QStringLiteral("BAT_LOW_THR"), MAV_PARAM_TYPE_REAL32, 0.15);
                l.parameters->addParameter(QStringLiteral("BAT_CRIT_THR"), MAV_PARAM_TYPE_REAL32, 0.07);
                l.parameters->addParameter(QStringLiteral("BAT_EMERGEN_THR"), MAV_PARAM_TYPE_REAL32, 0.05);
            } else {
                l.parameters->addParameter(QStringLiteral("BATT_MONITOR"), MAV_PARAM_TYPE_INT8, 4);
                l.parameters->addParameter(QStringLiteral("BATT_FS_LOW_ACT"), MAV_PARAM_TYPE_INT8, 2);
                l.parameters->addParameter(QStringLiteral("BATT_LOW_VOLT"), MAV_PARAM_TYPE_REAL32, 14.2);
                l.parameters->addParameter(QStringLiteral("BATT_LOW_MAH"), MAV_PARAM_TYPE_INT32, 0);
                l.parameters->addParameter(QStringLiteral("BATT_FS_CRT_ACT"), MAV_PARAM_TYPE_INT8, 1);
                l.parameters->addParameter(QStringLiteral("BATT_CRT_VOLT"), MAV_PARAM_TYPE_REAL32, 13.6);
                l.parameters->addParameter(QStringLiteral("BATT_CRT_MAH"), MAV_PARAM_TYPE_INT32, 0);
            }
            l.scripted->flightState().batteryVoltage = 15.2;
        });
        QVERIFY(linked);
        Linked &l = *linked;
        _linked.push_back(std::move(linked));
        QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->parameterManager()->parametersReady(), 60000);
        l.scripted->sendTelemetry();
        QTRY_VERIFY_WITH_TIMEOUT(_text("batteryIndicator_percent").endsWith(QLatin1Char('%')), 10000);

        // A new reading reaches the shown battery in place: its icon and labels are not built again.
        const QPointer<QQuickItem> shownPercent = _item("batteryIndicator_percent");
        QVERIFY(shownPercent);
        l.scripted->flightState().batteryVoltage = 14.9;
        l.scripted->sendTelemetry();
        QTRY_VERIFY_WITH_TIMEOUT(_shownBatteryVoltage() == 14.9, 10000);
        QCOMPARE(_item("batteryIndicator_percent"), shownPercent.data());
        // The indicator's once-a-second tick reads the batteries there and then.
        QObject *readTick = _item("toolbar_batteryIndicator")->findChild<QObject *>(QStringLiteral("batteryIndicator_readTick"));
        QVERIFY(readTick);
        auto *firstBattery = qobject_cast<FactGroup *>(static_cast<QmlObjectListModel *>(l.vehicle->batteries())->get(0));
        QVERIFY(firstBattery);
        l.scripted->flightState().batteryVoltage = 14.6;
        l.scripted->sendTelemetry();
        QTRY_VERIFY_WITH_TIMEOUT(qRound(firstBattery->getFact(QStringLiteral("voltage"))->rawValue().toDouble() * 100) == 1460, 10000);
        QVERIFY(QMetaObject::invokeMethod(readTick, "triggered"));
        QCOMPARE(_shownBatteryVoltage(), 14.6);

        _click("toolbar_batteryIndicator");
        QTRY_VERIFY(_item("batteryIndicatorPage"));
        QTRY_VERIFY(_item("batteryGroup_0"));
        QVERIFY(!_item("batteryExpandedPage"));
        _expandDrawer();
        QTRY_VERIFY(_item("batteryExpandedPage"));
        QTRY_VERIFY(_item(px4 ? "px4BatteryIndicatorPage" : "apmBatteryIndicatorPage"));
        QVERIFY(_item("batteryDisplayGroup"));
        QVERIFY(_item("batteryColoringGroup"));
        QString problems;
        QVERIFY2(QTest::qWaitFor([&] { problems = _drawerProblems(); return problems.isEmpty(); }, 5000),
                 qPrintable(QStringLiteral("%1: %2").arg(px4 ? QStringLiteral("PX4") : QStringLiteral("ArduPilot"), problems)));
        for (const auto &[theme, name] : {std::pair{MOXPalette::Dark, "dark"}, std::pair{MOXPalette::Light, "light"}}) {
            MOXPalette::setGlobalTheme(theme);
            QVERIFY(_save(QStringLiteral("toolbar_battery_%1_%2.png").arg(QLatin1String(px4 ? "px4" : "apm"), QLatin1String(name))));
        }
        MOXPalette::setGlobalTheme(MOXPalette::Dark);

        if (!px4) {
            // The colour thresholds take typed whole numbers; the display follows its setting.
            BatteryIndicatorSettings *battery = SettingsManager::instance()->batteryIndicatorSettings();
            _typeInto("batteryColoring_threshold1", QStringLiteral("70"));
            QTRY_COMPARE(battery->threshold1()->rawValue().toInt(), 70);
            battery->valueDisplay()->setRawValue(1);
            _closeDrawer();
            QTRY_VERIFY(_item("batteryIndicator_voltage"));
            QVERIFY(!_item("batteryIndicator_percent"));
            QVERIFY(_text("batteryIndicator_voltage").endsWith(QLatin1String(" V")));
            battery->valueDisplay()->setRawValue(0);
            battery->threshold1()->setRawValue(80);
        } else {
            _closeDrawer();
        }

        _click("toolbar_gpsIndicator");
        QTRY_VERIFY(_item("gpsIndicatorPage"));
        QTRY_VERIFY(_item("gpsVehicleStatus"));
        // The station's position shows read-only; the correction stream and the NTRIP client only
        // once they are set up.
        QTRY_VERIFY(_item("gpsGcsPosition"));
        QVERIFY(!_item("gpsCorrectionsStatus"));
        QVERIFY(!_item("gpsNtripStatus"));
        _expandDrawer();
        QTRY_VERIFY(_item("gpsReceiverSettings"));
        for (const auto &[theme, name] : {std::pair{MOXPalette::Dark, "dark"}, std::pair{MOXPalette::Light, "light"}}) {
            MOXPalette::setGlobalTheme(theme);
            QVERIFY(_save(QStringLiteral("toolbar_gps_%1_%2.png").arg(QLatin1String(px4 ? "px4" : "apm"), QLatin1String(name))));
        }
        MOXPalette::setGlobalTheme(MOXPalette::Dark);
        _closeDrawer();
        _linked.clear();
        QVERIFY(VehicleTestSupport::resetStation());
    }
}

// The tool strip's gripper and the user's own MAVLink buttons, the camera trigger marks on the
// map, the value tape of a guided altitude change and the operator-control indicator.
void tst_ToolbarScreens::guidedTools()
{
    const QString actionsFile = QDir(_savePath.path()).filePath(QStringLiteral("MavlinkActions/station.json"));
    {
        QFile file(actionsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"fileType": "MavlinkActions", "version": 1, "actions": [
            {"label": "Lights on", "description": "Servo 9 high", "mavCmd": 183, "param1": 9, "param2": 1900}]})");
    }
    auto linked = _connect(61, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR, [](Linked &l) {
        l.parameters->addParameter(QStringLiteral("GRIP_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
        for (const MAV_CMD command : {MAV_CMD_DO_GRIPPER, MAV_CMD_DO_SET_SERVO}) {
            l.scripted->setCommandHandler(command, [](ScriptedVehicle &, const ScriptedVehicle::Command &) {
                return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
            });
        }
    });
    QVERIFY(linked);
    Linked &l = *linked;
    _linked.push_back(std::move(linked));
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->parameterManager()->parametersReady(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->isInitialConnectComplete(), 60000);

    // Gripper: the strip shows it for a vehicle with one; holding "Grab" sends GRIPPER_ACTION_GRAB.
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyToolStrip_gripperButton"), 10000);
    _click("flyToolStrip_gripperButton");
    QTRY_VERIFY(_item("flyGripperPanel"));
    QVERIFY(_save(QStringLiteral("toolbar_gripper_panel.png")));
    _hold("flyGripper_1", [&] { return l.commands->receivedCount(MAV_CMD_DO_GRIPPER) > 0; });
    QCOMPARE(l.commands->lastReceived(MAV_CMD_DO_GRIPPER).params[1], 1.0f);
    QTRY_VERIFY(!_item("flyGripperPanel"));

    // The user's actions file: its button sends its command at once.
    SettingsManager::instance()->mavlinkActionsSettings()->flyViewActionsFile()->setRawValue(QStringLiteral("station.json"));
    QTRY_VERIFY(_item("flyToolStrip_actionsButton"));
    _click("flyToolStrip_actionsButton");
    QTRY_VERIFY(_item("flyMavlinkAction_0"));
    QCOMPARE(_text("flyMavlinkAction_0"), QStringLiteral("Lights on"));
    QVERIFY(_save(QStringLiteral("toolbar_mavlink_actions.png")));
    _click("flyMavlinkAction_0");
    QTRY_COMPARE_WITH_TIMEOUT(l.commands->receivedCount(MAV_CMD_DO_SET_SERVO), 1, 10000);
    QCOMPARE(l.commands->lastReceived(MAV_CMD_DO_SET_SERVO).params[0], 9.0f);
    QCOMPARE(l.commands->lastReceived(MAV_CMD_DO_SET_SERVO).params[1], 1900.0f);
    QTRY_VERIFY(!_item("flyMavlinkAction_0"));
    SettingsManager::instance()->mavlinkActionsSettings()->flyViewActionsFile()->setRawValue(QString());

    // Pictures the autopilot reports are marked on the map.
    l.scripted->setArmed(true);
    l.scripted->flightState().relativeAltitude = 30.0;
    l.scripted->flightState().targetRelativeAltitude = 30.0;
    l.scripted->flightState().systemStatus = MAV_STATE_ACTIVE;
    l.scripted->sendHeartbeat();
    l.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->armed() && l.vehicle->underway(), 10000);
    for (int i = 0; i < 2; ++i) {
        l.scripted->send([i](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            (void) mavlink_msg_camera_feedback_pack_chan(s, c, ch, m, 0, 0, 0, int32_t((47.3978 + 0.0003 * i) * 1e7), int32_t(8.5457 * 1e7),
                                                         520.0f, 30.0f, 0, 0, 0, 0, uint16_t(i), 0, 0);
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyView_cameraTrigger_1"), 10000);
    QCOMPARE(l.vehicle->cameraTriggerPoints()->count(), 2);

    // A click on the map offers Go to location; its mark shows the height the vehicle keeps.
    QObject *guided = _guided();
    QVERIFY(guided);
    QQuickItem *map = _item("flyView_map");
    QVERIFY(map);
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, map->mapToScene(QPointF(map->width() * 0.62, map->height() * 0.38)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(_item("mapClickGoto"), 10000);
    _click("mapClickGoto");
    QTRY_VERIFY_WITH_TIMEOUT(_item("flyView_gotoHeight"), 10000);
    QTRY_COMPARE(_text("heightIndicatorText"), QStringLiteral("30 m"));
    QVERIFY(_save(QStringLiteral("toolbar_goto_height.png")));
    QMetaObject::invokeMethod(guided, "closeAll");
    QTRY_VERIFY(!_item("flyView_gotoHeight"));

    // Change Altitude: the tape is dragged, the pointer typed into, and the hold sends the change.
    QTRY_VERIFY_WITH_TIMEOUT(guided->property("showChangeAlt").toBool(), 10000);
    QVariant shown;
    QMetaObject::invokeMethod(guided, "confirmAction", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, guided->property("actionChangeAlt")),
                              Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    QVERIFY(shown.toBool());
    QTRY_VERIFY(_item("guidedValueSlider_tape"));
    QObject *slider = _window->findChild<QObject *>(QStringLiteral("guidedValueSlider"));
    QVERIFY(slider);
    MOX_TRY_COMPARE_FUZZY(slider->property("pointerValue").toDouble(), 30.0);
    QQuickItem *tape = _item("guidedValueSlider_tape");
    const QPoint from = tape->mapToScene(QPointF(tape->width() / 4, tape->height() / 2)).toPoint();
    const double spacing = slider->property("majorTickSpacing").toDouble();
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(_window, from + QPoint(0, int(step * spacing / 4)), 15);
    }
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, int(2 * spacing)));
    QTRY_VERIFY(!tape->property("moving").toBool());
    QVERIFY2(slider->property("pointerValue").toDouble() > 35.0, qPrintable(slider->property("pointerValue").toString()));
    QVERIFY(_save(QStringLiteral("toolbar_value_tape.png")));
    _click("guidedValueSlider_pointer");
    QTRY_VERIFY(_item("guidedValueSlider_field"));
    _typeInto("guidedValueSlider_field", QStringLiteral("45"));
    MOX_TRY_COMPARE_FUZZY(slider->property("pointerValue").toDouble(), 45.0);
    const int targets = l.firmware->positionTargets.count();
    _hold("guidedActionConfirmButton", [&] { return l.firmware->positionTargets.count() > targets; });
    QCOMPARE(l.firmware->positionTargets.last().z, -15.0f);

    // Operator control: the toolbar's own lists do not name the indicator, so it is not in the
    // strip; placed there as a vendor list would, it appears with the vehicle's control status,
    // green while this station is in control; another station in control can be asked for it.
    const uint8_t station = uint8_t(SettingsManager::instance()->mavlinkSettings()->gcsMavlinkSystemID()->rawValue().toUInt());
    const auto sendControl = [&](uint8_t inControl, uint8_t flags) {
        l.scripted->send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) {
            const uint8_t secondary[10] = {};
            (void) mavlink_msg_control_status_pack_chan(s, c, ch, m, flags, inControl, secondary);
        });
    };
    sendControl(station, GCS_CONTROL_STATUS_FLAGS_SYSTEM_MANAGER);
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->property("firstControlStatusReceived").toBool(), 10000);
    QQuickItem *strip = _item("flyViewToolBarIndicators");
    QVERIFY(strip);
    const QStringList stripUrls = strip->property("indicatorUrls").toStringList();
    QVERIFY2(stripUrls.filter(QStringLiteral("GCSControlIndicator")).isEmpty(), qPrintable(stripUrls.join(QLatin1Char(' '))));
    QVERIFY(!_item("toolbar_gcsControlIndicator"));
    QQmlComponent vendorIndicator(_engine.get(), QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/GCSControlIndicator.qml")));
    auto *placed = qobject_cast<QQuickItem *>(vendorIndicator.create(qmlContext(strip)));
    QVERIFY2(placed, qPrintable(vendorIndicator.errorString()));
    placed->setParent(strip);
    placed->setParentItem(strip);
    QTRY_VERIFY_WITH_TIMEOUT(_item("toolbar_gcsControlIndicator"), 10000);
    _click("toolbar_gcsControlIndicator");
    QTRY_VERIFY(_item("gcsControlPage"));
    QTRY_COMPARE(_text("gcsControlPage_inControl"), QStringLiteral("This GCS (%1)").arg(station));
    _closeDrawer();
    sendControl(200, 0);
    QTRY_COMPARE_WITH_TIMEOUT(_text("gcsControlIndicator_sysId"), QStringLiteral("200"), 10000);
    _click("toolbar_gcsControlIndicator");
    QTRY_VERIFY(_item("gcsControlPage_requestButton"));
    QVERIFY(_save(QStringLiteral("toolbar_gcs_control.png")));
    _click("gcsControlPage_requestButton");
    QTRY_COMPARE_WITH_TIMEOUT(l.commands->receivedCount(MAV_CMD_REQUEST_OPERATOR_CONTROL), 1, 10000);
    QCOMPARE(l.commands->lastReceived(MAV_CMD_REQUEST_OPERATOR_CONTROL).params[1], 1.0f);  // request control
}

// A PX4 VTOL in the air: "MR(vtol)" beside the status, the transition button in the flight-mode
// drawer, and the vehicle's reported state follows.
void tst_ToolbarScreens::px4VtolTransition()
{
    auto linked = _connect(71, MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TAILSITTER_QUADROTOR, [](Linked &l) {
        l.scripted->setArmed(true);
        l.scripted->flightState().relativeAltitude = 40.0;
        l.scripted->flightState().targetRelativeAltitude = 40.0;
        l.scripted->flightState().systemStatus = MAV_STATE_ACTIVE;
        l.scripted->flightState().vtolState = MAV_VTOL_STATE_MC;
    });
    QVERIFY(linked);
    Linked &l = *linked;
    _linked.push_back(std::move(linked));
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->isInitialConnectComplete(), 60000);
    l.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->airborne(), 10000);
    QTRY_COMPARE(_text("mainStatusVtolState"), QStringLiteral("MR(vtol)"));

    _click("flightModeIndicator_text");
    QTRY_VERIFY(_item("flightModeVtolTransitionButton"));
    QCOMPARE(_text("flightModeVtolTransitionButton"), QStringLiteral("Transition to Fixed Wing"));
    QVERIFY(_save(QStringLiteral("toolbar_vtol_transition.png")));
    _hold("flightModeVtolTransitionButton", [&] { return l.commands->receivedCount(MAV_CMD_DO_VTOL_TRANSITION) > 0; });
    QCOMPARE(l.commands->lastReceived(MAV_CMD_DO_VTOL_TRANSITION).params[0], float(MAV_VTOL_STATE_FW));
    l.scripted->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(l.vehicle->vtolInFwdFlight(), 10000);
    QTRY_COMPARE(_text("mainStatusVtolState"), QStringLiteral("FW(vtol)"));
    QVERIFY(_save(QStringLiteral("toolbar_vtol_forward_flight.png")));
}

// With three vehicles the selector makes another one active; a vehicle that has just gone is not
// selected; a click on a card of the multi-vehicle panel selects that vehicle.
void tst_ToolbarScreens::threeVehicles()
{
    for (uint32_t id : {1u, 2u, 3u}) {
        auto linked = _connect(id, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
        QVERIFY(linked);
        _linked.push_back(std::move(linked));
    }
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    QTRY_VERIFY_WITH_TIMEOUT(_item("toolbar_multiVehicleSelector"), 10000);
    QTRY_COMPARE(_text("multiVehicleSelector_activeId"), QString::number(manager->activeVehicle()->id()));

    _click("toolbar_multiVehicleSelector");
    QTRY_VERIFY(_item("multiVehicleSelector_3"));
    QVERIFY(_item("multiVehicleSelector_1") && _item("multiVehicleSelector_2"));
    _expandDrawer();
    QTRY_VERIFY(_item("multiVehicleSelector_enablePanel"));
    for (const auto &[theme, name] : {std::pair{MOXPalette::Dark, "dark"}, std::pair{MOXPalette::Light, "light"}}) {
        MOXPalette::setGlobalTheme(theme);
        QVERIFY(_save(QStringLiteral("toolbar_vehicle_selector_%1.png").arg(QLatin1String(name))));
    }
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
    _click("multiVehicleSelector_2");
    QTRY_COMPARE(manager->activeVehicle()->id(), 2);
    QTRY_VERIFY(!_item("multiVehicleSelectorPage"));
    QTRY_COMPARE(_text("multiVehicleSelector_activeId"), QStringLiteral("2"));

    // Vehicle 3 goes while the page is open: its button goes, and a click meant for it selects nothing.
    _click("toolbar_multiVehicleSelector");
    QTRY_VERIFY(_item("multiVehicleSelector_3"));
    QQuickItem *selector = _item("toolbar_multiVehicleSelector");
    LinkManager::instance()->disconnectLinkConfiguration(_linked[2]->config.get());
    QTRY_VERIFY_WITH_TIMEOUT(!manager->getVehicleById(3), 10000);
    QTRY_VERIFY(!_item("multiVehicleSelector_3"));
    QVariant answer;
    QMetaObject::invokeMethod(selector, "selectVehicleFromLabel", Q_RETURN_ARG(QVariant, answer), Q_ARG(QVariant, QStringLiteral("Vehicle 3")));
    QCOMPARE(answer.toBool(), false);
    QCOMPARE(manager->activeVehicle()->id(), 2);
    _closeDrawer();

    // The multi-vehicle panel's cards take clicks.
    SettingsManager::instance()->appSettings()->enableMultiVehiclePanel()->setRawValue(true);
    QTRY_VERIFY_WITH_TIMEOUT(_item("multiVehicleCard_1"), 10000);
    manager->deselectAllVehicles();
    QQuickItem *card = _item("multiVehicleCard_1");
    QVERIFY(card);
    // On its values, then beside its header.
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, card->mapToScene(QPointF(card->width() / 2, card->height() * 0.75)).toPoint());
    QTRY_COMPARE(manager->selectedVehicles()->count(), 1);
    QCOMPARE(qobject_cast<Vehicle *>(manager->selectedVehicles()->get(0))->id(), 1);
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, card->mapToScene(QPointF(card->width() * 0.95, card->height() * 0.15)).toPoint());
    QTRY_COMPARE(manager->selectedVehicles()->count(), 0);
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_ToolbarScreens"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_ToolbarScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ToolbarScreens.moc"
