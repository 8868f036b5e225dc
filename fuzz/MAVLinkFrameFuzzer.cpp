// libFuzzer target for the MAVLink frame layer: the input is parsed byte by byte on plain,
// signing and MAVLink 1 channels; every accepted message is serialised again and must parse
// back to the same bytes; the bulk entry parses the same input (whole and cut into pieces) and
// must hand out the same frames and leave the same parser state as the per-byte entry; the
// input also drives the finaliser with random ids and payloads.

#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "SigningChannel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace MAVLinkFrameFuzzer {

constexpr uint8_t plainChannel = 50;
constexpr uint8_t radioRuleChannel = 51;
constexpr uint8_t handshakeChannel = 52;
constexpr uint8_t mavlink1Channel = 53;
constexpr uint8_t checkChannel = 54;
constexpr uint8_t signingSendChannel = 55;
constexpr uint8_t bulkPlainChannel = 56;
constexpr uint8_t bulkRadioRuleChannel = 57;
constexpr uint8_t bulkHandshakeChannel = 58;

SigningChannel &signingChannel(int index)
{
    static SigningChannel channels[6];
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
    for (uint8_t chan : {plainChannel, radioRuleChannel, handshakeChannel, mavlink1Channel, checkChannel, signingSendChannel,
                         bulkPlainChannel, bulkRadioRuleChannel, bulkHandshakeChannel}) {
        mavlink_reset_channel_status(chan);
        std::memset(mavlink_get_channel_buffer(chan), 0, sizeof(mavlink_message_t));
    }
    signingChannel(0).init(radioRuleChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("a"), false);
    signingChannel(1).init(handshakeChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("b"), false);
    signingChannel(2).init(signingSendChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("c"), true);
    signingChannel(3).init(bulkRadioRuleChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("a"), false);
    signingChannel(4).init(bulkHandshakeChannel, QByteArrayView(key, 32), MAVLinkSigning::acceptUnsignedHandshake, 0, QStringLiteral("b"), false);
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

/// One frame as a parser hands it out: where it ended, its result and the message.
struct Frame {
    size_t end;
    uint8_t framing;
    mavlink_message_t message;
};

std::vector<Frame> &perByteFrames()
{
    static std::vector<Frame> frames;
    return frames;
}

void parseOn(uint8_t chan, const uint8_t *data, size_t size, std::vector<Frame> *frames = nullptr)
{
    for (size_t i = 0; i < size; ++i) {
        mavlink_message_t message;
        mavlink_status_t status;
        std::memset(&message, 0, sizeof(message));
        const uint8_t result = mavlink_parse_char_framing(chan, data[i], &message, &status);
        check(result <= MAVLINK_FRAMING_BAD_SIGNATURE);
        if (result == MAVLINK_FRAMING_OK) {
            checkRoundTrip(message);
        }
        if (frames && result != MAVLINK_FRAMING_INCOMPLETE) {
            frames->push_back(Frame{i, result, message});
        }
    }
}

// The bulk entry on another channel set up alike, fed in pieces: the same frames at the same
// positions, the same messages (a bad-checksum frame: its length and received checksum, the
// parts the per-byte entry fills in) and the same parser state afterwards.
void checkBulkAgainst(uint8_t perByteChannel, uint8_t bulkChannel, const uint8_t *data, size_t size, size_t pieceLength)
{
    const std::vector<Frame> &expected = perByteFrames();
    mavlink_message_t *buffer = mavlink_get_channel_buffer(bulkChannel);
    mavlink_status_t *status = mavlink_get_channel_status(bulkChannel);
    size_t index = 0;
    size_t position = 0;
    while (position < size) {
        const size_t pieceEnd = std::min(size, position + pieceLength);
        while (position < pieceEnd) {
            Frame frame;
            std::memset(&frame.message, 0, sizeof(frame.message));
            const size_t taken = mavlink_frame_buffer_next(buffer, status, data + position, pieceEnd - position, &frame.framing, &frame.message);
            check(taken > 0 && taken <= pieceEnd - position);
            position += taken;
            if (frame.framing == MAVLINK_FRAMING_INCOMPLETE) {
                check(position == pieceEnd);
                break;
            }
            check(index < expected.size());
            const Frame &want = expected[index++];
            check(want.framing == frame.framing && want.end == position - 1);
            const mavlink_message_t &got = frame.framing == MAVLINK_FRAMING_OK ? *buffer : frame.message;
            if (frame.framing == MAVLINK_FRAMING_BAD_CRC) {
                check(want.message.len == got.len && want.message.checksum == got.checksum);
            } else {
                check(std::memcmp(&want.message, &got, sizeof(mavlink_message_t)) == 0);
            }
        }
    }
    check(index == expected.size());
    const mavlink_status_t *a = mavlink_get_channel_status(perByteChannel);
    check(a->msg_received == status->msg_received && a->parse_error == status->parse_error && a->parse_state == status->parse_state
          && a->packet_idx == status->packet_idx && a->current_rx_seq == status->current_rx_seq
          && a->packet_rx_success_count == status->packet_rx_success_count && a->packet_rx_drop_count == status->packet_rx_drop_count
          && a->flags == status->flags && a->signature_wait == status->signature_wait);
    check(std::memcmp(mavlink_get_channel_buffer(perByteChannel), buffer, sizeof(mavlink_message_t)) == 0);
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
    // The first byte chooses the pieces the bulk entry gets: all at once, or cut every n bytes.
    const size_t pieceLength = (size > 0 && data[0] < 64) ? size_t(data[0]) + 1 : (size > 0 ? size : 1);
    const struct {
        uint8_t perByte;
        uint8_t bulk;
    } pairs[] = {{plainChannel, bulkPlainChannel}, {radioRuleChannel, bulkRadioRuleChannel}, {handshakeChannel, bulkHandshakeChannel}};
    for (const auto &pair : pairs) {
        perByteFrames().clear();
        parseOn(pair.perByte, data, size, &perByteFrames());
        checkBulkAgainst(pair.perByte, pair.bulk, data, size, pieceLength);
    }
    parseOn(mavlink1Channel, data, size);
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
