/*
 * Shares one cancelled flag and a callback list among all copies of a token. A default-made token
 * has no state: it cannot be cancelled and ignores registrations.
 */
#include "GPSCancelToken.h"

GPSCancelToken GPSCancelToken::create()
{
    GPSCancelToken token;
    token._state = std::make_shared<State>();
    return token;
}

void GPSCancelToken::cancel() const
{
    if (!_state || _state->cancelled.load()) {
        return;
    }
    QMutexLocker locker(&_state->mutex);
    // Of several threads that get past the first test, the exchange lets just one run the
    // callbacks.
    if (_state->cancelled.exchange(true)) {
        return;
    }
    auto callbacks = std::move(_state->callbacks);
    _state->callbacks.clear();
    // Callbacks run with the mutex held, so a callback must not create or destroy a registration
    // of this token.
    for (const auto &entry : callbacks) {
        entry.second();
    }
}

bool GPSCancelToken::isCancelled() const
{
    return _state && _state->cancelled.load();
}

GPSCancelToken::Registration::Registration(const GPSCancelToken &token, std::function<void()> callback)
{
    if (!token._state) {
        return;
    }
    QMutexLocker locker(&token._state->mutex);
    // Too late to register: the callback runs at once on this thread, after unlocking, and _state
    // stays unset so the destructor has nothing to remove.
    if (token._state->cancelled.load()) {
        locker.unlock();
        callback();
        return;
    }
    _state = token._state;
    _id = _state->nextId++;
    _state->callbacks.emplace_back(_id, std::move(callback));
}

GPSCancelToken::Registration::~Registration()
{
    if (!_state) {
        return;
    }
    // Taking the mutex also waits for a cancel() under way on another thread, so the callback
    // cannot still be running once the registration is gone.
    QMutexLocker locker(&_state->mutex);
    std::erase_if(_state->callbacks, [this](const auto &entry) { return entry.first == _id; });
}
