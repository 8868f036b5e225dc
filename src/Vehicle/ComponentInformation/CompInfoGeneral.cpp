/*
 * Turns a component's general metadata file into a map from metadata type to its URIs and CRCs.
 * The file passes through reading, a schema check that only logs, a key check and a version check
 * before any entry is stored. A file rejected on the way leaves the map as it was, while a bad
 * entry is skipped without affecting the others.
 */
#include "CompInfoGeneral.h"

#include "JsonParsing.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(CompInfoGeneralLog, "ComponentInformation.CompInfoGeneral")

CompInfoGeneral::CompInfoGeneral(uint8_t compId, Vehicle *vehicle, QObject *parent)
    : CompInfo(COMP_METADATA_TYPE_GENERAL, compId, vehicle, parent)
{
}

void CompInfoGeneral::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (!_readJson(metadataJsonFileName, document, CompInfoGeneralLog())) {
        return;
    }
    _checkSchema(document, QStringLiteral(":/json/component_metadata/general.schema.json"), CompInfoGeneralLog());

    const QJsonObject root = document.object();
    QString errorString;
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"metadataTypes", QJsonValue::Array, true},
    };
    // The schema check above does not reject anything, so this is what guarantees the two keys
    // read below.
    if (!JsonParsing::validateKeys(root, keys, errorString)) {
        qCWarning(CompInfoGeneralLog) << "Metadata json validation failed: compid:" << compId << errorString;
        return;
    }
    const int version = root.value(QLatin1String("version")).toInt();
    if (version != 1) {
        qCWarning(CompInfoGeneralLog) << "Metadata json unsupported version" << version;
        return;
    }

    const QJsonArray types = root.value(QLatin1String("metadataTypes")).toArray();
    for (const QJsonValue &value : types) {
        const QJsonObject entry = value.toObject();
        const QJsonValue typeValue = entry.value(QLatin1String("type"));
        // A missing or non-numeric type becomes -1 and the entry is skipped; toInt alone would
        // turn it into 0.
        const int metadataType = typeValue.isDouble() ? typeValue.toInt() : -1;
        if (metadataType == -1) {
            continue;
        }
        MetaDataInfo info;
        info.uriMetaData = entry.value(QLatin1String("uri")).toString();
        info.crcMetaDataValid = entry.contains(QLatin1String("fileCrc"));
        // JSON numbers are doubles, which hold every 32-bit value exactly. A CRC such as
        // 4000000000 is above the int range, so toInt would return 0; going through qint64 keeps
        // it.
        info.crcMetaData = static_cast<uint32_t>(static_cast<qint64>(entry.value(QLatin1String("fileCrc")).toDouble()));
        info.uriMetaDataFallback = entry.value(QLatin1String("uriFallback")).toString();
        info.crcMetaDataFallbackValid = entry.contains(QLatin1String("fileCrcFallback"));
        info.crcMetaDataFallback = static_cast<uint32_t>(static_cast<qint64>(entry.value(QLatin1String("fileCrcFallback")).toDouble()));
        info.uriTranslation = entry.value(QLatin1String("translationUri")).toString();
        info.uriTranslationFallback = entry.value(QLatin1String("translationUriFallback")).toString();
        // Only the main URI and its CRC are mandatory; the fallback and translation fields may
        // stay empty.
        if (info.uriMetaData.isEmpty() || !info.crcMetaDataValid) {
            qCDebug(CompInfoGeneralLog) << "Metadata missing fields: type:uri:crcValid" << metadataType << info.uriMetaData << info.crcMetaDataValid;
            continue;
        }
        // A type listed twice keeps its last valid entry.
        _metadataTypeInfo[metadataType] = info;
        qCDebug(CompInfoGeneralLog) << "Metadata type : uri : crc" << metadataType << info.uriMetaData << info.crcMetaData;
    }
}
