// The position log fed by the desktop while the 3D view is hidden (a plain work page, a
// job): the refresh tick hands the board's positions, and the file follows the emulated
// machine running in process on loopback.

#include "ManagerFixture.h"

#include "osControllerSettings.h"
#include "osDesktopSceneFeed.h"
#include "osGLSceneFrame.h"
#include "osLogCNCInfoToFile.h"
#include "ZcTestFiles.h"

#include <QFile>

namespace {

class PositionLogBoardTest : public ManagerBoardTest {
protected:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        static const char* const types[6] = {"XAxisType", "YAxisType", "ZAxisType",
                                             "AAxisType", "BAxisType", "CAxisType"};
        for (const char* type : types)
            manager->ControllerSettings()->SetValueByName(std::string_view(type), 1);
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
        ASSERT_TRUE(zctest::WaitUntil([&] { return monitor.HasValueBlockA(); }));

        FileName = zctest::WriteFileBytes(
            zctest::MakeSubDir(QStringLiteral("log")) + QStringLiteral("/Pos.LOG"), QByteArray());
        View = std::make_unique<TGLSceneFrame>(manager.get());
        Feed = std::make_unique<TDesktopSceneFeed>(manager.get(), View.get());
        Feed->AttachToView();
        auto log = std::make_unique<TLogCNCInfoToFile>();
        log->SetFileName(FileName);
        log->SetEnabled(true);
        Log = log.get();
        Feed->SetPositionSink(std::move(log));
    }
    void TearDown() override {
        if (Feed)
            Feed->DetachFromView();
        Feed.reset();
        View.reset();
        ManagerBoardTest::TearDown();
    }
    // Refresh ticks, each a period later, until the file holds Text.
    bool FileFollows(const QByteArray& Text) {
        return zctest::WaitUntil(
            [&] {
                Feed->UpdatePositionLog();
                AdvanceManualClock(TLogCNCInfoToFile::DefaultUpdateTimeMs);
                return zctest::ReadFileBytes(FileName) == Text;
            },
            10000);
    }

    QString FileName;
    std::unique_ptr<TGLSceneFrame> View;
    std::unique_ptr<TDesktopSceneFeed> Feed;
    TLogCNCInfoToFile* Log = nullptr;
};

TEST_F(PositionLogBoardTest, WithTheViewHiddenTheFileFollowsTheBoard) {
    ASSERT_FALSE(View->isVisible());
    board().machine().SetPositions({12500, -3000, 0, 0, 4000, 90000});
    EXPECT_TRUE(FileFollows("X12.500Y-3.000Z0.000A0.000C90.000"))
        << zctest::ReadFileBytes(FileName).constData();

    board().machine().SetPositions({-1000, 2000, 3250, 15000, 0, -45000});
    EXPECT_TRUE(FileFollows("X-1.000Y2.000Z3.250A15.000C-45.000"))
        << zctest::ReadFileBytes(FileName).constData();
    // The hidden view itself was never asked.
    EXPECT_EQ(View->OnUpdatePositionsAndToolInfoDone(), 0);
}

TEST_F(PositionLogBoardTest, WithoutATickTheHiddenViewLeavesTheFileAsItWas) {
    board().machine().SetPositions({12500, -3000, 0, 0, 0, 90000});
    ASSERT_TRUE(FileFollows("X12.500Y-3.000Z0.000A0.000C90.000"));
    const uint64_t writes = Log->Writes();
    // The board moves; nothing hands its positions: the log keeps the last ones.
    board().machine().SetPositions({1000, 1000, 1000, 0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        AdvanceManualClock(TLogCNCInfoToFile::DefaultUpdateTimeMs);
        const uint64_t target = Log->Passes() + 2;
        ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Passes() >= target; }));
    }
    EXPECT_EQ(Log->Writes(), writes);
    EXPECT_EQ(zctest::ReadFileBytes(FileName), QByteArray("X12.500Y-3.000Z0.000A0.000C90.000"));
}

} // namespace
