#pragma once

// Small helpers shared by the MAVLink tests: channel set-up, frame bytes and parsing.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstring>

namespace MAVLinkTestSupport {

/// A channel in its start state, sending MAVLink 2.
inline mavlink_status_t *freshChannel(uint8_t chan)
{
    mavlink_reset_channel_status(chan);
    std::memset(mavlink_get_channel_buffer(chan), 0, sizeof(mavlink_message_t));
    return mavlink_get_channel_status(chan);
}

inline QByteArray frameBytes(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

struct ParseResult {
    QList<mavlink_message_t> messages;   ///< accepted messages
    QList<mavlink_message_t> rejected;   ///< frames ended with a bad checksum or signature
    QList<uint8_t> rejectedResults;
};

/// Parses bytes on a channel with the result-reporting entry point.
inline ParseResult parse(uint8_t chan, const QByteArray &bytes)
{
    ParseResult result;
    for (const char c : bytes) {
        mavlink_message_t message;
        mavlink_status_t status;
        const uint8_t framing = mavlink_parse_char_framing(chan, static_cast<uint8_t>(c), &message, &status);
        if (framing == MAVLINK_FRAMING_OK) {
            result.messages.append(message);
        } else if (framing != MAVLINK_FRAMING_INCOMPLETE) {
            result.rejected.append(message);
            result.rejectedResults.append(framing);
        }
    }
    return result;
}

inline mavlink_message_t heartbeat(uint8_t chan, uint32_t sysid, uint8_t compid = 1, uint8_t type = 2)
{
    mavlink_message_t message;
    mavlink_msg_heartbeat_pack_chan(sysid, compid, chan, &message, type, 3, 0x51, 4, 3);
    return message;
}

} // namespace MAVLinkTestSupport
