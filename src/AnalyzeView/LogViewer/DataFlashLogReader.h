#pragma once

// The DataFlash reader of the log file parser: DataFlashParser::parseFile (declared with the
// other readers in LogParseResult.h).

#include "LogParseResult.h"
