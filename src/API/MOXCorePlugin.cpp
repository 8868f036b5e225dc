/*
 * Keeps the process's single core plugin and supplies the answers the ground station gets where a
 * build overrides nothing. A vendor factory, stored before first use, decides which class
 * instance() constructs; after that, callers take the pointer from an atomic without locking.
 * Creation, registration and teardown share one mutex, and teardown runs when the application
 * object is destroyed or, for a plugin that signal does not reach, from a static guard at process
 * exit. The remaining methods are defaults: some do nothing, others build lists such as pages,
 * toolbar indicators, plan templates and mission item types.
 */
#include "MOXCorePlugin.h"

#include "PatternPlanCreators.h"
#include "PlanCreator.h"

#include "AppSettings.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "FactValueGrid.h"
#include "InstrumentValueData.h"
#include "FirmwarePluginManager.h"
#include "MOXMAVLink.h"
#include "MOXOptions.h"
#include "MOXPalette.h"
#include "MOXPaletteColorInfo.h"
#include "MOXSubsystemObjects.h"
#include "QmlComponentInfo.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "CorridorScanComplexItem.h"
#include "FixedWingLandingComplexItem.h"
#include "StructureScanComplexItem.h"
#include "SurveyComplexItem.h"
#include "VTOLLandingComplexItem.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>

#include <atomic>

MOX_LOGGING_CATEGORY(MOXCorePluginLog, "API.MOXCorePlugin")

namespace MOXCorePluginInstance {

// Plain statics with constant initialisation: they exist before any static initialiser runs
// and the mutex outlives the exit guard below.
constinit QBasicMutex mutex;
// The owning pointer, read and written under the mutex; the atomic below is only a copy of it for
// fast reading.
constinit MOXCorePlugin *plugin = nullptr;
// Kept when the plugin is deleted, so a plugin created again later comes from the same factory.
constinit MOXCorePlugin::Factory vendorFactory = nullptr;
// Set once and never cleared, unlike the plugin pointer, which can be filled again after the
// application object has gone.
constinit bool staticsDestroyed = false;
// The plugin once made, read without the mutex: every received message asks for it.
constinit std::atomic<MOXCorePlugin *> published{nullptr};
// Set while this thread constructs the plugin: a constructor that asks instance() gets null
// instead of dead-locking on the mutex.
constinit thread_local bool constructingOnThisThread = false;

// Destroys a plugin still alive at process exit and makes instance() give null from then on.
// A process left through exit() while its application object still runs (the windowing system
// ends it when the display connection breaks) keeps its QML scene, whose bindings would run
// again on the plugin's objects as they went; there the plugin is left to the system.
struct ExitGuard
{
    ~ExitGuard()
    {
        const QMutexLocker locker(&mutex);
        staticsDestroyed = true;
        published.store(nullptr, std::memory_order_release);
        // A plugin made while an application object existed is deleted by that object's destroyed
        // signal. One still alive here with no application was made when there was none to connect
        // to, so this is the last place that can delete it.
        if (!QCoreApplication::instance()) {
            delete plugin;
        }
        plugin = nullptr;
    }
};
const ExitGuard exitGuard;

// The palette, built below the core plugin, asks it through this hook to adjust each colour
// while it builds its colour table.
void adjustPaletteColorThroughPlugin(const QString &colorName, MOXPaletteColorInfo &colorInfo)
{
    // Null while the plugin is being constructed and once the exit guard has run; the colour then
    // keeps the values it came with.
    if (MOXCorePlugin *const corePlugin = MOXCorePlugin::instance()) {
        corePlugin->adjustPaletteColor(colorName, colorInfo);
    }
}

struct PaletteHookInstaller
{
    // Runs during static initialisation and passes on only the function's address. The plugin is
    // looked up when a colour is adjusted, so vendor registration may still follow this.
    PaletteHookInstaller() { MOXPalette::setColorAdjuster(&adjustPaletteColorThroughPlugin); }
};
const PaletteHookInstaller paletteHookInstaller;

// Leaves the factory and staticsDestroyed alone, so a later instance() builds a new plugin from
// the same factory.
void resetOnApplicationDestroyed()
{
    const QMutexLocker locker(&mutex);
    // Logged before the delete, because streaming a QObject pointer reads the object itself.
    qCDebug(MOXCorePluginLog) << "application destroyed - deleting" << plugin;
    // Cleared first, so the lock-free path in instance() stops handing out the pointer before the
    // object is deleted.
    published.store(nullptr, std::memory_order_release);
    delete plugin;
    plugin = nullptr;
}

} // namespace MOXCorePluginInstance

// The options and the map item model are children of the plugin: they are deleted with it and
// follow it in moveToThread(). Qt refuses to move an object that has a parent, so instance()
// depends on the plugin having none.
MOXCorePlugin::MOXCorePlugin(QObject *parent)
    : QObject(nullptr) // the plugin never has a parent: instance() owns it
    , _defaultOptions(new MOXOptions(this))
    , _customMapItems(new QmlObjectListModel(this))
{
    Q_UNUSED(parent);
    qCDebug(MOXCorePluginLog) << this;
}

MOXCorePlugin::~MOXCorePlugin()
{
    qCDebug(MOXCorePluginLog) << this;
}

MOXCorePlugin *MOXCorePlugin::instance()
{
    using namespace MOXCorePluginInstance;
    // The acquire load pairs with the release store at the end of creation: a thread that sees the
    // pointer also sees the fully constructed object behind it.
    if (MOXCorePlugin *const ready = published.load(std::memory_order_acquire)) {
        return ready;
    }
    // Must come before the lock. The constructing thread already holds the mutex, which is not
    // recursive, while other threads pass this test, their flag being thread-local, and wait at
    // the lock until the plugin is ready.
    if (constructingOnThisThread) {
        qCWarning(MOXCorePluginLog) << "instance() called while the core plugin is being constructed";
        return nullptr;
    }
    const QMutexLocker locker(&mutex);
    if (staticsDestroyed) {
        return nullptr;
    }
    // Tested again under the mutex, since another thread may have created the plugin while this
    // one waited.
    if (!plugin) {
        constructingOnThisThread = true;
        // Both a missing factory and a factory that returns null lead to the base class below, so
        // a non-null plugin follows either way.
        if (vendorFactory) {
            plugin = vendorFactory();
        }
        if (!plugin) {
            qCWarning(MOXCorePluginLog) << "No vendor core plugin is registered: the base MOXCorePlugin stands as the core plugin";
            plugin = new MOXCorePlugin();
        }
        constructingOnThisThread = false;
        if (QCoreApplication *const app = QCoreApplication::instance()) {
            // The first caller may be a worker thread, and a QObject belongs to the thread that
            // created it. The move has to happen here, because Qt lets an object be pushed only
            // from its current thread, which is this one.
            if (plugin->thread() != app->thread()) {
                plugin->moveToThread(app->thread());
            }
            // The direct connection runs the reset inside the application's destructor; a queued
            // call would need an event loop that is no longer there to deliver it. An application
            // object created after the plugin is not connected, and the exit guard covers that
            // case.
            QObject::connect(app, &QObject::destroyed, app, &MOXCorePluginInstance::resetOnApplicationDestroyed, Qt::DirectConnection);
        }
        // Published last, so no other thread gets the plugin before it has been moved to its
        // thread and connected.
        published.store(plugin, std::memory_order_release);
    }
    return plugin;
}

// Usable from static initialisers in any order, as the mutex and the factory pointer are
// constant-initialised. The first factory wins and a null one is refused. Registering while a
// plugin is already alive does not replace it; the factory is then used only if instance() has to
// create another.
bool MOXCorePlugin::registerVendorPlugin(Factory factory)
{
    using namespace MOXCorePluginInstance;
    const QMutexLocker locker(&mutex);
    if (vendorFactory || !factory) {
        return false;
    }
    vendorFactory = factory;
    return true;
}

void MOXCorePlugin::linksReady(LinkManager *linkManager)
{
    Q_UNUSED(linkManager);
}

const QVariantList &MOXCorePlugin::analyzePages()
{
    // Built on the first call and shared by later ones. Titles are translated at that moment, so a
    // language change afterwards does not alter them. An override also returns a reference and
    // needs storage that outlives the call.
    static const QVariantList pages = [] {
        // QT_TR_NOOP in the list below only marks each literal for extraction; the lookup happens
        // here, where tr() receives the title as a variable.
        const auto page = [](const char *title, const char *url, const char *icon, bool requiresVehicle) {
            return QVariant::fromValue(new QmlComponentInfo(tr(title), QUrl::fromUserInput(QString::fromLatin1(url)),
                                                            QUrl::fromUserInput(QString::fromLatin1(icon)), requiresVehicle));
        };
        return QVariantList{
            page(QT_TR_NOOP("Log Viewer"), "qrc:/qml/Aerivon/AnalyzeView/LogViewer/LogViewerPage.qml", "qrc:/qmlimages/MAVLinkInspector.svg", false),
            page(QT_TR_NOOP("Onboard Logs"), "qrc:/qml/Aerivon/AnalyzeView/OnboardLogs/OnboardLogPage.qml", "qrc:/qmlimages/OnboardLogIcon.svg", true),
            page(QT_TR_NOOP("GeoTag Images"), "qrc:/qml/Aerivon/AnalyzeView/GeoTag/GeoTagPage.qml", "qrc:/qml/Aerivon/AnalyzeView/GeoTag/GeoTagIcon.svg", false),
            page(QT_TR_NOOP("Video Recordings"), "qrc:/qml/Aerivon/AnalyzeView/VideoRecordings/VideoRecordingsPage.qml", "qrc:/qmlimages/camera_video.svg", false),
            page(QT_TR_NOOP("MAVLink Console"), "qrc:/qml/Aerivon/AnalyzeView/MAVLinkConsole/MAVLinkConsolePage.qml", "qrc:/qmlimages/MAVLinkConsoleIcon.svg", true),
            page(QT_TR_NOOP("MAVLink Inspector"), "qrc:/qml/Aerivon/AnalyzeView/MAVLinkInspector/MAVLinkInspectorPage.qml", "qrc:/qmlimages/MAVLinkInspector.svg", true),
            page(QT_TR_NOOP("Vibration"), "qrc:/qml/Aerivon/AnalyzeView/Vibration/VibrationPage.qml", "qrc:/qmlimages/VibrationPageIcon", true),
        };
    }();
    return pages;
}

MOXOptions *MOXCorePlugin::options()
{
    return _defaultOptions;
}

bool MOXCorePlugin::settingsGroupVisible(const QString &name)
{
    Q_UNUSED(name);
    return true;
}

// Works by exact name and leaves other settings as they are. The flag is only ever cleared, so a
// setting that arrives hidden stays hidden.
void MOXCorePlugin::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Only the App settings, which lie at the top level of the store.
    if (!settingsGroup.isEmpty()) {
        return;
    }
    const QString name = metaData.name();
    if (name == QLatin1String("indoorPalette")) {
        metaData.setRawDefaultValue(1);
    } else if (name == QLatin1String("androidDontSaveToSDCard") || name == QLatin1String("androidUsePosixSerial")) {
        visible = false;
    }
}

void MOXCorePlugin::settingsGroupsCreated(SettingsManager *settingsManager)
{
    Q_UNUSED(settingsManager);
}

QString MOXCorePlugin::showAdvancedUIMessage() const
{
    return tr("WARNING: You are about to enter Advanced Mode. "
              "If used incorrectly, this may cause your vehicle to malfunction thus voiding your warranty. "
              "You should do so only if instructed by customer support. "
              "Are you sure you want to enable Advanced Mode?");
}

bool MOXCorePlugin::showInitialSetupVehiclePreferences() const
{
    // Nothing to choose when the build supports one firmware with one vehicle class.
    FirmwarePluginManager *const firmwarePlugins = FirmwarePluginManager::instance();
    // Without a firmware plugin manager the answer is true, so the preferences are offered when
    // the supported firmware cannot be determined.
    return !(firmwarePlugins && firmwarePlugins->hasSingleFirmwareAndVehicleClass());
}

QGeoPositionInfoSource *MOXCorePlugin::createPositionSource(QObject *parent)
{
    Q_UNUSED(parent);
    return nullptr;
}

void MOXCorePlugin::adjustPaletteColor(const QString &colorName, MOXPaletteColorInfo &colorInfo)
{
    Q_UNUSED(colorName);
    Q_UNUSED(colorInfo);
}

void MOXCorePlugin::fillDefaultInstrumentValues(FactValueGrid *valueGrid)
{
    if (!valueGrid) {
        return;
    }
    // Three columns of two values each: heights, speeds and distances.
    static const QList<QStringList> defaultColumns = {
        {QStringLiteral("AltitudeRelative"), QStringLiteral("AltitudeAMSL")},
        {QStringLiteral("GroundSpeed"), QStringLiteral("ClimbRate")},
        {QStringLiteral("DistanceToHome"), QStringLiteral("FlightTime")},
    };
    for (const QStringList &factNames : defaultColumns) {
        QmlObjectListModel *column = valueGrid->appendColumn();
        // The row count belongs to the grid, not to the column. Once the first column has brought
        // it to 2, the other two columns, also of two names, add no rows.
        while (valueGrid->rowCount() < factNames.size()) {
            valueGrid->appendRow();
        }
        // Bounded by the column's own count as well, so a column with fewer cells than names is
        // filled only as far as it goes.
        for (int row = 0; row < factNames.size() && row < column->count(); ++row) {
            auto *const cell = column->value<InstrumentValueData *>(row);
            cell->setFact(InstrumentValueData::vehicleFactGroupName, factNames.at(row));
            // The text is read after setFact(), from the fact just attached. If the name led to no
            // fact, the cell shows the name itself, for example "ClimbRate".
            cell->setText(cell->fact() ? cell->fact()->shortDescription() : factNames.at(row));
        }
    }
}

QQmlApplicationEngine *MOXCorePlugin::createQmlEngine(QObject *parent)
{
    auto *const qmlEngine = new QQmlApplicationEngine(parent);
    // The import path and the context property are set before anything is loaded, so the main
    // window's QML can resolve its modules and joystickManager from its first evaluation.
    qmlEngine->addImportPath(QStringLiteral("qrc:/qml"));
    qmlEngine->rootContext()->setContextProperty(QStringLiteral("joystickManager"),
                                                MOXSubsystemObjects::instance(MOXSubsystemObjects::Object::JoystickManager));
    return qmlEngine;
}

void MOXCorePlugin::deleteQmlEngine(QQmlApplicationEngine *qmlEngine)
{
    // Deleting a QObject also takes it off its parent's child list, so the parent given to
    // createQmlEngine() will not delete the engine a second time.
    delete qmlEngine;
}

void MOXCorePlugin::loadMainWindow(QQmlApplicationEngine *qmlEngine)
{
    if (!qmlEngine) {
        qCWarning(MOXCorePluginLog) << "loadMainWindow called without a QML engine";
        return;
    }
    // load() returns nothing: a QML error does not show here, and a caller that must know has to
    // look at the engine's root objects or signals.
    qmlEngine->load(QUrl(QStringLiteral("qrc:/qml/Aerivon/MainWindow.qml")));
}

VideoReceiver *MOXCorePlugin::newVideoReceiver(QObject *parent)
{
    return MOXSubsystemObjects::newVideoReceiver(parent);
}

// An override runs for each message a vehicle dispatches, so it should stay cheap.
bool MOXCorePlugin::acceptMavlinkMessage(Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(link);
    Q_UNUSED(message);
    return true;
}

QmlObjectListModel *MOXCorePlugin::customMapItems()
{
    return _customMapItems;
}

// Returns the same object as customMapItems(), so an item added through either accessor appears in
// both; a build that wants separate sets overrides one of them.
QmlObjectListModel *MOXCorePlugin::customGeoMapItems()
{
    return _customMapItems;
}

// The save hooks receive the JSON by mutable reference, so an override can add or change keys in
// place; the load hooks get it const and can only read.
void MOXCorePlugin::beforePlanSave(PlanMasterController *controller, QJsonObject &planJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(planJson);
}

void MOXCorePlugin::afterPlanSave(PlanMasterController *controller, QJsonObject &planJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(planJson);
}

void MOXCorePlugin::beforeMissionSave(PlanMasterController *controller, QJsonObject &missionJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(missionJson);
}

void MOXCorePlugin::afterMissionSave(PlanMasterController *controller, QJsonObject &missionJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(missionJson);
}

void MOXCorePlugin::beforePlanLoad(PlanMasterController *controller, const QJsonObject &planJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(planJson);
}

void MOXCorePlugin::afterPlanLoad(PlanMasterController *controller, const QJsonObject &planJson)
{
    Q_UNUSED(controller);
    Q_UNUSED(planJson);
}

QString MOXCorePlugin::stableDownloadUrl() const
{
    return QStringLiteral("https://www.reruzaraz.com/dronestation/download");
}

QVariantList MOXCorePlugin::complexItemTypes(Vehicle *vehicle)
{
    // The vehicle's class decides whether "Structure Scan" is offered (multi-rotor and VTOL only).
    bool includeStructureScan = false;
    // Without a vehicle the class is unknown and the list stays at Survey and Corridor Scan. A
    // fixed-wing vehicle also gets these two, a multi-rotor gets three.
    if (vehicle) {
        const MOXMAVLink::VehicleClass_t vehicleClass = MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()));
        includeStructureScan = (vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || (vehicleClass == MOXMAVLink::VehicleClassVTOL);
    }
    return complexItemTypeList(includeStructureScan);
}

QVariantList MOXCorePlugin::complexItemTypeList(bool includeStructureScan)
{
    // The canonical name stays untranslated because createComplexMissionItem() matches it against
    // the display names in complexItemKindFromTypeName(); the two spellings must stay equal. The
    // context passed here must equal the one in the entry's QT_TRANSLATE_NOOP, or the translation
    // is not found.
    const auto entry = [](const char *context, const char *name) {
        return QVariantMap{{QStringLiteral("canonicalName"), QString::fromLatin1(name)},
                           {QStringLiteral("translatedName"), QCoreApplication::translate(context, name)}};
    };
    // The two landing patterns are not offered here, although createComplexMissionItem() can make
    // them by name.
    QVariantList types{
        entry("SurveyComplexItem", QT_TRANSLATE_NOOP("SurveyComplexItem", "Survey")),
        entry("CorridorScanComplexItem", QT_TRANSLATE_NOOP("CorridorScanComplexItem", "Corridor Scan")),
    };
    if (includeStructureScan) {
        types.append(entry("StructureScanComplexItem", QT_TRANSLATE_NOOP("StructureScanComplexItem", "Structure Scan")));
    }
    return types;
}

MOXCorePlugin::ComplexItemKind MOXCorePlugin::complexItemKindFromTypeName(const QString &complexItemType)
{
    struct KindNames
    {
        const char *displayName;
        const char *fileName;
        ComplexItemKind kind;
    };
    // Each row accepts two spellings of one kind: "Corridor Scan" and "CorridorScan" both give
    // CorridorScan, while "corridor scan" matches neither and gives Unknown. Changing a file name
    // here makes plans that use the old one unrecognised.
    static constexpr KindNames kinds[] = {
        {"Survey", "survey", ComplexItemKind::Survey},
        {"Corridor Scan", "CorridorScan", ComplexItemKind::CorridorScan},
        {"Structure Scan", "StructureScan", ComplexItemKind::StructureScan},
        {"Fixed Wing Landing", "fwLandingPattern", ComplexItemKind::FixedWingLanding},
        {"VTOL Landing", "vtolLandingPattern", ComplexItemKind::VTOLLanding},
    };
    for (const KindNames &names : kinds) {
        if ((complexItemType == QLatin1String(names.displayName)) || (complexItemType == QLatin1String(names.fileName))) {
            return names.kind;
        }
    }
    return ComplexItemKind::Unknown;
}

// The file argument reaches only the three scan patterns; for the landing patterns it is ignored.
// A new kind needs a row in the name table and a case here, otherwise it ends in the warning and
// null.
ComplexMissionItem *MOXCorePlugin::createComplexMissionItem(const QString &complexItemType, PlanMasterController *controller,
                                                            bool flyView, const QString &kmlOrShpFile)
{
    switch (complexItemKindFromTypeName(complexItemType)) {
    case ComplexItemKind::Survey:
        return new SurveyComplexItem(controller, flyView, kmlOrShpFile);
    case ComplexItemKind::CorridorScan:
        return new CorridorScanComplexItem(controller, flyView, kmlOrShpFile);
    case ComplexItemKind::StructureScan:
        return new StructureScanComplexItem(controller, flyView, kmlOrShpFile);
    case ComplexItemKind::FixedWingLanding:
        return new FixedWingLandingComplexItem(controller, flyView);
    case ComplexItemKind::VTOLLanding:
        return new VTOLLandingComplexItem(controller, flyView);
    case ComplexItemKind::Unknown:
    default:
        break;
    }
    qCWarning(MOXCorePluginLog) << "MOXCorePlugin::createComplexMissionItem - Unknown complex item type:" << complexItemType;
    return nullptr;
}

QList<PlanCreator *> MOXCorePlugin::createPlanCreators(PlanMasterController *controller)
{
    // The pattern templates (survey, corridor scan, structure scan) come before the blank one.
    if (!controller) {
        return QList<PlanCreator *>();
    }
    // Each call makes four new objects, so callers should keep the list rather than ask for it
    // repeatedly.
    return QList<PlanCreator *>{new SurveyPlanCreator(controller), new CorridorScanPlanCreator(controller), new StructureScanPlanCreator(controller),
                                new BlankPlanCreator(controller)};
}

QList<int> MOXCorePlugin::builtInFirstRunPromptIds()
{
    // Both questions are virtual. The base class always answers true for measurement units, so a
    // build must override that one, and have the vehicle question answer false too, before the
    // prompt disappears.
    if (showInitialSetupVehiclePreferences() || showInitialSetupMeasurementUnits()) {
        return QList<int>{kInitialSetupPromptId};
    }
    return QList<int>();
}

QString MOXCorePlugin::firstRunPromptResource(int id)
{
    if (id == kInitialSetupPromptId) {
        return QStringLiteral("/qml/Aerivon/FirstRunPromptDialogs/InitialSetupPrompt.qml");
    }
    // A build that adds ids through extraFirstRunPromptIds() has to override this method as well,
    // since its ids end here with an empty path.
    return QString();
}

const QVariantList &MOXCorePlugin::toolBarIndicators()
{
    static const QVariantList indicators{
        QVariant::fromValue(QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/Toolbar/GPSIndicator.qml"))),
        QVariant::fromValue(QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/Toolbar/VideoStreamIndicator.qml"))),
    };
    return indicators;
}

bool MOXCorePlugin::offlineCameraDefinition(const QString &cameraModel, QString &definitionFile)
{
    Q_UNUSED(cameraModel);
    Q_UNUSED(definitionFile);
    // On false the definitionFile argument is left untouched.
    return false;
}

QList<MOXCorePlugin::JoystickAction> MOXCorePlugin::extraJoystickActions()
{
    return QList<JoystickAction>();
}

QVariantList MOXCorePlugin::firstRunPromptsToShow()
{
    QList<int> promptIds = builtInFirstRunPromptIds();
    promptIds.append(extraFirstRunPromptIds());
    SettingsManager *settingsManager = SettingsManager::instance();
    AppSettings *appSettings = settingsManager ? settingsManager->appSettings() : nullptr;
    // Without settings no prompt counts as shown, so the whole list is returned rather than none
    // of it.
    const QList<int> shownIds = appSettings ? AppSettings::idListFromVariant(appSettings->firstRunPromptIdsShown()->rawValue()) : QList<int>();
    return removeShownPromptIds(promptIds, shownIds);
}

// Takes the ids by value and removes from its own copy. With promptIds {3, 10, 10} and shownIds
// {10, 99}, the 10 removes the first match, the 99 finds nothing, and {3, 10} remains in its
// original order.
QVariantList MOXCorePlugin::removeShownPromptIds(QList<int> promptIds, const QList<int> &shownIds)
{
    for (const int shownId : shownIds) {
        promptIds.removeOne(shownId);
    }
    QVariantList result;
    result.reserve(promptIds.size());
    for (const int id : std::as_const(promptIds)) {
        result.append(id);
    }
    return result;
}

// Emits only on a real change, which keeps QML bindings that write the value back from looping.
// The member is set before the signal, so a slot that reads showAdvancedUI() sees the new value.
void MOXCorePlugin::setShowAdvancedUI(bool show)
{
    if (show != _showAdvancedUI) {
        _showAdvancedUI = show;
        emit showAdvancedUIChanged(show);
    }
}

void MOXCorePlugin::setShowTouchAreas(bool show)
{
    if (show != _showTouchAreas) {
        _showTouchAreas = show;
        emit showTouchAreasChanged(show);
    }
}
