/*
 * Exposes the application-wide preferences to C++ and QML in two forms. A preference is a fact
 * object behind a pointer declared constant, so a new value is announced by the fact and not by
 * this class. The folder paths are plain strings instead: they are worked out from the save path
 * on every read, and one shared signal tells QML to read them again. QML can name the type but
 * cannot create it, so an instance has to come from C++. The static helpers can be called without
 * an instance and therefore have no access to the fact pointers of one.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "SettingsGroup.h"

// Only declares the category, so that files including this header can log under it. One source
// file has to supply the matching definition, of the kind FallbackSecretStore.cpp makes with
// MOX_LOGGING_CATEGORY.
MOX_DECLARE_LOGGING_CATEGORY(AppSettingsLog)

// The general preferences of the application ("App", stored at the top level of the settings
// store) and the save path with its folder tree, where the rest of the system keeps its files.
class AppSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *preferredFirmwareClass READ preferredFirmwareClass CONSTANT)
    Q_PROPERTY(Fact *preferredVehicleClass READ preferredVehicleClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingFirmwareClass READ offlineEditingFirmwareClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingVehicleClass READ offlineEditingVehicleClass CONSTANT)
    Q_PROPERTY(Fact *offlineEditingCruiseSpeed READ offlineEditingCruiseSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingHoverSpeed READ offlineEditingHoverSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingAscentSpeed READ offlineEditingAscentSpeed CONSTANT)
    Q_PROPERTY(Fact *offlineEditingDescentSpeed READ offlineEditingDescentSpeed CONSTANT)
    Q_PROPERTY(Fact *batteryPercentRemainingAnnounce READ batteryPercentRemainingAnnounce CONSTANT)
    Q_PROPERTY(Fact *defaultMissionItemAltitude READ defaultMissionItemAltitude CONSTANT)
    Q_PROPERTY(Fact *audioMuted READ audioMuted CONSTANT)
    Q_PROPERTY(Fact *audioVolume READ audioVolume CONSTANT)
    Q_PROPERTY(Fact *virtualJoystick READ virtualJoystick CONSTANT)
    Q_PROPERTY(Fact *virtualJoystickAutoCenterThrottle READ virtualJoystickAutoCenterThrottle CONSTANT)
    Q_PROPERTY(Fact *virtualJoystickLeftHandedMode READ virtualJoystickLeftHandedMode CONSTANT)
    Q_PROPERTY(Fact *gstDebugLevel READ gstDebugLevel CONSTANT)
    Q_PROPERTY(Fact *useChecklist READ useChecklist CONSTANT)
    Q_PROPERTY(Fact *enforceChecklist READ enforceChecklist CONSTANT)
    Q_PROPERTY(Fact *enableMultiVehiclePanel READ enableMultiVehiclePanel CONSTANT)
    Q_PROPERTY(Fact *uiScalePercent READ uiScalePercent CONSTANT)
    Q_PROPERTY(Fact *indoorPalette READ indoorPalette CONSTANT)
    Q_PROPERTY(Fact *savePath READ savePath CONSTANT)
    Q_PROPERTY(Fact *androidDontSaveToSDCard READ androidDontSaveToSDCard CONSTANT)
    Q_PROPERTY(Fact *androidUsePosixSerial READ androidUsePosixSerial CONSTANT)
    Q_PROPERTY(Fact *tiandituToken READ tiandituToken CONSTANT)
    Q_PROPERTY(Fact *mapboxToken READ mapboxToken CONSTANT)
    Q_PROPERTY(Fact *mapboxAccount READ mapboxAccount CONSTANT)
    Q_PROPERTY(Fact *mapboxStyle READ mapboxStyle CONSTANT)
    Q_PROPERTY(Fact *esriToken READ esriToken CONSTANT)
    Q_PROPERTY(Fact *customURL READ customURL CONSTANT)
    Q_PROPERTY(Fact *vworldToken READ vworldToken CONSTANT)
    Q_PROPERTY(Fact *openaipToken READ openaipToken CONSTANT)
    Q_PROPERTY(Fact *linzToken READ linzToken CONSTANT)
    Q_PROPERTY(Fact *followTarget READ followTarget CONSTANT)
    Q_PROPERTY(Fact *qLocaleLanguage READ qLocaleLanguage CONSTANT)
    Q_PROPERTY(Fact *clearSettingsNextBoot READ clearSettingsNextBoot CONSTANT)
    Q_PROPERTY(Fact *disableAllPersistence READ disableAllPersistence CONSTANT)
    Q_PROPERTY(Fact *firstRunPromptIdsShown READ firstRunPromptIdsShown CONSTANT)
    Q_PROPERTY(Fact *lastNotifiedStableVersion READ lastNotifiedStableVersion CONSTANT)
    Q_PROPERTY(Fact *favoriteParameters READ favoriteParameters CONSTANT)
    Q_PROPERTY(Fact *showAppLogTimestampAsElapsedTime READ showAppLogTimestampAsElapsedTime CONSTANT)

    Q_PROPERTY(QString missionSavePath READ missionSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString parameterSavePath READ parameterSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString telemetrySavePath READ telemetrySavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString logSavePath READ logSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString videoSavePath READ videoSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString photoSavePath READ photoSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString crashSavePath READ crashSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString mavlinkActionsSavePath READ mavlinkActionsSavePath NOTIFY savePathsChanged)
    Q_PROPERTY(QString settingsSavePath READ settingsSavePath NOTIFY savePathsChanged)

    Q_PROPERTY(QString planFileExtension MEMBER planFileExtension CONSTANT)
    Q_PROPERTY(QString waypointsFileExtension MEMBER waypointsFileExtension CONSTANT)
    Q_PROPERTY(QString parameterFileExtension MEMBER parameterFileExtension CONSTANT)
    Q_PROPERTY(QString telemetryFileExtension MEMBER telemetryFileExtension CONSTANT)
    Q_PROPERTY(QString kmlFileExtension MEMBER kmlFileExtension CONSTANT)
    Q_PROPERTY(QString shpFileExtension MEMBER shpFileExtension CONSTANT)
    Q_PROPERTY(QString logFileExtension MEMBER logFileExtension CONSTANT)
    Q_PROPERTY(QString tilesetFileExtension MEMBER tilesetFileExtension CONSTANT)
    Q_PROPERTY(QString settingsFileExtension MEMBER settingsFileExtension CONSTANT)

public:
    // With a parent, Qt deletes this object together with the parent; without one, the creator has
    // to delete it. The explicit keyword keeps a plain QObject pointer from being converted to
    // settings by accident.
    explicit AppSettings(QObject *parent = nullptr);

    // The save path joined with the folder name, when the save path is set and its folder exists;
    // otherwise the empty text. The subfolder itself need not exist. Every subsystem finds its
    // folder under the save path this way.
    static QString savePathSubdirectory(const QString &name);
    // The value as text, split at "," with empty parts dropped, each part a decimal integer (0 when
    // it is not a number).
    static QList<int> idListFromVariant(const QVariant &value);

    // Q_INVOKABLE makes the method callable from QML. For ids held in one text, idListFromVariant
    // above shows the reading rule: "3,,7" gives 3 and 7, while "3,x" gives 3 and 0.
    Q_INVOKABLE void firstRunPromptIdsMarkIdAsShown(int id);

    // This getter and the eight below keep no state: each asks savePathSubdirectory again, so a
    // changed save path shows at the next call. With an existing save path /data/app the result
    // here is /data/app/Missions, even while Missions is not there yet. Code that writes files has
    // to handle both an empty result and a missing last folder.
    QString missionSavePath() const { return savePathSubdirectory(QStringLiteral("Missions")); }
    QString parameterSavePath() const { return savePathSubdirectory(QStringLiteral("Parameters")); }
    QString telemetrySavePath() const { return savePathSubdirectory(QStringLiteral("Telemetry")); }
    QString logSavePath() const { return savePathSubdirectory(QStringLiteral("Logs")); }
    QString videoSavePath() const { return savePathSubdirectory(QStringLiteral("Video")); }
    QString photoSavePath() const { return savePathSubdirectory(QStringLiteral("Photo")); }
    // CrashLogs lies beside Logs and not inside it, because the helper joins the name directly to
    // the save path.
    QString crashSavePath() const { return savePathSubdirectory(QStringLiteral("CrashLogs")); }
    QString mavlinkActionsSavePath() const { return savePathSubdirectory(QStringLiteral("MavlinkActions")); }
    // The folder names in these getters are literals and are not taken from savePathFolders(). A
    // name changed in only one of the two places makes the getter point at a folder outside the
    // created set, and the result is still not empty, since the helper does not check the
    // subfolder.
    QString settingsSavePath() const { return savePathSubdirectory(QStringLiteral("Settings")); }

    // The folders created under the save path, in creation order.
    static const QStringList &savePathFolders();

    // The extensions have no leading dot, so the caller adds it: "survey" + "." +
    // planFileExtension gives "survey.plan". As const members they are fixed at construction,
    // which is what lets the MEMBER properties above be declared CONSTANT.
    const QString planFileExtension = QStringLiteral("plan");
    const QString waypointsFileExtension = QStringLiteral("waypoints");
    const QString parameterFileExtension = QStringLiteral("params");
    const QString telemetryFileExtension = QStringLiteral("tlog");
    const QString kmlFileExtension = QStringLiteral("kml");
    const QString shpFileExtension = QStringLiteral("shp");
    // Distinct from telemetryFileExtension: a file filter built from ulg does not match tlog
    // files, so the two are not interchangeable.
    const QString logFileExtension = QStringLiteral("ulg");
    const QString tilesetFileExtension = QStringLiteral("moxtiledb");
    const QString settingsFileExtension = QStringLiteral("settings");

    // The getters return SettingsFact pointers while the properties are declared as Fact pointers;
    // this works because a pointer to a derived class converts to its base. CONSTANT promises QML
    // that the pointer does not change during the life of the object, so a getter has to return
    // the same fact each time. Replacing the fact later would leave QML bindings on the old one.
    SettingsFact *preferredFirmwareClass();
    SettingsFact *preferredVehicleClass();
    SettingsFact *offlineEditingFirmwareClass();
    SettingsFact *offlineEditingVehicleClass();
    SettingsFact *offlineEditingCruiseSpeed();
    SettingsFact *offlineEditingHoverSpeed();
    SettingsFact *offlineEditingAscentSpeed();
    SettingsFact *offlineEditingDescentSpeed();
    SettingsFact *batteryPercentRemainingAnnounce();
    SettingsFact *defaultMissionItemAltitude();
    SettingsFact *audioMuted();
    SettingsFact *audioVolume();
    SettingsFact *virtualJoystick();
    SettingsFact *virtualJoystickAutoCenterThrottle();
    SettingsFact *virtualJoystickLeftHandedMode();
    SettingsFact *gstDebugLevel();
    SettingsFact *useChecklist();
    SettingsFact *enforceChecklist();
    SettingsFact *enableMultiVehiclePanel();
    SettingsFact *uiScalePercent();
    SettingsFact *indoorPalette();
    // The root that the folder getters depend on. It hands out the fact and not a checked path, so
    // code that needs an existing folder should go through savePathSubdirectory, which returns the
    // empty text when the save path is unset or absent.
    SettingsFact *savePath();
    SettingsFact *androidDontSaveToSDCard();
    SettingsFact *androidUsePosixSerial();
    SettingsFact *tiandituToken();
    SettingsFact *mapboxToken();
    SettingsFact *mapboxAccount();
    SettingsFact *mapboxStyle();
    SettingsFact *esriToken();
    SettingsFact *customURL();
    SettingsFact *vworldToken();
    SettingsFact *openaipToken();
    SettingsFact *linzToken();
    SettingsFact *followTarget();
    SettingsFact *qLocaleLanguage();
    SettingsFact *clearSettingsNextBoot();
    SettingsFact *disableAllPersistence();
    SettingsFact *firstRunPromptIdsShown();
    SettingsFact *lastNotifiedStableVersion();
    SettingsFact *favoriteParameters();
    SettingsFact *showAppLogTimestampAsElapsedTime();

signals:
    // Notifies for all nine folder properties at once. The getters compute their result afresh,
    // but a QML binding calls them again only after this signal, so it must follow each change
    // that alters a path. It carries no argument; receivers read the paths they need.
    void savePathsChanged();

private slots:
    // These slots take no argument, which lets them be connected to a signal that carries a new
    // value; the value itself does not reach them.
    void _indoorPaletteChanged();
    void _checkSavePathDirectories();
    void _qLocaleLanguageChanged();

private:
    void _restrictFirmwareClassEnums(const QList<int> &supportedClasses);
    void _fixUnsupportedFirmwareClass(SettingsFact *fact, const QList<int> &supportedClasses);
    void _applyPaletteTheme();
    void _buildLanguageEnum(SettingsFact *fact);

    // The fact pointers start as null, so a null member means that the fact has not been set yet.
    // Code inside the class must not dereference a member without making sure that it is set. A
    // new preference needs a property, a getter and a member here, under matching names.
    SettingsFact *_preferredFirmwareClassFact = nullptr;
    SettingsFact *_preferredVehicleClassFact = nullptr;
    SettingsFact *_offlineEditingFirmwareClassFact = nullptr;
    SettingsFact *_offlineEditingVehicleClassFact = nullptr;
    SettingsFact *_offlineEditingCruiseSpeedFact = nullptr;
    SettingsFact *_offlineEditingHoverSpeedFact = nullptr;
    SettingsFact *_offlineEditingAscentSpeedFact = nullptr;
    SettingsFact *_offlineEditingDescentSpeedFact = nullptr;
    SettingsFact *_batteryPercentRemainingAnnounceFact = nullptr;
    SettingsFact *_defaultMissionItemAltitudeFact = nullptr;
    SettingsFact *_audioMutedFact = nullptr;
    SettingsFact *_audioVolumeFact = nullptr;
    SettingsFact *_virtualJoystickFact = nullptr;
    SettingsFact *_virtualJoystickAutoCenterThrottleFact = nullptr;
    SettingsFact *_virtualJoystickLeftHandedModeFact = nullptr;
    SettingsFact *_gstDebugLevelFact = nullptr;
    SettingsFact *_useChecklistFact = nullptr;
    SettingsFact *_enforceChecklistFact = nullptr;
    SettingsFact *_enableMultiVehiclePanelFact = nullptr;
    SettingsFact *_uiScalePercentFact = nullptr;
    SettingsFact *_indoorPaletteFact = nullptr;
    SettingsFact *_savePathFact = nullptr;
    SettingsFact *_androidDontSaveToSDCardFact = nullptr;
    SettingsFact *_androidUsePosixSerialFact = nullptr;
    SettingsFact *_tiandituTokenFact = nullptr;
    SettingsFact *_mapboxTokenFact = nullptr;
    SettingsFact *_mapboxAccountFact = nullptr;
    SettingsFact *_mapboxStyleFact = nullptr;
    SettingsFact *_esriTokenFact = nullptr;
    SettingsFact *_customURLFact = nullptr;
    SettingsFact *_vworldTokenFact = nullptr;
    SettingsFact *_openaipTokenFact = nullptr;
    SettingsFact *_linzTokenFact = nullptr;
    SettingsFact *_followTargetFact = nullptr;
    SettingsFact *_qLocaleLanguageFact = nullptr;
    SettingsFact *_clearSettingsNextBootFact = nullptr;
    SettingsFact *_disableAllPersistenceFact = nullptr;
    SettingsFact *_firstRunPromptIdsShownFact = nullptr;
    SettingsFact *_lastNotifiedStableVersionFact = nullptr;
    SettingsFact *_favoriteParametersFact = nullptr;
    SettingsFact *_showAppLogTimestampAsElapsedTimeFact = nullptr;
};
