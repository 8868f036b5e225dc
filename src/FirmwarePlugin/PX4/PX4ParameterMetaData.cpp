/*
 * Turns the PX4 parameter JSON into fact metadata in two stages. Parsing only files the raw
 * objects by parameter name; a lookup later takes one object out and converts it, so parsing has
 * to come first. The correction step then evens out category, read-only state and descriptions.
 */
#include "PX4ParameterMetaData.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(PX4ParameterMetaDataLog, "FirmwarePlugin.PX4ParameterMetaData")

PX4ParameterMetaData::PX4ParameterMetaData(QObject *parent)
    : ParameterMetaData(parent)
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

PX4ParameterMetaData::~PX4ParameterMetaData()
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

void PX4ParameterMetaData::parseParameterJson(const QJsonObject &json)
{
    // A missing, non-numeric or fractional version reads as 0 and is refused together with zero
    // and negative ones, leaving earlier entries untouched.
    const int version = json.value(QStringLiteral("version")).toInt(0);
    if (version <= 0) {
        qCWarning(PX4ParameterMetaDataLog) << "Parameter JSON version too old:" << version;
        return;
    }

    const QJsonArray parameters = json.value(QStringLiteral("parameters")).toArray();
    for (const QJsonValue &value : parameters) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject object = value.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) {
            continue;
        }
        // Created at the first named entry, so a null table means that no usable parameter has
        // been loaded.
        if (!_parameters) {
            _parameters = std::make_unique<QHash<QString, QJsonObject>>();
        }
        if (_parameters->contains(name)) {
            qCWarning(PX4ParameterMetaDataLog) << "Duplicate parameter:" << name;
        }
        // Replaces an existing entry, so the last duplicate wins.
        _parameters->insert(name, object);
    }
}

FactMetaData *PX4ParameterMetaData::_lookupMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(type);
    if (!_parameters) {
        return nullptr;
    }
    // Removes the entry as it is read, so a second lookup of the same name returns null unless the
    // JSON is parsed again. An unknown name gives an empty object.
    const QJsonObject object = _parameters->take(name);
    if (object.isEmpty()) {
        return nullptr;
    }

    FactMetaData *metaData = FactMetaData::createFromJsonObject(object, QMap<QString, QString>(), this);
    if (!metaData || metaData->name().isEmpty()) {
        qCWarning(PX4ParameterMetaDataLog) << "Skipping invalid parameter metadata:" << name;
        // Deleting here also detaches the object from this parent; for null it does nothing.
        delete metaData;
        return nullptr;
    }
    return metaData;
}

void PX4ParameterMetaData::_correctMetaData(const QString &name, FactMetaData *metaData)
{
    Q_UNUSED(name);
    if (metaData->category().isEmpty() || (metaData->category() == QStringLiteral("Other"))) {
        metaData->setCategory(QStringLiteral("Standard"));
    }
    if (metaData->volatileValue()) {
        metaData->setReadOnly(true);
    }
    metaData->setShortDescription(metaData->shortDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    metaData->setLongDescription(metaData->longDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
}
