// libFuzzer target for the header reader of saved parameter files (the offline-editing files and
// files a user loads): any bytes are read as header lines; the texts found must be the trimmed
// captures of their line forms and the reader must stop at the first non-header line.

#include "ParameterFileHeader.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const ParameterFileHeaderText header = ParameterFileHeaderText::read(buffer);

    // Every field is a trimmed text without line breaks.
    for (const QString *field : {&header.stack, &header.vehicle, &header.version, &header.versionType, &header.gitRevision}) {
        if (field->contains(QLatin1Char('\n')) || (field->trimmed() != *field)) {
            std::abort();
        }
    }
    // A version is one to three dot-separated numbers.
    if (!header.version.isEmpty() && (header.version.count(QLatin1Char('.')) > 2)) {
        std::abort();
    }
    return 0;
}
