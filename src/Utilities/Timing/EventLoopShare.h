#pragma once

// Keeps long pieces of GUI-thread work (a recalculation over a large plan, a turn of stepwise
// tasks, a step of a view being filled) from running back to back in one pass of the event
// loop. Timers due at the same moment all fire in the same pass: a plan adopted in one task's
// turn and the two recalculations it asked for ran together, and the user's click waited for
// the sum of them. A piece of work notes how long it ran; the next one, starting right after a
// long one, waits for a later pass once, so that input and painting get their turn in between.

#include <QtCore/QtGlobal>

class QTimer;

namespace EventLoopShare {

/// Work of at least this many milliseconds is long.
constexpr double longWorkMs = 4.0;
/// Work starting less than this after long work ended is taken to run in the same pass.
constexpr double samePassMs = 1.0;
/// How long a piece of work that gives way waits (a later pass of the event loop).
constexpr int giveWayMs = 1;

/// The thread's monotonic clock in nanoseconds.
qint64 nowNs();
/// Notes work of this thread that ran from `startNs` to now; how long it ran, in nanoseconds.
qint64 noteWork(qint64 startNs);
/// True when long work of this thread ended so recently that work starting now would most
/// likely share its pass of the event loop.
bool shouldGiveWay();
/// As `shouldGiveWay`, judged at the given moment of the thread's clock.
bool shouldGiveWayAt(qint64 nowNs);
/// When the last noted work of this thread ended (the thread's clock, nanoseconds).
qint64 lastWorkEndNs();

/// The giving way of one piece of timer-driven work: once only, so that long work that never
/// stops does not starve it.
class GiveWayOnce
{
public:
    /// True when the work due now waits for a later pass (`timer` is started for it); false
    /// when it runs now.
    bool putOff(QTimer &timer);
    /// Forgets an earlier giving way (the work ran by other means).
    void reset() { _gaveWay = false; }

private:
    bool _gaveWay = false;
};

} // namespace EventLoopShare
