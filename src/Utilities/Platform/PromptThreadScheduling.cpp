#include "PromptThreadScheduling.h"

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace PromptThreadScheduling {

#ifdef Q_OS_LINUX
namespace {

// The kernel's struct sched_attr (the C library has no wrapper for sched_getattr/sched_setattr).
struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0;  ///< the slice of a thread of the normal policies
    std::uint64_t deadline = 0;
    std::uint64_t period = 0;
};

bool attributesOf(qint64 threadId, SchedulingAttributes &attributes)
{
    return ::syscall(SYS_sched_getattr, pid_t(threadId), &attributes, unsigned(sizeof(attributes)), 0U) == 0;
}

} // namespace

bool shortenCurrentThreadSlice()
{
    SchedulingAttributes attributes;
    if (!attributesOf(0, attributes)) {
        return false;
    }
    // Only the normal policies have a slice of their own; a kernel without custom slices reports
    // none (0) and ignores the one asked.
    if (((attributes.policy != SCHED_OTHER) && (attributes.policy != SCHED_BATCH)) || (attributes.runtime == 0)) {
        return false;
    }
    if (attributes.runtime <= std::uint64_t(kSliceNs)) {
        return true;
    }
    // The policy, niceness and reset-on-fork read back are set again as they were.
    constexpr std::uint64_t resetOnFork = 0x01;
    attributes.size = sizeof(attributes);
    attributes.flags &= resetOnFork;
    attributes.runtime = std::uint64_t(kSliceNs);
    return ::syscall(SYS_sched_setattr, pid_t(0), &attributes, 0U) == 0;
}

qint64 threadSliceNs(qint64 threadId)
{
    SchedulingAttributes attributes;
    if (!attributesOf(threadId, attributes) || (attributes.runtime == 0)) {
        return -1;
    }
    return qint64(attributes.runtime);
}
#else
bool shortenCurrentThreadSlice()
{
    return false;
}

qint64 threadSliceNs(qint64)
{
    return -1;
}
#endif

} // namespace PromptThreadScheduling
