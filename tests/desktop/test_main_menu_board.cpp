// The main menu's alarms button with the started manager connected to an emulated board
// that has an alarm raised: held for 750 ms it resets the board's alarms, tapped it
// opens the alarms list instead and writes nothing.

#include "../integration/ManagerFixture.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osKavroDataMonitor.h"
#include "osMainMenuFrame.h"
#include "osSVGImagesRepository.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <optional>
#include <vector>

namespace {

class MainMenuOnBoardTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        board().machine().RaiseAlarm(2, 0, 0);
        // The cycle's record of the board's words shows the alarm.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            WaitForRounds(1);
            manager->UpdateTimerTick();
            return manager->Status().Monitor.ThereAreAlarmsInBuffer();
        }));
        menu.emplace(*manager, desktop);
        menu->OpenAlarmsWarningsView = [this](bool Warnings) { opened.push_back(Warnings); };
        menu->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*menu));
        menu->ActionMainUpdate();
        ASSERT_TRUE(menu->ShowAlarmsButton()->isVisible());
        board().ClearLog();
    }
    void TearDown() override {
        menu.reset();
        ManagerBoardTest::TearDown();
    }
    // A press held for Ms on the program clock.
    void Press(TAggButton* b, int64_t Ms) {
        b->grab(); // the first paint builds the press outline
        const QPoint at(b->width() / 2, b->height() / 2);
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        AdvanceManualClock(Ms);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    }

    TSVGImagesRepository repository;
    TStubDesktopManager desktop;
    std::optional<TMainMenuFrame> menu;
    std::vector<bool> opened;
};

TEST_F(MainMenuOnBoardTest, A750msPressResetsTheBoardsAlarms) {
    Press(menu->ShowAlarmsButton(), 751);
    EXPECT_EQ(Written("INTFMON.ResetAlarms"), std::vector<int32_t>{1});
    EXPECT_EQ(Written("INTFMON.ResetWarnings"), std::vector<int32_t>{});
    EXPECT_TRUE(opened.empty()) << "a held press opens no list";
    // The board's list is empty now: the button goes at a later refresh.
    EXPECT_TRUE(zctest::WaitUntil([&] {
        WaitForRounds(1);
        manager->UpdateTimerTick();
        menu->ActionMainUpdate();
        return !menu->ShowAlarmsButton()->isVisible();
    }));
}

TEST_F(MainMenuOnBoardTest, ATapOpensTheCurrentAlarmsListAndResetsNothing) {
    // The frame's own opener: the real list, closed by the test as soon as it shows.
    menu.emplace(*manager, desktop);
    menu->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*menu));
    menu->ActionMainUpdate();
    std::optional<TAlarmsWarningsMode> shownMode;
    QString firstRow;
    QTimer::singleShot(0, [&] {
        if (!AlarmsWarningsView)
            return;
        shownMode = AlarmsWarningsView->Mode();
        firstRow = AlarmsWarningsView->LineText(0)->text();
        AlarmsWarningsView->reject();
    });
    Press(menu->ShowAlarmsButton(), 100);
    ASSERT_TRUE(shownMode.has_value()) << "no list opened";
    EXPECT_EQ(*shownMode, awmd_AlarmsCurrent);
    EXPECT_EQ(firstRow.trimmed(), QStringLiteral("Stop for emergency"));
    EXPECT_EQ(AlarmsWarningsView, nullptr) << "freed after it closed";
    EXPECT_EQ(Written("INTFMON.ResetAlarms"), std::vector<int32_t>{});
}

} // namespace
