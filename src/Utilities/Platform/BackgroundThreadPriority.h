#pragma once

// Work that runs beside the frames (reading a map file, building its meshes) gives way to them:
// on a machine whose cores also draw the frames (a software renderer), such work running at the
// same priority halves what a frame gets.
namespace BackgroundThreadPriority {

// The nice value of background work: it still gets every idle moment, and about a tenth of a
// core that the frames want as well.
constexpr int kNiceness = 10;

// Lowers the calling thread's priority to kNiceness (never raises it); the threads it starts
// afterwards inherit it. False where the platform refused.
bool lowerCurrentThread();

// The calling thread's nice value (0 where the platform has none per thread).
int currentThreadNiceness();

} // namespace BackgroundThreadPriority
