#include "EventLoopShare.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QList>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>

namespace EventLoopShare {

namespace {

struct LastWork
{
    qint64 endNs = 0;
    qint64 durationNs = 0;
    quint64 pass = 0;
    // All the work noted in that pass (short pieces after a long one do not hide it).
    qint64 passWorkNs = 0;
};

LastWork &lastWork()
{
    thread_local LastWork work;
    return work;
}

// The passes of this thread's event loop, counted as its dispatcher wakes (once per pass); 0
// for a thread without an event loop.
struct PassCount
{
    quint64 count = 1;
    bool counting = false;
};

PassCount &passCount()
{
    thread_local PassCount passes;
    if (!passes.counting) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
            passes.counting = true;
            // Emitted on this thread: the count is this thread's own.
            (void) QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, []() { ++passCount().count; });
        }
    }
    return passes;
}

// The pieces of this thread's work that gave way and wait for their turn, with how many turns
// they gave and when they last did.
struct Waiting
{
    const GiveWay *piece = nullptr;
    int turns = 0;
    qint64 sinceNs = 0;
};

QList<Waiting> &waitingWork()
{
    thread_local QList<Waiting> waiting;
    return waiting;
}

void noteWaiting(const GiveWay *piece, int turns)
{
    QList<Waiting> &waiting = waitingWork();
    const qint64 now = nowNs();
    for (Waiting &entry : waiting) {
        if (entry.piece == piece) {
            entry.turns = turns;
            entry.sinceNs = now;
            return;
        }
    }
    waiting.append(Waiting{piece, turns, now});
}

void forgetWaiting(const GiveWay *piece)
{
    QList<Waiting> &waiting = waitingWork();
    waiting.removeIf([piece](const Waiting &entry) { return entry.piece == piece; });
}

// The pass in which a piece that had waited ran.
quint64 &passOfWaitedRun()
{
    thread_local quint64 pass = 0;
    return pass;
}

} // namespace

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

qint64 noteWork(qint64 startNs)
{
    LastWork &work = lastWork();
    work.endNs = nowNs();
    work.durationNs = work.endNs - startNs;
    const quint64 pass = currentPass();
    work.passWorkNs = ((work.pass == pass) ? work.passWorkNs : 0) + work.durationNs;
    work.pass = pass;
    return work.durationNs;
}

bool shouldGiveWay()
{
    return shouldGiveWayAt(nowNs());
}

bool shouldGiveWayAt(qint64 now)
{
    const LastWork &work = lastWork();
    if (double(work.durationNs) < longWorkMs * 1e6) {
        return false;
    }
    // Other work may have run since (work that notes nothing): still the same pass.
    const PassCount &passes = passCount();
    return (passes.counting && (work.pass == passes.count)) || (double(now - work.endNs) < samePassMs * 1e6);
}

bool passIsFull()
{
    const LastWork &work = lastWork();
    const PassCount &passes = passCount();
    return passes.counting && (work.pass == passes.count) && (double(work.passWorkNs) >= fullPassMs * 1e6);
}

quint64 currentPass()
{
    return passCount().count;
}

qint64 lastWorkEndNs()
{
    return lastWork().endNs;
}

int longestWaitTurns(const GiveWay *besides)
{
    const qint64 now = nowNs();
    int longest = 0;
    for (const Waiting &entry : std::as_const(waitingWork())) {
        if ((entry.piece != besides) && (double(now - entry.sinceNs) < staleWaitMs * 1e6)) {
            longest = std::max(longest, entry.turns);
        }
    }
    return longest;
}

GiveWay &GiveWay::operator=(const GiveWay &)
{
    reset();
    return *this;
}

GiveWay::~GiveWay()
{
    if (_turnsGiven > 0) {
        forgetWaiting(this);
    }
}

void GiveWay::reset()
{
    if (_turnsGiven > 0) {
        forgetWaiting(this);
    }
    _turnsGiven = 0;
}

bool GiveWay::putOff(QTimer &timer)
{
    const bool longWork = shouldGiveWay();
    // Long work of this pass came from a piece that had waited: that pass is its own.
    const bool waitedRunInThisPass = longWork && (passOfWaitedRun() == currentPass());
    const bool longerWaitDue = longestWaitTurns(this) > _turnsGiven;
    if (((_turnsGiven < giveWayTurns) && longWork)
        || ((_turnsGiven < fullPassTurns) && (passIsFull() || longerWaitDue || waitedRunInThisPass))) {
        ++_turnsGiven;
        noteWaiting(this, _turnsGiven);
        timer.start(giveWayMs);
        return true;
    }
    if (_turnsGiven > 0) {
        passOfWaitedRun() = currentPass();
    }
    reset();
    return false;
}

} // namespace EventLoopShare
