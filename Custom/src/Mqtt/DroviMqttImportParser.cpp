/*
 * Parses an import text into connection options, credentials and legacy local settings. parse
 * checks size and encoding, picks JSON or CSV by the first visible character, and passes the
 * result of either parser through the same DroviMqttOptions validation. Both parsers start from
 * the default options and overwrite what the text gives, so absent optional fields keep their
 * defaults. They report failure through a non-empty error; ok is set only at the end of parse. The
 * code keeps no state between calls.
 */
#include "DroviMqttImportParser.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <array>
#include <cmath>

#include "DroviMqttOptions.h"
#include "DroviMqttText.h"

namespace {

using DroviMqttImportParser::Parsed;

QString parserText(const char *text)
{
    return QCoreApplication::translate("DroviMqttController", text);
}

// Two spellings of one setting. Results are stored under `name`, whichever spelling the text used.
struct ImportFieldName
{
    QLatin1StringView name;
    QLatin1StringView alias;
};

/// The accepted fields with their alternative names, in the order their conflicts are checked.
constexpr std::array<ImportFieldName, 9> kImportFields = {{
    {QLatin1StringView("host"), QLatin1StringView("mqtt_host")},
    {QLatin1StringView("port"), QLatin1StringView("mqtt_port")},
    {QLatin1StringView("subscribeTopic"), QLatin1StringView("mqtt_topic_sub")},
    {QLatin1StringView("publishTopic"), QLatin1StringView("mqtt_topic_pub")},
    {QLatin1StringView("clientId"), QLatin1StringView("client_id")},
    {QLatin1StringView("username"), QLatin1StringView("mqtt_username")},
    {QLatin1StringView("password"), QLatin1StringView("mqtt_password")},
    {QLatin1StringView("tls"), QLatin1StringView("mqtt_tls")},
    {QLatin1StringView("caFile"), QLatin1StringView("ca_file")},
}};

// Accepted in JSON but not part of the connection options: the version is only checked, the others
// go to localSettings.
constexpr std::array<QLatin1StringView, 4> kImportOtherFields = {
    QLatin1StringView("version"), QLatin1StringView("local_host"), QLatin1StringView("local_port"), QLatin1StringView("listen_port")};

// The message must not be empty, because parse recognises a failed parser by its error text.
Parsed parseFailure(const QString &message)
{
    Parsed parsed;
    parsed.error = message;
    return parsed;
}

// The comparison is exact, including case: "Host" is refused as unsupported.
bool isImportField(const QString &name)
{
    for (const ImportFieldName &field : kImportFields) {
        if (name == field.name || name == field.alias) {
            return true;
        }
    }
    for (const QLatin1StringView other : kImportOtherFields) {
        if (name == other) {
            return true;
        }
    }
    return false;
}

// JSON numbers arrive as doubles, so whole numbers are picked out here: 14550 and 14550.0 pass,
// 14550.5 and 0 do not.
bool isLegacyPortNumber(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    return std::isfinite(number) && number == std::floor(number) && number >= 1 && number <= 65535;
}

/// Trimmed, 1 to 5 ASCII digits, 1 to 65535; -1 otherwise.
int csvPort(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Five digits reach at most 99999, so the sum below cannot overflow an int. Leading zeros
    // count towards the five: "00080" gives 80, "000080" gives -1.
    if (trimmed.isEmpty() || trimmed.size() > 5) {
        return -1;
    }
    int value = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return -1;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value >= 1 && value <= 65535 ? value : -1;
}

/// Reads one JSON string starting at the opening quote; `end` is left after the closing quote.
QString readJsonStringAt(const QString &text, qsizetype start, qsizetype &end)
{
    QString value;
    qsizetype i = start + 1;
    while (i < text.size() && text.at(i) != QLatin1Char('"')) {
        QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar escaped = text.at(i + 1);
            // Steps over the backslash and the escaped character together, so an escaped quote
            // does not end the string.
            i += 2;
            switch (escaped.unicode()) {
            case 'b': value += QLatin1Char('\b'); break;
            case 'f': value += QLatin1Char('\f'); break;
            case 'n': value += QLatin1Char('\n'); break;
            case 'r': value += QLatin1Char('\r'); break;
            case 't': value += QLatin1Char('\t'); break;
            case 'u': {
                bool ok = false;
                // Reads one UTF-16 unit at a time; a surrogate pair written as two escapes is
                // joined by appending both units.
                const ushort unit = text.mid(i, 4).toUShort(&ok, 16);
                value += QChar(ok ? unit : 0xFFFD);
                i += 4;
                break;
            }
            default: value += escaped; break;
            }
            // i already stands behind the escape; falling through would append and skip one
            // character more.
            continue;
        }
        value += c;
        ++i;
    }
    // For an unclosed string this lies one past the end of the text, so callers must compare it
    // with the size before reading.
    end = i + 1;
    return value;
}

// Runs its checks from the outside in: syntax, duplicates, double names, unknown fields, version,
// required fields, then types. The first failure decides the message.
Parsed parseJson(const QString &text)
{
    const QString objectMessage = parserText("Enter one JSON object without duplicate fields.");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return parseFailure(objectMessage);
    }
    // QJsonDocument keeps just one of several equal names without an error, so duplicates have to
    // be found in the text itself. Names of nested objects are collected as well, so an equal name
    // at another depth also counts as a duplicate.
    QSet<QString> seen;
    for (const QString &name : DroviMqttImportParser::jsonFieldNames(text)) {
        if (seen.contains(name)) {
            return parseFailure(objectMessage);
        }
        seen.insert(name);
    }
    const QJsonObject object = document.object();

    QMap<QString, QJsonValue> given; // by first-column name, hence in ascending name order
    for (const ImportFieldName &field : kImportFields) {
        const bool hasName = object.contains(field.name);
        const bool hasAlias = object.contains(field.alias);
        // Refused even when both values are equal: "host" together with "mqtt_host" never passes.
        if (hasName && hasAlias) {
            return parseFailure(parserText("Do not combine two names for the same configuration field."));
        }
        if (hasName || hasAlias) {
            given.insert(field.name, object.value(hasName ? field.name : field.alias));
        }
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isImportField(it.key())) {
            return parseFailure(parserText("The configuration contains unsupported fields."));
        }
    }
    if (object.contains(QLatin1StringView("version"))) {
        const QJsonValue version = object.value(QLatin1StringView("version"));
        // The field is optional, but when given it must be the number 1; the text "1" is refused.
        if (!version.isDouble() || version.toDouble() != 1.0) {
            return parseFailure(parserText("This configuration version is not supported."));
        }
    }
    // Only presence is tested, under either spelling. An empty host passes here and is left to the
    // validation in parse.
    for (const char *required : {"host", "port", "subscribeTopic", "publishTopic"}) {
        if (!given.contains(QLatin1StringView(required))) {
            return parseFailure(parserText("Server, port and both MQTT topics are required."));
        }
    }

    Parsed parsed;
    parsed.options = DroviMqttOptions::defaults();
    // The ascending names also decide which type error is reported: with both "password" and
    // "port" wrong, the message is the one about text fields, since "password" comes first.
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        const QString &name = it.key();
        const QJsonValue &value = it.value();
        if (name == QLatin1StringView("port")) {
            if (!value.isDouble()) {
                return parseFailure(parserText("The MQTT port must be an integer from 1 to 65535."));
            }
            // Only the type is checked here; the value goes on as a double, and range or fraction
            // is left to DroviMqttOptions::validate.
            parsed.options.insert(name, value.toDouble());
        } else if (name == QLatin1StringView("tls")) {
            if (!value.isBool()) {
                return parseFailure(parserText("TLS must be true or false."));
            }
            parsed.options.insert(name, value.toBool());
            // Recorded separately because the options hold a value for tls either way when the
            // defaults supply one; the preview uses it to tell a given value from a default.
            parsed.tlsGiven = true;
        } else if (!value.isString()) {
            // Must follow the port and tls branches, the two fields that are not text. JSON null
            // is refused here too.
            return parseFailure(parserText("Connection names, topics and credentials must be text."));
        } else if (name == QLatin1StringView("username")) {
            parsed.username = value.toString();
        } else if (name == QLatin1StringView("password")) {
            parsed.password = value.toString();
        } else {
            parsed.options.insert(name, value.toString());
        }
    }

    const QString legacyMessage = parserText("Legacy local UDP settings have invalid types or ports.");
    if (object.contains(QLatin1StringView("local_host"))) {
        const QJsonValue host = object.value(QLatin1StringView("local_host"));
        if (!host.isString()) {
            return parseFailure(legacyMessage);
        }
        parsed.localSettings.insert(QStringLiteral("local_host"), host.toString());
    }
    for (const char *portName : {"local_port", "listen_port"}) {
        const QLatin1StringView key(portName);
        if (object.contains(key)) {
            const QJsonValue port = object.value(key);
            if (!isLegacyPortNumber(port)) {
                return parseFailure(legacyMessage);
            }
            parsed.localSettings.insert(key, int(port.toDouble()));
        }
    }
    parsed.format = QStringLiteral("JSON");
    return parsed;
}

Parsed parseCsv(const QString &text)
{
    QStringList fields;
    // A failed split may leave some fields behind, so it counts as none. The port is then read
    // only when a second field exists.
    const qsizetype count = DroviMqttImportParser::splitCsvRecord(text, fields) ? fields.size() : 0;
    const int port = count >= 2 ? csvPort(fields.at(1)) : -1;
    // Six fields would be a username without a password. A bad port gets this same message, so a
    // header line such as "server,port,receive,send" ends here as well.
    if ((count != 4 && count != 5 && count != 7) || port < 0) {
        return parseFailure(parserText("CSV needs 4, 5 or 7 fields: server, port, receive topic, send topic[, local UDP port[, username, password]]."));
    }
    Parsed parsed;
    parsed.options = DroviMqttOptions::defaults();
    parsed.options.insert(QStringLiteral("host"), fields.at(0));
    parsed.options.insert(QStringLiteral("port"), port);
    parsed.options.insert(QStringLiteral("subscribeTopic"), fields.at(2));
    parsed.options.insert(QStringLiteral("publishTopic"), fields.at(3));
    if (count >= 5) {
        const int localPort = csvPort(fields.at(4));
        if (localPort < 0) {
            return parseFailure(parserText("Legacy local UDP settings have invalid types or ports."));
        }
        parsed.localSettings.insert(QStringLiteral("local_port"), localPort);
    }
    // Either value may be empty as far as this parser is concerned; credentials are checked in
    // parse.
    if (count == 7) {
        parsed.username = fields.at(5);
        parsed.password = fields.at(6);
    }
    parsed.format = QStringLiteral("CSV");
    return parsed;
}

} // namespace

namespace DroviMqttImportParser {

QString tooLargeMessage()
{
    return parserText("Connection configuration is limited to 1 MiB.");
}

QStringList jsonFieldNames(const QString &text)
{
    QStringList names;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != QLatin1Char('"')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        const QString value = readJsonStringAt(text, i, end);
        qsizetype next = end;
        while (next < text.size() && text.at(next).isSpace()) {
            ++next;
        }
        if (next < text.size() && text.at(next) == QLatin1Char(':')) {
            names.append(value);
        }
        // Continues behind the whole string, so quotes, colons and braces inside values are never
        // taken for structure.
        i = end;
    }
    return names;
}

// Splits a single record and keeps white space as it stands. For example, "a,b","say ""hi"""
// yields the two fields a,b and say "hi". Inside quotes commas and line breaks are ordinary
// characters. `fields` is complete only when the result is true.
bool splitCsvRecord(const QString &text, QStringList &fields)
{
    constexpr qsizetype kMaximumFields = 7;
    fields.clear();
    QString field;
    bool atFieldStart = true;
    bool inQuotes = false;
    bool afterClosingQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one quote character; the extra step skips its second
                // half.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                    afterClosingQuote = true;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            // This comma would end the field in progress and open another one: with six stored,
            // the seventh would be followed by an eighth.
            if (fields.size() + 1 >= kMaximumFields) {
                return false;
            }
            fields.append(field);
            field.clear();
            atFieldStart = true;
            afterClosingQuote = false;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            const QStringView rest = QStringView(text).mid(i);
            // One line ending may close the record. Anything after it, even a second empty line,
            // is refused instead of being ignored.
            if (rest != u"\n" && rest != u"\r" && rest != u"\r\n") {
                return false;
            }
            break;
        }
        // After a closing quote only a comma, a line ending or the end of the text may follow, so
        // "a"b and "a" with a trailing space are refused.
        if (afterClosingQuote) {
            return false;
        }
        if (c == QLatin1Char('"')) {
            // A quote is special only as the first character of a field; a"b and a space before
            // the opening quote are both refused.
            if (!atFieldStart) {
                return false;
            }
            inQuotes = true;
            atFieldStart = false;
            continue;
        }
        field += c;
        atFieldStart = false;
    }
    if (inQuotes) {
        return false;
    }
    // The last field has no comma behind it. A text ending in a comma therefore gets an empty last
    // field, and an empty text gives one empty field.
    fields.append(field);
    return true;
}

Parsed parse(const QString &input)
{
    // UTF-8 never needs fewer bytes than the text has UTF-16 units, so the cheap first test can
    // refuse long input before it is converted. The second is still needed: a text of "é" takes
    // two bytes for each unit.
    if (input.size() > kMaximumSize || input.toUtf8().size() > kMaximumSize) {
        return parseFailure(tooLargeMessage());
    }
    // Converting to UTF-8 replaces lone surrogates, so the JSON parser would otherwise work on
    // altered text without noticing.
    if (!isWellFormedUtf16(input)) {
        return parseFailure(parserText("Configuration contains invalid text."));
    }
    // A leading byte order mark would hide the opening brace from the test below, or become part
    // of the server name in CSV.
    const QString text = input.startsWith(QChar(0xFEFF)) ? input.mid(1) : input;
    const QString trimmed = text.trimmed();
    // An array is sent to the JSON parser too, so it gets the JSON message rather than the CSV
    // one. The parsers receive the untrimmed text, so outer spaces of CSV fields survive.
    Parsed parsed = trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')) ? parseJson(text) : parseCsv(text);
    if (!parsed.error.isEmpty()) {
        return parsed;
    }
    QVariantMap validated;
    if (!DroviMqttOptions::validate(parsed.options, validated) || !DroviMqttOptions::validCredentials(parsed.username, parsed.password)) {
        return parseFailure(parserText("The imported server, port, topics or credentials are invalid."));
    }
    // Replaces the raw values by what validate returned, so callers receive only the validated
    // options.
    parsed.options = validated;
    parsed.ok = true;
    return parsed;
}

} // namespace DroviMqttImportParser
