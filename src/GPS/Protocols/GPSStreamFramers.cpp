/*
 * Cuts a receiver's byte stream into RTCM 3, UBX, SBF, NMEA and ASCII-line frames, one byte per
 * call. The binary framers answer interest from their parse state, so the caller has to ask before
 * it pushes the byte, not after. In push each framer advances its own state machine and, once a
 * frame ends, hands the handler views into its own storage, which later bytes overwrite. The
 * framers share no state with each other, and a frame that fails a framer's checks is dropped
 * without any report.
 */
#include "GPSStreamFramers.h"

using FramerInterest = GPSStreamDemux::Interest;

namespace {

QByteArrayView framerBytesView(const quint8 *data, qsizetype size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), size);
}

constexpr quint8 kFramerUbxSync1 = 0xB5;
constexpr quint8 kFramerUbxSync2 = 0x62;
constexpr quint8 kFramerDollar = '$';
constexpr quint8 kFramerSbfSync2 = 0x40;
constexpr quint8 kFramerCR = '\r';
constexpr quint8 kFramerLF = '\n';

} // namespace

// ---- RTCM 3 ----

FramerInterest RTCM3Framer::interest(quint8 byte) const
{
    // Buffered bytes mean a frame is under way, so even a byte equal to the preamble is claimed as
    // data and not as a new start.
    if (_decoder.bufferedCount() > 0) {
        return FramerInterest::Continue;
    }
    return (byte == RTCMFrameDecoder::kPreamble) ? FramerInterest::Start : FramerInterest::None;
}

void RTCM3Framer::push(quint8 byte, GPSStreamDemux::Handler &handler)
{
    if (!_decoder.addByte(byte)) {
        return;
    }
    _deliverIfValid(handler);
    // One byte can release several frames, because bytes already buffered may hold more of them
    // after a resync. They are delivered now, without waiting for another byte to arrive.
    while (_decoder._checkFrame(_decoder._resync())) {
        _deliverIfValid(handler);
    }
}

void RTCM3Framer::_deliverIfValid(GPSStreamDemux::Handler &handler) const
{
    if (!_decoder.isFrameValid()) {
        return;
    }
    const QByteArrayView bytes = _decoder.frameView();
    GPSFrame frame;
    frame.kind = GPSFrameKind::RTCM3;
    frame.bytes = bytes;
    // Cuts off the 3-byte header and the 3-byte CRC: a 25-byte frame has a 19-byte payload.
    frame.payload = bytes.sliced(3, bytes.size() - 6);
    if ((bytes.size() >= 5) && (static_cast<quint8>(bytes[0]) == RTCMFrameDecoder::kPreamble)) {
        // The message number is the first 12 bits of the payload: 0x3E 0xD0 gives 0x3E0 | 0x0D =
        // 1005.
        frame.id = (static_cast<quint32>(static_cast<quint8>(bytes[3])) << 4) | (static_cast<quint8>(bytes[4]) >> 4);
    }
    handler.onFrame(frame);
}

// ---- UBX ----

FramerInterest UBXFramer::interest(quint8 byte) const
{
    if (_state != 0) {
        return FramerInterest::Continue;
    }
    return (byte == kFramerUbxSync1) ? FramerInterest::Start : FramerInterest::None;
}

// Leaves _count, _payloadLength and _buffer untouched. The last step of push relies on this, as it
// restarts first and then builds the frame from them.
void UBXFramer::_restart()
{
    _state = 0;
    _ckA = 0;
    _ckB = 0;
}

void UBXFramer::reset()
{
    _restart();
}

void UBXFramer::_addToChecksum(quint8 byte)
{
    _ckA = static_cast<quint8>(_ckA + byte);
    // Adds the already updated _ckA, so byte order matters: from zero, 0x01 then 0x07 gives _ckA
    // 0x08 and _ckB 0x09.
    _ckB = static_cast<quint8>(_ckB + _ckA);
}

void UBXFramer::push(quint8 byte, GPSStreamDemux::Handler &handler)
{
    switch (_state) {
    case 0:
        if (byte == kFramerUbxSync1) {
            _state = 1;
        }
        return;
    case 1:
        if (byte == kFramerUbxSync2) {
            // The sync bytes sit in the buffer from construction and are never overwritten, so
            // storing begins at index 2.
            _count = 2;
            _state = 2;
        } else if (byte != kFramerUbxSync1) {
            // A repeated 0xB5 does not get here but stays in state 1, so B5 B5 62 still opens a
            // frame.
            _restart();
        }
        return;
    case 2:
        _addToChecksum(byte);
        _buffer[_count++] = byte;
        if (_count == 6) {
            _payloadLength = static_cast<quint16>(_buffer[4] | (_buffer[5] << 8));
            _payloadCount = 0;
            if (_payloadLength > kMaxPayload) {
                _restart();
            } else {
                // State 3 counts a byte before it compares, so it would run past a length of 0; an
                // empty payload goes straight to the checksum.
                _state = (_payloadLength == 0) ? 4 : 3;
            }
        }
        return;
    case 3:
        _addToChecksum(byte);
        // Longer payloads are still counted and summed, so the framer stays in step to their end
        // without writing past the buffer.
        if (_payloadLength <= kMaxStoredPayload) {
            _buffer[_count++] = byte;
        }
        if (++_payloadCount == _payloadLength) {
            _state = 4;
        }
        return;
    case 4:
        if (byte == _ckA) {
            _buffer[_count++] = byte;
            _state = 5;
        } else {
            _restart();
        }
        return;
    default: {
        const bool deliver = (byte == _ckB) && (_payloadLength <= kMaxStoredPayload);
        if (deliver) {
            _buffer[_count++] = byte;
        }
        _restart();
        if (deliver) {
            GPSFrame frame;
            frame.kind = GPSFrameKind::UBX;
            frame.bytes = framerBytesView(_buffer.data(), _count);
            frame.payload = framerBytesView(_buffer.data() + 6, _payloadLength);
            frame.id = static_cast<quint32>(_buffer[2]) | (static_cast<quint32>(_buffer[3]) << 8);
            handler.onFrame(frame);
        }
        return;
    }
    }
}

// ---- SBF ----

FramerInterest SBFFramer::interest(quint8 byte) const
{
    switch (_state) {
    case 0:
        if (byte != kFramerDollar) {
            return FramerInterest::None;
        }
        return _sharesDollar ? FramerInterest::Shared : FramerInterest::Start;
    case 1:
        // Whether "@" follows is still open here. When sharing, the text framers must see this
        // byte too, or "$GPGGA" would reach them without its "G".
        return _sharesDollar ? FramerInterest::Shared : FramerInterest::Continue;
    default:
        return FramerInterest::Continue;
    }
}

void SBFFramer::reset()
{
    _state = 0;
    _count = 0;
    _skip = 0;
}

void SBFFramer::push(quint8 byte, GPSStreamDemux::Handler &handler)
{
    switch (_state) {
    case 0:
        if (byte == kFramerDollar) {
            _buffer[0] = byte;
            _count = 1;
            _state = 1;
        }
        return;
    case 1:
        if (byte == kFramerSbfSync2) {
            _buffer[_count++] = byte;
            _state = 2;
        } else {
            _count = 0;
            _state = 0;
        }
        return;
    case 2: {
        _buffer[_count++] = byte;
        if (_count < 8) {
            return;
        }
        const quint16 length = static_cast<quint16>(_buffer[6] | (_buffer[7] << 8));
        // Delivery waits for the announced length or 110 bytes, whichever comes first, but never
        // for less than the 8-byte header: length 60 delivers at byte 60, length 1000 at byte 110.
        if ((_count < length) && (_count < kRetained)) {
            return;
        }
        GPSFrame frame;
        frame.kind = GPSFrameKind::SBF;
        frame.bytes = framerBytesView(_buffer.data(), _count);
        frame.payload = frame.bytes;
        // The low 13 bits are the block number and the upper three its revision: 0x4FA7 gives
        // 4007.
        frame.id = static_cast<quint32>(_buffer[4] | (_buffer[5] << 8)) & 0x1FFF;
        const bool skipRest = (length > _count) && ((length % 4) == 0) && (length <= 4096);
        // Length 1000 leaves 890 bytes to skip, so a "$" among them cannot start a false frame. If
        // the length is no multiple of 4 or exceeds 4096, nothing is skipped and the search
        // resumes at the next byte.
        _skip = skipRest ? static_cast<quint16>(length - _count) : 0;
        handler.onFrame(frame);
        _count = 0;
        _state = (_skip != 0) ? 3 : 0;
        return;
    }
    default:
        if ((_skip == 0) || (--_skip == 0)) {
            _count = 0;
            _state = 0;
        }
        return;
    }
}

// ---- NMEA sentences ----

void NMEASentenceFramer::reset()
{
    _state = 0;
    _count = 0;
    _checksum = 0;
}

bool NMEASentenceFramer::_append(quint8 byte)
{
    // The two check digits are stored later without a bounds test, so the text up to "*" must end
    // by byte 595.
    if (_count >= (kBufferSize - 5)) {
        reset();
        return false;
    }
    _buffer[_count++] = byte;
    return true;
}

void NMEASentenceFramer::push(quint8 byte, GPSStreamDemux::Handler &handler)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    switch (_state) {
    case 0:
        if (byte == kFramerDollar) {
            _buffer[0] = byte;
            _count = 1;
            _checksum = 0;
            _state = 1;
        }
        return;
    case 1:
        if (byte == kFramerDollar) {
            _count = 0;
            _checksum = 0;
        } else if (byte == '*') {
            _state = 2;
        } else {
            _checksum ^= byte;
        }
        // Must follow the state change: on a full buffer _append resets the framer, and that state
        // 0 has to win.
        _append(byte);
        return;
    case 2:
        _buffer[_count++] = byte;
        _state = 3;
        return;
    default: {
        _buffer[_count++] = byte;
        // A checksum of 0x4F needs "4" and then "F"; a lower-case "f" fails.
        const bool valid = (_buffer[_count - 2] == static_cast<quint8>(kHex[_checksum >> 4]))
                           && (_buffer[_count - 1] == static_cast<quint8>(kHex[_checksum & 0xF]));
        const quint16 count = _count;
        // Clears _count, hence the copy above, but not the buffer bytes that the frame's views
        // point to.
        reset();
        if (valid) {
            GPSFrame frame;
            frame.kind = GPSFrameKind::NMEA;
            frame.bytes = framerBytesView(_buffer.data(), count);
            frame.payload = frame.bytes;
            handler.onFrame(frame);
        }
        return;
    }
    }
}

// ---- ASCII lines ----

void ASCIILineFramer::reset()
{
    _count = 0;
    _started = false;
    _discarding = false;
    _crSeen = false;
}

void ASCIILineFramer::push(quint8 byte, GPSStreamDemux::Handler &handler)
{
    if (byte == kFramerCR) {
        if (_started && !_discarding) {
            // Judgement is put off to the next byte: LF ends the line normally, an ordinary
            // character drops it.
            _crSeen = true;
        }
        return;
    }
    if (byte == kFramerLF) {
        const bool deliver = _started && !_discarding && (_count != 0);
        const quint16 count = _count;
        reset();
        if (deliver) {
            GPSFrame frame;
            frame.kind = GPSFrameKind::AsciiLine;
            frame.bytes = framerBytesView(_buffer.data(), count);
            frame.payload = frame.bytes;
            handler.onFrame(frame);
        }
        return;
    }
    // Comes before the checks below, so a start mark also ends discarding: after garbage, "$GPGGA"
    // is kept from its "$" on.
    if ((byte == '#') || (byte == kFramerDollar)) {
        _started = true;
        _discarding = false;
        _crSeen = false;
        _buffer[0] = byte;
        _count = 1;
        return;
    }
    _started = true;
    if (_discarding) {
        return;
    }
    // A line of exactly 4096 bytes still passes; one more byte drops it, and everything up to LF,
    // "#" or "$" is then ignored.
    if (_crSeen || (byte < 0x20) || (byte > 0x7E) || (_count >= kBufferSize)) {
        _discarding = true;
        _crSeen = false;
        _count = 0;
        return;
    }
    _buffer[_count++] = byte;
}
