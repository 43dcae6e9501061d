// The 3D view's feed during a 3D scan: by machine state and scan phase, then by the scan
// mode, which tool the view draws (the library's probe, or the laser's scan probe with
// its beam), at which offsets, and what a failed read leaves.

#include "osDesktopSceneFeed.h"
#include "osExceptionUtils.h"
#include "osNGCTools.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A machine during a scan, whose every read the test sets; one read may raise.
class TScanMachine : public ISceneFeedMachine {
public:
    enum TRead { rdNone, rdScanMode, rdBeam, rdLaserOffset, rdToolID };

    TStateMachine StateMachine() const override { return State; }
    int32_t JointPosition(int Index) const override { return Joints.at(size_t(Index)); }
    int32_t Offset(int Index) const override { return Offsets.at(size_t(Index)); }
    int32_t ToolOffset(int Index) const override { return ToolOffsets.at(size_t(Index)); }
    int32_t ToolIDInUse() const override {
        Check(rdToolID);
        return ToolID;
    }
    const TNGCTools* Tools() const override { return Library; }
    bool ScanPhaseActive() const override { return PhaseActive; }
    int ScanMode() const override {
        Check(rdScanMode);
        return Mode;
    }
    int32_t ScanBeamHeight() const override {
        Check(rdBeam);
        return Beam;
    }
    int32_t ScanLaserOffset(int Index) const override {
        Check(rdLaserOffset);
        return LaserOffsets.at(size_t(Index));
    }

    TStateMachine State = smScan3D;
    bool PhaseActive = true;
    int Mode = 1;
    int32_t ToolID = 4;
    // Micrometres, as the board and the scan settings hold them.
    std::array<int32_t, 6> Joints{120000, 80500, -15000, 0, 0, 0};
    std::array<int32_t, 3> Offsets{10000, 20000, -30000};
    std::array<int32_t, 3> ToolOffsets{500, -250, 61000};
    std::array<int32_t, 3> LaserOffsets{-40500, 12000, -3250};
    int32_t Beam = 12345;
    const TNGCTools* Library = nullptr;
    TRead Raises = rdNone;

private:
    void Check(TRead Read) const {
        if (Read == Raises)
            throw EException(QStringLiteral("the scan activity cannot be read"));
    }
};

// What the view draws, as the feed leaves the records.
enum TDrawn : uint8_t {
    dnLibraryProbe, // the touch probe of the library, at the board's tool offsets
    dnDefaultTool,  // the generic tool, at the board's tool offsets
    dnScanProbe,    // the laser's probe with its beam, at the laser's offsets
    dnNoOffsets,    // the record as the view made it, no tool offsets
    dnFailed,       // a read raised: the generic tool, only the active origin
};

class SceneFeedScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tool 4: a touch probe of 2 mm and 50 mm.
        const int32_t probe = Tools.Add();
        Tools.SetToolID(probe, 4);
        Tools.SetToolType(probe, ngctty_Probe);
        Tools.SetDiameter(probe, 2);
        Tools.SetOffsetZ(probe, 50);
        Machine.Library = &Tools;
    }
    TNGCTools Tools;
    TScanMachine Machine;
};

TEST_F(SceneFeedScanTest, ToolAndOffsetsByStatePhaseAndMode) {
    using M = TScanMachine;
    // clang-format off
    const struct {
        const char* What;
        TStateMachine State;
        bool Phase;
        int Mode;
        int32_t ToolID;
        M::TRead Raises;
        TDrawn Drawn;
    } cases[] = {
        {"probe mapping scanning",           smScan3D,  true,  0, 4,  M::rdNone,        dnLibraryProbe},
        {"probe surface scanning",           smScan3D,  true,  1, 4,  M::rdNone,        dnLibraryProbe},
        {"probe surface between phases",     smIdle,    true,  1, 4,  M::rdNone,        dnLibraryProbe},
        {"a probe the library lacks",        smScan3D,  true,  1, 99, M::rdNone,        dnDefaultTool},
        {"no tool in the spindle",           smScan3D,  true,  0, 0,  M::rdNone,        dnDefaultTool},
        {"a mode below the probe ones",      smScan3D,  true,  -1, 4, M::rdNone,        dnLibraryProbe},
        {"laser mapping scanning",           smScan3D,  true,  2, 4,  M::rdNone,        dnScanProbe},
        {"laser surface scanning",           smScan3D,  true,  3, 4,  M::rdNone,        dnScanProbe},
        {"laser surface while idle",         smIdle,    true,  3, 4,  M::rdNone,        dnScanProbe},
        {"laser, the board jogging",         smJog,     true,  2, 4,  M::rdNone,        dnScanProbe},
        {"the board scanning, no phase yet", smScan3D,  false, 2, 4,  M::rdNone,        dnScanProbe},
        {"a mode past the laser ones",       smScan3D,  true,  4, 4,  M::rdNone,        dnNoOffsets},
        {"no phase: the laser is no tool",   smIdle,    false, 2, 4,  M::rdNone,        dnLibraryProbe},
        {"homing shows the generic tool",    smHoming,  true,  2, 4,  M::rdNone,        dnDefaultTool},
        {"the mode cannot be read",          smScan3D,  true,  2, 4,  M::rdScanMode,    dnFailed},
        {"the beam cannot be read",          smScan3D,  true,  3, 4,  M::rdBeam,        dnFailed},
        {"the laser offsets cannot be read", smIdle,    true,  2, 4,  M::rdLaserOffset, dnFailed},
        {"the probe cannot be read",         smScan3D,  true,  1, 4,  M::rdToolID,      dnFailed},
        {"a laser scan needs no tool",       smScan3D,  true,  2, 4,  M::rdToolID,      dnScanProbe},
    };
    // clang-format on
    const TGLSceneToolInfo fresh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Machine.State = c.State;
        Machine.PhaseActive = c.Phase;
        Machine.Mode = c.Mode;
        Machine.ToolID = c.ToolID;
        Machine.Raises = c.Raises;
        // Fresh records, as the view hands them.
        TGLSceneAxesPositions positions;
        TGLSceneToolInfo tool;
        FeedPositionsAndToolInfo(Machine, positions, tool);

        EXPECT_TRUE(tool.Visible);
        EXPECT_TRUE(positions.ToolVisible);
        EXPECT_DOUBLE_EQ(positions.OX, 10);
        EXPECT_DOUBLE_EQ(positions.OY, 20);
        EXPECT_DOUBLE_EQ(positions.OZ, -30);
        const std::array<double, 3> joints =
            c.Drawn == dnFailed ? std::array<double, 3>{} : std::array<double, 3>{120, 80.5, -15};
        EXPECT_EQ((std::array<double, 3>{positions.X, positions.Y, positions.Z}), joints);

        const std::array<double, 3> offsets = [&] {
            switch (c.Drawn) {
            case dnLibraryProbe:
            case dnDefaultTool:
                return std::array<double, 3>{0.5, -0.25, 61};
            case dnScanProbe:
                return std::array<double, 3>{-40.5, 12, -3.25};
            default:
                return std::array<double, 3>{};
            }
        }();
        EXPECT_EQ((std::array<double, 3>{positions.TX, positions.TY, positions.TZ}), offsets);

        EXPECT_EQ(tool.Mode, c.Drawn == dnScanProbe ? sctm_ScanAnalog : sctm_UseInfo);
        EXPECT_FLOAT_EQ(tool.LaserBeamHeight, c.Drawn == dnScanProbe ? 12.345f : 0);
        switch (c.Drawn) {
        case dnLibraryProbe:
            EXPECT_EQ(tool.Info.ToolType, ngctty_Probe);
            EXPECT_DOUBLE_EQ(tool.Info.Diameter, 2);
            EXPECT_DOUBLE_EQ(tool.Info.OffsetZ, 50);
            break;
        case dnDefaultTool:
        case dnFailed:
            EXPECT_EQ(tool.Info.ToolType, ngctty_Generic);
            EXPECT_DOUBLE_EQ(tool.Info.Diameter, 1.5);
            EXPECT_DOUBLE_EQ(tool.Info.OffsetZ, 30);
            break;
        case dnScanProbe:
        case dnNoOffsets:
            // The scan probe draws no tool of the library: the record stays as it came.
            EXPECT_EQ(tool.Info.ToolType, fresh.Info.ToolType);
            EXPECT_DOUBLE_EQ(tool.Info.Diameter, fresh.Info.Diameter);
            EXPECT_DOUBLE_EQ(tool.Info.OffsetZ, fresh.Info.OffsetZ);
            break;
        }
    }
}

TEST_F(SceneFeedScanTest, BeamFollowsTheLaserReading) {
    Machine.Mode = 3;
    // clang-format off
    const struct {
        int32_t Beam;
        float Expected;
    } cases[] = {{0, 0}, {1, 0.001f}, {25000, 25}, {187654, 187.654f}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Beam);
        Machine.Beam = c.Beam;
        TGLSceneAxesPositions positions;
        TGLSceneToolInfo tool;
        FeedPositionsAndToolInfo(Machine, positions, tool);
        EXPECT_FLOAT_EQ(tool.LaserBeamHeight, c.Expected);
    }
    // A new reading is a new answer: the view moves the beam.
    TGLSceneAxesPositions p1, p2;
    TGLSceneToolInfo t1, t2;
    Machine.Beam = 1000;
    FeedPositionsAndToolInfo(Machine, p1, t1);
    Machine.Beam = 1001;
    FeedPositionsAndToolInfo(Machine, p2, t2);
    EXPECT_FALSE(t1.IsEqualTo(t2));
    EXPECT_TRUE(p1.IsEqualTo(p2));
}

} // namespace
