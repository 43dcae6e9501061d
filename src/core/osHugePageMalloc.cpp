#include "osHugePageMalloc.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

namespace {

constexpr const char* kHugePages = "glibc.malloc.hugetlb";

} // namespace

std::string TunablesWithHugePageMalloc(const char* Current) {
    const std::string current = Current ? Current : "";
    // Whatever value is there (0 on purpose, or 1) stands.
    size_t at = 0;
    while ((at = current.find(kHugePages, at)) != std::string::npos) {
        const size_t end = at + std::strlen(kHugePages);
        if ((at == 0 || current[at - 1] == ':') && end < current.size() && current[end] == '=')
            return {};
        at = end;
    }
    return current.empty() ? std::string(kHugePages) + "=1" : current + ":" + kHugePages + "=1";
}

void RunWithHugePageMalloc(char** Argv) {
#if defined(__linux__) && defined(__GLIBC__)
    const std::string tunables = TunablesWithHugePageMalloc(std::getenv("GLIBC_TUNABLES"));
    if (tunables.empty() || !Argv || !Argv[0])
        return;
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", Argv);
    // Not started: this run goes on without; the setting stays so that nothing tries again.
#else
    (void)Argv;
#endif
}
