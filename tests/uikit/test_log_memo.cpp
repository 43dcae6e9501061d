// The log view over a plain text edit: the log manager's batches become lines of the
// memo, and a memo the operator reads keeps its place.

#include "osLogMemo.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <memory>

namespace {

constexpr int kPatienceMs = 10000; // a safety net against a hang, never a measure

// An empty document still has one empty block, so splitting its text would give one empty line;
// the empty check turns that into no lines.
QStringList MemoLines(const QPlainTextEdit& memo) {
    if (memo.document()->isEmpty())
        return {};
    return memo.toPlainText().split(QLatin1Char('\n'));
}

// Batches reach the memo later, not inside Add, so the tests poll until at least n lines have
// arrived.
bool WaitForLines(const QPlainTextEdit& memo, int n) {
    return zctest::WaitUntil([&] { return MemoLines(memo).size() >= n; }, kPatienceMs);
}

TEST(LogMemo, BatchesBecomeLinesAndClearEmptiesTheMemo) {
    TLogManager log;
    QPlainTextEdit memo;
    EXPECT_EQ(AttachLogMemo(log, nullptr), nullptr);
    TLogMemo* view = AttachLogMemo(log, &memo);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(log.View(), view);
    log.Add(QStringLiteral("first"));
    log.Add(QStringLiteral("second"));
    ASSERT_TRUE(WaitForLines(memo, 2));
    log.Add(QStringLiteral("third"));
    ASSERT_TRUE(WaitForLines(memo, 3));
    EXPECT_EQ(MemoLines(memo),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    // Clear empties the memo at once, so no wait is needed before checking it.
    log.Clear();
    EXPECT_TRUE(MemoLines(memo).isEmpty());
    log.Add(QStringLiteral("new"));
    ASSERT_TRUE(WaitForLines(memo, 1));
    EXPECT_EQ(MemoLines(memo), QStringList{QStringLiteral("new")});
}

TEST(LogMemo, MemoDestroyedTakesItsViewAlong) {
    TLogManager log;
    auto memo = std::make_unique<QPlainTextEdit>();
    AttachLogMemo(log, memo.get());
    log.Add(QStringLiteral("pending"));
    // Deleting the memo also detaches its view from the log manager. The pending line then has
    // nowhere to go, and the flush below must find no view.
    memo.reset();
    EXPECT_EQ(log.View(), nullptr);
    log.Flush(); // nothing left to write into
}

TEST(LogMemo, FocusedViewKeepsItsPlaceOtherViewsFollowTheNewestLine) {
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
        AttachLogMemo(log, memo);
        // 200 lines overflow the 120 pixel high memo. That gives a scroll range, so a view that
        // keeps its place can be told apart from one at the end.
        for (int i = 0; i < 200; ++i)
            log.Add(QStringLiteral("line %1").arg(i));
        ASSERT_TRUE(WaitForLines(*memo, 200));
        // Lets the layout and scrolling that follow the last batch settle before any positions are
        // read.
        QCoreApplication::processEvents();
        QScrollBar* bar = memo->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        // The newest line counts as shown when the rectangle of a cursor at the document's end
        // lies inside the viewport.
        const bool newestShown = memo->viewport()->rect().contains(memo->cursorRect(end));
        if (focused) {
            EXPECT_EQ(bar->value(), 0);
            EXPECT_FALSE(newestShown);
        } else {
            EXPECT_TRUE(newestShown);
        }
    }
}

} // namespace
