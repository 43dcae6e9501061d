#include "osGLCamera.h"
#include "osGLOriginArrows.h"
#include "osGLSceneObjects.h"

#include "ZcVectorExpect.h"

#include <gtest/gtest.h>

namespace {

// A scene with a camera looking at a target, and the gizmo under the scene's root.
struct TGizmoScene {
    TGLScene Scene;
    TGLDummyCube* Target;
    TGLCamera* Camera;
    TGLOriginArrows* Arrows;

    TGizmoScene() {
        Target = Scene.Objects()->AddNewChild<TGLDummyCube>("CameraTarget");
        Camera = Scene.Objects()->AddNewChild<TGLCamera>("Camera");
        Camera->SetTargetObject(Target);
        Camera->SetPosition(300, -150, 150);
        Scene.SetCurrentCamera(Camera);
        Arrows = Scene.Objects()->AddNewChild<TGLOriginArrows>();
    }
};

TEST(GLOriginArrows, SpriteCornerTable) {
    struct TCase {
        TGLOriginArrowsMode Mode;
        float OffsetX, OffsetY;
        QPointF Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {gloa_TopLeft,     0,   0,  {45, 45}},
        {gloa_TopLeft,     5,  -7,  {50, 38}},
        {gloa_TopRight,    0,   0,  {755, 45}},
        {gloa_TopRight,    5,  -7,  {760, 45}},  // no Y offset in this corner
        {gloa_BottomLeft,  0,   0,  {45, 555}},
        {gloa_BottomLeft,  5,  -7,  {50, 548}},
        {gloa_BottomRight, 0,   0,  {755, 555}},
        {gloa_BottomRight, 5,  -7,  {760, 548}},
        {gloa_FullOffset,  0,   0,  {0, 0}},     // the view's top-left corner
        {gloa_FullOffset,  5,  -7,  {5, -7}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TGizmoScene s;
        s.Arrows->SetMode(c.Mode);
        s.Arrows->SetOffsetX(c.OffsetX);
        s.Arrows->SetOffsetY(c.OffsetY);
        EXPECT_EQ(s.Arrows->SpritePosition(800, 600), c.Expected) << int(c.Mode);
        s.Arrows->SetViewerSize(800, 600);
        s.Arrows->DoRender();
        EXPECT_EQ(QPointF(s.Arrows->SpriteX(), s.Arrows->SpriteY()), c.Expected) << int(c.Mode);
    }
}

TEST(GLOriginArrows, ModeNoneHidesAndLeavesTheSpriteWhereItWas) {
    TGizmoScene s;
    EXPECT_FALSE(s.Arrows->Visible());
    s.Arrows->SetViewerSize(800, 600);
    s.Arrows->SetMode(gloa_BottomRight);
    EXPECT_TRUE(s.Arrows->Visible());
    s.Arrows->DoRender();
    s.Arrows->SetMode(gloa_None);
    EXPECT_FALSE(s.Arrows->Visible());
    s.Arrows->SetViewerSize(1000, 1000);
    s.Arrows->DoRender();
    EXPECT_EQ(QPointF(s.Arrows->SpriteX(), s.Arrows->SpriteY()), QPointF(755, 555));
}

TEST(GLOriginArrows, WithoutAViewerTheSpriteStaysOutsideTheView) {
    TGizmoScene s;
    s.Arrows->SetMode(gloa_TopLeft);
    s.Arrows->DoRender();
    EXPECT_EQ(QPointF(s.Arrows->SpriteX(), s.Arrows->SpriteY()), QPointF(-200, 50));
    // The first rendering still takes the scene's camera.
    EXPECT_EQ(s.Arrows->Camera(), s.Camera);
}

// The image is rendered again only when the main camera's direction changed.
TEST(GLOriginArrows, RendersOncePerCameraDirection) {
    TGizmoScene s;
    s.Arrows->SetMode(gloa_BottomLeft);
    s.Arrows->UpdateAll(); // no camera before the first rendering: nothing
    EXPECT_EQ(s.Arrows->ImageVersion(), 0u);

    s.Arrows->DoRender();
    s.Arrows->UpdateAll();
    s.Arrows->UpdateAll();
    EXPECT_EQ(s.Arrows->ImageVersion(), 1u);

    // Farther along the same line: same direction, no new image.
    s.Camera->SetPosition(600, -300, 300);
    s.Arrows->UpdateAll();
    EXPECT_EQ(s.Arrows->ImageVersion(), 1u);

    s.Camera->SetPosition(0, -300, 300);
    s.Arrows->UpdateAll();
    EXPECT_EQ(s.Arrows->ImageVersion(), 2u);
    // The gizmo's camera sits on the main camera's side, 10 from the arrows.
    EXPECT_TRUE(VectorNear(s.Arrows->NavCamera()->Position(), QVector3D(0, -7.0710678f, 7.0710678f)));
}

TEST(GLOriginArrows, ArrowsPointAlongTheirAxesInTheirColours) {
    TGizmoScene s;
    const TGLArrowLine* arrows[3] = {s.Arrows->ArrowX(), s.Arrows->ArrowY(), s.Arrows->ArrowZ()};
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const TGLColor colours[3] = {{1, 0, 0, 1}, {0, 0.5f, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        const QVector3D tip = arrows[i]->AbsoluteMatrix().map(QVector3D(0, 0, 7.5f));
        EXPECT_TRUE(VectorNear(tip, axes[i])) << i; // 0.25 + 0.1 * 7.5
        EXPECT_EQ(arrows[i]->Material().FrontProperties.Diffuse, colours[i]);
        EXPECT_EQ(arrows[i]->Material().FrontProperties.Emission, colours[i]);
    }
    // Only drawn into the image: their holder is hidden in the main view.
    EXPECT_FALSE(s.Arrows->Cube()->Visible());
}

} // namespace
