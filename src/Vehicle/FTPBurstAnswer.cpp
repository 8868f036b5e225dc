#include "FTPBurstAnswer.h"

#include "FTPReplyRules.h"

#include <cstring>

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
    mavlink_file_transfer_protocol_t frame;
    mavlink_msg_file_transfer_protocol_decode(&message, &frame);
    const uint32_t target = (message.incompat_flags & MAVLINK_IFLAG_TARGET32) ? message.ext_target_system : frame.target_system;
    if (target != download.stationId) {
        return {};
    }
    MavlinkFTP::Request reply;
    static_assert(sizeof(reply) == sizeof(frame.payload));
    std::memcpy(&reply, frame.payload, sizeof(reply));
    const MavlinkFTP::RequestHeader &header = reply.hdr;
    if ((header.opcode != MavlinkFTP::kRspAck) || (header.req_opcode != MavlinkFTP::kCmdBurstReadFile) || !header.burstComplete
        || (header.session != download.session) || (header.size > sizeof(reply.data)) || (header.offset < download.burstOffset)
        || !FTPReplyRules::dataInBounds(header.offset, header.size, download.fileSize, download.checksize)) {
        return {};
    }

    MavlinkFTP::Request request{};
    request.hdr.session = download.session;
    request.hdr.opcode = MavlinkFTP::kCmdBurstReadFile;
    request.hdr.offset = header.offset + header.size;
    request.hdr.size = download.chunkSize;
    request.hdr.seqNumber = static_cast<uint16_t>(header.seqNumber + 1);
    mavlink_message_t outgoing{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan(download.stationId, download.stationCompId, download.channel, &outgoing, 0,
                                                        download.vehicleId, download.ftpCompId, reinterpret_cast<const uint8_t *>(&request));
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &outgoing);
    download.burstOffset = request.hdr.offset;
    _sent.push_back(Sent{header.seqNumber, header.offset, request.hdr.offset, request.hdr.seqNumber});
    ++_sentCount;
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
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
