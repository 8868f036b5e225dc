// libFuzzer target: firmware files as the flasher reads them: Intel HEX text into address
// blocks, and the base64 zlib sections of a JSON firmware file.

#include "FirmwareImageParsing.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<FirmwareImageParsing::Block> blocks;
    uint32_t byteCount = 0;
    QString error;
    if (FirmwareImageParsing::parseIntelHex(bytes, blocks, byteCount, error)) {
        uint32_t total = 0;
        for (const FirmwareImageParsing::Block &block : blocks) {
            total += static_cast<uint32_t>(block.bytes.size());
        }
        if (total != byteCount) {
            __builtin_trap();
        }
    }
    QByteArray section;
    for (const int expected : {1, 1001, 65536}) {
        if (FirmwareImageParsing::decompressSection(bytes, QStringLiteral("image"), expected, section, error)
            && section.size() != expected) {
            __builtin_trap();
        }
    }
    return 0;
}
