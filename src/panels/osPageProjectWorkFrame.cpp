// The work pages: regions, child panels, actions and their handlers. The rules the
// handlers apply live in osPageProjectWorkFrameRules.cpp.

#include "osPageProjectWorkFrame.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCInfoFrame.h"
#include "osCNCMessagesFrame.h"
#include "osControllerSettings.h"
#include "osDROCompactFrame.h"
#include "osDROFrame.h"
#include "osExceptionUtils.h"
#include "osGCodeEditor.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osJogControlsFrame.h"
#include "osMainControlsFrame.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osMDICommandsFrame.h"
#include "osPageHomeFrame.h"
#include "osPlasmaPlotFrame.h"
#include "osProgramSettings.h"
#include "osScan3DMainControlsFrame.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The category ExecuteAction's catch-all writes to, so a failed button command leaves a warning
// instead of leaving the page.
Q_LOGGING_CATEGORY(lcWorkPage, "zc.panels.work")

namespace {

// clang-format off
constexpr const char* kActionNames[WorkPageActionCount] = {
    "",
    "AnalysisAction", "BackAction", "CoordinatesModeAction", "FunctionsAction", "HomingAction",
    "JogAction", "MacroAction", "ProgramAction", "ShowMDICommandsAction", "ShowWork3DAction", "ShowWorkAction",
    "ShowPlasmaScopeAction", "Show3DViewAction",
    "FileNewAction", "FileOpenAction", "FileSaveAction", "FileSaveAsAction", "LastFilesAction",
    "Macro01Action", "Macro02Action", "Macro03Action", "Macro04Action",
    "Macro05Action", "Macro06Action", "Macro07Action", "Macro08Action",
    "HomingXAction", "HomingYAction", "HomingZAction", "HomingAAction", "HomingBAction", "HomingCAction",
    "HomingAllAction",
    "ZeroXAction", "ZeroYAction", "ZeroZAction", "ZeroAAction", "ZeroBAction", "ZeroCAction",
    "DefineToolInSpindleAction", "GotoPositionAction",
    "ExternalProgram01Action", "ExternalProgram02Action", "ExternalProgram03Action", "ExternalProgram04Action",
};
// clang-format on

void SetPanelColor(QWidget* Panel, TColor Color) {
    // The palette colour alone does not paint a plain child widget; auto-fill is what makes Qt
    // draw the Window role behind it.
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color));
    Panel->setPalette(pal);
    Panel->setAutoFillBackground(true);
}

// The new region has no layout or geometry of its own. CreateRegions or MainAreaClientResize gives
// it a place, and Qt deletes it with its parent.
QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1StringView(Name));
    return w;
}

// Pointers to members of TProgramSettings, read as settings->*Hint. ExecuteAction picks an entry
// by the action's offset from wpa_Macro01, so wpa_Macro03 reads entry 2.
struct TMacroFiles {
    QString TProgramSettings::*Hint;
    QString TProgramSettings::*FileName;
};
// Same scheme for the external programs: the file to run and its parameters, picked by the offset
// from wpa_ExternalProgram01.
struct TExternalProgramFiles {
    QString TProgramSettings::*FileName;
    QString TProgramSettings::*Parameters;
};
// clang-format off
#define ZC_MACRO(n) {&TProgramSettings::Macro##n##Hint, &TProgramSettings::Macro##n##FileName}
// Token pasting builds each pair: ZC_EXTERNAL(2) becomes the addresses of ExternalProgram2FileName
// and ExternalProgram2Parameters.
#define ZC_EXTERNAL(n) {&TProgramSettings::ExternalProgram##n##FileName, &TProgramSettings::ExternalProgram##n##Parameters}
// Entry k must serve the macro action k places after wpa_Macro01, since ExecuteAction indexes this
// table by that distance.
const TMacroFiles kMacroFiles[8] = {ZC_MACRO(1), ZC_MACRO(2), ZC_MACRO(3), ZC_MACRO(4),
                                    ZC_MACRO(5), ZC_MACRO(6), ZC_MACRO(7), ZC_MACRO(8)};
// Four entries for wpa_ExternalProgram01 to wpa_ExternalProgram04, in that order.
const TExternalProgramFiles kExternalFiles[4] = {ZC_EXTERNAL(1), ZC_EXTERNAL(2), ZC_EXTERNAL(3), ZC_EXTERNAL(4)};
#undef ZC_MACRO
#undef ZC_EXTERNAL
// clang-format on

} // namespace

// Each lambda captures a pointer to Control, so Control must outlive the returned commands. The
// page keeps them in FCommands next to its FControl reference, and the handlers call only these.
TWorkPageCommands ControlWorkPageCommands(IMachineControl& Control) {
    IMachineControl* control = &Control;
    TWorkPageCommands c;
    c.ExecuteHoming = [control](int8_t Mask) { return control->ExecuteHoming(Mask); };
    c.ProgramPositionSet = [control](int Axis, double Value) {
        return control->ProgramPositionSet(Axis, Value);
    };
    c.ExecuteProgramAnalysis = [control] { return control->ExecuteProgramAnalysis(); };
    c.EvaluateStartMacroRequirements = [control](const QString& Info, bool Silent) {
        return control->EvaluateStartMacroRequirements(Info, Silent);
    };
    c.ExecuteMacro = [control](const QString& FileName) { return control->ExecuteMacro(FileName); };
    return c;
}

// ---------------------------------------------------------------------------

TPageProjectWorkFrame::TPageProjectWorkFrame(QWidget* Parent, IMachineControl& Control,
                                             IDesktopManager& Desktop)
    : TPageProjectWorkFrame(wpk_Work, Parent, Control, Desktop) {}

// The order matters. AddViewButtons reads FActions, so the actions come before the first
// SetButtonsView. UpdateConfiguration walks Panels(), so the panels must exist first, and
// Retranslate then writes the first captions.
TPageProjectWorkFrame::TPageProjectWorkFrame(TWorkPageKind Kind, QWidget* Parent, IMachineControl& Control,
                                             IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control), FKind(Kind),
      FCommands(ControlWorkPageCommands(Control)) {
    // The delegating constructors pass the kind: the plain page is wpk_Work, and the 3D and plasma
    // subclasses pass their own.
    setObjectName(Kind == wpk_Work3D       ? QStringLiteral("PageProjectWork3DFrame")
                  : Kind == wpk_WorkPlasma ? QStringLiteral("PageProjectWorkPlasmaFrame")
                  : Kind == wpk_Scan3D     ? QStringLiteral("PageScanManagerFrame")
                                           : QStringLiteral("PageProjectWorkFrame"));
    CreateActions();
    CreateRegions();
    CreatePanels();
    SetButtonsView(uibw_Main, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

// Frames are deleted explicitly instead of being left to Qt's child cleanup, once the column has
// been emptied.
TPageProjectWorkFrame::~TPageProjectWorkFrame() {
    // The base cannot reach this page's views from its own destructor.
    SetButtonsView(uibw_None, false);
    // The panels go in the reverse order of creation.
    delete FScan3DMainControlsFrame;
    // Deleting a null pointer does nothing, so the frames this kind never created need no test
    // here, unlike the explicit null tests in Panels().
    delete FPlasmaPlotFrame;
    delete FMDICommandsFrame;
    delete FMainControlsFrame;
    delete FJogControlsFrame;
    delete FDROFrame;
    delete FDROCompactFrame;
    delete FCNCMessagesFrame;
    // Qt deletes whatever is parented to the scene host together with it.
    delete FGLSceneFrameClient;
    delete FCNCInfoFrame;
    delete FBaseInfoFrame;
}

// The loop starts after wpa_None, so slot 0 stays null. Skipped actions also stay null, and
// Action(), UpdateCategory, UpdateCaptions and AddViewButtons all treat a null slot as absent. For
// example, the 3D page keeps wpa_ShowWork and drops wpa_ShowWork3D, and every other kind does the
// reverse.
void TPageProjectWorkFrame::CreateActions() {
    for (int a = wpa_None + 1; a < WorkPageActionCount; ++a) {
        // Each page has only its own way to the other work page.
        if ((a == wpa_ShowWork3D && FKind == wpk_Work3D) || (a == wpa_ShowWork && FKind != wpk_Work3D))
            continue;
        // The scope toggle exists only on the plasma page.
        if (a == wpa_ShowPlasmaScope && FKind != wpk_WorkPlasma)
            continue;
        // The 3D view toggle exists only where CreatePanels makes a scene host, on the plasma and
        // scan pages.
        if (a == wpa_Show3DView && FKind != wpk_WorkPlasma && FKind != wpk_Scan3D)
            continue;
        // The scan page has no program, no analysis and no MDI button (its MDI stays shown).
        if (FKind == wpk_Scan3D &&
            (a == wpa_Analysis || a == wpa_Program || a == wpa_ShowMDICommands || a == wpa_ShowWork ||
             a == wpa_ShowWork3D || WorkPageActionCategory(TWorkPageAction(a)) == wpac_Program))
            continue;
        // Parented to the page, so Qt deletes it. The id is captured by value, so each action's
        // trigger calls ExecuteAction with its own enum value.
        auto* action = new TAggButtonAction(this);
        // kActionNames is indexed by the enum value, so its order must follow the action enum. The
        // same names appear in ExecuteAction's warning log.
        action->setObjectName(QLatin1StringView(kActionNames[a]));
        const auto id = TWorkPageAction(a);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        // An action skipped above keeps a null entry here.
        FActions[a] = action;
    }
}

// The region tree. ContainersArea fills the client through a vertical layout. Client and Right
// inside it have no layout and are placed by MainAreaClientResize. Right stacks RightClient above
// RightBottom.
void TPageProjectWorkFrame::CreateRegions() {
    QWidget* client = MainAreaClient();
    FContainersArea = MakeRegion(client, "ContainersArea");
    // Qt refuses a second layout on a widget that already has one, so a layout is created only
    // when the base has not given one.
    if (!client->layout()) {
        auto* fill = new QVBoxLayout(client);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    client->layout()->addWidget(FContainersArea);
    FContainersAreaClient = MakeRegion(FContainersArea, "ContainersAreaClient");
    FContainersAreaRight = MakeRegion(FContainersArea, "ContainersAreaRight");
    FContainersAreaRightClient = MakeRegion(FContainersAreaRight, "ContainersAreaRightClient");
    FContainersAreaRightBottom = MakeRegion(FContainersAreaRight, "ContainersAreaRightBottom");
    // Inside Right the layout decides the heights, while MainAreaClientResize sets Right's width
    // and position.
    auto* right = new QVBoxLayout(FContainersAreaRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // Stretch 1 gives RightClient all the height that RightBottom leaves over.
    right->addWidget(FContainersAreaRightClient, 1);
    right->addWidget(FContainersAreaRightBottom);
    // The bottom area starts at the MDI height. TogglePlasmaScope switches it to PlotAreaHeight,
    // and ToggleMDICommands switches it back.
    FContainersAreaRightBottom->setFixedHeight(MDIAreaHeight);
    // A hidden widget takes no room in a box layout, so RightClient fills the whole right area
    // until the MDI panel or the plot is shown.
    FContainersAreaRightBottom->hide();
    // The MDI panel and the plot are added to this layout by CreatePanels.
    auto* bottom = new QVBoxLayout(FContainersAreaRightBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    // Resizes of these two regions, and children added to RightClient, are handled in eventFilter.
    FContainersArea->installEventFilter(this);
    FContainersAreaRightClient->installEventFilter(this);
}

// The panels go into the regions made by CreateRegions, so that call must come first.
void TPageProjectWorkFrame::CreatePanels() {
    // Its height is kept, and PlaceRightClient pins it to RightClient's bottom edge.
    FBaseInfoFrame = new TBaseInfoFrame(FControl, Desktop(), FContainersAreaRightClient);
    FCNCInfoFrame = new TCNCInfoFrame(FContainersAreaClient, FControl);
    // Only the plasma and scan pages get a host for the 3D view, in the same rect as the CNC
    // information.
    if (FKind == wpk_WorkPlasma || FKind == wpk_Scan3D) {
        // The 3D view's place, behind the CNC information until the operator brings it over.
        FGLSceneFrameClient = new QWidget(FContainersAreaClient);
        FGLSceneFrameClient->setObjectName(QStringLiteral("GLSceneFrameClient"));
        auto* fill = new QVBoxLayout(FGLSceneFrameClient);
        fill->setContentsMargins(0, 0, 0, 0);
        // Starts at the CNC information's size. MainAreaClientResize keeps the two rects equal
        // afterwards.
        FGLSceneFrameClient->setGeometry(0, 0, FCNCInfoFrame->width(), FCNCInfoFrame->height());
        // The "Tag" property records the stacking: 0 means behind, 1 means in front.
        // Scene3DInFront reads it and Toggle3DView flips it.
        FGLSceneFrameClient->setProperty("Tag", 0);
        FGLSceneFrameClient->show();
        // Lowered below its siblings, so the CNC information covers it at first.
        FGLSceneFrameClient->lower();
    }
    // PlaceRightClient pins it to the top of RightClient at its own height.
    FCNCMessagesFrame = new TCNCMessagesFrame(FControl, FContainersAreaRightClient);
    // The running program's HUD messages appear in this strip.
    FCNCMessagesFrame->SetShowHUDUserMessage(true);
    // Exactly one read-out is made: the compact one on the plasma page, the full one with linear
    // axes only on the scan page, and the full one with all axes otherwise. ReadOut() returns
    // whichever exists.
    if (FKind == wpk_WorkPlasma)
        FDROCompactFrame =
            new TDROCompactFrame(FContainersAreaClient, FControl, Desktop(), drocm_System, true);
    else if (FKind == wpk_Scan3D)
        FDROFrame = new TDROFrame(FContainersAreaClient, FControl, Desktop(), drocm_System, true,
                                  drovm_OnlyLinearAxes);
    else
        FDROFrame =
            new TDROFrame(FContainersAreaClient, FControl, Desktop(), drocm_System, true, drovm_AllAxes);
    // Top-left. MainAreaClientResize starts the CNC information one pixel below the read-out's
    // bottom edge.
    ReadOut()->move(0, 0);
    FJogControlsFrame = new TJogControlsFrame(FContainersAreaClient, FControl);
    FMainControlsFrame = new TMainControlsFrame(FContainersAreaClient, FControl);
    // ButtonsViewChanged swaps these two: the jog panel only in the Jog view, the main controls in
    // any other.
    FJogControlsFrame->hide();
    FMainControlsFrame->show();
    // Lives in the bottom area, added to its layout.
    FMDICommandsFrame = new TMDICommandsFrame(FContainersAreaRightBottom, FControl);
    FMDICommandsFrame->SetBorders({});
    FMDICommandsFrame->SetCommandsVisible(true);
    FContainersAreaRightBottom->layout()->addWidget(FMDICommandsFrame);
    // Hidden until ToggleMDICommands shows it (except on the scan page, below).
    FMDICommandsFrame->hide();
    if (FKind == wpk_WorkPlasma) {
        // Shares the bottom area with the MDI panel. The two toggles keep at most one of them
        // shown.
        FPlasmaPlotFrame = new TPlasmaPlotFrame(FContainersAreaRightBottom, FControl);
        FContainersAreaRightBottom->layout()->addWidget(FPlasmaPlotFrame);
        FPlasmaPlotFrame->hide();
    }
    // CreateActions drops wpa_ShowMDICommands on this kind, so nothing ever hides the panel or its
    // area.
    if (FKind == wpk_Scan3D) {
        // The MDI panel stays under the scan controls, with no button to hide it.
        FMDICommandsFrame->show();
        FContainersAreaRightBottom->show();
        // Being neither strip, PlaceRightClient stretches it between the message strip and the
        // information strip.
        FScan3DMainControlsFrame = new TScan3DMainControlsFrame(FContainersAreaRightClient, FControl);
        FScan3DMainControlsFrame->show();
    }
    // Corrected by the first resize.
    FContainersAreaRight->setFixedWidth(FCNCInfoFrame->width());
}

// This order is the order of every Update pass. The scan page's UpdateObjects also uses it to run
// the base's update between the main controls and the MDI panel.
std::vector<QWidget*> TPageProjectWorkFrame::Panels() const {
    // The alarms strip is the base's: it passes the calls on to it.
    std::vector<QWidget*> panels{FBaseInfoFrame,    FCNCInfoFrame,      FCNCMessagesFrame, ReadOut(),
                                 FJogControlsFrame, FMainControlsFrame, FMDICommandsFrame};
    // Present only on the plasma page.
    if (FPlasmaPlotFrame)
        panels.push_back(FPlasmaPlotFrame);
    // Last: its refresh is the scan's tick, after every panel read the machine.
    if (FScan3DMainControlsFrame)
        panels.push_back(FScan3DMainControlsFrame);
    // A new vector on each call, so callers can iterate it while frames are shown or hidden.
    return panels;
}

// wpa_None, out-of-range values and actions this page kind never created all give null.
TAggButtonAction* TPageProjectWorkFrame::Action(TWorkPageAction Action) const {
    return int(Action) > 0 && int(Action) < WorkPageActionCount ? FActions[Action] : nullptr;
}

// With no program settings loaded, the rules get a default-built TWorkPageSettings.
TWorkPageSettings TPageProjectWorkFrame::Settings() const {
    const TProgramSettings* settings = FControl.ProgramSettings();
    return settings ? WorkPageSettingsFrom(*settings) : TWorkPageSettings();
}

// A snapshot of machine status and desktop file abilities. CanPlasmaControls is the value cached
// by the last UpdateConfiguration, not a fresh read of the controller.
TWorkPageState TPageProjectWorkFrame::CurrentState() const {
    TWorkPageState s;
    const TMachineStatus& status = FControl.Status();
    s.InCompiling = status.InCompiling;
    s.InRun = status.InRun;
    s.EditorEmpty = status.EditorEmpty;
    s.UserControlMode = status.UserControlMode;
    s.State = status.State;
    s.HomingEnabledMask = status.AxesHomingEnabledMask;
    s.Features = status.Features;
    s.CanFileNew = Desktop().CanFileNew();
    s.CanFileOpen = Desktop().CanFileOpen();
    s.CanFileSave = Desktop().CanFileSave();
    s.CanFileSaveAs = Desktop().CanFileSaveAs();
    s.CanLastFiles = Desktop().CanLastFiles();
    s.CanPlasmaControls = FCanPlasmaControls;
    return s;
}

// isHidden reports the panel's own hidden flag, so the answer and the button caption hold even
// while the page itself is off screen, where isVisible would be false.
bool TPageProjectWorkFrame::MDIVisible() const {
    return FMDICommandsFrame && !FMDICommandsFrame->isHidden();
}

// Prefers the full read-out. The compact one exists only when the full one does not.
QWidget* TPageProjectWorkFrame::ReadOut() const {
    if (FDROFrame)
        return FDROFrame;
    return FDROCompactFrame;
}

// Same isHidden reasoning as MDIVisible. Pages without a plot report false.
bool TPageProjectWorkFrame::PlotVisible() const {
    return FPlasmaPlotFrame && !FPlasmaPlotFrame->isHidden();
}

// False when there is no scene host, otherwise the "Tag" kept by Toggle3DView.
bool TPageProjectWorkFrame::Scene3DInFront() const {
    return FGLSceneFrameClient && FGLSceneFrameClient->property("Tag").toInt() != 0;
}

// ---------------------------------------------------------------------------
// IUpdateFrame

void TPageProjectWorkFrame::UpdateAfterSoftOnShow() {
    // Geometry first, then the base's show handling, then each panel in Panels() order.
    MainAreaClientResize();
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    for (QWidget* panel : Panels())
        UpdateFrameAfterSoftOnShow(panel, false);
}

// The scan page skips the view fallback and the base's UpdateConfiguration. It must therefore
// call, on its own, the alarms strip, the theme, the values and the layout that the base path
// would cover.
void TPageProjectWorkFrame::UpdateConfiguration() {
    if (FKind == wpk_Scan3D) {
        // No fallback of the view and no action updates here: the refresh does them.
        for (QWidget* panel : Panels())
            UpdateFrameConfiguration(panel, false);
        // The alarms strip belongs to the base and is not in Panels(), so this path reaches it
        // directly.
        UpdateFrameConfiguration(AlarmsWarningsFrame(), false);
        UpdateTheme();
        UpdateObjects();
        MainAreaClientResize();
        return;
    }
    const TUIButtonsView view = TUIButtonsView(ButtonsView());
    const int homingMask = FControl.Status().AxesHomingEnabledMask;
    // WorkPageFallbackView gives the view to show for the current one under the present settings
    // and homing mask; the non-plasma branch applies it only when it differs.
    const TUIButtonsView fallback = WorkPageFallbackView(view, Settings(), homingMask);
    if (FKind == wpk_WorkPlasma) {
        const TControllerSettings* board = FControl.ControllerSettings();
        // True only when the controller settings exist, PTorchEnabled reads 1 and
        // PTorchHeightControlMode reads 2. Any other value, or missing settings, gives false.
        FCanPlasmaControls = board && board->GetValueByName(std::string_view("PTorchEnabled")) == 1 &&
                             board->GetValueByName(std::string_view("PTorchHeightControlMode")) == 2;
        // If plasma controls were lost while the plot is up, the plot and its area are closed so
        // no stale panel stays.
        if (!FCanPlasmaControls && PlotVisible()) {
            FPlasmaPlotFrame->hide();
            FContainersAreaRightBottom->hide();
        }
        // Forced: a change of the program settings always reaches the view shown.
        if (view != uibw_None)
            SetButtonsView(fallback, true);
    } else if (fallback != view) {
        // Unforced, and only on a real change, so an unchanged column is not rebuilt.
        SetButtonsView(fallback, false);
    }
    for (QWidget* panel : Panels())
        UpdateFrameConfiguration(panel, false);
    // The actions, the alarms strip, the theme and the values.
    TButtonsPageFrame::UpdateConfiguration();
    // Last, so the layout uses the sizes the panels took from their new configuration.
    MainAreaClientResize();
}

// All six categories run here, each tick, before the captions that may depend on them.
void TPageProjectWorkFrame::UpdateObjects() {
    // The actions follow the refresh tick (there is no idle-time action update).
    const TWorkPageState state = CurrentState();
    const TWorkPageSettings settings = Settings();
    for (TWorkPageActionCategory c :
         {wpac_Main, wpac_Program, wpac_Macro, wpac_Homing, wpac_Jog, wpac_Functions})
        UpdateCategory(c, state, settings);
    UpdateCaptions();
    if (FKind == wpk_Scan3D) {
        // The alarms strip between the main controls and the MDI panel, the scan controls last.
        for (QWidget* panel : Panels()) {
            // The MDI panel is always created, so the base's update runs exactly once, right after
            // the main controls and before the MDI panel.
            if (panel == FMDICommandsFrame)
                TButtonsPageFrame::UpdateObjects();
            UpdateFrameObjects(panel, false);
        }
        return;
    }
    // Elsewhere the base's update (actions, alarms strip) runs before any panel.
    TButtonsPageFrame::UpdateObjects();
    for (QWidget* panel : Panels())
        UpdateFrameObjects(panel, false);
}

// Only ContainersArea, ContainersAreaClient and ContainersAreaRight take the background colour.
// Without a style manager they keep theirs, while the panels are still themed.
void TPageProjectWorkFrame::UpdateTheme() {
    // The column's theme with its buttons' style, and the alarms strip.
    TButtonsPageFrame::UpdateTheme();
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        for (QWidget* region : {FContainersArea, FContainersAreaClient, FContainersAreaRight})
            SetPanelColor(region, s->AxisBackgroundColor);
        // The scene host is coloured only on the scan page. On the plasma page it keeps its own
        // palette.
        if (FKind == wpk_Scan3D && FGLSceneFrameClient)
            SetPanelColor(FGLSceneFrameClient, s->AxisBackgroundColor);
    }
    for (QWidget* panel : Panels())
        UpdateFrameTheme(panel, false);
}

// ---------------------------------------------------------------------------
// Actions

void TPageProjectWorkFrame::UpdateCategory(TWorkPageActionCategory Category, const TWorkPageState& State,
                                           const TWorkPageSettings& Settings) {
    // Walks every action and keeps those of the category. Null slots (actions this kind never
    // created) are skipped.
    for (int a = wpa_None + 1; a < WorkPageActionCount; ++a) {
        TAggButtonAction* action = FActions[a];
        if (!action || WorkPageActionCategory(TWorkPageAction(a)) != Category)
            continue;
        // The rule decides enabling and hidden contents; Keep leaves the action exactly as it is.
        const TWorkPageActionDisplay d = WorkPageActionRule(TWorkPageAction(a), State, Settings);
        if (d.Keep)
            continue;
        // Writes only on a change, since this runs on every refresh tick.
        if (action->isEnabled() != d.Enabled)
            action->setEnabled(d.Enabled);
        if (action->HideContents() != d.HideContents)
            action->SetHideContents(d.HideContents);
    }
}

// The base's hook refreshes only Homing, Jog, Macro and Main. Program and Functions follow only
// UpdateObjects.
void TPageProjectWorkFrame::UpdateActions() {
    const TWorkPageState state = CurrentState();
    const TWorkPageSettings settings = Settings();
    for (TWorkPageActionCategory c : {wpac_Homing, wpac_Jog, wpac_Macro, wpac_Main})
        UpdateCategory(c, state, settings);
}

// The four inputs are read once. An empty caption leaves the action's text as AddViewButtons set
// it, which is how the macro and external program buttons keep their hints.
void TPageProjectWorkFrame::UpdateCaptions() {
    const bool mdi = MDIVisible();
    const TCoordinatesMode mode = Desktop().GetCoordinatesMode();
    const bool plot = PlotVisible();
    const bool scene = Scene3DInFront();
    for (int a = wpa_None + 1; a < WorkPageActionCount; ++a) {
        TAggButtonAction* action = FActions[a];
        const QString caption = WorkPageActionCaption(TWorkPageAction(a), mdi, mode, plot, scene);
        // The macros and external programs carry their hints.
        if (!action || caption.isEmpty())
            continue;
        QString text = ZTr(caption);
        // On the plasma page the analysis caption gains a suffix for the machine's current
        // tool-path mode.
        if (a == wpa_Analysis && FKind == wpk_WorkPlasma)
            text += WorkPageToolPathSuffix(FControl.Status().ToolPathMode);
        // Only a changed text is written, since this runs every tick.
        if (action->text() != text)
            action->setText(text);
    }
    UpdateCoordinatesModeImage();
}

// Returns quietly when there is no buttons manager, or when the action has no button in the column
// shown.
void TPageProjectWorkFrame::UpdateCoordinatesModeImage() {
    TUIButtonsManager* manager = ButtonsManager();
    if (!manager)
        return;
    TUIButton* button = manager->GetButtonFromAction(FActions[wpa_CoordinatesMode]);
    if (!button)
        return;
    // Machine coordinates show "machine-zero"; program coordinates show "work-part-zero".
    const bool machine = Desktop().GetCoordinatesMode() == comdMachine;
    button->SetImageEnabledName(machine ? QStringLiteral("machine-zero") : QStringLiteral("work-part-zero"));
}

// Captions go through ZTr again, and the view report is refreshed for the new language.
void TPageProjectWorkFrame::Retranslate() {
    UpdateCaptions();
    UpdateButtonsViewReport();
}

QString TPageProjectWorkFrame::ButtonsViewTitle(int View) const {
    return WorkPageViewTitle(TUIButtonsView(View));
}

// Each slot of the view becomes one button. A gap, or an action this kind never created, becomes a
// blank button so the other buttons keep their positions.
void TPageProjectWorkFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    const TWorkPageButtons buttons = WorkPageViewButtons(TUIButtonsView(View), FKind, Settings());
    for (const TWorkPageButton& b : buttons) {
        TAggButtonAction* action = b.Action == wpa_None ? nullptr : FActions[b.Action];
        if (!action) {
            Manager.AddButton(BlankUIButtonInfo);
            continue;
        }
        // The record's caption is written when it has one, or when the action has no caption rule
        // of its own. Otherwise UpdateCaptions owns the text.
        if (!b.Caption.isEmpty() || WorkPageActionCaption(b.Action, false, comdProgram).isEmpty())
            action->setText(b.Caption);
        // The caption sits under the icon, and a sub-view button gets the top-right triangle mark.
        Manager.AddButton(TUIButtonInfo::Create(action, QString(), QLatin1StringView(b.Image), true,
                                                tatpBottom, b.SubView ? tadtRightTopTriangle : tadtNone));
    }
}

// uibw_None, set by the destructor, leaves the panels alone; only the coordinates image is
// refreshed.
void TPageProjectWorkFrame::ButtonsViewChanged(int View) {
    if (View != uibw_None) {
        const bool jog = View == uibw_Jog;
        FJogControlsFrame->setVisible(jog);
        FMainControlsFrame->setVisible(!jog);
        // The panel shown may have its own height: both stand on the bottom edge.
        MainAreaClientResize();
        // The new column gets its enabling and captions at once instead of on the next tick.
        UpdateObjects();
    }
    UpdateCoordinatesModeImage();
}

// The plot is hidden and the MDI height restored first, since both share the bottom area. For
// example, with the plot shown and MDI hidden, the plot closes and MDI opens at the MDI height.
void TPageProjectWorkFrame::ToggleMDICommands() {
    if (FPlasmaPlotFrame) {
        FPlasmaPlotFrame->hide();
        FContainersAreaRightBottom->setFixedHeight(MDIAreaHeight);
    }
    // Read after the plot is hidden, so it toggles the MDI panel alone.
    const bool show = !MDIVisible();
    FMDICommandsFrame->setVisible(show);
    // The area follows the panel, so a closed MDI gives its height back to RightClient.
    FContainersAreaRightBottom->setVisible(show);
    UpdateCaptions();
    if (!show)
        return;
    // Refreshed before the focus test, so GetEnabled reads the current state.
    FMDICommandsFrame->UpdateObjects();
    // Only an editor that takes input (machine idle, MDI allowed) gets the focus.
    if (TGCodeEditor* editor = FMDICommandsFrame->MDICodeEditor(); editor && editor->GetEnabled())
        editor->setFocus(Qt::OtherFocusReason);
}

// MDI is always hidden first and the height set to the plot's. With MDI shown, a tap replaces it
// by the plot; with the plot shown, a tap closes the plot and leaves MDI hidden.
void TPageProjectWorkFrame::TogglePlasmaScope() {
    if (!FPlasmaPlotFrame)
        return;
    FMDICommandsFrame->hide();
    FContainersAreaRightBottom->setFixedHeight(PlotAreaHeight);
    const bool show = !PlotVisible();
    FPlasmaPlotFrame->setVisible(show);
    FContainersAreaRightBottom->setVisible(show);
    UpdateCaptions();
}

// Raising or lowering acts among the children of ContainersAreaClient, so the scene host either
// covers the CNC information or sits under it.
void TPageProjectWorkFrame::Toggle3DView() {
    if (!FGLSceneFrameClient)
        return;
    if (Scene3DInFront()) {
        FGLSceneFrameClient->lower();
        FGLSceneFrameClient->setProperty("Tag", 0);
    } else {
        FGLSceneFrameClient->raise();
        FGLSceneFrameClient->setProperty("Tag", 1);
    }
    UpdateCaptions();
}

// 63 sets bits 0 to 5, the same bits HomingX to HomingC send one at a time. Without program
// settings, or with a button type other than hbmtSingle, homing starts with no question.
void TPageProjectWorkFrame::HomingAll() {
    const TProgramSettings* settings = FControl.ProgramSettings();
    if (!settings || settings->HomingButtonType != hbmtSingle) {
        FCommands.ExecuteHoming(63);
        return;
    }
    // One button homes every axis: the operator confirms first.
    if (AskUserQuestion(window(), WorkPageHomingAllQuestionText(), usqmYesNo) == QDialog::Accepted)
        FCommands.ExecuteHoming(63);
}

// Settings are read once, up front. Every branch runs inside try, so a throwing command is logged
// and the page keeps running.
void TPageProjectWorkFrame::ExecuteAction(TWorkPageAction Action) {
    const TProgramSettings* settings = FControl.ProgramSettings();
    try {
        switch (Action) {
        case wpa_None:
            return;
        case wpa_ShowWork3D:
            // Switching between the two work pages goes through the desktop, which owns the view
            // modes.
            Desktop().SetViewMode(vwmd_ProjectWork3D);
            return;
        case wpa_ShowWork:
            Desktop().SetViewMode(vwmd_ProjectWork);
            return;
        case wpa_Program:
            SetButtonsView(uibw_Program, false);
            return;
        case wpa_Macro:
            SetButtonsView(uibw_Macro, false);
            return;
        case wpa_Homing:
            SetButtonsView(uibw_Homing, false);
            return;
        case wpa_Jog:
            SetButtonsView(uibw_Jog, false);
            return;
        case wpa_Functions:
            SetButtonsView(uibw_Functions, false);
            return;
        case wpa_Back:
            SetButtonsView(uibw_Main, false);
            return;
        case wpa_ShowMDICommands:
            ToggleMDICommands();
            return;
        case wpa_ShowPlasmaScope:
            TogglePlasmaScope();
            return;
        case wpa_Show3DView:
            Toggle3DView();
            return;
        case wpa_CoordinatesMode:
            // Flips between machine and program coordinates. The captions are refreshed at once so
            // the button's text and image follow.
            Desktop().SetCoordinatesMode(Desktop().GetCoordinatesMode() == comdMachine ? comdProgram
                                                                                       : comdMachine);
            UpdateCaptions();
            return;
        case wpa_Analysis:
            FCommands.ExecuteProgramAnalysis();
            return;
        case wpa_FileNew:
        case wpa_FileOpen:
        case wpa_FileSave:
        case wpa_FileSaveAs:
        case wpa_LastFiles:
            // Open, Save As and Last Files receive OwnView(); New and Save do not.
            if (Action == wpa_FileNew)
                Desktop().FileNew();
            else if (Action == wpa_FileOpen)
                Desktop().FileOpen(OwnView());
            else if (Action == wpa_FileSave)
                Desktop().FileSave();
            else if (Action == wpa_FileSaveAs)
                Desktop().FileSaveAs(OwnView());
            else
                Desktop().LastFiles(OwnView());
            // After any file command the column goes back to Main.
            SetButtonsView(uibw_Main, false);
            return;
        case wpa_HomingAll:
            HomingAll();
            return;
        case wpa_DefineToolInSpindle:
            Desktop().DefineToolInSpindle();
            return;
        case wpa_GotoPosition:
            Desktop().GoToPosition();
            return;
        // Actions with no case fall through to the range tests below.
        default:
            break;
        }
        // A macro runs only with settings loaded and only when EvaluateStartMacroRequirements,
        // given the macro's hint with Silent false, returns true. wpa_Macro05 uses entry 4.
        if (Action >= wpa_Macro01 && Action <= wpa_Macro08) {
            if (!settings)
                return;
            const TMacroFiles& m = kMacroFiles[Action - wpa_Macro01];
            if (FCommands.EvaluateStartMacroRequirements(settings->*m.Hint, false))
                FCommands.ExecuteMacro(settings->*m.FileName);
        } else if (Action >= wpa_HomingX && Action <= wpa_HomingC) {
            // The offset becomes a single-bit mask: HomingZ is offset 2, so mask 4.
            FCommands.ExecuteHoming(int8_t(1 << (Action - wpa_HomingX)));
        } else if (Action >= wpa_ZeroX && Action <= wpa_ZeroC) {
            // Axes are numbered from 1 here: ZeroX sets axis 1 and ZeroC axis 6, each to 0.0.
            FCommands.ProgramPositionSet(Action - wpa_ZeroX + 1, 0.0);
        } else if (Action >= wpa_ExternalProgram01 && Action <= wpa_ExternalProgram04) {
            if (!settings)
                return;
            // Without settings nothing runs. The program starts with no working directory
            // argument, shown normally, with the Python folder passed along.
            const TExternalProgramFiles& f = kExternalFiles[Action - wpa_ExternalProgram01];
            // The launcher logs what went wrong.
            ExecuteExternalProgram(settings->*f.FileName, settings->*f.Parameters, QString(), true,
                                   ExternalProgramShowNormal, QLatin1StringView(ExternalProgramPythonFolder));
        }
    } catch (...) {
        // The exception is not rethrown. The warning names the action from kActionNames.
        qCWarning(lcWorkPage).noquote()
            << "Work page:" << kActionNames[Action] << "raised:" << CurrentExceptionText();
    }
}

// ---------------------------------------------------------------------------
// Layout

bool TPageProjectWorkFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A resize of the whole area reruns the full layout, while a resize of RightClient only
    // re-places its contents.
    if (Event->type() == QEvent::Resize) {
        if (Watched == FContainersArea)
            MainAreaClientResize();
        else if (Watched == FContainersAreaRightClient)
            PlaceRightClient();
    } else if (Event->type() == QEvent::ChildAdded && Watched == FContainersAreaRightClient) {
        // The desktop lays the editor or the 3D view over the whole host after adding it.
        QTimer::singleShot(0, this, [this] { PlaceRightClient(); });
    }
    // The event is passed on and never consumed, so the base and the watched widgets still see it.
    return TButtonsPageFrame::eventFilter(Watched, Event);
}

// Before CreatePanels there is no read-out, and nothing is placed. Example: area 1280×700,
// read-out 400 wide, CNC information 420: the left side is 420 and the right is 1280−420−2 = 858
// wide at x 422.
void TPageProjectWorkFrame::MainAreaClientResize() {
    if (!ReadOut())
        return;
    const QSize area = FContainersArea->size();
    // The read-outs' side is as wide as the read-out, or as the CNC information when its
    // plasma parameters make it wider (else the right area would cut them off).
    const int leftWidth = std::max(ReadOut()->width(), FCNCInfoFrame->width());
    // The right area keeps a 2 pixel gap to the read-outs on its left.
    constexpr int gap = 2;
    FContainersAreaClient->setGeometry(0, 0, leftWidth, area.height());
    const int rightWidth = std::max(0, area.width() - leftWidth - gap);
    // setGeometry is clamped to the widget's fixed width, which CreatePanels set, so the width
    // must be updated before the geometry call.
    FContainersAreaRight->setFixedWidth(rightWidth);
    FContainersAreaRight->setGeometry(leftWidth + gap, 0, rightWidth, area.height());
    const int clientHeight = FContainersAreaClient->height();
    // Both control panels, the hidden one too, stand on the bottom edge. With a client height of
    // 700 and a panel 180 high, it goes to y 520.
    for (QWidget* controls :
         {static_cast<QWidget*>(FMainControlsFrame), static_cast<QWidget*>(FJogControlsFrame)})
        controls->move(0, clientHeight - controls->height());
    // QRect::bottom is the last pixel row, so +1 starts just below the read-out. The CNC
    // information ends one pixel above the main controls. With a read-out 300 high and main
    // controls at 520, it takes y 300 with height 219.
    const int infoTop = ReadOut()->geometry().bottom() + 1;
    FCNCInfoFrame->setGeometry(0, infoTop, FCNCInfoFrame->width(),
                               std::max(0, FMainControlsFrame->y() - infoTop - 1));
    // The scene host copies the CNC information's rect, so raising it covers exactly that space.
    if (FGLSceneFrameClient)
        FGLSceneFrameClient->setGeometry(0, FCNCInfoFrame->y(), FCNCInfoFrame->width(),
                                         FCNCInfoFrame->height());
    // The right area's contents follow, since its size may just have changed.
    PlaceRightClient();
}

// Example: RightClient 858×700, messages 60 high, information 40 high. Every other child widget is
// placed at y 60 with width 858 and height 600.
void TPageProjectWorkFrame::PlaceRightClient() {
    // The message strip on top, the information strip at the bottom, whatever the desktop
    // put here (the editor or the 3D view) in between.
    const QRect r = FContainersAreaRightClient->rect();
    const int top = FCNCMessagesFrame->height();
    const int bottom = FBaseInfoFrame->height();
    FCNCMessagesFrame->setGeometry(0, 0, r.width(), top);
    FBaseInfoFrame->setGeometry(0, r.height() - bottom, r.width(), bottom);
    for (QObject* child : FContainersAreaRightClient->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Top-level windows parented here are not laid out.
        if (!w || w == FCNCMessagesFrame || w == FBaseInfoFrame || w->isWindow())
            continue;
        w->setGeometry(0, top, r.width(), std::max(0, r.height() - top - bottom));
    }
}

// ---------------------------------------------------------------------------

TPageProjectWork3DFrame::TPageProjectWork3DFrame(QWidget* Parent, IMachineControl& Control,
                                                 IDesktopManager& Desktop)
    : TPageProjectWorkFrame(wpk_Work3D, Parent, Control, Desktop) {}

// The plasma kind adds the plot, the compact read-out and the scene host, all chosen in
// CreateActions and CreatePanels.
TPageProjectWorkPlasmaFrame::TPageProjectWorkPlasmaFrame(QWidget* Parent, IMachineControl& Control,
                                                         IDesktopManager& Desktop)
    : TPageProjectWorkFrame(wpk_WorkPlasma, Parent, Control, Desktop) {}
