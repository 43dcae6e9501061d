#include "osMemoryHints.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(const void* Data, size_t Bytes) {
    constexpr uintptr_t Huge = uintptr_t{2} << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(Data) + Huge - 1) & ~(Huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(Huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
