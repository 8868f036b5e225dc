#pragma once

#include <string>

// Backs the C library's heap with the system's transparent huge pages (2 MiB instead of 4 KiB).
//
// Every vehicle keeps its telemetry in thousands of small heap objects (facts and their values,
// fact groups, watchers, its link's parser). With a fleet, each received message reaches objects
// that the other vehicles' messages have pushed out of the processor's caches since this
// vehicle's last one; with 4 KiB pages most of those reads first miss the address translation
// cache as well, and each miss walks the page tables through memory. With huge pages a few
// hundred translations cover the whole heap.
//
// glibc backs its heaps with huge pages when its "glibc.malloc.hugetlb" tunable is 1, a setting
// it reads only as a program starts. So the program starts itself again once, early in main
// (once its command line is read, before anything else is set up), with the setting added to
// GLIBC_TUNABLES (the same process, arguments and environment otherwise). A GLIBC_TUNABLES
// that already decides "glibc.malloc.hugetlb" (0 to keep small pages) is left as it is; so is
// a system without the tunable (glibc before 2.35) or with transparent huge pages switched off.
namespace HugePageHeap {

inline constexpr const char *kTunablesVariable = "GLIBC_TUNABLES";
inline constexpr const char *kHugePagesTunable = "glibc.malloc.hugetlb";

/// The GLIBC_TUNABLES value with the huge-page setting added to `current` (null or empty: unset);
/// empty when `current` already holds a setting of "glibc.malloc.hugetlb".
std::string tunablesWithHugePages(const char *current);

/// Whether the running C library knows the tunable (glibc 2.35 or later).
bool libraryHasTunable();
/// Whether the kernel hands out transparent huge pages to memory that asks for them: its
/// "enabled" setting (the contents of `enabledFile`) is "always" or "madvise".
bool kernelGivesHugePages(const char *enabledFile = "/sys/kernel/mm/transparent_hugepage/enabled");

/// Starts the program again with the setting, unless it has it (or a choice of its own), or the
/// system can't. Returns only when it does not (or when starting again failed, with the
/// environment as it was).
void restartWithHugePages(char *argv[]);

} // namespace HugePageHeap
