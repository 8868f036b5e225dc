/*
 * Turns ArduPilot's parameter documentation into FactMetaData in two stages. parseParameterJson
 * files each raw JSON object under its parameter name, together with a group; _lookupMetaData
 * later converts one entry for the requested value type. For a name without documentation the
 * lookup gives null, and _createDefaultMetaData builds a bare substitute. Reading is lenient: a
 * text member that is absent or of the wrong type counts as empty, and its setter is skipped.
 */
#include "APMParameterMetaData.h"

#include <QtCore/QJsonValue>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>

MOX_LOGGING_CATEGORY(APMParameterMetaDataLog, "FirmwarePlugin.APMParameterMetaData")

namespace APMParameterMetaDataDetail {

// A missing key and a value that is not a string both give an empty string, so callers need a
// single isEmpty() test. An unquoted number is not converted: an "Increment" of 0.1 without quotes
// sets no increment.
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QJsonObject objectOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isObject() ? value.toObject() : QJsonObject();
}

// Accepts a JSON boolean or the text "true" in any letter case. Everything else, including the
// number 1 and the text "yes", reads as false.
bool flagOf(const QJsonValue &value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    return value.isString() && (value.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0);
}

} // namespace APMParameterMetaDataDetail

APMParameterMetaData::APMParameterMetaData(QObject *parent)
    : ParameterMetaData(parent)
{
    qCDebug(APMParameterMetaDataLog) << this;
}

APMParameterMetaData::~APMParameterMetaData()
{
    qCDebug(APMParameterMetaDataLog) << this;
}

// The digits are stripped after the cut at the underscore, so "RC10_MIN" becomes "RC10" and then
// "RC". A name without an underscore is used whole, less its trailing digits.
QString APMParameterMetaData::groupFromParameterName(const QString &name)
{
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    QString group = name.section(QLatin1Char('_'), 0, 0);
    group.remove(trailingDigits);
    return group;
}

// The outer keys of the JSON only structure the file: the group comes from the parameter's own
// name. Members that are not objects are skipped at both levels.
void APMParameterMetaData::parseParameterJson(const QJsonObject &json)
{
    for (auto groupIt = json.constBegin(); groupIt != json.constEnd(); ++groupIt) {
        if (!groupIt.value().isObject()) {
            continue;
        }
        const QJsonObject groupObject = groupIt.value().toObject();
        for (auto it = groupObject.constBegin(); it != groupObject.constEnd(); ++it) {
            if (!it.value().isObject()) {
                continue;
            }
            // The index is created with the first parameter object, so a null _parameters means
            // that no documentation has been indexed, which _lookupMetaData checks for.
            if (!_parameters) {
                _parameters = std::make_unique<QHash<QString, Entry>>();
            }
            const QString name = it.key();
            if (_parameters->contains(name)) {
                qCWarning(APMParameterMetaDataLog) << "Duplicate parameter found:" << name;
            }
            // insert() replaces an existing entry, so of two parameters with the same name the one
            // visited last wins.
            _parameters->insert(name, Entry{groupFromParameterName(name), it.value().toObject()});
        }
    }

    if (!_parameters) {
        return;
    }
    // Groups with a single member are merged into "Misc". Counting must finish before any entry is
    // renamed, because the decision rests on the complete totals: two BATT parameters keep "BATT",
    // while a lone "FORMAT" entry moves to "Misc".
    QHash<QString, int> groupCounts;
    for (const Entry &entry : std::as_const(*_parameters)) {
        ++groupCounts[entry.group];
    }
    for (Entry &entry : *_parameters) {
        if (groupCounts.value(entry.group) == 1) {
            entry.group = QStringLiteral("Misc");
        }
    }
}

FactMetaData *APMParameterMetaData::_lookupMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    using namespace APMParameterMetaDataDetail;

    if (!_parameters) {
        return nullptr;
    }
    const auto found = _parameters->constFind(name);
    if (found == _parameters->constEnd()) {
        return nullptr;
    }
    const QJsonObject &object = found->object;

    // Each successful call allocates a new object with this as its parent; nothing here remembers
    // earlier results.
    FactMetaData *metaData = new FactMetaData(type, this);
    metaData->setName(name);
    metaData->setGroup(found->group);

    const QString displayName = textOf(object, "DisplayName");
    if (!displayName.isEmpty()) {
        metaData->setShortDescription(displayName);
    }
    const QString description = textOf(object, "Description");
    if (!description.isEmpty()) {
        metaData->setLongDescription(description);
    }
    const QString units = textOf(object, "Units");
    if (!units.isEmpty()) {
        metaData->setRawUnits(units);
        metaData->setBuiltInTranslator();
    }
    const QString user = textOf(object, "User");
    if (!user.isEmpty()) {
        metaData->setCategory(user);
    }
    if (object.contains(QStringLiteral("ReadOnly"))) {
        metaData->setReadOnly(flagOf(object.value(QStringLiteral("ReadOnly"))));
    }
    if (object.contains(QStringLiteral("RebootRequired"))) {
        metaData->setVehicleRebootRequired(flagOf(object.value(QStringLiteral("RebootRequired"))));
    }

    // The C locale makes "0.1" parse the same under every user locale. An empty or non-numeric
    // text leaves ok false, and the increment stays untouched.
    bool ok = false;
    const double increment = QLocale::c().toDouble(textOf(object, "Increment"), &ok);
    if (ok) {
        metaData->setRawIncrement(increment);
    }

    // The two bounds are handled separately, so a range may have only one. Each goes to both the
    // hard limit and the user limit, and the conversion result is deliberately dropped.
    const QJsonObject range = objectOf(object, "Range");
    if (!range.isEmpty()) {
        const QString low = textOf(range, "low");
        const QString high = textOf(range, "high");
        if (!low.isEmpty()) {
            (void) setRawConvertedValue(metaData, low, &FactMetaData::setRawMin);
            (void) setRawConvertedValue(metaData, low, &FactMetaData::setRawUserMin);
        }
        if (!high.isEmpty()) {
            (void) setRawConvertedValue(metaData, high, &FactMetaData::setRawMax);
            (void) setRawConvertedValue(metaData, high, &FactMetaData::setRawUserMax);
        }
    }

    const QJsonObject values = objectOf(object, "Values");
    if (!values.isEmpty()) {
        ValueDescList pairs = _sortedNumericPairs(values, name);
        if (type == FactMetaData::valueTypeInt8) {
            // Enumerations written for the unsigned byte read as the signed byte (255 -> -1).
            for (ValueDescPair &pair : pairs) {
                // Only whole numbers from 128 to 255 change: 128 becomes -128, while 127, 256 and
                // "1.5" stay as written. The list was sorted before this step, so keys 0, 1, 255
                // end up in the order 0, 1, -1.
                bool isInt = false;
                const int value = pair.first.toInt(&isInt, 10);
                if (isInt && (value >= 128) && (value <= 255)) {
                    pair.first = QString::number(value - 256);
                }
            }
        }
        setEnumFromPairs(metaData, pairs);
    }

    const QJsonObject bitmask = objectOf(object, "Bitmask");
    if (!bitmask.isEmpty()) {
        // Bitmask keys are passed on as written, without the signed-byte conversion applied to
        // enumerations.
        setBitmaskFromPairs(metaData, _sortedNumericPairs(bitmask, name));
    }

    return metaData;
}

// The group here is the plain derived one: the "Misc" merging does not apply, since the group
// counts exist only while parsing.
FactMetaData *APMParameterMetaData::_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    FactMetaData *metaData = new FactMetaData(type, this);
    metaData->setCategory(QStringLiteral("Advanced"));
    metaData->setGroup(groupFromParameterName(name));
    return metaData;
}

// Both conditions must hold: a float named "ATC_RAT_RLL_P" gets six decimals, so small gains keep
// their digits, while an integer parameter with the same ending is left alone.
void APMParameterMetaData::_correctMetaData(const QString &name, FactMetaData *metaData)
{
    const bool gainName = name.endsWith(QStringLiteral("_P")) || name.endsWith(QStringLiteral("_I")) || name.endsWith(QStringLiteral("_D"));
    const bool floating = (metaData->type() == FactMetaData::valueTypeFloat) || (metaData->type() == FactMetaData::valueTypeDouble);
    if (gainName && floating) {
        metaData->setDecimalPlaces(6);
    }
}

// QJsonObject iterates by key text, which puts "10" before "2"; sorting by the parsed number puts
// 2 first. The stable sort keeps the iteration order of equal numbers such as "1" and "1.0". Each
// pair carries the original key text, not the parsed number.
ParameterMetaData::ValueDescList APMParameterMetaData::_sortedNumericPairs(const QJsonObject &object, const QString &parameterName)
{
    struct Numbered {
        double number;
        ValueDescPair pair;
    };
    QList<Numbered> numbered;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool ok = false;
        const double number = QLocale::c().toDouble(it.key(), &ok);
        if (!ok) {
            qCWarning(APMParameterMetaDataLog) << "Non-numeric key:" << it.key() << "for" << parameterName;
            continue;
        }
        // An entry whose description is not a string is kept, with an empty text.
        const QString description = it.value().isString() ? it.value().toString() : QString();
        numbered.append(Numbered{number, ValueDescPair(it.key(), description)});
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const Numbered &a, const Numbered &b) { return a.number < b.number; });

    ValueDescList result;
    result.reserve(numbered.size());
    for (const Numbered &entry : std::as_const(numbered)) {
        result.append(entry.pair);
    }
    return result;
}
