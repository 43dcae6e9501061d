// The operator's and the board's commands against the emulated board: what each
// writes, in which order and width, what a refused state leaves alone, the machine
// functions' table, tool in spindle, macro calls and the project file commands.

#include "MachineImageFixture.h"

#include "osControllerSettings.h"
#include "osIGCodeEditor.h"
#include "osMRUManager.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps the program in a public field that tests assign directly; GetIsEmpty judges that field
// with TextIsEmpty, so clearing the field is enough for the manager to see an empty editor.
class TestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

// Installs the editor as the manager's active one and records, through the manager's callbacks,
// the mode of each compilation begun and each non-empty compile message, so a test can assert that
// a command compiled nothing or exactly one mode.
class ManagerCommandsTest : public MachineImageTest {
public:
    void SetUp() override {
        MachineImageTest::SetUp();
        // After a fatal failure in the base set-up the manager cannot be relied on, so nothing is
        // installed on it.
        if (HasFatalFailure())
            return;
        manager->SetActiveGCodeEditor(&editor);
        // Appends in call order; tests compare the whole vector, so an empty vector means no
        // compilation began.
        manager->SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) { compiles.push_back(Mode); });
        manager->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t Code, int32_t, const QString&, const QString& Msg) {
                // Drops messages that carry neither a code nor text; a kept one reads as the code,
                // a space and the text, e.g. code 3 with text "bad" becomes "3 bad".
                if (Code != 0 || !Msg.isEmpty())
                    messages << QString::number(Code) + QLatin1Char(' ') + Msg;
            });
    }
    // The callbacks capture this and the editor is a member, so both are removed from the manager
    // before the base tear-down, leaving the manager nothing that points into the destroyed
    // fixture.
    void TearDown() override {
        manager->SetOnCompileBegin(nullptr);
        manager->SetOnCompileMessage(nullptr);
        manager->SetActiveGCodeEditor(nullptr);
        MachineImageTest::TearDown();
    }
    // Writes the setting by name and publishes the settings straight after, before the next
    // manager call.
    void SetSetting(const char* name, int32_t value) {
        manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
        manager->ControllerSettings()->PublishValues();
    }
    // Joins without a separator, so MachineRunPath must end with one; RunFile("board.ngc") names
    // the file an MDI start leaves in the run folder.
    QString RunFile(const char* name) const { return manager->MachineRunPath() + QLatin1String(name); }

    TestEditor editor;
    std::vector<TCompileMode> compiles;
    // Compile messages in the form built in SetUp, printed when a start unexpectedly fails.
    QStringList messages;
};

// A default board image with only the state machine changed, so each case differs from the default
// in one field.
TBoardImage InState(TStateMachine state) {
    TBoardImage b;
    b.state = state;
    return b;
}

// An alarm raised while a job runs: start not allowed and the job execution state at 1, the
// combination under which a stop is still written.
TBoardImage AlarmDuringAJob() {
    TBoardImage b = InState(smAlarm);
    b.startAllowed = false;
    b.jobExecutionState = 1;
    return b;
}

} // namespace

// Each case sets the board, clears the log, runs one command and compares its result, its writes
// in order and the symbols it read. A write is the symbol, the value, its width (4 for job and
// reset commands, 1 for the homing mask and the function outputs) and an index, 3 for aux output
// 3. A refused command writes and reads nothing. ExecuteHoming takes an axis mask: 5 and 0x3F go
// out unchanged, 8 names an axis the machine lacks and is refused, as is any homing in jog or run.
TEST_F(ManagerCommandsTest, EachCommandWritesItsSymbolsInOrderAndWidth) {
    // Captured by reference in every case's lambda, so all commands go to the fixture's manager.
    TCNCManager& m = *manager;
    struct Case {
        const char* what;
        TBoardImage board;
        std::function<bool()> command;
        bool result;
        std::vector<TBoardWrite> writes;
        std::vector<std::string> reads;
    };
    using W = std::vector<TBoardWrite>;
    using R = std::vector<std::string>;
    // clang-format off
    const Case cases[] = {
        {"pause", InState(smRun), [&] { return m.JobPause(); }, true, W{{"INTFMON.PauseJob", 1, 4, 0}}, R{}},
        {"stop", InState(smPause), [&] { return m.JobStop(); }, true, W{{"INTFMON.StopJob", 1, 4, 0}}, R{}},
        // A hold or a stop is never refused: the board ignores what has nothing to act on.
        {"stop in idle: nothing to stop", InState(smIdle), [&] { return m.JobStop(); }, true,
         W{{"INTFMON.StopJob", 1, 4, 0}}, R{}},
        {"stop in the alarm state during a job", AlarmDuringAJob(), [&] { return m.JobStop(); }, true,
         W{{"INTFMON.StopJob", 1, 4, 0}}, R{}},
        {"pause in pause", InState(smPause), [&] { return m.JobPause(); }, true,
         W{{"INTFMON.PauseJob", 1, 4, 0}}, R{}},
        {"pause in idle", InState(smIdle), [&] { return m.JobPause(); }, true,
         W{{"INTFMON.PauseJob", 1, 4, 0}}, R{}},
        {"reset alarms", InState(smAlarm), [&] { return m.ResetAlarms(); }, true,
         W{{"INTFMON.ResetAlarms", 1, 4, 0}}, R{}},
        {"reset alarms history", InState(smIdle), [&] { return m.ResetAlarmsHistory(); }, true,
         W{{"INTFMON.ResetAlarmsHistory", 1, 4, 0}}, R{}},
        {"reset warnings", InState(smIdle), [&] { return m.ResetWarnings(); }, true,
         W{{"INTFMON.ResetWarnings", 1, 4, 0}}, R{}},
        {"reset warnings history", InState(smIdle), [&] { return m.ResetWarningsHistory(); }, true,
         W{{"INTFMON.ResetWarningsHistory", 1, 4, 0}}, R{}},
        {"homing in idle", InState(smIdle), [&] { return m.ExecuteHoming(5); }, true,
         W{{"INTFMON.StartHoming", 5, 1, 0}}, R{}},
        // "All" goes to the board as asked when every axis the machine has may home.
        {"homing all in limit", InState(smLimit), [&] { return m.ExecuteHoming(0x3F); }, true,
         W{{"INTFMON.StartHoming", 0x3F, 1, 0}}, R{}},
        {"homing of an axis the machine lacks", InState(smIdle), [&] { return m.ExecuteHoming(8); }, false, W{},
         R{}},
        {"homing in jog", InState(smJog), [&] { return m.ExecuteHoming(7); }, false, W{}, R{}},
        {"homing in run", InState(smRun), [&] { return m.ExecuteHoming(7); }, false, W{}, R{}},
        {"flood on", InState(smIdle), [&] { return m.FunctionStateChange(cncfsn_Flood, cncfsm_On); }, true,
         W{{"INTFMON.Flood", 1, 1, 0}}, R{}},
        {"flood toggled in run", InState(smRun),
         [&] { return m.FunctionStateChange(cncfsn_Flood, cncfsm_Toogle); }, true,
         W{{"INTFMON.Flood", 0, 1, 0}}, R{"INTFMON.Flood"}},
        {"mist off", InState(smPause), [&] { return m.FunctionStateChange(cncfsn_Mist, cncfsm_Off); }, true,
         W{{"INTFMON.Mist", 0, 1, 0}}, R{}},
        {"torch on", InState(smIdle), [&] { return m.FunctionStateChange(cncfsn_Torch, cncfsm_On); }, true,
         W{{"INTFMON.PlasmaTorch", 1, 1, 0}}, R{}},
        {"THC toggled", InState(smRetract),
         [&] { return m.FunctionStateChange(cncfsn_THCDisabled, cncfsm_Toogle); }, true,
         W{{"INTFMON.THCDisable", 1, 1, 0}}, R{"INTFMON.THCDisable"}},
        {"flood with a jog mode", InState(smIdle),
         [&] { return m.FunctionStateChange(cncfsn_Flood, cncfsm_JogModeToogle); }, false, W{}, R{}},
        {"torch in run", InState(smRun), [&] { return m.FunctionStateChange(cncfsn_Torch, cncfsm_On); }, false,
         W{}, R{}},
        {"spindle toggled", InState(smIdle),
         [&] { return m.FunctionStateChange(cncfsn_SpindleCW, cncfsm_Toogle); }, true,
         W{{"INTFMON.SpindleCW", 1, 1, 0}}, R{"INTFMON.SpindleCW"}},
        {"spindle on", InState(smIdle), [&] { return m.FunctionStateChange(cncfsn_SpindleCW, cncfsm_On); }, false,
         W{}, R{}},
        {"spindle in run", InState(smRun),
         [&] { return m.FunctionStateChange(cncfsn_SpindleCW, cncfsm_Toogle); }, false, W{}, R{}},
        {"aux 3 on", InState(smIdle), [&] { return m.FunctionStateChange(cncfsn_Aux03, cncfsm_On); }, false,
         W{}, R{}},
        {"spindles together", InState(smIdle),
         [&] { return m.FunctionStateChange(cncfsn_Spindles, cncfsm_Toogle); }, false, W{}, R{}},
        {"aux output 3", InState(smRun), [&] { return m.ToggleAuxOutput(3); }, true,
         W{{"INTFMON.AuxOutput", 1, 1, 3}}, R{"INTFMON.AuxOutput"}},
        {"aux output 3 again", InState(smRun), [&] { return m.ToggleAuxOutput(3); }, true,
         W{{"INTFMON.AuxOutput", 0, 1, 3}}, R{"INTFMON.AuxOutput"}},
        {"spindle CCW", InState(smJog), [&] { return m.ToogleSpindle(spdrCounterClockwise); }, true,
         W{{"INTFMON.SpindleCCW", 1, 1, 0}}, R{"INTFMON.SpindleCCW"}},
        {"spindle stop", InState(smIdle), [&] { return m.ToogleSpindle(spdrStop); }, false, W{}, R{}},
        {"spindle in run", InState(smRun), [&] { return m.ToogleSpindle(spdrClockwise); }, false, W{}, R{}},
        {"continue without a paused job", InState(smPause), [&] { return m.JobContinue(); }, false, W{}, R{}},
        {"resume with nothing stopped", InState(smIdle), [&] { return m.JobResume(); }, false, W{}, R{}},
        {"MDI in run", InState(smRun), [&] { return m.ExecuteMDI(QStringLiteral("G0 X1")); }, false, W{}, R{}},
        {"macro in pause", InState(smPause), [&] { return m.ExecuteMacro(QStringLiteral("macro_01.ngc")); }, false,
         W{}, R{}},
        {"start from point 0", InState(smIdle), [&] { return m.ExecuteProgramFromPoint(0); }, false, W{}, R{}},
        {"resume from point 1 of none", InState(smIdle), [&] { return m.ExecuteProgramResumeFromPoint(1); }, false,
         W{}, R{}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stops the loop at once if the board could not take the case's image, rather than judging
        // a command against a stale state.
        ASSERT_NO_FATAL_FAILURE(SetBoard(c.board));
        // Cleared after the image is set, so only the command's own traffic is compared.
        board().ClearLog();
        EXPECT_EQ(c.command(), c.result);
        EXPECT_EQ(CommandWrites(), c.writes);
        // A toggle reads its symbol and writes the opposite of what it found. Values the image
        // does not set persist on the board from case to case: flood on writes 1, so the flood
        // toggle that follows writes 0; aux output 3 writes 1, then 0 the next time.
        EXPECT_EQ(CommandReads(), c.reads);
    }
    // Refused MDI, macro and starts from a point stop before any compilation begins.
    EXPECT_TRUE(compiles.empty());
}

// With kinematics model 4 and no jog mode input the jog mode commands are offered, as the table
// test shows. Choosing a mode sets the monitor's value directly; the toggle first reads the
// board's active mode: 0 gives 1, 1 gives 0, and any other mode is refused.
TEST_F(ManagerCommandsTest, AJogModeGoesToTheBoardWithTheOutputArea) {
    SetSetting("KinematicsModel", 4);
    SetSetting("JogModeInputNum", 0);
    TBoardImage b;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    ASSERT_TRUE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeAlongTool));
    EXPECT_EQ(monitor.JogMode(), 1);
    ASSERT_TRUE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeDefault));
    EXPECT_EQ(monitor.JogMode(), 0);
    // The toggle reads the board's active mode.
    b.activeJogMode = 0;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_TRUE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeToogle));
    EXPECT_EQ(monitor.JogMode(), 1);
    // The mode reaches the board in the two top bits of output word 2: mode 1 makes the word
    // shifted right by 30 equal 1, e.g. 0x40000000. Going through uint32_t makes the shift
    // logical, so a set top bit cannot sign-extend. Polled until the board holds it.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        const auto v = board().Values("INTFMON.MonitorI", 2, 1);
        return v && (uint32_t(int32_t(v->at(0))) >> 30) == 1;
    }));
    b.activeJogMode = 1;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    ASSERT_TRUE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeToogle));
    EXPECT_EQ(monitor.JogMode(), 0);
    b.activeJogMode = 2;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    // Active mode 2 is neither of the two toggled modes, so the toggle is refused.
    EXPECT_FALSE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_JogModeToogle));
    // On is not a jog mode command.
    EXPECT_FALSE(manager->FunctionStateChange(cncfsn_JogMode, cncfsm_On));
}

// Lists, per board state and setting, which of six functions FunctionStateIsActive reports, one
// letter each in the order of names; Aux01 is never active here, so A never appears. Idle with
// kinematics 4 and no jog mode input gives "SMTHJ"; the spindle shows only in idle and jog, and
// not with the spindle not ready or the guard active; jog mode drops out with kinematics 3 or a
// jog mode input; nothing is active in init, measure tool, safety, waiting for main power, safe or
// disabled mode, or disconnected.
TEST_F(ManagerCommandsTest, FunctionStateIsActiveTable) {
    SetSetting("KinematicsModel", 4);
    SetSetting("JogModeInputNum", 0);
    const TCNCFunctionStateName names[] = {cncfsn_SpindleCW,   cncfsn_Mist,    cncfsn_Torch,
                                           cncfsn_THCDisabled, cncfsn_JogMode, cncfsn_Aux01};
    struct Case {
        const char* what;
        TBoardImage board;
        std::function<void()> setUp;
        // One letter per name above: S spindle, M mist, T torch, H THC, J jog mode, A aux.
        const char* active;
    };
    auto in = [](TStateMachine s) { return InState(s); };
    TBoardImage notReady = InState(smIdle);
    notReady.spindleNotReady = true;
    TBoardImage guard = InState(smJog);
    guard.safetyGuardActive = true;
    // clang-format off
    const Case cases[] = {
        {"init",            in(smInit),          [] {}, ""},
        {"alarm",           in(smAlarm),         [] {}, "J"},
        {"idle",            in(smIdle),          [] {}, "SMTHJ"},
        {"homing",          in(smHoming),        [] {}, "MHJ"},
        {"jog",             in(smJog),           [] {}, "SMHJ"},
        {"run",             in(smRun),           [] {}, "MHJ"},
        {"pause",           in(smPause),         [] {}, "MHJ"},
        {"limit",           in(smLimit),         [] {}, "MHJ"},
        {"measure tool",    in(smMeasureTool),   [] {}, ""},
        {"scan",            in(smScan3D),        [] {}, "HJ"},
        {"safety idle",     in(smSafetyIdle),    [] {}, "MHJ"},
        {"change tool",     in(smChangeTool),    [] {}, "MHJ"},
        {"safety",          in(smSafety),        [] {}, ""},
        {"wait main power", in(smWaitMainPower), [] {}, ""},
        {"retract",         in(smRetract),       [] {}, "MHJ"},
        {"spindle not ready", notReady,          [] {}, "MTHJ"},
        {"safety guard",    guard,               [] {}, "MHJ"},
        {"kinematics 3",    in(smIdle), [&] { SetSetting("KinematicsModel", 3); }, "SMTH"},
        {"kinematics 5",    in(smIdle), [&] { SetSetting("KinematicsModel", 5); }, "SMTHJ"},
        {"jog mode input",  in(smIdle), [&] { SetSetting("JogModeInputNum", 1); }, "SMTH"},
        {"safe mode",       in(smIdle), [&] { manager->SetUserControlMode(ucmdSafe); }, ""},
        {"disabled mode",   in(smIdle), [&] { manager->SetUserControlMode(ucmdDisabled); }, ""},
        {"disconnected",    in(smIdle), [&] { DisconnectBoard(); }, ""},
    };
    // clang-format on
    const char letters[] = "SMTHJA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restored before every case, since a previous case's set-up (kinematics 3, safe mode)
        // would otherwise carry over.
        SetSetting("KinematicsModel", 4);
        SetSetting("JogModeInputNum", 0);
        manager->SetUserControlMode(ucmdMachine);
        ASSERT_NO_FATAL_FAILURE(SetBoard(c.board));
        // Runs after the image is set, so a setting change or a disconnect is the last thing the
        // query sees.
        c.setUp();
        std::string active;
        // Six: the count of both names and letters.
        for (int i = 0; i < 6; ++i)
            if (manager->FunctionStateIsActive(names[i]))
                active += letters[i];
        EXPECT_EQ(active, c.active);
    }
    // The last cases leave the manager in disabled mode and the board disconnected; both are
    // undone before the remaining checks.
    manager->SetUserControlMode(ucmdMachine);
    // The two spindles share their rule.
    ReconnectBoard();
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
    // The counter-clockwise spindle and both spindles together follow the clockwise spindle's
    // rule; coolers follow flood; Aux08 stays inactive in idle like Aux01.
    EXPECT_TRUE(manager->FunctionStateIsActive(cncfsn_SpindleCCW));
    EXPECT_TRUE(manager->FunctionStateIsActive(cncfsn_Spindles));
    EXPECT_TRUE(manager->FunctionStateIsActive(cncfsn_Flood));
    EXPECT_TRUE(manager->FunctionStateIsActive(cncfsn_Coolers));
    EXPECT_FALSE(manager->FunctionStateIsActive(cncfsn_Aux08));
}

// The rule comes first: the operator is told "Homing Procedure not Performed" only where
// the board's start permission is all a start lacks. A start refused for anything else (a
// job running, nothing to resume) and a client's start show nothing; none compiles.
TEST_F(ManagerCommandsTest, StartNotAllowedShowsHomingOnlyWhereThatAloneLacks) {
    // Non-empty, so an empty editor is never why a start is refused here.
    editor.text = QStringLiteral("G0 X1\r\nM30");
    TBoardImage idle;
    // Idle with start not allowed and no job running: the only board under which the homing dialog
    // is expected.
    idle.startAllowed = false;
    TBoardImage running = InState(smRun);
    running.startAllowed = false;
    running.jobExecutionState = 1;
    struct Case {
        const char* what;
        TBoardImage board;
        std::function<bool()> command;
        const char* window; // its content's beginning; null: no window
    };
    const char* const program = "Start program not possible !";
    // Starts asked for with this origin show no dialog, though they are still refused.
    const TCommandOrigin client = TCommandOrigin::Client;
    // clang-format off
    const Case cases[] = {
        {"start",                 idle,    [&] { return manager->ExecuteProgram(); },              program},
        {"start from line",       idle,    [&] { return manager->ExecuteProgramFromLine(2); },     program},
        {"macro question",        idle,
         [&] { return manager->EvaluateStartMacroRequirements(QStringLiteral("hint"), false); },
         "Start macro not possible !"},
        {"resume, none stopped",  idle,    [&] { return manager->ExecuteProgramResume(); },        nullptr},
        {"resume from line",      idle,    [&] { return manager->ExecuteProgramResumeFromLine(2); }, nullptr},
        {"a client's start",      idle,    [&] { return manager->ExecuteProgram(client); },        nullptr},
        {"a client's start from line", idle, [&] { return manager->ExecuteProgramFromLine(2, client); }, nullptr},
        {"start during a job",    running, [&] { return manager->ExecuteProgram(); },              nullptr},
        {"start from line during a job", running, [&] { return manager->ExecuteProgramFromLine(2); }, nullptr},
        {"macro during a job",    running,
         [&] { return manager->EvaluateStartMacroRequirements(QStringLiteral("hint"), false); }, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(SetBoard(c.board));
        board().ClearLog();
        // Counted first, so each case checks only the dialogs it caused.
        const size_t before = seam->Asked().size();
        if (c.window)
            seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Homing Procedure not Performed"));
        EXPECT_FALSE(c.command());
        ASSERT_EQ(seam->Pending(), 0);
        // Exactly one dialog in the window cases, none otherwise.
        ASSERT_EQ(seam->Asked().size(), before + (c.window ? 1 : 0));
        if (c.window) {
            const TDialogRequest asked = seam->Asked().back();
            EXPECT_EQ(asked.Instruction, QStringLiteral("Press OK button to continue"));
            // The content begins with the case's header, e.g. "Start macro not possible !" for the
            // macro question, and ends with the homing sentence after an empty line.
            EXPECT_TRUE(asked.Content.startsWith(QLatin1String(c.window))) << asked.Content.toStdString();
            EXPECT_TRUE(
                asked.Content.endsWith(QStringLiteral("\n\nHoming procedure must be performed yet.")));
        }
        // Refused starts never reach the board.
        EXPECT_TRUE(CommandWrites().empty());
    }
    // Silent asks nothing.
    ASSERT_NO_FATAL_FAILURE(SetBoard(idle));
    const size_t asked = seam->Asked().size();
    // Silent: refused for the same reason, with no dialog.
    EXPECT_FALSE(manager->EvaluateStartJobRequirements(true));
    EXPECT_FALSE(manager->EvaluateStartMacroRequirements(QString(), true));
    EXPECT_EQ(seam->Asked().size(), asked);
    EXPECT_TRUE(compiles.empty());
}

// With AskBeforeExecuteMacro on, the question is shown and only its second button, Abort, refuses.
// The hint is trimmed and quoted after a blank line: "  Probe the part  " ends the content as "'
// Probe the part '"; a hint of spaces only adds nothing.
TEST_F(ManagerCommandsTest, MacroQuestionOnlyAbortRefuses) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
    manager->ProgramSettings()->AskBeforeExecuteMacro = true;
    // The first button's result plus one is the second button, Abort.
    seam->Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("User Confirmation Request"));
    EXPECT_FALSE(manager->EvaluateStartMacroRequirements(QStringLiteral("  Probe the part  "), false));
    const TDialogRequest q = seam->Asked().back();
    EXPECT_EQ(q.Content,
              QStringLiteral("Do you want to continue to execute the macro ?\r\n\r\n' Probe the part '"));
    EXPECT_EQ(q.Buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Abort")}));
    EXPECT_EQ(q.Icon, int(tiQuestion));
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("User Confirmation Request"));
    EXPECT_TRUE(manager->EvaluateStartMacroRequirements(QStringLiteral("   "), false));
    EXPECT_EQ(seam->Asked().back().Content, QStringLiteral("Do you want to continue to execute the macro ?"));
    // Closed without a button: not an abort.
    seam->Expect(TaskDialogCancelled, QStringLiteral("User Confirmation Request"));
    EXPECT_TRUE(manager->EvaluateStartMacroRequirements(QString(), false));
    // Silent, or the setting off: no question.
    EXPECT_TRUE(manager->EvaluateStartMacroRequirements(QString(), true));
    manager->ProgramSettings()->AskBeforeExecuteMacro = false;
    EXPECT_TRUE(manager->EvaluateStartMacroRequirements(QString(), false));
}

// With a project file loaded and the editor emptied, a start is refused and the project's file
// name is cleared, without compiling or writing. Analysis behaves the same and leaves the
// execution time at 0. With no editor at all the start is refused too, but the file name stays.
TEST_F(ManagerCommandsTest, AnEmptyEditorClearsTheProjectAndStartsNothing) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("programs"));
    zctest::WriteFileBytes(folder + "/part.ngc", "G0 X1\r\n");
    // Loading gives the project a file name, so its clearing can be seen.
    manager->ProjectManager()->Load(folder + "/part.ngc");
    ASSERT_FALSE(manager->ProjectManager()->FileName().isEmpty());
    editor.text.clear();
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
    board().ClearLog();
    EXPECT_FALSE(manager->ExecuteProgram());
    EXPECT_TRUE(manager->ProjectManager()->FileName().isEmpty());
    EXPECT_TRUE(compiles.empty());
    EXPECT_TRUE(CommandWrites().empty());

    // The analysis the same, and it resets the job time.
    manager->ProjectManager()->Load(folder + "/part.ngc");
    editor.text.clear();
    EXPECT_FALSE(manager->ExecuteProgramAnalysis());
    EXPECT_TRUE(manager->ProjectManager()->FileName().isEmpty());
    EXPECT_EQ(manager->ExecutionTime(), 0);
    EXPECT_TRUE(compiles.empty());
    // No editor at all: nothing is cleared.
    manager->ProjectManager()->Load(folder + "/part.ngc");
    manager->SetActiveGCodeEditor(nullptr);
    EXPECT_FALSE(manager->ExecuteProgram());
    EXPECT_FALSE(manager->ProjectManager()->FileName().isEmpty());
    EXPECT_TRUE(CommandWrites().empty());
}

// Tool 7 is added to the library so that only the condition under test refuses each call.
TEST_F(ManagerCommandsTest, DefineToolInSpindleNeedsItsFeatureAndAKnownTool) {
    TNGCTools& tools = *manager->NGCTools();
    const int32_t index = tools.Add();
    tools.SetToolID(index, 7);
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
    // "ToolChangeType" 0: not offered.
    SetSetting("ToolChangeType", 0);
    // Change type 0 refuses even a known tool in idle.
    EXPECT_FALSE(manager->DefineToolInSpindle(7, true));
    SetSetting("ToolChangeType", 1);
    // Not in the library.
    EXPECT_FALSE(manager->DefineToolInSpindle(99, false));
    // Not idle.
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smRun)));
    EXPECT_FALSE(manager->DefineToolInSpindle(7, false));
    EXPECT_TRUE(compiles.empty());
}

// Each case's text, followed by "\r\nM102", is written to board.ngc in the run folder, compiled
// once as MDI and started with a single StartJob write. Tool 7 with G43 gives "G49\r\nM61
// Q7\r\nG43 H7\r\n\r\nM102"; tool 0 is accepted without a library entry.
TEST_F(ManagerCommandsTest, DefineToolInSpindleRunsItsMDIText) {
    TNGCTools& tools = *manager->NGCTools();
    tools.SetToolID(tools.Add(), 7);
    SetSetting("ToolChangeType", 1);
    ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
    struct Case {
        int16_t tool;
        bool g43;
        const char* text;
    };
    const Case cases[] = {
        {0, false, "G49\r\nM61 Q0\r\n"},
        {7, false, "G49\r\nM61 Q7"},
        {7, true, "G49\r\nM61 Q7\r\nG43 H7\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        compiles.clear();
        board().ClearLog();
        // Put back in idle before each case, since DefineToolInSpindle refuses outside idle.
        ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
        EXPECT_TRUE(manager->DefineToolInSpindle(c.tool, c.g43));
        EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_MDI});
        EXPECT_EQ(zctest::ReadFileBytes(RunFile("board.ngc")), QByteArray(c.text) + "\r\nM102");
        EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.StartJob", 1, 4, 0}}));
    }
}

// A program start, from the top or from a line, writes the job execution state 0 before StartJob;
// MDI and macro starts write only StartJob. Each start compiles once in its own mode.
TEST_F(ManagerCommandsTest, ProgramStartsWriteTheJobStateBeforeTheStart) {
    editor.text = QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2");
    // Removed first so the macro file holds exactly this text whatever an earlier run left.
    QFile::remove(manager->MachineMacrosPath() + "macro_01.ngc");
    zctest::WriteFileBytes(manager->MachineMacrosPath() + "macro_01.ngc", "G0 X0\r\nM30\r\n");
    struct Case {
        const char* what;
        std::function<bool()> command;
        TCompileMode mode;
        std::vector<TBoardWrite> writes;
    };
    using W = std::vector<TBoardWrite>;
    const W start{{"INTFMON.JobExecutionState", 0, 4, 0}, {"INTFMON.StartJob", 1, 4, 0}};
    const Case cases[] = {
        {"program", [&] { return manager->ExecuteProgram(); }, cmmd_Program, start},
        {"from line", [&] { return manager->ExecuteProgramFromLine(2); }, cmmd_ProgramFromLine, start},
        {"MDI", [&] { return manager->ExecuteMDI(QStringLiteral("G0 X1")); }, cmmd_MDI,
         W{{"INTFMON.StartJob", 1, 4, 0}}},
        {"macro", [&] { return manager->ExecuteMacro(QStringLiteral("macro_01.ngc")); }, cmmd_Macro,
         W{{"INTFMON.StartJob", 1, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(SetBoard(InState(smIdle)));
        compiles.clear();
        board().ClearLog();
        messages.clear();
        // The compile messages are printed if the start fails.
        EXPECT_TRUE(c.command()) << messages.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(compiles, std::vector<TCompileMode>{c.mode});
        EXPECT_EQ(CommandWrites(), c.writes);
    }
}

// The call code names the .ngx file when both exist, the .ngc file otherwise, and is empty when
// neither exists.
TEST_F(ManagerCommandsTest, MacroG65CallCodePrefersNgx) {
    const QString macros = manager->MachineMacrosPath();
    // Empty files: only their existence is checked.
    zctest::WriteFileBytes(macros + "probe.ngx", "");
    zctest::WriteFileBytes(macros + "probe.ngc", "");
    zctest::WriteFileBytes(macros + "drill.ngc", "");
    EXPECT_EQ(manager->GetMacroG65CallCode(QStringLiteral("probe")), QStringLiteral("G65 P\"probe.ngx\""));
    EXPECT_EQ(manager->GetMacroG65CallCode(QStringLiteral("drill")), QStringLiteral("G65 P\"drill.ngc\""));
    EXPECT_EQ(manager->GetMacroG65CallCode(QStringLiteral("none")), QString());
}

// Only a save that writes the file adds it to the recent files list; a failed save leaves the list
// as it was and the saving flag down.
TEST_F(ManagerCommandsTest, ProjectFileSaveAnswersTheSaveAndListsOnlyWrittenFiles) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("saved"));
    TMRUManager& mru = *manager->MRUManager();
    editor.text = QStringLiteral("G0 X1");

    // A missing folder: nothing is written, nothing listed.
    EXPECT_FALSE(manager->ProjectFileSave(folder + "/missing/part.ngc"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
    // A name of only spaces is refused.
    EXPECT_FALSE(manager->ProjectFileSave(QStringLiteral("   ")));
    EXPECT_EQ(mru.Count(), 0);

    // The folder exists but the file cannot be written (a folder holds its name).
    ASSERT_TRUE(QDir().mkpath(folder + "/taken.ngc"));
    EXPECT_FALSE(manager->ProjectFileSave(folder + "/taken.ngc"));
    EXPECT_EQ(mru.Count(), 0);
    // The saving flag is down again even after a failed save.
    EXPECT_FALSE(manager->InProjectFileSave());

    // Written: ".ngc" added and listed first.
    EXPECT_TRUE(manager->ProjectFileSave(folder + "/part"));
    EXPECT_EQ(zctest::ReadFileBytes(folder + "/part.ngc"), QByteArray("G0 X1"));
    ASSERT_EQ(mru.Count(), 1);
    // The list holds the full path with the added extension.
    EXPECT_EQ(mru.Items(0), folder + "/part.ngc");
    EXPECT_FALSE(manager->InProjectFileSave());
}

// A missing file or a blank name is refused and lists and compiles nothing. A name with spaces
// around it is trimmed, loaded into the editor byte for byte, listed first and analysed by one
// compilation.
TEST_F(ManagerCommandsTest, ProjectFileLoadListsTheFileAndAnalysesIt) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("loaded"));
    zctest::WriteFileBytes(folder + "/part.ngc", "G0 X1\r\nM30\r\n");
    EXPECT_FALSE(manager->ProjectFileLoad(folder + "/none.ngc"));
    EXPECT_FALSE(manager->ProjectFileLoad(QStringLiteral("  ")));
    EXPECT_EQ(manager->MRUManager()->Count(), 0);
    EXPECT_TRUE(compiles.empty());

    // Leading and trailing spaces are removed before the file is opened.
    EXPECT_TRUE(manager->ProjectFileLoad(QStringLiteral("  ") + folder + "/part.ngc "));
    EXPECT_EQ(editor.text, QStringLiteral("G0 X1\r\nM30\r\n"));
    EXPECT_EQ(manager->MRUManager()->Items(0), folder + "/part.ngc");
    EXPECT_FALSE(manager->InProjectFileLoad());
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_ProgramForAnalysis});
}
