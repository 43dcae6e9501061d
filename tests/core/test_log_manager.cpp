// The log collector: lines from any thread reach the attached view in timed batches.
// The view over a text widget is tested with the UI kit (test_log_memo).

#include "osLogManager.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kPatienceMs = 10000; // a safety net against a hang, never a measure

// Keeps what it was shown, as a text view would.
class TRecordingView : public TLogView {
public:
    void ShowLines(const QStringList& lines) override {
        Lines += lines;
        ++Flushes;
    }
    void ClearLines() override { Lines.clear(); }

    QStringList Lines;
    int Flushes = 0;
};

// Lets the flush timer run until the view shows n lines.
bool WaitForLines(const TRecordingView& view, int n) {
    return zctest::WaitUntil([&] { return view.Lines.size() >= n; }, kPatienceMs);
}

TEST(LogManager, TimerMovesLinesIntoTheViewAndDropsThoseAddedWithoutView) {
    TLogManager log;
    TRecordingView view;
    log.Add(QStringLiteral("before any view"));
    log.AttachView(&view);
    log.AttachView(nullptr); // ignored: the view stays attached
    log.Add(QStringLiteral("first"));
    log.Add(QStringLiteral("second"));
    ASSERT_TRUE(WaitForLines(view, 2));
    EXPECT_EQ(view.Lines, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    log.DetachView();
    log.Add(QStringLiteral("while detached"));
    log.AttachView(&view);
    log.Add(QStringLiteral("third"));
    ASSERT_TRUE(WaitForLines(view, 3));
    EXPECT_EQ(view.Lines,
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

TEST(LogManager, ClearEmptiesTheViewAndOnlyNewerLinesFollow) {
    TLogManager log;
    TRecordingView view;
    log.AttachView(&view);
    log.Add(QStringLiteral("old 1"));
    log.Add(QStringLiteral("old 2"));
    ASSERT_TRUE(WaitForLines(view, 2));
    log.Clear();
    EXPECT_TRUE(view.Lines.isEmpty());
    log.Add(QStringLiteral("new"));
    ASSERT_TRUE(WaitForLines(view, 1));
    EXPECT_EQ(view.Lines, QStringList{QStringLiteral("new")});
}

TEST(LogManager, EveryFlushReachesTheViewEvenWithoutNewLines) {
    // The view follows its newest line at each flush (unless the operator reads it).
    TLogManager log;
    TRecordingView view;
    log.AttachView(&view);
    log.Flush();
    log.Flush();
    EXPECT_EQ(view.Flushes, 2);
    EXPECT_TRUE(view.Lines.isEmpty());
}

// Without a view the program would wake for nothing every flush interval.
TEST(LogManager, TheFlushRunsOnlyWhileAViewIsAttached) {
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the view destroyed" : "the view detached");
        TLogManager log;
        EXPECT_FALSE(log.FlushTimerActive());
        log.Add(QStringLiteral("dropped"));
        EXPECT_FALSE(log.FlushTimerActive());
        auto view = std::make_unique<TRecordingView>();
        log.AttachView(view.get());
        EXPECT_TRUE(log.FlushTimerActive());
        if (destroyed)
            view.reset();
        else
            log.DetachView();
        EXPECT_FALSE(log.FlushTimerActive());
        EXPECT_EQ(log.View(), nullptr);
        // Another view brings it back.
        TRecordingView next;
        log.AttachView(&next);
        EXPECT_TRUE(log.FlushTimerActive());
        log.Add(QStringLiteral("shown"));
        ASSERT_TRUE(WaitForLines(next, 1));
        EXPECT_EQ(next.Lines, QStringList{QStringLiteral("shown")});
    }
}

TEST(LogManager, LinesFromSeveralThreadsArriveWholeAndInOrderPerThread) {
    TLogManager log;
    TRecordingView view;
    log.AttachView(&view);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Add(QStringLiteral("%1:%2").arg(t).arg(i));
        });
    // The flush runs while the producers write.
    ASSERT_TRUE(WaitForLines(view, kThreads * kLines));
    for (std::thread& t : threads)
        t.join();
    const QStringList lines = view.Lines;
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
    TRecordingView view;
    log.AttachView(&view);
    const int total = TLogManager::MaxWaitingLines + 7;
    for (int i = 0; i < total; ++i) // no event processing: the timer cannot flush meanwhile
        log.Add(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.WaitingLines(), TLogManager::MaxWaitingLines);
    EXPECT_EQ(log.DroppedLines(), 7);
    log.Flush();
    const QStringList lines = view.Lines;
    ASSERT_EQ(lines.size(), TLogManager::MaxWaitingLines);
    EXPECT_EQ(lines.first(), QStringLiteral("line 7"));
    EXPECT_EQ(lines.last(), QStringLiteral("line %1").arg(total - 1));
}

TEST(LogManager, ViewDestroyedWithoutDetachIsForgotten) {
    TLogManager log;
    auto view = std::make_unique<TRecordingView>();
    log.AttachView(view.get());
    log.Add(QStringLiteral("pending"));
    view.reset();
    EXPECT_EQ(log.View(), nullptr);
    log.Flush();
    log.Add(QStringLiteral("after the view is gone"));
    EXPECT_EQ(log.WaitingLines(), 1); // only the line from before; nothing new is kept
}

} // namespace
