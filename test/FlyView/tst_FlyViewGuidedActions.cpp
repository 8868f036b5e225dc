// The fly view against the scripted vehicle (ArduPilot copter flavour): each guided action is
// confirmed through the confirmation bar's hold button and reaches the vehicle as the MAVLink the
// firmware prescribes; nothing is sent before the confirmation. The toolbar shows the vehicle's
// state, mode, battery and GPS; a vehicle that sends NaN positions, absurd attitudes and an
// unknown mode is shown as unknown and the view stays usable.

#include "../Vehicle/VehicleTestSupport.h"
#include "ColoredSvgImageProvider.h"
#include "IntegratedAttitudeIndicator.h"
#include "MOXImageProvider.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFirmware.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "MissionManager.h"
#include "VehicleStateRequests.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>
#include <memory>

class tst_FlyViewGuidedActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void toolbarShowsTheVehicle();
    void armTakeoffPauseLandDisarm();
    void returnAndModeDrawer();
    void returnLandsAndDisarms();
    void badTelemetryShowsUnknown_data();
    void badTelemetryShowsUnknown();
    void mapClickActions();

private:
    // Items made by repeaters and loaders are not always object children of the view: search the
    // object tree first, then the item tree.
    QObject *_find(const char *objectName) const
    {
        const QString name = QLatin1String(objectName);
        if (QObject *object = _view->findChild<QObject *>(name)) {
            return object;
        }
        return _findItem(qobject_cast<QQuickItem *>(_view.get()), name);
    }
    static QObject *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        if (QObject *object = item->findChild<QObject *>(name)) {
            return object;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QString _text(const char *objectName) const
    {
        QObject *object = _find(objectName);
        return object ? object->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(objectName));
    }
    QObject *_controller() const { return _find("guidedActionsController"); }
    int _action(const char *name) const { return _controller()->property(name).toInt(); }
    bool _confirmAction(const char *actionName);
    void _holdConfirm();

    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QObject> _view;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
    ScriptedVehicleCommands *_commands = nullptr;
    ScriptedVehicleFirmware *_firmware = nullptr;
};

void tst_FlyViewGuidedActions::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FlyViewGuidedActions");
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(_engine.get());
    component.setData("import QtQuick\nimport Aerivon.FlyView\nFlyView { width: 1280; height: 800 }", QUrl());
    _view.reset(component.create());
    QVERIFY2(_view, qPrintable(component.errorString()));
    QVERIFY(_controller());
}

void tst_FlyViewGuidedActions::cleanupTestCase()
{
    _view.reset();
    _engine.reset();
}

void tst_FlyViewGuidedActions::init()
{
    ScriptedVehicle::Options options;
    options.systemId = 31;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 200;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    _linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Fly view vehicle"));
    QVERIFY(_linked->config);
    _linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked->scripted;
    _commands = ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    _firmware = ScriptedVehicleFirmware::install(scripted);
    (void) ScriptedVehicleParameters::install(scripted);
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked->config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(options.systemId) != nullptr, 10000);
    _linked->vehicle = MultiVehicleManager::instance()->getVehicleById(options.systemId);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked->vehicle, 10000);
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->coordinate().isValid()
                                 && !std::isnan(_linked->vehicle->altitudeRelative()->rawValue().toDouble()), 10000);
}

void tst_FlyViewGuidedActions::cleanup()
{
    QMetaObject::invokeMethod(_controller(), "closeAll");
    _linked.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

bool tst_FlyViewGuidedActions::_confirmAction(const char *actionName)
{
    QVariant shown;
    QMetaObject::invokeMethod(_controller(), "confirmAction", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, _action(actionName)),
                              Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    return shown.toBool();
}

// What a completed press-and-hold of the confirmation button does.
void tst_FlyViewGuidedActions::_holdConfirm()
{
    QObject *button = _find("guidedActionConfirmButton");
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "activated"));
}

void tst_FlyViewGuidedActions::toolbarShowsTheVehicle()
{
    ScriptedVehicle &scripted = *_linked->scripted;
    QTRY_COMPARE_WITH_TIMEOUT(_text("flightModeIndicator_text"), QStringLiteral("Stabilize"), 10000);
    const QString status = _text("mainStatusText");
    QVERIFY2(status == QStringLiteral("Ready") || status == QStringLiteral("Not Ready"), qPrintable(status));

    // Battery and GPS from the vehicle's telemetry.
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_text("batteryIndicator_percent").endsWith(QLatin1Char('%')), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_text("gpsIndicator_count"), QStringLiteral("12"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_text("telemetryValue_altitudeRelative").startsWith(QStringLiteral("--")) && !_text("telemetryValue_altitudeRelative").startsWith(QStringLiteral("<")), 10000);
    QVERIFY(!_text("linkIndicator_name").isEmpty());

    // A status text lands in the message store with its count.
    QObject *toolbar = _view->property("toolbar").value<QObject *>();
    QObject *messages = toolbar->property("messageStore").value<QObject *>();
    scripted.sendStatusText(QStringLiteral("PreArm: see https://example.com/prearm"), MAV_SEVERITY_CRITICAL);
    QTRY_COMPARE_WITH_TIMEOUT(messages->property("unreadCriticalCount").toInt(), 1, 10000);
    QVERIFY(messages->property("formattedMessages").toString().contains(QStringLiteral("<a href=\"https://example.com/prearm\">")));
}

void tst_FlyViewGuidedActions::armTakeoffPauseLandDisarm()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;

    // Take-off: nothing is sent until the hold completes; then guided mode, arming and the take-off
    // command with the height from the value slider.
    const int takeoffsBefore = _commands->receivedCount(MAV_CMD_NAV_TAKEOFF);
    QVERIFY(_controller()->property("showTakeoff").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("takeoffReady").toBool(), 10000);
    QVERIFY(_confirmAction("actionTakeoff"));
    QObject *slider = _find("guidedValueSlider");
    QVERIFY(slider->property("visible").toBool());
    QMetaObject::invokeMethod(slider, "setCurrentValue", Q_ARG(QVariant, 12.0), Q_ARG(QVariant, false));
    // Nothing is asked of the vehicle before the hold (anything sent would be waiting for its answer).
    QCOMPARE(VehicleStateRequests::of(vehicle)->pendingCount(), 0);
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF));
    QCOMPARE(_commands->receivedCount(MAV_CMD_NAV_TAKEOFF), takeoffsBefore);
    QVERIFY(!scripted.armed());
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_NAV_TAKEOFF), takeoffsBefore + 1, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_NAV_TAKEOFF).params[6], 12.0f);
    QVERIFY(scripted.armed());
    QCOMPARE(scripted.flightState().customMode, 4u);  // GUIDED
    QVERIFY(!slider->property("visible").toBool());

    // Airborne now: Pause stops first (Brake) and changes altitude only when asked to.
    scripted.flightState().relativeAltitude = 12.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 12.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    scripted.sendTelemetry();
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->underway(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showPause").toBool(), 10000);
    const int targetsBefore = _firmware->positionTargets.count();
    QVERIFY(_confirmAction("actionPause"));
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 17u, 10000);  // BRAKE
    // Nothing follows the pause: an altitude change would have gone on to Guided mode first.
    QTRY_COMPARE_WITH_TIMEOUT(VehicleStateRequests::of(vehicle)->pendingCount(), 0, 10000);
    QCOMPARE(vehicle->flightMode(), QStringLiteral("Brake"));
    QCOMPARE(_firmware->positionTargets.count(), targetsBefore);

    // Land: LAND mode.
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showLand").toBool(), 10000);
    QVERIFY(_confirmAction("actionLand"));
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 9u, 10000);

    // On the ground and disarm.
    scripted.flightState().relativeAltitude = 0.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl;
    scripted.flightState().systemStatus = MAV_STATE_STANDBY;
    scripted.sendTelemetry();
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->airborne(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showDisarm").toBool(), 10000);
    const int armCommands = _commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM);
    QVERIFY(_confirmAction("actionDisarm"));
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM));
    QCOMPARE(_commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), armCommands);
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), armCommands + 1, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[0], 0.0f);
    QTRY_VERIFY_WITH_TIMEOUT(!scripted.armed(), 10000);

    // Arm again through the confirmation, once the disarm's answer is in (the vehicle's heartbeat may
    // report it disarmed before its answer arrives; a second arm/disarm meanwhile is refused as a repeat).
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showArm").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("armReady").toBool(), 10000);
    QVERIFY(_confirmAction("actionArm"));
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), armCommands + 2, 10000);
    QCOMPARE(_commands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[0], 1.0f);
}

void tst_FlyViewGuidedActions::returnAndModeDrawer()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    scripted.setArmed(true);
    scripted.flightState().customMode = 5;  // LOITER
    scripted.flightState().relativeAltitude = 20.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 20.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    scripted.sendHeartbeat();
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() && vehicle->underway(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showRTL").toBool(), 10000);

    QVERIFY(_confirmAction("actionRTL"));
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 6u, 10000);  // RTL
    QTRY_COMPARE_WITH_TIMEOUT(_text("flightModeIndicator_text"), QStringLiteral("RTL"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!_controller()->property("showRTL").toBool(), 10000);

    // A pending action whose condition goes away closes by itself.
    scripted.flightState().customMode = 5;
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showRTL").toBool(), 10000);
    QVERIFY(_confirmAction("actionRTL"));
    QObject *bar = _find("guidedActionConfirmButton")->parent();
    while (bar && !bar->property("hideTrigger").isValid()) {
        bar = bar->parent();
    }
    QVERIFY(bar);
    QVERIFY(bar->property("visible").toBool());
    scripted.flightState().customMode = 6;
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!bar->property("visible").toBool(), 10000);
}

// A return ends as the firmware ends it: the copter comes down and, a moment after touchdown,
// disarms by itself; the toolbar goes from flying to a disarmed vehicle and Arm is offered again.
void tst_FlyViewGuidedActions::returnLandsAndDisarms()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    scripted.setArmed(true);
    scripted.flightState().customMode = 5;  // LOITER
    scripted.flightState().relativeAltitude = 15.0;
    scripted.flightState().targetRelativeAltitude = 15.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    scripted.sendHeartbeat();
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() && vehicle->underway(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_text("mainStatusText"), QStringLiteral("Flying"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showRTL").toBool(), 10000);
    QVERIFY(_confirmAction("actionRTL"));
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(scripted.flightState().customMode, 6u, 10000);  // RTL

    // Over home already at the return altitude: the hold there, the descent and the time on the
    // ground in simulated seconds (about half a minute), each round seen by the station.
    for (int round = 0; (round < 600) && scripted.armed(); ++round) {
        scripted.sendTelemetry(0.1);
        QCoreApplication::processEvents();
    }
    QVERIFY(!scripted.armed());
    QCOMPARE(scripted.flightState().relativeAltitude, 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->underway(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_text("mainStatusText") == QStringLiteral("Ready") || _text("mainStatusText") == QStringLiteral("Not Ready"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showArm").toBool(), 10000);
    QCOMPARE(_text("flightModeIndicator_text"), QStringLiteral("RTL"));
}

void tst_FlyViewGuidedActions::badTelemetryShowsUnknown_data()
{
    // What the vehicle sends, and what the view must then show as unknown. A broken reading
    // never freezes the view: a sound reading afterwards is shown again.
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("attitudeUnknown");
    QTest::addColumn<bool>("headingUnknown");

    QTest::newRow("NaN attitude") << QStringLiteral("attitude") << true << true;
    QTest::newRow("roll 1e9") << QStringLiteral("roll1e9") << true << false;
    QTest::newRow("pitch -1e9, yaw infinite") << QStringLiteral("pitchYawAbsurd") << true << true;
    QTest::newRow("NaN speeds and climb") << QStringLiteral("vfrHud") << false << false;
    QTest::newRow("unknown position") << QStringLiteral("position") << false << false;
    QTest::newRow("unknown custom mode") << QStringLiteral("mode") << false << false;
}

void tst_FlyViewGuidedActions::badTelemetryShowsUnknown()
{
    QFETCH(QString, input);
    QFETCH(bool, attitudeUnknown);
    QFETCH(bool, headingUnknown);

    ScriptedVehicle &scripted = *_linked->scripted;
    Vehicle *vehicle = _linked->vehicle;
    // The fly view's instrument: the compass with the attitude ring around it.
    QTRY_VERIFY_WITH_TIMEOUT(_find("compassHeadingText") != nullptr && _find("integratedCompassAttitude") != nullptr, 10000);
    QObject *instrument = _find("integratedCompassAttitude");
    const auto attitudeShownUnknown = [instrument] {
        return std::isnan(instrument->property("rollAngle").toDouble()) || std::isnan(instrument->property("pitchAngle").toDouble());
    };
    // The ring's arcs: roll at the top, pitch at the right with its value negated.
    QObject *rollArc = _find("integratedAttitudeRoll");
    QObject *pitchArc = _find("integratedAttitudePitch");
    QVERIFY(rollArc && pitchArc);
    const auto arcsFollowAttitude = [&] {
        const double roll = IntegratedAttitudeIndicator::sweepFor(instrument->property("rollAngle").toDouble(), 30.0);
        const double pitch = IntegratedAttitudeIndicator::sweepFor(-instrument->property("pitchAngle").toDouble(), 30.0);
        return (qAbs(rollArc->property("sweep").toDouble() - roll) < 1e-9) && (qAbs(pitchArc->property("sweep").toDouble() - pitch) < 1e-9);
    };
    const auto soundAttitudeShown = [&] {
        scripted.sendAttitude(0.1f, 0.1f, 0.3f);
        return QTest::qWaitFor([&] { return _text("compassHeadingText") == QStringLiteral("17°") && !attitudeShownUnknown(); }, 10000)
            && arcsFollowAttitude() && (qAbs(rollArc->property("sweep").toDouble() - 5.73) < 0.01)
            && (qAbs(pitchArc->property("sweep").toDouble() + 5.73) < 0.01);
    };
    QVERIFY(soundAttitudeShown());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinite = std::numeric_limits<float>::infinity();
    if (input == QLatin1String("attitude")) {
        scripted.sendAttitude(nan, nan, nan);
    } else if (input == QLatin1String("roll1e9")) {
        scripted.sendAttitude(1e9f, 0.1f, 0.3f);
    } else if (input == QLatin1String("pitchYawAbsurd")) {
        scripted.sendAttitude(0.1f, -1e9f, infinite);
    } else if (input == QLatin1String("vfrHud")) {
        scripted.send([&](auto systemId, auto componentId, auto channel, mavlink_message_t *message) {
            (void) mavlink_msg_vfr_hud_pack_chan(uint8_t(systemId), uint8_t(componentId), uint8_t(channel), message, nan, nan, 0, 0, nan, nan);
        });
        QTRY_VERIFY_WITH_TIMEOUT(_text("telemetryValue_climbRate").startsWith(QStringLiteral("--")), 10000);
    } else if (input == QLatin1String("position")) {
        // INT32_MAX is MAVLink's "unknown" latitude and longitude.
        scripted.send([&](auto systemId, auto componentId, auto channel, mavlink_message_t *message) {
            (void) mavlink_msg_global_position_int_pack_chan(uint8_t(systemId), uint8_t(componentId), uint8_t(channel), message, 1000, INT32_MAX,
                                                             INT32_MAX, 0, 0, 0, 0, 0, UINT16_MAX);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!vehicle->coordinate().isValid(), 10000);
    } else if (input == QLatin1String("mode")) {
        scripted.flightState().customMode = 250;
        scripted.sendHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(_text("flightModeIndicator_text") != QStringLiteral("Stabilize"), 10000);
        const QString unknownMode = _text("flightModeIndicator_text");
        QVERIFY2(!vehicle->flightModes().contains(unknownMode), qPrintable(unknownMode));
        QVERIFY(!unknownMode.isEmpty());
    }

    if (attitudeUnknown) {
        QTRY_VERIFY_WITH_TIMEOUT(attitudeShownUnknown(), 10000);
    }
    if (headingUnknown) {
        QTRY_COMPARE_WITH_TIMEOUT(_text("compassHeadingText"), QStringLiteral("--"), 10000);
    } else {
        QCOMPARE(_text("compassHeadingText"), QStringLiteral("17°"));
    }
    if (!attitudeUnknown) {
        QVERIFY(!attitudeShownUnknown());
    }
    QVERIFY(arcsFollowAttitude());

    // The view still answers: sound values show again.
    QVERIFY(soundAttitudeShown());
    scripted.flightState().customMode = 0;
    scripted.sendHeartbeat();
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid() && _text("flightModeIndicator_text") == QStringLiteral("Stabilize"), 10000);
}

// A click on the map offers the location actions; each reaches the vehicle only after the
// confirmation, and a go-to beyond the distance limit is refused with the indicator withdrawn.
void tst_FlyViewGuidedActions::mapClickActions()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    QObject *map = _find("flyView_map");
    QVERIFY(map);

    const auto clickAt = [&](const QGeoCoordinate &coordinate) -> QObject * {
        QPointF point;
        QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
        QMetaObject::invokeMethod(map, "mapClicked", Q_ARG(QPointF, point));
        // The panel of this click: the one it replaced is only deleted later, on the event loop.
        return map->property("_clickPanel").value<QObject *>();
    };

    // Airborne in GUIDED.
    scripted.setArmed(true);
    scripted.flightState().customMode = 4;
    scripted.flightState().relativeAltitude = 20.0;
    scripted.flightState().targetRelativeAltitude = 20.0;
    scripted.flightState().altitudeAmsl = scripted.flightState().homeAltitudeAmsl + 20.0;
    scripted.sendTelemetry();
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->underway(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(_controller()->property("showGotoLocation").toBool(), 10000);
    map->setProperty("center", QVariant::fromValue(vehicle->coordinate()));
    map->setProperty("zoomLevel", 16.0);
    const QGeoCoordinate near = vehicle->coordinate().atDistanceAndAzimuth(150.0, 45.0);

    // Go to: the label shows at once, the vehicle moves only after the hold.
    QObject *panel = clickAt(near);
    QVERIFY(panel);
    QCOMPARE(panel->property("coordinate").value<QGeoCoordinate>().distanceTo(near) < 1.0, true);
    // The clicked place, labelled, to six decimals.
    const QGeoCoordinate clicked = panel->property("coordinate").value<QGeoCoordinate>();
    QObject *latitudeLabel = panel->findChild<QObject *>(QStringLiteral("mapClickLatitude"));
    QObject *longitudeLabel = panel->findChild<QObject *>(QStringLiteral("mapClickLongitude"));
    QVERIFY(latitudeLabel && longitudeLabel);
    QCOMPARE(latitudeLabel->property("text").toString(), QStringLiteral("Lat: %1").arg(clicked.latitude(), 0, 'f', 6));
    QCOMPARE(longitudeLabel->property("text").toString(), QStringLiteral("Lon: %1").arg(clicked.longitude(), 0, 'f', 6));
    const int repositions = _commands->receivedCount(MAV_CMD_DO_REPOSITION) + _firmware->guidedItems.count();
    QMetaObject::invokeMethod(panel, "goToLocation");
    QObject *gotoIndicator = map->property("gotoIndicator").value<QObject *>();
    QVERIFY(gotoIndicator->property("visible").toBool());
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION));
    QCOMPARE(VehicleStateRequests::of(vehicle)->pendingCount(), 0);
    QVERIFY(!vehicle->missionManager()->inProgress());
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_REPOSITION) + _firmware->guidedItems.count(), repositions);
    _holdConfirm();
    // (ArduPilot takes DO_REPOSITION or, when the vehicle refuses it, a guided mission item.)
    QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_REPOSITION) + _firmware->guidedItems.count() > repositions, 10000);
    QVERIFY(gotoIndicator->property("visible").toBool());
    // Settled: the command answered, the mode changes and the guided item's write done.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION)
                                 && (VehicleStateRequests::of(vehicle)->pendingCount() == 0) && !vehicle->missionManager()->inProgress(),
                             10000);
    const int afterGoto = _commands->receivedCount(MAV_CMD_DO_REPOSITION) + _firmware->guidedItems.count();

    // Too far: refused by the vehicle, the label goes back to the confirmed place.
    const QGeoCoordinate farAway = vehicle->coordinate().atDistanceAndAzimuth(5000.0, 90.0);
    panel = clickAt(farAway);
    QVERIFY(panel);
    QMetaObject::invokeMethod(panel, "goToLocation");
    _holdConfirm();
    // Refused before anything is sent or asked of the vehicle.
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION));
    QCOMPARE(VehicleStateRequests::of(vehicle)->pendingCount(), 0);
    QVERIFY(!vehicle->missionManager()->inProgress());
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_REPOSITION) + _firmware->guidedItems.count(), afterGoto);
    QVERIFY(gotoIndicator->property("coordinate").value<QGeoCoordinate>().distanceTo(near) < 1.0);

    // ArduCopter takes no orbit command: the panel does not offer it. A region of interest goes
    // to the vehicle after the hold.
    panel = clickAt(near);
    QVERIFY(panel);
    QVERIFY(!_controller()->property("showOrbit").toBool());
    QVERIFY(_controller()->property("showROI").toBool());
    const int rois = _commands->receivedCount(MAV_CMD_DO_SET_ROI_LOCATION);
    QMetaObject::invokeMethod(panel, "ask", Q_ARG(QVariant, _controller()->property("actionROI")));
    QVERIFY(!vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD_DO_SET_ROI_LOCATION));
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_SET_ROI_LOCATION), rois);
    _holdConfirm();
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_SET_ROI_LOCATION), rois + 1, 10000);
    const ScriptedVehicle::Command roi = _commands->lastReceived(MAV_CMD_DO_SET_ROI_LOCATION);
    QVERIFY(QGeoCoordinate(roi.params[4], roi.params[5]).distanceTo(near) < 2.0);

    // While the confirmation bar is up a click opens nothing.
    QVERIFY(_confirmAction("actionRTL"));
    QCOMPARE(clickAt(near), nullptr);
    QMetaObject::invokeMethod(_controller(), "closeAll");
}

QTEST_MAIN(tst_FlyViewGuidedActions)
#include "tst_FlyViewGuidedActions.moc"
