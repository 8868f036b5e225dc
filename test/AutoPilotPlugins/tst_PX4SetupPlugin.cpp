// The setup plug-in of a connected PX4 vehicle (the scripted vehicle in its PX4 flavour over UDP
// loopback): no list kept when asked for before the parameters, the component list by English
// name, the hardware-in-the-loop warning once, the prerequisite answers with no airframe set, the
// radio component's rules and summary, the airframe summary, and the airframe change: both
// writes confirmed, then the reboot request, then the links closed; a vehicle that never
// confirms or refuses the reboot ends the change with a message and keeps its link.

#include "../Vehicle/VehicleTestSupport.h"
#include "AirframeComponentController.h"
#include "Fact.h"
#include "PX4AutoPilotPlugin.h"
#include "PX4ReturnComponents.h"
#include "PX4TuningComponent.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

namespace {

// The "App message: " prefix is part of the captured log line, so it tells a message shown to the
// operator from an ordinary log entry.
const QString px4TasksRemain = QStringLiteral("App message: Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details.");
const QString px4HitlMessage = QStringLiteral("App message: Warning: Hardware In The Loop (HITL) simulation is enabled for this vehicle.");

// Keeps the order of the list, so that componentList checks the order as well as the names.
QStringList px4Names(const QVariantList &components)
{
    QStringList result;
    for (const QVariant &entry : components) {
        result.append(qobject_cast<VehicleComponent *>(entry.value<QObject *>())->name());
    }
    return result;
}

// Gives the first component with this name, or null if the vehicle has no such page; the name is
// the English one, not a translated caption.
VehicleComponent *px4ByName(AutoPilotPlugin *plugin, const QString &name)
{
    for (const QVariant &entry : plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

// Looks up one summary row by its caption. A missing row gives "<absent>", which cannot be
// mistaken for a row with an empty value. The state is written only when the row is found, so
// after "<absent>" the caller's variable still holds its earlier state.
QString px4SummaryValue(const VehicleComponent *component, const QString &caption, VehicleSummaryState::State *state = nullptr)
{
    for (const VehicleSummaryItem &item : component->summaryItems()) {
        if (item.caption == caption) {
            if (state) {
                *state = item.state;
            }
            return item.value;
        }
    }
    return QStringLiteral("<absent>");
}

} // namespace

// The tests share one vehicle and depend on their order. The first ones need SYS_AUTOSTART at 0
// and yaw unmapped, radioRules then maps the yaw, unconfirmedWritesEndTheChange leaves writes that
// refusedRebootKeepsTheLink waits for, and airframeChangeReboots comes last because it closes the
// link.
class tst_PX4SetupPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void componentList();
    void messagesOncePerLoad();
    void prerequisites_data();
    void prerequisites();
    void radioRules();
    void airframeSummary();
    void airframeControllerLists();
    void pagesByVehicleType_data();
    void pagesByVehicleType();
    void unconfirmedWritesEndTheChange();
    void refusedRebootKeepsTheLink();
    void airframeChangeReboots();

private:
    Fact *_fact(const QString &name) { return _linked.vehicle->parameterManager()->getParameter(-1, name); }

    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleParameters *_params = nullptr;
    std::unique_ptr<TestLogCapture> _log;
    // Filled in initTestCase, the only time the parameters may still be loading, and checked in
    // componentList. It stays empty too if they were ready by then.
    QVariantList _componentsBeforeReady;
    // The reboot requests the vehicle has received, kept over all tests; a test compares the count
    // before and after its own change.
    QList<ScriptedVehicle::Command> _reboots;
    // How many parameter writes had arrived at the latest reboot request; -1 until there is one.
    int _setsAtReboot = -1;
    // The answer the vehicle gives to a reboot request. A test that changes it has to set it back
    // to accepted.
    int _rebootResult = MAV_RESULT_ACCEPTED;
};

void tst_PX4SetupPlugin::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PX4SetupPlugin");
    // The capture starts before the vehicle connects, so that the messages of the first parameter
    // load are counted as well.
    _log = std::make_unique<TestLogCapture>(QStringList{QStringLiteral("API.MOXApplication.AppMessage")});

    ScriptedVehicle::Options options;
    // MAV_SYS_ID below has the same number, and airframeSummary expects to read it as the system
    // ID.
    options.systemId = 72;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("PX4 setup link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // The values set up the first tests: SYS_AUTOSTART 0 is an airframe not chosen, RC_MAP_YAW 0 a
    // stick not mapped, and SYS_HITL 1 brings the simulation warning. Roll, pitch and throttle are
    // mapped, so yaw alone keeps the radio incomplete.
    const struct {
        const char *name;
        MAV_PARAM_TYPE type;
        QVariant value;
    } parameters[] = {
        {"SYS_AUTOSTART", MAV_PARAM_TYPE_INT32, 0}, {"SYS_AUTOCONFIG", MAV_PARAM_TYPE_INT32, 0}, {"SYS_HITL", MAV_PARAM_TYPE_INT32, 1},
        {"COM_RC_IN_MODE", MAV_PARAM_TYPE_INT32, 0}, {"RC_MAP_ROLL", MAV_PARAM_TYPE_INT32, 1}, {"RC_MAP_PITCH", MAV_PARAM_TYPE_INT32, 2},
        {"RC_MAP_YAW", MAV_PARAM_TYPE_INT32, 0},    {"RC_MAP_THROTTLE", MAV_PARAM_TYPE_INT32, 3}, {"RC_MAP_FLAPS", MAV_PARAM_TYPE_INT32, 0},
        {"RC_MAP_AUX1", MAV_PARAM_TYPE_INT32, 6},   {"RC_MAP_AUX2", MAV_PARAM_TYPE_INT32, 0},   {"BAT1_SOURCE", MAV_PARAM_TYPE_INT32, 0},
        {"CP_DIST", MAV_PARAM_TYPE_REAL32, -1.0},   {"SYS_FAILURE_EN", MAV_PARAM_TYPE_INT32, 0}, {"SYS_VEHICLE_RESP", MAV_PARAM_TYPE_REAL32, -0.4},
        {"MAV_SYS_ID", MAV_PARAM_TYPE_INT32, 72},
    };
    for (const auto &parameter : parameters) {
        _params->addParameter(QString::fromLatin1(parameter.name), parameter.type, parameter.value);
    }
    (void) ScriptedVehicleCommands::install(*_linked.scripted);
    _linked.scripted->setCommandHandler(MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        _reboots.append(command);
        // Noted at the moment of the request, because a count read after the change could not show
        // whether the writes came before the reboot.
        _setsAtReboot = int(_params->receivedSets.count());
        // The result is read at each request, so a test can switch between accepted and denied
        // without installing the handler again.
        return ScriptedVehicle::CommandReply{_rebootResult};
    });

    Vehicle *vehicle = _linked.vehicle;
    QVERIFY(vehicle);
    QVERIFY(qobject_cast<PX4AutoPilotPlugin *>(vehicle->autopilotPlugin()));
    if (!vehicle->parameterManager()->parametersReady()) {
        // Asked for before the parameters are there: nothing, and nothing kept.
        QTest::ignoreMessage(QtWarningMsg, "Call to vehicleComponents prior to parametersReady");
        // The expected warning has to be announced before this call; Qt Test reports a failure if
        // an announced message never comes.
        _componentsBeforeReady = AutoPilotPlugin::forVehicle(vehicle)->vehicleComponents();
    }
    vehicle->parameterManager()->refreshAllParameters();
    // From here on the list is complete. The tests read it and the facts without waiting, so a
    // timeout here has to stop the run.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
}

void tst_PX4SetupPlugin::cleanupTestCase()
{
    // Ends the capture first, so that messages from the teardown are not recorded.
    _log.reset();
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_PX4SetupPlugin::componentList()
{
    QVERIFY(_componentsBeforeReady.isEmpty());
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    // The names come out in alphabetical order. There is no "Ports" page, as this vehicle has no
    // port-function parameters such as GPS_1_CONFIG.
    const QVariantList components = plugin->vehicleComponents();
    // No actuator metadata: Motors; no WiFi bridge or Syslink parameters: neither page.
    QCOMPARE(px4Names(components), QStringList({"Airframe", "Battery", "Collision", "ESC", "Failsafes", "Failure Injection", "Flight Behavior",
                                             "Flight Modes", "Joystick", "Motors", "PID Tuning", "Radio", "Return & Land", "Sensors"}));
    // The variants hold object pointers, so equal lists mean that the second call gave the same
    // components and did not build new ones.
    QCOMPARE(plugin->vehicleComponents(), components);
    QCOMPARE(plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownRadioVehicleComponent)->name(), QStringLiteral("Radio"));
    // The ESC page is in the list by name, yet the lookup by known kind does not find it for this
    // plug-in, so callers have to handle null.
    QCOMPARE(plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownESCVehicleComponent), nullptr);
    VehicleComponent *airframe = px4ByName(plugin, QStringLiteral("Airframe"));
    QCOMPARE(airframe->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/AirframeComponent.qml")));
    QVERIFY(airframe->requiresSetup());
    // Without an actuator model the motors are tested on the common motor page.
    QCOMPARE(px4ByName(plugin, QStringLiteral("Motors"))->setupSource(),
             QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/MotorComponent.qml")));
    // A page that requires no setup cannot hold back the vehicle's setup state, and this one may
    // also be opened in flight.
    QVERIFY(!px4ByName(plugin, QStringLiteral("Failsafes"))->requiresSetup());
    QVERIFY(px4ByName(plugin, QStringLiteral("Failsafes"))->allowSetupWhileFlying());
}

void tst_PX4SetupPlugin::messagesOncePerLoad()
{
    // Airframe not set: incomplete; told once, then the HITL warning once.
    QVERIFY(!_linked.vehicle->autopilotPlugin()->setupComplete());
    // Counted since the start of the capture. Building the list twice in componentList, or asking
    // for setupComplete() just now, must not repeat the message.
    QCOMPARE(_log->count(px4TasksRemain), 1);
    QCOMPARE(_log->count(px4HitlMessage), 1);
}

void tst_PX4SetupPlugin::prerequisites_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("prerequisite");
    // These pages wait for the airframe. Flight Modes names it although the radio is incomplete as
    // well at this point, so the airframe is the first answer when both are missing.
    for (const char *name : {"ESC", "Battery", "Return & Land", "Collision", "PID Tuning", "Sensors", "Flight Modes"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QStringLiteral("Airframe");
    }
    // An empty answer means the page can be opened at once. Airframe and Radio are here because
    // they are where the setup starts.
    for (const char *name : {"Airframe", "Radio", "Failsafes", "Failure Injection", "Flight Behavior", "Motors", "Joystick"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString();
    }
}

void tst_PX4SetupPlugin::prerequisites()
{
    QFETCH(QString, component);
    QFETCH(QString, prerequisite);
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    VehicleComponent *asked = px4ByName(plugin, component);
    // Needed because a null component also gives an empty answer, as checked below: a misspelt
    // name in the second group would otherwise pass.
    QVERIFY(asked);
    QCOMPARE(plugin->prerequisiteSetup(asked), prerequisite);
    QCOMPARE(plugin->prerequisiteSetup(nullptr), QString());
}

void tst_PX4SetupPlugin::radioRules()
{
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    VehicleComponent *radio = px4ByName(plugin, QStringLiteral("Radio"));
    VehicleComponent *flightModes = px4ByName(plugin, QStringLiteral("Flight Modes"));
    QVERIFY(radio->requiresSetup());
    // Only yaw is unmapped, which is enough to leave the radio incomplete.
    QVERIFY(!radio->setupComplete());
    // The common calibration page, which knows the PX4 stick mapping parameters.
    QCOMPARE(radio->setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/RadioComponent.qml")));
    VehicleSummaryState::State state = VehicleSummaryState::Normal;
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Yaw"), &state), QStringLiteral("Setup required"));
    QCOMPARE(state, VehicleSummaryState::Attention);
    // The same variable is passed again, so Normal here shows that the state was really written
    // anew after Attention.
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Roll"), &state), QStringLiteral("1"));
    QCOMPARE(state, VehicleSummaryState::Normal);
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Aux1")), QStringLiteral("6"));
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Aux2"), &state), QStringLiteral("Disabled"));
    QCOMPARE(state, VehicleSummaryState::Muted);
    // RC_MAP_FLAPS exists on this vehicle with the value 0, so the row is left out because of the
    // vehicle type and not for lack of the parameter.
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Flaps")), QStringLiteral("<absent>")); // a multicopter

    // MAVLink-only manual control: no radio setup needed, flight modes open without the airframe.
    QSignalSpy requiresChanged(radio, &VehicleComponent::requiresSetupChanged);
    // The checks follow without an event loop in between, so the radio component has to react
    // within setRawValue itself.
    _fact(QStringLiteral("COM_RC_IN_MODE"))->setRawValue(1);
    QVERIFY(requiresChanged.count() >= 1);
    QVERIFY(!radio->requiresSetup());
    QVERIFY(radio->setupComplete());
    // The yaw is still unmapped and the text stays the same, but the row is muted now: nothing
    // asks the operator to act on it.
    QCOMPARE(px4SummaryValue(radio, QStringLiteral("Yaw"), &state), QStringLiteral("Setup required"));
    QCOMPARE(state, VehicleSummaryState::Muted);
    QCOMPARE(plugin->prerequisiteSetup(flightModes), QString());

    // Back to RC with the yaw mapped: complete; flight modes now wait only for the airframe.
    _fact(QStringLiteral("COM_RC_IN_MODE"))->setRawValue(4);
    // Both changes stay in place for the later tests; only SYS_AUTOSTART is put back between them.
    _fact(QStringLiteral("RC_MAP_YAW"))->setRawValue(4);
    QVERIFY(radio->requiresSetup());
    QVERIFY(radio->setupComplete());
    QCOMPARE(plugin->prerequisiteSetup(flightModes), QStringLiteral("Airframe"));
}

void tst_PX4SetupPlugin::airframeSummary()
{
    VehicleComponent *airframe = px4ByName(AutoPilotPlugin::forVehicle(_linked.vehicle), QStringLiteral("Airframe"));
    VehicleSummaryState::State state = VehicleSummaryState::Normal;
    // The value comes from MAV_SYS_ID, as text.
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("System ID")), QStringLiteral("72"));
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Airframe type"), &state), QStringLiteral("Setup required"));
    QCOMPARE(state, VehicleSummaryState::Attention);
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Vehicle"), &state), QStringLiteral("Setup required"));

    Fact *autostart = _fact(QStringLiteral("SYS_AUTOSTART"));
    // 4001 is in the airframe catalogue, which gives the type as well as the vehicle name.
    autostart->setRawValue(4001);
    QVERIFY(airframe->setupComplete());
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Airframe type")), QStringLiteral("Quadrotor x"));
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Vehicle")), QStringLiteral("Generic Quadcopter"));
    // A number the catalogue does not know: only the number.
    autostart->setRawValue(777777);
    // Any number other than 0 completes the airframe here, whether or not the catalogue knows it.
    QVERIFY(airframe->setupComplete());
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Airframe type")), QStringLiteral("<absent>"));
    QCOMPARE(px4SummaryValue(airframe, QStringLiteral("Vehicle")), QStringLiteral("777777"));
    // airframeControllerLists expects to start from 0.
    autostart->setRawValue(0);
    QVERIFY(!airframe->setupComplete());
}

void tst_PX4SetupPlugin::airframeControllerLists()
{
    Fact *autostart = _fact(QStringLiteral("SYS_AUTOSTART"));
    {
        // Each case opens a new controller in its own scope, after the fact has been set, so that
        // it starts from that value and is gone before the next change.
        AirframeComponentController controller;
        QCOMPARE(controller.currentAutostartId(), 0);
        QCOMPARE(controller.currentVehicleName(), QStringLiteral("0"));
        // 0 means that no airframe is chosen, not a custom one: the name is just the number, and
        // the custom panel stays hidden.
        QVERIFY(!controller.showCustomConfigPanel());
        const QVariantList types = controller.airframeTypes();
        // This and the count of 16 below pin the catalogue, so they change whenever airframes are
        // added or removed.
        QCOMPARE(types.count(), 26);
        auto *first = qobject_cast<AirframeType *>(types.first().value<QObject *>());
        QCOMPARE(first->name(), QStringLiteral("Quadrotor x"));
        QCOMPARE(first->airframes().count(), 16);
    }
    autostart->setRawValue(13000);
    {
        AirframeComponentController controller;
        QCOMPARE(controller.currentAirframeType(), QStringLiteral("Standard VTOL"));
        QCOMPARE(controller.currentVehicleName(), QStringLiteral("Generic Standard VTOL"));
        // The selection starts at the airframe in use, so opening the page does not choose another
        // one.
        QCOMPARE(controller.autostartId(), 13000);
    }
    autostart->setRawValue(777777);
    {
        AirframeComponentController controller;
        // A number that is neither 0 nor in the catalogue counts as a custom configuration, shown
        // by its number.
        QVERIFY(controller.showCustomConfigPanel());
        QCOMPARE(controller.currentVehicleName(), QStringLiteral("777777"));
    }
    // Back to 0, so that the airframe changes tested below start from an airframe that is not
    // chosen.
    autostart->setRawValue(0);
}

// The tuning column is the last part of the page's file name: "Copter" stands for
// PX4TuningComponentCopter.qml. An empty text means that the type has no tuning page.
void tst_PX4SetupPlugin::pagesByVehicleType_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QString>("tuning");
    QTest::addColumn<bool>("flightBehavior");
    QTest::newRow("quadrotor") << int(MAV_TYPE_QUADROTOR) << "Copter" << true;
    QTest::newRow("helicopter") << int(MAV_TYPE_HELICOPTER) << "Copter" << true;
    QTest::newRow("tricopter") << int(MAV_TYPE_TRICOPTER) << "Copter" << true;
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << "Plane" << false;
    QTest::newRow("VTOL tailsitter") << int(MAV_TYPE_VTOL_TAILSITTER_DUOROTOR) << "VTOL" << false;
    QTest::newRow("VTOL fixed rotor") << int(MAV_TYPE_VTOL_FIXEDROTOR) << "VTOL" << false;
    QTest::newRow("spacecraft") << 45 << "Spacecraft" << false;
    // Rovers and boats have neither page, so both functions have to return an empty URL for them.
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << "" << false;
    QTest::newRow("boat") << int(MAV_TYPE_SURFACE_BOAT) << "" << false;
}

void tst_PX4SetupPlugin::pagesByVehicleType()
{
    QFETCH(int, mavType);
    QFETCH(QString, tuning);
    QFETCH(bool, flightBehavior);
    const QUrl page = PX4TuningComponent::pageForVehicleType(mavType);
    // The empty case is compared with an empty URL, because filling in an empty name would give
    // the path of a page and not "none".
    QCOMPARE(page, tuning.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4TuningComponent%1.qml").arg(tuning)));
    // Only whether a page exists is checked here, not which one. The negation turns "has a page"
    // into "is empty".
    QCOMPARE(PX4FlightBehaviorComponent::pageForVehicleType(mavType).isEmpty(), !flightBehavior);
}

// The vehicle takes the writes but confirms none, so the change has to end by its own timeout. It
// must report failure, tell the operator once, ask for no reboot and keep the link.
void tst_PX4SetupPlugin::unconfirmedWritesEndTheChange()
{
    AirframeComponentController controller;
    // The first timeout is kept small, so that the change gives up well within the 30 seconds
    // waited below.
    controller.setTimeouts(300, 20000);
    controller.setAutostartId(4001);
    QSignalSpy finished(&controller, &AirframeComponentController::changeFinished);
    // Set before the change starts, so that not even its first write is confirmed.
    _params->ignoreSets = true;
    const int rebootsBefore = int(_reboots.count());
    const QString unconfirmed = QStringLiteral("The vehicle did not confirm the airframe change");
    // The plain text also matches the line with the prefix, so the two counts work together. If
    // both rise by 1, the shown message is the only entry; a separate log entry would raise this
    // one by 2.
    const int messagesBefore = _log->count(unconfirmed);
    const int shownBefore = _log->count(QStringLiteral("App message: ") + unconfirmed);
    controller.changeAutostart();
    // The change is under way as soon as the call returns, before the vehicle could have answered.
    QVERIFY(controller.changing());
    QVERIFY(finished.wait(30000));
    // Restored ahead of the compares, which leave the slot when they fail and would otherwise
    // leave the vehicle deaf to writes for the tests that follow.
    _params->ignoreSets = false;
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!controller.changing());
    // Shown once to the operator, and logged once (as the message shown), not a second time.
    QCOMPARE(_log->count(unconfirmed), messagesBefore + 1);
    QCOMPARE(_log->count(QStringLiteral("App message: ") + unconfirmed), shownBefore + 1);
    // A reboot may only be asked for after the writes are confirmed, so the vehicle must not have
    // seen a request.
    QCOMPARE(int(_reboots.count()), rebootsBefore);
    QVERIFY(_linked.vehicle);
}

// The writes go through this time and only the reboot is refused. The new airframe number is then
// on the vehicle, but the change still counts as failed.
void tst_PX4SetupPlugin::refusedRebootKeepsTheLink()
{
    // Let the earlier unanswered writes settle so their echoes do not count here.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("SYS_AUTOSTART")).toInt(), 4001, 30000);
    AirframeComponentController controller;
    // Differs from the 4001 left by the test before, so the change has a new value to write.
    controller.setAutostartId(4010);
    QSignalSpy finished(&controller, &AirframeComponentController::changeFinished);
    _rebootResult = MAV_RESULT_DENIED;
    const int rebootsBefore = int(_reboots.count());
    controller.changeAutostart();
    QVERIFY(finished.wait(30000));
    _rebootResult = MAV_RESULT_ACCEPTED;
    QCOMPARE(finished.first().first().toBool(), false);
    // Exactly one more request: the change got as far as the reboot, and a refusal is not followed
    // by another try.
    QCOMPARE(int(_reboots.count()), rebootsBefore + 1);
    QVERIFY(!controller.changing());
    // The links may be closed only after an accepted reboot; here the vehicle has to remain
    // connected.
    QVERIFY(_linked.vehicle);
}

// The full path: writes, confirmation, reboot request, closed links. It has to stay the last test,
// since no vehicle is left afterwards.
void tst_PX4SetupPlugin::airframeChangeReboots()
{
    QVERIFY(_linked.vehicle);
    AirframeComponentController controller;
    controller.setAutostartId(4011);
    QSignalSpy finished(&controller, &AirframeComponentController::changeFinished);
    // The vehicle keeps every write since the start of the run, so this index marks where the
    // writes of this change begin.
    const int setsBefore = int(_params->receivedSets.count());
    const int rebootsBefore = int(_reboots.count());
    controller.changeAutostart();
    QVERIFY(finished.wait(30000));
    // True is reported once the reboot is accepted; the vehicle itself may go away a little later,
    // hence the wait at the end.
    QCOMPARE(finished.first().first().toBool(), true);

    // Both writes, in order, then (after both were confirmed) one reboot request with param1 1.
    const auto sets = _params->receivedSets.mid(setsBefore);
    // At least two, since a write may be sent again; this also keeps the two lookups below within
    // range.
    QVERIFY(sets.count() >= 2);
    QCOMPARE(sets.at(0).name, QStringLiteral("SYS_AUTOSTART"));
    QCOMPARE(sets.at(1).name, QStringLiteral("SYS_AUTOCONFIG"));
    QCOMPARE(_params->value(QStringLiteral("SYS_AUTOSTART")).toInt(), 4011);
    // SYS_AUTOCONFIG was 0 at the start, so the 1 can only come from an airframe change.
    QCOMPARE(_params->value(QStringLiteral("SYS_AUTOCONFIG")).toInt(), 1);
    QCOMPARE(int(_reboots.count()), rebootsBefore + 1);
    QCOMPARE(_reboots.last().params[0], 1.0f);
    // Compares the count noted by the reboot handler: with 10 writes before the change, at least
    // 12 must have arrived when the request came. A reboot sent between the two writes would show
    // 11.
    QVERIFY(_setsAtReboot >= setsBefore + 2);
    // The links are closed: the vehicle goes away.
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle.isNull(), 30000);
}

// No GUI application is needed: the controller and the components are used directly, and page
// addresses are compared but not loaded.
QTEST_GUILESS_MAIN(tst_PX4SetupPlugin)

#include "tst_PX4SetupPlugin.moc"
