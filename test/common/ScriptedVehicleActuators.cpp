/*
 * Makes a scripted vehicle serve actuator metadata and hold the parameters which that metadata
 * names. install() parses the document, registers the two command handlers through the
 * constructor, then publishes two FTP files and a COMPONENT_METADATA provider, each stage carrying
 * the checksum of the one before. addReferencedParameters() is a separate, later step that walks
 * the stored JSON: geometries first, then outputs, then leftover conditions. Its passes share one
 * ParameterAdder, which never overwrites a value, so the order of the passes decides which value a
 * parameter gets.
 */
#include "ScriptedVehicleActuators.h"

#include "MOXCrc32.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "ScriptedVehicleParameters.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

// Upper limit for the items of one geometry group, so that a huge count in the metadata or in a
// parameter cannot flood the vehicle with parameters.
constexpr int maxGroupCount = 64;

/// A condition of the form NAME<op>integer, and the value that makes it hold.
struct Condition {
    QString name;
    int satisfyingValue = 0;
};

// The whole trimmed text has to be one comparison; compound expressions do not match, return false
// and leave the condition untouched. For "A>3" the satisfying value is 4, for "A<3" it is 2, for
// "A!=0" it is 1. Other operators, such as "==", ">=" and "<=", hold at the operand itself, so
// "A>=3" gives 3.
bool parseCondition(const QString &text, Condition &condition)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Za-z_-]+)([\\!=<>]+)(-?\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return false;
    }
    const QString op = match.captured(2);
    const int operand = match.captured(3).toInt();
    condition.name = match.captured(1);
    if (op == QLatin1String(">") || op == QLatin1String("!=")) {
        condition.satisfyingValue = operand + 1;
    } else if (op == QLatin1String("<")) {
        condition.satisfyingValue = operand - 1;
    } else {
        condition.satisfyingValue = operand;
    }
    return true;
}

/// Every condition text anywhere in the document.
void collectConditions(const QJsonValue &value, QStringList &conditions)
{
    // A key counts only when its value is a string. An object or array under the same key is
    // searched like any other value, so conditions nested below it are still found.
    static const QStringList keys = {QStringLiteral("show-ui-if"),        QStringLiteral("show-if"), QStringLiteral("supported-if"),
                                     QStringLiteral("show-subgroups-if"), QStringLiteral("option"),  QStringLiteral("condition")};
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (keys.contains(it.key()) && it.value().isString()) {
                conditions.append(it.value().toString());
            } else {
                collectConditions(it.value(), conditions);
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue &entry : value.toArray()) {
            collectConditions(entry, conditions);
        }
    }
}

// A missing "index-offset" reads as 0. With name "P${i}_X", offset 1 and index 2 the result is
// "P3_X". A name without the placeholder comes out the same for each index, so only its first
// add() can take effect.
QString resolvedName(const QJsonObject &parameter, int index)
{
    QString name = parameter.value(QStringLiteral("name")).toString();
    return name.replace(QStringLiteral("${i}"), QString::number(index + parameter.value(QStringLiteral("index-offset")).toInt()));
}

/// Adds parameters that are not there yet and counts them.
class ParameterAdder
{
public:
    explicit ParameterAdder(ScriptedVehicleParameters &parameters)
        : _parameters(parameters)
    {}

    void add(const QString &name, MAV_PARAM_TYPE type, const QVariant &value)
    {
        // The first value wins: a parameter the vehicle already holds keeps its value and is not
        // counted. A '$' left in the name means a placeholder was not resolved, so no real
        // parameter can be meant.
        if (name.isEmpty() || name.contains(QLatin1Char('$')) || _parameters.value(name).isValid()) {
            return;
        }
        _parameters.addParameter(name, type, value);
        ++_added;
    }
    // An empty or compound text adds nothing. A parameter that exists already is left alone even
    // if its value does not meet the condition.
    void satisfy(const QString &conditionText)
    {
        Condition condition;
        if (parseCondition(conditionText, condition)) {
            add(condition.name, MAV_PARAM_TYPE_INT32, condition.satisfyingValue);
        }
    }
    // An unknown parameter reads as 0, because an invalid QVariant converts to 0.
    int intValue(const QString &name) const { return _parameters.value(name).toInt(); }
    int added() const { return _added; }

private:
    ScriptedVehicleParameters &_parameters;
    int _added = 0;
};

} // namespace

ScriptedVehicleActuators *ScriptedVehicleActuators::install(ScriptedVehicle &vehicle, const QByteArray &metadata, const QJsonArray &otherMetadataTypes)
{
    // Parsing comes before anything is registered, so unusable metadata leaves the vehicle
    // unchanged.
    const QJsonDocument document = QJsonDocument::fromJson(metadata);
    if (!document.isObject()) {
        return nullptr;
    }
    // The vehicle becomes the QObject parent and thereby owns the object; callers must not delete
    // it.
    auto *actuators = new ScriptedVehicleActuators(vehicle, document.object());

    ScriptedVehicleFtp *ftp = ScriptedVehicleFtp::install(vehicle);
    ftp->files.insert(QString::fromLatin1(actuatorsPath), metadata);
    QJsonArray types = otherMetadataTypes;
    // The checksum covers the very bytes put into the FTP file above, not a reserialised document,
    // which could differ in spacing or key order and would no longer match.
    types.append(QJsonObject{{QStringLiteral("type"), int(COMP_METADATA_TYPE_ACTUATORS)},
                             {QStringLiteral("uri"), QStringLiteral("mftp://[;comp=%1]%2").arg(vehicle.options().componentId).arg(QLatin1String(actuatorsPath))},
                             {QStringLiteral("fileCrc"), qint64(MOXCrc32::standard(metadata))}});
    // Serialised once and kept, because the same bytes are both served and checksummed. The
    // actuator entry with its checksum has to be in the list by now, since the general file's
    // checksum covers it.
    const QByteArray general =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("metadataTypes"), types}}).toJson(QJsonDocument::Compact);
    ftp->files.insert(QString::fromLatin1(generalPath), general);

    const uint32_t generalCrc = MOXCrc32::standard(general);
    const QByteArray generalUri = QStringLiteral("mftp://[;comp=%1]%2").arg(vehicle.options().componentId).arg(QLatin1String(generalPath)).toLatin1();
    // The checksum and URI are captured by value because the provider runs long after install()
    // has returned. With sendNow false nothing is sent and the return value alone tells that the
    // message is available.
    vehicle.setMessageProvider(MAVLINK_MSG_ID_COMPONENT_METADATA, [generalCrc, generalUri](ScriptedVehicle &v, const ScriptedVehicle::Command &, bool sendNow) {
        if (sendNow) {
            char uri[MAVLINK_MSG_COMPONENT_METADATA_FIELD_URI_LEN] = {};
            // At most one byte less than the field is copied, so the zeroed buffer keeps a
            // terminating zero even when the URI is cut.
            std::memcpy(uri, generalUri.constData(), size_t(qMin(generalUri.size(), qsizetype(sizeof(uri) - 1))));
            v.send([&](uint32_t s, uint8_t c, uint8_t ch, mavlink_message_t *m) { (void) mavlink_msg_component_metadata_pack_chan(s, c, ch, m, 0, generalCrc, uri); });
        }
        return true;
    });
    return actuators;
}

ScriptedVehicleActuators::ScriptedVehicleActuators(ScriptedVehicle &vehicle, const QJsonObject &metadata)
    : QObject(&vehicle)
    , _metadata(metadata)
{
    (void) ScriptedVehicleCommands::install(vehicle);
    // testResult is read when a command arrives, so a test can change it between commands. The
    // signal goes out first, so a directly connected slot can still choose the result for the
    // command it is looking at.
    vehicle.setCommandHandler(MAV_CMD_ACTUATOR_TEST, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        emit commandReceived(command);
        return ScriptedVehicle::CommandReply{testResult};
    });
    vehicle.setCommandHandler(MAV_CMD_CONFIGURE_ACTUATOR, [this](ScriptedVehicle &, const ScriptedVehicle::Command &command) {
        emit commandReceived(command);
        return ScriptedVehicle::CommandReply{MAV_RESULT_ACCEPTED};
    });
}

// Runs from the specific to the general, since ParameterAdder keeps the first value: satisfying
// values come before counts, and the plain zeros for remaining conditions come last. A second call
// with the same parameters finds them present and returns 0.
int ScriptedVehicleActuators::addReferencedParameters(ScriptedVehicleParameters &parameters) const
{
    ParameterAdder adder(parameters);
    const QJsonObject mixer = _metadata.value(QStringLiteral("mixer_v1")).toObject();
    const QJsonObject actuatorTypes = mixer.value(QStringLiteral("actuator-types")).toObject();
    const QJsonArray configs = mixer.value(QStringLiteral("config")).toArray();

    // The user interface is shown and the first geometry applies.
    adder.satisfy(_metadata.value(QStringLiteral("show-ui-if")).toString());
    // With no geometries first() yields an undefined value, its option reads as an empty text, and
    // nothing is added.
    adder.satisfy(configs.first().toObject().value(QStringLiteral("option")).toString());

    // The geometries' groups: motors on a circle with alternating spin, everything else at zero.
    QHash<QString, int> itemsOfType;
    // A queue of output functions: the first geometry fills it in group order and the channels of
    // the first output group empty it from the front.
    QList<int> functionsToAssign;
    // Every geometry is walked so that the parameters of the others exist too, but only the first
    // one contributes output functions and item counts.
    for (qsizetype c = 0; c < configs.size(); ++c) {
        const bool selected = (c == 0);
        for (const QJsonValue &groupValue : configs.at(c).toObject().value(QStringLiteral("actuators")).toArray()) {
            const QJsonObject group = groupValue.toObject();
            const QString type = group.value(QStringLiteral("actuator-type")).toString();
            const bool motors = (type == QLatin1String("motor"));
            const QJsonValue countValue = group.value(QStringLiteral("count"));
            // A textual count names a parameter. It is added with 4 motors or 2 other items and
            // read back below, so a value already on the vehicle decides instead: if it holds 6,
            // six items are laid out.
            if (countValue.isString()) {
                adder.add(countValue.toString(), MAV_PARAM_TYPE_INT32, motors ? 4 : 2);
            }
            const int count = qBound(0, countValue.isString() ? adder.intValue(countValue.toString()) : countValue.toInt(), maxGroupCount);
            if (selected) {
                const int functionMin = actuatorTypes.value(type).toObject().value(QStringLiteral("function-min")).toInt();
                for (int i = 0; i < count; ++i) {
                    if (functionMin > 0) {
                        // itemsOfType still holds the total of the earlier groups here, which
                        // keeps numbers unique across groups of one type. With a function-min of
                        // 101, a first group of 4 gets 101 to 104 and a second group of 2 gets 105
                        // and 106. Types without a positive function-min get no function but are
                        // still counted.
                        functionsToAssign.append(functionMin + itemsOfType.value(type) + i);
                    }
                }
                itemsOfType[type] += count;
            }
            for (const QJsonValue &parameterValue : group.value(QStringLiteral("per-item-parameters")).toArray()) {
                const QJsonObject parameter = parameterValue.toObject();
                const QString function = parameter.value(QStringLiteral("function")).toString();
                // Type selectors are recognised by function or by name ending and become integers
                // of value 0; the other per-item values are floats.
                const bool integer = (function == QLatin1String("type")) || parameter.value(QStringLiteral("name")).toString().endsWith(QLatin1String("_TYPE"));
                for (int i = 0; i < count; ++i) {
                    // The double factor comes before the division, so the fraction is not lost to
                    // integer arithmetic, and count is above 0 inside this loop. Four motors sit
                    // at 45, 135, 225 and 315 degrees; the first is at about (0.177, 0.177), the
                    // second at (-0.177, 0.177).
                    const double angle = (45.0 + 360.0 * i / count) * M_PI / 180.0;
                    double value = 0.0;
                    if (motors && (function == QLatin1String("posx"))) {
                        value = 0.25 * std::cos(angle);
                    } else if (motors && (function == QLatin1String("posy"))) {
                        value = 0.25 * std::sin(angle);
                    } else if (motors && (function == QLatin1String("spin-dir"))) {
                        value = (i % 2 == 0) ? 0.05 : -0.05;
                    }
                    if (integer) {
                        adder.add(resolvedName(parameter, i), MAV_PARAM_TYPE_INT32, 0);
                    } else {
                        adder.add(resolvedName(parameter, i), MAV_PARAM_TYPE_REAL32, float(value));
                    }
                }
            }
        }
    }
    // Parameters per item of an actuator type (a servo's trim), one per item of the geometry.
    for (auto it = actuatorTypes.begin(); it != actuatorTypes.end(); ++it) {
        for (const QJsonValue &parameterValue : it.value().toObject().value(QStringLiteral("per-item-parameters")).toArray()) {
            // A type absent from the first geometry has a count of 0 and gets no parameters here.
            for (int i = 0; i < itemsOfType.value(it.key()); ++i) {
                adder.add(resolvedName(parameterValue.toObject(), i), MAV_PARAM_TYPE_REAL32, 0.f);
            }
        }
    }

    // The outputs: group and subgroup parameters, then the per-channel ones; the first group's
    // channels carry the geometry's functions in order.
    // Channel values as a PWM output has them by default (microseconds).
    static const QHash<QString, int> channelDefaults = {{QStringLiteral("disarmed"), 900}, {QStringLiteral("min"), 1000}, {QStringLiteral("max"), 2000}};
    const QJsonArray outputs = _metadata.value(QStringLiteral("outputs_v1")).toArray();
    for (qsizetype g = 0; g < outputs.size(); ++g) {
        const QJsonObject group = outputs.at(g).toObject();
        for (const QJsonValue &parameter : group.value(QStringLiteral("parameters")).toArray()) {
            adder.add(parameter.toObject().value(QStringLiteral("name")).toString(), MAV_PARAM_TYPE_INT32, 0);
        }
        for (const QJsonValue &subgroupValue : group.value(QStringLiteral("subgroups")).toArray()) {
            const QJsonObject subgroup = subgroupValue.toObject();
            for (const QJsonValue &parameter : subgroup.value(QStringLiteral("parameters")).toArray()) {
                adder.add(parameter.toObject().value(QStringLiteral("name")).toString(), MAV_PARAM_TYPE_INT32, 0);
            }
            for (const QJsonValue &channelValue : subgroup.value(QStringLiteral("channels")).toArray()) {
                // The channel's own index numbers the parameter names, not its place in the array,
                // so gaps in the numbering are kept.
                const int paramIndex = channelValue.toObject().value(QStringLiteral("param-index")).toInt();
                for (const QJsonValue &parameterValue : subgroup.value(QStringLiteral("per-channel-parameters")).toArray()) {
                    const QJsonObject parameter = parameterValue.toObject();
                    const QString function = parameter.value(QStringLiteral("function")).toString();
                    // Functions missing from the defaults table, including "function" itself,
                    // start at 0.
                    int value = channelDefaults.value(function);
                    // Once the queue is empty the remaining channels stay at 0. An entry is taken
                    // before add() checks the name, so a channel whose parameter already exists
                    // uses one up as well.
                    if ((g == 0) && (function == QLatin1String("function")) && !functionsToAssign.isEmpty()) {
                        value = functionsToAssign.takeFirst();
                    }
                    adder.add(resolvedName(parameter, paramIndex), MAV_PARAM_TYPE_INT32, value);
                }
            }
        }
    }

    // Whatever else a condition names.
    QStringList conditions;
    // Must stay the last pass: run earlier, it would set parameters to 0 that the passes above
    // fill with satisfying values, and those could then no longer be added.
    collectConditions(_metadata, conditions);
    for (const QString &text : std::as_const(conditions)) {
        Condition condition;
        if (parseCondition(text, condition)) {
            adder.add(condition.name, MAV_PARAM_TYPE_INT32, 0);
        }
    }
    return adder.added();
}
