// Tool-centre control (G43.4, G43.7) against a linked machine, and the tilted
// work plane (G68.2).

#include "CncTestUtil.h"
#include "PlannerKinematics.h"
#include "PlannerTestUtil.h"

#include <cmath>
#include <map>
#include <string>

using namespace cnctest;
using namespace plannertest;

namespace {

constexpr double kFast = 60000;     // mm/min (deg/min): never the limit in these runs
constexpr double kHugeAcc = 1.0e10; // um/s^2: corners and ramps take no time worth counting

// A linked machine of X Y Z A B C of that kinematics model; freeing the handle
// ends the link.
Handle LinkedMachine(int model, std::map<std::string, double> extra = {}) {
    std::map<std::string, double> p = {{"Kinematics:Model", model}};
    for (const char* l : {"X", "Y", "Z", "A", "B", "C"}) {
        const std::string a = l;
        p[a + "MaxVelocity"] = kFast;
        p[a + "Acceleration"] = kHugeAcc;
        p[a + "MinLimit"] = 0; // no limits: max <= min
        p[a + "MaxLimit"] = 0;
    }
    for (auto& [k, v] : extra)
        p[k] = v;
    Handle h = Machine(p);
    EXPECT_EQ(ZelvaneCncLinkCompilerAndInterpolator(h.get()), 0);
    return h;
}

CompileRun CompileRtcp(const std::string& program, bool option = true) {
    CompileSetup s;
    s.program = program;
    s.mask = 63;
    if (option)
        s.options = {{"feature:enable_rtcp", "1"}};
    return Compile(s);
}

// The joints of the last move in the listing ("RAPID X.. C..").
std::string LastMove(const std::string& listing) {
    size_t at = listing.rfind(" RAPID ");
    const size_t lin = listing.rfind(" LINEAR ");
    if (at == std::string::npos || (lin != std::string::npos && lin > at))
        at = lin;
    if (at == std::string::npos)
        return "";
    const size_t end = listing.find('\n', at);
    return listing.substr(at + 1, end - at - 1);
}

// One case by hand per model: the tip at a point of the work piece with the
// rotary axes turned, and the joints that put it there.
TEST(Rtcp, JointsOfEachModelByHand) {
    const struct {
        const char* what;
        int model;
        std::map<std::string, double> machine;
        const char* move;
        const char* joints;
    } cases[] = {
        // clang-format off
        // The table turns the work piece 90 degrees about Z: its point X10
        // comes to stand at machine Y10.
        {"table A C, C90", 2, {}, "G0 X10 Y0 Z0 C90", "RAPID X0 Y10 Z0 A0 B0 C90"},
        // Table A about X through Y0 Z0: the point Y10 turns up to Z10.
        {"table A C, A90", 2, {}, "G0 X0 Y10 Z0 A90", "RAPID X0 Y0 Z10 A90 B0 C0"},
        // Table B about Y through X0 Z100: the point X10 Z0 (100 below the
        // axis) turns to 100 along -X and 10 below the axis.
        {"table B C, B90", 3, {{"BAxisOriginZ", 100000}}, "G0 X10 Y0 Z0 B90", "RAPID X-100 Y0 Z90 A0 B90 C0"},
        // Head C carrying A, the tip 100 below the A pivot: A90 swings the tip
        // 100 towards +Y and 100 up, so the joints go the other way.
        {"head C A, A90", 4, {{"Kinematics:TiltingSpindle:J:Z", -100000}}, "G0 X0 Y0 Z0 A90",
         "RAPID X0 Y-100 Z-100 A90 B0 C0"},
        // Head A carrying B, tip 100 below the B pivot: B90 swings it 100
        // towards -X and 100 up.
        {"head A B, B90", 5, {{"Kinematics:TiltingSpindle:J:Z", -100000}}, "G0 X0 Y0 Z0 B90",
         "RAPID X100 Y0 Z-100 A0 B90 C0"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = LinkedMachine(c.model, c.machine);
        CompileRun r = CompileRtcp(std::string("G43.4\n") + c.move + "\nM2\n");
        ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
        EXPECT_EQ(LastMove(r.listing), c.joints) << r.listing;
    }
}

// Distance (um) of a tool-centre sample from the segment a-b (mm).
double FromLine(const ZcCartesianData& q, const double a[3], const double b[3]) {
    double d[3], w[3], dd = 0, wd = 0;
    const double p[3] = {q.x / 1000, q.y / 1000, q.z / 1000};
    for (int i = 0; i < 3; ++i) {
        d[i] = b[i] - a[i];
        w[i] = p[i] - a[i];
        dd += d[i] * d[i];
        wd += w[i] * d[i];
    }
    const double t = dd > 0 ? std::clamp(wd / dd, 0.0, 1.0) : 0;
    return 1000 * std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]);
}

struct PathCase {
    const char* what;
    int model;
    std::map<std::string, double> machine;
    const char* program; // line 2 puts the tip at `from`, line 3 moves it
    double from[3], to[3];
    double feed;       // mm/min
    double arcRadius;  // 0: a straight move; else an arc about the origin in XY
    double arcDegrees; // its sweep
};

// The tool centre of every sample of line 3 keeps to the programmed path, in
// the model-mode tool path (the move ends) and in the real samples between
// them; the move takes its length over F.
void CheckPath(const PathCase& c) {
    SCOPED_TRACE(c.what);
    Handle h = LinkedMachine(c.model, c.machine);
    CompileRun r = CompileRtcp(c.program);
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    size_t pieces = 0;
    for (size_t at = r.listing.find(" 3 LINEAR "); at != std::string::npos;
         at = r.listing.find(" 3 LINEAR ", at + 1))
        ++pieces;
    EXPECT_GT(pieces, 2u) << "the move was not split\n" << r.listing;
    auto deviation = [&](const ZcCartesianData& q) {
        if (c.arcRadius == 0)
            return FromLine(q, c.from, c.to);
        return 1000 * std::hypot(std::hypot(q.x, q.y) / 1000 - c.arcRadius, q.z / 1000 - c.from[2]);
    };
    for (RunKind run : {RunKind::ModelPath, RunKind::RealPath}) {
        SCOPED_TRACE(run == RunKind::ModelPath ? "model path" : "real path");
        Start(h.get(), r.words, run);
        auto samples = Drain(h.get(), run, run == RunKind::ModelPath ? 1000 : 0);
        ASSERT_EQ(samples.back().result, 0);
        size_t seen = 0;
        double worst = 0;
        for (const Out& o : samples)
            if (o.line == 3 && IsMotion(o.code)) {
                ++seen;
                worst = std::max(worst, deviation(o.tcp));
            }
        EXPECT_GE(seen, pieces);
        EXPECT_LE(worst, 10.0);
        // the last point is the programmed end
        const Out* last = nullptr;
        for (const Out& o : samples)
            if (o.line == 3 && IsMotion(o.code))
                last = &o;
        ASSERT_NE(last, nullptr);
        EXPECT_NEAR(last->tcp.x, c.to[0] * 1000, 2);
        EXPECT_NEAR(last->tcp.y, c.to[1] * 1000, 2);
        EXPECT_NEAR(last->tcp.z, c.to[2] * 1000, 2);
    }
    // The joint samples: the move's time is its tip length over F.
    Start(h.get(), r.words, RunKind::Joints);
    auto samples = Drain(h.get(), RunKind::Joints);
    ASSERT_EQ(samples.back().result, 0);
    int32_t begin = 0, end = -1; // begin: the end of line 2's move, if it moved
    for (const Out& o : samples) {
        if (o.line < 3 && IsMotion(o.code))
            begin = o.time;
        if (o.line == 3 && IsMotion(o.code))
            end = o.time;
    }
    ASSERT_GT(end, begin);
    const double length = c.arcRadius == 0
                              ? std::hypot(c.to[0] - c.from[0], c.to[1] - c.from[1], c.to[2] - c.from[2])
                              : c.arcRadius * c.arcDegrees * kPi / 180;
    const double expectMs = length / c.feed * 60000;
    EXPECT_NEAR(end - begin, expectMs, expectMs * 0.02);
}

TEST(Rtcp, StraightTipMoveWhileTheTableOrHeadTurns) {
    const std::map<std::string, double> offCentre = {
        {"AAxisOriginZ", -20000}, {"CAxisOriginX", 10000}, {"Kinematics:RotaryTable:Offset:Y", 3000}};
    const std::map<std::string, double> bReversed = {{"BAxisConvention", 1},
                                                     {"Kinematics:RotaryTable:Offset:X", 5000}};
    const std::map<std::string, double> headCA = {{"Kinematics:TiltingSpindle:J:Z", -150000},
                                                  {"Kinematics:TiltingSpindle:H:X", 20000}};
    const std::map<std::string, double> headAB = {{"Kinematics:TiltingSpindle:J:Z", -120000}};
    // clang-format off
    const PathCase cases[] = {
        {"table A C: C turns a quarter", 2, {},
         "G43.4\nG0 X50 Y0 Z0\nG1 Y50 C90 F1000\nM2\n", {50, 0, 0}, {50, 50, 0}, 1000, 0, 0},
        // inverse time: F2 is half a minute for the block, 100 mm/min of tip
        {"table A C under G93", 2, {},
         "G43.4\nG0 X50 Y0 Z0\nG93 G1 Y50 C90 F2\nM2\n", {50, 0, 0}, {50, 50, 0}, 100, 0, 0},
        {"table A C off the origins: A and C turn", 2, offCentre,
         "G43.4\nG0 X0 Y0 Z10\nG1 X40 Y-30 A30 C-45 F1500\nM2\n", {0, 0, 10}, {40, -30, 10}, 1500, 0, 0},
        {"table B C, B reversed", 3, bReversed,
         "G43.4\nG0 X20 Y0 Z5\nG1 X-20 Y10 B-40 C60 F800\nM2\n", {20, 0, 5}, {-20, 10, 5}, 800, 0, 0},
        {"head C A", 4, headCA,
         "G43.4\nG0 X0 Y0 Z0\nG1 X60 Z-10 A-30 C90 F2000\nM2\n", {0, 0, 0}, {60, 0, -10}, 2000, 0, 0},
        {"head A B", 5, headAB,
         "G43.4\nG0 X0 Y0 Z0\nG1 X40 Y20 A20 B45 F1200\nM2\n", {0, 0, 0}, {40, 20, 0}, 1200, 0, 0},
    };
    // clang-format on
    for (const PathCase& c : cases)
        CheckPath(c);
}

TEST(Rtcp, ArcOfTheTipWhileTheTableTurns) {
    // clang-format off
    CheckPath({"quarter circle, C turns", 2, {}, "G43.4\nG0 X30 Y0 Z0\nG3 X0 Y30 I-30 J0 C45 F1000\nM2\n",
               {30, 0, 0}, {0, 30, 0}, 1000, 30, 90});
    // clang-format on
}

// Turning tool-centre control on and off: the length mode command, the
// offsets, and what the current position means on either side.
TEST(Rtcp, ModesOffsetsAndTheCurrentPosition) {
    Handle h = LinkedMachine(2);
    // G43.4 H1: tool 1's offsets (Z 50.5) in arguments 2 to 4, mode 0. The
    // pure translation is one move at F; after G49 the position is the
    // joints again, so X5 keeps the table's Y10 and C90.
    CompileRun r = CompileRtcp("G43.4 H1\nG1 X10 F500\nG0 C90\nG49\nG0 X5\nG43.7 X1 Y2 Z3\nM2\n");
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    const char* expected = "1 0 BEGIN 1 63\n"
                           "2 0 ORIGIN 1 X0 Y0 Z0 A0 B0 C0\n"
                           "3 1 TOOL_OFFSET_MODE 0 H1 X0 Y0 Z50.5\n"
                           "4 2 FEED 500\n"
                           "5 2 LINEAR X10 Y0 Z0 A0 B0 C0\n"
                           "6 3 RAPID X0 Y10 Z0 A0 B0 C90\n"
                           "7 4 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                           "8 5 RAPID X5 Y10 Z0 A0 B0 C90\n"
                           "9 6 TOOL_OFFSET_MODE 1 H0 X1 Y2 Z3\n"
                           "10 7 END 2\n";
    EXPECT_EQ(r.listing, expected);
    // The tip stays where the joints put it when the mode turns on: C90
    // with the joints at Y10 is the work piece's X10, and G91 moves from there.
    r = CompileRtcp("G0 Y10 C90\nG43.4\nG91 G0 X5\nM2\n");
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    EXPECT_EQ(LastMove(r.listing), "RAPID X0 Y15 Z0 A0 B0 C90") << r.listing;
    // the last target published is the machine's: the joints, not the tip
    double last[6] = {};
    ASSERT_EQ(ZelvaneCncCompilerGetLastTargetPosition(last), 0);
    EXPECT_NEAR(last[0], 0, 1e-9);
    EXPECT_NEAR(last[1], 15, 1e-9);
    EXPECT_NEAR(last[5], 90, 1e-9);
}

TEST(Rtcp, ErrorsWithTheirLines) {
    const struct {
        const char* what;
        int model;
        bool option;
        std::map<std::string, double> machine;
        const char* program;
        int code, line;
    } cases[] = {
        {"option off", 2, false, {}, "G0 X1\nG43.4\n", 373, 2},
        {"model 1", 1, true, {}, "G43.7 Z1\n", 373, 1},
        {"model 0", 0, true, {}, "G43.4\n", 373, 1},
        {"G43 to G43.4", 2, true, {}, "G43 H1\nG43.4 H1\n", 375, 2},
        {"G43.4 to G43.1", 2, true, {}, "G43.4\nG43.1 Z5\n", 375, 2},
        {"G43.7 to G43.2", 3, true, {}, "G43.7 Z1\nG43.2 H1\n", 375, 2},
        {"G43 after G49 to G43.7", 4, true, {}, "G43.4\nG49\nG43 H1\nG43.7 Z1\n", 375, 4},
        {"joints out of reach", 2, true, {{"AAxisOriginY", 1e12}}, "G43.4\nG0 X1\nG0 A90\n", 59, 3},
        {"return home", 2, true, {}, "G43.4\nG28\n", 373, 2},
        {"machine coordinates", 2, true, {}, "G43.4\nG53 G0 X1\n", 373, 2},
        {"drilling cycle", 2, true, {}, "G43.4\nG81 X1 R1 Z-1 F100\n", 373, 2},
        {"probe", 2, true, {}, "G43.4\nG38.2 X1 F100\n", 373, 2},
        {"compensation under tool-centre control", 2, true, {}, "G43.4\nG41.1 D2\n", 373, 2},
        {"tool-centre control under compensation", 2, true, {}, "G41.1 D2\nG43.4\n", 235, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = LinkedMachine(c.model, c.machine);
        CompileRun r = CompileRtcp(c.program, c.option);
        EXPECT_EQ(r.result, 1) << r.listing;
        EXPECT_EQ(r.errorCode, c.code);
        EXPECT_EQ(r.errorLine, c.line);
    }
    // G43.4 then G43.7 (and back) stays in tool-centre control: no G49 needed.
    Handle h = LinkedMachine(2);
    EXPECT_EQ(CompileRtcp("G43.4\nG43.7 Z1\nG43.4 H1\nM2\n").result, 0);
}

// A restart inside a split move: the prelude turns tool-centre control back
// on and approaches the joints where the restarted piece starts, then the
// pieces follow word for word.
TEST(Rtcp, RestartInsideASplitMove) {
    Handle h = LinkedMachine(2);
    const std::string program = "G43.4\nG0 X50 Y0 Z0\nG1 Y50 C90 F1000\nM2\n";
    CompileRun full = CompileRtcp(program);
    ASSERT_EQ(full.result, 0) << full.errorCode;
    std::vector<std::pair<std::string, std::string>> pieces; // id, joints
    size_t at = 0;
    while ((at = full.listing.find(" 3 LINEAR ", at)) != std::string::npos) {
        const size_t begin = full.listing.rfind('\n', at) + 1, end = full.listing.find('\n', at);
        pieces.emplace_back(full.listing.substr(begin, at - begin),
                            full.listing.substr(at + 10, end - at - 10));
        at = end;
    }
    ASSERT_GT(pieces.size(), 3u) << full.listing;
    const std::string id = pieces[2].first;
    CompileSetup s;
    s.program = program;
    s.mask = 63;
    s.par = "5081 0\n5082 0\n5083 0\n5084 0\n5085 0\n5086 0\n";
    s.options = {{"feature:enable_rtcp", "1"},
                 {"forced_first_cmd_id", id},
                 {"restart:default_movement_mode", "1"},
                 {"restart:max_distance", "1000"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    EXPECT_NE(r.listing.find(id + " 3 TOOL_OFFSET_MODE 0 "), std::string::npos) << r.listing;
    const size_t approach = r.listing.find(id + " 3 RAPID " + pieces[1].second + "\n");
    const size_t restarted = r.listing.find(id + " 3 LINEAR " + pieces[2].second + "\n");
    EXPECT_NE(approach, std::string::npos) << r.listing;
    EXPECT_NE(restarted, std::string::npos) << r.listing;
    EXPECT_LT(approach, restarted);
    EXPECT_EQ(r.listing.substr(restarted), full.listing.substr(full.listing.find(id + " 3 LINEAR ")));
}

// The inverse undoes the forward kinematics for every model, with the axes
// turned about other machine axes, reversed, and off their origins.
TEST(Rtcp, JointsUndoTheToolCentre) {
    for (int model = 2; model <= 5; ++model) {
        SCOPED_TRACE(model);
        zcplanner::KinematicsParams k;
        k.model = model;
        k.parallelTo = {0, 1, 2, 1, 0, 2};
        k.reversed = {false, false, false, true, false, true};
        k.origin[3] = {1000, -2000, 3000};
        k.origin[4] = {-500, 700, 900};
        k.origin[5] = {4000, 100, -300};
        k.tableOffset = {250, -750, 125};
        k.headH = {10000, 2000, -30000};
        k.headJ = {-1500, 500, -120000};
        const zcplanner::Kinematics kin(k);
        const zcplanner::Vec6 joints = {12345, -6789, 2468, 33000, -71000, 145000};
        const zcplanner::Vec3 tip = kin.Tcp(joints);
        zcplanner::Vec6 back = {0, 0, 0, joints[3], joints[4], joints[5]};
        kin.Joints(tip, back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], joints[i], 1e-6);
        // the rotation moved the tool centre: the check is not about identity
        EXPECT_GT(std::hypot(tip[0] - joints[0], tip[1] - joints[1], tip[2] - joints[2]), 1000);
    }
}

// G68.2: the program's X Y Z in a plane turned I about Z, then J about the
// new X, then K about the new Z, with its origin at X Y Z. Here the plane's X
// points along the work Y, its Y straight up and its Z along the work X; G69
// ends it.
TEST(TiltedPlane, GoldenListing) {
    CompileSetup s;
    s.program = "G68.2 X10 Y0 Z5 I90 J90 K0\nG1 X10 Y0 Z0 F100\nY10\nZ2\nG69\nG0 X1 Y1 Z1\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 2 FEED 100\n"
                                               "4 2 LINEAR X10 Y10 Z5\n"
                                               "5 3 LINEAR X10 Y10 Z15\n"
                                               "6 4 LINEAR X12 Y10 Z15\n"
                                               "7 6 RAPID X1 Y1 Z1\n"
                                               "8 6 END 0\n");
}

// A G91 move goes along the plane's axes, and a G90 move keeps the plane
// coordinates it does not name.
TEST(TiltedPlane, IncrementalAndAbsoluteMoves) {
    CompileSetup s;
    s.program = "G68.2 J90\nG0 X0 Y0 Z0\nG91 G0 Y10\nG90 G0 X10\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    // J90 turns the plane's Y up to the work Z
    EXPECT_NE(r.listing.find("RAPID X0 Y0 Z10\n"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find("RAPID X10 Y0 Z10\n"), std::string::npos) << r.listing;
}

} // namespace
