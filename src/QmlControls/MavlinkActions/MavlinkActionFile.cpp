/*
 * Turns the JSON of a custom actions file into definitions in two stages. The bytes are parsed and
 * their header checked first, then the root object goes to readActions, which a caller that
 * already holds a checked root can call directly. Each stage stops at the first fault, with a
 * message in errorString and the caller's list empty.
 */
#include "MavlinkActionFile.h"

#include "JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>

namespace {

QString translate(const char *text)
{
    // The context is the one MavlinkActionManager uses for its own load error; translations are
    // looked up by context, so changing it here alone would lose them.
    return QCoreApplication::translate("MavlinkActionManager", text);
}

QString formatError(const QString &detail)
{
    return translate("Custom actions file - incorrect format: %1").arg(detail);
}

const QList<JsonParsing::KeyValidateInfo> &actionKeys()
{
    // The last field says whether the key must be present; an optional key still has to be a
    // number when it is given.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"label", QJsonValue::String, true},
        {"description", QJsonValue::String, true},
        {"mavCmd", QJsonValue::Double, true},
        {"compId", QJsonValue::Double, false},
        {"param1", QJsonValue::Double, false},
        {"param2", QJsonValue::Double, false},
        {"param3", QJsonValue::Double, false},
        {"param4", QJsonValue::Double, false},
        {"param5", QJsonValue::Double, false},
        {"param6", QJsonValue::Double, false},
        {"param7", QJsonValue::Double, false},
    };
    return keys;
}

} // namespace

namespace MavlinkActionFile {

bool readActions(const QJsonObject &root, QList<MavlinkActionDefinition> &actions, QString &errorString)
{
    actions.clear();
    QString keyError;
    if (!JsonParsing::validateKeys(root, {{"actions", QJsonValue::Array, true}}, keyError)) {
        errorString = formatError(keyError);
        return false;
    }
    const QJsonArray list = root.value(QLatin1String("actions")).toArray();
    // Actions gather here and reach the caller only after the last one is read: if the second of
    // three is faulty, the first is dropped too.
    QList<MavlinkActionDefinition> read;
    read.reserve(list.size());
    for (const QJsonValue &value : list) {
        if (!value.isObject()) {
            errorString = formatError(QStringLiteral("JsonValue not an object"));
            return false;
        }
        const QJsonObject object = value.toObject();
        if (!JsonParsing::validateKeys(object, actionKeys(), keyError)) {
            errorString = formatError(keyError);
            return false;
        }
        MavlinkActionDefinition definition;
        definition.label = object.value(QLatin1String("label")).toString();
        definition.description = object.value(QLatin1String("description")).toString();
        // Whole numbers only: anything else reads as the default, as JSON integers do.
        definition.command = object.value(QLatin1String("mavCmd")).toInt(0);
        // A missing compId and a fractional one such as 2.5 both give 1, not the struct's
        // noComponent.
        definition.componentId = object.value(QLatin1String("compId")).toInt(1);
        for (int i = 0; i < 7; ++i) {
            // i = 0 reads "param1" into params[0], i = 6 reads "param7" into params[6]; as floats
            // they keep about seven significant digits.
            definition.params[size_t(i)] = static_cast<float>(object.value(QStringLiteral("param%1").arg(i + 1)).toDouble(0.0));
        }
        read.append(definition);
    }
    actions = read;
    return true;
}

bool readActionsFromBytes(const QByteArray &bytes, QList<MavlinkActionDefinition> &actions, QString &errorString)
{
    // Cleared here as well, because the returns below come before readActions gets to do it.
    actions.clear();
    QJsonDocument document;
    if (!JsonParsing::parseJson(bytes, document, errorString)) {
        return false;
    }
    if (!document.isObject()) {
        errorString = QStringLiteral("Root of json file is not object");
        return false;
    }
    int version = 0;
    if (!JsonParsing::validateFileHeader(document.object(), QLatin1String(fileType), version, errorString)) {
        return false;
    }
    return readActions(document.object(), actions, errorString);
}

} // namespace MavlinkActionFile
