// DroviSitlRunner: runs one simulator executable for the station and makes sure it never
// outlives the station. The station stops the simulator by closing the runner's standard input;
// if the station or the runner dies, the simulator dies with it.
//
// The child runs in a process group of its own and is killed when the runner dies; the runner
// adopts whatever the child leaves orphaned (child subreaper), so closing standard input ends the
// child and everything it started in its group. The child gets exactly the runner's three
// standard descriptors; every other descriptor is closed on exec.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kPollIntervalMs = 100;
constexpr int kKillWaitMs = 5000;
constexpr std::size_t kScratchBytes = 128;

int fail(const char *step, int error)
{
    std::fprintf(stderr, "SITL runner: %s failed (%d)\n", step, error);
    return 1;
}

bool standardDescriptorsValid()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            return false;
        }
    }
    return true;
}

// Every descriptor above the standard three is closed when the child's program starts.
void closeOtherDescriptorsOnExec()
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0) {
        return;
    }
#endif
    const long highest = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (highest > 0 ? highest : 1024); ++fd) {
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags != -1) {
            (void) fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

long long nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The child's exit code as a shell reports it: its own code, or 128 plus the ending signal.
int exitCodeOf(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

// Reaps the child (and adopted orphans) for at most `timeoutMs`; true once the child is reaped.
bool reapChild(pid_t child, int timeoutMs, int &status)
{
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int reapedStatus = 0;
        const pid_t reaped = waitpid(-1, &reapedStatus, WNOHANG);
        if (reaped == child) {
            status = reapedStatus;
            return true;
        }
        if (reaped > 0) {
            continue;
        }
        if (reaped == -1 && errno != EINTR) {
            return false;
        }
        if (nowMs() >= deadline) {
            return false;
        }
        usleep(10 * 1000);
    }
}

// Reaps whatever is left of the group's orphans without waiting.
void reapOrphans()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

[[noreturn]] void runChild(char **arguments, int errorPipe, pid_t runner)
{
    (void) setpgid(0, 0);
    (void) prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The runner may have died before the death signal was armed.
    if (getppid() != runner) {
        _exit(1);
    }
    closeOtherDescriptorsOnExec();
    // Restore what a fresh program expects; the runner ignores nothing, but its parent may have.
    (void) signal(SIGPIPE, SIG_DFL);
    execv(arguments[0], arguments);
    const int error = errno;
    (void) !write(errorPipe, &error, sizeof(error));
    _exit(127);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("DROVI SITL runner 1\n", stdout);
        return 0;
    }
    if (argc < 2) {
        std::fputs("SITL runner requires an executable.\n", stderr);
        return 2;
    }
    if (!standardDescriptorsValid()) {
        return fail("DuplicateHandle", EBADF);
    }
    // Orphans of the child are re-parented to the runner, so it can end and reap them.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        return fail("CreateJobObject", errno);
    }
    // A closed output pipe must not end the runner before it has ended the child.
    (void) signal(SIGPIPE, SIG_IGN);

    int errorPipe[2] = {-1, -1};
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return fail("Initialize child handle list", errno);
    }
    const pid_t runner = getpid();
    const pid_t child = fork();
    if (child == -1) {
        const int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        return fail("CreateProcess", error);
    }
    if (child == 0) {
        close(errorPipe[0]);
        runChild(argv + 1, errorPipe[1], runner);
    }
    // The child's own group, set from both sides so that it exists before the first kill.
    (void) setpgid(child, child);
    close(errorPipe[1]);
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof(execError));
    } while (got == -1 && errno == EINTR);
    close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof(execError))) {
        int status = 0;
        (void) reapChild(child, kKillWaitMs, status);
        return fail("CreateProcess", execError);
    }

    int status = 0;
    bool childEnded = false;
    bool stoppedByInput = false;
    char scratch[kScratchBytes];
    while (!childEnded) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, kPollIntervalMs);
        // Has the child ended (or an orphan of it, which is only reaped)?
        for (;;) {
            int reapedStatus = 0;
            const pid_t reaped = waitpid(-1, &reapedStatus, WNOHANG);
            if (reaped == child) {
                status = reapedStatus;
                childEnded = true;
            }
            if (reaped <= 0) {
                break;
            }
        }
        if (childEnded || ready <= 0) {
            if (ready == -1 && errno != EINTR) {
                break;
            }
            continue;
        }
        // Input to discard, or its end: at most 128 bytes a wake-up.
        const ssize_t read_ = read(STDIN_FILENO, scratch, sizeof(scratch));
        if (read_ > 0) {
            continue;
        }
        if (read_ == -1 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        stoppedByInput = true;
        break;
    }

    if (!childEnded) {
        // Standard input closed (or unreadable): end the child's group and wait for the child.
        (void) kill(-child, SIGKILL);
        (void) kill(child, SIGKILL);
        childEnded = reapChild(child, kKillWaitMs, status);
    }
    // Whatever is left of the group goes with it.
    (void) kill(-child, SIGKILL);
    reapOrphans();
    if (!childEnded) {
        return 1;
    }
    // Ended on the station's request: as the station asked, not a failure of the simulator.
    if (stoppedByInput && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return 0;
    }
    return exitCodeOf(status);
}
