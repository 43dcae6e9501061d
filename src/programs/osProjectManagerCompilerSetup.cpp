// The project manager's compiler set-up: the run-folder files the compiler reads, its
// options, initialisation, macro folder and named parameters, and the import of the
// tables it leaves behind. The compile steps call these on the compile thread while
// the main thread waits; nothing here reads the editor.

#include "osAnsiText.h"
#include "osAtomicFile.h"
#include "osBesideMainThread.h"
#include "osCNCCoreLibrary.h"
#include "osCompilerSetup.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osHashUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osTranslate.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <utility>

#include <sys/stat.h>

namespace {

// Target holds exactly Bytes.
bool FileHolds(const QString& Target, const QByteArray& Bytes) {
    QFile file(Target);
    QByteArray held;
    return file.open(QIODevice::ReadOnly) && file.size() == Bytes.size() && ReadFileToEnd(file, held) &&
           held == Bytes;
}

// A byte-exact copy written whole, so a failed copy leaves no half file behind; Hash is
// the copy's (kind 0), taken from the bytes in hand. Written a slice a call, as it is read
// (ReadFileToEnd); a target that holds those bytes already (the same program opened
// again) is left as it is.
bool CopyWholeFile(const QString& Source, const QString& Target, uint32_t& Hash) {
    constexpr qint64 Slice = 1 << 20;
    QFile in(Source);
    QByteArray bytes;
    if (!in.open(QIODevice::ReadOnly) || !ReadFileToEnd(in, bytes))
        return false;
    if (!FileHolds(Target, bytes)) {
        TAtomicFile out(Target);
        if (!out.Open())
            return false;
        for (qint64 at = 0; at < bytes.size(); at += Slice)
            if (!out.Write(bytes.constData() + at, std::min(Slice, bytes.size() - at)))
                return false;
        if (!out.Commit())
            return false;
    }
    Hash = HashDJB2(bytes.constData(), size_t(bytes.size()));
    return true;
}

// The tools table goes to the compiler by slot, not by tool number, and comes back so.
bool UsesSlotIDs(const TControllerSettings& Settings) {
    return Settings.GetValueByName(std::string_view("ToolChangeType")) != 0 &&
           Settings.GetValueByName(std::string_view("EnableSlotID")) != 0;
}

// Main thread only: the cycle there refreshes the monitor's blocks these getters decode.
TCompilerBoardSnapshot BoardSnapshot(ICNCManager& Manager) {
    TCompilerBoardSnapshot b;
    b.Connected = Manager.GetConnectionState() == cncs_Connected;
    for (int i = 0; i < 3; ++i)
        b.AxisEnabled[i] = Manager.IsAxisEnabled(i, 63);
    if (const TKavroDataMonitor* x = Manager.KavroDataMonitor()) {
        b.StateDisconnected = x->StateMachine() == smDisconnected;
        b.OriginID = x->OriginID();
        for (int i = 0; i < 6; ++i)
            b.TCPPosition[i] = x->TCPPosition(i);
        b.SpindleRotation = x->GetSpindleRotation();
        b.Mist = x->Mist();
        b.Flood = x->Flood();
        b.ToolIDInUse = x->ToolIDInUse();
    }
    return b;
}

TCompilerOptionInputs OptionInputs(const TProjectManager& PM) {
    const TCompileInfoManager& info = PM.CompileInfo();
    TCompilerOptionInputs in;
    in.ProgramSettings = &info.ProgramSettings();
    in.ControllerSettings = &info.ControllerSettings();
    in.HomingPosition[0] = info.HomingPositionX();
    in.HomingPosition[1] = info.HomingPositionY();
    in.HomingPosition[2] = info.HomingPositionZ();
    in.HomingPosition[3] = info.HomingPositionA();
    in.HomingPosition[4] = info.HomingPositionB();
    in.HomingPosition[5] = info.HomingPositionC();
    in.FirstCmdId = info.Arguments().FirstCmdId;
    in.LastCmdId = info.Arguments().LastCmdId;
    const QString macros = PM.CNCManager()->MachineMacrosPath();
    const auto holds = [&](const char* Name) {
        return !macros.isEmpty() && QFileInfo::exists(macros + QLatin1String(Name));
    };
    in.HasPalletShuttleMacro = holds("pallet_shuttle.ngc");
    in.HasStartMacro = holds("start.ngc");
    in.HasRestartMacro = holds("restart.ngc");
    return in;
}

} // namespace

TProjectManager::TFileStamp TProjectManager::TFileStamp::Of(const QString& FileName) {
    TFileStamp stamp;
    struct stat info {};
    if (FileName.isEmpty() || ::stat(QFile::encodeName(FileName).constData(), &info) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = uint64_t(info.st_dev);
    stamp.Inode = uint64_t(info.st_ino);
    stamp.Size = int64_t(info.st_size);
    stamp.ModifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

bool TProjectManager::TInputFileCopy::StillCopyOf(const QString& Of, const QString& Target) const {
    return Valid && SourceSettled && Source == Of && SourceStamp == TFileStamp::Of(Of) &&
           TargetStamp == TFileStamp::Of(Target);
}

bool TProjectManager::InputFileIsCopyOf(const QString& Source) const {
    return FInputFileCopy.StillCopyOf(Source, FGCodeInputFileName);
}

uint32_t TProjectManager::InputFileHash() const {
    if (FInputFileCopy.Valid && FInputFileCopy.TargetStamp == TFileStamp::Of(FGCodeInputFileName))
        return FInputFileCopy.Hash;
    uint32_t hash = 0;
    if (!GetFileHash(FGCodeInputFileName, hash, 0))
        hash = 0;
    return hash;
}

TProjectManager::TInputFileCopy TProjectManager::CopyProgramFile(const QString& Source,
                                                                 const QString& Target) {
    TInputFileCopy copy;
    copy.Source = Source;
    struct timespec readStart {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &readStart);
    copy.SourceStamp = TFileStamp::Of(Source);
    if (!CopyWholeFile(Source, Target, copy.Hash))
        return copy;
    copy.TargetStamp = TFileStamp::Of(Target);
    copy.Valid = copy.TargetStamp.Exists;
    // A file changed while it was copied may not be what was read.
    const TFileStamp& source = copy.SourceStamp;
    copy.SourceSettled = source.Exists && source == TFileStamp::Of(Source) &&
                         std::pair(source.ModifiedSeconds, source.ModifiedNanoseconds) <
                             std::pair(int64_t(readStart.tv_sec), int64_t(readStart.tv_nsec));
    return copy;
}

void TProjectManager::BeginInputFileCopy() {
    // Taken only when free: a compilation still writing "board.ngc" (a load after its
    // clear gave up waiting) hands its messages to this thread, which must not wait for
    // it. Without the copy begun here the next compilation copies the program itself.
    const std::unique_lock<std::mutex> guard(FInputFileCopyLock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    // The same program opened again: the run folder holds it already.
    if (!FPendingInputFileCopy.valid() && InputFileIsCopyOf(FFileName))
        return;
    try {
        // A copy still running for the previous load lands first; this one follows.
        FPendingInputFileCopy =
            std::async(std::launch::async, [previous = std::move(FPendingInputFileCopy), Source = FFileName,
                                            Target = FGCodeInputFileName]() mutable {
                YieldCoresToTheScreen(); // its own thread, ending with the copy
                if (previous.valid())
                    if (TInputFileCopy last = previous.get(); last.StillCopyOf(Source, Target))
                        return last;
                return CopyProgramFile(Source, Target);
            });
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: the run folder's copy was not begun:" << CurrentExceptionText();
        FPendingInputFileCopy = {};
    }
}

bool TProjectManager::WriteInputFile() {
    FInputFileError.clear();
    try {
        // Held to the end: the load reads the record to know whether to copy.
        const std::lock_guard<std::mutex> guard(FInputFileCopyLock);
        // The load's copy ends before anything else is written there.
        if (FPendingInputFileCopy.valid())
            FInputFileCopy = FPendingInputFileCopy.get();
        const TCompileArguments& args = FCompileInfo->Arguments();
        switch (args.Mode) {
        case cmmd_MDI:
            FInputFileCopy.Valid = false;
            DoCompileInfo(ZTr("Saving MDI g-code file..."));
            if (!WriteAnsiTextFile(FGCodeInputFileName, args.Code, &FInputFileError))
                return false;
            UpdateFileInfo(FGCodeInputFileName);
            return true;
        case cmmd_Macro: {
            FInputFileCopy.Valid = false;
            DoCompileInfo(ZTr("Saving macro g-code file..."));
            QString text;
            if (!ReadAnsiTextFile(args.Code, text) ||
                !WriteAnsiTextFile(FGCodeInputFileName, text, &FInputFileError))
                return false;
            UpdateFileInfo(FGCodeInputFileName);
            return true;
        }
        case cmmd_Program:
        case cmmd_ProgramFromLine:
        case cmmd_ProgramForResume:
        case cmmd_ProgramForResumeFromLine:
        case cmmd_ProgramForAnalysis:
            DoCompileInfo(ZTr("Saving g-code file..."));
            if (FModified || FModifiedAfterCompile) {
                FModifiedAfterCompile = false;
                FInputFileCopy.Valid = false;
                if (!WriteAnsiTextFile(FGCodeInputFileName, GCodeInputSnapshot(), &FInputFileError))
                    return false;
                UpdateFileInfo(FGCodeInputFileName);
                return true;
            }
            // The program is saved only when it changed: the copy made for the last
            // compilation (or by the load) still stands for an unchanged file.
            if (!InputFileIsCopyOf(FFileName)) {
                FInputFileCopy = CopyProgramFile(FFileName, FGCodeInputFileName);
                if (!FInputFileCopy.Valid) {
                    // No copy of the editor's text was taken for a program as its file
                    // holds it: when the file cannot be copied, the editor is read now.
                    QString text = GCodeInputSnapshot();
                    if (text.isEmpty())
                        RunOnMainThread([&] { text = GetSources(); });
                    if (!WriteAnsiTextFile(FGCodeInputFileName, text, &FInputFileError))
                        return false;
                }
            }
            UpdateFileInfo(FFileName);
            return true;
        default:
            DoCompileError(502);
            return false;
        }
    } catch (...) {
        FInputFileError = CurrentExceptionText();
        qCWarning(lcPrograms).noquote() << "TProjectManager::WriteInputFile:" << FInputFileError;
        return false;
    }
}

void TProjectManager::ReportFileNotSaved(const QString& FileName, const QString& Error) {
    qCWarning(lcPrograms).noquote() << "TProjectManager:" << FileName << "not written:" << Error;
    // The operator gets the system's words once, after the file's name (the write's own
    // text names the file again).
    QString reason = Error;
    const QString named = QStringLiteral("\"%1\": ").arg(FileName);
    if (const qsizetype at = reason.indexOf(named); at >= 0)
        reason = reason.mid(at + named.size());
    const QString text = FormatS(ZTr("The file ' %s ' could not be saved: %s"), {FileName, reason});
    // In place of "Saving g-code file...", which would otherwise stay the last word.
    DoCompileInfo(text);
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        FFileNotSavedNotice = text;
    }
    PostOperatorWindow(pmrq_FileNotSaved);
}

bool TProjectManager::StoreResumeData(const TCompileInfoManager& Info, QString& Error) {
    if (!Info.SaveToFile(FCompileInfoFileName, &Error))
        return false;
    if (&Info != FCompileInfoBackup.get())
        FCompileInfoBackup->Assign(Info);
    return true;
}

bool TProjectManager::PrepareCompilerFiles() {
    try {
        TCompileInfoManager& info = *FCompileInfo;
        TNGCParameters& p = info.NGCParameters();
        const TCompileMode mode = info.Arguments().Mode;
        const TCompilerBoardSnapshot board = CompileBoardSnapshot();
        PrepareCompilerParameters(p, mode, info.ProgramSettings().OriginOffsetPersistent, board);
        if (!p.ExportValuesToFile(FGCodeParametersGCCFileName)) {
            DoCompileError(401);
            return false;
        }
        int32_t tool = info.FirstToolIDInUse();
        if (!CompilerFirstToolIDInUse(mode, p, board, tool)) {
            DoCompileError(403);
            return false;
        }
        info.SetFirstToolIDInUse(tool);
        if (!info.NGCTools().ExportValuesToFile(FGCodeToolsGCCFileName, tool,
                                                UsesSlotIDs(info.ControllerSettings()))) {
            DoCompileError(403);
            return false;
        }
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::PrepareCompilerFiles:" << CurrentExceptionText();
        return false;
    }
}

TCompilerBoardSnapshot TProjectManager::CompileBoardSnapshot() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return *FCompileBoardSnapshot;
}

void TProjectManager::TakeCompileBoardSnapshot() {
    // Read outside the lock: the monitor's getters may take other locks.
    const TCompilerBoardSnapshot board = BoardSnapshot(*FCNCManager);
    TSmartLockGuard guard(FCompileRuntimeLock);
    *FCompileBoardSnapshot = board;
}

int32_t TProjectManager::SetCompilerOptionsFirstStep() {
    return SetCompilerOptions(CompilerOptions(cov_FirstStep, OptionInputs(*this)));
}

int32_t TProjectManager::SetCompilerOptionsNextStep() {
    return SetCompilerOptions(CompilerOptions(cov_NextStep, OptionInputs(*this)));
}

int32_t TProjectManager::SetCompilerOptionsStopPoint() {
    return SetCompilerOptions(CompilerOptions(cov_StopPoint, OptionInputs(*this)));
}

int32_t TProjectManager::SetCompilerBoolParameter(const QString& Name, bool Value) {
    return SetCompilerOption({Name, cokBoolean, Value ? 1.0 : 0.0});
}

int32_t TProjectManager::SetCompilerIntParameter(const QString& Name, int32_t Value) {
    return SetCompilerOption({Name, cokInteger, double(Value)});
}

int32_t TProjectManager::SetCompilerRealParameter(const QString& Name, double Value) {
    return SetCompilerOption({Name, cokReal, Value});
}

QString TProjectManager::CompilerRealParameterText(double Value) {
    return CompilerParameterRealText(Value);
}

int32_t TProjectManager::CompilerInit() {
    // Every initialisation logs to a fresh numbered file.
    const QString canonLog = ::GetNumberedFileName(FGCodeCanonFileName, FGCodeCanonFileNameFRC);
    return ::CompilerInit(FGCodeParametersGCCFileName, FGCodeToolsGCCFileName,
                          FCNCManager->MachineMacrosPath(), canonLog, FGCodeErrorFileName,
                          uint32_t(FCNCManager->GetAxesEnabledMask(63)));
}

QString TProjectManager::GetNumberedFileName(const QString& FileName, int32_t& Counter) {
    return ::GetNumberedFileName(FileName, Counter);
}

void TProjectManager::DumpCanonBuffer(const QString& Folder, const int32_t* Buffer, int32_t Count) {
    // A dump is a diagnostic aid: it never fails the compilation.
    ::DumpCanonBuffer(Folder, Buffer, Count);
}

int32_t TProjectManager::SetUserMacroFolder() {
    const TProgramSettings& s = FCompileInfo->ProgramSettings();
    return CompilerSetUserMacroDirectory(
        CompilerUserMacroFolder(s.UserMacroPathMode, FFileName, s.UserMacroPath));
}

int32_t TProjectManager::SetNamedParameters() {
    const TCompileInfoManager& info = *FCompileInfo;
    TCompilerNamedParameterInputs in;
    in.Version = CompilerGetVersion();
    in.UnitsMode = info.ProgramSettings().UnitsMode;
    in.Mode = info.Arguments().Mode;
    in.Line = info.Arguments().Line;
    in.ControllerSettings = &info.ControllerSettings();
    return SetCompilerNamedParameters(CompilerNamedParameters(in));
}

bool TProjectManager::ImportCompiledTables() {
    try {
        if (!FCompileInfo->NGCParameters().ImportValuesFromFile(FGCodeParametersGCCNewFileName)) {
            DoCompileError(600);
            return false;
        }
        if (!FCompileInfo->NGCTools().ImportValuesFromFile(FGCodeToolsGCCNewFileName, false,
                                                           UsesSlotIDs(FCompileInfo->ControllerSettings()))) {
            DoCompileError(601);
            return false;
        }
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::ImportCompiledTables:" << CurrentExceptionText();
        return false;
    }
}
