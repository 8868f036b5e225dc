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
    _findByteOrder();
    return true;
}

void TelemetryLogReader::close()
{
    if (_mapped && _data) {
        (void) _file.unmap(const_cast<uchar *>(_data));
    }
    _mapped = false;
    _littleEndianLog = false;
    _data = nullptr;
    _buffer.clear();
    _size = 0;
    if (_file.isOpen()) {
        _file.close();
    }
}

TelemetryLogReader::Readings TelemetryLogReader::_readingsAt(qint64 position) const
{
    const uchar *bytes = _data + position;
    const quint64 bigEndian = qFromBigEndian<quint64>(bytes);
    const quint64 littleEndian = qFromLittleEndian<quint64>(bytes);
    return Readings{bigEndian, littleEndian, bigEndian <= _latestBigEndianUs, littleEndian <= _latestBigEndianUs};
}

quint64 TelemetryLogReader::timestampAt(qint64 position) const
{
    if (!_data || position < 0 || position + timestampBytes > _size) {
        return 0;
    }
    const Readings readings = _readingsAt(position);
    if (!readings.bigEndianIsTime) {
        return readings.littleEndian;
    }
    // Both readings can be times (a little-endian time whose lowest bytes are small reads as
    // an early big-endian one, and the other way round): the order of the log's other records
    // decides.
    return (_littleEndianLog && readings.littleEndianIsTime) ? readings.littleEndian : readings.bigEndian;
}

bool TelemetryLogReader::_isTime(qint64 position) const
{
    if (position < 0 || position + timestampBytes > _size) {
        return false;
    }
    const Readings readings = _readingsAt(position);
    return readings.bigEndianIsTime || readings.littleEndianIsTime;
}

void TelemetryLogReader::_findByteOrder()
{
    // The first records' unambiguous times say in which order the log's times are stored.
    constexpr int sampledRecords = 64;
    int bigEndianOnly = 0;
    int littleEndianOnly = 0;
    qint64 position = 0;
    quint64 timestamp = 0;
    qint64 packetStart = 0;
    int packetLength = 0;
    for (int record = 0; record < sampledRecords && readRecord(position, timestamp, packetStart, packetLength); ++record) {
        const Readings readings = _readingsAt(packetStart - timestampBytes);
        bigEndianOnly += (readings.bigEndianIsTime && !readings.littleEndianIsTime) ? 1 : 0;
        littleEndianOnly += (readings.littleEndianIsTime && !readings.bigEndianIsTime) ? 1 : 0;
    }
    _littleEndianLog = littleEndianOnly > bigEndianOnly;
}

bool TelemetryLogReader::_frameAt(qint64 start, qint64 &frameEnd) const
{
    if (start < 0 || start >= _size || (_data[start] != MAVLINK_STX && _data[start] != MAVLINK_STX_MAVLINK1)) {
        return false;
    }
    mavlink_message_t buffer{};
    mavlink_status_t status{};
    status.parse_state = MAVLINK_PARSE_STATE_IDLE;
    mavlink_message_t rejected;
    uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
    // No frame is longer than this, so a longer slice could only reach a later frame.
    const qint64 length = std::min<qint64>(_size - start, MAVLINK_MAX_PACKET_LEN);
    const auto taken = static_cast<qint64>(mavlink_frame_buffer_next(&buffer, &status, _data + start, size_t(length), &framing, &rejected));
    // The parser skips a start marker whose header it rejects and may go on to a later frame:
    // only one that began at the marker counts.
    if (framing != MAVLINK_FRAMING_OK || taken != static_cast<qint64>(mavlink_msg_get_send_buffer_length(&buffer))) {
        return false;
    }
    frameEnd = start + taken;
    return true;
}

qint64 TelemetryLogReader::_packetAtOrAfter(qint64 from, qint64 &frameEnd) const
{
    // Every start marker is tried on its own: a marker among a timestamp's bytes (those of an
    // hour can hold one in every record) or other bytes would otherwise open a frame that
    // swallows the real packets after it.
    for (qint64 position = std::max<qint64>(from, timestampBytes); position < _size; ++position) {
        const uchar *next = _data + position;
        const uchar *const end = _data + _size;
        while (next < end && *next != MAVLINK_STX && *next != MAVLINK_STX_MAVLINK1) {
            ++next;
        }
        position = next - _data;
        if (position >= _size) {
            break;
        }
        // A frame is a record's packet only after a time: a marker among other bytes whose
        // checksum happens to match (one in 65536) is passed over.
        if (_isTime(position - timestampBytes) && _frameAt(position, frameEnd)) {
            return position;
        }
    }
    return -1;
}

bool TelemetryLogReader::readRecord(qint64 &position, quint64 &timestampUs, qint64 &packetStart, int &packetLength) const
{
    if (!_data || position < 0 || position + timestampBytes >= _size) {
        return false;
    }
    qint64 frameEnd = 0;
    qint64 frameStart = position + timestampBytes;
    if (!_frameAt(frameStart, frameEnd)) {
        // Bytes that are no record: the next packet, with the timestamp just before it.
        frameStart = _packetAtOrAfter(position + timestampBytes + 1, frameEnd);
        if (frameStart < 0) {
            return false;
        }
    }
    timestampUs = timestampAt(frameStart - timestampBytes);
    packetStart = frameStart;
    packetLength = static_cast<int>(frameEnd - frameStart);
    position = frameEnd;
    return true;
}

qint64 TelemetryLogReader::recordAtOrAfter(qint64 bytePosition) const
{
    if (!_data) {
        return -1;
    }
    qint64 frameEnd = 0;
    const qint64 packet = _packetAtOrAfter(bytePosition, frameEnd);
    return packet < 0 ? -1 : packet - timestampBytes;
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
