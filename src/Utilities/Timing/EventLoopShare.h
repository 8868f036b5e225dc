#pragma once

// Keeps long pieces of GUI-thread work (a recalculation over a large plan, a turn of stepwise
// tasks, a step of a view being filled) from running back to back in one pass of the event
// loop. Timers due at the same moment all fire in the same pass: a plan adopted in one task's
// turn and the two recalculations it asked for ran together, and the user's click waited for
// the sum of them. A piece of work notes how long it ran; the next one, starting right after a
// long one, waits for a later pass, so that input and painting get their turn in between.
// Several pieces that gave way together are due together again: each gives way a few times in a
// row, so that they come one per pass instead of back to back in the first pass after the wait.
// Work that has waited goes first: a piece that has given way fewer times than another still
// waiting gives way to it, and a piece that waited, once it runs, has its pass to itself, so that
// the turns of never-ending stepwise work and the pieces that waited for them do not end up in
// one pass all the same.

#include <QtCore/QtGlobal>

class QTimer;

namespace EventLoopShare {

/// Work of at least this many milliseconds is long.
constexpr double longWorkMs = 4.0;
/// Work starting less than this after long work ended is taken to run in the same pass (also
/// where the passes are not counted: a thread without an event loop).
constexpr double samePassMs = 1.0;
/// How long a piece of work that gives way waits (a later pass of the event loop).
constexpr int giveWayMs = 1;
/// How many times in a row a piece of work gives way before it runs all the same.
constexpr int giveWayTurns = 4;
/// A pass of the event loop that has run this much noted work (in one piece or several) takes
/// no more: a piece that gave way its turns to short steps waits all the same, so that two
/// large pieces do not come together in one pass.
constexpr double fullPassMs = 16.0;
/// How many times in a row a piece of work gives way to full passes before it runs all the same.
constexpr int fullPassTurns = 12;

/// The thread's monotonic clock in nanoseconds.
qint64 nowNs();
/// Notes work of this thread that ran from `startNs` to now; how long it ran, in nanoseconds.
qint64 noteWork(qint64 startNs);
/// True when long work of this thread ended in the pass of the event loop now running (or so
/// recently that work starting now would most likely share its pass).
bool shouldGiveWay();
/// As `shouldGiveWay`, judged at the given moment of the thread's clock.
bool shouldGiveWayAt(qint64 nowNs);
/// True when the noted work of the pass of the event loop now running adds up to `fullPassMs`.
bool passIsFull();
/// When the last noted work of this thread ended (the thread's clock, nanoseconds).
qint64 lastWorkEndNs();
/// The number of the pass of this thread's event loop now running (it counts up as the loop
/// wakes; constant on a thread without an event loop).
quint64 currentPass();

/// A piece that gave way and has not come back for this long no longer counts as waiting (its
/// timer was stopped, or its owner went away on another thread).
constexpr double staleWaitMs = 100.0;

/// The giving way of one piece of timer-driven work: at most `giveWayTurns` times in a row to
/// long work (or `fullPassTurns` to full passes, to work that waited longer and to the pass of a
/// piece that waited), so that long work that never stops does not starve it.
class GiveWay
{
public:
    GiveWay() = default;
    /// A copy has not given way.
    GiveWay(const GiveWay &) {}
    GiveWay &operator=(const GiveWay &);
    ~GiveWay();

    /// True when the work due now waits for a later pass (`timer` is started for it); false
    /// when it runs now.
    bool putOff(QTimer &timer);
    /// Forgets an earlier giving way (the work ran by other means, or no longer waits).
    void reset();
    /// How many times in a row it gave way.
    int turnsGiven() const { return _turnsGiven; }

private:
    int _turnsGiven = 0;
};

/// The most turns given by a piece of this thread that waits now, other than `besides`; 0 when
/// none waits.
int longestWaitTurns(const GiveWay *besides = nullptr);

} // namespace EventLoopShare
