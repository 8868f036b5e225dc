/*
 * Checks that a JSON object holds the keys its reader needs, with value types it can use, and
 * words the error when it does not. The checks driven by a key list look each key up once into a
 * buffer, and later steps judge presence and type from that buffer alone. Missing keys are
 * reported before wrong types. On success the caller's error string is left as it was.
 */
#include "JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVarLengthArray>

namespace JsonKeyValidationDetail {

// Looked-up state of one key-list entry.
struct KeyLookup
{
    // The defaults describe an absent key. A key whose value is JSON null does exist, with type
    // Null.
    bool exists = false;
    QJsonValue::Type type = QJsonValue::Undefined;
};

// Small key lists and objects need no allocation for these.
using LookupBuffer = QVarLengthArray<KeyLookup, 32>;
using UsedFlags = QVarLengthArray<bool, 32>;

QString translate(const char *text)
{
    return QCoreApplication::translate("JsonParsing", text);
}

// The cast matters where char is signed: byte 0xC3 would otherwise be negative and pass as less
// than 0x80.
bool isAscii(const char *text)
{
    for (const char *p = text; *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return false;
        }
    }
    return true;
}

// For pure ASCII, Latin-1 and UTF-8 are the same bytes, so the key can be compared without
// building a QString. An accented letter takes two bytes in UTF-8 and would be read as two Latin-1
// characters, hence the conversion for such keys.
QJsonObject::const_iterator findMember(const QJsonObject &jsonObject, const char *key)
{
    if (isAscii(key)) {
        return jsonObject.constFind(QLatin1StringView(key));
    }
    return jsonObject.constFind(QString::fromUtf8(key));
}

// Expecting Undefined accepts every type. Expecting Null means a number that may be null, so both
// Null and Double pass; expecting Double still refuses Null.
bool typeAccepted(QJsonValue::Type actual, QJsonValue::Type expected)
{
    return expected == QJsonValue::Undefined || actual == expected
        || (expected == QJsonValue::Null && actual == QJsonValue::Double);
}

// When given, usedFlags must already have one entry per member of the object, all false, because
// it is indexed by the member's position. A key listed twice just sets the same flag again.
void lookupKeys(const QJsonObject &jsonObject, const QList<JsonParsing::KeyValidateInfo> &keyInfo,
                LookupBuffer &lookups, UsedFlags *usedFlags)
{
    lookups.resize(keyInfo.size());
    for (qsizetype i = 0; i < keyInfo.size(); ++i) {
        const auto it = findMember(jsonObject, keyInfo[i].key);
        if (it == jsonObject.constEnd()) {
            lookups[i] = KeyLookup();
            continue;
        }
        lookups[i].exists = true;
        lookups[i].type = it.value().type();
        if (usedFlags) {
            (*usedFlags)[it - jsonObject.constBegin()] = true;
        }
    }
}

bool reportMissingKeys(const QStringList &missingKeys, QString &errorString)
{
    if (missingKeys.isEmpty()) {
        return true;
    }
    errorString = translate("The following required keys are missing: %1").arg(missingKeys.join(QLatin1String(", ")));
    return false;
}

// Returns true when the type is accepted, so the result reads as success and not as "there is an
// error".
bool typeMismatchError(const QString &key, QJsonValue::Type actual, QJsonValue::Type expected, QString &errorString)
{
    if (typeAccepted(actual, expected)) {
        return true;
    }
    // Passing all three strings to one arg call keeps a "%2" inside the key from being taken for a
    // placeholder.
    errorString = translate("Incorrect value type - key:type:expected %1:%2:%3")
                      .arg(key, JsonParsing::jsonValueTypeName(actual), JsonParsing::jsonValueTypeName(expected));
    return false;
}

// Gathers all missing required keys into one message, but stops at the first wrong type. Absent
// optional keys are skipped.
bool validateLookups(const QList<JsonParsing::KeyValidateInfo> &keyInfo, const LookupBuffer &lookups,
                     QString &errorString)
{
    QStringList missing;
    for (qsizetype i = 0; i < keyInfo.size(); ++i) {
        if (keyInfo[i].required && !lookups[i].exists) {
            missing.append(QString::fromUtf8(keyInfo[i].key));
        }
    }
    if (!reportMissingKeys(missing, errorString)) {
        return false;
    }
    for (qsizetype i = 0; i < keyInfo.size(); ++i) {
        // The name is only turned into a QString for the message.
        if (lookups[i].exists && !typeAccepted(lookups[i].type, keyInfo[i].type)) {
            return typeMismatchError(QString::fromUtf8(keyInfo[i].key), lookups[i].type, keyInfo[i].type, errorString);
        }
    }
    return true;
}

} // namespace JsonKeyValidationDetail

namespace JsonParsing {

QString jsonValueTypeName(int type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("NULL");
    case QJsonValue::Bool:
        return QStringLiteral("Bool");
    case QJsonValue::Double:
        return QStringLiteral("Double");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("Array");
    case QJsonValue::Object:
        return QStringLiteral("Object");
    case QJsonValue::Undefined:
        return QStringLiteral("Undefined");
    default:
        return QStringLiteral("Unknown type: %1").arg(type);
    }
}

bool validateRequiredKeys(const QJsonObject &jsonObject, const QStringList &keys, QString &errorString)
{
    QStringList missing;
    for (const QString &key : keys) {
        if (!jsonObject.contains(key)) {
            missing.append(key);
        }
    }
    return JsonKeyValidationDetail::reportMissingKeys(missing, errorString);
}

bool validateKeyTypes(const QJsonObject &jsonObject, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString)
{
    // Must come before the loop, which indexes both lists with the same i. Keys absent from the
    // object pass here.
    if (keys.size() != types.size()) {
        errorString = JsonKeyValidationDetail::translate("Mismatched key and type list sizes: keys=%1 types=%2")
                          .arg(keys.size())
                          .arg(types.size());
        return false;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto it = jsonObject.constFind(keys[i]);
        if (it != jsonObject.constEnd()
            && !JsonKeyValidationDetail::typeMismatchError(keys[i], it.value().type(), types[i], errorString)) {
            return false;
        }
    }
    return true;
}

bool validateKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    JsonKeyValidationDetail::LookupBuffer lookups;
    JsonKeyValidationDetail::lookupKeys(jsonObject, keyInfo, lookups, nullptr);
    return JsonKeyValidationDetail::validateLookups(keyInfo, lookups, errorString);
}

bool validateKeysStrict(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    JsonKeyValidationDetail::UsedFlags used(jsonObject.size(), false);
    JsonKeyValidationDetail::LookupBuffer lookups;
    JsonKeyValidationDetail::lookupKeys(jsonObject, keyInfo, lookups, &used);
    if (!JsonKeyValidationDetail::validateLookups(keyInfo, lookups, errorString)) {
        return false;
    }
    // Walks the members in the order the flags were set in. With members a, b, c and only a and c
    // listed, the flags are true, false, true, and b is reported.
    qsizetype index = 0;
    for (auto it = jsonObject.constBegin(); it != jsonObject.constEnd(); ++it, ++index) {
        if (!used[index]) {
            errorString = JsonKeyValidationDetail::translate("Unknown key: %1").arg(it.key());
            return false;
        }
    }
    return true;
}

} // namespace JsonParsing
