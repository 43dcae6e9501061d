// A program compiled by our compiler streams to the emulated board as the program
// streams it: one transfer step after every completed polling round, the
// connection state following the board connection.

#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "osCNCCoreLibrary.h"
#include "osHashUtils.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osTargetKavroAccess.h"
#include "osTransferManager.h"
#include "ZcTestEnv.h"

#include <QFile>

#include <atomic>

namespace {

class CompilerHost : public ITransferManagerHost {
public:
    TConnectionState TransferConnectionState() const override { return state.load(); }
    TTargetKavroAccess* TransferTargetKavroAccess() const override { return access; }
    // The core library bridge, as the project manager takes the buffer.
    bool TransferGetCanonCmdBuffer(std::vector<int32_t>& Buffer) override {
        return CompilerGetCanonCmdBuffer(Buffer);
    }

    std::atomic<TConnectionState> state{cncs_Disconnected};
    TTargetKavroAccess* access = nullptr;
};

// A raster of rapids long enough for several blocks, ending at X 12.5 Y -3 Z 4.
QByteArray Raster(int lines) {
    QByteArray text;
    for (int i = 1; i <= lines; ++i)
        text += "G0 X" + QByteArray::number(i % 7) + " Y" + QByteArray::number(i % 5) + " Z" +
                QByteArray::number(i % 3) + "\n";
    return text;
}
const QByteArray EndMoves = "G0 X12.5 Y-3 Z4\nM2\n";

class BlockStreamTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        boardsim::MachineSettings s = board().machine().Settings();
        s.zeroTime = true;
        board().machine().SetSettings(s);

        run = zctest::MakeSubDir(QStringLiteral("run"));
        macros = zctest::MakeSubDir(QStringLiteral("macros")) + QLatin1Char('/');
        par = run + QStringLiteral("/board.par");
        tol = run + QStringLiteral("/board.tol");
        ngc = run + QStringLiteral("/board.ngc");
        TNGCParameters parameters;
        TNGCTools tools;
        ASSERT_TRUE(parameters.ExportValuesToFile(par));
        ASSERT_TRUE(tools.ExportValuesToFile(tol, 0, true));

        access = std::make_unique<TTargetKavroAccess>();
        host.access = access.get();
        int loaded = -1;
        {
            TBoardLockGuard t(*access);
            // As the program wires it until the desktop does: the connection's state
            // becomes the manager's.
            t->OnConnectionStateChange = [this](TTargetKavro*, TConnectionState s) { host.state = s; };
            PointAt(*t);
            t->SetCachePath(CacheFolder());
            t->Connect();
            loaded = t->LoadSymbols(QString(), true);
        }
        ASSERT_EQ(loaded, 0);
        ASSERT_EQ(host.state.load(), cncs_Connected);
        // As the desktop subscribes after connecting.
        ASSERT_GE(access->AddSymbol(TKavroDataMonitor::BlockSymbol(mbA)), 0);
        transfer = std::make_unique<TTransferManager>(&host);
        // The refresh-done handler's transfer step: after every completed round, and
        // on the passes without a link, where it only falls back to standby.
        access->SetOnRefreshDataDone([this](void*, TConnectionState state, bool completed) {
            if (state != cncs_Connected || completed)
                transfer->TransferToTarget();
        });
        access->SetThreadSlotTime(0);
        access->SetRefreshDataEnabled(true);
    }
    void TearDown() override {
        access->SetOnRefreshDataDone(nullptr);
        transfer.reset();
        access.reset();
        BoardTest::TearDown();
    }

    int32_t Compile(const QByteArray& program, bool externalData) {
        QFile f(ngc);
        if (!f.open(QIODevice::WriteOnly) || f.write(program) != program.size())
            return -1000;
        f.close();
        if (CompilerSetParameter(QStringLiteral("enable_external_data_handling"),
                                 CompilerParameterKindBoolean,
                                 CompilerParameterBooleanText(externalData)) != 0)
            return -1001;
        if (CompilerInit(par, tol, macros, QString(), QString(), 7u) != 0)
            return -1002;
        for (const auto& a : answers)
            CompilerAddRuntimeDataInfo(a.first, a.second, data);
        return CompilerCompileFromFile(ngc, false, 0);
    }
    static uint32_t BufferCRC(const std::vector<int32_t>& words) {
        uint32_t crc;
        CRC32Init(crc);
        for (int32_t w : words)
            CRC32Update(crc, uint32_t(w));
        CRC32Final(crc);
        return crc;
    }
    // The board holds at an input wait's answer until the program takes it, as the
    // compile thread does.
    void AcknowledgeDataRequest() {
        ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("INTFMON.RuntimeDataRequestType") == 48; }));
        ASSERT_TRUE(
            access->WriteValue(0, QString::fromLatin1(BoardSymbols::Intfmon::RuntimeDataRequestType), 1));
    }
    void StartJob() {
        ASSERT_TRUE(access->WriteValue(0, QString::fromLatin1(BoardSymbols::Intfmon::JobExecutionState), 1));
        ASSERT_TRUE(access->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StartJob), 1));
    }
    int32_t BoardLong(const std::string& name, uint32_t first = 1) {
        auto v = board().Values(name, first, 1);
        return v && !v->empty() ? int32_t((*v)[0]) : INT32_MIN;
    }
    bool WaitForJobEnd() {
        return zctest::WaitUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 3; }, 20000);
    }
    bool WaitForRounds(uint32_t more) {
        const uint32_t target = access->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, 5000);
    }
    // The writes of the log as "symbol=value" (blocks as "IMED.DataBlock"), and the
    // reads of the hand-shake state as "R IMED.SyncroState=value".
    std::vector<std::string> HandshakeTrace() {
        std::vector<std::string> out;
        for (const auto& e : Log()) {
            if (!e.error.empty() || e.values.empty())
                continue;
            const std::string v = std::to_string(int64_t(e.values[0]));
            if (e.command == "R" && e.symbol == "IMED.SyncroState" && v == "1")
                out.push_back("R " + e.symbol + "=" + v);
            else if (e.command == "W" && e.symbol == "IMED.DataBlock")
                out.push_back(e.symbol);
            else if (e.command == "W" && e.symbol.rfind("IMED.", 0) == 0)
                out.push_back(e.symbol + "=" + v);
            else if (e.command == "W" && e.symbol == "INTFMON.ISOFileCRC")
                out.push_back(e.symbol);
        }
        // Collapse the repeated reads while the board asks.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // The words the board took, block after block, in order of confirmation.
    std::vector<int32_t> StreamedWords() {
        std::vector<int32_t> out;
        for (const auto& block : zctest::StreamedBlocks(Log(), TTransferManager::BlockWords))
            out.insert(out.end(), block.words.begin(), block.words.end());
        return out;
    }
    static std::vector<int32_t> Padded(std::vector<int32_t> words) {
        words.resize((words.size() + TTransferManager::BlockWords - 1) / TTransferManager::BlockWords *
                         TTransferManager::BlockWords,
                     0);
        return words;
    }
    void ExpectEndPosition() {
        const auto p = board().machine().Positions();
        EXPECT_EQ(p[0], 12500);
        EXPECT_EQ(p[1], -3000);
        EXPECT_EQ(p[2], 4000);
    }

    QString run, macros, par, tol, ngc;
    std::vector<std::pair<int32_t, int32_t>> answers; // id, kind
    TCNCRuntimeData data;
    CompilerHost host;
    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TTransferManager> transfer;
};

} // namespace

TEST_F(BlockStreamTest, CompiledProgramStreamsAndTheMachineEndsWhereTheProgramEnds) {
    ASSERT_EQ(Compile(Raster(60) + EndMoves, false), 0);
    ASSERT_TRUE(transfer->CreateData(trmFull, 0));
    const int32_t blocks = transfer->TotalBlocks();
    ASSERT_GE(blocks, 5);
    const uint32_t crc = BufferCRC(transfer->DataFull());
    transfer->SetHashes({0, 0, 0, 0, crc});

    board().ClearLog();
    StartJob();
    ASSERT_TRUE(WaitForJobEnd());

    std::vector<std::string> expected = {"R IMED.SyncroState=1", "IMED.TotalBlocks=" + std::to_string(blocks),
                                         "INTFMON.ISOFileCRC", "IMED.SyncroState=2"};
    for (int k = 1; k <= blocks; ++k) {
        expected.push_back("IMED.DataBlock");
        expected.push_back("IMED.OutputBlockIndex=" + std::to_string(k));
    }
    EXPECT_EQ(HandshakeTrace(), expected);
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), blocks);
    EXPECT_EQ(uint32_t(BoardLong("INTFMON.MonitorO", 50)), crc) << "block B word 0";
    EXPECT_EQ(StreamedWords(), Padded(transfer->DataFull()));
    ExpectEndPosition();
    ASSERT_TRUE(zctest::WaitUntil([&] { return transfer->Phase() == trpStandby; }));
    EXPECT_EQ(transfer->Percent(), 100);
}

TEST_F(BlockStreamTest, PauseBlockHoldsTheBoardAtTheDataRequestUntilTheLastPiece) {
    const QByteArray program = Raster(30) + "M66 P3 L0 Q1\n" + Raster(30) + EndMoves;
    // Where the request's block is: the first step of a compile that stops there.
    ASSERT_EQ(Compile(program, true), 100);
    int32_t id = 0, kind = 0, line = 0, block = -1;
    ASSERT_EQ(CompilerGetExternalDataRequestInfo(id, kind, line, block), 0);
    ASSERT_GE(block, 1);
    const int32_t pause = block + 1;

    // The whole program, held back after the request's block.
    ASSERT_EQ(Compile(program, false), 0);
    ASSERT_TRUE(transfer->CreateData(trmDynamic, pause));
    ASSERT_GT(transfer->TotalBlocks(), pause + 1);
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("IMED.InputBlockIndex") == pause + 1; }));
    ASSERT_TRUE(WaitForRounds(10));
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), pause);
    EXPECT_EQ(BoardLong("INTFMON.JobExecutionState"), 1) << "the job waits, it does not end";

    AcknowledgeDataRequest();
    ASSERT_TRUE(transfer->CreateData(trmDynamicEnd, 0));
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), transfer->TotalBlocks());
    EXPECT_EQ(StreamedWords(), Padded(transfer->DataFull()));
    ExpectEndPosition();
}

TEST_F(BlockStreamTest, ProgramThatGrowsWhileItRunsIsFedPieceByPiece) {
    const QByteArray program = Raster(30) + "M66 P3 L0 Q1\n" + Raster(30) + EndMoves;
    ASSERT_EQ(Compile(program, true), 100);
    int32_t id = 0, kind = 0, line = 0, block = -1;
    ASSERT_EQ(CompilerGetExternalDataRequestInfo(id, kind, line, block), 0);
    ASSERT_TRUE(transfer->CreateData(trmDynamic, block + 1));
    const int32_t firstCount = transfer->TotalBlocks();
    EXPECT_EQ(firstCount, block + 1) << "the piece ends with the request's block";
    const std::vector<int32_t> firstPiece = transfer->DataFull();

    StartJob();
    AcknowledgeDataRequest();
    // The board runs through the first piece and waits for more.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        return BoardLong("IMED.OutputBlockIndex") == firstCount &&
               (BoardLong("INTFMON.MonitorO", 46) & (1 << 6)) != 0;
    }));

    // The answer comes; the next compile step finishes the program.
    answers.push_back({id, kind});
    data.Data[0] = 1;
    ASSERT_EQ(Compile(program, true), 0);
    ASSERT_TRUE(transfer->CreateData(trmDynamicEnd, 0));
    const std::vector<int32_t> whole = transfer->DataFull();
    ASSERT_GT(whole.size(), firstPiece.size());
    ASSERT_TRUE(std::equal(firstPiece.begin(), firstPiece.end(), whole.begin()));
    ASSERT_TRUE(WaitForJobEnd());

    const auto totals = Written("IMED.TotalBlocks");
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], firstCount);
    EXPECT_EQ(totals[1], transfer->TotalBlocks());
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), transfer->TotalBlocks());
    EXPECT_EQ(StreamedWords(), Padded(whole));
    ExpectEndPosition();
}

TEST_F(BlockStreamTest, LinkLossMidStreamPutsTheTransferInStandbyAndTheNextStartStreamsAgain) {
    // Real execution time, so that the stream is still running when the link goes.
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = false;
    board().machine().SetSettings(s);
    ASSERT_EQ(Compile(Raster(200) + EndMoves, false), 0);
    ASSERT_TRUE(transfer->CreateData(trmFull, 0));
    const int32_t blocks = transfer->TotalBlocks();
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return transfer->Percent() > 0; }));
    ASSERT_EQ(transfer->Phase(), trpSendDataBlock);
    ASSERT_LT(BoardLong("IMED.OutputBlockIndex"), blocks);

    // The board drops every connection and is away for a while.
    server->Reboot(500);
    ASSERT_TRUE(zctest::WaitUntil([&] { return host.state.load() != cncs_Connected; }));
    // A failed read may close the stream a round before the lost link resets it.
    EXPECT_TRUE(zctest::WaitUntil([&] {
        return transfer->Phase() == trpStandby && transfer->Percent() == 0 && transfer->ActiveBlock() == 0;
    }));
    EXPECT_EQ(transfer->TotalBlocks(), blocks) << "the program stays for the next start";

    // The link comes back; the board's job is gone and nothing is sent until a start.
    ASSERT_TRUE(zctest::WaitUntil([&] { return host.state.load() == cncs_Connected; }, 15000));
    board().ClearLog();
    ASSERT_TRUE(WaitForRounds(5));
    EXPECT_EQ(transfer->Phase(), trpStandby);
    EXPECT_TRUE(Written("IMED.DataBlock").empty());

    s = board().machine().Settings();
    s.zeroTime = true;
    board().machine().SetSettings(s);
    StartJob();
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(Written("IMED.OutputBlockIndex").front(), 1);
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), blocks);
    ExpectEndPosition();
}
