/*
 * Replaces realloc for the whole program and counts the calls made by the one thread that start()
 * selects, until stop() clears the selection.
 */
#include "ThreadReallocs.h"

#include <atomic>
#include <cstddef>

#include <unistd.h>

namespace {

std::atomic<pid_t> g_countedThread{0};  // 0: none
std::atomic<int> g_counted{0};

} // namespace

extern "C" void *__libc_realloc(void *p, std::size_t size);
extern "C" void *realloc(void *p, std::size_t size)
{
    thread_local const pid_t thisThread = ::gettid();
    // With a null p realloc acts as malloc, so that call is not counted.
    if ((p != nullptr) && (thisThread == g_countedThread.load(std::memory_order_relaxed))) {
        g_counted.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_realloc(p, size);
}

void ThreadReallocs::start(pid_t threadId)
{
    g_counted = 0;
    g_countedThread = threadId;
}

int ThreadReallocs::stop()
{
    g_countedThread = 0;
    return g_counted.load();
}
