// The fly view's panels against scripted vehicles (ArduPilot copter flavour): the pre-flight
// checklist follows the vehicle's telemetry and gates arming when enforced, the telemetry value
// grid shows live values and opens its editor, the warnings show a failed pre-arm check, and the
// multi-vehicle panel arms every selected vehicle after the confirmation; the end of a mission
// flight offers to remove the plan only when there is one.

#include "QuickItemProperty.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "ColoredSvgImageProvider.h"
#include "DisplayUpdates.h"
#include "Fact.h"
#include "MOXImageProvider.h"
#include "MissionController.h"
#include "RCChannelMonitorController.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMessages.h"
#include "ScriptedVehicleParameters.h"
#include "ServoOutputMonitorController.h"
#include "SettingsManager.h"
#include "VehicleReadiness.h"

#include <QtCore/QScopeGuard>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

// Runs one FlyView, created without a window, against a fresh scripted ArduPilot quadrotor for
// each test. init() opens a UDP link, installs the handlers that answer the station, and returns
// once the vehicle is active and has a position; cleanup() takes that down again. The tests change
// the scripted vehicle's state or call QML methods and signals by name, then read properties of
// items looked up by objectName. The view, the engine and the application settings outlive a
// single test, so what a test changes in them has to be put back before the next one.
class tst_FlyViewPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void checklistFollowsTheVehicle();
    void valueGridShowsAndEdits();
    void valueCellWritesItsLatestValueAtItsTurn();
    void prearmWarning();
    void hiddenPanelsBuildNothing_data();
    void hiddenPanelsBuildNothing();
    void hiddenObstacleOverlaysIgnoreTheHeading();
    void multiVehiclePanelArmsSelected();
    void monitorsFollowTheVehicle();
    void missionCompleteOnlyWithAPlan_data();
    void missionCompleteOnlyWithAPlan();

private:
    QObject *_find(const QString &name) const { return _findItem(qobject_cast<QQuickItem *>(_view.get()), name); }
    // Finds an object by name whether or not it is visible, so a null result means it does not
    // exist, and visibility needs a check of its own. findChild() follows QObject ownership and so
    // reaches non-visual objects such as controllers. The walk over childItems() is needed as
    // well, because items made by a Repeater or moved to another parent can hang in the visual
    // tree only.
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
    // Recognises a check by a property it declares instead of by its type name, and appends the
    // matches parent first, in visual order. The list is only added to, so the caller passes an
    // empty one.
    static void _collectChecks(QQuickItem *item, QList<QQuickItem *> &checks)
    {
        if (!item) {
            return;
        }
        if (item->metaObject()->indexOfProperty("allowTelemetryFailureOverride") >= 0) {
            checks.append(item);
        }
        for (QQuickItem *child : item->childItems()) {
            _collectChecks(child, checks);
        }
    }
    // The checklist is reached through the toolbar indicator's property and not by name. Null
    // stands for "no checklist", which is the state while the setting is off.
    QQuickItem *_checklist() const
    {
        QObject *indicator = _find(QStringLiteral("toolbar_mainStatusIndicator"));
        return indicator ? indicator->property("preFlightCheckList").value<QQuickItem *>() : nullptr;
    }
    // Collects the checks anew on each call and returns the first one with this name, or null when
    // the checklist or the check does not exist.
    QQuickItem *_check(const QString &name) const
    {
        QList<QQuickItem *> checks;
        _collectChecks(_checklist(), checks);
        for (QQuickItem *check : checks) {
            if (check->property("name").toString() == name) {
                return check;
            }
        }
        return nullptr;
    }
    QObject *_controller() const { return _find(QStringLiteral("guidedActionsController")); }
    static AppSettings *_appSettings() { return SettingsManager::instance()->appSettings(); }

    // Declared before _view so that the view is destroyed first even without cleanupTestCase():
    // members go in reverse order, and QML objects must not outlive their engine.
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QObject> _view;
    std::unique_ptr<VehicleTestSupport::LinkedVehicle> _linked;
    // Set by each init() for that test's vehicle, and not to be used once cleanup() has dropped
    // the vehicle.
    ScriptedVehicleCommands *_commands = nullptr;
};

void tst_FlyViewPanels::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FlyViewPanels");
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of both providers. They are registered before the view is created
    // because its images name them by these ids.
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(_engine.get());
    component.setData("import QtQuick\nimport Aerivon.FlyView\nFlyView { width: 1280; height: 800 }", QUrl());
    // create() returns null when the QML has errors, and errorString() then says which. The view
    // has no window here; a test that needs one has to supply it.
    _view.reset(component.create());
    QVERIFY2(_view, qPrintable(component.errorString()));
}

void tst_FlyViewPanels::cleanupTestCase()
{
    // The view goes before the engine that runs its bindings.
    _view.reset();
    _engine.reset();
}

void tst_FlyViewPanels::init()
{
    ScriptedVehicle::Options options;
    options.systemId = 41;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // The type decides what the tests below expect: the multi-rotor checklist and the settings
    // group of the value grid are both chosen by it.
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 200;
    _linked = std::make_unique<VehicleTestSupport::LinkedVehicle>();
    _linked->config = VehicleTestSupport::connectUdp(QStringLiteral("Panels vehicle"));
    QVERIFY(_linked->config);
    _linked->scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked->scripted;
    // The handlers are in place before the vehicle starts, so the station's first commands and
    // requests already get an answer.
    _commands = ScriptedVehicleCommands::install(scripted);
    (void) ScriptedVehicleMessages::install(scripted);
    (void) ScriptedVehicleParameters::install(scripted);
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked->config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    // The order matters: a heartbeat makes the station create the vehicle, the vehicle then
    // becomes active, and only then is telemetry sent to give it a position. Each step is waited
    // for, so tests can use the vehicle and its coordinate right away.
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(options.systemId) != nullptr, 10000);
    _linked->vehicle = MultiVehicleManager::instance()->getVehicleById(options.systemId);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == _linked->vehicle, 10000);
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(_linked->vehicle->coordinate().isValid(), 10000);
}

void tst_FlyViewPanels::cleanup()
{
    // The controller belongs to the shared view, so a confirmation left open by one test would
    // still be open in the next.
    if (_controller()) {
        QMetaObject::invokeMethod(_controller(), "closeAll");
    }
    // These settings are application-wide; left on, they would show a checklist and block arming
    // in the tests that follow.
    _appSettings()->useChecklist()->setRawValue(false);
    _appSettings()->enforceChecklist()->setRawValue(false);
    _linked.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

void tst_FlyViewPanels::checklistFollowsTheVehicle()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    // With the setting off there is no checklist at all. This also proves that the previous test's
    // cleanup took effect.
    QVERIFY(!_checklist());

    _appSettings()->useChecklist()->setRawValue(true);
    _appSettings()->enforceChecklist()->setRawValue(true);
    // The checklist appears in response to the setting, and its source is chosen separately, so
    // both are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(_checklist() != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(_checklist()->property("_checkListUrl").toString(), QStringLiteral("qrc:/qml/Aerivon/FlyView/MultiRotorChecklist.qml"), 10000);
    QCOMPARE(int(vehicle->checkListState()), int(Vehicle::CheckListNotSetup));
    QObject *indicator = _find(QStringLiteral("toolbar_mainStatusIndicator"));
    QTRY_VERIFY_WITH_TIMEOUT(indicator->property("_anyChecklistWarning").toBool(), 10000);
    // The enforced, unfinished checklist keeps the vehicle from arming.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->readiness()->canArm(), 10000);
    QCOMPARE(int(vehicle->readiness()->status()), int(VehicleReadiness::NotReady));

    // A low battery fails without an override; 8 satellites fail but can be overridden.
    scripted.flightState().batteryRemaining = 35;
    // Both values sit just under their limits: 35 is below 40 % charge, and 8 is below 10
    // satellites. The two failures differ in kind, as the battery one can't be overridden by the
    // operator.
    scripted.flightState().satellites = 8;
    scripted.sendTelemetry();
    QQuickItem *battery = _check(QStringLiteral("Battery"));
    QQuickItem *gps = _check(QStringLiteral("GPS"));
    QVERIFY(battery && gps);
    QTRY_VERIFY_WITH_TIMEOUT(battery->property("telemetryFailure").toBool(), 10000);
    QCOMPARE(battery->property("telemetryTextFailure").toString(), QStringLiteral("Battery charge below 40%. Please recharge."));
    QVERIFY(!battery->property("allowTelemetryFailureOverride").toBool());
    // The GPS check already fails before the first position arrives (no lock, not overridable):
    // wait for the satellite-count failure itself.
    QTRY_COMPARE_WITH_TIMEOUT(gps->property("telemetryTextFailure").toString(), QStringLiteral("Warning - Sat count below 10."), 10000);
    // The failure flag follows the same reading on a binding of its own.
    QTRY_VERIFY_WITH_TIMEOUT(gps->property("telemetryFailure").toBool(), 10000);
    QVERIFY(gps->property("allowTelemetryFailureOverride").toBool());

    scripted.flightState().batteryRemaining = 90;
    // Exactly 10 satellites is the boundary and has to pass, since the warning applies below 10.
    scripted.flightState().satellites = 10;
    scripted.sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(!battery->property("telemetryFailure").toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!gps->property("telemetryFailure").toBool(), 10000);

    // Confirm every check, group by group.
    QList<QQuickItem *> checks;
    _collectChecks(_checklist(), checks);
    // A lower bound, so that the loop below can't pass on an empty or half-built list while checks
    // may still be added to it.
    QVERIFY(checks.size() >= 10);
    for (QQuickItem *check : checks) {
        // A check that has already passed is left alone. For the others, emitting "clicked" stands
        // for the operator's tap, and the result must be there immediately, without a wait.
        if (!check->property("passed").toBool()) {
            QVERIFY(QMetaObject::invokeMethod(check, "clicked"));
        }
        QVERIFY2(check->property("passed").toBool(), qPrintable(check->property("name").toString()));
    }
    // The vehicle's state is derived from the single checks, so it is given time to follow them.
    QTRY_COMPARE_WITH_TIMEOUT(int(vehicle->checkListState()), int(Vehicle::CheckListPassed), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!indicator->property("_anyChecklistWarning").toBool(), 10000);

    // A battery that drops again fails the list.
    scripted.flightState().batteryRemaining = 20;
    // 20 % is below the limit again. A list that has passed must not stay passed: the state goes
    // to failed, and arming is blocked once more.
    scripted.sendTelemetry();
    QTRY_COMPARE_WITH_TIMEOUT(int(vehicle->checkListState()), int(Vehicle::CheckListFailed), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->readiness()->canArm(), 10000);
}

void tst_FlyViewPanels::valueGridShowsAndEdits()
{
    QObject *grid = _find(QStringLiteral("telemetryValuesGrid"));
    QVERIFY(grid);
    QObject *bar = _find(QStringLiteral("telemetryValuesBar"));
    QVERIFY(bar->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(_find(QStringLiteral("telemetryValue_altitudeRelative")) != nullptr, 10000);

    // A locked grid opens no editor; bad coordinates open none either.
    QVariant dialog;
    // Functions written in QML take and return QVariant, which is why the point is wrapped and the
    // result unwrapped. A null object in the result means that no editor opened.
    QVERIFY(QMetaObject::invokeMethod(grid, "openEditorAt", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, QPointF(qQNaN(), 5))));
    QVERIFY(dialog.value<QObject *>() == nullptr);

    grid->setProperty("settingsUnlocked", true);
    // The button for adding columns appears only in the unlocked grid, so it serves as the sign
    // that editing is now possible.
    QTRY_VERIFY_WITH_TIMEOUT(QuickItemProperty::of(_find(QStringLiteral("valueGridAddColumn")), "visible").toBool(), 10000);
    auto *value = qobject_cast<QQuickItem *>(_find(QStringLiteral("telemetryValue_altitudeRelative")));
    QVERIFY(value);
    // openEditorAt() works in the grid's coordinates, so the middle of the cell is mapped from the
    // cell's own coordinates first.
    const QPointF centre = value->mapToItem(qobject_cast<QQuickItem *>(grid), QPointF(value->width() / 2, value->height() / 2));
    QVERIFY(QMetaObject::invokeMethod(grid, "openEditorAt", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, centre)));
    // A guarded pointer, because the dialog may be deleted when it closes; it then turns null
    // instead of dangling.
    QPointer<QObject> editor = dialog.value<QObject *>();
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("instrumentValueEditDialog"));
    QObject *cell = editor->property("instrumentValueData").value<QObject *>();
    QVERIFY(cell);
    QVERIFY(cell->property("fact").value<QObject *>());

    // Editing the cell the editor holds reaches the stored layout.
    QVERIFY(QMetaObject::invokeMethod(cell, "setFact", Q_ARG(QString, QStringLiteral("Vehicle")), Q_ARG(QString, QStringLiteral("Heading"))));
    // The layout is stored per vehicle type; for a quadrotor, whose MAV_TYPE is 2, the group
    // starts with "TelemetryBarUserSettings-2".
    const QString group = QStringLiteral("TelemetryBarUserSettings-%1").arg(int(MAV_TYPE_QUADROTOR));
    // Opens QSettings anew on each call and gathers the fact names of all cells below the group.
    // It looks for the name anywhere in the layout, so the test does not depend on the cell's row
    // or column.
    const auto storedFactNames = [&group]() {
        QSettings settings;
        QStringList names;
        for (const QString &key : settings.allKeys()) {
            if (key.startsWith(group) && key.endsWith(QStringLiteral("/factName"))) {
                names.append(settings.value(key).toString());
            }
        }
        return names;
    };
    QTRY_VERIFY_WITH_TIMEOUT(storedFactNames().contains(QStringLiteral("Heading")), 10000);

    // Removing a column rebuilds nothing the editor holds on to: it closes.
    const int columns = grid->property("columns").value<QObject *>()->property("count").toInt();
    // The count must fall by one at once, while the editor may take longer to go. Either outcome
    // counts as closed: deleted, or still there but not visible.
    QVERIFY(QMetaObject::invokeMethod(grid, "deleteLastColumn"));
    QCOMPARE(grid->property("columns").value<QObject *>()->property("count").toInt(), columns - 1);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || !editor->property("visible").toBool(), 10000);

    // Restores the default layout and the lock, since the grid and its stored settings are shared
    // with the later tests.
    QVERIFY(QMetaObject::invokeMethod(grid, "resetToDefaults"));
    grid->setProperty("settingsUnlocked", false);
}

void tst_FlyViewPanels::valueCellWritesItsLatestValueAtItsTurn()
{
    // A streaming value is written at the display's next turn, with the value it holds then (none
    // of the stream is shown late or lost); a cell given another fact shows it at once.
    QTRY_VERIFY_WITH_TIMEOUT(_find(QStringLiteral("telemetryValue_altitudeRelative")) != nullptr, 10000);
    QObject *value = _find(QStringLiteral("telemetryValue_altitudeRelative"));
    QObject *cell = value->property("instrumentValueData").value<QObject *>();
    QVERIFY(cell);
    auto *fact = cell->property("fact").value<Fact *>();
    QVERIFY(fact);
    // The text the cell makes of its fact's value now (it is made only when written).
    const auto textNow = [value]() {
        // Should the call fail, the text returned matches no real value, so the comparison fails
        // with a message that tells why.
        QVariant text;
        return QMetaObject::invokeMethod(value, "textNow", Q_RETURN_ARG(QVariant, text)) ? text.toString() : QStringLiteral("(no textNow)");
    };
    DisplayUpdates *updates = DisplayUpdates::instance();
    // Turns are triggered by hand, which flushes whatever the vehicle's telemetry left waiting.
    // From here on the shown text and the fact agree, and that is the starting point the next
    // steps need.
    updates->announceNow();
    updates->announceNow();
    const QString before = value->property("text").toString();
    QCOMPARE(before, textNow());

    // Three values arrive without a turn between them. The text must still be the old one
    // afterwards, and the next turn must write 83.75, skipping 12.25 and 47.5. Nothing here runs
    // the event loop, so no telemetry or timer can step in between.
    for (const double metres : {12.25, 47.5, 83.75}) {
        fact->setRawValue(metres);
    }
    QCOMPARE(value->property("text").toString(), before);
    updates->announceNow();
    const QString latest = textNow();
    // Only "83." is checked, because the number of decimals shown is up to the cell: 83.75 could
    // read 83.8.
    QVERIFY2(latest.contains(QStringLiteral("83.")), qPrintable(latest));
    QCOMPARE(value->property("text").toString(), latest);

    // No turn is announced after this: a change of fact must show at once, or the cell would
    // display the old fact's value until the next turn.
    QVERIFY(QMetaObject::invokeMethod(cell, "setFact", Q_ARG(QString, QStringLiteral("Vehicle")), Q_ARG(QString, QStringLiteral("FlightTime"))));
    QCOMPARE(value->property("text").toString(), textNow());
    // Guards against a comparison of two stale texts: the new fact must really have replaced the
    // altitude.
    QVERIFY(value->property("text").toString() != latest);
    QVERIFY(QMetaObject::invokeMethod(_find(QStringLiteral("telemetryValuesGrid")), "resetToDefaults"));
}

void tst_FlyViewPanels::prearmWarning()
{
    Vehicle *vehicle = _linked->vehicle;
    QObject *warnings = _find(QStringLiteral("vehicleWarnings"));
    QVERIFY(warnings);
    // The error is set directly on the vehicle, so the test does not depend on a status message
    // arriving over the link.
    vehicle->setPrearmError(QStringLiteral("PreArm: Compass not calibrated"));
    QTRY_VERIFY_WITH_TIMEOUT(warnings->property("visible").toBool(), 10000);
    // The newline after the error shows that the label adds text of its own below it; only the
    // start is compared.
    QVERIFY(_find(QStringLiteral("vehicleWarnings_prearmError"))->property("text").toString().startsWith(QStringLiteral("PreArm: Compass not calibrated\n")));
    vehicle->setPrearmError(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!warnings->property("visible").toBool(), 10000);
}

// A hidden panel keeps nothing of its content built (none of it re-evaluated with the
// telemetry); shown, it is built, and hidden again it goes.
void tst_FlyViewPanels::hiddenPanelsBuildNothing_data()
{
    // "part" names an object inside the panel's content, and "shownBy" says how the test brings
    // the panel up. An empty "shownBy" marks a panel that this vehicle can't show.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("shownBy");
    QTest::newRow("vehicle warnings") << QStringLiteral("vehicleWarnings_prearmError") << QStringLiteral("prearm error");
    QTest::newRow("measurement panel") << QStringLiteral("drovi_flyMeasurementResult") << QStringLiteral("measuring");
    // No camera: neither camera control (the widgets' nor the multi-vehicle panel's) is shown.
    QTest::newRow("camera control") << QStringLiteral("photoVideoControl_settingsButton") << QString();
}

void tst_FlyViewPanels::hiddenPanelsBuildNothing()
{
    QFETCH(QString, part);
    QFETCH(QString, shownBy);
    Vehicle *vehicle = _linked->vehicle;
    QObject *measurement = _find(QStringLiteral("drovi_flyMeasurement"));
    QVERIFY(measurement);
    // Turns the panel's condition on or off according to the row; an unknown or empty name does
    // nothing. A QVERIFY in here leaves only the lambda, but the failure is recorded all the same.
    const auto show = [&](bool shown) {
        if (shownBy == QLatin1String("prearm error")) {
            vehicle->setPrearmError(shown ? QStringLiteral("PreArm: Compass not calibrated") : QString());
        } else if (shownBy == QLatin1String("measuring")) {
            QVERIFY(QMetaObject::invokeMethod(measurement, shown ? "start" : "stop"));
        }
    };

    // Since _find() also sees hidden objects, null proves that the part was never built or is
    // gone, not just that it is invisible. The wait allows for content still being removed after
    // the previous row.
    QTRY_VERIFY_WITH_TIMEOUT(_find(part) == nullptr, 10000);
    // For a row with nothing to show, being absent is the whole check.
    if (shownBy.isEmpty()) {
        return;
    }
    show(true);
    QTRY_VERIFY_WITH_TIMEOUT(_find(part) != nullptr, 10000);
    QTRY_VERIFY(_find(part)->property("visible").toBool());
    show(false);
    // Hiding must destroy the content again; a panel that merely turned invisible would fail here.
    QTRY_VERIFY_WITH_TIMEOUT(_find(part) == nullptr, 10000);
}

// The obstacle overlays (setting off, no obstacle data) are hidden: they do not follow the
// vehicle's heading until they are shown.
void tst_FlyViewPanels::hiddenObstacleOverlaysIgnoreTheHeading()
{
    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    const QList<QObject *> overlays{_find(QStringLiteral("obstacleDistanceOverlayMap")), _find(QStringLiteral("obstacleDistanceOverlayVideo"))};
    for (QObject *overlay : overlays) {
        QVERIFY(overlay);
        // Both overlays have to be hidden at the start, or the check of their heading below would
        // prove nothing.
        QVERIFY(!overlay->property("visible").toBool());
    }
    scripted.flightState().headingDeg = 75.0;
    scripted.sendTelemetry();
    // Waiting until the vehicle itself reports the new heading rules out a pass just because the
    // telemetry had not arrived yet. One degree of tolerance covers rounding on the way.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(vehicle->heading()->rawValue().toDouble() - 75.0) <= 1.0, 10000);
    for (QObject *overlay : overlays) {
        // NaN is the heading of an overlay that follows no vehicle. A value near 75 would mean its
        // binding is active although nothing is shown.
        QVERIFY2(std::isnan(overlay->property("vehicleHeading").toDouble()), qPrintable(overlay->objectName()));
    }
}

void tst_FlyViewPanels::multiVehiclePanelArmsSelected()
{
    QObject *panel = _find(QStringLiteral("flyViewTopRightPanel"));
    QVERIFY(panel);
    // With a single vehicle there is no multi-vehicle panel to see; the second one, started below,
    // brings it up.
    QVERIFY(!panel->property("visible").toBool());

    ScriptedVehicle::Options options;
    // It must differ from 41, as the station tells vehicles apart by system id and would otherwise
    // take both for one.
    options.systemId = 42;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 200;
    ScriptedVehicle second(options);
    ScriptedVehicleCommands *secondCommands = ScriptedVehicleCommands::install(second);
    (void) ScriptedVehicleMessages::install(second);
    (void) ScriptedVehicleParameters::install(second);
    // A link of its own, as a second vehicle usually has.
    const SharedLinkConfigurationPtr secondConfig = VehicleTestSupport::connectUdp(QStringLiteral("Second panels vehicle"));
    // The link is made first because the second vehicle needs the port that it listens on.
    QVERIFY(secondConfig);
    QVERIFY(second.startUdp(static_cast<UDPConfiguration *>(secondConfig.get())->localPort()));
    second.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(42) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("visible").toBool(), 10000);

    QObject *selectAll = _find(QStringLiteral("multiVehicle_selectAll"));
    QObject *armButton = _find(QStringLiteral("multiVehicle_arm"));
    QObject *disarmButton = _find(QStringLiteral("multiVehicle_disarm"));
    QObject *startButton = _find(QStringLiteral("multiVehicle_start"));
    QVERIFY(selectAll && armButton && disarmButton && startButton);
    // A dash stands for an empty selection, and with nothing selected there is nothing to arm.
    QCOMPARE(_find(QStringLiteral("multiVehicle_selected"))->property("text").toString(), QStringLiteral("Vehicles Selected: -"));
    QVERIFY(!armButton->property("enabled").toBool());

    QVERIFY(QMetaObject::invokeMethod(selectAll, "clicked"));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_find(QStringLiteral("multiVehicle_selected")), "text").toString(), QStringLiteral("Vehicles Selected: 41, 42"), 10000);
    // With both vehicles selected there is nothing left to select. Both are disarmed, so arming is
    // offered, while disarming and starting are not.
    QVERIFY(!selectAll->property("enabled").toBool());
    QVERIFY(armButton->property("enabled").toBool());
    QVERIFY(!disarmButton->property("enabled").toBool());
    QVERIFY(!startButton->property("enabled").toBool());

    // Nothing goes out before the confirmation; then both vehicles are armed.
    const int firstArms = _commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM);
    // The counts so far are the baselines. The later checks ask for more than these and not for
    // exactly one more, because a command may be sent again.
    const int secondArms = secondCommands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM);
    QVERIFY(QMetaObject::invokeMethod(armButton, "clicked"));
    // Compared straight after the click: the button may only open the confirmation, so the count
    // must be unchanged.
    QCOMPARE(_commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM), firstArms);
    QObject *confirm = _find(QStringLiteral("guidedActionConfirmButton"));
    QVERIFY(confirm);
    QVERIFY(QMetaObject::invokeMethod(confirm, "activated"));
    QTRY_VERIFY_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM) > firstArms, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(secondCommands->receivedCount(MAV_CMD_COMPONENT_ARM_DISARM) > secondArms, 10000);
    // The first parameter of this command is 1 to arm and 0 to disarm, so receiving the command is
    // not proof enough by itself.
    QCOMPARE(secondCommands->lastReceived(MAV_CMD_COMPONENT_ARM_DISARM).params[0], 1.0f);
    // The button follows the vehicles' reported state, so this shows that the arming came back
    // through their heartbeats.
    QTRY_VERIFY_WITH_TIMEOUT(disarmButton->property("enabled").toBool(), 10000);

    // The selection lives in the shared view and is cleared for the tests that follow.
    QVERIFY(QMetaObject::invokeMethod(_find(QStringLiteral("multiVehicle_deselectAll")), "clicked"));
    QTRY_COMPARE_WITH_TIMEOUT(QuickItemProperty::of(_find(QStringLiteral("multiVehicle_selected")), "text").toString(), QStringLiteral("Vehicles Selected: -"), 10000);
    second.stop();
}

void tst_FlyViewPanels::monitorsFollowTheVehicle()
{
    ScriptedVehicle &scripted = *_linked->scripted;
    // Only the outputs this test sends: the vehicle's own telemetry would overwrite them.
    scripted.flightState().servoOutputs = 0;
    // A scope guard, so the outputs are also switched back on when a check fails and the function
    // returns early.
    const auto restoreOutputs = qScopeGuard([&scripted] { scripted.flightState().servoOutputs = 4; });
    RCChannelMonitorController rc;
    ServoOutputMonitorController servos;
    // The controllers are given no vehicle; they must have picked up the active one by themselves
    // when they were constructed.
    QCOMPARE(rc.vehicle(), _linked->vehicle.data());
    // The spy is attached before the message is sent, or the first changes would be missed.
    QSignalSpy channelValues(&rc, &RCChannelMonitorController::channelValueChanged);

    scripted.send([](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        // Channels the receiver does not have are UINT16_MAX.
        const uint16_t none = UINT16_MAX;
        (void) mavlink_msg_rc_channels_pack_chan(systemId, componentId, channel, message, 1000, 8, 1500, 1510, 1100, 1500, 1000, 1000, 1000,
                                                 1000, none, none, none, none, none, none, none, none, none, none, 200);
    });
    // The message announces 8 channels and marks the rest as absent, so the count has to be 8 and
    // not the 18 fields the message has room for.
    QTRY_COMPARE_WITH_TIMEOUT(rc.channelCount(), 8, 10000);
    // At least one change signal for each of the 8 channels. Repeated signals are allowed.
    QVERIFY(channelValues.count() >= 8);

    scripted.send([](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_servo_output_raw_pack_chan(systemId, componentId, channel, message, 1000, 0, 1100, 1200, 1300, 1400, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0);
    });
    QTRY_VERIFY_WITH_TIMEOUT(servos.servoCount() > 0, 10000);
    // The index counts from 0, so servo 1 is the second output in the message, with 1200.
    QTRY_COMPARE_WITH_TIMEOUT(servos.servoValue(1), 1200, 10000);
}

// The generated main() needs just the class declaration, so member functions may still be defined
// below it.
QTEST_MAIN(tst_FlyViewPanels)
// A vehicle that armed in its mission mode and disarms again: the "Flight Plan complete" dialog
// opens only when the fly view holds the vehicle's plan, never for an empty one.
void tst_FlyViewPanels::missionCompleteOnlyWithAPlan_data()
{
    // The number of items put into the plan; 0 leaves it empty.
    QTest::addColumn<int>("waypoints");
    QTest::addColumn<bool>("dialogExpected");

    QTest::newRow("empty plan") << 0 << false;
    QTest::newRow("mission on the vehicle") << 3 << true;
}

void tst_FlyViewPanels::missionCompleteOnlyWithAPlan()
{
    QFETCH(int, waypoints);
    QFETCH(bool, dialogExpected);

    Vehicle *vehicle = _linked->vehicle;
    ScriptedVehicle &scripted = *_linked->scripted;
    QObject *plan = _find(QStringLiteral("flyView_planMasterController"));
    QVERIFY(plan);
    auto *missionController = qobject_cast<MissionController *>(plan->property("missionController").value<QObject *>());
    QVERIFY(missionController);
    for (int i = 0; i < waypoints; ++i) {
        // Places the items northeast of the vehicle at 50, 100 and 150 m, inserted at indices 1, 2
        // and 3. The vehicle's coordinate must be valid for this, which init() has waited for.
        QVERIFY(missionController->insertSimpleMissionItem(vehicle->coordinate().atDistanceAndAzimuth(50.0 * (i + 1), 45.0), i + 1));
    }
    // For the empty row this also shows that no plan is left over from an earlier test.
    QTRY_COMPARE_WITH_TIMEOUT(missionController->property("containsItems").toBool(), waypoints > 0, 10000);

    // In a window, so the dialog really opens and lays its content out.
    QQuickWindow window;
    window.resize(1280, 800);
    auto *view = qobject_cast<QQuickItem *>(_view.get());
    QVERIFY(view);
    // The view has had no window until now. setParentItem() changes only the visual parent; _view
    // remains the owner.
    view->setParentItem(window.contentItem());
    // Declared after the window, so it runs before the window is destroyed, and also when a check
    // fails. The shared view then goes back to having no window.
    const auto unparent = qScopeGuard([view]() { view->setParentItem(nullptr); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Armed in AUTO, then disarmed.
    scripted.setArmed(true);
    // The mode is set before the heartbeat is sent, so one message can report the vehicle both
    // armed and in its mission mode.
    scripted.flightState().customMode = 3;
    scripted.sendHeartbeat();
    // Both conditions must hold at the same moment: the flight counts as a mission flight only if
    // the station saw the vehicle armed in that mode before it disarmed.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() && vehicle->flightMode() == vehicle->missionFlightMode(), 10000);
    scripted.setArmed(false);
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);

    if (dialogExpected) {
        // The search starts at the window's content item, since an open dialog need not be a
        // descendant of the view, where _find() begins.
        const auto find = [&window](const QString &name) { return _findItem(window.contentItem(), name); };
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("missionCompleteDialog")) != nullptr, 10000);
        QObject *dialog = find(QStringLiteral("missionCompleteDialog"));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Flight Plan complete"));
        // The line above the resume choice goes with it: no stray line under the buttons.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        // There is nothing to resume in this flight, so the choice is off and its separator must
        // be hidden too, while the button for leaving the plan stays visible.
        QObject *separator = find(QStringLiteral("missionComplete_resumeSeparator"));
        QObject *leave = find(QStringLiteral("missionComplete_leave"));
        QVERIFY(separator && leave);
        QVERIFY(leave->property("visible").toBool());
        QVERIFY(!dialog->property("_showResume").toBool());
        QCOMPARE(separator->property("visible").toBool(), false);
        QMetaObject::invokeMethod(dialog, "close");
        // The plan belongs to the shared view, so its items are removed for whatever runs next.
        QMetaObject::invokeMethod(plan, "removeAll");
    } else {
        // Give a wrongly opening dialog the time it would need.
        QTest::qWait(1000);
        // Absence can't be waited for as a condition, so the test lets a fixed second pass and
        // then looks once.
        QCOMPARE(_findItem(window.contentItem(), QStringLiteral("missionCompleteDialog")), nullptr);
    }
}

#include "tst_FlyViewPanels.moc"
