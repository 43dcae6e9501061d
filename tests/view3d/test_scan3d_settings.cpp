// The scan settings: board parameters into the scan manager, the resolutions in use, the
// expected number of points and its budget, the area box, the mode setter and the memento.

#include "test_scan3d_activity_fixture.h"

#include "osXMLMemento.h"

#include <cmath>

namespace {

using Scan3DSettings = Scan3DActivityFixture;

// The travel time of one line as the rule reads, one feed step at a time.
double StepwiseTravelTime(double D, double F, double a) {
    // The feed starts at F in mm/min. v / 60 is the speed in mm/s, and (v / 60)^2 / a is the
    // length of one ramp up plus one ramp down at acceleration a in mm/s^2.
    double v = F;
    if (F > 0 && a > 0) {
        for (;;) {
            // The line is long enough once D exceeds both ramps. Otherwise the feed drops by 1,
            // and the loop stops as soon as it is no longer above 15, so from any larger F the
            // floor is 15, which is where D = 0 and a negative D end.
            if (D > (v / 60) * (v / 60) / a)
                break;
            v -= 1;
            if (!(v > 15))
                break;
        }
    }
    // A zero acceleration gives 0 here. v is 0 only when F was 0 and the loop was skipped. A
    // negative acceleration also skipped the loop and goes on to the formula with F unchanged.
    if (a == 0 || v == 0)
        return 0;
    // The time is two ramps of (v / 60) / a seconds each, plus the rest of D at full speed. For D
    // = 7, F = 1000, a = 500 the ramps take 0.5556 mm, so the time is 2000 / 30000 + 6.4444 /
    // 16.667 = 0.0667 + 0.3867 = 0.4533 s.
    return 2 * v / (60 * a) + (D - (v / 60) * (v / 60) / a) / (v / 60);
}

// LineTravelTime must agree with the stepwise helper to 1e-9 across ramps that fit, lowered feeds,
// the floor of 15, and zero, negative and tiny inputs.
TEST(Scan3DLineTravelTime, MatchesTheStepwiseRule) {
    // clang-format off
    const struct { double D, F, a; } cases[] = {
        {7,      1000,  500},  // ramps fit at the full feed
        {7,      30000, 100},  // the feed comes down until the ramps fit
        {0.5,    3000,  10},   // down to the minimum
        {100,    15,    50},
        {10,     16,    0.001},
        {0,      1000,  100},  // no distance: down to the minimum
        {-7,     1000,  100},  // a negative distance gives a negative time
        {7,      1000,  0},    // no acceleration: 0
        {7,      1000,  -5},   // the feed is not lowered
        {250,    99999, 3.7},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.D << " mm at " << c.F << " with " << c.a);
        EXPECT_NEAR(TScan3DActivityManager::LineTravelTime(c.D, c.F, c.a), StepwiseTravelTime(c.D, c.F, c.a),
                    1e-9);
    }
    // A huge feed is lowered without a step per unit.
    const double huge = TScan3DActivityManager::LineTravelTime(7, 2e9, 100);
    // The helper is not run here, since it would lower 2e9 by one unit per pass; only a finite,
    // positive time is required.
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GT(huge, 0);
}

// In mode 3 the scan axis takes the distance the feed covers in 4 ms, feed / 15 um: 1500 / 15 =
// 100, 3000 / 15 = 200, and 22 / 15 = 1.47 rounds to 1. The cross axis keeps its memory value.
// Modes 1 and 2 take both memory values, and in mode 0 a memory value below 1 becomes 500.
TEST_F(Scan3DSettings, ResolutionsInUse) {
    // clang-format off
    const struct { int8_t Mode; int8_t Axis; int32_t Feed; int32_t MemX, MemY; int32_t X, Y; } cases[] = {
        {3, 0, 1500, 400, 300, 100, 300}, // 1500 mm/min covers 0.1 mm in 4 ms
        {3, 1, 1500, 400, 300, 400, 100},
        {3, 0, 10,   400, 300, 1,   300}, // the feed is taken as at least 15
        {3, 0, 3000, 400, 300, 200, 300},
        {3, 0, 22,   400, 300, 1,   300}, // 1.47 rounds to 1
        {3, 2, 1500, 400, 300, 111, 222}, // another axis changes neither
        {1, 0, 1500, 400, 300, 400, 300},
        {2, 1, 1500, 400, 300, 400, 300},
        {0, 0, 1500, 0,   -3,  500, 500}, // a step below 1 becomes 500
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << int(c.Mode) << " axis " << int(c.Axis) << " feed " << c.Feed);
        // Each case gets a fresh fixture, made ready, because the mode setter acts only in the
        // ready phase, as the mode test below shows.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeReady());
        Manager->SetScanMode(c.Mode);
        TScan3DManager& m = *Manager->ScanManager();
        m.ScanAxis = c.Axis;
        m.ScanFeedInScanning = c.Feed;
        // No rule writes these values, so a case that leaves both resolutions alone, such as scan
        // axis 2 in mode 3, reads back 111 and 222.
        m.ScanResolutionX = 111;
        m.ScanResolutionY = 222;
        Manager->SetScanResolutionXMemory(c.MemX);
        Manager->SetScanResolutionYMemory(c.MemY);
        Manager->EvaluateScanResolutions();
        EXPECT_EQ(m.ScanResolutionX, c.X);
        EXPECT_EQ(m.ScanResolutionY, c.Y);
    }
}

// Points per axis are size / resolution + 1, so 7000 / 500 gives 15. On the scan axis the division
// rounds up, turning 7100 / 500 into 15 intervals and 16 points. On the cross axis it rounds down
// to 14 intervals and 15 points. A bad axis, size or resolution, or mode 4, gives 0, and the last
// case needs 64 bits for 2147483648 squared.
TEST_F(Scan3DSettings, ExpectedPoints) {
    // clang-format off
    const struct {
        const char* What; int8_t Mode; int8_t Axis; int32_t SizeX, SizeY, ResX, ResY; int32_t AccX; int64_t Points;
    } cases[] = {
        {"grid 15 x 15",          1, 0, 7000, 7000, 500, 500, 0, 225},
        {"laser mapping",         2, 1, 7000, 7000, 500, 500, 0, 225},
        {"scan axis rounds up",   0, 0, 7100, 7000, 500, 500, 0, 16 * 15},
        {"cross axis does not",   0, 1, 7100, 7000, 500, 500, 0, 15 * 15},
        {"mode 3 no acceleration", 3, 0, 7000, 7000, 100, 500, 0, 2 * 15},
        {"zero resolution",       1, 0, 7000, 7000, 0,   500, 0, 0},
        {"negative resolution",   1, 0, 7000, 7000, 500, -1,  0, 0},
        {"scan axis 2",           1, 2, 7000, 7000, 500, 500, 0, 0},
        {"negative size",         1, 0, -7000, 7000, 500, 500, 0, 0},
        {"mode 3 negative count", 3, 0, -70000, 7000, 100, 500, 500000, 0},
        {"mode 4",                4, 0, 7000, 7000, 500, 500, 0, 0},
        {"the whole 32-bit range", 1, 0, 2147483647, 2147483647, 1, 1, 0,
                                  int64_t(2147483648LL) * int64_t(2147483648LL)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TScan3DManager m;
        m.ScanAxis = c.Axis;
        m.ScanSizeX = c.SizeX;
        m.ScanSizeY = c.SizeY;
        m.ScanResolutionX = c.ResX;
        m.ScanResolutionY = c.ResY;
        // Mode 3 turns the feed into a travel time per line. With an acceleration of 0 that time
        // is 0, which leaves only 2 points per line over 15 lines, 30 in all.
        m.ScanFeedInScanning = 1500;
        EXPECT_EQ(TScan3DActivityManager::ExpectedScanPoints(m, c.Mode, c.AccX, 0), c.Points);
    }
}

// Mode 3: 250 samples a second over the line's travel time, two more per line.
TEST_F(Scan3DSettings, ExpectedPointsOfALaserSurface) {
    TScan3DManager m;
    m.ScanAxis = 1;
    m.ScanSizeX = 7000;
    m.ScanSizeY = 30000;
    m.ScanResolutionX = 500;
    m.ScanResolutionY = 100;
    m.ScanFeedInScanning = 1500;
    m.ScanLaserAccDecOverride = 50;
    // The Y acceleration counts for a scan along Y: 400000 um/s^2 at 50 % is 200 mm/s^2.
    const double t = StepwiseTravelTime(30, 1500, 200);
    // t = 2 * 1500 / 12000 + (30 - 3.125) / 25 = 0.25 + 1.075 = 1.325 s per 30 mm line. Then 1.325
    // * 15 lines * 250 = 4968.75, which rounds to 4969, plus 30 gives 4999.
    const int64_t expected = int64_t(std::nearbyint(t * 15 * 250)) + 2 * 15;
    // The accelerations are passed X then Y. The 1 given for X must play no part in a scan along
    // Y.
    EXPECT_EQ(TScan3DActivityManager::ExpectedScanPoints(m, 3, 1, 400000), expected);
    EXPECT_GT(expected, 2 * 15);
}

// UpdateConfiguration copies the board's scan parameters, linearization tables included, into the
// scan manager. It clears the tip radius, limits the scanning feed to the board's 800, and brings
// the repositioning feed to 15, the floor above the board's 10.
TEST_F(Scan3DSettings, ConfigurationTakesTheBoardParameters) {
    Cnc.Board.SetValueByName(std::string_view("ScanProbeAxis"), 1);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserAxis"), 1);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserOffsetX"), 1234);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserOffsetZ"), -55);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureCenter"), 321);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMaxVelInScanning"), 800);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMaxVelInRepositioning"), 10);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserLinearizationPoints"), 3);
    // The table sizes come from the board, so the fill follows them. Ps[i] = 1000 * i - 7 gives
    // 993 at index 1, and Ms[i] = i + 3 gives 4.
    for (int i = 0; i < Cnc.Board.ScanLaserLinearizationPsCount(); ++i)
        Cnc.Board.SetScanLaserLinearizationPs(i, 1000 * i - 7);
    for (int i = 0; i < Cnc.Board.ScanLaserLinearizationMsCount(); ++i)
        Cnc.Board.SetScanLaserLinearizationMs(i, int16_t(i + 3));
    TScan3DManager& m = *Manager->ScanManager();
    m.ScanProbeTipRadius = 9;
    m.ScanFeedInScanning = 2000;
    m.ScanFeedInRepositioning = 2000;
    m.ScanSizeZ = 1234;
    Manager->UpdateConfiguration();
    EXPECT_EQ(m.ScanProbeTipRadius, 0);
    EXPECT_EQ(m.ScanProbeAxis, 1);
    EXPECT_EQ(m.ScanLaserAxis, 1);
    EXPECT_EQ(m.ScanLaserOffsetX, 1234);
    EXPECT_EQ(m.ScanLaserOffsetZ, -55);
    EXPECT_EQ(m.ScanLaserMeasureCenter, 321);
    EXPECT_EQ(m.ScanLaserLinearizationPoints, 3);
    ASSERT_EQ(int(m.ScanLaserLinearizationPs.size()), Cnc.Board.ScanLaserLinearizationPsCount());
    ASSERT_EQ(int(m.ScanLaserLinearizationMs.size()), Cnc.Board.ScanLaserLinearizationMsCount());
    // At least two entries are required so that the checks at index 1 below stay in bounds.
    ASSERT_GE(m.ScanLaserLinearizationPs.size(), 2u);
    EXPECT_EQ(m.ScanLaserLinearizationPs[1], 993);
    EXPECT_EQ(m.ScanLaserLinearizationMs[1], 4);
    // The laser's limits hold in the probe modes too, and no feed goes below 15.
    EXPECT_EQ(m.ScanFeedInScanning, 800);
    EXPECT_EQ(m.ScanFeedInRepositioning, 15);
    EXPECT_EQ(Manager->ProbeAnalogMeasureSize(), 40000);
    // A probe mode keeps its own height.
    EXPECT_EQ(m.ScanSizeZ, 1234);
}

// Entering a laser mode sets the height from the board. After ScanLaserMeasureAtLower changes,
// UpdateConfiguration recomputes the height and overwrites the 7 written in between.
TEST_F(Scan3DSettings, LaserModesTakeTheMeasuringRangeAsHeight) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->SetScanMode(3);
    EXPECT_EQ(Manager->ScanManager()->ScanSizeZ, 40000);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureAtLower"), -5000);
    Manager->ScanManager()->ScanSizeZ = 7;
    Manager->UpdateConfiguration();
    EXPECT_EQ(Manager->ScanManager()->ScanSizeZ, 25000);
}

// SetScanMode does nothing before MakeReady. After it, only a different mode rereads the board,
// the resolutions and the point budget.
TEST_F(Scan3DSettings, ModeSetterActsOnlyInReadyAndOnAChange) {
    // Outside the ready phase nothing happens.
    Manager->SetScanMode(3);
    // Mode 1 is where the fixture starts, and the ignored call leaves it there.
    EXPECT_EQ(Manager->ScanMode(), 1);
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    // The same mode changes nothing either: the new parameter is not read.
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureCenter"), 4242);
    Manager->SetScanMode(1);
    EXPECT_NE(Manager->ScanManager()->ScanLaserMeasureCenter, 4242);
    // A new mode reads the configuration, the resolutions and the points, and ticks.
    Manager->ScanManager()->ScanFeedInScanning = 1500;
    Manager->SetScanMode(3);
    EXPECT_EQ(Manager->ScanMode(), 3);
    EXPECT_EQ(Manager->ScanManager()->ScanLaserMeasureCenter, 4242);
    EXPECT_EQ(Manager->ScanManager()->ScanResolutionX, 100);
    const int32_t accX = Cnc.Board.GetValueByName(std::string_view("XAcceleration"));
    const int32_t accY = Cnc.Board.GetValueByName(std::string_view("YAcceleration"));
    // The budget is recomputed with the board's X and Y accelerations.
    EXPECT_EQ(Manager->ScanMaxPoints(),
              TScan3DActivityManager::ExpectedScanPoints(*Manager->ScanManager(), 3, accX, accY));
    EXPECT_GT(Manager->ScanMaxPoints(), 0);
    EXPECT_TRUE(Manager->CanShowCube());
}

TEST_F(Scan3DSettings, TheAreaBoxIsPlacedByTheMode) {
    // Joints and tool offsets are in um. The probe box sits at joint minus tool offset in mm,
    // (10000 - 1000) / 1000 = 9, and spans the 7 mm default size down from there.
    Cnc.Program.ScanAreaBlockColor = 0x0000FF;
    Board->joint[0] = 10000;
    Board->joint[1] = 20000;
    Board->joint[2] = 30000;
    Board->toolOffset[0] = 1000;
    Board->toolOffset[1] = 2000;
    Board->toolOffset[2] = 3000;
    Manager->UpdateScanCube();
    EXPECT_FALSE(View.Area->Visible()) << "no ready step yet";
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->UpdateScanCube();
    ASSERT_TRUE(View.Area->Visible());
    EXPECT_EQ(View.Area->Mode(), lmSegments);
    EXPECT_EQ(View.Area->LineColor(), ColorToGLColor(0x0000FF, 1.0f));
    // The 24 nodes are the 12 edges of the box drawn as separate segments, two ends each.
    EXPECT_EQ(View.Area->NodeCount(), 24u);
    EXPECT_EQ(View.Area->Position(), QVector3D(9, 18, 27));
    QVector3D lo, hi;
    ASSERT_TRUE(View.Area->NodesExtents(lo, hi));
    EXPECT_EQ(lo, QVector3D(0, 0, -7));
    EXPECT_EQ(hi, QVector3D(7, 7, 0));

    Cnc.Board.SetValueByName(std::string_view("ScanLaserOffsetX"), 500);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserOffsetY"), -500);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserOffsetZ"), 2000);
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureCenter"), 4000);
    // In the laser mode the expected x and y are the joints plus the laser offsets: (10000 + 500)
    // / 1000 = 10.5 and (20000 - 500) / 1000 = 19.5.
    Manager->SetScanMode(2);
    Manager->UpdateScanCube();
    // abs(20000) + 30000 + 2000 - 4000, the measuring range below it.
    EXPECT_EQ(View.Area->Position(), QVector3D(10.5f, 19.5f, 48));
    ASSERT_TRUE(View.Area->NodesExtents(lo, hi));
    // The box depth is 40 mm, matching the 40000 um height a laser mode takes.
    EXPECT_EQ(lo, QVector3D(0, 0, -40));
}

TEST_F(Scan3DSettings, TheAreaBoxGoesWhenAScanIsDoneAndComesBackWhenReady) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->UpdateScanCube();
    ASSERT_TRUE(View.Area->Visible());
    // A start that fails at once ends the scan without samples.
    Board->FailWritesOf("INTFMON.StartScan3D");
    ASSERT_TRUE(Manager->ScanStart());
    // These updates carry the failed start through to phase scph_None with ScanDone set.
    for (int i = 0; i < 3; ++i)
        Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_None);
    ASSERT_TRUE(Manager->ScanDone());
    Manager->UpdateScanCube();
    EXPECT_FALSE(View.Area->Visible());
    // After ErrorShowMs on the manual clock the next update offers a new scan, and one more update
    // brings the box back.
    AdvanceManualClock(TScan3DActivityManager::ErrorShowMs);
    Manager->UpdateObjects();
    ASSERT_TRUE(Manager->ScanNew());
    Manager->UpdateObjects();
    Manager->UpdateScanCube();
    EXPECT_TRUE(View.Area->Visible());
}

// ---- memento ---------------------------------------------------------------------------------

TEST_F(Scan3DSettings, MementoKeepsTheOperatorsSettings) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->SetScanMode(2);
    TScan3DManager& m = *Manager->ScanManager();
    m.ScanFeedInScanning = 700;
    m.ScanFeedInRepositioning = 900;
    m.ScanSizeX = 12000;
    m.ScanSizeY = 13000;
    Manager->SetScanResolutionXMemory(250);
    Manager->SetScanResolutionYMemory(750);
    Manager->SetFileName(Folder + QStringLiteral("/part.stl"));
    const IMementoPtr root = CreateMemento(QStringLiteral("root"));
    Manager->SaveToMemento(root.get());

    // A second manager on its own CNC, scene and board gets only a copy of the board parameters,
    // so the settings can reach it through the memento alone.
    TScanTestCNCManager cnc2;
    cnc2.Board.Assign(Cnc.Board);
    TScanTestScene view2;
    TScan3DSceneView sceneView2(view2.Objects());
    TScan3DActivityManager loaded(&cnc2, std::make_unique<TFakeScanBoard>());
    loaded.SetView(&sceneView2);
    loaded.LoadFromMemento(root.get());
    EXPECT_EQ(loaded.ScanMode(), 2);
    EXPECT_EQ(loaded.ScanManager()->ScanFeedInScanning, 700);
    EXPECT_EQ(loaded.ScanManager()->ScanFeedInRepositioning, 900);
    EXPECT_EQ(loaded.ScanManager()->ScanSizeX, 12000);
    EXPECT_EQ(loaded.ScanManager()->ScanSizeY, 13000);
    // In a laser mode the height is the measuring range again.
    EXPECT_EQ(loaded.ScanManager()->ScanSizeZ, 40000);
    EXPECT_EQ(loaded.ScanResolutionXMemory(), 250);
    EXPECT_EQ(loaded.ScanResolutionYMemory(), 750);
    // In mode 2 the resolution in use is the memory value, as in ResolutionsInUse.
    EXPECT_EQ(loaded.ScanManager()->ScanResolutionX, 250);
    EXPECT_EQ(loaded.FileName(), Folder + QStringLiteral("/part.stl"));
    EXPECT_EQ(loaded.ScanMaxPoints(),
              TScan3DActivityManager::ExpectedScanPoints(*loaded.ScanManager(), 2, 0, 0));
}

// Rejected values fall back to defaults: mode 7 to 1, feed 0 to 1000, size -5 to 7000 and
// resolution 0 to 500. A height of 3 is kept, and the file name gets the .stl extension.
TEST_F(Scan3DSettings, MementoValuesOutOfRangeTakeDefaults) {
    const IMementoPtr root = CreateMemento(QStringLiteral("root"));
    const IMementoPtr scan = root->CreateChild(QStringLiteral("scan_3d_manager"));
    // Version 2 is read. Versions 1 and 3 reset the settings instead, as the next test shows.
    scan->PutInteger(QStringLiteral("version"), 2);
    const IMementoPtr s = scan->CreateChild(QStringLiteral("settings"));
    s->PutInteger(QStringLiteral("scan_mode"), 7);
    s->PutInteger(QStringLiteral("scan_feed_in_scanning"), 0);
    s->PutInteger(QStringLiteral("scan_size_x"), -5);
    s->PutInteger(QStringLiteral("scan_size_z"), 3);
    s->PutInteger(QStringLiteral("scan_resolution_y"), 0);
    s->PutString(QStringLiteral("file_name"), QStringLiteral("/tmp/part.txt"));
    Manager->LoadFromMemento(root.get());
    EXPECT_EQ(Manager->ScanMode(), 1);
    EXPECT_EQ(Manager->ScanManager()->ScanFeedInScanning, 1000);
    EXPECT_EQ(Manager->ScanManager()->ScanSizeX, 7000);
    EXPECT_EQ(Manager->ScanManager()->ScanSizeZ, 3);
    EXPECT_EQ(Manager->ScanResolutionYMemory(), 500);
    EXPECT_EQ(Manager->FileName(), QStringLiteral("/tmp/part.stl"));
}

// A memento of an unread version, or none at all, puts both the scan manager and the filtering
// manager back to their 7000 size and ignores the stored 9000. The resolution memory and the file
// name stay as they were.
TEST_F(Scan3DSettings, MementoOfAnotherVersionResetsBothManagersOnly) {
    for (int version : {1, 3}) {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        const IMementoPtr root = CreateMemento(QStringLiteral("root"));
        const IMementoPtr scan = root->CreateChild(QStringLiteral("scan_3d_manager"));
        scan->PutInteger(QStringLiteral("version"), version);
        scan->CreateChild(QStringLiteral("settings"))->PutInteger(QStringLiteral("scan_size_x"), 9000);
        Manager->ScanManager()->ScanSizeX = 1111;
        Manager->ScanFilteringManager()->ScanSizeY = 2222;
        Manager->SetScanResolutionXMemory(333);
        const QString name = Manager->FileName();
        Manager->LoadFromMemento(root.get());
        EXPECT_EQ(Manager->ScanManager()->ScanSizeX, 7000);
        EXPECT_EQ(Manager->ScanFilteringManager()->ScanSizeY, 7000);
        EXPECT_EQ(Manager->ScanResolutionXMemory(), 333);
        EXPECT_EQ(Manager->FileName(), name);
    }
    // No memento at all does the same.
    Manager->ScanManager()->ScanSizeX = 1111;
    Manager->LoadFromMemento(nullptr);
    EXPECT_EQ(Manager->ScanManager()->ScanSizeX, 7000);
}

} // namespace
