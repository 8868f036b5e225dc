/*
 * Reads one command object of a MAV_CMD description file and lets a second object be merged over
 * it. loadJsonInfo checks the keys and types, stores the command's plain keys in a map and builds
 * a child object for each parameter described. A full object gets defaults for most missing keys,
 * while an override keeps only what it states, and the merge depends on that difference. For a
 * merged description, copyFrom comes first and _applyOverride follows for each layer, so a later
 * layer wins. The getters read straight from the map and give a fallback for an absent key.
 */
#include "MissionCommandUIInfo.h"

#include "FactMetaData.h"
#include "JsonParsing.h"

#include <QtCore/QCoreApplication>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(MissionCommandsLog, "Plan.MissionCommands")

namespace MissionCommandUIInfoDetail {

// Keys of a parameter object, the value of "param1" to "param7"; the keys of the command object
// around it are constants of MissionCommandUIInfo.
constexpr const char *labelJsonKey = "label";
constexpr const char *unitsJsonKey = "units";
constexpr const char *defaultJsonKey = "default";
constexpr const char *decimalPlacesJsonKey = "decimalPlaces";
constexpr const char *enumStringsJsonKey = "enumStrings";
constexpr const char *enumValuesJsonKey = "enumValues";
constexpr const char *nanUnchangedJsonKey = "nanUnchanged";
constexpr const char *advancedJsonKey = "advanced";
constexpr const char *minJsonKey = "min";
constexpr const char *maxJsonKey = "max";
constexpr const char *userMinJsonKey = "userMin";
constexpr const char *userMaxJsonKey = "userMax";

QString tr(const char *text)
{
    return QCoreApplication::translate("MissionCommandUIInfo", text);
}

QStringList latin1List(std::initializer_list<const char *> keys)
{
    QStringList list;
    for (const char *key : keys) {
        list << QString::fromLatin1(key);
    }
    return list;
}

// Complete list of keys a command object may hold. loadJsonInfo rejects everything else, so a new
// key has to be added here before a file can use it. The list is built on the first call and then
// shared.
const QStringList &commandKeys()
{
    static const QStringList keys = latin1List({
        MissionCommandUIInfo::idJsonKey, MissionCommandUIInfo::rawNameJsonKey, MissionCommandUIInfo::friendlyNameJsonKey,
        MissionCommandUIInfo::descriptionJsonKey, MissionCommandUIInfo::categoryJsonKey, MissionCommandUIInfo::friendlyEditJsonKey,
        MissionCommandUIInfo::standaloneCoordinateJsonKey, MissionCommandUIInfo::specifiesCoordinateJsonKey,
        MissionCommandUIInfo::specifiesAltitudeOnlyJsonKey, MissionCommandUIInfo::isLandCommandJsonKey,
        MissionCommandUIInfo::isTakeoffCommandJsonKey, MissionCommandUIInfo::isLoiterCommandJsonKey,
        MissionCommandUIInfo::paramRemoveJsonKey, "param1", "param2", "param3", "param4", "param5", "param6", "param7",
        MissionCommandUIInfo::commentJsonKey,
    });
    return keys;
}

// The same kind of list for a parameter object. "comment" is accepted here too but is never
// stored.
const QStringList &paramKeys()
{
    static const QStringList keys = latin1List({
        labelJsonKey, unitsJsonKey, defaultJsonKey, decimalPlacesJsonKey, enumStringsJsonKey, enumValuesJsonKey,
        nanUnchangedJsonKey, advancedJsonKey, minJsonKey, maxJsonKey, userMinJsonKey, userMaxJsonKey,
        MissionCommandUIInfo::commentJsonKey,
    });
    return keys;
}

} // namespace MissionCommandUIInfoDetail

// ---- MissionCmdParamInfo ----

MissionCmdParamInfo::MissionCmdParamInfo(QObject *parent)
    : QObject(parent)
    , _min(std::numeric_limits<double>::lowest())
    , _max(std::numeric_limits<double>::max())
    , _userMin(std::numeric_limits<double>::quiet_NaN())
    , _userMax(std::numeric_limits<double>::quiet_NaN())
{
}

// QObject cannot be copied, so only the description fields are taken over and the parent is given
// anew. A field added to the class must be added here as well; otherwise the copies in merged
// descriptions lose its value without any error.
MissionCmdParamInfo::MissionCmdParamInfo(const MissionCmdParamInfo &other, QObject *parent)
    : QObject(parent)
    , _decimalPlaces(other._decimalPlaces)
    , _defaultValue(other._defaultValue)
    , _enumStrings(other._enumStrings)
    , _enumValues(other._enumValues)
    , _label(other._label)
    , _param(other._param)
    , _units(other._units)
    , _nanUnchanged(other._nanUnchanged)
    , _min(other._min)
    , _max(other._max)
    , _userMin(other._userMin)
    , _userMax(other._userMax)
    , _advanced(other._advanced)
{
}

// ---- MissionCommandUIInfo ----

MissionCommandUIInfo::MissionCommandUIInfo(QObject *parent)
    : QObject(parent)
{
}

// The fallback matters for an override, which has no category unless its file states one; a full
// object has the key filled in while loading.
QString MissionCommandUIInfo::category() const
{
    return _infoMap.contains(QLatin1String(categoryJsonKey)) ? _infoMap.value(QLatin1String(categoryJsonKey)).toString()
                                                              : QStringLiteral("Advanced");
}

QString MissionCommandUIInfo::description() const
{
    return _infoMap.value(QLatin1String(descriptionJsonKey)).toString();
}

bool MissionCommandUIInfo::friendlyEdit() const { return _boolInfo(friendlyEditJsonKey); }

QString MissionCommandUIInfo::friendlyName() const
{
    return _infoMap.value(QLatin1String(friendlyNameJsonKey)).toString();
}

QString MissionCommandUIInfo::rawName() const
{
    return _infoMap.value(QLatin1String(rawNameJsonKey)).toString();
}

bool MissionCommandUIInfo::isStandaloneCoordinate() const { return _boolInfo(standaloneCoordinateJsonKey); }
bool MissionCommandUIInfo::specifiesCoordinate() const { return _boolInfo(specifiesCoordinateJsonKey); }
bool MissionCommandUIInfo::specifiesAltitudeOnly() const { return _boolInfo(specifiesAltitudeOnlyJsonKey); }
bool MissionCommandUIInfo::isLandCommand() const { return _boolInfo(isLandCommandJsonKey); }
bool MissionCommandUIInfo::isTakeoffCommand() const { return _boolInfo(isTakeoffCommandJsonKey); }
bool MissionCommandUIInfo::isLoiterCommand() const { return _boolInfo(isLoiterCommandJsonKey); }

// An absent key reads as false. specifiesAltitudeOnly depends on this, since loadJsonInfo does not
// fill it in even for a full object.
bool MissionCommandUIInfo::_boolInfo(const char *key) const
{
    return _infoMap.value(QLatin1String(key), false).toBool();
}

// Uses what is known at the moment of failure. The name is stored only after the key and type
// checks, so an unknown key "foo" in command 16 gives "MAV_CMD(16) Unknown key: foo", while a bad
// parameter in a full object is reported under its rawName. Without a usable id the bare error is
// returned.
QString MissionCommandUIInfo::_loadErrorPrefix(const QString &error) const
{
    const QString name = rawName();
    if (!name.isEmpty()) {
        return QStringLiteral("%1 %2").arg(name, error);
    }
    if (_commandIdValid) {
        return QStringLiteral("MAV_CMD(%1) %2").arg(_command).arg(error);
    }
    return error;
}

// The parameter descriptions are duplicated rather than shared, so the copy does not depend on the
// lifetime of other's. Clearing the map drops only the pointers; descriptions this object already
// owned stay its children until it is destroyed.
void MissionCommandUIInfo::copyFrom(const MissionCommandUIInfo &other)
{
    _command = other._command;
    _commandIdValid = other._commandIdValid;
    _infoMap = other._infoMap;
    _paramRemove = other._paramRemove;
    _paramInfoMap.clear();
    for (auto it = other._paramInfoMap.constBegin(); it != other._paramInfoMap.constEnd(); ++it) {
        _paramInfoMap[it.key()] = new MissionCmdParamInfo(*it.value(), this);
    }
}

// Hidden numbers are merged before descriptions, so a parameter that the same override both
// removes and describes ends up shown. With paramRemove "1,3" and a "param3" object, the list
// first becomes 1, 3 and then 1. The description pointers are borrowed, so other must outlive
// every use of this object's parameters. The command number stays as it was.
void MissionCommandUIInfo::_applyOverride(const MissionCommandUIInfo &other)
{
    for (auto it = other._infoMap.constBegin(); it != other._infoMap.constEnd(); ++it) {
        _infoMap[it.key()] = it.value();
    }
    for (int param : other._paramRemove) {
        // removeOne below drops a single entry, so a number added twice here would stay hidden
        // after being described.
        if (!_paramRemove.contains(param)) {
            _paramRemove.append(param);
        }
    }
    for (auto it = other._paramInfoMap.constBegin(); it != other._paramInfoMap.constEnd(); ++it) {
        (void) _paramRemove.removeOne(it.key());
        _paramInfoMap[it.key()] = it.value();
    }
}

MissionCmdParamInfo *MissionCommandUIInfo::getParamInfo(int param, bool &showUI) const
{
    MissionCmdParamInfo *paramInfo = _paramInfoMap.value(param, nullptr);
    showUI = paramInfo && !_paramRemove.contains(param);
    return paramInfo;
}

// Expects a freshly constructed object, because keys, hidden parameters and descriptions are added
// without clearing earlier ones. After a failure the object may be partly filled and should be
// discarded.
bool MissionCommandUIInfo::loadJsonInfo(const QJsonObject &jsonObject, bool requireFullObject, QString &errorString)
{
    using namespace MissionCommandUIInfoDetail;

    const QJsonValue idValue = jsonObject.value(QLatin1String(idJsonKey));
    // Read before any check so that the errors below can name the command. The second read
    // defaults to -1 to tell a real id 0 from a missing or non-integer one, which also leaves
    // _command at 0.
    _command = idValue.toInt(0);
    _commandIdValid = idValue.toInt(-1) >= 0;

    QString internalError;
    const auto fail = [this, &errorString](const QString &error) {
        errorString = _loadErrorPrefix(error);
        return false;
    };

    // Rejecting unknown keys turns a misspelt key into a load error instead of a setting that is
    // silently ignored.
    for (auto it = jsonObject.constBegin(); it != jsonObject.constEnd(); ++it) {
        if (!commandKeys().contains(it.key())) {
            return fail(tr("Unknown key: %1").arg(it.key()));
        }
    }

    QStringList requiredKeys{QString::fromLatin1(idJsonKey)};
    if (requireFullObject) {
        requiredKeys << QString::fromLatin1(rawNameJsonKey);
    }
    if (!JsonParsing::validateRequiredKeys(jsonObject, requiredKeys, internalError)) {
        return fail(internalError);
    }

    // Names come from the base file alone, so no merge can change them, and reading them from the
    // base description gives the same result.
    if (!requireFullObject
        && (jsonObject.contains(QLatin1String(rawNameJsonKey)) || jsonObject.contains(QLatin1String(friendlyNameJsonKey)))) {
        return fail(tr("Only the full object should specify rawName or friendlyName"));
    }

    static const QStringList typedKeys = latin1List({
        idJsonKey, rawNameJsonKey, friendlyNameJsonKey, descriptionJsonKey, paramRemoveJsonKey, categoryJsonKey,
        standaloneCoordinateJsonKey, specifiesCoordinateJsonKey, friendlyEditJsonKey, specifiesAltitudeOnlyJsonKey,
        isLandCommandJsonKey, isTakeoffCommandJsonKey, isLoiterCommandJsonKey,
        "param1", "param2", "param3", "param4", "param5", "param6", "param7",
    });
    // Matches typedKeys by position, so a key added to one list needs its type at the same place
    // in the other. paramRemove is a string because it holds a comma-separated list.
    static const QList<QJsonValue::Type> keyTypes{
        QJsonValue::Double, QJsonValue::String, QJsonValue::String, QJsonValue::String, QJsonValue::String, QJsonValue::String,
        QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool,
        QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool,
        QJsonValue::Object, QJsonValue::Object, QJsonValue::Object, QJsonValue::Object, QJsonValue::Object, QJsonValue::Object,
        QJsonValue::Object,
    };
    if (!JsonParsing::validateKeyTypes(jsonObject, typedKeys, keyTypes, internalError)) {
        return fail(internalError);
    }

    // Only keys present in the file are stored, as _applyOverride replaces every key it finds in
    // the override's map. The id and paramRemove are kept in members of their own.
    static const QStringList copiedKeys = latin1List({
        categoryJsonKey, rawNameJsonKey, friendlyNameJsonKey, descriptionJsonKey, standaloneCoordinateJsonKey,
        specifiesCoordinateJsonKey, specifiesAltitudeOnlyJsonKey, isLandCommandJsonKey, isTakeoffCommandJsonKey,
        isLoiterCommandJsonKey, friendlyEditJsonKey,
    });
    for (const QString &key : copiedKeys) {
        if (jsonObject.contains(key)) {
            _infoMap[key] = jsonObject.value(key).toVariant();
        }
    }

    // "5,6" hides parameters 5 and 6. A part that is not a number becomes 0, which matches none of
    // the parameters 1 to 7.
    if (jsonObject.contains(QLatin1String(paramRemoveJsonKey))) {
        const QStringList parts = jsonObject.value(QLatin1String(paramRemoveJsonKey)).toString().split(QLatin1Char(','));
        for (const QString &part : parts) {
            _paramRemove.append(part.toInt());
        }
    }

    // Defaults are for the full object only. If an override were filled in too, its implied
    // isLandCommand of false would replace a true from the base during the merge.
    if (requireFullObject) {
        const auto fillAbsent = [this](const char *key, const QVariant &value) {
            if (!_infoMap.contains(QLatin1String(key))) {
                _infoMap[QString::fromLatin1(key)] = value;
            }
        };
        fillAbsent(categoryJsonKey, QStringLiteral("Advanced"));
        fillAbsent(friendlyNameJsonKey, _infoMap.value(QLatin1String(rawNameJsonKey)));
        fillAbsent(descriptionJsonKey, QString());
        for (const char *key : {standaloneCoordinateJsonKey, specifiesCoordinateJsonKey, isLandCommandJsonKey,
                                isTakeoffCommandJsonKey, isLoiterCommandJsonKey, friendlyEditJsonKey}) {
            fillAbsent(key, false);
        }
        // A missing friendlyName was set to rawName just above, so this one comparison catches
        // both a missing name and one that merely repeats rawName.
        if (friendlyEdit() && (friendlyName() == rawName())) {
            return fail(tr("Missing friendlyName for friendly edit"));
        }
    }

    if (MissionCommandsLog().isDebugEnabled()) {
        QString debugOutput;
        for (auto it = _infoMap.constBegin(); it != _infoMap.constEnd(); ++it) {
            debugOutput.append(QStringLiteral("MavCmdInfo %1: %2 ").arg(it.key(), it.value().toString()));
        }
        qCDebug(MissionCommandsLog) << debugOutput;
    }

    static const QStringList paramTypedKeys = latin1List({
        defaultJsonKey, decimalPlacesJsonKey, minJsonKey, maxJsonKey, userMinJsonKey, userMaxJsonKey,
        labelJsonKey, unitsJsonKey, enumStringsJsonKey, enumValuesJsonKey, nanUnchangedJsonKey, advancedJsonKey,
    });
    // Matches paramTypedKeys by position. "default" is listed as Null because null is a meaningful
    // value for it; the code below reads either null or a number.
    static const QList<QJsonValue::Type> paramTypes{
        QJsonValue::Null, QJsonValue::Double, QJsonValue::Double, QJsonValue::Double, QJsonValue::Double, QJsonValue::Double,
        QJsonValue::String, QJsonValue::String, QJsonValue::String, QJsonValue::String, QJsonValue::Bool, QJsonValue::Bool,
    };

    for (int i = 1; i <= 7; i++) {
        const QString paramKey = QStringLiteral("param%1").arg(i);
        if (!jsonObject.contains(paramKey)) {
            continue;
        }
        const QJsonObject paramObject = jsonObject.value(paramKey).toObject();

        for (auto it = paramObject.constBegin(); it != paramObject.constEnd(); ++it) {
            if (!paramKeys().contains(it.key())) {
                return fail(tr("Unknown param key: %1").arg(it.key()));
            }
        }
        if (!JsonParsing::validateKeyTypes(paramObject, paramTypedKeys, paramTypes, internalError)) {
            return fail(internalError);
        }

        // Describing a parameter turns on friendly editing, even against an explicit false. This
        // holds for an override as well, and the merge carries it into the base's description.
        _infoMap[QString::fromLatin1(friendlyEditJsonKey)] = true;

        if (!paramObject.contains(QLatin1String(labelJsonKey))) {
            return fail(tr("param object missing label key: %1").arg(paramKey));
        }

        // Enters the map only after the last check, so the map never holds a half-read
        // description; the failure paths below delete it first.
        auto *paramInfo = new MissionCmdParamInfo(this);
        paramInfo->_label = paramObject.value(QLatin1String(labelJsonKey)).toString();
        paramInfo->_decimalPlaces = paramObject.value(QLatin1String(decimalPlacesJsonKey)).toInt(-1);
        paramInfo->_param = i;
        paramInfo->_units = paramObject.value(QLatin1String(unitsJsonKey)).toString();
        paramInfo->_nanUnchanged = paramObject.value(QLatin1String(nanUnchangedJsonKey)).toBool(false);
        paramInfo->_advanced = paramObject.value(QLatin1String(advancedJsonKey)).toBool(false);
        paramInfo->_enumStrings = FactMetaData::splitTranslatedList(paramObject.value(QLatin1String(enumStringsJsonKey)).toString());
        // A limit that is absent keeps its constructor value: the widest double range for min and
        // max, NaN for userMin and userMax.
        const auto readLimit = [&paramObject](const char *key, double &target) {
            const QJsonValue value = paramObject.value(QLatin1String(key));
            if (value.isDouble()) {
                target = value.toDouble();
            }
        };
        readLimit(minJsonKey, paramInfo->_min);
        readLimit(maxJsonKey, paramInfo->_max);
        readLimit(userMinJsonKey, paramInfo->_userMin);
        readLimit(userMaxJsonKey, paramInfo->_userMax);

        // With no default given, the value is NaN if nanUnchanged is set and 0 otherwise. An
        // explicit null means NaN and is an error unless nanUnchanged is set; a number is taken as
        // it is.
        if (!paramObject.contains(QLatin1String(defaultJsonKey))) {
            paramInfo->_defaultValue = paramInfo->_nanUnchanged ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        } else {
            const QJsonValue defaultValue = paramObject.value(QLatin1String(defaultJsonKey));
            if (defaultValue.isNull()) {
                if (!paramInfo->_nanUnchanged) {
                    delete paramInfo;
                    errorString = tr("Param %1 default value was null/NaN but NaN is not allowed").arg(i);
                    return false;
                }
                paramInfo->_defaultValue = std::numeric_limits<double>::quiet_NaN();
            } else {
                paramInfo->_defaultValue = defaultValue.toDouble();
            }
        }

        const QString enumValuesText = paramObject.value(QLatin1String(enumValuesJsonKey)).toString();
        const QStringList enumValueTexts = FactMetaData::splitTranslatedList(enumValuesText);
        for (const QString &valueText : enumValueTexts) {
            bool ok = false;
            const double value = valueText.toDouble(&ok);
            if (!ok) {
                delete paramInfo;
                return fail(tr("Bad enumValue: %1").arg(valueText));
            }
            paramInfo->_enumValues << QVariant(value);
        }
        // Strings and values are paired by index, so three strings with two values is an error.
        // Both lists being empty passes and means the parameter has no choice list.
        if (paramInfo->_enumValues.count() != paramInfo->_enumStrings.count()) {
            const QString error = tr("Enum strings/values count mismatch - label: '%1' strings: '%2'[%3] values: '%4'[%5]")
                                      .arg(paramInfo->_label, paramObject.value(QLatin1String(enumStringsJsonKey)).toString())
                                      .arg(paramInfo->_enumStrings.count())
                                      .arg(enumValuesText)
                                      .arg(paramInfo->_enumValues.count());
            // The message above reads from paramInfo, so the deletion has to come after it.
            delete paramInfo;
            return fail(error);
        }

        qCDebug(MissionCommandsLog) << "Param" << paramInfo->_label << paramInfo->_enumStrings << paramInfo->_enumValues
                                    << paramInfo->_units << paramInfo->_param << paramInfo->_defaultValue
                                    << paramInfo->_decimalPlaces << paramInfo->_nanUnchanged << paramInfo->_advanced
                                    << paramInfo->_min << paramInfo->_max << paramInfo->_userMin << paramInfo->_userMax;

        _paramInfoMap[i] = paramInfo;
    }

    return true;
}
