// Through the API with nobody at the screen: a start asked during a job answers false at
// once and opens no window, so the other clients go on being served; a jog asked for an
// axis that may not jog stops the jog that runs; a stop, a hold and an abort with nothing
// to act on answer true.

#include "JobRoadFixture.h"

#include "osDialogUtils.h"
#include "osJogManager.h"
#include "ZcDialogSeam.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using roadtest::JobRoadTest;

const std::string kFalse = "{\"res\":false}\r\n";

// Nobody at the screen: no answerer, and a window the program shows stays open, its
// event loop turning as a modal window's does, until the test lets it go. Each window
// is noted, and whoever waits may learn that one opened.
class TAbsentOperator {
public:
    TAbsentOperator() : FScreen([this](const TDialogRequest& Request) { return Show(Request); }) {}
    TAbsentOperator(const TAbsentOperator&) = delete;
    TAbsentOperator& operator=(const TAbsentOperator&) = delete;

    // Any thread: the window open now (and any later one) closes.
    void Release() {
        std::lock_guard<std::mutex> guard(FLock);
        FReleased = true;
        if (FLoop)
            QMetaObject::invokeMethod(FLoop, "quit", Qt::QueuedConnection);
    }
    bool Released() {
        std::lock_guard<std::mutex> guard(FLock);
        return FReleased;
    }
    // Any thread: until a window opened or Done holds, for at most TimeoutMs.
    void WaitForAWindowOr(const std::function<bool()>& Done, int TimeoutMs) {
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                          [&] { return !FShown.empty() || Done(); });
    }
    // Any thread: whoever waits looks at its condition again.
    void Notify() {
        { std::lock_guard<std::mutex> guard(FLock); }
        FChanged.notify_all();
    }
    std::vector<std::string> Shown() {
        std::lock_guard<std::mutex> guard(FLock);
        return FShown;
    }

private:
    int Show(const TDialogRequest& Request) {
        QEventLoop loop;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FShown.push_back(Request.Title.toStdString());
            FLoop = &loop;
        }
        FChanged.notify_all();
        if (!Released())
            loop.exec();
        std::lock_guard<std::mutex> guard(FLock);
        FLoop = nullptr;
        return TaskDialogCancelled;
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FShown;
    QEventLoop* FLoop = nullptr;
    bool FReleased = false;
    // Last: it goes first, before what its window uses.
    zctest::TNobodyAtTheScreen FScreen;
};

class ApiNeverWaitsRoadTest : public JobRoadTest {
public:
    // The job's blocks are on the board and it runs (on the test's clock, which stands).
    void StartAJob() {
        ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
        ASSERT_NO_FATAL_FAILURE(Load("G21 G90\nG1 X20 F600\nG1 Y10\nG1 X0\nM30\n"));
        Cmd(R"({"cmd":"cnc.start"})");
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smRun; }, 10000));
    }
    void EndTheJob() {
        Cmd(R"({"cmd":"cnc.stop"})");
        ASSERT_TRUE(zctest::WaitUntil([&] {
            machine().Advance(50);
            return machine().State() == boardsim::MachineState::Idle && !manager->GetInRun() &&
                   !pm->BookingJob();
        }));
    }
};

// A start asked during a job, running or held: the first client's answer is false at once
// and the second client is served meanwhile; no window opens. Asked before the rule, the
// start requirements showed "Homing Procedure not Performed" and every client waited
// until someone tapped OK.
TEST_F(ApiNeverWaitsRoadTest, AStartDuringAJobAnswersFalseAtOnceAndOtherClientsAreServed) {
    ASSERT_NO_FATAL_FAILURE(StartAJob());
    const char* const starts[] = {R"({"cmd":"cnc.start"})", R"({"cmd":"cnc.start.from.line","line":2})",
                                  R"({"cmd":"cnc.resume.from.line","line":2})"};
    for (const bool held : {false, true}) {
        if (held) {
            Cmd(R"({"cmd":"cnc.pause"})");
            ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smPause; }, 10000));
        }
        for (const char* start : starts) {
            SCOPED_TRACE(std::string(held ? "held: " : "running: ") + start);
            TAbsentOperator nobody;
            apitest::TClient first, second;
            ASSERT_TRUE(apitest::OffMainThread([&] { return first.Connect(port) && second.Connect(port); }));
            std::string firstReply, secondReply;
            apitest::OffMainThread([&] {
                std::atomic<bool> answered{false};
                auto asked = std::async(std::launch::async, [&] {
                    std::string reply = first.Exchange(std::string(start) + "\n");
                    answered = true;
                    nobody.Notify();
                    return reply;
                });
                // The second client asks once the first has its answer or a window holds it.
                nobody.WaitForAWindowOr([&] { return answered.load(); }, 10000);
                secondReply = second.Exchange("{\"get\":\"cnc.info\"}\n");
                nobody.Release();
                firstReply = asked.get();
                return true;
            });
            EXPECT_EQ(nobody.Shown(), std::vector<std::string>{});
            EXPECT_EQ(firstReply, kFalse);
            EXPECT_EQ(secondReply.rfind("{\"res\":{", 0), 0u) << "the second client was not served";
        }
    }
    // The job goes on as it was.
    EXPECT_EQ(machine().State(), boardsim::MachineState::Pause);
    ASSERT_NO_FATAL_FAILURE(EndTheJob());
}

// A jog asked for an axis that may not jog (A on a machine without A), or for no jog the
// program knows, answers false and lets go of the jog that runs: X stops.
TEST_F(ApiNeverWaitsRoadTest, AJogAskedForARefusedAxisStopsTheRunningJog) {
    ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
    ASSERT_FALSE(manager->AvailableFeatures().Contains(cncf_ExecuteJogA));
    apitest::TClient client;
    ASSERT_TRUE(apitest::OffMainThread([&] { return client.Connect(port); }));
    const auto send = [&](const std::string& Request) {
        return apitest::OffMainThread([&] { return client.Exchange(Request + "\n"); });
    };
    for (const char* refused :
         {R"({"cmd":"cnc.jog.command","command":8})", R"({"cmd":"cnc.jog.command","command":13})"}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(send(R"({"cmd":"cnc.jog.command","command":2})"), roadtest::kTrue);
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return machine().State() == boardsim::MachineState::Jog; }, 10000));
        machine().Advance(200);
        ASSERT_GT(machine().Positions()[0], 0);

        EXPECT_EQ(send(refused), kFalse);
        EXPECT_TRUE(manager->JogManager()->JogCommands().none());
        // The board sees the release and stops; X stays where it stopped.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            machine().Advance(10);
            return machine().State() == boardsim::MachineState::Idle;
        }));
        const int64_t x = machine().Positions()[0];
        machine().Advance(1000);
        EXPECT_EQ(machine().Positions()[0], x);
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smIdle; }));
    }
}

// With nothing to stop, hold or abort, the three answer true: the board takes the stop and
// the hold and ignores them, the abort request is raised and dropped by the next
// compilation. The machine stays at rest.
TEST_F(ApiNeverWaitsRoadTest, StopPauseAndAbortWithNothingToStopAnswerTrue) {
    ASSERT_NO_FATAL_FAILURE(PlaceTheMachine({0, 0, 0, 0, 0, 0}));
    ASSERT_NO_FATAL_FAILURE(Load("G21 G90\nG1 X20 F600\nM30\n"));
    manager->UpdateTimerTick();
    const QJsonObject offered = Get("enabled.commands");
    ASSERT_FALSE(offered.value(QLatin1String("cnc.stop")).toBool());
    ASSERT_FALSE(offered.value(QLatin1String("cnc.pause")).toBool());
    ASSERT_FALSE(offered.value(QLatin1String("program.analysis.abort")).toBool());
    board().ClearLog();
    Cmd(R"({"cmd":"cnc.stop"})");
    Cmd(R"({"cmd":"cnc.pause"})");
    Cmd(R"({"cmd":"program.analysis.abort"})");
    EXPECT_EQ(Written("INTFMON.StopJob"), std::vector<int32_t>{1});
    EXPECT_EQ(Written("INTFMON.PauseJob"), std::vector<int32_t>{1});
    EXPECT_TRUE(pm->AbortCompileRequested());
    machine().Advance(100);
    EXPECT_EQ(machine().State(), boardsim::MachineState::Idle);
    // The request raised with nothing compiling does not abort the next compilation.
    Cmd(R"({"cmd":"cnc.start.from.line","line":1})");
    ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smRun; }, 10000));
    ASSERT_NO_FATAL_FAILURE(RunToTheEnd());
    EXPECT_EQ(machine().Positions()[0], 20000);
}

} // namespace
