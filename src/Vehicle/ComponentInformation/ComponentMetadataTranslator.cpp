/*
 * Translates component metadata by walking a tree of rules alongside the JSON it describes.
 * readTranslations first turns a TS document into a hash from context name to text. translateRoot
 * then passes the root object to translateItems, which picks members by name and gives each to
 * translateItem, which calls back for nested rules. Both extend a slash-separated path on the way
 * down, and that path is the hash key, except for "$globals" texts, which are looked up by their
 * own wording. A text without an entry keeps its original wording.
 */
#include "ComponentMetadataTranslator.h"

#include <QtCore/QJsonArray>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>

namespace ComponentMetadataTranslatorDetail {

using Translations = QHash<QString, QString>;

/// Rules nested deeper than this are refused (a "$ref" cycle would never end).
constexpr int maxDepth = 64;

// Reads "#/$defs/axis" as "axis". An unknown name gives an empty object, which as a rule has no
// keys and so leaves the value as it was.
QJsonObject definition(const QJsonObject &defs, const QString &reference)
{
    // "#/$defs/<name>": the name follows the first 8 characters.
    return defs.value(reference.mid(8)).toObject();
}

// Declared ahead because translateItems and translateItem call each other.
QJsonValue translateItem(const QString &path, const QJsonObject &defs, const QJsonObject &rule, QJsonValue value, const Translations &translations,
                         int depth);

QJsonObject translateItems(const QString &path, const QJsonObject &defs, const QJsonObject &items, QJsonObject object,
                           const Translations &translations, int depth)
{
    if (depth > maxDepth) {
        return object;
    }
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        // "*" applies one rule to each key the object holds at this moment. A named key that the
        // object lacks is passed over, not created.
        const QStringList names = (it.key() == QLatin1String("*")) ? object.keys() : QStringList{it.key()};
        for (const QString &name : names) {
            if (object.contains(name)) {
                object[name] = translateItem(path + QLatin1Char('/') + name, defs, it.value().toObject(), object.value(name), translations, depth + 1);
            }
        }
    }
    return object;
}

// Applies one rule to one value; path says where that value sits. With items {"parameters":
// {"list": {"key": "name", "translate": ["shortDesc"]}}}, an element named RATE is reached as
// "/parameters/RATE", and its text is looked up as "/parameters/RATE/shortDesc". The steps below
// run in a fixed order, each on the result of the one before.
QJsonValue translateItem(const QString &path, const QJsonObject &defs, const QJsonObject &rule, QJsonValue value, const Translations &translations,
                         int depth)
{
    if (depth > maxDepth) {
        return value;
    }
    // The "list" object is itself the rule for each element, so it may hold "translate", "items"
    // or a further "list" beside its "key".
    if (rule.contains(QLatin1String("list"))) {
        const QJsonObject list = rule.value(QLatin1String("list")).toObject();
        const QString key = list.value(QLatin1String("key")).toString();
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.count(); ++i) {
            // The index names an element unless the rule gives a key that the element has. Keyed
            // paths stay the same when elements are reordered; indexed ones do not.
            QString identifier = QString::number(i);
            const QJsonValue element = array.at(i);
            if (!key.isEmpty() && element.isObject() && element.toObject().contains(key)) {
                const QJsonValue keyValue = element.toObject().value(key);
                // Numeric keys are written as integers, so 1001 gives "1001" and no decimal point
                // or exponent gets into the path.
                identifier = keyValue.isDouble() ? QString::number(keyValue.toInteger()) : keyValue.toString();
            }
            array[i] = translateItem(path + QLatin1Char('/') + identifier, defs, list, element, translations, depth + 1);
        }
        value = array;
    }
    if (rule.contains(QLatin1String("translate")) && value.isObject()) {
        QJsonObject object = value.toObject();
        for (const QJsonValue &attributeValue : rule.value(QLatin1String("translate")).toArray()) {
            const QString attribute = attributeValue.toString();
            if (!object.contains(attribute)) {
                continue;
            }
            const QJsonValue current = object.value(attribute);
            const QString base = path + QLatin1Char('/') + attribute;
            if (current.isString()) {
                const auto found = translations.constFind(base);
                if (found != translations.constEnd()) {
                    object[attribute] = found.value();
                }
            } else if (current.isArray()) {
                QJsonArray array = current.toArray();
                // Texts in an array are keyed by position: the second entry of "labels" is looked
                // up under the path ending in "/labels/1".
                for (qsizetype i = 0; i < array.count(); ++i) {
                    const auto found = translations.constFind(base + QLatin1Char('/') + QString::number(i));
                    if (found != translations.constEnd()) {
                        array[i] = found.value();
                    }
                }
                object[attribute] = array;
            }
        }
        value = object;
    }
    // Global texts are keyed by attribute and original wording, not by place: "units" with the
    // text "m" is looked up as "$globals/units/m", so one entry serves each object that uses it.
    // This runs after "translate", so an attribute named in both is looked up here by its already
    // translated text.
    if (rule.contains(QLatin1String("translate-global")) && value.isObject()) {
        QJsonObject object = value.toObject();
        for (const QJsonValue &attributeValue : rule.value(QLatin1String("translate-global")).toArray()) {
            const QString attribute = attributeValue.toString();
            if (!object.contains(attribute)) {
                continue;
            }
            const QString base = QStringLiteral("$globals/") + attribute + QLatin1Char('/');
            const QJsonValue current = object.value(attribute);
            if (current.isString()) {
                const auto found = translations.constFind(base + current.toString());
                if (found != translations.constEnd()) {
                    object[attribute] = found.value();
                }
            } else if (current.isArray()) {
                QJsonArray array = current.toArray();
                for (qsizetype i = 0; i < array.count(); ++i) {
                    // The element's own text forms the key, so an element that is not a string has
                    // nothing to look up.
                    if (!array.at(i).isString()) {
                        continue;
                    }
                    const auto found = translations.constFind(base + array.at(i).toString());
                    if (found != translations.constEnd()) {
                        array[i] = found.value();
                    }
                }
                object[attribute] = array;
            }
        }
        value = object;
    }
    // Each nested "items" level costs two depth steps, one here and one in translateItems, so
    // maxDepth is reached after about 32 such levels.
    if (rule.contains(QLatin1String("items"))) {
        value = translateItems(path, defs, rule.value(QLatin1String("items")).toObject(), value.toObject(), translations, depth + 1);
    }
    // The referenced definition is applied to the same value at the same path, on top of what this
    // rule has already changed.
    if (rule.contains(QLatin1String("$ref"))) {
        value = translateItem(path, defs, definition(defs, rule.value(QLatin1String("$ref")).toString()), value, translations, depth + 1);
    }
    return value;
}

} // namespace ComponentMetadataTranslatorDetail

// Expects one text per context: the context's name is the key and its translation the value.
// Contexts outside a TS element are ignored, and XML without any gives true with an empty hash.
bool ComponentMetadataTranslator::readTranslations(const QByteArray &tsData, QHash<QString, QString> &translations, QString &errorString)
{
    translations.clear();
    QXmlStreamReader xml(tsData);
    bool inTs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && (xml.name() == QLatin1String("TS"))) {
            inTs = true;
        } else if (xml.isEndElement() && (xml.name() == QLatin1String("TS"))) {
            inTs = false;
        } else if (inTs && xml.isStartElement() && (xml.name() == QLatin1String("context"))) {
            QString key;
            QString value;
            bool inMessage = false;
            // Consumes the whole context here, up to its end tag. The atEnd() test also ends the
            // loop when the document breaks off inside a context.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && (xml.name() == QLatin1String("context"))) {
                    break;
                }
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("message")) {
                        inMessage = true;
                    } else if (!inMessage && (xml.name() == QLatin1String("name"))) {
                        key = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    } else if (inMessage && (xml.name() == QLatin1String("translation"))) {
                        // A context with several messages keeps the translation read last.
                        value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    }
                } else if (xml.isEndElement() && (xml.name() == QLatin1String("message"))) {
                    inMessage = false;
                }
            }
            // An empty translation is left out, so lookups miss and the original text stays
            // instead of turning blank.
            if (!key.isEmpty() && !value.isEmpty()) {
                translations.insert(key, value);
            }
        }
    }
    // Errors show up only once the reader stops, when earlier contexts are already stored. They
    // are dropped so that a failure leaves no partial set.
    if (xml.hasError()) {
        errorString = xml.errorString();
        translations.clear();
        return false;
    }
    return true;
}

QJsonObject ComponentMetadataTranslator::translateRoot(const QJsonObject &root, const QJsonObject &translation,
                                                       const QHash<QString, QString> &translations)
{
    using namespace ComponentMetadataTranslatorDetail;
    // Definitions are taken from the top level once and handed down, so a "$ref" at any depth
    // resolves against the same set.
    const QJsonObject defs = translation.value(QLatin1String("$defs")).toObject();
    QJsonObject result = root;
    if (translation.contains(QLatin1String("items"))) {
        result = translateItems(QString(), defs, translation.value(QLatin1String("items")).toObject(), result, translations, 0);
    }
    if (translation.contains(QLatin1String("$ref"))) {
        result = translateItems(QString(), defs, definition(defs, translation.value(QLatin1String("$ref")).toString()), result, translations, 0);
    }
    return result;
}
