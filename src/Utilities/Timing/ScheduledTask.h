#pragma once

#include <QtCore/QPointer>

#include <chrono>
#include <functional>
#include <memory>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ScheduledTaskLog)

class RuntimeScheduler;

/// One re-armable delayed action bound to a scheduler and an owner. A firing that was overtaken
/// by a re-arm, a cancel or the destruction of the task never reaches the callback, even when
/// the scheduler could not cancel it in time (the pending firing carries a generation number).
/// Used on the thread of its scheduler; held as a member of the owner.
class ScheduledTask
{
public:
    struct State {
        quint64 id = 0;         ///< scheduler task id of the pending run, 0 when idle
        quint64 generation = 0; ///< raised by every re-arm, cancel and the destructor
    };

    ScheduledTask(RuntimeScheduler *scheduler, QObject *owner);
    ~ScheduledTask();

    ScheduledTask(const ScheduledTask &) = delete;
    ScheduledTask &operator=(const ScheduledTask &) = delete;

    /// (Re)arms the task to run the callback once after the delay.
    bool schedule(std::chrono::microseconds delay, std::function<void()> callback);
    /// Arms the task to run the callback every delay until cancelled or re-armed. The next run
    /// is armed before the callback runs, so the callback may cancel or re-arm the task.
    bool scheduleRepeating(std::chrono::microseconds delay, std::function<void()> callback);
    /// Arms the task to run the callback at every whole multiple of the period on the scheduler's
    /// clock, until cancelled or re-armed. Tasks of one scheduler with the same period run in the
    /// same turn of the event loop, so what they change is shown in one frame.
    bool scheduleOnPeriod(std::chrono::microseconds period, std::function<void()> callback);
    void cancel();
    /// True while a run is pending (scheduler and owner alive, task armed).
    bool isValid() const;

private:
    QPointer<RuntimeScheduler> _scheduler;
    QPointer<QObject> _owner;
    std::shared_ptr<State> _state;
};
