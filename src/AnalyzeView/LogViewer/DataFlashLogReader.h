#pragma once

// The DataFlash reader of the log file parser (DataFlashParser::parseFile, declared with the
// other readers in LogParseResult.h), and the whole-file loading it shares with the other
// readers of the log viewer.

#include "LogParseResult.h"

#include <QtCore/QByteArray>

namespace LogFileLoading {

// Reads the whole file into memory. A copy rather than a mapping: a log that another process
// truncates while we read it then cannot fault the reader. On failure returns false with one of
// the log viewer's texts ("Failed to open file", "File is empty", "Failed to memory-map file").
bool loadWholeFile(const QString &filePath, QByteArray &content, QString &errorMessage);

} // namespace LogFileLoading
