#include "EventLoopShare.h"

#include <QtCore/QTimer>

#include <chrono>

namespace EventLoopShare {

namespace {

struct LastWork
{
    qint64 endNs = 0;
    qint64 durationNs = 0;
};

LastWork &lastWork()
{
    thread_local LastWork work;
    return work;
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
    return double(now - work.endNs) < samePassMs * 1e6;
}

qint64 lastWorkEndNs()
{
    return lastWork().endNs;
}

bool GiveWayOnce::putOff(QTimer &timer)
{
    if (!_gaveWay && shouldGiveWay()) {
        _gaveWay = true;
        timer.start(giveWayMs);
        return true;
    }
    _gaveWay = false;
    return false;
}

} // namespace EventLoopShare
