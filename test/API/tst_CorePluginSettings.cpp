/*
 * Checks the core plugin together with a real settings manager. Qt Test calls a _data method to
 * fill a table and then runs the test of the same name once for each row. Tests that depend on
 * stored settings empty the store and then take a fresh manager, in that order, so no row sees
 * what an earlier one saved. The two subclasses below vary the prompt list by overriding virtual
 * methods, and a number in the table picks which plugin a row uses.
 */
#include <QtTest/QTest>

#include "AppSettings.h"
#include "FactMetaData.h"
#include "MOXCorePlugin.h"
#include "SettingsFact.h"
#include "SettingsTestHelpers.h"
#include "Vehicle.h"

// The core plugin against the real settings: its metadata adjustments reach the App settings as
// they are created, and the first-run prompts follow the stored "firstRunPromptIdsShown".
class CorePluginSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void adjustSettingMetaData_data();
    void adjustSettingMetaData();
    void appSettingsCarryTheAdjustments();
    void promptsFollowTheStoredShownIds_data();
    void promptsFollowTheStoredShownIds();
    void complexItemTypesByVehicleClass_data();
    void complexItemTypesByVehicleClass();
};

namespace tst_CorePluginSettings_helpers {

// Its ids follow the built-in prompt 3, so with 10 marked as shown the list {3, 10, 11} shrinks to
// {3, 11}.
class ExtraPromptsPlugin : public MOXCorePlugin
{
public:
    QList<int> extraFirstRunPromptIds() override { return {10, 11}; }
};

// With both switches off there is no built-in prompt, and the result is empty whether or not id 3
// is stored.
class NoBuiltInPromptsPlugin : public MOXCorePlugin
{
public:
    bool showInitialSetupVehiclePreferences() const override { return false; }
    bool showInitialSetupMeasurementUnits() const override { return false; }
};

} // namespace tst_CorePluginSettings_helpers

// Runs once before the first test, so the core plugin already exists when the first settings
// manager is created.
void CorePluginSettingsTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_CorePluginSettings"));
    SettingsTestHelpers::createCorePlugin();
}

// Runs once after the last test, while the application object still exists: it lives in main()
// until all tests have returned.
void CorePluginSettingsTest::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

// Every row starts with a default of 0, so an expected 1 shows a changed default and an expected 0
// an unchanged one.
void CorePluginSettingsTest::adjustSettingMetaData_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("initiallyVisible");
    QTest::addColumn<QVariant>("expectedDefault");
    QTest::addColumn<bool>("expectedVisible");

    QTest::newRow("indoor palette of the App group") << "" << "indoorPalette" << true << QVariant(1) << true;
    // The same name in another group keeps its default of 0, so the plugin has to match on group
    // and name together.
    QTest::newRow("indoor palette elsewhere") << "FlyView" << "indoorPalette" << true << QVariant(0) << true;
    QTest::newRow("SD card choice hidden") << "" << "androidDontSaveToSDCard" << true << QVariant(0) << false;
    QTest::newRow("posix serial hidden") << "" << "androidUsePosixSerial" << true << QVariant(0) << false;
    QTest::newRow("posix serial elsewhere") << "Links" << "androidUsePosixSerial" << true << QVariant(0) << true;
    // A setting that arrives hidden must leave hidden: the hook may take visibility away but not
    // grant it.
    QTest::newRow("never made visible") << "" << "savePath" << false << QVariant(0) << false;
    QTest::newRow("other App setting untouched") << "" << "audioVolume" << true << QVariant(0) << true;
}

void CorePluginSettingsTest::adjustSettingMetaData()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(bool, initiallyVisible);
    QFETCH(QVariant, expectedDefault);
    QFETCH(bool, expectedVisible);

    FactMetaData metaData(FactMetaData::valueTypeUint32, name);
    // This has to come before the hook, as setting it afterwards would overwrite the adjusted
    // default and the first row would read 0.
    metaData.setRawDefaultValue(0);
    bool visible = initiallyVisible;
    MOXCorePlugin plugin;
    // The hook answers through its arguments, changing metaData and visible in place.
    plugin.adjustSettingMetaData(group, metaData, visible);
    QCOMPARE(metaData.rawDefaultValue().toInt(), expectedDefault.toInt());
    QCOMPARE(visible, expectedVisible);
}

void CorePluginSettingsTest::appSettingsCarryTheAdjustments()
{
    // A value left in the store would take the place of the default and mask the adjustment.
    SettingsTestHelpers::resetStore();
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    AppSettings *const app = manager->appSettings();
    // Nothing stored: the adjusted default is the value in force (the indoor colour scheme).
    QCOMPARE(app->indoorPalette()->rawDefaultValue().toInt(), 1);
    QCOMPARE(app->indoorPalette()->rawValue().toInt(), 1);
    QVERIFY(!app->androidDontSaveToSDCard()->userVisible());
    QVERIFY(!app->androidUsePosixSerial()->userVisible());
    // A setting without an adjustment stays visible, so the two checks above cannot pass merely
    // because everything is hidden.
    QVERIFY(app->uiScalePercent()->userVisible());
}

void CorePluginSettingsTest::promptsFollowTheStoredShownIds_data()
{
    QTest::addColumn<int>("plugin"); // 0 base, 1 extra prompts, 2 no built-in prompts
    QTest::addColumn<QList<int>>("markedShown");
    QTest::addColumn<QVariantList>("expected");

    QTest::newRow("base, nothing shown") << 0 << QList<int>{} << QVariantList{3};
    QTest::newRow("base, initial setup shown") << 0 << QList<int>{3} << QVariantList{};
    QTest::newRow("extra, one extra shown") << 1 << QList<int>{10} << QVariantList{3, 11};
    // The ids are marked out of order on purpose: only whether an id is stored counts, not when it
    // was marked.
    QTest::newRow("extra, all shown") << 1 << QList<int>{11, 3, 10} << QVariantList{};
    QTest::newRow("no built-in, stale id stored") << 2 << QList<int>{3} << QVariantList{};
    QTest::newRow("no built-in, nothing stored") << 2 << QList<int>{} << QVariantList{};
}

void CorePluginSettingsTest::promptsFollowTheStoredShownIds()
{
    QFETCH(int, plugin);
    QFETCH(QList<int>, markedShown);
    QFETCH(QVariantList, expected);

    SettingsTestHelpers::resetStore();
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    // Marking goes through the App settings one id at a time, so the stored list grows as it would
    // when prompts are shown one after another.
    for (const int id : std::as_const(markedShown)) {
        manager->appSettings()->firstRunPromptIdsMarkIdAsShown(id);
    }

    std::unique_ptr<MOXCorePlugin> corePlugin;
    switch (plugin) {
    case 1:
        corePlugin = std::make_unique<tst_CorePluginSettings_helpers::ExtraPromptsPlugin>();
        break;
    case 2:
        corePlugin = std::make_unique<tst_CorePluginSettings_helpers::NoBuiltInPromptsPlugin>();
        break;
    default:
        corePlugin = std::make_unique<MOXCorePlugin>();
        break;
    }
    QVariantList shown;
    // Calling by name through the meta-object also proves that the method is invokable, which a
    // direct C++ call would not show.
    QVERIFY(QMetaObject::invokeMethod(corePlugin.get(), "firstRunPromptsToShow", Q_RETURN_ARG(QVariantList, shown)));
    QCOMPARE(shown, expected);
}

void CorePluginSettingsTest::complexItemTypesByVehicleClass_data()
{
    QTest::addColumn<int>("mavType"); // -1: no vehicle
    QTest::addColumn<QStringList>("expected");

    const QStringList flat{QStringLiteral("Survey"), QStringLiteral("Corridor Scan")};
    const QStringList withStructure{QStringLiteral("Survey"), QStringLiteral("Corridor Scan"), QStringLiteral("Structure Scan")};
    QTest::newRow("fixed wing") << int(MAV_TYPE_FIXED_WING) << flat;
    QTest::newRow("quad rotor") << int(MAV_TYPE_QUADROTOR) << withStructure;
    QTest::newRow("hexa rotor") << int(MAV_TYPE_HEXAROTOR) << withStructure;
    QTest::newRow("VTOL") << int(MAV_TYPE_VTOL_FIXEDROTOR) << withStructure;
    QTest::newRow("rover") << int(MAV_TYPE_GROUND_ROVER) << flat;
    QTest::newRow("no vehicle") << -1 << flat;
}

void CorePluginSettingsTest::complexItemTypesByVehicleClass()
{
    QFETCH(int, mavType);
    QFETCH(QStringList, expected);

    SettingsTestHelpers::resetStore();
    (void)SettingsTestHelpers::freshManager();
    std::unique_ptr<Vehicle> vehicle;
    // MAV_TYPE values start at 0, so -1 is free to mean no vehicle. The pointer then stays null,
    // and the plugin has to answer a null vehicle with the flat list.
    if (mavType >= 0) {
        vehicle = std::make_unique<Vehicle>(nullptr, 1, MAV_COMP_ID_AUTOPILOT1, MAV_AUTOPILOT_GENERIC, static_cast<MAV_TYPE>(mavType));
    }
    MOXCorePlugin plugin;
    QStringList names;
    for (const QVariant &entry : plugin.complexItemTypes(vehicle.get())) {
        names.append(entry.toMap().value(QStringLiteral("canonicalName")).toString());
    }
    // Comparing whole lists checks the order of the entries as well as their names.
    QCOMPARE(names, expected);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file;
// without it the meta-object code would be missing at link time.
QTEST_MAIN(CorePluginSettingsTest)
#include "tst_CorePluginSettings.moc"
