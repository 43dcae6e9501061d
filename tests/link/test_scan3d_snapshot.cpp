/*
 * These tests check how TKavroDataScan3DData turns a 49-long scan block into header fields and
 * X/Y/Z points. Block builds a block with fixed header words and point values that can be told
 * apart, and every test passes it through SetData with a value state, then reads the accessors
 * back. The tests cover the state before any copy, invalid states that hide the whole copy, and
 * word 3 split into signed error and message bytes. They also cover the word 5 point count held to
 * the block's capacity, reads outside the count, and copies shorter than a block.
 */
#include "osKavroDataScan3DData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scan block of 49 words: the header words and Points points (X = 100 i + 1,
// Y = 100 i + 2, Z = -(100 i + 3)) in every slot the block has.
JZW_LONG_DynArray Block(int32_t Word5, int32_t Word3 = 0, int32_t BlockNum = 7) {
    JZW_LONG_DynArray d(TKavroDataScan3DData::BlockLongs, 0);
    // These fixed header words come back in HeaderWordsDecode as total movements 40, movement 12
    // and acquired points 321.
    d[0] = 40;
    d[1] = 12;
    d[2] = 321;
    d[3] = Word3;
    d[4] = BlockNum;
    d[5] = Word5;
    // The loop fills only whole triples that fit: with 49 longs, i = 13 ends at word 47, while i =
    // 14 would end at 50. That gives 14 slots, the same 14 the point count is clamped to.
    for (int i = 0; 6 + 3 * i + 2 < TKavroDataScan3DData::BlockLongs; ++i) {
        d[size_t(6 + 3 * i)] = 100 * i + 1;
        d[size_t(7 + 3 * i)] = 100 * i + 2;
        d[size_t(8 + 3 * i)] = -(100 * i + 3);
    }
    return d;
}

// Checks every accessor, and the point at slot 0 against a default-built point.
void ExpectAllZero(TKavroDataScan3DData& s) {
    EXPECT_EQ(s.Scan3DTotalMovements(), 0);
    EXPECT_EQ(s.Scan3DMovement(), 0);
    EXPECT_EQ(s.Scan3DAcquiredPoints(), 0);
    EXPECT_EQ(s.Scan3DBlockNum(), 0);
    EXPECT_EQ(s.Scan3DErrorCode(), 0);
    EXPECT_EQ(s.Scan3DMessageCode(), 0);
    EXPECT_EQ(s.Scan3DPoints(), 0);
    EXPECT_EQ(s.GetScan3DBlockData(0), TScan3DBlockData());
}

TEST(Scan3DSnapshot, BeforeTheFirstCopyEverythingReadsZero) {
    TKavroDataScan3DData s;
    EXPECT_EQ(s.ValueState(), svstNotEvaluatedYet);
    ExpectAllZero(s);
}

TEST(Scan3DSnapshot, InvalidStatesHideAWholeCopy) {
    const TSymbolValueState states[] = {svstError,
                                        svstNotEvaluatedYet,
                                        svstValueNotAvailable,
                                        svstSymbolNotAvailable,
                                        svstSymbolNotAddedInList,
                                        svstInternalConversionError};
    TKavroDataScan3DData s;
    // The same data goes in with each invalid state, and every time it reads as all zeros.
    // svstOkSame then counts as valid, so error 5 and count 2 show.
    for (const TSymbolValueState state : states) {
        s.SetData(Block(2, 5), state);
        ExpectAllZero(s);
    }
    s.SetData(Block(2, 5), svstOkSame);
    EXPECT_EQ(s.Scan3DErrorCode(), 5);
    EXPECT_EQ(s.Scan3DPoints(), 2);
}

TEST(Scan3DSnapshot, HeaderWordsDecode) {
    struct TCase {
        int32_t Word3;
        int8_t Error, Message;
    };
    // clang-format off
    const TCase cases[] = {
        {0,          0,  0},
        {255,        -1, 0},    // 255 in bits 0-7 is -1
        {0x0500,     0,  5},    // the message code on its own
        {0x7F80,     -128, 127},
        {0x12345608, 8,  0x56}, // bits 16-31 are not read
    };
    // clang-format on
    TKavroDataScan3DData s;
    for (const TCase& c : cases) {
        s.SetData(Block(0, c.Word3, 99), svstOk);
        EXPECT_EQ(s.Scan3DErrorCode(), c.Error) << c.Word3;
        EXPECT_EQ(s.Scan3DMessageCode(), c.Message) << c.Word3;
    }
    // The other header words are the same in every case. The block number is the 99 given to the
    // last SetData.
    EXPECT_EQ(s.Scan3DTotalMovements(), 40);
    EXPECT_EQ(s.Scan3DMovement(), 12);
    EXPECT_EQ(s.Scan3DAcquiredPoints(), 321);
    EXPECT_EQ(s.Scan3DBlockNum(), 99);
}

// The count is a signed byte in bits 0-7 of word 5, held to what 49 words can carry.
TEST(Scan3DSnapshot, PointCountIsClampedToTheBlock) {
    struct TCase {
        int32_t Word5;
        int8_t Points;
    };
    // clang-format off
    const TCase cases[] = {
        {0, 0}, {1, 1}, {14, 14}, {15, 14}, {20, 14}, {127, 14},
        {-1, 0}, {0xFF, 0}, {0x80, 0}, {0x0103, 3},
    };
    // clang-format on
    TKavroDataScan3DData s;
    for (const TCase& c : cases) {
        s.SetData(Block(c.Word5), svstOk);
        EXPECT_EQ(s.Scan3DPoints(), c.Points) << c.Word5;
    }
}

// A point is present only for indexes from 0 up to the clamped count. With a count word of 20,
// index 13 is present but 14 is not.
TEST(Scan3DSnapshot, PointsAreReadOnlyInsideTheCount) {
    struct TCase {
        int32_t Word5;
        int Index;
        bool Present;
    };
    // clang-format off
    const TCase cases[] = {
        {0, 0, false},
        {3, -1, false}, {3, 0, true}, {3, 2, true}, {3, 3, false},
        {14, 13, true}, {14, 14, false},
        {20, 13, true}, {20, 14, false}, {20, 19, false},
        {-1, 0, false},
    };
    // clang-format on
    TKavroDataScan3DData s;
    for (const TCase& c : cases) {
        s.SetData(Block(c.Word5), svstOk);
        const TScan3DBlockData p = s.GetScan3DBlockData(c.Index);
        // The expected point repeats Block's formula for that slot.
        const TScan3DBlockData expected =
            c.Present ? TScan3DBlockData{100 * c.Index + 1, 100 * c.Index + 2, -(100 * c.Index + 3)}
                      : TScan3DBlockData();
        EXPECT_EQ(p, expected) << "count word " << c.Word5 << ", index " << c.Index;
    }
}

// A board copy shorter than the block reads zeros where it has no words.
TEST(Scan3DSnapshot, AShortCopyReadsZerosBeyondItsEnd) {
    JZW_LONG_DynArray d = Block(14);
    d.resize(12); // header and two points
    TKavroDataScan3DData s;
    s.SetData(d, svstOk);
    // The count is not cut to the copy's length: word 5 survives the resize and still gives 14.
    EXPECT_EQ(s.Scan3DPoints(), 14);
    EXPECT_EQ(s.GetScan3DBlockData(1), (TScan3DBlockData{101, 102, -103}));
    // Point 2 would start at word 12, beyond the 12 words kept, so it reads as zeros, while point
    // 1 (words 9-11) is whole.
    EXPECT_EQ(s.GetScan3DBlockData(2), TScan3DBlockData());
}

} // namespace
