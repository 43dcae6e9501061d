// The scan's board: its answers without a board, its writes in order under one hold of
// the lock and its stop at the first refused one, the scan block through the polling.

#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "osScan3DBoard.h"
#include "osTargetKavroAccess.h"
#include "ZcBoardLog.h"
#include "ZcStubCNCManager.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace Intfmon = BoardSymbols::Intfmon;

// A stub manager that hands the scan board whatever access pointer the fixture stores; the pointer
// stays null until SetUp fills it in.
class AccessManager : public TStubCNCManager {
public:
    TTargetKavroAccess* TargetKavroAccess() const override { return access; }
    TTargetKavroAccess* access = nullptr;
};

TEST(Scan3DBoard, WithoutABoardItReadsNothingAndWritesNothing) {
    TStubCNCManager stub;
    // Both a null manager and a bare stub manager must give a board that answers with zeros and a
    // disconnected state instead of failing.
    for (ICNCManager* manager : {static_cast<ICNCManager*>(nullptr), static_cast<ICNCManager*>(&stub)}) {
        SCOPED_TRACE(manager ? "a manager without a link" : "no manager");
        const std::unique_ptr<IScan3DBoard> board = CreateScan3DBoard(manager);
        EXPECT_FALSE(board->BlockAValid());
        EXPECT_EQ(board->StateMachine(), smDisconnected);
        EXPECT_EQ(board->HomingDone(), 0);
        EXPECT_EQ(board->JointPosition(2), 0);
        // Subscribing without a link does not make the block readable: the read after it still
        // reports svstSymbolNotAddedInList.
        board->SubscribeScanBlock();
        JZW_LONG_DynArray block{1, 2, 3};
        EXPECT_EQ(board->ReadScanBlock(block), svstSymbolNotAddedInList);
        // With no board to write to, the batch returns -1 rather than 0.
        EXPECT_EQ(board->WriteValues({{Intfmon::StopJob, 1, s3vt_Flag}}), -1);
    }
}

// The access is connected with the board's symbols before the manager points at it, and both exist
// before CreateScan3DBoard runs, so the scan board never sees a manager with no access.
class Scan3DBoardTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        manager.access = access.get();
        scan = CreateScan3DBoard(&manager);
    }
    // Teardown runs in reverse order of creation: the scan board goes first, then the access, then
    // the simulated board, so nothing outlives what it was built against.
    void TearDown() override {
        scan.reset();
        access.reset();
        BoardTest::TearDown();
    }
    // The accepted writes of the log, symbol and first value, in order.
    std::vector<std::pair<std::string, int32_t>> AcceptedWrites() {
        // Refused writes stay in the log with an error text; only error-free writes that carry a
        // value are kept, in log order.
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& e : Log())
            if (e.command == "W" && e.error.empty() && !e.values.empty())
                out.emplace_back(e.symbol, int32_t(e.values[0]));
        return out;
    }
    AccessManager manager;
    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<IScan3DBoard> scan;
};

// The first batch has three valid symbols and all three are accepted in the given order. The
// second batch has an unknown symbol in the middle: the whole call returns nonzero, and only the
// write before that symbol is accepted, while the XSize write after it is not.
TEST_F(Scan3DBoardTest, WritesInOrderAndStopsAtTheFirstRefusal) {
    board().ClearLog();
    EXPECT_EQ(scan->WriteValues({{Intfmon::Scan3DXSize, 25000, s3vt_Long},
                                 {Intfmon::Scan3DMode, 1, s3vt_Byte},
                                 {Intfmon::StopJob, 1, s3vt_Flag}}),
              0);
    using W = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(AcceptedWrites(),
              (W{{Intfmon::Scan3DXSize, 25000}, {Intfmon::Scan3DMode, 1}, {Intfmon::StopJob, 1}}));

    board().ClearLog();
    EXPECT_NE(scan->WriteValues({{Intfmon::Scan3DYSize, 100, s3vt_Long},
                                 {"INTFMON.NoSuchSymbol", 1, s3vt_Long},
                                 {Intfmon::Scan3DXSize, 7, s3vt_Long}}),
              0);
    EXPECT_EQ(AcceptedWrites(), (W{{Intfmon::Scan3DYSize, 100}}));
}

// Reading before subscribing reports that the symbol is not in the list. Once it is subscribed and
// polling runs, a round turns the state valid with all 49 longs. Unsubscribing brings back the
// not-added answer at once.
TEST_F(Scan3DBoardTest, TheScanBlockIsReadOnlyWhileSubscribed) {
    JZW_LONG_DynArray block;
    EXPECT_EQ(scan->ReadScanBlock(block), svstSymbolNotAddedInList);
    access->SetRefreshDataEnabled(true);
    scan->SubscribeScanBlock();
    ASSERT_TRUE(zctest::WaitUntil([&] { return IsValidSymbolValueState(scan->ReadScanBlock(block)); }));
    EXPECT_EQ(block.size(), 49u);
    scan->UnsubscribeScanBlock();
    EXPECT_EQ(scan->ReadScanBlock(block), svstSymbolNotAddedInList);
}

} // namespace
