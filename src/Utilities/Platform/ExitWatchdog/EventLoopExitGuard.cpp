#include "EventLoopExitGuard.h"
#include "ProcessExit.h"

#include <atomic>
#include <cstdlib>

namespace EventLoopExitGuard {

namespace {

std::atomic_bool armed{false};

void endAtOnce()
{
    if (!armed.load()) {
        return;
    }
    ProcessExit::endNow(1);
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
