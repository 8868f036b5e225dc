/*
 * Preloaded into a program under test: a host name lookup of any name ending in
 * ".unanswered.invalid" blocks for good, like a DNS server that never answers; every other name
 * goes to the system's resolver. Nothing is sent anywhere. When MOX_TEST_RESOLVER_MARK names a
 * file, the first blocked lookup creates it, so that a test knows a lookup is pending.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*getaddrinfo_fn)(const char *, const char *, const struct addrinfo *, struct addrinfo **);

static int unanswered(const char *node)
{
    static const char suffix[] = ".unanswered.invalid";
    const size_t length = node ? strlen(node) : 0;
    const size_t suffixLength = sizeof(suffix) - 1;
    return (length > suffixLength) && (strcmp(node + length - suffixLength, suffix) == 0);
}

int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **result)
{
    if (unanswered(node)) {
        const char *mark = getenv("MOX_TEST_RESOLVER_MARK");
        if (mark && *mark) {
            const int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
            }
        }
        for (;;) {
            pause();
        }
    }
    getaddrinfo_fn next = (getaddrinfo_fn) dlsym(RTLD_NEXT, "getaddrinfo");
    return next ? next(node, service, hints, result) : EAI_FAIL;
}
