#pragma once

// A library may end the process with exit() while the event loop still runs: the windowing system
// does so when the connection to its display breaks. exit() then destroys the program's statics
// and runs the libraries' exit handlers while the link, render and loader threads still use them,
// which corrupts the heap or crashes. Armed around the event loop, the guard ends such an exit at
// once, before that teardown, with exit code 1 (the code those libraries give; the one exit() was
// called with is not known to an exit handler). The normal end of main is not affected.
namespace EventLoopExitGuard {

// Call right before the event loop starts, and again once the window has drawn its first frame:
// the graphics libraries register exit handlers of their own with their first context, and the
// guard must run before those too.
void arm();

// Call as soon as the event loop has returned, before the normal shutdown.
void disarm();

} // namespace EventLoopExitGuard
