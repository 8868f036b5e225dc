#pragma once

// Small helpers the generated per-message functions are built from. Payloads are copied with
// memcpy in wire order (little-endian host).

#include "MAVLinkFrame.h"
#include "MAVLinkTables.h"

#include <cstring>

/// The 8-bit target system field of a payload holds at most 255; the full id travels in the
/// frame's extended target.
static inline uint8_t mavlink_payload_target_system(uint32_t target_system)
{
    return target_system > 255 ? 255 : static_cast<uint8_t>(target_system);
}

/// The decoded 8-bit target system of a frame: the extended target (capped at 255) when the
/// frame carries one, else the payload's value.
static inline uint8_t mavlink_decoded_target_system(const mavlink_message_t *msg, uint8_t payloadValue)
{
    if (msg->incompat_flags & MAVLINK_IFLAG_TARGET32) {
        return mavlink_payload_target_system(msg->ext_target_system);
    }
    return payloadValue;
}

template<typename T>
static inline void mavlink_copy_array(T *dst, const T *src, unsigned int count)
{
    if (src) {
        std::memcpy(dst, src, sizeof(T) * count);
    } else {
        std::memset(dst, 0, sizeof(T) * count);
    }
}

/// Copies a text into a fixed char field: stops at the terminating zero, zero-fills the rest.
static inline void mavlink_copy_char_array(char *dst, const char *src, unsigned int count)
{
    unsigned int i = 0;
    if (src) {
        for (; i < count && src[i] != '\0'; ++i) {
            dst[i] = src[i];
        }
    }
    for (; i < count; ++i) {
        dst[i] = '\0';
    }
}

template<typename T>
static inline T mavlink_get_payload_field(const mavlink_message_t *msg, unsigned int offset)
{
    T value;
    std::memcpy(&value, _MAV_PAYLOAD(msg) + offset, sizeof(T));
    return value;
}

template<typename T>
static inline uint16_t mavlink_get_payload_array(const mavlink_message_t *msg, T *dst, unsigned int count, unsigned int offset)
{
    std::memcpy(dst, _MAV_PAYLOAD(msg) + offset, sizeof(T) * count);
    return static_cast<uint16_t>(count);
}

/// Copies a received payload into a zeroed record of the message's full length.
static inline void mavlink_decode_payload(const mavlink_message_t *msg, void *record, uint8_t length)
{
    const uint8_t n = msg->len < length ? msg->len : length;
    std::memset(record, 0, length);
    std::memcpy(record, _MAV_PAYLOAD(msg), n);
}

/// Copies a packed payload into msg and finalises it on a channel (see mavlink_finalize_message_buffer).
uint16_t mavlink_finalize_payload_chan(mavlink_message_t *msg, uint32_t system_id, uint8_t component_id, uint8_t chan,
                                       uint32_t msgid, const void *payload, uint8_t min_length, uint8_t length,
                                       uint8_t crc_extra, uint32_t target_system = 0);
