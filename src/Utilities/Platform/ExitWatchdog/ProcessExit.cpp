/*
 * Ends the process with _exit(), which does not flush the stdio buffers, hence the flush before
 * it.
 */
#include "ProcessExit.h"

#include <cstdio>
#include <unistd.h>

namespace ProcessExit {

void flushOutput()
{
    (void) std::fflush(stdout);
    (void) std::fflush(stderr);
}

void endNow(int exitCode)
{
    flushOutput();
    ::_exit(exitCode);
}

} // namespace ProcessExit
