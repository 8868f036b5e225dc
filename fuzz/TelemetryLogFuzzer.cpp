// libFuzzer target: a telemetry log (.tlog) read as a replay reads it: records of an 8-byte
// big-endian timestamp followed by one MAVLink frame, parsed byte by byte until each frame is
// complete; every message found is serialised again and must parse back unchanged.

#include "FuzzSupport.h"
#include "MAVLinkLib.h"

#include <cstdlib>

namespace {

constexpr uint8_t logChannel = 60;
constexpr uint8_t checkChannel = 61;

void checkRoundTrip(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    mavlink_reset_channel_status(checkChannel);
    mavlink_message_t again {};
    mavlink_status_t status {};
    int complete = 0;
    for (uint16_t i = 0; i < length; ++i) {
        complete += mavlink_parse_char(checkChannel, buffer[i], &again, &status) == MAVLINK_FRAMING_OK ? 1 : 0;
    }
    if (complete != 1 || again.msgid != message.msgid || again.len != message.len) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mavlink_reset_channel_status(logChannel);
    size_t offset = 0;
    quint64 lastTimestamp = 0;
    while (offset + 8 <= size) {
        quint64 timestamp = 0;
        for (int i = 0; i < 8; ++i) {
            timestamp = (timestamp << 8) | data[offset + i];
        }
        offset += 8;
        lastTimestamp = timestamp > lastTimestamp ? timestamp : lastTimestamp;
        mavlink_message_t message {};
        mavlink_status_t status {};
        bool found = false;
        while (offset < size && !found) {
            const uint8_t result = mavlink_parse_char(logChannel, data[offset++], &message, &status);
            if (result == MAVLINK_FRAMING_OK) {
                checkRoundTrip(message);
                found = true;
            }
        }
    }
    return 0;
}
