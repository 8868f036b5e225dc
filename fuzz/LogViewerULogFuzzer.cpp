// libFuzzer target: the log viewer's ULog reading, once over the whole log and once fed in small
// pieces, as a growing file is read.

#include "FuzzSupport.h"
#include "ULogFullHandler.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    (void) readULogBuffer(bytes, qint64(size), [](float) {});

    LogParseResult result;
    const auto handler = std::make_shared<ULogFullHandler>(&result);
    ULogReader reader(handler);
    const qint64 step = size > 0 ? qint64(data[size - 1] % 61) + 1 : 1;
    for (qint64 fed = 0; fed < qint64(size);) {
        fed = std::min(qint64(size), fed + step);
        reader.readAvailable(bytes, fed);
    }
    if (handler->headerCompleted() && !handler->fatalError()) {
        handler->finalize();
    }
    return 0;
}
