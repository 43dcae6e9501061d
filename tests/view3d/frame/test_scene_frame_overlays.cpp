// The scene frame's overlays and appearance: the setters' rules, the grid with its travel
// rectangle and label, the limits box, the work extents labels, the background picture,
// and what of them reaches the screen.

#include "ZcSceneFrameFixture.h"

#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osVMManager.h"

#include <QImage>

#include <cmath>
#include <limits>

namespace {

// The colour expected for a work extents label whose span lies within the travel.
const TGLColor AxisWhite{1, 1, 1, 1};
// The colour expected for a label whose span goes beyond the travel.
const TGLColor LabelRed{1, 0, 0, 1};

class SceneOverlaysTest : public SceneFrameFixture {
protected:
    // Sets all six limits in one BeginUpdate/EndUpdate batch. Z defaults to a travel from -50 to
    // 0.
    void SetTravel(double X0, double X1, double Y0, double Y1, double Z0 = -50, double Z1 = 0) {
        Frame->BeginUpdate();
        Frame->SetXMinLimit(X0);
        Frame->SetXMaxLimit(X1);
        Frame->SetYMinLimit(Y0);
        Frame->SetYMaxLimit(Y1);
        Frame->SetZMinLimit(Z0);
        Frame->SetZMaxLimit(Z1);
        Frame->EndUpdate();
    }
    // Visibility is requested last. Asking for it while no extents are set is refused (see the
    // setter test), so the extents must already be in place.
    void SetWorkExtents(QVector3D Lo, QVector3D Hi) {
        Frame->BeginUpdate();
        Frame->SetWorkExtentsMinX(Lo.x());
        Frame->SetWorkExtentsMinY(Lo.y());
        Frame->SetWorkExtentsMinZ(Lo.z());
        Frame->SetWorkExtentsMaxX(Hi.x());
        Frame->SetWorkExtentsMaxY(Hi.y());
        Frame->SetWorkExtentsMaxZ(Hi.z());
        Frame->SetWorkExtentsVisible(true);
        Frame->EndUpdate();
    }
    // X of the grid's lines along Y (the nodes at the travel's low Y).
    static std::pair<float, float> GridXRange(const TGLLines& Grid) {
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        for (size_t i = 0; i < Grid.NodeCount(); i += 2)
            if (Grid.Node(i).X == Grid.Node(i + 1).X) {
                lo = std::min(lo, Grid.Node(i).X);
                hi = std::max(hi, Grid.Node(i).X);
            }
        return {lo, hi};
    }
};

} // namespace

TEST_F(SceneOverlaysTest, SettersClampStoreOrIgnore) {
    // clang-format off
    const struct { int32_t Value, Stored; } transparencies[] = {{150, 100}, {-5, 0}, {37, 37}};
    // clang-format on
    for (const auto& c : transparencies) {
        Frame->SetGridTransparency(c.Value);
        EXPECT_EQ(Frame->GridTransparency(), c.Stored) << c.Value;
    }
    // No extents: the box cannot be shown.
    Frame->SetWorkExtentsVisible(true);
    EXPECT_FALSE(Frame->WorkExtentsAvailable());
    EXPECT_FALSE(Frame->WorkExtentsVisible());
    // A NaN maximum Z still makes the extents count as available. Z is then set back to 0.
    Frame->SetWorkExtentsMaxZ(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(Frame->WorkExtentsAvailable()) << "a span that is no number counts";
    Frame->SetWorkExtentsMaxZ(0);

    // Once clNone, the model colour stays.
    Frame->SetModelColor(0x00FF00);
    EXPECT_EQ(Frame->ModelColor(), 0x00FF00);
    Frame->SetModelColor(clNone);
    Frame->SetModelColor(0x0000FF);
    EXPECT_EQ(Frame->ModelColor(), clNone);

    // The same message twice changes the scene once; empty hides it.
    Frame->SetUserMessage(QStringLiteral("Load the part"));
    // Re-sending the same text leaves ChangeCount unchanged.
    const uint64_t changes = Frame->GLScene()->ChangeCount();
    EXPECT_TRUE(Frame->UserMessageHud()->Visible());
    EXPECT_EQ(Frame->UserMessageHud()->Text(), QStringLiteral("Load the part"));
    EXPECT_EQ(Frame->UserMessageHud()->Position(), QVector3D(10, 10, 0));
    Frame->SetUserMessage(QStringLiteral("Load the part"));
    EXPECT_EQ(Frame->GLScene()->ChangeCount(), changes);
    Frame->SetUserMessage(QString());
    EXPECT_FALSE(Frame->UserMessageHud()->Visible());
    // The low byte is red, as the expected colour shows: 0x00FFFF gives red 1, green 1 and blue 0.
    Frame->SetUserMessageTextColor(0x00FFFF);
    EXPECT_EQ(Frame->UserMessageHud()->ModulateColor(), (TGLColor{1, 1, 0, 1}));

    // The model's opacity applies at once, also to the ambient colours.
    Frame->SetModelTransparency(140);
    EXPECT_EQ(Frame->ModelTransparency(), 100);
    Frame->SetModelTransparency(40);
    EXPECT_EQ(Frame->Model()->Material().BlendingMode, bmTransparency);
    EXPECT_FLOAT_EQ(Frame->Model()->Material().BackProperties.Ambient.A, 0.4f);
    EXPECT_FLOAT_EQ(Frame->Model()->Material().FrontProperties.Diffuse.A, 0.4f);
}

TEST_F(SceneOverlaysTest, GridStepsAreClampedAndABadStepDrawsNoLines) {
    ShowFrame();
    Frame->SetGridColor(0x00FF00);
    SetTravel(-500, 500, -500, 500);
    // With a 0.1 step on a travel from -500 to 500, the lines only cover -100 to 100, while the
    // rectangle still spans the full travel.
    Frame->SetGridSize(0.1);
    auto [lo, hi] = GridXRange(*Frame->Grid());
    EXPECT_NEAR(lo, -100, 1e-3);
    EXPECT_NEAR(hi, 100, 1e-3);
    ASSERT_EQ(Frame->GridExtents()->NodeCount(), 5u);
    EXPECT_EQ(Frame->GridExtents()->Node(0).X, -500);
    EXPECT_EQ(Frame->GridExtents()->Node(2).X, 500);
    EXPECT_EQ(Frame->GridExtents()->Node(2).Y, 500);

    const struct {
        const char* What;
        double Step;
    } bad[] = {{"zero", 0}, {"negative", -10}, {"not a number", std::numeric_limits<double>::quiet_NaN()}};
    // A zero, negative or NaN step draws no lines, but the rectangle and the label stay shown.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.What);
        Frame->SetGridSize(c.Step);
        EXPECT_EQ(Frame->Grid()->NodeCount(), 0u);
        EXPECT_EQ(Frame->GridExtents()->NodeCount(), 5u);
        EXPECT_TRUE(Frame->GridRoot()->Visible());
        EXPECT_TRUE(Frame->GridText()->Visible());
    }

    // The alphas: lines at the opacity, the rectangle +30, the label +40; all 0 at 0.
    Frame->SetGridSize(50);
    Frame->SetGridTransparency(50);
    EXPECT_FLOAT_EQ(Frame->Grid()->LineColor().A, 0.5f);
    EXPECT_FLOAT_EQ(Frame->GridExtents()->LineColor().A, 0.8f);
    EXPECT_FLOAT_EQ(Frame->GridText()->ModulateColor().A, 0.9f);
    EXPECT_EQ(Frame->GridText()->Position(), QVector3D(-494, -502, 0));
    Frame->SetGridTransparency(0);
    EXPECT_FLOAT_EQ(Frame->GridExtents()->LineColor().A, 0);
    EXPECT_FLOAT_EQ(Frame->GridText()->ModulateColor().A, 0);
    Frame->SetGridVisible(false);
    EXPECT_FALSE(Frame->GridRoot()->Visible());
}

TEST_F(SceneOverlaysTest, LimitsBoxCornersFollowTheTravel) {
    ShowFrame();
    Frame->SetJointsLimitsColor(0x000080);
    Frame->SetJointsLimitsVisible(true);
    const struct {
        double X, Y;
        float Corner;
    } cases[] = {{150, 300, 50}, {600, 900, 20}, {200, 400, 200.0f / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X);
        SetTravel(0, c.X, 0, c.Y, -100, 0);
        // 24 nodes make the box's 12 edges. 48 nodes make 24 corner marks, three at each of the 8
        // corners.
        ASSERT_EQ(Frame->JointsLimits()->NodeCount(), 24u);
        ASSERT_EQ(Frame->JointsLimitsEdges()->NodeCount(), 48u);
        EXPECT_TRUE(Frame->JointsLimits()->Visible());
        EXPECT_FLOAT_EQ(Frame->JointsLimits()->LineColor().A, 0.4f);
        EXPECT_EQ(Frame->JointsLimitsEdges()->LineColor(), (TGLColor{0, 0, 1, 1}));
        EXPECT_FLOAT_EQ(Frame->JointsLimitsEdges()->LineWidth(), 2);
        // Every corner mark must have the case's length.
        for (size_t i = 0; i < 48; i += 2) {
            const TCNCLinesNode& a = Frame->JointsLimitsEdges()->Node(i);
            const TCNCLinesNode& b = Frame->JointsLimitsEdges()->Node(i + 1);
            EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z), c.Corner, 1e-3);
        }
        // An edge along X runs between the marks.
        const TCNCLinesNode& a = Frame->JointsLimits()->Node(0);
        const TCNCLinesNode& b = Frame->JointsLimits()->Node(1);
        EXPECT_NEAR(a.X, c.Corner, 1e-3);
        EXPECT_NEAR(b.X, c.X - c.Corner, 1e-3);
    }
    // Setting the colour to clNone hides both the box and its marks.
    Frame->SetJointsLimitsColor(clNone);
    EXPECT_FALSE(Frame->JointsLimits()->Visible());
    EXPECT_FALSE(Frame->JointsLimitsEdges()->Visible());
}

TEST_F(SceneOverlaysTest, WorkExtentsLabelsTurnRedOutsideTheTravel) {
    ShowFrame();
    Frame->SetAxisTextColor(0xFFFFFF);
    SetTravel(0, 300, 0, 200, -50, 0);
    // X (10 to 110) and Y (20 to 70) fit inside the travel, but Z reaches -60, below the travel's
    // -50. Only the depth label (55) turns red. The cube sits at the midpoints (60, 45, -32.5).
    SetWorkExtents({10, 20, -60}, {110, 70, -5});
    EXPECT_TRUE(Frame->WorkExtentsCube()->Visible());
    EXPECT_EQ(Frame->WorkExtentsCube()->Position(), QVector3D(60, 45, -32.5f));
    EXPECT_FLOAT_EQ(Frame->WorkExtentsCube()->CubeDepth(), 55);
    EXPECT_EQ(Frame->WorkExtentsHudTextWidth()->Text(), QStringLiteral("X: 100.00"));
    EXPECT_EQ(Frame->WorkExtentsHudTextHeight()->Text(), QStringLiteral("Y: 50.00"));
    EXPECT_EQ(Frame->WorkExtentsHudTextDepth()->Text(), QStringLiteral("Z: 55.00"));
    EXPECT_EQ(Frame->WorkExtentsHudTextDepth()->ModulateColor(), LabelRed);
    EXPECT_EQ(Frame->WorkExtentsHudTextWidth()->ModulateColor(), AxisWhite);
    EXPECT_EQ(Frame->WorkExtentsHudTextHeight()->ModulateColor(), AxisWhite);
    EXPECT_EQ(Frame->WorkExtentsHudTextDepth()->TextRotation(), 90);
    for (TGLHUDText* label : {Frame->WorkExtentsHudTextWidth(), Frame->WorkExtentsHudTextHeight(),
                              Frame->WorkExtentsHudTextDepth()})
        EXPECT_TRUE(label->Visible());

    // The width label centred under the middle of the lower X edge.
    const QPointF anchor = Pixel(QVector3D(60, 20, -32.5f));
    const float textWidth = TGLSceneViewer::TextWidth(Frame->WorkExtentsHudTextWidth()->Font(),
                                                      Frame->WorkExtentsHudTextWidth()->Text());
    EXPECT_NEAR(Frame->WorkExtentsHudTextWidth()->Position().x(), anchor.x() - textWidth / 2, 1e-2);
    EXPECT_NEAR(Frame->WorkExtentsHudTextWidth()->Position().y(), anchor.y(), 1.0);

    Frame->SetWorkExtentsVisible(false);
    EXPECT_FALSE(Frame->WorkExtentsCube()->Visible());
    EXPECT_FALSE(Frame->WorkExtentsHudTextDepth()->Visible());
}

TEST_F(SceneOverlaysTest, BackgroundPictureIsReadAgainOnlyWhenItsContentChanged) {
    ShowFrame();
    const QString folder = zctest::MakeSubDir(QStringLiteral("pictures"));
    const QString picture = folder + QStringLiteral("/back.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));

    Frame->SetBackgroundImageFileName(picture);
    EXPECT_EQ(Frame->BackgroundImageLoadCount(), 1);
    EXPECT_TRUE(Frame->SceneBackground()->Visible());
    EXPECT_EQ(Frame->SceneBackground()->Position(), QVector3D(20, 15, 0));
    EXPECT_FLOAT_EQ(Frame->SceneBackground()->Width(), 40);

    // A missing file hides the background. Going back to the first path shows it again, and Apply
    // does not read it a second time, because the content is unchanged.
    Frame->SetBackgroundImageFileName(folder + QStringLiteral("/missing.png"));
    EXPECT_FALSE(Frame->SceneBackground()->Visible());
    Frame->SetBackgroundImageFileName(picture);
    EXPECT_TRUE(Frame->SceneBackground()->Visible());
    Apply();
    EXPECT_EQ(Frame->BackgroundImageLoadCount(), 1);

    // Rewriting the same file with a different colour makes the next Apply read it again.
    image.fill(Qt::darkRed);
    ASSERT_TRUE(image.save(picture));
    Apply();
    EXPECT_EQ(Frame->BackgroundImageLoadCount(), 2);
    EXPECT_EQ(Frame->SceneBackground()->Image().pixelColor(0, 0), QColor(Qt::darkRed));
}

TEST_F(SceneOverlaysTest, FogFollowsTheNuanceMode) {
    ShowFrame();
    Frame->SetBackgroundColor(0x102030);
    Frame->SetNuanceMode(scnm_Fog);
    EXPECT_TRUE(Frame->GLSceneViewer()->FogEnabled());
    // The byte order is reversed: 0x102030 becomes the colour (0x30, 0x20, 0x10).
    EXPECT_EQ(Frame->GLSceneViewer()->FogColor(), QColor(0x30, 0x20, 0x10));
    // An out-of-range mode is ignored, so fog stays on.
    Frame->SetNuanceMode(TGSceneNuanceMode(7));
    EXPECT_EQ(Frame->NuanceMode(), scnm_Fog);
    Frame->SetNuanceMode(scnm_None);
    EXPECT_FALSE(Frame->GLSceneViewer()->FogEnabled());
}

TEST_F(SceneOverlaysTest, GridRectangleAndRedLabelReachTheScreen) {
    ShowFrame();
    Frame->BeginUpdate();
    Frame->SetBackgroundColor(0);
    Frame->SetGridColor(0x00FF00);
    Frame->SetGridTransparency(100);
    Frame->SetGridSize(50);
    Frame->SetMCSOriginVisible(false);
    Frame->SetWCSOriginVisible(false);
    Frame->SetAxisTextColor(0xFFFFFF);
    Frame->EndUpdate();
    // With a travel from -90 to 90 and a step of 50, there are lines at x = 50 but none at x = 25.
    // The rectangle is at x = 90, and x = 110 lies outside it. Sampling at y = 60 stays inside the
    // travel.
    SetTravel(-90, 90, -90, 90, -50, 0);
    // Looking down on the travel.
    TGLSceneCameraViewInfo top;
    top.Active = true;
    top.CameraY = -1;
    top.CameraZ = 1500;
    Frame->SetCameraViewInfo(top);
    // Wider than the travel in X: the width label goes red.
    SetWorkExtents({-120, -20, -10}, {120, 20, -5});
    Apply();
    const QImage frame = Frame->GLSceneViewer()->grabFramebuffer();

    // The greenest pixel within one pixel of where a point lands (a line is one pixel wide).
    auto greenest = [&](const QVector3D& P) {
        const QPoint c = Pixel(P).toPoint();
        QColor best(0, 0, 0);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor p = frame.pixelColor(c + QPoint(dx, dy));
                if (p.green() > best.green())
                    best = p;
            }
        return best;
    };
    const QColor gridLine = greenest(QVector3D(50, 60, 0));
    EXPECT_GT(gridLine.green(), 150) << "a grid line at x = 50";
    EXPECT_LT(gridLine.red(), 60);
    EXPECT_LT(greenest(QVector3D(25, 60, 0)).green(), 40) << "between the lines";
    EXPECT_GT(greenest(QVector3D(90, 60, 0)).green(), 150) << "the travel rectangle at x = 90";
    EXPECT_LT(greenest(QVector3D(110, 60, 0)).green(), 40) << "outside the travel";

    // Red text pixels where the width label stands.
    const TGLHUDText* label = Frame->WorkExtentsHudTextWidth();
    ASSERT_EQ(label->ModulateColor(), LabelRed);
    const QPoint corner = label->Position().toPointF().toPoint();
    const int width = int(TGLSceneViewer::TextWidth(label->Font(), label->Text()));
    int red = 0;
    for (int y = corner.y(); y < corner.y() + 16; ++y)
        for (int x = corner.x(); x < corner.x() + width; ++x) {
            const QColor c = frame.pixelColor(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 5);
}

TEST_F(SceneOverlaysTest, AntiAliasingChangesOnlyAnAcceleratedBuffer) {
    ShowFrame();
    TGLSceneViewer* viewer = Frame->GLSceneViewer();
    Frame->VMManager()->SetShaderEnabled(true);
    const TGLAntiAliasing before = Frame->AntiAliasing();
    // Picks whichever mode differs from the current one, so a change can be seen.
    const TGLAntiAliasing other = before == aa4x ? aa2x : aa4x;
    // Xvfb renders in software: the buffer keeps its mode.
    ASSERT_FALSE(viewer->HardwareAccelerated());
    Frame->SetAntiAliasing(other);
    EXPECT_EQ(Frame->AntiAliasing(), before);

    // With acceleration assumed, the change is applied and shaders are re-enabled afterwards. The
    // flag is reset at the end so later tests see a software renderer again.
    viewer->SetAssumeAcceleratedForTests(true);
    Frame->SetAntiAliasing(other);
    EXPECT_EQ(Frame->AntiAliasing(), other);
    EXPECT_TRUE(Frame->VMManager()->ShaderEnabled()) << "shaders back on after the change";
    viewer->SetAssumeAcceleratedForTests(false);
}
