/*
 * Runs one-shot delayed callbacks on QObject timers, splitting a delay too long for one timer into
 * segments. One hash finds a task by its running Qt timer, the other finds that timer by the task
 * id, and the two have to change together. Each segment has a new timer id while the task id stays
 * the same, so callers keep a stable handle. Destroying an owner cancels its tasks through a
 * connection stored with each.
 */
#include "QtRuntimeScheduler.h"

#include "SteadyClock.h"

#include <QtCore/QThread>
#include <QtCore/QTimerEvent>

#include <limits>

MOX_LOGGING_CATEGORY(QtRuntimeSchedulerLog, "Utilities.Timing.QtRuntimeScheduler")

QtRuntimeScheduler::QtRuntimeScheduler(QObject *parent)
    : RuntimeScheduler(parent)
    , _maximumTimerInterval(std::numeric_limits<int>::max())
{
    qCDebug(QtRuntimeSchedulerLog) << this;
}

QtRuntimeScheduler::~QtRuntimeScheduler()
{
    // The base class would cut these connections only after the hashes are destroyed; cutting them
    // here keeps cancel() from being called in between.
    for (auto it = _tasks.begin(); it != _tasks.end(); ++it) {
        (void) disconnect(it->ownerConnection);
    }
    qCDebug(QtRuntimeSchedulerLog) << this;
}

qint64 QtRuntimeScheduler::nowUs() const
{
    return steadyClockNowUs();
}

// Lowers *remainingMs only when the timer has started. With a maximum of 1000 ms, a delay of 2500
// ms runs as 1000, 1000 and 500.
int QtRuntimeScheduler::_startSegment(qint64 *remainingMs)
{
    const qint64 segment = std::min<qint64>(*remainingMs, _maximumTimerInterval.count());
    const int timerId = startTimer(std::chrono::milliseconds(segment), Qt::PreciseTimer);
    if (timerId != 0) {
        *remainingMs -= segment;
    }
    return timerId;
}

quint64 QtRuntimeScheduler::schedule(QObject *owner, std::chrono::microseconds delay, std::function<void()> callback)
{
    if ((QThread::currentThread() != thread()) || !owner || !callback || (owner->thread() != thread())) {
        return 0;
    }

    qint64 delayUs = delay.count();
    if (delayUs < 0) {
        delayUs = 0;
    }
    // The limit also leaves room for the 999 added below without overflow.
    if (delayUs > maximumDelayUs) {
        return 0;
    }

    // Qt timers count whole milliseconds: round up so that a task never fires early.
    qint64 remainingMs = (delayUs + 999) / 1000;
    // 1001 us have become 2 ms here. A zero delay still goes through a timer, so the callback does
    // not run inside schedule().
    const int timerId = _startSegment(&remainingMs);
    if (timerId == 0) {
        return 0;
    }

    // Incremented first, so that 0 stays free to mean that nothing was scheduled.
    const quint64 taskId = ++_nextTaskId;

    Task task;
    task.id = taskId;
    task.owner = owner;
    task.callback = std::move(callback);
    task.remainingMs = remainingMs;
    task.ownerConnection = connect(owner, &QObject::destroyed, this, [this, taskId]() { cancel(taskId); });

    // The timer is already running, but its event arrives only through the event loop, so the
    // entry is stored in time.
    _tasks.insert(timerId, std::move(task));
    _timerByTask.insert(taskId, timerId);
    return taskId;
}

void QtRuntimeScheduler::cancel(quint64 taskId)
{
    if (QThread::currentThread() != thread()) {
        return;
    }
    const auto timerIt = _timerByTask.find(taskId);
    if (timerIt == _timerByTask.end()) {
        return;
    }

    const int timerId = timerIt.value();
    killTimer(timerId);
    // Held until the function ends, so what the callback captured is destroyed after both hashes
    // have dropped the task.
    Task task = _tasks.take(timerId);
    (void) disconnect(task.ownerConnection);
    _timerByTask.erase(timerIt);
}

void QtRuntimeScheduler::timerEvent(QTimerEvent *event)
{
    const int timerId = event->timerId();
    const auto it = _tasks.find(timerId);
    if (it == _tasks.end()) {
        RuntimeScheduler::timerEvent(event);
        return;
    }

    // Object timers repeat until killed, while each segment is to fire once.
    killTimer(timerId);

    if (it->remainingMs > 0) {
        // A long delay: wait for the next part under a new timer, keeping the task id.
        qint64 remainingMs = it->remainingMs;
        const int nextTimerId = _startSegment(&remainingMs);
        if (nextTimerId != 0) {
            // Moved out before the erase, which invalidates the iterator; the task then goes back
            // under its new timer id.
            Task task = std::move(it.value());
            _tasks.erase(it);
            task.remainingMs = remainingMs;
            _timerByTask.insert(task.id, nextTimerId);
            _tasks.insert(nextTimerId, std::move(task));
            return;
        }
        // With no timer left to wake it the task would be lost, so control falls through to the
        // run below.
        qCWarning(QtRuntimeSchedulerLog) << "Cannot re-arm the timer of task" << it->id << "- running it early";
    }

    // Take the entry out before running it, so that the callback may schedule new tasks.
    Task task = std::move(it.value());
    _tasks.erase(it);
    (void) _timerByTask.remove(task.id);
    (void) disconnect(task.ownerConnection);

    if (task.owner) {
        task.callback();
    }
}
