// Program settings entered in the editor against the started manager and an emulated
// board on loopback: a custom alarm text typed on the Custom Alarms page names the
// board's alarm in the alarms list that the alarms strip opens.

#include "ManagerFixture.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osGNUGetTextUtils.h"
#include "osMainMenuFrame.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osSVGImagesRepository.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

class ProgramSettingsOnBoardTest : public ManagerBoardTest {
public:
    TSVGImagesRepository repository;
    TGNURetranslateManager retranslate;
};

TEST_F(ProgramSettingsOnBoardTest, ACustomInputAlarmTextNamesTheBoardsAlarm) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    // The page edits copies; SAVE hands them to the running manager.
    std::unique_ptr<TProgramSettings> settings = manager->ProgramSettings()->Clone();
    std::unique_ptr<TMessagesManager> messages = manager->MessagesManager()->Clone();
    {
        TProgramSettingsFrame frame(*messages, *settings);
        auto* edit = frame.findChild<QLineEdit*>(QStringLiteral("CustomAlr01FromInputMessageEdit"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Door open"));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    manager->MessagesManager()->Assign(*messages);

    board().machine().RaiseAlarm(400, 0, 0);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        WaitForRounds(1);
        manager->UpdateTimerTick();
        return manager->Status().Monitor.ThereAreAlarmsInBuffer();
    }));
    TStubDesktopManager desktop;
    TMainMenuFrame menu(*manager, desktop);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.ActionMainUpdate();
    TAggButton* alarms = menu.ShowAlarmsButton();
    ASSERT_TRUE(alarms->isVisible());
    QString firstRow;
    QTimer::singleShot(0, [&] {
        if (!AlarmsWarningsView)
            return;
        firstRow = AlarmsWarningsView->LineText(0)->text();
        AlarmsWarningsView->reject();
    });
    alarms->grab(); // the first paint builds the press outline
    const QPoint at(alarms->width() / 2, alarms->height() / 2);
    QTest::mousePress(alarms, Qt::LeftButton, {}, at);
    AdvanceManualClock(100);
    QTest::mouseRelease(alarms, Qt::LeftButton, {}, at);
    EXPECT_EQ(firstRow.trimmed(), QStringLiteral("Door open"));
}

} // namespace
