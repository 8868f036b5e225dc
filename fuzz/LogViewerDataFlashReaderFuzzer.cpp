// libFuzzer target: the log viewer's DataFlash reader over a whole log: instance naming, the
// single-instance rename, modes, events, messages and the start time.

#include "DataFlashLogReader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LogParseResult result = DataFlashParser::parseBuffer(reinterpret_cast<const char *>(data), qint64(size),
                                                               [](float) {});
    (void) result.availableFields.size();
    return 0;
}
