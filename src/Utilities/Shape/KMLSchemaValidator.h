#pragma once

// The enumerated value sets (and element names) of KML 2.2, read from the program's KML schema
// resource, so that the KML reader can tell a valid but unsupported value from an invalid one.

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(KMLSchemaValidatorLog)

class KMLSchemaValidator
{
public:
    static constexpr const char *defaultSchemaResource = ":/kml/kml22-subset.xsd";

    // The process-wide validator over the built-in schema, created on first use.
    static KMLSchemaValidator *instance();

    explicit KMLSchemaValidator(const QString &schemaPath = QString::fromLatin1(defaultSchemaResource));

    // True when the type is known and lists the value (case-sensitive), false when the type is
    // known and does not; true for an unknown type or when no schema was loaded.
    bool isValidEnumValue(const QString &enumType, const QString &value) const;
    QStringList enumValues(const QString &enumType) const;

    bool isLoaded() const { return _loaded; }
    bool hasElement(const QString &name) const { return _elementNames.contains(name); }
    qsizetype enumTypeCount() const { return _enumTypes.size(); }

private:
    void _load(const QString &schemaPath);

    QHash<QString, QStringList> _enumTypes;
    QSet<QString> _elementNames;
    bool _loaded = false;
};
