/*
 * Reads and lowers the calling thread's own priority, by its nice value on Linux and through
 * QThread's LowPriority elsewhere.
 */
#include "BackgroundThreadPriority.h"

#include <QtCore/QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace BackgroundThreadPriority {

#ifdef Q_OS_LINUX
namespace {

// On Linux a nice value belongs to a thread (its task id), not to the whole process.
id_t currentTask()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

} // namespace

int currentThreadNiceness()
{
    // -1 is also a genuine nice value, so only errno, cleared first, tells a failure apart; a
    // failure reads as 0.
    errno = 0;
    const int niceness = ::getpriority(PRIO_PROCESS, currentTask());
    return (errno == 0) ? niceness : 0;
}

bool lowerCurrentThread(int niceness)
{
    // A higher nice value means a lower priority: a thread at 15 asked for 10 stays at 15.
    if (currentThreadNiceness() >= niceness) {
        return true;
    }
    return ::setpriority(PRIO_PROCESS, currentTask(), niceness) == 0;
}
#else
int currentThreadNiceness()
{
    return 0;
}

bool lowerCurrentThread(int)
{
    QThread *thread = QThread::currentThread();
    if (thread->priority() != QThread::LowPriority) {
        thread->setPriority(QThread::LowPriority);
    }
    return true;
}
#endif

bool lowerCurrentThread()
{
    return lowerCurrentThread(kNiceness);
}

} // namespace BackgroundThreadPriority
