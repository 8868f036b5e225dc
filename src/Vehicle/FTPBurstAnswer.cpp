#include "FTPBurstAnswer.h"

#include "FTPWorkerFrames.h"

#include "FTPReplyRules.h"


void FTPBurstAnswer::arm(const Download &download)
{
    QMutexLocker locker(&_mutex);
    if (!_download) {
        _sent.clear();
        _sentCount = 0;
    }
    _download = download;
}

void FTPBurstAnswer::disarm()
{
    QMutexLocker locker(&_mutex);
    _download.reset();
}

QByteArray FTPBurstAnswer::answer(const mavlink_message_t &message)
{
    if (message.msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) {
        return {};
    }
    QMutexLocker locker(&_mutex);
    if (!_download || (message.sysid != _download->vehicleId) || (message.compid != _download->ftpCompId)
        || (_sent.size() >= maxSent)) {
        return {};
    }
    Download &download = *_download;
    const std::optional<MavlinkFTP::Request> reply = FTPWorkerFrames::replyTo(message, download.stationId);
    if (!reply) {
        return {};
    }
    const MavlinkFTP::RequestHeader &header = reply->hdr;
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != MavlinkFTP::kCmdBurstReadFile) || !header.burstComplete
        || (header.session != download.session) || (header.size > sizeof(reply->data)) || (header.offset < download.burstOffset)
        || !FTPReplyRules::dataInBounds(header.offset, header.size, download.fileSize, download.checksize)) {
        return {};
    }

    MavlinkFTP::Request request{};
    request.hdr.session = download.session;
    request.hdr.opcode = MavlinkFTP::kCmdBurstReadFile;
    request.hdr.offset = header.offset + header.size;
    request.hdr.size = download.chunkSize;
    request.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
    const QByteArray bytes = FTPWorkerFrames::requestFrame(request, download.stationId, download.stationCompId, download.channel,
                                                           download.vehicleId, download.ftpCompId);
    download.burstOffset = request.hdr.offset;
    _sent.push_back(Sent{header.seqNumber, header.offset, request.hdr.offset, request.hdr.seqNumber});
    ++_sentCount;
    return bytes;
}

std::optional<FTPBurstAnswer::Sent> FTPBurstAnswer::takeSent(uint16_t replySeqNumber, uint32_t replyOffset)
{
    QMutexLocker locker(&_mutex);
    for (auto it = _sent.begin(); it != _sent.end(); ++it) {
        if ((it->replySeqNumber == replySeqNumber) && (it->replyOffset == replyOffset)) {
            const Sent sent = *it;
            (void) _sent.erase(_sent.begin(), it + 1);
            return sent;
        }
    }
    return std::nullopt;
}

int FTPBurstAnswer::sentCount() const
{
    QMutexLocker locker(&_mutex);
    return _sentCount;
}
