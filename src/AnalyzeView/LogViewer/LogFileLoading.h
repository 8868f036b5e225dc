#pragma once

// Loading a flight log for the log viewer's readers.

#include <QtCore/QString>

namespace LogFileLoading {

// A log file read whole into memory of its own. A copy rather than a mapping of the file: a log
// that another process truncates while we read it then cannot fault the reader. The readers go
// through a log once from its start, so what they have passed can be handed back to the system
// while they read on (releaseBefore): a large log's bytes and its series are then not both
// resident at the peak.
class LogFileBuffer
{
public:
    LogFileBuffer() = default;
    ~LogFileBuffer();
    LogFileBuffer(const LogFileBuffer &) = delete;
    LogFileBuffer &operator=(const LogFileBuffer &) = delete;

    // On failure returns false with one of the log viewer's texts ("Failed to open file",
    // "File is empty", "Failed to memory-map file").
    bool load(const QString &filePath, QString &errorMessage);

    const char *data() const { return _data; }
    qint64 size() const { return _size; }

    // Hands back the whole pages before `offset` (the bytes there must not be read again), and
    // every few megabytes what the reader's own growing series freed meanwhile.
    void releaseBefore(qint64 offset);

private:
    char *_data = nullptr;
    qint64 _size = 0;
    qint64 _mapped = 0;
    qint64 _released = 0;
    qint64 _trimmedAt = 0;
};

} // namespace LogFileLoading
