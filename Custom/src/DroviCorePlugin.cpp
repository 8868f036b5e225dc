/*
 * Applies the vendor's defaults, text catalogue and QML overlay to the core application and holds
 * the vendor controllers. The core drives it: registration hands over a factory, the settings
 * callbacks adjust defaults and add the vendor group, and engine creation attaches the resource
 * interceptor. Controllers that the plugin creates are made once and kept. The advanced-interface
 * flag lives both in the plugin and in a setting, and the two follow each other.
 */
#include "DroviCorePlugin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtQml/QQmlApplicationEngine>

#include "AppSettings.h"
#include "DroviFleetController.h"
#include "DroviOptions.h"
#include "DroviSettings.h"
#include "DroviSitlController.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MOXApplication.h"
#include "MOXLoggingCategoryRegistry.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"

MOX_LOGGING_CATEGORY(DroviCorePluginLog, "Drovi.DroviCorePlugin")

namespace {

// The plugin's own logging categories (this library and the ones beside it), entered into the
// category registry before main runs as the core's are, so that the logging settings list them
// before any of them has logged.
const char *const kDroviLoggingCategories[] = {
    "Drovi.DroneCan.DroviDroneCanController",
    "Drovi.DroviCorePlugin",
    "Drovi.DroviDeviceSetupController",
    "Drovi.DroviGnssSetupController",
    "Drovi.DroviPhotoLogExporter",
    "Drovi.DroviTcpConnections",
    "Drovi.DroviTextCatalog",
    "Drovi.DroviUdpConnectionsController",
    "Drovi.Fleet.DroviAttitudeMonitor",
    "Drovi.Fleet.DroviFleetAudit",
    "Drovi.Fleet.DroviFleetController",
    "Drovi.Fleet.DroviFleetJournalFile",
    "Drovi.Fleet.DroviFleetJournalRetention",
    "Drovi.Fleet.DroviFormationPreview",
    "Drovi.Fleet.DroviGnssModel",
    "Drovi.Fleet.DroviLinkEndpointWatch",
    "Drovi.Fleet.DroviMeshController",
    "Drovi.Fleet.DroviPreflightController",
    "Drovi.Fleet.DroviRouteController",
    "Drovi.Mqtt.Client",
    "Drovi.Mqtt.Controller",
    "Drovi.Mqtt.DroviMqttImport",
    "Drovi.Mqtt.DroviMqttManager",
    "Drovi.Mqtt.DroviMqttQrDecoder",
    "Drovi.Mqtt.Transport",
    "Drovi.Simulation.DroviSitlController",
};

const MOXLoggingCategoryNames droviLoggingCategoryRegistration(kDroviLoggingCategories);

/// The auto-connect defaults of the maker's radios.
constexpr int kUdpListenPort = 60000;
constexpr int kUdpTargetHostPort = 60001;

// Registration passes this function and no instance, so no plugin is built until it is called.
MOXCorePlugin *createDroviCorePlugin()
{
    return new DroviCorePlugin();
}

} // namespace

DroviCorePlugin::DroviCorePlugin()
    : _options(new DroviOptions(this))
{
    _showAdvancedUI = false;
    _showTouchAreas = false;
    if (QCoreApplication *const app = QCoreApplication::instance()) {
        QCoreApplication::installTranslator(&_textCatalog);
        // Under another application class there is no language signal to follow; the catalogue is
        // then installed once and keeps its place.
        if (auto *const moxApp = qobject_cast<MOXApplication *>(app)) {
            (void) connect(moxApp, &MOXApplication::languageChanged, this, &DroviCorePlugin::_reinstallTextCatalog);
        }
    }
    (void) connect(this, &MOXCorePlugin::showAdvancedUIChanged, _options, &MOXOptions::showFirmwareUpgradeChanged);
}

DroviCorePlugin::~DroviCorePlugin()
{
    // Takes the catalogue out while it is still whole, since as a member it is destroyed after
    // this body.
    if (QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(&_textCatalog);
    }
}

bool DroviCorePlugin::registerAsCorePlugin()
{
    return MOXCorePlugin::registerVendorPlugin(&createDroviCorePlugin);
}

MOXOptions *DroviCorePlugin::options()
{
    return _options;
}

void DroviCorePlugin::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // The base class goes first, so where both set a default the vendor's wins; visibility stays
    // as the base left it.
    MOXCorePlugin::adjustSettingMetaData(settingsGroup, metaData, visible);
    if (settingsGroup != QLatin1String("AutoConnect")) {
        return;
    }
    const QString name = metaData.name();
    if (name == QLatin1String("udpListenPort")) {
        metaData.setRawDefaultValue(kUdpListenPort);
    } else if (name == QLatin1String("udpTargetHostPort")) {
        metaData.setRawDefaultValue(kUdpTargetHostPort);
    } else if (name == QLatin1String("autoConnectSiKRadio") || name == QLatin1String("autoConnectLibrePilot")) {
        metaData.setRawDefaultValue(false);
    }
}

void DroviCorePlugin::settingsGroupsCreated(SettingsManager *settingsManager)
{
    if (!settingsManager) {
        return;
    }
    if (AppSettings *const appSettings = settingsManager->appSettings()) {
        _restrictLanguageChoices(appSettings->qLocaleLanguage());
    }

    auto *const group = new DroviSettings();
    settingsManager->registerCustomSettingsGroup(QStringLiteral("droviSettings"), group);
    // Read back to confirm the registration: if the name does not lead to this group,
    // droviSettings() stays null and the advanced setting is not mirrored.
    if (settingsManager->value(QStringLiteral("droviSettings")).value<QObject *>() != group) {
        qCWarning(DroviCorePluginLog) << "The reruzaraz settings group could not be registered";
        return;
    }
    _droviSettings = group;
    _mirrorAdvancedSetting(group->advancedSettings());
}

DroviSitlController *DroviCorePlugin::sitlController()
{
    if (!_sitlController) {
        _sitlController = new DroviSitlController(this);
    }
    return _sitlController;
}

DroviMeshController *DroviCorePlugin::meshController()
{
    if (!_meshController) {
        // The settings pointer is taken once, at the first read. Before settingsGroupsCreated()
        // has run it is null, and the controller is not built again later.
        _meshController = new DroviMeshController(MultiVehicleManager::instance(), droviSettings(), this);
    }
    return _meshController;
}

DroviMqttManager *DroviCorePlugin::mqttManager()
{
    if (!_mqttManager) {
        // The manager gets a function and not a controller, so it can have one built for a
        // settings group name it passes in.
        _mqttManager = new DroviMqttManager(this, QStringLiteral("DroviMQTT"), [](const QString &settingsGroup) {
            return new DroviMqttController(nullptr, settingsGroup);
        });
    }
    return _mqttManager;
}

DroviMqttController *DroviCorePlugin::mqttController()
{
    // The search runs at every read and its result is not cached; without a session of the default
    // id it is null.
    const QList<QObject *> &sessions = mqttManager()->sessions()->objectList();
    for (QObject *object : sessions) {
        const auto *session = qobject_cast<DroviMqttSession *>(object);
        if (session && session->id() == DroviMqttManager::kDefaultId) {
            return session->controller();
        }
    }
    return nullptr;
}

DroviSettings *DroviCorePlugin::droviSettings() const
{
    return _droviSettings.data();
}

void DroviCorePlugin::_restrictLanguageChoices(Fact *languageFact)
{
    if (!languageFact) {
        return;
    }
    // Labels and values pair up by position. They are replaced before the index is read below,
    // because the index is judged against them.
    languageFact->setEnumInfo({tr("Follow System"), QStringLiteral("简体中文"), QStringLiteral("English")},
                              {kLanguageFollowSystem, int(QLocale::Chinese), int(QLocale::English)});
    // A stored value outside the three choices, such as int(QLocale::French), is overwritten with
    // 0, which follows the system.
    if (languageFact->enumIndex() < 0) {
        qCDebug(DroviCorePluginLog) << "Interface language" << languageFact->rawValue() << "is not offered - following the system";
        languageFact->setRawValue(kLanguageFollowSystem);
    }
}

// Links the setting and the flag both ways. A change of one sets the other, whose signal sets the
// first again to the same value; the circle ends only if setting an equal value raises no signal.
// Each connection names its receiver as context, so Qt drops it when that object is destroyed.
void DroviCorePlugin::_mirrorAdvancedSetting(Fact *advancedSettings)
{
    // Copy first, connect afterwards: start-up reads the setting without writing it back.
    setProperty("showAdvancedUI", advancedSettings->rawValue().toBool());
    (void) connect(advancedSettings, &Fact::rawValueChanged, this,
                   [this](const QVariant &value) { setProperty("showAdvancedUI", value.toBool()); });
    (void) connect(this, &MOXCorePlugin::showAdvancedUIChanged, advancedSettings,
                   [advancedSettings](bool show) { advancedSettings->setRawValue(show); });
}

QQmlApplicationEngine *DroviCorePlugin::createQmlEngine(QObject *parent)
{
    QQmlApplicationEngine *const qmlEngine = MOXCorePlugin::createQmlEngine(parent);
    // Added before the caller receives the engine, so that what the caller loads passes through
    // the interceptor.
    qmlEngine->addUrlInterceptor(&_resourceInterceptor);
    // A second engine shares the fleet controller made with the first.
    if (!_fleetController) {
        _fleetController = new DroviFleetController(MultiVehicleManager::instance(), this);
    }
    return qmlEngine;
}

void DroviCorePlugin::deleteQmlEngine(QQmlApplicationEngine *qmlEngine)
{
    if (!qmlEngine) {
        return;
    }
    // Has to come before the base call, after which the engine may no longer exist.
    qmlEngine->removeUrlInterceptor(&_resourceInterceptor);
    MOXCorePlugin::deleteQmlEngine(qmlEngine);
}

void DroviCorePlugin::_reinstallTextCatalog()
{
    // Installed again so that it is asked before the translators the language change added.
    QCoreApplication::removeTranslator(&_textCatalog);
    QCoreApplication::installTranslator(&_textCatalog);
    if (auto *const moxApp = qobject_cast<MOXApplication *>(QCoreApplication::instance())) {
        // There may be no engine yet when the language changes. Retranslating follows the
        // reinstall, or the bindings would be evaluated again with the catalogue still behind the
        // new translators.
        if (QQmlApplicationEngine *const qmlEngine = moxApp->qmlAppEngine()) {
            qmlEngine->retranslate();
        }
    }
}
