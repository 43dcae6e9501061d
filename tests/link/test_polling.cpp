// The polling thread and the access: subscriptions, the value cache, recovery, the
// rest at an idle board and what wakes it.

#include "DataMonitorFixture.h"
#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
const QString BlockA = QStringLiteral("TEST.Longs[1, 49]");
const QString BlockB = QStringLiteral("TEST.Longs[50, 49]");
const QString JobState = QStringLiteral("TEST.A");
const QString Total = QStringLiteral("TEST.B");
} // namespace

class PollingTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        access->SetThreadSlotTime(0);
        access->SetOnRefreshDataDone([this](void*, TConnectionState state, bool completed) {
            std::lock_guard g(mutex);
            passes.push_back({state, completed});
        });
    }
    void TearDown() override {
        access.reset();
        BoardTest::TearDown();
    }
    bool WaitForCycles(uint32_t more, int timeoutMs = 5000) {
        const uint32_t target = access->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, timeoutMs);
    }
    std::vector<std::pair<TConnectionState, bool>> Passes() {
        std::lock_guard g(mutex);
        return passes;
    }
    int CountState(TConnectionState s) {
        auto p = Passes();
        return int(std::count_if(p.begin(), p.end(), [s](const auto& e) { return e.first == s; }));
    }

    std::unique_ptr<TTargetKavroAccess> access;
    std::mutex mutex;
    std::vector<std::pair<TConnectionState, bool>> passes;
};

TEST_F(PollingTest, SubscriptionsAreParsedAndFoundByExactText) {
    struct Case {
        QString text;
        int index;
    };
    const Case cases[] = {
        {BlockA, 0},
        {BlockA, 0}, // the same text again
        {QStringLiteral("INTFMON.MonitorO[3]"), 1},
        {JobState, 2},
        {QStringLiteral("INTFMON.MonitorO"), -1},    // an array needs an index
        {QStringLiteral("12"), -1},                  // a constant
        {QStringLiteral("NO.Such"), -1},             // unknown
        {QStringLiteral("INTFMON.MonitorO[x]"), -1}, // not an integer constant
        {QStringLiteral("INTFMON.JobExecutionState[1]"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(access->AddSymbol(c.text), c.index) << c.text.toStdString();
    JZW_LONG_DynArray values;
    EXPECT_EQ(access->GetSymbolValues(QStringLiteral("TEST.Longs[1,49]"), values), svstSymbolNotAddedInList);
    EXPECT_EQ(access->GetSymbolValues(BlockA, values), svstNotEvaluatedYet);
    auto info = access->GetSymbolInfo(1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->SymbolType, jsyt_Array);
    EXPECT_EQ(info->Index, 3);
    EXPECT_FALSE(access->GetSymbolInfo(3));
}

TEST_F(PollingTest, ARoundReadsEverySubscribedSymbolAndValuesStayFresh) {
    ASSERT_EQ(access->AddSymbol(BlockA), 0);
    ASSERT_EQ(access->AddSymbol(BlockB), 1);
    ASSERT_EQ(access->AddSymbol(JobState), 2);
    ASSERT_EQ(access->AddSymbol(Total), 3);
    ASSERT_TRUE(board().SetValues("TEST.Longs", {7, 8}, 1));
    ASSERT_TRUE(board().SetValue("TEST.A", 2));
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(WaitForCycles(2));

    JZW_LONG_DynArray a;
    EXPECT_EQ(access->GetSymbolValues(BlockA, a), svstOk);
    ASSERT_EQ(a.size(), 49u);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 8);
    EXPECT_EQ(access->GetSymbolValues(BlockA, a), svstOkSame); // already handed out
    int32_t job = 0;
    EXPECT_TRUE(IsValidSymbolValueState(access->GetSymbolValue(JobState, job)));
    EXPECT_EQ(job, 2);
    JZW_WORD_DynArray words;
    EXPECT_EQ(access->GetSymbolValues(BlockB, words), svstInternalConversionError);

    // New values on the board are in the cache after the next full round.
    ASSERT_TRUE(board().SetValues("TEST.Longs", {70, 80}, 1));
    ASSERT_TRUE(board().SetValue("TEST.A", 3));
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(access->GetSymbolValues(BlockA, a), svstOk);
    EXPECT_EQ(a[0], 70);
    EXPECT_EQ(access->GetSymbolValue(JobState, job), svstOk);
    EXPECT_EQ(job, 3);

    // With the mode read every pass, a round is five passes: the fifth completes it.
    access->SetRefreshDataEnabled(false);
    auto p = Passes();
    std::vector<size_t> completions;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].second)
            completions.push_back(i);
    ASSERT_GE(completions.size(), 3u);
    for (size_t i = 1; i < completions.size(); ++i)
        EXPECT_EQ(completions[i] - completions[i - 1], 5u);
    EXPECT_EQ(access->KavroMode(), 3);
}

TEST_F(PollingTest, RemovedHandlerIsNeverRunningOnceRemovalReturns) {
    std::atomic<int> inFlight{0}, calls{0};
    access->SetOnRefreshDataDone([&](void*, TConnectionState, bool) {
        ++inFlight;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --inFlight;
    });
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return calls >= 3; }));
    access->SetOnRefreshDataDone(nullptr);
    EXPECT_EQ(inFlight.load(), 0);
    const int after = calls;
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(calls.load(), after);
}

TEST_F(PollingTest, DirectReadsAndWritesFromAnotherThreadInterleaveWithPolling) {
    ASSERT_EQ(access->AddSymbol(BlockA), 0);
    access->SetRefreshDataEnabled(true);
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 1; i <= 40; ++i) {
            int32_t back = 0;
            if (!access->WriteValue(i, Total, 3) || !access->ReadValue(back, Total, 3) || back != i)
                ++failures;
            JZW_LONG_DynArray range;
            const TSymbolArgs monitor{QString::fromLatin1(BoardSymbols::Intfmon::MonitorO), 1, 10};
            if (!access->ReadValues(range, monitor, 3) || range.size() != 10)
                ++failures;
        }
    });
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(board().Value("TEST.B"), 40);
    EXPECT_TRUE(WaitForCycles(2));
    // Holding the board lock keeps the poll away: a read with no tries sends nothing.
    {
        TBoardLockGuard lock(*access);
        const size_t before = Log().size();
        int8_t b = 0;
        EXPECT_FALSE(access->ReadValue(b, QString::fromLatin1(BoardSymbols::SysData::Command), 0));
        EXPECT_EQ(Log().size(), before);
        EXPECT_TRUE(access->ReadValue(b, QString::fromLatin1(BoardSymbols::SysData::Command), 1));
        EXPECT_EQ(Log().size(), before + 1);
    }
}

TEST_F(PollingTest, UnreadableModeLeadsToAConnectionCheck) {
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(WaitForCycles(1));
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["IS"] = "?e"; });
    board().ClearLog();
    ASSERT_TRUE(zctest::WaitUntil([&] { return CountLog("TC") >= 1; }));
    access->SetRefreshDataEnabled(false);
    auto log = Log();
    auto is = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.command == "IS"; });
    auto tc = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.command == "TC"; });
    ASSERT_NE(is, log.end());
    EXPECT_LT(is - log.begin(), tc - log.begin());
    EXPECT_EQ(access->KavroMode(), 255);
}

TEST_F(PollingTest, LinkRecoversAtTheNextCheckOnceTheBoardIsBack) {
    UseManualClock();
    ASSERT_EQ(access->AddSymbol(JobState), 0);
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(WaitForCycles(2));
    ASSERT_TRUE(board().SetValue("TEST.A", 5));

    server->Reboot(600000); // drops the link and refuses connections
    ASSERT_TRUE(zctest::WaitUntil([&] { return CountState(cncs_Error) >= 1; }));
    // The error is reported before the pass's check: the check has failed once the
    // loop is a pass further.
    const uint64_t reported = access->Thread()->Passes();
    ASSERT_TRUE(zctest::WaitUntil([&] { return access->Thread()->Passes() > reported; }));
    EXPECT_EQ(access->ConnectionState(), cncs_Error);
    const uint32_t counter = access->ValuesUpdateCounter();

    server->RefuseConnections(0); // back; the next check is 5000 ms away on our clock
    ASSERT_TRUE(zctest::WaitUntil([&] { return server->ConnectionCount() == 0; }));
    EXPECT_EQ(access->ConnectionState(), cncs_Error);
    // 1 ms short of the period, and the loop has seen that time: still no check.
    AdvanceManualClock(4999);
    const uint64_t passes = access->Thread()->Passes();
    ASSERT_TRUE(zctest::WaitUntil([&] { return access->Thread()->Passes() >= passes + 2; }));
    EXPECT_EQ(access->ConnectionState(), cncs_Error);
    EXPECT_EQ(CountState(cncs_Error), 1);
    EXPECT_EQ(server->ConnectionCount(), 0);

    AdvanceManualClock(1);
    ASSERT_TRUE(zctest::WaitUntil([&] { return access->ConnectionState() == cncs_Connected; }));
    EXPECT_EQ(CountState(cncs_Error), 2); // reported before the check
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_GT(access->ValuesUpdateCounter(), counter);
    int32_t job = 0;
    EXPECT_TRUE(IsValidSymbolValueState(access->GetSymbolValue(JobState, job)));
    EXPECT_EQ(job, 5);
}

// Another thread's exchange fails while the polling stands in the middle of a round, and
// the recovery is off: the next pass forgets every value. The first round completed once
// the link is back has read them all again, the ones before that place too.
TEST_F(PollingTest, TheFirstRoundAfterTheValuesAreForgottenReadsThemAll) {
    ASSERT_EQ(access->AddSymbol(BlockA), 0);
    ASSERT_EQ(access->AddSymbol(BlockB), 1);
    ASSERT_EQ(access->AddSymbol(JobState), 2);
    access->Thread()->SetConnectionErrorRecovery(false);
    struct Script {
        int passesAfterARound = -1;
        bool failed = false;
        std::atomic<bool> back{false};
        std::atomic<uint32_t> roundsWhenBack{0};
    };
    // Run by the polling thread between its passes, so the place in the round is known.
    auto script = std::make_shared<Script>();
    TTargetKavroAccess& a = *access;
    access->SetOnRefreshDataDone([script, &a](void*, TConnectionState state, bool completed) {
        Script& s = *script;
        if (s.back)
            return;
        if (!s.failed) {
            if (completed) {
                s.passesAfterARound = 0;
            } else if (s.passesAfterARound >= 0 && ++s.passesAfterARound == 2) {
                // The mode and BlockA are read: the next pass would read BlockB.
                TBoardLockGuard board(a);
                int32_t v = 0;
                EXPECT_NE(board->GetValue(jsyt_Simple, v, {QStringLiteral("TEST.Missing")}), 0);
                s.failed = true;
            }
            return;
        }
        if (state != cncs_Error)
            return;
        // This pass found the link in error and forgot the values: bring it back.
        {
            TBoardLockGuard board(a);
            int32_t v = 0;
            EXPECT_EQ(board->GetValue(jsyt_Simple, v, {Total}), 0);
        }
        s.roundsWhenBack = a.ValuesUpdateCounter();
        s.back = true;
    });
    access->SetRefreshDataEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return script->back.load(); }));
    ASSERT_TRUE(zctest::WaitUntil([&] { return access->ValuesUpdateCounter() > script->roundsWhenBack; }));
    access->SetRefreshDataEnabled(false);
    for (const QString& symbol : {BlockA, BlockB, JobState}) {
        const auto info = access->GetSymbolInfo(symbol);
        ASSERT_TRUE(info);
        EXPECT_TRUE(IsValidSymbolValueState(info->State)) << symbol.toStdString();
    }
}

// The rest: the handler says when the board is at rest, the test clock stands still
// unless moved, and the rest period is far longer than the test on the real clock, so
// only the program clock or a wake ends a rest here.
class PollingRestTest : public PollingTest {
public:
    static constexpr int Rest = 600000;

    void SetUp() override {
        PollingTest::SetUp();
        UseManualClock();
        ASSERT_EQ(access->AddSymbol(JobState), 0);
        ASSERT_GE(access->AddSymbol(TKavroDataMonitor::BlockSymbol(mbA)), 0);
        access->SetRestTime(Rest);
        access->SetOnRefreshDataDone([this](void*, TConnectionState state, bool completed) {
            if (state == cncs_Connected && completed && atRest)
                access->RestAfterThisRound();
        });
        access->SetRefreshDataEnabled(true);
    }
    bool WaitForPasses(uint64_t more) {
        const uint64_t target = access->Thread()->Passes() + more;
        return zctest::WaitUntil([&] { return access->Thread()->Passes() >= target; });
    }
    // The loop goes on looking at the clock (a round is three passes) and ends no round.
    bool Resting() {
        return zctest::WaitUntil([&] {
            const uint32_t rounds = access->ValuesUpdateCounter();
            return WaitForPasses(7) && access->ValuesUpdateCounter() == rounds;
        });
    }

    std::atomic<bool> atRest{false};
};

TEST_F(PollingRestTest, ARoundAtRestWaitsForTheRestPeriodOnTheProgramClock) {
    // Not at rest: round after round, the clock standing still.
    ASSERT_TRUE(WaitForCycles(5));
    atRest = true;
    ASSERT_TRUE(Resting());
    const uint32_t rounds = access->ValuesUpdateCounter();
    AdvanceManualClock(Rest - 1);
    ASSERT_TRUE(WaitForPasses(3));
    EXPECT_EQ(access->ValuesUpdateCounter(), rounds);
    AdvanceManualClock(1);
    ASSERT_TRUE(WaitForCycles(1));
    // At rest again after that round; no longer at rest, the rounds go on.
    ASSERT_TRUE(Resting());
    atRest = false;
    access->Wake();
    ASSERT_TRUE(WaitForCycles(5));
}

// Whatever queues work for the board ends a rest at once: the next round follows
// without the clock moving, and a command itself never waits for the rest.
TEST_F(PollingRestTest, EveryKindOfRequestForTheBoardEndsTheRestAtOnce) {
    DataMonitorTestHost monitorHost;
    monitorHost.access = access.get();
    TKavroDataMonitor monitor(&monitorHost);
    struct TransferHost : ITransferManagerHost {
        TConnectionState TransferConnectionState() const override { return cncs_Connected; }
        TTargetKavroAccess* TransferTargetKavroAccess() const override { return access; }
        bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) override {
            Buffer.assign(TTransferManager::BlockWords, 0);
            return true;
        }
        TTargetKavroAccess* access = nullptr;
    } transferHost;
    transferHost.access = access.get();
    TTransferManager transfer(&transferHost);
    int command = 0;
    struct Case {
        const char* what;
        std::function<void()> request;
    } cases[] = {
        {"a command",
         [&] {
             EXPECT_TRUE(access->WriteValue(++command, Total, 1));
             EXPECT_EQ(board().Value("TEST.B"), command);
         }},
        {"a jog", [&] { monitor.SetJogMovementFw(0, true); }},
        {"a custom value", [&] { monitor.SetCustomValue(1, 7); }},
        {"blocks to send", [&] { EXPECT_TRUE(transfer.CreateData(trmFull, 0)); }},
        {"a wait for fresh values",
         [&] { EXPECT_TRUE(IsValidSymbolValueState(monitor.UpdateBlock(mbA, 1))); }},
    };
    atRest = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Resting());
        const uint32_t rounds = access->ValuesUpdateCounter();
        c.request();
        ASSERT_TRUE(zctest::WaitUntil([&] { return access->ValuesUpdateCounter() > rounds; }));
    }
}

// The pause after each pass: the short one lets other threads' exchanges in between the
// polling's, so a pass that made none (the mode not due yet) goes on at once, but never
// two such passes in a row, so that a loop with nothing to read does not spin; a round
// that follows a rest (which let everything in), or that the board's block stream waits
// for, reads its symbols back to back and pauses once, after it.
TEST(PollingPause, ShortPausesOnlyWhereAnotherThreadCouldNeedTheBoard) {
    using Pause = TThreadTargetKavro::TPassPause;
    struct Case {
        const char* what;
        TConnectionState state;
        bool completed, restAsked, woken, exchanged, pausedBefore, backToBack;
        int slot;
        Pause expected;
    };
    const bool T = true, F = false;
    const Case cases[] = {
        {"a symbol read", cncs_Connected, F, F, F, T, T, F, 0, Pause::Short},
        {"the mode not due", cncs_Connected, F, F, F, F, T, F, 0, Pause::None},
        {"again nothing read", cncs_Connected, F, F, F, F, F, F, 0, Pause::Short},
        {"a round ended, not at rest", cncs_Connected, T, F, F, T, T, F, 0, Pause::Short},
        {"a round ended with nothing read", cncs_Connected, T, F, F, F, T, F, 0, Pause::None},
        {"a round ended at rest", cncs_Connected, T, T, F, T, T, F, 0, Pause::Rest},
        {"at rest with nothing read", cncs_Connected, T, T, F, F, T, F, 0, Pause::Rest},
        {"at rest but woken", cncs_Connected, T, T, T, T, T, F, 0, Pause::None},
        {"a symbol read back to back", cncs_Connected, F, F, F, T, F, T, 0, Pause::None},
        {"nothing read twice back to back", cncs_Connected, F, F, F, F, F, T, 0, Pause::Short},
        {"a round back to back ended", cncs_Connected, T, F, F, T, F, T, 0, Pause::Short},
        {"a slot time", cncs_Connected, T, F, F, T, T, F, 20, Pause::Slot},
        {"a slot time longer than the rest", cncs_Connected, T, T, F, T, T, F, 100, Pause::Slot},
        {"work queued", cncs_Error, F, F, T, T, T, F, 0, Pause::None},
        {"in error", cncs_Error, F, F, F, F, F, F, 0, Pause::Short},
        {"disconnected", cncs_Disconnected, T, T, T, F, T, T, 0, Pause::Disconnected},
    };
    for (const Case& c : cases) {
        TThreadTargetKavro::TPassEnd pass;
        pass.State = c.state;
        pass.Completed = c.completed;
        pass.RestAsked = c.restAsked;
        pass.RestTime = 50;
        pass.SlotTime = c.slot;
        pass.Woken = c.woken;
        pass.Exchanged = c.exchanged;
        pass.PausedBefore = c.pausedBefore;
        pass.BackToBack = c.backToBack;
        EXPECT_EQ(TThreadTargetKavro::PauseAfterPass(pass), c.expected) << c.what;
    }
}

// The loop knows whether a pass made an exchange from the frames written, whichever
// thread wrote them.
TEST_F(PollingTest, EveryFrameWrittenToTheBoardIsCounted) {
    const TTCPBin01* device = nullptr;
    {
        TBoardLockGuard t(*access);
        device = t->KavroPC()->Device();
    }
    const uint64_t before = device->FramesWritten();
    int32_t value = 0;
    ASSERT_TRUE(access->ReadValue(value, JobState, 1));
    EXPECT_EQ(device->FramesWritten(), before + 1);
    ASSERT_TRUE(access->WriteValues(JZW_LONG_DynArray(94, 3), {QStringLiteral("TEST.Longs"), 1, 94}, 1));
    EXPECT_EQ(device->FramesWritten(), before + 3) << "two chunks";
}
