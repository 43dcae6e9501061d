// The compile thread and the running job: the thread's passes, the compile steps the
// main thread asks for, the board's run-time data requests, the window requests
// handed to the main thread and the booking of every job's end.
//
// The thread reads the board only through a data monitor of its own (copied from the
// polling cache each pass) and writes through the core's board access. Every wait
// runs on the program clock, so tests drive it with the manual clock.

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osCNCInterpolator.h"
#include "osCompilerMessages.h"
#include "osCompileRuntimeDataManager.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osMainThread.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace {

namespace Intfmon = BoardSymbols::Intfmon;
// Each board symbol name is built into a QString once, at static initialisation. The reads and
// writes in the passes below reuse these QStrings and do not convert the names each time.
const QString SymJobExecutionState = QString::fromLatin1(Intfmon::JobExecutionState);
const QString SymLastStopPosition = QString::fromLatin1(Intfmon::LastStopPosition);
const QString SymRuntimeDataRequestType = QString::fromLatin1(Intfmon::RuntimeDataRequestType);
const QString SymRuntimeDataState = QString::fromLatin1(Intfmon::RuntimeDataState);
const QString SymRuntimeDataValue = QString::fromLatin1(Intfmon::RuntimeDataValue);
const QString SymRuntimeDataValues = QString::fromLatin1(Intfmon::RuntimeDataValues);
const QString SymRuntimeDataProbingPosition = QString::fromLatin1(Intfmon::RuntimeDataProbingPosition);
const QString SymRuntimeDataCmdId = QString::fromLatin1(Intfmon::RuntimeDataCmdId);
const QString SymUserMediaWindowType = QString::fromLatin1(Intfmon::UserMediaWindowType);
const QString SymUserMessageWindowType = QString::fromLatin1(Intfmon::UserMessageWindowType);

// The board's run-time data request types.
constexpr int32_t RuntimeDataProbing = 24;
constexpr int32_t RuntimeDataValue = 48;
constexpr int32_t RuntimeDataValues = 66;
// Window types whose input value the compiler waits for.
constexpr int32_t WindowOneInput = 3;
constexpr int32_t WindowNumberedInputs = 100;
// The priority of a next step with "/utrd" (the scale's "highest").
constexpr int32_t RealtimeDynamicsPriority = 2;

// NaN marks a stop coordinate that was never read. MDI and macro jobs skip the read of the last
// stop position, so their booking writes NaN into parameters 5091 to 5096.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A switch counts when it is given in either its long or its short spelling.
bool HasSwitch(const char* Long, const char* Short) {
    return HasCommandLineSwitch(QLatin1String(Long)) || HasCommandLineSwitch(QLatin1String(Short));
}

// This relies on the mode enumeration's order. A mode counts when its value lies between the two
// named modes, both ends included.
bool IsRunningProgramMode(TCompileMode Mode) {
    return Mode >= cmmd_Program && Mode <= cmmd_ProgramForResumeFromLine;
}

// Run, pause and retract count as moving. Window and run-time data requests are served only in
// these states.
bool IsMovingState(TStateMachine State) {
    return State == smRun || State == smPause || State == smRetract;
}

// The thread's monitor sees the board as the core's does, and ends its block waits
// when the thread is told to stop.
class TRuntimeMonitorHost final : public IKavroDataMonitorHost {
public:
    // FCore is the manager seen as a monitor host. It is null when the manager is not one, and the
    // two getters that use it then answer 0.
    TRuntimeMonitorHost(ICNCManager* Manager, const TThreadWrapper* Thread)
        : FManager(Manager), FCore(dynamic_cast<IKavroDataMonitorHost*>(Manager)), FThread(Thread) {}
    TConnectionState MonitorConnectionState() const override { return FManager->GetConnectionState(); }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return FManager->TargetKavroAccess(); }
    bool MonitorIsAxisEnabled(int Index) const override { return FManager->IsAxisEnabled(Index, 63); }
    double MonitorDisconnectedPosition(int Index) const override {
        return FCore ? FCore->MonitorDisconnectedPosition(Index) : 0;
    }
    int MonitorAuxParametersCount() const override { return FCore ? FCore->MonitorAuxParametersCount() : 0; }
    // Ties the monitor's block waits to the thread, so a wait ends once the compile thread is
    // asked to stop.
    bool MonitorTerminationRequested() const override { return FThread->Terminated(); }

private:
    // The host only borrows these three pointers. It deletes none of them.
    ICNCManager* FManager;
    IKavroDataMonitorHost* FCore;
    const TThreadWrapper* FThread;
};

} // namespace

// ---- the thread ----

void TProjectManager::CompileRuntimeThreadExecute(TThreadWrapper* Thread) {
    // No COM on this platform: the thread's set-up is its own state.
    SetCanStart(false);
    // Until the first pass reads the board, the thread treats the board as unseen.
    FRuntimeValid = false;
    // The host lives on this thread's stack and the monitor keeps a pointer to it. The monitor is
    // therefore reset before the function returns, while the host still exists.
    TRuntimeMonitorHost host(FCNCManager, Thread);
    FRuntimeMonitor = std::make_unique<TKavroDataMonitor>(&host);
    // 255 is the "no counter seen yet" mark. The first valid pass then counts whatever counter it
    // reads as a change, and refuses the start.
    FLastInvalidation = 255;
    // A pass that raises is logged and the loop goes on. The wait runs after every pass, whether
    // it raised or not.
    while (!Thread->Terminated()) {
        try {
            CompileRuntimePass();
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "TProjectManager: compile thread pass raised:" << CurrentExceptionText();
        }
        WaitForNextCompileRuntimePass(Thread);
    }
    FRuntimeMonitor.reset();
}

void TProjectManager::WakeCompileRuntimeThread() {
    {
        // The flag is set under the same lock the waiter holds. A wake sent between the waiter's
        // predicate check and its sleep is therefore not lost.
        std::lock_guard guard(FRuntimeWakeLock);
        FRuntimeWakePending = true;
    }
    FRuntimeWake.notify_one();
}

void TProjectManager::WaitForNextCompileRuntimePass(const TThreadWrapper* Thread) {
    // A requested step starts at once instead of after the rest of the pause: a cycle
    // start answers up to two pauses sooner.
    std::unique_lock lock(FRuntimeWakeLock);
    // Waits at most CompileRuntimePassMs. A pending wake or a stop request ends the wait early.
    FRuntimeWake.wait_for(lock, std::chrono::milliseconds(CompileRuntimePassMs),
                          [&] { return FRuntimeWakePending || Thread->Terminated(); });
    // Clearing the flag after the wait folds several wakes sent during one pass into a single
    // extra pass.
    FRuntimeWakePending = false;
}

bool TProjectManager::RuntimeThreadTerminated() const {
    // Answers false when no thread exists. Waits made outside the thread then run their full time.
    return FCompileRuntimeThread && FCompileRuntimeThread->Terminated();
}

void TProjectManager::WaitProgramClock(int64_t Ms) {
    const int64_t start = MonotonicMilliseconds();
    // Polls every 2 ms, so a stop request cuts the wait short within about that time.
    while (MonotonicMilliseconds() - start < Ms && !RuntimeThreadTerminated())
        SleepMilliseconds(2);
}

void TProjectManager::CompileRuntimePass() {
    // The board counts as valid only when it is connected and block A reads validly. Every later
    // step of the pass depends on this flag. The steps run in a fixed order: link watch, job-end
    // booking, requests, then compilation.
    FRuntimeValid = FCNCManager->GetConnectionState() == cncs_Connected &&
                    IsValidSymbolValueState(FRuntimeMonitor->UpdateBlockA(0));
    WatchJobLink();
    try {
        CheckRunInvalidation();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: job-end booking raised:" << CurrentExceptionText();
        SetCanStart(false);
    }
    ServeRuntimeRequests();
    RunCompileSteps();
}

void TProjectManager::CheckRunInvalidation() {
    if (FRuntimeValid) {
        // Any change of the board's invalidation counter, and the first reading after a reset,
        // refuses the start. Only a first step that ends in waiting or finished grants it again.
        const uint8_t counter = uint8_t(FRuntimeMonitor->RunInvalidationChangeEvent());
        if (FLastInvalidation == 255 || FLastInvalidation != counter) {
            FLastInvalidation = counter;
            SetCanStart(false);
        }
    } else {
        // A lost board forgets the counter. The first valid reading after the loss then refuses
        // the start once more.
        FLastInvalidation = 255;
        SetCanStart(false);
    }
    // The booking is called on every pass. It returns by itself while the board is invalid.
    BookJobEnd();
}

// ---- compile steps ----

void TProjectManager::RunCompileSteps() {
    bool cleared = false;
    {
        // The clear request is taken and the start refused under the lock. The waiters are woken
        // after the lock is released.
        TSmartLockGuard guard(FCompileRuntimeLock);
        if (FCompileRuntimeClearRequired) {
            FCanStart = false;
            FCompileRuntimeClearRequired = false;
            cleared = true;
        }
    }
    if (cleared) {
        SetCompileRuntimeState(crtsReady);
        WakeMainThreadWaiters();
    }

    switch (CompileRuntimeState()) {
    case crtsInit:
        SetCompileRuntimeState(crtsReady);
        break;
    // The running state is published first, so the main thread sees it before the step blocks this
    // thread in the next pass.
    case crtsFirstStep:
        // The step itself runs in the next pass.
        SetCompileRuntimeState(crtsFirstStepRunning);
        break;
    case crtsFirstStepRunning: {
        SetCanStart(false);
        // Each first step raises the core monitor's compilation ID by one. The int16_t cast wraps
        // it at the type's limit.
        if (TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor())
            monitor->SetCompilationID(int16_t(monitor->CompilationID() + 1));
        TCompileRuntimeState result = crtsError;
        try {
            result = CompileFirstStep();
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "TProjectManager: first step raised:" << CurrentExceptionText();
            result = crtsError;
        }
        // The state and the start permission are set together under the lock, so a reader never
        // sees a finished step paired with the old permission.
        if (result == crtsWaitingForData || result == crtsFinished) {
            // Without a board image the start stays refused: the board may have
            // changed behind the compilation.
            TSmartLockGuard guard(FCompileRuntimeLock);
            SetCompileRuntimeState(result);
            // With no valid board image the start stays refused, even though the compilation
            // itself succeeded.
            FCanStart = FRuntimeValid.load();
        } else {
            // Any result other than ready, waiting or finished is folded into the error state.
            SetCompileRuntimeState(result == crtsReady ? crtsReady : crtsError);
        }
        break;
    }
    case crtsWaitingForData: {
        // The next step runs only after the run-time data that the compiler waits for has been
        // marked ready.
        if (FCompileInfo->RuntimeDataManager().State() != crstDataReady)
            break;
        // The board's block buffer drains while this step runs.
        TPriorityState priority;
        // The switch is read again for every step. The raised priority applies only to this step
        // and is restored once it returns, raised or not.
        const bool realtime = HasSwitch("/use_thread_realtime_dynamics", "/utrd");
        if (realtime) {
            ChangeThreadPriority(priority, RealtimeDynamicsPriority);
            if (!priority.ThreadChanged)
                qCInfo(lcPrograms) << "TProjectManager: the next step runs at normal priority";
        }
        SetCompileRuntimeState(crtsWaitingForDataRunning);
        TCompileRuntimeState result = crtsError;
        try {
            result = CompileNextStep();
        } catch (...) {
            qCWarning(lcPrograms).noquote() << "TProjectManager: next step raised:" << CurrentExceptionText();
            result = crtsError;
        }
        if (realtime)
            RestorePriority(priority);
        // A failed next step stops the board's job when the board is connected, since no more
        // blocks will follow.
        if (result == crtsWaitingForData || result == crtsFinished) {
            SetCompileRuntimeState(result);
        } else {
            SetCompileRuntimeState(crtsError);
            if (FCNCManager->GetConnectionState() == cncs_Connected)
                FCNCManager->RuntimeJobStop();
        }
        break;
    }
    default:
        break;
    }
}

// ---- run-time requests ----

void TProjectManager::ServeRuntimeRequests() {
    // Requests are served only while the board is valid and no compile step is running. The init
    // and error states take none.
    if (!FRuntimeValid)
        return;
    switch (CompileRuntimeState()) {
    case crtsInit:
    case crtsError:
    case crtsFirstStepRunning:
    case crtsWaitingForDataRunning:
        return;
    default:
        break;
    }
    // A window still pending on the main thread holds back new windows of both kinds. The two
    // flags are cleared outside this function.
    if (!FUserMediaViewPending && !FUserMessageViewPending &&
        IsMovingState(FRuntimeMonitor->StateMachine())) {
        try {
            // Media and message requests are checked in the same pass, so both can be posted at
            // once.
            if (FRuntimeMonitor->UserMediaIsRequest() && CheckRuntimeRequest(rrkMedia)) {
                FUserMediaViewPending = true;
                PostRequest(pmrq_UserMediaRequest);
            }
            if (FRuntimeMonitor->UserMessageIsRequest() && CheckRuntimeRequest(rrkMessage)) {
                FUserMessageViewPending = true;
                PostRequest(pmrq_UserMessageRequest);
            }
        } catch (...) {
            qCWarning(lcPrograms).noquote()
                << "TProjectManager: window request raised:" << CurrentExceptionText();
        }
    }
    // Data requests are served even while a window is still pending.
    ServeRuntimeDataRequest();
}

void TProjectManager::ServeRuntimeDataRequest() {
    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    if (!access)
        return;
    TCNCRuntimeData record;
    record.Init();
    // Each case first reads its values, then acknowledges the request, and only then fills the
    // record. A failure before the acknowledgement leaves the request standing for a later pass.
    switch (FRuntimeMonitor->RuntimeDataType()) {
    case RuntimeDataProbing: {
        if (!CheckRuntimeRequest(rrkProbing))
            return;
        int8_t state = 0;
        // Only a request state of 2 or 3 is served. Any other state is left for a later pass.
        if (!access->ReadValue(state, SymRuntimeDataState, 3) || (state != 2 && state != 3))
            return;
        // The probing values are read only once both blocks A and B refresh validly.
        if (!IsValidSymbolValueState(FRuntimeMonitor->UpdateBlockA(0)) ||
            !IsValidSymbolValueState(FRuntimeMonitor->UpdateBlockB(0)))
            return;
        double value = 0;
        JZW_DOUBLE_DynArray position;
        if (!access->ReadValue(value, SymRuntimeDataValue, 3) ||
            !access->ReadValues(position, {SymRuntimeDataProbingPosition, int32_t(1), int32_t(6)}, 3) ||
            position.size() < 6)
            return;
        if (!AcknowledgeRuntimeDataRequest())
            return;
        // D01 takes the value and slots 1 to 6 take the probing position as the board gives it.
        // Slots 10 to 15 take the tool centre point divided by 1000, so 12500 becomes 12.5.
        record.D01() = value;
        for (int i = 0; i < 6; ++i) {
            record.Data[size_t(1 + i)] = position[size_t(i)];
            record.Data[size_t(10 + i)] = FRuntimeMonitor->TCPPosition(i) / 1000.0;
        }
        break;
    }
    case RuntimeDataValue: {
        if (!CheckRuntimeRequest(rrkValue))
            return;
        int8_t state = 0;
        if (!access->ReadValue(state, SymRuntimeDataState, 3) || (state != 2 && state != 3))
            return;
        double value = 0;
        if (!access->ReadValue(value, SymRuntimeDataValue, 3))
            return;
        if (!AcknowledgeRuntimeDataRequest())
            return;
        record.D01() = value;
        // D02 is 1 for request state 3 and 0 for state 2.
        record.D02() = state == 3 ? 1 : 0;
        break;
    }
    case RuntimeDataValues: {
        if (!CheckRuntimeRequest(rrkValues))
            return;
        JZW_DOUBLE_DynArray values;
        // Reads 16 values starting at index 1 into slots 0 to 15. A shorter answer leaves the
        // request unserved.
        if (!access->ReadValues(values, {SymRuntimeDataValues, int32_t(1), int32_t(16)}, 3) ||
            values.size() < 16)
            return;
        if (!AcknowledgeRuntimeDataRequest())
            return;
        for (size_t i = 0; i < 16; ++i)
            record.Data[i] = values[i];
        break;
    }
    default:
        return;
    }
    // This line is reached only after a request has been acknowledged. Unknown request types
    // return without adding a record.
    AddRuntimeData(record, rdsFromBoard);
}

void TProjectManager::FailRuntimeRequest() {
    // Both moves are needed: the error state stops the compiler waiting for data, and the board's
    // job is stopped as well.
    SetCompileRuntimeState(crtsError);
    FCNCManager->RuntimeJobStop();
}

bool TProjectManager::CheckRuntimeRequest(TRuntimeRequestKind Kind) {
    // Answers true when the request belongs to the data the compiler awaits. A window without
    // inputs also answers true, since no data check applies. A false answer outside the moving
    // states neither fails nor stops anything.
    if (!IsMovingState(FRuntimeMonitor->StateMachine()))
        return false;
    try {
        TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
        if (!access)
            throw EException(QStringLiteral("no board access"));
        if (Kind == rrkMedia || Kind == rrkMessage) {
            int32_t type = 0;
            if (!access->ReadValue(type, Kind == rrkMedia ? SymUserMediaWindowType : SymUserMessageWindowType,
                                   3))
                throw EException(QStringLiteral("the window type could not be read"));
            // Only windows with inputs answer a value the compiler waits for.
            if (type != WindowOneInput && type != WindowNumberedInputs)
                return true;
        }
        const TCompileRuntimeDataManager& data = FCompileInfo->RuntimeDataManager();
        // A request that arrives while the compiler awaits no data is reported as 670 and stops
        // the job.
        if (data.State() != crstWaitingData) {
            DoCompileError(670);
            FailRuntimeRequest();
            return false;
        }
        const uint32_t awaited = data.DataId();
        int32_t board = 0;
        // Reads the board's command ID up to RuntimeDataCmdIdReads times, pausing between reads,
        // and accepts the first match with DataId. If the board keeps answering 41 while 42 is
        // awaited, the message shows "( CNC: 41, PC: 42 )". If every read fails, the message shows
        // CNC 0.
        for (int read = 0; read < RuntimeDataCmdIdReads; ++read) {
            if (read > 0)
                WaitProgramClock(RuntimeDataCmdIdRereadMs);
            // A stop request returns false without failing the job.
            if (RuntimeThreadTerminated())
                return false;
            int32_t id = 0;
            // A failed read is one more miss: the board repeats its request.
            if (access->ReadValue(id, SymRuntimeDataCmdId, 3)) {
                board = id;
                if (uint32_t(id) == awaited)
                    return true;
            }
        }
        const int32_t line = FRuntimeMonitor->GCodeLine();
        DoCompileInfo(CompilerMessageText(line, 671).replace(
            QLatin1String("%s"), QStringLiteral("( CNC: %1, PC: %2 )").arg(board).arg(awaited)));
        FailRuntimeRequest();
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: checking a request raised:" << CurrentExceptionText();
        DoCompileError(672);
        FailRuntimeRequest();
        return false;
    }
}

bool TProjectManager::AcknowledgeRuntimeDataRequest() {
    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    // The second counts from the write: the board may see it long before its answer
    // reaches this thread.
    const int64_t start = MonotonicMilliseconds();
    // Returns false only when there is no board access or the write fails. Otherwise it polls
    // block A every 5 ms and returns true once the type reads 0, the thread stops, or the time-out
    // passes.
    if (!access || !access->WriteValue(0, SymRuntimeDataRequestType, 3))
        return false;
    // The board drops its request; the answer is taken either way.
    for (;;) {
        FRuntimeMonitor->UpdateBlockA(0);
        if (FRuntimeMonitor->RuntimeDataType() == 0 || RuntimeThreadTerminated() ||
            MonotonicMilliseconds() - start >= RuntimeDataAcknowledgeTimeoutMs)
            return true;
        SleepMilliseconds(5);
    }
}

void TProjectManager::AddRuntimeData(const TCNCRuntimeData& Data, TRuntimeDataSource Source) {
    TCompileRuntimeDataManager& data = FCompileInfo->RuntimeDataManager();
    // Every record goes to the compilation's data. Only running program modes also copy it into
    // the resume backup.
    data.Add(Data);
    if (!IsRunningProgramMode(CompileMode()))
        return;
    // A resume after a restart of the program replays the same answers.
    TSmartLockGuard guard(FCompileRuntimeLock);
    FCompileInfoBackup->RuntimeDataManager().Assign(data);
    // Operator answers are always written to the file. Board answers are written unless the
    // fast-way switch is given.
    if (Source == rdsFromOperator || !HasSwitch("/use_fast_way", "/ufw"))
        FCompileInfoBackup->SaveToFile(FCompileInfoFileName);
}

// ---- the job's end ----

void TProjectManager::BookJobEnd() {
    if (!FRuntimeValid)
        return;
    // Booking happens only while the board rests in alarm, idle, limit or a safety state, and its
    // job state reads stopped or finished.
    switch (FRuntimeMonitor->StateMachine()) {
    case smAlarm:
    case smIdle:
    case smLimit:
    case smSafetyIdle:
    case smSafety:
        break;
    default:
        return;
    }
    const int32_t state = FRuntimeMonitor->JobExecutionState();
    if (state != JobStopped && state != JobFinished)
        return;
    // The booking reads and writes the compile information: a compilation the main thread
    // asks for meanwhile waits for its end rather than rebuilding it under the booking.
    struct TBookingScope {
        TProjectManager& Self;
        // Sets the flag under the lock. The destructor clears it and wakes the waiters on every
        // way out, including an exception from a booking.
        explicit TBookingScope(TProjectManager& S) : Self(S) { Set(true); }
        ~TBookingScope() {
            Set(false);
            // A compilation asked for meanwhile waits for this end.
            WakeMainThreadWaiters();
        }
        void Set(bool Value) {
            TSmartLockGuard guard(Self.FCompileRuntimeLock);
            Self.FBookingJob = Value;
        }
    } booking(*this);
    switch (state) {
    case JobStopped:
        BookStoppedJob();
        break;
    case JobFinished:
        BookFinishedJob();
        break;
    default:
        break;
    }
}

std::unique_ptr<TCompileInfoManager> TProjectManager::CompileInfoBackupCopy() const {
    auto copy = std::make_unique<TCompileInfoManager>();
    // The copy is taken under the lock, so the caller can then read it without holding the lock.
    TSmartLockGuard guard(FCompileRuntimeLock);
    copy->Assign(*FCompileInfoBackup);
    return copy;
}

void TProjectManager::DiscardResumeData() {
    // Clearing the backup in memory and deleting its file happen under one lock hold, so no save
    // can slip in between them.
    TSmartLockGuard guard(FCompileRuntimeLock);
    FCompileInfoBackup->Clear();
    TCompileInfoManager::DeleteFile(FCompileInfoFileName);
}

bool TProjectManager::ResetJobExecutionState() {
    try {
        TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
        // Writes 0 to the job state, then polls block A every 5 ms until it reads 0. It answers
        // false on a time-out, a stop request, missing access or an exception.
        if (!access || !access->WriteValue(0, SymJobExecutionState, 10))
            return false;
        const int64_t start = MonotonicMilliseconds();
        while (MonotonicMilliseconds() - start < JobExecutionStateResetTimeoutMs &&
               !RuntimeThreadTerminated()) {
            if (IsValidSymbolValueState(FRuntimeMonitor->UpdateBlockA(3)) &&
                FRuntimeMonitor->JobExecutionState() == 0)
                return true;
            SleepMilliseconds(5);
        }
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: resetting the job state raised:" << CurrentExceptionText();
        return false;
    }
}

bool TProjectManager::SaveLibrariesFromCompileInfo() {
    // The libraries are the core's live objects, read by the screens: they change on
    // the main thread.
    bool saved = false;
    // Blocks this thread until the main thread has run the lambda. The counter rises whenever both
    // libraries exist, whether or not their saves succeed. The result is true only when both files
    // were saved.
    RunOnMainThread([&] {
        TNGCParameters* parameters = FCNCManager->NGCParameters();
        TNGCTools* tools = FCNCManager->NGCTools();
        if (!parameters || !tools)
            return;
        parameters->Assign(FCompileInfo->NGCParameters());
        tools->Assign(FCompileInfo->NGCTools());
        const bool parametersSaved = parameters->SaveToFile(FGCodeParametersFileName);
        const bool toolsSaved = tools->SaveToFile(FGCodeToolsFileName);
        saved = parametersSaved && toolsSaved;
        ++FLibrariesBookingCount;
        // The old files stay whole; the operator learns that this job's values are not in them.
        for (const auto& [ok, file] : {std::pair{parametersSaved, FGCodeParametersFileName},
                                       std::pair{toolsSaved, FGCodeToolsFileName}}) {
            if (ok)
                continue;
            qCWarning(lcPrograms).noquote() << "TProjectManager: the library" << file << "could not be saved";
            DoCompileMessage(0, 0, FormatS(ZTr("The file %s could not be saved."), {file}));
        }
    });
    return saved;
}

bool TProjectManager::BookStoppedJob() {
    double stop[6] = {NaN, NaN, NaN, NaN, NaN, NaN};
    // Block A is refreshed so that the stop line and command ID are the board's latest.
    FRuntimeMonitor->UpdateBlockA(3);
    const uint32_t stopLine = uint32_t(FRuntimeMonitor->GCodeLine());
    const uint32_t stopCmd = uint32_t(FRuntimeMonitor->GCodeCanonCmdId());
    const TCompileMode mode = CompileMode();
    bool hasStop = false;
    if (IsRunningProgramMode(mode)) {
        TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
        JZW_DOUBLE_DynArray position;
        // Only program modes read the last stop position. A failed read resets the job state,
        // discards the resume data and reports 602.
        if (!access || !access->ReadValues(position, {SymLastStopPosition, int32_t(1), int32_t(6)}, 3) ||
            position.size() < 6) {
            ResetJobExecutionState();
            DiscardResumeData();
            DoCompileError(602);
            return false;
        }
        for (size_t i = 0; i < 6; ++i)
            stop[i] = position[i] / 1000.0;
        hasStop = true;
    }
    // The job state must read 0 before the recompilation. If the reset fails, the resume data is
    // discarded.
    if (!ResetJobExecutionState()) {
        DiscardResumeData();
        DoCompileError(602);
        return false;
    }

    DoCompileBegin(mode);
    // The compiler runs only up to the command where the board stopped.
    FCompileInfo->Arguments().LastCmdId = stopCmd;
    bool compiled = false;
    try {
        compiled = CompileToStopPoint();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "Booking the stopped job: compiling to the stop point raised:" << CurrentExceptionText();
        compiled = false;
    }
    DoCompileEnd(mode);
    // A failed compilation or import returns here, leaving the resume data saved earlier
    // untouched.
    if (!compiled || !ImportCompiledTables())
        return false;

    TNGCParameters& parameters = FCompileInfo->NGCParameters();
    // The stop coordinates go into parameters 5091 to 5096 before the libraries are saved, so the
    // saved parameter library holds them.
    for (int i = 0; i < 6; ++i)
        parameters.SetValue(5091 + i, stop[i]);
    SaveLibrariesFromCompileInfo();

    if (!hasStop) {
        // MDI and macro jobs are never resumed.
        DiscardResumeData();
        return true;
    }
    // The backup is updated under the lock. The function's result is the result of saving it to
    // the file.
    TSmartLockGuard guard(FCompileRuntimeLock);
    TCompileInfoManager& backup = *FCompileInfoBackup;
    backup.SetHasData(true);
    backup.SetHasResumeData(true);
    backup.Arguments().LastLine = stopLine;
    backup.Arguments().LastCmdId = stopCmd;
    for (int i = 0; i < 6; ++i)
        backup.NGCParameters().SetValue(5091 + i, stop[i]);
    backup.RuntimeDataManager().Assign(FCompileInfo->RuntimeDataManager());
    return backup.SaveToFile(FCompileInfoFileName);
}

bool TProjectManager::BookFinishedJob() {
    // A failed reset or import returns before the resume data is discarded, so that data stays in
    // place.
    if (!ResetJobExecutionState()) {
        DoCompileError(602);
        return false;
    }
    if (!ImportCompiledTables())
        return false;
    ResetLastStopParameters();
    SaveLibrariesFromCompileInfo();
    DiscardResumeData();
    return true;
}
