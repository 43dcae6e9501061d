// WORK 3D as the operator uses it, on the real widgets and the emulated board: a program
// just opened shows whole in the page's first framing, and the camera the operator turned
// and zoomed stays where it was put through START and an MDI line (both compile the program
// or the line again and hand the 3D view a new tool path).

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osDesktopFrame.h"
#include "osGCodeEditor.h"
#include "osGLCamera.h"
#include "osGLSceneExtents.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osMainControlsFrame.h"
#include "osMDICommandsFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osToolPathManagerTypes.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QRectF>
#include <QTest>
#include <QWheelEvent>

namespace {

// A part of 200 x 60 mm at the origin: a speck beside the machine's 2 m of travel.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 Z-1 F300\n"
                            "G1 X200 Y0 F3000\n"
                            "G1 X200 Y60\n"
                            "G1 X0 Y60\n"
                            "G1 X0 Y0\n"
                            "G0 Z5\n"
                            "M30\n";

// Compares the camera and target positions within 0.01. Float positions read back after rendering
// are not compared exactly.
bool SameCamera(const TGLSceneCameraViewInfo& A, const TGLSceneCameraViewInfo& B) {
    const auto near = [](float X, float Y) { return std::abs(X - Y) < 0.01f; };
    return near(A.CameraX, B.CameraX) && near(A.CameraY, B.CameraY) && near(A.CameraZ, B.CameraZ) &&
           near(A.TargetX, B.TargetX) && near(A.TargetY, B.TargetY) && near(A.TargetZ, B.TargetZ);
}

// Formats both points for failure messages.
std::string CameraText(const TGLSceneCameraViewInfo& C) {
    return QStringLiteral("camera (%1, %2, %3) target (%4, %5, %6)")
        .arg(C.CameraX)
        .arg(C.CameraY)
        .arg(C.CameraZ)
        .arg(C.TargetX)
        .arg(C.TargetY)
        .arg(C.TargetZ)
        .toStdString();
}

class Work3DCameraRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        UseTheTestBoard();
        // The settings are copied, given a 100 ms homing, and set back, so the homing in the test
        // finishes quickly.
        boardsim::MachineSettings s = board().machine().Settings();
        s.homingMs = 100;
        board().machine().SetSettings(s);
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);
        // The work pages are registered before the desktop opens with its three view modes.
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit});
    }
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 30000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    // Refreshes the screen until neither the manager nor its status reports compiling, no input is
    // held and no modal dialog is open. It then turns the loop once more so the view settles.
    void WaitForTheDesktop() {
        ASSERT_TRUE(WaitFor([&] {
            frame->RefreshScreen();
            return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld() &&
                   !QApplication::activeModalWidget();
        }));
        TurnTheLoop();
    }
    // The box of the shown tool path as it lies on the viewer, in its pixels.
    QRectF ToolPathOnScreen() const {
        TGLSceneFrame* scene = frame->GLSceneFrame();
        TGLExtents box;
        // An empty rectangle means no tool path or no visible extents. It is then neither inside
        // the view nor half of it.
        if (!scene->ToolPath() || !GetVisibleExtents(scene->ToolPath(), box))
            return {};
        const int w = scene->GLSceneViewer()->width(), h = scene->GLSceneViewer()->height();
        QRectF on;
        // Projects the box's eight corners. The bits of i choose min or max per axis, e.g. i = 5
        // (binary 101) gives Max.x, Min.y, Max.z.
        for (int i = 0; i < 8; ++i) {
            const QVector3D corner(i & 1 ? box.Max.x() : box.Min.x(), i & 2 ? box.Max.y() : box.Min.y(),
                                   i & 4 ? box.Max.z() : box.Min.z());
            const QVector3D p = scene->Camera()->Project(corner, w, h);
            // Flips y to widget pixels, whose origin is at the top. Each point becomes a tiny
            // rectangle because QRectF's union ignores null rectangles.
            on |= QRectF(p.x(), h - p.y(), 0.001, 0.001);
        }
        return on;
    }

    QString program;
};

TEST_F(Work3DCameraRoadTest, AnOpenedProgramShowsWholeAndTheOperatorsCameraStaysThroughStartAndMDI) {
    // The program opened and analysed; CONNECT; the axes homed.
    ASSERT_TRUE(frame->ProjectFileLoad(program, false));
    ASSERT_NO_FATAL_FAILURE(WaitForTheDesktop());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(
        WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }));
    ASSERT_NO_FATAL_FAILURE(WaitForTheDesktop());
    // Homes with mask 7 and waits until bits 0, 1 and 2 all report done.
    ASSERT_TRUE(manager->ExecuteHoming(7));
    ASSERT_TRUE(WaitFor([&] { return (Monitor().HomingDone() & 7) == 7 && State() == smIdle; }));
    TGLSceneFrame* scene = frame->GLSceneFrame();
    // The 3D view must hold a compiled tool path before the framing is judged.
    ASSERT_TRUE(WaitFor([&] { return scene->ToolPath() && !scene->ToolPath()->Lines().Groups.empty(); }));

    // WORK, then WORK 3D: the part fills the first framing, whole.
    TAggButton* work = frame->PageHomeFrame()->findChild<TAggButton*>(QStringLiteral("WRFree01Button"));
    ASSERT_TRUE(work);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(work));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork);
    auto* page = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork));
    ASSERT_TRUE(page);
    page->SetButtonsView(uibw_Main, false);
    // The WORK 3D action is enabled only after a refresh sees the desktop ready.
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return page->Action(wpa_ShowWork3D)->isEnabled();
    }));
    ASSERT_NO_FATAL_FAILURE(
        zctest::Tap(page->ButtonsManager()->GetButtonFromAction(page->Action(wpa_ShowWork3D))));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork3D);
    auto* page3D = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork3D));
    ASSERT_TRUE(page3D);
    ASSERT_NO_FATAL_FAILURE(WaitForTheDesktop());
    QWidget* viewer = scene->GLSceneViewer();
    const QRectF view(0, 0, viewer->width(), viewer->height());
    const QRectF part = ToolPathOnScreen();
    EXPECT_TRUE(view.contains(part)) << "the part lies partly outside the view: " << part.x() << ", "
                                     << part.y() << ", " << part.width() << " x " << part.height() << " in "
                                     << view.width() << " x " << view.height();
    // At least half the view in width or height, e.g. a part 400 px wide in an 800 px view gives
    // 0.5.
    EXPECT_GE(std::max(part.width() / view.width(), part.height() / view.height()), 0.5)
        << "the part takes " << part.width() << " x " << part.height() << " of " << view.width() << " x "
        << view.height();

    // The operator turns the view with a finger and zooms out with the wheel.
    const TGLSceneCameraViewInfo framed = scene->GetCameraViewInfo();
    const QPoint middle = viewer->rect().center();
    // Drags ten steps of (6, 3), ending 60 right and 30 down from the centre.
    QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, middle);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(viewer, middle + QPoint(6 * i, 3 * i));
    QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, middle + QPoint(60, 30));
    // One notch of -120 on the vertical wheel, sent straight to the viewer.
    QWheelEvent wheel(QPointF(middle), viewer->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer, &wheel);
    TurnTheLoop();
    const TGLSceneCameraViewInfo placed = scene->GetCameraViewInfo();
    // Without a moved camera, the checks after START and MDI could not tell "stayed" from "reset
    // to the framing".
    ASSERT_FALSE(SameCamera(placed, framed)) << "the finger and the wheel did not move the camera";

    // START: the program is compiled again and runs; the camera stays.
    TAggButton* start = page3D->MainControlsFrame()->Button(mcbt_Start);
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return start->isEnabled();
    }));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(start));
    // Waits for the run to begin, then for it to end, giving the whole program up to 60 s.
    ASSERT_TRUE(WaitFor([&] { return State() == smRun; }));
    ASSERT_TRUE(WaitFor([&] { return State() == smIdle; }, 60000));
    ASSERT_NO_FATAL_FAILURE(WaitForTheDesktop());
    EXPECT_TRUE(SameCamera(scene->GetCameraViewInfo(), placed))
        << "after START: " << CameraText(scene->GetCameraViewInfo()) << ", put at " << CameraText(placed);

    // An MDI line: compiled and run; the camera stays.
    TMDICommandsFrame* mdi = page3D->MDICommandsFrame();
    ASSERT_TRUE(mdi);
    // The MDI panel is opened through its action only when hidden, since a tap on a shown panel
    // might toggle it off.
    if (!mdi->isVisible()) {
        ASSERT_NO_FATAL_FAILURE(
            zctest::Tap(page3D->ButtonsManager()->GetButtonFromAction(page3D->Action(wpa_ShowMDICommands))));
    }
    ASSERT_TRUE(mdi->isVisible());
    mdi->MDICodeEditor()->SetText(QStringLiteral("G0 X20 Y10"));
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return mdi->ExecuteMDIButton()->isEnabled();
    }));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(mdi->ExecuteMDIButton()));
    ASSERT_TRUE(WaitFor([&] {
        // Waits until the board is idle with X, minus its offset, at 20000, where the line's X20
        // ends up.
        return State() == smIdle && int64_t(Monitor().TCPPosition(0)) - Monitor().Offset(0) == 20000;
    }));
    ASSERT_NO_FATAL_FAILURE(WaitForTheDesktop());
    // The camera must still be where the drag and the wheel put it, despite the new tool path from
    // the line.
    EXPECT_TRUE(SameCamera(scene->GetCameraViewInfo(), placed))
        << "after the MDI line: " << CameraText(scene->GetCameraViewInfo()) << ", put at "
        << CameraText(placed);
}

} // namespace
