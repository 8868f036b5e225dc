#include "EventLoopShare.h"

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

void noteWork(qint64 startNs)
{
    LastWork &work = lastWork();
    work.endNs = nowNs();
    work.durationNs = work.endNs - startNs;
}

bool shouldGiveWay()
{
    const LastWork &work = lastWork();
    if (double(work.durationNs) < longWorkMs * 1e6) {
        return false;
    }
    return double(nowNs() - work.endNs) < samePassMs * 1e6;
}

} // namespace EventLoopShare
