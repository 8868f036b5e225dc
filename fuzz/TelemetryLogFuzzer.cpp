// libFuzzer target: a telemetry log (.tlog) of arbitrary bytes through the log reader used by
// the replay link: the last timestamp, every record from the start and from a byte position in
// the middle.

#include "TelemetryLogReader.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryFile *file = []() {
        auto *created = new QTemporaryFile();
        created->open();
        return created;
    }();
    file->resize(0);
    file->seek(0);
    file->write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file->flush();

    TelemetryLogReader reader;
    QString error;
    if (!reader.open(file->fileName(), error)) {
        return 0;
    }
    bool trailing = false;
    (void) reader.lastTimestamp(trailing);
    qint64 position = 0;
    quint64 timestamp = 0;
    qint64 start = 0;
    int length = 0;
    int records = 0;
    while (reader.readRecord(position, timestamp, start, length) && records < 100000) {
        if (start < 0 || length <= 0 || start + length > reader.size()) {
            __builtin_trap();
        }
        ++records;
    }
    const qint64 middle = reader.recordAtOrAfter(reader.size() / 2);
    if (middle >= 0) {
        position = middle;
        (void) reader.readRecord(position, timestamp, start, length);
    }
    return 0;
}
