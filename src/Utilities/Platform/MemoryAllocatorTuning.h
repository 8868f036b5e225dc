#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Keeps the C library's allocator from handing memory back to the system after every frame.
//
// With software OpenGL (Mesa's rasteriser on an X server without a GPU) every swapped frame
// copies the whole window through a temporary buffer of several megabytes. glibc serves blocks of
// that size with a fresh mapping, or trims them off the render thread's heap when they are freed,
// so the next frame faults every page in again: about half of the render thread's time in a
// 1400x860 window. Raising the mapping and trimming thresholds lets such blocks be reused as they
// are. Call once, before the first window is created; it does nothing on other C libraries.
namespace MemoryAllocatorTuning {

// Blocks up to this size come from the heaps and are reused (glibc's ceiling for the setting).
inline constexpr int kMmapThresholdBytes = 32 * 1024 * 1024;
// Free memory at the top of a heap is only given back above this size.
inline constexpr int kTrimThresholdBytes = 64 * 1024 * 1024;

// True when the allocator accepted both settings.
inline bool keepFrameSizedBlocks()
{
#if defined(__GLIBC__)
    // Setting either threshold by hand also ends glibc's own adjustment of them, so both are set.
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes) == 1;
    return mmapSet && trimSet;
#else
    return false;
#endif
}

// Small blocks freed go back to the heap's free lists at once. glibc otherwise keeps them aside
// ("fast bins") and merges the whole backlog later, inside whichever free of a large block comes
// next: after the thousands of objects of a large plan were deleted, that one free held the GUI
// thread for 15-60 ms. Call once, before the first window; true when the allocator accepted it.
inline bool freeSmallBlocksAtOnce()
{
#if defined(__GLIBC__)
    return mallopt(M_MXFAST, 0) == 1;
#else
    return false;
#endif
}

// Hands the memory freed inside the heaps back to the system (glibc keeps what lies below a heap's
// top, and with the thresholds above up to 64 MB at its top). For after a large, passing
// allocation, such as a plan file's parsed contents, so that it does not stay resident until the
// next one of its size. Takes some milliseconds on a large heap: call it off the GUI thread.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    (void) malloc_trim(0);
#endif
}

} // namespace MemoryAllocatorTuning
