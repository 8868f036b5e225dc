#include "EventLoopExitGuard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace EventLoopExitGuard {

namespace {

std::atomic_bool armed{false};

void endAtOnce()
{
    if (!armed.load()) {
        return;
    }
    (void) std::fflush(stdout);
    (void) std::fflush(stderr);
    ::_exit(1);
}

} // namespace

void arm()
{
    // Registered again with each call (exit handlers run last registered first), so that it runs
    // before the exit handlers and the statics' destructors registered before the call.
    (void) std::atexit(&endAtOnce);
    armed.store(true);
}

void disarm()
{
    armed.store(false);
}

} // namespace EventLoopExitGuard
