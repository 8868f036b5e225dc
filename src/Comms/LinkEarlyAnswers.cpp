/*
 * Walks the frames of a received datagram and offers the transfer answers among them to the rules
 * until one takes the frame. offer() passes its search through the rules as the callback of
 * forEachAnswer(), which rebuilds each message directly from the bytes. The rule list has no lock,
 * so set(), clear() and offer() belong on one thread.
 */
#include "LinkEarlyAnswers.h"

#include "MAVLinkFrameKinds.h"

#include <algorithm>
#include <cstring>

void LinkEarlyAnswers::set(const void *owner, Answer answer)
{
    auto shared = std::make_shared<Answer>(std::move(answer));
    for (Rule &rule : _rules) {
        if (rule.owner == owner) {
            // Replacing in place keeps the owner's position in the offering order; a running old
            // rule lives on through offer()'s handle.
            rule.answer = std::move(shared);
            return;
        }
    }
    _rules.push_back(Rule{owner, std::move(shared)});
}

void LinkEarlyAnswers::clear(const void *owner)
{
    std::erase_if(_rules, [owner](const Rule &rule) { return rule.owner == owner; });
}

int LinkEarlyAnswers::offer(const char *data, qsizetype size)
{
    if (_rules.empty()) {
        return 0;
    }
    return forEachAnswer(data, size, [this](const mavlink_message_t &message) {
        // A copy of each rule's handle: a rule may change the rules while it runs.
        for (size_t i = 0; i < _rules.size(); ++i) {
            const std::shared_ptr<Answer> answer = _rules[i].answer;
            if ((*answer)(message)) {
                return true;
            }
        }
        return false;
    });
}

int LinkEarlyAnswers::forEachAnswer(const char *data, qsizetype size, const std::function<bool(const mavlink_message_t &message)> &take)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    int answered = 0;
    qsizetype offset = 0;
    while (offset < size) {
        const std::optional<MAVLinkFrameKinds::FrameHeader> header = MAVLinkFrameKinds::readFrameHeader(bytes + offset, size - offset);
        // With 20 bytes left, a 30-byte frame ends the walk unread.
        if (!header || (header->frameBytes > size - offset)) {
            break;
        }
        const uint8_t *frame = bytes + offset;
        // Advancing before the checks lets the continue below move on to the next frame.
        offset += header->frameBytes;
        // The walk ends at the first frame the station's parser would not take as it stands (it
        // would look for a frame start inside it): beyond it the two could see different frames.
        if (!header->plainAddressing || !MAVLinkFrameKinds::hasGoodChecksum(frame, *header)) {
            break;
        }
        if (!header->mavlink2 || header->isSigned || !MAVLinkFrameKinds::isTransferAnswer(header->msgid)) {
            continue;
        }
        mavlink_message_t message;
        // MAVLink 2 drops trailing zero bytes from payloads, so fields beyond the received length
        // must read as zero.
        std::memset(&message, 0, sizeof(message));
        message.magic = MAVLINK_STX;
        message.len = header->payloadLength;
        message.incompat_flags = frame[2];
        message.compat_flags = frame[3];
        message.seq = frame[4];
        message.sysid = header->sysid;
        message.compid = header->compid;
        message.msgid = header->msgid;
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), frame + header->payloadStart, header->payloadLength);
        const qsizetype checksumAt = header->payloadStart + header->payloadLength;
        // The low byte comes first: 0x34, 0x12 gives 0x1234.
        message.checksum = uint16_t(frame[checksumAt] | (uint16_t(frame[checksumAt + 1]) << 8));
        if (take(message)) {
            ++answered;
        }
    }
    return answered;
}
