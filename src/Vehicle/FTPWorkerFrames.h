#pragma once

// The frame work the MAVLink FTP rules of the link's reading thread share: reading an FTP reply
// addressed to the station out of a frame, and packing the request they answer with.

#include "MOXMAVLink.h"

#include <QtCore/QByteArray>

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

} // namespace FTPWorkerFrames
