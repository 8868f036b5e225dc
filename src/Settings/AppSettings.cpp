/*
 * Hands out the application-wide settings facts and keeps dependent state in step with them. Most
 * getters just cache a fact; those for the palette and the language also connect a change handler.
 * The constructor narrows the firmware choices, applies the theme, settles the save path and then
 * links the preferred classes to the offline editing ones, and the order of these steps matters.
 * The save folders are made at construction and again after a save path change.
 */
#include "AppSettings.h"

#include "MOXFileHelper.h"
#include "MOXPalette.h"
#include "MOXStaticTables.h"
#include "SettingsManager.h"
#include "SettingsProviders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>

MOX_LOGGING_CATEGORY(AppSettingsLog, "Settings.AppSettings")

namespace AppSettingsLanguages {

// Pairs the number stored in the language fact with the label shown for it. The label has to go
// through QString::fromUtf8.
struct Language
{
    int value;
    const char *text;  // UTF-8
};

// The languages offered, in order; the first row is the system language.
const Language table[] = {
    { 0, "System" },
    { 25, "Azerbaijani (Azerbaijani)" },
    { 45, "\u0431\u044A\u043B\u0433\u0430\u0440\u0441\u043A\u0438 (Bulgarian)" },
    { 58, "\u4E2D\u6587 (Chinese)" },
    { 72, "Nederlands (Dutch)" },
    { 75, "English" },
    { 84, "Suomi (Finnish)" },
    { 85, "Fran\u00E7ais (French)" },
    { 94, "Deutsche (German)" },
    { 96, "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC (Greek)" },
    { 103, "\u05E2\u05D1\u05E8\u05D9\u05EA (Hebrew)" },
    { 119, "Italiano (Italian)" },
    { 120, "\u65E5\u672C\u8A9E (Japanese)" },
    { 142, "\uD55C\uAD6D\uC5B4 (Korean)" },
    { 209, "Norsk (Norwegian)" },
    { 230, "Polskie (Polish)" },
    { 231, "Portugu\u00EAs (Portuguese)" },
    { 239, "P\u0443\u0441\u0441\u043A\u0438\u0439 (Russian)" },
    { 270, "Espa\u00F1ol (Spanish)" },
    { 275, "Svenska (Swedish)" },
    { 298, "T\u00FCrk (Turkish)" },
};

// The cast loses nothing for the table's values, the largest of which is 298.
bool isReleased(int language)
{
    return MOXStaticTables::releasedLanguages.contains(static_cast<quint16>(language));
}

// A language belongs in this list or in the released one, not in both: _buildLanguageEnum tests
// them in separate passes and would add it twice.
bool isPartial(int language)
{
    return MOXStaticTables::partialLanguages.contains(static_cast<quint16>(language));
}

} // namespace AppSettingsLanguages

AppSettings::AppSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("App"), QString(), parent)
{
    const QList<int> supportedClasses = SettingsProviders::supportedFirmwareClasses();
    // The enums are cut down before the stored values are checked, because the last fallback in
    // _fixUnsupportedFirmwareClass takes the first enum value that is left.
    _restrictFirmwareClassEnums(supportedClasses);
    _fixUnsupportedFirmwareClass(preferredFirmwareClass(), supportedClasses);
    _fixUnsupportedFirmwareClass(offlineEditingFirmwareClass(), supportedClasses);

    // Called for its side effect of creating the fact and connecting its handler. The signal
    // reports later changes but not the starting value, so the theme is applied by hand next.
    indoorPalette();
    _applyPaletteTheme();

    SettingsFact *savePathFact = savePath();
    // A path is filled in just when both the value and its default are empty. An empty value
    // beside a non-empty default stays empty.
    if (savePathFact->rawValue().toString().isEmpty() && savePathFact->metaData()->rawDefaultValue().toString().isEmpty()) {
        // A simple boot test gets the temporary folder, which keeps it from writing to the user's
        // documents.
        const QString base = SettingsProviders::runningSimpleBootTest()
                                 ? QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                                 : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Set before the connections below exist, so this first value does not emit
        // savePathsChanged. With an application name of Demo the path ends in /Demo.
        savePathFact->setRawValue(QDir(base).filePath(QCoreApplication::applicationName()));
    }
    // The folders exist before anyone hears of the new save path.
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::_checkSavePathDirectories);
    // Direct connections to one signal run in the order they were made, so this one has to stay
    // after the directory check.
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::savePathsChanged);
    // Needed because the path set or loaded above did not pass through the connection.
    _checkSavePathDirectories();

    // The copy goes one way: a change of the offline class leaves the preferred one alone. A
    // preferred value of 0 is not copied, so the offline choice is kept. Connecting after the
    // repairs above keeps a repaired preferred class from overwriting the offline one.
    connect(preferredFirmwareClass(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        if (value.toUInt() != 0) {
            offlineEditingFirmwareClass()->setRawValue(value);
        }
    });
    // The vehicle class follows the same rule: 2 is copied to the offline class, 0 leaves it as it
    // was.
    connect(preferredVehicleClass(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        if (value.toUInt() != 0) {
            offlineEditingVehicleClass()->setRawValue(value);
        }
    });
}

// Works on the metadata by name, so it does not need the two facts to have been created.
void AppSettings::_restrictFirmwareClassEnums(const QList<int> &supportedClasses)
{
    for (const QString &name : { QStringLiteral("preferredFirmwareClass"), QStringLiteral("offlineEditingFirmwareClass") }) {
        FactMetaData *metaData = _metaDataFor(name);
        if (!metaData) {
            qCWarning(AppSettingsLog) << "Missing metadata for fact" << name;
            // One missing entry is logged and skipped, so the other name is still handled.
            continue;
        }
        // The loop runs over its own copy of the list, since removeEnumInfo changes the metadata's
        // enum while the loop is going.
        const QVariantList values = metaData->enumValues();
        for (const QVariant &value : values) {
            if (!supportedClasses.contains(static_cast<int>(value.toUInt()))) {
                metaData->removeEnumInfo(value);
            }
        }
    }
}

// Keeps a supported value, else takes the default if that is supported, else the first enum value.
// With 3 and 12 supported, a stored 5 becomes 12 if the default is 12; with a default of 7 it
// becomes the first value left in the enum. If the enum is empty too, the value stays unchanged.
void AppSettings::_fixUnsupportedFirmwareClass(SettingsFact *fact, const QList<int> &supportedClasses)
{
    if (supportedClasses.contains(static_cast<int>(fact->rawValue().toUInt()))) {
        return;
    }
    FactMetaData *metaData = fact->metaData();
    if (metaData->defaultValueAvailable() && supportedClasses.contains(static_cast<int>(metaData->rawDefaultValue().toUInt()))) {
        fact->setRawValue(metaData->rawDefaultValue());
    } else if (!metaData->enumValues().isEmpty()) {
        fact->setRawValue(metaData->enumValues().constFirst());
    }
}

// The theme is global to MOXPalette, so the palette fact decides it for the whole application and
// not for one view.
void AppSettings::_applyPaletteTheme()
{
    MOXPalette::setGlobalTheme(indoorPalette()->rawValue().toBool() ? MOXPalette::Dark : MOXPalette::Light);
}

void AppSettings::_indoorPaletteChanged()
{
    _applyPaletteTheme();
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &AppSettings::savePathFolders()
{
    static const QStringList folders = {
        QStringLiteral("Parameters"), QStringLiteral("Telemetry"), QStringLiteral("Missions"), QStringLiteral("Logs"),
        QStringLiteral("Video"), QStringLiteral("Photo"), QStringLiteral("CrashLogs"), QStringLiteral("MavlinkActions"),
        QStringLiteral("Settings"),
    };
    return folders;
}

void AppSettings::_checkSavePathDirectories()
{
    const QString savePathText = savePath()->rawValue().toString();
    // An empty save path means no folder: nothing is created (least of all in the working folder).
    if (savePathText.isEmpty()) {
        return;
    }
    QDir saveDir(savePathText);
    // mkpath also creates missing parent folders. If it fails, for example because a file has that
    // name, no subfolder is attempted.
    if (!saveDir.exists() && !QDir().mkpath(savePathText)) {
        return;
    }
    for (const QString &folder : savePathFolders()) {
        MOXFileHelper::ensureDirectoryExists(MOXFileHelper::joinPath(savePathText, folder));
    }
}

// Returns an empty string if the settings are not available yet, or if the save path is empty or
// not an existing folder, so callers have to test the result. The name is not compared with
// savePathFolders, and the subfolder itself is not checked for existence.
QString AppSettings::savePathSubdirectory(const QString &name)
{
    SettingsManager *manager = SettingsManager::instance();
    AppSettings *appSettings = manager ? manager->appSettings() : nullptr;
    if (!appSettings) {
        return QString();
    }
    const QString savePathText = appSettings->savePath()->rawValue().toString();
    if (savePathText.isEmpty() || !QFileInfo(savePathText).isDir()) {
        return QString();
    }
    return MOXFileHelper::joinPath(savePathText, name);
}

// Reads a comma-separated list: "3,7" gives 3 and 7, and "3,,7" gives the same because empty parts
// are skipped. Empty text gives an empty list, and a part that is not a number becomes 0.
QList<int> AppSettings::idListFromVariant(const QVariant &value)
{
    QList<int> ids;
    const QStringList parts = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        ids << part.toInt();
    }
    return ids;
}

// Appends the id and writes the whole list back as text: "3,7" with id 9 becomes "3,7,9". An id
// already present returns early, so the fact is not written again.
void AppSettings::firstRunPromptIdsMarkIdAsShown(int id)
{
    QList<int> ids = idListFromVariant(firstRunPromptIdsShown()->rawValue());
    if (ids.contains(id)) {
        return;
    }
    ids << id;
    QStringList texts;
    // as_const keeps the range loop from detaching the list, which would copy it if it were
    // shared.
    for (const int shownId : std::as_const(ids)) {
        texts << QString::number(shownId);
    }
    firstRunPromptIdsShown()->setRawValue(texts.join(QLatin1Char(',')));
}

void AppSettings::_qLocaleLanguageChanged()
{
    SettingsProviders::reloadLanguage();
}

// Offers the languages in four groups: the system language, released, partial, and the rest marked
// as test only. Each group is a separate pass over the table, so table order holds within it.
// Strings and values are appended in pairs, because setEnumInfo gets them as two parallel lists.
void AppSettings::_buildLanguageEnum(SettingsFact *fact)
{
    using namespace AppSettingsLanguages;
    QStringList strings;
    QVariantList values;
    // The system row goes in without a status check; the passes below skip value 0 so that it is
    // not added again.
    strings << QString::fromUtf8(table[0].text);
    values << QVariant(static_cast<uint>(table[0].value));
    for (const Language &language : table) {
        if (language.value != 0 && isReleased(language.value)) {
            strings << QString::fromUtf8(language.text);
            values << QVariant(static_cast<uint>(language.value));
        }
    }
    for (const Language &language : table) {
        if (language.value != 0 && isPartial(language.value)) {
            // The suffix is translated at the moment the enum is built, so the label keeps the
            // wording of that moment.
            strings << QString::fromUtf8(language.text) + tr(" (Partial)");
            values << QVariant(static_cast<uint>(language.value));
        }
    }
    for (const Language &language : table) {
        // Catches the rows the two passes above left out, so a table row is not lost for lack of a
        // status.
        if (language.value != 0 && !isReleased(language.value) && !isPartial(language.value)) {
            strings << QString::fromUtf8(language.text) + tr(" (Test Only)");
            values << QVariant(static_cast<uint>(language.value));
        }
    }
    fact->metaData()->setEnumInfo(strings, values);
    // A stored number without a table row, say 999, falls back to 0, the system language.
    if (!values.contains(QVariant(fact->rawValue().toUInt()))) {
        fact->setRawValue(0);
    }
}

SettingsFact *AppSettings::preferredFirmwareClass()
{
    return _cachedSettingsFact(_preferredFirmwareClassFact, QStringLiteral("preferredFirmwareClass"));
}

SettingsFact *AppSettings::preferredVehicleClass()
{
    return _cachedSettingsFact(_preferredVehicleClassFact, QStringLiteral("preferredVehicleClass"));
}

SettingsFact *AppSettings::offlineEditingFirmwareClass()
{
    return _cachedSettingsFact(_offlineEditingFirmwareClassFact, QStringLiteral("offlineEditingFirmwareClass"));
}

SettingsFact *AppSettings::offlineEditingVehicleClass()
{
    return _cachedSettingsFact(_offlineEditingVehicleClassFact, QStringLiteral("offlineEditingVehicleClass"));
}

// Apart from indoorPalette and qLocaleLanguage, the getters from here on attach nothing to their
// fact; any reaction to a change has to be connected elsewhere, as the constructor does for
// savePath.
SettingsFact *AppSettings::offlineEditingCruiseSpeed()
{
    return _cachedSettingsFact(_offlineEditingCruiseSpeedFact, QStringLiteral("offlineEditingCruiseSpeed"));
}

SettingsFact *AppSettings::offlineEditingHoverSpeed()
{
    return _cachedSettingsFact(_offlineEditingHoverSpeedFact, QStringLiteral("offlineEditingHoverSpeed"));
}

SettingsFact *AppSettings::offlineEditingAscentSpeed()
{
    return _cachedSettingsFact(_offlineEditingAscentSpeedFact, QStringLiteral("offlineEditingAscentSpeed"));
}

SettingsFact *AppSettings::offlineEditingDescentSpeed()
{
    return _cachedSettingsFact(_offlineEditingDescentSpeedFact, QStringLiteral("offlineEditingDescentSpeed"));
}

SettingsFact *AppSettings::batteryPercentRemainingAnnounce()
{
    return _cachedSettingsFact(_batteryPercentRemainingAnnounceFact, QStringLiteral("batteryPercentRemainingAnnounce"));
}

SettingsFact *AppSettings::defaultMissionItemAltitude()
{
    return _cachedSettingsFact(_defaultMissionItemAltitudeFact, QStringLiteral("defaultMissionItemAltitude"));
}

SettingsFact *AppSettings::audioMuted()
{
    return _cachedSettingsFact(_audioMutedFact, QStringLiteral("audioMuted"));
}

SettingsFact *AppSettings::audioVolume()
{
    return _cachedSettingsFact(_audioVolumeFact, QStringLiteral("audioVolume"));
}

SettingsFact *AppSettings::virtualJoystick()
{
    return _cachedSettingsFact(_virtualJoystickFact, QStringLiteral("virtualJoystick"));
}

SettingsFact *AppSettings::virtualJoystickAutoCenterThrottle()
{
    return _cachedSettingsFact(_virtualJoystickAutoCenterThrottleFact, QStringLiteral("virtualJoystickAutoCenterThrottle"));
}

SettingsFact *AppSettings::virtualJoystickLeftHandedMode()
{
    return _cachedSettingsFact(_virtualJoystickLeftHandedModeFact, QStringLiteral("virtualJoystickLeftHandedMode"));
}

SettingsFact *AppSettings::gstDebugLevel()
{
    return _cachedSettingsFact(_gstDebugLevelFact, QStringLiteral("gstDebugLevel"));
}

SettingsFact *AppSettings::useChecklist()
{
    return _cachedSettingsFact(_useChecklistFact, QStringLiteral("useChecklist"));
}

SettingsFact *AppSettings::enforceChecklist()
{
    return _cachedSettingsFact(_enforceChecklistFact, QStringLiteral("enforceChecklist"));
}

SettingsFact *AppSettings::enableMultiVehiclePanel()
{
    return _cachedSettingsFact(_enableMultiVehiclePanelFact, QStringLiteral("enableMultiVehiclePanel"));
}

SettingsFact *AppSettings::uiScalePercent()
{
    return _cachedSettingsFact(_uiScalePercentFact, QStringLiteral("uiScalePercent"));
}

// Creates the fact itself so that the handler is connected once, at creation. Connecting on each
// call would apply the theme several times per change.
SettingsFact *AppSettings::indoorPalette()
{
    if (!_indoorPaletteFact) {
        _indoorPaletteFact = _createSettingsFact(QStringLiteral("indoorPalette"));
        connect(_indoorPaletteFact, &Fact::rawValueChanged, this, &AppSettings::_indoorPaletteChanged);
    }
    return _indoorPaletteFact;
}

SettingsFact *AppSettings::savePath()
{
    return _cachedSettingsFact(_savePathFact, QStringLiteral("savePath"));
}

SettingsFact *AppSettings::androidDontSaveToSDCard()
{
    return _cachedSettingsFact(_androidDontSaveToSDCardFact, QStringLiteral("androidDontSaveToSDCard"));
}

SettingsFact *AppSettings::androidUsePosixSerial()
{
    return _cachedSettingsFact(_androidUsePosixSerialFact, QStringLiteral("androidUsePosixSerial"));
}

SettingsFact *AppSettings::tiandituToken()
{
    return _cachedSettingsFact(_tiandituTokenFact, QStringLiteral("tiandituToken"));
}

SettingsFact *AppSettings::mapboxToken()
{
    return _cachedSettingsFact(_mapboxTokenFact, QStringLiteral("mapboxToken"));
}

SettingsFact *AppSettings::mapboxAccount()
{
    return _cachedSettingsFact(_mapboxAccountFact, QStringLiteral("mapboxAccount"));
}

SettingsFact *AppSettings::mapboxStyle()
{
    return _cachedSettingsFact(_mapboxStyleFact, QStringLiteral("mapboxStyle"));
}

SettingsFact *AppSettings::esriToken()
{
    return _cachedSettingsFact(_esriTokenFact, QStringLiteral("esriToken"));
}

SettingsFact *AppSettings::customURL()
{
    return _cachedSettingsFact(_customURLFact, QStringLiteral("customURL"));
}

SettingsFact *AppSettings::vworldToken()
{
    return _cachedSettingsFact(_vworldTokenFact, QStringLiteral("vworldToken"));
}

SettingsFact *AppSettings::openaipToken()
{
    return _cachedSettingsFact(_openaipTokenFact, QStringLiteral("openaipToken"));
}

SettingsFact *AppSettings::linzToken()
{
    return _cachedSettingsFact(_linzTokenFact, QStringLiteral("linzToken"));
}

SettingsFact *AppSettings::followTarget()
{
    return _cachedSettingsFact(_followTargetFact, QStringLiteral("followTarget"));
}

SettingsFact *AppSettings::qLocaleLanguage()
{
    if (!_qLocaleLanguageFact) {
        // The member is set before the enum is built. The build can reset the value and so trigger
        // the handler connected below, and a call to this getter from there then finds the fact
        // instead of creating a second one.
        _qLocaleLanguageFact = _createSettingsFact(QStringLiteral("qLocaleLanguage"));
        connect(_qLocaleLanguageFact, &Fact::rawValueChanged, this, &AppSettings::_qLocaleLanguageChanged);
        _buildLanguageEnum(_qLocaleLanguageFact);
    }
    return _qLocaleLanguageFact;
}

SettingsFact *AppSettings::clearSettingsNextBoot()
{
    return _cachedSettingsFact(_clearSettingsNextBootFact, QStringLiteral("clearSettingsNextBoot"));
}

SettingsFact *AppSettings::disableAllPersistence()
{
    return _cachedSettingsFact(_disableAllPersistenceFact, QStringLiteral("disableAllPersistence"));
}

// Holds the ids as comma-separated text. Add to it through firstRunPromptIdsMarkIdAsShown, which
// keeps that format and leaves out duplicates.
SettingsFact *AppSettings::firstRunPromptIdsShown()
{
    return _cachedSettingsFact(_firstRunPromptIdsShownFact, QStringLiteral("firstRunPromptIdsShown"));
}

SettingsFact *AppSettings::lastNotifiedStableVersion()
{
    return _cachedSettingsFact(_lastNotifiedStableVersionFact, QStringLiteral("lastNotifiedStableVersion"));
}

SettingsFact *AppSettings::favoriteParameters()
{
    return _cachedSettingsFact(_favoriteParametersFact, QStringLiteral("favoriteParameters"));
}

SettingsFact *AppSettings::showAppLogTimestampAsElapsedTime()
{
    return _cachedSettingsFact(_showAppLogTimestampAsElapsedTimeFact, QStringLiteral("showAppLogTimestampAsElapsedTime"));
}
