#include "ExitWatchdog.h"
#include "ProcessExit.h"

#include <thread>
#include <unistd.h>

namespace ExitWatchdog {

void arm(int exitCode, std::chrono::milliseconds grace)
{
    ProcessExit::flushOutput();
    std::thread([exitCode, grace] {
        std::this_thread::sleep_for(grace);
        // The normal end did not come in time: whatever still waits has nothing left to save.
        // (No second flush here: a thread blocked in a write would hold the stream's lock.)
        ::_exit(exitCode);
    }).detach();
}

} // namespace ExitWatchdog
