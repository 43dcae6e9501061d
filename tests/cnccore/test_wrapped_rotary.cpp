// Wrapped rotary axes: absolute targets within one turn, the short way round,
// continuous positions in the buffer.

#include "CncTestUtil.h"
#include "GoldenCorpus.h"

using namespace cnctest;

namespace {

constexpr uint32_t kXyza = 15;
const char* const kStartXyza = "1 0 BEGIN 1 15\n2 0 ORIGIN 1 X0 Y0 Z0 A0\n";

CompileSetup WrappedA(const char* program) {
    CompileSetup s;
    s.program = program;
    s.mask = kXyza;
    s.named = {{"cnc.a.wrapped_rotary", 1}};
    return s;
}

// From 0: A350 is 10 back, A10 20 on across 0, A190 exactly half a turn
// (positive), A10 again half a turn positive, G91 as given, A0 the short way.
const char* const kCrossingZero = "G0 A350\n"      // 1
                                  "G0 A10\n"       // 2
                                  "G1 A190 F100\n" // 3
                                  "G0 A10\n"       // 4
                                  "G91 G0 A-30\n"  // 5
                                  "G90 G0 A0\n";   // 6

const AddToCorpus kCorpus{{{"wrapped_a_crossing_zero", WrappedA(kCrossingZero)}}};

TEST(WrappedRotary, CrossingZeroTheShortWay) {
    CompileRun r = Compile(WrappedA(kCrossingZero));
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    EXPECT_EQ(r.listing, std::string(kStartXyza) + "3 1 RAPID X0 Y0 Z0 A-10\n"
                                                   "4 2 RAPID X0 Y0 Z0 A10\n"
                                                   "5 3 FEED 100\n"
                                                   "6 3 LINEAR X0 Y0 Z0 A190\n"
                                                   "7 4 RAPID X0 Y0 Z0 A370\n"
                                                   "8 5 RAPID X0 Y0 Z0 A340\n"
                                                   "9 6 RAPID X0 Y0 Z0 A360\n"
                                                   "10 6 END 0\n");
    // the rollover modulus and the A axis's mode; B and C keep their default 0
    EXPECT_NE(r.parNew.find("5801 360.000000"), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("5802 1.000000"), std::string::npos) << r.parNew;
}

TEST(WrappedRotary, UnwrappedAxisGoesTheLongWay) {
    CompileSetup s = WrappedA("G0 A350\nG0 A10\n");
    s.named.clear();
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_EQ(r.listing, std::string(kStartXyza) + "3 1 RAPID X0 Y0 Z0 A350\n"
                                                   "4 2 RAPID X0 Y0 Z0 A10\n"
                                                   "5 2 END 0\n");
    EXPECT_EQ(r.parNew.find("5801 "), std::string::npos) << "no rollover without a wrapped axis";
    EXPECT_EQ(r.parNew.find("5802 "), std::string::npos);
}

// The start position is where the board stands, read within one turn; the
// work offset of A counts like for any axis.
TEST(WrappedRotary, StartReadWithinOneTurnAndOffsetsApply) {
    const struct {
        const char* name;
        const char* par;
        const char* program;
        const char* expected; // the move
    } cases[] = {
        {"start_beyond_two_turns", "5004 725.000000\r\n", "G0 A0\n", "RAPID X0 Y0 Z0 A720"},
        {"start_negative", "5004 -90.000000\r\n", "G0 A180\n", "RAPID X0 Y0 Z0 A-180"},
        {"start_negative_half_turn_positive", "5004 -90.000000\r\n", "G0 A90\n", "RAPID X0 Y0 Z0 A90"},
        {"work_offset", "5224 100.000000\r\n", "G0 A350\n", "RAPID X0 Y0 Z0 A90"},
        {"machine_value", "5224 100.000000\r\n", "G53 G0 A350\n", "RAPID X0 Y0 Z0 A-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompileSetup s = WrappedA(c.program);
        s.par = c.par;
        CompileRun r = Compile(s);
        ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
        EXPECT_NE(r.listing.find(std::string("3 1 ") + c.expected + "\n"), std::string::npos) << r.listing;
    }
}

// Each of B and C wraps by its own parameter.
TEST(WrappedRotary, EachAxisByItsOwnParameter) {
    CompileSetup s;
    s.program = "G0 B350 C350\n";
    s.mask = 63;
    s.named = {{"cnc.c.wrapped_rotary", 1}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_NE(r.listing.find("3 1 RAPID X0 Y0 Z0 A0 B350 C-10\n"), std::string::npos) << r.listing;
    EXPECT_NE(r.parNew.find("5804 1.000000"), std::string::npos) << r.parNew;
    EXPECT_EQ(r.parNew.find("5803 "), std::string::npos) << r.parNew;
}

} // namespace
