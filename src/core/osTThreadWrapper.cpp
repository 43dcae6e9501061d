#include "osTThreadWrapper.h"

#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "osTranslate.h"

#include <condition_variable>
#include <mutex>

struct TThreadWrapper::TRunState {
    std::mutex Lock;
    std::condition_variable EndSignal;
    bool Finished = false;
    std::exception_ptr Fatal;
    std::thread::id Id;
};

TThreadWrapper::TThreadWrapper(bool CreateSuspended) : FState(std::make_shared<TRunState>()) {
    if (!CreateSuspended)
        Start();
}

TThreadWrapper::~TThreadWrapper() {
    try {
        TerminateAndWait();
    } catch (...) {
        qCWarning(lcCore).noquote() << "TThreadWrapper::~TThreadWrapper:" << CurrentExceptionText();
        // Freed from its own body: the thread keeps running detached; its run state
        // stays alive with it.
        if (FThread.joinable())
            FThread.detach();
    }
}

void TThreadWrapper::Start() {
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (FStarted.load())
        return;
    FStarted.store(true);
    std::shared_ptr<TRunState> state = FState;
    FThread = std::thread([this, state] {
        {
            std::lock_guard<std::mutex> guard(state->Lock);
            state->Id = std::this_thread::get_id();
        }
        std::exception_ptr fatal;
        try {
            Execute();
        } catch (...) {
            qCWarning(lcCore).noquote() << "TThreadWrapper thread body:" << CurrentExceptionText();
            fatal = std::current_exception();
        }
        // From here on only the shared state is touched: the owner may free the
        // wrapper the moment Finished is seen.
        {
            std::lock_guard<std::mutex> guard(state->Lock);
            state->Fatal = fatal;
            state->Finished = true;
        }
        state->EndSignal.notify_all();
        WakeMainThreadWaiters();
    });
}

void TThreadWrapper::Execute() {
    if (MainEntryPoint)
        MainEntryPoint(this);
}

void TThreadWrapper::Terminate() {
    FTerminated.store(true);
    TerminatedSet();
}

bool TThreadWrapper::Finished() const {
    if (!FStarted.load())
        return true;
    std::lock_guard<std::mutex> guard(FState->Lock);
    return FState->Finished;
}

void TThreadWrapper::WaitFor() {
    if (!FStarted.load())
        return;
    {
        std::lock_guard<std::mutex> guard(FState->Lock);
        if (std::this_thread::get_id() == FState->Id)
            throw EException(ZTr("A thread cannot wait for its own end."));
    }
    if (IsMainThread()) {
        ServeMainThreadHandOversUntil([this] { return Finished(); });
    } else {
        std::unique_lock<std::mutex> lock(FState->Lock);
        FState->EndSignal.wait(lock, [this] { return FState->Finished; });
    }
    std::lock_guard<std::mutex> guard(FThreadLock);
    if (FThread.joinable())
        FThread.join(); // the body has returned: this only reaps the thread
}

void TThreadWrapper::TerminateAndWait() {
    Terminate();
    WaitFor();
}

bool TThreadWrapper::SynchronizeMethod(const std::function<void()>& AMethod) {
    TSmartLockGuard guard(FLock);
    FMethod = AMethod;
    struct TClear {
        std::function<void()>& M;
        ~TClear() { M = nullptr; }
    } clear{FMethod};
    // Local copies: a method that synchronizes again through this wrapper (on the main
    // thread the lock lets it in) replaces FMethod and the flag meanwhile.
    bool raised = false;
    RunOnMainThread([this, &raised] {
        FMethodHadRaisedAnException = false;
        const std::function<void()> method = FMethod;
        try {
            if (method)
                method();
        } catch (...) {
            qCWarning(lcCore).noquote() << "TThreadWrapper::SynchronizeMethod:" << CurrentExceptionText();
            raised = true;
        }
        FMethodHadRaisedAnException = raised;
    });
    return raised;
}

std::exception_ptr TThreadWrapper::FatalException() const {
    std::lock_guard<std::mutex> guard(FState->Lock);
    return FState->Fatal;
}
