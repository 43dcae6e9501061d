// The strips in the started main window against an emulated board with a raised
// alarm: the alarms strip shows its alarms button and the message strip the alarm's
// line.

#include "LinkTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCManager.h"
#include "osCNCMessagesFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osIDesktopManager.h"
#include "osKavroDataMonitor.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <QLabel>

namespace {

class StartStripsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        const QString data = zctest::MakeSubDir(QStringLiteral("data"));
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Files Check"));
        CNCManager = new TCNCManager();
        ASSERT_TRUE(CNCManager->InitAndCheckPaths());
        ASSERT_TRUE(CNCManager->InitAndCheckModules());
    }
    void TearDown() override {
        View.reset();
        SafeFreeAndNil(CNCManager);
        SetCommandLineArguments(QStringList());
        BoardTest::TearDown();
    }
    void ConnectBoard() {
        CNCManager->FollowBoardConnectionState();
        TTargetKavroAccess* access = CNCManager->TargetKavroAccess();
        TTargetKavro* t = access->Lock();
        t->OnConnectionStateChange = [](TTargetKavro*, TConnectionState s) {
            CNCManager->SetConnectionState(s);
        };
        PointAt(*t);
        t->SetCachePath(CacheFolder());
        t->Connect();
        const int loaded = t->LoadSymbols(QString(), true);
        access->Unlock();
        ASSERT_EQ(loaded, 0);
        access->SetRefreshDataEnabled(true);
    }
    std::unique_ptr<TDesktopView> View;
};

TEST_F(StartStripsTest, RaisedAlarmShowsInTheAlarmsAndMessageStrips) {
    board().machine().RaiseAlarm(2);
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        View = std::make_unique<TDesktopView>();
    }
    ASSERT_TRUE(View->MonitorFound());
    EXPECT_EQ(DesktopManager, View.get());
    TMainMenuAlarmsWarningsFrame* alarms = View->AlarmsStrip();
    TCNCMessagesFrame* messages = View->MessageStrip();
    ASSERT_TRUE(alarms && messages && View->InfoStrip());
    EXPECT_EQ(alarms->geometry(), TDesktopView::InterimAreaRect(TDesktopView::iaAlarmsStrip, View->size()));
    EXPECT_EQ(messages->geometry(),
              TDesktopView::InterimAreaRect(TDesktopView::iaMessageStrip, View->size()));
    EXPECT_TRUE(messages->ShowHUDUserMessage());
    EXPECT_FALSE(alarms->ShowAlarmsButton()->isVisible()) << "not connected yet";

    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    // The main window's own refresh brings both; nothing here calls the strips.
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
        View = std::make_unique<TDesktopView>();
    }
    ASSERT_TRUE(View->MonitorFound());
    // As the project manager reports a compiler error.
    TProjectManager* project = CNCManager->ProjectManager();
    ASSERT_TRUE(project && project->OnCompileMessage());
    project->OnCompileMessage()(project, 7, 12, 7, QString(), QStringLiteral("[E0012] Unknown code"));
    EXPECT_EQ(View->GetCompileMessage(), QStringLiteral("[E0012] Unknown code"));
    EXPECT_EQ(View->GetCompileErrorLine(), 7);
    EXPECT_EQ(View->InfoStrip()->InfoLabel()->text(), QStringLiteral("[E0012] Unknown code"));
    View.reset();
    EXPECT_EQ(DesktopManager, nullptr);
}

} // namespace
