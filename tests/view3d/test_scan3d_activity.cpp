// The scan's state machine against a board of the test's own on the manual clock: the
// checks of the idle and ready steps as codes, the commands, the start values, the waits
// of the acquisition, the live points, the link loss and the end of the acquisition.

#include "test_scan3d_activity_fixture.h"

#include <QFile>

#include <functional>

namespace {

using Scan3DActivity = Scan3DActivityFixture;

// ---- the checks ---------------------------------------------------------------------------

struct TCheckCase {
    const char* What;
    std::function<void(Scan3DActivityFixture&)> Break;
    int32_t Code;
    bool CubeShown; // ready step only
};

// One condition broken at a time after a good ready step: the code the next ready step
// shows, and whether the area box may be drawn.
TEST_F(Scan3DActivity, ReadyChecksGiveTheirCodes) {
    using F = Scan3DActivityFixture;
    // clang-format off
    const TCheckCase cases[] = {
        {"all hold",              [](F&) {},                                                 0,    true},
        {"disconnected",          [](F& f) { f.Cnc.connection = cncs_Disconnected; },       1000, false},
        {"block A not valid",     [](F& f) { f.Board->blockAValid = false; },                1000, false},
        {"board running",         [](F& f) { f.Board->state = smRun; },                      1001, false},
        {"Y not homed",           [](F& f) { f.Board->homingDone = 5; },                     1003, false},
        {"not machine mode",      [](F& f) { f.Cnc.userMode = ucmdSafe; },                   1007, false},
        {"Z disabled",            [](F& f) { f.Cnc.axes = 3; },                              1002, false},
        {"X size below step",     [](F& f) { f.Manager->ScanManager()->ScanSizeX = 400; },   1004, false},
        {"Y size below step",     [](F& f) { f.Manager->ScanManager()->ScanSizeY = 499; },   1005, false},
        {"no expected points",    [](F& f) { f.Manager->ScanManager()->ScanAxis = 5;
                                             f.Manager->UpdateScanMaxPoints(); },            1010, false},
        {"over the budget",       [](F& f) { auto* m = f.Manager->ScanManager();
                                             m->ScanSizeX = m->ScanSizeY = 2000000;
                                             f.Manager->UpdateScanMaxPoints(); },            1010, false},
        // 2,000,000 points are allowed, 2,000,001 are not (2000 x 1000 and 666667 x 3 nodes).
        {"at the budget",         [](F& f) { auto* m = f.Manager->ScanManager();
                                             m->ScanAxis = 0;
                                             m->ScanResolutionX = m->ScanResolutionY = 1;
                                             m->ScanSizeX = 1999; m->ScanSizeY = 999;
                                             f.Manager->UpdateScanMaxPoints();
                                             EXPECT_EQ(f.Manager->ScanMaxPoints(), 2000000); },  0,    true},
        {"one point over",        [](F& f) { auto* m = f.Manager->ScanManager();
                                             m->ScanAxis = 0;
                                             m->ScanResolutionX = m->ScanResolutionY = 1;
                                             m->ScanSizeX = 666666; m->ScanSizeY = 2;
                                             f.Manager->UpdateScanMaxPoints();
                                             EXPECT_EQ(f.Manager->ScanMaxPoints(), 2000001); },  1010, false},
        {"X origin below limit",  [](F& f) { f.Board->joint[0] = -1000001; },                1006, false},
        {"X end above limit",     [](F& f) { f.Board->joint[0] = 1000000 - 6999; },          1006, false},
        {"Y origin below limit",  [](F& f) { f.Board->joint[1] = -1000001; },                1006, false},
        {"Y end above limit",     [](F& f) { f.Board->joint[1] = 1000000 - 6999; },          1006, false},
        {"no probe tool",         [](F& f) { f.Board->activeToolType = 1; },                 1009, false},
        {"area below Z limit",    [](F& f) { f.Board->joint[2] = -1000000 + 6999; },         1006, false},
        {"empty file name",       [](F& f) { f.Manager->SetFileName(QString()); },           1008, true},
        {"relative file name",    [](F& f) { f.Manager->SetFileName(QStringLiteral("scan.stl")); }, 1008, true},
        {"missing folder",        [](F& f) { f.Manager->SetFileName(f.Folder + QStringLiteral("/gone/scan.stl")); },
                                                                                             1008, true},
        // The first failing check wins.
        {"not homed, not machine", [](F& f) { f.Board->homingDone = 0; f.Cnc.userMode = ucmdSafe; }, 1003, false},
        {"idle check before axes", [](F& f) { f.Board->state = smJog; f.Cnc.axes = 0; },     1001, false},
    };
    // clang-format on
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeReady());
        c.Break(*this);
        Manager->UpdateObjects();
        EXPECT_EQ(Manager->ScanPhase(), scph_Ready);
        EXPECT_EQ(Manager->ScanPhaseError(), c.Code);
        EXPECT_EQ(Manager->CanShowCube(), c.CubeShown);
        EXPECT_EQ(Manager->CanScanStart(), c.Code == 0);
    }
}

TEST_F(Scan3DActivity, LaserModesNeedTheBoardsLaserFeature) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->SetScanMode(2);
    ASSERT_EQ(Manager->ScanMode(), 2);
    Board->featureInfo1 = 0;
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhaseError(), 7);
    // The probe tool does not matter to a laser scan; the feature bit does.
    Board->activeToolType = 0;
    Board->featureInfo1 = 256;
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    EXPECT_TRUE(Manager->CanScanStart());
}

TEST_F(Scan3DActivity, AFixedConditionClearsItsCodeAtTheNextTick) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->ScanManager()->ScanSizeX = 100;
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhaseError(), 1004);
    EXPECT_FALSE(Manager->CanScanStart());
    Manager->ScanManager()->ScanSizeX = 7000;
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    EXPECT_TRUE(Manager->CanScanStart());
}

TEST_F(Scan3DActivity, IdleChecksGiveTheirCodes) {
    using F = Scan3DActivityFixture;
    // clang-format off
    const TCheckCase cases[] = {
        {"all hold",          [](F&) {},                                           0,    false},
        {"disconnected",      [](F& f) { f.Cnc.connection = cncs_Connecting; },   1000, false},
        {"block A not valid", [](F& f) { f.Board->blockAValid = false; },          1000, false},
        {"homing",            [](F& f) { f.Board->state = smHoming; },             1001, false},
        {"X disabled",        [](F& f) { f.Cnc.axes = 6; },                        1002, false},
        {"Z not homed",       [](F& f) { f.Board->homingDone = 3; },               1003, false},
        {"safe mode",         [](F& f) { f.Cnc.userMode = ucmdDisabled; },         1007, false},
        // The idle step does not look at the tool or the file.
        {"no probe tool",     [](F& f) { f.Board->activeToolType = 0; },           0,    false},
        {"no file name",      [](F& f) { f.Manager->SetFileName(QString()); },     0,    false},
    };
    // clang-format on
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        c.Break(*this);
        Manager->UpdateObjects();
        EXPECT_EQ(Manager->ScanPhase(), scph_None);
        EXPECT_EQ(Manager->ScanPhaseError(), c.Code);
        EXPECT_FALSE(Manager->CanShowCube());
    }
}

TEST_F(Scan3DActivity, AnUnexpectedFailureInTheChecksShows2000ForTenSeconds) {
    Board->throwOnRead = true;
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhaseError(), 2000);
    Board->throwOnRead = false;
    // The code outlives the fixed fault while its timer runs.
    TickAfter(TScan3DActivityManager::ErrorShowMs - 1);
    EXPECT_EQ(Manager->ScanPhaseError(), 2000);
    TickAfter(1);
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
}

// A start whose board write fails: 100, the board asked to stop, no calculation; back in
// scph_None the code stays for its ten seconds although every condition holds.
TEST_F(Scan3DActivity, AFailedStartShows100AndStopsTheBoardJob) {
    int events = 0;
    Manager->SetOnCalculateBegin([&](TScan3DActivityManager*) { ++events; });
    Manager->SetOnCalculateEnd([&](TScan3DActivityManager*) { ++events; });
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Board->FailWritesOf("INTFMON.Scan3DYPrecision");
    ASSERT_TRUE(Manager->ScanStart());
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
    EXPECT_EQ(Manager->ScanPhaseError(), 100);
    const int64_t setAt = MonotonicMilliseconds();
    EXPECT_EQ(Manager->ScanPhaseErrorTimer(), setAt + TScan3DActivityManager::ErrorShowMs);
    EXPECT_TRUE(Board->WritesOf("INTFMON.StartScan3D").empty());

    Manager->UpdateObjects(); // no sample: straight to the end
    EXPECT_EQ(Manager->ScanPhase(), scph_Done);
    EXPECT_EQ(Board->WritesOf("INTFMON.StopJob"), std::vector<int32_t>{1});
    EXPECT_FALSE(Board->subscribed);
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_None);
    EXPECT_TRUE(Manager->ScanDone());
    EXPECT_EQ(events, 0);

    TickAfter(TScan3DActivityManager::ErrorShowMs - 1);
    EXPECT_EQ(Manager->ScanPhaseError(), 100);
    TickAfter(1);
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
}

// ---- commands ------------------------------------------------------------------------------

TEST_F(Scan3DActivity, ScanNewNeedsAnIdleHomedMachineWithItsAxes) {
    using F = Scan3DActivityFixture;
    const struct {
        const char* What;
        std::function<void(F&)> Break;
    } cases[] = {
        {"not idle", [](F& f) { f.Board->state = smPause; }},
        {"not homed", [](F& f) { f.Board->homingDone = 6; }},
        {"Y disabled", [](F& f) { f.Cnc.axes = 5; }},
        {"read fails", [](F& f) { f.Board->throwOnRead = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        c.Break(*this);
        EXPECT_FALSE(Manager->CanScanNew());
        EXPECT_FALSE(Manager->ScanNew());
        EXPECT_EQ(Manager->ScanPhase(), scph_None);
    }
}

TEST_F(Scan3DActivity, CanScanFollowsThePhaseAndTheVerdict) {
    EXPECT_TRUE(Manager->CanScanNew());
    EXPECT_FALSE(Manager->CanScanStart());
    EXPECT_FALSE(Manager->CanScanStop());
    EXPECT_FALSE(Manager->ScanStop());
    EXPECT_FALSE(Manager->ScanStart());

    ASSERT_TRUE(Manager->ScanNew());
    EXPECT_FALSE(Manager->CanScanNew());
    EXPECT_TRUE(Manager->CanScanStop());
    // No ready step has judged yet.
    EXPECT_FALSE(Manager->CanScanStart());
    Manager->UpdateObjects();
    EXPECT_TRUE(Manager->CanScanStart());
    // The machine conditions are read again, not remembered.
    Board->state = smJog;
    EXPECT_FALSE(Manager->CanScanStart());
    Board->state = smIdle;
    EXPECT_TRUE(Manager->CanScanStart());

    // Stop in the ready phase goes back without touching the board.
    EXPECT_TRUE(Manager->ScanStop());
    EXPECT_EQ(Manager->ScanPhase(), scph_None);
    EXPECT_TRUE(Board->Writes().empty());
    EXPECT_FALSE(Manager->CanScanStart());
}

TEST_F(Scan3DActivity, StopDuringTheAcquisitionAsksTheBoardAndRunsOn) {
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    EXPECT_FALSE(Manager->CanScanNew());
    EXPECT_TRUE(Manager->ScanStop());
    EXPECT_EQ(Board->WritesOf("INTFMON.StopJob"), std::vector<int32_t>{1});
    EXPECT_EQ(Manager->ScanPhase(), scph_AcquiringRun);
}

// ---- the start -----------------------------------------------------------------------------

TEST_F(Scan3DActivity, StartValuesGoInTheBoardsOrderStartLast) {
    Board->joint[0] = 10000;
    Board->joint[1] = 20000;
    Board->joint[2] = -5000;
    Board->toolOffset[2] = 3000;
    Board->axisOffset[0] = 111;
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    ASSERT_TRUE(Manager->ScanStart());
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringStart);
    const std::vector<std::pair<std::string, int32_t>> probe = {
        {"INTFMON.Scan3DXOrigin", 10000},  {"INTFMON.Scan3DYOrigin", 20000},
        {"INTFMON.Scan3DZOrigin", -5000},  {"INTFMON.Scan3DXSize", 7000},
        {"INTFMON.Scan3DYSize", 7000},     {"INTFMON.Scan3DZSize", 7000},
        {"INTFMON.Scan3DXPrecision", 500}, {"INTFMON.Scan3DYPrecision", 500},
        {"INTFMON.Scan3DMode", 1},         {"INTFMON.StartScan3D", 1},
    };
    EXPECT_EQ(Board->Writes(), probe);
    EXPECT_TRUE(Board->subscribed);
    const TScan3DManager& m = *Manager->ScanManager();
    EXPECT_EQ(m.ScanAxisOffsetX, 111);
    EXPECT_EQ(m.ScanProbeOffsetZ, 3000);
    EXPECT_EQ(m.ScanDataTop, -5000 - 3000);
    EXPECT_EQ(m.ScanMode, 1);
}

TEST_F(Scan3DActivity, LaserStartWritesTheFeedsAndNoProbeOffsets) {
    Board->toolOffset[0] = 77;
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->SetScanMode(2);
    ASSERT_TRUE(Manager->CanScanStart());
    ASSERT_TRUE(Manager->ScanStart());
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringStart);
    const auto writes = Board->Writes();
    ASSERT_EQ(writes.size(), 12u);
    EXPECT_EQ(writes[8], (std::pair<std::string, int32_t>{"INTFMON.Scan3DLaserVelInScanning", 1000}));
    EXPECT_EQ(writes[9], (std::pair<std::string, int32_t>{"INTFMON.Scan3DLaserVelInRepositioning", 1000}));
    EXPECT_EQ(writes[10], (std::pair<std::string, int32_t>{"INTFMON.Scan3DMode", 2}));
    EXPECT_EQ(writes[11].first, "INTFMON.StartScan3D");
    // The laser's measuring range is the height of the scan volume.
    EXPECT_EQ(writes[5], (std::pair<std::string, int32_t>{"INTFMON.Scan3DZSize", 40000}));
    EXPECT_EQ(Manager->ScanManager()->ScanProbeOffsetX, 0);
}

TEST_F(Scan3DActivity, AWrongModeFailsAfterTheSizes) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    Manager->SetScanMode(9);
    ASSERT_EQ(Manager->ScanMode(), 9);
    // Mode 9 has no expected points; the start is refused before it reaches the board.
    EXPECT_EQ(Manager->ScanPhaseError(), 1010);
    EXPECT_FALSE(Manager->ScanStart());
}

// ---- timing ----------------------------------------------------------------------------------

// The two start waits and the wait after the board's end, on the clock alone.
TEST_F(Scan3DActivity, PhaseWaitsRunOnTheClock) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    ASSERT_TRUE(Manager->ScanStart());
    Board->state = smScan3D;
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringStart);
    // clang-format off
    const struct { int64_t After; TScanPhase Phase; } steps[] = {
        {0,   scph_AcquiringStart},
        {499, scph_AcquiringStart},
        {1,   scph_AcquiringCheck}, // 500 ms after the start
        {499, scph_AcquiringCheck},
        {1,   scph_AcquiringRun},   // 1000 ms
        {50,  scph_AcquiringRun},
    };
    // clang-format on
    int64_t at = 0;
    for (const auto& s : steps) {
        at += s.After;
        SCOPED_TRACE(at);
        TickAfter(s.After);
        EXPECT_EQ(Manager->ScanPhase(), s.Phase);
        EXPECT_EQ(Manager->ScanManager()->ScanTime, at);
    }
    Board->Publish(1, {Sample(1, 2, 3)});
    // The idle board is believed once a block has been read: until then the link counts
    // as silent and the end's wait does not start.
    ASSERT_TRUE(WaitForAcks(1));
    Board->state = smIdle;
    TickAfter(50);
    EXPECT_EQ(Manager->ScanPhase(), scph_AcquiringRun);
    // The board's code is read only after the wait: the last block carries it.
    Board->Publish(2, {Sample(1, 2, 4)}, -1, 4);
    TickAfter(499);
    EXPECT_EQ(Manager->ScanPhase(), scph_AcquiringRun);
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    ASSERT_TRUE(ServeUntil([&] { return Manager->Scan3DAcquiredPoints() == 2; }));
    TickAfter(1);
    EXPECT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
    EXPECT_EQ(Manager->ScanPhaseError(), 4);
    EXPECT_EQ(Manager->ScanPhaseErrorTimer(), MonotonicMilliseconds() + TScan3DActivityManager::ErrorShowMs);
}

TEST_F(Scan3DActivity, BoardCodesAndStatesEndTheAcquisition) {
    // clang-format off
    const struct { const char* What; int8_t BoardCode; TStateMachine State; int32_t Code; } cases[] = {
        {"probe not ready", 4,  smScan3D, 4},
        {"buffer full",     5,  smIdle,   5},   // a code wins over the end
        {"code -1",         -1, smScan3D, -1},  // stored as the board gives it
        {"left the scan",   0,  smAlarm,  101},
        {"still scanning",  0,  smScan3D, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(StartAndRun());
        Board->Publish(1, {Sample(0, 0, 0)}, -1, c.BoardCode);
        ASSERT_TRUE(WaitForAcks(1));
        Board->state = c.State;
        Manager->UpdateObjects();
        EXPECT_EQ(Manager->ScanPhaseError(), c.Code);
        EXPECT_EQ(Manager->ScanPhase(), c.Code != 0 ? scph_CalculatingStart : scph_AcquiringRun);
    }
}

// Without the link the board can neither end nor be stopped: after 5 s the acquisition
// gives up with 1000 and calculates what it has.
TEST_F(Scan3DActivity, ALostLinkEndsTheAcquisitionAfterFiveSeconds) {
    using F = Scan3DActivityFixture;
    // clang-format off
    const struct { const char* What; std::function<void(F&, bool)> Lose; bool ScanBlock; } cases[] = {
        {"disconnected",      [](F& f, bool lost) { f.Cnc.connection = lost ? cncs_Disconnected : cncs_Connected; },
                              false},
        {"block A invalid",   [](F& f, bool lost) { f.Board->blockAValid = !lost; },                       false},
        {"scan block stale",  [](F& f, bool lost) { f.Board->SetBlockState(lost ? svstError : svstOk); },  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(StartAndRun());
        Board->Publish(1, {Sample(5, 5, 5)});
        ASSERT_TRUE(WaitForAcks(1));
        // The scan block's state reaches the snapshot through the acquisition thread.
        const auto lose = [&](bool Lost) {
            c.Lose(*this, Lost);
            if (c.ScanBlock) {
                ASSERT_TRUE(ServeUntil([&] { return Manager->Scan3DAvailableData() != Lost; }));
            }
        };
        ASSERT_NO_FATAL_FAILURE(lose(true));
        TickAfter(50); // first seen down
        TickAfter(TScan3DActivityManager::LinkLostTimeoutMs - 100);
        // Back for a moment: the wait starts again.
        ASSERT_NO_FATAL_FAILURE(lose(false));
        TickAfter(50);
        ASSERT_NO_FATAL_FAILURE(lose(true));
        TickAfter(50);
        TickAfter(TScan3DActivityManager::LinkLostTimeoutMs - 1);
        EXPECT_EQ(Manager->ScanPhase(), scph_AcquiringRun);
        EXPECT_EQ(Manager->ScanPhaseError(), 0);
        TickAfter(1);
        EXPECT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
        EXPECT_EQ(Manager->ScanPhaseError(), 1000);
    }
}

// ---- acquisition and live points ---------------------------------------------------------

TEST_F(Scan3DActivity, EachBlockIsTakenOnceAndAcknowledged) {
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    Board->Publish(1, {Sample(0, 0, 10), Sample(500, 0, 11)});
    ASSERT_TRUE(WaitForAcks(1));
    // The same number again (a lost acknowledgement): not taken twice.
    Board->Publish(1, {Sample(0, 0, 10), Sample(500, 0, 11)});
    Board->Publish(2, {Sample(1000, 0, 12)});
    ASSERT_TRUE(WaitForAcks(2));
    // Twenty points claimed: the block holds fourteen.
    std::vector<TScan3DBlockData> full;
    for (int i = 0; i < 14; ++i)
        full.push_back(Sample(1500 + 500 * i, 0, i));
    Board->Publish(3, full, 20);
    ASSERT_TRUE(WaitForAcks(3));
    EXPECT_EQ(Board->WritesOf("INTFMON.Scan3DReadBlock"), (std::vector<int32_t>{1, 2, 3}));
    Manager->UpdateObjects();
    const auto& points = View.Points->Points();
    ASSERT_EQ(points.size(), 17u);
    EXPECT_FLOAT_EQ(points[0].X, 0.0f);
    EXPECT_FLOAT_EQ(points[1].X, 0.5f);
    EXPECT_FLOAT_EQ(points[2].X, 1.0f);
    EXPECT_FLOAT_EQ(points[16].X, 8.0f);
    EXPECT_FLOAT_EQ(points[16].Z, 0.013f);
}

// Ticks missed while the page is hidden: the thread keeps taking blocks, and the next
// tick shows all of them, each once, in order.
TEST_F(Scan3DActivity, LivePointsCatchUpAfterMissedTicks) {
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    Board->Publish(1, {Sample(1000, 0, -100)});
    ASSERT_TRUE(WaitForAcks(1));
    Manager->UpdateObjects();
    ASSERT_EQ(View.Points->Points().size(), 1u);
    for (int32_t n = 2; n <= 40; ++n) {
        Board->Publish(n, {Sample(1000 * n, 0, -100), Sample(1000 * n, 500, -100)});
        ASSERT_TRUE(WaitForAcks(size_t(n)));
    }
    EXPECT_EQ(View.Points->Points().size(), 1u);
    TickAfter(3000);
    const auto& points = View.Points->Points();
    ASSERT_EQ(points.size(), 79u);
    for (size_t i = 1; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(points[i].X, float((i + 1) / 2 + 1));
        EXPECT_FLOAT_EQ(points[i].Y, i % 2 == 0 ? 0.5f : 0.0f);
    }
    EXPECT_EQ(Manager->BlockDataCount(), 79);
    TickAfter(50);
    EXPECT_EQ(View.Points->Points().size(), 79u);
}

TEST_F(Scan3DActivity, FullSpectrumPointsAreRedAtTheTopAndVioletAtTheBottom) {
    Cnc.Program.ScanPointsColorMode = sccm_FullSpectrum;
    Board->joint[2] = 0;
    Board->toolOffset[2] = 0;
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    // The volume goes from 0 (top) down to -7 mm.
    Board->Publish(1,
                   {Sample(0, 0, 0), Sample(500, 0, -7000), Sample(1000, 0, -3500), Sample(1500, 0, -9000)});
    ASSERT_TRUE(WaitForAcks(1));
    Manager->UpdateObjects();
    const auto& points = View.Points->Points();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].Color, ColorToRGBA(SpectrumValueToColor(1), 1.0f));
    EXPECT_EQ(points[1].Color, ColorToRGBA(SpectrumValueToColor(0), 1.0f));
    EXPECT_EQ(points[2].Color, ColorToRGBA(SpectrumValueToColor(0.5), 1.0f));
    EXPECT_EQ(points[3].Color, ColorToRGBA(SpectrumValueToColor(0), 1.0f)); // below the volume
}

TEST_F(Scan3DActivity, VisibilityFollowsThePhase) {
    Manager->UpdateObjects();
    EXPECT_FALSE(View.Points->Visible());
    EXPECT_FALSE(View.Mesh->Visible());
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    EXPECT_TRUE(View.Points->Visible());
    EXPECT_FALSE(View.Mesh->Visible());
    // A block without points: the board ends without a sample.
    Board->Publish(1, {});
    ASSERT_TRUE(WaitForAcks(1));
    Board->state = smIdle;
    TickAfter(50);
    TickAfter(TScan3DActivityManager::BoardIdleDelayMs);
    ASSERT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
    EXPECT_FALSE(View.Points->Visible());
    Manager->UpdateObjects(); // no sample
    Manager->UpdateObjects(); // done
    ASSERT_EQ(Manager->ScanPhase(), scph_None);
    Manager->UpdateObjects();
    EXPECT_TRUE(View.Mesh->Visible());
    EXPECT_FALSE(View.Points->Visible());
}

TEST_F(Scan3DActivity, PointsPerHourAreSampledEveryTenSeconds) {
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    Board->Publish(1, {Sample(0, 0, 0), Sample(1, 0, 0), Sample(2, 0, 0)});
    ASSERT_TRUE(WaitForAcks(1));
    // The rate's first deadline is 10 s after the start; 1 s has passed.
    TickAfter(TScan3DActivityManager::RateIntervalMs - 1000 - 1);
    EXPECT_EQ(Manager->ScanDataPointsPerHour(), 0);
    TickAfter(1);
    EXPECT_EQ(Manager->ScanDataPointsPerHour(), 3 * 360);
    Board->Publish(2, {Sample(3, 0, 0)});
    ASSERT_TRUE(WaitForAcks(2));
    TickAfter(TScan3DActivityManager::RateIntervalMs);
    EXPECT_EQ(Manager->ScanDataPointsPerHour(), 360);
}

TEST_F(Scan3DActivity, BeamHeightIsTheMeasureCentreLessTheReading) {
    Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureCenter"), 50000);
    Manager->UpdateConfiguration();
    Board->laserH = 12000;
    EXPECT_EQ(Manager->BeamHeight(), 38000);
    Board->laserH = 60000;
    EXPECT_EQ(Manager->BeamHeight(), 0);
}

} // namespace
