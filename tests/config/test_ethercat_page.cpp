// The EtherCAT page over the central manager and the emulated board on loopback: the
// phases of one reading, the rows, the failures, and leaving during a slow read.

#include "osEtherCATDiagnosticFrame.h"
#include "osPageEtherCATDiagnosticFrame.h"

#include "ManagerFixture.h"
#include "ZcScreenAudit.h"
#include "ZcStubDesktopManager.h"

#include <BsControl.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

class EtherCATPageTest : public ManagerBoardTest {
public:
    // manager is checked because it can be unset when a test fails before connecting. The frame's
    // activities are detached before the base teardown releases the board.
    void TearDown() override {
        if (manager)
            manager->DetachActivities(false);
        ManagerBoardTest::TearDown();
    }
    // Bus wraps the JSON fragment into an "ethercat" control command for the emulated board. Since
    // the ASSERTs sit in a void helper, a failure ends only the helper, not the calling test.
    void Bus(const std::string& json) {
        auto q = boardsim::ParseJson(R"({"cmd":"ethercat",)" + json + "}");
        ASSERT_TRUE(q) << json;
        ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << json;
    }
    // Timer steps until the phase settles.
    static TEtherCATDiagnosticPhase Settle(TEtherCATDiagnosticFrame& Frame) {
        // The frame's own timer is not relied on: each poll calls PhaseTimerTick by hand until the
        // phase reaches Done or Error, within the 10000 limit. One more tick runs after that, and
        // the phase is read again.
        zctest::WaitUntil(
            [&] {
                Frame.PhaseTimerTick();
                const TEtherCATDiagnosticPhase p = Frame.GetPhase();
                return p == ecdp_Done || p == ecdp_Error;
            },
            10000);
        Frame.PhaseTimerTick();
        return Frame.GetPhase();
    }
    // rfind(..., 0) == 0 is a prefix test, so every "R" read of aSlaveStatus or of any EC_FUN.
    // symbol counts as an array read.
    int ArrayReads() {
        int n = 0;
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "R" && (e.symbol == "aSlaveStatus" || e.symbol.rfind("EC_FUN.", 0) == 0))
                ++n;
        return n;
    }

    TStubDesktopManager desktop;
};

TEST_F(EtherCATPageTest, NoSlavesEndsInItsMessageWithoutArrayReads) {
    ConnectBoard();
    Bus(R"("present":true,"netState":8,"activeSlaves":0,"expectedSlaves":0)");
    // The log is cleared after the bus setup, so ArrayReads counts only what this frame reads.
    board().ClearLog();
    TEtherCATDiagnosticFrame frame(manager->BoardDiagnostics());
    EXPECT_EQ(Settle(frame), ecdp_Done);
    EXPECT_TRUE(frame.InfoMessage()->text().contains(QStringLiteral("No Slaves in Network")));
    EXPECT_TRUE(frame.InfoGrid()->isHidden());
    EXPECT_EQ(ArrayReads(), 0);
    EXPECT_EQ(frame.NetworkState()->text(), QStringLiteral("Operational (0x08)"));
}

TEST_F(EtherCATPageTest, ThreeSlavesShowThreeNumberedRows) {
    ConnectBoard();
    Bus(R"("present":true,"netState":8,"lostFrames":5,"activeSlaves":3,"expectedSlaves":3,)"
        R"("slaves":[{"status":8,"phyAdd":1001,"portsStatus":90},{"status":4,"phyAdd":1002},)"
        R"({"status":2,"phyAdd":1003,"serialNumber":42}])");
    TPageEtherCATDiagnosticFrame page(nullptr, *manager, desktop);
    TEtherCATDiagnosticFrame& frame = *page.EtherCATDiagnosticFrame();
    EXPECT_EQ(Settle(frame), ecdp_Done);
    QTableWidget* grid = frame.InfoGrid();
    EXPECT_FALSE(grid->isHidden());
    EXPECT_TRUE(frame.InfoMessage()->isHidden());
    // The grid holds two header rows and then one row per slave: 2 + 3 = 5. Port status 90 is
    // 0x5A, which reads as ports 0 and 1 connected. The third slave's serial number lands in row
    // 4, column 8.
    ASSERT_EQ(grid->rowCount(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grid->item(2 + i, 0)->text(), QString::number(i + 1));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("1001"));
    EXPECT_EQ(grid->item(2, 5)->text(), QStringLiteral("Ports 0 and 1 connected"));
    EXPECT_EQ(grid->item(4, 8)->text(), QStringLiteral("42"));
    EXPECT_EQ(frame.LostFrames()->text(), QStringLiteral("5"));
    EXPECT_EQ(frame.ExpectedSlaves()->text(), QStringLiteral("3"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Address"));
    EXPECT_EQ(grid->item(1, 8)->text(), QStringLiteral("Serial Number"));
}

TEST_F(EtherCATPageTest, BoardWithoutTheSymbolsEndsInTheRedError) {
    // Without the four EC_MAIN header symbols the reading cannot start, so the frame must end in
    // the error phase.
    board().UpdateFaults([](boardsim::Faults& f) {
        f.missingSymbols = {"EC_MAIN.NetState", "EC_MAIN.LostFramesCnt", "EC_MAIN.ActiveSlavesNum",
                            "EC_MAIN.ExpectedSlavesNum"};
    });
    ConnectBoard();
    TEtherCATDiagnosticFrame frame(manager->BoardDiagnostics());
    EXPECT_EQ(Settle(frame), ecdp_Error);
    EXPECT_TRUE(frame.InfoMessage()->text().contains(QStringLiteral("Error in EtherCAT Info Recovering !")));
    // In red, as red as reads on the page.
    const QRegularExpressionMatch colour =
        QRegularExpression(QStringLiteral("color:(#[0-9A-Fa-f]{6})")).match(frame.InfoMessage()->text());
    ASSERT_TRUE(colour.hasMatch()) << frame.InfoMessage()->text().toStdString();
    const QColor red(colour.captured(1));
    EXPECT_EQ(red.hslHue(), 0);
    EXPECT_GE(zctest::ContrastRatio(red, frame.InfoMessage()->palette().color(QPalette::Window)), 4.5);
    EXPECT_FALSE(frame.PhaseTimer()->isActive());
    // The header keeps its first texts.
    EXPECT_EQ(frame.NetworkState()->text(), QStringLiteral("None"));
    EXPECT_EQ(frame.ActiveSlaves()->text(), QStringLiteral("0"));
}

TEST_F(EtherCATPageTest, LeavingDuringASlowReadWaitsForTheWorkerAndFreesTheLock) {
    ConnectBoard();
    Bus(R"("present":true,"netState":8,"activeSlaves":2,"expectedSlaves":2,"slaves":[{"status":8},{"status":8}])");
    // Every "R" exchange now takes 300, which keeps a read under way long enough to destroy the
    // page during it.
    board().UpdateFaults([](boardsim::Faults& f) { f.latencyMs["R"] = 300; });
    auto page = std::make_unique<TPageEtherCATDiagnosticFrame>(nullptr, *manager, desktop);
    ASSERT_EQ(page->EtherCATDiagnosticFrame()->GetPhase(), ecdp_Acquiring);
    // Some read is under way: leave now.
    ASSERT_TRUE(zctest::WaitUntil([&] { return CountLog("R", "EC_MAIN.NetState") > 0; }, 5000));
    page.reset();
    // The latency is cleared first, so the lock check below runs at normal speed.
    board().UpdateFaults([](boardsim::Faults& f) { f.latencyMs.clear(); });
    // The board lock is free: another exchange gets it.
    std::atomic<bool> took{false};
    // If the destroyed page left the board lock held, this thread would block and join would not
    // return.
    std::thread other([&] {
        TBoardLockGuard lock(*access());
        took = true;
    });
    other.join();
    EXPECT_TRUE(took);
}

} // namespace
