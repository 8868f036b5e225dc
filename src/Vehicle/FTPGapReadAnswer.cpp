/*
 * Answers the replies to a download's gap reads on the link's reading thread, so the next chunk is
 * requested without waiting for the GUI thread. arm or resume hands over a copy of the gaps and
 * the read in flight; answer checks a reply against that read, shortens the copy and returns the
 * next frame, leaving a note of it. The download later collects the note with takeSent or
 * takeStepSent, and unsent withdraws the newest one. One mutex guards the state the two threads
 * share, and it is let go before the step rule is called.
 */
#include "FTPGapReadAnswer.h"

#include "FTPStepAnswer.h"
#include "FTPWorkerFrames.h"

#include "MOXMAVLink.h"

#include <algorithm>

void FTPGapReadAnswer::arm(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight)
{
    QMutexLocker locker(&_mutex);
    // Notes survive when a download is armed already, because the GUI thread may not have
    // collected them yet; only arming from idle drops them and restarts the count.
    if (!_download) {
        _sent.clear();
        _stepSent.reset();
        _sentCount = 0;
    }
    _setLocked(download, gaps, inFlight);
}

void FTPGapReadAnswer::resume(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight)
{
    QMutexLocker locker(&_mutex);
    _setLocked(download, gaps, inFlight);
}

void FTPGapReadAnswer::_setLocked(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight)
{
    _download = download;
    _gaps = gaps;
    _inFlight = inFlight;
}

void FTPGapReadAnswer::setStepAnswer(std::weak_ptr<FTPStepAnswer> step)
{
    QMutexLocker locker(&_mutex);
    _step = std::move(step);
}

void FTPGapReadAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _download.reset();
    _gaps.clear();
}

QByteArray FTPGapReadAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    // A full note list stops the answers: a request sent without a note would be sent a second
    // time by the download.
    if (!_download || _gaps.isEmpty() || (message.sysid != _download->vehicleId) || (message.compid != _download->ftpCompId)
        || (_sent.size() >= maxSent)) {
        return {};
    }
    Download &download = *_download;
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, download.stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    if ((header.opcode == MavlinkFTP::kRspNak) && (reply->data[0] == MavlinkFTP::kErrInvalidSession)) {
        return _answerSessionLost(locker, header);
    }
    // The download's own test of a usable reply.
    FTPReplyRules::Gap &gap = _gaps.first();
    // A reply carries its request's sequence number plus one, wrapping at 16 bits: a read sent as
    // 65535 is answered as 0. The size limits keep the subtraction below from wrapping under zero.
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != MavlinkFTP::kCmdReadFile) || (header.session != download.session)
        || (header.seqNumber != static_cast<uint16_t>(_inFlight.seqNumber + 1)) || (header.offset != _inFlight.offset)
        || (header.offset != gap.offset) || (header.size == 0) || (header.size > _inFlight.size) || (header.size > gap.cBytesMissing)) {
        return {};
    }
    // With a gap of 500 bytes at 1000 and a reply of 200 bytes, the gap becomes 300 bytes at 1200;
    // a short reply thus leaves its rest to be asked for next.
    gap.offset += header.size;
    gap.cBytesMissing -= header.size;
    if (gap.cBytesMissing == 0) {
        _gaps.removeFirst();
    }
    if (download.bytesWritten) {
        *download.bytesWritten += header.size;
    }
    if (_gaps.isEmpty()) {
        // The last gap's data ends the download: the session is reset when the file is whole.
        if (!download.bytesWritten || (download.checksize && (*download.bytesWritten != download.fileSize))) {
            return {};
        }
        MavlinkFTP::Request reset{};
        reset.hdr.opcode = MavlinkFTP::kCmdResetSessions;
        reset.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
        const QByteArray bytes = FTPWorkerFrames::requestFrame(reset, download);
        // Keyed by the reply's sequence number and offset, which the download sees again when the
        // same reply reaches it.
        _stepSent = StepSent{header.seqNumber, header.offset, reset};
        ++_sentCount;
        _notedLast = Noted::Step;
        // The name download refers into _download, so the frame has to be built before this reset.
        _download.reset();
        return bytes;
    }

    const FTPReplyRules::Gap &next = _gaps.constFirst();
    MavlinkFTP::Request request{};
    request.hdr.session = download.session;
    request.hdr.opcode = MavlinkFTP::kCmdReadFile;
    request.hdr.offset = next.offset;
    request.hdr.size = static_cast<uint8_t>(std::min<uint32_t>(download.chunkSize, next.cBytesMissing));
    request.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
    const QByteArray bytes = FTPWorkerFrames::requestFrame(request, download);
    _inFlight = Read{request.hdr.offset, request.hdr.size, request.hdr.seqNumber};
    _sent.push_back(Sent{header.seqNumber, header.offset, _inFlight});
    ++_sentCount;
    _notedLast = Noted::Read;
    return bytes;
}

QByteArray FTPGapReadAnswer::_answerSessionLost(QMutexLocker<QMutex> &locker, const MavlinkFTP::RequestHeader &header)
{
    // The download re-opens the file while it has re-opens left, for the Nak to the read in
    // flight (the one it waits for); the reads go on from the download after the re-open.
    const std::shared_ptr<FTPStepAnswer> step = _step.lock();
    const Download &download = *_download;
    if (!step || (download.reopensLeft <= 0) || (header.req_opcode != MavlinkFTP::kCmdReadFile) || (header.session != download.session)
        || (header.seqNumber != static_cast<uint16_t>(_inFlight.seqNumber + 1))) {
        return {};
    }
    // Copies, since the reset below destroys what download refers to and the step rule needs both
    // after the lock is gone.
    const Download reads = download;
    const QList<FTPReplyRules::Gap> gaps = _gaps;
    // Nothing more of the lost session is answered.
    _download.reset();
    _gaps.clear();
    // The step rule calls resume on this object, which takes this mutex; calling into that rule
    // with the mutex held could leave the two waiting for each other.
    locker.unlock();
    const QByteArray bytes = step->reopenAfter(header, reads, gaps);
    locker.relock();
    if (!bytes.isEmpty()) {
        _notedLast = Noted::Reopen;
    }
    return bytes;
}

std::optional<FTPGapReadAnswer::Sent> FTPGapReadAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    for (auto it = _sent.begin(); it != _sent.end(); ++it) {
        if ((it->replySeqNumber == replySeqNumber) && (it->replyOffset == replyOffset)) {
            // Copied before the erase, which destroys the note along with the older ones ahead of
            // it: with notes for replies 12, 14 and 16, a match on 14 leaves only 16.
            const Sent sent = *it;
            (void) _sent.erase(_sent.begin(), it + 1);
            return sent;
        }
    }
    return std::nullopt;
}

std::optional<MavlinkFTP::Request> FTPGapReadAnswer::takeStepSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    if (!_stepSent || (_stepSent->replySeqNumber != replySeqNumber) || (_stepSent->replyOffset != replyOffset)) {
        return std::nullopt;
    }
    const MavlinkFTP::Request request = _stepSent->request;
    _stepSent.reset();
    return request;
}

int FTPGapReadAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}

void FTPGapReadAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    // Reads, the final reset and a re-open are noted in different places, so _notedLast tells
    // which note to take back.
    if ((_notedLast == Noted::Step) && _stepSent) {
        _stepSent.reset();
        --_sentCount;
    } else if ((_notedLast == Noted::Read) && !_sent.empty()) {
        _sent.pop_back();
        --_sentCount;
    } else if (_notedLast == Noted::Reopen) {
        // The reset was noted by the step rule (whose lock is not taken under this one).
        _notedLast = Noted::Read;
        const std::shared_ptr<FTPStepAnswer> step = _step.lock();
        locker.unlock();
        if (step) {
            step->unsent();
        }
    }
}
