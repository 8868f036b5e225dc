#pragma once

// Parameters lost from a list read again by index, the next read sent on the link's reading
// thread the moment the answer to one in flight is read (a LinkWorkerAnswers rule), while the
// GUI thread may still be busy with the answers before it. The manager keeps the plan the rule
// follows: the reads in flight and the next ones to ask, in the order it would ask them itself.
// A read sent by the rule is noted; the manager takes the notes in (retry counts, reads in
// flight) whenever it looks at the re-reads, under the rule's lock, so the two never ask for
// the same index twice.

#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPair>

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
    };
    /// The manager's re-reads, as the rule follows them.
    struct Plan {
        QList<Entry> inFlight;
        QList<Entry> next;
        int ignoredComponent = -1;  ///< a component whose answers are not answered (-1: none)
    };
    /// A read sent for an answer.
    struct Sent {
        Entry answered;
        Entry asked;
    };
    /// At most this many next reads are planned ahead.
    static constexpr int maxPlanned = 64;

    /// GUI thread: answers of vehicle `ids.vehicleId` are answered (the plan starts empty).
    void arm(const Ids &ids);
    void disarm();

    /// GUI thread: `update` takes in the reads sent since the last call and fills the plan anew
    /// (it may send reads itself meanwhile: the rule waits for it).
    void exchange(const std::function<void(const std::vector<Sent> &sent, Plan &plan)> &update);

    /// Reading thread: the next planned read when `message` answers a read in flight; empty
    /// otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// Reads sent since the rule was made.
    int sentCount() const;

private:
    mutable QMutex _mutex;
    bool _armed = false;
    Ids _ids;
    Plan _plan;
    std::vector<Sent> _sent;
    int _sentCount = 0;
};
