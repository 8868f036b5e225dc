#pragma once

// The functions through which the whole program reads JSON: parsing plain or compressed bytes,
// checking the versioned file header ("fileType" and "version"), checking members and their
// types with one user-readable message, opening a versioned JSON file in one step with its
// user-visible strings translated, and validating documents against JSON schemas.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

class QTranslator;

MOX_DECLARE_LOGGING_CATEGORY(JsonParsingLog)

namespace JsonParsing {

// One entry of a key list: member name (UTF-8), expected type, required flag.
// An expected type of QJsonValue::Undefined accepts any type; QJsonValue::Null accepts a null
// or a number.
struct KeyValidateInfo
{
    const char *key;
    QJsonValue::Type type;
    bool required;
};

// Every listed name must be a member.
bool validateRequiredKeys(const QJsonObject &jsonObject, const QStringList &keys, QString &errorString);

// Listed members that are present must have the type at the same position of `types`.
bool validateKeyTypes(const QJsonObject &jsonObject, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString);

// Required members present, present members of the expected type.
bool validateKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString);

// As validateKeys, and every member of the object must be listed.
bool validateKeysStrict(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString);

// "NULL", "Bool", "Double", "String", "Array", "Object", "Undefined", else "Unknown type: %1".
QString jsonValueTypeName(int type);
inline QString jsonValueTypeName(QJsonValue::Type type) { return jsonValueTypeName(static_cast<int>(type)); }

// Parses the bytes (decompressing gzip, xz, zstd, bzip2 or lz4 input first). On failure the
// error is "<parser message> (line <l>, column <c>)" and the document is empty.
bool parseJson(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString);

// NaN for a JSON null, the number otherwise (non-numbers read as 0).
double doubleOrNaN(const QJsonValue &value);

// Checks "fileType" (string, equal to expectedFileType) and "version" (number, must be 1).
bool validateFileHeader(const QJsonObject &jsonObject, const QString &expectedFileType, int &version,
                        QString &errorString);

// How often the process reads a file compiled into the program.
enum class ResourceReading {
    // Again and again (every vehicle's metadata): its parsed document is kept and shared.
    Repeated,
    // Once (a reader that keeps what it took out of it): its document is not kept, so that it
    // goes as soon as its reader is done with it. A document kept by an earlier read is used.
    Once,
};

// Reads (decompressing when needed) and parses a file. A file compiled into the program (":/",
// "qrc:/") read `Repeated` is read and parsed once per process and its document shared; files on
// disk are read with every call. False with errorString set when the file cannot be read or
// parsed.
bool readJsonFile(const QString &fileName, QJsonDocument &jsonDoc, QString &errorString,
                  ResourceReading reading = ResourceReading::Repeated);

// Reads (decompressing when needed), parses, requires an object root, checks the header and
// translates the strings under the file's translate keys. Returns an empty object with
// errorString set on failure. Files are read as readJsonFile reads them.
QJsonObject openJsonFile(const QString &fileName, const QString &expectedFileType, int &version,
                         QString &errorString, const QStringList &defaultTranslateKeys = QStringList(),
                         const QStringList &defaultArrayIdKeys = QStringList(),
                         ResourceReading reading = ResourceReading::Repeated);

// The process-wide translator for strings that come from JSON files; null once static
// destruction at program exit has begun. Recreated on demand after the application object
// has been destroyed.
QTranslator *translator();

// Validates the document (its root object or array) against the JSON schema (draft 7) at
// schemaPath. Documents that passed once are remembered and not validated again.
bool validateWithSchema(const QJsonDocument &jsonDoc, const QString &schemaPath, QString &errorString);

// Internal steps, public for testing.
QStringList _translationKeys(QJsonObject &jsonObject, const QStringList &defaultTranslateKeys,
                             const QStringList &defaultArrayIdKeys);
QJsonObject _translateObject(const QJsonObject &jsonObject, const QString &translateContext,
                             const QStringList &translateKeys);
QJsonArray _translateArray(const QJsonArray &jsonArray, const QString &translateContext,
                           const QStringList &translateKeys);

} // namespace JsonParsing
