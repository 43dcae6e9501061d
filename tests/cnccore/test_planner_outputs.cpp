// The planner's outputs on a varied program, pinned to the bit: every number of every
// sample a run hands back, and the statistics after it, folded into one checksum a run.
// The table holds what the planner gives today; work on its speed must keep every one.
// A change meant to plan differently sets them again and says why in its commit.

#include "PlannerTestUtil.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace plannertest;

namespace {

// FNV-1a over the bytes of the values added: any bit that changes changes the sum.
class TChecksum {
public:
    template <class T> void Add(const T& Value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &Value, sizeof(T));
        for (unsigned char b : bytes) {
            FSum ^= b;
            FSum *= 0x100000001B3ull;
        }
    }
    uint64_t Sum() const { return FSum; }

private:
    uint64_t FSum = 0xCBF29CE484222325ull;
};

void AddAxes(TChecksum& Sum, const ZcAxesData& D) {
    for (double v : {D.x, D.y, D.z, D.a, D.b, D.c})
        Sum.Add(v);
}

void AddCartesian(TChecksum& Sum, const ZcCartesianData& D) {
    for (double v : {D.x, D.y, D.z})
        Sum.Add(v);
}

// Corners, arcs in two planes, a helix, rapids, exact stops, rounded corners (G64 P),
// straight runs merged (G64 Q), a curve and a zig-zag of short pieces, inverse time,
// a traverse rate, dwells, a tool change, a spindle start and commands that pass in
// motion. With Rotary, moves that turn A (with X) are among them.
Canon VariedProgram(bool Rotary) {
    Canon p;
    int line = 1;
    const auto move = [&](int32_t Code, double X, double Y, double Z, double A = 0) {
        p.Add(Code, line++, {Canon::Um(X), Canon::Um(Y), Canon::Um(Z), Canon::Um(A), 0, 0});
    };
    p.Feed(line++, 3000);
    move(zccanon::Rapid, 10, 10, 5);
    move(zccanon::LinearFeed, 10, 10, 0);
    // A square with exact corners, then an arc each way and a helix.
    move(zccanon::LinearFeed, 40, 10, 0);
    move(zccanon::LinearFeed, 40, 40, 0);
    move(zccanon::LinearFeed, 10, 40, 0);
    p.Arc(line++, 10, 20, 0, 10, 30, 1);
    p.Arc(line++, 20, 10, 0, 20, 20, -1);
    p.Arc(line++, 20, 10, -2, 25, 10, 2);
    // The ZX plane.
    p.Add(zccanon::Plane, line, {18});
    p.Add(zccanon::ArcFeed, line++,
          {Canon::Um(30), Canon::Um(10), Canon::Um(-2), 0, 0, 0, Canon::Um(-2), Canon::Um(25), -1, 18});
    p.Add(zccanon::Plane, line, {17});
    // Rounded corners between lines and arcs, a feed change in motion among them.
    p.Add(zccanon::MotionControl, line++, {64, 20, 0});
    move(zccanon::LinearFeed, 50, 10, -2);
    move(zccanon::LinearFeed, 50, 30, -2);
    p.Feed(line++, 1800);
    p.Arc(line++, 70, 30, -2, 60, 30, -1);
    move(zccanon::LinearFeed, 70, 10, -1);
    move(zccanon::LinearFeed, 80, 12, -1);
    // Nearly straight runs of moves merged into one within Q.
    p.Add(zccanon::MotionControl, line++, {64, 0, 5});
    for (int k = 1; k <= 12; ++k)
        move(zccanon::LinearFeed, 80 + k * 1.5, 12 + (k % 2) * 0.003, -1);
    move(zccanon::LinearFeed, 100, 20, -1);
    // A circle of short chords (judged by their run), then a zig-zag of short pieces.
    p.Add(zccanon::MotionControl, line++, {64, 0, 0});
    for (int k = 1; k <= 80; ++k) {
        const double t = k * 2 * kPi / 80;
        move(zccanon::LinearFeed, 95 + 5 * std::cos(t), 20 + 5 * std::sin(t), -1 + 0.0004 * k);
    }
    for (int k = 1; k <= 40; ++k)
        move(zccanon::LinearFeed, 100 + k * 0.2, 20 + (k % 2) * 0.15, -1);
    // An exact stop, then exact-stop mode.
    p.Add(zccanon::ExactStop, line, {});
    move(zccanon::LinearFeed, 110, 25, -1);
    p.Add(zccanon::MotionControl, line++, {61, 0, 0});
    move(zccanon::LinearFeed, 115, 25, -1);
    move(zccanon::LinearFeed, 115, 30, -1);
    p.Add(zccanon::MotionControl, line++, {64, 0, 0});
    // Inverse time: each move takes a sixtieth of a minute.
    p.Add(zccanon::FeedMode, line++, {93});
    p.Feed(line++, 60);
    move(zccanon::LinearFeed, 120, 30, -1);
    p.Arc(line++, 125, 35, -1, 120, 35, 1);
    p.Add(zccanon::FeedMode, line++, {94});
    p.Feed(line++, 2400);
    // Rapids at a traverse rate, dwells, a tool change and a spindle start.
    p.Add(zccanon::TraverseRate, line++, {Canon::Um(2000)});
    move(zccanon::Rapid, 125, 35, 10);
    move(zccanon::Rapid, 60, 60, 10);
    p.Add(zccanon::TraverseRate, line++, {0});
    p.Add(zccanon::Dwell, line++, {0});
    p.Add(zccanon::Dwell, line++, {150});
    p.Add(zccanon::ToolChange, line++, {2, 2});
    p.Add(zccanon::Spindle, line++, {3, Canon::Um(12000)});
    move(zccanon::Rapid, 60, 60, 0);
    p.Add(zccanon::DigitalOutput, line, {1, 1, 1});
    move(zccanon::LinearFeed, 65, 62, 0);
    p.Add(zccanon::ToolSelect, line, {3});
    move(zccanon::LinearFeed, 70, 60, 0);
    if (Rotary) {
        move(zccanon::LinearFeed, 75, 60, 0, 30);
        move(zccanon::LinearFeed, 80, 62, 0, 45);
        move(zccanon::Rapid, 80, 62, 5, 0);
    }
    move(zccanon::Rapid, 0, 0, 5);
    p.End(line);
    return p;
}

struct TRunCase {
    const char* Name;
    std::map<std::string, double> Params; // beside the plain machine's
    bool Rotary;
    RunKind Run;
    int32_t Steps;
    size_t Samples;
    uint64_t Sum;
};

// Every sample's numbers in order, then the statistics of the run.
uint64_t RunChecksum(void* H, const std::vector<Out>& Samples) {
    TChecksum sum;
    for (const Out& o : Samples) {
        for (int32_t v : {o.result, o.line, o.code, o.time})
            sum.Add(v);
        AddAxes(sum, o.pos);
        AddAxes(sum, o.vel);
        AddAxes(sum, o.acc);
        AddCartesian(sum, o.tcp);
        sum.Add(o.tcpVel);
        for (int32_t a : o.args)
            sum.Add(a);
    }
    ZcAxesData maxFeed{}, minFeed{}, maxVel{}, maxAcc{}, maxFast{}, minFast{};
    ZcCartesianData tcpMaxFeed{}, tcpMinFeed{}, tcpMaxFast{}, tcpMinFast{};
    double tcpVelFeed = 0, tcpVelFast = 0;
    EXPECT_EQ(ZelvaneCncGetReachedMaximum(H, &maxFeed, &minFeed, &maxVel, &maxAcc, &maxFast, &minFast,
                                          &tcpMaxFeed, &tcpMinFeed, &tcpVelFeed, &tcpMaxFast, &tcpMinFast,
                                          &tcpVelFast),
              0);
    for (const ZcAxesData* d : {&maxFeed, &minFeed, &maxVel, &maxAcc, &maxFast, &minFast})
        AddAxes(sum, *d);
    for (const ZcCartesianData* d : {&tcpMaxFeed, &tcpMinFeed, &tcpMaxFast, &tcpMinFast})
        AddCartesian(sum, *d);
    sum.Add(tcpVelFeed);
    sum.Add(tcpVelFast);
    ZcAxesTrespassed lines[6]{};
    ZcAxesData reachedSpeed{}, reachedAcc{};
    EXPECT_EQ(ZelvaneCncGetTrespassedBoundsInfo(H, &lines[0], &lines[1], &lines[2], &lines[3]), 0);
    EXPECT_EQ(ZelvaneCncGetTrespassedDynamicsInfo(H, &lines[4], &reachedSpeed, &lines[5], &reachedAcc), 0);
    for (const ZcAxesTrespassed& l : lines)
        for (int32_t v : {l.x, l.y, l.z, l.a, l.b, l.c})
            sum.Add(v);
    AddAxes(sum, reachedSpeed);
    AddAxes(sum, reachedAcc);
    for (int32_t tool : {0, 2}) {
        double feed = 0, fast = 0;
        sum.Add(ZelvaneCncGetToolPathLength(H, tool, &feed, &fast));
        sum.Add(feed);
        sum.Add(fast);
    }
    return sum.Sum();
}

} // namespace

TEST(PlannerOutputs, EverySampleAndStatisticKeepsItsBits) {
    const std::map<std::string, double> uneven = {{"XMaxVelocity", 10000}, {"XAcceleration", 800000},
                                                  {"YMaxVelocity", 4000},  {"YAcceleration", 250000},
                                                  {"ZMaxVelocity", 2000},  {"ZAcceleration", 150000},
                                                  {"AMaxVelocity", 3600},  {"AAcceleration", 100000}};
    const std::map<std::string, double> headCA = {{"Kinematics:Model", 4},
                                                  {"Kinematics:TiltingSpindle:J:Z", -100000},
                                                  {"Kinematics:TiltingSpindle:H:X", 20000},
                                                  {"AMaxVelocity", 36000},
                                                  {"AAcceleration", 500000},
                                                  {"CMaxVelocity", 36000},
                                                  {"CAcceleration", 500000}};
    // clang-format off
    const TRunCase cases[] = {
        {"every joint sample",            {},      false, RunKind::Joints,    0,      5435, 0xA60A85DC74A22689ull},
        {"statistics run",                {},      false, RunKind::Joints,    100000, 9,    0xD5145F9E3AD5EC82ull},
        {"model tool path",               {},      false, RunKind::ModelPath, 1000,   986,  0x65121E833900900Bull},
        {"real tool path, every sample",  {},      false, RunKind::RealPath,  0,      5435, 0x1CE8450F74C4B74Cull},
        {"real tool path, 0.5 mm apart",  {},      false, RunKind::RealPath,  500,    1225, 0xAA5F5796BDE55377ull},
        {"uneven axes with A",            uneven,  true,  RunKind::Joints,    0,      7332, 0xA4047FD130433117ull},
        {"head C carrying A",             headCA,  true,  RunKind::Joints,    0,      5819, 0x223EE980DA822859ull},
    };
    // clang-format on
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Handle h = Machine(c.Params);
        const Canon p = VariedProgram(c.Rotary);
        Start(h.get(), p.Words(), c.Run);
        const std::vector<Out> samples = Drain(h.get(), c.Run, c.Steps);
        ASSERT_FALSE(samples.empty());
        ASSERT_EQ(samples.back().result, 0);
        EXPECT_EQ(samples.size(), c.Samples);
        const uint64_t sum = RunChecksum(h.get(), samples);
        EXPECT_EQ(sum, c.Sum) << std::hex << std::uppercase << "0x" << sum;
    }
}
