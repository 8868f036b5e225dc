#include "HugePageHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

std::string HugePageHeap::tunablesWithHugePages(const char *current)
{
    const std::string_view setting(kHugePagesTunable);
    const std::string_view tunables = current ? std::string_view(current) : std::string_view();
    // "name=value" pairs separated by colons.
    size_t start = 0;
    while (start < tunables.size()) {
        size_t end = tunables.find(':', start);
        if (end == std::string_view::npos) {
            end = tunables.size();
        }
        const std::string_view pair = tunables.substr(start, end - start);
        const std::string_view name = pair.substr(0, pair.find('='));
        if (name == setting) {
            return {};
        }
        start = end + 1;
    }
    std::string result(tunables);
    if (!result.empty()) {
        result += ':';
    }
    result += setting;
    result += "=1";
    return result;
}

bool HugePageHeap::libraryHasTunable()
{
#if defined(__GLIBC__)
    int major = 0;
    int minor = 0;
    if (std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) != 2) {
        return false;
    }
    return (major > 2) || ((major == 2) && (minor >= 35));
#else
    return false;
#endif
}

bool HugePageHeap::kernelGivesHugePages(const char *enabledFile)
{
    FILE *file = std::fopen(enabledFile, "r");
    if (!file) {
        return false;
    }
    char text[128] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The choice in force is the bracketed one: "always [madvise] never".
    return (std::strstr(text, "[always]") != nullptr) || (std::strstr(text, "[madvise]") != nullptr);
}

void HugePageHeap::restartWithHugePages(char *argv[])
{
#if defined(__linux__) && defined(__GLIBC__)
    const char *current = std::getenv(kTunablesVariable);
    const std::string tunables = tunablesWithHugePages(current);
    if (tunables.empty() || !libraryHasTunable() || !kernelGivesHugePages()) {
        return;
    }
    // The program's own file by its name (not "/proc/self/exe", whose last part would become
    // the process's name).
    char program[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    if ((length <= 0) || (size_t(length) >= sizeof(program) - 1)) {
        return;
    }
    program[length] = '\0';
    const std::string previous = current ? std::string(current) : std::string();
    if (::setenv(kTunablesVariable, tunables.c_str(), 1) != 0) {
        return;
    }
    (void) ::execv(program, argv);
    // Not started again (the file gone or replaced meanwhile, say): carry on as before.
    if (current) {
        (void) ::setenv(kTunablesVariable, previous.c_str(), 1);
    } else {
        (void) ::unsetenv(kTunablesVariable);
    }
#else
    (void) argv;
#endif
}
