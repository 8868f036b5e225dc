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

#include <memory>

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

    /// What a queue entry refers to; it outlives the timer so a stale entry can tell.
    struct Slot
    {
        PooledTimer *timer = nullptr;
        quint64 generation = 0;
        bool active = false;
    };

    int _intervalMs = 0;
    std::shared_ptr<Slot> _slot;
};
