// The desktop's file commands without widgets: when each is offered, and what one
// refresh tick does with an outside change of the loaded program.

#include "osDesktopFrame.h"
#include "osKavroDataMonitor.h"

#include <gtest/gtest.h>

namespace {

// Compact row of the state: run, compiling, modified, file name, feature 7, recent files.
TFileCommandsState State(bool Run, bool Compiling, bool Modified, bool Named, bool Edit, int Recent) {
    // Fills the state from positional flags. Edit goes to CanEdit, the flag the case names call
    // feature 7.
    TFileCommandsState s;
    s.InRun = Run;
    s.InCompiling = Compiling;
    s.Modified = Modified;
    s.HasFileName = Named;
    s.CanEdit = Edit;
    s.RecentFiles = Recent;
    return s;
}

} // namespace

// Read across, the rows require this. New needs a modified or named program. Open is refused only
// while running or compiling. Save needs a name, a change and edit rights. SaveAs needs edit
// rights plus a name or a change. LastFiles needs at least one recent file. All five are off while
// running or compiling.
TEST(FileCommandsEnabled, EachCommandByRunCompileModifiedNameAndFeature7) {
    // clang-format off
    const struct {
        const char* Name;
        TFileCommandsState State;
        bool New, Open, Save, SaveAs, LastFiles;
    } cases[] = {
        {"empty program, nothing recent",       State(false, false, false, false, true,  0), false, true,  false, false, false},
        {"never saved and modified",            State(false, false, true,  false, true,  0), true,  true,  false, true,  false},
        {"saved, unmodified",                   State(false, false, false, true,  true,  1), true,  true,  false, true,  true},
        {"saved and modified",                  State(false, false, true,  true,  true,  1), true,  true,  true,  true,  true},
        // An end user without feature 7 opens and runs programs but saves nothing.
        {"saved and modified, no feature 7",    State(false, false, true,  true,  false, 1), true,  true,  false, false, true},
        {"never saved, no feature 7",           State(false, false, true,  false, false, 0), true,  true,  false, false, false},
        {"running",                             State(true,  false, true,  true,  true,  3), false, false, false, false, false},
        {"compiling",                           State(false, true,  true,  true,  true,  3), false, false, false, false, false},
        {"eight recent files",                  State(false, false, false, false, false, 8), false, true,  false, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // FileCommandsEnabled is a pure function of the state, so each row is checked without any
        // widget.
        const TFileCommandsEnabled e = FileCommandsEnabled(c.State);
        EXPECT_EQ(e.New, c.New);
        EXPECT_EQ(e.Open, c.Open);
        EXPECT_EQ(e.Save, c.Save);
        EXPECT_EQ(e.SaveAs, c.SaveAs);
        EXPECT_EQ(e.LastFiles, c.LastFiles);
    }
}

// Each row gives the action setting, the machine state, whether the change flag is raised, and the
// expected clear and post. "If ready" actions clear a raised flag in every state but post only
// when idle or disconnected. "When ready" actions keep the flag while running or paused so it is
// handled later. A lowered flag is never cleared and posts nothing.
TEST(ChangedFileCheck, FourActionsByReadinessAndFlag) {
    // clang-format off
    const struct {
        TCheckChangedFileAction Action;
        TStateMachine State;
        bool Changed;
        bool Clear;
        TChangedFileMessage Post;
    } cases[] = {
        // Ask at once or never: a change seen while busy is dropped.
        {ccfaAskIfReady,    smIdle,         true,  true,  cfmAsk},
        {ccfaAskIfReady,    smDisconnected, true,  true,  cfmAsk},
        {ccfaAskIfReady,    smRun,          true,  true,  cfmNone},
        {ccfaAskIfReady,    smIdle,         false, false, cfmNone},
        {ccfaAskIfReady,    smRun,          false, false, cfmNone},
        // Ask once ready: the flag waits for the machine.
        {ccfaAskWhenReady,  smIdle,         true,  true,  cfmAsk},
        {ccfaAskWhenReady,  smDisconnected, true,  true,  cfmAsk},
        {ccfaAskWhenReady,  smRun,          true,  false, cfmNone},
        {ccfaAskWhenReady,  smPause,        true,  false, cfmNone},
        {ccfaAskWhenReady,  smIdle,         false, false, cfmNone},
        {ccfaAskWhenReady,  smRun,          false, false, cfmNone},
        {ccfaLoadIfReady,   smIdle,         true,  true,  cfmReload},
        {ccfaLoadIfReady,   smDisconnected, true,  true,  cfmReload},
        {ccfaLoadIfReady,   smAlarm,        true,  true,  cfmNone},
        {ccfaLoadIfReady,   smIdle,         false, false, cfmNone},
        {ccfaLoadIfReady,   smAlarm,        false, false, cfmNone},
        {ccfaLoadWhenReady, smIdle,         true,  true,  cfmReload},
        {ccfaLoadWhenReady, smDisconnected, true,  true,  cfmReload},
        {ccfaLoadWhenReady, smRun,          true,  false, cfmNone},
        {ccfaLoadWhenReady, smIdle,         false, false, cfmNone},
        {ccfaLoadWhenReady, smRun,          false, false, cfmNone},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The enums are printed as ints so the trace names the failing row.
        SCOPED_TRACE(testing::Message()
                     << "action " << int(c.Action) << " state " << int(c.State) << " changed " << c.Changed);
        // The first argument switches the check on; the test after this one passes false.
        const TChangedFileStep step = CheckChangedFile(true, c.Action, c.Changed, c.State);
        EXPECT_EQ(step.ClearFlag, c.Clear);
        EXPECT_EQ(step.Post, c.Post);
    }
}

// Switched off, the check clears a raised flag in both states and posts nothing, and it leaves a
// lowered flag alone.
TEST(ChangedFileCheck, SwitchedOffClearsTheFlagAndPostsNothing) {
    for (TCheckChangedFileAction action :
         {ccfaAskIfReady, ccfaAskWhenReady, ccfaLoadIfReady, ccfaLoadWhenReady})
        for (TStateMachine state : {smIdle, smRun}) {
            const TChangedFileStep raised = CheckChangedFile(false, action, true, state);
            EXPECT_TRUE(raised.ClearFlag);
            EXPECT_EQ(raised.Post, cfmNone);
            const TChangedFileStep quiet = CheckChangedFile(false, action, false, state);
            EXPECT_FALSE(quiet.ClearFlag);
            EXPECT_EQ(quiet.Post, cfmNone);
        }
}

TEST(ChangedFileCheck, AnUnknownActionKeepsTheFlag) {
    // Nine is outside the four actions listed in the other tests; such a value neither clears nor
    // posts.
    const TChangedFileStep step = CheckChangedFile(true, TCheckChangedFileAction(9), true, smIdle);
    EXPECT_FALSE(step.ClearFlag);
    EXPECT_EQ(step.Post, cfmNone);
}

// A job that runs through an "if ready" change never asks, not even when it ends.
TEST(ChangedFileCheck, AskIfReadyDropsAChangeSeenDuringAJob) {
    // Simulates refresh ticks by feeding each returned ClearFlag back into the flag. The first
    // smRun tick clears it, so the idle ticks that follow see no change and never ask.
    bool flag = true;
    int asked = 0;
    for (TStateMachine state : {smRun, smRun, smIdle, smIdle}) {
        const TChangedFileStep step = CheckChangedFile(true, ccfaAskIfReady, flag, state);
        if (step.ClearFlag)
            flag = false;
        asked += step.Post == cfmAsk;
    }
    EXPECT_EQ(asked, 0);
    // The "when ready" setting asks once, on the first ready tick.
    flag = true;
    std::vector<TChangedFileMessage> posts;
    // With ccfaAskWhenReady the two run ticks keep the flag. The first idle tick asks and clears
    // it, and the last idle tick posts nothing.
    for (TStateMachine state : {smRun, smRun, smIdle, smIdle}) {
        const TChangedFileStep step = CheckChangedFile(true, ccfaAskWhenReady, flag, state);
        if (step.ClearFlag)
            flag = false;
        posts.push_back(step.Post);
    }
    EXPECT_EQ(posts, (std::vector<TChangedFileMessage>{cfmNone, cfmNone, cfmAsk, cfmNone}));
}
