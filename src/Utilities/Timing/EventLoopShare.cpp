#include "EventLoopShare.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QThread>
#include <QtCore/QTimer>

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

bool GiveWay::putOff(QTimer &timer)
{
    if (((_turnsGiven < giveWayTurns) && shouldGiveWay()) || ((_turnsGiven < fullPassTurns) && passIsFull())) {
        ++_turnsGiven;
        timer.start(giveWayMs);
        return true;
    }
    _turnsGiven = 0;
    return false;
}

} // namespace EventLoopShare
