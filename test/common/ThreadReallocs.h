#pragma once

#include <sys/types.h>

// Counts one thread's calls to realloc on a block it holds (Qt's containers grow through
// realloc). A test program that links ThreadReallocs.cpp has a realloc of its own, which hands
// every call on to the C library's.
namespace ThreadReallocs {

/// Counts the calls of the thread with that kernel id from now on, from zero.
void start(pid_t threadId);
/// Stops counting; the calls counted.
int stop();

} // namespace ThreadReallocs
