#include "ULogFullHandler.h"
LogParseResult readULogFile(const QString &, const LogParseProgress &, const LogParseCancelFlag &)
{
    return {};
}
