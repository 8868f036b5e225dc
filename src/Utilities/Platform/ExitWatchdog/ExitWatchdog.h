#pragma once

#include <chrono>

// The last step of main, taken once the program has shut down (links closed, telemetry and
// settings saved, log closed) and only the application object and the libraries' exit handlers
// remain. Some of those wait for work that nobody can cancel: the network module's host name
// lookups, which go with the application object, block in the system's resolver until its
// timeout (seconds when the network or DNS is unreachable). The watchdog lets the teardown run,
// but ends the process with main's exit code once the grace time is over, so that quitting never
// waits for the network.
namespace ExitWatchdog {

inline constexpr std::chrono::milliseconds kDefaultGrace{750};

// Flushes standard output and error, then starts a detached thread that ends the process with
// exitCode after the grace time unless it has ended by then. Call it once, after the shutdown
// and before the application object is destroyed.
void arm(int exitCode, std::chrono::milliseconds grace = kDefaultGrace);

} // namespace ExitWatchdog
