/*
 * Checks number-text conversion that ignores the process locale: fixed, general and shortest
 * formatting, strict parsing that leaves its output alone on failure, and a clock that tests can
 * freeze and step by hand. Each test calls the functions directly and compares exact strings or
 * values.
 */
#include "osClock.h"
#include "osNumberFormat.h"
#include "ZcLocaleGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumberFormat, FixedGeneralShortest) {
    EXPECT_EQ(FormatFixed(0.5, 3), "0.500");
    EXPECT_EQ(FormatFixed(-1.25, 1), "-1.2"); // round half to even, as printf
    EXPECT_EQ(FormatFixed(2.0, 0), "2");
    EXPECT_EQ(FormatGeneral(0.5), "0.5");
    EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatGeneral(1e20), "1e+20");
    EXPECT_EQ(FormatGeneral(std::nan("")), "NAN");
    // Shortest gives the fewest digits that read back to the very same double, so 0.1 + 0.2 shows
    // its full error here, while FormatGeneral rounds the same sum to "0.3".
    EXPECT_EQ(FormatShortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FormatShortest(-0.0), "-0");
}

TEST(NumberFormat, ParseIsStrict) {
    double d = 7;
    EXPECT_TRUE(ParseDouble(u" 1.5 ", d));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(ParseDouble(u"-2e3", d));
    EXPECT_EQ(d, -2000);
    for (const char16_t* bad :
         {u"", u"1,5", u"abc", u"1.5x", u"nan", u"inf", u"1e999", u"+-1.5", u"-+1.5", u"++1"}) {
        d = 7;
        EXPECT_FALSE(ParseDouble(bad, d)) << QString::fromUtf16(bad).toStdString();
        // A rejected text leaves the target as it was, so the 7 set before each attempt must
        // survive.
        EXPECT_EQ(d, 7);
    }
    int32_t i = 3;
    EXPECT_TRUE(ParseInt32(u"+12", i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(ParseInt32(u"2147483648", i));
    EXPECT_FALSE(ParseInt32(u"+-12", i));
    EXPECT_EQ(i, 12);
    int64_t l = 0;
    EXPECT_TRUE(ParseInt64(u"-9223372036854775808", l));
    EXPECT_EQ(l, std::numeric_limits<int64_t>::min());
}

TEST(NumberFormat, IgnoresCommaDecimalLocale) {
    ZcCommaLocale locale;
    // The guard switches to a locale that uses a comma as decimal point; formatting and parsing
    // must still use the dot.
    ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(FormatFixed(0.5, 1), "0.5");
    EXPECT_EQ(FormatGeneral(0.5), "0.5");
    double d = 0;
    EXPECT_TRUE(ParseDouble(u"0.5", d));
    EXPECT_EQ(d, 0.5);
    EXPECT_FALSE(ParseDouble(u"0,5", d));
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    UseManualClock(5000);
    EXPECT_EQ(MonotonicMilliseconds(), 5000);
    AdvanceManualClock(250);
    EXPECT_EQ(MonotonicMilliseconds(), 5250);
    UseRealClock();
    int64_t a = MonotonicMilliseconds();
    EXPECT_GE(MonotonicMilliseconds(), a);
}
