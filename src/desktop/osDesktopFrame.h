#pragma once
// The desktop shell: the one frame that fills the main window. It owns the main menu,
// the pages, the one program editor and the one 3D view that move between pages, the
// busy view shown while compiling, and the 50 ms screen refresh. It is the
// IDesktopManager of what it makes, handed to them in their constructors.
//
// Pages come from a registry of views: a view with no page registered cannot be entered
// (its home button stays unbound, so the home page hides it). The home page is always
// there; the other pages register themselves through RegisterDesktopView before the
// frame is created.

#include "osCNCTypes.h"
#include "osDesktopActions.h"
#include "osDesktopInputHold.h"
#include "osDesktopTypes.h"
#include "osIDesktopManager.h"
#include "osIMemento.h"
#include "osProgramSettingsTypes.h"
#include "osProjectManagerTypes.h"
#include "osSettingsTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class IMachineControl;
class IUpdateManager;
class QTimer;
class TCarouselView;
class TGCodeEditorFrame;
class TGLSceneControlsFrame;
class TGLSceneFrame;
class TGLSceneMenuFrame;
class TPlasmaInfoFrame;
class TPageHomeFrame;
class TMainMenuFrame;
class TDesktopSceneFeed;
class TScan3DSceneView;
struct TGLSceneFrameInitPendingStates;
struct TMachineStatus;
enum TStateMachine : uint8_t;

// How the desktop treats the page of one view.
struct TDesktopViewPage {
    // Makes the page, a frame implementing IUpdateFrame, as a child of Parent (the
    // desktop's client area), over the machine control and the desktop that shows it.
    // Unset: the view has no page.
    std::function<QWidget*(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop)> Create;
    // Freed when the view is left (its edits are lost); else only hidden.
    bool FreeOnLeave = false;
    // Object names of the page's panels that take the editor and the 3D view; empty
    // when the page does not show them.
    QString EditorHost;
    QString GLSceneHost;
    // The editor leaves before the page hides (else after).
    bool EditorLeavesFirst = true;
    // The 3D view goes back to the home preview when the page is left (always for a
    // freed page that hosts it, so that it never goes with the page).
    bool GLSceneLeavesWithPage = false;
    // The 3D camera is remembered for this view while the program runs.
    bool OwnCamera = false;
    // Without a camera of its own yet, the view frames the loaded program's tool path (the
    // whole scene while there is none); else it frames the whole scene.
    bool FramesProgram = false;
    // UpdateTheme on every entry; else only when the page was created.
    bool ThemeOnEveryEntry = false;
    // Before the page shows (Created on its first entry) and after it shows.
    std::function<void(QWidget* Page, bool Created)> OnEnter;
    std::function<void(QWidget* Page)> OnShown;
};

// The registry the desktop reads when it is created. vwmd_Home is the desktop's own and
// cannot be registered here.
void RegisterDesktopView(TViewMode View, TDesktopViewPage Page);
void UnregisterDesktopView(TViewMode View);
const TDesktopViewPage* RegisteredDesktopView(TViewMode View);

// The central manager's own steps that the desktop runs and the machine control does not
// offer: whoever starts the manager (the program's entry) sets them. An unset step is
// skipped.
struct TDesktopManagerSteps {
    // The desktop goes, its 3D view and editor still there: the machine cycle stops, the
    // board settings are saved and the board is let go.
    std::function<void()> DetachActivities;
    // A compilation was cleared: the job time counts from nothing again.
    std::function<void()> ResetExecutionTime;
};
void SetDesktopManagerSteps(TDesktopManagerSteps Steps);

// Makes the UI style designer's window over the desktop (Parent, its owner); the
// configuration screens install it, the switch "/suisd" shows it. Unset: the switch shows
// nothing.
void SetUIStyleDesignerFactory(std::function<QWidget*(QWidget* Parent, IDesktopManager& Desktop)> Factory);
// The go-to-position dialog, which lives with the panels: shows it modally over Parent
// with Values (in the current units) and answers true after the board took the go-to, with
// Values then holding what the dialog showed. The panels' registration installs it; unset,
// the desktop's go-to does nothing.
using TGoToPositionDialog =
    std::function<bool(QWidget* Parent, IMachineControl& Control, TGoToPositionValues& Values)>;
void SetGoToPositionDialog(TGoToPositionDialog Dialog);
const TDesktopManagerSteps& DesktopManagerSteps();

// The start page of the program settings as a view: the plasma work page only with the
// torch's height control (PTorchEnabled 1, PTorchHeightControlMode 2), else home. A
// start view without a page leaves the desktop on the home view.
TViewMode StartPageView(TPageAtControlSoftwareOpening Page, int32_t PTorchEnabled,
                        int32_t PTorchHeightControlMode);

// The plasma overlay shows while connected, with the torch enabled, for a plasma tool of
// the tools library in the spindle.
bool PlasmaInfoVisible(TStateMachine State, int32_t PTorchEnabled, int32_t ToolInSpindle,
                       const TNGCTools& Tools);

// What the enabling of the file commands reads, taken at one moment.
struct TFileCommandsState {
    bool InRun = false; // a job or motion is active
    bool InCompiling = false;
    bool Modified = false;    // the project's text differs from its file
    bool HasFileName = false; // the project was saved or loaded
    bool CanEdit = false;     // protected feature 7 at the current access level
    int32_t RecentFiles = 0;  // entries of the recent-files list
};

// The Can... answers of the file commands. SaveAs is the rule alone: the desktop
// also needs a save page to offer it.
struct TFileCommandsEnabled {
    bool New = false;
    bool Open = false;
    bool Save = false;
    bool SaveAs = false;
    bool LastFiles = false;
};
TFileCommandsEnabled FileCommandsEnabled(const TFileCommandsState& State);

// One tick's check for an outside change of the loaded program file: whether to clear
// the project's flag and which message the desktop posts itself. "Ready" is idle or
// disconnected; an "if ready" setting drops a change seen while busy, a "when ready"
// one keeps the flag until the machine is ready.
enum TChangedFileMessage : uint8_t { cfmNone, cfmAsk, cfmReload };
struct TChangedFileStep {
    bool ClearFlag = false;
    TChangedFileMessage Post = cfmNone;
};
TChangedFileStep CheckChangedFile(bool Enabled, TCheckChangedFileAction Action, bool Changed,
                                  TStateMachine State);

// The error dialogs of a program file that could not be loaded or saved.
void ShowProjectFileNotLoaded(const QString& FileName);
void ShowProjectFileNotSaved(const QString& FileName, const QString& Reason = QString());

class TDesktopFrame : public QWidget, public IDesktopManager, public IDesktopActionsHost {
    Q_OBJECT
public:
    // Creation steps in order; the refresh timer stays off until OnShow. Control is the
    // machine the desktop shows and commands; it outlives the frame.
    explicit TDesktopFrame(IMachineControl& Control, QWidget* AParent = nullptr);
    // Stops the refresh, lets go of the manager's events and detaches the manager's
    // activities (without saving the other files).
    ~TDesktopFrame() override;

    // The first show: machine model, the home view and the start page, the saved 3D
    // states, the refresh timer, the start-up program and the automatic connection.
    void OnShow();
    // The "desktop" section of the settings file under Memento (the file's root).
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToMemento(const IMementoPtr& Memento);

    // One refresh tick: board data first, then the frames of the current view.
    void RefreshScreen() override;
    // Re-reads the access level and reconfigures every frame, then refreshes.
    void UpdateFramesConfiguration() override;
    void UpdateFramesTheme();

    // ---- IDesktopManager ----
    void ChangeLanguage(const QString& Language) override;
    void ApplyMessages(TMessagesManager& Messages) override;
    void ApplyNGCParameters(TNGCParameters& Parameters) override;
    void ApplyNGCTools(TNGCTools& Tools) override;
    void ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                 const QString& ToolChangeMacro) override;
    void ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager& Messages) override;
    void CheckForUpdates() override;
    bool DisconnectBoard() override;
    void FileNew() override;
    void FileOpen(TViewMode ReturnView) override;
    bool FileSave() override;
    void FileSaveAs(TViewMode ReturnView) override;
    void LastFiles(TViewMode View) override;
    bool CanFileNew() override;
    bool CanFileOpen() override;
    bool CanFileSave() override;
    bool CanFileSaveAs() override;
    bool CanLastFiles() override;
    int GetCompileErrorLine() const override { return FCompileErrorLine; }
    QString GetCompileMessage() const override { return FCompileMessage; }
    TCoordinatesMode GetCoordinatesMode() const override { return FCoordinatesMode; }
    bool GetHasUpdate() const override;
    TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const override;
    bool ScanStart() override;
    bool ScanStop() override;
    TUIStyleMode GetStyleMode() const override;
    TViewMode GetViewModeStack() const override { return FViewModeStack; }
    bool ProjectFileLoad(const QString& FileName, bool Repaint) override;
    void ProjectNew() override;
    bool ProjectFileSave(const QString& FileName) override;
    void SetCoordinatesMode(TCoordinatesMode Value) override { FCoordinatesMode = Value; }
    void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent Value) override;
    void SetStyleMode(TUIStyleMode Value) override;
    void SetViewMode(TViewMode Value) override;
    void DefineToolInSpindle() override;
    void GoToPosition() override;
    // What the next go-to opening starts from.
    const TGoToPositionValues& GoToPositionValues() const { return FGoToPosition; }

    // ---- what the frame holds ----
    IMachineControl& Control() const { return FControl; }
    TViewMode ViewMode() const { return FViewMode; }
    // The page of View; null when it was never made or was freed.
    QWidget* Page(TViewMode View) const;
    // Whether View has a page to show.
    bool HasPage(TViewMode View) const;
    QWidget* MainAreaTop() const { return FMainAreaTop; }
    QWidget* MainAreaClient() const { return FMainAreaClient; }
    TMainMenuFrame* MainMenuFrame() const { return FMainMenuFrame; }
    TPageHomeFrame* PageHomeFrame() const { return FPageHomeFrame; }
    TDesktopActions* Actions() const { return FActions.get(); }
    TDesktopSceneFeed* SceneFeed() const { return FSceneFeed.get(); }
    TGCodeEditorFrame* GCodeEditorFrame() const override { return FGCodeEditorFrame; }
    TGLSceneFrame* GLSceneFrame() const override { return FGLSceneFrame; }
    TGLSceneMenuFrame* GLSceneMenuFrame() const { return FGLSceneMenuFrame; }
    TGLSceneControlsFrame* GLSceneControlsFrame() const { return FGLSceneControlsFrame; }
    TPlasmaInfoFrame* PlasmaInfoFrame() const { return FPlasmaInfoFrame; }
    TCarouselView* CarouselView() const { return FCarouselView.get(); }
    // The operator's input to the desktop is held back (a program being opened or compiled).
    bool InputHeld() const { return FInputHold && FInputHold->Holding(); }
    QTimer* UpdateTimer() const { return FUpdateTimer; }
    const TGLSceneFrameInitPendingStates& InitPendingStates() const { return *FInitPendingStates; }
    // The saved camera of View (Active false when none was saved).
    TGLSceneCameraViewInfo CameraViewInfo(TViewMode View) const;
    // Set by the automatic connection; the connect command takes and clears it.
    bool TakeFastMode() override;
    void ArmUpdateCheck() override;
    IUpdateManager* UpdateManager() const override { return FUpdateManager.get(); }
    bool CanEdit() const override { return FCanEdit; }
    // The 3D view's kinematics, look and limits from the settings.
    void UpdateMachineConfiguration() override;
    bool UpdateTimerEnabled() const override;
    void SetUpdateTimerEnabled(bool Value) override;
    // The home button of the main menu asks the go-home query.
    QObject* GoToMainHomeQuerySender() const override;
    QWidget* ModalParent() const override { return window(); }
    // Writes "zelvanecnc1.xml" through the main form's writer (set by the main form);
    // FileName tells which file. False without a writer or when the write failed.
    bool WriteProgramSettingsFile(QString& FileName) override;
    std::function<bool(QString& FileName)> ProgramSettingsWriter;
    // The designer window of "/suisd"; null without the switch.
    QWidget* UIStyleDesigner() const { return FUIStyleDesigner; }
    // Ticks of RefreshScreen since creation (tests and the bench).
    int64_t RefreshCount() const { return FRefreshCount; }
    // For the refresh log of tests: called with the name of each step as it runs.
    std::function<void(const char* Step)> OnRefreshStep;

    // Whether the operator lets the current command drop the unsaved edits: asks when
    // the program is modified. True cancels the command; a "Yes" whose save fails
    // cancels too, after its error dialog, so the editor keeps its text.
    bool AbortForUnsavedChanges();
    // What the file commands' enabling reads now.
    TFileCommandsState FileCommandsState() const;

    // The board connection's state handler; any thread.
    void ConnectionStateChange(TConnectionState State);
    // The connect button of the home page from the manager's connection state.
    void ShowConnectionState();
    // The customize folder's icons over the built-in ones of the same name.
    void LoadCustomIcons();

protected:
    // FrameMouseWheel.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWidget> FUIStyleDesigner;
    // The messages the frame posts to itself, in posting order.
    void PostConnect();
    void PostOpenStartupProject();
    void PostConnectionState();
    void OpenStartupProject();

    void CreateGLScene();
    // The 3D view's menu and plasma overlay keep their corners when the view resizes.
    void PlaceGLSceneOverlays();
    void HookManagerEvents();
    void UnhookManagerEvents();
    void CompileBegin(TCompileMode Mode);
    void CompileEnd(TCompileMode Mode);
    void CompileClear();
    void CompileMessage(int32_t Line, int32_t Code, const QString& Msg);
    // The 3D scan: made with the 3D view's scan objects; while it calculates, the desktop
    // takes no input and the 3D view stands still behind the busy view.
    // Lends the machine control's scan job the 3D view, and takes it back.
    void AttachScan3DView();
    void DetachScan3DView();
    void Scan3DCalculateBegin();
    void Scan3DCalculateEnd();
    void Scan3DCalculateMessage(const QString& Msg);
    void SetCompileMessage(int Line, const QString& Msg);
    // The busy view may show ("/hcv" hides it); for a compilation, only one the operator
    // asked for: a client's compiles without it.
    bool BusyViewAllowed() const;
    bool CompileBusyViewAllowed() const;
    void SetWorkExtentsNone();

    // View switching.
    void LeaveView(TViewMode Old);
    void EnterView(TViewMode View);
    void EnterHome();
    void BindHomeButtons();
    void RestoreCamera(TViewMode View);
    // The initial view's zoom to fit for View, at the 3D view's present size.
    void ZoomToInitialView(TViewMode View);
    // The first tool path of a program just opened or begun: the view showing 3D frames it,
    // the others frame it when next shown. Later paths (a new analysis, START, an MDI line)
    // leave the camera where the operator put it.
    void FrameNewToolPath();
    void MoveGLSceneTo(QWidget* Host);
    // Starts the refresh (Refresh) and the 3D view's cycle (Scene) in one phase, so that
    // they wake the thread once per tick; a timer already running is restarted with them.
    void StartTicks(bool Refresh, bool Scene);
    void MoveGLSceneHome();
    QWidget* HostOf(QWidget* Page, const QString& Name) const;
    QWidget* HomePreviewArea() const;
    const TDesktopViewPage* ViewPage(TViewMode View) const;
    void RefreshPlasmaInfo(const TMachineStatus& Status);
    // Refresh step 4: the loaded program changed on disk.
    void CheckProjectChangedExternally(TStateMachine State);
    void PostProjectChangedAsk();
    void PostProjectChangedReload();
    void ProjectChangedAsk();
    void ProjectChangedReload();
    // True when a compilation runs: the handler is run again a little later.
    bool PostponedWhileCompiling(void (TDesktopFrame::*Handler)());
    static constexpr int ProjectChangedRetryMs = 50;
    // The period of the background update check while "auto_update_check" is on.
    static constexpr uint32_t AutoUpdateCheckIntervalMs = 180000;
    void Step(const char* Name);

    static constexpr int ViewCount = int(vwmd_SettingsVM) + 1;

    IMachineControl& FControl;
    QWidget* FMainAreaTop = nullptr;
    QWidget* FMainAreaClient = nullptr;
    QTimer* FUpdateTimer = nullptr;
    TMainMenuFrame* FMainMenuFrame = nullptr;
    TPageHomeFrame* FPageHomeFrame = nullptr;
    TGCodeEditorFrame* FGCodeEditorFrame = nullptr;
    TGLSceneFrame* FGLSceneFrame = nullptr;
    TGLSceneControlsFrame* FGLSceneControlsFrame = nullptr;
    TGLSceneMenuFrame* FGLSceneMenuFrame = nullptr;
    TPlasmaInfoFrame* FPlasmaInfoFrame = nullptr;
    std::unique_ptr<TCarouselView> FCarouselView;
    std::unique_ptr<TDesktopInputHold> FInputHold;
    std::unique_ptr<IUpdateManager> FUpdateManager;
    std::unique_ptr<TDesktopActions> FActions;
    std::unique_ptr<TDesktopSceneFeed> FSceneFeed;
    // The 3D view as the scan job draws into it.
    std::unique_ptr<TScan3DSceneView> FScan3DView;
    std::unique_ptr<TGLSceneFrameInitPendingStates> FInitPendingStates;

    std::array<TDesktopViewPage, ViewCount> FViews;
    std::array<QPointer<QWidget>, ViewCount> FPages;
    std::array<TGLSceneCameraViewInfo, ViewCount> FCameraViewInfo{};
    // The next tool path is a newly opened program's.
    bool FFrameNextToolPath = true;

    bool FCanEdit = false;
    int FCompileErrorLine = 0;
    QString FCompileMessage;
    TCoordinatesMode FCoordinatesMode = comdProgram;
    bool FFastMode = false;
    bool FInProjectChangedExternallyAsk = false;
    bool FHomeButtonsBound = false;
    bool FShown = false;
    bool FDestroying = false;
    QString FProjectToOpenAtStartup;
    TViewMode FViewMode = vwmd_None;
    TViewMode FViewModeStack = vwmd_Home;
    TGoToPositionValues FGoToPosition;
    int64_t FRefreshCount = 0;
};
