/*
 * Turns a byte stream into RTCM 3 frames, keeping the current candidate at the front of one fixed
 * buffer. parse stamps bytes and feeds them to addByte, which appends them and has _checkFrame
 * judge the candidate. A reported candidate stays in place until the next addByte or _resync drops
 * it, so frame() has to be read before then. _scanEnd marks how many buffered bytes came from a
 * rejected candidate and may still hide a frame start.
 */
#include "RTCMFrameDecoder.h"

#include <algorithm>
#include <cstring>

MOX_LOGGING_CATEGORY(RTCMFrameDecoderLog, "GPS.RTCM.RTCMFrameDecoder")

namespace {

constexpr quint32 kCrc24qPolynomial = 0x1864CFB;
constexpr int kMinimumPayload = 2;
constexpr int kHeaderAndCrc = 6;

struct Crc24qTable
{
    std::array<quint32, 256> entries{};
    constexpr Crc24qTable()
    {
        for (quint32 i = 0; i < 256; ++i) {
            // Remainder of one byte after eight shifts. For i = 1 the set bit reaches bit 24 on
            // the last shift, which gives 0x864CFB.
            quint32 crc = i << 16;
            for (int bit = 0; bit < 8; ++bit) {
                crc <<= 1;
                if (crc & 0x1000000) {
                    crc ^= kCrc24qPolynomial;
                }
            }
            entries[i] = crc & 0xFFFFFF;
        }
    }
};

constexpr Crc24qTable kCrcTable;

} // namespace

quint32 rtcmCrc24q(QByteArrayView bytes)
{
    quint32 crc = 0;
    for (const char c : bytes) {
        crc = ((crc << 8) & 0xFFFFFF) ^ kCrcTable.entries[((crc >> 16) ^ static_cast<quint8>(c)) & 0xFF];
    }
    return crc;
}

bool isValidRTCMFrame(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n < kMinimumPayload + kHeaderAndCrc) {
        return false;
    }
    const auto at = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
    if ((at(0) != RTCMFrameDecoder::kPreamble) || (at(1) > 3)) {
        return false;
    }
    const int length = ((at(1) & 3) << 8) | at(2);
    if ((length + kHeaderAndCrc) != n) {
        return false;
    }
    // Running the CRC on over its own three stored bytes leaves zero when they match.
    return rtcmCrc24q(bytes) == 0;
}

RTCMFrameDecoder::RTCMFrameDecoder()
{
    qCDebug(RTCMFrameDecoderLog) << this;
}

RTCMFrameDecoder::~RTCMFrameDecoder()
{
    qCDebug(RTCMFrameDecoderLog) << this;
}

void RTCMFrameDecoder::setMessageFilter(const QList<int> &messageNumbers)
{
    // No set at all means accept everything; an empty set would mark each valid frame as filtered.
    if (messageNumbers.isEmpty()) {
        _messageFilter.reset();
        return;
    }
    _messageFilter = std::make_unique<QSet<int>>(messageNumbers.cbegin(), messageNumbers.cend());
}

void RTCMFrameDecoder::reset()
{
    _count = 0;
    _payloadLength = 0;
    _frameLength = 0;
    _scanEnd = 0;
    _valid = false;
}

// Leaves _scanEnd alone, so callers shift it themselves.
void RTCMFrameDecoder::_removeFront(quint16 n)
{
    n = std::min(n, _count);
    if (n == 0) {
        return;
    }
    const quint16 rest = _count - n;
    if (rest > 0) {
        std::memmove(_buffer.data(), _buffer.data() + n, rest);
    }
    _count = rest;
}

bool RTCMFrameDecoder::addByte(quint8 byte)
{
    quint16 known = 0;
    if (_frameLength != 0) {
        // Dropping the old candidate first also makes room: a full 1029-byte frame leaves no space
        // for another byte.
        known = _resync();
    }
    if ((_count == 0) && (byte != kPreamble)) {
        return false;
    }
    _buffer[_count++] = byte;
    return _checkFrame(known);
}

bool RTCMFrameDecoder::_checkFrame(quint16 knownLength)
{
    _valid = false;
    _payloadLength = 0;
    _frameLength = 0;

    const auto *begin = _buffer.data();
    const auto *preamble = std::find(begin, begin + _count, kPreamble);
    const quint16 skipped = static_cast<quint16>(preamble - begin);
    if (skipped > 0) {
        _removeFront(skipped);
        _scanEnd = (_scanEnd > skipped) ? (_scanEnd - skipped) : 0;
    }

    if (_count <= 1) {
        return false;
    }
    if (_buffer[1] > 3) {
        // A rejection also returns true, with _frameLength covering just the bytes judged so far.
        _frameLength = 2;
        return true;
    }
    if (_count <= 2) {
        return false;
    }
    _payloadLength = static_cast<quint16>(((_buffer[1] & 3) << 8) | _buffer[2]);
    if (_payloadLength < kMinimumPayload) {
        _frameLength = 3;
        return true;
    }
    if (_count < (_payloadLength + kHeaderAndCrc)) {
        return false;
    }
    _frameLength = _payloadLength + kHeaderAndCrc;
    // A length handed over by _resync has already passed the CRC, so it is not computed twice.
    _valid = (knownLength == _frameLength)
             || isValidRTCMFrame(QByteArrayView(reinterpret_cast<const char *>(_buffer.data()), _frameLength));
    return true;
}

// Drops the judged candidate and moves the next possible frame start to the front. Returns the
// length of a frame already verified there, else 0. Example: a rejected 26-byte candidate hides a
// valid 10-byte frame at offset 8; cut is 8, 10 is returned and _scanEnd becomes 18, so the 8
// bytes after that frame are searched next time.
quint16 RTCMFrameDecoder::_resync()
{
    quint16 start = 0;
    quint16 end = 0;
    if (_valid) {
        start = _frameLength;
        end = _scanEnd;
    } else {
        _scanEnd = std::max(_scanEnd, _frameLength);
        start = 1;
        end = _scanEnd;
    }

    quint16 cut = (end < start) ? start : end;
    quint16 found = 0;
    for (quint16 p = start; p < end; ++p) {
        if (_buffer[p] != kPreamble) {
            continue;
        }
        const quint16 avail = end - p;
        if ((avail >= 2) && (_buffer[p + 1] > 3)) {
            continue;
        }
        if (avail <= 2) {
            // Too short to judge, so the earliest such start is kept, unless a complete valid
            // frame further on overrides it.
            cut = std::min(cut, p);
            continue;
        }
        const quint16 n = static_cast<quint16>(((_buffer[p + 1] & 3) << 8) | _buffer[p + 2]);
        if (n <= 1) {
            continue;
        }
        if (avail < (n + kHeaderAndCrc)) {
            cut = std::min(cut, p);
            continue;
        }
        if (isValidRTCMFrame(QByteArrayView(reinterpret_cast<const char *>(_buffer.data() + p), n + kHeaderAndCrc))) {
            cut = p;
            found = n + kHeaderAndCrc;
            break;
        }
    }

    _removeFront(cut);
    // A valid frame can reach past _scanEnd, and the unsigned value must not wrap.
    _scanEnd -= std::min(cut, _scanEnd);
    _frameLength = 0;
    _valid = false;
    return found;
}

RTCMDecodedFrame RTCMFrameDecoder::frame() const
{
    RTCMDecodedFrame result;
    result.data = QByteArray(reinterpret_cast<const char *>(_buffer.data()), _frameLength);
    const quint16 n = (_frameLength != 0) ? _frameLength : _count;
    if ((_payloadLength >= kMinimumPayload) && (n >= 5) && (_buffer[0] == kPreamble)) {
        // Twelve bits across two bytes: 0x3E 0xD0 gives 992 + 13 = 1005.
        result.messageNumber = (_buffer[3] << 4) | (_buffer[4] >> 4);
    }
    // The buffer holds the latest _count bytes of the stream, so its first byte was stamped _count
    // slots back; adding kBufferSize keeps the difference from going negative.
    result.receivedAtMs = _arrivalTimes[(_ringIndex + kBufferSize - _count) % kBufferSize];
    result.valid = _valid;
    result.filtered = _valid && _messageFilter && !_messageFilter->contains(result.messageNumber);
    return result;
}

bool RTCMFrameDecoder::parse(QByteArrayView bytes, qint64 receivedAtMs, const FrameHandler &onFrame)
{
    for (const char c : bytes) {
        _arrivalTimes[_ringIndex] = receivedAtMs;
        _ringIndex = (_ringIndex + 1) % kBufferSize;
        if (!addByte(static_cast<quint8>(c))) {
            continue;
        }
        if (!onFrame(frame())) {
            return false;
        }
        // One byte can complete several candidates, since a rejected one may contain whole frames.
        while (_checkFrame(_resync())) {
            if (!onFrame(frame())) {
                return false;
            }
        }
    }
    return true;
}
