// The desktop's answers to the 3D view, without a board: the kinematics from the board
// settings, the positions and tool it is given in each machine state (and when reading
// the machine fails), the work extents around a compilation, and what reaches the
// position log from the view's feed and from the refresh tick.

#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osDesktopSceneFeed.h"
#include "osExceptionUtils.h"
#include "osGLSceneFrame.h"
#include "osIPositionSink.h"
#include "osNGCTools.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// A machine whose every read the test sets, and any of whose reads may raise.
class TTableMachine : public ISceneFeedMachine {
public:
    enum TRead { rdNone, rdState, rdJoint, rdToolID, rdOffset };

    TStateMachine StateMachine() const override {
        Check(rdState);
        return State;
    }
    int32_t JointPosition(int Index) const override {
        Check(rdJoint);
        return Joints.at(size_t(Index));
    }
    int32_t Offset(int Index) const override {
        Check(rdOffset);
        return Offsets.at(size_t(Index));
    }
    int32_t ToolOffset(int Index) const override { return ToolOffsets.at(size_t(Index)); }
    int32_t ToolIDInUse() const override {
        Check(rdToolID);
        return ToolID;
    }
    const TNGCTools* Tools() const override { return Library; }
    bool ScanPhaseActive() const override { return Scanning; }

    TStateMachine State = smIdle;
    // Micrometres (degrees x 1000 for A, B, C), as the board reports them.
    std::array<int32_t, 6> Joints{12500, -3000, 0, 45000, 10000, 90000};
    std::array<int32_t, 3> Offsets{100000, 200000, -5000};
    std::array<int32_t, 3> ToolOffsets{1000, 2000, 42000};
    int32_t ToolID = 0;
    const TNGCTools* Library = nullptr;
    bool Scanning = false;
    TRead Raises = rdNone;

private:
    void Check(TRead Read) const {
        if (Read == Raises)
            throw EException(QStringLiteral("the monitor is gone"));
    }
};

// What the position log was handed.
class TRecordingSink : public IPositionSink {
public:
    void SetJoints(double X, double Y, double Z, double A, double B, double C) override {
        Calls.push_back({X, Y, Z, A, B, C});
    }
    std::vector<std::array<double, 6>> Calls;
};

// A drill 7 (6 x 42) and a flat end mill 8 without a length.
class SceneFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        const int32_t drill = Tools.Add();
        Tools.SetToolID(drill, 7);
        Tools.SetToolType(drill, ngctty_Drill);
        Tools.SetDiameter(drill, 6);
        Tools.SetOffsetZ(drill, 42);
        const int32_t noLength = Tools.Add();
        Tools.SetToolID(noLength, 8);
        Tools.SetToolType(noLength, ngctty_FlatEndMill);
        Tools.SetDiameter(noLength, 3);
        Tools.SetOffsetZ(noLength, 0);
        Machine.Library = &Tools;
    }
    // A feed without a view or manager, reading Machine and handing to the returned sink.
    TRecordingSink* FeedWithSink(TDesktopSceneFeed& Feed) {
        auto sink = std::make_unique<TRecordingSink>();
        TRecordingSink* raw = sink.get();
        Feed.SetMachine(&Machine);
        Feed.SetPositionSink(std::move(sink));
        return raw;
    }
    TNGCTools Tools;
    TTableMachine Machine;
};

TEST(SceneFeedKinematics, ComeFromTheBoardSettingsInMillimetres) {
    TControllerSettings settings;
    // clang-format off
    const struct {
        const char* Name;
        int32_t Value;
    } values[] = {
        {"KinematicsModel", 0x102}, // only the low byte counts
        {"XAxisType", 1}, {"YAxisType", 0}, {"ZAxisType", 1},
        {"AAxisType", 5}, {"BAxisType", 4}, {"CAxisType", 6},
        {"AAxisConvention", 1}, {"BAxisConvention", 0}, {"CAxisConvention", 0x100},
        {"AAxisOriginMode", 2}, {"BParallelTo", 1}, {"CParallelTo", 2},
    };
    // clang-format on
    for (const auto& v : values)
        settings.SetValueByName(std::string_view(v.Name), v.Value);
    for (int i = 0; i < 6; ++i)
        settings.SetRTCPParameters(i, 10.0 * (i + 1));

    const TGLSceneKinematicsInfo info = BuildGLSceneKinematicsInfo(
        settings, [](int AxisID, int Coordinate) { return 1000.0 * AxisID + 250.0 * Coordinate; });
    EXPECT_EQ(info.Model, gskm_RotaryTableAC);
    EXPECT_TRUE(info.XAxisEnabled);
    EXPECT_FALSE(info.YAxisEnabled);
    // Gantry slaves (types 5 and 6) are no rotary axes of their own.
    EXPECT_FALSE(info.AAxisEnabled);
    EXPECT_TRUE(info.BAxisEnabled);
    EXPECT_FALSE(info.CAxisEnabled);
    EXPECT_EQ(info.AAxisType, gsat_Gantry_1);
    EXPECT_EQ(info.BAxisType, gsat_RotaryTable);
    EXPECT_TRUE(info.AAxisConvention);
    EXPECT_FALSE(info.CAxisConvention);
    EXPECT_EQ(info.AAxisOriginMode, gsao_WCS2);
    EXPECT_EQ(info.BAxisParallelTo, 1);
    EXPECT_EQ(info.CAxisParallelTo, 2);
    // Origins of axes 4, 5, 6 from micrometres.
    EXPECT_DOUBLE_EQ(info.AAxisOriginX, 4.0);
    EXPECT_DOUBLE_EQ(info.AAxisOriginY, 4.25);
    EXPECT_DOUBLE_EQ(info.BAxisOriginZ, 5.5);
    EXPECT_DOUBLE_EQ(info.CAxisOriginX, 6.0);
    // One offset triple serves as D and H; J from the last three.
    EXPECT_EQ(info.D, QVector4D(10, 20, 30, 0));
    EXPECT_EQ(info.H, info.D);
    EXPECT_EQ(info.J, QVector4D(40, 50, 60, 0));
}

TEST(SceneFeedSource, FollowsTheMachineStateAndTheScanPhase) {
    // clang-format off
    const struct {
        TStateMachine State;
        TSceneFeedSource Resting;  // no scan phase
        TSceneFeedSource Scanning; // a scan phase under way
    } cases[] = {
        {smDisconnected,  sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smSimulator,     sfs_BoardLibraryTool, sfs_Scan},
        {smInit,          sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smInitFieldBus,  sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smAlarm,         sfs_BoardLibraryTool, sfs_Scan},
        {smIdle,          sfs_BoardLibraryTool, sfs_Scan},
        {smHoming,        sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smJog,           sfs_BoardLibraryTool, sfs_Scan},
        {smRun,           sfs_BoardLibraryTool, sfs_Scan},
        {smPause,         sfs_BoardLibraryTool, sfs_Scan},
        {smLimit,         sfs_BoardLibraryTool, sfs_Scan},
        {smMeasureTool,   sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smScan3D,        sfs_Scan,             sfs_Scan},
        {smSafetyIdle,    sfs_BoardLibraryTool, sfs_Scan},
        {smChangeTool,    sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smSafety,        sfs_BoardLibraryTool, sfs_Scan},
        {smWaitMainPower, sfs_BoardDefaultTool, sfs_BoardDefaultTool},
        {smRetract,       sfs_BoardLibraryTool, sfs_Scan},
        {TStateMachine(200), sfs_BoardDefaultTool, sfs_BoardDefaultTool},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.State));
        EXPECT_EQ(SceneFeedSourceOf(c.State, false), c.Resting);
        EXPECT_EQ(SceneFeedSourceOf(c.State, true), c.Scanning);
    }
}

TEST_F(SceneFeedTest, PositionsAndToolByStateToolAndFailure) {
    // clang-format off
    const struct {
        const char* What;
        TStateMachine State;
        int32_t ToolID;
        TTableMachine::TRead Raises;
        TNGCToolType Type;
        double Diameter;
        double Length;
        bool BoardPositions; // else all zero but the active origin
    } cases[] = {
        {"a known tool",                      smIdle,         7,  TTableMachine::rdNone,   ngctty_Drill,       6,   42, true},
        {"a tool of length 0 is drawn 30",    smRun,          8,  TTableMachine::rdNone,   ngctty_FlatEndMill, 3,   30, true},
        {"a tool the library does not know",  smJog,          99, TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"no tool in the spindle",            smIdle,         0,  TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"homing shows the default tool",     smHoming,       7,  TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"changing tools too",                smChangeTool,   7,  TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"measuring too",                     smMeasureTool,  7,  TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"disconnected: last joints",         smDisconnected, 7,  TTableMachine::rdNone,   ngctty_Generic,     1.5, 30, true},
        {"a scan without its activity",       smScan3D,       7,  TTableMachine::rdNone,   ngctty_Drill,       6,   42, true},
        {"the state cannot be read",          smIdle,         7,  TTableMachine::rdState,  ngctty_Generic,     1.5, 30, false},
        {"the joints cannot be read",         smIdle,         7,  TTableMachine::rdJoint,  ngctty_Generic,     1.5, 30, false},
        {"the tool fails after the joints",   smIdle,         7,  TTableMachine::rdToolID, ngctty_Generic,     1.5, 30, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Machine.State = c.State;
        Machine.ToolID = c.ToolID;
        Machine.Raises = c.Raises;
        TDesktopSceneFeed feed(nullptr, nullptr);
        TRecordingSink* sink = FeedWithSink(feed);
        // Records as the view hands them: left over from its last answer.
        TGLSceneAxesPositions positions;
        positions.X = positions.TZ = 777;
        TGLSceneToolInfo tool;
        tool.Info.Diameter = 777;
        tool.Mode = sctm_ScanAnalog;
        feed.OnUpdatePositionsAndToolInfo(nullptr, positions, tool);

        EXPECT_TRUE(tool.Visible);
        EXPECT_EQ(tool.Info.ToolType, c.Type);
        EXPECT_DOUBLE_EQ(tool.Info.Diameter, c.Diameter);
        EXPECT_DOUBLE_EQ(tool.Info.OffsetZ, c.Length);
        EXPECT_TRUE(positions.ToolVisible);
        // The active origin is there in every case, from micrometres.
        EXPECT_DOUBLE_EQ(positions.OX, 100);
        EXPECT_DOUBLE_EQ(positions.OY, 200);
        EXPECT_DOUBLE_EQ(positions.OZ, -5);
        const std::array<double, 6> joints =
            c.BoardPositions ? std::array<double, 6>{12.5, -3, 0, 45, 10, 90} : std::array<double, 6>{};
        EXPECT_EQ((std::array<double, 6>{positions.X, positions.Y, positions.Z, positions.A, positions.B,
                                         positions.C}),
                  joints);
        EXPECT_DOUBLE_EQ(positions.TZ, c.BoardPositions ? 42 : 0);
        if (!c.BoardPositions) {
            EXPECT_EQ(tool.Mode, TGLSceneToolInfo().Mode) << "the tool record starts afresh";
        }
        // The same joints go to the position log, also after a failure.
        ASSERT_EQ(sink->Calls.size(), 1u);
        EXPECT_EQ(sink->Calls[0], joints);
    }
    // The library keeps its own zero length.
    EXPECT_EQ(Tools.GetOffsetZ(Tools.GetToolIndex(8)), 0);
}

TEST_F(SceneFeedTest, WithoutAnyMonitorTheOriginStaysAtZero) {
    Machine.Raises = TTableMachine::rdOffset;
    TGLSceneAxesPositions positions;
    TGLSceneToolInfo tool;
    FeedPositionsAndToolInfo(Machine, positions, tool);
    EXPECT_EQ(positions.OX, 0);
    EXPECT_EQ(positions.OZ, 0);
    EXPECT_EQ(positions.X, 0);
    EXPECT_TRUE(positions.ToolVisible);
    EXPECT_EQ(tool.Info.ToolType, ngctty_Generic);
    EXPECT_DOUBLE_EQ(tool.Info.OffsetZ, 30);
}

TEST_F(SceneFeedTest, RefreshTickFeedsTheLogWhileTheViewIsHidden) {
    TGLSceneFrame view; // made hidden, its timer off
    TDesktopSceneFeed feed(nullptr, &view);
    TRecordingSink* sink = FeedWithSink(feed);
    feed.UpdatePositionLog();
    ASSERT_EQ(sink->Calls.size(), 1u);
    EXPECT_EQ(sink->Calls[0], (std::array<double, 6>{12.5, -3, 0, 45, 10, 90}));

    // The next tick takes what the board reports then.
    Machine.Joints[4] = -2500;
    feed.UpdatePositionLog();
    ASSERT_EQ(sink->Calls.size(), 2u);
    EXPECT_EQ(sink->Calls[1][4], -2.5);

    // A failed read hands nothing rather than zeros.
    Machine.Raises = TTableMachine::rdJoint;
    feed.UpdatePositionLog();
    feed.UpdatePositionLog();
    EXPECT_EQ(sink->Calls.size(), 2u);
}

TEST(SceneFeedWorkExtents, GoAroundACompilationAndComeBackFromItsPath) {
    TGLSceneFrame frame;
    TDesktopSceneFeed scene(nullptr, &frame);
    frame.SetWorkExtentsMaxX(10);
    frame.SetWorkExtentsVisible(true);
    ASSERT_TRUE(frame.WorkExtentsVisible());

    scene.CompileBegin();
    EXPECT_FALSE(frame.WorkExtentsAvailable());
    EXPECT_FALSE(frame.WorkExtentsVisible());
    EXPECT_EQ(frame.WorkExtentsMaxX(), 0);
    EXPECT_EQ(frame.UpdateCount(), 0);

    TCNCToolPathInfo info;
    info.MinTCPPositionFeed.X() = -5;
    info.MinTCPPositionFeed.Y() = 1;
    info.MinTCPPositionFeed.Z() = -12;
    info.MaxTCPPositionFeed.X() = 40;
    info.MaxTCPPositionFeed.Y() = 30;
    info.MaxTCPPositionFeed.Z() = 2;
    scene.CompileEnd(info);
    EXPECT_EQ(frame.WorkExtentsMinX(), -5);
    EXPECT_EQ(frame.WorkExtentsMinZ(), -12);
    EXPECT_EQ(frame.WorkExtentsMaxY(), 30);
    EXPECT_EQ(frame.WorkExtentsMaxZ(), 2);
    EXPECT_TRUE(frame.WorkExtentsVisible()) << "the visibility it had before";

    // Hidden before: hidden after.
    frame.SetWorkExtentsVisible(false);
    scene.CompileBegin();
    scene.CompileEnd(info);
    EXPECT_FALSE(frame.WorkExtentsVisible());
}

TEST(SceneFeedView, AttachedFeedAnswersTheViewAndDetachesBeforeTheViewGoes) {
    TTableMachine machine;
    auto view = std::make_unique<TGLSceneFrame>();
    TDesktopSceneFeed feed(nullptr, view.get());
    feed.SetMachine(&machine);
    feed.AttachToView();
    view->UpdatePositions(true);
    EXPECT_DOUBLE_EQ(view->Positions().X, 12.5);
    EXPECT_DOUBLE_EQ(view->Positions().C, 90);
    feed.DetachFromView();
    EXPECT_FALSE(view->OnUpdatePositionsAndToolInfo());
    // The feed outlives the view without touching it.
    view.reset();
}

} // namespace
