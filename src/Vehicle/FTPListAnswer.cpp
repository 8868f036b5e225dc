/*
 * Keeps a folder listing going from the link's reading thread by answering a usable page with the
 * request for the page after it. arm sets the request in flight, answer checks a reply against it,
 * and _sendLocked numbers, notes and builds the next one; the listing collects the note through
 * takeSent. A mutex guards this state, as arm and takeSent run on the GUI thread.
 */
#include "FTPListAnswer.h"

#include "FTPReplyRules.h"
#include "FTPWorkerFrames.h"

void FTPListAnswer::arm(const Listing &listing)
{
    QMutexLocker locker(&_mutex);
    if (!_listing) {
        _sent.clear();
    }
    _listing = listing;
}

void FTPListAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _listing.reset();
}

QByteArray FTPListAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_listing || (message.sysid != _listing->vehicleId) || (message.compid != _listing->ftpCompId) || (_sent.size() >= maxSent)) {
        return {};
    }
    Listing &listing = *_listing;
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, listing.stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    if (listing.afterReset) {
        // The listing's own test of the reset's reply: either way it goes on with the first page.
        if ((header.req_opcode != MavlinkFTP::kCmdResetSessions) || (header.seqNumber != static_cast<uint16_t>(listing.resetSeqNumber + 1))
            || ((header.opcode != MavlinkFTP::kRspAck) && (header.opcode != MavlinkFTP::kRspNak))) {
            return {};
        }
        // Cleared first, so that the next reply is tested as a page. The stored first request has
        // no sequence number yet and gets it in _sendLocked.
        listing.afterReset = false;
        return _sendLocked(header, listing.inFlight);
    }
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != listing.inFlight.hdr.opcode)
        || (header.seqNumber != static_cast<uint16_t>(listing.inFlight.hdr.seqNumber + 1)) || (header.size > sizeof(reply->data))) {
        return {};
    }
    // Counted as the listing counts them.
    const int entries = FTPReplyRules::directoryEntryCount(reply->dataAsChar, header.size);
    // Once disarmed, the rule stays silent until the listing arms it again.
    if ((entries == 0) || (entries > listing.entriesLeft)) {
        _listing.reset();
        return {};
    }
    listing.entriesLeft -= entries;
    MavlinkFTP::Request request = listing.inFlight;
    // The offset counts entries, not bytes: a page of 12 entries in reply to offset 30 makes the
    // next request start at 42.
    request.hdr.offset += static_cast<uint32_t>(entries);
    return _sendLocked(header, request);
}

QByteArray FTPListAnswer::_sendLocked(const MavlinkFTP::RequestHeader &reply, MavlinkFTP::Request request)
{
    Listing &listing = *_listing;
    // Request 5 is answered by reply 6, so the next request is 7, the number the listing would
    // have used itself.
    request.hdr.seqNumber = static_cast<uint16_t>(reply.seqNumber + 1);
    listing.inFlight = request;
    _sent.record(reply.seqNumber, reply.offset, request);
    return FTPWorkerFrames::requestFrame(request, listing.stationId, listing.stationCompId, listing.channel, listing.vehicleId,
                                         listing.ftpCompId);
}

std::optional<MavlinkFTP::Request> FTPListAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    return _sent.take(replySeqNumber, replyOffset);
}

int FTPListAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sent.recorded();
}

void FTPListAnswer::unsent()
{
    QMutexLocker locker(&_mutex);
    _sent.dropLast();
}
