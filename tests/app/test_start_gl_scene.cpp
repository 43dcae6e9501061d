// The 3D view as the main window makes it at its first show: the machine model of the vm
// folder on screen, and the position feed from an emulated board.

#include "LinkTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osDesktopFrame.h"
#include "osDesktopSceneFeed.h"
#include "osDesktopView.h"
#include "osDialogUtils.h"
#include "osGLCamera.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osGLSceneViewer.h"
#include "osJogManager.h"
#include "osPageHomeFrame.h"
#include "osPlasmaInfoFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osProjectPreviewFrame.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"
#include "osVMManager.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <limits>
#include <vector>

namespace {

const char* const kVMXml = R"(<?xml version="1.0" encoding="utf-8"?>
<virtual_machine version="1">
  <fixed x="0" y="0" z="0">
    <part file="block.stl" name="Table" x="0" y="0" z="0" color="FF0000" scale="1" visible="true" edges_angle="25" edges_visible="false"/>
  </fixed>
</virtual_machine>
)";

// The central manager as the program's entry leaves it, the main window over it, and an
// emulated board to connect to.
class StartGLSceneTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        const QString vm = CNCManager->MachineVmPath();
        zctest::WriteFileBytes(vm + QStringLiteral("block.stl"), zctest::BlockSTL());
        zctest::WriteFileBytes(vm + QStringLiteral("vm.xml"), QByteArray(kVMXml));
    }
    void TearDown() override {
        View.reset();
        zctest::StopManager();
        BoardTest::TearDown();
    }

    // The main window up, its 3D view shown with a rendering context and its settings applied.
    void ShowMainWindow() {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
        View = std::make_unique<TDesktopView>(*CNCManager);
        ASSERT_TRUE(View->MonitorFound());
        Frame = View->DesktopFrame()->GLSceneFrame();
        ASSERT_NE(Frame, nullptr);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return Frame->GLSceneViewer()->isValid() && Frame->ApplyViewSettingsCount() > 0; }, 20000));
        EXPECT_TRUE(Frame->isVisible());
        EXPECT_TRUE(Frame->UpdateTimer()->isActive());
        // The home view shows it in the home page's preview.
        EXPECT_EQ(Frame->parentWidget(),
                  View->DesktopFrame()->PageHomeFrame()->ProjectPreviewFrame()->AreaClient());
        EXPECT_EQ(CNCManager->ProjectManager()->GLSceneFrame(), Frame);
        EXPECT_EQ(CNCManager->ProjectManager()->ToolPathManager(), Frame->ToolPathManager());
    }

    // The desktop follows the connection; the monitor's blocks are subscribed as the
    // connect command does.
    void ConnectBoard() {
        ConnectMonitor(*CNCManager->TargetKavroAccess(), *CNCManager->KavroDataMonitor());
        ASSERT_EQ(CNCManager->GetConnectionState(), cncs_Connected);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return CNCManager->KavroDataMonitor()->StateMachine() == smIdle; }, 10000));
    }
    bool WaitForRounds(uint32_t more) {
        TTargetKavroAccess* access = CNCManager->TargetKavroAccess();
        const uint32_t target = access->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, 10000);
    }

    std::unique_ptr<TDesktopView> View;
    TGLSceneFrame* Frame = nullptr;
};

} // namespace

TEST_F(StartGLSceneTest, MachinePartShowsWhereItProjects) {
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    // The machine is read beside the start and shows when it is read.
    ASSERT_TRUE(zctest::WaitUntil([&] { return Frame->MachineAvailable(); }, 20000));
    EXPECT_FALSE(Frame->VMManager()->MachineLoading());
    EXPECT_FALSE(Frame->ScanAnalogModelAvailable());
    // A first start shows the machine where the folder has one.
    EXPECT_TRUE(Frame->MachineVisible());

    // The grid over the travel would veil the part: only the part is looked at here.
    Frame->SetGridVisible(false);
    // A frame drawn after the view framed the scene.
    int frames = 0;
    QObject::connect(Frame->GLSceneViewer(), &TGLSceneViewer::AfterRender, [&] { ++frames; });
    Frame->GLSceneViewer()->update();
    ASSERT_TRUE(zctest::WaitUntil([&] { return frames > 0; }));
    const QImage image = Frame->GLSceneViewer()->grabFramebuffer();
    const int w = Frame->GLSceneViewer()->width();
    const int h = Frame->GLSceneViewer()->height();

    // A point of the block's top face away from the origin markers and the grid: the part's
    // red (lit, half transparent) over the background.
    const QVector3D screen = Frame->Camera()->Project(QVector3D(-60, -60, 0), w, h);
    const QPoint pixel(int(screen.x()), h - 1 - int(screen.y()));
    ASSERT_TRUE(image.rect().contains(pixel));
    const QColor part = image.pixelColor(pixel);
    EXPECT_GT(part.red() - part.green(), 60) << part.name().toStdString();
    EXPECT_GT(part.red() - part.blue(), 60) << part.name().toStdString();
    // A corner of the view stays background.
    const QColor background = ColorToQColor(CNCManager->ProgramSettings()->BackgroundColor, 255);
    const QColor corner = image.pixelColor(2, 2);
    EXPECT_LE(std::abs(corner.red() - background.red()), 4) << corner.name().toStdString();
    EXPECT_LE(std::abs(corner.green() - background.green()), 4) << corner.name().toStdString();
    // Without the machine model the same place is background.
    Frame->VMManager()->SetMachineVisible(false);
    frames = 0;
    Frame->GLSceneViewer()->update();
    ASSERT_TRUE(zctest::WaitUntil([&] { return frames > 0; }));
    const QColor bare = Frame->GLSceneViewer()->grabFramebuffer().pixelColor(pixel);
    EXPECT_LE(std::abs(bare.red() - background.red()), 4) << bare.name().toStdString();
    EXPECT_LE(std::abs(bare.green() - background.green()), 4) << bare.name().toStdString();
}

// A part whose mesh has a coordinate that is no number is left out of the machine, the rest
// shows, and the operator is told which part and why, once, when the window first shows.
TEST_F(StartGLSceneTest, APartLeftOutOfTheMachineIsNamedOnceAtTheFirstShow) {
    const QString vm = CNCManager->MachineVmPath();
    QByteArray stl = zctest::BlockSTL();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first vertex's X of the first triangle (header, count, normal).
    std::memcpy(stl.data() + 80 + 4 + 12, &nan, sizeof nan);
    zctest::WriteFileBytes(vm + QStringLiteral("cover.stl"), stl);
    QByteArray xml(kVMXml);
    xml.replace("</fixed>", "<part file=\"cover.stl\" name=\"Cover\"/></fixed>");
    zctest::WriteFileBytes(vm + QStringLiteral("vm.xml"), xml);

    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("CNC Board Settings"));
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Machine Model"));
    View = std::make_unique<TDesktopView>(*CNCManager);
    Frame = View->DesktopFrame()->GLSceneFrame();
    ASSERT_NE(Frame, nullptr);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Frame->GLSceneViewer()->isValid(); }, 20000));
    // Told when the machine has been read, beside the start.
    ASSERT_TRUE(zctest::WaitUntil([&] { return !Frame->VMManager()->MachineLoading(); }, 20000));
    std::vector<TDialogRequest> notices;
    for (const TDialogRequest& r : seam.Asked())
        if (r.Title == QStringLiteral("Machine Model"))
            notices.push_back(r);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Content.contains(QStringLiteral("Cover (") + vm + QStringLiteral("cover.stl): ")))
        << notices[0].Content.toStdString();
    EXPECT_TRUE(notices[0].Content.contains(QStringLiteral("not a finite number")))
        << notices[0].Content.toStdString();
    EXPECT_FALSE(notices[0].Content.contains(QStringLiteral("Table")));
    TVMManager* machine = Frame->VMManager();
    ASSERT_TRUE(machine);
    ASSERT_EQ(machine->MachinePartsList().GetCount(mptp_Fixed), 1);
    EXPECT_TRUE(machine->MachineAvailable());
}

TEST_F(StartGLSceneTest, JogMovesTheViewAnIdleMachineDoesNot) {
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    // The view's own timer is left out: each step below is one tick of the cycle.
    Frame->UpdateTimer()->stop();
    ASSERT_TRUE(WaitForRounds(2));
    Frame->UpdateTimerTimer();

    const int32_t idle = Frame->OnUpdatePositionsAndToolInfoDone();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(WaitForRounds(1));
        Frame->UpdateTimerTimer();
    }
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), idle);

    // Jog X forward on the emulated board until the monitor sees it move.
    TKavroDataMonitor* monitor = CNCManager->KavroDataMonitor();
    const int32_t x0 = monitor->JointPosition(0);
    CNCManager->JogManager()->SetCommand(jgcmXFw);
    const bool moved = zctest::WaitUntil([&] { return monitor->JointPosition(0) != x0; }, 10000);
    Frame->UpdateTimerTimer();
    CNCManager->JogManager()->ClearCommand();
    ASSERT_TRUE(moved);
    EXPECT_GT(Frame->OnUpdatePositionsAndToolInfoDone(), idle);
    EXPECT_DOUBLE_EQ(Frame->Positions().X, monitor->JointPosition(0) / 1000.0);
    // The idle board's tool: none in the spindle, so the generic one.
    EXPECT_TRUE(Frame->ToolInfo().Visible);
    EXPECT_DOUBLE_EQ(Frame->ToolInfo().Info.OffsetZ, 30.0);
}

TEST_F(StartGLSceneTest, ProjectManagerLoadsAndClearsTheWorkPieceModel) {
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    const QString folder = zctest::MakeSubDir(QStringLiteral("programs"));
    zctest::WriteFileBytes(folder + QStringLiteral("/part.ngc"), "G0 X10\nM30\n");
    zctest::WriteFileBytes(folder + QStringLiteral("/part.stl"), zctest::BlockSTL());
    zctest::WriteFileBytes(folder + QStringLiteral("/bare.ngc"), "M30\n");

    TProjectManager* project = CNCManager->ProjectManager();
    project->Load(folder + QStringLiteral("/part.ngc"));
    EXPECT_TRUE(Frame->ModelAvailable());
    EXPECT_TRUE(Frame->ModelVisible());
    // A program without a model beside it drops the old one.
    project->Load(folder + QStringLiteral("/bare.ngc"));
    EXPECT_FALSE(Frame->ModelAvailable());
    project->Load(folder + QStringLiteral("/part.ngc"));
    ASSERT_TRUE(Frame->ModelAvailable());
    project->Clear();
    EXPECT_FALSE(Frame->ModelAvailable());
    EXPECT_FALSE(Frame->ModelVisible());
}

TEST_F(StartGLSceneTest, ConfigurationIsOneBatchAndFogWaitsForAShownView) {
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    TProgramSettings* settings = CNCManager->ProgramSettings();
    TDesktopSceneFeed* desktop = View->DesktopFrame()->SceneFeed();
    ASSERT_NE(desktop, nullptr);

    // Many settings, one re-application.
    settings->BackgroundColor = 0x204060;
    settings->ModelColor = 0x00FF00;
    settings->GridSize = 25;
    const int64_t applied = Frame->ApplyViewSettingsCount();
    desktop->UpdateMachineConfiguration();
    EXPECT_EQ(Frame->ApplyViewSettingsCount(), applied + 1);
    EXPECT_EQ(Frame->GLSceneViewer()->BackgroundColor(), QColor(0x60, 0x40, 0x20));
    EXPECT_EQ(Frame->ModelColor(), TColor(0x00FF00));
    EXPECT_EQ(Frame->JointsLimitsColor(), TColor(0x000080));

    // The fog setting reaches a hidden view only at the next configuration while shown.
    settings->SceneNuanceMode = scnm_Fog;
    Frame->hide();
    desktop->UpdateMachineConfiguration();
    EXPECT_EQ(Frame->NuanceMode(), scnm_None);
    Frame->show();
    desktop->UpdateMachineConfiguration();
    EXPECT_EQ(Frame->NuanceMode(), scnm_Fog);
}

TEST_F(StartGLSceneTest, FloatingFramesSitAtTheirCornersOfTheView) {
    ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    auto* menu = Frame->findChild<TGLSceneMenuFrame*>();
    auto* controls = Frame->findChild<TGLSceneControlsFrame*>();
    auto* plasma = Frame->findChild<TPlasmaInfoFrame*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(plasma, nullptr);
    EXPECT_EQ(menu->parentWidget(), Frame);
    EXPECT_EQ(menu->ControlsFrame(), controls);
    EXPECT_EQ(menu->geometry(), QRect(Frame->width() - 154 - 12, 8, 154, 52));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(controls->isVisible());
    EXPECT_EQ(plasma->geometry().bottomRight(), QPoint(Frame->width() - 12 - 1, Frame->height() - 8 - 1));
    // The torch enabled, but the tool in use is no plasma tool: the panel stays hidden.
    CNCManager->ControllerSettings()->SetValueByName(std::string_view("PTorchEnabled"), 1);
    // One refresh tick of the desktop.
    View->DesktopFrame()->RefreshScreen();
    EXPECT_FALSE(plasma->isVisible());
    // Opened from the menu, the tools list shows the four fixed rows (no program).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(26, 26),
                      menu->Show3DOptionsButton()->mapToGlobal(QPointF(26, 26)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menu->Show3DOptionsButton(), &press);
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(controls->ToolsGrid()->rowCount(), 4);
    EXPECT_EQ(controls->geometry().right(), menu->geometry().right());
}
