#pragma once

#include "RuntimeScheduler.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

MOX_DECLARE_LOGGING_CATEGORY(QtRuntimeSchedulerLog)

/// RuntimeScheduler on the object timers of the Qt event loop. The scheduler and every owner it
/// serves belong to one thread; calls from another thread are refused (schedule gives 0, cancel
/// does nothing). Delays longer than one timer can hold are covered by re-arming the timer.
class QtRuntimeScheduler : public RuntimeScheduler
{
    Q_OBJECT

public:
    /// The longest delay accepted, in microseconds (its nanosecond value still fits 64 bits).
    static constexpr qint64 maximumDelayUs = 9223372036854775LL;

    explicit QtRuntimeScheduler(QObject *parent = nullptr);
    ~QtRuntimeScheduler() override;

    qint64 nowUs() const override;
    quint64 schedule(QObject *owner, std::chrono::microseconds delay, std::function<void()> callback) override;
    void cancel(quint64 taskId) override;

    bool isPending(quint64 taskId) const { return _timerByTask.contains(taskId); }
    int pendingCount() const { return static_cast<int>(_tasks.size()); }

    /// The longest single timer interval; longer delays are split into several. Tests shorten it
    /// to exercise the re-arming.
    void setMaximumTimerInterval(std::chrono::milliseconds interval) { _maximumTimerInterval = interval; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Task {
        quint64 id = 0;
        QPointer<QObject> owner;
        std::function<void()> callback;
        QMetaObject::Connection ownerConnection;
        qint64 remainingMs = 0; // still to wait after the running timer
    };

    int _startSegment(qint64 *remainingMs);

    quint64 _nextTaskId = 0;
    QHash<int, Task> _tasks;
    QHash<quint64, int> _timerByTask;
    std::chrono::milliseconds _maximumTimerInterval;
};
