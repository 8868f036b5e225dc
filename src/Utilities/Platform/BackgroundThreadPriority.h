#pragma once

// Work that runs beside the frames (reading a map file, building its meshes) gives way to them:
// on a machine whose cores also draw the frames (a software renderer), such work running at the
// same priority halves what a frame gets.
namespace BackgroundThreadPriority {

// The nice value of background work: it still gets every idle moment, and about a tenth of a
// core that the frames want as well.
constexpr int kNiceness = 10;

// The nice value of the threads that draw frames on the processor (the render thread, a software
// rasteriser's workers): they still take every moment the other threads leave, but a thread that
// answers the link within microseconds no longer waits for a frame being drawn.
constexpr int kDrawingNiceness = 5;

// Lowers the calling thread's priority to kNiceness (never raises it); the threads it starts
// afterwards inherit it. False where the platform refused.
bool lowerCurrentThread();
// The same down to `niceness`.
bool lowerCurrentThread(int niceness);

// The calling thread's nice value (0 where the platform has none per thread).
int currentThreadNiceness();

} // namespace BackgroundThreadPriority
