// The setup plug-in of a connected ArduPilot vehicle (a scripted vehicle over UDP loopback): its
// components once parameters are ready (and none kept before), the one "configuration tasks
// remain" message per connection, completion that follows a trigger parameter, the prerequisite
// rule, and the section ids and keywords a component reads from its page definition. Also the
// base plug-in's completion rules and the generic plug-in.

#include "../Joystick/ScriptedJoystick.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "APMAutoPilotPlugin.h"
#include "Fact.h"
#include "GenericAutoPilotPlugin.h"
#include "JoystickComponent.h"
#include "JoystickSettings.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "TestLogCapture.h"
#include "VehicleComponent.h"
#include "VehicleReadiness.h"

#include <QtTest/QtTest>

namespace {

// The text is matched against what the log capture holds. Several tests expect a count of 0, and
// those would pass without testing anything if this wording drifted from the application's, so the
// tests that expect a count of 1 also guard the spelling.
const QString tasksRemain = QStringLiteral("App message: Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details.");

// A component whose completion and page definition the test sets.
class TestComponent : public VehicleComponent
{
public:
    // The plug-in is handed to the base twice, the second time in the usual place of a QObject
    // parent. Tests that build a component on the stack declare it after its plug-in, so the
    // component is destroyed first.
    TestComponent(Vehicle *vehicle, AutoPilotPlugin *plugin, AutoPilotPlugin::KnownVehicleComponent kind, QString name = QString(),
                  QString definition = QString())
        : VehicleComponent(vehicle, plugin, kind, plugin)
        , _name(std::move(name))
        , _definition(std::move(definition))
    {
    }

    QString name() const override { return _name; }
    QString iconResource() const override { return QString(); }
    bool requiresSetup() const override { return needsSetup; }
    bool setupComplete() const override { return complete; }
    QUrl setupSource() const override { return QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    // Empty by default, which stands for a component without a page definition: no sections, and
    // no warning either.
    QString vehicleConfigJson() const override { return _definition; }
    QStringList setupCompleteTriggerParameters() const override { return triggers; }

    bool needsSetup = true;
    // Writing these fields announces nothing. A test that changes `complete` after the plug-in has
    // been wired must emit setupCompleteChanged() itself, or the plug-in keeps its earlier result.
    bool complete = true;
    QStringList triggers;

private:
    QString _name;
    QString _definition;
};

// A plug-in whose component list the test fills by hand. The list is handed out as it stands,
// without waiting for parameters, and no component has a prerequisite, so a test sees just the
// rules of the base class.
class TestPlugin : public AutoPilotPlugin
{
public:
    explicit TestPlugin(Vehicle *vehicle)
        : AutoPilotPlugin(vehicle, nullptr)
    {
    }
    const QVariantList &vehicleComponents() override { return list; }
    QString prerequisiteSetup(VehicleComponent *) const override { return QString(); }
    // Appending announces nothing, so components belong in the list before
    // parametersReadyPreChecks() walks it to connect their signals.
    TestComponent *add(AutoPilotPlugin::KnownVehicleComponent kind, const QString &name = QString())
    {
        auto *component = new TestComponent(vehicle(), this, kind, name);
        // The cast makes the variant hold a VehicleComponent pointer instead of a pointer to the
        // test's own subclass.
        list.append(QVariant::fromValue(static_cast<VehicleComponent *>(component)));
        return component;
    }
    QVariantList list;
};

// Keeps the order of the list, which the caller compares as well. Each entry must be a component:
// the cast result is used unchecked, so this is not for lists with a stray element.
QStringList names(const QVariantList &components)
{
    QStringList result;
    for (const QVariant &entry : components) {
        result.append(qobject_cast<VehicleComponent *>(entry.value<QObject *>())->name());
    }
    return result;
}

// Returns the first component of that name, or nullptr. Entries of another type are skipped.
// Callers here use the result unchecked, so a renamed component shows up as a crash in them, after
// the name list in componentsOnceParametersAreReady() has already failed.
VehicleComponent *byName(AutoPilotPlugin *plugin, const QString &name)
{
    for (const QVariant &entry : plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(entry.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

} // namespace

class tst_SetupPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs these slots in the order declared, and they share one vehicle and one log. The
    // tests that count the prompt since the connection was made must stay ahead of
    // unreadableDefinitions(), the first to clear the log.
    void componentsOnceParametersAreReady();
    void tasksRemainShownOncePerConnection();
    void triggerParameterCompletesSetup();
    void sectionsFromPageDefinition();
    void disabledInstancesFollowTheirParameter();
    void unreadableDefinitions();
    void baseCompletionRules();
    void tasksRemainWaitUntilDown_data();
    void tasksRemainWaitUntilDown();
    void knownComponents();
    void genericPluginHasOneJoystick();
    void joystickComponentFollowsActiveJoystick_data();
    void joystickComponentFollowsActiveJoystick();
    void joystickFeaturesInOrder_data();
    void joystickFeaturesInOrder();

private:
    VehicleTestSupport::LinkedVehicle _linked;
    // Null until initTestCase() installs the parameter script on the vehicle.
    ScriptedVehicleParameters *_params = nullptr;
    std::unique_ptr<TestLogCapture> _log;
    // Kept from initTestCase(), because the state before the parameters are ready is gone by the
    // time the first test runs.
    QVariantList _componentsBeforeReady;
};

void tst_SetupPlugin::initTestCase()
{
    VehicleTestSupport::initApplication("tst_SetupPlugin");
    // The capture has to exist before the link starts, so that the prompt raised during this
    // connection is counted.
    _log = std::make_unique<TestLogCapture>(QStringList{QStringLiteral("API.MOXApplication.AppMessage")});

    ScriptedVehicle::Options options;
    // The same number is served as SYSID_THISMAV below, so the vehicle's heartbeat and its
    // parameters agree.
    options.systemId = 71;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    options.mavType = MAV_TYPE_QUADROTOR;
    QVERIFY(_linked.start(options, QStringLiteral("Setup plug-in link")));
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // A frame not chosen yet, a calibrated radio, ten battery monitors and a single "SINGLE" probe.
    _params->addParameter(QStringLiteral("FRAME_CLASS"), MAV_PARAM_TYPE_INT8, 0);
    // Channels count from 1 and the array from 0: channel 3 takes maps[2], so RCMAP_YAW is 3 and
    // goes with RC3_MIN, RC3_MAX and RC3_TRIM.
    const char *maps[] = {"RCMAP_ROLL", "RCMAP_PITCH", "RCMAP_YAW", "RCMAP_THROTTLE"};
    for (int channel = 1; channel <= 4; ++channel) {
        _params->addParameter(QString::fromLatin1(maps[channel - 1]), MAV_PARAM_TYPE_INT8, channel);
        _params->addParameter(QStringLiteral("RC%1_MIN").arg(channel), MAV_PARAM_TYPE_INT16, 1010);
        _params->addParameter(QStringLiteral("RC%1_MAX").arg(channel), MAV_PARAM_TYPE_INT16, 1990);
        _params->addParameter(QStringLiteral("RC%1_TRIM").arg(channel), MAV_PARAM_TYPE_INT16, 1500);
    }
    // The index counts from 0 while the names count from 1: i = 1 gives BATT2_MONITOR. The value 4
    // stands for an enabled battery here; disabledInstancesFollowTheirParameter() writes 0 to
    // disable one and 4 to bring it back.
    for (int i = 0; i < 10; ++i) {
        _params->addParameter(batteryInstancePrefix(QStringLiteral("BATT"), i) + QStringLiteral("MONITOR"), MAV_PARAM_TYPE_INT8, 4);
    }
    _params->addParameter(QStringLiteral("BATT_SINGLE"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("MOT_PWM_TYPE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("SYSID_THISMAV"), MAV_PARAM_TYPE_INT16, 71);

    Vehicle *vehicle = _linked.vehicle;
    // A failed check in initTestCase() makes Qt Test skip the tests, so they can use the vehicle
    // without checking it again.
    QVERIFY(vehicle);
    QVERIFY(qobject_cast<APMAutoPilotPlugin *>(vehicle->autopilotPlugin()));
    // Asked for before the parameters are there: nothing, and nothing kept.
    QVERIFY(!vehicle->parameterManager()->parametersReady());
    // Must come before the call that warns. Qt Test also fails the test if the announced message
    // does not arrive, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, "Call to vehicleComponents prior to parametersReady");
    _componentsBeforeReady = AutoPilotPlugin::forVehicle(vehicle)->vehicleComponents();
    QVERIFY(!vehicle->autopilotPlugin()->setupComplete());

    // The parameters are requested only now, with the whole set already scripted and the early
    // state recorded above.
    vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->parameterManager()->parametersReady(), 45000);
}

void tst_SetupPlugin::cleanupTestCase()
{
    _log.reset();
    // cleanupTestCase() runs even when initTestCase() failed, so there may be no scripted vehicle
    // to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

void tst_SetupPlugin::componentsOnceParametersAreReady()
{
    QVERIFY(_componentsBeforeReady.isEmpty());
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    const QVariantList components = plugin->vehicleComponents();
    // The comparison covers the order too: the pages are sorted by name. A page added to or
    // removed from the plug-in has to be reflected here.
    QCOMPARE(names(components), QStringList({"ESC", "Failsafes", "Flight Modes", "Flight Safety", "Frame", "Gimbal", "Joystick", "Logging",
                                             "Motors", "Power", "Radio", "Remote Support", "Scripting", "Sensors", "Tuning",
                                             "Tuning - Advanced"}));
    // Built once: the same objects on every call.
    QCOMPARE(plugin->vehicleComponents(), components);
    // Reading through the property system, as QML does, must give the same objects as the C++
    // call.
    QCOMPARE(plugin->property("vehicleComponents").toList(), components);
}

void tst_SetupPlugin::tasksRemainShownOncePerConnection()
{
    // The frame class is 0: set up is incomplete, the vehicle is not ready, and the user was told once.
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    QVERIFY(!plugin->setupComplete());
    // Counts from the start of the connection, since nothing has cleared the log so far.
    QCOMPARE(_log->count(tasksRemain), 1);
    QVERIFY(!byName(plugin, QStringLiteral("Frame"))->setupComplete());
    QVERIFY(byName(plugin, QStringLiteral("Radio"))->setupComplete());
}

void tst_SetupPlugin::triggerParameterCompletesSetup()
{
    AutoPilotPlugin *plugin = AutoPilotPlugin::forVehicle(_linked.vehicle);
    VehicleComponent *frame = byName(plugin, QStringLiteral("Frame"));
    VehicleComponent *flightSafety = byName(plugin, QStringLiteral("Flight Safety"));
    VehicleComponent *gimbal = byName(plugin, QStringLiteral("Gimbal"));
    VehicleComponent *flightModes = byName(plugin, QStringLiteral("Flight Modes"));
    // A prerequisite is reported by the name of the component to finish first; an empty string
    // means there is none, as for the gimbal page.
    QCOMPARE(plugin->prerequisiteSetup(flightSafety), QStringLiteral("Frame"));
    QCOMPARE(plugin->prerequisiteSetup(flightModes), QStringLiteral("Frame"));
    QCOMPARE(plugin->prerequisiteSetup(gimbal), QString());

    // The spies are attached while the set-up is still incomplete, so they see the whole change
    // from incomplete to complete.
    QSignalSpy pluginComplete(plugin, &AutoPilotPlugin::setupCompleteChanged);
    QSignalSpy frameComplete(frame, &VehicleComponent::setupCompleteChanged);
    QSignalSpy frameSummary(frame, &VehicleComponent::summaryItemsChanged);

    Fact *frameClass = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("FRAME_CLASS"));
    // Taken before the write, so that the wait below ends on a new PARAM_SET and not on an earlier
    // one.
    const int setsBefore = int(_params->receivedSets.count());
    frameClass->setRawValue(1);
    QTRY_VERIFY_WITH_TIMEOUT(plugin->setupComplete(), 10000);
    // The plug-in signals only when its overall result flips, so exactly one signal is expected,
    // while the frame component may signal more than once for the same write.
    QCOMPARE(pluginComplete.count(), 1);
    QVERIFY(frameComplete.count() >= 1);
    // Each completion signal of the component comes with one summary signal, so the summary cannot
    // be left showing the old state.
    QCOMPARE(frameSummary.count(), frameComplete.count());
    QCOMPARE(plugin->prerequisiteSetup(flightSafety), QString());
    // With the frame done, flight modes wait for nothing more (the radio is calibrated).
    QCOMPARE(plugin->prerequisiteSetup(flightModes), QString());
    // Sent at once, with the parameter's own type.
    QTRY_VERIFY_WITH_TIMEOUT(_params->receivedSets.count() > setsBefore, 10000);
    QCOMPARE(_params->receivedSets.last().name, QStringLiteral("FRAME_CLASS"));
    QCOMPARE(_params->receivedSets.last().type, MAV_PARAM_TYPE_INT8);
    // Checks the vehicle's side: the scripted vehicle has taken the value, not just the local
    // Fact.
    QTRY_COMPARE_WITH_TIMEOUT(_params->value(QStringLiteral("FRAME_CLASS")).toInt(), 1, 10000);
    // Readiness follows the plug-in; the message is not repeated.
    QCOMPARE(_log->count(tasksRemain), 1);

    // Back to no frame: incomplete again, once more a single change.
    frameClass->setRawValue(0);
    // Also puts FRAME_CLASS back to its starting value. The spy now holds 2 signals: one for
    // becoming complete and one for becoming incomplete.
    QTRY_VERIFY_WITH_TIMEOUT(!plugin->setupComplete(), 10000);
    QCOMPARE(pluginComplete.count(), 2);
    QCOMPARE(plugin->prerequisiteSetup(flightModes), QStringLiteral("Frame"));
}

void tst_SetupPlugin::sectionsFromPageDefinition()
{
    TestPlugin plugin(_linked.vehicle);
    TestComponent component(_linked.vehicle, &plugin, AutoPilotPlugin::UnknownVehicleComponent, QStringLiteral("Sections"),
                            QStringLiteral(":/test/definitions/Sections.VehicleConfig.json"));
    const QStringList ids = component.sectionIds();
    QStringList batteries;
    // The repeated battery section yields one id per monitor parameter, so 10 battery ids are
    // expected ahead of the two others, 12 in all.
    for (int i = 0; i < 10; ++i) {
        batteries.append(QStringLiteral("Battery ") + batteryInstanceLabel(i));
    }
    QCOMPARE(ids, QStringList(batteries) << "Single" << "Return to Launch");
    // The expected list above is built with batteryInstanceLabel(), so a change in that helper
    // could go unnoticed there. This literal pins the label: index 9 is the tenth battery and is
    // written "A", not "10".
    QCOMPARE(ids.at(9), QStringLiteral("Battery A"));

    const QVariantMap keywords = component.sectionKeywords();
    // Title first, keywords, then labels; duplicates once.
    QCOMPARE(keywords.value(QStringLiteral("Battery 2")).toStringList(), QStringList({"Battery", "voltage", "Capacity"}));
    // Two sections of one title: one id, the keywords of the later one.
    QCOMPARE(keywords.value(QStringLiteral("Return to Launch")).toStringList(), QStringList({"Return to Launch", "rtl", "home", "Return altitude"}));
    // No keywords may be filed under an empty title.
    QVERIFY(!keywords.contains(QString()));
}

void tst_SetupPlugin::disabledInstancesFollowTheirParameter()
{
    TestPlugin plugin(_linked.vehicle);
    TestComponent component(_linked.vehicle, &plugin, AutoPilotPlugin::UnknownVehicleComponent, QStringLiteral("Sections"),
                            QStringLiteral(":/test/definitions/Sections.VehicleConfig.json"));
    // This component is not in the plug-in's list, so nothing else connects it to its parameters.
    // Without this call the writes below would not reach it.
    component.connectParameterTriggers();
    QSignalSpy idsChanged(&component, &VehicleComponent::sectionIdsChanged);
    // The reference list, read while all ten monitors are non-zero.
    const QStringList all = component.sectionIds();

    Fact *second = _linked.vehicle->parameterManager()->getParameter(-1, QStringLiteral("BATT2_MONITOR"));
    second->setRawValue(0);
    // Checked without waiting: the local Fact changes inside setRawValue() and the signal follows
    // in the same call. The number of signals is left open; only that there is one matters.
    QVERIFY(idsChanged.count() >= 1);
    QStringList expected = all;
    expected.removeAll(QStringLiteral("Battery 2"));
    // The disabled battery loses its own id and a collecting section is added at the end, so 12
    // ids become 11 and then 12 again.
    expected.append(QStringLiteral("Disabled Batteries"));
    QCOMPARE(component.sectionIds(), expected);

    idsChanged.clear();
    // Restores the shared vehicle's parameter for later tests and shows that the battery returns
    // to its old position, not to the end.
    second->setRawValue(4);
    QVERIFY(idsChanged.count() >= 1);
    QCOMPARE(component.sectionIds(), all);
}

void tst_SetupPlugin::unreadableDefinitions()
{
    TestPlugin plugin(_linked.vehicle);
    TestLogCapture &log = *_log;
    // Drops the earlier messages, including the prompt of the real connection, so the counts below
    // start from zero.
    log.clear();
    // No definition path is a normal case and must stay silent, unlike a path that leads nowhere.
    TestComponent none(_linked.vehicle, &plugin, AutoPilotPlugin::UnknownVehicleComponent, QStringLiteral("None"));
    QVERIFY(none.sectionIds().isEmpty());
    QVERIFY(none.sectionKeywords().isEmpty());
    QCOMPARE(log.count(QStringLiteral("page definition")), 0);

    TestComponent missing(_linked.vehicle, &plugin, AutoPilotPlugin::UnknownVehicleComponent, QStringLiteral("Missing"),
                          QStringLiteral(":/test/definitions/Absent.VehicleConfig.json"));
    // A file that cannot be opened gives an empty list and a warning, so the page still works
    // without sections.
    QVERIFY(missing.sectionIds().isEmpty());
    QCOMPARE(log.count(QStringLiteral("Failed to open page definition:")), 1);

    TestComponent corrupt(_linked.vehicle, &plugin, AutoPilotPlugin::UnknownVehicleComponent, QStringLiteral("Corrupt"),
                          QStringLiteral(":/test/definitions/Corrupt.VehicleConfig.json"));
    // Three calls across both getters, but one warning below: a failed parse is remembered just
    // like a good one.
    QVERIFY(corrupt.sectionIds().isEmpty());
    QVERIFY(corrupt.sectionKeywords().isEmpty());
    QVERIFY(corrupt.sectionIds().isEmpty());
    // Parsed once: the warning is not repeated by later calls.
    QCOMPARE(log.count(QStringLiteral("Failed to parse page definition:")), 1);
}

void tst_SetupPlugin::baseCompletionRules()
{
    TestLogCapture &log = *_log;
    log.clear();
    {
        // No components: complete, nothing said.
        TestPlugin empty(_linked.vehicle);
        // Called directly, because the parameters became ready long before this plug-in was made.
        // The call works out the first completion state and connects the components.
        empty.parametersReadyPreChecks();
        QVERIFY(empty.setupComplete());
        QCOMPARE(log.count(tasksRemain), 0);
    }
    TestPlugin plugin(_linked.vehicle);
    TestComponent *needsNothing = plugin.add(AutoPilotPlugin::UnknownVehicleComponent);
    // The two flags contradict each other on purpose: completion must follow setupComplete()
    // alone, not requiresSetup().
    needsNothing->needsSetup = false;
    needsNothing->complete = false;
    plugin.add(AutoPilotPlugin::UnknownVehicleComponent);
    // The plug-in itself serves as the stray element: it is a QObject, so it fits the variant, but
    // the cast to a component fails.
    plugin.list.append(QVariant::fromValue(static_cast<QObject *>(&plugin)));  // not a component: skipped

    // The completion walk stops at the first incomplete component; the wiring walk meets the stray element.
    QTest::ignoreMessage(QtWarningMsg, "Incorrectly typed VehicleComponent");
    // One warning is expected, not two: element 0 is incomplete, so the completion walk ends
    // before it reaches the stray at index 2, and only the wiring walk gets that far.
    plugin.parametersReadyPreChecks();
    // A component that needs no setup but reports itself incomplete still counts.
    QVERIFY(!plugin.setupComplete());
    QCOMPARE(log.count(tasksRemain), 1);

    // Attached after the first evaluation, so it counts only the flip caused below.
    QSignalSpy changed(&plugin, &AutoPilotPlugin::setupCompleteChanged);
    needsNothing->complete = true;
    // With element 0 now complete the completion walk runs through the whole list, meets the stray
    // element and warns once.
    QTest::ignoreMessage(QtWarningMsg, "Incorrectly typed VehicleComponent");
    emit needsNothing->setupCompleteChanged();
    QVERIFY(plugin.setupComplete());
    QCOMPARE(changed.count(), 1);
}

void tst_SetupPlugin::tasksRemainWaitUntilDown_data()
{
    QTest::addColumn<double>("altitude");        ///< metres above Home while connected
    QTest::addColumn<bool>("completedMeanwhile"); ///< the setup is done before the vehicle is down
    QTest::newRow("armed on the ground") << 0.0 << false;
    QTest::newRow("in the air") << 30.0 << false;
    QTest::newRow("in the air, set up before it is down") << 30.0 << true;
}

// A vehicle met armed or in the air (a connection made in flight) is not interrupted by the
// prompt to configure it: it is told once the vehicle is down and disarmed, if tasks remain then.
void tst_SetupPlugin::tasksRemainWaitUntilDown()
{
    QFETCH(double, altitude);
    QFETCH(bool, completedMeanwhile);
    TestLogCapture &log = *_log;
    Vehicle *vehicle = _linked.vehicle;
    ScriptedVehicle &scripted = *_linked.scripted;
    ScriptedVehicle::FlightState &flight = scripted.flightState();
    // Changes to the scripted state reach the station only when sent: the heartbeat carries the
    // armed flag and the telemetry the altitude.
    const auto report = [&scripted]() {
        scripted.sendHeartbeat();
        scripted.sendTelemetry(0.0);
    };

    scripted.setArmed(true);
    // Current and target altitude are set together, so that no climb or descent is left pending.
    flight.relativeAltitude = flight.targetRelativeAltitude = altitude;
    report();
    // Both states must have arrived before the plug-in is made. Above 1 m counts as airborne here:
    // 0 m expects false, 30 m expects true.
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed() && (vehicle->airborne() == (altitude > 1.0)), 10000);
    log.clear();
    // A new plug-in for each row has not told the user yet, unlike the vehicle's own plug-in,
    // which already did when the link came up.
    TestPlugin plugin(vehicle);
    TestComponent *component = plugin.add(AutoPilotPlugin::UnknownVehicleComponent);
    component->complete = false;
    plugin.parametersReadyPreChecks();
    QVERIFY(!plugin.setupComplete());
    // The incomplete state is known at once; only the message is held back.
    QCOMPARE(log.count(tasksRemain), 0);

    if (completedMeanwhile) {
        component->complete = true;
        emit component->setupCompleteChanged();
        QVERIFY(plugin.setupComplete());
    }
    // Landed, still armed: not yet.
    flight.relativeAltitude = flight.targetRelativeAltitude = 0.0;
    report();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->airborne(), 10000);
    // Being down is not enough: the message also waits for disarming.
    QCOMPARE(log.count(tasksRemain), 0);
    // Disarmed: told (once), unless the setup was done meanwhile.
    scripted.setArmed(false);
    report();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    QCOMPARE(log.count(tasksRemain), completedMeanwhile ? 0 : 1);
    // A second arm and disarm cycle shows that the message is not repeated. It also leaves the
    // vehicle disarmed for the next row and the tests after it.
    scripted.setArmed(true);
    report();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), 10000);
    scripted.setArmed(false);
    report();
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), 10000);
    QCOMPARE(log.count(tasksRemain), completedMeanwhile ? 0 : 1);
}

void tst_SetupPlugin::knownComponents()
{
    TestPlugin plugin(_linked.vehicle);
    TestComponent *unknown = plugin.add(AutoPilotPlugin::UnknownVehicleComponent);
    // Two components of one kind: the lookup must return the one added first.
    TestComponent *firstSafety = plugin.add(AutoPilotPlugin::KnownSafetyVehicleComponent, QStringLiteral("first"));
    (void) plugin.add(AutoPilotPlugin::KnownSafetyVehicleComponent, QStringLiteral("second"));
    Q_UNUSED(unknown)
    QCOMPARE(plugin.findKnownVehicleComponent(AutoPilotPlugin::UnknownVehicleComponent), nullptr);
    // Unknown is not a kind that can be looked up, even though a component of that kind is in the
    // list.
    QVERIFY(!plugin.knownVehicleComponentAvailable(AutoPilotPlugin::UnknownVehicleComponent));
    QCOMPARE(plugin.findKnownVehicleComponent(AutoPilotPlugin::KnownSafetyVehicleComponent), firstSafety);
    QVERIFY(plugin.knownVehicleComponentAvailable(AutoPilotPlugin::KnownSafetyVehicleComponent));
    QVERIFY(!plugin.knownVehicleComponentAvailable(AutoPilotPlugin::KnownRadioVehicleComponent));

    // On the ArduPilot vehicle: the safety page is "Flight Safety", the radio page "Radio".
    AutoPilotPlugin *apm = AutoPilotPlugin::forVehicle(_linked.vehicle);
    QCOMPARE(apm->findKnownVehicleComponent(AutoPilotPlugin::KnownSafetyVehicleComponent)->name(), QStringLiteral("Flight Safety"));
    QCOMPARE(apm->findKnownVehicleComponent(AutoPilotPlugin::KnownRadioVehicleComponent)->name(), QStringLiteral("Radio"));
}

void tst_SetupPlugin::genericPluginHasOneJoystick()
{
    GenericAutoPilotPlugin plugin(_linked.vehicle);
    const QVariantList first = plugin.vehicleComponents();
    QCOMPARE(first.count(), 1);
    // Like the ArduPilot plug-in, it builds its list once and returns the same object again.
    QCOMPARE(plugin.vehicleComponents(), first);
    auto *joystick = qobject_cast<VehicleComponent *>(first.first().value<QObject *>());
    QVERIFY(joystick);
    QCOMPARE(joystick->knownVehicleComponent(), AutoPilotPlugin::KnownJoystickVehicleComponent);
    QCOMPARE(plugin.prerequisiteSetup(joystick), QString());
}

void tst_SetupPlugin::joystickComponentFollowsActiveJoystick_data()
{
    QTest::addColumn<int>("axes");   // -1: no active joystick
    QTest::addColumn<bool>("calibrated");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("complete");
    // With no joystick there is nothing to set up, so the component counts as complete and does
    // not hold back the vehicle.
    QTest::newRow("none") << -1 << false << "No joystick detected" << true;
    // A device without axes is still incomplete while it is not calibrated; only the status text
    // differs from the one with sticks.
    QTest::newRow("buttons only") << 0 << false << "Buttons only" << false;
    QTest::newRow("sticks, not calibrated") << 4 << false << "Needs calibration" << false;
    QTest::newRow("sticks, calibrated") << 4 << true << "Calibrated" << true;
}

// The joystick entry's status and set-up state follow the followed joystick and its calibration;
// a change of calibration announces both, and a joystick that goes away is no longer followed.
void tst_SetupPlugin::joystickComponentFollowsActiveJoystick()
{
    QFETCH(int, axes);
    QFETCH(bool, calibrated);
    QFETCH(QString, status);
    QFETCH(bool, complete);
    GenericAutoPilotPlugin plugin(_linked.vehicle);
    JoystickComponent component(_linked.vehicle, &plugin);
    QCOMPARE(component.setupSource(), QUrl(QStringLiteral("qrc:/qml/Aerivon/VehicleSetup/JoystickComponent.qml")));
    QVERIFY(!component.summaryQmlSource().isEmpty());
    std::unique_ptr<ScriptedJoystick> joystick;
    if (axes >= 0) {
        // The row's tag goes into the name, so the two rows with four axes do not use a joystick
        // of the same name.
        joystick = std::make_unique<ScriptedJoystick>(QStringLiteral("Setup Stick %1").arg(QTest::currentDataTag()), axes, 8, 0);
        // Set before the component follows the joystick, so the row's state is in place from the
        // start.
        joystick->settings()->calibrated()->setRawValue(calibrated);
        // The slot is called by name through the meta-object system. A renamed slot or changed
        // argument type would still compile, so the result is checked.
        QVERIFY(QMetaObject::invokeMethod(&component, "_activeJoystickChanged", Q_ARG(Joystick *, joystick.get())));
    }
    QCOMPARE(component.hasActiveJoystick(), axes >= 0);
    QCOMPARE(component.joystickStatusText(), status);
    QCOMPARE(component.setupComplete(), complete);
    if (!joystick) {
        return;
    }
    QSignalSpy completeChanged(&component, &VehicleComponent::setupCompleteChanged);
    QSignalSpy statusChanged(&component, &JoystickComponent::joystickStatusChanged);
    // Flipping the value guarantees a real change in either row; writing the value it already has
    // would not test the signal.
    joystick->settings()->calibrated()->setRawValue(!calibrated);
    QCOMPARE(completeChanged.count(), 1);
    QCOMPARE(statusChanged.count(), 1);
    // Unfollowed before the joystick is destroyed, which happens first on leaving the function
    // since it is declared after the component.
    QVERIFY(QMetaObject::invokeMethod(&component, "_activeJoystickChanged", Q_ARG(Joystick *, nullptr)));
    joystick->settings()->calibrated()->setRawValue(calibrated);
    // The calibration did change again, but the count stays at 1: the old joystick is no longer
    // connected.
    QCOMPARE(completeChanged.count(), 1);
    QCOMPARE(component.joystickStatusText(), QStringLiteral("No joystick detected"));
}

namespace {

/// A stick with the device features a row names.
class FeaturedJoystick : public ScriptedJoystick
{
public:
    FeaturedJoystick(bool rumble, bool triggers, bool led, int touchpads)
        : ScriptedJoystick(QStringLiteral("Featured Stick"), 4, 8, 0), _rumble(rumble), _triggers(triggers), _led(led), _touchpads(touchpads)
    {
    }
    bool hasRumble() const override { return _rumble; }
    bool hasRumbleTriggers() const override { return _triggers; }
    bool hasLED() const override { return _led; }
    // A number, not a flag: the rows use 1 and 2 to show that the text names the feature once,
    // whatever the count.
    int touchpadCount() const override { return _touchpads; }

private:
    bool _rumble;
    bool _triggers;
    bool _led;
    int _touchpads;
};

} // namespace

void tst_SetupPlugin::joystickFeaturesInOrder_data()
{
    QTest::addColumn<bool>("rumble");
    QTest::addColumn<bool>("triggers");
    QTest::addColumn<bool>("led");
    QTest::addColumn<int>("touchpads");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << false << false << false << 0 << QString();
    // Fixes the order and the separator of the text as well as the names.
    QTest::newRow("all") << true << true << true << 1 << QStringLiteral("Rumble, Trigger Rumble, LED, Touchpad");
    QTest::newRow("touchpad only") << false << false << false << 2 << QStringLiteral("Touchpad");
}

void tst_SetupPlugin::joystickFeaturesInOrder()
{
    QFETCH(bool, rumble);
    QFETCH(bool, triggers);
    QFETCH(bool, led);
    QFETCH(int, touchpads);
    QFETCH(QString, text);
    GenericAutoPilotPlugin plugin(_linked.vehicle);
    JoystickComponent component(_linked.vehicle, &plugin);
    // Before a joystick is followed there are no features to list.
    QCOMPARE(component.joystickFeaturesText(), QString());
    FeaturedJoystick joystick(rumble, triggers, led, touchpads);
    QVERIFY(QMetaObject::invokeMethod(&component, "_activeJoystickChanged", Q_ARG(Joystick *, &joystick)));
    QCOMPARE(component.joystickFeaturesText(), text);
    // The joystick lives on the stack and is destroyed before the component, so the component has
    // to let go of it here.
    QVERIFY(QMetaObject::invokeMethod(&component, "_activeJoystickChanged", Q_ARG(Joystick *, nullptr)));
}

// Provides main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SetupPlugin)

#include "tst_SetupPlugin.moc"
