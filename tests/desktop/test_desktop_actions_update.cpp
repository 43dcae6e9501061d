// The interactive update check against the emulated board: the question about the open
// link, Abort keeping it, Continue closing it with the refresh timer resting while the
// wizard runs, and a running job stopped (after YES) before the link closes.

#include "DesktopActionsBoardFixture.h"

#include "osIUpdateManager.h"
#include "ZcDialogSeam.h"

namespace {

// Counts each wizard check and runs the test's callback at that moment, so a test can read the
// link and timer state as the check sees them; it reports no update and ignores timed checks.
class TRecordingUpdateManager : public IUpdateManager {
public:
    explicit TRecordingUpdateManager(std::function<void()> OnCheck) : FOnCheck(std::move(OnCheck)) {}
    bool HasUpdate() const override { return false; }
    void CheckForUpdate(bool UseWizardDialog) override {
        // The interactive command must ask for the wizard dialog; any other call fails the test.
        EXPECT_TRUE(UseWizardDialog);
        ++Checks;
        FOnCheck();
    }
    void CheckForUpdateTimed(uint32_t) override {}
    int Checks = 0;

private:
    std::function<void()> FOnCheck;
};

// Title of the question about the open link; the dialog seams match their queued answers by this
// title.
const QString kTitle = QStringLiteral("Connection with CNC Board active");

} // namespace

TEST_F(DesktopActionsBoardTest, UpdateCheckAsksAboutTheLinkAndAbortKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    manager->UpdateTimerTick();
    TRecordingUpdateManager updates([] {});
    host.Updates = &updates;
    zctest::TDialogSeam dialogs;
    // TaskDialogFirstButtonResult answers the first listed button (Continue) and one more answers
    // the second (Abort), following the Buttons order checked below.
    dialogs.Expect(TaskDialogFirstButtonResult + 1, kTitle); // Abort
    actions->CheckForUpdates();
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    const TDialogRequest& q = dialogs.Asked()[0];
    EXPECT_EQ(q.Instruction, QStringLiteral("Select desired option:"));
    EXPECT_EQ(q.Content,
              QStringLiteral("Found an active connection with a CNC Board which need to be closed to "
                             "perform a check for updates."));
    EXPECT_EQ(q.Buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Abort")}));
    EXPECT_EQ(q.Icon, tiQuestion);
    EXPECT_TRUE(
        q.Details.startsWith(QStringLiteral("To check for updates the connection with the CNC Board must "
                                            "be closed!\n\nContinue:")));
    // Abort returns before the wizard runs: no check, and the link stays open.
    EXPECT_EQ(updates.Checks, 0);
    EXPECT_EQ(LinkState(), cncs_Connected);
}

TEST_F(DesktopActionsBoardTest, UpdateCheckContinueDisconnectsAndRestsTheTimer) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    manager->UpdateTimerTick();
    TConnectionState stateDuringCheck = cncs_Connected;
    bool timerDuringCheck = true;
    TRecordingUpdateManager updates([&] {
        stateDuringCheck = LinkState();
        timerDuringCheck = host.TimerEnabled;
    });
    host.Updates = &updates;
    // Both starting timer states are tried, so the command must restore whichever state it found
    // rather than simply switching the timer on.
    for (const bool timerBefore : {true, false}) {
        SCOPED_TRACE(timerBefore);
        // Each round needs a live link again, because the previous round's Continue closed it.
        ASSERT_NO_FATAL_FAILURE(ReconnectBoard());
        manager->UpdateTimerTick();
        host.TimerEnabled = timerBefore;
        zctest::TDialogSeam dialogs;
        dialogs.Expect(TaskDialogFirstButtonResult, kTitle); // Continue
        actions->CheckForUpdates();
        EXPECT_EQ(stateDuringCheck, cncs_Disconnected);
        EXPECT_FALSE(timerDuringCheck);
        EXPECT_EQ(host.TimerEnabled, timerBefore) << "the timer's previous state comes back";
        EXPECT_EQ(LinkState(), cncs_Disconnected);
    }
    // One wizard check per round.
    EXPECT_EQ(updates.Checks, 2);

    // Disconnected: no question, straight to the wizard.
    manager->UpdateTimerTick();
    // A seam with nothing queued: any question asked here would show up in Asked().
    zctest::TDialogSeam none;
    actions->CheckForUpdates();
    EXPECT_TRUE(none.Asked().empty());
    EXPECT_EQ(updates.Checks, 3);
}

TEST_F(DesktopActionsBoardTest, UpdateCheckDuringAJobStopsItFirstOrEndsOnNo) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    ASSERT_NO_FATAL_FAILURE(ProjectManagerReady());
    const QString program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/long.ngc");
    zctest::WriteFileBytes(program, "G21 G90 G17\nG0 X0 Y0 Z0\nG1 X500 F60\nM30\n");
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smRun; }, 20000));
    manager->UpdateTimerTick();
    TRecordingUpdateManager updates([] {});
    host.Updates = &updates;
    {
        zctest::TDialogSeam dialogs;
        dialogs.Expect(TaskDialogFirstButtonResult, kTitle);
        // Answers are queued in the order the questions come: first the link question (Continue),
        // then the running-job question, answered NO.
        dialogs.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question")); // NO
        board().ClearLog();
        actions->CheckForUpdates();
    }
    EXPECT_EQ(updates.Checks, 0) << "NO ends the check";
    EXPECT_EQ(LinkState(), cncs_Connected);
    EXPECT_TRUE(Writes("INTFMON.StopJob").empty());

    // Board log length when the link first reports Disconnected; it stays 0 if no close is
    // reported, which the ASSERT_GT below catches.
    size_t logAtClose = 0;
    {
        TBoardLockGuard t(*access());
        // The handler is replaced under the board lock and still forwards each state to the
        // manager, so the desktop also sees the close.
        t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) {
            manager->SetConnectionState(s);
            if (s == cncs_Disconnected && logAtClose == 0)
                logAtClose = Log().size();
        };
    }
    manager->UpdateTimerTick();
    {
        zctest::TDialogSeam dialogs;
        dialogs.Expect(TaskDialogFirstButtonResult, kTitle);
        dialogs.Expect(TaskDialogFirstButtonResult, QStringLiteral("Question")); // YES
        actions->CheckForUpdates();
    }
    EXPECT_EQ(updates.Checks, 1);
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    const auto entries = Log();
    // Index of the first error-free StopJob write; entries.size() means none was found. Example:
    // StopJob at index 5 with 9 entries logged at the close passes, since 5 < 9.
    size_t stopAt = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].command == "W" && entries[i].symbol == "INTFMON.StopJob" && entries[i].error.empty())
            stopAt = std::min(stopAt, i);
    ASSERT_LT(stopAt, entries.size()) << "StopJob was not written";
    ASSERT_GT(logAtClose, 0u);
    EXPECT_LT(stopAt, logAtClose) << "StopJob reached the board before the link closed";
}
