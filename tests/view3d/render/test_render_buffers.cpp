// The render buffers: anti-aliasing kept on a software renderer and followed (capped at
// the driver's maximum) where the context counts as accelerated; the origin-arrows image
// rendered only when the camera direction changes, shown in its corner.

#include "ZcViewerFixture.h"

#include "osGLOriginArrows.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>

namespace {

// DrawnInCorner and the outside count treat any pixel not exactly this colour as drawn.
const QColor Background(0, 0, 0);

int DriverMaxSamples(TGLSceneViewer& Viewer) {
    // The viewer's context must be current so the query reads that context's limit; it is released
    // afterwards.
    Viewer.makeCurrent();
    GLint samples = 0;
    QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_SAMPLES, &samples);
    Viewer.doneCurrent();
    return samples;
}

} // namespace

TEST_F(ViewerTest, AntiAliasingIsKeptOnASoftwareRenderer) {
    // On a renderer that is not accelerated, a requested aa4x falls back to aaDefault at the next
    // frame and the framebuffer has no samples.
    ASSERT_FALSE(Viewer->HardwareAccelerated()) << "the tests run on llvmpipe";
    Viewer->SetAntiAliasing(aa4x);
    Grab();
    EXPECT_EQ(Viewer->AntiAliasing(), aaDefault);
    EXPECT_EQ(Viewer->FramebufferSamples(), 0);
}

TEST_F(ViewerTest, AcceleratedContextFollowsAntiAliasing) {
    Viewer->SetAssumeAcceleratedForTests(true);
    const int max = DriverMaxSamples(*Viewer);
    // At least 4 is needed because aa2x and aa4xHQ expect their sample counts without the cap.
    ASSERT_GE(max, 4);
    struct TCase {
        TGLAntiAliasing Mode;
        int Samples;
    };
    // clang-format off
    const TCase cases[] = {
        {aa2x, 2}, {aa4xHQ, 4}, {aa8x, std::min(8, max)}, {csa8x, std::min(8, max)},
        {csa16xHQ, std::min(16, max)}, {aaNone, 0},
    };
    // clang-format on
    Viewer->SetBackgroundColor(Qt::blue);
    // A red line three pixels wide through the origin, on a blue background, so pixel (160, 120)
    // must be red in every mode.
    auto* line = Scene.Objects()->AddNewChild<TGLLines>();
    line->SetLineColor({1, 0, 0, 1});
    line->SetLineWidth(3);
    line->AddNode(-50, 0, 0);
    line->AddNode(50, 0, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        Viewer->SetAntiAliasing(c.Mode);
        const QImage frame = Grab();
        EXPECT_EQ(Viewer->AntiAliasing(), c.Mode);
        // The driver may round a count up to one it has.
        if (c.Samples == 0) {
            EXPECT_EQ(Viewer->FramebufferSamples(), 0);
        } else {
            // A request for 2 samples may come back as 4, so only a lower bound is checked.
            EXPECT_GE(Viewer->FramebufferSamples(), c.Samples);
        }
        EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), Qt::red)) << "the scene reaches the widget";
    }
}

class GizmoTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        Gizmo = Scene.Objects()->AddNewChild<TGLOriginArrows>();
        // Arrows centred 45 pixels in from the bottom-left corner; DrawnInCorner's bounds rest on
        // that placement.
        Gizmo->SetMode(gloa_BottomLeft);
        // The frame lets it follow the camera after each frame.
        QObject::connect(Viewer.get(), &TGLSceneViewer::AfterRender, [this] { Gizmo->UpdateAll(); });
    }

    // Pixels of the 128 x 128 square at the corner that are not the background.
    int DrawnInCorner(const QImage& Frame) const {
        int drawn = 0;
        // Centre (45, 195) plus or minus 64, clipped to the frame: rows 131 to 239 and columns 0
        // to 108.
        for (int y = H - 45 - 64; y < std::min(H, H - 45 + 64); ++y)
            for (int x = 0; x < 45 + 64; ++x)
                if (Frame.pixelColor(x, y) != Background)
                    ++drawn;
        return drawn;
    }

    TGLOriginArrows* Gizmo = nullptr;
};

TEST_F(GizmoTest, ArrowsShowInTheCornerAndNowhereElse) {
    Viewer->SetBackgroundColor(Background);
    // The first frame's AfterRender updates the arrows to the camera, so the second frame is the
    // one probed.
    Grab();
    const QImage frame = Grab();
    EXPECT_GT(DrawnInCorner(frame), 50);
    // Outside the corner square nothing is drawn.
    int outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!(x < 45 + 64 && y >= H - 45 - 64) && frame.pixelColor(x, y) != Background)
                ++outside;
    EXPECT_EQ(outside, 0);
    // With the mode set to none, no arrows are drawn, so the corner falls back to background.
    Gizmo->SetMode(gloa_None);
    EXPECT_EQ(DrawnInCorner(Grab()), 0);
}

TEST_F(GizmoTest, ImageRenderedOnlyWhenTheCameraDirectionChanges) {
    Grab();
    Grab();
    // Two frames are enough for at least one image render; the count then serves as the baseline.
    const int renders = Viewer->GizmoRenderCount();
    EXPECT_GE(renders, 1);
    Grab();
    Grab();
    EXPECT_EQ(Viewer->GizmoRenderCount(), renders);
    // Moving to (300, 0, 400) changes the direction towards the target, so exactly one more render
    // is expected over the next two frames.
    Camera->SetPosition(300, 0, 400);
    Grab();
    Grab();
    EXPECT_EQ(Viewer->GizmoRenderCount(), renders + 1);
}

// One frame with every kind of node, multisampled, leaves no GL error behind.
TEST_F(GizmoTest, FrameOfEveryKindLeavesNoGLError) {
    // Forcing acceleration turns on the multisampled path, so fog and every node kind below are
    // drawn into it.
    Viewer->SetAssumeAcceleratedForTests(true);
    Viewer->SetAntiAliasing(aa4x);
    Viewer->SetFogEnabled(true);
    auto* strip = Scene.Objects()->AddNewChild<TGLLines>();
    strip->SetLineWidth(4);
    strip->SetLinePattern(0xCCCC);
    strip->AddNode(-50, 0, 0);
    strip->AddNode(50, 10, 0);
    strip->AddNode(50, 50, 0);
    auto* segments = Scene.Objects()->AddNewChild<TGLLines>();
    segments->SetMode(lmSegments);
    segments->AddNode(0, 0, 0);
    segments->AddNode(0, 50, 0);
    auto* points = Scene.Objects()->AddNewChild<TGLPoints>();
    points->SetStyle(psRound);
    points->SetSize(8);
    points->SetDistanceAttenuation(true);
    points->AddPoint(10, 10, 10);
    auto* disk = Scene.Objects()->AddNewChild<TGLDisk>();
    TGLMaterial textured;
    textured.Texture = QImage(8, 8, QImage::Format_RGB32);
    textured.Texture.fill(Qt::gray);
    textured.PolygonMode = pmLines;
    disk->SetMaterial(textured);
    TGLAxisInfo axis = TGLAxisInfo::Default(0);
    axis.Visible = true;
    disk->SetAxisInfo(0, axis);
    auto* flat = Scene.Objects()->AddNewChild<TGLFlatText>();
    flat->SetText(QStringLiteral("flat"));
    auto* hud = Scene.Objects()->AddNewChild<TGLHUDText>();
    hud->SetText(QStringLiteral("hud"));
    auto* sprite = Scene.Objects()->AddNewChild<TGLHUDSprite>();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    sprite->SetImage(picture);
    Grab();
    Grab();
    // The hex form of the error code goes into the failure message.
    EXPECT_EQ(Viewer->LastGLError(), GLenum(GL_NO_ERROR)) << std::hex << Viewer->LastGLError();
}
