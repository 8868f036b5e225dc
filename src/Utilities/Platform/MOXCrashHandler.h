#pragma once

// Fatal-signal handling (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) on every thread, a stack
// overflow included (each thread started after install() gets an alternate signal stack), and
// std::terminate ("MOX: terminate called ...", then SIGABRT). Every crash prints
// "MOX: unhandled signal ..." on the standard error stream. When MOX_CRASH_DUMP_DIR names a
// folder, a crash report "MOX-crash-<pid>.dmp" (signal, fault address, backtrace of the
// crashing thread, memory map) is written there by a thread prepared at start-up; it is written
// as "<name>.part" and renamed when complete. The crash path allocates nothing and uses only
// async-signal-safe calls apart from the module lookup of the first message.
namespace MOXCrashHandler {

// Installs the handlers and, with MOX_CRASH_DUMP_DIR, arms the report writer. Call once, early.
void install();

// True when the report writer thread is waiting for a crash.
bool writerArmed();
// The final report path ("" when no report is wanted).
const char *reportPath();

} // namespace MOXCrashHandler
