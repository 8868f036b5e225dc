#pragma once

// Ending the process at once, past the exit handlers and the statics' destructors, without losing
// what the program has printed.
namespace ProcessExit {

// Flushes standard output and error.
void flushOutput();

// Flushes standard output and error, then ends the process with exitCode: no exit handler and no
// destructor runs.
[[noreturn]] void endNow(int exitCode);

} // namespace ProcessExit
