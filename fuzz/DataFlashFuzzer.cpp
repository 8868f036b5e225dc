// libFuzzer target: an ArduPilot DataFlash (.bin) log: its formats, the walk over every message
// and the decoding of each payload.

#include "APMDataFlashUtility.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    if (!APMDataFlashUtility::parseFmtMessages(bytes, qint64(size), formats)) {
        return 0;
    }
    (void) APMDataFlashUtility::iterateMessages(bytes, qint64(size), formats,
        [](uint8_t, const char *payload, int length, const APMDataFlashUtility::MessageFormat &format) {
            (void) APMDataFlashUtility::parseMessage(payload, length, format);
            return true;
        });
    return 0;
}
