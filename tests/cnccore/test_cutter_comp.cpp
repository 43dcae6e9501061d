// Cutter radius compensation: listings worked out by hand from the geometry
// (offset lines, corner arcs, intersections), the queue's order and limit,
// restarts, stop points and replays inside a compensated contour.

#include "cnccore_canon.h"
#include "CncTestUtil.h"

#include <algorithm>
#include <cstdio>

using namespace cnctest;

namespace {

// Tool 1: diameter 10 (radius 5); tool 2: diameter 4 (radius 2).
std::string CompTools() {
    return std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, 0, 0, 0, 0, 0, 0) +
           ToolRowText(1, 1, 1, 10, 0, 0, 0) + ToolRowText(2, 2, 1, 4, 0, 0, 0);
}

CompileSetup Comp(const char* program, int method,
                  std::vector<std::pair<std::string, std::string>> more = {}) {
    CompileSetup s;
    s.program = program;
    s.tol = CompTools();
    s.options = {{"cutter_compensation:option", std::to_string(method)}};
    s.options.insert(s.options.end(), more.begin(), more.end());
    return s;
}

constexpr int kNist = 0, kEasy = 1, kNormal = 2;

// The square 0..50 counter-clockwise, entered from X-20 Y-20 and left back there.
const char* const kSquareG42 = "G0 X-20 Y-20\n"
                               "G42 D1\n"
                               "G1 X0 Y0 F100\n"
                               "X50\n"
                               "Y50\n"
                               "X0\n"
                               "Y0\n"
                               "G40 G1 X-20 Y-20\n"
                               "M2\n";
const char* const kSquareG41 = "G0 X-20 Y-20\n"
                               "G41 D1\n"
                               "G1 X0 Y0 F100\n"
                               "X50\n"
                               "Y50\n"
                               "X0\n"
                               "Y0\n"
                               "G40 G1 X-20 Y-20\n"
                               "M2\n";

// A step 2 high (less than the radius 5) and then a line slanting back: the
// offsets of the first and the third move meet at X11.5 Y5 (the third one's
// offset runs from X16 Y-1 to X4 Y15, four fifths of the radius back in X and
// three fifths in Y).
const char* const kStep = "G0 X-10 Y10\n"
                          "G41 D1\n"
                          "G1 X0 Y0 F100\n"
                          "X20\n"
                          "Y2\n"
                          "M8\n"
                          "X8 Y18\n"
                          "G40 G1 X8 Y30\n"
                          "M2\n";

struct CompCase {
    const char* name;
    CompileSetup setup;
    std::string expected; // after the BEGIN and ORIGIN lines
};

void PrintTo(const CompCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CompCase> Cases() {
    std::vector<CompCase> c;
    // Outside: every corner an arc of the radius around the programmed corner.
    c.push_back({"g42_square_easy_lead_in", Comp(kSquareG42, kEasy),
                 "3 1 RAPID X-20 Y-20 Z0\n"
                 "4 3 FEED 100\n"
                 "5 3 LINEAR X0 Y-5 Z0\n"
                 "6 4 LINEAR X50 Y-5 Z0\n"
                 "7 5 ARC X55 Y0 Z0 CENTER 50,0 TURNS 1 PLANE 17\n"
                 "8 5 LINEAR X55 Y50 Z0\n"
                 "9 6 ARC X50 Y55 Z0 CENTER 50,50 TURNS 1 PLANE 17\n"
                 "10 6 LINEAR X0 Y55 Z0\n"
                 "11 7 ARC X-5 Y50 Z0 CENTER 0,50 TURNS 1 PLANE 17\n"
                 "12 7 LINEAR X-5 Y0 Z0\n"
                 "13 8 LINEAR X-20 Y-20 Z0\n"
                 "14 9 END 2\n"});
    // Inside: the offset moves end where they meet.
    c.push_back({"g41_square_inside", Comp(kSquareG41, kEasy),
                 "3 1 RAPID X-20 Y-20 Z0\n"
                 "4 3 FEED 100\n"
                 "5 3 LINEAR X0 Y5 Z0\n"
                 "6 4 LINEAR X45 Y5 Z0\n"
                 "7 5 LINEAR X45 Y45 Z0\n"
                 "8 6 LINEAR X5 Y45 Z0\n"
                 "9 7 LINEAR X5 Y0 Z0\n"
                 "10 8 LINEAR X-20 Y-20 Z0\n"
                 "11 9 END 2\n"});
    // NIST: the entry ends where its line from X-20 Y-20 touches the circle of
    // radius 5 around X0 Y0: the line leaves at 45 - asin(5 / 28.284) = 34.819
    // degrees, the point lies 5 x (sin 34.819, -cos 34.819) = (2.855, -4.105)
    // from the corner; from there around the corner to the first offset line.
    c.push_back({"nist_entry_tangent_point", Comp(kSquareG42, kNist),
                 "3 1 RAPID X-20 Y-20 Z0\n"
                 "4 3 FEED 100\n"
                 "5 3 LINEAR X2.855 Y-4.105 Z0\n"
                 "6 4 ARC X0 Y-5 Z0 CENTER 0,0 TURNS -1 PLANE 17\n"
                 "7 4 LINEAR X50 Y-5 Z0\n"
                 "8 5 ARC X55 Y0 Z0 CENTER 50,0 TURNS 1 PLANE 17\n"
                 "9 5 LINEAR X55 Y50 Z0\n"
                 "10 6 ARC X50 Y55 Z0 CENTER 50,50 TURNS 1 PLANE 17\n"
                 "11 6 LINEAR X0 Y55 Z0\n"
                 "12 7 ARC X-5 Y50 Z0 CENTER 0,50 TURNS 1 PLANE 17\n"
                 "13 7 LINEAR X-5 Y0 Z0\n"
                 "14 8 LINEAR X-20 Y-20 Z0\n"
                 "15 9 END 2\n"});
    // Radius 2 on the left: the counter-clockwise arc of radius 10 is inside
    // (radius 8), the clockwise one outside (radius 12); both keep their centre
    // and meet the lines tangentially.
    c.push_back({"inside_and_outside_arcs",
                 Comp("G0 X-10 Y-20\nG41 D2\nG1 X0 Y-10 F100\nG3 X10 Y0 R10\nG1 Y20\nG2 X20 Y30 R10\nG1 X40\n"
                      "G40 X50 Y20\nM2\n",
                      kNormal),
                 "3 1 RAPID X-10 Y-20 Z0\n"
                 "4 3 FEED 100\n"
                 "5 3 LINEAR X0 Y-8 Z0\n"
                 "6 4 ARC X8 Y0 Z0 CENTER 0,0 TURNS 1 PLANE 17\n"
                 "7 5 LINEAR X8 Y20 Z0\n"
                 "8 6 ARC X20 Y32 Z0 CENTER 20,20 TURNS -1 PLANE 17\n"
                 "9 7 LINEAR X40 Y32 Z0\n"
                 "10 8 LINEAR X50 Y20 Z0\n"
                 "11 9 END 2\n"});
    // Normal with threshold 2: the step's offset is dropped, the coolant it
    // held back still comes in program order.
    c.push_back({"normal_gouge_bridged",
                 Comp(kStep, kNormal, {{"cutter_compensation:gouging_threshold", "2"}}),
                 "3 1 RAPID X-10 Y10 Z0\n"
                 "4 3 FEED 100\n"
                 "5 3 LINEAR X0 Y5 Z0\n"
                 "6 4 LINEAR X11.5 Y5 Z0\n"
                 "7 6 COOLANT 0 1\n"
                 "8 7 LINEAR X4 Y15 Z0\n"
                 "9 8 LINEAR X8 Y30 Z0\n"
                 "10 9 END 2\n"});
    // What comes between two moves waits for the first one's end: the Z move
    // stays at the offset corner, the corner arc follows with the next line's
    // number and feed.
    c.push_back(
        {"waiting_commands_in_program_order",
         Comp("G0 X-20 Y-20\nG42 D1\nG1 X0 Y0 F100\nX50\nZ-1\nM8\nF200\nY50\nG40 G1 X60 Y60\nM2\n", kEasy),
         "3 1 RAPID X-20 Y-20 Z0\n"
         "4 3 FEED 100\n"
         "5 3 LINEAR X0 Y-5 Z0\n"
         "6 4 LINEAR X50 Y-5 Z0\n"
         "7 5 LINEAR X50 Y-5 Z-1\n"
         "8 6 COOLANT 0 1\n"
         "9 7 FEED 200\n"
         "10 8 ARC X55 Y0 Z-1 CENTER 50,0 TURNS 1 PLANE 17\n"
         "11 8 LINEAR X55 Y50 Z-1\n"
         "12 9 LINEAR X60 Y60 Z-1\n"
         "13 10 END 2\n"});
    // A lathe tool in G18 (nose radius 1, orientation 3): the nose centre runs
    // 1 above the diameter X10, the controlled imaginary tip 1 lower and 1
    // towards -Z, so the tip rides on X10.
    c.push_back({"lathe_orientation_g18",
                 Comp("G18\nG0 X20 Z10\nG42.1 D2 L3\nG1 X10 Z5 F100\nZ-20\nG40 G1 X20 Z-25\nM2\n", kEasy),
                 "3 1 PLANE 18\n"
                 "4 2 RAPID X20 Y0 Z10\n"
                 "5 4 FEED 100\n"
                 "6 4 LINEAR X10 Y0 Z4\n"
                 "7 5 LINEAR X10 Y0 Z-21\n"
                 "8 6 LINEAR X20 Y0 Z-25\n"
                 "9 7 END 2\n"});
    // D0: radius 0, the path as programmed.
    c.push_back({"d0_keeps_the_path", Comp("G41 D0\nG1 X10 F100\nY10\nG40 X0\nM2\n", kNormal),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X10 Y0 Z0\n"
                 "5 3 LINEAR X10 Y10 Z0\n"
                 "6 4 LINEAR X0 Y10 Z0\n"
                 "7 5 END 2\n"});
    // G41.1: the diameter from the word (0.2 inch: radius 2.54 mm), no tool needed;
    // the entry ends square to the next move, left of it.
    c.push_back({"dynamic_diameter_in_inches", Comp("G20\nG41.1 D0.2\nG1 X1 F10\nY1\nG40 X0\nM2\n", kEasy),
                 "3 3 FEED 254\n"
                 "4 3 LINEAR X22.86 Y0 Z0\n"
                 "5 4 LINEAR X22.86 Y25.4 Z0\n"
                 "6 5 LINEAR X0 Y25.4 Z0\n"
                 "7 6 END 2\n"});
    return c;
}

class CompGolden : public ::testing::TestWithParam<CompCase> {};

TEST_P(CompGolden, ListingMatches) {
    const CompCase& cc = GetParam();
    CompileRun r = Compile(cc.setup);
    ASSERT_EQ(r.init, 0);
    ASSERT_EQ(r.result, 0) << "error " << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    EXPECT_EQ(r.listing, std::string(kStart) + cc.expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, CompGolden, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CompCase>& info) {
                             return std::string(info.param.name);
                         });

// The fixtures keep the buffer's rules: no command crosses a block, ids never
// decrease, the same program gives the same words.
TEST(CompInvariants, BlocksIdsAndDeterminism) {
    for (const auto& cc : Cases()) {
        SCOPED_TRACE(cc.name);
        for (const char* size : {"94", "16"}) {
            CompileSetup s = cc.setup;
            s.options.push_back({"canon:block_size", size});
            const size_t block = static_cast<size_t>(std::atoi(size));
            CompileRun a = Compile(s), b = Compile(s);
            ASSERT_EQ(a.result, 0);
            EXPECT_EQ(a.words, b.words);
            zccanon::Reader rd(a.words.data(), a.words.size(), block);
            zccanon::Command cmd;
            int32_t lastId = 0;
            while (rd.Next(cmd)) {
                const size_t after = rd.Position();
                const size_t start = after - static_cast<size_t>(zccanon::kHeaderWords + cmd.argc);
                EXPECT_EQ(start / block, (after - 1) / block) << "command " << cmd.id << " crosses a block";
                EXPECT_GE(cmd.id, lastId);
                lastId = cmd.id;
            }
            EXPECT_FALSE(rd.Malformed());
        }
    }
}

TEST(CompGouge, NormalWithThresholdZeroFailsAsNist) {
    for (int method : {kNist, kEasy, kNormal}) {
        CompileRun r = Compile(Comp(kStep, method, {{"cutter_compensation:gouging_threshold", "0"}}));
        ASSERT_EQ(r.result, 1) << method << "\n" << r.listing;
        EXPECT_EQ(r.errorCode, 70);
        EXPECT_EQ(r.errorLine, 5); // the step whose offset misses
    }
    // the threshold counts moves ahead: one is not enough to reach the slant
    // when a second step is in the way
    const char* twoSteps = "G0 X-10 Y10\nG41 D1\nG1 X0 Y0 F100\nX20\nY1\nY2\nX8 Y18\nG40 G1 X8 Y30\nM2\n";
    CompileRun one = Compile(Comp(twoSteps, kNormal, {{"cutter_compensation:gouging_threshold", "1"}}));
    ASSERT_EQ(one.result, 1);
    EXPECT_EQ(one.errorCode, 70);
    EXPECT_EQ(one.errorLine, 6);
    CompileRun two = Compile(Comp(twoSteps, kNormal, {{"cutter_compensation:gouging_threshold", "2"}}));
    ASSERT_EQ(two.result, 0) << two.errorCode << " " << two.errorLine;
    EXPECT_NE(two.listing.find(" LINEAR X11.5 Y5 Z0\n"), std::string::npos) << two.listing;
}

// At most 1000 commands wait: the waiting move and 999 after it.
TEST(CompQueue, LimitIsAThousandWaitingCommands) {
    auto program = [](int coolants) {
        std::string p = "G0 X-20 Y-20\nG42 D1\nG1 X0 Y0 F100\nX50\n";
        for (int i = 0; i < coolants; ++i)
            p += "M8\n";
        return p + "Y50\nG40 G1 X60 Y60\nM2\n";
    };
    CompileRun fits = Compile(Comp(program(999).c_str(), kEasy));
    EXPECT_EQ(fits.result, 0) << fits.errorCode;
    CompileRun full = Compile(Comp(program(1000).c_str(), kEasy));
    ASSERT_EQ(full.result, 1);
    EXPECT_EQ(full.errorCode, 325);
    EXPECT_EQ(full.errorLine, 4 + 1000);
}

struct Cmd {
    int32_t code, id, line;
    std::vector<int32_t> args;
    bool operator==(const Cmd& o) const {
        return code == o.code && id == o.id && line == o.line && args == o.args;
    }
};

std::vector<Cmd> Decode(const std::vector<int32_t>& words) {
    std::vector<Cmd> out;
    zccanon::Reader rd(words.data(), words.size());
    zccanon::Command c;
    while (rd.Next(c))
        out.push_back({c.code, c.id, c.line, std::vector<int32_t>(c.args, c.args + c.argc)});
    return out;
}

std::vector<Cmd> From(const std::vector<Cmd>& cmds, int32_t id) {
    std::vector<Cmd> out;
    for (const auto& c : cmds)
        if (c.id >= id)
            out.push_back(c);
    return out;
}

bool EndsWith(const std::vector<Cmd>& got, const std::vector<Cmd>& tail) {
    return got.size() >= tail.size() && std::equal(tail.begin(), tail.end(), got.end() - long(tail.size()));
}

// A restart inside the contour gives the full compile's commands from that
// command on, and the prelude approaches the compensated point before it.
TEST(CompRestart, ForcedIdAndStartLineInsideTheContour) {
    CompileSetup s = Comp(kSquareG42, kEasy);
    s.par = "5081 0\r\n5082 0\r\n5083 0\r\n";
    s.options.push_back({"restart:default_movement_mode", "2"});
    s.options.push_back({"restart:max_distance", "1000"});
    CompileRun full = Compile(s);
    ASSERT_EQ(full.result, 0);
    const std::vector<Cmd> all = Decode(full.words);
    // the corner arc at X50 Y0 (id 7, line 5), then from the line after it
    for (int32_t k : {7, 8, 10}) {
        SCOPED_TRACE(k);
        CompileSetup r = s;
        r.options.push_back({"forced_first_cmd_id", std::to_string(k)});
        CompileRun got = Compile(r);
        ASSERT_EQ(got.result, 0) << got.errorCode;
        const std::vector<Cmd> cmds = Decode(got.words);
        EXPECT_TRUE(EndsWith(cmds, From(all, k))) << got.listing;
        // the approach: to where the command before k left the tool
        const auto move = std::find_if(cmds.begin(), cmds.end(),
                                       [](const Cmd& c) { return c.code == zccanon::RestartMove; });
        ASSERT_NE(move, cmds.end()) << got.listing;
        const Cmd& before =
            *std::find_if(all.begin(), all.end(), [&](const Cmd& c) { return c.id == k - 1; });
        EXPECT_EQ(std::vector<int32_t>(move->args.begin(), move->args.begin() + 3),
                  std::vector<int32_t>(before.args.begin(), before.args.begin() + 3))
            << got.listing;
    }
    // line 6 (X0): its first command is the corner arc at X50 Y50 (id 9); the
    // move of line 5 that waited for it belongs to the lines before
    CompileSetup r = s;
    r.startLine = 6;
    CompileRun got = Compile(r);
    ASSERT_EQ(got.result, 0) << got.errorCode;
    const std::vector<Cmd> cmds = Decode(got.words);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front().id, 9) << got.listing;
    EXPECT_TRUE(EndsWith(cmds, From(all, 9))) << got.listing;
}

// The prelude restores the state at the restart command, not the state of the
// lines the queue has already read: here the feed and the coolant given after
// the waiting move.
TEST(CompRestart, PreludeHasTheStateAtThatCommand) {
    CompileSetup s =
        Comp("G0 X-20 Y-20\nG42 D1\nG1 X0 Y0 F100\nX50\nF200\nM8\nY50\nG40 G1 X60 Y60\nM2\n", kEasy);
    CompileRun full = Compile(s);
    ASSERT_EQ(full.result, 0);
    // 6 LINEAR X50 Y-5 (line 4) is emitted once line 7 comes, after line 5 and 6 ran
    ASSERT_NE(full.listing.find("6 4 LINEAR X50 Y-5 Z0\n7 5 FEED 200\n8 6 COOLANT 0 1\n"), std::string::npos)
        << full.listing;
    s.options.push_back({"forced_first_cmd_id", "6"});
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_NE(r.listing.find("6 4 FEED 100\n"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("6 4 COOLANT 0 0\n"), std::string::npos) << r.listing;
    EXPECT_EQ(r.listing.find("6 4 FEED 200\n"), std::string::npos) << r.listing;
    const std::vector<Cmd> all = Decode(full.words), got = Decode(r.words);
    EXPECT_TRUE(EndsWith(got, From(all, 6))) << r.listing;
}

// A stop point on a command the queue held writes the files as they stood at
// that command: later assignments are not in them, and the position is the
// compensated one.
TEST(CompStopPoint, FilesAsTheyStandAtTheCommand) {
    const char* program = "G0 X-20 Y-20\n"
                          "G42 D1\n"
                          "G1 X0 Y0 F100\n"
                          "#101 = 1\n"
                          "X50\n"
                          "#102 = 2\n"
                          "M8\n"
                          "#103 = 3\n"
                          "Y50\n"
                          "G40 G1 X60 Y60\n"
                          "M2\n";
    // ids: 5 entry, 6 LINEAR X50 Y-5, 7 COOLANT, 8 the arc
    CompileSetup s = Comp(program, kEasy, {{"forced_last_cmd_id", "6"}});
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_NE(r.parNew.find("101 1.000000"), std::string::npos) << r.parNew;
    EXPECT_EQ(r.parNew.find("102 "), std::string::npos) << r.parNew;
    EXPECT_EQ(r.parNew.find("103 "), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("5001 50.000000"), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("5002 -5.000000"), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("5107 42.000000"), std::string::npos) << r.parNew;

    s.options.back().second = "7";
    r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_NE(r.parNew.find("102 2.000000"), std::string::npos) << r.parNew;
    EXPECT_EQ(r.parNew.find("103 "), std::string::npos) << r.parNew;
}

// A program that ends with compensation on ends its last move at its own
// offset end; the files keep that position.
TEST(CompEnd, EndWithoutExitKeepsTheOffsetPosition) {
    CompileRun r = Compile(Comp("G0 X-20 Y-20\nG42 D1\nG1 X0 Y0 F100\nX50\nM2\n", kEasy));
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_NE(r.listing.find("6 4 LINEAR X50 Y-5 Z0\n7 5 END 2\n"), std::string::npos) << r.listing;
    EXPECT_NE(r.parNew.find("5001 50.000000"), std::string::npos) << r.parNew;
    EXPECT_NE(r.parNew.find("5002 -5.000000"), std::string::npos) << r.parNew;
}

// A data request before the contour: the replay with its answer keeps every
// word up to the request; one while a move waits fails.
TEST(CompRuntime, ReplayAfterARequestBeforeTheContour) {
    const std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/p.ngc";
    WriteFile(par, "");
    WriteFile(tol, CompTools());
    WriteFile(ngc, std::string("M66 P1\n") + kSquareG42);
    ResetOptions();
    ASSERT_EQ(ZelvaneCncCompilerSetParameter("enable_external_data_handling", 1, "1"), 0);
    ASSERT_EQ(ZelvaneCncCompilerSetParameter("cutter_compensation:option", 7, "1"), 0);
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), "", "", "", 7), 0);
    ASSERT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 100);
    int32_t count = 0;
    const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    const std::vector<int32_t> first(w, w + count);
    int32_t id = 0, kind = 0, line = 0, block = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetExternalDataRequestInfo(&id, &kind, &line, &block), 0);
    double d[20] = {1, 0};
    ASSERT_EQ(ZelvaneCncCompilerAddRuntimeDataInfo(id, kind, d), 0);
    ASSERT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 0);
    w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    const std::vector<int32_t> second(w, w + count);
    ASSERT_GT(second.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()));
    // the contour after it is the square's
    std::vector<Cmd> cmds = Decode(second);
    const auto arcs =
        std::count_if(cmds.begin(), cmds.end(), [](const Cmd& c) { return c.code == zccanon::ArcFeed; });
    EXPECT_EQ(arcs, 3);
    ResetOptions();
}

} // namespace
