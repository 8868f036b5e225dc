/*
 * Holds the single settings manager, fills it with groups at start-up and adjusts setting metadata
 * while facts are being built. init() protects the store file, creates the units and app groups,
 * reads the override files into one map, creates the other groups and finally calls the core
 * plugin. From then on the map is only consulted: the SettingsFact constructor calls
 * adjustSettingMetaData, which applies the matching override and then lets the plugin have the
 * last word. The manager pointer is shared state behind a mutex, and the manager is destroyed with
 * the application object or by a guard at process exit.
 */
#include "SettingsManager.h"

#include "ADSBVehicleManagerSettings.h"
#include "APMMavlinkStreamRateSettings.h"
#include "AppSettings.h"
#include "AutoConnectSettings.h"
#include "BatteryIndicatorSettings.h"
#include "FactMetaData.h"
#include "FirmwareUpgradeSettings.h"
#include "FlightMapSettings.h"
#include "FlightModeSettings.h"
#include "FlyViewSettings.h"
#include "GPSCorrectionSettings.h"
#include "GimbalControllerSettings.h"
#include "JoystickManagerSettings.h"
#include "JsonParsing.h"
#include "LogManagerSettings.h"
#include "LogViewerSettings.h"
#include "MOXCorePlugin.h"
#include "MapsSettings.h"
#include "MavlinkActionsSettings.h"
#include "MavlinkSettings.h"
#include "NTRIPSettings.h"
#include "OfflineMapsSettings.h"
#include "PlanViewSettings.h"
#include "RTKSettings.h"
#include "RemoteIDSettings.h"
#include "SettingsGroup.h"
#include "UnitsSettings.h"
#include "VideoSettings.h"
#include "Viewer3DSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaProperty>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

MOX_LOGGING_CATEGORY(SettingsManagerLog, "Utilities.SettingsManager")

namespace SettingsManagerInstance {

// Guards the two variables below. It is not recursive, so code that holds it must neither call
// instance() nor delete a manager, since both lock it again.
QMutex mutex;
SettingsManager *manager = nullptr;
// Goes from false to true once and is not reset, so instance() cannot create a new manager during
// static destruction.
bool staticsDestroyed = false;

// Destroys a manager still alive at process exit and makes instance() give null from then on.
// Left to the system when the process goes through exit() with its application object still
// running (see the core plugin's exit guard): its QML scene still watches the settings.
struct ExitGuard
{
    ~ExitGuard()
    {
        // The pointer is taken out under the lock and deleted after the inner block ends, because
        // the manager's destructor locks the same mutex and would otherwise deadlock.
        SettingsManager *dying = nullptr;
        {
            const QMutexLocker locker(&mutex);
            staticsDestroyed = true;
            dying = manager;
            manager = nullptr;
        }
        if (!QCoreApplication::instance()) {
            delete dying;
        }
    }
};
// Defined after the mutex and the two variables, so it is destroyed before them and can still use
// them in its destructor.
const ExitGuard exitGuard;

} // namespace SettingsManagerInstance

SettingsManager::SettingsManager(QObject *parent)
    : QQmlPropertyMap(this, parent)
{
    qCDebug(SettingsManagerLog) << this;
}

SettingsManager::~SettingsManager()
{
    qCDebug(SettingsManagerLog) << this;
    const QMutexLocker locker(&SettingsManagerInstance::mutex);
    // The exit guard and the application handler clear the pointer before deleting, so by now it
    // may be null or name a newer manager, which must stay registered.
    if (SettingsManagerInstance::manager == this) {
        SettingsManagerInstance::manager = nullptr;
    }
}

SettingsManager *SettingsManager::instance()
{
    using namespace SettingsManagerInstance;
    // The lock is held through creation, so two threads asking at once get the same manager. The
    // constructor and _attachToApplication() run under it and must not call instance().
    QMutexLocker locker(&mutex);
    if (staticsDestroyed) {
        return nullptr;
    }
    if (!manager) {
        manager = new SettingsManager();
        manager->_attachToApplication();
    }
    return manager;
}

void SettingsManager::_attachToApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Called from instance() and again from init(). The flag keeps the second call from making a
    // second connection, and without an application object the flag stays false so that a later
    // call can still connect.
    if (_attachedToApplication || !app) {
        return;
    }
    _attachedToApplication = true;
    // The manager lives as long as the application object; a later request creates a new one.
    connect(app, &QObject::destroyed, this, [] {
        SettingsManager *dying = nullptr;
        {
            // Clearing the pointer before the delete means a concurrent instance() call cannot be
            // handed the dying manager. The lock is released first because the destructor takes
            // it.
            const QMutexLocker locker(&SettingsManagerInstance::mutex);
            dying = SettingsManagerInstance::manager;
            SettingsManagerInstance::manager = nullptr;
        }
        delete dying;
    });
}

void SettingsManager::init()
{
    // A second call must not run the code below, which would replace the group pointers that
    // callers may already hold.
    if (_initialized) {
        qCWarning(SettingsManagerLog) << "init called twice";
        return;
    }
    _initialized = true;
    // A manager asked for before the application object existed is tied to it now.
    _attachToApplication();

    // Runs before the first group is created, so the store file is already restricted when a
    // setting is first written.
    secureSettingsStore();

    // These two groups come before the override files because the folder of those files is found
    // through the app settings. Overrides are applied when a fact is constructed, so a fact built
    // before the files are read finds an empty map and keeps its built-in metadata.
    _unitsSettings = new UnitsSettings(this);
    _appSettings = new AppSettings(this);

    _loadSettingsFiles();

    // The unit preferences may be overridden too, so they are read only from here on: the App
    // metadata loaded above chooses its translators again now.
    _unitsPreferencesReady = true;
    for (FactMetaData *metaData : _appSettings->metaDataMap()) {
        metaData->setBuiltInTranslator();
    }

    // Created once the override map is filled, so facts that these groups build, now or on first
    // access, receive their overrides.
    _autoConnectSettings = new AutoConnectSettings(this);
    _batteryIndicatorSettings = new BatteryIndicatorSettings(this);
    _mavlinkActionsSettings = new MavlinkActionsSettings(this);
    _firmwareUpgradeSettings = new FirmwareUpgradeSettings(this);
    _flightMapSettings = new FlightMapSettings(this);
    _flightModeSettings = new FlightModeSettings(this);
    _flyViewSettings = new FlyViewSettings(this);
    _gimbalControllerSettings = new GimbalControllerSettings(this);
    _mapsSettings = new MapsSettings(this);
    _offlineMapsSettings = new OfflineMapsSettings(this);
    _planViewSettings = new PlanViewSettings(this);
    _remoteIDSettings = new RemoteIDSettings(this);
    _rtkSettings = new RTKSettings(this);
    _gpsCorrectionSettings = new GPSCorrectionSettings(this);
    _ntripSettings = new NTRIPSettings(this);
    _videoSettings = new VideoSettings(this);
    _mavlinkSettings = new MavlinkSettings(this);
    _joystickManagerSettings = new JoystickManagerSettings(this);
    _logManagerSettings = new LogManagerSettings(this);
    _logViewerSettings = new LogViewerSettings(this);
    _viewer3DSettings = new Viewer3DSettings(this);
    _adsbVehicleManagerSettings = new ADSBVehicleManagerSettings(this);
    _apmMavlinkStreamRateSettings = new APMMavlinkStreamRateSettings(this);

    // Comes last so that the plugin finds each built-in accessor set and can register its own
    // groups on the manager it is given.
    _corePluginSettingsGroupsCreated();
}

// ---------------------------------------------------------------------------------------------
// Settings store protection

void SettingsManager::secureSettingsStore()
{
    const QSettings settings;
    // Custom formats registered with QSettings are left alone; only the two standard formats are
    // handled.
    if (settings.format() != QSettings::NativeFormat && settings.format() != QSettings::IniFormat) {
        return;
    }
    const QString fileName = settings.fileName();
    // Without an absolute path there is no known file to restrict, so the function ends before
    // touching the file system.
    if (fileName.isEmpty() || !QDir::isAbsolutePath(fileName)) {
        return;
    }
    const QFileInfo fileInfo(fileName);
    const QString folder = fileInfo.absolutePath();

    // The store's own folder (named after the organisation) is made owner-only; the shared
    // configuration folder above it is left as the user has it.
    const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // mkpath also succeeds when the folder already exists, so repeated calls pass through here.
    if (!QDir().mkpath(folder)) {
        qCWarning(SettingsManagerLog) << "Unable to create the settings folder" << folder;
        return;
    }
    // If the store file lies directly in the shared configuration folder, the two paths are equal
    // and the folder's permissions are not changed.
    if (QDir(folder) != QDir(configRoot)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    if (!fileInfo.exists()) {
        QFile file(fileName);
        // Created empty with owner-only permissions before anything secret is written to it; the
        // store keeps a file's permissions when it rewrites it.
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            qCWarning(SettingsManagerLog) << "Unable to create the settings file" << fileName << file.errorString();
            return;
        }
        file.close();
    }
    // Also reached for a file that existed beforehand, so one readable by others, such as mode
    // 0644, becomes 0600. A failure is only logged and start-up goes on.
    if (!QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(SettingsManagerLog) << "Unable to restrict the permissions of the settings file" << fileName;
    }
}

// The group is part of the decision, not just the name: mapboxToken is secret with an empty group
// but not under Video. A new setting that holds a credential has to be added here for
// _applyOverride to hide its value in the log.
bool SettingsManager::isSecretSetting(const QString &settingsGroup, const QString &name)
{
    static const QStringList appSecrets = {
        QStringLiteral("tiandituToken"), QStringLiteral("mapboxToken"), QStringLiteral("esriToken"),
        QStringLiteral("vworldToken"), QStringLiteral("openaipToken"), QStringLiteral("linzToken"), QStringLiteral("customURL"),
    };
    if (settingsGroup.isEmpty()) {
        return appSecrets.contains(name);
    }
    if (settingsGroup == QLatin1String("NTRIP")) {
        return name == QLatin1String("ntripPassword") || name == QLatin1String("ntripUsername");
    }
    if (settingsGroup == QLatin1String("Video")) {
        return name == QLatin1String("rtspUrl") || name == QLatin1String("tcpUrl") || name == QLatin1String("udpUrl");
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Override files

void SettingsManager::_loadSettingsFiles()
{
    // Without app settings the folder name is empty, which is handled like a missing folder: a
    // warning is logged and the override map stays empty.
    const QString folder = _appSettings ? AppSettings::savePathSubdirectory(QStringLiteral("Settings")) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        qCWarning(SettingsManagerLog).noquote() << "Settings directory does not exist:" << QFileInfo(folder).absoluteFilePath();
        return;
    }

    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
        { "groups", QJsonValue::Object, true },
    };

    const QDir dir(folder);
    // The order matters because a later file wins over an earlier one. Sorting ignores case, so
    // a.settings is read before B.settings.
    const QFileInfoList files = dir.entryInfoList({ QStringLiteral("*.%1").arg(QStringLiteral("settings")) }, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fileInfo : files) {
        const QString path = fileInfo.absoluteFilePath();
        qCDebug(SettingsManagerLog) << "Loading settings file:" << path;

        QString errorString;
        QByteArray bytes;
        {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                bytes = file.readAll();
            } else {
                errorString = file.errorString();
            }
        }
        QJsonDocument doc;
        // When the file could not be opened, parsing is skipped so that the warning shows the file
        // error. A file that opens but is empty goes to the parser. Either kind of failure skips
        // this file only, and the remaining files are still read.
        if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJson(bytes, doc, errorString)) {
            qCWarning(SettingsManagerLog).noquote() << "Failed to load settings file:" << path << errorString;
            continue;
        }
        // A document whose root is not an object, such as an array, gives an empty object here,
        // and the checks below then work on that.
        const QJsonObject root = doc.object();
        int version = 0;
        if (!JsonParsing::validateFileHeader(root, QStringLiteral("Settings"), version, errorString)) {
            qCWarning(SettingsManagerLog).noquote() << "Settings file failed validation:" << path << errorString;
            continue;
        }
        if (!JsonParsing::validateKeys(root, rootKeys, errorString)) {
            qCWarning(SettingsManagerLog).noquote() << "Settings file incorrect format:" << path << errorString;
            continue;
        }

        const QJsonObject groups = root.value(QLatin1String("groups")).toObject();
        // The nesting is group, then setting, then the object with its metadata keys. Group keys
        // are matched against the settings-store group, so top-level settings are listed under an
        // empty key. A malformed group or setting is skipped without losing its neighbours.
        for (auto groupIt = groups.constBegin(); groupIt != groups.constEnd(); ++groupIt) {
            qCDebug(SettingsManagerLog) << "  Loading settings group:" << groupIt.key();
            if (!groupIt.value().isObject()) {
                qCWarning(SettingsManagerLog).noquote() << "Settings file incorrect format, group is not an object:" << path << groupIt.key();
                continue;
            }
            const QJsonObject settings = groupIt.value().toObject();
            for (auto settingIt = settings.constBegin(); settingIt != settings.constEnd(); ++settingIt) {
                qCDebug(SettingsManagerLog) << "  Loading settings:" << groupIt.key() << settingIt.key();
                if (!settingIt.value().isObject()) {
                    qCWarning(SettingsManagerLog).noquote() << "Settings file incorrect format, setting is not an object:" << path << groupIt.key() << settingIt.key();
                    continue;
                }
                // The whole object is replaced, not merged. If a.settings gives a setting {"min":
                // 1} and b.settings gives the same setting {"max": 5}, only {"max": 5} remains and
                // the minimum comes from the built-in metadata.
                _settingsFileOverrides[groupIt.key()][settingIt.key()] = settingIt.value().toObject();
            }
        }
    }
}

void SettingsManager::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Set first so that the caller gets a defined result on every path, including the one where no
    // manager exists and the metadata stays as it was.
    visible = true;
    SettingsManager *manager = instance();
    if (!manager) {
        qCWarning(SettingsManagerLog) << "SettingsManager instance not available";
        return;
    }
    // The override goes first, so the plugin sees the overridden metadata and visibility and can
    // still change both.
    manager->_applyOverride(settingsGroup, metaData, visible);
    _corePluginAdjustSettingMetaData(settingsGroup, metaData, visible);
}

void SettingsManager::_applyOverride(const QString &settingsGroup, FactMetaData &metaData, bool &visible) const
{
    // Lookups use constFind, which does not insert missing keys. A setting without an override
    // leaves here with its metadata and visibility untouched.
    const auto groupIt = _settingsFileOverrides.constFind(settingsGroup);
    if (groupIt == _settingsFileOverrides.constEnd()) {
        return;
    }
    const auto settingIt = groupIt->constFind(metaData.name());
    if (settingIt == groupIt->constEnd()) {
        return;
    }

    const QString name = metaData.name();
    const bool secret = isSecretSetting(settingsGroup, name);
    // Replaces a secret value by a fixed text in the log lines for the default and the forced
    // value; the value that is applied is not affected.
    const auto shown = [secret](const QVariant &value) { return secret ? QVariant(QStringLiteral("<hidden>")) : value; };

    QJsonObject override = *settingIt;
    // Name and type come from the setting itself and replace whatever the file says, so an
    // override cannot rename a setting or change its type, and its values are parsed as the
    // setting's own type.
    override[QLatin1String("name")] = name;
    override[QLatin1String("type")] = FactMetaData::typeToString(metaData.type());
    qCDebug(SettingsManagerLog) << "Applying settings file override for" << settingsGroup << name;

    QJsonObject metaDataJson = override;
    // These two keys are instructions for this method, not metadata, so they are kept out of the
    // object given to the parser and read from override further down.
    metaDataJson.remove(QLatin1String("visible"));
    metaDataJson.remove(QLatin1String("forceRawValue"));
    // A scratch object without a parent that only carries the parsed values. It is owned here, so
    // each return below has to delete it first.
    FactMetaData *temp = FactMetaData::createFromJsonObject(metaDataJson, {}, nullptr);

    // A forced value already hides the setting, so the pair is refused. The check comes before the
    // first change to metaData, so the whole override is dropped, including keys such as min or
    // default.
    if (override.contains(QLatin1String("forceRawValue")) && override.contains(QLatin1String("visible"))) {
        qCWarning(SettingsManagerLog) << "Ignoring settings file override which combines 'forceRawValue' and 'visible' keys:" << settingsGroup << name;
        delete temp;
        return;
    }
    // The name was put into the JSON above, so a different name in the result is taken as the sign
    // that parsing failed.
    if (temp->name() != name) {
        qCWarning(SettingsManagerLog) << "Ignoring settings file override which failed validation:" << settingsGroup << name;
        delete temp;
        return;
    }

    // Walks the keys present in the override and not the fields of temp, because temp also holds
    // initial values for fields the file does not mention, and copying those would wipe the
    // setting's own. The name and type keys match no branch and are passed over.
    for (auto it = metaDataJson.constBegin(); it != metaDataJson.constEnd(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("default")) {
            qCDebug(SettingsManagerLog) << "  Setting default to" << shown(temp->rawDefaultValue());
            // If temp ended up without a default, the setting keeps the one it had.
            if (temp->defaultValueAvailable()) {
                metaData.setRawDefaultValue(temp->rawDefaultValue());
            }
        } else if (key == QLatin1String("min")) {
            qCDebug(SettingsManagerLog) << "  Setting min to" << temp->rawMin();
            metaData.setRawMin(temp->rawMin());
        } else if (key == QLatin1String("max")) {
            qCDebug(SettingsManagerLog) << "  Setting max to" << temp->rawMax();
            metaData.setRawMax(temp->rawMax());
        } else if (key == QLatin1String("decimalPlaces")) {
            qCDebug(SettingsManagerLog) << "  Setting decimalPlaces to" << temp->decimalPlaces();
            metaData.setDecimalPlaces(temp->decimalPlaces());
        } else if (key == QLatin1String("enumValues")) {
            qCDebug(SettingsManagerLog) << "  Setting enumInfo to" << temp->enumStrings() << temp->enumValues();
            // An empty list does not clear the existing choices.
            if (!temp->enumStrings().isEmpty()) {
                metaData.setEnumInfo(temp->enumStrings(), temp->enumValues());
            }
        } else if (key == QLatin1String("bitmask")) {
            qCDebug(SettingsManagerLog) << "  Setting bitmaskInfo to" << temp->bitmaskStrings() << temp->bitmaskValues();
            metaData.setBitmaskInfo(temp->bitmaskStrings(), temp->bitmaskValues());
        } else if (key == QLatin1String("longDesc")) {
            qCDebug(SettingsManagerLog) << "  Setting longDesc to" << temp->longDescription();
            metaData.setLongDescription(temp->longDescription());
        } else if (key == QLatin1String("shortDesc")) {
            qCDebug(SettingsManagerLog) << "  Setting shortDesc to" << temp->shortDescription();
            metaData.setShortDescription(temp->shortDescription());
        }
    }

    // Handled after the loop so that a forced value beats a default given in the same override. It
    // is stored as the default and the setting is hidden, which makes the SettingsFact constructor
    // take the default and ignore the store. With 5 stored and 10 forced, the fact starts at 10 if
    // the plugin changes nothing, and the stored 5 stays because loading is silent.
    if (override.contains(QLatin1String("forceRawValue"))) {
        const QVariant forced = override.value(QLatin1String("forceRawValue")).toVariant();
        qCDebug(SettingsManagerLog) << "  Setting forceRawValue to" << shown(forced);
        QVariant typedValue;
        QString errorString;
        // Only conversion to the setting's type is asked for, so limits are not the criterion
        // here. If conversion fails, the value is used in the form the JSON gave it.
        if (metaData.convertAndValidateRaw(forced, true /* convertOnly */, typedValue, errorString)) {
            metaData.setRawDefaultValue(typedValue);
        } else {
            metaData.setRawDefaultValue(forced);
        }
        visible = false;
    }

    if (override.contains(QLatin1String("visible"))) {
        const QJsonValue value = override.value(QLatin1String("visible"));
        qCDebug(SettingsManagerLog) << "  Setting visibility to" << value;
        // Anything but a JSON boolean hides the setting: true shows it, while 1 or "true" gives
        // false. Hiding also means that the fact loads its default and not the stored value.
        visible = value.isBool() ? value.toBool() : false;
    }

    delete temp;
}

// ---------------------------------------------------------------------------------------------
// Core plugin hooks

bool SettingsManager::corePluginSettingsGroupVisible(const QString &groupName)
{
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    // Without a core plugin, groups start out visible.
    return plugin ? plugin->settingsGroupVisible(groupName) : true;
}

void SettingsManager::_corePluginAdjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    if (MOXCorePlugin *plugin = MOXCorePlugin::instance()) {
        plugin->adjustSettingMetaData(settingsGroup, metaData, visible);
    }
}

void SettingsManager::_corePluginSettingsGroupsCreated()
{
    if (MOXCorePlugin *plugin = MOXCorePlugin::instance()) {
        plugin->settingsGroupsCreated(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Custom groups

void SettingsManager::registerCustomSettingsGroup(const QString &accessorName, SettingsGroup *group)
{
    // The name must start with a lower-case letter or an underscore, as QML property names cannot
    // start with a capital: myGroup passes, MyGroup and 2nd do not.
    static const QRegularExpression validName(QStringLiteral("^[a-z_][A-Za-z0-9_]*$"));
    if (!group || !validName.match(accessorName).hasMatch()) {
        qCWarning(SettingsManagerLog) << "registerCustomSettingsGroup: invalid accessor name or null group" << accessorName;
        // Deleting null does nothing, so this line serves both the bad name and the null group.
        delete group;
        return;
    }
    if (contains(accessorName)) {
        qCWarning(SettingsManagerLog) << "registerCustomSettingsGroup: accessor already registered" << accessorName;
        // Registering the same group again under its name must not delete it, since the map still
        // refers to that object. Only a different group competing for the name is deleted.
        if (value(accessorName).value<QObject *>() != group) {
            delete group;
        }
        return;
    }
    // Built-in accessors are declared properties and not map entries, so contains() above does not
    // report them. Inherited properties are found too, so objectName is refused just like
    // videoSettings.
    if (SettingsManager::staticMetaObject.indexOfProperty(accessorName.toUtf8().constData()) >= 0) {
        qCWarning(SettingsManagerLog) << "registerCustomSettingsGroup: accessor collides with a built-in settings group" << accessorName;
        delete group;
        return;
    }
    // As a child, the group is deleted together with the manager.
    group->setParent(this);
    // Stored as a QObject pointer, the same type the duplicate check above reads back; with
    // another type that comparison would not be reliable.
    insert(accessorName, QVariant::fromValue(static_cast<QObject *>(group)));
    qCDebug(SettingsManagerLog) << "Registered custom settings group" << accessorName;
}
