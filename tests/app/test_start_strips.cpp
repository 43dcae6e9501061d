// The strips on a page of the started desktop against an emulated board with a raised
// alarm: the desktop's refresh reaches them through the page, so the alarms strip shows
// its alarms button and the message strip the alarm's line. The pages that carry the
// strips come later; a stand-in work page carries them here.

#include "LinkTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCManager.h"
#include "osCNCMessagesFrame.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitor.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <QLabel>

namespace {

// A work page with the three strips a page carries; it passes the refresh on.
class TStripsPage : public QWidget, public IUpdateFrame {
public:
    TStripsPage(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent) : QWidget(Parent) {
        Alarms = new TMainMenuAlarmsWarningsFrame(Control, Desktop, this);
        Messages = new TCNCMessagesFrame(Control, this);
        Messages->SetShowHUDUserMessage(true);
        Info = new TBaseInfoFrame(Control, Desktop, this);
        Messages->move(0, 100);
        Info->move(0, 200);
    }
    void UpdateAfterSoftOnShow() override {
        for (QWidget* strip : Strips())
            UpdateFrameAfterSoftOnShow(strip, false);
    }
    void UpdateConfiguration() override {}
    void UpdateObjects() override {
        for (QWidget* strip : Strips())
            UpdateFrameObjects(strip, true);
    }
    void UpdateTheme() override {}
    QList<QWidget*> Strips() const { return {Alarms, Messages, Info}; }
    TMainMenuAlarmsWarningsFrame* Alarms;
    TCNCMessagesFrame* Messages;
    TBaseInfoFrame* Info;
};

class StartStripsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        TDesktopViewPage work;
        work.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
            return new TStripsPage(Control, Desktop, Parent);
        };
        RegisterDesktopView(vwmd_ProjectWork, work);
    }
    void TearDown() override {
        View.reset();
        UnregisterDesktopView(vwmd_ProjectWork);
        zctest::StopManager();
        BoardTest::TearDown();
    }
    // The desktop follows the connection; the monitor's blocks are subscribed as the
    // connect command does.
    void ConnectBoard() { ConnectMonitor(*CNCManager->TargetKavroAccess(), *CNCManager->KavroDataMonitor()); }
    // The desktop on the stand-in work page.
    TStripsPage* ShowWorkPage() {
        View->DesktopFrame()->SetViewMode(vwmd_ProjectWork);
        return dynamic_cast<TStripsPage*>(View->DesktopFrame()->Page(vwmd_ProjectWork));
    }
    std::unique_ptr<TDesktopView> View;
};

TEST_F(StartStripsTest, RaisedAlarmShowsInTheAlarmsAndMessageStrips) {
    board().machine().RaiseAlarm(2);
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        View = std::make_unique<TDesktopView>(*CNCManager);
    }
    ASSERT_TRUE(View->MonitorFound());
    TStripsPage* page = ShowWorkPage();
    ASSERT_TRUE(page);
    TMainMenuAlarmsWarningsFrame* alarms = page->Alarms;
    TCNCMessagesFrame* messages = page->Messages;
    EXPECT_FALSE(alarms->ShowAlarmsButton()->isVisible()) << "not connected yet";

    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    // The desktop's own refresh brings both; nothing here calls the strips.
    EXPECT_TRUE(zctest::WaitUntil([&] { return alarms->ShowAlarmsButton()->isVisible(); }, 10000));
    EXPECT_FALSE(alarms->ShowWarningsButton()->isVisible());
    EXPECT_TRUE(zctest::WaitUntil(
        [&] {
            return messages->MessageLabel()->text().contains(QLatin1String("[A0002] Stop for emergency"));
        },
        10000))
        << messages->MessageLabel()->text().toStdString();

    // Reset on the board: both go again.
    ASSERT_TRUE(CNCManager->ResetAlarms());
    EXPECT_TRUE(zctest::WaitUntil([&] { return !alarms->ShowAlarmsButton()->isVisible(); }, 10000));
    EXPECT_TRUE(zctest::WaitUntil([&] { return messages->MessageLabel()->text().isEmpty(); }, 10000));
}

TEST_F(StartStripsTest, CompileMessageReachesTheInformationStrip) {
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        View = std::make_unique<TDesktopView>(*CNCManager);
    }
    ASSERT_TRUE(View->MonitorFound());
    TStripsPage* page = ShowWorkPage();
    ASSERT_TRUE(page);
    // As the project manager reports a compiler error.
    TProjectManager* project = CNCManager->ProjectManager();
    ASSERT_TRUE(project && project->OnCompileMessage());
    project->OnCompileMessage()(project, 7, 12, 7, QString(), QStringLiteral("[E0012] Unknown code"));
    const TDesktopFrame* desktop = View->DesktopFrame();
    EXPECT_EQ(desktop->GetCompileMessage(), QStringLiteral("[E0012] Unknown code"));
    EXPECT_EQ(desktop->GetCompileErrorLine(), 7);
    // Shown at once: the message refreshes the screen without waiting for the tick.
    EXPECT_EQ(page->Info->InfoLabel()->text(), QStringLiteral("[E0012] Unknown code"));
}

} // namespace
