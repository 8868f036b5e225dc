// The firmware plugins without vehicle traffic: plugin choice, the base's mode naming and mode
// lists, the ArduPilot kinds' and PX4's mode tables, capability sets, rename tables, mission
// command lists, readiness modes and the per-vehicle mode lists.

#include "APMFirmwarePlugin.h"
#include "ArduSubFirmwarePlugin.h"
#include "FirmwarePlugin.h"
#include "FirmwarePluginManager.h"
#include "PX4FirmwarePlugin.h"
#include "PlanViewSettings.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"
#include "VehicleReadiness.h"
#include "VehicleTestSupport.h"

#include <QtTest/QTest>

namespace tst_FirmwarePlugins_helpers {

// Sets a name, a number and whether the user may pick the mode. A caller that needs the fixedWing
// or multiRotor flags sets them on the result, as reportedModesStayWithTheirVehicle does.
FirmwareFlightMode mode(const QString &name, uint32_t customMode, bool userSelectable = true)
{
    FirmwareFlightMode result;
    result.mode_name = name;
    result.custom_mode = customMode;
    result.userSelectable = userSelectable;
    return result;
}

// Hands out the manager's own plugin object, not a copy. Equal pointers therefore mean that two
// vehicle types share one plugin, and a change made through the pointer is seen by other users of
// that plugin. Tests that fill a mode table use a local FirmwarePlugin or pass the vehicle for
// this reason.
FirmwarePlugin *plugin(MAV_AUTOPILOT autopilot, MAV_TYPE type)
{
    return FirmwarePluginManager::instance()->firmwarePluginForAutopilot(autopilot, type);
}

} // namespace tst_FirmwarePlugins_helpers

using namespace tst_FirmwarePlugins_helpers;

class tst_FirmwarePlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pluginChoice();
    void supportedClasses();
    void baseModeNames_data();
    void baseModeNames();
    void baseModeList();
    void baseHasNothing();

    void apmModeTables_data();
    void apmModeTables();
    void apmModeRoles();
    void apmRenameTables_data();
    void apmRenameTables();
    void missionCommands_data();
    void missionCommands();

    void px4ModeNames();
    void px4ExternalModeNames();

    void vehicleClassDependentAnswers();
    void reportedModesStayWithTheirVehicle();
    void readinessModes();
    void versionCompare_data();
    void versionCompare();

private:
    // Keeps the links and scripted vehicles alive while a test uses the raw Vehicle pointers.
    // QList copies its elements, which std::unique_ptr does not allow, hence the shared pointers.
    QList<std::shared_ptr<VehicleTestSupport::LinkedVehicle>> _linked;
    Vehicle *_startVehicle(uint32_t systemId, MAV_AUTOPILOT autopilot, MAV_TYPE type);
};

void tst_FirmwarePlugins::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FirmwarePlugins");
}

// Qt Test calls this after each test function and each data row, also after a failed one. The
// links are released before the station is reset, so the reset does not meet vehicles that are
// still held here, and a failing reset counts against the test that has just run.
void tst_FirmwarePlugins::cleanup()
{
    _linked.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Returns null when the link or the vehicle does not come up. QVERIFY cannot be used here because
// it returns without a value, so callers must check the pointer themselves. Vehicles started
// within one test need different system ids, since the id tells them apart.
Vehicle *tst_FirmwarePlugins::_startVehicle(uint32_t systemId, MAV_AUTOPILOT autopilot, MAV_TYPE type)
{
    auto linked = std::make_shared<VehicleTestSupport::LinkedVehicle>();
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    options.mavType = type;
    // Five heartbeats a second instead of MAVLink's customary one. Mode and arming state travel in
    // the heartbeat, so the station follows the vehicle sooner.
    options.heartbeatIntervalMs = 200;
    if (!linked->start(options, QStringLiteral("Firmware test link %1").arg(systemId))) {
        return nullptr;
    }
    // Stored after a successful start; after a failed one the object goes away with the local
    // pointer.
    _linked.append(linked);
    return linked->vehicle;
}

// The comparisons are between pointers, so they check that the very same object is returned, which
// is stronger than two objects of one class.
void tst_FirmwarePlugins::pluginChoice()
{
    FirmwarePlugin *copter = plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(qobject_cast<APMFirmwarePlugin *>(copter));
    QCOMPARE(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_HEXAROTOR), copter);
    QVERIFY(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING) != copter);
    QCOMPARE(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_VTOL_TILTROTOR), plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING));
    QCOMPARE(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SURFACE_BOAT), plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GROUND_ROVER));
    QVERIFY(qobject_cast<ArduSubFirmwarePlugin *>(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE)));

    FirmwarePlugin *generic = plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_GENERIC);
    // A qobject_cast to FirmwarePlugin would also succeed for a derived plugin. Comparing the meta
    // objects proves that the fallback is exactly the base class.
    QCOMPARE(generic->metaObject(), &FirmwarePlugin::staticMetaObject);
    // An autopilot without a plugin of its own gets the same fallback object and not null, so
    // callers of plugin() can use the result directly.
    QCOMPARE(plugin(MAV_AUTOPILOT_SLUGS, MAV_TYPE_QUADROTOR), generic);
    // PX4 does not look at the vehicle type here: even MAV_TYPE_GENERIC, which falls back to the
    // base for ArduPilot, gives the PX4 plugin.
    QVERIFY(qobject_cast<PX4FirmwarePlugin *>(plugin(MAV_AUTOPILOT_PX4, MAV_TYPE_GENERIC)));
    QCOMPARE(plugin(MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING), plugin(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
}

void tst_FirmwarePlugins::supportedClasses()
{
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    // The list comparison includes the order. The extra parentheses keep the preprocessor from
    // splitting the braced list into several macro arguments at its commas.
    QCOMPARE(manager->supportedFirmwareClasses(), (QList<MAV_AUTOPILOT>{MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_AUTOPILOT_PX4, MAV_AUTOPILOT_GENERIC}));
    QVERIFY(!manager->hasSingleFirmwareAndVehicleClass());
    QCOMPARE(manager->supportedVehicleClasses(MAV_AUTOPILOT_ARDUPILOTMEGA).count(), 6);
    QCOMPARE(manager->supportedVehicleClasses(MAV_AUTOPILOT_GENERIC).count(), 5);
    // The capture has to exist before the call whose warning it is to record. An unknown autopilot
    // gives an empty class list and a warning here, unlike the silent fallback in pluginChoice.
    TestLogCapture log;
    QVERIFY(manager->supportedVehicleClasses(MAV_AUTOPILOT_SLUGS).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Request for unknown firmware plugin factory"), QtWarningMsg));
}

// With the custom mode bit (value 1) clear, the name is put together from the MAVLink base mode
// flags. 0xD8 is 0x80 + 0x40 + 0x10 + 0x08: armed, manual input, stabilize and guided, of which
// armed adds no word. 0x90 is armed and stabilize, and the blank before "Stabilize" stays even
// with no word in front of it. Base mode 0 gives "PreFlight" whatever the custom number is.
void tst_FirmwarePlugins::baseModeNames_data()
{
    QTest::addColumn<int>("baseMode");
    QTest::addColumn<uint>("customMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("preflight") << 0 << 7u << "PreFlight";
    QTest::newRow("unknown custom") << 1 << 0x1234u << "Custom:0x1234";
    QTest::newRow("flags") << 0xD8 << 0u << "Manual Stabilize Guided";
    QTest::newRow("leading blank") << 0x90 << 0u << " Stabilize";
}

void tst_FirmwarePlugins::baseModeNames()
{
    QFETCH(int, baseMode);
    QFETCH(uint, customMode);
    QFETCH(QString, expected);
    // A newly built plugin has no reported modes, so the name must come from the flags or the bare
    // number and not from a table.
    FirmwarePlugin base;
    QCOMPARE(base.flightMode(static_cast<uint8_t>(baseMode), customMode), expected);
}

// Two of the three entries share number 5. The mode list comes down to two entries with "First"
// leading, the lookup by number gives the later name "Second", and the names offered to the user
// are just "First": "Second" has the same number and "Hidden" may not be picked.
void tst_FirmwarePlugins::baseModeList()
{
    FirmwarePlugin base;
    base.applyAvailableFlightModes(FlightModeList{mode(QStringLiteral("First"), 5), mode(QStringLiteral("Second"), 5),
                                                  mode(QStringLiteral("Hidden"), 6, false)});
    QCOMPARE(base.flightModeList().count(), 2);
    QCOMPARE(base.flightModeList().first().mode_name, QStringLiteral("First"));
    QCOMPARE(base.flightMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 5), QStringLiteral("Second"));
    QCOMPARE(base.flightModes(nullptr), QStringList{QStringLiteral("First")});
}

void tst_FirmwarePlugins::baseHasNothing()
{
    TestLogCapture log;
    FirmwarePlugin base;
    // Asking for no bits at all is answered with false as well, so the base never claims a
    // capability by way of an empty request. The null vehicle shows that the base answers without
    // looking at one.
    QVERIFY(!base.hasCapabilities(nullptr, 0));
    QVERIFY(!base.hasCapabilities(nullptr, FirmwarePlugin::FlightModeSetBit));
    uint8_t baseMode = 9;
    uint32_t customMode = 9;
    QVERIFY(!base.setFlightMode(QStringLiteral("Any"), &baseMode, &customMode));
    QVERIFY(log.contains(QStringLiteral("FirmwarePlugin::setFlightMode called on base class, not supported")));
    // A class value outside the known ones gives an empty path together with the warning, so a
    // caller has to be ready for an empty file name.
    QVERIFY(base.missionCommandOverrides(7).isEmpty());
    QVERIFY(log.contains(QStringLiteral("missionCommandOverrides called with bad VehicleClass_t: 7"), QtWarningMsg));
    QCOMPARE(base.toolIndicators(nullptr).count(), 8);
}

// The names are in lower case on purpose of the lookup check in apmModeTables. Both plane rows
// expect 25 selectable modes, and the second one asks for "initializing" by name, which
// setFlightMode must still find.
void tst_FirmwarePlugins::apmModeTables_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("selectable");
    QTest::addColumn<QString>("lowerName");
    QTest::addColumn<uint>("customMode");
    QTest::newRow("copter") << int(MAV_TYPE_QUADROTOR) << 26 << "position hold" << 16u;
    QTest::newRow("plane") << int(MAV_TYPE_FIXED_WING) << 25 << "quadplane land" << 20u;
    QTest::newRow("plane hidden mode") << int(MAV_TYPE_FIXED_WING) << 25 << "initializing" << 16u;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << 13 << "hold" << 4u;
    QTest::newRow("sub") << int(MAV_TYPE_SUBMARINE) << 10 << "surftrak" << 21u;
}

// Goes from name to number and back. For the copter "position hold" must give custom mode 16 with
// the custom flag as base mode, and 16 must give a name that equals it once lowered. The name
// lookup thus ignores case while the table keeps its own spelling.
void tst_FirmwarePlugins::apmModeTables()
{
    QFETCH(int, mavType);
    QFETCH(int, selectable);
    QFETCH(QString, lowerName);
    QFETCH(uint, customMode);
    auto *apm = qobject_cast<APMFirmwarePlugin *>(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, static_cast<MAV_TYPE>(mavType)));
    QVERIFY(apm);
    QCOMPARE(apm->flightModes(nullptr).count(), selectable);
    uint8_t baseMode = 0;
    uint32_t found = 0;
    QVERIFY(apm->setFlightMode(lowerName, &baseMode, &found));
    QCOMPARE(baseMode, uint8_t(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED));
    QCOMPARE(found, customMode);
    QCOMPARE(apm->flightMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, customMode).toLower(), lowerName);
    // Without the custom mode flag the number is not looked up, even though the table knows it.
    // With the flag, 99 is unknown because no table in these rows has it.
    QCOMPARE(apm->flightMode(0, customMode), QStringLiteral("Unknown"));
    QCOMPARE(apm->flightMode(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED, 99), QStringLiteral("Unknown"));

    TestLogCapture log;
    QVERIFY(!apm->setFlightMode(QStringLiteral("No such mode"), &baseMode, &found));
    QVERIFY(log.contains(QStringLiteral("Unknown flight Mode"), QtWarningMsg));
    // baseMode still held 1 from the successful call above, so this shows that a failed lookup
    // clears it. A caller that overlooks the false result is not left with the earlier flag.
    QCOMPARE(baseMode, uint8_t(0));
}

void tst_FirmwarePlugins::apmModeRoles()
{
    struct Roles {
        MAV_TYPE type;
        QStringList roles;  // pause, land, takeoff, mission, rtl, smart rtl, guided, follow
    };
    // An empty string means that the kind of vehicle names no mode for that role. Roles may share
    // a mode: the copter takes off in "Guided", and the plane answers "RTL" for the smart return
    // too.
    const QList<Roles> table = {
        {MAV_TYPE_QUADROTOR, {"Brake", "Land", "Guided", "Auto", "RTL", "Smart RTL", "Guided", "Follow"}},
        {MAV_TYPE_FIXED_WING, {"Loiter", "", "Takeoff", "Auto", "RTL", "RTL", "Guided", ""}},
        {MAV_TYPE_GROUND_ROVER, {"Hold", "", "", "Auto", "RTL", "Smart RTL", "Guided", "Follow"}},
        {MAV_TYPE_SUBMARINE, {"", "", "", "Auto", "", "Smart RTL", "Guided", ""}},
    };
    for (const Roles &row : table) {
        auto *apm = qobject_cast<APMFirmwarePlugin *>(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, row.type));
        // The calls must stand in the same order as the names in the table, because the two lists
        // are compared index by index.
        const QStringList actual = {apm->pauseFlightMode(), apm->landFlightMode(), apm->takeoffFlightMode(), apm->missionFlightMode(),
                                    apm->rtlFlightMode(), apm->smartRTLFlightMode(), apm->guidedFlightMode(), apm->followFlightMode()};
        QCOMPARE(actual, row.roles);
    }
    // Asked through the base pointer, without a cast, so the submarine's answer has to come from a
    // virtual method.
    QCOMPARE(plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE)->motorDetectionFlightMode(), QStringLiteral("Motor Detection"));
}

void tst_FirmwarePlugins::apmRenameTables_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("entries");
    QTest::newRow("copter 4.7") << int(MAV_TYPE_QUADROTOR) << 7 << 55;
    QTest::newRow("plane 4.5") << int(MAV_TYPE_FIXED_WING) << 5 << 3;
    QTest::newRow("plane 4.7") << int(MAV_TYPE_FIXED_WING) << 7 << 43;
    QTest::newRow("rover 4.7") << int(MAV_TYPE_GROUND_ROVER) << 7 << 2;
    QTest::newRow("sub 4.7") << int(MAV_TYPE_SUBMARINE) << 7 << 38;
}

void tst_FirmwarePlugins::apmRenameTables()
{
    QFETCH(int, mavType);
    QFETCH(int, minor);
    QFETCH(int, entries);
    FirmwarePlugin *apm = plugin(MAV_AUTOPILOT_ARDUPILOTMEGA, static_cast<MAV_TYPE>(mavType));
    // The table is nested by major and then minor version. value() gives an empty map for a
    // missing key, so an absent table shows up as a count of 0 and not as a crash.
    QCOMPARE(apm->parameterRenameTable().value(4).value(minor).count(), entries);
    QCOMPARE(apm->parameterRenameLatestMinor(4), 7);
    // -1 stands for a major version without any rename table, which keeps it apart from a real
    // minor version 0.
    QCOMPARE(apm->parameterRenameLatestMinor(3), -1);
}

// The counts are for the state with the condition gate setting off; missionCommands adds one to
// them for the other state.
void tst_FirmwarePlugins::missionCommands_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<int>("count");
    QTest::newRow("apm rover") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MOXMAVLink::VehicleClassRoverBoat) << 38;
    QTest::newRow("apm vtol") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MOXMAVLink::VehicleClassVTOL) << 43;
    QTest::newRow("apm copter") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << int(MOXMAVLink::VehicleClassMultiRotor) << 40;
    QTest::newRow("px4 rover") << int(MAV_AUTOPILOT_PX4) << int(MOXMAVLink::VehicleClassRoverBoat) << 26;
    QTest::newRow("px4 vtol") << int(MAV_AUTOPILOT_PX4) << int(MOXMAVLink::VehicleClassVTOL) << 31;
}

void tst_FirmwarePlugins::missionCommands()
{
    QFETCH(int, autopilot);
    QFETCH(int, vehicleClass);
    QFETCH(int, count);
    // The plugin is fetched for a quadrotor in every row, also for the rover and VTOL classes. The
    // command list must therefore follow the class passed in and not the type the plugin was
    // chosen for.
    FirmwarePlugin *firmware = plugin(static_cast<MAV_AUTOPILOT>(autopilot), MAV_TYPE_QUADROTOR);
    QCOMPARE(firmware->availableMissionCommands(vehicleClass).count(), count);
    PlanViewSettings *planView = SettingsManager::instance()->planViewSettings();
    planView->useConditionGate()->setRawValue(true);
    const QList<int> withGate = firmware->availableMissionCommands(vehicleClass);
    // The setting belongs to the whole process. It is switched back before the checks, since a
    // failing QCOMPARE leaves the function at once and would otherwise leave the gate on for the
    // next rows.
    planView->useConditionGate()->setRawValue(false);
    // The gate is read at each call and goes to the end of the list: for the ArduPilot rover 38
    // commands become 39, with the gate as the last.
    QCOMPARE(withGate.count(), count + 1);
    QCOMPARE(withGate.last(), int(MAV_CMD_CONDITION_GATE));
    QVERIFY(firmware->missionCommandOverrides(vehicleClass).contains((autopilot == MAV_AUTOPILOT_PX4) ? QStringLiteral(":/json/PX4-")
                                                                                                       : QStringLiteral(":/json/APM-")));
}

// A PX4 custom mode holds the sub mode in its top byte and the main mode in the byte below. Hold
// is sub mode 3 of main mode 4, hence 0x03040000.
void tst_FirmwarePlugins::px4ModeNames()
{
    auto *px4 = qobject_cast<PX4FirmwarePlugin *>(plugin(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR));
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    QVERIFY(px4->setFlightMode(QStringLiteral("hold"), &baseMode, &customMode));
    QCOMPARE(customMode, 0x03040000u);
    QCOMPARE(baseMode, uint8_t(1));
    // External mode 1 (auto, sub mode 11) is not in the built-in table.
    QCOMPARE(px4->flightMode(1, 184811520u), QStringLiteral("Unknown 1:184811520"));
    QCOMPARE(px4->flightMode(0, 0x03040000u), QStringLiteral("Unknown"));
    // The high latency form carries just the upper 16 bits, so 0x0304 shifted left by 16 gives the
    // full Hold number again.
    QCOMPARE(px4->expandHighLatencyCustomMode(0x0304), 0x03040000u);
    const QStringList roles = {px4->pauseFlightMode(), px4->missionFlightMode(), px4->rtlFlightMode(), px4->landFlightMode(),
                               px4->takeoffFlightMode(), px4->stabilizedFlightMode(), px4->takeControlFlightMode(), px4->followFlightMode()};
    QCOMPARE(roles, (QStringList{"Hold", "Mission", "Return", "Land", "Takeoff", "Stabilized", "Manual", "Follow Me"}));
    // An empty name is how a plugin says that it has no such mode, the same convention as in the
    // ArduPilot role table.
    QVERIFY(px4->smartRTLFlightMode().isEmpty());
}

void tst_FirmwarePlugins::px4ExternalModeNames()
{
    const FlightModeList reported = {mode(QStringLiteral("Hold"), 0x03040000u), mode(QStringLiteral("My Survey"), (11u << 24) | (4u << 16)),
                                     mode(QStringLiteral("(Mode not available) Dock"), (13u << 24) | (4u << 16))};
    const QStringList names = PX4FirmwarePlugin::externalFlightModeNames(reported);
    // There are eight places, one per external mode, counted from sub mode 11. "My Survey" with 11
    // lands at index 0 and "Dock" with 13 at index 2, where the not-available mark leaves the name
    // empty. Hold has sub mode 3 and takes no place.
    QCOMPARE(names.count(), 8);
    QCOMPARE(names.at(0), QStringLiteral("My Survey"));
    QVERIFY(names.at(2).isEmpty());
    QCOMPARE(PX4FirmwarePlugin::externalFlightModeNames({mode(QStringLiteral("Hold"), 0x03040000u)}), QStringList(8, QString()));
}

void tst_FirmwarePlugins::vehicleClassDependentAnswers()
{
    Vehicle *fixedWing = _startVehicle(21, MAV_AUTOPILOT_PX4, MAV_TYPE_FIXED_WING);
    Vehicle *multiRotor = _startVehicle(22, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    Vehicle *vtol = _startVehicle(23, MAV_AUTOPILOT_PX4, MAV_TYPE_VTOL_TILTROTOR);
    Vehicle *apmSub = _startVehicle(24, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_SUBMARINE);
    // Checked before anything is asked of them, because a vehicle that failed to start is null.
    QVERIFY(fixedWing && multiRotor && vtol && apmSub);

    // One PX4 plugin serves the three PX4 vehicles, but the list depends on the vehicle. Ten modes
    // are common; the plane adds "Altitude Cruise", the multirotor "Position Slow" and "Precision
    // Land". The VTOL's 13 equals 10 + 1 + 2.
    QCOMPARE(fixedWing->flightModes(), (QStringList{"Manual", "Stabilized", "Acro", "Rattitude", "Altitude", "Offboard", "Position",
                                                    "Altitude Cruise", "Hold", "Mission", "Return"}));
    QCOMPARE(multiRotor->flightModes(), (QStringList{"Manual", "Stabilized", "Acro", "Rattitude", "Altitude", "Offboard", "Position",
                                                     "Position Slow", "Hold", "Mission", "Return", "Precision Land"}));
    QCOMPARE(vtol->flightModes().count(), 13);

    FirmwarePlugin *px4 = multiRotor->firmwarePlugin();
    // The plugin was taken from the multirotor, yet it is also asked about the VTOL and the plane:
    // the answer must come from the vehicle passed in.
    QVERIFY(px4->hasCapabilities(multiRotor, FirmwarePlugin::RoiModeBit | FirmwarePlugin::ChangeHeadingBit));
    QVERIFY(!px4->hasCapabilities(vtol, FirmwarePlugin::RoiModeBit));
    QVERIFY(px4->hasCapabilities(vtol, FirmwarePlugin::VtolMulticopterTakeoffBit));
    QVERIFY(!px4->hasCapabilities(fixedWing, FirmwarePlugin::GuidedTakeoffWithAltitudeBit));

    FirmwarePlugin *sub = apmSub->firmwarePlugin();
    QVERIFY(sub->hasCapabilities(apmSub, FirmwarePlugin::PauseVehicleBit | FirmwarePlugin::GuidedModeBit));
    // The two bits are asked one by one. A single false for both together would not show that each
    // is missing.
    QVERIFY(!sub->hasCapabilities(apmSub, FirmwarePlugin::OrbitModeBit));
    QVERIFY(!sub->hasCapabilities(apmSub, FirmwarePlugin::RoiModeBit));
    QCOMPARE(apmSub->vehicleImageOpaque(), QStringLiteral("/qmlimages/subVehicleArrowOpaque.png"));

    QCOMPARE(px4->expandedToolbarIndicatorSource(multiRotor, QStringLiteral("FlightMode")).toUrl().toString(),
             QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/PX4/PX4FlightModeIndicator.qml"));
    // The indicator name is matched with its case, and an unknown name gives an invalid QVariant
    // and not an empty URL.
    QVERIFY(!px4->expandedToolbarIndicatorSource(multiRotor, QStringLiteral("flightmode")).isValid());
}

void tst_FirmwarePlugins::reportedModesStayWithTheirVehicle()
{
    Vehicle *first = _startVehicle(31, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    Vehicle *second = _startVehicle(32, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QVERIFY(first && second);
    FirmwarePlugin *px4 = first->firmwarePlugin();
    // Both vehicles share one plugin object, which is what makes the rest meaningful: modes
    // reported by one must be kept with that vehicle and not in the plugin.
    QCOMPARE(second->firmwarePlugin(), px4);

    const uint32_t external = (11u << 24) | (4u << 16);
    // As the standard-modes exchange reports them: for every kind of flight.
    FirmwareFlightMode survey = mode(QStringLiteral("Survey"), external);
    survey.fixedWing = survey.multiRotor = true;
    px4->applyAvailableFlightModes(first, FlightModeList{mode(QStringLiteral("Hold"), 0x03040000u), survey});

    QCOMPARE(px4->flightMode(first, 1, external), QStringLiteral("Survey"));
    // For the second vehicle the number stays unknown and is shown as base mode and custom number,
    // although the shared plugin has just been told its name.
    QCOMPARE(px4->flightMode(second, 1, external), QStringLiteral("Unknown 1:%1").arg(external));
    QVERIFY(first->flightModes().contains(QStringLiteral("Survey")));
    QVERIFY(!second->flightModes().contains(QStringLiteral("Survey")));

    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    QVERIFY(px4->setFlightMode(first, QStringLiteral("Survey"), &baseMode, &customMode));
    QCOMPARE(customMode, external);
    TestLogCapture log;
    // The lookup by name is also per vehicle, so the second vehicle cannot be sent a mode that it
    // never reported.
    QVERIFY(!px4->setFlightMode(second, QStringLiteral("Survey"), &baseMode, &customMode));
    // The plugin's own table is untouched.
    QCOMPARE(px4->flightModes(nullptr).count(), 13);
}

void tst_FirmwarePlugins::readinessModes()
{
    Vehicle *px4 = _startVehicle(41, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    Vehicle *copter = _startVehicle(42, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    Vehicle *plane = _startVehicle(43, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    Vehicle *generic = _startVehicle(44, MAV_AUTOPILOT_SLUGS, MAV_TYPE_QUADROTOR);
    QVERIFY(px4 && copter && plane && generic);

    using Modes = QPair<QString, QString>;
    // Builds a readiness object for one vehicle and reads the two mode names for one action.
    // Taking the object away from any parent leaves the unique_ptr as its one owner, and it is
    // gone again when the lambda returns.
    const auto modesOf = [](Vehicle *vehicle, int action) {
        std::unique_ptr<VehicleReadiness> readiness(vehicle->firmwarePlugin()->createReadiness(vehicle));
        readiness->setParent(nullptr);
        return readiness->modesForAction(static_cast<VehicleReadiness::Action>(action));
    };
    // The pair can hold two different names. For a mission start the copter gives "Guided" and
    // "Auto", while the plane gives "Auto" twice. The fallback plugin gives two empty names.
    QCOMPARE(modesOf(px4, VehicleReadiness::Takeoff), Modes("Takeoff", "Takeoff"));
    QCOMPARE(modesOf(px4, VehicleReadiness::StartMission), Modes("Mission", "Mission"));
    QCOMPARE(modesOf(copter, VehicleReadiness::Takeoff), Modes("Guided", "Guided"));
    QCOMPARE(modesOf(copter, VehicleReadiness::StartMission), Modes("Guided", "Auto"));
    QCOMPARE(modesOf(plane, VehicleReadiness::Takeoff), Modes("Takeoff", "Takeoff"));
    QCOMPARE(modesOf(plane, VehicleReadiness::StartMission), Modes("Auto", "Auto"));
    QCOMPARE(modesOf(generic, VehicleReadiness::Takeoff), Modes());
}

// The expected sign is that of the vehicle's version, 4.5.7, against the string: 4.5.6 gives 1 and
// 4.6.0 gives -1. A string with just two parts gives -1 as well, so -1 alone does not prove that
// the vehicle is older.
void tst_FirmwarePlugins::versionCompare_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("expected");
    QTest::newRow("equal") << "4.5.7" << 0;
    QTest::newRow("vehicle newer") << "4.5.6" << 1;
    QTest::newRow("vehicle older") << "4.6.0" << -1;
    QTest::newRow("two parts") << "4.5" << -1;
}

void tst_FirmwarePlugins::versionCompare()
{
    QFETCH(QString, version);
    QFETCH(int, expected);
    Vehicle *vehicle = _startVehicle(51, MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_QUADROTOR);
    QVERIFY(vehicle);
    // Set after the vehicle is up, so the comparison runs against this number and does not depend
    // on what the script reports.
    vehicle->setFirmwareVersion(4, 5, 7);
    QCOMPARE(FirmwarePlugin::versionCompare(vehicle, version), expected);
}

// Provides a QCoreApplication without a window system. Its event loop is still needed, as links
// and timers run on it.
QTEST_GUILESS_MAIN(tst_FirmwarePlugins)
#include "tst_FirmwarePlugins.moc"
