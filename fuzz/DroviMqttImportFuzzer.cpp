// libFuzzer target for the MQTT connection import's text parser (JSON objects and CSV records from
// pasted text, files and QR codes). An accepted input must give options that the option rules
// accept again unchanged; a refused one a message and nothing staged. The CSV splitter never
// returns more than seven fields.

#include "DroviMqttImportParser.h"
#include "DroviMqttOptions.h"

#include <QtCore/QString>

#include <cstdlib>

namespace DroviMqttImportFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace DroviMqttImportFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using DroviMqttImportFuzzer::check;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const DroviMqttImportParser::Parsed parsed = DroviMqttImportParser::parse(input);
    if (parsed.ok) {
        check(parsed.error.isEmpty());
        check(parsed.format == QLatin1String("JSON") || parsed.format == QLatin1String("CSV"));
        QVariantMap again;
        check(DroviMqttOptions::validate(parsed.options, again) && again == parsed.options);
        check(DroviMqttOptions::validCredentials(parsed.username, parsed.password));
    } else {
        check(!parsed.error.isEmpty() && parsed.options.isEmpty() && parsed.password.isEmpty());
    }

    QStringList fields;
    if (DroviMqttImportParser::splitCsvRecord(input, fields)) {
        check(!fields.isEmpty() && fields.size() <= 7);
    }
    return 0;
}
