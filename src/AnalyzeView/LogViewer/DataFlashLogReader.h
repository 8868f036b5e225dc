#pragma once

// The DataFlash reader of the log file parser: every numeric column of every record becomes a
// series named NAME.Column (NAME[i].Column for messages logged in several instances), and PARM,
// MSG, MODE, ERR, EV and GPS records give parameters, messages, vehicle and version, modes,
// events and the start time. DataFlashParser::parseFile is declared in LogParseResult.h.

#include "LogParseResult.h"

namespace DataFlashParser {

// The same reading over a log already in memory.
LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress = {},
                           const LogParseCancelFlag &cancel = {});

} // namespace DataFlashParser
