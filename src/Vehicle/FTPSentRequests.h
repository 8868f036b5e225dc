#pragma once

#include "MOXMAVLink.h"

#include <deque>
#include <optional>

// The requests a rule of the link's reading thread sent, each under the reply it answered, kept
// until the FTP manager reaches that reply and takes the request as its own step. Not locked:
// the rule that holds it guards it with its own lock.
class FTPSentRequests
{
public:
    void record(uint16_t replySeqNumber, uint32_t replyOffset, const MavlinkFTP::Request &request)
    {
        _sent.push_back(Sent{replySeqNumber, replyOffset, request});
        ++_recorded;
    }

    // The request sent for that reply, and every one noted before it dropped; nothing when none
    // was sent for it.
    std::optional<MavlinkFTP::Request> take(uint16_t replySeqNumber, uint32_t replyOffset)
    {
        for (auto it = _sent.begin(); it != _sent.end(); ++it) {
            if ((it->replySeqNumber == replySeqNumber) && (it->replyOffset == replyOffset)) {
                const MavlinkFTP::Request request = it->request;
                (void) _sent.erase(_sent.begin(), it + 1);
                return request;
            }
        }
        return std::nullopt;
    }

    // The request noted last is forgotten (it was not sent after all), and no longer counted.
    void dropLast()
    {
        if (!_sent.empty()) {
            _sent.pop_back();
            --_recorded;
        }
    }

    size_t size() const { return _sent.size(); }
    // Forgets the notes; the count of requests sent stays.
    void clear() { _sent.clear(); }
    // Requests noted since this was made, less those dropped as not sent.
    int recorded() const { return _recorded; }

private:
    struct Sent {
        uint16_t replySeqNumber = 0;
        uint32_t replyOffset = 0;
        MavlinkFTP::Request request{};
    };
    std::deque<Sent> _sent;
    int _recorded = 0;
};
