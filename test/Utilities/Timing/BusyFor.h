#pragma once

#include <QtCore/QElapsedTimer>

namespace TimingTest {

/// Keeps the calling thread busy (not asleep) for `ms` milliseconds: work that holds the thread.
inline void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}

} // namespace TimingTest
