// libFuzzer target for the MAVLink inspector's field decoder. The input picks a message of the
// generated tables (or any id), a received payload length and the payload bytes, as any vehicle on
// any link may send them; the instance value and every field and array element are decoded. Every
// read must stay inside the zero-extended payload (the address sanitizer watches), and a char
// array never yields more UTF-16 units than its array has bytes (bytes that are not UTF-8 become
// one replacement character each).

#include "MAVLinkFieldDecoder.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    size_t count = 0;
    const mavlink_message_info_t *infos = mavlink_get_message_infos(&count);
    const uint32_t selector = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) | (static_cast<uint32_t>(data[2]) << 16);

    mavlink_message_t message{};
    // Mostly known messages, sometimes a raw id.
    message.msgid = ((selector & 0x800000u) == 0u && count > 0) ? infos[selector % count].msgid : (selector & 0xFFFFFFu);
    message.sysid = 1;
    message.compid = 1;
    message.len = data[3];
    const size_t payloadBytes = std::min<size_t>({size - 4, static_cast<size_t>(message.len), static_cast<size_t>(MAVLINK_MAX_PAYLOAD_LEN)});
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), data + 4, payloadBytes);
    // Bytes past what the input gave are whatever the link left there; the decoder must not care.
    std::memset(_MAV_PAYLOAD_NON_CONST(&message) + payloadBytes, 0xA5, MAVLINK_MAX_PAYLOAD_LEN - payloadBytes);

    (void) MAVLinkFieldDecoder::instanceValue(message);

    const mavlink_message_info_t *info = mavlink_get_message_info_by_id(message.msgid);
    if (!info) {
        return 0;
    }
    const MAVLinkFieldDecoder::Payload payload = MAVLinkFieldDecoder::Payload::fromMessage(message);
    for (unsigned int d = 0; d < info->num_fields; ++d) {
        const mavlink_field_info_t &field = info->fields[d];
        if ((field.array_length > 0) && (field.type != MAVLINK_TYPE_CHAR)) {
            for (unsigned int e = 0; e < field.array_length; ++e) {
                (void) MAVLinkFieldDecoder::decode(message.msgid, field, static_cast<int>(e), payload);
            }
        } else {
            const MAVLinkFieldDecoder::Value value = MAVLinkFieldDecoder::decode(message.msgid, field, -1, payload);
            if ((field.type == MAVLINK_TYPE_CHAR) && (field.array_length > 0)
                && (value.text.size() > static_cast<qsizetype>(field.array_length))) {
                std::abort();
            }
        }
    }
    return 0;
}
