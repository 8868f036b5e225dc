/*
 * Works out the request that follows a reply as soon as that reply is read: the open after a
 * reset, then the first burst or gap read after the open's acknowledgement. The plan holds what is
 * awaited and moves on with each matching reply, until the open's answer ends it. Each request is
 * noted in _sent under the reply it answers, where takeSent later finds it. The plan, the stored
 * open and the notes are shared between threads, so every public method takes _mutex and the
 * Locked helpers expect it held.
 */
#include "FTPStepAnswer.h"

#include "FTPWorkerFrames.h"

#include <algorithm>
#include <cstring>

void FTPStepAnswer::arm(const Plan &plan)
{
    QMutexLocker locker(&_mutex);
    if (plan.awaiting == Plan::Awaiting::Reset) {
        // A download (or its re-open) starts: what was sent for an earlier one is not taken in now.
        _sent.clear();
    }
    _plan = plan;
    if (plan.open.hdr.opcode == MavlinkFTP::kCmdOpenFileRO) {
        _open = plan.open;
    } else {
        // Without a stored open, reopenAfter sends nothing.
        _open.reset();
    }
}

// A session lost during the bursts: no gap reads are passed on, so the re-opened download goes on
// with a burst.
QByteArray FTPStepAnswer::reopenAfter(const MavlinkFTP::RequestHeader &nak, const FTPBurstAnswer::Download &account)
{
    return _reopen(nak, account, std::nullopt);
}

QByteArray FTPStepAnswer::reopenAfter(const MavlinkFTP::RequestHeader &nak, const FTPGapReadAnswer::Download &reads,
                                      const QList<FTPReplyRules::Gap> &gaps)
{
    return _reopen(nak, FTPBurstAnswer::ofGapReads(reads, gaps), reads);
}

QByteArray FTPStepAnswer::_reopen(const MavlinkFTP::RequestHeader &nak, const FTPBurstAnswer::Download &account,
                                  const std::optional<FTPGapReadAnswer::Download> &gapReads)
{
    QMutexLocker locker(&_mutex);
    // Notes not yet taken in limit how far this rule runs ahead; at maxSent it stays quiet until
    // some are taken or cleared.
    if (!_open || (_sent.size() >= maxSent)) {
        return {};
    }
    // What the download arms this rule with as it sends the reset itself. The notes of the open
    // and bursts before stay: the GUI thread may not have taken them in yet.
    Plan plan;
    plan.awaiting = Plan::Awaiting::Reset;
    // The number _sendLocked gives the reset below, so the reset's reply will match this plan.
    plan.inFlightSeqNumber = static_cast<uint16_t>(nak.seqNumber + 1);
    plan.open = *_open;
    plan.resume = true;
    plan.thenBurst = !gapReads;
    plan.burst = account;
    // The re-open is charged here, and the gap reads get the same remaining count.
    plan.burst.reopensLeft = account.reopensLeft - 1;
    if (gapReads) {
        plan.gapReads = *gapReads;
        plan.gapReads->reopensLeft = plan.burst.reopensLeft;
    }
    // Has to be in place before _sendLocked, which builds the frame from _plan->burst.
    _plan = plan;
    MavlinkFTP::Request reset{};
    reset.hdr.opcode = MavlinkFTP::kCmdResetSessions;
    return _sendLocked(nak, reset);
}

// Only the plan goes; the notes stay, so requests already sent can still be taken in.
void FTPStepAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _plan.reset();
}

QByteArray FTPStepAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_plan || (message.sysid != _plan->burst.vehicleId) || (message.compid != _plan->burst.ftpCompId) || (_sent.size() >= maxSent)) {
        return {};
    }
    Plan &plan = *_plan;
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, plan.burst.stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    // A reply carries its request's number plus one, so repeats of older replies fall out here.
    // The size test keeps later reads inside the data array.
    if ((header.seqNumber != static_cast<uint16_t>(plan.inFlightSeqNumber + 1)) || (header.size > sizeof(reply->data))) {
        return {};
    }

    if (plan.awaiting == Plan::Awaiting::Reset) {
        // Acknowledged or refused, the download goes on with the open.
        if ((header.req_opcode != MavlinkFTP::kCmdResetSessions) || ((header.opcode != MavlinkFTP::kRspAck) && (header.opcode != MavlinkFTP::kRspNak))) {
            return {};
        }
        // With a reset sent as 10, its reply is 11, the open leaves as 12 and the plan then waits
        // for 13.
        const QByteArray bytes = _sendLocked(header, plan.open);
        plan.awaiting = Plan::Awaiting::Open;
        plan.inFlightSeqNumber = static_cast<uint16_t>(header.seqNumber + 1);
        return bytes;
    }

    if ((header.req_opcode != MavlinkFTP::kCmdOpenFileRO) || (header.opcode != MavlinkFTP::kRspAck) || (header.size != sizeof(uint32_t))) {
        return {};
    }
    uint32_t fileLength = 0;
    std::memcpy(&fileLength, reply->data, sizeof(fileLength));
    // A different length on a resume means the file changed, so the offsets and gaps kept so far
    // no longer fit it and no request is sent.
    if (plan.resume && plan.burst.checksize && (fileLength != plan.burst.fileSize)) {
        _plan.reset();
        return {};
    }
    if (!plan.thenBurst) {
        // The frame is built before the plan is dropped, because the helper reads its addressing
        // and gaps from it.
        const QByteArray bytes = _answerGapReadsLocked(header);
        _plan.reset();
        return bytes;
    }
    MavlinkFTP::Request request{};
    request.hdr.session = header.session;
    request.hdr.opcode = MavlinkFTP::kCmdBurstReadFile;
    request.hdr.offset = plan.burst.expectedOffset;
    request.hdr.size = plan.burst.chunkSize;
    FTPBurstAnswer::Download burst = plan.burst;
    burst.session = header.session;
    // A first open learns the length here; a resume keeps the one its account already holds.
    if (!plan.resume) {
        burst.fileSize = fileLength;
    }
    burst.burstOffset = request.hdr.offset;
    // An acknowledgement numbered 13 sends the burst as 14, so its first packet is expected as 15.
    burst.expectedSeqNumber = static_cast<uint16_t>(header.seqNumber + 2);
    // Armed before the request leaves: the burst's packets may be read before the send returns.
    _burstAnswer->arm(burst);
    const QByteArray bytes = _sendLocked(header, request);
    _plan.reset();
    return bytes;
}

QByteArray FTPStepAnswer::_answerGapReadsLocked(const MavlinkFTP::RequestHeader &ack)
{
    const Plan &plan = *_plan;
    if (!plan.gapReads || !_gapReadAnswer || plan.burst.gaps.isEmpty()) {
        return {};
    }
    // The download's first read of its gaps, in the new session.
    const FTPReplyRules::Gap &gap = plan.burst.gaps.constFirst();
    MavlinkFTP::Request request{};
    request.hdr.session = ack.session;
    request.hdr.opcode = MavlinkFTP::kCmdReadFile;
    request.hdr.offset = gap.offset;
    // With chunks of 239, a gap of 500 asks for 239 bytes and a gap of 100 for just 100.
    request.hdr.size = static_cast<uint8_t>(std::min<uint32_t>(plan.burst.chunkSize, gap.cBytesMissing));
    FTPGapReadAnswer::Download download = *plan.gapReads;
    download.session = ack.session;
    // Armed before the request leaves: its reply may be read before the send returns.
    _gapReadAnswer->resume(download, plan.burst.gaps,
                           FTPGapReadAnswer::Read{request.hdr.offset, request.hdr.size, static_cast<uint16_t>(ack.seqNumber + 1)});
    return _sendLocked(ack, request);
}

QByteArray FTPStepAnswer::_sendLocked(const MavlinkFTP::RequestHeader &reply, MavlinkFTP::Request request)
{
    // The cast wraps the number as the protocol's 16-bit counter does: 65535 is followed by 0.
    request.hdr.seqNumber = static_cast<uint16_t>(reply.seqNumber + 1);
    _sent.record(reply.seqNumber, reply.offset, request);
    return FTPWorkerFrames::requestFrame(request, _plan->burst);
}

// A match also drops the older notes, which makes room under maxSent again.
std::optional<MavlinkFTP::Request> FTPStepAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    return _sent.take(replySeqNumber, replyOffset);
}

int FTPStepAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sent.recorded();
}

// Takes back the newest note only, so it has to be called before another request is recorded.
void FTPStepAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    _sent.dropLast();
}
