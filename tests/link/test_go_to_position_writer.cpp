// The go-to's board side: the six targets, then the mask, with no poll between them, and
// nothing more after a refused write.

#include "LinkTestSupport.h"
#include "osGoToPositionWriter.h"
#include "osTargetKavroAccess.h"
#include "ZcBoardLog.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own access object, connected with the board's symbols before the test body
// runs.
class GoToPositionWriterTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
    }
    void TearDown() override {
        // The access is dropped before the base tears down, so the link ends while the emulated
        // board is still there.
        access.reset();
        BoardTest::TearDown();
    }
    std::unique_ptr<TTargetKavroAccess> access;
};

TEST_F(GoToPositionWriterTest, TargetsThenMaskWithNoPollBetweenAndTheBoardMoves) {
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = true;
    board().machine().SetSettings(s);
    // The polling thread runs, so a poll could fall between two separate exchanges.
    access->SetRefreshDataEnabled(true);
    // Waits until the polling thread has logged at least one exchange, so polls are known to be
    // running before the rounds start.
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Log().empty(); }));
    // Five rounds give a poll several chances to fall between the two writes. X's target is 64100
    // + round, so the last round asks for 64104.
    for (int round = 0; round < 5; ++round) {
        board().ClearLog();
        ASSERT_TRUE(WriteGoToPosition(*access, {64100 + round, 2000, -3000, 0, 0, 0}, 0x05));
        const auto log = Log();
        // Ends up as the log index of the last write to the targets, or stays -1 if there was
        // none.
        int targets = -1;
        for (int i = 0; i < int(log.size()); ++i)
            if (log[size_t(i)].command == "W" && log[size_t(i)].symbol == "INTFMON.GoToPositions")
                targets = i;
        ASSERT_GE(targets, 0);
        ASSERT_LT(targets + 1, int(log.size()));
        // A poll read landing between the two writes would sit at targets + 1 and fail this check.
        EXPECT_EQ(log[size_t(targets + 1)].command, "W");
        EXPECT_EQ(log[size_t(targets + 1)].symbol, "INTFMON.GoToCommand");
        // All six targets go in a single exchange, starting at element 1.
        EXPECT_EQ(log[size_t(targets)].index, 1);
        EXPECT_EQ(log[size_t(targets)].count, 6);
    }
    EXPECT_TRUE(zctest::WaitUntil([&] { return board().machine().Positions()[0] == 64104; }));
    const auto p = board().machine().Positions();
    EXPECT_EQ(p[1], 0); // Y not in the mask
    // Mask 0x05 sets bits 0 and 2, so only X and Z move. Z reaches -3000 while Y stays at 0.
    EXPECT_EQ(p[2], -3000);
}

// The board refuses the targets write, so the writer reports failure, the command write is never
// accepted, and X stays at 0.
TEST_F(GoToPositionWriterTest, ARefusedTargetWriteSendsNoCommand) {
    boardsim::MachineFaults f = board().machine().Faults();
    f.refusedWrites = {"INTFMON.GoToPositions"};
    board().machine().SetFaults(f);
    board().ClearLog();
    EXPECT_FALSE(WriteGoToPosition(*access, {1000, 0, 0, 0, 0, 0}, 0x01));
    EXPECT_TRUE(zctest::AcceptedWrites(Log(), "INTFMON.GoToCommand").empty());
    EXPECT_EQ(board().machine().Positions()[0], 0);
}

} // namespace
