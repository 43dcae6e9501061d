/*
 * Implements IMachineControl with public fields that the test sets before handing the fake over
 * and reads afterwards. State queries answer from Record and LibraryTools, object accessors return
 * the test's pointers unchanged, and event setters store handlers in public fields without ever
 * raising them. Commands go through Call, which appends a text line to Calls. A few commands also
 * act on MRU, Program or TakeTools, but only when Answer is true.
 */
#pragma once
// A machine control without a manager: the test writes the cycle's record itself, hands
// in the run's objects it needs (null otherwise) and reads back the commands the screen
// gave, one line each ("ExecuteHoming 7"). Every command answers Answer. It names nothing
// above the link, so the lower folders' frames are tested with it too.

#include "osConnectJob.h"
#include "osFirmwareManagerViewContext.h"
#include "osIMachineControl.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"

#include <QString>
#include <QStringList>

#include <set>

// Owns none of the objects it points to; every pointer field belongs to the test and must outlive
// the fake's use.
class TFakeMachineControl : public IMachineControl {
public:
    // What Status() answers.
    TMachineStatus Record;
    // The run's objects; null unless the test sets them.
    TProgramSettings* Program = nullptr;
    // Each accessor below returns these pointers as they are, so code under test sees null for any
    // the test leaves unset.
    TControllerSettings* Board = nullptr;
    TMessagesManager* Messages = nullptr;
    TMRUManager* MRU = nullptr;
    TNGCParameters* Parameters = nullptr;
    TNGCTools* Tools = nullptr;
    TNGCPositions* Positions = nullptr;
    TProjectManager* Project = nullptr;
    TCNCSimulatorManager* Simulator = nullptr;
    ILogManager* Log = nullptr;
    IGCodeEditor* Editor = nullptr;
    TGLSceneFrame* Scene = nullptr;
    TScan3DActivityManager* Scan = nullptr;
    // What every command answers.
    bool Answer = true;
    // What ReadActiveOriginNumber reads, and how many symbols WriteWorkOrigin writes.
    int32_t OriginNumber = 1;
    // Returned by WriteWorkOrigin only while Answer is true; otherwise that call returns 0.
    int OriginWritten = 7;
    // The tool numbers the library holds.
    std::set<int32_t> LibraryTools;
    // Where ApplyNGCTools and UseNGCTools put the page's table while Answer holds (none:
    // nowhere), as the manager puts it into the run's.
    std::function<void(const TNGCTools&)> TakeTools;
    // The commands given, in order.
    QStringList Calls;
    // How often the program's editor reported a change (not in Calls: every keystroke
    // reports one).
    int ProgramTextChanges = 0;
    // Whether a scan page is shown (not in Calls: pages come and go with every view).
    bool ScanPageShown = false;
    // The last state SetConnectionState stored.
    TConnectionState StoredConnectionState = cncs_Disconnected;

    // ---- state ----
    const TMachineStatus& Status() const override { return Record; }
    // Both feature queries read Record.Features, so setting the features in Record changes
    // AvailableFeatures and FeatureEnabled together.
    TCNCAvailableFeatures AvailableFeatures() const override { return Record.Features; }
    bool FeatureEnabled(TCNCAvailableFeature Feature) override { return Record.Features.Contains(Feature); }
    bool InCompiling() const override { return Record.InCompiling; }
    // True only for numbers the test put into LibraryTools. Duplicates collapse in the set.
    bool GetToolInLibrary(int32_t ToolID) const override { return LibraryTools.count(ToolID) > 0; }

    // ---- the run's objects ----
    const TProgramSettings* ProgramSettings() const override { return Program; }
    const TControllerSettings* ControllerSettings() const override { return Board; }
    const TMessagesManager* MessagesManager() const override { return Messages; }
    const TMRUManager* MRUManager() const override { return MRU; }
    const TNGCParameters* NGCParameters() const override { return Parameters; }
    const TNGCTools* NGCTools() const override { return Tools; }
    const TNGCPositions* NGCPositions() const override { return Positions; }
    const TProjectManager* ProjectManager() const override { return Project; }
    const TCNCSimulatorManager* SimulatorManager() const override { return Simulator; }
    const ILogManager* LogManager() const override { return Log; }
    const TScan3DActivityManager* Scan3DJob() const override { return Scan; }

    // ---- events: kept, never raised ----
    void SetOnCompileBegin(TCompileBeginEvent Event) override { OnCompileBegin = std::move(Event); }
    void SetOnCompileClear(TCompileClearEvent Event) override { OnCompileClear = std::move(Event); }
    void SetOnCompileEnd(TCompileEndEvent Event) override { OnCompileEnd = std::move(Event); }
    void SetOnCompileMessage(TCompileMessageEvent Event) override { OnCompileMessage = std::move(Event); }
    void SetOnCompileProgress(TCompileProgressEvent Event) override { OnCompileProgress = std::move(Event); }
    void SetOnSimulatorUpdate(TCNCSimulatorUpdateEvent Event) override {
        OnSimulatorUpdate = std::move(Event);
    }
    TCompileBeginEvent OnCompileBegin;
    TCompileClearEvent OnCompileClear;
    TCompileEndEvent OnCompileEnd;
    TCompileMessageEvent OnCompileMessage;
    TCompileProgressEvent OnCompileProgress;
    TCNCSimulatorUpdateEvent OnSimulatorUpdate;

    // ---- commands ----
    // A client's command is named with " (client)" after it.
    bool ExecuteProgram(TCommandOrigin Origin = TCommandOrigin::Operator) override {
        // Named adds " (client)" for client-origin commands, so a client start records
        // "ExecuteProgram (client)" and an operator start records "ExecuteProgram".
        return Call(Named("ExecuteProgram", Origin));
    }
    bool ExecuteProgramFromLine(uint32_t Line, TCommandOrigin Origin = TCommandOrigin::Operator) override {
        // The line number is formatted by the numeric Text template, for example
        // "ExecuteProgramFromLine 12".
        return Call(Named("ExecuteProgramFromLine", Origin), Line);
    }
    bool ExecuteProgramFromPoint(uint32_t Point, TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ExecuteProgramFromPoint", Origin), Point);
    }
    bool ExecuteProgramResume(TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ExecuteProgramResume", Origin));
    }
    bool ExecuteProgramResumeFromLine(uint32_t Line,
                                      TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ExecuteProgramResumeFromLine", Origin), Line);
    }
    bool ExecuteProgramResumeFromPoint(uint32_t Point,
                                       TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ExecuteProgramResumeFromPoint", Origin), Point);
    }
    bool ExecuteProgramAnalysis(TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ExecuteProgramAnalysis", Origin));
    }
    // Commands without arguments record just their name, such as "JobStop".
    bool AbortCompile() override { return Call(QStringLiteral("AbortCompile")); }
    bool JobPause() override { return Call(QStringLiteral("JobPause")); }
    bool JobContinue() override { return Call(QStringLiteral("JobContinue")); }
    bool JobResume() override { return Call(QStringLiteral("JobResume")); }
    bool JobStop() override { return Call(QStringLiteral("JobStop")); }
    bool ExecuteHoming(int8_t AxesMask) override { return Call(QStringLiteral("ExecuteHoming"), AxesMask); }
    bool ExecuteMDI(const QString& GCode, TCommandOrigin Origin = TCommandOrigin::Operator) override {
        // The G-code text is recorded verbatim, spaces included, for example "ExecuteMDI G0 X1".
        return Call(Named("ExecuteMDI", Origin), GCode);
    }
    bool EvaluateStartMacroRequirements(const QString& Info, bool Silent) override {
        // A bool argument goes through the bool overload, giving "EvaluateStartMacroRequirements
        // info false".
        return Call(QStringLiteral("EvaluateStartMacroRequirements"), Info, Silent);
    }
    bool ExecuteMacro(const QString& FileName) override {
        return Call(QStringLiteral("ExecuteMacro"), FileName);
    }
    bool DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) override {
        return Call(QStringLiteral("DefineToolInSpindle"), ToolID, EnableG43Compensation);
    }
    bool ScanStart() override { return Call(QStringLiteral("ScanStart")); }
    bool ScanStop() override { return Call(QStringLiteral("ScanStop")); }
    bool ScanNew() override { return Call(QStringLiteral("ScanNew")); }
    // Enumerations and small integer types are cast to int so the line holds their numeric value.
    bool SetScanMode(int8_t Mode) override { return Call(QStringLiteral("SetScanMode"), int(Mode)); }
    // Only stored in ScanPageShown, not added to Calls.
    void SetScanPageShown(bool Shown) override { ScanPageShown = Shown; }
    // Not recorded; it only returns Answer. UpdateScanSettings behaves the same way.
    bool SetScan3DView(IScan3DView*, const TScan3DHostEvents&) override { return Answer; }
    bool SetScanFileName(const QString& FileName) override {
        return Call(QStringLiteral("SetScanFileName"), FileName);
    }
    bool SetScanSetting(TScanSetting Setting, int32_t Value) override {
        return Call(QStringLiteral("SetScanSetting"), int(Setting), Value);
    }
    bool UpdateScanSettings(bool) override { return Answer; }
    bool ResetAlarms() override { return Call(QStringLiteral("ResetAlarms")); }
    bool ResetAlarmsHistory() override { return Call(QStringLiteral("ResetAlarmsHistory")); }
    bool ResetWarnings() override { return Call(QStringLiteral("ResetWarnings")); }
    bool ResetWarningsHistory() override { return Call(QStringLiteral("ResetWarningsHistory")); }

    bool JogCommand(TJogCommand Command) override { return Call(QStringLiteral("JogCommand"), int(Command)); }
    // Void commands still record their line; the Answer that Call returns is dropped.
    void JogRelease() override { Call(QStringLiteral("JogRelease")); }
    void SetJogSpaceMode(TJogSpaceMode Mode) override { Call(QStringLiteral("SetJogSpaceMode"), int(Mode)); }
    void SetJogSpaceCustom(int32_t Value) override { Call(QStringLiteral("SetJogSpaceCustom"), Value); }

    bool FunctionStateChange(TCNCFunctionStateName Name, TCNCFunctionStateMode State) override {
        return Call(QStringLiteral("FunctionStateChange"), int(Name), int(State));
    }
    bool ToggleAuxOutput(int Index) override { return Call(QStringLiteral("ToggleAuxOutput"), Index); }
    bool ToogleSpindle(TSpindleDirection Direction) override {
        return Call(QStringLiteral("ToogleSpindle"), int(Direction));
    }
    bool WriteOverride(TOverrideKind Kind, int16_t Value) override {
        // The override kind is recorded as the text OverrideShortName gives, not as a number.
        return Call(QStringLiteral("WriteOverride"), OverrideShortName(Kind), Value);
    }
    bool WritePlasmaTrim(TPlasmaTrim Trim, int16_t Value) override {
        return Call(QStringLiteral("WritePlasmaTrim"), PlasmaTrimValueSymbol(Trim), Value);
    }
    bool WriteGoToPosition(const std::array<int32_t, 6>& Targets, int AxesMask) override {
        // All six targets come first, then the mask, for example "WriteGoToPosition 0 0 1000 0 0 0
        // 4".
        return Call(QStringLiteral("WriteGoToPosition"), Targets[0], Targets[1], Targets[2], Targets[3],
                    Targets[4], Targets[5], AxesMask);
    }

    bool ReadActiveOriginNumber(int32_t& Number) override {
        // Number is filled from OriginNumber before the call is recorded, even when Answer is
        // false and the call reports failure.
        Number = OriginNumber;
        return Call(QStringLiteral("ReadActiveOriginNumber"));
    }
    int WriteWorkOrigin(int32_t Number, const std::array<int32_t, 6>& Offsets) override {
        // The number is recorded first, followed by the six offsets.
        Call(QStringLiteral("WriteWorkOrigin"), Number, Offsets[0], Offsets[1], Offsets[2], Offsets[3],
             Offsets[4], Offsets[5]);
        // With Answer true the default reports 7; with Answer false it reports 0, whatever the
        // offsets were.
        return Answer ? OriginWritten : 0;
    }

    bool ProgramPositionSet(int AxisID, double Value) override {
        // The double goes through QString::number, so 1.5 is recorded as "1.5".
        return Call(QStringLiteral("ProgramPositionSet"), AxisID, Value);
    }
    bool ProgramPositionZero(int AxisID) override {
        return Call(QStringLiteral("ProgramPositionZero"), AxisID);
    }
    bool ProgramPositionZeroAll() override { return Call(QStringLiteral("ProgramPositionZeroAll")); }
    bool SetAllPositions(int Left, int Top) override {
        return Call(QStringLiteral("SetAllPositions"), Left, Top);
    }
    bool SetPosition(int AxisID, int Left, int Top) override {
        return Call(QStringLiteral("SetPosition"), AxisID, Left, Top);
    }

    // The link rule is ignored and left out of the recorded line; only the origin suffix and the
    // file name appear.
    bool ProjectFileLoad(const QString& FileName, TLinkRule = TLinkRule::Follow,
                         TCommandOrigin Origin = TCommandOrigin::Operator) override {
        return Call(Named("ProjectFileLoad", Origin), FileName);
    }
    bool ProjectFileSave(const QString& FileName, TLinkRule = TLinkRule::Follow) override {
        return Call(QStringLiteral("ProjectFileSave"), FileName);
    }
    bool ProjectNew() override { return Call(QStringLiteral("ProjectNew")); }
    bool SetProgramText(const QString& Text) override { return Call(QStringLiteral("SetProgramText"), Text); }
    // Only counted, so typing in the editor does not flood Calls.
    void ProgramTextChanged() override { ++ProgramTextChanges; }
    IGCodeEditor* ActiveGCodeEditor() const override { return Editor; }
    // ActiveGCodeEditor reads the same Editor field back.
    void SetActiveGCodeEditor(IGCodeEditor* Value) override { Editor = Value; }
    void SetToolPathMode(TToolPathMode Mode) override { Call(QStringLiteral("SetToolPathMode"), int(Mode)); }
    // Stored in Scene only; nothing is recorded.
    void SetGLSceneFrame(TGLSceneFrame* Frame) override { Scene = Frame; }
    void ClearProjectFileChangedExternally() override {
        Call(QStringLiteral("ClearProjectFileChangedExternally"));
    }
    void BoardSettingsChecked(bool Changed) override {
        Call(QStringLiteral("BoardSettingsChecked"), Changed);
    }
    // "SimulatorCommand 0" for Start .. "5" for StepForward.
    bool SimulatorCommand(TSimulatorCommand Command) override {
        return Call(QStringLiteral("SimulatorCommand"), int(Command));
    }
    bool SimulatorPlaceAndPauseToLine(int32_t Line) override {
        return Call(QStringLiteral("SimulatorPlaceAndPauseToLine"), Line);
    }
    bool SimulatorSetCurrentTime(uint32_t Milliseconds) override {
        return Call(QStringLiteral("SimulatorSetCurrentTime"), Milliseconds);
    }
    bool SimulatorSetSpeedTrack(int32_t Value) override {
        return Call(QStringLiteral("SimulatorSetSpeedTrack"), Value);
    }
    // The recent files and the program settings file act on MRU and Program as the
    // manager's do on its own, while Answer holds.
    void ValidateRecentFiles() override {
        // The call is always recorded. MRU validates only when Answer is true and MRU is set.
        if (Call(QStringLiteral("ValidateRecentFiles")) && MRU)
            MRU->ValidateItems();
    }
    bool DeleteRecentFile(int Index) override {
        // Short-circuit order keeps the call recorded even when it fails. A null MRU or an index
        // outside 0..Count()-1 returns false without deleting; with Count() at 3, an index of 3
        // returns false.
        if (!Call(QStringLiteral("DeleteRecentFile"), Index) || !MRU || Index < 0 || Index >= MRU->Count())
            return false;
        MRU->Delete(Index);
        return true;
    }
    bool LoadProgramSettingsFile(const std::shared_ptr<IMemento>& Root, QString* ErrorText) override {
        // A null Root returns false after the call has been recorded.
        if (!Call(QStringLiteral("LoadProgramSettingsFile")) || !Root)
            return false;
        // MRU loads from the same root before Program is tried, so its items can change even when
        // the call returns false.
        if (MRU)
            MRU->LoadFromMemento(Root);
        // A null Program makes the result false. Otherwise the result is whatever Program's own
        // load reports, with ErrorText passed through.
        return Program && Program->LoadFromMemento(Root, ErrorText);
    }

    // Default-constructed contexts, so the connect and firmware views receive empty values.
    TConnectContext ConnectContext() const override { return {}; }
    TFirmwareManagerViewContext FirmwareManagerViewContext() const override { return {}; }
    void Disconnect() override { Call(QStringLiteral("Disconnect")); }
    bool UpdateCNCSystemInfo() override { return Call(QStringLiteral("UpdateCNCSystemInfo")); }
    // The second argument is ignored, and a later call replaces the stored handler.
    void SetOnConnectionStateChange(std::function<void(TConnectionState)> Handler, const QString&) override {
        OnConnectionStateChange = std::move(Handler);
    }
    std::function<void(TConnectionState)> OnConnectionStateChange;
    // Stored only, not recorded, so tests read the state from StoredConnectionState.
    void SetConnectionState(TConnectionState State) override { StoredConnectionState = State; }
    bool ApplyMessages(const TMessagesManager&, QString&) override {
        return Call(QStringLiteral("ApplyMessages"));
    }
    bool ApplyNGCParameters(const TNGCParameters&, QString&) override {
        return Call(QStringLiteral("ApplyNGCParameters"));
    }
    // No file is written.
    bool ApplyNGCTools(const TNGCTools& T, QString&) override {
        // The table reaches TakeTools before the line is recorded, and only while Answer is true.
        TakeTable(T);
        return Call(QStringLiteral("ApplyNGCTools"));
    }
    bool UseNGCTools(const TNGCTools& T) override {
        TakeTable(T);
        return Call(QStringLiteral("UseNGCTools"));
    }
    // "ApplyWorkOrigins 12" (how many parameters); nothing is taken.
    bool ApplyWorkOrigins(const TNGCParameters&, const std::vector<int32_t>& Ids, QString&) override {
        // Only the count of identifiers is recorded; the parameters and error text are not
        // touched.
        return Call(QStringLiteral("ApplyWorkOrigins"), int(Ids.size()));
    }
    bool WriteNGCParameters(int32_t First, const std::vector<double>& Values) override {
        // Records the first parameter number and how many values follow, for example
        // "WriteNGCParameters 5221 6".
        return Call(QStringLiteral("WriteNGCParameters"), First, int(Values.size()));
    }
    void ToolInSpindleDefined() override { Call(QStringLiteral("ToolInSpindleDefined")); }
    TSettingsApplyResult ApplyControllerSettings(TControllerSettings&, const TMessagesManager&,
                                                 const QString& ToolChangeMacro,
                                                 TSettingsTransferFailure&) override {
        // Only Stored is set from Answer; every other field keeps its default.
        TSettingsApplyResult result;
        // The tool change macro name is the only argument recorded.
        result.Stored = Call(QStringLiteral("ApplyControllerSettings"), ToolChangeMacro);
        return result;
    }
    bool ApplyProgramSettings(const TProgramSettings&, const TMessagesManager&, QString&) override {
        return Call(QStringLiteral("ApplyProgramSettings"));
    }
    // Always false and never recorded, whatever Answer holds.
    bool RestartCycleTimer() override { return false; }
    IBoardDiagnostics* Diagnostics = nullptr;
    // Returns the test's Diagnostics pointer, null unless the test sets it.
    IBoardDiagnostics* BoardDiagnostics() override { return Diagnostics; }

private:
    void TakeTable(const TNGCTools& T) {
        // An unset TakeTools or a false Answer leaves the table untaken.
        if (Answer && TakeTools)
            TakeTools(T);
    }
    static QString Text(const QString& Value) { return Value; }
    // A non-template overload wins over the template when both match exactly, so bool prints
    // "true" or "false" rather than 1 or 0.
    static QString Text(bool Value) { return Value ? QStringLiteral("true") : QStringLiteral("false"); }
    // Every other argument type goes through QString::number.
    template <typename T> static QString Text(T Value) { return QString::number(Value); }
    // Records "Name A B ..." and answers Answer.
    static QString Named(const char* Name, TCommandOrigin Origin) {
        return QLatin1String(Name) +
               (Origin == TCommandOrigin::Client ? QStringLiteral(" (client)") : QString());
    }
    // The fold appends each argument in order and joins them with single spaces, so
    // Call("SetPosition", 2, 10, 20) records "SetPosition 2 10 20". The result is always Answer.
    template <typename... Args> bool Call(const QString& Name, const Args&... Values) {
        QStringList line{Name};
        (line.append(Text(Values)), ...);
        Calls.append(line.join(QLatin1Char(' ')));
        return Answer;
    }
};
