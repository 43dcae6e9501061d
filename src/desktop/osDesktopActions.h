#pragma once
// The desktop's commands: the actions that the home page's tiles, the main menu's home
// button and the pages' buttons are bound to, when each is enabled, the connect command
// and the apply operations through which the editing pages hand their edited copies
// back.
//
// When an action is enabled is a pure function of a state record (ActionMainUpdate):
// the frame's refresh reads the record (ReadState) and sets the actions from the answer
// (UpdateActions), and tests check the rules without a screen.

#include "osAvailableFeatures.h"
#include "osCNCTypes.h"
#include "osDesktopTypes.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class IDesktopManager;
class IUpdateManager;
class IMachineControl;
class QAction;
class QWidget;
class TAggButtonAction;
class TControllerSettings;
class TGCodeEditorFrame;
class TGLSceneFrame;
class TMessagesManager;
class TNGCParameters;
class TNGCTools;
class TProgramSettings;

// The desktop's actions, in the order of the frame's action list.
enum TDesktopActionID : uint8_t {
    dact_FileNew,
    dact_FileOpen,
    dact_FileSave,
    dact_FileSaveAs,
    dact_LastFiles,
    dact_WorkCoordinatesEdit,
    dact_ToolManagementEdit,
    dact_ATCManagement,
    dact_DefineToolInSpindle,
    dact_ParametersLibraryEdit,
    dact_MainHome,
    dact_ProjectEdit,
    dact_ProjectSimulator,
    dact_ProjectWork,
    dact_ProjectWork3D,
    dact_ProjectWorkPlasma,
    dact_ProjectScan3D,
    dact_ShowAlarms,
    dact_ShowWarnings,
    dact_ShowAlarmsHistory,
    dact_ShowWarningsHistory,
    dact_SettingsProgram,
    dact_SettingsBoard,
    dact_BoardMonitor,
    dact_BoardEtherCATMonitor,
    dact_FirmwareManager,
    dact_AccessLevel,
    dact_VirtualMachineEditor,
    dact_Connect,
    dact_Count
};

// What the enable rules read, taken at one moment.
struct TDesktopActionsState {
    bool InCompiling = false;        // the cycle's record
    bool InRun = false;              // the cycle's record
    bool CanEdit = false;            // the frame's FCanEdit (protected feature 7)
    bool ProjectModified = false;    // the project's modified flag in the record
    bool ProjectHasFileName = false; // the project has a file name
    bool EditorEmpty = true;         // the record: no editor or an empty one
    bool RecentFilesEmpty = true;    // the recent-files list
    // Board settings by name.
    int32_t ToolChangeType = 0;
    int32_t EnableSlotID = 0;
    int32_t PTorchEnabled = 0;
    int32_t PTorchHeightControlMode = 0;
    TCNCAvailableFeatures AvailableFeatures;
    TConnectionState ConnectionState = cncs_Disconnected;
    // The data monitor's buffers and field bus, as the cycle read them.
    bool AlarmsInBuffer = false;
    bool AlarmsHistoryInBuffer = false;
    bool WarningsInBuffer = false;
    bool WarningsHistoryInBuffer = false;
    bool HasFieldBus = false;
    // The access level manager: protected features 2 ("CNC Board Settings") and 3
    // ("Firmware Manager"), and whether a master password is set.
    bool BoardSettingsAllowed = false;
    bool FirmwareManagerAllowed = false;
    bool MasterPasswordSet = false;
};

// The enabled state of each action; empty for the actions the rules never change
// (home, project edit and the virtual machine editor stay as they are).
using TDesktopActionsEnabled = std::array<std::optional<bool>, dact_Count>;

TDesktopActionsEnabled ActionMainUpdate(const TDesktopActionsState& State);

// What the actions need of the desktop frame, which implements it.
class IDesktopActionsHost {
public:
    // The frames re-read the configuration (the access level, the settings).
    virtual void UpdateFramesConfiguration() = 0;
    // One screen refresh at once.
    virtual void RefreshScreen() = 0;
    // The 3D view follows the machine's configuration.
    virtual void UpdateMachineConfiguration() = 0;
    // The desktop's 50 ms refresh timer: stopped while a window talks to the board.
    virtual bool UpdateTimerEnabled() const = 0;
    virtual void SetUpdateTimerEnabled(bool Value) = 0;
    // The access level allows editing the program (protected feature 7).
    virtual bool CanEdit() const = 0;
    // Answers the fast mode the automatic connection set, and clears it.
    virtual bool TakeFastMode() = 0;
    // The sender of the go-home query: the main menu frame.
    virtual QObject* GoToMainHomeQuerySender() const = 0;
    // The desktop's program editor and 3D view; null while there is none.
    virtual TGCodeEditorFrame* GCodeEditorFrame() const = 0;
    virtual TGLSceneFrame* GLSceneFrame() const = 0;
    // The window the modal windows open over (the main form).
    virtual QWidget* ModalParent() const = 0;
    // Writes the program settings file at once; FileName tells which file.
    virtual bool WriteProgramSettingsFile(QString& FileName) = 0;
    // The update manager (null when the program made none) and its periodic check armed
    // from the program settings.
    virtual IUpdateManager* UpdateManager() const = 0;
    virtual void ArmUpdateCheck() = 0;

protected:
    ~IDesktopActionsHost() = default;
};

class TDesktopActions : public QObject {
    Q_OBJECT
public:
    // The actions are children of this object; captions follow the language. Control is
    // the machine the commands go to; it outlives the actions.
    TDesktopActions(IMachineControl& Control, IDesktopManager& Desktop, IDesktopActionsHost& Host,
                    QObject* Parent = nullptr);
    ~TDesktopActions() override;
    TDesktopActions(const TDesktopActions&) = delete;
    TDesktopActions& operator=(const TDesktopActions&) = delete;

    // By identifier, or by object name ("FileNewAction" ..); null for an unknown name.
    QAction* Action(TDesktopActionID Id) const { return FActions[Id]; }
    QAction* Action(const QString& ObjectName) const;
    static QString ActionName(TDesktopActionID Id);
    // The view the action switches to; vwmd_None when it is no plain view switch.
    static TViewMode ActionView(TDesktopActionID Id);
    // The three actions of touch buttons that hide their caption.
    TAggButtonAction* FirmwareManagerAction() const;
    TAggButtonAction* AccessLevelAction() const;
    TAggButtonAction* VirtualMachineEditorAction() const;

    // The enable rules' inputs as they are now (the cycle's record, the settings, the
    // recent files, the host).
    TDesktopActionsState ReadState() const;
    // ActionMainUpdate on ReadState, applied: the frame's refresh calls it.
    void UpdateActions();
    void ApplyEnabled(const TDesktopActionsEnabled& Enabled);

    // Runs the entry of the action that sent the event (every action's triggered).
    void ActionMainExecute(QAction* Sender);

    // The entries that are more than a view switch.
    void MainHome();
    void ShowAlarmsWarnings(int Mode); // a TAlarmsWarningsMode
    void FirmwareManager();
    void AccessLevel();
    void Connect();
    // The interactive update check: the board link closes first (a running job only
    // after the operator agreed to stop it), the refresh timer rests meanwhile.
    void CheckForUpdates();
    // Closes the board link for CONNECT, the update check and the board IP set-up: a
    // running job (not the simulator) only after the operator agreed to stop it, and
    // then the stop is written first. False when he kept job and link.
    bool DisconnectBoard();

    // The apply operations of IDesktopManager (the frame forwards them). Each answers
    // whether it went home; on a failure it has shown why and the page stays.
    bool ApplyMessages(TMessagesManager& Messages);
    bool ApplyNGCParameters(TNGCParameters& Parameters);
    bool ApplyNGCTools(TNGCTools& Tools);
    bool ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                 const QString& ToolChangeMacro);
    bool ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager& Messages);
    // The loaded-tool dialog (modal).
    void DefineToolInSpindle();

    // Replaces the access-level window when set (tests).
    std::function<void()> ShowAccessLevelView;

private:
    void CreateActions();
    void Retranslate();
    // The connect command's question while a job runs: true to go on (YES).
    bool AskStopRunningJob();
    // The failed store of an apply operation: its dialog; the page stays.
    void ShowApplyFailure(const QString& What);
    // The end of every apply operation: home (the frames reconfigured with Configure)
    // when stored, else the failure shown and the page kept. Answers Stored.
    bool Applied(bool Stored, const QString& Failure, bool Configure);

    IMachineControl& FControl;
    IDesktopManager& FDesktop;
    IDesktopActionsHost& FHost;
    std::array<QAction*, dact_Count> FActions{};
};
