// The interpolator through its exports: planned times, axis limits, chords,
// sample counts, statistics, command codes and the acknowledgement protocol.
// Machine of these tests: X, Y, Z at 6000 mm/min (100 mm/s) and 500 mm/s^2.

#include "cnccore.h"
#include "cnccore_canon.h"
#include "CncTestUtil.h"
#include "PlannerEngine.h"
#include "PlannerTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace plannertest;

TEST(Interpolator, StraightMoveTakesTrapezoidTime) {
    // t = d/v + v/a while the move reaches v, else 2 * sqrt(d/a).
    struct Case {
        const char* what;
        int32_t code;
        double x, y, feed; // mm, mm/min
        double expectedMs;
    } cases[] = {
        {"feed 100 mm at 50 mm/s", zccanon::LinearFeed, 100, 0, 3000, 2000 + 100},
        {"rapid 100 mm at 100 mm/s", zccanon::Rapid, 100, 0, 0, 1000 + 200},
        {"diagonal rapid: both axes at their limits", zccanon::Rapid, 100, 100, 0, 1000 + 200},
        {"feed above the axis limit is held at 100 mm/s", zccanon::LinearFeed, 100, 0, 9000, 1000 + 200},
        {"1 mm rapid never reaches full speed", zccanon::Rapid, 1, 0, 0, 2000 * std::sqrt(1.0 / 500.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Canon p;
        if (c.feed > 0)
            p.Feed(1, c.feed);
        p.Move(c.code, 2, c.x, c.y, 0);
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_FALSE(samples.empty());
        const Out& last = samples.back();
        ASSERT_EQ(last.result, 0);
        EXPECT_GE(last.time, c.expectedMs - 1e-6);
        EXPECT_LT(last.time, c.expectedMs + 4);
        EXPECT_NEAR(last.pos.x, c.x * 1000, 1e-6);
        EXPECT_NEAR(last.pos.y, c.y * 1000, 1e-6);
        EXPECT_EQ(last.vel.x, 0);
    }
}

TEST(Interpolator, StraightChainsBlendAndExactStopsStop) {
    // 100 moves of 1 mm along X at 50 mm/s: blended they take as long as one
    // 100 mm move (2.1 s); stopping at each end, each never gets past
    // 2 sqrt(1 mm / 500 mm/s^2) = 89.44 ms, 8.944 s in all.
    struct Case {
        const char* what;
        int mode; // 0 blend, 61 exact stop mode, 31 exact stop before each move
        double expectedMs;
    } cases[] = {{"blended", 0, 2100}, {"G61", 61, 8944.27}, {"G9 on every move", 31, 8944.27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Canon p;
        p.Feed(1, 3000);
        if (c.mode == 61)
            p.Add(zccanon::MotionControl, 1, {61, 0, 0});
        for (int i = 1; i <= 100; ++i) {
            if (c.mode == 31)
                p.Add(zccanon::ExactStop, i + 1, {});
            p.Move(zccanon::LinearFeed, i + 1, i, 0, 0);
        }
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        EXPECT_GE(samples.back().time, c.expectedMs - 1e-6);
        EXPECT_LT(samples.back().time, c.expectedMs + 4);
        EXPECT_NEAR(samples.back().pos.x, 100000, 1e-6);
    }
}

// A square with a diagonal, a full circle and a helix at a feed above the
// axis limits, sampled every 4 ms.
Canon Workout() {
    Canon p;
    p.Feed(1, 20000)
        .Move(zccanon::LinearFeed, 2, 50, 0, 0)
        .Move(zccanon::LinearFeed, 3, 50, 50, 0)
        .Move(zccanon::LinearFeed, 4, 0, 0, -5)
        .Move(zccanon::Rapid, 5, 30, 20, 0)
        .Arc(6, 30, 20, 0, 20, 20, 1)    // full circle r 10 around (20, 20)
        .Arc(7, 40, 20, -3, 35, 20, -2); // two clockwise turns r 5, down 3 mm
    return p;
}

TEST(Interpolator, NoSampleExceedsAnAxisLimit) {
    Handle h = Machine();
    Canon p = Workout();
    Start(h.get(), p.Words(), RunKind::Joints);
    auto samples = Drain(h.get(), RunKind::Joints);
    ASSERT_EQ(samples.back().result, 0);
    const double vmaxUmPerS = kVmax * 1000 / 60;
    ZcAxesData prev{};
    double prevFd[3] = {0, 0, 0};
    int motion = 0;
    for (const Out& s : samples) {
        if (!IsMotion(s.code))
            continue;
        ++motion;
        const double v[3] = {s.vel.x, s.vel.y, s.vel.z};
        const double a[3] = {s.acc.x, s.acc.y, s.acc.z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::abs(v[i]), kVmax * (1 + 1e-9)) << "axis " << i << " at " << s.time;
            EXPECT_LE(std::abs(a[i]), kAcc * (1 + 1e-6)) << "axis " << i << " at " << s.time;
        }
        // Positions agree with the reported velocities: no jumps between samples.
        const double d[3] = {s.pos.x - prev.x, s.pos.y - prev.y, s.pos.z - prev.z};
        for (double di : d)
            EXPECT_LE(std::abs(di), vmaxUmPerS * 0.004 + 1e-6) << "at " << s.time;
        // Corners included, the velocity changes by at most one period's acceleration.
        const double fd[3] = {d[0] / 0.004, d[1] / 0.004, d[2] / 0.004};
        for (int i = 0; motion > 1 && i < 3; ++i)
            EXPECT_LE(std::abs(fd[i] - prevFd[i]), kAcc * 0.004 + 1e-3) << "axis " << i << " at " << s.time;
        std::copy(fd, fd + 3, prevFd);
        prev = s.pos;
    }
    EXPECT_GT(motion, 1000);
    EXPECT_NEAR(prev.x, 40000, 1e-6);
    EXPECT_NEAR(prev.z, -3000, 1e-6);
}

TEST(Interpolator, ArcChordsStayWithinTheChordError) {
    // 1000 nm: every chord of a 10 mm circle stays within 1 um of it, which
    // takes ceil(2 pi / (2 acos(1 - 0.001 / 10))) = 223 chords.
    Handle h = Machine();
    Canon p;
    p.Feed(1, 1000).Move(zccanon::LinearFeed, 2, 30, 20, 0).Arc(3, 30, 20, 0, 20, 20, 1);
    Start(h.get(), p.Words(), RunKind::ModelPath);
    auto points = Drain(h.get(), RunKind::ModelPath);
    ASSERT_EQ(points.back().result, 0);
    std::vector<ZcCartesianData> arc = {{30000, 20000, 0}};
    int chordPoints = 0;
    for (const Out& o : points) {
        if (o.line != 3)
            continue;
        if (o.code == 11)
            ++chordPoints;
        else
            EXPECT_EQ(o.code, 6);
        arc.push_back(o.tcp);
    }
    EXPECT_EQ(chordPoints, 222);
    for (size_t i = 1; i < arc.size(); ++i) {
        const double r = std::hypot(arc[i].x - 20000, arc[i].y - 20000);
        EXPECT_NEAR(r, 10000, 1e-6);
        const double mx = (arc[i].x + arc[i - 1].x) / 2 - 20000, my = (arc[i].y + arc[i - 1].y) / 2 - 20000;
        EXPECT_LE(10000 - std::hypot(mx, my), 1.0 + 1e-9) << "chord " << i;
    }
    EXPECT_NEAR(arc.back().x, 30000, 1e-6);
}

TEST(Interpolator, MotionSamplesCoverTheProgramTime) {
    // Rapid 100 mm (1.2 s), dwell 1 s, feed back at 50 mm/s (2.1 s), with
    // commands between them: 4.3 s, 1075 samples of 4 ms.
    Handle h = Machine();
    Canon p;
    p.Move(zccanon::Rapid, 1, 100, 0, 0)
        .Add(zccanon::Spindle, 2, {3, 1000000})
        .Add(zccanon::Dwell, 3, {1000})
        .Feed(4, 3000)
        .Move(zccanon::LinearFeed, 5, 0, 0, 0)
        .Add(zccanon::Coolant, 6, {0, 1})
        .End(7);
    for (int32_t steps : {0, 100000}) {
        SCOPED_TRACE(steps);
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints, steps);
        ASSERT_EQ(samples.back().result, 0);
        EXPECT_EQ(samples.back().time, 4300);
        if (steps == 0) {
            int motion = 0, atRest = 0;
            for (const Out& s : samples) {
                motion += IsMotion(s.code);
                atRest += s.line == 3 && s.code == 5 && s.pos.x == 100000 && s.vel.x == 0;
            }
            EXPECT_EQ(motion, 1075);
            EXPECT_EQ(atRest, 250);
        }
    }
}

TEST(Interpolator, ToolLengthsAndExtentsOfASmallProgram) {
    Handle h = Machine();
    Canon p;
    p.Add(zccanon::ToolChange, 1, {1, 1})
        .Move(zccanon::Rapid, 2, 10, 10, 5) // 15 mm
        .Feed(3, 2000)
        .Move(zccanon::LinearFeed, 4, 10, 10, -2) // 7
        .Move(zccanon::LinearFeed, 5, 40, 10, -2) // 30
        .Move(zccanon::LinearFeed, 6, 40, 30, -2) // 20
        .Move(zccanon::LinearFeed, 7, 10, 30, -2) // 30
        .Move(zccanon::LinearFeed, 8, 10, 10, -2) // 20
        .Move(zccanon::Rapid, 9, 10, 10, 5)       // 7
        .Add(zccanon::ToolChange, 10, {2, 2})
        .Move(zccanon::Rapid, 11, 50, 10, 5)       // 40
        .Move(zccanon::LinearFeed, 12, 50, 10, -1) // 6
        .Arc(13, 70, 10, -1, 60, 10, -1)           // clockwise over the top: 10 pi
        .End(14);
    Start(h.get(), p.Words(), RunKind::Joints);
    ASSERT_EQ(Drain(h.get(), RunKind::Joints, 100000).back().result, 0);

    struct Tool {
        int32_t tool;
        int32_t result;
        double feed, fast; // mm
    } tools[] = {{0, 1, 0, 0}, {1, 0, 107, 22}, {2, 0, 6 + 10 * kPi, 40}, {3, 1, 0, 0}, {10000, 1, 0, 0}};
    for (const Tool& t : tools) {
        double feed = -1, fast = -1;
        EXPECT_EQ(ZelvaneCncGetToolPathLength(h.get(), t.tool, &feed, &fast), t.result) << t.tool;
        EXPECT_NEAR(feed, t.feed * 1000, 1e-6) << t.tool;
        EXPECT_NEAR(fast, t.fast * 1000, 1e-6) << t.tool;
    }

    ZcAxesData maxFeed, minFeed, maxVel, maxAcc, maxFast, minFast;
    ZcCartesianData tMaxFeed, tMinFeed, tMaxFast, tMinFast;
    double vFeed = 0, vFast = 0;
    ASSERT_EQ(ZelvaneCncGetReachedMaximum(h.get(), &maxFeed, &minFeed, &maxVel, &maxAcc, &maxFast, &minFast,
                                          &tMaxFeed, &tMinFeed, &vFeed, &tMaxFast, &tMinFast, &vFast),
              0);
    const double e = 1e-6;
    EXPECT_NEAR(maxFeed.x, 70000, e);
    EXPECT_NEAR(minFeed.x, 10000, e);
    EXPECT_NEAR(maxFeed.y, 30000, e);
    EXPECT_NEAR(minFeed.y, 0 + 10000, e);
    EXPECT_NEAR(maxFeed.z, 5000, e);
    EXPECT_NEAR(minFeed.z, -2000, e);
    EXPECT_NEAR(maxFast.x, 50000, e);
    EXPECT_NEAR(minFast.x, 0, e);
    EXPECT_NEAR(maxFast.y, 10000, e);
    EXPECT_NEAR(minFast.z, -2000, e);
    EXPECT_NEAR(tMaxFeed.x, 70000, e);
    EXPECT_NEAR(tMinFast.y, 0, e);
    // Feed 2000 mm/min is below every axis limit. The 40 mm rapid cruises at
    // 6000; the first rapid (15 mm, X and Y at 2/3, Z at 1/3) peaks at
    // sqrt(15 mm * 750 mm/s^2) = 6364 mm/min between two samples.
    EXPECT_NEAR(vFeed, 2000, 1e-6);
    EXPECT_GE(vFast, kVmax - 1e-6);
    EXPECT_LE(vFast, std::sqrt(15.0 * 750.0) * 60);
    EXPECT_LE(maxAcc.x, kAcc * (1 + 1e-9));
}

TEST(Interpolator, ArcTopCountsInTheExtents) {
    // A counter-clockwise half circle from (50,10) to (70,10) around (60,10)
    // dips to Y 0; the clockwise one rises to Y 20.
    for (int turns : {1, -1}) {
        Handle h = Machine();
        Canon p;
        p.Move(zccanon::Rapid, 1, 50, 10, 0).Feed(2, 1000).Arc(3, 70, 10, 0, 60, 10, turns);
        Start(h.get(), p.Words(), RunKind::Joints);
        ASSERT_EQ(Drain(h.get(), RunKind::Joints, 100000).back().result, 0);
        ZcAxesData maxFeed, minFeed;
        ASSERT_EQ(ZelvaneCncGetReachedMaximum(h.get(), &maxFeed, &minFeed, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
        EXPECT_NEAR(maxFeed.y, turns > 0 ? 10000 : 20000, 1e-6);
        EXPECT_NEAR(minFeed.y, turns > 0 ? 0 : 10000, 1e-6);
    }
}

TEST(Interpolator, MovesPastALimitReportTheirFirstLine) {
    Handle h = Machine();
    Canon p;
    p.Move(zccanon::Rapid, 3, 10, 10, 0)
        .Move(zccanon::Rapid, 7, -5, 10, 0) // below X min
        .Move(zccanon::Rapid, 8, -6, 10, 0) // again: the first line stays
        .Feed(9, 1000)
        .Move(zccanon::LinearFeed, 10, 10, 250, 0) // above Y max
        .Move(zccanon::LinearFeed, 11, 10, 10, 12) // above Z max
        .End(12);
    Start(h.get(), p.Words(), RunKind::Joints);
    ASSERT_EQ(Drain(h.get(), RunKind::Joints, 100000).back().result, 0);
    ZcAxesTrespassed maxFeed, minFeed, maxFast, minFast;
    ASSERT_EQ(ZelvaneCncGetTrespassedBoundsInfo(h.get(), &maxFeed, &minFeed, &maxFast, &minFast), 0);
    EXPECT_EQ(minFast.x, 7);
    EXPECT_EQ(maxFeed.y, 10);
    EXPECT_EQ(maxFeed.z, 11);
    EXPECT_EQ(minFeed.x, 10); // the feed move starts at X -6
    const int32_t none[] = {maxFast.x, maxFast.y, maxFast.z, minFast.y,
                            minFast.z, maxFeed.x, minFeed.y, minFeed.z};
    for (int32_t v : none)
        EXPECT_EQ(v, 0);
}

TEST(Interpolator, FeedAboveAnAxisVelocityIsReportedOnStraightMovesOnly) {
    struct Case {
        const char* what;
        double feed, x, y;
        int32_t lineX, lineY;
        double speedX, speedY;
        // clang-format off
    } cases[] = {
        {"along X at 9000", 9000, 100, 0, 5, 0, 9000, 0},
        {"diagonal at 9000: 6364 per axis", 9000, 100, 100, 5, 5, 9000 / std::sqrt(2.0), 9000 / std::sqrt(2.0)},
        {"diagonal at 8000: 5657 per axis", 8000, 100, 100, 0, 0, 0, 0},
        {"square corner at the limit", 6000, 100, 0, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Canon p;
        p.Feed(4, c.feed).Move(zccanon::LinearFeed, 5, c.x, c.y, 0);
        // A sharp corner at the limit and a circle at a high feed never count.
        p.Feed(6, 6000).Move(zccanon::LinearFeed, 7, c.x, c.y + 50, 0);
        p.Feed(8, 60000).Arc(9, c.x, c.y + 50, 0, c.x - 5, c.y + 50, 1);
        Start(h.get(), p.Words(), RunKind::Joints);
        ASSERT_EQ(Drain(h.get(), RunKind::Joints, 100000).back().result, 0);
        ZcAxesTrespassed lineSpeed, lineAcc;
        ZcAxesData speed, acc;
        ASSERT_EQ(ZelvaneCncGetTrespassedDynamicsInfo(h.get(), &lineSpeed, &speed, &lineAcc, &acc), 0);
        EXPECT_EQ(lineSpeed.x, c.lineX);
        EXPECT_EQ(lineSpeed.y, c.lineY);
        EXPECT_EQ(lineSpeed.z, 0);
        EXPECT_NEAR(speed.x, c.speedX, 1e-6);
        EXPECT_NEAR(speed.y, c.speedY, 1e-6);
        EXPECT_EQ(lineAcc.x, 0);
        EXPECT_EQ(lineAcc.y, 0);
    }
}

TEST(Interpolator, AcknowledgementOrder) {
    Handle h = Machine();
    Canon p;
    p.Feed(1, 1000).Move(zccanon::LinearFeed, 2, 1, 0, 0).End(3);
    Start(h.get(), p.Words(), RunKind::Joints);
    Out o;
    int32_t r = 0;
    ASSERT_EQ(ZelvaneCncUpdate(h.get(), 0, &o.line, &o.code, &r, &o.time, &o.pos, &o.vel, &o.acc, &o.tcp,
                               &o.tcpVel),
              1);
    EXPECT_EQ(o.code, zccanon::Feed);
    EXPECT_EQ(o.time, 0); // commands take no time
    // No update before the acknowledgement.
    EXPECT_EQ(ZelvaneCncUpdate(h.get(), 0, &o.line, &o.code, &r, &o.time, &o.pos, &o.vel, &o.acc, &o.tcp,
                               &o.tcpVel),
              -15);
    ZcErrorInfo info{};
    EXPECT_EQ(ZelvaneCncGetErrorInfo(h.get(), &info), -15);

    // A fresh run: acknowledged, the program goes on; a second acknowledgement fails.
    Start(h.get(), p.Words(), RunKind::Joints);
    ASSERT_EQ(ZelvaneCncUpdate(h.get(), 0, &o.line, &o.code, &r, &o.time, &o.pos, &o.vel, &o.acc, &o.tcp,
                               &o.tcpVel),
              1);
    ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 5, nullptr), 0);
    ASSERT_EQ(ZelvaneCncUpdate(h.get(), 0, &o.line, &o.code, &r, &o.time, &o.pos, &o.vel, &o.acc, &o.tcp,
                               &o.tcpVel),
              1);
    EXPECT_EQ(o.code, zccanon::LinearFeed);
    EXPECT_EQ(o.time, 4);
    EXPECT_NE(ZelvaneCncSendCmd(h.get(), 5, nullptr), 0);
}

TEST(Interpolator, SendCmdReadsArgumentsOnlyWhereItNeedsThem) {
    Handle h = Machine();
    Canon p;
    p.Move(zccanon::Rapid, 1, 1, 0, 0);
    ASSERT_EQ(ZelvaneCncLoadCanonArray(h.get(), p.Words().data(), static_cast<int32_t>(p.Words().size())), 0);
    // Command 1 and unknown commands with no argument room at all.
    EXPECT_EQ(ZelvaneCncSendCmd(h.get(), 1, nullptr), 0);
    EXPECT_NE(ZelvaneCncSendCmd(h.get(), 99, nullptr), 0);
    EXPECT_NE(ZelvaneCncSendCmd(h.get(), 4, nullptr), 0);
    const int32_t ovr = 1000;
    EXPECT_EQ(ZelvaneCncSendCmd(h.get(), 4, &ovr), 0); // after 1 as well
}

TEST(Interpolator, FeedOverrideScalesTheFeed) {
    // 100 mm at 3000 mm/min x 0.5 = 25 mm/s: 4 s + 0.05 s.
    Handle h = Machine({{"MaxOverride", 2000}});
    Canon p;
    p.Feed(1, 3000).Move(zccanon::LinearFeed, 2, 100, 0, 0);
    ZcAxesData start{};
    ASSERT_EQ(ZelvaneCncSetInitialPosition(h.get(), &start), 0);
    ASSERT_EQ(ZelvaneCncLoadCanonArray(h.get(), p.Words().data(), static_cast<int32_t>(p.Words().size())), 0);
    const int32_t half = 500;
    ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 4, &half), 0);
    ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 1, nullptr), 0);
    auto samples = Drain(h.get(), RunKind::Joints, 100000);
    ASSERT_EQ(samples.back().result, 0);
    EXPECT_GE(samples.back().time, 4050);
    EXPECT_LT(samples.back().time, 4054);
}

TEST(Interpolator, InitialPositionIsTheStart) {
    Handle h = Machine();
    Canon p;
    p.Move(zccanon::Rapid, 1, 10, 0, 0);
    // A run given up after one update does not stand in the way of the next.
    Start(h.get(), p.Words(), RunKind::Joints);
    Out o;
    int32_t r = 0;
    ASSERT_EQ(ZelvaneCncUpdate(h.get(), 0, &o.line, &o.code, &r, &o.time, &o.pos, &o.vel, &o.acc, &o.tcp,
                               &o.tcpVel),
              1);
    Start(h.get(), p.Words(), RunKind::Joints, ZcAxesData{10000, 0, -100, 0, 0, 0});
    auto samples = Drain(h.get(), RunKind::Joints);
    // 100 um of Z only: 2 sqrt(0.1 / 500) s = 28.3 ms, 8 samples.
    ASSERT_EQ(samples.back().result, 0);
    EXPECT_EQ(samples.back().time, 32);
    EXPECT_NEAR(samples.front().pos.x, 10000, 1e-9);
    EXPECT_NEAR(samples.back().pos.z, 0, 1e-9);
}

TEST(Interpolator, RealToolPathThinsTheSamples) {
    // 100 mm at 50 mm/s: 525 samples of 4 ms.
    struct Case {
        const char* what;
        int mode, points, segmentEnds;
        int expected; // motion points, -1: only the spacing is checked
    } cases[] = {
        {"every sample", 1, 0, 0, 525},
        {"every fifth", 2, 5, 0, 105},
        {"move ends only", 0, 0, 1, 1},
        {"1 mm apart", 0, 1000, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h = Machine();
        Canon p;
        p.Feed(1, 3000).Move(zccanon::LinearFeed, 2, 100, 0, 0);
        Start(h.get(), p.Words(), RunKind::RealPath);
        // Sampling parameters are taken when a run starts: start again with them.
        ASSERT_EQ(ZelvaneCncSetParam(h.get(), "DesamplingMode", c.mode), 0);
        ASSERT_EQ(ZelvaneCncSetParam(h.get(), "DisableSegmentsSampling", c.segmentEnds), 0);
        ZcAxesData start{};
        ASSERT_EQ(ZelvaneCncSetInitialPosition(h.get(), &start), 0);
        ASSERT_EQ(ZelvaneCncSendCmd(h.get(), 1, nullptr), 0);
        auto points = Drain(h.get(), RunKind::RealPath, c.points);
        ASSERT_EQ(points.back().result, 0);
        std::vector<double> xs;
        for (const Out& o : points)
            if (o.code == zccanon::LinearFeed)
                xs.push_back(o.tcp.x);
        ASSERT_FALSE(xs.empty());
        EXPECT_NEAR(xs.back(), 100000, 1e-6);
        if (c.expected >= 0) {
            EXPECT_EQ(static_cast<int>(xs.size()), c.expected);
        } else {
            for (size_t i = 1; i + 1 < xs.size(); ++i)
                EXPECT_GE(xs[i] - xs[i - 1], 1000 - 1e-6);
            EXPECT_GT(xs.size(), 90u);
            EXPECT_LE(xs.size(), 101u);
        }
    }
}

TEST(Interpolator, ToolCentreThroughTheKinematics) {
    // Table A about X at the origin turned by 90 degrees: the tool at Y 10 mm
    // lies at Z -10 mm in the work piece. Head A carrying B with the tip
    // 100 mm below the B pivot, B at 90 degrees: the tip swings to X -100 mm
    // and 100 mm up.
    struct Case {
        const char* what;
        int model;
        int32_t y, a, b;
        std::map<std::string, double> params;
        double x, yy, z;
    } cases[] = {
        {"table A C", 2, 10000, 90000, 0, {}, 0, 0, -10000},
        {"table A C, A reversed", 2, 10000, 90000, 0, {{"AAxisConvention", 1}}, 0, 0, 10000},
        {"head A B", 5, 0, 0, 90000, {{"Kinematics:TiltingSpindle:J:Z", -100000}}, -100000, 0, 100000},
        {"trivial", 0, 10000, 0, 0, {}, 0, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, double> params = c.params;
        params["Kinematics:Model"] = c.model;
        for (const char* axis : {"A", "B"}) {
            params[std::string(axis) + "MaxVelocity"] = 36000;
            params[std::string(axis) + "Acceleration"] = 500000;
        }
        Handle h = Machine(params);
        Canon p;
        p.Add(zccanon::Rapid, 1, {0, c.y, 0, c.a, c.b, 0});
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0);
        EXPECT_NEAR(samples.back().tcp.x, c.x, 1e-6);
        EXPECT_NEAR(samples.back().tcp.y, c.yy, 1e-6);
        EXPECT_NEAR(samples.back().tcp.z, c.z, 1e-6);
        EXPECT_NEAR(samples.back().pos.y, c.y, 1e-6); // the joints follow the program
    }
}

// Codes of a compiled program: the argument counts the program relies on.
TEST(Interpolator, EveryCodeComesBackWithItsArguments) {
    cnctest::CompileSetup setup;
    setup.program = "G21 G90\nT1 M6\nM61 Q2\nG55\nF100\nG1 X1\nG43 H1\nG43.2 H2\nG100 P0\nT2\nG1 X2\nM2\n";
    cnctest::CompileRun compiled = cnctest::Compile(setup);
    ASSERT_EQ(compiled.result, 0) << compiled.errorCode << " " << compiled.listing;
    const std::map<int32_t, int> expected = {{19, 2}, {55, 2}, {43, 7}, {45, 1}, {52, 3}, {62, 10}, {63, 1}};
    Handle h = Machine();
    for (RunKind run : {RunKind::Joints, RunKind::ModelPath, RunKind::RealPath}) {
        SCOPED_TRACE(static_cast<int>(run));
        Start(h.get(), compiled.words, run);
        auto samples = Drain(h.get(), run, run == RunKind::ModelPath ? 1000 : 0);
        ASSERT_EQ(samples.back().result, 0);
        std::map<int32_t, int> seen;
        for (const Out& o : samples) {
            auto it = expected.find(o.code);
            if (it == expected.end())
                continue;
            ++seen[o.code];
            EXPECT_EQ(static_cast<int>(o.args.size()), it->second) << "code " << o.code;
        }
        for (auto& [code, count] : expected)
            EXPECT_GE(seen[code], 1) << "code " << code << " missing\n" << compiled.listing;
        EXPECT_EQ(samples.back().code, zccanon::ProgramEnd);
    }

    // The walk without interpolation: every command, 61 with its P first.
    ASSERT_EQ(
        ZelvaneCncLoadCanonArray(h.get(), compiled.words.data(), static_cast<int32_t>(compiled.words.size())),
        0);
    int32_t line = 0, code = 0, id = 0, reserved = 0, lastId = 0, plc = 0;
    double args[20];
    int32_t r;
    std::map<int32_t, int> seen;
    while ((r = ZelvaneCncCanonGetNextCmd(h.get(), &line, &code, &id, &reserved, args)) == 1) {
        EXPECT_GT(id, lastId);
        lastId = id;
        auto it = expected.find(code);
        if (it != expected.end()) {
            int32_t n = 0, a[10];
            ASSERT_EQ(ZelvaneCncGetBlockArgs(h.get(), &n, a), 0);
            EXPECT_EQ(n, it->second) << code;
            ++seen[code];
        }
        if (code == 61) {
            EXPECT_EQ(static_cast<int>(args[0]), 0);
            EXPECT_EQ(line, 9);
            ++plc;
        }
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(plc, 1);
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(Interpolator, FailuresAndTheirRecords) {
    {
        // Spindle start outside 1 .. SpindleMaxSpeed; S0 with the spindle stopped is fine.
        struct Case {
            int32_t mode, speed, result;
        } cases[] = {{3, 600000 * 1000, -11}, {4, 0, -11}, {3, 500000 * 1000, 0}, {5, 0, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode * 1000000 + c.speed);
            Handle h = Machine({{"SpindleMaxSpeed", 500000}});
            Canon p;
            p.Add(zccanon::Spindle, 4, {c.mode, c.speed}).Move(zccanon::Rapid, 5, 1, 0, 0);
            Start(h.get(), p.Words(), RunKind::Joints);
            auto samples = Drain(h.get(), RunKind::Joints, 100000);
            EXPECT_EQ(samples.back().result, c.result);
            ZcErrorInfo info{};
            EXPECT_EQ(ZelvaneCncGetErrorInfo(h.get(), &info), c.result);
            if (c.result != 0) {
                EXPECT_EQ(info.f[1], 19);
                EXPECT_EQ(info.f[2], 4);
            }
        }
    }
    {
        Handle h = Machine();
        Canon p;
        p.Add(zccanon::MotionControl, 6, {99, 0, 0});
        Start(h.get(), p.Words(), RunKind::Joints);
        EXPECT_EQ(Drain(h.get(), RunKind::Joints).back().result, -11);
        ZcErrorInfo info{};
        EXPECT_EQ(ZelvaneCncGetErrorInfo(h.get(), &info), -11);
        EXPECT_EQ(info.f[1], 8);
        EXPECT_EQ(info.f[2], 6);
    }
    {
        // An axis without parameters cannot move.
        Handle h = Machine({{"YMaxVelocity", 0}, {"YAcceleration", 0}});
        Canon p;
        p.Move(zccanon::Rapid, 2, 0, 10, 0);
        Start(h.get(), p.Words(), RunKind::Joints);
        EXPECT_EQ(Drain(h.get(), RunKind::Joints).back().result, -21);
    }
    {
        Handle h(ZelvaneCncGetHandle());
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "XAcceleration", 0), 0);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "XMaxVelocity", 100), 0);
        EXPECT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), -4);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "XAcceleration", 1000), 0);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "Kinematics:Model", 6), 0);
        EXPECT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), -16);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "Kinematics:Model", 4), 0);
        EXPECT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), 0);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "NoSuchParameter", 1), -20);
        double v = 0;
        EXPECT_EQ(ZelvaneCncGetParam(h.get(), "XMaxVelocity", &v), 0);
        EXPECT_EQ(v, 100);
        EXPECT_NE(ZelvaneCncSetParam(h.get(), "", 1), 0);
        // Only an axis's post-homing position may be unknown.
        const double nan = std::nan("");
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "BPostHomingPosition", nan), 0);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "XMaxVelocity", nan), -20);
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), "YPostHomingPosition", HUGE_VAL), -20);
    }
    {
        // Not set up: nothing runs.
        Handle h(ZelvaneCncGetHandle());
        Canon p;
        ASSERT_EQ(ZelvaneCncLoadCanonArray(h.get(), p.Words().data(), static_cast<int32_t>(p.Words().size())),
                  0);
        EXPECT_EQ(ZelvaneCncSendCmd(h.get(), 1, nullptr), -13);
        const int32_t bad[] = {static_cast<int32_t>(zccanon::MakeHeader(5, 40)), 1, 1};
        EXPECT_EQ(ZelvaneCncLoadCanonArray(h.get(), bad, 3), -12);
        // A move without its target would read past the command.
        const int32_t shortMove[] = {static_cast<int32_t>(zccanon::MakeHeader(5, 4)), 1, 1, 7};
        EXPECT_EQ(ZelvaneCncLoadCanonArray(h.get(), shortMove, 4), -12);
    }
    // Handles: a freed or unknown handle is refused.
    void* h = ZelvaneCncGetHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZelvaneCncLinkCompilerAndInterpolator(h), 0);
    EXPECT_EQ(ZelvaneCncFreeHandle(h), 0);
    EXPECT_NE(ZelvaneCncFreeHandle(h), 0);
    EXPECT_NE(ZelvaneCncSetParam(h, "XPulse", 1), 0);
    EXPECT_EQ(ZelvaneCncLinkCompilerAndInterpolator(nullptr), 0);
    // A handle this thread used is refused here once another thread freed it.
    void* other = ZelvaneCncGetHandle();
    double value = 0;
    ASSERT_EQ(ZelvaneCncGetParam(other, "XPulse", &value), 0);
    std::thread([other] { EXPECT_EQ(ZelvaneCncFreeHandle(other), 0); }).join();
    EXPECT_EQ(ZelvaneCncGetParam(other, "XPulse", &value), -13);
}

} // namespace

namespace {

// The compiler's view of the link (internal units: the library holds its own copy).
TEST(Interpolator, LinkReadsTheParametersWhenAsked) {
    zcplanner::Instance* i = zcplanner::CreateInstance();
    ASSERT_NE(i, nullptr);
    zcplanner::LinkedMachine m;
    zcplanner::SetLinkedInstance(nullptr);
    EXPECT_FALSE(zcplanner::ReadLinkedMachine(m));
    zcplanner::SetLinkedInstance(i);
    // Set after the link, as the program does.
    EXPECT_EQ(i->SetParam("YMaxVelocity", 5000), 0);
    EXPECT_EQ(i->SetParam("YMinLimit", -250), 0);
    EXPECT_EQ(i->SetParam("YMaxLimit", 90000), 0);
    EXPECT_EQ(i->SetParam("Kinematics:Model", 1), 0);
    ASSERT_TRUE(zcplanner::ReadLinkedMachine(m));
    EXPECT_EQ(m.enabledAxes, 2u);
    EXPECT_EQ(m.minLimit[1], -250);
    EXPECT_EQ(m.maxLimit[1], 90000);
    EXPECT_EQ(m.kinematicsModel, 1);
    // Freeing the instance ends the link.
    EXPECT_TRUE(zcplanner::DestroyInstance(i));
    EXPECT_FALSE(zcplanner::ReadLinkedMachine(m));
}

} // namespace

namespace {

// The compiler reads the linked machine when a compile starts: the program
// links first and sets the parameters afterwards.
TEST(Interpolator, CompilerReadsTheLinkedMachineAtEachCompile) {
    Handle h(ZelvaneCncGetHandle());
    ASSERT_NE(h.get(), nullptr);
    ASSERT_EQ(ZelvaneCncLinkCompilerAndInterpolator(h.get()), 0);
    // clang-format off
    const std::pair<const char*, double> machine[] = {
        {"XMaxVelocity", kVmax}, {"XAcceleration", kAcc}, {"XMinLimit", 0}, {"XMaxLimit", 300000},
        {"YMaxVelocity", kVmax}, {"YAcceleration", kAcc}, {"ZMaxVelocity", kVmax}, {"ZAcceleration", kAcc},
    };
    // clang-format on
    for (auto& [name, value] : machine)
        ASSERT_EQ(ZelvaneCncSetParam(h.get(), name, value), 0) << name;
    ASSERT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), 0);

    cnctest::CompileSetup s;
    s.mask = 15; // the program's own mask offers A
    s.program = "G0 X10\nG1 A5 F100\nM2\n";
    cnctest::CompileRun r = cnctest::Compile(s);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 212); // "axis a not available": the linked machine has no A
    EXPECT_EQ(r.errorLine, 2);

    // A enabled after the link counts at the next compile.
    ASSERT_EQ(ZelvaneCncSetParam(h.get(), "AMaxVelocity", 3600), 0);
    ASSERT_EQ(ZelvaneCncSetParam(h.get(), "AAcceleration", kAcc), 0);
    ASSERT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), 0);
    r = cnctest::Compile(s);
    EXPECT_EQ(r.result, 0);

    // A move past a limit compiles (the compiler has no limit error); the
    // linked instance's statistics run reports its line.
    s.program = "G0 X10\nG0 X400\nM2\n";
    r = cnctest::Compile(s);
    ASSERT_EQ(r.result, 0);
    Start(h.get(), r.words, RunKind::Joints);
    ASSERT_EQ(Drain(h.get(), RunKind::Joints, 100000).back().result, 0);
    ZcAxesTrespassed maxFeed, minFeed, maxFast, minFast;
    ASSERT_EQ(ZelvaneCncGetTrespassedBoundsInfo(h.get(), &maxFeed, &minFeed, &maxFast, &minFast), 0);
    EXPECT_EQ(maxFast.x, 2);

    // Unlinked, the compiler keeps the mask Init gave it.
    ASSERT_EQ(ZelvaneCncLinkCompilerAndInterpolator(nullptr), 0);
    ASSERT_EQ(ZelvaneCncSetParam(h.get(), "AMaxVelocity", 0), 0);
    s.program = "G1 A5 F100\nM2\n";
    r = cnctest::Compile(s);
    EXPECT_EQ(r.result, 0);
    s.mask = 7;
    r = cnctest::Compile(s);
    EXPECT_EQ(r.errorCode, 212);
}

} // namespace

namespace {

// Corner speeds computed by hand: every axis 500 mm/s^2, a 4 ms period, so the
// full acceleration allows a velocity jump of 2 mm/s = 2000 um/s per axis.
// Blends (turns up to 10 degrees) use all of it, corners half.
TEST(Interpolator, CornerSpeedByTurnAngle) {
    const double d5 = 5 * kPi / 180, d30 = 30 * kPi / 180;
    const zcplanner::Vec6 x{1, 0, 0, 0, 0, 0}, y{0, 1, 0, 0, 0, 0};
    const zcplanner::Vec6 turn5{std::cos(d5), std::sin(d5), 0, 0, 0, 0};
    const zcplanner::Vec6 turn30{std::cos(d30), std::sin(d30), 0, 0, 0, 0};
    zcplanner::Vec6 amax;
    amax.fill(kAcc);
    struct Case {
        const char* what;
        zcplanner::Vec6 to;
        double threshold, minSpeed, expected;
    } cases[] = {
        {"straight on", x, 10, 0, 100000},
        {"square corner: half of 2000 over a jump of 1", y, 10, 0, 1000},
        {"5 degrees is a blend: 2000 / sin 5", turn5, 10, 0, 22947.4},
        {"5 degrees without a threshold is a corner", turn5, 0, 0, 11473.7},
        {"30 degrees is a corner: 1000 / sin 30", turn30, 10, 0, 2000},
        {"a minimum speed lifts the corner", turn30, 10, 3000, 3000},
        {"but never past the full acceleration: 2000 / sin 30", turn30, 10, 9000, 4000},
        {"nor past the move's own limit", y, 10, 200000, 2000},
    };
    for (const Case& c : cases) {
        zcplanner::Cornering k;
        k.cotangencyDeg = c.threshold;
        k.minSpeed = c.minSpeed;
        k.corner = 0.5;
        k.blend = 1;
        EXPECT_NEAR(zcplanner::CornerSpeed(x, c.to, 100000, amax, 0.004, k), c.expected, 0.1) << c.what;
    }
}

// The same corners in a run, where a corner's velocity jump gets half of each
// axis's acceleration (the moves beside it keep the other half): the slowest
// sample around the corner is no slower than the corner speed and at most one
// period's acceleration above it, and no axis goes past its limits. The feed
// is low enough beside each corner that passing it beats stopping there.
TEST(Interpolator, CornersFollowTheCorneringParameters) {
    struct Case {
        const char* what;
        double turnDeg, threshold, minSpeed; // minSpeed mm/min
        double cornerMmMin, feed;
    } cases[] = {
        {"5 degree blend", 5, 10, 0, 22947.4 * 0.06 / 2, 1000},
        {"5 degree corner", 5, 0, 0, 11473.7 * 0.06 / 2, 1000},
        {"30 degree corner", 30, 10, 0, 60, 150},
        {"30 degree corner lifted as far as the corner's share allows", 30, 10, 240, 120, 150},
    };
    for (const Case& c : cases) {
        Handle h = Machine({{"CotangencyThreshold", c.threshold},
                            {"CorneringMinimumSpeed", c.minSpeed},
                            {"CorneringAccelerationOverride", 50},
                            {"BlendingAccelerationOverride", 100}});
        const double t = c.turnDeg * kPi / 180;
        Canon p;
        p.Feed(1, c.feed).Move(zccanon::LinearFeed, 2, 20, 0, 0);
        p.Move(zccanon::LinearFeed, 3, 20 + 20 * std::cos(t), 20 * std::sin(t), 0).End(4);
        Start(h.get(), p.Words(), RunKind::Joints);
        auto samples = Drain(h.get(), RunKind::Joints);
        ASSERT_EQ(samples.back().result, 0) << c.what;
        const double end = samples.back().time;
        double slowest = 1e300;
        for (const Out& s : samples) {
            if (!IsMotion(s.code))
                continue;
            const double a[2] = {s.acc.x, s.acc.y}, v[2] = {s.vel.x, s.vel.y};
            for (int i = 0; i < 2; ++i) {
                EXPECT_LE(std::abs(a[i]), kAcc * (1 + 1e-6)) << c.what << " at " << s.time;
                EXPECT_LE(std::abs(v[i]), kVmax * (1 + 1e-9)) << c.what << " at " << s.time;
            }
            if (s.time > end / 4 && s.time < 3 * end / 4)
                slowest = std::min(slowest, s.tcpVel);
        }
        // The second move accelerates at up to 500 / cos(turn) mm/s^2 along its path.
        const double step = kAcc / 1000 / std::cos(t) * 0.004 * 60;
        EXPECT_GE(slowest, c.cornerMmMin - 0.5) << c.what;
        EXPECT_LE(slowest, c.cornerMmMin + step + 0.5) << c.what;
    }
}

} // namespace

TEST(Interpolator, ZeroLengthMovesAreSkippedInEveryRun) {
    // A move to where the tool already is takes no time and no sample; it must not
    // leave the run without a segment to follow.
    struct Case {
        const char* what;
        bool moveAfter; // a real move follows the zero-length ones
    } cases[] = {{"zero-length moves, then a move", true}, {"zero-length moves only", false}};
    for (const Case& c : cases) {
        for (RunKind run : {RunKind::Joints, RunKind::ModelPath, RunKind::RealPath}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(static_cast<int>(run));
            Handle h = Machine();
            Canon p;
            p.Feed(1, 3000);
            p.Move(zccanon::Rapid, 2, 0, 0, 0);
            p.Move(zccanon::LinearFeed, 3, 0, 0, 0);
            if (c.moveAfter)
                p.Move(zccanon::LinearFeed, 4, 100, 0, 0);
            p.End(5);
            Start(h.get(), p.Words(), run);
            auto samples = Drain(h.get(), run);
            ASSERT_FALSE(samples.empty());
            const Out& last = samples.back();
            ASSERT_EQ(last.result, 0);
            if (run == RunKind::Joints) {
                EXPECT_NEAR(last.pos.x, c.moveAfter ? 100000 : 0, 1e-6);
                EXPECT_EQ(last.time, c.moveAfter ? 2100 : 0) << "100 mm at 50 mm/s from rest: 2 s + 0.1 s";
            } else {
                EXPECT_NEAR(last.tcp.x, c.moveAfter ? 100000 : 0, 1e-6);
            }
        }
    }
}

namespace {
// What a run's samples say, compared between runs.
std::vector<double> SamplePrint(const std::vector<Out>& samples) {
    std::vector<double> v;
    for (const Out& o : samples)
        v.insert(v.end(), {double(o.result), double(o.line), double(o.code), double(o.time), o.pos.x, o.pos.y,
                           o.tcp.x, o.tcp.y, o.tcp.z, o.tcpVel});
    return v;
}
} // namespace

TEST(Interpolator, TwoInstancesRunOneBufferInPlaceSideBySide) {
    Canon p;
    p.Feed(1, 3000).Move(zccanon::LinearFeed, 2, 100, 0, 0).Move(zccanon::LinearFeed, 3, 100, 40, 0);
    p.Move(zccanon::Rapid, 4, 0, 0, 10).Feed(5, 600).Move(zccanon::LinearFeed, 6, 5, 5, 0);
    const std::vector<int32_t>& words = p.Words();
    std::vector<double> expected[2];
    {
        // One instance, copying loads, one run after the other.
        Handle h = Machine();
        Start(h.get(), words, RunKind::Joints);
        expected[0] = SamplePrint(Drain(h.get(), RunKind::Joints));
        Start(h.get(), words, RunKind::ModelPath);
        expected[1] = SamplePrint(Drain(h.get(), RunKind::ModelPath));
    }
    ASSERT_GT(expected[0].size(), 40u);
    Handle joints = Machine(), path = Machine();
    Start(joints.get(), words, RunKind::Joints, {}, true);
    Start(path.get(), words, RunKind::ModelPath, {}, true);
    std::vector<Out> got[2];
    std::thread beside([&] { got[0] = Drain(joints.get(), RunKind::Joints); });
    got[1] = Drain(path.get(), RunKind::ModelPath);
    beside.join();
    EXPECT_EQ(SamplePrint(got[0]), expected[0]);
    EXPECT_EQ(SamplePrint(got[1]), expected[1]);

    // The words are checked as a copying load checks them.
    const int32_t bad[] = {static_cast<int32_t>(zccanon::MakeHeader(5, 40)), 1, 1};
    EXPECT_EQ(ZelvaneCncLoadCanonArrayInPlace(path.get(), bad, 3), -12);
    EXPECT_NE(ZelvaneCncLoadCanonArrayInPlace(path.get(), nullptr, 0), 0);
}
