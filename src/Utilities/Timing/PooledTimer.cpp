/*
 * Delivers single-shot delays through one queue per thread and interval, each driven by a single
 * QTimer. A start raises the generation of a shared slot and appends an entry carrying that
 * number; the queue compares the two when the entry falls due, so a stop or restart needs no
 * search. The thread's pool makes the queues on first use and owns them as its children. Queue
 * entries refer to slots weakly, so an entry can outlast its timer or delay. Slots and queues have
 * no lock: a timer is to be started, stopped and destroyed on one thread.
 */
#include "PooledTimer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <deque>

// The timers of one thread and one interval, in the order they fall due.
class PooledTimerQueue : public QObject
{
public:
    explicit PooledTimerQueue(int intervalMs, QObject *parent)
        : QObject(parent)
        , _intervalMs(intervalMs)
    {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::CoarseTimer);
        (void) connect(&_timer, &QTimer::timeout, this, &PooledTimerQueue::_deliver);
        _clock.start();
    }

    void enqueue(const std::shared_ptr<PooledTimerDetail::Slot> &slot)
    {
        // With one interval for the whole queue and a monotonic clock, appending keeps dueMs
        // ascending: at an interval of 50, starts at 100 and 130 ms fall due at 150 and 180.
        _entries.push_back(Entry{slot, slot->generation, _clock.elapsed() + _intervalMs});
        // An active timer already waits for an entry due no later than this one, so only an idle
        // queue needs arming.
        if (!_timer.isActive()) {
            _schedule();
        }
    }

private:
    struct Entry
    {
        std::weak_ptr<PooledTimerDetail::Slot> slot;
        quint64 generation = 0;
        qint64 dueMs = 0;
    };

    void _schedule()
    {
        // Stale entries at the front need no wake-up of their own.
        while (!_entries.empty() && _isStale(_entries.front())) {
            _entries.pop_front();
        }
        if (_entries.empty()) {
            return;
        }
        // The front entry may be overdue after a long callback; the wait is then 0 instead of
        // negative.
        _timer.start(int(std::max<qint64>(0, _entries.front().dueMs - _clock.elapsed())));
    }

    static bool _isStale(const Entry &entry)
    {
        const std::shared_ptr<PooledTimerDetail::Slot> slot = entry.slot.lock();
        // Stale when the object is gone, stopped or started again since. If a slot at generation 2
        // has entries numbered 1 and 2, only the second counts.
        return !slot || !slot->active || (slot->generation != entry.generation);
    }

    void _deliver()
    {
        QElapsedTimer budget;
        budget.start();
        // Read once, so entries that fall due after this moment are left for a later wake-up.
        const qint64 now = _clock.elapsed();
        while (!_entries.empty() && (_entries.front().dueMs <= now)) {
            // Copied and popped before the callback, which may start timers and so append to this
            // queue.
            const Entry entry = _entries.front();
            _entries.pop_front();
            const std::shared_ptr<PooledTimerDetail::Slot> slot = entry.slot.lock();
            if (!slot || !slot->active || (slot->generation != entry.generation)) {
                continue;
            }
            // Cleared before the call, so that a start() made inside it stays in force; clearing
            // it afterwards would undo that restart.
            slot->active = false;
            if (slot->timer) {
                emit slot->timer->timeout();
            } else if (slot->call) {
                // A copy: the call may end the delay that holds it.
                const std::function<void()> call = slot->call;
                call();
            }
            // Checked after a call, so at least one live entry gets through however slow it is,
            // and one long callback can overrun the budget.
            if (budget.elapsed() >= PooledTimer::deliveryBudgetMs) {
                // The rest on the next turn, after input and painting.
                if (!_entries.empty() && (_entries.front().dueMs <= now)) {
                    _timer.start(0);
                    return;
                }
                break;
            }
        }
        _schedule();
    }

    int _intervalMs;
    QTimer _timer;
    QElapsedTimer _clock;
    std::deque<Entry> _entries;
};

namespace PooledTimerDetail {

// The queues of the calling thread, one per interval.
class Pool : public QObject
{
public:
    explicit Pool(QObject *parent)
        : QObject(parent)
    {
    }
    ~Pool() override;

    PooledTimerQueue *queue(int intervalMs)
    {
        PooledTimerQueue *&queue = _queues[intervalMs];
        if (!queue) {
            queue = new PooledTimerQueue(intervalMs, this);
        }
        return queue;
    }

    static Pool *forCurrentThread();

private:
    QHash<int, PooledTimerQueue *> _queues;
};

thread_local Pool *currentPool = nullptr;

Pool::~Pool()
{
    // Without this, the next start on the thread would use a deleted pool instead of making a new
    // one.
    if (currentPool == this) {
        currentPool = nullptr;
    }
}

Pool *Pool::forCurrentThread()
{
    if (!currentPool) {
        QCoreApplication *application = QCoreApplication::instance();
        if (application && (application->thread() == QThread::currentThread())) {
            // Goes with the application.
            currentPool = new Pool(application);
        } else {
            currentPool = new Pool(nullptr);
            if (QThread *thread = QThread::currentThread()) {
                // The thread emits finished() itself as it ends, and the direct connection deletes
                // the pool and its queues there; a queued call would come after the event loop has
                // ended.
                Pool *pool = currentPool;
                (void) QObject::connect(thread, &QThread::finished, pool, [pool]() { delete pool; }, Qt::DirectConnection);
            }
        }
    }
    return currentPool;
}

} // namespace PooledTimerDetail

void PooledTimerDetail::enqueue(int intervalMs, const std::shared_ptr<Slot> &slot)
{
    Pool::forCurrentThread()->queue(intervalMs)->enqueue(slot);
}

PooledTimer::PooledTimer(QObject *parent)
    : QObject(parent)
    , _slot(std::make_shared<PooledTimerDetail::Slot>())
{
    _slot->timer = this;
}

PooledTimer::~PooledTimer()
{
    // Entries still queued find the slot inactive (or gone) and skip it.
    _slot->active = false;
    _slot->timer = nullptr;
}

void PooledTimer::setInterval(int milliseconds)
{
    // Takes effect at the next start(); an entry already queued keeps its due time.
    _intervalMs = std::max(0, milliseconds);
}

bool PooledTimer::isActive() const
{
    return _slot->active;
}

void PooledTimer::start()
{
    // Makes the entry of an earlier start stale; the entry queued below carries the new number.
    _slot->generation++;
    _slot->active = true;
    PooledTimerDetail::enqueue(_intervalMs, _slot);
}

void PooledTimer::stop()
{
    if (_slot->active) {
        _slot->active = false;
        _slot->generation++;
    }
}

PooledDelay::PooledDelay(int intervalMs, std::function<void()> call)
    : _intervalMs(std::max(0, intervalMs))
    , _call(std::move(call))
{
}

PooledDelay::~PooledDelay()
{
    // Entries still queued find the slot inactive (or gone) and skip it.
    if (_slot) {
        _slot->active = false;
        // Releases what the function captured even if a delivery still holds the slot; that
        // delivery runs its own copy.
        _slot->call = nullptr;
    }
}

void PooledDelay::start()
{
    if (!_slot) {
        _slot = std::make_shared<PooledTimerDetail::Slot>();
        // The slot is kept for later starts, so the function is copied into it just once.
        _slot->call = _call;
    }
    _slot->generation++;
    _slot->active = true;
    PooledTimerDetail::enqueue(_intervalMs, _slot);
}

void PooledDelay::stop()
{
    if (_slot && _slot->active) {
        _slot->active = false;
        _slot->generation++;
    }
}
