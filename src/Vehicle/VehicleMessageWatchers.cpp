/*
 * Hands each message to the handlers registered for its id. deliver() first tests a bit mask, then
 * scans the id list and calls the matching entries. While a delivery runs, the main lists must not
 * move, so watch() puts new entries in side lists and unwatch() only zeroes handles; _settle()
 * applies both when the outermost delivery ends. The lists sit in a shared state, so a delivery
 * can finish after a handler has destroyed the owner.
 */
#include "VehicleMessageWatchers.h"

#include <QtCore/QObject>

#include <algorithm>

VehicleMessageWatchers::VehicleMessageWatchers()
    : _state(std::make_shared<State>())
{
}

VehicleMessageWatchers::~VehicleMessageWatchers()
{
    // A delivery still on the stack holds its own reference to the state and reads this flag after
    // each handler.
    _state->alive = false;
    for (const Watcher &watcher : _watchers) {
        (void) QObject::disconnect(watcher.contextDestroyed);
    }
}

int VehicleMessageWatchers::watch(QObject *context, std::initializer_list<uint32_t> messageIds, Handler handler)
{
    const int handle = _nextHandle++;
    State &state = *_state;
    const bool delivering = state.deliveringDepth > 0;
    for (const uint32_t id : messageIds) {
        const size_t bit = _maskBit(id);
        // Id 330 sets bit 10 of word 5 (330 = 5 * 64 + 10).
        _idMask[bit / 64] |= uint64_t(1) << (bit % 64);
        (delivering ? state.addedIds : state.ids).push_back(id);
        (delivering ? state.addedEntries : state.entries).push_back(Entry{handle, handler});
    }
    Watcher watcher;
    watcher.handle = handle;
    watcher.context = context;
    if (context) {
        // Disconnected by the destructor: the owner is alive whenever this runs.
        watcher.contextDestroyed = QObject::connect(context, &QObject::destroyed, [this, handle]() { unwatch(handle); });
    }
    _watchers.push_back(watcher);
    return handle;
}

void VehicleMessageWatchers::unwatch(int handle)
{
    const auto watcher = std::find_if(_watchers.begin(), _watchers.end(), [handle](const Watcher &w) { return w.handle == handle; });
    if (watcher == _watchers.end()) {
        return;
    }
    (void) QObject::disconnect(watcher->contextDestroyed);
    _watchers.erase(watcher);

    State &state = *_state;
    for (std::vector<Entry> *entries : {&state.entries, &state.addedEntries}) {
        for (Entry &entry : *entries) {
            if (entry.handle == handle) {
                // The entry is only marked, because its handler may be the one running now, and
                // erasing would shift the slots that deliver() is walking.
                entry.handle = 0;
                state.removed = true;
            }
        }
    }
    if (state.deliveringDepth == 0) {
        _settle(state);
    }
}

void VehicleMessageWatchers::unwatch(const QObject *context)
{
    // The handles are collected first because unwatch(handle) erases from _watchers. A null
    // context matches nothing, so watchers made without one end by handle.
    std::vector<int> handles;
    for (const Watcher &watcher : _watchers) {
        if (context && (watcher.context == context)) {
            handles.push_back(watcher.handle);
        }
    }
    for (const int handle : handles) {
        unwatch(handle);
    }
}

void VehicleMessageWatchers::_settle(State &state)
{
    if (!state.removed && state.addedEntries.empty()) {
        return;
    }
    if (state.removed) {
        // Ids and entries must move in step. With handles 1, 0, 3 the third pair moves to slot 1
        // and both lists shrink to two.
        size_t kept = 0;
        for (size_t i = 0; i < state.entries.size(); ++i) {
            if (state.entries[i].handle != 0) {
                if (kept != i) {
                    state.ids[kept] = state.ids[i];
                    state.entries[kept] = std::move(state.entries[i]);
                }
                ++kept;
            }
        }
        state.ids.resize(kept);
        state.entries.resize(kept);
        state.removed = false;
    }
    for (size_t i = 0; i < state.addedEntries.size(); ++i) {
        if (state.addedEntries[i].handle != 0) {
            state.ids.push_back(state.addedIds[i]);
            state.entries.push_back(std::move(state.addedEntries[i]));
        }
    }
    state.addedIds.clear();
    state.addedEntries.clear();
    // Single bits cannot be cleared on removal: ids 10 and 522 share bit 10, so the mask is
    // rebuilt from the ids that remain.
    _idMask.fill(0);
    for (const uint32_t id : state.ids) {
        const size_t bit = _maskBit(id);
        _idMask[bit / 64] |= uint64_t(1) << (bit % 64);
    }
}

void VehicleMessageWatchers::deliver(const mavlink_message_t &message)
{
    const uint32_t id = message.msgid;
    if (!_mayBeWatched(id)) {
        return;
    }
    const std::vector<uint32_t> &ids = _state->ids;
    const auto first = std::find(ids.cbegin(), ids.cend(), id);
    if (first == ids.cend()) {
        return;
    }
    // The lists do not move while messages are handed out; a handler that destroys the owner
    // leaves the state to this call.
    const std::shared_ptr<State> keep = _state;
    State &state = *keep;
    const size_t count = state.ids.size();
    ++state.deliveringDepth;
    for (size_t i = size_t(first - ids.cbegin()); i < count; ++i) {
        if ((state.ids[i] == id) && (state.entries[i].handle != 0)) {
            state.entries[i].handler(message);
            // Nothing of the owner may be touched from here on; _settle() would write to its
            // _idMask.
            if (!state.alive) {
                return;
            }
        }
    }
    // A handler may call deliver() again, so only the outermost call settles the lists.
    if (--state.deliveringDepth == 0) {
        _settle(state);
    }
}

int VehicleMessageWatchers::count() const
{
    return int(_watchers.size());
}
