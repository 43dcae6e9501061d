// The MDI panel's rules without widgets: editable or locked, the active line's colour and
// the executing-line mark by machine state and compile mode; the execute button.

#include "osMDICommandsFrame.h"

#include <gtest/gtest.h>

namespace {

// Builds a panel state from the machine state, the start permission, the last compile mode and the
// board's current line; every other field keeps its default.
TMDIState In(TStateMachine State, bool CanExecute, TCompileMode Mode, int32_t Line) {
    TMDIState s;
    s.State = State;
    s.CanExecuteMDI = CanExecute;
    s.CompileMode = Mode;
    s.GCodeLine = Line;
    return s;
}

// An open editor: enabled, the edit active-line colour, not following the run, with the given mark
// (-1 for none).
TMDIEditorLook Editable(int32_t Mark) {
    return {true, mdlc_ActiveLineEdit, false, Mark};
}
// A locked editor following the run: the run active-line colour and the mark on the executing
// line.
TMDIEditorLook Following(int32_t Line) {
    return {false, mdlc_ActiveLineRun, true, Line};
}
// A locked editor whose active line takes the run background colour, so no line stands out, and no
// mark.
TMDIEditorLook LockedWithoutMark() {
    return {false, mdlc_BackgroundInRun, false, -1};
}

} // namespace

TEST(MDIRules, EditorLockAndMarkByStateAndCompileMode) {
    const struct {
        const char* What;
        TMDIState State;
        TMDIEditorLook Look;
    } cases[] = {
        {"idle, may start", In(smIdle, true, cmmd_None, 0), Editable(-1)},
        {"idle after an MDI run: the mark stays on its last line", In(smIdle, true, cmmd_MDI, 3),
         Editable(3)},
        {"idle after a program run", In(smIdle, true, cmmd_Program, 12), Editable(-1)},
        {"idle, start not allowed", In(smIdle, false, cmmd_None, 0), LockedWithoutMark()},
        {"idle, start not allowed after MDI", In(smIdle, false, cmmd_MDI, 2), Following(2)},
        {"MDI running", In(smRun, false, cmmd_MDI, 2), Following(2)},
        {"MDI paused", In(smPause, false, cmmd_MDI, 4), Following(4)},
        {"MDI retracting", In(smRetract, false, cmmd_MDI, 1), Following(1)},
        {"MDI running before its first line", In(smRun, false, cmmd_MDI, 0), Following(0)},
        {"program running", In(smRun, false, cmmd_Program, 40), LockedWithoutMark()},
        {"program from line paused", In(smPause, false, cmmd_ProgramFromLine, 40), LockedWithoutMark()},
        {"macro running", In(smRun, false, cmmd_Macro, 5), LockedWithoutMark()},
        {"alarm after MDI", In(smAlarm, false, cmmd_MDI, 2), LockedWithoutMark()},
        {"alarm, start allowed", In(smAlarm, true, cmmd_None, 0), LockedWithoutMark()},
        {"jog after MDI", In(smJog, false, cmmd_MDI, 2), LockedWithoutMark()},
        {"disconnected", In(smDisconnected, false, cmmd_MDI, 2), LockedWithoutMark()},
        {"simulator", In(smSimulator, true, cmmd_MDI, 2), LockedWithoutMark()},
        {"homing", In(smHoming, false, cmmd_None, 0), LockedWithoutMark()},
    };
    // The row's text is streamed into the failure message to name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(MDIEditorLook(c.State), c.Look) << c.What;
}

// The button shows only with the commands visible and enables only when all four conditions hold;
// hiding the commands gives {false, false} even with the other three given.
TEST(MDIRules, ExecuteNeedsCommandsStartAnEnabledEditorAndText) {
    const struct {
        const char* What;
        bool CommandsVisible, CanExecute, EditorEnabled, EditorEmpty;
        TMDIExecuteLook Look;
    } cases[] = {
        {"all given", true, true, true, false, {true, true}},
        {"empty editor, also when idle", true, true, true, true, {true, false}},
        {"start not allowed", true, false, true, false, {true, false}},
        {"editor locked", true, true, false, false, {true, false}},
        {"commands hidden", false, true, true, false, {false, false}},
    };
    for (const auto& c : cases) {
        // Every row starts from idle with no compile, so only the four flags under test vary.
        TMDIState s = In(smIdle, c.CanExecute, cmmd_None, 0);
        s.CommandsVisible = c.CommandsVisible;
        s.EditorEnabled = c.EditorEnabled;
        s.EditorEmpty = c.EditorEmpty;
        EXPECT_EQ(MDIExecuteLook(s), c.Look) << c.What;
    }
}

// Each colour role picks its own setting: edit, run and run background map to three distinct
// values.
TEST(MDIRules, LineColourRolesReadTheEditorSettings) {
    TGCodeEditorSettings e;
    e.ActiveLineEditColor = 0x111111;
    e.ActiveLineRunColor = 0x222222;
    e.BackgroundInRunColor = 0x333333;
    EXPECT_EQ(MDILineColor(mdlc_ActiveLineEdit, e), TColor(0x111111));
    EXPECT_EQ(MDILineColor(mdlc_ActiveLineRun, e), TColor(0x222222));
    EXPECT_EQ(MDILineColor(mdlc_BackgroundInRun, e), TColor(0x333333));
}
