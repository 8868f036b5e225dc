#pragma once

// Received bytes on their way from a link's worker thread to the link on the GUI thread.
//
// The worker appends what it reads and wakes the link only when the queue was empty and no
// wake-up is on its way: while the GUI thread is busy, later reads join the waiting bytes
// instead of each becoming an event of its own (a busy stream coalesces by itself), and the
// first bytes after a quiet spell are handed over at once.
//
// The link takes at most a budget of bytes per turn. When more are waiting it asks for another
// turn behind the events already queued, so a flood on one link never holds back the bytes of
// another link (or anything else the GUI thread has to do).
//
// Bytes are kept in arrival order with the sender of each run of them (a datagram link's
// senders; a byte-stream link has one, the default sender). Nothing is dropped, reordered or
// handed over twice. The bytes wait in buffers of a turn's size, each filled once and handed to
// the link whole: a burst that piles up while the GUI thread is busy goes into further buffers
// instead of growing (and so moving and faulting in) one, and a taken buffer comes back for
// later bytes, so a steady stream allocates nothing per read.

#include "UDPPeerTable.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>

#include <atomic>
#include <deque>
#include <vector>

class QIODevice;

class LinkReceiveQueue
{
public:
    /// Consecutive bytes of one sender.
    struct Run {
        UDPEndpoint sender;
        qsizetype length = 0;
    };
    /// What the link takes in one turn.
    struct Batch {
        QByteArray data;
        QList<Run> runs;

        void clear()
        {
            data.resize(0);  // keeps the memory for the next turn
            runs.resize(0);
        }
    };

    /// The bytes one turn of the link takes at most.
    static constexpr qsizetype defaultTurnBytes = 64 * 1024;
    /// The bytes one buffer of waiting bytes holds (a longer block gets a buffer of its own).
    static constexpr qsizetype bufferBytes = defaultTurnBytes;

    /// Worker thread: appends bytes of a sender. True when the link must be woken (the queue
    /// was empty and no wake-up was pending); the wake-up is then counted as pending until the
    /// link has emptied the queue.
    /// `wakeNow` false: the bytes wait, in order, for the next append that wakes the link (or
    /// for wakeIfWaiting), however long the queue was empty.
    bool append(const char *data, qsizetype length, const UDPEndpoint &sender = UDPEndpoint(), bool wakeNow = true);
    bool append(const QByteArray &data, const UDPEndpoint &sender = UDPEndpoint())
    {
        return append(data.constData(), data.size(), sender);
    }
    /// Worker thread: true when bytes wait and no wake-up is pending (it is then counted as
    /// pending): the link must be woken for them.
    bool wakeIfWaiting();
    /// Worker thread: appends everything a stream device (serial port, TCP socket) has waiting,
    /// read through `buffer`. True when the link must be woken.
    bool appendAvailable(QIODevice *device, QByteArray &buffer);

    /// GUI thread: moves up to maxBytes of the waiting bytes, oldest first, into `batch`
    /// (emptied first; its memory is reused), from one buffer: the oldest buffer whole, without a
    /// copy, when it fits. Returns true when bytes are still waiting: the wake-up stays pending
    /// and the caller must give the link another turn.
    bool take(Batch &batch, qsizetype maxBytes = defaultTurnBytes);

    /// Forgets everything waiting (a link that disconnects) and any pending wake-up.
    void clear();

    qsizetype waitingBytes() const;

    /// Worker thread: its reads are held, the next one comes within `ms` (-1: it reads as bytes
    /// come). GUI thread: whether the link's next turn is expected soon, so that work that
    /// could ride on that turn does not wake the thread before it.
    void setNextReadWithinMs(int ms) { _nextReadWithinMs.store(ms, std::memory_order_relaxed); }
    int nextReadWithinMs() const { return _nextReadWithinMs.load(std::memory_order_relaxed); }

private:
    /// Waiting bytes of one buffer and their runs.
    struct Buffer {
        QByteArray data;       ///< bytes from start on wait
        qsizetype start = 0;   ///< bytes at the front already taken
        QList<Run> runs;       ///< runs of the waiting bytes, the first one from start on
    };
    /// The buffer later bytes go into, with room for `length` more.
    Buffer &_bufferFor(qsizetype length);
    /// Keeps an emptied buffer's memory for later bytes.
    void _recycle(Buffer &&buffer);
    /// Emptied buffers kept: a backlog of a few turns (a file's bursts while the GUI thread is
    /// busy) comes and goes again and again, and memory given back faulted in again next time.
    static constexpr size_t maxSpareBuffers = 8;

    mutable QMutex _mutex;
    std::deque<Buffer> _buffers;   ///< waiting bytes, oldest first; none empty
    std::vector<Buffer> _spare;    ///< emptied buffers, their memory kept
    bool _wakePending = false;
    std::atomic<int> _nextReadWithinMs{-1};
};
