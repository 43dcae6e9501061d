// The alarms and warnings view against the emulated board: the lists it shows, the
// resets, and a board that never answers the list request.

#include "ManagerFixture.h"

#include "osAlarmsWarningsTexts.h"
#include "osAlarmsWarningsView.h"
#include "ZcTap.h"

#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Connects the board and builds the view over the manager. It replaces the view's Pause hook, so
// waits inside the view move the manual clock instead of sleeping, and each pause length is
// recorded.
class AlarmsWarningsViewOnBoardTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        view = std::make_unique<TAlarmsWarningsView>(*manager);
        // Each pause moves the program clock and lets the polling thread finish a
        // round: it could not while the view held the board lock.
        view->Pause = [this](int64_t Milliseconds) {
            pauses.push_back(Milliseconds);
            AdvanceManualClock(Milliseconds);
            // Counts a pause only if the polling counter moved within the wait of
            // WaitForPollingRound.
            roundsDuringPauses += WaitForPollingRound() ? 1 : 0;
        };
    }
    void TearDown() override {
        // The view is destroyed before the base teardown, because it was built over *manager.
        view.reset();
        ManagerBoardTest::TearDown();
    }

    // Waits, without running events, for the polling thread's next round.
    bool WaitForPollingRound() {
        // Polls up to 5000 times with 1 ms sleeps, about five seconds. Any change from the
        // starting counter counts as a round, since only inequality is tested.
        const uint32_t start = access()->ValuesUpdateCounter();
        for (int i = 0; i < 5000; ++i) {
            if (access()->ValuesUpdateCounter() != start)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // With stallListUpdate set, the board leaves list requests unanswered, which drives the view
    // into its answer timeout.
    void SetStall(bool On) {
        boardsim::MachineFaults f = board().machine().Faults();
        f.stallListUpdate = On;
        board().machine().SetFaults(f);
    }

    // What a row must show for an alarm or warning text.
    static std::pair<QString, QString> Cells(const QString& Text) {
        QString code, text;
        // The expected cells come from SplitAlarmWarningText on the full text rather than from
        // literals. The first test also checks one row's markup literally.
        SplitAlarmWarningText(Text, code, text);
        return {code, text};
    }
    std::pair<QString, QString> Row(int i) const {
        return {view->LineCode(i)->text(), view->LineText(i)->text()};
    }

    TMessagesManager* messages() const { return manager->MessagesManager(); }

    std::unique_ptr<TAlarmsWarningsView> view;
    std::vector<int64_t> pauses;
    int roundsDuringPauses = 0;
};

} // namespace

// Alarms are raised in the order 2, 40, 82 and must come back as 82, 40, 2. The request must
// select page 1 and set only the current-alarms flag.
TEST_F(AlarmsWarningsViewOnBoardTest, ThreeCurrentAlarmsFillThreeRowsAndLeaveSevenEmpty) {
    board().machine().RaiseAlarm(2, 0, 0);
    board().machine().RaiseAlarm(40, 3, 0);
    board().machine().RaiseAlarm(82, 18, 5);
    view->SetMode(awmd_AlarmsCurrent);
    view->UpdateLines();
    // The board answers within the call, so no request is left pending.
    EXPECT_FALSE(view->RequestPending());
    // Newest first.
    EXPECT_EQ(Row(0), Cells(GetAlarmText(82, 18, 5, messages())));
    EXPECT_EQ(Row(1), Cells(GetAlarmText(40, 3, 0, messages())));
    EXPECT_EQ(Row(2), Cells(GetAlarmText(2, 0, 0, messages())));
    // Pins the exact markup of the code cell, which comparing with Cells alone would not catch.
    EXPECT_EQ(view->LineCode(2)->text(), QStringLiteral("<P align=\"center\"><B>[A0002]</B></P>"));
    EXPECT_EQ(view->LineText(2)->text().trimmed(), QStringLiteral("Stop for emergency"));
    // Every row past the list must be blank, up to LineCount.
    for (int i = 3; i < TAlarmsWarningsView::LineCount; ++i)
        EXPECT_EQ(Row(i), std::make_pair(QString(), QString())) << "row " << i;
    EXPECT_TRUE(view->ResetButton()->isEnabled());
    // The request: the first page, then the flags.
    EXPECT_EQ(Written("ALARMS.HmiPage"), std::vector<int32_t>{1});
    EXPECT_EQ(Written("ALARMS.AlHmiUpd"), std::vector<int32_t>{1});
    EXPECT_EQ(Written("ALARMS.HistHmiUpd"), std::vector<int32_t>{0});
}

// ResetAlarms clears current alarm 2, so it appears only in the alarm history. The warnings, never
// reset, appear newest first in both warning lists.
TEST_F(AlarmsWarningsViewOnBoardTest, HistoryAndWarningModesShowTheirLists) {
    board().machine().RaiseAlarm(2, 0, 0);
    board().machine().RaiseWarning(22, 0, 0);
    board().machine().RaiseWarning(43, 2, 0);
    ASSERT_TRUE(manager->ResetAlarms());
    struct TCase {
        TAlarmsWarningsMode Mode;
        std::vector<QString> Texts;
        const char* Flag; // set to 1
    };
    const TCase cases[] = {
        {awmd_AlarmsCurrent, {}, "ALARMS.AlHmiUpd"},
        {awmd_AlarmsHistory, {GetAlarmText(2, 0, 0, messages())}, "ALARMS.HistHmiUpd"},
        {awmd_WarningsCurrent,
         {GetWarningText(43, 2, 0, messages()), GetWarningText(22, 0, 0, messages())},
         "WARNINGS.AlHmiUpd"},
        {awmd_WarningsHistory,
         {GetWarningText(43, 2, 0, messages()), GetWarningText(22, 0, 0, messages())},
         "WARNINGS.HistHmiUpd"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flag);
        // The log is cleared for each case, so Written sees only this mode's flag write.
        board().ClearLog();
        view->SetMode(c.Mode);
        view->UpdateLines();
        for (int i = 0; i < TAlarmsWarningsView::LineCount; ++i)
            EXPECT_EQ(Row(i), size_t(i) < c.Texts.size() ? Cells(c.Texts[size_t(i)])
                                                         : std::make_pair(QString(), QString()))
                << "row " << i;
        EXPECT_EQ(Written(c.Flag), std::vector<int32_t>{1});
    }
}

TEST_F(AlarmsWarningsViewOnBoardTest, ResetWritesTheSymbolOfEachMode) {
    const std::pair<TAlarmsWarningsMode, const char*> cases[] = {
        {awmd_AlarmsCurrent, "INTFMON.ResetAlarms"},
        {awmd_AlarmsHistory, "INTFMON.ResetAlarmsHistory"},
        {awmd_WarningsCurrent, "INTFMON.ResetWarnings"},
        {awmd_WarningsHistory, "INTFMON.ResetWarningsHistory"},
    };
    const char* const all[] = {"INTFMON.ResetAlarms", "INTFMON.ResetAlarmsHistory", "INTFMON.ResetWarnings",
                               "INTFMON.ResetWarningsHistory"};
    // Pressed where the operator sees it.
    view->show();
    // Each mode must write 1 to its own reset symbol and nothing to the other three. All four are
    // checked to catch stray resets.
    for (const auto& [mode, symbol] : cases) {
        SCOPED_TRACE(symbol);
        board().ClearLog();
        view->SetMode(mode);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->ResetButton()));
        for (const char* s : all)
            EXPECT_EQ(Written(s), std::string(s) == symbol ? std::vector<int32_t>{1} : std::vector<int32_t>{})
                << s;
    }
}

// Detects rewrites by padding labels with spaces that a rewrite would drop. Row 5 lies past the
// two alarms, so its padded blank shows that empty rows are not rewritten either.
TEST_F(AlarmsWarningsViewOnBoardTest, AnUnchangedRowIsNotRewritten) {
    board().machine().RaiseAlarm(2, 0, 0);
    board().machine().RaiseAlarm(40, 1, 0);
    view->UpdateLines();
    // Marks on the labels that a rewrite would remove (equal once trimmed).
    const QString marked = QStringLiteral("  ") + view->LineText(0)->text() + QStringLiteral("  ");
    view->LineText(0)->setText(marked);
    view->LineText(5)->setText(QStringLiteral("   "));
    view->UpdateLines();
    EXPECT_EQ(view->LineText(0)->text(), marked);
    EXPECT_EQ(view->LineText(5)->text(), QStringLiteral("   "));
    // A changed list rewrites the rows that change.
    board().machine().RaiseAlarm(61, 0, 7);
    view->UpdateLines();
    EXPECT_EQ(Row(0), Cells(GetAlarmText(61, 0, 7, messages())));
    // Row 1 showed alarm 2 before; it now shows 40.
    EXPECT_EQ(Row(1), Cells(GetAlarmText(40, 1, 0, messages())));
}

// With the list update stalled, each UpdateLines call must wait exactly TickWaitLimit in pauses,
// keep the old rows and the pending request until AnswerTimeout, and then show the no-answer row.
// The EXPECT_LE and EXPECT_GE pair asks for exact equality, so time here moves only through the
// Pause hook.
TEST_F(AlarmsWarningsViewOnBoardTest, AStalledBoardGetsItsNoAnswerRowWhileThePollingGoesOn) {
    board().machine().RaiseAlarm(2, 0, 0);
    view->UpdateLines();
    const auto filled = Row(0);
    ASSERT_FALSE(filled.second.isEmpty());
    ASSERT_TRUE(pauses.empty()) << "the board answers at once";

    SetStall(true);
    board().ClearLog();
    const int64_t requested = MonotonicMilliseconds();
    int ticks = 0;
    while (MonotonicMilliseconds() - requested < TAlarmsWarningsView::AnswerTimeout) {
        SCOPED_TRACE(ticks);
        // Bounds the loop in case the clock never reaches AnswerTimeout.
        ASSERT_LT(++ticks, 100);
        const int64_t start = MonotonicMilliseconds();
        const int roundsBefore = roundsDuringPauses;
        const size_t pausesBefore = pauses.size();
        view->UpdateLines();
        const int64_t took = MonotonicMilliseconds() - start;
        EXPECT_LE(took, TAlarmsWarningsView::TickWaitLimit);
        EXPECT_GE(took, TAlarmsWarningsView::TickWaitLimit);
        // Every pause of the wait saw the polling thread finish a round.
        EXPECT_EQ(roundsDuringPauses - roundsBefore, int(pauses.size() - pausesBefore));
        EXPECT_GT(pauses.size(), pausesBefore);
        // After the last tick the bound has passed, so the pending and unchanged-row checks apply
        // only before it.
        if (MonotonicMilliseconds() - requested < TAlarmsWarningsView::AnswerTimeout) {
            EXPECT_TRUE(view->RequestPending());
            EXPECT_EQ(Row(0), filled) << "the rows stay until the bound";
        }
    }
    // Ten ticks of TickWaitLimit each means AnswerTimeout lies above nine times TickWaitLimit and
    // at most ten times it.
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(view->RequestPending());
    EXPECT_EQ(view->LineText(0)->text(), QStringLiteral("The CNC board did not answer"));
    EXPECT_EQ(view->LineCode(0)->text(), QString());
    // One request for all these ticks.
    EXPECT_EQ(Written("ALARMS.AlHmiUpd"), std::vector<int32_t>{1});

    // The next tick asks again; the board answers now.
    SetStall(false);
    // The timeout cleared the pending request, so this tick sends a new one, giving the second
    // flag write of 1.
    view->UpdateLines();
    EXPECT_EQ(Written("ALARMS.AlHmiUpd"), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Row(0), filled);
}
