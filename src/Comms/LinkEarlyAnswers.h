#pragma once

// The next step of a request/answer transfer sent the moment its answer is read off the socket,
// before the answer waits behind the rest of the received bytes and goes the whole way of a
// received message (parser, protocol, vehicle intake). A receiver that drives a transfer hands
// the link a rule: a function of the decoded answer that sends the next step when the answer is
// the one it waits for, and tells whether it did. Every frame still goes the usual way
// afterwards; the receiver then knows the frame was answered already and sends nothing again.
//
// Only whole unsigned MAVLink 2 frames of a transfer's answer with a good checksum are offered,
// up to the first frame of the datagram that is not whole and sound: a frame the usual path might
// refuse for its signature, or read differently, is never answered early.

#include "MAVLinkLib.h"

#include <QtCore/QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class LinkEarlyAnswers
{
public:
    /// True when the rule answered the message (it sent the transfer's next step).
    using Answer = std::function<bool(const mavlink_message_t &message)>;

    /// What tells a frame answered early when it later comes the usual way.
    struct FrameKey {
        uint32_t msgid = 0;
        uint16_t checksum = 0;
        uint32_t sysid = 0;
        uint8_t compid = 0;
        uint8_t seq = 0;
        bool operator==(const FrameKey &) const = default;
        static FrameKey of(const mavlink_message_t &message) { return {message.msgid, message.checksum, message.sysid, message.compid, message.seq}; }
    };

    /// The owner's rule, replacing one it set before.
    void set(const void *owner, Answer answer);
    void clear(const void *owner);
    bool isEmpty() const { return _rules.empty(); }

    /// Offers each frame of one received datagram to the rules (the first that answers takes
    /// it); the number of frames answered. A rule may set or clear rules while it runs.
    int offer(const char *data, qsizetype size);

    /// Hands each whole unsigned MAVLink 2 transfer answer of one datagram with a good checksum
    /// to `take`, up to the first frame that is not whole and sound; the number `take` accepted.
    static int forEachAnswer(const char *data, qsizetype size, const std::function<bool(const mavlink_message_t &message)> &take);

private:
    struct Rule {
        const void *owner = nullptr;
        std::shared_ptr<Answer> answer;
    };
    std::vector<Rule> _rules;
};
