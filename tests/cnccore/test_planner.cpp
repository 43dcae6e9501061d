// The planner's look-ahead: commands that take no time pass in motion, the
// window slides over long programs, the samples keep the axis accelerations,
// and inverse-time feeds turn into speeds by each move's path length.

#include "CncTestUtil.h"
#include "PlannerEngine.h"
#include "PlannerTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace plannertest;

constexpr double kPeriod = 0.004; // s

// A trapezoid from rest to rest: `mm` at `mmPerS`, accelerating at `acc` mm/s^2.
double TrapezoidSeconds(double mm, double mmPerS, double acc) {
    if (mm * acc >= mmPerS * mmPerS)
        return mm / mmPerS + mmPerS / acc;
    return 2 * std::sqrt(mm / acc);
}

// Time of the last motion sample of each line (ms), by line.
std::map<int32_t, int32_t> LineEnds(const std::vector<Out>& samples) {
    std::map<int32_t, int32_t> ends;
    for (const Out& s : samples)
        if (IsMotion(s.code))
            ends[s.line] = s.time;
    return ends;
}

// Largest finite-difference velocity and acceleration of the motion samples,
// per axis X Y Z A.
struct SampledDynamics {
    double vel[4] = {0, 0, 0, 0}; // mm/min (A: degrees/min)
    double acc[4] = {0, 0, 0, 0}; // um/s^2 (A: thousandths of a degree/s^2)
};

SampledDynamics FromSamples(const std::vector<Out>& samples) {
    SampledDynamics d;
    std::vector<std::array<double, 4>> pos;
    for (const Out& s : samples)
        if (IsMotion(s.code))
            pos.push_back({s.pos.x, s.pos.y, s.pos.z, s.pos.a});
    for (size_t k = 1; k < pos.size(); ++k) {
        for (int i = 0; i < 4; ++i)
            d.vel[i] = std::max(d.vel[i], std::abs(pos[k][i] - pos[k - 1][i]) / kPeriod * 0.06);
        if (k + 1 == pos.size())
            continue;
        for (int i = 0; i < 4; ++i)
            d.acc[i] = std::max(d.acc[i], std::abs(pos[k + 1][i] - 2 * pos[k][i] + pos[k - 1][i]) /
                                              (kPeriod * kPeriod));
    }
    return d;
}

TEST(Planner, CommandsThatTakeNoTimeDoNotStopTheMotion) {
    // X 50 then X 100 at 50 mm/s with a command between them: passed in
    // motion the two take as long as one 100 mm move (2.1 s) and the command
    // comes back where the path passes X 50 (1.05 s); a command that waits
    // brings both moves to rest (2 x 1.1 s).
    struct Case {
        const char* what;
        int32_t code;
        std::vector<int32_t> args;
        bool passes;
    } cases[] = {
        {"feed", zccanon::Feed, {3000000}, true},
        {"spindle speed", zccanon::SpindleSpeed, {1000000}, true},
        {"coolant", zccanon::Coolant, {0, 1}, true},
        {"output with the motion (M62)", zccanon::DigitalOutput, {1, 1, 1}, true},
        {"analog output", zccanon::AnalogOutput, {0, 5000}, true},
        {"work offset", zccanon::Origin, {1, 0, 0, 0, 0, 0, 0}, true},
        {"tool select", zccanon::ToolSelect, {2}, true},
        {"output that is not synchronised", zccanon::DigitalOutput, {1, 1, 0}, false},
        {"spindle start", zccanon::Spindle, {3, 1000000}, false},
        {"program stop", zccanon::ProgramStop, {0}, false},
        {"tool change", zccanon::ToolChange, {2, 2}, false},
        {"input wait", zccanon::InputWait, {66, 1, 0, 1000}, false},
        {"message", zccanon::UserMessage, {1, 3, 1}, false},
        {"exact stop", zccanon::ExactStop, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Canon p;
        p.Feed(1, 3000).Move(zccanon::LinearFeed, 2, 50, 0, 0);
        p.Add(c.code, 3, c.args);
        p.Move(zccanon::LinearFeed, 4, 100, 0, 0).End(5);
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        const double expectedMs = c.passes ? 2100 : 2200;
        EXPECT_GE(samples.back().time, expectedMs - 1e-6);
        EXPECT_LT(samples.back().time, expectedMs + 4);
        double slowest = 1e300;
        int32_t commandTime = -1;
        for (const Out& s : samples) {
            if (s.line == 3 && s.code == c.code)
                commandTime = s.time;
            if (IsMotion(s.code) && s.time > 500 && s.time < 1600)
                slowest = std::min(slowest, s.tcpVel);
        }
        if (c.code != zccanon::ExactStop) {
            EXPECT_GE(commandTime, c.passes ? 1048 : 1100);
            EXPECT_LE(commandTime, c.passes ? 1052 : 1104);
        }
        if (c.passes)
            EXPECT_NEAR(slowest, 3000, 1e-6);
        else
            EXPECT_LT(slowest, 1);
    }
}

TEST(Planner, AlternatingFeedRasterTakesTheTimeOfItsTrapezoids) {
    // Ten raster lines of 100 mm along X, each cut into 5 mm pieces whose feed
    // alternates 1500 / 1510 mm/min, with 1 mm steps in Y between the lines.
    // The feed changes pass in motion: each line is one trapezoid from the
    // corner before it to the corner after it. The square corners stop: with
    // the whole axis acceleration that is sooner than passing at their speed
    // with the half a passed corner leaves the moves beside it.
    const double acc = kAcc / 1000; // mm/s^2
    Canon p;
    double expected = 0; // s
    int32_t line = 1;
    double y = 0;
    for (int row = 0; row < 10; ++row) {
        const bool forward = row % 2 == 0;
        double pieces = 0;
        for (int k = 1; k <= 20; ++k) {
            const double feed = k % 2 ? 1500 : 1510;
            p.Feed(line++, feed);
            p.Move(zccanon::LinearFeed, line++, forward ? 5.0 * k : 100 - 5.0 * k, y, 0);
            pieces += 5 / (feed / 60);
        }
        // The line's cruise at the pieces' feeds, plus accelerating to 25 mm/s and back.
        expected += pieces + (1500.0 / 60) / acc;
        y += 1;
        p.Feed(line++, 1500);
        p.Move(zccanon::LinearFeed, line++, forward ? 100 : 0, y, 0);
        expected += TrapezoidSeconds(1, 25, acc);
    }
    p.End(line);
    Handle h = Machine();
    Start(h.get(), p.Words(), RunKind::Joints);
    auto samples = Drain(h.get(), RunKind::Joints, 100000);
    ASSERT_EQ(samples.back().result, 0);
    EXPECT_NEAR(samples.back().time / 1000.0, expected, expected * 0.02);

    // No stop at a feed change: inside a line the path never runs below the lower feed.
    Start(h.get(), p.Words(), RunKind::Joints);
    samples = Drain(h.get(), RunKind::Joints);
    ASSERT_EQ(samples.back().result, 0);
    int checked = 0;
    for (const Out& s : samples) {
        const double x = s.pos.x / 1000;
        if (!IsMotion(s.code) || x < 10 || x > 90 || std::fmod(s.pos.y, 1000) != 0)
            continue;
        ++checked;
        EXPECT_GE(s.tcpVel, 1500 - 1e-6) << "line " << s.line << " at " << s.time;
    }
    EXPECT_GT(checked, 7000);
}

TEST(Planner, LookAheadSlidesOverLongPrograms) {
    // 5000 moves of 0.05 mm at 6000 mm/min on a machine that plans 2000 moves
    // ahead. Past the first and before the last metres of acceleration, the
    // path runs at the feed, also across moves 2001 and 4001: the window slides
    // instead of ending at rest every 2000 moves. A zig-zag of 1 um is what the
    // rounding to the micrometre grid makes of a straight line: no corners.
    struct Case {
        const char* what;
        int32_t sideUm; // each move goes 50 um along X and this much up or down in Y
    } cases[] = {{"straight on", 0}, {"zig-zag of 1 um in 50", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canon p;
        p.Feed(1, 6000);
        for (int i = 0; i < 5000; ++i)
            p.Add(zccanon::LinearFeed, i + 2, {50 * (i + 1), i % 2 ? 0 : c.sideUm, 0, 0, 0, 0});
        p.End(5002);
        Handle h = Machine();
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        double slowest = 1e300;
        int32_t slowestLine = 0;
        bool saw2001 = false, saw4001 = false;
        for (const Out& s : samples) {
            if (!IsMotion(s.code) || s.line < 1000 || s.line > 4500)
                continue;
            saw2001 |= std::abs(s.line - 2001) <= 10;
            saw4001 |= std::abs(s.line - 4001) <= 10;
            if (s.tcpVel < slowest)
                slowest = s.tcpVel, slowestLine = s.line;
        }
        EXPECT_TRUE(saw2001 && saw4001);
        EXPECT_GE(slowest, kVmax * (1 - 1e-6)) << "at move " << slowestLine - 1;
        const SampledDynamics d = FromSamples(samples);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(d.acc[i], kAcc * (1 + 1e-6)) << "axis " << i;
    }
}

// A programmed move: a straight feed move, a rapid, or an arc (a helix when
// it moves its plane's third axis); positions in um, A in thousandths of a
// degree.
struct PathMove {
    int32_t code = zccanon::LinearFeed;
    std::array<int32_t, 4> to{};     // X Y Z A
    std::array<int32_t, 2> centre{}; // an arc's centre in its plane's axis order
    int32_t turns = 0;               // an arc's: +1 counter-clockwise, -1 clockwise
    int32_t plane = 17;
    PathMove(int32_t x, int32_t y, int32_t z, int32_t a = 0) : to{x, y, z, a} {}
    static PathMove Rapid(int32_t x, int32_t y, int32_t z) {
        PathMove m(x, y, z);
        m.code = zccanon::Rapid;
        return m;
    }
    static PathMove Arc(int32_t x, int32_t y, int32_t z, int32_t c0, int32_t c1, int32_t turns,
                        int32_t plane = 17) {
        PathMove m(x, y, z);
        m.code = zccanon::ArcFeed;
        m.centre = {c0, c1};
        m.turns = turns;
        m.plane = plane;
        return m;
    }
};

// What G64 P0.01 makes of a path's corners.
enum class Corners {
    Any,     // whatever is sooner
    Rounded, // rounded within P, sooner than passing them exactly
    Exact,   // passed on the programmed path
};

// A path from the origin, run with a path mode.
struct ProgrammedPath {
    const char* what;
    double feed; // mm/min
    std::vector<PathMove> moves;
    bool onGrid; // pieces so short that the micrometre rounding shows in the samples
    Corners corners = Corners::Any;
};

// The path's program in a path mode: G61, or G64 with P and Q (um).
Canon PathProgram(const ProgrammedPath& path, int32_t mode, int32_t pUm, int32_t qUm = 0) {
    Canon p;
    p.Add(zccanon::MotionControl, 1, {mode, pUm, qUm});
    p.Feed(1, path.feed);
    int32_t line = 2;
    for (const PathMove& m : path.moves) {
        if (m.code == zccanon::ArcFeed)
            p.Add(m.code, line++,
                  {m.to[0], m.to[1], m.to[2], m.to[3], 0, 0, m.centre[0], m.centre[1], m.turns, m.plane});
        else
            p.Add(m.code, line++, {m.to[0], m.to[1], m.to[2], m.to[3], 0, 0});
    }
    p.End(line);
    return p;
}

using Trace = std::vector<std::array<double, 3>>;

// The path's X Y Z from the origin as points whose chords keep within 0.01 um
// of its arcs (an arc's radius changing evenly from its start to its end, as
// the interpolator runs it).
Trace TracePath(const std::vector<PathMove>& moves) {
    Trace out;
    std::array<double, 3> at{0, 0, 0};
    for (const PathMove& m : moves) {
        const std::array<double, 3> to{double(m.to[0]), double(m.to[1]), double(m.to[2])};
        if (m.code == zccanon::ArcFeed) {
            const int ax0 = m.plane == 18 ? 2 : m.plane == 19 ? 1 : 0;
            const int ax1 = m.plane == 18 ? 0 : m.plane == 19 ? 2 : 1;
            const int axN = 3 - ax0 - ax1;
            const double cx = m.centre[0], cy = m.centre[1];
            const double r0 = std::hypot(at[ax0] - cx, at[ax1] - cy),
                         r1 = std::hypot(to[ax0] - cx, to[ax1] - cy);
            const double th0 = std::atan2(at[ax1] - cy, at[ax0] - cx);
            double sweep = std::atan2(to[ax1] - cy, to[ax0] - cx) - th0;
            if (m.turns >= 0)
                while (sweep <= 1e-12)
                    sweep += 2 * kPi;
            else
                while (sweep >= -1e-12)
                    sweep -= 2 * kPi;
            sweep += (m.turns >= 0 ? 2 : -2) * kPi * (std::max(std::abs(m.turns), 1) - 1);
            const int n =
                std::max(1, int(std::ceil(std::abs(sweep) / (2 * std::sqrt(0.02 / std::max(r0, r1))))));
            for (int k = 1; k <= n; ++k) {
                const double u = double(k) / n, th = th0 + sweep * u, r = r0 + (r1 - r0) * u;
                std::array<double, 3> p{};
                p[ax0] = cx + r * std::cos(th);
                p[ax1] = cy + r * std::sin(th);
                p[axN] = at[axN] + (to[axN] - at[axN]) * u;
                out.push_back(p);
            }
        }
        out.push_back(to);
        at = to;
    }
    return out;
}

std::vector<ProgrammedPath> PathTable() {
    std::vector<ProgrammedPath> paths;
    auto um = [](double mm) { return static_cast<int32_t>(std::lround(mm * 1000)); };
    {
        ProgrammedPath p{"10 mm square, three laps", 6000, {}, false};
        for (int lap = 0; lap < 3; ++lap)
            for (auto q : {std::array<int32_t, 3>{10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}, {0, 0, 0}})
                p.moves.push_back({q[0], q[1], q[2]});
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"zig-zag of 10 mm teeth 1 mm apart", 6000, {}, false};
        for (int k = 1; k <= 30; ++k)
            p.moves.push_back({1000 * k, k % 2 ? 10000 : 0, 0});
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"polygon of 2 mm sides turning 10 degrees", 3000, {}, false, Corners::Rounded};
        double x = 0, y = 0;
        for (int k = 0; k < 36; ++k) {
            x += 2 * std::cos(k * kPi / 18), y += 2 * std::sin(k * kPi / 18);
            p.moves.push_back({um(x), um(y), 0});
        }
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"circle R10 of 0.05 mm lines", 3000, {}, true, Corners::Exact};
        for (int k = 1; k <= 1257; ++k) {
            const double t = 2 * kPi * k / 1257;
            p.moves.push_back({um(10 - 10 * std::cos(t)), um(10 * std::sin(t)), 0});
        }
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"100 mm at 30 degrees in 0.01 mm pieces", 6000, {}, true, Corners::Exact};
        for (int k = 1; k <= 10000; ++k)
            p.moves.push_back({um(0.01 * k * std::cos(kPi / 6)), um(0.01 * k * std::sin(kPi / 6)), 0});
        paths.push_back(p);
    }
    {
        // A corner among pieces as short as the rounding: it must not pass for straight.
        ProgrammedPath p{"0.01 mm pieces with a 10 degree corner", 6000, {}, true};
        for (int k = 1; k <= 2000; ++k)
            p.moves.push_back({10 * k, 0, 0});
        for (int k = 1; k <= 2000; ++k)
            p.moves.push_back({um(20 + 0.01 * k * std::cos(kPi / 18)), um(0.01 * k * std::sin(kPi / 18)), 0});
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"helix R5 of 0.1 mm lines, 1 mm a turn", 2000, {}, true};
        for (int k = 1; k <= 942; ++k) {
            const double t = 0.02 * k;
            p.moves.push_back({um(5 - 5 * std::cos(t)), um(5 * std::sin(t)), um(-t / (2 * kPi))});
        }
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"raster rows of 20 mm, 0.1 mm steps", 4000, {}, false};
        for (int row = 0; row < 10; ++row) {
            p.moves.push_back({row % 2 ? 0 : 20000, 100 * row, 0});
            p.moves.push_back({row % 2 ? 0 : 20000, 100 * (row + 1), 0});
        }
        paths.push_back(p);
    }
    {
        // Chords of a helix: each corner lies in a plane of its own, tilted to every axis.
        ProgrammedPath p{"2 mm chords of a helix R10, 0.3 mm down each", 3000, {}, false, Corners::Rounded};
        for (int k = 1; k <= 40; ++k) {
            const double t = k * kPi / 15;
            p.moves.push_back({um(10 - 10 * std::cos(t)), um(10 * std::sin(t)), um(-0.3 * k)});
        }
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"zig-zag turning sharply in X, Y and Z", 3000, {}, false};
        for (int k = 1; k <= 20; ++k)
            p.moves.push_back({2000 * k, k % 2 ? 1500 : 0, -1000 * (k % 3)});
        paths.push_back(p);
    }
    // Lines and arcs of radius 5 mm meeting at corners of 16 to 53 degrees
    // (line into arc, arc into line, arc into arc), in the (first, second)
    // axes of an arc plane.
    auto linesAndArcs = [](auto point, int32_t plane) {
        std::vector<PathMove> m;
        auto at = [&](int32_t a, int32_t b, int32_t c0, int32_t c1, int32_t turns) {
            const auto q = point(a, b);
            m.push_back(turns ? PathMove::Arc(q[0], q[1], q[2], c0, c1, turns, plane)
                              : PathMove(q[0], q[1], q[2]));
        };
        at(30000, 0, 0, 0, 0);
        at(30000, 8000, 27000, 4000, 1);
        at(30000, 16000, 0, 0, 0);
        at(22000, 22000, 26000, 19000, 1);
        at(15000, 23000, 19000, 26000, -1);
        at(9000, 25000, 0, 0, 0);
        return m;
    };
    paths.push_back({"lines and arcs at corners, XY plane", 3000,
                     linesAndArcs(
                         [](int32_t a, int32_t b) {
                             return std::array<int32_t, 3>{a, b, 0};
                         },
                         17),
                     false, Corners::Rounded});
    paths.push_back({"lines and arcs at corners, ZX plane", 3000,
                     linesAndArcs(
                         [](int32_t a, int32_t b) {
                             return std::array<int32_t, 3>{b, 0, a};
                         },
                         18),
                     false, Corners::Rounded});
    // Contours of lines and arcs turning at random, their points and centres
    // on the grid (so an arc's end radii differ by up to a micrometre).
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        ProgrammedPath p{"lines and arcs at random corners", 3000, {{20000, 20000, 0}}, false};
        double x = 20000, y = 20000, heading = kPi / 4;
        for (int k = 0; k < 12; ++k) {
            heading += (unit(rng) < 0.5 ? -1 : 1) * (0.05 + 2 * unit(rng));
            if (unit(rng) < 0.5) {
                const double length = 1000 + 9000 * unit(rng);
                x += length * std::cos(heading), y += length * std::sin(heading);
                p.moves.push_back({int32_t(std::lround(x)), int32_t(std::lround(y)), 0});
                continue;
            }
            const double r = 2000 + 18000 * unit(rng), sense = unit(rng) < 0.5 ? -1 : 1;
            const double cx = x - sense * r * std::sin(heading), cy = y + sense * r * std::cos(heading);
            const double sweep = 0.3 + 2.5 * unit(rng), end = std::atan2(y - cy, x - cx) + sense * sweep;
            x = cx + r * std::cos(end), y = cy + r * std::sin(end);
            heading += sense * sweep;
            p.moves.push_back(PathMove::Arc(int32_t(std::lround(x)), int32_t(std::lround(y)), 0,
                                            int32_t(std::lround(cx)), int32_t(std::lround(cy)),
                                            int32_t(sense)));
        }
        paths.push_back(p);
    }
    {
        // Every corner has a line leaving the arc's plane or a helix beside it.
        ProgrammedPath p{"lines leaving the plane of arcs, and a helix", 3000, {}, false, Corners::Exact};
        p.moves = {{30000, 0, -1000},
                   PathMove::Arc(30000, 8000, -1000, 27000, 4000, 1),
                   {30000, 16000, 0},
                   PathMove::Arc(22000, 22000, -2000, 26000, 19000, 1),
                   {16000, 24000, -2000}};
        paths.push_back(p);
    }
    {
        ProgrammedPath p{
            "rapids along a polygon of 2 mm sides turning 10 degrees", 0, {}, false, Corners::Rounded};
        for (const PathMove& m : paths[2].moves)
            p.moves.push_back(PathMove::Rapid(m.to[0], m.to[1], m.to[2]));
        paths.push_back(p);
    }
    {
        // The motion stops where a rapid meets a feed move.
        ProgrammedPath p{"rapids and feed moves in turn", 3000, {}, false, Corners::Exact};
        p.moves = {PathMove::Rapid(10000, 0, 0),
                   {10000, 10000, 0},
                   PathMove::Rapid(20000, 10000, 0),
                   {20000, 20000, 0},
                   PathMove::Rapid(30000, 20000, 0)};
        paths.push_back(p);
    }
    {
        ProgrammedPath p{"zig-zag of X Y moves turning A", 3000, {}, false, Corners::Exact};
        for (int k = 1; k <= 10; ++k)
            p.moves.push_back({2000 * k, k % 2 ? 1000 : 0, 0, 5000 * k});
        p.moves.push_back({22000, 3000, 0, 50000});
        paths.push_back(p);
    }
    return paths;
}

// Distance (um) of a point to the polyline from the origin through `points`.
double DistanceToPolyline(const std::array<double, 3>& q, const Trace& points) {
    double best = 1e300;
    std::array<double, 3> a{0, 0, 0};
    for (const auto& pt : points) {
        const std::array<double, 3>& b = pt;
        double ab2 = 0, t = 0;
        for (int i = 0; i < 3; ++i) {
            ab2 += (b[i] - a[i]) * (b[i] - a[i]);
            t += (q[i] - a[i]) * (b[i] - a[i]);
        }
        t = ab2 > 0 ? std::clamp(t / ab2, 0.0, 1.0) : 0;
        double d2 = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = q[i] - (a[i] + t * (b[i] - a[i]));
            d2 += d * d;
        }
        best = std::min(best, d2);
        a = b;
    }
    return std::sqrt(best);
}

TEST(Planner, PathsKeepTheLimitsAndContinuousModeIsNeverSlower) {
    // Two machines, the second with unequal axes. On each path, in G61, G64,
    // G64 P0.01 and a plain G64's P0.02 Q0.001: no sample's finite differences
    // pass an axis's velocity or acceleration, G64 takes no longer than G61,
    // and the path stays within P (0.01 mm for the exact modes) of the
    // programmed path. With P0.01 the corners a path rounds leave it and pass
    // sooner than in G64 P0; those it must pass exactly stay on it, and with
    // the defaults take no longer than in G64 P0.
    struct MachineCase {
        const char* what;
        std::map<std::string, double> params;
        double vmax[4], acc[4]; // mm/min (A: degrees/min), um/s^2 (A: thousandths of a degree/s^2)
    } machines[] = {
        {"even axes",
         {{"AMaxVelocity", kVmax}, {"AAcceleration", kAcc}},
         {kVmax, kVmax, kVmax, kVmax},
         {kAcc, kAcc, kAcc, kAcc}},
        {"uneven axes",
         {{"XMaxVelocity", 10000},
          {"XAcceleration", 800000},
          {"YMaxVelocity", 4000},
          {"YAcceleration", 250000},
          {"ZMaxVelocity", 2000},
          {"ZAcceleration", 150000},
          {"AMaxVelocity", 3600},
          {"AAcceleration", 100000}},
         {10000, 4000, 2000, 3600},
         {800000, 250000, 150000, 100000}},
    };
    // Samples on pieces rounded to the micrometre grid lie up to half a
    // micrometre an axis off the straight path: a second difference of up to
    // 2 um a period squared comes from the rounding alone.
    const double gridAcc = 2.0 / (kPeriod * kPeriod);
    for (const MachineCase& m : machines) {
        for (const ProgrammedPath& path : PathTable()) {
            SCOPED_TRACE(std::string(m.what) + ", " + path.what);
            const Trace trace = TracePath(path.moves);
            struct Mode {
                const char* what;
                int32_t code, pUm, qUm;
            } modes[] = {{"G61", 61, 0, 0},
                         {"G64", 64, 0, 0},
                         {"G64 P0.01", 64, 10, 0},
                         {"G64 P0.02 Q0.001", 64, 20, 1}};
            double seconds[4] = {0, 0, 0, 0}, farthest[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(modes[k].what);
                const Canon p = PathProgram(path, modes[k].code, modes[k].pUm, modes[k].qUm);
                Handle h = Machine(m.params);
                Start(h.get(), p.Words(), RunKind::Joints);
                auto samples = Drain(h.get(), RunKind::Joints);
                ASSERT_EQ(samples.back().result, 0);
                seconds[k] = samples.back().time / 1000.0;
                const SampledDynamics d = FromSamples(samples);
                for (int i = 0; i < 4; ++i) {
                    EXPECT_LE(d.vel[i], m.vmax[i] * (1 + 1e-6)) << "axis " << i;
                    EXPECT_LE(d.acc[i], m.acc[i] * (1 + 1e-6) + (path.onGrid ? gridAcc : 0)) << "axis " << i;
                }
                for (const Out& s : samples)
                    if (IsMotion(s.code))
                        farthest[k] =
                            std::max(farthest[k], DistanceToPolyline({s.pos.x, s.pos.y, s.pos.z}, trace));
                EXPECT_LE(farthest[k], std::max(10, modes[k].pUm));
                EXPECT_LE(seconds[k], seconds[0] + kPeriod);
            }
            if (path.corners == Corners::Rounded) {
                EXPECT_GT(farthest[2], 3.0);
                EXPECT_LT(seconds[2], seconds[1] * 0.97);
            } else if (path.corners == Corners::Exact) {
                EXPECT_LT(farthest[2], 0.05);
                EXPECT_EQ(seconds[2], seconds[1]);
                EXPECT_LE(seconds[3], seconds[1] + kPeriod);
            }
        }
    }
}

TEST(Planner, ToleranceRoundsCornersWithinIt) {
    // The polygon of 10 degree turns: G64 P0.01 rounds each corner by an arc
    // that leaves it by up to 0.01 mm and passes much faster than the exact
    // corner allows; P0 keeps the exact path. Both within the axis limits.
    const ProgrammedPath polygon = PathTable()[2];
    ASSERT_STREQ(polygon.what, "polygon of 2 mm sides turning 10 degrees");
    const Trace trace = TracePath(polygon.moves);
    struct Run {
        double seconds = 0, farthest = 0;
    };
    auto run = [&](int32_t pUm) {
        const Canon p = PathProgram(polygon, 64, pUm);
        Handle h = Machine();
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        EXPECT_EQ(samples.back().result, 0);
        Run r;
        r.seconds = samples.back().time / 1000.0;
        for (const Out& s : samples)
            if (IsMotion(s.code))
                r.farthest = std::max(r.farthest, DistanceToPolyline({s.pos.x, s.pos.y, s.pos.z}, trace));
        const SampledDynamics d = FromSamples(samples);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(d.acc[i], kAcc * (1 + 1e-6)) << "P " << pUm << " axis " << i;
        return r;
    };
    const Run exact = run(0), rounded = run(10);
    EXPECT_LT(exact.farthest, 1e-3);
    EXPECT_GT(rounded.farthest, 3.0);
    EXPECT_LE(rounded.farthest, 10.0);
    EXPECT_LT(rounded.seconds, exact.seconds * 0.8);
}

TEST(Planner, CircleOfShortLinesRunsNearlyAsTheArc) {
    // A circle R10 at 3000 mm/min, where the arc's speed is set by v^2 / R
    // within half the acceleration: cut into 0.05 or 0.01 mm lines on the
    // micrometre grid, or into lines alternating 0.02 and 0.08 mm, exact, with
    // a tolerance, with a plain G64's P0.02 Q0.001 and with a wide Q, it takes
    // at most 5 % longer than the one arc (a joint per piece counted as a
    // corner: 1.4 and 3.8 times; each piece rounded by an arc of its own: 2.2
    // times; the direction of each piece judged by a chord behind it whose
    // reach the rounding changes: 1.09 times; the pieces within Q of a line
    // run as that line, chords of 0.28 mm turning 1.6 degrees each: 1.25 to
    // 1.32 times, 2.4 under Q0.01 without P).
    struct Pieces {
        int32_t shortUm, longUm; // alternating along the circle
    };
    struct Tolerances {
        int32_t pUm, qUm;
    };
    auto seconds = [](Pieces pieces, Tolerances t) {
        Canon p;
        p.Add(zccanon::MotionControl, 1, {64, t.pUm, t.qUm});
        p.Feed(1, 3000);
        p.Move(zccanon::Rapid, 2, 10, 0, 0);
        if (pieces.shortUm == 0) {
            p.Arc(3, 10, 0, 0, 0, 0, -1);
        } else {
            int32_t line = 3;
            for (double along = 0; along < 2 * kPi * 10000;) {
                along = std::min(along + (line % 2 ? pieces.shortUm : pieces.longUm), 2 * kPi * 10000);
                const double t = -along / 10000;
                p.Add(zccanon::LinearFeed, line++,
                      {static_cast<int32_t>(std::lround(10000 * std::cos(t))),
                       static_cast<int32_t>(std::lround(10000 * std::sin(t))), 0, 0, 0, 0});
            }
        }
        p.End(100000);
        Handle h = Machine();
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints, 100000);
        EXPECT_EQ(samples.back().result, 0);
        return samples.back().time / 1000.0;
    };
    const double arc = seconds({0, 0}, {0, 0});
    for (Pieces pieces : {Pieces{50, 50}, Pieces{10, 10}, Pieces{20, 80}})
        for (Tolerances t : {Tolerances{0, 0}, Tolerances{5, 0}, Tolerances{20, 1}, Tolerances{0, 10}}) {
            SCOPED_TRACE(std::to_string(pieces.shortUm) + "/" + std::to_string(pieces.longUm) +
                         " um lines, P " + std::to_string(t.pUm) + " Q " + std::to_string(t.qUm) + " um");
            EXPECT_LE(seconds(pieces, t), arc * 1.05);
        }
}

TEST(Planner, StraightLineOfShortPiecesRunsAtTheFeed) {
    // 100 mm at 30 degrees in 0.01 mm pieces on the micrometre grid: the
    // rounding turns each piece a little, but the line is straight and runs
    // at its 6000 mm/min from the end of its acceleration to its braking.
    const ProgrammedPath line = PathTable()[4];
    ASSERT_STREQ(line.what, "100 mm at 30 degrees in 0.01 mm pieces");
    const Canon p = PathProgram(line, 64, 0);
    Handle h = Machine();
    Start(h.get(), p.Words(), RunKind::Joints);
    auto samples = Drain(h.get(), RunKind::Joints);
    ASSERT_EQ(samples.back().result, 0);
    double slowest = 1e300;
    int checked = 0;
    for (const Out& s : samples) {
        // 100 mm/s reached within 100^2 / (2 * 500 / cos 30) = 8.7 mm.
        const double along = std::hypot(s.pos.x, s.pos.y) / 1000;
        if (!IsMotion(s.code) || along < 10 || along > 90)
            continue;
        ++checked;
        slowest = std::min(slowest, s.tcpVel);
    }
    EXPECT_GT(checked, 150);
    EXPECT_GE(slowest, 6000 * (1 - 1e-6));
    // The whole line: about its trapezoid at 100 mm/s and 500 / cos 30 mm/s^2.
    EXPECT_LT(samples.back().time / 1000.0, 100.0 / 100 + 100 / (500 / std::cos(kPi / 6)) + 0.05);
}

// The samples of a compiled program on the test machine, with the programmed
// polyline (um) its feed moves run through from the origin.
struct CompiledPath {
    std::vector<Out> samples;
    Trace points;
};

CompiledPath RunCompiled(const std::string& program) {
    CompiledPath out;
    cnctest::CompileSetup setup;
    setup.program = program;
    const cnctest::CompileRun compiled = cnctest::Compile(setup);
    EXPECT_EQ(compiled.result, 0) << compiled.errorCode << " " << compiled.listing;
    zccanon::Reader reader(compiled.words.data(), compiled.words.size());
    zccanon::Command c;
    while (reader.Next(c))
        if (c.code == zccanon::LinearFeed)
            out.points.push_back({double(c.args[0]), double(c.args[1]), double(c.args[2])});
    Handle h = Machine();
    Start(h.get(), compiled.words, RunKind::Joints);
    out.samples = Drain(h.get(), RunKind::Joints);
    EXPECT_EQ(out.samples.back().result, 0);
    return out;
}

TEST(Planner, MovesWithinQOfOneLineRunAsOne) {
    // A "straight" line as a naive CAM writes it: pieces zig-zagging about
    // it. Within Q the pieces run as one straight line, at the feed and within
    // 5 % of the time of that one line, never further than Q from the
    // programmed points, and the samples still pass every programmed line in
    // order; a Q below the zig-zag leaves every joint a corner that slows the
    // motion. Short pieces zig-zagging beyond the grid's rounding need the
    // merge as much, and a plain G64's Q0.001 keeps the straight line of
    // pieces that the rounding zig-zags by a micrometre.
    struct Case {
        const char* mode;
        double piece, zigZag; // mm
        bool oneLine;
    } cases[] = {{"G64 P0 Q0.02", 1, 0.01, true},
                 {"G64 P0 Q0.005", 1, 0.01, false},
                 {"G64 P0 Q0.01", 0.05, 0.005, true},
                 {"G64", 0.05, 0.001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ", pieces of " + std::to_string(c.piece) + " mm");
        std::string program = std::string("G21 G90 ") + c.mode + " F6000\n";
        const int pieces = static_cast<int>(std::lround(60 / c.piece));
        for (int k = 1; k <= pieces; ++k)
            program +=
                "G1 X" + std::to_string(k * c.piece) + " Y" + std::to_string(k % 2 ? c.zigZag : 0) + "\n";
        const CompiledPath run = RunCompiled(program + "M2\n");
        ASSERT_EQ(run.points.size(), static_cast<size_t>(pieces));
        double slowest = 1e300, farthest = 0;
        int32_t lastLine = 0;
        std::map<int32_t, int> seen;
        for (const Out& s : run.samples) {
            if (!IsMotion(s.code))
                continue;
            farthest = std::max(farthest, DistanceToPolyline({s.pos.x, s.pos.y, s.pos.z}, run.points));
            EXPECT_GE(s.line, lastLine);
            lastLine = s.line;
            ++seen[s.line];
            // 100 mm/s is reached within 100^2 / (2 * 500) = 10 mm.
            if (s.pos.x > 12000 && s.pos.x < 48000)
                slowest = std::min(slowest, s.tcpVel);
        }
        EXPECT_LE(farthest, 20.0);
        // (Pieces shorter than a period's travel may pass between two samples.)
        if (c.piece > 0.4) {
            for (int32_t line = 2; line <= pieces + 1; ++line)
                EXPECT_GE(seen[line], 1) << "line " << line;
        }
        if (c.oneLine) {
            EXPECT_GE(slowest, 6000 * (1 - 1e-6));
            EXPECT_LE(run.samples.back().time / 1000.0, TrapezoidSeconds(60, 100, 500) * 1.05);
        } else {
            EXPECT_LT(slowest, 6000 * 0.9);
        }
        const SampledDynamics d = FromSamples(run.samples);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(d.acc[i], kAcc * (1 + 1e-6)) << "axis " << i;
    }
}

TEST(Planner, QKeepsCornersAndReversals) {
    // G64 Q0.05 takes nothing but nearly straight runs: around a corner, back
    // along a line and on again, the samples travel the programmed length and
    // reach the turning point (the motion stops there, so a sample lies within
    // a micrometre of it); under G61 a bend of 0.01 mm stays too.
    struct Case {
        const char* what;
        const char* program;
        std::array<double, 3> reached; // um
    } cases[] = {
        {"square corner of 1 mm pieces",
         "G64 Q0.05 F6000\nG1 X1\nG1 X2\nG1 X3\nG1 Y1\nG1 Y2\nM2\n",
         {3000, 0, 0}},
        {"back along the line and on",
         "G64 Q0.05 F6000\nG1 X1\nG1 X2\nG1 X3\nG1 X1\nG1 X4\nM2\n",
         {1000, 0, 0}},
        {"shallow bend under G61", "G61 F6000\nG1 X1\nG1 X2 Y0.01\nG1 X3\nM2\n", {2000, 10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CompiledPath run = RunCompiled(std::string("G21 G90 ") + c.program);
        double programmed = 0, travelled = 0, nearest = 1e300;
        std::array<double, 3> at{0, 0, 0};
        for (const auto& q : run.points) {
            programmed += std::hypot(q[0] - at[0], q[1] - at[1], q[2] - at[2]);
            at = {double(q[0]), double(q[1]), double(q[2])};
        }
        at = {0, 0, 0};
        for (const Out& s : run.samples) {
            if (!IsMotion(s.code))
                continue;
            travelled += std::hypot(s.pos.x - at[0], s.pos.y - at[1], s.pos.z - at[2]);
            at = {s.pos.x, s.pos.y, s.pos.z};
            nearest = std::min(
                nearest, std::hypot(s.pos.x - c.reached[0], s.pos.y - c.reached[1], s.pos.z - c.reached[2]));
        }
        EXPECT_NEAR(travelled, programmed, 2.0);
        EXPECT_LT(nearest, 1.0);
    }
}

TEST(Planner, SampledAccelerationsKeepTheLimits) {
    // The acceleration the 4 ms samples show by finite differences, and the
    // maxima the run reports, stay within each axis's 500 mm/s^2 where the
    // motion changes: the samples do use most of it.
    struct Case {
        const char* what;
        Canon program;
        double usedAtLeast; // share of the limit the samples reach
    };
    std::vector<Case> cases;
    {
        Canon p;
        p.Feed(1, 6000).Move(zccanon::LinearFeed, 2, 50, 0, 0).Move(zccanon::LinearFeed, 3, 50, 50, 0).End(4);
        cases.push_back({"square corner", p, 0.45});
    }
    {
        Canon p;
        p.Feed(1, 6000).Move(zccanon::LinearFeed, 2, 40, 0, 0).Move(zccanon::LinearFeed, 3, 80, 5, 0).End(4);
        cases.push_back({"shallow corner at speed", p, 0.45});
    }
    {
        // 1 degree at 25 mm/s: the jump takes a fifth of the acceleration, the moves keep the rest.
        Canon p;
        p.Feed(1, 1500)
            .Move(zccanon::LinearFeed, 2, 40, 0, 0)
            .Move(zccanon::LinearFeed, 3, 80, 0.698, 0)
            .End(4);
        cases.push_back({"nearly tangent joint", p, 0.7});
    }
    {
        // A curve of moves 0.1 mm along X turning by 1 um in Y each (up to
        // 0.6 degrees, radius 10 mm at its flattest): four joints a period
        // add up to the turn's acceleration.
        Canon p;
        p.Feed(1, 6000);
        int32_t x = 0, y = 0;
        for (int32_t k = -300; k <= 300; ++k) {
            x += 100, y += k;
            p.Add(zccanon::LinearFeed, k + 302, {x, y, 0, 0, 0, 0});
        }
        p.End(700);
        cases.push_back({"curve of short moves", p, 0.4});
    }
    {
        // Along X into a counter-clockwise circle whose tangent there is X.
        Canon p;
        p.Feed(1, 6000).Move(zccanon::LinearFeed, 2, 30, 0, 0).Arc(3, 30, 0, 0, 30, 10, 1).End(4);
        cases.push_back({"arc start, tangent", p, 0.4});
    }
    {
        // Along X into a circle that starts upwards: a square corner into the arc.
        Canon p;
        p.Feed(1, 6000).Move(zccanon::LinearFeed, 2, 30, 0, 0).Arc(3, 30, 0, 0, 20, 0, 1).End(4);
        cases.push_back({"arc start, cornered", p, 0.4});
    }
    {
        // The circle, then two clockwise turns down a helix that reverse the curvature.
        Canon p;
        p.Feed(1, 20000).Move(zccanon::Rapid, 2, 30, 20, 0).Arc(3, 30, 20, 0, 20, 20, 1);
        p.Arc(4, 40, 20, -3, 35, 20, -2).End(5);
        cases.push_back({"circle into helix", p, 0.4});
    }
    {
        Canon p;
        p.Feed(1, 1500).Move(zccanon::LinearFeed, 2, 20, 0, 0).Feed(3, 6000);
        p.Move(zccanon::LinearFeed, 4, 80, 0, 0).End(5);
        cases.push_back({"after a feed change in motion", p, 0.9});
    }
    {
        // The first move ends 0.01 ms into a period; the next starts after the command.
        Canon p;
        p.Feed(1, 6000).Move(zccanon::LinearFeed, 2, 20.001, 0, 0).Add(zccanon::Spindle, 3, {3, 1000000});
        p.Feed(4, 3000).Move(zccanon::LinearFeed, 5, 30, 0, 0).End(6);
        cases.push_back({"after a command that waits", p, 0.9});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Start(h.get(), c.program.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        const SampledDynamics d = FromSamples(samples);
        ZcAxesData maxVel{}, maxAcc{};
        ASSERT_EQ(ZelvaneCncGetReachedMaximum(h.get(), nullptr, nullptr, &maxVel, &maxAcc, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
        const double reported[3] = {maxAcc.x, maxAcc.y, maxAcc.z};
        double most = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(d.acc[i], kAcc * (1 + 1e-6)) << "axis " << i;
            EXPECT_LE(d.vel[i], kVmax * (1 + 1e-6)) << "axis " << i;
            EXPECT_LE(reported[i], kAcc * (1 + 1e-6)) << "axis " << i;
            most = std::max(most, d.acc[i]);
        }
        EXPECT_GE(most, kAcc * c.usedAtLeast);
    }
}

TEST(Planner, InverseTimeFeedIsMovesPerMinuteOverThePathLength) {
    // Under G93 the FEED word is the programmed F itself (x1000): a move takes
    // 1/F minutes whatever its length, an arc or a helix by its true length.
    struct Move {
        bool arc;
        double x, y, z, cx, cy;
        int turns;
        double f;        // inverse minutes
        double seconds;  // how long it takes
        double mmPerMin; // the speed on the way
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
        int32_t overridePermille;
    } cases[] = {
        {"X10 at F2, then X40 at F1",
         {{false, 10, 0, 0, 0, 0, 0, 2, 30, 20}, {false, 40, 0, 0, 0, 0, 0, 1, 60, 30}},
         1000},
        {"full circle of radius 10 at F1", {{true, 0, 0, 0, 10, 0, 1, 1, 60, 20 * kPi}}, 1000},
        {"two helix turns of radius 5, 3 mm down, at F0.5",
         {{true, 0, 0, -3, 5, 0, 2, 0.5, 120, std::hypot(20 * kPi, 3) / 2}},
         1000},
        {"the feed override scales it", {{false, 10, 0, 0, 0, 0, 0, 2, 60, 10}}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine({{"MaxOverride", 2000}});
        Canon p;
        p.Add(zccanon::FeedMode, 1, {93});
        int32_t line = 2;
        for (const Move& m : c.moves) {
            p.Add(zccanon::Feed, line, {Canon::Um(m.f)});
            if (m.arc)
                p.Arc(line, m.x, m.y, m.z, m.cx, m.cy, m.turns);
            else
                p.Move(zccanon::LinearFeed, line, m.x, m.y, m.z);
            ++line;
        }
        p.End(line);
        Start(h.get(), p.Words(), RunKind::Joints);
        ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 4, &c.overridePermille), 0);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        const auto ends = LineEnds(samples);
        int32_t before = 0;
        for (size_t k = 0; k < c.moves.size(); ++k) {
            const int32_t l = static_cast<int32_t>(k) + 2;
            ASSERT_TRUE(ends.count(l));
            EXPECT_NEAR(ends.at(l) - before, c.moves[k].seconds * 1000, 8) << "line " << l;
            // Halfway through the move it runs at its speed.
            const int32_t middle = before + (ends.at(l) - before) / 2;
            for (const Out& s : samples) {
                if (IsMotion(s.code) && s.time == middle - middle % 4) {
                    EXPECT_NEAR(s.tcpVel, c.moves[k].mmPerMin, c.moves[k].mmPerMin * 1e-6) << "line " << l;
                }
            }
            before = ends.at(l);
        }
        // The statistics run reports the same job time.
        Start(h.get(), p.Words(), RunKind::Joints);
        ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 4, &c.overridePermille), 0);
        samples = Drain(h.get(), RunKind::Joints, 100000);
        ASSERT_EQ(samples.back().result, 0);
        double total = 0;
        for (const Move& m : c.moves)
            total += m.seconds;
        EXPECT_NEAR(samples.back().time, total * 1000, 8);
    }
}

// The compiler and the planner agree on G93: the program's own F words give
// 1/F minute per move, whatever the move's length.
TEST(Planner, InverseTimeProgramRunsForTheMinutesItsFeedWordsSay) {
    cnctest::CompileSetup setup;
    setup.program = "G21 G90\nG93 G1 X10 F2\nG1 X40 F1\nM2\n";
    const cnctest::CompileRun compiled = cnctest::Compile(setup);
    ASSERT_EQ(compiled.result, 0) << compiled.errorCode << "\n" << compiled.listing;
    Handle h = Machine();
    Start(h.get(), compiled.words, RunKind::Joints);
    const auto samples = Drain(h.get(), RunKind::Joints);
    ASSERT_EQ(samples.back().result, 0);
    const auto ends = LineEnds(samples);
    ASSERT_TRUE(ends.count(2) && ends.count(3)) << compiled.listing;
    EXPECT_NEAR(ends.at(2), 30000, 8);
    EXPECT_NEAR(ends.at(3) - ends.at(2), 60000, 8);
}

} // namespace
