// The installer's road through the machine model page on the real widgets: the desktop, the
// central manager and the emulated board on loopback, in one process under Xvfb. VM EDIT;
// ADD two meshes to the X section; an offset, a colour and the visibility seen in the 3D
// view's pixels; a pick in the view; CONNECT and a jog of X that both parts follow; SAVE
// MACHINE; home and back; a new desktop on the same machine reads the same model.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osAPIVMManager.h"
#include "osConfigRegistration.h"
#include "osDesktopFrame.h"
#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osKavroDataMonitor.h"
#include "osPageHomeFrame.h"
#include "osPageVMSetupFrame.h"
#include "osProgramSettings.h"
#include "osUIButtonsManager.h"
#include "osVMManager.h"
#include "osVMSetupFrame.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include "../../view3d/ZcSTLFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr TColor kBackground = 0x404040;

class VMSetupRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        UseTheTestBoard();
        meshes = zctest::MakeSubDir(QStringLiteral("meshes"));
        // Two cubes of 20 on the X axis: the first about the origin, the second at X -60.
        ASSERT_TRUE(zc_test::WriteFile(meshes + QStringLiteral("/carriage.stl"),
                                       zc_test::BinarySTL(zc_test::Box({-10, -10, -10}, {10, 10, 10}))));
        ASSERT_TRUE(zc_test::WriteFile(meshes + QStringLiteral("/spindle.stl"),
                                       zc_test::BinarySTL(zc_test::Box({-70, -10, -10}, {-50, 10, 10}))));
        RegisterConfigPages();
        OpenDesktop({vwmd_SettingsVM});
    }
    // A check box is pressed on its box, at its left.
    static void ClickCheck(QCheckBox* Box) {
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Box, QPoint(6, Box->height() / 2)));
    }
    void TearDown() override {
        SetFileNamesAnswerer(nullptr);
        SetColorAnswerer(nullptr);
        DesktopRoadTest::TearDown();
    }
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 20000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    void Tap(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action);
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    void ClickNode(QTreeWidget* Tree, QTreeWidgetItem* Node) {
        Tree->scrollToItem(Node);
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Tree->viewport(), Tree->visualItemRect(Node).center()));
    }
    TGLSceneFrame* View() const { return frame->GLSceneFrame(); }
    // Looks at the X axis from the front, wide enough for both cubes.
    void PlaceCamera() {
        AdvanceManualClock(TGLSceneFrame::ResizingDelayMs + 1);
        View()->UpdateTimerTimer();
        View()->BeginUpdate();
        View()->SetBackgroundColor(kBackground);
        View()->SetGridVisible(false);
        View()->SetMCSOriginVisible(false);
        View()->SetWCSOriginVisible(false);
        View()->SetToolVisible(false);
        View()->EndUpdate();
        View()->CameraTarget()->SetPosition(20, 0, 0);
        View()->Camera()->SetPosition(20, -600, 0);
        View()->Camera()->SetUp(QVector3D(0, 0, 1));
    }
    // The colour where P shows in the 3D view now.
    QColor PixelAt(const QVector3D& P) {
        TGLSceneViewer* viewer = View()->GLSceneViewer();
        const QImage image = viewer->grabFramebuffer();
        const QVector3D s = View()->Camera()->Project(P, image.width(), image.height());
        const QPoint at(int(s.x()), int(image.height() - s.y()));
        EXPECT_TRUE(image.rect().contains(at));
        return image.rect().contains(at) ? image.pixelColor(at) : QColor();
    }
    static bool IsBackground(const QColor& C) {
        return std::abs(C.red() - 0x40) < 8 && std::abs(C.green() - 0x40) < 8 &&
               std::abs(C.blue() - 0x40) < 8;
    }
    QPoint ViewerPoint(const QVector3D& P) {
        TGLSceneViewer* viewer = View()->GLSceneViewer();
        const QVector3D s = View()->Camera()->Project(P, viewer->width(), viewer->height());
        return QPoint(int(s.x()), int(viewer->height() - s.y()));
    }

    QString meshes;
};

TEST_F(VMSetupRoadTest, AddEditPickSaveAndReload) {
    // VM EDIT opens the page with the 3D view on its left.
    TAggButton* vmEdit = frame->PageHomeFrame()->MSFree07Button();
    ASSERT_TRUE(vmEdit && vmEdit->isVisible());
    ASSERT_TRUE(vmEdit->isEnabled());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(vmEdit));
    ASSERT_EQ(frame->ViewMode(), vwmd_SettingsVM);
    auto* page = qobject_cast<TPageVMSetupFrame*>(frame->Page(vwmd_SettingsVM));
    ASSERT_TRUE(page);
    EXPECT_EQ(View()->parentWidget(), page->ContainersAreaClient());
    EXPECT_LT(View()->mapTo(page, QPoint(0, 0)).x(),
              page->ContainersAreaRight()->mapTo(page, QPoint(0, 0)).x());
    TVMSetupFrame* editor = page->VMSetupFrame();
    TVMManager* vm = View()->VMManager();
    ASSERT_EQ(APIVMManager(), vm);
    QTreeWidget* tree = editor->TreeView();

    // "Axis X", then ADD two meshes of the fixture folder.
    ClickNode(tree, editor->RootNode(1));
    ASSERT_EQ(editor->SelectedRecord().PartType, mptp_AxisXRoot);
    SetFileNamesAnswerer([&](const TFileNameRequest& Request, QStringList& Files) {
        EXPECT_EQ(Request.Title, QStringLiteral("Add Geometry"));
        Files = {meshes + QStringLiteral("/carriage.stl"), meshes + QStringLiteral("/spindle.stl")};
        return true;
    });
    frame->RefreshScreen();
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->PageAction(vmsa_Add)));
    const QString vmFolder = manager->MachineVmPath();
    EXPECT_TRUE(QFileInfo::exists(QDir(vmFolder).filePath(QStringLiteral("carriage.stl"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(vmFolder).filePath(QStringLiteral("spindle.stl"))));
    ASSERT_EQ(editor->RootNode(1)->childCount(), 2);
    // A new model's X section follows the X axis once it is told to.
    ASSERT_EQ(editor->SelectedRecord().PartType, mptp_AxisXRoot);
    ClickCheck(editor->Check(vmcf_SlaveX));
    ASSERT_TRUE(AxisSlaveIn(vm->AxisXSlaveOf(), axsl_X));
    PlaceCamera();

    // "Offset X" 100 and Enter: the carriage shows at its new place.
    const QVector3D moved(100, -10, 0);
    EXPECT_TRUE(IsBackground(PixelAt(moved)));
    editor->RootNode(1)->setExpanded(true); // the operator opens the section
    ClickNode(tree, editor->RootNode(1)->child(0));
    QLineEdit* offsetX = editor->Edit(false, vmef_OffsetX);
    ASSERT_TRUE(offsetX->isVisible());
    offsetX->setFocus();
    offsetX->selectAll();
    QTest::keyClicks(offsetX, QStringLiteral("100"));
    QTest::keyClick(offsetX, Qt::Key_Return);
    const TMachinePartInfo carriage = vm->MachinePartsList().GetParts(mptp_AxisX, 0);
    EXPECT_DOUBLE_EQ(carriage.X, 100);
    EXPECT_FALSE(IsBackground(PixelAt(moved)));

    // A red through the colour request turns that pixel red.
    SetColorAnswerer([](const QString&, int32_t& Color) {
        Color = 0x0000FF;
        return true;
    });
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(editor->ColorSwatch()));
    const QColor red = PixelAt(moved);
    EXPECT_GT(red.red(), red.green() + 40);
    EXPECT_GT(red.red(), red.blue() + 40);

    // "Visible" off: the background shows there.
    ClickCheck(editor->Check(vmcf_Visible));
    EXPECT_TRUE(IsBackground(PixelAt(moved)));

    // Shift+Ctrl+click on the spindle selects its node.
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(View()->GLSceneViewer(), ViewerPoint(QVector3D(-60, -10, 0)),
                                        Qt::ShiftModifier | Qt::ControlModifier));
    const TMachinePartInfo spindle = vm->MachinePartsList().GetParts(mptp_AxisX, 1);
    EXPECT_EQ(editor->SelectedRecord().PartUID, spindle.PartUID);
    EXPECT_EQ(tree->selectedItems().value(0), editor->RootNode(1)->child(1));

    // CONNECT on the home page and back to the model: a jog of X by 50 on the board moves
    // both parts of the X section by 50. The board's trivial kinematics never carries the
    // machine's sections, so this board runs the model with independent rotary axes, and
    // the connection takes its settings (Upload).
    ASSERT_TRUE(board().SetParamValue("KinematicsModel", 1));
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Settings Data Not Aligned"));
    frame->SetViewMode(vwmd_Home);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }))
        << "state " << int(State());
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->MSFree07Button()));
    ASSERT_EQ(frame->Page(vwmd_SettingsVM), page);
    PlaceCamera(); // the connection's configuration set the program's colours again
    const auto follow = [&] {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        View()->UpdateTimerTimer();
    };
    const double x0 = board().machine().Positions()[0] / 1000.0;
    ASSERT_TRUE(WaitFor([&] {
        follow();
        return vm->MachineX()->AbsolutePosition().x() == float(x0);
    })) << "X section at "
        << vm->MachineX()->AbsolutePosition().x() << ", the board at " << x0;
    const QVector3D spindleLeft(float(x0) - 70, -10, 0), jogged(float(x0) - 20, -10, 0);
    EXPECT_FALSE(IsBackground(PixelAt(spindleLeft + QVector3D(2, 0, 0))));
    EXPECT_TRUE(IsBackground(PixelAt(jogged)));
    // A step of 50 mm, held until the board has run it.
    manager->SetJogSpaceMode(jsmdCustom);
    manager->SetJogSpaceCustom(50000);
    manager->JogCommand(jgcmXFw);
    ASSERT_TRUE(WaitFor([&] {
        follow();
        return board().machine().Positions()[0] == int64_t(std::llround(x0 * 1000)) + 50000 &&
               State() == smIdle;
    })) << "board X "
        << board().machine().Positions()[0];
    manager->JogRelease();
    ASSERT_TRUE(WaitFor([&] {
        follow();
        return vm->MachineX()->AbsolutePosition().x() == float(x0 + 50);
    })) << "X section at "
        << vm->MachineX()->AbsolutePosition().x();
    EXPECT_FLOAT_EQ(vm->MachinePartsList().GetParts(mptp_AxisX, 0).Mesh->AbsolutePosition().x(),
                    float(x0 + 150));
    EXPECT_FLOAT_EQ(vm->MachinePartsList().GetParts(mptp_AxisX, 1).Mesh->AbsolutePosition().x(),
                    float(x0 + 50));
    // The spindle's left face, 50 further on, and where it was: the background.
    EXPECT_FALSE(IsBackground(PixelAt(jogged)));
    EXPECT_TRUE(IsBackground(PixelAt(spindleLeft + QVector3D(2, 0, 0))));

    // SAVE MACHINE, home and back: the same page and camera.
    frame->RefreshScreen();
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->PageAction(vmsa_Save)));
    EXPECT_FALSE(vm->Modified());
    const TGLSceneCameraViewInfo camera = View()->GetCameraViewInfo();
    frame->SetViewMode(vwmd_Home);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->MSFree07Button()));
    ASSERT_EQ(frame->Page(vwmd_SettingsVM), page);
    const TGLSceneCameraViewInfo back = View()->GetCameraViewInfo();
    EXPECT_FLOAT_EQ(back.CameraX, camera.CameraX);
    EXPECT_FLOAT_EQ(back.CameraY, camera.CameraY);
    EXPECT_FLOAT_EQ(back.TargetX, camera.TargetX);
    EXPECT_FLOAT_EQ(back.TargetZ, camera.TargetZ);

    // A new desktop on the same machine folder reads the same model.
    delete clockWatch;
    clockWatch = nullptr;
    frame = nullptr;
    window.reset();
    OpenDesktop({vwmd_SettingsVM});
    TVMManager* loaded = frame->GLSceneFrame()->VMManager();
    ASSERT_EQ(loaded->MachinePartsList().GetCount(mptp_AxisX), 2);
    const TMachinePartInfo first = loaded->MachinePartsList().GetParts(mptp_AxisX, 0);
    const TMachinePartInfo second = loaded->MachinePartsList().GetParts(mptp_AxisX, 1);
    EXPECT_EQ(first.Name, QStringLiteral("carriage"));
    EXPECT_DOUBLE_EQ(first.X, 100);
    EXPECT_EQ(first.Color, 0x0000FF);
    EXPECT_FALSE(first.Visible);
    EXPECT_EQ(second.Name, QStringLiteral("spindle"));
    EXPECT_EQ(second.Color, MachinePartDefaultColor);
}

} // namespace
