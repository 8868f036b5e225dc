#pragma once

#include <QtCore/QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/// Cancellation shared between the thread that ends a receiver session and the worker thread
/// that waits on the receiver. Copies share one state; a default-constructed token has no state
/// and is never cancelled. cancel() may be called from any thread and runs the registered
/// callbacks on the calling thread, in registration order, exactly once.
class GPSCancelToken
{
public:
    struct State
    {
        std::atomic_bool cancelled{false};
        QMutex mutex;
        std::vector<std::pair<quint64, std::function<void()>>> callbacks;
        quint64 nextId = 1;
    };

    /// Keeps a callback registered for as long as it lives. When the token is already cancelled
    /// the callback runs at once, inside the constructor.
    class Registration
    {
    public:
        Registration(const GPSCancelToken &token, std::function<void()> callback);
        ~Registration();

        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;

    private:
        std::shared_ptr<State> _state;
        quint64 _id = 0;
    };

    GPSCancelToken() = default;

    /// A token with a state of its own, ready to be shared.
    static GPSCancelToken create();

    void cancel() const;
    bool isCancelled() const;
    bool isValid() const { return _state != nullptr; }

private:
    std::shared_ptr<State> _state;
};
