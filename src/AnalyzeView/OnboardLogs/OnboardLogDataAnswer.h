#pragma once

// The next LOG_REQUEST_DATA of a log download over the log messages, sent on the link's reading
// thread the moment the LOG_DATA that calls for it is read (a LinkWorkerAnswers rule): the one
// that completes a bin asks for the next bin, the one that ends the range asked for last asks
// for what is still missing of the bin. The rule keeps its own copy of the bin's chunk table,
// taken when the controller sends a request, and marks each chunk as the controller does, so
// both agree on what to ask. Each request sent is noted; the controller takes it in when the
// LOG_DATA comes the usual way (timer, retries, the range asked) instead of asking again.
// Time-outs, retries and the end of the log stay with the controller.

#include "MAVLinkLib.h"

#include <QtCore/QBitArray>
#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <deque>
#include <optional>

class OnboardLogDataAnswer
{
public:
    /// Whose LOG_DATA are answered, and how the requests are sent.
    struct Ids {
        uint32_t vehicleId = 0;
        uint8_t vehicleCompId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
    };
    /// The log as the controller has it when it sends a request.
    struct Log {
        uint16_t vehicleLogId = 0;   ///< the id in the vehicle's messages
        uint32_t size = 0;
        uint32_t bin = 0;
        QBitArray chunks;            ///< of the bin
        quint64 requestedEnd = 0;    ///< end of the range asked for last
        uint32_t mergeGapChunks = 0; ///< received chunks asked for again to join two holes
    };
    /// A request sent for a LOG_DATA.
    struct Sent {
        uint16_t answeredId = 0;
        uint32_t answeredOfs = 0;
        uint32_t offset = 0;
        uint32_t count = 0;
        bool nextBin = false;
    };
    static constexpr size_t maxSent = 64;

    /// GUI thread: LOG_DATA of `log` are answered from now on.
    void arm(const Ids &ids, const Log &log);
    void disarm();

    /// Reading thread: the frame of the next request when `message` calls for one; empty
    /// otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// GUI thread: the request sent for this LOG_DATA, forgetting it and the ones noted before
    /// it; nothing when none was sent for it.
    std::optional<Sent> takeSent(uint16_t id, uint32_t ofs);
    /// Reading thread: the request returned last could not be sent; its note is forgotten, so
    /// the controller asks for the data itself when it takes that LOG_DATA in.
    void unsent();
    /// Requests sent since armed from idle.
    int sentCount() const;

    /// The range of holes of `chunks` from its first to ask for in one request, holes no more
    /// than `mergeGapChunks` received chunks apart joined: [first, end) in chunks.
    static std::pair<qsizetype, qsizetype> missingRange(const QBitArray &chunks, qsizetype mergeGapChunks);

private:
    mutable QMutex _mutex;
    std::optional<Ids> _ids;
    Log _log;
    std::deque<Sent> _sent;
    int _sentCount = 0;
};
