// The machine control's 3D scan as the main window lends it the 3D view and takes it back,
// connected to an emulated board: lent after the 3D view is made, drawing into the view's
// scan objects, idle in its first phase, and taken back while the board link still runs,
// before the manager detaches; the scan itself stays with the manager.

#include "LinkTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"

#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osKavroDataMonitor.h"
#include "osScan3DActivityManager.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace {

// What the program was like when the desktop said it lent the scan its view or took it back.
struct TScanLifeEvent {
    bool Made = false; // lent, else taken back
    bool ViewExisted = false;
    bool ManagerCycleRunning = false;
    TConnectionState Connection = cncs_Disconnected;
};

std::vector<TScanLifeEvent>& ScanLife() {
    static std::vector<TScanLifeEvent> events;
    return events;
}

QtMessageHandler PreviousHandler = nullptr;

// The desktop frame of the main window, while there is one.
TDesktopFrame* LiveDesktopFrame() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<TDesktopFrame*>(top))
            return frame;
        if (auto* frame = top->findChild<TDesktopFrame*>())
            return frame;
    }
    return nullptr;
}

// Looks at the program at the moment the desktop logs that it lends or takes back the view.
void WatchScanLife(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Context.category && qstrcmp(Context.category, "zc.desktop") == 0 &&
        Text.contains(QLatin1String("the 3D scan"))) {
        TScanLifeEvent e;
        e.Made = !Text.contains(QLatin1String("no longer"));
        TDesktopFrame* frame = LiveDesktopFrame();
        e.ViewExisted = frame && frame->GLSceneFrame();
        e.ManagerCycleRunning = CNCManager && CNCManager->UpdateTimerActive();
        e.Connection = CNCManager ? CNCManager->GetConnectionState() : cncs_Disconnected;
        ScanLife().push_back(e);
    }
    if (PreviousHandler)
        PreviousHandler(Type, Context, Text);
}

class StartScan3DTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        ScanLife().clear();
        PreviousHandler = qInstallMessageHandler(&WatchScanLife);
    }
    void TearDown() override {
        qInstallMessageHandler(PreviousHandler);
        View.reset();
        zctest::StopManager();
        BoardTest::TearDown();
    }

    void ConnectBoard() {
        ConnectMonitor(*CNCManager->TargetKavroAccess(), *CNCManager->KavroDataMonitor());
        ASSERT_EQ(CNCManager->GetConnectionState(), cncs_Connected);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return CNCManager->KavroDataMonitor()->StateMachine() == smIdle; }, 10000));
    }

    std::unique_ptr<TDesktopView> View;
};

TEST_F(StartScan3DTest, LentTheViewAfterItIsMadeTakenBackBeforeTheDetach) {
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        View = std::make_unique<TDesktopView>(*CNCManager);
    }
    TDesktopFrame* desktop = View->DesktopFrame();
    TGLSceneFrame* scene = desktop->GLSceneFrame();
    ASSERT_TRUE(scene);
    ASSERT_TRUE(zctest::WaitUntil([&] { return scene->GLSceneViewer()->isValid(); }, 20000));

    // Lent once, with the 3D view already there.
    ASSERT_EQ(ScanLife().size(), 1u);
    EXPECT_TRUE(ScanLife()[0].Made);
    EXPECT_TRUE(ScanLife()[0].ViewExisted);
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->HasReferences());

    // Connected and ticked as the scan page would: nothing starts by itself.
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    scan->UpdateObjects();
    EXPECT_EQ(scan->ScanPhase(), scph_None);
    EXPECT_FALSE(scan->ScanDone());
    EXPECT_TRUE(scene->ScanPoints()->Points().empty());

    // It holds the 3D view's own scan objects.
    scene->ScanArea()->AddNode(0, 0, 0);
    scene->ScanArea()->SetVisible(true);
    scene->ScanPoints()->AddPoint(1, 2, 3);
    scan->ClearDataAndHide();
    EXPECT_FALSE(scene->ScanArea()->Visible());
    EXPECT_TRUE(scene->ScanPoints()->Points().empty());

    // The main window goes: the view is taken back while the manager's cycle and the board
    // link still run, then the manager detaches; the scan stays, drawing nowhere.
    View.reset();
    ASSERT_EQ(ScanLife().size(), 2u);
    const TScanLifeEvent& freed = ScanLife()[1];
    EXPECT_FALSE(freed.Made);
    EXPECT_TRUE(freed.ManagerCycleRunning);
    EXPECT_EQ(freed.Connection, cncs_Connected);
    EXPECT_FALSE(CNCManager->UpdateTimerActive()) << "the manager detached after it";
    EXPECT_EQ(CNCManager->Scan3DJob(), scan);
    EXPECT_FALSE(scan->HasReferences());
}

} // namespace
