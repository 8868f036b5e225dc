#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include "DroviFleetController.h"
#include "Fleet/DroviMeshController.h"
#include "DroviMqttController.h"
#include "Mqtt/DroviMqttManager.h"
#include "DroviResourceInterceptor.h"
#include "DroviSitlController.h"
#include "DroviTextCatalog.h"
#include "MOXCorePlugin.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviCorePluginLog)

class DroviOptions;
class DroviSettings;
class Fact;

/// The maker's core plugin: the vendor defaults of a few built-in settings, the interface-language
/// choices, the "Drovi" settings group mirrored into showAdvancedUI, the QML engine with the
/// vendor overlay, and the vendor text catalogue. The program registers it at start
/// (registerAsCorePlugin), so MOXCorePlugin::instance() returns it there.
///
/// The vendor controllers are reached from QML as properties of the core plugin. The fleet
/// controller exists from the creation of the QML engine on, the simulation launcher from the
/// first read of its property, the MQTT connection catalogue likewise (its "default" connection's
/// bridge is the MQTT controller), and the mesh controller likewise (with the vehicle manager and
/// the "Drovi" settings group; it polls only while those settings switch the mesh view on).
class DroviCorePlugin : public MOXCorePlugin
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(DroviFleetController *fleetController READ fleetController CONSTANT)
    Q_PROPERTY(DroviMeshController *meshController READ meshController CONSTANT)
    Q_PROPERTY(DroviSitlController *sitlController READ sitlController CONSTANT)
    Q_PROPERTY(DroviMqttController *mqttController READ mqttController CONSTANT)
    Q_PROPERTY(DroviMqttManager *mqttManager READ mqttManager CONSTANT)

public:
    /// Values of the interface-language setting offered by the vendor build.
    static constexpr int kLanguageFollowSystem = 0;

    DroviCorePlugin();
    ~DroviCorePlugin() override;

    /// Makes this class the process's core plugin; call before the first MOXCorePlugin::instance().
    static bool registerAsCorePlugin();

    MOXOptions *options() override;
    void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible) override;
    void settingsGroupsCreated(SettingsManager *settingsManager) override;
    QQmlApplicationEngine *createQmlEngine(QObject *parent) override;
    void deleteQmlEngine(QQmlApplicationEngine *qmlEngine) override;

    DroviFleetController *fleetController() const { return _fleetController; }
    /// The mesh-radio poller, created on the first read.
    DroviMeshController *meshController();
    DroviSitlController *sitlController();
    /// The bridge controller of the catalogue's "default" connection (settings group "DroviMQTT"),
    /// or null; reading it creates the catalogue.
    DroviMqttController *mqttController();
    /// The catalogue of MQTT connections, created on the first read.
    DroviMqttManager *mqttManager();

    /// The vendor settings group once settingsGroupsCreated() registered it, else null.
    DroviSettings *droviSettings() const;
    const DroviTextCatalog &textCatalog() const { return _textCatalog; }
    DroviResourceInterceptor *resourceInterceptor() { return &_resourceInterceptor; }

private:
    static void _restrictLanguageChoices(Fact *languageFact);
    void _mirrorAdvancedSetting(Fact *advancedSettings);
    void _reinstallTextCatalog();

    DroviOptions *_options = nullptr;
    DroviTextCatalog _textCatalog;
    DroviResourceInterceptor _resourceInterceptor;
    QPointer<DroviSettings> _droviSettings;
    DroviFleetController *_fleetController = nullptr;
    DroviSitlController *_sitlController = nullptr;
    DroviMqttManager *_mqttManager = nullptr;
    DroviMeshController *_meshController = nullptr;
};
