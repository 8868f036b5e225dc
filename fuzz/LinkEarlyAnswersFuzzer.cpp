// libFuzzer target for the early answers of a link: the frames of a received datagram that it
// hands to a transfer's rule. It must stay within the bytes, and every frame it hands on must be
// one the full MAVLink parser finds in the same bytes (same sender, sequence, message and
// payload), a transfer's answer, unsigned, in the order of the datagram.

#include "LinkEarlyAnswers.h"
#include "MAVLinkFrameKinds.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool sameFrame(const mavlink_message_t &a, const mavlink_message_t &b)
{
    return (a.msgid == b.msgid) && (a.sysid == b.sysid) && (a.compid == b.compid) && (a.seq == b.seq) && (a.len == b.len)
           && (std::memcmp(_MAV_PAYLOAD(&a), _MAV_PAYLOAD(&b), a.len) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size: any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<mavlink_message_t> offered;
    LinkEarlyAnswers answers;
    int owner = 0;
    answers.set(&owner, [&offered](const mavlink_message_t &message) {
        offered.push_back(message);
        return (message.seq % 2) == 0;
    });
    const int answered = answers.offer(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    int even = 0;
    for (const mavlink_message_t &message : offered) {
        even += ((message.seq % 2) == 0) ? 1 : 0;
    }
    check(answered == even);
    if (offered.empty()) {
        return 0;
    }

    std::vector<mavlink_message_t> parsed;
    mavlink_status_t status{};
    mavlink_message_t buffer{};
    for (const uint8_t byte : bytes) {
        mavlink_message_t message;
        if (mavlink_frame_char_buffer(&buffer, &status, byte, &message, &status) == MAVLINK_FRAMING_OK) {
            parsed.push_back(message);
        }
    }
    size_t next = 0;
    for (const mavlink_message_t &message : offered) {
        check(MAVLinkFrameKinds::isTransferAnswer(message.msgid));
        check((message.incompat_flags & MAVLINK_IFLAG_SIGNED) == 0);
        while ((next < parsed.size()) && !sameFrame(parsed[next], message)) {
            ++next;
        }
        check(next < parsed.size());
        ++next;
    }
    return 0;
}
