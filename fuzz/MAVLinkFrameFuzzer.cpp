// libFuzzer target for the MAVLink frame layer: the input is parsed byte by byte on plain,
// signing and MAVLink 1 channels; every accepted message is serialised again and must parse
// back to the same bytes; the input also drives the finaliser with random ids and payloads.

#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "SigningChannel.h"

#include <cstdlib>
#include <cstring>

namespace MAVLinkFrameFuzzer {

constexpr uint8_t plainChannel = 50;
constexpr uint8_t radioRuleChannel = 51;
constexpr uint8_t handshakeChannel = 52;
constexpr uint8_t mavlink1Channel = 53;
constexpr uint8_t checkChannel = 54;
constexpr uint8_t signingSendChannel = 55;

SigningChannel &signingChannel(int index)
{
    static SigningChannel channels[3];
    return channels[index];
}

const char key[33] = "fuzzing-key-fuzzing-key-fuzzing!";

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void resetChannels()
{
    for (uint8_t chan : {plainChannel, radioRuleChannel, handshakeChannel, mavlink1Channel, checkChannel, signingSendChannel}) {
        mavlink_reset_channel_status(chan);
    }
    signingChannel(0).init(radioRuleChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("a"), false);
    signingChannel(1).init(handshakeChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("b"), false);
    signingChannel(2).init(signingSendChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("c"), true);
    mavlink_get_channel_status(mavlink1Channel)->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
}

// An accepted message serialises to a frame that parses back to the same bytes.
void checkRoundTrip(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    check(length == mavlink_msg_get_send_buffer_length(&message));
    check(length > 0 && length <= MAVLINK_MAX_PACKET_LEN);
    mavlink_reset_channel_status(checkChannel);
    int accepted = 0;
    mavlink_message_t back;
    for (uint16_t i = 0; i < length; ++i) {
        if (mavlink_parse_char(checkChannel, buffer[i], &back, nullptr) == MAVLINK_FRAMING_OK) {
            ++accepted;
            check(i == length - 1);
        }
    }
    check(accepted == 1);
    uint8_t again[MAVLINK_MAX_PACKET_LEN];
    check(mavlink_msg_to_send_buffer(again, &back) == length);
    check(std::memcmp(buffer, again, length) == 0);

    (void)mavlink_msg_target_system(&message);
    (void)mavlink_msg_target_component(&message);
    (void)mavlink_msg_is_addressed_to(&message, 255);
    const QByteArray plain = MAVLinkSigning::unsignedMessageBytes(message);
    check(plain.size() <= length);
    if (const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(message.msgid)) {
        uint8_t record[256];
        mavlink_decode_payload(&message, record, entry->max_msg_len);
    }
}

void parseOn(uint8_t chan, const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        mavlink_message_t message;
        mavlink_status_t status;
        const uint8_t result = mavlink_parse_char_framing(chan, data[i], &message, &status);
        check(result <= MAVLINK_FRAMING_BAD_SIGNATURE);
        if (result == MAVLINK_FRAMING_OK) {
            checkRoundTrip(message);
        }
    }
}

// Uses the input as ids, flags and payload of messages to finalise; each must parse back.
void finaliseFrom(const uint8_t *data, size_t size)
{
    size_t count = 0;
    const mavlink_msg_entry_t *entries = mavlink_msg_entry_table(&count);
    while (size >= 12) {
        const mavlink_msg_entry_t &entry = entries[(data[0] | (data[1] << 8)) % count];
        uint32_t sysid;
        uint32_t target;
        std::memcpy(&sysid, data + 2, 4);
        std::memcpy(&target, data + 6, 4);
        const uint8_t mode = data[10];
        const uint8_t compid = data[11];
        data += 12;
        size -= 12;
        if (!(mode & 0x01)) {
            sysid &= 0xFF;
        }
        if (!(mode & 0x02)) {
            target &= 0xFF;
        }
        const uint8_t chan = (mode & 0x04) ? mavlink1Channel : ((mode & 0x08) ? signingSendChannel : plainChannel);
        mavlink_message_t message;
        std::memset(&message, 0, sizeof(message));
        const size_t payload = size < entry.max_msg_len ? size : entry.max_msg_len;
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), data, payload);
        data += payload;
        size -= payload;
        message.msgid = entry.msgid;
        const uint16_t length = mavlink_finalize_message_chan(&message, sysid, compid, chan, entry.min_msg_len,
                                                              entry.max_msg_len, entry.crc_extra, target);
        if (length == 0) {
            check(chan == mavlink1Channel);
            continue;
        }
        check(length == mavlink_msg_get_send_buffer_length(&message));
        checkRoundTrip(message);
        if (chan == signingSendChannel) {
            check(MAVLinkSigning::verifySignature(QByteArrayView(key, 32), message));
            check(signingChannel(2).signOutgoingMessage(message));
            check(MAVLinkSigning::verifySignature(QByteArrayView(key, 32), message));
        }
    }
}

} // namespace MAVLinkFrameFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace MAVLinkFrameFuzzer;
    resetChannels();
    for (uint8_t chan : {plainChannel, radioRuleChannel, handshakeChannel, mavlink1Channel}) {
        parseOn(chan, data, size);
    }
    // The direct parser with caller-owned buffers and no out parameters.
    mavlink_message_t rx;
    mavlink_status_t status;
    std::memset(&rx, 0, sizeof(rx));
    std::memset(&status, 0, sizeof(status));
    for (size_t i = 0; i < size; ++i) {
        mavlink_frame_char_buffer(&rx, &status, data[i], nullptr, nullptr);
    }
    finaliseFrom(data, size);
    return 0;
}
