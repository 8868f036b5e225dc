#include "DataFlashLogReader.h"

namespace DataFlashParser {
LogParseResult parseFile(const QString &, const LogParseProgress &, const LogParseCancelFlag &)
{
    return {};
}
}
