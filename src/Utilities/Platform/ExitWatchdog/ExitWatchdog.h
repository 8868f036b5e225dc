#pragma once

#include <chrono>

// The last step of main. Once the application object is gone, everything that matters has been
// saved; what runs after main are the libraries' own exit handlers, and some of them wait for
// work that nobody can cancel (a host name lookup of the network stack blocks in the system's
// resolver until its timeout, seconds when the network or DNS is unreachable). The watchdog
// lets those handlers run, but ends the process with main's exit code once the grace time is
// over, so that quitting never waits for the network.
namespace ExitWatchdog {

inline constexpr std::chrono::milliseconds kDefaultGrace{500};

// Flushes standard output and error, then starts a detached thread that ends the process with
// exitCode after the grace time unless it has ended by then. Call it once, right before main
// returns.
void arm(int exitCode, std::chrono::milliseconds grace = kDefaultGrace);

} // namespace ExitWatchdog
