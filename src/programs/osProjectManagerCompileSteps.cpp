// The compile steps of the project manager: the first step of a compilation, the next
// steps that follow the board's run-time data, and the recompile to the stop point of
// a stopped job. They run on the compile thread while the main thread waits, and
// publish what they made only while no ClearData came in since they began.

#include "osBesideMainThread.h"
#include "osCNCCoreLibrary.h"
#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osCompilerMessages.h"
#include "osCompileRuntimeDataManager.h"
#include "osExceptionUtils.h"
#include "osHashUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osToolPathManager.h"
#include "osTranslate.h"

#include <QStringList>

#include <atomic>
#include <limits>
#include <thread>

namespace {

// True when either spelling of a command-line switch is given, so each diagnostic or option switch
// below can be passed in its long or its short form.
bool HasSwitch(const char* Long, const char* Short) {
    return HasCommandLineSwitch(QLatin1String(Long)) || HasCommandLineSwitch(QLatin1String(Short));
}

// What the statistics run reads after it ended well.
constexpr TCNCToolPathInfoFields StatisticsFields =
    ToolPathInfoField(tpif_DynamicBlocks) | ToolPathInfoField(tpif_TCP) | ToolPathInfoField(tpif_Joints) |
    ToolPathInfoField(tpif_Trespassed) | ToolPathInfoField(tpif_TrespassedDyanmics) |
    ToolPathInfoField(tpif_MaxTCPVelocityFastFeed);
// Read from the main interpolator after the tool path run; these two fields are also part of
// StatisticsFields, so they are read again from the run that made the tool path itself.
constexpr TCNCToolPathInfoFields ToolPathFields =
    ToolPathInfoField(tpif_TCP) | ToolPathInfoField(tpif_Trespassed);

// A failure without a code of its own: the step's exception path names it.
[[noreturn]] void StepFailed(const char* What) {
    // The EException reaches the catch-all of the calling step: in the first step it clears the
    // compiled data and shows message 531 with this text upper-cased, and in the next step it ends
    // as message 502.
    throw EException(QLatin1String(What));
}

// The step was overtaken by ClearData: nothing more is published, no message.
class EStepOvertaken : public EException {};

// Decided by the enum's declared order: every mode whose value lies from cmmd_Program to
// cmmd_ProgramForAnalysis counts. A mode added inside that range therefore counts as a program
// mode and gets simulator samples.
bool IsProgramMode(TCompileMode Mode) {
    return Mode >= cmmd_Program && Mode <= cmmd_ProgramForAnalysis;
}

// The simulator run of a step on a driver of its own, beside the step's other runs.
// Stopped and joined at the latest when it goes out of scope; samples not taken from
// its driver are dropped then.
class TSimulatorBeside {
public:
    // Only a reference is kept, so the interpolator must outlive this object and its thread.
    explicit TSimulatorBeside(TCNCInterpolator& Runner) : FRunner(Runner) {}
    // The stop flag is set before the join so a running GenerateSimulatorData can return early.
    // The run-stop pointer is cleared only after the join, because the thread reads FStop through
    // it until then. The samples are cleared last, after the thread can no longer add any.
    ~TSimulatorBeside() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        FRunner.SetRunStop(nullptr);
        FRunner.SimulatorManager().Clear();
    }
    TSimulatorBeside(const TSimulatorBeside&) = delete;
    TSimulatorBeside& operator=(const TSimulatorBeside&) = delete;

    // At most one call per object: a second call while the first thread is still joinable would
    // assign to a joinable std::thread. Data is a view, so the buffer under it must stay alive
    // until the thread is joined.
    void Start(std::span<const int32_t> Data, const TCNCInterpolator::TStartPosition& Start) {
        FRunner.SetRunStop(&FStop);
        FThread = std::thread([this, Data, Start] {
            YieldCoresToTheScreen();
            // FMade is a plain bool written on this thread; Made may read it only after Join,
            // because the join orders the write before the read.
            FMade = FRunner.GenerateSimulatorData(Data, Start);
        });
    }
    // Any thread: its samples are not wanted.
    void Stop() { FStop = true; }
    // True when it ran to its end unstopped: its result is Made and its samples are on
    // Runner's simulator. Once.
    bool Join() {
        // Answers false when the run was never started or has already been joined, which makes a
        // second call answer false.
        if (!FThread.joinable())
            return false;
        FThread.join();
        // A Stop that arrived after the run had already finished still makes this false, so those
        // samples are not used.
        return !FStop;
    }
    bool Made() const { return FMade; }
    TCNCInterpolator& Runner() { return FRunner; }

private:
    TCNCInterpolator& FRunner;
    // Atomic because Stop may be called from the statistics thread through the StatisticsEnded
    // callback while the runner polls the flag on this object's thread.
    std::atomic<bool> FStop{false};
    bool FMade = false;
    std::thread FThread;
};

} // namespace

// ---- the result table ----

int32_t TProjectManager::CompilerResultMessageCode(int32_t Result, bool FirstStep) {
    // clang-format off
    switch (Result) {
    // Maps a compiler result to a message code: 0 raises nothing, and 1 tells RaiseCompilerResult
    // to read the compiler's own error details.
    case 0:   return 0;
    case 1:   return 1;
    case 2:   return 501;
    // 100 is the pause for run-time data. It is an error (500) in the first step only; in a later
    // step FinishNextStep turns it into crtsWaitingForData.
    case 100: return FirstStep ? 500 : 0;
    case -1:  return 503;
    case -2:  return 504;
    case -3:  return 505;
    case -4:  return 506;
    case -5:  return 507;
    case -6:  return 508;
    case -8:  return 509;
    case -9:  return 510;
    case -10: return 511;
    case -11: return 512;
    case -12: return 513;
    case -13: return 514;
    // Every result not listed falls back to 503. For example -7, or -100 from CompileToStopPoint's
    // axis settings, gives 503, the same as -1.
    default:  return 503;
    }
    // clang-format on
}

// Code 0 stays silent and code 1 shows the compiler's detailed error; any other code is shown as a
// fixed message. Example: result -3 gives 505.
void TProjectManager::RaiseCompilerResult(int32_t Result, bool FirstStep) {
    const int32_t code = CompilerResultMessageCode(Result, FirstStep);
    if (code == 1)
        RaiseCompilerError();
    else if (code != 0)
        DoCompileError(code);
}

// Answers the compiler's own message code so callers can react to a particular one. When the error
// details cannot be read, it shows 502 and answers 0, which matches no code a caller looks for.
int32_t TProjectManager::RaiseCompilerError() {
    TCompilerErrorInfoEvo info;
    if (info.Update() != 1) {
        DoCompileError(502);
        return 0;
    }
    DoCompileMessage(info.Line, info.Code,
                     CompilerMessageText(info.Line, info.Code, info.FileLine, info.FileName));
    return info.Code;
}

// The main interpolator's error; the statistics and simulator instances are reported through the
// overload that takes the runner.
bool TProjectManager::ReportInterpolatorError() {
    return ReportInterpolatorError(*FInterpolator);
}

bool TProjectManager::ReportInterpolatorError(const TCNCInterpolator& Runner) {
    const int32_t error = Runner.ErrorCode();
    const TCNCErrorInfo& info = Runner.ErrorInfo();
    int32_t code = 0;
    int32_t line = 0;
    QString tail;
    // Two ranges map linearly as 639 minus the error: -1 gives 640, -10 gives 649, -12 gives 651
    // and -23 gives 662. The value -11 is skipped because it has its own branch.
    if ((error <= -1 && error >= -10) || (error <= -12 && error >= -23)) {
        code = 639 - error;
        // The tool offset names the line it failed at.
        if (error == -17)
            line = info.F02();
    } else if (error == -11) {
        line = info.F03();
        // The detail field F02 selects the message: 8 gives 630, 19 gives 631, and any other value
        // gives 632 with every Data value appended in bold red.
        if (info.F02() == 8) {
            code = 630;
        } else if (info.F02() == 19) {
            code = 631;
        } else {
            code = 632;
            QStringList fields;
            for (int32_t value : info.Data)
                fields << QString::number(value);
            tail = QStringLiteral("<FONT color=\"#FF0000\"><B>: ") + fields.join(QStringLiteral(", ")) +
                   QStringLiteral("</B></FONT>");
        }
    } else {
        // Error codes 0, positive codes and codes below -23 are not reported here; the caller then
        // falls back to its own abort check or fail code.
        return false;
    }
    DoCompileMessage(line, code, CompilerMessageText(line, code) + tail);
    return true;
}

// ---- helpers ----

std::span<const int32_t> TProjectManager::CanonBufferView() {
    // The view points into the compiler's own buffer, so it is valid only until
    // CompilerReleaseCanonCmdBuffer or the next compile. An exception gives an empty view, which
    // every caller treats as a failure.
    try {
        const std::span<const int32_t> data = CompilerCanonCmdBufferView();
        if (!data.empty() && HasSwitch("/create_canon_hex_file", "/cchf"))
            DumpCanonBuffer(FCNCManager->MachineRunPath(), data.data(), int32_t(data.size()));
        return data;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: reading the canonical buffer raised:" << CurrentExceptionText();
        return {};
    }
}

// Writes NaN into six consecutive parameters of the compile information's own clone, not the live
// parameters. The first step skips this call in the resume modes, so those modes keep the values
// restored from the backup.
void TProjectManager::ResetLastStopParameters() {
    TNGCParameters& p = FCompileInfo->NGCParameters();
    for (int32_t index = 5091; index <= 5096; ++index)
        p.SetValue(index, std::numeric_limits<double>::quiet_NaN());
}

// Takes the preview and colour settings from the clone that PrepareCompileInfo made, so edits to
// the live settings during a compilation do not reach it. It runs before each tool path generation
// on the main interpolator; the statistics and simulator instances are never given these settings.
void TProjectManager::CopyPreviewSettings() {
    const TProgramSettings& s = FCompileInfo->ProgramSettings();
    TCNCInterpolator& i = *FInterpolator;
    i.ToolPathPreviewResolution = s.ToolPathPreviewResolution;
    i.SetPointsForBlock = s.SetPointsForBlock;
    i.PointsForBlock = s.PointsForBlock;
    i.RFThreshold = s.RFThreshold;
    i.RFThresholdColorEqual = s.RFThresholdColorEqual;
    i.RFThresholdColorLower = s.RFThresholdColorLower;
    i.RFThresholdColorUpper = s.RFThresholdColorUpper;
    i.RVColorMode = s.RVColorMode;
    i.RVWavelengthMax = s.RVWavelengthMax;
    i.RVWavelengthMin = s.RVWavelengthMin;
    i.RVGradientColorMax = s.RVGradientColorMax;
    i.RVGradientColorMin = s.RVGradientColorMin;
    i.RZColorMode = s.RZColorMode;
    i.RZGradientColorMax = s.RZGradientColorMax;
    i.RZGradientColorMin = s.RZGradientColorMin;
    i.RZWavelengthMax = s.RZWavelengthMax;
    i.RZWavelengthMin = s.RZWavelengthMin;
}

namespace {
// The start position is the joint values that were captured into the arguments when the compile
// information was prepared, in X, Y, Z, A, B, C order.
TCNCInterpolator::TStartPosition StartOf(const TCompileArguments& a) {
    return {a.X, a.Y, a.Z, a.A, a.B, a.C};
}
} // namespace

// Reports only the first finding: bounds before dynamics, and a fast move before a feed move. The
// axis name replaces "%s". The callers return crtsError afterwards, but the results published just
// before stay published.
bool TProjectManager::ReportBoundsAndDynamics() {
    const TCNCToolPathInfo& info = FInterpolator->Info();
    int32_t code = 0, line = 0;
    QString axis;
    if (info.AxisOutOfBounds == aoob_Fast) {
        code = 620, line = info.FastOutOfBoundsAtLine, axis = info.FastOutOfBoundsAtAxis;
    } else if (info.AxisOutOfBounds == aoob_Feed) {
        code = 621, line = info.FeedOutOfBoundsAtLine, axis = info.FeedOutOfBoundsAtAxis;
    } else if (info.AxisOutOfDynamics == aood_Speed) {
        code = 622, line = info.ReachedSpeedOutOfDynamicsAtLine, axis = info.ReachedSpeedOutOfDynamicsAtAxis;
    } else if (info.AxisOutOfDynamics == aood_Acceleration) {
        code = 623, line = info.ReachedAccOutOfDynamicsAtLine, axis = info.ReachedAccOutOfDynamicsAtAxis;
    } else {
        return false;
    }
    DoCompileMessage(line, code, CompilerMessageText(line, code).replace(QLatin1String("%s"), axis));
    return true;
}

// Message 531 followed by the exception text, upper-cased, in bold red.
void TProjectManager::RaiseStepException(const QString& Message) {
    DoCompileInfo(CompilerMessageText(0, 531) + QStringLiteral("<FONT color=\"#FF0000\"><B>") +
                  Message.toUpper() + QStringLiteral("</B></FONT>"));
}

// When the publish is refused, the exception unwinds to the step's EStepOvertaken handler, which
// returns crtsError with no message. Without info the published statistics are reset instead of
// copied.
void TProjectManager::PublishStepResults(uint64_t Generation, bool WithInfo) {
    const bool published = PublishCompiledData(Generation, [&] {
        if (WithInfo) {
            FToolPathInfo = FInterpolator->Info();
            FHasInfo = true;
        } else {
            FToolPathInfo.Init();
        }
    });
    if (!published)
        throw EStepOvertaken();
}

// A pending clear request is reported as 501, the same message an operator's abort gets, and the
// caller then ends the step with crtsError.
bool TProjectManager::StepDropped() {
    if (!FCompileRuntimeClearRequired)
        return false;
    DoCompileError(501);
    return true;
}

// The caller must hold the manager's lock. The stored items are fed to the compiler in their
// order, and an empty manager answers true. With CheckReady, any pass that finds the manager's
// state other than crstDataReady answers false, and so does any item the compiler refuses.
bool TProjectManager::ReplayRuntimeData(bool CheckReady) {
    TCompileRuntimeDataManager& m = FCompileInfo->RuntimeDataManager();
    for (int32_t i = 0; i < m.Count(); ++i) {
        if (CheckReady && m.State() != crstDataReady)
            return false;
        const TCompileRuntimeData item = m.GetItem(i);
        if (CompilerAddRuntimeDataInfo(int32_t(item.Id), int32_t(item.CanonCode), item.Data) != 0)
            return false;
    }
    return true;
}

// Samples are made in the same run only when a limit of zero or more is given together with a flag
// to report them. An exception is mapped to FieldsUnread, not RunFailed, so ReportStatistics then
// skips the abort check and the interpolator's error.
TProjectManager::TStatisticsOutcome TProjectManager::RunStatistics(TCNCInterpolator& Runner,
                                                                   std::span<const int32_t> Data,
                                                                   const TCompileArguments& Arguments,
                                                                   int64_t SamplesUpToMs, bool* SamplesMade) {
    try {
        const bool ran = SamplesUpToMs >= 0 && SamplesMade
                             ? Runner.CalculateToolPathInfoWithSamples(Data, StartOf(Arguments),
                                                                       SamplesUpToMs, *SamplesMade)
                             : Runner.CalculateToolPathInfo(Data, StartOf(Arguments));
        if (!ran)
            return TStatisticsOutcome::RunFailed;
        return Runner.UpdateInfoFields(StatisticsFields) ? TStatisticsOutcome::Done
                                                         : TStatisticsOutcome::FieldsUnread;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "Compile: the statistics run raised:" << CurrentExceptionText();
        return TStatisticsOutcome::FieldsUnread;
    }
}

// Answers False after raising the step's message: 501 for an operator's abort, else the
// interpolator's error or FailCode (0: the exception path).
bool TProjectManager::ReportStatistics(const TCNCInterpolator& Runner, TStatisticsOutcome Outcome,
                                       int32_t FailCode) {
    // Example: RunFailed, no abort and ErrorCode -3 shows 642. RunFailed with an error outside the
    // mapped ranges and FailCode 502 shows 502. The same case with FailCode 0 throws to the step's
    // handler instead.
    switch (Outcome) {
    case TStatisticsOutcome::Done:
        return true;
    case TStatisticsOutcome::RunFailed:
        if (Runner.AbortedByUser()) {
            DoCompileError(501);
            return false;
        }
        if (ReportInterpolatorError(Runner))
            return false;
        if (FailCode == 0)
            StepFailed("tool path statistics failed");
        break;
    case TStatisticsOutcome::FieldsUnread:
        if (FailCode == 0)
            StepFailed("tool path statistics could not be read");
        break;
    }
    DoCompileError(FailCode);
    return false;
}

// The serial form: statistics on the main interpolator, read from the compile information's
// arguments.
bool TProjectManager::RunToolPathStatistics(std::span<const int32_t> Data, int32_t FailCode) {
    return ReportStatistics(*FInterpolator, RunStatistics(*FInterpolator, Data, FCompileInfo->Arguments()),
                            FailCode);
}

// A missing tool path manager counts as a failed generation, because the && never calls
// GenerateToolPath then.
bool TProjectManager::RunToolPathGeneration(std::span<const int32_t> Data, int32_t FailCode) {
    CopyPreviewSettings();
    const TCompileArguments& a = FCompileInfo->Arguments();
    return FinishToolPathGeneration(FToolPathManager &&
                                        FInterpolator->GenerateToolPath(Data, StartOf(a),
                                                                        TCNCInterpolator::DefaultFeedOverride,
                                                                        a.ToolPathMode, *FToolPathManager),
                                    FailCode);
}

// SceneLink is reached only when Generated is true, and both callers make it true only when
// FToolPathManager exists.
bool TProjectManager::FinishToolPathGeneration(bool Generated, int32_t FailCode) {
    if (!Generated) {
        if (FInterpolator->AbortedByUser()) {
            DoCompileError(501);
            return false;
        }
        if (FailCode == 0)
            StepFailed("tool path generation failed");
        DoCompileError(FailCode);
        return false;
    }
    FToolPathManager->SceneLink();
    return true;
}

// Every condition must hold. hardware_concurrency answers 0 when it cannot tell, which also keeps
// the runs serial. A tool path mode that reads the statistics needs them first, so it runs
// serially. InitAxisSettings comes last so the second instance is set up only when the rest allows
// the parallel run.
bool TProjectManager::StatisticsRunBeside() {
    return FRunsSideBySide && FToolPathManager && std::thread::hardware_concurrency() > 1 &&
           !TCNCInterpolator::ToolPathReadsStatistics(FCompileInfo->Arguments().ToolPathMode) &&
           FStatisticsInterpolator->InitAxisSettings(*FCompileInfo, false);
}

// Owns the statistics thread that runs beside the tool path, and its outcome. TProjectManager is a
// friend, so the start and the wait read these fields directly.
class TProjectManager::TStatisticsBeside {
public:
    TStatisticsBeside(TCNCInterpolator& Statistics, TCNCInterpolator& ToolPath)
        : FStatistics(Statistics), FToolPath(ToolPath) {}
    // Also runs when the step leaves early or throws. The stop and the join come first, and only
    // then are both interpolators' run-stop pointers cleared, so neither keeps pointing at these
    // atomics once they are gone.
    ~TStatisticsBeside() {
        FStop = true;
        Join();
        FStatistics.SetRunStop(nullptr);
        FToolPath.SetRunStop(nullptr);
    }
    TStatisticsBeside(const TStatisticsBeside&) = delete;
    TStatisticsBeside& operator=(const TStatisticsBeside&) = delete;

    // Safe to call twice: the destructor calls it again after RunStatisticsAndToolPath has already
    // joined.
    void Join() {
        if (FThread.joinable())
            FThread.join();
    }

private:
    friend class TProjectManager;
    TCNCInterpolator& FStatistics;
    TCNCInterpolator& FToolPath;
    std::atomic<bool> FStop{false};         // the step ends before it is joined
    std::atomic<bool> FStopToolPath{false}; // it failed: the tool path is not used
    // Written by the thread and read only after Join. It starts as FieldsUnread, the outcome that
    // counts as a failure.
    TStatisticsOutcome FOutcome = TStatisticsOutcome::FieldsUnread;
    bool FSamplesMade = false;
    std::thread FThread;
};

// Run is captured by reference and must outlive the thread; its destructor joins it.
// StatisticsEnded is called on the new thread, so whatever it touches must tolerate another
// thread; in the first step it only sets the simulator's atomic stop flag.
void TProjectManager::StartStatisticsBeside(TStatisticsBeside& Run, std::span<const int32_t> Data,
                                            int64_t SamplesUpToMs, const TStatisticsEnded& StatisticsEnded) {
    Run.FStatistics.SetRunStop(&Run.FStop);
    Run.FThread = std::thread([this, &Run, Data, SamplesUpToMs, StatisticsEnded] {
        YieldCoresToTheScreen();
        Run.FOutcome =
            RunStatistics(Run.FStatistics, Data, FCompileInfo->Arguments(), SamplesUpToMs, &Run.FSamplesMade);
        // Setting FStopToolPath ends the main tool path run early, because
        // RunStatisticsAndToolPath points the main interpolator's run stop at it.
        if (Run.FOutcome != TStatisticsOutcome::Done)
            Run.FStopToolPath = true;
        // Called only after the outcome is stored, so the callback sees the final result.
        StatisticsEnded(Run.FStatistics, Run.FOutcome == TStatisticsOutcome::Done);
    });
}

bool TProjectManager::RunStatisticsAndToolPath(std::span<const int32_t> Data, int32_t FailCode,
                                               TStatisticsBeside* Beside,
                                               const TStatisticsEnded& StatisticsEnded) {
    const TCompileArguments& a = FCompileInfo->Arguments();
    const auto statisticsPhase = [&] { DoCompileInfo(ZTr("Tool path excecution time calculating...")); };
    const auto toolPathPhase = [&] { DoCompileInfo(ZTr("Tool path generation...")); };
    // Without a beside run the order is statistics, then the callback, then the tool path, and any
    // failure ends the sequence.
    if (!Beside) {
        statisticsPhase();
        if (!RunToolPathStatistics(Data, FailCode))
            return false;
        StatisticsEnded(*FInterpolator, true);
        toolPathPhase();
        return RunToolPathGeneration(Data, FailCode);
    }
    // Both phase messages are shown at once, because the two runs overlap.
    statisticsPhase();
    toolPathPhase();

    // The tool path run starts from the info a statistics run leaves; a failed statistics
    // run stops the tool path (its result is not used then).
    FInterpolator->ClearInfo();
    CopyPreviewSettings();
    // A failed statistics run stops this generation early through the shared flag.
    FInterpolator->SetRunStop(&Beside->FStopToolPath);
    const bool generated = FInterpolator->GenerateToolPath(
        Data, StartOf(a), TCNCInterpolator::DefaultFeedOverride, a.ToolPathMode, *FToolPathManager);
    // The join must come before the outcome is read, and before the run stop is cleared while the
    // other thread may still set the flag.
    Beside->Join();
    FInterpolator->SetRunStop(nullptr);
    TCNCInterpolator& beside = *FStatisticsInterpolator;
    // Statistics failures are reported from the beside instance, so its error and abort state name
    // the cause. The manager is cleared because the concurrent tool path may already hold points.
    if (!ReportStatistics(beside, Beside->FOutcome, FailCode)) {
        // Run one after the other, the tool path would not have been made.
        FToolPathManager->Clear();
        return false;
    }
    // Copies the beside statistics into the main interpolator, so later Info reads and the
    // published results see them.
    FInterpolator->TakeStatistics(beside.Info());
    // Generation is judged only after the statistics succeeded; an unmade tool path then goes
    // through the abort check or FailCode.
    return FinishToolPathGeneration(generated, FailCode);
}

// ---- the steps ----

TCompileRuntimeState TProjectManager::CompileFirstStep() {
    TCompileRuntimeState result = crtsError;
    bool succeeded = false;
    // Taken once at the start; each later publish compares against it, and a ClearData in between
    // makes the publishes refuse.
    const uint64_t generation = CompiledDataGeneration();
    TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
    // Puts a kept backup back (and into "board.xci") unless the step succeeded.
    struct TRefusedResume {
        TProjectManager* Self;
        // A reference to succeeded, which is declared before this object and so outlives its
        // destructor.
        const bool& Succeeded;
        std::unique_ptr<TCompileInfoManager> Kept;
        // Copies the backup into a new manager before StoreResumeData can overwrite it.
        void Keep(const TCompileInfoManager& Backup) {
            Kept = std::make_unique<TCompileInfoManager>();
            Kept->Assign(Backup);
        }
        // Runs at every exit of the step, including the crtsReady returns and exits through an
        // exception. It restores only when nothing was kept or the step did not succeed, and it
        // logs any exception instead of letting it leave a destructor.
        ~TRefusedResume() {
            if (!Kept || Succeeded)
                return;
            try {
                TSmartLockGuard guard(Self->FCompileRuntimeLock);
                Self->FCompileInfoBackup->Assign(*Kept);
                Self->FCompileInfoBackup->SaveToFile(Self->FCompileInfoFileName);
            } catch (...) {
                qCWarning(lcPrograms).noquote()
                    << "Compile: restoring the resume data raised:" << CurrentExceptionText();
            }
        }
    } refusedResume{this, succeeded, nullptr};
    try {
        TCompileInfoManager& info = *FCompileInfo;
        const TCompileMode mode = info.Arguments().Mode;
        // While compiling, the monitor shows the program's name with a zero duration; the real
        // estimate is set after success.
        if (monitor) {
            monitor->SetProgramName(FileNameFormal());
            monitor->SetProgramDuration(0);
        }
        if (!WriteInputFile()) {
            ClearCompiledData(false);
            // An empty error text means no file-not-saved report applies, so the step ends in
            // error instead of ready.
            if (FInputFileError.isEmpty())
                return crtsError;
            // Nothing was compiled: the next start finds the compilation ready.
            ReportFileNotSaved(FGCodeInputFileName, FInputFileError);
            return crtsReady;
        }
        // The resume modes keep the values carried over from the backup.
        if (mode != cmmd_ProgramForResume && mode != cmmd_ProgramForResumeFromLine)
            ResetLastStopParameters();
        if (!PrepareCompilerFiles()) {
            ClearCompiledData(false);
            return crtsError;
        }

        // A missing file hashes to 0.
        const auto fileHash = [](const QString& Name) {
            // Also 0 when GetFileHash fails, so a missing or unreadable file still gives a hash
            // set.
            uint32_t hash = 0;
            if (!GetFileHash(Name, hash, 0))
                hash = 0;
            return hash;
        };
        TCompileHashes hashes;
        hashes.Init(InputFileHash(), fileHash(FGCodeParametersGCCFileName), fileHash(FGCodeToolsGCCFileName),
                    0);
        hashes.CalculateCRC();

        // The queries of the main thread read the compile information and its backup
        // under the lock; they are replaced under it.
        QString resumeDataNotSaved;
        {
            TSmartLockGuard infoGuard(FCompileRuntimeLock);
            info.Hashes() = hashes;
            switch (mode) {
            // MDI and macros keep no resume data: the backup is cleared and its file deleted.
            case cmmd_MDI:
            case cmmd_Macro:
                FCompileInfoBackup->Clear();
                TCompileInfoManager::DeleteFile(FCompileInfoFileName);
                info.RuntimeDataManager().Clear();
                FIsFirstCompileAfterResume = false;
                FIsFirstCompileAfterResumeFromLine = false;
                break;
            case cmmd_Program:
            case cmmd_ProgramFromLine:
                // When the store fails, the run-time data and the resume flags are left as they
                // were; whether to end the step is decided after the lock, from the returned text.
                if (!StoreResumeData(info, resumeDataNotSaved))
                    break;
                info.RuntimeDataManager().Clear();
                FIsFirstCompileAfterResume = false;
                FIsFirstCompileAfterResumeFromLine = false;
                break;
            case cmmd_ProgramForResume:
            case cmmd_ProgramForResumeFromLine:
                // A refused resume leaves the stopped job's data as they were: the board still
                // holds that job's checksum, so it can be resumed once the refusal is mended.
                refusedResume.Keep(*FCompileInfoBackup);
                if (!StoreResumeData(info, resumeDataNotSaved))
                    break;
                // CompileNextStep reads this flag to replay the stored run-time data without the
                // ready check.
                FIsFirstCompileAfterResume = true;
                FIsFirstCompileAfterResumeFromLine = mode == cmmd_ProgramForResumeFromLine;
                break;
            // ProgramForAnalysis and None leave the backup untouched.
            default:
                FIsFirstCompileAfterResume = false;
                FIsFirstCompileAfterResumeFromLine = false;
                break;
            }
        }
        if (!resumeDataNotSaved.isEmpty()) {
            // As for "board.ngc": a job whose resume data are not on disk is not started.
            ClearCompiledData(false);
            ReportFileNotSaved(FCompileInfoFileName, resumeDataNotSaved);
            return crtsReady;
        }

        DoCompileInfo(ZTr("Compiling g-code file..."));
        int32_t stepError = 0;
        // Both a non-zero answer and an exception map to -101, which is shown as 404.
        try {
            if (SetCompilerOptionsFirstStep() != 0)
                stepError = -101;
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "Compile: setting the first step's options raised:" << CurrentExceptionText();
            stepError = -101;
        }
        if (stepError == 0) {
            // Each call runs only while the previous one returned 0, so the first failure's code
            // is kept.
            stepError = CompilerInit();
            if (stepError == 0)
                stepError = SetUserMacroFolder();
            if (stepError == 0)
                stepError = SetNamedParameters();
            if (stepError == 0 && !FInterpolator->InitAxisSettings(info))
                stepError = -100;
        }
        if (stepError != 0) {
            // Example: -101 gives 404, -100 (axis settings) gives 610, and any other non-zero
            // code, such as one from CompilerInit, gives 405.
            DoCompileError(stepError == -101 ? 404 : stepError == -100 ? 610 : 405);
            return crtsError;
        }

        // The compiler clears its abort as it begins: a drop asked before is looked at
        // here, and once more after it.
        if (StepDropped())
            return crtsError;
        // Compiles from the input file with the block-delete setting and start line taken from the
        // clones, not from the live settings.
        const int32_t compiled = CompilerCompileFromFile(
            FGCodeInputFileName, info.ProgramSettings().BlockDelete, info.Arguments().Line);
        if (compiled == 0 && HasSwitch("/create_gcode_hex_file", "/cghf"))
            CompilerWriteCanonCmdBufferToFile(FGCodeOutputFileName);
        if (compiled != 0) {
            // Code 1 means the compiler's detailed error. Message 1000 with canon-layer error 8
            // also posts the restart-position request to the window. In either case the blocks
            // compiled so far are drawn as an error tool path.
            if (CompilerResultMessageCode(compiled, true) == 1) {
                // A restart too far from the program's position: the operator is told
                // where to go.
                if (RaiseCompilerError() == 1000 && CompilerGetCanonLayerErrorCode() == 8)
                    PostOperatorWindow(pmrq_RestartPositionMessage);
                GenerateErrorToolPath();
            } else {
                // Here 100 is shown as 500, because the first step does not expect a pause for
                // data.
                RaiseCompilerResult(compiled, true);
            }
            return crtsError;
        }
        if (StepDropped())
            return crtsError;

        int32_t endLine = 0;
        CompilerGetEndLineNumber(endLine);
        DoCompileInfo(ZTr("Compiled file parsing..."));
        if (CanonBufferView().empty())
            StepFailed("the compiled program is empty");
        // Set inside the publish; it stays false when the transfer refuses the prepared data.
        bool transferred = false;
        // The buffer is copied before the lock: the main thread reads the state under it.
        TTransferManager::TPreparedData blocks = FTransferManager->PrepareData();
        // That copy is the one program in memory: every run of this step reads it in place
        // and the compiler's own is let go.
        const TTransferManager::TSharedBuffer program = blocks.Buffer;
        // The end line, the transfer and the hashes are applied together, or not at all when a
        // clear came in.
        if (!PublishCompiledData(generation, [&] {
                FEndLineNumber = uint32_t(endLine);
                transferred = FTransferManager->ApplyPreparedData(trmFull, 0, blocks);
                FTransferManager->SetHashes(hashes);
            }))
            throw EStepOvertaken();
        if (!transferred || !program)
            StepFailed("the transfer data could not be made");
        // The compiler's copy is released only after the transfer holds its own. The locals
        // declared below, including the threads, are destroyed before program, so every thread is
        // joined while its view is still valid.
        CompilerReleaseCanonCmdBuffer();
        const std::span<const int32_t> data(*program);
        TCNCSimulatorManager& simulator = FInterpolator->SimulatorManager();
        // With this switch, programs of any estimated time get samples.
        const bool unlimitedSimulator = HasSwitch("/simulator_unlimited_time", "/sut");
        // Samples are wanted only for program modes whose simulator is not disabled by an option;
        // MDI and macros get none.
        const auto simulatorWanted = [&] { return !simulator.DisabledByOption() && IsProgramMode(mode); };
        // Example: with the limit at 60000 ms, an estimate of 59000 gets samples and one of 61000
        // does not, unless the switch is given.
        const auto simulatorAllowed = [&](const TCNCToolPathInfo& Info) {
            return unlimitedSimulator || Info.WorkEstimatedTime <= SimulatorMaxEstimatedTimeMs;
        };
        // The samples are made beside the other runs when the step will want them: by the
        // statistics run beside the tool path, which plans the same motion, up to the
        // longest program they are kept for; else on a run of their own, which the
        // statistics stop as soon as they find the program too long for them.
        const bool statisticsBeside = StatisticsRunBeside();
        // The statistics run makes the samples only when it runs beside the tool path and samples
        // are wanted.
        const bool samplesWithStatistics = statisticsBeside && simulatorWanted();
        // Always built: an unstarted one joins nothing and only clears its samples when destroyed.
        TSimulatorBeside besideSimulator(*FSimulatorInterpolator);
        // A separate sampling thread runs only when the statistics run will not make the samples,
        // and only on more than one hardware thread.
        if (!samplesWithStatistics && FRunsSideBySide && simulatorWanted() &&
            std::thread::hardware_concurrency() > 1 && FSimulatorInterpolator->InitAxisSettings(info, false))
            besideSimulator.Start(data, StartOf(info.Arguments()));
        // Stops the separate sampling run as soon as the statistics failed or found the program
        // over the limit. It runs on the statistics thread, or on this thread when the runs are
        // serial.
        const auto statisticsEnded = [&](const TCNCInterpolator& Statistics, bool Done) {
            if (!Done || !simulatorAllowed(Statistics.Info()))
                besideSimulator.Stop();
        };
        // Samples the step does not take are not left on the second instance.
        struct TDropSamples {
            // Declared before besideStatistics, so it is destroyed after that thread is joined and
            // no sample can be added after the clear.
            TCNCInterpolator& Runner;
            ~TDropSamples() { Runner.SimulatorManager().Clear(); }
        } dropSamples{*FStatisticsInterpolator};
        // The statistics beside the tool path start now, beside the start points.
        TStatisticsBeside besideStatistics(*FStatisticsInterpolator, *FInterpolator);
        // The limit passed: -1 makes no samples, the int64 maximum means no limit, and otherwise
        // the simulator's own limit applies.
        if (statisticsBeside)
            StartStatisticsBeside(besideStatistics, data,
                                  !samplesWithStatistics ? -1
                                  : unlimitedSimulator   ? std::numeric_limits<int64_t>::max()
                                                         : int64_t(SimulatorMaxEstimatedTimeMs),
                                  statisticsEnded);
        // A failure caused by a pending clear reports 501; any other throws to the step's handler.
        if (!FInterpolator->EvaluateProgrammedStartResumePoints(data)) {
            if (StepDropped())
                return crtsError;
            StepFailed("the start points could not be evaluated");
        }
        if (!PublishCompiledData(generation,
                                 [&] { FStartResumePoints->Assign(FInterpolator->StartResumePoints()); }))
            throw EStepOvertaken();

        // FailCode 0 makes every statistics or generation failure that is not an abort or an
        // interpolator error throw, so it ends as message 531.
        if (!RunStatisticsAndToolPath(data, 0, statisticsBeside ? &besideStatistics : nullptr,
                                      statisticsEnded))
            return crtsError;
        if (!FInterpolator->UpdateInfoFields(ToolPathFields))
            StepFailed("tool path statistics could not be read");

        // Joined here whether or not samples are wanted; false when the run was never started or
        // was stopped.
        const bool madeBeside = besideSimulator.Join();
        if (simulatorWanted()) {
            if (simulatorAllowed(FInterpolator->Info())) {
                simulator.SetDisabledByCompilator(false);
                TCNCInterpolator* runner = FInterpolator.get();
                bool made = false;
                // The samples come from the statistics instance, from the separate sampling run
                // when it ended unstopped, or from a new run on the main interpolator.
                if (samplesWithStatistics) {
                    runner = FStatisticsInterpolator.get();
                    simulator.TakeSamples(runner->SimulatorManager());
                    made = besideStatistics.FSamplesMade;
                } else if (madeBeside) {
                    runner = &besideSimulator.Runner();
                    simulator.TakeSamples(runner->SimulatorManager());
                    made = besideSimulator.Made();
                } else {
                    made = FInterpolator->GenerateSimulatorData(data, StartOf(info.Arguments()));
                }
                // Only an operator's abort fails the step; samples that simply were not made leave
                // the compilation standing.
                if (!made && runner->AbortedByUser()) {
                    DoCompileError(501);
                    return crtsError;
                }
            } else {
                // Programs over the limit mark the simulator as disabled by the compilation
                // instead of showing partial samples.
                simulator.SetDisabledByCompilator(true);
            }
        }

        PublishStepResults(generation, true);
        // Bounds and dynamics are checked after the publish, so the tool path of a refused program
        // is still shown.
        if (ReportBoundsAndDynamics())
            return crtsError;

        // A program with dynamic blocks compiles its next step at once on this thread; any result
        // other than waiting or finished is returned as it is.
        if (FInterpolator->Info().DynamicBlocks != 0) {
            result = CompileNextStep();
            if (result != crtsWaitingForData && result != crtsFinished)
                return result;
        } else {
            result = crtsFinished;
        }

        if (monitor) {
            monitor->SetProgramName(FileNameFormal());
            monitor->SetProgramDuration(int32_t(FInterpolator->Info().WorkEstimatedTime));
        }
        DoCompileInfo(mode == cmmd_ProgramForAnalysis ? ZTr("g-code analyzed with success")
                                                      : ZTr("g-code compiled with success"));
        // Compiled is set only here, after every earlier publish of this step succeeded.
        if (!PublishCompiledData(generation, [&] {
                FCompiled = true;
                info.SetHasData(true);
            }))
            throw EStepOvertaken();
        // Set just before the return, so every earlier exit lets TRefusedResume restore the
        // backup.
        succeeded = true;
        return result;
    } catch (const EStepOvertaken&) {
        // An overtaken step adds no message and does not clear the compiled data.
        return crtsError;
    } catch (...) {
        // Any other failure clears the compiled data and shows 531 with the exception text.
        const QString message = CurrentExceptionText();
        ClearCompiledData(false);
        RaiseStepException(message);
        return crtsError;
    }
}

TCompileRuntimeState TProjectManager::CompileNextStep() {
    const uint64_t generation = CompiledDataGeneration();
    try {
        TCompileInfoManager& info = *FCompileInfo;
        TCompileRuntimeDataManager& data = info.RuntimeDataManager();
        bool configured = false;
        bool fresh = true;
        try {
            // The && stops at the first call that does not return 0.
            configured = SetCompilerOptionsNextStep() == 0 && CompilerInit() == 0 &&
                         SetUserMacroFolder() == 0 && SetNamedParameters() == 0;
            if (configured) {
                // The lock is taken only after setup succeeded, and the catch inside makes sure
                // Unlock is reached on every path.
                data.Lock();
                try {
                    // With no run-time data yet, the tool path from the first step stays as it is.
                    fresh = data.Count() == 0;
                    if (!fresh) {
                        // After a resume the stored data are replayed without the ready check and
                        // are not marked as evaluated.
                        configured = ReplayRuntimeData(!FIsFirstCompileAfterResume);
                        if (!FIsFirstCompileAfterResume)
                            data.DataReadyEvaluated();
                    }
                } catch (...) {
                    qCWarning(lcPrograms).noquote()
                        << "Compile: replaying the run-time data raised:" << CurrentExceptionText();
                    configured = false;
                }
                data.Unlock();
            }
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "Compile: setting up the next step raised:" << CurrentExceptionText();
            configured = false;
        }
        // Cleared whatever the outcome, so only the first next step after a resume skips the
        // check.
        FIsFirstCompileAfterResume = false;
        if (!configured) {
            DoCompileError(515);
            return crtsError;
        }
        if (FIsFirstCompileAfterResumeFromLine && CompilerSetAutoremoveRuntimeData(true) != 0) {
            DoCompileError(502);
            return crtsError;
        }

        if (StepDropped())
            return crtsError;
        const int32_t compiled = CompilerCompileFromFile(
            FGCodeInputFileName, info.ProgramSettings().BlockDelete, info.Arguments().Line);
        // Result 1 draws the error tool path; 100 is the pause for data, which FinishNextStep
        // turns into waiting.
        if (compiled == 1) {
            RaiseCompilerError();
            GenerateErrorToolPath();
            return crtsError;
        }
        if (compiled != 0 && compiled != 100) {
            RaiseCompilerResult(compiled, false);
            return crtsError;
        }
        if (StepDropped())
            return crtsError;

        if (FIsFirstCompileAfterResumeFromLine) {
            FIsFirstCompileAfterResumeFromLine = false;
            int32_t firstId = 0;
            if (CompilerGetFirstCommandId(firstId) != 0) {
                DoCompileError(502);
                return crtsError;
            }
            // Run-time data stored after the compiler's first command id are dropped, so a restart
            // from a line does not replay answers from beyond it.
            data.PurgeAllAfterId(uint32_t(firstId));
        }
        // Read in place: the next compile is this thread's.
        const std::span<const int32_t> buffer = CanonBufferView();
        if (buffer.empty()) {
            DoCompileError(502);
            return crtsError;
        }
        // The statistics and tool path are rebuilt only when run-time data changed the program and
        // the fast-way switch is not given. FailCode 502 turns their failures into messages, not
        // exceptions.
        if (!fresh && !HasSwitch("/use_fast_way", "/ufw")) {
            if (!RunToolPathStatistics(buffer, 502))
                return crtsError;
            // Not under the compile lock: clearing the view's path waits for the main thread,
            // which may itself wait for that lock (a job's state read on its timer).
            if (CompiledDataGeneration() != generation)
                throw EStepOvertaken();
            // The old path is cleared only after the generation check passed.
            if (FToolPathManager)
                FToolPathManager->Clear();
            if (!RunToolPathGeneration(buffer, 502))
                return crtsError;
            PublishStepResults(generation, true);
            if (ReportBoundsAndDynamics())
                return crtsError;
        }
        // The published results above come first; FinishNextStep then hands the new blocks to the
        // transfer.
        return FinishNextStep(compiled);
    } catch (const EStepOvertaken&) {
        return crtsError;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: next compile step raised:" << CurrentExceptionText();
        DoCompileError(502);
        return crtsError;
    }
}

TCompileRuntimeState TProjectManager::FinishNextStep(int32_t Result) {
    const uint64_t generation = CompiledDataGeneration();
    if (TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor()) {
        monitor->SetProgramName(FileNameFormal());
        monitor->SetProgramDuration(int32_t(FInterpolator->Info().WorkEstimatedTime));
    }
    bool ok = false;
    TCompileRuntimeState state = crtsError;
    // Example: an awaited command in segment 4 makes the board's dynamic data start at segment 5.
    // When the request details cannot be read, ok stays false and the step reports 502.
    if (Result == 100) {
        int32_t id = 0, canonCode = 0, line = 0, segment = 0;
        if (CompilerGetExternalDataRequestInfo(id, canonCode, line, segment) == 0) {
            FCompileInfo->RuntimeDataManager().WaitingForData(uint32_t(id), uint32_t(canonCode),
                                                              uint32_t(line), uint32_t(segment));
            // The board pauses at the block after the awaited command's.
            TTransferManager::TPreparedData blocks = FTransferManager->PrepareData();
            // The transfer's copy is the one the job needs; the compiler makes a new one next.
            CompilerReleaseCanonCmdBuffer();
            PublishCompiledData(generation, [&] {
                ok = FTransferManager->ApplyPreparedData(trmDynamic, segment + 1, blocks);
            });
            state = crtsWaitingForData;
        }
    } else {
        // Any result other than 100 ends the program's dynamic part.
        TTransferManager::TPreparedData blocks = FTransferManager->PrepareData();
        CompilerReleaseCanonCmdBuffer();
        PublishCompiledData(generation,
                            [&] { ok = FTransferManager->ApplyPreparedData(trmDynamicEnd, 0, blocks); });
        state = crtsFinished;
    }
    if (!ok) {
        DoCompileError(502);
        return crtsError;
    }
    return state;
}

bool TProjectManager::CompileToStopPoint() {
    try {
        TCompileInfoManager& info = *FCompileInfo;
        // Each setup call runs only after the previous one returned 0. The -100 from the axis
        // settings is not in the result table, so it is shown as 503.
        int32_t result = SetCompilerOptionsStopPoint();
        if (result == 0)
            result = CompilerInit();
        if (result == 0)
            result = SetUserMacroFolder();
        if (result == 0)
            result = SetNamedParameters();
        if (result == 0 && !FInterpolator->InitAxisSettings(info))
            result = -100;
        if (result != 0) {
            RaiseCompilerResult(result, false);
            return false;
        }
        TCompileRuntimeDataManager& data = info.RuntimeDataManager();
        // Replays without the ready check and marks the data as evaluated only when every item was
        // accepted.
        data.Lock();
        bool replayed = true;
        try {
            if (data.Count() > 0) {
                replayed = ReplayRuntimeData(false);
                if (replayed)
                    data.DataReadyEvaluated();
            }
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "Compile to the stop point: replaying the run-time data raised:" << CurrentExceptionText();
            replayed = false;
        }
        data.Unlock();
        // A failed replay ends the call with false and shows no message of its own.
        if (!replayed)
            return false;
        result = CompilerCompileFromFile(FGCodeInputFileName, info.ProgramSettings().BlockDelete,
                                         info.Arguments().Line);
        // 100 counts as reaching the stop point: the compiler paused there for run-time data.
        if (result == 0 || result == 100)
            return true;
        RaiseCompilerResult(result, false);
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: compile to the stop point raised:" << CurrentExceptionText();
        return false;
    }
}

bool TProjectManager::GenerateErrorToolPath() {
    const uint64_t generation = CompiledDataGeneration();
    bool ok = false;
    try {
        const std::span<const int32_t> data = CanonBufferView();
        const TCNCInterpolator::TStartPosition start = StartOf(FCompileInfo->Arguments());
        // Reads the compiler's buffer, which has not been released on this path, and starts from
        // the same position as a normal run.
        ok = !data.empty() && FInterpolator->CalculateToolPathInfo(data, start) &&
             FInterpolator->UpdateInfoFields(StatisticsFields);
        // A large program is not worth a preview of its error.
        if (ok && FInterpolator->Info().DynamicBlocks <= ErrorToolPathMaxDynamicBlocks) {
            CopyPreviewSettings();
            ok = FToolPathManager &&
                 FInterpolator->GenerateToolPath(data, start, TCNCInterpolator::DefaultFeedOverride,
                                                 FCompileInfo->Arguments().ToolPathMode, *FToolPathManager);
            if (ok)
                FToolPathManager->SceneLink();
        }
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: the error tool path raised:" << CurrentExceptionText();
        ok = false;
    }
    // No statistics for a failed compilation. The 3D view clears its work-piece model
    // on a failure here once one is attached.
    PublishCompiledData(generation, [&] { FToolPathInfo.Init(); });
    return ok;
}
