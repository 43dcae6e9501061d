#include "osThreadTargetKavro.h"

#include "osClock.h"
#include "osLinkLog.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

TThreadTargetKavro::TThreadTargetKavro(bool CreateSuspended)
    : TThreadWrapper(true), FTargetKavro(std::make_unique<TTargetKavro>()) {
    MainEntryPoint = [this](TThreadWrapper*) { PollingLoop(); };
    if (!CreateSuspended)
        Start();
}

TThreadTargetKavro::~TThreadTargetKavro() {
    TerminateAndWait();
    TSmartLockGuard guard(FLock);
    FTargetKavro.reset();
}

TTargetKavro* TThreadTargetKavro::Lock() {
    // Another thread's exchange: what it changes on the board is polled at once.
    if (!OnPollingThread())
        Wake();
    FLock.Enter();
    return FTargetKavro.get();
}

void TThreadTargetKavro::Unlock() {
    FLock.Leave();
}

bool TThreadTargetKavro::KeepAliveEnabled() {
    TSmartLockGuard g(FKeepAliveLock);
    return FKeepAliveEnabled;
}
void TThreadTargetKavro::SetKeepAliveEnabled(bool Value) {
    TSmartLockGuard g(FKeepAliveLock);
    FKeepAliveEnabled = Value;
}
QString TThreadTargetKavro::KeepAliveSymbol() {
    TSmartLockGuard g(FKeepAliveLock);
    return FKeepAliveSymbol;
}
void TThreadTargetKavro::SetKeepAliveSymbol(const QString& Value) {
    TSmartLockGuard g(FKeepAliveLock);
    FKeepAliveSymbol = Value;
}
uint32_t TThreadTargetKavro::KeepAliveTime() {
    TSmartLockGuard g(FKeepAliveLock);
    return FKeepAliveTime;
}
void TThreadTargetKavro::SetKeepAliveTime(uint32_t Value) {
    TSmartLockGuard g(FKeepAliveLock);
    FKeepAliveTime = Value;
}

void TThreadTargetKavro::SetOnRefreshDataDone(TRefreshDataDoneEvent Handler) {
    TSmartLockGuard g(FHandlerLock);
    FOnRefreshDataDone = std::move(Handler);
}

void TThreadTargetKavro::CallRefreshDataDone(TConnectionState State, bool Completed) {
    TSmartLockGuard g(FHandlerLock);
    if (FOnRefreshDataDone)
        FOnRefreshDataDone(this, State, Completed);
}

void TThreadTargetKavro::Wake() {
    {
        std::lock_guard g(FWakeLock);
        ++FWakes;
    }
    FWakeCondition.notify_all();
}

void TThreadTargetKavro::TerminatedSet() {
    // Under the lock: a rest that has just seen the flag clear is already waiting.
    { std::lock_guard g(FWakeLock); }
    FWakeCondition.notify_all();
}

void TThreadTargetKavro::Rest(int64_t Deadline, int Period, uint64_t Wakes) {
    using namespace std::chrono;
    const steady_clock::time_point realEnd = steady_clock::now() + milliseconds(Period);
    std::unique_lock lock(FWakeLock);
    for (;;) {
        ++FPasses;
        if (Terminated() || FWakes.load() != Wakes)
            return;
        const int64_t left = Deadline - MonotonicMilliseconds();
        const steady_clock::time_point now = steady_clock::now();
        if (left <= 0 || now >= realEnd)
            return;
        // A manual clock moves without a signal: look at it again every millisecond.
        FWakeCondition.wait_until(lock, std::min(realEnd, now + milliseconds(IsManualClock() ? 1 : left)));
    }
}

TThreadTargetKavro::TPassPause TThreadTargetKavro::PauseAfterPass(const TPassEnd& Pass) {
    if (Pass.State == cncs_Disconnected)
        return TPassPause::Disconnected;
    // A slot time set longer than the rest keeps its own pace.
    if (Pass.Completed && Pass.RestAsked && Pass.RestTime > Pass.SlotTime && !Pass.Woken)
        return TPassPause::Rest;
    if (Pass.SlotTime > 0 && Pass.Completed)
        return TPassPause::Slot;
    // Work queued during the pass goes with the next one at once.
    if (Pass.Woken)
        return TPassPause::None;
    // The short pause lets other threads' exchanges in between ours; after a pass that
    // held the board lock for no exchange (the mode not due yet) there is nothing to let
    // in, but never twice in a row, so that a loop with nothing to read does not spin.
    if (!Pass.Exchanged && Pass.PausedBefore)
        return TPassPause::None;
    // A round after a rest, or while blocks stream, reads its symbols back to back.
    if (Pass.BackToBack && !Pass.Completed && Pass.Exchanged)
        return TPassPause::None;
    return TPassPause::Short;
}

void TThreadTargetKavro::PollingLoop() {
    FPollingThreadId = std::this_thread::get_id();
    // Named for whoever counts the program's threads (ps, the benchmarks).
    pthread_setname_np(pthread_self(), "zc-link-poll");
    const TTCPBin01& device = *FTargetKavro->KavroPC()->Device();
    bool pausedBefore = true;
    bool backToBack = false;
    int64_t cycleStart = MonotonicMilliseconds();
    int64_t nextRecovery = 0;
    uint32_t keepAliveCounter = 0;
    // A failure that repeats every pass is logged once, until a pass completes again.
    QString lastFailure;
    int64_t nextKeepAlive = MonotonicMilliseconds() + KeepAliveTime();
    while (!Terminated()) {
        ++FPasses;
        // Wakes from now on concern this pass's pause.
        const uint64_t wakes = FWakes.load();
        const uint64_t framesBefore = device.FramesWritten();
        try {
            bool connected;
            {
                TSmartLockGuard g(FLock);
                connected = FTargetKavro->Connected();
            }
            if (!connected) {
                CallRefreshDataDone(cncs_Disconnected, false);
                SleepMilliseconds(100);
                nextRecovery = 0;
                continue;
            }
            if (FConnectionErrorRecovery) {
                if (MonotonicMilliseconds() < nextRecovery) {
                    SleepMilliseconds(1);
                    continue;
                }
                bool inError;
                {
                    TSmartLockGuard g(FLock);
                    inError = FTargetKavro->Connected() && FTargetKavro->ConnectionState() == cncs_Error;
                }
                bool checkFailed = false;
                if (inError) {
                    nextRecovery = MonotonicMilliseconds() + RecoveryPeriodMs;
                    // Reported outside the board lock: the handler takes the monitor's and the
                    // transfer's locks, which their owners hold while they write to the board.
                    CallRefreshDataDone(cncs_Error, false);
                    TSmartLockGuard g(FLock);
                    if (FTargetKavro->Connected() && FTargetKavro->ConnectionState() == cncs_Error)
                        checkFailed = FTargetKavro->ConnectionCheck() != 0;
                }
                // A link that is back polls at once again, not only after the period.
                if (!checkFailed)
                    nextRecovery = 0;
                if (checkFailed)
                    continue;
            }
            const int64_t now = MonotonicMilliseconds();
            if (KeepAliveEnabled()) {
                if (now >= nextKeepAlive) {
                    nextKeepAlive = now + KeepAliveTime();
                    const QString symbol = KeepAliveSymbol();
                    TSmartLockGuard g(FLock);
                    if (FTargetKavro->Connected())
                        FTargetKavro->SetValue(jsyt_Simple, int32_t(++keepAliveCounter), {symbol});
                }
            } else {
                nextKeepAlive = now + KeepAliveTime();
            }
            TConnectionState state;
            {
                TSmartLockGuard g(FLock);
                state = FTargetKavro->ConnectionState();
            }
            bool completed = false;
            if (FRefreshDataEnabled) {
                if (FOnRefreshData)
                    FOnRefreshData(this, completed);
                CallRefreshDataDone(state, completed);
            }
            if (completed)
                lastFailure.clear();
            TPassEnd pass;
            pass.State = state;
            pass.Completed = completed;
            pass.RestAsked = FRestAsked.exchange(false);
            const bool backToBackAsked = FBackToBackAsked.exchange(false);
            pass.RestTime = FRestTime;
            pass.SlotTime = FThreadSlotTime;
            pass.Woken = FWakes.load() != wakes;
            pass.Exchanged = device.FramesWritten() != framesBefore;
            pass.PausedBefore = pausedBefore;
            pass.BackToBack = backToBack;
            const TPassPause pause = PauseAfterPass(pass);
            pausedBefore = pause != TPassPause::None;
            // Another thread's work for the board, or a round ended: back to the short
            // pauses, unless the round's handler asked for the next one at once.
            if (pass.Woken || completed)
                backToBack = completed && backToBackAsked && !pass.Woken;
            switch (pause) {
            case TPassPause::Disconnected:
                cycleStart = MonotonicMilliseconds();
                SleepMilliseconds(100);
                break;
            case TPassPause::Rest:
                Rest(cycleStart + pass.RestTime, pass.RestTime, wakes);
                cycleStart = MonotonicMilliseconds();
                backToBack = FWakes.load() == wakes;
                break;
            case TPassPause::Slot: {
                const int64_t duration = MonotonicMilliseconds() - cycleStart;
                cycleStart = MonotonicMilliseconds();
                // Clamped: a clock that was replaced while running can make the
                // duration negative or huge.
                SleepMilliseconds(std::clamp<int64_t>(pass.SlotTime - duration, 1, pass.SlotTime));
                break;
            }
            case TPassPause::Short:
            case TPassPause::None:
                if (completed)
                    cycleStart = MonotonicMilliseconds();
                if (pause == TPassPause::Short) {
                    ++FShortPauses;
                    SleepMilliseconds(1);
                }
                break;
            }
        } catch (...) {
            const QString failure = CurrentExceptionText();
            if (failure != lastFailure)
                qCWarning(lcLink).noquote() << "TThreadTargetKavro::PollingLoop:" << failure;
            lastFailure = failure;
            nextRecovery = 0;
            SleepMilliseconds(100);
        }
    }
}
