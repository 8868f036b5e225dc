#include "TelemetryLogReader.h"
#include "MAVLinkFrame.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>

#include <algorithm>

TelemetryLogReader::~TelemetryLogReader()
{
    close();
}

bool TelemetryLogReader::open(const QString &fileName, QString &errorString)
{
    close();
    // Taken once: the clock is not read per record.
    _latestBigEndianUs = (static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()) + 24ULL * 3600 * 1000) * 1000;
    _file.setFileName(fileName);
    if (!_file.open(QIODevice::ReadOnly)) {
        errorString = _file.errorString();
        return false;
    }
    _size = _file.size();
    if (_size > 0) {
        _data = _file.map(0, _size);
        _mapped = _data != nullptr;
        if (!_mapped) {
            _buffer = _file.readAll();
            if (_buffer.size() != _size) {
                errorString = _file.errorString();
                close();
                return false;
            }
            _data = reinterpret_cast<const uchar *>(_buffer.constData());
        }
    } else {
        // An empty file: open, with nothing in it.
        _data = reinterpret_cast<const uchar *>("");
    }
    return true;
}

void TelemetryLogReader::close()
{
    if (_mapped && _data) {
        (void) _file.unmap(const_cast<uchar *>(_data));
    }
    _mapped = false;
    _data = nullptr;
    _buffer.clear();
    _size = 0;
    if (_file.isOpen()) {
        _file.close();
    }
}

quint64 TelemetryLogReader::timestampAt(qint64 position) const
{
    if (!_data || position < 0 || position + timestampBytes > _size) {
        return 0;
    }
    const uchar *bytes = _data + position;
    const quint64 bigEndian = qFromBigEndian<quint64>(bytes);
    return bigEndian <= _latestBigEndianUs ? bigEndian : qFromLittleEndian<quint64>(bytes);
}

bool TelemetryLogReader::_nextFrame(qint64 from, qint64 &frameStart, qint64 &frameEnd) const
{
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    mavlink_message_t rejected;
    qint64 position = std::max<qint64>(from, 0);
    while (position < _size) {
        uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
        position += static_cast<qint64>(mavlink_frame_buffer_next(&buffer, &status, _data + position, size_t(_size - position), &framing, &rejected));
        if (framing == MAVLINK_FRAMING_OK) {
            // The frame ends at the byte just parsed.
            frameEnd = position;
            frameStart = position - mavlink_msg_get_send_buffer_length(&buffer);
            return true;
        }
        if (framing == MAVLINK_FRAMING_INCOMPLETE) {
            break;
        }
        // A bad frame: a MAVLink 1 start marker that ended it begins a new frame (the parser
        // has already done so for a MAVLink 2 one).
        if (_data[position - 1] == MAVLINK_STX_MAVLINK1 && status.parse_state == MAVLINK_PARSE_STATE_IDLE) {
            --position;
        }
    }
    return false;
}

bool TelemetryLogReader::readRecord(qint64 &position, quint64 &timestampUs, qint64 &packetStart, int &packetLength) const
{
    if (!_data || position + timestampBytes >= _size) {
        return false;
    }
    qint64 frameStart = 0;
    qint64 frameEnd = 0;
    if (!_nextFrame(position + timestampBytes, frameStart, frameEnd)) {
        return false;
    }
    timestampUs = timestampAt(position);
    packetStart = frameStart;
    packetLength = static_cast<int>(frameEnd - frameStart);
    position = frameEnd;
    return true;
}

qint64 TelemetryLogReader::recordAtOrAfter(qint64 bytePosition) const
{
    qint64 frameStart = 0;
    qint64 frameEnd = 0;
    qint64 from = std::max<qint64>(bytePosition, timestampBytes);
    while (_nextFrame(from, frameStart, frameEnd)) {
        if (frameStart >= timestampBytes) {
            return frameStart - timestampBytes;
        }
        from = frameEnd;
    }
    return -1;
}

quint64 TelemetryLogReader::lastTimestamp(bool &trailingBytes) const
{
    trailingBytes = false;
    if (!_data || _size < timestampBytes) {
        return 0;
    }
    // Look for the last whole packet near the end first; a window without one (a very long
    // damaged tail) falls back to a walk over the whole file.
    constexpr qint64 window = 1 << 20;
    for (qint64 from = std::max<qint64>(0, _size - window);; from = std::max<qint64>(0, from - window)) {
        qint64 position = recordAtOrAfter(from);
        if (position >= 0) {
            quint64 last = 0;
            qint64 end = position;
            quint64 timestamp = 0;
            qint64 packetStart = 0;
            int packetLength = 0;
            qint64 cursor = position;
            while (readRecord(cursor, timestamp, packetStart, packetLength)) {
                last = timestamp;
                end = cursor;
            }
            if (last != 0) {
                trailingBytes = end < _size;
                return last;
            }
        }
        if (from == 0) {
            break;
        }
    }
    trailingBytes = true;
    return 0;
}
