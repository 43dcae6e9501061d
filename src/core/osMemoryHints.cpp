/*
 * Asks for huge pages in two ways: a kernel hint for the 2 MiB-aligned part of a buffer, and the
 * glibc allocator's tunable, which is built into the environment text before the program
 * re-executes itself with it set.
 */
#include "osMemoryHints.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

void AdviseHugePages(const void* Data, size_t Bytes) {
    constexpr uintptr_t Huge = uintptr_t{2} << 20;
    // The start rounds up and the end rounds down to 2 MiB. Example: a buffer at 0x100000 of 4 MiB
    // covers 0x200000 to 0x400000, one whole huge page.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(Data) + Huge - 1) & ~(Huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(Huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

namespace {

constexpr const char* kHugePages = "glibc.malloc.hugetlb";

} // namespace

std::string TunablesWithHugePageMalloc(const char* Current) {
    const std::string current = Current ? Current : "";
    // Whatever value is there (0 on purpose, or 1) stands.
    size_t at = 0;
    while ((at = current.find(kHugePages, at)) != std::string::npos) {
        const size_t end = at + std::strlen(kHugePages);
        // A match counts only as a whole entry followed by '=', so "x.glibc.malloc.hugetlb=0" does
        // not count, while any value of our own entry, 0 included, stands.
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
