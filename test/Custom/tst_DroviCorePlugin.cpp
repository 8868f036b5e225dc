/*
 * Checks one vendor plugin, registered once for the whole process, by starting settings managers
 * on a prepared store and comparing what the plugin, the facts and the stored keys then hold.
 * Tests follow the same path: fill or clear the store, call freshManager(), look at the facts,
 * then open a QSettings to see what was really written. The plugin and the objects it owns live on
 * from test to test, while the manager, the override folder and the store are cleared in between.
 * Qt Test runs the slots in declaration order, and the checks for controllers that are not made
 * yet depend on that.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "DroviOptions.h"
#include "DroviSettings.h"
#include "FactMetaData.h"
#include "LoggingCategorySources.h"
#include "MOXLoggingCategoryRegistry.h"
#include "MoxTestPaths.h"
#include "SettingsFact.h"
#include "SettingsTestHelpers.h"

// The vendor core plugin against the real settings: the vendor defaults win over override files,
// the interface language offers three choices, the "Drovi" group with its limits, and the
// advanced switch mirrored both ways without a write at start-up.
class DroviCorePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function and after each data row, even when a check
    // failed, so no row sees what another one stored.
    void cleanup();

    // Has to stay ahead of the tests that create a QML engine: it expects a null fleet controller,
    // and once made that controller stays with the plugin.
    void isTheProcessCorePlugin();
    void everyDeclaredCategoryIsListed();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void adjustSettingMetaData_data();
    void adjustSettingMetaData();
    void freshStoreGivesVendorDefaults();
    void overrideFileIsOverruled();
    void languageChoices_data();
    void languageChoices();
    void droviSettingsDefaultsAndLimits();
    void droviSettingsStoredUnderDroviOnFirstChange();
    void advancedSwitchStartsFromStoreWithoutWrite_data();
    void advancedSwitchStartsFromStoreWithoutWrite();
    void advancedSwitchRoundTrips();
    void qmlEngineCarriesTheInterceptor();
    void meshControllerMadeOnFirstRead();

private:
    // Gives null when the process core plugin is of another type. initTestCase() checks for that
    // once, so the tests use the result without checking again.
    static DroviCorePlugin *plugin() { return qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance()); }
    static QString overrideFolder();
};

void DroviCorePluginTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_DroviCorePlugin"));
    // Registration succeeds only the first time; isTheProcessCorePlugin() checks that a second
    // call is refused. A failure here makes Qt Test skip all the test functions.
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    QVERIFY(plugin());
}

void DroviCorePluginTest::cleanup()
{
    // The manager goes first, so no settings object of the finished test is alive while its folder
    // and store are cleared.
    SettingsTestHelpers::destroyManager();
    // Most tests never make this folder. That is no error, as removing a missing folder counts as
    // success and the result is not used.
    QDir(overrideFolder()).removeRecursively();
    SettingsTestHelpers::resetStore();
}

QString DroviCorePluginTest::overrideFolder()
{
    // The middle folder has the same name that initTestCase() passes to setUpApplication(); change
    // the two together.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("tst_DroviCorePlugin/Settings"));
}

// The plugin's categories reach the logging settings' list as the core's do, before any has logged.
void DroviCorePluginTest::everyDeclaredCategoryIsListed()
{
    // The macro is a string literal joined to the suffix at compile time, so the path leads into
    // the source tree the test was built from.
    const QStringList declared = LoggingCategorySources::declaredIn(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../Custom"));
    // Guards against an empty pass: with a wrong folder nothing would be declared, so nothing
    // could be missing either.
    QVERIFY(declared.size() > 20);
    // The result is text that names the missing categories, so it also serves as the failure
    // message.
    const QString missing = LoggingCategorySources::missingFrom(declared, MOXLoggingCategoryRegistry::registeredNames());
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void DroviCorePluginTest::isTheProcessCorePlugin()
{
    QCOMPARE(MOXCorePlugin::instance(), plugin());
    QVERIFY(!DroviCorePlugin::registerAsCorePlugin());
    QVERIFY(qobject_cast<DroviOptions *>(plugin()->options()));
    // The vendor build starts with the advanced user interface off and no touch areas.
    QVERIFY(!plugin()->showTouchAreas());
    // The fleet controller comes with the QML engine; the mesh controller with its first read
    // (meshControllerMadeOnFirstRead).
    QVERIFY(plugin()->property("fleetController").isValid());
    // isValid() proves only that the property exists; the null pointer proves that no controller
    // has been made yet.
    QCOMPARE(plugin()->property("fleetController").value<QObject *>(), nullptr);
    // The type is taken from the meta-object because reading the property itself would create the
    // mesh controller, which meshControllerMadeOnFirstRead() wants to do first.
    QCOMPARE(DroviCorePlugin::staticMetaObject.property(DroviCorePlugin::staticMetaObject.indexOfProperty("meshController")).typeName(),
             "DroviMeshController*");
    // The MQTT connection catalogue is made on its first read and is the same object afterwards.
    auto *const mqttManager = qobject_cast<DroviMqttManager *>(plugin()->property("mqttManager").value<QObject *>());
    QVERIFY(mqttManager);
    QCOMPARE(mqttManager->parent(), plugin());
    QCOMPARE(plugin()->property("mqttManager").value<QObject *>(), mqttManager);
    // The MQTT controller is the bridge of the catalogue's "default" connection: idle, with the
    // default connection's settings group, the same object on every read.
    auto *const mqtt = qobject_cast<DroviMqttController *>(plugin()->property("mqttController").value<QObject *>());
    QVERIFY(mqtt);
    QCOMPARE(plugin()->property("mqttController").value<QObject *>(), mqtt);
    // The parents form a chain from controller to session to catalogue to plugin, so QObject
    // ownership ends all of them with the plugin.
    auto *const defaultSession = qobject_cast<DroviMqttSession *>(mqtt->parent());
    QVERIFY(defaultSession);
    QCOMPARE(defaultSession->id(), QStringLiteral("default"));
    QCOMPARE(defaultSession->parent(), mqttManager);
    QCOMPARE(mqtt->settingsGroup(), QStringLiteral("DroviMQTT"));
    QCOMPARE(mqtt->state(), QStringLiteral("idle"));
}

void DroviCorePluginTest::adjustSettingMetaData_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("initialDefault");
    QTest::addColumn<QVariant>("expectedDefault");
    QTest::addColumn<bool>("expectedVisible");

    QTest::newRow("UDP listening port") << "AutoConnect" << "udpListenPort" << QVariant(14550) << QVariant(60000) << true;
    QTest::newRow("UDP target port") << "AutoConnect" << "udpTargetHostPort" << QVariant(14550) << QVariant(60001) << true;
    QTest::newRow("SiK radio") << "AutoConnect" << "autoConnectSiKRadio" << QVariant(true) << QVariant(false) << true;
    QTest::newRow("LibrePilot") << "AutoConnect" << "autoConnectLibrePilot" << QVariant(true) << QVariant(false) << true;
    QTest::newRow("other auto-connect setting") << "AutoConnect" << "autoConnectUDP" << QVariant(true) << QVariant(true) << true;
    // This row and the next are near misses: the right name in another group, and the right group
    // in lower case. Both must leave 14550 alone, so the match needs the exact group and name.
    QTest::newRow("port name in another group") << "Links" << "udpListenPort" << QVariant(14550) << QVariant(14550) << true;
    QTest::newRow("group name case matters") << "autoconnect" << "udpListenPort" << QVariant(14550) << QVariant(14550) << true;
    // The last two rows pass an empty group and cover both outputs: one changes the default from 0
    // to 1 and stays visible, the other keeps its default and is hidden.
    QTest::newRow("base row kept: indoor palette") << "" << "indoorPalette" << QVariant(0) << QVariant(1) << true;
    QTest::newRow("base row kept: posix serial hidden") << "" << "androidUsePosixSerial" << QVariant(false) << QVariant(false) << false;
}

void DroviCorePluginTest::adjustSettingMetaData()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QVariant, initialDefault);
    QFETCH(QVariant, expectedDefault);
    QFETCH(bool, expectedVisible);

    // The table holds only bool and int values, so two fact types are enough. A row with text or a
    // fraction would need a further case here.
    const bool isBool = initialDefault.typeId() == QMetaType::Bool;
    FactMetaData metaData(isBool ? FactMetaData::valueTypeBool : FactMetaData::valueTypeUint32, name);
    metaData.setRawDefaultValue(initialDefault);
    // Starts as true, so a false afterwards can only come from the call.
    bool visible = true;
    plugin()->adjustSettingMetaData(group, metaData, visible);
    // Compared as text, since the metadata is unsigned while the row holds a signed int; 60000
    // reads the same from both.
    QCOMPARE(metaData.rawDefaultValue().toString(), expectedDefault.toString());
    QCOMPARE(visible, expectedVisible);
}

void DroviCorePluginTest::freshStoreGivesVendorDefaults()
{
    AutoConnectSettings *const autoConnect = SettingsTestHelpers::freshManager()->autoConnectSettings();
    // These are the values from the adjustSettingMetaData() rows, now seen through a whole manager
    // start instead of a direct call.
    QCOMPARE(autoConnect->udpListenPort()->rawValue().toInt(), 60000);
    QCOMPARE(autoConnect->udpTargetHostPort()->rawValue().toInt(), 60001);
    QCOMPARE(autoConnect->autoConnectSiKRadio()->rawValue().toBool(), false);
    QCOMPARE(autoConnect->autoConnectLibrePilot()->rawValue().toBool(), false);
}

void DroviCorePluginTest::overrideFileIsOverruled()
{
    SettingsTestHelpers::freshManager();
    QVERIFY(QDir().mkpath(overrideFolder()));
    QFile file(QDir(overrideFolder()).filePath(QStringLiteral("site.settings")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 14551 and 14552 differ from the vendor ports and from the 14550 in the table above, so a
    // failed compare shows at once that the file won.
    file.write(R"({"fileType": "Settings", "version": 1, "groups": {"AutoConnect": {"udpListenPort": {"default": 14551}, "udpTargetHostPort": {"default": 14552}}}})");
    // Closing writes out the buffered text, so the file is complete before the next manager
    // starts.
    file.close();

    AutoConnectSettings *const autoConnect = SettingsTestHelpers::freshManager()->autoConnectSettings();
    QCOMPARE(autoConnect->udpListenPort()->rawValue().toInt(), 60000);
    QCOMPARE(autoConnect->udpTargetHostPort()->rawValue().toInt(), 60001);
}

void DroviCorePluginTest::languageChoices_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("storedAfterStart");

    // An invalid QVariant stands for no key at all. The default 0 then applies, and start-up must
    // not write it.
    QTest::newRow("nothing stored") << QVariant() << 0 << false;
    // 42 is not among 0, 58 and 75, so the fact falls back to 0. The key stays in the store, but
    // its value is changed from 42 to 0 as well.
    QTest::newRow("a language not offered") << QVariant(42) << 0 << true;
    QTest::newRow("Chinese") << QVariant(int(QLocale::Chinese)) << int(QLocale::Chinese) << true;
    QTest::newRow("English") << QVariant(int(QLocale::English)) << int(QLocale::English) << true;
    QTest::newRow("follow the system") << QVariant(0) << 0 << true;
}

void DroviCorePluginTest::languageChoices()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    QFETCH(bool, storedAfterStart);

    // The key has no group prefix, so it sits at the top level of the store. It must be there
    // before the manager is made.
    SettingsTestHelpers::resetStore(stored.isValid() ? QVariantMap{{QStringLiteral("qLocaleLanguage"), stored}} : QVariantMap{});
    Fact *const language = SettingsTestHelpers::freshManager()->appSettings()->qLocaleLanguage();
    QCOMPARE(language->enumStrings(), (QStringList{QStringLiteral("Follow System"), QStringLiteral("简体中文"), QStringLiteral("English")}));
    // Pairs by position with the texts above. 58 and 75 are QLocale::Chinese and QLocale::English
    // written out, so a renumbering that changed the meaning of stored values would fail here.
    QCOMPARE(language->enumValues(), (QVariantList{0, 58, 75}));
    QCOMPARE(language->rawValue().toInt(), expected);
    QSettings settings;
    QCOMPARE(settings.contains(QStringLiteral("qLocaleLanguage")), storedAfterStart);
    if (storedAfterStart) {
        // Checks the store and not just the fact, which is how the row with 42 proves that the
        // stored value was corrected too.
        QCOMPARE(settings.value(QStringLiteral("qLocaleLanguage")).toInt(), expected);
    }
}

void DroviCorePluginTest::droviSettingsDefaultsAndLimits()
{
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    auto *const drovi = qobject_cast<DroviSettings *>(manager->value(QStringLiteral("droviSettings")).value<QObject *>());
    QVERIFY(drovi);
    QCOMPARE(drovi->parent(), manager);
    QCOMPARE(plugin()->droviSettings(), drovi);
    // Two calls must return the same Fact, not a new one each time.
    QCOMPARE(drovi->networkMode(), drovi->networkMode());

    // Names are plain C strings because QObject::property() takes them so. Values are compared as
    // text, so 30.0 matches "30" and 0u matches "0".
    const QList<QPair<const char *, QVariant>> defaults = {
        {"networkMode", 0u},
        {"showFleetPanel", true},
        {"advancedSettings", false},
        {"fleetHorizontalSeparation", 30.0},
        {"fleetVerticalSeparation", 10.0},
        {"meshShowTopology", true},
        {"meshMapLinks", true},
        {"meshBindings", QStringLiteral("{}")},
        {"meshGroundNode", 0u},
        {"meshGroundPosition", QString()},
    };
    for (const auto &[name, value] : defaults) {
        // An unknown name gives an invalid QVariant and so a null Fact, and the check then fails
        // with that name as its message.
        Fact *const fact = drovi->property(name).value<Fact *>();
        QVERIFY2(fact, name);
        QCOMPARE(fact->rawValue().toString(), value.toString());
    }
    QVERIFY(drovi->meshEndpoint()->rawValue().toString().startsWith(QStringLiteral("http://")));
    QVERIFY(drovi->meshEndpoint()->rawValue().toString().endsWith(QStringLiteral(".21")));
    QCOMPARE(drovi->networkMode()->enumStrings(), (QStringList{QStringLiteral("AP / STA"), QStringLiteral("Mesh")}));
    // The raw default 0 picks the first text; droviSettingsStoredUnderDroviOnFirstChange() sets 1
    // and gets "Mesh".
    QCOMPARE(drovi->networkMode()->enumStringValue(), QStringLiteral("AP / STA"));
    QCOMPARE(drovi->fleetHorizontalSeparation()->cookedUnits(), QStringLiteral("m"));

    // Limits: the fact refuses values outside them.
    const struct {
        Fact *fact;
        QString value;
        bool valid;
    } limits[] = {
        {drovi->fleetHorizontalSeparation(), QStringLiteral("30"), true},   {drovi->fleetHorizontalSeparation(), QStringLiteral("1000"), true},
        {drovi->fleetHorizontalSeparation(), QStringLiteral("29"), false},  {drovi->fleetHorizontalSeparation(), QStringLiteral("1001"), false},
        {drovi->fleetVerticalSeparation(), QStringLiteral("5"), true},      {drovi->fleetVerticalSeparation(), QStringLiteral("100"), true},
        {drovi->fleetVerticalSeparation(), QStringLiteral("4"), false},     {drovi->fleetVerticalSeparation(), QStringLiteral("101"), false},
        {drovi->meshGroundNode(), QStringLiteral("0"), true},               {drovi->meshGroundNode(), QStringLiteral("16"), true},
        {drovi->meshGroundNode(), QStringLiteral("17"), false},
    };
    // The rows sit on both sides of the edges: 30 to 1000 for horizontal separation, 5 to 100 for
    // vertical, and up to 16 for the ground node. The horizontal default of 30 is thus also its
    // lowest value.
    for (const auto &limit : limits) {
        const QString error = limit.fact->validate(limit.value, false);
        // An empty error text means accepted. For "29" the text is not empty, so isEmpty() is
        // false, equals the expected false, and the row passes.
        QVERIFY2(error.isEmpty() == limit.valid, qPrintable(limit.fact->name() + QLatin1Char('=') + limit.value + QLatin1String(": ") + error));
    }
}

void DroviCorePluginTest::droviSettingsStoredUnderDroviOnFirstChange()
{
    DroviSettings *const drovi = SettingsTestHelpers::freshManager()->value(QStringLiteral("droviSettings")).value<DroviSettings *>();
    QVERIFY(drovi);
    // Reads the properties and drops the results, to show that making and reading facts does not
    // by itself create the group in the store.
    for (const QByteArray &name : {"networkMode", "showFleetPanel", "meshEndpoint", "meshGroundPosition"}) {
        (void) drovi->property(name.constData());
    }
    QVERIFY(!QSettings().childGroups().contains(QStringLiteral("Drovi")));

    drovi->networkMode()->setRawValue(1u);
    drovi->fleetHorizontalSeparation()->setRawValue(45.0);
    QSettings settings;
    QVERIFY(settings.childGroups().contains(QStringLiteral("Drovi")));
    QCOMPARE(settings.value(QStringLiteral("Drovi/networkMode")).toUInt(), 1u);
    QCOMPARE(settings.value(QStringLiteral("Drovi/fleetHorizontalSeparation")).toDouble(), 45.0);

    // A new start reads the stored values back.
    DroviSettings *const reread = SettingsTestHelpers::freshManager()->value(QStringLiteral("droviSettings")).value<DroviSettings *>();
    // From here only the new pointer is used, as the first one belongs to the earlier manager.
    QCOMPARE(reread->networkMode()->enumStringValue(), QStringLiteral("Mesh"));
    QCOMPARE(reread->fleetHorizontalSeparation()->rawValue().toDouble(), 45.0);
}

void DroviCorePluginTest::advancedSwitchStartsFromStoreWithoutWrite_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nothing stored") << QVariant() << false;
    QTest::newRow("stored on") << QVariant(true) << true;
    QTest::newRow("stored off") << QVariant(false) << false;
}

void DroviCorePluginTest::advancedSwitchStartsFromStoreWithoutWrite()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);

    // Puts the switch on the wrong side first, so start-up has to move it; otherwise the signal
    // count of 1 below could not be reached. It comes before resetStore(), so anything it might
    // write is replaced by the row's own state.
    plugin()->setShowAdvancedUI(!expected);
    SettingsTestHelpers::resetStore(stored.isValid() ? QVariantMap{{QStringLiteral("Drovi/advancedSettings"), stored}} : QVariantMap{});

    // Created after the forced change and before the manager, so it counts the start-up signal
    // alone.
    QSignalSpy firmwareSpy(plugin()->options(), &MOXOptions::showFirmwareUpgradeChanged);
    SettingsTestHelpers::freshManager();
    QCOMPARE(plugin()->showAdvancedUI(), expected);
    QCOMPARE(plugin()->options()->showFirmwareUpgrade(), expected);
    QCOMPARE(firmwareSpy.count(), 1);

    // Start-up copied the setting into the switch and wrote nothing back.
    QSettings settings;
    // In the row with nothing stored the key must still be absent, even though start-up has just
    // changed the switch from on to off.
    QCOMPARE(settings.contains(QStringLiteral("Drovi/advancedSettings")), stored.isValid());
    if (stored.isValid()) {
        QCOMPARE(settings.value(QStringLiteral("Drovi/advancedSettings")).toBool(), expected);
    }
}

void DroviCorePluginTest::advancedSwitchRoundTrips()
{
    DroviSettings *const drovi = SettingsTestHelpers::freshManager()->value(QStringLiteral("droviSettings")).value<DroviSettings *>();
    QVERIFY(drovi);
    // The store is empty, so the new manager has set the switch to off, whatever an earlier test
    // left in the plugin.
    QVERIFY(!plugin()->showAdvancedUI());
    QSignalSpy uiSpy(plugin(), &MOXCorePlugin::showAdvancedUIChanged);
    QSignalSpy firmwareSpy(plugin()->options(), &MOXOptions::showFirmwareUpgradeChanged);

    // The setting drives the switch...
    drovi->advancedSettings()->setRawValue(true);
    QVERIFY(plugin()->showAdvancedUI());
    // Exactly one signal: setting and switch follow each other, and an echo between them would
    // raise the count.
    QCOMPARE(uiSpy.count(), 1);
    QCOMPARE(firmwareSpy.count(), 1);
    // takeFirst() also removes the entry, which is why the firmware count is 1 again after the
    // next change, while the untouched uiSpy goes on to 2 and 3.
    QCOMPARE(firmwareSpy.takeFirst().at(0).toBool(), true);
    QVERIFY(plugin()->options()->showFirmwareUpgrade());

    // ...and the switch drives the setting and its stored value.
    QVERIFY(plugin()->setProperty("showAdvancedUI", false));
    QCOMPARE(drovi->advancedSettings()->rawValue().toBool(), false);
    QCOMPARE(QSettings().value(QStringLiteral("Drovi/advancedSettings")).toBool(), false);
    QCOMPARE(uiSpy.count(), 2);
    QCOMPARE(firmwareSpy.count(), 1);
    QVERIFY(!plugin()->options()->showFirmwareUpgrade());

    // The direct setter must reach the store just as the write through the property did.
    plugin()->setShowAdvancedUI(true);
    QCOMPARE(QSettings().value(QStringLiteral("Drovi/advancedSettings")).toBool(), true);
    QCOMPARE(uiSpy.count(), 3);
    // The plugin outlives this test, so the switch is turned off again for the ones that follow.
    plugin()->setShowAdvancedUI(false);
}

void DroviCorePluginTest::qmlEngineCarriesTheInterceptor()
{
    QObject parent;
    QQmlApplicationEngine *const engine = plugin()->createQmlEngine(&parent);
    QVERIFY(engine);
    QCOMPARE(engine->parent(), &parent);
    QVERIFY(engine->importPathList().contains(QStringLiteral("qrc:/qml")));
    QVERIFY(engine->urlInterceptors().contains(plugin()->resourceInterceptor()));
    // Asks the engine rather than the interceptor, so the result is what QML loading gets: the
    // same path, moved below qrc:/Custom.
    const QUrl replaced = engine->interceptUrl(QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/SelectViewDropdown.qml")),
                                               QQmlAbstractUrlInterceptor::QmlFile);
    QCOMPARE(replaced, QUrl(QStringLiteral("qrc:/Custom/qml/Aerivon/Toolbar/SelectViewDropdown.qml")));

    // The one fleet controller, owned by the plugin, outlives the engine and is kept by the next one.
    DroviFleetController *const fleet = plugin()->fleetController();
    QVERIFY(fleet);
    QCOMPARE(fleet->parent(), plugin());
    QCOMPARE(plugin()->property("fleetController").value<QObject *>(), fleet);

    // A QPointer turns null when its object is destroyed. It is checked right after the call, so
    // the engine must be gone on return and not merely scheduled for deletion.
    QPointer<QQmlApplicationEngine> watched(engine);
    plugin()->deleteQmlEngine(engine);
    QVERIFY(watched.isNull());
    // A null engine must be accepted and do nothing harmful to the checks below.
    plugin()->deleteQmlEngine(nullptr);
    plugin()->deleteQmlEngine(plugin()->createQmlEngine(&parent));
    // A second engine has come and gone by now, and the pointer taken during the first one must
    // still be the current controller.
    QCOMPARE(plugin()->fleetController(), fleet);
}

void DroviCorePluginTest::meshControllerMadeOnFirstRead()
{
    // Made with the "Drovi" settings on the first read, owned by the plugin, the same object on
    // every read; with the default settings (network mode AP/STA) it polls nothing.
    SettingsManager *const manager = SettingsTestHelpers::freshManager();
    QVERIFY(manager);
    // Read through the property before the C++ getter, so creation is tested on the path QML uses.
    auto *const mesh = qobject_cast<DroviMeshController *>(plugin()->property("meshController").value<QObject *>());
    QVERIFY(mesh);
    QCOMPARE(mesh->parent(), plugin());
    QCOMPARE(plugin()->meshController(), mesh);
    QVERIFY(!mesh->enabled());
    QVERIFY(!mesh->busy());
    QCOMPARE(mesh->status(), QStringLiteral("Mesh topology is disabled"));
    // The default meshBindings text is "{}", yet there are 16 entries, so the length does not
    // depend on what is stored. It equals the highest ground node number allowed.
    QCOMPARE(mesh->bindings().size(), 16);

    // QML can use it but not make one.
    QObject parent;
    QQmlApplicationEngine *const engine = plugin()->createQmlEngine(&parent);
    QQmlComponent component(engine);
    // The text is compiled from memory; the address only serves as its base and need not exist.
    component.setData("import MOX\nDroviMeshController {}\n", QUrl(QStringLiteral("qrc:/tst/Mesh.qml")));
    QVERIFY(component.isError());
    // The message is checked too, since a failed import or a syntax error would also set isError()
    // and pass for the refusal.
    QVERIFY2(component.errorString().contains(QStringLiteral("Owned by reruzaraz")), qPrintable(component.errorString()));
    plugin()->deleteQmlEngine(engine);
}

// Supplies main() with the application object and the test run. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DroviCorePluginTest)
#include "tst_DroviCorePlugin.moc"
