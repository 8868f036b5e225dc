/*
 * Keeps a copy of the download's account and works out from each reply the request the download
 * would send next. Packets reach the account through answer(), for decoded messages, and
 * burstPacketSeen(), for raw bytes of packets before a burst's end; both end in _followLocked(). A
 * request returned is noted under the header of the reply it answers, until takeSent() or
 * takeStepSent() collects it or unsent() withdraws it. Nothing is answered before arm(). One mutex
 * guards account and notes, and the methods ending in Locked expect it held and the account
 * present.
 */
#include "FTPBurstAnswer.h"

#include "FTPStepAnswer.h"
#include "FTPWorkerFrames.h"

#include <algorithm>

// The braces copy the part shared by both accounts. Burst offset, expected offset and expected
// sequence number are not carried over, and the gaps are passed beside the result.
FTPGapReadAnswer::Download FTPBurstAnswer::gapReadsOf(const Download &download)
{
    FTPGapReadAnswer::Download reads{download};
    reads.bytesWritten = download.bytesWritten;
    return reads;
}

FTPBurstAnswer::Download FTPBurstAnswer::ofGapReads(const FTPGapReadAnswer::Download &reads, const QList<FTPReplyRules::Gap> &gaps)
{
    Download download{reads};
    download.gaps = gaps;
    return download;
}

void FTPBurstAnswer::arm(const Download &download)
{
    QMutexLocker locker(&_mutex);
    // Notes are dropped only when arming from idle. Arming again during a download keeps them,
    // because the replies they belong to may not have been taken in yet; disarm() leaves them for
    // the same use.
    if (!_download) {
        _sent.clear();
        _stepsSent.clear();
        _sentCount = 0;
        _notedLast = Noted::Nothing;
    }
    _download = download;
    _sessionLost = false;
}

void FTPBurstAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _download.reset();
    _sessionLost = false;
}

void FTPBurstAnswer::setStepAnswer(std::weak_ptr<FTPStepAnswer> step)
{
    QMutexLocker locker(&_mutex);
    _step = std::move(step);
}

void FTPBurstAnswer::setGapReadAnswer(std::shared_ptr<FTPGapReadAnswer> gapRead)
{
    QMutexLocker locker(&_mutex);
    _gapRead = std::move(gapRead);
}

bool FTPBurstAnswer::isArmed() const
{
    QMutexLocker locker(&_mutex);
    return _download.has_value();
}

QByteArray FTPBurstAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_download || _sessionLost || (message.sysid != _download->vehicleId) || (message.compid != _download->ftpCompId)) {
        return {};
    }
    Download &download = *_download;
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, download.stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    // The size check comes before any use of the payload: it bounds the data offset arithmetic
    // below and keeps a malformed length from being followed.
    if ((header.req_opcode != MavlinkFTP::kCmdBurstReadFile) || (header.session != download.session) || (header.size > sizeof(reply->data))) {
        return {};
    }
    if (header.opcode == MavlinkFTP::kRspNak) {
        // The error code is the first payload byte, so an empty Nak is not looked into and gets no
        // answer.
        if ((header.size >= 1) && (reply->data[0] == MavlinkFTP::kErrInvalidSession)) {
            return _answerSessionLost(locker, header);
        }
        return ((header.size >= 1) && (reply->data[0] == MavlinkFTP::kErrEOF)) ? _answerEndOfFileLocked(header) : QByteArray();
    }
    if ((header.opcode != MavlinkFTP::kRspAck) || !FTPReplyRules::dataInBounds(header.offset, header.size, download.fileSize, download.checksize)) {
        return {};
    }
    // Decided before the packet is followed, since following moves expectedOffset. With 1000
    // expected, a packet at 1000 with 200 bytes is on time; compared afterwards with 1200 it would
    // look late.
    const bool late = header.offset < download.expectedOffset;
    _followLocked(header);
    // Only a burst's last packet is answered, and not one that is late or from before the burst in
    // flight. With 64 notes uncollected the rule stops asking; the packet has still been followed.
    if (!header.burstComplete || late || (header.offset < download.burstOffset) || (_sent.size() >= maxSent)) {
        return {};
    }

    MavlinkFTP::Request request{};
    request.hdr.session = download.session;
    request.hdr.opcode = MavlinkFTP::kCmdBurstReadFile;
    request.hdr.offset = header.offset + header.size;
    request.hdr.size = download.chunkSize;
    // The number wraps at 16 bits. A last packet at offset 4780 with 239 bytes and number 65535
    // gives a burst from 5019 with number 0, whose first reply is due with number 1.
    request.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
    const QByteArray bytes = _frameLocked(request);
    // The account moves on to the new burst at once, so a repeat of a last packet that carried
    // data starts below burstOffset and is not answered twice.
    download.burstOffset = request.hdr.offset;
    download.expectedSeqNumber = static_cast<uint16_t>(request.hdr.seqNumber + 1);
    _sent.push_back(Sent{header.seqNumber, header.offset, request.hdr.offset, request.hdr.seqNumber});
    ++_sentCount;
    _notedLast = Noted::Burst;
    return bytes;
}

void FTPBurstAnswer::burstPacketSeen(const char *data, qsizetype size)
{
    QMutexLocker locker(&_mutex);
    if (!_download || _sessionLost) {
        return;
    }
    const Download &download = *_download;
    const std::optional<FTPWorkerFrames::RawReply> reply = FTPWorkerFrames::rawReplyTo(data, size, download.stationId);
    if (!reply || (reply->sysid != download.vehicleId) || (reply->compid != download.ftpCompId)) {
        return;
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    // A packet that ends its burst is left to answer(). Followed here first, it would move
    // expectedOffset past itself, and answer() would take it for late and ask for nothing.
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != MavlinkFTP::kCmdBurstReadFile) || header.burstComplete
        || (header.session != download.session) || (header.size > sizeof(MavlinkFTP::Request::data))
        || !FTPReplyRules::dataInBounds(header.offset, header.size, download.fileSize, download.checksize)) {
        return;
    }
    _followLocked(header);
}

void FTPBurstAnswer::_followLocked(const MavlinkFTP::RequestHeader &header)
{
    // As the download takes a packet in: a late one fills the gap it belongs to; one past the
    // data so far leaves a gap before it.
    Download &download = *_download;
    // Late data counts only when fillGap() accepts it for a gap, and never moves the expected
    // offset or sequence number.
    if (header.offset < download.expectedOffset) {
        if (FTPReplyRules::fillGap(download.gaps, header.offset, header.size)) {
            download.bytesWritten += header.size;
        }
        return;
    }
    // With 1000 expected, a packet at 1400 with 200 bytes leaves the gap {1000, 400}, moves the
    // expected offset to 1600 and adds 200 to the bytes written.
    if (header.offset > download.expectedOffset) {
        download.gaps.append(FTPReplyRules::Gap{download.expectedOffset, header.offset - download.expectedOffset});
    }
    download.expectedOffset = header.offset + header.size;
    download.bytesWritten += header.size;
    // Inside a burst the next packet has the next number. After the last packet the value stays at
    // that packet's own number until a request for the next burst sets it anew.
    download.expectedSeqNumber = header.burstComplete ? header.seqNumber : static_cast<uint16_t>(header.seqNumber + 1);
}

QByteArray FTPBurstAnswer::_answerEndOfFileLocked(const MavlinkFTP::RequestHeader &header)
{
    Download &download = *_download;
    // The download drops a reply older than the one it waits for.
    if ((static_cast<uint16_t>(header.seqNumber - download.expectedSeqNumber) > 32768) || (_stepsSent.size() >= maxSent)) {
        // The 16-bit difference tells old from new across the wrap. With 12 expected, a Nak
        // numbered 10 gives 65534 and is dropped, while one numbered 14 gives 2 and is answered. A
        // full list of notes also ends here.
        return {};
    }
    MavlinkFTP::Request request{};
    request.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
    bool bursts = false;
    if (header.seqNumber != download.expectedSeqNumber) {
        // Packets were lost at the end of the file: a burst from where the data stopped.
        request.hdr.session = download.session;
        request.hdr.opcode = MavlinkFTP::kCmdBurstReadFile;
        request.hdr.offset = download.expectedOffset;
        request.hdr.size = download.chunkSize;
        bursts = true;
    } else if (!download.gaps.isEmpty()) {
        // The minimum is taken before the narrowing cast, so it fits one byte: with chunks of 239,
        // a gap of 500 is read with 239 bytes first and a gap of 100 with 100.
        const FTPReplyRules::Gap &gap = download.gaps.constFirst();
        request.hdr.session = download.session;
        request.hdr.opcode = MavlinkFTP::kCmdReadFile;
        request.hdr.offset = gap.offset;
        request.hdr.size = static_cast<uint8_t>(std::min<uint32_t>(download.chunkSize, gap.cBytesMissing));
    } else if (!download.checksize || (download.bytesWritten == download.fileSize)) {
        // Nothing missing: the session is reset before the download ends.
        request.hdr.opcode = MavlinkFTP::kCmdResetSessions;
    } else {
        // The download fails; nothing to ask.
        return {};
    }
    // Framed while the account still exists: the reset further down leaves the download reference
    // dangling.
    const QByteArray bytes = _frameLocked(request);
    if (_gapRead && (request.hdr.opcode == MavlinkFTP::kCmdReadFile)) {
        // Armed before the request leaves: its reply may be read before the send returns.
        _gapRead->arm(gapReadsOf(download), download.gaps, FTPGapReadAnswer::Read{request.hdr.offset, request.hdr.size, request.hdr.seqNumber});
    }
    _stepsSent.record(header.seqNumber, header.offset, request);
    ++_sentCount;
    _notedLast = Noted::Step;
    // A further burst keeps the rule armed and following. After a gap read or a session reset the
    // account is dropped, but the note stays for takeStepSent().
    if (bursts) {
        download.burstOffset = request.hdr.offset;
        download.expectedSeqNumber = static_cast<uint16_t>(request.hdr.seqNumber + 1);
    } else {
        // The bursts are over.
        _download.reset();
    }
    return bytes;
}

QByteArray FTPBurstAnswer::_answerSessionLost(QMutexLocker<QMutex> &locker, const MavlinkFTP::RequestHeader &header)
{
    // The download re-opens the file while it has re-opens left. Answered only for the Nak the
    // download waits for: its reset then has the sequence number after the Nak's.
    const std::shared_ptr<FTPStepAnswer> step = _step.lock();
    const Download &download = *_download;
    if (!step || (download.reopensLeft <= 0) || (header.seqNumber != download.expectedSeqNumber)) {
        return {};
    }
    // Copied because the reference may not outlive the unlock: another thread can then arm or
    // disarm the rule.
    const Download account = download;
    // Nothing more of the lost session is answered; the step rule arms this rule again with the
    // new session before the burst after the re-open leaves.
    _sessionLost = true;
    // The mutex is not recursive, so holding it across the call would deadlock if the step rule
    // came back into arm(). The flag set above keeps other replies unanswered meanwhile.
    locker.unlock();
    const QByteArray bytes = step->reopenAfter(header, account);
    locker.relock();
    // No frame means the step rule did not take the re-open on, so this rule goes on answering.
    if (bytes.isEmpty()) {
        _sessionLost = false;
    } else {
        _notedLast = Noted::Reopen;
    }
    return bytes;
}

QByteArray FTPBurstAnswer::_frameLocked(const MavlinkFTP::Request &request) const
{
    const Download &download = *_download;
    return FTPWorkerFrames::requestFrame(request, download);
}

std::optional<FTPBurstAnswer::Sent> FTPBurstAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    for (auto it = _sent.begin(); it != _sent.end(); ++it) {
        // Both values must match, since a sequence number alone comes round again after 65536.
        if ((it->replySeqNumber == replySeqNumber) && (it->replyOffset == replyOffset)) {
            const Sent sent = *it;
            (void) _sent.erase(_sent.begin(), it + 1);
            return sent;
        }
    }
    return std::nullopt;
}

std::optional<MavlinkFTP::Request> FTPBurstAnswer::takeStepSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    return _stepsSent.take(replySeqNumber, replyOffset);
}

// Bursts and end-of-file requests count, a re-open's reset does not. Collecting a note leaves the
// count as it is; only unsent() lowers it.
int FTPBurstAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}

void FTPBurstAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    // The list is checked because the GUI thread may already have collected the note.
    if ((_notedLast == Noted::Burst) && !_sent.empty()) {
        _sent.pop_back();
        --_sentCount;
    } else if ((_notedLast == Noted::Step) && (_stepsSent.size() > 0)) {
        _stepsSent.dropLast();
        --_sentCount;
    } else if (_notedLast == Noted::Reopen) {
        // The reset was noted by the step rule.
        if (const std::shared_ptr<FTPStepAnswer> step = _step.lock()) {
            step->unsent();
        }
    }
    // A second call without a new answer in between withdraws nothing.
    _notedLast = Noted::Nothing;
}
