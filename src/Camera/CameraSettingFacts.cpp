/*
 * Builds the metadata and the fact for one camera setting from its definition record, converting
 * the definition's texts to the setting's type. makeMetaData comes first, and its result, once
 * checked for null, goes to makeFact, which takes type and starting value from it. A text that
 * fails conversion is logged with setting, type and value, and the remaining fields are still
 * processed.
 */
#include "CameraSettingFacts.h"

#include "Fact.h"
#include "FactMetaData.h"
#include "VehicleCameraControl.h"

#include <functional>

namespace CameraSettingFacts {

FactMetaData *makeMetaData(const CameraDefinition::Parameter &parameter, QObject *parent)
{
    bool unknownType = false;
    const FactMetaData::ValueType_t type = FactMetaData::stringToType(parameter.type, unknownType);
    // Returning before the allocation means an unknown type leaves no object behind under parent.
    if (unknownType) {
        return nullptr;
    }
    auto *metaData = new FactMetaData(type, parameter.name, parent);
    metaData->setShortDescription(parameter.description);
    metaData->setLongDescription(parameter.description);
    // A setting of the custom type never gets control, whatever the definition says.
    metaData->setHasControl((type == FactMetaData::valueTypeCustom) ? false : parameter.control);
    metaData->setReadOnly(parameter.readOnly);
    metaData->setWriteOnly(parameter.writeOnly);
    const QString typeName = FactMetaData::typeToString(type);
    // Options and the default are converted before the limits further down are set, so the
    // definition's min and max are not yet in the metadata at this point.
    for (const CameraDefinition::Option &option : parameter.options) {
        QVariant typed;
        QString error;
        if (!metaData->convertAndValidateRaw(option.value, false, typed, error)) {
            qCWarning(VehicleCameraControlLog) << "Invalid option value, name:" << parameter.name << " type:" << typeName << " value:" << option.value
                                               << " error:" << error;
        }
        metaData->addEnumInfo(option.name, typed);
    }
    // The separate flag tells a default given as empty text from no default at all.
    if (parameter.hasDefault) {
        QVariant typed;
        QString error;
        if (metaData->convertAndValidateRaw(parameter.defaultValue, false, typed, error)) {
            metaData->setRawDefaultValue(typed);
        } else {
            qCWarning(VehicleCameraControlLog) << "Invalid default value for" << parameter.name << " type:" << typeName << " value:"
                                               << parameter.defaultValue << " error:" << error;
        }
    }
    // Shared path for min, max and step: empty text means the attribute was absent and is skipped
    // silently, and apply runs only with a converted value. The lambda captures by reference, so
    // it may be used only inside this function.
    const auto limit = [&](const QString &text, const char *what, const std::function<void(const QVariant &)> &apply) {
        if (text.isEmpty()) {
            return;
        }
        QVariant typed;
        QString error;
        if (metaData->convertAndValidateRaw(text, true, typed, error)) {
            apply(typed);
        } else {
            qCWarning(VehicleCameraControlLog) << "Invalid" << what << "value for" << parameter.name << " type:" << typeName << " value:" << text
                                               << " error:" << error;
        }
    };
    limit(parameter.min, "min", [metaData](const QVariant &v) { metaData->setRawMin(v); });
    limit(parameter.max, "max", [metaData](const QVariant &v) { metaData->setRawMax(v); });
    limit(parameter.step, "step", [metaData](const QVariant &v) { metaData->setRawIncrement(v.toDouble()); });
    if (!parameter.decimalPlaces.isEmpty()) {
        bool numeric = false;
        // toInt accepts whole numbers only: "2" sets two places, while "2.5" leaves numeric false
        // and is logged.
        const int places = parameter.decimalPlaces.toInt(&numeric);
        if (numeric) {
            metaData->setDecimalPlaces(places);
        } else {
            qCWarning(VehicleCameraControlLog) << "Invalid decimal places value for" << parameter.name << " type:" << typeName << " value:"
                                               << parameter.decimalPlaces;
        }
    }
    if (!parameter.unit.isEmpty()) {
        metaData->setRawUnits(parameter.unit);
        metaData->setBuiltInTranslator();
    }
    return metaData;
}

// metaData is dereferenced at once, so a null result of makeMetaData must be caught before this
// call.
Fact *makeFact(int componentId, const QString &name, FactMetaData *metaData, QObject *parent)
{
    auto *fact = new Fact(componentId, name, metaData->type(), parent);
    fact->setMetaData(metaData);
    // Without a usable default, including one that failed conversion above, the fact starts from
    // 0.
    fact->containerSetRawValue(metaData->defaultValueAvailable() ? metaData->rawDefaultValue() : QVariant(0));
    return fact;
}

} // namespace CameraSettingFacts
