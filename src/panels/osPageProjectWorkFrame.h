#pragma once
// The work pages: where the operator runs the machine. Read-outs, CNC information and the
// main controls (or the jog panel) on the left, the program editor (plain page) or the 3D
// view (3D page) on the right with the message strip above and the MDI panel below on
// demand, and the page column of six button views on the right edge. Both pages share one
// class; the 3D page differs only in its first MAIN button and the view the file pages
// return to.
//
// The button views and the enabling are pure functions of small records (below), so that
// they are tested without widgets; the page reads the records each refresh and applies them.

#include "osAvailableFeatures.h"
#include "osButtonsPageFrame.h"
#include "osCNCInterpolatorTypes.h"
#include "osDesktopTypes.h"
#include "osUnitsTypes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class IDesktopManager;
class IMachineControl;
class QWidget;
class TAggButtonAction;
class TBaseInfoFrame;
class TCNCInfoFrame;
class TCNCMessagesFrame;
class TDROCompactFrame;
class TDROFrame;
class TJogControlsFrame;
class TMainControlsFrame;
class TMDICommandsFrame;
class TPlasmaPlotFrame;
class TProgramSettings;
class TScan3DMainControlsFrame;

// The button views of the work pages' column.
enum TUIButtonsView : uint8_t {
    uibw_None,
    uibw_Main,
    uibw_Program,
    uibw_Macro,
    uibw_Homing,
    uibw_Jog,
    uibw_Functions
};

// The plain work page (editor on the right), the 3D work page (3D view on the right), the
// plasma work page (editor on the right, the 3D view over the CNC information on demand) or
// the scan page (scan controls on the right, the 3D view over the CNC information on demand).
enum TWorkPageKind : uint8_t { wpk_Work, wpk_Work3D, wpk_WorkPlasma, wpk_Scan3D };

// The actions of the work pages, grouped by category (see WorkPageActionCategory).
enum TWorkPageAction : uint8_t {
    wpa_None,
    // Main.
    wpa_Analysis,
    wpa_Back,
    wpa_CoordinatesMode,
    wpa_Functions,
    wpa_Homing,
    wpa_Jog,
    wpa_Macro,
    wpa_Program,
    wpa_ShowMDICommands,
    wpa_ShowWork3D,      // plain page only
    wpa_ShowWork,        // 3D page only
    wpa_ShowPlasmaScope, // plasma page only
    wpa_Show3DView,      // plasma and scan pages: the 3D view over the CNC information
    // Program.
    wpa_FileNew,
    wpa_FileOpen,
    wpa_FileSave,
    wpa_FileSaveAs,
    wpa_LastFiles,
    // Macro.
    wpa_Macro01,
    wpa_Macro02,
    wpa_Macro03,
    wpa_Macro04,
    wpa_Macro05,
    wpa_Macro06,
    wpa_Macro07,
    wpa_Macro08,
    // Homing.
    wpa_HomingX,
    wpa_HomingY,
    wpa_HomingZ,
    wpa_HomingA,
    wpa_HomingB,
    wpa_HomingC,
    wpa_HomingAll,
    // Jog.
    wpa_ZeroX,
    wpa_ZeroY,
    wpa_ZeroZ,
    wpa_ZeroA,
    wpa_ZeroB,
    wpa_ZeroC,
    // Functions.
    wpa_DefineToolInSpindle,
    wpa_GotoPosition,
    wpa_ExternalProgram01,
    wpa_ExternalProgram02,
    wpa_ExternalProgram03,
    wpa_ExternalProgram04,
};
inline constexpr int WorkPageActionCount = wpa_ExternalProgram04 + 1;

enum TWorkPageActionCategory : uint8_t {
    wpac_Main,
    wpac_Program,
    wpac_Macro,
    wpac_Homing,
    wpac_Jog,
    wpac_Functions
};
TWorkPageActionCategory WorkPageActionCategory(TWorkPageAction Action);

// What of the program settings shapes the columns and their fallback.
struct TWorkPageSettings {
    std::array<bool, 8> MacroVisible{};
    std::array<QString, 8> MacroHint;
    std::array<bool, 4> ExternalProgramVisible{};
    std::array<QString, 4> ExternalProgramHint;
    // A THomingButtonType; any other value leaves the MAIN view's homing slot empty.
    int HomingButtonType = 0;
    bool HomingButtonVisible = false;
    bool EnableJogWithKeyboard = false;
};
TWorkPageSettings WorkPageSettingsFrom(const TProgramSettings& Settings);

// One slot of a column: an action (wpa_None for the inert blank button), its image, the
// sub-view corner mark, and for macros and external programs the caption from the hint.
struct TWorkPageButton {
    TWorkPageAction Action = wpa_None;
    const char* Image = "";
    bool SubView = false;
    QString Caption; // empty: the action's own caption
};
inline constexpr int WorkPageSlotCount = 10;
using TWorkPageButtons = std::array<TWorkPageButton, WorkPageSlotCount>;

// The ten slots of View (all blank for uibw_None).
TWorkPageButtons WorkPageViewButtons(TUIButtonsView View, TWorkPageKind Kind,
                                     const TWorkPageSettings& Settings);

// The view to show instead of View when it has lost its reason (MACRO without a visible
// macro, HOMING without the button or without a homing axis, JOG without keyboard jog);
// View itself otherwise.
TUIButtonsView WorkPageFallbackView(TUIButtonsView View, const TWorkPageSettings& Settings,
                                    int HomingEnabledMask);

// Everything the update handlers read, taken once per refresh.
struct TWorkPageState {
    bool InCompiling = false;
    bool InRun = false;
    bool EditorEmpty = true;
    bool CanExecuteProgramAnalysis = true;
    TUserControlMode UserControlMode = ucmdMachine;
    TStateMachine State = smDisconnected;
    // The machine cycle's AxesHomingEnabledMask.
    int HomingEnabledMask = 0;
    TCNCAvailableFeatures Features;
    // The desktop's file commands.
    bool CanFileNew = false;
    bool CanFileOpen = false;
    bool CanFileSave = false;
    bool CanFileSaveAs = false;
    bool CanLastFiles = false;
    // The board has a plasma torch with automatic height control.
    bool CanPlasmaControls = false;
};

struct TWorkPageActionDisplay {
    bool Enabled = false;
    bool HideContents = false;
    // The action keeps what it shows (the plasma page's scope and 3D buttons while compiling).
    bool Keep = false;
    bool operator==(const TWorkPageActionDisplay&) const = default;
};
TWorkPageActionDisplay WorkPageActionRule(TWorkPageAction Action, const TWorkPageState& State,
                                          const TWorkPageSettings& Settings);

// The English caption of an action (translated where it is set); empty for the macros and
// external programs, whose captions are their hints.
// PlotVisible and Scene3DInFront give the plasma page's "SHOW" or "HIDE".
QString WorkPageActionCaption(TWorkPageAction Action, bool MDIVisible, TCoordinatesMode Mode,
                              bool PlotVisible = false, bool Scene3DInFront = false);
// What the plasma page's analysis caption adds for the tool-path mode: " MT" ... " RZ".
QString WorkPageToolPathSuffix(TToolPathMode Mode);
// The column title: "MAIN", "-> " and the view's word, or empty (the word translated).
QString WorkPageViewTitle(TUIButtonsView View);
// The HTML of the homing-all question.
QString WorkPageHomingAllQuestionText();

// What the buttons call on the machine. The page binds them to its machine control; tests
// replace them to see the calls.
struct TWorkPageCommands {
    std::function<bool(int8_t AxesMask)> ExecuteHoming;
    std::function<bool(int AxisID, double Value)> ProgramPositionSet;
    std::function<bool()> ExecuteProgramAnalysis;
    std::function<bool(const QString& Info, bool Silent)> EvaluateStartMacroRequirements;
    std::function<bool(const QString& FileName)> ExecuteMacro;
};
TWorkPageCommands ControlWorkPageCommands(IMachineControl& Control);

class TPageProjectWorkFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    // Height of the MDI area under the editor, and of the plasma page's scope there.
    static constexpr int MDIAreaHeight = 239;
    static constexpr int PlotAreaHeight = 600;

    TPageProjectWorkFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageProjectWorkFrame() override;

    // ---- IUpdateFrame ----
    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TWorkPageKind Kind() const { return FKind; }
    // The view the file pages return to.
    TViewMode OwnView() const {
        return FKind == wpk_Work3D       ? vwmd_ProjectWork3D
               : FKind == wpk_WorkPlasma ? vwmd_ProjectWorkPlasma
               : FKind == wpk_Scan3D     ? vwmd_ProjectScan3D
                                         : vwmd_ProjectWork;
    }
    // Null for the action the page does not have (ShowWork3D on the 3D page, ShowWork on
    // the plain one).
    TAggButtonAction* Action(TWorkPageAction Action) const;
    // Runs the action's execute handler (as a tap on its button does).
    void ExecuteAction(TWorkPageAction Action);
    // The state record of this refresh.
    TWorkPageState CurrentState() const;
    TWorkPageCommands& Commands() { return FCommands; }

    void UpdateActions() override;
    void UpdateCaptions();
    void UpdateCoordinatesModeImage();
    // The resize rule: the right area beside the read-out, the controls at the bottom
    // left, the CNC information between.
    void MainAreaClientResize();
    // The strips of the right area around what the desktop put there.
    void PlaceRightClient();
    bool MDIVisible() const;
    // The plasma page: the scope in the bottom area, the 3D view over the CNC information.
    bool PlotVisible() const;
    bool Scene3DInFront() const;
    bool CanPlasmaControls() const { return FCanPlasmaControls; }

    // ---- regions ----
    QWidget* ContainersArea() const { return FContainersArea; }
    QWidget* ContainersAreaClient() const { return FContainersAreaClient; }
    QWidget* ContainersAreaRight() const { return FContainersAreaRight; }
    QWidget* ContainersAreaRightClient() const { return FContainersAreaRightClient; }
    QWidget* ContainersAreaRightBottom() const { return FContainersAreaRightBottom; }

    // ---- child panels ----
    TBaseInfoFrame* BaseInfoFrame() const { return FBaseInfoFrame; }
    TCNCInfoFrame* CNCInfoFrame() const { return FCNCInfoFrame; }
    TCNCMessagesFrame* CNCMessagesFrame() const { return FCNCMessagesFrame; }
    // The read-out: the DRO frame, or on the plasma page the compact one (the other null).
    TDROFrame* DROFrame() const { return FDROFrame; }
    TDROCompactFrame* DROCompactFrame() const { return FDROCompactFrame; }
    QWidget* ReadOut() const;
    TJogControlsFrame* JogControlsFrame() const { return FJogControlsFrame; }
    TMainControlsFrame* MainControlsFrame() const { return FMainControlsFrame; }
    TMDICommandsFrame* MDICommandsFrame() const { return FMDICommandsFrame; }
    // The place of the 3D view (pages that lay it over the CNC information); its Tag is 1
    // while it lies in front.
    QWidget* GLSceneFrameClient() const { return FGLSceneFrameClient; }
    TPlasmaPlotFrame* PlasmaPlotFrame() const { return FPlasmaPlotFrame; }
    // The scan page's controls (null on the other pages).
    TScan3DMainControlsFrame* Scan3DMainControlsFrame() const { return FScan3DMainControlsFrame; }

protected:
    TPageProjectWorkFrame(TWorkPageKind Kind, QWidget* Parent, IMachineControl& Control,
                          IDesktopManager& Desktop);

    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void ButtonsViewChanged(int View) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateRegions();
    void CreatePanels();
    void Retranslate() override;
    void UpdateCategory(TWorkPageActionCategory Category, const TWorkPageState& State,
                        const TWorkPageSettings& Settings);
    void ToggleMDICommands();
    void TogglePlasmaScope();
    void Toggle3DView();
    void HomingAll();
    TWorkPageSettings Settings() const;
    // The page's own child panels, in creation order.
    std::vector<QWidget*> Panels() const;

    IMachineControl& FControl;
    TWorkPageKind FKind;
    TWorkPageCommands FCommands;
    std::array<TAggButtonAction*, WorkPageActionCount> FActions{};

    QWidget* FContainersArea = nullptr;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    QWidget* FContainersAreaRightClient = nullptr;
    QWidget* FContainersAreaRightBottom = nullptr;

    TBaseInfoFrame* FBaseInfoFrame = nullptr;
    TCNCInfoFrame* FCNCInfoFrame = nullptr;
    TCNCMessagesFrame* FCNCMessagesFrame = nullptr;
    TDROFrame* FDROFrame = nullptr;
    TDROCompactFrame* FDROCompactFrame = nullptr;
    TJogControlsFrame* FJogControlsFrame = nullptr;
    TMainControlsFrame* FMainControlsFrame = nullptr;
    TMDICommandsFrame* FMDICommandsFrame = nullptr;
    QWidget* FGLSceneFrameClient = nullptr;
    TPlasmaPlotFrame* FPlasmaPlotFrame = nullptr;
    TScan3DMainControlsFrame* FScan3DMainControlsFrame = nullptr;
    bool FCanPlasmaControls = false;
};

// The 3D work page: the same page with the 3D view on the right.
class TPageProjectWork3DFrame : public TPageProjectWorkFrame {
    Q_OBJECT
public:
    TPageProjectWork3DFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
};

// The plasma work page: the page with the plasma panels (the CNC information's plasma
// parameters, the scope under the editor) and the 3D view over the CNC information.
class TPageProjectWorkPlasmaFrame : public TPageProjectWorkFrame {
    Q_OBJECT
public:
    TPageProjectWorkPlasmaFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
};
