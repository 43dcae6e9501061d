// The tool-path statistics: the first offending line and its axes, which limit fails
// first, and UpdateInfoFields through the recording fake and through our own
// interpolator on a program whose numbers are worked out below by hand.
#include "FakeCoreLibrary.h"
#include "osCNCCoreLibrary.h"
#include "osCNCInterpolatorTypes.h"
#include "osCompilerSetup.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "ZcTestEnv.h"
#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace {

using Lines6 = std::array<int32_t, 6>;

TCNCAxesTrespassed Trespassed(const Lines6& Lines) {
    TCNCAxesTrespassed t;
    t.Data = Lines;
    return t;
}

constexpr TCNCToolPathInfoFields Set(std::initializer_list<TCNCToolPathInfoField> Fields) {
    TCNCToolPathInfoFields set = 0;
    for (TCNCToolPathInfoField f : Fields)
        set |= ToolPathInfoField(f);
    return set;
}

// A line the library reports above 2^31 reads negative as an Integer.
constexpr int32_t Huge = int32_t(0x80000005u);

TEST(ToolPathInfo, FieldSetIsOneBytePerField) {
    const struct {
        TCNCToolPathInfoField field;
        unsigned bit;
    } cases[] = {
        {tpif_ClearAll, 0},
        {tpif_DynamicBlocks, 1},
        {tpif_TCP, 2},
        {tpif_Joints, 3},
        {tpif_Trespassed, 4},
        {tpif_TrespassedDyanmics, 5},
        {tpif_MaxTCPVelocityFastFeed, 6},
        {tpif_ToolPathDistances, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolPathInfoField(c.field), 1u << c.bit) << c.bit;
    static_assert(sizeof(TCNCToolPathInfoFields) == 1);
}

TEST(ToolPathInfo, RapidBoundsFirstLineAndAxes) {
    const struct {
        Lines6 min, max;
        int32_t line;
        const char* axes;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, ""},
        {{0, 12, 12, 0, 0, 0}, {12, 0, 0, 0, 0, 0}, 12, "Y/Z/X"},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 40, 0, 0, 0}, 40, "Z"},
        // A later, lower line restarts the text; a higher one is passed over.
        {{30, 0, 20, 0, 0, 0}, {0, 20, 0, 0, 0, 25}, 20, "Z/Y"},
        {{5, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 0}, 5, "X"},
        // An axis that offends on both sides at that line is named once.
        {{0, 0, 0, 9, 0, 0}, {0, 0, 0, 9, 0, 0}, 9, "A"},
        {{0, 0, 0, 0, 3, 3}, {0, 0, 0, 0, 0, 3}, 3, "B/C"},
        // Unsigned: a line above 2^31 loses to any ordinary line, and wins only alone.
        {{Huge, 0, 0, 0, 0, 0}, {0, 50, 0, 0, 0, 0}, 50, "Y"},
        {{0, 0, 0, 0, 0, 0}, {0, 50, 0, 0, 0, Huge}, 50, "Y"},
        {{0, Huge, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, Huge, "Y"},
        {{-1, 0, 0, 0, 0, 0}, {0, 0, Huge, 0, 0, 0}, Huge, "Z"},
    };
    for (const auto& c : cases) {
        TCNCToolPathInfo info;
        info.Init();
        info.LineMinTrespassedFast = Trespassed(c.min);
        info.LineMaxTrespassedFast = Trespassed(c.max);
        info.EvaluateBounds();
        SCOPED_TRACE(c.axes);
        EXPECT_EQ(info.FastExtentsOK, c.line == 0);
        EXPECT_EQ(info.FastOutOfBoundsAtLine, c.line);
        EXPECT_EQ(info.FastOutOfBoundsAtAxis, QString::fromLatin1(c.axes));
        EXPECT_TRUE(info.FeedExtentsOK);

        // The feed side reads its own pair of records the same way.
        info.Init();
        info.LineMinTrespassedFeed = Trespassed(c.min);
        info.LineMaxTrespassedFeed = Trespassed(c.max);
        info.EvaluateBounds();
        EXPECT_EQ(info.FeedExtentsOK, c.line == 0);
        EXPECT_EQ(info.FeedOutOfBoundsAtLine, c.line);
        EXPECT_EQ(info.FeedOutOfBoundsAtAxis, QString::fromLatin1(c.axes));
        EXPECT_TRUE(info.FastExtentsOK);
    }
}

// Which kind of move leaves the limits first; a tie goes to the feed, and so for the
// dynamics to the acceleration.
struct TFirstCase {
    int32_t first, second; // 0: that check holds
    int kind;              // 0 none, 1 first, 2 second
    int32_t line;
};
// clang-format off
const TFirstCase FirstCases[] = {
    {0,    0,    0, 0},
    {40,   40,   2, 40},
    {39,   40,   1, 39},
    {41,   40,   2, 40},
    {40,   0,    1, 40},
    {0,    40,   2, 40},
    {Huge, 5,    2, 5},
    {5,    Huge, 1, 5},
};
// clang-format on

TEST(ToolPathInfo, WhichMoveLeavesTheLimitsFirst) {
    for (const TFirstCase& c : FirstCases) {
        TCNCToolPathInfo info;
        info.Init();
        info.LineMaxTrespassedFast.Y() = c.first;
        info.LineMinTrespassedFeed.C() = c.second;
        // Stale results from an earlier evaluation must not survive.
        info.AxisOutOfBounds = aoob_Fast;
        info.AxisOutOfBoundsAtLine = 777;
        info.FastOutOfBoundsAtAxis = QStringLiteral("stale");
        info.EvaluateBounds();
        const TAxisOutOfBounds kinds[] = {aoob_None, aoob_Fast, aoob_Feed};
        EXPECT_EQ(info.AxisOutOfBounds, kinds[c.kind]) << c.first << " " << c.second;
        EXPECT_EQ(info.AxisOutOfBoundsAtLine, c.line) << c.first << " " << c.second;
        EXPECT_EQ(info.FastOutOfBoundsAtAxis, c.first ? QStringLiteral("Y") : QString());
        EXPECT_EQ(info.FeedOutOfBoundsAtAxis, c.second ? QStringLiteral("C") : QString());
    }
}

TEST(ToolPathInfo, WhichDynamicLimitIsExceededFirst) {
    for (const TFirstCase& c : FirstCases) {
        TCNCToolPathInfo info;
        info.Init();
        info.LineSpeedTrespassed.Z() = c.first;
        info.LineAccTrespassed.B() = c.second;
        info.AxisOutOfDynamics = aood_Speed;
        info.AxisOutOfDynamicsAtLine = 777;
        info.EvaluateDynamics();
        const TAxisOutOfDynamics kinds[] = {aood_None, aood_Speed, aood_Acceleration};
        EXPECT_EQ(info.AxisOutOfDynamics, kinds[c.kind]) << c.first << " " << c.second;
        EXPECT_EQ(info.AxisOutOfDynamicsAtLine, c.line) << c.first << " " << c.second;
        EXPECT_EQ(info.ReachedSpeedOK, c.first == 0);
        EXPECT_EQ(info.ReachedAccOK, c.second == 0);
        if (c.first) {
            EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtLine, c.first);
            EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtAxis, QStringLiteral("Z"));
        }
        if (c.second) {
            EXPECT_EQ(info.ReachedAccOutOfDynamicsAtLine, c.second);
            EXPECT_EQ(info.ReachedAccOutOfDynamicsAtAxis, QStringLiteral("B"));
        }
    }
}

// A dynamic limit that holds sets only its flag; the bounds clear theirs.
TEST(ToolPathInfo, HeldDynamicLimitKeepsItsLineAndAxes) {
    TCNCToolPathInfo info;
    info.Init();
    info.ReachedSpeedOutOfDynamicsAtLine = 8;
    info.ReachedSpeedOutOfDynamicsAtAxis = QStringLiteral("X/Y");
    info.ReachedAccOutOfDynamicsAtLine = 9;
    info.ReachedAccOutOfDynamicsAtAxis = QStringLiteral("A");
    info.EvaluateDynamics();
    EXPECT_TRUE(info.ReachedSpeedOK);
    EXPECT_TRUE(info.ReachedAccOK);
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtLine, 8);
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtAxis, QStringLiteral("X/Y"));
    EXPECT_EQ(info.ReachedAccOutOfDynamicsAtLine, 9);
    EXPECT_EQ(info.ReachedAccOutOfDynamicsAtAxis, QStringLiteral("A"));
    EXPECT_EQ(info.AxisOutOfDynamics, aood_None);
    EXPECT_EQ(info.AxisOutOfDynamicsAtLine, 0);

    info.FastOutOfBoundsAtLine = 8;
    info.FastOutOfBoundsAtAxis = QStringLiteral("X");
    info.EvaluateBounds();
    EXPECT_TRUE(info.FastExtentsOK);
    EXPECT_EQ(info.FastOutOfBoundsAtLine, 0);
    EXPECT_EQ(info.FastOutOfBoundsAtAxis, QString());
}

// A record with every kind of field set away from its initial value.
TCNCToolPathInfo Filled() {
    TCNCToolPathInfo info;
    info.DynamicBlocks = 3;
    info.PathDistanceFast = info.PathDistanceFeed = info.PathDistanceTotal = 1.5;
    info.MaxJointsPositionFast.Init(1, 2, 3, 4, 5, 6);
    info.LenJointsPositionFeed.Init(1, 2, 3, 4, 5, 6);
    info.MaxJointsVelocitiy.Init(1, 2, 3, 4, 5, 6);
    info.MaxTCPPositionFast.Init(7, 8, 9);
    info.LenTCPPositionFeed.Init(7, 8, 9);
    info.MaxTCPVelocityFast = info.MaxTCPVelocityFeed = 11;
    info.LineMaxTrespassedFast.Init(1, 1, 1, 1, 1, 1);
    info.LineAccTrespassed.Init(1, 1, 1, 1, 1, 1);
    info.ReachedAcc.Init(1, 2, 3, 4, 5, 6);
    info.AxisOutOfBounds = aoob_Feed;
    info.AxisOutOfBoundsAtLine = 4;
    info.AxisOutOfDynamics = aood_Acceleration;
    info.AxisOutOfDynamicsAtLine = 5;
    info.FastExtentsOK = info.FeedExtentsOK = info.ReachedSpeedOK = info.ReachedAccOK = true;
    info.FastOutOfBoundsAtAxis = info.ReachedAccOutOfDynamicsAtAxis = QStringLiteral("X");
    info.ReachedSpeedOutOfDynamicsAtLine = 6;
    info.UseToolLengthOffsetLine = 7;
    info.WorkEstimatedTime = 8;
    info.ToolInfosAdd({5, 1, 2, 3});
    return info;
}

void ExpectCleared(const TCNCToolPathInfo& info) {
    EXPECT_EQ(info.DynamicBlocks, 0);
    EXPECT_EQ(info.PathDistanceFast + info.PathDistanceFeed + info.PathDistanceTotal, 0.0);
    EXPECT_EQ(info.MaxJointsPositionFast.Data, (std::array<double, 6>{}));
    EXPECT_EQ(info.LenJointsPositionFeed.Data, (std::array<double, 6>{}));
    EXPECT_EQ(info.MaxJointsVelocitiy.Data, (std::array<double, 6>{}));
    EXPECT_EQ(info.MaxTCPPositionFast.Data, (std::array<double, 3>{}));
    EXPECT_EQ(info.LenTCPPositionFeed.Data, (std::array<double, 3>{}));
    EXPECT_EQ(info.MaxTCPVelocityFast + info.MaxTCPVelocityFeed, 0.0);
    EXPECT_EQ(info.LineMaxTrespassedFast.Data, (Lines6{}));
    EXPECT_EQ(info.LineAccTrespassed.Data, (Lines6{}));
    EXPECT_EQ(info.ReachedAcc.Data, (std::array<double, 6>{}));
    EXPECT_EQ(info.AxisOutOfBounds, aoob_None);
    EXPECT_EQ(info.AxisOutOfBoundsAtLine, 0);
    EXPECT_EQ(info.AxisOutOfDynamics, aood_None);
    EXPECT_EQ(info.AxisOutOfDynamicsAtLine, 0);
    EXPECT_FALSE(info.FastExtentsOK || info.FeedExtentsOK || info.ReachedSpeedOK || info.ReachedAccOK);
    EXPECT_TRUE(info.FastOutOfBoundsAtAxis.isEmpty());
    EXPECT_TRUE(info.ReachedAccOutOfDynamicsAtAxis.isEmpty());
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtLine, 0);
    EXPECT_EQ(info.UseToolLengthOffsetLine, 0);
    EXPECT_EQ(info.WorkEstimatedTime, 0u);
    EXPECT_TRUE(info.ToolInfos.empty());
    EXPECT_EQ(info.ToolInfosCount, 0);
}

TEST(ToolPathInfo, InitClearsEveryField) {
    TCNCToolPathInfo info = Filled();
    ASSERT_EQ(info.ToolInfosCount, 1);
    info.Init();
    ExpectCleared(info);
}

TEST(ToolPathInfo, ToolInfosCountFollowsTheList) {
    TCNCToolPathInfo info;
    info.Init();
    for (int32_t id : {4, 9, 2}) {
        info.ToolInfosAdd({id, 1, 2, 3});
        EXPECT_EQ(info.ToolInfosCount, int32_t(info.ToolInfos.size()));
    }
    EXPECT_EQ(info.ToolInfos[1].ID, 9);
    info.ToolInfosInit();
    EXPECT_EQ(info.ToolInfosCount, 0);
    EXPECT_TRUE(info.ToolInfos.empty());
}

TEST(ToolPathInfo, NoHandleAnswersFalseAfterClearing) {
    TFakeCoreLibrary fake;
    TCNCToolPathInfo info = Filled();
    EXPECT_FALSE(info.UpdateInfoFields(nullptr, AllToolPathInfoFields));
    ExpectCleared(info);

    info = Filled();
    EXPECT_FALSE(info.UpdateInfoFields(nullptr, AllToolPathInfoFields & ~ToolPathInfoField(tpif_ClearAll)));
    EXPECT_EQ(info.ToolInfosCount, 1);
    EXPECT_EQ(info.WorkEstimatedTime, 8u);
    EXPECT_TRUE(fake.Calls.empty());
}

// The distances ask every tool from 0 to the library's last, sum what answers 0 and
// list the tools that ran a path.
TEST(ToolPathInfo, DistancesWalkEveryTool) {
    TFakeCoreLibrary fake;
    fake.ToolPathLength = [](int32_t tool, double& feed, double& fast) -> int32_t {
        switch (tool) {
        case 3:
            feed = 1500, fast = 500;
            return 0;
        case 7:
            feed = 250, fast = -250;
            return 0; // summed, not listed
        case 12:
            feed = 99999, fast = 99999;
            return 1; // unused: skipped
        case 9999:
            feed = 2000, fast = 0;
            return 0;
        default:
            feed = 0, fast = 0;
            return tool % 2; // used tools with no path
        }
    };
    TCNCToolPathInfo info = Filled();
    ASSERT_TRUE(info.UpdateInfoFields(fake.Handle, ToolPathInfoField(tpif_ToolPathDistances)));

    ASSERT_EQ(fake.Calls.size(), size_t(TNGCTools::MaxTools + 1));
    for (int32_t tool = 0; tool <= TNGCTools::MaxTools; ++tool) {
        const auto& call = fake.Calls[size_t(tool)];
        ASSERT_EQ(call.Name, "GetToolPathLength");
        ASSERT_EQ(call.Numbers.at(0), double(tool));
        ASSERT_EQ(call.Pointers.at(0), fake.Handle);
    }
    EXPECT_DOUBLE_EQ(info.PathDistanceFeed, 3.75);
    EXPECT_DOUBLE_EQ(info.PathDistanceFast, 0.25);
    EXPECT_DOUBLE_EQ(info.PathDistanceTotal, 4.0);
    ASSERT_EQ(info.ToolInfosCount, 2);
    ASSERT_EQ(info.ToolInfos.size(), 2u);
    const struct {
        int32_t id;
        double fast, feed, total;
    } tools[] = {{3, 0.5, 1.5, 2.0}, {9999, 0, 2, 2}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(info.ToolInfos[i].ID, tools[i].id);
        EXPECT_DOUBLE_EQ(info.ToolInfos[i].PathDistanceFast, tools[i].fast) << tools[i].id;
        EXPECT_DOUBLE_EQ(info.ToolInfos[i].PathDistanceFeed, tools[i].feed) << tools[i].id;
        EXPECT_DOUBLE_EQ(info.ToolInfos[i].PathDistanceTotal, tools[i].total) << tools[i].id;
    }
    // Fields not chosen keep their values.
    EXPECT_EQ(info.DynamicBlocks, 3);
    EXPECT_EQ(info.MaxTCPVelocityFast, 11);
    EXPECT_EQ(info.AxisOutOfBounds, aoob_Feed);
}

TEST(ToolPathInfo, DistancesFailingMidwayAreEmptied) {
    TFakeCoreLibrary fake;
    fake.ToolPathLength = [](int32_t tool, double& feed, double& fast) -> int32_t {
        if (tool == 20)
            throw std::runtime_error("library gone");
        feed = 1000, fast = 1000;
        return 0;
    };
    TCNCToolPathInfo info = Filled();
    EXPECT_FALSE(
        info.UpdateInfoFields(fake.Handle, AllToolPathInfoFields & ~ToolPathInfoField(tpif_ClearAll)));
    EXPECT_EQ(info.PathDistanceFast + info.PathDistanceFeed + info.PathDistanceTotal, 0.0);
    EXPECT_EQ(info.ToolInfosCount, 0);
    EXPECT_TRUE(info.ToolInfos.empty());
    EXPECT_EQ(fake.Calls.size(), 21u); // and nothing after
    EXPECT_EQ(info.DynamicBlocks, 3);
}

// Which exports each field set calls, in the order of the steps.
TEST(ToolPathInfo, FieldsChooseTheCalls) {
    using Names = std::vector<std::string>;
    const struct {
        TCNCToolPathInfoFields fields;
        Names calls;
    } cases[] = {
        {0, {}},
        {Set({tpif_ClearAll}), {}},
        {Set({tpif_DynamicBlocks}), {"GetExternalDataCmdCount"}},
        {Set({tpif_TCP}), {"GetReachedMaximum"}},
        {Set({tpif_Joints}), {"GetReachedMaximum"}},
        {Set({tpif_TCP, tpif_Joints, tpif_MaxTCPVelocityFastFeed}), {"GetReachedMaximum"}},
        {Set({tpif_MaxTCPVelocityFastFeed}), {}},
        {Set({tpif_Trespassed}), {"GetTrespassedBoundsInfo"}},
        {Set({tpif_TrespassedDyanmics}), {"GetTrespassedDynamicsInfo"}},
        {Set({tpif_TrespassedDyanmics, tpif_Trespassed, tpif_DynamicBlocks, tpif_Joints}),
         {"GetExternalDataCmdCount", "GetReachedMaximum", "GetTrespassedBoundsInfo",
          "GetTrespassedDynamicsInfo"}},
    };
    for (const auto& c : cases) {
        TFakeCoreLibrary fake;
        TCNCToolPathInfo info;
        info.Init();
        EXPECT_TRUE(info.UpdateInfoFields(fake.Handle, c.fields)) << int(c.fields);
        Names names;
        for (const auto& call : fake.Calls)
            names.push_back(call.Name);
        EXPECT_EQ(names, c.calls) << int(c.fields);
    }

    // Every field: the distances first, then the steps above.
    TFakeCoreLibrary fake;
    fake.Results["GetToolPathLength"] = 1; // every tool unused
    TCNCToolPathInfo info;
    EXPECT_TRUE(info.UpdateInfoFields(fake.Handle, AllToolPathInfoFields));
    ASSERT_EQ(fake.Calls.size(), size_t(TNGCTools::MaxTools + 1 + 4));
    EXPECT_EQ(fake.Calls[size_t(TNGCTools::MaxTools)].Name, "GetToolPathLength");
    EXPECT_EQ(fake.Calls[size_t(TNGCTools::MaxTools + 1)].Name, "GetExternalDataCmdCount");
    EXPECT_EQ(info.ToolInfosCount, 0);
}

// The fake answers output k of an export with k * 100 + axis index.
std::array<double, 6> Axes(int k, double scale) {
    std::array<double, 6> a{};
    for (int i = 0; i < 6; ++i)
        a[size_t(i)] = (k * 100.0 + i) / scale;
    return a;
}
std::array<double, 3> Cartesian(int k) {
    return {k / 10.0, (k * 100.0 + 1) / 1000, (k * 100.0 + 2) / 1000};
}

void ExpectNear(const std::array<double, 6>& a, const std::array<double, 6>& b, const char* what) {
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12) << what << " " << i;
}
void ExpectNear(const std::array<double, 3>& a, const std::array<double, 3>& b, const char* what) {
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12) << what << " " << i;
}

TEST(ToolPathInfo, ReachedMaximaInMillimetres) {
    TFakeCoreLibrary fake;
    fake.Result = 1; // no tool used
    fake.Results["GetReachedMaximum"] = 0;
    fake.Results["GetTrespassedBoundsInfo"] = 0;
    fake.Results["GetTrespassedDynamicsInfo"] = 0;
    fake.Results["GetExternalDataCmdCount"] = 7;
    TCNCToolPathInfo info = Filled();
    ASSERT_TRUE(
        info.UpdateInfoFields(fake.Handle, AllToolPathInfoFields & ~ToolPathInfoField(tpif_ClearAll)));

    EXPECT_EQ(info.DynamicBlocks, 7);
    EXPECT_EQ(info.PathDistanceTotal, 0.0);
    // Joints: feed max 1, min 2, velocity 3, acceleration 4, rapid max 5, min 6.
    ExpectNear(info.MaxJointsPositionFeed.Data, Axes(1, 1000), "max joints feed");
    ExpectNear(info.MinJointsPositionFeed.Data, Axes(2, 1000), "min joints feed");
    ExpectNear(info.MaxJointsPositionFast.Data, Axes(5, 1000), "max joints fast");
    ExpectNear(info.MinJointsPositionFast.Data, Axes(6, 1000), "min joints fast");
    for (double len : info.LenJointsPositionFeed.Data)
        EXPECT_NEAR(len, 0.1, 1e-12);
    for (double len : info.LenJointsPositionFast.Data)
        EXPECT_NEAR(len, 0.1, 1e-12);
    EXPECT_EQ(info.MaxJointsVelocitiy.Data, Axes(3, 1)); // unchanged
    ExpectNear(info.MaxJointsAcceleration.Data, Axes(4, 1000), "acceleration");
    // TCP: feed max 7, min 8, velocity 9; rapid max 10, min 11, velocity 12.
    ExpectNear(info.MaxTCPPositionFeed.Data, Cartesian(7), "max tcp feed");
    ExpectNear(info.MinTCPPositionFeed.Data, Cartesian(8), "min tcp feed");
    ExpectNear(info.MaxTCPPositionFast.Data, Cartesian(10), "max tcp fast");
    ExpectNear(info.MinTCPPositionFast.Data, Cartesian(11), "min tcp fast");
    ExpectNear(info.LenTCPPositionFeed.Data, {0.1, 0.1, 0.1}, "len tcp feed");
    ExpectNear(info.LenTCPPositionFast.Data, {0.1, 0.1, 0.1}, "len tcp fast");
    EXPECT_EQ(info.MaxTCPVelocityFeed, 900);
    EXPECT_EQ(info.MaxTCPVelocityFast, 1200);

    // Bounds: feed max 1xx, feed min 2xx, rapid max 3xx, rapid min 4xx.
    EXPECT_EQ(info.LineMaxTrespassedFeed.Data, (Lines6{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(info.LineMinTrespassedFeed.Data, (Lines6{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(info.LineMaxTrespassedFast.Data, (Lines6{300, 301, 302, 303, 304, 305}));
    EXPECT_EQ(info.LineMinTrespassedFast.Data, (Lines6{400, 401, 402, 403, 404, 405}));
    EXPECT_EQ(info.FastOutOfBoundsAtLine, 300);
    EXPECT_EQ(info.FeedOutOfBoundsAtLine, 100);
    EXPECT_EQ(info.AxisOutOfBounds, aoob_Feed);
    EXPECT_EQ(info.AxisOutOfBoundsAtLine, 100);
    // Dynamics: speed lines 1xx and values 2xx, acceleration lines 3xx and values 4xx,
    // all as the library gives them.
    EXPECT_EQ(info.LineSpeedTrespassed.Data, (Lines6{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(info.ReachedSpeed.Data, Axes(2, 1));
    EXPECT_EQ(info.LineAccTrespassed.Data, (Lines6{300, 301, 302, 303, 304, 305}));
    EXPECT_EQ(info.ReachedAcc.Data, Axes(4, 1));
    EXPECT_EQ(info.AxisOutOfDynamics, aood_Speed);
    EXPECT_EQ(info.AxisOutOfDynamicsAtLine, 100);
    EXPECT_EQ(info.ReachedAccOutOfDynamicsAtLine, 300);
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtAxis, QStringLiteral("X"));
    // What the statistics never read stays.
    EXPECT_EQ(info.WorkEstimatedTime, 8u);
    EXPECT_EQ(info.UseToolLengthOffsetLine, 7);
}

// TCP and joints share one call, but each fills only its own fields; the TCP
// velocities follow only with their own member.
TEST(ToolPathInfo, TcpAndJointsFillOnlyTheirOwn) {
    const struct {
        TCNCToolPathInfoFields fields;
        bool tcp, joints, velocities;
    } cases[] = {
        {Set({tpif_TCP}), true, false, false},
        {Set({tpif_TCP, tpif_MaxTCPVelocityFastFeed}), true, false, true},
        {Set({tpif_Joints}), false, true, false},
        {Set({tpif_Joints, tpif_MaxTCPVelocityFastFeed}), false, true, false},
    };
    for (const auto& c : cases) {
        TFakeCoreLibrary fake;
        TCNCToolPathInfo info = Filled();
        ASSERT_TRUE(info.UpdateInfoFields(fake.Handle, c.fields));
        SCOPED_TRACE(int(c.fields));
        EXPECT_EQ(info.MaxTCPPositionFast.Data[0], c.tcp ? 1.0 : 7.0);
        EXPECT_NEAR(info.LenTCPPositionFeed.Data[2], c.tcp ? 0.1 : 9.0, 1e-12);
        EXPECT_EQ(info.MaxJointsPositionFast.Data[1], c.joints ? 0.501 : 2.0);
        EXPECT_EQ(info.MaxJointsVelocitiy.Data[0], c.joints ? 300.0 : 1.0);
        EXPECT_EQ(info.MaxTCPVelocityFeed, c.velocities ? 900.0 : 11.0);
        EXPECT_EQ(info.MaxTCPVelocityFast, c.velocities ? 1200.0 : 11.0);
    }
}

// A failing call ends the update: what came before stays, nothing after runs.
TEST(ToolPathInfo, FailingCallEndsTheUpdate) {
    const struct {
        const char* failing;
        int calls; // after the distances
        bool tcpZeroed, bounds;
    } cases[] = {
        {"GetReachedMaximum", 2, true, false},
        {"GetTrespassedBoundsInfo", 3, false, false},
        {"GetTrespassedDynamicsInfo", 4, false, true},
    };
    for (const auto& c : cases) {
        TFakeCoreLibrary fake;
        fake.Results["GetToolPathLength"] = 1;
        fake.Results["GetExternalDataCmdCount"] = 7;
        fake.Results[c.failing] = -3;
        TCNCToolPathInfo info = Filled();
        const TCNCToolPathInfoFields all = AllToolPathInfoFields & ~ToolPathInfoField(tpif_ClearAll);
        EXPECT_FALSE(info.UpdateInfoFields(fake.Handle, all)) << c.failing;
        EXPECT_EQ(fake.Calls.size(), size_t(TNGCTools::MaxTools + 1 + c.calls)) << c.failing;
        EXPECT_EQ(fake.Calls.back().Name, c.failing);
        EXPECT_EQ(info.DynamicBlocks, 7) << c.failing;
        // The TCP extents are zeroed before their call; a failed call fills none.
        EXPECT_EQ(info.MaxTCPPositionFast.Data[0], c.tcpZeroed ? 0.0 : 1.0) << c.failing;
        EXPECT_EQ(info.MaxTCPVelocityFast, c.tcpZeroed ? 0.0 : 1200.0) << c.failing;
        EXPECT_EQ(info.MaxJointsVelocitiy.Data[0], c.tcpZeroed ? 1.0 : 300.0) << c.failing;
        EXPECT_EQ(info.LineMaxTrespassedFeed.X(), c.bounds ? 100 : 0) << c.failing;
        EXPECT_EQ(info.AxisOutOfBoundsAtLine, c.bounds ? 100 : 4) << c.failing;
        // The dynamics never arrived.
        EXPECT_EQ(info.LineAccTrespassed.Data, (Lines6{1, 1, 1, 1, 1, 1})) << c.failing;
        EXPECT_EQ(info.AxisOutOfDynamics, aood_Acceleration) << c.failing;
    }
}

// ---- our interpolator ----

// Machine: X, Y, Z at 6000 mm/min and 1000 mm/s²; X may not pass 20 mm, Y not -10 mm.
// Lines, from the start at 0, 0, 0 (lengths in mm, per tool):
//   3 G0 Z5      rapid  5, tool 1
//   4 G1 X10     feed  10, tool 1
//   5 G0 X30     rapid 20, tool 1, ends beyond X max
//   7 G1 Y-15    feed  15, tool 2, starts beyond X max, ends beyond Y min
//   8 G0 Z10     rapid  5, tool 2, runs beyond Y min
// A move is outside the limits when any point of it is, its start included.
// Tool 1: rapid 25, feed 10; tool 2: rapid 5, feed 15. Rapid segments span X 0..30,
// Y -15..0, Z 0..10; feed segments X 0..30, Y -15..0, Z 5..5.
const char* const HandProgram = "G21 G90 G17 G94\n"
                                "T1 M6\n"
                                "G0 Z5\n"
                                "G1 X10 F600\n"
                                "G0 X30\n"
                                "T2 M6\n"
                                "G1 Y-15\n"
                                "G0 Z10\n"
                                "M30\n";

void RunToEnd(TCNCInterpolatorHandle h, const std::vector<int32_t>& buffer) {
    for (const auto& [name, value] :
         {std::pair{"ForceMotionMode", -1}, std::pair{"EnablePreviewModeDesampling", 0},
          std::pair{"DesamplingMode", 0}, std::pair{"DisableSegmentsSampling", 1}})
        ASSERT_EQ(InterpolatorSetParam(h, QString::fromLatin1(name), value), 0) << name;
    TCNCAxesData start;
    ASSERT_EQ(InterpolatorSetInitialPosition(h, start), 0);
    ASSERT_EQ(InterpolatorLoadCanonArray(h, buffer), 0);
    ASSERT_EQ(InterpolatorSendCmd(h, 1), 0);
    ASSERT_EQ(InterpolatorSendCmd(h, 4, {1000}), 0);
    int32_t line = 0, code = 0, reserved = 0, time = 0, result = 1, samples = 0;
    TCNCAxesData p, v, a;
    TCNCCartesianData tcp;
    double tcpVelocity = 0;
    do {
        result = InterpolatorUpdate(h, 100000, line, code, reserved, time, p, v, a, tcp, tcpVelocity);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        ++samples;
        const bool motion = code == 1 || code == 2 || code == 3 || (code >= 5 && code <= 12) || code == 31;
        if (!motion && result == 1) {
            ASSERT_EQ(InterpolatorSendCmd(h, 5), 0) << code;
        }
    } while (result == 1 && samples < 100000);
    ASSERT_EQ(result, 0);
}

// Our interpolator with the machine above, tools 1 and 2 in the table, and the
// compiler linked to it.
class OurInterpolator : public ::testing::Test {
protected:
    void SetUp() override {
        FHandle = InterpolatorGetHandle();
        ASSERT_NE(FHandle, nullptr);
        ASSERT_EQ(LinkCompilerAndInterpolator(FHandle), 0);
        for (const char* axis : {"X", "Y", "Z"}) {
            const QString a = QString::fromLatin1(axis);
            const bool x = a == QLatin1String("X"), y = a == QLatin1String("Y");
            ASSERT_EQ(InterpolatorSetParam(FHandle, a + QStringLiteral("MaxVelocity"), 6000), 0);
            ASSERT_EQ(InterpolatorSetParam(FHandle, a + QStringLiteral("Acceleration"), 1000000), 0);
            ASSERT_EQ(InterpolatorSetParam(FHandle, a + QStringLiteral("MinLimit"), y ? -10000 : -100000), 0);
            ASSERT_EQ(InterpolatorSetParam(FHandle, a + QStringLiteral("MaxLimit"), x ? 20000 : 100000), 0);
        }
        ASSERT_EQ(InterpolatorAllParametersSet(FHandle), 0);
    }
    void TearDown() override {
        if (FHandle) {
            EXPECT_EQ(LinkCompilerAndInterpolator(nullptr), 0);
            EXPECT_EQ(InterpolatorFreeHandle(FHandle), 0);
        }
    }

    // Compiles the program in a fresh run folder and interpolates it to its end.
    void CompileAndRun(const char* Program) {
        const QString run = zctest::MakeSubDir(
            QStringLiteral("tool-path-info-") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        const QString macros = run + QStringLiteral("/macros/");
        ASSERT_TRUE(QDir().mkpath(macros));
        const QString program = run + QStringLiteral("/path.ngc");
        {
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(Program);
        }
        TNGCTools tools;
        for (int32_t id : {1, 2}) {
            const int32_t index = tools.Add();
            tools.SetToolID(index, id);
            tools.SetSlotID(index, id);
            tools.SetDiameter(index, 6);
        }
        const QString par = run + QStringLiteral("/board.par"), tol = run + QStringLiteral("/board.tol");
        ASSERT_TRUE(TNGCParameters().ExportValuesToFile(par));
        ASSERT_TRUE(tools.ExportValuesToFile(tol, 0, true));
        ASSERT_EQ(CompilerInit(par, tol, macros, QString(), QString(), 7u), 0);
        // The compiler keeps its options for the process: an earlier test may have left a
        // tool change macro switched on, and this program changes tools the built-in way.
        ASSERT_EQ(SetCompilerOptions({{QStringLiteral("enable_tool_change"), cokBoolean, 1},
                                      {QStringLiteral("enable_user_tool_change_subprogram"), cokBoolean, 0}}),
                  0);
        ASSERT_EQ(CompilerCompileFromFile(program, false, 0), 0);
        std::vector<int32_t> buffer;
        ASSERT_TRUE(CompilerGetCanonCmdBuffer(buffer));
        RunToEnd(FHandle, buffer);
    }

    TCNCInterpolatorHandle FHandle = nullptr;
};

TEST_F(OurInterpolator, ProgramWorkedByHand) {
    ASSERT_NO_FATAL_FAILURE(CompileAndRun(HandProgram));
    void* const h = FHandle;
    TCNCToolPathInfo info = Filled();
    ASSERT_TRUE(info.UpdateInfoFields(h, AllToolPathInfoFields));

    EXPECT_EQ(info.DynamicBlocks, 0);
    EXPECT_NEAR(info.PathDistanceFast, 30, 1e-6);
    EXPECT_NEAR(info.PathDistanceFeed, 25, 1e-6);
    EXPECT_NEAR(info.PathDistanceTotal, 55, 1e-6);
    ASSERT_EQ(info.ToolInfosCount, 2);
    const struct {
        int32_t id;
        double fast, feed;
    } perTool[] = {{1, 25, 10}, {2, 5, 15}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(info.ToolInfos[i].ID, perTool[i].id);
        EXPECT_NEAR(info.ToolInfos[i].PathDistanceFast, perTool[i].fast, 1e-6) << perTool[i].id;
        EXPECT_NEAR(info.ToolInfos[i].PathDistanceFeed, perTool[i].feed, 1e-6) << perTool[i].id;
        EXPECT_NEAR(info.ToolInfos[i].PathDistanceTotal, perTool[i].fast + perTool[i].feed, 1e-6);
    }

    const struct {
        const char* what;
        const TCNCCartesianData& tcp;
        const TCNCAxesData& joints;
        std::array<double, 3> expected;
    } extents[] = {
        {"max fast", info.MaxTCPPositionFast, info.MaxJointsPositionFast, {30, 0, 10}},
        {"min fast", info.MinTCPPositionFast, info.MinJointsPositionFast, {0, -15, 0}},
        {"len fast", info.LenTCPPositionFast, info.LenJointsPositionFast, {30, 15, 10}},
        {"max feed", info.MaxTCPPositionFeed, info.MaxJointsPositionFeed, {30, 0, 5}},
        {"min feed", info.MinTCPPositionFeed, info.MinJointsPositionFeed, {0, -15, 5}},
        {"len feed", info.LenTCPPositionFeed, info.LenJointsPositionFeed, {30, 15, 0}},
    };
    for (const auto& e : extents)
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(e.tcp.Data[i], e.expected[i], 1e-6) << e.what << " tcp " << i;
            EXPECT_NEAR(e.joints.Data[i], e.expected[i], 1e-6) << e.what << " joint " << i;
        }
    EXPECT_NEAR(info.MaxTCPVelocityFeed, 600, 1e-6);
    EXPECT_NEAR(info.MaxTCPVelocityFast, 6000, 1e-6);

    // Rapids: over X max at line 5, under Y min at 8; feeds: both at line 7, the
    // minimum side named first. The rapid comes first.
    EXPECT_EQ(info.LineMaxTrespassedFast.Data, (Lines6{5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(info.LineMinTrespassedFast.Data, (Lines6{0, 8, 0, 0, 0, 0}));
    EXPECT_EQ(info.LineMaxTrespassedFeed.Data, (Lines6{7, 0, 0, 0, 0, 0}));
    EXPECT_EQ(info.LineMinTrespassedFeed.Data, (Lines6{0, 7, 0, 0, 0, 0}));
    EXPECT_FALSE(info.FastExtentsOK);
    EXPECT_EQ(info.FastOutOfBoundsAtLine, 5);
    EXPECT_EQ(info.FastOutOfBoundsAtAxis, QStringLiteral("X"));
    EXPECT_FALSE(info.FeedExtentsOK);
    EXPECT_EQ(info.FeedOutOfBoundsAtLine, 7);
    EXPECT_EQ(info.FeedOutOfBoundsAtAxis, QStringLiteral("Y/X"));
    EXPECT_EQ(info.AxisOutOfBounds, aoob_Fast);
    EXPECT_EQ(info.AxisOutOfBoundsAtLine, 5);

    // 600 mm/min asks no axis for more than it has.
    EXPECT_TRUE(info.ReachedSpeedOK);
    EXPECT_TRUE(info.ReachedAccOK);
    EXPECT_EQ(info.AxisOutOfDynamics, aood_None);
    EXPECT_EQ(info.AxisOutOfDynamicsAtLine, 0);
}

// A feed of 9000 mm/min along X asks the axis for more than its 6000 at line 3, after
// one input wait that the board will answer: one dynamic block. Tool 0 runs the one
// 12 mm feed path; with no rapid, the rapid extents read 0.
TEST_F(OurInterpolator, FeedOverTheAxisVelocity) {
    ASSERT_NO_FATAL_FAILURE(CompileAndRun("G21 G90 G17 G94\n"
                                          "M66 P1 L0 Q0\n"
                                          "G1 X10 F9000\n"
                                          "G1 X12 F600\n"
                                          "M30\n"));
    TCNCToolPathInfo info;
    ASSERT_TRUE(info.UpdateInfoFields(FHandle, AllToolPathInfoFields));

    EXPECT_EQ(info.DynamicBlocks, 1);
    ASSERT_EQ(info.ToolInfosCount, 1);
    EXPECT_EQ(info.ToolInfos[0].ID, 0);
    EXPECT_NEAR(info.ToolInfos[0].PathDistanceFeed, 12, 1e-6);
    EXPECT_EQ(info.ToolInfos[0].PathDistanceFast, 0);
    EXPECT_NEAR(info.PathDistanceTotal, 12, 1e-6);
    EXPECT_NEAR(info.MaxTCPPositionFeed.X(), 12, 1e-6);
    EXPECT_NEAR(info.LenJointsPositionFeed.X(), 12, 1e-6);
    EXPECT_EQ(info.LenTCPPositionFast.Data, (std::array<double, 3>{}));
    EXPECT_EQ(info.MaxJointsPositionFast.Data, (std::array<double, 6>{}));
    EXPECT_TRUE(info.FastExtentsOK);
    EXPECT_TRUE(info.FeedExtentsOK);
    EXPECT_EQ(info.AxisOutOfBounds, aoob_None);

    EXPECT_EQ(info.LineSpeedTrespassed.Data, (Lines6{3, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(info.ReachedSpeed.X(), 9000, 1e-6);
    EXPECT_FALSE(info.ReachedSpeedOK);
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtLine, 3);
    EXPECT_EQ(info.ReachedSpeedOutOfDynamicsAtAxis, QStringLiteral("X"));
    EXPECT_TRUE(info.ReachedAccOK);
    EXPECT_EQ(info.AxisOutOfDynamics, aood_Speed);
    EXPECT_EQ(info.AxisOutOfDynamicsAtLine, 3);
    // The axis never went faster than it may.
    EXPECT_LE(info.MaxJointsVelocitiy.X(), 6000 + 1e-6);
}

} // namespace
