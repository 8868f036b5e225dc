#include "ExitWatchdog.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace ExitWatchdog {

void arm(int exitCode, std::chrono::milliseconds grace)
{
    (void) std::fflush(stdout);
    (void) std::fflush(stderr);
    std::thread([exitCode, grace] {
        std::this_thread::sleep_for(grace);
        // The normal end did not come in time: whatever still waits has nothing left to save.
        ::_exit(exitCode);
    }).detach();
}

} // namespace ExitWatchdog
