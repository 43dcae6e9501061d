/*
 * Owns the operator's program and the objects that turn it into a board job, and keeps their
 * shared state consistent between the main thread and the compile thread. The constructor loads
 * the resume data from "board.xci" and copies it as the backup, then builds the compile thread,
 * the file watch, three interpolators sharing one abort flag, the compiler file names, the
 * transfer and a scene-less tool path manager. Load and save move text between the file and the
 * editor only through the editor callbacks. Compiled data is guarded by FCompileRuntimeLock and a
 * generation counter, so a clear made while a step runs makes that step's publication a no-op.
 */
#include "osProjectManager.h"

#include "osBesideMainThread.h"

#include "osAnsiText.h"
#include "osBackupFiles.h"
#include "osClock.h"
#include "osCNCCoreLibrary.h"
#include "osCNCSimulatorManager.h"
#include "osCompilerMessages.h"
#include "osCompilerSetup.h"
#include "osCompileRuntimeDataManager.h"
#include "osExceptionUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include "osCNCInterpolator.h"
#include "osControllerSettings.h"
#include "osGLSceneFrame.h"
#include "osToolPathManager.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

namespace {

// Answers Folder + Name when either the long or the short spelling of the switch is on the command
// line, else an empty string; for example "/cgcf" alone gives the run folder followed by
// "board.can".
QString SwitchFileName(const QString& Folder, const char* Long, const char* Short, const char* Name) {
    if (HasCommandLineSwitch(QLatin1String(Long)) || HasCommandLineSwitch(QLatin1String(Short)))
        return Folder + QLatin1String(Name);
    return QString();
}

// The A axis's rotation origin as the driver computes it, for a tool path's offset.
void InstallAxisOriginReader(TToolPathManager& Manager, ICNCManager* CNCManager) {
    // A manager that is not also an interpolator host installs no reader, so the tool path manager
    // keeps the one it had.
    auto* interpolatorHost = dynamic_cast<ICNCInterpolatorHost*>(CNCManager);
    if (!interpolatorHost)
        return;
    // The lambda keeps both raw pointers and reads the controller settings at each call, not once
    // here; both must outlive the tool path manager that calls it.
    Manager.SetAxisOriginReader([CNCManager, interpolatorHost] {
        const TControllerSettings& settings = *CNCManager->ControllerSettings();
        return std::array<double, 3>{interpolatorHost->GetAxisOriginX(4, settings),
                                     interpolatorHost->GetAxisOriginY(4, settings),
                                     interpolatorHost->GetAxisOriginZ(4, settings)};
    });
}

} // namespace

TProjectManager::TProjectManager(ICNCManager* ACNCManager) : FCNCManager(ACNCManager) {
    const QString runPath = FCNCManager->MachineRunPath();
    const QString machinePath = FCNCManager->MachinePath();

    FCompileInfoFileName = runPath + QStringLiteral("board.xci");
    FCompileInfo = std::make_unique<TCompileInfoManager>();
    // A missing or refused file leaves an empty compilation. A refused one may have held
    // a stopped job's resume data: it is moved aside (told once, not at every start), and
    // the operator learns why there is nothing to resume.
    if (QString fault; !FCompileInfo->LoadFromFile(FCompileInfoFileName, &fault) &&
                       QFileInfo::exists(FCompileInfoFileName)) {
        QString copy;
        AddFileNotice(KeepDamagedFile(FCompileInfoFileName, QStringLiteral("damaged (%1)").arg(fault),
                                      QStringLiteral("no stopped job can be resumed from it"), &copy));
        // The damaged file is deleted only when KeepDamagedFile reported a kept copy; otherwise it
        // stays in place and the next start finds and reports it again.
        if (!copy.isEmpty())
            TCompileInfoManager::DeleteFile(FCompileInfoFileName);
    }
    FCompileInfoBackup = std::make_unique<TCompileInfoManager>();
    // The backup starts equal to what was loaded, so until something assigns it, CanResume checks
    // the board against the data read from disk.
    FCompileInfoBackup->Assign(*FCompileInfo);
    FCompileBoardSnapshot = std::make_unique<TCompilerBoardSnapshot>();

    FCompileRuntimeThread = std::make_unique<TThreadWrapper>(true);
    // The body only forwards to CompileRuntimeThreadExecute; CoreCompileRuntimeResume starts the
    // thread and CoreCompileRuntimeStop ends and releases it.
    FCompileRuntimeThread->MainEntryPoint = [this](TThreadWrapper* Thread) {
        CompileRuntimeThreadExecute(Thread);
    };

    FFileNotification = std::make_unique<TFileNotification>();
    // The notification only raises a flag under FLock; nothing is reloaded from here, and the flag
    // stays until a load, save or clear resets it.
    FFileNotification->SetOnFileHasChanged(
        [this](TFileNotification* Sender, const QString& Name) { FileNotificationHasChanged(Sender, Name); });

    // The driver asks the central manager for the axis limits and rotation origins; a
    // manager without them (a test's) leaves its axis set-up failing.
    auto* interpolatorHost = dynamic_cast<ICNCInterpolatorHost*>(FCNCManager);
    FInterpolator = std::make_unique<TCNCInterpolator>(interpolatorHost);
    FStatisticsInterpolator = std::make_unique<TCNCInterpolator>(interpolatorHost);
    FSimulatorInterpolator = std::make_unique<TCNCInterpolator>(interpolatorHost);
    // All three read the same clear flag as their step abort, so the one flag StopRuntimeCompile
    // raises halts whichever of them is running.
    FInterpolator->SetStepAbort(&FCompileRuntimeClearRequired);
    FStatisticsInterpolator->SetStepAbort(&FCompileRuntimeClearRequired);
    FSimulatorInterpolator->SetStepAbort(&FCompileRuntimeClearRequired);

    FGCodeCanonFileName = SwitchFileName(runPath, "/create_gcode_can_file", "/cgcf", "board.can");
    FGCodeErrorFileName = SwitchFileName(runPath, "/create_gcode_err_file", "/cgef", "board.err");
    FGCodeInputFileName = runPath + QStringLiteral("board.ngc");
    FGCodeOutputFileName = runPath + QStringLiteral("board.hex");
    FGCodeParametersFileName = machinePath + QStringLiteral("zelvanecnc1.cpf");
    FGCodeParametersGCCFileName = runPath + QStringLiteral("board.par");
    FGCodeParametersGCCNewFileName = runPath + QStringLiteral("board.par.new");
    FGCodeToolsFileName = machinePath + QStringLiteral("zelvanecnc1.ctf");
    FGCodeToolsGCCFileName = runPath + QStringLiteral("board.tol");
    FGCodeToolsGCCNewFileName = runPath + QStringLiteral("board.tol.new");

    FStartResumePoints = std::make_unique<TCNCStartResumePoints>();
    // The manager is its own transfer host through the private base, answered by the overrides at
    // the end of this file.
    FTransferManager = std::make_unique<TTransferManager>(static_cast<ITransferManagerHost*>(this));

    // The own scene-less tool path, used until the 3D view hands over its own.
    ICNCManager* manager = FCNCManager;
    // The settings are fetched through the central manager at each call, so the tool path sees
    // settings changed after construction.
    FOwnToolPathManager = std::make_unique<TToolPathManager>(
        nullptr, TToolPathSettings{
                     [manager]() -> const TProgramSettings* { return manager->ProgramSettings(); },
                     [manager]() -> const TControllerSettings* { return manager->ControllerSettings(); }});
    InstallAxisOriginReader(*FOwnToolPathManager, FCNCManager);
    FToolPathManager = FOwnToolPathManager.get();
    FToolPathManagerIsDummy = true;

    // The hidden window: requests posted from any thread run here on the main thread.
    FHandle = std::make_unique<QObject>();
}

TProjectManager::~TProjectManager() {
    // The thread is stopped before any object its passes use is released; an exception is only
    // logged, since it must not leave the destructor.
    try {
        CoreCompileRuntimeStop();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: stopping the compile thread raised:" << CurrentExceptionText();
    }
    // The working tool path pointer is cleared after the own instance, since it may point at it.
    FHandle.reset();
    FTransferManager.reset();
    FStartResumePoints.reset();
    FFileNotification.reset();
    FInterpolator.reset();
    FCompileInfoBackup.reset();
    FCompileInfo.reset();
    FOwnToolPathManager.reset();
    FToolPathManager = nullptr;
}

// ---- the program file ----

void TProjectManager::StopWatch() {
    FFileNotification->SetFileName(QString());
}

void TProjectManager::Watch() {
    FFileNotification->SetFileName(FFileName);
}

void TProjectManager::FileNotificationHasChanged(TFileNotification* Sender, const QString& FileName) {
    Q_UNUSED(Sender);
    Q_UNUSED(FileName);
    TSmartLockGuard guard(FLock);
    FFileChangedExternally = true;
}

void TProjectManager::ClearFileChangedExternally() {
    TSmartLockGuard guard(FLock);
    FFileChangedExternally = false;
}

bool TProjectManager::FileChangedExternally() const {
    TSmartLockGuard guard(FLock);
    return FFileChangedExternally;
}

// Without a handler, or when the handler throws, the answer is an empty text; the exception is
// logged and never leaves.
QString TProjectManager::GetSources() {
    QString code;
    try {
        if (FOnGCodeGetSources)
            FOnGCodeGetSources(this, code);
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: reading the editor raised:" << CurrentExceptionText();
        code.clear();
    }
    return code;
}

void TProjectManager::SetSources(const QString& Code) {
    try {
        if (FOnGCodeSetSources)
            FOnGCodeSetSources(this, Code);
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: setting the editor raised:" << CurrentExceptionText();
    }
}

void TProjectManager::SetSourcesUtf8(const QByteArray& Code) {
    // Without the UTF-8 handler the text is decoded here and goes through SetSources and its own
    // exception guard.
    if (!FOnGCodeSetSourcesUtf8) {
        SetSources(QString::fromUtf8(Code));
        return;
    }
    try {
        FOnGCodeSetSourcesUtf8(this, Code);
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: setting the editor raised:" << CurrentExceptionText();
    }
}

// Two orders: with TLinkRule::Refuse the file is read before anything changes, so a refusal leaves
// the open program intact; with Follow the program is cleared first and read afterwards, so a
// failure leaves an empty, unnamed program.
bool TProjectManager::Load(const QString& FileName, TLinkRule Links) {
    QByteArray text;
    // Read and decoded beside the main thread: the screen keeps turning meanwhile.
    const auto read = [&text, Links](const QString& Name) {
        bool read = false;
        // The flag and the text are written by the call run beside the main thread, both captured
        // by reference, and are read only after RunBesideMainThread returns.
        RunBesideMainThread([&] { read = ReadAnsiTextFileUtf8(Name, text, Links); });
        return read;
    };
    const bool readFirst = Links == TLinkRule::Refuse;
    if (readFirst && !read(FileName)) {
        qCWarning(lcPrograms).noquote() << "TProjectManager: load of" << FileName
                                        << "refused: it is no longer a regular file (a link or gone)";
        // This refusal comes before the guard below, so the message line and the modified flags
        // stay as they were.
        return false;
    }
    // Whatever happens, the load ends with an empty message and an unmodified program.
    struct TFinally {
        TProjectManager* Self;
        ~TFinally() {
            Self->DoCompileMessage(0, 0, QString());
            Self->FModified = false;
            Self->FModifiedAfterCompile = false;
        }
    } finally{this};
    try {
        StopWatch();
        ClearFileChangedExternally();
        // Clear drops the name, the model and the compiled data and stops any run-time compilation
        // before the new program arrives.
        Clear();
        DoCompileMessage(0, 0, ZTr("Loading g-code file..."));
        // Dropping a big program takes a while: the screen turns before the editor is
        // emptied and the file read (whose wait turns it again).
        TurnMainEventLoop();
        SetSources(QString());
        FFileName = FileName;
        UpdateFileInfo(FFileName);
        // The compilation of the unchanged program reads this copy: made while the file
        // is read and the editor filled.
        BeginInputFileCopy();
        // Only the Follow order reads here; a failure becomes an EException for the handler below.
        if (!readFirst && !read(FFileName))
            throw EException(QStringLiteral("cannot read \"%1\"").arg(FFileName));
        SetSourcesUtf8(text);
        // The work-piece model beside the program; without a view nothing shows it.
        const QFileInfo program(FFileName);
        // The model shares the program's folder and base name: "/jobs/a.b.ngc" gives
        // "/jobs/a.b.stl", since completeBaseName keeps all but the last suffix.
        const QString model =
            program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".stl");
        if (FGLSceneFrame && QFileInfo::exists(model))
            FGLSceneFrame->LoadModel(model);
        Watch();
        return true;
    } catch (const EException& e) {
        qCWarning(lcPrograms).noquote() << "TProjectManager: load failed:" << e.Message();
        FFileName.clear();
        UpdateFileInfo(QString());
        StopWatch();
        ClearFileChangedExternally();
        return false;
    }
}

bool TProjectManager::Save() {
    return WriteProgram(FFileName);
}

bool TProjectManager::WriteProgram(const QString& Name, TLinkRule Links) {
    FSaveError.clear();
    try {
        // The watch is stopped during the write so the program's own write is not taken for an
        // outside change; every path below arms it again.
        StopWatch();
        ClearFileChangedExternally();
        if (Name.isEmpty()) {
            FSaveError = QStringLiteral("the program has no file name");
            Watch();
            return false;
        }
        QString error;
        // The text comes from the editor handler; without one an empty text is written.
        const bool written = WriteAnsiTextFile(Name, GetSources(), &error, Links);
        // The file on disk is the old one or the new one, whole: watch it either way.
        if (!written) {
            qCWarning(lcPrograms).noquote() << "TProjectManager: saving" << Name << "failed:" << error;
            FSaveError = error;
            Watch();
            return false;
        }
        FFileName = Name;
        UpdateFileInfo(FFileName);
        // Only FModified is reset: FModifiedAfterCompile keeps its value, so a saved program still
        // refuses continue and resume until a compile step clears it.
        FModified = false;
        Watch();
        return true;
    } catch (...) {
        FSaveError = CurrentExceptionText();
        qCWarning(lcPrograms).noquote() << "TProjectManager: save raised:" << FSaveError;
        Watch();
        return false;
    }
}

bool TProjectManager::SaveToFile(const QString& FileName, TLinkRule Links) {
    // A device or a folder is never a program file, with or without ".ngc" after it.
    const QFileInfo given(FileName);
    if (given.exists() && !given.isFile()) {
        FSaveError = QStringLiteral("\"%1\" is not a regular file").arg(FileName);
        qCWarning(lcPrograms).noquote() << "TProjectManager: save refused:" << FSaveError;
        return false;
    }
    QString name = FileName;
    // An existing suffix is kept: "prog.txt" is written as it is, "prog" as "prog.ngc".
    if (given.suffix().isEmpty())
        name += QStringLiteral(".ngc");
    return WriteProgram(name, Links);
}

QString TProjectManager::FileNameFormal() const {
    if (FFileName.isEmpty())
        return ZTr("Unnamed");
    return QFileInfo(FFileName).fileName();
}

// The flags and the watch go before ClearData, whose stop of the run-time compilation can wait for
// the compile thread; the attributes are reset last so the monitor receives the empty ones.
void TProjectManager::Clear() {
    FFileName.clear();
    FModified = false;
    FModifiedAfterCompile = false;
    StopWatch();
    ClearFileChangedExternally();
    if (FGLSceneFrame)
        FGLSceneFrame->ClearModel();
    ClearData();
    UpdateFileInfo(QString());
}

void TProjectManager::UpdateFileInfo(const QString& FileName) {
    if (FileName.isEmpty()) {
        FFileInfo = TFileAttributesInfo();
    } else {
        GetFileAttributesInfo(FileName, FFileInfo);
    }
    TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
    if (!monitor)
        return;
    monitor->SetCompilingMode(static_cast<int8_t>(CompileMode()));
    monitor->SetCompiledFileLastWriteDate(static_cast<int32_t>(FFileInfo.GetDate()));
    monitor->SetCompiledFileLastWriteTime(static_cast<int32_t>(FFileInfo.GetTime()));
}

// ---- modified state and compiled data ----

void TProjectManager::SetModified(bool Value) {
    // Only Load, Save and Clear reset it.
    if (!Value)
        return;
    // The run-time compilation is stopped and acknowledged, or timed out, before the flags and the
    // compiled state change.
    StopRuntimeCompile();
    FModified = true;
    FModifiedAfterCompile = true;
    SetCompiled(false);
    // HasInfo and the start and resume points go too, but the transfer and the tool path stay;
    // only ClearCompiledData drops those.
    FHasInfo = false;
    FStartResumePoints->Clear();
}

void TProjectManager::InvalidateCompilation() {
    TSmartLockGuard guard(FCompileRuntimeLock);
    FCompiled = false;
}

void TProjectManager::ClearData() {
    // The step is stopped before the data is cleared, and the clear event comes last, on the main
    // thread.
    StopRuntimeCompile();
    ClearCompiledData(true);
    DoCompileClear();
}

void TProjectManager::ClearCompiledData(bool Full) {
    // One lock with the publishing steps: a step that began before this clear finds a
    // newer generation and publishes nothing.
    TSmartLockGuard guard(FCompileRuntimeLock);
    if (Full) {
        ++FCompiledDataGeneration;
        FCompiled = false;
        FHasInfo = false;
        FEndLineNumber = 0;
        FTransferManager->Init();
        if (FToolPathManager)
            FToolPathManager->Clear();
        FToolPathInfo.Init();
        FInterpolator->SimulatorManager().Clear();
        FStartResumePoints->Clear();
    } else {
        // The partial clear keeps the generation, the compiled flag, the tool path and the
        // statistics; only the transfer and the points restart.
        FTransferManager->Init();
        FStartResumePoints->Clear();
    }
}

uint64_t TProjectManager::CompiledDataGeneration() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FCompiledDataGeneration;
}

bool TProjectManager::PublishCompiledData(uint64_t Generation, const std::function<void()>& Publish) {
    TSmartLockGuard guard(FCompileRuntimeLock);
    // Example: a step notes generation 7, ClearData raises it to 8, and the step's publish with 7
    // answers false without running Publish; a null Publish with a matching generation still
    // answers true.
    if (Generation != FCompiledDataGeneration)
        return false;
    if (Publish)
        Publish();
    return true;
}

void TProjectManager::AbortCoreCompile() {
    try {
        // The compiler is aborted before the three interpolator flags; an exception from it is
        // logged and leaves those flags unset.
        CompilerAbortCompilation();
        FInterpolator->SetAbortRequired(true);
        FStatisticsInterpolator->SetAbortRequired(true);
        FSimulatorInterpolator->SetAbortRequired(true);
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager: abort raised:" << CurrentExceptionText();
    }
}

void TProjectManager::StopRuntimeCompile() {
    const TCompileRuntimeState state = CompileRuntimeState();
    // The initial and ready states have no step running, so there is nothing to abort and no wait.
    if (state == crtsInit || state == crtsReady)
        return;
    AbortCoreCompile();
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        FCompileRuntimeClearRequired = true;
    }
    // The acknowledgement comes with the pass right after the step, not a pause later.
    WakeCompileRuntimeThread();
    // The lock is taken only to read the flag, never held across the wait; the wait
    // serves the main-thread hand-overs, so a step handing a message over can still
    // reach its acknowledgement.
    const int64_t start = MonotonicMilliseconds();
    ServeMainThreadHandOversUntil([&] {
        {
            TSmartLockGuard guard(FCompileRuntimeLock);
            if (!FCompileRuntimeClearRequired)
                return true;
        }
        // The wait ends when the compile thread acknowledges or after ClearDataTimeoutMs; on a
        // timeout the flag stays set and the caller goes on regardless.
        return MonotonicMilliseconds() - start >= ClearDataTimeoutMs;
    });
}

bool TProjectManager::CompileRuntimeClearRequired() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FCompileRuntimeClearRequired;
}

void TProjectManager::AcknowledgeCompileRuntimeClear() {
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        // Cleared under the lock, with the waiters woken only after it is released, so
        // StopRuntimeCompile's predicate finds the cleared flag.
        FCompileRuntimeClearRequired = false;
    }
    WakeMainThreadWaiters();
}

void TProjectManager::SetCompileRuntimeState(TCompileRuntimeState Value) {
    {
        TSmartLockGuard guard(FCompileRuntimeLock);
        FCompileRuntimeState = Value;
    }
    // Only the two first-step states wake the compile thread at once; any other state waits for
    // its next pass.
    if (Value == crtsFirstStep || Value == crtsFirstStepRunning)
        WakeCompileRuntimeThread();
    // The board sees the phase; a main-thread wait for the state looks again at once.
    if (TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor())
        monitor->SetCompilingInternalPhase(int8_t(Value));
    WakeMainThreadWaiters();
}

TCompileRuntimeState TProjectManager::CompileRuntimeState() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FCompileRuntimeState;
}

void TProjectManager::SetCanStart(bool Value) {
    TSmartLockGuard guard(FCompileRuntimeLock);
    FCanStart = Value;
}

bool TProjectManager::CanStart() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FCanStart;
}

bool TProjectManager::BookingJob() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FBookingJob;
}

void TProjectManager::SetCompiled(bool Value) {
    TSmartLockGuard guard(FCompileRuntimeLock);
    FCompiled = Value;
}

bool TProjectManager::Compiled() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FCompiled;
}

// ---- the compile thread ----

void TProjectManager::CoreCompileRuntimeResume() {
    if (FCompileRuntimeThread)
        FCompileRuntimeThread->Start();
}

void TProjectManager::CoreCompileRuntimeStop() {
    if (!FCompileRuntimeThread)
        return;
    if (FCompileRuntimeThread->Started())
        AbortCoreCompile();
    // Never under FCompileRuntimeLock: the thread's passes take it.
    FCompileRuntimeThread->Terminate();
    // The wake ends the pass wait at once, so WaitFor does not sit through a full pause; after the
    // reset, Stop and Resume do nothing.
    WakeCompileRuntimeThread();
    FCompileRuntimeThread->WaitFor();
    FCompileRuntimeThread.reset();
}

// ---- queries ----

bool TProjectManager::CanContinue() const {
    // All are needed: loaded compile data with a mode, a non-empty editor for the modes from
    // cmmd_Program to cmmd_ProgramForAnalysis by enum value, the board paused, its file CRC equal
    // to the compilation's, and the board letting the job go on.
    try {
        if (FModifiedAfterCompile)
            return false;
        // The compile thread replaces the compile information (Clear, Assign) under the
        // lock: what is needed is copied under it, the board is read after.
        TCompileMode mode = cmmd_None;
        TCompileHashes hashes;
        {
            TSmartLockGuard guard(FCompileRuntimeLock);
            if (!FCompileInfo->HasData())
                return false;
            mode = FCompileInfo->Arguments().Mode;
            hashes = FCompileInfo->Hashes();
        }
        if (mode == cmmd_None)
            return false;
        if (mode >= cmmd_Program && mode <= cmmd_ProgramForAnalysis &&
            FCNCManager->GetActiveGCodeEditorEmpty())
            return false;
        const TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
        if (!monitor || monitor->StateMachine() != smPause)
            return false;
        // The CRC is computed on the copied hashes outside the lock and compared with the board's
        // value as unsigned 32-bit.
        hashes.CalculateCRC();
        if (static_cast<uint32_t>(monitor->FileCRC()) != hashes.CRC)
            return false;
        return monitor->JobCanContinue();
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::CanContinue:" << CurrentExceptionText();
        return false;
    }
}

bool TProjectManager::CanResume() const {
    // All are needed: no edit since compiling, resume data present, a non-empty editor, the board
    // idle, the stopped job's block delete setting, a program mode other than analysis, an
    // unchanged NGC hash and the board's file CRC equal to the backup's.
    try {
        if (FModifiedAfterCompile)
            return false;
        bool blockDelete = false;
        TCompileMode mode = cmmd_None;
        uint32_t currentNGC = 0;
        TCompileHashes backup;
        {
            TSmartLockGuard guard(FCompileRuntimeLock);
            if (!FCompileInfoBackup->HasData())
                return false;
            blockDelete = FCompileInfoBackup->ProgramSettings().BlockDelete;
            mode = FCompileInfoBackup->Arguments().Mode;
            // The current hash comes from FCompileInfo, not the backup: the program compiled now
            // must still be the one the stopped job ran.
            currentNGC = FCompileInfo->Hashes().NGC;
            backup = FCompileInfoBackup->Hashes();
        }
        if (FCNCManager->GetActiveGCodeEditorEmpty())
            return false;
        const TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
        if (!monitor || monitor->StateMachine() != smIdle)
            return false;
        const TProgramSettings* settings = FCNCManager->ProgramSettings();
        if (!settings || settings->BlockDelete != blockDelete)
            return false;
        switch (mode) {
        case cmmd_Program:
        case cmmd_ProgramFromLine:
        case cmmd_ProgramForResume:
        case cmmd_ProgramForResumeFromLine:
            break;
        default:
            return false;
        }
        if (currentNGC != backup.NGC)
            return false;
        backup.CalculateCRC();
        return static_cast<uint32_t>(monitor->FileCRC()) == backup.CRC;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::CanResume:" << CurrentExceptionText();
        return false;
    }
}

uint32_t TProjectManager::CompiledCRC() const {
    // Computed each call on a copy of the transfer's hashes, so it follows what the transfer holds
    // rather than FCompileInfo.
    TCompileHashes hashes = FTransferManager->Hashes();
    hashes.CalculateCRC();
    return hashes.CRC;
}

TCompileMode TProjectManager::CompileMode() const {
    return FCompileInfo->Arguments().Mode;
}

std::vector<int32_t> TProjectManager::StartResumePointLines() const {
    return FStartResumePoints->Lines();
}

bool TProjectManager::RunFollowsProgramLines() const {
    switch (CompileMode()) {
    case cmmd_Program:
    case cmmd_ProgramFromLine:
    case cmmd_ProgramForResume:
    case cmmd_ProgramForResumeFromLine:
    case cmmd_ProgramForAnalysis:
        return true;
    default:
        return false;
    }
}

TCompileRuntimeDataManager& TProjectManager::CompileRuntimeDataManager() const {
    return FCompileInfo->RuntimeDataManager();
}

QString TProjectManager::HUDUserMessage() const {
    TSmartLockGuard guard(FHUDUserMessageLock);
    return FHUDUserMessage;
}

void TProjectManager::SetHUDUserMessage(const QString& Value) {
    TSmartLockGuard guard(FHUDUserMessageLock);
    FHUDUserMessage = Value;
}

TCNCSimulatorManager* TProjectManager::SimulatorManager() const {
    return &FInterpolator->SimulatorManager();
}

TCNCToolPathInfo TProjectManager::ToolPathInfo() const {
    // A copy taken under the lock, so a publishing step cannot change it mid-read.
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FToolPathInfo;
}

void TProjectManager::SetGLSceneFrame(TGLSceneFrame* Value) {
    if (Value == FGLSceneFrame)
        return;
    FGLSceneFrame = Value;
    // From now on the paths go to the view's manager; the own one is not needed again.
    if (FToolPathManagerIsDummy) {
        FOwnToolPathManager.reset();
        FToolPathManagerIsDummy = false;
    }
    FToolPathManager = Value ? Value->ToolPathManager() : nullptr;
    if (FToolPathManager)
        InstallAxisOriginReader(*FToolPathManager, FCNCManager);
}

// ---- the compile input snapshot ----

QString TProjectManager::GCodeInputSnapshot() const {
    TSmartLockGuard guard(FCompileRuntimeLock);
    return FGCodeInputSnapshot;
}

void TProjectManager::SetGCodeInputSnapshot(const QString& Text) {
    TSmartLockGuard guard(FCompileRuntimeLock);
    FGCodeInputSnapshot = Text;
}

void TProjectManager::TakeGCodeInputSnapshot() {
    // The editor is read here, on the main thread; an absent handler stores an empty snapshot.
    SetGCodeInputSnapshot(GetSources());
}

// ---- events ----

void TProjectManager::RaiseOnMainThread(const std::function<void()>& fn) {
    if (IsMainThread())
        fn();
    else
        RunOnMainThread(fn);
}

void TProjectManager::DoCompileMessage(int32_t Line, int32_t Code, const QString& Text) {
    RaiseOnMainThread([this, Line, Code, Text] {
        if (TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor()) {
            // The monitor keeps the line and the code, narrowed to 16 bits; the event gets zero
            // and an empty text as its fourth and fifth arguments.
            monitor->SetCompilerErrorLineNumber(Line);
            monitor->SetCompilerErrorCode(static_cast<int16_t>(Code));
        }
        if (FOnCompileMessage)
            FOnCompileMessage(this, Line, Code, 0, QString(), Text);
    });
}

void TProjectManager::DoCompileError(int32_t Code) {
    DoCompileMessage(0, Code, CompilerMessageText(0, Code));
}

void TProjectManager::DoCompileInfo(const QString& Text) {
    DoCompileMessage(0, 0, Text);
}

void TProjectManager::DoCompileBegin(TCompileMode Mode) {
    // Begin, end and clear only forward to their handlers on the main thread; an unset handler
    // makes them no-ops.
    RaiseOnMainThread([this, Mode] {
        if (FOnCompileBegin)
            FOnCompileBegin(this, Mode);
    });
}

void TProjectManager::DoCompileEnd(TCompileMode Mode) {
    RaiseOnMainThread([this, Mode] {
        if (FOnCompileEnd)
            FOnCompileEnd(this, Mode);
    });
}

void TProjectManager::DoCompileClear() {
    RaiseOnMainThread([this] {
        if (FOnCompileClear)
            FOnCompileClear(this);
    });
}

// ---- hidden window ----

void TProjectManager::PostRequest(int32_t Request, intptr_t WParam, intptr_t LParam) {
    // Dropped with the window when the manager goes first.
    QMetaObject::invokeMethod(
        FHandle.get(), [this, Request, WParam, LParam] { HandleRequest(Request, WParam, LParam); },
        Qt::QueuedConnection);
}

void TProjectManager::PostOperatorWindow(int32_t Request, intptr_t WParam) {
    // A client's compilation posts no window: the request is only logged, and otherwise it is
    // queued with LParam 0.
    if (FCompileOrigin == TCommandOrigin::Client) {
        qCInfo(lcPrograms) << "TProjectManager: request" << Request
                           << "shows no window: a client asked for the compilation";
        return;
    }
    PostRequest(Request, WParam);
}

// ---- the block transfer's host ----

TConnectionState TProjectManager::TransferConnectionState() const {
    return FCNCManager->GetConnectionState();
}

TTargetKavroAccess* TProjectManager::TransferTargetKavroAccess() const {
    return FCNCManager->TargetKavroAccess();
}

bool TProjectManager::TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) {
    return CompilerGetCanonCmdBuffer(Buffer);
}
