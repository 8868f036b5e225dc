/*
 * Reads a camera's XML definition into its identity (model, vendor, version), its parameters with
 * their options and ranges, and the names of the settings. parse drives it all: it first refuses
 * oversized input and document type declarations, then builds the DOM, picks the translations for
 * the locale, and reads the identity and after it the parameters. The translations have to come
 * before the parameters, whose texts are translated as they are read. The readers return false at
 * the first missing mandatory part, and that result travels up and ends the parse with an error
 * text; optional attributes leave the field's initial value in place.
 */
#include "CameraDefinition.h"

#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>
#include <QtXml/QDomDocument>

MOX_LOGGING_CATEGORY(CameraDefinitionLog, "Camera.CameraDefinition")

namespace CameraDefinitionDetail {

// The first element of that name anywhere below the parent (null when none).
QDomElement firstElement(const QDomNode &parent, const QString &name)
{
    // A document does not convert to an element, so it needs its own call. In both cases item(0)
    // of an empty list is a null node, which becomes the null element.
    if (parent.isDocument()) {
        return parent.toDocument().elementsByTagName(name).item(0).toElement();
    }
    return parent.toElement().elementsByTagName(name).item(0).toElement();
}

// Finds elements at any depth, not only direct children. The DOM's node lists are live, so the
// matches are copied into a plain list that range loops can walk.
QList<QDomElement> elementsBelow(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> list;
    // Accepting null lets callers pass the result of firstElement straight in: a missing container
    // reads as an empty one.
    if (parent.isNull()) {
        return list;
    }
    const QDomNodeList nodes = parent.elementsByTagName(name);
    list.reserve(nodes.count());
    for (int i = 0; i < nodes.count(); i++) {
        list.append(nodes.item(i).toElement());
    }
    return list;
}

} // namespace CameraDefinitionDetail

using CameraDefinitionDetail::elementsBelow;
using CameraDefinitionDetail::firstElement;

// Returns the reason to refuse the bytes, or an empty text when parsing may go on. The size is
// checked first, so an oversized input is not read at all. Entities are declared in the document
// type declaration, so refusing it also keeps a definition from bringing its own.
QString CameraDefinition::unsafeReason(const QByteArray &bytes)
{
    if (bytes.size() > maxDefinitionBytes) {
        return QStringLiteral("Camera definition too large (%1 bytes, at most %2)").arg(bytes.size()).arg(maxDefinitionBytes);
    }
    // A document type declaration can only come before the root element: read up to it.
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            return QStringLiteral("Camera definition carries a document type declaration, which is not accepted");
        }
        // The root element ends the search, so the body is not scanned twice. Malformed input ends
        // it too and gives no reason here: the DOM parser in parse meets the same error and
        // reports it with its line.
        if ((token == QXmlStreamReader::StartElement) || (token == QXmlStreamReader::Invalid)) {
            break;
        }
    }
    return QString();
}

// Gives the form that _readTranslations compares with, lower case with an underscore: "de_DE"
// becomes "de_de".
QString CameraDefinition::systemLocaleName()
{
    return QLocale::system().name().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

// Leaves the value untouched when the attribute is missing, so callers can set a default first and
// ignore the result. An attribute that is present but empty counts as read.
bool CameraDefinition::readAttribute(const QDomElement &element, const QString &name, QString &value)
{
    if (!element.hasAttribute(name)) {
        return false;
    }
    value = element.attribute(name);
    return true;
}

// Only the exact text "0" is false; every other text is true. Without the attribute the value
// stays as the caller set it.
bool CameraDefinition::readBoolAttribute(const QDomElement &element, const QString &name, bool &value)
{
    QString text;
    if (!readAttribute(element, name, text)) {
        return false;
    }
    value = (text != QLatin1String("0"));
    return true;
}

// Looks at direct children only, unlike firstElement, so an element of the same name deeper down
// is not taken by mistake.
bool CameraDefinition::readChildText(const QDomElement &element, const QString &name, QString &text)
{
    const QDomElement child = element.firstChildElement(name);
    if (child.isNull()) {
        return false;
    }
    text = child.text();
    return true;
}

// Reads a list such as "updates" with its "update" items. A missing list and one with only empty
// items both give an empty result.
QStringList CameraDefinition::_readTextList(const QDomElement &element, const QString &listName, const QString &itemName)
{
    QStringList list;
    for (const QDomElement &item : elementsBelow(firstElement(element, listName), itemName)) {
        const QString text = item.text();
        if (!text.isEmpty()) {
            list.append(text);
        }
    }
    return list;
}

// Returns false so that a reader can record the error, log it and leave in one statement.
bool CameraDefinition::_fail(const QString &message)
{
    _errorString = message;
    qCCritical(CameraDefinitionLog) << message;
    return false;
}

// Fills the map from original to translated text for one locale. An exact match anywhere in the
// file is preferred to a mere language match, hence the two passes. The locale name must already
// be in the form of systemLocaleName, because only the names from the file are normalized here.
void CameraDefinition::_readTranslations(const QDomDocument &document, const QString &localeName)
{
    // Cleared before the early returns, so that texts of an earlier parse in another language do
    // not remain.
    _translations.clear();
    qCDebug(CameraDefinitionLog) << "Current locale:" << localeName;
    // For this locale the definition's own texts are used as they stand.
    if (localeName == QLatin1String("en_us")) {
        return;
    }
    const QDomElement localization = firstElement(document, QStringLiteral("localization"));
    if (localization.isNull()) {
        return;
    }
    const QList<QDomElement> locales = elementsBelow(localization, QStringLiteral("locale"));
    QDomElement match;
    for (const QDomElement &locale : locales) {
        QString name;
        if (!readAttribute(locale, QStringLiteral("name"), name)) {
            qCWarning(CameraDefinitionLog) << "Localization entry is missing its name attribute";
            continue;
        }
        if (name.toLower().replace(QLatin1Char('-'), QLatin1Char('_')) == localeName) {
            match = locale;
            break;
        }
    }
    if (match.isNull()) {
        // Same language, another country: "de_" finds "de_DE" (but not a bare "de").
        const QString language = localeName.left(3);
        // The first match in file order wins: for "de_ch", a file with "de_DE" followed by "de_AT"
        // gives "de_DE".
        for (const QDomElement &locale : locales) {
            if (locale.attribute(QStringLiteral("name")).toLower().startsWith(language)) {
                match = locale;
                break;
            }
        }
    }
    // Not an error for parse: the definition is still read, with its texts untranslated.
    if (match.isNull()) {
        qCWarning(CameraDefinitionLog) << "No match for" << localeName << "in camera definition file";
        return;
    }
    for (const QDomElement &strings : elementsBelow(match, QStringLiteral("strings"))) {
        QString original;
        QString translated;
        // An entry that lacks either attribute is skipped. If an original text occurs twice, the
        // later translation replaces the earlier.
        if (readAttribute(strings, QStringLiteral("original"), original) && readAttribute(strings, QStringLiteral("translated"), translated)) {
            _translations.insert(original, translated);
        }
    }
}

// Returns true only when the identity and every parameter could be read; otherwise the error text
// says why. The state of an earlier parse is reset first, so an object can be used again.
bool CameraDefinition::parse(const QByteArray &bytes, const QString &localeName)
{
    _errorString.clear();
    _parameters.clear();
    _settings.clear();
    _identityRead = false;

    // Must come before setContent, which would otherwise build a tree from the input that is to be
    // refused.
    const QString unsafe = unsafeReason(bytes);
    if (!unsafe.isEmpty()) {
        _errorString = unsafe;
        qCWarning(CameraDefinitionLog) << unsafe;
        return false;
    }

    QDomDocument document;
    QString errorMessage;
    int errorLine = 0;
    // Namespace processing is off (the false), so elements are found by their tag names as written
    // in the file.
    if (!document.setContent(bytes, false, &errorMessage, &errorLine)) {
        qCCritical(CameraDefinitionLog) << "Unable to parse camera definition file on line:" << errorLine;
        qCCritical(CameraDefinitionLog) << errorMessage;
        _errorString = QStringLiteral("Unable to parse camera definition file on line %1: %2").arg(errorLine).arg(errorMessage);
        return false;
    }
    _readTranslations(document, localeName);

    const QDomElement definition = firstElement(document, QStringLiteral("definition"));
    QString versionText;
    // The version attribute, the model and the vendor are all mandatory. The checks run from left
    // to right and stop at the first one missing.
    if (definition.isNull() || !readAttribute(definition, QStringLiteral("version"), versionText)
        || !readChildText(definition, QStringLiteral("model"), _model) || !readChildText(definition, QStringLiteral("vendor"), _vendor)) {
        _errorString = QStringLiteral("Unable to load camera constants from camera definition");
        qCWarning(CameraDefinitionLog) << _errorString;
        return false;
    }
    bool numeric = false;
    // A version that is no decimal integer does not fail the parse but counts as 0: "7" gives 7,
    // "1.5" gives 0.
    _version = versionText.toInt(&numeric, 10);
    if (!numeric) {
        _version = 0;
    }
    // Set before the parameters are read, so it stays true when they fail: the camera can then
    // still be identified although parse returns false.
    _identityRead = true;

    const QList<QDomElement> parameterElements =
        elementsBelow(firstElement(document, QStringLiteral("parameters")), QStringLiteral("parameter"));
    // A missing "parameters" element and an empty one end here alike.
    if (parameterElements.isEmpty()) {
        _errorString = QStringLiteral("No parameters to load from camera");
        qCDebug(CameraDefinitionLog) << _errorString;
        return false;
    }
    // A first pass over the names alone: a nameless parameter ends the parse before any is read in
    // detail, and _readParameter can rely on the name being there.
    for (const QDomElement &element : parameterElements) {
        QString name;
        if (!readAttribute(element, QStringLiteral("name"), name)) {
            _settings.clear();
            return _fail(QStringLiteral("Parameter entry missing parameter name"));
        }
        // A parameter is a setting unless it says otherwise. With control="0" it is left out of
        // the settings but still read into the parameters below.
        bool control = true;
        (void) readBoolAttribute(element, QStringLiteral("control"), control);
        if (control) {
            _settings.append(name);
        }
    }
    for (const QDomElement &element : parameterElements) {
        Parameter parameter;
        if (!_readParameter(element, parameter)) {
            return false;
        }
        _parameters.append(parameter);
    }
    return true;
}

// Type and description are mandatory, the rest is optional. The name was checked by parse.
bool CameraDefinition::_readParameter(const QDomElement &element, Parameter &parameter)
{
    parameter.name = element.attribute(QStringLiteral("name"));
    if (!readAttribute(element, QStringLiteral("type"), parameter.type)) {
        return _fail(QStringLiteral("Parameter %1 missing parameter type").arg(parameter.name));
    }
    (void) readBoolAttribute(element, QStringLiteral("control"), parameter.control);
    (void) readBoolAttribute(element, QStringLiteral("readonly"), parameter.readOnly);
    (void) readBoolAttribute(element, QStringLiteral("writeonly"), parameter.writeOnly);
    if (parameter.readOnly && parameter.writeOnly) {
        // Reported, and the setting is still made with both flags.
        qCCritical(CameraDefinitionLog) << QStringLiteral("Parameter %1 cannot be both read only and write only").arg(parameter.name);
    }
    if (!readChildText(element, QStringLiteral("description"), parameter.description)) {
        return _fail(QStringLiteral("Parameter %1 missing parameter description").arg(parameter.name));
    }
    // The description is for display and is translated, while name and type stay as written.
    parameter.description = _translated(parameter.description);
    parameter.updates = _readTextList(element, QStringLiteral("updates"), QStringLiteral("update"));
    // The flag tells a missing default from one that is present but empty.
    parameter.hasDefault = readAttribute(element, QStringLiteral("default"), parameter.defaultValue);
    (void) readAttribute(element, QStringLiteral("min"), parameter.min);
    (void) readAttribute(element, QStringLiteral("max"), parameter.max);
    (void) readAttribute(element, QStringLiteral("step"), parameter.step);
    (void) readAttribute(element, QStringLiteral("decimalPlaces"), parameter.decimalPlaces);
    (void) readAttribute(element, QStringLiteral("unit"), parameter.unit);

    for (const QDomElement &optionElement : elementsBelow(firstElement(element, QStringLiteral("options")), QStringLiteral("option"))) {
        Option option;
        // One malformed option fails the parameter and with it the whole parse; it is not just
        // left out.
        if (!_readOption(optionElement, parameter.name, option)) {
            return false;
        }
        parameter.options.append(option);
    }
    return true;
}

// An option needs a name and a value. Its ranges each list names and values for another parameter,
// the target, under an optional condition.
bool CameraDefinition::_readOption(const QDomElement &element, const QString &parameterName, Option &option)
{
    if (!readAttribute(element, QStringLiteral("name"), option.name)) {
        return _fail(QStringLiteral("Malformed option for parameter %1").arg(parameterName));
    }
    if (!readAttribute(element, QStringLiteral("value"), option.value)) {
        return _fail(QStringLiteral("Malformed value for parameter %1").arg(parameterName));
    }
    // Only the displayed name is translated. The value is kept exactly as the file has it.
    option.name = _translated(option.name);
    option.exclusions = _readTextList(element, QStringLiteral("exclusions"), QStringLiteral("exclude"));

    for (const QDomElement &rangeElement :
         elementsBelow(firstElement(element, QStringLiteral("parameterranges")), QStringLiteral("parameterrange"))) {
        Range range;
        if (!readAttribute(rangeElement, QStringLiteral("parameter"), range.target)) {
            return _fail(QStringLiteral("Malformed option range for parameter %1").arg(parameterName));
        }
        (void) readAttribute(rangeElement, QStringLiteral("condition"), range.condition);
        for (const QDomElement &roption : elementsBelow(rangeElement, QStringLiteral("roption"))) {
            QString name;
            QString value;
            if (!readAttribute(roption, QStringLiteral("name"), name)) {
                return _fail(QStringLiteral("Malformed roption for parameter %1").arg(parameterName));
            }
            if (!readAttribute(roption, QStringLiteral("value"), value)) {
                return _fail(QStringLiteral("Malformed rvalue for parameter %1").arg(parameterName));
            }
            // Names and values are parallel lists: entry i of one belongs to entry i of the other.
            // Both attributes are read before either is appended, so the lists cannot get out of
            // step.
            range.names.append(_translated(name));
            range.values.append(value);
        }
        // A range without any "roption" offers no choice and is dropped without an error.
        if (!range.names.isEmpty()) {
            option.ranges.append(range);
        }
    }
    return true;
}
