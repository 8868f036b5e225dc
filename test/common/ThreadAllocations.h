#pragma once

#include <sys/types.h>

// Counts one thread's calls to the C library's allocator. A test program that links
// ThreadAllocations.cpp has malloc, calloc and realloc of its own, which count and then hand every
// call on to the C library's; operator new and Qt's containers take their memory through them.
namespace ThreadAllocations {

struct Counts {
    int allocations = 0;  ///< blocks made: malloc, calloc, and realloc of no block
    int grown = 0;        ///< blocks the thread held, grown or shrunk by realloc

    int total() const { return allocations + grown; }
};

/// Counts the calls of the thread with that kernel id from now on, from zero.
void start(pid_t threadId);
/// Counts the calling thread's calls from now on, from zero.
void startOnThisThread();
/// Stops counting; the calls counted.
Counts stop();

} // namespace ThreadAllocations
