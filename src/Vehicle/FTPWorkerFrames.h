#pragma once

// The frame work the MAVLink FTP rules of the link's reading thread share: reading an FTP reply
// addressed to the station out of a frame, and packing the request they answer with.

#include "FTPAnsweredDownload.h"
#include "MAVLinkFrameKinds.h"
#include "MOXMAVLink.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>

namespace FTPWorkerFrames {

/// The FTP payload of a FILE_TRANSFER_PROTOCOL frame whose target is stationId; none otherwise.
inline std::optional<MavlinkFTP::Request> replyTo(const mavlink_message_t &message, uint32_t stationId)
{
    mavlink_file_transfer_protocol_t frame;
    mavlink_msg_file_transfer_protocol_decode(&message, &frame);
    const uint32_t target = (message.incompat_flags & MAVLINK_IFLAG_TARGET32) ? message.ext_target_system : frame.target_system;
    if (target != stationId) {
        return std::nullopt;
    }
    MavlinkFTP::Request reply;
    static_assert(sizeof(reply) == sizeof(frame.payload));
    std::memcpy(&reply, frame.payload, sizeof(reply));
    return reply;
}

/// A reply's header read straight from a datagram of one FILE_TRANSFER_PROTOCOL frame (a file
/// burst's packet, not copied out or decoded), with its sender: none when the datagram is not one
/// whole such frame with a good checksum, plainly addressed to stationId.
struct RawReply {
    uint8_t sysid = 0;
    uint8_t compid = 0;
    MavlinkFTP::RequestHeader hdr{};
};
inline std::optional<RawReply> rawReplyTo(const char *data, qsizetype size, uint32_t stationId)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    const std::optional<MAVLinkFrameKinds::FrameHeader> header = MAVLinkFrameKinds::readFrameHeader(bytes, size);
    if (!header || (header->frameBytes != size) || (header->msgid != MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL) || !header->plainAddressing
        || (header->payloadLength > MAVLINK_MSG_ID_FILE_TRANSFER_PROTOCOL_LEN) || !MAVLinkFrameKinds::hasGoodChecksum(bytes, *header)) {
        return std::nullopt;
    }
    // Target network, system and component, then the transfer's header; the trailing zeros a
    // MAVLink 2 payload drops read as zeros.
    uint8_t head[3 + sizeof(MavlinkFTP::RequestHeader)] = {};
    std::memcpy(head, bytes + header->payloadStart, std::min<size_t>(header->payloadLength, sizeof(head)));
    if (head[1] != stationId) {
        return std::nullopt;
    }
    RawReply reply;
    reply.sysid = header->sysid;
    reply.compid = header->compid;
    std::memcpy(&reply.hdr, head + 3, sizeof(reply.hdr));
    return reply;
}

/// The bytes of one FILE_TRANSFER_PROTOCOL frame carrying request from the station to the vehicle's
/// FTP component, packed on the given channel.
inline QByteArray requestFrame(const MavlinkFTP::Request &request, uint32_t stationId, uint8_t stationCompId, uint8_t channel,
                               uint32_t vehicleId, uint8_t ftpCompId)
{
    mavlink_message_t outgoing{};
    (void) mavlink_msg_file_transfer_protocol_pack_chan(stationId, stationCompId, channel, &outgoing, 0, vehicleId, ftpCompId,
                                                        reinterpret_cast<const uint8_t *>(&request));
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &outgoing);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

/// The same for the station and vehicle of a download its rules answer for.
inline QByteArray requestFrame(const MavlinkFTP::Request &request, const FTPAnsweredDownload &download)
{
    return requestFrame(request, download.stationId, download.stationCompId, download.channel, download.vehicleId, download.ftpCompId);
}

} // namespace FTPWorkerFrames
