#pragma once

// Reads a camera definition file (the XML description of a MAVLink camera's adjustable settings)
// into plain records: the camera's identity, and per setting its type, flags, limits, options with
// their exclusions and option ranges, and the settings to request again when it changes. The file
// comes from the camera or a web server, so it is treated as untrusted: a size bound, no document
// type declaration (and so no entities of any kind), and every structural fault is reported.
// Values are kept as text; their conversion to the setting's type is the caller's.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(CameraDefinitionLog)

class QDomDocument;
class QDomElement;

class CameraDefinition
{
public:
    /// Definitions above this size are refused before parsing.
    static constexpr qsizetype maxDefinitionBytes = 4 * 1024 * 1024;

    struct Range {
        QString target;      ///< the setting whose options this range limits
        QString condition;   ///< empty: always
        QStringList names;
        QStringList values;
    };

    struct Option {
        QString name;
        QString value;
        QStringList exclusions;
        QList<Range> ranges;
    };

    struct Parameter {
        QString name;
        QString type;
        QString description;
        bool control = true;
        bool readOnly = false;
        bool writeOnly = false;
        QString defaultValue;   ///< valid when hasDefault
        bool hasDefault = false;
        QString min, max, step, decimalPlaces, unit; ///< empty when absent
        QStringList updates;
        QList<Option> options;
    };

    /// Refuses what must not reach the XML parser: oversized input and any document type
    /// declaration. Empty when the bytes may be parsed, else the reason.
    static QString unsafeReason(const QByteArray &bytes);

    /// The locale name a definition's translations are matched against: the system locale's
    /// name, lower case, "_" as separator (for example "de_at").
    static QString systemLocaleName();

    /// Reads the definition, with the texts shown to the operator (descriptions and option names)
    /// translated by the definition's block for localeName ("en_us": none). Setting names and
    /// option values are never translated. False when the bytes are unsafe or not XML, the
    /// identity is missing, there are no parameters, or a parameter is malformed; the parameters
    /// read before a malformed one are kept, and settings() lists every named parameter with
    /// control.
    bool parse(const QByteArray &bytes, const QString &localeName = QStringLiteral("en_us"));

    QString errorString() const { return _errorString; }
    int version() const { return _version; }
    QString model() const { return _model; }
    QString vendor() const { return _vendor; }
    bool identityRead() const { return _identityRead; }
    const QList<Parameter> &parameters() const { return _parameters; }
    /// The names of the parameters with control, in document order.
    QStringList settings() const { return _settings; }

    // XML helpers.
    static bool readAttribute(const QDomElement &element, const QString &name, QString &value);
    static bool readBoolAttribute(const QDomElement &element, const QString &name, bool &value);
    static bool readChildText(const QDomElement &element, const QString &name, QString &text);

private:
    bool _fail(const QString &message);
    void _readTranslations(const QDomDocument &document, const QString &localeName);
    QString _translated(const QString &text) const { return _translations.value(text, text); }
    bool _readParameter(const QDomElement &element, Parameter &parameter);
    bool _readOption(const QDomElement &element, const QString &parameterName, Option &option);
    static QStringList _readTextList(const QDomElement &element, const QString &listName, const QString &itemName);

    QString _errorString;
    int _version = 0;
    QString _model;
    QString _vendor;
    bool _identityRead = false;
    QList<Parameter> _parameters;
    QStringList _settings;
    QHash<QString, QString> _translations;
};
