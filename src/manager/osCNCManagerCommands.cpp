// The operator's and the board's commands: program starts through the project
// manager's compilations, the job commands, homing, tool in spindle, the machine
// functions and the project file commands. Each checks its conditions, compiles what
// is needed and writes the board symbols in a fixed order.
//
// A command that has an available feature checks it here, evaluated at the command, so
// that the rule which lights its button and its entry in the API's "enabled.commands" is
// the one that lets it run, whoever calls.

#include "osCNCManager.h"

#include "osBoardSymbols.h"
#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osGoToPositionWriter.h"
#include "osJogManager.h"
#include "osMacroCallCode.h"
#include "osManagerCommand.h"
#include "osManagerLog.h"
#include "osMRUManager.h"
#include "osNGCPositions.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osScan3DActivityManager.h"
#include "osStartup.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osWorkOriginWriter.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace {

// The job commands' symbols (32-bit, written with retries).
const char* const kJobExecutionState = BoardSymbols::Intfmon::JobExecutionState;
const char* const kStartJob = BoardSymbols::Intfmon::StartJob;
const char* const kPauseJob = BoardSymbols::Intfmon::PauseJob;
const char* const kResumeJob = BoardSymbols::Intfmon::ResumeJob;
const char* const kStopJob = BoardSymbols::Intfmon::StopJob;
const char* const kResetAlarms = BoardSymbols::Intfmon::ResetAlarms;
const char* const kResetAlarmsHistory = BoardSymbols::Intfmon::ResetAlarmsHistory;
const char* const kResetWarnings = BoardSymbols::Intfmon::ResetWarnings;
const char* const kResetWarningsHistory = BoardSymbols::Intfmon::ResetWarningsHistory;
// Written directly on the board connection under the board lock.
const char* const kStartHoming = BoardSymbols::Intfmon::StartHoming; // 8-bit axes mask
const char* const kAuxOutput = BoardSymbols::Intfmon::AuxOutput;     // 8-bit array
const char* const kSpindleCW = BoardSymbols::Intfmon::SpindleCW;     // flags from here on
const char* const kSpindleCCW = BoardSymbols::Intfmon::SpindleCCW;
const char* const kMist = BoardSymbols::Intfmon::Mist;
const char* const kFlood = BoardSymbols::Intfmon::Flood;
const char* const kPlasmaTorch = BoardSymbols::Intfmon::PlasmaTorch;
const char* const kTHCDisable = BoardSymbols::Intfmon::THCDisable;

// WriteJobCommand tries each job symbol write this many times.
constexpr int kWriteAttempts = 3;

// These are the compile modes that produce a runnable program. Any other compile mode makes
// GetProgramIsAligned return false.
bool IsProgramMode(TCompileMode Mode) {
    return Mode == cmmd_Program || Mode == cmmd_ProgramFromLine || Mode == cmmd_ProgramForResume ||
           Mode == cmmd_ProgramForResumeFromLine || Mode == cmmd_ProgramForAnalysis;
}

} // namespace

// ---- conditions ----

bool TCNCManager::CommandEnabled(const char* Command, TCNCAvailableFeature Feature) {
    // Evaluated now, not read from the last cycle: a compilation, a load or a job start
    // of the last moments counts.
    if (GetAndUpdateAvailableFeatures().Contains(Feature))
        return true;
    qCInfo(lcManager).noquote() << "Command" << Command
                                << "not enabled now:" << CNCAvailableFeatureName(Feature);
    return false;
}

// Evaluates the feature rule on a copy of the last inputs with one change applied, answering
// whether Feature would hold if only that input differed. The manager's own inputs are not
// modified.
bool TCNCManager::FeatureWouldHold(TCNCAvailableFeature Feature,
                                   const std::function<void(TAvailableFeaturesInputs&)>& Change) const {
    TAvailableFeaturesInputs in = FAvailableFeaturesInputs;
    Change(in);
    return EvaluateAvailableFeatures(in).Contains(Feature);
}

// True when the start permission is the only missing input: it is false now, and setting it alone
// would make Feature hold. If another input also blocks Feature, flipping StartAllowed leaves the
// feature off and the result is false.
bool TCNCManager::LacksOnlyStartPermission(TCNCAvailableFeature Feature) const {
    return !FAvailableFeaturesInputs.StartAllowed &&
           FeatureWouldHold(Feature, [](TAvailableFeaturesInputs& In) { In.StartAllowed = true; });
}

// EvaluateStartJobRequirements is called only for its homing message. Its return value is ignored
// and the start is refused anyway.
bool TCNCManager::StartEnabled(const char* Command, TCNCAvailableFeature Feature, TCommandOrigin Origin) {
    if (CommandEnabled(Command, Feature))
        return true;
    // The operator asked for a start the board does not allow yet: he is told why. A
    // start refused for anything else (a job running, an empty program) was not offered.
    if (Origin == TCommandOrigin::Operator && LacksOnlyStartPermission(Feature))
        EvaluateStartJobRequirements(false);
    return false;
}

// Returns true only when an empty editor is the sole input blocking Feature and the editor really
// is empty, in which case the project is cleared. Callers use it for that side effect after a
// refusal and ignore the result.
bool TCNCManager::EmptyEditorRefuses(TCNCAvailableFeature Feature) {
    if (!FAvailableFeaturesInputs.EditorEmpty ||
        !FeatureWouldHold(Feature, [](TAvailableFeaturesInputs& In) { In.EditorEmpty = false; }))
        return false;
    return EditorEmptyClearsProject();
}

// The result is the part of AxesMask whose axes the feature allows now. Example: mask 0b101 with
// only the first axis allowed gives 0b001. A zero result is logged and means refused.
int TCNCManager::CommandEnabledAxes(const char* Command, TCNCAvailableFeature Any, int AxesMask) {
    const int enabled = AvailableFeatureAxes(GetAndUpdateAvailableFeatures(), Any) & AxesMask;
    if (enabled == 0)
        qCInfo(lcManager).noquote() << "Command" << Command << "not enabled now for the axes" << AxesMask
                                    << ":" << CNCAvailableFeatureName(Any);
    return enabled;
}

// A missing data monitor counts as start not allowed. Silent callers get only the result, with no
// message window.
bool TCNCManager::EvaluateStartJobRequirements(bool Silent) {
    return Guarded("EvaluateStartJobRequirements", [&]() -> bool {
        if (FKavroDataMonitor && FKavroDataMonitor->StartAllowed())
            return true;
        if (!Silent)
            ShowErrorMessage(ZTr("Homing Procedure not Performed"), ZTr("Press OK button to continue"),
                             ZTr("Start program not possible !\\n\\nHoming procedure must be performed yet."),
                             QString());
        return false;
    });
}

bool TCNCManager::EvaluateStartMacroRequirements(const QString& Info, bool Silent) {
    return Guarded("EvaluateStartMacroRequirements", [&]() -> bool {
        // The macro's rule before any window: a macro that may not run now is not asked
        // about, and the homing window comes only where the start permission alone lacks.
        if (!CommandEnabled("EvaluateStartMacroRequirements", cncf_ExecuteMacro)) {
            if (!Silent && LacksOnlyStartPermission(cncf_ExecuteMacro))
                ShowErrorMessage(
                    ZTr("Homing Procedure not Performed"), ZTr("Press OK button to continue"),
                    ZTr("Start macro not possible !\\n\\nHoming procedure must be performed yet."),
                    QString());
            return false;
        }
        // Silent callers, and settings that ask for no confirmation, skip the dialog. The macro
        // rule above has already been passed.
        if (Silent || !FProgramSettings || !FProgramSettings->AskBeforeExecuteMacro)
            return true;
        QString content = ZTr("Do you want to continue to execute the macro ?");
        const QString hint = Info.trimmed();
        if (!hint.isEmpty())
            content += QStringLiteral("\r\n\r\n") + QStringLiteral("' %1 '").arg(hint);
        // The buttons are listed Continue then Abort, so the first button result plus one is
        // Abort.
        const int answer = ShowCustomMessage(ZTr("User Confirmation Request"), ZTr("Select desired option:"),
                                             content, QString(), {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        // Only an explicit "Abort" refuses; a closed dialog lets the macro run.
        return answer != TaskDialogFirstButtonResult + 1;
    });
}

// MDI needs the start permission and the idle state. This getter reads the monitor directly and
// does not go through the feature rule that ExecuteMDI applies.
bool TCNCManager::GetCanExecuteMDI() const {
    return FKavroDataMonitor && FKavroDataMonitor->StartAllowed() && MonitorState() == smIdle;
}

// Macros follow exactly the MDI condition.
bool TCNCManager::GetCanExecuteMacro() const {
    return GetCanExecuteMDI();
}

bool TCNCManager::GetCanContinue() const {
    return FProjectManager && FProjectManager->CanContinue();
}

bool TCNCManager::GetCanResume() const {
    return FProjectManager && FProjectManager->CanResume();
}

bool TCNCManager::GetInRun() const {
    return StateIsInRun(MonitorState());
}

QString TCNCManager::GetHUDUserMessage() const {
    return FProjectManager ? FProjectManager->HUDUserMessage() : QString();
}

// True only when a program compilation exists with no axis out of bounds, the board is connected,
// and the compiled CRC equals the file CRC the board reports. Each earlier check returns false
// before the CRC is compared.
bool TCNCManager::GetProgramIsAligned() const {
    return Guarded("GetProgramIsAligned", [&]() -> bool {
        if (!FProjectManager || !FKavroDataMonitor || !FProjectManager->Compiled())
            return false;
        if (FProjectManager->ToolPathInfo().AxisOutOfBounds != aoob_None)
            return false;
        if (!IsProgramMode(FProjectManager->CompileMode()))
            return false;
        if (MonitorState() == smDisconnected)
            return false;
        // The board's CRC is cast to uint32_t so the two compare as unsigned 32-bit values.
        return FProjectManager->CompiledCRC() == uint32_t(FKavroDataMonitor->FileCRC());
    });
}

// ---- program starts ----

bool TCNCManager::WriteJobCommand(const char* Symbol, int32_t Value) {
    // Nothing is written without a board access object. Otherwise the write gets kWriteAttempts
    // tries.
    if (!FTargetKavroAccess)
        return false;
    return FTargetKavroAccess->WriteValue(Value, QLatin1String(Symbol), kWriteAttempts);
}

bool TCNCManager::WriteJobStart() {
    if (!WriteJobCommand(kStartJob, 1))
        return false;
    // Until the board's state after the start is seen, the job counts as running: a
    // second start asked meanwhile would compile over the job the board is taking.
    FJobStartPending = true;
    // The access object's value update counter at this start is stored alongside the pending flag.
    FJobStartRounds = FTargetKavroAccess->ValuesUpdateCounter();
    return true;
}

// Only a program the project manager says can start goes to the board. A failed clear of the
// execution state leaves the start unsent, and either failed write returns false.
bool TCNCManager::StartCompiledProgram() {
    if (!FProjectManager->CanStart())
        return false;
    // The board takes a new job only with the previous job's state cleared first.
    if (!WriteJobCommand(kJobExecutionState, 0))
        return false;
    return WriteJobStart();
}

// Expects FActiveGCodeEditor and FProjectManager to be set; every caller checks both before
// getting here. The project is cleared only when the editor really is empty.
bool TCNCManager::EditorEmptyClearsProject() {
    if (!FActiveGCodeEditor->GetIsEmpty())
        return false;
    FProjectManager->Clear();
    // Clicks queued on the start button meanwhile must not start again.
    FlushMouseMessages();
    return true;
}

// Order: the rule, then the compilation in the current tool path mode, then the start. A refused
// start may still clear the project when only the empty editor blocked it.
bool TCNCManager::ExecuteProgram(TCommandOrigin Origin) {
    return Command("ExecuteProgram", Args(), [&]() -> bool {
        if (!FActiveGCodeEditor || !FProjectManager)
            return false;
        if (!StartEnabled("ExecuteProgram", cncf_ProgramStart, Origin)) {
            // The result is unused. The call is made only for the clearing it may do.
            EmptyEditorRefuses(cncf_ProgramStart);
            return false;
        }
        if (!FProjectManager->CompileProgram(ToolPathMode(), Origin))
            return false;
        return StartCompiledProgram();
    });
}

// Unlike ExecuteProgram, a refusal here does nothing about an empty editor.
bool TCNCManager::ExecuteProgramFromLine(uint32_t Line, TCommandOrigin Origin) {
    return Command("ExecuteProgramFromLine", Args(Line), [&]() -> bool {
        if (!FProjectManager || !StartEnabled("ExecuteProgramFromLine", cncf_ProgramStartFromLine, Origin))
            return false;
        if (!FProjectManager->CompileProgramFromLine(ToolPathMode(), Line, Origin))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramFromPoint(uint32_t Point, TCommandOrigin Origin) {
    return Command("ExecuteProgramFromPoint", Args(Point), [&]() -> bool {
        if (!FProjectManager || !StartEnabled("ExecuteProgramFromPoint", cncf_ProgramStartFromPoint, Origin))
            return false;
        // Points are numbered from 1 for the caller, so Point 1 reads index 0. A point whose Line
        // or BlockId is -1 is treated as unusable.
        const TCNCStartResumePoint p = FProjectManager->StartResumePoints().GetPoint(int32_t(Point) - 1);
        if (p.Line == -1 || p.BlockId == -1)
            return false;
        // Goes through ExecuteProgramFromLine, which checks its own rule and runs as a nested
        // Command. That nested result is returned.
        return ExecuteProgramFromLine(uint32_t(p.Line), Origin);
    });
}

bool TCNCManager::ExecuteProgramResume(TCommandOrigin Origin) {
    return Command("ExecuteProgramResume", Args(), [&]() -> bool {
        if (!FProjectManager || !StartEnabled("ExecuteProgramResume", cncf_ProgramResume, Origin))
            return false;
        if (!FProjectManager->CompileProgramForResume(ToolPathMode(), Origin))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramResumeFromLine(uint32_t Line, TCommandOrigin Origin) {
    return Command("ExecuteProgramResumeFromLine", Args(Line), [&]() -> bool {
        if (!FProjectManager ||
            !StartEnabled("ExecuteProgramResumeFromLine", cncf_ProgramResumeFromLine, Origin))
            return false;
        if (!FProjectManager->CompileProgramForResumeFromLine(ToolPathMode(), Line, Origin))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramResumeFromPoint(uint32_t Point, TCommandOrigin Origin) {
    return Command("ExecuteProgramResumeFromPoint", Args(Point), [&]() -> bool {
        if (!FProjectManager ||
            !StartEnabled("ExecuteProgramResumeFromPoint", cncf_ProgramResumeFromPoint, Origin))
            return false;
        // Same numbering and the same unusable-point test as ExecuteProgramFromPoint.
        const TCNCStartResumePoint p = FProjectManager->StartResumePoints().GetPoint(int32_t(Point) - 1);
        if (p.Line == -1 || p.BlockId == -1)
            return false;
        // The nested resume-from-line command applies its own rule and compilation.
        return ExecuteProgramResumeFromLine(uint32_t(p.Line), Origin);
    });
}

// CheckRule false is the load's own analysis, which skips the feature rule. The execution time is
// reset when this function returns, on every path, after any compilation.
bool TCNCManager::AnalyseProgram(bool CheckRule, TCommandOrigin Origin) {
    // The job time belongs to the program analysed last.
    struct TResetTime {
        TCNCManager* Self;
        ~TResetTime() { Self->ResetExecutionTime(); }
    } resetTime{this};
    // Logged under the name ExecuteProgramAnalysis, whoever calls.
    return Command("ExecuteProgramAnalysis", Args(), [&]() -> bool {
        if (!FActiveGCodeEditor || !FProjectManager)
            return false;
        if (CheckRule && !CommandEnabled("ExecuteProgramAnalysis", cncf_ProgramAnalysis)) {
            EmptyEditorRefuses(cncf_ProgramAnalysis);
            return false;
        }
        // The load's own analysis, which its raised flag keeps out of the rule.
        if (!CheckRule && EditorEmptyClearsProject())
            return false;
        // The result is the compilation's own success. There is no job start: analysis only
        // compiles.
        return FProjectManager->CompileProgramForAnalysis(ToolPathMode(), Origin);
    });
}

bool TCNCManager::ExecuteProgramAnalysis(TCommandOrigin Origin) {
    return AnalyseProgram(true, Origin);
}

// The MDI job is started directly after compiling, without the JobExecutionState clear that
// program starts write first.
bool TCNCManager::ExecuteMDI(const QString& GCode, TCommandOrigin Origin) {
    return Command("ExecuteMDI", Args(GCode), [&]() -> bool {
        if (!FProjectManager || !CommandEnabled("ExecuteMDI", cncf_ExecuteMDI))
            return false;
        if (!FProjectManager->CompileMDI(ToolPathMode(), GCode, Origin))
            return false;
        return WriteJobStart();
    });
}

// Same path as ExecuteMDI, compiling the named macro file instead of text.
bool TCNCManager::ExecuteMacro(const QString& FileName) {
    return Command("ExecuteMacro", Args(FileName), [&]() -> bool {
        if (!FProjectManager || !CommandEnabled("ExecuteMacro", cncf_ExecuteMacro))
            return false;
        if (!FProjectManager->CompileMacro(ToolPathMode(), FileName))
            return false;
        return WriteJobStart();
    });
}

// ---- job commands ----

// A hold or a stop is never refused, whatever the state (an alarm during a job
// included): the board ignores one that has nothing to act on.
bool TCNCManager::JobPause() {
    return Command("JobPause", Args(), [&]() -> bool { return WriteJobCommand(kPauseJob, 1); });
}

bool TCNCManager::JobContinue() {
    return Command("JobContinue", Args(), [&]() -> bool {
        // Continue goes through the feature rule. RuntimeJobContinue uses the project manager's
        // CanContinue instead.
        return CommandEnabled("JobContinue", cncf_ProgramContinue) && WriteJobCommand(kResumeJob, 1);
    });
}

// Refused unless the project manager says it can resume. ExecuteProgramResume is called without an
// origin argument and applies its own rule too.
bool TCNCManager::JobResume() {
    return Command("JobResume", Args(), [&]() -> bool {
        if (!GetCanResume())
            return false;
        return ExecuteProgramResume();
    });
}

bool TCNCManager::JobStop() {
    return Command("JobStop", Args(), [&]() -> bool { return WriteJobCommand(kStopJob, 1); });
}

// Checks only the project manager's condition, not the feature rule.
bool TCNCManager::RuntimeJobContinue() {
    return Command("RuntimeJobContinue", Args(), [&]() -> bool {
        if (!GetCanContinue())
            return false;
        return WriteJobCommand(kResumeJob, 1);
    });
}

bool TCNCManager::RuntimeJobStop() {
    return Command("RuntimeJobStop", Args(), [&]() -> bool { return WriteJobCommand(kStopJob, 1); });
}

// The reset commands each write 1 to their symbol, with retries and without any rule, like the
// stop.
bool TCNCManager::ResetAlarms() {
    return Command("ResetAlarms", Args(), [&]() -> bool { return WriteJobCommand(kResetAlarms, 1); });
}

bool TCNCManager::ResetAlarmsHistory() {
    return Command("ResetAlarmsHistory", Args(),
                   [&]() -> bool { return WriteJobCommand(kResetAlarmsHistory, 1); });
}

bool TCNCManager::ResetWarnings() {
    return Command("ResetWarnings", Args(), [&]() -> bool { return WriteJobCommand(kResetWarnings, 1); });
}

bool TCNCManager::ResetWarningsHistory() {
    return Command("ResetWarningsHistory", Args(),
                   [&]() -> bool { return WriteJobCommand(kResetWarningsHistory, 1); });
}

// ---- homing and tool ----

bool TCNCManager::ExecuteHoming(int8_t AxesMask) {
    return Command("ExecuteHoming", Args(int(AxesMask)), [&]() -> bool {
        // Homing is tried only in the idle or limit state.
        const TStateMachine state = MonitorState();
        if ((state != smIdle && state != smLimit) || !FTargetKavroAccess)
            return false;
        // Only the asked axes that may home now. When every asked axis the machine has may,
        // the mask goes to the board as asked ("all" stays 63).
        const int allowed = CommandEnabledAxes("ExecuteHoming", cncf_ExecuteHoming, uint8_t(AxesMask));
        if (allowed == 0)
            return false;
        const int present = AvailableFeatureAxes(GetAndUpdateAvailableFeatures(), cncf_AxesEnabled);
        const int8_t axes = (uint8_t(AxesMask) & present) == allowed ? AxesMask : int8_t(allowed);
        TBoardLockGuard target(*FTargetKavroAccess);
        // The write happens under the board lock and succeeds when SetValue returns 0.
        return target->SetValue(jsyt_Simple, axes, {QString::fromLatin1(kStartHoming)}) == 0;
    });
}

// Builds an MDI text: G49 first cancels length compensation, then M61 sets the current tool
// number, and G43 H applies that tool's length when asked. ToolID 0 sets tool 0.
bool TCNCManager::DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) {
    return Command("DefineToolInSpindle", Args(ToolID, int(EnableG43Compensation)), [&]() -> bool {
        if (!CommandEnabled("DefineToolInSpindle", cncf_DefineToolInSpindle))
            return false;
        QString code = QStringLiteral("G49\r\n");
        if (ToolID != 0) {
            if (!FNGCTools)
                return false;
            // The tool must be in the library. A tool that is not found refuses the command
            // without sending anything.
            const int32_t index = FNGCTools->GetToolIndex(ToolID);
            if (index < 0)
                return false;
            const int32_t id = FNGCTools->GetToolID(index);
            code += QStringLiteral("M61 Q%1").arg(id);
            if (EnableG43Compensation)
                code += QStringLiteral("\r\nG43 H%1\r\n").arg(id);
        } else {
            code += QStringLiteral("M61 Q0\r\n");
        }
        // ExecuteMDI applies the MDI rule on top of the rule checked here.
        return ExecuteMDI(code);
    });
}

bool TCNCManager::ScanStart() {
    if (!FScan3DJob)
        return false;
    TScan3DActivityManager& scan = *FScan3DJob;
    // Read before Command so the mode appears in the log. The mode indexes ModeFeatures, and
    // values outside 0 to 3 are refused.
    const int8_t mode = scan.ScanMode();
    return Command("ScanStart", Args(int(mode)), [&]() -> bool {
        static constexpr TCNCAvailableFeature ModeFeatures[] = {
            cncf_ScanPlanarityWithProbe, cncf_ScanSurfaceWithProbe, cncf_ScanPlanarityWithLaser,
            cncf_ScanSurfaceWithLaser};
        if (mode < 0 || mode >= int8_t(std::size(ModeFeatures)) ||
            !CommandEnabled("ScanStart", ModeFeatures[mode]))
            return false;
        return scan.ScanStart();
    });
}

bool TCNCManager::ScanStop() {
    return Command("ScanStop", Args(), [&]() -> bool { return FScan3DJob && FScan3DJob->ScanStop(); });
}

bool TCNCManager::ScanNew() {
    return Command("ScanNew", Args(), [&]() -> bool { return FScan3DJob && FScan3DJob->ScanNew(); });
}

bool TCNCManager::SetScanMode(int8_t Mode) {
    return Command("SetScanMode", Args(int(Mode)), [&]() -> bool {
        if (!FScan3DJob)
            return false;
        FScan3DJob->SetScanMode(Mode);
        return true;
    });
}

bool TCNCManager::SetScan3DView(IScan3DView* View, const TScan3DHostEvents& Events) {
    // Guarded rather than Command. A null View also removes all four event handlers.
    return Guarded("SetScan3DView", [&]() -> bool {
        if (!FScan3DJob)
            return false;
        TScan3DActivityManager& scan = *FScan3DJob;
        // The view first: the workers of the old one end while its events still listen.
        scan.SetView(View);
        scan.SetOnCalculateBegin(View ? Events.Begin : nullptr);
        scan.SetOnCalculateEnd(View ? Events.End : nullptr);
        scan.SetOnCalculateMessage(View ? Events.Message : nullptr);
        scan.SetOnCalculateProgress(View ? Events.Progress : nullptr);
        return true;
    });
}

bool TCNCManager::SetScanFileName(const QString& FileName) {
    return Guarded("SetScanFileName", [&]() -> bool {
        if (!FScan3DJob)
            return false;
        FScan3DJob->SetFileName(FileName);
        return true;
    });
}

bool TCNCManager::SetScanSetting(TScanSetting Setting, int32_t Value) {
    return Command("SetScanSetting", Args(int(Setting), Value), [&]() -> bool {
        if (!FScan3DJob)
            return false;
        FScan3DJob->SetSetting(Setting, Value);
        return true;
    });
}

bool TCNCManager::UpdateScanSettings(bool BoardParameters) {
    // With BoardParameters the configuration is reloaded before the resolutions, cube and maximum
    // points are recomputed in this fixed order.
    return Guarded("UpdateScanSettings", [&]() -> bool {
        if (!FScan3DJob)
            return false;
        TScan3DActivityManager& scan = *FScan3DJob;
        if (BoardParameters)
            scan.UpdateConfiguration();
        scan.EvaluateScanResolutions();
        scan.UpdateScanCube();
        scan.UpdateScanMaxPoints();
        return true;
    });
}

// Reads the features as last computed. Unlike CommandEnabled, it does not re-evaluate them.
bool TCNCManager::GetDefineToolInSpindleAvailable() const {
    return AvailableFeatures().Contains(cncf_DefineToolInSpindle);
}

bool TCNCManager::GetToolInLibrary(int32_t ToolID) const {
    return Guarded("GetToolInLibrary",
                   [&]() -> bool { return FNGCTools && FNGCTools->GetToolIndex(ToolID) >= 0; });
}

// An exception is logged and gives an empty string.
QString TCNCManager::GetMacroG65CallCode(const QString& Name) const {
    try {
        return MacroG65CallCode(FMachineMacrosPath, Name);
    } catch (...) {
        LogCommandFailure("GetMacroG65CallCode");
    }
    return QString();
}

// ---- machine functions ----

bool TCNCManager::FunctionStateIsActive(TCNCFunctionStateName Name) const {
    // Only in machine control mode, connected, with a data monitor. The between ranges rely on the
    // declaration order of TStateMachine.
    return Guarded("FunctionStateIsActive", [&]() -> bool {
        if (UserControlMode() != ucmdMachine || GetConnectionState() != cncs_Connected || !FKavroDataMonitor)
            return false;
        const TStateMachine s = MonitorState();
        auto between = [s](TStateMachine First, TStateMachine Last) { return s >= First && s <= Last; };
        switch (Name) {
        case cncfsn_SpindleCW:
        case cncfsn_SpindleCCW:
        case cncfsn_Spindles:
            // The spindle refuses while it is not ready or the safety guard is active, whatever
            // the state.
            if (FKavroDataMonitor->SpindleNotReady() || FKavroDataMonitor->SafetyGuardActive())
                return false;
            return s == smSimulator || s == smIdle || s == smJog;
        case cncfsn_Mist:
        case cncfsn_Flood:
        case cncfsn_Coolers:
            return s == smSimulator || between(smIdle, smLimit) || s == smSafetyIdle || s == smChangeTool ||
                   s == smRetract;
        case cncfsn_Torch:
            return s == smIdle;
        case cncfsn_THCDisabled:
            return s == smSimulator || between(smIdle, smLimit) || between(smScan3D, smChangeTool) ||
                   s == smRetract;
        case cncfsn_JogMode: {
            if (!FControllerSettings)
                return false;
            // Jog mode changes only when KinematicsModel is 4 or 5 and JogModeInputNum is 0.
            const int32_t kinematics =
                FControllerSettings->GetValueByNameFromAnyThread(std::string_view("KinematicsModel"));
            if ((kinematics != 4 && kinematics != 5) ||
                FControllerSettings->GetValueByNameFromAnyThread(std::string_view("JogModeInputNum")) != 0)
                return false;
            return s == smSimulator || between(smAlarm, smLimit) || between(smScan3D, smChangeTool) ||
                   s == smRetract;
        }
        default:
            // The aux outputs change only through ToggleAuxOutput.
            return false;
        }
    });
}

// Returns true when SetValue returns 0.
bool TCNCManager::WriteFlag(const QString& Symbol, bool Value) {
    if (!FTargetKavroAccess)
        return false;
    TBoardLockGuard target(*FTargetKavroAccess);
    return target->SetValue(jsyt_Simple, Value, {Symbol}) == 0;
}

bool TCNCManager::ToggleFlag(const QString& Symbol) {
    if (!FTargetKavroAccess)
        return false;
    // One lock for the read and the write, so no polling pass comes between them.
    TBoardLockGuard target(*FTargetKavroAccess);
    bool value = false;
    // A failed read writes nothing and returns false.
    if (target->GetValue(jsyt_Simple, value, {Symbol}) != 0)
        return false;
    return target->SetValue(jsyt_Simple, !value, {Symbol}) == 0;
}

bool TCNCManager::FunctionStateChange(TCNCFunctionStateName Name, TCNCFunctionStateMode State) {
    return Command("FunctionStateChange", Args(int(Name), int(State)), [&]() -> bool {
        // Every change passes the same state rule as FunctionStateIsActive. The spindle directions
        // accept only a toggle.
        if (!FunctionStateIsActive(Name))
            return false;
        switch (Name) {
        case cncfsn_SpindleCW:
        case cncfsn_SpindleCCW:
            if (State != cncfsm_Toogle)
                return false;
            return ToggleOutput(QLatin1String(Name == cncfsn_SpindleCW ? kSpindleCW : kSpindleCCW));
        case cncfsn_Mist:
        case cncfsn_Flood:
        case cncfsn_Torch:
        case cncfsn_THCDisabled: {
            const QString symbol = QLatin1String(Name == cncfsn_Mist    ? kMist
                                                 : Name == cncfsn_Flood ? kFlood
                                                 : Name == cncfsn_Torch ? kPlasmaTorch
                                                                        : kTHCDisable);
            // Off and On write the flag directly. A toggle reads then writes under one lock.
            switch (State) {
            case cncfsm_Off:
                return WriteFlag(symbol, false);
            case cncfsm_On:
                return WriteFlag(symbol, true);
            case cncfsm_Toogle:
                return ToggleFlag(symbol);
            default:
                return false;
            }
        }
        case cncfsn_JogMode: {
            // The jog mode reaches the board with the output area.
            int8_t mode;
            switch (State) {
            case cncfsm_JogModeDefault:
                mode = 0;
                break;
            case cncfsm_JogModeAlongTool:
                mode = 1;
                break;
            case cncfsm_JogModeToogle: {
                // Toggles only from a known mode: 0 becomes 1 and 1 becomes 0. Any other value
                // refuses.
                const int8_t active = FKavroDataMonitor->ActiveJogMode();
                if (active != 0 && active != 1)
                    return false;
                mode = active == 0 ? 1 : 0;
                break;
            }
            default:
                return false;
            }
            // Not written to the board here. The data monitor carries the mode.
            FKavroDataMonitor->SetJogMode(mode);
            return true;
        }
        default:
            return false;
        }
    });
}

bool TCNCManager::ToggleOutput(const QString& OutputSymbol) {
    return Guarded("ToggleOutput", [&]() -> bool { return ToggleFlag(OutputSymbol); });
}

// A read-modify-write of one array element under one lock: 0 becomes 1, and any other value
// becomes 0. Index goes to the board unchecked.
bool TCNCManager::ToggleAuxOutput(int Index) {
    return Command("ToggleAuxOutput", Args(Index), [&]() -> bool {
        if (!FTargetKavroAccess)
            return false;
        TBoardLockGuard target(*FTargetKavroAccess);
        const TSymbolArgs args{QString::fromLatin1(kAuxOutput), int32_t(Index)};
        int8_t value = 0;
        if (target->GetValue(jsyt_Array, value, args) != 0)
            return false;
        return target->SetValue(jsyt_Array, int8_t(value == 0 ? 1 : 0), args) == 0;
    });
}

// Needs a connection and the simulator, idle or jog state. Any other direction value refuses.
bool TCNCManager::ToogleSpindle(TSpindleDirection Direction) {
    return Command("ToogleSpindle", Args(int(Direction)), [&]() -> bool {
        if (GetConnectionState() != cncs_Connected)
            return false;
        const TStateMachine s = MonitorState();
        if (s != smSimulator && s != smIdle && s != smJog)
            return false;
        if (Direction != spdrClockwise && Direction != spdrCounterClockwise)
            return false;
        // Attempted is enough: the board's status bits show what happened.
        ToggleOutput(QLatin1String(Direction == spdrClockwise ? kSpindleCW : kSpindleCCW));
        return true;
    });
}

// ---- project file ----

bool TCNCManager::ProjectFileLoad(const QString& FileName, TLinkRule Links, TCommandOrigin Origin) {
    // Cleared only by the load that raised it: a load refused inside another leaves the
    // other's flag up.
    bool raised = false;
    // Its destructor runs after Command returns, on every path, and clears the flag only if this
    // call raised it.
    struct TDone {
        TCNCManager* Self;
        const bool& Raised;
        ~TDone() {
            if (Raised)
                Self->FInProjectFileLoading = false;
        }
    } done{this, raised};
    return Command("ProjectFileLoad", Args(FileName), [&]() -> bool {
        const QString name = FileName.trimmed();
        // The name is trimmed, then must exist as a file.
        if (name.isEmpty() || !QFileInfo::exists(name) || !FProjectManager)
            return false;
        // The load turns the event loop while it reads: its flag keeps out every program
        // command asked meanwhile (the API, a reload of a changed file), another load too.
        if (!CommandEnabled("ProjectFileLoad", cncf_ProgramModification))
            return false;
        // Raised only after the rule passed, so a refused load never raises or clears the flag.
        FInProjectFileLoading = raised = true;
        // A load that leaves the project without a file name counts as failed.
        if (!FProjectManager->Load(name, Links) || FProjectManager->FileName().isEmpty())
            return false;
        if (FMRUManager)
            FMRUManager->Push(FProjectManager->FileName());
        // The load's own analysis, which the raised flag would refuse.
        AnalyseProgram(false, Origin);
        return true;
    });
}

bool TCNCManager::ProjectFileSave(const QString& FileName, TLinkRule Links) {
    bool raised = false;
    // Same pattern as the load's guard, for FInProjectFileSaving.
    struct TDone {
        TCNCManager* Self;
        const bool& Raised;
        ~TDone() {
            if (Raised)
                Self->FInProjectFileSaving = false;
        }
    } done{this, raised};
    return Command("ProjectFileSave", Args(FileName), [&]() -> bool {
        const QString name = FileName.trimmed();
        // Only the folder must exist. The file itself may be new.
        if (name.isEmpty() || !FProjectManager || !QFileInfo(name).absoluteDir().exists())
            return false;
        // Not while a load fills the editor: the text saved would be neither program.
        if (!CommandEnabled("ProjectFileSave", cncf_ProgramModification))
            return false;
        FInProjectFileSaving = raised = true;
        // A file that could not be written is no recent file.
        if (!FProjectManager->SaveToFile(FileName, Links))
            return false;
        // The recent-file list gets the project manager's file name after the save.
        if (FMRUManager)
            FMRUManager->Push(FProjectManager->FileName());
        return true;
    });
}

// A disabled editor refuses before the feature rule is asked.
bool TCNCManager::ProgramTextMayChange(const char* Command) {
    // The editor is the program; it takes no text while it shows a running program.
    if (!FActiveGCodeEditor || !FActiveGCodeEditor->GetEnabled())
        return false;
    return CommandEnabled(Command, cncf_ProgramModification);
}

bool TCNCManager::ProjectNew() {
    return Command("ProjectNew", Args(), [&]() -> bool {
        if (!FProjectManager || !ProgramTextMayChange("ProjectNew"))
            return false;
        // The editor is emptied before the project is cleared.
        FActiveGCodeEditor->SetText(QString());
        FProjectManager->Clear();
        return true;
    });
}

bool TCNCManager::SetProgramText(const QString& Text) {
    return Command("SetProgramText", Args(Text), [&]() -> bool {
        if (!ProgramTextMayChange("SetProgramText"))
            return false;
        FActiveGCodeEditor->SetText(Text);
        return true;
    });
}

// Any text change marks the project modified.
void TCNCManager::ProgramTextChanged() {
    // Every keystroke comes here: no log line unless it raised.
    Guarded("ProgramTextChanged", [&]() -> bool {
        if (FProjectManager)
            FProjectManager->SetModified(true);
        return true;
    });
}

// ---- program positions ----

bool TCNCManager::ProgramPositionSet(int AxisID, double Value) {
    return Command("ProgramPositionSet", Args(AxisID, Value), [&] {
        return ProgramPositionEnabled("ProgramPositionSet", AxisID) && FNGCPositions &&
               FNGCPositions->ProgramPositionSet(AxisID, Value, true);
    });
}

bool TCNCManager::ProgramPositionZero(int AxisID) {
    return Command("ProgramPositionZero", Args(AxisID), [&] {
        return ProgramPositionEnabled("ProgramPositionZero", AxisID) && FNGCPositions &&
               FNGCPositions->ProgramPositionZero(AxisID, true);
    });
}

bool TCNCManager::ProgramPositionZeroAll() {
    return Command("ProgramPositionZeroAll", Args(), [&] {
        return CommandEnabled("ProgramPositionZeroAll", cncf_SetProgramPosition) && FNGCPositions &&
               FNGCPositions->ProgramPositionZeroAll(true);
    });
}

bool TCNCManager::SetAllPositions(int Left, int Top) {
    return Command("SetAllPositions", Args(), [&] {
        return CommandEnabled("SetAllPositions", cncf_SetProgramPosition) && FNGCPositions &&
               FNGCPositions->SetAllPositions(Left, Top, true);
    });
}

bool TCNCManager::SetPosition(int AxisID, int Left, int Top) {
    return Command("SetPosition", Args(AxisID), [&] {
        return ProgramPositionEnabled("SetPosition", AxisID) && FNGCPositions &&
               FNGCPositions->SetPosition(AxisID, Left, Top, true);
    });
}

// AxisID 1 to 6 maps to bits 0 to 5, so AxisID 3 gives 0b100. Any other id gives 0 and is refused,
// with a log line.
bool TCNCManager::ProgramPositionEnabled(const char* Command, int AxisID) {
    // The rule covers the six axes X to C.
    const int bit = AxisID >= 1 && AxisID <= 6 ? 1 << (AxisID - 1) : 0;
    return CommandEnabledAxes(Command, cncf_SetProgramPosition, bit) != 0;
}

// ---- the machine control's own operations ----

bool TCNCManager::AbortCompile() {
    return Command("AbortCompile", Args(), [&]() -> bool {
        // Never refused: with nothing compiling, the next compilation's wait drops it.
        if (!FProjectManager)
            return false;
        FProjectManager->AbortCompile();
        return true;
    });
}

bool TCNCManager::JogCommand(TJogCommand Command) {
    // ::Command is needed because the parameter named Command hides the function.
    return ::Command("JogCommand", Args(int(Command)), [&]() -> bool {
        if (!FJogManager)
            return false;
        // Every jog in progress is let go first, whatever comes next: a refused axis must
        // not leave the last one moving.
        FJogManager->SetCommand(jgcmNone);
        if (Command == jgcmNone)
            return true;
        // A movement needs its axis' jog.
        const int axis = (int(Command) - 1) / 2;
        if (axis < 0 || axis >= 6 || CommandEnabledAxes("JogCommand", cncf_ExecuteJog, 1 << axis) == 0)
            return false;
        FJogManager->SetCommand(Command);
        return true;
    });
}

// Logs and clears directly, outside Command and any rule, so a release always reaches the jog
// manager when it exists.
void TCNCManager::JogRelease() {
    qCInfo(lcManager) << "Command JogRelease()";
    if (FJogManager)
        FJogManager->ClearCommand();
}

void TCNCManager::SetJogSpaceMode(TJogSpaceMode Mode) {
    if (FJogManager)
        FJogManager->SetJogSpaceMode(Mode);
}

void TCNCManager::SetJogSpaceCustom(int32_t Value) {
    if (FJogManager)
        FJogManager->SetJogSpaceCustom(Value);
}

bool TCNCManager::WriteOverride(TOverrideKind Kind, int16_t Value) {
    return Command("WriteOverride", Args(int(Kind), Value), [&]() -> bool {
        // Overrides, plasma trims and go-to positions all need a live connection and a board
        // access object.
        if (GetConnectionState() != cncs_Connected || !FTargetKavroAccess)
            return false;
        return ::WriteOverride(*FTargetKavroAccess, Kind, Value);
    });
}

bool TCNCManager::WritePlasmaTrim(TPlasmaTrim Trim, int16_t Value) {
    return Command("WritePlasmaTrim", Args(int(Trim), Value), [&]() -> bool {
        if (GetConnectionState() != cncs_Connected || !FTargetKavroAccess)
            return false;
        return ::WritePlasmaTrim(*FTargetKavroAccess, Trim, Value);
    });
}

bool TCNCManager::WriteGoToPosition(const std::array<int32_t, 6>& Targets, int AxesMask) {
    return Command("WriteGoToPosition", Args(AxesMask), [&]() -> bool {
        if (GetConnectionState() != cncs_Connected || !FTargetKavroAccess)
            return false;
        return ::WriteGoToPosition(*FTargetKavroAccess, Targets, AxesMask);
    });
}

bool TCNCManager::ReadActiveOriginNumber(int32_t& Number) {
    return Guarded("ReadActiveOriginNumber", [&]() -> bool {
        if (GetConnectionState() != cncs_Connected || !FTargetKavroAccess)
            return false;
        return ::ReadActiveOriginNumber(*FTargetKavroAccess, Number);
    });
}

// Returns the count the helper reports even when the command fails. The command counts as
// successful only when that count is 7.
int TCNCManager::WriteWorkOrigin(int32_t Number, const std::array<int32_t, 6>& Offsets) {
    int written = 0;
    Command("WriteWorkOrigin",
            Args(Number, Offsets[0], Offsets[1], Offsets[2], Offsets[3], Offsets[4], Offsets[5]),
            [&]() -> bool {
                if (GetConnectionState() != cncs_Connected || !FTargetKavroAccess)
                    return false;
                written = ::WriteWorkOrigin(*FTargetKavroAccess, Number, Offsets);
                return written == 7;
            });
    return written;
}

void TCNCManager::Disconnect() {
    qCInfo(lcManager) << "Command Disconnect()";
    if (!FTargetKavroAccess)
        return;
    // Disconnecting under a running job would cut its block stream under moving axes.
    const TStateMachine state = MonitorState();
    // The stop is written only while connected, in a run state other than the simulator. A failed
    // stop is only logged, and the disconnect still happens.
    if (GetConnectionState() != cncs_Disconnected && StateIsInRun(state) && state != smSimulator &&
        !JobStop())
        qCWarning(lcManager) << "TCNCManager::Disconnect: the job stop was not written";
    try {
        // The board lock is held for the disconnect, and a raised exception is logged.
        TBoardLockGuard board(*FTargetKavroAccess);
        board->Disconnect();
    } catch (...) {
        LogCommandFailure("Disconnect");
    }
}

TSettingsTransferResult TCNCManager::TransferControllerSettings(const TControllerSettings& Settings,
                                                                TControllerSettings& ReadBack,
                                                                TSettingsTransferFailure& Failure) {
    TSettingsTransferResult result;
    Command("TransferControllerSettings", Args(), [&]() -> bool {
        // Tried only when connected and the data monitor allows a parameter update. Otherwise
        // Tried stays false, and ApplyControllerSettings stores on the PC only.
        if (!FTargetKavroAccess || !FKavroDataMonitor || GetConnectionState() != cncs_Connected ||
            !FKavroDataMonitor->ParametersUpdateAllowed())
            return false;
        result.Tried = true;
        // Silent under the board lock: whatever the transfer has to tell is shown by the
        // caller once the lock is left, so polling, keep-alive and the block stream never
        // wait for the operator.
        TBoardLockGuard board(*FTargetKavroAccess);
        result.Saved = SaveToTarget(Settings, board.Target(), &Failure, IsPreRelease);
        if (result.Saved)
            result.ReadBack = LoadFromTarget(ReadBack, board.Target(), false, &Failure, IsPreRelease);
        return result.Saved && result.ReadBack;
    });
    return result;
}
