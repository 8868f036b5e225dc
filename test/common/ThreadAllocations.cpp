/*
 * Replaces malloc, calloc and realloc for the whole program; each compares the calling thread with
 * the one chosen by start(), bumps a counter on a match, and forwards to glibc. The state is
 * global, so one thread is counted at a time and a new start() discards the earlier counts.
 */
#include "ThreadAllocations.h"

#include <atomic>
#include <cstddef>

#include <unistd.h>

namespace {

std::atomic<pid_t> g_countedThread{0};  // 0: none
std::atomic<int> g_allocations{0};
std::atomic<int> g_grown{0};

bool counted()
{
    thread_local pid_t thisThread = 0;  // constant-initialised: no guard inside the allocator
    // No thread has id 0, so 0 marks an id not yet fetched, and an idle g_countedThread matches
    // nobody.
    if (thisThread == 0) {
        thisThread = ::gettid();
    }
    return thisThread == g_countedThread.load(std::memory_order_relaxed);
}

} // namespace

// glibc's own entry points; calling malloc by its plain name here would recurse.
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);
extern "C" void *__libc_realloc(void *p, std::size_t size);

extern "C" void *malloc(std::size_t size)
{
    if (counted()) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_malloc(size);
}

extern "C" void *calloc(std::size_t count, std::size_t size)
{
    if (counted()) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, std::size_t size)
{
    if (counted()) {
        (p ? g_grown : g_allocations).fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_realloc(p, size);
}

void ThreadAllocations::start(pid_t threadId)
{
    g_allocations = 0;
    g_grown = 0;
    g_countedThread = threadId;
}

void ThreadAllocations::startOnThisThread()
{
    start(::gettid());
}

ThreadAllocations::Counts ThreadAllocations::stop()
{
    g_countedThread = 0;
    return Counts{g_allocations.load(), g_grown.load()};
}
