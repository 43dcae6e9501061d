// Main-thread hand-over and the worker thread wrapper.

#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "osTThreadWrapper.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kPatienceMs = 60000; // only a safety net against a hang, never a measure

TEST(MainThread, KnowsTheMainThread) {
    EXPECT_TRUE(IsMainThread());
    bool onWorker = true;
    // The flag is read only after join, so the plain bool needs no atomic.
    std::thread worker([&] { onWorker = IsMainThread(); });
    worker.join();
    EXPECT_FALSE(onWorker);
}

TEST(MainThread, WorkerCallRunsOnTheMainThreadAndWaits) {
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    bool nestedRanDirectly = false;
    int value = 0;
    std::thread worker([&] {
        // The worker blocks here until the main thread runs the call, which it does while it waits
        // in WaitUntil below.
        RunOnMainThread([&] {
            ranOnMain = IsMainThread();
            // Already on the main thread: a nested hand-over is a direct call.
            bool nested = false;
            RunOnMainThread([&] { nested = true; });
            nestedRanDirectly = nested;
            value = 42;
        });
        // The caller sees the main thread's writes once the call returns.
        EXPECT_EQ(value, 42);
        done = true;
    });
    // The main thread must wait with WaitUntil, not join: join would block the very thread the
    // worker's call needs.
    ASSERT_TRUE(zctest::WaitUntil([&] { return done.load(); }, kPatienceMs));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(nestedRanDirectly);
}

TEST(MainThread, ExceptionOnTheMainThreadIsRaisedAgainInTheWorker) {
    std::atomic<bool> done{false};
    QString message;
    int32_t id = 0;
    bool outOfRange = false;
    std::thread worker([&] {
        try {
            // Each kind of exception is caught under its own class in the worker, so the hand-over
            // rethrows it unchanged rather than wrapping it.
            RunOnMainThread([] { RaiseAbortMessage(QStringLiteral("Board not answering")); });
        } catch (const EAbortMessage& e) {
            message = e.Message();
        }
        try {
            RunOnMainThread([] { RaiseAbortID(4711); });
        } catch (const EAbortID& e) {
            id = e.ID();
        }
        try {
            RunOnMainThread([] { throw std::out_of_range("index"); });
        } catch (const std::out_of_range&) {
            outOfRange = true;
        }
        done = true;
    });
    ASSERT_TRUE(zctest::WaitUntil([&] { return done.load(); }, kPatienceMs));
    worker.join();
    EXPECT_EQ(message, QStringLiteral("Board not answering"));
    EXPECT_EQ(id, 4711);
    EXPECT_TRUE(outOfRange);
}

TEST(MainThread, ConcurrentWorkersEachGetTheirOwnResult) {
    constexpr int kWorkers = 8;
    constexpr int kCalls = 25;
    std::atomic<int> finished{0};
    std::atomic<int> offMain{0};
    std::vector<std::vector<int>> results(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // Eight workers make 25 calls each, and all of them compete for the one main thread.
        workers.emplace_back([&, w] {
            for (int k = 0; k < kCalls; ++k) {
                int result = -1;
                // result is a fresh local on every call. Worker 3's call 7 must write 3007, which
                // shows that no answer reaches the wrong caller.
                RunOnMainThread([&result, &offMain, w, k] {
                    if (!IsMainThread())
                        ++offMain;
                    result = w * 1000 + k;
                });
                results[w].push_back(result);
            }
            ++finished;
        });
    }
    ASSERT_TRUE(zctest::WaitUntil([&] { return finished.load() == kWorkers; }, kPatienceMs));
    for (auto& t : workers)
        t.join();
    // A count of zero means no call ever ran directly on a worker thread.
    EXPECT_EQ(offMain.load(), 0);
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(int(results[w].size()), kCalls);
        for (int k = 0; k < kCalls; ++k)
            EXPECT_EQ(results[w][k], w * 1000 + k);
    }
}

TEST(MainThread, ServeUntilRunsHandOversWhileWaiting) {
    std::atomic<bool> served{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RunOnMainThread([&] { served = true; });
        done = true;
        // Without this wake the serving wait might not re-check its predicate after done is set.
        WakeMainThreadWaiters();
    });
    // No event loop runs here: only the wait's own serving can answer the worker.
    ServeMainThreadHandOversUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(served.load());
}

// A worker that waits for a turn goes on once the event loop has served its timers, or at
// once when the main thread waits serving hand-overs (it cannot turn there).
TEST(MainThread, ATurnEndsWithTheTimersServedOrTheMainThreadsWait) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A zero-interval timer ticks on every pass of the event loop, so a later tick count proves
    // the loop ran in between.
    timer.start(0);
    std::atomic<int> before{-1};
    std::atomic<int> after{-1};
    std::thread worker([&] {
        RunOnMainThread([&] { before = ticks; });
        AwaitMainThreadTurn();
        RunOnMainThread([&] { after = ticks; });
    });
    // WaitUntil lets the event loop run, which fires the timer and serves both hand-overs.
    EXPECT_TRUE(zctest::WaitUntil([&] { return after.load() >= 0; }, kPatienceMs));
    worker.join();
    timer.stop();
    // A strictly greater count shows the turn did not end until timers had been served.
    EXPECT_GT(after.load(), before.load());

    std::atomic<bool> went{false};
    std::thread waiting([&] {
        AwaitMainThreadTurn();
        went = true;
        WakeMainThreadWaiters();
    });
    // No event loop runs here.
    ServeMainThreadHandOversUntil([&] { return went.load(); });
    waiting.join();
    EXPECT_TRUE(went.load());
}

// While one handed-over call runs an event loop of its own (a modal dialog does), the
// next worker's call waits for it instead of running inside it.
TEST(MainThread, EventLoopServesOneCallAtATime) {
    std::atomic<bool> secondServed{false};
    bool sawSecondPending = false;
    bool secondRanInsideFirst = true;
    std::atomic<int> done{0};
    std::thread second;
    std::thread first([&] {
        RunOnMainThread([&] {
            // The second worker is started from inside the first call, while the main thread is
            // busy running it.
            second = std::thread([&] {
                RunOnMainThread([&] { secondServed = true; });
                ++done;
            });
            // This shows the second call is queued before the first call spins the event loop.
            sawSecondPending =
                zctest::WaitUntil([] { return PendingMainThreadHandOvers() > 0; }, kPatienceMs);
            QCoreApplication::processEvents(); // delivers the second call's wake-up here
            // Still false: processEvents does not run a queued call while another handed-over call
            // is running.
            secondRanInsideFirst = secondServed.load();
        });
        ++done;
    });
    // done reaches 2 only after the first call returns and the second is served afterwards.
    ASSERT_TRUE(zctest::WaitUntil([&] { return done.load() == 2; }, kPatienceMs));
    first.join();
    second.join();
    EXPECT_TRUE(sawSecondPending);
    EXPECT_FALSE(secondRanInsideFirst);
    EXPECT_TRUE(secondServed.load());
}

// Runs in a child process: destroys the application object under a worker that waits
// for the main thread, then asks again with no application at all.
void DestroyTheApplicationUnderAWaitingWorker() {
    std::atomic<int> waiting{0};
    std::thread worker([&] {
        try {
            RunOnMainThread([] {});
            waiting = 1;
        } catch (const EException&) {
            waiting = 2;
        }
    });
    // The main thread only yields here; WaitUntil would serve the queued call and defeat the test.
    while (PendingMainThreadHandOvers() == 0) // queued; this thread serves nothing
        std::this_thread::yield();
    // Deleting the application while the call is queued must release the worker with an EException
    // instead of leaving it waiting.
    delete QCoreApplication::instance();
    worker.join();
    int late = 0;
    std::thread after([&] {
        try {
            // With no application left, a new call must fail at once with an EException rather
            // than queue forever.
            RunOnMainThread([] {});
            late = 1;
        } catch (const EException&) {
            late = 2;
        }
    });
    after.join();
    std::fprintf(stderr, "waiting=%d late=%d\n", waiting.load(), late);
    // _Exit skips static destructors and atexit handlers. The exit code and the stderr line tell
    // the parent whether both calls failed.
    std::_Exit(waiting == 2 && late == 2 ? 0 : 1);
}

TEST(MainThreadDeathTest, CallsFailInsteadOfHangingWhenTheApplicationGoes) {
    // The threadsafe style re-executes the test binary for the child instead of forking a process
    // that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DestroyTheApplicationUnderAWaitingWorker(), ::testing::ExitedWithCode(0), "waiting=2 late=2");
}

TEST(ThreadWrapper, StartedWithoutEntryPointEndsAtOnce) {
    for (bool suspended : {true, false}) {
        SCOPED_TRACE(suspended ? "created suspended" : "created running");
        auto thread = std::make_unique<TThreadWrapper>(suspended);
        // A thread created suspended reports Started false, and one created running reports true.
        EXPECT_EQ(thread->Started(), !suspended);
        // Start is also called on the thread that is already running, and it still finishes
        // normally.
        thread->Start();
        thread->WaitFor();
        EXPECT_TRUE(thread->Finished());
        EXPECT_FALSE(thread->FatalException());
        thread.reset();
    }
}

TEST(ThreadWrapper, RunsTheEntryPointOnceWithItself) {
    TThreadWrapper thread(true);
    std::atomic<int> calls{0};
    TThreadWrapper* seen = nullptr;
    bool onMain = true;
    // The body receives the wrapper itself as its argument.
    thread.MainEntryPoint = [&](TThreadWrapper* AThread) {
        ++calls;
        seen = AThread;
        onMain = IsMainThread();
    };
    EXPECT_FALSE(thread.Started());
    thread.Start();
    thread.Start(); // a second start is ignored
    thread.WaitFor();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seen, &thread);
    EXPECT_FALSE(onMain);
}

TEST(ThreadWrapper, FreeingReturnsOnceTheBodySawTerminated) {
    std::atomic<bool> running{false};
    std::atomic<bool> sawTerminated{false};
    auto thread = std::make_unique<TThreadWrapper>(true);
    thread->MainEntryPoint = [&](TThreadWrapper* AThread) {
        running = true;
        while (!AThread->Terminated())
            std::this_thread::yield();
        sawTerminated = true;
    };
    thread->Start();
    ASSERT_TRUE(zctest::WaitUntil([&] { return running.load(); }, kPatienceMs));
    EXPECT_FALSE(thread->Terminated());
    // The destructor sets the terminated flag and waits for the body, so the loop ends before
    // reset returns.
    thread.reset();
    EXPECT_TRUE(sawTerminated.load());
}

// The body asks the main thread for something only after the owner has begun to free
// it, so only the destructor's own serving can answer: without it this dead-locks.
TEST(ThreadWrapper, FreeingAWorkerThatWaitsOnAHandOverDoesNotDeadlock) {
    struct TCase {
        const char* name;
        // Run from the body after termination has begun, so its answer comes back through the
        // freed thread.
        std::function<int()> ask; // answers what the main thread gave back
        bool dialog;
        int expected;
    };
    const TCase cases[] = {
        {"plain hand-over",
         [] {
             int value = 0;
             RunOnMainThread([&] { value = IsMainThread() ? 1 : -1; });
             return value;
         },
         false, 1},
        {"dialog",
         [] {
             // The seam below is primed to answer the "Stop job" dialog with 101, which is what
             // the call returns.
             return ShowCustomMessage(QStringLiteral("Stop job"), QStringLiteral("Select desired option:"),
                                      QStringLiteral("Stop now?"), QString(),
                                      {QStringLiteral("Continue"), QStringLiteral("Abort")}, tiQuestion);
         },
         true, 101},
        {"synchronized method",
         [] {
             TThreadWrapper helper(true);
             // A fresh helper's SynchronizeMethod still needs the main thread. Its method does not
             // raise, so false gives 3.
             return helper.SynchronizeMethod([] {}) ? 2 : 3;
         },
         false, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        zctest::TDialogSeam seam;
        // Only the dialog case primes an answer; the other cases show no dialog.
        if (c.dialog)
            seam.Expect(101, QStringLiteral("Stop job"));
        std::atomic<bool> running{false};
        std::atomic<int> answered{0};
        auto thread = std::make_unique<TThreadWrapper>(true);
        thread->MainEntryPoint = [&](TThreadWrapper* AThread) {
            running = true;
            while (!AThread->Terminated())
                std::this_thread::yield();
            // The ask runs only once Terminated is true, that is, while the destructor is already
            // waiting.
            answered = c.ask();
        };
        thread->Start();
        ASSERT_TRUE(zctest::WaitUntil([&] { return running.load(); }, kPatienceMs));
        // This returns only if the destructor serves the body's hand-over while it waits.
        thread.reset();
        EXPECT_EQ(answered.load(), c.expected);
    }
}

TEST(ThreadWrapper, SynchronizeMethodAnswersWhetherTheMethodRaised) {
    struct TCase {
        const char* name;
        std::function<void()> method;
        bool raised;
    };
    std::atomic<int> ranOnMain{0};
    const TCase cases[] = {
        {"returns", [&] { ranOnMain += IsMainThread() ? 1 : 0; }, false},
        {"raises abort",
         [&] {
             ranOnMain += IsMainThread() ? 1 : 0;
             RaiseAbort();
         },
         true},
        {"raises other",
         [&] {
             ranOnMain += IsMainThread() ? 1 : 0;
             throw std::runtime_error("x");
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because every case runs its method twice: once handed over and once
        // directly.
        ranOnMain = 0;
        // From the worker's body: handed over to the main thread.
        std::atomic<int> answer{-1};
        TThreadWrapper thread(true);
        thread.MainEntryPoint = [&](TThreadWrapper* AThread) {
            answer = AThread->SynchronizeMethod(c.method) ? 1 : 0;
        };
        thread.Start();
        // The body's SynchronizeMethod needs the main thread, so WaitUntil serves it before
        // WaitFor is called.
        ASSERT_TRUE(zctest::WaitUntil([&] { return thread.Finished(); }, kPatienceMs));
        thread.WaitFor();
        EXPECT_FALSE(thread.FatalException()); // nothing escaped the body
        // SynchronizeMethod answers true when the method raised, whether an abort or any other
        // exception, and keeps the exception from the body.
        EXPECT_EQ(answer.load(), c.raised ? 1 : 0);
        // From the main thread: run directly, same answer.
        EXPECT_EQ(thread.SynchronizeMethod(c.method), c.raised);
        // Two means both runs, from the worker and direct, happened on the main thread.
        EXPECT_EQ(ranOnMain.load(), 2);
    }
}

TEST(ThreadWrapper, NestedSynchronizeKeepsEachAnswer) {
    TThreadWrapper thread(true);
    bool inner = false;
    // The inner call catches the abort and answers true. The outer method therefore returns
    // normally and answers false.
    const bool outer =
        thread.SynchronizeMethod([&] { inner = thread.SynchronizeMethod([] { RaiseAbort(); }); });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(outer);
}

TEST(ThreadWrapper, ExceptionEscapingTheBodyIsKeptNotThrown) {
    TThreadWrapper thread(true);
    thread.MainEntryPoint = [](TThreadWrapper*) { RaiseAbortID(7); };
    thread.Start();
    thread.WaitFor();
    // WaitFor does not throw the escaped exception; the wrapper keeps it for the owner to inspect.
    std::exception_ptr fatal = thread.FatalException();
    ASSERT_TRUE(fatal);
    try {
        // Rethrowing must give back the original EAbortID carrying ID 7.
        std::rethrow_exception(fatal);
    } catch (const EAbortID& e) {
        EXPECT_EQ(e.ID(), 7);
    } catch (...) {
        ADD_FAILURE() << "the kept exception changed its class";
    }
}

TEST(ThreadWrapper, WaitingForItselfRaisesInsteadOfHanging) {
    std::atomic<int> outcome{0};
    TThreadWrapper thread(true);
    thread.MainEntryPoint = [&](TThreadWrapper* AThread) {
        try {
            // A thread waiting for itself would never finish, so WaitFor must raise EException
            // instead.
            AThread->WaitFor();
            outcome = 1;
        } catch (const EException&) {
            outcome = 2;
        }
    };
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(outcome.load(), 2);
}

// The shape the board's polling thread will take: a subclass with its own body and a
// stop event signalled from TerminatedSet.
class TPollingLikeThread : public TThreadWrapper {
public:
    // Created suspended and started in the derived constructor. By then the derived members exist,
    // so the body never runs before Cycles and StopSignalled are initialised.
    TPollingLikeThread() : TThreadWrapper(true) { Start(); }
    // Stops the body here because base-class destruction runs only after the members Execute uses
    // are gone.
    ~TPollingLikeThread() override { TerminateAndWait(); }

    std::atomic<int> Cycles{0};
    std::atomic<bool> StopSignalled{false};
    std::atomic<bool> Ended{false};

protected:
    void Execute() override {
        while (!StopSignalled.load())
            ++Cycles;
        // True only if the terminated flag was already set when TerminatedSet raised the stop
        // signal.
        Ended = Terminated();
    }
    // Called on termination; this is the only way the busy loop in Execute learns to stop.
    void TerminatedSet() override { StopSignalled = true; }
};

TEST(ThreadWrapper, SubclassBodyStopsThroughTerminatedSet) {
    auto thread = std::make_unique<TPollingLikeThread>();
    ASSERT_TRUE(zctest::WaitUntil([&] { return thread->Cycles.load() > 0; }, kPatienceMs));
    // Called explicitly while the object is alive; the destructor then calls TerminateAndWait
    // again on a thread that has already finished.
    thread->TerminateAndWait();
    EXPECT_TRUE(thread->Finished());
    EXPECT_TRUE(thread->Ended.load());
    thread.reset();
}

} // namespace
