// The machine cycle: the request trackers as a table, then the manager following the
// board's request bits (start, continue, resume, macro inputs) and timing the job,
// tick by tick on the program's manual clock.

#include "MachineImageFixture.h"

#include "osIGCodeEditor.h"
#include "osMachineCycle.h"
#include "osProjectManager.h"
#include "osScan3DActivityManager.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QTimer>

#include <vector>

TEST(MachineCycle, RequestTrackerTable) {
    struct Case {
        TFlagState from;
        bool valid;
        bool bit;
        TFlagState to;
        bool edge;
        TFlagState toolChangeTo;
    };
    // clang-format off
    const Case cases[] = {
        {flgsUndefined, false, false, flgsUndefined, false, flgsUndefined},
        {flgsOFF,       false, true,  flgsUndefined, false, flgsUndefined},
        {flgsON,        false, true,  flgsUndefined, false, flgsUndefined},
        {flgsUndefined, true,  false, flgsOFF,       false, flgsOFF},
        {flgsOFF,       true,  false, flgsOFF,       false, flgsOFF},
        {flgsON,        true,  false, flgsOFF,       false, flgsOFF},
        {flgsUndefined, true,  true,  flgsUndefined, false, flgsON},
        {flgsOFF,       true,  true,  flgsON,        true,  flgsON},
        {flgsON,        true,  true,  flgsON,        false, flgsON},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " valid " << c.valid << " bit " << c.bit);
        bool edge = !c.edge;
        EXPECT_EQ(NextRequestState(c.from, c.valid, c.bit, edge), c.to);
        EXPECT_EQ(edge, c.edge);
        EXPECT_EQ(NextToolChangeRequestState(c.from, c.valid, c.bit), c.toolChangeTo);
    }
}

TEST(MachineCycle, MacroInputTable) {
    struct Case {
        uint8_t from;
        bool valid;
        uint8_t number;
        uint8_t to;
        bool changed;
    };
    const Case cases[] = {
        {3, false, 3, 255, false}, {255, true, 0, 0, false}, {255, true, 4, 4, false}, // seen first: noted
        {0, true, 3, 3, true},     {3, true, 3, 3, false},   {3, true, 5, 5, true},
        {5, true, 0, 0, false},    {0, true, 9, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.number));
        bool changed = !c.changed;
        EXPECT_EQ(NextMacroInputState(c.from, c.valid, c.number, changed), c.to);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_EQ(MacroInputFileName(1), QStringLiteral("macro_01.ngc"));
    EXPECT_EQ(MacroInputFileName(8), QStringLiteral("macro_08.ngc"));
    EXPECT_TRUE(MacroInputFileName(9).isEmpty());
    EXPECT_TRUE(MacroInputFileName(0).isEmpty());
}

TEST(MachineCycle, ExecutionTimeOnTheSixtyFourBitClock) {
    TExecutionTime t;
    // Beyond 2^32 ms: a 32-bit counter would have wrapped in between.
    const int64_t start = (int64_t(1) << 32) - 1000;
    t.Update(smIdle, start - 50);
    EXPECT_EQ(t.Milliseconds(), 0);
    t.Update(smRun, start);
    t.Update(smRun, start + 3000);
    EXPECT_EQ(t.Milliseconds(), 3000);
    t.Update(smIdle, start + 3050);
    EXPECT_EQ(t.Milliseconds(), 3050);
    t.Update(smIdle, start + 9000);
    EXPECT_EQ(t.Milliseconds(), 3050);
    t.Update(smRetract, start + 10000);
    EXPECT_EQ(t.Milliseconds(), 0);
    t.Update(smSimulator, start + 10100);
    EXPECT_EQ(t.Milliseconds(), 0);
    t.Update(smIdle, start + 10200);
    EXPECT_EQ(t.Milliseconds(), 0);
}

// The screen restarts the cycle's timer to share its wake-up: the interval stays, and a
// tick that is due when the timer restarts still runs, once, at the next turn of the event
// loop (never inside the caller), so that restarts in quick succession never hold the
// cycle off.
TEST_F(ManagerBoardTest, ARestartedCycleTimerKeepsItsIntervalAndADueTickStillRuns) {
    const QTimer* timer = manager->UpdateTimer();
    ASSERT_NE(timer, nullptr);
    manager->SetUpdateTimerEnabled(false);
    EXPECT_FALSE(manager->RestartCycleTimer());
    EXPECT_FALSE(timer->isActive());
    manager->SetUpdateTimerEnabled(true);
    const struct {
        const char* What;
        int64_t SinceLastTickMs; // on the program's clock
        bool Due;
    } cases[] = {
        {"just after a tick", 0, false},
        {"short of the interval", TCNCManager::UpdateTimerInterval - 1, false},
        {"a whole interval on", TCNCManager::UpdateTimerInterval, true},
        {"long overdue", 10 * TCNCManager::UpdateTimerInterval, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        manager->UpdateTimerTick();
        AdvanceManualClock(c.SinceLastTickMs);
        const int64_t ticks = manager->CycleCount();
        EXPECT_TRUE(manager->RestartCycleTimer());
        EXPECT_TRUE(manager->RestartCycleTimer());
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), TCNCManager::UpdateTimerInterval);
        EXPECT_EQ(manager->CycleCount(), ticks);
        // The posted events only: the timer's own tick cannot come in between.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(manager->CycleCount(), ticks + (c.Due ? 1 : 0));
    }
    // A due tick queued, then the cycle stopped: it does not run.
    AdvanceManualClock(TCNCManager::UpdateTimerInterval);
    const int64_t ticks = manager->CycleCount();
    EXPECT_TRUE(manager->RestartCycleTimer());
    manager->SetUpdateTimerEnabled(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(manager->CycleCount(), ticks);
}

// The cycle ticks a scan at rest only while its page is shown; a tick without the board
// reads "not connected".
TEST_F(ManagerBoardTest, TheCycleTicksAScanAtRestOnlyWhileItsPageIsShown) {
    TScan3DActivityManager* scan = manager->Scan3DJob();
    ASSERT_NE(scan, nullptr);
    manager->SetUpdateTimerEnabled(false);
    ASSERT_EQ(scan->ScanPhase(), scph_None);
    manager->UpdateTimerTick();
    EXPECT_EQ(scan->ScanPhaseError(), sc3e_None) << "ticked with its page hidden";
    manager->SetScanPageShown(true);
    manager->UpdateTimerTick();
    EXPECT_EQ(scan->ScanPhaseError(), sc3e_NotConnected) << "not ticked with its page shown";
}

namespace {

// The cycle runs only when the test ticks it.
class ManagerCycleTest : public MachineImageTest {
public:
    void SetUp() override {
        MachineImageTest::SetUp();
        if (HasFatalFailure())
            return;
        manager->SetUpdateTimerEnabled(false);
        manager->SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) { compiles.push_back(Mode); });
        manager->SetOnCompileMessage([this](TProjectManager*, int32_t, int32_t, int32_t, const QString&,
                                            const QString& Msg) { messages << Msg; });
    }
    void TearDown() override {
        manager->SetOnCompileBegin(nullptr);
        manager->SetOnCompileMessage(nullptr);
        manager->SetOnJobContinueIsRequest(nullptr);
        manager->SetActiveGCodeEditor(nullptr);
        MachineImageTest::TearDown();
    }

    // The program a start of the board's own would run (not set unless a test does).
    class TProgramEditor final : public TTextGCodeEditor {};
    TProgramEditor editor;
    std::vector<TCompileMode> compiles;
    QStringList messages;
};

} // namespace

TEST_F(ManagerCycleTest, AStartBitAlreadySetAtLinkUpStartsNothing) {
    // Start not allowed, so a start of a program shows its dialog and compiles nothing.
    editor.SetText(QStringLiteral("G0 X1\r\nM30"));
    manager->SetActiveGCodeEditor(&editor);
    TBoardImage b;
    b.startAllowed = false;
    b.jobStartRequest = true;
    DisconnectBoard();
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsUndefined);
    ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
    ASSERT_NO_FATAL_FAILURE(ReconnectAndSettle());
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsUndefined);
    EXPECT_TRUE(seam->Asked().empty());

    // It must fall and rise again.
    b.jobStartRequest = false;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsOFF);
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Homing Procedure not Performed"));
    b.jobStartRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsON);
    EXPECT_EQ(seam->Pending(), 0);
    // Held: no second start.
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(seam->Asked().size(), 1u);
    EXPECT_TRUE(compiles.empty());
    EXPECT_TRUE(CommandWrites().empty());
}

TEST_F(ManagerCycleTest, AStartEdgeInJogIsConsumed) {
    TBoardImage b;
    b.startAllowed = false;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    b.state = smJog;
    b.jobStartRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsON);
    // Back in idle with the bit still set: nothing.
    b.state = smIdle;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(seam->Asked().empty());
    // A lost link makes the tracker undefined: a bit still set afterwards is no edge.
    DisconnectBoard();
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsUndefined);
    ASSERT_NO_FATAL_FAILURE(ReconnectAndSettle());
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->JobStartIsRequestState(), flgsUndefined);
    EXPECT_TRUE(seam->Asked().empty());
}

TEST_F(ManagerCycleTest, ContinueIsTakenByAnInstalledHandler) {
    // The paused job may continue: compile information and the board agree.
    TProjectManager* pm = manager->ProjectManager();
    pm->CompileInfo().Arguments().Mode = cmmd_MDI;
    pm->CompileInfo().SetHasData(true);
    pm->CompileInfo().Hashes().Init(1, 2, 3, 4);
    pm->CompileInfo().Hashes().CalculateCRC();
    TBoardImage b;
    b.state = smPause;
    b.jobCanContinue = true;
    b.fileCRC = pm->CompileInfo().Hashes().CRC;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_TRUE(manager->GetCanContinue());

    int handled = 0;
    manager->SetOnJobContinueIsRequest([&](TCNCManager* Sender, bool& Handled) {
        EXPECT_EQ(Sender, manager.get());
        ++handled;
        Handled = true;
    });
    board().ClearLog();
    b.jobContinueRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(CommandWrites().empty());

    // A handler that leaves it: the manager continues the job itself, once per edge.
    manager->SetOnJobContinueIsRequest([&](TCNCManager*, bool&) { ++handled; });
    b.jobContinueRequest = false;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    b.jobContinueRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.ResumeJob", 1, 4, 0}}));

    // In run the request starts nothing.
    board().ClearLog();
    b.jobContinueRequest = false;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    b.state = smRun;
    b.jobContinueRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(CommandWrites().empty());
}

TEST_F(ManagerCycleTest, ToolChangeAndResumeBitsAreFollowed) {
    // Both bits already set when the link comes up.
    DisconnectBoard();
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->ChangeToolIsRequestState(), flgsUndefined);
    TBoardImage b;
    b.toolChangeRequest = true;
    b.resumeRequest = true;
    ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
    ASSERT_NO_FATAL_FAILURE(ReconnectAndSettle());
    // Tool change has no action, so a bit set from the start reads on; resume waits.
    EXPECT_EQ(manager->ChangeToolIsRequestState(), flgsON);
    EXPECT_EQ(manager->ResumeIsRequestState(), flgsUndefined);
    b.resumeRequest = false;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->ResumeIsRequestState(), flgsOFF);
    // Nothing to resume: the edge is consumed without compiling or writing.
    board().ClearLog();
    b.resumeRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->ResumeIsRequestState(), flgsON);
    EXPECT_TRUE(compiles.empty());
    EXPECT_TRUE(CommandWrites().empty());
}

TEST_F(ManagerCycleTest, MacroInputsRunTheirMacros) {
    TBoardImage b;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->MacroInputIsRequestState(), 0);
    const int steps[] = {3, 5, 9, 0};
    for (int input : steps) {
        b.macroInput = input;
        ASSERT_NO_FATAL_FAILURE(SetBoard(b));
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_EQ(manager->MacroInputIsRequestState(), input);
    }
    // Each macro compiled once, in order; the files are not in the macros folder, so
    // each compilation names its file.
    EXPECT_EQ(compiles, (std::vector<TCompileMode>{cmmd_Macro, cmmd_Macro}));
    const QStringList named = messages.filter(QStringLiteral("macro_0"));
    ASSERT_EQ(named.size(), 2);
    EXPECT_TRUE(named[0].contains(QStringLiteral("macro_03.ngc"))) << named[0].toStdString();
    EXPECT_TRUE(named[1].contains(QStringLiteral("macro_05.ngc"))) << named[1].toStdString();

    // Start not allowed, or not idle: the change is consumed.
    compiles.clear();
    b.startAllowed = false;
    b.macroInput = 2;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    b.startAllowed = true;
    b.state = smRun;
    b.macroInput = 4;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    b.state = smIdle;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(manager->MacroInputIsRequestState(), 4);
    EXPECT_TRUE(compiles.empty());
}

TEST_F(ManagerCycleTest, AMacroInputPresentAtLinkUpRunsNothing) {
    DisconnectBoard();
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->MacroInputIsRequestState(), MacroInputNotSeen);
    TBoardImage b;
    b.macroInput = 3;
    ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
    ASSERT_NO_FATAL_FAILURE(ReconnectAndSettle());
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(manager->MacroInputIsRequestState(), 3);
    EXPECT_TRUE(compiles.empty());
}

TEST_F(ManagerCycleTest, JobTimeIncludesPausesAndStaysAfterTheJob) {
    TBoardImage b;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    AdvanceManualClock(1000);
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(manager->ExecutionTime(), 0);

    struct Step {
        TStateMachine state;
        int64_t thenMs;
    };
    // 6 s of run, 4 s of pause, 4 s of run, then the retract that ends it.
    const Step job[] = {{smRun, 6000}, {smPause, 4000}, {smRun, 3900}, {smRetract, 100}, {smIdle, 0}};
    for (const Step& s : job) {
        b.state = s.state;
        ASSERT_NO_FATAL_FAILURE(SetBoard(b));
        AdvanceManualClock(s.thenMs);
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    EXPECT_EQ(manager->ExecutionTime(), 14000);
    AdvanceManualClock(30000);
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(manager->ExecutionTime(), 14000);

    // The next job starts from 0.
    b.state = smRun;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    AdvanceManualClock(2000);
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(manager->ExecutionTime(), 2000);
    // A lost link resets it.
    DisconnectBoard();
    manager->UpdateTimerTick();
    EXPECT_EQ(manager->ExecutionTime(), 0);
}

TEST_F(ManagerCycleTest, BoardRequestsStartTheProgramAndRunAMacro) {
    class Editor : public TTextGCodeEditor {
    public:
        QString GetText() const override { return text; }
        void SetText(const QString& Value) override { text = Value; }
        bool GetIsEmpty() const override { return TextIsEmpty(text); }
        QString text = QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2");
    } editor;
    manager->SetActiveGCodeEditor(&editor);
    zctest::WriteFileBytes(manager->MachineMacrosPath() + "macro_02.ngc", "G0 X0\r\nM2\r\n");
    TBoardImage b;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    board().ClearLog();
    // The machine's start button.
    b.jobStartRequest = true;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_Program}) << messages.join(" | ").toStdString();
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.JobExecutionState", 0, 4, 0},
                                                         {"INTFMON.StartJob", 1, 4, 0}}));
    // Macro input 2: its macro and a start without the job state.
    compiles.clear();
    board().ClearLog();
    b.jobStartRequest = false;
    b.macroInput = 2;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_Macro}) << messages.join(" | ").toStdString();
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.StartJob", 1, 4, 0}}));
    manager->SetActiveGCodeEditor(nullptr);
}
