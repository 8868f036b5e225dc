#pragma once

#include "RuntimeScheduler.h"

#include <QtCore/QPointer>

#include <map>

/// A scheduler whose clock moves only when the test says so: advance() runs every task that
/// falls due, in due order (ties in scheduling order), with the clock set to each task's due
/// time while it runs. Nothing depends on elapsed real time.
class ManualRuntimeScheduler : public RuntimeScheduler
{
public:
    explicit ManualRuntimeScheduler(qint64 startUs = 1'000'000'000, QObject *parent = nullptr)
        : RuntimeScheduler(parent), _nowUs(startUs)
    {
    }

    qint64 nowUs() const override { return _nowUs; }

    quint64 schedule(QObject *owner, std::chrono::microseconds delay, std::function<void()> callback) override
    {
        if (!owner || !callback) {
            return 0;
        }
        const quint64 id = ++_lastId;
        _tasks.emplace(std::make_pair(_nowUs + std::max<qint64>(0, delay.count()), id), Task{QPointer<QObject>(owner), std::move(callback)});
        return id;
    }

    void cancel(quint64 taskId) override
    {
        for (auto it = _tasks.begin(); it != _tasks.end(); ++it) {
            if (it->first.second == taskId) {
                _tasks.erase(it);
                return;
            }
        }
    }

    void advanceMs(qint64 ms) { advanceUs(ms * 1000); }
    void advanceUs(qint64 us)
    {
        const qint64 target = _nowUs + us;
        while (!_tasks.empty() && (_tasks.begin()->first.first <= target)) {
            auto node = _tasks.extract(_tasks.begin());
            _nowUs = node.key().first;
            if (node.mapped().owner) {
                ++_ranTasks;
                node.mapped().callback();
            }
        }
        _nowUs = target;
    }

    int pendingTasks() const { return static_cast<int>(_tasks.size()); }
    /// How many tasks have run since the scheduler was made.
    int ranTasks() const { return _ranTasks; }

private:
    struct Task
    {
        QPointer<QObject> owner;
        std::function<void()> callback;
    };

    qint64 _nowUs;
    quint64 _lastId = 0;
    int _ranTasks = 0;
    std::map<std::pair<qint64, quint64>, Task> _tasks;
};
