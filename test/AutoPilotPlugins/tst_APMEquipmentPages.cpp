// The equipment setup pages of an ArduPilot vehicle against a scripted ArduSub vehicle over UDP
// loopback: what each choice the pages offer writes to the vehicle, checked on the vehicle's
// side. Gimbal RC targeting and servo outputs, light output moves and the brightness steps (the
// step size of older firmware rounded to whole steps), the submarine frame's parameter file per
// firmware version, the follow offsets, and the thruster test's command.

#include "../Vehicle/VehicleTestSupport.h"
#include "APMFollowComponentController.h"
#include "APMGimbalComponent.h"
#include "APMLightsComponent.h"
#include "APMSubFrameComponent.h"
#include "APMSubMotorComponentController.h"
#include "AutoPilotPlugin.h"
#include "CommsSettings.h"
#include "Fact.h"
#include "FactPanelController.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleParameters.h"
#include "VehicleComponent.h"

#include <QtTest/QtTest>

using ParameterValues = QMap<QString, double>;

// All cases share one scripted vehicle and one station, linked once in initTestCase, so parameter
// values carry over from case to case. A case therefore writes its own starting values with
// _setOnVehicle, acts through a page's controller or helper, and waits until _vehicleHas finds the
// outcome on the vehicle's side. Cases that look for stray writes note the size of receivedSets
// first and read the rest with _writesSince. Qt Test runs the slots in the order declared here,
// and each _data slot supplies the rows of the slot it is named after.
class tst_APMEquipmentPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void componentsHavePages();
    void gimbalChannelChoices_data();
    void gimbalChannelChoices();
    void lightChannelMoves_data();
    void lightChannelMoves();
    void lightOutputCount_data();
    void lightOutputCount();
    void brightnessSteps_data();
    void brightnessSteps();
    void subFrameParameterFiles_data();
    void subFrameParameterFiles();
    void followPlacementFromOffsets_data();
    void followPlacementFromOffsets();
    void followOffsetsWritten_data();
    void followOffsetsWritten();
    void followResetToSupported();
    void thrusterTestCommand();

private:
    /// Writes the values through the station and waits until the vehicle has them.
    bool _setOnVehicle(const ParameterValues &values);
    bool _vehicleHas(const ParameterValues &values) const;
    QStringList _writesSince(int index) const;

    // Holds both ends of the link: scripted is the simulated vehicle, vehicle is the station's
    // object for it. Changes go in through the station's end and are checked on the simulated one.
    VehicleTestSupport::LinkedVehicle _linked;
    // Set in initTestCase before the other cases run. Nothing here empties its receivedSets list
    // between cases, so a position in it counts from the start of the run.
    ScriptedVehicleParameters *_params = nullptr;
    // Its command counts also run on, which is why thrusterTestCommand compares against a count
    // taken beforehand.
    ScriptedVehicleCommands *_commands = nullptr;
};

void tst_APMEquipmentPages::initTestCase()
{
    VehicleTestSupport::initApplication("tst_APMEquipmentPages");
    ScriptedVehicle::Options options;
    options.systemId = 77;
    options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // The cases rely on a submarine: componentsHavePages expects the sub frame and sub motor
    // pages, and followResetToSupported expects roverFirmware() to be false.
    options.mavType = MAV_TYPE_SUBMARINE;
    QVERIFY(_linked.start(options, QStringLiteral("Equipment pages link")));
    _commands = ScriptedVehicleCommands::install(*_linked.scripted);
    _params = ScriptedVehicleParameters::install(*_linked.scripted);
    VehicleTestSupport::serveFtpWithoutParameterPack(*_linked.scripted);
    // Eight RC options here and sixteen servo functions below are the counts gimbalChannelChoices
    // expects from channelCount, so a change to either loop has to be carried over to that case.
    for (int channel = 1; channel <= 8; ++channel) {
        _params->addParameter(QStringLiteral("RC%1_OPTION").arg(channel), MAV_PARAM_TYPE_INT16, 0);
    }
    for (int output = 1; output <= 16; ++output) {
        _params->addParameter(QStringLiteral("SERVO%1_FUNCTION").arg(output), MAV_PARAM_TYPE_INT16, 0);
        _params->addParameter(QStringLiteral("SERVO%1_MIN").arg(output), MAV_PARAM_TYPE_INT16, 1100);
        _params->addParameter(QStringLiteral("SERVO%1_MAX").arg(output), MAV_PARAM_TYPE_INT16, 1900);
        _params->addParameter(QStringLiteral("SERVO%1_REVERSED").arg(output), MAV_PARAM_TYPE_INT8, 0);
    }
    _params->addParameter(QStringLiteral("MNT1_TYPE"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("MNT1_DEFLT_MODE"), MAV_PARAM_TYPE_INT8, 3);
    _params->addParameter(QStringLiteral("MNT1_RC_RATE"), MAV_PARAM_TYPE_REAL32, 0.0f);
    // Both brightness parameters exist at once, so that brightnessSteps can tell which of them a
    // firmware version uses. The step size is a float because three steps need 800 / 3 = 266.67,
    // while the number of steps is whole.
    _params->addParameter(QStringLiteral("JS_LIGHTS_STEP"), MAV_PARAM_TYPE_REAL32, 100.0f);
    _params->addParameter(QStringLiteral("JS_LIGHTS_STEPS"), MAV_PARAM_TYPE_INT8, 8);
    _params->addParameter(QStringLiteral("FRAME_CONFIG"), MAV_PARAM_TYPE_INT8, 1);
    // With 8 the list of light channels ends at output 16. lightOutputCount later stores other
    // counts.
    _params->addParameter(QStringLiteral("BRD_PWM_COUNT"), MAV_PARAM_TYPE_INT8, 8);
    for (int motor = 1; motor <= 6; ++motor) {
        // Motor 2 alone is reversed. thrusterTestCommand depends on it: thruster index 1 is this
        // motor, and its 70 percent has to come out as 30.
        _params->addParameter(QStringLiteral("MOT_%1_DIRECTION").arg(motor), MAV_PARAM_TYPE_INT8, motor == 2 ? -1 : 1);
    }
    _params->addParameter(QStringLiteral("FOLL_ENABLE"), MAV_PARAM_TYPE_INT8, 1);
    _params->addParameter(QStringLiteral("FOLL_SYSID"), MAV_PARAM_TYPE_INT16, 0);
    _params->addParameter(QStringLiteral("FOLL_DIST_MAX"), MAV_PARAM_TYPE_REAL32, 100.0f);
    _params->addParameter(QStringLiteral("FOLL_OFS_X"), MAV_PARAM_TYPE_REAL32, 0.0f);
    _params->addParameter(QStringLiteral("FOLL_OFS_Y"), MAV_PARAM_TYPE_REAL32, 0.0f);
    _params->addParameter(QStringLiteral("FOLL_OFS_Z"), MAV_PARAM_TYPE_REAL32, 0.0f);
    _params->addParameter(QStringLiteral("FOLL_OFS_TYPE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("FOLL_ALT_TYPE"), MAV_PARAM_TYPE_INT8, 0);
    _params->addParameter(QStringLiteral("FOLL_YAW_BEHAVE"), MAV_PARAM_TYPE_INT8, 2);
    // 4.1.0 is the version the cases start from. The cases that switch versions put it back with a
    // scope guard, so a change here must be made in those guards too.
    _linked.vehicle->setFirmwareVersion(4, 1, 0);
    // The refresh has to follow the last addParameter, so that the list the station loads holds
    // the whole set. The cases then fetch facts by name without checking that they exist.
    _linked.vehicle->parameterManager()->refreshAllParameters();
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->parameterManager()->parametersReady(), 45000);
}

void tst_APMEquipmentPages::cleanupTestCase()
{
    // Qt Test calls the clean-up even when initTestCase failed, and start() may have failed before
    // there was a scripted vehicle to stop.
    if (_linked.scripted) {
        _linked.scripted->stop();
    }
    (void) VehicleTestSupport::resetStation();
}

// Compares what the vehicle itself stores, not the station's copy. An empty map gives true, which
// is how a row without starting values gets through _setOnVehicle.
bool tst_APMEquipmentPages::_vehicleHas(const ParameterValues &values) const
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The tolerance absorbs 32-bit float storage and rounded expectations: 800 / 3 has no
        // exact value, and an expected 3.5355 stands for 3.53553. Differences up to 0.001
        // therefore go unnoticed.
        if (qAbs(_params->value(it.key()).toDouble() - it.value()) > 1e-3) {
            return false;
        }
    }
    return true;
}

// Sets each fact in the station's parameter manager and lets the link carry the values over.
// Returns false when they have not settled within 10 seconds, so callers wrap it in QVERIFY.
bool tst_APMEquipmentPages::_setOnVehicle(const ParameterValues &values)
{
    ParameterManager *parameters = _linked.vehicle->parameterManager();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        parameters->getParameter(ParameterManager::defaultComponentId, it.key())->setRawValue(it.value());
    }
    // Both conditions are needed. The vehicle can hold the new value while its answer is still on
    // the way, and an answer arriving late could disturb the writes of the step that follows.
    return QTest::qWaitFor([&]() { return _vehicleHas(values) && !parameters->pendingWrites(); }, 10000);
}

// Takes the size of receivedSets noted earlier and returns the names written after that point, in
// order of arrival and with repeats kept. The list is empty when nothing arrived since.
QStringList tst_APMEquipmentPages::_writesSince(int index) const
{
    QStringList names;
    for (const ScriptedVehicleParameters::ReceivedSet &set : _params->receivedSets.mid(index)) {
        names.append(set.name);
    }
    return names;
}

// Each equipment component of the submarine opens its own page (and the follow page is offered
// because the vehicle has the follow parameters).
void tst_APMEquipmentPages::componentsHavePages()
{
    QMap<QString, QString> pages;
    for (const QVariant &entry : AutoPilotPlugin::forVehicle(_linked.vehicle)->vehicleComponents()) {
        auto *component = entry.value<VehicleComponent *>();
        // Keyed by the file name of the page, so the checks below do not depend on the folder or
        // the order of the components.
        pages.insert(component->setupSource().fileName(), component->name());
    }
    for (const char *page : {"APMGimbalComponent.qml", "APMLightsComponent.qml", "APMSubFrameComponent.qml", "APMSubMotorComponent.qml",
                             "APMFollowComponent.qml"}) {
        // The page name is passed as the message, so a failure tells which of the five is missing.
        QVERIFY2(pages.contains(QLatin1String(page)), page);
    }
    QCOMPARE(pages.value(QStringLiteral("APMFollowComponent.qml")), QStringLiteral("Follow Me"));
    QCOMPARE(pages.value(QStringLiteral("APMSubFrameComponent.qml")), QStringLiteral("Frame"));
}

// Each row names one set of parameters by prefix and suffix, such as RC6_OPTION, and the value
// that marks the gimbal axis in it. In shownBefore 0 means that no channel has the value, and in
// chosen 0 means disabled. The after map serves twice: as the values to wait for and as the list
// of names that may be written.
void tst_APMEquipmentPages::gimbalChannelChoices_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("value");
    QTest::addColumn<ParameterValues>("before");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<ParameterValues>("after");

    const QString rc = QStringLiteral("RC");
    const QString option = QStringLiteral("_OPTION");
    const QString servo = QStringLiteral("SERVO");
    const QString function = QStringLiteral("_FUNCTION");
    QTest::newRow("RC pitch onto channel 6") << rc << option << 213 << ParameterValues{{"RC6_OPTION", 0}} << 0 << 6
                                             << ParameterValues{{"RC6_OPTION", 213}};
    // Channels 2 and 5 both hold 214. The lowest one, 2, is shown, and choosing 0 clears just that
    // one, so RC5_OPTION must still hold 214 afterwards.
    QTest::newRow("RC yaw disabled: the first channel only is cleared")
        << rc << option << 214 << ParameterValues{{"RC2_OPTION", 214}, {"RC5_OPTION", 214}} << 2 << 0
        << ParameterValues{{"RC2_OPTION", 0}, {"RC5_OPTION", 214}};
    // Choosing a new channel adds the value there without taking it from the old one. The lights
    // behave differently: in lightChannelMoves the previous output is cleared.
    QTest::newRow("RC roll onto a second channel: the first keeps it")
        << rc << option << 212 << ParameterValues{{"RC3_OPTION", 212}} << 3 << 8 << ParameterValues{{"RC3_OPTION", 212}, {"RC8_OPTION", 212}};
    QTest::newRow("servo tilt (7) onto output 10") << servo << function << 7 << ParameterValues{} << 0 << 10
                                                   << ParameterValues{{"SERVO10_FUNCTION", 7}};
    QTest::newRow("servo pan (6) disabled") << servo << function << 6 << ParameterValues{{"SERVO4_FUNCTION", 6}, {"SERVO12_FUNCTION", 6}} << 4 << 0
                                            << ParameterValues{{"SERVO4_FUNCTION", 0}, {"SERVO12_FUNCTION", 6}};
    // Output 17 does not exist, as the vehicle has 16. Output 16 must keep its 8, and a write to
    // another name would fail the check at the end of the case.
    QTest::newRow("servo roll (8) past the last output changes nothing")
        << servo << function << 8 << ParameterValues{{"SERVO16_FUNCTION", 8}} << 16 << 17 << ParameterValues{{"SERVO16_FUNCTION", 8}};
}

void tst_APMEquipmentPages::gimbalChannelChoices()
{
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(int, value);
    QFETCH(ParameterValues, before);
    QFETCH(int, shownBefore);
    QFETCH(int, chosen);
    QFETCH(ParameterValues, after);

    // Every channel free of the value first, then the row's starting point.
    FactPanelController controller;
    // The counts come out as the number of parameters added in initTestCase. The loop below uses
    // the same function, so a wrong count would leave channels uncleared.
    QCOMPARE(APMGimbalChannels::channelCount(&controller, QStringLiteral("RC"), QStringLiteral("_OPTION")), 8);
    QCOMPARE(APMGimbalChannels::channelCount(&controller, QStringLiteral("SERVO"), QStringLiteral("_FUNCTION")), 16);
    ParameterValues clear;
    // Values left by an earlier row would change which channel is shown first, so the whole set is
    // zeroed before the row's own values go in.
    for (int channel = 1; channel <= APMGimbalChannels::channelCount(&controller, prefix, suffix); ++channel) {
        clear.insert(prefix + QString::number(channel) + suffix, 0);
    }
    QVERIFY(_setOnVehicle(clear));
    QVERIFY(_setOnVehicle(before));
    QCOMPARE(APMGimbalChannels::currentChannel(&controller, prefix, suffix, value), shownBefore);

    // Taken after the setup has settled, so that the writes made by _setOnVehicle are not counted
    // as writes of choose().
    const int writes = int(_params->receivedSets.size());
    APMGimbalChannels::choose(&controller, prefix, suffix, value, chosen);
    // For a row that expects no change the values match at once, and it is the check of the names
    // below that shows whether something else was written.
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(after) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    // Only the parameters named in the outcome were written.
    for (const QString &name : _writesSince(writes)) {
        // Compares names only. Writing an unchanged value to a listed parameter passes, while
        // writing to an unlisted one fails even if the value stays the same.
        QVERIFY2(after.contains(name), qPrintable(name));
    }
}

// Function 59 marks Lights 1 and 60 marks Lights 2. As in the gimbal rows, 0 stands for no channel
// or disabled, and the after map also limits which parameters may be written.
void tst_APMEquipmentPages::lightChannelMoves_data()
{
    QTest::addColumn<ParameterValues>("before");
    QTest::addColumn<int>("lightFunction");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<ParameterValues>("after");

    QTest::newRow("Lights 1 from channel 9 to 10") << ParameterValues{{"SERVO9_FUNCTION", 59}} << 59 << 9 << 10
                                                   << ParameterValues{{"SERVO9_FUNCTION", 0}, {"SERVO10_FUNCTION", 59}};
    // Outputs 6 and 15 both hold 60. The highest is shown, so 15, whereas the gimbal shows the
    // lowest. Disabling clears the two together.
    QTest::newRow("Lights 2 disabled clears every output with it")
        << ParameterValues{{"SERVO6_FUNCTION", 60}, {"SERVO15_FUNCTION", 60}} << 60 << 15 << 0
        << ParameterValues{{"SERVO6_FUNCTION", 0}, {"SERVO15_FUNCTION", 0}};
    QTest::newRow("Lights 1 onto output 16 leaves Lights 2 alone")
        << ParameterValues{{"SERVO7_FUNCTION", 60}} << 59 << 0 << 16 << ParameterValues{{"SERVO7_FUNCTION", 60}, {"SERVO16_FUNCTION", 59}};
    // Output 4 lies below the first light channel, so the choice is dropped as a whole: 11 keeps
    // its 59 instead of being cleared, and 4 stays at 0.
    QTest::newRow("Lights 1 onto an output below 5 is refused") << ParameterValues{{"SERVO11_FUNCTION", 59}} << 59 << 11 << 4
                                                               << ParameterValues{{"SERVO11_FUNCTION", 59}, {"SERVO4_FUNCTION", 0}};
}

void tst_APMEquipmentPages::lightChannelMoves()
{
    QFETCH(ParameterValues, before);
    QFETCH(int, lightFunction);
    QFETCH(int, shownBefore);
    QFETCH(int, chosen);
    QFETCH(ParameterValues, after);

    FactPanelController controller;
    ParameterValues clear;
    // Rows differ in which outputs they use, so all sixteen are zeroed first. An output still set
    // from the row before would be shown instead of the expected one.
    for (int output = 1; output <= 16; ++output) {
        clear.insert(QStringLiteral("SERVO%1_FUNCTION").arg(output), 0);
    }
    QVERIFY(_setOnVehicle(clear));
    QVERIFY(_setOnVehicle(before));
    QCOMPARE(APMLightsChannels::lightChannel(&controller, lightFunction), shownBefore);

    const int writes = int(_params->receivedSets.size());
    APMLightsChannels::chooseChannel(&controller, lightFunction, chosen);
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(after) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    for (const QString &name : _writesSince(writes)) {
        QVERIFY2(after.contains(name), qPrintable(name));
    }
    // The summary looks at outputs 5 to 14 only.
    const int summaryShown = APMLightsChannels::lightChannel(&controller, lightFunction, APMLightsChannels::summaryLastChannel);
    QVERIFY(summaryShown <= 14);
    // Follows from the four rows: 10 is inside the range and shown, 0 is disabled and gives 0, 16
    // is set but outside the range and also gives 0, and the refused 4 leaves the light on 11.
    QCOMPARE(summaryShown, chosen >= 5 && chosen <= 14 ? chosen : (chosen == 4 ? 11 : 0));
}

// The last channel is 8 plus the PWM count: 8 gives 16 and 6 gives 14. A stored 7 is taken as 3
// and gives 8 + 3 = 11.
void tst_APMEquipmentPages::lightOutputCount_data()
{
    QTest::addColumn<int>("pwmCount");
    QTest::addColumn<int>("lastEntry");
    QTest::newRow("BRD_PWM_COUNT 8") << 8 << 16;
    QTest::newRow("BRD_PWM_COUNT 7 counts as 3") << 7 << 11;
    QTest::newRow("BRD_PWM_COUNT 6") << 6 << 14;
}

void tst_APMEquipmentPages::lightOutputCount()
{
    QFETCH(int, pwmCount);
    QFETCH(int, lastEntry);
    FactPanelController controller;
    // The value stays on the vehicle after the row. lightChannelMoves, which uses outputs 15 and
    // 16, is declared earlier and so runs with the 8 from initTestCase.
    QVERIFY(_setOnVehicle({{QStringLiteral("BRD_PWM_COUNT"), double(pwmCount)}}));
    const QVariantList entries = APMLightsChannels::channelEntries(&controller);
    QCOMPARE(entries.first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Disabled"));
    QCOMPARE(entries.value(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Channel 5"));
    QCOMPARE(entries.last().toMap().value(QStringLiteral("value")).toInt(), lastEntry);
    // One entry for Disabled plus the channels from 5 to the last: for 16 that is 1 + 12 = 13,
    // which equals 16 - 3.
    QCOMPARE(entries.size(), lastEntry - 3);
}

// The index is the number of steps minus one. Up to 3.5.1 the vehicle stores the size of a step,
// 800 divided by the number of steps; from 3.5.2 it stores the number itself.
void tst_APMEquipmentPages::brightnessSteps_data()
{
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<ParameterValues>("stored");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<ParameterValues>("afterOpening");
    QTest::addColumn<int>("chosenIndex");
    QTest::addColumn<ParameterValues>("afterChoice");

    // 800 / 300 = 2.67 rounds to 3 steps, so index 2 is shown and the size becomes 800 / 3. Index
    // 4 then means 5 steps, and 800 / 5 = 160.
    QTest::newRow("3.5.1: step 300 rounded to 3 steps") << QList<int>{3, 5, 1} << ParameterValues{{"JS_LIGHTS_STEP", 300}} << 2
                                                        << ParameterValues{{"JS_LIGHTS_STEP", 800.0 / 3}} << 4
                                                        << ParameterValues{{"JS_LIGHTS_STEP", 160}};
    // A size of 50 would mean 16 steps. It is raised to 80, which gives 10 steps and index 9.
    // Index 0 is a single step of the full 800.
    QTest::newRow("3.5.1: step 50 raised to 80") << QList<int>{3, 5, 1} << ParameterValues{{"JS_LIGHTS_STEP", 50}} << 9
                                                 << ParameterValues{{"JS_LIGHTS_STEP", 80}} << 0 << ParameterValues{{"JS_LIGHTS_STEP", 800}};
    // The 55 in JS_LIGHTS_STEP is not a size that divides 800 evenly, so it would show if the
    // older parameter were adjusted. It must survive both the opening and the choice.
    QTest::newRow("3.5.2: a number of steps, nothing rewritten")
        << QList<int>{3, 5, 2} << ParameterValues{{"JS_LIGHTS_STEPS", 4}, {"JS_LIGHTS_STEP", 55}} << 3
        << ParameterValues{{"JS_LIGHTS_STEPS", 4}, {"JS_LIGHTS_STEP", 55}} << 6 << ParameterValues{{"JS_LIGHTS_STEPS", 7}, {"JS_LIGHTS_STEP", 55}};
}

void tst_APMEquipmentPages::brightnessSteps()
{
    QFETCH(QList<int>, version);
    QFETCH(ParameterValues, stored);
    QFETCH(int, shownIndex);
    QFETCH(ParameterValues, afterOpening);
    QFETCH(int, chosenIndex);
    QFETCH(ParameterValues, afterChoice);

    _linked.vehicle->setFirmwareVersion(version[0], version[1], version[2]);
    // QVERIFY and QCOMPARE return from the function when they fail, so a plain call at the end
    // would be skipped and the next case would run with this row's version.
    const auto restoreVersion = qScopeGuard([this] { _linked.vehicle->setFirmwareVersion(4, 1, 0); });
    QVERIFY(_setOnVehicle(stored));
    FactPanelController controller;
    // Reading the index is the only lights call before the wait below, so the rewriting of an
    // older step size is expected to come from opening the page, before the user chooses anything.
    QCOMPARE(APMLightsChannels::brightnessIndex(&controller), shownIndex);
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(afterOpening) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    APMLightsChannels::chooseBrightness(&controller, chosenIndex);
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(afterChoice) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

// The expected name is the base followed by the newest parameter set that is not newer than the
// firmware, so 3.5.3 takes 3_5_2 and 3.5.1 takes 3_5. The last column is true for 4.1.0 alone,
// although that version still resolves to the same file as 4.0.0.
void tst_APMEquipmentPages::subFrameParameterFiles_data()
{
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("framesWithoutDefaults");
    QTest::newRow("4.1.0 takes the frame at once") << QList<int>{4, 1, 0} << "bluerov2" << "Sub/bluerov2-4_0_0.params" << true;
    QTest::newRow("4.0.0") << QList<int>{4, 0, 0} << "bluerov2" << "Sub/bluerov2-4_0_0.params" << false;
    QTest::newRow("3.5.4") << QList<int>{3, 5, 4} << "bluerov2" << "Sub/bluerov2-3_5_4.params" << false;
    QTest::newRow("3.5.3 heavy") << QList<int>{3, 5, 3} << "bluerov2-heavy" << "Sub/bluerov2-heavy-3_5_2.params" << false;
    QTest::newRow("3.5.1") << QList<int>{3, 5, 1} << "bluerov2" << "Sub/bluerov2-3_5.params" << false;
    // A version not yet reported is -1 in all three parts. It falls below the known versions and
    // ends at the oldest set.
    QTest::newRow("unknown version") << QList<int>{-1, -1, -1} << "bluerov2-heavy" << "Sub/bluerov2-heavy-3_5.params" << false;
    // An empty base has to give an empty name, not a path made of the version part alone.
    QTest::newRow("frame without a file") << QList<int>{3, 5, 4} << "" << "" << false;
}

void tst_APMEquipmentPages::subFrameParameterFiles()
{
    QFETCH(QList<int>, version);
    QFETCH(QString, base);
    QFETCH(QString, file);
    QFETCH(bool, framesWithoutDefaults);
    _linked.vehicle->setFirmwareVersion(version[0], version[1], version[2]);
    const auto restoreVersion = qScopeGuard([this] { _linked.vehicle->setFirmwareVersion(4, 1, 0); });
    FactPanelController controller;
    QCOMPARE(APMSubFrames::parameterFile(&controller, base), file);
    QCOMPARE(APMSubFrames::framesWithoutDefaults(&controller), framesWithoutDefaults);
}

void tst_APMEquipmentPages::followPlacementFromOffsets_data()
{
    QTest::addColumn<ParameterValues>("offsets");
    QTest::addColumn<bool>("specified");
    QTest::addColumn<QList<double>>("placement"); ///< distance, angle, height
    QTest::newRow("3, 4, -5") << ParameterValues{{"FOLL_OFS_X", 3}, {"FOLL_OFS_Y", 4}, {"FOLL_OFS_Z", -5}} << true << QList<double>{5, 53.13, 5};
    // With no offset there is no direction to work out. loadPlacement returns false, and distance,
    // angle and height must all read 0.
    QTest::newRow("all zero maintains the offsets") << ParameterValues{{"FOLL_OFS_X", 0}, {"FOLL_OFS_Y", 0}, {"FOLL_OFS_Z", 0}} << false
                                                    << QList<double>{0, 0, 0};
    // atan2(0, -10) is 180 degrees, and 90 - 180 = -90 is brought into the range from 0 to 360 as
    // 270. Height is the negated Z, so -2 reads as 2.
    QTest::newRow("straight behind") << ParameterValues{{"FOLL_OFS_X", 0}, {"FOLL_OFS_Y", -10}, {"FOLL_OFS_Z", -2}} << true << QList<double>{10, 270, 2};
}

// The page's vehicle placement read from the vehicle's offsets: atan2(X, Y) (36.87 degrees for X 3,
// Y 4) turned into a heading (90 - 36.87 = 53.13), the distance the length of the offset.
void tst_APMEquipmentPages::followPlacementFromOffsets()
{
    QFETCH(ParameterValues, offsets);
    QFETCH(bool, specified);
    QFETCH(QList<double>, placement);
    // The offsets must have settled before the controller reads them in loadPlacement, otherwise
    // it could work from the previous row's values.
    QVERIFY(_setOnVehicle(offsets));
    APMFollowComponentController controller;
    QCOMPARE(controller.loadPlacement(), specified);
    QVERIFY(qAbs(controller.distance()->rawValue().toDouble() - placement[0]) < 0.01);
    QVERIFY2(qAbs(controller.angle()->rawValue().toDouble() - placement[1]) < 0.01, qPrintable(controller.angle()->rawValue().toString()));
    QVERIFY(qAbs(controller.height()->rawValue().toDouble() - placement[2]) < 0.01);
}

// The reverse of the placement rows: X is distance times the cosine of the angle, Y is distance
// times the sine, and Z is the negated height. At distance 0 the angle of 123 has no effect, while
// the height is still written.
void tst_APMEquipmentPages::followOffsetsWritten_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("height");
    QTest::addColumn<ParameterValues>("written");
    QTest::newRow("angle 90, distance 10") << 90.0 << 10.0 << 3.0 << ParameterValues{{"FOLL_OFS_X", 0}, {"FOLL_OFS_Y", 10}, {"FOLL_OFS_Z", -3}};
    QTest::newRow("angle 0, distance 10 (tiny Y as 0)") << 0.0 << 10.0 << 0.0
                                                        << ParameterValues{{"FOLL_OFS_X", 10}, {"FOLL_OFS_Y", 0}, {"FOLL_OFS_Z", 0}};
    QTest::newRow("distance 0") << 123.0 << 0.0 << 7.5 << ParameterValues{{"FOLL_OFS_X", 0}, {"FOLL_OFS_Y", 0}, {"FOLL_OFS_Z", -7.5}};
}

void tst_APMEquipmentPages::followOffsetsWritten()
{
    QFETCH(double, angle);
    QFETCH(double, distance);
    QFETCH(double, height);
    QFETCH(ParameterValues, written);
    // Starting from 1 makes the zeros in the expected values meaningful. Offsets already at 0 from
    // an earlier case would match without a write.
    QVERIFY(_setOnVehicle({{QStringLiteral("FOLL_OFS_X"), 1}, {QStringLiteral("FOLL_OFS_Y"), 1}, {QStringLiteral("FOLL_OFS_Z"), 1}}));
    APMFollowComponentController controller;
    controller.angle()->setRawValue(angle);
    controller.distance()->setRawValue(distance);
    controller.height()->setRawValue(height);
    // Offsets and height are written by separate calls, and the three expected values are met only
    // after both.
    controller.writeOffsets();
    controller.writeHeight();
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(written) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
}

void tst_APMEquipmentPages::followResetToSupported()
{
    // Chosen so that validateSupportedParamSetup() is false to begin with, otherwise the true
    // result after the reset would prove nothing.
    QVERIFY(_setOnVehicle({{QStringLiteral("FOLL_SYSID"), 0}, {QStringLiteral("FOLL_OFS_TYPE"), 0}, {QStringLiteral("FOLL_YAW_BEHAVE"), 2}}));
    APMFollowComponentController controller;
    QVERIFY(!controller.roverFirmware());
    QVERIFY(!controller.validateSupportedParamSetup());
    controller.setFollowMeParamDefaults();
    // The system ID is the station's own, so the vehicle follows this station. X and Y are both 5
    // times the cosine of 45 degrees, 3.5355, and Z is -5 for a height of 5.
    const ParameterValues expected{{QStringLiteral("FOLL_SYSID"), double(CommsSettings::gcsMavlinkSystemID())},
                                   {QStringLiteral("FOLL_OFS_TYPE"), 1},
                                   {QStringLiteral("FOLL_ALT_TYPE"), 1},
                                   {QStringLiteral("FOLL_YAW_BEHAVE"), 1},
                                   {QStringLiteral("FOLL_OFS_X"), 3.5355},
                                   {QStringLiteral("FOLL_OFS_Y"), 3.5355},
                                   {QStringLiteral("FOLL_OFS_Z"), -5}};
    QTRY_VERIFY_WITH_TIMEOUT(_vehicleHas(expected) && !_linked.vehicle->parameterManager()->pendingWrites(), 10000);
    QVERIFY(controller.validateSupportedParamSetup());
    // The reset must also update the controller's own facts, since loadPlacement is not called
    // here to read them back.
    QCOMPARE(controller.angle()->rawValue().toDouble(), 45.0);
    QCOMPARE(controller.distance()->rawValue().toDouble(), 5.0);
    QCOMPARE(controller.height()->rawValue().toDouble(), 5.0);
}

// The thruster test sends nothing while disarmed; armed, it numbers thrusters from 1 (the
// instance of MAV_CMD_DO_MOTOR_TEST) and drives a reversed thruster at the mirrored value.
void tst_APMEquipmentPages::thrusterTestCommand()
{
    APMSubMotorComponentController controller;
    QCOMPARE(controller.thrusterPercent(0, 70), 70);
    // Thrusters are numbered from 0 in the controller, so index 1 is motor 2, whose direction is
    // -1. Its value is mirrored around the middle: 100 - 70 = 30.
    QCOMPARE(controller.thrusterPercent(1, 70), 30);

    const int before = _commands->receivedCount(MAV_CMD_DO_MOTOR_TEST);
    controller.testThruster(1, 70);
    _linked.scripted->setArmed(true);
    QTRY_VERIFY_WITH_TIMEOUT(_linked.vehicle->armed(), 10000);
    // Checked only after the armed state has made its way to the station. Right after the call
    // above, a command wrongly sent while disarmed might not have reached the vehicle yet and
    // would be missed.
    QCOMPARE(_commands->receivedCount(MAV_CMD_DO_MOTOR_TEST), before);
    controller.testThruster(1, 70);
    QTRY_COMPARE_WITH_TIMEOUT(_commands->receivedCount(MAV_CMD_DO_MOTOR_TEST), before + 1, 10000);
    const ScriptedVehicle::Command command = _commands->lastReceived(MAV_CMD_DO_MOTOR_TEST);
    // Thruster index 1 is sent as instance 2. The third parameter carries the mirrored 30, and the
    // fourth, the timeout, is 0.
    QCOMPARE(command.params[0], 2.0f);
    QCOMPARE(command.params[1], float(MOTOR_TEST_THROTTLE_PERCENT));
    QCOMPARE(command.params[2], 30.0f);
    QCOMPARE(command.params[3], 0.0f);
    _linked.scripted->setArmed(false);
    QTRY_VERIFY_WITH_TIMEOUT(!_linked.vehicle->armed(), 10000);
}

// Supplies main() with a QCoreApplication, so the run needs no display. The .moc include after it
// is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_APMEquipmentPages)
#include "tst_APMEquipmentPages.moc"
