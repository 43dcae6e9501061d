// The CRC-32 and the check value of the parameter set.

#include "BsBoard.h"
#include "BsCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace boardsim;

// "123456789" must give the standard CRC-32 check value, and empty input must give zero.
TEST(Crc, StandardCheckValue) {
    EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32Of(""), 0u);
}

TEST(Crc, WordsGoMostSignificantByteFirst) {
    Crc32 c;
    // 0x01020304 must hash exactly like the bytes 01 02 03 04 in that order.
    c.AddWord(0x01020304);
    EXPECT_EQ(c.Value(), Crc32Of(std::string_view("\x01\x02\x03\x04", 4)));
}

// Each expected fraction is the part after the point in truncated hundred-thousandths, with the
// sign on both words: 0.3 gives 29999 because 0.3 times 100000 lands just under 30000. Values past
// the int32 range clamp with fraction 0, and NaN and infinity give 0, 0.
TEST(Crc, DoubleContributions) {
    struct Case {
        double x;
        int32_t whole, fraction;
    } cases[] = {
        {1.5, 1, 50000},
        {-1.5, -1, -50000},
        {0.000004, 0, 0},
        {0.3, 0, 29999},
        {2.3, 2, 29999},
        {1.0000004, 1, 0},
        {3000000000.0, INT32_MAX, 0},
        {-3000000000.0, INT32_MIN, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Both outputs start at -7, so a case that DoubleWords leaves unwritten fails.
        int32_t a = -7, b = -7;
        DoubleWords(c.x, a, b);
        EXPECT_EQ(a, c.whole);
        EXPECT_EQ(b, c.fraction);
    }
}

TEST(Crc, ParameterSetOrder) {
    ParamSet s;
    s.rows = {7, -1};
    s.aux = {-2};
    s.plc = {1.5};
    s.rtcp = {0.3};
    s.advanced = {2.0};
    s.scanP = {10, 11};
    s.scanM = {-3, 4};
    Crc32 want;
    // Expected order: rows, aux, then each double as two words (plc 1 50000, rtcp 0 29999,
    // advanced 2 0), then the scan arrays interleaved P[i], M[i].
    for (int32_t w : {7, -1, -2, 1, 50000, 0, 29999, 2, 0, 10, -3, 11, 4})
        want.AddWord(w);
    EXPECT_EQ(ParamSetCrc(s), want.Value());
    ParamSet swapped = s;
    // pairs are P then M: swapping the two arrays changes the value
    swapped.scanP = {-3, 4};
    swapped.scanM = {10, 11};
    EXPECT_NE(ParamSetCrc(swapped), want.Value());
}
