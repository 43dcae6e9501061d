// The frame codec against the worked frames and the reader's edge cases.

#include "BsFrame.h"
#include "BsTestClient.h"

#include <gtest/gtest.h>

using boardsim::Bytes;
using boardsim::EncodeFrame;
using boardsim::FrameReader;

namespace {

// Each worked case pairs a payload with its exact wire bytes: start byte 0xAA, length, the payload
// with any 0xAA doubled, then the checksum.
struct Worked {
    const char* what;
    Bytes payload;
    Bytes wire;
};

// The length byte counts payload bytes, not wire bytes: the last case has length 5 but six body
// bytes because its 0xAA is doubled, while a checksum that happens to be 0xAA is sent once.
const Worked kWorked[] = {
    {"TC", {0x54, 0x43}, {0xAA, 0x02, 0x54, 0x43, 0x1A}},
    {"continuation", {0x00}, {0xAA, 0x01, 0x00, 0xAC}},
    {"YR 0000, checksum 0xAA sent once",
     {0x59, 0x52, 0x00, 0x00},
     {0xAA, 0x04, 0x59, 0x52, 0x00, 0x00, 0xAA}},
    {"R with 0xAA in the body",
     {0x52, 0x00, 0x0A, 0x00, 0xAA},
     {0xAA, 0x05, 0x52, 0x00, 0x0A, 0x00, 0xAA, 0xAA, 0x9E}},
};

// Feeds the wire one byte at a time, as a stream arrives; Feed reports a finished frame, and
// TakeFrame collects it so the reader can go on.
std::vector<boardsim::Frame> FeedAll(FrameReader& r, const Bytes& wire) {
    std::vector<boardsim::Frame> frames;
    for (uint8_t b : wire)
        if (r.Feed(b))
            frames.push_back(r.TakeFrame());
    return frames;
}

} // namespace

TEST(FrameCodec, WorkedFramesEncodeAndDecode) {
    for (const auto& w : kWorked) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(bstest::Hex(EncodeFrame(w.payload)), bstest::Hex(w.wire));
        FrameReader r;
        auto frames = FeedAll(r, w.wire);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0].checksumOk);
        EXPECT_FALSE(frames[0].isPart);
        EXPECT_EQ(frames[0].payload, w.payload);
    }
}

// A 170-byte payload makes the length byte 0xAA, which is doubled like a body byte: 1 start, 2
// length, 171 body with one doubled 0xAA, 1 checksum, 175 in all.
TEST(FrameCodec, LengthOf0xAAIsDoubledAndReadBack) {
    Bytes payload(170, 0x11);
    payload[5] = 0xAA;
    Bytes wire = EncodeFrame(payload);
    ASSERT_GE(wire.size(), 3u);
    EXPECT_EQ(wire[1], 0xAA);
    EXPECT_EQ(wire[2], 0xAA);
    EXPECT_EQ(wire.size(), 1 + 2 + 171 + 1u);
    FrameReader r;
    auto frames = FeedAll(r, wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].payload, payload);
}

// A full part puts 0xFF where the length goes; 200 bytes of 0xAA double to 400, so 403 bytes on
// the wire.
TEST(FrameCodec, FullPartCarriesTheMarker) {
    Bytes payload(200, 0xAA); // the largest frame: every byte doubled
    Bytes wire = EncodeFrame(payload, true);
    EXPECT_EQ(wire.size(), 1 + 1 + 400 + 1u);
    EXPECT_EQ(wire[1], 0xFF);
    FrameReader r;
    auto frames = FeedAll(r, wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].isPart);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].payload, payload);
}

// The three bytes before the start are skipped and counted; an empty payload is just start, length
// 0 and checksum.
TEST(FrameCodec, EmptyFrameAndGarbageBeforeTheStart) {
    Bytes wire = {0x01, 0x55, 0x00};
    Bytes empty = EncodeFrame({});
    EXPECT_EQ(empty.size(), 3u);
    wire.insert(wire.end(), empty.begin(), empty.end());
    FrameReader r;
    auto frames = FeedAll(r, wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_TRUE(frames[0].payload.empty());
    EXPECT_EQ(r.SkippedBytes(), 3u);
}

TEST(FrameCodec, LoneStartByteInThePayloadIsDropped) {
    // AA 02 41 AA 42 <chk>: the lone 0xAA before 0x42 is dropped, 0x42 kept.
    Bytes wire = {0xAA, 0x02, 0x41, 0xAA, 0x42};
    // The checksum covers the lone 0xAA as received, yet the payload must come out without it.
    wire.push_back(boardsim::FrameChecksum(wire));
    FrameReader r;
    auto frames = FeedAll(r, wire);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].payload, (Bytes{0x41, 0x42}));
}

TEST(FrameCodec, FlippedBitFailsTheChecksum) {
    const Bytes good = EncodeFrame(bstest::B("is0123456789"));
    // Flipping starts after start and length; a flip can change how the stream splits, so only a
    // frame that does come out must fail.
    for (std::size_t i = 2; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0x04;
        FrameReader r;
        auto frames = FeedAll(r, bad);
        SCOPED_TRACE(i);
        if (!frames.empty()) {
            EXPECT_FALSE(frames[0].checksumOk);
        }
    }
}

// A claimed length of 230 still yields at most kPacketSize payload bytes, and the checksum fails.
TEST(FrameCodec, OversizeLengthNeverGrowsPastOnePacket) {
    Bytes payload(230, 0x31);
    Bytes wire = EncodeFrame(payload, false, 230);
    FrameReader r;
    auto frames = FeedAll(r, wire);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].payload.size(), boardsim::kPacketSize);
    EXPECT_FALSE(frames[0].checksumOk);
}
