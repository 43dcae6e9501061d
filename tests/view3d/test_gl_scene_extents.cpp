/*
 * Checks how visible scene extents are gathered and how the camera is framed onto them.
 * GetVisibleExtents grows a box from the line nodes and free-form meshes of the visible subtree
 * under a root. ZoomToFitObjects turns that box, a zoom mode and the view size into target and
 * camera positions, and calls Adjust once when it succeeds. SetCameraDistance slides the camera
 * along its line to the target. Each test builds its own TZoomScene, with the target inside World
 * and the camera outside it.
 */
#include "osGLCamera.h"
#include "osGLSceneExtents.h"
#include "osGLSceneObjects.h"

#include "ZcVectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// World, a camera looking at its target, and a counter of near-plane adjustments.
struct TZoomScene {
    TGLScene Scene;
    TGLDummyCube* World;
    TGLDummyCube* Target;
    TGLCamera* Camera;
    // Tests expect 0 whenever the camera must stay put, and 1 after a single successful zoom or
    // distance change.
    int Adjusted = 0;
    std::function<void()> Adjust = [this] { ++Adjusted; };

    TZoomScene() {
        World = Scene.Objects()->AddNewChild<TGLDummyCube>("World");
        Target = World->AddNewChild<TGLDummyCube>("CameraTarget");
        Camera = Scene.Objects()->AddNewChild<TGLCamera>("Camera");
        Camera->SetTargetObject(Target);
        Camera->SetFocalLength(50);
        Camera->SetPosition(300, -150, 150);
    }
    // A free form holding one triangle per pair of corners, so its mesh box is Min..Max.
    TGLFreeForm* AddBox(TGLBaseSceneObject* Parent, const QVector3D& Min, const QVector3D& Max) {
        auto* mesh = Parent->AddNewChild<TGLFreeForm>("Box");
        TGLMeshObject m;
        // The corners Min, (Max.x, Min.y, Min.z) and Max already reach every bound, so one
        // triangle is enough to span an axis-aligned box.
        m.AddTriangle(Min, QVector3D(Max.x(), Min.y(), Min.z()), Max, QVector3D(0, 0, 1));
        mesh->AddMeshObject(std::move(m));
        return mesh;
    }
};

TEST(GLSceneExtents, OnlyEmptyLinesAnswerFalseAndLeaveTheCamera) {
    TZoomScene s;
    s.World->AddNewChild<TGLLines>("Empty");
    s.World->AddNewChild<TGLCylinder>("NotCounted"); // solids add nothing
    TGLExtents box;
    // Empty lines and a cylinder yield no point at all. The zoom therefore gives up before moving
    // the camera or the target, or calling Adjust.
    EXPECT_FALSE(GetVisibleExtents(s.World, box));
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 800, 600, s.World, glzm_ISO_1));
    EXPECT_TRUE(VectorNear(s.Camera->Position(), QVector3D(300, -150, 150)));
    EXPECT_TRUE(VectorNear(s.Target->Position(), QVector3D(0, 0, 0)));
    EXPECT_EQ(s.Adjusted, 0);
}

TEST(GLSceneExtents, AHiddenObjectHidesItsVisibleChildren) {
    TZoomScene s;
    auto* hidden = s.World->AddNewChild<TGLLines>("Hidden");
    hidden->AddNode(1000, 1000, 1000);
    auto* child = hidden->AddNewChild<TGLLines>("VisibleChild");
    child->AddNode(-1000, 0, 0);
    // Hiding the parent drops its own node at (1000, 1000, 1000) and its still-visible child's
    // node at (-1000, 0, 0). The box shrinks to the single point (1, 2, 3).
    hidden->SetVisible(false);
    auto* shown = s.World->AddNewChild<TGLLines>("Shown");
    shown->AddNode(1, 2, 3);
    TGLExtents box;
    ASSERT_TRUE(GetVisibleExtents(s.World, box));
    EXPECT_TRUE(VectorNear(box.Min, QVector3D(1, 2, 3)));
    EXPECT_TRUE(VectorNear(box.Max, QVector3D(1, 2, 3)));
}

// A lines object adds its nodes moved by its absolute translation only: a turned, scaled
// parent changes nothing but the offset.
TEST(GLSceneExtents, LinesAddTheirNodesMovedByTheAbsoluteTranslation) {
    struct TCase {
        QVector3D ParentRotation, ParentScale;
    };
    const TCase cases[] = {{{0, 0, 0}, {1, 1, 1}}, {{30, 45, 60}, {2, 3, 4}}};
    for (const TCase& c : cases) {
        TZoomScene s;
        auto* parent = s.World->AddNewChild<TGLDummyCube>("Parent");
        parent->SetPosition(10, 0, 0);
        parent->SetRotation(c.ParentRotation);
        parent->SetScale(c.ParentScale);
        auto* lines = parent->AddNewChild<TGLLines>("Lines");
        lines->AddNode(0, 0, 0);
        lines->AddNode(100, 50, 20);
        TGLExtents box;
        ASSERT_TRUE(GetVisibleExtents(s.World, box));
        // In both cases the nodes (0, 0, 0) and (100, 50, 20) are only shifted by the parent's
        // (10, 0, 0). The turn and the scales 2, 3, 4 leave no trace.
        EXPECT_TRUE(VectorNear(box.Min, QVector3D(10, 0, 0)));
        EXPECT_TRUE(VectorNear(box.Max, QVector3D(110, 50, 20)));
    }
}

// A free form adds the box of its mesh box's corners turned by its absolute matrix.
TEST(GLSceneExtents, FreeFormAddsItsTurnedMeshBox) {
    TZoomScene s;
    auto* parent = s.World->AddNewChild<TGLDummyCube>("Parent");
    parent->SetPosition(0, 0, 5);
    parent->SetScale(2, 2, 2);
    auto* box = s.AddBox(parent, QVector3D(0, 0, 0), QVector3D(10, 20, 30));
    box->SetRollAngle(-90); // X -> Y, Y -> -X
    TGLExtents e;
    ASSERT_TRUE(GetVisibleExtents(s.World, e));
    // Traced: the roll sends local x 0..10 to y and local y 0..20 to x -20..0. The parent's scale
    // 2 doubles that to x -40..0, y 0..20 and z 0..60, and its position lifts z to 5..65.
    EXPECT_TRUE(VectorNear(e.Min, QVector3D(-40, 0, 5)));
    EXPECT_TRUE(VectorNear(e.Max, QVector3D(0, 20, 65)));
}

// Front view of a box 100 wide, 40 deep and 60 high in a 1000 x 800 view, focal length 50.
TEST(GLSceneExtents, FrontViewNumbers) {
    TZoomScene s;
    s.AddBox(s.World, QVector3D(-50, 10, 0), QVector3D(50, 50, 60));
    ASSERT_TRUE(ZoomToFitObjects(s.Adjust, s.Camera, 1000, 800, s.World, glzm_Front));
    const double k = 50.0 * 2 * 96 / (25.4 * 800);
    EXPECT_DOUBLE_EQ(ZoomFactor(50, 1000, 800), k);
    // Front puts the target at the box's centre in X and Z but on its near face y = 10. The camera
    // backs off along -Y by k times the width 100 plus 1 %: 0.4724409 * 101 = 47.716535.
    EXPECT_TRUE(VectorNear(s.Target->AbsolutePosition(), QVector3D(0, 10, 30)));
    EXPECT_TRUE(
        VectorNear(s.Camera->AbsolutePosition(), QVector3D(0, 10 - float(k * 100 * 1.01), 30), 1e-3f));
    EXPECT_EQ(s.Adjusted, 1);
}

TEST(GLSceneExtents, TargetAndViewAxisPerMode) {
    struct TCase {
        TGLZoomMode Mode;
        QVector3D Target;
        QVector3D Direction; // from the target to the camera
        float Extent;        // E, or the sphere's diameter for the isometric views
    };
    // The box (0, 0, 0)-(100, 40, 60): centre (50, 20, 30), diameter sqrt(100^2 + 40^2 + 60^2).
    const float diameter = std::sqrt(100.f * 100 + 40 * 40 + 60 * 60);
    const float r2 = 1 / std::sqrt(2.5f); // normalises (1, 1, 1 / sqrt(2))
    // clang-format off
    const TCase cases[] = {
        {glzm_Front,  {50, 0, 30},   {0, -1, 0}, 100 * 1.01f},
        {glzm_Back,   {50, 40, 30},  {0, 1, 0},  100 * 1.01f},
        {glzm_Top,    {50, 20, 60},  {0, 0, 1},  100 * 1.01f},
        {glzm_Bottom, {50, 20, 0},   {0, 0, -1}, 100 * 1.01f},
        {glzm_Left,   {0, 20, 30},   {-1, 0, 0}, 60 * 1.01f},
        {glzm_Right,  {100, 20, 30}, {1, 0, 0},  60 * 1.01f},
        {glzm_ISO_1,  {50, 20, 30},  {r2, -r2, r2 * 0.70710678f},   diameter},
        {glzm_ISO_2,  {50, 20, 30},  {-r2, -r2, r2 * 0.70710678f},  diameter},
        {glzm_ISO_3,  {50, 20, 30},  {-r2, r2, r2 * 0.70710678f},   diameter},
        {glzm_ISO_4,  {50, 20, 30},  {r2, r2, r2 * 0.70710678f},    diameter},
        {glzm_ISO_5,  {50, 20, 30},  {r2, -r2, -r2 * 0.70710678f},  diameter},
        {glzm_ISO_6,  {50, 20, 30},  {-r2, -r2, -r2 * 0.70710678f}, diameter},
        {glzm_ISO_7,  {50, 20, 30},  {-r2, r2, -r2 * 0.70710678f},  diameter},
        {glzm_ISO_8,  {50, 20, 30},  {r2, r2, -r2 * 0.70710678f},   diameter},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        TZoomScene s;
        s.AddBox(s.World, QVector3D(0, 0, 0), QVector3D(100, 40, 60));
        // For the six face views, E is 1.01 times the larger side facing the camera in these
        // cases: front 100 by 60, left 40 by 60, top 100 by 40. The isometric views aim at the
        // centre and use the full diagonal of 123.29 with no margin.
        ASSERT_TRUE(ZoomToFitObjects(s.Adjust, s.Camera, 1000, 800, s.World, c.Mode));
        const QVector3D target = s.Target->AbsolutePosition();
        const QVector3D offset = s.Camera->AbsolutePosition() - target;
        EXPECT_TRUE(VectorNear(target, c.Target));
        // Top and bottom stand 0.1 off the axis, as the views keep their up vector.
        EXPECT_TRUE(VectorNear(offset.normalized(), c.Direction, 1e-4f));
        EXPECT_NEAR(offset.length(), ZoomFactor(50, 1000, 800) * c.Extent, 1e-3);
    }
}

TEST(GLSceneExtents, ModesOutOfRangeAndMissingPartsAnswerFalse) {
    TZoomScene s;
    s.AddBox(s.World, QVector3D(0, 0, 0), QVector3D(1, 1, 1));
    // A mode past the listed ones is refused. So are a missing root or camera, a zero-sized view
    // and a camera without a target. None of these moves the camera or calls Adjust.
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 800, 600, s.World, TGLZoomMode(14)));
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 800, 600, s.World, TGLZoomMode(200)));
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 800, 600, nullptr, glzm_Top));
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, nullptr, 800, 600, s.World, glzm_Top));
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 0, 0, s.World, glzm_Top));
    s.Camera->SetTargetObject(nullptr);
    EXPECT_FALSE(ZoomToFitObjects(s.Adjust, s.Camera, 800, 600, s.World, glzm_Top));
    EXPECT_TRUE(VectorNear(s.Camera->Position(), QVector3D(300, -150, 150)));
    EXPECT_EQ(s.Adjusted, 0);
}

TEST(GLSceneExtents, SetCameraDistanceMovesAlongTheLineOnlyWhenItDiffers) {
    TZoomScene s;
    s.Target->SetPosition(10, 0, 0);
    s.Camera->SetPosition(10, -30, 40); // 50 from the target
    // The camera's offset (0, -30, 40) is already 50 long, so nothing moves and Adjust is not
    // called. Asking for 100 doubles the offset to (0, -60, 80) along the same line.
    SetCameraDistance(s.Camera, 50, s.Adjust);
    EXPECT_EQ(s.Adjusted, 0);
    SetCameraDistance(s.Camera, 100, s.Adjust);
    EXPECT_EQ(s.Adjusted, 1);
    EXPECT_TRUE(VectorNear(s.Camera->Position(), QVector3D(10, -60, 80)));
}

} // namespace
