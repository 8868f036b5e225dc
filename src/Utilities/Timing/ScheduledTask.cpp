/*
 * Keeps at most one current run on a scheduler and filters out firings that no longer count. Each
 * arming or cancel raises a generation in a shared state; the function given to the scheduler
 * holds that state weakly and calls back only if its number still matches. The repeating forms are
 * chains of one-shot runs, each arming the next.
 */
#include "ScheduledTask.h"

#include "RuntimeScheduler.h"

MOX_LOGGING_CATEGORY(ScheduledTaskLog, "Utilities.Timing.ScheduledTask")

ScheduledTask::ScheduledTask(RuntimeScheduler *scheduler, QObject *owner)
    : _scheduler(scheduler)
    , _owner(owner)
    , _state(std::make_shared<State>())
{
    qCDebug(ScheduledTaskLog) << static_cast<const void *>(this);
}

ScheduledTask::~ScheduledTask()
{
    cancel();
    qCDebug(ScheduledTaskLog) << static_cast<const void *>(this);
}

bool ScheduledTask::schedule(std::chrono::microseconds delay, std::function<void()> callback)
{
    // Raised before any check, so even a refused schedule() voids the earlier run and leaves the
    // task idle.
    ++_state->generation;
    const quint64 oldId = _state->id;
    _state->id = 0;
    if ((oldId != 0) && _scheduler) {
        _scheduler->cancel(oldId);
    }

    if (!_scheduler || !_owner || !callback) {
        return false;
    }

    const std::weak_ptr<State> weakState = _state;
    const quint64 generation = _state->generation;
    auto guarded = [weakState, generation, callback = std::move(callback)]() {
        const std::shared_ptr<State> state = weakState.lock();
        if (!state || (state->generation != generation)) {
            return;
        }
        // Cleared before the callback, so that the id of a new arming made there is not
        // overwritten.
        state->id = 0;
        callback();
    };

    _state->id = _scheduler->schedule(_owner.data(), delay, std::move(guarded));
    return _state->id != 0;
}

bool ScheduledTask::scheduleRepeating(std::chrono::microseconds delay, std::function<void()> callback)
{
    if (!callback) {
        cancel();
        return false;
    }
    return schedule(delay, [this, delay, callback]() {
        (void) scheduleRepeating(delay, callback);
        callback();
    });
}

bool ScheduledTask::scheduleOnPeriod(std::chrono::microseconds period, std::function<void()> callback)
{
    // A period of zero would divide by zero below.
    if (!callback || (period.count() <= 0) || !_scheduler) {
        cancel();
        return false;
    }
    const qint64 now = _scheduler->nowUs();
    const qint64 periodUs = period.count();
    // The next multiple strictly after now: with a period of 1000, 2300 gives 3000 and exactly
    // 3000 gives 4000. Multiples missed by a late run are skipped, not made up.
    const qint64 next = (now / periodUs + 1) * periodUs;
    return schedule(std::chrono::microseconds(next - now), [this, period, callback]() {
        (void) scheduleOnPeriod(period, callback);
        callback();
    });
}

void ScheduledTask::cancel()
{
    ++_state->generation;
    const quint64 oldId = _state->id;
    _state->id = 0;
    if ((oldId != 0) && _scheduler) {
        _scheduler->cancel(oldId);
    }
}

bool ScheduledTask::isValid() const
{
    return _scheduler && _owner && (_state->id != 0);
}
