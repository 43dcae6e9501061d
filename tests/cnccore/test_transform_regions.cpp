// The current position read under scaling and rotation, and restarts from
// inside a G66 region and a scaled and rotated one.

#include "cnccore_canon.h"
#include "CncTestUtil.h"

#include <tuple>

using namespace cnctest;

namespace {

CompileSetup Prog(const char* text) {
    CompileSetup s;
    s.program = text;
    return s;
}

// #5001..#5003 answer the program point: a move to them stays where it is.
TEST(PositionReads, ProgramPointUnderScalingAndRotation) {
    const struct {
        const char* name;
        const char* program;
        const char* expected;
    } cases[] = {
        {"scaled", "G51 X0 Y0 P2\nG1 X10 F100\nG1 X#5001 Y[#5002 + 1]\n",
         "3 2 FEED 100\n"
         "4 2 LINEAR X20 Y0 Z0\n"
         "5 3 LINEAR X20 Y2 Z0\n"
         "6 3 END 0\n"},
        // read under R90, used after G69: the program's X10 Y0, not the machine's X0 Y10
        {"rotated", "G68 X0 Y0 R90\nG1 X10 F100\n#100 = #5001\n#101 = #5002\nG69\nG1 X#100 Y#101\n",
         "3 2 FEED 100\n"
         "4 2 LINEAR X0 Y10 Z0\n"
         "5 6 LINEAR X10 Y0 Z0\n"
         "6 6 END 0\n"},
        // the centre of the scaling counts: X30 scaled by 2 about X10 lies at X50
        {"scaled_about_a_centre",
         "G51 X10 Y0 Z0 P2\nG1 X30 Z-1 F100\n#100 = #5001\n#103 = #5003\nG50\nG0 X#100 Z[#103 * 10]\n",
         "3 2 FEED 100\n"
         "4 2 LINEAR X50 Y0 Z-2\n"
         "5 6 RAPID X30 Y0 Z-10\n"
         "6 6 END 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompileRun r = Compile(Prog(c.program));
        ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
        EXPECT_EQ(r.listing, std::string(kStart) + c.expected);
    }
}

// The next job starts unscaled from 5001..: the file keeps the machine side.
TEST(PositionReads, TheFileKeepsThePositionForTheNextJob) {
    CompileRun r = Compile(Prog("G51 X0 Y0 P2\nG1 X10 F100\n#100 = #5001\n"));
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_NE(r.parNew.find("5001 20.000000"), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("100 10.000000"), std::string::npos) << r.parNew;
}

using Cmd = std::tuple<int32_t, int32_t, int32_t, std::vector<int32_t>>; // id, line, code, args

std::vector<Cmd> Decode(const std::vector<int32_t>& words) {
    std::vector<Cmd> out;
    zccanon::Reader rd(words.data(), words.size());
    zccanon::Command c;
    while (rd.Next(c))
        out.emplace_back(c.id, c.line, c.code, std::vector<int32_t>(c.args, c.args + c.argc));
    return out;
}

// A restart from a forced id or a start line emits, after its prelude, the
// full compile's commands from that command on, word for word.
void ExpectRestartTail(const CompileSetup& base, int32_t forcedId, uint32_t startLine) {
    CompileRun full = Compile(base);
    ASSERT_EQ(full.result, 0) << full.errorCode << " line " << full.errorLine;
    const std::vector<Cmd> all = Decode(full.words);
    int32_t first = forcedId;
    if (!forcedId)
        for (const Cmd& c : all)
            if (std::get<1>(c) == static_cast<int32_t>(startLine)) {
                first = std::get<0>(c);
                break;
            }
    ASSERT_GT(first, 2) << "the restart point lies in the program";
    std::vector<Cmd> tail;
    for (const Cmd& c : all)
        if (std::get<0>(c) >= first)
            tail.push_back(c);
    CompileSetup s = base;
    if (forcedId)
        s.options.push_back({"forced_first_cmd_id", std::to_string(forcedId)});
    s.startLine = startLine;
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    const std::vector<Cmd> got = Decode(r.words);
    ASSERT_GT(got.size(), tail.size()) << r.listing;
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())))
        << "full:\n"
        << full.listing << "restarted:\n"
        << r.listing;
    EXPECT_EQ(std::get<2>(got.front()), zccanon::Begin);
    EXPECT_EQ(std::get<0>(got.front()), first) << "the prelude carries the first command's id";
    int32_t firstId = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&firstId), 0);
    EXPECT_EQ(firstId, first);
}

const char* const kMacroRegion = "G0 X0 Y0 Z10\n"            // 1
                                 "G66 P100 L2 Z-3 R2 F150\n" // 2
                                 "X10\n"                     // 3
                                 "G1 X20 F300\n"             // 4
                                 "Y5\n"                      // 5
                                 "G67\n"                     // 6
                                 "X30\n"                     // 7
                                 "M30\n"                     // 8
                                 "O100\n"                    // 9
                                 "G1 Z#26 F#9\n"             // 10
                                 "G0 Z[#18 + #5148]\n"       // 11
                                 "M99\n";

const char* const kScaledRotated = "G0 X0 Y0 Z5\n"      // 1
                                   "G51 X0 Y0 P2\n"     // 2
                                   "G68 X0 Y0 R30\n"    // 3
                                   "G1 X10 F200\n"      // 4
                                   "Y10\n"              // 5
                                   "G2 X0 Y10 I-5 J0\n" // 6
                                   "G81 X5 Y5 R2 Z-1\n" // 7
                                   "G80 G69\n"          // 8
                                   "G0 X1 Y1\n"         // 9
                                   "G50\n"              // 10
                                   "G0 X1 Y1\n";        // 11

TEST(RegionRestarts, InsideAG66Region) {
    // line 5's first command; ids 14 and 16 lie inside the calls of line 4
    // (its second run of the macro and the rapid that ends it)
    ExpectRestartTail(Prog(kMacroRegion), 0, 5);
    ExpectRestartTail(Prog(kMacroRegion), 14, 0);
    ExpectRestartTail(Prog(kMacroRegion), 16, 0);
    ExpectRestartTail(Prog(kMacroRegion), 0, 7);
}

TEST(RegionRestarts, InsideAScaledAndRotatedRegion) {
    ExpectRestartTail(Prog(kScaledRotated), 0, 5);
    ExpectRestartTail(Prog(kScaledRotated), 0, 6);
    ExpectRestartTail(Prog(kScaledRotated), 0, 7);
    ExpectRestartTail(Prog(kScaledRotated), 0, 9);
    // the feed down inside the drilling cycle
    CompileRun full = Compile(Prog(kScaledRotated));
    ASSERT_EQ(full.result, 0);
    int32_t drillId = 0;
    for (const Cmd& c : Decode(full.words))
        if (std::get<1>(c) == 7 && std::get<2>(c) == zccanon::LinearFeed)
            drillId = std::get<0>(c);
    ASSERT_GT(drillId, 0);
    ExpectRestartTail(Prog(kScaledRotated), drillId, 0);
}

} // namespace
