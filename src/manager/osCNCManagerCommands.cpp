// The operator's and the board's commands: program starts through the project
// manager's compilations, the job commands, homing, tool in spindle, the machine
// functions and the project file commands. Each checks its conditions, compiles what
// is needed and writes the board symbols in a fixed order.

#include "osCNCManager.h"

#include "osBoardSymbols.h"
#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osManagerLog.h"
#include "osMRUManager.h"
#include "osNGCPositions.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"

#include <QDir>
#include <QFileInfo>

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

constexpr int kWriteAttempts = 3;

// The board lock for one read-modify-write; released on every path.
class TBoardLock {
public:
    explicit TBoardLock(TTargetKavroAccess& Access) : FAccess(Access), FTarget(Access.Lock()) {}
    ~TBoardLock() { FAccess.Unlock(); }
    TBoardLock(const TBoardLock&) = delete;
    TBoardLock& operator=(const TBoardLock&) = delete;
    TTargetKavro& operator*() const { return *FTarget; }
    TTargetKavro* operator->() const { return FTarget; }

private:
    TTargetKavroAccess& FAccess;
    TTargetKavro* FTarget;
};

bool IsProgramMode(TCompileMode Mode) {
    return Mode == cmmd_Program || Mode == cmmd_ProgramFromLine || Mode == cmmd_ProgramForResume ||
           Mode == cmmd_ProgramForResumeFromLine || Mode == cmmd_ProgramForAnalysis;
}

void LogCommandFailure(const char* Command) {
    qCWarning(lcManager).noquote() << "TCNCManager::" << Command << "raised:" << CurrentExceptionText();
}

// A command answers False on any exception; the log names the command.
template <typename TBody> bool Guarded(const char* Command, TBody&& Body) {
    try {
        return Body();
    } catch (...) {
        LogCommandFailure(Command);
        return false;
    }
}

} // namespace

// ---- conditions ----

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
        if (!FKavroDataMonitor || !FKavroDataMonitor->StartAllowed()) {
            if (!Silent)
                ShowErrorMessage(
                    ZTr("Homing Procedure not Performed"), ZTr("Press OK button to continue"),
                    ZTr("Start macro not possible !\\n\\nHoming procedure must be performed yet."),
                    QString());
            return false;
        }
        if (Silent || !FProgramSettings || !FProgramSettings->AskBeforeExecuteMacro)
            return true;
        QString content = ZTr("Do you want to continue to execute the macro ?");
        const QString hint = Info.trimmed();
        if (!hint.isEmpty())
            content += QStringLiteral("\r\n\r\n") + QStringLiteral("' %1 '").arg(hint);
        const int answer = ShowCustomMessage(ZTr("User Confirmation Request"), ZTr("Select desired option:"),
                                             content, QString(), {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
        // Only an explicit "Abort" refuses; a closed dialog lets the macro run.
        return answer != TaskDialogFirstButtonResult + 1;
    });
}

bool TCNCManager::GetCanExecuteMDI() const {
    return FKavroDataMonitor && FKavroDataMonitor->StartAllowed() && MonitorState() == smIdle;
}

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
        return FProjectManager->CompiledCRC() == uint32_t(FKavroDataMonitor->FileCRC());
    });
}

// ---- program starts ----

bool TCNCManager::WriteJobCommand(const char* Symbol, int32_t Value) {
    if (!FTargetKavroAccess)
        return false;
    return FTargetKavroAccess->WriteValue(Value, QLatin1String(Symbol), kWriteAttempts);
}

bool TCNCManager::StartCompiledProgram() {
    if (!FProjectManager->CanStart())
        return false;
    // The board takes a new job only with the previous job's state cleared first.
    if (!WriteJobCommand(kJobExecutionState, 0))
        return false;
    return WriteJobCommand(kStartJob, 1);
}

bool TCNCManager::EditorEmptyClearsProject() {
    if (!FActiveGCodeEditor->GetIsEmpty())
        return false;
    FProjectManager->Clear();
    // Clicks queued on the start button meanwhile must not start again.
    FlushMouseMessages();
    return true;
}

bool TCNCManager::ExecuteProgram() {
    return Guarded("ExecuteProgram", [&]() -> bool {
        if (!EvaluateStartJobRequirements(false))
            return false;
        if (!FActiveGCodeEditor || !FProjectManager)
            return false;
        if (EditorEmptyClearsProject())
            return false;
        if (!FProjectManager->CompileProgram(ToolPathMode()))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramFromLine(uint32_t Line) {
    return Guarded("ExecuteProgramFromLine", [&]() -> bool {
        if (!EvaluateStartJobRequirements(false) || !FProjectManager)
            return false;
        if (!FProjectManager->CompileProgramFromLine(ToolPathMode(), Line))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramFromPoint(uint32_t Point) {
    return Guarded("ExecuteProgramFromPoint", [&]() -> bool {
        if (!FProjectManager)
            return false;
        const TCNCStartResumePoint p = FProjectManager->StartResumePoints().GetPoint(int32_t(Point) - 1);
        if (p.Line == -1 || p.BlockId == -1)
            return false;
        return ExecuteProgramFromLine(uint32_t(p.Line));
    });
}

bool TCNCManager::ExecuteProgramResume() {
    return Guarded("ExecuteProgramResume", [&]() -> bool {
        if (!EvaluateStartJobRequirements(false) || !FProjectManager)
            return false;
        if (!FProjectManager->CompileProgramForResume(ToolPathMode()))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramResumeFromLine(uint32_t Line) {
    return Guarded("ExecuteProgramResumeFromLine", [&]() -> bool {
        if (!EvaluateStartJobRequirements(false) || !FProjectManager)
            return false;
        if (!FProjectManager->CompileProgramForResumeFromLine(ToolPathMode(), Line))
            return false;
        return StartCompiledProgram();
    });
}

bool TCNCManager::ExecuteProgramResumeFromPoint(uint32_t Point) {
    return Guarded("ExecuteProgramResumeFromPoint", [&]() -> bool {
        if (!FProjectManager)
            return false;
        const TCNCStartResumePoint p = FProjectManager->StartResumePoints().GetPoint(int32_t(Point) - 1);
        if (p.Line == -1 || p.BlockId == -1)
            return false;
        return ExecuteProgramResumeFromLine(uint32_t(p.Line));
    });
}

bool TCNCManager::ExecuteProgramAnalysis() {
    // The job time belongs to the program analysed last.
    struct TResetTime {
        TCNCManager* Self;
        ~TResetTime() { Self->ResetExecutionTime(); }
    } resetTime{this};
    try {
        if (!FActiveGCodeEditor || !FProjectManager)
            return false;
        if (EditorEmptyClearsProject())
            return false;
        return FProjectManager->CompileProgramForAnalysis(ToolPathMode());
    } catch (...) {
        LogCommandFailure("ExecuteProgramAnalysis");
        return false;
    }
}

bool TCNCManager::ExecuteMDI(const QString& GCode) {
    return Guarded("ExecuteMDI", [&]() -> bool {
        if (!GetCanExecuteMDI() || !FProjectManager)
            return false;
        if (!FProjectManager->CompileMDI(ToolPathMode(), GCode))
            return false;
        return WriteJobCommand(kStartJob, 1);
    });
}

bool TCNCManager::ExecuteMacro(const QString& FileName) {
    return Guarded("ExecuteMacro", [&]() -> bool {
        if (!GetCanExecuteMacro() || !FProjectManager)
            return false;
        if (!FProjectManager->CompileMacro(ToolPathMode(), FileName))
            return false;
        return WriteJobCommand(kStartJob, 1);
    });
}

// ---- job commands ----

bool TCNCManager::JobPause() {
    return Guarded("JobPause", [&]() -> bool { return WriteJobCommand(kPauseJob, 1); });
}

bool TCNCManager::JobContinue() {
    return Guarded("JobContinue", [&]() -> bool {
        if (!GetCanContinue())
            return false;
        return WriteJobCommand(kResumeJob, 1);
    });
}

bool TCNCManager::JobResume() {
    return Guarded("JobResume", [&]() -> bool {
        if (!GetCanResume())
            return false;
        return ExecuteProgramResume();
    });
}

bool TCNCManager::JobStop() {
    return Guarded("JobStop", [&]() -> bool { return WriteJobCommand(kStopJob, 1); });
}

bool TCNCManager::ResetAlarms() {
    return Guarded("ResetAlarms", [&]() -> bool { return WriteJobCommand(kResetAlarms, 1); });
}

bool TCNCManager::ResetAlarmsHistory() {
    return Guarded("ResetAlarmsHistory", [&]() -> bool { return WriteJobCommand(kResetAlarmsHistory, 1); });
}

bool TCNCManager::ResetWarnings() {
    return Guarded("ResetWarnings", [&]() -> bool { return WriteJobCommand(kResetWarnings, 1); });
}

bool TCNCManager::ResetWarningsHistory() {
    return Guarded("ResetWarningsHistory",
                   [&]() -> bool { return WriteJobCommand(kResetWarningsHistory, 1); });
}

// ---- homing and tool ----

bool TCNCManager::ExecuteHoming(int8_t AxesMask) {
    return Guarded("ExecuteHoming", [&]() -> bool {
        const TStateMachine state = MonitorState();
        if ((state != smIdle && state != smLimit) || !FTargetKavroAccess)
            return false;
        TBoardLock target(*FTargetKavroAccess);
        return target->SetValue(jsyt_Simple, AxesMask, {QString::fromLatin1(kStartHoming)}) == 0;
    });
}

bool TCNCManager::DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) {
    return Guarded("DefineToolInSpindle", [&]() -> bool {
        if (!GetAndUpdateAvailableFeatures().Contains(cncf_DefineToolInSpindle))
            return false;
        QString code = QStringLiteral("G49\r\n");
        if (ToolID != 0) {
            if (!FNGCTools)
                return false;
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
        return ExecuteMDI(code);
    });
}

bool TCNCManager::GetDefineToolInSpindleAvailable() const {
    return GetAvailableFeatures().Contains(cncf_DefineToolInSpindle);
}

bool TCNCManager::GetToolInLibrary(int32_t ToolID) const {
    return Guarded("GetToolInLibrary",
                   [&]() -> bool { return FNGCTools && FNGCTools->GetToolIndex(ToolID) >= 0; });
}

QString TCNCManager::GetMacroG65CallCode(const QString& Name) const {
    try {
        for (const char* extension : {".ngx", ".ngc"}) {
            const QString file = Name + QLatin1String(extension);
            if (QFileInfo::exists(FMachineMacrosPath + file))
                return QStringLiteral("G65 P\"") + file + QLatin1Char('"');
        }
    } catch (...) {
        LogCommandFailure("GetMacroG65CallCode");
    }
    return QString();
}

// ---- machine functions ----

bool TCNCManager::FunctionStateIsActive(TCNCFunctionStateName Name) const {
    return Guarded("FunctionStateIsActive", [&]() -> bool {
        if (UserControlMode() != ucmdMachine || GetConnectionState() != cncs_Connected || !FKavroDataMonitor)
            return false;
        const TStateMachine s = MonitorState();
        auto between = [s](TStateMachine First, TStateMachine Last) { return s >= First && s <= Last; };
        switch (Name) {
        case cncfsn_SpindleCW:
        case cncfsn_SpindleCCW:
        case cncfsn_Spindles:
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

bool TCNCManager::WriteFlag(const QString& Symbol, bool Value) {
    if (!FTargetKavroAccess)
        return false;
    TBoardLock target(*FTargetKavroAccess);
    return target->SetValue(jsyt_Simple, Value, {Symbol}) == 0;
}

bool TCNCManager::ToggleFlag(const QString& Symbol) {
    if (!FTargetKavroAccess)
        return false;
    // One lock for the read and the write, so no polling pass comes between them.
    TBoardLock target(*FTargetKavroAccess);
    bool value = false;
    if (target->GetValue(jsyt_Simple, value, {Symbol}) != 0)
        return false;
    return target->SetValue(jsyt_Simple, !value, {Symbol}) == 0;
}

bool TCNCManager::FunctionStateChange(TCNCFunctionStateName Name, TCNCFunctionStateMode State) {
    return Guarded("FunctionStateChange", [&]() -> bool {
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
                const int8_t active = FKavroDataMonitor->ActiveJogMode();
                if (active != 0 && active != 1)
                    return false;
                mode = active == 0 ? 1 : 0;
                break;
            }
            default:
                return false;
            }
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

bool TCNCManager::ToggleAuxOutput(int Index) {
    return Guarded("ToggleAuxOutput", [&]() -> bool {
        if (!FTargetKavroAccess)
            return false;
        TBoardLock target(*FTargetKavroAccess);
        const TSymbolArgs args{QString::fromLatin1(kAuxOutput), int32_t(Index)};
        int8_t value = 0;
        if (target->GetValue(jsyt_Array, value, args) != 0)
            return false;
        return target->SetValue(jsyt_Array, int8_t(value == 0 ? 1 : 0), args) == 0;
    });
}

bool TCNCManager::ToogleSpindle(TSpindleDirection Direction) {
    return Guarded("ToogleSpindle", [&]() -> bool {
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

bool TCNCManager::ProjectFileLoad(const QString& FileName) {
    FInProjectFileLoading = true;
    struct TDone {
        TCNCManager* Self;
        ~TDone() { Self->FInProjectFileLoading = false; }
    } done{this};
    try {
        const QString name = FileName.trimmed();
        if (name.isEmpty() || !QFileInfo::exists(name) || !FProjectManager)
            return false;
        FProjectManager->Load(name);
        // The project manager tells an unreadable file by dropping its name.
        if (FProjectManager->FileName().isEmpty())
            return false;
        if (FMRUManager)
            FMRUManager->Push(FProjectManager->FileName());
        ExecuteProgramAnalysis();
        return true;
    } catch (...) {
        LogCommandFailure("ProjectFileLoad");
        return false;
    }
}

bool TCNCManager::ProjectFileSave(const QString& FileName) {
    FInProjectFileSaving = true;
    struct TDone {
        TCNCManager* Self;
        ~TDone() { Self->FInProjectFileSaving = false; }
    } done{this};
    try {
        const QString name = FileName.trimmed();
        if (name.isEmpty() || !FProjectManager || !QFileInfo(name).absoluteDir().exists())
            return false;
        // A file that could not be written is no recent file.
        if (!FProjectManager->SaveToFile(FileName))
            return false;
        if (FMRUManager)
            FMRUManager->Push(FProjectManager->FileName());
        return true;
    } catch (...) {
        LogCommandFailure("ProjectFileSave");
        return false;
    }
}

// ---- program positions ----

bool TCNCManager::ProgramPositionSet(int AxisID, double Value) {
    return Guarded("ProgramPositionSet",
                   [&] { return FNGCPositions && FNGCPositions->ProgramPositionSet(AxisID, Value, true); });
}

bool TCNCManager::ProgramPositionZero(int AxisID) {
    return Guarded("ProgramPositionZero",
                   [&] { return FNGCPositions && FNGCPositions->ProgramPositionZero(AxisID, true); });
}

bool TCNCManager::ProgramPositionZeroAll() {
    return Guarded("ProgramPositionZeroAll",
                   [&] { return FNGCPositions && FNGCPositions->ProgramPositionZeroAll(true); });
}

bool TCNCManager::SetAllPositions(int Left, int Top) {
    return Guarded("SetAllPositions",
                   [&] { return FNGCPositions && FNGCPositions->SetAllPositions(Left, Top, true); });
}

bool TCNCManager::SetPosition(int AxisID, int Left, int Top) {
    return Guarded("SetPosition",
                   [&] { return FNGCPositions && FNGCPositions->SetPosition(AxisID, Left, Top, true); });
}
