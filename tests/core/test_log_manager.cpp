// The log collector: lines from any thread reach the attached view in timed batches.

#include "osLogManager.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kPatienceMs = 10000; // a safety net against a hang, never a measure

QStringList MemoLines(const QPlainTextEdit& memo) {
    if (memo.document()->isEmpty())
        return {};
    return memo.toPlainText().split(QLatin1Char('\n'));
}

// Lets the flush timer run until the view shows n lines.
bool WaitForLines(const QPlainTextEdit& memo, int n) {
    return zctest::WaitUntil([&] { return MemoLines(memo).size() >= n; }, kPatienceMs);
}

TEST(LogManager, TimerMovesLinesIntoTheViewAndDropsThoseAddedWithoutView) {
    TLogManager log;
    QPlainTextEdit memo;
    log.Add(QStringLiteral("before any view"));
    log.AttachMemo(&memo);
    log.AttachMemo(nullptr); // ignored: the view stays attached
    log.Add(QStringLiteral("first"));
    log.Add(QStringLiteral("second"));
    ASSERT_TRUE(WaitForLines(memo, 2));
    EXPECT_EQ(MemoLines(memo), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    log.DetachMemo();
    log.Add(QStringLiteral("while detached"));
    log.AttachMemo(&memo);
    log.Add(QStringLiteral("third"));
    ASSERT_TRUE(WaitForLines(memo, 3));
    EXPECT_EQ(MemoLines(memo),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST(LogManager, ClearEmptiesTheViewAndOnlyNewerLinesFollow) {
    TLogManager log;
    QPlainTextEdit memo;
    log.AttachMemo(&memo);
    log.Add(QStringLiteral("old 1"));
    log.Add(QStringLiteral("old 2"));
    ASSERT_TRUE(WaitForLines(memo, 2));
    log.Clear();
    EXPECT_TRUE(MemoLines(memo).isEmpty());
    log.Add(QStringLiteral("new"));
    ASSERT_TRUE(WaitForLines(memo, 1));
    EXPECT_EQ(MemoLines(memo), QStringList{QStringLiteral("new")});
}

TEST(LogManager, FocusedViewKeepsItsPlaceOtherViewsFollowTheNewestLine) {
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        TLogManager log;
        QWidget window;
        auto* memo = new QPlainTextEdit(&window);
        auto* other = new QLineEdit(&window); // takes the focus when the view must not have it
        memo->setGeometry(0, 0, 300, 120);
        other->setGeometry(0, 130, 300, 30);
        window.resize(300, 170);
        window.show();
        window.activateWindow();
        QWidget* target = focused ? static_cast<QWidget*>(memo) : other;
        target->setFocus();
        ASSERT_TRUE(zctest::WaitUntil([&] { return target->hasFocus(); }, kPatienceMs));
        log.AttachMemo(memo);
        for (int i = 0; i < 200; ++i)
            log.Add(QStringLiteral("line %1").arg(i));
        ASSERT_TRUE(WaitForLines(*memo, 200));
        QCoreApplication::processEvents();
        QScrollBar* bar = memo->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        const bool newestShown = memo->viewport()->rect().contains(memo->cursorRect(end));
        if (focused) {
            EXPECT_EQ(bar->value(), 0);
            EXPECT_FALSE(newestShown);
        } else {
            EXPECT_TRUE(newestShown);
        }
    }
}

TEST(LogManager, LinesFromSeveralThreadsArriveWholeAndInOrderPerThread) {
    TLogManager log;
    QPlainTextEdit memo;
    log.AttachMemo(&memo);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Add(QStringLiteral("%1:%2").arg(t).arg(i));
        });
    // The flush runs while the producers write.
    ASSERT_TRUE(WaitForLines(memo, kThreads * kLines));
    for (std::thread& t : threads)
        t.join();
    const QStringList lines = MemoLines(memo);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(':'));
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const int t = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[t]++) << line.toStdString();
    }
}

TEST(LogManager, WaitingLinesAreCappedKeepingTheNewest) {
    TLogManager log;
    QPlainTextEdit memo;
    log.AttachMemo(&memo);
    const int total = TLogManager::MaxWaitingLines + 7;
    for (int i = 0; i < total; ++i) // no event processing: the timer cannot flush meanwhile
        log.Add(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.WaitingLines(), TLogManager::MaxWaitingLines);
    EXPECT_EQ(log.DroppedLines(), 7);
    log.Flush();
    const QStringList lines = MemoLines(memo);
    ASSERT_EQ(lines.size(), TLogManager::MaxWaitingLines);
    EXPECT_EQ(lines.first(), QStringLiteral("line 7"));
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total - 1));
}

TEST(LogManager, ViewDestroyedWithoutDetachIsForgotten) {
    TLogManager log;
    auto memo = std::make_unique<QPlainTextEdit>();
    log.AttachMemo(memo.get());
    log.Add(QStringLiteral("pending"));
    memo.reset();
    EXPECT_EQ(log.Memo(), nullptr);
    log.Flush();
    log.Add(QStringLiteral("after the view is gone"));
    EXPECT_EQ(log.WaitingLines(), 1); // only the line from before; nothing new is kept
}

} // namespace
