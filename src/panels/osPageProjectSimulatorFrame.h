#pragma once
// The simulator page: the operator checks the loaded program without the machine. The
// read-out at the top left with the program editor under it, the message strip, the
// 3D view and the playback bar on the right, the information strip at the bottom and
// the page column with the MAIN and PROGRAM views. The desktop moves its editor into
// ContainersAreaClient and its 3D view into ContainersAreaRight when it shows the page.
//
// The columns, their titles, the captions and the enabling are pure functions of small
// records (below); the page reads the record each refresh and applies it.

#include "osButtonsPageFrame.h"
#include "osCNCInterpolatorTypes.h"
#include "osDesktopTypes.h"
#include "osKavroDataMonitorReadings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class IDesktopManager;
class IMachineControl;
class QLabel;
class TAggButtonAction;
class TBaseInfoFrame;
class TCNCMessagesFrame;
class TDROFrame;
class TSimulatorControlsFrame;

enum TSimulatorButtonsView : uint8_t { sibw_None, sibw_Main, sibw_Program };

enum TSimulatorPageAction : uint8_t {
    spa_None,
    // Main.
    spa_Program,
    spa_ShowWork,
    spa_ShowWork3D,
    spa_AnalysisMT,
    spa_AnalysisRT,
    spa_AnalysisRF,
    spa_AnalysisRV,
    spa_AnalysisRZ,
    spa_Back,
    // Simulator.
    spa_StartFromLine,
    spa_PlaceAndPauseToLine,
    // Program.
    spa_FileNew,
    spa_FileOpen,
    spa_FileSave,
    spa_FileSaveAs,
    spa_LastFiles,
};
inline constexpr int SimulatorPageActionCount = spa_LastFiles + 1;

// One place of a column: an action (spa_None: a gap), its icon and the sub-view mark.
struct TSimulatorPageButton {
    TSimulatorPageAction Action = spa_None;
    const char* Image = "";
    bool SubView = false;
};
inline constexpr int SimulatorPageSlotCount = 10;
using TSimulatorPageButtons = std::array<TSimulatorPageButton, SimulatorPageSlotCount>;

TSimulatorPageButtons SimulatorPageViewButtons(TSimulatorButtonsView View);
// "MAIN", "-> " and "PROGRAM" (the words translated), empty for none.
QString SimulatorPageViewTitle(TSimulatorButtonsView View);
// The caption as the button shows it, translated ("&&" shown as one "&").
QString SimulatorPageActionCaption(TSimulatorPageAction Action);
// The tool-path mode of an analysis action.
TToolPathMode SimulatorPageAnalysisMode(TSimulatorPageAction Action);

// Everything the enabling reads, taken at once.
struct TSimulatorPageState {
    bool InCompiling = false;
    bool InRun = false;
    bool EditorEmpty = true;
    bool CanExecuteProgramAnalysis = true;
    TStateMachine MachineState = smDisconnected;
    bool Compiled = false;
    bool HasData = false;
    // The caret's line of the active editor produced samples.
    bool CaretLineHasSamples = false;
    bool CanFileNew = false;
    bool CanFileOpen = false;
    bool CanFileSave = false;
    bool CanFileSaveAs = false;
    bool CanLastFiles = false;
};
bool SimulatorPageActionEnabled(TSimulatorPageAction Action, const TSimulatorPageState& S);

// What the buttons call. The page binds them to the machine control and its simulator;
// tests replace them to see the calls.
struct TSimulatorPageCommands {
    std::function<void(TToolPathMode Mode)> SetToolPathMode;
    std::function<bool()> ExecuteProgramAnalysis;
    std::function<void(int32_t Line)> PlaceAndPauseToLine;
    std::function<void()> Continue;
};
TSimulatorPageCommands ControlSimulatorPageCommands(IMachineControl& Control);

class TPageProjectSimulatorFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    TPageProjectSimulatorFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageProjectSimulatorFrame() override;

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TAggButtonAction* Action(TSimulatorPageAction Action) const;
    // What a tap on the action's button does.
    void ExecuteAction(TSimulatorPageAction Action);
    TSimulatorPageState CurrentState() const;
    TSimulatorPageCommands& Commands() { return FCommands; }
    // Tests read their own state through this instead of the machine control.
    std::function<TSimulatorPageState()> OnReadState;

    // The layout rule; also run on every resize.
    void MainAreaClientResize();

    // clang-format off
    QWidget* ContainersArea() const { return FContainersArea; }
    QWidget* ContainersAreaClient() const { return FContainersAreaClient; }
    QWidget* ContainersAreaClientTop() const { return FContainersAreaClientTop; }
    QWidget* ContainersAreaRight() const { return FContainersAreaRight; }
    QWidget* ContainersAreaRightBottom() const { return FContainersAreaRightBottom; }
    QWidget* ContainersAreaBottom() const { return FContainersAreaBottom; }
    QWidget* TitlePanel() const { return FTitlePanel; }
    TBaseInfoFrame* BaseInfoFrame() const { return FBaseInfoFrame; }
    TCNCMessagesFrame* CNCMessagesFrame() const { return FCNCMessagesFrame; }
    TDROFrame* DROFrame() const { return FDROFrame; }
    TSimulatorControlsFrame* SimulatorControlsFrame() const { return FSimulatorControlsFrame; }
    // clang-format on

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    QString ButtonsViewTitle(int View) const override;
    void UpdateActions() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateRegions();
    void CreatePanels();
    void Retranslate() override;
    void UpdateCaptions();
    // What the desktop put into the two hosts, placed around the page's own frames.
    void PlaceHosted();
    int32_t CaretLine() const;

    IMachineControl& FControl;
    TSimulatorPageCommands FCommands;
    std::array<TAggButtonAction*, SimulatorPageActionCount> FActions{};

    QWidget* FContainersArea = nullptr;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaClientTop = nullptr;
    QWidget* FContainersAreaRight = nullptr;
    QWidget* FContainersAreaRightBottom = nullptr;
    QWidget* FContainersAreaBottom = nullptr;
    QWidget* FTitlePanel = nullptr;

    TBaseInfoFrame* FBaseInfoFrame = nullptr;
    TCNCMessagesFrame* FCNCMessagesFrame = nullptr;
    TDROFrame* FDROFrame = nullptr;
    TSimulatorControlsFrame* FSimulatorControlsFrame = nullptr;
};
