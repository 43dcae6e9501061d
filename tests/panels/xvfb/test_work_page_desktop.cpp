// The work pages in the real desktop frame: registered before the frame is made, their
// home buttons appear, the editor and the 3D view move into the pages' right areas and
// the refresh reaches them. Under Xvfb: the 3D view needs GL.

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCManager.h"
#include "osCNCMessagesFrame.h"
#include "osDesktopFrame.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osKeyboardState.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osUIButtonsManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

class WorkPageDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString data = zctest::MakeSubDir(QStringLiteral("data"));
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
        {
            zctest::TDialogSeam seam;
            CNCManager = new TCNCManager();
            ASSERT_TRUE(CNCManager->InitAndCheckPaths());
            ASSERT_TRUE(CNCManager->InitAndCheckModules());
        }
        CNCManager->ProgramSettings()->EnableAutoConnection = false;
        // Whatever connects here stays on loopback.
        CNCManager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:9");
        SetEscapeKeyHeldSeam([] { return false; });
        RegisterWorkPages();
        Window = std::make_unique<QWidget>();
        Window->setGeometry(0, 0, 1920, 1080);
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
        // The refresh runs only when a test turns it.
        Frame->UpdateTimer()->stop();
    }
    void TearDown() override {
        Frame = nullptr;
        Window.reset();
        for (TViewMode v : {vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit})
            UnregisterDesktopView(v);
        SetEscapeKeyHeldSeam(nullptr);
        SafeFreeAndNil(CNCManager);
        SetCommandLineArguments(QStringList());
        ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
    }
    TPageProjectWorkFrame* WorkPage(TViewMode View) const {
        return qobject_cast<TPageProjectWorkFrame*>(Frame->Page(View));
    }

    TUIButtonsManagerPurgatoryManager Parking;
    std::unique_ptr<QWidget> Window;
    TDesktopFrame* Frame = nullptr;
};

} // namespace

TEST_F(WorkPageDesktopTest, TheWorkPagesHaveTheirHomeButtons) {
    const TPageHomeFrame* home = Frame->PageHomeFrame();
    // WORK, WORK 3D, WORK PLASMA, SCAN 3D and EDIT.
    for (const char* name :
         {"WRFree01Button", "WRFree02Button", "WRFree03Button", "WRFree05Button", "WRFree06Button"}) {
        const TAggButton* button = home->Button(QLatin1StringView(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->Action()) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    // Pages that nobody registered keep theirs unbound.
    EXPECT_FALSE(home->Button(QStringLiteral("TMFree01Button"))->Action());
    // WORK opens the plain page.
    home->Button(QStringLiteral("WRFree01Button"))->Action()->trigger();
    EXPECT_EQ(Frame->ViewMode(), vwmd_ProjectWork);
    ASSERT_TRUE(WorkPage(vwmd_ProjectWork));
    EXPECT_TRUE(WorkPage(vwmd_ProjectWork)->isVisible());
    // EDIT opens the project edit page with the editor in its client area.
    Frame->SetViewMode(vwmd_Home);
    home->Button(QStringLiteral("WRFree06Button"))->Action()->trigger();
    EXPECT_EQ(Frame->ViewMode(), vwmd_ProjectEdit);
    ASSERT_TRUE(Frame->Page(vwmd_ProjectEdit));
    EXPECT_EQ(Frame->GCodeEditorFrame()->parentWidget(),
              Frame->Page(vwmd_ProjectEdit)->findChild<QWidget*>(QStringLiteral("ContainersAreaClient")));
}

TEST_F(WorkPageDesktopTest, TheEditorAndTheSceneGoToTheRightArea) {
    TGCodeEditorFrame* editor = Frame->GCodeEditorFrame();
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    Frame->SetViewMode(vwmd_ProjectWork);
    TPageProjectWorkFrame* work = WorkPage(vwmd_ProjectWork);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->Kind(), wpk_Work);
    EXPECT_EQ(editor->parentWidget(), work->ContainersAreaRightClient());
    EXPECT_TRUE(editor->isVisible());
    QCoreApplication::processEvents();
    // Between the message strip and the information strip.
    EXPECT_EQ(editor->y(), work->CNCMessagesFrame()->height());
    EXPECT_EQ(editor->geometry().bottom() + 1,
              work->ContainersAreaRightClient()->height() - work->BaseInfoFrame()->height());

    // The MDI panel stays shown on the page when it is left and entered again.
    work->ExecuteAction(wpa_ShowMDICommands);
    Frame->SetViewMode(vwmd_ProjectWork3D);
    TPageProjectWorkFrame* work3D = WorkPage(vwmd_ProjectWork3D);
    ASSERT_TRUE(work3D);
    EXPECT_EQ(work3D->Kind(), wpk_Work3D);
    EXPECT_EQ(editor->parentWidget(), nullptr);
    EXPECT_EQ(scene->parentWidget(), work3D->ContainersAreaRightClient());
    EXPECT_TRUE(scene->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(scene->y(), work3D->CNCMessagesFrame()->height());

    Frame->SetViewMode(vwmd_ProjectWork);
    EXPECT_EQ(WorkPage(vwmd_ProjectWork), work) << "the page is kept";
    EXPECT_TRUE(work->MDIVisible());
    EXPECT_EQ(work->Action(wpa_ShowMDICommands)->text(), QStringLiteral("HIDE"));
    // The 3D camera is remembered for the 3D page.
    EXPECT_TRUE(Frame->CameraViewInfo(vwmd_ProjectWork3D).Active);
}

TEST_F(WorkPageDesktopTest, TheRefreshReachesTheShownPage) {
    Frame->SetViewMode(vwmd_ProjectWork);
    TPageProjectWorkFrame* work = WorkPage(vwmd_ProjectWork);
    ASSERT_TRUE(work);
    // Nothing loaded: no analysis; the board is not connected: no macros.
    CNCManager->UpdateTimerTick();
    Frame->RefreshScreen();
    EXPECT_FALSE(work->Action(wpa_Analysis)->isEnabled());
    EXPECT_FALSE(work->Action(wpa_Macro)->isEnabled());
    EXPECT_TRUE(work->Action(wpa_Program)->isEnabled());
    CNCManager->SetInCompiling(true);
    // The page shows the machine cycle's record.
    CNCManager->UpdateTimerTick();
    Frame->RefreshScreen();
    EXPECT_FALSE(work->Action(wpa_Program)->isEnabled());
    EXPECT_TRUE(work->Action(wpa_Back)->isEnabled());
    CNCManager->SetInCompiling(false);
}
