#pragma once
// The polling thread: owns the run's board connection object and the board lock,
// keeps the link alive (a connection check every 5000 ms while in error, an
// optional keep-alive counter) and calls the refresh routine once per pass.
//
// Locks: the board lock is held for every exchange with the board. The handler
// lock guards the refresh-done handler: the thread holds it for each call, and
// whoever installs or removes the handler takes it too, so that no call is in
// flight once the removal returns. Never install or remove the handler while
// holding the board lock (the handler may take the board lock itself).

#include "osTargetKavro.h"
#include "osTThreadWrapper.h"

#include <atomic>
#include <functional>

class TThreadTargetKavro;
using TRefreshDataEvent = std::function<void(TThreadTargetKavro* Sender, bool& Completed)>;
using TRefreshDataDoneEvent =
    std::function<void(void* Sender, TConnectionState ConnectionState, bool Completed)>;

class TThreadTargetKavro : public TThreadWrapper {
public:
    // While the link is in error: a connection check at once, then one every period.
    static constexpr int64_t RecoveryPeriodMs = 5000;

    explicit TThreadTargetKavro(bool CreateSuspended);
    ~TThreadTargetKavro() override;

    // Enters the board lock and answers the connection object; Unlock leaves it.
    TTargetKavro* Lock();
    void Unlock();
    TSmartCriticalSection& BoardLock() { return FLock; }
    TSmartCriticalSection& HandlerLock() { return FHandlerLock; }
    // The connection object; only to be used under the board lock.
    TTargetKavro* TargetKavro() const { return FTargetKavro.get(); }

    bool ConnectionErrorRecovery() const { return FConnectionErrorRecovery; }
    void SetConnectionErrorRecovery(bool Value) { FConnectionErrorRecovery = Value; }
    bool KeepAliveEnabled();
    void SetKeepAliveEnabled(bool Value);
    QString KeepAliveSymbol();
    void SetKeepAliveSymbol(const QString& Value);
    uint32_t KeepAliveTime();
    void SetKeepAliveTime(uint32_t Value);
    bool RefreshDataEnabled() const { return FRefreshDataEnabled; }
    void SetRefreshDataEnabled(bool Value) { FRefreshDataEnabled = Value; }
    int ThreadSlotTime() const { return FThreadSlotTime; }
    void SetThreadSlotTime(int Value) {
        if (Value >= 0)
            FThreadSlotTime = Value;
    }
    // Passes of the polling loop so far, whatever each did: lets an observer know
    // that the loop has looked at the clock again.
    uint64_t Passes() const { return FPasses.load(); }
    // Set once before the thread runs (the access does it in its constructor).
    void SetOnRefreshData(TRefreshDataEvent Handler) { FOnRefreshData = std::move(Handler); }
    // Takes the handler lock; see the top of this file.
    void SetOnRefreshDataDone(TRefreshDataDoneEvent Handler);

private:
    void PollingLoop();
    void CallRefreshDataDone(TConnectionState State, bool Completed);

    std::atomic<bool> FConnectionErrorRecovery{false};
    std::atomic<uint64_t> FPasses{0};
    bool FKeepAliveEnabled = false;
    TSmartCriticalSection FKeepAliveLock;
    QString FKeepAliveSymbol;
    uint32_t FKeepAliveTime = 0;
    TSmartCriticalSection FLock;
    TSmartCriticalSection FHandlerLock;
    TRefreshDataEvent FOnRefreshData;
    TRefreshDataDoneEvent FOnRefreshDataDone;
    std::atomic<bool> FRefreshDataEnabled{false};
    std::unique_ptr<TTargetKavro> FTargetKavro;
    std::atomic<int> FThreadSlotTime{0};
};
