#pragma once

// Writes small DataFlash (ArduPilot binary) logs for tests and benchmarks: the FMT record that
// describes FMT itself, one format named "CAM" (type 150) and its records.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstdint>
#include <cstring>

namespace DataFlashTestLog {

inline constexpr uint8_t camType = 150;

// `value` in little-endian byte order, as the log stores numbers.
template<typename T>
void appendLE(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// `text` cut or padded with zero bytes to `width`.
inline QByteArray fixedText(const QByteArray &text, int width)
{
    QByteArray out = text.left(width);
    out.append(QByteArray(width - out.size(), '\0'));
    return out;
}

// The record header of a message of `type`.
inline void appendHeader(QByteArray &log, uint8_t type)
{
    log.append("\xA3\x95", 2);
    log.append(char(type));
}

// A FMT record: message `type` of `length` bytes (header included) named `name`.
inline void appendFormat(QByteArray &log, uint8_t type, uint8_t length, const QByteArray &name, const QByteArray &format, const QByteArray &columns)
{
    appendHeader(log, 0x80);
    log.append(char(type));
    log.append(char(length));
    log.append(fixedText(name, 4) + fixedText(format, 16) + fixedText(columns, 64));
}

// A log with FMT's own format and a "CAM" format of the given columns, then one CAM record per
// payload (each `payloadLength` bytes).
inline QByteArray camLog(const QByteArray &format, const QByteArray &columns, int payloadLength, const QList<QByteArray> &payloads)
{
    QByteArray log;
    appendFormat(log, 0x80, 89, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns");
    appendFormat(log, camType, uint8_t(3 + payloadLength), "CAM", format, columns);
    for (const QByteArray &payload : payloads) {
        appendHeader(log, camType);
        log.append(payload);
    }
    return log;
}

} // namespace DataFlashTestLog
