// The one override writer: every change raises the counter the board holds, so writers
// that count apart (two panels, the jog panel, the API) never repeat a counter.

#include "LinkTestSupport.h"
#include "osOverrideWriter.h"
#include "osTargetKavroAccess.h"
#include "ZcBoardLog.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OverrideWriterTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
    }
    void TearDown() override {
        access.reset();
        BoardTest::TearDown();
    }
    std::vector<int32_t> Counters(const char* Symbol) { return zctest::WrittenValues(Log(), Symbol); }
    std::unique_ptr<TTargetKavroAccess> access;
};

TEST_F(OverrideWriterTest, EveryWriteRaisesTheBoardsCounterAndTheBoardTakesIt) {
    ASSERT_TRUE(board().SetValue("INTFMON.FeedOverrideChangeEvent", 5));
    board().ClearLog();
    // Two writes in a row, as two panels would make them: the second counter follows the
    // first, it does not start again from a count of its own.
    EXPECT_TRUE(WriteOverride(*access, ovrk_Feed, 80));
    EXPECT_TRUE(WriteOverride(*access, ovrk_Feed, 60));
    EXPECT_EQ(Counters("INTFMON.FeedOverrideChangeEvent"), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(zctest::WrittenValues(Log(), "INTFMON.FeedOverride"), (std::vector<int32_t>{80, 60}));
    EXPECT_TRUE(zctest::WaitUntil([&] { return board().machine().OverrideValue(boardsim::kOvrFeed) == 60; }));
}

TEST_F(OverrideWriterTest, TheValueGoesBeforeTheCounterAndTheCounterWraps) {
    ASSERT_TRUE(board().SetValue("INTFMON.JogOverrideChangeEvent", 127));
    board().ClearLog();
    EXPECT_TRUE(WriteOverride(*access, ovrk_Jog, 50));
    std::vector<std::string> order;
    for (const auto& e : Log())
        if (e.command == "W")
            order.push_back(e.symbol);
    EXPECT_EQ(order, (std::vector<std::string>{"INTFMON.JogOverride", "INTFMON.JogOverrideChangeEvent"}));
    EXPECT_EQ(Counters("INTFMON.JogOverrideChangeEvent"), (std::vector<int32_t>{-128}));
}

TEST_F(OverrideWriterTest, ACounterThatCannotBeReadWritesNothing) {
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["R"] = "?a"; });
    board().ClearLog();
    EXPECT_FALSE(WriteOverride(*access, ovrk_Spindle, 90));
    EXPECT_TRUE(zctest::AcceptedWrites(Log(), "INTFMON.SpindleOverride").empty());
    EXPECT_TRUE(zctest::AcceptedWrites(Log(), "INTFMON.SpindleOverrideChangeEvent").empty());
}

} // namespace
