#pragma once
// The central manager: one instance for the whole run. It fixes the data folders,
// creates and owns every long-lived manager in a fixed order, runs the 50 ms machine
// cycle timer and takes everything down in order at the end.

#include "osAvailableFeatures.h"
#include "osBoardDiagnostics.h"
#include "osCNCInterpolator.h"
#include "osCNCSimulatorTypes.h"
#include "osCNCTypes.h"
#include "osIAPITCPEngineServer.h"
#include "osICNCManager.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osJogManager.h"
#include "osKavroDataMonitor.h"
#include "osMachineCycle.h"
#include "osProjectManagerTypes.h"
#include "osScan3DActivityManager.h"
#include "osSmartXTQManager.h"
#include "osSysUtils.h"
#include "osTargetKavro.h"
#include "osTransferManager.h"

#include <QString>
#include <vector>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ILogManager;
class QTimer;
class TControllerSettings;
class TControllerSettingsSnapshot;
struct TConnectContext;
struct TFirmwareManagerViewContext;
class TLogManager;
class TMessagesManager;
class TMRUManager;
class TNGCParameters;
class TNGCPositions;
class TNGCTools;
class TProgramSettings;
class TProjectManager;
class TTargetKavroAccess;

// Base of objects handed out through interfaces that never own them: a caller holding
// an interface pointer never frees the object; its owner does.
class TBareObject {
public:
    TBareObject() = default;
    TBareObject(const TBareObject&) = delete;
    TBareObject& operator=(const TBareObject&) = delete;

protected:
    // Not freed through an interface pointer.
    virtual ~TBareObject() = default;
};

class TCNCManager : public TBareObject,
                    public ICNCManager,
                    public IMachineControl,
                    public IKavroDataMonitorHost,
                    public IJogManagerHost,
                    public ICNCInterpolatorHost {
public:
    // The machine name used without "/machine".
    static constexpr const char* DefaultMachineName = "ZelvaneCNC";
    // Interval of the machine cycle timer.
    static constexpr int UpdateTimerInterval = 50;
    // The period of a polling round while the board is at rest: the screens' refresh.
    static constexpr int LinkRestTimeMs = 50;
    // The axis letters by index (0 X .. 8 W).
    static constexpr const char* AxisLetters = "XYZABCUVW";

    TCNCManager();
    ~TCNCManager() override;

    // Fixes the data root and the machine folders, creating what is missing, then checks
    // OpenGL. A failure shows its error dialog and answers false; the caller then ends
    // the process without writing anything.
    bool InitAndCheckPaths();
    // The folder steps of InitAndCheckPaths alone, without the OpenGL check (programs
    // and tests without a display).
    bool InitAndCheckFolders();
    // Creates the managers in their order and loads their files; a failed load asks
    // "Files Check". False when the user chose to abort or a creation failed: the caller
    // ends the process at once. On success the cycle timer runs and the refresh-done
    // handler is installed on the polling thread.
    bool InitAndCheckModules();
    // One of the four files InitAndCheckModules loads, with its caption in "Files Check".
    struct TModuleFile {
        bool Loaded;
        QString File;
        const char* Caption;
    };
    // The "Files Check" question for the files that were there and do not read, the
    // defaults written for every file not loaded, and one notice of what was restored or
    // re-created. False when the operator refused.
    bool CheckModuleFiles(const std::vector<TModuleFile>& Files);
    // Stops the cycle and saves the board settings ("settings.xml"); with SaveFiles the
    // managers' other files are saved too; removes the refresh-done handler and
    // disconnects the board. Called once when the desktop goes.
    bool DetachActivities(bool SaveFiles);

    // Without a desktop (tests, tools): the board connection's state changes set the
    // manager's connection state. Call after InitAndCheckModules.
    void FollowBoardConnectionState();

    // The machine name of the command line: the value of "/machine" as typed (empty
    // when given without "="), else DefaultMachineName.
    static QString MachineNameFromCommandLine();

    // Tests and diagnostics: the OpenGL check alone (a 3.3 core context on an off-screen
    // surface).
    static bool OpenGLAvailable();

    // ICNCManager
    bool CheckOutOfWorkingAreaAxes(double X, double Y, double Z, double A, double B, double C,
                                   QString& Axes) override;
    int GetAxesEnabledMask(int CheckMask) const override;
    double GetAxisPostHomingPosition(int AxisIndex) const override;
    bool IsAxisEnabled(int AxisIndex, int CheckMask) const override;
    bool RuntimeJobContinue() override;
    bool RuntimeJobStop() override;
    // True without an active editor.
    bool GetActiveGCodeEditorEmpty() const override;
    TConnectionState GetConnectionState() const override;
    // Stores the state and clears the system information (read again for the new
    // connection). Runs on whichever thread reports the board's state change.
    void SetConnectionState(TConnectionState State) override;

    // Axis queries. Indices 0..8 are X, Y, Z, A, B, C, U, V, W; identifiers are index + 1;
    // masks have bit i for index i. They read the board settings from any thread; the
    // state-dependent ones read the data monitor and belong to the main thread.
    int GetAxesHomingAvailableMask(int CheckMask) const;
    int GetAxesHomingEnabledMask(int CheckMask) const;
    int GetAxesJogEnabledMask(int CheckMask) const;
    static int GetAxisIDFromIndex(int AxisIndex) { return AxisIndex + 1; }
    static int GetAxisIndexFromID(int AxisID) { return AxisID - 1; }
    static int GetAxisIDFromName(const QString& AxisName);
    static QString GetAxisNameFromID(int AxisID);
    static QString GetAxisNameFromIndex(int AxisIndex);
    int GetAxisQuantum(int AxisID) const;
    double GetFixedMaxForAxis(QChar Axis) override;
    double GetFixedMinForAxis(QChar Axis) override;
    // The rotary axes' origins (identifiers 4 to 6; 0 for any other) from the given
    // settings, or from the parameters library's work coordinate systems.
    double GetAxisOriginX(int AxisID, const TControllerSettings& Settings) const override;
    double GetAxisOriginY(int AxisID, const TControllerSettings& Settings) const override;
    double GetAxisOriginZ(int AxisID, const TControllerSettings& Settings) const override;

    // The work offset that the offset read-outs show for axis AxisNumber (1 to 6), mm:
    // the active work coordinate system's parameter while disconnected (may raise the
    // silent abort for a bad axis or system), the board's offset while it runs or
    // simulates, 0 while it starts up, homes, measures or is in alarm. Main thread.
    double AxisOffsetReadout(int AxisNumber) const;
    // The rule of AxisOffsetReadout for one state.
    static double OffsetReadout(TStateMachine State, int32_t BoardOffsetUm,
                                const std::function<double()>& ParameterValue);
    // The target position that the read-outs show for axis AxisID (1 to 6), mm: the
    // positions' target of the tool centre point, 0 while the simulator plays. Main
    // thread.
    double AxisTargetPositionReadout(int AxisID) const;

    // The control system identity: a copy of the record, and whether its board part
    // has been read for the current connection.
    TCNCSystemInfo CNCSystemInfo() const override;
    bool CNCSystemInfoHasData() const;
    // Reads the board part once per connection (the desktop's refresh calls it); while
    // not connected only the program part is filled. Answers whether the board part is
    // there. Main thread; the wait for the board is bounded.
    bool UpdateCNCSystemInfo() override;
    void SetOnConnectionStateChange(std::function<void(TConnectionState)> Handler,
                                    const QString& BoardName = QString()) override;

    // The polling hand-off, on the polling thread after every pass.
    void TargetKavroAccessRefreshDataDone(void* Sender, TConnectionState ConnectionState, bool Completed);
    // The hand panel's input handler (main thread): keeps the last report for the
    // polling hand-off.
    void SmartXTQDeviceInputData(uint8_t ReportID, const TSmartXTQInputData& Data);
    // The hand panel's report as the board takes it: false unless the serial number
    // is 12 characters beginning with "V15-"; analog inputs -512..511 scaled to
    // 0..32767, encoder counts (signed) divided by 4 toward zero.
    static bool ConvertEV715Data(const TSmartXTQInputData& Data, TSmartXTQInputData& Converted);
    // Tests: where the hand panel's HID backend comes from (null: hidapi). A factory
    // that raises makes the creation fail as a broken HID stack would.
    using TSmartXTQBackendFactory = std::function<std::unique_ptr<ISmartXTQHidBackend>()>;
    static void SetSmartXTQBackendFactory(TSmartXTQBackendFactory Factory);

    // IJogManagerHost
    TConnectionState JogConnectionState() const override { return GetConnectionState(); }
    const TProgramSettings* JogProgramSettings() const override { return FProgramSettings.get(); }
    const TControllerSettings* JogControllerSettings() const override { return FControllerSettings.get(); }

    // IKavroDataMonitorHost
    TConnectionState MonitorConnectionState() const override { return GetConnectionState(); }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return FTargetKavroAccess.get(); }
    bool MonitorIsAxisEnabled(int Index) const override { return IsAxisEnabled(Index, 63); }
    double MonitorDisconnectedPosition(int Index) const override;
    int MonitorAuxParametersCount() const override;
    bool MonitorTerminationRequested() const override { return FTerminating.load(); }

    // Properties.
    const QString& UserDataPath() const { return FUserDataPath; }
    const QString& Machine() const { return FMachine; }
    QString MachinePath() const override { return FMachinePath; }
    QString MachineBackupPath() const { return FMachineBackupPath; }
    QString MachineCustomizePath() const override { return FMachineCustomizePath; }
    QString MachineMacrosPath() const override { return FMachineMacrosPath; }
    QString MachineMediaPath() const override { return FMachineMediaPath; }
    QString MachineRunPath() const override { return FMachineRunPath; }
    QString MachineVmPath() const override { return FMachineVmPath; }
    const QString& SamplesPath() const { return FSamplesPath; }
    TProgramSettings* ProgramSettings() const override { return FProgramSettings.get(); }
    TMRUManager* MRUManager() const override { return FMRUManager.get(); }
    ILogManager* LogManager() const override;
    TNGCParameters* NGCParameters() const override { return FNGCParameters.get(); }
    // Made right after the parameters library.
    TNGCPositions* NGCPositions() const override { return FNGCPositions.get(); }
    TNGCTools* NGCTools() const override { return FNGCTools.get(); }
    TMessagesManager* MessagesManager() const override { return FMessagesManager.get(); }
    TControllerSettings* ControllerSettings() const override { return FControllerSettings.get(); }
    TTargetKavroAccess* TargetKavroAccess() const override { return FTargetKavroAccess.get(); }
    TKavroDataMonitor* KavroDataMonitor() const override { return FKavroDataMonitor.get(); }
    TJogManager* JogManager() const { return FJogManager.get(); }
    // Made right after the program settings; it owns the block transfer and the
    // simulator.
    TProjectManager* ProjectManager() const override { return FProjectManager.get(); }
    // The project manager's; null before InitAndCheckModules.
    TTransferManager* TransferManager() const;
    TCNCSimulatorManager* SimulatorManager() const override;
    // The editor whose text is the program (not owned; null: none).
    IGCodeEditor* ActiveGCodeEditor() const override { return FActiveGCodeEditor; }
    void SetActiveGCodeEditor(IGCodeEditor* Value) override { FActiveGCodeEditor = Value; }
    // The last message of a compilation, as the project manager reported it.
    int32_t LastCompileErrorCode() const { return FLastCompileErrorCode; }
    int32_t LastCompileErrorCodeLine() const { return FLastCompileErrorCodeLine; }
    int32_t LastCompileErrorFileLine() const { return FLastCompileErrorFileLine; }
    const QString& LastCompileErrorFileName() const { return FLastCompileErrorFileName; }
    const QString& LastCompileErrorMessage() const { return FLastCompileErrorMessage; }
    // Every playback update of the simulator, forwarded unchanged.
    void SetOnSimulatorUpdate(TCNCSimulatorUpdateEvent Event) override {
        FOnSimulatorUpdate = std::move(Event);
    }
    // Null with "/disable_hid_management" or when its creation failed.
    TSmartXTQManager* SmartXTQManager() const { return FSmartXTQManager.get(); }
    // Made with the board access; null before InitAndCheckModules.
    const TScan3DActivityManager* Scan3DJob() const override { return FScan3DJob.get(); }
    // The manager's own (and its tests') road to change the job.
    TScan3DActivityManager* Scan3DJob() { return FScan3DJob.get(); }

    // What the connect window and the firmware manager window take from the run (the
    // link folder cannot reach the manager). Main thread.
    TConnectContext ConnectContext() const override;
    TFirmwareManagerViewContext FirmwareManagerViewContext() const override;

    bool InCompiling() const override { return FInCompiling.load(); }
    void SetInCompiling(bool Value) { FInCompiling = Value; }
    bool InProjectFileLoad() const { return FInProjectFileLoading.load(); }
    void SetInProjectFileLoad(bool Value) { FInProjectFileLoading = Value; }
    bool InProjectFileSave() const { return FInProjectFileSaving.load(); }
    void SetInProjectFileSave(bool Value) { FInProjectFileSaving = Value; }
    TUserControlMode UserControlMode() const override { return FUserControlMode.load(); }
    void SetUserControlMode(TUserControlMode Value) { FUserControlMode = Value; }

    // ---- API server ----
    // Starts the API server with the program settings' groups and port. False when it
    // listens already, when no server was made, or when the port cannot be bound (after
    // the error dialog). The main form calls it when "api_server_enabled" is on.
    bool APITCPEngineServerStart();
    // Made inactive with the board access; null when the program installed no factory.
    IAPITCPEngineServer* APITCPEngineServer() const { return FAPITCPEngineServer.get(); }

    // ---- the machine control's own operations ----
    const TMachineStatus& Status() const override { return FStatus; }
    bool AbortCompile() override;
    bool JogCommand(TJogCommand Command) override;
    void JogRelease() override;
    void SetJogSpaceMode(TJogSpaceMode Mode) override;
    void SetJogSpaceCustom(int32_t Value) override;
    bool WriteOverride(TOverrideKind Kind, int16_t Value) override;
    bool WritePlasmaTrim(TPlasmaTrim Trim, int16_t Value) override;
    bool WriteGoToPosition(const std::array<int32_t, 6>& Targets, int AxesMask) override;
    bool ReadActiveOriginNumber(int32_t& Number) override;
    int WriteWorkOrigin(int32_t Number, const std::array<int32_t, 6>& Offsets) override;
    IBoardDiagnostics* BoardDiagnostics() override;
    void Disconnect() override;
    // Sends Settings to the board and reads the board's set back into ReadBack, silently
    // and under the board lock; Failure says what went wrong for the caller to show.
    TSettingsTransferResult TransferControllerSettings(const TControllerSettings& Settings,
                                                       TControllerSettings& ReadBack,
                                                       TSettingsTransferFailure& Failure);
    // The editing pages' stores.
    bool ApplyMessages(const TMessagesManager& Messages, QString& Failure) override;
    bool ApplyNGCParameters(const TNGCParameters& Parameters, QString& Failure) override;
    bool ApplyNGCTools(const TNGCTools& Tools, QString& Failure) override;
    bool UseNGCTools(const TNGCTools& Tools) override;
    bool ApplyWorkOrigins(const TNGCParameters& Edited, const std::vector<int32_t>& Ids,
                          QString& Failure) override;
    bool WriteNGCParameters(int32_t First, const std::vector<double>& Values) override;
    void ToolInSpindleDefined() override;
    TSettingsApplyResult ApplyControllerSettings(TControllerSettings& Settings,
                                                 const TMessagesManager& Messages,
                                                 const QString& ToolChangeMacro,
                                                 TSettingsTransferFailure& TransferFailure) override;
    bool ApplyProgramSettings(const TProgramSettings& Settings, const TMessagesManager& Messages,
                              QString& Failure) override;
    // What the status record holds now (the cycle stores it at its end).
    TMachineStatus ReadMachineStatus() const;
    // The machine's folders as the record gives them.
    TMachineFolders MachineFolders() const;

    // ---- machine cycle ----
    // One tick of the 50 ms cycle: the board's request bits, the job time and the
    // available features. The timer's handler; also called directly by tests with the
    // timer stopped.
    void UpdateTimerTick();
    void SetUpdateTimerEnabled(bool Value);
    bool RestartCycleTimer() override;
    // Milliseconds of the last job, pauses included; frozen after it until the next
    // job begins or a reset.
    int64_t ExecutionTime() const { return FExecutionTime.Milliseconds(); }
    void ResetExecutionTime() { FExecutionTime.Reset(); }
    TFlagState ChangeToolIsRequestState() const { return FChangeToolIsRequestState; }
    TFlagState JobContinueIsRequestState() const { return FJobContinueIsRequestState; }
    TFlagState JobStartIsRequestState() const { return FJobStartIsRequestState; }
    TFlagState ResumeIsRequestState() const { return FResumeIsRequestState; }
    uint8_t MacroInputIsRequestState() const { return FMacroInputIsRequestState; }
    const TCNCJobContinueIsRequestEvent& OnJobContinueIsRequest() const override {
        return FOnJobContinueIsRequest;
    }
    void SetOnJobContinueIsRequest(TCNCJobContinueIsRequestEvent Value) override {
        FOnJobContinueIsRequest = std::move(Value);
    }

    // ---- available features ----
    // Computes the set, stores it (and hands it to the data monitor) when it changed,
    // and answers it. Main thread.
    TCNCAvailableFeatures GetAndUpdateAvailableFeatures();
    // A copy of the stored set; any thread.
    TCNCAvailableFeatures AvailableFeatures() const override;
    bool FeatureEnabled(TCNCAvailableFeature Feature) override {
        return GetAndUpdateAvailableFeatures().Contains(Feature);
    }
    // What the rules read now.
    TAvailableFeaturesInputs ReadAvailableFeaturesInputs() const;
    // A job start was written and the monitor has not been fed from a polling round begun
    // after it.
    bool JobStarting() const;
    // Tests: runs on the inputs before the rules (a hook that raises stands for a
    // failing rule).
    void SetAvailableFeaturesInputsHook(std::function<void(TAvailableFeaturesInputs&)> Hook) {
        FAvailableFeaturesInputsHook = std::move(Hook);
    }

    // ---- operator and job commands (main thread) ----
    // Each answers True when done; False on a refused condition or any exception.
    bool EvaluateStartJobRequirements(bool Silent);
    bool EvaluateStartMacroRequirements(const QString& Info, bool Silent) override;
    bool GetCanExecuteMDI() const;
    bool GetCanExecuteMacro() const;
    bool GetCanExecuteProgramAnalysis() const { return true; }
    bool GetCanContinue() const;
    bool GetCanResume() const;
    bool GetInRun() const;
    // The project manager's head-up user message.
    QString GetHUDUserMessage() const;
    bool GetProgramIsAligned() const;
    // The starts check their rule first: refused, an operator is shown the window of the
    // start requirements where the board's start permission alone is missing; a client
    // is shown nothing.
    bool ExecuteProgram(TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteProgramFromLine(uint32_t Line, TCommandOrigin Origin = TCommandOrigin::Operator) override;
    // Point is 1-based.
    bool ExecuteProgramFromPoint(uint32_t Point, TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteProgramResume(TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteProgramResumeFromLine(uint32_t Line,
                                      TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteProgramResumeFromPoint(uint32_t Point,
                                       TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteProgramAnalysis(TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool JobStart() { return ExecuteProgram(); }
    bool JobPause() override;
    bool JobContinue() override;
    bool JobResume() override;
    bool JobStop() override;
    bool ExecuteMDI(const QString& GCode, TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ExecuteMacro(const QString& FileName) override;
    bool ExecuteHoming(int8_t AxesMask) override;
    bool DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) override;
    bool ScanStart() override;
    bool ScanStop() override;
    bool ScanNew() override;
    bool SetScanMode(int8_t Mode) override;
    void SetScanPageShown(bool Shown) override { FScanPageShown = Shown; }
    bool SetScan3DView(IScan3DView* View, const TScan3DHostEvents& Events) override;
    bool SetScanFileName(const QString& FileName) override;
    bool SetScanSetting(TScanSetting Setting, int32_t Value) override;
    bool UpdateScanSettings(bool BoardParameters) override;
    bool GetDefineToolInSpindleAvailable() const;
    bool GetToolInLibrary(int32_t ToolID) const override;
    // "G65 P\"<Name>.ngx\"" (or ".ngc") when the macros folder holds it; else empty.
    QString GetMacroG65CallCode(const QString& Name) const;
    bool FunctionStateIsActive(TCNCFunctionStateName Name) const;
    bool FunctionStateChange(TCNCFunctionStateName Name, TCNCFunctionStateMode State) override;
    bool ToggleOutput(const QString& OutputSymbol);
    bool ToggleAuxOutput(int Index) override;
    bool ToogleSpindle(TSpindleDirection Direction) override;
    bool ResetAlarms() override;
    bool ResetAlarmsHistory() override;
    bool ResetWarnings() override;
    bool ResetWarningsHistory() override;
    bool ProjectFileLoad(const QString& FileName, TLinkRule Links = TLinkRule::Follow,
                         TCommandOrigin Origin = TCommandOrigin::Operator) override;
    bool ProjectFileSave(const QString& FileName, TLinkRule Links = TLinkRule::Follow) override;
    bool ProjectNew() override;
    bool SetProgramText(const QString& Text) override;
    void ProgramTextChanged() override;
    // The program-zero commands of the positions, saving the parameters file; False
    // also when the positions raised.
    bool ProgramPositionSet(int AxisID, double Value) override;
    bool ProgramPositionZero(int AxisID) override;
    bool ProgramPositionZeroAll() override;
    bool SetAllPositions(int Left, int Top) override;
    bool SetPosition(int AxisID, int Left, int Top) override;
    // How compilations draw their tool path (screens and the API set it).
    TToolPathMode ToolPathMode() const { return FToolPathMode.load(); }
    void SetToolPathMode(TToolPathMode Value) override { FToolPathMode = Value; }
    void SetGLSceneFrame(TGLSceneFrame* Frame) override;
    void ClearProjectFileChangedExternally() override;
    void BoardSettingsChecked(bool Changed) override;
    bool SimulatorCommand(TSimulatorCommand Command) override;
    bool SimulatorPlaceAndPauseToLine(int32_t Line) override;
    bool SimulatorSetCurrentTime(uint32_t Milliseconds) override;
    bool SimulatorSetSpeedTrack(int32_t Value) override;
    void ValidateRecentFiles() override;
    bool DeleteRecentFile(int Index) override;
    bool LoadProgramSettingsFile(const std::shared_ptr<IMemento>& Root, QString* ErrorText) override;

    // ---- compile event relays ----
    void SetOnCompileBegin(TCompileBeginEvent Event) override { FOnCompileBegin = std::move(Event); }
    void SetOnCompileClear(TCompileClearEvent Event) override { FOnCompileClear = std::move(Event); }
    void SetOnCompileEnd(TCompileEndEvent Event) override { FOnCompileEnd = std::move(Event); }
    void SetOnCompileMessage(TCompileMessageEvent Event) override { FOnCompileMessage = std::move(Event); }
    void SetOnCompileProgress(TCompileProgressEvent Event) override { FOnCompileProgress = std::move(Event); }

    // The cycle timer (running between InitAndCheckModules and DetachActivities).
    bool UpdateTimerActive() const;
    const QTimer* UpdateTimer() const { return FUpdateTimer.get(); }
    // Number of machine cycles run so far.
    int64_t CycleCount() const { return FCycleCount; }
    // Number of polling hand-offs so far (diagnostics and tests).
    int64_t RefreshDataDoneCount() const { return FRefreshDataDoneCount.load(); }

private:
    // Cycle steps.
    void UpdateChangeToolIsRequest(bool Valid);
    void TickScan3DJob();
    void UpdateJobContinueIsRequest(bool Valid, TStateMachine State);
    void UpdateJobStartIsRequest(bool Valid, TStateMachine State);
    void UpdateResumeIsRequest(bool Valid, TStateMachine State);
    void UpdateMacroInputIsRequest(bool Valid, TStateMachine State);
    void UpdateExecutionTime(TStateMachine State);
    void ResetRequestTracking();
    // Commands.
    // The command's feature in the set evaluated now; a refusal is logged.
    bool CommandEnabled(const char* Command, TCNCAvailableFeature Feature);
    // Whether the set evaluated last would hold Feature with its inputs changed by Change:
    // what a refused command may tell the operator or tidy up.
    bool FeatureWouldHold(TCNCAvailableFeature Feature,
                          const std::function<void(TAvailableFeaturesInputs&)>& Change) const;
    // Only the board's start permission keeps Feature out of the set evaluated last.
    bool LacksOnlyStartPermission(TCNCAvailableFeature Feature) const;
    // A start's rule; refused for want of the board's start permission alone, an
    // operator is told so (the start requirements' window).
    bool StartEnabled(const char* Command, TCNCAvailableFeature Feature, TCommandOrigin Origin);
    // The editor is empty and the rule refuses the command for that alone: the project
    // is cleared (and the clicks queued meanwhile dropped).
    bool EmptyEditorRefuses(TCNCAvailableFeature Feature);
    // The axes of AxesMask (bit 0 X .. bit 5 C) whose member of the group Any is in the
    // set evaluated now.
    int CommandEnabledAxes(const char* Command, TCNCAvailableFeature Any, int AxesMask);
    bool ProgramPositionEnabled(const char* Command, int AxisID);
    // An active editor that takes text, and the program's modification rule.
    bool ProgramTextMayChange(const char* Command);
    // What a store makes wrong of the project.
    enum class TProjectDrop { None, Compilation, Data };
    // The stores' one way: Own takes Edited (unless it is Own), is written to FileName and
    // drops what Drop says; False with Failure (the file, or what was raised).
    template <class T>
    bool StoreEdited(const char* Command, T& Own, const T& Edited, const QString& FileName, TProjectDrop Drop,
                     QString& Failure);
    bool StoreMessages(const char* Command, const TMessagesManager& Messages, QString& Failure);
    // The libraries' rule (LibraryCanSave) in the state of now; a refusal is logged.
    bool LibraryMayBeStored(const char* Command);
    bool AnalyseProgram(bool CheckRule, TCommandOrigin Origin);
    bool WriteJobCommand(const char* Symbol, int32_t Value);
    bool WriteJobStart();
    bool StartCompiledProgram();
    bool EditorEmptyClearsProject();
    bool WriteFlag(const QString& Symbol, bool Value);
    bool ToggleFlag(const QString& Symbol);
    TStateMachine MonitorState() const;
    void OnSimulatorUpdate(TCNCSimulatorManager* Sender, int64_t DataIndex);
    void HookProjectManager();
    void FeedMonitor();
    double FixedLimitForAxis(QChar Axis, bool Max);
    double AxisOrigin(int AxisID, const TControllerSettings& Settings, int Coordinate) const;
    int32_t AxisSetting(int AxisIndex, const char* Suffix) const;
    // The axis types and homing modes the cycle asks for on every tick, read from one
    // published set of the board settings and kept until another is published.
    struct TAxisSettingValues {
        std::array<int32_t, 9> AxisType{};
        std::array<int32_t, 6> HomeMode{};
    };
    TAxisSettingValues AxisSettingValues() const;
    static int AxesEnabledMask(const TAxisSettingValues& Values, int CheckMask);
    static int AxesHomingAvailableMask(const TAxisSettingValues& Values, int CheckMask);
    bool AxesMovableState(bool Jog) const;
    bool EV715Flag();
    bool UpdateEV715Data();

    std::unique_ptr<QTimer> FUpdateTimer;
    mutable std::mutex FAxisSettingValuesLock;
    mutable std::shared_ptr<const TControllerSettingsSnapshot> FAxisSettingValuesSource; // read from
    mutable TAxisSettingValues FAxisSettingValues;
    // When the last tick began or the timer started (the program's clock), and whether
    // RestartCycleTimer has queued a tick that is due.
    int64_t FLastTickMs = 0;
    bool FDueTickQueued = false;
    // Stopped and freed first, so no request reaches a half-freed manager.
    std::unique_ptr<IAPITCPEngineServer> FAPITCPEngineServer;
    std::unique_ptr<TProgramSettings> FProgramSettings;
    std::unique_ptr<TLogManager> FLogManager;
    std::unique_ptr<TMessagesManager> FMessagesManager;
    std::unique_ptr<TMRUManager> FMRUManager;
    std::unique_ptr<TNGCParameters> FNGCParameters;
    std::unique_ptr<TNGCPositions> FNGCPositions;
    std::unique_ptr<TNGCTools> FNGCTools;
    std::unique_ptr<TControllerSettings> FControllerSettings;
    std::unique_ptr<TProjectManager> FProjectManager;
    IGCodeEditor* FActiveGCodeEditor = nullptr;
    int32_t FLastCompileErrorCode = 0;
    int32_t FLastCompileErrorCodeLine = 0;
    int32_t FLastCompileErrorFileLine = 0;
    QString FLastCompileErrorFileName;
    QString FLastCompileErrorMessage;
    TCNCSimulatorUpdateEvent FOnSimulatorUpdate;
    std::unique_ptr<TKavroDataMonitor> FKavroDataMonitor;
    std::unique_ptr<TJogManager> FJogManager;
    // Guards the hand panel's last report (written on the main thread, read by polling).
    TSmartCriticalSection FSmartXTQDataCriticalSection;
    TSmartXTQInputData FSmartXTQData;
    std::unique_ptr<TSmartXTQManager> FSmartXTQManager;
    // The hand panel's state as the main thread last saw it, for the polling thread.
    std::atomic<TSmartXTQDeviceState> FSmartXTQDeviceState{sasdds_Disconnected};
    bool FDisableHIDManagement = false;
    // Freed last: its polling thread ends with it.
    std::unique_ptr<TTargetKavroAccess> FTargetKavroAccess;
    std::unique_ptr<TBoardDiagnostics> FBoardDiagnostics;
    // Freed first: its workers read the board through the monitor and the access.
    std::unique_ptr<TScan3DActivityManager> FScan3DJob;
    bool FScanPageShown = false;

    // Guards the connection state and the system information.
    mutable TSmartCriticalSection FConnectionStateLock;
    TConnectionState FConnectionState = cncs_Disconnected;
    TCNCSystemInfo FCNCSystemInfo;
    bool FCNCSystemInfoHasData = false;
    // Raised by every state change, so that a read begun for one connection is not
    // stored for the next.
    uint64_t FConnectionGeneration = 0;

    // Board request tracking (main thread).
    TFlagState FChangeToolIsRequestState = flgsUndefined;
    TFlagState FJobContinueIsRequestState = flgsUndefined;
    TFlagState FJobStartIsRequestState = flgsUndefined;
    TFlagState FResumeIsRequestState = flgsUndefined;
    uint8_t FMacroInputIsRequestState = MacroInputNotSeen;
    TExecutionTime FExecutionTime;
    TCNCJobContinueIsRequestEvent FOnJobContinueIsRequest;
    // The last computed set, read by any thread.
    mutable TSmartCriticalSection FAvailableFeaturesLock;
    TCNCAvailableFeatures FAvailableFeatures;
    std::function<void(TAvailableFeaturesInputs&)> FAvailableFeaturesInputsHook;
    // What the last computation read (main thread).
    TAvailableFeaturesInputs FAvailableFeaturesInputs;
    QString FAvailableFeaturesFailure;
    std::atomic<TToolPathMode> FToolPathMode{tpmd_ModelTool};
    TCompileBeginEvent FOnCompileBegin;
    TCompileClearEvent FOnCompileClear;
    TCompileEndEvent FOnCompileEnd;
    TCompileMessageEvent FOnCompileMessage;
    TCompileProgressEvent FOnCompileProgress;

    // A job start written whose effect the monitor has not shown yet: the polling round
    // after the write, and the round the monitor was last fed from (main thread).
    bool FJobStartPending = false;
    uint32_t FJobStartRounds = 0;
    uint32_t FMonitorRounds = 0;
    std::atomic<bool> FInCompiling{false};
    std::atomic<bool> FInProjectFileLoading{false};
    std::atomic<bool> FInProjectFileSaving{false};
    std::atomic<TUserControlMode> FUserControlMode{ucmdMachine};
    std::atomic<bool> FTerminating{false};

    QString FUserDataPath;
    QString FMachine;
    QString FMachinePath;
    QString FMachineBackupPath;
    QString FMachineCustomizePath;
    QString FMachineMacrosPath;
    QString FMachineMediaPath;
    QString FMachineRunPath;
    QString FMachineVmPath;
    // The machine folder did not exist before this start: its files are new, not lost.
    bool FFirstStart = false;
    QString FSamplesPath;

    int64_t FCycleCount = 0;
    // Made at the end of every cycle.
    TMachineStatus FStatus;
    std::atomic<int64_t> FRefreshDataDoneCount{0};
};

// The one manager of the run; null before the start routine and after the stop routine.
extern TCNCManager* CNCManager;
