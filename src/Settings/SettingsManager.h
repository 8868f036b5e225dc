#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtQml/QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(SettingsManagerLog)

class FactMetaData;
class SettingsGroup;
class ADSBVehicleManagerSettings;
class APMMavlinkStreamRateSettings;
class AppSettings;
class AutoConnectSettings;
class BatteryIndicatorSettings;
class MavlinkActionsSettings;
class FirmwareUpgradeSettings;
class FlightMapSettings;
class FlightModeSettings;
class FlyViewSettings;
class GimbalControllerSettings;
class MapsSettings;
class OfflineMapsSettings;
class PlanViewSettings;
class RemoteIDSettings;
class RTKSettings;
class UnitsSettings;
class NTRIPSettings;
class GPSCorrectionSettings;
class VideoSettings;
class MavlinkSettings;
class JoystickManagerSettings;
class LogManagerSettings;
class LogViewerSettings;
class Viewer3DSettings;

// The process-wide owner of every settings group. It creates the built-in groups in a fixed order,
// publishes each as a named property (QML: Aerivon.settingsManager.<accessor>), lets the core plugin
// add groups of its own, and applies the settings override files ("*.settings" in the "Settings"
// folder of the save path) to every setting when the setting is created.
class SettingsManager : public QQmlPropertyMap
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("ADSBVehicleManagerSettings.h")
    Q_MOC_INCLUDE("APMMavlinkStreamRateSettings.h")
    Q_MOC_INCLUDE("AppSettings.h")
    Q_MOC_INCLUDE("AutoConnectSettings.h")
    Q_MOC_INCLUDE("BatteryIndicatorSettings.h")
    Q_MOC_INCLUDE("MavlinkActionsSettings.h")
    Q_MOC_INCLUDE("FirmwareUpgradeSettings.h")
    Q_MOC_INCLUDE("FlightMapSettings.h")
    Q_MOC_INCLUDE("FlightModeSettings.h")
    Q_MOC_INCLUDE("FlyViewSettings.h")
    Q_MOC_INCLUDE("GimbalControllerSettings.h")
    Q_MOC_INCLUDE("MapsSettings.h")
    Q_MOC_INCLUDE("OfflineMapsSettings.h")
    Q_MOC_INCLUDE("PlanViewSettings.h")
    Q_MOC_INCLUDE("RemoteIDSettings.h")
    Q_MOC_INCLUDE("RTKSettings.h")
    Q_MOC_INCLUDE("UnitsSettings.h")
    Q_MOC_INCLUDE("NTRIPSettings.h")
    Q_MOC_INCLUDE("GPSCorrectionSettings.h")
    Q_MOC_INCLUDE("VideoSettings.h")
    Q_MOC_INCLUDE("MavlinkSettings.h")
    Q_MOC_INCLUDE("JoystickManagerSettings.h")
    Q_MOC_INCLUDE("LogManagerSettings.h")
    Q_MOC_INCLUDE("LogViewerSettings.h")
    Q_MOC_INCLUDE("Viewer3DSettings.h")
    Q_PROPERTY(ADSBVehicleManagerSettings *adsbVehicleManagerSettings READ adsbVehicleManagerSettings CONSTANT)
    Q_PROPERTY(APMMavlinkStreamRateSettings *apmMavlinkStreamRateSettings READ apmMavlinkStreamRateSettings CONSTANT)
    Q_PROPERTY(AppSettings *appSettings READ appSettings CONSTANT)
    Q_PROPERTY(AutoConnectSettings *autoConnectSettings READ autoConnectSettings CONSTANT)
    Q_PROPERTY(BatteryIndicatorSettings *batteryIndicatorSettings READ batteryIndicatorSettings CONSTANT)
    Q_PROPERTY(MavlinkActionsSettings *mavlinkActionsSettings READ mavlinkActionsSettings CONSTANT)
    Q_PROPERTY(FirmwareUpgradeSettings *firmwareUpgradeSettings READ firmwareUpgradeSettings CONSTANT)
    Q_PROPERTY(FlightMapSettings *flightMapSettings READ flightMapSettings CONSTANT)
    Q_PROPERTY(FlightModeSettings *flightModeSettings READ flightModeSettings CONSTANT)
    Q_PROPERTY(FlyViewSettings *flyViewSettings READ flyViewSettings CONSTANT)
    Q_PROPERTY(GimbalControllerSettings *gimbalControllerSettings READ gimbalControllerSettings CONSTANT)
    Q_PROPERTY(MapsSettings *mapsSettings READ mapsSettings CONSTANT)
    Q_PROPERTY(OfflineMapsSettings *offlineMapsSettings READ offlineMapsSettings CONSTANT)
    Q_PROPERTY(PlanViewSettings *planViewSettings READ planViewSettings CONSTANT)
    Q_PROPERTY(RemoteIDSettings *remoteIDSettings READ remoteIDSettings CONSTANT)
    Q_PROPERTY(RTKSettings *rtkSettings READ rtkSettings CONSTANT)
    Q_PROPERTY(UnitsSettings *unitsSettings READ unitsSettings CONSTANT)
    Q_PROPERTY(NTRIPSettings *ntripSettings READ ntripSettings CONSTANT)
    Q_PROPERTY(GPSCorrectionSettings *gpsCorrectionSettings READ gpsCorrectionSettings CONSTANT)
    Q_PROPERTY(VideoSettings *videoSettings READ videoSettings CONSTANT)
    Q_PROPERTY(MavlinkSettings *mavlinkSettings READ mavlinkSettings CONSTANT)
    Q_PROPERTY(JoystickManagerSettings *joystickManagerSettings READ joystickManagerSettings CONSTANT)
    Q_PROPERTY(LogManagerSettings *logManagerSettings READ logManagerSettings CONSTANT)
    Q_PROPERTY(LogViewerSettings *logViewerSettings READ logViewerSettings CONSTANT)
    Q_PROPERTY(Viewer3DSettings *viewer3DSettings READ viewer3DSettings CONSTANT)

public:
    ~SettingsManager() override;

    // The one manager, created on first use; nullptr once the process has begun to exit.
    static SettingsManager *instance();

    // Creates every group; called once by the application's start-up after the application and
    // organisation names and the settings format are set, before anything reads a setting.
    void init();
    bool initialized() const { return _initialized; }
    // True once the override files are read: from then on the unit preferences (which the files
    // may override) can be read without creating them too early.
    bool unitsPreferencesReady() const { return _unitsPreferencesReady; }

    // Publishes a plug-in's group under the accessor name. Ownership of the group passes to the
    // manager whatever the outcome: a refused group is deleted.
    void registerCustomSettingsGroup(const QString &accessorName, SettingsGroup *group);

    // Applies the override of the setting (if any), then the core plugin's metadata hook. Called for
    // every SettingsFact and every Fact built from settings metadata when it is constructed.
    static void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);

    // The core plugin's answer for the initial visibility of a group.
    static bool corePluginSettingsGroupVisible(const QString &groupName);

    // Settings whose values are secrets (tokens, passwords, credentials in addresses): their values
    // are never written to the log.
    static bool isSecretSetting(const QString &settingsGroup, const QString &name);

    // The settings store file's permissions are kept owner-only (0600, its folder 0700), since the
    // store holds map tokens, the NTRIP password and stream credentials. Called by init; harmless
    // to call again.
    static void secureSettingsStore();

    ADSBVehicleManagerSettings *adsbVehicleManagerSettings() const { return _adsbVehicleManagerSettings; }
    APMMavlinkStreamRateSettings *apmMavlinkStreamRateSettings() const { return _apmMavlinkStreamRateSettings; }
    AppSettings *appSettings() const { return _appSettings; }
    AutoConnectSettings *autoConnectSettings() const { return _autoConnectSettings; }
    BatteryIndicatorSettings *batteryIndicatorSettings() const { return _batteryIndicatorSettings; }
    MavlinkActionsSettings *mavlinkActionsSettings() const { return _mavlinkActionsSettings; }
    FirmwareUpgradeSettings *firmwareUpgradeSettings() const { return _firmwareUpgradeSettings; }
    FlightMapSettings *flightMapSettings() const { return _flightMapSettings; }
    FlightModeSettings *flightModeSettings() const { return _flightModeSettings; }
    FlyViewSettings *flyViewSettings() const { return _flyViewSettings; }
    GimbalControllerSettings *gimbalControllerSettings() const { return _gimbalControllerSettings; }
    MapsSettings *mapsSettings() const { return _mapsSettings; }
    OfflineMapsSettings *offlineMapsSettings() const { return _offlineMapsSettings; }
    PlanViewSettings *planViewSettings() const { return _planViewSettings; }
    RemoteIDSettings *remoteIDSettings() const { return _remoteIDSettings; }
    RTKSettings *rtkSettings() const { return _rtkSettings; }
    UnitsSettings *unitsSettings() const { return _unitsSettings; }
    NTRIPSettings *ntripSettings() const { return _ntripSettings; }
    GPSCorrectionSettings *gpsCorrectionSettings() const { return _gpsCorrectionSettings; }
    VideoSettings *videoSettings() const { return _videoSettings; }
    MavlinkSettings *mavlinkSettings() const { return _mavlinkSettings; }
    JoystickManagerSettings *joystickManagerSettings() const { return _joystickManagerSettings; }
    LogManagerSettings *logManagerSettings() const { return _logManagerSettings; }
    LogViewerSettings *logViewerSettings() const { return _logViewerSettings; }
    Viewer3DSettings *viewer3DSettings() const { return _viewer3DSettings; }

    // The overrides read from the override files: settings-store group → setting name → object.
    const QMap<QString, QMap<QString, QJsonObject>> &settingsFileOverrides() const { return _settingsFileOverrides; }

private:
    explicit SettingsManager(QObject *parent = nullptr);


    void _attachToApplication();
    void _loadSettingsFiles();
    void _applyOverride(const QString &settingsGroup, FactMetaData &metaData, bool &visible) const;
    static void _corePluginAdjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);
    void _corePluginSettingsGroupsCreated();

    bool _initialized = false;
    bool _attachedToApplication = false;
    bool _unitsPreferencesReady = false;
    ADSBVehicleManagerSettings *_adsbVehicleManagerSettings = nullptr;
    APMMavlinkStreamRateSettings *_apmMavlinkStreamRateSettings = nullptr;
    AppSettings *_appSettings = nullptr;
    AutoConnectSettings *_autoConnectSettings = nullptr;
    BatteryIndicatorSettings *_batteryIndicatorSettings = nullptr;
    MavlinkActionsSettings *_mavlinkActionsSettings = nullptr;
    FirmwareUpgradeSettings *_firmwareUpgradeSettings = nullptr;
    FlightMapSettings *_flightMapSettings = nullptr;
    FlightModeSettings *_flightModeSettings = nullptr;
    FlyViewSettings *_flyViewSettings = nullptr;
    GimbalControllerSettings *_gimbalControllerSettings = nullptr;
    MapsSettings *_mapsSettings = nullptr;
    OfflineMapsSettings *_offlineMapsSettings = nullptr;
    PlanViewSettings *_planViewSettings = nullptr;
    RemoteIDSettings *_remoteIDSettings = nullptr;
    RTKSettings *_rtkSettings = nullptr;
    UnitsSettings *_unitsSettings = nullptr;
    NTRIPSettings *_ntripSettings = nullptr;
    GPSCorrectionSettings *_gpsCorrectionSettings = nullptr;
    VideoSettings *_videoSettings = nullptr;
    MavlinkSettings *_mavlinkSettings = nullptr;
    JoystickManagerSettings *_joystickManagerSettings = nullptr;
    LogManagerSettings *_logManagerSettings = nullptr;
    LogViewerSettings *_logViewerSettings = nullptr;
    Viewer3DSettings *_viewer3DSettings = nullptr;

    QMap<QString, QMap<QString, QJsonObject>> _settingsFileOverrides;
};
