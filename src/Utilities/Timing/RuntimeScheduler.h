#pragma once

#include <QtCore/QObject>

#include <chrono>
#include <functional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(RuntimeSchedulerLog)

/// The timer and monotonic-clock service that time-driven classes (GNSS, NTRIP, the vehicle's
/// GPS facts) take instead of creating timers themselves, so that another scheduler can drive
/// them. Tasks are one-shot delayed callbacks bound to an owner object and named by a task id.
class RuntimeScheduler : public QObject
{
    Q_OBJECT

public:
    explicit RuntimeScheduler(QObject *parent = nullptr);
    ~RuntimeScheduler() override;

    /// Microseconds of a monotonic clock.
    virtual qint64 nowUs() const = 0;

    /// Runs the callback once after the delay unless the owner is destroyed or the task is
    /// cancelled first. Gives the task id, or 0 when nothing was scheduled.
    virtual quint64 schedule(QObject *owner, std::chrono::microseconds delay, std::function<void()> callback) = 0;

    /// Drops a pending task without running it; unknown ids are ignored.
    virtual void cancel(quint64 taskId) = 0;
};
