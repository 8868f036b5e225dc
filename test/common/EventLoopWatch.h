#pragma once

// Watches how long the GUI thread goes without getting back to its event loop. A precise timer
// ticks every few milliseconds; between two ticks the thread either waited (idle) or worked
// (events, bindings, rendering). The work between two ticks, measured as the thread's own CPU
// time, is the longest the user would wait for a click to be taken; CPU time rather than the
// wall clock, so that other processes on a loaded machine do not count. The wall clock is kept
// beside it for benchmarks.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

class EventLoopWatch : public QObject
{
public:
    explicit EventLoopWatch(QObject *parent = nullptr)
        : QObject(parent)
    {
        _tick.setTimerType(Qt::PreciseTimer);
        _tick.setInterval(tickMs);
        connect(&_tick, &QTimer::timeout, this, [this]() { _onTick(); });
    }

    static constexpr int tickMs = 5;
    static constexpr double traceStretchMs = 50.0;

    /// The calling thread's CPU time in milliseconds.
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    }

    /// Starts (again) from now: the longest stretches and the last busy moment are forgotten.
    void start()
    {
        _wall.start();
        _lastCpu = threadCpuMs();
        _lastWall = 0;
        _startCpu = _lastCpu;
        _longestCpuMs = 0;
        _longestWallMs = 0;
        _lastBusyWallMs = 0;
        _lastBusyCpuMs = 0;
        _tick.start();
    }
    void stop() { _tick.stop(); }

    /// The most CPU time the thread spent between two ticks since start().
    double longestStretchCpuMs() const { return _longestCpuMs; }
    /// The longest wall-clock time between two ticks since start().
    double longestStretchWallMs() const { return _longestWallMs; }
    /// Wall-clock and CPU time from start() to the end of the last stretch of real work.
    double busyWallMs() const { return _lastBusyWallMs; }
    double busyCpuMs() const { return _lastBusyCpuMs; }

    /// Runs the event loop until `done` holds and then until the thread has done no real work
    /// (no stretch above `busyCpuMs`) for `quietMs` of wall time; false after `timeoutMs`.
    /// While the watch runs, a tick after `done` first held measures the stretch that made it
    /// hold: the work that ends a long wait (a result taken in all at once) counts.
    bool waitUntilIdle(const std::function<bool()> &done, int quietMs = 300, int timeoutMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        qint64 ticksWhenDone = -1;
        while (timer.elapsed() < timeoutMs) {
            // Sleeps until the next event (the tick comes every few milliseconds): a wait that
            // polled would itself keep the thread busy.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!done()) {
                ticksWhenDone = -1;
                continue;
            }
            if (ticksWhenDone < 0) {
                ticksWhenDone = _ticks;
            }
            const bool measured = !_tick.isActive() || (_ticks > ticksWhenDone);
            if (measured && (_wall.elapsed() - _lastBusyWallMs >= quietMs)) {
                return true;
            }
        }
        return false;
    }

private:
    // Between two ticks the thread idles for most of tickMs; anything over this is work.
    static constexpr double busyCpuMsPerTick = 2.0;

    void _onTick()
    {
        const double cpu = threadCpuMs();
        const double wall = double(_wall.nsecsElapsed()) / 1e6;
        const double cpuStretch = cpu - _lastCpu;
        const double wallStretch = wall - _lastWall;
        // With MOX_STALL_TRACE set, each long stretch (over the number of milliseconds it holds,
        // else traceStretchMs) is printed with the monotonic time it ended, to be matched against
        // a profile taken with that clock (perf -k CLOCK_MONOTONIC).
        if (_trace && (cpuStretch > _traceMs)) {
            timespec mono{};
            clock_gettime(CLOCK_MONOTONIC, &mono);
            fprintf(stderr, "STALL end=%.6f wall=%.1f cpu=%.1f\n", double(mono.tv_sec) + double(mono.tv_nsec) / 1e9, wallStretch, cpuStretch);
        }
        _longestCpuMs = std::max(_longestCpuMs, cpuStretch);
        _longestWallMs = std::max(_longestWallMs, wallStretch);
        if (cpuStretch > busyCpuMsPerTick) {
            _lastBusyWallMs = wall;
            _lastBusyCpuMs = cpu - _startCpu;
        }
        _lastCpu = cpu;
        _lastWall = wall;
        ++_ticks;
    }

    QTimer _tick;
    QElapsedTimer _wall;
    const bool _trace = qEnvironmentVariableIsSet("MOX_STALL_TRACE");
    const double _traceMs = (qEnvironmentVariableIntValue("MOX_STALL_TRACE") > 0) ? double(qEnvironmentVariableIntValue("MOX_STALL_TRACE")) : traceStretchMs;
    double _startCpu = 0;
    double _lastCpu = 0;
    double _lastWall = 0;
    double _longestCpuMs = 0;
    double _longestWallMs = 0;
    double _lastBusyWallMs = 0;
    double _lastBusyCpuMs = 0;
    qint64 _ticks = 0;
};
