#pragma once

// A single-shot timer for objects that come in thousands (the items and legs of a large
// mission), each waiting a short, fixed delay after its last change. Every QTimer started or
// stopped is inserted into or looked up in its thread's timer list one by one, so ten thousand
// of them restarted together cost time in the square of their number. Pooled timers of one
// thread and one interval share a single QTimer instead: a start appends to a queue that is in
// due order by construction (the delay is the same for all), a stop or restart only makes the
// earlier entry stale, and a timer that is deleted drops out by itself. When many fall due at
// once, their timeouts are delivered a few milliseconds' worth per turn of the event loop, the
// rest on the next turn.
//
// It behaves as a single-shot QTimer: timeout() once per start(), at the earliest `interval`
// milliseconds after the last start(), and never after stop() or destruction.

#include <QtCore/QObject>

#include <functional>
#include <memory>

class PooledTimer;

namespace PooledTimerDetail {

/// What a queue entry refers to; it outlives its timer so a stale entry can tell.
struct Slot
{
    /// The timer whose timeout() is emitted, or none: then the delay's call is made.
    PooledTimer *timer = nullptr;
    std::function<void()> call;
    quint64 generation = 0;
    bool active = false;
};

/// Queues the slot's next timeout, `intervalMs` from now, on the calling thread.
void enqueue(int intervalMs, const std::shared_ptr<Slot> &slot);

} // namespace PooledTimerDetail

class PooledTimer : public QObject
{
    Q_OBJECT

public:
    /// Timeouts delivered in one turn of the event loop take at most about this long.
    static constexpr int deliveryBudgetMs = 8;

    explicit PooledTimer(QObject *parent = nullptr);
    ~PooledTimer() override;

    void setInterval(int milliseconds);
    int interval() const { return _intervalMs; }
    bool isActive() const;

    /// (Re)starts the countdown.
    void start();
    void stop();

signals:
    void timeout();

private:
    friend class PooledTimerQueue;

    int _intervalMs = 0;
    std::shared_ptr<PooledTimerDetail::Slot> _slot;
};

// The same single-shot delay for an object that wants a call rather than a signal: no object of
// its own, and nothing on the heap until it is first started (a large mission's items and legs
// each hold one, most of them never started in the fly view). The call is made as the timer's
// timeout would be emitted, never after stop() or destruction.
class PooledDelay
{
public:
    PooledDelay(int intervalMs, std::function<void()> call);
    ~PooledDelay();
    PooledDelay(const PooledDelay &) = delete;
    PooledDelay &operator=(const PooledDelay &) = delete;

    int interval() const { return _intervalMs; }
    bool isActive() const { return _slot && _slot->active; }
    /// (Re)starts the countdown.
    void start();
    void stop();

private:
    int _intervalMs;
    std::function<void()> _call;
    std::shared_ptr<PooledTimerDetail::Slot> _slot;
};
