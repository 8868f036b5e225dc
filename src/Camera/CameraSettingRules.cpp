/*
 * Evaluates the dependencies between camera settings: which settings the current values exclude,
 * and which options a setting may offer. load must run first; it flattens the definition into a
 * list of exclusions and a list of ranges and remembers the full option lists. After that,
 * activeSettings answers from the current fact values, and updateRanges narrows or restores option
 * lists when a fact has changed. Both compare values through compareValue, as do the conditions
 * attached to ranges. The fact pointers given to load are used by the later calls, so they must
 * stay valid until the next load.
 */
#include "CameraSettingRules.h"

#include "Fact.h"
#include "FactMetaData.h"

// The category name is not that of this class, so logging filter rules written for that name
// govern these messages too.
MOX_LOGGING_CATEGORY(CameraSettingRulesLog, "Camera.VehicleCameraControl.Verbose")

namespace {

bool isNumericType(FactMetaData::ValueType_t type)
{
    switch (type) {
    case FactMetaData::valueTypeString:
    case FactMetaData::valueTypeCustom:
    case FactMetaData::valueTypeBool:
        return false;
    // Any type not listed above counts as numeric, including one added to the enumeration later.
    default:
        return true;
    }
}

bool isUnsignedType(FactMetaData::ValueType_t type)
{
    return (type == FactMetaData::valueTypeUint8) || (type == FactMetaData::valueTypeUint16) || (type == FactMetaData::valueTypeUint32)
           || (type == FactMetaData::valueTypeUint64);
}

bool isIntegerType(FactMetaData::ValueType_t type)
{
    // Unsigned types are integers here as well, so a caller that treats them differently has to
    // test isUnsignedType first, as compareValue does.
    return isUnsignedType(type) || (type == FactMetaData::valueTypeInt8) || (type == FactMetaData::valueTypeInt16)
           || (type == FactMetaData::valueTypeInt32) || (type == FactMetaData::valueTypeInt64);
}

template<typename T>
int threeWay(T a, T b)
{
    // Compares instead of subtracting, because a difference could overflow or, for unsigned
    // values, wrap: 3 - 5 would come out as a huge positive number.
    return (a < b) ? -1 : ((b < a) ? 1 : 0);
}

} // namespace

// ---- Comparing values ---------------------------------------------------------------------------

int CameraSettingRules::compareValue(const Fact *fact, const QString &text)
{
    // Numeric settings are compared as numbers, since text order would put "10" before "9". Signed
    // and unsigned integers keep their own 64-bit paths because a double cannot hold every integer
    // above 2^53.
    const FactMetaData::ValueType_t type = fact->type();
    if (isNumericType(type)) {
        QVariant typed;
        QString error;
        if (fact->metaData()->convertAndValidateRaw(text.trimmed(), true, typed, error)) {
            const QVariant current = fact->rawValue();
            if (isUnsignedType(type)) {
                return threeWay(current.toULongLong(), typed.toULongLong());
            }
            if (isIntegerType(type)) {
                return threeWay(current.toLongLong(), typed.toLongLong());
            }
            // Both sides are reduced to float: 0.1 stored as float differs from 0.1 as double, so
            // comparing as double would miss equality.
            if (type == FactMetaData::valueTypeFloat) {
                return threeWay(current.toFloat(), typed.toFloat());
            }
            return threeWay(current.toDouble(), typed.toDouble());
        }
    }
    // Reached for string, custom and bool settings and for numeric ones whose text does not
    // convert. The comparison is case-sensitive and uses the untrimmed text. Only the sign of the
    // result has meaning, not its size.
    return fact->rawValueString().compare(text);
}

bool CameraSettingRules::valueEquals(const Fact *fact, const QString &text)
{
    return compareValue(fact, text) == 0;
}

// ---- Loading ------------------------------------------------------------------------------------

void CameraSettingRules::load(const QList<CameraDefinition::Parameter> &parameters, const QHash<QString, Fact *> &facts)
{
    // Each load replaces the earlier rules completely; nothing is merged.
    _facts = facts;
    _exclusions.clear();
    _ranges.clear();
    _fullNames.clear();
    _fullValues.clear();
    for (const CameraDefinition::Parameter &parameter : parameters) {
        if (const Fact *fact = _fact(parameter.name)) {
            // The option lists are recorded as they are now and later serve as the full set to
            // restore. The facts must therefore arrive with their complete lists, not ones already
            // narrowed by updateRanges.
            _fullNames.insert(parameter.name, fact->metaData()->enumStrings());
            _fullValues.insert(parameter.name, fact->metaData()->enumValues());
        }
        for (const CameraDefinition::Option &option : parameter.options) {
            if (!option.exclusions.isEmpty()) {
                qCDebug(CameraSettingRulesLog) << "New exclusions:" << parameter.name << option.value << option.exclusions;
                _exclusions.append(Exclusion{parameter.name, option.value, option.exclusions});
            }
            for (const CameraDefinition::Range &range : option.ranges) {
                qCDebug(CameraSettingRulesLog) << "New range limit:" << parameter.name << option.value << range.target << range.condition << range.names
                                               << range.values;
                _ranges.append(OptionRange{parameter.name, option.value, range.target, range.condition, range.names, range.values, {}});
            }
        }
    }
    // The range values typed for their targets.
    for (OptionRange &range : _ranges) {
        // Values are typed with the target's metadata, not that of the setting that owns the
        // option. This needs a second pass over the finished list; a range whose target has no
        // fact keeps no typed values, and updateRanges passes over it.
        const Fact *target = _fact(range.target);
        if (!target) {
            continue;
        }
        for (const QString &text : std::as_const(range.values)) {
            QVariant typed;
            QString error;
            if (target->metaData()->convertAndValidateRaw(text, false, typed, error)) {
                range.typedValues.append(typed);
            } else {
                qCWarning(CameraSettingRulesLog) << "Invalid roption value, name:" << range.target
                                                 << " type:" << FactMetaData::typeToString(target->type()) << " value:" << text << " error:" << error;
            }
        }
    }
}

// ---- Exclusions ---------------------------------------------------------------------------------

QStringList CameraSettingRules::activeSettings(const QStringList &settings, QStringList *excludedOut) const
{
    // Collected afresh from the current values on every call, so the answer follows a changed fact
    // without any update step. Exclusions whose setting has no fact have no effect.
    QStringList excluded;
    for (const Exclusion &exclusion : _exclusions) {
        const Fact *fact = _fact(exclusion.parameter);
        if (fact && valueEquals(fact, exclusion.value)) {
            excluded += exclusion.excluded;
        }
    }
    // The result keeps the order of the settings passed in.
    QStringList active;
    active.reserve(settings.size());
    for (const QString &name : settings) {
        if (!excluded.contains(name)) {
            active.append(name);
        }
    }
    // The list handed out is the raw collection: it can hold a name twice when two options exclude
    // it, and names that are not in settings.
    if (excludedOut) {
        *excludedOut = excluded;
    }
    return active;
}

// ---- Conditions ---------------------------------------------------------------------------------

bool CameraSettingRules::processCondition(const QString &condition) const
{
    qCDebug(CameraSettingRulesLog) << "_processCondition(" << condition << ")";
    // Tests sit at even positions and connectors at odd ones, so a test must not contain spaces:
    // "A = 1" would be read as the test "A", the connector "=" and the test "1".
    const QStringList tokens = condition.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty()) {
        return true;
    }
    bool result = true;
    // Starting with true and AND makes the first test alone decide the initial result.
    bool andNext = true;
    // Evaluation runs strictly left to right, without precedence for AND. With A=1 true and the
    // others false, "A=1 OR B=2 AND C=3" is (true OR false) AND false, hence false.
    // Short-circuiting also means that a test which cannot change the result is not run, and so
    // logs nothing.
    for (qsizetype i = 0; i < tokens.size(); i += 2) {
        if (andNext) {
            result = result && processConditionTest(tokens.at(i), condition);
        } else {
            result = result || processConditionTest(tokens.at(i), condition);
        }
        if ((i + 1) < tokens.size()) {
            // Any connector other than AND, in either case, acts as OR. A connector at the very
            // end has no test after it and changes nothing.
            andNext = (tokens.at(i + 1).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0);
        }
    }
    return result;
}

bool CameraSettingRules::processConditionTest(const QString &test, const QString &condition) const
{
    qCDebug(CameraSettingRulesLog) << "_processConditionTest(" << test << ")";
    // "!=" has to be tried before "=", which it contains; otherwise "MODE!=1" would split into
    // "MODE!" and "1", and the setting would not be found.
    static const QStringList operators = {QStringLiteral("!="), QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")};
    QString op;
    for (const QString &candidate : operators) {
        if (test.contains(candidate)) {
            op = candidate;
            break;
        }
    }
    const QStringList parts = op.isEmpty() ? QStringList() : test.split(op, Qt::SkipEmptyParts);
    // Exactly one name and one value are needed. "MODE=" yields a single part, because empty parts
    // are dropped, and fails here.
    if (parts.size() != 2) {
        qCWarning(CameraSettingRulesLog) << "Invalid condition" << test;
        return false;
    }
    const Fact *fact = _fact(parts.at(0));
    if (!fact) {
        qCWarning(CameraSettingRulesLog) << "Invalid condition parameter:" << parts.at(0) << "in" << condition;
        // An unknown setting makes only this test false; another test joined by OR can still
        // satisfy the condition.
        return false;
    }
    const int order = compareValue(fact, parts.at(1));
    if (op == QLatin1String("=")) {
        return order == 0;
    }
    if (op == QLatin1String("!=")) {
        return order != 0;
    }
    if (op == QLatin1String(">")) {
        return order > 0;
    }
    // Only "<" is left at this point.
    return order < 0;
}

// ---- Option ranges ------------------------------------------------------------------------------

bool CameraSettingRules::_relevant(const OptionRange &range, const QString &changedName)
{
    // The condition is searched as plain text, so a change of "MODE" also selects a range whose
    // condition names "VIDEO_MODE". Such a range is simply evaluated again with the current
    // values.
    return (range.parameter == changedName) || range.condition.contains(changedName);
}

void CameraSettingRules::updateRanges(const Fact *changed)
{
    if (!changed) {
        return;
    }
    const QString name = changed->name();

    // Limiting: per target the last matching range of the definition.
    QStringList limitedTargets;
    // Holds pointers into _ranges, so that list must not be modified before the loops below are
    // done.
    QHash<QString, const OptionRange *> limiting;
    for (const OptionRange &range : std::as_const(_ranges)) {
        if (!_relevant(range, name)) {
            continue;
        }
        const Fact *source = _fact(range.parameter);
        if (!source || !_fact(range.target)) {
            continue;
        }
        // A range limits its target only while its own option is the selected one and its
        // condition holds; an empty condition always holds.
        if (!valueEquals(source, range.value) || !processCondition(range.condition)) {
            continue;
        }
        // Records each target once, in the order of first match, because the hash has no
        // dependable order of its own.
        if (!limiting.contains(range.target)) {
            limitedTargets.append(range.target);
        }
        // Inserting again replaces the earlier entry: if two ranges for one target match, the one
        // later in the definition wins, and their lists are not combined.
        limiting.insert(range.target, &range);
    }

    // Restoring: targets of relevant ranges that none limits now.
    QStringList restoredTargets;
    for (const OptionRange &range : std::as_const(_ranges)) {
        // This needs the finished limiting table from the loop above. A target limited by one
        // relevant range must not be restored because of another relevant range that does not
        // match.
        if (!_relevant(range, name) || limiting.contains(range.target) || restoredTargets.contains(range.target) || !_fact(range.target)) {
            continue;
        }
        restoredTargets.append(range.target);
    }

    // Option lists are changed only now, after all ranges have been evaluated, so every condition
    // was judged before any list was touched.
    for (const QString &targetName : std::as_const(limitedTargets)) {
        const OptionRange *range = limiting.value(targetName);
        Fact *target = _fact(targetName);
        // When the target already shows these names, setEnumInfo is not called again.
        if (target->metaData()->enumStrings() != range->names) {
            qCDebug(CameraSettingRulesLog) << "Limited set of options for:" << targetName << range->names;
            target->setEnumInfo(range->names, range->typedValues);
        }
    }
    for (const QString &targetName : std::as_const(restoredTargets)) {
        Fact *target = _fact(targetName);
        const QStringList &full = _fullNames[targetName];
        // Likewise, a target that already offers its full list is left alone.
        if (target->metaData()->enumStrings() != full) {
            qCDebug(CameraSettingRulesLog) << "Restore full set of options for:" << targetName << full;
            target->setEnumInfo(full, _fullValues.value(targetName));
        }
    }
}
