/*
 * Turns each reply the upload waits for into the next request's frame, on the thread that read the
 * reply. arm sets the upload, the request in flight and a window of file bytes; answer matches a
 * reply against _inFlight, cuts the next chunk from the window and moves _inFlight on to it, while
 * feed lengthens the window. Both threads share this state under _mutex, and the private helpers
 * expect it to be held. Requests built are noted in _sent, where takeSent finds them by the
 * reply's header.
 */
#include "FTPUploadAnswer.h"

#include "FTPWorkerFrames.h"

#include <algorithm>
#include <cstring>

void FTPUploadAnswer::arm(const Upload &upload, const InFlight &inFlight, uint32_t bytesOffset, const QByteArray &bytes)
{
    QMutexLocker locker(&_mutex);
    // Arming again during an upload keeps the notes, since requests already sent may still have to
    // be taken in. Only a fresh start drops what an earlier upload left.
    if (!_upload) {
        _sent.clear();
    }
    _upload = upload;
    _inFlight = inFlight;
    _bytesOffset = bytesOffset;
    _bytes = bytes;
    _lowTold = false;
}

void FTPUploadAnswer::feed(uint32_t bytesOffset, const QByteArray &bytes)
{
    QMutexLocker locker(&_mutex);
    // Bytes must join the window's end exactly, or later chunks would be cut from the wrong place:
    // a window of 500 bytes from 1000 takes only offset 1500.
    if (!_upload || (bytesOffset != _bytesOffset + static_cast<uint32_t>(_bytes.size()))) {
        return;
    }
    // The chunk in flight stays in the window: if it starts at 1200 in a window from 1000, 200
    // bytes go. Before the first chunk there is nothing to drop.
    if (!_inFlight.create && !_inFlight.reset && (_inFlight.offset > _bytesOffset)) {
        const qsizetype done = std::min<qsizetype>(_inFlight.offset - _bytesOffset, _bytes.size());
        _bytes.remove(0, done);
        _bytesOffset += static_cast<uint32_t>(done);
    }
    _bytes.append(bytes);
    _lowTold = false;
}

void FTPUploadAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    // The notes in _sent stay, so takeSent still finds requests sent before this.
    _upload.reset();
    _bytes.clear();
}

bool FTPUploadAnswer::isArmed() const
{
    QMutexLocker locker(&_mutex);
    return _upload.has_value();
}

uint32_t FTPUploadAnswer::chunkInFlight() const
{
    QMutexLocker locker(&_mutex);
    return (_inFlight.create || _inFlight.reset) ? 0 : _inFlight.offset;
}

QByteArray FTPUploadAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_upload || (message.sysid != _upload->vehicleId) || (message.compid != _upload->ftpCompId) || (_sent.size() >= maxSent)) {
        return {};
    }
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, _upload->stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    if (_inFlight.reset) {
        // The upload's own test of the reset's reply: either way it goes on with the CreateFile.
        if ((header.req_opcode != MavlinkFTP::kCmdResetSessions) || (header.seqNumber != static_cast<uint16_t>(_inFlight.seqNumber + 1))
            || ((header.opcode != MavlinkFTP::kRspAck) && (header.opcode != MavlinkFTP::kRspNak))) {
            return {};
        }
        const QByteArray bytes = _frameLocked(header, _upload->create);
        // The reset flag falls back to false here, so the next reply is tested as the
        // CreateFile's.
        _inFlight = InFlight{true, 0, 0, 0, static_cast<uint16_t>(header.seqNumber + 1)};
        return bytes;
    }
    // A reply carries its request's number plus one, and the next request one more: 10 is answered
    // by 11 and followed by 12. The casts let 65535 wrap to 0.
    const uint8_t asked = _inFlight.create ? MavlinkFTP::kCmdCreateFile : MavlinkFTP::kCmdWriteFile;
    // The upload's own test of an acknowledgement of the request in flight.
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != asked) || (header.seqNumber != static_cast<uint16_t>(_inFlight.seqNumber + 1))
        || (!_inFlight.create && (header.session != _inFlight.session))) {
        return {};
    }
    const uint8_t session = _inFlight.create ? header.session : _inFlight.session;
    const uint32_t next = _inFlight.create ? 0 : _inFlight.offset + _inFlight.size;

    MavlinkFTP::Request request{};
    // An empty file ends here straight from the CreateFile's acknowledgement, as next and fileSize
    // are both 0.
    if (next >= _upload->fileSize) {
        // The whole file is written: the upload ends with the reset of the sessions.
        request.hdr.opcode = MavlinkFTP::kCmdResetSessions;
        const QByteArray bytes = _frameLocked(header, request);
        // Cleared only once the frame is built, because _frameLocked reads the addresses from
        // _upload.
        _upload.reset();
        _bytes.clear();
        return bytes;
    }
    // A 500-byte file in chunks of 200 goes out as 200, 200 and 100.
    const uint32_t size = std::min<uint32_t>(_upload->chunkSize, _upload->fileSize - next);
    if ((next < _bytesOffset) || (static_cast<quint64>(next) + size > static_cast<quint64>(_bytesOffset) + static_cast<quint64>(_bytes.size()))) {
        // Past the window: the upload asks for this chunk itself.
        return {};
    }
    request.hdr.session = session;
    request.hdr.opcode = MavlinkFTP::kCmdWriteFile;
    request.hdr.offset = next;
    request.hdr.size = static_cast<uint8_t>(size);
    std::memcpy(request.data, _bytes.constData() + (next - _bytesOffset), size);
    const QByteArray bytes = _frameLocked(header, request);
    _inFlight = InFlight{false, session, next, request.hdr.size, static_cast<uint16_t>(header.seqNumber + 1)};
    // Needs the new _inFlight, as the bytes left are counted from the end of the chunk just
    // framed.
    _tellIfRunningLow();
    return bytes;
}

void FTPUploadAnswer::_tellIfRunningLow()
{
    // Asked for early, the upload's next bytes come while the rest of these still go out: the
    // chunks do not stop and wait for the GUI thread each time the window runs out.
    const quint64 end = quint64(_bytesOffset) + quint64(_bytes.size());
    const quint64 sentTo = quint64(_inFlight.offset) + _inFlight.size;
    // With the window ending at 5000 and chunks sent up to 4200, 800 bytes are left, so a lowBytes
    // of 1000 triggers the call. The min keeps the unsigned difference from wrapping below zero.
    if (_lowTold || !_upload->runningLow || (end >= _upload->fileSize) || (end - std::min(end, sentTo) > _upload->lowBytes)) {
        return;
    }
    _lowTold = true;
    // _mutex is held during this call and is not recursive, so a callback that called feed
    // directly would deadlock.
    _upload->runningLow();
}

QByteArray FTPUploadAnswer::_frameLocked(const MavlinkFTP::RequestHeader &reply, const MavlinkFTP::Request &request)
{
    MavlinkFTP::Request sent = request;
    sent.hdr.seqNumber = static_cast<uint16_t>(reply.seqNumber + 1);
    _sent.record(reply.seqNumber, reply.offset, sent);
    const Upload &ids = *_upload;
    return FTPWorkerFrames::requestFrame(sent, ids.stationId, ids.stationCompId, ids.channel, ids.vehicleId, ids.ftpCompId);
}

std::optional<MavlinkFTP::Request> FTPUploadAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    return _sent.take(replySeqNumber, replyOffset);
}

int FTPUploadAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sent.recorded();
}

void FTPUploadAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    _sent.dropLast();
}
