// The desktop frame's 3D scan: the activity made with the 3D view's scan objects and
// answered to the pages, and its calculation events: no input, the 3D view standing still
// behind the busy view "Analyzing Scanned Data" with each step's message, all back after.

#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"

#include "osCarouselView.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osDialogUtils.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osKeyboardState.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osScan3DActivityManager.h"
#include "osStartup.h"
#include "osSysUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace {

class FrameScan3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        CNCManager->ProgramSettings()->EnableAutoConnection = false;
        CNCManager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:9");
        SetEscapeKeyHeldSeam([] { return false; });
        Window = std::make_unique<QWidget>();
        Window->setGeometry(0, 0, 1920, 1080);
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
    }
    void TearDown() override {
        Frame = nullptr;
        Window.reset();
        SetEscapeKeyHeldSeam(nullptr);
        zctest::StopManager();
    }

    std::unique_ptr<QWidget> Window;
    TDesktopFrame* Frame = nullptr;
};

TEST_F(FrameScan3DTest, TheActivityDrawsIntoTheViewsScanObjects) {
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->HasReferences());
    EXPECT_EQ(scan->ScanPhase(), scph_None);
    // Its hooks are the desktop's; progress is not listened to.
    EXPECT_TRUE(scan->OnCalculateBegin());
    EXPECT_TRUE(scan->OnCalculateEnd());
    EXPECT_TRUE(scan->OnCalculateMessage());
    EXPECT_FALSE(scan->OnCalculateProgress());

    // What it clears and hides are the 3D view's own objects.
    TGLSceneFrame* view = Frame->GLSceneFrame();
    view->ScanPoints()->AddPoint(1, 2, 3);
    view->ScanArea()->AddNode(0, 0, 0);
    view->ScanArea()->SetVisible(true);
    view->ScanMesh()->SetVisible(true);
    view->ToolScanAnalogBeam()->SetVisible(true);
    scan->ClearDataAndHide();
    EXPECT_TRUE(view->ScanPoints()->Points().empty());
    EXPECT_FALSE(view->ScanPoints()->Visible());
    EXPECT_FALSE(view->ScanArea()->Visible());
    EXPECT_FALSE(view->ScanMesh()->Visible());
    EXPECT_FALSE(view->ToolScanAnalogBeam()->Visible());
    // The mesh is drawn from both sides, as the scan takes it.
    EXPECT_EQ(view->ScanMesh()->Material().FaceCulling, fcNoCull);
}

TEST_F(FrameScan3DTest, ACalculationStopsTheViewBehindTheBusyView) {
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(scan);
    TCarouselView* busy = Frame->CarouselView();
    ASSERT_TRUE(busy);
    QTimer* viewTimer = Frame->GLSceneFrame()->UpdateTimer();
    ASSERT_TRUE(viewTimer->isActive());
    ASSERT_TRUE(Frame->UpdateTimer()->isActive());

    // clang-format off
    const struct {
        const char* What;
        bool Hide;   // "/hide_carousel_view"
        // Who asked for the last compilation: a client's hides only its own busy view.
        TCommandOrigin LastCompile;
        bool Shown;
    } cases[] = {
        {"on the screen",                 false, TCommandOrigin::Operator, true},
        {"/hcv",                          true,  TCommandOrigin::Operator, false},
        {"after a client's compilation",  false, TCommandOrigin::Client,   true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        CommandLineSwitches.HideCarouselView = c.Hide;
        CNCManager->ProjectManager()->SetCompileOrigin(c.LastCompile);
        busy->PhaseLabel()->clear();

        scan->OnCalculateBegin()(scan);
        EXPECT_FALSE(Frame->isEnabled());
        EXPECT_FALSE(viewTimer->isActive());
        // The scan page's refresh goes on: it is what advances the scan.
        EXPECT_TRUE(Frame->UpdateTimer()->isActive());
        EXPECT_EQ(busy->isVisible(), c.Shown);
        if (c.Shown) {
            EXPECT_EQ(busy->TitleLabel()->text(), QStringLiteral("Analyzing Scanned Data"));
        }

        scan->OnCalculateMessage()(scan, QStringLiteral("Creating mesh data..."));
        EXPECT_EQ(busy->PhaseLabel()->text(), c.Shown ? QStringLiteral("Creating mesh data...") : QString());

        scan->OnCalculateEnd()(scan);
        EXPECT_TRUE(Frame->isEnabled());
        EXPECT_TRUE(viewTimer->isActive());
        EXPECT_TRUE(Frame->UpdateTimer()->isActive());
        EXPECT_FALSE(busy->isVisible());
    }
    CommandLineSwitches.HideCarouselView = false;
    CNCManager->ProjectManager()->SetCompileOrigin(TCommandOrigin::Operator);
}

} // namespace
