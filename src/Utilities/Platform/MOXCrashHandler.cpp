#include "MOXCrashHandler.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <typeinfo>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t moxCrashPathMax = 4096;
constexpr int moxCrashWaitMs = 20000;
constexpr size_t moxCrashStackSize = 0x40000; // 256 KiB
constexpr int moxCrashMaxFrames = 128;

// Everything the crash path needs is prepared here, in fixed storage.
char moxCrashFinalPath[moxCrashPathMax];
char moxCrashPartPath[moxCrashPathMax];
char moxCrashMessage[1560];
int moxCrashRequestPipe[2] = {-1, -1};
int moxCrashDonePipe[2] = {-1, -1};
std::atomic<bool> moxCrashWriterRunning{false};
std::atomic<bool> moxCrashEntered{false};
volatile sig_atomic_t moxCrashSignal = 0;
volatile sig_atomic_t moxCrashCode = 0;
volatile sig_atomic_t moxCrashThread = 0;
void *volatile moxCrashAddress = nullptr;
void *moxCrashFrames[moxCrashMaxFrames];
volatile sig_atomic_t moxCrashFrameCount = 0;
alignas(16) char moxCrashAltStack[65536];

constexpr int moxFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Threads started after install() get an alternate signal stack of their own (see the
// pthread_create wrapper below): a stack overflow on any thread still reaches the handler.
std::atomic<bool> moxCrashPerThreadStacks{false};
constexpr size_t moxThreadAltStackSize = 65536;

// --- async-signal-safe formatting into a fixed buffer ---------------------------------------

struct MOXCrashText
{
    char *buffer;
    size_t capacity;
    size_t length = 0;

    void add(const char *text)
    {
        while (text && *text && length + 1 < capacity) {
            buffer[length++] = *text++;
        }
        buffer[length] = '\0';
    }
    void addUnsigned(unsigned long long value, unsigned base, int minDigits = 1)
    {
        char digits[32];
        int n = 0;
        do {
            const unsigned d = unsigned(value % base);
            digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
            value /= base;
        } while (value != 0 && n < 32);
        while (n < minDigits && n < 32) {
            digits[n++] = '0';
        }
        while (n > 0 && length + 1 < capacity) {
            buffer[length++] = digits[--n];
        }
        buffer[length] = '\0';
    }
    void addSigned(long long value)
    {
        if (value < 0) {
            add("-");
            addUnsigned(static_cast<unsigned long long>(-(value + 1)) + 1, 10);
        } else {
            addUnsigned(static_cast<unsigned long long>(value), 10);
        }
    }
};

void moxCrashWriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

void moxEmitCrashMessage(const char *text)
{
    moxCrashWriteAll(STDERR_FILENO, text, std::strlen(text));
}

const char *moxSignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// --- the report writer thread ---------------------------------------------------------------

bool moxCrashWriteReport(int &error)
{
    const int fd = ::open(moxCrashPartPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = -1;
        return false;
    }
    char text[512];
    MOXCrashText line{text, sizeof(text)};
    line.add("DroviStation crash report\nsignal: ");
    line.addSigned(moxCrashSignal);
    line.add(" (");
    line.add(moxSignalName(moxCrashSignal));
    line.add(")\ncode: ");
    line.addSigned(moxCrashCode);
    line.add("\naddress: 0x");
    line.addUnsigned(reinterpret_cast<uintptr_t>(moxCrashAddress), 16);
    line.add("\npid: ");
    line.addSigned(::getpid());
    line.add("\nthread: ");
    line.addSigned(moxCrashThread);
    line.add("\n\nbacktrace:\n");
    moxCrashWriteAll(fd, text, line.length);
    backtrace_symbols_fd(moxCrashFrames, moxCrashFrameCount, fd);

    static const char mapsHeader[] = "\nmemory map:\n";
    moxCrashWriteAll(fd, mapsHeader, sizeof(mapsHeader) - 1);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(maps, chunk, sizeof(chunk))) > 0) {
            moxCrashWriteAll(fd, chunk, size_t(n));
        }
        ::close(maps);
    }

    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        error = syncError;
        return false;
    }
    if (::rename(moxCrashPartPath, moxCrashFinalPath) != 0) {
        error = errno;
        return false;
    }
    return true;
}

void *moxCrashWriterThread(void *)
{
    // A fatal signal sent to the process (kill, abort from outside) may be delivered to any
    // thread that does not block it. Handled here, it would wait for this very thread to write
    // the report and give up only after the full wait, with no report: the writer never takes one.
    sigset_t fatal;
    sigemptyset(&fatal);
    for (const int sig : moxFatalSignals) {
        sigaddset(&fatal, sig);
    }
    (void) pthread_sigmask(SIG_BLOCK, &fatal, nullptr);

    char byte = 0;
    ssize_t n = 0;
    do {
        n = ::read(moxCrashRequestPipe[0], &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
        int error = 0;
        MOXCrashText message{moxCrashMessage, sizeof(moxCrashMessage)};
        if (moxCrashWriteReport(error)) {
            message.add("MOX: wrote crash dump ");
            message.add(moxCrashFinalPath);
            message.add("\n");
        } else if (error == -1) {
            message.add("MOX: no crash dump, cannot create a file in MOX_CRASH_DUMP_DIR\n");
        } else {
            ::unlink(moxCrashPartPath);
            message.add("MOX: crash dump failed with error 0x");
            message.addUnsigned(static_cast<unsigned>(error), 16, 8);
            message.add("\n");
        }
        moxEmitCrashMessage(moxCrashMessage);
        const char done = 1;
        moxCrashWriteAll(moxCrashDonePipe[1], &done, 1);
    }
    return nullptr;
}

bool moxCrashWaitForWriter()
{
    struct pollfd pfd = {moxCrashDonePipe[0], POLLIN, 0};
    int remaining = moxCrashWaitMs;
    while (true) {
        const int r = ::poll(&pfd, 1, remaining);
        if (r > 0) {
            return true;
        }
        if (r == 0) {
            return false;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// --- the signal handler ----------------------------------------------------------------------

extern "C" void moxFatalSignalHandler(int sig, siginfo_t *info, void *)
{
    if (!moxCrashEntered.exchange(true)) {
        moxCrashSignal = sig;
        moxCrashCode = info ? info->si_code : 0;
        moxCrashAddress = info ? info->si_addr : nullptr;
        moxCrashThread = static_cast<sig_atomic_t>(::syscall(SYS_gettid));
        moxCrashFrameCount = backtrace(moxCrashFrames, moxCrashMaxFrames);

        // The first frames belong to the handler and the signal trampoline; the interrupted
        // code is the frame after them. Report the faulting address for memory faults and the
        // interrupted instruction otherwise.
        void *where = moxCrashAddress;
        if (sig != SIGSEGV && sig != SIGBUS && moxCrashFrameCount > 2) {
            where = moxCrashFrames[2];
        }
        Dl_info module = {};
        const bool found = where && dladdr(where, &module) != 0 && module.dli_fname;

        char text[1024];
        MOXCrashText line{text, sizeof(text)};
        line.add("MOX: unhandled signal ");
        line.addSigned(sig);
        line.add(" (");
        line.add(moxSignalName(sig));
        line.add(") at 0x");
        line.addUnsigned(reinterpret_cast<uintptr_t>(where), 16);
        line.add(" in ");
        line.add(found ? module.dli_fname : "<unknown module>");
        line.add("+0x");
        line.addUnsigned(found ? reinterpret_cast<uintptr_t>(where) - reinterpret_cast<uintptr_t>(module.dli_fbase)
                               : reinterpret_cast<uintptr_t>(where), 16);
        line.add("\n");
        moxEmitCrashMessage(text);

        if (moxCrashWriterRunning.load()) {
            const char request = 1;
            moxCrashWriteAll(moxCrashRequestPipe[1], &request, 1);
            if (!moxCrashWaitForWriter()) {
                moxEmitCrashMessage("MOX: crash dump unfinished after 20 s; exiting without it\n");
            }
        } else if (moxCrashFinalPath[0] != '\0') {
            moxEmitCrashMessage("MOX: no crash dump, the dump writer could not start\n");
        }
    } else if (moxCrashWriterRunning.load()) {
        (void) moxCrashWaitForWriter();
    }

    // End the process the way the signal would have: default action, then raise it again.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
}

// --- alternate signal stacks of other threads ------------------------------------------------

// Owned by its thread: made when the thread starts, released when it ends.
class MOXThreadAltStack
{
public:
    MOXThreadAltStack()
    {
        void *memory = ::mmap(nullptr, moxThreadAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        stack_t altStack = {};
        altStack.ss_sp = memory;
        altStack.ss_size = moxThreadAltStackSize;
        if (::sigaltstack(&altStack, nullptr) != 0) {
            ::munmap(memory, moxThreadAltStackSize);
            return;
        }
        _memory = memory;
    }
    ~MOXThreadAltStack()
    {
        if (!_memory) {
            return;
        }
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        ::sigaltstack(&disable, nullptr);
        ::munmap(_memory, moxThreadAltStackSize);
    }
    MOXThreadAltStack(const MOXThreadAltStack &) = delete;
    MOXThreadAltStack &operator=(const MOXThreadAltStack &) = delete;

private:
    void *_memory = nullptr;
};

struct MOXThreadStart
{
    void *(*routine)(void *);
    void *argument;
};

void *moxThreadWithAltStack(void *start)
{
    const MOXThreadStart begin = *static_cast<MOXThreadStart *>(start);
    delete static_cast<MOXThreadStart *>(start);
    // thread_local: released also when the thread ends through pthread_exit.
    thread_local MOXThreadAltStack altStack;
    return begin.routine(begin.argument);
}

// --- terminate ---------------------------------------------------------------------------------

[[noreturn]] void moxTerminateHandler()
{
    char text[1024];
    MOXCrashText line{text, sizeof(text)};
    line.add("MOX: terminate called");
    if (const std::type_info *type = abi::__cxa_current_exception_type()) {
        line.add(" after an uncaught exception of type ");
        line.add(type->name());
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception &exception) {
            line.add(": ");
            line.add(exception.what());
        } catch (...) {
        }
    }
    line.add("\n");
    moxEmitCrashMessage(text);
    std::abort(); // the fatal-signal handler reports SIGABRT and writes the crash report
}

bool moxCrashArmWriter()
{
    const char *dir = std::getenv("MOX_CRASH_DUMP_DIR");
    if (!dir) {
        return false;
    }
    const size_t length = std::strlen(dir);
    if (length == 0 || length >= moxCrashPathMax) {
        return false;
    }
    MOXCrashText finalPath{moxCrashFinalPath, sizeof(moxCrashFinalPath)};
    finalPath.add(dir);
    finalPath.add("/MOX-crash-");
    finalPath.addUnsigned(static_cast<unsigned long>(::getpid()), 10);
    finalPath.add(".dmp");
    if (finalPath.length + 6 >= moxCrashPathMax) {
        moxCrashFinalPath[0] = '\0';
        return false;
    }
    MOXCrashText partPath{moxCrashPartPath, sizeof(moxCrashPartPath)};
    partPath.add(moxCrashFinalPath);
    partPath.add(".part");

    if (::pipe2(moxCrashRequestPipe, O_CLOEXEC) != 0 || ::pipe2(moxCrashDonePipe, O_CLOEXEC) != 0) {
        return false; // the path stays set: a crash reports that the writer could not start
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, moxCrashStackSize);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, moxCrashWriterThread, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        return false;
    }
    pthread_setname_np(thread, "MOXCrashDump");
    moxCrashWriterRunning.store(true);
    return true;
}

} // namespace

// Every thread created through pthread_create, by this program or by the libraries it uses,
// starts on a trampoline that gives it an alternate signal stack; without one, a thread that
// overflows its stack dies silently because the handler has no stack to run on.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                                                                     void *(*routine)(void *), void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create realCreate = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!realCreate) {
        return EAGAIN;
    }
    if (!moxCrashPerThreadStacks.load(std::memory_order_relaxed)) {
        return realCreate(thread, attributes, routine, argument);
    }
    auto *start = new (std::nothrow) MOXThreadStart{routine, argument};
    if (!start) {
        return realCreate(thread, attributes, routine, argument);
    }
    const int result = realCreate(thread, attributes, moxThreadWithAltStack, start);
    if (result != 0) {
        delete start;
    }
    return result;
}

void MOXCrashHandler::install()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;

    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void *warmUp[2];
    (void) backtrace(warmUp, 2);

    (void) moxCrashArmWriter();

    stack_t altStack = {};
    altStack.ss_sp = moxCrashAltStack;
    altStack.ss_size = sizeof(moxCrashAltStack);
    ::sigaltstack(&altStack, nullptr);

    for (const int sig : moxFatalSignals) {
        struct sigaction action = {};
        action.sa_sigaction = moxFatalSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(sig, &action, nullptr);
    }
    moxCrashPerThreadStacks.store(true);
    std::set_terminate(moxTerminateHandler);
}

bool MOXCrashHandler::writerArmed()
{
    return moxCrashWriterRunning.load();
}

const char *MOXCrashHandler::reportPath()
{
    return moxCrashFinalPath;
}
