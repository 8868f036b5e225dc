#pragma once

#include <QtCore/QtGlobal>

// A thread that answers the other end of a link within microseconds (the next step of a mission
// or parameter transfer) must not wait for the thread that holds its core to finish a turn: a
// frame drawn on the processor (the render thread and a software rasteriser's workers) holds
// one for milliseconds. Linux's scheduler lets a thread ask for short turns: one with a shorter
// slice than the running thread's takes the core as soon as it wakes, where it would otherwise
// wait for that thread's slice to end. Its share of the processor stays what its niceness gives,
// and no privilege is needed (unlike a lower nice value or a real-time policy).
namespace PromptThreadScheduling {

// The slice asked for: the shortest the scheduler grants.
constexpr qint64 kSliceNs = 100000;

// Asks short turns for the calling thread; the threads it starts afterwards inherit them.
// False where the platform refused or has no such setting.
bool shortenCurrentThreadSlice();

// The slice of the thread with that id (0: the calling thread), -1 where the platform does not tell.
qint64 threadSliceNs(qint64 threadId = 0);

} // namespace PromptThreadScheduling
