// libFuzzer target: the standalone DataFlash log element's reading of a whole log (formats,
// records, modes, error and event texts), then its queries over what it read.

#include "APMDataFlashLogParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const APMDataFlashLogParser::ParseResult result =
        APMDataFlashLogParser::readBuffer(reinterpret_cast<const char *>(data), qint64(size));
    for (auto it = result.samples.cbegin(); it != result.samples.cend(); ++it) {
        (void) it.value().size();
    }
    return 0;
}
