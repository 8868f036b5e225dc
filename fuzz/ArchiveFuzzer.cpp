// libFuzzer target: an archive or compressed file from outside: format detection, listing,
// validation, extraction into a fresh folder (with the safety rules) and decompression to memory.

#include "FuzzSupport.h"
#include "MOXCompression.h"

#include <QtCore/QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void) MOXCompression::detectFormatFromData(bytes);
    (void) MOXCompression::decompressData(bytes, 1 << 20);

    const QString path = FuzzSupport::writeFile(QStringLiteral("input.archive"), data, size);
    MOXCompression::Format format = MOXCompression::Auto;
    (void) MOXCompression::validateFile(path, format);
    (void) MOXCompression::listArchiveEntries(path);
    const QTemporaryDir out(FuzzSupport::workDir().filePath(QStringLiteral("out-XXXXXX")));
    (void) MOXCompression::extractArchive(path, out.path(), MOXCompression::Auto, {}, 1 << 20);
    return 0;
}
