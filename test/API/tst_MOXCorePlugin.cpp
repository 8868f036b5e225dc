/*
 * Checks the core plugin through its static functions, its Qt properties and instances built on
 * the stack. The process-wide instance is used by the first test and by main(), which runs two
 * application lifetimes in a row. The tests run in the first one, with no vendor plugin
 * registered; after it main() checks that the instance has gone, registers a vendor plugin and
 * expects it as the instance of the second. The order is fixed, because the first test needs the
 * base class to be the instance.
 */
#include "MOXCorePlugin.h"
#include "MOXBootSteps.h"
#include "MOXFlyViewOptions.h"
#include "MOXOptions.h"
#include "QmlComponentInfo.h"
#include "QmlObjectListModel.h"

#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Turning off both parts of the initial setup leaves the list of built-in prompts empty.
class NoPromptPlugin : public MOXCorePlugin
{
public:
    bool showInitialSetupVehiclePreferences() const override { return false; }
    bool showInitialSetupMeasurementUnits() const override { return false; }
};

// The extra ids are placed after the built-in one, giving {3, 10, 11}.
class ExtraPromptPlugin : public MOXCorePlugin
{
public:
    QList<int> extraFirstRunPromptIds() override { return {10, 11}; }
};

// Behaves like the base class. Q_OBJECT gives it a meta-object of its own, which the qobject_cast
// in main() needs to tell it from a plain MOXCorePlugin.
class VendorPlugin : public MOXCorePlugin
{
    Q_OBJECT
};

// Registration takes this function and not a finished object, so nothing has to be built in main()
// between the two application objects.
MOXCorePlugin *createVendorPlugin()
{
    return new VendorPlugin();
}

} // namespace

class MOXCorePluginTest : public QObject
{
    Q_OBJECT

private slots:
    void baseStandsInWithoutVendorPlugin();
    void propertySwitchesEmitOnlyOnChange_data();
    void propertySwitchesEmitOnlyOnChange();
    void optionDefaults_data();
    void optionDefaults();
    void flyViewOptionsAreOneObject();
    void analyzePagesAndIndicators();
    void complexItemKinds_data();
    void complexItemKinds();
    void unknownComplexItemWarns();
    void complexItemTypeLists();
    void firstRunPrompts_data();
    void firstRunPrompts();
    void firstRunPromptsOfSubclasses();
    void customMapItemsAreOneModel();
    void qmlEngineHooks();
    void defaultHooks();
};

void MOXCorePluginTest::baseStandsInWithoutVendorPlugin()
{
    // Qt Test fails the test if this warning does not arrive, so no test placed before this one
    // may ask for the instance first.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("base MOXCorePlugin stands")));
    MOXCorePlugin *const plugin = MOXCorePlugin::instance();
    QVERIFY(plugin);
    // Equal meta-objects mean exactly the base class; a qobject_cast would accept a subclass too.
    QCOMPARE(plugin->metaObject(), &MOXCorePlugin::staticMetaObject);
    QCOMPARE(MOXCorePlugin::instance(), plugin);
    // The plugin has no parent, so its destruction together with the application, which main()
    // checks, does not come from QObject parent ownership.
    QVERIFY(!plugin->parent());
    QVERIFY(!MOXCorePlugin::registerVendorPlugin(nullptr));
    // The application reaches the links-ready hook through its start-up steps.
    QVERIFY(MOXBoot::hasStep(MOXBoot::Step::LinksReady));
}

void MOXCorePluginTest::propertySwitchesEmitOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("initial");
    QTest::newRow("showAdvancedUI") << QByteArray("showAdvancedUI") << true;
    QTest::newRow("showTouchAreas") << QByteArray("showTouchAreas") << false;
}

// Writes the current value first, which must stay silent, and then the opposite one, which must
// emit exactly once. For showTouchAreas that is false with 0 signals, then true with 1.
void MOXCorePluginTest::propertySwitchesEmitOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(bool, initial);
    MOXCorePlugin plugin;
    // The notify signal is taken from the property itself, so one body serves both rows without
    // naming a signal.
    const QMetaProperty metaProperty = plugin.metaObject()->property(plugin.metaObject()->indexOfProperty(property));
    QCOMPARE(plugin.property(property).toBool(), initial);
    QSignalSpy spy(&plugin, metaProperty.notifySignal());
    QVERIFY(plugin.setProperty(property, initial));
    QCOMPARE(spy.count(), 0);
    QVERIFY(plugin.setProperty(property, !initial));
    QCOMPARE(spy.count(), 1);
    // The signal carries the new value as its first argument.
    QCOMPARE(spy.at(0).at(0).toBool(), !initial);
    QCOMPARE(plugin.property(property).toBool(), !initial);
}

void MOXCorePluginTest::optionDefaults_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("constant");
    // The property name doubles as the row name, so a failure report shows which option is wrong.
    const auto row = [](const char *name, const QVariant &value, bool constant) {
        QTest::newRow(name) << QByteArray(name) << value << constant;
    };
    // The last column tells whether the property is declared CONSTANT. QML bindings do not follow
    // changes of a constant property, so a switch from false to true here would alter what the
    // interface can react to.
    row("allowJoystickSelection", true, false);
    row("checkFirmwareVersion", true, true);
    row("combineSettingsAndSetup", false, true);
    row("enableSaveMainWindowPosition", true, true);
    row("guidedActionsRequireRCRSSI", false, true);
    row("missionWaypointsOnly", false, false);
    row("multiVehicleEnabled", true, false);
    row("sensorsHaveFixedOrientation", false, true);
    row("showFirmwareUpgrade", true, false);
    row("showMissionAbsoluteAltitude", true, false);
    row("showMissionStatus", true, true);
    row("showOfflineMapExport", true, false);
    row("showOfflineMapImport", true, false);
    row("showPX4LogTransferOptions", true, true);
    row("showSensorCalibrationAccel", true, false);
    row("showSensorCalibrationAirspeed", true, false);
    row("showSensorCalibrationCompass", true, false);
    row("showSensorCalibrationGyro", true, false);
    row("showSensorCalibrationLevel", true, false);
    row("showSimpleMissionStart", false, false);
    row("useMobileFileDialog", false, true);
    row("toolbarHeightMultiplier", 1.0, true);
    row("devicePixelDensity", 0.0, false);
    row("devicePixelRatio", 0.0, false);
    row("firmwareUpgradeSingleURL", QString(), true);
    row("surveyBuiltInPresetNames", QStringList(), true);
}

void MOXCorePluginTest::optionDefaults()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    QFETCH(bool, constant);
    MOXCorePlugin plugin;
    MOXOptions *const options = plugin.options();
    QVERIFY(options);
    // As a child of the plugin, the options object is destroyed along with it and must not be used
    // afterwards.
    QCOMPARE(options->parent(), &plugin);
    const int index = options->metaObject()->indexOfProperty(property);
    // An unknown name gives -1. Stopping here reports that directly, where the checks below would
    // fail on an invalid QMetaProperty.
    QVERIFY(index >= 0);
    const QMetaProperty metaProperty = options->metaObject()->property(index);
    QVERIFY(!metaProperty.isWritable());
    QCOMPARE(metaProperty.isConstant(), constant);
    QVariant value = metaProperty.read(options);
    // The table holds doubles, so a float property is widened before the comparison. The expected
    // 1.0 and 0.0 are exact in both types, and no rounding difference can appear.
    if (value.typeId() == QMetaType::Float) {
        value = value.toDouble();
    }
    QCOMPARE(value, expected);
}

void MOXCorePluginTest::flyViewOptionsAreOneObject()
{
    MOXCorePlugin plugin;
    MOXFlyViewOptions *const flyView = plugin.options()->flyView();
    QVERIFY(flyView);
    // The QML property and the C++ getter have to lead to the same object.
    QCOMPARE(plugin.options()->property("flyView").value<MOXFlyViewOptions *>(), flyView);
    QCOMPARE(flyView->options(), plugin.options());
    // The object points back to the options but is not their child, so the QObject tree does not
    // delete it.
    QVERIFY(!flyView->parent());
    for (const char *name : {"showMultiVehicleList", "showInstrumentPanel", "showMapScale", "guidedBarShowEmergencyStop",
                             "guidedBarShowOrbit", "guidedBarShowROI"}) {
        // property() returns an invalid variant for an unknown name and toBool() makes that false,
        // so a renamed option fails here as well, with its name in the message.
        QVERIFY2(flyView->property(name).toBool(), name);
    }
    QCOMPARE(plugin.options()->lightColor(), QColor(Qt::white));
    QCOMPARE(plugin.options()->darkColor(), QColor(Qt::black));
}

void MOXCorePluginTest::analyzePagesAndIndicators()
{
    MOXCorePlugin plugin;
    const QVariantList &pages = plugin.analyzePages();
    // This check also guards the loop, since a failed comparison leaves the test before at(i) can
    // run past the seven titles.
    QCOMPARE(pages.size(), 7);
    const QStringList titles{"Log Viewer", "Onboard Logs", "GeoTag Images", "Video Recordings", "MAVLink Console", "MAVLink Inspector", "Vibration"};
    // Matches titles by position, so a page that is added, removed or moved needs the same change
    // in both lists and in the count above.
    const QList<bool> requiresVehicle{false, true, false, false, true, true, true};
    for (int i = 0; i < pages.size(); ++i) {
        auto *const info = pages.at(i).value<QmlComponentInfo *>();
        QVERIFY(info);
        // The pages are shared between plugins, as the second plugin below shows. A plugin as
        // parent would delete them while others still hold the pointers.
        QVERIFY(!info->parent());
        QCOMPARE(info->title(), titles.at(i));
        QCOMPARE(info->requiresVehicle(), requiresVehicle.at(i));
        QCOMPARE(info->url().scheme(), QStringLiteral("qrc"));
    }
    QCOMPARE(pages.at(0).value<QmlComponentInfo *>()->url(), QUrl(QStringLiteral("qrc:/qml/Aerivon/AnalyzeView/LogViewer/LogViewerPage.qml")));
    QCOMPARE(pages.at(6).value<QmlComponentInfo *>()->icon(), QUrl(QStringLiteral("qrc:/qmlimages/VibrationPageIcon")));
    // Built once: a second plugin hands out the same page objects.
    MOXCorePlugin other;
    QCOMPARE(other.analyzePages().at(3).value<QmlComponentInfo *>(), pages.at(3).value<QmlComponentInfo *>());

    const QVariantList indicators = plugin.property("toolBarIndicators").toList();
    // The page icons that live among the shared images are compiled in.
    for (const QVariant &page : pages) {
        const QUrl icon = page.value<QmlComponentInfo *>()->icon();
        // Icons stored elsewhere are passed over. The path of qrc:/qmlimages/VibrationPageIcon is
        // /qmlimages/VibrationPageIcon, and a colon in front turns it into the resource name that
        // QFile understands.
        if (icon.path().startsWith(QLatin1String("/qmlimages/"))) {
            QVERIFY2(QFile::exists(QLatin1Char(':') + icon.path()), qPrintable(icon.toString()));
        }
    }
    // Survey, for example, becomes :/qmlimages/PlanCreator/SurveyPlanCreator.png.
    for (const char *image : {"Survey", "CorridorScan", "StructureScan", "Blank"}) {
        QVERIFY(QFile::exists(QStringLiteral(":/qmlimages/PlanCreator/%1PlanCreator.png").arg(QLatin1String(image))));
    }

    // The parentheses around the list keep the preprocessor from reading its comma as a separator
    // between macro arguments.
    QCOMPARE(indicators, (QVariantList{QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/GPSIndicator.qml")),
                                       QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/VideoStreamIndicator.qml"))}));
}

// Each of the five known kinds answers to two spellings, such as "Corridor Scan" and
// "CorridorScan". The match is exact: other capitals or a trailing blank give Unknown.
void MOXCorePluginTest::complexItemKinds_data()
{
    using Kind = MOXCorePlugin::ComplexItemKind;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("survey file name") << "survey" << Kind::Survey;
    QTest::newRow("Survey display name") << "Survey" << Kind::Survey;
    QTest::newRow("SURVEY is not a name") << "SURVEY" << Kind::Unknown;
    QTest::newRow("Corridor Scan") << "Corridor Scan" << Kind::CorridorScan;
    QTest::newRow("CorridorScan") << "CorridorScan" << Kind::CorridorScan;
    QTest::newRow("Structure Scan") << "Structure Scan" << Kind::StructureScan;
    QTest::newRow("StructureScan") << "StructureScan" << Kind::StructureScan;
    QTest::newRow("Fixed Wing Landing") << "Fixed Wing Landing" << Kind::FixedWingLanding;
    QTest::newRow("fwLandingPattern") << "fwLandingPattern" << Kind::FixedWingLanding;
    QTest::newRow("VTOL Landing") << "VTOL Landing" << Kind::VTOLLanding;
    QTest::newRow("vtolLandingPattern") << "vtolLandingPattern" << Kind::VTOLLanding;
    QTest::newRow("empty") << "" << Kind::Unknown;
    QTest::newRow("trailing blank") << "survey " << Kind::Unknown;
}

void MOXCorePluginTest::complexItemKinds()
{
    QFETCH(QString, name);
    // The type has to agree with the column type, which the table names through its alias Kind.
    QFETCH(MOXCorePlugin::ComplexItemKind, kind);
    QCOMPARE(MOXCorePlugin::complexItemKindFromTypeName(name), kind);
}

void MOXCorePluginTest::unknownComplexItemWarns()
{
    MOXCorePlugin plugin;
    // Has to be set up before the call, since it applies to messages that come later. The test
    // needs both the warning with the rejected name and a null result.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unknown complex item type: \"SURVEY\"")));
    QVERIFY(!plugin.createComplexMissionItem(QStringLiteral("SURVEY"), nullptr, false));
}

// The flag decides whether Structure Scan is added at the end: three entries with it, two without,
// and the first two in the fixed order Survey, Corridor Scan.
void MOXCorePluginTest::complexItemTypeLists()
{
    const QVariantList withStructure = MOXCorePlugin::complexItemTypeList(true);
    QCOMPARE(withStructure.size(), 3);
    QCOMPARE(withStructure.last().toMap().value(QStringLiteral("canonicalName")).toString(), QStringLiteral("Structure Scan"));
    // No translator is installed in main(), so the translated name equals the canonical one.
    QCOMPARE(withStructure.last().toMap().value(QStringLiteral("translatedName")).toString(), QStringLiteral("Structure Scan"));
    const QVariantList without = MOXCorePlugin::complexItemTypeList(false);
    QCOMPARE(without.size(), 2);
    QCOMPARE(without.at(0).toMap().value(QStringLiteral("canonicalName")).toString(), QStringLiteral("Survey"));
    QCOMPARE(without.at(1).toMap().value(QStringLiteral("canonicalName")).toString(), QStringLiteral("Corridor Scan"));
}

void MOXCorePluginTest::firstRunPrompts_data()
{
    QTest::addColumn<QList<int>>("promptIds");
    QTest::addColumn<QList<int>>("shownIds");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("nothing shown") << QList<int>{3} << QList<int>{} << QVariantList{3};
    QTest::newRow("shown once") << QList<int>{3} << QList<int>{3} << QVariantList{};
    // The shown id 5 matches no prompt and removes nothing.
    QTest::newRow("absent id skipped") << QList<int>{3, 10} << QList<int>{5} << QVariantList{3, 10};
    // A shown id takes away one entry, the first that matches: {3, 10, 3} without one 3 leaves
    // {10, 3}, not {10}.
    QTest::newRow("one entry per shown id") << QList<int>{3, 10, 3} << QList<int>{3} << QVariantList{10, 3};
    QTest::newRow("order kept") << QList<int>{3, 10, 11} << QList<int>{10} << QVariantList{3, 11};
}

void MOXCorePluginTest::firstRunPrompts()
{
    QFETCH(QList<int>, promptIds);
    QFETCH(QList<int>, shownIds);
    QFETCH(QVariantList, expected);
    // The function is static and gets both lists as arguments, so no plugin object and no stored
    // settings are involved.
    QCOMPARE(MOXCorePlugin::removeShownPromptIds(promptIds, shownIds), expected);
}

void MOXCorePluginTest::firstRunPromptsOfSubclasses()
{
    MOXCorePlugin base;
    // The lists expected in this test are complete because nothing here marks an id as shown; a
    // stored 3 would be missing from them.
    QCOMPARE(base.firstRunPromptsToShow(), QVariantList{3});
    QCOMPARE(base.firstRunPromptResource(3), QStringLiteral("/qml/Aerivon/FirstRunPromptDialogs/InitialSetupPrompt.qml"));
    // An id without a dialog gives an empty string and no fallback page.
    QCOMPARE(base.firstRunPromptResource(4), QString());
    QCOMPARE(base.property("initialSetupPromptId").toInt(), 3);

    NoPromptPlugin noPrompts;
    QVERIFY(noPrompts.builtInFirstRunPromptIds().isEmpty());
    QCOMPARE(noPrompts.firstRunPromptsToShow(), QVariantList{});

    ExtraPromptPlugin extra;
    QCOMPARE(extra.firstRunPromptsToShow(), (QVariantList{3, 10, 11}));
}

void MOXCorePluginTest::customMapItemsAreOneModel()
{
    MOXCorePlugin plugin;
    QmlObjectListModel *const mapItems = plugin.customMapItems();
    QVERIFY(mapItems);
    // The cast reaches QObject::parent(), which item models hide behind their own parent(const
    // QModelIndex &).
    QCOMPARE(static_cast<QObject *>(mapItems)->parent(), &plugin);
    QCOMPARE(plugin.customGeoMapItems(), mapItems);
    QCOMPARE(plugin.property("customGeoMapItems").value<QmlObjectListModel *>(), mapItems);
    QObject item;
    // Appending through one accessor and counting through the other shows that both work on the
    // same model.
    plugin.customMapItems()->append(&item);
    QCOMPARE(plugin.customGeoMapItems()->count(), 1);
}

void MOXCorePluginTest::qmlEngineHooks()
{
    MOXCorePlugin plugin;
    QObject owner;
    QQmlApplicationEngine *const engine = plugin.createQmlEngine(&owner);
    QVERIFY(engine);
    // The caller's object becomes the parent, so an engine that is never passed to
    // deleteQmlEngine() still goes away with its owner.
    QCOMPARE(engine->parent(), &owner);
    QVERIFY(engine->importPathList().contains(QStringLiteral("qrc:/qml")));
    // Creating the engine loads no window yet; that is left to loadMainWindow().
    QVERIFY(engine->rootObjects().isEmpty());
    // The joystick manager is known to QML by name.
    QQmlExpression joystick(engine->rootContext(), nullptr, QStringLiteral("joystickManager !== null && joystickManager.joystickCount === 0"));
    QCOMPARE(joystick.evaluate().toBool(), true);
    // An unknown name would raise a script error and not simply give false, so errors are checked
    // separately.
    QVERIFY(!joystick.hasError());

    // The spy must be connected before loading, or the signal sent during loadMainWindow() would
    // be missed.
    QSignalSpy created(engine, &QQmlApplicationEngine::objectCreated);
    plugin.loadMainWindow(engine);
    // No event loop runs in between, so the signal has to be sent before loadMainWindow() returns.
    // It is also sent for a failed load, with a null object; what is checked here is the requested
    // URL.
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.at(0).at(1).toUrl(), QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));

    // The guard turns null when the engine is destroyed. As it is tested straight after the call,
    // a deletion put off to the event loop would fail. Deleting the engine also takes it out of
    // its owner's children, so the owner does not delete it again.
    QPointer<QQmlApplicationEngine> guard(engine);
    plugin.deleteQmlEngine(engine);
    QVERIFY(guard.isNull());
    // A null engine has to be accepted without a crash.
    plugin.deleteQmlEngine(nullptr);
}

// Pins down what a vendor plugin inherits when it overrides nothing: all settings groups visible,
// no extra actions or plan creators, and save hooks that leave the plan alone.
void MOXCorePluginTest::defaultHooks()
{
    MOXCorePlugin plugin;
    QCOMPARE(plugin.defaultSettings(), 0);
    QVERIFY(plugin.settingsGroupVisible(QStringLiteral("Units")));
    QVERIFY(plugin.settingsGroupVisible(QString()));
    QVERIFY(plugin.showInitialSetupMeasurementUnits());
    QVERIFY(!plugin.createPositionSource(&plugin));
    // Receivers come from the video back end unless a vendor plug-in makes its own.
    QVERIFY(plugin.newVideoReceiver(&plugin));
    QVERIFY(plugin.reservedText().isEmpty());
    QVERIFY(!plugin.stableDownloadUrl().isEmpty());
    QVERIFY(plugin.showAdvancedUIMessage().startsWith(QStringLiteral("WARNING: You are about to enter Advanced Mode.")));
    QVERIFY(plugin.extraJoystickActions().isEmpty());
    QVERIFY(plugin.createPlanCreators(nullptr).isEmpty());
    // The marker text shows that a refused lookup leaves the output argument as it was.
    QString definitionFile = QStringLiteral("untouched");
    QVERIFY(!plugin.offlineCameraDefinition(QStringLiteral("Camera"), definitionFile));
    QCOMPARE(definitionFile, QStringLiteral("untouched"));
    QJsonObject plan{{QStringLiteral("fileType"), QStringLiteral("Plan")}};
    // QJsonObject copies on write, so this copy keeps the old content if one of the four hooks
    // changes the plan. One comparison at the end therefore covers them all.
    const QJsonObject original = plan;
    plugin.beforePlanSave(nullptr, plan);
    plugin.afterPlanSave(nullptr, plan);
    plugin.beforeMissionSave(nullptr, plan);
    plugin.afterMissionSave(nullptr, plan);
    QCOMPARE(plan, original);
}

// Takes the place of QTEST_MAIN, which creates a single application object, while the lifetime
// checks need two in one process.
int main(int argc, char *argv[])
{
    int result = 0;
    // Declared outside the block so that it can still be read after the application is gone; it
    // turns null when the plugin is destroyed.
    QPointer<MOXCorePlugin> first;
    {
        QGuiApplication app(argc, argv);
        MOXCorePluginTest test;
        // The result is kept and not returned at once, so the lifetime checks run even after
        // failed tests.
        result = QTest::qExec(&test, argc, argv);
        // Also creates the instance if the command line selected only tests that never asked for
        // it.
        first = MOXCorePlugin::instance();
    }
    // Destroying the application object destroys the process-wide plugin.
    if (!first.isNull()) {
        // The Qt Test macros belong inside a running test function, so failures out here are
        // printed and end the program with 1.
        qCritical("FAIL: the core plugin outlived the application object");
        return 1;
    }
    // A vendor plugin registered before the next first use stands as the instance.
    if (!MOXCorePlugin::registerVendorPlugin(&createVendorPlugin) || MOXCorePlugin::registerVendorPlugin(&createVendorPlugin)) {
        qCritical("FAIL: vendor plugin registration");
        return 1;
    }
    {
        QGuiApplication app(argc, argv);
        MOXCorePlugin *const plugin = MOXCorePlugin::instance();
        // The cast gives null if instance() still builds the base class or returns any other type.
        if (!qobject_cast<VendorPlugin *>(plugin)) {
            qCritical("FAIL: the registered vendor plugin is not the instance");
            return 1;
        }
    }
    // The number of failed tests, or 0 when all passed; a failed lifetime check has already
    // returned 1 above.
    return result;
}

#include "tst_MOXCorePlugin.moc"
