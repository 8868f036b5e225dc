/*
 * Turns the packet stream of one log into a ULog file. Packets cut messages at arbitrary points,
 * so _pending holds an unfinished message until later packets complete it, and whole messages
 * alone reach the file. After a loss the broken message is discarded and a dropout record takes
 * its place, which keeps the file readable from message to message. open must succeed before
 * processStreamData is called.
 */
#include "MAVLinkLogProcessor.h"

#include "MAVLinkLogFiles.h"
#include "MAVLinkLogManager.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>

#include <algorithm>

namespace MAVLinkLogProcessorDetail {

// Half of the 16-bit sequence range: the shorter way round decides whether a packet is newer or
// older.
constexpr int sequenceHalfRange = 32768;
constexpr int messageHeaderSize = 3; // 16-bit payload size and the message type
constexpr char dropoutType = 'O';
constexpr int dropoutMsPerPacket = 10;
constexpr int maxDropoutPackets = 25;
// Longest ULog message plus one packet; more pending data than this cannot be a message start.
constexpr qsizetype maxPending = 65535 + messageHeaderSize + MAVLinkLogProcessor::maxPacketData;

} // namespace MAVLinkLogProcessorDetail

using namespace MAVLinkLogProcessorDetail;

MAVLinkLogProcessor::~MAVLinkLogProcessor()
{
    close();
}

QString MAVLinkLogProcessor::logFilePath(const QString &directory, uint vehicleId, const QDateTime &created)
{
    // Vehicle 7 gives the prefix "007-", so names sort by id. The milliseconds keep logs started
    // within the same second apart.
    const QString name = QStringLiteral("%1-%2.ulg")
                             .arg(vehicleId, 3, 10, QLatin1Char('0'))
                             .arg(created.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")));
    return QDir(directory).filePath(name);
}

bool MAVLinkLogProcessor::create(const QString &directory, uint vehicleId, MAVLinkLogFiles *entry)
{
    if (!open(logFilePath(directory, vehicleId, QDateTime::currentDateTime()))) {
        return false;
    }
    _entry = entry;
    return true;
}

bool MAVLinkLogProcessor::open(const QString &filePath)
{
    _fileName = filePath;
    _file.setFileName(_fileName);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _errorString = _file.errorString();
        qCWarning(MAVLinkLogManagerLog) << "Failed to open file for writing:" << _errorString;
        return false;
    }
    return true;
}

void MAVLinkLogProcessor::close()
{
    if (_file.isOpen()) {
        _file.close();
    }
}

bool MAVLinkLogProcessor::processStreamData(uint16_t sequence, uint8_t firstMessage, const QByteArray &packet)
{
    _error = false;
    QByteArray data = packet.left(maxPacketData);

    // Sequence check (16-bit, wrapping).
    int missed = 0;
    // A negative value means no packet has been accepted yet, so the stream may begin at any
    // number.
    if (_lastSequence >= 0) {
        const int last = _lastSequence;
        const int current = sequence;
        if (current == last) {
            return true; // duplicate
        }
        if (current > last) {
            if ((current - last) > sequenceHalfRange) {
                return true; // an old packet from before a wrap
            }
            // After 10, packet 13 means that 11 and 12 are missing: 13 - 10 - 1 = 2.
            missed = current - last - 1;
        } else {
            if ((last - current) <= sequenceHalfRange) {
                return true; // an old packet
            }
            // Counts across the wrap: after 65534, packet 1 gives 1 - 65534 + 65535 = 2, for the
            // missing 65535 and 0.
            missed = current - last + 65535;
        }
        _lostPackets += missed;
    }
    _lastSequence = sequence;

    if (!_headerWritten) {
        // The file header is not a size-prefixed message, so it is copied as it is and must arrive
        // whole in the first packet.
        if (data.size() < headerSize) {
            qCWarning(MAVLinkLogManagerLog) << "Corrupt log header. Canceling log download.";
            return false;
        }
        _writeData(data.constData(), headerSize);
        data.remove(0, headerSize);
        _headerWritten = true;
    }

    // Bytes before this offset finish an earlier message. With no message start the whole packet
    // does, and an offset beyond the data is cut to its size.
    const qsizetype firstOffset = (firstMessage == noMessageStart) ? data.size() : std::min<qsizetype>(firstMessage, data.size());
    if (missed > 0) {
        _writeDropout(missed);
        // The message that was being assembled lost its end: it is left out.
        _pending.clear();
        if (firstMessage == noMessageStart) {
            return !_error;
        }
        data.remove(0, firstOffset); // the tail of a message whose start was lost
    } else {
        if ((firstMessage == noMessageStart) && !_pending.isEmpty()) {
            // The message being assembled goes on; it is written as soon as it is complete, so
            // a message that ends the stream is not lost.
            _pending.append(data);
            _pending = _writeWholeMessages(_pending);
            if (_pending.size() > maxPending) {
                _pending.clear();
            }
            return !_error;
        }
        if (!_pending.isEmpty()) {
            _pending.append(data.left(firstOffset));
            _pending = _writeWholeMessages(_pending);
            // A new message starts at firstOffset, so whatever is still incomplete here can no
            // longer be finished.
            _pending.clear();
        }
        data.remove(0, firstOffset);
    }

    _pending = _writeWholeMessages(data);
    return !_error;
}

QByteArray MAVLinkLogProcessor::_writeWholeMessages(QByteArray data)
{
    qsizetype offset = 0;
    while ((data.size() - offset) > 2) {
        // The size is little-endian: bytes 5 and 1 give 5 + 256 = 261, and 264 with the header.
        // The casts keep bytes above 127 from turning negative.
        const uint16_t payloadSize = static_cast<uint8_t>(data.at(offset)) | (static_cast<uint8_t>(data.at(offset + 1)) << 8);
        const qsizetype messageLength = payloadSize + messageHeaderSize;
        if ((data.size() - offset) < messageLength) {
            break;
        }
        _writeData(data.constData() + offset, messageLength);
        offset += messageLength;
    }
    return data.mid(offset);
}

void MAVLinkLogProcessor::_writeDropout(int missedPackets)
{
    // Three missed packets give 30 ms; 40 are capped at 25 and give 250 ms.
    const uint16_t durationMs = static_cast<uint16_t>(std::min(missedPackets, maxDropoutPackets) * dropoutMsPerPacket);
    // A complete ULog message: payload size 2, the type, then the duration with its low byte
    // first.
    const char dropout[] = { 2, 0, dropoutType, static_cast<char>(durationMs & 0xFF), static_cast<char>(durationMs >> 8) };
    _writeData(dropout, sizeof(dropout));
}

void MAVLinkLogProcessor::_writeData(const char *data, qint64 size)
{
    // After a failed write, the rest of the packet's writes are skipped, and processStreamData
    // reports the error to its caller.
    if (_error) {
        return;
    }
    if (_file.write(data, size) != size) {
        _error = true;
        qCDebug(MAVLinkLogManagerLog) << "File IO error:" << size << "bytes into" << _fileName;
        return;
    }
    _written += size;
    if (_entry) {
        _entry->setSize(static_cast<quint32>(_written));
    }
}
