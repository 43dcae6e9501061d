/*
 * Stores the program's samples as 32-bit integers and plays them back by a timer tick that moves
 * FDataIndex toward a target sample worked out from the monotonic time since FStartTime, scaled by
 * FSpeedFactor. Add converts each sample and appends it under FDataLock, marking its line in a bit
 * set; Clear and TakeSamples empty the store or swap it with another manager's. The Program...
 * commands move FState between Idle, Run and Pause, and set FStepStartIndex, FStepStopIndex and
 * FStepState for Tick to read. Each sample shown goes through DoSimulatorUpdate, and because its
 * handlers may pause or stop the playback, Tick checks the state after each one.
 */
#include "osCNCSimulatorManager.h"

#include "osClock.h"
#include "osProgramsLog.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A converted value must be finite and fit 32 bits: converting anything else to an
// integer is undefined.
bool FitsInt32(double Converted, int32_t& Out) {
    // Callers pass a value that is already a whole number, so each one inside these two exact
    // bounds converts without loss, and NaN or infinity is refused before any conversion.
    if (!std::isfinite(Converted) || Converted < -2147483648.0 || Converted > 2147483647.0)
        return false;
    Out = int32_t(Converted);
    return true;
}

// Rounds toward zero: -2.7 gives -2, and 2147483647.9 gives 2147483647, which still fits.
bool Truncated(double Value, int32_t& Out) {
    return FitsInt32(std::trunc(Value), Out);
}

// Ties to even, as the FPU rounds by default and as nearbyint does, without its library
// call (fourteen values a sample): below 2^52 adding 2^52 leaves no fraction, so the sum is
// rounded to the integer, and taking 2^52 away again is exact. Anything larger is an
// integer already; NaN stays NaN.
double RoundTiesToEven(double Value) {
    constexpr double Big = 4503599627370496.0; // 2^52
    const double magnitude = std::fabs(Value);
    if (!(magnitude < Big))
        return Value;
    // Example: 2.5 + 2^52 lies halfway between two doubles and rounds to the even one, so 2.5
    // gives 2 and 3.5 gives 4; copysign restores the sign, so -2.5 gives -2 and -0.4 gives -0.0.
    return std::copysign((magnitude + Big) - Big, Value);
}

// 1.5 gives 2, 2.5 gives 2, -3.5 gives -4; a result outside 32 bits is refused.
bool Rounded(double Value, int32_t& Out) {
    return FitsInt32(RoundTiesToEven(Value), Out);
}

} // namespace

// The timeout lambda captures this, so the timer must not outlive the manager; the destructor
// destroys it explicitly.
TCNCSimulatorManager::TCNCSimulatorManager(int64_t ChunkBytes,
                                           TCNCSimulatorSampleStore::TChunkAllocator Allocator)
    : FData(ChunkBytes, std::move(Allocator)), FUpdateTimer(std::make_unique<QTimer>()) {
    FUpdateTimer->setTimerType(Qt::PreciseTimer);
    FUpdateTimer->setInterval(UpdateTimerInterval);
    QObject::connect(FUpdateTimer.get(), &QTimer::timeout, [this] { UpdateTimerTick(); });
}

// The handlers are dropped before the timer is destroyed.
TCNCSimulatorManager::~TCNCSimulatorManager() {
    FOnSimulatorAddBegin = nullptr;
    FOnSimulatorAddEnd = nullptr;
    FOnSimulatorUpdate = nullptr;
    FOnSimulatorUpdatePositions = nullptr;
    // A stop posted from another thread dies with its timer.
    FUpdateTimer.reset();
}

bool TCNCSimulatorManager::Add(int32_t Line, int32_t ToolId, int32_t ToolOffsetX, int32_t ToolOffsetY,
                               int32_t ToolOffsetZ, int32_t OriginId, const TCNCAxesData& JointsPosition,
                               const TCNCAxesData& JointsOffset, const TCNCAxesData& JointsVelocity,
                               const TCNCAxesData& JointsAcceleration, const TCNCCartesianData& TCPPosition,
                               double TCPVelocity, double ProgrammedFeed) {
    // Disabled stores keep nothing and convert nothing; an empty or filled store accepts the
    // sample.
    const TCNCSimulatorDataStatus status = DataStatus();
    if (status == cses_DisabledByOption || status == cses_DisabledByCompiler)
        return false;
    try {
        TCNCSimulatorAxesInfo info;
        info.Line() = Line;
        info.ToolId() = ToolId;
        info.ToolOffsetX() = ToolOffsetX;
        info.ToolOffsetY() = ToolOffsetY;
        info.ToolOffsetZ() = ToolOffsetZ;
        info.OriginId() = OriginId;
        bool ok = true;
        // The && chain stops at the first failing conversion; the partly filled info is then
        // discarded, so nothing is stored.
        for (int axis = 0; axis < 6; ++axis) {
            ok = ok && Truncated(JointsPosition.Data[size_t(axis)], info.JointPosition(axis));
            ok = ok && Truncated(JointsOffset.Data[size_t(axis)], info.JointOffset(axis));
            ok = ok && Rounded(JointsVelocity.Data[size_t(axis)], info.JointVelocity(axis));
            ok = ok && Rounded(JointsAcceleration.Data[size_t(axis)], info.JointsAcceleration(axis));
        }
        ok = ok && Truncated(TCPPosition.X(), info.TCPPositionX()) &&
             Truncated(TCPPosition.Y(), info.TCPPositionY()) &&
             Truncated(TCPPosition.Z(), info.TCPPositionZ()) && Rounded(TCPVelocity, info.TCPVelocity()) &&
             Rounded(ProgrammedFeed, info.ProgrammedFeed());
        if (!ok) {
            qCWarning(lcPrograms) << "Simulator sample of line" << Line
                                  << "refused: a value is not finite or "
                                  << "does not fit 32 bits";
            return false;
        }
        // The lock covers only the store and the line set; the conversions above run without it.
        TSmartLockGuard guard(FDataLock);
        if (!FData.Add(info)) {
            qCWarning(lcPrograms) << "Simulator sample" << FData.Count()
                                  << "refused: no memory for a chunk of" << FData.ChunkBytes() << "bytes";
            return false;
        }
        // The atomic copy lets HasData, Tick and the monitor read the count without taking the
        // lock.
        FDataCount = FData.Count();
        if (Line != FHasLineSimulationInfoCache) {
            // The line set is indexed from line 0: a negative line stays unmarked.
            if (Line >= 0)
                FHasLineSimulationInfo.SetBit(Line, true);
            FHasLineSimulationInfoCache = Line;
        }
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "Simulator sample of line" << Line << "failed:" << CurrentExceptionText();
        return false;
    }
}

void TCNCSimulatorManager::AddBegin() {
    if (FOnSimulatorAddBegin)
        FOnSimulatorAddBegin(this);
}

void TCNCSimulatorManager::AddEnd() {
    if (FOnSimulatorAddEnd)
        FOnSimulatorAddEnd(this);
}

// ProgramStop runs first so the timer is stopped before the samples go; the atomics are reset
// outside the lock.
void TCNCSimulatorManager::Clear() {
    ProgramStop();
    {
        TSmartLockGuard guard(FDataLock);
        FData.Clear();
        FDataCount = 0;
        FHasLineSimulationInfo.Clear();
        FHasLineSimulationInfoCache = -1;
    }
    FDataIndex = 0;
    FDisabledByCompilator = false;
    FStartTime = 0;
    FState = csst_Idle;
    FStepStartIndex = 0;
    FStepStopIndex = 0;
    FStepState = csss_None;
}

// AddBegin fires before Clear, so a listener sees the begin before the old samples vanish. The
// swap hands this manager's now empty store to From, and From.Clear then resets From's playback
// state. From's lock is taken before this one's.
void TCNCSimulatorManager::TakeSamples(TCNCSimulatorManager& From) {
    AddBegin();
    Clear();
    {
        TSmartLockGuard from(From.FDataLock);
        TSmartLockGuard guard(FDataLock);
        std::swap(FData, From.FData);
        std::swap(FHasLineSimulationInfo, From.FHasLineSimulationInfo);
        std::swap(FHasLineSimulationInfoCache, From.FHasLineSimulationInfoCache);
        FDataCount = FData.Count();
        From.FDataCount = From.FData.Count();
    }
    From.Clear();
    AddEnd();
}

TCNCSimulatorAxesInfo TCNCSimulatorManager::GetAxesInfoFromIndex(int64_t Index) const {
    TCNCSimulatorAxesInfo info;
    TSmartLockGuard guard(FDataLock);
    FData.Read(Index, info);
    return info;
}

// The option switch takes precedence over the compiler's refusal, which takes precedence over the
// data check.
TCNCSimulatorDataStatus TCNCSimulatorManager::DataStatus() const {
    if (FDisabledByOption)
        return cses_DisabledByOption;
    if (FDisabledByCompilator)
        return cses_DisabledByCompiler;
    return HasData() ? cses_HasData : cses_Empty;
}

// Only Add sets bits, and only for lines of 0 or more.
bool TCNCSimulatorManager::HasLineSimlationInfo(int32_t Line) const {
    TSmartLockGuard guard(FDataLock);
    return FHasLineSimulationInfo.GetBit(Line);
}

int64_t TCNCSimulatorManager::Size() const {
    TSmartLockGuard guard(FDataLock);
    return FData.Size();
}

// An unchanged size skips the resize; a failed resize is only logged and the store keeps its size.
void TCNCSimulatorManager::SetSize(int64_t Bytes) {
    TSmartLockGuard guard(FDataLock);
    if (Bytes != FData.Size() && !FData.SetSize(Bytes))
        qCWarning(lcPrograms) << "Simulator store not resized to" << Bytes << "bytes";
}

int64_t TCNCSimulatorManager::BytesAllocated() const {
    TSmartLockGuard guard(FDataLock);
    return FData.BytesAllocated();
}

bool TCNCSimulatorManager::CanProgramContinue() const {
    return HasData() && State() == csst_Pause;
}

bool TCNCSimulatorManager::CanProgramPause() const {
    return HasData() && State() == csst_Run;
}

bool TCNCSimulatorManager::CanProgramStart() const {
    return HasData() && State() == csst_Idle;
}

// FDataIndex above 0 matches FindPrevLineStart, which returns -1 at sample 0.
bool TCNCSimulatorManager::CanProgramStepBackward() const {
    return HasData() && State() == csst_Pause && FDataIndex > 0;
}

bool TCNCSimulatorManager::CanProgramStepForward() const {
    const TCNCSimulatorState s = State();
    return HasData() && (s == csst_Idle || s == csst_Pause);
}

bool TCNCSimulatorManager::CanProgramStop() const {
    const TCNCSimulatorState s = State();
    return HasData() && (s == csst_Run || s == csst_Pause);
}

void TCNCSimulatorManager::StartTimer() {
    FUpdateTimer->start();
}

void TCNCSimulatorManager::StopTimer() {
    // On the timer's own thread the stop is immediate; otherwise it is posted to the timer's
    // thread and checks the state when it runs.
    if (FUpdateTimer->thread() == QThread::currentThread()) {
        FUpdateTimer->stop();
        return;
    }
    // A timer stops only on its own thread. The state has changed already; a playback
    // started again before this runs keeps its timer.
    QTimer* timer = FUpdateTimer.get();
    QMetaObject::invokeMethod(
        timer,
        [this, timer] {
            if (State() != csst_Run)
                timer->stop();
        },
        Qt::QueuedConnection);
}

// Example: at sample 250 (1000 ms of machine time) with factor 2, the start lies 500 ms back, so
// Tick computes 500 * 2 / 4 = 250 and resumes at the current sample.
void TCNCSimulatorManager::RebaseClock() {
    FStartTime = MonotonicMilliseconds() - int64_t(double(FDataIndex * SampleMilliseconds) / FSpeedFactor);
}

// Playback restarts from sample 0 with the clock at now, so the first target is 0.
void TCNCSimulatorManager::ProgramStart() {
    if (State() != csst_Idle)
        return;
    FDataIndex = 0;
    FState = csst_Run;
    StartTimer();
    FStepState = csss_None;
    FStartTime = MonotonicMilliseconds();
}

void TCNCSimulatorManager::ProgramPause() {
    if (State() != csst_Run)
        return;
    StopTimer();
    FStepState = csss_None;
    FState = csst_Pause;
}

// Rebasing keeps the time spent paused from making the playback jump ahead.
void TCNCSimulatorManager::ProgramContinue() {
    if (State() != csst_Pause)
        return;
    RebaseClock();
    StartTimer();
    FStepState = csss_None;
    FState = csst_Run;
}

// The index returns to 0, but no update is sent, so the screens keep the last sample shown.
void TCNCSimulatorManager::ProgramStop() {
    const TCNCSimulatorState s = State();
    if (s != csst_Run && s != csst_Pause)
        return;
    FStepState = csss_None;
    FState = csst_Idle;
    FDataIndex = 0;
    StopTimer();
}

// The clock is rebased so Tick starts from the current sample and moves forward until
// StepForwardDone reaches FStepStopIndex.
void TCNCSimulatorManager::ProgramStepForward() {
    const TCNCSimulatorState s = State();
    if (s != csst_Idle && s != csst_Pause)
        return;
    const int64_t stop = FindNextLineStart(FDataIndex);
    if (stop == -1)
        return;
    FStepStartIndex = FDataIndex.load();
    FStepStopIndex = stop;
    FStepState = csss_Forward;
    RebaseClock();
    StartTimer();
    FState = csst_Run;
}

// The clock starts at now, not rebased, because the backward branch of Tick counts samples back
// from FStepStartIndex.
void TCNCSimulatorManager::ProgramStepBackward() {
    if (State() != csst_Pause)
        return;
    const int64_t stop = FindPrevLineStart(FDataIndex);
    if (stop == -1)
        return;
    FStepStartIndex = FDataIndex.load();
    FStepStopIndex = stop;
    FStepState = csss_Backward;
    FStartTime = MonotonicMilliseconds();
    StartTimer();
    FState = csst_Run;
}

void TCNCSimulatorManager::ProgramPlaceAndPauseToLine(int32_t Line) {
    std::vector<int64_t> matches;
    {
        TSmartLockGuard guard(FDataLock);
        const int64_t count = FData.Count();
        for (int64_t i = 0; i < count; ++i)
            if (FData.Line(i) == Line)
                matches.push_back(i);
    }
    // Every sample of the line is shown in turn; the last one stays.
    for (int64_t index : matches) {
        StopTimer();
        FStepState = csss_None;
        FState = csst_Pause;
        FDataIndex = index;
        DoSimulatorUpdate();
    }
}

// Sample 2500 gives 10000 ms.
uint32_t TCNCSimulatorManager::CurrentTime() const {
    return uint32_t(FDataIndex * SampleMilliseconds);
}

void TCNCSimulatorManager::SetCurrentTime(uint32_t Milliseconds) {
    const TCNCSimulatorState s = State();
    if (s != csst_Idle && s != csst_Pause)
        return;
    // 1003 ms gives sample 250; a sample beyond the store, or the current one, is ignored.
    const int64_t index = int64_t(Milliseconds) / SampleMilliseconds;
    if (index >= FDataCount || index == FDataIndex)
        return;
    FStepState = csss_None;
    FDataIndex = index;
    // Sample 0 counts as not started, so it returns to Idle; any other sample pauses there.
    FState = index == 0 ? csst_Idle : csst_Pause;
    DoSimulatorUpdate();
}

// 50 gives 6.0, -50 gives 1/6, 100 gives 11 and -100 gives 1/11.
double TCNCSimulatorManager::CalcSpeedFactor(int32_t Value) {
    if (Value > 0)
        return 1.0 + Value / 10.0;
    if (Value < 0)
        return 1.0 / (1.0 + -Value / 10.0);
    return 1.0;
}

// Out-of-range and unchanged values are ignored; the new factor applies in every state.
void TCNCSimulatorManager::SetSpeedTrack(int32_t Value) {
    if (Value == FSpeedTrack || Value < -100 || Value > 100)
        return;
    FSpeedTrack = Value;
    FSpeedFactor = CalcSpeedFactor(Value);
    // Playback goes on from the current sample at the new speed.
    if (FStepState == csss_Backward) {
        FStepStartIndex = FDataIndex.load();
        FStartTime = MonotonicMilliseconds();
    } else {
        RebaseClock();
    }
}

// With lines [5,5,5,6,6], index 0 gives 3. Index 3 or 4 gives 4: the walk never passes the last
// sample, even when that sample is on the same line.
int64_t TCNCSimulatorManager::FindNextLineStart(int64_t Index) const {
    TSmartLockGuard guard(FDataLock);
    const int64_t count = FData.Count();
    if (count == 0 || Index < 0 || Index >= count)
        return -1;
    const int32_t line = FData.Line(Index);
    int64_t i = Index + 1;
    while (i < count - 1 && FData.Line(i) == line)
        ++i;
    return std::min(i, count - 1);
}

int64_t TCNCSimulatorManager::FindPrevLineStart(int64_t Index) const {
    TSmartLockGuard guard(FDataLock);
    const int64_t count = FData.Count();
    // Nothing lies before the first sample: a step back from it would never end.
    if (count == 0 || Index <= 0 || Index >= count)
        return -1;
    // Samples 0 and 1 are never looked at: reaching 1 inside the current line gives 1,
    // inside the line before it 0.
    int64_t i = Index;
    const int32_t current = FData.Line(i);
    while (i > 1 && FData.Line(i) == current)
        --i;
    if (i == 1)
        return 1;
    const int32_t previous = FData.Line(i);
    while (i > 1 && FData.Line(i) == previous)
        --i;
    if (i == 1)
        return 0;
    return i + 1;
}

// The positions handler reads the sample through GetAxesInfoFromIndex, which takes the lock.
void TCNCSimulatorManager::DoSimulatorUpdate() {
    if (FOnSimulatorUpdate)
        FOnSimulatorUpdate(this, FDataIndex);
    if (FOnSimulatorUpdatePositions)
        FOnSimulatorUpdatePositions(this, GetAxesInfoFromIndex(FDataIndex));
}

bool TCNCSimulatorManager::UpdateTimerActive() const {
    return FUpdateTimer->isActive();
}

// An exception from Tick or a handler stops the playback instead of leaving the timer's slot.
void TCNCSimulatorManager::UpdateTimerTick() {
    try {
        Tick();
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "Simulator playback stopped:" << CurrentExceptionText();
        ProgramStop();
    }
}

// The index is clamped to the step's end; at the last sample the playback stops, and ProgramStop
// sets the index back to 0.
bool TCNCSimulatorManager::StepForwardDone() {
    if (FDataIndex < FStepStopIndex)
        return false;
    FDataIndex = FStepStopIndex.load();
    if (FDataIndex == FDataCount - 1)
        ProgramStop();
    else
        ProgramPause();
    return true;
}

void TCNCSimulatorManager::Tick() {
    // A timer whose stop is still on its way, or a handler that paused or stopped the
    // playback, ends the tick.
    if (State() != csst_Run) {
        StopTimer();
        return;
    }
    // The count is read once, so one tick works against one store size.
    const int64_t count = FDataCount;
    if (FDataIndex < 0 || FDataIndex >= count) {
        ProgramStop();
        return;
    }
    const int64_t elapsed = MonotonicMilliseconds() - FStartTime;
    // Example: 100 ms elapsed at factor 1 gives sample 25; at factor 6 it gives 150.
    const int64_t target = int64_t(double(elapsed) * FSpeedFactor / double(SampleMilliseconds));
    const bool forward = FStepState == csss_Forward;

    if (FStepState == csss_Backward) {
        // Example: start 300 and target 25 give 275; every sample down to it is shown unless the
        // step's end comes first.
        const int64_t bound = std::max<int64_t>(0, FStepStartIndex - target);
        while (FDataIndex > bound) {
            // Reaching sample 0 ends the playback in Idle rather than showing sample 0 paused.
            if (--FDataIndex == 0) {
                ProgramStop();
                return;
            }
            DoSimulatorUpdate();
            if (State() != csst_Run)
                return;
            if (FDataIndex <= FStepStopIndex) {
                FDataIndex = FStepStopIndex.load();
                // A step that ends at sample 1, the earliest stop FindPrevLineStart gives, stops
                // the playback instead of pausing.
                if (FDataIndex == 1)
                    ProgramStop();
                else
                    ProgramPause();
                return;
            }
        }
        return;
    }

    // Free run or forward step: every sample up to the target is shown, none skipped.
    if (FDataIndex >= target)
        return;
    // The loop below increments before showing, so sample 0 would never be shown without this; a
    // step whose end is 0 finishes here.
    if (FDataIndex == 0) {
        DoSimulatorUpdate();
        if (State() != csst_Run || (forward && StepForwardDone()))
            return;
    }
    while (FDataIndex < target) {
        // Passing the last sample ends the playback.
        if (++FDataIndex >= count) {
            ProgramStop();
            return;
        }
        DoSimulatorUpdate();
        if (State() != csst_Run || (forward && StepForwardDone()))
            return;
    }
}

// The Program... methods check the state themselves, so a command the state does not allow does
// nothing.
void RunSimulatorCommand(TCNCSimulatorManager& Simulator, TSimulatorCommand Command) {
    switch (Command) {
    case TSimulatorCommand::Start:
        Simulator.ProgramStart();
        break;
    case TSimulatorCommand::Pause:
        Simulator.ProgramPause();
        break;
    case TSimulatorCommand::Stop:
        Simulator.ProgramStop();
        break;
    case TSimulatorCommand::Continue:
        Simulator.ProgramContinue();
        break;
    case TSimulatorCommand::StepBackward:
        Simulator.ProgramStepBackward();
        break;
    case TSimulatorCommand::StepForward:
        Simulator.ProgramStepForward();
        break;
    }
}
