// The work pages' rules without widgets: the ten slots of each button view, the fallback
// to MAIN and the enabling of every action category.

#include "osPageProjectWorkFrame.h"
#include "osProgramSettingsTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TActions = std::array<TWorkPageAction, WorkPageSlotCount>;

// Copies only the Action of each of the WorkPageSlotCount buttons into a plain array. A whole view
// can then be checked against one expected row with a single EXPECT_EQ, and a failure prints every
// slot at once.
TActions ActionsOf(const TWorkPageButtons& Buttons) {
    TActions a{};
    for (int i = 0; i < WorkPageSlotCount; ++i)
        a[i] = Buttons[i].Action;
    return a;
}

// Lists, in ascending order, the 1-based numbers of the slots whose button has SubView set, so the
// expected lists read like the slot numbers on the panel. For example, sub-views at indexes 1 and
// 3 give {2, 4}.
std::vector<int> SubViewSlots(const TWorkPageButtons& Buttons) {
    std::vector<int> found;
    for (int i = 0; i < WorkPageSlotCount; ++i)
        if (Buttons[i].SubView)
            found.push_back(i + 1);
    return found;
}

// Builds default settings in which only the listed macros are visible, each with the hint "Macro
// hint n". Macros are numbered from 1, so callers pass numbers within the size of the MacroVisible
// array.
TWorkPageSettings WithMacros(std::initializer_list<int> Visible) {
    TWorkPageSettings s;
    for (int n : Visible) {
        // Macro n lives at index n - 1, so macro 3 sets MacroVisible[2]. The fallback test relies
        // on this when it hides macro 3 again.
        s.MacroVisible[n - 1] = true;
        s.MacroHint[n - 1] = QStringLiteral("Macro hint %1").arg(n);
    }
    return s;
}

// Same as WithMacros, but for external programs: each listed program n, counted from 1, becomes
// visible with the hint "Program n".
TWorkPageSettings WithExternalPrograms(std::initializer_list<int> Visible) {
    TWorkPageSettings s;
    for (int n : Visible) {
        s.ExternalProgramVisible[n - 1] = true;
        s.ExternalProgramHint[n - 1] = QStringLiteral("Program %1").arg(n);
    }
    return s;
}

// A short alias for the empty action, so each expected row of ten slots fits on one or two lines.
constexpr TWorkPageAction N = wpa_None;

} // namespace

// ---------------------------------------------------------------------------
// The slots

TEST(WorkPageSlots, MainViewFollowsTheHomingButtonType) {
    // Each case gives the homing button type and the page kind as input. It expects the ten
    // actions of the MAIN view and the slot numbers that open a sub-view.
    struct {
        int HomingButtonType;
        TWorkPageKind Kind;
        TActions Expected;
        std::vector<int> SubViews;
    } cases[] = {
        {hbmtSingle,
         wpk_Work,
         {wpa_ShowWork3D, wpa_Program, wpa_ShowMDICommands, wpa_Macro, wpa_HomingAll, wpa_Jog, wpa_Functions,
          N, wpa_CoordinatesMode, wpa_Analysis},
         {2, 4, 6, 7}},
        {hbmtFull,
         wpk_Work,
         {wpa_ShowWork3D, wpa_Program, wpa_ShowMDICommands, wpa_Macro, wpa_Homing, wpa_Jog, wpa_Functions, N,
          wpa_CoordinatesMode, wpa_Analysis},
         {2, 4, 5, 6, 7}},
        // Any other type leaves the homing slot empty.
        {7,
         wpk_Work,
         {wpa_ShowWork3D, wpa_Program, wpa_ShowMDICommands, wpa_Macro, N, wpa_Jog, wpa_Functions, N,
          wpa_CoordinatesMode, wpa_Analysis},
         {2, 4, 6, 7}},
        // The 3D page leads back to the plain page in the first slot.
        {hbmtFull,
         wpk_Work3D,
         {wpa_ShowWork, wpa_Program, wpa_ShowMDICommands, wpa_Macro, wpa_Homing, wpa_Jog, wpa_Functions, N,
          wpa_CoordinatesMode, wpa_Analysis},
         {2, 4, 5, 6, 7}},
    };
    // Only HomingButtonType differs from default settings. Any difference between cases therefore
    // comes from that field and from the page kind.
    for (const auto& c : cases) {
        // Tags every failure inside the loop with the case's inputs, because the cases have no
        // names of their own.
        SCOPED_TRACE(testing::Message() << "homing type " << c.HomingButtonType << " kind " << int(c.Kind));
        TWorkPageSettings settings;
        settings.HomingButtonType = c.HomingButtonType;
        // Always asks for the MAIN view. The other views are covered by the next tests.
        const TWorkPageButtons b = WorkPageViewButtons(uibw_Main, c.Kind, settings);
        EXPECT_EQ(ActionsOf(b), c.Expected);
        EXPECT_EQ(SubViewSlots(b), c.SubViews);
        // The first slot's image names the page it switches to: the 3D page shows "work" and the
        // plain page shows "work-3d".
        EXPECT_STREQ(b[0].Image, c.Kind == wpk_Work3D ? "work" : "work-3d");
        EXPECT_STREQ(b[1].Image, "gcode-folder");
        // The homing slot has an image exactly when it holds an action. Its image is empty only in
        // the case with the unknown type 7, where that slot is N.
        EXPECT_STREQ(b[4].Image, c.Expected[4] == N ? "" : "machine-homing");
        // The coordinates button's image comes from the coordinates mode.
        EXPECT_STREQ(b[8].Image, "");
        EXPECT_STREQ(b[9].Image, "gcode-analysis");
    }
}

// Checks the Program, Homing, Jog and None views with default settings. Their slots and images are
// fixed and do not depend on any setting.
TEST(WorkPageSlots, ProgramHomingJogAndNoneViews) {
    const TWorkPageSettings settings;
    struct {
        TUIButtonsView View;
        TActions Expected;
        std::vector<const char*> Images;
    } cases[] = {
        {uibw_Program,
         {wpa_FileNew, N, wpa_FileOpen, N, wpa_FileSave, wpa_FileSaveAs, N, wpa_LastFiles, N, wpa_Back},
         {"file-new", "", "file-open", "", "file-save", "file-save-as", "", "mru-files", "", "back"}},
        {uibw_Homing,
         {wpa_HomingX, wpa_HomingY, wpa_HomingZ, wpa_HomingA, wpa_HomingB, wpa_HomingC, N, wpa_HomingAll, N,
          wpa_Back},
         {"machine-homing", "machine-homing", "machine-homing", "machine-homing", "machine-homing",
          "machine-homing", "", "machine-homing", "", "back"}},
        {uibw_Jog,
         {wpa_ZeroX, wpa_ZeroY, wpa_ZeroZ, wpa_ZeroA, wpa_ZeroB, wpa_ZeroC, N, wpa_CoordinatesMode,
          wpa_Analysis, wpa_Back},
         {"work-part-zero-x", "work-part-zero-y", "work-part-zero-z", "work-part-zero-a", "work-part-zero-b",
          "work-part-zero-c", "", "", "gcode-analysis", "back"}},
        {uibw_None, {N, N, N, N, N, N, N, N, N, N}, {"", "", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << int(c.View));
        // Each view is built for both page kinds and must give the same buttons both times, so
        // these views do not depend on the kind.
        for (TWorkPageKind kind : {wpk_Work, wpk_Work3D}) {
            const TWorkPageButtons b = WorkPageViewButtons(c.View, kind, settings);
            EXPECT_EQ(ActionsOf(b), c.Expected);
            // None of these views has a slot that opens a further sub-view. Only MAIN has those.
            EXPECT_TRUE(SubViewSlots(b).empty());
            for (int i = 0; i < WorkPageSlotCount; ++i)
                EXPECT_STREQ(b[i].Image, c.Images[i]) << "slot " << i + 1;
        }
    }
}

// Visible macros are packed into the first slots in number order, with no gaps for hidden ones.
// For example, macros {2, 5, 8} fill slots 1 to 3. The remaining slots up to nine stay N, and slot
// ten is always Back.
TEST(WorkPageSlots, MacroViewPacksTheVisibleMacrosAndKeepsTenSlots) {
    struct {
        TWorkPageSettings Settings;
        TActions Expected;
    } cases[] = {
        {WithMacros({}), {N, N, N, N, N, N, N, N, N, wpa_Back}},
        {WithMacros({2, 5, 8}), {wpa_Macro02, wpa_Macro05, wpa_Macro08, N, N, N, N, N, N, wpa_Back}},
        {WithMacros({1, 2, 3, 4, 5, 6, 7, 8}),
         {wpa_Macro01, wpa_Macro02, wpa_Macro03, wpa_Macro04, wpa_Macro05, wpa_Macro06, wpa_Macro07,
          wpa_Macro08, N, wpa_Back}},
    };
    for (const auto& c : cases) {
        const TWorkPageButtons b = WorkPageViewButtons(uibw_Macro, wpk_Work, c.Settings);
        EXPECT_EQ(ActionsOf(b), c.Expected);
        // Only the first eight slots can hold a macro. Slot nine is N and slot ten is Back in
        // every case here.
        for (int i = 0; i < 8; ++i) {
            if (b[i].Action == N)
                continue;
            // Each macro keeps its own number's image and hint, wherever it lands.
            const int n = b[i].Action - wpa_Macro01 + 1;
            // A single digit is enough after "macro-0" because the numbers only reach 8.
            EXPECT_EQ(QString::fromLatin1(b[i].Image), QStringLiteral("macro-0%1").arg(n));
            EXPECT_EQ(b[i].Caption, QStringLiteral("Macro hint %1").arg(n));
        }
    }
}

// External programs are not packed: program n always sits at index n + 4, that is slot n + 5. For
// example, program 4 alone still lands at index 8. Slots 1 and 2 always hold the two function
// actions and slot 10 holds Back.
TEST(WorkPageSlots, FunctionsViewGivesEachExternalProgramItsOwnSlot) {
    struct {
        TWorkPageSettings Settings;
        TActions Expected;
    } cases[] = {
        {WithExternalPrograms({}),
         {wpa_DefineToolInSpindle, wpa_GotoPosition, N, N, N, N, N, N, N, wpa_Back}},
        {WithExternalPrograms({1}),
         {wpa_DefineToolInSpindle, wpa_GotoPosition, N, N, N, wpa_ExternalProgram01, N, N, N, wpa_Back}},
        // The fourth program alone stays in the fourth program's slot.
        {WithExternalPrograms({4}),
         {wpa_DefineToolInSpindle, wpa_GotoPosition, N, N, N, N, N, N, wpa_ExternalProgram04, wpa_Back}},
        {WithExternalPrograms({1, 4}),
         {wpa_DefineToolInSpindle, wpa_GotoPosition, N, N, N, wpa_ExternalProgram01, N, N,
          wpa_ExternalProgram04, wpa_Back}},
    };
    for (const auto& c : cases) {
        // The view is requested for the 3D page with each case's visibility settings.
        const TWorkPageButtons b = WorkPageViewButtons(uibw_Functions, wpk_Work3D, c.Settings);
        EXPECT_EQ(ActionsOf(b), c.Expected);
        EXPECT_STREQ(b[0].Image, "define-tool-in-spindle");
        EXPECT_STREQ(b[1].Image, "goto-position");
        // Indexes 5 to 8 are the only slots that can hold an external program. Empty ones are
        // skipped.
        for (int slot = 5; slot < 9; ++slot) {
            if (b[slot].Action == N)
                continue;
            // The program number follows from the fixed position: index 5 gives program 1 and
            // index 8 gives program 4.
            const int n = slot - 4;
            // The image and the caption must belong to the program number of the slot. The caption
            // is the hint that WithExternalPrograms put in the settings.
            EXPECT_EQ(QString::fromLatin1(b[slot].Image), QStringLiteral("external-program-0%1").arg(n));
            EXPECT_EQ(b[slot].Caption, QStringLiteral("Program %1").arg(n));
        }
    }
}

// ---------------------------------------------------------------------------
// The fallback

TEST(WorkPageFallback, AViewThatLostItsReasonFallsBackToMain) {
    // Starting settings in which the Macro, Homing and Jog views each have their reason to stay:
    // macro 3 is visible, the homing button is shown and keyboard jog is on.
    TWorkPageSettings all = WithMacros({3});
    all.HomingButtonVisible = true;
    all.EnableJogWithKeyboard = true;
    // Copies the full settings and applies one change, so each case removes exactly one reason and
    // leaves the others in place.
    auto without = [&](auto Change) {
        TWorkPageSettings s = all;
        Change(s);
        return s;
    };
    struct {
        const char* Name;
        TUIButtonsView View;
        TWorkPageSettings Settings;
        // Passed as the third argument of WorkPageFallbackView. In these cases it decides only for
        // the Homing view: 0 sends it to MAIN, while 1, 4 or 63 keep it. Jog stays with 0 and
        // Macro stays with 1.
        int HomingMask;
        TUIButtonsView Expected;
    } cases[] = {
        {"macro kept", uibw_Macro, all, 1, uibw_Macro},
        {"last macro hidden", uibw_Macro, without([](auto& s) { s.MacroVisible[2] = false; }), 1, uibw_Main},
        {"homing kept", uibw_Homing, all, 4, uibw_Homing},
        {"homing button hidden", uibw_Homing, without([](auto& s) { s.HomingButtonVisible = false; }), 63,
         uibw_Main},
        {"no homing axis", uibw_Homing, all, 0, uibw_Main},
        {"jog kept", uibw_Jog, all, 0, uibw_Jog},
        {"keyboard jog off", uibw_Jog, without([](auto& s) { s.EnableJogWithKeyboard = false; }), 1,
         uibw_Main},
        // The other views never fall back.
        {"program", uibw_Program, TWorkPageSettings(), 0, uibw_Program},
        {"functions", uibw_Functions, TWorkPageSettings(), 0, uibw_Functions},
        {"main", uibw_Main, TWorkPageSettings(), 0, uibw_Main},
        {"none", uibw_None, TWorkPageSettings(), 0, uibw_None},
    };
    // The case name is streamed into the failure message, so a failing row can be found without a
    // trace.
    for (const auto& c : cases)
        EXPECT_EQ(WorkPageFallbackView(c.View, c.Settings, c.HomingMask), c.Expected) << c.Name;
}

// ---------------------------------------------------------------------------
// The enabling

namespace {

// The baseline state in which every MAIN action is enabled: idle, under machine control, with a
// non-empty editor and a nonzero homing mask. The file-button and function tests change single
// fields from here.
TWorkPageState IdleMachine() {
    TWorkPageState s;
    s.State = smIdle;
    s.UserControlMode = ucmdMachine;
    s.EditorEmpty = false;
    s.HomingEnabledMask = 7;
    return s;
}

// Settings that give the Homing, Jog and Macro views their reasons, with only macro 1 visible.
// Enabled uses them by default.
TWorkPageSettings EveryButtonOn() {
    TWorkPageSettings s = WithMacros({1});
    s.HomingButtonVisible = true;
    s.EnableJogWithKeyboard = true;
    return s;
}

// A shortcut that keeps only the Enabled flag of the rule. HideContents is checked separately
// where it matters.
bool Enabled(TWorkPageAction Action, const TWorkPageState& State,
             const TWorkPageSettings& Settings = EveryButtonOn()) {
    return WorkPageActionRule(Action, State, Settings).Enabled;
}

} // namespace

TEST(WorkPageEnabling, WhileCompilingEveryMainButtonButBackIsDisabled) {
    TWorkPageState s = IdleMachine();
    s.InCompiling = true;
    // Walks every action from wpa_Analysis to wpa_ShowWork. This relies on the MAIN actions
    // forming one consecutive range in the enum.
    for (int a = wpa_Analysis; a <= wpa_ShowWork; ++a) {
        const auto action = TWorkPageAction(a);
        // ASSERT stops the test at the first action outside the MAIN category, so a reordered enum
        // fails here instead of producing misleading enabling results.
        ASSERT_EQ(WorkPageActionCategory(action), wpac_Main);
        // While compiling, only Back stays enabled. Compilation alone decides, since the rest of
        // the state is idle and machine-controlled.
        EXPECT_EQ(Enabled(action, s), action == wpa_Back) << "action " << a;
        // Idle and not compiling, every one of them is enabled.
        EXPECT_TRUE(Enabled(action, IdleMachine())) << "action " << a;
    }
    // The macros follow the compilation too.
    EXPECT_FALSE(Enabled(wpa_Macro01, s));
    // The same macro is enabled again once compilation is off, so compilation is the only reason
    // for the failure above.
    EXPECT_TRUE(Enabled(wpa_Macro01, IdleMachine()));
}

TEST(WorkPageEnabling, MainButtonsByStateAndSettings) {
    // Copies the idle state and applies one change, so each case has exactly one reason to differ
    // from "enabled".
    auto with = [](auto Change) {
        TWorkPageState s = IdleMachine();
        Change(s);
        return s;
    };
    // Each of these two settings turns off one thing the homing or jog button needs, while the
    // state stays idle.
    TWorkPageSettings noHomingButton = EveryButtonOn();
    noHomingButton.HomingButtonVisible = false;
    TWorkPageSettings noKeyboardJog = EveryButtonOn();
    noKeyboardJog.EnableJogWithKeyboard = false;
    struct {
        const char* Name;
        TWorkPageAction Action;
        TWorkPageState State;
        TWorkPageSettings Settings;
        bool Expected;
    } cases[] = {
        {"analysis idle", wpa_Analysis, IdleMachine(), EveryButtonOn(), true},
        {"analysis in run", wpa_Analysis, with([](auto& s) { s.InRun = true; }), EveryButtonOn(), false},
        {"analysis empty editor", wpa_Analysis, with([](auto& s) { s.EditorEmpty = true; }), EveryButtonOn(),
         false},
        {"analysis not allowed", wpa_Analysis, with([](auto& s) { s.CanExecuteProgramAnalysis = false; }),
         EveryButtonOn(), false},
        {"functions in run", wpa_Functions, with([](auto& s) { s.State = smRun; }), EveryButtonOn(), false},
        {"functions safe mode", wpa_Functions, with([](auto& s) { s.UserControlMode = ucmdSafe; }),
         EveryButtonOn(), false},
        {"macro disconnected", wpa_Macro, with([](auto& s) { s.State = smDisconnected; }), EveryButtonOn(),
         false},
        {"macro control disabled", wpa_Macro, with([](auto& s) { s.UserControlMode = ucmdDisabled; }),
         EveryButtonOn(), false},
        {"homing without button", wpa_Homing, IdleMachine(), noHomingButton, false},
        {"homing without axis", wpa_Homing, with([](auto& s) { s.HomingEnabledMask = 0; }), EveryButtonOn(),
         false},
        {"jog without keyboard", wpa_Jog, IdleMachine(), noKeyboardJog, false},
        {"jog in jog", wpa_Jog, with([](auto& s) { s.State = smJog; }), EveryButtonOn(), true},
        {"jog at limit", wpa_Jog, with([](auto& s) { s.State = smLimit; }), EveryButtonOn(), true},
        {"jog safety idle", wpa_Jog, with([](auto& s) { s.State = smSafetyIdle; }), EveryButtonOn(), true},
        {"jog safety", wpa_Jog, with([](auto& s) { s.State = smSafety; }), EveryButtonOn(), true},
        {"jog in run", wpa_Jog, with([](auto& s) { s.State = smRun; }), EveryButtonOn(), false},
        {"jog alarm", wpa_Jog, with([](auto& s) { s.State = smAlarm; }), EveryButtonOn(), false},
        // These need nothing but the compilation to be over.
        {"program disconnected", wpa_Program, with([](auto& s) { s.State = smDisconnected; }),
         TWorkPageSettings(), true},
        {"mdi disconnected", wpa_ShowMDICommands, with([](auto& s) { s.State = smDisconnected; }),
         TWorkPageSettings(), true},
        {"coordinates in run", wpa_CoordinatesMode, with([](auto& s) { s.State = smRun; }),
         TWorkPageSettings(), true},
        {"work 3d disconnected", wpa_ShowWork3D, TWorkPageState(), TWorkPageSettings(), true},
        {"work disconnected", wpa_ShowWork, TWorkPageState(), TWorkPageSettings(), true},
        {"back disconnected", wpa_Back, TWorkPageState(), TWorkPageSettings(), true},
    };
    // Besides the Enabled flag, every MAIN action in every case must keep HideContents false, so
    // disabling never hides a MAIN button's contents.
    for (const auto& c : cases) {
        const TWorkPageActionDisplay d = WorkPageActionRule(c.Action, c.State, c.Settings);
        EXPECT_EQ(d.Enabled, c.Expected) << c.Name;
        EXPECT_FALSE(d.HideContents) << c.Name;
    }
}

TEST(WorkPageEnabling, FileButtonsFollowTheDesktopsFileCommands) {
    struct {
        TWorkPageAction Action;
        // A pointer to the bool member that enables this action, so one loop can set exactly the
        // flag that belongs to each file action.
        bool TWorkPageState::*Can;
    } cases[] = {
        {wpa_FileNew, &TWorkPageState::CanFileNew},     {wpa_FileOpen, &TWorkPageState::CanFileOpen},
        {wpa_FileSave, &TWorkPageState::CanFileSave},   {wpa_FileSaveAs, &TWorkPageState::CanFileSaveAs},
        {wpa_LastFiles, &TWorkPageState::CanLastFiles},
    };
    for (const auto& c : cases) {
        // Compiling is turned on so that the check below shows the file buttons ignore compilation
        // and depend only on their own Can flag.
        TWorkPageState s; // the state of the machine does not matter
        s.InCompiling = true;
        EXPECT_FALSE(Enabled(c.Action, s)) << "action " << int(c.Action);
        // Sets the tested action's own flag through the member pointer. This alone must enable it,
        // even while compiling.
        s.*c.Can = true;
        EXPECT_TRUE(Enabled(c.Action, s)) << "action " << int(c.Action);
        // Only its own answer counts.
        TWorkPageState others;
        // Sets every file flag except the tested action's own, so its enabling cannot come from
        // any of the other flags.
        for (const auto& o : cases)
            others.*o.Can = o.Action != c.Action;
        EXPECT_FALSE(Enabled(c.Action, others)) << "action " << int(c.Action);
    }
    // SAVE AS stays on its button while disabled, as the other file actions do.
    TWorkPageState s;
    EXPECT_EQ(WorkPageActionRule(wpa_FileSaveAs, s, TWorkPageSettings()),
              (TWorkPageActionDisplay{false, false}));
}

TEST(WorkPageEnabling, MacrosNeedAnIdleMachineUnderMachineControl) {
    // Relies on wpa_Macro01 to wpa_Macro08 being consecutive in the enum.
    for (int a = wpa_Macro01; a <= wpa_Macro08; ++a) {
        const auto action = TWorkPageAction(a);
        EXPECT_TRUE(Enabled(action, IdleMachine()));
        // Each listed machine state, with control mode and editor left as in the idle baseline,
        // must disable every macro.
        for (TStateMachine state : {smDisconnected, smRun, smJog, smHoming, smAlarm}) {
            TWorkPageState s = IdleMachine();
            s.State = state;
            EXPECT_FALSE(Enabled(action, s)) << "state " << int(state);
        }
        // Safe control mode disables the macros even when the machine is idle.
        TWorkPageState safe = IdleMachine();
        safe.UserControlMode = ucmdSafe;
        EXPECT_FALSE(Enabled(action, safe));
    }
}

// Each homing and zero button has a feature that shows it and one that enables it. With neither,
// it is disabled with its contents hidden. With the showing feature only, it is disabled but
// shown. With both, it is enabled.
TEST(WorkPageEnabling, HomingAndZeroButtonsFollowTheirAxisFeatures) {
    struct {
        TWorkPageAction Action;
        TCNCAvailableFeature Shows;
        TCNCAvailableFeature Enables;
    } cases[] = {
        {wpa_HomingX, cncf_AvailableHomingX, cncf_ExecuteHomingX},
        {wpa_HomingY, cncf_AvailableHomingY, cncf_ExecuteHomingY},
        {wpa_HomingZ, cncf_AvailableHomingZ, cncf_ExecuteHomingZ},
        {wpa_HomingA, cncf_AvailableHomingA, cncf_ExecuteHomingA},
        {wpa_HomingB, cncf_AvailableHomingB, cncf_ExecuteHomingB},
        {wpa_HomingC, cncf_AvailableHomingC, cncf_ExecuteHomingC},
        {wpa_HomingAll, cncf_AvailableHoming, cncf_ExecuteHoming},
        {wpa_ZeroX, cncf_AxesEnabledX, cncf_SetProgramPositionX},
        {wpa_ZeroY, cncf_AxesEnabledY, cncf_SetProgramPositionY},
        {wpa_ZeroZ, cncf_AxesEnabledZ, cncf_SetProgramPositionZ},
        {wpa_ZeroA, cncf_AxesEnabledA, cncf_SetProgramPositionA},
        {wpa_ZeroB, cncf_AxesEnabledB, cncf_SetProgramPositionB},
        {wpa_ZeroC, cncf_AxesEnabledC, cncf_SetProgramPositionC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.Action));
        TWorkPageState s = IdleMachine();
        EXPECT_EQ(WorkPageActionRule(c.Action, s, EveryButtonOn()), (TWorkPageActionDisplay{false, true}));
        // Features can be assigned from a braced list. Here only the showing feature is present.
        s.Features = {c.Shows};
        EXPECT_EQ(WorkPageActionRule(c.Action, s, EveryButtonOn()), (TWorkPageActionDisplay{false, false}));
        s.Features = {c.Shows, c.Enables};
        EXPECT_EQ(WorkPageActionRule(c.Action, s, EveryButtonOn()), (TWorkPageActionDisplay{true, false}));
        // Every other axis's features leave it alone.
        TWorkPageState others = IdleMachine();
        // Gives this state every other button's showing and enabling features. The tested button
        // must stay as it is with none of its own.
        for (const auto& o : cases)
            if (o.Action != c.Action) {
                others.Features.Include(o.Shows);
                others.Features.Include(o.Enables);
            }
        EXPECT_EQ(WorkPageActionRule(c.Action, others, EveryButtonOn()),
                  (TWorkPageActionDisplay{false, true}));
    }
}

// DefineToolInSpindle is enabled only by its feature. GotoPosition depends on cncf_ExecuteMDI for
// enabling but never hides its contents.
TEST(WorkPageEnabling, FunctionButtons) {
    TWorkPageState s = IdleMachine();
    EXPECT_FALSE(Enabled(wpa_DefineToolInSpindle, s));
    s.Features = {cncf_DefineToolInSpindle};
    EXPECT_TRUE(Enabled(wpa_DefineToolInSpindle, s));
    // GO TO POSITION needs MDI: shown either way.
    s.Features = {};
    EXPECT_EQ(WorkPageActionRule(wpa_GotoPosition, s, EveryButtonOn()),
              (TWorkPageActionDisplay{false, false}));
    s.Features = {cncf_ExecuteMDI};
    EXPECT_EQ(WorkPageActionRule(wpa_GotoPosition, s, EveryButtonOn()),
              (TWorkPageActionDisplay{true, false}));
    // External programs are always there to start, compiling or disconnected.
    TWorkPageState compiling;
    compiling.InCompiling = true;
    // Relies on wpa_ExternalProgram01 to 04 being consecutive. Each must be enabled in a default,
    // not connected state even while compiling.
    for (int a = wpa_ExternalProgram01; a <= wpa_ExternalProgram04; ++a)
        EXPECT_EQ(WorkPageActionRule(TWorkPageAction(a), compiling, TWorkPageSettings()),
                  (TWorkPageActionDisplay{true, false}));
}

// ---------------------------------------------------------------------------
// Texts

TEST(WorkPageTexts, TogglingCaptionsAndTitles) {
    // The second argument switches a toggling caption, as SHOW and HIDE show, and the third picks
    // the coordinates mode's caption.
    EXPECT_EQ(WorkPageActionCaption(wpa_ShowMDICommands, false, comdProgram), QStringLiteral("SHOW"));
    EXPECT_EQ(WorkPageActionCaption(wpa_ShowMDICommands, true, comdProgram), QStringLiteral("HIDE"));
    EXPECT_EQ(WorkPageActionCaption(wpa_CoordinatesMode, false, comdProgram), QStringLiteral("WCS MODE"));
    EXPECT_EQ(WorkPageActionCaption(wpa_CoordinatesMode, false, comdMachine), QStringLiteral("MCS MODE"));
    EXPECT_EQ(WorkPageActionCaption(wpa_ZeroC, false, comdProgram), QStringLiteral("ZERO C-AXIS"));
    EXPECT_EQ(WorkPageActionCaption(wpa_DefineToolInSpindle, false, comdProgram),
              QStringLiteral("LOADED TOOL"));
    // External programs get no fixed caption. The functions view test shows their caption comes
    // from the program hint in the settings.
    EXPECT_EQ(WorkPageActionCaption(wpa_ExternalProgram04, false, comdProgram), QString());
    EXPECT_EQ(WorkPageViewTitle(uibw_Main), QStringLiteral("MAIN"));
    EXPECT_EQ(WorkPageViewTitle(uibw_Functions), QStringLiteral("-> FUNCTIONS"));
    EXPECT_EQ(WorkPageViewTitle(uibw_None), QString());
}
