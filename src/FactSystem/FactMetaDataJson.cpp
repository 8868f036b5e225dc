// The fact-metadata JSON reader of FactMetaData: files with "fileType" "FactMetaData", an optional
// "MOX.MetaData.Defines" object of named list texts and the array "MOX.MetaData.Facts".

#include "FactMetaData.h"

#include "JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace FactMetaDataJson {

// The define prefix below must stay equal to this key plus a dot. A fact names a shared list by
// that full path, so changing one constant without the other would stop the references from
// matching any entry in the define map.
constexpr const char *kDefinesKey = "MOX.MetaData.Defines";
constexpr const char *kFactsKey = "MOX.MetaData.Facts";
constexpr const char *kDefinePrefix = "MOX.MetaData.Defines.";

// The 28 keys a fact object may hold.
const QList<JsonParsing::KeyValidateInfo> &factKeyInfo()
{
    // Each row holds a key, its JSON type and whether it is required, so a fact must carry "name"
    // and "type". The table is a function-local static: it is built on the first call, and the
    // returned reference stays valid afterwards. A new fact key needs a row here as well as code
    // in createFromJsonObject that reads it.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        { "name", QJsonValue::String, true },
        { "label", QJsonValue::String, false },
        { "type", QJsonValue::String, true },
        { "comment", QJsonValue::String, false },
        { "keywords", QJsonValue::String, false },
        { "shortDesc", QJsonValue::String, false },
        { "longDesc", QJsonValue::String, false },
        { "units", QJsonValue::String, false },
        { "decimalPlaces", QJsonValue::Double, false },
        { "maxStringLength", QJsonValue::Double, false },
        { "default", QJsonValue::Undefined, false },
        { "mobileDefault", QJsonValue::Undefined, false },
        { "increment", QJsonValue::Double, false },
        { "min", QJsonValue::Double, false },
        { "max", QJsonValue::Double, false },
        { "userMin", QJsonValue::Double, false },
        { "userMax", QJsonValue::Double, false },
        { "control", QJsonValue::Bool, false },
        { "moxRebootRequired", QJsonValue::Bool, false },
        { "rebootRequired", QJsonValue::Bool, false },
        { "category", QJsonValue::String, false },
        { "group", QJsonValue::String, false },
        { "volatile", QJsonValue::Bool, false },
        { "readOnly", QJsonValue::Bool, false },
        { "bitmask", QJsonValue::Array, false },
        { "values", QJsonValue::Array, false },
        { "enumValues", QJsonValue::String, false },
        { "enumStrings", QJsonValue::String, false },
    };
    return keys;
}

const QList<JsonParsing::KeyValidateInfo> &rootKeyInfo()
{
    // The facts array is required while the defines object may be left out, so a file without
    // shared lists is still well formed.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        { kDefinesKey, QJsonValue::Object, false },
        { kFactsKey, QJsonValue::Array, true },
    };
    return keys;
}

const QList<JsonParsing::KeyValidateInfo> &valueDescriptionKeyInfo()
{
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        { "description", QJsonValue::String, true },
        { "value", QJsonValue::Double, true },
    };
    return keys;
}

const QList<JsonParsing::KeyValidateInfo> &bitmaskKeyInfo()
{
    // "index" is a bit position counted from 0, not the mask value; createFromJsonObject turns it
    // into a mask by shifting.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        { "description", QJsonValue::String, true },
        { "index", QJsonValue::Double, true },
    };
    return keys;
}

// A variant of the JSON value as the reader passes it on (numbers as doubles).
QVariant jsonToVariant(const QJsonValue &value)
{
    return value.toVariant();
}

} // namespace FactMetaDataJson

// Works in two passes: the split drops pieces of zero length, and the check after trimming drops
// those made up of spaces. For example "Off, On,, ,Auto" gives "Off", "On" and "Auto". An entry
// can therefore be neither empty nor contain one of the separators, and a dropped piece shifts the
// position of those after it.
QStringList FactMetaData::splitTranslatedList(const QString &translatedList)
{
    static const QRegularExpression separators(QStringLiteral("[,\uFF0C\u3001]"));
    QStringList result;
    const QStringList pieces = translatedList.split(separators, Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            result << trimmed;
        }
    }
    return result;
}

// Stores each define under its full path, so a define "Modes" is found as
// "MOX.MetaData.Defines.Modes". A value that is not a string becomes an empty text. Loading into a
// map that already holds the same path replaces the earlier text.
void FactMetaData::_loadDefines(const QJsonObject &defines, QMap<QString, QString> &defineMap)
{
    for (auto it = defines.constBegin(); it != defines.constEnd(); ++it) {
        defineMap[QLatin1String(FactMetaDataJson::kDefinePrefix) + it.key()] = it.value().toString();
    }
}

// Opens and checks the file, collects its defines, then hands the facts array to
// createMapFromJsonArray. A file that fails either check is logged and gives an empty map, before
// any metadata object has been created under the parent.
FactMetaData::NameToMetaDataMap FactMetaData::createMapFromJsonFile(const QString &jsonFilename, QObject *metaDataParent)
{
    int version = 0;
    QString errorString;
    const QJsonObject root = JsonParsing::openJsonFile(jsonFilename, QStringLiteral("FactMetaData"), version, errorString,
                                                       { QStringLiteral("label"), QStringLiteral("shortDesc"), QStringLiteral("longDesc"), QStringLiteral("enumStrings") },
                                                       { QStringLiteral("name") });
    if (!errorString.isEmpty()) {
        qCWarning(FactMetaDataLog).noquote() << "Internal Error:" << errorString;
        return {};
    }
    if (!JsonParsing::validateKeys(root, FactMetaDataJson::rootKeyInfo(), errorString)) {
        qCWarning(FactMetaDataLog).noquote() << "Json document incorrect format:" << errorString;
        return {};
    }

    QMap<QString, QString> defineMap;
    // The defines must be loaded before the facts are read, because enum lists are resolved while
    // each fact is being created. With no defines object, toObject() returns an empty one and the
    // map stays empty.
    _loadDefines(root.value(QLatin1String(FactMetaDataJson::kDefinesKey)).toObject(), defineMap);
    return createMapFromJsonArray(root.value(QLatin1String(FactMetaDataJson::kFactsKey)).toArray(), defineMap, metaDataParent);
}

// Builds a map from fact name to metadata. The map holds plain pointers: the objects belong to
// metaDataParent, and if that is null the caller has to delete them. Elements that are not objects
// are logged and skipped, so one bad entry does not lose the rest.
FactMetaData::NameToMetaDataMap FactMetaData::createMapFromJsonArray(const QJsonArray &jsonArray, const QMap<QString, QString> &defineMap, QObject *metaDataParent)
{
    NameToMetaDataMap map;
    for (const QJsonValue &value : jsonArray) {
        if (!value.isObject()) {
            qCWarning(FactMetaDataLog) << "JsonValue is not an object";
            continue;
        }
        FactMetaData *metaData = createFromJsonObject(value.toObject(), defineMap, metaDataParent);
        // The first fact of a given name wins and a later one is deleted, which also removes it
        // from its parent. Objects refused by createFromJsonObject come back with an empty name,
        // so the first of them is stored under the empty key and further ones take this duplicate
        // path.
        if (map.contains(metaData->name())) {
            qCWarning(FactMetaDataLog) << "Duplicate fact name:" << metaData->name();
            delete metaData;
            continue;
        }
        map[metaData->name()] = metaData;
    }
    return map;
}

// Appends one text and one number for each element of "values", keeping both lists in step. A
// missing key is a success that leaves the lists untouched. On failure the entries read before the
// bad element remain in the lists, so callers must look at the result or the error text before
// using them.
bool FactMetaData::_parseValueDescriptionArray(const QJsonObject &json, QStringList &strings, QList<double> &values, QString &errorString)
{
    errorString.clear();
    if (!json.contains(QLatin1String("values"))) {
        return true;
    }
    const QJsonArray array = json.value(QLatin1String("values")).toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            errorString = QStringLiteral("Value in \"values\" array is not an object.");
            return false;
        }
        const QJsonObject object = element.toObject();
        QString validateError;
        if (!JsonParsing::validateKeys(object, FactMetaDataJson::valueDescriptionKeyInfo(), validateError)) {
            // arg() fills the lowest-numbered marker present, so the single argument lands in %2
            // here.
            errorString = QStringLiteral("Object in \"values\" array failed validation '%2'.").arg(validateError);
            return false;
        }
        strings << object.value(QLatin1String("description")).toString();
        // Values travel as doubles, so whole numbers beyond 2^53 may lose precision on this path.
        // The enumStrings/enumValues path keeps them as text until they are converted to the
        // fact's type.
        values << object.value(QLatin1String("value")).toDouble();
    }
    return true;
}

// Follows the same contract as _parseValueDescriptionArray: a missing key succeeds, and a
// malformed element stops the read with earlier entries left in the lists. An index out of range
// is milder, dropping just that element.
bool FactMetaData::_parseBitmaskArray(const QJsonObject &json, QStringList &strings, QList<int> &bitIndexes, QString &errorString)
{
    errorString.clear();
    if (!json.contains(QLatin1String("bitmask"))) {
        return true;
    }
    const QJsonArray array = json.value(QLatin1String("bitmask")).toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            errorString = QStringLiteral("Value in \"bitmask\" array is not an object.");
            return false;
        }
        const QJsonObject object = element.toObject();
        QString validateError;
        if (!JsonParsing::validateKeys(object, FactMetaDataJson::bitmaskKeyInfo(), validateError)) {
            errorString = QStringLiteral("Object in \"bitmask\" array failed validation '%2'.").arg(validateError);
            return false;
        }
        const QString description = object.value(QLatin1String("description")).toString();
        const int index = object.value(QLatin1String("index")).toInt();
        // The index is later used to shift a 32-bit unsigned 1, and a shift by 32 or more, or by a
        // negative count, is undefined in C++. Skipping before either append keeps texts and
        // indexes paired.
        if (index < 0 || index > 31) {
            qCDebug(FactMetaDataLog) << "Ignoring out-of-range bitmask index" << index << "for" << description;
            continue;
        }
        strings << description;
        bitIndexes << index;
    }
    return true;
}

// Reads the two parallel texts and pairs them by position. Without "enumStrings" it succeeds and
// leaves the lists alone, even if "enumValues" is there. The values stay as text, since the fact's
// type is applied later by the caller.
bool FactMetaData::_parseEnum(const QString &name, const QJsonObject &json, const QMap<QString, QString> &defineMap, QStringList &strings, QStringList &values, QString &errorString)
{
    errorString.clear();
    if (!json.contains(QLatin1String("enumStrings"))) {
        return true;
    }
    QString stringsText = json.value(QLatin1String("enumStrings")).toString();
    QString valuesText = json.value(QLatin1String("enumValues")).toString();
    // The whole text must equal a define path to be replaced; otherwise it is taken as the list
    // itself. With a define "Modes" holding "Off,On", the text "MOX.MetaData.Defines.Modes" gives
    // two entries. Texts and values are looked up separately, so either may be a reference while
    // the other is written out.
    if (defineMap.contains(stringsText)) {
        stringsText = defineMap.value(stringsText);
    }
    if (defineMap.contains(valuesText)) {
        valuesText = defineMap.value(valuesText);
    }
    strings = splitTranslatedList(stringsText);
    values = splitTranslatedList(valuesText);
    // Strings "Off,On,Auto" with values "0,1" give 3 against 2 and fail. Both lists are cleared on
    // this path, so no half-matched pairs reach the caller.
    if (strings.count() != values.count()) {
        errorString = QStringLiteral("Enum strings/values count mismatch - name: '%1' strings: '%2'[%3] values: '%4'[%5]")
                          .arg(name, stringsText)
                          .arg(strings.count())
                          .arg(valuesText)
                          .arg(values.count());
        strings.clear();
        values.clear();
        return false;
    }
    return true;
}

// Reads one fact in a fixed order: type, choice lists, texts, units, default, increment, limits,
// then flags. Faults in the keys or the type end the read early with a stand-alone Uint32 object,
// still owned by the parent and still unnamed because the name is assigned later. Problems after
// that point are logged and the rest of the fact is read as usual.
FactMetaData *FactMetaData::createFromJsonObject(const QJsonObject &json, const QMap<QString, QString> &defineMap, QObject *metaDataParent)
{
    QString errorString;
    if (!JsonParsing::validateKeysStrict(json, FactMetaDataJson::factKeyInfo(), errorString)) {
        qCWarning(FactMetaDataLog).noquote() << errorString;
        return new FactMetaData(valueTypeUint32, metaDataParent);
    }

    bool unknownType = false;
    const QString typeText = json.value(QLatin1String("type")).toString();
    const ValueType_t type = stringToType(typeText, unknownType);
    if (unknownType) {
        qCWarning(FactMetaDataLog) << "Unknown type" << typeText;
        return new FactMetaData(valueTypeUint32, metaDataParent);
    }

    auto *metaData = new FactMetaData(type, metaDataParent);
    metaData->_name = json.value(QLatin1String("name")).toString();

    // Enum and bitmask lists: "values" first, then "bitmask", then "enumStrings"/"enumValues".
    QStringList enumStrings;
    QList<double> valueDescriptionValues;
    QStringList enumValueTexts;
    QStringList bitmaskStrings;
    QList<int> bitIndexes;
    bool fromValueDescriptions = false;

    if (!_parseValueDescriptionArray(json, enumStrings, valueDescriptionValues, errorString)) {
        qCWarning(FactMetaDataLog).noquote() << QStringLiteral("FactMetaData::createFromJsonObject _parseValueDescriptionArray for '%1' failed. %2").arg(metaData->_name, errorString);
    }
    // This must be noted before _parseEnum runs, because that call fills the same enumStrings
    // list. The flag tells the loop below whether the values are in the double list or in the text
    // list; set later, it would make the loop index an empty list.
    fromValueDescriptions = !enumStrings.isEmpty();
    // The three sources are alternatives, tried until one yields entries. An empty "values" array
    // therefore falls through to "bitmask", and a bitmask whose indexes were all skipped falls
    // through to "enumStrings". The error test matters too: each parser clears errorString on
    // entry, so running the next one after a failure would wipe the error that guards the block
    // below.
    if (errorString.isEmpty() && enumStrings.isEmpty()) {
        if (!_parseBitmaskArray(json, bitmaskStrings, bitIndexes, errorString)) {
            qCWarning(FactMetaDataLog).noquote() << QStringLiteral("FactMetaData::createFromJsonObject _parseBitmaskArray for '%1' failed. %2").arg(metaData->_name, errorString);
        }
    }
    if (errorString.isEmpty() && enumStrings.isEmpty() && bitmaskStrings.isEmpty()) {
        if (!_parseEnum(metaData->_name, json, defineMap, enumStrings, enumValueTexts, errorString)) {
            qCWarning(FactMetaDataLog).noquote() << QStringLiteral("FactMetaData::createFromJsonObject _parseEnum for '%1' failed. %2").arg(metaData->_name, errorString);
        }
    }

    if (errorString.isEmpty()) {
        if (!bitmaskStrings.isEmpty()) {
            QVariantList bitmaskValues;
            for (const int index : std::as_const(bitIndexes)) {
                // Index 0 gives 1, index 3 gives 8 and index 31 gives 2147483648, which still fits
                // the unsigned 32-bit type. The masks are stored with that type whatever the
                // fact's own type is.
                bitmaskValues << QVariant(static_cast<quint32>(1u) << index);
            }
            metaData->_bitmaskStrings = bitmaskStrings;
            metaData->_bitmaskValues = bitmaskValues;
        } else if (!enumStrings.isEmpty()) {
            QStringList acceptedStrings;
            QVariantList acceptedValues;
            // Each value is converted to the fact's type and validated, and a refused value is
            // dropped together with its text. If the second of three is refused, the first and
            // third remain at positions 0 and 1 of both lists. The object's own "min" and "max"
            // have not been read yet, so they play no part in this check.
            for (qsizetype i = 0; i < enumStrings.count(); i++) {
                const QVariant rawValue = fromValueDescriptions ? QVariant(valueDescriptionValues[i]) : QVariant(enumValueTexts[i]);
                QVariant typedValue;
                QString enumError;
                if (metaData->convertAndValidateRaw(rawValue, false /* validate */, typedValue, enumError)) {
                    acceptedStrings << enumStrings[i];
                    acceptedValues << typedValue;
                } else {
                    qCWarning(FactMetaDataLog).noquote() << QStringLiteral("FactMetaData::createFromJsonObject convertAndValidateRaw on enum value for %1 failed.").arg(metaData->_name)
                                               << "type:" << type << "value:" << rawValue << "error:" << enumError;
                }
            }
            metaData->_enumStrings = acceptedStrings;
            metaData->_enumValues = acceptedValues;
        }
    }

    // -1 means that the file declares no decimal places, which keeps that case apart from a
    // declared 0.
    metaData->_decimalPlaces = json.contains(QLatin1String("decimalPlaces")) ? json.value(QLatin1String("decimalPlaces")).toInt() : -1;
    metaData->setMaxStringLength(json.contains(QLatin1String("maxStringLength")) ? json.value(QLatin1String("maxStringLength")).toInt() : 0);
    metaData->_shortDescription = json.value(QLatin1String("shortDesc")).toString();
    metaData->_label = json.value(QLatin1String("label")).toString();
    metaData->_longDescription = json.value(QLatin1String("longDesc")).toString();

    // Setting units also chooses the translators, and that choice gives enum and bitmask facts the
    // identity. The choice lists must therefore be in place before this call.
    if (json.contains(QLatin1String("units"))) {
        metaData->setRawUnits(json.value(QLatin1String("units")).toString());
    }

    // Shared by the default, increment and limit reads: it converts a JSON value to the fact's
    // type without asking for validation. On failure it logs the fact's name with the given label
    // and returns false, and the callers then leave the attribute as it was.
    const auto convertTail = [metaData](const char *what, const QVariant &value, QVariant &typedValue) {
        QString convertError;
        if (metaData->convertAndValidateRaw(value, true /* convertOnly */, typedValue, convertError)) {
            return true;
        }
        qCWarning(FactMetaDataLog) << what << "name:" << metaData->_name << "type:" << metaData->_type << "value:" << value << "error:" << convertError;
        return false;
    };

    if (json.contains(QLatin1String("default"))) {
        const QJsonValue defaultJson = json.value(QLatin1String("default"));
        // JSON has no literal for NaN, so null stands for it in float and double facts. The
        // variant is made with the matching width, keeping the default in the fact's own type. For
        // other types null goes through the normal conversion.
        if (defaultJson.isNull() && (type == valueTypeFloat || type == valueTypeDouble)) {
            metaData->setRawDefaultValue(type == valueTypeFloat ? QVariant(std::numeric_limits<float>::quiet_NaN())
                                                                : QVariant(std::numeric_limits<double>::quiet_NaN()));
        } else {
            QVariant typedValue;
            if (convertTail("Invalid default value,", FactMetaDataJson::jsonToVariant(defaultJson), typedValue)) {
                metaData->setRawDefaultValue(typedValue);
            }
        }
    }

    if (json.contains(QLatin1String("increment"))) {
        QVariant typedValue;
        if (convertTail("Invalid increment value,", json.value(QLatin1String("increment")).toVariant(), typedValue)) {
            metaData->_rawIncrement = typedValue.toDouble();
        }
    }

    // Limits are stored in the fact's type rather than as the JSON number. A limit that is absent
    // or cannot be converted leaves the one the object was constructed with.
    if (json.contains(QLatin1String("min"))) {
        QVariant typedValue;
        if (convertTail("Invalid min value,", json.value(QLatin1String("min")).toVariant(), typedValue)) {
            metaData->setRawMin(typedValue);
        }
    }
    if (json.contains(QLatin1String("max"))) {
        QVariant typedValue;
        if (convertTail("Invalid max value,", json.value(QLatin1String("max")).toVariant(), typedValue)) {
            metaData->setRawMax(typedValue);
        }
    }
    if (json.contains(QLatin1String("userMin"))) {
        QVariant typedValue;
        if (convertTail("Invalid userMin value,", json.value(QLatin1String("userMin")).toVariant(), typedValue)) {
            metaData->setRawUserMin(typedValue);
        }
    }
    if (json.contains(QLatin1String("userMax"))) {
        QVariant typedValue;
        if (convertTail("Invalid userMax value,", json.value(QLatin1String("userMax")).toVariant(), typedValue)) {
            metaData->setRawUserMax(typedValue);
        }
    }

    // The default is checked against the type limits only, since the object's own limits are
    // read after it. A default outside those limits would give a setting that starts at a value its
    // own validation refuses: report it so the file gets mended.
    if (metaData->_defaultValueAvailable && type != valueTypeString
        && !(metaData->_isWithinLowerLimit(metaData->_rawDefaultValue, metaData->_rawMin)
             && metaData->_isWithinUpperLimit(metaData->_rawDefaultValue, metaData->_rawMax))) {
        // The mismatch is reported without changing anything: with a maximum of 40, a default of
        // 50 is logged and both values are kept as read.
        qCWarning(FactMetaDataLog) << "Default value outside min/max range, name:" << metaData->_name
                                   << "default:" << metaData->_rawDefaultValue << "min:" << metaData->_rawMin << "max:" << metaData->_rawMax;
    }

    // A fact counts as controllable unless the file says otherwise, while the other flags are off
    // unless set.
    metaData->_hasControl = json.value(QLatin1String("control")).toBool(true);
    metaData->_moxRebootRequired = json.value(QLatin1String("moxRebootRequired")).toBool(false);
    metaData->_vehicleRebootRequired = json.value(QLatin1String("rebootRequired")).toBool(false);
    metaData->_readOnly = json.value(QLatin1String("readOnly")).toBool(false);
    metaData->_volatileValue = json.value(QLatin1String("volatile")).toBool(false);

    // Group and category are written just when their key exists, so the values from construction
    // survive. The description texts above are assigned regardless and become empty when their key
    // is missing.
    if (json.contains(QLatin1String("group"))) {
        metaData->_group = json.value(QLatin1String("group")).toString();
    }
    if (json.contains(QLatin1String("category"))) {
        metaData->_category = json.value(QLatin1String("category")).toString();
    }
    return metaData;
}
