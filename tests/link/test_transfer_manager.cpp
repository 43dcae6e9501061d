// The block transfer of the compiled program: cutting into blocks, the "IMED"
// hand-shake against the emulated board, requests for blocks that do not exist,
// standby on link loss, the pause block, a program that grows while it runs and
// data replaced from another thread while blocks go out.

#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"
#include "ZcTestEnv.h"

#include <cnccore_canon.h>

#include <QDeadlineTimer>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int W = TTransferManager::BlockWords;

class TestHost : public ITransferManagerHost {
public:
    TConnectionState TransferConnectionState() const override {
        if (onStateRead)
            onStateRead();
        return state.load();
    }
    TTargetKavroAccess* TransferTargetKavroAccess() const override { return access; }
    bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) override {
        std::lock_guard g(mutex);
        if (!hasBuffer)
            return false;
        Buffer = buffer;
        return true;
    }
    void SetBuffer(std::vector<int32_t> words, bool present = true) {
        std::lock_guard g(mutex);
        buffer = std::move(words);
        hasBuffer = present;
    }

    void TransferStreamStalled(int32_t AskedBlock) override {
        std::lock_guard g(mutex);
        stalls.push_back(AskedBlock);
    }
    std::vector<int32_t> Stalls() {
        std::lock_guard g(mutex);
        return stalls;
    }

    std::atomic<TConnectionState> state{cncs_Connected};
    // Runs whenever a step asks for the state.
    std::function<void()> onStateRead;
    TTargetKavroAccess* access = nullptr;
    std::vector<int32_t> stalls;
    std::mutex mutex;
    std::vector<int32_t> buffer;
    bool hasBuffer = false;
};

// Where the rapid of block k (from 1) goes, micrometres.
std::array<int32_t, 3> TargetOf(int k) {
    return {k * 1000, -k * 500, k * 10};
}

// A program of `blocks` blocks, each with one rapid to TargetOf(k) and filler; with
// `end` the last block also ends the program and is left unpadded, as the compiler's
// buffer ends. Every program is a prefix of a longer one, as the pieces of a
// compilation that goes on while it runs are.
std::vector<int32_t> Program(int blocks, bool end) {
    using namespace zccanon;
    std::vector<int32_t> words;
    for (int k = 1; k <= blocks; ++k) {
        const auto t = TargetOf(k);
        const size_t start = words.size();
        words.insert(words.end(), {int32_t(MakeHeader(Rapid, 9)), k, k, t[0], t[1], t[2], 0, 0, 0});
        if (k == blocks && end) {
            words.insert(words.end(), {int32_t(MakeHeader(ProgramEnd, 4)), k + 1, k + 1, 2});
            break;
        }
        words.resize(start + W, 0);
    }
    return words;
}

// Block k (from 1) of a buffer, padded with zeros.
std::vector<int32_t> BlockOf(const std::vector<int32_t>& words, int k) {
    std::vector<int32_t> b(W, 0);
    for (int i = 0; i < W && size_t((k - 1) * W + i) < words.size(); ++i)
        b[size_t(i)] = words[size_t((k - 1) * W + i)];
    return b;
}

class BlockTransferTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        boardsim::MachineSettings s = board().machine().Settings();
        s.zeroTime = true;
        board().machine().SetSettings(s);
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        // As the desktop does after connecting: the transfer reads the mirror there.
        ASSERT_GE(access->AddSymbol(TKavroDataMonitor::BlockSymbol(mbA)), 0);
        access->SetThreadSlotTime(0);
        access->SetRefreshDataEnabled(true);
        host.access = access.get();
        transfer = std::make_unique<TTransferManager>(&host);
    }
    void TearDown() override {
        access->SetOnRefreshDataDone(nullptr);
        transfer.reset();
        access.reset();
        BoardTest::TearDown();
    }

    // As the manager's refresh-done handler: one step after every completed round.
    void DriveFromPolling() {
        access->SetOnRefreshDataDone([this](void*, TConnectionState state, bool completed) {
            if (state == cncs_Connected && completed)
                transfer->TransferToTarget();
        });
    }
    bool WaitForCycles(uint32_t more) {
        const uint32_t target = access->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, 5000);
    }
    // One step on fresh monitor values, from the test thread: two rounds, so that one
    // whole round read the board after the last step's writes.
    void Step() {
        ASSERT_TRUE(WaitForCycles(2));
        transfer->TransferToTarget();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            Step();
    }
    void Load(const std::vector<int32_t>& words, TTransferMode mode, int32_t pause,
              uint32_t crc = 0x1234ABCD) {
        host.SetBuffer(words);
        ASSERT_TRUE(transfer->CreateData(mode, pause));
        if (mode == trmFull)
            transfer->SetHashes({0, 0, 0, 0, crc});
    }
    void StartJob() {
        ASSERT_TRUE(access->WriteValue(0, QString::fromLatin1(BoardSymbols::Intfmon::JobExecutionState), 1));
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StartJob), 1));
    }
    int32_t BoardLong(const std::string& name, uint32_t first = 1) {
        auto v = board().Values(name, first, 1);
        return v && !v->empty() ? int32_t((*v)[0]) : INT32_MIN;
    }
    bool WaitForJobEnd(int timeoutMs = 10000) {
        return zctest::WaitUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 3; }, timeoutMs);
    }

    void ExpectBlocksInOrder(const std::vector<int32_t>& program, int from, int to) {
        const auto sent = zctest::StreamedBlocks(Log(), W);
        ASSERT_EQ(int(sent.size()), to - from + 1);
        for (int k = from; k <= to; ++k) {
            EXPECT_EQ(sent[size_t(k - from)].index, k);
            EXPECT_EQ(sent[size_t(k - from)].words, BlockOf(program, k)) << "block " << k;
        }
    }
    std::array<int64_t, 6> Positions() { return board().machine().Positions(); }
    // Back to an idle board on its own clock.
    void StopBoard() {
        board().machine().UseManualClock(false);
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 1));
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return board().machine().State() == boardsim::MachineState::Idle; }));
    }
    // Every block confirmed is the one the board asked for last, in order, each once:
    // nothing goes that the board has no room for.
    void ExpectOnlyAskedBlocks() {
        int32_t asked = 0, confirmed = 0;
        for (const auto& e : Log()) {
            if (e.command == "R" && e.symbol == "IMED.InputBlockIndex" && !e.values.empty())
                asked = int32_t(e.values[0]);
            if (e.command == "W" && e.symbol == "IMED.OutputBlockIndex" && e.error.empty()) {
                EXPECT_EQ(int32_t(e.values.at(0)), asked);
                EXPECT_GT(int32_t(e.values.at(0)), confirmed);
                confirmed = int32_t(e.values.at(0));
            }
        }
    }

    TestHost host;
    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TTransferManager> transfer;
    std::thread closer;
};

} // namespace

TEST(TransferManagerData, BufferIsCutIntoBlocksOf94WordsWithTheLastOneFilled) {
    struct Case {
        int words;
        int blocks;
    } cases[] = {{1, 1}, {93, 1}, {94, 1}, {95, 2}, {188, 2}, {189, 3}};
    for (const auto& c : cases) {
        TestHost host;
        std::vector<int32_t> words(size_t(c.words));
        for (int i = 0; i < c.words; ++i)
            words[size_t(i)] = i + 1;
        host.SetBuffer(words);
        TTransferManager t(&host);
        ASSERT_TRUE(t.CreateData(trmFull, 0)) << c.words;
        EXPECT_EQ(t.TotalBlocks(), c.blocks) << c.words;
        EXPECT_EQ(t.DataFull(), words);
        EXPECT_EQ(t.ActiveBlock(), 1);
        for (int k = 1; k <= c.blocks; ++k)
            EXPECT_EQ(t.DataBlock(k), BlockOf(words, k)) << c.words << " block " << k;
        EXPECT_TRUE(t.DataBlock(0).empty());
        EXPECT_TRUE(t.DataBlock(c.blocks + 1).empty());
    }
}

// Blocks are cut from the buffer when asked: the last one of a piece, partial and
// padded, is whole once a longer piece came in, and a shorter program has no more.
TEST(TransferManagerData, BlocksAreCutFromTheBufferThatIsThereWhenAsked) {
    TestHost host;
    TTransferManager t(&host);
    const auto piece = [](int words) {
        std::vector<int32_t> w(static_cast<size_t>(words));
        for (int i = 0; i < words; ++i)
            w[size_t(i)] = 7000 + i;
        return w;
    };
    struct Case {
        TTransferMode mode;
        int words;
        int blocks;
    } cases[] = {{trmDynamic, 2 * W + 5, 3},
                 {trmDynamic, 3 * W, 3},
                 {trmDynamicEnd, 4 * W + 1, 5},
                 {trmFull, W - 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const auto words = piece(c.words);
        host.SetBuffer(words);
        ASSERT_TRUE(t.CreateData(c.mode, 0));
        ASSERT_EQ(t.TotalBlocks(), c.blocks);
        for (int k = 1; k <= c.blocks; ++k)
            EXPECT_EQ(t.DataBlock(k), BlockOf(words, k)) << "block " << k;
        EXPECT_TRUE(t.DataBlock(c.blocks + 1).empty());
    }
}

TEST(TransferManagerData, FailedCreateDataEmptiesTheManager) {
    struct Case {
        const char* name;
        bool present;
        std::vector<int32_t> buffer;
        TTransferMode before; // mode of an earlier successful call
        TTransferMode mode;
    } cases[] = {
        {"no buffer", false, {}, trmFull, trmFull},
        {"empty buffer", true, {}, trmFull, trmFull},
        {"dynamic after the end piece", true, std::vector<int32_t>(200, 7), trmDynamicEnd, trmDynamic},
        {"end piece after the end piece", true, std::vector<int32_t>(200, 7), trmDynamicEnd, trmDynamicEnd},
        {"unknown mode", true, std::vector<int32_t>(200, 7), trmFull, TTransferMode(7)},
    };
    for (const auto& c : cases) {
        TestHost host;
        host.SetBuffer(std::vector<int32_t>(100, 3));
        TTransferManager t(&host);
        ASSERT_TRUE(t.CreateData(c.before, 0)) << c.name;
        host.SetBuffer(c.buffer, c.present);
        EXPECT_FALSE(t.CreateData(c.mode, 5)) << c.name;
        EXPECT_EQ(t.TotalBlocks(), 0) << c.name;
        EXPECT_TRUE(t.DataFull().empty()) << c.name;
        EXPECT_TRUE(t.DataBlock(1).empty()) << c.name;
        EXPECT_EQ(t.Mode(), trmFull) << c.name;
        EXPECT_EQ(t.PauseBlock(), 0) << c.name;
        EXPECT_EQ(t.ActiveBlock(), 0) << c.name;
        EXPECT_EQ(t.Phase(), trpStandby) << c.name;
    }
}

TEST(TransferManagerData, DynamicPiecesMarkACountChangeAndKeepThePauseBlock) {
    TestHost host;
    TTransferManager t(&host);
    host.SetBuffer(Program(3, false));
    ASSERT_TRUE(t.CreateData(trmDynamic, 3));
    EXPECT_TRUE(t.TotalBlocksChanged());
    EXPECT_EQ(t.PauseBlock(), 3);
    host.SetBuffer(Program(5, false));
    ASSERT_TRUE(t.CreateData(trmDynamic, 5));
    EXPECT_EQ(t.TotalBlocks(), 5);
    EXPECT_EQ(t.PauseBlock(), 5);
    host.SetBuffer(Program(6, true));
    ASSERT_TRUE(t.CreateData(trmDynamicEnd, 9));
    EXPECT_EQ(t.PauseBlock(), 0);
    EXPECT_EQ(t.Mode(), trmDynamicEnd);
    EXPECT_TRUE(t.TotalBlocksChanged());
    // A new full program starts over.
    host.SetBuffer(Program(2, true));
    ASSERT_TRUE(t.CreateData(trmFull, 0));
    EXPECT_EQ(t.Mode(), trmFull);
    EXPECT_EQ(t.TotalBlocks(), 2);
}

TEST_F(BlockTransferTest, FullProgramStreamsThroughTheHandshakeInOrder) {
    const auto program = Program(6, true);
    Load(program, trmFull, 0, 0x5EEDF00D);
    DriveFromPolling();
    board().ClearLog();
    StartJob();
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(zctest::WaitUntil([&] { return transfer->Phase() == trpStandby; }, 5000));

    // The hand-shake: the count, the checksum and 2, in this order, once.
    std::vector<std::string> order;
    for (const auto& e : Log())
        if (e.command == "W" && (e.symbol == "IMED.TotalBlocks" || e.symbol == "INTFMON.ISOFileCRC" ||
                                 e.symbol == "IMED.SyncroState"))
            order.push_back(e.symbol);
    EXPECT_EQ(order,
              (std::vector<std::string>{"IMED.TotalBlocks", "INTFMON.ISOFileCRC", "IMED.SyncroState"}));
    EXPECT_EQ(Written("IMED.TotalBlocks"), std::vector<int32_t>{6});
    EXPECT_EQ(Written("IMED.SyncroState"), std::vector<int32_t>{2});
    EXPECT_EQ(uint32_t(BoardLong("INTFMON.MonitorO", 50)), 0x5EEDF00Du);

    // Every block once, whole and in order, each confirmed with its number.
    ExpectBlocksInOrder(program, 1, 6);
    EXPECT_EQ(Written("IMED.OutputBlockIndex"), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(transfer->Percent(), 100);
    const auto p = Positions();
    EXPECT_EQ(p[0], TargetOf(6)[0]);
    EXPECT_EQ(p[1], TargetOf(6)[1]);
    EXPECT_EQ(p[2], TargetOf(6)[2]);
}

TEST_F(BlockTransferTest, PhasesAndPercentFollowTheBoardStepByStep) {
    const auto program = Program(4, true);
    Load(program, trmFull, 0);
    // One block held ahead of execution, and the first move lasting until the board's
    // clock is moved: the board has room for two blocks.
    boardsim::MachineSettings s = board().machine().Settings();
    s.queueBlocks = 1;
    s.zeroTime = false;
    board().machine().SetSettings(s);
    board().machine().UseManualClock(true);
    Step();
    EXPECT_EQ(transfer->Phase(), trpStandby); // the board asks for nothing yet
    StartJob();
    Step();
    EXPECT_EQ(transfer->Phase(), trpInitDownload);
    Step();
    EXPECT_EQ(transfer->Phase(), trpWaitAccepted);
    EXPECT_EQ(BoardLong("IMED.SyncroState"), 3);
    Step();
    EXPECT_EQ(transfer->Phase(), trpSendDataBlock);
    EXPECT_EQ(transfer->Percent(), -1);
    Step();
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 1);
    EXPECT_EQ(transfer->Percent(), 25);
    Step();
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 2);
    EXPECT_EQ(transfer->Percent(), 50);
    Step();
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 2) << "no room until the first move ends";
    board().machine().UseManualClock(false);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            transfer->TransferToTarget();
            return BoardLong("INTFMON.JobExecutionState") == 3;
        },
        20000));
    ExpectBlocksInOrder(program, 1, 4);
}

TEST_F(BlockTransferTest, BlockRequestsOutsideTheProgramSendNothing) {
    for (int asked : {5, 6, 1000}) {
        SCOPED_TRACE(asked);
        board().ClearLog();
        transfer->Init();
        Load(Program(4, true), trmFull, 0);
        boardsim::MachineFaults f;
        f.requestBlockIndex = asked; // the first block asked after acceptance
        board().machine().SetFaults(f);
        StartJob();
        Steps(4);
        ASSERT_EQ(transfer->Phase(), trpSendDataBlock);
        ASSERT_EQ(BoardLong("IMED.InputBlockIndex"), asked);
        Steps(5);
        EXPECT_EQ(CountLog("W", "IMED.DataBlock"), 0);
        EXPECT_EQ(CountLog("W", "IMED.OutputBlockIndex"), 0);
        EXPECT_EQ(transfer->Phase(), trpSendDataBlock);
        EXPECT_EQ(transfer->Percent(), -1);
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 1));
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return board().machine().State() == boardsim::MachineState::Idle; }));
        Steps(2);
        EXPECT_EQ(transfer->Phase(), trpStandby);
    }
}

// A board that asks first for a later block (as one that picks a job up) gets that block
// and the ones after it, the last one partial in the buffer and padded on the link.
TEST_F(BlockTransferTest, AStreamStartingAtALaterBlockSendsTheBlocksFromThere) {
    const auto program = Program(4, true);
    ASSERT_LT(program.size(), size_t(4 * W));
    for (int asked : {2, 4}) {
        SCOPED_TRACE(asked);
        board().ClearLog();
        transfer->Init();
        Load(program, trmFull, 0);
        boardsim::MachineFaults f;
        f.requestBlockIndex = asked;
        board().machine().SetFaults(f);
        DriveFromPolling();
        StartJob();
        ASSERT_TRUE(WaitForJobEnd());
        access->SetOnRefreshDataDone(nullptr);
        ExpectBlocksInOrder(program, asked, 4);
        EXPECT_EQ(Positions()[0], TargetOf(4)[0]);
    }
}

TEST_F(BlockTransferTest, UnexpectedBoardStateWhileWaitingForAcceptanceReturnsToStandby) {
    Load(Program(3, true), trmFull, 0);
    boardsim::MachineFaults f;
    f.stallHandshakeAt = 1; // the board ignores the 2 and keeps asking
    board().machine().SetFaults(f);
    StartJob();
    Steps(2);
    ASSERT_EQ(transfer->Phase(), trpWaitAccepted);
    Step(); // reads 1
    EXPECT_EQ(transfer->Phase(), trpStandby);

    Steps(2); // asks again, announces again
    ASSERT_EQ(transfer->Phase(), trpWaitAccepted);
    ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 1));
    Step(); // reads 0
    EXPECT_EQ(transfer->Phase(), trpStandby);
    EXPECT_EQ(CountLog("W", "IMED.DataBlock"), 0);
}

TEST_F(BlockTransferTest, LinkLossInAnyPhaseReturnsToStandby) {
    const auto program = Program(8, true);
    boardsim::MachineSettings s = board().machine().Settings();
    s.queueBlocks = 1;
    s.zeroTime = false; // the board stays in the job while the link is down
    board().machine().SetSettings(s);
    // Steps before the loss: the board still asks for a program (1), the program
    // announced (2), the board accepted (3), blocks went (5).
    for (const int phaseSteps : {1, 2, 3, 5}) {
        SCOPED_TRACE(phaseSteps);
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 1));
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return board().machine().State() == boardsim::MachineState::Idle; }));
        host.state = cncs_Connected;
        transfer->Init();
        Load(program, trmDynamic, 6);
        board().ClearLog();
        StartJob();
        Steps(phaseSteps);
        ASSERT_NE(transfer->Phase(), trpStandby);
        host.state = cncs_Disconnected;
        transfer->TransferToTarget();
        EXPECT_EQ(transfer->Phase(), trpStandby);
        EXPECT_EQ(transfer->Percent(), 0);
        EXPECT_EQ(transfer->PauseBlock(), 6) << "only a later piece lifts the pause block";
        EXPECT_EQ(transfer->ActiveBlock(), 0);
        // The data stay for the next start.
        EXPECT_EQ(transfer->TotalBlocks(), 8);
        // Back: a board that still asks gets the hand-shake again; a board mid-stream
        // gets its blocks from where it stands, up to the pause block, each once.
        host.state = cncs_Connected;
        Steps(3);
        EXPECT_EQ(transfer->Phase(), trpSendDataBlock);
        EXPECT_EQ(CountLog("W", "IMED.TotalBlocks"), 1) << "announced once";
        ASSERT_TRUE(zctest::WaitUntil([&] {
            transfer->TransferToTarget();
            return BoardLong("IMED.OutputBlockIndex") == 6;
        }));
        ExpectBlocksInOrder(program, 1, 6);
    }
}

// The operator closes the link while a step is under way: the step does not take its own
// next exchange, refused for want of a link, for a link failure. The link reads closed,
// not in error, and the transfer is in standby.
TEST_F(BlockTransferTest, ALinkClosedDuringAStepIsLeftClosedNotInError) {
    // Without block A's mirror the step in standby asks the board for its state: the
    // exchange that the close must not turn into a link failure.
    access->RemoveSymbol(TKavroDataMonitor::BlockSymbol(mbA));
    const auto closeLink = [this] {
        TBoardLockGuard link(*access);
        link->Disconnect();
    };
    bool closing = false;
    std::atomic<bool> tried{false};
    struct Case {
        const char* what;
        std::function<void()> close;
        bool stepExchanged; // the step read the board before the link closed
    } cases[] = {
        // The step had read the state as connected just before.
        {"closed before the step", closeLink, false},
        // Another thread closes it once the step has looked at the state: the close
        // waits for the step's end, however long the thread tries to get in first.
        {"closed from another thread during the step",
         [&] {
             host.onStateRead = [&] {
                 if (closing)
                     return;
                 closing = true;
                 closer = std::thread([&] {
                     TSmartCriticalSection& lock = access->Thread()->BoardLock();
                     const QDeadlineTimer patience(300);
                     bool got = false;
                     while (!(got = lock.try_lock()) && !patience.hasExpired())
                         std::this_thread::yield();
                     if (got) {
                         closeLink();
                         lock.unlock();
                         tried = true;
                     } else {
                         tried = true;
                         closeLink();
                     }
                 });
                 while (!tried)
                     std::this_thread::yield();
             };
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (access->ConnectionState() != cncs_Connected) {
            ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        }
        transfer->Init();
        Load(Program(4, true), trmFull, 0);
        ASSERT_EQ(transfer->Phase(), trpStandby);
        board().ClearLog();
        c.close();
        transfer->TransferToTarget();
        if (closer.joinable())
            closer.join();
        host.onStateRead = nullptr;
        EXPECT_EQ(access->ConnectionState(), cncs_Disconnected);
        EXPECT_EQ(transfer->Phase(), trpStandby);
        EXPECT_EQ(CountLog("R", "IMED.SyncroState") > 0, c.stepExchanged);
    }
}

TEST_F(BlockTransferTest, PauseBlockHoldsTheStreamUntilALaterPieceRaisesIt) {
    const auto program = Program(10, true);
    // The piece carries more blocks than may go: those after 7 wait for the data.
    Load(program, trmDynamic, 7);
    DriveFromPolling();
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("IMED.InputBlockIndex") == 8; }));
    ASSERT_TRUE(WaitForCycles(10));
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 7);
    ExpectBlocksInOrder(program, 1, 7);
    EXPECT_EQ(transfer->Phase(), trpSendDataBlock);

    host.SetBuffer(program);
    ASSERT_TRUE(transfer->CreateData(trmDynamicEnd, 0));
    ASSERT_TRUE(WaitForJobEnd());
    ExpectBlocksInOrder(program, 1, 10);
    EXPECT_EQ(Positions()[0], TargetOf(10)[0]);
}

TEST_F(BlockTransferTest, PieceThatCameInWhileTheLinkWasDownKeepsItsPauseBlock) {
    const auto program = Program(10, true);
    host.state = cncs_Disconnected;
    Load(program, trmDynamic, 7);
    transfer->TransferToTarget(); // the refresh-done handler's pass without a link
    EXPECT_EQ(transfer->Phase(), trpStandby);
    EXPECT_EQ(transfer->PauseBlock(), 7);

    host.state = cncs_Connected;
    DriveFromPolling();
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("IMED.InputBlockIndex") == 8; }));
    ASSERT_TRUE(WaitForCycles(10));
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 7);
    ExpectBlocksInOrder(program, 1, 7);
}

TEST_F(BlockTransferTest, GrowingProgramTellsTheNewCountBeforeItsNextBlock) {
    const auto program = Program(8, true);
    Load(Program(3, false), trmDynamic, 3);
    StartJob();
    // Until the board has taken the three blocks and waits for more.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        transfer->TransferToTarget();
        return BoardLong("IMED.OutputBlockIndex") == 3 && (BoardLong("INTFMON.MonitorO", 46) & (1 << 6)) != 0;
    }));
    Steps(3);
    EXPECT_EQ(CountLog("W", "IMED.DataBlock"), 6); // three blocks in two halves each

    host.SetBuffer(Program(6, false));
    ASSERT_TRUE(transfer->CreateData(trmDynamic, 6));
    EXPECT_TRUE(transfer->TotalBlocksChanged());
    board().ClearLog();
    Step();
    std::vector<std::string> writes;
    for (const auto& e : Log())
        if (e.command == "W")
            writes.push_back(e.symbol);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "IMED.TotalBlocks");
    EXPECT_EQ(Written("IMED.TotalBlocks"), std::vector<int32_t>{6});
    EXPECT_FALSE(transfer->TotalBlocksChanged());

    host.SetBuffer(program);
    ASSERT_TRUE(transfer->CreateData(trmDynamicEnd, 0));
    DriveFromPolling();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(BoardLong("IMED.TotalBlocks"), 8);
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), 8);
    EXPECT_EQ(Positions()[1], TargetOf(8)[1]);
}

TEST_F(BlockTransferTest, PiecesFromAnotherThreadWhileStreamingKeepEveryBlockWhole) {
    constexpr int total = 40;
    const auto program = Program(total, true);
    Load(Program(1, false), trmDynamic, 1);
    DriveFromPolling();
    StartJob();
    std::atomic<int> failures{0};
    std::thread feeder([&] {
        for (int k = 2; k < total; ++k) {
            host.SetBuffer(Program(k, false));
            // The same piece again and again until the board has taken what came
            // before it, so that pieces land while blocks go out.
            const int64_t until = MonotonicMilliseconds() + 5000;
            do {
                if (!transfer->CreateData(trmDynamic, k))
                    ++failures;
                if (transfer->DataFull().size() != size_t(k * W))
                    ++failures;
            } while (BoardLong("IMED.OutputBlockIndex") < k - 1 && MonotonicMilliseconds() < until);
        }
        host.SetBuffer(program);
        if (!transfer->CreateData(trmDynamicEnd, 0))
            ++failures;
    });
    feeder.join();
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(WaitForJobEnd(20000));
    ExpectBlocksInOrder(program, 1, total);
    EXPECT_EQ(Written("IMED.TotalBlocks").back(), total);
    EXPECT_EQ(Positions()[0], TargetOf(total)[0]);
}

// A board that waits for a block that never comes is reported once per wait, after
// the time-out on the program clock: a confirmation the board keeps refusing, and a
// stream of a program that this transfer did not announce (it is never fed).
TEST_F(BlockTransferTest, ABoardWaitingInVainIsReportedOnceAfterTheTimeOut) {
    UseManualClock();
    // Long enough that the blocks a step sends before the cut never end it.
    const auto program = Program(40, true);
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = false;
    s.linkTimeoutMs = 600000;
    board().machine().SetSettings(s);
    struct Case {
        const char* what;
        std::function<void()> cutOff; // once two blocks went
    } cases[] = {
        {"confirmation refused",
         [&] {
             boardsim::MachineFaults f;
             f.refusedWrites = {"IMED.OutputBlockIndex"};
             board().machine().SetFaults(f);
         }},
        {"another program than the board's",
         [&] {
             transfer->Init();
             Load(program, trmFull, 0, 0x5555AAAA);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board().machine().SetFaults(boardsim::MachineFaults{});
        {
            std::lock_guard g(host.mutex);
            host.stalls.clear();
        }
        transfer->Init();
        Load(program, trmFull, 0);
        StartJob();
        ASSERT_TRUE(zctest::WaitUntil([&] {
            Step();
            return BoardLong("IMED.OutputBlockIndex") >= 2;
        }));
        c.cutOff();
        // The board runs dry and asks for a block that does not come.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            Step();
            return BoardLong("IMED.InputBlockIndex") > BoardLong("IMED.OutputBlockIndex");
        }));
        const int32_t asked = BoardLong("IMED.InputBlockIndex");
        const size_t taken = zctest::WrittenValues(Log(), "IMED.OutputBlockIndex").size();
        Steps(2);
        AdvanceManualClock(TTransferManager::StreamStallTimeoutMs - 1);
        Steps(2);
        EXPECT_TRUE(host.Stalls().empty()) << "reported before the time-out";
        AdvanceManualClock(1);
        Steps(2);
        EXPECT_EQ(host.Stalls(), std::vector<int32_t>{asked});
        AdvanceManualClock(TTransferManager::StreamStallTimeoutMs);
        Steps(2);
        EXPECT_EQ(host.Stalls().size(), 1u) << "once per wait";
        EXPECT_EQ(zctest::WrittenValues(Log(), "IMED.OutputBlockIndex").size(), taken)
            << "nothing was taken meanwhile";

        board().machine().SetFaults(boardsim::MachineFaults{});
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StopJob), 1));
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return board().machine().State() == boardsim::MachineState::Idle; }));
    }
}

// A step sends at most one block, and only one the board asked for: never more than
// the board has room for, however much room it has.
TEST_F(BlockTransferTest, AStepSendsOneAskedForBlockAndNeverMore) {
    const auto program = Program(30, true);
    for (const bool zeroTime : {false, true}) {
        SCOPED_TRACE(zeroTime ? "a board that runs every block at once"
                              : "a board running its first block with room for two more");
        boardsim::MachineSettings s = board().machine().Settings();
        s.zeroTime = zeroTime;
        s.queueBlocks = 2;
        board().machine().SetSettings(s);
        board().machine().UseManualClock(true);
        transfer->Init();
        Load(program, trmFull, 0);
        board().ClearLog();
        StartJob();
        Steps(3);
        ASSERT_EQ(transfer->Phase(), trpSendDataBlock);
        Step();
        EXPECT_EQ(Written("IMED.OutputBlockIndex").size(), 1u);
        EXPECT_EQ(transfer->Percent(), 100 / 30);
        if (!zeroTime) {
            Steps(2);
            EXPECT_EQ(Written("IMED.OutputBlockIndex").size(), 3u);
            Step();
            EXPECT_EQ(Written("IMED.OutputBlockIndex").size(), 3u) << "no room: nothing more goes";
            // The three moves end; the board asks again and has room for three.
            board().machine().Advance(1000);
            Steps(3);
            EXPECT_EQ(Written("IMED.OutputBlockIndex"), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
        } else {
            board().machine().UseManualClock(false);
            ASSERT_TRUE(zctest::WaitUntil([&] {
                transfer->TransferToTarget();
                return BoardLong("INTFMON.JobExecutionState") == 3;
            }));
            ExpectBlocksInOrder(program, 1, 30);
        }
        ExpectOnlyAskedBlocks();
        StopBoard();
    }
}

// While the board takes blocks as fast as they come, the round after a block went reads
// the mode and the monitor blocks back to back: one short pause a round, after it, for
// the other threads, instead of one after every read. Once no block goes, every read is
// followed by its pause again. Each block still waits for a round of its own: between
// two confirmations the board was read once for each subscribed symbol.
TEST_F(BlockTransferTest, WhileBlocksStreamARoundPausesOnceAndEachBlockTakesARound) {
    const std::vector<std::string> subscribed = {"INTFMON.MonitorO[1,49]", "INTFMON.MonitorO[50,49]",
                                                 "INTFMON.MonitorO[99,49]"};
    ASSERT_GE(access->AddSymbol(TKavroDataMonitor::BlockSymbol(mbB)), 0);
    ASSERT_GE(access->AddSymbol(TKavroDataMonitor::BlockSymbol(mbC)), 0);
    // The mode is read every round, so that each of the round's passes reads the board.
    access->SetKavroModeUpdateTime(0);
    const int readsPerRound = 1 + int(subscribed.size());
    const auto program = Program(30, true);
    Load(program, trmFull, 0);
    struct TRound {
        uint64_t pauses; // short pauses before the round's last pass ended
        int taken;       // blocks the board had taken after the round's step
    };
    std::mutex mutex;
    std::vector<TRound> rounds;
    access->SetOnRefreshDataDone([&](void*, TConnectionState state, bool completed) {
        if (state != cncs_Connected || !completed)
            return;
        transfer->TransferToTarget();
        std::lock_guard g(mutex);
        rounds.push_back({access->Thread()->ShortPauses(), board().machine().BlocksTaken()});
    });
    board().ClearLog();
    StartJob();
    ASSERT_TRUE(WaitForJobEnd());
    ASSERT_TRUE(WaitForCycles(5));
    access->SetOnRefreshDataDone(nullptr);

    int backToBack = 0, paced = 0;
    for (size_t i = 2; i < rounds.size(); ++i) {
        const bool blockWent = rounds[i - 1].taken > rounds[i - 2].taken;
        const uint64_t pauses = rounds[i].pauses - rounds[i - 1].pauses;
        EXPECT_EQ(pauses, blockWent ? 1u : uint64_t(readsPerRound)) << "round " << i;
        ++(blockWent ? backToBack : paced);
    }
    EXPECT_GE(backToBack, 29) << "every block but the last";
    EXPECT_GE(paced, 3) << "the rounds after the job";

    ExpectBlocksInOrder(program, 1, 30);
    std::map<std::string, int> reads;
    int confirmed = 0;
    for (const auto& e : Log()) {
        if (e.command == "R" && e.count > 0)
            ++reads[e.symbol + "[" + std::to_string(e.index) + "," + std::to_string(e.count) + "]"];
        if (e.command == "W" && e.symbol == "IMED.OutputBlockIndex" && e.error.empty()) {
            if (confirmed++ > 0) {
                for (const std::string& symbol : subscribed)
                    EXPECT_EQ(reads[symbol], 1) << symbol << " before block " << confirmed;
            }
            reads.clear();
        }
    }
}

TEST_F(BlockTransferTest, TheBoardIsAtRestOnlyWhenIdleWithNoTransferUnderWay) {
    Load(Program(6, true), trmFull, 0);
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = false;
    s.queueBlocks = 1;
    board().machine().SetSettings(s);
    // The job lasts until the board's clock moves.
    board().machine().UseManualClock(true);
    Step();
    EXPECT_TRUE(transfer->BoardAtRest()) << "a program loaded and no job";
    StartJob();
    // The board asks, the program announces, the board accepts, blocks go.
    for (int i = 1; i <= 5; ++i) {
        Step();
        EXPECT_FALSE(transfer->BoardAtRest()) << "step " << i;
    }
    ASSERT_EQ(transfer->Phase(), trpSendDataBlock);
    board().machine().UseManualClock(false);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        transfer->TransferToTarget();
        return BoardLong("INTFMON.JobExecutionState") == 3 && transfer->Phase() == trpStandby;
    }));
    Step();
    EXPECT_TRUE(transfer->BoardAtRest()) << "the job over";
    host.state = cncs_Disconnected;
    EXPECT_FALSE(transfer->BoardAtRest());
    host.state = cncs_Connected;
}

// A program loaded and the board at rest: the step reads the board's state from the block A
// the round brought and asks the board nothing; once the board asks, one step announces.
TEST_F(BlockTransferTest, AStepAtRestAsksTheBoardNothing) {
    Load(Program(3, true), trmFull, 0);
    Step();
    board().ClearLog();
    Steps(4);
    EXPECT_EQ(CountLog("R", "IMED.SyncroState"), 0);
    EXPECT_EQ(transfer->Phase(), trpStandby);
    StartJob();
    Step();
    EXPECT_EQ(transfer->Phase(), trpInitDownload);
}
