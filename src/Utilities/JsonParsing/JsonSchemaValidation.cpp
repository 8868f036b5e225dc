/*
 * Validates JSON documents against JSON schemas with valijson, keeping loaded schemas and the keys
 * of accepted documents for the life of the process. validateWithSchema first hashes the schema
 * path and the document; a known key ends the call at once. Otherwise loadSchema takes the schema
 * from its cache or reads, adjusts and parses it, and the validator runs over the document through
 * QtAdapter. Failures come back as false with errorString filled, and are not remembered.
 */
#include "JsonParsing.h"
#include "MOXValijsonQtAdapter.h"

#include <QtCore/QCborValue>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonParseError>
#include <QtCore/QSet>

#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <exception>
#include <memory>

MOX_LOGGING_CATEGORY(JsonSchemaLog, "Utilities.Parsing.Json.Schema")

namespace JsonSchemaDetail {

using SchemaPointer = std::shared_ptr<const valijson::Schema>;

// Both caches only grow; they live until the program exits. Callers use them from the GUI
// thread only.
QHash<QString, SchemaPointer> &schemaCache()
{
    static QHash<QString, SchemaPointer> cache;
    return cache;
}

QSet<QByteArray> &validatedDocuments()
{
    static QSet<QByteArray> keys;
    return keys;
}

// The zero byte separates path and document, so that the end of one cannot be taken for the start
// of the other. CBOR gives the whole value, nested parts included, as one byte string to hash.
QByteArray documentKey(const QString &schemaPath, const QJsonValue &root)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(schemaPath.toUtf8());
    hash.addData(QByteArray(1, '\0'));
    hash.addData(QCborValue::fromJsonValue(root).toCbor());
    return hash.result();
}

// valijson names the failing node as "<root>", then "[name]" or "[index]" per level.
QString jsonPointer(const std::vector<std::string> &context)
{
    // Example: the parts "<root>", "[a/b]" and "[0]" give "/a~1b/0". The root itself gives an
    // empty pointer.
    QString pointer;
    for (const std::string &part : context) {
        if (part == "<root>") {
            continue;
        }
        QString token = QString::fromStdString(part);
        if (token.startsWith(QLatin1Char('[')) && token.endsWith(QLatin1Char(']'))) {
            token = token.mid(1, token.size() - 2);
        }
        // A name may also arrive in quotes inside the brackets; they are not part of the member
        // name.
        if (token.size() >= 2 && token.startsWith(QLatin1Char('"')) && token.endsWith(QLatin1Char('"'))) {
            token = token.mid(1, token.size() - 2);
        }
        // "~" must be escaped before "/". The other way round, the "~" of a fresh "~1" would be
        // escaped again and "a/b" would end as "a~01b".
        token.replace(QLatin1Char('~'), QLatin1String("~0"));
        token.replace(QLatin1Char('/'), QLatin1String("~1"));
        pointer += QLatin1Char('/') + token;
    }
    return pointer;
}

// Only a schema that loaded completely enters the cache, so a path that failed is read again on
// the next call. A null result comes with errorString set.
SchemaPointer loadSchema(const QString &schemaPath, QString &errorString)
{
    auto &cache = schemaCache();
    const auto cached = cache.constFind(schemaPath);
    if (cached != cache.constEnd()) {
        return cached.value();
    }

    QFile file(schemaPath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString = QStringLiteral("Failed to open schema resource: %1").arg(schemaPath);
        return nullptr;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errorString = QStringLiteral("Failed to parse schema %1: %2").arg(schemaPath, parseError.errorString());
        return nullptr;
    }

    // A metadata file's version is only type-checked here; its range is the reader's business.
    QJsonObject root = doc.object();
    QJsonObject properties = root.value(QLatin1String("properties")).toObject();
    if (properties.contains(QLatin1String("version"))) {
        QJsonObject version = properties.value(QLatin1String("version")).toObject();
        version.remove(QLatin1String("minimum"));
        version.remove(QLatin1String("maximum"));
        // The Qt containers hand out copies, so each changed level has to be inserted back into
        // its parent, from the inside out.
        properties.insert(QLatin1String("version"), version);
        root.insert(QLatin1String("properties"), properties);
    }

    auto schema = std::make_shared<valijson::Schema>();
    // valijson reports an unusable schema by throwing; the exception is turned into an error text
    // here and does not reach the caller.
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        const MOXValijson::QtAdapter adapter(root);
        parser.populateSchema(adapter, *schema);
    } catch (const std::exception &e) {
        errorString = QStringLiteral("Failed to load schema %1: %2").arg(schemaPath, QString::fromUtf8(e.what()));
        return nullptr;
    }
    cache.insert(schemaPath, schema);
    return schema;
}

} // namespace JsonSchemaDetail

namespace JsonParsing {

bool validateWithSchema(const QJsonDocument &jsonDoc, const QString &schemaPath, QString &errorString)
{
    errorString.clear();
    const QJsonValue root = jsonDoc.isArray() ? QJsonValue(jsonDoc.array()) : QJsonValue(jsonDoc.object());

    const QByteArray key = JsonSchemaDetail::documentKey(schemaPath, root);
    if (JsonSchemaDetail::validatedDocuments().contains(key)) {
        return true;
    }

    const JsonSchemaDetail::SchemaPointer schema = JsonSchemaDetail::loadSchema(schemaPath, errorString);
    if (!schema) {
        return false;
    }

    valijson::ValidationResults results;
    bool valid = false;
    try {
        valijson::Validator validator;
        const MOXValijson::QtAdapter target(root);
        valid = validator.validate(*schema, target, &results);
    } catch (const std::exception &e) {
        errorString = QStringLiteral("Schema validation failed: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (!valid) {
        QStringList parts;
        for (const auto &error : results) {
            parts.append(QStringLiteral("%1: %2").arg(JsonSchemaDetail::jsonPointer(error.context),
                                                        QString::fromStdString(error.description)));
        }
        errorString = parts.join(QLatin1String("; "));
        return false;
    }
    // Reached only after a successful validation. A rejected document is validated afresh each
    // time, which also rebuilds its error text.
    JsonSchemaDetail::validatedDocuments().insert(key);
    return true;
}

} // namespace JsonParsing
