#pragma once

// A transfer's next step decided and sent on the thread that reads its answer off the socket
// (a link's worker), so that it leaves while the GUI thread is still busy with the frames before
// it, the display or its timers. A receiver that drives a transfer hands the link a rule that
// decides from the frame and from a state the rule keeps itself, guarded for use from the reading
// thread; it returns the bytes of the next step, or nothing. The rule notes what it sent where
// the receiver finds it: every frame still goes the usual way afterwards, and the receiver there
// takes in what was sent (timers, sequence numbers) instead of sending it again.
//
// The frames offered are those LinkEarlyAnswers offers: whole unsigned MAVLink 2 frames of a
// transfer's answer with a good checksum, up to the first frame that is not whole and sound.
// A file burst's packets before its end are not offered (they are never answered); a rule that
// needs to follow them (to know what the burst left out) asks to be shown them as they are read.
//
// A step whose send failed was not sent: the rules that returned it are told (their unsent
// function), and forget what they noted of it, so the receiver sends the step itself when it
// takes the answer in (or its timer asks again) instead of waiting for an answer to nothing.
//
// A step that follows a silence rather than a frame (the end of a protocol's wait, its timer
// kept by the rule from the frames it reads) is asked for by time: the reading thread calls the
// rule's due function when the rule's time has come, and sends what it returns.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class LinkWorkerAnswers
{
public:
    /// Reading thread: the bytes to send for the message (empty: not answered).
    using Answer = std::function<QByteArray(const mavlink_message_t &message)>;
    /// Reading thread: a datagram that is one file burst packet before the burst's end, as read
    /// (its checksum not checked).
    using BurstPacketSeen = std::function<void(const char *data, qsizetype size)>;
    /// Reading thread: the bytes to send at `nowNs` (UDPSender's steady clock; empty: nothing
    /// yet) and, in `nextDueNs`, when to ask again (-1: no more).
    using Due = std::function<QByteArray(qint64 nowNs, qint64 &nextDueNs)>;
    /// Reading thread: the bytes the rule returned last (from its answer or its due function)
    /// were not sent; what it noted of them is forgotten.
    using Unsent = std::function<void()>;

    /// Any thread: the owner's rule, replacing one it set before; `seen` (may be empty) is shown
    /// the burst packets the rules are not offered; `due` (may be empty) sends by time; `unsent`
    /// (may be empty) is told of a send that failed.
    void set(const void *owner, Answer answer, BurstPacketSeen seen = {}, Due due = {}, Unsent unsent = {});
    void clear(const void *owner);
    bool isEmpty() const { return _count.load(std::memory_order_acquire) == 0; }
    bool followsBurstPackets() const { return _followers.load(std::memory_order_acquire) > 0; }
    bool hasDue() const { return _timed.load(std::memory_order_acquire) > 0; }

    /// Reading thread: the bytes the rules send for the frames of one received datagram, one
    /// after another (empty: none answered). A rule may not set or clear rules.
    QByteArray offer(const char *data, qsizetype size);
    /// Reading thread: shows a burst packet before the burst's end to the rules that follow them.
    void showBurstPacket(const char *data, qsizetype size);
    /// Reading thread: what the rules' due functions send at `nowNs`, one after another, and the
    /// earliest time one of them asks again (-1: none).
    QByteArray runDue(qint64 nowNs, qint64 &nextDueNs);
    /// Reading thread: what the last offer or runDue returned could not be sent: each rule that
    /// returned a part of it (and is still set) is told, the last one first.
    void notSent();

private:
    struct Rule {
        const void *owner = nullptr;
        std::shared_ptr<Answer> answer;
        std::shared_ptr<BurstPacketSeen> seen;
        std::shared_ptr<Due> due;
        std::shared_ptr<Unsent> unsent;
    };
    void _countLocked();
    mutable QMutex _mutex;
    std::vector<Rule> _rules;
    /// The rules that returned a part of the last offer or runDue, in order (reading thread).
    std::vector<std::shared_ptr<Unsent>> _lastAnswered;
    std::atomic<int> _count{0};
    std::atomic<int> _followers{0};
    std::atomic<int> _timed{0};
};
