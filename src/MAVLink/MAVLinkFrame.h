#pragma once

// The station's MAVLink frame layer: the message value, the per-channel parser status with
// its 64-channel tables, the byte parser, the header packer, the finaliser and the
// serialiser, with the station's two frame extensions:
//   incompatibility flag 0x02 (MAVLINK_IFLAG_SYSID32): the sender system id is 32 bits wide;
//   incompatibility flag 0x04 (MAVLINK_IFLAG_TARGET32): a 32-bit target system id follows
//   the message id.
// Both are set only when a value does not fit into 8 bits, so frames between ids below 256
// are plain MAVLink 2.

#include "MOXLoggingCategory.h"

#include <QtCore/QMetaType>

#include <cstddef>
#include <cstdint>
#include <utility>

class QReadWriteLock;

MOX_DECLARE_LOGGING_CATEGORY(MOXMAVLinkLog)

#define MAVLINK_STX 0xFD
#define MAVLINK_STX_MAVLINK1 0xFE
#define MAVLINK_MAX_PAYLOAD_LEN 255
#define MAVLINK_NUM_CHECKSUM_BYTES 2
#define MAVLINK_SIGNATURE_BLOCK_LEN 13
#define MAVLINK_CORE_HEADER_LEN 9
#define MAVLINK_CORE_HEADER_MAVLINK1_LEN 5
#define MAVLINK_NUM_HEADER_BYTES (MAVLINK_CORE_HEADER_LEN + 1)
#define MAVLINK_MAX_HEADER_LEN 17
#define MAVLINK_NUM_NON_PAYLOAD_BYTES (MAVLINK_NUM_HEADER_BYTES + MAVLINK_NUM_CHECKSUM_BYTES)
#define MAVLINK_MAX_PACKET_LEN (MAVLINK_MAX_HEADER_LEN + MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_CHECKSUM_BYTES + MAVLINK_SIGNATURE_BLOCK_LEN)
#define MAVLINK_COMM_NUM_BUFFERS 64
#define MAVLINK_MAX_SIGNING_STREAMS 64

#define MAVLINK_IFLAG_SIGNED 0x01
#define MAVLINK_IFLAG_SYSID32 0x02
#define MAVLINK_IFLAG_TARGET32 0x04
#define MAVLINK_IFLAG_MASK 0x07

#define MAVLINK_STATUS_FLAG_IN_MAVLINK1 0x01
#define MAVLINK_STATUS_FLAG_OUT_MAVLINK1 0x02

#define MAVLINK_SIGNING_FLAG_SIGN_OUTGOING 0x01

/// Channel numbers in the public MAVLink convention; any number 0 to 63 is a channel.
enum mavlink_channel_t : uint8_t {
    MAVLINK_COMM_0 = 0,
    MAVLINK_COMM_1 = 1,
    MAVLINK_COMM_2 = 2,
    MAVLINK_COMM_3 = 3,
};

enum mavlink_framing_t : uint8_t {
    MAVLINK_FRAMING_INCOMPLETE = 0,
    MAVLINK_FRAMING_OK = 1,
    MAVLINK_FRAMING_BAD_CRC = 2,
    MAVLINK_FRAMING_BAD_SIGNATURE = 3,
};

enum mavlink_parse_state_t : uint32_t {
    MAVLINK_PARSE_STATE_UNINIT = 0,
    MAVLINK_PARSE_STATE_IDLE = 1,
    MAVLINK_PARSE_STATE_GOT_STX = 2,
    MAVLINK_PARSE_STATE_GOT_LENGTH = 3,
    MAVLINK_PARSE_STATE_GOT_INCOMPAT_FLAGS = 4,
    MAVLINK_PARSE_STATE_GOT_COMPAT_FLAGS = 5,
    MAVLINK_PARSE_STATE_GOT_SEQ = 6,
    MAVLINK_PARSE_STATE_GOT_SYSID = 7,
    MAVLINK_PARSE_STATE_GOT_COMPID = 8,
    MAVLINK_PARSE_STATE_GOT_MSGID1 = 9,
    MAVLINK_PARSE_STATE_GOT_MSGID2 = 10,
    MAVLINK_PARSE_STATE_GOT_MSGID3 = 11,
    MAVLINK_PARSE_STATE_GOT_PAYLOAD = 12,
    MAVLINK_PARSE_STATE_GOT_CRC1 = 13,
    MAVLINK_PARSE_STATE_GOT_BAD_CRC1 = 14,
    MAVLINK_PARSE_STATE_SIGNATURE_WAIT = 15,
    MAVLINK_PARSE_STATE_BAD_CRC_SIGNATURE_WAIT = 16,
    MAVLINK_PARSE_STATE_SYSID_B1 = 17,
    MAVLINK_PARSE_STATE_SYSID_B2 = 18,
    MAVLINK_PARSE_STATE_SYSID_B3 = 19,
    MAVLINK_PARSE_STATE_TARGET_B0 = 20,
    MAVLINK_PARSE_STATE_TARGET_B1 = 21,
    MAVLINK_PARSE_STATE_TARGET_B2 = 22,
    MAVLINK_PARSE_STATE_TARGET_B3 = 23,
};

enum mavlink_signing_status_t : uint8_t {
    MAVLINK_SIGNING_STATUS_NONE = 0,
    MAVLINK_SIGNING_STATUS_OK = 1,
    MAVLINK_SIGNING_STATUS_BAD_SIGNATURE = 2,
    MAVLINK_SIGNING_STATUS_NO_STREAMS = 3,
    MAVLINK_SIGNING_STATUS_TOO_MANY_STREAMS = 4,
    MAVLINK_SIGNING_STATUS_OLD_TIMESTAMP = 5,
    MAVLINK_SIGNING_STATUS_REPLAY = 6,
};

/// The MAVLink message value of the station: copied by value and carried in signals.
struct mavlink_message_t {
    uint16_t checksum;          ///< frame checksum (after a bad-checksum frame: the received one)
    uint8_t magic;              ///< MAVLINK_STX or MAVLINK_STX_MAVLINK1
    uint8_t len;                ///< payload length
    uint8_t incompat_flags;
    uint8_t compat_flags;
    uint8_t seq;
    uint32_t sysid;             ///< sender system id, 32 bits wide
    uint8_t compid;
    uint32_t msgid;             ///< 24-bit message id
    uint64_t payload64[(MAVLINK_MAX_PAYLOAD_LEN + MAVLINK_NUM_CHECKSUM_BYTES + 7) / 8];
    uint8_t ck[2];              ///< checksum bytes as received
    uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN];
    uint32_t ext_target_system; ///< extended target system id; 0 unless MAVLINK_IFLAG_TARGET32
};
Q_DECLARE_METATYPE(mavlink_message_t)

#define _MAV_PAYLOAD(msg) (reinterpret_cast<const char *>(&((msg)->payload64[0])))
#define _MAV_PAYLOAD_NON_CONST(msg) (reinterpret_cast<char *>(&((msg)->payload64[0])))

struct mavlink_status_t;

/// Which message ids a signing channel accepts without a valid signature.
typedef bool (*mavlink_accept_unsigned_t)(const mavlink_status_t *status, uint32_t msgid);

/// Signing record of one channel. The lock belongs to the channel's owner (SigningChannel);
/// everything that reads or changes the record while it is attached takes it.
struct mavlink_signing_t {
    uint8_t flags;                  ///< MAVLINK_SIGNING_FLAG_SIGN_OUTGOING
    uint8_t link_id;                ///< link id of outgoing signatures (the channel number)
    uint64_t timestamp;             ///< signing clock, 10 us units since 2015-01-01 UTC
    uint8_t secret_key[32];
    mavlink_accept_unsigned_t accept_unsigned_callback;
    uint8_t last_status;            ///< mavlink_signing_status_t of the last check
    QReadWriteLock *lock;
};

struct mavlink_signing_stream_t {
    uint8_t link_id;
    uint32_t sysid;
    uint8_t compid;
    uint8_t timestamp_bytes[6];
};

struct mavlink_signing_streams_t {
    uint16_t num_signing_streams;
    mavlink_signing_stream_t stream[MAVLINK_MAX_SIGNING_STREAMS];
};

/// Parser status of one channel.
struct mavlink_status_t {
    uint8_t msg_received;
    uint8_t buffer_overrun;
    uint8_t parse_error;
    mavlink_parse_state_t parse_state;
    uint8_t packet_idx;
    uint8_t current_rx_seq;
    uint8_t current_tx_seq;
    uint16_t packet_rx_success_count;
    uint16_t packet_rx_drop_count;
    uint8_t flags;
    uint8_t signature_wait;
    mavlink_signing_t *signing;
    mavlink_signing_streams_t *signing_streams;
};

// ---- X.25 checksum (MAVLink CRC-16) ----

#define X25_INIT_CRC 0xffff

static inline void crc_accumulate(uint8_t data, uint16_t *crcAccum)
{
    uint8_t tmp = static_cast<uint8_t>(data ^ static_cast<uint8_t>(*crcAccum & 0xff));
    tmp = static_cast<uint8_t>(tmp ^ (tmp << 4));
    *crcAccum = static_cast<uint16_t>((*crcAccum >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

static inline void crc_init(uint16_t *crcAccum)
{
    *crcAccum = X25_INIT_CRC;
}

/// The checksum of a block added to crcAccum, table-driven (the same result as crc_accumulate
/// byte by byte).
uint16_t mavlink_crc_accumulate_block(uint16_t crcAccum, const uint8_t *data, size_t length);

static inline void crc_accumulate_buffer(uint16_t *crcAccum, const char *buffer, uint16_t length)
{
    *crcAccum = mavlink_crc_accumulate_block(*crcAccum, reinterpret_cast<const uint8_t *>(buffer), length);
}

static inline uint16_t crc_calculate(const uint8_t *buffer, uint16_t length)
{
    return mavlink_crc_accumulate_block(X25_INIT_CRC, buffer, length);
}

// ---- channel tables ----

/// The status of channel 0 to 63; any other number logs "Invalid Channel Number:" and gives null.
mavlink_status_t *mavlink_get_channel_status(uint8_t chan);
/// The receive buffer of channel 0 to 63; any other number gives null.
mavlink_message_t *mavlink_get_channel_buffer(uint8_t chan);
/// Puts a channel back to its start: parser idle, counters cleared, no signing.
void mavlink_reset_channel_status(uint8_t chan);

// ---- parsing ----

/// Feeds one byte to the parser of rxmsg/status. r_message and r_mavlink_status may be null.
uint8_t mavlink_frame_char_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, uint8_t c,
                                  mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);
/// Per-channel parser entry; bad-checksum and bad-signature frames count as parse errors and give 0.
uint8_t mavlink_parse_char(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);
/// As mavlink_parse_char, but a rejected frame gives its result (MAVLINK_FRAMING_BAD_CRC or
/// MAVLINK_FRAMING_BAD_SIGNATURE, with the rejected message in r_message) instead of 0, for
/// receivers that show signing failures. The channel is reset and counts the error either way.
uint8_t mavlink_parse_char_framing(uint8_t chan, uint8_t c, mavlink_message_t *r_message, mavlink_status_t *r_mavlink_status);

// ---- bulk parsing ----

/// Parses bytes until a frame ends or the bytes run out, with the results of feeding the same
/// bytes one by one to mavlink_parse_char_framing on this receive buffer and status: signatures
/// are checked, a rejected frame counts a parse error and resets the parser, and a 0xFD that
/// ends a rejected frame starts the next one. Returns the number of bytes taken; *framing is
/// the result of the frame that ended with the last byte taken, MAVLINK_FRAMING_INCOMPLETE when
/// the bytes ran out first. An accepted frame is rxmsg itself (valid until the parser is fed
/// again); a rejected one is copied to r_rejected when given (after a bad checksum, with the
/// received checksum).
size_t mavlink_frame_buffer_next(mavlink_message_t *rxmsg, mavlink_status_t *status, const uint8_t *data, size_t length,
                                 uint8_t *framing, mavlink_message_t *r_rejected);

/// Parses a whole buffer and hands every frame that ends in it to
/// onFrame(uint8_t framing, const mavlink_message_t &message) -> bool, in order: accepted frames
/// (MAVLINK_FRAMING_OK) and rejected ones (MAVLINK_FRAMING_BAD_CRC, _BAD_SIGNATURE). A frame that
/// is not complete at the end waits in the parser for the next buffer. onFrame returns false
/// to stop; the result is the number of bytes parsed.
template<typename OnFrame>
size_t mavlink_parse_buffer(mavlink_message_t *rxmsg, mavlink_status_t *status, const uint8_t *data, size_t length, OnFrame &&onFrame)
{
    mavlink_message_t rejected;
    size_t offset = 0;
    while (offset < length) {
        uint8_t framing = MAVLINK_FRAMING_INCOMPLETE;
        offset += mavlink_frame_buffer_next(rxmsg, status, data + offset, length - offset, &framing, &rejected);
        if (framing == MAVLINK_FRAMING_INCOMPLETE) {
            break;
        }
        if (!onFrame(framing, framing == MAVLINK_FRAMING_OK ? static_cast<const mavlink_message_t &>(*rxmsg) : rejected)) {
            break;
        }
    }
    return offset;
}

/// mavlink_parse_buffer on a channel's receive buffer and status (nothing for an invalid channel).
template<typename OnFrame>
size_t mavlink_parse_buffer_chan(uint8_t chan, const uint8_t *data, size_t length, OnFrame &&onFrame)
{
    mavlink_status_t *status = mavlink_get_channel_status(chan);
    if (!status) {
        return 0;
    }
    return mavlink_parse_buffer(mavlink_get_channel_buffer(chan), status, data, length, std::forward<OnFrame>(onFrame));
}

// ---- framing ----

/// Packs the frame header of msg (start marker included) into buf (at least 17 bytes).
/// Returns 10, 13, 14 or 17 (MAVLink 2), 6 (MAVLink 1) or 0 when MAVLink 1 cannot carry msg.
uint8_t MAVLinkFrameHeaderPack(uint8_t *buf, const mavlink_message_t *msg);

/// Completes a packed message: header fields, checksum and (on a signing channel) signature.
/// Returns the frame length, 0 when the message cannot be sent on the channel.
uint16_t mavlink_finalize_message_buffer(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id,
                                         mavlink_status_t *status, uint8_t min_length, uint8_t length,
                                         uint8_t crc_extra, uint32_t target_system = 0);
uint16_t mavlink_finalize_message_chan(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id,
                                       uint8_t chan, uint8_t min_length, uint8_t length, uint8_t crc_extra,
                                       uint32_t target_system = 0);
uint16_t mavlink_finalize_message(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id,
                                  uint8_t min_length, uint8_t length, uint8_t crc_extra,
                                  uint32_t target_system = 0);

/// Writes the frame bytes of a finalised or received message into buf (MAVLINK_MAX_PACKET_LEN bytes).
uint16_t mavlink_msg_to_send_buffer(uint8_t *buf, const mavlink_message_t *msg);
/// The number of bytes mavlink_msg_to_send_buffer writes for msg.
uint16_t mavlink_msg_get_send_buffer_length(const mavlink_message_t *msg);

/// Trailing-zero trimmed length of a MAVLink 2 payload (at least 1).
uint8_t mavlink_trim_payload_length(const char *payload, uint8_t length);

/// Checksum over the header bytes after the start marker (as MAVLinkFrameHeaderPack packs
/// them), the payload and the message's CRC_EXTRA (0 for an unknown id).
uint16_t mavlink_compute_message_checksum(const mavlink_message_t *msg);

// ---- targets ----

/// Target system of a message: the extended target with flag 0x04, else the payload's
/// target_system field when the message has one within len, else 0.
uint32_t mavlink_msg_target_system(const mavlink_message_t *msg);
/// Target component from the payload when the message has one within len, else 0.
uint8_t mavlink_msg_target_component(const mavlink_message_t *msg);
/// Whether a message is addressed to the station with this system id and component id.
bool mavlink_msg_is_addressed_to(const mavlink_message_t *msg, uint32_t ownSystemId, uint8_t ownComponentId = 190);

// ---- signing hooks (implemented with the signing primitives) ----

/// Signs a frame being finalised when signing has the sign-outgoing flag; returns the
/// signature length written (13) or 0. The caller holds the record's lock.
uint8_t mavlink_sign_packet(mavlink_signing_t *signing, uint8_t signature[MAVLINK_SIGNATURE_BLOCK_LEN],
                            const uint8_t *header, uint8_t header_len, const uint8_t *packet,
                            uint8_t packet_len, const uint8_t crc[2]);
/// Checks a received signed frame; true when the channel has no signing record. The caller
/// holds the record's lock.
bool mavlink_signature_check(mavlink_signing_t *signing, mavlink_signing_streams_t *signing_streams,
                             const mavlink_message_t *msg);
