/*
 * Checks the time helpers against a manual clock that a test sets and advances in whole
 * milliseconds, so stamps and intervals come out exact. The fixture starts that clock at
 * 5,000,000. On teardown it clears the global timings list before going back to the real clock, so
 * no stamp taken on the manual clock reaches a later test. The tests cover H:M:S text, counter
 * deltas, a named timings list, elapsed time looked up by name and 32-bit tick intervals across a
 * wrap.
 */
#include "osClock.h"
#include "osTimeUtils.h"

#include <gtest/gtest.h>

namespace {
class ManualClock : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(5000000); }
    void TearDown() override {
        TimingsList().Clear();
        UseRealClock();
    }
};
} // namespace

// Seconds are truncated, not rounded, so 999 and 3723999 keep the lower second. Hours are neither
// wrapped at 24 nor limited to two digits. 3723000 is 3600000 + 120000 + 3000, which gives
// 01:02:03.
TEST(TimeUtils, MillisecondsToHMS) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},          {999, "00:00:00"},
        {3723000, "01:02:03"},    {3723999, "01:02:03"},
        {86399999, "23:59:59"},   {86400000, "24:00:00"},
        {360000000, "100:00:00"}, {3600000000000LL, "1000000:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MillisecondsToHMS(c.ms), QString::fromLatin1(c.text)) << c.ms;
        QString out;
        MillisecondsToHMS(out, c.ms);
        EXPECT_EQ(out, QString::fromLatin1(c.text));
    }
}

TEST_F(ManualClock, CounterFollowsTheClock) {
    EXPECT_EQ(GetTimingCounterFrequency(), 1000);
    const int64_t start = GetTimingCounter();
    AdvanceManualClock(1234);
    // With a frequency of 1000, one counter step is one millisecond, so 1234 steps give 1234 ms.
    // The later reading goes first, and swapping the arguments gives the negative.
    EXPECT_EQ(CounterDeltaToMilliseconds(GetTimingCounter(), start), 1234);
    EXPECT_EQ(CounterDeltaToMilliseconds(start, GetTimingCounter()), -1234);
}

TEST_F(ManualClock, TimingsListStampsAndRestamps) {
    TTimingsList list;
    EXPECT_EQ(list.GetItem(QStringLiteral("a")), nullptr);
    EXPECT_EQ(list.Add(QStringLiteral("a")), 0);
    AdvanceManualClock(10);
    EXPECT_EQ(list.Add(QStringLiteral("b")), 1);
    EXPECT_EQ(list.Add(QStringLiteral("A")), 2); // names are case-sensitive
    ASSERT_NE(list.GetItem(QStringLiteral("a")), nullptr);
    EXPECT_EQ(list.GetItem(QStringLiteral("a"))->Time, 5000000);
    EXPECT_EQ(list.GetItem(QStringLiteral("b"))->Time, 5000010);

    AdvanceManualClock(5);
    EXPECT_EQ(list.Add(QStringLiteral("a")), 0); // the same entry, stamped again
    EXPECT_EQ(list.GetItem(QStringLiteral("a"))->Time, 5000015);
    // Re-stamping added no entry, so a, b and A remain.
    EXPECT_EQ(list.Count(), 3);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(QStringLiteral("b")), nullptr);
}

TEST_F(ManualClock, GetTimingElapsedUsesTheGlobalList) {
    EXPECT_EQ(GetTimingElapsed(QStringLiteral("compile")), 0);
    TimingsList().Add(QStringLiteral("compile"));
    AdvanceManualClock(2500);
    EXPECT_EQ(GetTimingElapsed(QStringLiteral("compile")), 2500);
    EXPECT_EQ(GetTimingElapsed(QStringLiteral("Compile")), 0);
}

TEST_F(ManualClock, TickIntervalAcrossA32BitWrap) {
    // Put the low 32 bits of the clock 100 ms before the wrap.
    UseManualClock((int64_t(7) << 32) + 0xFFFFFFFFLL - 99);
    // Only the low 32 bits of the clock are kept, so the high word 7 is dropped and the tick
    // starts 100 below the wrap.
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(start, 0xFFFFFF9Cu);
    EXPECT_TRUE(IsTickIntervalElapsed(start, 0));
    EXPECT_FALSE(IsTickIntervalElapsed(start, 150));

    AdvanceManualClock(149); // the tick wrapped to 49
    EXPECT_EQ(GetTickCount32(), 49u);
    // The elapsed time is 49 - 0xFFFFFF9C taken modulo 2^32, which is 149, one short of 150. The
    // next millisecond makes it equal, and equality already counts as elapsed.
    EXPECT_FALSE(IsTickIntervalElapsed(start, 150));
    AdvanceManualClock(1);
    EXPECT_TRUE(IsTickIntervalElapsed(start, 150));
    EXPECT_TRUE(IsTickIntervalElapsed(start, 149));
    EXPECT_FALSE(IsTickIntervalElapsed(start, 151));
}
