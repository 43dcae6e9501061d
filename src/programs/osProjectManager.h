#pragma once
// The operator's program and everything that turns it into a job for the board: the
// program file (load, save, outside changes), the compile information and its backup,
// the files the compiler reads, the block transfer, the interpolator driver, the start
// and resume points and the tool path. One instance for the whole run, created by the
// manager right after the program settings.
//
// Everything public belongs to the main thread unless said otherwise. The compile
// thread touches the compile-runtime state, Compiled and CanStart only under the
// compile-runtime lock, and publishes compiled data only through PublishCompiledData.

#include "osAtomicFile.h"
#include "osCNCInterpolatorTypes.h"
#include "osFileNotification.h"
#include "osIGCodeEditorProject.h"
#include "osProjectManagerTypes.h"
#include "osSysUtils.h"
#include "osTransferManager.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class ICNCManager;
class QObject;
class TCNCInterpolator;
class TCNCSimulatorManager;
class TGLSceneFrame;
class TKavroDataMonitor;
class TThreadWrapper;
class TToolPathManager;
struct TCompilerBoardSnapshot;

// Requests posted to the hidden window (handled on the main thread, in the order
// posted): the positions a refused restart from a line needs (from the first compile
// step), the running program's media and message requests (from the compile thread),
// and the notice that a file of the start (the program for the compiler, the resume
// data) could not be saved.
enum TProjectManagerRequest : int32_t {
    pmrq_RestartPositionMessage = 5,
    pmrq_UserMediaRequest = 6,
    pmrq_UserMessageRequest = 7,
    pmrq_FileNotSaved = 8,
};
using TProjectManagerRequestHandler = std::function<void(int32_t Request, intptr_t WParam, intptr_t LParam)>;

class TProjectManager final : public IGCodeEditorProject, private ITransferManagerHost {
public:
    // The longest wait of ClearData for the compile thread's acknowledgement.
    static constexpr int64_t ClearDataTimeoutMs = 10000;
    // Option kinds of the compiler's parameter call.
    static constexpr int32_t CompilerParameterKindBool = 1;
    static constexpr int32_t CompilerParameterKindInt = 7;
    static constexpr int32_t CompilerParameterKindReal = 11;

    explicit TProjectManager(ICNCManager* ACNCManager);
    ~TProjectManager();
    TProjectManager(const TProjectManager&) = delete;
    TProjectManager& operator=(const TProjectManager&) = delete;

    // ---- file commands ----
    void Clear();
    void ClearData();
    // Full: everything compiled; otherwise only the transfer and the points (a failed
    // compile step).
    void ClearCompiledData(bool Full = true);
    void ClearFileChangedExternally();
    // False when the file could not be read. Links: TLinkRule::Refuse for a name a client
    // resolved; such a file is read before anything changes, so a name that has become
    // a link or no regular file leaves the program as it was.
    bool Load(const QString& FileName, TLinkRule Links = TLinkRule::Follow);
    // False when the text could not be written whole (the old file then stays and
    // Modified keeps its value); SaveError() then says why.
    bool Save();
    // A name without extension gets ".ngc". The name is taken only when the file was
    // written; a name that exists and is no plain file (a device, a folder) is refused.
    bool SaveToFile(const QString& FileName, TLinkRule Links = TLinkRule::Follow);
    // Why the last Save or SaveToFile failed, for the operator; empty after a success.
    const QString& SaveError() const { return FSaveError; }
    // True marks the program modified: its run-time compilation stops and what was
    // compiled is dropped (false is ignored: only Load, Save and Clear reset it).
    void SetModified(bool Value);
    void InvalidateCompilation();
    // Raised on the main thread each time a job's end has assigned and saved the tool and
    // parameter libraries; pages holding edits of them compare it.
    uint64_t LibrariesBookingCount() const { return FLibrariesBookingCount; }
    void SetGLSceneFrame(TGLSceneFrame* Value);
    void AbortCompile() { FAbortCompile = true; }
    bool AbortCompileRequested() const { return FAbortCompile.load(); }
    void ResetAbortCompile() { FAbortCompile = false; }
    // Mode, date and time of FileName into the data monitor's output area.
    void UpdateFileInfo(const QString& FileName);

    // ---- the compile thread ----
    void CoreCompileRuntimeResume();
    void CoreCompileRuntimeStop();
    // Compile thread: a pending clear request, acknowledged by
    // AcknowledgeCompileRuntimeClear after the thread dropped its state.
    bool CompileRuntimeClearRequired() const;
    void AcknowledgeCompileRuntimeClear();
    void SetCompileRuntimeState(TCompileRuntimeState Value);
    void SetCanStart(bool Value);
    void SetCompiled(bool Value);
    // The generation of the compiled data: ClearData raises it. A compile step notes it
    // when it begins and publishes through PublishCompiledData, which runs Publish under
    // the lock only while the generation is unchanged (and answers whether it ran).
    uint64_t CompiledDataGeneration() const;
    bool PublishCompiledData(uint64_t Generation, const std::function<void()>& Publish);

    // ---- compile steps and the running job ----
    // Where an answer to a running program's data request came from: the board, or an
    // operator's input in a user window.
    enum TRuntimeDataSource { rdsFromBoard, rdsFromOperator };
    // One pass of the compile thread every this many milliseconds.
    static constexpr int64_t CompileRuntimePassMs = 100;
    // Deadlines of the running job, on the program clock.
    static constexpr int64_t RuntimeDataAcknowledgeTimeoutMs = 1000;
    static constexpr int64_t JobExecutionStateResetTimeoutMs = 5000;
    static constexpr int64_t RuntimeDataCmdIdRereadMs = 50;
    static constexpr int RuntimeDataCmdIdReads = 5;
    // A job that the board ended while its link was lost this long is told as ended
    // because the board stopped answering.
    static constexpr int64_t JobLinkLostNoticeMs = 3000;
    // No polling round completed for this long while connected: an answer is missing,
    // and the board may end the job on its own meanwhile.
    static constexpr int64_t JobLinkSilenceMs = 1000;
    // The job states the board reports at a job's end.
    static constexpr int32_t JobStopped = 2;
    static constexpr int32_t JobFinished = 3;
    // Estimated run time up to which a compilation makes simulator samples (5 h).
    static constexpr uint32_t SimulatorMaxEstimatedTimeMs = 18000000;
    // Failed compilations with more dynamic blocks draw no error preview.
    static constexpr int32_t ErrorToolPathMaxDynamicBlocks = 10000;
    // The compile steps, on the compile thread (tests call them directly). Each raises
    // its messages through OnCompileMessage and answers crtsWaitingForData,
    // crtsFinished or crtsError; the first step answers crtsReady when "board.ngc"
    // could not be written (nothing was compiled, and the operator is told why).
    TCompileRuntimeState CompileFirstStep();
    TCompileRuntimeState CompileNextStep();
    // Recompiles up to the command at which the job stopped, for the job-end booking.
    bool CompileToStopPoint();
    // Draws the part of the program compiled before an error; statistics stay empty.
    bool GenerateErrorToolPath();
    // Raises the message of the interpolator's error; False when its code has none.
    bool ReportInterpolatorError();
    // The compiler's buffer read in place (valid up to the next compile); empty on any failure.
    std::span<const int32_t> CanonBufferView();
    // The message code of a compiler result (0 for none). Result 1 (the compiler's own
    // error) answers 1; result 100 answers 500 in a first step and 0 otherwise.
    static int32_t CompilerResultMessageCode(int32_t Result, bool FirstStep);
    // Hands an answer to the waiting compilation and, for the program modes, keeps it
    // in the resume data ("board.xci"). Any thread.
    void AddRuntimeData(const TCNCRuntimeData& Data, TRuntimeDataSource Source);
    // The compile thread's last pass saw a connected board with a valid image.
    bool CompileRuntimeBoardValid() const { return FRuntimeValid.load(); }
    // Passes of the compile thread that watched the running job's link.
    uint64_t JobWatchPasses() const { return FJobWatchPasses.load(); }
    // The link went while a job ran, and the watch has not judged the job since.
    bool JobLinkLost() const { return FJobLinkLost.load(); }

    // ---- compile operations ----
    // Main thread. Each raises OnCompileBegin and OnCompileEnd around its work and
    // answers whether the compilation reached crtsWaitingForData or crtsFinished (for
    // CompileProgram also: the last analysis was reused). Entered while another one
    // waits (from the wait's message pump) it raises 408 and changes nothing else.
    // Origin is who asked: a compilation a client asked for opens no window (its notices
    // go to the message line and the log only).
    bool CompileMDI(TToolPathMode ToolPathMode, const QString& GCode,
                    TCommandOrigin Origin = TCommandOrigin::Operator);
    // FileName as given, else its file part in the machine's macros folder.
    bool CompileMacro(TToolPathMode ToolPathMode, const QString& FileName,
                      TCommandOrigin Origin = TCommandOrigin::Operator);
    bool CompileProgram(TToolPathMode ToolPathMode, TCommandOrigin Origin = TCommandOrigin::Operator);
    bool CompileProgramFromLine(TToolPathMode ToolPathMode, uint32_t Line,
                                TCommandOrigin Origin = TCommandOrigin::Operator);
    bool CompileProgramForResume(TToolPathMode ToolPathMode,
                                 TCommandOrigin Origin = TCommandOrigin::Operator);
    bool CompileProgramForResumeFromLine(TToolPathMode ToolPathMode, uint32_t Line,
                                         TCommandOrigin Origin = TCommandOrigin::Operator);
    bool CompileProgramForAnalysis(TToolPathMode ToolPathMode,
                                   TCommandOrigin Origin = TCommandOrigin::Operator);
    // Who asked for the compilation begun last (set as it begins; a refused 408 leaves it):
    // the screens show no busy view for a client's. The setter stands for a compilation
    // in tests that raise its events themselves.
    TCommandOrigin CompileOrigin() const { return FCompileOrigin.load(); }
    void SetCompileOrigin(TCommandOrigin Value) { FCompileOrigin = Value; }
    // The hidden window's restart-position request: the error dialog with the axis
    // positions the program expects (enabled axes only).
    void ShowRestartPositionMessage();
    // The same dialog for a given machine position (X to C).
    void ShowRestartPosition(const std::array<double, 6>& Position);
    // The first of the six parameters that hold where a stopped job ended (X to C).
    static constexpr int32_t LastStopParameter = 5091;
    // The hidden window's user media and message requests of a running job (own source
    // file): the request read from the board, the window shown, the typed values handed
    // to the compiler and the board acknowledged (or the job stopped on Stop).
    void ShowUserMediaRequest();
    void ShowUserMessageRequest();
    // The message text with its "<@TI=n>" and "<@TD=n>" tokens replaced by the tool's
    // record and description.
    QString ExpandMessageText(const QString& Text) const;
    // The compiler's media file and message text of an id; empty when it has none.
    static QString GetUserMediaPath(int32_t ID);
    static QString GetUserMessageText(int32_t ID);
    // The longest wait, on the program clock, for the board to drop an acknowledged
    // window request.
    static constexpr int64_t UserRequestClearTimeoutMs = 1000;
    // True when Text names "compile.mode" in any case: a program that tests the compile
    // mode cannot run code compiled for analysis.
    static bool TextTestsCompileMode(const QString& Text);
    // True when a file of the user or the machine macros folder names "compile.mode".
    bool MacroFoldersTestCompileMode() const;
    // The compile wait ends with False once the application closes (set by the event
    // filter on the quit request; tests may set it).
    bool ApplicationClosing() const { return FApplicationClosing.load(); }
    void SetApplicationClosing(bool Value) { FApplicationClosing = Value; }

    // ---- messages (main thread or any thread through the hand-over) ----
    void DoCompileError(int32_t Code);
    void DoCompileInfo(const QString& Text);
    void DoCompileMessage(int32_t Line, int32_t Code, const QString& Text);
    void DoCompileBegin(TCompileMode Mode);
    void DoCompileEnd(TCompileMode Mode);
    void DoCompileClear();

    // ---- hidden window ----
    // Any thread: the request runs later on the main thread through the handler.
    void PostRequest(int32_t Request, intptr_t WParam = 0, intptr_t LParam = 0);
    void SetRequestHandler(TProjectManagerRequestHandler Handler) { FRequestHandler = std::move(Handler); }
    QObject* Handle() const { return FHandle.get(); }

    // ---- compiler set-up (own source file) ----
    // Writes "board.ngc" for the compile mode. An unchanged program whose file is already
    // there, unchanged too, is not copied again. A write that fails leaves its reason in
    // FInputFileError (empty for a failure reported already or not a write's).
    bool WriteInputFile();
    // The hash of "board.ngc" (0 when it cannot be read): the one taken when it was
    // copied, while it is still that copy; read from the file otherwise.
    uint32_t InputFileHash() const;
    // Prepares the parameters, writes "board.par" and "board.tol".
    bool PrepareCompilerFiles();
    // The three option blocks; the first non-zero answer ends the block and is returned.
    int32_t SetCompilerOptionsFirstStep();
    int32_t SetCompilerOptionsNextStep();
    int32_t SetCompilerOptionsStopPoint();
    static int32_t SetCompilerBoolParameter(const QString& Name, bool Value);
    static int32_t SetCompilerIntParameter(const QString& Name, int32_t Value);
    static int32_t SetCompilerRealParameter(const QString& Name, double Value);
    // The text of a real option: "%.6f", trailing zeros and then a trailing "." removed;
    // positive infinity is "INF".
    static QString CompilerRealParameterText(double Value);
    // CompilerInit with the run-folder names, the next numbered canonical log and the
    // enabled axes.
    int32_t CompilerInit();
    // Folder + name + "-%.4d" + extension with Counter, then Counter + 1; empty for a
    // blank name.
    static QString GetNumberedFileName(const QString& FileName, int32_t& Counter);
    // data-NNNNNN.txt in Folder: UTF-16 LE, CR LF, a block header every 94 words.
    static void DumpCanonBuffer(const QString& Folder, const int32_t* Buffer, int32_t Count);
    int32_t SetUserMacroFolder();
    int32_t SetNamedParameters();
    bool ImportCompiledTables();
    // The program text that WriteInputFile writes: taken on the main thread before the
    // step is requested, so the editor is never read from the compile thread.
    QString GCodeInputSnapshot() const;
    void SetGCodeInputSnapshot(const QString& Text);
    // Main thread: takes the snapshot from the editor (OnGCodeGetSources).
    void TakeGCodeInputSnapshot();
    // The editor holds the text of the program's file, unchanged: the file stands for it.
    bool ProgramTextIsItsFile() const;
    // The program (its file or the editor's copy) names the compile mode.
    bool ProgramTestsCompileMode() const;
    // What the board showed when the compilation was requested, read on the main thread
    // (which alone refreshes the monitor) and handed to the compile thread frozen.
    TCompilerBoardSnapshot CompileBoardSnapshot() const;
    void TakeCompileBoardSnapshot();

    // ---- queries ----
    bool CanContinue() const;
    bool CanResume() const;
    bool CanStart() const;
    // A job's end is being booked on the compile thread from the compile information;
    // no compilation starts meanwhile.
    bool BookingJob() const;
    bool Compiled() const;
    uint32_t CompiledCRC() const;
    TCompileMode CompileMode() const;
    TCompileRuntimeDataManager& CompileRuntimeDataManager() const;
    TCompileRuntimeState CompileRuntimeState() const;
    bool Compiling() const { return FCompiling; }
    void SetCompiling(bool Value) { FCompiling = Value; }
    uint32_t EndLineNumber() const { return FEndLineNumber; }
    void SetEndLineNumber(uint32_t Value) { FEndLineNumber = Value; }
    bool FileChangedExternally() const;
    const QString& FileName() const { return FFileName; }
    QString FileNameFormal() const override;
    const TFileAttributesInfo& FileInfo() const { return FFileInfo; }
    // The watch of the program file (diagnostics and tests).
    const TFileNotification& FileNotification() const { return *FFileNotification; }
    const QString& CompileInfoFileName() const { return FCompileInfoFileName; }
    const QString& GCodeCanonFileName() const { return FGCodeCanonFileName; }
    int32_t GCodeCanonFileNameFRC() const { return FGCodeCanonFileNameFRC; }
    const QString& GCodeErrorFileName() const { return FGCodeErrorFileName; }
    const QString& GCodeInputFileName() const { return FGCodeInputFileName; }
    const QString& GCodeOutputFileName() const { return FGCodeOutputFileName; }
    const QString& GCodeParametersFileName() const { return FGCodeParametersFileName; }
    const QString& GCodeParametersGCCFileName() const { return FGCodeParametersGCCFileName; }
    const QString& GCodeParametersGCCNewFileName() const { return FGCodeParametersGCCNewFileName; }
    const QString& GCodeToolsFileName() const { return FGCodeToolsFileName; }
    const QString& GCodeToolsGCCFileName() const { return FGCodeToolsGCCFileName; }
    const QString& GCodeToolsGCCNewFileName() const { return FGCodeToolsGCCNewFileName; }
    TGLSceneFrame* GLSceneFrame() const { return FGLSceneFrame; }
    bool HasInfo() const { return FHasInfo; }
    void SetHasInfo(bool Value) { FHasInfo = Value; }
    QString HUDUserMessage() const;
    void SetHUDUserMessage(const QString& Value);
    bool Modified() const override { return FModified; }
    bool ModifiedAfterCompile() const { return FModifiedAfterCompile.load(); }
    bool IsFirstCompileAfterResume() const { return FIsFirstCompileAfterResume; }
    void SetIsFirstCompileAfterResume(bool Value) { FIsFirstCompileAfterResume = Value; }
    bool IsFirstCompileAfterResumeFromLine() const { return FIsFirstCompileAfterResumeFromLine; }
    void SetIsFirstCompileAfterResumeFromLine(bool Value) { FIsFirstCompileAfterResumeFromLine = Value; }
    bool UserMediaViewPending() const { return FUserMediaViewPending; }
    void SetUserMediaViewPending(bool Value) { FUserMediaViewPending = Value; }
    bool UserMessageViewPending() const { return FUserMessageViewPending; }
    void SetUserMessageViewPending(bool Value) { FUserMessageViewPending = Value; }
    // Held here until the interpolator driver owns it.
    TCNCSimulatorManager* SimulatorManager() const;
    TCNCStartResumePoints& StartResumePoints() const { return *FStartResumePoints; }
    std::vector<int32_t> StartResumePointLines() const override;
    // By the compile mode: the job runs the program (not an MDI line or a macro).
    bool RunFollowsProgramLines() const override;
    TCNCToolPathInfo ToolPathInfo() const;
    // Null until the tool path manager is part of the build.
    TToolPathManager* ToolPathManager() const { return FToolPathManager; }
    bool ToolPathManagerIsDummy() const { return FToolPathManagerIsDummy; }
    TCNCInterpolator* Interpolator() const { return FInterpolator.get(); }
    // Whether the statistics and the tool path may run side by side (on by default; the
    // recording library of the tests answers one call at a time).
    void SetRunsSideBySide(bool Value) { FRunsSideBySide = Value; }
    TTransferManager* TransferManager() const { return FTransferManager.get(); }
    TCompileInfoManager& CompileInfo() const { return *FCompileInfo; }
    // Main thread, while no job or compilation runs: the job's end books into it.
    TCompileInfoManager& CompileInfoBackup() const { return *FCompileInfoBackup; }
    // A copy of the stopped job's resume data taken under the compile-runtime lock, for
    // reading while a job or a compilation may book into it.
    std::unique_ptr<TCompileInfoManager> CompileInfoBackupCopy() const;
    ICNCManager* CNCManager() const { return FCNCManager; }
    TSmartCriticalSection& CompileRuntimeLock() const { return FCompileRuntimeLock; }

    // ---- events ----
    const TCompileBeginEvent& OnCompileBegin() const { return FOnCompileBegin; }
    void SetOnCompileBegin(TCompileBeginEvent Value) { FOnCompileBegin = std::move(Value); }
    const TCompileEndEvent& OnCompileEnd() const { return FOnCompileEnd; }
    void SetOnCompileEnd(TCompileEndEvent Value) { FOnCompileEnd = std::move(Value); }
    const TCompileClearEvent& OnCompileClear() const { return FOnCompileClear; }
    void SetOnCompileClear(TCompileClearEvent Value) { FOnCompileClear = std::move(Value); }
    const TCompileMessageEvent& OnCompileMessage() const { return FOnCompileMessage; }
    void SetOnCompileMessage(TCompileMessageEvent Value) { FOnCompileMessage = std::move(Value); }
    // Never raised here; declared for the manager to hook.
    const TCompileProgressEvent& OnCompileProgress() const { return FOnCompileProgress; }
    void SetOnCompileProgress(TCompileProgressEvent Value) { FOnCompileProgress = std::move(Value); }
    const TGCodeGetSourcesEvent& OnGCodeGetSources() const { return FOnGCodeGetSources; }
    void SetOnGCodeGetSources(TGCodeGetSourcesEvent Value) { FOnGCodeGetSources = std::move(Value); }
    const TGCodeSetSourcesEvent& OnGCodeSetSources() const { return FOnGCodeSetSources; }
    void SetOnGCodeSetSources(TGCodeSetSourcesEvent Value) { FOnGCodeSetSources = std::move(Value); }
    // When set, a loaded file's text goes here instead of OnGCodeSetSources: a big program
    // then never exists as a 16-bit text (twice its size, and as long again to convert).
    void SetOnGCodeSetSourcesUtf8(TGCodeSetSourcesUtf8Event Value) {
        FOnGCodeSetSourcesUtf8 = std::move(Value);
    }

private:
    // ITransferManagerHost
    TConnectionState TransferConnectionState() const override;
    TTargetKavroAccess* TransferTargetKavroAccess() const override;
    bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) override;
    void TransferStreamStalled(int32_t AskedBlock) override;

    void StopRuntimeCompile();
    void AbortCoreCompile();
    void CompileRuntimeThreadExecute(TThreadWrapper* Thread);
    void WakeCompileRuntimeThread();
    void WaitForNextCompileRuntimePass(const TThreadWrapper* Thread);
    void FileNotificationHasChanged(TFileNotification* Sender, const QString& FileName);
    // Runs fn on the main thread (directly there, else through the hand-over).
    void RaiseOnMainThread(const std::function<void()>& fn);
    QString GetSources();
    void SetSources(const QString& Code);
    void SetSourcesUtf8(const QByteArray& Code);
    // Writes the editor text to Name and takes the name on success.
    bool WriteProgram(const QString& Name, TLinkRule Links = TLinkRule::Follow);
    void StopWatch();
    void Watch();

    std::atomic<bool> FAbortCompile{false};
    bool FCanStart = false;
    ICNCManager* FCNCManager = nullptr;
    bool FCompiled = false;
    // The generation of the compiled data; under FCompileRuntimeLock.
    uint64_t FCompiledDataGeneration = 0;
    uint64_t FLibrariesBookingCount = 0; // main thread
    std::unique_ptr<TCompileInfoManager> FCompileInfo;
    std::unique_ptr<TCompileInfoManager> FCompileInfoBackup;
    QString FCompileInfoFileName;
    // Set by the main thread as it drops the compilation (after the one abort of the
    // compiler and the interpolators), cleared by the compile thread once the step has
    // ended: the step's own abort, which the compiler and the runs cannot clear as they
    // begin. The interpolators read it on every update, the steps around the compiler.
    std::atomic<bool> FCompileRuntimeClearRequired{false};
    bool FBookingJob = false; // under FCompileRuntimeLock
    mutable TSmartCriticalSection FCompileRuntimeLock;
    TCompileRuntimeState FCompileRuntimeState = crtsInit;
    std::unique_ptr<TThreadWrapper> FCompileRuntimeThread;
    bool FCompiling = false;
    uint32_t FEndLineNumber = 0;
    bool FFileChangedExternally = false;
    TFileAttributesInfo FFileInfo;
    QString FFileName;
    QString FSaveError;
    std::unique_ptr<TFileNotification> FFileNotification;
    QString FGCodeCanonFileName;
    int32_t FGCodeCanonFileNameFRC = 1;
    QString FGCodeErrorFileName;
    QString FGCodeInputFileName;
    QString FInputFileError; // compile thread
    // The editor text for "board.ngc"; under FCompileRuntimeLock.
    QString FGCodeInputSnapshot;
    // Who a file is on disk now: it changed when any of these did.
    struct TFileStamp {
        bool Exists = false;
        uint64_t Device = 0, Inode = 0;
        int64_t Size = 0, ModifiedSeconds = 0, ModifiedNanoseconds = 0;
        bool operator==(const TFileStamp&) const = default;
        static TFileStamp Of(const QString& FileName);
    };
    // "board.ngc" as the last copy of a program file left it (compile thread; the load
    // reads it under FInputFileCopyLock).
    struct TInputFileCopy {
        QString Source;
        TFileStamp SourceStamp, TargetStamp;
        uint32_t Hash = 0;
        // The target holds the copy whose hash is Hash.
        bool Valid = false;
        // The source was last changed before the clock tick in which it was read: a
        // change after the read shows in its stamp (a change within the same tick might
        // not, the file system's clock being that coarse).
        bool SourceSettled = false;
        // Target is still this copy of Of as Of is now.
        bool StillCopyOf(const QString& Of, const QString& Target) const;
    };
    TInputFileCopy FInputFileCopy;
    // "board.ngc" is still the copy of the program file as it is now.
    bool InputFileIsCopyOf(const QString& Source) const;
    // Copies Source to Target whole; the record is not Valid when it could not.
    static TInputFileCopy CopyProgramFile(const QString& Source, const QString& Target);
    // The copy of a loaded program to "board.ngc" runs beside the editor's fill (main
    // thread: begun by the load after the previous one). WriteInputFile takes it over
    // first (compile thread), waiting for its end.
    void BeginInputFileCopy();
    // Over FPendingInputFileCopy, and FInputFileCopy while WriteInputFile runs.
    std::mutex FInputFileCopyLock;
    std::future<TInputFileCopy> FPendingInputFileCopy;
    // Under FCompileRuntimeLock.
    std::unique_ptr<TCompilerBoardSnapshot> FCompileBoardSnapshot;
    QString FGCodeOutputFileName;
    QString FGCodeParametersFileName;
    QString FGCodeParametersGCCFileName;
    QString FGCodeParametersGCCNewFileName;
    QString FGCodeToolsFileName;
    QString FGCodeToolsGCCFileName;
    QString FGCodeToolsGCCNewFileName;
    TGLSceneFrame* FGLSceneFrame = nullptr;
    std::unique_ptr<QObject> FHandle;
    bool FHasInfo = false;
    QString FHUDUserMessage;
    mutable TSmartCriticalSection FHUDUserMessageLock;
    std::unique_ptr<TCNCInterpolator> FInterpolator;
    // Runs the statistics beside FInterpolator's tool path run (unlinked).
    std::unique_ptr<TCNCInterpolator> FStatisticsInterpolator;
    // Makes the simulator's samples beside both (unlinked); FInterpolator's simulator
    // takes them.
    std::unique_ptr<TCNCInterpolator> FSimulatorInterpolator;
    bool FRunsSideBySide = true;
    bool FIsFirstCompileAfterResume = false;
    bool FIsFirstCompileAfterResumeFromLine = false;
    mutable TSmartCriticalSection FLock;
    bool FModified = false;
    // Read by the queries of any thread; cleared by the compile step that writes the input.
    std::atomic<bool> FModifiedAfterCompile{false};
    TCompileBeginEvent FOnCompileBegin;
    TCompileClearEvent FOnCompileClear;
    TCompileEndEvent FOnCompileEnd;
    TCompileMessageEvent FOnCompileMessage;
    TCompileProgressEvent FOnCompileProgress;
    TGCodeGetSourcesEvent FOnGCodeGetSources;
    TGCodeSetSourcesEvent FOnGCodeSetSources;
    TGCodeSetSourcesUtf8Event FOnGCodeSetSourcesUtf8;
    TProjectManagerRequestHandler FRequestHandler;
    std::unique_ptr<TCNCStartResumePoints> FStartResumePoints;
    // The tool-path statistics published by the last compilation (the driver's record
    // is the working copy of the run).
    TCNCToolPathInfo FToolPathInfo;
    // The own stand-alone instance (FToolPathManagerIsDummy) or the 3D view's.
    TToolPathManager* FToolPathManager = nullptr;
    std::unique_ptr<TToolPathManager> FOwnToolPathManager;
    bool FToolPathManagerIsDummy = false;
    std::unique_ptr<TTransferManager> FTransferManager;
    std::atomic<bool> FUserMediaViewPending{false};
    std::atomic<bool> FUserMessageViewPending{false};

    // compile steps and running job
    // Raises the message of a compiler result (the compiler's own error for 1).
    void RaiseCompilerResult(int32_t Result, bool FirstStep);
    // The compiler's error with its place (answers its code); 502 when it cannot be
    // read (answers 0).
    int32_t RaiseCompilerError();
    // Hands the stored run-time answers to the compiler (under the data manager's
    // lock); False at the first refusal.
    bool ReplayRuntimeData(bool CheckReady);
    void ResetLastStopParameters();
    // The step is being dropped (an edit, a load, a clear): raises 501 and answers True.
    bool StepDropped();
    void CopyPreviewSettings();
    // The statistics run and its fields; False ends the step (its message raised).
    bool RunToolPathStatistics(std::span<const int32_t> Data, int32_t FailCode);
    // How a statistics run on Runner ended (any thread; raises nothing), and its message
    // raised on the compile thread: False ends the step.
    enum class TStatisticsOutcome { Done, RunFailed, FieldsUnread };
    // With SamplesUpToMs >= 0 the run makes the simulator's samples too, on Runner's
    // simulator (TCNCInterpolator::CalculateToolPathInfoWithSamples; SamplesMade given).
    static TStatisticsOutcome RunStatistics(TCNCInterpolator& Runner, std::span<const int32_t> Data,
                                            const TCompileArguments& Arguments, int64_t SamplesUpToMs = -1,
                                            bool* SamplesMade = nullptr);
    bool ReportStatistics(const TCNCInterpolator& Runner, TStatisticsOutcome Outcome, int32_t FailCode);
    bool ReportInterpolatorError(const TCNCInterpolator& Runner);
    // Tool path generation on FInterpolator after it ended: False with the message raised.
    bool FinishToolPathGeneration(bool Generated, int32_t FailCode);
    bool RunToolPathGeneration(std::span<const int32_t> Data, int32_t FailCode);
    // Whether a step's statistics run beside its tool path (on the second instance, set up
    // here): when asked to, on more than one core, and when the tool path's colours do not
    // read the statistics.
    bool StatisticsRunBeside();
    using TStatisticsEnded = std::function<void(const TCNCInterpolator& Runner, bool Done)>;
    // A statistics run on the second instance beside the step's other runs, on a thread of
    // its own; stopped and joined at the latest when it goes out of scope.
    class TStatisticsBeside;
    // Starts Run over Data (as StatisticsRunBeside allowed). With SamplesUpToMs >= 0 it
    // makes the simulator's samples on the second instance's simulator too. StatisticsEnded
    // is told, on its thread, how it ended (Done: its info is read); a failure stops the
    // tool path run.
    void StartStatisticsBeside(TStatisticsBeside& Run, std::span<const int32_t> Data, int64_t SamplesUpToMs,
                               const TStatisticsEnded& StatisticsEnded);
    // Both runs of a step over the same blocks, the statistics first: one after the other,
    // or with Beside (started) side by side; the results and messages are those of the
    // runs one after the other. The first step's; each run names its phase.
    // StatisticsEnded is told how a statistics run of its own ended.
    bool RunStatisticsAndToolPath(std::span<const int32_t> Data, int32_t FailCode, TStatisticsBeside* Beside,
                                  const TStatisticsEnded& StatisticsEnded);
    // The first bound or dynamics excess raised; True when one was found.
    bool ReportBoundsAndDynamics();
    // The end of a step that failed through an exception: code 531 with its text.
    void RaiseStepException(const QString& Message);
    void PublishStepResults(uint64_t Generation, bool WithInfo);
    TCompileRuntimeState FinishNextStep(int32_t Result);
    // One pass of the compile thread and its parts.
    void CompileRuntimePass();
    void CheckRunInvalidation();
    void BookJobEnd();
    bool BookStoppedJob();
    bool BookFinishedJob();
    bool SaveLibrariesFromCompileInfo();
    void DiscardResumeData();
    bool ResetJobExecutionState();
    void ServeRuntimeRequests();
    void ServeRuntimeDataRequest();
    void RunCompileSteps();
    enum TRuntimeRequestKind { rrkMedia, rrkMessage, rrkProbing, rrkValue, rrkValues };
    bool CheckRuntimeRequest(TRuntimeRequestKind Kind);
    bool AcknowledgeRuntimeDataRequest();
    void FailRuntimeRequest();
    bool RuntimeThreadTerminated() const;
    // Sleeps until Ms of the program clock have passed (or the thread is told to end).
    void WaitProgramClock(int64_t Ms);

    // The compile thread's own image of the board (only while the thread runs).
    std::unique_ptr<TKavroDataMonitor> FRuntimeMonitor;
    std::atomic<bool> FRuntimeValid{false};
    // Ends the compile thread's wait between passes early: a requested step, the step
    // marked running, the thread told to end.
    std::mutex FRuntimeWakeLock;
    std::condition_variable FRuntimeWake;
    bool FRuntimeWakePending = false;
    // The board's run-invalidation counter last seen; 255 unknown.
    uint8_t FLastInvalidation = 255;

    // The running job's link, watched by the compile thread: a stalled block stream
    // stops the job; a job lost with the link is told to the operator, a job that went on
    // or finished leaves a warning in the log.
    void WatchJobLink();
    // The link is back after a loss: the job went on, finished or was ended for it.
    void JudgeJobAfterLinkLoss(bool Running);
    std::atomic<bool> FStreamStalled{false};
    std::atomic<int32_t> FStreamStalledBlock{0};
    bool FJobSeenRunning = false;          // the last valid pass saw a job run
    bool FJobStoppedForStall = false;      // the running job is being stopped for a stalled stream
    std::atomic<bool> FJobLinkLost{false}; // the link went while a job ran and is not back
    int64_t FJobSilentSince = 0;           // the last polling round before the link went
    int64_t FJobLinkLostAt = 0;
    int64_t FJobSilentUntil = 0;     // the last pass that found the link gone
    int64_t FJobLinkBackAt = 0;      // the first pass that found it back; 0 before
    int32_t FJobLinkLostEnd = 0;     // the job's end the board reported since the link came back
    uint32_t FJobLinkLostRounds = 0; // the polling rounds when the link was seen gone
    uint32_t FJobLastRounds = 0;     // the polling rounds last seen, and when they moved
    int64_t FJobRoundsAt = 0;
    std::atomic<uint64_t> FJobWatchPasses{0};

    // compile operations
    using TCompileOperationBody = std::function<bool()>;
    // The frame shared by the seven operations: the refusal while compiling, Compiling,
    // the begin and end events, the board-state check of MDI, macro and program, the
    // exception guard (530).
    bool RunCompileOperation(TCompileMode Mode, bool RequiresIdle, TCommandOrigin Origin,
                             const TCompileOperationBody& Body);
    bool DoCompile(TCompileMode Mode, const QString& Code, uint32_t Line, TToolPathMode ToolPathMode);
    // Under FCompileRuntimeLock: the compile information for the mode; false for none.
    bool PrepareCompileInfo(TCompileMode Mode, const QString& Code, uint32_t Line, TToolPathMode ToolPathMode,
                            const double (&Joints)[6]);
    // The last analysis may be started as it is: still compiled, from these joints, with
    // the same block delete, and the start still allowed.
    bool AnalysisReusable(const double (&Joints)[6]) const;
    // A resume goes on from where the stopped job ended; farther from there than the
    // restart distance of its settings it is refused (the compiler's message and the
    // position dialog) before anything is cleared, so the job's tool path and resume
    // data stay.
    bool ResumeWithinReach();
    // WParam of the restart-position request: show FRestartPosition (else the compiler's).
    static constexpr intptr_t RestartPositionOfStop = 1;
    std::array<double, 6> FRestartPosition{};
    // A file of the compilation not written ("board.ngc", the resume data "board.xci"):
    // the message, the log line and the operator's notice, whose text waits here under
    // FCompileRuntimeLock. Error is the write's own text. Never under that lock.
    void ReportFileNotSaved(const QString& FileName, const QString& Error);
    QString FFileNotSavedNotice;
    // Writes Info as the resume data ("board.xci") and then takes it as the backup, so
    // that the two never differ: false, with Error set and the backup as it was, when
    // the file was not written. Under FCompileRuntimeLock.
    bool StoreResumeData(const TCompileInfoManager& Info, QString& Error);
    // A window the compilation raises for the operator (the hidden window's request);
    // for a compilation a client asked for it is not raised: its notice is on the
    // message line and in the log already. Any thread.
    void PostOperatorWindow(int32_t Request, intptr_t WParam = 0);
    std::atomic<TCommandOrigin> FCompileOrigin{TCommandOrigin::Operator};
    // The wait for the compile thread: 1 ms rounds that handle events and serve the
    // hand-overs; the abort (flag or Esc) aborts the core compiler and goes on waiting.
    bool WaitForCompile();
    void InstallCompileEventFilter();
    // The request of the hidden window (WindowProc).
    void HandleRequest(int32_t Request, intptr_t WParam, intptr_t LParam);
    // user windows
    void ShowUserRequest(bool Media);
    // The request's id, window type and number of inputs, read under the board lock.
    bool ReadUserRequest(bool Media, int32_t& ID, int32_t& WindowType, int32_t& Inputs) const;
    // Shows the window the type asks for; the typed values go to the compiler.
    void ShowUserWindow(bool Media, int32_t ID, int32_t WindowType, int32_t Inputs, bool& Cancelled);
    void AcknowledgeUserRequest(bool Media, bool Cancelled);

    std::atomic<bool> FApplicationClosing{false};
    std::unique_ptr<QObject> FCompileEventFilter;
};
