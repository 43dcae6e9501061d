// The desktop's answers to the 3D view: the kinematics from the board settings and the
// tool it is given in each machine state.

#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osDesktopGLScene.h"
#include "osGLSceneFrame.h"
#include "osNGCTools.h"

#include <gtest/gtest.h>

namespace {

// Each setting goes in by its name, so every check below can be traced to one row of this table.
TEST(DesktopGLScene, KinematicsComeFromTheBoardSettingsInMillimetres) {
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
    // RTCP parameters 0 to 5 get 10, 20, ... 60, so each offset value shows which index it came
    // from.
    for (int i = 0; i < 6; ++i)
        settings.SetRTCPParameters(i, 10.0 * (i + 1));

    // The lambda answers each origin query with 1000 per axis ID plus 250 per coordinate, in
    // micrometres: axis 4, coordinate 1 gives 4000 + 250 = 4250, expected as 4.25 mm.
    const TGLSceneKinematicsInfo info = BuildGLSceneKinematicsInfo(
        settings, [](int AxisID, int Coordinate) { return 1000.0 * AxisID + 250.0 * Coordinate; });
    EXPECT_EQ(info.Model, gskm_RotaryTableAC);
    // Axis type 1 enables X; type 0 leaves Y off.
    EXPECT_TRUE(info.XAxisEnabled);
    EXPECT_FALSE(info.YAxisEnabled);
    // Gantry slaves (types 5 and 6) are no rotary axes of their own.
    EXPECT_FALSE(info.AAxisEnabled);
    // Type 4 makes B a rotary table, the only rotary axis enabled here.
    EXPECT_TRUE(info.BAxisEnabled);
    EXPECT_FALSE(info.CAxisEnabled);
    EXPECT_EQ(info.AAxisType, gsat_Gantry_1);
    EXPECT_EQ(info.BAxisType, gsat_RotaryTable);
    EXPECT_TRUE(info.AAxisConvention);
    // A's convention 1 reads as true, while C's 0x100 reads as false.
    EXPECT_FALSE(info.CAxisConvention);
    EXPECT_EQ(info.AAxisOriginMode, gsao_WCS2);
    EXPECT_EQ(info.BAxisParallelTo, 1);
    EXPECT_EQ(info.CAxisParallelTo, 2);
    // Origins of axes 4, 5, 6 from micrometres.
    EXPECT_DOUBLE_EQ(info.AAxisOriginX, 4.0);
    EXPECT_DOUBLE_EQ(info.AAxisOriginY, 4.25);
    // Axis 5, coordinate 2: 5000 + 2 * 250 = 5500 micrometres, so 5.5 mm.
    EXPECT_DOUBLE_EQ(info.BAxisOriginZ, 5.5);
    EXPECT_DOUBLE_EQ(info.CAxisOriginX, 6.0);
    // One offset triple serves as D and H; J from the last three.
    EXPECT_EQ(info.D, QVector4D(10, 20, 30, 0));
    EXPECT_EQ(info.H, info.D);
    // Parameters 3 to 5 (40, 50, 60) fill J.
    EXPECT_EQ(info.J, QVector4D(40, 50, 60, 0));
}

// Every listed state is mapped, and a value outside the enum (200) falls back to the default tool.
TEST(DesktopGLScene, ToolSourceFollowsTheMachineState) {
    // clang-format off
    const struct {
        TStateMachine State;
        TGLSceneToolSource Source;
    } cases[] = {
        {smDisconnected, gsts_DefaultTool}, {smSimulator, gsts_LibraryTool}, {smInit, gsts_DefaultTool},
        {smInitFieldBus, gsts_DefaultTool}, {smAlarm, gsts_LibraryTool}, {smIdle, gsts_LibraryTool},
        {smHoming, gsts_DefaultTool}, {smJog, gsts_LibraryTool}, {smRun, gsts_LibraryTool},
        {smPause, gsts_LibraryTool}, {smLimit, gsts_LibraryTool}, {smMeasureTool, gsts_DefaultTool},
        {smScan3D, gsts_LibraryTool}, {smSafetyIdle, gsts_LibraryTool}, {smChangeTool, gsts_DefaultTool},
        {smSafety, gsts_LibraryTool}, {smWaitMainPower, gsts_DefaultTool}, {smRetract, gsts_LibraryTool},
        {TStateMachine(200), gsts_DefaultTool},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A failing case is reported by the state's number.
        SCOPED_TRACE(int(c.State));
        EXPECT_EQ(GLSceneToolSourceOf(c.State), c.Source);
    }
}

// Two library tools: ID 7 with a length of 42, and ID 8 whose OffsetZ is 0.
TEST(DesktopGLScene, LibraryToolOrTheDefaultOne) {
    TNGCTools tools;
    const int32_t drill = tools.Add();
    tools.SetToolID(drill, 7);
    tools.SetToolType(drill, ngctty_Drill);
    tools.SetDiameter(drill, 6);
    tools.SetOffsetZ(drill, 42);
    const int32_t noLength = tools.Add();
    tools.SetToolID(noLength, 8);
    tools.SetToolType(noLength, ngctty_FlatEndMill);
    tools.SetDiameter(noLength, 3);
    tools.SetOffsetZ(noLength, 0);

    const struct {
        const char* What;
        int32_t ToolID;
        TNGCToolType Type;
        double Diameter;
        double Length;
    } cases[] = {
        {"a known tool", 7, ngctty_Drill, 6, 42},
        {"a tool without a length is drawn 30 long", 8, ngctty_FlatEndMill, 3, 30},
        {"no tool in the spindle", 0, ngctty_Generic, 1.5, 30},
        {"a tool the library does not know", 99, ngctty_Generic, 1.5, 30},
    };
    // A zero length, tool ID 0 and an ID the library lacks all give length 30; the last two also
    // get a generic tool of diameter 1.5, while a known tool keeps its own type and diameter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TGLSceneToolInfo info;
        SetGLSceneLibraryTool(info, c.ToolID, &tools);
        // The tool is visible in every case, whether it comes from the library or is the default.
        EXPECT_TRUE(info.Visible);
        EXPECT_EQ(info.Info.ToolType, c.Type);
        EXPECT_DOUBLE_EQ(info.Info.Diameter, c.Diameter);
        EXPECT_DOUBLE_EQ(info.Info.OffsetZ, c.Length);
    }
    // The library keeps its own zero length.
    EXPECT_EQ(tools.GetOffsetZ(noLength), 0);
}

// CompileBegin clears the frame's extents and hides them; CompileEnd fills them from the feed
// moves' TCP minima and maxima and restores the visibility they had before.
TEST(DesktopGLScene, WorkExtentsGoAroundACompilationAndComeBackFromItsPath) {
    TGLSceneFrame frame;
    TDesktopGLScene scene(nullptr, &frame);
    frame.SetWorkExtentsMaxX(10);
    frame.SetWorkExtentsVisible(true);
    ASSERT_TRUE(frame.WorkExtentsVisible());

    scene.CompileBegin();
    EXPECT_FALSE(frame.WorkExtentsAvailable());
    EXPECT_FALSE(frame.WorkExtentsVisible());
    EXPECT_EQ(frame.WorkExtentsMaxX(), 0);
    // The begin step leaves the frame's update counter at zero.
    EXPECT_EQ(frame.UpdateCount(), 0);

    TCNCToolPathInfo info;
    // Only the feed positions are set; the extents checked below come straight from them.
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
    // A second compilation with the extents hidden shows that the earlier visibility is restored,
    // not forced on.
    scene.CompileBegin();
    scene.CompileEnd(info);
    EXPECT_FALSE(frame.WorkExtentsVisible());
}

} // namespace
