#pragma once

// The watchers of a vehicle's messages that take only a few message ids: the vehicle's own
// helpers (gimbal, cameras) and the vendor layer's fleet controllers. A watcher names the ids it reads and is handed only those; with many vehicles
// streaming telemetry, a signal connection per watcher and vehicle would be visited for every
// message of every vehicle (each visit touching the receiver), though nearly all of them leave
// at once.
//
// Watchers of one id are handed its messages in the order they began to watch. A watcher added
// while a message is handed out takes messages from the next one on; one removed meanwhile is
// handed nothing more. A watcher ends when its context object is destroyed or by unwatch().

#include "MAVLinkLib.h"

#include <QtCore/QMetaObject>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QObject;

class VehicleMessageWatchers
{
public:
    using Handler = std::function<void(const mavlink_message_t &message)>;

    VehicleMessageWatchers();
    ~VehicleMessageWatchers();
    VehicleMessageWatchers(const VehicleMessageWatchers &) = delete;
    VehicleMessageWatchers &operator=(const VehicleMessageWatchers &) = delete;

    /// `handler` is handed every message whose id is one of `messageIds` until `context` is
    /// destroyed or the returned handle is passed to unwatch(). Handles are never 0.
    int watch(QObject *context, std::initializer_list<uint32_t> messageIds, Handler handler);
    /// Ends a watcher (an unknown or ended handle is ignored).
    void unwatch(int handle);
    /// Ends every watcher of `context`.
    void unwatch(const QObject *context);

    /// Hands the message to the watchers of its id.
    void deliver(const mavlink_message_t &message);

    /// Watchers still watching (one per watch() call).
    int count() const;

private:
    struct Entry {
        int handle = 0;  ///< 0 once removed
        Handler handler;
    };
    struct Watcher {
        int handle = 0;
        const QObject *context = nullptr;
        QMetaObject::Connection contextDestroyed;
    };
    struct State {
        // Parallel lists, one element per (watcher, message id): the ids are scanned for every
        // message, so they are kept apart from the handlers.
        std::vector<uint32_t> ids;
        std::vector<Entry> entries;
        // Watchers added while messages are handed out join the lists afterwards.
        std::vector<uint32_t> addedIds;
        std::vector<Entry> addedEntries;
        int deliveringDepth = 0;
        bool removed = false;  ///< entries were emptied while messages were handed out
        bool alive = true;     ///< false once the owner is gone (a handler may destroy it)
    };

    /// Closes up removed entries and takes in added ones (not while messages are handed out).
    void _settle(State &state);
    static size_t _maskBit(uint32_t messageId) { return messageId % maskBits; }
    bool _mayBeWatched(uint32_t messageId) const
    {
        const size_t bit = _maskBit(messageId);
        return (_idMask[bit / 64] >> (bit % 64)) & 1U;
    }

    // Which ids may be watched, by their low bits: most messages of a vehicle are telemetry
    // nobody here watches, and they leave on this mask, kept in the owner, without touching the
    // lists (with many vehicles those are rarely in the cache). A set bit may also stand for an
    // id that shares it; the lists decide.
    static constexpr size_t maskBits = 512;
    std::array<uint64_t, maskBits / 64> _idMask{};
    std::shared_ptr<State> _state;
    std::vector<Watcher> _watchers;
    int _nextHandle = 1;
};
