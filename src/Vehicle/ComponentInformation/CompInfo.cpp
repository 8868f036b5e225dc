/*
 * Holds the identity of a metadata record and gives the subclasses' setJson two helpers: reading
 * reports failure to the caller, while the schema check only logs.
 */
#include "CompInfo.h"

#include "JsonParsing.h"
#include "MOXCompression.h"

CompInfo::CompInfo(COMP_METADATA_TYPE type_, uint8_t compId_, Vehicle *vehicle_, QObject *parent)
    : QObject(parent)
    , type(type_)
    , compId(compId_)
    , vehicle(vehicle_)
{
}

CompInfo::~CompInfo() = default;

bool CompInfo::_readJson(const QString &fileName, QJsonDocument &document, const QLoggingCategory &category) const
{
    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(fileName, &errorString);
    // Empty bytes alone are not a read error; without an error text they go on to the parser,
    // which decides.
    if (bytes.isEmpty() && !errorString.isEmpty()) {
        qCWarning(category) << "Metadata json file open failed: compid:" << compId << errorString;
        return false;
    }
    if (!JsonParsing::parseJson(bytes, document, errorString)) {
        qCWarning(category) << "Metadata json file open failed: compid:" << compId << errorString;
        return false;
    }
    return true;
}

void CompInfo::_checkSchema(const QJsonDocument &document, const QString &schemaPath, const QLoggingCategory &category) const
{
    QString errorString;
    // A mismatch does not stop the caller, so required keys still need their own check afterwards.
    if (!JsonParsing::validateWithSchema(document, schemaPath, errorString)) {
        qCWarning(category) << "Metadata json schema validation failed: compid:" << compId << errorString;
    }
}
