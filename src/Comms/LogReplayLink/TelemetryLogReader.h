#pragma once

// Reads a telemetry log (".tlog"): records of an 8-byte timestamp (µs since the epoch, big-
// endian as written by the station, little-endian as some other tools write it; decided per
// record, by the log's first records where both readings could be times) followed by one
// MAVLink packet. The file is mapped into memory (or read whole when mapping is not possible),
// so packets, seeks and the last timestamp cost no system calls. Bytes between packets that
// are no valid frame after a time are skipped; a last record that is cut off is reported and
// never played.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdint>

class TelemetryLogReader
{
public:
    TelemetryLogReader() = default;
    ~TelemetryLogReader();
    TelemetryLogReader(const TelemetryLogReader &) = delete;
    TelemetryLogReader &operator=(const TelemetryLogReader &) = delete;

    /// Opens the file; false with the platform's error text.
    bool open(const QString &fileName, QString &errorString);
    void close();
    bool isOpen() const { return _data != nullptr; }
    qint64 size() const { return _size; }

    /// The timestamp of the 8 bytes at the position (0 with fewer than 8 bytes left): big-
    /// endian unless that is later than a day after opening; when both readings could be
    /// times, the order the log's first records show.
    quint64 timestampAt(qint64 position) const;

    /// From the position (the start of a record's timestamp): the record's timestamp and its
    /// packet, skipping bytes that form no valid frame (the timestamp is then the 8 bytes
    /// before the next packet). False at the end of the file or when
    /// only an incomplete packet is left. On success `position` is the next record's start.
    bool readRecord(qint64 &position, quint64 &timestampUs, qint64 &packetStart, int &packetLength) const;

    /// The start of the first record whose packet starts at or after the byte position, or
    /// -1 when no whole packet follows.
    qint64 recordAtOrAfter(qint64 bytePosition) const;

    /// The timestamp of the last complete record (0 when there is none) and whether bytes that
    /// form no complete packet follow it.
    quint64 lastTimestamp(bool &trailingBytes) const;

    const char *data() const { return reinterpret_cast<const char *>(_data); }

    static constexpr int timestampBytes = 8;

private:
    /// The 8 bytes at a position (8 must be left) read in either order, and which reading is a
    /// time of this log (not later than `_latestBigEndianUs`).
    struct Readings
    {
        quint64 bigEndian;
        quint64 littleEndian;
        bool bigEndianIsTime;
        bool littleEndianIsTime;
    };
    Readings _readingsAt(qint64 position) const;
    /// Whether the 8 bytes at the position read as a time in either order.
    bool _isTime(qint64 position) const;
    /// Sets `_littleEndianLog` from the first records.
    void _findByteOrder();
    /// Whether a valid frame starts exactly at `start`; its end (one past).
    bool _frameAt(qint64 start, qint64 &frameEnd) const;
    /// The first valid frame starting at or after `from` (and after a first timestamp), or -1.
    qint64 _packetAtOrAfter(qint64 from, qint64 &frameEnd) const;

    QFile _file;
    QByteArray _buffer;  ///< the whole file when mapping was not possible
    const uchar *_data = nullptr;
    qint64 _size = 0;
    bool _mapped = false;
    /// A day after the log was opened: a big-endian timestamp later than this is no time of
    /// this log, and the record is read little-endian.
    quint64 _latestBigEndianUs = 0;
    /// The log's first records store their times little-endian.
    bool _littleEndianLog = false;
};
