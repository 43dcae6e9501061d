#include "osMainThread.h"

#include "osExceptionUtils.h"
#include "osTranslate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Dynamic initialisation runs before main(), on the process's first thread.
const std::thread::id gFirstThread = std::this_thread::get_id();

// One call waiting for the main thread. The caller keeps fn alive while it waits.
struct THandOver {
    const std::function<void()>* Fn = nullptr;
    std::exception_ptr Error;
    bool Done = false;
    std::mutex Lock;
    std::condition_variable DoneSignal;
};

std::mutex gLock; // guards everything below but gRunningDepth
std::condition_variable gMainWake;
std::deque<std::shared_ptr<THandOver>> gQueue;
uint64_t gWakeCount = 0;
bool gPostRoutineAdded = false;
// Set while the application object is being destroyed; cleared once it is gone.
bool gAppClosing = false;
// Turns of the event loop that workers waited for, and whether one is asked for.
uint64_t gTurnsDone = 0;
bool gTurnAsked = false;
std::condition_variable gTurnSignal;
// Main thread: the timer that ends an asked-for turn.
QPointer<QTimer> gTurnTimer;

// Main thread only: how many handed-over calls are running on its stack.
int gRunningDepth = 0;

void Complete(THandOver& call, std::exception_ptr error) {
    {
        std::lock_guard<std::mutex> guard(call.Lock);
        call.Error = std::move(error);
        call.Done = true;
    }
    call.DoneSignal.notify_all();
}

std::exception_ptr NotServedError() {
    return std::make_exception_ptr(EException(
        ZTr("The call could not be handed over to the main thread: the application is not running.")));
}

// Runs from the destructor of the application object: nobody will drain the queue
// any more, so the callers waiting in it are failed instead of left hanging.
void OnApplicationGone() {
    std::deque<std::shared_ptr<THandOver>> orphans;
    {
        std::lock_guard<std::mutex> guard(gLock);
        gPostRoutineAdded = false;
        gAppClosing = true;
        orphans.swap(gQueue);
    }
    gTurnSignal.notify_all();
    if (orphans.empty())
        return;
    std::exception_ptr error = NotServedError();
    for (auto& call : orphans)
        Complete(*call, error);
}

// Ends the turn workers wait for (the caller holds gLock).
void EndTurnLocked() {
    if (!gTurnAsked)
        return;
    gTurnAsked = false;
    ++gTurnsDone;
    gTurnSignal.notify_all();
}

// Main thread: a timer of no delay ends the turn, so it runs when the event loop serves
// its timers, after the events already waiting.
void StartTurnTimer() {
    if (!gTurnTimer) {
        gTurnTimer = new QTimer(QCoreApplication::instance());
        gTurnTimer->setSingleShot(true);
        gTurnTimer->setInterval(0);
        QObject::connect(gTurnTimer, &QTimer::timeout, [] {
            std::lock_guard<std::mutex> guard(gLock);
            EndTurnLocked();
        });
    }
    gTurnTimer->start();
}

bool ServeOne() {
    std::shared_ptr<THandOver> call;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (gQueue.empty())
            return false;
        call = gQueue.front();
        gQueue.pop_front();
    }
    std::exception_ptr error;
    ++gRunningDepth;
    try {
        (*call->Fn)();
    } catch (...) {
        error = std::current_exception();
    }
    --gRunningDepth;
    Complete(*call, std::move(error));
    return true;
}

// The event loop's wake-up. While a handed-over call runs (a modal dialog runs its
// own event loop), further calls wait for it to end: dialogs of several workers come
// one after another. Waits of the main thread serve explicitly and are not held back.
void ServeFromEventLoop() {
    if (gRunningDepth > 0)
        return;
    ServeMainThreadHandOvers();
}

} // namespace

bool IsMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == gFirstThread;
}

void RunOnMainThread(const std::function<void()>& fn) {
    if (IsMainThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<THandOver>();
    call->Fn = &fn;
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(gLock);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            gAppClosing = false; // the old application object is gone for good
        } else if (!gAppClosing) {
            if (!gPostRoutineAdded) {
                qAddPostRoutine(&OnApplicationGone);
                gPostRoutineAdded = true;
            }
            gQueue.push_back(call);
            ++gWakeCount;
            // Posting under gLock: OnApplicationGone takes it before the object dies.
            QMetaObject::invokeMethod(
                app, [] { ServeFromEventLoop(); }, Qt::QueuedConnection);
            queued = true;
        }
    }
    if (!queued)
        std::rethrow_exception(NotServedError());
    gMainWake.notify_all();

    std::unique_lock<std::mutex> lock(call->Lock);
    call->DoneSignal.wait(lock, [&] { return call->Done; });
    if (call->Error)
        std::rethrow_exception(call->Error);
}

bool ServingMainThreadHandOver() {
    return IsMainThread() && gRunningDepth > 0;
}

int ServeMainThreadHandOvers() {
    if (!IsMainThread())
        return 0;
    int count = 0;
    while (ServeOne())
        ++count;
    return count;
}

void ServeMainThreadHandOversUntil(const std::function<bool()>& done) {
    const bool onMain = IsMainThread();
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(gLock);
            seen = gWakeCount;
        }
        if (onMain) {
            ServeMainThreadHandOvers();
            // The event loop cannot turn during this wait: a worker waiting for a turn goes on.
            std::lock_guard<std::mutex> guard(gLock);
            EndTurnLocked();
        }
        if (done())
            return;
        std::unique_lock<std::mutex> lock(gLock);
        // The short slice only covers conditions that change without a wake-up.
        gMainWake.wait_for(lock, std::chrono::milliseconds(5),
                           [&] { return gWakeCount != seen || (onMain && (!gQueue.empty() || gTurnAsked)); });
    }
}

int PendingMainThreadHandOvers() {
    std::lock_guard<std::mutex> guard(gLock);
    return int(gQueue.size());
}

void WakeMainThreadWaiters() {
    {
        std::lock_guard<std::mutex> guard(gLock);
        ++gWakeCount;
    }
    gMainWake.notify_all();
}

void AwaitMainThreadTurn() {
    if (IsMainThread())
        return;
    std::unique_lock<std::mutex> lock(gLock);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || gAppClosing)
        return;
    const uint64_t turn = gTurnsDone + 1;
    if (!gTurnAsked) {
        gTurnAsked = true;
        // Posting under gLock: OnApplicationGone takes it before the object dies.
        QMetaObject::invokeMethod(app, &StartTurnTimer, Qt::QueuedConnection);
    }
    gMainWake.notify_all();
    gTurnSignal.wait(lock, [&] { return gTurnsDone >= turn || gAppClosing; });
}
