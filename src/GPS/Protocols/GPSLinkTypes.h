#pragma once

#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

/// Result of one transport operation.
enum class GPSIOStatus : qint32 {
    Ok = 0,
    TimedOut = 1,
    Cancelled = 2,
    Failed = 3,
    Closed = 4,
    Overflow = 5,
};

struct GPSOpenResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    QString message;
};

struct GPSReadResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    qint32 count = 0;
    QString message;
};

struct GPSWriteResult
{
    GPSIOStatus status = GPSIOStatus::Ok;
    qint32 accepted = 0;
    qint32 written = 0;
    QString message;
};

/// Absolute session time in microseconds; all bits set means no deadline.
using GPSDeadline = quint64;
constexpr GPSDeadline kGPSNoDeadline = std::numeric_limits<GPSDeadline>::max();

/// Cancellation shared between the GUI thread and a receiver session. Copies share one state; a
/// token without state is never cancelled.
class GPSCancelToken
{
public:
    struct State
    {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::vector<std::pair<quint64, std::function<void()>>> callbacks;
        quint64 nextId = 1;
    };

    static GPSCancelToken create() { return GPSCancelToken(std::make_shared<State>()); }

    GPSCancelToken() = default;
    explicit GPSCancelToken(std::shared_ptr<State> state) : _state(std::move(state)) {}

    bool isCancelled() const { return _state && _state->cancelled.load(std::memory_order_acquire); }
    void cancel()
    {
        if (!_state || isCancelled()) {
            return;
        }
        std::lock_guard lock(_state->mutex);
        if (_state->cancelled.exchange(true)) {
            return;
        }
        for (auto &entry : _state->callbacks) {
            entry.second();
        }
        _state->callbacks.clear();
    }
    const std::shared_ptr<State> &state() const { return _state; }

private:
    std::shared_ptr<State> _state;
};
