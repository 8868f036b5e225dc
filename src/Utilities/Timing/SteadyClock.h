#pragma once

#include <QtCore/QtGlobal>

#include <chrono>

/// The station's one monotonic clock: the steady clock in microseconds. Everything that stamps
/// a time on one thread and checks it against "now" on another (receiver frames against the
/// correction manager's scheduler) reads this clock, so both sides share one epoch.
inline qint64 steadyClockNowUs()
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}

/// The same clock in milliseconds.
inline qint64 steadyClockNowMs()
{
    return steadyClockNowUs() / 1000;
}
