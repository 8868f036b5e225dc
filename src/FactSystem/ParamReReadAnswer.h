#pragma once

#include <optional>

// Parameters lost from a list read again by index, the next read sent on the link's reading
// thread the moment the answer to one in flight is read (a LinkWorkerAnswers rule), while the
// GUI thread may still be busy with the answers before it. The manager keeps the plan the rule
// follows: the reads in flight and the next ones to ask, in the order it would ask them itself.
// A read sent by the rule is noted; the manager takes the notes in (retry counts, reads in
// flight) whenever it looks at the re-reads, under the rule's lock, so the two never ask for
// the same index twice. The answered values reach the manager only as the transfer pauses: the
// rule asks the manager for the next reads (a queued call) while it still has many in hand, so
// that it does not run out and wait for the GUI thread.
//
// The rule also ends the manager's wait for missing values on the reading thread: it keeps the
// wait's time from the last PARAM_VALUE it read (or the manager's own start of the wait, when
// later), and when the wait is over sends the reads the manager planned for its end. The
// manager takes them in as the end of that wait, and its own timer, which follows the values
// it has taken in, finds the wait over already.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPair>

#include <atomic>
#include <functional>
#include <vector>

class ParamReReadAnswer
{
public:
    using Entry = QPair<int, int>;  ///< component, index
    /// Whom the rule answers, and how its reads are sent.
    struct Ids {
        uint32_t vehicleId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
        int waitMs = -1;  ///< the wait after the last value before its end's reads (-1: not ended here)
        /// Reading thread, under the rule's lock: the planned reads ran down to lowPlanned while
        /// the manager has more to plan; told once until the next exchange. It asks the manager
        /// for a fresh plan (a queued call) without waiting for the answered values to reach it:
        /// those wait like telemetry until the transfer pauses.
        std::function<void()> runningLow;
    };
    /// The manager's re-reads, as the rule follows them.
    struct Plan {
        QList<Entry> inFlight;
        QList<Entry> next;
        bool more = false;  ///< more reads are left to plan than `next` holds
        int ignoredComponent = -1;  ///< a component whose answers are not answered (-1: none)
        /// The reads the wait's end sends (everything in flight then counts as unanswered), and
        /// the next ones to ask as their answers are read; none: the manager ends the wait.
        QList<Entry> atWaitEnd;
        QList<Entry> nextAfterWaitEnd;
        bool moreAfterWaitEnd = false;
        qint64 waitStartedNs = 0;  ///< when the manager last started its wait (nowNs)
    };
    /// A read sent for an answer.
    struct Sent {
        Entry answered;
        Entry asked;
        int waitEnd = 0;  ///< sent at the end of a wait: the count of wait ends so far (0: for an answer)
    };
    /// At most this many next reads are planned ahead; a plan of more (the manager plans one
    /// more to tell that more are left) is cut to it.
    static constexpr int maxPlanned = 256;
    /// The plan is asked to be topped up when this few of its next reads are left: at each 64th
    /// read, with the rest in hand for the time the GUI thread takes to come to it (a frame
    /// drawn, a batch of values taken in).
    static constexpr int lowPlanned = maxPlanned - 64;

    /// GUI thread: answers of vehicle `ids.vehicleId` are answered (the plan starts empty).
    void arm(const Ids &ids);
    void disarm();

    /// GUI thread: `update` takes in the reads sent since the last call and fills the plan anew
    /// (it may send reads itself meanwhile: the rule waits for it).
    void exchange(const std::function<void(const std::vector<Sent> &sent, Plan &plan)> &update);

    /// Reading thread: the next planned read when `message` answers a read in flight; empty
    /// otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// Reading thread: at the wait's end, the reads planned for it (empty: none, or not yet);
    /// `nextDueNs`: when to ask again.
    QByteArray due(qint64 nowNs, qint64 &nextDueNs);

    /// Any thread: reads were sent since the last exchange (the manager has notes to take in).
    bool hasNotes() const { return _notes.load(std::memory_order_acquire); }

    /// Reads sent for answers since the rule was made.
    int sentCount() const;
    /// Reading thread: the read answer() returned last could not be sent. Its note is forgotten
    /// and it leaves the rule's plan, so the manager asks for that index itself (and only it).
    /// The reads of a wait's end that could not be sent go out again at the next one.
    void unsent();
    /// Reads sent at a wait's end since the rule was made.
    int waitEndCount() const;

    /// The clock of the waits (steady, nanoseconds), the one links keep their times in.
    static qint64 nowNs();

private:
    mutable QMutex _mutex;
    bool _armed = false;
    Ids _ids;
    Plan _plan;
    std::vector<Sent> _sent;
    std::atomic<bool> _notes{false};
    int _sentCount = 0;
    qint64 _lastHeardNs = 0;  ///< the last value of the vehicle read
    int _waitEnds = 0;
    int _waitEndReads = 0;
    bool _lowTold = false;  ///< runningLow was called since the last exchange or wait end

    void _appendRead(QByteArray &bytes, const Entry &asked) const;
    void _tellIfRunningLow();

    /// The read answer() returned last, until the manager takes its note in or the next one.
    std::optional<Sent> _lastAnswerRead;
};
