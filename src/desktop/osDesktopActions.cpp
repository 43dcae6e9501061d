/*
 * Owns the main touch-button actions: one TAggButtonAction per row of kActions, found by id, by
 * object name or through three typed getters. UpdateActions reads a TDesktopActionsState snapshot
 * from the machine control and the host, runs the pure rule ActionMainUpdate over it, and
 * ApplyEnabled sets only the entries the rule decided. A triggered action reaches
 * ActionMainExecute: rows with a view switch the desktop's view mode, the rest go to the matching
 * command. The connect command, the update check and the Apply operations share the host's refresh
 * timer, the modal parent and Applied, which either goes home or shows why the change was not
 * stored.
 */
#include "osDesktopActions.h"

#include "osAccessLevelView.h"
#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osCNCSimulatorManager.h"
#include "osConnectView.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osDefineToolInSpindleView.h"
#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osFirmwareManagerView.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osIUpdateManager.h"
#include "osMessagesManager.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUserQuestionView.h"

#include <QAction>
#include <QApplication>

#include <memory>
#include <optional>

namespace {

// The board settings the rules read.
const char* const kToolChangeType = "ToolChangeType";
const char* const kEnableSlotID = "EnableSlotID";
const char* const kPTorchEnabled = "PTorchEnabled";
const char* const kPTorchHeightControlMode = "PTorchHeightControlMode";
// The height control mode that the plasma work page serves.
constexpr int32_t PlasmaTHCMode = 2;

// Protected features of the access level manager.
constexpr int32_t FeatureBoardSettings = 2;
constexpr int32_t FeatureFirmwareManager = 3;

// G-code parameter holding the tool length compensation in force (43: G43).
constexpr int32_t ParameterLengthCompensation = 5108;

// One row per action. ActionName, ActionView and ActionMainExecute index kActions by id, so the
// rows must stay in the order of TDesktopActionID.
struct TActionInfo {
    TDesktopActionID Id;
    const char* Name;
    const char* Caption; // English; nullptr: none
    bool AggButton;      // a touch-button action with its caption hidden
    TViewMode View;      // vwmd_None: not a plain view switch
};

// clang-format off
const TActionInfo kActions[dact_Count] = {
    {dact_FileNew,               "FileNewAction",               "NEW",          false, vwmd_None},
    {dact_FileOpen,              "FileOpenAction",              "OPEN",         false, vwmd_None},
    {dact_FileSave,              "FileSaveAction",              "SAVE",         false, vwmd_None},
    {dact_FileSaveAs,            "FileSaveAsAction",            "SAVE AS",      false, vwmd_None},
    {dact_LastFiles,             "LastFilesAction",             "LAST\nFILES",  false, vwmd_None},
    {dact_WorkCoordinatesEdit,   "WorkCoordinatesEditAction",   "EDIT",         false, vwmd_WorkCoordinatesEdit},
    {dact_ToolManagementEdit,    "ToolManagementEditAction",    "LIBRARY",      false, vwmd_ToolManagementEdit},
    {dact_ATCManagement,         "ATCManagementAction",         "ATC SETUP",    false, vwmd_ATCManagement},
    {dact_DefineToolInSpindle,   "DefineToolInSpindleAction",   "LOADED\nTOOL", false, vwmd_None},
    {dact_ParametersLibraryEdit, "ParametersLibraryEditAction", "EDIT",         false, vwmd_ParametersLibraryEdit},
    {dact_MainHome,              "MainHomeAction",              nullptr,        false, vwmd_None},
    {dact_ProjectEdit,           "ProjectEditAction",           "EDIT",         false, vwmd_ProjectEdit},
    {dact_ProjectSimulator,      "ProjectSimulatorAction",      "SIMULATE",     false, vwmd_ProjectSimulate},
    {dact_ProjectWork,           "ProjectWorkAction",           "WORK",         false, vwmd_ProjectWork},
    {dact_ProjectWork3D,         "ProjectWork3DAction",         "WORK 3D",      false, vwmd_ProjectWork3D},
    {dact_ProjectWorkPlasma,     "ProjectWorkPlasmaAction",     "WORK PLASMA",  false, vwmd_ProjectWorkPlasma},
    {dact_ProjectScan3D,         "ProjectScan3DAction",         "SCAN 3D",      false, vwmd_ProjectScan3D},
    {dact_ShowAlarms,            "ShowAlarmsAction",            "ALARMS",       false, vwmd_None},
    {dact_ShowWarnings,          "ShowWarningsAction",          "WARNINGS",     false, vwmd_None},
    {dact_ShowAlarmsHistory,     "ShowAlarmsHistoryAction",     "HISTORY",      false, vwmd_None},
    {dact_ShowWarningsHistory,   "ShowWarningsHistoryAction",   "HISTORY",      false, vwmd_None},
    {dact_SettingsProgram,       "SettingsProgramAction",       "PROGRAM",      false, vwmd_SettingsProgram},
    {dact_SettingsBoard,         "SettingsBoardAction",         "BOARD",        false, vwmd_SettingsBoard},
    {dact_BoardMonitor,          "BoardMonitorAction",          "BOARD",        false, vwmd_MonitorBoard},
    {dact_BoardEtherCATMonitor,  "BoardEtherCATMonitorAction",  "ETHERCAT",     false, vwmd_MonitorEtherCAT},
    {dact_FirmwareManager,       "FirmwareManagerAction",       "FIRMWARE",     true,  vwmd_None},
    {dact_AccessLevel,           "AccessLevelAction",           "LEVEL",        true,  vwmd_None},
    {dact_VirtualMachineEditor,  "VirtualMachineEditorAction",  "VM EDIT",      true,  vwmd_SettingsVM},
    {dact_Connect,               "ConnectAction",               nullptr,        false, vwmd_None},
};
// clang-format on

// The refresh timer stopped for a scope and enabled again at its end, also when an
// exception passes.
class TTimerStopped {
public:
    // Stops the host's refresh timer for a scope and enables it again at the end, whatever its
    // state was before.
    explicit TTimerStopped(IDesktopActionsHost& Host) : FHost(Host) { FHost.SetUpdateTimerEnabled(false); }
    ~TTimerStopped() { Release(); }
    TTimerStopped(const TTimerStopped&) = delete;
    TTimerStopped& operator=(const TTimerStopped&) = delete;
    // Enables the timer once. After an early Release the destructor does nothing.
    void Release() {
        if (FHeld)
            FHost.SetUpdateTimerEnabled(true);
        FHeld = false;
    }

private:
    IDesktopActionsHost& FHost;
    bool FHeld = true;
};

// The hourglass for a scope.
class TWaitCursor {
public:
    // Override cursors stack, so the destructor's restore undoes exactly this one.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The enable rules.

TDesktopActionsEnabled ActionMainUpdate(const TDesktopActionsState& S) {
    // An entry left empty means "do not touch". While compiling, every action is switched off
    // except MainHome, ProjectEdit and VirtualMachineEditor, which keep their current state.
    // Outside compiling those three are not assigned either.
    TDesktopActionsEnabled e;
    if (S.InCompiling) {
        for (int i = 0; i < dact_Count; ++i)
            e[size_t(i)] = false;
        e[dact_MainHome].reset();
        e[dact_ProjectEdit].reset();
        e[dact_VirtualMachineEditor].reset();
        return e;
    }
    const bool connected = S.ConnectionState == cncs_Connected;
    e[dact_FileNew] = !S.InRun;
    e[dact_FileOpen] = !S.InRun;
    // Save needs edit rights, no run, changes and a file name. A new project without a name only
    // gets Save As.
    e[dact_FileSave] = S.CanEdit && !S.InRun && S.ProjectModified && S.ProjectHasFileName;
    e[dact_FileSaveAs] = S.CanEdit && !S.InRun && !S.EditorEmpty;
    e[dact_LastFiles] = !S.RecentFilesEmpty;
    for (TDesktopActionID always :
         {dact_WorkCoordinatesEdit, dact_ToolManagementEdit, dact_ParametersLibraryEdit, dact_ProjectWork,
          dact_ProjectWork3D, dact_ProjectSimulator, dact_ProjectScan3D, dact_SettingsProgram, dact_Connect})
        e[always] = true;
    // The ATC setup needs both board settings non-zero; it is off when the board settings could
    // not be read and leave them zero.
    e[dact_ATCManagement] = S.ToolChangeType != 0 && S.EnableSlotID != 0;
    e[dact_DefineToolInSpindle] = S.AvailableFeatures.Contains(cncf_DefineToolInSpindle);
    // The plasma work page requires the torch enabled (value 1) and the height control mode
    // PlasmaTHCMode.
    e[dact_ProjectWorkPlasma] = S.PTorchEnabled == 1 && S.PTorchHeightControlMode == PlasmaTHCMode;
    // The alarm and warning lists need a live connection as well as entries in the monitor's
    // buffers.
    e[dact_ShowAlarms] = connected && S.AlarmsInBuffer;
    e[dact_ShowAlarmsHistory] = connected && S.AlarmsHistoryInBuffer;
    e[dact_ShowWarnings] = connected && S.WarningsInBuffer;
    e[dact_ShowWarningsHistory] = connected && S.WarningsHistoryInBuffer;
    e[dact_SettingsBoard] = S.BoardSettingsAllowed;
    e[dact_BoardMonitor] = connected;
    e[dact_BoardEtherCATMonitor] = connected && S.HasFieldBus;
    e[dact_AccessLevel] = S.MasterPasswordSet;
    e[dact_FirmwareManager] = S.FirmwareManagerAllowed;
    return e;
}

// ---------------------------------------------------------------------------------------

TDesktopActions::TDesktopActions(IMachineControl& Control, IDesktopManager& Desktop,
                                 IDesktopActionsHost& Host, QObject* Parent)
    : QObject(Parent), FControl(Control), FDesktop(Desktop), FHost(Host) {
    setObjectName(QStringLiteral("DesktopActions"));
    CreateActions();
    // Sets the captions once here; the registration below repeats this on each change of language
    // until the destructor removes it.
    Retranslate();
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Add(this, [this] { Retranslate(); });
}

TDesktopActions::~TDesktopActions() {
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Remove(this);
}

void TDesktopActions::CreateActions() {
    for (const TActionInfo& info : kActions) {
        // Every action drives touch buttons, so every one is a button action; three hide
        // their caption.
        auto* action = new TAggButtonAction(this);
        if (info.AggButton)
            action->SetShowCaption(false);
        // The object name is the lookup key for Action() and the one name used in the log.
        action->setObjectName(QLatin1String(info.Name));
        action->setProperty("category", QStringLiteral("Main"));
        // The lambda captures the action itself, which is how ActionMainExecute finds the row.
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        FActions[info.Id] = action;
    }
}

void TDesktopActions::Retranslate() {
    // Rows without a caption (MainHome, Connect) keep whatever text they have.
    for (const TActionInfo& info : kActions)
        if (info.Caption)
            FActions[info.Id]->setText(ZTr(info.Caption));
}

// A linear search over all actions; returns nullptr when no name matches.
QAction* TDesktopActions::Action(const QString& ObjectName) const {
    for (QAction* action : FActions)
        if (action->objectName() == ObjectName)
            return action;
    return nullptr;
}

QString TDesktopActions::ActionName(TDesktopActionID Id) {
    // An id at or past dact_Count gives an empty name, and ActionView gives vwmd_None.
    return Id < dact_Count ? QLatin1String(kActions[Id].Name) : QString();
}

TViewMode TDesktopActions::ActionView(TDesktopActionID Id) {
    return Id < dact_Count ? kActions[Id].View : vwmd_None;
}

TAggButtonAction* TDesktopActions::FirmwareManagerAction() const {
    // Cast without a check: CreateActions makes every entry a TAggButtonAction.
    return static_cast<TAggButtonAction*>(FActions[dact_FirmwareManager]);
}

TAggButtonAction* TDesktopActions::AccessLevelAction() const {
    return static_cast<TAggButtonAction*>(FActions[dact_AccessLevel]);
}

TAggButtonAction* TDesktopActions::VirtualMachineEditorAction() const {
    return static_cast<TAggButtonAction*>(FActions[dact_VirtualMachineEditor]);
}

// ---------------------------------------------------------------------------------------
// The state the rules read.

TDesktopActionsState TDesktopActions::ReadState() const {
    // Fields whose source is missing (no MRU manager, board settings or program settings) keep the
    // state's initial values.
    TDesktopActionsState s;
    s.CanEdit = FHost.CanEdit();
    const TMachineStatus& status = FControl.Status();
    s.InCompiling = status.InCompiling;
    s.InRun = status.InRun;
    s.EditorEmpty = status.EditorEmpty;
    s.AvailableFeatures = status.Features;
    s.ConnectionState = status.ConnectionState;
    s.ProjectModified = status.ProjectModified;
    s.ProjectHasFileName = !status.ProjectFileName.isEmpty();
    s.AlarmsInBuffer = status.Monitor.ThereAreAlarmsInBuffer();
    s.AlarmsHistoryInBuffer = status.Monitor.ThereAreAlarmsHistoryInBuffer();
    s.WarningsInBuffer = status.Monitor.ThereAreWarningsInBuffer();
    s.WarningsHistoryInBuffer = status.Monitor.ThereAreWarningsHistoryInBuffer();
    s.HasFieldBus = status.Monitor.HasFieldBus();
    if (const TMRUManager* recent = FControl.MRUManager())
        s.RecentFilesEmpty = recent->Count() == 0;
    if (const TControllerSettings* board = FControl.ControllerSettings()) {
        s.ToolChangeType = board->GetValueByName(std::string_view(kToolChangeType));
        s.EnableSlotID = board->GetValueByName(std::string_view(kEnableSlotID));
        s.PTorchEnabled = board->GetValueByName(std::string_view(kPTorchEnabled));
        s.PTorchHeightControlMode = board->GetValueByName(std::string_view(kPTorchHeightControlMode));
    }
    if (const TProgramSettings* settings = FControl.ProgramSettings()) {
        // Assumes every program settings object carries an access level manager.
        const TAccessLevelManager& levels = *settings->AccessLevelManager;
        s.BoardSettingsAllowed = levels.IsFeatureEnabled(FeatureBoardSettings);
        s.FirmwareManagerAllowed = levels.IsFeatureEnabled(FeatureFirmwareManager);
        s.MasterPasswordSet = !levels.MasterPassword().isEmpty();
    }
    return s;
}

void TDesktopActions::UpdateActions() {
    // An exception is logged and not passed on; the actions keep the enabled states applied last.
    try {
        ApplyEnabled(ActionMainUpdate(ReadState()));
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "TDesktopActions::UpdateActions:" << CurrentExceptionText();
    }
}

void TDesktopActions::ApplyEnabled(const TDesktopActionsEnabled& Enabled) {
    // Empty entries are skipped, so a rule that resets an entry leaves that action as it was.
    for (int i = 0; i < dact_Count; ++i)
        if (Enabled[size_t(i)])
            FActions[size_t(i)]->setEnabled(*Enabled[size_t(i)]);
}

// ---------------------------------------------------------------------------------------
// The entries.

void TDesktopActions::ActionMainExecute(QAction* Sender) {
    // Finds the row by pointer identity. A sender that is not one of these actions is ignored.
    int id = -1;
    for (int i = 0; i < dact_Count; ++i)
        if (FActions[size_t(i)] == Sender)
            id = i;
    if (id < 0)
        return;
    try {
        const TActionInfo& info = kActions[id];
        // A row with a view only switches the desktop's view mode. Example: dact_ProjectWork sets
        // vwmd_ProjectWork, and VirtualMachineEditor goes this way as well.
        if (info.View != vwmd_None) {
            FDesktop.SetViewMode(info.View);
            return;
        }
        switch (TDesktopActionID(id)) {
        case dact_FileNew:
            FDesktop.FileNew();
            break;
        case dact_FileOpen:
            FDesktop.FileOpen(vwmd_Home);
            break;
        case dact_FileSave:
            FDesktop.FileSave();
            break;
        case dact_FileSaveAs:
            FDesktop.FileSaveAs(vwmd_Home);
            break;
        case dact_LastFiles:
            FDesktop.LastFiles(vwmd_Home);
            break;
        case dact_DefineToolInSpindle:
            FDesktop.DefineToolInSpindle();
            break;
        case dact_MainHome:
            MainHome();
            break;
        case dact_ShowAlarms:
            ShowAlarmsWarnings(awmd_AlarmsCurrent);
            break;
        case dact_ShowWarnings:
            ShowAlarmsWarnings(awmd_WarningsCurrent);
            break;
        case dact_ShowAlarmsHistory:
            ShowAlarmsWarnings(awmd_AlarmsHistory);
            break;
        case dact_ShowWarningsHistory:
            ShowAlarmsWarnings(awmd_WarningsHistory);
            break;
        case dact_FirmwareManager:
            FirmwareManager();
            break;
        case dact_AccessLevel:
            AccessLevel();
            break;
        case dact_Connect:
            Connect();
            break;
        default:
            break;
        }
    } catch (...) {
        // A slot never lets an exception out.
        qCWarning(lcDesktop).noquote()
            << "TDesktopActions::ActionMainExecute:" << Sender->objectName() << CurrentExceptionText();
    }
}

void TDesktopActions::MainHome() {
    // Going home is allowed unless a registered query handler clears the flag.
    bool accepted = true;
    if (const TGoToMainHomeQueryEvent query = FDesktop.GetOnGoToMainHomeQuery())
        query(FHost.GoToMainHomeQuerySender(), accepted);
    if (accepted)
        FDesktop.SetViewMode(vwmd_Home);
}

void TDesktopActions::ShowAlarmsWarnings(int Mode) {
    ExecuteAlarmsWarningsView(FControl, TAlarmsWarningsMode(Mode));
}

void TDesktopActions::FirmwareManager() {
    // The refresh rests while the modal firmware manager is open.
    TTimerStopped stopped(FHost);
    TFirmwareManagerView view(FControl.FirmwareManagerViewContext(), FHost.ModalParent());
    view.exec();
}

void TDesktopActions::AccessLevel() {
    // A set ShowAccessLevelView hook replaces the built-in dialog. Without a hook or program
    // settings nothing shows, but the configuration pass below still runs.
    if (ShowAccessLevelView) {
        ShowAccessLevelView();
    } else if (const TProgramSettings* settings = FControl.ProgramSettings()) {
        TAccessLevelView view(FHost.ModalParent());
        view.SetAccessLevelEditMode(alem_ChangeAccessLevel);
        view.SetAccessLevelManager(settings->AccessLevelManager.get());
        view.SetTouchKeyboardVisible(true);
        view.exec();
    }
    // Everything that depends on the level is evaluated anew.
    FHost.UpdateFramesConfiguration();
}

// ---------------------------------------------------------------------------------------
// The connect command.

bool TDesktopActions::AskStopRunningJob() {
    // Only an accepted answer counts as agreement; any other result keeps the job.
    return AskUserQuestion(FHost.ModalParent(),
                           UserQuestionHTML(ZTr("A job is running on the machine.") + QStringLiteral("<BR>") +
                                            ZTr("Disconnect and stop it ?"))) == QDialog::Accepted;
}

// Returns false only when the operator refuses to stop a running job; in that case Disconnect is
// not called. Runs in the simulator disconnect without asking.
bool TDesktopActions::DisconnectBoard() {
    const TMachineStatus& status = FControl.Status();
    // The control stops a running job before it disconnects; the operator agrees first.
    if (status.ConnectionState != cncs_Disconnected && status.InRun && status.State != smSimulator &&
        !AskStopRunningJob())
        return false;
    FControl.Disconnect();
    return true;
}

// A toggle: connected or connecting means disconnect, disconnected means open the connect window.
// Without board access it does nothing.
void TDesktopActions::Connect() {
    const TConnectContext context = FControl.ConnectContext();
    if (!context.TargetKavroAccess)
        return;
    // Taken before the toggle, so a fast-mode request is used up even when this call only
    // disconnects.
    const bool fastMode = FHost.TakeFastMode();

    if (FControl.Status().ConnectionState != cncs_Disconnected) {
        DisconnectBoard();
        return;
    }

    TTimerStopped stopped(FHost);
    // Held past exec so that its results can still be read after it closes.
    auto view = std::make_unique<TConnectView>(context, FHost.ModalParent());
    view->setObjectName(QStringLiteral("ConnectView"));
    view->SetFastMode(fastMode);
    view->exec();
    // The window hands the link's state changes on through queued calls: deliver the
    // ones still waiting before the state is read below.
    QCoreApplication::sendPostedEvents(view.get(), QEvent::MetaCall);
    const bool needUpdateFirmware = view->NeedUpdateFirmware();
    const bool settingsAreChanged = view->SettingsAreChanged();

    // The firmware manager runs with the board disconnected, right after the connect window.
    if (needUpdateFirmware) {
        FControl.Disconnect();
        TFirmwareManagerView firmware(FControl.FirmwareManagerViewContext(), FHost.ModalParent());
        firmware.exec();
    }
    // A connection attempt ends any running simulator session.
    if (FControl.Status().State == smSimulator)
        FControl.SimulatorCommand(TSimulatorCommand::Stop);
    // These follow every connect attempt, whether it succeeded or not.
    FControl.BoardSettingsChecked(settingsAreChanged);
    FHost.UpdateMachineConfiguration();
    FHost.RefreshScreen();
}

void TDesktopActions::CheckForUpdates() {
    // With a connection, Continue (the first button) is needed to go on; any other answer leaves
    // it.
    if (const TMachineStatus& status = FControl.Status(); status.ConnectionState != cncs_Disconnected) {
        const int answer = ShowCustomMessage(
            ZTr("Connection with CNC Board active"), ZTr("Select desired option:"),
            ZTr("Found an active connection with a CNC Board which need to be closed to perform a check for "
                "updates."),
            ZTr("To check for updates the connection with the CNC Board must be closed!\\n\\nContinue: "
                "Closes "
                "active connection and check for updates.\\nAbort: Stop check for updates procedure."),
            {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        if (answer != TaskDialogFirstButtonResult)
            return;
    }
    // Also reached without a connection, where it only calls Disconnect.
    if (!DisconnectBoard())
        return;
    // Unlike TTimerStopped, this restores the timer's earlier state, on both the normal and the
    // exception path.
    const bool timerWasEnabled = FHost.UpdateTimerEnabled();
    FHost.SetUpdateTimerEnabled(false);
    try {
        if (IUpdateManager* manager = FHost.UpdateManager())
            manager->CheckForUpdate(true);
    } catch (...) {
        FHost.SetUpdateTimerEnabled(timerWasEnabled);
        throw;
    }
    FHost.SetUpdateTimerEnabled(timerWasEnabled);
}

// ---------------------------------------------------------------------------------------
// The apply operations: the machine control stores, the desktop goes home or shows why not.

void TDesktopActions::ShowApplyFailure(const QString& What) {
    qCWarning(lcDesktop).noquote() << "Apply failed:" << What;
    ShowErrorMessage(ZTr("Settings not saved"), ZTr("Press OK button to continue"),
                     ZTr("The changes could not be saved."), What);
}

// On failure it shows why and returns false, and the page stays. On success it goes home and, when
// Configure is set, runs the frames' configuration pass.
bool TDesktopActions::Applied(bool Stored, const QString& Failure, bool Configure) {
    if (!Stored) {
        ShowApplyFailure(Failure);
        return false;
    }
    FDesktop.SetViewMode(vwmd_Home);
    if (Configure)
        FHost.UpdateFramesConfiguration();
    return true;
}

bool TDesktopActions::ApplyMessages(TMessagesManager& Messages) {
    QString failure;
    const bool stored = FControl.ApplyMessages(Messages, failure);
    return Applied(stored, failure, true);
}

bool TDesktopActions::ApplyNGCParameters(TNGCParameters& Parameters) {
    QString failure;
    const bool stored = FControl.ApplyNGCParameters(Parameters, failure);
    return Applied(stored, failure, true);
}

bool TDesktopActions::ApplyNGCTools(TNGCTools& Tools) {
    QString failure;
    const bool stored = FControl.ApplyNGCTools(Tools, failure);
    // The tools library's page needs no configuration pass.
    return Applied(stored, failure, false);
}

bool TDesktopActions::ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                              const QString& ToolChangeMacro) {
    TWaitCursor cursor;
    const TMachineStatus& status = FControl.Status();
    TSettingsTransferFailure failure;
    TSettingsApplyResult result;
    {
        // The refresh rests while the set goes to the board; whatever the transfer has
        // to tell is shown once the board lock is left, so polling, keep-alive and the
        // block stream never wait for the operator.
        std::optional<TTimerStopped> stopped;
        // The refresh is stopped only while a connected board accepts parameter updates; otherwise
        // the timer keeps running through the apply.
        if (status.ConnectionState == cncs_Connected && status.Monitor.ParametersUpdateAllowed())
            stopped.emplace(FHost);
        result = FControl.ApplyControllerSettings(Settings, Messages, ToolChangeMacro, failure);
    }
    // Tried and not saved means nothing was stored. The failure dialog is shown, and Applied is
    // skipped, so there is neither a second message nor a move home.
    if (result.Transfer.Tried && !result.Transfer.Saved) {
        // Nothing is stored; the page stays with the operator's values.
        ShowSettingsTransferFailure(failure);
        return false;
    }
    // Saved but not read back: the failure is shown and the apply goes on. Only when the read-back
    // worked are the board's corrections reported.
    if (result.Transfer.Tried && !result.Transfer.ReadBack) {
        ShowSettingsTransferFailure(failure);
    } else if (result.Corrected) {
        qCInfo(lcDesktop).noquote() << "The CNC board changed some settings:"
                                    << result.Corrections.join(QStringLiteral("; "));
        // The same notice as after a connection whose download the board corrected.
        const TDialogRequest notice = TConnectJob::CorrectedSettingsMessage();
        ShowCustomMessage(notice.Title, notice.Instruction, notice.Content, notice.Details, notice.Buttons,
                          notice.Icon);
    }
    // The machine configuration is refreshed before Applied moves home.
    if (result.Stored)
        FHost.UpdateMachineConfiguration();
    return Applied(result.Stored, result.Failure, true);
}

bool TDesktopActions::ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager& Messages) {
    QString failure;
    // A refused apply shows its failure through Applied and stays on the page.
    if (!FControl.ApplyProgramSettings(Settings, Messages, failure))
        return Applied(false, failure, true);
    // Written now, not only at the end of the run: a machine switched off keeps them.
    QString settingsFile;
    // A failed file write returns false and stays on the page, although the control already took
    // the settings.
    if (!FHost.WriteProgramSettingsFile(settingsFile)) {
        qCWarning(lcDesktop).noquote() << "Program settings: writing" << settingsFile << "failed";
        ShowErrorMessage(ZTr("Settings not saved"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The file ' %s ' could not be saved."), {settingsFile}), QString());
        return false;
    }
    // The editor takes its options (block delete) from the program settings.
    if (TGCodeEditorFrame* editor = FHost.GCodeEditorFrame())
        editor->UpdateConfiguration();
    FHost.UpdateMachineConfiguration();
    // Runs only after both the control and the file have taken the settings.
    FHost.ArmUpdateCheck();
    return Applied(true, QString(), true);
}

void TDesktopActions::DefineToolInSpindle() {
    TDefineToolInSpindleView view(FControl, FHost.ModalParent());
    const TNGCParameters* parameters = FControl.NGCParameters();
    // The G43 option is on only when the parameter holds 43. Without parameters it is off.
    view.SetEnableG43Compensation(parameters && parameters->GetValue(ParameterLengthCompensation) == 43);
    view.SetTouchKeyboardVisible(true);
    if (view.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog reports the tool in the spindle and refreshes the scene and the
    // configuration.
    FControl.ToolInSpindleDefined();
    if (TGLSceneFrame* scene = FHost.GLSceneFrame())
        scene->UpdatePositions(true);
    FHost.UpdateMachineConfiguration();
}
