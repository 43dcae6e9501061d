// The work pages' rules without widgets: the slots of the six button views, the fallback
// to MAIN, the enabling of every action, the captions and titles.

#include "osPageProjectWorkFrame.h"

#include "osProgramSettings.h"
#include "osTranslate.h"

#include <iterator>

namespace {

// The six axes X, Y, Z, A, B, C; every per-axis table below and the homing and zero loops index
// from 0 to 5 by this count.
constexpr int AxisCount = 6;

// An inclusive test on the enum's values. WorkPageActionCategory relies on each category's actions
// being declared one after another, first to last.
bool IsIn(TWorkPageAction Action, TWorkPageAction First, TWorkPageAction Last) {
    return Action >= First && Action <= Last;
}

// The per-axis features, X to C.
// clang-format off
constexpr TCNCAvailableFeature kAvailableHoming[AxisCount] = {
    cncf_AvailableHomingX, cncf_AvailableHomingY, cncf_AvailableHomingZ,
    cncf_AvailableHomingA, cncf_AvailableHomingB, cncf_AvailableHomingC};
// Indexed by Action - wpa_HomingX in WorkPageActionRule, so the order must follow
// wpa_HomingX..wpa_HomingC. kAvailableHoming above is indexed the same way.
constexpr TCNCAvailableFeature kExecuteHoming[AxisCount] = {
    cncf_ExecuteHomingX, cncf_ExecuteHomingY, cncf_ExecuteHomingZ,
    cncf_ExecuteHomingA, cncf_ExecuteHomingB, cncf_ExecuteHomingC};
// Indexed by Action - wpa_ZeroX in WorkPageActionRule, in the same axis order as the zero actions.
constexpr TCNCAvailableFeature kAxesEnabled[AxisCount] = {
    cncf_AxesEnabledX, cncf_AxesEnabledY, cncf_AxesEnabledZ,
    cncf_AxesEnabledA, cncf_AxesEnabledB, cncf_AxesEnabledC};
// Indexed by Action - wpa_ZeroX, like kAxesEnabled. Together they give the two fields of each zero
// button's display.
constexpr TCNCAvailableFeature kSetProgramPosition[AxisCount] = {
    cncf_SetProgramPositionX, cncf_SetProgramPositionY, cncf_SetProgramPositionZ,
    cncf_SetProgramPositionA, cncf_SetProgramPositionB, cncf_SetProgramPositionC};

// Images go by macro number, not by slot, so a visible macro keeps its own image wherever the
// packing in the MACRO view places it.
constexpr const char* kMacroImages[8] = {"macro-01", "macro-02", "macro-03", "macro-04",
                                         "macro-05", "macro-06", "macro-07", "macro-08"};
// Images by program number. In the FUNCTIONS view each program also keeps a fixed slot.
constexpr const char* kExternalProgramImages[4] = {"external-program-01", "external-program-02",
                                                   "external-program-03", "external-program-04"};
// clang-format on

bool MachineIdle(const TWorkPageState& S) {
    // The machine is under machine control and idle. FUNCTIONS, MACRO and each single macro
    // require this.
    return S.UserControlMode == ucmdMachine && S.State == smIdle;
}

// These are the states in which the JOG button may be enabled. Any other state, such as a running
// program, disables it even with keyboard jog on.
bool JogState(TStateMachine State) {
    return State == smIdle || State == smJog || State == smLimit || State == smSafetyIdle ||
           State == smSafety;
}

// Sets the enabled flag as given and the second field false. Rules that set the second field from
// a missing feature build the pair themselves.
TWorkPageActionDisplay Shown(bool Enabled) {
    return {Enabled, false};
}

// Rules for the MAIN view's buttons and for BACK. BACK is tested first, so it stays enabled while
// compiling, when every other main action is disabled.
TWorkPageActionDisplay MainRule(TWorkPageAction Action, const TWorkPageState& S,
                                const TWorkPageSettings& Settings) {
    if (Action == wpa_Back)
        return Shown(true);
    if (S.InCompiling) {
        // The plasma page's scope and 3D buttons (and the scan page's 3D button) stay as they were.
        if (Action == wpa_ShowPlasmaScope || Action == wpa_Show3DView)
            return {false, false, true};
        return Shown(false);
    }
    switch (Action) {
    case wpa_Analysis:
        // Analysis needs a program in the editor, no run in progress and the machine's permission.
        // For example, an empty editor disables it whatever else holds.
        return Shown(!S.InRun && !S.EditorEmpty && S.CanExecuteProgramAnalysis);
    case wpa_Functions:
    case wpa_Macro:
        return Shown(MachineIdle(S));
    case wpa_Homing:
        // These are the same two conditions WorkPageFallbackView uses for the HOMING view, so an
        // enabled HOMING button never opens a view that falls back to MAIN.
        return Shown(Settings.HomingButtonVisible && S.HomingEnabledMask != 0);
    case wpa_Jog:
        // Keyboard jog must be on in the settings and the machine must be in one of the JogState
        // states.
        return Shown(Settings.EnableJogWithKeyboard && JogState(S.State));
    case wpa_ShowPlasmaScope:
        return Shown(S.CanPlasmaControls);
    default: // coordinates mode, program, MDI, the other work page
        return Shown(true);
    }
}

// Each file action in the PROGRAM view follows its own permission. The default covers
// wpa_LastFiles, the only other action in the program range.
TWorkPageActionDisplay ProgramRule(TWorkPageAction Action, const TWorkPageState& S) {
    switch (Action) {
    case wpa_FileNew:
        return Shown(S.CanFileNew);
    case wpa_FileOpen:
        return Shown(S.CanFileOpen);
    case wpa_FileSave:
        return Shown(S.CanFileSave);
    case wpa_FileSaveAs:
        return Shown(S.CanFileSaveAs);
    default:
        return Shown(S.CanLastFiles);
    }
}

// The default covers the four external programs, which are enabled whenever they are shown.
// Whether they are shown is decided in WorkPageViewButtons.
TWorkPageActionDisplay FunctionsRule(TWorkPageAction Action, const TWorkPageState& S) {
    switch (Action) {
    case wpa_DefineToolInSpindle:
        return Shown(S.Features.Contains(cncf_DefineToolInSpindle));
    case wpa_GotoPosition:
        return Shown(S.Features.Contains(cncf_ExecuteMDI));
    default: // the external programs
        return Shown(true);
    }
}

// Fields not set here, such as Caption, keep the struct's defaults.
TWorkPageButton Button(TWorkPageAction Action, const char* Image, bool SubView = false) {
    TWorkPageButton b;
    b.Action = Action;
    b.Image = Image;
    b.SubView = SubView;
    return b;
}

} // namespace

// Ranges are tested in order, and anything outside them falls to MAIN, including wpa_None and the
// view buttons. For example, wpa_Macro03 lies in wpa_Macro01..wpa_Macro08 and is a macro action.
TWorkPageActionCategory WorkPageActionCategory(TWorkPageAction Action) {
    if (IsIn(Action, wpa_FileNew, wpa_LastFiles))
        return wpac_Program;
    if (IsIn(Action, wpa_Macro01, wpa_Macro08))
        return wpac_Macro;
    if (IsIn(Action, wpa_HomingX, wpa_HomingAll))
        return wpac_Homing;
    if (IsIn(Action, wpa_ZeroX, wpa_ZeroC))
        return wpac_Jog;
    if (IsIn(Action, wpa_DefineToolInSpindle, wpa_ExternalProgram04))
        return wpac_Functions;
    return wpac_Main;
}

// Gathers the numbered per-macro and per-program settings into arrays indexed 0..7 and 0..3, so
// the button code can loop over them.
TWorkPageSettings WorkPageSettingsFrom(const TProgramSettings& S) {
    TWorkPageSettings r;
    // clang-format off
    r.MacroVisible = {S.Macro1Visible, S.Macro2Visible, S.Macro3Visible, S.Macro4Visible,
                      S.Macro5Visible, S.Macro6Visible, S.Macro7Visible, S.Macro8Visible};
    r.MacroHint = {S.Macro1Hint, S.Macro2Hint, S.Macro3Hint, S.Macro4Hint,
                   S.Macro5Hint, S.Macro6Hint, S.Macro7Hint, S.Macro8Hint};
    r.ExternalProgramVisible = {S.ExternalProgram1Visible, S.ExternalProgram2Visible,
                                S.ExternalProgram3Visible, S.ExternalProgram4Visible};
    r.ExternalProgramHint = {S.ExternalProgram1Hint, S.ExternalProgram2Hint,
                             S.ExternalProgram3Hint, S.ExternalProgram4Hint};
    // clang-format on
    r.HomingButtonType = int(S.HomingButtonType);
    r.HomingButtonVisible = S.HomingButtonVisible;
    r.EnableJogWithKeyboard = S.EnableJogWithKeyboard;
    return r;
}

// Fills the slots of one view, from 0 to 9. Slots not set stay default buttons, and every sub-view
// puts BACK in slot 9.
TWorkPageButtons WorkPageViewButtons(TUIButtonsView View, TWorkPageKind Kind,
                                     const TWorkPageSettings& Settings) {
    TWorkPageButtons b{};
    const TWorkPageButton back = Button(wpa_Back, "back");
    // One HOMING ALL, a HOMING view, or no homing button, as the settings choose.
    const TWorkPageButton homing =
        Settings.HomingButtonType == hbmtSingle ? Button(wpa_HomingAll, "machine-homing")
        : Settings.HomingButtonType == hbmtFull ? Button(wpa_Homing, "machine-homing", true)
                                                : TWorkPageButton{};
    switch (View) {
    case uibw_None:
        break;
    case uibw_Main:
        // The scan page has no PROGRAM, MDI or analysis button and leaves slots 0, 5, 6 and 9
        // empty.
        if (Kind == wpk_Scan3D) {
            b[1] = Button(wpa_Macro, "macro", true);
            b[2] = homing;
            b[3] = Button(wpa_Jog, "jog", true);
            b[4] = Button(wpa_Functions, "functions", true);
            b[7] = Button(wpa_Show3DView, "show-3d-view");
            b[8] = Button(wpa_CoordinatesMode, "");
            break;
        }
        if (Kind == wpk_WorkPlasma) {
            b[0] = Button(wpa_Program, "gcode-folder", true);
            b[1] = Button(wpa_Macro, "macro", true);
            b[2] = homing;
            b[3] = Button(wpa_Jog, "jog", true);
            b[4] = Button(wpa_Functions, "functions", true);
            b[5] = Button(wpa_ShowMDICommands, "mdi-commands");
            b[6] = Button(wpa_ShowPlasmaScope, "plasma-scope");
            b[7] = Button(wpa_Show3DView, "show-3d-view");
            b[8] = Button(wpa_CoordinatesMode, "");
            b[9] = Button(wpa_Analysis, "gcode-analysis");
            break;
        }
        // Each work page offers a switch to the other one: the 3D page shows WORK, any other kind
        // shows WORK 3D.
        b[0] = Kind == wpk_Work3D ? Button(wpa_ShowWork, "work") : Button(wpa_ShowWork3D, "work-3d");
        b[1] = Button(wpa_Program, "gcode-folder", true);
        b[2] = Button(wpa_ShowMDICommands, "mdi-commands");
        b[3] = Button(wpa_Macro, "macro", true);
        b[4] = homing;
        b[5] = Button(wpa_Jog, "jog", true);
        b[6] = Button(wpa_Functions, "functions", true);
        b[8] = Button(wpa_CoordinatesMode, "");
        b[9] = Button(wpa_Analysis, "gcode-analysis");
        break;
    case uibw_Program:
        b[0] = Button(wpa_FileNew, "file-new");
        b[2] = Button(wpa_FileOpen, "file-open");
        b[4] = Button(wpa_FileSave, "file-save");
        b[5] = Button(wpa_FileSaveAs, "file-save-as");
        b[7] = Button(wpa_LastFiles, "mru-files");
        b[9] = back;
        break;
    case uibw_Macro: {
        // The visible macros first, in order; blanks fill up to eight.
        int slot = 0;
        // For example, with only macros 2 and 5 visible, Macro02 lands in slot 0 and Macro05 in
        // slot 1, each with its own image and hint. The slot can reach at most 7, so BACK in slot
        // 9 is never overwritten.
        for (int i = 0; i < 8; ++i) {
            if (!Settings.MacroVisible[i])
                continue;
            b[slot] = Button(TWorkPageAction(wpa_Macro01 + i), kMacroImages[i]);
            b[slot].Caption = Settings.MacroHint[i];
            ++slot;
        }
        b[9] = back;
        break;
    }
    case uibw_Homing:
        // Slots 0 to 5 hold HOMING X..C in axis order. Slot 6 stays empty, and HOMING ALL takes
        // slot 7.
        for (int i = 0; i < AxisCount; ++i)
            b[i] = Button(TWorkPageAction(wpa_HomingX + i), "machine-homing");
        b[7] = Button(wpa_HomingAll, "machine-homing");
        b[9] = back;
        break;
    case uibw_Jog: {
        static constexpr const char* images[AxisCount] = {"work-part-zero-x", "work-part-zero-y",
                                                          "work-part-zero-z", "work-part-zero-a",
                                                          "work-part-zero-b", "work-part-zero-c"};
        for (int i = 0; i < AxisCount; ++i)
            b[i] = Button(TWorkPageAction(wpa_ZeroX + i), images[i]);
        b[7] = Button(wpa_CoordinatesMode, "");
        // The scan page has no analysis.
        if (Kind != wpk_Scan3D)
            b[8] = Button(wpa_Analysis, "gcode-analysis");
        b[9] = back;
        break;
    }
    case uibw_Functions:
        b[0] = Button(wpa_DefineToolInSpindle, "define-tool-in-spindle");
        b[1] = Button(wpa_GotoPosition, "goto-position");
        // Unlike macros, external programs keep fixed slots 5 to 8. A hidden program leaves its
        // slot blank; for example, program 3 hidden leaves slot 7 empty.
        for (int i = 0; i < 4; ++i) {
            if (!Settings.ExternalProgramVisible[i])
                continue;
            b[5 + i] = Button(TWorkPageAction(wpa_ExternalProgram01 + i), kExternalProgramImages[i]);
            b[5 + i].Caption = Settings.ExternalProgramHint[i];
        }
        b[9] = back;
        break;
    }
    return b;
}

// Returns MAIN instead of a view that would be unusable: MACRO with no visible macro, HOMING with
// the homing button hidden or an empty HomingEnabledMask, and JOG with keyboard jog off. Every
// other view passes through unchanged.
TUIButtonsView WorkPageFallbackView(TUIButtonsView View, const TWorkPageSettings& Settings,
                                    int HomingEnabledMask) {
    switch (View) {
    case uibw_Macro: {
        bool any = false;
        for (bool v : Settings.MacroVisible)
            any = any || v;
        return any ? View : uibw_Main;
    }
    case uibw_Homing:
        return Settings.HomingButtonVisible && HomingEnabledMask != 0 ? View : uibw_Main;
    case uibw_Jog:
        return Settings.EnableJogWithKeyboard ? View : uibw_Main;
    default:
        return View;
    }
}

// wpa_None gives the default display; any other action's category picks its rule. For homing and
// zero actions the first field is the execute feature and the second is set when the matching
// feature is absent. For example, wpa_HomingY reads index 1 of both homing tables.
TWorkPageActionDisplay WorkPageActionRule(TWorkPageAction Action, const TWorkPageState& S,
                                          const TWorkPageSettings& Settings) {
    if (Action == wpa_None)
        return {};
    switch (WorkPageActionCategory(Action)) {
    case wpac_Main:
        return MainRule(Action, S, Settings);
    case wpac_Program:
        return ProgramRule(Action, S);
    case wpac_Macro:
        // Macros also stop while compiling, which MachineIdle alone does not check.
        return Shown(!S.InCompiling && MachineIdle(S));
    case wpac_Homing:
        if (Action == wpa_HomingAll)
            return {S.Features.Contains(cncf_ExecuteHoming), !S.Features.Contains(cncf_AvailableHoming)};
        return {S.Features.Contains(kExecuteHoming[Action - wpa_HomingX]),
                !S.Features.Contains(kAvailableHoming[Action - wpa_HomingX])};
    case wpac_Jog:
        return {S.Features.Contains(kSetProgramPosition[Action - wpa_ZeroX]),
                !S.Features.Contains(kAxesEnabled[Action - wpa_ZeroX])};
    case wpac_Functions:
        return FunctionsRule(Action, S);
    }
    // Reached only for a category value outside the switch.
    return {};
}

// Four toggle actions take their caption from the state passed in. Every other action reads the
// table, indexed by its enum value.
QString WorkPageActionCaption(TWorkPageAction Action, bool MDIVisible, TCoordinatesMode Mode,
                              bool PlotVisible, bool Scene3DInFront) {
    // clang-format off
    static constexpr const char* captions[WorkPageActionCount] = {
        "",
        "ANALYSIS", "BACK", "", "FUNCTIONS", "HOMING", "JOG", "MACRO", "PROGRAM", "", "WORK 3D", "WORK", "", "",
        "NEW", "OPEN", "SAVE", "SAVE AS", "LAST FILES",
        "", "", "", "", "", "", "", "",
        "HOMING X", "HOMING Y", "HOMING Z", "HOMING A", "HOMING B", "HOMING C", "HOMING ALL",
        "ZERO X-AXIS", "ZERO Y-AXIS", "ZERO Z-AXIS", "ZERO A-AXIS", "ZERO B-AXIS", "ZERO C-AXIS",
        "LOADED TOOL", "GO TO POSITION", "", "", "", "",
    };
    // clang-format on
    static_assert(std::size(captions) == WorkPageActionCount);
    // Shows HIDE while the MDI panel is visible and SHOW while it is not. The plot and 3D toggles
    // below follow the same pattern.
    if (Action == wpa_ShowMDICommands)
        return QStringLiteral("%1").arg(MDIVisible ? "HIDE" : "SHOW");
    // Shows MCS MODE only in machine mode; every other mode shows WCS MODE.
    if (Action == wpa_CoordinatesMode)
        return QStringLiteral("%1").arg(Mode == comdMachine ? "MCS MODE" : "WCS MODE");
    if (Action == wpa_ShowPlasmaScope)
        return QStringLiteral("%1").arg(PlotVisible ? "HIDE" : "SHOW");
    if (Action == wpa_Show3DView)
        return QStringLiteral("%1").arg(Scene3DInFront ? "HIDE" : "SHOW");
    // The static_assert keeps the index in range for every declared action. Blank entries belong
    // to the state-dependent toggles above or to macros and external programs, whose buttons carry
    // the settings' hints as Caption.
    return QLatin1StringView(captions[Action]);
}

// Returns a two-letter suffix with a leading space, for appending to a title. A mode outside the
// switch gives an empty string.
QString WorkPageToolPathSuffix(TToolPathMode Mode) {
    switch (Mode) {
    case tpmd_ModelTool:
        return QStringLiteral(" MT");
    case tpmd_RealTool:
        return QStringLiteral(" RT");
    case tpmd_RealFeed:
        return QStringLiteral(" RF");
    case tpmd_RealVelocity:
        return QStringLiteral(" RV");
    case tpmd_RealFeedZLevel:
        return QStringLiteral(" RZ");
    }
    return QString();
}

// Sub-view titles get an arrow prefix so they read as lying under MAIN. NONE has no title.
QString WorkPageViewTitle(TUIButtonsView View) {
    switch (View) {
    case uibw_None:
        return QString();
    case uibw_Main:
        return ZTr("MAIN");
    case uibw_Program:
        return QStringLiteral("-> ") + ZTr("PROGRAM");
    case uibw_Macro:
        return QStringLiteral("-> ") + ZTr("MACRO");
    case uibw_Homing:
        return QStringLiteral("-> ") + ZTr("HOMING");
    case uibw_Jog:
        return QStringLiteral("-> ") + ZTr("JOG");
    case uibw_Functions:
        return QStringLiteral("-> ") + ZTr("FUNCTIONS");
    }
    return QString();
}

// The two translated sentences sit between fixed markup, so translation sees only plain text. They
// form one centred paragraph with a blank line between them.
QString WorkPageHomingAllQuestionText() {
    return QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">") +
           ZTr("Are you sure you want to perform") + QStringLiteral("<BR><BR>") +
           ZTr("Homing of all axes ?") + QStringLiteral("</FONT></P>");
}
