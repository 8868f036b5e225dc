#pragma once

// Loading a flight log for the log viewer's readers.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace LogFileLoading {

// Reads the whole file into memory. A copy rather than a mapping: a log that another process
// truncates while we read it then cannot fault the reader. On failure returns false with one of
// the log viewer's texts ("Failed to open file", "File is empty", "Failed to memory-map file").
bool loadWholeFile(const QString &filePath, QByteArray &content, QString &errorMessage);

} // namespace LogFileLoading
