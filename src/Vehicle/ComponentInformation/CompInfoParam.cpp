/*
 * Supplies parameter metadata by name, building each object on first request and caching it.
 * setJson only sorts the file's entries into plain names, kept as raw JSON, and indexed families,
 * kept as a pattern with a template; the objects for actual parameters are made later by
 * factMetaDataForName. Once a file has been accepted, the firmware's built-in metadata is no
 * longer consulted.
 */
#include "CompInfoParam.h"

#include "FirmwarePlugin.h"
#include "JsonParsing.h"
#include "Vehicle.h"

#if __has_include("ParameterMetaData.h")
#include "ParameterMetaData.h"
// Without this header the built-in lookup is compiled out, and a component without JSON gets the
// defaults.
#define MOX_HAVE_FIRMWARE_PARAMETER_METADATA 1
#endif

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(CompInfoParamLog, "ComponentInformation.CompInfoParam")

namespace CompInfoParamDetail {

const QString indexPlaceholder = QStringLiteral("{n}");

} // namespace CompInfoParamDetail

CompInfoParam::CompInfoParam(uint8_t compId, Vehicle *vehicle, QObject *parent)
    : CompInfo(COMP_METADATA_TYPE_PARAMETER, compId, vehicle, parent)
{
}

void CompInfoParam::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (!_readJson(metadataJsonFileName, document, CompInfoParamLog())) {
        return;
    }
    _checkSchema(document, QStringLiteral(":/json/component_metadata/parameter.schema.json"), CompInfoParamLog());

    const QJsonObject root = document.object();
    QString errorString;
    const QList<JsonParsing::KeyValidateInfo> keys = {
        {"version", QJsonValue::Double, true},
        {"parameters", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeys(root, keys, errorString)) {
        qCWarning(CompInfoParamLog) << "Metadata json validation failed: compid:" << compId << errorString;
        return;
    }
    const int version = root.value(QLatin1String("version")).toInt();
    if (version != 1) {
        qCWarning(CompInfoParamLog) << "Metadata json unsupported version" << version;
        return;
    }
    // Set only after the checks have passed, so a rejected file leaves the built-in metadata in
    // use.
    _noJsonMetadata = false;

    // The whole name is escaped before the placeholder is replaced, so the search has to be for
    // the escaped form; a plain "{n}" would no longer be found.
    static const QString escapedPlaceholder = QRegularExpression::escape(CompInfoParamDetail::indexPlaceholder);
    const QJsonArray parameters = root.value(QLatin1String("parameters")).toArray();
    for (const QJsonValue &value : parameters) {
        if (!value.isObject()) {
            qCWarning(CompInfoParamLog) << "Metadata json read failed: compid:" << compId << "parameters array contains non-object";
            // Entries before the bad one have already been stored and stay in use.
            break;
        }
        const QJsonObject parameter = value.toObject();
        const QString name = parameter.value(QLatin1String("name")).toString();
        if (name.contains(CompInfoParamDetail::indexPlaceholder)) {
            FactMetaData *templateMetaData = FactMetaData::createFromJsonObject(parameter, QMap<QString, QString>(), this);
            QString pattern = QRegularExpression::escape(templateMetaData->name());
            pattern.replace(escapedPlaceholder, QStringLiteral("(\\d+)"));
            // SERVO{n}_FUNCTION becomes ^SERVO(\d+)_FUNCTION$. The anchors keep the pattern from
            // matching inside a longer name.
            _indexedNameMetaDataList.append(qMakePair(QRegularExpression(QStringLiteral("^%1$").arg(pattern)), templateMetaData));
        } else {
            // Makes the next request build from the new entry. Only the pointer leaves the map;
            // the object is not deleted, as earlier callers may still hold it.
            _nameToFactMetaDataMap.remove(name);
            _nameToJsonMetaDataMap.insert(name, parameter);
        }
    }
}

// The type counts only on the first request of a name; later requests get the cached object
// whatever type they pass. Defaults are cached too.
FactMetaData *CompInfoParam::factMetaDataForName(const QString &name, FactMetaData::ValueType_t type)
{
    if (FactMetaData *metaData = _nameToFactMetaDataMap.value(name)) {
        return metaData;
    }
    FactMetaData *metaData = _createFactMetaData(name, type);
    _nameToFactMetaDataMap.insert(name, metaData);
    return metaData;
}

FactMetaData *CompInfoParam::_createFactMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    if (_noJsonMetadata) {
        if ((compId == MAV_COMP_ID_AUTOPILOT1) && vehicle) {
#ifdef MOX_HAVE_FIRMWARE_PARAMETER_METADATA
            if (!_parameterMetaDataLoaded && vehicle->firmwarePlugin()) {
                // Set before loading, so that a plugin returning null is not asked again for every
                // parameter.
                _parameterMetaDataLoaded = true;
                _parameterMetaData = vehicle->firmwarePlugin()->loadParameterMetaData(vehicle);
                if (_parameterMetaData) {
                    _parameterMetaData->setParent(this);
                }
            }
            if (_parameterMetaData) {
                if (FactMetaData *metaData = _parameterMetaData->getMetaDataForFact(name, type)) {
                    return metaData;
                }
            }
#endif
        }
    } else if (FactMetaData *metaData = _factMetaDataFromJson(name)) {
        return metaData;
    }

    // Reached when no source knew the name, so the caller always gets an object.
    auto *metaData = new FactMetaData(type, this);
    metaData->setName(name);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // SERVO1_FUNCTION gets the group SERVO1. A name with no underscore, or with one at the start,
    // gets no group.
    if (underscore > 0) {
        metaData->setGroup(name.left(underscore));
    }
    if (compId != MAV_COMP_ID_AUTOPILOT1) {
        metaData->setCategory(tr("Component %1").arg(compId));
    }
    return metaData;
}

FactMetaData *CompInfoParam::_factMetaDataFromJson(const QString &name)
{
    // An exact entry goes before the families, so a single member can have metadata of its own.
    const auto it = _nameToJsonMetaDataMap.constFind(name);
    if (it != _nameToJsonMetaDataMap.constEnd()) {
        FactMetaData *metaData = FactMetaData::createFromJsonObject(it.value(), QMap<QString, QString>(), this);
        // A result without a name counts as unusable: it is deleted and the families are tried.
        if (!metaData->name().isEmpty()) {
            return metaData;
        }
        delete metaData;
    }
    // Families are tried in file order, and the first match wins.
    for (const auto &[expression, templateMetaData] : std::as_const(_indexedNameMetaDataList)) {
        const QRegularExpressionMatch match = expression.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        // The template serves every index of the family, so the changes go into a copy. For
        // SERVO3_FUNCTION the index is "3", and "{n}" in the descriptions becomes "3".
        auto *metaData = new FactMetaData(*templateMetaData, this);
        const QString index = match.captured(1);
        metaData->setName(name);
        QString shortDescription = metaData->shortDescription();
        QString longDescription = metaData->longDescription();
        metaData->setShortDescription(shortDescription.replace(CompInfoParamDetail::indexPlaceholder, index));
        metaData->setLongDescription(longDescription.replace(CompInfoParamDetail::indexPlaceholder, index));
        return metaData;
    }
    // Null sends the caller on to the default metadata.
    return nullptr;
}
