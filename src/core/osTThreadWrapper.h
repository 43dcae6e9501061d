#pragma once
// The worker thread of the program: a thread whose body is, as a rule, a method of the
// object that owns it (MainEntryPoint); subclasses may override Execute instead.

#include "osSysUtils.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TThreadWrapper;

// The body of a worker: called once on the new thread with the wrapper itself.
using TThreadMainEntryPoint = std::function<void(TThreadWrapper* AThread)>;

class TThreadWrapper {
public:
    // CreateSuspended false starts the thread at once. A subclass that overrides
    // Execute must pass true and call Start at the end of its own constructor, since
    // the new thread would otherwise run before the subclass is built.
    explicit TThreadWrapper(bool CreateSuspended);
    // Terminates and waits for the body to return (serving hand-overs to the main
    // thread meanwhile when called there). A subclass that overrides Execute or
    // TerminatedSet must call TerminateAndWait in its own destructor.
    virtual ~TThreadWrapper();

    TThreadWrapper(const TThreadWrapper&) = delete;
    TThreadWrapper& operator=(const TThreadWrapper&) = delete;

    // Set before Start; read once by the new thread.
    TThreadMainEntryPoint MainEntryPoint;

    // Starts a suspended thread; does nothing when it was started already.
    void Start();
    // Asks the body to stop: sets Terminated, then calls TerminatedSet.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // True once the body has returned (or the thread was never started).
    bool Finished() const;
    bool Started() const { return FStarted.load(); }
    // Waits until the body has returned. On the main thread the wait keeps serving
    // hand-overs, so a body that waits for the main thread still gets its answer.
    // Raises EException when called from the wrapper's own thread.
    void WaitFor();
    void TerminateAndWait();

    // Runs AMethod on the main thread and waits. Answers true when AMethod raised (its
    // exception does not reach the caller), false when it returned normally. Direct on
    // the main thread. Raises EException only when the main thread cannot be reached
    // (the application object is gone). Concurrent callers are served one at a time.
    bool SynchronizeMethod(const std::function<void()>& AMethod);

    // The exception that escaped the body, if any; it never leaves the thread.
    std::exception_ptr FatalException() const;

protected:
    // The thread's body: calls MainEntryPoint with this wrapper when it is set.
    virtual void Execute();
    // Called by Terminate after the flag is set: a body that waits on events of its
    // own signals them here.
    virtual void TerminatedSet() {}

private:
    struct TRunState; // shared with the running thread, which may outlive a detach

    TSmartCriticalSection FLock;
    std::function<void()> FMethod;
    bool FMethodHadRaisedAnException = false;

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    // Start and the final join only; never held while waiting for the main thread.
    std::mutex FThreadLock;
    std::shared_ptr<TRunState> FState;
    std::thread FThread;
};
