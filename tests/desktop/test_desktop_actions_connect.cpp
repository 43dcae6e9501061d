// The connect command against the emulated board, with the real connect, firmware and
// question windows.

#include "DesktopActionsBoardFixture.h"

#include "osCNCSimulatorManager.h"

// ---- the connect command ------------------------------------------------------------

TEST_F(DesktopActionsBoardTest, ConnectOpensTheWindowAndConnectAgainDisconnects) {
    TConnectView* seen = nullptr;
    bool fastModeGiven = false;
    onConnectView = [&](TConnectView* v) {
        seen = v;
        fastModeGiven = v->FastMode();
    };
    ASSERT_NO_FATAL_FAILURE(ConnectThroughTheCommand());
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(fastModeGiven);
    EXPECT_FALSE(host.FastMode) << "the fast mode is taken once";
    EXPECT_EQ(LinkState(), cncs_Connected);
    // The cycle subscribes the blocks while connected.
    manager->UpdateTimerTick();
    EXPECT_TRUE(BlocksSubscribed(true));
    EXPECT_FALSE(manager->KavroDataMonitor()->EnabledBlockD());
    // The timer stops before the window shows; the machine configuration, the refresh
    // and the timer follow it in that order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("TimerOff"), QStringLiteral("ConnectView timer off"),
                                QStringLiteral("UpdateMachineConfiguration"), QStringLiteral("RefreshScreen"),
                                QStringLiteral("TimerOn")}));
    ASSERT_TRUE(WaitForRounds(2)) << "polling runs";

    log.clear();
    shown.clear();
    actions->Connect();
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
    EXPECT_TRUE(shown.isEmpty()) << "no window to disconnect";
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

// Connecting or in error counts as not disconnected: the command closes the link
// instead of opening the window.
TEST_F(DesktopActionsBoardTest, ConnectWhileConnectingOrInErrorDisconnects) {
    for (TConnectionState state : {cncs_Connecting, cncs_Error}) {
        SCOPED_TRACE(int(state));
        ASSERT_NO_FATAL_FAILURE(ReconnectBoard());
        manager->SetConnectionState(state);
        manager->UpdateTimerTick();
        shown.clear();
        actions->Connect();
        EXPECT_EQ(LinkState(), cncs_Disconnected);
        EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
        EXPECT_TRUE(shown.isEmpty());
    }
}

// A job streams blocks to moving axes: CONNECT asks first. NO keeps the link and the
// job; YES stops the job on the board, then closes the link.
TEST_F(DesktopActionsBoardTest, ConnectDuringAJobAsksAndStopsTheJobBeforeDisconnecting) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    ASSERT_NO_FATAL_FAILURE(ProjectManagerReady());
    const QString program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/long.ngc");
    zctest::WriteFileBytes(program, "G21 G90 G17\nG0 X0 Y0 Z0\nG1 X500 F60\nM30\n");
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smRun; }, 20000));
    ASSERT_TRUE(manager->GetInRun());
    manager->UpdateTimerTick();

    // The question goes through the dialog service, as every dialog of the program: logged
    // and answered there.
    seam->Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question"));
    board().ClearLog();
    actions->Connect();
    ASSERT_EQ(seam->Asked().size(), 1u);
    const TDialogRequest asked = seam->Asked().back();
    EXPECT_TRUE(asked.Question);
    EXPECT_EQ(asked.Buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
    const QString question = asked.Content;
    EXPECT_TRUE(question.contains(QStringLiteral("A job is running on the machine.")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Disconnect and stop it ?"))) << question.toStdString();
    EXPECT_TRUE(
        question.startsWith(QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">")));
    EXPECT_TRUE(shown.isEmpty()) << "no window of its own";
    EXPECT_EQ(LinkState(), cncs_Connected);
    EXPECT_TRUE(Writes("INTFMON.StopJob").empty());
    ASSERT_TRUE(WaitForRounds(2));
    EXPECT_EQ(manager->KavroDataMonitor()->StateMachine(), smRun) << "the job goes on";

    // The board log's length when the link reported its close.
    size_t logAtClose = 0;
    {
        {
            TBoardLockGuard t(*access());
            t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) {
                manager->SetConnectionState(s);
                if (s == cncs_Disconnected && logAtClose == 0)
                    logAtClose = Log().size();
            };
        }
    }
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    manager->UpdateTimerTick();
    actions->Connect();
    EXPECT_EQ(seam->Pending(), 0);
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    const auto entries = Log();
    ASSERT_GT(logAtClose, 0u);
    size_t stopAt = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].command == "W" && entries[i].symbol == "INTFMON.StopJob" && entries[i].error.empty())
            stopAt = std::min(stopAt, i);
    ASSERT_LT(stopAt, entries.size()) << "StopJob was not written";
    EXPECT_LT(stopAt, logAtClose) << "StopJob reached the board before the link closed";
}

// The simulator plays the analysed program while no board is there: once CONNECT has
// brought the board, its playback ends, so that the screens show the machine.
TEST_F(DesktopActionsBoardTest, ConnectDuringASimulatorRunStopsThePlayback) {
    TCNCSimulatorManager& sim = *manager->SimulatorManager();
    TCNCAxesData joints, none;
    TCNCCartesianData tcp;
    for (int i = 0; i < 2000; ++i) {
        joints.Init(i * 0.01, 0, 0, 0, 0, 0);
        tcp.Init(i * 0.01, 0, 0);
        ASSERT_TRUE(sim.Add(1 + i / 10, 0, 0, 0, 0, 1, joints, none, none, none, tcp, 0, 500));
    }
    sim.ProgramStart();
    ASSERT_EQ(sim.State(), csst_Run);
    ASSERT_NO_FATAL_FAILURE(ConnectThroughTheCommand());
    EXPECT_EQ(sim.State(), csst_Idle);
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->KavroDataMonitor()->StateMachine(), smIdle) << "the board's state shows";
}

// Settings the connection replaced make the compiled program wrong: cleared; otherwise
// only the compilation is marked stale.
TEST_F(DesktopActionsBoardTest, ChangedSettingsClearTheCompiledDataElseInvalidate) {
    TProjectManager* pm = manager->ProjectManager();
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "settings changed" : "settings aligned");
        if (manager->GetConnectionState() != cncs_Disconnected)
            DisconnectBoard();
        if (changed) {
            // The program's set differs from the board's; the operator takes the board's.
            connecttest::MakeBoardSafeChangedSet(*manager->ControllerSettings());
            seam->Expect(TaskDialogFirstButtonResult, connecttest::QuestionTitle);
        }
        pm->SetCompiled(true);
        const uint64_t generation = pm->CompiledDataGeneration();
        ASSERT_NO_FATAL_FAILURE(ConnectThroughTheCommand());
        EXPECT_FALSE(pm->Compiled());
        EXPECT_EQ(pm->CompiledDataGeneration(), changed ? generation + 1 : generation);
        EXPECT_EQ(seam->Pending(), 0);
    }
}

// The newer-firmware hint: the window's update button disconnects and opens the
// firmware manager, with the refresh timer still stopped.
TEST_F(DesktopActionsBoardTest, FirmwareHintOpensTheFirmwareManagerAfterTheDisconnect) {
    // The board: CPU id 0x52, version 1, release 12.
    ASSERT_NO_FATAL_FAILURE(connecttest::WritePackage(FirmwareFolder() + "/newer.zip", "52", 1, 13, false));
    onConnectView = [&](TConnectView* v) {
        // Pressed once the end buttons show.
        auto* press = new QTimer(v);
        QObject::connect(press, &QTimer::timeout, v, [v, press] {
            if (v->UpdateFirmwareButton()->isVisible()) {
                press->stop();
                v->UpdateFirmwareButton()->click();
            }
        });
        press->start(5);
    };
    TConnectionState linkAtFirmware = cncs_Connected;
    onFirmwareView = [&](TFirmwareManagerView* v) {
        linkAtFirmware = LinkState();
        QTimer::singleShot(0, v, [v] { v->reject(); });
    };
    actions->Connect();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ConnectView"), QStringLiteral("FirmwareManagerView")}));
    EXPECT_EQ(linkAtFirmware, cncs_Disconnected);
    EXPECT_TRUE(log.contains(QStringLiteral("FirmwareManagerView timer off")));
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    manager->UpdateTimerTick();
    EXPECT_TRUE(BlocksSubscribed(false));
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{QStringLiteral("UpdateMachineConfiguration"), QStringLiteral("RefreshScreen"),
                           QStringLiteral("TimerOn")}));
}
