// The scan feed on screen: in a laser scan the desktop's answer puts the scan probe at the
// laser's offsets with its beam as long as the laser reads; in a probe scan the library's
// probe stands in the spindle and no beam is drawn.

#include "ZcTestEnv.h"

#include "osClock.h"
#include "osDesktopSceneFeed.h"
#include "osGLCamera.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osNGCTools.h"

#include <gtest/gtest.h>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

class TScanningMachine : public ISceneFeedMachine {
public:
    TStateMachine StateMachine() const override { return smScan3D; }
    // The spindle at (100, 0, 60).
    int32_t JointPosition(int Index) const override { return Index == 0 ? 100000 : Index == 2 ? 60000 : 0; }
    int32_t Offset(int) const override { return 0; }
    int32_t ToolOffset(int Index) const override { return Index == 2 ? 50000 : 0; }
    int32_t ToolIDInUse() const override { return 4; }
    const TNGCTools* Tools() const override { return Library; }
    bool ScanPhaseActive() const override { return true; }
    int ScanMode() const override { return Mode; }
    int32_t ScanBeamHeight() const override { return Beam; }
    // The laser 20 mm beside the spindle, 5 mm above its nose.
    int32_t ScanLaserOffset(int Index) const override { return Index == 0 ? 20000 : Index == 2 ? 5000 : 0; }

    int Mode = 3;
    int32_t Beam = 30000;
    const TNGCTools* Library = nullptr;
};

class SceneFeedScanViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseManualClock();
        const int32_t probe = Tools.Add();
        Tools.SetToolID(probe, 4);
        Tools.SetToolType(probe, ngctty_Probe);
        Tools.SetDiameter(probe, 4);
        Tools.SetOffsetZ(probe, 50);
        Machine.Library = &Tools;
        View = std::make_unique<TGLSceneFrame>();
        Feed = std::make_unique<TDesktopSceneFeed>(nullptr, View.get());
        Feed->SetMachine(&Machine);
        Feed->AttachToView();
        View->setWindowFlag(Qt::FramelessWindowHint);
        View->setGeometry(0, 0, W, H);
        View->show();
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return View->windowHandle() && View->windowHandle()->isExposed() &&
                   View->GLSceneViewer()->isValid();
        }));
        AdvanceManualClock(TGLSceneFrame::ResizingDelayMs + 1);
        View->UpdateTimerTimer();
        View->BeginUpdate();
        View->SetBackgroundColor(0x404040);
        View->SetGridVisible(false);
        View->SetMCSOriginVisible(false);
        View->SetWCSOriginVisible(false);
        View->EndUpdate();
        // From the side, looking along +Y at the probe's column.
        View->CameraTarget()->SetPosition(120, 0, 40);
        View->Camera()->SetPosition(120, -300, 40);
        View->Camera()->SetUp(QVector3D(0, 0, 1));
    }
    void TearDown() override {
        Feed->DetachFromView();
        Feed.reset();
        View.reset();
        UseRealClock();
    }

    // Red pixels within one of where P shows.
    int RedAround(const QImage& Image, const QVector3D& P) const {
        const QVector3D s = View->Camera()->Project(P, W, H);
        const QPoint c(int(std::floor(s.x())), int(std::floor(H - s.y())));
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = c + QPoint(dx, dy);
                if (!Image.rect().contains(q))
                    continue;
                const QColor p = Image.pixelColor(q);
                n += p.red() > 200 && p.green() < 60 && p.blue() < 60;
            }
        return n;
    }

    static constexpr int W = 320;
    static constexpr int H = 240;
    TNGCTools Tools;
    TScanningMachine Machine;
    std::unique_ptr<TGLSceneFrame> View;
    std::unique_ptr<TDesktopSceneFeed> Feed;
};

TEST_F(SceneFeedScanViewTest, LaserScanDrawsTheBeamAndAProbeScanTheLibraryProbe) {
    View->UpdatePositions(true);
    EXPECT_TRUE(View->ToolScanAnalog()->Visible());
    EXPECT_FALSE(View->ToolProbe()->Visible());
    QImage image = View->GLSceneViewer()->grabFramebuffer();
    // The laser at (120, 0, 65); its beam down to z 35.
    EXPECT_GT(RedAround(image, QVector3D(120, 0, 60)), 0);
    EXPECT_GT(RedAround(image, QVector3D(120, 0, 40)), 0);
    EXPECT_EQ(RedAround(image, QVector3D(120, 0, 25)), 0);

    // The laser reads farther: the next tick draws a longer beam.
    Machine.Beam = 50000;
    View->UpdatePositions(false);
    image = View->GLSceneViewer()->grabFramebuffer();
    EXPECT_GT(RedAround(image, QVector3D(120, 0, 25)), 0);

    // A probe scan: the probe of the library, no scan probe, no beam.
    Machine.Mode = 1;
    View->UpdatePositions(false);
    EXPECT_FALSE(View->ToolScanAnalog()->Visible());
    EXPECT_TRUE(View->ToolProbe()->Visible());
    image = View->GLSceneViewer()->grabFramebuffer();
    EXPECT_EQ(RedAround(image, QVector3D(120, 0, 40)), 0);
}

} // namespace
