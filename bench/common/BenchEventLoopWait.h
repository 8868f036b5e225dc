#pragma once

// Waiting in a benchmark while the event loop runs: asleep between events, so the wait itself
// costs the measured threads nothing (a loop that polled, or slept in fixed steps without
// running the loop, would).

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <functional>

namespace BenchEventLoopWait {

/// Runs the event loop for `ms` milliseconds.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Runs the event loop until `condition` holds (looked at every 50 ms); false after `ms`.
inline bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        pause(50);
    }
    return true;
}

} // namespace BenchEventLoopWait
