#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

/// Turns the text of a device's MQTT connection settings (one flat JSON object or one CSV record)
/// into validated connection options and credentials. Pure: no state, no I/O.
namespace DroviMqttImportParser {

/// 1 MiB: bytes of files and UTF-8 forms, UTF-16 code units of text.
inline constexpr qsizetype kMaximumSize = 1048576;

struct Parsed
{
    bool ok = false;
    QString error;            ///< translated, set when !ok
    QVariantMap options;      ///< validated options ("version" 1) when ok
    QString username;
    QString password;
    QString format;           ///< "JSON" or "CSV"
    bool tlsGiven = false;
    QVariantMap localSettings; ///< legacy local UDP fields, shown only
};

/// Parses `text` (a leading byte-order mark is ignored).
Parsed parse(const QString &text);

/// Splits one CSV record; false when it is not exactly one well-formed record of at most 7 fields.
bool splitCsvRecord(const QString &text, QStringList &fields);

/// Every object member name of well-formed JSON text, in order of appearance, names repeated.
QStringList jsonFieldNames(const QString &text);

/// Translated texts of the import, shared with the import controller.
QString tooLargeMessage();

} // namespace DroviMqttImportParser
