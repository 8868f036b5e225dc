/*
 * Parses an XML schema once, at construction, into a hash of enumerated values keyed by type name
 * and a set of element names. Later queries read only those two containers and never return to the
 * file. A failure to open or parse is logged and leaves the validator unloaded, in which state
 * value checks accept everything instead of rejecting input.
 */
#include "KMLSchemaValidator.h"

#include <QtCore/QFile>
#include <QtXml/QDomDocument>

MOX_LOGGING_CATEGORY(KMLSchemaValidatorLog, "Utilities.KMLSchemaValidator")

KMLSchemaValidator *KMLSchemaValidator::instance()
{
    static KMLSchemaValidator validator;
    return &validator;
}

KMLSchemaValidator::KMLSchemaValidator(const QString &schemaPath)
{
    _load(schemaPath);
}

void KMLSchemaValidator::_load(const QString &schemaPath)
{
    QFile file(schemaPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(KMLSchemaValidatorLog) << "Failed to open KML schema resource:" << schemaPath;
        return;
    }

    QDomDocument doc;
    QString errorMessage;
    if (!doc.setContent(&file, &errorMessage)) {
        qCWarning(KMLSchemaValidatorLog) << "Failed to parse KML schema:" << errorMessage;
        return;
    }

    // Namespace processing is off, so tags match as written: "simpleType" is found, a prefixed
    // "xs:simpleType" is not.
    const QDomNodeList simpleTypes = doc.elementsByTagName(QStringLiteral("simpleType"));
    for (int i = 0; i < simpleTypes.count(); ++i) {
        const QDomElement simpleType = simpleTypes.at(i).toElement();
        const QString name = simpleType.attribute(QStringLiteral("name"));
        if (name.isEmpty()) {
            continue;
        }
        const QDomElement restriction = simpleType.firstChildElement(QStringLiteral("restriction"));
        if (restriction.isNull()) {
            continue;
        }
        QStringList values;
        for (QDomElement enumeration = restriction.firstChildElement(QStringLiteral("enumeration")); !enumeration.isNull();
             enumeration = enumeration.nextSiblingElement(QStringLiteral("enumeration"))) {
            const QString value = enumeration.attribute(QStringLiteral("value"));
            if (!value.isEmpty()) {
                values.append(value);
            }
        }
        // A type without enumerations, such as a plain numeric range, is left out, so
        // isValidEnumValue treats it as unknown and accepts any value for it.
        if (!values.isEmpty()) {
            _enumTypes.insert(name, values);
            qCDebug(KMLSchemaValidatorLog) << "Extracted enum type:" << name << "with values:" << values;
        }
    }

    // The search covers every depth of the schema. Elements that only carry a ref have no name and
    // are skipped; repeated names collapse in the set.
    const QDomNodeList elements = doc.elementsByTagName(QStringLiteral("element"));
    for (int i = 0; i < elements.count(); ++i) {
        const QString name = elements.at(i).toElement().attribute(QStringLiteral("name"));
        if (!name.isEmpty()) {
            _elementNames.insert(name);
        }
    }

    // Set last, so that both early returns above leave the validator unloaded.
    _loaded = true;
    qCDebug(KMLSchemaValidatorLog) << "Loaded KML schema with" << _enumTypes.size() << "enum types and" << _elementNames.size() << "elements";
}

bool KMLSchemaValidator::isValidEnumValue(const QString &enumType, const QString &value) const
{
    const auto it = _enumTypes.constFind(enumType);
    if (!_loaded || it == _enumTypes.constEnd()) {
        return true;
    }
    return it->contains(value);
}

QStringList KMLSchemaValidator::enumValues(const QString &enumType) const
{
    // An unknown type gives an empty list. Types without values are never stored, so empty cannot
    // mean a known type.
    return _enumTypes.value(enumType);
}
