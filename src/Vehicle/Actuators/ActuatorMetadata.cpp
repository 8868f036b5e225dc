/*
 * Turns a vehicle's JSON metadata into plain records, without touching a live parameter. read()
 * does not check that the sections exist, so missingSections() can be asked first; an absent
 * section just yields empty lists or maps. From read() control descends through helpers that
 * follow the nesting of the JSON and return their records by value, sharing nothing but constant
 * lookup tables and the log. Condition texts travel through as strings, and ConditionText::parse
 * takes one apart separately. The function table and the actuator types are joined last, in read()
 * itself, because both must be filled by then.
 */
#include "ActuatorMetadata.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

// Parameter and ConditionText log to the common category, the section readers further down to the
// other one.
MOX_LOGGING_CATEGORY(ActuatorsCommonLog, "Vehicle.Actuators.Common")
MOX_LOGGING_CATEGORY(ActuatorsLog, "Vehicle.Actuators.Actuators")

void Parameter::parse(const QJsonValue &jsonValue)
{
    // toObject() gives an empty object for a value that is not an object, so the fields then read
    // as empty text, 0 and false instead of failing.
    const QJsonObject object = jsonValue.toObject();
    label = object.value(QStringLiteral("label")).toString();
    name = object.value(QStringLiteral("name")).toString();
    indexOffset = object.value(QStringLiteral("index-offset")).toInt();
    // displayOption is assigned for the two known texts alone. A missing or unknown "show-as"
    // leaves it as it was, which is PlainFact in a freshly built Parameter.
    const QString showAs = object.value(QStringLiteral("show-as")).toString();
    if (showAs == QLatin1String("true-if-positive")) {
        displayOption = ShowAs::TrueIfPositive;
    } else if (showAs == QLatin1String("bitset")) {
        displayOption = ShowAs::BitOfInteger;
    } else if (!showAs.isEmpty()) {
        qCDebug(ActuatorsCommonLog) << "Unknown param display option (show-as):" << showAs;
    }
    advanced = object.value(QStringLiteral("advanced")).toBool();
}

// With name "OUT${i}_MIN" and indexOffset 1, index 0 gives "OUT1_MIN" and index 3 gives
// "OUT4_MIN". A name without the placeholder comes back unchanged, so it is the same for all
// indexes.
QString Parameter::resolvedName(int index) const
{
    // replace() edits in place, so it works on a copy and the template stays intact for the next
    // index.
    QString resolved = name;
    // Both numbers are ints and the offset comes from the metadata, so the sum is formed in 64
    // bits; INT_MAX plus 1 would overflow an int.
    return resolved.replace(QStringLiteral("${i}"), QString::number(qint64(index) + indexOffset));
}

// The result starts out as ConstTrue and a branch changes that just when it recognises something
// else, so a text that cannot be understood counts as met. `reason` then records why for the
// unknown operator and the unrecognized text.
ConditionText ConditionText::parse(const QString &text, const QString &label)
{
    // The three groups are name, operator and decimal number, anchored at both ends with no blanks
    // allowed: "NAME>=-3" splits into "NAME", ">=" and -3, while "NAME >= 3" does not match. The
    // operator group takes any run of the four characters, so "=>" gets through here and has to be
    // rejected by the table below.
    static const QRegularExpression expression(QStringLiteral("^([0-9A-Za-z_-]+)([\\!=<>]+)(-?\\d+)$"));
    const QString prefix = label.isEmpty() ? QStringLiteral("Condition") : QStringLiteral("Condition [%1]").arg(label);
    ConditionText result;
    const QRegularExpressionMatch match = expression.match(text);
    if (text.isEmpty()) {
        qCDebug(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": <empty> (defaults to true)");
    } else if (text == QLatin1String("true")) {
        result.reason = QStringLiteral("literal true");
        qCDebug(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": true");
    } else if (text == QLatin1String("false")) {
        result.operation = Comparison::ConstFalse;
        qCDebug(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": false");
    } else if (match.hasMatch()) {
        result.parameterName = match.captured(1);
        result.operatorText = match.captured(2);
        // The whole operator text is compared, not a prefix, so ">=" cannot be taken for ">" and
        // the order of the entries does not matter.
        static const struct {
            const char *text;
            Comparison comparison;
        } operators[] = {{">", Comparison::Gt}, {">=", Comparison::Ge}, {"==", Comparison::Eq},
                         {"!=", Comparison::Ne}, {"<", Comparison::Lt}, {"<=", Comparison::Le}};
        bool known = false;
        for (const auto &candidate : operators) {
            if (result.operatorText == QLatin1String(candidate.text)) {
                result.operation = candidate.comparison;
                known = true;
                break;
            }
        }
        // An operator such as "=>" leaves the operation at ConstTrue, although parameterName,
        // operatorText and value are still filled in. Check the operation before relying on those
        // fields.
        if (!known) {
            result.reason = QStringLiteral("unknown operator '%1'").arg(result.operatorText);
            qCWarning(ActuatorsCommonLog).noquote() << "Unknown condition operation: " + result.operatorText;
        }
        bool ok = false;
        result.value = match.captured(3).toInt(&ok, 10);
        if (!ok) {
            result.value = 0;
        }
        qCDebug(ActuatorsCommonLog).noquote()
            << prefix + QStringLiteral(": Param:%1 op:%2 value:%3").arg(result.parameterName, result.operatorText).arg(result.value);
    } else {
        result.reason = QStringLiteral("unrecognized '%1'").arg(text);
        qCWarning(ActuatorsCommonLog).noquote() << prefix + QStringLiteral(": Unrecognized condition string '%1', defaulting to true").arg(text);
    }
    return result;
}

namespace ActuatorMetadata {

namespace {

// Shared by missingSections() and read(), so the check and the reading cannot drift apart on a
// section name.
const QString outputsKey = QStringLiteral("outputs_v1");
const QString functionsKey = QStringLiteral("functions_v1");
const QString mixerKey = QStringLiteral("mixer_v1");

// Numbers of the metadata are read as floats; a value beyond the float range would turn into an
// infinity that the sliders and the geometry cannot use, so it is clamped.
float readFloat(const QJsonValue &value)
{
    const double number = value.toDouble();
    // Tested before the clamp because std::clamp hands a NaN straight through: its comparisons
    // with NaN are all false.
    if (!std::isfinite(number)) {
        return 0.f;
    }
    const double limit = double(std::numeric_limits<float>::max());
    // For example, 1e39 fits a double but not a float and becomes the largest float, about 3.4e38;
    // -1e39 becomes its negative.
    return float(std::clamp(number, -limit, limit));
}

// The same JSON object is read twice: Parameter::parse takes the general fields, and "function" is
// picked up here. A parameter with an unknown function is kept with kind None, so it still reaches
// the caller as an extra parameter.
GroupParameter readGroupParameter(const QJsonValue &value)
{
    GroupParameter result;
    result.param.parse(value);
    const QString function = value.toObject().value(QStringLiteral("function")).toString();
    qCDebug(ActuatorsLog) << "param:" << result.param.name << "label:" << result.param.label << "function:" << function;
    if (function == QLatin1String("enable")) {
        result.kind = ParameterKind::Enable;
    } else if (function == QLatin1String("primary")) {
        result.kind = ParameterKind::Primary;
    } else if (!function.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown function " << function << "for param" << result.param.name;
    }
    return result;
}

// Here the action names are the object's keys, not array entries. An unknown name is dropped with
// a warning, since ActionType has no value to stand for it.
QList<SupportedAction> readSupportedActions(const QJsonObject &actions)
{
    static const QMap<QString, ActionType> known = {
        {QStringLiteral("beep"), ActionType::Beep},
        {QStringLiteral("3d-mode-on"), ActionType::Set3DModeOn},
        {QStringLiteral("3d-mode-off"), ActionType::Set3DModeOff},
        {QStringLiteral("set-spin-direction1"), ActionType::SetSpinDirection1},
        {QStringLiteral("set-spin-direction2"), ActionType::SetSpinDirection2},
    };
    QList<SupportedAction> result;
    for (auto it = actions.begin(); it != actions.end(); ++it) { // keys come in ascending order
        // The result follows the sorted keys, not the enum: "3d-mode-off", "3d-mode-on" and "beep"
        // come out in that order.
        if (!known.contains(it.key())) {
            qCWarning(ActuatorsLog) << "Unknown 'supported-actions':" << it.key();
            continue;
        }
        // The value need not be an object: {"beep": true} still yields a Beep action, with an
        // empty condition and an empty set of actuator types.
        const QJsonObject object = it.value().toObject();
        SupportedAction action;
        action.action = known.value(it.key());
        for (const QJsonValue &type : object.value(QStringLiteral("actuator-types")).toArray()) {
            action.actuatorTypes.insert(type.toString());
        }
        action.condition = object.value(QStringLiteral("supported-if")).toString();
        result.append(action);
    }
    return result;
}

// Describes a parameter that repeats for the channels of a subgroup, so its name may hold "${i}".
// Nothing is resolved here, because the index belongs to the channel.
ChannelConfigDescription readChannelConfig(const QJsonValue &value)
{
    static const QMap<QString, ChannelConfigKind> kinds = {
        {QStringLiteral("function"), ChannelConfigKind::OutputFunction}, {QStringLiteral("disarmed"), ChannelConfigKind::Disarmed},
        {QStringLiteral("min"), ChannelConfigKind::Min},                 {QStringLiteral("max"), ChannelConfigKind::Max},
        {QStringLiteral("failsafe"), ChannelConfigKind::Failsafe},
    };
    ChannelConfigDescription result;
    result.param.parse(value);
    const QJsonObject object = value.toObject();
    const QString function = object.value(QStringLiteral("function")).toString();
    // Looked up with contains() first, because value() on a missing key would quietly return the
    // zero enumerator, Unspecified, and an unknown text could not be told from an absent one.
    // Either way the entry is kept.
    if (kinds.contains(function)) {
        result.kind = kinds.value(function);
    } else if (!function.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown 'function':" << function;
    }
    result.showIf = object.value(QStringLiteral("show-if")).toString();
    qCDebug(ActuatorsLog) << "per-channel-param:" << result.param.label << "param:" << result.param.name;
    return result;
}

// Channel definitions and channels are kept as two separate lists and are not multiplied out: 5
// definitions and 8 channels stay 13 records. ActuatorOutputChannel pairs them later, when it
// binds the definitions with a channel's paramIndex.
SubgroupDescription readSubgroup(const QJsonObject &object)
{
    SubgroupDescription subgroup;
    subgroup.label = object.value(QStringLiteral("label")).toString();
    subgroup.supportedActions = readSupportedActions(object.value(QStringLiteral("supported-actions")).toObject());
    for (const QJsonValue &parameter : object.value(QStringLiteral("parameters")).toArray()) {
        subgroup.parameters.append(readGroupParameter(parameter));
    }
    for (const QJsonValue &config : object.value(QStringLiteral("per-channel-parameters")).toArray()) {
        subgroup.channelConfigs.append(readChannelConfig(config));
    }
    // The channels keep the order of the JSON array. A missing "param-index" reads as 0.
    for (const QJsonValue &channelValue : object.value(QStringLiteral("channels")).toArray()) {
        const QJsonObject channelObject = channelValue.toObject();
        ChannelDescription channel;
        channel.label = channelObject.value(QStringLiteral("label")).toString();
        channel.paramIndex = channelObject.value(QStringLiteral("param-index")).toInt();
        qCDebug(ActuatorsLog) << "channel label:" << channel.label << "param-index" << channel.paramIndex;
        subgroup.channels.append(channel);
    }
    return subgroup;
}

// Arrays that are missing read as empty, so a group without subgroups or parameters is valid and
// simply has none.
OutputDescription readOutput(const QJsonObject &object)
{
    OutputDescription output;
    output.label = object.value(QStringLiteral("label")).toString();
    qCDebug(ActuatorsLog) << "Actuator group:" << output.label;
    output.showSubgroupsIf = object.value(QStringLiteral("show-subgroups-if")).toString();
    for (const QJsonValue &parameter : object.value(QStringLiteral("parameters")).toArray()) {
        output.parameters.append(readGroupParameter(parameter));
    }
    for (const QJsonValue &subgroup : object.value(QStringLiteral("subgroups")).toArray()) {
        output.subgroups.append(readSubgroup(subgroup.toObject()));
    }
    return output;
}

// Builds the table from function number to description. JSON keys are strings and iterate in text
// order, "10" before "9", while the QMap sorts them as ints; read() needs that numeric order to
// find ranges. actuatorType stays empty here and is filled by read().
ActuatorFunctions readFunctions(const QJsonObject &object)
{
    ActuatorFunctions functions;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const int number = it.key().toInt(&ok, 10);
        // A key that is not a decimal int is skipped without a warning, and so is an entry without
        // a label further down, which would have nothing to show.
        if (!ok) {
            continue;
        }
        const QJsonObject entry = it.value().toObject();
        ActuatorFunction function;
        function.label = entry.value(QStringLiteral("label")).toString();
        if (function.label.isEmpty()) {
            continue;
        }
        const QJsonObject note = entry.value(QStringLiteral("note")).toObject();
        function.noteText = note.value(QStringLiteral("text")).toString();
        function.noteCondition = note.value(QStringLiteral("condition")).toString();
        function.excludeFromActuatorTesting = entry.value(QStringLiteral("exclude-from-actuator-testing")).toBool();
        // insert() replaces an entry with the same number. "07" and "7" both become 7, and since
        // "07" sorts first the entry of "7" remains.
        functions.insert(number, function);
    }
    return functions;
}

// The map is keyed by type name. An entry called "DEFAULT" is stored like the others here; read()
// leaves it out when it assigns types to functions.
Mixer::ActuatorKinds readActuatorTypes(const QJsonObject &object)
{
    Mixer::ActuatorKinds kinds;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        Mixer::ActuatorKind kind;
        // The range is inclusive at both ends. If both bounds are missing it is 0..0, which covers
        // function number 0 and no other.
        kind.functionMin = entry.value(QStringLiteral("function-min")).toInt();
        kind.functionMax = entry.value(QStringLiteral("function-max")).toInt();
        kind.labelIndexOffset = entry.value(QStringLiteral("label-index-offset")).toInt();
        const QJsonObject values = entry.value(QStringLiteral("values")).toObject();
        kind.min = readFloat(values.value(QStringLiteral("min")));
        kind.max = readFloat(values.value(QStringLiteral("max")));
        // JSON has no way to write NaN, so a flag stands in for it. When "default-is-nan" is true,
        // "default" is ignored; code that uses defaultValue must therefore test with isnan, as NaN
        // compares unequal even to itself.
        kind.defaultValue = values.value(QStringLiteral("default-is-nan")).toBool() ? std::numeric_limits<float>::quiet_NaN()
                                                                                    : readFloat(values.value(QStringLiteral("default")));
        kind.reversible = values.value(QStringLiteral("reversible")).toBool();
        for (const QJsonValue &parameterValue : entry.value(QStringLiteral("per-item-parameters")).toArray()) {
            Parameter parameter;
            parameter.parse(parameterValue);
            kind.perItemParameters.append(parameter);
        }
        kinds.insert(it.key(), kind);
    }
    return kinds;
}

// An absent function and an unknown one both give NoFunction, but just the unknown one is logged.
Mixer::Function readItemFunction(const QString &text)
{
    static const QMap<QString, Mixer::Function> functions = {
        {QStringLiteral("posx"), Mixer::Function::PosX},       {QStringLiteral("posy"), Mixer::Function::PosY},
        {QStringLiteral("posz"), Mixer::Function::PosZ},       {QStringLiteral("spin-dir"), Mixer::Function::SpinDir},
        {QStringLiteral("axisx"), Mixer::Function::AxisXPart},      {QStringLiteral("axisy"), Mixer::Function::AxisYPart},
        {QStringLiteral("axisz"), Mixer::Function::AxisZPart},      {QStringLiteral("type"), Mixer::Function::TypeChoice},
    };
    if (functions.contains(text)) {
        return functions.value(text);
    }
    if (!text.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown param function:" << text;
    }
    return Mixer::Function::NoFunction;
}

// The count has to be read before the item parameters and label prefixes, because their list sizes
// are checked against it.
Mixer::MixerConfigActuator readGeometryGroup(const QJsonObject &object)
{
    Mixer::MixerConfigActuator group;
    group.groupLabel = object.value(QStringLiteral("group-label")).toString();
    const QJsonValue count = object.value(QStringLiteral("count"));
    // A string names the parameter that holds the count, and group.count then stays 0; a number is
    // the fixed count, and countParam stays empty. A non-empty countParam is thus what tells the
    // two cases apart.
    if (count.isString()) {
        group.countParam = count.toString();
    } else {
        group.count = count.toInt();
    }
    group.actuatorType = object.value(QStringLiteral("actuator-type")).toString();
    group.required = object.value(QStringLiteral("required")).toBool();
    for (const QJsonValue &parameterValue : object.value(QStringLiteral("parameters")).toArray()) {
        Parameter parameter;
        parameter.parse(parameterValue);
        group.parameters.append(parameter);
    }
    for (const QJsonValue &itemValue : object.value(QStringLiteral("per-item-parameters")).toArray()) {
        const QJsonObject itemObject = itemValue.toObject();
        Mixer::PerItemParameter item;
        item.param.parse(itemValue);
        item.identifier = itemObject.value(QStringLiteral("identifier")).toString();
        item.function = readItemFunction(itemObject.value(QStringLiteral("function")).toString());
        // An item without a parameter name carries fixed numbers in "value". With a name, "value"
        // is not read and the size check below does not apply.
        if (item.param.name.isEmpty()) {
            for (const QJsonValue &number : itemObject.value(QStringLiteral("value")).toArray()) {
                item.values.append(readFloat(number));
            }
            // One number may serve for the whole group, otherwise there must be one per item: with
            // count 4, lists of 4 or 1 pass, while a list of 3 is reported and the item dropped.
            // The rest of the group is still read.
            if (item.values.size() != group.count && item.values.size() != 1) {
                qCWarning(ActuatorsLog) << "Invalid mixer param config:" << group.count << "," << item.values.size();
                continue;
            }
        }
        group.perItemParameters.append(item);
    }
    // A plain string becomes a list with one entry, so users of the record deal with a list in
    // both forms.
    const QJsonValue prefix = object.value(QStringLiteral("item-label-prefix"));
    if (prefix.isString()) {
        group.itemLabelPrefix.append(prefix.toString());
    } else {
        for (const QJsonValue &entry : prefix.toArray()) {
            group.itemLabelPrefix.append(entry.toString());
        }
        // Unlike the item values above, a mismatch is just reported and the list is kept: count 4
        // with 3 prefixes logs a warning and leaves 3 entries. Code that indexes the prefixes by
        // item must check the size. Lists of 0 or 1 entries pass for any count.
        if (group.itemLabelPrefix.size() != group.count && group.itemLabelPrefix.size() > 1) {
            qCWarning(ActuatorsLog) << "Invalid mixer config (item-label-prefix):" << group.count << "," << group.itemLabelPrefix.size();
        }
    }
    return group;
}

// Geometries and their groups keep the array order. An entry that is not an object still adds a
// geometry with empty fields, so positions match the JSON.
QList<Mixer::MixerConfig> readGeometries(const QJsonArray &array)
{
    QList<Mixer::MixerConfig> geometries;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Mixer::MixerConfig geometry;
        geometry.option = object.value(QStringLiteral("option")).toString();
        geometry.type = object.value(QStringLiteral("type")).toString();
        geometry.title = object.value(QStringLiteral("title")).toString();
        geometry.helpUrl = object.value(QStringLiteral("help-url")).toString();
        for (const QJsonValue &group : object.value(QStringLiteral("actuators")).toArray()) {
            geometry.actuators.append(readGeometryGroup(group.toObject()));
        }
        geometries.append(geometry);
    }
    return geometries;
}

// A rule maps a selected value to one list of constraints, which runs parallel to
// applyIdentifiers: entry n of the list belongs to identifier n. With identifiers a and b, "1":
// [x, y] means that selection 1 puts x on a and y on b.
QList<Mixer::ConstraintRule> readRules(const QJsonArray &array)
{
    QList<Mixer::ConstraintRule> rules;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Mixer::ConstraintRule rule;
        rule.selectIdentifier = object.value(QStringLiteral("select-identifier")).toString();
        for (const QJsonValue &identifier : object.value(QStringLiteral("apply-identifiers")).toArray()) {
            rule.applyIdentifiers.append(identifier.toString());
        }
        // Read after applyIdentifiers, whose size the lists below are measured against.
        const QJsonObject items = object.value(QStringLiteral("items")).toObject();
        for (auto it = items.begin(); it != items.end(); ++it) {
            bool ok = false;
            const int selection = it.key().toInt(&ok, 10);
            if (!ok) {
                continue;
            }
            const QJsonArray entries = it.value().toArray();
            // A list of another length could not be matched to identifiers by position, so that
            // selection is left out. The rule itself is still added, with the selections that fit.
            if (entries.size() != rule.applyIdentifiers.size()) {
                qCWarning(ActuatorsLog) << "Rules: unexpected num items in " << entries << "expected:" << rule.applyIdentifiers.size();
                continue;
            }
            QList<Mixer::ConstraintItem> list;
            for (const QJsonValue &entryValue : entries) {
                const QJsonObject entry = entryValue.toObject();
                Mixer::ConstraintItem item;
                // The flags keep an absent limit apart from a limit of 0, since readFloat()
                // returns 0 in both cases. Look at hasMin, hasMax and hasDefault before using the
                // number beside them.
                item.hasMin = entry.contains(QStringLiteral("min"));
                item.min = readFloat(entry.value(QStringLiteral("min")));
                item.hasMax = entry.contains(QStringLiteral("max"));
                item.max = readFloat(entry.value(QStringLiteral("max")));
                item.hasDefault = entry.contains(QStringLiteral("default"));
                item.defaultValue = readFloat(entry.value(QStringLiteral("default")));
                item.hidden = entry.value(QStringLiteral("hidden")).toBool();
                item.disabled = entry.value(QStringLiteral("disabled")).toBool();
                list.append(item);
            }
            rule.items.insert(selection, list);
        }
        rules.append(rule);
    }
    return rules;
}

// value() returns Undefined for a missing key, and an explicit null counts as missing too. The
// type is not checked: a section holding a number is present, and read() then finds it empty.
bool present(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

} // namespace

// A document whose root is not an object reads as an empty object, so all three names are
// returned. An empty list means that the sections are all there.
QStringList missingSections(const QJsonDocument &document)
{
    const QJsonObject object = document.object();
    QStringList missing;
    for (const QString &key : {outputsKey, functionsKey, mixerKey}) {
        if (!present(object, key)) {
            missing.append(key);
        }
    }
    return missing;
}

Document read(const QJsonDocument &jsonDocument)
{
    const QJsonObject object = jsonDocument.object();
    Document document;
    for (const QJsonValue &output : object.value(outputsKey).toArray()) {
        document.outputs.append(readOutput(output.toObject()));
    }
    document.showUiIf = object.value(QStringLiteral("show-ui-if")).toString();
    // Must be filled before the loop over the actuator types, which writes into these entries.
    document.functions = readFunctions(object.value(functionsKey).toObject());
    qCDebug(ActuatorsLog) << "functions:" << document.functions.keys();

    const QJsonObject mixer = object.value(mixerKey).toObject();
    document.actuatorTypes = readActuatorTypes(mixer.value(QStringLiteral("actuator-types")).toObject());
    // Types are visited in ascending order of their names, so where two ranges overlap, the later
    // name wins. Functions outside the ranges keep an empty actuatorType.
    for (auto it = document.actuatorTypes.cbegin(); it != document.actuatorTypes.cend(); ++it) {
        if (it.key() == QLatin1String("DEFAULT")) {
            continue;
        }
        // Walk the table, not the range: a range such as 0..INT_MAX from the vehicle must not
        // make this loop run billions of times.
        for (auto function = document.functions.lowerBound(it->functionMin);
             function != document.functions.end() && function.key() <= it->functionMax; ++function) {
            // Changes the stored value in place; the key stays as it is, so the walk remains
            // valid. With functions 1, 101, 102 and 201 and a range of 101..112, the walk starts
            // at 101, tags 101 and 102, and stops at 201.
            function->actuatorType = it.key();
        }
    }
    document.geometries = readGeometries(mixer.value(QStringLiteral("config")).toArray());
    document.rules = readRules(mixer.value(QStringLiteral("rules")).toArray());
    return document;
}

} // namespace ActuatorMetadata
