// The position log on the program's manual clock: the exact text, one write per period
// and only after a change, a file that is never created, and a reader that never finds
// it empty. The worker runs for real; the tests wait for its passes, never for time.

#include "osClock.h"
#include "osLogCNCInfoToFile.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kText("X12.500Y-3.000Z0.000A0.000C90.000");

class LogCNCInfoToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseManualClock();
        FileName =
            zctest::WriteFileBytes(zctest::MakeSubDir(QStringLiteral("log")) + QStringLiteral("/Pos.LOG"),
                                   QByteArray("left by the reader"));
        Log = std::make_unique<TLogCNCInfoToFile>();
        Log->SetFileName(FileName);
    }
    void TearDown() override {
        Log.reset();
        UseRealClock();
    }
    // Two more passes of the worker: at least one began after this call, so it saw the
    // clock as it is now.
    bool Passes() {
        const uint64_t target = Log->Passes() + 2;
        return zctest::WaitUntil([&] { return Log->Passes() >= target; });
    }
    void Advance(int64_t Ms) {
        AdvanceManualClock(Ms);
        ASSERT_TRUE(Passes());
    }
    QByteArray File() const { return zctest::ReadFileBytes(FileName); }

    QString FileName;
    std::unique_ptr<TLogCNCInfoToFile> Log;
};

TEST(LogCNCInfoText, ThreeDecimalsAPointAndNoB) {
    EXPECT_EQ(TLogCNCInfoToFile::PositionText(12.5, -3, 0, 0, 90), kText);
    EXPECT_EQ(kText.size(), 33);
    EXPECT_EQ(TLogCNCInfoToFile::PositionText(-1234.5678, 0.0004, 1e-9, 359.9996, -0.25),
              QByteArray("X-1234.568Y0.000Z0.000A360.000C-0.250"));
}

TEST_F(LogCNCInfoToFileTest, AtRestOneWriteOfExactlyTheText) {
    EXPECT_EQ(Log->UpdateTime(), 500u);
    Log->SetJoints(12.5, -3, 0, 0, 7, 90);
    Log->SetEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() == 1; }));
    EXPECT_EQ(File(), kText) << "the longer old text is cut away";
    // Periods go by, nothing moves: no further write.
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(Advance(500));
    EXPECT_EQ(Log->Writes(), 1u);
    EXPECT_EQ(File(), kText);
}

TEST_F(LogCNCInfoToFileTest, BAloneRewritesTheSameTextAtTheNextDueTime) {
    Log->SetJoints(12.5, -3, 0, 0, 7, 90);
    Log->SetEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() == 1; }));
    zctest::WriteFileBytes(FileName, QByteArray("stale"));

    Log->SetJoints(12.5, -3, 0, 0, 8, 90);
    // Within the period the change waits.
    ASSERT_NO_FATAL_FAILURE(Advance(499));
    EXPECT_EQ(Log->Writes(), 1u);
    EXPECT_EQ(File(), QByteArray("stale"));
    ASSERT_NO_FATAL_FAILURE(Advance(1));
    EXPECT_EQ(Log->Writes(), 2u);
    EXPECT_EQ(File(), kText);
}

TEST_F(LogCNCInfoToFileTest, AZeroPeriodKeepsThePeriodItHas) {
    Log->SetEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() == 1; }));
    Log->SetUpdateTime(1000);
    Log->SetUpdateTime(0);
    EXPECT_EQ(Log->UpdateTime(), 1000u);
    // The period in force is read at each due time: 500 after the first write, then 1000.
    ASSERT_NO_FATAL_FAILURE(Advance(500));
    Log->SetJoints(1, 0, 0, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Advance(999));
    EXPECT_EQ(Log->Writes(), 1u);
    ASSERT_NO_FATAL_FAILURE(Advance(1));
    EXPECT_EQ(Log->Writes(), 2u);
    EXPECT_EQ(File(), QByteArray("X1.000Y0.000Z0.000A0.000C0.000"));
}

TEST_F(LogCNCInfoToFileTest, ADeletedFileIsNeverCreatedAndWritesResumeOnAChange) {
    Log->SetEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() == 1; }));
    ASSERT_TRUE(QFile::remove(FileName));

    for (int i = 1; i <= 3; ++i) {
        Log->SetJoints(i, 0, 0, 0, 0, 0);
        ASSERT_NO_FATAL_FAILURE(Advance(500));
        EXPECT_FALSE(QFile::exists(FileName));
    }
    // Back, but the positions of the failed passes count as written.
    zctest::WriteFileBytes(FileName, QByteArray());
    ASSERT_NO_FATAL_FAILURE(Advance(500));
    EXPECT_EQ(File(), QByteArray());
    Log->SetJoints(12.5, -3, 0, 0, 0, 90);
    ASSERT_NO_FATAL_FAILURE(Advance(500));
    EXPECT_EQ(File(), kText);
    EXPECT_EQ(Log->Writes(), 2u);
}

TEST_F(LogCNCInfoToFileTest, AMissingFileAtTheStartIsNotCreated) {
    const QString missing = zctest::MakeSubDir(QStringLiteral("none")) + QStringLiteral("/Pos.LOG");
    Log->SetFileName(missing);
    Log->SetJoints(12.5, -3, 0, 0, 0, 90);
    Log->SetEnabled(true);
    ASSERT_TRUE(Passes());
    ASSERT_NO_FATAL_FAILURE(Advance(500));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(Log->Writes(), 0u);
    // Disabling stops the worker; enabling again starts a first pass of its own.
    Log->SetEnabled(false);
    EXPECT_FALSE(Log->Enabled());
    Log->SetFileName(FileName);
    Log->SetEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() == 1; }));
    EXPECT_EQ(File(), kText);
}

TEST_F(LogCNCInfoToFileTest, APollingReaderNeverFindsTheFileEmpty) {
    const QByteArray path = QFile::encodeName(FileName);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, empty{0}, foreign{0};
    // Another program: opens, reads the whole file, closes, again and again.
    std::thread reader([&] {
        char buffer[256];
        while (!stop.load()) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ssize_t total = 0, n = 0;
            while ((n = ::read(fd, buffer + total, sizeof(buffer) - size_t(total))) > 0)
                total += n;
            ::close(fd);
            reads.fetch_add(1);
            if (total == 0)
                empty.fetch_add(1);
            else if (buffer[0] != 'X' && buffer[0] != 'l') // the writer's text, or the reader's own
                foreign.fetch_add(1);
        }
    });
    Log->SetEnabled(true);
    // Texts of different lengths, one write per period.
    for (int i = 0; i < 120; ++i) {
        const double x = i % 2 ? -12345.678 - i : i;
        Log->SetJoints(x, -3, 0, 0, 0, 90);
        AdvanceManualClock(500);
        const uint64_t writes = uint64_t(i) + 1;
        ASSERT_TRUE(zctest::WaitUntil([&] { return Log->Writes() >= writes; }));
    }
    stop.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 120);
    EXPECT_EQ(empty.load(), 0);
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_EQ(File(), TLogCNCInfoToFile::PositionText(-12345.678 - 119, -3, 0, 0, 90));
}

} // namespace
