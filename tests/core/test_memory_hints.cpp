// The allocator's huge pages asked for through the C library's tunables, without losing
// what the environment asked for itself.

#include "osMemoryHints.h"

#include <gtest/gtest.h>

TEST(HugePageMalloc, TheSettingIsAddedToTheTunablesOnce) {
    const struct {
        const char* Current;
        const char* Expected; // "" when nothing is to change
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        // Any value set on purpose stands.
        {"glibc.malloc.hugetlb=1", ""},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", ""},
        // Other names that only begin or end alike are no setting of it.
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"xglibc.malloc.hugetlb=1", "xglibc.malloc.hugetlb=1:glibc.malloc.hugetlb=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Current ? c.Current : "(none)");
        EXPECT_EQ(TunablesWithHugePageMalloc(c.Current), std::string(c.Expected));
    }
}
