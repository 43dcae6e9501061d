#pragma once
// The polling thread: owns the run's board connection object and the board lock,
// keeps the link alive (a connection check every 5000 ms while in error, an
// optional keep-alive counter) and calls the refresh routine once per pass.
//
// Rest: while the board is at rest the refresh-done handler says so after each
// completed round (RestAfterThisRound), and the next round starts only a rest period
// after the last one began, instead of at once. The passes of a round that follows a
// rest go back to back: the rest has just let every other thread's exchange in, and a
// wake (below) brings the short pauses back. Whoever queues work for the board
// (a command, a transfer, a jog, a wait for fresh values) calls Wake: a rest in
// progress ends at once, and a rest asked for by a round that began before the wake
// is not taken.
//
// Streaming: a program block goes to the board once per completed round. After a round
// whose handler sent one, the board may ask for the next at once, so the handler asks
// for the next round's passes to go back to back (BackToBackNextRound); the pause after
// that round still lets the other threads in, and a wake brings the short pauses back
// as after a rest. A board that asks for nothing puts the rounds back at their pace.
//
// Locks: the board lock is held for every exchange with the board. The handler
// lock guards the refresh-done handler: the thread holds it for each call, and
// whoever installs or removes the handler takes it too, so that no call is in
// flight once the removal returns. Never install or remove the handler while
// holding the board lock (the handler may take the board lock itself).

#include "osTargetKavro.h"
#include "osTThreadWrapper.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TThreadTargetKavro;
using TRefreshDataEvent = std::function<void(TThreadTargetKavro* Sender, bool& Completed)>;
using TRefreshDataDoneEvent =
    std::function<void(void* Sender, TConnectionState ConnectionState, bool Completed)>;

class TThreadTargetKavro : public TThreadWrapper {
public:
    // While the link is in error: a connection check at once, then one every period.
    static constexpr int64_t RecoveryPeriodMs = 5000;

    // How a pass of the polling loop ended, and the pause that follows it.
    struct TPassEnd {
        TConnectionState State = cncs_Connected;
        bool Completed = false; // the pass ended a round
        bool RestAsked = false; // the refresh-done handler found the board at rest
        int RestTime = 0;
        int SlotTime = 0;
        bool Woken = false;        // work for the board was queued during the pass
        bool Exchanged = false;    // the pass wrote to the board
        bool PausedBefore = false; // the pass before took a pause
        bool BackToBack = false;   // the round reads back to back: it follows a rest that
                                   // no wake ended, or its handler asked for it
    };
    enum class TPassPause {
        None,         // the next pass goes at once
        Short,        // 1 ms
        Slot,         // what is left of the slot time
        Rest,         // until the rest period since the round began is over, or a wake
        Disconnected, // 100 ms
    };
    static TPassPause PauseAfterPass(const TPassEnd& Pass);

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
    // The period of a polling round while the board is at rest, in ms of the program
    // clock (and never longer on the real one, so that a stopped test clock does not
    // stop the polling); 0 never rests.
    int RestTime() const { return FRestTime; }
    void SetRestTime(int Value) {
        if (Value >= 0)
            FRestTime = Value;
    }
    // From the refresh-done handler of a completed round: the board is at rest.
    void RestAfterThisRound() { FRestAsked = true; }
    // From the refresh-done handler of a completed round: the board waits for the
    // next round's work (see the top of this file).
    void BackToBackNextRound() { FBackToBackAsked = true; }
    // Work for the board was queued: see the top of this file. Any thread; cheap.
    void Wake();
    bool OnPollingThread() const { return std::this_thread::get_id() == FPollingThreadId.load(); }
    // Passes of the polling loop so far, whatever each did (a look at the clock during
    // a rest counts as one): lets an observer know that the loop has looked at the
    // clock again.
    uint64_t Passes() const { return FPasses.load(); }
    // Short pauses after a pass so far: how often the loop let the other threads in.
    uint64_t ShortPauses() const { return FShortPauses.load(); }
    // Set once before the thread runs (the access does it in its constructor).
    void SetOnRefreshData(TRefreshDataEvent Handler) { FOnRefreshData = std::move(Handler); }
    // Takes the handler lock; see the top of this file.
    void SetOnRefreshDataDone(TRefreshDataDoneEvent Handler);

protected:
    void TerminatedSet() override;

private:
    void PollingLoop();
    // Waits until the program clock reaches Deadline (at most Period ms of real time),
    // a wake after Wakes, or the end of the thread.
    void Rest(int64_t Deadline, int Period, uint64_t Wakes);
    void CallRefreshDataDone(TConnectionState State, bool Completed);

    std::atomic<bool> FConnectionErrorRecovery{false};
    std::atomic<uint64_t> FPasses{0};
    std::atomic<uint64_t> FShortPauses{0};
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
    std::atomic<int> FRestTime{0};
    std::atomic<bool> FRestAsked{false};
    std::atomic<bool> FBackToBackAsked{false};
    std::atomic<std::thread::id> FPollingThreadId{};
    std::mutex FWakeLock;
    std::condition_variable FWakeCondition;
    std::atomic<uint64_t> FWakes{0};
};
