// The 50 ms machine cycle: the board's request bits, the job time, the available
// features and the scan job's tick.

#include "osCNCManager.h"

#include "osClock.h"
#include "osCNCInterpolatorTypes.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osManagerCommand.h"
#include "osManagerLog.h"
#include "osNGCPositions.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osScan3DActivityManager.h"

#include <QTimer>

// Does nothing when there is no timer. Enabling stamps FLastTickMs before the timer starts, so
// RestartCycleTimer measures the time since the enable and not since an old tick.
void TCNCManager::SetUpdateTimerEnabled(bool Value) {
    if (!FUpdateTimer)
        return;
    if (Value) {
        FLastTickMs = MonotonicMilliseconds();
        FUpdateTimer->start();
    } else
        FUpdateTimer->stop();
}

// Returns false and leaves everything unchanged when there is no timer or it is stopped. Otherwise
// it restarts the interval from now. If a full interval has already passed since the last tick, it
// first queues that tick on the event loop. Example with an interval of 50: last tick at 1000 and
// a restart at 1060 gives 60 >= 50, so a tick is queued. A restart at 1030 queues nothing, and the
// next tick comes at 1080.
bool TCNCManager::RestartCycleTimer() {
    if (!FUpdateTimer || !FUpdateTimer->isActive())
        return false;
    // The restart would drop a tick that is due: it runs at the next turn instead, never
    // inside the caller.
    if (!FDueTickQueued && MonotonicMilliseconds() - FLastTickMs >= UpdateTimerInterval) {
        // Set before queueing, so further restarts in the same turn queue no second tick.
        FDueTickQueued = true;
        QMetaObject::invokeMethod(
            FUpdateTimer.get(),
            [this] {
                // Cleared before the tick runs, so a restart made during it can queue again. The
                // isActive check drops the tick if the timer was stopped while it waited in the
                // queue.
                FDueTickQueued = false;
                if (FUpdateTimer->isActive())
                    UpdateTimerTick();
            },
            Qt::QueuedConnection);
    }
    // QTimer::start on a running timer restarts its interval, which is what pushes the next
    // regular tick a full interval out.
    FUpdateTimer->start();
    return true;
}

TStateMachine TCNCManager::MonitorState() const {
    return FKavroDataMonitor ? FKavroDataMonitor->StateMachine() : smDisconnected;
}

// Puts all five request trackers back to their not-yet-seen states. The next cycle's readings then
// decide them again through the Update...IsRequest methods.
void TCNCManager::ResetRequestTracking() {
    FChangeToolIsRequestState = flgsUndefined;
    FJobContinueIsRequestState = flgsUndefined;
    FJobStartIsRequestState = flgsUndefined;
    FResumeIsRequestState = flgsUndefined;
    FMacroInputIsRequestState = MacroInputNotSeen;
}

// Each cycle runs in a fixed order: count and stamp, feed the monitor, derive the state and block
// validity, track the board's requests, time the job, compute the features, tick the scan, and
// build the status record. The record comes last so it shows this cycle's features and requests.
// Each stage catches its own failures, so one bad reading does not skip the rest.
void TCNCManager::UpdateTimerTick() {
    ++FCycleCount;
    FLastTickMs = MonotonicMilliseconds();
    try {
        // The polling thread reads the hand panel's state only through this copy.
        FSmartXTQDeviceState = FSmartXTQManager ? FSmartXTQManager->DeviceState() : sasdds_Disconnected;
        if (FKavroDataMonitor)
            FeedMonitor();
    } catch (...) {
        // A timer handler never lets an exception out.
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateTimerTick:" << CurrentExceptionText();
    }
    // These defaults stand if reading them throws. The state is then disconnected and both blocks
    // are invalid, so the request trackers see no input this cycle.
    TStateMachine state = smDisconnected;
    bool validA = false;
    bool validB = false;
    try {
        state = MonitorState();
        const bool connected = GetConnectionState() == cncs_Connected;
        // Block A validity gates the tool change, continue, start and macro requests. Block B
        // validity gates only the resume request.
        validA = connected && FKavroDataMonitor && FKavroDataMonitor->HasValueBlockA();
        validB = connected && FKavroDataMonitor && FKavroDataMonitor->HasValueBlockB();
    } catch (...) {
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateTimerTick: state:" << CurrentExceptionText();
    }
    UpdateChangeToolIsRequest(validA);
    UpdateJobContinueIsRequest(validA, state);
    UpdateJobStartIsRequest(validA, state);
    UpdateResumeIsRequest(validB, state);
    UpdateMacroInputIsRequest(validA, state);
    UpdateExecutionTime(state);
    GetAndUpdateAvailableFeatures();
    TickScan3DJob();
    try {
        FStatus = ReadMachineStatus();
    } catch (...) {
        // The screens keep the last record.
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateTimerTick: status:" << CurrentExceptionText();
    }
}

// Returns at once without a scan job. The work runs inside Guarded under the name TickScan3DJob.
void TCNCManager::TickScan3DJob() {
    if (!FScan3DJob)
        return;
    Guarded("TickScan3DJob", [&]() -> bool {
        TScan3DActivityManager& scan = *FScan3DJob;
        // A scan goes on wherever the operator is; one at rest is left alone off its page.
        const TScanPhase phase = scan.ScanPhase();
        // A scan at rest (none or ready) is updated only while its page is shown. Any other phase
        // is updated on every page.
        if (!FScanPageShown && (phase == scph_None || phase == scph_Ready))
            return false;
        scan.UpdateObjects();
        // The scan cube is refreshed only while the scan page is visible. The objects are
        // refreshed in both cases.
        if (FScanPageShown)
            scan.UpdateScanCube();
        return true;
    });
}

// Builds a fresh status record for the screens on each call. Every field comes from this cycle's
// stored values or a direct query, and fields whose source object is absent keep their defaults.
TMachineStatus TCNCManager::ReadMachineStatus() const {
    TMachineStatus s;
    s.Tick = FCycleCount;
    s.TimeMs = MonotonicMilliseconds();
    s.ConnectionState = GetConnectionState();
    if (FKavroDataMonitor)
        s.Monitor = FKavroDataMonitor->Readings();
    // The state is taken from the copied readings and not from MonitorState. This keeps State
    // consistent with Monitor inside one record.
    s.State = s.Monitor.StateMachine();
    {
        // The system info is copied under the connection lock, so both fields come from the same
        // update.
        TSmartLockGuard guard(FConnectionStateLock);
        s.SystemInfo = FCNCSystemInfo;
        s.SystemInfoHasData = FCNCSystemInfoHasData;
    }

    // The features are copied under their own lock. The inputs are the ones stored by the last
    // GetAndUpdateAvailableFeatures, after its hook ran.
    s.Features = AvailableFeatures();
    s.FeaturesInputs = FAvailableFeaturesInputs;
    for (int n = 0; n < cncfsn_Count; ++n)
        s.FunctionActive[size_t(n)] = FunctionStateIsActive(TCNCFunctionStateName(n));
    s.CanExecuteMDI = GetCanExecuteMDI();
    s.CanExecuteMacro = GetCanExecuteMacro();
    s.CanContinue = GetCanContinue();
    s.CanResume = GetCanResume();
    s.ProgramIsAligned = GetProgramIsAligned();
    s.DefineToolInSpindleAvailable = s.Features.Contains(cncf_DefineToolInSpindle);

    s.AxesEnabledMask = FAvailableFeaturesInputs.AxesEnabled;
    s.AxesHomingAvailableMask = FAvailableFeaturesInputs.AxesHomingAvailable;
    s.AxesHomingEnabledMask = FAvailableFeaturesInputs.AxesHomingEnabled;
    s.AxesJogEnabledMask = FAvailableFeaturesInputs.AxesJogEnabled;
    // Axis IDs start at 1: array index 0 holds axis 1, index 1 holds axis 2, and so on.
    for (int i = 0; i < TMachineStatus::AxisCount; ++i) {
        const int axisID = i + 1;
        // One axis that cannot be read leaves 0 and the others.
        try {
            if (FNGCPositions) {
                s.TCPProgramPosition[size_t(i)] = FNGCPositions->GetTCPProgramPosition(axisID);
                s.TCPMachinePosition[size_t(i)] = FNGCPositions->GetTCPMachinePosition(axisID);
            }
            s.TargetPositionReadout[size_t(i)] = AxisTargetPositionReadout(axisID);
            s.OffsetReadout[size_t(i)] = AxisOffsetReadout(axisID);
        } catch (...) {
            qCDebug(lcManager).noquote()
                << "TCNCManager::ReadMachineStatus: axis" << axisID << CurrentExceptionText();
        }
    }

    s.InRun = StateIsInRun(s.State);
    s.InCompiling = InCompiling();
    s.InProjectFileLoad = InProjectFileLoad();
    s.InProjectFileSave = InProjectFileSave();
    s.EditorEmpty = GetActiveGCodeEditorEmpty();
    // Without a project manager, the compile and project fields keep their defaults.
    if (const TProjectManager* pm = FProjectManager.get()) {
        s.CompileMode = pm->CompileMode();
        s.CompileRuntimeState = pm->CompileRuntimeState();
        s.Compiled = pm->Compiled();
        s.ProjectFileName = pm->FileName();
        s.ProjectModified = pm->Modified();
        s.StartResumePointCount = pm->StartResumePoints().Count();
        s.HUDUserMessage = pm->HUDUserMessage();
    }
    s.ExecutionTimeMs = ExecutionTime();
    s.LastCompileErrorCode = FLastCompileErrorCode;
    s.LastCompileErrorCodeLine = FLastCompileErrorCodeLine;
    s.LastCompileErrorFileLine = FLastCompileErrorFileLine;
    s.LastCompileErrorFileName = FLastCompileErrorFileName;
    s.LastCompileErrorMessage = FLastCompileErrorMessage;

    if (FProgramSettings)
        s.UnitsMode = FProgramSettings->UnitsMode;
    s.UserControlMode = UserControlMode();
    s.ToolPathMode = ToolPathMode();
    if (FJogManager) {
        s.JogSpaceMode = FJogManager->JogSpaceMode();
        s.JogSpaceCustom = FJogManager->JogSpaceCustom();
    }
    s.Folders = MachineFolders();
    return s;
}

TMachineFolders TCNCManager::MachineFolders() const {
    // The brace order must follow the member order of TMachineFolders.
    return {FUserDataPath,     FMachinePath,    FMachineBackupPath, FMachineCustomizePath, FMachineMacrosPath,
            FMachineMediaPath, FMachineRunPath, FMachineVmPath,     FSamplesPath};
}

// Only tracks the tool change flag, with no action taken here. When Valid is false, the && skips
// the monitor call, so a missing monitor is never touched. A failure returns the state to
// undefined.
void TCNCManager::UpdateChangeToolIsRequest(bool Valid) {
    try {
        FChangeToolIsRequestState = NextToolChangeRequestState(
            FChangeToolIsRequestState, Valid, Valid && FKavroDataMonitor->ChangeToolIsRequest());
    } catch (...) {
        FChangeToolIsRequestState = flgsUndefined;
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateChangeToolIsRequest:" << CurrentExceptionText();
    }
}

void TCNCManager::UpdateJobContinueIsRequest(bool Valid, TStateMachine State) {
    try {
        bool edge = false;
        // The edge flag is set by NextRequestState. The request acts only on that edge and only
        // while idle or paused.
        FJobContinueIsRequestState = NextRequestState(
            FJobContinueIsRequestState, Valid, Valid && FKavroDataMonitor->JobContinueIsRequest(), edge);
        if (edge && (State == smIdle || State == smPause)) {
            // An open user message window answers the request itself.
            bool handled = false;
            // The handler may set handled; when it does, JobContinue is skipped.
            if (FOnJobContinueIsRequest)
                FOnJobContinueIsRequest(this, handled);
            if (!handled)
                JobContinue();
        }
    } catch (...) {
        FJobContinueIsRequestState = flgsUndefined;
        qCWarning(lcManager).noquote()
            << "TCNCManager::UpdateJobContinueIsRequest:" << CurrentExceptionText();
    }
}

void TCNCManager::UpdateJobStartIsRequest(bool Valid, TStateMachine State) {
    try {
        bool edge = false;
        // A start request acts only on its edge and only from idle.
        FJobStartIsRequestState = NextRequestState(FJobStartIsRequestState, Valid,
                                                   Valid && FKavroDataMonitor->JobStartIsRequest(), edge);
        if (edge && State == smIdle)
            JobStart();
    } catch (...) {
        FJobStartIsRequestState = flgsUndefined;
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateJobStartIsRequest:" << CurrentExceptionText();
    }
}

void TCNCManager::UpdateResumeIsRequest(bool Valid, TStateMachine State) {
    try {
        bool edge = false;
        // Resume follows block B validity, unlike the other requests, and acts on its edge only
        // from idle.
        FResumeIsRequestState = NextRequestState(FResumeIsRequestState, Valid,
                                                 Valid && FKavroDataMonitor->ResumeIsRequest(), edge);
        if (edge && State == smIdle)
            JobResume();
    } catch (...) {
        FResumeIsRequestState = flgsUndefined;
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateResumeIsRequest:" << CurrentExceptionText();
    }
}

void TCNCManager::UpdateMacroInputIsRequest(bool Valid, TStateMachine State) {
    try {
        // The number is 0 whenever block A is invalid. The tracker then sees the invalid flag
        // alongside it.
        const uint8_t number = Valid ? uint8_t(FKavroDataMonitor->MacroInputIsRequest()) : 0;
        bool changed = false;
        FMacroInputIsRequestState = NextMacroInputState(FMacroInputIsRequestState, Valid, number, changed);
        // A change that may not run is consumed all the same.
        if (changed && State == smIdle && FKavroDataMonitor->StartAllowed()) {
            // An empty file name runs nothing.
            const QString file = MacroInputFileName(number);
            if (!file.isEmpty())
                ExecuteMacro(file);
        }
    } catch (...) {
        FMacroInputIsRequestState = MacroInputNotSeen;
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateMacroInputIsRequest:" << CurrentExceptionText();
    }
}

void TCNCManager::UpdateExecutionTime(TStateMachine State) {
    try {
        // The timer is fed the state and the current monotonic time each cycle. A failure resets
        // it, so the shown job time restarts rather than keeping a broken count.
        FExecutionTime.Update(State, MonotonicMilliseconds());
    } catch (...) {
        FExecutionTime.Reset();
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateExecutionTime:" << CurrentExceptionText();
    }
}

// ---- available features ----

TAvailableFeaturesInputs TCNCManager::ReadAvailableFeaturesInputs() const {
    TAvailableFeaturesInputs in;
    const TAxisSettingValues axes = AxisSettingValues();
    // The homing-available mask is derived from the enabled mask. Homing is offered only when
    // AxesMovableState(false) holds, and jogging only when AxesMovableState(true) holds; otherwise
    // each mask is 0.
    in.AxesEnabled = AxesEnabledMask(axes, 63);
    in.AxesHomingAvailable = AxesHomingAvailableMask(axes, in.AxesEnabled);
    in.AxesHomingEnabled = AxesMovableState(false) ? in.AxesHomingAvailable : 0;
    in.AxesJogEnabled = AxesMovableState(true) ? in.AxesEnabled & 63 : 0;
    in.State = MonitorState();
    in.UserControlMode = UserControlMode();
    in.Compiling = InCompiling();
    in.ProjectFileLoadingOrSaving = InProjectFileLoad() || InProjectFileSave();
    in.JobStarting = JobStarting();
    in.EditorEmpty = GetActiveGCodeEditorEmpty();
    if (const TKavroDataMonitor* m = FKavroDataMonitor.get()) {
        in.StartAllowed = m->StartAllowed();
        in.JobExecutionState = m->JobExecutionState();
        in.JogStatus = m->JogStatus();
        in.FastOverrideIsEnabled = m->FastOverrideIsEnabled();
        in.FeedOverrideIsEnabled = m->FeedOverrideIsEnabled();
        in.SpindleOverrideIsEnabled = m->SpindleOverrideIsEnabled();
        // The laser scan needs block B and bit 8 of FeatureInfo1. For example, 0x100 shifts to 1
        // and is offered, while 0xFF shifts to 0 and is not.
        in.LaserScanOffered = m->HasValueBlockB() && ((uint32_t(m->FeatureInfo1()) >> 8) & 1);
    }
    if (const TControllerSettings* c = FControllerSettings.get()) {
        // Each controller setting is looked up by name through GetValueByNameFromAnyThread.
        auto value = [c](std::string_view Name) { return c->GetValueByNameFromAnyThread(Name); };
        in.ToolChangeType = value("ToolChangeType");
        in.FastOverrideControlMode = value("FastOverrideControlMode");
        in.FeedOverrideControlMode = value("FeedOverrideControlMode");
        in.PlasmaPowerOverrideControlMode = value("PlasmaPowerOverrideControlMode");
        in.PlasmaVoltageOverrideControlMode = value("PlasmaVoltageOverrideControlMode");
        in.SpindleOverrideControlMode = value("SpindleOverrideControlMode");
        in.XFwOverrideControlMode = value("XFwOverrideControlMode");
        in.XBwOverrideControlMode = value("XBwOverrideControlMode");
    }
    if (const TProjectManager* pm = FProjectManager.get()) {
        in.CompileRuntimeState = pm->CompileRuntimeState();
        in.StartResumePointCount = pm->StartResumePoints().Count();
        in.CanContinue = pm->CanContinue();
        in.CanResume = pm->CanResume();
    }
    return in;
}

// True only from the start write until two monitor rounds have begun after it, and only while
// connected. Example: with FJobStartRounds at 10, rounds 10 and 11 still count as starting, and
// round 12 ends the wait.
bool TCNCManager::JobStarting() const {
    // The round under way at the write may have read the board before it: only a round
    // begun after it shows the board's answer. A link that went ends the wait, since the
    // state then says so itself.
    return FJobStartPending && GetConnectionState() == cncs_Connected &&
           int32_t(FMonitorRounds - FJobStartRounds) < 2;
}

TCNCAvailableFeatures TCNCManager::GetAndUpdateAvailableFeatures() {
    TCNCAvailableFeatures features;
    try {
        TAvailableFeaturesInputs in = ReadAvailableFeaturesInputs();
        // The hook may change the inputs before they are stored and evaluated. The stored inputs
        // are therefore the changed ones.
        if (FAvailableFeaturesInputsHook)
            FAvailableFeaturesInputsHook(in);
        FAvailableFeaturesInputs = in;
        features = EvaluateAvailableFeatures(in);
        // A success clears the remembered failure, so the next failure is logged again even if its
        // text repeats an earlier one.
        FAvailableFeaturesFailure.clear();
    } catch (...) {
        // Nothing is offered until a cycle computes the set again; a failure that
        // repeats every cycle is logged once.
        features.Clear();
        const QString failure = CurrentExceptionText();
        if (failure != FAvailableFeaturesFailure)
            qCWarning(lcManager).noquote() << "TCNCManager::GetAndUpdateAvailableFeatures:" << failure;
        FAvailableFeaturesFailure = failure;
    }
    // The lock covers the compare, the store and the push to the board. The board is written only
    // when the set changes, including the change to an empty set after a failure.
    TSmartLockGuard guard(FAvailableFeaturesLock);
    if (features != FAvailableFeatures) {
        FAvailableFeatures = features;
        // Under the lock, so the stored set and the board's copy always agree.
        if (FKavroDataMonitor)
            FKavroDataMonitor->SetControlSoftwareAvailableFeaturesBits(
                ControlSoftwareAvailableFeaturesBits(features));
    }
    return features;
}

TCNCAvailableFeatures TCNCManager::AvailableFeatures() const {
    // Returns a copy taken under the same lock the cycle writes under.
    TSmartLockGuard guard(FAvailableFeaturesLock);
    return FAvailableFeatures;
}
