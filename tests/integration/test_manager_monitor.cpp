// The central manager with the board emulator: the polling hand-off (keep-alive and
// the write-back of the output area), the connection state it follows, the control
// system identity and the offset read-out.

#include "ManagerFixture.h"

#include "osCNCCoreLibrary.h"
#include "osCNCSystemInfo.h"
#include "osExceptionUtils.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osOverrideWriter.h"
#include "osUnitsUtils.h"

#include <cmath>

namespace {

int32_t BoardKeepAlive(boardsim::Board& board) {
    auto v = board.Values("INTFMON.MonitorI", 1, 1);
    return v ? int32_t(v->at(0)) : -1;
}

} // namespace

TEST_F(ManagerBoardTest, KeepAliveRisesOncePer500MsOnlyWhileConnected) {
    ConnectBoard();
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    // The first completed round raises it at once and writes everything.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardKeepAlive(board()) == 1; }));
    struct Step {
        int64_t advanceMs;
        int32_t expected;
    };
    const Step steps[] = {{0, 1}, {499, 1}, {1, 2}, {250, 2}, {249, 2}, {1, 3}, {5000, 4}, {0, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advanceMs);
        AdvanceManualClock(s.advanceMs);
        // Several complete rounds on the same clock reading: never more than one rise.
        ASSERT_TRUE(WaitForRounds(3));
        EXPECT_EQ(monitor.KeepAlive(), s.expected);
        ASSERT_TRUE(zctest::WaitUntil([&] { return BoardKeepAlive(board()) == s.expected; }));
    }

    // Disconnected: the counter stands still whatever the clock does.
    DisconnectBoard();
    for (int i = 0; i < 3; ++i) {
        AdvanceManualClock(600);
        ASSERT_TRUE(WaitForHandOffs(2));
    }
    EXPECT_EQ(monitor.KeepAlive(), 4);
    // Connected again: one rise for the whole gap.
    board().ClearLog();
    ReconnectBoard();
    ASSERT_TRUE(WaitForRounds(3));
    EXPECT_EQ(monitor.KeepAlive(), 5);
}

TEST_F(ManagerBoardTest, FirstWriteBackAfterAReconnectSendsEverythingThenOnlyTheChangedSpan) {
    ConnectBoard();
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Writes("INTFMON.MonitorI").empty(); }));
    monitor.SetProgramName(QStringLiteral("part.ngc"));
    monitor.SetProgramDuration(1234);
    ASSERT_TRUE(zctest::WaitUntil([&] { return board().Value("INTFMON.EstimatedProgramDuration") == 1234; }));
    ASSERT_TRUE(WaitForRounds(2));
    // The machine cycle writes the available features' word as they settle after the
    // connection: held still here, so the only change is the command's.
    manager->SetUpdateTimerEnabled(false);
    manager->UpdateTimerTick();
    ASSERT_TRUE(WaitForRounds(2));

    // Words 3 and 20 changed as one command: one write of words 3 to 20.
    board().ClearLog();
    monitor.MonitorILock();
    monitor.SetJogPulseDistance(-7);
    monitor.SetCustomValue(3, 99); // word 20 (and its counter, word 17)
    monitor.MonitorIUnLock();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Writes("INTFMON.MonitorI").empty(); }));
    ASSERT_TRUE(WaitForRounds(3));
    auto w = Writes("INTFMON.MonitorI");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].index, 4);
    EXPECT_EQ(w[0].count, 18);
    EXPECT_TRUE(Writes("INTFMON.ProgramName").empty());
    EXPECT_TRUE(Writes("INTFMON.EstimatedProgramDuration").empty());

    // Down and up again: the board's copy is unknown, so everything goes once more.
    manager->SetUpdateTimerEnabled(true);
    DisconnectBoard();
    ASSERT_TRUE(WaitForHandOffs(2));
    board().ClearLog();
    ReconnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Writes("INTFMON.MonitorI").empty(); }));
    w = Writes("INTFMON.MonitorI");
    EXPECT_EQ(w[0].index, 1);
    EXPECT_EQ(w[0].count, 29);
    const auto name = Writes("INTFMON.ProgramName");
    ASSERT_EQ(name.size(), 1u);
    const std::vector<double> expectedName = {'p', 'a', 'r', 't', '.', 'n', 'g', 'c', 0};
    EXPECT_EQ(name[0].values, expectedName);
    EXPECT_EQ(Writes("INTFMON.EstimatedProgramDuration").size(), 1u);
    const auto words = board().Values("INTFMON.MonitorI", 1, 29);
    ASSERT_TRUE(words);
    EXPECT_EQ((*words)[3], -7);
    EXPECT_EQ((*words)[20], 99);
}

TEST_F(ManagerBoardTest, ConnectionStateFollowsTheBoard) {
    EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
    ConnectBoard();
    EXPECT_EQ(manager->GetConnectionState(), cncs_Connected);
    // The cycle subscribes and copies block A while connected: the emulated machine is idle.
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    DisconnectBoard();
    EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
    EXPECT_EQ(manager->KavroDataMonitor()->StateMachine(), smDisconnected);

    // Back: the state follows again and the blocks are copied again.
    ReconnectBoard();
    EXPECT_EQ(manager->GetConnectionState(), cncs_Connected);
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
}

TEST_F(ManagerBoardTest, BlocksRefusedBeforeTheSymbolsAreSubscribedAgain) {
    manager->FollowBoardConnectionState();
    {
        TBoardLockGuard t(*access());
        PointAt(*t);
        t->SetCachePath(CacheFolder());
        t->Connect();
    }
    ASSERT_EQ(manager->GetConnectionState(), cncs_Connected);
    // A few cycles without the board's symbols: every subscription is refused.
    const int64_t cycles = manager->CycleCount();
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->CycleCount() >= cycles + 3; }));
    EXPECT_EQ(access()->SymbolCount(), 0);
    int loaded = -1;
    {
        TBoardLockGuard t(*access());
        loaded = t->LoadSymbols(QString(), true);
    }
    ASSERT_EQ(loaded, 0);
    access()->SetRefreshDataEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    EXPECT_EQ(access()->SymbolCount(), 3);
}

// One refused write puts the link in error until the polling thread checks it again. A
// machine cycle in that gap keeps the monitor's blocks and their values, so the machine
// is on the screens again as soon as the link is back, not a polling round later.
TEST_F(ManagerBoardTest, ACycleWhileTheLinkIsInErrorKeepsTheMonitorsBlocks) {
    ConnectBoard();
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    ASSERT_TRUE(zctest::WaitUntil([&] { return monitor.StateMachine() == smIdle; }));
    manager->SetUpdateTimerEnabled(false);
    auto faults = server->board().machine().Faults();
    faults.refusedWrites = {"INTFMON.FeedOverride"};
    server->board().machine().SetFaults(faults);
    {
        // Held, the board lock keeps the polling thread from checking the link meanwhile.
        TBoardLockGuard hold(*access());
        EXPECT_FALSE(manager->WriteOverride(ovrk_Feed, 101));
        ASSERT_EQ(manager->GetConnectionState(), cncs_Error);
        manager->UpdateTimerTick();
        EXPECT_EQ(access()->SymbolCount(), 3);
        for (TMonitorBlock block : {mbA, mbB, mbC}) {
            const auto info = access()->GetSymbolInfo(TKavroDataMonitor::BlockSymbol(block));
            ASSERT_TRUE(info) << block;
            EXPECT_TRUE(IsValidSymbolValueState(info->State)) << block;
        }
    }
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() == cncs_Connected; }));
    ASSERT_TRUE(WaitForRounds(2));
    manager->UpdateTimerTick();
    EXPECT_EQ(monitor.StateMachine(), smIdle);
    EXPECT_EQ(monitor.FeedOverride(), 100);
}

TEST_F(ManagerBoardTest, IdentityIsReadOncePerConnection) {
    // No cycle subscribes the monitor's blocks here: the identity read's own
    // subscriptions are what is checked.
    manager->SetUpdateTimerEnabled(false);
    boardsim::Identity id = board().GetIdentity();
    id.options = "XY";
    board().SetIdentity(id);
    // Not connected: only the program part.
    EXPECT_FALSE(manager->UpdateCNCSystemInfo());
    TCNCSystemInfo info = manager->CNCSystemInfo();
    const QString software = QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                             QLatin1Char(' ') + QStringLiteral(ZC_PROGRAM_VERSION) +
                             QStringLiteral(" [64 Bit]");
    EXPECT_EQ(info.CNCControlSoftware, software);
    EXPECT_TRUE(info.SerialNumber.isEmpty());
    EXPECT_FALSE(manager->CNCSystemInfoHasData());

    ConnectBoard();
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    ASSERT_FALSE(monitor.EnabledBlockB());
    ASSERT_FALSE(monitor.EnabledBlockD());
    ASSERT_TRUE(manager->UpdateCNCSystemInfo());
    info = manager->CNCSystemInfo();
    EXPECT_EQ(info.FirmwareVersion, QStringLiteral("1.12"));
    EXPECT_EQ(info.FirmwareVersionTag, QStringLiteral("XY"));
    EXPECT_EQ(info.FirmwareInterfaceLevel, QStringLiteral("12"));
    EXPECT_EQ(info.SerialNumber, QStringLiteral("100001"));
    EXPECT_EQ(info.PartNumber, QStringLiteral("4711"));
    EXPECT_EQ(info.CustomizationNumber, QStringLiteral("0"));
    EXPECT_EQ(info.CustomerID, QStringLiteral("0"));
    EXPECT_EQ(info.HardwareVersion, QStringLiteral("HW02"));
    EXPECT_EQ(info.OperativeSystem, QStringLiteral("ZelvOS-2.4.7"));
    EXPECT_EQ(info.OperativeSystemCRC, QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(info.PLDVersion, QStringLiteral("1.3"));
    EXPECT_EQ(info.OrderCode, QStringLiteral("0 / 0 / 0 / 0 / 0 / 0 / 0 / 0 / 0 / 0"));
    EXPECT_EQ(info.CNCControlSoftware, software);
    EXPECT_EQ(info.CNCCoreVersion, CompilerGetVersion().Version);
    EXPECT_FALSE(info.CNCCoreVersion.isEmpty());
    // Blocks that were not subscribed before are not subscribed after.
    EXPECT_FALSE(monitor.EnabledBlockB());
    EXPECT_FALSE(monitor.EnabledBlockD());

    // A second update keeps the record of this connection without reading.
    id.serialNumber = 200002;
    board().SetIdentity(id);
    board().ClearLog();
    EXPECT_TRUE(manager->UpdateCNCSystemInfo());
    EXPECT_EQ(manager->CNCSystemInfo().SerialNumber, QStringLiteral("100001"));
    EXPECT_EQ(access()->SymbolCount(), 0);

    // The connection change clears it; the next connection reads it again.
    DisconnectBoard();
    EXPECT_FALSE(manager->CNCSystemInfoHasData());
    EXPECT_TRUE(manager->CNCSystemInfo().SerialNumber.isEmpty());
    EXPECT_FALSE(manager->UpdateCNCSystemInfo());
    EXPECT_TRUE(manager->CNCSystemInfo().SerialNumber.isEmpty());
    ReconnectBoard();
    ASSERT_TRUE(manager->UpdateCNCSystemInfo());
    EXPECT_EQ(manager->CNCSystemInfo().SerialNumber, QStringLiteral("200002"));
}

TEST_F(ManagerBoardTest, IdentityDoesNotFreezeWhileTheBoardGivesNothing) {
    ConnectBoard();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const Case cases[] = {
        // The manager still believes in the link, the board is gone.
        {"link down",
         [this] {
             {
                 TBoardLockGuard t(*access());
                 t->OnConnectionStateChange = nullptr;
                 t->Disconnect();
             }
         },
         [this] { ReconnectBoard(); }},
        {"polling off", [this] { access()->SetRefreshDataEnabled(false); },
         [this] { access()->SetRefreshDataEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        manager->SetConnectionState(cncs_Connected);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(manager->UpdateCNCSystemInfo());
        // No clock moves here: only the stoppers can have ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(manager->CNCSystemInfoHasData());
        EXPECT_TRUE(manager->CNCSystemInfo().SerialNumber.isEmpty());
        EXPECT_FALSE(manager->KavroDataMonitor()->EnabledBlockD());
        c.undo();
    }
    // Back: the next refresh reads it.
    manager->SetConnectionState(cncs_Connected);
    EXPECT_TRUE(manager->UpdateCNCSystemInfo());
}

TEST_F(ManagerBoardTest, IdentityWaitEndsAtTheDeadline) {
    ConnectBoard();
    // Rounds come every 2.5 s of real time: far later than the wait below.
    access()->SetThreadSlotTime(2500);
    ASSERT_TRUE(WaitForRounds(1));
    auto result = std::async(std::launch::async, [this] {
        TCNCSystemInfo info;
        TCNCSystemInfoReadOptions options;
        options.DeadlineMs = 3000;
        return ReadCNCSystemInfoBoardPart(*manager->KavroDataMonitor(), *access(), info, options);
    });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    AdvanceManualClock(3001);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST(ManagerOffsetReadout, SourceByMachineState) {
    struct Case {
        TStateMachine state;
        double expected; // parameter 1.5, board -4321 um
    };
    const Case cases[] = {
        {smDisconnected, 1.5}, {smSimulator, -4.321},  {smInit, 0},
        {smInitFieldBus, 0},   {smAlarm, 0},           {smIdle, -4.321},
        {smHoming, 0},         {smJog, -4.321},        {smRun, -4.321},
        {smPause, -4.321},     {smLimit, -4.321},      {smMeasureTool, 0},
        {smScan3D, -4.321},    {smSafetyIdle, -4.321}, {smChangeTool, -4.321},
        {smSafety, -4.321},    {smWaitMainPower, 0},   {smRetract, -4.321},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const double v = TCNCManager::OffsetReadout(c.state, -4321, [&] {
            asked = true;
            return 1.5;
        });
        EXPECT_DOUBLE_EQ(v, c.expected) << int(c.state);
        EXPECT_EQ(asked, c.state == smDisconnected) << int(c.state);
    }
}

TEST_F(ManagerBoardTest, OffsetAndVelocityReadoutsReadTheParametersOrTheBoard) {
    // 5220 = 2: the work offsets of "G55" (5241...).
    manager->NGCParameters()->SetValue(5220, 2);
    manager->NGCParameters()->SetValue(5242, 12.5);
    EXPECT_EQ(manager->AxisOffsetReadout(2), 12.5);
    // An axis beyond C: the silent abort reaches the caller.
    EXPECT_THROW(manager->AxisOffsetReadout(7), EAbort);

    ConnectBoard();
    boardsim::MachineSettings s = board().machine().Settings();
    s.fillMonitor = false;
    board().machine().SetSettings(s);
    std::vector<double> words(196, 0);
    words[11] = -4321;                  // Offset[1]
    for (uint8_t boardState : {3, 4}) { // idle, homing
        SCOPED_TRACE(int(boardState));
        words[36] = boardState;
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
        // Both words: the board may still show the state it filled before.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            TKavroDataMonitor* monitor = manager->KavroDataMonitor();
            return monitor->StateMachine() == TStateMachine(boardState + 2) && monitor->Offset(1) == -4321;
        }));
        EXPECT_DOUBLE_EQ(manager->AxisOffsetReadout(2), boardState == 3 ? -4.321 : 0.0);
    }
}

TEST(CNCSystemInfoTexts, FormsOfTheIdentity) {
    struct OrderCase {
        uint32_t info1, info2;
        const char* text;
    };
    const OrderCase orders[] = {
        {0x12345678u, 0x9A000000u, "1 / 2 / 3 / 4 / 5 / 6 / 7 / 8 / 9 / A"},
        {0xFEDCBA98u, 0x76FFFFFFu, "F / E / D / C / B / A / 9 / 8 / 7 / 6"},
        {0, 0, "0 / 0 / 0 / 0 / 0 / 0 / 0 / 0 / 0 / 0"},
    };
    for (const OrderCase& c : orders)
        EXPECT_EQ(CNCOrderCodeText(c.info1, c.info2), QLatin1String(c.text));
    EXPECT_EQ(CNCOperativeSystemText(QStringLiteral("OS"), 3, 1, 12), QStringLiteral("OS-3.1.12"));
    EXPECT_EQ(CNCOperativeSystemText(QString(), -1, 0, 127), QStringLiteral("--1.0.127")); // signed bytes
    EXPECT_EQ(CNCVersionPairText(1, 12), QStringLiteral("1.12"));
    EXPECT_EQ(
        CNCControlSoftwareText(QStringLiteral("/opt/zelvanecnc/bin/zelvanecnc"), QStringLiteral("1.12.0.0")),
        QStringLiteral("zelvanecnc 1.12.0.0 [64 Bit]"));
}
